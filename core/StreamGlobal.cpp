/*
 * Blocks until the calling thread's stream finishes the executor's queued work, turning a runtime
 * error into an SDK exception.
 */
#include "core/StreamGlobal.h"

#include "core/ExecutorRuntime.h"
#include "core/quorException.h"

namespace quor {

void synchronizeStream(Executor executor)
{
    const cudaError_t result = waitForStream(executor);
    if (result != cudaSuccess) QUOR_THROW_CUDA(QUOR_EXECUTION_FAILURE, result, "cudaStreamSynchronize");
}

}  // namespace quor
