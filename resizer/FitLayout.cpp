/*
 * Computes and checks resize layouts. fitLayout refuses bad fits, flags and sizes, then
 * computeLayout picks the result size, the scaled size and a centred crop or pad for the fit.
 * checkLayoutSizes refuses any of the four sides outside the image limits. checkLayout checks a
 * layout made elsewhere: it must be a crop window of the scaled image or a padded place for it.
 * quorResizeGetLayout wraps fitLayout in untracedCall and returns its status.
 */
#include "resizer/FitLayout.h"

#include <algorithm>

#include "core/ApiFrame.h"
#include "core/Checks.h"
#include "core/quorException.h"
#include "resizer/OutputSize.h"

namespace quor {

namespace {

struct Size {
    uint32_t width, height;
};

// A missing side (0) follows the aspect ratio, as quorResizeGetOutputSize
// derives a height.
Size stretchSize(uint32_t srcWidth, uint32_t srcHeight, uint32_t width, uint32_t height)
{
    if (width != 0 && height != 0) return {width, height};
    if (width != 0) return {width, derivedHeight(srcWidth, srcHeight, width)};
    // The arguments are swapped, so the same helper derives the missing width from the given
    // height.
    return {derivedHeight(srcHeight, srcWidth, height), height};
}

// The rules on sizes already checked; the scaled size of a cover may come out
// above the maxima.
quorResizeLayout_t computeLayout(uint32_t srcWidth, uint32_t srcHeight, uint32_t width, uint32_t height,
                                 quorFit_t fit, uint32_t flags)
{
    // A side given as 0 never limits, so a source counts as inside when every given side is at
    // least the source's.
    const bool inside = (width == 0 || srcWidth <= width) && (height == 0 || srcHeight <= height);
    // With only-shrink, a source that already fits keeps its own size with no crop or pad,
    // whatever the fit.
    if ((flags & QUOR_FIT_ONLY_SHRINK) != 0 && inside) return {srcWidth, srcHeight, srcWidth, srcHeight, 0, 0, 0, 0};
    // With one side missing there is no box to fit inside, cover or pad, so every fit falls back
    // to a stretch with the other side derived.
    if (fit == QUOR_FIT_STRETCH || width == 0 || height == 0) {
        const Size size = stretchSize(srcWidth, srcHeight, width, height);
        return {size.width, size.height, size.width, size.height, 0, 0, 0, 0};
    }

    // The box's width limits an inside fit when width / srcWidth is the smaller
    // scale, and a cover when it is the larger one (exact, in integers).
    const uint64_t widthScaled = uint64_t{width} * srcHeight;
    const uint64_t heightScaled = uint64_t{height} * srcWidth;
    const bool cover = fit == QUOR_FIT_COVER;
    // Example: source 4000x3000 into an 800x800 box gives widthScaled 2,400,000 and heightScaled
    // 3,200,000. An inside or pad fit is limited by the width (800 wide, height derived). A cover
    // fit is limited by the height (800 tall, width derived).
    const bool widthLimits = cover ? widthScaled >= heightScaled : widthScaled <= heightScaled;
    Size scaled = widthLimits ? Size{width, derivedHeight(srcWidth, srcHeight, width)}
                              : Size{derivedHeight(srcHeight, srcWidth, height), height};
    // Rounding never takes the derived side across the box.
    const auto clampToBox = [cover](uint32_t side, uint32_t box) {
        return cover ? std::max(side, box) : std::min(side, box);
    };
    scaled = {clampToBox(scaled.width, width), clampToBox(scaled.height, height)};

    quorResizeLayout_t layout{width, height, scaled.width, scaled.height, 0, 0, 0, 0};
    if (fit == QUOR_FIT_INSIDE) {
        layout.width = scaled.width;
        layout.height = scaled.height;
    } else if (cover) {
        // Floor division centres the crop. An excess of 267 columns gives cropX 133 and leaves 134
        // on the right.
        layout.cropX = (scaled.width - width) / 2;
        layout.cropY = (scaled.height - height) / 2;
    } else {
        // This cannot underflow: clampToBox kept each scaled side at or below the box for a pad
        // fit. An odd margin leaves the extra column on the right.
        layout.padX = (width - scaled.width) / 2;
        layout.padY = (height - scaled.height) / 2;
    }
    return layout;
}

// Unlike checkImageSide, this allows 0, a missing side. The check below refuses both sides being
// 0.
void checkMaximum(const char* what, uint32_t value)
{
    QUOR_REQUIRE_REASON(value <= kMaxComponentDimension, QUOR_INVALID_SIZE, "%s %u is above the maximum of %u", what,
                        value, kMaxComponentDimension);
}

// The four sizes of a layout, each an image side.
void checkLayoutSizes(const quorResizeLayout_t& layout)
{
    checkImageSide("output width", layout.width);
    checkImageSide("output height", layout.height);
    checkImageSide("scaled width", layout.scaledWidth);
    checkImageSide("scaled height", layout.scaledHeight);
}

}  // namespace

quorResizeLayout_t fitLayout(uint32_t srcWidth, uint32_t srcHeight, uint32_t width, uint32_t height, quorFit_t fit,
                             uint32_t flags)
{
    QUOR_REQUIRE_REASON(fit >= QUOR_FIT_STRETCH && fit <= QUOR_FIT_PAD, QUOR_INVALID_VALUE,
                        "fit %d is not a value of quorFit_t", static_cast<int>(fit));
    QUOR_REQUIRE_REASON((flags & ~QUOR_FIT_ONLY_SHRINK) == 0, QUOR_INVALID_VALUE,
                        "flags 0x%x hold a flag other than QUOR_FIT_ONLY_SHRINK", flags);
    checkImageSide("input width", srcWidth);
    checkImageSide("input height", srcHeight);
    checkMaximum("output width", width);
    checkMaximum("output height", height);
    QUOR_REQUIRE_REASON(width != 0 || height != 0, QUOR_INVALID_VALUE,
                        "output width and height are both 0: at least one is needed");

    const quorResizeLayout_t layout = computeLayout(srcWidth, srcHeight, width, height, fit, flags);
    // A cover's scaled size may exceed the maxima, so all four sides are checked again after
    // computing.
    checkLayoutSizes(layout);
    return layout;
}

void checkLayout(const quorResizeLayout_t& layout)
{
    checkLayoutSizes(layout);
    // 64-bit sums: a window or a place beyond 32 bits is outside as well.
    const auto within = [](uint32_t start, uint32_t size, uint32_t whole) { return uint64_t{start} + size <= whole; };
    const bool noPad = layout.padX == 0 && layout.padY == 0;
    const bool noCrop = layout.cropX == 0 && layout.cropY == 0;
    // A crop window needs no pad and must lie inside the scaled image on both axes.
    const bool window = noPad && within(layout.cropX, layout.width, layout.scaledWidth) &&
                        within(layout.cropY, layout.height, layout.scaledHeight);
    // A placement needs no crop and must hold the whole scaled image. A layout with no offsets and
    // equal sizes passes both tests.
    const bool place = noCrop && within(layout.padX, layout.scaledWidth, layout.width) &&
                       within(layout.padY, layout.scaledHeight, layout.height);
    QUOR_REQUIRE_REASON(window || place, QUOR_INVALID_VALUE,
                        "layout (result %ux%u, scaled %ux%u, crop %u,%u, pad %u,%u) is neither a window of the scaled "
                        "image nor a place for it in the result",
                        layout.width, layout.height, layout.scaledWidth, layout.scaledHeight, layout.cropX,
                        layout.cropY, layout.padX, layout.padY);
}

}  // namespace quor

extern "C" quorStatus_t quorResizeGetLayout(uint32_t srcWidth, uint32_t srcHeight, uint32_t width, uint32_t height,
                                            quorFit_t fit, uint32_t flags, quorResizeLayout_t* layout)
{
    return quor::untracedCall([&] {
        // The null check runs inside the lambda, so its refusal returns through the same status as
        // fitLayout's.
        QUOR_REQUIRE_REASON(layout != nullptr, QUOR_INVALID_VALUE, "layout is null");
        *layout = quor::fitLayout(srcWidth, srcHeight, width, height, fit, flags);
    });
}
