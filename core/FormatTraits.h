// The one table of pixel formats: channels, sample sizes, names, row layout,
// and how the import and export components carry each format. Every question
// about a format reads it, at compile time too (the kernels' sample types and
// the native executor's layouts).
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>

#include "quorsdk.h"

namespace quor {

// How the import component turns host rows of a format into its device layout.
enum class ImportConversion {
    Unsupported,  // no conversion: the import refuses the format
    None,         // the rows land in the output buffer as they are
    SwapRedBlue,  // BGR8: red and blue exchanged in place
    SplitPlanes,  // RGB12, RGB16: interleaved rows split into three planes
    PackBGRX,     // BGRX8: the unused byte dropped
};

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

namespace detail {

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
    // Colour or gray with straight alpha, the alpha last: interleaved on the device as on the host.
    {QUOR_RGBA8, "RGBA8", "Other", 4, 8, 1, 4, true, false, IC::None, QUOR_RGBA8, true, QUOR_RGBA8},
    {QUOR_RGBA16, "RGBA16", "Other", 4, 16, 2, 8, true, false, IC::None, QUOR_RGBA16, true, QUOR_RGBA16},
    {QUOR_IA8, "IA8", "Other", 2, 8, 1, 2, true, false, IC::None, QUOR_IA8, true, QUOR_IA8},
    {QUOR_IA16, "IA16", "Other", 2, 16, 2, 4, true, false, IC::None, QUOR_IA16, true, QUOR_IA16},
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

}  // namespace detail

// The traits of a format; all zero (channels 0) for a value outside the enumeration.
constexpr const FormatTraits& traits(quorSurfaceFormat_t format)
{
    const auto index = static_cast<uint32_t>(format);
    return index < std::size(detail::kFormats) ? detail::kFormats[index] : detail::kUnknown;
}

// Whether the format's last channel is a straight (not premultiplied) alpha.
constexpr bool hasAlpha(quorSurfaceFormat_t format)
{
    return format == QUOR_RGBA8 || format == QUOR_RGBA16 || format == QUOR_IA8 || format == QUOR_IA16;
}

// The greatest value a sample of the format holds.
constexpr uint32_t maxSampleValue(quorSurfaceFormat_t format)
{
    return traits(format).bits >= 32 ? UINT32_MAX : (1u << traits(format).bits) - 1;
}

}  // namespace quor
