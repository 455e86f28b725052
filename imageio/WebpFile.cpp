/*
 * Reads WebP files into 8-bit RGB or RGBA rows and writes such rows back as WebP, using libwebp
 * for both directions. loadWebp reads the whole file into memory, gets its features, picks a
 * shrink-on-load size for still images and checks limits. It then decodes either the bitstream or,
 * for an animation, the first frame placed on a cleared canvas, and copies the ICCP and EXIF
 * chunks into the result's metadata. saveWebp checks the pixels, widens gray to RGB, encodes into
 * a memory writer and, when there is metadata, rebuilds the container with a mux before writing
 * through OutputFile, which is committed last.
 */
#include "imageio/WebpFile.h"

#include <webp/decode.h>
#include <webp/demux.h>
#include <webp/encode.h>
#include <webp/mux.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <vector>

#include "imageio/FileMessages.h"
#include "imageio/OutputFile.h"
#include "imageio/ShrinkOnLoad.h"

namespace quor_io {

namespace {

using CFile = std::unique_ptr<std::FILE, decltype(&std::fclose)>;
using Demuxer = std::unique_ptr<WebPDemuxer, decltype(&WebPDemuxDelete)>;
using Mux = std::unique_ptr<WebPMux, decltype(&WebPMuxDelete)>;

// Some writers keep JPEG's prefix on the Exif chunk; the block is what follows it.
constexpr uint8_t kExifPrefix[] = {'E', 'x', 'i', 'f', 0, 0};

// Every kind of damage is logged once and maps to one status, so callers can tell it apart from a
// read failure (QUOR_IO_ERROR) only by the status.
quorStatus_t damaged(const char* reason)
{
    fileMessage("WebP file is damaged or truncated: %s\n", reason);
    return QUOR_INVALID_FORMAT;
}

// Running out of memory is not damage, so it leaves as an exception instead of a reason text.
const char* reasonOf(VP8StatusCode status)
{
    switch (status) {
    case VP8_STATUS_NOT_ENOUGH_DATA: return "the data ends early";
    case VP8_STATUS_UNSUPPORTED_FEATURE: return "unsupported feature";
    case VP8_STATUS_OUT_OF_MEMORY: throw std::bad_alloc();
    default: return "invalid bitstream";
    }
}

// The whole file: WebP decodes from memory. The container's 32-bit size
// bounds what a valid file holds: bytes past it are not read.
std::optional<std::vector<uint8_t>> readWhole(const std::string& path)
{
    // The RIFF size field counts the bytes after the 8-byte header, so a valid file holds at most
    // UINT32_MAX + 8 bytes.
    constexpr uint64_t kLargestContainer = uint64_t{UINT32_MAX} + 8;
    CFile file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file || std::fseek(file.get(), 0, SEEK_END) != 0) return std::nullopt;
    const long size = std::ftell(file.get());
    // ftell gives -1 on failure; the seek back to the start must also succeed before reading.
    if (size < 0 || std::fseek(file.get(), 0, SEEK_SET) != 0) return std::nullopt;
    std::vector<uint8_t> bytes(static_cast<size_t>(std::min(static_cast<uint64_t>(size), kLargestContainer)));
    // A short read, from a read error or a file that shrank after it was measured, fails the load
    // instead of decoding a partial buffer.
    if (std::fread(bytes.data(), 1, bytes.size(), file.get()) != bytes.size()) return std::nullopt;
    return bytes;
}

// The ICCP and EXIF chunks of an extended container.
void takeMetadata(const WebPDemuxer* demux, ImageMetadata& metadata)
{
    WebPChunkIterator chunk{};
    // Chunk number 1 takes the first chunk of each kind; any later duplicates are ignored.
    if (WebPDemuxGetChunk(demux, "ICCP", 1, &chunk)) takeIccProfile(metadata, chunk.chunk.bytes, chunk.chunk.size, "WebP");
    WebPDemuxReleaseChunkIterator(&chunk);
    if (WebPDemuxGetChunk(demux, "EXIF", 1, &chunk)) {
        const uint8_t* exif = chunk.chunk.bytes;
        size_t size = chunk.chunk.size;
        // Example: a 106-byte EXIF chunk that starts with the six prefix bytes passes 100 bytes
        // on; a chunk shorter than the prefix is passed unchanged.
        if (size >= sizeof kExifPrefix && std::equal(std::begin(kExifPrefix), std::end(kExifPrefix), exif)) {
            exif += sizeof kExifPrefix;
            size -= sizeof kExifPrefix;
        }
        takeExif(metadata, exif, size, "WebP");
    }
    WebPDemuxReleaseChunkIterator(&chunk);
}

// Decodes a bitstream (a still image, or a frame of an animation) into rows
// of pitch bytes, RGB or RGBA, with room bytes from the first row's start to
// the buffer's end: libwebp refuses a bitstream whose pixels would pass it.
// A scaledWidth of 0 decodes the whole size; any other size is reached by
// libwebp's area-averaging rescaler as the rows are decoded.
quorStatus_t decodeInto(const uint8_t* bytes, size_t size, uint8_t* rows, uint64_t room, uint32_t pitch, bool alpha,
                        uint32_t scaledWidth = 0, uint32_t scaledHeight = 0)
{
    WebPDecoderConfig config{};
    // WebPInitDecoderConfig checks the library version and fills the defaults; a false return is
    // reported as damage.
    if (!WebPInitDecoderConfig(&config)) return damaged("decoder version mismatch");
    config.options.use_threads = 1;
    config.options.use_scaling = scaledWidth != 0;
    config.options.scaled_width = static_cast<int>(scaledWidth);
    config.options.scaled_height = static_cast<int>(scaledHeight);
    config.output.colorspace = alpha ? MODE_RGBA : MODE_RGB;
    // With external memory, libwebp writes straight into the caller's rows instead of allocating
    // its own buffer.
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = rows;
    config.output.u.RGBA.stride = static_cast<int>(pitch);
    config.output.u.RGBA.size = room;
    const VP8StatusCode status = WebPDecode(bytes, size, &config);
    // Because the memory is external, this releases no rows; it runs whatever the status, before
    // the status is mapped.
    WebPFreeDecBuffer(&config.output);
    return status == VP8_STATUS_OK ? QUOR_OK : damaged(reasonOf(status));
}

// The first frame of an animation as composed on its canvas, which starts
// transparent: the frame's pixels at its place, blended onto nothing.
quorStatus_t decodeFirstFrame(const WebPDemuxer* demux, uint8_t* image, uint32_t width, uint32_t height, uint32_t pitch)
{
    WebPIterator frame{};
    const bool found = WebPDemuxGetFrame(demux, 1, &frame) != 0;
    // The release is bound right after the lookup, so every return below, the not-found one
    // included, releases the iterator. Frame numbers count from 1.
    const std::unique_ptr<WebPIterator, decltype(&WebPDemuxReleaseIterator)> release(&frame, &WebPDemuxReleaseIterator);
    if (!found) return damaged("animation without frames");
    const auto left = static_cast<uint32_t>(frame.x_offset);
    const auto top = static_cast<uint32_t>(frame.y_offset);
    // Example: with left 10, a 30-pixel-wide frame on a 32-pixel canvas gives 40 > 32 and is
    // refused as damage.
    if (left + static_cast<uint32_t>(frame.width) > width || top + static_cast<uint32_t>(frame.height) > height)
        return damaged("frame outside the canvas");
    // The whole canvas, padding included, is zeroed first, so pixels outside the frame come out
    // transparent black.
    for (uint32_t y = 0; y < height; ++y) std::fill_n(image + uint64_t{y} * pitch, pitch, uint8_t{0});
    // Four bytes per pixel, because loadWebp forces alpha for animations. Example: pitch 400, top
    // 2 and left 5 give a start of 820; the room passed is the canvas size less 820.
    const uint64_t start = uint64_t{top} * pitch + uint64_t{left} * 4;
    return decodeInto(frame.fragment.bytes, frame.fragment.size, image + start, uint64_t{pitch} * height - start,
                      pitch, true);
}

}  // namespace

quorStatus_t loadWebp(const std::string& path, LoadedPixels& result)
{
    const std::optional<std::vector<uint8_t>> file = readWhole(path);
    if (!file) return QUOR_IO_ERROR;
    // Only the headers are read here, which gives the size and the alpha and animation flags
    // before any pixel memory is allocated.
    WebPBitstreamFeatures features{};
    if (const VP8StatusCode status = WebPGetFeatures(file->data(), file->size(), &features); status != VP8_STATUS_OK)
        return damaged(reasonOf(status));
    const auto fullWidth = static_cast<uint32_t>(features.width);
    const auto fullHeight = static_cast<uint32_t>(features.height);
    const bool animated = features.has_animation != 0;
    // Still images shrink on load; animations are composed at their size.
    const uint32_t denominator = animated ? 1 : decodeDenominator(result.decodeScale, fullWidth, fullHeight);
    const uint32_t width = decodedSide(fullWidth, denominator);
    const uint32_t height = decodedSide(fullHeight, denominator);
    if (const quorStatus_t s = checkLimits(result, width, height); s != QUOR_OK) return s;

    const WebPData data{file->data(), file->size()};
    // The demuxer reads from file, which is declared before it and so outlives it.
    const Demuxer demux(WebPDemux(&data), &WebPDemuxDelete);
    if (!demux) return damaged("invalid container");
    // The frame count is used only in the notice printed for animations.
    const uint32_t frames = WebPDemuxGetI(demux.get(), WEBP_FF_FRAME_COUNT);
    // Animations are always RGBA because their canvas starts transparent, even when the features
    // report no alpha.
    const bool alpha = features.has_alpha != 0 || animated;
    const uint32_t channels = alpha ? 4 : 3;
    const std::optional<uint32_t> pitch = imagePitch(width, height, channels, 1);
    if (!pitch) {
        fileMessage("WebP image of %u x %u pixels is too large\n", width, height);
        return QUOR_UNSUPPORTED_FORMAT;
    }
    ImageBuffer image = allocateImage(*pitch, height);
    if (animated) {
        if (const quorStatus_t s = decodeFirstFrame(demux.get(), image.get(), width, height, *pitch); s != QUOR_OK)
            return s;
        fileMessage("WebP file is an animation of %u frames: its first frame is read\n", frames);
    } else if (const quorStatus_t s = decodeInto(file->data(), file->size(), image.get(), uint64_t{*pitch} * height,
                                                            *pitch, alpha, denominator == 1 ? 0 : width, height);
               s != QUOR_OK) {
        return s;
    }
    // The bytes between each row's pixels and its pitch are cleared, whatever the decoder left
    // there.
    for (uint32_t y = 0; y < height; ++y) clearRowPadding(image.get() + uint64_t{y} * *pitch, width * channels, *pitch);
    // This runs only after a successful decode, so a failed decode leaves result.metadata
    // unchanged.
    takeMetadata(demux.get(), result.metadata);

    result.data = std::move(image);
    result.width = width;
    result.height = height;
    result.pitch = *pitch;
    result.bits = 8;
    result.channels = channels;
    result.alpha = alpha;
    result.maxValue = 255;
    result.blueFirst = false;
    // For animations, the full size and the denominator are left as they were, since the canvas is
    // never shrunk.
    if (!animated) {
        result.fullWidth = fullWidth;
        result.fullHeight = fullHeight;
        result.scaleDenominator = denominator;
    }
    return QUOR_OK;
}

namespace {

struct PictureFree {
    // WebPPictureFree releases the buffers the import allocated inside the picture, not the stack
    // struct itself.
    void operator()(WebPPicture* picture) const { WebPPictureFree(picture); }
};

// The encoded image in the container, with the profile and the Exif block
// when there are any; the bare bitstream's container otherwise.
std::optional<std::vector<uint8_t>> withMetadata(const WebPMemoryWriter& encoded, const ImageMetadata& metadata)
{
    // With no profile and no Exif block, the encoder's output is already a complete file and is
    // copied out as it is.
    if (metadata.iccProfile.empty() && metadata.exif.empty())
        return std::vector<uint8_t>(encoded.mem, encoded.mem + encoded.size);
    const Mux mux(WebPMuxNew(), &WebPMuxDelete);
    if (!mux) throw std::bad_alloc();
    const WebPData image{encoded.mem, encoded.size};
    // copy_data 0 makes the mux refer to the encoder's memory, which stays alive until the
    // assembled bytes are copied.
    if (WebPMuxSetImage(mux.get(), &image, 0) != WEBP_MUX_OK) return std::nullopt;
    const std::pair<const char*, const std::vector<uint8_t>*> chunks[] = {{"ICCP", &metadata.iccProfile},
                                                                           {"EXIF", &metadata.exif}};
    for (const auto& [name, bytes] : chunks) {
        const WebPData chunk{bytes->data(), bytes->size()};
        // An empty block is left out instead of being written as an empty chunk.
        if (!bytes->empty() && WebPMuxSetChunk(mux.get(), name, &chunk, 0) != WEBP_MUX_OK) return std::nullopt;
    }
    WebPData assembled{};
    if (WebPMuxAssemble(mux.get(), &assembled) != WEBP_MUX_OK) return std::nullopt;
    // The assembled bytes belong to libwebp, so they are copied into the vector and then released.
    std::vector<uint8_t> file(assembled.bytes, assembled.bytes + assembled.size);
    WebPDataClear(&assembled);
    return file;
}

// Whether an ICC profile is of gray pixels (its data colour space, bytes 16 to 19).
bool isGrayProfile(const std::vector<uint8_t>& profile)
{
    // A profile shorter than 20 bytes counts as not gray.
    return profile.size() >= 20 && std::equal(profile.begin() + 16, profile.begin() + 20, "GRAY");
}

// Gray (and gray with alpha) rows as RGB (RGBA): WebP holds colour only.
std::vector<uint8_t> colourRows(const PixelsToSave& image)
{
    const uint32_t outChannels = image.channels == 1 ? 3 : 4;
    // Rows come out packed, without the source's padding, which is why saveWebp passes width x 3
    // or 4 as their stride.
    std::vector<uint8_t> rows(size_t{image.width} * image.height * outChannels);
    uint8_t* out = rows.data();
    for (uint32_t y = 0; y < image.height; ++y) {
        const uint8_t* in = image.data + uint64_t{y} * image.pitch;
        for (uint32_t x = 0; x < image.width; ++x, in += image.channels) {
            // Example: gray 90 with alpha 200 becomes 90 90 90 200.
            out = std::fill_n(out, 3, in[0]);
            if (outChannels == 4) *out++ = in[1];
        }
    }
    return rows;
}

}  // namespace

quorStatus_t saveWebp(const std::string& path, const PixelsToSave& image)
{
    // Every refusal here happens before any libwebp call. Quality is checked even for lossless
    // images, where it is not used.
    if (image.data == nullptr || image.channels == 0 || image.channels > 4 || image.bytesPerSample != 1 ||
        image.width == 0 || image.height == 0 || image.width > WEBP_MAX_DIMENSION ||
        image.height > WEBP_MAX_DIMENSION || uint64_t{image.width} * image.channels > image.pitch ||
        image.quality < 1 || image.quality > 100)
        return QUOR_UNSUPPORTED_FORMAT;

    WebPConfig config{};
    if (!WebPConfigInit(&config)) return QUOR_IO_ERROR;
    config.thread_level = 1;
    if (image.lossless) {
        config.lossless = 1;
        config.exact = 1;  // the colour under transparent pixels is kept too
    } else {
        config.quality = static_cast<float>(image.quality);
    }
    WebPPicture picture{};
    if (!WebPPictureInit(&picture)) return QUOR_IO_ERROR;
    picture.width = static_cast<int>(image.width);
    picture.height = static_cast<int>(image.height);
    // Lossless encoding takes ARGB pixels and lossy encoding takes YUV; the import fills whichever
    // form the picture asks for.
    picture.use_argb = config.lossless;
    // Bound before the import, so the picture's buffers are freed on the exception path below as
    // well as on every return.
    const std::unique_ptr<WebPPicture, PictureFree> owned(&picture);

    const bool gray = image.channels <= 2;
    // The colour copy must outlive the import; for three or four channels it is empty and unused.
    const std::vector<uint8_t> colour = gray ? colourRows(image) : std::vector<uint8_t>{};
    const bool alpha = image.channels == 2 || image.channels == 4;
    const uint8_t* rows = gray ? colour.data() : image.data;
    const auto stride = static_cast<int>(gray ? image.width * (alpha ? 4 : 3) : image.pitch);
    if (!(alpha ? WebPPictureImportRGBA(&picture, rows, stride) : WebPPictureImportRGB(&picture, rows, stride)))
        throw std::bad_alloc();

    WebPMemoryWriter encoded;
    WebPMemoryWriterInit(&encoded);
    // The writer's buffer is freed on every path, including after withMetadata has copied it.
    const std::unique_ptr<WebPMemoryWriter, decltype(&WebPMemoryWriterClear)> encodedOwned(&encoded,
                                                                                          &WebPMemoryWriterClear);
    picture.writer = WebPMemoryWrite;
    picture.custom_ptr = &encoded;
    if (!WebPEncode(&config, &picture)) {
        if (picture.error_code == VP8_ENC_ERROR_OUT_OF_MEMORY) throw std::bad_alloc();
        return QUOR_IO_ERROR;
    }
    // WebP holds colour only: a gray image's profile would not fit the RGB pixels it is written as.
    ImageMetadata metadata = image.metadata != nullptr ? *image.metadata : ImageMetadata{};
    // Only the profile is dropped; the Exif block is still written.
    if (gray && isGrayProfile(metadata.iccProfile)) {
        std::fprintf(stderr, "Gray colour profile does not fit a WebP file, which holds colour: left out\n");
        metadata.iccProfile.clear();
    }
    const std::optional<std::vector<uint8_t>> file = withMetadata(encoded, metadata);
    if (!file) return QUOR_IO_ERROR;
    // Nothing has been written to path before this point: every earlier failure returns before the
    // OutputFile exists.
    OutputFile output(path);
    if (!output.write(file->data(), file->size())) return QUOR_IO_ERROR;
    // The file counts as saved only when commit succeeds; a failed write returns before commit is
    // tried.
    return output.commit() ? QUOR_OK : QUOR_IO_ERROR;
}

}  // namespace quor_io
