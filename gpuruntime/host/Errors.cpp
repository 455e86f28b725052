// Error texts, the per-thread last error and the sticky device fault.
#include <atomic>

#include "gpuruntime/host/HostState.h"
#include "gpuruntime/host/runtime_api.h"

namespace {
// Each host thread keeps its own last error; reportError writes it only on failure, so a later
// successful call never hides a pending error.
thread_local cudaError_t lastError = cudaSuccess;
// Shared by all threads; it holds a cudaError_t as an int, and cudaSuccess means no fault.
std::atomic<int> deviceFault{cudaSuccess};

// One table row: a code with the name and the message the two lookup functions return for it.
struct ErrorText {
    cudaError_t code;
    const char* name;
    const char* text;
};

// The texts are those the runtime documents for each code.
constexpr ErrorText kErrorTexts[] = {
    {cudaSuccess, "cudaSuccess", "no error"},
    {cudaErrorInvalidValue, "cudaErrorInvalidValue", "invalid argument"},
    {cudaErrorMemoryAllocation, "cudaErrorMemoryAllocation", "out of memory"},
    {cudaErrorInitializationError, "cudaErrorInitializationError", "initialization error"},
    {cudaErrorCudartUnloading, "cudaErrorCudartUnloading", "driver shutting down"},
    {cudaErrorInvalidConfiguration, "cudaErrorInvalidConfiguration", "invalid configuration argument"},
    {cudaErrorInvalidPitchValue, "cudaErrorInvalidPitchValue", "invalid pitch argument"},
    {cudaErrorInvalidSymbol, "cudaErrorInvalidSymbol", "invalid device symbol"},
    {cudaErrorInvalidHostPointer, "cudaErrorInvalidHostPointer", "invalid host pointer"},
    {cudaErrorInvalidDevicePointer, "cudaErrorInvalidDevicePointer", "invalid device pointer"},
    {cudaErrorInvalidMemcpyDirection, "cudaErrorInvalidMemcpyDirection", "invalid copy direction for memcpy"},
    {cudaErrorInsufficientDriver, "cudaErrorInsufficientDriver",
     "CUDA driver version is insufficient for CUDA runtime version"},
    {cudaErrorInvalidDeviceFunction, "cudaErrorInvalidDeviceFunction", "invalid device function"},
    {cudaErrorNoDevice, "cudaErrorNoDevice", "no CUDA-capable device is detected"},
    {cudaErrorInvalidDevice, "cudaErrorInvalidDevice", "invalid device ordinal"},
    {cudaErrorInvalidKernelImage, "cudaErrorInvalidKernelImage", "device kernel image is invalid"},
    {cudaErrorNoKernelImageForDevice, "cudaErrorNoKernelImageForDevice",
     "no kernel image is available for execution on the device"},
    {cudaErrorInvalidResourceHandle, "cudaErrorInvalidResourceHandle", "invalid resource handle"},
    {cudaErrorNotReady, "cudaErrorNotReady", "device not ready"},
    {cudaErrorIllegalAddress, "cudaErrorIllegalAddress", "an illegal memory access was encountered"},
    {cudaErrorLaunchOutOfResources, "cudaErrorLaunchOutOfResources", "too many resources requested for launch"},
    {cudaErrorLaunchFailure, "cudaErrorLaunchFailure", "unspecified launch failure"},
    {cudaErrorNotSupported, "cudaErrorNotSupported", "operation not supported"},
    {cudaErrorUnknown, "cudaErrorUnknown", "unknown error"},
};

// Linear scan of the short table; codes missing from it give null, which each caller turns into
// its own fallback text.
const ErrorText* findError(cudaError_t error)
{
    for (const ErrorText& entry : kErrorTexts) {
        if (entry.code == error) return &entry;
    }
    return nullptr;
}
}  // namespace

namespace quor::gpu::host {

cudaError_t reportError(cudaError_t error)
{
    if (error != cudaSuccess) lastError = error;
    return error;
}

cudaError_t stickyError()
{
    // Acquire pairs with the release ordering of the fault stores and the reset, so a fault stored
    // by a kernel thread is seen by any caller that reads it.
    return static_cast<cudaError_t>(deviceFault.load(std::memory_order_acquire));
}

void setStickyError(cudaError_t error)
{
    // The exchange succeeds only while no fault is stored, so the first fault wins: after
    // cudaErrorIllegalAddress, a later cudaErrorLaunchFailure is dropped until clearStickyError.
    int expected = cudaSuccess;
    deviceFault.compare_exchange_strong(expected, error, std::memory_order_acq_rel);
}

void clearLastError() { lastError = cudaSuccess; }

void clearStickyError()
{
    deviceFault.store(cudaSuccess, std::memory_order_release);
}

}  // namespace quor::gpu::host

const char* cudaGetErrorString(cudaError_t error)
{
    const ErrorText* entry = findError(error);
    // A code outside the table still yields a readable message, never null.
    return entry != nullptr ? entry->text : "unrecognized error code";
}

const char* cudaGetErrorName(cudaError_t error)
{
    const ErrorText* entry = findError(error);
    // A code outside the table is named as the generic unknown error.
    return entry != nullptr ? entry->name : "cudaErrorUnknown";
}

// The last error is reset by reading it, except a sticky device fault, which
// stays until the device is reset.
cudaError_t cudaGetLastError()
{
    const cudaError_t sticky = quor::gpu::host::stickyError();
    if (sticky != cudaSuccess) {
        // A sticky fault takes precedence and is returned on every call, yet the thread's own
        // error is still consumed, so it does not resurface after a device reset.
        lastError = cudaSuccess;
        return sticky;
    }
    const cudaError_t error = lastError;
    lastError = cudaSuccess;
    return error;
}

cudaError_t cudaPeekAtLastError()
{
    const cudaError_t sticky = quor::gpu::host::stickyError();
    // Same precedence as cudaGetLastError, but nothing is reset, so repeated calls return the same
    // code.
    return sticky != cudaSuccess ? sticky : lastError;
}
