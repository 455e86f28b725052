/*
 * Tests tracing. A TraceLog, bound to a TraceFile at construction, keeps lines for each thread;
 * flush writes them with a "thread id" line and a blank line into the file, but only while the
 * file is open. Opening again truncates the file, blocks from concurrent threads never interleave,
 * and a thread's flush writes only its own pending lines. The API tests check the header block
 * from quorTraceOpen and quorTraceClose, the refusal of a file that takes no bytes, and how
 * tracedCall turns exceptions into status lines.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <future>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/ApiFrame.h"
#include "core/HandleSignature.h"
#include "core/TraceLog.h"
#include "support/ReadFile.h"

using namespace quor;
using quor_test::readFile;

namespace {

std::string tracePath(const char* name)
{
    return testing::TempDir() + name;
}

// Each block ends with the writer's kernel thread id from gettid, followed by a blank line.
std::string threadIdLine()
{
    return "thread id: " + std::to_string(static_cast<long>(gettid())) + "\n\n";
}

}  // namespace

TEST(TraceLog, LineFormsAndBlocks)
{
    const std::string path = tracePath("trace_lines.txt");
    TraceFile file;
    TraceLog log(file);
    ASSERT_TRUE(file.open(path.c_str()));
    log.message("Resize. Create");
    // Real values print with three significant digits: 3072 becomes 3.07e+03, and 2147483648 /
    // 1024 = 2097152 becomes 2.1e+06.
    log.realParameter("max scale factor", 3072);
    log.realParameter("a", 0.5);
    log.realParameter("b", 1.5);
    log.realParameter("c", 1536.0f / 1024);
    log.realParameter("d", 2147483648.0 / 1024);
    log.intParameter("shift", -3);
    // The largest 64-bit value is printed in full.
    log.sizeParameter("bytes", 18446744073709551615ull);
    // Pointers are padded to 16 hex digits; null prints as all zeros.
    log.pointerParameter("handle", reinterpret_cast<const void*>(uintptr_t{0xABCDEF12}));
    log.pointerParameter("export parameters", nullptr);
    log.format("surface format", QUOR_RGB8);
    // BGRX8 has no trace name of its own and prints as "Other".
    log.format("Unsupported surface format", QUOR_BGRX8);
    log.cudaFailure(12, "cudaMemcpy2DAsync");
    // A null call name prints as NULL, and an unknown status prints as "other".
    log.cudaFailure(1, nullptr);
    log.status(QUOR_INVALID_SIZE);
    log.status(-1);
    log.flush();
    log.flush();  // nothing pending: no lone thread id block
    file.close();

    EXPECT_EQ(readFile(path), "Resize. Create\n"
                              "\tmax scale factor: 3.07e+03\n"
                              "\ta: 0.5\n"
                              "\tb: 1.5\n"
                              "\tc: 1.5\n"
                              "\td: 2.1e+06\n"
                              "\tshift: -3\n"
                              "\tbytes: 18446744073709551615\n"
                              "\thandle: 0x00000000ABCDEF12\n"
                              "\texport parameters: 0x0000000000000000\n"
                              "\tsurface format: RGB8\n"
                              "\tUnsupported surface format: Other\n"
                              "\tCUDA Error: 12\n"
                              "\tFunc Name: cudaMemcpy2DAsync\n"
                              "\tCUDA Error: 1\n"
                              "\tFunc Name: NULL\n"
                              "\tStatus: QUOR_INVALID_SIZE\n"
                              "\tStatus: other\n" +
                                  threadIdLine());
}

TEST(TraceLog, NothingIsWrittenWhileClosed)
{
    const std::string path = tracePath("trace_closed.txt");
    TraceFile file;
    TraceLog log(file);
    // A line logged while the file is closed is dropped at flush and not kept for the next open.
    log.message("lost");
    log.flush();
    file.close();  // closing a closed file does nothing
    ASSERT_TRUE(file.open(path.c_str()));
    log.message("kept");
    log.flush();
    file.close();
    EXPECT_EQ(readFile(path), "kept\n" + threadIdLine());
}

TEST(TraceLog, ReopeningTruncates)
{
    const std::string path = tracePath("trace_reopen.txt");
    TraceFile file;
    TraceLog log(file);
    ASSERT_TRUE(file.open(path.c_str()));
    log.message("first");
    log.flush();
    // Opening the same path again truncates it, so "first" is gone.
    ASSERT_TRUE(file.open(path.c_str()));
    log.message("second");
    log.flush();
    file.close();
    EXPECT_EQ(readFile(path), "second\n" + threadIdLine());
    // A failed open leaves the file closed.
    EXPECT_FALSE(file.open("/nonexistent-dir/trace.txt"));
    EXPECT_FALSE(file.isOpen());
}

TEST(TraceLog, BlocksOfTwoThreadsNeverInterleave)
{
    const std::string path = tracePath("trace_threads.txt");
    TraceFile file;
    TraceLog log(file);
    ASSERT_TRUE(file.open(path.c_str()));
    constexpr int kBlocks = 200;
    constexpr int kLines = 5;
    // Each thread writes 200 blocks of 5 lines, each line holding its tag.
    auto worker = [&](char tag) {
        for (int b = 0; b < kBlocks; ++b) {
            for (int l = 0; l < kLines; ++l) log.message(std::string(1, tag).c_str());
            log.flush();
        }
    };
    std::thread a(worker, 'a');
    std::thread b(worker, 'b');
    a.join();
    b.join();
    file.close();

    // Every block: kLines lines of one tag, then the id of the thread that wrote them.
    std::istringstream in(readFile(path));
    std::string line;
    int blocks = 0;
    std::map<char, std::string> idOfTag;
    while (std::getline(in, line)) {
        const char tag = line[0];
        for (int l = 1; l < kLines; ++l) {
            ASSERT_TRUE(std::getline(in, line));
            ASSERT_EQ(line, std::string(1, tag));
        }
        ASSERT_TRUE(std::getline(in, line));
        ASSERT_EQ(line.rfind("thread id: ", 0), 0u);
        // 11 is the length of "thread id: ".
        const std::string id = line.substr(11);
        if (idOfTag.count(tag) == 0) idOfTag[tag] = id;
        EXPECT_EQ(idOfTag[tag], id);
        ASSERT_TRUE(std::getline(in, line));
        ASSERT_EQ(line, "");
        ++blocks;
    }
    EXPECT_EQ(blocks, 2 * kBlocks);
    // The two threads must have written under different ids.
    EXPECT_NE(idOfTag['a'], idOfTag['b']);
}

TEST(TraceLog, EveryThreadWritesUnderItsOwnIdPastTheFirstRecords)
{
    const std::string path = tracePath("trace_many_threads.txt");
    TraceFile file;
    TraceLog log(file);
    ASSERT_TRUE(file.open(path.c_str()));
    // All alive at once, so that every thread has an id of its own; more
    // than the 256 records a thread table once held.
    constexpr int kThreads = 300;
    constexpr int kBlocks = 3;
    constexpr int kLines = 4;
    std::promise<void> start;
    // The shared future releases every thread at once, only after all have been created. Each
    // thread logs its own id, so every line of a block can be checked against that block's closing
    // id.
    const std::shared_future<void> started = start.get_future().share();
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            started.wait();
            const std::string id = std::to_string(static_cast<long>(gettid()));
            for (int b = 0; b < kBlocks; ++b) {
                for (int l = 0; l < kLines; ++l) log.message(id.c_str());
                log.flush();
            }
        });
    }
    start.set_value();
    for (std::thread& thread : threads) thread.join();
    file.close();

    // Every block: kLines lines naming the thread that wrote them, closed by that thread's id.
    std::istringstream in(readFile(path));
    std::map<std::string, int> blocksOfThread;
    for (std::string line; std::getline(in, line);) {
        const std::string writer = line;
        for (int l = 1; l < kLines; ++l) {
            ASSERT_TRUE(std::getline(in, line));
            ASSERT_EQ(line, writer);
        }
        ASSERT_TRUE(std::getline(in, line));
        ASSERT_EQ(line, "thread id: " + writer);
        ASSERT_TRUE(std::getline(in, line));
        ASSERT_EQ(line, "");
        ++blocksOfThread[writer];
    }
    // Every one of the 300 threads must appear under its own id, with exactly 3 blocks.
    EXPECT_EQ(blocksOfThread.size(), size_t{kThreads});
    for (const auto& [id, blocks] : blocksOfThread) EXPECT_EQ(blocks, kBlocks) << id;
}

TEST(TraceLog, ANewThreadNeverFlushesAnotherThreadsBlock)
{
    const std::string path = tracePath("trace_unfinished.txt");
    TraceFile file;
    TraceLog log(file);
    ASSERT_TRUE(file.open(path.c_str()));
    log.message("unfinished");
    // The other thread has nothing pending, so its flush writes nothing, and this thread's
    // "unfinished" line stays pending until its own flush.
    std::thread([&] { log.flush(); }).join();
    EXPECT_EQ(readFile(path), "");
    log.message("finished");
    log.flush();
    file.close();
    EXPECT_EQ(readFile(path), "unfinished\nfinished\n" + threadIdLine());
}

TEST(TraceApi, OpenThenCloseWritesTheHeaderBlock)
{
    const std::string path = tracePath("trace_api.txt");
    ASSERT_EQ(quorTraceOpen(path.c_str()), QUOR_OK);
    ASSERT_EQ(quorTraceClose(), QUOR_OK);
    EXPECT_EQ(readFile(path), "Product Name: " QUOR_PRODUCT_NAME "\nProduct Version: 0.21.0.0\n" + threadIdLine());
    // Closing when nothing is open returns QUOR_OK; an open in a missing directory gives
    // QUOR_IO_ERROR.
    EXPECT_EQ(quorTraceClose(), QUOR_OK);
    EXPECT_EQ(quorTraceOpen("/nonexistent-dir/trace.txt"), QUOR_IO_ERROR);
}

TEST(TraceApi, AFileThatTakesNoBytesIsRefusedAtOpen)
{
    // On systems that have it, /dev/full opens for writing but refuses every write.
    if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full here";
    EXPECT_EQ(quorTraceOpen("/dev/full"), QUOR_IO_ERROR);
    // Tracing stays disabled after the refused open.
    EXPECT_FALSE(traceLog().enabled());
    // The refused header is not left waiting for a later trace file.
    const std::string path = tracePath("trace_after_full.txt");
    ASSERT_EQ(quorTraceOpen(path.c_str()), QUOR_OK);
    ASSERT_EQ(quorTraceClose(), QUOR_OK);
    EXPECT_EQ(readFile(path), "Product Name: " QUOR_PRODUCT_NAME "\nProduct Version: 0.21.0.0\n" + threadIdLine());
}

TEST(ApiFrame, ExceptionsBecomeStatusesWithACompletionLine)
{
    const std::string path = tracePath("trace_frame.txt");
    ASSERT_EQ(quorTraceOpen(path.c_str()), QUOR_OK);
    // A traced call writes its name, any parameters, then a Status line, and ends the block.
    EXPECT_EQ(tracedCall("Test. Ok", [](TraceLog& log) { log.sizeParameter("width", 5); }), QUOR_OK);
    EXPECT_EQ(tracedCall("Test. Fails", [](TraceLog&) { QUOR_THROW(QUOR_INVALID_SIZE); }), QUOR_INVALID_SIZE);
    // An exception that is not a quorException becomes QUOR_UNRECOGNIZED_ERROR.
    EXPECT_EQ(tracedCall("Test. Throws", [](TraceLog&) { throw std::bad_alloc(); }), QUOR_UNRECOGNIZED_ERROR);
    // A signature that is cleared after construction fails check with QUOR_INVALID_HANDLE.
    quorSignature dead(quor::HandleKind::Timer, &dead);
    dead.clear();
    EXPECT_EQ(tracedCall("Test. Handle", [&](TraceLog& log) {
                  log.pointerParameter("handle", nullptr);
                  quorSignature::check(&dead, quor::HandleKind::Timer);
              }),
              QUOR_INVALID_HANDLE);
    // With BadHandleLine::Omit, the expected trace has only the name line and the thread id, with
    // no Status line.
    EXPECT_EQ(tracedCall(
                  "Test. Destroy", [&](TraceLog&) { quorSignature::check(&dead, quor::HandleKind::Timer); },
                  BadHandleLine::Omit),
              QUOR_INVALID_HANDLE);
    // Untraced calls add nothing to the file: the expected text has no block for them.
    EXPECT_EQ(untracedCall([] { quorSignature::check(nullptr, quor::HandleKind::Timer); }), QUOR_INVALID_HANDLE);
    quorSignature live(quor::HandleKind::Timer, &live);
    EXPECT_EQ(untracedCall([&] { quorSignature::check(&live, quor::HandleKind::Timer); }), QUOR_OK);
    ASSERT_EQ(quorTraceClose(), QUOR_OK);

    const std::string id = threadIdLine();
    EXPECT_EQ(readFile(path), "Product Name: " QUOR_PRODUCT_NAME "\nProduct Version: 0.21.0.0\n" + id +
                                  "Test. Ok\n\twidth: 5\n\tStatus: QUOR_OK\n" + id +
                                  "Test. Fails\n\tStatus: QUOR_INVALID_SIZE\n" + id +
                                  "Test. Throws\n\tStatus: QUOR_UNRECOGNIZED_ERROR\n" + id +
                                  "Test. Handle\n\thandle: 0x0000000000000000\n\tStatus: QUOR_INVALID_HANDLE\n" + id +
                                  "Test. Destroy\n" + id);
}
