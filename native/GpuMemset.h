// The memset and offset-copy kernels on the native executor: the same bytes
// as the CUDA kernels. Pitches are in 32-bit words, as the kernels take them.
#pragma once

#include <cstdint>

namespace quor::native {

// Memset8Kernel: words 0 ... rowWords - 1 of `rows` rows get the byte four times.
void memset8(uint32_t* destination, uint32_t pitch, uint32_t rowWords, uint32_t rows, uint8_t value);

// Memset16Kernel: the same with the 16-bit sample twice per word.
void memset16(uint32_t* destination, uint32_t pitch, uint32_t rowWords, uint32_t rows, uint16_t value);

// MemsetRgbKernel: RGB8 pixels of the low bytes of red, green and blue, in
// whole words, every row starting with a whole pixel.
void memsetRgb(uint32_t* destination, uint32_t pitch, uint32_t rowWords, uint32_t rows, uint32_t red,
               uint32_t green, uint32_t blue);

// MemsetWordsKernel: words 0 ... rowWords - 1 of `rows` rows alternate
// between `even` and `odd`, starting with `even`.
void memsetWords(uint32_t* destination, uint32_t pitch, uint32_t rowWords, uint32_t rows, uint32_t even,
                 uint32_t odd);

// MemCopyWithOffsetKernel: source row y, bytes 0 ... rowBytes - 1, to
// destination row rowOffset + y from byte columnOffset on; nothing else changes.
void copyWithOffset(uint32_t* destination, uint32_t destinationPitch, const uint32_t* source, uint32_t sourcePitch,
                    uint32_t columnOffset, uint32_t rowOffset, uint32_t rowBytes, uint32_t rows);

// MemCopyWithOffsetAndFillApronVerticallyKernel: each source row placed in
// whole words (zeros before the column offset in the first word, the word
// after the last one completed with zeros) at its row and at its mirrored rows
// above and below the image.
void copyWithOffsetAndApron(uint32_t* destination, uint32_t destinationPitch, const uint32_t* source,
                            uint32_t sourcePitch, uint32_t apronBottom, uint32_t columnOffset, uint32_t rowOffset,
                            uint32_t rowWords, uint32_t rows);

}  // namespace quor::native
