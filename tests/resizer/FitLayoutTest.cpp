// The layouts of the fit modes: sizes, rounding, placement, only shrinking,
// and the refusals with their reasons.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "quorsdk.h"

namespace {

// Renders all eight fields into one string, so that one comparison checks every field and a
// failure prints the whole layout instead of a single differing member.
std::string text(const quorResizeLayout_t& l)
{
    return std::to_string(l.width) + "x" + std::to_string(l.height) + " scaled " + std::to_string(l.scaledWidth) +
           "x" + std::to_string(l.scaledHeight) + " crop " + std::to_string(l.cropX) + "," + std::to_string(l.cropY) +
           " pad " + std::to_string(l.padX) + "," + std::to_string(l.padY);
}

// Starts from a zeroed layout. If quorResizeGetLayout refuses, it records a non-fatal failure with
// quorGetLastError's reason and still returns the zeroed layout, so the calling loop goes on to
// the next case.
quorResizeLayout_t layoutOf(uint32_t srcWidth, uint32_t srcHeight, uint32_t width, uint32_t height, quorFit_t fit,
                            uint32_t flags = 0)
{
    quorResizeLayout_t layout{};
    EXPECT_EQ(quorResizeGetLayout(srcWidth, srcHeight, width, height, fit, flags, &layout), QUOR_OK)
        << quorGetLastError();
    return layout;
}

}  // namespace

TEST(FitLayout, Table)
{
    // One row of the table: source size, requested box (a 0 side means that side is derived), fit,
    // flags, and the full layout the call must produce.
    struct Case {
        uint32_t srcWidth, srcHeight, width, height;
        quorFit_t fit;
        uint32_t flags;
        quorResizeLayout_t expected;
    };
    // Worked numbers for three rows. Stretch 4000x3000 to width 1024 gives height 3000*1024/4000 =
    // 768. Inside 75x49 in 62x40 takes scale min(0.827, 0.816) = 0.816, so the width is 75*0.816 =
    // 61.2, rounded to 61. Cover 400x300 in 200x200 takes scale max(0.5, 0.667), so the scaled
    // width is 266.7, rounded to 267, and the crop is (267-200)/2 = 33.
    const Case cases[] = {
        // A missing side follows the aspect ratio, rounded to the nearest row or column.
        {4000, 3000, 1024, 0, QUOR_FIT_STRETCH, 0, {1024, 768, 1024, 768, 0, 0, 0, 0}},
        {4000, 3000, 0, 768, QUOR_FIT_STRETCH, 0, {1024, 768, 1024, 768, 0, 0, 0, 0}},
        {1000, 750, 333, 0, QUOR_FIT_STRETCH, 0, {333, 250, 333, 250, 0, 0, 0, 0}},
        {750, 1000, 0, 333, QUOR_FIT_STRETCH, 0, {250, 333, 250, 333, 0, 0, 0, 0}},
        {400, 300, 100, 100, QUOR_FIT_STRETCH, 0, {100, 100, 100, 100, 0, 0, 0, 0}},
        // Inside: the limiting side is the box's.
        {400, 300, 200, 200, QUOR_FIT_INSIDE, 0, {200, 150, 200, 150, 0, 0, 0, 0}},
        {300, 400, 200, 200, QUOR_FIT_INSIDE, 0, {150, 200, 150, 200, 0, 0, 0, 0}},
        {75, 49, 62, 40, QUOR_FIT_INSIDE, 0, {61, 40, 61, 40, 0, 0, 0, 0}},
        {16, 16, 1024, 512, QUOR_FIT_INSIDE, 0, {512, 512, 512, 512, 0, 0, 0, 0}},
        // A side that rounds to 0 is 1.
        {1000, 10, 64, 64, QUOR_FIT_INSIDE, 0, {64, 1, 64, 1, 0, 0, 0, 0}},
        {1000, 10, 64, 0, QUOR_FIT_STRETCH, 0, {64, 1, 64, 1, 0, 0, 0, 0}},
        {1000, 1, 400, 0, QUOR_FIT_PAD, 0, {400, 1, 400, 1, 0, 0, 0, 0}},
        {1, 1000, 0, 400, QUOR_FIT_STRETCH, 0, {1, 400, 1, 400, 0, 0, 0, 0}},
        {1, 1, 0, 1, QUOR_FIT_INSIDE, 0, {1, 1, 1, 1, 0, 0, 0, 0}},
        {65535, 1, 1, 1, QUOR_FIT_COVER, 0, {1, 1, 65535, 1, 32767, 0, 0, 0}},
        // Cover: the box, the centre of the scaled image.
        {400, 300, 200, 200, QUOR_FIT_COVER, 0, {200, 200, 267, 200, 33, 0, 0, 0}},
        {300, 400, 200, 200, QUOR_FIT_COVER, 0, {200, 200, 200, 267, 0, 33, 0, 0}},
        {100, 80, 200, 200, QUOR_FIT_COVER, 0, {200, 200, 250, 200, 25, 0, 0, 0}},
        {75, 49, 40, 40, QUOR_FIT_COVER, 0, {40, 40, 61, 40, 10, 0, 0, 0}},
        // Pad: inside's image centred in the box, also when one column or row short.
        {400, 300, 200, 200, QUOR_FIT_PAD, 0, {200, 200, 200, 150, 0, 0, 0, 25}},
        {75, 49, 62, 40, QUOR_FIT_PAD, 0, {62, 40, 61, 40, 0, 0, 0, 0}},
        {1000, 10, 64, 64, QUOR_FIT_PAD, 0, {64, 64, 64, 1, 0, 0, 0, 31}},
        {10, 1000, 64, 64, QUOR_FIT_PAD, 0, {64, 64, 1, 64, 0, 0, 31, 0}},
        // One side given: every fit is a stretch with that side.
        {400, 300, 200, 0, QUOR_FIT_PAD, 0, {200, 150, 200, 150, 0, 0, 0, 0}},
        {400, 300, 0, 100, QUOR_FIT_COVER, 0, {133, 100, 133, 100, 0, 0, 0, 0}},
        // Only shrinking: an image inside the box keeps its size; a missing side does not limit.
        {100, 80, 200, 200, QUOR_FIT_COVER, QUOR_FIT_ONLY_SHRINK, {100, 80, 100, 80, 0, 0, 0, 0}},
        {100, 80, 200, 200, QUOR_FIT_PAD, QUOR_FIT_ONLY_SHRINK, {100, 80, 100, 80, 0, 0, 0, 0}},
        {100, 80, 100, 80, QUOR_FIT_STRETCH, QUOR_FIT_ONLY_SHRINK, {100, 80, 100, 80, 0, 0, 0, 0}},
        {100, 80, 200, 0, QUOR_FIT_STRETCH, QUOR_FIT_ONLY_SHRINK, {100, 80, 100, 80, 0, 0, 0, 0}},
        {100, 8000, 200, 0, QUOR_FIT_INSIDE, QUOR_FIT_ONLY_SHRINK, {100, 8000, 100, 8000, 0, 0, 0, 0}},
        {300, 80, 200, 0, QUOR_FIT_STRETCH, QUOR_FIT_ONLY_SHRINK, {200, 53, 200, 53, 0, 0, 0, 0}},
        {300, 80, 200, 200, QUOR_FIT_PAD, QUOR_FIT_ONLY_SHRINK, {200, 200, 200, 53, 0, 0, 0, 73}},
    };
    // EXPECT rather than ASSERT, so every row is checked and reported even after an earlier row
    // fails.
    for (const Case& c : cases) {
        const quorResizeLayout_t l = layoutOf(c.srcWidth, c.srcHeight, c.width, c.height, c.fit, c.flags);
        EXPECT_EQ(text(l), text(c.expected)) << c.srcWidth << "x" << c.srcHeight << " into " << c.width << "x"
                                             << c.height << " fit " << c.fit << " flags " << c.flags;
    }
}

// Over many sizes and aspect ratios: inside is the largest size within the
// box, cover the smallest around it, each the source's ratio to the rounding
// of one row or column; pad and cover place it centred; a one-sided stretch
// is quorResizeGetOutputSize's size, or its refusal.
TEST(FitLayout, RulesHoldOverASweep)
{
    // The sizes include both ends of the accepted range (1 and 65535), sides on either side of a
    // power of two, and odd sides, so that rounding and halving are exercised with remainders.
    const uint32_t sizes[] = {1, 2, 3, 7, 32, 33, 49, 75, 100, 255, 256, 1000, 4095, 6000, 65535};
    const uint32_t boxes[] = {1, 5, 32, 64, 101, 256, 1024};
    for (uint32_t sw : sizes)
        for (uint32_t sh : sizes)
            for (uint32_t bw : boxes)
                for (uint32_t bh : boxes) {
                    SCOPED_TRACE(std::to_string(sw) + "x" + std::to_string(sh) + " into " + std::to_string(bw) +
                                 "x" + std::to_string(bh));
                    // Inside must equal its own scaled size, fit within the box, be at least 1 on
                    // each side and touch the box on at least one side.
                    const quorResizeLayout_t in = layoutOf(sw, sh, bw, bh, QUOR_FIT_INSIDE);
                    ASSERT_EQ(in.width, in.scaledWidth);
                    ASSERT_EQ(in.height, in.scaledHeight);
                    ASSERT_TRUE(in.width <= bw && in.height <= bh && in.width >= 1 && in.height >= 1);
                    ASSERT_TRUE(in.width == bw || in.height == bh);
                    // The derived side is within half a pixel of the exact one (or 1 or the box).
                    const double scale = std::min(double(bw) / sw, double(bh) / sh);
                    // The derived side may be off by 0.5 from rounding. Clamping to 1 or to the
                    // box side can move it further. For example, 1000x1 into 64x64 gives an exact
                    // height of 0.064 but a height of 1, so those sides are allowed a difference
                    // of 1.0.
                    ASSERT_LE(std::abs(in.width - sw * scale), in.width == 1 || in.width == bw ? 1.0 : 0.5);
                    ASSERT_LE(std::abs(in.height - sh * scale), in.height == 1 || in.height == bh ? 1.0 : 0.5);

                    quorResizeLayout_t pad{};
                    ASSERT_EQ(quorResizeGetLayout(sw, sh, bw, bh, QUOR_FIT_PAD, 0, &pad), QUOR_OK);
                    // Pad must be the box, holding inside's scaled size, offset by half of each
                    // leftover, rounded down. For example, a 150-row image in a 200 box has padY
                    // 25. A leftover of 1 column gives padX 0.
                    ASSERT_EQ(text(pad), text({bw, bh, in.width, in.height, 0, 0, (bw - in.width) / 2,
                                               (bh - in.height) / 2}));

                    quorResizeLayout_t cover{};
                    const quorStatus_t status = quorResizeGetLayout(sw, sh, bw, bh, QUOR_FIT_COVER, 0, &cover);
                    const double coverScale = std::max(double(bw) / sw, double(bh) / sh);
                    // Cover is expected to refuse when the longer side of the scaled image would
                    // round above 65535. The threshold is 65535.5 because sides round to the
                    // nearest integer. For example, 65535x65535 into a 1x5 box needs a scale of 5,
                    // which is refused.
                    if (std::max(sw, sh) * coverScale > 65535.5) {
                        ASSERT_EQ(status, QUOR_INVALID_SIZE);
                    } else {
                        ASSERT_EQ(status, QUOR_OK) << quorGetLastError();
                        ASSERT_TRUE(cover.width == bw && cover.height == bh);
                        // The scaled image must cover the box and touch it on at least one side.
                        // Its crop is half of the overhang, rounded down. Cover never pads.
                        ASSERT_TRUE(cover.scaledWidth >= bw && cover.scaledHeight >= bh);
                        ASSERT_TRUE(cover.scaledWidth == bw || cover.scaledHeight == bh);
                        ASSERT_LE(std::abs(cover.scaledWidth - sw * coverScale), 0.5);
                        ASSERT_LE(std::abs(cover.scaledHeight - sh * coverScale), 0.5);
                        ASSERT_EQ(cover.cropX, (cover.scaledWidth - bw) / 2);
                        ASSERT_EQ(cover.cropY, (cover.scaledHeight - bh) / 2);
                        ASSERT_EQ(cover.padX + cover.padY, 0u);
                    }

                    quorResizeLayout_t stretch{};
                    uint32_t outWidth = 0, outHeight = 0;
                    // A stretch with only the width given. It is asked through COVER because a
                    // one-sided request ignores the fit. Its status, its reason text and its size
                    // must all match quorResizeGetOutputSize's for the same request.
                    const quorStatus_t sized = quorResizeGetOutputSize(sw, sh, bw, 0, &outWidth, &outHeight);
                    // The reason is copied into a std::string before the next call, because
                    // quorResizeGetLayout sets the last error again.
                    const std::string sizeReason = quorGetLastError();
                    ASSERT_EQ(quorResizeGetLayout(sw, sh, bw, 0, QUOR_FIT_COVER, 0, &stretch), sized);
                    ASSERT_EQ(quorGetLastError(), sizeReason);
                    if (sized == QUOR_OK) {
                        ASSERT_EQ(text(stretch), text({outWidth, outHeight, outWidth, outHeight, 0, 0, 0, 0}));
                    }
                }
}

TEST(FitLayout, RefusalsWithReasons)
{
    // The fit is held as an int, so values outside quorFit_t such as 4 and -1 can be passed
    // through the cast.
    struct Case {
        uint32_t srcWidth, srcHeight, width, height;
        int fit;
        uint32_t flags;
        quorStatus_t status;
        const char* reason;
    };
    // Each row names the status and the exact reason text expected. Invalid values and missing
    // sides give QUOR_INVALID_VALUE. Sides above 65535, given or derived, give QUOR_INVALID_SIZE.
    // For example, 1x65535 stretched to width 2 derives a height of 131070.
    const Case cases[] = {
        {400, 300, 200, 200, 4, 0, QUOR_INVALID_VALUE, "fit 4 is not a value of quorFit_t"},
        {400, 300, 200, 200, -1, 0, QUOR_INVALID_VALUE, "fit -1 is not a value of quorFit_t"},
        {400, 300, 200, 200, QUOR_FIT_PAD, 2, QUOR_INVALID_VALUE,
         "flags 0x2 hold a flag other than QUOR_FIT_ONLY_SHRINK"},
        {400, 300, 0, 0, QUOR_FIT_STRETCH, 0, QUOR_INVALID_VALUE,
         "output width and height are both 0: at least one is needed"},
        {0, 300, 200, 0, QUOR_FIT_STRETCH, 0, QUOR_INVALID_VALUE, "input width 0 is below the minimum of 1"},
        {400, 0, 200, 0, QUOR_FIT_STRETCH, 0, QUOR_INVALID_VALUE, "input height 0 is below the minimum of 1"},
        {65536, 300, 200, 0, QUOR_FIT_STRETCH, 0, QUOR_INVALID_SIZE, "input width 65536 is above the maximum of 65535"},
        {400, 300, 200, 65536, QUOR_FIT_INSIDE, 0, QUOR_INVALID_SIZE,
         "output height 65536 is above the maximum of 65535"},
        // Derived sizes beyond the limits, as quorResizeGetOutputSize refuses them.
        {1, 65535, 2, 0, QUOR_FIT_STRETCH, 0, QUOR_INVALID_SIZE, "output height 131070 is above the maximum of 65535"},
        {10000, 10, 100, 100, QUOR_FIT_COVER, 0, QUOR_INVALID_SIZE,
         "scaled width 100000 is above the maximum of 65535"},
    };
    for (const Case& c : cases) {
        // The layout is prefilled with 1 to 8, so any field written during a refusal shows up as a
        // changed value.
        quorResizeLayout_t layout{1, 2, 3, 4, 5, 6, 7, 8};
        EXPECT_EQ(quorResizeGetLayout(c.srcWidth, c.srcHeight, c.width, c.height, static_cast<quorFit_t>(c.fit),
                                      c.flags, &layout),
                  c.status)
            << c.reason;
        // The reason must match character for character, since callers may show it to users.
        EXPECT_STREQ(quorGetLastError(), c.reason);
        EXPECT_EQ(text(layout), text({1, 2, 3, 4, 5, 6, 7, 8})) << "written on refusal: " << c.reason;
    }
    // A null output pointer is refused with QUOR_INVALID_VALUE and its own reason, even though the
    // sizes are valid.
    EXPECT_EQ(quorResizeGetLayout(400, 300, 200, 0, QUOR_FIT_STRETCH, 0, nullptr), QUOR_INVALID_VALUE);
    EXPECT_STREQ(quorGetLastError(), "layout is null");
}
