/*
 * Tests the calendar helpers, which store a date and time as a day count from 1899-12-30 with the
 * time of day as the fraction. The tests also cover splitting seconds into hours, minutes and
 * seconds, text forms, time parsing, GPS leap seconds and normalising out-of-range parts.
 * Near-whole values round up and carry into the next day, as several cases show.
 */
#include <cmath>
#include <gtest/gtest.h>
#include <regex>

#include "framework/utils/Datetimeutils.h"
#include "framework/utils/Exception.h"

using namespace Utils;

TEST(Datetimeutils, CalendarEncodeAndDecode)
{
    EXPECT_EQ(EncodeDate(1899, 12, 30), 0.0);
    EXPECT_EQ(EncodeDate(1900, 1, 1), 2.0);
    EXPECT_EQ(EncodeDate(2000, 1, 1), 36526.0);
    // Month 13 rolls over into January of the next year.
    EXPECT_EQ(EncodeDate(2023, 13, 1), EncodeDate(2024, 1, 1));
    EXPECT_EQ(DaysInMonth(2024, 2), 29);
    EXPECT_EQ(DaysInMonth(1900, 2), 28);
    EXPECT_EQ(DaysInMonth(2000, 2), 29);
    // An invalid month gives 0 days.
    EXPECT_EQ(DaysInMonth(2023, 13), 0);
    EXPECT_EQ(DayOfTheYear(EncodeDate(2016, 12, 31)), 366);
    EXPECT_EQ(DayOfTheYear(EncodeDate(2017, 1, 1)), 1);

    int y, m, d, h, n, s, ms;
    DecodeDateTime(EncodeDateTime(2023, 7, 14, 13, 45, 30, 250), y, m, d, h, n, s, ms);
    EXPECT_EQ((std::vector<int>{y, m, d, h, n, s, ms}), (std::vector<int>{2023, 7, 14, 13, 45, 30, 250}));
    // The fraction is short of a whole day by less than a millisecond, so it rounds to midnight of
    // the next day.
    DecodeDateTime(36526.0 + 0.99999999999, y, m, d, h, n, s, ms);  // rounds up to midnight
    EXPECT_EQ((std::vector<int>{y, m, d, h, n, s, ms}), (std::vector<int>{2000, 1, 2, 0, 0, 0, 0}));
    DecodeDateTime(-1.25, y, m, d, h, n, s, ms);
    EXPECT_EQ((std::vector<int>{y, m, d, h, n, s}), (std::vector<int>{1899, 12, 29, 6, 0, 0}));
    EXPECT_EQ(EncodeDateTime(1899, 12, 29, 6, 0, 0, 0), -1.25);
}

// One input count of seconds and the hours, minutes and seconds it should split into.
struct HmsCase {
    double seconds;
    int hours, minutes;
    double secs;
};

TEST(Datetimeutils, SecondsToHms)
{
    // Hours wrap at a day, so 86400 gives 0:00:00 and 90000 gives 1:00:00. 59.9999996 rounds up
    // into a full minute and 3599.9999999 into a full hour, while 45296.9 keeps its fraction as
    // 56.9 seconds.
    const HmsCase cases[] = {
        {3661.5, 1, 1, 1.5}, {86400, 0, 0, 0},  {59.9999996, 0, 1, 0}, {3599.9999999, 1, 0, 0},
        {0, 0, 0, 0},        {90000, 1, 0, 0},  {45296.9, 12, 34, 56.9},
    };
    for (const HmsCase& c : cases) {
        int h, m;
        double s;
        SecondsToHms(c.seconds, h, m, s);
        EXPECT_EQ(h, c.hours) << c.seconds;
        EXPECT_EQ(m, c.minutes) << c.seconds;
        EXPECT_NEAR(s, c.secs, 1e-9) << c.seconds;
    }
}

TEST(Datetimeutils, SecondsToHmsCarryShowsTheNextDay)
{
    int h, m, s;
    // carry starts true so that a false result shows the call clears it.
    bool carry = true;
    SecondsToHmsCarry(45296.9, h, m, s, carry);
    EXPECT_EQ((std::vector<int>{h, m, s}), (std::vector<int>{12, 34, 56}));
    EXPECT_FALSE(carry);
    // 86399.9999999 rounds to a whole day, so the time wraps to 00:00:00 and carry is set, whereas
    // 86399.4 stays at 23:59:59.
    SecondsToHmsCarry(86399.9999999, h, m, s, carry);
    EXPECT_EQ((std::vector<int>{h, m, s}), (std::vector<int>{0, 0, 0}));
    EXPECT_TRUE(carry);
    SecondsToHmsCarry(86399.4, h, m, s, carry);
    EXPECT_EQ((std::vector<int>{h, m, s}), (std::vector<int>{23, 59, 59}));
    EXPECT_FALSE(carry);
}

TEST(Datetimeutils, TimeAndDayTimeTexts)
{
    EXPECT_EQ(FormatTimeOfDay(45296.9), "12:34:56");
    EXPECT_EQ(FormatTimeOfDay(0), "00:00:00");
    // 90061 is 86400 + 3600 + 60 + 1, one day and 01:01:01, and a space stands in the sign column
    // for a value that is not negative.
    EXPECT_EQ(FormatDayTime(90061), " 001-01:01:01");
    EXPECT_EQ(FormatDayTime(-3600), "-000-01:00:00");
    EXPECT_EQ(FormatDayTime(0), " 000-00:00:00");
    EXPECT_EQ(FormatDayTime(-90061.5), "-001-01:01:01");
    EXPECT_EQ(FormatDayTime(86399.9999999), " 001-00:00:00");  // rounds up to a whole day
}

TEST(Datetimeutils, ParseTimeOfDay)
{
    // Six digits read as hhmmss: 12 * 3600 + 34 * 60 + 56 = 45296. A trailing fraction after
    // hh:mm:ss is ignored.
    EXPECT_EQ(ParseTimeOfDay("123456"), 45296);
    EXPECT_EQ(ParseTimeOfDay("12:34:56"), 45296);
    EXPECT_EQ(ParseTimeOfDay("12:34:56.789"), 45296);
    EXPECT_EQ(ParseTimeOfDay("127500"), 47700);  // no range check
    // The wrong length, an empty string, other separators and a null pointer answer -1 instead of
    // throwing.
    EXPECT_EQ(ParseTimeOfDay("1234567"), -1);
    EXPECT_EQ(ParseTimeOfDay(""), -1);
    EXPECT_EQ(ParseTimeOfDay("12-34-56"), -1);
    EXPECT_EQ(ParseTimeOfDay(static_cast<const char*>(nullptr)), -1);
    EXPECT_EQ(ParseTimeOfDay(std::string("000001").c_str()), 1);
    // A text of the right shape with a non-digit where a digit belongs throws App::Exception.
    EXPECT_THROW(ParseTimeOfDay("12a456"), App::Exception);
    EXPECT_THROW(ParseTimeOfDay("12:34:"), App::Exception);
    EXPECT_THROW(ParseTimeOfDay("12:3x:56"), App::Exception);
}

TEST(Datetimeutils, LeapSecondsChangeAfterMidnight)
{
    const double second = 1.0 / 86400.0;
    // At exactly midnight of a step date the older count still holds; one second later the new
    // count applies.
    EXPECT_EQ(GetGpsLeapSeconds(EncodeDate(1980, 1, 6)), 0);
    EXPECT_EQ(GetGpsLeapSeconds(EncodeDate(1981, 7, 1)), 0);
    EXPECT_EQ(GetGpsLeapSeconds(EncodeDate(1981, 7, 1) + second), 1);
    EXPECT_EQ(GetGpsLeapSeconds(EncodeDate(2017, 1, 1)), 17);
    EXPECT_EQ(GetGpsLeapSeconds(EncodeDateTime(2017, 1, 1, 0, 0, 1, 0)), 18);
    EXPECT_EQ(GetGpsLeapSeconds(EncodeDate(2015, 7, 1) + second), 17);
    EXPECT_EQ(GetGpsLeapSeconds(EncodeDate(2009, 1, 1) + 0.5), 15);
    // A date far past 2017 still gives 18.
    EXPECT_EQ(GetGpsLeapSeconds(EncodeDate(2030, 1, 1)), 18);
}

TEST(Datetimeutils, GpsSecondsToDateParts)
{
    int year, doy, hour, minute;
    double second;
    // GPS second 0 is 1980, day of year 6, at 00:00.
    GpsSecondsToDateParts(0, year, doy, hour, minute, second);
    EXPECT_EQ((std::vector<int>{year, doy, hour, minute}), (std::vector<int>{1980, 6, 0, 0}));
    EXPECT_EQ(second, 0.0);

    // GPS 2017-01-01 00:00:17 is UTC 2016-12-31 23:59:59 (18 leap seconds).
    const double days = EncodeDate(2017, 1, 1) - EncodeDate(1980, 1, 6);
    // The GPS seconds of 2017-01-01 00:00:17. Taking away 18 leap seconds gives 2016-12-31
    // 23:59:59, day 366 of a leap year.
    const double base = days * 86400.0 + 17.0;
    GpsSecondsToDateParts(base + 0.25, year, doy, hour, minute, second);
    EXPECT_EQ((std::vector<int>{year, doy, hour, minute}), (std::vector<int>{2016, 366, 23, 59}));
    EXPECT_NEAR(second, 59.25, 1e-6);
    // 0.9999996 of a second rounds up to the next whole second, carrying into 2017 day 1 at
    // 00:00:00.
    GpsSecondsToDateParts(base + 0.9999996, year, doy, hour, minute, second);
    EXPECT_EQ((std::vector<int>{year, doy, hour, minute}), (std::vector<int>{2017, 1, 0, 0}));
    EXPECT_EQ(second, 0.0);
}

// Input date and time parts, then the e-prefixed parts they should normalise to.
struct NormaliseCase {
    int year, month, day, hour, minute;
    double second;
    int eYear, eMonth, eDay, eHour, eMinute;
    double eSecond;
};

TEST(Datetimeutils, NormaliseDateTimePartsIsSafeForAnyValues)
{
    // Seconds of 59.9999995 carry into the next year and 30 February rolls to 1 March. Month 99
    // gives January of the next year, and negative or zero parts come out as 1 or 0. Anything past
    // year 9999 or absurdly large falls back to 0001-01-01, and a NaN second becomes 0 with the
    // other parts kept.
    const NormaliseCase cases[] = {
        {2023, 12, 31, 23, 59, 59.9999995, 2024, 1, 1, 0, 0, 0},
        {2023, 2, 30, 10, 0, 0, 2023, 3, 1, 10, 0, 0},
        {2024, 2, 29, 10, 0, 0, 2024, 2, 29, 10, 0, 0},
        {0, 1, 1, 0, 0, 0, 1, 1, 1, 0, 0, 0},
        {2023, 13, 32, 0, 0, 0, 2024, 1, 1, 0, 0, 0},
        {2023, 0, 0, -1, -5, -1, 2023, 1, 1, 0, 0, 0},
        {2023, 99, 15, 0, 0, 0, 2024, 1, 15, 0, 0, 0},
        {2023, -7, 40, 0, 0, 0, 2023, 1, 1, 0, 0, 0},
        {9999, 12, 31, 23, 59, 60, 1, 1, 1, 0, 0, 0},
        {INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX, 1e300, 1, 1, 1, 0, 0, 0},
        {2023, 6, 15, 12, 30, std::nan(""), 2023, 6, 15, 12, 30, 0},
    };
    for (const NormaliseCase& c : cases) {
        int y = c.year, mo = c.month, d = c.day, h = c.hour, mi = c.minute;
        double s = c.second;
        NormaliseDateTimeParts(y, mo, d, h, mi, s);
        EXPECT_EQ((std::vector<int>{y, mo, d, h, mi}),
                  (std::vector<int>{c.eYear, c.eMonth, c.eDay, c.eHour, c.eMinute}))
            << c.year << "-" << c.month << "-" << c.day;
        EXPECT_EQ(s, c.eSecond);
    }
}

TEST(Datetimeutils, NowAsTextPattern)
{
    // Only the shape is checked, since the current time cannot be known in advance.
    EXPECT_TRUE(std::regex_match(NowAsText(), std::regex(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2})")));
}

TEST(Datetimeutils, ReportDateTimeUsesNamesAndTwelveHourClock)
{
    struct Case {
        int y, m, d, h, n;
        const char* expected;
    };
    // Hour 0 prints as 12am and hour 12 as 12pm, with hour and day always two digits.
    const Case cases[] = {
        {2026, 12, 13, 14, 5, "Sunday 13 December 2026 - 02:05pm"},
        {2026, 12, 13, 0, 5, "Sunday 13 December 2026 - 12:05am"},   // just after midnight
        {2026, 12, 13, 12, 0, "Sunday 13 December 2026 - 12:00pm"},  // noon
        {2026, 12, 13, 11, 59, "Sunday 13 December 2026 - 11:59am"},
        {2026, 12, 13, 23, 59, "Sunday 13 December 2026 - 11:59pm"},
        {2024, 2, 29, 9, 30, "Thursday 29 February 2024 - 09:30am"},
        {1899, 12, 30, 0, 0, "Saturday 30 December 1899 - 12:00am"},
        {2001, 1, 1, 8, 0, "Monday 01 January 2001 - 08:00am"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatReportDateTime(EncodeDateTime(c.y, c.m, c.d, c.h, c.n, 0, 0)), c.expected)
            << c.expected;
    // Seconds do not show and do not round the minute up.
    EXPECT_EQ(FormatReportDateTime(EncodeDateTime(2026, 12, 13, 14, 5, 59, 900)),
              "Sunday 13 December 2026 - 02:05pm");
    // 1899-12-24 is six days before day 0, a Saturday, so it is a Sunday. It gives 0 even though
    // its day number is negative.
    EXPECT_EQ(DayOfTheWeek(EncodeDate(1899, 12, 24)), 0);  // before day 0
}
