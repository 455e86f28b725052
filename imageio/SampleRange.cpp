#include "imageio/SampleRange.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "imageio/LittleEndian.h"

namespace quor_io {

namespace {

// What every value of a sample type becomes: clamped to maxValue, then
// scaled to 0..scaleTo and rounded. Made once per image, it leaves one
// look-up per sample instead of a division.
std::vector<uint16_t> fitTable(uint32_t bytesPerSample, uint32_t maxValue, uint32_t scaleTo)
{
    std::vector<uint16_t> table(bytesPerSample == 2 ? 65536 : 256);
    for (size_t value = 0; value < table.size(); ++value) {
        const uint64_t sample = std::min<uint64_t>(value, maxValue);
        table[value] = static_cast<uint16_t>((sample * scaleTo + maxValue / 2) / maxValue);
    }
    return table;
}

}  // namespace

std::vector<uint8_t> fitSamples(const PixelsToSave& image, uint32_t scaleTo, bool swapRedBlue)
{
    const uint32_t bytes = image.bytesPerSample;
    const size_t samplesPerRow = size_t{image.width} * image.channels;
    const size_t rowBytes = samplesPerRow * bytes;
    std::vector<uint8_t> rows(static_cast<size_t>(uint64_t{image.pitch} * image.height), 0);
    const uint32_t maxValue = std::max(image.maxValue, 1u);
    const uint32_t typeMax = bytes == 2 ? 65535 : 255;
    // Samples of the type's full range kept as they are: the rows are copied.
    const bool keepsSamples = maxValue >= typeMax && scaleTo == maxValue;
    const std::vector<uint16_t> table = keepsSamples ? std::vector<uint16_t>{} : fitTable(bytes, maxValue, scaleTo);
    const bool swaps = swapRedBlue && image.channels == 3;
    for (uint32_t y = 0; y < image.height; ++y) {
        const uint8_t* source = image.data + uint64_t{y} * image.pitch;
        uint8_t* target = rows.data() + uint64_t{y} * image.pitch;
        if (keepsSamples)
            std::memcpy(target, source, rowBytes);
        else if (bytes == 2)
            for (size_t i = 0; i < samplesPerRow; ++i) writeLe16(target + 2 * i, table[readLe16(source + 2 * i)]);
        else
            for (size_t i = 0; i < samplesPerRow; ++i) target[i] = static_cast<uint8_t>(table[source[i]]);
        if (swaps)
            for (size_t i = 0; i < rowBytes; i += 3 * bytes)
                std::swap_ranges(target + i, target + i + bytes, target + i + 2 * bytes);
    }
    return rows;
}

}  // namespace quor_io
