// The host runtime substitute answers as the CUDA runtime documents: devices,
// memory, copies with their validation, streams, events and errors.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "gpuruntime/gpu_runtime.h"
#include "gpuruntime/host/HostDevice.h"

namespace {

// Every test starts and ends with no pending last error.
class Runtime : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(cudaGetLastError(), cudaSuccess); }
    void TearDown() override
    {
        // Some tests shrink the device memory. Restoring it here, before the error check, means a
        // failed assertion cannot leave the size shrunk.
        quor::gpu::host::resetDeviceMemorySize();
        EXPECT_EQ(cudaGetLastError(), cudaSuccess);
    }
};

TEST_F(Runtime, OneDeviceWithProperties)
{
    int count = 0;
    ASSERT_EQ(cudaGetDeviceCount(&count), cudaSuccess);
    EXPECT_EQ(count, 1);

    cudaDeviceProp prop{};
    ASSERT_EQ(cudaGetDeviceProperties_v2(&prop, 0), cudaSuccess);
    EXPECT_GT(std::strlen(prop.name), 0u);
    EXPECT_GE(prop.major, 3);
    EXPECT_EQ(prop.tccDriver, 0);
    // The reported global memory follows the size set through deviceMemorySize, not a fixed
    // figure.
    EXPECT_EQ(prop.totalGlobalMem, quor::gpu::host::deviceMemorySize());
    EXPECT_GE(prop.multiProcessorCount, 1);
    EXPECT_EQ(prop.maxThreadsPerBlock, 1024);
    EXPECT_EQ(prop.warpSize, 32);
    EXPECT_EQ(prop.pciBusID, 0);
    EXPECT_EQ(prop.pciDeviceID, 0);
    EXPECT_EQ(prop.pciDomainID, 0);

    // The plain call must give the same properties as the _v2 call.
    cudaDeviceProp same{};
    ASSERT_EQ(cudaGetDeviceProperties(&same, 0), cudaSuccess);
    EXPECT_STREQ(same.name, prop.name);
}

TEST_F(Runtime, InvalidDeviceIsReportedAndKeptAsLastError)
{
    cudaDeviceProp prop{};
    EXPECT_EQ(cudaGetDeviceProperties_v2(&prop, 1), cudaErrorInvalidDevice);
    EXPECT_EQ(cudaPeekAtLastError(), cudaErrorInvalidDevice);
    EXPECT_EQ(cudaGetLastError(), cudaErrorInvalidDevice);
    // After cudaGetLastError has read and cleared the error, a second call finds success.
    EXPECT_EQ(cudaGetLastError(), cudaSuccess);

    // A device id of -1 (4294967295 stored as a signed id) is invalid too.
    EXPECT_EQ(cudaGetDeviceProperties_v2(&prop, -1), cudaErrorInvalidDevice);
    EXPECT_STREQ(cudaGetErrorString(cudaGetLastError()), "invalid device ordinal");
    EXPECT_EQ(cudaSetDevice(1), cudaErrorInvalidDevice);
    EXPECT_EQ(cudaGLSetGLDevice(2), cudaErrorInvalidDevice);
    // Of the two failures above, cudaGetLastError reports one invalid-device error and clears it,
    // leaving nothing for TearDown.
    EXPECT_EQ(cudaGetLastError(), cudaErrorInvalidDevice);
}

TEST_F(Runtime, DeviceSelectionAndVersions)
{
    EXPECT_EQ(cudaSetDevice(0), cudaSuccess);
    EXPECT_EQ(cudaGLSetGLDevice(0), cudaSuccess);
    int device = -1;
    EXPECT_EQ(cudaGetDevice(&device), cudaSuccess);
    EXPECT_EQ(device, 0);

    int driver = 0;
    int runtime = 0;
    ASSERT_EQ(cudaDriverGetVersion(&driver), cudaSuccess);
    ASSERT_EQ(cudaRuntimeGetVersion(&runtime), cudaSuccess);
    EXPECT_GE(driver, runtime);
    // The driver version must be at least the runtime version, and the runtime version at least
    // 12000.
    EXPECT_GE(runtime, 12000);
}

TEST_F(Runtime, PciBusIdHasThirteenCharacters)
{
    char busId[13];
    // The buffer is filled with 'x' first, so a missing terminator would make the comparison fail.
    std::memset(busId, 'x', sizeof(busId));
    ASSERT_EQ(cudaDeviceGetPCIBusId(busId, sizeof(busId), 0), cudaSuccess);
    EXPECT_STREQ(busId, "0000:00:00.0");

    char shortBuffer[5];
    ASSERT_EQ(cudaDeviceGetPCIBusId(shortBuffer, sizeof(shortBuffer), 0), cudaSuccess);
    // A 5-byte buffer still succeeds: it gets the first 4 characters plus a terminator.
    EXPECT_STREQ(shortBuffer, "0000");

    EXPECT_EQ(cudaDeviceGetPCIBusId(busId, sizeof(busId), 3), cudaErrorInvalidDevice);
    EXPECT_EQ(cudaDeviceGetPCIBusId(nullptr, 13, 0), cudaErrorInvalidValue);
    // The last error is the most recent one: the invalid value replaced the earlier invalid-device
    // error.
    EXPECT_EQ(cudaGetLastError(), cudaErrorInvalidValue);
}

TEST_F(Runtime, ErrorTextsAndNames)
{
    EXPECT_STREQ(cudaGetErrorString(cudaSuccess), "no error");
    EXPECT_STREQ(cudaGetErrorString(cudaErrorInvalidValue), "invalid argument");
    EXPECT_STREQ(cudaGetErrorString(cudaErrorMemoryAllocation), "out of memory");
    EXPECT_STREQ(cudaGetErrorString(cudaErrorInvalidConfiguration), "invalid configuration argument");
    EXPECT_STREQ(cudaGetErrorString(cudaErrorInvalidPitchValue), "invalid pitch argument");
    EXPECT_STREQ(cudaGetErrorString(cudaErrorInvalidResourceHandle), "invalid resource handle");
    EXPECT_STREQ(cudaGetErrorString(cudaErrorLaunchFailure), "unspecified launch failure");
    // A code with no entry gets the generic text instead of failing.
    EXPECT_STREQ(cudaGetErrorString(static_cast<cudaError_t>(1000)), "unrecognized error code");
    EXPECT_STREQ(cudaGetErrorName(cudaErrorInvalidPitchValue), "cudaErrorInvalidPitchValue");
    // The numeric values are CUDA's.
    EXPECT_EQ(static_cast<int>(cudaErrorInvalidConfiguration), 9);
    EXPECT_EQ(static_cast<int>(cudaErrorInvalidPitchValue), 12);
    EXPECT_EQ(static_cast<int>(cudaErrorInvalidMemcpyDirection), 21);
    EXPECT_EQ(static_cast<int>(cudaErrorInvalidDevice), 101);
    EXPECT_EQ(static_cast<int>(cudaErrorInvalidResourceHandle), 400);
    EXPECT_EQ(static_cast<int>(cudaErrorNotReady), 600);
    EXPECT_EQ(static_cast<int>(cudaErrorLaunchFailure), 719);
}

TEST_F(Runtime, DeviceMemoryIsAlignedAndAccounted)
{
    const size_t before = quor::gpu::host::deviceMemoryInUse();
    void* a = nullptr;
    void* b = nullptr;
    ASSERT_EQ(cudaMalloc(&a, 1000), cudaSuccess);
    ASSERT_EQ(cudaMalloc(&b, 1), cudaSuccess);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(a) % 256, 0u);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(b) % 256, 0u);
    // Accounting counts the requested bytes, 1000 + 1, not the 256-byte aligned spans.
    EXPECT_EQ(quor::gpu::host::deviceMemoryInUse(), before + 1001);
    EXPECT_TRUE(quor::gpu::host::isDeviceRange(a, 1000));
    // The range check ends at the block's requested size. One byte more is outside.
    EXPECT_FALSE(quor::gpu::host::isDeviceRange(a, 1001));
    EXPECT_EQ(cudaFree(a), cudaSuccess);
    EXPECT_EQ(cudaFree(b), cudaSuccess);
    EXPECT_EQ(quor::gpu::host::deviceMemoryInUse(), before);

    void* none = reinterpret_cast<void*>(1);
    // A zero-byte request succeeds and writes nullptr over the sentinel 1.
    EXPECT_EQ(cudaMalloc(&none, 0), cudaSuccess);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(cudaFree(nullptr), cudaSuccess);
    // A null output pointer is rejected as an invalid value.
    EXPECT_EQ(cudaMalloc(nullptr, 16), cudaErrorInvalidValue);
    EXPECT_EQ(cudaGetLastError(), cudaErrorInvalidValue);
}

TEST_F(Runtime, FreeOfUnknownPointerFails)
{
    int hostValue = 0;
    // Only pointers that cudaMalloc returned, at their first byte and not yet freed, can be freed.
    // A host address, an interior address and a second free all fail.
    EXPECT_EQ(cudaFree(&hostValue), cudaErrorInvalidValue);
    EXPECT_EQ(cudaGetLastError(), cudaErrorInvalidValue);

    void* block = nullptr;
    ASSERT_EQ(cudaMalloc(&block, 512), cudaSuccess);
    EXPECT_EQ(cudaFree(static_cast<char*>(block) + 256), cudaErrorInvalidValue);  // not the block's start
    EXPECT_EQ(cudaFree(block), cudaSuccess);
    EXPECT_EQ(cudaFree(block), cudaErrorInvalidValue);  // freed twice
    EXPECT_EQ(cudaGetLastError(), cudaErrorInvalidValue);
}

TEST_F(Runtime, DeviceMemoryExhaustionIsReal)
{
    const size_t inUse = quor::gpu::host::deviceMemoryInUse();
    quor::gpu::host::setDeviceMemorySize(inUse + (1 << 20));
    void* first = nullptr;
    // Of the 1 MiB headroom, 768 KiB is taken, leaving 256 KiB.
    ASSERT_EQ(cudaMalloc(&first, 768 << 10), cudaSuccess);
    void* second = reinterpret_cast<void*>(1);
    // 512 KiB exceeds the 256 KiB left, so the request fails and the output is set to nullptr,
    // replacing the sentinel 1.
    EXPECT_EQ(cudaMalloc(&second, 512 << 10), cudaErrorMemoryAllocation);
    EXPECT_EQ(second, nullptr);
    EXPECT_EQ(cudaGetLastError(), cudaErrorMemoryAllocation);

    size_t free = 0;
    size_t total = 0;
    ASSERT_EQ(cudaMemGetInfo(&free, &total), cudaSuccess);
    EXPECT_EQ(total, inUse + (1 << 20));
    // free is 1 MiB - 768 KiB = 256 KiB.
    EXPECT_EQ(free, (1u << 20) - (768u << 10));

    // What is left can still be allocated; freeing makes room again.
    void* rest = nullptr;
    // Exactly the remaining 256 KiB fits. Freeing first then leaves 768 KiB, enough for the 512
    // KiB request.
    ASSERT_EQ(cudaMalloc(&rest, 256 << 10), cudaSuccess);
    ASSERT_EQ(cudaFree(first), cudaSuccess);
    ASSERT_EQ(cudaMalloc(&second, 512 << 10), cudaSuccess);
    EXPECT_EQ(cudaFree(second), cudaSuccess);
    EXPECT_EQ(cudaFree(rest), cudaSuccess);

    // Absurd requests fail cleanly, before the host heap sees them.
    quor::gpu::host::resetDeviceMemorySize();
    void* huge = nullptr;
    // With the default size restored, both half of SIZE_MAX and SIZE_MAX fail as allocation
    // errors.
    EXPECT_EQ(cudaMalloc(&huge, SIZE_MAX / 2), cudaErrorMemoryAllocation);
    EXPECT_EQ(cudaMalloc(&huge, SIZE_MAX), cudaErrorMemoryAllocation);
    EXPECT_EQ(cudaGetLastError(), cudaErrorMemoryAllocation);
}

TEST_F(Runtime, PinnedHostMemory)
{
    void* pinned = nullptr;
    ASSERT_EQ(cudaMallocHost(&pinned, 4), cudaSuccess);
    ASSERT_NE(pinned, nullptr);
    std::memset(pinned, 1, 4);
    EXPECT_EQ(cudaFreeHost(pinned), cudaSuccess);
    int notPinned = 0;
    // Memory not from cudaMallocHost is refused by cudaFreeHost.
    EXPECT_EQ(cudaFreeHost(&notPinned), cudaErrorInvalidValue);
    void* huge = nullptr;
    EXPECT_EQ(cudaMallocHost(&huge, UINT64_MAX / 2), cudaErrorMemoryAllocation);
    EXPECT_EQ(cudaGetLastError(), cudaErrorMemoryAllocation);
}

// Freed image-sized blocks are kept for reuse: each one taken again must be
// handed out once, stay tracked, and be freed exactly once.
TEST_F(Runtime, PinnedImageBlocksAreReusedOnce)
{
    constexpr size_t kBlocks = 8;
    constexpr size_t kBytes = size_t{3} << 20;
    std::vector<void*> first(kBlocks), second(kBlocks);
    for (void*& block : first) ASSERT_EQ(cudaMallocHost(&block, kBytes), cudaSuccess);
    for (void* block : first) ASSERT_EQ(cudaFreeHost(block), cudaSuccess);
    for (size_t i = 0; i < kBlocks; ++i) {
        ASSERT_EQ(cudaMallocHost(&second[i], kBytes), cudaSuccess);
        // Each block is filled with its own index, so two handles sharing one block would show the
        // later index in the earlier block.
        std::memset(second[i], static_cast<int>(i), kBytes);
    }
    for (size_t i = 0; i < kBlocks; ++i) {
        const auto* bytes = static_cast<const unsigned char*>(second[i]);
        EXPECT_EQ(bytes[0], i);
        EXPECT_EQ(bytes[kBytes - 1], i);
        EXPECT_EQ(cudaFreeHost(second[i]), cudaSuccess);
        // A second free of the same block must fail.
        EXPECT_EQ(cudaFreeHost(second[i]), cudaErrorInvalidValue);
    }
    // Clears the invalid-value errors from the second frees so TearDown finds none pending.
    cudaGetLastError();
}

TEST_F(Runtime, LinearCopiesRoundTrip)
{
    std::vector<unsigned char> source(1000);
    for (size_t i = 0; i < source.size(); ++i) source[i] = static_cast<unsigned char>(i);
    void* device = nullptr;
    ASSERT_EQ(cudaMalloc(&device, source.size()), cudaSuccess);
    ASSERT_EQ(cudaMemcpy(device, source.data(), source.size(), cudaMemcpyHostToDevice), cudaSuccess);
    void* other = nullptr;
    ASSERT_EQ(cudaMalloc(&other, source.size()), cudaSuccess);
    // A device-to-device copy on the per-thread stream. The next copy uses cudaMemcpyDefault,
    // which leaves the direction to the runtime.
    ASSERT_EQ(cudaMemcpyAsync(other, device, source.size(), cudaMemcpyDeviceToDevice, cudaStreamPerThread),
              cudaSuccess);
    std::vector<unsigned char> back(source.size());
    ASSERT_EQ(cudaMemcpy(back.data(), other, back.size(), cudaMemcpyDefault), cudaSuccess);
    EXPECT_EQ(back, source);

    ASSERT_EQ(cudaMemset(device, 7, 10), cudaSuccess);
    ASSERT_EQ(cudaMemcpy(back.data(), device, 11, cudaMemcpyDeviceToHost), cudaSuccess);
    EXPECT_EQ(back[9], 7);
    // Only bytes 0..9 were set. Byte 10 keeps its source value 10.
    EXPECT_EQ(back[10], 10);

    // Validation: direction, null pointers, a device side outside its block.
    EXPECT_EQ(cudaMemcpy(device, source.data(), 10, static_cast<cudaMemcpyKind>(7)),
              cudaErrorInvalidMemcpyDirection);
    EXPECT_EQ(cudaMemcpy(nullptr, source.data(), 10, cudaMemcpyHostToDevice), cudaErrorInvalidValue);
    // 1001 bytes run one byte past the 1000-byte block.
    EXPECT_EQ(cudaMemcpy(device, source.data(), source.size() + 1, cudaMemcpyHostToDevice), cudaErrorInvalidValue);
    // Both pointers are host memory, so a copy declared host-to-device has no valid device side.
    EXPECT_EQ(cudaMemcpy(back.data(), source.data(), 10, cudaMemcpyHostToDevice), cudaErrorInvalidValue);
    EXPECT_EQ(cudaMemset(source.data(), 0, 10), cudaErrorInvalidValue);
    // A zero-byte copy succeeds without clearing the earlier pending error, which the next line
    // reads.
    EXPECT_EQ(cudaMemcpy(device, source.data(), 0, cudaMemcpyHostToDevice), cudaSuccess);
    EXPECT_EQ(cudaGetLastError(), cudaErrorInvalidValue);

    EXPECT_EQ(cudaFree(device), cudaSuccess);
    EXPECT_EQ(cudaFree(other), cudaSuccess);
}

TEST_F(Runtime, TwoDimensionalCopyWithPitches)
{
    constexpr size_t width = 5;
    constexpr size_t height = 3;
    constexpr size_t hostPitch = 7;
    constexpr size_t devicePitch = 8;
    std::vector<unsigned char> host(hostPitch * height, 0xEE);
    for (size_t y = 0; y < height; ++y) {
        for (size_t x = 0; x < width; ++x) host[y * hostPitch + x] = static_cast<unsigned char>(10 * y + x);
    }
    void* device = nullptr;
    ASSERT_EQ(cudaMalloc(&device, devicePitch * height), cudaSuccess);
    ASSERT_EQ(cudaMemcpy2DAsync(device, devicePitch, host.data(), hostPitch, width, height, cudaMemcpyHostToDevice,
                                cudaStreamPerThread),
              cudaSuccess);
    // The read-back buffer uses pitch 9 and starts zeroed, so bytes 5..8 of each row must stay 0.
    std::vector<unsigned char> back(9 * height, 0);
    ASSERT_EQ(cudaMemcpy2DAsync(back.data(), 9, device, devicePitch, width, height, cudaMemcpyDeviceToHost, 0),
              cudaSuccess);
    // Both copies are complete before the results are read.
    ASSERT_EQ(cudaStreamSynchronize(cudaStreamPerThread), cudaSuccess);
    for (size_t y = 0; y < height; ++y) {
        for (size_t x = 0; x < width; ++x) EXPECT_EQ(back[y * 9 + x], 10 * y + x);
        EXPECT_EQ(back[y * 9 + 5], 0);  // beyond the row: untouched
    }
    EXPECT_EQ(cudaFree(device), cudaSuccess);
}

TEST_F(Runtime, TwoDimensionalCopyValidation)
{
    std::vector<unsigned char> host(64 * 4);
    void* device = nullptr;
    ASSERT_EQ(cudaMalloc(&device, 64 * 4), cudaSuccess);

    // A pitch smaller than the row is an invalid pitch, on either side.
    EXPECT_EQ(cudaMemcpy2DAsync(device, 16, host.data(), 64, 32, 4, cudaMemcpyHostToDevice, cudaStreamPerThread),
              cudaErrorInvalidPitchValue);
    EXPECT_EQ(cudaGetLastError(), cudaErrorInvalidPitchValue);
    EXPECT_EQ(cudaGetLastError(), cudaSuccess);
    EXPECT_EQ(cudaMemcpy2DAsync(host.data(), 64, device, 16, 32, 4, cudaMemcpyDeviceToHost, cudaStreamPerThread),
              cudaErrorInvalidPitchValue);
    // A host pitch of 2^32 is also rejected as an invalid pitch.
    EXPECT_EQ(cudaMemcpy2DAsync(device, 64, host.data(), size_t{1} << 32, 32, 2, cudaMemcpyHostToDevice, 0),
              cudaErrorInvalidPitchValue);
    // Null pointers, direction, rows beyond the device block, bad stream.
    EXPECT_EQ(cudaMemcpy2DAsync(nullptr, 64, host.data(), 64, 32, 4, cudaMemcpyHostToDevice, 0),
              cudaErrorInvalidValue);
    EXPECT_EQ(cudaMemcpy2DAsync(device, 64, nullptr, 64, 32, 4, cudaMemcpyHostToDevice, 0), cudaErrorInvalidValue);
    EXPECT_EQ(cudaMemcpy2DAsync(device, 64, host.data(), 64, 32, 4, static_cast<cudaMemcpyKind>(5), 0),
              cudaErrorInvalidMemcpyDirection);
    // Five rows need 4 * 64 + 32 = 288 bytes, more than the 256-byte block.
    EXPECT_EQ(cudaMemcpy2DAsync(device, 64, host.data(), 64, 32, 5, cudaMemcpyHostToDevice, 0), cudaErrorInvalidValue);
    EXPECT_EQ(cudaMemcpy2DAsync(device, 64, host.data(), 64, 32, 4, cudaMemcpyHostToDevice,
                                reinterpret_cast<cudaStream_t>(0x1234)),
              cudaErrorInvalidResourceHandle);
    // The last row needs only its width: 3 rows of pitch 64 and a row of 32.
    EXPECT_EQ(cudaMemcpy2DAsync(device, 64, host.data(), 64, 64, 4, cudaMemcpyHostToDevice, 0), cudaSuccess);
    // Empty copies succeed.
    EXPECT_EQ(cudaMemcpy2DAsync(device, 64, host.data(), 64, 0, 4, cudaMemcpyHostToDevice, 0), cudaSuccess);
    EXPECT_EQ(cudaMemcpy2DAsync(device, 64, host.data(), 64, 32, 0, cudaMemcpyHostToDevice, 0), cudaSuccess);
    // The error left pending is the last one set, the bad stream; the successful copies after it
    // do not clear it.
    EXPECT_EQ(cudaGetLastError(), cudaErrorInvalidResourceHandle);
    EXPECT_EQ(cudaFree(device), cudaSuccess);
}

TEST_F(Runtime, StreamsAndSynchronisation)
{
    // The per-thread stream and stream 0 can be synchronised without being created.
    EXPECT_EQ(cudaStreamSynchronize(cudaStreamPerThread), cudaSuccess);
    EXPECT_EQ(cudaStreamSynchronize(0), cudaSuccess);
    EXPECT_EQ(cudaDeviceSynchronize(), cudaSuccess);
    cudaStream_t stream = nullptr;
    ASSERT_EQ(cudaStreamCreate(&stream), cudaSuccess);
    EXPECT_EQ(cudaStreamSynchronize(stream), cudaSuccess);
    // A new stream with no work queued reports success, not cudaErrorNotReady.
    EXPECT_EQ(cudaStreamQuery(stream), cudaSuccess);
    EXPECT_EQ(cudaStreamDestroy(stream), cudaSuccess);
    EXPECT_EQ(cudaStreamSynchronize(reinterpret_cast<cudaStream_t>(0x99)), cudaErrorInvalidResourceHandle);
    EXPECT_EQ(cudaGetLastError(), cudaErrorInvalidResourceHandle);
}

TEST_F(Runtime, EventsMeasureElapsedTime)
{
    cudaEvent_t start = nullptr;
    cudaEvent_t stop = nullptr;
    ASSERT_EQ(cudaEventCreate(&start), cudaSuccess);
    ASSERT_EQ(cudaEventCreate(&stop), cudaSuccess);

    // Never recorded: an error, as on CUDA; synchronising on it is not.
    float ms = -1.0f;
    // Timing needs both events recorded. Synchronising on the unrecorded stop event still
    // succeeds.
    EXPECT_EQ(cudaEventElapsedTime(&ms, start, stop), cudaErrorInvalidResourceHandle);
    EXPECT_EQ(cudaGetLastError(), cudaErrorInvalidResourceHandle);
    EXPECT_EQ(cudaEventSynchronize(stop), cudaSuccess);

    ASSERT_EQ(cudaEventRecord(start), cudaSuccess);
    EXPECT_EQ(cudaEventElapsedTime(&ms, start, stop), cudaErrorInvalidResourceHandle);  // stop not recorded
    EXPECT_EQ(cudaGetLastError(), cudaErrorInvalidResourceHandle);
    // Filling 1 MiB of host memory puts some time between the two records.
    std::vector<char> work(1 << 20);
    for (size_t i = 0; i < work.size(); ++i) work[i] = static_cast<char>(i * 7);
    ASSERT_EQ(cudaEventRecord(stop, cudaStreamPerThread), cudaSuccess);
    ASSERT_EQ(cudaEventSynchronize(stop), cudaSuccess);
    ASSERT_EQ(cudaEventElapsedTime(&ms, start, stop), cudaSuccess);
    EXPECT_GE(ms, 0.0f);
    float reverse = 1.0f;
    ASSERT_EQ(cudaEventElapsedTime(&reverse, stop, start), cudaSuccess);
    // Swapping the events gives a result of zero or less.
    EXPECT_LE(reverse, 0.0f);
    EXPECT_EQ(cudaEventElapsedTime(nullptr, start, stop), cudaErrorInvalidValue);
    EXPECT_EQ(cudaGetLastError(), cudaErrorInvalidValue);

    cudaEvent_t untimed = nullptr;
    ASSERT_EQ(cudaEventCreateWithFlags(&untimed, cudaEventDisableTiming), cudaSuccess);
    ASSERT_EQ(cudaEventRecord(untimed), cudaSuccess);
    // An event created with cudaEventDisableTiming cannot be used for timing.
    EXPECT_EQ(cudaEventElapsedTime(&ms, start, untimed), cudaErrorInvalidResourceHandle);
    EXPECT_EQ(cudaGetLastError(), cudaErrorInvalidResourceHandle);

    EXPECT_EQ(cudaEventDestroy(untimed), cudaSuccess);
    EXPECT_EQ(cudaEventDestroy(stop), cudaSuccess);
    EXPECT_EQ(cudaEventDestroy(start), cudaSuccess);
    // A destroyed event is refused both by a second destroy and by cudaEventRecord.
    EXPECT_EQ(cudaEventDestroy(start), cudaErrorInvalidResourceHandle);
    EXPECT_EQ(cudaEventRecord(start), cudaErrorInvalidResourceHandle);
    EXPECT_EQ(cudaGetLastError(), cudaErrorInvalidResourceHandle);
}

TEST_F(Runtime, LastErrorIsPerHostThread)
{
    EXPECT_EQ(cudaSetDevice(4), cudaErrorInvalidDevice);
    cudaError_t seenByOtherThread = cudaErrorUnknown;
    std::thread other([&] { seenByOtherThread = cudaGetLastError(); });
    other.join();
    // The other host thread sees no pending error, so the last error is kept per host thread.
    EXPECT_EQ(seenByOtherThread, cudaSuccess);
    // This thread still holds its own error, and reading it here clears it for TearDown.
    EXPECT_EQ(cudaGetLastError(), cudaErrorInvalidDevice);
}

}  // namespace
