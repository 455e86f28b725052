// One image in host memory, as the readers fill it and the run consumes it.
#pragma once

#include <cstdint>
#include <string>

#include "imageio/ImageBuffer.h"
#include "imageio/ImageMetadata.h"
#include "quorsdk.h"

namespace quor_io {

// The SDK's traits of a pixel format; all zero for a value outside the enumeration.
inline quorSurfaceFormatInfo_t formatTraits(quorSurfaceFormat_t format)
{
    quorSurfaceFormatInfo_t info{};
    if (quorGetSurfaceFormatInfo(format, &info) != QUOR_OK) return quorSurfaceFormatInfo_t{};
    return info;
}

struct HostImage {
    std::string inputFileName;
    std::string outputFileName;
    ImageBuffer data;  // height rows of pitch bytes, top row first
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t pitch = 0;
    uint32_t bitsPerChannel = 8;  // significant bits of each sample
    quorSurfaceFormat_t surfaceFmt = QUOR_I8;
    bool isRaw = false;  // read from a headerless ".raw" file
    // The largest sample value of the file (a PNM maxval; else the full range
    // of its samples): results are clamped to it and keep it when saved.
    uint32_t maxValue = 255;
    // The upright size of the file's image, and the denominator the reader
    // decoded it at (width and height are this size divided by it, rounded
    // up): the result is sized from the full size.
    uint32_t fullWidth = 0;
    uint32_t fullHeight = 0;
    uint32_t scaleDenominator = 1;
    // The file's profile and Exif block, for the result.
    ImageMetadata metadata;
};

}  // namespace quor_io
