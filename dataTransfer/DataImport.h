// The import component: copies host images into its output buffer,
// converting them to the layout the device components work on (BGR8 and BGRX8
// to RGB8, RGB12 and RGB16 to three planes).
#pragma once

#include <cstdint>
#include <memory>

#include "dataTransfer/MemoryAdapter.h"

namespace quor {

class DataImport : public MemoryAdapter {
public:
    // Lays out and allocates the buffers for host images of `format` up to
    // maxWidth x maxHeight and returns the output buffer, which lives as long
    // as the component. Maxima below 32 are QUOR_INVALID_VALUE; formats
    // without a device layout (CrCbY, YCbCr, RGB32, the planar formats,
    // values outside the enumeration) are QUOR_UNSUPPORTED_SURFACE.
    quorDeviceSurfaceBufferHandle_t build(quorSurfaceFormat_t hostFormat, uint32_t maxWidth, uint32_t maxHeight);

    // Queues the copy of one host image and its conversion on the calling
    // thread's stream; the host rows must stay unchanged until the stream has
    // passed the copy. Images below 32 x 32 pixels are QUOR_INVALID_VALUE.
    void copy(const void* source, uint32_t width, uint32_t pitch, uint32_t height);

    // As copy, except where the executor's device memory is host memory and
    // the rows are whole 32-bit words (as the kernels read them): rows that
    // need no conversion are then described by the output buffer in place,
    // and must stay allocated and unchanged until the next copy or borrow or
    // the component's end; the others are converted straight from the
    // caller's rows.
    void borrow(const void* source, uint32_t width, uint32_t pitch, uint32_t height);

private:
    // Converts host rows (the staging buffer's, the output buffer's or the
    // caller's) into the output buffer's layout; rows already in it are left.
    void convert(const void* rows, uint32_t pitch, uint32_t width, uint32_t height);

    std::unique_ptr<quorDeviceSurfaceBuffer> stagingBuffer_;
};

}  // namespace quor
