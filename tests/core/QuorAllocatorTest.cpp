/*
 * Checks pinned host memory. hostAlloc and hostFree must round-trip, and QuorAllocator must
 * release through its call operator. Failures must be reported: freeing ordinary stack memory
 * gives QUOR_INTERNAL_ERROR or std::bad_alloc, and an allocation of UINT64_MAX / 2 bytes throws
 * std::bad_alloc.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <new>

#include "core/QuorAllocator.h"

using namespace quor;

TEST(PinnedMemory, AllocateUseAndRelease)
{
    void* pointer = nullptr;
    ASSERT_EQ(hostAlloc(&pointer, 1000), QUOR_OK);
    ASSERT_NE(pointer, nullptr);
    std::memset(pointer, 0xAB, 1000);
    EXPECT_EQ(hostFree(pointer), QUOR_OK);

    QuorAllocator allocator;
    void* image = allocator.allocate(64);
    static_cast<unsigned char*>(image)[63] = 1;
    EXPECT_NO_THROW(allocator(image));
}

TEST(PinnedMemory, FailuresAreReported)
{
    int notPinned = 0;
    EXPECT_EQ(hostFree(&notPinned), QUOR_INTERNAL_ERROR);
    QuorAllocator allocator;
    EXPECT_THROW(allocator.deallocate(&notPinned), std::bad_alloc);
    EXPECT_THROW(allocator.allocate(UINT64_MAX / 2), std::bad_alloc);
}
