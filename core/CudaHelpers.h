// The check every kernel launcher runs right after its launch.
#pragma once

namespace quor {

// Reads and clears the runtime's last error; on an error traces
// "<label> failure: <runtime text>" and raises QUOR_INTERNAL_ERROR.
void checkKernelLaunch(const char* label);

}  // namespace quor
