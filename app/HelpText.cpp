/*
 * Prints the program's usage text. The text is a table of string pieces, each joined at compile
 * time from adjacent literals and from macros that name the target system, processor and program
 * file. printHelp writes the pieces to standard output one after another, in table order.
 * Preprocessor tests of the compiler's predefined platform macros pick those names, so a build
 * prints the platform it was compiled for.
 */
#include <cstdio>

#include "Options.h"

namespace quor_app {

namespace {

#if defined(_WIN32)
// _WIN32 is predefined for both 32-bit and 64-bit Windows builds, so this branch covers either,
// and the program name carries the .exe suffix used in the command examples.
#define QUOR_TARGET_OS "Windows"
#define QUOR_PROGRAM "quor_resize.exe"
#elif defined(__APPLE__)
// Tested only after _WIN32, so a Windows build never takes this branch.
#define QUOR_TARGET_OS "macOS"
#define QUOR_PROGRAM "quor_resize"
#else
// Every platform that is neither Windows nor Apple falls here and is reported as Linux.
#define QUOR_TARGET_OS "Linux"
#define QUOR_PROGRAM "quor_resize"
#endif

#if defined(__x86_64__) || defined(_M_X64)
// Both the GCC/Clang and the MSVC spelling of the 64-bit x86 test are checked, so either compiler
// picks the same name.
#define QUOR_TARGET_ARCH "x64"
#elif defined(__aarch64__) || defined(_M_ARM64)
// The same pair of spellings for 64-bit ARM.
#define QUOR_TARGET_ARCH "arm64"
#else
// Every other processor, 32-bit ARM included, is reported as x86.
#define QUOR_TARGET_ARCH "x86"
#endif

// A piece may hold several lines or only part of one, because the pieces are printed back to back
// with no separator; the first two pieces form one line.
const char* const kHelpPieces[] = {
    "Image resize",
    " for " QUOR_PRODUCT_NAME "\n",
    "Compiled for " QUOR_TARGET_OS " [" QUOR_TARGET_ARCH "]\n",
    "\n",
    "Hardware Requirements\n",
    " - NVIDIA GeForce / Quadro / Tesla GPU with Compute Capability >= 5.0, NVIDIA drivers 528.02 or later."
    " For the latest NVIDIA drivers visit https://www.nvidia.com/Download/index.aspx\n",
    "\n",
    "\n",
    "Supported parameters\n",
    "Input and output\n",
    " -i <file> - input image, read by its content: PNG, JPEG, TIFF, BMP, PGM/PPM (8 or 16 bits), WebP, GIF,"
    " AVIF, HEIC/HEIF; the name must end in .png, .jpg, .jpeg, .tif, .tiff, .bmp, .ppm, .ppm16, .webp, .gif, .avif,"
    " .heic or .heif.\n",
    " -o <file> - output image, its type from its extension: .png, .jpg, .jpeg, .tif, .tiff, .bmp, .ppm, .webp or"
    " .avif (gray results are written as PGM).\n",
    " -i - - read the image from the standard input, its type from its content.\n",
    " -o - - write the result to the standard output in the input's type; -o png:- (jpg:, tif:, bmp:, ppm:, ...)"
    " in the type named. The report then goes to the error stream.\n",
    " -quality <1-100> - JPEG, lossy WebP and AVIF output quality, default is 90.\n",
    " -lossless - write WebP results lossless.\n",
    " -exactDecode - decode JPEG and WebP images whole; by default one with a small result is decoded at 1/2, 1/4 or 1/8.\n",
    " -maxPixels <n> - largest image read, in pixels, default is 250000000; 0 for no limit.\n",
    "Size and fit\n",
    " -outputWidth <width> - output image width in pixels.\n",
    " -outputHeight <height> - output image height in pixels; given alone, the width keeps the aspect ratio.\n",
    " -fit <inside|cover|pad> - with -outputWidth and -outputHeight: fit inside that size keeping the aspect ratio,"
    " cover it and crop the centre, or fit inside and pad to it with the background.\n",
    " -onlyShrink - an image already within the output size keeps its size and pixels.\n",
    " -background <r,g,b> - in the output's sample range: the background of -fit pad, default is 0,0,0, and the"
    " colour images with alpha are flattened onto for BMP, PGM/PPM and JPEG results, default is white.\n",
    "Colour and metadata\n",
    " -strip - write no colour profile and no Exif metadata; by default JPEG, PNG, TIFF and WebP results keep them.\n",
    " -toSRGB - convert the pixels from the embedded colour profile to sRGB and write no profile (reads CMYK JPEG).\n",
    "Folder mode\n",
    " -if <mask> - every file that matches the mask ('*' and '?' in its last part, letters in any case), or the"
    " files listed after it, instead of -i; -o is then a name pattern whose '*' becomes each image's position and"
    " '%s' its file name without the extension.\n",
    " -recursive - with a mask in quotes: walk the subfolders of its folder too (hidden folders and links to"
    " folders left out); '%s' then keeps each image's folders below the mask's, so -o \"thumbs/%s.jpg\" mirrors the"
    " tree, making the folders it needs.\n",
    " -maxWidth <width> -maxHeight <height> - the largest image of the folder, in pixels; without them, the largest"
    " sizes its files' headers give.\n",
    "Device, timing and report\n",
    " -d <device ID> - GPU device ID to work, default is 0.\n",
    " -info - time / performance output is on, default is off.\n",
    " -repeat <n> - resize every image n times, for timing; default is 1.\n",
    " -log <file> - write a trace of every SDK call to the file.\n",
    " -quiet - print nothing on success; warnings and failures still go to the error stream.\n",
    " -version - print the version and the executor, and end.\n",
    " -help - print this help, and end.\n",
    "\n",
    "Command line for image resize:\n",
    QUOR_PROGRAM " -i <input image> -o <output image> -outputWidth <width> -d <device ID> -info\n",
    "\n",
    "Example of command line for image resize on GPU:\n",
    "\t" QUOR_PROGRAM " -i test.ppm -o final.ppm -outputWidth 1024 -d 0 -info\n",
    "\t" QUOR_PROGRAM " -i test.ppm -o final.ppm -outputWidth 1024 -outputHeight 1024 -d 0 -info\n",
    "\t" QUOR_PROGRAM " -i test.ppm -o thumb.ppm -outputWidth 256 -outputHeight 256 -fit cover\n",
};

}  // namespace

void printHelp()
{
    // Each piece is passed as the argument of %s, not as the format itself, so a '%' in the text,
    // like the '%s' in the folder-mode lines, is printed as it stands instead of being read as a
    // conversion.
    for (const char* piece : kHelpPieces) std::printf("%s", piece);
}

}  // namespace quor_app
