// For tests that launch kernels or use device memory through the runtime
// directly, not through the SDK's executor: they need a device that runs
// kernels, the CUDA device or the host build's runtime substitute. The CUDA
// build on a machine without a usable GPU runs the SDK on the CPU, where
// such a test reports itself skipped:
//
//     TEST(Rotate90Example, FiveByThreeGray)
//     {
//         QUOR_SKIP_WITHOUT_KERNEL_DEVICE();
//         ...
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "core/Executor.h"
#include "gpuruntime/gpu_runtime.h"

namespace quor_test {

// The executor that runs a kernel launched directly: the CUDA device, or the
// host build's engine.
#if defined(QUOR_CUDA)
constexpr quor::Executor kKernelExecutor = quor::Executor::Cuda;
#else
constexpr quor::Executor kKernelExecutor = quor::Executor::Engine;
#endif

// Why kernels cannot run here; empty when they can.
inline std::string kernelDeviceMissing()
{
    int count = 0;
    const cudaError_t error = cudaGetDeviceCount(&count);
    if (error != cudaSuccess) {
        cudaGetLastError();  // the answer, not a fault for a later launch check
        return std::string("no CUDA device (") + cudaGetErrorString(error) + ")";
    }
    return count == 0 ? "no CUDA device (none installed)" : "";
}

}  // namespace quor_test

#define QUOR_SKIP_WITHOUT_KERNEL_DEVICE()                                                 \
    if (const std::string missing = quor_test::kernelDeviceMissing(); !missing.empty()) \
    GTEST_SKIP() << missing
