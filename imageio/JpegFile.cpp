#include "imageio/JpegFile.h"

// jpeglib.h needs FILE and size_t declared before it.
#include <cstdio>
#include <jpeglib.h>
#include <jerror.h>
#include <turbojpeg.h>

#include <algorithm>
#include <csetjmp>
#include <iterator>
#include <memory>
#include <new>
#include <optional>
#include <vector>

#include "imageio/ExifOrientation.h"
#include "imageio/FileMessages.h"
#include "imageio/ImageMetadata.h"
#include "imageio/OutputFile.h"
#include "imageio/ShrinkOnLoad.h"

namespace quor_io {

namespace {

using JpegHandle = std::unique_ptr<void, decltype(&tjDestroy)>;
using InputFile = std::unique_ptr<std::FILE, decltype(&std::fclose)>;

// More scans than a progressive file has any need for: a file made to decode
// forever is stopped here.
constexpr int kMaxScans = 500;
constexpr int kApp1 = JPEG_APP0 + 1;
constexpr int kApp2 = JPEG_APP0 + 2;
const uint8_t kExifPrefix[] = {'E', 'x', 'i', 'f', 0, 0};

// The file as libjpeg reads it, in pieces. The pieces are large: the
// library's fast Huffman decoder runs only while a few kilobytes stand in
// the buffer, and with stdio's 4 KiB pieces it would mostly take the slow one.
class StreamSource {
public:
    explicit StreamSource(std::FILE* file) : file_(file), buffer_(kPieceBytes)
    {
        manager_.init_source = [](j_decompress_ptr) {};
        manager_.fill_input_buffer = &fill;
        manager_.skip_input_data = &skip;
        manager_.resync_to_restart = &jpeg_resync_to_restart;
        manager_.term_source = [](j_decompress_ptr) {};
    }
    StreamSource(const StreamSource&) = delete;
    StreamSource& operator=(const StreamSource&) = delete;

    jpeg_source_mgr* manager() { return &manager_; }

private:
    static constexpr size_t kPieceBytes = size_t{64} << 10;

    static StreamSource& of(j_decompress_ptr info) { return *reinterpret_cast<StreamSource*>(info->src); }

    static boolean fill(j_decompress_ptr info)
    {
        StreamSource& source = of(info);
        size_t count = std::fread(source.buffer_.data(), 1, source.buffer_.size(), source.file_);
        if (count == 0) {
            if (!source.started_) ERREXIT(info, JERR_INPUT_EMPTY);
            // A file cut short: the warning fails the load (see Decoder); an
            // end marker stands in for the missing data meanwhile.
            WARNMS(info, JWRN_JPEG_EOF);
            source.buffer_[0] = 0xFF;
            source.buffer_[1] = JPEG_EOI;
            count = 2;
        }
        source.started_ = true;
        source.manager_.next_input_byte = source.buffer_.data();
        source.manager_.bytes_in_buffer = count;
        return TRUE;
    }

    static void skip(j_decompress_ptr info, long count)
    {
        if (count <= 0) return;
        jpeg_source_mgr& manager = of(info).manager_;
        auto remaining = static_cast<size_t>(count);
        while (remaining > manager.bytes_in_buffer) {
            remaining -= manager.bytes_in_buffer;
            fill(info);
        }
        manager.next_input_byte += remaining;
        manager.bytes_in_buffer -= remaining;
    }

    jpeg_source_mgr manager_{};  // first: libjpeg hands back its address
    std::FILE* file_;
    std::vector<JOCTET> buffer_;
    bool started_ = false;
};

// libjpeg's decoder with errors that jump back to the step that failed.
// Warnings (a file that ends early, damaged data) are errors too: the load
// fails instead of handing on gray filler.
class Decoder {
public:
    explicit Decoder(std::FILE* file) : source_(file)
    {
        info_.err = jpeg_std_error(&errors_.manager);
        errors_.manager.error_exit = &fail;
        errors_.manager.emit_message = &message;
        progress_.progress_monitor = &limitScans;
    }
    ~Decoder()
    {
        if (created_) jpeg_destroy_decompress(&info_);
    }
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;

    // Reads the header, keeping the APP1 segments (where Exif lives) and the
    // APP2 ones (where the colour profile lives); false,
    // with the library's reason, when the file is not a JPEG it can read.
    bool readHeader()
    {
        return guarded([this] {
            jpeg_create_decompress(&info_);
            created_ = true;
            info_.progress = &progress_;
            info_.src = source_.manager();
            jpeg_save_markers(&info_, kApp1, 0xFFFF);
            jpeg_save_markers(&info_, kApp2, 0xFFFF);
            jpeg_read_header(&info_, TRUE);
        });
    }

    // The orientation the first Exif block records, 1 without one.
    uint32_t orientation() const
    {
        for (jpeg_saved_marker_ptr marker = info_.marker_list; marker != nullptr; marker = marker->next) {
            if (marker->marker != kApp1) continue;
            if (const std::optional<uint32_t> found = exifOrientation(marker->data, marker->data_length)) return *found;
        }
        return 1;
    }

    // The colour profile of the APP2 segments and the first Exif block.
    ImageMetadata metadata() const
    {
        ImageMetadata found;
        std::vector<IccChunk> chunks;
        bool exifTaken = false;
        for (jpeg_saved_marker_ptr marker = info_.marker_list; marker != nullptr; marker = marker->next) {
            const uint8_t* body = marker->data;
            const size_t size = marker->data_length;
            IccChunk chunk;
            if (marker->marker == kApp2 && iccChunkOf(body, size, chunk)) chunks.push_back(chunk);
            if (marker->marker == kApp1 && !exifTaken && size >= sizeof(kExifPrefix) &&
                std::equal(std::begin(kExifPrefix), std::end(kExifPrefix), body)) {
                takeExif(found, body + sizeof(kExifPrefix), size - sizeof(kExifPrefix), "JPEG");
                exifTaken = true;
            }
        }
        const std::vector<uint8_t> profile = joinIccChunks(chunks);
        takeIccProfile(found, profile.data(), profile.size(), "JPEG");
        return found;
    }

    // Sets up the decode at 1/denominator of the size, in the colour space
    // asked for; false when the library refuses.
    bool scaleTo(uint32_t denominator, J_COLOR_SPACE colourSpace)
    {
        return guarded([this, denominator, colourSpace] {
            info_.scale_num = 1;
            info_.scale_denom = denominator;
            info_.out_color_space = colourSpace;
            jpeg_calc_output_dimensions(&info_);
        });
    }

    // Decodes into rows (one address per output row) and reads the file to
    // its end marker; false when the data is damaged or cut short.
    bool decode(JSAMPARRAY rows)
    {
        return guarded([this, rows] {
            jpeg_start_decompress(&info_);
            while (info_.output_scanline < info_.output_height)
                jpeg_read_scanlines(&info_, rows + info_.output_scanline, info_.output_height - info_.output_scanline);
            jpeg_finish_decompress(&info_);
        });
    }

    const jpeg_decompress_struct& info() const { return info_; }
    const char* reason() const { return errors_.text; }

private:
    struct Errors {
        jpeg_error_mgr manager;  // first: libjpeg hands back its address
        std::jmp_buf jump;
        char text[JMSG_LENGTH_MAX] = "";
    };

    // Runs step, whose library calls jump back here on an error: no object
    // with a destructor may live in step's frame. False after an error.
    template <typename Step>
    bool guarded(const Step& step)
    {
        if (setjmp(errors_.jump) != 0) return false;
        step();
        return true;
    }

    [[noreturn]] static void fail(j_common_ptr info)
    {
        auto* errors = reinterpret_cast<Errors*>(info->err);
        (*info->err->format_message)(info, errors->text);
        std::longjmp(errors->jump, 1);
    }
    // Level -1 is a warning; the others are trace messages, left unsaid.
    static void message(j_common_ptr info, int level)
    {
        if (level < 0) fail(info);
    }
    static void limitScans(j_common_ptr info)
    {
        if (info->is_decompressor && reinterpret_cast<j_decompress_ptr>(info)->input_scan_number > kMaxScans) {
            auto* errors = reinterpret_cast<Errors*>(info->err);
            std::snprintf(errors->text, sizeof errors->text, "Progressive JPEG image has more than %d scans",
                          kMaxScans);
            std::longjmp(errors->jump, 1);
        }
    }

    StreamSource source_;
    jpeg_decompress_struct info_{};
    Errors errors_{};
    jpeg_progress_mgr progress_{};
    bool created_ = false;
};

quorStatus_t damaged(const char* reason)
{
    fileMessage("JPEG file is damaged or truncated: %s\n", reason);
    return QUOR_INVALID_FORMAT;
}

// The APP1 (Exif) and APP2 (colour profile) segments that carry metadata; an
// Exif block beyond what a segment holds is left out with a notice.
std::vector<uint8_t> metadataSegments(const ImageMetadata* metadata)
{
    std::vector<uint8_t> segments;
    if (metadata == nullptr) return segments;
    auto addSegment = [&segments](int marker, const uint8_t* prefix, size_t prefixSize, const uint8_t* body,
                                  size_t size) {
        const size_t length = 2 + prefixSize + size;
        const uint8_t head[] = {0xFF, static_cast<uint8_t>(marker), static_cast<uint8_t>(length >> 8),
                                static_cast<uint8_t>(length)};
        segments.insert(segments.end(), std::begin(head), std::end(head));
        segments.insert(segments.end(), prefix, prefix + prefixSize);
        segments.insert(segments.end(), body, body + size);
    };
    const std::vector<uint8_t>& exif = metadata->exif;
    if (exif.size() > kMaxJpegExifBytes)
        std::fprintf(stderr, "Exif block of %zu bytes does not fit a JPEG file: left out\n", exif.size());
    else if (!exif.empty())
        addSegment(kApp1, kExifPrefix, sizeof(kExifPrefix), exif.data(), exif.size());
    for (const std::vector<uint8_t>& body : splitIccProfile(metadata->iccProfile))
        addSegment(kApp2, nullptr, 0, body.data(), body.size());
    return segments;
}

}  // namespace

quorStatus_t loadJpeg(const std::string& path, LoadedPixels& result)
{
    // Read as a stream: the file is never held whole.
    const InputFile file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file) return QUOR_IO_ERROR;
    Decoder decoder(file.get());
    if (!decoder.readHeader()) return damaged(decoder.reason());
    const jpeg_decompress_struct& info = decoder.info();
    ImageMetadata metadata = decoder.metadata();
    // CMYK is delivered only to a caller that converts it through its profile.
    const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    if (cmyk && (!result.takesCmyk || metadata.iccProfile.empty())) {
        fileMessage("JPEG image is in CMYK colours, which cannot be resized: convert it to RGB first\n");
        return QUOR_UNSUPPORTED_FORMAT;
    }
    const uint32_t channels = cmyk ? 4 : info.jpeg_color_space == JCS_GRAYSCALE ? 1 : 3;
    const J_COLOR_SPACE decodedSpace = cmyk ? JCS_CMYK : channels == 1 ? JCS_GRAYSCALE : JCS_RGB;

    // Scale, limits and buffer all go by the image as it stands upright.
    const uint32_t orientation = decoder.orientation();
    const bool turned = orientation >= 5;
    const uint32_t fullWidth = turned ? info.image_height : info.image_width;
    const uint32_t fullHeight = turned ? info.image_width : info.image_height;
    const uint32_t denominator = decodeDenominator(result.decodeScale, fullWidth, fullHeight);
    if (!decoder.scaleTo(denominator, decodedSpace)) return damaged(decoder.reason());
    const uint32_t width = info.output_width;
    const uint32_t height = info.output_height;
    if (const quorStatus_t s = checkLimits(result, turned ? height : width, turned ? width : height); s != QUOR_OK)
        return s;
    const std::optional<uint32_t> pitch = imagePitch(width, height, channels, 1);
    if (!pitch) {
        fileMessage("JPEG image of %u x %u pixels is too large\n", width, height);
        return QUOR_UNSUPPORTED_FORMAT;
    }
    // Decoded straight into the image buffer, row by row as the file streams in.
    ImageBuffer image = allocateImage(*pitch, height);
    std::vector<JSAMPROW> rows(height);
    for (uint32_t y = 0; y < height; ++y) rows[y] = image.get() + uint64_t{y} * *pitch;
    if (!decoder.decode(rows.data())) return damaged(decoder.reason());
    for (uint32_t y = 0; y < height; ++y) clearRowPadding(image.get() + uint64_t{y} * *pitch, width * channels, *pitch);

    result.data = std::move(image);
    result.width = width;
    result.height = height;
    result.pitch = *pitch;
    result.bits = 8;
    result.channels = channels;
    result.maxValue = 255;
    result.blueFirst = false;
    result.invertedCmyk = cmyk && info.saw_Adobe_marker;
    result.metadata = std::move(metadata);
    result.fullWidth = fullWidth;
    result.fullHeight = fullHeight;
    result.scaleDenominator = denominator;
    if (!applyOrientation(result, orientation)) {
        result.data.reset();
        fileMessage("JPEG image of %u x %u pixels is too large\n", height, width);
        return QUOR_UNSUPPORTED_FORMAT;
    }
    return QUOR_OK;
}

quorStatus_t saveJpeg(const std::string& path, const PixelsToSave& image)
{
    constexpr uint32_t kLargestSide = 65535;  // the format's limit
    if (image.data == nullptr || (image.channels != 1 && image.channels != 3) || image.bytesPerSample != 1 ||
        image.width == 0 || image.height == 0 || image.width > kLargestSide || image.height > kLargestSide ||
        uint64_t{image.width} * image.channels > image.pitch || image.quality < 1 || image.quality > 100)
        return QUOR_UNSUPPORTED_FORMAT;

    JpegHandle handle(tjInitCompress(), &tjDestroy);
    if (!handle) throw std::bad_alloc();
    unsigned char* encoded = nullptr;
    unsigned long size = 0;
    const bool gray = image.channels == 1;
    const int compressed =
        tjCompress2(handle.get(), image.data, static_cast<int>(image.width), static_cast<int>(image.pitch),
                    static_cast<int>(image.height), gray ? TJPF_GRAY : TJPF_RGB, &encoded, &size,
                    gray ? TJSAMP_GRAY : TJSAMP_420, image.quality, 0);
    const std::unique_ptr<unsigned char, decltype(&tjFree)> owned(encoded, &tjFree);
    if (compressed != 0) return QUOR_IO_ERROR;

    // The metadata segments go after the start marker and the JFIF segment that must lead.
    size_t head = 2;
    if (size >= 6 && encoded[2] == 0xFF && encoded[3] == JPEG_APP0)
        head = std::min<size_t>(size, 4 + (size_t{encoded[4]} << 8 | encoded[5]));
    const std::vector<uint8_t> segments = metadataSegments(image.metadata);
    OutputFile file(path);
    if (!file.write(encoded, head) || !file.write(segments.data(), segments.size()) ||
        !file.write(encoded + head, size - head))
        return QUOR_IO_ERROR;
    return file.commit() ? QUOR_OK : QUOR_IO_ERROR;
}

}  // namespace quor_io
