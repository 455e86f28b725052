// The one shape of every image file reader and writer: what a reader delivers,
// what a writer receives, and the status both return.
#pragma once

#include <cstdint>
#include <string>

#include "imageio/ImageBuffer.h"
#include "quorsdk.h"

namespace quor_io {

// Pixels as a reader delivers them: height rows of pitch bytes, top row
// first; samples of 1 byte up to 8 bits, of 2 little-endian bytes above.
// Headerless files take their size from width, height and bits as the caller
// set them before the call.
struct LoadedPixels {
    ImageBuffer data;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t pitch = 0;
    uint32_t bits = 0;      // significant bits per sample, as the file declares them
    uint32_t channels = 0;  // 1 (gray) or 3 (colour)
    uint32_t maxValue = 0;  // the largest sample value the file allows (a PNM maxval, else 2^bits - 1)
    bool blueFirst = false; // colour channels are blue, green, red
};

// Pixels as a writer receives them: height rows of pitch bytes, top row first.
struct PixelsToSave {
    const uint8_t* data = nullptr;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t pitch = 0;
    uint32_t channels = 0;        // 1 or 3, in the channel order the file type asks for
    uint32_t bytesPerSample = 1;  // 1, or 2 for little-endian 16-bit samples
    uint32_t maxValue = 255;      // the largest sample value; PNM writes it as the maxval
    int quality = 90;             // JPEG quality, 1 to 100
};

// Every reader and writer returns QUOR_OK, or after its own message (if any)
// QUOR_IO_ERROR (unreadable, truncated, or not written), QUOR_INVALID_FORMAT
// (a damaged file) or QUOR_UNSUPPORTED_FORMAT (a variant we do not handle).
// A failed read leaves the record without pixels; a failed write leaves no file.
using ImageReader = quorStatus_t (*)(const std::string& path, LoadedPixels& image);
using ImageWriter = quorStatus_t (*)(const std::string& path, const PixelsToSave& image);

}  // namespace quor_io
