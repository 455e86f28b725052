/*
 * Exercises the export-to-host component: Create on a device surface, the host format it reports,
 * Copy into host rows, Destroy, and the trace lines each call writes. A source comes either from
 * an import of a HostImage or from a DeviceSurface whose buffer points straight at pattern bytes
 * in device memory. HostRows buffers start as all 0xEE, so row padding and refused copies can be
 * checked for untouched bytes. Tests that copy first create the source, then an Export, and check
 * its status before copying. The Export destructor destroys any handle a test has not cleared
 * itself.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/quorDeviceSurfaceBuffer.h"
#include "quorsdk.h"
#include "tests/dataTransfer/TransferTestSupport.h"

using namespace quor_test;

namespace {

// format starts at -1 so a comparison fails when Create never writes it, and the destructor skips
// a null handle.
struct Export {
    explicit Export(quorDeviceSurfaceBufferHandle_t source) { status = quorExportToHostCreate(&handle, &format, source); }
    ~Export()
    {
        if (handle != nullptr) quorExportToHostDestroy(handle);
    }
    quorStatus_t status;
    quorExportToHostHandle_t handle = nullptr;
    quorSurfaceFormat_t format = static_cast<quorSurfaceFormat_t>(-1);
};

// A host buffer whose rows are `padding` bytes longer than the exported pixels.
struct HostRows {
    // pitch = width * pixelBytes + padding. 100 RGB8 pixels with padding 5 give rowBytes 300,
    // pitch 305 and a 15250-byte buffer of 0xEE.
    HostRows(uint32_t w, uint32_t h, uint32_t pixelBytes, uint32_t padding)
        : width(w), height(h), rowBytes(w * pixelBytes), pitch(rowBytes + padding), bytes(size_t{pitch} * h, 0xEE)
    {
    }
    quorStatus_t exportFrom(const Export& e, const quorExportParameters_t* parameters)
    {
        // The pitch passed is the member, which a test may shrink after construction to make the
        // copy fail while the buffer keeps its size.
        return quorExportToHostCopy(e.handle, bytes.data(), width, pitch, height, parameters);
    }
    std::vector<uint8_t> pixels() const { return pixelBytes(bytes, pitch, rowBytes, height); }
    uint32_t width, height, rowBytes, pitch;
    std::vector<uint8_t> bytes;
};

// A device surface of its own for a source format the import never produces.
struct DeviceSurface {
    // The buffer is set to direct mode at the pattern memory, so an export of it can be compared
    // with memory.download().
    DeviceSurface(quorSurfaceFormat_t format, uint32_t width, uint32_t height, uint32_t seed)
        : memory(patternBytes(quor::surfaceSize(format, width, height), seed))
    {
        buffer.init(width, height, format);
        buffer.direct = true;
        buffer.directAddress = memory.get();
    }
    DeviceBuffer memory;
    quorDeviceSurfaceBuffer buffer;
};

// Import of one host image; its output buffer is the source of the exports.
struct Imported {
    // Failures are EXPECT rather than ASSERT, so a failed import still reaches the export checks
    // and the destructor.
    Imported(const HostImage& image, uint32_t maxWidth, uint32_t maxHeight)
    {
        EXPECT_EQ(quorImportFromHostCreate(&handle, image.format, maxWidth, maxHeight, &output), QUOR_OK);
        EXPECT_EQ(quorImportFromHostCopy(handle, image.bytes.data(), image.width, image.pitch, image.height), QUOR_OK);
    }
    ~Imported() { quorImportFromHostDestroy(handle); }
    quorImportFromHostHandle_t handle = nullptr;
    quorDeviceSurfaceBufferHandle_t output = nullptr;
};

const quorExportParameters_t kNone{QUOR_CONVERT_NONE};
const quorExportParameters_t kBgr{QUOR_CONVERT_BGR};

}  // namespace

// The exact comparison also requires kBgr on I12 and RGB16 to leave the bytes as they were. Only
// the RGB8 exports of BGR8 and BGRX8 are put back into their original order.
TEST(ExportToHost, RoundTripOfEveryHostFormatIsExact)
{
    // Host format in, host format reported by the export, and the parameters
    // that bring the original layout back (BGR8 and BGRX8 arrive as RGB8).
    const struct {
        quorSurfaceFormat_t host;
        quorSurfaceFormat_t exported;
        const quorExportParameters_t* parameters;
    } cases[] = {
        {QUOR_I8, QUOR_I8, nullptr},          {QUOR_I10, QUOR_I10, &kNone},        {QUOR_I12, QUOR_I12, &kBgr},
        {QUOR_I14, QUOR_I14, nullptr},        {QUOR_I16, QUOR_I16, nullptr},       {QUOR_RGB8, QUOR_RGB8, &kNone},
        {QUOR_BGR8, QUOR_RGB8, &kBgr},        {QUOR_RGB12, QUOR_RGB12, nullptr},   {QUOR_RGB16, QUOR_RGB16, &kBgr},
        {QUOR_BGRX8, QUOR_RGB8, &kBgr},
    };
    uint32_t seed = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(quor::formatTraceName(c.host));
        const HostImage image(c.host, 100, 50, 1, ++seed);
        // The 131 x 60 maximum is larger than the 100 x 50 image, so the export must follow the
        // current size and not the maximum.
        Imported imported(image, 131, 60);
        Export e(imported.output);
        ASSERT_EQ(e.status, QUOR_OK);
        EXPECT_EQ(e.format, c.exported);
        HostRows rows(100, 50, hostPixelBytes(c.exported), 5);
        ASSERT_EQ(rows.exportFrom(e, c.parameters), QUOR_OK);
        std::vector<uint8_t> expected = image.pixels();
        if (c.host == QUOR_BGRX8) {  // the fourth byte of every pixel is gone
            std::vector<uint8_t> packed;
            for (size_t i = 0; i < expected.size(); ++i)
                if (i % 4 != 3) packed.push_back(expected[i]);
            expected = packed;
        }
        EXPECT_EQ(rows.pixels(), expected);
        // Nothing after the pixels of a row is written.
        for (uint32_t y = 0; y < rows.height; ++y)
            for (uint32_t x = rows.rowBytes; x < rows.pitch; ++x) ASSERT_EQ(rows.bytes[size_t{y} * rows.pitch + x], 0xEE);
    }
}

TEST(ExportToHost, BlueGreenRedLeavesTheSourceAsItWas)
{
    // The first export uses kBgr and must swap samples 0 and 2 of each 3-byte pixel. Later exports
    // with kNone and with null parameters must still give the original order, so the conversion
    // does not change what they read.
    const HostImage image(QUOR_RGB8, 33, 32, 0, 9);
    Imported imported(image, 33, 32);
    Export e(imported.output);
    ASSERT_EQ(e.status, QUOR_OK);

    HostRows bgr(33, 32, 3, 0);
    ASSERT_EQ(bgr.exportFrom(e, &kBgr), QUOR_OK);
    std::vector<uint8_t> swapped = image.pixels();
    for (size_t p = 0; p < swapped.size(); p += 3) std::swap(swapped[p], swapped[p + 2]);
    EXPECT_EQ(bgr.pixels(), swapped);

    // Every later export reads the source unchanged: convert none, and no
    // parameters at all, keep red, green, blue.
    for (const quorExportParameters_t* parameters : {&kNone, static_cast<const quorExportParameters_t*>(nullptr)}) {
        HostRows rgb(33, 32, 3, 0);
        ASSERT_EQ(rgb.exportFrom(e, parameters), QUOR_OK);
        EXPECT_EQ(rgb.pixels(), image.pixels());
    }
    // A convert value that names no conversion is refused, nothing written.
    for (const int32_t convert : {2, -1}) {
        const quorExportParameters_t other{convert};
        HostRows rows(33, 32, 3, 0);
        EXPECT_EQ(rows.exportFrom(e, &other), QUOR_INVALID_VALUE);
        EXPECT_EQ(rows.bytes, std::vector<uint8_t>(rows.bytes.size(), 0xEE));
    }
}

TEST(ExportToHost, ConvertHasNoEffectOnOtherFormats)
{
    // BGR8 and I16 sources report their own format, and kBgr must give exactly the surface's pixel
    // bytes, taken row by row at the buffer's pitch.
    for (const quorSurfaceFormat_t format : {QUOR_BGR8, QUOR_I16}) {
        SCOPED_TRACE(quor::formatTraceName(format));
        DeviceSurface surface(format, 5, 2, 4);
        Export e(&surface.buffer);
        ASSERT_EQ(e.status, QUOR_OK);
        EXPECT_EQ(e.format, format);
        HostRows rows(5, 2, hostPixelBytes(format), 0);
        ASSERT_EQ(rows.exportFrom(e, &kBgr), QUOR_OK);
        EXPECT_EQ(rows.pixels(), pixelBytes(surface.memory.download(), surface.buffer.pitch, rows.rowBytes, 2));
    }
}

TEST(ExportToHost, CreateTracesTheSourceAndTheHostFormat)
{
    // expectLines takes patterns, hence the escaped dots. Pitch 200 for 100 planar pixels means
    // two bytes per sample, while the reported host format is RGB16.
    selectDevice();
    DeviceSurface surface(QUOR_RGB16_PLANAR, 100, 50, 1);
    TraceCapture trace;
    Export e(&surface.buffer);
    ASSERT_EQ(e.status, QUOR_OK);
    EXPECT_EQ(e.format, QUOR_RGB16);
    const std::vector<std::vector<std::string>> blocks = traceBlocks(trace);
    // Create writes three trace blocks: the source and the allocation request first, then the
    // allocation result, then the handle, host format and status.
    ASSERT_EQ(blocks.size(), 3u);
    expectLines(blocks[0], {"Export to host\\. Create", "\tsource buffer:", "\t\tpointer: " + hexPointer(&surface.buffer),
                            "\t\tsurface format: 14", "\t\tpitch alignment: 4",
                            "\t\tmax size: width = 100, height = 50, pitch = 200",
                            "\t\tcurrent size: width = 100, height = 50, pitch = 200", kAvailableLine,
                            "\tcudaMalloc\\. Requested size, KB: 29\\.4"});
    expectLines(blocks[1], {"\tcudaMalloc: SUCCESS"});
    expectLines(blocks[2], {"\thandle: " + hexPointer(e.handle), "\tsurface format: RGB16",
                            "\tallocated component memory, KB: 29", kAvailableLine, "\tStatus: QUOR_OK"});
}

TEST(ExportToHost, CopyTracesItsParametersAndTheSource)
{
    DeviceSurface surface(QUOR_RGB8, 4, 2, 1);
    Export e(&surface.buffer);
    ASSERT_EQ(e.status, QUOR_OK);
    HostRows rows(4, 2, 3, 0);
    // Pitch 12 is 4 RGB8 pixels of 3 bytes. Each Copy trace lists the call's arguments, then these
    // source lines, then the parameter lines, then the status.
    const std::vector<std::string> sourceLines = {
        "\tsource buffer:", "\t\tpointer: " + hexPointer(&surface.buffer), "\t\tsurface format: 5",
        "\t\tpitch alignment: 4", "\t\tmax size: width = 4, height = 2, pitch = 12",
        "\t\tcurrent size: width = 4, height = 2, pitch = 12"};
    const quorExportParameters_t other{7};
    const struct {
        const quorExportParameters_t* parameters;
        std::vector<std::string> parameterLines;
        quorStatus_t status;
        std::string statusLine;
    } cases[] = {
        {nullptr, {"\tquorExportParameters_t: NULL"}, QUOR_OK, "\tStatus: QUOR_OK"},
        {&kNone, {"\tquorExportParameters_t:", "\t\tconvert: none"}, QUOR_OK, "\tStatus: QUOR_OK"},
        {&kBgr, {"\tquorExportParameters_t:", "\t\tconvert: BGR"}, QUOR_OK, "\tStatus: QUOR_OK"},
        {&other, {"\tquorExportParameters_t:", "\t\tconvert: Other"}, QUOR_INVALID_VALUE,
         "\tStatus: QUOR_INVALID_VALUE"},
    };
    // The same host rows serve all four cases, and a fresh TraceCapture per case keeps each case's
    // lines apart. A convert value of 7 is traced as Other and refused.
    for (const auto& [parameters, parameterLines, status, statusLine] : cases) {
        TraceCapture trace;
        ASSERT_EQ(rows.exportFrom(e, parameters), status);
        std::vector<std::string> expected = {"Export to host. Copy", "\thandle: " + hexPointer(e.handle),
                                             "\tdestination pointer: " + hexPointer(rows.bytes.data()), "\twidth: 4",
                                             "\theight: 2", "\tpitch: 12",
                                             "\texport parameters: " + hexPointer(parameters)};
        expected.insert(expected.end(), sourceLines.begin(), sourceLines.end());
        expected.insert(expected.end(), parameterLines.begin(), parameterLines.end());
        expected.push_back(statusLine);
        EXPECT_EQ(trace.lines(), expected);
    }
}

TEST(ExportToHost, CopyRefusesAnotherSizeBeforeAnyDeviceWork)
{
    DeviceSurface surface(QUOR_RGB8, 6, 3, 2);
    Export e(&surface.buffer);
    ASSERT_EQ(e.status, QUOR_OK);
    const std::vector<uint8_t> before = surface.memory.download();
    // A width of 5 or a height of 4 against the 6 x 3 surface must give QUOR_INVALID_SIZE, with
    // the mismatch named on the line before the status. The host rows must stay at 0xEE and the
    // device memory unchanged.
    for (const auto& [width, height, line] :
         {std::tuple{5u, 3u, "Input width does not match surface width"},
          std::tuple{6u, 4u, "Input height does not match surface height"}}) {
        TraceCapture trace;
        HostRows rows(width, height, 3, 0);
        EXPECT_EQ(rows.exportFrom(e, &kBgr), QUOR_INVALID_SIZE);
        const std::vector<std::string> lines = trace.lines();
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(lines[lines.size() - 2], line);
        EXPECT_EQ(lines.back(), "\tStatus: QUOR_INVALID_SIZE");
        EXPECT_EQ(rows.bytes, std::vector<uint8_t>(rows.bytes.size(), 0xEE));
    }
    EXPECT_EQ(surface.memory.download(), before);
}

TEST(ExportToHost, RefusedHostCopyIsTracedTwiceAndTheComponentStaysUsable)
{
    DeviceSurface surface(QUOR_I8, 8, 2, 3);
    Export e(&surface.buffer);
    ASSERT_EQ(e.status, QUOR_OK);
    HostRows rows(8, 2, 1, 0);
    rows.pitch = 7;  // shorter than a row
    TraceCapture trace;
    // The short pitch makes the device copy itself fail. The first block ends with the status, the
    // CUDA error and the function name, and a second block repeats only the status.
    EXPECT_EQ(rows.exportFrom(e, nullptr), QUOR_EXECUTION_FAILURE);
    const std::vector<std::vector<std::string>> blocks = traceBlocks(trace);
    ASSERT_EQ(blocks.size(), 2u);
    ASSERT_GE(blocks[0].size(), 3u);
    const std::vector<std::string> failure(blocks[0].end() - 3, blocks[0].end());
    EXPECT_EQ(failure, (std::vector<std::string>{"\tStatus: QUOR_EXECUTION_FAILURE", "\tCUDA Error: 12",
                                                 "\tFunc Name: cudaMemcpy2DAsync"}));
    EXPECT_EQ(blocks[1], (std::vector<std::string>{"\tStatus: QUOR_EXECUTION_FAILURE"}));

    // With the pitch back at 8, the same handle copies normally, so the failure left the component
    // usable.
    rows.pitch = 8;
    EXPECT_EQ(rows.exportFrom(e, nullptr), QUOR_OK);
    EXPECT_EQ(rows.pixels(), pixelBytes(surface.memory.download(), 8, 8, 2));
}

TEST(ExportToHost, CreateRefusesSourcesWithoutAHostLayout)
{
    DeviceSurface bgrx(QUOR_BGRX8, 4, 2, 1);
    DeviceSurface crcby(QUOR_CrCbY, 4, 2, 1);
    quorDeviceSurfaceBuffer unknown;
    unknown.init(4, 2, static_cast<quorSurfaceFormat_t>(19));
    quorDeviceSurfaceBuffer huge;
    huge.init(65536, 1, QUOR_I8);
    const struct {
        quorDeviceSurfaceBufferHandle_t source;
        quorStatus_t status;
        const char* line;  // the line before the completion line
    } cases[] = {
        {&bgrx.buffer, QUOR_UNSUPPORTED_SURFACE, "\tUnsupported surface format: Other"},
        {&crcby.buffer, QUOR_UNSUPPORTED_SURFACE, "\tUnsupported surface format: CrCbY"},
        {&unknown, QUOR_UNSUPPORTED_SURFACE, "\tUnsupported surface format: Other"},
        {&huge, QUOR_INVALID_SIZE, "MaxWidth exceeds max component width"},
        {nullptr, QUOR_INVALID_HANDLE, "\tsource buffer: NULL"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        TraceCapture trace;
        // handle and format start at values a refused Create must leave alone; the handle check
        // shows it is never written. Each case's line is the one just before the completion line.
        auto* handle = reinterpret_cast<quorExportToHostHandle_t>(0x1);
        quorSurfaceFormat_t format = QUOR_I8;
        EXPECT_EQ(quorExportToHostCreate(&handle, &format, c.source), c.status);
        EXPECT_EQ(handle, reinterpret_cast<quorExportToHostHandle_t>(0x1));
        std::vector<std::string> lines = trace.lines();
        if (c.source == nullptr) lines.erase(lines.end() - 2);  // the free-memory line
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(lines[lines.size() - 2], c.line);
    }
}

TEST(ExportToHost, DestroyLeavesTheSourceAndTracesItsMemory)
{
    selectDevice();
    DeviceSurface surface(QUOR_RGB8, 64, 16, 5);
    const std::vector<uint8_t> before = surface.memory.download();
    Export e(&surface.buffer);
    ASSERT_EQ(e.status, QUOR_OK);
    TraceCapture trace;
    // Destroy must leave the source's bytes and format as they were. The handle line is built
    // before e.handle is cleared, and clearing it keeps the Export destructor from destroying the
    // handle again.
    EXPECT_EQ(quorExportToHostDestroy(e.handle), QUOR_OK);
    const std::string handleLine = "\thandle: " + hexPointer(e.handle);
    e.handle = nullptr;
    expectLines(trace.lines(), {"Export to host\\. Destroy", handleLine, "\tallocated component memory, KB: 3",
                                kAvailableLine, "Export to host\\. Destroyed\\.", kAvailableLine, "\tStatus: QUOR_OK"});
    EXPECT_EQ(surface.memory.download(), before);
    EXPECT_EQ(surface.buffer.format, QUOR_RGB8);

    // A bad handle: the memory figures with 0, and no completion line.
    TraceCapture badTrace;
    // A null handle gives QUOR_INVALID_HANDLE with only three trace lines: no Destroyed line and
    // no status line.
    EXPECT_EQ(quorExportToHostDestroy(nullptr), QUOR_INVALID_HANDLE);
    expectLines(badTrace.lines(), {"Export to host\\. Destroy", "\thandle: 0x0000000000000000", kAvailableLine});
}
