// An independent double-precision reference of the separable three-lobe
// Lanczos resize, for comparing results of the GPU pipeline.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quor_test {

// An image of `channels` interleaved samples per pixel, row after row, no padding.
struct ReferenceImage {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t channels = 1;
    std::vector<double> samples;

    double at(uint32_t x, uint32_t y, uint32_t c) const { return samples[(std::size_t{y} * width + x) * channels + c]; }
};

// Resizes in double precision (no intermediate rounding) to dstWidth x dstHeight.
ReferenceImage lanczosResize(const ReferenceImage& source, uint32_t dstWidth, uint32_t dstHeight);

// The sample rounded to the nearest level and clamped to 0..maxValue.
uint32_t toLevel(double sample, uint32_t maxValue);

}  // namespace quor_test
