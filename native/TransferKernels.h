// The transfer kernels on the native executor: the same bytes as the CUDA
// kernels, including the words after a row's last pixel.
//
// Images are rows of 32-bit words with pitches in words, as the kernels take
// them. Every one of `rows` rows is converted; `rowWords` is how many words of
// each destination row the kernel's grid writes (its tiles cover the row up to
// the destination pitch or the grid's last tile, whichever comes first).
// Source words at or past the source pitch read as 0, as in a kernel's edge
// tile.
#pragma once

#include <cstdint>

namespace quor::native {

// ColorChannelReplaceKernel: bytes 0 and 2 of every 3-byte pixel exchanged.
// Source and destination may be the same image (same address and pitch).
void replaceChannels(uint32_t* destination, uint32_t destinationPitch, uint32_t rowWords, const uint32_t* source,
                     uint32_t sourcePitch, uint32_t rows);

// BGRXPackerKernel: 4-byte blue, green, red, X pixels to 3-byte red, green, blue.
void packBGRX(uint32_t* destination, uint32_t destinationPitch, uint32_t rowWords, const uint32_t* source,
              uint32_t sourcePitch, uint32_t rows);

// ColorChannelSplitKernel: interleaved 16-bit red, green, blue to three
// planes; `rowWords` words of each plane row are written.
void splitChannels(uint32_t* plane0, uint32_t* plane1, uint32_t* plane2, uint32_t planePitch, uint32_t rowWords,
                   const uint32_t* source, uint32_t sourcePitch, uint32_t rows);

// ColorChannelMergeKernel: three planes of 16-bit samples to interleaved red,
// green, blue.
void mergeChannels(uint32_t* destination, uint32_t destinationPitch, uint32_t rowWords, const uint32_t* plane0,
                   const uint32_t* plane1, const uint32_t* plane2, uint32_t planePitch, uint32_t rows);

}  // namespace quor::native
