// Folder runs without -maxWidth or -maxHeight: the maxima the components are
// created for come from the files' headers, read before the batch starts.
#pragma once

#include <string>
#include <vector>

#include "RunPlan.h"

namespace quor_app {

// Sets each of the plan's maxima that is 0 to the largest width or height,
// at the size the batch will decode it at (upright, and reduced where the
// plan decodes JPEG images at a reduced size), of the inputs whose headers
// can be read and that the given maxima and the pixel limit admit; the side
// the plan derives counts at least as long as the image's result, so that an
// enlarged image fits too. The others count for nothing here: the batch
// skips them with their messages. A maximum stays 0 when no input counts.
void maximaFromHeaders(RunPlan& plan, const std::vector<std::string>& inputs);

}  // namespace quor_app
