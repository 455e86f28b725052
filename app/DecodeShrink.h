// Shrink-on-load in a run: the readers decode a JPEG at a reduced size where
// its result is small (quor_io::shrinkOnLoad), unless -exactDecode asks for
// whole decodes.
#pragma once

#include "RunPlan.h"
#include "imageio/ImageFile.h"

namespace quor_app {

// What the plan's loads ask the readers: the denominator for the result each
// image gets in this run. Empty with -exactDecode; an image whose result the
// SDK refuses is decoded whole, and refused as before.
quor_io::DecodeScale decodeScaleFor(const RunPlan& plan);

}  // namespace quor_app
