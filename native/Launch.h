// A kernel launch whose work the native executor does itself.
#pragma once

#include <utility>

#include "gpuruntime/gpu_runtime.h"
#if !defined(QUOR_CUDA)
#include "gpuruntime/host/Engine.h"
#endif

namespace quor::native {

// Whether a launch of this shape on `stream` would run; a refused launch
// leaves its error for the launcher's check, as CUDA keeps a launch error
// until it is read.
#if defined(QUOR_CUDA)
// The CUDA build runs the native executor only where there is no device, so
// no runtime judges the launch or keeps its error: the shape is judged as CUDA
// judges it (no empty dimension, at most 1024 threads per block) and a refused
// launch is kept as the calling thread's cudaErrorInvalidConfiguration.
bool acceptLaunch(dim3 grid, dim3 block, cudaStream_t stream);

// The error of the calling thread's last refused launch, cleared: what
// cudaGetLastError is to the launches of a runtime.
cudaError_t takeLaunchError();
#else
// The host build judges the launch exactly as its engine does, so a launch the
// engine refuses (an empty grid, an unknown stream, a device fault) leaves the
// same last error in the runtime.
inline bool acceptLaunch(dim3 grid, dim3 block, cudaStream_t stream)
{
    return gpu::host::detail::acceptLaunch(grid, block, stream);
}
#endif

// Runs `work` on the calling thread in place of a launch of the given shape on
// `stream`, once the launch is accepted.
template <typename Work>
void runAsLaunch(dim3 grid, dim3 block, cudaStream_t stream, Work&& work)
{
    if (acceptLaunch(grid, block, stream)) std::forward<Work>(work)();
}

}  // namespace quor::native
