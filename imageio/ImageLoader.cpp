#include "imageio/ImageLoader.h"

#include <fnmatch.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <new>
#include <type_traits>

#include "imageio/AlphaFlatten.h"
#include "imageio/ColourProfile.h"
#include "imageio/FileMessages.h"
#include "imageio/ImageFileTypes.h"
#include "imageio/ImageRows.h"
#include "imageio/RawFile.h"

namespace quor_io {

namespace {

const char kFormatMessage[] = "Input file has unappropriate format\n";

// Surface format of images in red, green, blue order from their significant bits and samples per pixel.
quorSurfaceFormat_t formatFromSamples(uint32_t bits, uint32_t channels, bool alpha)
{
    // Alpha comes with 8- and 16-bit samples.
    if (alpha) {
        const bool sixteen = bits > 8;
        if (channels == 2) return sixteen ? QUOR_IA16 : QUOR_IA8;
        return sixteen ? QUOR_RGBA16 : QUOR_RGBA8;
    }
    struct Row {
        uint32_t maxBits;
        quorSurfaceFormat_t gray;
        quorSurfaceFormat_t colour;
    };
    constexpr Row kRows[] = {
        {8, QUOR_I8, QUOR_RGB8},     {10, QUOR_I10, QUOR_RGB12}, {12, QUOR_I12, QUOR_RGB12},
        {14, QUOR_I14, QUOR_RGB16}, {16, QUOR_I16, QUOR_RGB16},
    };
    for (const Row& row : kRows) {
        if (bits <= row.maxBits) return channels == 1 ? row.gray : row.colour;
    }
    return QUOR_I8;
}

// The type whose reader takes the file: the one its first bytes name, so that
// a file saved under another type's extension is read; the extension's when
// they name none (its reader then tells what is wrong) and for headerless
// raw files, which have no signature to tell them apart.
const ImageFileType* readerTypeOf(const std::string& path)
{
    const ImageFileType* byName = imageFileTypeOf(path.c_str());
    if (byName != nullptr && byName->read == loadRaw) return byName;
    char head[kLongestSignature] = {};
    size_t length = 0;
    if (std::FILE* file = std::fopen(path.c_str(), "rb"); file != nullptr) {
        length = std::fread(head, 1, sizeof head, file);
        std::fclose(file);
    }
    const ImageFileType* byContent = imageFileTypeOfHead(std::string_view(head, length));
    return byContent != nullptr ? byContent : byName;
}

// The reader readerTypeOf chooses; null, after the message, when the file's
// type has none.
ImageReader readerOf(const std::string& path)
{
    const ImageFileType* type = readerTypeOf(path);
    if (type == nullptr || type->read == nullptr) {
        fileMessage("Input file has inappropriate extension\n");
        return nullptr;
    }
    return type->read;
}

// What a load and a probe both ask of the reader.
LoadedPixels readRequest(const ImageLimits& limits, const DecodeScale& decodeScale, bool toSrgb)
{
    LoadedPixels pixels;
    pixels.limits = limits;
    pixels.decodeScale = decodeScale;
    pixels.takesCmyk = toSrgb;
    return pixels;
}

// Runs read on a file that can be opened; the file's own refusal when it
// cannot, or when memory runs out on the way.
template <typename Read>
quorStatus_t readableFile(const std::string& path, const Read& read)
{
    if (access(path.c_str(), R_OK) != 0) {
        fileMessage("Can not open input file\n");
        return QUOR_IO_ERROR;
    }
    try {
        return read();
    } catch (const std::bad_alloc& error) {
        fileMessage("Memory allocation failed: %s\n", error.what());
        return QUOR_INSUFFICIENT_HOST_MEMORY;
    }
}

// What a reader's failure leaves in the record, after the message it takes.
quorStatus_t readFailure(quorStatus_t status, const LoadedPixels& pixels, HostImage& image)
{
    if (status == QUOR_INVALID_SIZE) {
        // Nothing wrong with the file: the caller names the size it refuses.
        image.width = pixels.width;
        image.height = pixels.height;
    } else {
        fileMessage("%s", kFormatMessage);
    }
    return status;
}

// The record of the reader's image, all but its pixels.
void describe(LoadedPixels& pixels, HostImage& image)
{
    image.metadata = std::move(pixels.metadata);
    image.width = pixels.width;
    image.height = pixels.height;
    image.pitch = pixels.pitch;
    image.maxValue = pixels.maxValue;
    const bool scaled = pixels.fullWidth != 0;
    image.fullWidth = scaled ? pixels.fullWidth : pixels.width;
    image.fullHeight = scaled ? pixels.fullHeight : pixels.height;
    image.scaleDenominator = scaled ? pixels.scaleDenominator : 1;
    if (pixels.blueFirst)
        image.surfaceFmt = pixels.channels == 1 ? QUOR_I8 : QUOR_BGR8;
    else
        image.surfaceFmt = formatFromSamples(pixels.bits, pixels.channels, pixels.alpha);
    // The format, not the file, decides the significant bits: a 9-bit gray file becomes I10 with 10 bits.
    image.bitsPerChannel = formatTraits(image.surfaceFmt).bitsPerChannel;
}

// Reads with the reader readerTypeOf chooses; the status of the reader's
// failure after its message.
quorStatus_t readByType(const std::string& path, HostImage& image, uint32_t rawHeight, uint32_t rawWidth,
                        uint32_t rawBits, const ImageLimits& limits, const DecodeScale& decodeScale, bool toSrgb)
{
    const ImageReader read = readerOf(path);
    if (read == nullptr) return QUOR_UNSUPPORTED_FORMAT;
    LoadedPixels pixels = readRequest(limits, decodeScale, toSrgb);
    pixels.width = rawWidth;
    pixels.height = rawHeight;
    pixels.bits = rawBits;
    if (const quorStatus_t status = read(path, pixels); status != QUOR_OK) return readFailure(status, pixels, image);
    // Converted pixels are sRGB, which needs no profile. CMYK that was not
    // converted cannot be resized.
    if (toSrgb && !pixels.metadata.iccProfile.empty() && convertToSrgb(pixels, pixels.metadata.iccProfile))
        pixels.metadata.iccProfile.clear();
    // Alpha that hides nothing costs a channel in every step after: dropped.
    if (pixels.alpha) dropOpaqueAlpha(pixels);
    if (pixels.channels == 4 && !pixels.alpha) {
        fileMessage("%s", kFormatMessage);
        return QUOR_UNSUPPORTED_FORMAT;
    }
    image.data = std::move(pixels.data);
    describe(pixels, image);
    image.isRaw = read == loadRaw;
    return QUOR_OK;
}

}  // namespace

quorStatus_t loadImage(const std::string& inputPath, const std::string& outputName, HostImage& image,
                       uint32_t rawHeight, uint32_t rawWidth, uint32_t rawBits, const ImageLimits& limits,
                       const DecodeScale& decodeScale, bool toSrgb)
{
    image.data.reset();
    const quorStatus_t status = readableFile(inputPath, [&] {
        image.inputFileName = inputPath;
        image.outputFileName = outputName;
        return readByType(inputPath, image, rawHeight, rawWidth, rawBits, limits, decodeScale, toSrgb);
    });
    if (status != QUOR_OK) {
        image.data.reset();
        return status;
    }
    return QUOR_OK;
}

quorStatus_t probeImage(const std::string& inputPath, uint32_t& width, uint32_t& height, const ImageLimits& limits,
                        const DecodeScale& decodeScale, bool toSrgb)
{
    width = height = 0;
    return readableFile(inputPath, [&] {
        const ImageReader read = readerOf(inputPath);
        // A headerless file has no size of its own to tell.
        if (read == nullptr || read == loadRaw) return QUOR_UNSUPPORTED_FORMAT;
        // Every reader checks the limits as soon as its header gives the
        // size, before it allocates or decodes: held to one pixel, it stops
        // there and names the size (an image of one pixel is read whole, at
        // no cost). The caller's limits are applied to that size here.
        LoadedPixels pixels = readRequest(ImageLimits{0, 0, 1}, decodeScale, toSrgb);
        const quorStatus_t status = read(inputPath, pixels);
        if (status != QUOR_OK && status != QUOR_INVALID_SIZE) return status;
        width = pixels.width;
        height = pixels.height;
        return limits.admits(width, height) ? QUOR_OK : QUOR_INVALID_SIZE;
    });
}

ImageRowReader::ImageRowReader(std::unique_ptr<RowReader> rows, uint32_t pitch, uint32_t height)
    : rows_(std::move(rows)), pitch_(pitch), height_(height)
{
}

quorStatus_t ImageRowReader::read(uint8_t* rows, uint32_t count)
{
    LoadedPixels ending;
    quorStatus_t status = rows_->read(rows, pitch_, count);
    rowsRead_ += count;
    // What follows the last row is read too: a file cut short there fails.
    if (status == QUOR_OK && rowsRead_ == height_) status = rows_->finish(ending);
    if (status != QUOR_OK) fileMessage("%s", kFormatMessage);
    return status;
}

quorStatus_t ImageRowReader::readWhole(HostImage& image)
{
    LoadedPixels pixels;
    pixels.pitch = pitch_;
    pixels.height = height_;
    if (const quorStatus_t s = readRemainingRows(*rows_, pixels); s != QUOR_OK) return readFailure(s, pixels, image);
    image.data = std::move(pixels.data);
    return QUOR_OK;
}

quorStatus_t openImageRows(const std::string& inputPath, const std::string& outputName, HostImage& image,
                           std::unique_ptr<ImageRowReader>& reader, const ImageLimits& limits,
                           const DecodeScale& decodeScale, bool toSrgb)
{
    image.data.reset();
    image.inputFileName = inputPath;
    image.outputFileName = outputName;
    const ImageFileType* type = readerTypeOf(inputPath);
    if (type == nullptr || type->openRows == nullptr || access(inputPath.c_str(), R_OK) != 0)
        return QUOR_UNSUPPORTED_FORMAT;
    try {
        LoadedPixels pixels = readRequest(limits, decodeScale, toSrgb);
        std::unique_ptr<RowReader> rows;
        if (const quorStatus_t s = type->openRows(inputPath, pixels, rows); s != QUOR_OK)
            return s == QUOR_INVALID_FORMAT ? QUOR_UNSUPPORTED_FORMAT : readFailure(s, pixels, image);
        // Alpha is tested, a profile converted and an orientation turned on the whole image.
        const bool converts = toSrgb && !pixels.metadata.iccProfile.empty();
        if (!rows->streams() || pixels.alpha || pixels.channels == 4 || converts) return QUOR_UNSUPPORTED_FORMAT;
        describe(pixels, image);
        reader = std::make_unique<ImageRowReader>(std::move(rows), image.pitch, image.height);
        return QUOR_OK;
    } catch (const std::bad_alloc& error) {
        fileMessage("Memory allocation failed: %s\n", error.what());
        return QUOR_INSUFFICIENT_HOST_MEMORY;
    }
}

bool isHeaderless(const std::string& path)
{
    const ImageFileType* type = imageFileTypeOf(path.c_str());
    return type != nullptr && type->read == loadRaw;
}

std::string maskFolder(const std::string& mask)
{
    std::string pattern = mask;
    std::replace(pattern.begin(), pattern.end(), '\\', '/');
    const size_t slash = pattern.rfind('/');
    return slash == std::string::npos ? "" : pattern.substr(0, slash + 1);
}

void enumerateFiles(const std::string& mask, std::vector<std::string>& names, bool recursive)
{
    names.clear();
    const std::string directory = maskFolder(mask);
    const std::string namePattern = mask.substr(directory.size());
    const std::filesystem::path root = directory.empty() ? "." : directory;

    auto collect = [&](auto entries) {
        std::error_code error;
        for (; !error && entries != decltype(entries)(); entries.increment(error)) {
            const std::string name = entries->path().filename().string();
            // Folders and special files are left out: reading a pipe would wait
            // for a writer forever. A broken link stays, to be reported.
            using std::filesystem::file_type;
            std::error_code typeError;
            const file_type type = entries->status(typeError).type();
            if (name[0] == '.') {
                // A hidden folder is not walked. Links to folders are not
                // followed at all (the walk's default), so no loop is entered.
                if constexpr (std::is_same_v<decltype(entries), std::filesystem::recursive_directory_iterator>)
                    entries.disable_recursion_pending();
                continue;
            }
            if (type != file_type::regular && type != file_type::not_found) continue;
            if (fnmatch(namePattern.c_str(), name.c_str(), FNM_NOESCAPE | FNM_CASEFOLD) == 0)
                names.push_back(directory + entries->path().lexically_relative(root).generic_string());
        }
    };
    std::error_code error;
    if (recursive)
        collect(std::filesystem::recursive_directory_iterator(
            root, std::filesystem::directory_options::skip_permission_denied, error));
    else
        collect(std::filesystem::directory_iterator(root, error));
    std::sort(names.begin(), names.end());
}

std::string outputNameFor(const std::string& pattern, size_t index, const std::string& inputPath,
                          const std::optional<std::string>& treeRoot)
{
    // Below a tree's root the names came from a walk, whose entries are never
    // "." or "..": the folders kept cannot lead out of the pattern's folder.
    const bool inTree = treeRoot && inputPath.compare(0, treeRoot->size(), *treeRoot) == 0;
    const std::filesystem::path kept =
        inTree ? std::filesystem::path(inputPath.substr(treeRoot->size())) : std::filesystem::path(inputPath).filename();
    const std::string stem = (kept.parent_path() / kept.stem()).generic_string();
    std::string name;
    bool starUsed = false;
    // One pass, so that a '*' or "%s" inside the input's name is kept as it is.
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (pattern.compare(i, 2, "%s") == 0) {
            name += stem;
            ++i;
        } else if (pattern[i] == '*' && !starUsed) {
            name += std::to_string(index);
            starUsed = true;
        } else {
            name += pattern[i];
        }
    }
    return name;
}

}  // namespace quor_io
