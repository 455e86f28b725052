// What the host machine says of itself, in both builds: the host build's
// device is made of it, and so is the CUDA build's device where it finds no
// usable GPU (core/CpuDevice.h).
#pragma once

#include <cstddef>
#include <string>

namespace quor::gpu {

// The compute capability a device made of the CPU reports: high enough for
// every check of the SDK and its program.
constexpr int kCpuComputeMajor = 7;
constexpr int kCpuComputeMinor = 5;

// The processor's model name ("Host CPU" where the system does not say).
std::string processorName();

// Physical and available memory of the host, in bytes.
size_t hostPhysicalMemory();
size_t hostAvailableMemory();

}  // namespace quor::gpu
