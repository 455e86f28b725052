// The resize against an independent float64 Lanczos reference of the whole
// image: shrinks by hundreds (through the box stage) stay within half a level
// on average and 6 at most; icons enlarged 64 times, hard-edged ones too,
// stay within 1 level everywhere.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "quorsdk.h"
#include "support/LanczosReference.h"

namespace {

// A deterministic stand-in for a photo: a smooth sky-like gradient, hard
// edged shapes (a disc and bars), a fine texture and noise. Channel c of an
// RGB image takes the same scene with its own phase.
std::vector<uint8_t> photo(uint32_t width, uint32_t height, uint32_t channels)
{
    std::vector<uint8_t> pixels(size_t{width} * height * channels);
    uint32_t state = 12345;
    const auto noise = [&state] {
        state = state * 1664525u + 1013904223u;
        return static_cast<double>(state >> 8) / 16777216.0 - 0.5;
    };
    const double cx = 0.62 * width, cy = 0.41 * height, radius = 0.17 * std::min(width, height);
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            for (uint32_t c = 0; c < channels; ++c) {
                const double u = double(x) / width, v = double(y) / height;
                double value = 60 + 120 * v + 40 * std::sin(3.1 * u + 0.7 * c) * std::cos(2.3 * v);
                if (std::hypot(x - cx, y - cy) < radius) value = 230 - 15.0 * c;  // a bright disc
                if ((x / 97) % 5 == 1 && v > 0.6) value = 25;                      // dark bars
                value += 18 * std::sin(0.9 * x + 1.3 * y) * (u < 0.5 ? 1.0 : 0.3);  // texture
                value += 24 * noise();
                pixels[(size_t{y} * width + x) * channels + c] = static_cast<uint8_t>(std::clamp(value, 0.0, 255.0));
            }
        }
    }
    return pixels;
}

// The float64 reference of the whole image, its values unrounded.
std::vector<double> reference(const std::vector<uint8_t>& source, uint32_t width, uint32_t height, uint32_t channels,
                              uint32_t dstWidth, uint32_t dstHeight)
{
    const quor_test::ReferenceImage image{width, height, channels, {source.begin(), source.end()}};
    return quor_test::lanczosResize(image, dstWidth, dstHeight).samples;
}

std::vector<uint8_t> resized(const std::vector<uint8_t>& source, uint32_t width, uint32_t height, uint32_t channels,
                             uint32_t dstWidth, uint32_t dstHeight)
{
    const quorSurfaceFormat_t format = channels == 3 ? QUOR_RGB8 : QUOR_I8;
    std::vector<uint8_t> result(size_t{dstWidth} * dstHeight * channels);
    const quorHostImage_t src{format, width, height, size_t{width} * channels, const_cast<uint8_t*>(source.data())};
    quorHostImage_t dst{format, dstWidth, dstHeight, size_t{dstWidth} * channels, result.data()};
    EXPECT_EQ(quorResizeHostImage(&src, &dst), QUOR_OK) << quorGetLastError();
    return result;
}

struct Difference {
    double mean = 0.0;
    double largest = 0.0;
};

// Our levels against the reference's values, clamped to the levels there are.
Difference difference(const std::vector<uint8_t>& ours, const std::vector<double>& expected)
{
    Difference d;
    for (size_t i = 0; i < ours.size(); ++i) {
        const double diff = std::abs(ours[i] - std::clamp(expected[i], 0.0, 255.0));
        d.mean += diff;
        d.largest = std::max(d.largest, diff);
    }
    d.mean /= static_cast<double>(ours.size());
    return d;
}

struct ShrinkCase {
    const char* what;
    uint32_t width, height, channels, dstWidth;
};

TEST(ResizeQuality, LargeShrinksStayCloseToTheReference)
{
    // About 200 times (boxes of 6 and 5, the last ones partial, then a
    // Lanczos factor of 33 to 40) and to one pixel (boxes of 100), in gray
    // and in colour.
    const ShrinkCase cases[] = {
        {"gray by 200", 4003, 3001, 1, 20},
        {"gray to one pixel", 4000, 3000, 1, 1},
        {"colour by 200", 2399, 1799, 3, 12},
        {"colour to one pixel wide", 2400, 1800, 3, 1},
    };
    for (const ShrinkCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<uint8_t> source = photo(c.width, c.height, c.channels);
        uint32_t dstWidth = 0, dstHeight = 0;
        ASSERT_EQ(quorResizeGetOutputSize(c.width, c.height, c.dstWidth, 0, &dstWidth, &dstHeight), QUOR_OK);
        const std::vector<uint8_t> ours = resized(source, c.width, c.height, c.channels, dstWidth, dstHeight);
        const std::vector<double> expected = reference(source, c.width, c.height, c.channels, dstWidth, dstHeight);
        ASSERT_EQ(expected.size(), ours.size());
        const Difference d = difference(ours, expected);
        EXPECT_LE(d.mean, 0.5);
        EXPECT_LE(d.largest, 6.0);
    }
}

// Icons with hard edges: the lobes overshoot them by tens of levels, beyond
// 0 and 255, and the pipeline keeps that overshoot between its passes.
std::vector<uint8_t> redDisc(uint32_t size)
{
    std::vector<uint8_t> pixels(size_t{size} * size * 3, 255);
    const double centre = (size - 1) / 2.0, radius = 0.35 * size;
    for (uint32_t y = 0; y < size; ++y)
        for (uint32_t x = 0; x < size; ++x)
            if (std::hypot(x - centre, y - centre) < radius) {
                pixels[(size_t{y} * size + x) * 3 + 1] = 0;
                pixels[(size_t{y} * size + x) * 3 + 2] = 0;
            }
    return pixels;
}

std::vector<uint8_t> checker(uint32_t size, uint32_t channels)
{
    std::vector<uint8_t> pixels(size_t{size} * size * channels);
    for (uint32_t y = 0; y < size; ++y)
        for (uint32_t x = 0; x < size; ++x)
            for (uint32_t c = 0; c < channels; ++c)
                pixels[(size_t{y} * size + x) * channels + c] = ((x / 4 + y / 4) % 2) != 0 ? 255 : 0;
    return pixels;
}

std::vector<uint8_t> randomPixels(uint32_t size, uint32_t channels)
{
    std::vector<uint8_t> pixels(size_t{size} * size * channels);
    uint32_t state = 2024;
    for (uint8_t& level : pixels) {
        state = state * 1664525u + 1013904223u;
        level = static_cast<uint8_t>(state >> 24);
    }
    return pixels;
}

struct IconCase {
    const char* what;
    uint32_t channels;
    std::vector<uint8_t> pixels;
};

// Within one level of the reference's rounded level everywhere, the suite's
// rule for a Lanczos result: smooth icons and hard-edged ones, 16 x 16 to
// 1024 x 1024.
TEST(ResizeQuality, IconsEnlarged64TimesAreWithinOneLevel)
{
    std::vector<uint8_t> smoothGray = photo(16, 16, 1), smoothColour = photo(16, 16, 3);
    for (auto* icon : {&smoothGray, &smoothColour})
        for (uint8_t& level : *icon) level = static_cast<uint8_t>(32 + level * 3 / 4);
    const IconCase cases[] = {
        {"smooth gray", 1, smoothGray},       {"smooth colour", 3, smoothColour},
        {"red disc on white", 3, redDisc(16)}, {"4-pixel checker", 3, checker(16, 3)},
        {"gray checker", 1, checker(16, 1)},   {"random colour", 3, randomPixels(16, 3)},
    };
    for (const IconCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<uint8_t> ours = resized(c.pixels, 16, 16, c.channels, 1024, 1024);
        const std::vector<double> expected = reference(c.pixels, 16, 16, c.channels, 1024, 1024);
        ASSERT_EQ(expected.size(), ours.size());
        int far = 0;
        for (size_t i = 0; i < ours.size(); ++i) {
            const double level = std::round(std::clamp(expected[i], 0.0, 255.0));
            if (std::abs(ours[i] - level) > 1.0 && ++far <= 5) {
                ADD_FAILURE() << "sample " << i << ": " << int(ours[i]) << " against " << expected[i];
            }
        }
        EXPECT_EQ(far, 0);
    }
}

}  // namespace
