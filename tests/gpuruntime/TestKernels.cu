// Small kernels of our own that exercise the host kernel engine: barriers,
// shared memory, warps, launch validation.
#include "gpuruntime/kernel.h"

#include <functional>
#include <stdexcept>
#include <thread>

#include "TestKernels.h"

namespace quor::gpu::test {
namespace {

template <bool Barriers>
__global__ void BlockSumKernel(const float* values, float* sums)
{
    __shared__ float partial[256];
    const unsigned t = threadIdx.x;
    partial[t] = values[blockIdx.x * 256 + t];
    if (Barriers) __syncthreads();
    for (unsigned stride = 128; stride > 0; stride /= 2) {
        if (t < stride) partial[t] += partial[t + stride];
        if (Barriers) __syncthreads();
    }
    if (t == 0) sums[blockIdx.x] = partial[0];
}

template <bool Barriers>
__global__ void TransposeKernel(const float* in, float* out, unsigned width, unsigned height)
{
    __shared__ float tile[32][33];
    unsigned x = blockIdx.x * 32 + threadIdx.x;
    unsigned y = blockIdx.y * 32 + threadIdx.y;
    for (unsigned row = 0; row < 32; row += 8) {
        if (x < width && y + row < height) tile[threadIdx.y + row][threadIdx.x] = in[(y + row) * width + x];
    }
    if (Barriers) __syncthreads();
    x = blockIdx.y * 32 + threadIdx.x;
    y = blockIdx.x * 32 + threadIdx.y;
    for (unsigned row = 0; row < 32; row += 8) {
        if (x < height && y + row < width) out[(y + row) * height + x] = tile[threadIdx.x][threadIdx.y + row];
    }
}

__global__ void WarpRotateKernel(unsigned* out)
{
    __shared__ unsigned values[32];
    if (threadIdx.x >= 32) return;
    const unsigned lane = threadIdx.x;
    values[lane] = lane * lane;
    __syncwarp();
    const unsigned next = (lane + 1) % 32;
    const unsigned mine = next < blockDim.x ? values[next] : 0xFFFFFFFFu;
    __syncwarp();
    values[lane] = 0;
    out[blockIdx.x * 32 + lane] = mine;
}

__global__ void HalfWarpsKernel(unsigned* out)
{
    __shared__ unsigned values[32];
    const unsigned lane = threadIdx.x;
    const unsigned mask = lane < 16 ? 0x0000FFFFu : 0xFFFF0000u;
    const unsigned rounds = lane < 16 ? 3 : 1;
    const unsigned base = lane & 16u;
    values[lane] = lane;
    __syncwarp(mask);
    for (unsigned round = 0; round < rounds; ++round) {
        const unsigned next = values[base + (lane - base + 1) % 16];
        __syncwarp(mask);
        values[lane] = next;
        __syncwarp(mask);
    }
    out[lane] = values[lane];
}

__global__ void EvenExchangeKernel(unsigned* out)
{
    __shared__ unsigned values[1024];
    const unsigned t = threadIdx.x;
    if (t % 2 == 1) return;
    values[t] = t * 10;
    __syncthreads();
    out[t] = values[(t + 2) % blockDim.x];
}

template <unsigned Marker>
__global__ void WriteIdsKernel(unsigned* out)
{
    const unsigned block = blockIdx.x + gridDim.x * (blockIdx.y + gridDim.y * blockIdx.z);
    const unsigned thread = threadIdx.x + blockDim.x * (threadIdx.y + blockDim.y * threadIdx.z);
    out[block * blockDim.x * blockDim.y * blockDim.z + thread] =
        block * blockDim.x * blockDim.y * blockDim.z + thread + Marker;
}

__global__ void SharedPerBlockKernel(unsigned* out, unsigned long long* threadOf, unsigned spin)
{
    __shared__ unsigned owner;
    __shared__ unsigned intact;
    if (threadIdx.x == 0) {
        owner = blockIdx.x;
        intact = 1;
        threadOf[blockIdx.x] = std::hash<std::thread::id>()(std::this_thread::get_id());
    }
    __syncthreads();
    for (unsigned round = 0; round < 4; ++round) {
        volatile unsigned sink = 0;
        for (unsigned i = 0; i < spin; ++i) sink = sink + i;
        if (owner != blockIdx.x) intact = 0;
        __syncthreads();
    }
    if (threadIdx.x == 0) out[blockIdx.x] = intact;
}

__global__ void OverrunKernel(unsigned* out)
{
    __syncthreads();
    out[threadIdx.x] = threadIdx.x;  // the last thread writes one word past the buffer
}

__device__ unsigned deepRecursion(volatile unsigned* words, unsigned depth)
{
    volatile unsigned local[256];
    local[0] = depth;
    return depth == 0 ? local[0] : deepRecursion(words, depth - 1) + local[0] + words[0];
}

__global__ void StackOverflowKernel(unsigned* out)
{
    out[threadIdx.x] = deepRecursion(out, 1u << 20);
}

__global__ void RanKernel(unsigned* ran)
{
    if (threadIdx.x == 0 && blockIdx.x == 0) *ran = 1;
}

__global__ void DeadlockKernel(unsigned* out)
{
    if (threadIdx.x == 0) __syncthreads();
    if (threadIdx.x == 1) __syncwarp();
    out[threadIdx.x] = 1;
}

__global__ void BarrierVotesKernel(int* out)
{
    const int predicate = threadIdx.x % 3 == 0;
    const int count = __syncthreads_count(predicate);
    const int all = __syncthreads_and(threadIdx.x < 1024);
    const int any = __syncthreads_or(threadIdx.x == blockDim.x - 1);
    if (threadIdx.x == 0) {
        out[0] = count;
        out[1] = all;
        out[2] = any;
    }
}

__global__ void WarpFunctionsKernel(unsigned* out)
{
    const unsigned t = threadIdx.x;
    const unsigned lane = t % 32;
    const unsigned value = t * 100;
    out[4 * t + 0] = __shfl_sync(0xFFFFFFFFu, value, 5);
    out[4 * t + 1] = __shfl_down_sync(0xFFFFFFFFu, value, 1);
    out[4 * t + 2] = __shfl_xor_sync(0xFFFFFFFFu, value, 16);
    out[4 * t + 3] = __ballot_sync(0xFFFFFFFFu, lane % 2 == 1);
}

__global__ void ThrowingKernel(unsigned* out)
{
    if (threadIdx.x == 3) throw std::runtime_error("thread 3 fails");
    __syncthreads();
    out[threadIdx.x] = 1;
}

}  // namespace

cudaError_t blockSums(const float* values, float* sums, unsigned blocks, bool withBarriers)
{
    if (withBarriers) {
        launch(BlockSumKernel<true>, blocks, 256, 0, values, sums);
    } else {
        launch(BlockSumKernel<false>, blocks, 256, 0, values, sums);
    }
    return cudaGetLastError();
}

cudaError_t transpose(const float* in, float* out, unsigned width, unsigned height, bool withBarriers)
{
    const dim3 grid((width + 31) / 32, (height + 31) / 32);
    const dim3 block(32, 8);
    if (withBarriers) {
        launch(TransposeKernel<true>, grid, block, cudaStreamPerThread, in, out, width, height);
    } else {
        launch(TransposeKernel<false>, grid, block, cudaStreamPerThread, in, out, width, height);
    }
    return cudaGetLastError();
}

cudaError_t warpRotate(unsigned* out, unsigned threads)
{
    launch(WarpRotateKernel, 3, threads, 0, out);
    return cudaGetLastError();
}

cudaError_t halfWarps(unsigned* out)
{
    launch(HalfWarpsKernel, 1, 32, 0, out);
    return cudaGetLastError();
}

cudaError_t evenExchange(unsigned* out, unsigned threads)
{
    launch(EvenExchangeKernel, 1, threads, 0, out);
    return cudaGetLastError();
}

cudaError_t writeIds(unsigned* out, dim3 grid, dim3 block)
{
    launch(WriteIdsKernel<0>, grid, block, 0, out);
    return cudaGetLastError();
}

cudaError_t sharedPerBlock(unsigned* out, unsigned long long* threadOf, unsigned blocks, unsigned spin)
{
    launch(SharedPerBlockKernel, blocks, 64, 0, out, threadOf, spin);
    return cudaGetLastError();
}

cudaError_t overrun(unsigned* out, unsigned words)
{
    launch(OverrunKernel, 1, words + 1, 0, out);
    return cudaGetLastError();
}

cudaError_t stackOverflow(unsigned* out)
{
    launch(StackOverflowKernel, 1, 1, 0, out);
    return cudaGetLastError();
}

cudaError_t launchConfig(unsigned* ran, dim3 grid, dim3 block, cudaStream_t stream)
{
    launch(RanKernel, grid, block, stream, ran);
    return cudaGetLastError();
}

cudaError_t deadlock(unsigned* out)
{
    launch(DeadlockKernel, 2, 32, 0, out);
    return cudaGetLastError();
}

cudaError_t barrierVotes(int* out, unsigned threads)
{
    launch(BarrierVotesKernel, 1, threads, 0, out);
    return cudaGetLastError();
}

cudaError_t warpFunctions(unsigned* out)
{
    launch(WarpFunctionsKernel, 1, 64, 0, out);
    return cudaGetLastError();
}

cudaError_t throwing(unsigned* out)
{
    launch(ThrowingKernel, 1, 32, 0, out);
    return cudaGetLastError();
}

}  // namespace quor::gpu::test
