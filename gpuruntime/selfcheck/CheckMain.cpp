// quor_gpuruntime_check: runs the portable language-check kernel on the
// current device and compares every word with CUDA's semantics. On a GPU
// machine (CUDA build) it is the first thing to run after building; in the
// host build it runs on the CPU engine. Exit code 0 when all words match.
#include <cstdio>
#include <vector>

#include "gpuruntime/gpu_runtime.h"
#include "gpuruntime/nvml_api.h"
#include "gpuruntime/selfcheck/LanguageCheck.h"

namespace {

unsigned expectedWord(unsigned block, unsigned t)
{
    if (t < 32) return (t << 24) | 0x00E00700u;  // byte_perm(2016, t, 0x4012)
    const unsigned neighbour = (t - 32 + 1) % 32 * 3;
    const unsigned rounded = block % 2 == 0 ? block + 2 : block + 3;
    const unsigned low = t < 40 ? t : 40;
    const unsigned high = t < 40 ? 40 : t;
    return neighbour + rounded + low - high + 4;
}

int fail(const char* what, cudaError_t error)
{
    std::fprintf(stderr, "%s: %s\n", what, cudaGetErrorString(error));
    return 1;
}

// NVML's state: initialisation (the library is opened at run time in the
// CUDA build) and the free memory of device 0.
void reportNvml()
{
    const nvmlReturn_t init = nvmlInit_v2();
    if (init != NVML_SUCCESS) {
        std::printf("NVML: %s\n", nvmlErrorString(init));
        return;
    }
    nvmlDevice_t device = nullptr;
    nvmlMemory_t memory{};
    if (nvmlDeviceGetHandleByIndex_v2(0, &device) == NVML_SUCCESS &&
        nvmlDeviceGetMemoryInfo(device, &memory) == NVML_SUCCESS) {
        std::printf("NVML: device 0 has %.2f GB free\n", static_cast<double>(memory.free) / 1073741824.0);
    }
    nvmlShutdown();
}

}  // namespace

int main()
{
    using quor::gpu::selfcheck::kWordsPerBlock;
    constexpr unsigned blocks = 8;
    reportNvml();
    cudaDeviceProp prop{};
    if (cudaError_t error = cudaGetDeviceProperties_v2(&prop, 0); error != cudaSuccess) {
        return fail("cudaGetDeviceProperties", error);
    }
    unsigned* out = nullptr;
    if (cudaError_t error = cudaMalloc(reinterpret_cast<void**>(&out), blocks * kWordsPerBlock * sizeof(unsigned));
        error != cudaSuccess) {
        return fail("cudaMalloc", error);
    }
    if (cudaError_t error = quor::gpu::selfcheck::languageCheck(out, blocks); error != cudaSuccess) {
        return fail("launch", error);
    }
    std::vector<unsigned> result(blocks * kWordsPerBlock);
    if (cudaError_t error =
            cudaMemcpy(result.data(), out, result.size() * sizeof(unsigned), cudaMemcpyDeviceToHost);
        error != cudaSuccess) {
        return fail("cudaMemcpy", error);
    }
    cudaFree(out);
    unsigned mismatches = 0;
    for (unsigned block = 0; block < blocks; ++block) {
        for (unsigned t = 0; t < 64; ++t) {
            const unsigned got = result[block * kWordsPerBlock + t];
            const unsigned want = expectedWord(block, t);
            if (got != want && ++mismatches <= 10) {
                std::fprintf(stderr, "block %u thread %u: 0x%08x, expected 0x%08x\n", block, t, got, want);
            }
        }
    }
    std::printf("%s: language check on %s (compute capability %d.%d)\n", mismatches == 0 ? "passed" : "FAILED",
                prop.name, prop.major, prop.minor);
    return mismatches == 0 ? 0 : 1;
}
