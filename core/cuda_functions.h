// Device selection of the SDK: quorInit chooses the executor, makes the
// chosen device current and keeps the NVML handle of the same physical GPU
// for the memory figures (core/NvmlDevice.h). The CUDA build without a usable
// GPU runs on the CPU instead: one device, index 0, worked on by the native
// executor on host memory (core/ExecutorRuntime.h).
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

// True in the CUDA build when the CUDA runtime cannot count its devices (no
// driver) or counts none: the SDK then runs on the CPU. The runtime's failure
// is not left as the calling thread's last error. Always false in the host
// build, whose runtime always has its device.
bool cudaDeviceMissing();

// The SDK's global device record.
DeviceRecord& deviceRecord();

// Makes the device quorInit selected current on the calling thread (once per
// thread), so that work a client issues from its own threads does not start
// on device 0 by default. Nothing before quorInit.
void useSelectedDevice();

}  // namespace quor
