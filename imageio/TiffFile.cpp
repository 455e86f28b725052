#include "imageio/TiffFile.h"

#include <tiffio.h>

#include <algorithm>
#include <array>
#include <cstdarg>
#include <cstdio>
#include <iterator>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "imageio/FileMessages.h"
#include "imageio/ImageRows.h"
#include "imageio/LittleEndian.h"
#include "imageio/OutputFile.h"

namespace quor_io {

namespace {

using TiffHandle = std::unique_ptr<TIFF, decltype(&TIFFClose)>;
using TiffBuffer = std::unique_ptr<void, decltype(&_TIFFfree)>;

// libtiff's errors and warnings, worded as its own handlers word them, go
// where the readers' other messages go.
void tiffMessage(const char* module, const char* kind, const char* format, va_list arguments)
{
    if (module != nullptr) fileMessage("%s: ", module);
    fileMessage("%s", kind);
    fileMessageList(format, arguments);
    fileMessage(".\n");
}

extern "C" void tiffError(const char* module, const char* format, va_list arguments)
{
    tiffMessage(module, "", format, arguments);
}

extern "C" void tiffWarning(const char* module, const char* format, va_list arguments)
{
    tiffMessage(module, "Warning, ", format, arguments);
}

// Installed when the program starts, before any file is opened.
const bool kTiffHandlersInstalled = [] {
    TIFFSetErrorHandler(tiffError);
    TIFFSetWarningHandler(tiffWarning);
    return true;
}();

// What the reader takes from the image directory.
struct TiffLayout {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t channels = 0;
    uint32_t bits = 0;
    uint32_t tileWidth = 0;
    uint32_t tileLength = 0;
    uint32_t rowBytes = 0;  // packed samples of one file row
    uint32_t pitch = 0;
    bool minIsWhite = false;  // gray with 0 as white
    bool palette = false;     // 8-bit indices into a colour map, delivered as RGB8
    bool alpha = false;       // an extra sample of alpha after gray or RGB
    bool premultiplied = false;  // the alpha is associated: colours are stored multiplied by it
};

struct TagValueName {
    uint16_t value;
    const char* name;
};

// Sample formats and photometric interpretations, by the names the TIFF
// format gives them, for the refusals that name them.
constexpr TagValueName kSampleFormatNames[] = {
    {SAMPLEFORMAT_UINT, "unsigned integer"},      {SAMPLEFORMAT_INT, "signed integer"},
    {SAMPLEFORMAT_IEEEFP, "floating point"},      {SAMPLEFORMAT_VOID, "untyped"},
    {SAMPLEFORMAT_COMPLEXINT, "complex integer"}, {SAMPLEFORMAT_COMPLEXIEEEFP, "complex floating point"},
};
constexpr TagValueName kPhotometricNames[] = {
    {PHOTOMETRIC_MINISWHITE, "MinIsWhite"}, {PHOTOMETRIC_MINISBLACK, "MinIsBlack"},
    {PHOTOMETRIC_RGB, "RGB"},               {PHOTOMETRIC_PALETTE, "Palette"},
    {PHOTOMETRIC_MASK, "Mask"},             {PHOTOMETRIC_SEPARATED, "Separated"},
    {PHOTOMETRIC_YCBCR, "YCbCr"},           {PHOTOMETRIC_CIELAB, "CIELab"},
    {PHOTOMETRIC_ICCLAB, "ICCLab"},         {PHOTOMETRIC_ITULAB, "ITULab"},
    {PHOTOMETRIC_CFA, "CFA"},               {PHOTOMETRIC_LOGL, "LogL"},
    {PHOTOMETRIC_LOGLUV, "LogLuv"},
};

template <size_t N>
const char* nameOf(const TagValueName (&names)[N], uint16_t value)
{
    const auto* found = std::find_if(std::begin(names), std::end(names),
                                     [value](const TagValueName& entry) { return entry.value == value; });
    return found != std::end(names) ? found->name : "unknown";
}

// Whether the samples are unsigned levels. Signed and floating-point samples
// would be garbage when taken as such. Untyped samples are read as unsigned,
// as they always were.
bool acceptSampleFormat(TIFF* tiff)
{
    uint16_t format = SAMPLEFORMAT_UINT;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLEFORMAT, &format);
    if (format == SAMPLEFORMAT_UINT || format == SAMPLEFORMAT_VOID) return true;
    fileMessage("TIFF sample format %u (%s) is not supported\n", static_cast<unsigned>(format),
                nameOf(kSampleFormatNames, format));
    return false;
}

// The photometric interpretation if the reader delivers it as gray or RGB,
// having asked libtiff's JPEG codec to convert YCbCr to RGB; nothing (after a
// message naming it) for every other one. A file without the tag is gray with
// one sample and RGB with more, as it always was read.
std::optional<uint16_t> acceptPhotometric(TIFF* tiff, uint16_t samples)
{
    uint16_t photometric = samples == 1 ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB;
    TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric);
    uint16_t compression = COMPRESSION_NONE;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &compression);
    switch (photometric) {
    case PHOTOMETRIC_MINISBLACK:
    case PHOTOMETRIC_MINISWHITE:
    case PHOTOMETRIC_PALETTE:
    case PHOTOMETRIC_RGB:
    // Earlier versions of our own writer tagged gray this way.
    case PHOTOMETRIC_CFA:
        return photometric;
    case PHOTOMETRIC_YCBCR:
        // Only the JPEG codec converts, and for any subsampling; other YCbCr is not converted here.
        if (compression == COMPRESSION_JPEG && TIFFSetField(tiff, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB))
            return photometric;
        fileMessage("TIFF photometric interpretation 6 (YCbCr) is supported only with JPEG compression\n");
        return std::nullopt;
    default:
        fileMessage("TIFF photometric interpretation %u (%s) is not supported\n", static_cast<unsigned>(photometric),
                    nameOf(kPhotometricNames, photometric));
        return std::nullopt;
    }
}

// Samples per pixel the interpretation takes: one for gray and palette
// indices, three for colour.
uint16_t samplesFor(uint16_t photometric)
{
    return photometric == PHOTOMETRIC_RGB || photometric == PHOTOMETRIC_YCBCR ? 3 : 1;
}

// Whether the directory's extra samples (beyond the interpretation's own)
// are none or one alpha, which gray and RGB may carry; an extra sample of
// unspecified meaning is taken as associated alpha, as libtiff's own RGBA
// reader takes it. False, after a message, for any other.
bool acceptExtraSamples(TIFF* tiff, uint16_t photometric, uint16_t samples, TiffLayout& layout)
{
    uint16_t count = 0;
    uint16_t* meanings = nullptr;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_EXTRASAMPLES, &count, &meanings);
    const uint16_t own = samplesFor(photometric);
    if (samples == own && count == 0) return true;
    const bool alphaTaken = photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE ||
                            photometric == PHOTOMETRIC_RGB || photometric == PHOTOMETRIC_CFA;
    if (samples == own + 1 && count == 1 && meanings != nullptr && alphaTaken) {
        layout.alpha = true;
        layout.premultiplied = meanings[0] != EXTRASAMPLE_UNASSALPHA;
        return true;
    }
    fileMessage("TIFF images of %u samples per pixel (%u extra) with photometric interpretation %u (%s) are not "
                "supported\n",
                static_cast<unsigned>(samples), static_cast<unsigned>(count), static_cast<unsigned>(photometric),
                nameOf(kPhotometricNames, photometric));
    return false;
}

// The directory's layout, or false for an image we cannot deliver as packed
// interleaved 8- or 16-bit unsigned gray or RGB samples, with or without alpha.
bool readLayout(TIFF* tiff, TiffLayout& layout)
{
    uint16_t samples = 0;
    uint16_t bits = 0;
    uint16_t planar = 0;
    if (!TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &layout.width) || !TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &layout.height) ||
        !TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples) ||
        !TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits) ||
        !TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &planar) || !acceptSampleFormat(tiff)) {
        return false;
    }
    const std::optional<uint16_t> photometric = acceptPhotometric(tiff, samples);
    if (!photometric || !acceptExtraSamples(tiff, *photometric, samples, layout) || planar != PLANARCONFIG_CONTIG ||
        (bits != 8 && bits != 16)) {
        return false;
    }
    layout.minIsWhite = *photometric == PHOTOMETRIC_MINISWHITE;
    layout.palette = *photometric == PHOTOMETRIC_PALETTE;
    if (layout.palette && bits != 8) {
        fileMessage("TIFF palette images of %u bits are not supported\n", static_cast<unsigned>(bits));
        return false;
    }
    if (TIFFIsTiled(tiff) && (!TIFFGetField(tiff, TIFFTAG_TILEWIDTH, &layout.tileWidth) ||
                              !TIFFGetField(tiff, TIFFTAG_TILELENGTH, &layout.tileLength) ||
                              layout.tileWidth == 0 || layout.tileLength == 0)) {
        return false;
    }
    layout.channels = layout.palette ? 3 : samples;
    layout.bits = bits;
    const uint32_t bytesPerSample = bits / 8;
    const std::optional<uint32_t> pitch = imagePitch(layout.width, layout.height, layout.channels, bytesPerSample);
    if (!pitch) return false;
    layout.rowBytes = layout.width * samples * bytesPerSample;
    layout.pitch = *pitch;
    return true;
}

bool readTiles(TIFF* tiff, const TiffLayout& layout, uint8_t* image)
{
    const uint64_t pixelBytes = layout.rowBytes / layout.width;
    const tmsize_t tileRowSize = TIFFTileRowSize(tiff);
    const tmsize_t tileSize = TIFFTileSize(tiff);
    // Every line of a tile must be as long as its pixels and all lines must be in the buffer.
    if (tileRowSize <= 0 || tileSize <= 0 || static_cast<uint64_t>(tileRowSize) < layout.tileWidth * pixelBytes ||
        static_cast<uint64_t>(tileSize) / layout.tileLength < static_cast<uint64_t>(tileRowSize)) {
        return false;
    }
    TiffBuffer tile(_TIFFmalloc(tileSize), &_TIFFfree);
    if (!tile) return false;
    const auto* tileBytes = static_cast<const uint8_t*>(tile.get());
    for (uint32_t y = 0; y < layout.height; y += std::min(layout.tileLength, layout.height - y)) {
        const uint32_t lines = std::min(layout.tileLength, layout.height - y);
        for (uint32_t x = 0; x < layout.width; x += std::min(layout.tileWidth, layout.width - x)) {
            if (TIFFReadTile(tiff, tile.get(), x, y, 0, 0) < 0) return false;
            const uint64_t copyBytes = std::min(layout.width - x, layout.tileWidth) * pixelBytes;
            for (uint32_t i = 0; i < lines; ++i) {
                uint8_t* target = image + static_cast<uint64_t>(y + i) * layout.pitch + x * pixelBytes;
                std::copy_n(tileBytes + static_cast<uint64_t>(i) * tileRowSize, copyBytes, target);
            }
        }
        for (uint32_t i = 0; i < lines; ++i)
            clearRowPadding(image + static_cast<uint64_t>(y + i) * layout.pitch, layout.rowBytes, layout.pitch);
    }
    return true;
}

// Rows [first, first + count) of a file in strips, into rows pitch bytes apart.
bool readScanlines(TIFF* tiff, const TiffLayout& layout, uint8_t* scanline, uint32_t first, uint32_t count,
                   uint8_t* rows, uint32_t pitch)
{
    for (uint32_t y = 0; y < count; ++y) {
        if (TIFFReadScanline(tiff, scanline, first + y, 0) < 0) return false;
        uint8_t* row = rows + static_cast<uint64_t>(y) * pitch;
        std::copy_n(scanline, layout.rowBytes, row);
        clearRowPadding(row, layout.rowBytes, pitch);
    }
    return true;
}

// Colour map entries as 8-bit levels. Some writers store 8-bit values in the
// 16-bit entries; as libtiff's own tools do, a map without any entry above 255
// is taken as such.
bool readColourMap(TIFF* tiff, std::array<std::array<uint8_t, 3>, 256>& levels)
{
    uint16_t* channels[3] = {};
    if (!TIFFGetField(tiff, TIFFTAG_COLORMAP, &channels[0], &channels[1], &channels[2])) return false;
    bool eightBit = true;
    for (const uint16_t* channel : channels)
        for (int i = 0; i < 256; ++i) eightBit = eightBit && channel[i] < 256;
    for (int i = 0; i < 256; ++i)
        for (int c = 0; c < 3; ++c) {
            const uint32_t value = channels[c][i];
            levels[i][c] = static_cast<uint8_t>(eightBit ? value : (value * 255 + 32767) / 65535);
        }
    return true;
}

// Replaces each row's indices (its first width bytes) by their colours, from
// the right end so that no index is overwritten before it is read.
void expandPalette(uint8_t* rows, uint32_t count, uint32_t pitch, const TiffLayout& layout,
                   const std::array<std::array<uint8_t, 3>, 256>& levels)
{
    for (uint32_t y = 0; y < count; ++y) {
        uint8_t* row = rows + static_cast<uint64_t>(y) * pitch;
        for (uint32_t x = layout.width; x-- > 0;) {
            const auto& colour = levels[row[x]];
            std::copy(colour.begin(), colour.end(), row + 3 * static_cast<uint64_t>(x));
        }
        clearRowPadding(row, 3 * layout.width, pitch);
    }
}

// Applies change(sample, alpha) to every colour sample of the image, alpha
// (the full range without it) alongside. 16-bit samples arrive in the
// machine's byte order.
template <typename Sample, typename Change>
void changeColours(uint8_t* rows, uint32_t count, uint32_t pitch, const TiffLayout& layout, Change change)
{
    const uint32_t colours = layout.alpha ? layout.channels - 1 : layout.channels;
    for (uint32_t y = 0; y < count; ++y) {
        auto* row = reinterpret_cast<Sample*>(rows + static_cast<uint64_t>(y) * pitch);
        for (uint64_t x = 0; x < layout.width; ++x) {
            Sample* pixel = row + x * layout.channels;
            const uint32_t alpha = layout.alpha ? pixel[colours] : std::numeric_limits<Sample>::max();
            for (uint32_t c = 0; c < colours; ++c) pixel[c] = static_cast<Sample>(change(uint32_t{pixel[c]}, alpha));
        }
    }
}

// Gray with 0 as white becomes gray with 0 as black; colours stored
// multiplied by their alpha are divided by it, rounded, as straight alpha
// has them (0 where alpha is 0).
template <typename Sample>
void straightenSamples(uint8_t* rows, uint32_t count, uint32_t pitch, const TiffLayout& layout)
{
    static constexpr uint32_t kMax = std::numeric_limits<Sample>::max();
    if (layout.minIsWhite)
        changeColours<Sample>(rows, count, pitch, layout, [](uint32_t v, uint32_t) { return kMax - v; });
    if (layout.premultiplied)
        changeColours<Sample>(rows, count, pitch, layout, [](uint32_t v, uint32_t alpha) {
            return alpha == 0 ? 0 : std::min<uint32_t>(kMax, (v * kMax + alpha / 2) / alpha);
        });
}

}  // namespace

namespace {

// The rows of a TIFF file: strip by strip as they are asked for, or, for a
// tiled file, all at once.
class TiffRows : public RowReader {
public:
    explicit TiffRows(TiffHandle tiff) : tiff_(std::move(tiff)), scanline_(nullptr, &_TIFFfree) {}

    quorStatus_t open(LoadedPixels& result)
    {
        TIFF* tiff = tiff_.get();
        const auto directories = TIFFNumberOfDirectories(tiff);
        if (directories > 1) {
            fileMessage("Number of directories more than 1 (%u)\n", static_cast<unsigned>(directories));
            return QUOR_IO_ERROR;
        }
        uint32_t width = 0;
        uint32_t height = 0;
        if (TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width) && TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height)) {
            if (const quorStatus_t s = checkLimits(result, width, height); s != QUOR_OK) return s;
        }
        if (!readLayout(tiff, layout_)) return QUOR_IO_ERROR;
        if (layout_.palette && !readColourMap(tiff, colours_)) return QUOR_IO_ERROR;
        tiled_ = TIFFIsTiled(tiff) != 0;
        if (!tiled_) {
            const tmsize_t scanlineSize = TIFFScanlineSize(tiff);
            if (scanlineSize <= 0 || static_cast<uint64_t>(scanlineSize) < layout_.rowBytes) return QUOR_IO_ERROR;
            scanline_.reset(_TIFFmalloc(scanlineSize));
            if (!scanline_) return QUOR_IO_ERROR;
        }

        uint32_t profileSize = 0;
        void* profile = nullptr;
        if (TIFFGetField(tiff, TIFFTAG_ICCPROFILE, &profileSize, &profile) && profile != nullptr)
            takeIccProfile(result.metadata, static_cast<const uint8_t*>(profile), profileSize, "TIFF");
        result.width = layout_.width;
        result.pitch = layout_.pitch;
        result.height = layout_.height;
        result.bits = layout_.bits;
        result.channels = layout_.channels;
        result.alpha = layout_.alpha;
        result.maxValue = (1u << layout_.bits) - 1;
        result.blueFirst = false;
        return QUOR_OK;
    }

    // Tiles span several rows: a tiled file is read whole.
    bool streams() const override { return !tiled_; }

    quorStatus_t read(uint8_t* rows, uint32_t pitch, uint32_t count) override
    {
        if (rowsRead_ + count > layout_.height || (tiled_ && count != layout_.height)) return QUOR_INTERNAL_ERROR;
        TiffLayout band = layout_;
        band.pitch = pitch;
        const bool complete = tiled_ ? readTiles(tiff_.get(), band, rows)
                                     : readScanlines(tiff_.get(), layout_, static_cast<uint8_t*>(scanline_.get()),
                                                     rowsRead_, count, rows, pitch);
        if (!complete) return QUOR_IO_ERROR;
        rowsRead_ += count;
        if (layout_.palette) expandPalette(rows, count, pitch, layout_, colours_);
        if (layout_.bits == 8)
            straightenSamples<uint8_t>(rows, count, pitch, layout_);
        else
            straightenSamples<uint16_t>(rows, count, pitch, layout_);
        return QUOR_OK;
    }

private:
    TiffHandle tiff_;
    TiffBuffer scanline_;
    TiffLayout layout_;
    std::array<std::array<uint8_t, 3>, 256> colours_{};
    bool tiled_ = false;
    uint32_t rowsRead_ = 0;
};

}  // namespace

quorStatus_t openTiffRows(const std::string& path, LoadedPixels& image, std::unique_ptr<RowReader>& reader)
{
    TiffHandle tiff(TIFFOpen(path.c_str(), "r"), &TIFFClose);
    if (!tiff) return QUOR_IO_ERROR;
    auto rows = std::make_unique<TiffRows>(std::move(tiff));
    if (const quorStatus_t s = rows->open(image); s != QUOR_OK) return s;
    reader = std::move(rows);
    return QUOR_OK;
}

quorStatus_t loadTiff(const std::string& path, LoadedPixels& image) { return readAllRows(openTiffRows, path, image); }

namespace {

constexpr uint16_t kTypeShort = 3;
constexpr uint16_t kTypeLong = 4;
constexpr uint16_t kTypeUndefined = 7;
constexpr uint16_t kPhotometricRgb = 2;
constexpr uint16_t kPhotometricMinIsBlack = 1;
constexpr uint32_t kHeaderSize = 8;
constexpr uint32_t kMaxEntries = 10;
constexpr uint32_t kMaxDirectorySize = 2 + 12 * kMaxEntries + 4;

struct DirectoryEntry {
    uint16_t tag;
    uint16_t type;
    uint32_t value;  // or the offset of the values
    uint32_t count = 1;
};

// The program's own layout: the header, the pixels as one strip, then the
// directory and the colour profile.
class TiffWriter : public RowWriter {
public:
    TiffWriter(const std::string& path, const PixelsToSave& image, const std::vector<uint8_t>& profile)
        : file_(path), image_(image), profile_(profile),
          rowBytes_(static_cast<uint64_t>(image.width) * image.channels * image.bytesPerSample)
    {
    }

    bool open()
    {
        uint8_t header[kHeaderSize] = {'I', 'I'};
        writeLe16(header + 2, 42);
        writeLe32(header + 4, directoryOffset());
        return file_.write(header, sizeof(header));
    }

    bool write(const uint8_t* rows, uint32_t pitch, uint32_t count) override
    {
        if (count > image_.height - rowsWritten_) return false;
        rowsWritten_ += count;
        for (uint32_t y = 0; y < count; ++y)
            if (!file_.write(rows + static_cast<uint64_t>(y) * pitch, rowBytes_)) return false;
        return true;
    }

    bool commit() override
    {
        // A file that lacks rows is not put in place.
        if (rowsWritten_ != image_.height) return false;
        const uint32_t channels = image_.channels;
        // Two and four samples carry alpha last, unassociated (straight).
        const bool alpha = channels == 2 || channels == 4;
        std::vector<DirectoryEntry> entries = {
            {TIFFTAG_IMAGEWIDTH, kTypeLong, image_.width},
            {TIFFTAG_IMAGELENGTH, kTypeLong, image_.height},
            {TIFFTAG_BITSPERSAMPLE, kTypeShort, 8 * image_.bytesPerSample},
            {TIFFTAG_PHOTOMETRIC, kTypeShort, channels >= 3 ? kPhotometricRgb : kPhotometricMinIsBlack},
            {TIFFTAG_STRIPOFFSETS, kTypeLong, kHeaderSize},
            {TIFFTAG_SAMPLESPERPIXEL, kTypeShort, channels},
            {TIFFTAG_ROWSPERSTRIP, kTypeLong, image_.height},
            {TIFFTAG_STRIPBYTECOUNTS, kTypeLong, static_cast<uint32_t>(rowBytes_ * image_.height)},
        };
        // Entries go in ascending tag order; the profile's tag is the highest.
        if (alpha) entries.push_back({TIFFTAG_EXTRASAMPLES, kTypeShort, EXTRASAMPLE_UNASSALPHA});
        const auto entryCount = static_cast<uint32_t>(entries.size() + (profile_.empty() ? 0 : 1));
        const uint32_t directorySize = 2 + 12 * entryCount + 4;
        if (!profile_.empty()) {
            entries.push_back({TIFFTAG_ICCPROFILE, kTypeUndefined, directoryOffset() + directorySize,
                               static_cast<uint32_t>(profile_.size())});
        }
        uint8_t directory[kMaxDirectorySize] = {};
        writeLe16(directory, static_cast<uint16_t>(entryCount));
        for (uint32_t i = 0; i < entryCount; ++i) {
            uint8_t* entry = directory + 2 + 12 * i;
            writeLe16(entry, entries[i].tag);
            writeLe16(entry + 2, entries[i].type);
            writeLe32(entry + 4, entries[i].count);
            // A SHORT value sits in the low two bytes of the field, which little-endian order gives.
            writeLe32(entry + 8, entries[i].value);
        }
        // The last four bytes, the offset of a next directory, stay 0.
        return file_.write(directory, directorySize) && file_.write(profile_.data(), profile_.size()) &&
               file_.commit();
    }

private:
    uint32_t directoryOffset() const { return static_cast<uint32_t>(kHeaderSize + rowBytes_ * image_.height); }

    OutputFile file_;
    const PixelsToSave image_;
    const std::vector<uint8_t>& profile_;  // the caller's, alive until the commit
    const uint64_t rowBytes_;
    uint32_t rowsWritten_ = 0;
};

// A writer without a profile refers to this one.
const std::vector<uint8_t> kNoProfile;

}  // namespace

quorStatus_t openTiffWriter(const std::string& path, const PixelsToSave& image, std::unique_ptr<RowWriter>& writer)
{
    const uint32_t channels = image.channels;
    const uint32_t bytesPerChannel = image.bytesPerSample;
    if (channels == 0 || channels > 4 || (bytesPerChannel != 1 && bytesPerChannel != 2))
        return QUOR_UNSUPPORTED_FORMAT;
    const uint64_t rowBytes = static_cast<uint64_t>(image.width) * channels * bytesPerChannel;
    const uint64_t dataSize = rowBytes * image.height;
    // The colour profile, when there is one, follows the directory.
    const std::vector<uint8_t>& profile = image.metadata != nullptr ? image.metadata->iccProfile : kNoProfile;
    // Offsets in the file are 32-bit.
    if (rowBytes > image.pitch ||
        kHeaderSize + dataSize + kMaxDirectorySize + profile.size() > std::numeric_limits<uint32_t>::max())
        return QUOR_UNSUPPORTED_FORMAT;
    auto rows = std::make_unique<TiffWriter>(path, image, profile);
    if (!rows->open()) return QUOR_IO_ERROR;
    writer = std::move(rows);
    return QUOR_OK;
}

quorStatus_t saveTiff(const std::string& path, const PixelsToSave& image)
{
    if (image.data == nullptr) return QUOR_UNSUPPORTED_FORMAT;
    return writeAllRows(openTiffWriter, path, image);
}

}  // namespace quor_io
