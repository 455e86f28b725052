// Highway compiles the vector code below once per instruction set
// (foreach_target) and picks the best one the CPU has at run time.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "native/FilterPasses.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/aligned_allocator.h>
#include <hwy/cache_control.h>
#include <hwy/highway.h>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "native/FilterPasses.h"
#include "lanczos/LanczosArithmetic.h"
#include "lanczos/PremultipliedSamples.h"
#include "native/PremultipliedSamples.h"

#ifndef QUOR_NATIVE_FILTER_PASSES_ONCE
#define QUOR_NATIVE_FILTER_PASSES_ONCE

namespace quor::native::filter {

enum class Steps { Vertical, Horizontal, Both };

// One call: which steps, on which planes, with which tables. For Horizontal,
// src is the intermediate itself; for Both, the vertical pass's output
// exists only band by band.
struct Job {
    Steps steps;
    SampleLayout layout;
    Plane src;
    Plane dst;
    WeightTables vertical;
    WeightTables horizontal;
};

// A thread's band buffer of floats, grown on demand and aligned to the cache
// line: a vector access that straddles two lines costs two, and the filter
// loops make one per multiply-add. Zeroed when grown: the unused lanes of a
// last, partial band read floats that no row wrote.
class Scratch {
public:
    float* floats(size_t count)
    {
        if (count > size_) {
            data_ = hwy::AllocateAligned<float>(count);
            if (!data_) throw std::bad_alloc();
            std::fill_n(data_.get(), count, 0.0f);
            size_ = count;
        }
        return data_.get();
    }

private:
    hwy::AlignedFreeUniquePtr<float[]> data_;
    size_t size_ = 0;
};

// Output rows of one task of the scalar path: enough to amortise the task,
// few enough to share the work between the cores on small images.
constexpr uint32_t kScalarRows = 8;

// ------------------------------------------------------------ scalar path
// For CPUs without fused multiply-add: std::fma rounds once everywhere, so
// these loops give the kernels' bytes on any target.

// Rows of premultiplied 16-bit outputs (`rows` rows of `units` samples, packed)
// as straight 8-bit pixels into the destination from row y0 on.
inline void writeStraight(const std::vector<uint16_t>& premultiplied, const Job& job, uint32_t y0, uint32_t rows)
{
    const uint32_t upp = job.layout.unitsPerPixel, width = job.dst.width;
    const Plane from{const_cast<uint16_t*>(premultiplied.data()), size_t{2} * upp * width, width, rows};
    const Plane to{job.dst.row<uint8_t>(y0), job.dst.pitch, width, rows};
    unpremultiplyPixels(from, upp, to);
}

// Unit u of an 8-bit source row with straight alpha, premultiplied: the
// pixel's alpha is its last unit.
inline float premultipliedUnit(const uint8_t* line, size_t u, uint32_t upp)
{
    const lanczos::AlphaDepth depth = lanczos::alphaDepth(1);
    const uint32_t alpha = line[u - u % upp + upp - 1];
    return float(u % upp == upp - 1 ? lanczos::premultipliedAlpha(alpha, depth)
                                    : lanczos::premultipliedColour(line[u], alpha, depth));
}

// Output row o of the vertical kernels, into `out` (units samples).
template <typename Sample, typename Out>
void verticalRowScalar(const Job& job, uint32_t o, Out* out, std::vector<float>& acc)
{
    const size_t units = size_t{job.layout.unitsPerPixel} * job.src.width;
    const WeightTables& t = job.vertical;
    const int first = t.first[o], end = t.end[o];
    const float* w = t.weights + size_t{o} * t.taps;
    acc.assign(units, 0.0f);
    // Taps in increasing source row, each sample its own accumulator.
    for (int s = first; s < end; ++s) {
        const Sample* line = job.src.row<const Sample>(static_cast<uint32_t>(s));
        if constexpr (sizeof(Sample) == 1) {
            if (job.layout.premultiplied) {
                for (size_t u = 0; u < units; ++u)
                    acc[u] = lanczos::multiplyAdd(w[s - first], premultipliedUnit(line, u, job.layout.unitsPerPixel), acc[u]);
                continue;
            }
        }
        for (size_t u = 0; u < units; ++u) acc[u] = lanczos::multiplyAdd(w[s - first], float(line[u]), acc[u]);
    }
    for (size_t u = 0; u < units; ++u) out[u] = lanczos::toSample<Out>(acc[u], job.layout.maxValue);
}

// One row through the rotated pass: output pixel c is the rotated image's
// output row dstWidth - 1 - c, whose tap s is source pixel srcWidth - 1 - s.
template <typename Sample>
void horizontalRowScalar(const Job& job, const Sample* in, Sample* out)
{
    const uint32_t upp = job.layout.unitsPerPixel;
    const WeightTables& t = job.horizontal;
    const uint32_t srcWidth = job.src.width, dstWidth = job.dst.width;
    for (uint32_t c = 0; c < dstWidth; ++c) {
        const uint32_t o = dstWidth - 1 - c;
        const int first = t.first[o], end = t.end[o];
        const float* w = t.weights + size_t{o} * t.taps;
        for (uint32_t ch = 0; ch < upp; ++ch) {
            float acc = 0.0f;
            for (int s = first; s < end; ++s) {
                const size_t x = srcWidth - 1 - static_cast<uint32_t>(s);
                acc = lanczos::multiplyAdd(w[s - first], float(in[x * upp + ch]), acc);
            }
            out[size_t{c} * upp + ch] = lanczos::toSample<Sample>(acc, job.layout.maxValue);
        }
    }
}

// Sample: of the source; Out: of the outputs (16-bit when premultiplied).
template <typename Sample, typename Out = Sample>
void runScalar(const Job& job)
{
    const uint32_t rows = job.dst.height;
    tbb::parallel_for(tbb::blocked_range<uint32_t>(0, rows, kScalarRows), [&](const tbb::blocked_range<uint32_t>& band) {
        std::vector<float> acc;
        std::vector<Out> intermediate(size_t{job.layout.unitsPerPixel} * job.src.width);
        std::vector<uint16_t> premultiplied;
        for (uint32_t y = band.begin(); y != band.end(); ++y) {
            switch (job.steps) {
            case Steps::Vertical: verticalRowScalar<Sample>(job, y, job.dst.row<Out>(y), acc); break;
            case Steps::Horizontal: horizontalRowScalar(job, job.src.row<const Out>(y), job.dst.row<Out>(y)); break;
            case Steps::Both:
                verticalRowScalar<Sample>(job, y, intermediate.data(), acc);
                if constexpr (sizeof(Out) == 2) {
                    if (job.layout.premultiplied) {
                        premultiplied.resize(size_t{job.layout.unitsPerPixel} * job.dst.width);
                        horizontalRowScalar(job, intermediate.data(), premultiplied.data());
                        writeStraight(premultiplied, job, y, 1);
                        break;
                    }
                }
                horizontalRowScalar(job, intermediate.data(), job.dst.row<Out>(y));
                break;
            }
        }
    });
}

}  // namespace quor::native::filter

#endif  // QUOR_NATIVE_FILTER_PASSES_ONCE

HWY_BEFORE_NAMESPACE();
namespace quor::native::filter {
namespace HWY_NAMESPACE {

namespace hn = hwy::HWY_NAMESPACE;

// Highway's MulAdd is one fused, singly rounded operation only where the
// instruction set has FMA (AVX2 and the AVX-512 targets on x86); elsewhere it
// multiplies and adds, rounding twice. Those targets take the scalar path.
#if HWY_ARCH_X86 && HWY_TARGET <= HWY_AVX2
constexpr bool kFusedMulAdd = true;
#else
constexpr bool kFusedMulAdd = false;
#endif

using DF = hn::ScalableTag<float>;
using DI = hn::RebindToSigned<DF>;
using VF = hn::Vec<DF>;
using VI = hn::Vec<DI>;

template <typename Sample>
HWY_INLINE VF loadSamples(const Sample* p)
{
    const DF df;
    const DI di;
    const hn::Rebind<Sample, DF> ds;
    return hn::ConvertTo(df, hn::PromoteTo(di, hn::LoadU(ds, p)));
}

// lanczos::toSample on every lane, as floats: + 0.5; not above 0 (NaN
// included) gives 0, at or above maxValue gives maxValue, the rest is
// truncated.
HWY_INLINE VF toSamples(VF acc, VF maxValue)
{
    const DF df;
    const VF v = hn::Add(acc, hn::Set(df, 0.5f));
    return hn::Trunc(hn::Min(hn::IfThenElseZero(hn::Gt(v, hn::Zero(df)), v), maxValue));
}

// Stores N whole numbers from 0 to the sample's maximum as samples. Plus
// 2^23, such a number is exact and sits in the low bits of the mantissa: one
// addition and dropping the high bytes stand for a conversion to integers and
// a narrowing.
template <typename Sample>
HWY_INLINE void storeSamples(VF samples, Sample* to)
{
    const DF df;
    const hn::RebindToUnsigned<DF> du;
    const hn::Rebind<Sample, decltype(du)> ds;
    const VF biased = hn::Add(samples, hn::Set(df, 8388608.0f));
    hn::StoreU(hn::TruncateTo(ds, hn::BitCast(du, biased)), ds, to);
}

// Writes vertical outputs as samples into the rows of the destination, the
// `units` samples of a row and nothing past them.
template <typename Sample>
struct RowSink {
    const Plane& dst;
    uint32_t row0;
    size_t units;

    HWY_INLINE void vector(size_t r, size_t u, VF acc, VF maxValues) const
    {
        if (u >= units) return;
        const DF df;
        Sample* const to = dst.row<Sample>(row0 + uint32_t(r)) + u;
        if (u + hn::Lanes(df) <= units) {
            storeSamples(toSamples(acc, maxValues), to);
            return;
        }
        HWY_ALIGN float samples[hn::MaxLanes(DF())];
        hn::Store(toSamples(acc, maxValues), df, samples);
        for (size_t k = 0; k < units - u; ++k) to[k] = static_cast<Sample>(samples[k]);
    }
    HWY_INLINE void flush(size_t) const {}
};

// The N x N floats of `tile` (row r at tile + r * stride) transposed into
// `out` (column k at out + k * N): log2(N) rounds of even/odd unzipping.
// (Called unqualified, so that only the targets that use it need the ops.)
template <class D>
HWY_INLINE void transpose(D df, const float* tile, size_t stride, float* out)
{
    constexpr size_t n = hn::MaxLanes(D());
    hn::Vec<D> rows[n];
#pragma GCC unroll 16
    for (size_t r = 0; r < n; ++r) rows[r] = hn::LoadU(df, tile + r * stride);
    for (size_t round = 1; round < n; round *= 2) {
        hn::Vec<D> next[n];
#pragma GCC unroll 16
        for (size_t i = 0; i < n / 2; ++i) {
            next[i] = ConcatEven(df, rows[2 * i + 1], rows[2 * i]);
            next[i + n / 2] = ConcatOdd(df, rows[2 * i + 1], rows[2 * i]);
        }
#pragma GCC unroll 16
        for (size_t i = 0; i < n; ++i) rows[i] = next[i];
    }
#pragma GCC unroll 16
    for (size_t k = 0; k < n; ++k) hn::StoreU(rows[k], df, out + k * n);
}

// Vectors of units that a block of vertical outputs accumulates side by side:
// enough independent multiply-adds to cover their latency.
constexpr size_t kBlock = 8;

// Writes vertical outputs, rounded to samples, into the column-major band
// buffer (columns[u * N + r]: row r of the band in lane r) that the
// horizontal step reads: a block's rows gather in `tile` (N rows of kBlock N
// floats), then turn into columns. The buffer has room for whole chunks: the
// units past the row's end are written and never read. (A template on the
// vectors, so that only the targets that use it need the transposition.)
template <class D>
struct ColumnSink {
    float* columns;
    float* tile;

    static size_t stride() { return kBlock * hn::Lanes(D()); }

    HWY_INLINE void vector(size_t r, size_t u, hn::Vec<D> acc, hn::Vec<D> maxValues) const
    {
        hn::StoreU(toSamples(acc, maxValues), D(), tile + r * stride() + u % stride());
    }
    HWY_INLINE void flush(size_t u) const
    {
        const size_t n = hn::Lanes(D());
        for (size_t v = 0; v < kBlock; ++v) {
            const size_t at = u + v * n;
            transpose(D(), tile + at % stride(), stride(), columns + at * n);
        }
    }
};

// Units of the source rows staged at a time: the band's staged rows of one
// chunk (about 90 rows of 512 bytes when shrinking by 4) stay in the first-level
// cache while its outputs accumulate.
constexpr size_t kChunk = 128;

// Units ahead of a chunk that its staging prefetches: the chunk after next.
constexpr size_t kAhead = 2 * kChunk;

// Units rounded up to whole chunks.
inline size_t wholeChunks(size_t units) { return (units + kChunk - 1) / kChunk * kChunk; }

// Vertical outputs of `rows` rows from o0 on, for the kBlock vectors of units
// from u on, from the staged source rows (row s at staged + (s - low) *
// kChunk): every output sample accumulates its taps in increasing source row
// with fused multiply-adds, as the kernels' threads do.
template <class Sink, class Staging>
HWY_INLINE void verticalBlock(const Job& job, uint32_t o0, uint32_t rows, int low, const float* staged, size_t u,
                              const Sink& sink, Staging& staging)
{
    const DF df;
    const size_t n = hn::Lanes(df);
    const WeightTables& t = job.vertical;
    const VF maxValues = hn::Set(df, float(job.layout.maxValue));
    for (uint32_t r = 0; r < rows; ++r) {
        const uint32_t o = o0 + r;
        const int first = t.first[o], end = t.end[o];
        const float* w = t.weights + size_t{o} * t.taps;
        staging.cover(first, end);
        VF acc[kBlock];
#pragma GCC unroll 8
        for (size_t v = 0; v < kBlock; ++v) acc[v] = hn::Zero(df);
        for (int s = first; s < end; ++s) {
            const VF weight = hn::Set(df, w[s - first]);
            const float* from = staged + size_t(s - low) * kChunk;
#pragma GCC unroll 8
            for (size_t v = 0; v < kBlock; ++v) acc[v] = hn::MulAdd(weight, hn::LoadU(df, from + v * n), acc[v]);
        }
#pragma GCC unroll 8
        for (size_t v = 0; v < kBlock; ++v) sink.vector(r, u + v * n, acc[v], maxValues);
    }
    sink.flush(u);
}

// Each lane's pixel alpha: the last lane of its pixel of 2 or 4 lanes.
// (DupOdd called unqualified, so that only the targets that use it need it.)
template <class V>
HWY_INLINE V pixelAlpha(V v, uint32_t upp)
{
    return upp == 4 ? hn::Broadcast<3>(v) : DupOdd(v);
}

// The band's source rows of one chunk of units as floats (row s at staged +
// (s - low) * kChunk), converted as the output rows come to need them: so the
// conversions, which wait for the source, run among the multiply-adds instead
// of in one burst before them.
template <typename Sample>
class StagedChunk {
public:
    StagedChunk(const Plane& src, const SampleLayout& layout, int low, float* staged, size_t u0, size_t units)
        : src_(src), layout_(layout), low_(low), staged_(staged), u0_(u0), width_(std::min(kChunk, units - u0)),
          units_(units)
    {
    }

    // Rows [first, end) are staged from here on.
    HWY_INLINE void cover(int first, int end)
    {
        if (first >= end) return;
        if (from_ >= to_) {
            stage(first, end);
            from_ = first;
            to_ = end;
            return;
        }
        if (first < from_) stage(first, from_);
        if (end > to_) stage(to_, end);
        from_ = std::min(from_, first);
        to_ = std::max(to_, end);
    }

private:
    void stage(int first, int end) const
    {
        const DF df;
        const size_t n = hn::Lanes(df);
        for (int s = first; s < end; ++s) {
            const Sample* line = src_.row<const Sample>(static_cast<uint32_t>(s)) + u0_;
            float* into = staged_ + size_t(s - low_) * kChunk;
            // The row's chunk after next is on its way while this one is
            // used: fetched one chunk ahead, it came too late, since the
            // walk down some 75 rows a chunk defeats the hardware's stream
            // prefetchers and a chunk's work is shorter than the fetches.
            if (u0_ + kAhead < units_) {
                const size_t ahead = std::min(kChunk, units_ - u0_ - kAhead) * sizeof(Sample);
                for (size_t b = 0; b < ahead; b += 64) hwy::Prefetch(reinterpret_cast<const uint8_t*>(line + kAhead) + b);
            }
            if constexpr (sizeof(Sample) == 1) {
                if (layout_.premultiplied) {
                    stagePremultiplied(line, into);
                    continue;
                }
            }
            size_t k = 0;
            for (; k + n <= width_; k += n) hn::StoreU(loadSamples(line + k), df, into + k);
            for (; k < width_; ++k) into[k] = float(line[k]);
        }
    }

    // The chunk (whole pixels: it starts on a multiple of kChunk) as
    // premultiplied values. A vector holds whole pixels; each colour lane is
    // multiplied by its pixel's alpha, taken from the pixel's last lane. With
    // t = colour x alpha, the kernels' (257 t + 127) / 255 is t x 257/255
    // rounded to the nearest whole number: its fraction is a multiple of
    // 1/255, at least 1/510 from a half, and 257/255 rounded to float moves
    // the product by less than 3.1e-5. One fused multiply-add adds 1.5 x 2^23,
    // where floats are whole numbers, and so rounds it once to the nearest;
    // subtracting that again is exact. The alpha lane, a colour of 255 at its
    // alpha, keeps its value and is scaled by 255 x 257/255 = 257 instead.
    HWY_INLINE void stagePremultiplied(const Sample* line, float* into) const
    {
        const DF df;
        const DI di;
        const size_t n = hn::Lanes(df);
        const uint32_t upp = layout_.unitsPerPixel;
        const auto alphaLanes =
            hn::Eq(hn::And(hn::Iota(di, 0), hn::Set(di, int32_t(upp - 1))), hn::Set(di, int32_t(upp - 1)));
        const auto colourLanes = hn::RebindMask(df, hn::Not(alphaLanes));
        const VF scales = hn::IfThenElse(hn::RebindMask(df, alphaLanes), hn::Set(df, 257.0f), hn::Set(df, 257.0f / 255.0f));
        const VF wholeNumbers = hn::Set(df, 12582912.0f);
        size_t k = 0;
        for (; k + n <= width_; k += n) {
            const VF v = loadSamples(line + k);
            const VF product = hn::IfThenElse(colourLanes, hn::Mul(v, pixelAlpha(v, upp)), v);
            hn::StoreU(hn::Sub(hn::MulAdd(product, scales, wholeNumbers), wholeNumbers), df, into + k);
        }
        for (; k < width_; ++k) into[k] = premultipliedUnit(line, k, upp);
    }

    const Plane& src_;
    const SampleLayout& layout_;
    int low_;
    float* staged_;
    size_t u0_, width_, units_;
    int from_ = 0, to_ = 0;  // the rows staged so far
};

// Output rows o0 ... o0 + rows - 1 of the vertical kernels, chunk by chunk of
// units: the source rows that the band's windows name are read row by row
// and converted to floats once per band. A row's last, partial block runs
// whole, on the stale floats past the row's end: lanes are independent, and
// the sinks drop the outputs of the units that do not exist.
template <typename Sample, class Sink>
void verticalBand(const Job& job, uint32_t o0, uint32_t rows, Scratch& scratch, const Sink& sink)
{
    const size_t n = hn::Lanes(DF());
    // Blocks start at multiples of kBlock N: ColumnSink's tile relies on it.
    static_assert(kChunk % (kBlock * hn::MaxLanes(DF())) == 0, "a chunk holds whole blocks");
    const size_t units = size_t{job.layout.unitsPerPixel} * job.src.width;
    const WeightTables& t = job.vertical;
    int low = t.first[o0], high = t.end[o0];
    for (uint32_t r = 1; r < rows; ++r) {
        low = std::min(low, t.first[o0 + r]);
        high = std::max(high, t.end[o0 + r]);
    }
    high = std::max(high, low);  // empty windows read nothing: their outputs are 0
    float* const staged = scratch.floats(size_t(high - low) * kChunk);

    for (size_t u0 = 0; u0 < units; u0 += kChunk) {
        const size_t width = std::min(kChunk, units - u0);
        StagedChunk<Sample> staging(job.src, job.layout, low, staged, u0, units);
        for (size_t k = 0; k < width; k += kBlock * n) {
            verticalBlock(job, o0, rows, low, staged + k, u0 + k, sink, staging);
        }
    }
}

// A source row as floats into lane `lane` of the column-major band buffer.
template <typename Sample>
void rowToColumns(const Sample* in, size_t units, float* columns, size_t lane)
{
    const DF df;
    const DI di;
    const size_t n = hn::Lanes(df);
    const VI stride = hn::Mul(hn::Iota(di, 0), hn::Set(di, static_cast<int32_t>(n)));
    size_t u = 0;
    for (; u + n <= units; u += n) {
        hn::ScatterIndex(loadSamples(in + u), df, columns, hn::Add(stride, hn::Set(di, static_cast<int32_t>(u * n + lane))));
    }
    for (; u < units; ++u) columns[u * n + lane] = float(in[u]);
}

// The rotated pass on the N rows of a band at once, one row per lane, for
// Group consecutive output pixels from c on that have the same tap count:
// output pixel c is the rotated output row o = dstWidth - 1 - c, its tap s
// the source pixel srcWidth - 1 - s, taken in increasing s. Outputs go to
// `out` as samples, column-major like the input.
template <int Upp, int Group>
HWY_INLINE void filterPixels(const Job& job, const float* columns, int c, float* out)
{
    const DF df;
    const DI di;
    const size_t n = hn::Lanes(df);
    const WeightTables& t = job.horizontal;
    const int srcLast = static_cast<int>(job.src.width) - 1;
    const int o = static_cast<int>(job.dst.width) - 1 - c;
    const int count = t.end[o] - t.first[o];
    VF acc[Group * Upp];
#pragma GCC unroll 12
    for (int a = 0; a < Group * Upp; ++a) acc[a] = hn::Zero(df);
    for (int k = 0; k < count; ++k) {
#pragma GCC unroll 4
        for (int m = 0; m < Group; ++m) {
            const VF weight = hn::Set(df, t.weights[size_t(o - m) * t.taps + size_t(k)]);
            const float* tap = columns + size_t(srcLast - (t.first[o - m] + k)) * Upp * n;
#pragma GCC unroll 3
            for (int ch = 0; ch < Upp; ++ch) {
                acc[m * Upp + ch] = hn::MulAdd(weight, hn::LoadU(df, tap + size_t(ch) * n), acc[m * Upp + ch]);
            }
        }
    }
    const VF maxValues = hn::Set(df, float(job.layout.maxValue));
#pragma GCC unroll 12
    for (int a = 0; a < Group * Upp; ++a) {
        hn::StoreU(toSamples(acc[a], maxValues), df, out + (size_t(c) * Upp + size_t(a)) * n);
    }
}

// Every output pixel of the band; groups of pixels with the same tap count
// run side by side so that their multiply-adds overlap.
template <int Upp>
void filterColumns(const Job& job, const float* columns, float* out)
{
    constexpr int kGroup = Upp == 1 ? 4 : 2;
    const WeightTables& t = job.horizontal;
    const int dstWidth = static_cast<int>(job.dst.width);
    int c = 0;
    for (; c + kGroup <= dstWidth; c += kGroup) {
        const int o = dstWidth - 1 - c;
        bool same = true;
        for (int m = 1; m < kGroup; ++m) same = same && t.end[o - m] - t.first[o - m] == t.end[o] - t.first[o];
        if (same) {
            filterPixels<Upp, kGroup>(job, columns, c, out);
        } else {
            for (int m = 0; m < kGroup; ++m) filterPixels<Upp, 1>(job, columns, c + m, out);
        }
    }
    for (; c < dstWidth; ++c) filterPixels<Upp, 1>(job, columns, c, out);
}

// Four units of 8-bit samples from unit k of the column-major outputs on, one
// byte each in every 32-bit lane (the first in the lowest byte): as the low
// bytes of the samples plus 2^23, where shifting by 8 or more drops the
// exponent.
HWY_INLINE hn::Vec<hn::RebindToUnsigned<DF>> fourBytes(const float* out, size_t k)
{
    const DF df;
    const hn::RebindToUnsigned<DF> du;
    const size_t n = hn::Lanes(df);
    const VF bias = hn::Set(df, 8388608.0f);
    const auto bits = [&](size_t i) { return hn::BitCast(du, hn::Add(hn::LoadU(df, out + (k + i) * n), bias)); };
    return hn::Or(hn::Or(hn::And(bits(0), hn::Set(du, 0xFFu)), hn::ShiftLeft<8>(bits(1))),
                  hn::Or(hn::ShiftLeft<16>(bits(2)), hn::ShiftLeft<24>(bits(3))));
}

// The column-major outputs (samples as floats) as the samples of the band's
// `rows` rows from y0 on: N units at a time turn into rows in registers. With
// 8-bit samples, four units pack into each lane first, so that a quarter of
// the data goes through the transposition, and the tiles of a cache line of
// units are written row by row: rows a multiple of 4 KiB apart share the
// cache's sets, and a line written in parts would leave between the parts.
template <typename Sample>
void columnsToRows(const float* out, size_t units, const Plane& dst, uint32_t y0, uint32_t rows)
{
    const DF df;
    constexpr size_t n = hn::MaxLanes(DF());
    size_t u = 0;
    if constexpr (sizeof(Sample) == 1 && (n == 8 || n == 16)) {
        const hn::RebindToUnsigned<DF> du;
        constexpr size_t kTiles = 64 / n;
        HWY_ALIGN uint32_t tiles[kTiles][(n * n + 3) / 4];  // row r: the n bytes from tiles[t] + r * n / 4 on
        while (u + n <= units) {
            size_t count = 0;
            for (; count < kTiles && u + (count + 1) * n <= units; ++count) {
                const size_t k = u + count * n;
                if constexpr (n == 16) {
                    hn::StoreInterleaved4(fourBytes(out, k), fourBytes(out, k + 4), fourBytes(out, k + 8),
                                          fourBytes(out, k + 12), du, tiles[count]);
                } else {
                    hn::StoreInterleaved2(fourBytes(out, k), fourBytes(out, k + 4), du, tiles[count]);
                }
            }
            uint8_t* to = dst.row<uint8_t>(y0) + u;
            for (uint32_t r = 0; r < rows; ++r, to += dst.pitch)
                for (size_t t = 0; t < count; ++t) std::memcpy(to + t * n, tiles[t] + r * n / 4, n);
            u += count * n;
        }
    } else {
        HWY_ALIGN float tile[n * n];
        for (; u + n <= units; u += n) {
            transpose(df, out + u * n, n, tile);
            for (uint32_t r = 0; r < rows; ++r) storeSamples(hn::Load(df, tile + r * n), dst.row<Sample>(y0 + r) + u);
        }
    }
    for (; u < units; ++u) {
        for (uint32_t r = 0; r < rows; ++r) dst.row<Sample>(y0 + r)[u] = static_cast<Sample>(out[u * n + r]);
    }
}

// The column-major premultiplied outputs of a band (whole numbers up to
// 65535) made straight 8-bit samples in place, as UnpremultiplyKernel does
// (lanczos::straightAlpha, lanczos::straightColour): each lane is a row, so a
// pixel's alpha is a vector of its own and no lane needs another's. Every
// value stays a whole number below 2^24, so that the float quotient's floor is
// the integer one; the alpha's (a + 128) / 257 is floor((a + 128.5) x 1/257),
// whose product misses by far less than the 1/514 that a + 128.5 keeps from a
// multiple of 257.
HWY_INLINE void straightenColumns(float* out, uint32_t pixels, uint32_t upp)
{
    const DF df;
    const size_t n = hn::Lanes(df);
    const VF maxValue = hn::Set(df, 255.0f), half = hn::Set(df, 0.5f), one = hn::Set(df, 1.0f);
    const VF halfScale = hn::Set(df, 128.5f), inverseScale = hn::Set(df, 1.0f / 257.0f);
    for (uint32_t c = 0; c < pixels; ++c) {
        float* const pixel = out + size_t{c} * upp * n;
        float* const alpha = pixel + size_t{upp - 1} * n;
        const VF a = hn::Load(df, alpha);
        const VF straightAlpha = hn::Floor(hn::Mul(hn::Add(a, halfScale), inverseScale));
        const auto hidden = hn::Eq(straightAlpha, hn::Zero(df));
        const VF rounding = hn::Floor(hn::Mul(a, half)), divisor = hn::Max(a, one);
        for (uint32_t ch = 0; ch + 1 < upp; ++ch) {
            const VF level = hn::Floor(hn::Div(hn::MulAdd(hn::Load(df, pixel + ch * n), maxValue, rounding), divisor));
            hn::Store(hn::IfThenZeroElse(hidden, hn::Min(level, maxValue)), df, pixel + ch * n);
        }
        hn::Store(straightAlpha, df, alpha);
    }
}

// Sample: of the source; Out: of the outputs (16-bit when premultiplied).
template <typename Sample, typename Out = Sample>
void runVector(const Job& job)
{
    const size_t n = hn::Lanes(DF());
    const uint32_t upp = job.layout.unitsPerPixel;
    const uint32_t rows = job.dst.height;
    const size_t srcUnits = size_t{upp} * job.src.width, dstUnits = size_t{upp} * job.dst.width;

    // Bands of N rows: the band's rows sit side by side in the lanes.
    const uint32_t bands = static_cast<uint32_t>((rows + n - 1) / n);
    tbb::parallel_for(tbb::blocked_range<uint32_t>(0, bands, 1), [&](const tbb::blocked_range<uint32_t>& r) {
        // Per thread and kept: the band buffers are reused from call to call.
        thread_local Scratch staged, columnScratch, tileScratch, outScratch;
        float* const tile = tileScratch.floats(kBlock * n * n);
        float* columns = nullptr;
        float* out = nullptr;
        if (job.steps != Steps::Vertical) {
            columns = columnScratch.floats(wholeChunks(srcUnits) * n);
            out = outScratch.floats(dstUnits * n);
        }
        for (uint32_t band = r.begin(); band != r.end(); ++band) {
            const uint32_t y0 = band * static_cast<uint32_t>(n);
            const uint32_t count = static_cast<uint32_t>(std::min<size_t>(n, rows - y0));
            switch (job.steps) {
            case Steps::Vertical:
                verticalBand<Sample>(job, y0, count, staged, RowSink<Out>{job.dst, y0, srcUnits});
                continue;
            case Steps::Horizontal:
                for (uint32_t lane = 0; lane < count; ++lane) {
                    rowToColumns(job.src.row<const Out>(y0 + lane), srcUnits, columns, lane);
                }
                break;
            case Steps::Both:
                verticalBand<Sample>(job, y0, count, staged, ColumnSink<DF>{columns, tile});
                break;
            }
            switch (upp) {
            case 4: filterColumns<4>(job, columns, out); break;
            case 3: filterColumns<3>(job, columns, out); break;
            case 2: filterColumns<2>(job, columns, out); break;
            default: filterColumns<1>(job, columns, out); break;
            }
            if (job.layout.premultiplied) {
                straightenColumns(out, job.dst.width, upp);
                columnsToRows<uint8_t>(out, dstUnits, job.dst, y0, count);
                continue;
            }
            columnsToRows<Out>(out, dstUnits, job.dst, y0, count);
        }
    });
}

// Only the targets with fused multiply-add instantiate the vector code.
template <bool Fused = kFusedMulAdd>
void runJob(const Job& job)
{
    if constexpr (Fused) {
        if (job.layout.premultiplied) {
            runVector<uint8_t, uint16_t>(job);
        } else if (job.layout.sampleBytes == 1) {
            runVector<uint8_t>(job);
        } else {
            runVector<uint16_t>(job);
        }
    } else {
        if (job.layout.premultiplied) {
            runScalar<uint8_t, uint16_t>(job);
        } else if (job.layout.sampleBytes == 1) {
            runScalar<uint8_t>(job);
        } else {
            runScalar<uint16_t>(job);
        }
    }
}

void Run(const Job& job) { runJob(job); }

}  // namespace HWY_NAMESPACE
}  // namespace quor::native::filter
HWY_AFTER_NAMESPACE();

#if HWY_ONCE

namespace quor::native {

namespace filter {

HWY_EXPORT(Run);

namespace {

void run(const Job& job)
{
    if (job.dst.width == 0 || job.dst.height == 0) return;
    HWY_DYNAMIC_DISPATCH(Run)(job);
}

}  // namespace
}  // namespace filter

using filter::run;

void verticalPass(const void* source, size_t sourcePitch, const Plane& destination, const SampleLayout& layout,
                  const WeightTables& weights)
{
    const Plane src{const_cast<void*>(source), sourcePitch, destination.width, 0};
    run({filter::Steps::Vertical, layout, src, destination, weights, {}});
}

void horizontalPass(const void* source, size_t sourcePitch, uint32_t sourceWidth, const Plane& destination,
                    const SampleLayout& layout, const WeightTables& weights)
{
    const Plane src{const_cast<void*>(source), sourcePitch, sourceWidth, destination.height};
    run({filter::Steps::Horizontal, layout, src, destination, {}, weights});
}

void resizePlane(const Plane& source, const Plane& destination, const SampleLayout& layout,
                 const WeightTables& vertical, const WeightTables& horizontal)
{
    run({filter::Steps::Both, layout, source, destination, vertical, horizontal});
}

}  // namespace quor::native

#endif  // HWY_ONCE
