/*
 * Turns a run plan into the decode scale that its image loads pass to the readers.
 */
#include "DecodeShrink.h"

#include "imageio/ShrinkOnLoad.h"

namespace quor_app {

quor_io::DecodeScale decodeScaleFor(const RunPlan& plan)
{
    if (plan.exactDecode) return {};
    return quor_io::shrinkOnLoad(plan.outputWidth, plan.outputHeight, plan.fit, plan.fitFlags);
}

}  // namespace quor_app
