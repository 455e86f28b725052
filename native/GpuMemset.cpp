// The memset and offset-copy kernels on the native executor (see
// GpuMemset.h): plain row copies, which the C library already does at memory
// speed, spread over the cores.
#include "native/GpuMemset.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "native/RowBlocks.h"

namespace quor::native {

namespace {

uint8_t* bytesOf(uint32_t* words) { return reinterpret_cast<uint8_t*>(words); }
const uint8_t* bytesOf(const uint32_t* words) { return reinterpret_cast<const uint8_t*>(words); }

// Word c of each row gets pattern[c % N]. The first row is built by doubling
// whole patterns, the others are copies of it.
template <uint32_t N>
void fillRows(uint32_t* destination, uint32_t pitch, uint32_t rowWords, uint32_t rows, const uint32_t (&pattern)[N])
{
    if (rowWords == 0 || rows == 0) return;
    uint32_t* first = destination;
    std::copy_n(pattern, std::min(rowWords, N), first);
    for (size_t filled = N; filled < rowWords; filled *= 2)
        std::memcpy(first + filled, first, 4 * std::min<size_t>(filled, rowWords - filled));
    const size_t rowBytes = size_t{4} * rowWords;
    forRowBlocks(rows - 1, rowBytes, [&](uint32_t begin, uint32_t end) {
        for (uint32_t y = begin + 1; y <= end; ++y) std::memcpy(destination + size_t{y} * pitch, first, rowBytes);
    });
}

}  // namespace

void memset8(uint32_t* destination, uint32_t pitch, uint32_t rowWords, uint32_t rows, uint8_t value)
{
    fillRows<1>(destination, pitch, rowWords, rows, {value * 0x01010101u});
}

void memset16(uint32_t* destination, uint32_t pitch, uint32_t rowWords, uint32_t rows, uint16_t value)
{
    fillRows<1>(destination, pitch, rowWords, rows, {value * 65537u});
}

void memsetRgb(uint32_t* destination, uint32_t pitch, uint32_t rowWords, uint32_t rows, uint32_t red,
               uint32_t green, uint32_t blue)
{
    const uint32_t r = red & 0xFFu;
    const uint32_t g = green & 0xFFu;
    const uint32_t b = blue & 0xFFu;
    fillRows<3>(destination, pitch, rowWords, rows,
             {r | g << 8 | b << 16 | r << 24, g | b << 8 | r << 16 | g << 24, b | r << 8 | g << 16 | b << 24});
}

void memsetWords(uint32_t* destination, uint32_t pitch, uint32_t rowWords, uint32_t rows, uint32_t even,
                 uint32_t odd)
{
    fillRows<2>(destination, pitch, rowWords, rows, {even, odd});
}

void copyWithOffset(uint32_t* destination, uint32_t destinationPitch, const uint32_t* source, uint32_t sourcePitch,
                    uint32_t columnOffset, uint32_t rowOffset, uint32_t rowBytes, uint32_t rows)
{
    uint8_t* const firstByte = bytesOf(destination + size_t{rowOffset} * destinationPitch) + columnOffset;
    forRowBlocks(rows, rowBytes, [&](uint32_t begin, uint32_t end) {
        for (uint32_t y = begin; y < end; ++y) {
            std::memcpy(firstByte + size_t{4} * y * destinationPitch, bytesOf(source + size_t{y} * sourcePitch),
                        rowBytes);
        }
    });
}

void copyWithOffsetAndApron(uint32_t* destination, uint32_t destinationPitch, const uint32_t* source,
                            uint32_t sourcePitch, uint32_t apronBottom, uint32_t columnOffset, uint32_t rowOffset,
                            uint32_t rowWords, uint32_t rows)
{
    const uint32_t shift = columnOffset % 4;
    const size_t rowBytes = size_t{4} * rowWords;
    // Writes words columnOffset / 4 ... + rowWords of destination row `at`.
    const auto place = [&](uint32_t at, const uint8_t* row) {
        uint8_t* to = bytesOf(destination + size_t{at} * destinationPitch + columnOffset / 4);
        std::memset(to, 0, shift);
        std::memcpy(to + shift, row, rowBytes);
        std::memset(to + shift + rowBytes, 0, 4 - shift);
    };
    forRowBlocks(rows, rowBytes, [&](uint32_t begin, uint32_t end) {
        for (uint32_t y = begin; y < end; ++y) {
            const uint8_t* row = bytesOf(source + size_t{y} * sourcePitch);
            place(rowOffset + y, row);
            // Above the image the first rows mirror, the first row appearing twice at the border.
            if (y < rowOffset) place(rowOffset - 1 - y, row);
            // Below it the rows above the last row mirror; the last row does not repeat.
            if (y + 2 <= rows && rows - 2 - y < apronBottom) place(rowOffset + 2 * rows - 2 - y, row);
        }
    });
}

}  // namespace quor::native
