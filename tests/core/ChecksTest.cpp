#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <functional>

#include "core/Checks.h"
#include "support/StatusOf.h"
#include "core/StatusNames.h"
#include "core/TraceLog.h"

using namespace quor;
using quor_test::statusOf;

TEST(Checks, LimitsAndStatuses)
{
    struct Case {
        const char* what;
        std::function<void()> call;
        quorStatus_t expected;
    };
    const Case cases[] = {
        {"surface width equal", [] { checkSurfaceWidth(640, 640); }, QUOR_OK},
        {"surface width above", [] { checkSurfaceWidth(641, 640); }, QUOR_INVALID_SIZE},
        {"surface height equal", [] { checkSurfaceHeight(480, 480); }, QUOR_OK},
        {"surface height above", [] { checkSurfaceHeight(481, 480); }, QUOR_INVALID_SIZE},
        {"max width 65535", [] { checkComponentMaxWidth(65535); }, QUOR_OK},
        {"max width 65536", [] { checkComponentMaxWidth(65536); }, QUOR_INVALID_SIZE},
        {"max height 65535", [] { checkComponentMaxHeight(65535); }, QUOR_OK},
        {"max height 65536", [] { checkComponentMaxHeight(65536); }, QUOR_INVALID_SIZE},
        {"min width 32", [] { checkMinWidth(32); }, QUOR_OK},
        {"min width 31", [] { checkMinWidth(31); }, QUOR_INVALID_VALUE},
        {"min height 32", [] { checkMinHeight(32); }, QUOR_OK},
        {"min height 31", [] { checkMinHeight(31); }, QUOR_INVALID_VALUE},
        {"max match", [] { checkMaxWidthMatch(7, 7); }, QUOR_OK},
        {"max mismatch", [] { checkMaxWidthMatch(7, 8); }, QUOR_INVALID_SIZE},
        {"input width match", [] { checkInputWidth(5, 5); }, QUOR_OK},
        {"input width mismatch", [] { checkInputWidth(5, 4); }, QUOR_INVALID_SIZE},
        {"input height match", [] { checkInputHeight(5, 5); }, QUOR_OK},
        {"input height mismatch", [] { checkInputHeight(4, 5); }, QUOR_INVALID_SIZE},
    };
    for (const Case& c : cases) EXPECT_EQ(statusOf(c.call), c.expected) << c.what;
}

TEST(Checks, AFailedCheckTracesItsMessage)
{
    const std::string path = testing::TempDir() + "trace_checks.txt";
    ASSERT_EQ(quorTraceOpen(path.c_str()), QUOR_OK);
    traceLog().flush();  // the header block
    EXPECT_EQ(statusOf([] { checkComponentMaxWidth(65536); }), QUOR_INVALID_SIZE);
    EXPECT_EQ(statusOf([] { checkComponentMaxWidth(65535); }), QUOR_OK);
    EXPECT_EQ(statusOf([] { checkMinWidth(31); }), QUOR_INVALID_VALUE);
    ASSERT_EQ(quorTraceClose(), QUOR_OK);
    std::ifstream in(path);
    std::string header1, header2, headerId, empty, first, second;
    std::getline(in, header1);
    std::getline(in, header2);
    std::getline(in, headerId);
    std::getline(in, empty);
    std::getline(in, first);
    std::getline(in, second);
    EXPECT_EQ(first, "MaxWidth exceeds max component width");
    EXPECT_EQ(second, "Output image width less than minimal width of component");
}

TEST(QuorException, CarriesStatusAndOptionalCudaDetails)
{
    const quorException shortForm(QUOR_INVALID_SIZE, "core/Checks", 10);
    EXPECT_STREQ(shortForm.what(), "QUORSDK exception");
    EXPECT_EQ(shortForm.status(), QUOR_INVALID_SIZE);
    EXPECT_EQ(shortForm.cudaError(), 0);
    EXPECT_EQ(shortForm.callName(), nullptr);

    const quorException longForm(QUOR_EXECUTION_FAILURE, "core/MemSpace", 20, 11, "cudaMemcpy2DAsync");
    EXPECT_STREQ(longForm.what(), "QUORSDK exception");
    EXPECT_EQ(longForm.cudaError(), 11);
    EXPECT_STREQ(longForm.callName(), "cudaMemcpy2DAsync");

    const quorException copy = longForm;
    EXPECT_EQ(copy.status(), QUOR_EXECUTION_FAILURE);
    EXPECT_STREQ(copy.callName(), "cudaMemcpy2DAsync");
}

TEST(QuorException, RecordsTheRaisingUnit)
{
    try {
        checkMinWidth(1);
        FAIL() << "no exception";
    } catch (const quorException& e) {
        EXPECT_STREQ(e.sourceFile(), "core/Checks.cpp");
        EXPECT_GT(e.sourceLine(), 0);
    }
    EXPECT_STREQ(sourceUnit("/a/b/core/MemSpace.cpp"), "core/MemSpace.cpp");
    EXPECT_STREQ(sourceUnit("MemSpace.cpp"), "MemSpace.cpp");
}

TEST(StatusNames, TraceNamesOfEveryValue)
{
    const char* named[] = {"QUOR_OK", "other", "QUOR_INVALID_DEVICE", "QUOR_INCOMPATIBLE_DEVICE",
                           "QUOR_INSUFFICIENT_DEVICE_MEMORY", "QUOR_INSUFFICIENT_HOST_MEMORY",
                           "QUOR_INVALID_HANDLE", "QUOR_INVALID_VALUE", "QUOR_UNAPPLICABLE_OPERATION",
                           "QUOR_INVALID_SIZE", "QUOR_UNALIGNED_DATA", "QUOR_INVALID_TABLE",
                           "QUOR_BITSTREAM_CORRUPT", "QUOR_EXECUTION_FAILURE", "QUOR_INTERNAL_ERROR",
                           "QUOR_UNSUPPORTED_SURFACE", "QUOR_IO_ERROR", "QUOR_INVALID_FORMAT",
                           "QUOR_UNSUPPORTED_FORMAT", "other", "QUOR_CHILD_PROCESS_ERROR", "QUOR_TIMEOUT",
                           "QUOR_OPEN_FILE_ERROR", "QUOR_UNRECOGNIZED_ERROR", "other"};
    for (int status = 0; status <= 24; ++status) EXPECT_STREQ(statusTraceName(status), named[status]) << status;
    EXPECT_STREQ(statusTraceName(-1), "other");
    EXPECT_STREQ(statusTraceName(25), "other");
}
