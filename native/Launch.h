// A kernel launch whose work the native executor does itself.
#pragma once

#include <utility>

#include "gpuruntime/host/Engine.h"

namespace quor::native {

// Runs `work` on the calling thread in place of a launch of the given shape on
// `stream`. The launch is judged first exactly as the engine judges it, so a
// launch the engine refuses (an empty grid, an unknown stream, a device
// fault) leaves the same last error for the launcher's check and runs nothing.
template <typename Work>
void runAsLaunch(dim3 grid, dim3 block, cudaStream_t stream, Work&& work)
{
    if (gpu::host::detail::acceptLaunch(grid, block, stream)) std::forward<Work>(work)();
}

}  // namespace quor::native
