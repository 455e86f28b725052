#include "imageio/ImageFileTypes.h"

#include <cctype>
#include <cstring>

#include "imageio/AvifFile.h"
#include "imageio/BmpFile.h"
#include "imageio/GifFile.h"
#include "imageio/HeifFile.h"
#include "imageio/JpegFile.h"
#include "imageio/PngFile.h"
#include "imageio/PnmFile.h"
#include "imageio/RawFile.h"
#include "imageio/TiffFile.h"
#include "imageio/WebpFile.h"

namespace quor_io {

namespace {

using namespace std::string_view_literals;

const char kBmpTwoBytes[] = "BMP file is not support two byte per channel format.\n";
const char kJpegTwoBytes[] = "JPEG file holds 8-bit samples only: save a result of more than 8 bits as PNG, TIFF or PGM/PPM.\n";
const char kWebpTwoBytes[] = "WebP file holds 8-bit samples only: save a result of more than 8 bits as PNG, TIFF or PGM/PPM.\n";

// Extensions, reader, writer, 16-bit samples written (else the refusal),
// maxval recorded, blue first, alpha written, taken on the program's command line, the
// signatures that choose the reader whatever the extension (on the first row
// of a reader), and the row reader and writer of the types that stream.
const ImageFileType kImageFileTypes[] = {
    {{".bmp"}, loadBmp, saveBmp, false, kBmpTwoBytes, false, true, false, true, {"BM"sv}, openBmpRows},
    {{".dib"}, loadBmp, saveBmp, false, kBmpTwoBytes, false, true, false, false, {}, openBmpRows},
    // Gray and colour, 8 and 16 bits, and our little-endian 16-bit variants.
    {{".ppm"}, loadPnm, savePnm, true, nullptr, true, false, false, true, {"P2"sv, "P5"sv, "P6"sv, "P15"sv, "P16"sv},
     openPnmRows, openPnmWriter},
    {{".pgm"}, loadPnm, savePnm, true, nullptr, true, false, false, false, {}, openPnmRows, openPnmWriter},
    // Our 16-bit variants are read only; results are written as ".pgm" or ".ppm".
    {{".ppm16"}, loadPnm, nullptr, true, nullptr, true, false, false, true, {}, openPnmRows, nullptr},
    {{".pgm16"}, loadPnm, nullptr, true, nullptr, true, false, false, false, {}, openPnmRows, nullptr},
    {{".tif", ".tiff"}, loadTiff, saveTiff, true, nullptr, false, false, true, true, {"II*\0"sv, "MM\0*"sv},
     openTiffRows, openTiffWriter},
    {{".png"}, loadPng, savePng, true, nullptr, false, false, true, true, {"\x89PNG\r\n\x1a\n"sv}, openPngRows,
     openPngWriter},
    {{".jpg", ".jpeg"}, loadJpeg, saveJpeg, false, kJpegTwoBytes, false, false, false, true, {"\xff\xd8\xff"sv},
     openJpegRows, openJpegWriter},
    {{".webp"}, loadWebp, saveWebp, false, kWebpTwoBytes, false, false, true, true, {"RIFF????WEBP"sv}},
    // Read only: a ".gif" result is refused with the types that are written.
    {{".gif"}, loadGif, nullptr, false, nullptr, false, false, false, true, {"GIF87a"sv, "GIF89a"sv}},
    // Headerless samples, read with the size given on the command line: no
    // signature, the extension alone chooses them.
    // 8-bit results as 8-bit files, deeper ones as 10-bit files.
    {{".avif"}, loadAvif, saveAvif, true, nullptr, false, false, true, true, {"????ftypavif"sv, "????ftypavis"sv}},
    // Read only. The generic brands (mif1, msf1) go to libheif too, which
    // decodes AV1 images as well as HEVC ones.
    {{".heic", ".heif"}, loadHeif, nullptr, true, nullptr, false, false, true, true,
     {"????ftypheic"sv, "????ftypheix"sv, "????ftypmif1"sv, "????ftypmsf1"sv}},
    {{".raw"}, loadRaw, nullptr, true, nullptr, false, false, false, false, {}},
};
}  // namespace

bool hasExtension(const char* name, const char* pattern)
{
    const char* dot = std::strrchr(name, '.');
    const char* extension = dot != nullptr ? dot : name;
    for (; *extension != '\0' && *pattern != '\0'; ++extension, ++pattern) {
        if (std::tolower(static_cast<unsigned char>(*extension)) != *pattern) return false;
    }
    return *extension == '\0' && *pattern == '\0';
}

const ImageFileType* imageFileTypeOf(const char* name)
{
    for (const ImageFileType& type : kImageFileTypes) {
        for (const char* extension : type.extensions) {
            if (extension != nullptr && hasExtension(name, extension)) return &type;
        }
    }
    return nullptr;
}

std::vector<const ImageFileType*> imageFileTypes()
{
    std::vector<const ImageFileType*> types;
    for (const ImageFileType& type : kImageFileTypes) types.push_back(&type);
    return types;
}

namespace {

// Whether head starts with signature, where a '?' of the signature takes any
// byte (container types name their kind after a size field).
bool startsWithSignature(std::string_view head, std::string_view signature)
{
    if (signature.empty() || head.size() < signature.size()) return false;
    for (size_t i = 0; i < signature.size(); ++i)
        if (signature[i] != '?' && signature[i] != head[i]) return false;
    return true;
}

}  // namespace

const ImageFileType* imageFileTypeOfHead(std::string_view head)
{
    for (const ImageFileType& type : kImageFileTypes) {
        for (std::string_view signature : type.signatures) {
            if (startsWithSignature(head, signature)) return &type;
        }
    }
    return nullptr;
}

}  // namespace quor_io
