// The 16-bit samples an 8-bit image is filtered in when its source is small
// (an icon enlarged many times): the Lanczos lobes overshoot a hard edge by
// tens of levels, and an intermediate image of 8-bit samples would clip
// them. A level v becomes v x kWideScale + kWideOffset, which leaves 128
// levels of headroom on either side and keeps 1/128 level of precision
// between the passes. Written once for both executors: the CUDA kernels
// (resizer/WideSamples.cu) and the native executor (native/WideSamples.cpp).
#pragma once

#include <cstdint>

#if defined(__CUDACC__)
#define QUOR_WIDE_FN __host__ __device__ inline
#else
#define QUOR_WIDE_FN inline
#endif

namespace quor::lanczos {

constexpr uint32_t kWideScale = 128;
constexpr uint32_t kWideOffset = 16384;

QUOR_WIDE_FN uint16_t widenSample(uint8_t level)
{
    return static_cast<uint16_t>(level * kWideScale + kWideOffset);
}

// The level of a 16-bit sample: floor((w - kWideOffset + kWideScale / 2) /
// kWideScale) clamped to 0 ... 255, in unsigned integers (a sum below the
// offset is level 0).
QUOR_WIDE_FN uint8_t narrowSample(uint16_t wide)
{
    const uint32_t shifted = wide + kWideScale / 2u;
    if (shifted < kWideOffset) return 0;
    const uint32_t level = (shifted - kWideOffset) / kWideScale;
    return static_cast<uint8_t>(level < 255u ? level : 255u);
}

}  // namespace quor::lanczos

#undef QUOR_WIDE_FN
