// Word groups of the tiling kernels, for the native executor's row ends.
//
// A kernel thread rearranges a small group of consecutive 32-bit words; in
// the tiles at an image's edge, words at or past the source pitch read as 0
// and only words below the destination limit are written. These helpers do
// the same with the group's bytes in memory order (byte 0 at the lowest
// address), so the ends of the rows come out exactly as the kernels write them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace quor::native {

// The bytes of words first ... first + Words - 1 of a row; words at or past
// `limit` read as 0.
template <size_t Words>
std::array<uint8_t, 4 * Words> loadGroup(const uint32_t* row, size_t first, size_t limit)
{
    std::array<uint8_t, 4 * Words> bytes{};
    for (size_t j = 0; j < Words && first + j < limit; ++j) std::memcpy(&bytes[4 * j], row + first + j, 4);
    return bytes;
}

// Writes the group's words that lie below `limit`.
template <size_t Words>
void storeGroup(uint32_t* row, size_t first, size_t limit, const std::array<uint8_t, 4 * Words>& bytes)
{
    for (size_t j = 0; j < Words && first + j < limit; ++j) std::memcpy(row + first + j, &bytes[4 * j], 4);
}

// Output byte i is input byte order[i].
template <size_t Out, size_t In>
std::array<uint8_t, Out> permuteBytes(const std::array<uint8_t, In>& in, const std::array<uint8_t, Out>& order)
{
    std::array<uint8_t, Out> out{};
    for (size_t i = 0; i < Out; ++i) out[i] = in[order[i]];
    return out;
}

}  // namespace quor::native
