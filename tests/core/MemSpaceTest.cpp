/*
 * Tests MemSpace, a device block that is first laid out by appending slices and then allocated
 * once. The tests cover offset lookup through a DeviceSlice, traced allocation including a refused
 * one, and error reporting in copy2DAsync. The helper caught runs a call and returns the
 * quorException it throws. The order the code requires is append, then allocate once, then
 * release; a second allocate throws, and releasing twice does nothing.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "core/MemSpace.h"
#include "core/StreamGlobal.h"
#include "core/quorException.h"
#include "support/TraceCapture.h"

using namespace quor;

namespace {
// Returns the exception the call throws. If nothing is thrown, it records a failure and returns an
// exception with QUOR_OK, so the caller's status check fails as well.
quorException caught(const std::function<void()>& call)
{
    try {
        call();
    } catch (const quorException& e) {
        return e;
    }
    ADD_FAILURE() << "no exception";
    return quorException(QUOR_OK, "", 0);
}
}  // namespace

TEST(MemSpace, SlicesAre128ByteAligned)
{
    MemSpace block(chosenExecutor());
    // Each slice starts on a 128-byte boundary: 1 byte sits at 0, 128 bytes at 128, and 129 bytes
    // at 256. The 129-byte slice spans two 128-byte units, which brings the total size to 512.
    EXPECT_EQ(block.append(1), 0u);
    EXPECT_EQ(block.append(128), 128u);
    EXPECT_EQ(block.append(129), 256u);
    EXPECT_EQ(block.size(), 512u);
    // No device memory exists until allocate() is called.
    EXPECT_EQ(block.base(), nullptr);

    block.allocate();
    ASSERT_NE(block.base(), nullptr);
    EXPECT_EQ(block.allocatedSize(), 512u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block.base()) % 128, 0u);

    DeviceSlice slice;
    // A default slice has no holder, so asking it for an address throws QUOR_INTERNAL_ERROR.
    EXPECT_EQ(caught([&] { slice.address(); }).status(), QUOR_INTERNAL_ERROR);
    slice.holder = &block;
    slice.offset = 256;
    EXPECT_EQ(slice.address(), static_cast<unsigned char*>(block.base()) + 256);

    // Allocating a block that is already allocated is refused with QUOR_INTERNAL_ERROR.
    EXPECT_EQ(caught([&] { block.allocate(); }).status(), QUOR_INTERNAL_ERROR);
    block.release();
    EXPECT_EQ(block.base(), nullptr);
    block.release();  // releasing an unallocated block does nothing
}

TEST(MemSpace, TracedAllocation)
{
    quor_test::TraceCapture trace;
    MemSpace empty(chosenExecutor());
    // An empty block still traces a 0 KB request and a success line, yet its base stays null.
    empty.allocateTraced(traceLog());
    EXPECT_EQ(empty.base(), nullptr);

    MemSpace small(chosenExecutor());
    small.append(1536);  // laid out as 1536 bytes: 12 slices of 128
    small.allocateTraced(traceLog());

    MemSpace huge(chosenExecutor());
    // 2^52 bytes is 2^42 KB, about 4.4e+12. The trace shows that request line but no success line,
    // and the block stays unallocated.
    huge.append(uint64_t{1} << 52);
    const quorException e = caught([&] { huge.allocateTraced(traceLog()); });
    EXPECT_EQ(e.status(), QUOR_INSUFFICIENT_DEVICE_MEMORY);
    EXPECT_EQ(huge.base(), nullptr);

    EXPECT_EQ(trace.lines(), (std::vector<std::string>{
                                 "\tcudaMalloc. Requested size, KB: 0",
                                 "\tcudaMalloc: SUCCESS",
                                 "\tcudaMalloc. Requested size, KB: 1.5",
                                 "\tcudaMalloc: SUCCESS",
                                 "\tcudaMalloc. Requested size, KB: 4.4e+12",
                             }));
}

TEST(MemSpace, Copy2DAsyncReportsRuntimeRefusals)
{
    MemSpace block(chosenExecutor());
    block.append(64 * 4);
    block.allocate();
    std::vector<unsigned char> host(64 * 4);
    for (size_t i = 0; i < host.size(); ++i) host[i] = static_cast<unsigned char>(i);

    // Both pitches are 64, and the copy is 64 bytes wide and 4 rows high.
    copy2DAsync(chosenExecutor(), block.base(), 64, host.data(), 64, 64, 4, cudaMemcpyHostToDevice);
    std::vector<unsigned char> back(64 * 4, 0);
    copy2DAsync(chosenExecutor(), back.data(), 64, block.base(), 64, 64, 4, cudaMemcpyDeviceToHost);
    synchronizeStream(chosenExecutor());
    EXPECT_EQ(back, host);

    // A destination pitch of 32 is narrower than the 64-byte row, so the runtime refuses the copy.
    // The exception carries the status, the runtime's error code and the name of the failing call.
    const quorException e = caught(
        [&] { copy2DAsync(chosenExecutor(), back.data(), 32, block.base(), 64, 64, 4, cudaMemcpyDeviceToHost); });
    EXPECT_EQ(e.status(), QUOR_EXECUTION_FAILURE);
    EXPECT_EQ(e.cudaError(), static_cast<int>(cudaErrorInvalidPitchValue));
    EXPECT_STREQ(e.callName(), "cudaMemcpy2DAsync");
}
