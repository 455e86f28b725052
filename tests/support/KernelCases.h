// Case tables of the transfer, memset and offset-copy kernel tests. The
// kernel tests run them on the CUDA kernels; the native executor's tests run
// the same cases on both executors and compare the bytes.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "quorsdk.h"

namespace quor_test {

// Replace, pack and merge: one tile, interior plus border tiles in both
// directions, widths 1, 2 and 3 mod 4, every width from 1 to 5 (128 pixels and
// 32 rows fill one tile of the replace and pack kernels, 128 pixels and 16
// rows one of the merge).
inline const std::pair<uint32_t, uint32_t> kTransferSizes[] = {{1, 1},   {2, 2},    {3, 33},  {4, 1},  {5, 3},
                                                               {128, 32}, {129, 33}, {259, 5}, {64, 64}};

// Split: one tile (64 x 16), interior plus border tiles, widths 1, 2 and 3
// mod 4, every width from 1 to 5.
inline const std::pair<uint32_t, uint32_t> kSplitSizes[] = {{1, 1},  {2, 3},   {3, 17},  {4, 2},   {5, 3},
                                                            {64, 16}, {65, 33}, {130, 40}};

struct FillCase {
    quorSurfaceFormat_t format;
    uint32_t width;
    uint32_t height;
};

// Memset: widths 1 to 5 reach every remainder modulo 4; 129 and 130 need a
// second block across, 129 rows a second block row; pixels of half a word,
// a word and two words with alpha.
inline const FillCase kFillCases[] = {
    {QUOR_I8, 1, 3},      {QUOR_I8, 130, 129},  {QUOR_I8, 7, 2},           {QUOR_I12, 3, 5},
    {QUOR_I16, 65, 129},  {QUOR_RGB8, 4, 2},    {QUOR_RGB8, 5, 3},         {QUOR_RGB8, 129, 130},
    {QUOR_RGB8, 2, 1},    {QUOR_RGB8, 3, 1},    {QUOR_RGB16_PLANAR, 5, 3}, {QUOR_RGB12_PLANAR, 66, 9},
    {QUOR_IA8, 3, 2},     {QUOR_IA8, 130, 5},   {QUOR_RGBA8, 5, 3},        {QUOR_RGBA8, 33, 129},
    {QUOR_IA16, 1, 2},    {QUOR_IA16, 40, 3},   {QUOR_RGBA16, 3, 2},       {QUOR_RGBA16, 17, 130},
};

struct Placement {
    uint32_t rowBytes;
    uint32_t columnOffset;
    uint32_t rowOffset;
    uint32_t rows;
};

// Offset copy: row lengths around the word groups (1 to 13 bytes), a row
// longer than a block (2053 bytes) and the 300-byte row at column 3; every
// alignment.
inline std::vector<Placement> offsetCopyPlacements()
{
    std::vector<Placement> placements;
    for (uint32_t rowBytes : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 11u, 12u, 13u, 300u, 2053u, 2056u}) {
        for (uint32_t columnOffset : {0u, 1u, 2u, 3u, 6u}) placements.push_back({rowBytes, columnOffset, 2, 9});
    }
    return placements;
}

struct ApronCase {
    uint32_t rowWords, columnOffset, rowOffset, rows, apronBottom;
};

// Offset copy with apron: 300 words need two blocks across; 17 rows three
// block rows, so bottom apron rows come from blocks that are not on the last
// block row.
inline const ApronCase kApronCases[] = {
    {3, 0, 2, 5, 3}, {3, 1, 3, 5, 4}, {300, 2, 4, 17, 15}, {1, 3, 1, 2, 1}, {70, 7, 0, 9, 0}};

}  // namespace quor_test
