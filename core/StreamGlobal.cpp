#include "core/StreamGlobal.h"

#include "core/quorException.h"

namespace quor {

void synchronizeStream()
{
    const cudaError_t result = cudaStreamSynchronize(currentStream());
    if (result != cudaSuccess) QUOR_THROW_CUDA(QUOR_EXECUTION_FAILURE, result, "cudaStreamSynchronize");
}

}  // namespace quor
