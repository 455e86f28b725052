// Memset and offset-copy kernels with their launchers. Every global access is
// an aligned 32-bit word, except the first partial word and the tail of a row
// in the offset copy.
#include "core_common/GpuMemset.h"

#include "core/CudaHelpers.h"
#include "core/StreamGlobal.h"
#include "core/quorException.h"
#include "core_common/GridMath.h"
#include "gpuruntime/kernel.h"
#include "native/GpuMemset.h"
#include "native/Launch.h"

namespace quor {
namespace {

// Memset geometry: a warp writes 32 consecutive words of a row, each thread
// four rows.
constexpr unsigned kFillBlockWidth = 32;
constexpr unsigned kFillBlockHeight = 32;
constexpr unsigned kFillRowsPerThread = 4;

// Offset-copy geometry: 256 threads of four bytes each across, eight rows per thread.
constexpr unsigned kCopyBlockWidth = 256;
constexpr unsigned kCopyBlockHeight = 1;
constexpr unsigned kCopyRowsPerThread = 8;

// Writes `word` at `column` of the thread's rows that lie below `rows`.
template <unsigned BlockHeight, unsigned RowsPerThread>
__device__ void fillColumn(uint32_t* destination, uint32_t pitch, uint32_t rowWords, uint32_t rows, uint32_t column,
                           uint32_t word)
{
    if (column >= rowWords) return;
    const uint32_t firstRow = RowsPerThread * (BlockHeight * blockIdx.y + threadIdx.y);
    for (uint32_t row = firstRow; row < firstRow + RowsPerThread && row < rows; ++row)
        destination[static_cast<size_t>(row) * pitch + column] = word;
}

template <unsigned BlockWidth, unsigned BlockHeight, unsigned RowsPerThread>
__global__ void Memset8Kernel(uint32_t* destination, uint32_t pitch, uint32_t rowWords, uint32_t rows,
                              uint8_t value)
{
    fillColumn<BlockHeight, RowsPerThread>(destination, pitch, rowWords, rows, BlockWidth * blockIdx.x + threadIdx.x,
                                           value * 0x01010101u);
}

template <unsigned BlockWidth, unsigned BlockHeight, unsigned RowsPerThread>
__global__ void Memset16Kernel(uint32_t* destination, uint32_t pitch, uint32_t rowWords, uint32_t rows,
                               uint16_t value)
{
    fillColumn<BlockHeight, RowsPerThread>(destination, pitch, rowWords, rows, BlockWidth * blockIdx.x + threadIdx.x,
                                           value * 65537u);
}

// Three words hold four RGB pixels, so a block row of 3 x BlockWidth words
// starts and ends on whole pixels.
template <unsigned BlockWidth, unsigned BlockHeight, unsigned RowsPerThread>
__global__ void MemsetRgbKernel(uint32_t* destination, uint32_t pitch, uint32_t rowWords, uint32_t rows, uint3 value)
{
    __shared__ uint32_t pattern[3 * BlockWidth];
    const unsigned tx = threadIdx.x;
    if (threadIdx.y == 0) {
        const uint32_t r = value.x & 0xFFu;
        const uint32_t g = value.y & 0xFFu;
        const uint32_t b = value.z & 0xFFu;
        pattern[3 * tx] = r | g << 8 | b << 16 | r << 24;
        pattern[3 * tx + 1] = g | b << 8 | r << 16 | g << 24;
        pattern[3 * tx + 2] = b | r << 8 | g << 16 | b << 24;
    }
    __syncthreads();
    for (unsigned k = 0; k < 3; ++k) {
        fillColumn<BlockHeight, RowsPerThread>(destination, pitch, rowWords, rows,
                                               3 * BlockWidth * blockIdx.x + tx + k * BlockWidth,
                                               pattern[tx + k * BlockWidth]);
    }
}

// Words of pixels that are whole words: word c of a row is `even` for an
// even c and `odd` for an odd one (equal for pixels of one word, the two
// halves of an RGBA16 pixel).
template <unsigned BlockWidth, unsigned BlockHeight, unsigned RowsPerThread>
__global__ void MemsetWordsKernel(uint32_t* destination, uint32_t pitch, uint32_t rowWords, uint32_t rows,
                                  uint32_t even, uint32_t odd)
{
    const uint32_t column = BlockWidth * blockIdx.x + threadIdx.x;
    fillColumn<BlockHeight, RowsPerThread>(destination, pitch, rowWords, rows, column, column % 2 == 0 ? even : odd);
}

// Selector of __byte_perm(a, b, s) giving the last `shift` bytes of a followed
// by the first 4 - shift bytes of b (a byte funnel shift; shift 0 gives b).
__device__ inline uint32_t funnelSelector(uint32_t shift) { return 0x3210u + (4u - shift) * 0x1111u; }

// Selector keeping the first `shift` bytes of a, followed by the first bytes of b.
__device__ inline uint32_t keepSelector(uint32_t shift)
{
    uint32_t selector = 0;
    for (uint32_t i = 0; i < 4; ++i) selector |= (i < shift ? i : 4 + i - shift) << (4 * i);
    return selector;
}

// Thread t covers source bytes 4t ... 4t + 3 of its rows. Word threads stop
// before the last word group of the row (the last 8 bytes of a row whose
// length is a multiple of 4, else the last partial word and the word before
// it); the thread that starts it copies the rest byte by byte. With an
// unaligned column offset each destination word combines two source words,
// and thread 0 completes the partial first word, keeping the bytes before the
// offset. Rows of at most 8 bytes are copied byte by byte by thread 0.
template <unsigned BlockWidth, unsigned BlockHeight, unsigned RowsPerThread>
__global__ void MemCopyWithOffsetKernel(uint32_t* destination, uint32_t destinationPitch, const uint32_t* source,
                                        uint32_t sourcePitch, uint32_t columnOffset, uint32_t rowOffset,
                                        uint32_t rowBytes, uint32_t rows)
{
    const uint32_t t = BlockWidth * blockIdx.x + threadIdx.x;
    const int64_t start = 4 * static_cast<int64_t>(t);
    const int64_t lastGroup =
        rowBytes % 4 == 0 ? static_cast<int64_t>(rowBytes) - 8 : static_cast<int64_t>(rowBytes / 4 * 4) - 4;
    const bool byteTail = lastGroup >= 0 ? start == lastGroup : t == 0;
    if (!byteTail && start > lastGroup) return;

    const uint32_t shift = columnOffset % 4;
    const uint32_t tailStart = t == 0 ? 0u : (shift == 0 ? 4 * t : 4 * t + 4 - shift);
    uint32_t* firstWord = destination + static_cast<size_t>(rowOffset) * destinationPitch + columnOffset / 4;
    const uint32_t firstRow = RowsPerThread * (BlockHeight * blockIdx.y + threadIdx.y);
    for (uint32_t row = firstRow; row < firstRow + RowsPerThread && row < rows; ++row) {
        const uint32_t* from = source + static_cast<size_t>(row) * sourcePitch;
        uint32_t* to = firstWord + static_cast<size_t>(row) * destinationPitch;
        if (byteTail) {
            const auto* fromBytes = reinterpret_cast<const uint8_t*>(from);
            auto* toBytes = reinterpret_cast<uint8_t*>(to) + shift;
            for (uint32_t x = tailStart; x < rowBytes; ++x) toBytes[x] = fromBytes[x];
        } else if (shift == 0) {
            to[t] = from[t];
        } else {
            to[t + 1] = __byte_perm(from[t], from[t + 1], funnelSelector(shift));
            if (t == 0) to[0] = __byte_perm(to[0], from[0], keepSelector(shift));
        }
    }
}

// Whole-word placement: destination word t of a row takes the last bytes of
// source word t - 1 (0 before the first) and the first bytes of word t; the
// thread of the last word also writes the word after it. Each row is written
// at its place and at its mirrored places above and below the image.
template <unsigned BlockWidth, unsigned BlockHeight, unsigned RowsPerThread>
__global__ void MemCopyWithOffsetAndFillApronVerticallyKernel(uint32_t* destination, uint32_t destinationPitch,
                                                              const uint32_t* source, uint32_t sourcePitch,
                                                              uint32_t apronBottom, uint32_t columnOffset,
                                                              uint32_t rowOffset, uint32_t rowWords, uint32_t rows)
{
    const uint32_t t = BlockWidth * blockIdx.x + threadIdx.x;
    if (t >= rowWords) return;
    const uint32_t selector = funnelSelector(columnOffset % 4);
    const bool lastWord = t + 1 == rowWords;
    uint32_t* firstWord = destination + columnOffset / 4 + t;
    const auto writeRow = [&](uint32_t destinationRow, uint32_t word, uint32_t after) {
        uint32_t* to = firstWord + static_cast<size_t>(destinationRow) * destinationPitch;
        to[0] = word;
        if (lastWord) to[1] = after;
    };
    const uint32_t firstRow = RowsPerThread * (BlockHeight * blockIdx.y + threadIdx.y);
    for (uint32_t row = firstRow; row < firstRow + RowsPerThread && row < rows; ++row) {
        const uint32_t* from = source + static_cast<size_t>(row) * sourcePitch;
        const uint32_t current = from[t];
        const uint32_t word = __byte_perm(t == 0 ? 0u : from[t - 1], current, selector);
        const uint32_t after = __byte_perm(current, 0u, selector);
        writeRow(rowOffset + row, word, after);
        // Above the image the first rows mirror, the first row appearing twice at the border.
        if (row < rowOffset) writeRow(rowOffset - 1 - row, word, after);
        // Below it the rows above the last row mirror; the last row does not repeat.
        if (row + 2 <= rows && rows - 2 - row < apronBottom) writeRow(rowOffset + 2 * rows - 2 - row, word, after);
    }
}

uint32_t* words(void* address) { return static_cast<uint32_t*>(address); }
const uint32_t* words(const void* address) { return static_cast<const uint32_t*>(address); }

}  // namespace

void gpuMemset(Executor executor, const SurfaceDescriptor& surface, uint3 value, uint32_t alpha)
{
    const dim3 block(kFillBlockWidth, kFillBlockHeight);
    const uint32_t pitchWords = surface.pitch / 4;
    const uint32_t width = surface.width;
    const uint32_t rows = surface.height;
    const uint32_t blockRows = ceilDiv(rows, kFillBlockHeight * kFillRowsPerThread);
    const auto fill16 = [&](void* plane, uint32_t sample) {
        const dim3 grid(ceilDiv(width, 2 * kFillBlockWidth), blockRows);
        if (executor == Executor::Native)
            native::runAsLaunch(grid, block, currentStream(), [&] {
                native::memset16(words(plane), pitchWords, ceilDiv(width, 2), rows, static_cast<uint16_t>(sample));
            });
        else
            gpu::launch(Memset16Kernel<kFillBlockWidth, kFillBlockHeight, kFillRowsPerThread>, grid, block,
                        currentStream(), words(plane), pitchWords, ceilDiv(width, 2), rows,
                        static_cast<uint16_t>(sample));
    };
    const auto fillWords = [&](uint32_t pixelWords, uint32_t even, uint32_t odd) {
        const uint32_t rowWords = pixelWords * width;
        const dim3 grid(ceilDiv(rowWords, kFillBlockWidth), blockRows);
        if (executor == Executor::Native)
            native::runAsLaunch(grid, block, currentStream(), [&] {
                native::memsetWords(words(surface.plane0), pitchWords, rowWords, rows, even, odd);
            });
        else
            gpu::launch(MemsetWordsKernel<kFillBlockWidth, kFillBlockHeight, kFillRowsPerThread>, grid, block,
                        currentStream(), words(surface.plane0), pitchWords, rowWords, rows, even, odd);
    };
    const auto byte = [](uint32_t sample) { return sample & 0xFFu; };
    const auto half = [](uint32_t sample) { return sample & 0xFFFFu; };
    const dim3 byteGrid(ceilDiv(width, 4 * kFillBlockWidth), blockRows);
    switch (surface.format) {
    case QUOR_I8:
        if (executor == Executor::Native)
            native::runAsLaunch(byteGrid, block, currentStream(), [&] {
                native::memset8(words(surface.plane0), pitchWords, ceilDiv(width, 4), rows,
                                static_cast<uint8_t>(value.x));
            });
        else
            gpu::launch(Memset8Kernel<kFillBlockWidth, kFillBlockHeight, kFillRowsPerThread>, byteGrid, block,
                        currentStream(), words(surface.plane0), pitchWords, ceilDiv(width, 4), rows,
                        static_cast<uint8_t>(value.x));
        break;
    case QUOR_I12:
    case QUOR_I16:
        fill16(surface.plane0, value.x);
        break;
    case QUOR_RGB12_PLANAR:
    case QUOR_RGB16_PLANAR:
        fill16(surface.plane0, value.x);
        fill16(surface.plane1, value.y);
        fill16(surface.plane2, value.z);
        break;
    case QUOR_RGB8:
        if (executor == Executor::Native)
            native::runAsLaunch(byteGrid, block, currentStream(), [&] {
                native::memsetRgb(words(surface.plane0), pitchWords, ceilDiv(3 * width, 4), rows, value.x, value.y,
                                  value.z);
            });
        else
            gpu::launch(MemsetRgbKernel<kFillBlockWidth, kFillBlockHeight, kFillRowsPerThread>, byteGrid, block,
                        currentStream(), words(surface.plane0), pitchWords, ceilDiv(3 * width, 4), rows, value);
        break;
    case QUOR_IA8:
        fill16(surface.plane0, byte(value.x) | byte(alpha) << 8);
        break;
    case QUOR_IA16:
        fillWords(1, half(value.x) | half(alpha) << 16, half(value.x) | half(alpha) << 16);
        break;
    case QUOR_RGBA8: {
        const uint32_t pixel = byte(value.x) | byte(value.y) << 8 | byte(value.z) << 16 | byte(alpha) << 24;
        fillWords(1, pixel, pixel);
        break;
    }
    case QUOR_RGBA16:
        fillWords(2, half(value.x) | half(value.y) << 16, half(value.z) | half(alpha) << 16);
        break;
    default:
        QUOR_THROW(QUOR_INVALID_VALUE);
    }
    checkKernelLaunch(executor, "GpuMemset");
}

void gpuMemCopyWithOffset(Executor executor, void* destination, uint32_t destinationPitch, const void* source,
                          uint32_t sourcePitch, uint32_t columnOffsetBytes, uint32_t rowOffset, uint32_t rowBytes,
                          uint32_t rows)
{
    const dim3 grid(ceilDiv(rowBytes, 4 * kCopyBlockWidth), ceilDiv(rows, kCopyBlockHeight * kCopyRowsPerThread));
    const dim3 block(kCopyBlockWidth, kCopyBlockHeight);
    if (executor == Executor::Native)
        native::runAsLaunch(grid, block, currentStream(), [&] {
            native::copyWithOffset(words(destination), destinationPitch / 4, words(source), sourcePitch / 4,
                                   columnOffsetBytes, rowOffset, rowBytes, rows);
        });
    else
        gpu::launch(MemCopyWithOffsetKernel<kCopyBlockWidth, kCopyBlockHeight, kCopyRowsPerThread>, grid, block,
                    currentStream(), words(destination), destinationPitch / 4, words(source), sourcePitch / 4,
                    columnOffsetBytes, rowOffset, rowBytes, rows);
    checkKernelLaunch(executor, "GpuMemCopyWithOffset");
}

void gpuMemCopyWithOffsetAndFillApron(Executor executor, void* destination, uint32_t destinationPitch,
                                      const void* source, uint32_t sourcePitch, uint32_t apronBottom,
                                      uint32_t columnOffsetBytes, uint32_t rowOffset, uint32_t rowWords, uint32_t rows)
{
    const dim3 grid(ceilDiv(rowWords, kCopyBlockWidth), ceilDiv(rows, kCopyBlockHeight * kCopyRowsPerThread));
    const dim3 block(kCopyBlockWidth, kCopyBlockHeight);
    if (executor == Executor::Native)
        native::runAsLaunch(grid, block, currentStream(), [&] {
            native::copyWithOffsetAndApron(words(destination), destinationPitch / 4, words(source), sourcePitch / 4,
                                           apronBottom, columnOffsetBytes, rowOffset, rowWords, rows);
        });
    else
        gpu::launch(
            MemCopyWithOffsetAndFillApronVerticallyKernel<kCopyBlockWidth, kCopyBlockHeight, kCopyRowsPerThread>,
            grid, block, currentStream(), words(destination), destinationPitch / 4, words(source), sourcePitch / 4,
            apronBottom, columnOffsetBytes, rowOffset, rowWords, rows);
    checkKernelLaunch(executor, "GpuMemCopyWithOffsetAndFillApron");
}

}  // namespace quor
