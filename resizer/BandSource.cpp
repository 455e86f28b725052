/*
 * Works out which source rows a band of result rows needs, so that an image can be resized band by
 * band. The C entry point checks the pointers, both source sides and the band layout, and only
 * then calls bandSource. When the layout keeps the size, bandSource maps the band to the same
 * rows. Otherwise it plans the pipeline's vertical direction and returns the source rows that its
 * windows reach.
 */
#include "resizer/BandSource.h"

#include "core/ApiFrame.h"
#include "core/quorException.h"
#include "lanczos/LanczosArithmetic.h"
#include "resizer/FitLayout.h"
#include "resizer/OutputSize.h"

namespace quor {

bool keepsSize(uint32_t width, uint32_t height, const quorResizeLayout_t& layout)
{
    // All six sides must agree. For example, a 640x480 source with a layout of 640x480 scaled to
    // 640x480 keeps its size.
    return layout.scaledWidth == layout.width && layout.scaledHeight == layout.height && layout.width == width &&
           layout.height == height;
}

void checkBandLayout(const quorResizeLayout_t& layout, uint32_t firstRow, uint32_t rowCount)
{
    checkLayout(layout);
    // A scaled height at least the result's height means the result is a crop of the scaled image,
    // so cropY + firstRow names a scaled row.
    QUOR_REQUIRE_REASON(layout.padX == 0 && layout.padY == 0 && layout.scaledWidth >= layout.width &&
                            layout.scaledHeight >= layout.height,
                        QUOR_INVALID_VALUE, "a layout that pads (pad %u,%u, scaled %ux%u in %ux%u) is not banded",
                        layout.padX, layout.padY, layout.scaledWidth, layout.scaledHeight, layout.width,
                        layout.height);
    QUOR_REQUIRE_REASON(rowCount != 0, QUOR_INVALID_VALUE, "a band of 0 rows");
    // The sum is taken in 64 bits because firstRow 4000000000 plus rowCount 400000000 would wrap
    // in 32 bits and pass the check.
    QUOR_REQUIRE_REASON(uint64_t{firstRow} + rowCount <= layout.height, QUOR_INVALID_VALUE,
                        "rows %u to %llu are outside the result's %u", firstRow,
                        static_cast<unsigned long long>(uint64_t{firstRow} + rowCount), layout.height);
}

SampleRange bandSource(uint32_t width, uint32_t height, const quorResizeLayout_t& layout, uint32_t firstRow,
                       uint32_t rowCount)
{
    // With no resampling, result rows [10, 20) need only source rows [10, 20).
    if (keepsSize(width, height, layout)) return {firstRow, firstRow + rowCount};
    // The vertical direction of the pipeline's run for these rows; the
    // pipeline refuses a band whose windows its tables would cut.
    const double scale = static_cast<double>(layout.scaledHeight) / height;
    // For example, a 480-row source scaled to 240 gives a scale of 0.5. The band starts at scaled
    // row cropY + firstRow.
    const DirectionStages rows =
        directionStages(height, rowCount, scale, layout.cropY + firstRow, false, lanczos::kMaxTaps);
    return reachedSamples(rows, height);
}

}  // namespace quor

extern "C" quorStatus_t quorResizeGetBandSource(uint32_t srcWidth, uint32_t srcHeight,
                                                const quorResizeLayout_t* layout, uint32_t firstRow,
                                                uint32_t rowCount, uint32_t* srcFirstRow, uint32_t* srcRowCount)
{
    return quor::untracedCall([&] {
        QUOR_REQUIRE_REASON(layout != nullptr && srcFirstRow != nullptr && srcRowCount != nullptr,
                            QUOR_INVALID_VALUE, "layout, srcFirstRow or srcRowCount is null");
        quor::checkImageSide("input width", srcWidth);
        quor::checkImageSide("input height", srcHeight);
        // Every check raises before either output is written, so a refused call leaves srcFirstRow
        // and srcRowCount unchanged.
        quor::checkBandLayout(*layout, firstRow, rowCount);
        const quor::SampleRange rows = quor::bandSource(srcWidth, srcHeight, *layout, firstRow, rowCount);
        *srcFirstRow = rows.first;
        *srcRowCount = rows.end - rows.first;
    });
}
