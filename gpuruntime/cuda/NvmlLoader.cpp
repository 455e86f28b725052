// NVML of the CUDA build: the library is opened at run time with dlopen, so
// the program runs (and reports the failure) where it is missing.
#include <dlfcn.h>

#include <mutex>

#include "gpuruntime/nvml_api.h"

namespace {

struct NvmlLibrary {
    nvmlReturn_t (*init)() = nullptr;
    nvmlReturn_t (*shutdown)() = nullptr;
    const char* (*errorString)(nvmlReturn_t) = nullptr;
    nvmlReturn_t (*getCount)(unsigned int*) = nullptr;
    nvmlReturn_t (*getHandleByIndex)(unsigned int, nvmlDevice_t*) = nullptr;
    nvmlReturn_t (*getPciInfo)(nvmlDevice_t, nvmlPciInfo_t*) = nullptr;
    nvmlReturn_t (*getMemoryInfo)(nvmlDevice_t, nvmlMemory_t*) = nullptr;
    nvmlReturn_t loadStatus = NVML_ERROR_UNINITIALIZED;
};

template <typename Function>
bool resolve(void* handle, const char* name, Function& function)
{
    function = reinterpret_cast<Function>(dlsym(handle, name));
    return function != nullptr;
}

// Opens the library once; the outcome (success, library or function missing)
// is kept for the life of the process. The library is never closed.
const NvmlLibrary& library()
{
    static NvmlLibrary lib;
    static std::once_flag once;
    std::call_once(once, [] {
        void* handle = dlopen("libnvidia-ml.so.1", RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) {
            lib.loadStatus = NVML_ERROR_LIBRARY_NOT_FOUND;
            return;
        }
        const bool complete = resolve(handle, "nvmlInit_v2", lib.init) &&
                              resolve(handle, "nvmlShutdown", lib.shutdown) &&
                              resolve(handle, "nvmlErrorString", lib.errorString) &&
                              resolve(handle, "nvmlDeviceGetCount_v2", lib.getCount) &&
                              resolve(handle, "nvmlDeviceGetHandleByIndex_v2", lib.getHandleByIndex) &&
                              resolve(handle, "nvmlDeviceGetPciInfo_v3", lib.getPciInfo) &&
                              resolve(handle, "nvmlDeviceGetMemoryInfo", lib.getMemoryInfo);
        lib.loadStatus = complete ? NVML_SUCCESS : NVML_ERROR_FUNCTION_NOT_FOUND;
    });
    return lib;
}

// Calls before a successful load answer as NVML does before initialisation.
bool loaded() { return library().loadStatus == NVML_SUCCESS; }

}  // namespace

nvmlReturn_t nvmlInit_v2()
{
    const NvmlLibrary& lib = library();
    if (lib.loadStatus != NVML_SUCCESS) return lib.loadStatus;
    return lib.init();
}

nvmlReturn_t nvmlShutdown() { return loaded() ? library().shutdown() : NVML_ERROR_UNINITIALIZED; }

const char* nvmlErrorString(nvmlReturn_t result)
{
    if (loaded()) {
        if (const char* text = library().errorString(result)) return text;
    }
    return quor::gpu::nvml::errorText(result);
}

nvmlReturn_t nvmlDeviceGetCount_v2(unsigned int* deviceCount)
{
    return loaded() ? library().getCount(deviceCount) : NVML_ERROR_UNINITIALIZED;
}

nvmlReturn_t nvmlDeviceGetHandleByIndex_v2(unsigned int index, nvmlDevice_t* device)
{
    return loaded() ? library().getHandleByIndex(index, device) : NVML_ERROR_UNINITIALIZED;
}

nvmlReturn_t nvmlDeviceGetPciInfo_v3(nvmlDevice_t device, nvmlPciInfo_t* pci)
{
    return loaded() ? library().getPciInfo(device, pci) : NVML_ERROR_UNINITIALIZED;
}

nvmlReturn_t nvmlDeviceGetMemoryInfo(nvmlDevice_t device, nvmlMemory_t* memory)
{
    return loaded() ? library().getMemoryInfo(device, memory) : NVML_ERROR_UNINITIALIZED;
}
