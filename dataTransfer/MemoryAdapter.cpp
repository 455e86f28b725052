/*
 * Checks a component's maximal sizes and then stores its format, channel count and sample size,
 * which hostRowBytes multiplies, so configure must precede any row arithmetic.
 */
#include "dataTransfer/MemoryAdapter.h"

#include "core/Checks.h"
#include "core/SurfaceFormat.h"

namespace quor {

void MemoryAdapter::configure(quorSurfaceFormat_t formatValue, uint32_t maxWidth, uint32_t maxHeight)
{
    checkComponentMaxWidth(maxWidth);
    checkComponentMaxHeight(maxHeight);
    format = formatValue;
    channels = channelCount(format);
    bytesPerChannel = static_cast<uint32_t>(quor::bytesPerChannel(format));
}

}  // namespace quor
