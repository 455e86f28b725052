/*
 * Loads input images into host buffers. loadImage first checks that the file is readable. It then
 * lets the extension pick the BMP, PNM, TIFF or headerless raw reader, derives the surface format
 * from the samples, and finally sets the significant bits from that format. Any failure leaves the
 * image without pixels. loadFolder lists the files matching a mask with enumerateFiles and loads
 * each in sorted order, naming its output through outputNameFor. It keeps copies only of the
 * images whose format matches the first one loaded.
 */
#include "app/imageio/ImageLoader.h"

#include <fnmatch.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <new>

#include "app/FileTypes.h"
#include "app/imageio/BmpFile.h"
#include "app/imageio/PnmFile.h"
#include "app/imageio/TiffFile.h"
#include "core/SurfaceFormat.h"

namespace quor_app {

namespace {

const char kFormatMessage[] = "Input file has unappropriate format\n";

// Surface format of PNM and TIFF images from their significant bits and samples per pixel.
quorSurfaceFormat_t formatFromSamples(uint32_t bits, uint32_t channels)
{
    struct Row {
        uint32_t maxBits;
        quorSurfaceFormat_t gray;
        quorSurfaceFormat_t colour;
    };
    constexpr Row kRows[] = {
        {8, QUOR_I8, QUOR_RGB8},     {10, QUOR_I10, QUOR_RGB12}, {12, QUOR_I12, QUOR_RGB12},
        {14, QUOR_I14, QUOR_RGB16}, {16, QUOR_I16, QUOR_RGB16},
    };
    // The first row whose maxBits covers the bits is chosen: 9-bit gray gives I10, 10-bit colour
    // gives RGB12, and 14-bit colour gives RGB16. Bits above 16 match no row and fall through to
    // QUOR_I8.
    for (const Row& row : kRows) {
        if (bits <= row.maxBits) return channels == 1 ? row.gray : row.colour;
    }
    return QUOR_I8;
}

// Headerless gray samples: height x width x bits bits, rows without padding.
bool loadRaw(const std::string& path, HostImage& image, uint32_t rawHeight, uint32_t rawWidth, uint32_t rawBits)
{
    // The size is rounded up to whole bytes: 3 rows by 5 samples of 12 bits is 180 bits, and
    // (180+7)/8 gives 23. A zero dimension gives 0 and is refused. The whole file is held as one
    // row of size bytes, so the size must fit the uint32_t pitch argument.
    const uint64_t size = (static_cast<uint64_t>(rawHeight) * rawWidth * rawBits + 7) / 8;
    if (size == 0 || size > std::numeric_limits<uint32_t>::max()) return false;
    std::ifstream in(path, std::ios::binary);
    // hasBytes is checked before allocating, so a short file fails without taking the memory.
    if (!in || !hasBytes(in, size)) return false;
    quor::QuorAllocator allocator;
    ImageBuffer data = allocateImage(allocator, static_cast<uint32_t>(size), 1);
    if (!in.read(reinterpret_cast<char*>(data.get()), static_cast<std::streamsize>(size))) return false;

    image.data = std::move(data);
    image.width = rawWidth;
    image.height = rawHeight;
    // The pitch is truncated to whole bytes: width 5 at 12 bits gives 60/8, which is 7.
    image.pitch = static_cast<uint32_t>(static_cast<uint64_t>(rawWidth) * rawBits / 8);
    image.isRaw = true;
    image.surfaceFmt = formatFromSamples(rawBits, 1);
    return true;
}

// Reads by extension; the status of the reader's failure after its message.
quorStatus_t readByExtension(const std::string& path, HostImage& image, uint32_t rawHeight, uint32_t rawWidth,
                             uint32_t rawBits)
{
    const char* name = path.c_str();
    quor::QuorAllocator allocator;
    ImageBuffer data;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t pitch = 0;
    uint32_t bits = 0;
    uint32_t channels = 0;

    if (hasExtension(name, ".bmp") || hasExtension(name, ".dib")) {
        const int result = loadBmp(data, allocator, height, width, pitch, channels, path);
        if (result != kBmpOk) {
            std::fputs(kFormatMessage, stderr);
            // The three BMP failures map to distinct statuses; a read error and any other code
            // become QUOR_IO_ERROR.
            return result == kBmpInvalid ? QUOR_INVALID_FORMAT
                   : result == kBmpUnsupported ? QUOR_UNSUPPORTED_FORMAT
                                               : QUOR_IO_ERROR;
        }
        // loadBmp delivers colour as blue, green, red, hence BGR8 rather than RGB8.
        image.surfaceFmt = channels == 1 ? QUOR_I8 : QUOR_BGR8;
    } else if (hasExtension(name, ".pgm") || hasExtension(name, ".pgm16") || hasExtension(name, ".ppm") ||
               hasExtension(name, ".ppm16") || hasExtension(name, ".tif") || hasExtension(name, ".tiff")) {
        const bool tiff = hasExtension(name, ".tif") || hasExtension(name, ".tiff");
        const int loaded = tiff ? loadTiff(path, data, allocator, width, pitch, height, bits, channels)
                                : loadPnm(path, data, allocator, width, pitch, height, bits, channels);
        // Both readers return 0 on failure without saying why, so every PNM or TIFF failure
        // reports QUOR_IO_ERROR.
        if (loaded == 0) {
            std::fputs(kFormatMessage, stderr);
            return QUOR_IO_ERROR;
        }
        image.surfaceFmt = formatFromSamples(bits, channels);
    } else if (hasExtension(name, ".raw")) {
        if (!loadRaw(path, image, rawHeight, rawWidth, rawBits)) {
            std::fputs(kFormatMessage, stderr);
            return QUOR_IO_ERROR;
        }
        // This returns early because loadRaw has already set the pixels, sizes, pitch and isRaw
        // itself.
        return QUOR_OK;
    } else {
        std::fputs("Input file has inappropriate extension\n", stderr);
        return QUOR_UNSUPPORTED_FORMAT;
    }
    // The buffer is moved in only after a successful read, so a failing reader never leaves
    // partial pixels in the image.
    image.data = std::move(data);
    image.width = width;
    image.height = height;
    image.pitch = pitch;
    image.isRaw = false;
    return QUOR_OK;
}

}  // namespace

quorStatus_t loadImage(const std::string& inputPath, const std::string& outputName, HostImage& image,
                       uint32_t rawHeight, uint32_t rawWidth, uint32_t rawBits)
{
    // Clearing first means a failed load leaves no pixels from an earlier use of the same image.
    image.data.reset();
    // This single readability check gives one message for a missing or unreadable file before any
    // reader runs.
    if (access(inputPath.c_str(), R_OK) != 0) {
        std::fputs("Can not open input file\n", stderr);
        return QUOR_IO_ERROR;
    }
    image.inputFileName = inputPath;
    image.outputFileName = outputName;
    quorStatus_t status = QUOR_OK;
    // An allocation failure anywhere while reading becomes QUOR_INSUFFICIENT_HOST_MEMORY instead
    // of escaping.
    try {
        status = readByExtension(inputPath, image, rawHeight, rawWidth, rawBits);
    } catch (const std::bad_alloc& error) {
        std::fprintf(stderr, "Memory allocation failed: %s\n", error.what());
        status = QUOR_INSUFFICIENT_HOST_MEMORY;
    }
    if (status != QUOR_OK) {
        image.data.reset();
        return status;
    }
    // The format, not the file, decides the significant bits: a 9-bit gray file becomes I10 with 10 bits.
    image.bitsPerChannel = quor::bitsPerChannel(image.surfaceFmt);
    return QUOR_OK;
}

quorStatus_t loadFolder(const std::string& mask, const std::string& outputPattern, ImageList& images)
{
    std::vector<std::string> paths;
    enumerateFiles(mask, paths);
    if (paths.empty()) {
        std::fputs("No input files found\n", stderr);
        return QUOR_IO_ERROR;
    }
    bool haveFormat = false;
    quorSurfaceFormat_t format = QUOR_I8;
    for (size_t i = 0; i < paths.size(); ++i) {
        HostImage image;
        // The index is the position in the sorted list, counting skipped files, so output names
        // can have gaps; with file 1 skipped the names are 0 and 2. Raw sizes of 0 make any .raw
        // file fail, and one failed load ends the whole folder, keeping what was already appended.
        const quorStatus_t status = loadImage(paths[i], outputNameFor(outputPattern, i), image, 0, 0, 0);
        if (status != QUOR_OK) return status;
        if (haveFormat && image.surfaceFmt != format) {
            std::fprintf(stderr, "Image %s skipped: its pixel format %s differs from %s of the first image\n",
                         paths[i].c_str(), quor::formatTraceName(image.surfaceFmt), quor::formatTraceName(format));
            continue;
        }
        haveFormat = true;
        format = image.surfaceFmt;
        // A copy of the pixels goes into the list, because image is destroyed at the end of this
        // iteration.
        const quorStatus_t appended = appendImageCopy(images, image);
        if (appended != QUOR_OK) return appended;
    }
    return QUOR_OK;
}

void enumerateFiles(const std::string& mask, std::vector<std::string>& names)
{
    names.clear();
    std::string pattern = mask;
    // Converting backslashes lets either separator split off the directory. The directory keeps
    // its trailing slash, so directory plus name forms a path.
    std::replace(pattern.begin(), pattern.end(), '\\', '/');
    const size_t slash = pattern.rfind('/');
    const std::string directory = slash == std::string::npos ? "" : pattern.substr(0, slash + 1);
    const std::string namePattern = pattern.substr(directory.size());

    std::error_code error;
    // With no directory part the current directory is listed and the names stay bare.
    std::filesystem::directory_iterator entries(directory.empty() ? "." : directory, error);
    // An iteration error silently ends the listing with what was found; a missing directory yields
    // an empty list, which loadFolder reports.
    for (; !error && entries != std::filesystem::directory_iterator(); entries.increment(error)) {
        const std::string name = entries->path().filename().string();
        std::error_code typeError;
        // Hidden entries and directories are skipped. An error while checking the type counts as
        // not a directory.
        if (name[0] == '.' || entries->is_directory(typeError)) continue;
        // The pattern is matched against the file name only, never against the directory part.
        if (fnmatch(namePattern.c_str(), name.c_str(), FNM_NOESCAPE) == 0) names.push_back(directory + name);
    }
    // Sorting fixes each file's index, and with it the output name it receives.
    std::sort(names.begin(), names.end());
}

std::string outputNameFor(const std::string& pattern, size_t index)
{
    std::string name = pattern;
    // Only the first '*' becomes the decimal index, so "out_*.bmp" at index 3 gives "out_3.bmp".
    // Without a star every image gets the same name.
    const size_t star = name.find('*');
    if (star != std::string::npos) name.replace(star, 1, std::to_string(index));
    return name;
}

}  // namespace quor_app
