// The one device of the host substitute: its properties, versions, selection,
// PCI bus id and synchronisation.
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "gpuruntime/HostMachine.h"
#include "gpuruntime/host/HostDevice.h"
#include "gpuruntime/host/HostState.h"
#include "gpuruntime/host/runtime_api.h"

namespace {
using quor::gpu::host::reportError;

constexpr const char* kPciBusId = "0000:00:00.0";

// The current device is per host thread in the runtime; there is only one.
thread_local int currentDevice = 0;

bool validDevice(int device) { return device == 0; }

cudaError_t fillProperties(cudaDeviceProp* prop, int device)
{
    if (prop == nullptr) return reportError(cudaErrorInvalidValue);
    if (!validDevice(device)) return reportError(cudaErrorInvalidDevice);
    std::memset(prop, 0, sizeof(*prop));
    static const std::string name = quor::gpu::processorName();
    std::snprintf(prop->name, sizeof(prop->name), "%s", name.c_str());
    const unsigned cores = std::thread::hardware_concurrency();
    prop->totalGlobalMem = quor::gpu::host::deviceMemorySize();
    prop->sharedMemPerBlock = 48 * 1024;
    prop->regsPerBlock = 65536;
    prop->warpSize = 32;
    prop->memPitch = 2147483647;
    prop->maxThreadsPerBlock = 1024;
    prop->maxThreadsDim[0] = 1024;
    prop->maxThreadsDim[1] = 1024;
    prop->maxThreadsDim[2] = 64;
    prop->maxGridSize[0] = 2147483647;
    prop->maxGridSize[1] = 65535;
    prop->maxGridSize[2] = 65535;
    prop->totalConstMem = 65536;
    prop->major = quor::gpu::kCpuComputeMajor;
    prop->minor = quor::gpu::kCpuComputeMinor;
    prop->textureAlignment = 512;
    prop->texturePitchAlignment = 32;
    prop->multiProcessorCount = cores == 0 ? 1 : static_cast<int>(cores);
    prop->integrated = 0;
    prop->canMapHostMemory = 1;
    prop->concurrentKernels = 1;
    prop->pciBusID = 0;
    prop->pciDeviceID = 0;
    prop->pciDomainID = 0;
    prop->tccDriver = 0;
    prop->asyncEngineCount = 0;
    prop->unifiedAddressing = 1;
    prop->memoryBusWidth = 64;
    prop->l2CacheSize = 1024 * 1024;
    prop->maxThreadsPerMultiProcessor = 1024;
    prop->sharedMemPerMultiprocessor = 64 * 1024;
    prop->regsPerMultiprocessor = 65536;
    prop->managedMemory = 0;
    prop->isMultiGpuBoard = 0;
    prop->sharedMemPerBlockOptin = 48 * 1024;
    prop->maxBlocksPerMultiProcessor = 16;
    return cudaSuccess;
}

}  // namespace

cudaError_t cudaGetDeviceCount(int* count)
{
    if (count == nullptr) return reportError(cudaErrorInvalidValue);
    *count = 1;
    return cudaSuccess;
}

cudaError_t cudaGetDeviceProperties_v2(cudaDeviceProp* prop, int device) { return fillProperties(prop, device); }

cudaError_t cudaGetDeviceProperties(cudaDeviceProp* prop, int device) { return fillProperties(prop, device); }

// Driver and runtime are one piece here, so their versions are equal.
cudaError_t cudaDriverGetVersion(int* driverVersion)
{
    if (driverVersion == nullptr) return reportError(cudaErrorInvalidValue);
    *driverVersion = CUDART_VERSION;
    return cudaSuccess;
}

cudaError_t cudaRuntimeGetVersion(int* runtimeVersion)
{
    if (runtimeVersion == nullptr) return reportError(cudaErrorInvalidValue);
    *runtimeVersion = CUDART_VERSION;
    return cudaSuccess;
}

cudaError_t cudaSetDevice(int device)
{
    if (!validDevice(device)) return reportError(cudaErrorInvalidDevice);
    currentDevice = device;
    return cudaSuccess;
}

cudaError_t cudaGetDevice(int* device)
{
    if (device == nullptr) return reportError(cudaErrorInvalidValue);
    *device = currentDevice;
    return cudaSuccess;
}

// No OpenGL interoperation exists here; selecting the device is all it does.
cudaError_t cudaGLSetGLDevice(int device) { return cudaSetDevice(device); }

// The bus id text is "0000:00:00.0" (12 characters and the terminating zero);
// a shorter buffer receives as much as fits, terminated.
cudaError_t cudaDeviceGetPCIBusId(char* pciBusId, int len, int device)
{
    if (pciBusId == nullptr || len <= 0) return reportError(cudaErrorInvalidValue);
    if (!validDevice(device)) return reportError(cudaErrorInvalidDevice);
    std::snprintf(pciBusId, static_cast<size_t>(len), "%s", kPciBusId);
    return cudaSuccess;
}

// Work runs when it is issued, so there is nothing left to wait for; a
// device fault of an earlier kernel is reported here as on CUDA.
cudaError_t cudaDeviceSynchronize() { return reportError(quor::gpu::host::stickyError()); }

// Destroys the device's state: every device block, created stream and event,
// a sticky fault and the calling thread's last error.
cudaError_t cudaDeviceReset()
{
    quor::gpu::host::releaseDeviceMemory();
    quor::gpu::host::releaseStreamsAndEvents();
    quor::gpu::host::clearStickyError();
    quor::gpu::host::clearLastError();
    return cudaSuccess;
}

cudaError_t cudaMemGetInfo(size_t* free, size_t* total)
{
    if (free == nullptr || total == nullptr) return reportError(cudaErrorInvalidValue);
    const size_t size = quor::gpu::host::deviceMemorySize();
    const size_t used = quor::gpu::host::deviceMemoryInUse();
    *total = size;
    *free = used < size ? size - used : 0;
    return cudaSuccess;
}
