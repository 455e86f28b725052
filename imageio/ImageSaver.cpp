#include "imageio/ImageSaver.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <vector>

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

namespace {

// What saving an image of the format to outputPath asks of its writer: the
// pixels' description for it (data left to the caller), and how samples are
// fitted on the way (see saveImage).
struct SavePlan {
    const ImageFileType* type = nullptr;
    PixelsToSave image;
    bool flattens = false;
    uint32_t formatMax = 0;
    std::array<uint16_t, 3> background{};
};

// The plan, or the status of a refused combination after its message.
quorStatus_t planSave(const std::string& outputPath, quorSurfaceFormat_t format, uint32_t height, uint32_t width,
                      uint32_t pitch, const SaveSettings& settings, SavePlan& plan)
{
    plan.type = imageFileTypeOf(outputPath.c_str());
    if (plan.type == nullptr || plan.type->write == nullptr) {
        fileMessage("Input file has inappropriate extension\n");
        return QUOR_UNSUPPORTED_FORMAT;
    }
    PixelsToSave& image = plan.image;
    image.width = width;
    image.height = height;
    image.pitch = pitch;
    const quorSurfaceFormatInfo_t traits = formatTraits(format);
    image.channels = traits.channels;
    image.bytesPerSample = traits.bytesPerSample;
    // Formats beyond 16 bits (or no format) have no range here; every writer refuses them.
    const uint32_t bits = traits.bitsPerChannel;
    plan.formatMax = bits <= 16 ? (1u << bits) - 1 : 0;
    image.maxValue = settings.maxValue != 0 ? std::min(settings.maxValue, plan.formatMax) : plan.formatMax;
    image.quality = settings.quality;
    image.lossless = settings.lossless;
    image.metadata = settings.metadata;
    if (image.bytesPerSample == 2 && !plan.type->writesTwoByteSamples) {
        fileMessage("%s", plan.type->twoByteRefusal);
        return QUOR_UNSUPPORTED_FORMAT;
    }
    // A file type without alpha gets the image flattened, in the source's
    // range before it is fitted to the file's.
    plan.flattens = plan.formatMax != 0 && flattensAlpha(outputPath, format);
    const auto white = static_cast<uint16_t>(image.maxValue);
    plan.background = settings.flattenBackground.value_or(std::array<uint16_t, 3>{white, white, white});
    return QUOR_OK;
}

// How the samples of the image (flattened, when it is) are fitted to the
// file: a file that records the range gets it with the samples clamped to it
// (the writer clamps); any other file gets the range scaled to the full one
// of its sample size. Colour channels go in the order the file type wants.
// Sets the image's range to the file's; true when the rows need fitSamples
// to scaleTo with swapRedBlue.
bool planFit(const ImageFileType& type, PixelsToSave& image, uint32_t formatMax, bool blueFirst, uint32_t& scaleTo,
             bool& swapRedBlue)
{
    const uint32_t fullRange = image.bytesPerSample == 2 ? 65535 : 255;
    swapRedBlue = image.channels == 3 && blueFirst != type.writesBlueFirst;
    const bool rescale = !type.writesMaxValue && image.maxValue != fullRange;
    scaleTo = type.writesMaxValue ? image.maxValue : fullRange;
    const bool fits = formatMax != 0 && (swapRedBlue || rescale);
    if (fits && !type.writesMaxValue) image.maxValue = fullRange;
    return fits;
}

// An image written a band of rows at a time, fitted band by band.
class RowSaver : public ImageRowSaver {
public:
    RowSaver(std::unique_ptr<RowWriter> writer, PixelsToSave image, bool fits, uint32_t scaleTo, bool swapRedBlue)
        : writer_(std::move(writer)), image_(image), fits_(fits), scaleTo_(scaleTo), swapRedBlue_(swapRedBlue)
    {
    }

    quorStatus_t write(const uint8_t* rows, uint32_t pitch, uint32_t count) override
    {
        std::vector<uint8_t> fitted;
        if (fits_) {
            PixelsToSave band = image_;
            band.data = rows;
            band.pitch = pitch;
            band.height = count;
            fitted = fitSamples(band, scaleTo_, swapRedBlue_);
            rows = fitted.data();
        }
        return writer_->write(rows, pitch, count) ? QUOR_OK : failed();
    }

    quorStatus_t commit() override { return writer_->commit() ? QUOR_OK : failed(); }

private:
    static quorStatus_t failed()
    {
        fileMessage("Could not save to file\n");
        return QUOR_IO_ERROR;
    }

    std::unique_ptr<RowWriter> writer_;
    // Its original range, which the samples are fitted from.
    const PixelsToSave image_;
    const bool fits_;
    const uint32_t scaleTo_;
    const bool swapRedBlue_;
};

}  // namespace

bool savesByRows(const std::string& outputPath, quorSurfaceFormat_t format)
{
    const ImageFileType* type = imageFileTypeOf(outputPath.c_str());
    return type != nullptr && type->openWriter != nullptr && !flattensAlpha(outputPath, format);
}

quorStatus_t openImageRowSaver(std::string& outputPath, quorSurfaceFormat_t format, uint32_t height, uint32_t width,
                               uint32_t pitch, const SaveSettings& settings, std::unique_ptr<ImageRowSaver>& saver)
{
    SavePlan plan;
    if (const quorStatus_t s = planSave(outputPath, format, height, width, pitch, settings, plan); s != QUOR_OK)
        return s;
    if (plan.type->openWriter == nullptr || plan.flattens) return QUOR_UNSUPPORTED_FORMAT;
    PixelsToSave& image = plan.image;
    if (plan.type->write == savePnm) matchPnmName(outputPath, image.channels);
    const PixelsToSave source = image;
    uint32_t scaleTo = 0;
    bool swapRedBlue = false;
    const bool fits = planFit(*plan.type, image, plan.formatMax, settings.blueFirst, scaleTo, swapRedBlue);
    std::unique_ptr<RowWriter> writer;
    if (plan.type->openWriter(outputPath, image, writer) != QUOR_OK) {
        fileMessage("Could not save to file\n");
        return QUOR_IO_ERROR;
    }
    saver = std::make_unique<RowSaver>(std::move(writer), source, fits, scaleTo, swapRedBlue);
    return QUOR_OK;
}

quorStatus_t saveImage(std::string& outputPath, const uint8_t* data, quorSurfaceFormat_t format, uint32_t height,
                       uint32_t width, uint32_t pitch, const SaveSettings& settings)
{
    SavePlan plan;
    if (const quorStatus_t s = planSave(outputPath, format, height, width, pitch, settings, plan); s != QUOR_OK)
        return s;
    PixelsToSave& image = plan.image;
    image.data = data;
    FlattenedImage flattened;
    if (image.data != nullptr && plan.flattens) {
        flattened = flattenAlpha(image, plan.background);
        image.data = flattened.rows.data();
        image.pitch = flattened.pitch;
        image.channels = flattened.channels;
    }
    if (plan.type->write == savePnm) matchPnmName(outputPath, image.channels);

    const PixelsToSave source = image;
    uint32_t scaleTo = 0;
    bool swapRedBlue = false;
    std::vector<uint8_t> fitted;
    if (planFit(*plan.type, image, plan.formatMax, settings.blueFirst, scaleTo, swapRedBlue) &&
        image.data != nullptr) {
        fitted = fitSamples(source, scaleTo, swapRedBlue);
        image.data = fitted.data();
    }

    const quorStatus_t status = plan.type->write(outputPath, image);
    if (status != QUOR_OK) fileMessage("Could not save to file\n");
    return status == QUOR_OK ? QUOR_OK : QUOR_IO_ERROR;
}

}  // namespace quor_io
