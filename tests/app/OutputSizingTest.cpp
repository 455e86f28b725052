// The sizes a run creates its components for, against what the resize
// component derives and checks for each image.
#include <gtest/gtest.h>

#include <string>

#include "app/OutputSizing.h"

namespace {

using quor_app::RunPlan;

RunPlan runPlan(uint32_t maxWidth, uint32_t maxHeight, uint32_t outputWidth, bool folder)
{
    RunPlan plan;
    plan.maxWidth = maxWidth;
    plan.maxHeight = maxHeight;
    plan.outputWidth = outputWidth;
    plan.folder = folder;
    return plan;
}

}  // namespace

TEST(OutputSizing, WorkedExampleKeepsItsFigures)
{
    const RunPlan plan = runPlan(4000, 3000, 1024, false);
    const double scale = quor_app::runScaleFactor(plan);
    EXPECT_DOUBLE_EQ(scale, 3.9453125);
    const quor_app::ComponentSizes sizes = quor_app::sizeForImage(plan, scale, 4000, 3000);
    EXPECT_EQ(sizes.maxOutputHeight, 775u);
    EXPECT_DOUBLE_EQ(sizes.scaleFactor, scale);
    EXPECT_EQ(quor_app::derivedHeight(4000, 3000, 1024), 768u);
    EXPECT_EQ(quor_app::derivedHeight(1000, 750, 333), 250u);
}

// Every image a folder run accepts within the maxima resizes: its output
// height within the maximal one, its ratio within the scale factor, and the
// only refusals are outputs below the minimal height.
TEST(OutputSizing, FolderSizesHoldEveryImageThatIsNotEnlarged)
{
    struct Case {
        uint32_t maxWidth, maxHeight, outputWidth;
    };
    for (const Case c : {Case{200, 150, 64}, Case{150, 200, 64}, Case{130, 67, 65}, Case{100, 100, 33}}) {
        SCOPED_TRACE(std::to_string(c.maxWidth) + "x" + std::to_string(c.maxHeight) + " to " +
                     std::to_string(c.outputWidth));
        const RunPlan plan = runPlan(c.maxWidth, c.maxHeight, c.outputWidth, true);
        const double scale = quor_app::runScaleFactor(plan);
        const quor_app::ComponentSizes sizes = quor_app::sizeForMaxima(plan, scale);
        EXPECT_EQ(quor_app::componentSizeRefusal(plan, sizes), "");
        for (uint32_t width = c.outputWidth; width <= c.maxWidth; ++width) {
            for (uint32_t height = 1; height <= c.maxHeight; ++height) {
                const uint32_t derived = quor_app::derivedHeight(width, height, c.outputWidth);
                const std::string refusal = quor_app::imageSizeRefusal(plan, sizes, width, height);
                if (derived < 32 && width != c.outputWidth) {
                    ASSERT_EQ(refusal, "output height " + std::to_string(derived) + " is below the minimum of 32");
                } else {
                    ASSERT_EQ(refusal, "") << width << "x" << height;
                }
            }
        }
        // Enlarged images fit as long as their output does.
        EXPECT_EQ(quor_app::imageSizeRefusal(plan, sizes, c.outputWidth / 2, c.maxHeight / 4), "");
        EXPECT_EQ(quor_app::imageSizeRefusal(plan, sizes, 1, c.maxHeight),
                  "output height " + std::to_string(quor_app::derivedHeight(1, c.maxHeight, c.outputWidth)) +
                      " is above the maximum of " + std::to_string(sizes.maxOutputHeight));
    }
}

TEST(OutputSizing, RefusalsNameTheSizeAndTheLimit)
{
    struct Case {
        uint32_t maxWidth, maxHeight, outputWidth, outputHeight;
        bool folder;
        double scale;
        const char* expected;
    };
    const Case cases[] = {
        {70000, 100, 2000, 50, false, 35, "input width 70000 is above the maximum of 65535"},
        {100, 70000, 64, 2000, true, 35, "maximum input height 70000 is above the maximum of 65535"},
        {100, 100, 64, 70000, false, 2, "output height 70000 is above the maximum of 65535"},
        {4000, 100, 64, 50, false, 63.125, "scale factor 63.125 is above the maximum of 40"},
        {20, 600, 32, 960, false, 1, "input width 20 is below the minimum of 32"},
        {64, 48, 32, 24, false, 2.02, "output height 24 is below the minimum of 32"},
        {64, 48, 40, 30, false, 1.616, "output height 30 is below the minimum of 32"},
        {640, 480, 64, 48, false, 10.1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        const RunPlan plan = runPlan(c.maxWidth, c.maxHeight, c.outputWidth, c.folder);
        EXPECT_EQ(quor_app::componentSizeRefusal(plan, {c.outputHeight, c.scale}), c.expected);
    }
}
