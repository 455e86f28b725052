#include "imageio/PnmFile.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>
#include <fstream>
#include <iostream>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "imageio/ImageRows.h"
#include "imageio/LittleEndian.h"
#include "imageio/OutputFile.h"

namespace quor_io {

namespace {

constexpr uint64_t kMaxSampleValue = 65535;

struct PnmMagic {
    const char* text;
    uint32_t channels;
    bool binary;
    bool bigEndian;  // byte order of 2-byte samples in the file
};

constexpr PnmMagic kMagics[] = {
    {"P2", 1, false, false}, {"P5", 1, true, true}, {"P6", 3, true, true},
    {"P15", 1, true, false}, {"P16", 3, true, false},
};

const PnmMagic* findMagic(const std::string& text)
{
    for (const PnmMagic& magic : kMagics) {
        if (text == magic.text) return &magic;
    }
    return nullptr;
}

void skipWhiteSpace(std::istream& in)
{
    while (std::isspace(in.peek())) in.get();
}

// The rest of a comment whose '#' has been read: through the next line feed
// or carriage return, as netpbm ends it. False when the file ends first.
bool skipCommentRest(std::istream& in)
{
    for (int next = in.get(); next != EOF; next = in.get()) {
        if (next == '\n' || next == '\r') return true;
    }
    return false;
}

// White space and comments, which netpbm allows wherever white space may
// stand in the header.
void skipHeaderSpace(std::istream& in)
{
    for (int next = in.peek(); std::isspace(next) || next == '#'; next = in.peek()) {
        in.get();
        if (next == '#' && !skipCommentRest(in)) return;
    }
}

// The magic after optional white space: the characters up to white space or
// a comment, cut at four, which no magic is as long as.
std::string readMagic(std::istream& in)
{
    skipWhiteSpace(in);
    std::string text;
    for (int next = in.peek(); next != EOF && !std::isspace(next) && next != '#' && text.size() < 4; next = in.peek())
        text += static_cast<char>(in.get());
    return text;
}

// An unsigned decimal number after optional white space and comments, at most limit.
bool readNumber(std::istream& in, uint64_t limit, uint64_t& value)
{
    skipHeaderSpace(in);
    if (!std::isdigit(in.peek())) return false;
    value = 0;
    while (std::isdigit(in.peek())) {
        value = value * 10 + static_cast<uint64_t>(in.get() - '0');
        if (value > limit) return false;
    }
    return true;
}

// The next white-space-delimited token as a sample of a P2 file: a decimal
// number within 0..maxval.
bool readTextSample(std::istream& in, uint32_t maxval, uint32_t& sample)
{
    skipWhiteSpace(in);
    char token[16];
    size_t length = 0;
    for (int next = in.peek(); next != EOF && !std::isspace(next); next = in.peek()) {
        if (length == sizeof(token)) return false;
        token[length++] = static_cast<char>(in.get());
    }
    int32_t value = 0;
    const auto [end, error] = std::from_chars(token, token + length, value);
    if (length == 0 || error != std::errc() || end != token + length) return false;
    if (value < 0 || static_cast<uint32_t>(value) > maxval) return false;
    sample = static_cast<uint32_t>(value);
    return true;
}

// Significant bits of the largest sample value: 255 gives 8, 256 gives 9.
uint32_t bitsFor(uint64_t maxval)
{
    uint32_t bits = 0;
    for (; maxval != 0; maxval >>= 1) ++bits;
    return bits;
}

// Whole 16-bit words in, whole words out: the compiler vectorises this form,
// which matters on images of tens of megabytes.
void swapSampleBytes(uint8_t* row, uint32_t rowBytes)
{
    for (uint32_t i = 0; i + 1 < rowBytes; i += 2) {
        uint16_t sample;
        std::memcpy(&sample, row + i, 2);
        sample = static_cast<uint16_t>((sample << 8) | (sample >> 8));
        std::memcpy(row + i, &sample, 2);
    }
}

// count rows of text samples.
bool readTextRows(std::istream& in, uint8_t* rows, uint32_t width, uint32_t count, uint32_t pitch, uint32_t maxval)
{
    const uint32_t bytesPerSample = maxval > 255 ? 2 : 1;
    for (uint32_t y = 0; y < count; ++y) {
        uint8_t* row = rows + static_cast<uint64_t>(y) * pitch;
        for (uint32_t x = 0; x < width; ++x) {
            uint32_t sample = 0;
            if (!readTextSample(in, maxval, sample)) return false;
            uint8_t* target = row + static_cast<uint64_t>(x) * bytesPerSample;
            target[0] = static_cast<uint8_t>(sample);
            if (bytesPerSample == 2) target[1] = static_cast<uint8_t>(sample >> 8);
        }
        clearRowPadding(row, width * bytesPerSample, pitch);
    }
    return true;
}

// count rows of binary samples.
bool readBinaryRows(std::istream& in, uint8_t* rows, uint32_t rowBytes, uint32_t count, uint32_t pitch,
                    bool swapBytes)
{
    // Rows without padding are one block: read at once, it goes from the file
    // straight into the image instead of through the stream's buffer.
    if (pitch == rowBytes) {
        const uint64_t bytes = uint64_t{rowBytes} * count;
        if (!in.read(reinterpret_cast<char*>(rows), static_cast<std::streamsize>(bytes))) return false;
        if (swapBytes) {
            for (uint32_t y = 0; y < count; ++y) swapSampleBytes(rows + uint64_t{y} * pitch, rowBytes);
        }
        return true;
    }
    for (uint32_t y = 0; y < count; ++y) {
        uint8_t* row = rows + static_cast<uint64_t>(y) * pitch;
        // A file that ends early fails rather than leaving unread bytes in the image.
        if (!in.read(reinterpret_cast<char*>(row), rowBytes)) return false;
        if (swapBytes) swapSampleBytes(row, rowBytes);
        clearRowPadding(row, rowBytes, pitch);
    }
    return true;
}

struct PnmHeader {
    const PnmMagic* magic = nullptr;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t maxval = 0;
};

// The one character that ends the header after maxval; a comment right after
// the digits ends it with its line end, as in netpbm. Anything after that
// character is pixel data, '#' included.
bool readRasterSeparator(std::istream& in)
{
    const int separator = in.get();
    return separator == '#' ? skipCommentRest(in) : separator != EOF;
}

bool parseHeader(std::istream& in, std::string& magicText, PnmHeader& header)
{
    magicText = readMagic(in);
    header.magic = findMagic(magicText);
    if (header.magic == nullptr) {
        std::cout << "Not supported format" << std::endl;
        return false;
    }

    constexpr uint64_t kMaxDimension = std::numeric_limits<uint32_t>::max();
    uint64_t width = 0;
    uint64_t height = 0;
    uint64_t maxval = 0;
    if (!readNumber(in, kMaxDimension, width) || !readNumber(in, kMaxDimension, height) ||
        !readNumber(in, kMaxSampleValue, maxval) || maxval == 0 || !readRasterSeparator(in)) {
        return false;
    }
    header.width = static_cast<uint32_t>(width);
    header.height = static_cast<uint32_t>(height);
    header.maxval = static_cast<uint32_t>(maxval);
    return true;
}

}  // namespace

int readPnmHeader(std::istream& in, uint32_t& width, uint32_t& height, uint32_t& channels, uint32_t& bits,
                  std::string& magic)
{
    PnmHeader header;
    if (!parseHeader(in, magic, header)) return -1;
    width = header.width;
    height = header.height;
    channels = header.magic->channels;
    bits = bitsFor(header.maxval);
    return 0;
}

namespace {

// The rows of a PNM file after its header.
class PnmRows : public RowReader {
public:
    // Rows are read through a buffer of a megabyte: the stream's own few
    // kilobytes would cost a system call for every row or two of a large image.
    PnmRows() : streamBuffer_(size_t{1} << 20)
    {
        in_.rdbuf()->pubsetbuf(streamBuffer_.data(), static_cast<std::streamsize>(streamBuffer_.size()));
    }

    quorStatus_t open(const std::string& path, LoadedPixels& result)
    {
        in_.open(path, std::ios::binary);
        if (!in_) {
            std::cout << "Failed to open: " << path << std::endl;
            return QUOR_IO_ERROR;
        }
        std::string magic;
        if (!parseHeader(in_, magic, header_)) return QUOR_IO_ERROR;
        if (const quorStatus_t s = checkLimits(result, header_.width, header_.height); s != QUOR_OK) return s;

        const uint32_t sampleBits = bitsFor(header_.maxval);
        const uint32_t bytesPerSample = (sampleBits + 7) / 8;
        const uint32_t sampleCount = header_.magic->channels;
        const std::optional<uint32_t> rowPitch = imagePitch(header_.width, header_.height, sampleCount, bytesPerSample);
        rowBytes_ = header_.width * sampleCount * bytesPerSample;
        swapBytes_ = header_.magic->bigEndian && bytesPerSample == 2;
        // A text sample takes at least one byte of the file, a binary one all of its bytes.
        const uint64_t leastFileBytes =
            header_.magic->binary ? uint64_t{rowBytes_} * header_.height : uint64_t{header_.width} * header_.height;
        if (!rowPitch || !hasBytes(in_, leastFileBytes)) return QUOR_IO_ERROR;

        result.width = header_.width;
        result.height = header_.height;
        result.pitch = *rowPitch;
        result.bits = sampleBits;
        result.channels = sampleCount;
        result.maxValue = header_.maxval;
        result.blueFirst = false;
        return QUOR_OK;
    }

    quorStatus_t read(uint8_t* rows, uint32_t pitch, uint32_t count) override
    {
        const bool complete = header_.magic->binary
                                  ? readBinaryRows(in_, rows, rowBytes_, count, pitch, swapBytes_)
                                  : readTextRows(in_, rows, header_.width, count, pitch, header_.maxval);
        return complete ? QUOR_OK : QUOR_IO_ERROR;
    }

private:
    std::vector<char> streamBuffer_;
    std::ifstream in_;
    PnmHeader header_;
    uint32_t rowBytes_ = 0;
    bool swapBytes_ = false;
};

}  // namespace

quorStatus_t openPnmRows(const std::string& path, LoadedPixels& image, std::unique_ptr<RowReader>& reader)
{
    return openRowReader<PnmRows>(path, image, reader);
}

quorStatus_t loadPnm(const std::string& path, LoadedPixels& image) { return readAllRows(openPnmRows, path, image); }

namespace {

// P5 or P6 rows with the samples clamped to the maxval.
class PnmWriter : public RowWriter {
public:
    explicit PnmWriter(const std::string& path) : file_(path) {}

    quorStatus_t open(const PixelsToSave& image)
    {
        if (!file_.isOpen()) return QUOR_IO_ERROR;
        inBytes_ = image.bytesPerSample;
        maxValue_ = image.maxValue;
        height_ = image.height;
        samplesPerRow_ = uint64_t{image.width} * image.channels;
        // The maxval, not the buffer, decides the file's sample size.
        outBytes_ = image.maxValue > 255 ? 2 : 1;
        const std::string header = std::string(image.channels == 1 ? "P5\n" : "P6\n") + std::to_string(image.width) +
                                   "\n" + std::to_string(image.height) + "\n" + std::to_string(image.maxValue) + "\n";
        if (!file_.write(header.data(), header.size())) return QUOR_IO_ERROR;
        // Rows are converted into a block of about a megabyte and written with one
        // call: one write per row costs thousands of calls on a large image.
        const uint64_t rowBytes = samplesPerRow_ * outBytes_;
        rowsPerBlock_ = static_cast<uint32_t>(std::max<uint64_t>(1, (uint64_t{1} << 20) / rowBytes));
        block_.resize(rowBytes * std::min(rowsPerBlock_, image.height));
        return QUOR_OK;
    }

    bool write(const uint8_t* rows, uint32_t pitch, uint32_t count) override
    {
        const uint64_t rowBytes = samplesPerRow_ * outBytes_;
        if (count > height_ - rowsWritten_) return false;
        rowsWritten_ += count;
        for (uint32_t y0 = 0; y0 < count; y0 += rowsPerBlock_) {
            const uint32_t blockRows = std::min(rowsPerBlock_, count - y0);
            for (uint32_t r = 0; r < blockRows; ++r)
                convertRow(rows + static_cast<uint64_t>(y0 + r) * pitch, block_.data() + r * rowBytes);
            if (!file_.write(block_.data(), blockRows * rowBytes)) return false;
        }
        return true;
    }

    // A file that lacks rows is not put in place.
    bool commit() override { return rowsWritten_ == height_ && file_.commit(); }

private:
    void convertRow(const uint8_t* source, uint8_t* row) const
    {
        // Filter overshoot beyond the range must not leave samples the maxval does not allow.
        if (inBytes_ == 1 && maxValue_ >= 255) {
            std::memcpy(row, source, samplesPerRow_);
        } else if (inBytes_ == 1) {
            for (uint64_t i = 0; i < samplesPerRow_; ++i)
                row[i] = static_cast<uint8_t>(std::min<uint32_t>(source[i], maxValue_));
        } else if (outBytes_ == 1) {
            for (uint64_t i = 0; i < samplesPerRow_; ++i)
                row[i] = static_cast<uint8_t>(std::min<uint32_t>(readLe16(source + 2 * i), maxValue_));
        } else {
            for (uint64_t i = 0; i < samplesPerRow_; ++i) {
                uint16_t sample;
                std::memcpy(&sample, source + 2 * i, 2);
                sample = std::min(sample, static_cast<uint16_t>(maxValue_));
                sample = static_cast<uint16_t>((sample << 8) | (sample >> 8));
                std::memcpy(row + 2 * i, &sample, 2);
            }
        }
    }

    OutputFile file_;
    uint32_t inBytes_ = 1;
    uint32_t outBytes_ = 1;
    uint32_t maxValue_ = 255;
    uint64_t samplesPerRow_ = 0;
    uint32_t rowsPerBlock_ = 1;
    uint32_t height_ = 0;
    uint32_t rowsWritten_ = 0;
    std::vector<uint8_t> block_;
};

}  // namespace

quorStatus_t openPnmWriter(const std::string& path, const PixelsToSave& image, std::unique_ptr<RowWriter>& writer)
{
    const uint32_t inBytes = image.bytesPerSample;
    if ((image.channels != 1 && image.channels != 3) || (inBytes != 1 && inBytes != 2) || image.width == 0 ||
        image.maxValue == 0 || image.maxValue >= (1u << (8 * inBytes)))
        return QUOR_UNSUPPORTED_FORMAT;
    if (uint64_t{image.width} * image.channels * inBytes > image.pitch) return QUOR_UNSUPPORTED_FORMAT;
    auto rows = std::make_unique<PnmWriter>(path);
    if (const quorStatus_t s = rows->open(image); s != QUOR_OK) return s;
    writer = std::move(rows);
    return QUOR_OK;
}

quorStatus_t savePnm(const std::string& path, const PixelsToSave& image)
{
    if (image.data == nullptr) return QUOR_UNSUPPORTED_FORMAT;
    return writeAllRows(openPnmWriter, path, image);
}

}  // namespace quor_io
