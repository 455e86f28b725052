// Plain loops that the compiler vectorises, over chunks of a destination row
// whose column sums stay in the cache; the means in the kernel's rule
// (lanczos::boxMean).
#include "native/BoxReduce.h"

#include <algorithm>
#include <cstddef>
#include <limits>
#include <vector>

#include "lanczos/BoxMean.h"
#include "native/RowBlocks.h"

namespace quor::native {

namespace {

// Source pixels whose column sums one pass keeps: at most 24 KiB of sums for
// RGB8, so that they stay in the first-level cache while the box's rows add
// into them.
constexpr uint32_t kChunkPixels = 2048;

// Adds `rows` source rows from `line` on (`pitch` bytes apart) into the
// column sums, the first row assigned: one widening addition a sample, a
// vector at a time, on the widest vectors the CPU has.
template <typename Sample, typename Column>
__attribute__((target_clones("arch=x86-64-v4", "avx2", "default"))) void sumColumns(const Sample* line, size_t pitch,
                                                                               uint32_t rows, size_t units,
                                                                               Column* columns)
{
    for (size_t u = 0; u < units; ++u) columns[u] = line[u];
    for (uint32_t y = 1; y < rows; ++y) {
        line = reinterpret_cast<const Sample*>(reinterpret_cast<const uint8_t*>(line) + pitch);
        for (size_t u = 0; u < units; ++u) columns[u] = static_cast<Column>(columns[u] + line[u]);
    }
}

// The boxes of destination row `row` from destination pixel `first` to `end`:
// the box's rows are summed column by column, then each box adds its
// columns. Column holds a column of the box and Sum a whole box, 16 or 32
// bits where they cannot overflow.
template <typename Sample, uint32_t Channels, typename Column, typename Sum>
void reduceChunk(const Plane& src, const Plane& dst, uint32_t boxWidth, uint32_t boxHeight, uint32_t row,
                 uint32_t first, uint32_t end, Column* columns)
{
    const uint32_t y0 = row * boxHeight, y1 = std::min(src.height, y0 + boxHeight);
    const uint32_t x0 = first * boxWidth, x1 = std::min(src.width, end * boxWidth);
    sumColumns(src.row<const Sample>(y0) + size_t{x0} * Channels, src.pitch, y1 - y0, size_t{x1 - x0} * Channels,
               columns);

    Sample* out = dst.row<Sample>(row);
    const lanczos::BoxDivisor whole(boxWidth * (y1 - y0));
    for (uint32_t pixel = first; pixel < end; ++pixel) {
        const uint32_t begin = pixel * boxWidth, stop = std::min(src.width, begin + boxWidth);
        const Column* box = columns + size_t{begin - x0} * Channels;
        Sum sums[Channels] = {};
        for (uint32_t x = 0; x < stop - begin; ++x)
            for (uint32_t c = 0; c < Channels; ++c) sums[c] += box[size_t{x} * Channels + c];
        // Only the last box of a row can be narrower.
        const lanczos::BoxDivisor divisor = stop - begin == boxWidth ? whole : lanczos::BoxDivisor((stop - begin) * (y1 - y0));
        for (uint32_t c = 0; c < Channels; ++c)
            out[size_t{pixel} * Channels + c] = static_cast<Sample>(divisor.mean(sums[c]));
    }
}

template <typename Sample, uint32_t Channels, typename Column, typename Sum>
void reduce(const Plane& src, const Plane& dst, uint32_t boxWidth, uint32_t boxHeight)
{
    // Whole boxes per chunk, at least one.
    const uint32_t chunk = std::max(1u, kChunkPixels / boxWidth);
    const size_t sourceBytes = size_t{boxHeight} * src.width * Channels * sizeof(Sample);
    forRowBlocks(dst.height, sourceBytes, [&](uint32_t begin, uint32_t end) {
        std::vector<Column> columns(size_t{std::min(chunk * boxWidth, src.width)} * Channels);
        for (uint32_t row = begin; row < end; ++row) {
            for (uint32_t first = 0; first < dst.width; first += chunk) {
                reduceChunk<Sample, Channels, Column, Sum>(src, dst, boxWidth, boxHeight, row, first,
                                                   std::min(dst.width, first + chunk), columns.data());
            }
        }
    });
}

// Samples above the format's maximum stay possible (the kernel sums them as they are).
template <typename Sample, uint32_t Channels>
void reduce(const Plane& src, const Plane& dst, uint32_t boxWidth, uint32_t boxHeight)
{
    constexpr uint64_t kTop = std::numeric_limits<Sample>::max();
    const uint64_t column = boxHeight * kTop, box = column * boxWidth;
    if (column <= UINT16_MAX) {
        reduce<Sample, Channels, uint16_t, uint32_t>(src, dst, boxWidth, boxHeight);
    } else if (box <= UINT32_MAX) {
        reduce<Sample, Channels, uint32_t, uint32_t>(src, dst, boxWidth, boxHeight);
    } else {
        // A column of 65535 samples of 65535 still fits 32 bits.
        reduce<Sample, Channels, uint32_t, uint64_t>(src, dst, boxWidth, boxHeight);
    }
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
