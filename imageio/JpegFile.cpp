#include "imageio/JpegFile.h"

// jpeglib.h needs FILE and size_t declared before it.
#include <cstdio>
#include <jpeglib.h>
#include <jerror.h>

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
#include "imageio/ImageRows.h"
#include "imageio/OutputFile.h"
#include "imageio/ShrinkOnLoad.h"

namespace quor_io {

namespace {

using InputFile = std::unique_ptr<std::FILE, decltype(&std::fclose)>;

// More scans than a progressive file has any need for: a file made to decode
// forever is stopped here.
constexpr int kMaxScans = 500;
constexpr int kApp1 = JPEG_APP0 + 1;
constexpr int kApp2 = JPEG_APP0 + 2;
const uint8_t kExifPrefix[] = {'E', 'x', 'i', 'f', 0, 0};
// Bytes libjpeg reads and writes the file in at a time.
constexpr size_t kPieceBytes = size_t{64} << 10;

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

// libjpeg's errors, which jump back to the step that failed. Warnings (a
// file that ends early, damaged data) are errors too: a load fails instead
// of handing on gray filler.
class JpegErrors {
public:
    explicit JpegErrors(jpeg_error_mgr*& err)
    {
        err = jpeg_std_error(&errors_.manager);
        errors_.manager.error_exit = &fail;
        errors_.manager.emit_message = &message;
    }
    JpegErrors(const JpegErrors&) = delete;
    JpegErrors& operator=(const JpegErrors&) = delete;

    // Runs step, whose library calls jump back here on an error: no object
    // with a destructor may live in step's frame. False after an error.
    template <typename Step>
    bool guarded(const Step& step)
    {
        if (setjmp(errors_.jump) != 0) return false;
        step();
        return true;
    }

    const char* reason() const { return errors_.text; }

    // Ends the step being run with reason; for library callbacks.
    [[noreturn]] static void stop(j_common_ptr info, const char* reason)
    {
        auto* errors = reinterpret_cast<Errors*>(info->err);
        std::snprintf(errors->text, sizeof errors->text, "%s", reason);
        std::longjmp(errors->jump, 1);
    }

private:
    struct Errors {
        jpeg_error_mgr manager;  // first: libjpeg hands back its address
        std::jmp_buf jump;
        char text[JMSG_LENGTH_MAX] = "";
    };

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

    Errors errors_{};
};

// libjpeg's decoder, reading the file as a stream.
class Decoder {
public:
    explicit Decoder(std::FILE* file) : source_(file), errors_(info_.err)
    {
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
        return errors_.guarded([this] {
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
        return errors_.guarded([this, denominator, colourSpace] {
            info_.scale_num = 1;
            info_.scale_denom = denominator;
            info_.out_color_space = colourSpace;
            jpeg_calc_output_dimensions(&info_);
        });
    }

    // Starts the decode (a progressive file is read whole here); false when
    // the data is damaged or cut short.
    bool start()
    {
        return errors_.guarded([this] { jpeg_start_decompress(&info_); });
    }

    // Decodes the next count rows (one address per row); false when the data
    // is damaged or cut short.
    bool readRows(JSAMPARRAY rows, uint32_t count)
    {
        return errors_.guarded([this, rows, count] {
            const JDIMENSION end = info_.output_scanline + count;
            while (info_.output_scanline < end) {
                const JDIMENSION left = end - info_.output_scanline;
                jpeg_read_scanlines(&info_, rows + (count - left), left);
            }
        });
    }

    // Reads the file to its end marker; false when it is damaged or cut short.
    bool finish()
    {
        return errors_.guarded([this] { jpeg_finish_decompress(&info_); });
    }

    const jpeg_decompress_struct& info() const { return info_; }
    const char* reason() const { return errors_.reason(); }

private:
    static void limitScans(j_common_ptr info)
    {
        if (info->is_decompressor && reinterpret_cast<j_decompress_ptr>(info)->input_scan_number > kMaxScans) {
            char reason[64];
            std::snprintf(reason, sizeof reason, "Progressive JPEG image has more than %d scans", kMaxScans);
            JpegErrors::stop(info, reason);
        }
    }

    StreamSource source_;
    jpeg_decompress_struct info_{};
    JpegErrors errors_;
    jpeg_progress_mgr progress_{};
    bool created_ = false;
};

quorStatus_t damaged(const char* reason)
{
    fileMessage("JPEG file is damaged or truncated: %s\n", reason);
    return QUOR_INVALID_FORMAT;
}

// A segment of the file: its marker and body.
struct Segment {
    int marker;
    std::vector<uint8_t> body;
};

// The APP1 (Exif) and APP2 (colour profile) segments that carry metadata; an
// Exif block beyond what a segment holds is left out with a notice.
std::vector<Segment> metadataSegments(const ImageMetadata* metadata)
{
    std::vector<Segment> segments;
    if (metadata == nullptr) return segments;
    const std::vector<uint8_t>& exif = metadata->exif;
    if (exif.size() > kMaxJpegExifBytes) {
        std::fprintf(stderr, "Exif block of %zu bytes does not fit a JPEG file: left out\n", exif.size());
    } else if (!exif.empty()) {
        std::vector<uint8_t> body(std::begin(kExifPrefix), std::end(kExifPrefix));
        body.insert(body.end(), exif.begin(), exif.end());
        segments.push_back({kApp1, std::move(body)});
    }
    for (std::vector<uint8_t>& body : splitIccProfile(metadata->iccProfile))
        segments.push_back({kApp2, std::move(body)});
    return segments;
}

// The encoded file as libjpeg writes it, in pieces of the size it reads them in.
class FileDestination {
public:
    explicit FileDestination(OutputFile& file) : file_(file), buffer_(kPieceBytes)
    {
        manager_.init_destination = &init;
        manager_.empty_output_buffer = &empty;
        manager_.term_destination = &term;
    }
    FileDestination(const FileDestination&) = delete;
    FileDestination& operator=(const FileDestination&) = delete;

    jpeg_destination_mgr* manager() { return &manager_; }

private:
    static FileDestination& of(j_compress_ptr info) { return *reinterpret_cast<FileDestination*>(info->dest); }
    static void init(j_compress_ptr info)
    {
        FileDestination& destination = of(info);
        destination.manager_.next_output_byte = destination.buffer_.data();
        destination.manager_.free_in_buffer = destination.buffer_.size();
    }
    static boolean empty(j_compress_ptr info)
    {
        FileDestination& destination = of(info);
        if (!destination.file_.write(destination.buffer_.data(), destination.buffer_.size()))
            JpegErrors::stop(reinterpret_cast<j_common_ptr>(info), "the file cannot be written");
        init(info);
        return TRUE;
    }
    static void term(j_compress_ptr info)
    {
        FileDestination& destination = of(info);
        const size_t used = destination.buffer_.size() - destination.manager_.free_in_buffer;
        if (!destination.file_.write(destination.buffer_.data(), used))
            JpegErrors::stop(reinterpret_cast<j_common_ptr>(info), "the file cannot be written");
    }

    jpeg_destination_mgr manager_{};  // first: libjpeg hands back its address
    OutputFile& file_;
    std::vector<JOCTET> buffer_;
};

// Rows compressed by libjpeg as they come, with the settings of TurboJPEG's
// one-call compression (fast integer DCT below quality 96, 4:2:0 colour), so
// that results keep the bytes they had.
class JpegWriter : public RowWriter {
public:
    explicit JpegWriter(const std::string& path) : file_(path), destination_(file_), errors_(info_.err) {}
    ~JpegWriter() override
    {
        if (created_) jpeg_destroy_compress(&info_);
    }

    quorStatus_t open(const PixelsToSave& image)
    {
        if (!file_.isOpen()) return QUOR_IO_ERROR;
        const std::vector<Segment> segments = metadataSegments(image.metadata);
        const bool gray = image.channels == 1;
        const bool started = errors_.guarded([this, &image, &segments, gray] {
            jpeg_create_compress(&info_);
            created_ = true;
            info_.dest = destination_.manager();
            info_.image_width = image.width;
            info_.image_height = image.height;
            info_.in_color_space = gray ? JCS_GRAYSCALE : JCS_EXT_RGB;
            info_.input_components = static_cast<int>(image.channels);
            jpeg_set_defaults(&info_);
            jpeg_set_quality(&info_, image.quality, TRUE);
            info_.dct_method = image.quality >= 96 ? JDCT_ISLOW : JDCT_FASTEST;
            jpeg_set_colorspace(&info_, gray ? JCS_GRAYSCALE : JCS_YCbCr);
            if (!gray) {
                info_.comp_info[0].h_samp_factor = info_.comp_info[0].v_samp_factor = 2;
                for (int c = 1; c < 3; ++c) info_.comp_info[c].h_samp_factor = info_.comp_info[c].v_samp_factor = 1;
            }
            jpeg_start_compress(&info_, TRUE);
            // After the start marker and the JFIF segment that must lead.
            for (const Segment& segment : segments)
                jpeg_write_marker(&info_, segment.marker, segment.body.data(),
                                  static_cast<unsigned int>(segment.body.size()));
        });
        return started ? QUOR_OK : QUOR_IO_ERROR;
    }

    bool write(const uint8_t* rows, uint32_t pitch, uint32_t count) override
    {
        if (count > info_.image_height - info_.next_scanline) return false;
        addresses_.resize(count);
        for (uint32_t y = 0; y < count; ++y) addresses_[y] = const_cast<JSAMPROW>(rows + uint64_t{y} * pitch);
        return errors_.guarded([this, count] {
            const JDIMENSION end = info_.next_scanline + count;
            while (info_.next_scanline < end) {
                const JDIMENSION left = end - info_.next_scanline;
                jpeg_write_scanlines(&info_, addresses_.data() + (count - left), left);
            }
        });
    }

    bool commit() override
    {
        if (info_.next_scanline != info_.image_height) return false;
        return errors_.guarded([this] { jpeg_finish_compress(&info_); }) && file_.commit();
    }

private:
    OutputFile file_;
    FileDestination destination_;
    jpeg_compress_struct info_{};
    JpegErrors errors_;
    std::vector<JSAMPROW> addresses_;
    bool created_ = false;
};

}  // namespace

namespace {

// The rows of a JPEG file as libjpeg decodes them, at the scale the caller
// asks for. Its rows are those of the file, not yet turned upright.
class JpegRows : public RowReader {
public:
    explicit JpegRows(InputFile file) : file_(std::move(file)), decoder_(file_.get()) {}

    quorStatus_t open(LoadedPixels& result)
    {
        if (!decoder_.readHeader()) return damaged(decoder_.reason());
        const jpeg_decompress_struct& info = decoder_.info();
        ImageMetadata metadata = decoder_.metadata();
        // CMYK is delivered only to a caller that converts it through its profile.
        const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
        if (cmyk && (!result.takesCmyk || metadata.iccProfile.empty())) {
            fileMessage("JPEG image is in CMYK colours, which cannot be resized: convert it to RGB first\n");
            return QUOR_UNSUPPORTED_FORMAT;
        }
        channels_ = cmyk ? 4 : info.jpeg_color_space == JCS_GRAYSCALE ? 1 : 3;
        const J_COLOR_SPACE decodedSpace = cmyk ? JCS_CMYK : channels_ == 1 ? JCS_GRAYSCALE : JCS_RGB;

        // Scale, limits and buffer all go by the image as it stands upright.
        orientation_ = decoder_.orientation();
        const bool turned = orientation_ >= 5;
        const uint32_t fullWidth = turned ? info.image_height : info.image_width;
        const uint32_t fullHeight = turned ? info.image_width : info.image_height;
        const uint32_t denominator = decodeDenominator(result.decodeScale, fullWidth, fullHeight);
        if (!decoder_.scaleTo(denominator, decodedSpace)) return damaged(decoder_.reason());
        width_ = info.output_width;
        const uint32_t height = info.output_height;
        if (const quorStatus_t s = checkLimits(result, turned ? height : width_, turned ? width_ : height);
            s != QUOR_OK)
            return s;
        const std::optional<uint32_t> pitch = imagePitch(width_, height, channels_, 1);
        if (!pitch) {
            fileMessage("JPEG image of %u x %u pixels is too large\n", width_, height);
            return QUOR_UNSUPPORTED_FORMAT;
        }
        if (!decoder_.start()) return damaged(decoder_.reason());

        result.width = width_;
        result.height = height;
        result.pitch = *pitch;
        result.bits = 8;
        result.channels = channels_;
        result.maxValue = 255;
        result.blueFirst = false;
        result.invertedCmyk = cmyk && info.saw_Adobe_marker;
        result.metadata = std::move(metadata);
        result.fullWidth = fullWidth;
        result.fullHeight = fullHeight;
        result.scaleDenominator = denominator;
        return QUOR_OK;
    }

    // The Exif orientation the rows are turned by once all are read.
    uint32_t orientation() const { return orientation_; }
    bool streams() const override { return orientation_ == 1; }

    // Decoded straight into the caller's rows as the file streams in.
    quorStatus_t read(uint8_t* rows, uint32_t pitch, uint32_t count) override
    {
        if (count > decoder_.info().output_height - decoder_.info().output_scanline) return QUOR_INTERNAL_ERROR;
        addresses_.resize(count);
        for (uint32_t y = 0; y < count; ++y) addresses_[y] = rows + uint64_t{y} * pitch;
        if (!decoder_.readRows(addresses_.data(), count)) return damaged(decoder_.reason());
        for (uint32_t y = 0; y < count; ++y) clearRowPadding(addresses_[y], width_ * channels_, pitch);
        return QUOR_OK;
    }

    quorStatus_t finish(LoadedPixels&) override
    {
        return decoder_.finish() ? QUOR_OK : damaged(decoder_.reason());
    }

private:
    InputFile file_;
    Decoder decoder_;
    uint32_t orientation_ = 1;
    uint32_t width_ = 0;
    uint32_t channels_ = 0;
    std::vector<JSAMPROW> addresses_;
};

// Opens path for reading as a stream: the file is never held whole.
quorStatus_t openRows(const std::string& path, LoadedPixels& image, std::unique_ptr<JpegRows>& rows)
{
    InputFile file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file) return QUOR_IO_ERROR;
    rows = std::make_unique<JpegRows>(std::move(file));
    return rows->open(image);
}

}  // namespace

quorStatus_t openJpegRows(const std::string& path, LoadedPixels& image, std::unique_ptr<RowReader>& reader)
{
    std::unique_ptr<JpegRows> rows;
    if (const quorStatus_t s = openRows(path, image, rows); s != QUOR_OK) return s;
    reader = std::move(rows);
    return QUOR_OK;
}

quorStatus_t loadJpeg(const std::string& path, LoadedPixels& result)
{
    std::unique_ptr<JpegRows> rows;
    if (const quorStatus_t s = openRows(path, result, rows); s != QUOR_OK) return s;
    if (const quorStatus_t s = readRemainingRows(*rows, result); s != QUOR_OK) return s;
    if (!applyOrientation(result, rows->orientation())) {
        result.data.reset();
        fileMessage("JPEG image of %u x %u pixels is too large\n", result.height, result.width);
        return QUOR_UNSUPPORTED_FORMAT;
    }
    return QUOR_OK;
}

quorStatus_t openJpegWriter(const std::string& path, const PixelsToSave& image, std::unique_ptr<RowWriter>& writer)
{
    constexpr uint32_t kLargestSide = 65535;  // the format's limit
    if ((image.channels != 1 && image.channels != 3) || image.bytesPerSample != 1 || image.width == 0 ||
        image.height == 0 || image.width > kLargestSide || image.height > kLargestSide ||
        uint64_t{image.width} * image.channels > image.pitch || image.quality < 1 || image.quality > 100)
        return QUOR_UNSUPPORTED_FORMAT;
    auto rows = std::make_unique<JpegWriter>(path);
    if (const quorStatus_t s = rows->open(image); s != QUOR_OK) return s;
    writer = std::move(rows);
    return QUOR_OK;
}

quorStatus_t saveJpeg(const std::string& path, const PixelsToSave& image)
{
    if (image.data == nullptr) return QUOR_UNSUPPORTED_FORMAT;
    return writeAllRows(openJpegWriter, path, image);
}

}  // namespace quor_io
