// The transfer kernels on the native executor (see TransferKernels.h). The
// whole pixels of a row go through Highway's interleaved loads and stores
// (runtime dispatch to the best vector unit); the end of the row, where the
// kernels' edge tiles read zeros past the source pitch and stop at the
// destination limit, goes group by group as one kernel thread does it. Rows
// are spread over the cores.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "native/TransferKernels.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#include "native/RowBlocks.h"
#include "native/TransferKernels.h"
#include "native/WordGroups.h"

HWY_BEFORE_NAMESPACE();
namespace quor::native::HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// Each function converts the first `pixels` pixels of a row in whole vectors
// and returns how many it converted: whole vectors of at least 8 lanes, or
// every pixel with one lane, so always whole groups of the callers (four or
// two pixels), which go on group by group from there.

size_t ReplaceRowPixels(uint8_t* to, const uint8_t* from, size_t pixels)
{
    const hn::ScalableTag<uint8_t> d;
    const size_t lanes = hn::Lanes(d);
    size_t x = 0;
    for (; x + lanes <= pixels; x += lanes) {
        hn::Vec<decltype(d)> first, second, third;
        hn::LoadInterleaved3(d, from + 3 * x, first, second, third);
        hn::StoreInterleaved3(third, second, first, d, to + 3 * x);
    }
    return x;
}

size_t PackRowPixels(uint8_t* HWY_RESTRICT to, const uint8_t* HWY_RESTRICT from, size_t pixels)
{
    const hn::ScalableTag<uint8_t> d;
    const size_t lanes = hn::Lanes(d);
    size_t x = 0;
    for (; x + lanes <= pixels; x += lanes) {
        hn::Vec<decltype(d)> blue, green, red, unused;
        hn::LoadInterleaved4(d, from + 4 * x, blue, green, red, unused);
        hn::StoreInterleaved3(red, green, blue, d, to + 3 * x);
    }
    return x;
}

size_t SplitRowPixels(uint16_t* HWY_RESTRICT red, uint16_t* HWY_RESTRICT green, uint16_t* HWY_RESTRICT blue,
                      const uint16_t* HWY_RESTRICT from, size_t pixels)
{
    const hn::ScalableTag<uint16_t> d;
    const size_t lanes = hn::Lanes(d);
    size_t x = 0;
    for (; x + lanes <= pixels; x += lanes) {
        hn::Vec<decltype(d)> r, g, b;
        hn::LoadInterleaved3(d, from + 3 * x, r, g, b);
        hn::StoreU(r, d, red + x);
        hn::StoreU(g, d, green + x);
        hn::StoreU(b, d, blue + x);
    }
    return x;
}

size_t MergeRowPixels(uint16_t* HWY_RESTRICT to, const uint16_t* HWY_RESTRICT red,
                      const uint16_t* HWY_RESTRICT green, const uint16_t* HWY_RESTRICT blue, size_t pixels)
{
    const hn::ScalableTag<uint16_t> d;
    const size_t lanes = hn::Lanes(d);
    size_t x = 0;
    for (; x + lanes <= pixels; x += lanes)
        hn::StoreInterleaved3(hn::LoadU(d, red + x), hn::LoadU(d, green + x), hn::LoadU(d, blue + x), d, to + 3 * x);
    return x;
}

}  // namespace quor::native::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace quor::native {

HWY_EXPORT(ReplaceRowPixels);
HWY_EXPORT(PackRowPixels);
HWY_EXPORT(SplitRowPixels);
HWY_EXPORT(MergeRowPixels);

namespace {

template <typename T>
T* samples(uint32_t* row)
{
    return reinterpret_cast<T*>(row);
}

template <typename T>
const T* samples(const uint32_t* row)
{
    return reinterpret_cast<const T*>(row);
}

// Groups of `size` words that cover a row of `words` words, the last one
// perhaps partial.
constexpr size_t groupsCovering(uint32_t words, size_t size) { return (words + size - 1) / size; }

// Four 3-byte pixels in three words: bytes 0 and 2 of each exchanged.
constexpr std::array<uint8_t, 12> kReplaceOrder = {2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9};
// Four B G R X pixels in four words to R G B in three words.
constexpr std::array<uint8_t, 12> kPackOrder = {2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12};

// Plane p's word from three words holding (R0 G0) (B0 R1) (G1 B1).
constexpr std::array<uint8_t, 4> splitOrder(size_t plane)
{
    const auto at = static_cast<uint8_t>(2 * plane);
    return {at, static_cast<uint8_t>(at + 1), static_cast<uint8_t>(at + 6), static_cast<uint8_t>(at + 7)};
}

// Two words of red, two of green, two of blue (four pixels, in this order) to
// six interleaved words.
constexpr std::array<uint8_t, 24> mergeOrder()
{
    std::array<uint8_t, 24> order{};
    for (size_t pixel = 0; pixel < 4; ++pixel) {
        for (size_t channel = 0; channel < 3; ++channel) {
            for (size_t byte = 0; byte < 2; ++byte)
                order[6 * pixel + 2 * channel + byte] = static_cast<uint8_t>(8 * channel + 2 * pixel + byte);
        }
    }
    return order;
}
constexpr std::array<uint8_t, 24> kMergeOrder = mergeOrder();

}  // namespace

void replaceChannels(uint32_t* destination, uint32_t destinationPitch, uint32_t rowWords, const uint32_t* source,
                     uint32_t sourcePitch, uint32_t rows)
{
    // Group k: words 3k ... 3k + 2 of both rows, four pixels.
    const size_t wholeGroups = std::min(rowWords, sourcePitch) / 3;
    const size_t groups = groupsCovering(rowWords, 3);
    forRowBlocks(rows, size_t{4} * rowWords, [&](uint32_t first, uint32_t end) {
        for (uint32_t y = first; y < end; ++y) {
            uint32_t* to = destination + size_t{y} * destinationPitch;
            const uint32_t* from = source + size_t{y} * sourcePitch;
            const size_t done =
                HWY_DYNAMIC_DISPATCH(ReplaceRowPixels)(samples<uint8_t>(to), samples<uint8_t>(from), 4 * wholeGroups);
            for (size_t k = done / 4; k < groups; ++k) {
                storeGroup<3>(to, 3 * k, rowWords, permuteBytes(loadGroup<3>(from, 3 * k, sourcePitch), kReplaceOrder));
            }
        }
    });
}

void packBGRX(uint32_t* destination, uint32_t destinationPitch, uint32_t rowWords, const uint32_t* source,
              uint32_t sourcePitch, uint32_t rows)
{
    // Group k: four pixels, source words 4k ... 4k + 3, destination words 3k ... 3k + 2.
    const size_t wholeGroups = std::min<size_t>(rowWords / 3, sourcePitch / 4);
    const size_t groups = groupsCovering(rowWords, 3);
    forRowBlocks(rows, size_t{4} * rowWords, [&](uint32_t first, uint32_t end) {
        for (uint32_t y = first; y < end; ++y) {
            uint32_t* to = destination + size_t{y} * destinationPitch;
            const uint32_t* from = source + size_t{y} * sourcePitch;
            const size_t done =
                HWY_DYNAMIC_DISPATCH(PackRowPixels)(samples<uint8_t>(to), samples<uint8_t>(from), 4 * wholeGroups);
            for (size_t k = done / 4; k < groups; ++k)
                storeGroup<3>(to, 3 * k, rowWords, permuteBytes(loadGroup<4>(from, 4 * k, sourcePitch), kPackOrder));
        }
    });
}

void splitChannels(uint32_t* plane0, uint32_t* plane1, uint32_t* plane2, uint32_t planePitch, uint32_t rowWords,
                   const uint32_t* source, uint32_t sourcePitch, uint32_t rows)
{
    // Plane word c: two pixels, source words 3c ... 3c + 2.
    const size_t wholeWords = std::min<size_t>(rowWords, sourcePitch / 3);
    uint32_t* const planes[] = {plane0, plane1, plane2};
    forRowBlocks(rows, size_t{12} * rowWords, [&](uint32_t first, uint32_t end) {
        for (uint32_t y = first; y < end; ++y) {
            const size_t planeRow = size_t{y} * planePitch;
            const uint32_t* from = source + size_t{y} * sourcePitch;
            const size_t done = HWY_DYNAMIC_DISPATCH(SplitRowPixels)(
                samples<uint16_t>(plane0 + planeRow), samples<uint16_t>(plane1 + planeRow),
                samples<uint16_t>(plane2 + planeRow), samples<uint16_t>(from), 2 * wholeWords);
            for (size_t c = done / 2; c < rowWords; ++c) {
                const std::array<uint8_t, 12> pixels = loadGroup<3>(from, 3 * c, sourcePitch);
                for (size_t p = 0; p < 3; ++p)
                    storeGroup<1>(planes[p] + planeRow, c, rowWords, permuteBytes(pixels, splitOrder(p)));
            }
        }
    });
}

void mergeChannels(uint32_t* destination, uint32_t destinationPitch, uint32_t rowWords, const uint32_t* plane0,
                   const uint32_t* plane1, const uint32_t* plane2, uint32_t planePitch, uint32_t rows)
{
    // Group k: four pixels, plane words 2k and 2k + 1, destination words 6k ... 6k + 5.
    const size_t wholeGroups = std::min<size_t>(rowWords / 6, planePitch / 2);
    const size_t groups = groupsCovering(rowWords, 6);
    const uint32_t* const planes[] = {plane0, plane1, plane2};
    forRowBlocks(rows, size_t{4} * rowWords, [&](uint32_t first, uint32_t end) {
        for (uint32_t y = first; y < end; ++y) {
            uint32_t* to = destination + size_t{y} * destinationPitch;
            const size_t planeRow = size_t{y} * planePitch;
            const size_t done = HWY_DYNAMIC_DISPATCH(MergeRowPixels)(
                samples<uint16_t>(to), samples<uint16_t>(plane0 + planeRow), samples<uint16_t>(plane1 + planeRow),
                samples<uint16_t>(plane2 + planeRow), 4 * wholeGroups);
            for (size_t k = done / 4; k < groups; ++k) {
                std::array<uint8_t, 24> planar{};
                for (size_t p = 0; p < 3; ++p) {
                    const std::array<uint8_t, 8> words = loadGroup<2>(planes[p] + planeRow, 2 * k, planePitch);
                    std::copy(words.begin(), words.end(), planar.begin() + 8 * p);
                }
                storeGroup<6>(to, 6 * k, rowWords, permuteBytes(planar, kMergeOrder));
            }
        }
    });
}

}  // namespace quor::native
#endif  // HWY_ONCE
