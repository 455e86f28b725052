// The resize pipeline's test images, device surfaces and size table, shared
// by the pipeline tests and the tests of the native executor.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/SurfaceFormat.h"
#include "resizer/GpuResize.h"
#include "support/DeviceBuffer.h"

namespace quor_test {

// Builds host test images in the pipeline's surface layouts, uploads them to device buffers, runs
// a GpuResize over them and downloads the result, and lists the sizes that the parameterised
// pipeline tests run. PlaneImage keeps one byte vector per plane, each of pitch × height bytes,
// and its get and set address samples by plane, row, pixel and channel. runPipeline does the whole
// round trip: blankImage gives the destination its shape, DeviceSurface uploads both images and
// fills their descriptors, and download reads the device planes back into a copy of that shape.
struct PlaneImage {
    quorSurfaceFormat_t format;
    uint32_t width, height, pitch;
    std::vector<std::vector<uint8_t>> planes;

    // When a format has alpha, it is the last channel: testImage and everyColourAtEveryAlpha both
    // treat channel channels() - 1 as alpha.
    bool alpha() const { return format == QUOR_RGBA8 || format == QUOR_RGBA16 || format == QUOR_IA8 || format == QUOR_IA16; }
    // RGB8 interleaves three samples, alpha formats take their count from quor::channelCount, and
    // every other format, the planar ones included, holds one sample per pixel in each plane.
    uint32_t channels() const { return format == QUOR_RGB8 ? 3 : alpha() ? quor::channelCount(format) : 1; }
    uint32_t sampleBytes() const
    {
        return format == QUOR_I8 || format == QUOR_RGB8 || format == QUOR_RGBA8 || format == QUOR_IA8 ? 1 : 2;
    }
    uint32_t maxValue() const
    {
        // 12-bit formats use 4095 as full scale although their samples take two bytes; other
        // two-byte formats reach 65535, and one-byte formats reach 255.
        return format == QUOR_I12 || format == QUOR_RGB12_PLANAR ? 4095 : sampleBytes() == 2 ? 65535 : 255;
    }
    uint32_t get(size_t p, uint32_t y, uint32_t x, uint32_t c) const
    {
        // The offset is row × pitch + (pixel × channels + channel) × sampleBytes. For example,
        // RGB8 pixel 2, channel 1 of row 0 is at byte (2·3 + 1)·1 = 7. No bounds are checked.
        const uint8_t* s = &planes[p][size_t(y) * pitch + (size_t(x) * channels() + c) * sampleBytes()];
        return sampleBytes() == 1 ? s[0] : uint32_t(s[0] | s[1] << 8);
    }
    void set(size_t p, uint32_t y, uint32_t x, uint32_t c, uint32_t value)
    {
        uint8_t* s = &planes[p][size_t(y) * pitch + (size_t(x) * channels() + c) * sampleBytes()];
        s[0] = uint8_t(value);
        // One-byte formats keep only the low byte, so values above 255 wrap there.
        if (sampleBytes() == 2) s[1] = uint8_t(value >> 8);
    }
};

inline PlaneImage blankImage(quorSurfaceFormat_t format, uint32_t width, uint32_t height)
{
    // The pitch comes from quor::pitch and may exceed width × channels × sampleBytes; get and set
    // always step rows by it.
    PlaneImage image{format, width, height, quor::pitch(format, width), {}};
    // Every plane starts zeroed and has the same size. Planar formats get three planes; all others
    // get one.
    image.planes.assign(quor::isPlanar(format) ? 3 : 1, std::vector<uint8_t>(size_t(image.pitch) * height, 0));
    return image;
}

// Smooth content with noise and a few hard edges; an alpha channel also has
// fully transparent patches.
inline PlaneImage testImage(quorSurfaceFormat_t format, uint32_t width, uint32_t height, unsigned seed)
{
    PlaneImage image = blankImage(format, width, height);
    // Seeding makes the image repeatable. The draws follow the loop order, so reordering the loops
    // changes the image.
    std::mt19937 random(seed);
    const double top = image.maxValue();
    for (size_t p = 0; p < image.planes.size(); ++p) {
        for (uint32_t y = 0; y < height; ++y) {
            for (uint32_t x = 0; x < width; ++x) {
                for (uint32_t c = 0; c < image.channels(); ++c) {
                    // The wave stays in [0.1, 0.9], and its phase shifts with plane and channel.
                    const double wave = 0.5 + 0.4 * std::sin(0.3 * x + 0.2 * y + double(p + c));
                    // Blocks where (x/7 + y/5) % 3 == 0, such as x 0..6, y 0..4, sit at full scale
                    // and form hard steps against the wave.
                    const double edge = (x / 7 + y / 5) % 3 == 0 ? 1.0 : wave;
                    const double noise = std::uniform_real_distribution<double>(-0.05, 0.05)(random);
                    // The alpha channel is zero wherever (x/5 + y/3) % 4 == 1, which gives the
                    // transparent patches.
                    const bool hidden = image.alpha() && c + 1 == image.channels() && (x / 5 + y / 3) % 4 == 1;
                    // The value is clamped to [0, 1] before scaling, so 0.98 + 0.04 gives exactly
                    // maxValue and never overflows the sample.
                    image.set(p, y, x, c, hidden ? 0 : uint32_t(std::clamp(edge + noise, 0.0, 1.0) * top));
                }
            }
        }
    }
    return image;
}

// Every 8-bit colour at every alpha: channel c of pixel (x, y) is colour
// (x + 85 c) mod 256, at alpha y.
inline PlaneImage everyColourAtEveryAlpha(quorSurfaceFormat_t format)
{
    // This is always 256 × 256, and only plane 0 is written.
    PlaneImage image = blankImage(format, 256, 256);
    const uint32_t channels = image.channels();
    for (uint32_t y = 0; y < 256; ++y) {
        for (uint32_t x = 0; x < 256; ++x) {
            // Channels before alpha step by 85, so RGBA8 pixel x = 200 holds 200, 29 and 114.
            for (uint32_t c = 0; c + 1 < channels; ++c) image.set(0, y, x, c, (x + 85 * c) % 256);
            image.set(0, y, x, channels - 1, y);
        }
    }
    return image;
}

// Device surfaces of exactly the image's planes.
struct DeviceSurface {
    // The descriptor's plane pointers point into these buffers, so the descriptor is usable only
    // while this object lives.
    std::vector<std::unique_ptr<DeviceBuffer>> planes;
    quor::SurfaceDescriptor descriptor;

    explicit DeviceSurface(const PlaneImage& image)
        : descriptor{image.format, nullptr, nullptr, nullptr, image.pitch, image.width, image.height}
    {
        // blankImage yields at most three planes, one for each descriptor slot. Slots with no
        // plane stay null.
        void** addresses[] = {&descriptor.plane0, &descriptor.plane1, &descriptor.plane2};
        for (size_t p = 0; p < image.planes.size(); ++p) {
            planes.push_back(std::make_unique<DeviceBuffer>(image.planes[p]));
            *addresses[p] = planes.back()->get();
        }
    }
    // shape must have the surface's format, size and at least its plane count, since each plane of
    // the copy is replaced in turn.
    PlaneImage download(const PlaneImage& shape) const
    {
        PlaneImage image = shape;
        for (size_t p = 0; p < planes.size(); ++p) image.planes[p] = planes[p]->download();
        return image;
    }
};

inline PlaneImage runPipeline(quor::GpuResize& resize, const PlaneImage& src, uint32_t dstW, uint32_t dstH, double scaleX, double scaleY)
{
    const PlaneImage shape = blankImage(src.format, dstW, dstH);
    // Both surfaces are freed on return, after the run and the download.
    DeviceSurface source(src), destination(shape);
    resize.run(source.descriptor, destination.descriptor, scaleX, scaleY);
    return destination.download(shape);
}

struct PipelineCase {
    quorSurfaceFormat_t format;
    uint32_t srcW, srcH, dstW, dstH;
};

inline std::string pipelineCaseName(const testing::TestParamInfo<PipelineCase>& info)
{
    const PipelineCase& c = info.param;
    // gtest refuses duplicate parameter names, so each case must differ in format or in one of its
    // sizes.
    return std::string(quor::formatTraceName(c.format)) + (quor::isPlanar(c.format) ? "planar" : "") + "_" +
           std::to_string(c.srcW) + "x" + std::to_string(c.srcH) + "_to_" + std::to_string(c.dstW) + "x" +
           std::to_string(c.dstH);
}

// Enlarging and shrinking; rows of at most 128 units (border kernel only) and
// longer; output heights below one tile with long rows; planes one by one;
// images and results of one to four pixels a side, and a pixel enlarged.
inline const PipelineCase kPipelineCases[] = {
    PipelineCase{QUOR_I8, 37, 29, 61, 45}, PipelineCase{QUOR_I8, 150, 90, 70, 13},
    PipelineCase{QUOR_RGB8, 50, 40, 45, 100}, PipelineCase{QUOR_RGB8, 33, 21, 131, 17},
    PipelineCase{QUOR_I12, 140, 30, 70, 61}, PipelineCase{QUOR_I16, 64, 64, 129, 20},
    PipelineCase{QUOR_I16, 200, 131, 51, 33}, PipelineCase{QUOR_RGB16_PLANAR, 40, 33, 23, 50},
    PipelineCase{QUOR_RGB12_PLANAR, 30, 31, 61, 8},
    PipelineCase{QUOR_I8, 1, 1, 64, 64}, PipelineCase{QUOR_I8, 1, 1, 1, 1},
    PipelineCase{QUOR_RGB8, 2, 3, 1, 1}, PipelineCase{QUOR_RGB8, 3, 2, 4, 3},
    PipelineCase{QUOR_I16, 1, 7, 3, 2}, PipelineCase{QUOR_I12, 5, 1, 1, 4},
    PipelineCase{QUOR_RGB16_PLANAR, 3, 2, 4, 4}, PipelineCase{QUOR_I8, 40, 3, 2, 1},
};

}  // namespace quor_test
