// Plain loops that the compiler vectorises: the rows of a box are summed
// column by column (the widening additions run a vector at a time), then each
// box adds its columns and divides, in the kernel's exact integer rule.
#include "native/BoxReduce.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "lanczos/BoxMean.h"
#include "native/RowBlocks.h"

namespace quor::native {

namespace {

template <typename Sample, uint32_t Channels>
void reduceRows(const Plane& src, const Plane& dst, uint32_t boxWidth, uint32_t boxHeight, uint32_t begin,
                uint32_t end)
{
    const size_t units = size_t{src.width} * Channels;
    // A box row of 65535 samples of 65535 still fits 32 bits.
    std::vector<uint32_t> columns(units);
    for (uint32_t row = begin; row < end; ++row) {
        const uint32_t y0 = row * boxHeight, y1 = std::min(src.height, y0 + boxHeight);
        const Sample* first = src.row<const Sample>(y0);
        for (size_t u = 0; u < units; ++u) columns[u] = first[u];
        for (uint32_t y = y0 + 1; y < y1; ++y) {
            const Sample* line = src.row<const Sample>(y);
            for (size_t u = 0; u < units; ++u) columns[u] += line[u];
        }

        Sample* out = dst.row<Sample>(row);
        for (uint32_t pixel = 0; pixel < dst.width; ++pixel) {
            const uint32_t x0 = pixel * boxWidth, x1 = std::min(src.width, x0 + boxWidth);
            const uint32_t count = (x1 - x0) * (y1 - y0);
            for (uint32_t c = 0; c < Channels; ++c) {
                uint64_t sum = 0;
                for (uint32_t x = x0; x < x1; ++x) sum += columns[size_t{x} * Channels + c];
                out[size_t{pixel} * Channels + c] = static_cast<Sample>(lanczos::boxMean(sum, count));
            }
        }
    }
}

template <typename Sample, uint32_t Channels>
void reduce(const Plane& src, const Plane& dst, uint32_t boxWidth, uint32_t boxHeight)
{
    const size_t sourceBytes = size_t{boxHeight} * src.width * Channels * sizeof(Sample);
    forRowBlocks(dst.height, sourceBytes, [&](uint32_t begin, uint32_t end) {
        reduceRows<Sample, Channels>(src, dst, boxWidth, boxHeight, begin, end);
    });
}

}  // namespace

void boxReduce(const Plane& source, const Plane& destination, const SampleLayout& layout, uint32_t boxWidth,
               uint32_t boxHeight)
{
    if (destination.width == 0 || destination.height == 0) return;
    if (layout.unitsPerPixel == 3) {
        reduce<uint8_t, 3>(source, destination, boxWidth, boxHeight);
    } else if (layout.sampleBytes == 1) {
        reduce<uint8_t, 1>(source, destination, boxWidth, boxHeight);
    } else {
        reduce<uint16_t, 1>(source, destination, boxWidth, boxHeight);
    }
}

}  // namespace quor::native
