// Images with straight alpha: resized premultiplied (no colour of a
// transparent pixel shows), against an independent double-precision
// reference of the same method, with 8-bit colours kept at the lowest alpha,
// and through the one-call resize with its checks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "core/FormatTraits.h"
#include "resizer/GpuResize.h"
#include "support/KernelDevice.h"
#include "support/LanczosReference.h"
#include "tests/resizer/PipelineCases.h"

namespace {

using namespace quor_test;

// Interleaved host samples of an alpha format, alpha last.
struct AlphaImage {
    quorSurfaceFormat_t format;
    uint32_t width, height;
    std::vector<uint16_t> samples;

    uint32_t channels() const { return quor::channelCount(format); }
    uint32_t maxValue() const { return quor::maxSampleValue(format); }
    uint32_t sampleBytes() const { return quor::traits(format).bytesPerSample; }
    uint16_t& at(uint32_t x, uint32_t y, uint32_t c) { return samples[(size_t{y} * width + x) * channels() + c]; }
    uint16_t at(uint32_t x, uint32_t y, uint32_t c) const { return samples[(size_t{y} * width + x) * channels() + c]; }

    std::vector<uint8_t> bytes() const
    {
        std::vector<uint8_t> out;
        for (const uint16_t s : samples) {
            out.push_back(static_cast<uint8_t>(s));
            if (sampleBytes() == 2) out.push_back(static_cast<uint8_t>(s >> 8));
        }
        return out;
    }
};

AlphaImage blank(quorSurfaceFormat_t format, uint32_t width, uint32_t height)
{
    AlphaImage image{format, width, height, {}};
    image.samples.assign(size_t{width} * height * image.channels(), 0);
    return image;
}

// quorResizeHostImage with tight rows.
AlphaImage resizeHost(const AlphaImage& src, uint32_t width, uint32_t height)
{
    std::vector<uint8_t> in = src.bytes();
    const uint32_t pixel = src.channels() * src.sampleBytes();
    std::vector<uint8_t> out(size_t{width} * height * pixel);
    const quorHostImage_t source{src.format, src.width, src.height, size_t{src.width} * pixel, in.data()};
    quorHostImage_t destination{src.format, width, height, size_t{width} * pixel, out.data()};
    EXPECT_EQ(quorResizeHostImage(&source, &destination), QUOR_OK) << quorGetLastError();
    AlphaImage result = blank(src.format, width, height);
    for (size_t i = 0; i < result.samples.size(); ++i)
        result.samples[i] =
            static_cast<uint16_t>(src.sampleBytes() == 1 ? out[i] : out[2 * i] | out[2 * i + 1] << 8);
    return result;
}

// The same method in double precision: colours times alpha in 16-bit units,
// both filtered (the intermediate stored in 16 bits, as the device stores
// it), each colour divided by the filtered alpha.
AlphaImage reference(const AlphaImage& src, uint32_t width, uint32_t height)
{
    const uint32_t channels = src.channels();
    const double max = src.maxValue(), unit = 65535.0 / max;
    ReferenceImage planes{src.width, src.height, channels, {}};
    for (uint32_t y = 0; y < src.height; ++y) {
        for (uint32_t x = 0; x < src.width; ++x) {
            const double alpha = src.at(x, y, channels - 1);
            for (uint32_t c = 0; c + 1 < channels; ++c) planes.samples.push_back(src.at(x, y, c) * alpha / max * unit);
            planes.samples.push_back(alpha * unit);
        }
    }
    const ReferenceImage resized = lanczosResize(planes, width, height, 65535);
    AlphaImage out = blank(src.format, width, height);
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            const double alpha = std::clamp(resized.at(x, y, channels - 1), 0.0, 65535.0);
            const uint32_t straightAlpha = toLevel(alpha / unit, src.maxValue());
            out.at(x, y, channels - 1) = static_cast<uint16_t>(straightAlpha);
            for (uint32_t c = 0; c + 1 < channels; ++c) {
                const double colour = straightAlpha == 0 ? 0.0 : resized.at(x, y, c) / alpha * max;
                out.at(x, y, c) = static_cast<uint16_t>(toLevel(colour, src.maxValue()));
            }
        }
    }
    return out;
}

// Alpha within 2 levels of the reference everywhere; colour where the
// filtered alpha is at least a quarter of the range (below it a colour is a
// quotient of small numbers, and its level matters as little). The 16-bit
// planes hold a premultiplied colour to about a level of 65535, which the
// division by the alpha enlarges: a colour is within 2 + 2 max / A levels, A
// the alpha in 16-bit units (2 levels for 8-bit samples, 10 for 16-bit ones).
void expectNearReference(const AlphaImage& actual, const AlphaImage& expected)
{
    const uint32_t channels = actual.channels(), max = expected.maxValue();
    int far = 0;
    for (uint32_t y = 0; y < actual.height; ++y) {
        for (uint32_t x = 0; x < actual.width; ++x) {
            const uint32_t alpha = expected.at(x, y, channels - 1);
            const bool opaqueEnough = alpha * 4 >= max;
            const int colourTolerance = opaqueEnough ? 2 + int(2 * max / (alpha * (65535 / max))) : 0;
            for (uint32_t c = 0; c < channels; ++c) {
                if (c + 1 < channels && !opaqueEnough) continue;
                const int diff = std::abs(int(actual.at(x, y, c)) - int(expected.at(x, y, c)));
                if (diff > (c + 1 < channels ? colourTolerance : 2) && ++far <= 5) {
                    ADD_FAILURE() << "(" << x << ", " << y << ") channel " << c << ": " << actual.at(x, y, c)
                                  << " instead of " << expected.at(x, y, c);
                }
            }
        }
    }
    EXPECT_EQ(far, 0);
}

struct Sizes {
    uint32_t srcW, srcH, dstW, dstH;
};

// Left half opaque red, right half fully transparent green: filtered
// straight, the green would show at the border; premultiplied, no pixel with
// any alpha has green and every visible pixel is pure red.
TEST(AlphaResize, TransparentColourNeverBleeds)
{
    for (const Sizes s : {Sizes{120, 80, 45, 30}, Sizes{40, 32, 97, 75}, Sizes{64, 48, 21, 48}}) {
        SCOPED_TRACE(std::to_string(s.srcW) + "x" + std::to_string(s.srcH) + " to " + std::to_string(s.dstW) + "x" +
                     std::to_string(s.dstH));
        AlphaImage src = blank(QUOR_RGBA8, s.srcW, s.srcH);
        for (uint32_t y = 0; y < s.srcH; ++y) {
            for (uint32_t x = 0; x < s.srcW; ++x) {
                const bool left = x < s.srcW / 2;
                src.at(x, y, 0) = left ? 255 : 0;
                src.at(x, y, 1) = left ? 0 : 255;
                src.at(x, y, 3) = left ? 255 : 0;
            }
        }
        const AlphaImage out = resizeHost(src, s.dstW, s.dstH);
        int partial = 0;
        for (uint32_t y = 0; y < s.dstH; ++y) {
            for (uint32_t x = 0; x < s.dstW; ++x) {
                if (out.at(x, y, 3) == 0) continue;
                partial += out.at(x, y, 3) < 255;
                ASSERT_EQ(out.at(x, y, 1), 0) << x << ", " << y;
                ASSERT_EQ(out.at(x, y, 0), 255) << x << ", " << y;
                ASSERT_EQ(out.at(x, y, 2), 0) << x << ", " << y;
            }
        }
        EXPECT_GT(partial, 0) << "the border has partly transparent pixels";
        expectNearReference(out, reference(src, s.dstW, s.dstH));
    }
}

// Random colours and alphas (transparent patches included) of every alpha
// format, shrunk and enlarged.
TEST(AlphaResize, MatchesThePremultipliedReference)
{
    for (const quorSurfaceFormat_t format : {QUOR_RGBA8, QUOR_IA8, QUOR_RGBA16, QUOR_IA16}) {
        for (const Sizes s : {Sizes{90, 70, 37, 41}, Sizes{33, 40, 80, 61}}) {
            SCOPED_TRACE(std::string(quor::surfaceFormatName(format)) + " " + std::to_string(s.dstW) + "x" +
                         std::to_string(s.dstH));
            const PlaneImage pixels = testImage(format, s.srcW, s.srcH, 5);
            AlphaImage src = blank(format, s.srcW, s.srcH);
            for (uint32_t y = 0; y < s.srcH; ++y)
                for (uint32_t x = 0; x < s.srcW; ++x)
                    for (uint32_t c = 0; c < src.channels(); ++c)
                        src.at(x, y, c) = static_cast<uint16_t>(pixels.get(0, y, x, c));
            expectNearReference(resizeHost(src, s.dstW, s.dstH), reference(src, s.dstW, s.dstH));
        }
    }
}

// Through the filter at the same size, every 8-bit colour at every alpha
// above 0 comes back unchanged (alpha 1 included), and colour 0 at alpha 0.
TEST(AlphaResize, EightBitColoursSurviveAtEveryAlpha)
{
    for (const quorSurfaceFormat_t format : {QUOR_RGBA8, QUOR_IA8}) {
        quor::GpuResize resize(quor::chosenExecutor(), format, 256, 256, 256, 256, 1.0);
        resize.allocate(1.0);
        const PlaneImage src = everyColourAtEveryAlpha(format);
        const uint32_t channels = src.channels();
        const PlaneImage out = runPipeline(resize, src, 256, 256, 1.0, 1.0);
        for (uint32_t y = 0; y < 256; ++y) {
            for (uint32_t x = 0; x < 256; ++x) {
                for (uint32_t c = 0; c < channels; ++c) {
                    const uint32_t expected = y == 0 && c + 1 < channels ? 0 : src.get(0, y, x, c);
                    ASSERT_EQ(out.get(0, y, x, c), expected) << "alpha " << y << ", colour " << x << ", channel " << c;
                }
            }
        }
    }
}

// The one call takes the alpha formats: the same size gives the rows back
// (import and export as they are), and its row checks hold.
TEST(AlphaResize, HostImagesOfEveryAlphaFormat)
{
    for (const quorSurfaceFormat_t format : {QUOR_RGBA8, QUOR_RGBA16, QUOR_IA8, QUOR_IA16}) {
        SCOPED_TRACE(quor::surfaceFormatName(format));
        AlphaImage src = blank(format, 41, 33);
        std::mt19937 random(7);
        for (uint16_t& s : src.samples) s = static_cast<uint16_t>(random() % (src.maxValue() + 1));
        EXPECT_EQ(resizeHost(src, 41, 33).samples, src.samples);
        const AlphaImage shrunk = resizeHost(src, 32, 32);
        EXPECT_EQ(shrunk.samples.size(), size_t{32} * 32 * src.channels());

        std::vector<uint8_t> in = src.bytes();
        const size_t row = size_t{41} * src.channels() * src.sampleBytes();
        std::vector<uint8_t> out(row * 33);
        const quorHostImage_t tight{format, 41, 33, row, in.data()};
        const quorHostImage_t short_{format, 41, 33, row - 1, in.data()};
        quorHostImage_t dst{format, 41, 33, row - 1, out.data()};
        EXPECT_EQ(quorResizeHostImage(&tight, &dst), QUOR_INVALID_VALUE);
        dst.pitch = row;
        EXPECT_EQ(quorResizeHostImage(&short_, &dst), QUOR_INVALID_VALUE);
        dst.format = format == QUOR_RGBA8 ? QUOR_RGB8 : QUOR_RGBA8;
        EXPECT_EQ(quorResizeHostImage(&tight, &dst), QUOR_INVALID_VALUE);
    }
}

// Without a background the pad of an image with alpha is transparent: every
// sample 0, next to the image's own pixels.
TEST(AlphaResize, PadWithoutBackgroundIsTransparent)
{
    for (const quorSurfaceFormat_t format : {QUOR_RGBA8, QUOR_IA16}) {
        SCOPED_TRACE(quor::surfaceFormatName(format));
        AlphaImage src = blank(format, 64, 32);
        std::fill(src.samples.begin(), src.samples.end(), static_cast<uint16_t>(src.maxValue()));
        quorResizeLayout_t layout{};
        ASSERT_EQ(quorResizeGetLayout(64, 32, 48, 48, QUOR_FIT_PAD, 0, &layout), QUOR_OK);
        ASSERT_GT(layout.padY, 0u);
        std::vector<uint8_t> in = src.bytes();
        const uint32_t pixel = src.channels() * src.sampleBytes();
        std::vector<uint8_t> out(size_t{48} * 48 * pixel, 0x77);
        const quorHostImage_t source{format, 64, 32, size_t{64} * pixel, in.data()};
        quorHostImage_t destination{format, 48, 48, size_t{48} * pixel, out.data()};
        ASSERT_EQ(quorResizeHostImageLayout(&source, &destination, &layout, nullptr), QUOR_OK) << quorGetLastError();
        const auto rowBytes = [&](uint32_t y) {
            return std::vector<uint8_t>(out.begin() + std::ptrdiff_t{y} * 48 * pixel,
                                        out.begin() + std::ptrdiff_t{y + 1} * 48 * pixel);
        };
        EXPECT_EQ(rowBytes(0), std::vector<uint8_t>(size_t{48} * pixel, 0));
        EXPECT_EQ(rowBytes(47), std::vector<uint8_t>(size_t{48} * pixel, 0));
        EXPECT_EQ(rowBytes(24), std::vector<uint8_t>(size_t{48} * pixel, 0xFF)) << "the opaque white image";
    }
}

}  // namespace
