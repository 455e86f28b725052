#include "HeaderMaxima.h"

#include <algorithm>

#include "DecodeShrink.h"
#include "OutputSizing.h"
#include "imageio/FileMessages.h"
#include "imageio/ImageLoader.h"

namespace quor_app {

void maximaFromHeaders(RunPlan& plan, const std::vector<std::string>& inputs)
{
    if (plan.maxWidth != 0 && plan.maxHeight != 0) return;
    const quor_io::ImageLimits limits{plan.maxWidth, plan.maxHeight, plan.maxPixels};
    const quor_io::DecodeScale decodeScale = decodeScaleFor(plan);
    uint32_t widest = 0, tallest = 0;
    for (const std::string& input : inputs) {
        uint32_t width = 0, height = 0;
        // The reader's complaints come again when the batch loads the file.
        std::string ignored;
        const quor_io::MessageCapture capture(ignored);
        if (quor_io::probeImage(input, width, height, limits, decodeScale, plan.toSrgb) != QUOR_OK) continue;
        // An image enlarged to the one size given has a longer derived side
        // than its own, which the components must hold too.
        quorResizeLayout_t layout{};
        if (fileLayout(plan, width, height, layout) == QUOR_OK) {
            if (!plan.heightGiven()) height = std::max(height, layout.height);
            if (!plan.widthGiven()) width = std::max(width, layout.width);
        }
        widest = std::max(widest, width);
        tallest = std::max(tallest, height);
    }
    if (plan.maxWidth == 0) plan.maxWidth = widest;
    if (plan.maxHeight == 0) plan.maxHeight = tallest;
    plan.maximaFromFiles = true;
}

}  // namespace quor_app
