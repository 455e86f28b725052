// The canvas of a HEIF file's derived primary image, read from the file's
// boxes. A grid of tiles or an overlay gives its canvas size in its own item
// data, and libheif allocates and composes a canvas of that size whatever the
// size the image declares: a reader compares the two before it decodes.
#pragma once

#include <cstdint>
#include <string>

namespace quor_io {

struct HeifCanvas {
    bool derived = false;  // the primary image is a grid or an overlay
    bool readable = false; // its item data gave the canvas size
    uint32_t width = 0;
    uint32_t height = 0;
};

// The primary image's canvas; for a coded image (or a file whose item
// information cannot be found), derived is false and libheif judges the file.
HeifCanvas primaryCanvas(const std::string& path);

}  // namespace quor_io
