// Pixel buffers of host images: the SDK's host memory (page-locked where the
// executor has it, so that uploads run asynchronously), and the size checks
// every reader makes before it allocates one.
#pragma once

#include <cstdint>
#include <cstring>
#include <istream>
#include <memory>
#include <new>
#include <optional>

#include "quorsdk.h"

namespace quor_io {

// Rows of host images start on 4-byte boundaries.
constexpr uint32_t kRowAlignment = 4;

// Releases a pixel buffer to the SDK. A release the SDK refuses abandons the
// memory: it must not end the process.
struct ReleasePixels {
    void operator()(uint8_t* pixels) const noexcept { quorHostFree(pixels); }
};

// Owns pitch x height bytes of pinned memory.
using ImageBuffer = std::unique_ptr<uint8_t[], ReleasePixels>;

// Pitch of a row of width x channels samples of bytesPerSample bytes, rounded
// up to kRowAlignment. Nothing when a dimension is 0 or when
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
