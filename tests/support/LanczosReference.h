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

// Resizes to dstWidth x dstHeight in double precision, columns first. With a
// storedMaximum the intermediate image is stored as the device stores it:
// rounded and clamped to 0..storedMaximum.
ReferenceImage lanczosResize(const ReferenceImage& source, uint32_t dstWidth, uint32_t dstHeight,
                             uint32_t storedMaximum = 0);

// The sample rounded to the nearest level and clamped to 0..maxValue.
uint32_t toLevel(double sample, uint32_t maxValue);

}  // namespace quor_test
