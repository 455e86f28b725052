#include "imageio/PngFile.h"

#include <spng.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <new>
#include <optional>

#include "imageio/FileMessages.h"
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
    const uint64_t samplesPerPixel = header.color_type == kRgb ? 3 : 1;
    const uint64_t rowBytes = (uint64_t{header.width} * samplesPerPixel * header.bit_depth + 7) / 8;
    const uint64_t filteredBytes = (rowBytes + 1) * header.height;
    struct stat status {};
    if (fstat(fileno(file), &status) != 0 || status.st_size < 0) return false;
    return filteredBytes <= kDeflateExpansion * static_cast<uint64_t>(status.st_size) + kSlack;
}

}  // namespace

quorStatus_t loadPng(const std::string& path, LoadedPixels& result)
{
    CFile file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file) return QUOR_IO_ERROR;
    PngContext context(spng_ctx_new(0), &spng_ctx_free);
    if (!context) throw std::bad_alloc();
    spng_ctx* png = context.get();
    spng_set_chunk_limits(png, kChunkLimit, kChunkCacheLimit);
#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
    // Checksums would stop the fuzzer at every byte it changes: let it reach the decoder.
    spng_set_crc_action(png, SPNG_CRC_USE, SPNG_CRC_USE);
#endif
    if (const int error = spng_set_png_file(png, file.get())) return damaged(error);

    spng_ihdr header{};
    if (const int error = spng_get_ihdr(png, &header)) return damaged(error);
    spng_trns transparency{};
    const bool transparent = spng_get_trns(png, &transparency) == 0;
    if (header.color_type == kGrayAlpha || header.color_type == kRgba || transparent) {
        fileMessage("%s", transparent ? "PNG image has transparency (a tRNS chunk), which cannot be resized: no pixel "
                                        "format carries it\n"
                                      : "PNG image has an alpha channel, which cannot be resized: no pixel format "
                                        "carries it\n");
        return QUOR_UNSUPPORTED_FORMAT;
    }

    // Palette and gray below 8 bits are expanded to 8-bit samples; 8- and
    // 16-bit samples are taken as stored.
    if (header.color_type != kGray && header.color_type != kRgb && header.color_type != kPalette)
        return damaged(SPNG_ECOLOR_TYPE);
    const bool sixteen = header.bit_depth == 16;
    const uint32_t channels = header.color_type == kGray ? 1 : 3;
    const int format = sixteen ? SPNG_FMT_PNG : header.color_type == kGray ? SPNG_FMT_G8 : SPNG_FMT_RGB8;
    const uint32_t bytesPerSample = sixteen ? 2 : 1;
    if (const quorStatus_t s = checkLimits(result, header.width, header.height); s != QUOR_OK) return s;
    const std::optional<uint32_t> pitch = imagePitch(header.width, header.height, channels, bytesPerSample);
    if (!pitch) {
        fileMessage("PNG image of %u x %u pixels is too large\n", header.width, header.height);
        return QUOR_UNSUPPORTED_FORMAT;
    }
    if (!fileCanHold(file.get(), header)) {
        fileMessage("PNG file is damaged or truncated: too short for an image of %u x %u pixels\n",
                     header.width, header.height);
        return QUOR_INVALID_FORMAT;
    }
    const uint32_t rowBytes = header.width * channels * bytesPerSample;
    ImageBuffer image = allocateImage(*pitch, header.height);

    if (const int error = spng_decode_image(png, nullptr, 0, format, SPNG_DECODE_PROGRESSIVE)) return damaged(error);
    // Rows arrive in file order; the passes of an interlaced file each fill
    // their own pixels of the rows they name.
    int error = 0;
    for (;;) {
        spng_row_info row{};
        if ((error = spng_get_row_info(png, &row)) != 0) break;
        if ((error = spng_decode_row(png, image.get() + uint64_t{row.row_num} * *pitch, rowBytes)) != 0) break;
    }
    if (error != SPNG_EOI) return damaged(error);
    for (uint32_t y = 0; y < header.height; ++y) {
        clearRowPadding(image.get() + uint64_t{y} * *pitch, rowBytes, *pitch);
    }

    // The profile (inflated by libspng) and the Exif block; eXIf may follow the image data.
    spng_iccp iccp{};
    if (spng_get_iccp(png, &iccp) == 0)
        takeIccProfile(result.metadata, reinterpret_cast<const uint8_t*>(iccp.profile), iccp.profile_len, "PNG");
    spng_exif exif{};
    if (spng_get_exif(png, &exif) == 0)
        takeExif(result.metadata, reinterpret_cast<const uint8_t*>(exif.data), exif.length, "PNG");

    result.data = std::move(image);
    result.width = header.width;
    result.height = header.height;
    result.pitch = *pitch;
    result.bits = 8 * bytesPerSample;
    result.channels = channels;
    result.maxValue = sixteen ? 65535 : 255;
    result.blueFirst = false;
    return QUOR_OK;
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

}  // namespace

quorStatus_t savePng(const std::string& path, const PixelsToSave& image)
{
    const uint32_t bytes = image.bytesPerSample;
    if (image.data == nullptr || (image.channels != 1 && image.channels != 3) || (bytes != 1 && bytes != 2) ||
        image.width == 0 || image.height == 0)
        return QUOR_UNSUPPORTED_FORMAT;
    const uint64_t rowBytes = uint64_t{image.width} * image.channels * bytes;
    if (rowBytes > image.pitch) return QUOR_UNSUPPORTED_FORMAT;

    OutputFile file(path);
    if (!file.isOpen()) return QUOR_IO_ERROR;
    PngContext context(spng_ctx_new(SPNG_CTX_ENCODER), &spng_ctx_free);
    if (!context) throw std::bad_alloc();
    spng_ctx* png = context.get();
    spng_ihdr header{};
    header.width = image.width;
    header.height = image.height;
    header.bit_depth = static_cast<uint8_t>(8 * bytes);
    header.color_type = image.channels == 1 ? kGray : kRgb;
    if (spng_set_png_stream(png, writeToFile, &file) != 0 || spng_set_ihdr(png, &header) != 0 ||
        !setMetadata(png, image.metadata) ||
        spng_encode_image(png, nullptr, 0, SPNG_FMT_PNG, SPNG_ENCODE_PROGRESSIVE | SPNG_ENCODE_FINALIZE) != 0)
        return QUOR_IO_ERROR;

    // libspng takes 16-bit samples in the machine's byte order.
    int error = 0;
    for (uint32_t y = 0; y < image.height && error == 0; ++y)
        error = spng_encode_row(png, image.data + uint64_t{y} * image.pitch, rowBytes);
    if (error != SPNG_EOI) return QUOR_IO_ERROR;
    return file.commit() ? QUOR_OK : QUOR_IO_ERROR;
}

}  // namespace quor_io
