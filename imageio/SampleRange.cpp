#include "imageio/SampleRange.h"

#include <algorithm>
#include <utility>

#include "imageio/LittleEndian.h"

namespace quor_io {

std::vector<uint8_t> fitSamples(const PixelsToSave& image, uint32_t scaleTo, bool swapRedBlue)
{
    const uint32_t bytes = image.bytesPerSample;
    const uint64_t samplesPerRow = uint64_t{image.width} * image.channels;
    std::vector<uint8_t> rows(static_cast<size_t>(uint64_t{image.pitch} * image.height), 0);
    const uint64_t maxValue = std::max(image.maxValue, 1u);
    // A range kept as it is needs no division per sample (a swap of red and blue alone).
    const bool keepsRange = scaleTo == maxValue;
    std::vector<uint32_t> row(samplesPerRow);
    for (uint32_t y = 0; y < image.height; ++y) {
        const uint8_t* source = image.data + uint64_t{y} * image.pitch;
        uint8_t* target = rows.data() + uint64_t{y} * image.pitch;
        for (uint64_t i = 0; i < samplesPerRow; ++i) {
            const uint64_t sample = std::min<uint64_t>(bytes == 2 ? readLe16(source + 2 * i) : source[i], maxValue);
            row[i] = static_cast<uint32_t>(keepsRange ? sample : (sample * scaleTo + maxValue / 2) / maxValue);
        }
        if (swapRedBlue && image.channels == 3)
            for (uint64_t i = 0; i < samplesPerRow; i += 3) std::swap(row[i], row[i + 2]);
        for (uint64_t i = 0; i < samplesPerRow; ++i) {
            if (bytes == 2)
                writeLe16(target + 2 * i, static_cast<uint16_t>(row[i]));
            else
                target[i] = static_cast<uint8_t>(row[i]);
        }
    }
    return rows;
}

}  // namespace quor_io
