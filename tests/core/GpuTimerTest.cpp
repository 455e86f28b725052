/*
 * Tests a GPU timer handle through create, start, stop, reading elapsed milliseconds and destroy,
 * over two rounds on one handle, and how each call answers null, stale and half-used handles.
 */
#include <gtest/gtest.h>

#include "quorsdk.h"

TEST(GpuTimer, TimesWorkBetweenStartAndStop)
{
    quorGpuTimerHandle_t timer = nullptr;
    ASSERT_EQ(quorGpuTimerCreate(&timer), QUOR_OK);
    ASSERT_NE(timer, nullptr);
    // A second round shows the timer can be started again after a reading.
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(quorGpuTimerStart(timer), QUOR_OK);
        ASSERT_EQ(quorGpuTimerStop(timer), QUOR_OK);
        float milliseconds = -1.0f;
        ASSERT_EQ(quorGpuTimerGetTime(timer, &milliseconds), QUOR_OK);
        EXPECT_GE(milliseconds, 0.0f);
    }
    EXPECT_EQ(quorGpuTimerDestroy(timer), QUOR_OK);
}

TEST(GpuTimer, Failures)
{
    EXPECT_EQ(quorGpuTimerDestroy(nullptr), QUOR_OK);
    EXPECT_EQ(quorGpuTimerStart(nullptr), QUOR_INVALID_HANDLE);
    EXPECT_EQ(quorGpuTimerCreate(nullptr), QUOR_INVALID_VALUE);

    // Memory that holds a cleared signature, as a destroyed timer's does.
    alignas(16) unsigned char cleared[64] = {};
    // A zeroed block cast to a handle must be refused by start, stop and read.
    auto* stale = reinterpret_cast<quorGpuTimerHandle_t>(cleared);
    float milliseconds = 0.0f;
    EXPECT_EQ(quorGpuTimerStart(stale), QUOR_INVALID_HANDLE);
    EXPECT_EQ(quorGpuTimerStop(stale), QUOR_INVALID_HANDLE);
    EXPECT_EQ(quorGpuTimerGetTime(stale, &milliseconds), QUOR_INVALID_HANDLE);

    quorGpuTimerHandle_t timer = nullptr;
    ASSERT_EQ(quorGpuTimerCreate(&timer), QUOR_OK);
    // The stop event was never recorded: no elapsed time to give, nothing written.
    ASSERT_EQ(quorGpuTimerStart(timer), QUOR_OK);
    // The preset 42 shows that a failed read leaves the output unchanged.
    milliseconds = 42.0f;
    EXPECT_EQ(quorGpuTimerGetTime(timer, &milliseconds), QUOR_INTERNAL_ERROR);
    EXPECT_EQ(milliseconds, 42.0f);
    // A null output is an invalid value even on a live timer.
    EXPECT_EQ(quorGpuTimerGetTime(timer, nullptr), QUOR_INVALID_VALUE);
    EXPECT_EQ(quorGpuTimerDestroy(timer), QUOR_OK);
}
