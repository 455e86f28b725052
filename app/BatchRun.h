// The one pipeline of the program: a run's images, one file or every file of
// a folder mask, streamed through load, resize and save. Worker threads load
// the next images and another saves finished ones while this thread resizes
// (every SDK call stays on this thread). The components are created when the
// first image of each pixel format loads, one set per format: for the maxima
// of a folder run, or for the single image's own size.
#pragma once

#include <cstddef>

#include "Options.h"
#include "quorsdk.h"

namespace quor_app {

// Threads that load images, each its own image: decoding a compressed file
// can take longer than its resize, and two loaders keep up with it.
constexpr size_t kFolderLoaders = 2;
// Input images in memory at once: being resized, loaded and waiting, or being loaded.
constexpr size_t kFolderWindow = 3;

struct RunOutcome {
    quorStatus_t status = QUOR_OK;
    size_t skippedImages = 0;  // images not resized: unreadable, too large, or not saved
};

// Runs the options' plan. A folder run reports each image it cannot load or
// resize and goes on, ending with "<n> of <total> images resized, <k>
// skipped"; a single file that cannot be loaded or saved fails the run. A
// failed run ends with one line on stderr that says where and why (after the
// messages of the step that failed).
RunOutcome runResize(const ResizerSampleOptions& options);

}  // namespace quor_app
