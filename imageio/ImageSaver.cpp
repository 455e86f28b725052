#include "imageio/ImageSaver.h"

#include <algorithm>
#include <cctype>

#include "imageio/AlphaFlatten.h"
#include "imageio/FileMessages.h"
#include "imageio/HostImage.h"
#include "imageio/ImageFileTypes.h"
#include "imageio/PnmFile.h"
#include "imageio/SampleRange.h"

namespace quor_io {

namespace {

// Turns ".ppm" into ".pgm" or back by replacing the middle letter of the
// extension, keeping its case.
void setPnmMiddleLetter(std::string& path, char lower)
{
    char& middle = path[path.rfind('.') + 2];
    middle = std::isupper(static_cast<unsigned char>(middle)) ? static_cast<char>(std::toupper(lower)) : lower;
}

// A PNM name follows the channel count: ".ppm" for colour, ".pgm" for gray.
void matchPnmName(std::string& path, uint32_t channels)
{
    if (hasExtension(path.c_str(), ".ppm") && channels == 1) {
        fileMessage("Unappropriate output file format. Set to PGM\n");
        setPnmMiddleLetter(path, 'g');
    } else if (hasExtension(path.c_str(), ".pgm") && channels != 1) {
        fileMessage("Unappropriate output file format. Set to PPM\n");
        setPnmMiddleLetter(path, 'p');
    }
}

}  // namespace

bool flattensAlpha(const std::string& outputPath, quorSurfaceFormat_t format)
{
    const ImageFileType* type = imageFileTypeOf(outputPath.c_str());
    return type != nullptr && !type->holdsAlpha && formatTraits(format).hasAlpha != 0;
}

quorStatus_t saveImage(std::string& outputPath, const uint8_t* data, quorSurfaceFormat_t format, uint32_t height,
                       uint32_t width, uint32_t pitch, const SaveSettings& settings)
{
    const ImageFileType* type = imageFileTypeOf(outputPath.c_str());
    if (type == nullptr || type->write == nullptr) {
        fileMessage("Input file has inappropriate extension\n");
        return QUOR_UNSUPPORTED_FORMAT;
    }
    PixelsToSave image;
    image.data = data;
    image.width = width;
    image.height = height;
    image.pitch = pitch;
    const quorSurfaceFormatInfo_t traits = formatTraits(format);
    image.channels = traits.channels;
    image.bytesPerSample = traits.bytesPerSample;
    // Formats beyond 16 bits (or no format) have no range here; every writer refuses them.
    const uint32_t bits = traits.bitsPerChannel;
    const uint32_t formatMax = bits <= 16 ? (1u << bits) - 1 : 0;
    image.maxValue = settings.maxValue != 0 ? std::min(settings.maxValue, formatMax) : formatMax;
    image.quality = settings.quality;
    image.lossless = settings.lossless;
    image.metadata = settings.metadata;
    if (image.bytesPerSample == 2 && !type->writesTwoByteSamples) {
        fileMessage("%s", type->twoByteRefusal);
        return QUOR_UNSUPPORTED_FORMAT;
    }
    // A file type without alpha gets the image flattened, in the source's
    // range before it is fitted to the file's.
    FlattenedImage flattened;
    if (image.data != nullptr && formatMax != 0 && flattensAlpha(outputPath, format)) {
        const auto white = static_cast<uint16_t>(image.maxValue);
        flattened = flattenAlpha(image, settings.flattenBackground.value_or(std::array<uint16_t, 3>{white, white, white}));
        image.data = flattened.rows.data();
        image.pitch = flattened.pitch;
        image.channels = flattened.channels;
    }
    if (type->write == savePnm) matchPnmName(outputPath, image.channels);

    // A file that records the range gets it with the samples clamped to it (the
    // writer clamps); any other file gets the range scaled to the full one of
    // its sample size. Colour channels go in the order the file type wants.
    const uint32_t fullRange = image.bytesPerSample == 2 ? 65535 : 255;
    const bool swapRedBlue = image.channels == 3 && settings.blueFirst != type->writesBlueFirst;
    const bool rescale = !type->writesMaxValue && image.maxValue != fullRange;
    std::vector<uint8_t> fitted;
    if (image.data != nullptr && formatMax != 0 && (swapRedBlue || rescale)) {
        fitted = fitSamples(image, type->writesMaxValue ? image.maxValue : fullRange, swapRedBlue);
        image.data = fitted.data();
        if (!type->writesMaxValue) image.maxValue = fullRange;
    }

    const quorStatus_t status = type->write(outputPath, image);
    if (status != QUOR_OK) fileMessage("Could not save to file\n");
    return status == QUOR_OK ? QUOR_OK : QUOR_IO_ERROR;
}

}  // namespace quor_io
