/*
 * Implements the date_ built-ins over a real-valued date whose integer part counts days, with
 * 1970-01-01 at day 25569, and whose fraction is the time of day. Dates move to and from Unix
 * seconds through Date_FromUnixSeconds and Date_ToUnixSecondsFromDate. They are then broken down
 * or rebuilt by the C library, in local time or UTC according to the shared g_dateUTC flag, except
 * that the inc built-ins always use UTC. A pinned test time, once set, replaces the system clock
 * for the current-date routines. InitDateFunctions registers each built-in with its argument
 * count.
 */
#include "Files/Function/Function_Date.h"

#include <cmath>
#include <cstring>

#include "Files/Base/UTF8.h"
#include "Files/Code/Code_Arguments.h"
#include "Files/Code/Code_Error.h"
#include "Files/Support/Support_Various.h"

namespace {

// Read by every breakdown and rebuild except date_inc_*: true selects gmtime_r/timegm, false
// localtime_r/mktime.
bool g_dateUTC = false;

// The test's pinned current time (Date_SetTestTime).
bool g_testTimeSet = false;
// Meaningful only while g_testTimeSet is true.
struct tm g_testTime;

// Day number of 1970-01-01 in the date format.
constexpr double kDaysTo1970 = 25569.0;
constexpr double kDayPerSecond = 1.1574074074074073e-05;  // 1 / 86400

const int kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// Days from 1970-01-01 to the given civil date (any year, proleptic
// Gregorian calendar).
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d)
{
    // Jan and Feb are moved to the end of the previous year, so the leap day falls last. Example:
    // 1970-01-01 gives y 1969, era 4, yoe 369, doy (1530+2)/5 = 306, doe 134685+92-3+306 = 135080,
    // and the result 584388+135080-719468 = 0.
    y -= m <= 2;
    // Floor division, so that negative years fall into the 400-year cycle below them.
    int64_t era = (y >= 0 ? y : y - 399) / 400;
    int64_t yoe = y - era * 400;
    int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// The struct is zeroed first so fields the library does not set are defined. Returns false when
// the library cannot represent the time.
bool BreakDown(int64_t seconds, bool utc, struct tm* out)
{
    time_t t = time_t(seconds);
    memset(out, 0, sizeof *out);
    return (utc ? gmtime_r(&t, out) : localtime_r(&t, out)) != nullptr;
}

// The date's broken-down time in the current time zone; false when the date
// cannot be broken down.
bool DateParts(double date, struct tm* out)
{
    int64_t seconds;
    // Fails for NaN or for dates beyond the conversion range.
    if (!Date_ToUnixSecondsFromDate(date, &seconds)) return false;
    return BreakDown(seconds, g_dateUTC, out);
}

// Builds a date from a broken-down time in the current time zone.
double BuildDate(struct tm* t)
{
    // -1 lets mktime decide whether daylight saving applies to the date.
    t->tm_isdst = -1;
    time_t seconds = g_dateUTC ? timegm(t) : mktime(t);
    if (seconds == time_t(-1))
        ScriptError("invalid date conversion - dates earlier than 1 Jan 1970 will be incorrect");
    return Date_FromUnixSeconds(int64_t(seconds));
}

inline int YearOf(const struct tm& t) { return t.tm_year + 1900; }

// Fraction toward zero: -1.25 gives -0.25.
inline double Frac(double x) { return x - std::trunc(x); }

inline double CompareSign(double a, double b) { return a > b ? 1.0 : (a < b ? -1.0 : 0.0); }

// --- Current date ------------------------------------------------------------------

// The current date: the system clock's, or a pinned time read in the current
// time zone, so that every current-date built-in agrees with the others.
double CurrentDate()
{
    // The clock value divided by 1000000 gives whole seconds; the sub-second part is dropped.
    if (!g_testTimeSet) return Date_FromUnixSeconds(Clock_TimeOfDay() / 1000000);
    // Copied because BuildDate normalises the struct and sets tm_isdst, and the pinned value must
    // stay unchanged.
    struct tm t = g_testTime;
    return BuildDate(&t);
}

void F_DateCurrentDateTime(RValue* result, CInstance*, CInstance*, int, RValue*)
{
    RValue_SetReal(result, CurrentDate());
}

// --- Building and validating -------------------------------------------------------

void F_DateCreateDateTime(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    struct tm t;
    memset(&t, 0, sizeof t);
    int32_t year = Argument_GetInt32(args, 0);
    // Years below 1900 are clamped to 1900.
    t.tm_year = year < 1900 ? 0 : year - 1900;
    t.tm_mon = Argument_GetInt32(args, 1) - 1;
    t.tm_mday = Argument_GetInt32(args, 2);
    t.tm_hour = Argument_GetInt32(args, 3);
    t.tm_min = Argument_GetInt32(args, 4);
    t.tm_sec = Argument_GetInt32(args, 5);
    RValue_SetReal(result, BuildDate(&t));
}

void F_DateCreateDate(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    struct tm t;
    memset(&t, 0, sizeof t);
    // Widened to 64 bits so subtracting 1900 from INT32_MIN cannot overflow; the clamp then keeps
    // it in int range.
    int64_t year = int64_t(Argument_GetInt32(args, 0)) - 1900;
    t.tm_year = year < INT32_MIN ? INT32_MIN : int(year);
    t.tm_mon = Argument_GetInt32(args, 1) - 1;
    t.tm_mday = Argument_GetInt32(args, 2);
    RValue_SetReal(result, BuildDate(&t));
}

void F_DateCreateTime(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    // The time of day as a fraction of a day: date 0 (30 December 1899) plus
    // the time, so that date_create_date(...) + date_create_time(...) is the
    // date and time that date_create_datetime builds.  Building it as a
    // calendar time, as the other builders do, asked for day 0 of January
    // 1900, which no seconds count reaches, so every call failed with the
    // conversion error.
    int64_t seconds = int64_t(Argument_GetInt32(args, 0)) * 3600 + int64_t(Argument_GetInt32(args, 1)) * 60 +
                      int64_t(Argument_GetInt32(args, 2));
    // Example: 12, 30, 0 gives 45000 seconds, and 45000 / 86400 is about 0.5208.
    RValue_SetReal(result, double(seconds) * kDayPerSecond);
}

inline bool ValidTime(int32_t h, int32_t m, int32_t s)
{
    // A second value of 60 is rejected, as is any negative part.
    return h >= 0 && h <= 23 && m >= 0 && m <= 59 && s >= 0 && s <= 59;
}

void F_DateValidDateTime(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    int32_t year = Argument_GetInt32(args, 0), month = Argument_GetInt32(args, 1), day = Argument_GetInt32(args, 2);
    int32_t h = Argument_GetInt32(args, 3), m = Argument_GetInt32(args, 4), s = Argument_GetInt32(args, 5);
    // Date_IsValidDate takes the day first, unlike the built-in's argument order.
    RValue_SetReal(result, (Date_IsValidDate(day, month, year) && ValidTime(h, m, s)) ? 1.0 : 0.0);
}

void F_DateValidDate(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    int32_t year = Argument_GetInt32(args, 0), month = Argument_GetInt32(args, 1), day = Argument_GetInt32(args, 2);
    RValue_SetReal(result, Date_IsValidDate(day, month, year) ? 1.0 : 0.0);
}

void F_DateValidTime(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    int32_t h = Argument_GetInt32(args, 0), m = Argument_GetInt32(args, 1), s = Argument_GetInt32(args, 2);
    RValue_SetReal(result, ValidTime(h, m, s) ? 1.0 : 0.0);
}

// --- Moving dates (always UTC) -------------------------------------------------------

enum IncField { INC_YEAR, INC_MONTH, INC_WEEK, INC_DAY, INC_HOUR, INC_MINUTE, INC_SECOND };

template <IncField Field>
void F_DateInc(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    double date = Argument_GetReal(args, 0);
    // Held in 64 bits so that the week multiply by 7 and the addition below cannot overflow.
    int64_t n = Argument_GetInt32(args, 1);
    int64_t seconds;
    struct tm t;
    // On failure the result is -1, the same value every other failure in this routine returns.
    if (!Date_ToUnixSecondsFromDate(date, &seconds) || !BreakDown(seconds, true, &t)) {
        RValue_SetReal(result, -1);
        return;
    }
    int* field = nullptr;
    // Field is a template parameter, so each instance keeps only its own case.
    switch (Field) {
    case INC_YEAR: field = &t.tm_year; break;
    case INC_MONTH: field = &t.tm_mon; break;
    case INC_WEEK: field = &t.tm_mday; n *= 7; break;
    case INC_DAY: field = &t.tm_mday; break;
    case INC_HOUR: field = &t.tm_hour; break;
    case INC_MINUTE: field = &t.tm_min; break;
    case INC_SECOND: field = &t.tm_sec; break;
    }
    int64_t moved = int64_t(*field) + n;
    // A field that would leave int range gives -1 instead of being stored.
    if (moved < INT32_MIN || moved > INT32_MAX) {
        RValue_SetReal(result, -1);
        return;
    }
    *field = int(moved);
    // timegm normalises the carried field. For example, 31 January plus one month becomes 31
    // February, which becomes 3 March in a non-leap year; month 12 becomes January of the next
    // year.
    RValue_SetReal(result, Date_FromUnixSeconds(int64_t(timegm(&t))));
}

// --- Reading parts ------------------------------------------------------------------

// The date_get built-ins: the field of the broken-down date, or `failed`.
template <int (*Get)(const struct tm&), int Failed>
void F_DateGet(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    struct tm t;
    RValue_SetReal(result, DateParts(Argument_GetReal(args, 0), &t) ? Get(t) : Failed);
}

int GetYear(const struct tm& t) { return YearOf(t); }
int GetMonth(const struct tm& t) { return t.tm_mon + 1; }
// tm_yday is zero-based, so days 0-6 are week 0. Day 364 gives floor(364 / 7) = 52.
int GetWeek(const struct tm& t) { return int(std::floor(t.tm_yday * 0.14285714285714285)); }
int GetDay(const struct tm& t) { return t.tm_mday; }
int GetHour(const struct tm& t) { return t.tm_hour; }
int GetMinute(const struct tm& t) { return t.tm_min; }
int GetSecond(const struct tm& t) { return t.tm_sec; }
int GetWeekday(const struct tm& t) { return t.tm_wday; }

int64_t SecondOfYear(const struct tm& t)
{
    // The month is passed 1-based.
    return Date_SecondOfYear(YearOf(t), t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
}

template <int64_t Divisor>
void F_DateOfYear(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    struct tm t;
    // Integer division of a zero-based second count: 2 January 12:00 is 129600 seconds, which
    // gives day 1. A failed breakdown gives 0.
    RValue_SetReal(result, DateParts(Argument_GetReal(args, 0), &t) ? double(SecondOfYear(t) / Divisor) : 0.0);
}

// --- Spans and comparisons ---------------------------------------------------------------

template <const double* Factor>
void F_DateSpan(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    double a = Argument_GetReal(args, 0);
    double b = Argument_GetReal(args, 1);
    // Always non-negative whichever argument is later. A difference of 1.5 days with factor 24
    // gives 36 hours.
    RValue_SetReal(result, std::fabs(a - b) * *Factor);
}

// The year factor is 1 / 365.25 and the month factor 12 / 365.25, so a span of 365.25 days is
// exactly one year.
const double kYearSpan = 0.0027378507871321013;
const double kMonthSpan = 0.03285420944558522;
const double kWeekSpan = 0.14285714285714285;
const double kDaySpan = 1.0;
const double kHourSpan = 24.0;
const double kMinuteSpan = 1440.0;
const double kSecondSpan = 86400.0;

void F_DateCompareDateTime(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    RValue_SetReal(result, CompareSign(Argument_GetReal(args, 0), Argument_GetReal(args, 1)));
}

void F_DateCompareDate(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    // Both arguments are compared after being read as integers, so only their day parts matter.
    RValue_SetReal(result, CompareSign(Argument_GetInt32(args, 0), Argument_GetInt32(args, 1)));
}

void F_DateCompareTime(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    // Only the time-of-day fractions are compared; a negative date's fraction is negative.
    RValue_SetReal(result, CompareSign(Frac(Argument_GetReal(args, 0)), Frac(Argument_GetReal(args, 1))));
}

void F_DateDateOf(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    RValue_SetReal(result, Argument_GetInt32(args, 0));
}

void F_DateTimeOf(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    RValue_SetReal(result, Frac(Argument_GetReal(args, 0)));
}

// --- Text ---------------------------------------------------------------------------------

// The date strings format with the text locale object (the user's locale
// when it is UTF-8, else "C.UTF-8") through strftime_l.  The process locale
// is never touched: switching it around strftime would race with number
// printing on other threads and reset any locale the process had.
void DateString(RValue* result, RValue* args, const char* format)
{
    struct tm t;
    if (!DateParts(Argument_GetReal(args, 0), &t)) {
        RValue_SetString(result, "invalid time");
        return;
    }
    char buffer[1024];
    // strftime_l returns 0 when the text does not fit or is empty, and the buffer is then cleared
    // because its contents are not defined.
    if (strftime_l(buffer, sizeof buffer, format, &t, UTF8_TextLocale()) == 0) buffer[0] = '\0';
    RValue_SetString(result, buffer);
}

// %c, %x and %X are the locale's own date-and-time, date and time formats.
void F_DateDateTimeString(RValue* result, CInstance*, CInstance*, int, RValue* args) { DateString(result, args, "%c"); }
void F_DateDateString(RValue* result, CInstance*, CInstance*, int, RValue* args) { DateString(result, args, "%x"); }
void F_DateTimeString(RValue* result, CInstance*, CInstance*, int, RValue* args) { DateString(result, args, "%X"); }

// --- Calendar queries ------------------------------------------------------------------------

void F_DateDaysInMonth(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    struct tm t;
    // A date that cannot be broken down gives 0 days.
    RValue_SetReal(result, DateParts(Argument_GetReal(args, 0), &t) ? Date_DaysInMonth(t.tm_mon + 1, YearOf(t)) : 0);
}

void F_DateDaysInYear(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    struct tm t;
    // A date that cannot be broken down counts as a common year, giving 365.
    bool leap = DateParts(Argument_GetReal(args, 0), &t) && Date_IsLeapYear(YearOf(t));
    RValue_SetReal(result, leap ? 366 : 365);
}

void F_DateLeapYear(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    struct tm t;
    bool leap = DateParts(Argument_GetReal(args, 0), &t) && Date_IsLeapYear(YearOf(t));
    RValue_SetReal(result, leap ? 1 : 0);
}

void F_DateIsToday(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    struct tm t;
    if (!DateParts(Argument_GetReal(args, 0), &t)) {
        RValue_SetReal(result, 0);
        return;
    }
    // Uses the same zone flag and pinned time as the breakdown of the argument, so both sides are
    // in one zone.
    struct tm now = Date_GetCurrentTime();
    bool today = t.tm_year == now.tm_year && t.tm_mon == now.tm_mon && t.tm_yday == now.tm_yday;
    RValue_SetReal(result, today ? 1 : 0);
}

void F_DateSetTimezone(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    // Any non-zero value selects UTC.
    g_dateUTC = Argument_GetInt32(args, 0) != 0;
    RValue_SetReal(result, 0);
}

void F_DateGetTimezone(RValue* result, CInstance*, CInstance*, int, RValue*)
{
    RValue_SetReal(result, g_dateUTC ? 1 : 0);
}

}  // namespace

// --- Plain functions ------------------------------------------------------------------------

void Date_SetTestTime(const struct tm* t)
{
    // Passing null clears the pinned time and restores the system clock.
    g_testTimeSet = t != nullptr;
    if (t) g_testTime = *t;
}

struct tm Date_GetCurrentTime()
{
    // The pinned struct is returned as given, without the normalisation CurrentDate applies
    // through BuildDate.
    if (g_testTimeSet) return g_testTime;
    struct tm t;
    // If the breakdown fails, the returned struct is the zeroed one.
    BreakDown(Clock_TimeOfDay() / 1000000, g_dateUTC, &t);
    return t;
}

bool Date_GetTimezoneUTC() { return g_dateUTC; }
void Date_SetTimezoneUTC(bool utc) { g_dateUTC = utc; }

// Gregorian rule: 1900 is not a leap year, 2000 is.
bool Date_IsLeapYear(int year) { return year % 4 == 0 && (year % 400 == 0 || year % 100 != 0); }

int Date_DaysInMonth(int month, int year)
{
    // A month out of range has 0 days, so Date_IsValidDate rejects it.
    if (month < 1 || month > 12) return 0;
    return (month == 2 && Date_IsLeapYear(year)) ? 29 : kMonthDays[month - 1];
}

bool Date_IsValidDate(int day, int month, int year)
{
    // Years before 1970 are never valid.
    return year >= 1970 && month >= 1 && month <= 12 && day >= 1 && day <= Date_DaysInMonth(month, year);
}

int64_t Date_ToUnixSeconds(const struct tm* t)
{
    // Months out of range carry into the year first, as timegm does.
    int64_t month = t->tm_mon;
    // Example: month -1 gives carry -((11+1)/12) = -1 and month 11, which is December of the
    // previous year; month 13 gives carry 1 and month 1, which is February.
    int64_t carry = month >= 0 ? month / 12 : -((11 - month) / 12);  // floor(month / 12)
    int64_t year = int64_t(t->tm_year) + 1900 + carry;
    month -= carry * 12;
    // The day is added as an offset from the 1st, so out-of-range days carry as well. No time zone
    // is applied.
    int64_t days = DaysFromCivil(year, month + 1, 1) + int64_t(t->tm_mday) - 1;
    return days * 86400 + int64_t(t->tm_hour) * 3600 + int64_t(t->tm_min) * 60 + int64_t(t->tm_sec);
}

int64_t Date_SecondOfYear(int year, int month, int day, int hour, int minute, int second)
{
    // Negative years give 0.
    if (year < 0) return 0;
    int64_t days = 0;
    // The month cap keeps the loop inside the month table.
    for (int m = 1; m < month && m <= 12; ++m) days += Date_DaysInMonth(m, year);
    // The day is 1-based, so one day is removed: 1 January 00:00:00 gives 0.
    return (days + day) * 86400 + int64_t(hour) * 3600 + int64_t(minute) * 60 + second - 86400;
}

// The half second places each date in the middle of its second. Example: 0 seconds gives 25569 +
// 0.5/86400; reading it back gives floor(0.5 + 0.001) = 0.
double Date_FromUnixSeconds(int64_t seconds) { return (double(seconds) + 0.5) * kDayPerSecond + kDaysTo1970; }

bool Date_ToUnixSecondsFromDate(double date, int64_t* seconds)
{
    // Rounded down, with a millisecond of slack for the rounding of date
    // arithmetic (a time of day added to a date, or read on its own, lands a
    // hair either side of its second).  Rounding toward zero instead would,
    // with the half second added on the way in, give t + 1 for every time
    // before 1970.  Within 0.0001 of 25569 the difference is used like
    // everywhere else: the date value itself is no day count.
    double s = std::floor((date - kDaysTo1970) * 86400.0 + 0.001);
    // About 300 million years either way: beyond, no calendar conversion
    // has an answer.
    if (!(s > -1e16 && s < 1e16)) return false;
    *seconds = int64_t(s);
    return true;
}

void InitDateFunctions()
{
    Code_Function_Add("date_current_datetime", F_DateCurrentDateTime, 0);
    // date_current_date and date_current_time share the full routine, so both return the date with
    // its time of day.
    Code_Function_Add("date_current_date", F_DateCurrentDateTime, 0);
    Code_Function_Add("date_current_time", F_DateCurrentDateTime, 0);
    Code_Function_Add("date_create_datetime", F_DateCreateDateTime, 6);
    Code_Function_Add("date_create_date", F_DateCreateDate, 3);
    Code_Function_Add("date_create_time", F_DateCreateTime, 3);
    Code_Function_Add("date_valid_datetime", F_DateValidDateTime, 6);
    Code_Function_Add("date_valid_date", F_DateValidDate, 3);
    Code_Function_Add("date_valid_time", F_DateValidTime, 3);
    // Each increment built-in is an instance of one template, chosen by the field.
    Code_Function_Add("date_inc_year", F_DateInc<INC_YEAR>, 2);
    Code_Function_Add("date_inc_month", F_DateInc<INC_MONTH>, 2);
    Code_Function_Add("date_inc_week", F_DateInc<INC_WEEK>, 2);
    Code_Function_Add("date_inc_day", F_DateInc<INC_DAY>, 2);
    Code_Function_Add("date_inc_hour", F_DateInc<INC_HOUR>, 2);
    Code_Function_Add("date_inc_minute", F_DateInc<INC_MINUTE>, 2);
    Code_Function_Add("date_inc_second", F_DateInc<INC_SECOND>, 2);
    // Every date_get_* built-in returns -1 when the date cannot be broken down.
    Code_Function_Add("date_get_year", F_DateGet<GetYear, -1>, 1);
    Code_Function_Add("date_get_month", F_DateGet<GetMonth, -1>, 1);
    Code_Function_Add("date_get_week", F_DateGet<GetWeek, -1>, 1);
    Code_Function_Add("date_get_day", F_DateGet<GetDay, -1>, 1);
    Code_Function_Add("date_get_hour", F_DateGet<GetHour, -1>, 1);
    Code_Function_Add("date_get_minute", F_DateGet<GetMinute, -1>, 1);
    Code_Function_Add("date_get_second", F_DateGet<GetSecond, -1>, 1);
    Code_Function_Add("date_get_weekday", F_DateGet<GetWeekday, -1>, 1);
    Code_Function_Add("date_get_day_of_year", F_DateOfYear<86400>, 1);
    Code_Function_Add("date_get_hour_of_year", F_DateOfYear<3600>, 1);
    Code_Function_Add("date_get_minute_of_year", F_DateOfYear<60>, 1);
    Code_Function_Add("date_get_second_of_year", F_DateOfYear<1>, 1);
    Code_Function_Add("date_year_span", F_DateSpan<&kYearSpan>, 2);
    Code_Function_Add("date_month_span", F_DateSpan<&kMonthSpan>, 2);
    Code_Function_Add("date_week_span", F_DateSpan<&kWeekSpan>, 2);
    Code_Function_Add("date_day_span", F_DateSpan<&kDaySpan>, 2);
    Code_Function_Add("date_hour_span", F_DateSpan<&kHourSpan>, 2);
    Code_Function_Add("date_minute_span", F_DateSpan<&kMinuteSpan>, 2);
    Code_Function_Add("date_second_span", F_DateSpan<&kSecondSpan>, 2);
    Code_Function_Add("date_compare_datetime", F_DateCompareDateTime, 2);
    Code_Function_Add("date_compare_date", F_DateCompareDate, 2);
    Code_Function_Add("date_compare_time", F_DateCompareTime, 2);
    Code_Function_Add("date_date_of", F_DateDateOf, 1);
    Code_Function_Add("date_time_of", F_DateTimeOf, 1);
    Code_Function_Add("date_datetime_string", F_DateDateTimeString, 1);
    Code_Function_Add("date_date_string", F_DateDateString, 1);
    Code_Function_Add("date_time_string", F_DateTimeString, 1);
    Code_Function_Add("date_days_in_month", F_DateDaysInMonth, 1);
    Code_Function_Add("date_days_in_year", F_DateDaysInYear, 1);
    Code_Function_Add("date_leap_year", F_DateLeapYear, 1);
    Code_Function_Add("date_is_today", F_DateIsToday, 1);
    Code_Function_Add("date_set_timezone", F_DateSetTimezone, 1);
    Code_Function_Add("date_get_timezone", F_DateGetTimezone, 0);
}
