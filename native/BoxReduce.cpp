// The column sums are Highway's vector code, compiled once per instruction
// set (foreach_target) and picked for the CPU at run time; the rest is plain
// loops over chunks of a destination row whose column sums stay in the
// cache, with the means in the kernel's rule (lanczos::boxMean).
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "native/BoxReduce.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "lanczos/BoxMean.h"
#include "native/BoxReduce.h"
#include "native/RowBlocks.h"

HWY_BEFORE_NAMESPACE();
namespace quor::native::box {
namespace HWY_NAMESPACE {

namespace hn = hwy::HWY_NAMESPACE;

// Adds `rows` source rows from `line` on (`pitch` bytes apart) into the
// column sums, the first row assigned: one widening addition a sample, a
// vector at a time.
template <typename Sample, typename Column>
HWY_INLINE void sumColumns(const Sample* line, size_t pitch, uint32_t rows, size_t units, Column* columns)
{
    const hn::ScalableTag<Column> dc;
    const hn::Rebind<Sample, decltype(dc)> ds;
    const size_t lanes = hn::Lanes(dc);
    const size_t whole = units / lanes * lanes;
    for (size_t u = 0; u < whole; u += lanes) hn::StoreU(hn::PromoteTo(dc, hn::LoadU(ds, line + u)), dc, columns + u);
    for (size_t u = whole; u < units; ++u) columns[u] = line[u];
    for (uint32_t y = 1; y < rows; ++y) {
        line = reinterpret_cast<const Sample*>(reinterpret_cast<const uint8_t*>(line) + pitch);
        for (size_t u = 0; u < whole; u += lanes)
            hn::StoreU(hn::Add(hn::LoadU(dc, columns + u), hn::PromoteTo(dc, hn::LoadU(ds, line + u))), dc, columns + u);
        for (size_t u = whole; u < units; ++u) columns[u] = static_cast<Column>(columns[u] + line[u]);
    }
}

void SumColumns8To16(const uint8_t* line, size_t pitch, uint32_t rows, size_t units, uint16_t* columns)
{
    sumColumns(line, pitch, rows, units, columns);
}
void SumColumns8To32(const uint8_t* line, size_t pitch, uint32_t rows, size_t units, uint32_t* columns)
{
    sumColumns(line, pitch, rows, units, columns);
}
void SumColumns16To32(const uint16_t* line, size_t pitch, uint32_t rows, size_t units, uint32_t* columns)
{
    sumColumns(line, pitch, rows, units, columns);
}

}  // namespace HWY_NAMESPACE
}  // namespace quor::native::box
HWY_AFTER_NAMESPACE();

#if HWY_ONCE

namespace quor::native {

namespace box {

HWY_EXPORT(SumColumns8To16);
HWY_EXPORT(SumColumns8To32);
HWY_EXPORT(SumColumns16To32);

}  // namespace box

namespace {

// Source pixels whose column sums one pass keeps: at most 24 KiB of sums for
// RGB8, so that they stay in the first-level cache while the box's rows add
// into them.
constexpr uint32_t kChunkPixels = 2048;

// The column sums of the sample and sum types the reduction takes, on the best vectors the CPU has.
void sumColumns(const uint8_t* line, size_t pitch, uint32_t rows, size_t units, uint16_t* columns)
{
    HWY_DYNAMIC_DISPATCH(box::SumColumns8To16)(line, pitch, rows, units, columns);
}
void sumColumns(const uint8_t* line, size_t pitch, uint32_t rows, size_t units, uint32_t* columns)
{
    HWY_DYNAMIC_DISPATCH(box::SumColumns8To32)(line, pitch, rows, units, columns);
}
void sumColumns(const uint16_t* line, size_t pitch, uint32_t rows, size_t units, uint32_t* columns)
{
    HWY_DYNAMIC_DISPATCH(box::SumColumns16To32)(line, pitch, rows, units, columns);
}

// Where the boxes of a row lie: box `pixel` covers source columns
// first(pixel) ... end(pixel) - 1, the first box `skip` columns short.
struct Boxes {
    uint32_t width, height, skip, sourceWidth;

    uint32_t first(uint32_t pixel) const { return pixel == 0 ? 0 : pixel * width - skip; }
    uint32_t end(uint32_t pixel) const { return std::min(sourceWidth, (pixel + 1) * width - skip); }
};

// The boxes of destination row `row` from destination pixel `first` to `end`:
// the box's rows are summed column by column, then each box adds its
// columns. Column holds a column of the box and Sum a whole box, 16 or 32
// bits where they cannot overflow.
template <typename Sample, uint32_t Channels, typename Column, typename Sum>
void reduceChunk(const Plane& src, const Plane& dst, const Boxes& boxes, uint32_t row, uint32_t first, uint32_t end,
                 Column* columns)
{
    const uint32_t y0 = row * boxes.height, y1 = std::min(src.height, y0 + boxes.height);
    const uint32_t x0 = boxes.first(first), x1 = boxes.end(end - 1);
    sumColumns(src.row<const Sample>(y0) + size_t{x0} * Channels, src.pitch, y1 - y0, size_t{x1 - x0} * Channels,
               columns);

    Sample* out = dst.row<Sample>(row);
    const lanczos::BoxDivisor whole(boxes.width * (y1 - y0));
    for (uint32_t pixel = first; pixel < end; ++pixel) {
        const uint32_t begin = boxes.first(pixel), stop = boxes.end(pixel);
        const Column* box = columns + size_t{begin - x0} * Channels;
        Sum sums[Channels] = {};
        for (uint32_t x = 0; x < stop - begin; ++x)
            for (uint32_t c = 0; c < Channels; ++c) sums[c] += box[size_t{x} * Channels + c];
        // Only the first and the last box of a row can be narrower.
        const lanczos::BoxDivisor divisor =
            stop - begin == boxes.width ? whole : lanczos::BoxDivisor((stop - begin) * (y1 - y0));
        for (uint32_t c = 0; c < Channels; ++c)
            out[size_t{pixel} * Channels + c] = static_cast<Sample>(divisor.mean(sums[c]));
    }
}

template <typename Sample, uint32_t Channels, typename Column, typename Sum>
void reduce(const Plane& src, const Plane& dst, const Boxes& boxes)
{
    // Whole boxes per chunk, at least one.
    const uint32_t chunk = std::max(1u, kChunkPixels / boxes.width);
    const size_t sourceBytes = size_t{boxes.height} * src.width * Channels * sizeof(Sample);
    forRowBlocks(dst.height, sourceBytes, [&](uint32_t begin, uint32_t end) {
        std::vector<Column> columns(size_t{std::min(chunk * boxes.width, src.width)} * Channels);
        for (uint32_t row = begin; row < end; ++row) {
            for (uint32_t first = 0; first < dst.width; first += chunk) {
                reduceChunk<Sample, Channels, Column, Sum>(src, dst, boxes, row, first,
                                                           std::min(dst.width, first + chunk), columns.data());
            }
        }
    });
}

// Samples above the format's maximum stay possible (the kernel sums them as they are).
template <typename Sample, uint32_t Channels>
void reduce(const Plane& src, const Plane& dst, const Boxes& boxes)
{
    constexpr uint64_t kTop = std::numeric_limits<Sample>::max();
    const uint64_t column = boxes.height * kTop, box = column * boxes.width;
    // 8-bit columns widen to 16 bits where a box column fits them; 16-bit ones always to 32.
    if constexpr (sizeof(Sample) == 1) {
        if (column <= UINT16_MAX) {
            reduce<Sample, Channels, uint16_t, uint32_t>(src, dst, boxes);
            return;
        }
    }
    if (box <= UINT32_MAX) {
        reduce<Sample, Channels, uint32_t, uint32_t>(src, dst, boxes);
    } else {
        // A column of 65535 samples of 65535 still fits 32 bits.
        reduce<Sample, Channels, uint32_t, uint64_t>(src, dst, boxes);
    }
}

}  // namespace

void boxReduce(const Plane& source, const Plane& destination, const SampleLayout& layout, uint32_t boxWidth,
               uint32_t boxHeight, uint32_t skip)
{
    if (destination.width == 0 || destination.height == 0) return;
    const Boxes boxes{boxWidth, boxHeight, skip, source.width};
    if (layout.unitsPerPixel == 3) {
        reduce<uint8_t, 3>(source, destination, boxes);
    } else if (layout.sampleBytes == 1) {
        reduce<uint8_t, 1>(source, destination, boxes);
    } else {
        reduce<uint16_t, 1>(source, destination, boxes);
    }
}

}  // namespace quor::native

#endif  // HWY_ONCE
