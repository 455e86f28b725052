// Benchmarks of the host kernel engine: the cost of a barrier per thread, and
// the throughput of a 64 x 64 shared-memory tile kernel on a 4096 x 4096
// image of 32-bit words (with a barrier-free copy of the same image beside
// it, the cost of running a kernel without barriers).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "EngineKernels.h"
#include "gpuruntime/gpu_runtime.h"

namespace {

using namespace quor::gpu;

void check(cudaError_t error, const char* what)
{
    if (error != cudaSuccess) {
        std::fprintf(stderr, "%s: %s\n", what, cudaGetErrorString(error));
        std::exit(1);
    }
}

template <typename T>
T* deviceAlloc(size_t count)
{
    void* pointer = nullptr;
    check(cudaMalloc(&pointer, count * sizeof(T)), "cudaMalloc");
    return static_cast<T*>(pointer);
}

// ns per barrier per thread, `threads` threads per block: one block (on the
// launching thread), or one block per core (in parallel).
void BM_BarrierPerThread(benchmark::State& state)
{
    const unsigned threads = static_cast<unsigned>(state.range(0));
    const unsigned blocks = state.range(1) == 0 ? 1u : std::max(1u, std::thread::hardware_concurrency());
    constexpr unsigned rounds = 200;
    unsigned* out = deviceAlloc<unsigned>(blocks);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        check(bench::barriers(out, blocks, threads, rounds), "barriers");
    }
    const double elapsedNs = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
    std::vector<unsigned> result(blocks);
    check(cudaMemcpy(result.data(), out, blocks * sizeof(unsigned), cudaMemcpyDeviceToHost), "cudaMemcpy");
    for (unsigned passed : result) {
        if (passed != rounds) state.SkipWithError("barrier kernel gave a wrong result");
    }
    check(cudaFree(out), "cudaFree");
    // Every thread of every block passes `rounds` barriers per launch. The
    // blocks run in parallel, one per core, so the figure is per core: the
    // wall time a core spends on one thread passing one barrier.
    const double barrierPassesPerCore = static_cast<double>(state.iterations()) * threads * rounds;
    state.counters["ns_per_barrier_per_thread"] = elapsedNs / barrierPassesPerCore;
}
BENCHMARK(BM_BarrierPerThread)
    ->ArgNames({"threads", "perCore"})
    ->ArgsProduct({{32, 256, 1024}, {0, 1}})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

constexpr unsigned kSide = 4096;

struct Image {
    unsigned* in = nullptr;
    unsigned* out = nullptr;
    Image()
    {
        in = deviceAlloc<unsigned>(size_t{kSide} * kSide);
        out = deviceAlloc<unsigned>(size_t{kSide} * kSide);
        std::vector<unsigned> pixels(size_t{kSide} * kSide);
        for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<unsigned>(i);
        check(cudaMemcpy(in, pixels.data(), pixels.size() * sizeof(unsigned), cudaMemcpyHostToDevice), "cudaMemcpy");
    }
    ~Image()
    {
        cudaFree(in);
        cudaFree(out);
    }
};

// The tile kernel transposes: verify once, outside the timing.
bool transposed(const Image& image)
{
    std::vector<unsigned> result(size_t{kSide} * kSide);
    check(cudaMemcpy(result.data(), image.out, result.size() * sizeof(unsigned), cudaMemcpyDeviceToHost),
          "cudaMemcpy");
    for (unsigned y = 0; y < kSide; y += 97) {
        for (unsigned x = 0; x < kSide; x += 89) {
            if (result[size_t{x} * kSide + y] != y * kSide + x) return false;
        }
    }
    return true;
}

void BM_Tile64Transpose4096(benchmark::State& state)
{
    Image image;
    for (auto _ : state) {
        check(bench::tileTranspose64(image.in, image.out, kSide, kSide), "tileTranspose64");
    }
    if (!transposed(image)) state.SkipWithError("tile kernel gave a wrong result");
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kSide * kSide);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kSide * kSide * 2 * sizeof(unsigned));
    state.counters["Mpixel_per_s"] = benchmark::Counter(static_cast<double>(kSide) * kSide * 1e-6,
                                                        benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_Tile64Transpose4096)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_PlainCopy4096(benchmark::State& state)
{
    Image image;
    for (auto _ : state) {
        check(bench::plainCopy(image.in, image.out, kSide, kSide), "plainCopy");
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kSide * kSide);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kSide * kSide * 2 * sizeof(unsigned));
    state.counters["Mpixel_per_s"] = benchmark::Counter(static_cast<double>(kSide) * kSide * 1e-6,
                                                        benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_PlainCopy4096)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
