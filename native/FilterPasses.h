// The filter passes of the resize pipeline, run by the native executor: the
// same bytes as the CUDA kernels, vectorised where the CPU has fused
// multiply-add and spread over the cores.
//
// The passes work on plain planes of 8-bit or 16-bit samples: gray planes
// (one sample a pixel) and RGB8 rows (filtered as 3 x width 8-bit samples).
// Which formats make such planes is the caller's to decide. Only the samples
// of a row are written, never the bytes between the last sample and the
// pitch. Every function returns when its output is complete.
#pragma once

#include <cstddef>
#include <cstdint>

#include "lanczos/WeightTables.h"

namespace quor::native {

// What a filter pass needs to know of the samples of its planes.
struct SampleLayout {
    uint32_t sampleBytes;    // 1 or 2: of the source; of the outputs too unless premultiplied
    uint32_t unitsPerPixel;  // samples a pixel has in a row: 1, 3 for RGB8, 2 or 4 with alpha
    uint32_t maxValue;       // clamp of the outputs (the kernels' SurfaceTrait)
    // The source's pixels are 8-bit samples with a straight alpha last
    // (2 or 4 a pixel), premultiplied into 16-bit values as they are read
    // (lanczos/PremultipliedSamples.h): the passes then filter what
    // PremultiplyKernel's planes hold, at 16-bit precision, and make each
    // band of output rows straight 8-bit pixels again as UnpremultiplyKernel
    // does (native/PremultipliedSamples.h). Only resizePlane takes it.
    bool premultiplied = false;
};

// An image the passes read or write: `height` rows of `width` pixels, `pitch`
// bytes apart.
struct Plane {
    void* data;
    size_t pitch;
    uint32_t width;
    uint32_t height;

    template <typename Sample>
    Sample* row(uint32_t y) const
    {
        return reinterpret_cast<Sample*>(static_cast<uint8_t*>(data) + y * pitch);
    }
};

// Stands for the vertical filter kernels of either pass (ResizeStage1/2,
// ResizeStage5/6, ResizeStageGray1/2/5/6): every output row of `destination`
// is the weighted sum of the source rows its window names.
void verticalPass(const void* source, size_t sourcePitch, const Plane& destination, const SampleLayout& layout,
                  const WeightTables& weights);

// Stands for rotating left, filtering the rotated image and rotating right:
// resamples every row of `source` (sourceWidth pixels, destination.height
// rows) to destination.width pixels. Output column c is the rotated pass's
// output row width - 1 - c and takes its taps from the mirrored columns, in
// the kernels' order.
void horizontalPass(const void* source, size_t sourcePitch, uint32_t sourceWidth, const Plane& destination,
                    const SampleLayout& layout, const WeightTables& weights);

// Stands for the four steps of one plane: vertical filter, rotate left,
// filter, rotate right. Both passes run row band by row band, so that the
// intermediate image (kept at the sample precision, as the kernels keep it)
// never leaves the cache and needs no rotation.
void resizePlane(const Plane& source, const Plane& destination, const SampleLayout& layout,
                 const WeightTables& vertical, const WeightTables& horizontal);

}  // namespace quor::native
