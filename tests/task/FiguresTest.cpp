/*
 * Checks the text helpers behind the log and the progress display: log line numbers and clock
 * times, percentages limited and padded, speed, and elapsed, remaining and hour-minute-second
 * times. The cases include NaN, infinite, negative and null input.
 */
#include "task/LogLineFormat.h"
#include "task/ProgressFigures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace tavora::task;

TEST(LogLineFormat, NumbersHaveThreeDigitsAndATrailingBlank) {
    EXPECT_EQ(FormatLogNumber(1), "001 ");
    EXPECT_EQ(FormatLogNumber(42), "042 ");
    EXPECT_EQ(FormatLogNumber(999), "999 ");
    // Three digits is a minimum width, so 1000 keeps all four.
    EXPECT_EQ(FormatLogNumber(1000), "1000 ");
    const uint32_t first = NextLogLineNumber();
    // The counter is shared, so only the step between two calls is checked, not its value.
    EXPECT_EQ(NextLogLineNumber(), first + 1);
}

TEST(LogLineFormat, TimeIsHoursMinutesSeconds) {
    std::tm justAfterMidnight{};
    justAfterMidnight.tm_hour = 0;
    justAfterMidnight.tm_min = 0;
    justAfterMidnight.tm_sec = 7;
    EXPECT_EQ(FormatLogTime(&justAfterMidnight), "00:00:07");
    std::tm evening{};
    evening.tm_hour = 23;
    evening.tm_min = 59;
    evening.tm_sec = 58;
    EXPECT_EQ(FormatLogTime(&evening), "23:59:58");
    EXPECT_EQ(FormatLogTime(nullptr), "-1:-1:-1");
}

TEST(ProgressFigures, PercentagesAreLimitedAndFormatted) {
    EXPECT_EQ(LimitPercent(100.7f), 100.0f);
    EXPECT_EQ(LimitPercent(42.5f), 42.5f);
    EXPECT_EQ(LimitPercent(std::numeric_limits<float>::infinity()), 100.0f);
    EXPECT_EQ(LimitPercent(std::nanf("")), 0.0f); // a task total of 0
    EXPECT_EQ(FormatPercent(0.0f), " 0.00%");
    EXPECT_EQ(FormatPercent(5.25f), " 5.25%");
    // Percentages are padded to six characters, speeds to seven.
    EXPECT_EQ(FormatPercent(100.0f), "100.00%");
    EXPECT_EQ(FormatSpeed(12.345), " 12.35x");
    EXPECT_EQ(FormatSpeed(3.0), "  3.00x");
}

TEST(ProgressFigures, TimesAndRemainingTime) {
    EXPECT_EQ(FormatHMS(0), "00:00:00");
    // 3725.9 s is 1 h 2 min 5 s; the fraction is dropped, not rounded.
    EXPECT_EQ(FormatHMS(3725.9), "01:02:05");
    EXPECT_EQ(FormatHMS(-4), "00:00:00");
    EXPECT_EQ(FormatHMS(std::numeric_limits<double>::infinity()), "00:00:00");
    // A final time keeps its hundredths under a minute.
    const std::pair<double, const char*> finals[] = {
        {0.45, "0.45 s"},
        {0.0, "0.00 s"},
        {-1.0, "0.00 s"},
        {59.99, "59.99 s"},
        {59.996, "00:01:00"},
        {83.4, "00:01:23"},
        {std::numeric_limits<double>::quiet_NaN(), "0.00 s"}};
    // 59.996 rounds to 60.00, a full minute, so it switches to the hour-minute-second form; NaN
    // and negatives read as zero.
    for (const auto& [seconds, text] : finals)
        EXPECT_EQ(FormatElapsed(seconds), text) << seconds;
    // At 25% after 10 s, the rest takes 10 × 75 / 25 = 30 s.
    EXPECT_DOUBLE_EQ(RemainingSeconds(25.0f, 10.0), 30.0);
    EXPECT_DOUBLE_EQ(RemainingSeconds(100.0f, 10.0), 0.0);
}
