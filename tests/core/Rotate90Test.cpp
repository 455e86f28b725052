// Rotations by 90 degrees against the pixel mapping, on sizes that reach one
// tile, edge tiles and widths and heights of every remainder modulo 4.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/Rotate90Left.h"
#include "core/Rotate90Right.h"
#include "core/SurfaceFormat.h"
#include "core/quorException.h"
#include "support/DeviceBuffer.h"
#include "support/KernelDevice.h"

namespace {

using quor::SurfaceDescriptor;
using quor_test::DeviceBuffer;

// Bytes per pixel within one plane: 3 for RGB8, 1 for I8, and 2 for the other formats the cases
// use. The planar formats keep one channel per plane, so RGB16_PLANAR also gives 2.
uint32_t pixelBytes(quorSurfaceFormat_t format)
{
    return format == QUOR_RGB8 ? 3 : format == QUOR_I8 ? 1 : 2;
}

// The generator is seeded, so a failing case reproduces the same image. Row padding is random as
// well, which makes any read of padding visible.
std::vector<uint8_t> randomBytes(size_t count, unsigned seed)
{
    std::mt19937 random(seed);
    std::vector<uint8_t> bytes(count);
    for (auto& b : bytes) b = static_cast<uint8_t>(random());
    return bytes;
}

// One plane of a host image: `pitch` bytes per row.
struct Plane {
    std::vector<uint8_t> bytes;
    uint32_t pitch;
    uint32_t pixel;
    // The byte offset is row * pitch + column * pixel, computed in size_t so large images do not
    // overflow 32 bits.
    const uint8_t* at(uint32_t row, uint32_t column) const { return &bytes[size_t(row) * pitch + size_t(column) * pixel]; }
};

enum class Turn { Left, Right };

// Source pixel (row, column) that lands at destination (r, c).
void sourceOf(Turn turn, bool mirror, uint32_t w, uint32_t h, uint32_t r, uint32_t c, uint32_t& row, uint32_t& column)
{
    // For a right turn, destination (r, c) comes from source row h-1-c, column r. In the 5 x 3
    // example, destination (0, 0) takes source (2, 0), which holds 11; mirroring takes row c
    // instead.
    if (turn == Turn::Right) {
        row = mirror ? c : h - 1 - c;
        column = r;
    } else {
        // For a left turn, destination (r, c) comes from source row c, column w-1-r. In the 5 x 3
        // example, destination (0, 0) takes source (0, 4), which holds 5; mirroring takes row
        // h-1-c instead.
        row = mirror ? h - 1 - c : c;
        column = w - 1 - r;
    }
}

struct Case {
    quorSurfaceFormat_t format;
    uint32_t width, height;
    uint32_t extraDstPitch;  // words beyond the destination's own pitch
};

// Builds names such as "I8_5x3" or "RGB8_67x131_widePitch". Planar formats get "planar" appended
// to the trace name.
std::string caseName(const testing::TestParamInfo<Case>& info)
{
    return std::string(quor::formatTraceName(info.param.format)) + (quor::isPlanar(info.param.format) ? "planar" : "") +
           "_" + std::to_string(info.param.width) + "x" + std::to_string(info.param.height) +
           (info.param.extraDstPitch != 0 ? "_widePitch" : "");
}

class Rotate90 : public testing::TestWithParam<Case> {};

TEST_P(Rotate90, EveryDestinationPixelFollowsTheMapping)
{
    QUOR_SKIP_WITHOUT_KERNEL_DEVICE();
    const Case& param = GetParam();
    const uint32_t w = param.width, h = param.height;
    const uint32_t planes = quor::isPlanar(param.format) ? 3 : 1;
    const uint32_t pixel = pixelBytes(param.format);
    // Destination rows are h pixels long, so the destination pitch comes from h, plus 4 bytes per
    // unit of extraDstPitch. For I8 66 x 70 with 2, the pitch is 72 + 8 = 80.
    const uint32_t srcPitch = quor::pitch(param.format, w);
    const uint32_t dstPitch = quor::pitch(param.format, h) + 4 * param.extraDstPitch;

    std::vector<Plane> source;
    std::vector<std::unique_ptr<DeviceBuffer>> sourceBuffers, destinationBuffers;
    // The destination swaps width and height: it is h wide and w high. The planes are filled in by
    // the loop below.
    SurfaceDescriptor src{param.format, {}, {}, {}, srcPitch, w, h};
    SurfaceDescriptor dst{param.format, {}, {}, {}, dstPitch, h, w};
    // Pointers to the plane fields let one loop fill plane 0 only, or all three planes for planar
    // formats; any unfilled plane stays null.
    void** srcPlanes[] = {&src.plane0, &src.plane1, &src.plane2};
    void** dstPlanes[] = {&dst.plane0, &dst.plane1, &dst.plane2};
    for (uint32_t p = 0; p < planes; ++p) {
        // Each plane uses its own seed, 7 + p, so the planes differ and a swapped plane would be
        // detected.
        source.push_back({randomBytes(size_t(srcPitch) * h, 7 + p), srcPitch, pixel});
        sourceBuffers.push_back(std::make_unique<DeviceBuffer>(source.back().bytes));
        destinationBuffers.push_back(std::make_unique<DeviceBuffer>(size_t(dstPitch) * w));
        *srcPlanes[p] = sourceBuffers.back()->get();
        *dstPlanes[p] = destinationBuffers.back()->get();
    }

    // All four combinations reuse the same source and destination buffers; only pixel bytes are
    // checked, never padding.
    for (const Turn turn : {Turn::Left, Turn::Right}) {
        for (const bool mirror : {false, true}) {
            SCOPED_TRACE(std::string(turn == Turn::Left ? "left" : "right") + (mirror ? " mirrored" : ""));
            if (turn == Turn::Left) {
                quor::rotate90Left(src, dst, mirror);
            } else {
                quor::rotate90Right(src, dst, mirror);
            }
            // Catches launch errors before results are read.
            ASSERT_EQ(cudaGetLastError(), cudaSuccess);
            for (uint32_t p = 0; p < planes; ++p) {
                const Plane result{destinationBuffers[p]->download(), dstPitch, pixel};
                int mismatches = 0;
                // The destination has w rows of h pixels.
                for (uint32_t r = 0; r < w; ++r) {
                    for (uint32_t c = 0; c < h; ++c) {
                        uint32_t row = 0, column = 0;
                        sourceOf(turn, mirror, w, h, r, c, row, column);
                        // Only the first five mismatches get their own message; the count still
                        // includes every mismatch.
                        if (std::memcmp(result.at(r, c), source[p].at(row, column), pixel) != 0 && ++mismatches <= 5) {
                            ADD_FAILURE() << "plane " << p << " destination (" << r << ", " << c << ")";
                        }
                    }
                }
                EXPECT_EQ(mismatches, 0);
                // The whole source plane, padding included, must come back unchanged.
                EXPECT_EQ(sourceBuffers[p]->download(), source[p].bytes) << "source modified";
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, Rotate90,
    testing::Values(Case{QUOR_I8, 5, 3, 0}, Case{QUOR_I8, 1, 1, 0}, Case{QUOR_I8, 64, 64, 0}, Case{QUOR_I8, 130, 67, 0},
                    Case{QUOR_I8, 67, 129, 0}, Case{QUOR_I8, 66, 70, 2}, Case{QUOR_I16, 64, 64, 0},
                    Case{QUOR_I16, 65, 65, 0}, Case{QUOR_I12, 131, 66, 0}, Case{QUOR_I16, 3, 5, 1}, Case{QUOR_I10, 5, 3, 0},
                    Case{QUOR_I14, 66, 65, 0},
                    Case{QUOR_RGB8, 5, 3, 0}, Case{QUOR_RGB8, 65, 65, 0}, Case{QUOR_RGB8, 130, 67, 0},
                    Case{QUOR_RGB8, 67, 131, 3}, Case{QUOR_RGB8, 640, 481, 0}, Case{QUOR_RGB16_PLANAR, 66, 65, 0},
                    Case{QUOR_RGB12_PLANAR, 5, 3, 0},
                    // Images of one to four pixels a side.
                    Case{QUOR_I8, 1, 4, 0}, Case{QUOR_I8, 4, 1, 0}, Case{QUOR_I8, 2, 3, 0}, Case{QUOR_I16, 1, 1, 0},
                    Case{QUOR_I16, 2, 1, 0}, Case{QUOR_I12, 4, 3, 0}, Case{QUOR_RGB8, 1, 1, 0},
                    Case{QUOR_RGB8, 1, 4, 0}, Case{QUOR_RGB8, 3, 2, 0}, Case{QUOR_RGB8, 4, 1, 0},
                    Case{QUOR_RGB16_PLANAR, 1, 2, 0}),
    caseName);

// The small example written out: an I8 image of 5 x 3.
TEST(Rotate90Example, FiveByThreeGray)
{
    QUOR_SKIP_WITHOUT_KERNEL_DEVICE();
    // A 5 x 3 image with pitch 8 (five bytes rounded up to a multiple of 4); the padding bytes are
    // zero.
    const std::vector<uint8_t> source = {1, 2, 3, 4, 5, 0, 0, 0,  //
                                         6, 7, 8, 9, 10, 0, 0, 0,  //
                                         11, 12, 13, 14, 15, 0, 0, 0};
    // The destination is 3 wide and 5 high with pitch 4, which is 20 bytes.
    DeviceBuffer src(source), dst(5 * 4);
    const SurfaceDescriptor s{QUOR_I8, src.get(), nullptr, nullptr, 8, 5, 3};
    const SurfaceDescriptor d{QUOR_I8, dst.get(), nullptr, nullptr, 4, 3, 5};
    quor::rotate90Right(s, d, false);
    auto right = dst.download();
    // Turned right, the first destination row is the first source column read from the bottom (11,
    // 6, 1). Row 4, at offset 16, is the last column (15, 10, 5).
    EXPECT_EQ(std::vector<uint8_t>(right.begin(), right.begin() + 3), (std::vector<uint8_t>{11, 6, 1}));
    EXPECT_EQ(std::vector<uint8_t>(right.begin() + 16, right.begin() + 19), (std::vector<uint8_t>{15, 10, 5}));
    quor::rotate90Left(s, d, false);
    auto left = dst.download();
    // Turned left, the first destination row is the last source column read from the top (5, 10,
    // 15). The last row is the first column (1, 6, 11).
    EXPECT_EQ(std::vector<uint8_t>(left.begin(), left.begin() + 3), (std::vector<uint8_t>{5, 10, 15}));
    EXPECT_EQ(std::vector<uint8_t>(left.begin() + 16, left.begin() + 19), (std::vector<uint8_t>{1, 6, 11}));
}

// This test has no device skip: each format must be refused with QUOR_INTERNAL_ERROR, naming the
// kernel's source file, for both mirror values, before anything reaches a device.
TEST(Rotate90Formats, OthersAreRefusedBeforeAnyLaunch)
{
    DeviceBuffer src(64), dst(64);
    // The out-of-range value 99 must be refused just like the named formats.
    for (const auto format : {QUOR_BGR8, QUOR_RGB12, QUOR_RGB16, QUOR_BGRX8, QUOR_RGB32,
                              static_cast<quorSurfaceFormat_t>(99)}) {
        const SurfaceDescriptor s{format, src.get(), nullptr, nullptr, 8, 2, 2};
        const SurfaceDescriptor d{format, dst.get(), nullptr, nullptr, 8, 2, 2};
        for (const bool mirror : {false, true}) {
            try {
                quor::rotate90Left(s, d, mirror);
                ADD_FAILURE() << "left accepted format " << format;
            } catch (const quorException& e) {
                EXPECT_EQ(e.status(), QUOR_INTERNAL_ERROR);
                EXPECT_STREQ(e.sourceFile(), "core/Rotate90Left.cu");
            }
            try {
                quor::rotate90Right(s, d, mirror);
                ADD_FAILURE() << "right accepted format " << format;
            } catch (const quorException& e) {
                EXPECT_EQ(e.status(), QUOR_INTERNAL_ERROR);
                EXPECT_STREQ(e.sourceFile(), "core/Rotate90Right.cu");
            }
        }
    }
}

}  // namespace
