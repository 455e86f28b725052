/*
 * Tests the import of host images into device surfaces: the output format chosen for each host
 * format, the pixel layout produced, the trace written, the memory used and the refusals. Each
 * test makes an Import component with maximum sizes, copies HostImage patterns into it, and then
 * reads the output surface back through devicePixels. The result is compared with
 * expectedDevicePixels, which rebuilds the same pixels on the host from the host layout. Both
 * helpers strip row padding and list the planes in order, so the two byte vectors can be compared
 * directly.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/ExecutorRuntime.h"
#include "core/StatusNames.h"
#include "core/quorDeviceSurfaceBuffer.h"
#include "quorsdk.h"
#include "tests/dataTransfer/TransferTestSupport.h"

using namespace quor_test;

namespace {

// Downloads `bytes` from a device address on the chosen executor. A failed copy is recorded as a
// test failure, but the vector is still returned, so the caller's comparison goes on.
std::vector<uint8_t> deviceBytes(const void* address, size_t bytes)
{
    std::vector<uint8_t> contents(bytes);
    EXPECT_EQ(quor::copyNow(quor::chosenExecutor(), contents.data(), address, bytes, cudaMemcpyDeviceToHost),
              cudaSuccess);
    return contents;
}

// The device pixels the import must produce from a host image, plane after
// plane, written from the host and device layouts.
std::vector<uint8_t> expectedDevicePixels(const HostImage& image)
{
    // The host pixels without row padding, so `p * pixelBytes` indexes pixel p directly.
    const std::vector<uint8_t> host = image.pixels();
    const uint32_t pixelBytes = hostPixelBytes(image.format);
    const size_t count = size_t{image.width} * image.height;
    std::vector<uint8_t> device;
    switch (image.format) {
    // The device keeps three bytes per pixel, and BGRX's fourth byte is dropped. For example, BGRX
    // {1, 2, 3, 0xFF} becomes {3, 2, 1}.
    case QUOR_BGR8:  // blue, green, red -> red, green, blue
    case QUOR_BGRX8:
        for (size_t p = 0; p < count; ++p) {
            const uint8_t* pixel = &host[p * pixelBytes];
            device.insert(device.end(), {pixel[2], pixel[1], pixel[0]});
        }
        return device;
    case QUOR_RGB12:
    case QUOR_RGB16:  // one plane of 16-bit samples per channel
        // Writes one plane per channel, each holding that channel's 2-byte sample for every pixel
        // in turn. Pixel p's channel c sits at host byte p*6 + 2c, so plane 0 gathers bytes 0-1 of
        // each pixel, plane 1 bytes 2-3, and plane 2 bytes 4-5.
        for (uint32_t channel = 0; channel < 3; ++channel) {
            for (size_t p = 0; p < count; ++p)
                device.insert(device.end(), {host[p * 6 + 2 * channel], host[p * 6 + 2 * channel + 1]});
        }
        return device;
    default:
        // Gray formats and RGB8 are expected byte for byte, padding aside.
        return host;
    }
}

std::vector<uint8_t> devicePixels(quorDeviceSurfaceBufferHandle_t buffer)
{
    const quor::SurfaceDescriptor surface = buffer->descriptor();
    const bool planar = quor::isPlanar(surface.format);
    // A planar row holds one 2-byte sample per pixel. An interleaved row holds channels times
    // bytes per channel; for RGB8 at width 133 that is 399 bytes.
    const size_t rowBytes = planar ? 2 * size_t{surface.width}
                                   : size_t{surface.width} * quor::channelCount(surface.format) *
                                         static_cast<size_t>(quor::bytesPerChannel(surface.format));
    std::vector<uint8_t> pixels;
    // Unused planes are null and are skipped. The planes are appended in order, matching the plane
    // order of expectedDevicePixels.
    for (const void* plane : {surface.plane0, surface.plane1, surface.plane2}) {
        if (plane == nullptr) continue;
        const std::vector<uint8_t> rows = pixelBytes(deviceBytes(plane, size_t{surface.pitch} * surface.height),
                                                     surface.pitch, rowBytes, surface.height);
        pixels.insert(pixels.end(), rows.begin(), rows.end());
    }
    return pixels;
}

}  // namespace

TEST(ImportFromHost, ProducesTheDeviceLayoutOfEveryHostFormat)
{
    // Each format gets a new seed, so no two formats copy the same bytes.
    uint32_t seed = 0;
    for (const quorSurfaceFormat_t format : kHostFormats) {
        SCOPED_TRACE(quor::formatTraceName(format));
        Import import(format, 140, 40);
        ASSERT_EQ(import.status, QUOR_OK);
        // A smaller image than the maxima, odd width, host rows with 3 bytes of padding.
        const HostImage image(format, 133, 37, 3, ++seed);
        ASSERT_EQ(import.copy(image), QUOR_OK);
        EXPECT_EQ(import.output->width, 133u);
        // The output pitch follows the output format and the copied width, not the host pitch or
        // the maximum width.
        EXPECT_EQ(import.output->pitch, quor::pitch(import.output->format, 133));
        EXPECT_EQ(devicePixels(import.output), expectedDevicePixels(image));
    }
}

TEST(ImportFromHost, OutputFormatFollowsTheHostFormat)
{
    // BGR8 and BGRX8 become RGB8, RGB12 and RGB16 become planar surfaces, and the other host
    // formats keep their format.
    const std::pair<quorSurfaceFormat_t, quorSurfaceFormat_t> cases[] = {
        {QUOR_I12, QUOR_I12},           {QUOR_RGB8, QUOR_RGB8},          {QUOR_BGR8, QUOR_RGB8},
        {QUOR_BGRX8, QUOR_RGB8},        {QUOR_RGB12, QUOR_RGB12_PLANAR}, {QUOR_RGB16, QUOR_RGB16_PLANAR}};
    for (const auto& [host, device] : cases) {
        Import import(host, 32, 32);
        ASSERT_EQ(import.status, QUOR_OK);
        EXPECT_EQ(import.output->format, device);
    }
}

TEST(ImportFromHost, TwelveBitSamplesAndNarrowBgrxRowsArriveUnchanged)
{
    Import gray(QUOR_I12, 32, 32);
    HostImage twelveBit(QUOR_I12, 32, 32, 0, 1);
    // Checks that samples are neither masked nor shifted on the way.
    twelveBit.bytes[0] = 0xFF;  // the largest 12-bit sample, then 1
    twelveBit.bytes[1] = 0x0F;
    twelveBit.bytes[2] = 0x01;
    twelveBit.bytes[3] = 0x00;
    ASSERT_EQ(gray.copy(twelveBit), QUOR_OK);
    const std::vector<uint8_t> samples = devicePixels(gray.output);
    EXPECT_EQ(std::vector<uint8_t>(samples.begin(), samples.begin() + 4),
              (std::vector<uint8_t>{0xFF, 0x0F, 0x01, 0x00}));
    EXPECT_EQ(samples, twelveBit.bytes);

    // 33 pixels of 4 bytes (pitch 132) give 99 RGB bytes in a device pitch of 100.
    Import bgrx(QUOR_BGRX8, 33, 32);
    HostImage image(QUOR_BGRX8, 33, 32, 0, 2);
    ASSERT_EQ(bgrx.copy(image), QUOR_OK);
    // 99 bytes rounded up to the next multiple of 4 (the pitch alignment the trace reports) gives
    // 100.
    EXPECT_EQ(bgrx.output->pitch, 100u);
    EXPECT_EQ(devicePixels(bgrx.output), expectedDevicePixels(image));
}

TEST(ImportFromHost, CreateTracesTheWholeCall)
{
    // Selects the device before the create call, so the memory reports carry the free-memory line.
    selectDevice();
    TraceCapture trace;
    Import import(QUOR_RGB8, 640, 480);
    ASSERT_EQ(import.status, QUOR_OK);
    const std::vector<std::vector<std::string>> blocks = traceBlocks(trace);
    // The three blocks are the create's parameters and allocation request, the allocation result,
    // and the final report.
    ASSERT_EQ(blocks.size(), 3u);
    // The patterns are regular expressions, hence the escaped dots. 640 x 480 x 3 = 921600 bytes,
    // which is 900 KB.
    expectLines(blocks[0], {"Import from host\\. Create", "\tsurface format: RGB8", "\tmax width: 640",
                            "\tmax height: 480", kAvailableLine, "\tcudaMalloc\\. Requested size, KB: 900"});
    expectLines(blocks[1], {"\tcudaMalloc: SUCCESS"});
    // The surface format is printed as a number. The pitch is 640 x 3 = 1920, already a multiple
    // of 4.
    expectLines(blocks[2], {"\thandle: " + hexPointer(import.handle), "\tdestination buffer:",
                            "\t\tpointer: " + hexPointer(import.output), "\t\tsurface format: 5",
                            "\t\tpitch alignment: 4", "\t\tmax size: width = 640, height = 480, pitch = 1920",
                            "\t\tcurrent size: width = 640, height = 480, pitch = 1920",
                            "\tallocated component memory, KB: 900", kAvailableLine, "\tStatus: QUOR_OK"});
}

TEST(ImportFromHost, StagingSliceComesBeforeTheOutput)
{
    Import import(QUOR_RGB16, 100, 50);
    ASSERT_EQ(import.status, QUOR_OK);
    uint64_t bytes = 0;
    EXPECT_EQ(quorImportFromHostGetAllocatedGpuMemorySize(import.handle, &bytes), QUOR_OK);
    // Three planes of 100 x 50 two-byte samples make the 30000 bytes after the staging slice.
    EXPECT_EQ(bytes, 60160u);  // 30000 bytes of staging raised to 30080, then 30000 of planes
    // The output's offset equals the rounded staging size, so the planes start right after the
    // staging slice in the same allocation.
    EXPECT_EQ(import.output->offset, 30080u);
}

TEST(ImportFromHost, CopyRefusesOversizeImagesAndShortPitches)
{
    Import import(QUOR_BGR8, 48, 40);
    ASSERT_EQ(import.status, QUOR_OK);
    const HostImage fits(QUOR_BGR8, 48, 33, 0, 1);
    ASSERT_EQ(import.copy(fits), QUOR_OK);

    const HostImage wider(QUOR_BGR8, 49, 33, 0, 2);
    // Width 49 exceeds the maximum of 48. The refused copy leaves the previous image's size in the
    // output.
    EXPECT_EQ(import.copy(wider), QUOR_INVALID_SIZE);
    EXPECT_EQ(import.output->width, 48u);
    EXPECT_EQ(import.output->height, 33u);

    HostImage shortPitch(QUOR_BGR8, 48, 33, 0, 3);
    shortPitch.pitch = 143;  // one byte less than a row
    // A pitch shorter than 48 x 3 = 144 bytes fails at execution rather than at size checking.
    EXPECT_EQ(import.copy(shortPitch), QUOR_EXECUTION_FAILURE);
    // The component stays usable.
    EXPECT_EQ(import.copy(fits), QUOR_OK);
    EXPECT_EQ(devicePixels(import.output), expectedDevicePixels(fits));
}

TEST(ImportFromHost, CopyRefusesImagesBelowTheMinimumSize)
{
    Import import(QUOR_RGB8, 64, 64);
    ASSERT_EQ(import.status, QUOR_OK);
    const HostImage fits(QUOR_RGB8, 32, 32, 0, 1);
    ASSERT_EQ(import.copy(fits), QUOR_OK);
    // Each case pairs a size with the trace line that names the check refusing it.
    const struct {
        uint32_t width, height;
        const char* line;
    } cases[] = {
        {0, 0, "Output image width less than minimal width of component"},
        {0, 64, "Output image width less than minimal width of component"},
        {64, 0, "Output image height less than minimal height of component"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        // Padding of 4 keeps the pitch nonzero even at width 0, so only the size is at fault.
        const HostImage image(QUOR_RGB8, c.width, c.height, 4, 2);
        TraceCapture trace;
        EXPECT_EQ(import.copy(image), QUOR_INVALID_VALUE);
        const std::vector<std::string> lines = trace.lines();
        ASSERT_GE(lines.size(), 2u);
        // The reason line comes just before the closing status line.
        EXPECT_EQ(lines[lines.size() - 2], c.line);
        EXPECT_EQ(lines.back(), "\tStatus: QUOR_INVALID_VALUE");
        // The last image stays in place.
        EXPECT_EQ(import.output->width, 32u);
        EXPECT_EQ(import.output->height, 32u);
        EXPECT_EQ(devicePixels(import.output), expectedDevicePixels(fits));
    }
}

TEST(ImportFromHost, BadHandlesAreRefusedAndTraced)
{
    // Copy's arguments are handle, pixels, width, pitch and height, so the trace prints width 8,
    // height 1 and pitch 8.
    const uint8_t pixels[8] = {};

    TraceCapture trace;
    EXPECT_EQ(quorImportFromHostCopy(nullptr, pixels, 8, 8, 1), QUOR_INVALID_HANDLE);
    EXPECT_EQ(quorImportFromHostDestroy(nullptr), QUOR_INVALID_HANDLE);
    uint64_t bytes = 7;
    EXPECT_EQ(quorImportFromHostGetAllocatedGpuMemorySize(nullptr, &bytes), QUOR_INVALID_HANDLE);
    // A refused call leaves the output variable untouched.
    EXPECT_EQ(bytes, 7u);
    const std::string null = "\thandle: 0x0000000000000000";
    // Compared as plain strings, not patterns. Copy traces its parameters and status. Destroy
    // traces only its header and the null handle, and the memory-size query writes nothing.
    EXPECT_EQ(trace.lines(),
              (std::vector<std::string>{"Import from host. Copy", null, "\tsource pointer: " + hexPointer(pixels),
                                        "\twidth: 8", "\theight: 1", "\tpitch: 8", "\tStatus: QUOR_INVALID_HANDLE",
                                        "Import from host. Destroy", null}));
}
