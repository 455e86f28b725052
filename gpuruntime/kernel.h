// Device-side language support for kernel sources (.cu) and the one launch
// helper every launcher uses.
//
// A kernel source is CUDA C++ written as for nvcc: __global__ functions with
// template geometry, __shared__ arrays declared in the kernel body,
// __syncthreads(), __syncwarp(), threadIdx/blockIdx/blockDim/gridDim,
// warpSize, __byte_perm, __fmaf_rn, __frcp_rn, the rounding conversions,
// min and max. It includes this header and nothing else of the runtime.
//
// CUDA build (nvcc): the toolkit provides the language; launch() expands to
//     kernel<<<grid, block, 0, stream>>>(args...);
// Host build (g++): the .cu file is compiled as C++ against
// gpuruntime/host/DeviceLanguage.h and launch() runs the grid on the CPU
// with the engine of gpuruntime/host/Engine.cpp (blocks in parallel, the
// threads of a block as fibers, CUDA's barrier semantics).
//
// The launch helper:
//
//     quor::gpu::launch(kernel, grid, block, stream, args...);
//
//   kernel  a __global__ function or template instance, e.g. MyKernel<32, 4>
//   grid    dim3 (or an unsigned count) of blocks
//   block   dim3 (or an unsigned count) of threads per block
//   stream  cudaStream_t; 0 is the (per-thread) default stream
//   args    the kernel's arguments, converted to its parameter types and
//           passed by value, as CUDA passes them
//
// It returns nothing, as a <<<...>>> launch does: a launch error (invalid
// configuration, invalid stream) is the calling thread's last error, read
// with cudaGetLastError() right after the launch. No dynamic shared memory:
// shared storage is declared statically with __shared__ in the kernel body.
//
// What the host engine assumes of a kernel (all of it holds for correct CUDA
// code since Volta's independent thread scheduling):
//   - threads of a block meet only at __syncthreads()/__syncwarp() (and the
//     shuffle/vote functions, which synchronise their warp); between barriers
//     the threads of a block run one after another, so implicit warp lockstep
//     or spinning on another thread's write without a barrier does not work;
//   - a barrier is reached by every live thread of the block (or by every
//     live lane named in __syncwarp's mask); one that can never complete is
//     reported on stderr and fails the launch with the sticky
//     cudaErrorLaunchFailure, as does a C++ exception escaping a kernel;
//   - a thread's locals fit its 64 KiB fiber stack (an overflow is reported).
#pragma once

#include <type_traits>
#include <utility>

#include "gpuruntime/gpu_runtime.h"

#if defined(QUOR_CUDA)

namespace quor::gpu {

#if defined(__CUDACC__)
template <typename... Params, typename... Args>
inline void launch(void (*kernel)(Params...), dim3 grid, dim3 block, cudaStream_t stream, Args&&... args)
{
    static_assert(sizeof...(Params) == sizeof...(Args), "launch: wrong number of kernel arguments");
    kernel<<<grid, block, 0, stream>>>(std::forward<Args>(args)...);
}
#endif

}  // namespace quor::gpu

#else  // host build

#include <tuple>

#include "gpuruntime/host/DeviceLanguage.h"
#include "gpuruntime/host/Engine.h"

namespace quor::gpu {

template <typename... Params, typename... Args>
inline void launch(void (*kernel)(Params...), dim3 grid, dim3 block, cudaStream_t stream, Args&&... args)
{
    static_assert(sizeof...(Params) == sizeof...(Args), "launch: wrong number of kernel arguments");
    static_assert((std::is_convertible_v<Args&&, std::decay_t<Params>> && ...),
                  "launch: an argument does not convert to the kernel's parameter type");
    struct Closure {
        void (*kernel)(Params...);
        std::tuple<std::decay_t<Params>...> arguments;
    };
    const Closure closure{kernel, std::tuple<std::decay_t<Params>...>(std::forward<Args>(args)...)};
    // Every thread calls the kernel with its own copies of the arguments.
    const host::detail::KernelThunk thunk = [](const void* context) {
        const Closure& call = *static_cast<const Closure*>(context);
        std::apply(call.kernel, call.arguments);
    };
    host::detail::launchGrid(grid, block, stream, kernel == nullptr ? nullptr : thunk, &closure);
}

}  // namespace quor::gpu

#endif
