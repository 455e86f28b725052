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
    return untracedCall([&] {
        QUOR_REQUIRE_REASON(deviceMask != 0, QUOR_INVALID_DEVICE, "the device mask is 0: it selects no device");
        deviceRecord().useOpenGL = useOpenGL != 0;
        const int index = __builtin_ctz(deviceMask);
        int count = 0;
        QUOR_REQUIRE_REASON(cudaGetDeviceCount(&count) == cudaSuccess && count > index, QUOR_INVALID_DEVICE,
                            "device %d does not exist (%d devices)", index, count);
        int driverVersion = 0;
        int runtimeVersion = 0;
        QUOR_REQUIRE_REASON(cudaDriverGetVersion(&driverVersion) == cudaSuccess &&
                                cudaRuntimeGetVersion(&runtimeVersion) == cudaSuccess,
                            QUOR_INVALID_DEVICE, "the driver and runtime versions cannot be read");
        QUOR_REQUIRE_REASON(driverVersion >= runtimeVersion, QUOR_UNSUPPORTED_DRIVER,
                            "driver version %d is older than runtime version %d", driverVersion, runtimeVersion);
        cudaDeviceProp properties{};
        QUOR_REQUIRE_REASON(cudaGetDeviceProperties(&properties, index) == cudaSuccess, QUOR_INVALID_DEVICE,
                            "the properties of device %d cannot be read", index);
        QUOR_REQUIRE_REASON(properties.major >= 3, QUOR_INCOMPATIBLE_DEVICE,
                            "compute capability %d.%d of device %d is below 3.0", properties.major,
                            properties.minor, index);
        const cudaError_t selected = useOpenGL ? cudaGLSetGLDevice(index) : cudaSetDevice(index);
        QUOR_REQUIRE_REASON(selected == cudaSuccess, QUOR_INVALID_DEVICE, "device %d cannot be selected", index);
        deviceRecord().deviceIndex = index;
        findNvmlDevice(index);
        if (!useOpenGL) {
            void* probe = nullptr;
            QUOR_REQUIRE_REASON(cudaMallocHost(&probe, 4) == cudaSuccess, QUOR_INSUFFICIENT_HOST_MEMORY,
                                "page-locked host memory cannot be allocated");
            QUOR_REQUIRE(cudaFreeHost(probe) == cudaSuccess, QUOR_INTERNAL_ERROR);
        }
    });
}
