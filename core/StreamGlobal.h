// The stream all GPU work of the SDK runs on: the calling host thread's
// per-thread default stream.
#pragma once

#include "core/Executor.h"
#include "gpuruntime/gpu_runtime.h"

namespace quor {

inline cudaStream_t currentStream() { return cudaStreamPerThread; }

// Waits for `executor`'s work on the calling thread's stream;
// QUOR_EXECUTION_FAILURE with the runtime's code when it reports an error.
void synchronizeStream(Executor executor);

}  // namespace quor
