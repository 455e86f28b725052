// The fit rules of a resize, in one place: how a source of one size fits a
// box (stretch, inside, cover, pad, only shrinking) and whether a layout is
// one of them for a given source.
#pragma once

#include <cstdint>

#include "quorsdk.h"

namespace quor {

// The layout of quorResizeGetLayout; raises its refusals with their reasons.
quorResizeLayout_t fitLayout(uint32_t srcWidth, uint32_t srcHeight, uint32_t width, uint32_t height, quorFit_t fit,
                             uint32_t flags);

// Raises QUOR_INVALID_VALUE, with the reason, unless the layout is one that
// fitLayout gives for a srcWidth x srcHeight source and the layout's own
// result size (a layout made for another source, or with a window or place
// of its own, is not).
void checkLayout(uint32_t srcWidth, uint32_t srcHeight, const quorResizeLayout_t& layout);

}  // namespace quor
