// Surface formats: row pitches, surface sizes and the questions the
// components ask of a format, all answered from the format table
// (core/FormatTraits.h).
#pragma once

#include <cstdint>

#include "core/FormatTraits.h"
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
