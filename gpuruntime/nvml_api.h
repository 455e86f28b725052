// The NVML names the SDK calls, in both builds, declared from NVML's
// documented API (no header of the platform is copied).
//
// CUDA build: the functions forward to the NVML library, which is opened at
// run time with dlopen("libnvidia-ml.so.1"); the program has no link-time
// dependency on it. When the library (or one of its functions) is missing,
// nvmlInit_v2 fails with NVML_ERROR_LIBRARY_NOT_FOUND (or
// NVML_ERROR_FUNCTION_NOT_FOUND) and nvmlErrorString gives the text.
//
// Host build: one device, answered from the host: its legacy PCI bus id is
// the one cudaDeviceGetPCIBusId gives ("0000:00:00.0"); its memory is the
// device memory of the substitute (total = device size, free = what
// cudaMalloc could still allocate, bounded by the host's available memory).
//
// The functions have C++ linkage, so they never clash with the symbols of the
// real library.
#pragma once

enum nvmlReturn_t {
    NVML_SUCCESS = 0,
    NVML_ERROR_UNINITIALIZED = 1,
    NVML_ERROR_INVALID_ARGUMENT = 2,
    NVML_ERROR_NOT_SUPPORTED = 3,
    NVML_ERROR_NO_PERMISSION = 4,
    NVML_ERROR_ALREADY_INITIALIZED = 5,
    NVML_ERROR_NOT_FOUND = 6,
    NVML_ERROR_INSUFFICIENT_SIZE = 7,
    NVML_ERROR_INSUFFICIENT_POWER = 8,
    NVML_ERROR_DRIVER_NOT_LOADED = 9,
    NVML_ERROR_TIMEOUT = 10,
    NVML_ERROR_IRQ_ISSUE = 11,
    NVML_ERROR_LIBRARY_NOT_FOUND = 12,
    NVML_ERROR_FUNCTION_NOT_FOUND = 13,
    NVML_ERROR_CORRUPTED_INFOROM = 14,
    NVML_ERROR_GPU_IS_LOST = 15,
    NVML_ERROR_RESET_REQUIRED = 16,
    NVML_ERROR_OPERATING_SYSTEM = 17,
    NVML_ERROR_LIB_RM_VERSION_MISMATCH = 18,
    NVML_ERROR_IN_USE = 19,
    NVML_ERROR_MEMORY = 20,
    NVML_ERROR_NO_DATA = 21,
    NVML_ERROR_UNKNOWN = 999,
};

typedef struct nvmlDevice_st* nvmlDevice_t;

#define NVML_DEVICE_PCI_BUS_ID_BUFFER_SIZE 32
#define NVML_DEVICE_PCI_BUS_ID_BUFFER_V2_SIZE 16

// PCI information, laid out as NVML documents it (the CUDA build hands it to
// the library to fill).
struct nvmlPciInfo_t {
    char busIdLegacy[NVML_DEVICE_PCI_BUS_ID_BUFFER_V2_SIZE];  // "domain:bus:device.function", 4-digit domain
    unsigned int domain;
    unsigned int bus;
    unsigned int device;
    unsigned int pciDeviceId;     // device id in the upper 16 bits, vendor id in the lower
    unsigned int pciSubSystemId;
    char busId[NVML_DEVICE_PCI_BUS_ID_BUFFER_SIZE];  // 8-digit domain
};

// Memory figures in bytes.
struct nvmlMemory_t {
    unsigned long long total;
    unsigned long long free;
    unsigned long long used;
};

nvmlReturn_t nvmlInit_v2();
nvmlReturn_t nvmlShutdown();
const char* nvmlErrorString(nvmlReturn_t result);
nvmlReturn_t nvmlDeviceGetCount_v2(unsigned int* deviceCount);
nvmlReturn_t nvmlDeviceGetHandleByIndex_v2(unsigned int index, nvmlDevice_t* device);
nvmlReturn_t nvmlDeviceGetPciInfo_v3(nvmlDevice_t device, nvmlPciInfo_t* pci);
nvmlReturn_t nvmlDeviceGetMemoryInfo(nvmlDevice_t device, nvmlMemory_t* memory);

namespace quor::gpu::nvml {
// The text of a return code as NVML documents it (also used when the library
// is missing and cannot be asked).
const char* errorText(nvmlReturn_t result);
}  // namespace quor::gpu::nvml
