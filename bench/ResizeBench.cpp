// Speed of the resize kernels on a 4000 x 3000 image: one filter pass, the
// rotations, and a whole resize to half size.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "core/Rotate90Left.h"
#include "core/Rotate90Right.h"
#include "core/StreamGlobal.h"
#include "core/SurfaceFormat.h"
#include "gpuruntime/gpu_runtime.h"
#include "resizer/GpuResize.h"
#include "resizer/LanczosWeights.h"
#include "resizer/VerticalResize.h"

namespace {

constexpr uint32_t kWidth = 4000;
constexpr uint32_t kHeight = 3000;

// A device allocation filled with a byte pattern.
class DeviceMemory {
public:
    explicit DeviceMemory(size_t bytes)
    {
        if (cudaMalloc(&data_, bytes) != cudaSuccess) data_ = nullptr;
        if (data_ != nullptr) cudaMemset(data_, 0x5A, bytes);
    }
    ~DeviceMemory() { cudaFree(data_); }
    DeviceMemory(const DeviceMemory&) = delete;
    DeviceMemory& operator=(const DeviceMemory&) = delete;
    template <typename T>
    T* as() const { return static_cast<T*>(data_); }

private:
    void* data_ = nullptr;
};

quorSurfaceFormat_t formatArgument(const benchmark::State& state)
{
    return static_cast<quorSurfaceFormat_t>(state.range(0));
}

// One vertical pass 3000 -> 1500 rows over the full width.
void FilterPass(benchmark::State& state)
{
    const quorSurfaceFormat_t format = formatArgument(state);
    const uint32_t dstRows = kHeight / 2, taps = 13;
    const uint32_t pitch = quor::pitch(format, kWidth);
    DeviceMemory source(size_t(pitch) * kHeight), destination(size_t(pitch) * dstRows);
    DeviceMemory first(dstRows * 4), end(dstRows * 4), weights(size_t(dstRows) * taps * 4);
    const quor::WeightTables tables{first.as<int32_t>(), end.as<int32_t>(), weights.as<float>(), taps};
    quor::generateLanczosWeights(quor::ResizeDirection::Vertical, tables, kHeight, dstRows, 0.5);
    const quor::SurfaceDescriptor out{format, destination.as<void>(), nullptr, nullptr, pitch, kWidth, dstRows};
    for (auto _ : state) {
        quor::verticalResize(quor::FilterPass::First, source.as<void>(), pitch, out, tables);
        quor::synchronizeStream();
    }
    state.SetItemsProcessed(state.iterations() * int64_t{kWidth} * kHeight);
}

template <bool Left>
void Rotation(benchmark::State& state)
{
    const quorSurfaceFormat_t format = formatArgument(state);
    const uint32_t srcPitch = quor::pitch(format, kWidth), dstPitch = quor::pitch(format, kHeight);
    DeviceMemory source(size_t(srcPitch) * kHeight), destination(size_t(dstPitch) * kWidth);
    const quor::SurfaceDescriptor src{format, source.as<void>(), nullptr, nullptr, srcPitch, kWidth, kHeight};
    const quor::SurfaceDescriptor dst{format, destination.as<void>(), nullptr, nullptr, dstPitch, kHeight, kWidth};
    for (auto _ : state) {
        if (Left) {
            quor::rotate90Left(src, dst, false);
        } else {
            quor::rotate90Right(src, dst, false);
        }
        quor::synchronizeStream();
    }
    state.SetItemsProcessed(state.iterations() * int64_t{kWidth} * kHeight);
}

// The whole pipeline, 4000 x 3000 -> 2000 x 1500, weights cached after the first run.
void WholeResize(benchmark::State& state)
{
    const quorSurfaceFormat_t format = formatArgument(state);
    const uint32_t dstW = kWidth / 2, dstH = kHeight / 2;
    quor::GpuResize resize(format, kWidth, kHeight, dstW, dstH, 2.0);
    resize.allocate(2.0);
    const uint32_t srcPitch = quor::pitch(format, kWidth), dstPitch = quor::pitch(format, dstW);
    DeviceMemory source(size_t(srcPitch) * kHeight), destination(size_t(dstPitch) * dstH);
    const quor::SurfaceDescriptor src{format, source.as<void>(), nullptr, nullptr, srcPitch, kWidth, kHeight};
    const quor::SurfaceDescriptor dst{format, destination.as<void>(), nullptr, nullptr, dstPitch, dstW, dstH};
    for (auto _ : state) {
        resize.run(src, dst, 0.5, 0.5);
        quor::synchronizeStream();
    }
    state.SetItemsProcessed(state.iterations() * int64_t{kWidth} * kHeight);
}

}  // namespace

BENCHMARK(FilterPass)->Arg(QUOR_I8)->Arg(QUOR_RGB8)->Arg(QUOR_I16)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Rotation<true>)->Name("RotateLeft")->Arg(QUOR_I8)->Arg(QUOR_RGB8)->Arg(QUOR_I16)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Rotation<false>)->Name("RotateRight")->Arg(QUOR_I8)->Arg(QUOR_RGB8)->Arg(QUOR_I16)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(WholeResize)->Arg(QUOR_I8)->Arg(QUOR_RGB8)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
