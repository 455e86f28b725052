// Device selection of the SDK: makes the chosen device current and keeps the
// NVML handle of the same physical GPU for the trace log's memory figures.
#pragma once

#include <atomic>

#include "gpuruntime/nvml_api.h"

namespace quor {

struct DeviceRecord {
    nvmlDevice_t nvmlDevice = nullptr;  // none until quorInit finds it
    bool useOpenGL = false;
    std::atomic<int> deviceIndex{-1};  // the device quorInit made current; -1 before
};

// The SDK's global device record.
DeviceRecord& deviceRecord();

// Makes the device quorInit selected current on the calling thread (once per
// thread), so that work a client issues from its own threads does not start
// on device 0 by default. Nothing before quorInit.
void useSelectedDevice();

// Finds the NVML device whose PCI bus id matches the CUDA device's and keeps
// it in the device record; false when NVML or the runtime cannot say.
bool findNvmlDevice(int deviceIndex);

}  // namespace quor
