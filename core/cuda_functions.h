// Device selection of the SDK: quorInit chooses the executor, makes the
// chosen device current and keeps the NVML handle of the same physical GPU
// for the memory figures (core/NvmlDevice.h).
#pragma once

#include <atomic>

#include "core/Executor.h"
#include "gpuruntime/nvml_api.h"

namespace quor {

struct DeviceRecord {
    nvmlDevice_t nvmlDevice = nullptr;  // none until quorInit finds it
    bool useOpenGL = false;
    std::atomic<int> deviceIndex{-1};  // the device quorInit made current; -1 before
#if defined(QUOR_CUDA)
    Executor executor = Executor::Cuda;
#else
    Executor executor = Executor::Native;
#endif
};

// The SDK's global device record.
DeviceRecord& deviceRecord();

// Makes the device quorInit selected current on the calling thread (once per
// thread), so that work a client issues from its own threads does not start
// on device 0 by default. Nothing before quorInit.
void useSelectedDevice();

}  // namespace quor
