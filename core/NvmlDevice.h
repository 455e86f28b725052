// The one unit of the SDK that talks to NVML: it finds the NVML record of the
// selected CUDA device and answers that device's free memory.
#pragma once

#include <cstdint>
#include <string>

namespace quor {

// Finds the NVML device whose PCI bus id matches CUDA device `deviceIndex`
// (without a match, the last device examined) and keeps it in the device
// record; false when NVML or the runtime cannot say.
bool findNvmlDevice(int deviceIndex);

// Free memory of the kept NVML device (of the CPU device: the host's
// available memory). When NVML cannot say, NVML is shut
// down (later questions fail too), `problem` (when given) gets the reason
// and the result is false.
bool keptDeviceFreeMemory(uint64_t& bytes, std::string* problem = nullptr);

}  // namespace quor
