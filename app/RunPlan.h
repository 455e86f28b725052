// What a run does, decided once from the command line: the images it reads,
// the names it writes, the output size and how the results are made and
// reported. A single file is a batch of one; every later step reads the plan
// and never the options again.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Options.h"

namespace quor_app {

struct RunPlan {
    bool folder = false;       // every file matching a mask, or one file
    std::string input;         // the file, or the mask
    std::vector<std::string> files;  // a folder's files given one by one, in order; empty: the mask's
    std::string output;        // the file, or the name pattern with its '*' or "%s"
    // The names messages give input and output when they are standard
    // streams ("-", "png:-"); empty: the paths themselves.
    std::string inputShown;
    std::string outputShown;
    // -recursive: the mask's folder, whose subfolders are walked too and kept
    // in the output names; none: the mask's folder alone.
    std::optional<std::string> treeRoot;
    // The largest source the components take; 0 until the first image of a
    // single-file run, whose own size it then is, and in a folder run that
    // leaves them out, until its files' headers are read.
    uint32_t maxWidth = 0;
    uint32_t maxHeight = 0;
    // A folder's maxima (either or both) were read from its files' headers:
    // an image beyond them was left out for the pixel limit, not for them.
    bool maximaFromFiles = false;
    uint32_t outputWidth = 0;   // given by -outputWidth, else 0: derived per image
    uint32_t outputHeight = 0;  // given by -outputHeight, else 0: derived per image
    quorFit_t fit = QUOR_FIT_STRETCH;  // how an image fits the output size (quorResizeGetLayout)
    uint32_t fitFlags = 0;             // QUOR_FIT_ONLY_SHRINK or 0
    // The colour around a padded image, and (when given) the colour images
    // with alpha are flattened onto for an output type without alpha, which
    // is white otherwise.
    uint16_t background[3] = {0, 0, 0};
    bool backgroundGiven = false;
    uint32_t maxPixels = 0;     // the largest image read, in pixels; 0: any
    uint32_t repeat = 1;        // upload, resize and download this many times per image
    bool info = false;          // time the transfers too
    bool blueFirst = false;     // the output type takes colour pixels blue, green, red
    int quality = 90;           // JPEG and lossy WebP quality
    bool lossless = false;      // WebP results written lossless
    bool exactDecode = false;   // decode every image whole, never at a reduced size
    bool strip = false;         // write no colour profile and no Exif block
    bool toSrgb = false;        // convert pixels from their colour profile to sRGB before the resize
    std::string logFile;        // the trace log; empty: none

    bool widthGiven() const { return outputWidth != 0; }
    // A path the run reads or writes as messages name it.
    const std::string& shown(const std::string& path) const
    {
        if (!inputShown.empty() && path == input) return inputShown;
        if (!outputShown.empty() && path == output) return outputShown;
        return path;
    }
    bool heightGiven() const { return outputHeight != 0; }
};

RunPlan makeRunPlan(const ResizerSampleOptions& options);

}  // namespace quor_app
