// Parameter checks that components run before they accept sizes. A failed
// check writes its message to the trace and raises its status.
#pragma once

#include <cstdint>

#include "core/quorException.h"

namespace quor {

// Largest maximum width or height a component takes, and the smallest output.
constexpr uint32_t kMaxComponentDimension = 65535;
constexpr uint32_t kMinOutputDimension = 32;

[[noreturn]] void failCheck(const char* message, quorStatus_t status, int line);

inline void checkSurfaceWidth(uint32_t width, uint32_t maxWidth)
{
    if (width > maxWidth) failCheck("Surface width greater than MaxWidth", QUOR_INVALID_SIZE, __LINE__);
}
inline void checkSurfaceHeight(uint32_t height, uint32_t maxHeight)
{
    if (height > maxHeight) failCheck("Surface height greater than MaxHeight", QUOR_INVALID_SIZE, __LINE__);
}
inline void checkComponentMaxWidth(uint32_t maxWidth)
{
    if (maxWidth > kMaxComponentDimension)
        failCheck("MaxWidth exceeds max component width", QUOR_INVALID_SIZE, __LINE__);
}
inline void checkComponentMaxHeight(uint32_t maxHeight)
{
    if (maxHeight > kMaxComponentDimension)
        failCheck("MaxHeight exceeds max component height", QUOR_INVALID_SIZE, __LINE__);
}
inline void checkMinWidth(uint32_t width)
{
    if (width < kMinOutputDimension)
        failCheck("Output image width less than minimal width of component", QUOR_INVALID_VALUE, __LINE__);
}
inline void checkMinHeight(uint32_t height)
{
    if (height < kMinOutputDimension)
        failCheck("Output image height less than minimal height of component", QUOR_INVALID_VALUE, __LINE__);
}
// Also used for the maximal heights, with the same message.
inline void checkMaxWidthMatch(uint32_t inputMax, uint32_t surfaceMax)
{
    if (inputMax != surfaceMax)
        failCheck("Input maxWidth does not match surface maxWidth", QUOR_INVALID_SIZE, __LINE__);
}
inline void checkInputWidth(uint32_t width, uint32_t surfaceWidth)
{
    if (width != surfaceWidth) failCheck("Input width does not match surface width", QUOR_INVALID_SIZE, __LINE__);
}
inline void checkInputHeight(uint32_t height, uint32_t surfaceHeight)
{
    if (height != surfaceHeight)
        failCheck("Input height does not match surface height", QUOR_INVALID_SIZE, __LINE__);
}

}  // namespace quor
