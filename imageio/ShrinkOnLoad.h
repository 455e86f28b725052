// Shrink-on-load: a JPEG or WebP whose result is small is decoded at 1/2, 1/4
// or 1/8 of its size (libjpeg-turbo's scaled decoding, libwebp's area-averaging
// rescaler in its decoder: far cheaper than a whole decode), and the Lanczos
// pass makes the exact result from there.
#pragma once

#include <cstdint>

#include "imageio/ImageFile.h"
#include "quorsdk.h"

namespace quor_io {

// The denominator to decode a file's image of fullWidth x fullHeight at, for
// a result of resultWidth x resultHeight: the largest of 2, 4 and 8 that
// leaves the decoded image (each side divided by it, rounded up) at least
// twice the result in both directions, so that the Lanczos pass still does a
// real reduction; 1, the whole image, when none does.
uint32_t shrinkDenominator(uint32_t fullWidth, uint32_t fullHeight, uint32_t resultWidth, uint32_t resultHeight);

// What loads ask the readers for results laid out by quorResizeGetLayout with
// these arguments: the denominator for the whole scaled image of each file
// (also where a cover keeps only its centre). An image whose layout the SDK
// refuses is decoded whole, and refused later as before.
DecodeScale shrinkOnLoad(uint32_t width, uint32_t height, quorFit_t fit, uint32_t fitFlags);

// What a reader decodes an image of width x height at: the denominator
// decodeScale asks for, 2, 4 or 8; anything else (or no decodeScale) is the
// full size, 1.
uint32_t decodeDenominator(const DecodeScale& decodeScale, uint32_t width, uint32_t height);

// A side of an image decoded at 1/denominator, rounded up as libjpeg-turbo does.
constexpr uint32_t decodedSide(uint32_t side, uint32_t denominator) { return (side + denominator - 1) / denominator; }

}  // namespace quor_io
