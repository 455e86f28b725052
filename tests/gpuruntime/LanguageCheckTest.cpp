// The portable language-check kernel (the source CI also compiles with nvcc)
// gives, on the host engine, what CUDA's semantics give.
#include <gtest/gtest.h>

#include <vector>

#include "gpuruntime/gpu_runtime.h"
#include "gpuruntime/selfcheck/LanguageCheck.h"

namespace {

using quor::gpu::selfcheck::kWordsPerBlock;

unsigned expectedWord(unsigned block, unsigned t)
{
    if (t < 32) {
        const unsigned sum = 63 * 64 / 2;  // 0x7E0
        // Selector 0x4012: bytes 2, 1, 0 of the sum, then byte 0 of t on top.
        return (t << 24) | ((sum & 0xFFu) << 16) | (((sum >> 8) & 0xFFu) << 8) | ((sum >> 16) & 0xFFu);
    }
    const unsigned lane = t - 32;
    const unsigned neighbour = (lane + 1) % 32 * 3;
    const unsigned rounded = block % 2 == 0 ? block + 2 : block + 3;  // 2.5 + block, ties to even
    const unsigned low = t < 40 ? t : 40;
    const unsigned high = t < 40 ? 40 : t;
    return neighbour + rounded + low - high + 4;
}

TEST(LanguageCheck, PortableKernelGivesCudaResults)
{
    constexpr unsigned blocks = 5;
    unsigned* out = nullptr;
    ASSERT_EQ(cudaMalloc(reinterpret_cast<void**>(&out), blocks * kWordsPerBlock * sizeof(unsigned)), cudaSuccess);
    ASSERT_EQ(quor::gpu::selfcheck::languageCheck(out, blocks), cudaSuccess);
    std::vector<unsigned> result(blocks * kWordsPerBlock);
    ASSERT_EQ(cudaMemcpy(result.data(), out, result.size() * sizeof(unsigned), cudaMemcpyDeviceToHost), cudaSuccess);
    for (unsigned block = 0; block < blocks; ++block) {
        for (unsigned t = 0; t < 64; ++t) {
            EXPECT_EQ(result[block * kWordsPerBlock + t], expectedWord(block, t)) << "block " << block << " thread " << t;
        }
    }
    EXPECT_EQ(cudaFree(out), cudaSuccess);
}

}  // namespace
