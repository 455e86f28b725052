#include "app/DeviceInit.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>

#include "core/QuorAllocator.h"
#include "gpuruntime/gpu_runtime.h"
#include "gpuruntime/nvml_api.h"

namespace quor_app {

namespace {

constexpr int kPciBusIdLength = 13;
#if defined(QUOR_CUDA)
constexpr size_t kBandwidthBytes = 104857600;  // 100 MiB across the bus
#else
// The host build's device memory is host memory: 8 MiB already give a steady
// memory-copy figure, where 100 MiB would cost a visible share of a run (and
// of its peak memory) in page faults alone.
constexpr size_t kBandwidthBytes = size_t{8} << 20;
#endif

// Free memory of the NVML device that is the same GPU as the CUDA device; 0
// when NVML cannot say.
unsigned long long freeDeviceMemory(int deviceId)
{
    if (const nvmlReturn_t result = nvmlInit_v2(); result != NVML_SUCCESS) {
        std::printf("Failed to initialize NVML: %s\n", nvmlErrorString(result));
        return 0;
    }
    char busId[kPciBusIdLength] = {};
    unsigned int count = 0;
    if (cudaDeviceGetPCIBusId(busId, kPciBusIdLength, deviceId) != cudaSuccess ||
        nvmlDeviceGetCount_v2(&count) != NVML_SUCCESS || count <= static_cast<unsigned int>(deviceId))
        return 0;
    nvmlDevice_t device = nullptr;
    unsigned int index = 0;
    for (; index < count; ++index) {
        nvmlPciInfo_t pci{};
        if (nvmlDeviceGetHandleByIndex_v2(index, &device) != NVML_SUCCESS ||
            nvmlDeviceGetPciInfo_v3(device, &pci) != NVML_SUCCESS)
            return 0;
        if (std::strncmp(pci.busIdLegacy, busId, kPciBusIdLength) == 0) break;
    }
    if (index == count) --index;  // without a match the last device examined is used
    nvmlMemory_t memory{};
    if (const nvmlReturn_t result = nvmlDeviceGetMemoryInfo(device, &memory); result != NVML_SUCCESS) {
        std::printf("Failed to get memory info for device %u: %s\n", index, nvmlErrorString(result));
        nvmlShutdown();
        return 0;
    }
    return memory.free;
}

// Reports a failed runtime call of the bandwidth test.
bool succeeded(cudaError_t result)
{
    if (result == cudaSuccess) return true;
    std::fprintf(stderr, "%s\n", cudaGetErrorString(result));
    return false;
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

// The host build's fresh device pages are mapped at their first write: an
// untimed copy first, so that the figure is the copy's and not the page
// faults'. A GPU needs none.
bool mapDevicePages(void* device, const void* host)
{
#if defined(QUOR_CUDA)
    static_cast<void>(device);
    static_cast<void>(host);
    return true;
#else
    return succeeded(cudaMemcpy(device, host, kBandwidthBytes, cudaMemcpyHostToDevice));
#endif
}

struct EventDeleter {
    void operator()(cudaEvent_t* event) const
    {
        cudaEventDestroy(*event);
        delete event;
    }
};
using Event = std::unique_ptr<cudaEvent_t, EventDeleter>;

}  // namespace

quorStatus_t measureHostToDeviceBandwidth(float& megabytesPerSecond)
{
    cudaEvent_t startEvent = nullptr;
    cudaEvent_t stopEvent = nullptr;
    if (!succeeded(cudaEventCreate(&startEvent))) return QUOR_EXECUTION_FAILURE;
    const Event start(new cudaEvent_t(startEvent));
    if (!succeeded(cudaEventCreate(&stopEvent))) return QUOR_EXECUTION_FAILURE;
    // Declared after start, so stop is destroyed first.
    const Event stop(new cudaEvent_t(stopEvent));

    void* host = nullptr;
    if (quor::hostAlloc(&host, kBandwidthBytes) != QUOR_OK) {
        std::fprintf(stderr, "Memory allocation failed: %s\n", "bad allocation");
        return QUOR_INSUFFICIENT_HOST_MEMORY;
    }
    fillRamp(static_cast<uint8_t*>(host), kBandwidthBytes);

    quorStatus_t status = QUOR_OK;
    void* device = nullptr;
    float milliseconds = 0.0f;
    if (!succeeded(cudaMalloc(&device, kBandwidthBytes))) {
        status = QUOR_EXECUTION_FAILURE;
    } else {
        if (!mapDevicePages(device, host) || !succeeded(cudaEventRecord(*start, 0)) ||
            !succeeded(cudaMemcpy(device, host, kBandwidthBytes, cudaMemcpyHostToDevice)) ||
            !succeeded(cudaEventRecord(*stop, 0)) || !succeeded(cudaDeviceSynchronize()) ||
            !succeeded(cudaEventElapsedTime(&milliseconds, *start, *stop)))
            status = QUOR_EXECUTION_FAILURE;
        if (!succeeded(cudaFree(device)) && status == QUOR_OK) status = QUOR_EXECUTION_FAILURE;
    }
    if (quor::hostFree(host) != QUOR_OK && status == QUOR_OK) status = QUOR_INTERNAL_ERROR;
    if (status == QUOR_OK) {
        megabytesPerSecond = static_cast<float>(kBandwidthBytes) * 1000.0f / (milliseconds * 1048576.0f);
    }
    return status;
}

quorStatus_t initDevice(int deviceId)
{
    int count = 0;
    if (cudaGetDeviceCount(&count) != cudaSuccess) {
        std::fprintf(stderr, "CUDA capability device or driver not found\n");
        return QUOR_INVALID_DEVICE;
    }
    if (deviceId > count - 1) {
        std::fprintf(stderr, "Device id %d is not found. Set to default\n", deviceId);
        deviceId = 0;
    }
    cudaDeviceProp properties{};
    if (const cudaError_t result = cudaGetDeviceProperties(&properties, deviceId); result != cudaSuccess) {
        std::fprintf(stderr, "%s\n", cudaGetErrorString(result));
        return QUOR_INVALID_DEVICE;
    }
    if (properties.major < 2) {
        std::fprintf(stderr,
                     "GPU is not supported. Program runs on GPU with Compute Compatibility 2.0 or higher\n");
        return QUOR_INVALID_DEVICE;
    }
    if (const quorStatus_t status = quorInit(1u << deviceId, 0); status != QUOR_OK) return status;

    std::printf("Processing unit: %s (device id = %d)\n", properties.name, deviceId);
    std::printf("Available GPU memory size: %.2f GB\n",
                static_cast<double>(freeDeviceMemory(deviceId)) / 1073741824.0);
    if (properties.tccDriver) std::printf("TCC driver mode enabled\n");

    float bandwidth = 0.0f;
    if (const quorStatus_t status = measureHostToDeviceBandwidth(bandwidth); status != QUOR_OK) return status;
    std::printf("PCI-Express bandwidth test (host to device): %d MByte/s\n\n", static_cast<int>(bandwidth));
    return QUOR_OK;
}

}  // namespace quor_app
