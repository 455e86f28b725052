/*
 * Copies the parsed options into a RunPlan once, turning null C strings into empty strings and
 * leaving the shown names and log file at their defaults when they are absent.
 */
#include "RunPlan.h"

#include <algorithm>

#include "imageio/ImageLoader.h"

namespace quor_app {

RunPlan makeRunPlan(const ResizerSampleOptions& options)
{
    RunPlan plan;
    plan.folder = options.IsFolder;
    plan.input = options.InputPath != nullptr ? options.InputPath : "";
    plan.files = options.InputFiles;
    plan.output = options.OutputPath != nullptr ? options.OutputPath : "";
    if (options.InputShown != nullptr) plan.inputShown = options.InputShown;
    if (options.OutputShown != nullptr) plan.outputShown = options.OutputShown;
    // Only a recursive run records a tree root, taken from the mask's folder; otherwise treeRoot
    // stays empty.
    if (options.Recursive) plan.treeRoot = quor_io::maskFolder(plan.input);
    plan.maxWidth = options.MaxWidth;
    plan.maxHeight = options.MaxHeight;
    plan.outputWidth = options.OutputWidth;
    // An output height counts only when it was set, and 0 lets each image derive its own.
    plan.outputHeight = options.HeightSet ? options.OutputHeight : 0;
    plan.fit = options.Fit;
    plan.fitFlags = options.OnlyShrink ? QUOR_FIT_ONLY_SHRINK : 0;
    // The three channels are copied only when a background is enabled, so the plan otherwise keeps
    // black.
    if (options.BackgroundEnabled) std::copy(options.Background, options.Background + 3, plan.background);
    plan.backgroundGiven = options.BackgroundEnabled;
    plan.maxPixels = options.MaxPixels;
    plan.repeat = options.RepeatCount;
    plan.info = options.Info;
    plan.blueFirst = options.ConvertToBGR;
    plan.quality = static_cast<int>(options.Quality);
    plan.exactDecode = options.ExactDecode;
    plan.lossless = options.Lossless;
    plan.strip = options.Strip;
    plan.toSrgb = options.ToSrgb;
    if (options.LogFile != nullptr) plan.logFile = options.LogFile;
    return plan;
}

}  // namespace quor_app
