// Helpers of the import and export tests: host images of every host format
// and the trace read back block by block.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <regex>
#include <string>
#include <vector>

#include "core/SurfaceFormat.h"
#include "support/DeviceBuffer.h"
#include "support/ImageBytes.h"
#include "quorsdk.h"
#include "support/TraceCapture.h"

namespace quor_test {

// Every host format the import takes.
inline const quorSurfaceFormat_t kHostFormats[] = {QUOR_I8,  QUOR_I10,   QUOR_I12,   QUOR_I14,  QUOR_I16,
                                                   QUOR_RGB8, QUOR_BGR8, QUOR_RGB12, QUOR_RGB16, QUOR_BGRX8};

// Bytes of one host pixel of a host format.
inline uint32_t hostPixelBytes(quorSurfaceFormat_t format)
{
    return quor::channelCount(format) * static_cast<uint32_t>(quor::bytesPerChannel(format));
}

// A host image whose rows are `padding` bytes longer than its pixels.
struct HostImage {
    HostImage(quorSurfaceFormat_t f, uint32_t w, uint32_t h, uint32_t padding, uint32_t seed)
        : format(f), width(w), height(h), pitch(w * hostPixelBytes(f) + padding),
          bytes(patternBytes(size_t{pitch} * h, seed))
    {
    }
    uint32_t rowBytes() const { return width * hostPixelBytes(format); }
    std::vector<uint8_t> pixels() const { return pixelBytes(bytes, pitch, rowBytes(), height); }

    quorSurfaceFormat_t format;
    uint32_t width, height, pitch;
    std::vector<uint8_t> bytes;
};

inline std::string hexPointer(const void* pointer)
{
    char text[32];
    std::snprintf(text, sizeof text, "0x%016llX",
                  static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(pointer)));
    return text;
}

// The trace's blocks (each without its "thread id" line and closing empty line).
inline std::vector<std::vector<std::string>> traceBlocks(TraceCapture& trace)
{
    std::vector<std::vector<std::string>> blocks(1);
    std::istringstream in(trace.text());
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("thread id: ", 0) == 0) {
            blocks.emplace_back();
            std::getline(in, line);  // the empty line closing the block
            continue;
        }
        blocks.back().push_back(line);
    }
    blocks.pop_back();
    return blocks;
}

// Every line matches its pattern (ECMAScript regular expressions).
inline void expectLines(const std::vector<std::string>& lines, const std::vector<std::string>& patterns)
{
    ASSERT_EQ(lines.size(), patterns.size()) << ::testing::PrintToString(lines);
    for (size_t i = 0; i < lines.size(); ++i)
        EXPECT_TRUE(std::regex_match(lines[i], std::regex(patterns[i]))) << lines[i] << " !~ " << patterns[i];
}

// Selects the device as the application does, so that memory reports can
// name the device's free memory.
inline void selectDevice() { ASSERT_EQ(quorInit(1, 0), QUOR_OK); }

// The free-memory line that ends every memory report.
inline const std::string kAvailableLine = "\tavailable memory \\(CUDA\\), KB: [0-9]+";

// An import component for the test's lifetime.
struct Import {
    Import(quorSurfaceFormat_t format, uint32_t maxWidth, uint32_t maxHeight)
    {
        status = quorImportFromHostCreate(&handle, format, maxWidth, maxHeight, &output);
    }
    ~Import()
    {
        if (handle != nullptr) quorImportFromHostDestroy(handle);
    }
    quorStatus_t copy(const HostImage& image) const
    {
        return quorImportFromHostCopy(handle, image.bytes.data(), image.width, image.pitch, image.height);
    }
    quorStatus_t status;
    quorImportFromHostHandle_t handle = nullptr;
    quorDeviceSurfaceBufferHandle_t output = nullptr;
};

}  // namespace quor_test
