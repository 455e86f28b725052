// NVML of the host build: one device whose legacy bus id matches the
// runtime's PCI bus id, with memory figures from the substitute's device.
#include <gtest/gtest.h>

#include <cstring>

#include "gpuruntime/gpu_runtime.h"
#include "gpuruntime/host/HostDevice.h"
#include "gpuruntime/nvml_api.h"

namespace {

TEST(Nvml, CallsBeforeInitialisationFail)
{
    unsigned int count = 0;
    // Before nvmlInit_v2, both counting and nvmlShutdown fail as uninitialised.
    EXPECT_EQ(nvmlDeviceGetCount_v2(&count), NVML_ERROR_UNINITIALIZED);
    EXPECT_EQ(nvmlShutdown(), NVML_ERROR_UNINITIALIZED);
    // nvmlErrorString works without initialisation.
    EXPECT_STREQ(nvmlErrorString(NVML_ERROR_UNINITIALIZED), "Uninitialized");
    EXPECT_STREQ(nvmlErrorString(NVML_ERROR_LIBRARY_NOT_FOUND), "NVML Shared Library Not Found");
    EXPECT_STREQ(nvmlErrorString(NVML_SUCCESS), "Success");
}

TEST(Nvml, OneDeviceMatchingTheRuntimeBusId)
{
    ASSERT_EQ(nvmlInit_v2(), NVML_SUCCESS);
    unsigned int count = 0;
    ASSERT_EQ(nvmlDeviceGetCount_v2(&count), NVML_SUCCESS);
    EXPECT_EQ(count, 1u);

    nvmlDevice_t device = nullptr;
    ASSERT_EQ(nvmlDeviceGetHandleByIndex_v2(0, &device), NVML_SUCCESS);
    // The only device is index 0, so index 1 is rejected.
    EXPECT_EQ(nvmlDeviceGetHandleByIndex_v2(1, &device), NVML_ERROR_INVALID_ARGUMENT);
    // The handle is fetched again so the one used below comes from a successful call, whatever the
    // failed call left in device.
    ASSERT_EQ(nvmlDeviceGetHandleByIndex_v2(0, &device), NVML_SUCCESS);

    nvmlPciInfo_t pci{};
    ASSERT_EQ(nvmlDeviceGetPciInfo_v3(device, &pci), NVML_SUCCESS);
    // 13 bytes hold the 12 characters of "0000:00:00.0" plus the terminator.
    char busId[13];
    ASSERT_EQ(cudaDeviceGetPCIBusId(busId, sizeof(busId), 0), cudaSuccess);
    // The NVML legacy bus id and the runtime's PCI bus id must agree over the whole buffer.
    EXPECT_EQ(std::strncmp(pci.busIdLegacy, busId, 13), 0);
    EXPECT_STREQ(pci.busIdLegacy, "0000:00:00.0");
    EXPECT_STREQ(pci.busId, "00000000:00:00.0");

    EXPECT_EQ(nvmlShutdown(), NVML_SUCCESS);
    // After shutdown, a handle from before it is refused as uninitialised.
    EXPECT_EQ(nvmlDeviceGetPciInfo_v3(device, &pci), NVML_ERROR_UNINITIALIZED);
}

TEST(Nvml, MemoryFiguresFollowTheDevice)
{
    ASSERT_EQ(nvmlInit_v2(), NVML_SUCCESS);
    nvmlDevice_t device = nullptr;
    ASSERT_EQ(nvmlDeviceGetHandleByIndex_v2(0, &device), NVML_SUCCESS);

    const size_t inUse = quor::gpu::host::deviceMemoryInUse();
    // The device size is set to what is already in use plus 8 MiB, so free memory is exactly 8 MiB
    // whatever earlier tests left allocated.
    quor::gpu::host::setDeviceMemorySize(inUse + (8 << 20));
    nvmlMemory_t memory{};
    ASSERT_EQ(nvmlDeviceGetMemoryInfo(device, &memory), NVML_SUCCESS);
    EXPECT_EQ(memory.total, inUse + (8 << 20));
    EXPECT_EQ(memory.free, 8u << 20);
    EXPECT_EQ(memory.used, inUse);

    void* block = nullptr;
    ASSERT_EQ(cudaMalloc(&block, 3 << 20), cudaSuccess);
    ASSERT_EQ(nvmlDeviceGetMemoryInfo(device, &memory), NVML_SUCCESS);
    // The 3 MiB allocation leaves 8 - 3 = 5 MiB free, and used plus free still equals total.
    EXPECT_EQ(memory.free, 5u << 20);
    EXPECT_EQ(memory.used + memory.free, memory.total);
    EXPECT_EQ(cudaFree(block), cudaSuccess);
    EXPECT_EQ(nvmlDeviceGetMemoryInfo(device, nullptr), NVML_ERROR_INVALID_ARGUMENT);

    // Restores the default size so later tests see the full device.
    quor::gpu::host::resetDeviceMemorySize();
    EXPECT_EQ(nvmlShutdown(), NVML_SUCCESS);
}

}  // namespace
