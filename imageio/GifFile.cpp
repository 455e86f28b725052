#include "imageio/GifFile.h"

#include <gif_lib.h>
#include <sys/stat.h>

#include <memory>
#include <optional>
#include <vector>

#include "imageio/FileMessages.h"

namespace quor_io {

namespace {

struct GifClose {
    void operator()(GifFileType* gif) const
    {
        int error = 0;
        DGifCloseFile(gif, &error);
    }
};
using GifFile = std::unique_ptr<GifFileType, GifClose>;

quorStatus_t damaged(const char* reason)
{
    fileMessage("GIF file is damaged or truncated: %s\n", reason);
    return QUOR_INVALID_FORMAT;
}

quorStatus_t damaged(int error)
{
    const char* reason = GifErrorString(error);
    return damaged(reason != nullptr ? reason : "unknown error");
}

// A full LZW table makes each 12-bit code at most 4096 pixels, 2731 a byte;
// filling the table first gives fewer than 2^24. A file far shorter than the
// pixels it announces is truncated: refused before they are allocated. The
// screen is held to the same bound, since what the frame leaves of it costs
// a file nothing to claim.
bool fileCanHold(const std::string& path, uint64_t pixels)
{
    constexpr uint64_t kPixelsPerByte = 2731;
    constexpr uint64_t kSlack = uint64_t{1} << 24;
    struct stat status {};
    if (stat(path.c_str(), &status) != 0 || status.st_size < 0) return false;
    return pixels <= kPixelsPerByte * uint64_t(status.st_size) + kSlack;
}

struct Extent {
    uint32_t width, height;
    const char* what;
    uint64_t pixels() const { return uint64_t{width} * height; }
};

// The rows of a frame in the order the file stores them: the four passes of
// an interlaced frame, every row in turn otherwise.
std::vector<int> storedRowOrder(int height, bool interlaced)
{
    std::vector<int> rows;
    rows.reserve(static_cast<size_t>(height));
    if (!interlaced) {
        for (int y = 0; y < height; ++y) rows.push_back(y);
        return rows;
    }
    constexpr int kStart[] = {0, 4, 2, 1};
    constexpr int kStep[] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass)
        for (int y = kStart[pass]; y < height; y += kStep[pass]) rows.push_back(y);
    return rows;
}

// The transparent colour a graphic control extension names, -1 for none;
// the other extensions are passed over.
std::optional<int> readExtension(GifFileType* gif, int transparent)
{
    int code = 0;
    GifByteType* block = nullptr;
    if (DGifGetExtension(gif, &code, &block) != GIF_OK) return std::nullopt;
    if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr) {
        GraphicsControlBlock control{};
        if (DGifExtensionToGCB(block[0], block + 1, &control) == GIF_OK) transparent = control.TransparentColor;
    }
    while (block != nullptr)
        if (DGifGetExtensionNext(gif, &block) != GIF_OK) return std::nullopt;
    return transparent;
}

}  // namespace

quorStatus_t loadGif(const std::string& path, LoadedPixels& result)
{
    int error = 0;
    const GifFile gif(DGifOpenFileName(path.c_str(), &error));
    if (!gif) return error == D_GIF_ERR_OPEN_FAILED ? QUOR_IO_ERROR : damaged(error);
    const auto width = static_cast<uint32_t>(gif->SWidth);
    const auto height = static_cast<uint32_t>(gif->SHeight);
    if (width == 0 || height == 0) return damaged("empty logical screen");
    if (const quorStatus_t s = checkLimits(result, width, height); s != QUOR_OK) return s;

    int transparent = NO_TRANSPARENT_COLOR;
    for (;;) {
        GifRecordType record = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif.get(), &record) != GIF_OK) return damaged(gif->Error);
        if (record == TERMINATE_RECORD_TYPE) return damaged("no image");
        if (record == EXTENSION_RECORD_TYPE) {
            const std::optional<int> found = readExtension(gif.get(), transparent);
            if (!found) return damaged(gif->Error);
            transparent = *found;
            continue;
        }
        if (record == IMAGE_DESC_RECORD_TYPE) break;
    }
    if (DGifGetImageDesc(gif.get()) != GIF_OK) return damaged(gif->Error);
    const GifImageDesc& frame = gif->Image;
    const ColorMapObject* colours = frame.ColorMap != nullptr ? frame.ColorMap : gif->SColorMap;
    if (colours == nullptr) return damaged("no colour table");
    if (frame.Width <= 0 || frame.Height <= 0) return damaged("empty frame");
    const Extent screen{width, height, "screen"};
    const Extent drawn{static_cast<uint32_t>(frame.Width), static_cast<uint32_t>(frame.Height), "frame"};
    const Extent& largest = drawn.pixels() > screen.pixels() ? drawn : screen;
    if (!fileCanHold(path, largest.pixels())) {
        fileMessage("GIF file is damaged or truncated: too short for a %s of %u x %u pixels\n", largest.what,
                    largest.width, largest.height);
        return QUOR_INVALID_FORMAT;
    }
    const std::optional<uint32_t> pitch = imagePitch(width, height, 4, 1);
    if (!pitch) {
        fileMessage("GIF image of %u x %u pixels is too large\n", width, height);
        return QUOR_UNSUPPORTED_FORMAT;
    }

    // The screen starts transparent; the frame's pixels inside it are drawn
    // on it, indexes beyond the colour table in black.
    ImageBuffer image = allocateImage(*pitch, height);
    for (uint32_t y = 0; y < height; ++y) std::fill_n(image.get() + uint64_t{y} * *pitch, *pitch, uint8_t{0});
    std::vector<GifPixelType> line(static_cast<size_t>(frame.Width));
    for (const int y : storedRowOrder(frame.Height, frame.Interlace)) {
        if (DGifGetLine(gif.get(), line.data(), frame.Width) != GIF_OK) return damaged(gif->Error);
        const int64_t screenY = int64_t{frame.Top} + y;
        if (screenY >= height) continue;
        uint8_t* row = image.get() + static_cast<uint64_t>(screenY) * *pitch;
        for (int x = 0; x < frame.Width; ++x) {
            const int64_t screenX = int64_t{frame.Left} + x;
            if (screenX >= width || line[static_cast<size_t>(x)] == transparent) continue;
            const int index = line[static_cast<size_t>(x)];
            uint8_t* pixel = row + 4 * static_cast<uint64_t>(screenX);
            if (index < colours->ColorCount) {
                const GifColorType& colour = colours->Colors[index];
                pixel[0] = colour.Red;
                pixel[1] = colour.Green;
                pixel[2] = colour.Blue;
            }
            pixel[3] = 255;
        }
    }

    result.data = std::move(image);
    result.width = width;
    result.height = height;
    result.pitch = *pitch;
    result.bits = 8;
    result.channels = 4;
    result.alpha = true;
    result.maxValue = 255;
    result.blueFirst = false;
    return QUOR_OK;
}

}  // namespace quor_io
