// The filter kernels' test images, weight tables and size table, shared by
// the kernel tests and the tests of the native executor.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/CudaHelpers.h"
#include "core/SurfaceFormat.h"
#include "resizer/LanczosWeights.h"
#include "resizer/VerticalResize.h"
#include "support/DeviceBuffer.h"
#include "support/KernelDevice.h"

namespace quor_test {

template <typename T>
inline std::vector<uint8_t> bytesOf(const std::vector<T>& values)
{
    std::vector<uint8_t> bytes(values.size() * sizeof(T));
    std::memcpy(bytes.data(), values.data(), bytes.size());
    return bytes;
}

struct FilterImage {
    quorSurfaceFormat_t format;
    uint32_t units;   // samples per row
    uint32_t sampleBytes;
    uint32_t maxValue;
    uint32_t pitch;   // bytes
    uint32_t rows;
    std::vector<uint8_t> bytes;

    uint32_t sample(uint32_t row, uint32_t unit) const
    {
        const uint8_t* p = &bytes[size_t(row) * pitch + size_t(unit) * sampleBytes];
        return sampleBytes == 1 ? p[0] : uint32_t(p[0] | p[1] << 8);
    }
};

inline FilterImage makeImage(quorSurfaceFormat_t format, uint32_t width, uint32_t rows, uint32_t extraPitch, unsigned seed)
{
    const uint32_t sampleBytes = format == QUOR_I8 || format == QUOR_RGB8 ? 1 : 2;
    const uint32_t maxValue = (1u << quor::bitsPerChannel(format)) - 1;
    FilterImage image{format, (format == QUOR_RGB8 ? 3 : 1) * width, sampleBytes, maxValue,
                quor::pitch(format, width) + extraPitch, rows, {}};
    std::mt19937 random(seed);
    image.bytes.resize(size_t(image.pitch) * rows);
    for (auto& b : image.bytes) b = static_cast<uint8_t>(random());
    if (sampleBytes == 2) {  // only the significant bits of each 16-bit word
        for (size_t i = 1; i < image.bytes.size(); i += 2) image.bytes[i] &= static_cast<uint8_t>(maxValue >> 8);
    }
    return image;
}

struct HostTables {
    uint32_t taps;
    std::vector<int32_t> first, end;
    std::vector<float> weights;
};

// Windows of `count` rows spread over the source, non-decreasing as the
// generator's; weights from -0.4 to 1.3, so that sums over- and undershoot.
inline HostTables makeTables(uint32_t srcRows, uint32_t dstRows, uint32_t taps, uint32_t count, unsigned seed)
{
    HostTables t{taps, {}, {}, std::vector<float>(size_t(dstRows) * taps, 0.0f)};
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> weight(-0.4f, 1.3f);
    for (uint32_t o = 0; o < dstRows; ++o) {
        const int centre = int(uint64_t(o) * srcRows / dstRows);
        const int first = std::max(0, std::min(centre - int(count / 2), int(srcRows) - 1));
        t.first.push_back(first);
        t.end.push_back(std::min(int(srcRows), first + int(count)));
        for (uint32_t k = 0; k < taps; ++k) t.weights[size_t(o) * taps + k] = weight(random);
    }
    return t;
}

// Runs one pass on buffers of exactly the callers' sizes; returns the output rows.
inline FilterImage filter(quor::FilterPass pass, const FilterImage& src, uint32_t dstRows, const HostTables& t)
{
    DeviceBuffer source(src.bytes);
    DeviceBuffer first(bytesOf(t.first)), end(bytesOf(t.end)), weights(bytesOf(t.weights));
    const uint32_t width = src.format == QUOR_RGB8 ? src.units / 3 : src.units;
    FilterImage out{src.format, src.units, src.sampleBytes, src.maxValue, quor::pitch(src.format, width), dstRows, {}};
    DeviceBuffer destination(size_t(out.pitch) * dstRows);
    const quor::SurfaceDescriptor d{src.format, destination.get(), nullptr, nullptr, out.pitch, width, dstRows};
    const quor::WeightTables tables{static_cast<int32_t*>(first.get()), static_cast<int32_t*>(end.get()),
                                    static_cast<float*>(weights.get()), t.taps};
    quor::verticalResize(pass, source.get(), src.pitch, d, tables);
    quor::checkKernelLaunch(quor_test::kKernelExecutor, "test");
    out.bytes = destination.download();
    return out;
}

struct FilterCase {
    quorSurfaceFormat_t format;
    uint32_t width, srcRows, dstRows, taps, count, extraSrcPitch;
};

inline std::string filterCaseName(const testing::TestParamInfo<FilterCase>& info)
{
    const FilterCase& c = info.param;
    return std::string(quor::formatTraceName(c.format)) + "_w" + std::to_string(c.width) + "_" +
           std::to_string(c.srcRows) + "to" + std::to_string(c.dstRows) + "_taps" + std::to_string(c.taps) +
           (c.extraSrcPitch != 0 ? "_widePitch" : "");
}

// 8-bit tiles are 128 units by 20 rows, 16-bit ones 128 by 12: one tile, 129
// units (an interior tile plus border tiles), widths 1, 2 and 3 modulo 4, a last
// tile row of fewer rows, taps at and one above the tile height (weights staged
// once or per chunk), and windows that span many chunks.
inline const FilterCase kFilterTileCases[] = {
    FilterCase{QUOR_I8, 5, 7, 3, 4, 4, 0}, FilterCase{QUOR_I8, 129, 50, 45, 20, 20, 0},
    FilterCase{QUOR_I8, 129, 50, 45, 21, 21, 0}, FilterCase{QUOR_I8, 130, 30, 41, 6, 6, 4},
    FilterCase{QUOR_I8, 259, 200, 21, 45, 45, 0}, FilterCase{QUOR_I8, 300, 9, 9, 6, 5, 0},
    FilterCase{QUOR_RGB8, 43, 50, 45, 20, 20, 0}, FilterCase{QUOR_RGB8, 45, 30, 41, 21, 21, 0},
    FilterCase{QUOR_RGB8, 3, 10, 7, 6, 6, 8}, FilterCase{QUOR_I12, 129, 40, 25, 12, 12, 0},
    FilterCase{QUOR_I12, 130, 40, 25, 13, 13, 0}, FilterCase{QUOR_I16, 131, 40, 37, 12, 12, 0},
    FilterCase{QUOR_I16, 129, 40, 37, 13, 13, 4}, FilterCase{QUOR_I16, 7, 300, 13, 60, 60, 0},
};

}  // namespace quor_test
