/*
 * Converts interleaved images whose last sample in each pixel is alpha. flattenAlpha blends each
 * colour sample onto a background colour into a new buffer. dropOpaqueAlpha strips alpha in place
 * only when every pixel is fully opaque. Both go through sampleAt and setSample, which treat a
 * sample as one byte or as a little-endian 16-bit value. flattenAlpha takes the sample size from
 * bytesPerSample, and dropOpaqueAlpha derives it from bits.
 */
#include "imageio/AlphaFlatten.h"

#include <algorithm>

#include "imageio/LittleEndian.h"

namespace quor_io {

namespace {

uint32_t sampleAt(const uint8_t* row, uint64_t index, uint32_t bytes)
{
    return bytes == 2 ? readLe16(row + 2 * index) : row[index];
}

void setSample(uint8_t* row, uint64_t index, uint32_t bytes, uint32_t value)
{
    if (bytes == 2)
        writeLe16(row + 2 * index, static_cast<uint16_t>(value));
    else
        row[index] = static_cast<uint8_t>(value);
}

}  // namespace

FlattenedImage flattenAlpha(const PixelsToSave& image, const std::array<uint16_t, 3>& background)
{
    FlattenedImage result;
    // Any other channel count returns the default result: no rows, zero pitch and zero channels.
    if (image.channels != 2 && image.channels != 4) return result;
    const uint32_t bytes = image.bytesPerSample;
    const uint32_t colours = image.channels - 1;
    // At least 1, so the division in the blend never divides by zero.
    const uint64_t maxValue = std::max(image.maxValue, 1u);
    // Rows of the flattened pixels, padded to the alignment of host images.
    result.channels = colours;
    // Rounds the row bytes up to a multiple of 4: 8-bit RGB 5 pixels wide is 15 bytes, so the
    // pitch is 16.
    result.pitch = static_cast<uint32_t>((uint64_t{image.width} * colours * bytes + 3) / 4 * 4);
    result.rows.assign(uint64_t{result.pitch} * image.height, 0);
    for (uint32_t y = 0; y < image.height; ++y) {
        const uint8_t* source = image.data + uint64_t{y} * image.pitch;
        uint8_t* target = result.rows.data() + uint64_t{y} * result.pitch;
        for (uint64_t x = 0; x < image.width; ++x) {
            const uint64_t alpha = std::min<uint64_t>(sampleAt(source, x * image.channels + colours, bytes), maxValue);
            for (uint32_t c = 0; c < colours; ++c) {
                const uint64_t colour = std::min<uint64_t>(sampleAt(source, x * image.channels + c, bytes), maxValue);
                const uint64_t back = std::min<uint64_t>(background[c], maxValue);
                // Adding maxValue / 2 before dividing rounds to nearest: colour 200, alpha 128,
                // background 0 and max 255 give (25600 + 127) / 255 = 100.
                const uint64_t blended = (colour * alpha + back * (maxValue - alpha) + maxValue / 2) / maxValue;
                setSample(target, x * colours + c, bytes, static_cast<uint32_t>(blended));
            }
        }
    }
    return result;
}

bool dropOpaqueAlpha(LoadedPixels& image)
{
    if ((image.channels != 2 && image.channels != 4) || image.data == nullptr) return false;
    // Any depth above 8 bits uses 2-byte samples.
    const uint32_t bytes = image.bits > 8 ? 2 : 1;
    const uint32_t colours = image.channels - 1;
    for (uint32_t y = 0; y < image.height; ++y) {
        const uint8_t* row = image.data.get() + uint64_t{y} * image.pitch;
        // An alpha other than maxValue, including one above it, ends the scan before any byte
        // moves.
        for (uint64_t x = 0; x < image.width; ++x)
            if (sampleAt(row, x * image.channels + colours, bytes) != image.maxValue) return false;
    }
    // Each pixel moves left or stays: in place, from the left.
    const uint64_t pixelBytes = uint64_t{image.channels} * bytes;
    const uint64_t colourBytes = uint64_t{colours} * bytes;
    for (uint32_t y = 0; y < image.height; ++y) {
        uint8_t* row = image.data.get() + uint64_t{y} * image.pitch;
        for (uint64_t x = 0; x < image.width; ++x)
            std::copy_n(row + x * pixelBytes, colourBytes, row + x * colourBytes);
        // Called with the new packed row length, so the bytes freed at the end of the row are
        // cleared while the pitch stays the same.
        clearRowPadding(row, static_cast<uint32_t>(image.width * colourBytes), image.pitch);
    }
    image.channels = colours;
    image.alpha = false;
    return true;
}

}  // namespace quor_io
