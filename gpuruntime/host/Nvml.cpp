// NVML of the host build: one device, answered from the substitute's device
// memory and the host's memory figures. Initialisation is reference counted
// as in NVML: every nvmlInit_v2 needs its nvmlShutdown.
#include <cstdio>
#include <mutex>

#include "gpuruntime/HostMachine.h"
#include "gpuruntime/host/HostDevice.h"
#include "gpuruntime/host/HostState.h"
#include "gpuruntime/nvml_api.h"

// Answers NVML calls for a single device whose handle is the address of one static nvmlDevice_st.
// A mutex-guarded counter records initialisation. Every device query first checks that counter
// through initialised() and then checks that the handle is that static object, so any other handle
// gives NVML_ERROR_INVALID_ARGUMENT. Memory figures are computed anew on each call from the
// substitute's device-memory accounting and the host's available memory.
struct nvmlDevice_st {
    unsigned int index;
};

namespace {
std::mutex nvmlLock;
int initCount = 0;
nvmlDevice_st theDevice{0};

bool initialised()
{
    std::lock_guard<std::mutex> guard(nvmlLock);
    return initCount > 0;
}
}  // namespace

nvmlReturn_t nvmlInit_v2()
{
    std::lock_guard<std::mutex> guard(nvmlLock);
    ++initCount;
    return NVML_SUCCESS;
}

nvmlReturn_t nvmlShutdown()
{
    std::lock_guard<std::mutex> guard(nvmlLock);
    // Refuses to go below zero, so an unmatched shutdown is reported instead of leaving the
    // counter negative and a later init short of one.
    if (initCount == 0) return NVML_ERROR_UNINITIALIZED;
    --initCount;
    return NVML_SUCCESS;
}

const char* nvmlErrorString(nvmlReturn_t result) { return quor::gpu::nvml::errorText(result); }

nvmlReturn_t nvmlDeviceGetCount_v2(unsigned int* deviceCount)
{
    if (!initialised()) return NVML_ERROR_UNINITIALIZED;
    if (deviceCount == nullptr) return NVML_ERROR_INVALID_ARGUMENT;
    *deviceCount = 1;
    return NVML_SUCCESS;
}

nvmlReturn_t nvmlDeviceGetHandleByIndex_v2(unsigned int index, nvmlDevice_t* device)
{
    if (!initialised()) return NVML_ERROR_UNINITIALIZED;
    // Only index 0 exists, matching the count of 1 reported above.
    if (device == nullptr || index != 0) return NVML_ERROR_INVALID_ARGUMENT;
    *device = &theDevice;
    return NVML_SUCCESS;
}

nvmlReturn_t nvmlDeviceGetPciInfo_v3(nvmlDevice_t device, nvmlPciInfo_t* pci)
{
    if (!initialised()) return NVML_ERROR_UNINITIALIZED;
    if (device != &theDevice || pci == nullptr) return NVML_ERROR_INVALID_ARGUMENT;
    *pci = nvmlPciInfo_t{};
    // The same address cudaDeviceGetPCIBusId reports for device 0.
    std::snprintf(pci->busIdLegacy, sizeof(pci->busIdLegacy), "%04x:%02x:%02x.0", 0u, 0u, 0u);
    // Domain, bus and device are all zero: the legacy buffer gets "0000:00:00.0" and this one the
    // 8-digit form "00000000:00:00.0".
    std::snprintf(pci->busId, sizeof(pci->busId), "%08x:%02x:%02x.0", 0u, 0u, 0u);
    return NVML_SUCCESS;
}

nvmlReturn_t nvmlDeviceGetMemoryInfo(nvmlDevice_t device, nvmlMemory_t* memory)
{
    if (!initialised()) return NVML_ERROR_UNINITIALIZED;
    if (device != &theDevice || memory == nullptr) return NVML_ERROR_INVALID_ARGUMENT;
    const size_t total = quor::gpu::host::deviceMemorySize();
    const size_t inUse = quor::gpu::host::deviceMemoryInUse();
    // Clamped at zero when the accounting shows more in use than the limit, so the unsigned
    // subtraction cannot wrap.
    size_t free = inUse < total ? total - inUse : 0;
    const size_t available = quor::gpu::hostAvailableMemory();
    // free is the smaller of the device headroom and the host's available memory: total 8 GiB, 2
    // GiB in use and 4 GiB available gives free 4 GiB and used 4 GiB.
    if (available < free) free = available;
    memory->total = total;
    memory->free = free;
    // Taken from free rather than inUse, so total = free + used holds even after the host clamp;
    // free never exceeds total, so this cannot wrap.
    memory->used = total - free;
    return NVML_SUCCESS;
}
