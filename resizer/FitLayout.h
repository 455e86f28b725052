// The fit rules of a resize, in one place: how a source of one size fits a
// box (stretch, inside, cover, pad, only shrinking) and what a layout must
// hold to be carried out.
#pragma once

#include <cstdint>

#include "quorsdk.h"

namespace quor {

// The layout of quorResizeGetLayout; raises its refusals with their reasons.
quorResizeLayout_t fitLayout(uint32_t srcWidth, uint32_t srcHeight, uint32_t width, uint32_t height, quorFit_t fit,
                             uint32_t flags);

// Raises QUOR_INVALID_VALUE (QUOR_INVALID_SIZE above 65535), with the reason,
// unless every size of the layout is 1 to 65535 and its result is a window of
// the scaled image (no pad) or holds the whole scaled image (no crop). Any
// source may be resized to any scaled size: a layout made from a file's whole
// size serves its decode at a reduced size, and a caller may place the window
// or the image where it wants.
void checkLayout(const quorResizeLayout_t& layout);

}  // namespace quor
