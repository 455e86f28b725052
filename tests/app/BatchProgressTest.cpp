/*
 * Checks the progress line. With nothing done it shows only the count; otherwise it shows the rate
 * done/seconds and the time left (total - done) / rate. For example, 399 / 0.5 = 798 s is shown as
 * 13m 18s, and past an hour the seconds are dropped, so 17998 s becomes 4h 59m.
 */
#include <gtest/gtest.h>

#include "app/BatchProgress.h"

TEST(BatchProgress, LineGivesDoneTotalRateAndTimeLeft)
{
    struct Case {
        size_t done, total;
        double seconds;
        const char* line;
    };
    const Case cases[] = {
        {0, 40, 0.0, "0/40 images"},
        {10, 40, 4.0, "10/40 images, 2.5 images/s, 12s left"},
        {1, 400, 2.0, "1/400 images, 0.5 images/s, 13m 18s left"},
        {1, 9000, 2.0, "1/9000 images, 0.5 images/s, 4h 59m left"},
        {40, 40, 16.0, "40/40 images, 2.5 images/s, 0s left"},
    };
    for (const Case& c : cases) EXPECT_EQ(quor_app::progressLine(c.done, c.total, c.seconds), c.line);
}
