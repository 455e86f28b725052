// Folder mode: every file that matches the input mask, resized with one set of
// components as a stream. The files are enumerated and sorted first; then
// worker threads load the next images and another saves finished ones while
// this thread resizes (every SDK call stays on this thread). A file that
// cannot be loaded, an image beyond the components' sizes and one of another
// pixel format than the first are reported and skipped; the batch goes on.
#pragma once

#include <cstddef>

#include "app/Options.h"
#include "app/RunFailure.h"
#include "quorsdk.h"

namespace quor_app {

// Threads that load images, each its own image: decoding a compressed file
// can take longer than its resize, and two loaders keep up with it.
constexpr size_t kFolderLoaders = 2;
// Input images in memory at once: being resized, loaded and waiting, or being loaded.
constexpr size_t kFolderWindow = 3;

// Runs folder mode on the options (InputPath the mask, OutputPath the name
// pattern). Prints the per-image lines in list order, the timing summary and
// "<n> of <total> images resized, <k> skipped"; skipped counts the images not
// saved. A failure of the SDK stops the batch: its status, with failure
// saying where and why.
quorStatus_t runFolder(ResizerSampleOptions& options, size_t& skipped, StepFailure& failure);

}  // namespace quor_app
