/*
 * Reads and writes uncompressed BMP files with a 40-byte information header, either 8-bit
 * gray-palette or 24-bit colour. BmpRows::open parses the two headers and the palette, checks the
 * declared sizes against each other and against the file's real length, then records the row
 * geometry. BmpRows::read then hands out rows top first, a band at a time: it seeks backwards
 * through a bottom-up file and maps palette indices to gray levels unless the palette is the
 * identity. loadBmp drives the same reader over the whole image. saveBmp writes the headers, an
 * identity gray palette for one channel, and the rows bottom up, zero-padded to a multiple of four
 * bytes.
 */
#include "imageio/BmpFile.h"

#include <array>
#include <fstream>
#include <limits>
#include <vector>

#include "imageio/ImageBuffer.h"
#include "imageio/ImageRows.h"
#include "imageio/LittleEndian.h"
#include "imageio/OutputFile.h"

namespace quor_io {

namespace {

// The file header is followed directly by the information header, and open reads both as one
// 54-byte block.
constexpr uint32_t kFileHeaderSize = 14;
constexpr uint32_t kInfoHeaderSize = 40;
constexpr uint32_t kHeadersSize = kFileHeaderSize + kInfoHeaderSize;
// An 8-bit index can address at most 256 entries, so larger palettes are refused as invalid.
constexpr uint32_t kMaxPaletteEntries = 256;

// Height is signed: a negative value marks a top-down file, and its magnitude is the row count.
struct BmpHeader {
    uint32_t fileSize;
    uint32_t dataOffset;
    int32_t width;
    int32_t height;
    uint16_t bitsPerPixel;
    uint32_t compression;
    uint32_t imageSize;
    uint32_t coloursUsed;
};

// Offsets count from the start of the file, so the information header's fields start at 14; for
// example, coloursUsed is at 14 + 32 = 46. bytes must hold kHeadersSize bytes.
BmpHeader parseHeaders(const uint8_t* bytes)
{
    BmpHeader header;
    header.fileSize = readLe32(bytes + 2);
    header.dataOffset = readLe32(bytes + 10);
    header.width = static_cast<int32_t>(readLe32(bytes + 18));
    header.height = static_cast<int32_t>(readLe32(bytes + 22));
    header.bitsPerPixel = readLe16(bytes + 28);
    header.compression = readLe32(bytes + 30);
    header.imageSize = readLe32(bytes + 34);
    header.coloursUsed = readLe32(bytes + 46);
    return header;
}

// Blue component of each palette entry: the gray level of a gray palette.
struct GrayPalette {
    std::array<uint8_t, kMaxPaletteEntries> levels{};
    uint32_t entries = 0;
    bool gray = true;
    // Identity means entry i is (i, i, i), so the stored indices already are gray levels and the
    // rows need no mapping.
    bool identity = true;
};

// Each entry is 4 bytes: blue, green, red, reserved. A palette counts as gray only if green and
// red equal blue in every entry; with zero entries both flags stay true.
GrayPalette parsePalette(const uint8_t* bytes, uint32_t entries)
{
    GrayPalette palette;
    palette.entries = entries;
    for (uint32_t i = 0; i < entries; ++i) {
        const uint8_t* entry = bytes + 4 * i;
        const uint8_t blue = entry[0];
        palette.levels[i] = blue;
        palette.gray = palette.gray && entry[1] == blue && entry[2] == blue;
        palette.identity = palette.identity && entry[1] == i && entry[2] == i && blue == i;
    }
    return palette;
}

// Replaces the indices of a row by their gray levels; false when an index
// lies beyond the palette.
bool mapToGray(uint8_t* row, uint32_t width, const GrayPalette& palette)
{
    for (uint32_t x = 0; x < width; ++x) {
        // For example, index 200 in a 16-entry palette fails here, and read reports the file as
        // invalid.
        if (row[x] >= palette.entries) return false;
        row[x] = palette.levels[row[x]];
    }
    return true;
}

}  // namespace

namespace {

// The rows of a BMP file, top row first: those of a bottom-up file (the
// usual kind) are read from the end of its pixel data backwards.
class BmpRows : public RowReader {
public:
    quorStatus_t open(const std::string& path, LoadedPixels& result)
    {
        in_.open(path, std::ios::binary);
        uint8_t headerBytes[kHeadersSize];
        // A file shorter than the two headers is a read error, checked before the signature.
        if (!in_.read(reinterpret_cast<char*>(headerBytes), kHeadersSize)) return QUOR_IO_ERROR;
        const BmpHeader header = parseHeaders(headerBytes);

        if (headerBytes[0] != 'B' || headerBytes[1] != 'M') return QUOR_INVALID_FORMAT;
        if ((header.bitsPerPixel != 8 && header.bitsPerPixel != 24) || header.compression != 0 || header.width <= 0)
            return QUOR_UNSUPPORTED_FORMAT;

        // 64-bit arithmetic throughout: every product below stays far from overflow.
        const uint64_t paletteEntries =
            header.bitsPerPixel < 16 ? (header.coloursUsed != 0 ? header.coloursUsed : 1u << header.bitsPerPixel) : 0;
        // Rows are padded to whole 32-bit words. For example, 24 bits and width 5 give (120 + 31)
        // / 32 * 4 = 16 bytes, 15 of pixels and 1 of padding.
        const uint64_t fileRowSize = (static_cast<uint64_t>(header.bitsPerPixel) * header.width + 31) / 32 * 4;
        // Negating through int64_t keeps the magnitude of INT32_MIN representable.
        const uint64_t rows = header.height < 0 ? -static_cast<int64_t>(header.height) : header.height;
        const uint64_t dataSize = rows * fileRowSize;
        // For example, 8 bits with coloursUsed 0 gives 256 entries and a palette end of 54 + 1024
        // = 1078.
        const uint64_t paletteEnd = kHeadersSize + 4 * paletteEntries;
        // Refuses an empty image, an oversized palette, a declared image size too small for its
        // rows, pixel data starting inside the palette, and a declared file size shorter than
        // palette plus pixels.
        if (rows == 0 || paletteEntries > kMaxPaletteEntries ||
            (header.imageSize != 0 && header.imageSize < dataSize) || header.dataOffset < paletteEnd ||
            header.fileSize < dataSize + paletteEnd) {
            return QUOR_INVALID_FORMAT;
        }
        // The file size field holds rows below 2^32.
        if (const quorStatus_t s = checkLimits(result, static_cast<uint32_t>(header.width), static_cast<uint32_t>(rows));
            s != QUOR_OK)
            return s;

        // The buffer is sized for the largest palette, and paletteEntries was bounded above; a
        // 24-bit file reads zero bytes here.
        uint8_t paletteBytes[4 * kMaxPaletteEntries];
        if (!in_.read(reinterpret_cast<char*>(paletteBytes), static_cast<std::streamsize>(4 * paletteEntries)))
            return QUOR_IO_ERROR;
        palette_ = parsePalette(paletteBytes, static_cast<uint32_t>(paletteEntries));
        if (header.bitsPerPixel == 8 && !palette_.gray) return QUOR_UNSUPPORTED_FORMAT;

        // The file size field bounds the pixel data below 4 GiB, so the image
        // always fits; the file row size equals the pitch of the image rows.
        const uint32_t sampleCount = header.bitsPerPixel == 8 ? 1 : 3;
        const std::optional<uint32_t> rowPitch = imagePitch(static_cast<uint32_t>(header.width), rows, sampleCount, 1);
        // The image pitch must match the file's 4-byte row rounding exactly, since read copies
        // whole file rows straight into the caller's rows.
        if (!rowPitch || *rowPitch != fileRowSize) return QUOR_INVALID_FORMAT;
        // Rows beyond the end of the file are a read error, found before allocating for them.
        if (!in_.seekg(header.dataOffset) || !hasBytes(in_, dataSize)) return QUOR_IO_ERROR;

        // Kept so that read can seek to any row of a bottom-up file.
        dataOffset_ = header.dataOffset;
        fileRowSize_ = *rowPitch;
        width_ = static_cast<uint32_t>(header.width);
        height_ = static_cast<uint32_t>(rows);
        rowBytes_ = width_ * sampleCount;
        topDown_ = header.height < 0;
        // Only 8-bit files with a palette other than the identity need their indices replaced.
        mapped_ = sampleCount == 1 && !palette_.identity;
        result.height = height_;
        result.width = width_;
        result.pitch = *rowPitch;
        result.channels = sampleCount;
        result.bits = 8;
        result.maxValue = 255;
        // BMP stores colour samples as blue, green, red.
        result.blueFirst = true;
        return QUOR_OK;
    }

    // Continues from next_ across calls, so successive bands follow on. pitch must be at least
    // fileRowSize_, because a whole file row is read into each target row.
    quorStatus_t read(uint8_t* rows, uint32_t pitch, uint32_t count) override
    {
        for (uint32_t r = 0; r < count; ++r, ++next_) {
            // For example, with height 4 in a bottom-up file, next_ 0 reads file row 3, the last
            // one stored.
            const uint32_t fileRow = topDown_ ? next_ : height_ - 1 - next_;
            uint8_t* row = rows + uint64_t{r} * pitch;
            // A top-down file is read in order, without a seek a row.
            if (!topDown_ && !in_.seekg(static_cast<std::streamoff>(dataOffset_ + uint64_t{fileRow} * fileRowSize_)))
                return QUOR_IO_ERROR;
            // The padding is read along with the pixels and then zeroed past rowBytes_ by
            // clearRowPadding.
            if (!in_.read(reinterpret_cast<char*>(row), fileRowSize_)) return QUOR_IO_ERROR;
            // Mapping happens in place, so a bad index stops the read partway through the band.
            if (mapped_ && !mapToGray(row, width_, palette_)) return QUOR_INVALID_FORMAT;
            clearRowPadding(row, rowBytes_, pitch);
        }
        return QUOR_OK;
    }

private:
    std::ifstream in_;
    GrayPalette palette_;
    uint64_t dataOffset_ = 0;
    uint32_t fileRowSize_ = 0;
    uint32_t width_ = 0;
    uint32_t height_ = 0;
    uint32_t rowBytes_ = 0;
    uint32_t next_ = 0;  // the next row to read, counted from the top
    bool topDown_ = false;
    bool mapped_ = false;
};

}  // namespace

quorStatus_t openBmpRows(const std::string& path, LoadedPixels& image, std::unique_ptr<RowReader>& reader)
{
    return openRowReader<BmpRows>(path, image, reader);
}

quorStatus_t loadBmp(const std::string& path, LoadedPixels& image) { return readAllRows(openBmpRows, path, image); }

quorStatus_t saveBmp(const std::string& path, const PixelsToSave& image)
{
    const uint8_t* data = image.data;
    const uint32_t channels = image.channels;
    const uint32_t width = image.width;
    const uint32_t height = image.height;
    const uint32_t pitch = image.pitch;
    // Width and height go into signed 32-bit fields, so values above INT32_MAX would read back as
    // negative.
    constexpr uint64_t kMaxField = std::numeric_limits<int32_t>::max();
    if (data == nullptr || (channels != 1 && channels != 3) || image.bytesPerSample != 1 || width > kMaxField ||
        height > kMaxField)
        return QUOR_UNSUPPORTED_FORMAT;
    const uint64_t rowBytes = static_cast<uint64_t>(width) * channels;
    // For example, width 5 with 3 channels gives 15 bytes, padded to 16.
    const uint64_t rowLength = (rowBytes + 3) / 4 * 4;
    // One channel gets a 256-entry palette (1024 bytes), so its pixel data starts at 1078.
    const uint32_t paletteEntries = channels == 1 ? kMaxPaletteEntries : 0;
    const uint64_t dataOffset = kHeadersSize + 4 * paletteEntries;
    const uint64_t fileSize = rowLength * height + dataOffset;
    // The whole file size must fit the header's 32-bit field.
    if (rowBytes > pitch || fileSize > std::numeric_limits<uint32_t>::max()) return QUOR_UNSUPPORTED_FORMAT;

    // Bytes not written below stay zero, including compression 0. Height is written positive, so
    // the file is bottom-up.
    uint8_t header[kHeadersSize] = {'B', 'M'};
    writeLe32(header + 2, static_cast<uint32_t>(fileSize));
    writeLe32(header + 10, static_cast<uint32_t>(dataOffset));
    writeLe32(header + 14, kInfoHeaderSize);
    writeLe32(header + 18, width);
    writeLe32(header + 22, height);
    writeLe16(header + 26, 1);
    writeLe16(header + 28, static_cast<uint16_t>(8 * channels));
    writeLe32(header + 34, static_cast<uint32_t>(rowLength * height));
    // Colours used and colours important are both 256 for gray and 0 for colour.
    writeLe32(header + 46, paletteEntries);
    writeLe32(header + 50, paletteEntries);

    OutputFile file(path);
    if (!file.write(header, sizeof(header))) return QUOR_IO_ERROR;
    for (uint32_t i = 0; i < paletteEntries; ++i) {
        // Entry i is gray level i, which the loader recognises as the identity palette and reads
        // without mapping.
        const uint8_t entry[4] = {static_cast<uint8_t>(i), static_cast<uint8_t>(i), static_cast<uint8_t>(i), 0};
        if (!file.write(entry, sizeof(entry))) return QUOR_IO_ERROR;
    }
    // Rows go out bottom up; the padding to the row length is written as zeros
    // rather than taken from beyond the row's pixels.
    std::vector<uint8_t> row(rowLength, 0);
    // Counts down from height - 1 to 0 without unsigned wrap; height 0 writes no rows.
    for (uint32_t r = height; r-- > 0;) {
        const uint8_t* source = data + static_cast<uint64_t>(r) * pitch;
        std::copy(source, source + rowBytes, row.begin());
        if (!file.write(row.data(), row.size())) return QUOR_IO_ERROR;
    }
    return file.commit() ? QUOR_OK : QUOR_IO_ERROR;
}

}  // namespace quor_io
