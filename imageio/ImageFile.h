// The one shape of every image file reader and writer: what a reader delivers,
// what a writer receives, and the status both return.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "imageio/ImageBuffer.h"
#include "imageio/ImageMetadata.h"
#include "quorsdk.h"

namespace quor_io {

// Pixels as a reader delivers them: height rows of pitch bytes, top row
// first; samples of 1 byte up to 8 bits, of 2 little-endian bytes above.
// The largest image read where the caller sets no other limit: far beyond any
// camera, and a bound on what a small compressed file can make its reader allocate.
constexpr uint32_t kDefaultMaxPixels = 250000000;

// The largest image the caller takes; 0 leaves a bound open.
struct ImageLimits {
    uint32_t maxWidth = 0;
    uint32_t maxHeight = 0;
    uint64_t maxPixels = 0;

    bool admits(uint64_t width, uint64_t height) const
    {
        return (maxWidth == 0 || width <= maxWidth) && (maxHeight == 0 || height <= maxHeight) &&
               (maxPixels == 0 || width * height <= maxPixels);
    }
};

// Asked by a reader that can decode at a reduced size, as soon as the header
// gives the upright size of the image: the denominator to decode at, 1, 2, 4
// or 8 (each side divided by it, rounded up). Empty: the full size.
using DecodeScale = std::function<uint32_t(uint32_t fullWidth, uint32_t fullHeight)>;

// Headerless files take their size from width, height and bits as the caller
// set them before the call; every file is held to the limits the caller set,
// at the size it is decoded at.
struct LoadedPixels {
    ImageLimits limits;
    DecodeScale decodeScale;  // taken by the JPEG reader and WebP still images; the others decode whole
    // The caller converts the pixels through their profile: a reader may then
    // deliver CMYK (4 channels) that it would refuse otherwise.
    bool takesCmyk = false;
    ImageBuffer data;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t pitch = 0;
    uint32_t bits = 0;      // significant bits per sample, as the file declares them
    uint32_t channels = 0;  // 1 (gray) or 3 (colour), one more with alpha; 4 for CMYK when takesCmyk
    bool alpha = false;     // the last channel is alpha, straight (not premultiplied)
    bool invertedCmyk = false;  // CMYK stored as Adobe's writers store it, 0 for full ink
    uint32_t maxValue = 0;  // the largest sample value the file allows (a PNM maxval, else 2^bits - 1)
    bool blueFirst = false; // colour channels are blue, green, red
    // Set by a reader that took decodeScale: the upright size of the file's
    // image and the denominator it was decoded at. 0 x 0 from the others,
    // whose images are width x height as the file holds them.
    uint32_t fullWidth = 0;
    uint32_t fullHeight = 0;
    uint32_t scaleDenominator = 1;
    ImageMetadata metadata;
};

// Pixels as a writer receives them: height rows of pitch bytes, top row first.
struct PixelsToSave {
    const uint8_t* data = nullptr;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t pitch = 0;
    uint32_t channels = 0;        // 1 or 3, in the channel order the file type asks for; 2 or 4 with alpha last
    uint32_t bytesPerSample = 1;  // 1, or 2 for little-endian 16-bit samples
    uint32_t maxValue = 255;      // the largest sample value; PNM writes it as the maxval
    int quality = 90;             // JPEG and lossy WebP quality, 1 to 100
    bool lossless = false;        // WebP written lossless
    // Written by the file types that hold it; nothing: none.
    const ImageMetadata* metadata = nullptr;
};

// What a reader does as soon as its header gives the size, before it
// allocates or decodes anything: an image beyond the caller's limits is
// refused with QUOR_INVALID_SIZE, its size kept in the record for the caller
// to name.
inline quorStatus_t checkLimits(LoadedPixels& image, uint32_t width, uint32_t height)
{
    if (image.limits.admits(width, height)) return QUOR_OK;
    image.width = width;
    image.height = height;
    return QUOR_INVALID_SIZE;
}

// Every reader and writer returns QUOR_OK, or after its own message (if any)
// QUOR_IO_ERROR (unreadable, truncated, or not written), QUOR_INVALID_FORMAT
// (a damaged file), QUOR_UNSUPPORTED_FORMAT (a variant we do not handle) or,
// without a message, QUOR_INVALID_SIZE (beyond the limits, see checkLimits).
// A failed read leaves the record without pixels; a failed write leaves no file.
using ImageReader = quorStatus_t (*)(const std::string& path, LoadedPixels& image);
using ImageWriter = quorStatus_t (*)(const std::string& path, const PixelsToSave& image);

}  // namespace quor_io
