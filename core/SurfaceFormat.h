// Surface formats: the one table of their traits (channels, sample sizes, row
// pitches, names, and how the import and export components carry each one)
// that every question about a format reads.
#pragma once

#include <cstdint>

#include "quorsdk.h"

namespace quor {

// Bytes of one device row of `width` pixels, rounded up to a multiple of 4
// (0 for values outside the enumeration).
uint32_t pitch(quorSurfaceFormat_t format, uint32_t width);
// Bytes of a device surface; the planar formats stack three planes.
uint64_t surfaceSize(quorSurfaceFormat_t format, uint32_t width, uint32_t height);
uint32_t channelCount(quorSurfaceFormat_t format);
uint32_t bitsPerChannel(quorSurfaceFormat_t format);
// Bytes each sample occupies on the device: 1, 2 or 4 (0 outside the enumeration).
float bytesPerChannel(quorSurfaceFormat_t format);
// Bytes of one pixel in a row of one plane (0 outside the enumeration).
uint32_t bytesPerPixel(quorSurfaceFormat_t format);
// Name written by the trace log ("Other" for formats without a name of their own).
const char* formatTraceName(quorSurfaceFormat_t format);
// The enumerator without its prefix ("RGB8", "RGB16_PLANAR"); "unknown" outside the enumeration.
const char* surfaceFormatName(quorSurfaceFormat_t format);
bool isFormat(quorSurfaceFormat_t format);
bool isPlanar(quorSurfaceFormat_t format);

// How the import component turns host rows of a format into its device layout.
enum class ImportConversion {
    Unsupported,  // no conversion: the import refuses the format
    None,         // the rows land in the output buffer as they are
    SwapRedBlue,  // BGR8: red and blue exchanged in place
    SplitPlanes,  // RGB12, RGB16: interleaved rows split into three planes
    PackBGRX,     // BGRX8: the unused byte dropped
};
ImportConversion importConversion(quorSurfaceFormat_t host);
// The device layout the import gives for host rows of this format (the format
// itself when unsupported).
quorSurfaceFormat_t importLayout(quorSurfaceFormat_t host);
// Whether the export can write a device surface of this format to host rows.
bool exportable(quorSurfaceFormat_t device);
// The layout of the host rows the export writes for a device format: the
// interleaved one of the same depth for the planar formats.
quorSurfaceFormat_t exportLayout(quorSurfaceFormat_t device);

// Row pitch of a host image: width x channels x bytesPerSample in 32-bit
// arithmetic, raised to the next multiple of alignment.
uint32_t hostPitch(uint32_t width, uint32_t channels, uint32_t bytesPerSample, uint32_t alignment);

}  // namespace quor
