#pragma once
// Date-times are doubles counting days from 1899-12-30, the fraction being the time of
// day. Times of day are seconds since midnight as doubles.
#include <cstdint>
#include <string>
#include <string_view>

namespace Utils {

// Calendar.
bool IsLeapYear(int year);
int DaysInMonth(int year, int month);  // 0 for a month outside 1..12
int DaysInYear(int year);
// Date-time of a calendar date (no range check; months and days outside their range
// count on from the start of the year and month).
double EncodeDate(int year, int month, int day);
double EncodeTime(int hour, int minute, int second, int millisecond);
double EncodeDateTime(int year, int month, int day, int hour, int minute, int second,
                      int millisecond);
// Splits a date-time into its fields; the time is rounded to the millisecond (a time
// that rounds up to midnight moves to the next day).
void DecodeDateTime(double dateTime, int& year, int& month, int& day, int& hour, int& minute,
                    int& second, int& millisecond);
void DecodeDate(double dateTime, int& year, int& month, int& day);
int DayOfTheYear(double dateTime);  // 1 January = 1
int DayOfTheWeek(double dateTime);  // 0 = Sunday .. 6 = Saturday
// The current local date-time.
double NowDateTime();
// A time_t (seconds since 1970 UTC) as local date-time.
double UnixTimeToLocalDateTime(std::int64_t seconds);

// Times of day.

// Hours, minutes and seconds (rounded to 6 decimals, 60 carried); hours modulo 24.
void SecondsToHms(double seconds, int& hours, int& minutes, double& secs);
// The same with whole seconds; dayCarry tells that the time reached 24:00:00 or more.
void SecondsToHmsCarry(double seconds, int& hours, int& minutes, int& secs, bool& dayCarry);
// "hh:mm:ss", seconds truncated.
std::string FormatTimeOfDay(double seconds);
// " ddd-hh:mm:ss" for a duration, "-ddd-hh:mm:ss" when negative.
std::string FormatDayTime(double seconds);
// "hhmmss" or "hh:mm:ss..." to seconds since midnight; -1 when the text has neither form.
// Throws App::Exception when a part is not an integer.
std::int32_t ParseTimeOfDay(std::string_view text);
std::int32_t ParseTimeOfDay(const char* text);

// The clock rule of every file read (shot times of the source files, times of the data
// formats): hours 0-23, minutes and seconds 0-59, and the leap second 23:59:60.
bool IsClockTime(int hours, int minutes, int seconds);
// Whether the two-character parts of a clock (hours, minutes, seconds) hold their digits
// whole: each two digits or a digit after a blank, and padded alike. " 0 0 0" is three
// parts padded with blanks; in "0148 0" the blank stands where the other parts show a
// zero would, a digit the file does not hold.
bool ClockPartsWhole(std::string_view hours, std::string_view minutes, std::string_view seconds);
// The time of a record whose clock is no time of day ("80:65:07", "24:00:00"): such a
// record takes no part in matching by time. Seconds of day are never negative.
inline constexpr double NoTimeOfDay = -1.0;
inline bool HasTimeOfDay(double seconds) { return seconds >= 0.0; }

// GPS.

// GPS minus UTC in force at the date-time (a date-time exactly at the midnight of a
// change still takes the previous count).
int GetGpsLeapSeconds(double dateTime);
// GPS seconds since 1980-01-06 00:00:00 as UTC year, day of year and time of day.
void GpsSecondsToDateParts(double gpsSeconds, int& year, int& dayOfYear, int& hour, int& minute,
                           double& second);
// Carries overflowed parts one step up and clamps parts below their range; safe for any
// values.
void NormaliseDateTimeParts(int& year, int& month, int& day, int& hour, int& minute,
                            double& second);

// "yyyy-mm-dd hh:mm:ss" of the current local time.
std::string NowAsText();

// "Sunday 13 December 2026 - 08:05am": the reports' long date and 12-hour time
// (12:xxam just after midnight, 12:xxpm just after noon), English names.
std::string FormatReportDateTime(double dateTime);

}  // namespace Utils
