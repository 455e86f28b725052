/*
 * Saves a result image with the writer its output extension selects. Channels, bytes per channel
 * and significant bits all come from the surface format. A PNM name whose letter disagrees with
 * the channel count is corrected in place, so the caller sees the name actually written.
 */
#include "app/imageio/ImageSaver.h"

#include <cctype>
#include <cstdio>

#include "app/FileTypes.h"
#include "app/imageio/BmpFile.h"
#include "app/imageio/PnmFile.h"
#include "app/imageio/TiffFile.h"
#include "core/SurfaceFormat.h"

namespace quor_app {

namespace {

// Turns ".ppm" into ".pgm" or back by replacing the middle letter of the
// extension, keeping its case.
void setPnmMiddleLetter(std::string& path, char lower)
{
    // The letter two past the last dot is the middle one, as in the 'p' of ".ppm". This is reached
    // only after hasExtension matched, so a dot exists.
    char& middle = path[path.rfind('.') + 2];
    middle = std::isupper(static_cast<unsigned char>(middle)) ? static_cast<char>(std::toupper(lower)) : lower;
}

quorStatus_t writerResult(bool saved)
{
    if (saved) return QUOR_OK;
    std::fputs("Could not save to file\n", stderr);
    return QUOR_IO_ERROR;
}

}  // namespace

quorStatus_t saveImage(std::string& outputPath, const uint8_t* data, quorSurfaceFormat_t format, uint32_t height,
                       uint32_t width, uint32_t pitch)
{
    const uint32_t channels = quor::channelCount(format);
    const auto bytesPerChannel = static_cast<uint32_t>(quor::bytesPerChannel(format));
    const uint32_t pnmBits = quor::bitsPerChannel(format);
    const char* path = outputPath.c_str();

    if (hasExtension(path, ".bmp")) {
        // The BMP writer takes only 8-bit samples, so 16-bit formats are refused before anything
        // is written.
        if (bytesPerChannel == 2) {
            std::fputs("BMP file is not support two byte per channel format.\n", stderr);
            return QUOR_UNSUPPORTED_FORMAT;
        }
        // saveBmp returns 0 for success while savePnm and saveTiff return non-zero, hence the
        // opposite comparisons.
        return writerResult(saveBmp(outputPath, data, channels, height, width, pitch) == 0);
    }
    if (hasExtension(path, ".ppm") || hasExtension(path, ".pgm")) {
        if (hasExtension(path, ".ppm") && channels == 1) {
            std::fputs("Unappropriate output file format. Set to PGM\n", stderr);
            setPnmMiddleLetter(outputPath, 'g');
        } else if (hasExtension(path, ".pgm") && channels != 1) {
            std::fputs("Unappropriate output file format. Set to PPM\n", stderr);
            setPnmMiddleLetter(outputPath, 'p');
        }
        // pnmBits sets the maxval; a 12-bit format is written with maxval 4095.
        return writerResult(savePnm(outputPath, data, width, pitch, height, pnmBits, channels) != 0);
    }
    if (hasExtension(path, ".tif") || hasExtension(path, ".tiff")) {
        return writerResult(saveTiff(outputPath, data, width, pitch, height, bytesPerChannel, channels) != 0);
    }
    std::fputs("Input file has inappropriate extension\n", stderr);
    return QUOR_UNSUPPORTED_FORMAT;
}

}  // namespace quor_app
