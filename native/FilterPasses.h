// The filter passes of the resize pipeline, run by the native executor of the
// host build: the same bytes as the CUDA kernels, vectorised where the CPU
// has fused multiply-add and spread over the cores.
//
// Formats: I8, I10, I12, I14, I16 and RGB8 (filtered as 3 x width 8-bit
// samples); the planes of the planar formats are I12 or I16 images. Another
// format is QUOR_INTERNAL_ERROR before any work. Only the samples of a row
// are written, never the bytes between the last sample and the pitch. Every
// function returns when its output is complete.
#pragma once

#include <cstdint>

#include "core/SurfaceDescriptor.h"
#include "lanczos/WeightTables.h"

namespace quor::native {

// Stands for the vertical filter kernels of either pass (ResizeStage1/2,
// ResizeStage5/6, ResizeStageGray1/2/5/6): every output row of `destination`
// is the weighted sum of the source rows its window names.
void verticalPass(const void* source, uint32_t sourcePitch, const SurfaceDescriptor& destination,
                  const WeightTables& weights);

// Stands for rotating left, filtering the rotated image and rotating right:
// resamples every row of `source` (sourceWidth pixels, destination.height
// rows) to destination.width pixels. Output column c is the rotated pass's
// output row width - 1 - c and takes its taps from the mirrored columns, in
// the kernels' order.
void horizontalPass(const void* source, uint32_t sourcePitch, uint32_t sourceWidth,
                    const SurfaceDescriptor& destination, const WeightTables& weights);

// Stands for the four steps of one plane: vertical filter, rotate left,
// filter, rotate right. Both passes run row band by row band, so that the
// intermediate image (kept at the sample precision, as the kernels keep it)
// never leaves the cache and needs no rotation.
void resizePlane(const SurfaceDescriptor& source, const SurfaceDescriptor& destination, const WeightTables& vertical,
                 const WeightTables& horizontal);

}  // namespace quor::native
