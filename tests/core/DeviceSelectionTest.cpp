#include <gtest/gtest.h>

#include "core/cuda_functions.h"
#include "quorsdk.h"
#include "support/TraceCapture.h"

TEST(DeviceSelection, MaskSelectsTheDevice)
{
    EXPECT_EQ(quorInit(0, 0), QUOR_INVALID_DEVICE);
    EXPECT_EQ(quorInit(1u << 5, 0), QUOR_INVALID_DEVICE);  // beyond the one device
    EXPECT_EQ(quorInit(1u << 1, 0), QUOR_INVALID_DEVICE);  // index 1 of one device
    ASSERT_EQ(quorInit(1, 0), QUOR_OK);
    EXPECT_NE(quor::deviceRecord().nvmlDevice, nullptr);
    // Bits above the lowest one do not matter.
    EXPECT_EQ(quorInit(0b1101, 0), QUOR_OK);
}

TEST(DeviceSelection, MemoryFiguresComeFromTheSelectedDevice)
{
    ASSERT_EQ(quorInit(1, 0), QUOR_OK);
    quor_test::TraceCapture trace;
    quor::traceLog().memoryFigures(0);
    quor::traceLog().memoryFigures(1023);
    quor::traceLog().memoryFigures(921600);
    const std::vector<std::string> lines = trace.lines();
    ASSERT_EQ(lines.size(), 5u);
    const std::string available = "\tavailable memory (CUDA), KB: ";
    EXPECT_EQ(lines[0].rfind(available, 0), 0u);
    EXPECT_GT(std::stoull(lines[0].substr(available.size())), 0u);
    EXPECT_EQ(lines[1], "\tallocated component memory, KB: 0");
    EXPECT_EQ(lines[2].rfind(available, 0), 0u);
    EXPECT_EQ(lines[3], "\tallocated component memory, KB: 900");
    EXPECT_EQ(lines[4].rfind(available, 0), 0u);
}
