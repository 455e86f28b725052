// Speed of the resize kernels on a 4000 x 3000 image (one filter pass, the
// rotations), and of whole resizes per format on both executors of the host
// build.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <string>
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

// The executor that runs a kernel launched directly: the device, or the host build's engine.
#if defined(QUOR_CUDA)
constexpr quor::Executor kKernels = quor::Executor::Cuda;
#else
constexpr quor::Executor kKernels = quor::Executor::Engine;
#endif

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
    quor::generateLanczosWeights(quor::ResizeDirection::Vertical, tables, {kHeight, dstRows, 0.5});
    const quor::SurfaceDescriptor out{format, destination.as<void>(), nullptr, nullptr, pitch, kWidth, dstRows};
    for (auto _ : state) {
        quor::verticalResize(quor::FilterPass::First, source.as<void>(), pitch, out, tables);
        quor::synchronizeStream(kKernels);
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
        quor::synchronizeStream(kKernels);
    }
    state.SetItemsProcessed(state.iterations() * int64_t{kWidth} * kHeight);
}

// The whole pipeline per format and executor of the host build, weights
// cached after the first run. Arguments: format, executor (0 native,
// 1 engine), and the size pair (0: 4000 x 3000 -> 1024 x 768, 1: 1024 x 768
// -> 4000 x 3000, 2: 4000 x 3000 -> 2000 x 1500, 3: 2000 x 1500 -> 1024 x 768,
// the folder benchmark's images). The CPU column is the
// whole process's, all threads: steadier than the wall time on a busy machine.
void WholeResize(benchmark::State& state)
{
    const quorSurfaceFormat_t format = formatArgument(state);
    struct SizePair {
        uint32_t srcW, srcH, dstW, dstH;
    };
    constexpr SizePair kPairs[] = {{kWidth, kHeight, 1024, 768}, {1024, 768, kWidth, kHeight},
                                   {kWidth, kHeight, kWidth / 2, kHeight / 2}, {kWidth / 2, kHeight / 2, 1024, 768}};
    const SizePair size = kPairs[state.range(2)];
#if defined(QUOR_CUDA)
    const quor::Executor executor = quor::Executor::Cuda;
#else
    const quor::Executor executor = state.range(1) == 0 ? quor::Executor::Native : quor::Executor::Engine;
#endif
    const double maxScaleFactor = std::max(1.0, double(size.srcW) / size.dstW);
    quor::GpuResize resize(executor, format, size.srcW, size.srcH, size.dstW, size.dstH, maxScaleFactor);
    resize.allocate(maxScaleFactor);
    const uint32_t srcPitch = quor::pitch(format, size.srcW), dstPitch = quor::pitch(format, size.dstW);
    const size_t planes = quor::isPlanar(format) ? 3 : 1;
    DeviceMemory source(planes * srcPitch * size.srcH), destination(planes * dstPitch * size.dstH);
    const bool planar = quor::isPlanar(format);
    const auto plane = [planar](const DeviceMemory& memory, size_t p, size_t bytes) -> void* {
        if (!planar) return p == 0 ? memory.as<void>() : nullptr;
        return memory.as<uint8_t>() + p * bytes;
    };
    const size_t srcPlane = size_t(srcPitch) * size.srcH, dstPlane = size_t(dstPitch) * size.dstH;
    const quor::SurfaceDescriptor src{format, plane(source, 0, srcPlane), plane(source, 1, srcPlane),
                                      plane(source, 2, srcPlane), srcPitch, size.srcW, size.srcH};
    const quor::SurfaceDescriptor dst{format, plane(destination, 0, dstPlane), plane(destination, 1, dstPlane),
                                      plane(destination, 2, dstPlane), dstPitch, size.dstW, size.dstH};
    for (auto _ : state) {
        resize.run(src, dst, double(size.dstW) / size.srcW, double(size.dstH) / size.srcH);
        quor::synchronizeStream(executor);
    }
    state.SetItemsProcessed(state.iterations() * int64_t{size.srcW} * size.srcH);
    const std::string name = planar ? (format == QUOR_RGB12_PLANAR ? "RGB12 planar" : "RGB16 planar")
                                    : quor::surfaceFormatName(format);
    state.SetLabel(name + (state.range(1) == 0 ? " native" : " engine"));
}

}  // namespace

BENCHMARK(FilterPass)->Arg(QUOR_I8)->Arg(QUOR_RGB8)->Arg(QUOR_I16)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Rotation<true>)->Name("RotateLeft")->Arg(QUOR_I8)->Arg(QUOR_RGB8)->Arg(QUOR_I16)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Rotation<false>)->Name("RotateRight")->Arg(QUOR_I8)->Arg(QUOR_RGB8)->Arg(QUOR_I16)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(WholeResize)
    ->ArgsProduct({{QUOR_I8, QUOR_I12, QUOR_I16, QUOR_RGB8, QUOR_RGB12_PLANAR, QUOR_RGB16_PLANAR}, {0, 1}, {0, 1, 2, 3}})
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
// RGBA8, premultiplied around the filter, next to RGB8's 4000 x 3000 -> 1024 x 768 on the native executor.
BENCHMARK(WholeResize)->Args({QUOR_RGBA8, 0, 0})->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

BENCHMARK_MAIN();
