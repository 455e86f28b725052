// Kernels of the engine benchmarks.
#include "EngineKernels.h"

#include "gpuruntime/kernel.h"

namespace quor::gpu::bench {
namespace {

constexpr unsigned kTile = 64;

__global__ void Tile64Kernel(const unsigned* __restrict__ in, unsigned* __restrict__ out, unsigned width,
                             unsigned height)
{
    __shared__ unsigned tile[kTile][kTile + 1];
    const unsigned x0 = blockIdx.x * kTile;
    const unsigned y0 = blockIdx.y * kTile;
    for (unsigned row = threadIdx.y; row < kTile; row += blockDim.y) {
        for (unsigned column = threadIdx.x; column < kTile; column += blockDim.x) {
            if (x0 + column < width && y0 + row < height) tile[row][column] = in[(y0 + row) * width + x0 + column];
        }
    }
    __syncthreads();
    // Output row r is input column r: tile column becomes output row.
    for (unsigned row = threadIdx.y; row < kTile; row += blockDim.y) {
        for (unsigned column = threadIdx.x; column < kTile; column += blockDim.x) {
            if (y0 + column < height && x0 + row < width) out[(x0 + row) * height + y0 + column] = tile[column][row];
        }
    }
}

__global__ void PlainCopyKernel(const unsigned* __restrict__ in, unsigned* __restrict__ out, unsigned width,
                                unsigned height)
{
    const unsigned x = blockIdx.x * blockDim.x + threadIdx.x;
    const unsigned y = blockIdx.y * blockDim.y + threadIdx.y;
    if (x < width && y < height) out[y * width + x] = in[y * width + x];
}

__global__ void BarriersKernel(unsigned* out, unsigned rounds)
{
    __shared__ unsigned passed;
    if (threadIdx.x == 0) passed = 0;
    for (unsigned round = 0; round < rounds; ++round) {
        __syncthreads();
        if (threadIdx.x == round % blockDim.x) ++passed;
    }
    __syncthreads();
    if (threadIdx.x == 0) out[blockIdx.x] = passed;
}

}  // namespace

cudaError_t tileTranspose64(const unsigned* in, unsigned* out, unsigned width, unsigned height)
{
    launch(Tile64Kernel, dim3((width + kTile - 1) / kTile, (height + kTile - 1) / kTile), dim3(32, 8), 0, in, out,
           width, height);
    return cudaGetLastError();
}

cudaError_t plainCopy(const unsigned* in, unsigned* out, unsigned width, unsigned height)
{
    launch(PlainCopyKernel, dim3((width + 31) / 32, (height + 7) / 8), dim3(32, 8), 0, in, out, width, height);
    return cudaGetLastError();
}

cudaError_t barriers(unsigned* out, unsigned blocks, unsigned threads, unsigned rounds)
{
    launch(BarriersKernel, blocks, threads, 0, out, rounds);
    return cudaGetLastError();
}

}  // namespace quor::gpu::bench
