/*
 * Checks a host image's size before allocation and allocates it. imagePitch bounds the pitch and
 * the whole image to 32 bits, hasBytes measures what a stream still holds, and allocateImage takes
 * the buffer from the SDK's host memory.
 */
#include "imageio/ImageBuffer.h"

#include <limits>

namespace quor_io {

std::optional<uint32_t> imagePitch(uint64_t width, uint64_t height, uint32_t channels, uint32_t bytesPerSample)
{
    constexpr uint64_t kLimit = std::numeric_limits<uint32_t>::max();
    constexpr uint64_t kAlignment = kRowAlignment;
    if (width == 0 || height == 0 || channels == 0 || bytesPerSample == 0) return std::nullopt;
    // Each factor is checked before it is multiplied in, so no product can wrap.
    if (width > kLimit || height > kLimit) return std::nullopt;
    const uint64_t rowBytes = width * channels * bytesPerSample;
    // Rounds up to the alignment: 3 pixels of 3 one-byte samples give 9 bytes, padded to a pitch
    // of 12.
    const uint64_t pitch = (rowBytes + kAlignment - 1) / kAlignment * kAlignment;
    if (pitch > kLimit || pitch * height > kLimit) return std::nullopt;
    return static_cast<uint32_t>(pitch);
}

bool hasBytes(std::istream& in, uint64_t count)
{
    const std::istream::pos_type position = in.tellg();
    // A failed stream reports position -1, so it counts as holding nothing.
    if (position < 0 || !in.seekg(0, std::ios::end)) return false;
    const std::istream::pos_type end = in.tellg();
    // Returns to the starting point so the caller reads on from there.
    in.seekg(position);
    return end >= position && static_cast<uint64_t>(end - position) >= count;
}

ImageBuffer allocateImage(uint32_t pitch, uint32_t height)
{
    void* pixels = nullptr;
    // The size is multiplied in size_t, not in 32 bits.
    if (quorHostAlloc(static_cast<size_t>(pitch) * height, &pixels) != QUOR_OK) throw std::bad_alloc();
    return ImageBuffer(static_cast<uint8_t*>(pixels));
}

}  // namespace quor_io
