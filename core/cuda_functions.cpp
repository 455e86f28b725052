#include "core/cuda_functions.h"

#include "core/ApiFrame.h"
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
        if (record.nvmlDevice != nullptr) nvmlShutdown();
    }
};

}  // namespace

DeviceRecord& deviceRecord()
{
    static DeviceRecordOwner owner;
    return owner.record;
}

Executor chosenExecutor()
{
    return deviceRecord().executor;
}

}  // namespace quor

extern "C" quorStatus_t quorInit(unsigned int deviceMask, int useOpenGL)
{
    using namespace quor;
#if !defined(QUOR_CUDA)
    // The host build's executor setting is read here and nowhere else.
    const ExecutorSetting setting = hostExecutorSetting();
    if (!setting.problem.empty()) return QUOR_INVALID_VALUE;
#endif
    if (deviceMask == 0) return QUOR_INVALID_DEVICE;
    deviceRecord().useOpenGL = useOpenGL != 0;
    const int index = __builtin_ctz(deviceMask);
    return untracedCall([&] {
        int count = 0;
        QUOR_REQUIRE(cudaGetDeviceCount(&count) == cudaSuccess && index < count, QUOR_INVALID_DEVICE);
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
#if defined(QUOR_CUDA)
        deviceRecord().executor = Executor::Cuda;
#else
        deviceRecord().executor = setting.executor;
#endif
    });
}

extern "C" quorStatus_t quorGetExecutor(quorExecutor_t* executor)
{
    if (executor == nullptr) return QUOR_INVALID_VALUE;
    *executor = static_cast<quorExecutor_t>(quor::chosenExecutor());
    return QUOR_OK;
}

extern "C" const char* quorGetExecutorName(quorExecutor_t executor)
{
    switch (executor) {
    case QUOR_EXECUTOR_CUDA: return "cuda";
    case QUOR_EXECUTOR_NATIVE: return "native";
    case QUOR_EXECUTOR_ENGINE: return "engine";
    }
    return "unknown";
}
