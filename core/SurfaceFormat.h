// Surface formats: channel counts, sample sizes and row pitches of device and
// host images.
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
// Name written by the trace log ("Other" for formats without a name of their own).
const char* formatTraceName(quorSurfaceFormat_t format);
bool isPlanar(quorSurfaceFormat_t format);

// Row pitch of a host image: width x channels x bytesPerSample in 32-bit
// arithmetic, raised to the next multiple of alignment.
uint32_t hostPitch(uint32_t width, uint32_t channels, uint32_t bytesPerSample, uint32_t alignment);

}  // namespace quor
