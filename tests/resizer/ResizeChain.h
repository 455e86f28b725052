// The import-resize-export chain that an application builds, for every host
// format: shared by the chain tests and the tests of the native executor.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "core/SurfaceFormat.h"
#include "quorsdk.h"

namespace quor_test {

struct HostFormat {
    quorSurfaceFormat_t format;
    uint32_t channels;      // samples per host pixel
    uint32_t sampleBytes;   // 1 or 2 (little-endian)
    uint32_t maxValue;      // largest sample value
    std::vector<int> order; // for each exported channel, the host channel it comes from
};

inline const HostFormat kFormats[] = {
    {QUOR_I8, 1, 1, 255, {0}},          {QUOR_I10, 1, 2, 1023, {0}},     {QUOR_I12, 1, 2, 4095, {0}},
    {QUOR_I14, 1, 2, 16383, {0}},       {QUOR_I16, 1, 2, 65535, {0}},    {QUOR_RGB8, 3, 1, 255, {0, 1, 2}},
    {QUOR_BGR8, 3, 1, 255, {2, 1, 0}},  {QUOR_RGB12, 3, 2, 4095, {0, 1, 2}}, {QUOR_RGB16, 3, 2, 65535, {0, 1, 2}},
    {QUOR_BGRX8, 4, 1, 255, {2, 1, 0}},
};

// The formats with straight alpha, resized premultiplied: not the plain
// Lanczos of each channel.
inline const HostFormat kAlphaFormats[] = {
    {QUOR_RGBA8, 4, 1, 255, {0, 1, 2, 3}},  {QUOR_RGBA16, 4, 2, 65535, {0, 1, 2, 3}},
    {QUOR_IA8, 2, 1, 255, {0, 1}},          {QUOR_IA16, 2, 2, 65535, {0, 1}},
};

inline const char* nameOf(const HostFormat& f)
{
    static const char* const names[] = {"I8",    "I10",   "I12",   "I14",   "I16",          "RGB8",
                                        "BGR8",  "RGB12", "RGB16", "BGRX8", "CrCbY",        "YCbCr",
                                        "RGB32", "RGB12_PLANAR", "RGB16_PLANAR", "RGBA8", "RGBA16", "IA8", "IA16"};
    return names[f.format];
}

inline std::string formatName(const testing::TestParamInfo<HostFormat>& info) { return nameOf(info.param); }

inline void PrintTo(const HostFormat& f, std::ostream* os) { *os << nameOf(f); }

// Host samples: smooth detail between 20 % and 80 % of the range, so that no
// filter overshoot is clamped.
inline std::vector<double> hostSamples(const HostFormat& f, uint32_t width, uint32_t height)
{
    std::vector<double> samples;
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            for (uint32_t c = 0; c < f.channels; ++c) {
                const double unit = 0.5 + 0.17 * std::sin(x * (0.11 + 0.04 * c)) + 0.13 * std::cos(y * 0.23 + c);
                samples.push_back(std::floor(unit * f.maxValue));
            }
    return samples;
}

inline std::vector<uint8_t> hostBytes(const HostFormat& f, const std::vector<double>& samples)
{
    std::vector<uint8_t> bytes;
    for (double sample : samples) {
        const auto value = static_cast<uint32_t>(sample);
        bytes.push_back(static_cast<uint8_t>(value));
        if (f.sampleBytes == 2) bytes.push_back(static_cast<uint8_t>(value >> 8));
    }
    return bytes;
}

inline uint32_t sampleAt(const std::vector<uint8_t>& bytes, size_t index, uint32_t sampleBytes)
{
    return sampleBytes == 1 ? bytes[index] : bytes[2 * index] | uint32_t{bytes[2 * index + 1]} << 8;
}

// Import, resize to width x height (the source size when equal) and export.
class Chain {
public:
    Chain(const HostFormat& f, uint32_t maxWidth, uint32_t maxHeight, uint32_t dstWidth, uint32_t dstHeight,
          double maxScaleFactor = 4.0)
    {
        EXPECT_EQ(quorImportFromHostCreate(&import_, f.format, maxWidth, maxHeight, &source_), QUOR_OK);
        EXPECT_EQ(quorResizeCreate(&resize_, maxWidth, maxHeight, dstWidth, dstHeight, maxScaleFactor, 0, 0, source_,
                                   &resized_),
                  QUOR_OK);
        EXPECT_EQ(quorExportToHostCreate(&export_, &hostFormat, resized_), QUOR_OK);
    }
    ~Chain()
    {
        quorResizeDestroy(resize_);
        quorImportFromHostDestroy(import_);
        quorExportToHostDestroy(export_);
    }
    std::vector<uint8_t> run(const std::vector<uint8_t>& host, uint32_t width, uint32_t height, uint32_t pitch,
                             uint32_t dstWidth, uint32_t dstHeight,
                             const quorExportParameters_t* parameters = nullptr)
    {
        EXPECT_EQ(importRows(host.data(), width, pitch, height), QUOR_OK);
        EXPECT_EQ(quorResizeTransformStretch(resize_, QUOR_LANCZOS, width, height, dstWidth, dstHeight), QUOR_OK);
        return exported(dstWidth, dstHeight, parameters);
    }
    // The same with quorResizeTransformLayout; empty when the transform is refused.
    std::vector<uint8_t> runLayout(const std::vector<uint8_t>& host, uint32_t width, uint32_t height, uint32_t pitch,
                                   const quorResizeLayout_t& layout, const uint16_t* background = nullptr)
    {
        EXPECT_EQ(importRows(host.data(), width, pitch, height), QUOR_OK);
        const quorStatus_t status =
            quorResizeTransformLayout(resize_, QUOR_LANCZOS, width, height, &layout, background);
        EXPECT_EQ(status, QUOR_OK) << quorGetLastError();
        if (status != QUOR_OK) return {};
        return exported(layout.width, layout.height, nullptr);
    }
    // The band [firstRow, firstRow + rowCount) of the layout's result for a
    // width x height image, of which `rows` holds heldRows rows from row
    // srcFirstRow on; empty when the transform is refused (its status in
    // `status`).
    std::vector<uint8_t> runBand(const uint8_t* rows, uint32_t width, uint32_t height, uint32_t pitch,
                                 uint32_t heldRows, const quorResizeLayout_t& layout, uint32_t srcFirstRow,
                                 uint32_t firstRow, uint32_t rowCount, quorStatus_t* status = nullptr)
    {
        EXPECT_EQ(importRows(rows, width, pitch, heldRows), QUOR_OK);
        const quorStatus_t result =
            quorResizeTransformBand(resize_, QUOR_LANCZOS, width, height, &layout, srcFirstRow, firstRow, rowCount);
        if (status != nullptr) {
            *status = result;
        } else {
            EXPECT_EQ(result, QUOR_OK) << quorGetLastError();
        }
        if (result != QUOR_OK) return {};
        return exported(layout.width, rowCount, nullptr);
    }
    quorResizeHandle_t resize() const { return resize_; }
    quorSurfaceFormat_t hostFormat = QUOR_I8;
    // Import with quorImportFromHostBorrow instead of quorImportFromHostCopy.
    bool borrowRows = false;

private:
    quorStatus_t importRows(const void* rows, uint32_t width, uint32_t pitch, uint32_t height)
    {
        return borrowRows ? quorImportFromHostBorrow(import_, rows, width, pitch, height)
                          : quorImportFromHostCopy(import_, rows, width, pitch, height);
    }
    std::vector<uint8_t> exported(uint32_t dstWidth, uint32_t dstHeight, const quorExportParameters_t* parameters)
    {
        const uint32_t rowBytes = dstWidth * quor::channelCount(hostFormat) *
                                  static_cast<uint32_t>(quor::bytesPerChannel(hostFormat));
        std::vector<uint8_t> result(size_t{rowBytes} * dstHeight);
        EXPECT_EQ(quorExportToHostCopy(export_, result.data(), dstWidth, rowBytes, dstHeight, parameters), QUOR_OK);
        return result;
    }

    quorImportFromHostHandle_t import_ = nullptr;
    quorResizeHandle_t resize_ = nullptr;
    quorExportToHostHandle_t export_ = nullptr;
    quorDeviceSurfaceBufferHandle_t source_ = nullptr;
    quorDeviceSurfaceBufferHandle_t resized_ = nullptr;
};

}  // namespace quor_test
