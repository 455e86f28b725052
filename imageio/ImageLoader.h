// Loading images: one file by its content, or every file of a folder mask,
// and the output name of each image of a folder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "imageio/HostImage.h"
#include "imageio/ImageFile.h"
#include "imageio/ImageRows.h"
#include "quorsdk.h"

namespace quor_io {

// Reads inputPath into image with the reader its first bytes name (the table
// of ImageFileTypes), or its extension names when they name none; ".raw"
// files by extension alone. The raw values describe ".raw" files only. A
// failed load leaves the record without a buffer. A reader that can decode at
// a reduced size asks decodeScale for the denominator. An image beyond the
// limits at the size it would be decoded at is refused from its header,
// before anything is allocated or decoded: QUOR_INVALID_SIZE, with that size
// in the record's width and height. The file's colour profile and Exif block
// go into the record's metadata; with toSrgb, pixels with a profile are
// converted to sRGB and the profile is dropped (CMYK is read only so).
quorStatus_t loadImage(const std::string& inputPath, const std::string& outputName, HostImage& image,
                       uint32_t rawHeight, uint32_t rawWidth, uint32_t rawBits, const ImageLimits& limits = {},
                       const DecodeScale& decodeScale = {}, bool toSrgb = false);

// An image file being read a band of rows at a time (openImageRows).
class ImageRowReader {
public:
    ImageRowReader(std::unique_ptr<RowReader> rows, uint32_t pitch, uint32_t height);

    // Reads the next count rows into rows, the image's pitch apart; with the
    // last row, the rest of the file. A failure after the reader's message
    // and loadImage's.
    quorStatus_t read(uint8_t* rows, uint32_t count);
    // Reads every row into image's buffer instead, as loadImage would (before any read).
    quorStatus_t readWhole(HostImage& image);

private:
    std::unique_ptr<RowReader> rows_;
    const uint32_t pitch_;
    const uint32_t height_;
    uint32_t rowsRead_ = 0;
};

// Opens inputPath to be read by rows where loadImage, given the same limits,
// decodeScale and toSrgb, would deliver the rows as the file holds them: a
// file type with a row reader, an image without alpha to test, orientation
// to turn or profile to convert. Fills image as loadImage does, all but its
// pixels. QUOR_UNSUPPORTED_FORMAT, having said nothing, where loadImage is
// to read the file instead; any other failure is loadImage's, after its
// messages.
quorStatus_t openImageRows(const std::string& inputPath, const std::string& outputName, HostImage& image,
                           std::unique_ptr<ImageRowReader>& reader, const ImageLimits& limits = {},
                           const DecodeScale& decodeScale = {}, bool toSrgb = false);

// The size at which loadImage, given the same limits, decodeScale and toSrgb,
// would load the image of inputPath, read from the file's header alone:
// nothing is allocated for the pixels or decoded (the reader stops where it
// holds the header to the limits). QUOR_INVALID_SIZE, with the size, for an
// image beyond the limits; QUOR_UNSUPPORTED_FORMAT for a headerless ".raw"
// file, which has no size of its own; otherwise the reader's failure, after
// its messages.
quorStatus_t probeImage(const std::string& inputPath, uint32_t& width, uint32_t& height,
                        const ImageLimits& limits = {}, const DecodeScale& decodeScale = {}, bool toSrgb = false);

// True for the names of headerless files (".raw"), whose size only the caller can give.
bool isHeaderless(const std::string& path);

// Replaces names with the files that match mask ('*' and '?' in its last
// component, letters in any case, as cameras write "IMG_0001.JPG"; '\'
// accepted as '/'), sorted byte-wise. Hidden entries, folders
// and special files (pipes, sockets, devices) are skipped. With recursive,
// the files of the mask folder's subfolders too, hidden folders and symbolic
// links to folders left out (so that a link loop cannot be walked); each name
// is the mask's folder (maskFolder) followed by the path below it.
void enumerateFiles(const std::string& mask, std::vector<std::string>& names, bool recursive = false);

// The folder part of a mask as enumerateFiles puts it before each name: up to
// its last '/' (a '\' counted as one), empty for a mask without a folder.
std::string maskFolder(const std::string& mask);

// pattern with its first '*' replaced by index and every "%s" by the name of
// inputPath without its folder and extension. With a tree root (the
// maskFolder of a recursive mask, which inputPath starts with), "%s" keeps
// the folders of inputPath below that root as well.
std::string outputNameFor(const std::string& pattern, size_t index, const std::string& inputPath = {},
                          const std::optional<std::string>& treeRoot = std::nullopt);

}  // namespace quor_io
