/*
 * Checks gpuMemset, gpuMemCopyWithOffset and gpuMemCopyWithOffsetAndFillApron by running each one
 * through quor::chosenExecutor() on device memory filled with patternBytes. Apart from the
 * planar-value check, each test compares the whole downloaded buffer with a host-built vector.
 * That vector is the uploaded pattern with only the bytes the routine should write replaced, so a
 * write into row slack, past a row's last word or into a spare row shows as a mismatch. Surface
 * and expectedFill serve the memset tests, and PlacementBuffers sizes source and destination for
 * both copy tests.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/SurfaceFormat.h"
#include "core/quorException.h"
#include "support/DeviceBuffer.h"
#include "support/ImageBytes.h"
#include "support/KernelCases.h"
#include "support/StatusOf.h"
#include "core_common/GpuMemset.h"

using quor_test::DeviceBuffer;
using quor_test::FillCase;
using quor_test::patternBytes;
using quor_test::Placement;
using quor_test::statusOf;

namespace {

// A surface of exactly its planes, with 8 bytes of slack after each row so
// that writes beyond the filled words show.
struct Surface {
    // The pitch is the format's own pitch plus 8, and a planar format stacks three planes of pitch
    // * height bytes in one block. If quor::pitch returned 12 for the width, a planar case of
    // height 2 would get pitch 20 and 20 * 2 * 3 = 120 bytes.
    explicit Surface(const FillCase& c)
        : pitch(quor::pitch(c.format, c.width) + 8), planes(quor::isPlanar(c.format) ? 3u : 1u),
          memory(size_t{pitch} * c.height * planes)
    {
        descriptor.format = c.format;
        descriptor.plane0 = memory.bytes();
        if (planes == 3) {
            descriptor.plane1 = memory.bytes(size_t{pitch} * c.height);
            descriptor.plane2 = memory.bytes(2 * size_t{pitch} * c.height);
        }
        descriptor.pitch = pitch;
        descriptor.width = c.width;
        descriptor.height = c.height;
    }
    uint32_t pitch;
    uint32_t planes;
    DeviceBuffer memory;
    quor::SurfaceDescriptor descriptor;
};

// The expected fill, written from the pixel layout: each row gets whole words
// of the repeated pixel value up to the word that holds its last pixel.
std::vector<uint8_t> expectedFill(const FillCase& c, uint32_t pitch, std::vector<uint8_t> bytes, uint3 value,
                                  uint32_t alpha)
{
    // The pattern vector is taken by value and overwritten in place, so every byte the fill should
    // not touch keeps its pattern value in the result. Planar formats repeat the row loop over
    // three planes laid out as Surface lays them.
    const uint32_t planes = quor::isPlanar(c.format) ? 3 : 1;
    const uint32_t samples[3] = {value.x, value.y, value.z};
    const bool gray = c.format == QUOR_IA8 || c.format == QUOR_IA16;
    const bool withAlpha = gray || c.format == QUOR_RGBA8 || c.format == QUOR_RGBA16;
    for (uint32_t plane = 0; plane < planes; ++plane) {
        for (uint32_t y = 0; y < c.height; ++y) {
            uint8_t* row = bytes.data() + (size_t{plane} * c.height + y) * pitch;
            // Byte x of a row is byte x % sampleBytes of sample (x % pixelBytes) / sampleBytes, so
            // the pixel repeats across the row, rounded up to whole 4-byte words. For IA8 at width
            // 3 the 6 pixel bytes round up to 8, so a fourth pixel is written: A1 F4 four times,
            // from value.x 0x1234A1 and alpha 0xDEF4.
            if (withAlpha) {
                // Colour samples, then the alpha, little-endian.
                const std::vector<uint32_t> pixel =
                    gray ? std::vector<uint32_t>{value.x, alpha} : std::vector<uint32_t>{value.x, value.y, value.z, alpha};
                const uint32_t sampleBytes = c.format == QUOR_IA8 || c.format == QUOR_RGBA8 ? 1 : 2;
                const uint32_t pixelBytes = sampleBytes * static_cast<uint32_t>(pixel.size());
                for (uint32_t x = 0; x < (pixelBytes * c.width + 3) / 4 * 4; ++x) {
                    const uint32_t sample = pixel[x % pixelBytes / sampleBytes];
                    row[x] = static_cast<uint8_t>(sample >> (8 * (x % sampleBytes)));
                }
            } else if (c.format == QUOR_I8) {
                for (uint32_t x = 0; x < (c.width + 3) / 4 * 4; ++x) row[x] = static_cast<uint8_t>(value.x);
            } else if (c.format == QUOR_RGB8) {
                for (uint32_t x = 0; x < (3 * c.width + 3) / 4 * 4; ++x)
                    row[x] = static_cast<uint8_t>(samples[x % 3]);
            } else {
                // Every remaining format is written as one 16-bit little-endian sample per pixel,
                // with plane p holding the low half of samples[p]. Plane 0 gets 0x34A1 as A1 34,
                // and width 3 rounds up to four samples, 8 bytes.
                const uint32_t sample = samples[plane] & 0xFFFFu;
                for (uint32_t x = 0; x < (2 * c.width + 3) / 4 * 4; x += 2) {
                    row[x] = static_cast<uint8_t>(sample);
                    row[x + 1] = static_cast<uint8_t>(sample >> 8);
                }
            }
        }
    }
    return bytes;
}

std::string name(const FillCase& c)
{
    return std::string(quor::formatTraceName(c.format)) + " " + std::to_string(c.width) + "x" +
           std::to_string(c.height);
}

}  // namespace

TEST(GpuMemset, FillsWholeWordsOfEveryRowAndNothingElse)
{
    // Each sample is wider than 16 bits and each of its bytes differs, so the comparison shows
    // which low bytes a format keeps. A fresh seed per case gives each surface a different
    // pattern.
    const uint3 value{0x1234A1u, 0x5678B2u, 0x9ABCC3u};
    const uint32_t alpha = 0xDEF4u;
    uint32_t seed = 0;
    for (const FillCase& c : quor_test::kFillCases) {
        SCOPED_TRACE(name(c));
        Surface surface(c);
        const std::vector<uint8_t> before = patternBytes(surface.memory.size(), ++seed);
        surface.memory.upload(before);
        quor::gpuMemset(quor::chosenExecutor(), surface.descriptor, value, alpha);
        EXPECT_EQ(surface.memory.download(), expectedFill(c, surface.pitch, before, value, alpha));
    }
}

TEST(GpuMemset, PlanarFillGivesEachPlaneItsValue)
{
    // A 3 x 2 planar RGB16 surface is filled with 1, 2, 3 and no alpha argument. Only the six
    // pixel samples of each plane are read back, each as a little-endian 16-bit value that must
    // equal plane + 1.
    Surface surface({QUOR_RGB16_PLANAR, 3, 2});
    quor::gpuMemset(quor::chosenExecutor(), surface.descriptor, uint3{1, 2, 3});
    const std::vector<uint8_t> bytes = surface.memory.download();
    for (uint32_t plane = 0; plane < 3; ++plane) {
        for (uint32_t y = 0; y < 2; ++y) {
            for (uint32_t x = 0; x < 3; ++x) {
                const size_t at = (size_t{plane} * 2 + y) * surface.pitch + 2 * x;
                EXPECT_EQ(bytes[at] | bytes[at + 1] << 8, static_cast<int>(plane + 1));
            }
        }
    }
}

TEST(GpuMemset, OtherFormatsAreRefusedBeforeAnyWrite)
{
    // Each of these formats, and 99, which no case uses, must give QUOR_INVALID_VALUE and leave
    // all 64 bytes as uploaded. Pitch 16 times height 4 covers exactly the 64-byte buffer.
    for (const quorSurfaceFormat_t format : {QUOR_I10, QUOR_I14, QUOR_BGR8, QUOR_RGB16, QUOR_BGRX8, QUOR_RGB32,
                                             static_cast<quorSurfaceFormat_t>(99)}) {
        SCOPED_TRACE(static_cast<int>(format));
        DeviceBuffer memory(64);
        const std::vector<uint8_t> before = patternBytes(64, 5);
        memory.upload(before);
        quor::SurfaceDescriptor surface;
        surface.format = format;
        surface.plane0 = memory.get();
        surface.pitch = 16;
        surface.width = 2;
        surface.height = 4;
        EXPECT_EQ(statusOf([&] {
                      quor::gpuMemset(quor::chosenExecutor(), surface, uint3{7, 7, 7});
                  }),
                  QUOR_INVALID_VALUE);
        EXPECT_EQ(memory.download(), before);
    }
}

namespace {

// Source rows of rowBytes (pitch raised to a multiple of 4) placed into a
// destination 9 bytes wider than the placement, with one spare row below.
struct PlacementBuffers {
    // The source pitch is rowBytes rounded up to 4, and the destination pitch covers the column
    // offset, the row and 9 spare bytes, rounded up to 4. With rowBytes 5 and columnOffset 3 these
    // are 8 and (3 + 5 + 9 + 3) / 4 * 4 = 20. The seeds differ by 100 so source and destination
    // patterns differ.
    explicit PlacementBuffers(const Placement& p, uint32_t seed, uint32_t extraRows = 1)
        : sourcePitch((p.rowBytes + 3) / 4 * 4),
          destinationPitch((p.columnOffset + p.rowBytes + 9 + 3) / 4 * 4),
          sourceBytes(patternBytes(size_t{sourcePitch} * p.rows, seed)),
          destinationBytes(patternBytes(size_t{destinationPitch} * (p.rowOffset + p.rows + extraRows), seed + 100)),
          source(sourceBytes), destination(destinationBytes)
    {
    }
    uint32_t sourcePitch;
    uint32_t destinationPitch;
    std::vector<uint8_t> sourceBytes;
    std::vector<uint8_t> destinationBytes;
    DeviceBuffer source;
    DeviceBuffer destination;
};

}  // namespace

TEST(GpuMemCopyWithOffset, PlacesEveryByteOfTheRectangleAndNoOther)
{
    uint32_t seed = 0;
    for (const Placement& p : quor_test::offsetCopyPlacements()) {
        SCOPED_TRACE(std::to_string(p.rowBytes) + " bytes at column " + std::to_string(p.columnOffset));
        PlacementBuffers b(p, ++seed);
        quor::gpuMemCopyWithOffset(quor::chosenExecutor(), b.destination.get(), b.destinationPitch, b.source.get(),
                                   b.sourcePitch, p.columnOffset, p.rowOffset, p.rowBytes, p.rows);
        std::vector<uint8_t> expected = b.destinationBytes;
        for (uint32_t y = 0; y < p.rows; ++y) {
            for (uint32_t x = 0; x < p.rowBytes; ++x) {
                expected[(size_t{p.rowOffset} + y) * b.destinationPitch + p.columnOffset + x] =
                    b.sourceBytes[size_t{y} * b.sourcePitch + x];
            }
        }
        EXPECT_EQ(b.destination.download(), expected);
    }
}

TEST(GpuMemCopyWithOffsetAndFillApron, MirrorsRowsAboveAndTheCompleteBottomApronBelow)
{
    uint32_t seed = 0;
    for (const quor_test::ApronCase& c : quor_test::kApronCases) {
        SCOPED_TRACE(std::to_string(c.rowWords) + " words at column " + std::to_string(c.columnOffset));
        const uint32_t shift = c.columnOffset % 4;
        // Rows are given in 4-byte words, so the placement is 4 * rowWords bytes wide. The
        // apronBottom + 1 spare rows leave room for the bottom apron plus one row to catch
        // overruns.
        PlacementBuffers b({4 * c.rowWords, c.columnOffset, c.rowOffset, c.rows}, ++seed, c.apronBottom + 1);
        quor::gpuMemCopyWithOffsetAndFillApron(quor::chosenExecutor(), b.destination.get(), b.destinationPitch,
                                               b.source.get(), b.sourcePitch, c.apronBottom, c.columnOffset,
                                               c.rowOffset, c.rowWords, c.rows);
        std::vector<uint8_t> expected = b.destinationBytes;
        // A written row: the zeroed bytes before the offset in its first word,
        // the source row, then zeros to the end of the word after it.
        const auto place = [&](uint32_t destinationRow, uint32_t sourceRow) {
            // A written row starts at the word holding columnOffset and spans rowWords + 1 words.
            // With columnOffset 6 and rowWords 2 it covers bytes 4 to 15: bytes 4 and 5 are zero,
            // 6 to 13 hold the source row, and 14 and 15 are zero.
            uint8_t* row = expected.data() + size_t{destinationRow} * b.destinationPitch + c.columnOffset / 4 * 4;
            for (uint32_t i = 0; i < 4 * (c.rowWords + 1); ++i) {
                const bool inSource = i >= shift && i < shift + 4 * c.rowWords;
                row[i] = inSource ? b.sourceBytes[size_t{sourceRow} * b.sourcePitch + i - shift] : 0;
            }
        };
        for (uint32_t y = 0; y < c.rows; ++y) {
            place(c.rowOffset + y, y);
            // Rows above the placement mirror the first source rows. With rowOffset 2, destination
            // row 1 gets source row 0 and row 0 gets source row 1.
            if (y < c.rowOffset) place(c.rowOffset - 1 - y, y);
        }
        // The k-th row below the last placed row gets source row rows - 1 - k, stopping at
        // apronBottom or when no source row is left. With 3 rows and apronBottom 4, only k = 1 and
        // 2 are written, from source rows 1 and 0.
        for (uint32_t k = 1; k <= c.apronBottom && k < c.rows; ++k) place(c.rowOffset + c.rows - 1 + k, c.rows - 1 - k);
        EXPECT_EQ(b.destination.download(), expected);
    }
}
