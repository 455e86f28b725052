/*
 * Chooses the device and the executor for the SDK and keeps both in a process-wide DeviceRecord.
 * quorInit takes the lowest set bit of the mask as the device index. In the CUDA build it runs on
 * the CPU when no CUDA device is counted; otherwise selectCudaDevice checks count, driver against
 * runtime version and compute capability, makes the device current and looks up its NVML handle.
 * Without OpenGL a 4-byte page-locked allocation is probed, and the executor is stored only after
 * every check has passed. The query functions read the record.
 */
#include "core/cuda_functions.h"

#include "core/ApiFrame.h"
#include "core/ExecutorRuntime.h"
#include "core/NvmlDevice.h"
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
        // nvmlShutdown runs at process exit only when findNvmlDevice filled a handle.
        if (record.nvmlDevice != nullptr) nvmlShutdown();
    }
};

// A CUDA device: it exists, its driver is recent enough and its compute
// capability suffices; it becomes current and its NVML record is kept.
void selectCudaDevice(int index, bool useOpenGL)
{
    int count = 0;
    // A failed count leaves count at 0, so the refusal reports 0 devices.
    QUOR_REQUIRE_REASON(cudaGetDeviceCount(&count) == cudaSuccess && index < count, QUOR_INVALID_DEVICE,
                        "device %d does not exist (%d devices)", index, count);
    int driverVersion = 0;
    int runtimeVersion = 0;
    QUOR_REQUIRE_REASON(cudaDriverGetVersion(&driverVersion) == cudaSuccess &&
                            cudaRuntimeGetVersion(&runtimeVersion) == cudaSuccess,
                        QUOR_INVALID_DEVICE, "the driver and runtime versions cannot be read");
    // The driver must be at least as new as the runtime it serves.
    QUOR_REQUIRE_REASON(driverVersion >= runtimeVersion, QUOR_UNSUPPORTED_DRIVER,
                        "driver version %d is older than runtime version %d", driverVersion, runtimeVersion);
    cudaDeviceProp properties{};
    QUOR_REQUIRE_REASON(cudaGetDeviceProperties(&properties, index) == cudaSuccess, QUOR_INVALID_DEVICE,
                        "the properties of device %d cannot be read", index);
    QUOR_REQUIRE_REASON(properties.major >= 3, QUOR_INCOMPATIBLE_DEVICE,
                        "compute capability %d.%d of device %d is below 3.0", properties.major, properties.minor,
                        index);
    // With OpenGL interop the device is made current through cudaGLSetGLDevice instead of
    // cudaSetDevice.
    const cudaError_t selected = useOpenGL ? cudaGLSetGLDevice(index) : cudaSetDevice(index);
    QUOR_REQUIRE_REASON(selected == cudaSuccess, QUOR_INVALID_DEVICE, "device %d cannot be selected", index);
    deviceRecord().deviceIndex = index;
    findNvmlDevice(index);
}

}  // namespace

DeviceRecord& deviceRecord()
{
    // Constructed on first use and destroyed at exit, which runs the NVML shutdown above.
    static DeviceRecordOwner owner;
    return owner.record;
}

Executor chosenExecutor()
{
    return deviceRecord().executor;
}

bool cudaDeviceMissing()
{
#if defined(QUOR_CUDA)
    int count = 0;
    if (cudaGetDeviceCount(&count) == cudaSuccess) return count == 0;
    // Reading the last error clears it, so later runtime calls on this thread do not report the
    // failed count.
    cudaGetLastError();  // an expected answer on a machine without a driver, not a fault to report later
    return true;
#else
    return false;
#endif
}

}  // namespace quor

extern "C" quorStatus_t quorInit(unsigned int deviceMask, int useOpenGL)
{
    using namespace quor;
    return untracedCall([&] {
#if !defined(QUOR_CUDA)
        // The host build's executor setting is read here and nowhere else.
        const ExecutorSetting setting = hostExecutorSetting();
        QUOR_REQUIRE_REASON(setting.problem.empty(), QUOR_INVALID_VALUE, "%s", setting.problem.c_str());
#endif
        // The check must come first: __builtin_ctz of 0 is undefined.
        QUOR_REQUIRE_REASON(deviceMask != 0, QUOR_INVALID_DEVICE, "the device mask is 0: it selects no device");
        deviceRecord().useOpenGL = useOpenGL != 0;
        // Lowest set bit: mask 0b0110 gives index 1; higher bits are ignored.
        const int index = __builtin_ctz(deviceMask);
#if defined(QUOR_CUDA)
        // Without a usable GPU the CPU is the one device, as in the host build.
        const bool onCpu = cudaDeviceMissing();
        // On the CPU only index 0 exists, matching the one-device answer of the host build.
        if (onCpu)
            QUOR_REQUIRE_REASON(index == 0, QUOR_INVALID_DEVICE, "device %d does not exist (1 devices)", index);
        else
            selectCudaDevice(index, useOpenGL != 0);
        const Executor executor = onCpu ? Executor::Native : Executor::Cuda;
#else
        selectCudaDevice(index, useOpenGL != 0);
        const Executor executor = setting.executor;
#endif
        // A 4-byte allocation and release proves page-locked host memory is available for the
        // chosen executor.
        if (!useOpenGL) {
            void* probe = nullptr;
            QUOR_REQUIRE_REASON(pinnedAllocate(executor, &probe, 4) == cudaSuccess, QUOR_INSUFFICIENT_HOST_MEMORY,
                                "page-locked host memory cannot be allocated");
            QUOR_REQUIRE(pinnedFree(executor, probe) == cudaSuccess, QUOR_INTERNAL_ERROR);
        }
        // Stored last, so a refused init keeps the executor the record held before.
        deviceRecord().executor = executor;
    });
}

extern "C" int quorIsCpuFallback(void)
{
    return quor::bypassesRuntime(quor::chosenExecutor()) ? 1 : 0;
}

extern "C" quorStatus_t quorGetExecutor(quorExecutor_t* executor)
{
    return quor::untracedCall([&] {
        QUOR_REQUIRE_REASON(executor != nullptr, QUOR_INVALID_VALUE, "executor is null");
        *executor = static_cast<quorExecutor_t>(quor::chosenExecutor());
    });
}

extern "C" const char* quorGetExecutorName(quorExecutor_t executor)
{
    switch (executor) {
    case QUOR_EXECUTOR_CUDA: return "cuda";
    case QUOR_EXECUTOR_NATIVE: return "native";
    case QUOR_EXECUTOR_ENGINE: return "engine";
    }
    // Values outside the enumerators fall through the switch.
    return "unknown";
}
