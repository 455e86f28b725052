// Pixel buffers of host images: pinned memory owned through QuorAllocator, and
// the size checks every reader makes before it allocates one.
#pragma once

#include <cstdint>
#include <cstring>
#include <istream>
#include <memory>
#include <new>
#include <optional>

#include "core/QuorAllocator.h"

namespace quor_io {

// Releases a pixel buffer through the allocator. A release the allocator
// refuses abandons the memory: it must not end the process.
struct ReleasePixels {
    void operator()(uint8_t* pixels) const noexcept
    {
        try {
            quor::QuorAllocator()(pixels);
        } catch (const std::bad_alloc&) {
        }
    }
};

// Owns pitch x height bytes of pinned memory.
using ImageBuffer = std::unique_ptr<uint8_t[], ReleasePixels>;

// Pitch of a row of width x channels samples of bytesPerSample bytes, rounded
// up to the allocator's row alignment. Nothing when a dimension is 0 or when
// the pitch or the whole image (pitch x height) does not fit in 32 bits.
std::optional<uint32_t> imagePitch(uint64_t width, uint64_t height, uint32_t channels, uint32_t bytesPerSample);

// True when the stream holds at least count more bytes, so that a header
// cannot make a short file claim a large buffer. The position is kept.
bool hasBytes(std::istream& in, uint64_t count);

// pitch x height bytes of pinned memory; throws std::bad_alloc when there is none.
ImageBuffer allocateImage(uint32_t pitch, uint32_t height);

// Zeroes the bytes between the last sample of a row and the next row, so that
// no image carries bytes that were never written.
inline void clearRowPadding(uint8_t* row, uint32_t rowBytes, uint32_t pitch)
{
    std::memset(row + rowBytes, 0, pitch - rowBytes);
}

}  // namespace quor_io
