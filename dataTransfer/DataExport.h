// The export component: copies the current image of its source buffer into
// host memory, merging planar colour into interleaved rows and, on request,
// writing 8-bit colour as blue, green, red.
#pragma once

#include <cstdint>

#include "dataTransfer/MemoryAdapter.h"

namespace quor {

class DataExport : public MemoryAdapter {
public:
    // Takes the source's format and maximal sizes, lays out and allocates the
    // conversion buffer, and returns the host format Copy writes. A source
    // that is no live buffer (null, made up, or destroyed by its owner) is
    // QUOR_INVALID_HANDLE; formats without a host layout (BGRX8,
    // CrCbY, YCbCr, RGB32, values outside the enumeration) are
    // QUOR_UNSUPPORTED_SURFACE.
    quorSurfaceFormat_t build(quorDeviceSurfaceBufferHandle_t source);

    // Writes the source's current image (which must be width x height) to
    // host rows `pitch` bytes apart and waits until they are complete. The
    // source is never changed: conversions write the component's own buffer.
    // A source whose owner destroyed it since is QUOR_INVALID_HANDLE; a
    // convert value other than none and BGR is QUOR_INVALID_VALUE.
    void copy(void* destination, uint32_t width, uint32_t pitch, uint32_t height,
              const quorExportParameters_t* parameters);
};

}  // namespace quor
