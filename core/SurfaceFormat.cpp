#include "core/SurfaceFormat.h"

#include <iterator>

#include "core/ApiFrame.h"

namespace quor {

namespace {

struct FormatTraits {
    quorSurfaceFormat_t format;
    const char* name;       // the enumerator without its prefix
    const char* traceName;  // what the trace log writes
    uint32_t channels;
    uint32_t bits;
    uint32_t bytesPerSample;
    uint32_t pixelBytes;    // bytes of one pixel in a row of a single plane
    bool align4;            // rows rounded up to 4 bytes
    bool planar;            // three planes, each a gray image
    ImportConversion import;
    quorSurfaceFormat_t importLayout;  // the import's device layout
    bool exportable;
    quorSurfaceFormat_t exportLayout;  // the export's host rows
};

using IC = ImportConversion;

// Indexed by the enumeration value.
constexpr FormatTraits kFormats[] = {
    {QUOR_I8, "I8", "I8", 1, 8, 1, 1, true, false, IC::None, QUOR_I8, true, QUOR_I8},
    {QUOR_I10, "I10", "I10", 1, 10, 2, 2, true, false, IC::None, QUOR_I10, true, QUOR_I10},
    {QUOR_I12, "I12", "I12", 1, 12, 2, 2, true, false, IC::None, QUOR_I12, true, QUOR_I12},
    {QUOR_I14, "I14", "I14", 1, 14, 2, 2, true, false, IC::None, QUOR_I14, true, QUOR_I14},
    {QUOR_I16, "I16", "I16", 1, 16, 2, 2, true, false, IC::None, QUOR_I16, true, QUOR_I16},
    {QUOR_RGB8, "RGB8", "RGB8", 3, 8, 1, 3, true, false, IC::None, QUOR_RGB8, true, QUOR_RGB8},
    {QUOR_BGR8, "BGR8", "BGR8", 3, 8, 1, 3, true, false, IC::SwapRedBlue, QUOR_RGB8, true, QUOR_BGR8},
    {QUOR_RGB12, "RGB12", "RGB12", 3, 12, 2, 6, true, false, IC::SplitPlanes, QUOR_RGB12_PLANAR, true, QUOR_RGB12},
    {QUOR_RGB16, "RGB16", "RGB16", 3, 16, 2, 6, true, false, IC::SplitPlanes, QUOR_RGB16_PLANAR, true, QUOR_RGB16},
    {QUOR_BGRX8, "BGRX8", "Other", 4, 8, 1, 4, false, false, IC::PackBGRX, QUOR_RGB8, false, QUOR_BGRX8},
    // No conversion exists for these three.
    {QUOR_CrCbY, "CrCbY", "CrCbY", 3, 8, 1, 3, true, false, IC::Unsupported, QUOR_CrCbY, false, QUOR_CrCbY},
    {QUOR_YCbCr, "YCbCr", "YCbCr", 3, 8, 1, 3, true, false, IC::Unsupported, QUOR_YCbCr, false, QUOR_YCbCr},
    {QUOR_RGB32, "RGB32", "Other", 3, 32, 4, 12, false, false, IC::Unsupported, QUOR_RGB32, false, QUOR_RGB32},
    // Device only: interleaved host rows never fit a planar surface.
    {QUOR_RGB12_PLANAR, "RGB12_PLANAR", "Other", 3, 12, 2, 2, true, true, IC::Unsupported, QUOR_RGB12_PLANAR, true,
     QUOR_RGB12},
    {QUOR_RGB16_PLANAR, "RGB16_PLANAR", "Other", 3, 16, 2, 2, true, true, IC::Unsupported, QUOR_RGB16_PLANAR, true,
     QUOR_RGB16},
};
constexpr FormatTraits kUnknown = {QUOR_I8, "unknown", "Other", 0, 0, 0, 0, false, false, IC::Unsupported,
                                   QUOR_I8, false, QUOR_I8};

constexpr bool indexedByValue()
{
    for (size_t i = 0; i < std::size(kFormats); ++i)
        if (static_cast<size_t>(kFormats[i].format) != i) return false;
    return true;
}
static_assert(indexedByValue(), "each format sits at its value");

const FormatTraits& traits(quorSurfaceFormat_t format)
{
    const auto index = static_cast<uint32_t>(format);
    return index < std::size(kFormats) ? kFormats[index] : kUnknown;
}

uint32_t roundUp(uint32_t value, uint32_t alignment)
{
    return value + (alignment - value % alignment) % alignment;
}

}  // namespace

uint32_t pitch(quorSurfaceFormat_t format, uint32_t width)
{
    const FormatTraits& f = traits(format);
    const uint32_t rowBytes = f.pixelBytes * width;
    return f.align4 ? roundUp(rowBytes, 4) : rowBytes;
}

uint64_t surfaceSize(quorSurfaceFormat_t format, uint32_t width, uint32_t height)
{
    const uint64_t planes = isPlanar(format) ? 3 : 1;
    return planes * height * pitch(format, width);
}

uint32_t channelCount(quorSurfaceFormat_t format) { return traits(format).channels; }
uint32_t bitsPerChannel(quorSurfaceFormat_t format) { return traits(format).bits; }
float bytesPerChannel(quorSurfaceFormat_t format) { return static_cast<float>(traits(format).bytesPerSample); }
uint32_t bytesPerPixel(quorSurfaceFormat_t format) { return traits(format).pixelBytes; }
const char* formatTraceName(quorSurfaceFormat_t format) { return traits(format).traceName; }
const char* surfaceFormatName(quorSurfaceFormat_t format) { return traits(format).name; }
bool isFormat(quorSurfaceFormat_t format) { return &traits(format) != &kUnknown; }
bool isPlanar(quorSurfaceFormat_t format) { return traits(format).planar; }
ImportConversion importConversion(quorSurfaceFormat_t host) { return traits(host).import; }

quorSurfaceFormat_t importLayout(quorSurfaceFormat_t host)
{
    return isFormat(host) ? traits(host).importLayout : host;
}

bool exportable(quorSurfaceFormat_t device) { return traits(device).exportable; }

quorSurfaceFormat_t exportLayout(quorSurfaceFormat_t device)
{
    return isFormat(device) ? traits(device).exportLayout : device;
}

uint32_t hostPitch(uint32_t width, uint32_t channels, uint32_t bytesPerSample, uint32_t alignment)
{
    return roundUp(width * channels * bytesPerSample, alignment);
}

}  // namespace quor

extern "C" quorStatus_t quorGetSurfaceFormatInfo(quorSurfaceFormat_t format, quorSurfaceFormatInfo_t* info)
{
    return quor::untracedCall([&] {
        QUOR_REQUIRE_REASON(info != nullptr, QUOR_INVALID_VALUE, "info is null");
        QUOR_REQUIRE_REASON(quor::isFormat(format), QUOR_INVALID_VALUE, "format %d is no surface format",
                            static_cast<int>(format));
        *info = {quor::surfaceFormatName(format), quor::channelCount(format), quor::bitsPerChannel(format),
                 static_cast<uint32_t>(quor::bytesPerChannel(format)), quor::bytesPerPixel(format)};
    });
}
