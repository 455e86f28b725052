// The transfer kernels, the import and the export on the native executor:
// byte for byte what the CUDA kernels leave on the engine, including the
// words after a row's last pixel, over the kernel tests' sizes and over
// pitches wider than a kernel's grid covers.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/ColorChannelsSplit.h"
#include "core/SurfaceFormat.h"
#include "core/quorDeviceSurfaceBuffer.h"
#include "dataTransfer/BGRXPacker.h"
#include "dataTransfer/ColorChannelMerge.h"
#include "dataTransfer/ColorChannelReplace.h"
#include "quorsdk.h"
#include "support/KernelCases.h"
#include "tests/dataTransfer/TransferTestSupport.h"
#include "tests/native/BothExecutors.h"

using namespace quor_test;

namespace {

using Buffers = std::vector<std::unique_ptr<DeviceBuffer>>;

// Bytes added to the tight source and destination pitches: tight rows; a
// destination row wider than the grid's tiles and than the source (its end
// converts the zeros read past the source pitch); a source wider than the
// destination.
struct ExtraBytes {
    uint32_t source, destination;
};
const ExtraBytes kPitches[] = {{0, 0}, {0, 516}, {520, 4}};

std::string caseName(uint32_t width, uint32_t height, const ExtraBytes& extra)
{
    return std::to_string(width) + "x" + std::to_string(height) + " +" + std::to_string(extra.source) + "/+" +
           std::to_string(extra.destination);
}

// Runs check(width, height, extra) for every size and pitch pair, each under
// its case name. The sizes arrive as parameters, which lambdas can capture.
template <class Sizes, class Pitches, class Check>
void forEachCase(const Sizes& sizes, const Pitches& pitches, const Check& check)
{
    for (const auto& [width, height] : sizes) {
        for (const ExtraBytes& extra : pitches) {
            SCOPED_TRACE(caseName(width, height, extra));
            check(static_cast<uint32_t>(width), static_cast<uint32_t>(height), extra);
        }
    }
}

// A two-image case: source and destination of the given pitches, filled with
// different patterns so that every byte the kernel writes shows.
template <class Convert>
void expectSameConversion(uint32_t sourcePitch, uint32_t destinationPitch, size_t destinationRows,
                          uint32_t height, const Convert& convert)
{
    expectSameOnBothExecutors([&](quor::Executor executor) {
        return deviceCase({patternBytes(size_t{sourcePitch} * height, 3),
                           patternBytes(size_t{destinationPitch} * destinationRows, 4)},
                          [&](Buffers& b) { convert(executor, b[0]->get(), b[1]->get()); });
    });
}

}  // namespace

TEST(NativeTransferKernels, ReplaceGivesTheKernelsBytes)
{
    forEachCase(kTransferSizes, kPitches, [&](uint32_t width, uint32_t height, const ExtraBytes& extra) {
        const uint32_t sourcePitch = quor::pitch(QUOR_RGB8, width) + extra.source;
        const uint32_t destinationPitch = quor::pitch(QUOR_RGB8, width) + extra.destination;
        expectSameConversion(sourcePitch, destinationPitch, height, height,
                             [&](quor::Executor executor, void* source, void* destination) {
                                 quor::replaceChannels(executor, QUOR_RGB8, source, sourcePitch, destination,
                                                       destinationPitch, width, height);
                             });
        // In place, as the import and the export use it.
        expectSameOnBothExecutors([&](quor::Executor executor) {
            return deviceCase({patternBytes(size_t{destinationPitch} * height, 5)}, [&](Buffers& b) {
                quor::replaceChannels(executor, QUOR_RGB8, b[0]->get(), destinationPitch, b[0]->get(), destinationPitch,
                                      width, height);
            });
        });
    });
}

TEST(NativeTransferKernels, PackGivesTheKernelsBytes)
{
    forEachCase(kTransferSizes, kPitches, [&](uint32_t width, uint32_t height, const ExtraBytes& extra) {
        const uint32_t sourcePitch = quor::pitch(QUOR_BGRX8, width) + extra.source;
        const uint32_t destinationPitch = quor::pitch(QUOR_RGB8, width) + extra.destination;
        expectSameConversion(sourcePitch, destinationPitch, height, height,
                             [&](quor::Executor executor, void* source, void* destination) {
                                 quor::packBGRX(executor, QUOR_BGRX8, source, sourcePitch, destination,
                                                destinationPitch, width, height);
                             });
    });
}

TEST(NativeTransferKernels, SplitGivesTheKernelsBytes)
{
    forEachCase(kSplitSizes, kPitches, [&](uint32_t width, uint32_t height, const ExtraBytes& extra) {
        const uint32_t sourcePitch = quor::pitch(QUOR_RGB16, width) + extra.source;
        const uint32_t planePitch = quor::pitch(QUOR_RGB16_PLANAR, width) + extra.destination;
        const size_t plane = size_t{planePitch} * height;
        expectSameConversion(sourcePitch, planePitch, 3 * size_t{height}, height,
                             [&](quor::Executor executor, void* source, void* planes) {
                                 auto* bytes = static_cast<uint8_t*>(planes);
                                 quor::splitChannels(executor, QUOR_RGB16, bytes, bytes + plane, bytes + 2 * plane,
                                                     planePitch, source, sourcePitch, width, height);
                             });
    });
}

TEST(NativeTransferKernels, MergeGivesTheKernelsBytes)
{
    // The merge's grid covers the plane pitch, so wider planes need a
    // destination three times as much wider (the kernel trusts its caller).
    const ExtraBytes pitches[] = {{0, 0}, {0, 516}, {8, 28}};
    forEachCase(kTransferSizes, pitches, [&](uint32_t width, uint32_t height, const ExtraBytes& extra) {
        const uint32_t planePitch = quor::pitch(QUOR_RGB16_PLANAR, width) + extra.source;
        const uint32_t destinationPitch = quor::pitch(QUOR_RGB16, width) + extra.destination;
        const size_t plane = size_t{planePitch} * height;
        expectSameOnBothExecutors([&](quor::Executor executor) {
            return deviceCase(
                {patternBytes(3 * plane, 6), patternBytes(size_t{destinationPitch} * height, 7)}, [&](Buffers& b) {
                    quor::mergeChannels(executor, QUOR_RGB12_PLANAR, b[1]->get(), destinationPitch, b[0]->bytes(),
                                        b[0]->bytes(plane), b[0]->bytes(2 * plane), planePitch, width, height);
                });
        });
    });
}

TEST(NativeTransferKernels, EmptyImagesAreRefusedAsTheEngineRefusesThem)
{
    // An empty grid is an invalid launch: the launch check reports it alike.
    for (const auto& [width, height] : {std::pair<uint32_t, uint32_t>{0, 4}, {4, 0}}) {
        SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
        expectSameOnBothExecutors([w = width, h = height](quor::Executor executor) {
            return deviceCase({patternBytes(64, 1), patternBytes(64, 2)}, [&](Buffers& b) {
                quor::replaceChannels(executor, QUOR_RGB8, b[0]->get(), 16, b[1]->get(), 16, w, h);
            });
        });
        expectSameOnBothExecutors([w = width, h = height](quor::Executor executor) {
            return deviceCase({patternBytes(64, 1), patternBytes(64, 2)}, [&](Buffers& b) {
                quor::splitChannels(executor, QUOR_RGB12, b[1]->bytes(), b[1]->bytes(16), b[1]->bytes(32), 16,
                                    b[0]->get(), 16, w, h);
            });
        });
    }
}

namespace {

// The bytes of every plane of a device surface, each pitch x height.
std::vector<uint8_t> surfaceBytes(const quor::SurfaceDescriptor& surface)
{
    std::vector<uint8_t> bytes;
    for (const void* plane : {surface.plane0, surface.plane1, surface.plane2}) {
        if (plane == nullptr) continue;
        std::vector<uint8_t> rows(size_t{surface.pitch} * surface.height);
        EXPECT_EQ(cudaMemcpy(rows.data(), plane, rows.size(), cudaMemcpyDeviceToHost), cudaSuccess);
        bytes.insert(bytes.end(), rows.begin(), rows.end());
    }
    return bytes;
}

// Import of the image, then its export into padded host rows: the device
// surface after each step and the host rows.
CaseResult importThenExport(const HostImage& image, const quorExportParameters_t* parameters)
{
    CaseResult result;
    quorImportFromHostHandle_t import = nullptr;
    quorDeviceSurfaceBufferHandle_t surface = nullptr;
    EXPECT_EQ(quorImportFromHostCreate(&import, image.format, 140, 40, &surface), QUOR_OK);
    EXPECT_EQ(quorImportFromHostCopy(import, image.bytes.data(), image.width, image.pitch, image.height), QUOR_OK);
    result.buffers.push_back(surfaceBytes(surface->descriptor()));

    quorExportToHostHandle_t exporter = nullptr;
    quorSurfaceFormat_t hostFormat = QUOR_I8;
    EXPECT_EQ(quorExportToHostCreate(&exporter, &hostFormat, surface), QUOR_OK);
    const uint32_t hostPitch = image.width * hostPixelBytes(hostFormat) + 7;
    std::vector<uint8_t> host(size_t{hostPitch} * image.height, 0xEE);
    result.status = quorExportToHostCopy(exporter, host.data(), image.width, hostPitch, image.height, parameters);
    result.buffers.push_back(surfaceBytes(surface->descriptor()));
    result.buffers.push_back(host);
    EXPECT_EQ(quorExportToHostDestroy(exporter), QUOR_OK);
    EXPECT_EQ(quorImportFromHostDestroy(import), QUOR_OK);
    return result;
}

}  // namespace

TEST(NativeTransferKernels, EveryHostFormatThroughImportAndExport)
{
    const quorExportParameters_t blueGreenRed{QUOR_CONVERT_BGR};
    uint32_t seed = 0;
    for (const quorSurfaceFormat_t format : kHostFormats) {
        for (const quorExportParameters_t* parameters : {static_cast<const quorExportParameters_t*>(nullptr),
                                                         &blueGreenRed}) {
            SCOPED_TRACE(std::string(quor::formatTraceName(format)) + (parameters ? " to BGR" : ""));
            // Smaller than the maxima, odd width, host rows with 3 bytes of padding.
            const HostImage image(format, 133, 37, 3, ++seed);
            expectSameOnBothExecutors([&](quor::Executor) { return importThenExport(image, parameters); });
        }
    }
}
