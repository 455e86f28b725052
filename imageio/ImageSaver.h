// Saving a result image: the writer is chosen by the output extension and the
// sample layout by the surface format.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "imageio/ImageMetadata.h"
#include "quorsdk.h"

namespace quor_io {

// What the result carries beyond its pixels.
struct SaveSettings {
    // The largest sample value of the source (HostImage::maxValue); 0 for the
    // full range of the format. Samples are clamped to it; PNM files record it
    // as their maxval, other files get it scaled to their full range.
    uint32_t maxValue = 0;
    bool blueFirst = false;  // colour pixels of data are blue, green, red
    int quality = 90;        // JPEG and lossy WebP quality, 1 to 100
    // Colour profile and Exif block, written by the file types that hold them; nothing: none.
    const ImageMetadata* metadata = nullptr;
    // What an image with alpha is flattened onto for a file type without it,
    // in the range of maxValue (gray takes the first value); nothing: white.
    std::optional<std::array<uint16_t, 3>> flattenBackground = std::nullopt;
    bool lossless = false;  // WebP written lossless
};

// Whether saving an image of the format to outputPath flattens its alpha
// onto the background: the format has alpha and the file type does not.
bool flattensAlpha(const std::string& outputPath, quorSurfaceFormat_t format);

// Writes height rows of pitch bytes to outputPath with the writer its
// extension names (see ImageFileTypes). A ".ppm" name of a gray image becomes
// ".pgm" and a ".pgm" name of a colour image ".ppm", in place, with a notice
// on stderr. An image with alpha is written with it by the file types that
// hold alpha and flattened onto settings.flattenBackground for the others.
// QUOR_OK, QUOR_IO_ERROR when the writer fails,
// QUOR_UNSUPPORTED_FORMAT for a refused combination.
quorStatus_t saveImage(std::string& outputPath, const uint8_t* data, quorSurfaceFormat_t format, uint32_t height,
                       uint32_t width, uint32_t pitch, const SaveSettings& settings = {});

// An image being saved a band of rows at a time, as saveImage saves it whole.
class ImageRowSaver {
public:
    virtual ~ImageRowSaver() = default;  // uncommitted: no file is left
    // Writes the next count rows, pitch bytes apart; QUOR_IO_ERROR, after
    // "Could not save to file", when the file cannot be written.
    virtual quorStatus_t write(const uint8_t* rows, uint32_t pitch, uint32_t count) = 0;
    // After the last row: completes the file and puts it in place.
    virtual quorStatus_t commit() = 0;
};

// True when saveImage of an image of the format to outputPath can go by rows:
// its file type has a row writer and takes the format's channels as they are.
bool savesByRows(const std::string& outputPath, quorSurfaceFormat_t format);

// Opens outputPath (renamed as saveImage renames it) for an image of the
// format, width x height, whose rows come pitch bytes apart, and writes what
// comes before the pixels. The statuses and messages of saveImage;
// QUOR_UNSUPPORTED_FORMAT where savesByRows is false.
quorStatus_t openImageRowSaver(std::string& outputPath, quorSurfaceFormat_t format, uint32_t height, uint32_t width,
                               uint32_t pitch, const SaveSettings& settings, std::unique_ptr<ImageRowSaver>& saver);

}  // namespace quor_io
