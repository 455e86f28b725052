#include "imageio/AvifFile.h"

#include <avif/avif.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <thread>
#include <vector>

#include "imageio/ExifOrientation.h"
#include "imageio/FileMessages.h"
#include "imageio/OutputFile.h"

namespace quor_io {

namespace {

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "16-bit AVIF samples assume a little-endian machine");

using AvifDecoder = std::unique_ptr<avifDecoder, decltype(&avifDecoderDestroy)>;
using AvifEncoder = std::unique_ptr<avifEncoder, decltype(&avifEncoderDestroy)>;
using AvifImage = std::unique_ptr<avifImage, decltype(&avifImageDestroy)>;

struct FreeRwData {
    void operator()(avifRWData* data) const noexcept { avifRWDataFree(data); }
};

int codecThreads()
{
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

quorStatus_t damaged(avifResult result, const avifDiagnostics& diagnostics)
{
    fileMessage("AVIF file is damaged or truncated: %s\n",
                diagnostics.error[0] != '\0' ? diagnostics.error : avifResultToString(result));
    return QUOR_INVALID_FORMAT;
}

// The Exif orientation (1 to 8) that turns the stored pixels as the container's
// rotation (irot, anticlockwise quarter turns) and then its mirroring (imir:
// mode 0 exchanges top and bottom, 1 left and right) show them.
uint32_t orientationOf(const avifImage& image)
{
    // By quarter turns, then: no mirror, top and bottom exchanged, left and right exchanged.
    constexpr uint32_t kOrientations[4][3] = {{1, 4, 2}, {8, 5, 7}, {3, 2, 4}, {6, 7, 5}};
    const uint32_t turns = (image.transformFlags & AVIF_TRANSFORM_IROT) != 0 ? image.irot.angle & 3u : 0;
    const uint32_t mirror = (image.transformFlags & AVIF_TRANSFORM_IMIR) != 0 ? 1u + (image.imir.mode & 1u) : 0;
    return kOrientations[turns][mirror];
}

// The Exif payload as libavif hands it over may keep a "Exif\0\0" prefix before the TIFF structure.
void takeAvifExif(ImageMetadata& metadata, const avifRWData& exif)
{
    static const uint8_t kPrefix[] = {'E', 'x', 'i', 'f', 0, 0};
    const bool prefixed = exif.size >= sizeof kPrefix && std::memcmp(exif.data, kPrefix, sizeof kPrefix) == 0;
    const size_t skip = prefixed ? sizeof kPrefix : 0;
    takeExif(metadata, exif.data + skip, exif.size - skip, "AVIF");
}

}  // namespace

quorStatus_t loadAvif(const std::string& path, LoadedPixels& result)
{
    AvifDecoder decoder(avifDecoderCreate(), &avifDecoderDestroy);
    if (!decoder) throw std::bad_alloc();
    decoder->maxThreads = codecThreads();
    decoder->ignoreXMP = AVIF_TRUE;
    // The size is held to the caller's limits below, with a message of its
    // own: libavif's bound on a side would refuse a wide image as a damaged
    // one. Its bound on pixels (16384 x 16384, the most it takes) stays; it
    // is above the default limit and refuses larger claims before allocating.
    decoder->imageDimensionLimit = 0;
    decoder->imageSizeLimit = AVIF_DEFAULT_IMAGE_SIZE_LIMIT;
    if (const avifResult r = avifDecoderSetIOFile(decoder.get(), path.c_str()); r != AVIF_RESULT_OK)
        return r == AVIF_RESULT_IO_ERROR ? QUOR_IO_ERROR : damaged(r, decoder->diag);
    if (const avifResult r = avifDecoderParse(decoder.get()); r != AVIF_RESULT_OK) return damaged(r, decoder->diag);

    const avifImage& header = *decoder->image;
    const uint32_t orientation = orientationOf(header);
    const bool turned = orientation >= 5;
    const uint32_t width = header.width;
    const uint32_t height = header.height;
    if (const quorStatus_t s = checkLimits(result, turned ? height : width, turned ? width : height); s != QUOR_OK)
        return s;
    const uint32_t depth = header.depth;
    if (depth != 8 && depth != 10 && depth != 12) {
        fileMessage("AVIF images of %u bits are not supported\n", depth);
        return QUOR_UNSUPPORTED_FORMAT;
    }
    const uint32_t bytesPerSample = depth > 8 ? 2 : 1;
    if (const avifResult r = avifDecoderNextImage(decoder.get()); r != AVIF_RESULT_OK) return damaged(r, decoder->diag);
    // The decoded frame replaces the header's image. It must have the size and
    // depth that were checked and that the buffer is made for: a file whose
    // coded frame claims another depth than its header would be converted
    // past the end of the rows.
    const avifImage& image = *decoder->image;
    if (image.width != width || image.height != height || image.depth != depth)
        return damaged(AVIF_RESULT_BMFF_PARSE_FAILED, decoder->diag);

    const bool alpha = image.alphaPlane != nullptr;
    const uint32_t channels = alpha ? 4 : 3;
    const std::optional<uint32_t> pitch = imagePitch(width, height, channels, bytesPerSample);
    if (!pitch) {
        fileMessage("AVIF image of %u x %u pixels is too large\n", width, height);
        return QUOR_UNSUPPORTED_FORMAT;
    }
    ImageBuffer pixels = allocateImage(*pitch, height);
    avifRGBImage rgb;
    avifRGBImageSetDefaults(&rgb, &image);
    rgb.format = alpha ? AVIF_RGB_FORMAT_RGBA : AVIF_RGB_FORMAT_RGB;
    rgb.depth = image.depth;  // 10 and 12 bits as 16-bit samples within their own range
    rgb.alphaPremultiplied = AVIF_FALSE;
    rgb.pixels = pixels.get();
    rgb.rowBytes = *pitch;
    if (const avifResult r = avifImageYUVToRGB(&image, &rgb); r != AVIF_RESULT_OK) return damaged(r, decoder->diag);
    const uint32_t rowBytes = width * channels * bytesPerSample;
    for (uint32_t y = 0; y < height; ++y) clearRowPadding(pixels.get() + uint64_t{y} * *pitch, rowBytes, *pitch);

    takeIccProfile(result.metadata, image.icc.data, image.icc.size, "AVIF");
    if (image.exif.size != 0) takeAvifExif(result.metadata, image.exif);
    result.data = std::move(pixels);
    result.width = width;
    result.height = height;
    result.pitch = *pitch;
    result.bits = image.depth;
    result.channels = channels;
    result.alpha = alpha;
    result.maxValue = (1u << image.depth) - 1;
    result.blueFirst = false;
    if (!applyOrientation(result, orientation)) {
        result.data.reset();
        fileMessage("AVIF image of %u x %u pixels is too large\n", height, width);
        return QUOR_UNSUPPORTED_FORMAT;
    }
    return QUOR_OK;
}

namespace {

// The quantizer (0 best to 63) of a quality of 1 to 100, as libavif's own
// quality setting maps it.
int quantizerOf(int quality)
{
    const int clamped = std::clamp(quality, 1, 100);
    return ((100 - clamped) * AVIF_QUANTIZER_WORST_QUALITY + 50) / 100;
}

// Gray samples (with alpha) widened to RGB (with alpha), which libavif takes.
std::vector<uint8_t> grayToRgb(const PixelsToSave& image, uint32_t rgbPitch)
{
    const uint32_t bytes = image.bytesPerSample;
    const uint32_t inChannels = image.channels;
    const uint32_t outChannels = inChannels + 2;
    std::vector<uint8_t> rows(uint64_t{rgbPitch} * image.height);
    for (uint32_t y = 0; y < image.height; ++y) {
        const uint8_t* source = image.data + uint64_t{y} * image.pitch;
        uint8_t* target = rows.data() + uint64_t{y} * rgbPitch;
        for (uint64_t x = 0; x < image.width; ++x) {
            const uint8_t* pixel = source + x * inChannels * bytes;
            uint8_t* out = target + x * outChannels * bytes;
            for (uint32_t c = 0; c < 3; ++c) std::copy_n(pixel, bytes, out + c * bytes);
            if (inChannels == 2) std::copy_n(pixel + bytes, bytes, out + 3 * bytes);
        }
    }
    return rows;
}

}  // namespace

quorStatus_t saveAvif(const std::string& path, const PixelsToSave& image)
{
    const uint32_t bytes = image.bytesPerSample;
    if (image.data == nullptr || image.channels == 0 || image.channels > 4 || (bytes != 1 && bytes != 2) ||
        image.width == 0 || image.height == 0 || uint64_t{image.width} * image.channels * bytes > image.pitch)
        return QUOR_UNSUPPORTED_FORMAT;
    const bool alpha = image.channels == 2 || image.channels == 4;
    const bool gray = image.channels <= 2;
    const uint32_t depth = bytes == 2 ? 10 : 8;

    AvifImage encoded(avifImageCreate(image.width, image.height, depth,
                                      gray ? AVIF_PIXEL_FORMAT_YUV400 : AVIF_PIXEL_FORMAT_YUV444),
                      &avifImageDestroy);
    if (!encoded) throw std::bad_alloc();
    encoded->yuvRange = AVIF_RANGE_FULL;
    if (image.metadata != nullptr && !image.metadata->iccProfile.empty())
        avifImageSetProfileICC(encoded.get(), image.metadata->iccProfile.data(), image.metadata->iccProfile.size());

    avifRGBImage rgb;
    avifRGBImageSetDefaults(&rgb, encoded.get());
    rgb.format = alpha ? AVIF_RGB_FORMAT_RGBA : AVIF_RGB_FORMAT_RGB;
    // 16-bit samples span the full 16-bit range here; libavif scales them to 10 bits.
    rgb.depth = 8 * bytes;
    std::vector<uint8_t> widened;
    if (gray) {
        rgb.rowBytes = image.width * (image.channels + 2) * bytes;
        widened = grayToRgb(image, rgb.rowBytes);
        rgb.pixels = widened.data();
    } else {
        rgb.rowBytes = image.pitch;
        rgb.pixels = const_cast<uint8_t*>(image.data);  // only read by the conversion
    }
    if (avifImageRGBToYUV(encoded.get(), &rgb) != AVIF_RESULT_OK) return QUOR_IO_ERROR;

    AvifEncoder encoder(avifEncoderCreate(), &avifEncoderDestroy);
    if (!encoder) throw std::bad_alloc();
    encoder->maxThreads = codecThreads();
    encoder->speed = 6;
    encoder->minQuantizer = encoder->maxQuantizer = quantizerOf(image.quality);
    encoder->minQuantizerAlpha = encoder->maxQuantizerAlpha = quantizerOf(image.quality);
    avifRWData output = AVIF_DATA_EMPTY;
    const std::unique_ptr<avifRWData, FreeRwData> outputOwner(&output);
    if (avifEncoderWrite(encoder.get(), encoded.get(), &output) != AVIF_RESULT_OK) return QUOR_IO_ERROR;

    OutputFile file(path);
    if (!file.isOpen() || !file.write(output.data, output.size)) return QUOR_IO_ERROR;
    return file.commit() ? QUOR_OK : QUOR_IO_ERROR;
}

}  // namespace quor_io
