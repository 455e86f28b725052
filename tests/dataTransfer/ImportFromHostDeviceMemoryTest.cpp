// Import tests that watch the host device's memory: they use its controls,
// which only the host build has.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/StatusNames.h"
#include "core/quorDeviceSurfaceBuffer.h"
#include "gpuruntime/host/HostDevice.h"
#include "quorsdk.h"
#include "tests/dataTransfer/TransferTestSupport.h"

using namespace quor_test;

TEST(ImportFromHost, CreateRefusesSizesAndFormatsWithoutADeviceLayout)
{
    // 65535 and 1 are accepted limits. The refused cases go one past them, give a zero size, or
    // name formats without a device layout, including 19, which is traced as Other.
    Import widest(QUOR_I8, 65535, 32);
    EXPECT_EQ(widest.status, QUOR_OK);
    Import smallest(QUOR_I8, 1, 1);
    EXPECT_EQ(smallest.status, QUOR_OK);

    const struct {
        quorSurfaceFormat_t format;
        uint32_t maxWidth, maxHeight;
        quorStatus_t status;
        std::string line;
    } cases[] = {
        {QUOR_I8, 65536, 32, QUOR_INVALID_SIZE, "MaxWidth exceeds max component width"},
        {QUOR_I8, 32, 65536, QUOR_INVALID_SIZE, "MaxHeight exceeds max component height"},
        // No image would fit: no Copy could succeed.
        {QUOR_I8, 0, 32, QUOR_INVALID_VALUE, "Output image width less than minimal width of component"},
        {QUOR_RGB8, 32, 0, QUOR_INVALID_VALUE, "Output image height less than minimal height of component"},
        {QUOR_I8, 0, 4000, QUOR_INVALID_VALUE, "Output image width less than minimal width of component"},
        {QUOR_CrCbY, 32, 32, QUOR_UNSUPPORTED_SURFACE, "\tUnsupported surface format: CrCbY"},
        {QUOR_YCbCr, 32, 32, QUOR_UNSUPPORTED_SURFACE, "\tUnsupported surface format: YCbCr"},
        {QUOR_RGB32, 32, 32, QUOR_UNSUPPORTED_SURFACE, "\tUnsupported surface format: Other"},
        {QUOR_RGB12_PLANAR, 32, 32, QUOR_UNSUPPORTED_SURFACE, "\tUnsupported surface format: Other"},
        {QUOR_RGB16_PLANAR, 32, 32, QUOR_UNSUPPORTED_SURFACE, "\tUnsupported surface format: Other"},
        {static_cast<quorSurfaceFormat_t>(19), 32, 32, QUOR_UNSUPPORTED_SURFACE, "\tUnsupported surface format: Other"},
    };
    // The host device's block count is read once. Each refused Create must leave it unchanged, so
    // no case keeps an allocation.
    const size_t blocksBefore = quor::gpu::host::deviceAllocationCount();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        TraceCapture trace;
        auto* handle = reinterpret_cast<quorImportFromHostHandle_t>(0x1);
        auto* output = reinterpret_cast<quorDeviceSurfaceBufferHandle_t>(0x2);
        // Sentinel handle and output values must survive a refused Create. The trace must end with
        // the reason line and then the status line named by statusTraceName.
        EXPECT_EQ(quorImportFromHostCreate(&handle, c.format, c.maxWidth, c.maxHeight, &output), c.status);
        EXPECT_EQ(handle, reinterpret_cast<quorImportFromHostHandle_t>(0x1));
        EXPECT_EQ(output, reinterpret_cast<quorDeviceSurfaceBufferHandle_t>(0x2));
        const std::vector<std::string> lines = trace.lines();
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(lines[lines.size() - 2], c.line);
        EXPECT_EQ(lines.back(), std::string("\tStatus: ") + quor::statusTraceName(c.status));
        EXPECT_EQ(quor::gpu::host::deviceAllocationCount(), blocksBefore);
    }
}

TEST(ImportFromHost, FailedAllocationLeavesTheCallersVariablesAlone)
{
    // Device memory is capped 1000 bytes above what is in use, so the 640 x 480 RGB8 output of
    // 921600 bytes, 900 KB, cannot be allocated. The cap is removed right after the call, before
    // any assertion can end the test, so later tests see the normal size.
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
    // One Import adds exactly one device block, and Destroy removes it. The handle line is built
    // before import.handle is cleared.
    Import import(QUOR_RGB12, 64, 32);
    ASSERT_EQ(import.status, QUOR_OK);
    EXPECT_EQ(quor::gpu::host::deviceAllocationCount(), blocksBefore + 1);
    TraceCapture trace;
    EXPECT_EQ(quorImportFromHostDestroy(import.handle), QUOR_OK);
    const std::string handleLine = "\thandle: " + hexPointer(import.handle);
    import.handle = nullptr;
    EXPECT_EQ(quor::gpu::host::deviceAllocationCount(), blocksBefore);
    expectLines(trace.lines(), {"Import from host\\. Destroy", handleLine, "\tallocated component memory, KB: 24",
                                kAvailableLine, "Import from host\\. Destroyed\\.", kAvailableLine,
                                "\tStatus: QUOR_OK"});
}
