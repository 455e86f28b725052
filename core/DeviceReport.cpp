// What the device report asks of the SDK: the devices, their description,
// the selected device's free memory and its host-to-device bandwidth.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "core/ApiFrame.h"
#include "core/ExecutorRuntime.h"
#include "core/NvmlDevice.h"
#include "core/QuorAllocator.h"
#include "core/cuda_functions.h"
#include "core/quorException.h"
#include "gpuruntime/HostMachine.h"
#include "gpuruntime/gpu_runtime.h"
#include "quorsdk.h"

namespace {

// The bytes the bandwidth test copies: 100 MiB across the bus. In host memory
// the figure is a memory copy's, and 2 MiB give a steady one, where larger
// blocks cost a visible share of a short run (and of its peak memory) in
// page faults alone.
size_t bandwidthBytes(quor::Executor executor)
{
    return quor::deviceMemoryIsHost(executor) ? size_t{2} << 20 : 104857600;
}

// A runtime call of the bandwidth test that must succeed; the runtime's text is the reason.
void require(cudaError_t result)
{
    if (result != cudaSuccess) QUOR_THROW_REASON(QUOR_EXECUTION_FAILURE, "%s", cudaGetErrorString(result));
}

// Byte i of the buffer is the low 8 bits of i: one ramp of 256 bytes, then
// doubling copies of whole ramps.
void fillRamp(uint8_t* bytes, size_t count)
{
    const size_t ramp = std::min<size_t>(count, 256);
    for (size_t i = 0; i < ramp; ++i) bytes[i] = static_cast<uint8_t>(i);
    for (size_t filled = ramp; filled < count; filled *= 2)
        std::memcpy(bytes + filled, bytes, std::min(filled, count - filled));
}

// The timed copy of `bytes` into a fresh device allocation, which is freed again.
float copyMilliseconds(quor::Executor executor, const void* host, size_t bytes)
{
    quor::StreamEvent start;
    quor::StreamEvent stop;
    require(start.create(executor));
    require(stop.create(executor));
    void* device = nullptr;
    require(quor::deviceAllocate(executor, &device, bytes));
    const quorStatus_t status = quor::untracedCall([&] {
        // Fresh host pages are mapped at their first write: an untimed copy
        // first, so that the figure is the copy's and not the page faults'.
        if (quor::deviceMemoryIsHost(executor)) require(quor::copyNow(executor, device, host, bytes, cudaMemcpyHostToDevice));
        require(start.record());
        require(quor::copyNow(executor, device, host, bytes, cudaMemcpyHostToDevice));
        require(stop.record());
        require(quor::waitForDevice(executor));
    });
    const cudaError_t freed = quor::deviceFree(executor, device);
    // The copy's failure, with the reason its frame kept.
    QUOR_REQUIRE_REASON(status == QUOR_OK, status, "%s", quorGetLastError());
    require(freed);
    float milliseconds = 0.0f;
    require(quor::StreamEvent::elapsedMilliseconds(&milliseconds, start, stop));
    return milliseconds;
}

}  // namespace

extern "C" quorStatus_t quorGetDeviceCount(int* count)
{
    return quor::untracedCall([&] {
        QUOR_REQUIRE_REASON(count != nullptr, QUOR_INVALID_VALUE, "count is null");
        // Without a usable GPU the CPU is the one device.
        if (quor::cudaDeviceMissing()) {
            *count = 1;
            return;
        }
        int devices = 0;
        const cudaError_t counted = cudaGetDeviceCount(&devices);
        QUOR_REQUIRE_REASON(counted == cudaSuccess, QUOR_INVALID_DEVICE, "%s", cudaGetErrorString(counted));
        *count = devices;
    });
}

extern "C" quorStatus_t quorGetDeviceInfo(int device, quorDeviceInfo_t* info)
{
    return quor::untracedCall([&] {
        QUOR_REQUIRE_REASON(info != nullptr, QUOR_INVALID_VALUE, "info is null");
        QUOR_REQUIRE_REASON(device >= 0, QUOR_INVALID_DEVICE, "device %d does not exist", device);
        if (quor::cudaDeviceMissing()) {
            // The CPU device, described as the host build describes it.
            QUOR_REQUIRE_REASON(device == 0, QUOR_INVALID_DEVICE, "%s", cudaGetErrorString(cudaErrorInvalidDevice));
            quorDeviceInfo_t described{};
            std::snprintf(described.name, sizeof(described.name), "%s", quor::gpu::processorName().c_str());
            described.computeMajor = quor::gpu::kCpuComputeMajor;
            described.computeMinor = quor::gpu::kCpuComputeMinor;
            *info = described;
            return;
        }
        cudaDeviceProp properties{};
        const cudaError_t read = cudaGetDeviceProperties(&properties, device);
        QUOR_REQUIRE_REASON(read == cudaSuccess, QUOR_INVALID_DEVICE, "%s", cudaGetErrorString(read));
        quorDeviceInfo_t described{};
        std::snprintf(described.name, sizeof(described.name), "%s", properties.name);
        described.computeMajor = properties.major;
        described.computeMinor = properties.minor;
        described.tccDriver = properties.tccDriver;
        *info = described;
    });
}

extern "C" quorStatus_t quorGetFreeDeviceMemory(uint64_t* bytes)
{
    return quor::untracedCall([&] {
        QUOR_REQUIRE_REASON(bytes != nullptr, QUOR_INVALID_VALUE, "bytes is null");
        uint64_t free = 0;
        std::string problem;
        // NVML that cannot say without a reason of its own gives 0, as it gives for a device it does not know.
        const bool known = quor::keptDeviceFreeMemory(free, &problem);
        QUOR_REQUIRE_REASON(known || problem.empty(), QUOR_EXECUTION_FAILURE, "%s", problem.c_str());
        *bytes = free;
    });
}

extern "C" quorStatus_t quorMeasureHostToDeviceBandwidth(float* megabytesPerSecond)
{
    return quor::untracedCall([&] {
        QUOR_REQUIRE_REASON(megabytesPerSecond != nullptr, QUOR_INVALID_VALUE, "megabytesPerSecond is null");
        const quor::Executor executor = quor::chosenExecutor();
        const size_t bytes = bandwidthBytes(executor);
        void* host = nullptr;
        QUOR_REQUIRE_REASON(quor::hostAlloc(&host, bytes) == QUOR_OK, QUOR_INSUFFICIENT_HOST_MEMORY,
                            "Memory allocation failed: %s", std::bad_alloc().what());
        fillRamp(static_cast<uint8_t*>(host), bytes);
        float milliseconds = 0.0f;
        const quorStatus_t status = quor::untracedCall([&] { milliseconds = copyMilliseconds(executor, host, bytes); });
        QUOR_REQUIRE(quor::hostFree(host) == QUOR_OK || status != QUOR_OK, QUOR_INTERNAL_ERROR);
        QUOR_REQUIRE_REASON(status == QUOR_OK, status, "%s", quorGetLastError());
        *megabytesPerSecond = static_cast<float>(bytes) * 1000.0f / (milliseconds * 1048576.0f);
    });
}
