/*
 * Table checks of the surface format helpers. pitch rounds a row's bytes up to a multiple of 4,
 * surfaceSize multiplies pitch by rows and planes, and the per-format channel, bit, byte and
 * trace-name tables are checked in turn. hostPitch is checked last. The format values 19 and 100
 * give a pitch and size of 0.
 */
#include <gtest/gtest.h>

#include "core/SurfaceFormat.h"

using namespace quor;

TEST(SurfaceFormat, PitchesAndSizes)
{
    struct Case {
        quorSurfaceFormat_t format;
        uint32_t width;
        uint32_t pitch;
    };
    // Examples: RGB8 at 5 wide is 15 bytes, rounded to 16. RGB12 at 3 wide is 3 x 3 x 2 = 18,
    // rounded to 20. A planar row holds one channel, so RGB12_PLANAR at 3 wide is 6, rounded to 8.
    const Case cases[] = {
        {QUOR_I8, 1, 4},     {QUOR_I8, 5, 8},      {QUOR_I16, 3, 8},           {QUOR_I10, 2, 4},
        {QUOR_RGB8, 5, 16},  {QUOR_RGB8, 100, 300}, {QUOR_BGR8, 1, 4},          {QUOR_YCbCr, 2, 8},
        {QUOR_RGB12, 3, 20}, {QUOR_RGB16, 2, 12},  {QUOR_BGRX8, 5, 20},        {QUOR_RGB32, 3, 36},
        {QUOR_RGB12_PLANAR, 3, 8}, {QUOR_RGB16_PLANAR, 1, 4},
        {static_cast<quorSurfaceFormat_t>(19), 10, 0}, {static_cast<quorSurfaceFormat_t>(100), 10, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(pitch(c.format, c.width), c.pitch) << c.format << " x " << c.width;

    // Planar: pitch 8 times 2 rows times 3 planes is 48. RGB8 5 x 2: pitch 16 times 2 rows is 32.
    EXPECT_EQ(surfaceSize(QUOR_RGB12_PLANAR, 3, 2), 48u);
    EXPECT_EQ(surfaceSize(QUOR_RGB8, 5, 2), 32u);
    EXPECT_EQ(surfaceSize(static_cast<quorSurfaceFormat_t>(19), 5, 2), 0u);
    // 64-bit sizes: 65535 x 65535 RGB32 is beyond 32 bits.
    EXPECT_EQ(surfaceSize(QUOR_RGB32, 65535, 65535), uint64_t{12} * 65535 * 65535);
}

TEST(SurfaceFormat, ChannelsBitsAndTraceNames)
{
    struct Case {
        int format;
        uint32_t channels;
        uint32_t bits;
        float bytes;
        const char* name;
    };
    // Indexed by integer format value; 19 is past the table and gives zeros and "Other".
    const Case cases[] = {
        {0, 1, 8, 1, "I8"},      {1, 1, 10, 2, "I10"},    {2, 1, 12, 2, "I12"},    {3, 1, 14, 2, "I14"},
        {4, 1, 16, 2, "I16"},    {5, 3, 8, 1, "RGB8"},    {6, 3, 8, 1, "BGR8"},    {7, 3, 12, 2, "RGB12"},
        {8, 3, 16, 2, "RGB16"},  {9, 4, 8, 1, "Other"},   {10, 3, 8, 1, "CrCbY"},  {11, 3, 8, 1, "YCbCr"},
        {12, 3, 32, 4, "Other"}, {13, 3, 12, 2, "Other"}, {14, 3, 16, 2, "Other"}, {15, 4, 8, 1, "Other"},
        {16, 4, 16, 2, "Other"}, {17, 2, 8, 1, "Other"}, {18, 2, 16, 2, "Other"}, {19, 0, 0, 0, "Other"},
    };
    for (const Case& c : cases) {
        const auto format = static_cast<quorSurfaceFormat_t>(c.format);
        EXPECT_EQ(channelCount(format), c.channels) << c.format;
        EXPECT_EQ(bitsPerChannel(format), c.bits) << c.format;
        EXPECT_EQ(bytesPerChannel(format), c.bytes) << c.format;
        EXPECT_STREQ(formatTraceName(format), c.name) << c.format;
    }
}

TEST(SurfaceFormat, HostPitch)
{
    // Each result is the product of the first three arguments rounded up to a multiple of the
    // fourth: 5 x 3 x 1 = 15 becomes 16, and 3 x 1 x 2 = 6 becomes 8.
    EXPECT_EQ(hostPitch(5, 3, 1, 4), 16u);
    EXPECT_EQ(hostPitch(4, 3, 1, 4), 12u);
    EXPECT_EQ(hostPitch(3, 1, 2, 4), 8u);
    EXPECT_EQ(hostPitch(7, 1, 1, 1), 7u);
}
