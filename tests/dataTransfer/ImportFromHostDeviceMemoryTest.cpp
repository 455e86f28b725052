// Import tests that watch the host device's memory: they use its controls,
// which only the host build has.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/quorDeviceSurfaceBuffer.h"
#include "gpuruntime/host/HostDevice.h"
#include "quorsdk.h"
#include "tests/dataTransfer/TransferTestSupport.h"

using namespace quor_test;

TEST(ImportFromHost, CreateRefusesSizesAndFormatsWithoutADeviceLayout)
{
    Import widest(QUOR_I8, 65535, 1);
    EXPECT_EQ(widest.status, QUOR_OK);

    const struct {
        quorSurfaceFormat_t format;
        uint32_t maxWidth, maxHeight;
        quorStatus_t status;
        std::string line;
    } cases[] = {
        {QUOR_I8, 65536, 1, QUOR_INVALID_SIZE, "MaxWidth exceeds max component width"},
        {QUOR_I8, 1, 65536, QUOR_INVALID_SIZE, "MaxHeight exceeds max component height"},
        {QUOR_CrCbY, 8, 8, QUOR_UNSUPPORTED_SURFACE, "\tUnsupported surface format: CrCbY"},
        {QUOR_YCbCr, 8, 8, QUOR_UNSUPPORTED_SURFACE, "\tUnsupported surface format: YCbCr"},
        {QUOR_RGB32, 8, 8, QUOR_UNSUPPORTED_SURFACE, "\tUnsupported surface format: Other"},
        {QUOR_RGB12_PLANAR, 8, 8, QUOR_UNSUPPORTED_SURFACE, "\tUnsupported surface format: Other"},
        {QUOR_RGB16_PLANAR, 8, 8, QUOR_UNSUPPORTED_SURFACE, "\tUnsupported surface format: Other"},
        {static_cast<quorSurfaceFormat_t>(15), 8, 8, QUOR_UNSUPPORTED_SURFACE, "\tUnsupported surface format: Other"},
    };
    const size_t blocksBefore = quor::gpu::host::deviceAllocationCount();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        TraceCapture trace;
        auto* handle = reinterpret_cast<quorImportFromHostHandle_t>(0x1);
        auto* output = reinterpret_cast<quorDeviceSurfaceBufferHandle_t>(0x2);
        EXPECT_EQ(quorImportFromHostCreate(&handle, c.format, c.maxWidth, c.maxHeight, &output), c.status);
        EXPECT_EQ(handle, reinterpret_cast<quorImportFromHostHandle_t>(0x1));
        EXPECT_EQ(output, reinterpret_cast<quorDeviceSurfaceBufferHandle_t>(0x2));
        const std::vector<std::string> lines = trace.lines();
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(lines[lines.size() - 2], c.line);
        EXPECT_EQ(lines.back(), std::string("\tStatus: ") + (c.status == QUOR_INVALID_SIZE ? "QUOR_INVALID_SIZE"
                                                                                           : "QUOR_UNSUPPORTED_SURFACE"));
        EXPECT_EQ(quor::gpu::host::deviceAllocationCount(), blocksBefore);
    }
}

TEST(ImportFromHost, FailedAllocationLeavesTheCallersVariablesAlone)
{
    quor::gpu::host::setDeviceMemorySize(quor::gpu::host::deviceMemoryInUse() + 1000);
    TraceCapture trace;
    auto* handle = reinterpret_cast<quorImportFromHostHandle_t>(0x1);
    auto* output = reinterpret_cast<quorDeviceSurfaceBufferHandle_t>(0x2);
    const quorStatus_t status = quorImportFromHostCreate(&handle, QUOR_RGB8, 640, 480, &output);
    quor::gpu::host::resetDeviceMemorySize();
    EXPECT_EQ(status, QUOR_INSUFFICIENT_DEVICE_MEMORY);
    EXPECT_EQ(handle, reinterpret_cast<quorImportFromHostHandle_t>(0x1));
    EXPECT_EQ(output, reinterpret_cast<quorDeviceSurfaceBufferHandle_t>(0x2));
    const std::vector<std::string> lines = trace.lines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], "\tcudaMalloc. Requested size, KB: 900");
    EXPECT_EQ(lines.back(), "\tStatus: QUOR_INSUFFICIENT_DEVICE_MEMORY");
}

TEST(ImportFromHost, DestroyReleasesTheBlockAndTracesIt)
{
    selectDevice();
    const size_t blocksBefore = quor::gpu::host::deviceAllocationCount();
    Import import(QUOR_RGB12, 64, 8);
    ASSERT_EQ(import.status, QUOR_OK);
    EXPECT_EQ(quor::gpu::host::deviceAllocationCount(), blocksBefore + 1);
    TraceCapture trace;
    EXPECT_EQ(quorImportFromHostDestroy(import.handle), QUOR_OK);
    const std::string handleLine = "\thandle: " + hexPointer(import.handle);
    import.handle = nullptr;
    EXPECT_EQ(quor::gpu::host::deviceAllocationCount(), blocksBefore);
    expectLines(trace.lines(), {"Import from host\\. Destroy", handleLine, "\tallocated component memory, KB: 6",
                                kAvailableLine, "Import from host\\. Destroyed\\.", kAvailableLine,
                                "\tStatus: QUOR_OK"});
}
