#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "core/cuda_functions.h"
#include "gpuruntime/HostMachine.h"
#include "quorsdk.h"
#include "support/KernelDevice.h"
#include "support/TraceCapture.h"

namespace {

// The CUDA build on a machine without a usable GPU, where the SDK runs on the CPU.
bool cpuStandsIn()
{
#if defined(QUOR_CUDA)
    return !quor_test::kernelDeviceMissing().empty();
#else
    return false;
#endif
}

}  // namespace

TEST(DeviceSelection, MaskSelectsTheDevice)
{
    EXPECT_EQ(quorInit(0, 0), QUOR_INVALID_DEVICE);
    EXPECT_EQ(quorInit(1u << 5, 0), QUOR_INVALID_DEVICE);  // beyond the one device
    EXPECT_EQ(quorInit(1u << 1, 0), QUOR_INVALID_DEVICE);  // index 1 of one device
    ASSERT_EQ(quorInit(1, 0), QUOR_OK);
    // The CPU of the CUDA build has no NVML record; the host build's device has one.
    EXPECT_EQ(quor::deviceRecord().nvmlDevice != nullptr, !cpuStandsIn());
    // Bits above the lowest one do not matter.
    EXPECT_EQ(quorInit(0b1101, 0), QUOR_OK);
}

TEST(DeviceSelection, MemoryFiguresComeFromTheSelectedDevice)
{
    ASSERT_EQ(quorInit(1, 0), QUOR_OK);
    quor_test::TraceCapture trace;
    quor::traceLog().memoryFigures(0);
    quor::traceLog().memoryFigures(1023);
    quor::traceLog().memoryFigures(921600);
    const std::vector<std::string> lines = trace.lines();
    ASSERT_EQ(lines.size(), 5u);
    const std::string available = "\tavailable memory (CUDA), KB: ";
    EXPECT_EQ(lines[0].rfind(available, 0), 0u);
    EXPECT_GT(std::stoull(lines[0].substr(available.size())), 0u);
    EXPECT_EQ(lines[1], "\tallocated component memory, KB: 0");
    EXPECT_EQ(lines[2].rfind(available, 0), 0u);
    EXPECT_EQ(lines[3], "\tallocated component memory, KB: 900");
    EXPECT_EQ(lines[4].rfind(available, 0), 0u);
}

// Without a usable GPU the CUDA build describes and selects the CPU as the
// host build does, and runs on the native executor; elsewhere nothing falls back.
TEST(DeviceSelection, TheCpuStandsInForAMissingGpu)
{
    ASSERT_EQ(quorInit(1, 0), QUOR_OK);
    quorExecutor_t executor = QUOR_EXECUTOR_CUDA;
    ASSERT_EQ(quorGetExecutor(&executor), QUOR_OK);
    EXPECT_EQ(quorIsCpuFallback() != 0, cpuStandsIn());
    if (!cpuStandsIn()) return;  // the runtime's own device: nothing falls back
    EXPECT_EQ(executor, QUOR_EXECUTOR_NATIVE);
    int count = 0;
    ASSERT_EQ(quorGetDeviceCount(&count), QUOR_OK);
    EXPECT_EQ(count, 1);
    quorDeviceInfo_t info{};
    ASSERT_EQ(quorGetDeviceInfo(0, &info), QUOR_OK);
    EXPECT_EQ(std::string(info.name), quor::gpu::processorName());
    EXPECT_GE(info.computeMajor, 3);
    EXPECT_EQ(info.tccDriver, 0);
    EXPECT_EQ(quorGetDeviceInfo(1, &info), QUOR_INVALID_DEVICE);
    EXPECT_EQ(quorInit(1u << 1, 0), QUOR_INVALID_DEVICE);
    EXPECT_STREQ(quorGetLastError(), "device 1 does not exist (1 devices)");
    uint64_t freeBytes = 0;
    ASSERT_EQ(quorGetFreeDeviceMemory(&freeBytes), QUOR_OK);
    EXPECT_GT(freeBytes, 0u);
    float bandwidth = 0.0f;
    ASSERT_EQ(quorMeasureHostToDeviceBandwidth(&bandwidth), QUOR_OK);
    EXPECT_GT(bandwidth, 0.0f);
}
