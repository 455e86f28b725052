// Device selection of the SDK: quorInit chooses the executor, makes the
// chosen device current and keeps the NVML handle of the same physical GPU
// for the memory figures (core/NvmlDevice.h).
#pragma once

#include "core/Executor.h"
#include "gpuruntime/nvml_api.h"

namespace quor {

struct DeviceRecord {
    nvmlDevice_t nvmlDevice = nullptr;  // none until quorInit finds it
    bool useOpenGL = false;
#if defined(QUOR_CUDA)
    Executor executor = Executor::Cuda;
#else
    Executor executor = Executor::Native;
#endif
};

// The SDK's global device record.
DeviceRecord& deviceRecord();

}  // namespace quor
