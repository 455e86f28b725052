/*
 * Converts decoded pixels from the colours of their embedded ICC profile into sRGB with Little
 * CMS. layoutsOf derives, from the image's bits, channels, alpha and maxValue, the lcms2 pixel
 * formats and the colour space the profile must describe. convertToSrgb opens the profile and
 * checks its space. It then builds a transform either to sRGB or to gray on the sRGB curve, and
 * runs it row by row into a new buffer. That buffer replaces the image's data only once every step
 * has succeeded.
 */
#include "imageio/ColourProfile.h"

#include <lcms2.h>

#include <memory>
#include <optional>

#include "imageio/FileMessages.h"

namespace quor_io {

namespace {

using Profile = std::unique_ptr<void, decltype(&cmsCloseProfile)>;
using Transform = std::unique_ptr<void, decltype(&cmsDeleteTransform)>;

// Gray on the sRGB tone curve, the gray every viewer assumes.
Profile srgbGray()
{
    // Parameters of lcms2's type-4 curve, Y = (aX + b)^g above d and cX below: g 2.4, a 1/1.055, b
    // 0.055/1.055, c 1/12.92, d 0.04045.
    const cmsFloat64Number srgbCurve[] = {2.4, 1.0 / 1.055, 0.055 / 1.055, 1.0 / 12.92, 0.04045};
    const std::unique_ptr<cmsToneCurve, decltype(&cmsFreeToneCurve)> curve(
        cmsBuildParametricToneCurve(nullptr, 4, srgbCurve), &cmsFreeToneCurve);
    // An empty profile makes convertToSrgb skip the transform and report the profile unusable.
    if (!curve) return Profile(nullptr, &cmsCloseProfile);
    return Profile(cmsCreateGrayProfile(cmsD50_xyY(), curve.get()), &cmsCloseProfile);
}

// The lcms2 layouts of the pixels before and after, and the colour space the
// profile must describe; nothing for pixels it does not convert.
struct Layouts {
    cmsUInt32Number input;
    cmsUInt32Number output;
    cmsColorSpaceSignature space;
    // Differs from the input channel count only for CMYK, where 4 channels become 3.
    uint32_t outputChannels;
};

std::optional<Layouts> layoutsOf(const LoadedPixels& image)
{
    const bool sixteen = image.bits > 8;
    // Only samples spanning their full width are converted; for example, 16-bit samples with
    // maxValue 4095 get no layout.
    if (image.maxValue != (sixteen ? 65535u : 255u)) return std::nullopt;
    const cmsUInt32Number gray = sixteen ? cmsUInt32Number{TYPE_GRAY_16} : cmsUInt32Number{TYPE_GRAY_8};
    const cmsUInt32Number rgb = sixteen ? cmsUInt32Number{TYPE_RGB_16} : cmsUInt32Number{TYPE_RGB_8};
    // Adobe's writers store CMYK inverted, 0 for full ink.
    const cmsUInt32Number cmyk = image.invertedCmyk ? cmsUInt32Number{TYPE_CMYK_8_REV} : cmsUInt32Number{TYPE_CMYK_8};
    // Alpha is carried over as it is (cmsFLAGS_COPY_ALPHA).
    if (image.alpha) {
        const cmsUInt32Number grayAlpha = sixteen ? cmsUInt32Number{TYPE_GRAYA_16} : cmsUInt32Number{TYPE_GRAYA_8};
        const cmsUInt32Number rgba = sixteen ? cmsUInt32Number{TYPE_RGBA_16} : cmsUInt32Number{TYPE_RGBA_8};
        if (image.channels == 2) return Layouts{grayAlpha, grayAlpha, cmsSigGrayData, 2};
        if (image.channels == 4) return Layouts{rgba, rgba, cmsSigRgbData, 4};
        // Alpha with 1 or 3 channels has no matching layout.
        return std::nullopt;
    }
    switch (image.channels) {
    case 1: return Layouts{gray, gray, cmsSigGrayData, 1};
    case 3: return Layouts{rgb, rgb, cmsSigRgbData, 3};
    case 4:
        // Only 8-bit CMYK is converted, and it comes out as 8-bit RGB.
        if (sixteen) return std::nullopt;
        return Layouts{cmyk, TYPE_RGB_8, cmsSigCmykData, 3};
    default: return std::nullopt;
    }
}

}  // namespace

bool convertToSrgb(LoadedPixels& image, const std::vector<uint8_t>& profile)
{
    const std::optional<Layouts> layouts = layoutsOf(image);
    const Profile source(cmsOpenProfileFromMem(profile.data(), static_cast<cmsUInt32Number>(profile.size())),
                         &cmsCloseProfile);
    // Also refuses a profile whose space does not match the pixels, for example an RGB profile on
    // gray samples.
    if (!layouts || !source || cmsGetColorSpace(source.get()) != layouts->space) {
        fileMessage("Colour profile does not describe the image's pixels: colours left unconverted\n");
        return false;
    }
    const Profile target = layouts->space == cmsSigGrayData ? srgbGray()
                                                            : Profile(cmsCreate_sRGBProfile(), &cmsCloseProfile);
    const Transform transform(target ? cmsCreateTransform(source.get(), layouts->input, target.get(),
                                                          layouts->output, INTENT_PERCEPTUAL, cmsFLAGS_COPY_ALPHA)
                                     : nullptr,
                              &cmsDeleteTransform);
    if (!transform) {
        fileMessage("Colour profile cannot be used for a conversion: colours left unconverted\n");
        return false;
    }
    const uint32_t bytesPerSample = image.bits > 8 ? 2 : 1;
    const uint32_t channels = layouts->outputChannels;
    // The pitch is computed for the output channel count, so CMYK rows shrink from 4 to 3 samples
    // a pixel.
    const std::optional<uint32_t> pitch = imagePitch(image.width, image.height, channels, bytesPerSample);
    if (!pitch) {
        fileMessage("Image of %u x %u pixels is too large to convert\n", image.width, image.height);
        return false;
    }
    ImageBuffer converted = allocateImage(*pitch, image.height);
    const uint32_t rowBytes = image.width * channels * bytesPerSample;
    for (uint32_t y = 0; y < image.height; ++y) {
        uint8_t* row = converted.get() + uint64_t{y} * *pitch;
        // Source rows advance by the old pitch and converted rows by the new one.
        cmsDoTransform(transform.get(), image.data.get() + uint64_t{y} * image.pitch, row, image.width);
        clearRowPadding(row, rowBytes, *pitch);
    }
    // The image is changed only here; every earlier return leaves it untouched.
    image.data = std::move(converted);
    image.pitch = *pitch;
    image.channels = channels;
    // The pixels are now RGB, so the CMYK inversion flag no longer applies.
    image.invertedCmyk = false;
    return true;
}

}  // namespace quor_io
