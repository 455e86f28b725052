// The whole chain an application builds: import a host image, resize it,
// export it back to host memory, for every host format.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/SurfaceFormat.h"
#include "quorsdk.h"
#include "support/LanczosReference.h"
#include "tests/resizer/ResizeChain.h"

using namespace quor_test;

namespace {

// Runs the host import, Lanczos resize and host export chain for every kFormats entry, and
// compares the exported samples with a float64 Lanczos reference built from the same host samples.
// Each test makes host bytes with hostSamples and hostBytes, runs a fresh Chain, then reads each
// exported channel from the host channel that f.order names.
class ResizeChain : public testing::TestWithParam<HostFormat> {};

}  // namespace

TEST_P(ResizeChain, MatchesTheReferenceWithinOneLevel)
{
    const HostFormat& f = GetParam();
    constexpr uint32_t kWidth = 75, kHeight = 49;
    struct Size {
        uint32_t width, height;
    };
    // One shrink and one enlargement of the 75 × 49 source.
    for (const Size dst : {Size{40, 33}, Size{131, 64}}) {
        SCOPED_TRACE(std::to_string(dst.width) + "x" + std::to_string(dst.height));
        const std::vector<double> samples = hostSamples(f, kWidth, kHeight);
        const std::vector<uint8_t> host = hostBytes(f, samples);
        // A new Chain is built for each size, with that size as its destination maxima.
        Chain chain(f, kWidth, kHeight, dst.width, dst.height);
        const std::vector<uint8_t> result =
            chain.run(host, kWidth, kHeight, kWidth * f.channels * f.sampleBytes, dst.width, dst.height);

        // The reference keeps the host layout, so it is indexed with f.channels and f.order. For
        // BGRX8, with four host channels and three exported, exported channel 0 reads host channel
        // 2.
        const ReferenceImage expected = lanczosResize({kWidth, kHeight, f.channels, samples}, dst.width, dst.height);
        const uint32_t outChannels = static_cast<uint32_t>(f.order.size());
        for (uint32_t p = 0; p < dst.width * dst.height; ++p)
            for (uint32_t c = 0; c < outChannels; ++c) {
                const double reference = expected.samples[size_t{p} * f.channels + static_cast<uint32_t>(f.order[c])];
                ASSERT_NEAR(sampleAt(result, size_t{p} * outChannels + c, f.sampleBytes), toLevel(reference, f.maxValue),
                            1)
                    << "pixel " << p << " channel " << c;
            }
    }
}

TEST_P(ResizeChain, KeptSizeIsExact)
{
    const HostFormat& f = GetParam();
    constexpr uint32_t kWidth = 45, kHeight = 37;
    const std::vector<double> samples = hostSamples(f, kWidth, kHeight);
    const std::vector<uint8_t> host = hostBytes(f, samples);
    // With the same size in and out, every sample must come back unchanged, with no tolerance.
    Chain chain(f, kWidth, kHeight, kWidth, kHeight);
    const std::vector<uint8_t> result =
        chain.run(host, kWidth, kHeight, kWidth * f.channels * f.sampleBytes, kWidth, kHeight);
    const uint32_t outChannels = static_cast<uint32_t>(f.order.size());
    for (uint32_t p = 0; p < kWidth * kHeight; ++p)
        for (uint32_t c = 0; c < outChannels; ++c)
            ASSERT_EQ(sampleAt(result, size_t{p} * outChannels + c, f.sampleBytes),
                      static_cast<uint32_t>(samples[size_t{p} * f.channels + static_cast<uint32_t>(f.order[c])]))
                << "pixel " << p << " channel " << c;
}

INSTANTIATE_TEST_SUITE_P(HostFormats, ResizeChain, testing::ValuesIn(kFormats), formatName);
