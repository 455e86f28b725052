// Bands of a resize: which source rows a band of result rows needs, so that
// an image can be resized a band of rows at a time with the bytes of the
// whole transform.
#pragma once

#include <cstdint>

#include "quorsdk.h"
#include "resizer/GpuResize.h"

namespace quor {

// Whether a layout of a width x height source keeps its size: no work, the
// result is the source's rows.
bool keepsSize(uint32_t width, uint32_t height, const quorResizeLayout_t& layout);

// Raises QUOR_INVALID_VALUE, with the reason, unless the layout is one a band
// can be cut from (checkLayout, no pad: a pad's rows are not banded) and the
// result rows [firstRow, firstRow + rowCount) are 1 or more of its rows.
void checkBandLayout(const quorResizeLayout_t& layout, uint32_t firstRow, uint32_t rowCount);

// The rows of a width x height source that the result rows [firstRow,
// firstRow + rowCount) of a checked band layout need: what the filter
// windows reach, widened to whole boxes where a box stage runs; for a kept
// size the rows themselves.
SampleRange bandSource(uint32_t width, uint32_t height, const quorResizeLayout_t& layout, uint32_t firstRow,
                       uint32_t rowCount);

}  // namespace quor
