// The CUDA build's judgement of the native executor's launches (Launch.h).
#include "native/Launch.h"

#include <cstdint>

namespace quor::native {

namespace {

thread_local cudaError_t keptLaunchError = cudaSuccess;

}  // namespace

bool acceptLaunch(dim3 grid, dim3 block, cudaStream_t /*stream*/)
{
    const bool empty = grid.x == 0 || grid.y == 0 || grid.z == 0 || block.x == 0 || block.y == 0 || block.z == 0;
    if (empty || uint64_t{block.x} * block.y * block.z > 1024) {
        keptLaunchError = cudaErrorInvalidConfiguration;
        return false;
    }
    return true;
}

cudaError_t takeLaunchError()
{
    const cudaError_t error = keptLaunchError;
    keptLaunchError = cudaSuccess;
    return error;
}

}  // namespace quor::native
