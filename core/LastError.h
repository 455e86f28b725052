// Each thread's reason for its last failed API call (quorGetLastError).
#pragma once

#include "quorsdk.h"

namespace quor {

// Sets the calling thread's text; "" after a call that succeeded. Never
// throws: a text too long for the buffer is cut.
void setLastError(const char* reason) noexcept;
// The calling thread's text.
const char* lastError() noexcept;

}  // namespace quor
