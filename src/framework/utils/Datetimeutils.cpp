/*
 * Converts between calendar dates, clock times and date-times kept as a double count of days since
 * 1899-12-30, whose fraction is the time of day. Everything goes through whole day counts:
 * DaysFromCivil and CivilFromDays map proleptic Gregorian dates to days since 1970, and
 * kUnixEpochDays shifts those onto the 1899 epoch. SplitDateTime turns a stored double into a day
 * and milliseconds, which the decoders break into fields. Around these sit splitting and
 * formatting of seconds, parsing of clock texts, GPS conversion over a fixed table of leap-second
 * dates, and clamping of date-time parts into range.
 */
#include "framework/utils/Datetimeutils.h"

#include <climits>
#include <cmath>
#include <ctime>

#include "framework/utils/Exception.h"
#include "framework/utils/Mathutils.h"
#include "framework/utils/Stringutils.h"

namespace Utils {
namespace {

constexpr std::int64_t kSecondsPerDay = 86400;
constexpr std::int64_t kMsPerDay = 86400000;
// Days from 1899-12-30 to 1970-01-01.
constexpr std::int64_t kUnixEpochDays = 25569;

// Rounds the quotient toward minus infinity where C++ truncates toward zero: FloorDiv(-1, 400) is
// -1, not 0, so years and days before an era's start fall in the previous era.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b)
{
    std::int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

// Days since 1970-01-01 of a proleptic Gregorian date (month 1..12).
std::int64_t DaysFromCivil(std::int64_t y, int m, int d)
{
    // Counts years from March, so the leap day ends a year: January and February belong to the
    // year before, and doy for March 1 is 0.
    y -= m <= 2;
    const std::int64_t era = FloorDiv(y, 400);
    const std::int64_t yoe = y - era * 400;
    const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // Example: 1970-01-01 gives y 1969, era 4, yoe 369, doy 306, doe 135080, and 4 * 146097 +
    // 135080 - 719468 = 0.
    return era * 146097 + doe - 719468;
}

// The inverse of DaysFromCivil: it shifts into the same March-based era, finds the year and the
// day of the year within it, then maps month positions 10 and 11 back to January and February of
// the next year.
void CivilFromDays(std::int64_t z, int& year, int& month, int& day)
{
    z += 719468;
    const std::int64_t era = FloorDiv(z, 146097);
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(yoe + era * 400 + (month <= 2));
}

// Whole calendar day (days since 1899-12-30) and milliseconds of a date-time; the time of
// a date before 1899-12-30 counts forward from its day's midnight, as the stored files do.
void SplitDateTime(double dateTime, std::int64_t& day, std::int64_t& ms)
{
    // Non-finite or very large values read as day 0 rather than overflowing the integer casts.
    if (!std::isfinite(dateTime) || std::fabs(dateTime) > 1e9)
        dateTime = 0.0;
    const double whole = std::trunc(dateTime);
    day = static_cast<std::int64_t>(whole);
    // Takes the fraction's magnitude: -1.25 gives day -1 and 6 hours, counted forward from that
    // day's midnight.
    ms = std::llround(std::fabs(dateTime - whole) * static_cast<double>(kMsPerDay));
    // Rounding can reach a whole day, as a fraction of 0.9999999999 rounds to 86400000 ms, and
    // that becomes midnight of the next day.
    if (ms >= kMsPerDay) {
        ms -= kMsPerDay;
        ++day;
    }
}

// Stops at INT_MAX, so that the carries in NormaliseDateTimeParts never overflow.
int Increment(int value) { return value < INT_MAX ? value + 1 : value; }

// Seconds to hours (not yet taken modulo 24), minutes and seconds rounded to 6 decimals.
void SecondsToHmsRaw(double seconds, std::int64_t& hours, int& minutes, double& secs)
{
    if (!std::isfinite(seconds) || std::fabs(seconds) > 1e15)
        seconds = 0.0;
    // Floors, so negative seconds give negative hours with the minutes and seconds counted up from
    // the hour below: -30 s gives hours -1, minutes 59 and 30 seconds.
    const double h = seconds / 3600.0;
    const double hf = std::floor(h);
    hours = static_cast<std::int64_t>(hf);
    const double m = (h - hf) * 60.0;
    const double mf = std::floor(m);
    minutes = static_cast<int>(mf);
    secs = RoundToDecimals((m - mf) * 60.0, 6);
    // Rounding to 6 decimals can give 60 seconds, which is carried into the minute and then the
    // hour: 3599.9999999 s gives 1:00:00.
    if (secs >= 60.0) {
        secs = 0.0;
        ++minutes;
    }
    if (minutes >= 60) {
        minutes = 0;
        ++hours;
    }
}

// One part of a clock text: an integer, leading blanks allowed.
int ParseClockPart(std::string_view part)
{
    const std::string text(part);
    std::size_t first = 0;
    // Skips leading spaces only. INT32_MIN is the mark that StrToIntDefault found no integer.
    while (first < text.size() && text[first] == ' ')
        ++first;
    const std::int32_t value = StrToIntDefault(std::string_view(text).substr(first), INT32_MIN);
    if (value == INT32_MIN)
        throw App::Exception("'" + text + "' is not a valid integer value");
    return value;
}

struct LeapDate {
    int year, month, day;
};

// Each entry raises GPS minus UTC by one for instants after its date's midnight.
constexpr LeapDate kLeapDates[] = {
    {1981, 7, 1}, {1982, 7, 1}, {1983, 7, 1}, {1985, 7, 1}, {1988, 1, 1}, {1990, 1, 1},
    {1991, 1, 1}, {1992, 7, 1}, {1993, 7, 1}, {1994, 7, 1}, {1996, 1, 1}, {1997, 7, 1},
    {1999, 1, 1}, {2006, 1, 1}, {2009, 1, 1}, {2012, 7, 1}, {2015, 7, 1}, {2017, 1, 1},
};

// GPS minus UTC at an instant given in whole seconds since 1899-12-30.
int LeapSecondsAt(std::int64_t secondsSinceEpoch)
{
    int count = 0;
    for (const LeapDate& d : kLeapDates) {
        // Midnight UTC of the date in seconds since 1899-12-30, compared strictly: the instant of
        // the change itself still counts the old total.
        const std::int64_t change =
            (DaysFromCivil(d.year, d.month, d.day) + kUnixEpochDays) * kSecondsPerDay;
        if (secondsSinceEpoch > change)
            ++count;
    }
    return count;
}

}  // namespace

bool IsLeapYear(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInMonth(int year, int month)
{
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12)
        return 0;
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

int DaysInYear(int year) { return IsLeapYear(year) ? 366 : 365; }

double EncodeDate(int year, int month, int day)
{
    std::int64_t y = year;
    std::int64_t m = static_cast<std::int64_t>(month) - 1;
    // Months outside 1..12 carry into the year: month 14 of 2020 is February 2021, and month 0 is
    // December of the year before. Days beyond the month run on, so day 32 of January is February
    // 1.
    y += FloorDiv(m, 12);
    m -= FloorDiv(m, 12) * 12;
    const std::int64_t days = DaysFromCivil(y, static_cast<int>(m + 1), 1) + (day - 1);
    return static_cast<double>(days + kUnixEpochDays);
}

double EncodeTime(int hour, int minute, int second, int millisecond)
{
    const std::int64_t ms =
        ((static_cast<std::int64_t>(hour) * 60 + minute) * 60 + second) * 1000 + millisecond;
    return static_cast<double>(ms) / static_cast<double>(kMsPerDay);
}

double EncodeDateTime(int year, int month, int day, int hour, int minute, int second,
                      int millisecond)
{
    const double date = EncodeDate(year, month, day);
    const double time = EncodeTime(hour, minute, second, millisecond);
    // Before 1899-12-30 the time counts forward from the day's midnight with the date's sign.
    return date < 0.0 ? date - time : date + time;
}

void DecodeDateTime(double dateTime, int& year, int& month, int& day, int& hour, int& minute,
                    int& second, int& millisecond)
{
    std::int64_t d, ms;
    SplitDateTime(dateTime, d, ms);
    // Shifts the day count back to 1970 for CivilFromDays; the milliseconds stay below one day, so
    // they give the clock fields directly.
    CivilFromDays(d - kUnixEpochDays, year, month, day);
    hour = static_cast<int>(ms / 3600000);
    minute = static_cast<int>(ms / 60000 % 60);
    second = static_cast<int>(ms / 1000 % 60);
    millisecond = static_cast<int>(ms % 1000);
}

void DecodeDate(double dateTime, int& year, int& month, int& day)
{
    int h, n, s, ms;
    DecodeDateTime(dateTime, year, month, day, h, n, s, ms);
}

int DayOfTheYear(double dateTime)
{
    int y, m, d;
    DecodeDate(dateTime, y, m, d);
    // Whole days from January 1, plus one: February 1 gives 32.
    return static_cast<int>(EncodeDate(y, m, d) - EncodeDate(y, 1, 1)) + 1;
}

int DayOfTheWeek(double dateTime)
{
    int y, m, d;
    DecodeDate(dateTime, y, m, d);
    // Day 0 (1899-12-30) was a Saturday.
    const auto days = static_cast<std::int64_t>(EncodeDate(y, m, d));
    // The two % 7 steps keep the result in 0..6 for days before the epoch, where % alone gives
    // negatives: day 0 gives 6 and day -1 gives 5, with 0 for Sunday as FormatReportDateTime's
    // names expect.
    return static_cast<int>(((days + 6) % 7 + 7) % 7);
}

double UnixTimeToLocalDateTime(std::int64_t seconds)
{
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm tm{};
    // A time that localtime_r cannot convert gives 0.0, the epoch itself.
    if (localtime_r(&t, &tm) == nullptr)
        return 0.0;
    return EncodeDateTime(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min,
                          tm.tm_sec, 0);
}

double NowDateTime()
{
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    std::tm tm{};
    localtime_r(&ts.tv_sec, &tm);
    return EncodeDateTime(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min,
                          tm.tm_sec, static_cast<int>(ts.tv_nsec / 1000000));
}

void SecondsToHms(double seconds, int& hours, int& minutes, double& secs)
{
    std::int64_t h;
    SecondsToHmsRaw(seconds, h, minutes, secs);
    // Hours wrap to the clock and the day is dropped: 90000 s gives 1:00:00.
    hours = static_cast<int>(h % 24);
}

void SecondsToHmsCarry(double seconds, int& hours, int& minutes, int& secs, bool& dayCarry)
{
    std::int64_t h;
    double s;
    SecondsToHmsRaw(seconds, h, minutes, s);
    dayCarry = h >= 24;
    hours = static_cast<int>(h % 24);
    secs = static_cast<int>(s);
}

std::string FormatTimeOfDay(double seconds)
{
    int h, m;
    double s;
    SecondsToHms(seconds, h, m, s);
    return FormatText("%02d:%02d:%02d", h, m, static_cast<int>(s));
}

std::string FormatDayTime(double seconds)
{
    if (!std::isfinite(seconds))
        seconds = 0.0;
    const double a = std::fabs(seconds);
    // Whole days are taken from the magnitude and the sign is written separately: -90061 s gives
    // "-001-01:01:01".
    double days = std::floor(a / 86400.0);
    const double r = a - days * 86400.0;
    int h, m, s;
    bool carry;
    SecondsToHmsCarry(r, h, m, s, carry);
    // A remainder that rounds up to a whole day counts as that day.
    if (carry)
        days += 1.0;
    return FormatText(seconds < 0.0 ? "-%03d-%02d:%02d:%02d" : " %03d-%02d:%02d:%02d",
                      static_cast<int>(days), h, m, s);
}

std::int32_t ParseTimeOfDay(std::string_view text)
{
    int h, m, s;
    // Two layouts are read: six characters "HHMMSS", or "HH:MM:SS" with anything after the eighth
    // character ignored. A text of neither shape gives -1, while a shaped text with a part that is
    // not a number throws from ParseClockPart.
    if (text.size() == 6) {
        h = ParseClockPart(text.substr(0, 2));
        m = ParseClockPart(text.substr(2, 2));
        s = ParseClockPart(text.substr(4, 2));
    } else if (text.size() >= 6 && text[2] == ':' && text[5] == ':') {
        h = ParseClockPart(text.substr(0, 2));
        m = ParseClockPart(text.substr(3, 2));
        s = ParseClockPart(text.substr(6, 2));
    } else {
        return -1;
    }
    return static_cast<std::int32_t>(static_cast<std::int64_t>(h) * 3600 + m * 60LL + s);
}

bool IsClockTime(int hours, int minutes, int seconds)
{
    // 23:59:60 is accepted as the one leap-second reading.
    if (hours == 23 && minutes == 59 && seconds == 60)
        return true;
    return hours >= 0 && hours <= 23 && minutes >= 0 && minutes <= 59 && seconds >= 0 && seconds <= 59;
}

bool ClockPartsWhole(std::string_view hours, std::string_view minutes, std::string_view seconds)
{
    // Each part must be two characters, ending in a digit and starting with a digit or a blank. "
    // 5" and "05" are each accepted but not mixed in one time, so " 5:07: 3" fails.
    bool zeroPadded = false, blankPadded = false;
    for (const std::string_view part : {hours, minutes, seconds}) {
        if (part.size() != 2 || part[1] < '0' || part[1] > '9')
            return false;
        if (part[0] == ' ')
            blankPadded = true;
        else if (part[0] < '0' || part[0] > '9')
            return false;
        else if (part[0] == '0')
            zeroPadded = true;
    }
    return !(zeroPadded && blankPadded);
}

std::int32_t ParseTimeOfDay(const char* text)
{
    return ParseTimeOfDay(text == nullptr ? std::string_view() : std::string_view(text));
}

int GetGpsLeapSeconds(double dateTime)
{
    // Compares the date-time with each table date's midnight; a date-time exactly at that midnight
    // still counts the old total.
    if (!std::isfinite(dateTime))
        return 0;
    int count = 0;
    for (const LeapDate& d : kLeapDates)
        if (dateTime > EncodeDate(d.year, d.month, d.day))
            ++count;
    return count;
}

void GpsSecondsToDateParts(double gpsSeconds, int& year, int& dayOfYear, int& hour, int& minute,
                           double& second)
{
    if (!std::isfinite(gpsSeconds) || std::fabs(gpsSeconds) > 1e13)
        gpsSeconds = 0.0;
    // GPS time starts at midnight of 1980-01-06. Its whole seconds are put on the 1899 epoch, and
    // the leap count found at that GPS-based instant is taken off to reach UTC.
    const std::int64_t gpsEpoch =
        (DaysFromCivil(1980, 1, 6) + kUnixEpochDays) * kSecondsPerDay;
    std::int64_t t = gpsEpoch + static_cast<std::int64_t>(std::trunc(gpsSeconds));
    t -= LeapSecondsAt(t);
    const std::int64_t day = FloorDiv(t, kSecondsPerDay);
    const std::int64_t secondOfDay = t - day * kSecondsPerDay;
    int month, dayOfMonth;
    CivilFromDays(day - kUnixEpochDays, year, month, dayOfMonth);
    dayOfYear = static_cast<int>(day - (DaysFromCivil(year, 1, 1) + kUnixEpochDays)) + 1;
    hour = static_cast<int>(secondOfDay / 3600);
    minute = static_cast<int>(secondOfDay / 60 % 60);
    // The fraction of a second, rounded to 6 decimals, is added back after the whole-second
    // arithmetic.
    const double fraction = RoundToDecimals(gpsSeconds - FloorToMultiple(gpsSeconds, 1.0), 6);
    second = static_cast<double>(secondOfDay % 60) + fraction;
    // Rounding can make 60 seconds. The carry runs up through the minute, hour, day of the year
    // and year; no month is returned, so none is touched.
    if (second >= 60.0) {
        second -= 60.0;
        ++minute;
        if (minute >= 60) {
            minute -= 60;
            ++hour;
            if (hour >= 24) {
                hour -= 24;
                ++dayOfYear;
                if (dayOfYear > DaysInYear(year)) {
                    dayOfYear = 1;
                    ++year;
                }
            }
        }
    }
}

void NormaliseDateTimeParts(int& year, int& month, int& day, int& hour, int& minute,
                            double& second)
{
    // Each field is clamped or carried once, from seconds upward: a value over range becomes its
    // lowest and adds one to the next field, and a value under range becomes its lowest. Example:
    // 2023-12-31 23:59:60 ends as 2024-01-01 00:00:00.
    if (std::isnan(second) || second < 0.0)
        second = 0.0;
    else if (second > 59.999999) {
        second = 0.0;
        minute = Increment(minute);
    }
    if (minute >= 60) {
        minute = 0;
        hour = Increment(hour);
    } else if (minute < 0) {
        minute = 0;
    }
    if (hour >= 24) {
        hour = 0;
        day = Increment(day);
    } else if (hour < 0) {
        hour = 0;
    }
    // A month still outside 1..12 becomes January below, which has 31 days.
    const int monthDays = (month >= 1 && month <= 12) ? DaysInMonth(year, month) : 31;
    if (day > monthDays) {
        day = 1;
        month = Increment(month);
    } else if (day < 1) {
        day = 1;
    }
    if (month > 12) {
        month = 1;
        year = Increment(year);
    } else if (month < 1) {
        month = 1;
    }
    // A year outside 1..9999 becomes 1 rather than the nearest end of the range.
    if (year > 9999 || year < 1)
        year = 1;
}

std::string NowAsText()
{
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    return FormatText("%04d-%02d-%02d %02d:%02d:%02d", tm.tm_year + 1900, tm.tm_mon + 1,
                      tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
}

std::string FormatReportDateTime(double dateTime)
{
    static constexpr const char* dayNames[7] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                "Thursday", "Friday", "Saturday"};
    static constexpr const char* monthNames[12] = {
        "January", "February", "March",     "April",   "May",      "June",
        "July",    "August",   "September", "October", "November", "December"};
    int year, month, day, hour, minute, second, ms;
    DecodeDateTime(dateTime, year, month, day, hour, minute, second, ms);
    // Twelve-hour clock: hour 0 shows 12 am, hour 12 shows 12 pm and hour 13 shows 01 pm.
    const int hour12 = hour % 12 == 0 ? 12 : hour % 12;
    return FormatText("%s %02d %s %04d - %02d:%02d%s", dayNames[DayOfTheWeek(dateTime)], day,
                      monthNames[(month - 1 + 12) % 12], year, hour12, minute,
                      hour < 12 ? "am" : "pm");
}

}  // namespace Utils
