#include "imageio/PngFile.h"

#include <spng.h>
#include <sys/stat.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <memory>
#include <new>
#include <optional>

#include "imageio/FileMessages.h"
#include "imageio/ImageRows.h"
#include "imageio/OutputFile.h"

namespace quor_io {

namespace {

using PngContext = std::unique_ptr<spng_ctx, decltype(&spng_ctx_free)>;
using CFile = std::unique_ptr<std::FILE, decltype(&std::fclose)>;

// Chunks beyond these sizes are refused rather than buffered: no image needs
// metadata of that size, and a few bytes of a file must not claim gigabytes.
// Host images hold 16-bit samples little-endian; libspng uses the machine's order.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "16-bit PNG samples assume a little-endian machine");

constexpr size_t kChunkLimit = size_t{1} << 24;
constexpr size_t kChunkCacheLimit = size_t{1} << 26;

constexpr uint8_t kGray = 0;
constexpr uint8_t kRgb = 2;
constexpr uint8_t kPalette = 3;
constexpr uint8_t kGrayAlpha = 4;
constexpr uint8_t kRgba = 6;

quorStatus_t damaged(int error)
{
    fileMessage("PNG file is damaged or truncated: %s\n", spng_strerror(error));
    return QUOR_INVALID_FORMAT;
}

// Deflate expands its input at most 1032 times, so a file far shorter than
// the filtered rows it announces is truncated: refused before the image is
// allocated. The bound is loose (every row of every interlace pass has a
// filter byte) and no complete file comes near it.
bool fileCanHold(std::FILE* file, const spng_ihdr& header)
{
    constexpr uint64_t kDeflateExpansion = 1032;
    constexpr uint64_t kSlack = 1 << 16;
    constexpr uint64_t kSamples[] = {1, 0, 3, 1, 2, 0, 4};  // by colour type
    const uint64_t samplesPerPixel = header.color_type < std::size(kSamples) ? kSamples[header.color_type] : 1;
    const uint64_t rowBytes = (uint64_t{header.width} * samplesPerPixel * header.bit_depth + 7) / 8;
    const uint64_t filteredBytes = (rowBytes + 1) * header.height;
    struct stat status {};
    if (fstat(fileno(file), &status) != 0 || status.st_size < 0) return false;
    return filteredBytes <= kDeflateExpansion * static_cast<uint64_t>(status.st_size) + kSlack;
}

// How the reader asks libspng for the pixels of a colour type.
struct PngDecoding {
    int format;
    int flags;
    uint32_t decodedChannels;  // samples a pixel as decoded
    uint32_t channels;         // samples a pixel as delivered
    bool grayFromRgba;         // gray with a tRNS level: decoded as RGBA, kept as gray and alpha
};

// Palette and gray below 8 bits are expanded to 8-bit samples; 8- and 16-bit
// samples are taken as stored, alpha included. A tRNS chunk becomes alpha:
// libspng applies it only to RGBA output, which gray then leaves again.
// Nothing for a colour type PNG does not have.
std::optional<PngDecoding> decodingOf(spng_ctx* png, const spng_ihdr& header)
{
    const bool sixteen = header.bit_depth == 16;
    spng_trns transparency{};
    if (spng_get_trns(png, &transparency) == 0) {
        const int format = sixteen ? SPNG_FMT_RGBA16 : SPNG_FMT_RGBA8;
        const int flags = SPNG_DECODE_PROGRESSIVE | SPNG_DECODE_TRNS;
        switch (header.color_type) {
        case kGray: return PngDecoding{format, flags, 4, 2, true};
        case kRgb:
        case kPalette: return PngDecoding{format, flags, 4, 4, false};
        default: break;  // libspng refuses tRNS with an alpha channel
        }
    }
    switch (header.color_type) {
    case kGray: return PngDecoding{sixteen ? SPNG_FMT_PNG : SPNG_FMT_G8, SPNG_DECODE_PROGRESSIVE, 1, 1, false};
    case kRgb: return PngDecoding{sixteen ? SPNG_FMT_PNG : SPNG_FMT_RGB8, SPNG_DECODE_PROGRESSIVE, 3, 3, false};
    case kPalette: return PngDecoding{SPNG_FMT_RGB8, SPNG_DECODE_PROGRESSIVE, 3, 3, false};
    case kGrayAlpha: return PngDecoding{SPNG_FMT_PNG, SPNG_DECODE_PROGRESSIVE, 2, 2, false};
    case kRgba: return PngDecoding{SPNG_FMT_PNG, SPNG_DECODE_PROGRESSIVE, 4, 4, false};
    default: return std::nullopt;
    }
}

// Turns a decoded row of gray RGBA pixels (red, green and blue equal) into
// gray and alpha at its start.
void keepGrayAndAlpha(uint8_t* row, uint32_t width, uint32_t bytesPerSample)
{
    for (uint64_t x = 0; x < width; ++x) {
        std::copy_n(row + 4 * x * bytesPerSample, bytesPerSample, row + 2 * x * bytesPerSample);
        std::copy_n(row + (4 * x + 3) * bytesPerSample, bytesPerSample, row + (2 * x + 1) * bytesPerSample);
    }
}

// The file's bytes for libspng with the metadata chunks (iCCP, eXIf) left
// out, so that a damaged or oversized profile or Exif block cannot stop the
// image from loading.
class MetadataFilter {
public:
    explicit MetadataFilter(std::FILE* file) : file_(file) {}

    static int read(spng_ctx*, void* user, void* bytes, size_t length)
    {
        return static_cast<MetadataFilter*>(user)->fill(static_cast<uint8_t*>(bytes), length);
    }

private:
    int fill(uint8_t* bytes, size_t length)
    {
        while (length > 0) {
            size_t count = 0;
            if (headerAt_ < sizeof header_) {
                count = std::min(length, sizeof header_ - headerAt_);
                std::copy_n(header_ + headerAt_, count, bytes);
                headerAt_ += count;
            } else if (left_ > 0) {
                count = std::fread(bytes, 1, static_cast<size_t>(std::min<uint64_t>(length, left_)), file_);
                if (count == 0) return SPNG_IO_EOF;
                left_ -= count;
            } else {
                // The next chunk: length (big-endian) and type.
                if (std::fread(header_, 1, sizeof header_, file_) != sizeof header_) return SPNG_IO_EOF;
                const uint64_t dataAndCrc =
                    (uint64_t{header_[0]} << 24 | uint64_t{header_[1]} << 16 | uint64_t{header_[2]} << 8 | header_[3]) + 4;
                if (std::equal(header_ + 4, header_ + 8, "iCCP") || std::equal(header_ + 4, header_ + 8, "eXIf")) {
                    if (std::fseek(file_, static_cast<long>(dataAndCrc), SEEK_CUR) != 0) return SPNG_IO_EOF;
                } else {
                    headerAt_ = 0;
                    left_ = dataAndCrc;
                }
                continue;
            }
            bytes += count;
            length -= count;
        }
        return 0;
    }

    std::FILE* file_;
    uint8_t header_[8] = {};
    size_t headerAt_ = sizeof header_;
    uint64_t left_ = 8;  // the signature passes as it is
};

// True when an eXIf chunk follows the image data: libspng reads it only once
// the rows are decoded. The chunk headers are walked from the start of the
// file, whose position is then left at its start.
bool exifFollowsPixels(std::FILE* file)
{
    bool pixelsSeen = false;
    bool found = false;
    uint8_t header[8];
    if (std::fseek(file, 8, SEEK_SET) != 0) return false;
    while (!found && std::fread(header, 1, sizeof header, file) == sizeof header) {
        const uint32_t length =
            uint32_t{header[0]} << 24 | uint32_t{header[1]} << 16 | uint32_t{header[2]} << 8 | header[3];
        if (std::equal(header + 4, header + 8, "IDAT")) pixelsSeen = true;
        found = pixelsSeen && std::equal(header + 4, header + 8, "eXIf");
        // A length beyond the format's limit, or the end chunk, ends the walk.
        if (length > 0x7fffffffu || std::equal(header + 4, header + 8, "IEND") ||
            std::fseek(file, static_cast<long>(length) + 4, SEEK_CUR) != 0)
            break;
    }
    std::fseek(file, 0, SEEK_SET);
    return found;
}

// The rows of a PNG file as libspng decodes them, with its profile and Exif
// block (or, for a second try at a file whose metadata is damaged, without).
class PngRows : public RowReader {
public:
    // The zlib stream's own checksum is left unchecked: the CRC of every
    // chunk already covers its compressed bytes, and the checksum would take
    // one more pass over every decoded byte.
    PngRows(std::FILE* file, bool withMetadata)
        : file_(file), withMetadata_(withMetadata), context_(spng_ctx_new(SPNG_CTX_IGNORE_ADLER32), &spng_ctx_free),
          filter_(file)
    {
        if (!context_) throw std::bad_alloc();
    }

    quorStatus_t open(LoadedPixels& result)
    {
        spng_ctx* png = context_.get();
        spng_set_chunk_limits(png, kChunkLimit, kChunkCacheLimit);
#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
        // Checksums would stop the fuzzer at every byte it changes: let it reach the decoder.
        spng_set_crc_action(png, SPNG_CRC_USE, SPNG_CRC_USE);
#endif
        const int source = withMetadata_ ? spng_set_png_file(png, file_)
                                         : spng_set_png_stream(png, MetadataFilter::read, &filter_);
        if (source != 0) return damaged(source);

        spng_ihdr header{};
        if (const int error = spng_get_ihdr(png, &header)) return damaged(error);
        const std::optional<PngDecoding> decoding = decodingOf(png, header);
        if (!decoding) return damaged(SPNG_ECOLOR_TYPE);
        decoding_ = *decoding;
        const bool sixteen = header.bit_depth == 16;
        const uint32_t channels = decoding_.decodedChannels;
        bytesPerSample_ = sixteen ? 2 : 1;
        if (const quorStatus_t s = checkLimits(result, header.width, header.height); s != QUOR_OK) return s;
        const std::optional<uint32_t> pitch = imagePitch(header.width, header.height, channels, bytesPerSample_);
        if (!pitch) {
            fileMessage("PNG image of %u x %u pixels is too large\n", header.width, header.height);
            return QUOR_UNSUPPORTED_FORMAT;
        }
        if (!fileCanHold(file_, header)) {
            fileMessage("PNG file is damaged or truncated: too short for an image of %u x %u pixels\n",
                         header.width, header.height);
            return QUOR_INVALID_FORMAT;
        }
        width_ = header.width;
        height_ = header.height;
        rowBytes_ = header.width * channels * bytesPerSample_;
        interlaced_ = header.interlace_method != SPNG_INTERLACE_NONE;
        if (const int error = spng_decode_image(png, nullptr, 0, decoding_.format, decoding_.flags))
            return damaged(error);
        takeMetadata(result);

        result.width = header.width;
        result.height = header.height;
        result.pitch = *pitch;
        result.bits = 8 * bytesPerSample_;
        result.channels = decoding_.channels;
        result.alpha = decoding_.channels == 2 || decoding_.channels == 4;
        result.maxValue = sixteen ? 65535 : 255;
        result.blueFirst = false;
        return QUOR_OK;
    }

    // An interlaced file fills its rows in passes: read whole only. So is a
    // file whose Exif block comes after the rows, which the first rows
    // written must not go without.
    bool streams() const override { return !interlaced_ && !(withMetadata_ && exifFollowsPixels_); }
    void setExifFollowsPixels(bool follows) { exifFollowsPixels_ = follows; }

    quorStatus_t read(uint8_t* rows, uint32_t pitch, uint32_t count) override
    {
        // Rows of an interlaced file come pass after pass, each filling its own pixels of the rows it names.
        if (rowsRead_ + count > height_ || (interlaced_ && count != height_)) return QUOR_INTERNAL_ERROR;
        spng_ctx* png = context_.get();
        int error = 0;
        for (uint32_t done = 0; interlaced_ || done < count; ++done) {
            spng_row_info row{};
            if ((error = spng_get_row_info(png, &row)) != 0) break;
            if ((error = spng_decode_row(png, rows + uint64_t{row.row_num - rowsRead_} * pitch, rowBytes_)) != 0)
                break;
        }
        rowsRead_ += count;
        // The last row ends the image; no other may.
        if (error != (rowsRead_ == height_ ? SPNG_EOI : 0)) return damaged(error);
        for (uint32_t y = 0; y < count; ++y) {
            uint8_t* row = rows + uint64_t{y} * pitch;
            if (decoding_.grayFromRgba) keepGrayAndAlpha(row, width_, bytesPerSample_);
            clearRowPadding(row, decoding_.grayFromRgba ? rowBytes_ / 2 : rowBytes_, pitch);
        }
        return QUOR_OK;
    }

    // An eXIf chunk may follow the image data.
    quorStatus_t finish(LoadedPixels& result) override
    {
        takeMetadata(result);
        return QUOR_OK;
    }

private:
    // The profile (inflated by libspng) and the Exif block, each once, as
    // soon as libspng has read it.
    void takeMetadata(LoadedPixels& result)
    {
        spng_ctx* png = context_.get();
        spng_iccp iccp{};
        if (!iccTaken_ && spng_get_iccp(png, &iccp) == 0) {
            takeIccProfile(result.metadata, reinterpret_cast<const uint8_t*>(iccp.profile), iccp.profile_len, "PNG");
            iccTaken_ = true;
        }
        spng_exif exif{};
        if (!exifTaken_ && spng_get_exif(png, &exif) == 0) {
            takeExif(result.metadata, reinterpret_cast<const uint8_t*>(exif.data), exif.length, "PNG");
            exifTaken_ = true;
        }
    }

    std::FILE* file_;
    const bool withMetadata_;
    PngContext context_;
    MetadataFilter filter_;
    PngDecoding decoding_{};
    uint32_t bytesPerSample_ = 1;
    uint32_t width_ = 0;
    uint32_t height_ = 0;
    uint32_t rowBytes_ = 0;
    uint32_t rowsRead_ = 0;
    bool interlaced_ = false;
    bool exifFollowsPixels_ = false;
    bool iccTaken_ = false;
    bool exifTaken_ = false;
};

quorStatus_t decodePng(std::FILE* file, LoadedPixels& result, bool withMetadata)
{
    PngRows rows(file, withMetadata);
    if (const quorStatus_t s = rows.open(result); s != QUOR_OK) return s;
    return readRemainingRows(rows, result);
}

// A PNG file read by rows, owning its file.
class PngFileRows : public RowReader {
public:
    explicit PngFileRows(CFile file) : file_(std::move(file)), rows_(file_.get(), true) {}

    quorStatus_t open(LoadedPixels& result)
    {
        rows_.setExifFollowsPixels(exifFollowsPixels(file_.get()));
        return rows_.open(result);
    }
    bool streams() const override { return rows_.streams(); }
    quorStatus_t read(uint8_t* rows, uint32_t pitch, uint32_t count) override { return rows_.read(rows, pitch, count); }
    quorStatus_t finish(LoadedPixels& result) override { return rows_.finish(result); }

private:
    CFile file_;
    PngRows rows_;
};

}  // namespace

quorStatus_t openPngRows(const std::string& path, LoadedPixels& image, std::unique_ptr<RowReader>& reader)
{
    CFile file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file) return QUOR_IO_ERROR;
    auto rows = std::make_unique<PngFileRows>(std::move(file));
    if (const quorStatus_t s = rows->open(image); s != QUOR_OK) return s;
    reader = std::move(rows);
    return QUOR_OK;
}

quorStatus_t loadPng(const std::string& path, LoadedPixels& result)
{
    CFile file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file) return QUOR_IO_ERROR;
    // A file that fails as damaged is read once more without its metadata:
    // when that succeeds, the metadata was what was wrong, and is dropped.
    std::string messages;
    quorStatus_t status = QUOR_OK;
    {
        const MessageCapture capture(messages);
        status = decodePng(file.get(), result, true);
    }
    if (status == QUOR_INVALID_FORMAT && std::fseek(file.get(), 0, SEEK_SET) == 0) {
        result.metadata = {};
        std::string retryMessages;
        quorStatus_t retry = QUOR_OK;
        {
            const MessageCapture capture(retryMessages);
            retry = decodePng(file.get(), result, false);
        }
        if (retry == QUOR_OK) {
            if (!retryMessages.empty()) fileMessage("%s", retryMessages.c_str());
            fileMessage("PNG colour profile or Exif block is damaged or too large: dropped\n");
            return QUOR_OK;
        }
    }
    if (!messages.empty()) fileMessage("%s", messages.c_str());
    return status;
}

namespace {

int writeToFile(spng_ctx*, void* user, void* bytes, size_t length)
{
    return static_cast<OutputFile*>(user)->write(bytes, length) ? 0 : SPNG_IO_ERROR;
}

// The profile (iCCP) and the Exif block (eXIf). libspng keeps the pointers
// until it writes the chunks and only reads through them; metadata outlives
// the encode.
bool setMetadata(spng_ctx* png, const ImageMetadata* metadata)
{
    if (metadata == nullptr) return true;
    if (!metadata->iccProfile.empty()) {
        spng_iccp iccp{};
        std::snprintf(iccp.profile_name, sizeof iccp.profile_name, "ICC Profile");
        iccp.profile_len = metadata->iccProfile.size();
        iccp.profile = const_cast<char*>(reinterpret_cast<const char*>(metadata->iccProfile.data()));
        if (spng_set_iccp(png, &iccp) != 0) return false;
    }
    if (!metadata->exif.empty()) {
        spng_exif exif{metadata->exif.size(), const_cast<char*>(reinterpret_cast<const char*>(metadata->exif.data()))};
        if (spng_set_exif(png, &exif) != 0) return false;
    }
    return true;
}

// Rows encoded by libspng as they come, into a file that is put in place once complete.
class PngWriter : public RowWriter {
public:
    explicit PngWriter(const std::string& path)
        : file_(path), context_(spng_ctx_new(SPNG_CTX_ENCODER), &spng_ctx_free)
    {
        if (!context_) throw std::bad_alloc();
    }

    quorStatus_t open(const PixelsToSave& image)
    {
        // Colour types by samples a pixel: gray, gray and alpha, RGB, RGBA.
        constexpr uint8_t kColourTypes[] = {0, kGray, kGrayAlpha, kRgb, kRgba};
        if (!file_.isOpen()) return QUOR_IO_ERROR;
        spng_ctx* png = context_.get();
        spng_ihdr header{};
        header.width = image.width;
        header.height = image.height;
        header.bit_depth = static_cast<uint8_t>(8 * image.bytesPerSample);
        header.color_type = kColourTypes[image.channels];
        rowBytes_ = uint64_t{image.width} * image.channels * image.bytesPerSample;
        // Run-length matching of the filtered rows: on resized photographs it
        // deflates some eight times as fast as zlib's default search, into
        // files no larger; flat graphics grow a little.
        if (spng_set_png_stream(png, writeToFile, &file_) != 0 || spng_set_ihdr(png, &header) != 0 ||
            spng_set_option(png, SPNG_IMG_COMPRESSION_STRATEGY, Z_RLE) != 0 || !setMetadata(png, image.metadata) ||
            spng_encode_image(png, nullptr, 0, SPNG_FMT_PNG, SPNG_ENCODE_PROGRESSIVE | SPNG_ENCODE_FINALIZE) != 0)
            return QUOR_IO_ERROR;
        return QUOR_OK;
    }

    bool write(const uint8_t* rows, uint32_t pitch, uint32_t count) override
    {
        // libspng takes 16-bit samples in the machine's byte order.
        for (uint32_t y = 0; y < count; ++y) {
            if (error_ != 0) return false;  // a failure, or rows beyond the last
            error_ = spng_encode_row(context_.get(), rows + uint64_t{y} * pitch, rowBytes_);
        }
        return error_ == 0 || error_ == SPNG_EOI;
    }

    // The last row finalises the file.
    bool commit() override { return error_ == SPNG_EOI && file_.commit(); }

private:
    OutputFile file_;  // first: the encoder writes into it until it is freed
    PngContext context_;
    uint64_t rowBytes_ = 0;
    int error_ = 0;
};

}  // namespace

quorStatus_t openPngWriter(const std::string& path, const PixelsToSave& image, std::unique_ptr<RowWriter>& writer)
{
    const uint32_t bytes = image.bytesPerSample;
    if (image.channels == 0 || image.channels > 4 || (bytes != 1 && bytes != 2) || image.width == 0 ||
        image.height == 0)
        return QUOR_UNSUPPORTED_FORMAT;
    if (uint64_t{image.width} * image.channels * bytes > image.pitch) return QUOR_UNSUPPORTED_FORMAT;
    auto rows = std::make_unique<PngWriter>(path);
    if (const quorStatus_t s = rows->open(image); s != QUOR_OK) return s;
    writer = std::move(rows);
    return QUOR_OK;
}

quorStatus_t savePng(const std::string& path, const PixelsToSave& image)
{
    if (image.data == nullptr) return QUOR_UNSUPPORTED_FORMAT;
    return writeAllRows(openPngWriter, path, image);
}

}  // namespace quor_io
