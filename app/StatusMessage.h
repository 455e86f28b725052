// The application's report of an SDK status.
#pragma once

#include "quorsdk.h"

namespace quor_app {

// The user message of a status ("Unknown statement\n" when it has none of its own).
const char* statusMessage(quorStatus_t status);

// Writes the message of a failed status to stderr; true exactly for QUOR_OK.
bool printStatusMessage(quorStatus_t status);

}  // namespace quor_app
