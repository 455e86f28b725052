// The check every kernel launcher runs right after its launch.
#pragma once

#include "core/Executor.h"

namespace quor {

// Reads and clears the error of the launch `executor` made last; on an error
// traces "<label> failure: <runtime text>" and raises QUOR_INTERNAL_ERROR.
void checkKernelLaunch(Executor executor, const char* label);

}  // namespace quor
