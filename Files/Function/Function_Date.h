#pragma once
// Dates and times.  Script code keeps a date as a real: days since
// 30 December 1899 00:00 UTC, the fraction being the time of day.  It is tied
// to the system's seconds count t (since 1 January 1970 00:00 UTC) by
//   date = (t + 0.5) / 86400 + 25569          (25569: days from 1899-12-30 to 1970-01-01)
//   t    = floor((date - 25569) * 86400 + 0.001)
// The half second and the millisecond of slack make the way back land on t
// again, also after the rounding of date arithmetic.  Seconds are 64-bit, so
// dates outside 1901..2038 convert too.  A time of day alone
// (date_create_time) is the fraction of a day without the half second.
//
// The time-zone setting (local time at start) decides whether parts are read
// and built in local time (localtime, mktime with the system deciding summer
// time) or in UTC (gmtime, timegm).  Moving a date by calendar units always
// works in UTC.

#include <cstdint>
#include <ctime>

#include "Files/Code/Code_Function.h"
#include "Files/Code/RValue.h"

// The current time broken down in the current time zone (the current_year
// ... current_second variables read it).
struct tm Date_GetCurrentTime();
// Test hook: while set, the current time is this broken-down time (its
// fields as given); null goes back to the system clock.
void Date_SetTestTime(const struct tm* t);

// The time-zone setting: false local time, true UTC.
bool Date_GetTimezoneUTC();
void Date_SetTimezoneUTC(bool utc);

// Calendar arithmetic.
bool Date_IsLeapYear(int year);
// The test of date_valid_date: year from 1970, month 1-12, day within the month.
bool Date_IsValidDate(int day, int month, int year);
// Days of a month (1-12) of a year.
int Date_DaysInMonth(int month, int year);
// Seconds since 1970 of a broken-down UTC time, as timegm counts them
// (fields out of range carry into the next ones).
int64_t Date_ToUnixSeconds(const struct tm* t);
// Seconds elapsed since 1 January 00:00 of the year, month 1-12; 0 for a year
// below 0.
int64_t Date_SecondOfYear(int year, int month, int day, int hour, int minute, int second);

// The conversions between seconds and dates.
double Date_FromUnixSeconds(int64_t seconds);
// False for a date with no seconds count (not a number, or too far off).
bool Date_ToUnixSecondsFromDate(double date, int64_t* seconds);

// Registers the 49 date built-ins, `date_current_datetime` to
// `date_get_timezone`.  InitMiscFunctions calls it in its place in the
// miscellaneous group (after `clipboard_get_text`, before `game_set_speed`).
void InitDateFunctions();
