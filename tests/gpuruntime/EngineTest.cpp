// The host kernel engine runs kernels with CUDA's semantics: block barriers,
// warp barriers, shared memory per block, launch validation and failures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "TestKernels.h"
#include "gpuruntime/gpu_runtime.h"
#include "gpuruntime/host/HostDevice.h"
#include "gpuruntime/kernel.h"

namespace {

using namespace quor::gpu;

// A device buffer of T, filled from and read back to host vectors.
template <typename T>
class DeviceBuffer {
public:
    // Allocates count elements of T. If cudaMalloc fails, the failure is recorded and data_ stays
    // nullptr, so later calls report their own errors instead of touching a stray pointer.
    explicit DeviceBuffer(size_t count) : count_(count)
    {
        EXPECT_EQ(cudaMalloc(reinterpret_cast<void**>(&data_), count * sizeof(T)), cudaSuccess);
    }
    // Delegates to the sized constructor first, so count_ equals values.size() and the upload
    // covers the whole buffer exactly.
    explicit DeviceBuffer(const std::vector<T>& values) : DeviceBuffer(values.size()) { upload(values); }
    // cudaFree(nullptr) succeeds on this runtime (see Runtime.DeviceMemoryIsAlignedAndAccounted),
    // so a buffer whose allocation failed still destroys without a second failure.
    ~DeviceBuffer() { EXPECT_EQ(cudaFree(data_), cudaSuccess); }
    // Copying is disabled because two objects holding the same data_ would each free it, and the
    // second cudaFree would fail.
    DeviceBuffer(const DeviceBuffer&) = delete;
    DeviceBuffer& operator=(const DeviceBuffer&) = delete;

    T* get() const { return data_; }
    // Copies values.size() elements, not count_. The caller must pass no more than count_
    // elements; a copy past the device block is rejected with cudaErrorInvalidValue.
    void upload(const std::vector<T>& values)
    {
        ASSERT_EQ(cudaMemcpy(data_, values.data(), values.size() * sizeof(T), cudaMemcpyHostToDevice), cudaSuccess);
    }
    // Sets every byte of the buffer to byte, so each element holds that byte repeated. For
    // example, fill(0xEE) on unsigned elements gives 0xEEEEEEEE, which the warp tests expect in
    // slots no thread wrote.
    void fill(int byte) { ASSERT_EQ(cudaMemset(data_, byte, count_ * sizeof(T)), cudaSuccess); }
    // Always reads back all count_ elements, whether or not the kernel wrote them.
    std::vector<T> download() const
    {
        std::vector<T> values(count_);
        EXPECT_EQ(cudaMemcpy(values.data(), data_, count_ * sizeof(T), cudaMemcpyDeviceToHost), cudaSuccess);
        return values;
    }

private:
    // Starts as nullptr so a failed allocation leaves a value that cudaFree accepts.
    T* data_ = nullptr;
    // Element count, not bytes; every byte size is count_ * sizeof(T).
    size_t count_;
};

// SetUp asserts that no error is pending, so an error left by an earlier test is not blamed on
// this one. TearDown catches any error this test leaves behind.
class Engine : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(cudaGetLastError(), cudaSuccess); }
    void TearDown() override { EXPECT_EQ(cudaGetLastError(), cudaSuccess); }
};

TEST_F(Engine, BlockReductionNeedsItsBarriers)
{
    constexpr unsigned blocks = 37;
    std::vector<float> values(blocks * 256);
    // Values run 0..96. The largest block sum is at most 256 * 96 = 24576, well below 2^24, so
    // every partial sum is an exact float whatever the addition order, and EXPECT_EQ can compare
    // exactly.
    for (size_t i = 0; i < values.size(); ++i) values[i] = static_cast<float>(i % 97);
    DeviceBuffer<float> input(values);
    DeviceBuffer<float> sums(blocks);

    // The last argument turns the kernel's barriers on. The second run below passes false.
    ASSERT_EQ(test::blockSums(input.get(), sums.get(), blocks, true), cudaSuccess);
    std::vector<float> result = sums.download();
    for (unsigned b = 0; b < blocks; ++b) {
        float expected = 0;
        for (unsigned t = 0; t < 256; ++t) expected += values[b * 256 + t];
        EXPECT_EQ(result[b], expected) << "block " << b;
    }

    // The same kernel without its barriers reads partial sums not yet written.
    ASSERT_EQ(test::blockSums(input.get(), sums.get(), blocks, false), cudaSuccess);
    result = sums.download();
    unsigned wrong = 0;
    for (unsigned b = 0; b < blocks; ++b) {
        float expected = 0;
        for (unsigned t = 0; t < 256; ++t) expected += values[b * 256 + t];
        wrong += result[b] != expected;
    }
    // Every block must come out wrong, not only some. This checks that a missing barrier shows up
    // each time on this engine.
    EXPECT_EQ(wrong, blocks);
}

TEST_F(Engine, OnlyThreadsThatWaitGetFibersOfTheirOwn)
{
    // Without barriers a block's threads run one after another on one fiber.
    DeviceBuffer<unsigned> ids(4 * 256);
    // The engine statistics are running totals, so only the differences between before and after
    // belong to this launch.
    auto before = quor::gpu::host::engineStatistics();
    ASSERT_EQ(test::writeIds(ids.get(), dim3(4), dim3(256)), cudaSuccess);
    auto after = quor::gpu::host::engineStatistics();
    EXPECT_EQ(after.blocksRun - before.blocksRun, 4u);
    // Four blocks started four fibers: one per block, even though each block has 256 threads.
    EXPECT_EQ(after.fibersStarted - before.fibersStarted, 4u);

    // With a barrier every thread but the last to arrive waits on its own fiber.
    std::vector<float> values(256, 1.0f);
    DeviceBuffer<float> input(values);
    DeviceBuffer<float> sums(1);
    before = quor::gpu::host::engineStatistics();
    ASSERT_EQ(test::blockSums(input.get(), sums.get(), 1, true), cudaSuccess);
    after = quor::gpu::host::engineStatistics();
    // The block's own fiber counts as one, and the 255 threads that wait at the barrier each get a
    // new one: 1 + 255 = 256.
    EXPECT_EQ(after.fibersStarted - before.fibersStarted, 256u);
    EXPECT_EQ(sums.download()[0], 256.0f);
}

TEST_F(Engine, SharedTileTransposeNeedsItsBarrier)
{
    // The shapes are one square 32x32 case, a case that leaves partial edges (100x70), and two
    // thin cases (1x65 and 257x3).
    for (const auto& [width, height] : std::vector<std::pair<unsigned, unsigned>>{{32, 32}, {100, 70}, {1, 65}, {257, 3}}) {
        std::vector<float> values(width * height);
        // Each value is i + 0.5, so all values are distinct and none is zero. A misplaced element,
        // or one left at the zero fill, cannot match by accident.
        for (size_t i = 0; i < values.size(); ++i) values[i] = static_cast<float>(i) + 0.5f;
        DeviceBuffer<float> input(values);
        DeviceBuffer<float> output(width * height);
        ASSERT_EQ(test::transpose(input.get(), output.get(), width, height, true), cudaSuccess);
        std::vector<float> result = output.download();
        for (unsigned y = 0; y < height; ++y) {
            for (unsigned x = 0; x < width; ++x) {
                // The output is height wide, so element (x, y) of the input lands at x * height +
                // y.
                ASSERT_EQ(result[x * height + y], values[y * width + x]) << width << "x" << height << " at " << x << "," << y;
            }
        }
        // Only shapes at least 32 on both sides must differ without the barrier. Thinner shapes
        // are checked with the barrier only.
        if (width >= 32 && height >= 32) {
            // Zeroing the output first keeps the correct result of the previous run from hiding a
            // wrong one.
            output.fill(0);
            ASSERT_EQ(test::transpose(input.get(), output.get(), width, height, false), cudaSuccess);
            EXPECT_NE(output.download(), result) << "the transpose must fail without its barrier";
        }
    }
}

TEST_F(Engine, SyncwarpWhileOtherWarpsReturned)
{
    for (unsigned threads : {128u, 40u, 32u, 20u}) {
        DeviceBuffer<unsigned> out(3 * 32);
        out.fill(0xEE);
        ASSERT_EQ(test::warpRotate(out.get(), threads), cudaSuccess);
        const std::vector<unsigned> result = out.download();
        // lanes is the number of threads in the first warp. For example, 20 threads give 20 lanes,
        // while 40 or 128 threads give a full 32.
        const unsigned lanes = std::min(threads, 32u);
        for (unsigned block = 0; block < 3; ++block) {
            for (unsigned lane = 0; lane < 32; ++lane) {
                const unsigned next = (lane + 1) % 32;
                // With 20 lanes, lane 5 expects 6 * 6 = 36, lane 19 expects 0xFFFFFFFF because its
                // neighbour 20 does not exist, and lanes 20..31 keep the fill. With 32 lanes, lane
                // 31 wraps to lane 0 and expects 0.
                const unsigned expected = lane >= lanes ? 0xEEEEEEEEu : (next < lanes ? next * next : 0xFFFFFFFFu);
                EXPECT_EQ(result[block * 32 + lane], expected) << threads << " threads, lane " << lane;
            }
        }
    }
}

TEST_F(Engine, SyncwarpMasksSynchroniseTheirOwnLanes)
{
    DeviceBuffer<unsigned> out(32);
    ASSERT_EQ(test::halfWarps(out.get()), cudaSuccess);
    const std::vector<unsigned> result = out.download();
    for (unsigned lane = 0; lane < 32; ++lane) {
        // base is 0 for the low half-warp and 16 for the high one. The low half expects 3 rounds
        // of rotation and the high half 1, each within its own 16 lanes. For example, lane 14
        // gives (14 + 3) % 16 = 1, and lane 31 gives 16 + (15 + 1) % 16 = 16.
        const unsigned base = lane & 16u;
        const unsigned rounds = lane < 16 ? 3 : 1;
        EXPECT_EQ(result[lane], base + (lane - base + rounds) % 16) << lane;
    }
}

TEST_F(Engine, ReturnedThreadsNoLongerCountAtBarriers)
{
    for (unsigned threads : {2u, 64u, 1024u}) {
        DeviceBuffer<unsigned> out(threads);
        out.fill(0);
        ASSERT_EQ(test::evenExchange(out.get(), threads), cudaSuccess);
        const std::vector<unsigned> result = out.download();
        // Only even slots are checked. Slot t expects 10 times the next even thread, wrapping at
        // the end. With 64 threads, t = 0 expects 20 and t = 62 expects 0.
        for (unsigned t = 0; t < threads; t += 2) EXPECT_EQ(result[t], (t + 2) % threads * 10) << t;
    }
}

TEST_F(Engine, IndicesCoverThreeDimensionalGrids)
{
    const dim3 grid(3, 2, 2);
    const dim3 block(5, 3, 2);
    // 12 blocks of 30 threads make 360 slots. The 0xFF fill makes any slot left unwritten fail,
    // and slot i must hold i.
    const unsigned total = 3 * 2 * 2 * 5 * 3 * 2;
    DeviceBuffer<unsigned> out(total);
    out.fill(0xFF);
    ASSERT_EQ(test::writeIds(out.get(), grid, block), cudaSuccess);
    const std::vector<unsigned> result = out.download();
    for (unsigned i = 0; i < total; ++i) EXPECT_EQ(result[i], i);
}

TEST_F(Engine, SharedStorageBelongsToTheBlock)
{
    constexpr unsigned blocks = 64;
    DeviceBuffer<unsigned> intact(blocks);
    DeviceBuffer<unsigned long long> threadOf(blocks);
    intact.fill(0);
    ASSERT_EQ(test::sharedPerBlock(intact.get(), threadOf.get(), blocks, 4000), cudaSuccess);
    // Each of the 64 blocks must report 1 in its intact slot.
    for (unsigned value : intact.download()) EXPECT_EQ(value, 1u);
    const std::vector<unsigned long long> threads = threadOf.download();
    const std::set<unsigned long long> distinct(threads.begin(), threads.end());
    // Distinct values in threadOf are required only when the machine reports more than one
    // hardware thread. On a single core, one value is acceptable.
    if (std::thread::hardware_concurrency() > 1) {
        EXPECT_GT(distinct.size(), 1u) << "blocks should run in parallel on several cores";
    }
}

TEST_F(Engine, LaunchValidationErrorsAreTheLastError)
{
    DeviceBuffer<unsigned> ran(1);
    // Before each case the flag is zeroed, so a 1 afterwards proves the kernel ran. After
    // launchConfig returns the rejection, no error may remain pending.
    const auto rejected = [&](dim3 grid, dim3 block, cudaStream_t stream, cudaError_t expected) {
        ran.fill(0);
        EXPECT_EQ(test::launchConfig(ran.get(), grid, block, stream), expected)
            << grid.x << "," << grid.y << "," << grid.z << " / " << block.x << "," << block.y << "," << block.z;
        EXPECT_EQ(cudaGetLastError(), cudaSuccess) << "cudaGetLastError clears a launch error";
        EXPECT_EQ(ran.download()[0], 0u) << "a rejected launch runs nothing";
    };
    // The block limits tested: 1025 threads, 32 * 33 = 1056 threads, z of 65, x of 2048, and an
    // empty grid or block.
    rejected(dim3(1), dim3(1025), 0, cudaErrorInvalidConfiguration);
    rejected(dim3(1), dim3(32, 33), 0, cudaErrorInvalidConfiguration);
    rejected(dim3(1), dim3(1, 1, 65), 0, cudaErrorInvalidConfiguration);
    rejected(dim3(1), dim3(2048, 1, 1), 0, cudaErrorInvalidConfiguration);
    rejected(dim3(0), dim3(32), 0, cudaErrorInvalidConfiguration);
    rejected(dim3(1), dim3(32, 0), 0, cudaErrorInvalidConfiguration);
    // Grid y and z stop at 65535, and grid x at 2^31 - 1. The last case passes a stream handle
    // that was never created.
    rejected(dim3(1, 65536), dim3(32), 0, cudaErrorInvalidConfiguration);
    rejected(dim3(1, 1, 65536), dim3(32), 0, cudaErrorInvalidConfiguration);
    rejected(dim3(2147483648u), dim3(32), 0, cudaErrorInvalidConfiguration);
    rejected(dim3(1), dim3(32), reinterpret_cast<cudaStream_t>(0x77), cudaErrorInvalidResourceHandle);

    // The error is kept until read: peek leaves it, get clears it.
    launch(+[](unsigned*) {}, dim3(1), dim3(0), 0, ran.get());
    EXPECT_EQ(cudaPeekAtLastError(), cudaErrorInvalidConfiguration);
    // Peeking twice returns the same error, showing that peek does not clear it.
    EXPECT_EQ(cudaPeekAtLastError(), cudaErrorInvalidConfiguration);
    EXPECT_EQ(cudaGetLastError(), cudaErrorInvalidConfiguration);
    EXPECT_EQ(cudaGetLastError(), cudaSuccess);

    // The largest valid configurations run.
    ran.fill(0);
    // cudaStreamPerThread is accepted as a launch stream.
    EXPECT_EQ(test::launchConfig(ran.get(), dim3(1), dim3(1024), cudaStreamPerThread), cudaSuccess);
    EXPECT_EQ(ran.download()[0], 1u);
    ran.fill(0);
    // Grid y of 65535 with a block of 64 along z sits exactly at both limits, and the launch must
    // run.
    EXPECT_EQ(test::launchConfig(ran.get(), dim3(1, 65535), dim3(1, 1, 64), 0), cudaSuccess);
    EXPECT_EQ(ran.download()[0], 1u);
}

TEST_F(Engine, ImpossibleBarrierIsReportedNotHung)
{
    unsigned* out = nullptr;
    // A raw allocation is used here, not DeviceBuffer, because the reset below frees it, and a
    // destructor's cudaFree would then fail.
    ASSERT_EQ(cudaMalloc(reinterpret_cast<void**>(&out), 32 * sizeof(unsigned)), cudaSuccess);
    testing::internal::CaptureStderr();
    // Stderr is captured so the deadlock report can be searched. It must name both kinds of
    // barrier involved.
    const cudaError_t launched = test::deadlock(out);
    const std::string message = testing::internal::GetCapturedStderr();
    EXPECT_EQ(launched, cudaErrorLaunchFailure);
    EXPECT_NE(message.find("deadlock"), std::string::npos) << message;
    EXPECT_NE(message.find("__syncwarp"), std::string::npos) << message;
    EXPECT_NE(message.find("__syncthreads"), std::string::npos) << message;

    // A device fault is sticky, as on CUDA, until the device is reset.
    EXPECT_EQ(cudaGetLastError(), cudaErrorLaunchFailure);
    EXPECT_EQ(cudaDeviceSynchronize(), cudaErrorLaunchFailure);
    EXPECT_EQ(cudaStreamSynchronize(cudaStreamPerThread), cudaErrorLaunchFailure);
    void* more = nullptr;
    EXPECT_EQ(cudaMalloc(&more, 16), cudaErrorLaunchFailure);
    ASSERT_EQ(cudaDeviceReset(), cudaSuccess);
    EXPECT_EQ(cudaGetLastError(), cudaSuccess);
    EXPECT_EQ(cudaDeviceSynchronize(), cudaSuccess);
    // The reset released the device memory.
    EXPECT_EQ(quor::gpu::host::deviceAllocationCount(), 0u);
    // out no longer exists after the reset, so freeing it fails. The next line consumes that error
    // so TearDown finds none pending.
    EXPECT_EQ(cudaFree(out), cudaErrorInvalidValue);
    EXPECT_EQ(cudaGetLastError(), cudaErrorInvalidValue);

    // The device works again.
    DeviceBuffer<unsigned> ran(1);
    ran.fill(0);
    EXPECT_EQ(test::launchConfig(ran.get(), dim3(4), dim3(32), 0), cudaSuccess);
    EXPECT_EQ(ran.download()[0], 1u);
}

#if defined(__SANITIZE_ADDRESS__)
// Kernels run on exact-size host blocks, so AddressSanitizer is the memory
// checker of the host build, also for threads running on fibers.
TEST(EngineDeathTest, AddressSanitizerSeesKernelOverruns)
{
    // The "threadsafe" style runs the death statement in a freshly started copy of the test
    // binary. That matters here because the engine has its own threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            unsigned* out = nullptr;
            cudaMalloc(reinterpret_cast<void**>(&out), 100 * sizeof(unsigned));
            test::overrun(out, 100);
        },
        "heap-buffer-overflow");
}
#else
// A kernel thread overflowing its small fiber stack is named before the fault.
TEST(EngineDeathTest, StackOverflowIsReported)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child process must die with a message naming the fiber stack overflow.
    EXPECT_DEATH(
        {
            unsigned* out = nullptr;
            cudaMalloc(reinterpret_cast<void**>(&out), 32 * sizeof(unsigned));
            test::stackOverflow(out);
        },
        "overflowed its fiber stack");
}
#endif

TEST_F(Engine, KernelExceptionFailsTheLaunch)
{
    // A raw allocation is used, as in the deadlock test, because the reset at the end frees it.
    unsigned* out = nullptr;
    ASSERT_EQ(cudaMalloc(reinterpret_cast<void**>(&out), 32 * sizeof(unsigned)), cudaSuccess);
    testing::internal::CaptureStderr();
    EXPECT_EQ(test::throwing(out), cudaErrorLaunchFailure);
    const std::string message = testing::internal::GetCapturedStderr();
    // The kernel's exception text must reach stderr along with the failed launch.
    EXPECT_NE(message.find("thread 3 fails"), std::string::npos) << message;
    // The launch failure is sticky, so the reset is needed for TearDown to find no pending error.
    ASSERT_EQ(cudaDeviceReset(), cudaSuccess);
}

TEST_F(Engine, BarrierVotes)
{
    for (unsigned threads : {1u, 31u, 96u, 1024u}) {
        DeviceBuffer<int> out(3);
        ASSERT_EQ(test::barrierVotes(out.get(), threads), cudaSuccess);
        const std::vector<int> result = out.download();
        // (threads + 2) / 3 is threads / 3 rounded up. For example, 1 thread gives 1, 31 give 11,
        // and 96 give 32.
        EXPECT_EQ(result[0], static_cast<int>((threads + 2) / 3)) << threads;
        EXPECT_EQ(result[1], 1);
        EXPECT_EQ(result[2], 1);
    }
}

TEST_F(Engine, WarpShuffleAndBallot)
{
    // Two warps of 32 threads write four words each.
    DeviceBuffer<unsigned> out(4 * 64);
    ASSERT_EQ(test::warpFunctions(out.get()), cudaSuccess);
    const std::vector<unsigned> result = out.download();
    for (unsigned t = 0; t < 64; ++t) {
        const unsigned lane = t % 32;
        const unsigned base = t - lane;
        // Word 0 of every lane holds 100 times the id of lane 5 in its own warp. For example,
        // thread 40 expects 3700.
        EXPECT_EQ(result[4 * t + 0], (base + 5) * 100) << t;
        // Word 1 holds 100 times the next thread's id. Lane 31 has no next lane in its warp and
        // expects its own id.
        EXPECT_EQ(result[4 * t + 1], lane == 31 ? t * 100 : (t + 1) * 100) << t;
        // Word 2 holds the value of the lane 16 positions away in the same warp (lane ^ 16). For
        // example, thread 3 expects 1900.
        EXPECT_EQ(result[4 * t + 2], (base + (lane ^ 16)) * 100) << t;
        // 0xAAAAAAAA has bits 1, 3, ..., 31 set, one for each odd lane. Both warps must give the
        // same mask.
        EXPECT_EQ(result[4 * t + 3], 0xAAAAAAAAu) << t;
    }
}

TEST_F(Engine, ManyLaunchesFromSeveralHostThreads)
{
    std::vector<std::thread> threads;
    // Each host thread writes only failures[h], so the threads share no counter and need no lock.
    std::vector<int> failures(4, 0);
    for (int h = 0; h < 4; ++h) {
        threads.emplace_back([h, &failures] {
            std::vector<float> values(8 * 256, 1.0f);
            float* input = nullptr;
            float* sums = nullptr;
            if (cudaMalloc(reinterpret_cast<void**>(&input), values.size() * sizeof(float)) != cudaSuccess ||
                cudaMalloc(reinterpret_cast<void**>(&sums), 8 * sizeof(float)) != cudaSuccess) {
                ++failures[h];
                return;
            }
            cudaMemcpy(input, values.data(), values.size() * sizeof(float), cudaMemcpyHostToDevice);
            for (int round = 0; round < 20; ++round) {
                if (test::blockSums(input, sums, 8, true) != cudaSuccess) ++failures[h];
                std::vector<float> result(8);
                cudaMemcpy(result.data(), sums, 8 * sizeof(float), cudaMemcpyDeviceToHost);
                // Each of the 8 blocks sums 256 ones, so any result other than 256 counts as a
                // failure.
                for (float sum : result) failures[h] += sum != 256.0f;
            }
            cudaFree(input);
            cudaFree(sums);
        });
    }
    for (std::thread& thread : threads) thread.join();
    for (int failure : failures) EXPECT_EQ(failure, 0);
}

TEST(DeviceLanguage, BytePermSelectorTable)
{
    const unsigned x = 0x33221100u;  // bytes 0..3
    const unsigned y = 0x77665544u;  // bytes 4..7
    struct Case {
        unsigned selector;
        unsigned expected;
    };
    // Each selector nibble picks one byte from the eight-byte pool, x as bytes 0..3 and y as bytes
    // 4..7. The lowest nibble fills the lowest result byte. For example, 0x5410 takes bytes 0, 1,
    // 4 and 5, giving 0x55441100.
    const Case cases[] = {
        {0x3210u, 0x33221100u},  // x unchanged
        {0x7654u, 0x77665544u},  // y
        {0x0123u, 0x00112233u},  // byte swap of x
        {0x4567u, 0x44556677u},  // byte swap of y
        {0x5410u, 0x55441100u},  // low halves of x and y
        {0x7632u, 0x77663322u},  // high halves
        {0x0000u, 0x00000000u},  // byte 0 everywhere
        {0x7777u, 0x77777777u},
        {0x1111u, 0x11111111u},
        {0x6420u, 0x66442200u},  // even bytes
        {0x7531u, 0x77553311u},  // odd bytes
        {0x3276u, 0x33227766u},
        {0x12345u, 0x22334455u},  // bits above 15 take no part
        {0xFFFF7654u, 0x77665544u},
    };
    for (const Case& c : cases) EXPECT_EQ(__byte_perm(x, y, c.selector), c.expected) << std::hex << c.selector;
    // Bytes 0x80 and 0xFF have their high bit set and must come through unchanged when reversed.
    EXPECT_EQ(__byte_perm(0x80FF7F01u, 0u, 0x0123u), 0x017FFF80u);
}

TEST(DeviceLanguage, RoundingConversions)
{
    // _rn rounds ties to even: 2.5 gives 2, 3.5 gives 4, and -2.5 gives -2.
    EXPECT_EQ(__float2int_rn(2.5f), 2);
    EXPECT_EQ(__float2int_rn(3.5f), 4);
    EXPECT_EQ(__float2int_rn(-2.5f), -2);
    EXPECT_EQ(__float2int_rn(-3.5f), -4);
    EXPECT_EQ(__float2int_rn(2.4999998f), 2);
    EXPECT_EQ(__float2int_rz(-2.7f), -2);
    EXPECT_EQ(__float2int_rd(-2.1f), -3);
    EXPECT_EQ(__float2int_ru(2.1f), 3);
    // NaN converts to 0. Out-of-range values saturate to INT_MAX or INT_MIN instead of wrapping.
    EXPECT_EQ(__float2int_rn(NAN), 0);
    EXPECT_EQ(__float2int_rn(3e9f), 2147483647);
    EXPECT_EQ(__float2int_rn(-3e9f), -2147483647 - 1);
    EXPECT_EQ(__float2int_rz(2147483648.0f), 2147483647);
    // Conversions to unsigned clamp negatives to 0. 255.5 ties to the even 256, and 5e9 saturates
    // to UINT_MAX.
    EXPECT_EQ(__float2uint_rn(-1.0f), 0u);
    EXPECT_EQ(__float2uint_rn(-0.4f), 0u);
    EXPECT_EQ(__float2uint_rn(0.5f), 0u);
    EXPECT_EQ(__float2uint_rn(1.5f), 2u);
    EXPECT_EQ(__float2uint_rn(255.5f), 256u);
    EXPECT_EQ(__float2uint_rz(255.99f), 255u);
    EXPECT_EQ(__float2uint_ru(4.0001f), 5u);
    EXPECT_EQ(__float2uint_rn(5e9f), 4294967295u);
    EXPECT_EQ(__double2int_rn(1e20), 2147483647);
    EXPECT_EQ(__double2int_rn(0.5), 0);
    EXPECT_EQ(__double2int_rn(1.5), 2);
    EXPECT_EQ(__float2ll_rn(-4.5f), -4);
    // 16777217 = 2^24 + 1 has no float representation and rounds to 2^24. UINT_MAX likewise rounds
    // up to 2^32.
    EXPECT_EQ(__int2float_rn(16777217), 16777216.0f);
    EXPECT_EQ(__uint2float_rn(4294967295u), 4294967296.0f);
}

TEST(DeviceLanguage, ArithmeticIntrinsics)
{
    // fma rounds once: (1 + 2^-23)(1 - 2^-23) - 1 = -2^-46 exactly.
    const float a = 1.0f + std::ldexp(1.0f, -23);
    const float b = 1.0f - std::ldexp(1.0f, -23);
    // Multiplying first would round 1 - 2^-46 to 1.0f (floats carry 24 significant bits) and give
    // 0. Only a single rounding keeps the exact result.
    EXPECT_EQ(__fmaf_rn(a, b, -1.0f), -std::ldexp(1.0f, -46));
    EXPECT_EQ(__frcp_rn(4.0f), 0.25f);
    EXPECT_EQ(__frcp_rn(3.0f), 1.0f / 3.0f);
    EXPECT_EQ(__saturatef(1.5f), 1.0f);
    EXPECT_EQ(__saturatef(-0.5f), 0.0f);
    EXPECT_EQ(__saturatef(NAN), 0.0f);
    EXPECT_EQ(min(3, -4), -4);
    EXPECT_EQ(max(3u, 7u), 7u);
    EXPECT_EQ(min(-1, 1u), 1u);  // mixed signedness compares as unsigned, as in CUDA
    EXPECT_EQ(max(2.5f, -1.0f), 2.5f);
    EXPECT_EQ(min(2.5, 1.0), 1.0);
    // The full product 2^31 * 4 = 2^33 leaves 2 in the high 32-bit word.
    EXPECT_EQ(__umulhi(0x80000000u, 4u), 2u);
    EXPECT_EQ(__popc(0xF0F0u), 8);
    EXPECT_EQ(__clz(1), 31);
    // __ffs counts bit positions from 1, so 8 (bit 3) gives 4.
    EXPECT_EQ(__ffs(8), 4);
    EXPECT_EQ(__brev(1u), 0x80000000u);
    // Only the low 24 bits take part: 0x1000001 becomes 1, and 1 * 3 = 3.
    EXPECT_EQ(__umul24(0x1000001u, 3u), 3u);
    EXPECT_EQ(__float_as_uint(1.0f), 0x3F800000u);
}

TEST(DeviceLanguage, MathFunctionsOfCuda)
{
    // sinpi and cospi must be exact at integers and half-integers, where std::sin(pi * x) is not.
    EXPECT_EQ(sinpi(1.0), 0.0);
    EXPECT_EQ(sinpi(0.5), 1.0);
    EXPECT_EQ(sinpi(-0.5), -1.0);
    EXPECT_EQ(sinpi(3.0), 0.0);
    EXPECT_EQ(sinpi(2.5), 1.0);
    EXPECT_NEAR(sinpi(1.0 / 6.0), 0.5, 1e-15);
    // -7.25 differs from 0.75 by -8, a whole number of periods (two per unit of x), so the
    // expected value is sin(0.75 pi).
    EXPECT_NEAR(sinpi(-7.25), std::sin(3.14159265358979323846 * 0.75), 1e-15);
    EXPECT_EQ(cospi(0.5), 0.0);
    EXPECT_EQ(cospi(1.0), -1.0);
    EXPECT_EQ(cospi(2.0), 1.0);
    EXPECT_NEAR(cospi(1.0 / 3.0), 0.5, 1e-15);
    EXPECT_TRUE(std::isnan(sinpi(INFINITY)));
    EXPECT_EQ(sinpif(0.5f), 1.0f);
    EXPECT_EQ(rsqrtf(4.0f), 0.5f);
    const unsigned word = 7;
    EXPECT_EQ(__ldg(&word), 7u);
}

}  // namespace
