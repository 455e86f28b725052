/*
 * Tests quorDeviceSurfaceBuffer. init fixes the maximum size and the derived channel, byte and
 * pitch fields; setSize changes the current size within those maxima; assignSlice places the
 * buffer in a MemSpace before that block is allocated. From there, descriptor gives plane
 * addresses, adopt copies another buffer's description, and the trace prints a buffer block. The
 * helper statusOf turns a call into the status it throws, or QUOR_OK.
 */
#include <gtest/gtest.h>

#include "core/quorDeviceSurfaceBuffer.h"
#include "core/quorException.h"
#include "support/StatusOf.h"
#include "support/TraceCapture.h"

using namespace quor;
using quor_test::statusOf;

TEST(SurfaceBuffer, InitAndSetSize)
{
    quorDeviceSurfaceBuffer buffer;
    buffer.init(1024, 768, QUOR_RGB8);
    EXPECT_EQ(buffer.channels, 3u);
    EXPECT_EQ(buffer.bytesPerChannel, 1.0f);
    EXPECT_EQ(buffer.width, 1024u);
    EXPECT_EQ(buffer.height, 768u);
    // For RGB8, 1024 pixels of 3 one-byte channels give 3072 bytes, already a multiple of the
    // 4-byte alignment.
    EXPECT_EQ(buffer.maxPitch, 3072u);
    EXPECT_EQ(buffer.pitch, 3072u);
    EXPECT_EQ(buffer.pitchAlignment, 4u);

    buffer.setSize(5, 2);
    // 5 pixels times 3 bytes is 15, which rounds up to 16.
    EXPECT_EQ(buffer.pitch, 16u);
    EXPECT_EQ(statusOf([&] { buffer.setSize(1024, 768); }), QUOR_OK);
    // Sizes above the maximum from init are refused: 1025 exceeds 1024, and 769 exceeds 768.
    EXPECT_EQ(statusOf([&] { buffer.setSize(1025, 10); }), QUOR_INVALID_SIZE);
    EXPECT_EQ(statusOf([&] { buffer.setSize(10, 769); }), QUOR_INVALID_SIZE);
    EXPECT_EQ(buffer.width, 1024u);  // a refused size changes nothing
    EXPECT_EQ(buffer.height, 768u);
}

TEST(SurfaceBuffer, DescriptorPlanesAndAddresses)
{
    MemSpace block(quor::chosenExecutor());
    quorDeviceSurfaceBuffer gray;
    gray.init(7, 3, QUOR_I8);
    quorDeviceSurfaceBuffer planar;
    planar.init(100, 50, QUOR_RGB16_PLANAR);
    EXPECT_EQ(statusOf([&] { planar.dataAddress(); }), QUOR_INTERNAL_ERROR);  // no slice yet
    gray.assignSlice(block);
    planar.assignSlice(block);
    EXPECT_EQ(gray.offset, 0u);
    // The gray image needs 8 x 3 = 24 bytes, which fit in the first 128-byte slice, so the planar
    // buffer starts at 128.
    EXPECT_EQ(planar.offset, 128u);
    // 100 pixels of 2 bytes give a 200-byte pitch; times 50 rows times 3 planes, that is 30000
    // bytes.
    EXPECT_EQ(planar.sliceSize, 30000u);
    block.allocate();

    planar.setSize(40, 20);
    const SurfaceDescriptor d = planar.descriptor();
    auto* plane0 = static_cast<unsigned char*>(d.plane0);
    EXPECT_EQ(plane0, static_cast<unsigned char*>(block.base()) + 128);
    EXPECT_EQ(d.pitch, 80u);
    EXPECT_EQ(d.width, 40u);
    EXPECT_EQ(d.height, 20u);
    EXPECT_EQ(d.format, QUOR_RGB16_PLANAR);
    // Planes are spaced by the maximum size (200 x 50 = 10000 bytes), not by the current pitch of
    // 80.
    EXPECT_EQ(static_cast<unsigned char*>(d.plane1), plane0 + 10000);
    EXPECT_EQ(static_cast<unsigned char*>(d.plane2), plane0 + 20000);

    const SurfaceDescriptor g = gray.descriptor();
    EXPECT_EQ(g.plane0, block.base());
    EXPECT_EQ(g.plane1, nullptr);
    EXPECT_EQ(g.plane2, nullptr);
    // A width of 7 in I8 rounds up to pitch 8.
    EXPECT_EQ(g.pitch, 8u);

    const SurfaceDescriptor empty;
    EXPECT_EQ(empty.format, QUOR_RGB8);
    EXPECT_EQ(empty.plane0, nullptr);
    EXPECT_EQ(empty.width, 0u);
}

TEST(SurfaceBuffer, AdoptDescribesTheOtherImage)
{
    MemSpace block(quor::chosenExecutor());
    quorDeviceSurfaceBuffer source;
    source.init(64, 32, QUOR_I16);
    source.assignSlice(block);
    block.allocate();
    source.setSize(10, 5);

    int storage = 0;
    quorDeviceSurfaceBuffer target;
    target.init(8, 8, QUOR_RGB8);
    // The target starts with a different format and a direct address, so every field checked after
    // adopt shows a value taken from the source.
    target.direct = true;
    target.directAddress = &storage;
    target.pitchAlignment = 8;
    target.adopt(source);
    EXPECT_EQ(target.format, QUOR_I16);
    EXPECT_EQ(target.maxWidth, 64u);
    EXPECT_EQ(target.maxHeight, 32u);
    EXPECT_EQ(target.width, 10u);
    EXPECT_EQ(target.height, 5u);
    // The current 10 x 5 in I16 gives pitch 20; the maximum width of 64 gives 128.
    EXPECT_EQ(target.pitch, 20u);
    EXPECT_EQ(target.maxPitch, 128u);
    EXPECT_EQ(target.holder, &block);
    EXPECT_EQ(target.sliceSize, source.sliceSize);
    EXPECT_EQ(target.channels, 1u);
    EXPECT_EQ(target.bytesPerChannel, 2.0f);
    // The image is in the source's storage; the alignment is the buffer's own.
    EXPECT_EQ(target.dataAddress(), source.dataAddress());
    // The alignment is not taken over by adopt: it keeps the 8 set on the target.
    EXPECT_EQ(target.pitchAlignment, 8u);
}

TEST(SurfaceBuffer, TraceBlock)
{
    quor_test::TraceCapture trace;
    quorDeviceSurfaceBuffer buffer;  // traced before any memory exists
    buffer.init(1024, 768, QUOR_RGB8);
    buffer.setSize(640, 480);
    // The format is printed as its number, and the pointer line shows the address of the buffer
    // object itself. A null buffer prints as NULL on one line.
    traceLog().buffer("source buffer", &buffer);
    traceLog().buffer("destination buffer", nullptr);

    std::ostringstream pointer;
    pointer << "\t\tpointer: 0x" << std::uppercase << std::hex << std::setw(16) << std::setfill('0')
            << reinterpret_cast<uintptr_t>(&buffer);
    EXPECT_EQ(trace.lines(), (std::vector<std::string>{
                                 "\tsource buffer:",
                                 pointer.str(),
                                 "\t\tsurface format: 5",
                                 "\t\tpitch alignment: 4",
                                 "\t\tmax size: width = 1024, height = 768, pitch = 3072",
                                 "\t\tcurrent size: width = 640, height = 480, pitch = 1920",
                                 "\tdestination buffer: NULL",
                             }));
}
