// Loading images: one file by its content, or every file of a folder mask,
// and the output name of each image of a folder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "imageio/HostImage.h"
#include "imageio/ImageFile.h"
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

// Replaces names with the files that match mask ('*' and '?' in its last
// component, letters in any case, as cameras write "IMG_0001.JPG"; '\'
// accepted as '/'), sorted byte-wise. Hidden entries, folders
// and special files (pipes, sockets, devices) are skipped.
void enumerateFiles(const std::string& mask, std::vector<std::string>& names);

// pattern with its first '*' replaced by index and every "%s" by the name of
// inputPath without its folder and extension.
std::string outputNameFor(const std::string& pattern, size_t index, const std::string& inputPath = {});

}  // namespace quor_io
