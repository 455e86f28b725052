// Metadata the tests make themselves: ICC profiles built with Little CMS,
// Exif blocks of either byte order, and JPEG files with segments spliced in.
#pragma once

#include <lcms2.h>

#include <cstdint>
#include <string>
#include <vector>

#include "imageio/TestFiles.h"

namespace quor_test {

// The profile's bytes, as a file embeds them; the profile is closed.
inline std::vector<uint8_t> savedProfile(cmsHPROFILE profile)
{
    cmsUInt32Number size = 0;
    cmsSaveProfileToMem(profile, nullptr, &size);
    std::vector<uint8_t> bytes(size);
    cmsSaveProfileToMem(profile, bytes.data(), &size);
    cmsCloseProfile(profile);
    return bytes;
}

// A wide-gamut RGB profile: Adobe RGB (1998) primaries, D65 white, gamma 2.2.
inline std::vector<uint8_t> wideRgbProfile()
{
    cmsCIExyY white{};
    cmsWhitePointFromTemp(&white, 6504);
    const cmsCIExyYTRIPLE primaries = {{0.64, 0.33, 1.0}, {0.21, 0.71, 1.0}, {0.15, 0.06, 1.0}};
    cmsToneCurve* gamma = cmsBuildGamma(nullptr, 2.19921875);
    cmsToneCurve* curves[3] = {gamma, gamma, gamma};
    cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
    cmsFreeToneCurve(gamma);
    return savedProfile(profile);
}

// A gray profile of gamma 1.8 (the old Macintosh gray).
inline std::vector<uint8_t> grayProfile()
{
    cmsToneCurve* gamma = cmsBuildGamma(nullptr, 1.8);
    cmsHPROFILE profile = cmsCreateGrayProfile(cmsD50_xyY(), gamma);
    cmsFreeToneCurve(gamma);
    return savedProfile(profile);
}

// A CMYK input profile: naive ink subtraction (RGB = (1 - C)(1 - K) ...) in
// sRGB, sampled into a 5-point table to Lab.
inline std::vector<uint8_t> cmykProfile()
{
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
    cmsHTRANSFORM toLab = cmsCreateTransform(srgb, TYPE_RGB_DBL, lab, TYPE_Lab_16, INTENT_RELATIVE_COLORIMETRIC, 0);
    cmsHPROFILE profile = cmsCreateProfilePlaceholder(nullptr);
    cmsSetProfileVersion(profile, 2.1);
    cmsSetDeviceClass(profile, cmsSigInputClass);
    cmsSetColorSpace(profile, cmsSigCmykData);
    cmsSetPCS(profile, cmsSigLabData);
    cmsPipeline* pipeline = cmsPipelineAlloc(nullptr, 4, 3);
    cmsStage* table = cmsStageAllocCLut16bit(nullptr, 5, 4, 3, nullptr);
    cmsStageSampleCLut16bit(
        table,
        [](const cmsUInt16Number in[], cmsUInt16Number out[], void* cargo) -> cmsInt32Number {
            const double k = 1 - in[3] / 65535.0;
            const double rgb[3] = {(1 - in[0] / 65535.0) * k, (1 - in[1] / 65535.0) * k, (1 - in[2] / 65535.0) * k};
            cmsDoTransform(static_cast<cmsHTRANSFORM>(cargo), rgb, out, 1);
            return TRUE;
        },
        toLab, 0);
    cmsPipelineInsertStage(pipeline, cmsAT_END, table);
    cmsWriteTag(profile, cmsSigAToB0Tag, pipeline);
    cmsWriteTag(profile, cmsSigMediaWhitePointTag, cmsD50_XYZ());
    cmsPipelineFree(pipeline);
    std::vector<uint8_t> bytes = savedProfile(profile);
    cmsDeleteTransform(toLab);
    cmsCloseProfile(lab);
    cmsCloseProfile(srgb);
    return bytes;
}

// Pixels converted from profile to sRGB as Little CMS does it alone (gray to
// gray on the sRGB curve), in the layouts given.
// Empty when Little CMS cannot make the transform.
inline std::vector<uint8_t> convertWithLcms(const std::vector<uint8_t>& pixels, size_t count,
                                            const std::vector<uint8_t>& profile, cmsUInt32Number inputType,
                                            cmsUInt32Number outputType, size_t outputBytesPerPixel)
{
    cmsHPROFILE source = cmsOpenProfileFromMem(profile.data(), static_cast<cmsUInt32Number>(profile.size()));
    cmsHPROFILE target = nullptr;
    if (T_CHANNELS(outputType) == 1) {
        const cmsFloat64Number curve[] = {2.4, 1.0 / 1.055, 0.055 / 1.055, 1.0 / 12.92, 0.04045};
        cmsToneCurve* srgbCurve = cmsBuildParametricToneCurve(nullptr, 4, curve);
        target = cmsCreateGrayProfile(cmsD50_xyY(), srgbCurve);
        cmsFreeToneCurve(srgbCurve);
    } else {
        target = cmsCreate_sRGBProfile();
    }
    cmsHTRANSFORM transform = cmsCreateTransform(source, inputType, target, outputType, INTENT_PERCEPTUAL, 0);
    std::vector<uint8_t> converted;
    if (transform != nullptr) {
        converted.resize(count * outputBytesPerPixel);
        cmsDoTransform(transform, pixels.data(), converted.data(), static_cast<cmsUInt32Number>(count));
        cmsDeleteTransform(transform);
    }
    cmsCloseProfile(target);
    cmsCloseProfile(source);
    return converted;
}

// Bytes written in either TIFF byte order.
class TiffBytes {
public:
    explicit TiffBytes(bool little) : little_(little) {}
    void u16(size_t at, uint32_t value) { put(at, value, 2); }
    void u32(size_t at, uint32_t value) { put(at, value, 4); }
    void text(size_t at, const std::string& value)
    {
        std::copy(value.begin(), value.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
    }
    // A directory entry at `at`: tag, type, count, value or offset (a SHORT in the first two bytes).
    void entry(size_t at, uint32_t tag, uint32_t type, uint32_t count, uint32_t value)
    {
        u16(at, tag);
        u16(at + 2, type);
        u32(at + 4, count);
        if (type == 3 && count == 1) {
            u32(at + 8, 0);
            u16(at + 8, value);
        } else {
            u32(at + 8, value);
        }
    }
    std::vector<uint8_t> bytes;

private:
    void put(size_t at, uint32_t value, int size)
    {
        for (int i = 0; i < size; ++i)
            bytes[at + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> 8 * (little_ ? i : size - 1 - i));
    }
    bool little_;
};

constexpr char kCameraMake[] = "QuorCam";
constexpr char kDateTime[] = "2024:05:06 07:08:09";
constexpr char kThumbnail[] = "THUMBNAIL-BYTES-0123456789";

// How the Exif block of exifBlock is damaged.
enum class ExifDamage { None, MakeOutOfRange, DirectoryLoop, TruncatedDirectory, BadHeader, UnknownType };

// An Exif block (a TIFF structure): the first directory with Make, the
// orientation, DateTime and a pointer to an Exif directory (DateTimeOriginal),
// then a second directory with a thumbnail. With a maker note, the Exif
// directory (at 200) also names one at kMakerNoteAt whose first word is an
// absolute offset into the block, as some cameras write them.
constexpr uint32_t kMakerNoteAt = 240;
inline std::vector<uint8_t> exifBlock(bool little, uint32_t orientation, ExifDamage damage = ExifDamage::None,
                                      bool makerNote = false)
{
    TiffBytes tiff(little);
    tiff.bytes.assign(200, 0);
    tiff.text(0, little ? "II" : "MM");
    tiff.u16(2, damage == ExifDamage::BadHeader ? 43 : 42);
    tiff.u32(4, 8);
    // The first directory: 4 entries at 8, its data from 62.
    tiff.u16(8, 4);
    tiff.entry(10, 0x010F, damage == ExifDamage::UnknownType ? 99 : 2, sizeof kCameraMake,
               damage == ExifDamage::MakeOutOfRange ? 196 : 62);
    tiff.entry(22, 0x0112, 3, 1, orientation);
    tiff.entry(34, 0x0132, 2, sizeof kDateTime, 70);
    tiff.entry(46, 0x8769, 4, 1, damage == ExifDamage::DirectoryLoop ? 8 : 90);
    tiff.u32(58, 110);  // the second directory
    tiff.text(62, std::string(kCameraMake, sizeof kCameraMake));
    tiff.text(70, std::string(kDateTime, sizeof kDateTime));
    // The Exif directory: DateTimeOriginal.
    tiff.u16(90, 1);
    tiff.entry(92, 0x9003, 2, sizeof kDateTime, 70);
    // The second directory: the thumbnail's offset and length.
    tiff.u16(110, 2);
    tiff.entry(112, 0x0201, 4, 1, 140);
    tiff.entry(124, 0x0202, 4, 1, sizeof kThumbnail);
    tiff.text(140, kThumbnail);
    if (makerNote) {
        tiff.bytes.resize(kMakerNoteAt + 16, 0);
        tiff.u32(54, 200);
        tiff.u16(200, 2);
        tiff.entry(202, 0x9003, 2, sizeof kDateTime, 70);
        tiff.entry(214, 0x927C, 7, 16, kMakerNoteAt);
        tiff.u32(kMakerNoteAt, kMakerNoteAt + 4);
        tiff.text(kMakerNoteAt + 4, "MAKERNOTE12");
    }
    if (damage == ExifDamage::TruncatedDirectory) tiff.bytes.resize(40);
    return tiff.bytes;
}

// A JPEG segment: marker, big-endian length, body.
inline std::vector<uint8_t> jpegSegment(uint8_t marker, const std::vector<uint8_t>& body)
{
    const size_t length = body.size() + 2;
    std::vector<uint8_t> segment = {0xFF, marker, static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length)};
    segment.insert(segment.end(), body.begin(), body.end());
    return segment;
}

inline std::vector<uint8_t> exifSegment(const std::vector<uint8_t>& tiff)
{
    std::vector<uint8_t> body = {'E', 'x', 'i', 'f', 0, 0};
    body.insert(body.end(), tiff.begin(), tiff.end());
    return jpegSegment(0xE1, body);
}

// An APP2 segment with piece `sequence` of `count` of a profile.
inline std::vector<uint8_t> iccSegment(uint8_t sequence, uint8_t count, const uint8_t* data, size_t size)
{
    std::vector<uint8_t> body = {'I', 'C', 'C', '_', 'P', 'R', 'O', 'F', 'I', 'L', 'E', 0, sequence, count};
    body.insert(body.end(), data, data + size);
    return jpegSegment(0xE2, body);
}

// The JPEG file with segments put right after its start marker.
inline void spliceIntoJpeg(const std::string& path, const std::vector<std::vector<uint8_t>>& segments)
{
    std::vector<uint8_t> file = bytesOf(readFile(path));
    std::vector<uint8_t> spliced(file.begin(), file.begin() + 2);
    for (const auto& segment : segments) spliced.insert(spliced.end(), segment.begin(), segment.end());
    spliced.insert(spliced.end(), file.begin() + 2, file.end());
    writeFile(path, spliced);
}

// What Pillow finds in a file: its profile (empty for none) and, from its Exif
// block, Make, DateTime and the orientation (0 when absent).
struct PillowMetadata {
    std::vector<uint8_t> profile;
    std::string make, dateTime;
    int orientation = 0;
    bool hasExif = false;
};

inline PillowMetadata metadataWithPillow(const std::string& path)
{
    const char* script =
        "import sys\n"
        "from PIL import Image\n"
        "im = Image.open(sys.argv[1])\n"
        "im.load()\n"
        "p = im.info.get('icc_profile') or b''\n"
        "print(p.hex() or '-')\n"
        "e = im.getexif()\n"
        "print(1 if len(e) else 0, e.get(0x0112, 0))\n"
        "print(str(e.get(0x010F, '-')).replace(' ', '_'))\n"
        "print(str(e.get(0x0132, '-')).replace(' ', '_'))\n";
    const ProgramResult result = runProgram("/usr/bin/python3", {"-c", script, path});
    std::istringstream in(result.out);
    PillowMetadata found;
    std::string hex;
    int hasExif = 0;
    in >> hex >> hasExif >> found.orientation >> found.make >> found.dateTime;
    found.hasExif = hasExif != 0;
    for (size_t i = 0; hex != "-" && i + 1 < hex.size(); i += 2)
        found.profile.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return found;
}

}  // namespace quor_test
