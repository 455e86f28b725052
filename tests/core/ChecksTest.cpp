/*
 * Tests the argument checks that either return or throw a quorException carrying a status and a
 * reason sentence naming the value and its limit. outcomeOf turns a throw into a (status, reason)
 * pair, and a case table drives it. One test opens a trace file and reads back the lines that
 * failed checks write after the header block. Others cover the exception's status, CUDA fields and
 * copy, the source unit it records, and the trace names of status values.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <functional>
#include <utility>

#include "core/Checks.h"
#include "support/StatusOf.h"
#include "core/StatusNames.h"
#include "core/TraceLog.h"

using namespace quor;
using quor_test::statusOf;

// The status and the reason a call raises; the reason is "" when it returns.
template <class Call>
std::pair<quorStatus_t, std::string> outcomeOf(Call&& call)
{
    // Only quorException is caught; any other exception passes through and fails the test.
    try {
        call();
    } catch (const quorException& e) {
        return {e.status(), e.reason()};
    }
    // A call that returns is reported as QUOR_OK with an empty reason, the same shape the table
    // uses for passing cases.
    return {QUOR_OK, ""};
}

TEST(Checks, LimitsStatusesAndReasons)
{
    struct Case {
        const char* what;
        std::function<void()> call;
        quorStatus_t expected;
        const char* reason;
    };
    // Equal values pass the maximum checks and only a larger one fails. The component maxima are
    // 65535, so 65536 and 70000 fail, and the minimum is 1. The label argument is copied into the
    // reason as given, so the mismatch case reads "max source height" even though
    // checkMaxWidthMatch is called. The surface checks report as "output", and checkInputWidth(5,
    // 4) names 5 as the asked width and 4 as the source's current one.
    const Case cases[] = {
        {"surface width equal", [] { checkSurfaceWidth(640, 640); }, QUOR_OK, ""},
        {"surface width above", [] { checkSurfaceWidth(641, 640); }, QUOR_INVALID_SIZE,
         "output width 641 is above the maximum of 640"},
        {"surface height equal", [] { checkSurfaceHeight(480, 480); }, QUOR_OK, ""},
        {"surface height above", [] { checkSurfaceHeight(900, 800); }, QUOR_INVALID_SIZE,
         "output height 900 is above the maximum of 800"},
        {"max width 65535", [] { checkComponentMaxWidth(65535); }, QUOR_OK, ""},
        {"max width 70000", [] { checkComponentMaxWidth(70000); }, QUOR_INVALID_SIZE,
         "input width 70000 is above the maximum of 65535"},
        {"max height 65535", [] { checkComponentMaxHeight(65535); }, QUOR_OK, ""},
        {"max height 65536", [] { checkComponentMaxHeight(65536); }, QUOR_INVALID_SIZE,
         "input height 65536 is above the maximum of 65535"},
        {"min width 1", [] { checkMinWidth(1, "output width"); }, QUOR_OK, ""},
        {"min width 0", [] { checkMinWidth(0, "output width"); }, QUOR_INVALID_VALUE,
         "output width 0 is below the minimum of 1"},
        {"min height 1", [] { checkMinHeight(1, "output height"); }, QUOR_OK, ""},
        {"min height 0", [] { checkMinHeight(0, "output height"); }, QUOR_INVALID_VALUE,
         "output height 0 is below the minimum of 1"},
        {"min input width 0", [] { checkMinWidth(0, "input width"); }, QUOR_INVALID_VALUE,
         "input width 0 is below the minimum of 1"},
        {"max match", [] { checkMaxWidthMatch(7, 7, "max source width"); }, QUOR_OK, ""},
        {"max mismatch", [] { checkMaxWidthMatch(7, 8, "max source height"); }, QUOR_INVALID_SIZE,
         "max source height 7 differs from the source buffer's maximum of 8"},
        {"input width match", [] { checkInputWidth(5, 5); }, QUOR_OK, ""},
        {"input width mismatch", [] { checkInputWidth(5, 4); }, QUOR_INVALID_SIZE,
         "width 5 differs from the source's current width 4"},
        {"input height match", [] { checkInputHeight(5, 5); }, QUOR_OK, ""},
        {"input height mismatch", [] { checkInputHeight(4, 5); }, QUOR_INVALID_SIZE,
         "height 4 differs from the source's current height 5"},
    };
    for (const Case& c : cases) {
        const auto [status, reason] = outcomeOf(c.call);
        EXPECT_EQ(status, c.expected) << c.what;
        EXPECT_EQ(reason, c.reason) << c.what;
    }
}

TEST(Checks, AFailedCheckTracesItsMessage)
{
    // testing::TempDir ends with a path separator, so plain concatenation gives a file inside the
    // temporary directory.
    const std::string path = testing::TempDir() + "trace_checks.txt";
    ASSERT_EQ(quorTraceOpen(path.c_str()), QUOR_OK);
    traceLog().flush();  // the header block
    EXPECT_EQ(statusOf([] { checkComponentMaxWidth(65536); }), QUOR_INVALID_SIZE);
    // A passing check writes nothing to the trace, so the second message line read below comes
    // from checkMinWidth.
    EXPECT_EQ(statusOf([] { checkComponentMaxWidth(65535); }), QUOR_OK);
    EXPECT_EQ(statusOf([] { checkMinWidth(0, "output width"); }), QUOR_INVALID_VALUE);
    ASSERT_EQ(quorTraceClose(), QUOR_OK);
    std::ifstream in(path);
    // Three header lines and one blank line come before the check messages; the traced texts
    // differ from the reasons the exceptions carry.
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
    // The three-argument form carries no CUDA details: cudaError is 0 and callName is null.
    const quorException shortForm(QUOR_INVALID_SIZE, "core/Checks", 10);
    EXPECT_STREQ(shortForm.what(), "QUORSDK exception");
    EXPECT_EQ(shortForm.status(), QUOR_INVALID_SIZE);
    EXPECT_EQ(shortForm.cudaError(), 0);
    EXPECT_EQ(shortForm.callName(), nullptr);

    const quorException longForm(QUOR_EXECUTION_FAILURE, "core/MemSpace", 20, 11, "cudaMemcpy2DAsync");
    EXPECT_STREQ(longForm.what(), "QUORSDK exception");
    EXPECT_EQ(longForm.cudaError(), 11);
    EXPECT_STREQ(longForm.callName(), "cudaMemcpy2DAsync");

    // A copy keeps both the status and the call name.
    const quorException copy = longForm;
    EXPECT_EQ(copy.status(), QUOR_EXECUTION_FAILURE);
    EXPECT_STREQ(copy.callName(), "cudaMemcpy2DAsync");
}

TEST(QuorException, RecordsTheRaisingUnit)
{
    try {
        checkMinWidth(0, "output width");
        FAIL() << "no exception";
    } catch (const quorException& e) {
        // The recorded file is the raising unit, core/Checks.cpp, not this test's file.
        EXPECT_STREQ(e.sourceFile(), "core/Checks.cpp");
        EXPECT_GT(e.sourceLine(), 0);
    }
    // A full path is cut down to its last directory and file name, and a bare file name is
    // returned as it is.
    EXPECT_STREQ(sourceUnit("/a/b/core/MemSpace.cpp"), "core/MemSpace.cpp");
    EXPECT_STREQ(sourceUnit("MemSpace.cpp"), "MemSpace.cpp");
}

TEST(StatusNames, TraceNamesOfEveryValue)
{
    // Indexed by status value: 1, 19 and 24 have no trace name and give "other", as do -1 and 25
    // below. Status 24 has an API name but no trace name.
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
