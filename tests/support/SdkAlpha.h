// Whether the SDK of this build resizes images with alpha: the tests of
// alpha through the built program need it.
#pragma once

#include <cstdint>

#include "quorsdk.h"

namespace quor_test {

inline bool sdkResizesAlpha()
{
    uint8_t source[4] = {1, 2, 3, 4};
    uint8_t result[16] = {};
    quorHostImage_t src{QUOR_RGBA8, 1, 1, 4, source};
    quorHostImage_t dst{QUOR_RGBA8, 2, 2, 8, result};
    return quorResizeHostImage(&src, &dst) != QUOR_UNSUPPORTED_SURFACE;
}

}  // namespace quor_test
