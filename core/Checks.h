// Parameter checks that components run before they accept sizes. A failed
// check writes its message to the trace, and raises its status with a reason
// that names the value and the limit.
#pragma once

#include <cstdint>

#include "core/quorException.h"

namespace quor {

// Largest maximum width or height a component takes and the smallest image:
// the public limits.
constexpr uint32_t kMaxComponentDimension = QUOR_MAX_IMAGE_SIZE;
constexpr uint32_t kMinOutputDimension = QUOR_MIN_IMAGE_SIZE;

// Writes `message` to the trace and raises `status` with the formatted reason.
[[noreturn]] __attribute__((format(printf, 4, 5))) void failCheck(const char* message, quorStatus_t status, int line,
                                                                  const char* reasonFormat, ...);

// The result of a component may be no larger than its maxima.
inline void checkSurfaceWidth(uint32_t width, uint32_t maxWidth)
{
    if (width > maxWidth)
        failCheck("Surface width greater than MaxWidth", QUOR_INVALID_SIZE, __LINE__,
                  "output width %u is above the maximum of %u", width, maxWidth);
}
inline void checkSurfaceHeight(uint32_t height, uint32_t maxHeight)
{
    if (height > maxHeight)
        failCheck("Surface height greater than MaxHeight", QUOR_INVALID_SIZE, __LINE__,
                  "output height %u is above the maximum of %u", height, maxHeight);
}
// The maxima of the images a component takes in.
inline void checkComponentMaxWidth(uint32_t maxWidth)
{
    if (maxWidth > kMaxComponentDimension)
        failCheck("MaxWidth exceeds max component width", QUOR_INVALID_SIZE, __LINE__,
                  "input width %u is above the maximum of %u", maxWidth, kMaxComponentDimension);
}
inline void checkComponentMaxHeight(uint32_t maxHeight)
{
    if (maxHeight > kMaxComponentDimension)
        failCheck("MaxHeight exceeds max component height", QUOR_INVALID_SIZE, __LINE__,
                  "input height %u is above the maximum of %u", maxHeight, kMaxComponentDimension);
}
// `what` names the size in the reason: "input width", "output width".
inline void checkMinWidth(uint32_t width, const char* what)
{
    if (width < kMinOutputDimension)
        failCheck("Output image width less than minimal width of component", QUOR_INVALID_VALUE, __LINE__,
                  "%s %u is below the minimum of %u", what, width, kMinOutputDimension);
}
inline void checkMinHeight(uint32_t height, const char* what)
{
    if (height < kMinOutputDimension)
        failCheck("Output image height less than minimal height of component", QUOR_INVALID_VALUE, __LINE__,
                  "%s %u is below the minimum of %u", what, height, kMinOutputDimension);
}
// Also used for the maximal heights, with the same trace message.
inline void checkMaxWidthMatch(uint32_t inputMax, uint32_t surfaceMax, const char* what)
{
    if (inputMax != surfaceMax)
        failCheck("Input maxWidth does not match surface maxWidth", QUOR_INVALID_SIZE, __LINE__,
                  "%s %u differs from the source buffer's maximum of %u", what, inputMax, surfaceMax);
}
inline void checkInputWidth(uint32_t width, uint32_t surfaceWidth)
{
    if (width != surfaceWidth)
        failCheck("Input width does not match surface width", QUOR_INVALID_SIZE, __LINE__,
                  "width %u differs from the source's current width %u", width, surfaceWidth);
}
inline void checkInputHeight(uint32_t height, uint32_t surfaceHeight)
{
    if (height != surfaceHeight)
        failCheck("Input height does not match surface height", QUOR_INVALID_SIZE, __LINE__,
                  "height %u differs from the source's current height %u", height, surfaceHeight);
}

}  // namespace quor
