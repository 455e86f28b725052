// The arithmetic runs in Highway's float vectors for 8-bit samples and double
// vectors for 16-bit ones, compiled once per instruction set (foreach_target)
// and picked for the CPU at run time; its quotients are the kernels' integer
// ones (lanczos/PremultipliedSamples.h says why). The premultiplication reads
// the interleaved pixels as words; the filtered planes are made straight in
// place and gathered into the pixels by plain loops (the result is the small
// image of the two). The rows of the one-pass filter's scalar path
// (native/FilterPasses.h, for CPUs without fused multiply-add) are made
// straight a pixel a word.
#undef HWY_TARGET_INCLUDE
// Naming this file makes foreach_target.h include it again once per instruction set Highway
// compiles for; each pass puts the code between HWY_BEFORE_NAMESPACE and HWY_AFTER_NAMESPACE in
// its own HWY_NAMESPACE, and the code under HWY_ONCE, compiled a single time, dispatches among
// them.
#define HWY_TARGET_INCLUDE "native/PremultipliedSamples.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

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
    // Rebinds with as many lanes as D: the 16-bit samples widen to int32 first and then convert to
    // float or double exactly, since every value from 0 to 65535 fits either.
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
    // Callers pass values already floored to whole numbers, so the truncating conversion to int32
    // loses nothing; the demotion to uint16 saturates, so a value outside 0 to 65535 is clamped
    // rather than wrapped.
    if constexpr (sizeof(hn::TFromD<D>) == 4) {
        hn::StoreU(hn::DemoteTo(du, hn::ConvertTo(di, samples)), du, to);
    } else {
        hn::StoreU(hn::DemoteTo(du, hn::DemoteTo(di, samples)), du, to);
    }
}

// A row of interleaved pixels, alpha last, into the planes: each pixel is one
// unsigned word (`Pixel`: RGBA8 32 bits, IA8 16, RGBA16 64, IA16 32), widened
// to the lanes of `Float`, its samples cut out by shifts.
template <typename Float, typename Pixel>
HWY_INLINE void premultiplyRow(const uint8_t* row, uint16_t* const* planes, uint32_t channels, size_t width)
{
    using Lane = hwy::MakeUnsigned<Float>;
    const hn::ScalableTag<Float> d;
    const hn::Rebind<Lane, decltype(d)> dl;
    const hn::Rebind<Pixel, decltype(d)> dp;
    const hn::RebindToSigned<decltype(dl)> ds;
    // Bytes per sample, 1 or 2 for the four layouts (RGBA16: 8 / 4 = 2), choose the depth; bits, 8
    // or 16, is the shift from one sample to the next.
    const lanczos::AlphaDepth depth = lanczos::alphaDepth(sizeof(Pixel) / channels);
    const int bits = static_cast<int>(8 * sizeof(Pixel) / channels);
    const size_t lanes = hn::Lanes(d), whole = width / lanes * lanes;
    // depth.maxValue also serves as the mask that cuts one sample out of the shifted word.
    const auto mask = hn::Set(dl, static_cast<Lane>(depth.maxValue));
    const auto maxValue = hn::Set(d, static_cast<Float>(depth.maxValue));
    const auto half = hn::Set(d, static_cast<Float>(depth.maxValue / 2));
    const auto scale = hn::Set(d, static_cast<Float>(depth.scale));
    const Pixel* pixels = reinterpret_cast<const Pixel*>(row);
    for (size_t x = 0; x < whole; x += lanes) {
        hn::Vec<decltype(dl)> words;
        // RGBA8 (32 bits in float lanes) and RGBA16 (64 bits in double lanes) load straight as
        // lanes; IA8 and IA16 pixels are half a lane wide and are zero-extended.
        if constexpr (sizeof(Pixel) == sizeof(Lane)) {
            words = hn::LoadU(dl, reinterpret_cast<const Lane*>(pixels + x));
        } else {
            words = hn::PromoteTo(dl, hn::LoadU(dp, pixels + x));
        }
        // Shift, mask, then bitcast to signed: the masked value is never negative, and the
        // conversion to floating point starts from a signed integer.
        const auto sample = [&](uint32_t c) {
            return hn::ConvertTo(d, hn::BitCast(ds, hn::And(hn::ShiftRightSame(words, bits * static_cast<int>(c)), mask)));
        };
        const auto alpha = sample(channels - 1);
        for (uint32_t c = 0; c + 1 < channels; ++c) {
            // The product must be exact: with 16-bit samples it reaches 65535 x 65535, about 2^32,
            // beyond float's 24-bit mantissa, which is why those layouts run in double lanes.
            const auto product = hn::Mul(sample(c), alpha);
            storeSamples(d, hn::Floor(hn::Div(hn::MulAdd(product, scale, half), maxValue)), planes[c] + x);
        }
        storeSamples(d, hn::Mul(alpha, scale), planes[channels - 1] + x);
    }
    // The last width % lanes pixels, or all of them when the row is narrower than one vector, go
    // through the lanczos scalar functions.
    for (size_t x = whole; x < width; ++x) {
        Pixel pixel;
        std::memcpy(&pixel, row + x * sizeof(Pixel), sizeof(Pixel));
        const auto sample = [&](uint32_t c) { return static_cast<uint32_t>(pixel >> (bits * static_cast<int>(c))) & depth.maxValue; };
        const uint32_t alpha = sample(channels - 1);
        for (uint32_t c = 0; c + 1 < channels; ++c) planes[c][x] = lanczos::premultipliedColour(sample(c), alpha, depth);
        planes[channels - 1][x] = lanczos::premultipliedAlpha(alpha, depth);
    }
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
            // Adding floor(a / 2) before the division rounds the quotient to nearest instead of
            // down; Max(a, one) keeps a zero alpha from dividing by zero, and Min caps the level
            // at maxValue.
            const auto rounded = hn::MulAdd(loadSamples(d, colour + x), maxValue, hn::Floor(hn::Mul(a, half)));
            const auto level = hn::Min(maxValue, hn::Floor(hn::Div(rounded, hn::Max(a, one))));
            // Where the straight alpha would be 0, the colour is stored as 0 whatever the division
            // gave.
            storeSamples(d, hn::IfThenZeroElse(hn::Eq(straightAlpha(x), hn::Zero(d)), level), colour + x);
        }
        for (size_t x = whole; x < width; ++x)
            colour[x] = static_cast<uint16_t>(lanczos::straightColour(colour[x], alpha[x], depth));
    }
    // Alpha is made straight last and in place, because every colour loop above divides by the
    // premultiplied alpha held in this same plane.
    for (size_t x = 0; x < whole; x += lanes) storeSamples(d, straightAlpha(x), alpha + x);
    for (size_t x = whole; x < width; ++x) alpha[x] = static_cast<uint16_t>(lanczos::straightAlpha(alpha[x], depth));
}

// A row of interleaved premultiplied 16-bit pixels (`Pixel`: 4 samples in 64
// bits, 2 in 32) into straight 8-bit pixels, each pixel a word cut into
// samples by shifts, its result packed back into a word. In double lanes a
// whole-number quotient n / d (n below 2^25) is floor((n + 1/2) x 1/d): the
// product misses by far less than the 1/(2 d) that n + 1/2 keeps from a
// multiple of d, so one division a pixel (1 / alpha) serves all its colours.
template <typename Pixel>
HWY_INLINE void unpremultiplyPixelRow(const uint8_t* in, uint8_t* out, size_t width)
{
    using Float = double;
    using Lane = uint64_t;
    using Straight = hwy::MakeUnsigned<hwy::MakeNarrow<Pixel>>;  // a pixel of 8-bit samples
    // channels is 4 for 64-bit pixels and 2 for 32-bit ones; Straight is the output pixel, half as
    // wide.
    constexpr uint32_t channels = sizeof(Pixel) / 2;
    const hn::ScalableTag<Float> d;
    const hn::Rebind<Lane, decltype(d)> dl;
    const hn::Rebind<Straight, decltype(d)> dout;
    const hn::Rebind<Pixel, decltype(d)> dp;
    const hn::RebindToSigned<decltype(dl)> ds;
    const lanczos::AlphaDepth depth = lanczos::alphaDepth(1);
    const size_t lanes = hn::Lanes(d), whole = width / lanes * lanes;
    const auto mask = hn::Set(dl, Lane{0xFFFF});
    const auto maxValue = hn::Set(d, Float{255});
    const auto inverseScale = hn::Set(d, Float{1} / Float{257});
    const auto halfScale = hn::Set(d, Float{128.5});
    const auto half = hn::Set(d, Float{0.5});
    const auto one = hn::Set(d, Float{1});
    const auto toLane = [&](hn::Vec<decltype(d)> v) { return hn::BitCast(dl, hn::ConvertTo(ds, v)); };
    for (size_t x = 0; x < whole; x += lanes) {
        hn::Vec<decltype(dl)> words;
        if constexpr (sizeof(Pixel) == sizeof(Lane)) {
            words = hn::LoadU(dl, reinterpret_cast<const Lane*>(in) + x);
        } else {
            words = hn::PromoteTo(dl, hn::LoadU(dp, reinterpret_cast<const Pixel*>(in) + x));
        }
        const auto sample = [&](uint32_t c) {
            return hn::ConvertTo(d, hn::BitCast(ds, hn::And(hn::ShiftRightSame(words, int(16 * c)), mask)));
        };
        const auto a = sample(channels - 1);
        // Straight alpha is floor((a + 128.5) / 257): a = 65535 gives 65663.5 / 257 = 255.5, so
        // 255; a = 128 gives 256.5 / 257, below 1, so 0 and the pixel's colours are hidden.
        const auto straightAlpha = hn::Floor(hn::Mul(hn::Add(a, halfScale), inverseScale));
        const auto hidden = hn::Eq(straightAlpha, hn::Zero(d));
        const auto inverseAlpha = hn::Div(one, hn::Max(a, one));
        // The n + 1/2 of the quotient: c x 255 + floor(a / 2) + 1/2. For a = 65535 and c = 32768:
        // 8355840 + 32767 + 0.5 = 8388607.5, times 1/65535 is 128.0019, so the level is 128.
        const auto roundedHalf = hn::Add(hn::Floor(hn::Mul(a, half)), half);
        // Alpha goes to the top byte of the output pixel and colour c to byte c, each 8-bit value
        // shifted within its 64-bit lane; TruncateTo then narrows the lanes to the output pixel
        // width.
        auto pixel = hn::ShiftLeftSame(toLane(straightAlpha), int(8 * (channels - 1)));
        for (uint32_t c = 0; c + 1 < channels; ++c) {
            const auto rounded = hn::MulAdd(sample(c), maxValue, roundedHalf);
            const auto level = hn::Min(maxValue, hn::Floor(hn::Mul(rounded, inverseAlpha)));
            pixel = hn::Or(pixel, hn::ShiftLeftSame(toLane(hn::IfThenZeroElse(hidden, level)), int(8 * c)));
        }
        hn::StoreU(hn::TruncateTo(dout, pixel), dout, reinterpret_cast<Straight*>(out) + x);
    }
    // The tail writes each output byte on its own through the scalar lanczos functions at the
    // 8-bit depth.
    for (size_t x = whole; x < width; ++x) {
        uint16_t samples[channels];
        std::memcpy(samples, in + x * sizeof(Pixel), sizeof(Pixel));
        const uint32_t alpha = samples[channels - 1];
        for (uint32_t c = 0; c + 1 < channels; ++c)
            out[x * channels + c] = static_cast<uint8_t>(lanczos::straightColour(samples[c], alpha, depth));
        out[x * channels + channels - 1] = static_cast<uint8_t>(lanczos::straightAlpha(alpha, depth));
    }
}

// Plain non-template functions, one per layout, so that HWY_EXPORT can name each per-target
// version and build its dispatch table.
void UnpremultiplyRgba8Pixels(const uint8_t* in, uint8_t* out, size_t width)
{
    unpremultiplyPixelRow<uint64_t>(in, out, width);
}
void UnpremultiplyIa8Pixels(const uint8_t* in, uint8_t* out, size_t width)
{
    unpremultiplyPixelRow<uint32_t>(in, out, width);
}

void PremultiplyRgba8(const uint8_t* row, uint16_t* const* planes, size_t width)
{
    premultiplyRow<float, uint32_t>(row, planes, 4, width);
}
void PremultiplyIa8(const uint8_t* row, uint16_t* const* planes, size_t width)
{
    premultiplyRow<float, uint16_t>(row, planes, 2, width);
}
void PremultiplyRgba16(const uint8_t* row, uint16_t* const* planes, size_t width)
{
    premultiplyRow<double, uint64_t>(row, planes, 4, width);
}
void PremultiplyIa16(const uint8_t* row, uint16_t* const* planes, size_t width)
{
    premultiplyRow<double, uint32_t>(row, planes, 2, width);
}
// The depth follows the sample size: float lanes for 8-bit samples, double lanes for 16-bit.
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

// Each export is a table of the function's per-target versions; HWY_DYNAMIC_DISPATCH picks the
// entry for the CPU found at run time.
HWY_EXPORT(PremultiplyRgba8);
HWY_EXPORT(PremultiplyIa8);
HWY_EXPORT(PremultiplyRgba16);
HWY_EXPORT(PremultiplyIa16);
HWY_EXPORT(UnpremultiplyRow8);
HWY_EXPORT(UnpremultiplyRow16);
HWY_EXPORT(UnpremultiplyRgba8Pixels);
HWY_EXPORT(UnpremultiplyIa8Pixels);

}  // namespace alpha

namespace {

// PlaneRows has room for this many row pointers, so channels must not exceed it.
constexpr uint32_t kMaxChannels = 4;

// Row y of each plane.
struct PlaneRows {
    uint16_t* row[kMaxChannels];

    PlaneRows(const Plane planes[], uint32_t channels, uint32_t y) : row{}
    {
        for (uint32_t c = 0; c < channels; ++c) row[c] = planes[c].row<uint16_t>(y);
    }
};

// Interleaves row y of the straight planes into destination pixels, one channel at a time so each
// plane row is read in order; the cast narrows each 16-bit value to Sample.
template <typename Sample>
void gatherRow(const PlaneRows& rows, uint32_t channels, uint32_t width, Sample* pixels)
{
    for (uint32_t c = 0; c < channels; ++c)
        for (uint32_t x = 0; x < width; ++x) pixels[size_t{x} * channels + c] = static_cast<Sample>(rows.row[c][x]);
}

}  // namespace

void premultiplySamples(const Plane& source, uint32_t channels, uint32_t sampleBytes, const Plane planes[])
{
    // Resolved once, outside the row loop: 4 channels select the RGBA layout and any other count
    // the IA one; sampleBytes 1 selects 8-bit samples and any other value 16-bit.
    const auto premultiply = channels == 4 ? (sampleBytes == 1 ? HWY_DYNAMIC_DISPATCH(alpha::PremultiplyRgba8)
                                                               : HWY_DYNAMIC_DISPATCH(alpha::PremultiplyRgba16))
                                           : (sampleBytes == 1 ? HWY_DYNAMIC_DISPATCH(alpha::PremultiplyIa8)
                                                               : HWY_DYNAMIC_DISPATCH(alpha::PremultiplyIa16));
    // The row size only sets the grain: an RGBA8 row 1000 pixels wide counts 1000 x 4 x 3 x 1 =
    // 12000 bytes, so 65536 / 12000 gives blocks of 5 rows. Rows are independent, so blocks may
    // run in any order.
    forRowBlocks(source.height, size_t{source.width} * channels * 3 * sampleBytes, [&](uint32_t begin, uint32_t end) {
        for (uint32_t y = begin; y < end; ++y)
            premultiply(source.row<const uint8_t>(y), PlaneRows(planes, channels, y).row, source.width);
    });
}

void unpremultiplySamples(const Plane planes[], uint32_t channels, uint32_t sampleBytes, const Plane& destination)
{
    const auto unpremultiply = sampleBytes == 1 ? HWY_DYNAMIC_DISPATCH(alpha::UnpremultiplyRow8)
                                                : HWY_DYNAMIC_DISPATCH(alpha::UnpremultiplyRow16);
    forRowBlocks(destination.height, size_t{destination.width} * channels * 3 * sampleBytes,
                 [&](uint32_t begin, uint32_t end) {
                     for (uint32_t y = begin; y < end; ++y) {
                         // The planes are made straight in place before their samples are
                         // gathered, so after this call they no longer hold the filtered values.
                         const PlaneRows rows(planes, channels, y);
                         unpremultiply(rows.row, channels, destination.width);
                         // The destination sample type follows sampleBytes: 1 gives bytes, any
                         // other value 16-bit samples.
                         if (sampleBytes == 1)
                             gatherRow(rows, channels, destination.width, destination.row<uint8_t>(y));
                         else
                             gatherRow(rows, channels, destination.width, destination.row<uint16_t>(y));
                     }
                 });
}

void unpremultiplyPixels(const Plane& premultiplied, uint32_t channels, const Plane& destination)
{
    // Only 8-bit output here: 4 channels pick RGBA8, any other count IA8.
    const auto unpremultiply = channels == 4 ? HWY_DYNAMIC_DISPATCH(alpha::UnpremultiplyRgba8Pixels)
                                             : HWY_DYNAMIC_DISPATCH(alpha::UnpremultiplyIa8Pixels);
    // Three bytes a sample for the grain: two read from the premultiplied image, one written.
    forRowBlocks(destination.height, size_t{destination.width} * channels * 3, [&](uint32_t begin, uint32_t end) {
        for (uint32_t y = begin; y < end; ++y)
            unpremultiply(premultiplied.row<const uint8_t>(y), destination.row<uint8_t>(y), destination.width);
    });
}

}  // namespace quor::native

#endif  // HWY_ONCE
