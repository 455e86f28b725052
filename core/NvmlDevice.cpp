#include "core/NvmlDevice.h"

#include <cstring>

#include "core/ExecutorRuntime.h"
#include "core/cuda_functions.h"
#include "gpuruntime/HostMachine.h"
#include "gpuruntime/gpu_runtime.h"
#include "gpuruntime/nvml_api.h"

namespace quor {

namespace {

constexpr int kPciBusIdLength = 13;  // "0000:01:00.0" and its terminator

// How NVML's start went when the device was looked up, and the NVML index of the kept device.
nvmlReturn_t& initResult()
{
    static nvmlReturn_t result = NVML_ERROR_UNINITIALIZED;
    return result;
}
unsigned int& keptIndex()
{
    static unsigned int index = 0;
    return index;
}

}  // namespace

bool findNvmlDevice(int deviceIndex)
{
    char busId[kPciBusIdLength] = {};
    unsigned int count = 0;
    initResult() = nvmlInit_v2();
    if (initResult() != NVML_SUCCESS || cudaDeviceGetPCIBusId(busId, kPciBusIdLength, deviceIndex) != cudaSuccess ||
        nvmlDeviceGetCount_v2(&count) != NVML_SUCCESS)
        return false;
    if (static_cast<unsigned int>(deviceIndex) >= count) return false;
    // Without a match the last device examined stays.
    for (unsigned int i = 0; i < count; ++i) {
        nvmlDevice_t device = nullptr;
        nvmlPciInfo_t pci{};
        if (nvmlDeviceGetHandleByIndex_v2(i, &device) != NVML_SUCCESS) return false;
        deviceRecord().nvmlDevice = device;
        keptIndex() = i;
        if (nvmlDeviceGetPciInfo_v3(device, &pci) != NVML_SUCCESS) return false;
        if (std::strncmp(pci.busIdLegacy, busId, kPciBusIdLength) == 0) break;
    }
    return true;
}

bool keptDeviceFreeMemory(uint64_t& bytes, std::string* problem)
{
    // The CPU device of the CUDA build has no NVML: its memory is the host's,
    // answered as the host build's NVML answers it.
    if (bypassesRuntime(chosenExecutor())) {
        bytes = gpu::hostAvailableMemory();
        return true;
    }
    nvmlMemory_t memory{};
    const nvmlDevice_t device = deviceRecord().nvmlDevice;
    nvmlReturn_t result = NVML_ERROR_UNINITIALIZED;
    if (device != nullptr && (result = nvmlDeviceGetMemoryInfo(device, &memory)) == NVML_SUCCESS) {
        bytes = memory.free;
        return true;
    }
    if (problem != nullptr) {
        if (initResult() != NVML_SUCCESS)
            *problem = std::string("Failed to initialize NVML: ") + nvmlErrorString(initResult());
        else if (device != nullptr)
            *problem =
                "Failed to get memory info for device " + std::to_string(keptIndex()) + ": " + nvmlErrorString(result);
    }
    nvmlShutdown();
    return false;
}

}  // namespace quor
