// The resize run: loads the images, creates the import, resize and export
// components once, and per image uploads, resizes, downloads, times and saves.
#pragma once

#include <cstddef>

#include "app/Options.h"
#include "quorsdk.h"

namespace quor_app {

struct RunOutcome {
    quorStatus_t status = QUOR_OK;
    size_t skippedImages = 0;  // images not resized: too large, or of another format in a folder
};

// Runs on its own copy of the options, filling in the maxima, the output
// height and the surface format.
RunOutcome runResize(ResizerSampleOptions options);

}  // namespace quor_app
