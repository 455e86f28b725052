// The arithmetic runs in Highway's float vectors for 8-bit samples and double
// vectors for 16-bit ones, compiled once per instruction set (foreach_target)
// and picked for the CPU at run time; its quotients are the kernels' integer
// ones (lanczos/PremultipliedSamples.h says why). A row is first spread into
// the planes (or gathered from them) by plain loops.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "native/PremultipliedSamples.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include <cstddef>
#include <cstdint>

#include "lanczos/PremultipliedSamples.h"
#include "native/PremultipliedSamples.h"
#include "native/RowBlocks.h"

HWY_BEFORE_NAMESPACE();
namespace quor::native::alpha {
namespace HWY_NAMESPACE {

namespace hn = hwy::HWY_NAMESPACE;

// 16-bit samples as float or double lanes, and back.
template <class D>
HWY_INLINE hn::Vec<D> loadSamples(D d, const uint16_t* from)
{
    const hn::Rebind<int32_t, D> di;
    const hn::Rebind<uint16_t, D> du;
    const auto whole = hn::PromoteTo(di, hn::LoadU(du, from));
    if constexpr (sizeof(hn::TFromD<D>) == 4) {
        return hn::ConvertTo(d, whole);
    } else {
        return hn::PromoteTo(d, whole);
    }
}

template <class D>
HWY_INLINE void storeSamples(D, hn::Vec<D> samples, uint16_t* to)
{
    const hn::Rebind<int32_t, D> di;
    const hn::Rebind<uint16_t, D> du;
    if constexpr (sizeof(hn::TFromD<D>) == 4) {
        hn::StoreU(hn::DemoteTo(du, hn::ConvertTo(di, samples)), du, to);
    } else {
        hn::StoreU(hn::DemoteTo(du, hn::DemoteTo(di, samples)), du, to);
    }
}

// The planes of one row hold straight samples; each colour becomes
// premultiplied, then the alpha (the last plane) its 16-bit value.
template <typename Float>
HWY_INLINE void premultiplyRow(uint16_t* const* planes, uint32_t channels, size_t width, lanczos::AlphaDepth depth)
{
    const hn::ScalableTag<Float> d;
    const size_t lanes = hn::Lanes(d), whole = width / lanes * lanes;
    const auto maxValue = hn::Set(d, static_cast<Float>(depth.maxValue));
    const auto half = hn::Set(d, static_cast<Float>(depth.maxValue / 2));
    const auto scale = hn::Set(d, static_cast<Float>(depth.scale));
    uint16_t* alpha = planes[channels - 1];
    for (uint32_t c = 0; c + 1 < channels; ++c) {
        uint16_t* colour = planes[c];
        for (size_t x = 0; x < whole; x += lanes) {
            const auto product = hn::Mul(loadSamples(d, colour + x), loadSamples(d, alpha + x));
            storeSamples(d, hn::Floor(hn::Div(hn::MulAdd(product, scale, half), maxValue)), colour + x);
        }
        for (size_t x = whole; x < width; ++x) colour[x] = lanczos::premultipliedColour(colour[x], alpha[x], depth);
    }
    for (size_t x = 0; x < width; ++x) alpha[x] = lanczos::premultipliedAlpha(alpha[x], depth);
}

// The reverse: the colours from the filtered values, then the alpha.
template <typename Float>
HWY_INLINE void unpremultiplyRow(uint16_t* const* planes, uint32_t channels, size_t width, lanczos::AlphaDepth depth)
{
    const hn::ScalableTag<Float> d;
    const size_t lanes = hn::Lanes(d), whole = width / lanes * lanes;
    const auto maxValue = hn::Set(d, static_cast<Float>(depth.maxValue));
    const auto scale = hn::Set(d, static_cast<Float>(depth.scale));
    const auto halfScale = hn::Set(d, static_cast<Float>(depth.scale / 2));
    const auto half = hn::Set(d, Float{0.5});
    const auto one = hn::Set(d, Float{1});
    uint16_t* alpha = planes[channels - 1];
    const auto straightAlpha = [&](size_t x) {
        return hn::Floor(hn::Div(hn::Add(loadSamples(d, alpha + x), halfScale), scale));
    };
    for (uint32_t c = 0; c + 1 < channels; ++c) {
        uint16_t* colour = planes[c];
        for (size_t x = 0; x < whole; x += lanes) {
            const auto a = loadSamples(d, alpha + x);
            const auto rounded = hn::MulAdd(loadSamples(d, colour + x), maxValue, hn::Floor(hn::Mul(a, half)));
            const auto level = hn::Min(maxValue, hn::Floor(hn::Div(rounded, hn::Max(a, one))));
            storeSamples(d, hn::IfThenZeroElse(hn::Eq(straightAlpha(x), hn::Zero(d)), level), colour + x);
        }
        for (size_t x = whole; x < width; ++x)
            colour[x] = static_cast<uint16_t>(lanczos::straightColour(colour[x], alpha[x], depth));
    }
    for (size_t x = 0; x < whole; x += lanes) storeSamples(d, straightAlpha(x), alpha + x);
    for (size_t x = whole; x < width; ++x) alpha[x] = static_cast<uint16_t>(lanczos::straightAlpha(alpha[x], depth));
}

void PremultiplyRow8(uint16_t* const* planes, uint32_t channels, size_t width)
{
    premultiplyRow<float>(planes, channels, width, lanczos::alphaDepth(1));
}
void PremultiplyRow16(uint16_t* const* planes, uint32_t channels, size_t width)
{
    premultiplyRow<double>(planes, channels, width, lanczos::alphaDepth(2));
}
void UnpremultiplyRow8(uint16_t* const* planes, uint32_t channels, size_t width)
{
    unpremultiplyRow<float>(planes, channels, width, lanczos::alphaDepth(1));
}
void UnpremultiplyRow16(uint16_t* const* planes, uint32_t channels, size_t width)
{
    unpremultiplyRow<double>(planes, channels, width, lanczos::alphaDepth(2));
}

}  // namespace HWY_NAMESPACE
}  // namespace quor::native::alpha
HWY_AFTER_NAMESPACE();

#if HWY_ONCE

namespace quor::native {

namespace alpha {

HWY_EXPORT(PremultiplyRow8);
HWY_EXPORT(PremultiplyRow16);
HWY_EXPORT(UnpremultiplyRow8);
HWY_EXPORT(UnpremultiplyRow16);

}  // namespace alpha

namespace {

constexpr uint32_t kMaxChannels = 4;

// Row y of each plane.
struct PlaneRows {
    uint16_t* row[kMaxChannels];

    PlaneRows(const Plane planes[], uint32_t channels, uint32_t y) : row{}
    {
        for (uint32_t c = 0; c < channels; ++c) row[c] = planes[c].row<uint16_t>(y);
    }
};

template <typename Sample>
void spreadRow(const Sample* pixels, uint32_t channels, uint32_t width, const PlaneRows& rows)
{
    for (uint32_t c = 0; c < channels; ++c)
        for (uint32_t x = 0; x < width; ++x) rows.row[c][x] = pixels[size_t{x} * channels + c];
}

template <typename Sample>
void gatherRow(const PlaneRows& rows, uint32_t channels, uint32_t width, Sample* pixels)
{
    for (uint32_t c = 0; c < channels; ++c)
        for (uint32_t x = 0; x < width; ++x) pixels[size_t{x} * channels + c] = static_cast<Sample>(rows.row[c][x]);
}

}  // namespace

void premultiplySamples(const Plane& source, uint32_t channels, uint32_t sampleBytes, const Plane planes[])
{
    const auto premultiply =
        sampleBytes == 1 ? HWY_DYNAMIC_DISPATCH(alpha::PremultiplyRow8) : HWY_DYNAMIC_DISPATCH(alpha::PremultiplyRow16);
    forRowBlocks(source.height, size_t{source.width} * channels * 3 * sampleBytes, [&](uint32_t begin, uint32_t end) {
        for (uint32_t y = begin; y < end; ++y) {
            const PlaneRows rows(planes, channels, y);
            if (sampleBytes == 1)
                spreadRow(source.row<const uint8_t>(y), channels, source.width, rows);
            else
                spreadRow(source.row<const uint16_t>(y), channels, source.width, rows);
            premultiply(rows.row, channels, source.width);
        }
    });
}

void unpremultiplySamples(const Plane planes[], uint32_t channels, uint32_t sampleBytes, const Plane& destination)
{
    const auto unpremultiply = sampleBytes == 1 ? HWY_DYNAMIC_DISPATCH(alpha::UnpremultiplyRow8)
                                                : HWY_DYNAMIC_DISPATCH(alpha::UnpremultiplyRow16);
    forRowBlocks(destination.height, size_t{destination.width} * channels * 3 * sampleBytes,
                 [&](uint32_t begin, uint32_t end) {
                     for (uint32_t y = begin; y < end; ++y) {
                         const PlaneRows rows(planes, channels, y);
                         unpremultiply(rows.row, channels, destination.width);
                         if (sampleBytes == 1)
                             gatherRow(rows, channels, destination.width, destination.row<uint8_t>(y));
                         else
                             gatherRow(rows, channels, destination.width, destination.row<uint16_t>(y));
                     }
                 });
}

}  // namespace quor::native

#endif  // HWY_ONCE
