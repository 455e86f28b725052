// Memset and offset copy on the native executor: byte for byte what the CUDA
// kernels leave on the engine, over the kernel tests' cases, and the centred
// transform that uses both.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/SurfaceFormat.h"
#include "core/quorDeviceSurfaceBuffer.h"
#include "core_common/GpuMemset.h"
#include "quorsdk.h"
#include "resizer/Resize.h"
#include "support/KernelCases.h"
#include "tests/dataTransfer/TransferTestSupport.h"
#include "tests/native/BothExecutors.h"

using namespace quor_test;

namespace {

using Buffers = std::vector<std::unique_ptr<DeviceBuffer>>;

// Rounds a byte count up to whole 4-byte words: 13 gives 16, and 16 stays 16.
uint32_t roundUp4(uint32_t bytes) { return (bytes + 3) / 4 * 4; }

}  // namespace

TEST(NativeGpuMemset, FillGivesTheKernelsBytes)
{
    // Three distinct values, so a channel or plane filled with another's value shows in the
    // compared bytes.
    const uint3 value{0x1234A1u, 0x5678B2u, 0x9ABCC3u};
    for (const FillCase& c : kFillCases) {
        SCOPED_TRACE(std::string(quor::formatTraceName(c.format)) + " " + std::to_string(c.width) + "x" +
                     std::to_string(c.height));
        // 8 bytes of slack after each row, so that a write past the filled words shows.
        const uint32_t pitch = quor::pitch(c.format, c.width) + 8;
        // Bytes of one plane; planar formats keep their three planes back to back in the one
        // buffer.
        const size_t plane = size_t{pitch} * c.height;
        const size_t planes = quor::isPlanar(c.format) ? 3 : 1;
        expectSameOnBothExecutors([&](quor::Executor executor) {
            // The buffer starts from a pattern rather than zeros, so unwritten bytes are compared
            // too, and a write into the row slack differs.
            return deviceCase({patternBytes(planes * plane, 1)}, [&](Buffers& b) {
                quor::SurfaceDescriptor surface;
                surface.format = c.format;
                surface.plane0 = b[0]->bytes();
                if (planes == 3) {
                    surface.plane1 = b[0]->bytes(plane);
                    surface.plane2 = b[0]->bytes(2 * plane);
                }
                surface.pitch = pitch;
                surface.width = c.width;
                surface.height = c.height;
                quor::gpuMemset(executor, surface, value, 0xDEF4u);
            });
        });
    }
}

TEST(NativeGpuMemset, OffsetCopyGivesTheKernelsBytes)
{
    for (const Placement& p : offsetCopyPlacements()) {
        SCOPED_TRACE(std::to_string(p.rowBytes) + " bytes at column " + std::to_string(p.columnOffset));
        // Source rows hold just the copied bytes, padded to a whole word.
        const uint32_t sourcePitch = roundUp4(p.rowBytes);
        // Leaves at least 9 bytes after the copied span, then rounds to words: column 15 and 10
        // bytes give 34, then 36. An overrun then lands in compared bytes.
        const uint32_t destinationPitch = roundUp4(p.columnOffset + p.rowBytes + 9);
        expectSameOnBothExecutors([&](quor::Executor executor) {
            // One spare patterned destination row below the copy catches writes past the last row.
            return deviceCase({patternBytes(size_t{sourcePitch} * p.rows, 2),
                               patternBytes(size_t{destinationPitch} * (p.rowOffset + p.rows + 1), 3)},
                              [&](Buffers& b) {
                                  quor::gpuMemCopyWithOffset(executor, b[1]->get(), destinationPitch, b[0]->get(),
                                                             sourcePitch, p.columnOffset, p.rowOffset, p.rowBytes,
                                                             p.rows);
                              });
        });
    }
}

TEST(NativeGpuMemset, OffsetCopyWithApronGivesTheKernelsBytes)
{
    for (const ApronCase& c : kApronCases) {
        SCOPED_TRACE(std::to_string(c.rowWords) + " words at column " + std::to_string(c.columnOffset));
        // Source rows of whole words with no padding.
        const uint32_t sourcePitch = 4 * c.rowWords;
        const uint32_t destinationPitch = roundUp4(c.columnOffset + 4 * c.rowWords + 9);
        // Rows above the copy, the copied rows, the apron rows below them, and one spare row.
        const size_t destinationRows = size_t{c.rowOffset} + c.rows + c.apronBottom + 1;
        expectSameOnBothExecutors([&](quor::Executor executor) {
            return deviceCase(
                {patternBytes(size_t{sourcePitch} * c.rows, 4), patternBytes(destinationPitch * destinationRows, 5)},
                [&](Buffers& b) {
                    quor::gpuMemCopyWithOffsetAndFillApron(executor, b[1]->get(), destinationPitch, b[0]->get(),
                                                           sourcePitch, c.apronBottom, c.columnOffset, c.rowOffset,
                                                           c.rowWords, c.rows);
                });
        });
    }
}

TEST(NativeGpuMemset, EmptyFillsAndCopiesAreRefusedAsTheEngineRefusesThem)
{
    // With zero width, both executors must raise the same status and leave the pattern untouched.
    expectSameOnBothExecutors([](quor::Executor executor) {
        return deviceCase({patternBytes(64, 1)}, [executor](Buffers& b) {
            quor::SurfaceDescriptor surface;
            surface.format = QUOR_RGB8;
            surface.plane0 = b[0]->get();
            surface.pitch = 16;
            surface.width = 0;
            surface.height = 4;
            quor::gpuMemset(executor, surface, uint3{1, 2, 3});
        });
    });
    expectSameOnBothExecutors([](quor::Executor executor) {
        return deviceCase({patternBytes(64, 1), patternBytes(64, 2)}, [executor](Buffers& b) {
            // Zero bytes per row over two rows must be refused just like the empty fill.
            quor::gpuMemCopyWithOffset(executor, b[1]->get(), 16, b[0]->get(), 16, 1, 1, 0, 2);
        });
    });
}

namespace {

// The destination planes of a centred transform of an imported host image.
CaseResult centred(const HostImage& image, uint32_t width, uint32_t height)
{
    CaseResult result;
    quorImportFromHostHandle_t import = nullptr;
    quorDeviceSurfaceBufferHandle_t source = nullptr;
    // Imports the host image onto a device surface, which `source` then refers to.
    EXPECT_EQ(quorImportFromHostCreate(&import, image.format, image.width, image.height, &source), QUOR_OK);
    EXPECT_EQ(quorImportFromHostCopy(import, image.bytes.data(), image.width, image.pitch, image.height), QUOR_OK);
    {
        // Created after ChosenExecutor's quorInit, so this resize runs on the executor chosen for
        // the current run.
        quor::Resize resize;
        quorDeviceSurfaceBufferHandle_t destination = nullptr;
        // Within the range of every format, 8-bit ones included.
        const uint16_t background[3] = {7, 200, 100};
        quorResizeLayout_t layout{};
        // The layout for fitting and padding to width x height; transformLayout fills the bands
        // around the resized image with `background`.
        EXPECT_EQ(quorResizeGetLayout(image.width, image.height, width, height, QUOR_FIT_PAD, 0, &layout), QUOR_OK);
        result.status = statusOf([&] {
            resize.initialize(source->format, image.width, image.height, width, height, 4.0, 0, 0, source,
                              &destination);
            resize.transformLayout(1, image.width, image.height, layout, background);
        });
        EXPECT_EQ(result.status, QUOR_OK);
        const quor::SurfaceDescriptor surface = destination->descriptor();
        // Formats with fewer planes leave plane1 and plane2 null, and those are skipped.
        for (const void* plane : {surface.plane0, surface.plane1, surface.plane2}) {
            if (plane == nullptr) continue;
            std::vector<uint8_t> rows(size_t{surface.pitch} * surface.height);
            // Each plane is copied whole, pitch padding included.
            EXPECT_EQ(cudaMemcpy(rows.data(), plane, rows.size(), cudaMemcpyDeviceToHost), cudaSuccess);
            result.buffers.push_back(rows);
        }
    }
    // Destroyed only after the Resize scope has ended and the destination has been read.
    EXPECT_EQ(quorImportFromHostDestroy(import), QUOR_OK);
    return result;
}

}  // namespace

TEST(NativeGpuMemset, CentredTransformGivesTheEnginesBytes)
{
    // Bands above and below; bands left and right with the offset copy, the
    // last at column 15 (an unaligned byte column in every format). The
    // destination widths fill their pitches, so every byte compared is written.
    const struct {
        uint32_t width, height, resizedWidth, resizedHeight;
    } cases[] = {{400, 300, 200, 200}, {300, 400, 200, 200}, {211, 301, 100, 100}};
    // Incremented for every format and case, so each image has different content.
    uint32_t seed = 0;
    for (const quorSurfaceFormat_t format : {QUOR_I8, QUOR_I16, QUOR_RGB8, QUOR_RGB16}) {
        // 400x300 into 200x200 fits to 200x150 with 25-row bands above and below; 300x400 fits to
        // 150x200 with 25-column bands; 211x301 fits to about 70x100, leaving 15 columns on the
        // left.
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(quor::formatTraceName(format)) + " " + std::to_string(c.width) + "x" +
                         std::to_string(c.height));
            const HostImage image(format, c.width, c.height, 0, ++seed);
            // The executor argument goes unused, because centred creates its Resize inside
            // ChosenExecutor's scope, and that scope selects the executor.
            expectSameOnBothExecutors([&](quor::Executor) { return centred(image, c.resizedWidth, c.resizedHeight); });
        }
    }
}
