// The names that the trace log writes for status values.
#pragma once

#include "quorsdk.h"

namespace quor {

// "QUOR_OK", "QUOR_INVALID_SIZE", ...; "other" for values without a name.
const char* statusTraceName(int status);

}  // namespace quor
