#include "core/SurfaceFormat.h"

namespace quor {

namespace {

struct FormatInfo {
    const char* traceName;
    uint32_t channels;
    uint32_t bits;
    uint32_t bytesPerSample;
    uint32_t pixelBytes;  // bytes of one pixel in a row of a single plane
    bool align4;          // rows rounded up to 4 bytes
};

// Indexed by the enumeration value.
constexpr FormatInfo kFormats[] = {
    {"I8", 1, 8, 1, 1, true},       {"I10", 1, 10, 2, 2, true},     {"I12", 1, 12, 2, 2, true},
    {"I14", 1, 14, 2, 2, true},     {"I16", 1, 16, 2, 2, true},     {"RGB8", 3, 8, 1, 3, true},
    {"BGR8", 3, 8, 1, 3, true},     {"RGB12", 3, 12, 2, 6, true},   {"RGB16", 3, 16, 2, 6, true},
    {"Other", 4, 8, 1, 4, false},   {"CrCbY", 3, 8, 1, 3, true},    {"YCbCr", 3, 8, 1, 3, true},
    {"Other", 3, 32, 4, 12, false}, {"Other", 3, 12, 2, 2, true},   {"Other", 3, 16, 2, 2, true},
};
constexpr FormatInfo kUnknown = {"Other", 0, 0, 0, 0, false};

const FormatInfo& info(quorSurfaceFormat_t format)
{
    const auto index = static_cast<uint32_t>(format);
    return index < sizeof(kFormats) / sizeof(kFormats[0]) ? kFormats[index] : kUnknown;
}

uint32_t roundUp(uint32_t value, uint32_t alignment)
{
    return value + (alignment - value % alignment) % alignment;
}

}  // namespace

uint32_t pitch(quorSurfaceFormat_t format, uint32_t width)
{
    const FormatInfo& f = info(format);
    const uint32_t rowBytes = f.pixelBytes * width;
    return f.align4 ? roundUp(rowBytes, 4) : rowBytes;
}

uint64_t surfaceSize(quorSurfaceFormat_t format, uint32_t width, uint32_t height)
{
    const uint64_t planes = isPlanar(format) ? 3 : 1;
    return planes * height * pitch(format, width);
}

uint32_t channelCount(quorSurfaceFormat_t format) { return info(format).channels; }
uint32_t bitsPerChannel(quorSurfaceFormat_t format) { return info(format).bits; }
float bytesPerChannel(quorSurfaceFormat_t format) { return static_cast<float>(info(format).bytesPerSample); }
const char* formatTraceName(quorSurfaceFormat_t format) { return info(format).traceName; }

bool isPlanar(quorSurfaceFormat_t format)
{
    return format == QUOR_RGB12_PLANAR || format == QUOR_RGB16_PLANAR;
}

uint32_t hostPitch(uint32_t width, uint32_t channels, uint32_t bytesPerSample, uint32_t alignment)
{
    return roundUp(width * channels * bytesPerSample, alignment);
}

}  // namespace quor
