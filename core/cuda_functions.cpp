#include "core/cuda_functions.h"

#include <cstring>

#include "core/ApiFrame.h"
#include "core/quorException.h"
#include "gpuruntime/gpu_runtime.h"
#include "quorsdk.h"

namespace quor {

namespace {

// Shuts NVML down once at process exit when a device was found.
struct DeviceRecordOwner {
    DeviceRecord record;
    ~DeviceRecordOwner()
    {
        if (record.nvmlDevice != nullptr) nvmlShutdown();
    }
};

constexpr int kPciBusIdLength = 13;  // "0000:01:00.0" and its terminator

}  // namespace

DeviceRecord& deviceRecord()
{
    static DeviceRecordOwner owner;
    return owner.record;
}

bool findNvmlDevice(int deviceIndex)
{
    char busId[kPciBusIdLength] = {};
    unsigned int count = 0;
    if (nvmlInit_v2() != NVML_SUCCESS || cudaDeviceGetPCIBusId(busId, kPciBusIdLength, deviceIndex) != cudaSuccess ||
        nvmlDeviceGetCount_v2(&count) != NVML_SUCCESS)
        return false;
    if (static_cast<unsigned int>(deviceIndex) >= count) return false;
    // Without a match the last device examined stays.
    for (unsigned int i = 0; i < count; ++i) {
        nvmlDevice_t device = nullptr;
        nvmlPciInfo_t pci{};
        if (nvmlDeviceGetHandleByIndex_v2(i, &device) != NVML_SUCCESS) return false;
        deviceRecord().nvmlDevice = device;
        if (nvmlDeviceGetPciInfo_v3(device, &pci) != NVML_SUCCESS) return false;
        if (std::strncmp(pci.busIdLegacy, busId, kPciBusIdLength) == 0) break;
    }
    return true;
}

}  // namespace quor

extern "C" quorStatus_t quorInit(unsigned int deviceMask, int useOpenGL)
{
    using namespace quor;
    if (deviceMask == 0) return QUOR_INVALID_DEVICE;
    deviceRecord().useOpenGL = useOpenGL != 0;
    const int index = __builtin_ctz(deviceMask);
    return untracedCall([&] {
        int count = 0;
        QUOR_REQUIRE(cudaGetDeviceCount(&count) == cudaSuccess && count > 0 && count >= index, QUOR_INVALID_DEVICE);
        int driverVersion = 0;
        int runtimeVersion = 0;
        QUOR_REQUIRE(cudaDriverGetVersion(&driverVersion) == cudaSuccess &&
                         cudaRuntimeGetVersion(&runtimeVersion) == cudaSuccess,
                     QUOR_INVALID_DEVICE);
        QUOR_REQUIRE(driverVersion >= runtimeVersion, QUOR_UNSUPPORTED_DRIVER);
        cudaDeviceProp properties{};
        QUOR_REQUIRE(cudaGetDeviceProperties(&properties, index) == cudaSuccess, QUOR_INVALID_DEVICE);
        QUOR_REQUIRE(properties.major >= 3, QUOR_INCOMPATIBLE_DEVICE);
        const cudaError_t selected = useOpenGL ? cudaGLSetGLDevice(index) : cudaSetDevice(index);
        QUOR_REQUIRE(selected == cudaSuccess, QUOR_INVALID_DEVICE);
        findNvmlDevice(index);
        if (!useOpenGL) {
            void* probe = nullptr;
            QUOR_REQUIRE(cudaMallocHost(&probe, 4) == cudaSuccess, QUOR_INSUFFICIENT_HOST_MEMORY);
            QUOR_REQUIRE(cudaFreeHost(probe) == cudaSuccess, QUOR_INTERNAL_ERROR);
        }
    });
}
