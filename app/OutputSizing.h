// The sizes a run creates its components for: the scale factor, with the
// program's 1 % margin, and the largest output height. What the resize takes
// and derives (the limits, the height that keeps the aspect ratio) the SDK
// answers (quorResizeGetOutputSize); a refusal carries its reason
// (quorGetLastError).
#pragma once

#include <cstdint>
#include <string>

#include "RunFailure.h"
#include "RunPlan.h"
#include "quorsdk.h"

namespace quor_app {

// The run's scale factor: the largest ratio of the maxima to the output size,
// with a 1 % margin.
double runScaleFactor(const RunPlan& plan);

// The largest output size and source/destination ratio the components must
// accept.
struct ComponentSizes {
    uint32_t maxOutputWidth = 0;
    uint32_t maxOutputHeight = 0;
    double scaleFactor = 0.0;
    // An image streamed in bands: the largest band of source and of result
    // rows the components take; 0 for whole images.
    uint32_t bandSourceRows = 0;
    uint32_t bandRows = 0;
};

// A source as the run resizes it: the size it was decoded at, and the size of
// the file's image, which its layout is made from (larger when the reader
// decoded it at a reduced size).
struct SourceSize {
    // An image decoded whole.
    SourceSize(uint32_t imageWidth, uint32_t imageHeight) : SourceSize(imageWidth, imageHeight, imageWidth, imageHeight)
    {
    }
    SourceSize(uint32_t decodedWidth, uint32_t decodedHeight, uint32_t fileWidth, uint32_t fileHeight)
        : width(decodedWidth), height(decodedHeight), fullWidth(fileWidth), fullHeight(fileHeight)
    {
    }

    uint32_t width;
    uint32_t height;
    uint32_t fullWidth;
    uint32_t fullHeight;
};

// The layout of the image of a file of fullWidth x fullHeight in the plan
// (quorResizeGetLayout): made from the file's whole size, so that a decode at
// a reduced size gets the result of a whole decode. The SDK's status when it
// refuses (the reason in quorGetLastError).
quorStatus_t fileLayout(const RunPlan& plan, uint32_t fullWidth, uint32_t fullHeight, quorResizeLayout_t& layout);

// The source's layout, and the SDK's refusal of resizing the decoded source
// to its scaled size as a chain for that one image would refuse it
// (quorResizeGetOutputSize), with the reason in quorGetLastError.
quorStatus_t imageLayout(const RunPlan& plan, const SourceSize& source, quorResizeLayout_t& layout);

// Sizes for one image: a box (-fit) or both sizes given;
// else the aspect-preserving side of the maxima with 1 % margins (1.01
// squared on the side, 1.01 on the scale factor), raised to what the resize
// derives for the image where its rounding goes beyond the margin. The SDK's
// status when it refuses the image's output size (the reason in
// quorGetLastError).
quorStatus_t sizeForImage(const RunPlan& plan, double runScale, const SourceSize& source, ComponentSizes& sizes);

// Sizes for every image within the maxima that the run does not enlarge along
// the given side (at least as wide as the output), whatever its aspect ratio:
// such an image never gets more rows than the maximal height. Images that are
// enlarged fit when their derived side stays within these sizes. A box holds
// every result of its fit. The SDK's status when it refuses the maxima's
// output size.
quorStatus_t sizeForMaxima(const RunPlan& plan, double runScale, ComponentSizes& sizes);

// Why a load refused an image of width x height from its header: beyond a
// folder run's maxima (the import step's refusal, as imageSizeRefusal names
// it), or beyond the pixel limit (the load step's).
StepFailure loadLimitRefusal(const RunPlan& plan, uint32_t width, uint32_t height);

// Why components created for the plan and the sizes do not take the source,
// as the step that refuses it (import or resize), its status
// and reason; status QUOR_OK when it fits.
StepFailure imageSizeRefusal(const RunPlan& plan, const ComponentSizes& sizes, const SourceSize& source);

}  // namespace quor_app
