// The premultiplied samples an image with straight alpha is filtered in:
// each colour sample times its alpha before the filter, divided by the
// filtered alpha after it, so that the hidden colour of a transparent pixel
// never bleeds into its neighbours. The planes are 16-bit: an 8-bit alpha a
// becomes a x 257 (all 16 bits, exact), an 8-bit colour c at alpha a becomes
// round(c x a x 257 / 255), so that even at alpha 1 every colour level keeps
// a value of its own; a 16-bit alpha stays as it is and a 16-bit colour
// becomes round(c x a / 65535).
//
// Every step is one integer quotient. The CUDA kernels
// (resizer/PremultipliedSamples.cu) divide in integers; the native executor
// (native/PremultipliedSamples.cpp, native/FilterPasses.cpp) finds the same
// quotients in float vectors for 8-bit samples and double vectors for 16-bit
// ones: each numerator stays below 2^24 (float) or 2^32 (double), so that the
// floor of a rounded division is the integer quotient itself, and where it
// multiplies by a reciprocal instead the comment there shows the margin.
#pragma once

#include <cstdint>

#if defined(__CUDACC__)
#define QUOR_ALPHA_FN __host__ __device__ inline
#else
#define QUOR_ALPHA_FN inline
#endif

namespace quor::lanczos {

// The constants of a sample depth: a straight sample's largest value and the
// factor from a straight alpha to a 16-bit premultiplied one.
struct AlphaDepth {
    uint32_t maxValue;  // 255 or 65535
    uint32_t scale;     // 257 or 1
};

QUOR_ALPHA_FN AlphaDepth alphaDepth(uint32_t sampleBytes)
{
    return sampleBytes == 1 ? AlphaDepth{255u, 257u} : AlphaDepth{65535u, 1u};
}

// The 16-bit alpha plane's sample of a straight alpha.
QUOR_ALPHA_FN uint16_t premultipliedAlpha(uint32_t alpha, AlphaDepth depth)
{
    return static_cast<uint16_t>(alpha * depth.scale);
}

// round(colour x alpha x scale / maxValue); the numerator stays below 2^32.
QUOR_ALPHA_FN uint16_t premultipliedColour(uint32_t colour, uint32_t alpha, AlphaDepth depth)
{
    return static_cast<uint16_t>((colour * alpha * depth.scale + depth.maxValue / 2u) / depth.maxValue);
}

// The straight alpha of a filtered 16-bit alpha sample: round(alpha / scale).
QUOR_ALPHA_FN uint32_t straightAlpha(uint32_t alpha16, AlphaDepth depth)
{
    return (alpha16 + depth.scale / 2u) / depth.scale;
}

// The straight colour of a filtered premultiplied sample:
// min(maxValue, round(colour16 x maxValue / alpha16)), and 0 where the
// straight alpha is 0 (nothing is left to show). The filter's overshoot can
// leave colour16 above alpha16, hence the clamp.
QUOR_ALPHA_FN uint32_t straightColour(uint32_t colour16, uint32_t alpha16, AlphaDepth depth)
{
    if (straightAlpha(alpha16, depth) == 0) return 0;
    const uint32_t level = (colour16 * depth.maxValue + alpha16 / 2u) / alpha16;
    return level < depth.maxValue ? level : depth.maxValue;
}

}  // namespace quor::lanczos

#undef QUOR_ALPHA_FN
