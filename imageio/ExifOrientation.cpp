/*
 * Finds the orientation recorded in a JPEG's Exif block and re-lays pixels so the image stands
 * upright. exifOrientation checks the Exif prefix and passes the TIFF body to tiffOrientation.
 * That function walks the first image directory in either byte order, checking every offset
 * against the block's size. applyOrientation fills a new buffer, copying each shown pixel from the
 * stored pixel that appears there, and swaps it in.
 */
#include "imageio/ExifOrientation.h"

#include <algorithm>
#include <optional>

namespace quor_io {

namespace {

constexpr uint16_t kOrientationTag = 0x0112;
constexpr uint16_t kTypeShort = 3;

// Reads the orientation entry of the first image directory of a TIFF block
// (the body of an Exif segment); 1 when it is absent or malformed.
uint32_t tiffOrientation(const uint8_t* tiff, size_t size)
{
    // Eight bytes hold the byte-order mark, the number 42 and the offset of the first directory.
    if (size < 8) return 1;
    const bool little = tiff[0] == 'I' && tiff[1] == 'I';
    if (!little && !(tiff[0] == 'M' && tiff[1] == 'M')) return 1;
    auto read16 = [&](size_t at) {
        return static_cast<uint16_t>(little ? tiff[at] | tiff[at + 1] << 8 : tiff[at] << 8 | tiff[at + 1]);
    };
    auto read32 = [&](size_t at) {
        return little ? uint32_t{read16(at)} | uint32_t{read16(at + 2)} << 16
                      : uint32_t{read16(at)} << 16 | uint32_t{read16(at + 2)};
    };
    if (read16(2) != 42) return 1;
    // Kept 64-bit so that adding 2 or an entry offset cannot wrap.
    const uint64_t directory = read32(4);
    if (directory + 2 > size) return 1;
    // Each directory entry is 12 bytes: tag, type, count, and a 4-byte value field.
    const uint32_t entries = read16(static_cast<size_t>(directory));
    for (uint32_t i = 0; i < entries; ++i) {
        const uint64_t entry = directory + 2 + 12 * uint64_t{i};
        if (entry + 12 > size) return 1;
        const auto at = static_cast<size_t>(entry);
        if (read16(at) != kOrientationTag) continue;
        // Orientation must be a single SHORT, and its value sits in the first two bytes of the
        // value field.
        if (read16(at + 2) != kTypeShort || read32(at + 4) != 1) return 1;
        const uint32_t value = read16(at + 8);
        // Out-of-range values such as 0 or 9 count as 1.
        return value >= 1 && value <= 8 ? value : 1;
    }
    return 1;
}

}  // namespace

std::optional<uint32_t> exifOrientation(const uint8_t* app1, size_t size)
{
    static const uint8_t kExif[] = {'E', 'x', 'i', 'f', 0, 0};
    if (size < sizeof(kExif) || !std::equal(kExif, kExif + sizeof(kExif), app1)) return std::nullopt;
    return tiffOrientation(app1 + sizeof(kExif), size - sizeof(kExif));
}

bool applyOrientation(LoadedPixels& image, uint32_t orientation)
{
    // Orientation 1 and unknown values succeed without touching the pixels.
    if (orientation < 2 || orientation > 8) return true;
    const uint32_t width = image.width;
    const uint32_t height = image.height;
    const bool swapsAxes = orientation >= 5;
    const uint32_t turnedWidth = swapsAxes ? height : width;
    const uint32_t turnedHeight = swapsAxes ? width : height;
    const uint32_t bytesPerSample = image.bits > 8 ? 2 : 1;
    const uint32_t pixelBytes = image.channels * bytesPerSample;
    // The padding of the turned rows can take the image past what a buffer may hold.
    const std::optional<uint32_t> turnedPitch = imagePitch(turnedWidth, turnedHeight, image.channels, bytesPerSample);
    if (!turnedPitch) return false;
    const uint32_t pitch = *turnedPitch;
    ImageBuffer turned = allocateImage(pitch, turnedHeight);
    for (uint32_t y = 0; y < turnedHeight; ++y) {
        uint8_t* row = turned.get() + uint64_t{y} * pitch;
        for (uint32_t x = 0; x < turnedWidth; ++x) {
            // The stored pixel that shows at (x, y).
            uint32_t sx = x;
            uint32_t sy = y;
            switch (orientation) {
            case 2: sx = width - 1 - x; break;
            case 3: sx = width - 1 - x; sy = height - 1 - y; break;
            case 4: sy = height - 1 - y; break;
            // For example, orientation 6 on 4 x 3 stored pixels gives 3 x 4. Shown (0, 0) takes
            // stored (0, 2), so the stored bottom-left pixel lands top-left.
            case 5: sx = y; sy = x; break;
            case 6: sx = y; sy = height - 1 - x; break;
            case 7: sx = width - 1 - y; sy = height - 1 - x; break;
            default: sx = width - 1 - y; sy = x; break;  // 8
            }
            const uint8_t* source = image.data.get() + uint64_t{sy} * image.pitch + uint64_t{sx} * pixelBytes;
            std::copy(source, source + pixelBytes, row + uint64_t{x} * pixelBytes);
        }
        clearRowPadding(row, turnedWidth * pixelBytes, pitch);
    }
    // The old buffer is released only after every pixel has been copied.
    image.data = std::move(turned);
    image.width = turnedWidth;
    image.height = turnedHeight;
    image.pitch = pitch;
    return true;
}

}  // namespace quor_io
