/*
 * Checks the progress line of a render as exact text, padding included, from the frames done,
 * their total and the time spent.
 */
#include "host/video/ProgressBar.h"

#include <gtest/gtest.h>

namespace {

// With 25 of 100 frames in 0.25 s the rate is 100 a second, 2.0 times 50. The bar rounds down to
// two marks, and the 0.75 s left rounds up to 0:01. Before any time has passed, speed and time
// left are omitted.
TEST(FormatProgress, ShowsFramesSpeedAndTimeLeft) {
    struct Case {
        int64_t done;
        int64_t total;
        double elapsed;
        const char* expected;
    };
    // 50 frames a second of video; a bar ten characters wide.
    const Case cases[] = {
        {0, 100, 0.0, "[..........]      0/100 frames"},
        {25, 100, 0.25, "[##........]     25/100 frames     2.0x  0:01 left"},
        {50, 100, 0.1, "[#####.....]     50/100 frames    10.0x  0:01 left"},
        {300, 3000, 2.0, "[#.........]    300/3000 frames     3.0x  0:18 left"},
        {3000, 3000, 4.0, "[##########]   3000/3000 frames    15.0x  0:00 left"},
        {9000, 9000, 1.5, "[##########]   9000/9000 frames   120.0x  0:00 left"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(host::FormatProgress(c.done, c.total, c.elapsed, 50.0, 10), c.expected)
            << c.done << "/" << c.total;
}

TEST(FormatProgress, CountsLongRendersInMinutes) {
    // 60 of 10,000 frames in 12 s: 1,988 s left.
    EXPECT_EQ(host::FormatProgress(60, 10000, 12.0, 60.0, 4),
              "[....]     60/10000 frames     0.1x  33:08 left");
}

}  // namespace
