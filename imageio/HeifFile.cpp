#include "imageio/HeifFile.h"

#include <libheif/heif.h>

#include <algorithm>
#include <memory>
#include <new>
#include <optional>
#include <vector>

#include "imageio/FileMessages.h"
#include "imageio/HeifCanvas.h"

namespace quor_io {

namespace {

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "16-bit HEIF samples assume a little-endian machine");

using HeifContext = std::unique_ptr<heif_context, decltype(&heif_context_free)>;
using HeifHandle = std::unique_ptr<const heif_image_handle, decltype(&heif_image_handle_release)>;
using HeifImage = std::unique_ptr<const heif_image, decltype(&heif_image_release)>;
using HeifOptions = std::unique_ptr<heif_decoding_options, decltype(&heif_decoding_options_free)>;

// libheif's own bound on a side, above which it refuses a file as a security
// risk before the size reaches checkLimits. Beyond the side any caller takes,
// so that an oversized image is refused as such, with its size.
constexpr int kHeifSideLimit = 1 << 20;

// Loads libheif's decoder plugins once for the process.
void initLibheif()
{
    static const bool initialised = [] {
        heif_init(nullptr);
        return true;
    }();
    (void)initialised;
}

quorStatus_t damaged(const heif_error& error)
{
    fileMessage("HEIF file is damaged or truncated: %s\n", error.message);
    return QUOR_INVALID_FORMAT;
}

void takeHeifProfile(ImageMetadata& metadata, const heif_image_handle* handle)
{
    const heif_color_profile_type type = heif_image_handle_get_color_profile_type(handle);
    if (type != heif_color_profile_type_prof && type != heif_color_profile_type_rICC) return;
    std::vector<uint8_t> profile(heif_image_handle_get_raw_color_profile_size(handle));
    if (profile.empty() || heif_image_handle_get_raw_color_profile(handle, profile.data()).code != heif_error_Ok) return;
    takeIccProfile(metadata, profile.data(), profile.size(), "HEIF");
}

// The Exif item starts with the big-endian offset of the TIFF structure after
// those four bytes (past a "Exif\0\0" prefix, if any).
void takeHeifExif(ImageMetadata& metadata, const heif_image_handle* handle)
{
    heif_item_id id = 0;
    if (heif_image_handle_get_list_of_metadata_block_IDs(handle, "Exif", &id, 1) != 1) return;
    std::vector<uint8_t> item(heif_image_handle_get_metadata_size(handle, id));
    if (item.empty() || heif_image_handle_get_metadata(handle, id, item.data()).code != heif_error_Ok) return;
    const uint64_t offset =
        item.size() < 4 ? item.size() : 4 + (uint64_t{item[0]} << 24 | uint64_t{item[1]} << 16 | uint64_t{item[2]} << 8 | item[3]);
    if (offset >= item.size()) {
        fileMessage("HEIF Exif block is damaged: dropped\n");
        return;
    }
    takeExif(metadata, item.data() + offset, item.size() - offset, "HEIF");
}

// Colours stored multiplied by their alpha (RGBA rows), divided by it and
// rounded, as straight alpha has them (0 where alpha is 0).
template <typename Sample>
void straightenRow(uint8_t* bytes, uint32_t width, uint32_t maxValue)
{
    auto* row = reinterpret_cast<Sample*>(bytes);
    for (uint64_t x = 0; x < width; ++x) {
        Sample* pixel = row + 4 * x;
        const uint32_t alpha = pixel[3];
        for (int c = 0; c < 3; ++c)
            pixel[c] = static_cast<Sample>(
                alpha == 0 ? 0 : std::min<uint32_t>(maxValue, (pixel[c] * maxValue + alpha / 2) / alpha));
    }
}

}  // namespace

quorStatus_t loadHeif(const std::string& path, LoadedPixels& result)
{
    initLibheif();
    HeifContext context(heif_context_alloc(), &heif_context_free);
    if (!context) throw std::bad_alloc();
    heif_context_set_maximum_image_size_limit(context.get(), kHeifSideLimit);
    if (const heif_error e = heif_context_read_from_file(context.get(), path.c_str(), nullptr); e.code != heif_error_Ok)
        return damaged(e);
    heif_image_handle* primary = nullptr;
    if (const heif_error e = heif_context_get_primary_image_handle(context.get(), &primary); e.code != heif_error_Ok)
        return damaged(e);
    const HeifHandle handle(primary, &heif_image_handle_release);

    // The upright size (libheif applies rotation and mirroring), from the header.
    const int width = heif_image_handle_get_width(primary);
    const int height = heif_image_handle_get_height(primary);
    if (width <= 0 || height <= 0) return damaged({heif_error_Invalid_input, heif_suberror_Unspecified, "no image size"});
    const auto w = static_cast<uint32_t>(width);
    const auto h = static_cast<uint32_t>(height);
    if (const quorStatus_t s = checkLimits(result, w, h); s != QUOR_OK) return s;
    // The declared size before cropping and rotation: what libheif decodes.
    const int codedWidth = heif_image_handle_get_ispe_width(primary);
    const int codedHeight = heif_image_handle_get_ispe_height(primary);
    if (codedWidth <= 0 || codedHeight <= 0)
        return damaged({heif_error_Invalid_input, heif_suberror_Unspecified, "no coded image size"});
    if (const quorStatus_t s = checkLimits(result, static_cast<uint32_t>(codedWidth), static_cast<uint32_t>(codedHeight));
        s != QUOR_OK)
        return s;
    // A grid or an overlay is composed on a canvas of the size its own data
    // gives, which libheif does not compare with the declared size: a small
    // file could make it allocate and fill gigabytes.
    if (const HeifCanvas canvas = primaryCanvas(path);
        canvas.derived && (!canvas.readable || canvas.width > static_cast<uint32_t>(codedWidth) ||
                           canvas.height > static_cast<uint32_t>(codedHeight)))
        return damaged({heif_error_Invalid_input, heif_suberror_Invalid_grid_data,
                        canvas.readable ? "its image is larger than the size it declares" : "its grid cannot be read"});
    const int lumaBits = heif_image_handle_get_luma_bits_per_pixel(primary);
    if (lumaBits < 8 || lumaBits > 16) {
        fileMessage("HEIF images of %d bits are not supported\n", lumaBits);
        return QUOR_UNSUPPORTED_FORMAT;
    }
    const bool alpha = heif_image_handle_has_alpha_channel(primary) != 0;
    const bool deep = lumaBits > 8;
    const uint32_t channels = alpha ? 4 : 3;
    const uint32_t bytesPerSample = deep ? 2 : 1;
    const std::optional<uint32_t> pitch = imagePitch(w, h, channels, bytesPerSample);
    if (!pitch) {
        fileMessage("HEIF image of %u x %u pixels is too large\n", w, h);
        return QUOR_UNSUPPORTED_FORMAT;
    }

    const HeifOptions options(heif_decoding_options_alloc(), &heif_decoding_options_free);
    if (!options) throw std::bad_alloc();
    // Damaged or missing image data is an error, not an image patched up in grey.
    options->strict_decoding = 1;
    const heif_chroma chroma = deep ? (alpha ? heif_chroma_interleaved_RRGGBBAA_LE : heif_chroma_interleaved_RRGGBB_LE)
                                    : (alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB);
    heif_image* decodedImage = nullptr;
    if (const heif_error e = heif_decode_image(primary, &decodedImage, heif_colorspace_RGB, chroma, options.get());
        e.code != heif_error_Ok)
        return damaged(e);
    const HeifImage decoded(decodedImage, &heif_image_release);
    int stride = 0;
    const uint8_t* plane = heif_image_get_plane_readonly(decodedImage, heif_channel_interleaved, &stride);
    const uint32_t rowBytes = w * channels * bytesPerSample;
    if (plane == nullptr || heif_image_get_width(decodedImage, heif_channel_interleaved) != width ||
        heif_image_get_height(decodedImage, heif_channel_interleaved) != height || stride < 0 ||
        static_cast<uint32_t>(stride) < rowBytes)
        return damaged({heif_error_Invalid_input, heif_suberror_Unspecified, "decoded image differs from its header"});
    // The samples' own range: 10-bit images hold 0 to 1023 in 16-bit samples.
    const int sampleBits = deep ? heif_image_get_bits_per_pixel_range(decodedImage, heif_channel_interleaved) : 8;
    if (sampleBits < 8 || sampleBits > 16) {
        fileMessage("HEIF images of %d bits are not supported\n", sampleBits);
        return QUOR_UNSUPPORTED_FORMAT;
    }

    // libheif hands over premultiplied colours as stored.
    const bool premultiplied = alpha && heif_image_handle_is_premultiplied_alpha(primary) != 0;
    const uint32_t maxValue = (1u << sampleBits) - 1;
    ImageBuffer pixels = allocateImage(*pitch, h);
    for (uint32_t y = 0; y < h; ++y) {
        uint8_t* row = pixels.get() + uint64_t{y} * *pitch;
        std::copy_n(plane + uint64_t{y} * static_cast<uint32_t>(stride), rowBytes, row);
        if (premultiplied) deep ? straightenRow<uint16_t>(row, w, maxValue) : straightenRow<uint8_t>(row, w, maxValue);
        clearRowPadding(row, rowBytes, *pitch);
    }

    takeHeifProfile(result.metadata, primary);
    takeHeifExif(result.metadata, primary);
    result.data = std::move(pixels);
    result.width = w;
    result.height = h;
    result.pitch = *pitch;
    result.bits = static_cast<uint32_t>(sampleBits);
    result.channels = channels;
    result.alpha = alpha;
    result.maxValue = maxValue;
    result.blueFirst = false;
    return QUOR_OK;
}

}  // namespace quor_io
