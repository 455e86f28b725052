/*
 * Converts between an interleaved 8-bit image and one 16-bit plane per channel, one sample at a
 * time through lanczos::widenSample and narrowSample. forRowBlocks splits the rows into blocks,
 * and each row is handled on its own.
 */
#include "native/WideSamples.h"

#include "lanczos/WideSamples.h"
#include "native/RowBlocks.h"

namespace quor::native {

void widenSamples(const Plane& source, uint32_t channels, const Plane planes[])
{
    // The row size is multiplied in size_t, so a wide row times the channel count cannot wrap 32
    // bits.
    forRowBlocks(source.height, size_t{source.width} * channels * 3, [&](uint32_t begin, uint32_t end) {
        for (uint32_t y = begin; y < end; ++y) {
            const uint8_t* row = source.row<const uint8_t>(y);
            for (uint32_t c = 0; c < channels; ++c) {
                uint16_t* out = planes[c].row<uint16_t>(y);
                // Sample c of pixel x is at byte x * channels + c. With 3 channels, pixel 2's
                // channel 1 is byte 7, stored at planes[1] index 2.
                for (uint32_t x = 0; x < source.width; ++x) out[x] = lanczos::widenSample(row[size_t{x} * channels + c]);
            }
        }
    });
}

void narrowSamples(const Plane planes[], uint32_t channels, const Plane& destination)
{
    forRowBlocks(destination.height, size_t{destination.width} * channels * 3, [&](uint32_t begin, uint32_t end) {
        for (uint32_t y = begin; y < end; ++y) {
            uint8_t* row = destination.row<uint8_t>(y);
            for (uint32_t c = 0; c < channels; ++c) {
                const uint16_t* in = planes[c].row<const uint16_t>(y);
                // Only width * channels bytes of each destination row are written, and any bytes
                // beyond that in the pitch are left as they were.
                for (uint32_t x = 0; x < destination.width; ++x)
                    row[size_t{x} * channels + c] = lanczos::narrowSample(in[x]);
            }
        }
    });
}

}  // namespace quor::native
