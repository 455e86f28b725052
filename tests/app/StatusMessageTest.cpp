/*
 * Checks printStatusMessage against a table of status codes. Each failure code writes one fixed
 * line to stderr, stdout never gets anything, and the return value is true only for status 0.
 */
#include <gtest/gtest.h>

#include "app/StatusMessage.h"

using quor_app::printStatusMessage;

TEST(StatusMessage, PrintsTheMessageOfFailuresOnStderrOnly)
{
    struct Case {
        int status;
        const char* message;
    };
    // Codes 2 and 3 share one message. Codes 1, 24, 25 and -3 get the same text as 15, so codes
    // outside the named ones, negative ones included, all end there. Status 0 prints nothing.
    const Case cases[] = {
        {0, ""},
        {2, "Incompatible device or no CUDA-capable devices present\n"},
        {3, "Incompatible device or no CUDA-capable devices present\n"},
        {4, "Image file size exceeds GPU memory limits\n"},
        {5, "Image file size exceeds RAM limits\n"},
        {6, "Invalid handle\n"},
        {7, "Invalid API enum value\n"},
        {8, "This operation cannot be applied for current type of data\n"},
        {9, "Invalid image dimensions\n"},
        {10, "Buffer base pointers or pitch not properly aligned\n"},
        {11, "Invalid quantization / Huffman table\n"},
        {12, "Decoding error\n"},
        {13, "Device execution failure\n"},
        {14, "Internal error\n"},
        {15, "Unknown statement\n"},
        {16, "Failed to open/access file\n"},
        {17, "Invalid file format\n"},
        {18, "File format is unsupported by the current version\n"},
        {19, "End of stream\n"},
        {20, "Error in child process\n"},
        {21, "Free buffer item waiting error\n"},
        {22, "Open file error\n"},
        {23, "Unrecognized error\n"},
        {24, "Unknown statement\n"},
        {1, "Unknown statement\n"},
        {25, "Unknown statement\n"},
        {-3, "Unknown statement\n"},
    };
    for (const Case& c : cases) {
        // Both streams are captured around the call, so a message sent to the wrong stream shows
        // up as a mismatch.
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        // The cast lets values with no matching enumerator, such as 25 and -3, reach the function.
        const bool ok = printStatusMessage(static_cast<quorStatus_t>(c.status));
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message) << "status " << c.status;
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "status " << c.status;
        EXPECT_EQ(ok, c.status == 0) << "status " << c.status;
    }
}
