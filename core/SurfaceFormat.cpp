/*
 * Answers size and layout questions about a surface format by looking up the format's row through
 * traits(). Row pitch comes from the pixel size and the row's align4 flag, and surface size
 * multiplies that pitch by height and by three planes for planar formats. Import and export
 * layouts come from the table, but a value that is no format answers with itself. The C entry
 * point checks its pointer and the format, then fills the public info record from the same
 * lookups.
 */
#include "core/SurfaceFormat.h"

#include "core/ApiFrame.h"
#include "core/FormatTraits.h"

namespace quor {

namespace {

// Smallest multiple of alignment not below value; the outer modulo turns the addend for an exact
// multiple into 0: roundUp(12, 4) = 12, roundUp(13, 4) = 13 + 3 = 16. Alignment must not be 0,
// since it is the divisor.
uint32_t roundUp(uint32_t value, uint32_t alignment)
{
    return value + (alignment - value % alignment) % alignment;
}

}  // namespace

uint32_t pitch(quorSurfaceFormat_t format, uint32_t width)
{
    const FormatTraits& f = traits(format);
    const uint32_t rowBytes = f.pixelBytes * width;
    // Only rows with align4 set are padded: 3-byte pixels at width 5 give 15 bytes, raised to 16.
    return f.align4 ? roundUp(rowBytes, 4) : rowBytes;
}

uint64_t surfaceSize(quorSurfaceFormat_t format, uint32_t width, uint32_t height)
{
    // planes is 64-bit, so the product is formed in 64 bits: planar, height 10, pitch 16 gives 3 ×
    // 10 × 16 = 480.
    const uint64_t planes = isPlanar(format) ? 3 : 1;
    return planes * height * pitch(format, width);
}

uint32_t channelCount(quorSurfaceFormat_t format) { return traits(format).channels; }
uint32_t bitsPerChannel(quorSurfaceFormat_t format) { return traits(format).bits; }
float bytesPerChannel(quorSurfaceFormat_t format) { return static_cast<float>(traits(format).bytesPerSample); }
uint32_t bytesPerPixel(quorSurfaceFormat_t format) { return traits(format).pixelBytes; }
const char* formatTraceName(quorSurfaceFormat_t format) { return traits(format).traceName; }
const char* surfaceFormatName(quorSurfaceFormat_t format) { return traits(format).name; }
// A table row with zero channels marks a value that is no surface format.
bool isFormat(quorSurfaceFormat_t format) { return traits(format).channels != 0; }
bool isPlanar(quorSurfaceFormat_t format) { return traits(format).planar; }
ImportConversion importConversion(quorSurfaceFormat_t host) { return traits(host).import; }

quorSurfaceFormat_t importLayout(quorSurfaceFormat_t host)
{
    // A value that is no format is handed back unchanged, not mapped through its table row.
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

// Failures leave through untracedCall as a status; the float bytesPerChannel is cast back to an
// integer for the public record.
extern "C" quorStatus_t quorGetSurfaceFormatInfo(quorSurfaceFormat_t format, quorSurfaceFormatInfo_t* info)
{
    return quor::untracedCall([&] {
        QUOR_REQUIRE_REASON(info != nullptr, QUOR_INVALID_VALUE, "info is null");
        QUOR_REQUIRE_REASON(quor::isFormat(format), QUOR_INVALID_VALUE, "format %d is no surface format",
                            static_cast<int>(format));
        *info = {quor::surfaceFormatName(format), quor::channelCount(format), quor::bitsPerChannel(format),
                 static_cast<uint32_t>(quor::bytesPerChannel(format)), quor::bytesPerPixel(format),
                 quor::hasAlpha(format) ? 1u : 0u};
    });
}
