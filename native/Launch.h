// A kernel launch whose work the native executor does itself.
#pragma once

#include <utility>

#include "gpuruntime/gpu_runtime.h"
#if defined(QUOR_CUDA)
#include "core/quorException.h"
#else
#include "gpuruntime/host/Engine.h"
#endif

namespace quor::native {

// Whether a launch of this shape on `stream` would run. The host build judges
// it exactly as its engine does, so a launch the engine refuses (an empty
// grid, an unknown stream, a device fault) leaves the same last error for the
// launcher's check. The CUDA build runs the native executor only where there
// is no device, so no runtime judges: the shape is judged as CUDA judges it
// (no empty dimension, at most 1024 threads per block) and a refused launch
// is the launch check's QUOR_INTERNAL_ERROR.
inline bool acceptLaunch(dim3 grid, dim3 block, [[maybe_unused]] cudaStream_t stream)
{
#if defined(QUOR_CUDA)
    const bool empty = grid.x == 0 || grid.y == 0 || grid.z == 0 || block.x == 0 || block.y == 0 || block.z == 0;
    if (empty || block.x * block.y * block.z > 1024) QUOR_THROW(QUOR_INTERNAL_ERROR);
    return true;
#else
    return gpu::host::detail::acceptLaunch(grid, block, stream);
#endif
}

// Runs `work` on the calling thread in place of a launch of the given shape on
// `stream`, once the launch is accepted.
template <typename Work>
void runAsLaunch(dim3 grid, dim3 block, cudaStream_t stream, Work&& work)
{
    if (acceptLaunch(grid, block, stream)) std::forward<Work>(work)();
}

}  // namespace quor::native
