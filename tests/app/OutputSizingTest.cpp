// The sizes a run creates its components for, against what the resize
// component derives and checks for each image.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "app/OutputSizing.h"

namespace {

using quor_app::ComponentSizes;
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

// The height that keeps the aspect ratio, rounded to the nearest row, as the
// SDK documents it: also for heights it refuses.
uint32_t derivedHeight(uint32_t width, uint32_t height, uint32_t outputWidth)
{
    return static_cast<uint32_t>(std::trunc(height * (static_cast<double>(outputWidth) / width) + 0.5));
}

}  // namespace

TEST(OutputSizing, WorkedExampleKeepsItsFigures)
{
    const RunPlan plan = runPlan(4000, 3000, 1024, false);
    const double scale = quor_app::runScaleFactor(plan);
    EXPECT_DOUBLE_EQ(scale, 3.9453125);
    ComponentSizes sizes;
    ASSERT_EQ(quor_app::sizeForImage(plan, scale, {4000, 3000}, sizes), QUOR_OK);
    EXPECT_EQ(sizes.maxOutputHeight, 775u);
    EXPECT_DOUBLE_EQ(sizes.scaleFactor, scale);
}

// Every image a folder run accepts within the maxima resizes: its output
// height within the maximal one, and the only refusals are the SDK's, of
// sources or outputs below its minimal size, with its reason.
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
        ComponentSizes sizes;
        ASSERT_EQ(quor_app::sizeForMaxima(plan, scale, sizes), QUOR_OK);
        for (uint32_t width = c.outputWidth; width <= c.maxWidth; ++width) {
            for (uint32_t height = 1; height <= c.maxHeight; ++height) {
                const quor_app::StepFailure refusal = quor_app::imageSizeRefusal(plan, sizes, {width, height});
                ASSERT_EQ(refusal.status, QUOR_OK) << width << "x" << height << ": " << refusal.reason;
            }
        }
        // Enlarged images fit as long as their output does.
        const uint32_t narrow = std::max<uint32_t>(QUOR_MIN_IMAGE_SIZE, c.outputWidth / 2);
        EXPECT_EQ(quor_app::imageSizeRefusal(plan, sizes, {narrow, c.maxHeight / 4}).status, QUOR_OK);
        const quor_app::StepFailure tall = quor_app::imageSizeRefusal(plan, sizes, {QUOR_MIN_IMAGE_SIZE, c.maxHeight});
        EXPECT_EQ(tall.step, quor_app::RunStep::Resize);
        EXPECT_EQ(tall.reason, "output height " +
                                   std::to_string(derivedHeight(QUOR_MIN_IMAGE_SIZE, c.maxHeight, c.outputWidth)) +
                                   " is above the maximum of " + std::to_string(sizes.maxOutputHeight));
        // Beyond the maxima the import refuses the image.
        const quor_app::StepFailure large = quor_app::imageSizeRefusal(plan, sizes, {c.maxWidth + 1, c.maxHeight});
        EXPECT_EQ(large.step, quor_app::RunStep::Import);
        EXPECT_EQ(large.status, QUOR_INVALID_SIZE);
    }
}

TEST(OutputSizing, RefusalsNameTheSizeAndTheLimit)
{
    // The sizes of a run are the SDK's to refuse, with its reason; any scale
    // factor is taken (65535 to 1 and 1300 x 40 to 32 x 1 included).
    struct Case {
        uint32_t maxWidth, maxHeight, outputWidth;
        quorStatus_t status;
        const char* expected;
    };
    const Case cases[] = {
        {70000, 100, 2000, QUOR_INVALID_SIZE, "input width 70000 is above the maximum of 65535"},
        {0, 600, 32, QUOR_INVALID_VALUE, "input width 0 is below the minimum of 1"},
        {200, 1, 99, QUOR_OK, ""},  // a derived height of 0.495 keeps a row
        {65535, 65535, 1, QUOR_OK, ""},
        {1, 1, 65535, QUOR_OK, ""},  // the largest output: the margin stays within the maximum
        {1300, 40, 32, QUOR_OK, ""},
        {100, 40000, 2000, QUOR_INVALID_SIZE, "output height 800000 is above the maximum of 65535"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        const RunPlan plan = runPlan(c.maxWidth, c.maxHeight, c.outputWidth, false);
        ComponentSizes sizes;
        EXPECT_EQ(quor_app::sizeForImage(plan, quor_app::runScaleFactor(plan), {c.maxWidth, c.maxHeight}, sizes),
                  c.status);
        EXPECT_EQ(std::string(quorGetLastError()), c.expected);
    }
}
