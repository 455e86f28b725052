// The box reduction: its rounding against plain integer arithmetic, and the
// native executor's and the kernel's boxes against a plain loop, partial last
// boxes included.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/CudaHelpers.h"
#include "core/SurfaceFormat.h"
#include "lanczos/BoxMean.h"
#include "native/BoxReduce.h"
#include "resizer/BoxReduce.h"
#include "support/DeviceBuffer.h"

namespace {

using quor_test::DeviceBuffer;

// Round half up in integers: the rule both forms stand for.
uint64_t exactMean(uint64_t sum, uint64_t count) { return (sum + count / 2) / count; }

TEST(BoxMean, BothFormsRoundHalfUpExactly)
{
    for (const uint64_t count : {1ull, 2ull, 3ull, 5ull, 25ull, 49ull, 1600ull, 65535ull, 65537ull, 2686321ull,
                                 4294836225ull, 4294967295ull}) {
        const quor::lanczos::BoxDivisor divisor(static_cast<uint32_t>(count));
        // Sums around every kind of quotient: whole, just below and above a
        // half, for means from 0 to 65535.
        for (const uint64_t mean : {0ull, 1ull, 127ull, 128ull, 254ull, 255ull, 4095ull, 65534ull}) {
            for (const int64_t delta : {-1ll, 0ll, 1ll}) {
                for (const uint64_t base : {mean * count, mean * count + count / 2, mean * count + count - 1}) {
                    const int64_t signedSum = static_cast<int64_t>(base) + delta;
                    if (signedSum < 0 || static_cast<uint64_t>(signedSum) > count * 65535) continue;
                    const auto sum = static_cast<uint64_t>(signedSum);
                    SCOPED_TRACE(std::to_string(sum) + " / " + std::to_string(count));
                    ASSERT_EQ(quor::lanczos::boxMean(sum, static_cast<uint32_t>(count)), exactMean(sum, count));
                    ASSERT_EQ(divisor.mean(sum), exactMean(sum, count));
                }
            }
        }
    }
}

struct BoxCase {
    quorSurfaceFormat_t format;
    uint32_t width, height, boxWidth, boxHeight, skip;
};

// Every box of a plain loop over the samples, channel by channel.
std::vector<uint32_t> plainBoxes(const std::vector<uint32_t>& samples, const BoxCase& c, uint32_t channels)
{
    const uint32_t outWidth = (c.skip + c.width + c.boxWidth - 1) / c.boxWidth;
    const uint32_t outHeight = (c.height + c.boxHeight - 1) / c.boxHeight;
    std::vector<uint32_t> boxes;
    for (uint32_t by = 0; by < outHeight; ++by)
        for (uint32_t bx = 0; bx < outWidth; ++bx)
            for (uint32_t ch = 0; ch < channels; ++ch) {
                uint64_t sum = 0, count = 0;
                // Columns counted as if `skip` more stood before the first.
                for (uint32_t y = by * c.boxHeight; y < std::min(c.height, (by + 1) * c.boxHeight); ++y)
                    for (uint32_t x = bx * c.boxWidth; x < std::min(c.skip + c.width, (bx + 1) * c.boxWidth); ++x) {
                        if (x < c.skip) continue;
                        sum += samples[(size_t{y} * c.width + x - c.skip) * channels + ch];
                        ++count;
                    }
                boxes.push_back(static_cast<uint32_t>(exactMean(sum, count)));
            }
    return boxes;
}

TEST(BoxReduce, BothExecutorsGiveThePlainBoxes)
{
    // Whole boxes, partial last boxes both ways, partial first boxes, a box
    // of one row or column, one box for the whole image, boxes wider than a
    // chunk of the native executor's, 16-bit boxes whose sums need 64 bits.
    const BoxCase cases[] = {
        {QUOR_I8, 40, 30, 5, 5, 0},     {QUOR_I8, 43, 31, 5, 4, 0},    {QUOR_RGB8, 37, 23, 4, 3, 0},
        {QUOR_RGB8, 9, 7, 1, 7, 0},     {QUOR_I16, 50, 3, 7, 1, 0},    {QUOR_I12, 17, 19, 17, 19, 0},
        {QUOR_I8, 5000, 3, 2500, 2, 0}, {QUOR_RGB8, 4099, 2, 3, 2, 0}, {QUOR_I16, 300, 300, 300, 300, 0},
        {QUOR_I8, 43, 31, 5, 4, 2},     {QUOR_RGB8, 4099, 5, 6, 2, 5}, {QUOR_I16, 20, 3, 7, 2, 6},
    };
    for (const BoxCase& c : cases) {
        SCOPED_TRACE(std::string(quor::formatTraceName(c.format)) + " " + std::to_string(c.width) + "x" +
                     std::to_string(c.height) + " by " + std::to_string(c.boxWidth) + "x" +
                     std::to_string(c.boxHeight) + " skipping " + std::to_string(c.skip));
        const uint32_t channels = c.format == QUOR_RGB8 ? 3 : 1;
        const uint32_t sampleBytes = c.format == QUOR_I8 || c.format == QUOR_RGB8 ? 1 : 2;
        const uint32_t top = c.format == QUOR_I12 ? 4095 : sampleBytes == 1 ? 255 : 65535;
        const uint32_t outWidth = (c.skip + c.width + c.boxWidth - 1) / c.boxWidth;
        const uint32_t outHeight = (c.height + c.boxHeight - 1) / c.boxHeight;
        const uint32_t srcPitch = quor::pitch(c.format, c.width) + 4, dstPitch = quor::pitch(c.format, outWidth);

        // Samples with the largest values in the first rows (sums that need the width of their type).
        std::vector<uint32_t> samples(size_t{c.width} * c.height * channels);
        std::vector<uint8_t> source(size_t{srcPitch} * c.height);
        for (size_t i = 0; i < samples.size(); ++i) {
            samples[i] = i < samples.size() / 3 ? top - static_cast<uint32_t>(i % 3) : static_cast<uint32_t>(i * 7919 % (top + 1));
            const size_t y = i / (size_t{c.width} * channels), u = i % (size_t{c.width} * channels);
            for (uint32_t b = 0; b < sampleBytes; ++b)
                source[y * srcPitch + u * sampleBytes + b] = static_cast<uint8_t>(samples[i] >> (8 * b));
        }
        const std::vector<uint32_t> expected = plainBoxes(samples, c, channels);

        const auto boxesOf = [&](const std::vector<uint8_t>& bytes) {
            std::vector<uint32_t> boxes;
            for (uint32_t y = 0; y < outHeight; ++y)
                for (size_t u = 0; u < size_t{outWidth} * channels; ++u) {
                    const uint8_t* s = &bytes[y * size_t{dstPitch} + u * sampleBytes];
                    boxes.push_back(sampleBytes == 1 ? s[0] : uint32_t(s[0] | s[1] << 8));
                }
            return boxes;
        };
        DeviceBuffer input(source), kernelOut(size_t{dstPitch} * outHeight);
        const quor::SurfaceDescriptor in{c.format, input.get(), nullptr, nullptr, srcPitch, c.width, c.height};
        const quor::SurfaceDescriptor out{c.format, kernelOut.get(), nullptr, nullptr, dstPitch, outWidth, outHeight};
        quor::boxReduce(in, out, c.boxWidth, c.boxHeight, c.skip);
        quor::checkKernelLaunch(quor::Executor::Engine, "test");
        EXPECT_EQ(boxesOf(kernelOut.download()), expected) << "kernel";

        std::vector<uint8_t> nativeOut(size_t{dstPitch} * outHeight);
        quor::native::boxReduce({source.data(), srcPitch, c.width, c.height},
                                {nativeOut.data(), dstPitch, outWidth, outHeight},
                                {sampleBytes, channels, top}, c.boxWidth, c.boxHeight, c.skip);
        EXPECT_EQ(boxesOf(nativeOut), expected) << "native";
    }
}

}  // namespace
