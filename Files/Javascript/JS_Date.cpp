/*
 * Implements Date as UTC time values in milliseconds since 1970, with no local time zone: text
 * always says GMT and the offset is 0. The JSDate functions split a time value into year, month,
 * date, weekday and clock parts, and MakeDay, MakeTime, MakeDate and TimeClip build one back. A
 * Date object stores its time value as its primitive value. Getters read it through ThisTime and
 * apply one component function. Setters take the current components, replace some from the
 * arguments, rebuild the time value and store it clipped.
 */
#include "Files/Javascript/JS_Date.h"

#include <cmath>
#include <cstdio>
#include <ctime>

#include "Files/Code/Code_Arguments.h"
#include "Files/Javascript/JS_Call.h"
#include "Files/Javascript/JS_Convert.h"
#include "Files/Javascript/JS_Exception.h"
#include "Files/Javascript/JS_Object.h"
#include "Files/Javascript/JS_String.h"

namespace JSDate {

namespace {

// x modulo y with the sign of y (y > 0 here).
double Mod(double x, double y)
{
    // fmod keeps the sign of x, and adding y fixes negatives: Mod(-1, 7) gives 6. Day arithmetic
    // before 1970 needs this.
    double r = std::fmod(x, y);
    return r < 0 ? r + y : r;
}

double DaysInYear(double y)
{
    // The Gregorian rule: 1900 has 365 days, 2000 has 366.
    if (Mod(y, 4) != 0) return 365;
    if (Mod(y, 100) != 0) return 366;
    if (Mod(y, 400) != 0) return 365;
    return 366;
}

// The millisecond time value of 1 January of year y.
double TimeFromYear(double y) { return kMsPerDay * DayFromYear(y); }

// The first day of each month in a common year.
constexpr int kMonthStart[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};

}  // namespace

// Floor puts negative times in the previous day: t = -1 gives day -1.
double Day(double t) { return std::floor(t / kMsPerDay); }
double TimeWithinDay(double t) { return Mod(t, kMsPerDay); }

double DayFromYear(double y)
{
    // Counts days from 1970 to 1 January of y, adding leap days. Example: 2000 gives 10950 + 7 - 0
    // + 0 = 10957.
    return 365 * (y - 1970) + std::floor((y - 1969) / 4) - std::floor((y - 1901) / 100) +
           std::floor((y - 1601) / 400);
}

double YearFromTime(double t)
{
    // A time that is not finite is returned unchanged, so NaN carries through.
    if (!std::isfinite(t)) return t;
    // The guess uses the mean Gregorian year. The loops then step it until TimeFromYear(y) <= t <
    // TimeFromYear(y + 1).
    double y = std::floor(t / (kMsPerDay * 365.2425)) + 1970;
    while (TimeFromYear(y) > t) --y;
    while (TimeFromYear(y + 1) <= t) ++y;
    return y;
}

bool InLeapYear(double t) { return DaysInYear(YearFromTime(t)) == 366; }

namespace {
double DayWithinYear(double t) { return Day(t) - DayFromYear(YearFromTime(t)); }
}  // namespace

double MonthFromTime(double t)
{
    if (!std::isfinite(t)) return t;
    double d = DayWithinYear(t);
    int leap = InLeapYear(t) ? 1 : 0;
    // Scans from December down to the first month whose start, shifted by the leap day from March
    // on, is at or before d. Example: day 59 of a leap year is before March's 60, so the month is
    // February.
    for (int m = 11; m > 0; --m)
        if (d >= kMonthStart[m] + (m >= 2 ? leap : 0)) return m;
    return 0;
}

double DateFromTime(double t)
{
    if (!std::isfinite(t)) return t;
    int m = int(MonthFromTime(t));
    int leap = InLeapYear(t) && m >= 2 ? 1 : 0;
    // Example: day 59 of a leap year, month 1, gives 59 - 31 - 0 + 1 = 29, which is 29 February.
    return DayWithinYear(t) - kMonthStart[m] - leap + 1;
}

// Day 0, 1 January 1970, is a Thursday: index 4 in kDayNames.
double WeekDay(double t) { return Mod(Day(t) + 4, 7); }
double HourFromTime(double t) { return Mod(std::floor(t / kMsPerHour), 24); }
double MinFromTime(double t) { return Mod(std::floor(t / kMsPerMinute), 60); }
double SecFromTime(double t) { return Mod(std::floor(t / kMsPerSecond), 60); }
double MsFromTime(double t) { return Mod(t, kMsPerSecond); }

double MakeTime(double hour, double minute, double second, double ms)
{
    if (!std::isfinite(hour) || !std::isfinite(minute) || !std::isfinite(second) || !std::isfinite(ms))
        return JS_NaN();
    // The parts are floored and summed but not bounded: hour 25 spills into the next day once
    // MakeDate adds the day.
    return std::floor(hour) * kMsPerHour + std::floor(minute) * kMsPerMinute + std::floor(second) * kMsPerSecond +
           std::floor(ms);
}

double MakeDay(double year, double month, double date)
{
    if (!std::isfinite(year) || !std::isfinite(month) || !std::isfinite(date)) return JS_NaN();
    double m = std::floor(month);
    // Months outside 0 to 11 carry into the year: month 13 gives the next year and month 1, and
    // month -1 gives the previous year and month 11.
    double ym = std::floor(year) + std::floor(m / 12);
    int mn = int(Mod(m, 12));
    double leap = mn >= 2 && DaysInYear(ym) == 366 ? 1 : 0;
    // A date past the month's end carries on: 32 January becomes 1 February.
    return DayFromYear(ym) + kMonthStart[mn] + leap + std::floor(date) - 1;
}

double MakeDate(double day, double time)
{
    if (!std::isfinite(day) || !std::isfinite(time)) return JS_NaN();
    return day * kMsPerDay + time;
}

double TimeClip(double t)
{
    // Outside plus or minus kMaxTime the result is NaN. Floor turns -1.5 into -2.
    if (!std::isfinite(t) || std::fabs(t) > kMaxTime) return JS_NaN();
    return std::floor(t);
}

}  // namespace JSDate

using namespace JSDate;

namespace {

constexpr const char* kDayNames[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* kMonthNames[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// time() counts whole seconds, so the millisecond part is always 0.
double Now() { return double(time(nullptr)) * kMsPerSecond; }

// The year rule of the constructor and Date.UTC: a number from 0 to 99
// (before any rounding) is a year of the 1900s.
double FullYear(double y) { return y >= 0 && y <= 99 ? 1900 + y : y; }

// The time value of the year, month, date, hours, minutes, seconds and ms
// arguments (defaults: `defaultYear`, 0, 1, 0, 0, 0, 0); false when reading
// them raised an exception.
bool ComponentsTime(int argc, RValue* args, double defaultYear, double* t)
{
    double c[7] = {defaultYear, 0, 1, 0, 0, 0, 0};
    // Arguments past the seventh are ignored.
    for (int i = 0; i < argc && i < 7; ++i) c[i] = Argument_GetReal(args, i);
    // Unwinding is checked once, after every argument has been read.
    if (JS_Unwinding()) return false;
    *t = TimeClip(MakeDate(MakeDay(FullYear(c[0]), c[1], c[2]), MakeTime(c[3], c[4], c[5], c[6])));
    return true;
}

// The time value of a Date this object; false after the TypeError when the
// this object is not a Date.  A Date without a time value reads as NaN.
bool ThisTime(CInstance* self, double* t)
{
    QKObjectBase* o = JS_AsObject(self);
    // The test is the object's class, not its prototype chain.
    if (!o || !JS_ClassIs(o, "Date")) {
        JS_ThrowTypeError("NoMessage");
        return false;
    }
    RValue* v = JS_OwnValue(o, JS_PRIMITIVE_VALUE);
    *t = v && JS_Kind(v) == VALUE_REAL ? v->val : JS_NaN();
    return true;
}

// A numeric argument of the setters: missing ones are NaN (undefined).
double NumberArgument(int argc, RValue* args, int index)
{
    RValue n = RValue_MakeReal(JS_NaN());
    JS_ToNumber(&n, JS_ArgumentAt(argc, args, index));
    double d = JS_Kind(&n) == VALUE_REAL ? n.val : JS_NaN();
    RValue_Release(&n);
    return d;
}

// Stores the new time value of a setter (clipped) and gives it as result.
void StoreTime(RValue* result, CInstance* self, double t)
{
    t = TimeClip(t);
    // The value is stored even when clipping made it NaN, which leaves the date invalid.
    JS_SetOwnReal(JS_AsObject(self), JS_PRIMITIVE_VALUE, t);
    RValue_SetReal(result, t);
}

// A getter of one component: NaN for an invalid date.
void GetComponent(RValue* result, CInstance* self, double (*component)(double))
{
    double t;
    if (!ThisTime(self, &t)) return;
    RValue_SetReal(result, std::isnan(t) ? JS_NaN() : component(t));
}

// The parts of a setter: the current components of the date, the first
// `count` of them from `first` on replaced by the arguments given (at least
// one is always read), and the new time value made of all of them.
void SetComponents(RValue* result, CInstance* self, int argc, RValue* args, int first, int count)
{
    double t;
    if (!ThisTime(self, &t)) return;
    // Setting the year of an invalid date starts from time value +0.
    if (first == 0 && std::isnan(t)) t = 0;
    double c[7] = {YearFromTime(t), MonthFromTime(t), DateFromTime(t), HourFromTime(t),
                   MinFromTime(t),  SecFromTime(t),   MsFromTime(t)};
    for (int i = 0; i < count; ++i) {
        // Example: setMinutes(5) has first 4, count 3 and argc 1, so only the minutes change and
        // the seconds and ms are kept. setMinutes() reads its one missing argument as NaN.
        if (i > 0 && i >= argc) break;
        c[first + i] = NumberArgument(argc, args, i);
        if (JS_Unwinding()) return;
    }
    // Here no FullYear rule applies, so setFullYear(99) means the year 99.
    StoreTime(result, self, MakeDate(MakeDay(c[0], c[1], c[2]), MakeTime(c[3], c[4], c[5], c[6])));
}

enum TextForm { kFull, kDateOnly, kTimeOnly, kUTC };

void DateText(RValue* result, CInstance* self, TextForm form)
{
    double t;
    if (!ThisTime(self, &t)) return;
    if (std::isnan(t)) {
        RValue_SetString(result, "Invalid Date");
        return;
    }
    int year = int(YearFromTime(t)), month = int(MonthFromTime(t)), date = int(DateFromTime(t));
    int weekDay = int(WeekDay(t)), hour = int(HourFromTime(t)), minute = int(MinFromTime(t)),
        second = int(SecFromTime(t));
    char text[96];
    switch (form) {
    case kFull:
        // Example: t = 0 gives "Thu Jan 01 1970 00:00:00 GMT+0000".
        snprintf(text, sizeof text, "%s %s %02d %04d %02d:%02d:%02d GMT+0000", kDayNames[weekDay],
                 kMonthNames[month], date, year, hour, minute, second);
        break;
    case kDateOnly:
        snprintf(text, sizeof text, "%s %s %02d %04d", kDayNames[weekDay], kMonthNames[month], date, year);
        break;
    case kTimeOnly:
        snprintf(text, sizeof text, "%02d:%02d:%02d GMT+0000", hour, minute, second);
        break;
    case kUTC:
        snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d GMT", kDayNames[weekDay], date,
                 kMonthNames[month], year, hour, minute, second);
        break;
    }
    RValue_SetString(result, text);
}

}  // namespace

// --- Objects and the constructor ----------------------------------------------------------------------

void JS_Date_Create(RValue* result, double t)
{
    QKObjectBase* d = JS_MakeOrdinaryObject(result);
    JS_SetOwnObject(d, JS_PROTOTYPE, g_JSBuiltins.datePrototype);
    JS_SetOwnString(d, JS_CLASS, "Date");
    JS_SetOwnReal(d, JS_EXTENSIBLE, 1.0);
    JS_SetOwnReal(d, JS_PRIMITIVE_VALUE, t);
}

void JS_Date_Construct(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    double t = 0;
    // With no arguments the date is the current time.
    if (argc <= 0) {
        t = Now();
    } else if (argc == 1) {
        // Only a string primitive is parsed. Any other single argument goes through
        // Argument_GetReal.
        const char* text = JS_Kind(&args[0]) == VALUE_STRING ? JS_TextOf(&args[0]) : nullptr;
        // Any other value is the time value itself, not clipped.
        t = text ? JS_Date_ParseText(text) : Argument_GetReal(args, 0);
        // If reading the argument raised an exception, the object is still made, with time 0,
        // while the exception propagates.
        if (JS_Unwinding()) t = 0;
    } else if (!ComponentsTime(argc, args, 0, &t)) {
        t = 0;
    }
    JS_Date_Create(result, t);
}

void JS_Date_Call(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    RValue date = RValue_MakeUndefined();
    // A Date is built, then converted with the String hint, so its text comes from toString. If
    // that fails, result is left untouched.
    JS_Date_Construct(&date, self, other, argc, args);
    if (JS_Unwinding()) return;
    RValue text = RValue_MakeUndefined();
    if (JS_ToString(&text, &date) == JS_CONVERT_OK) {
        RValue_Release(result);
        RValue_Move(result, &text);
    }
    RValue_Release(&text);
}

void JS_Date_Now(RValue* result, CInstance*, CInstance*, int, RValue*) { RValue_SetReal(result, Now()); }

void JS_Date_UTC(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    double t;
    // With no arguments the default year 0 becomes 1900 through FullYear. After an exception
    // result is left untouched.
    if (ComponentsTime(argc, args, 0, &t)) RValue_SetReal(result, t);
}

// --- Parsing ------------------------------------------------------------------------------------------------

double JS_Date_ParseText(const char* text)
{
    struct Field {
        uint32_t separator;  // 0: none
        int digits;
        int value;           // the default, then what was read
    };
    // Matches "YYYY-MM-DDTHH:MM:SS.mmm" field by field. The month default 1 is one-based and is
    // converted below.
    Field fields[] = {
        {0, 4, 1970}, {'-', 2, 1}, {'-', 2, 1}, {'T', 2, 0}, {':', 2, 0}, {':', 2, 0}, {'.', 3, 0},
    };
    // Hours and minutes of a signed offset after the milliseconds.
    Field offset[] = {{0, 2, 0}, {':', 2, 0}};
    const char* p = text ? text : "";

    // Reads one field; false (the default kept) when it does not match.
    auto read = [&p](Field& f) {
        // Separator and digits must match exactly. A mismatch has already used up its characters,
        // so scanning stops there.
        if (f.separator && JS_UTF8_Next(&p) != f.separator) return false;
        int v = 0;
        for (int i = 0; i < f.digits; ++i) {
            uint32_t c = JS_UTF8_Next(&p);
            if (c < '0' || c > '9') return false;
            v = v * 10 + int(c - '0');
        }
        f.value = v;
        return true;
    };
    size_t matched = 0;
    while (matched < sizeof fields / sizeof fields[0] && read(fields[matched])) ++matched;
    if (matched == 0) return 0;  // a year that is not four digits: every default, year included

    int sign = 0;
    // An offset is read only after all seven fields, milliseconds included.
    if (matched == sizeof fields / sizeof fields[0]) {
        uint32_t c = JS_UTF8_Next(&p);
        sign = c == '+' ? 1 : c == '-' ? -1 : 0;
        if (sign && read(offset[0])) read(offset[1]);
    }
    double local = MakeDate(MakeDay(fields[0].value, fields[1].value - 1, fields[2].value),
                            MakeTime(fields[3].value, fields[4].value, fields[5].value, fields[6].value));
    // A positive offset is subtracted: "+05:30" moves the result 5.5 hours earlier. The result is
    // not clipped.
    return local - sign * (offset[0].value * kMsPerHour + offset[1].value * kMsPerMinute);
}

void JS_Date_Parse(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    // A missing or unreadable text has no time value.
    const char* text = argc > 0 ? Argument_GetString(args, 0) : nullptr;
    RValue_SetReal(result, text ? JS_Date_ParseText(text) : JS_NaN());
}

// --- Date.prototype ------------------------------------------------------------------------------------------

void JS_Date_ToISOString(RValue* result, CInstance* self, CInstance*, int, RValue*)
{
    QKObjectBase* o = JS_AsObject(self);
    // Unlike ThisTime, there is no class check: any object whose primitive value is a real works.
    RValue* v = o ? JS_OwnValue(o, JS_PRIMITIVE_VALUE) : nullptr;
    // A time value that is not a number counts as not finite.
    double t = v && JS_Kind(v) == VALUE_REAL ? v->val : JS_NaN();
    if (!v || !std::isfinite(t)) {
        JS_ThrowRangeError("NoMessage");
        return;
    }
    char text[64];
    // The month is printed one-based.
    snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", int(YearFromTime(t)), int(MonthFromTime(t)) + 1,
             int(DateFromTime(t)), int(HourFromTime(t)), int(MinFromTime(t)), int(SecFromTime(t)),
             int(MsFromTime(t)));
    RValue_SetString(result, text);
}

void JS_Date_ToString(RValue* result, CInstance* self, CInstance*, int, RValue*) { DateText(result, self, kFull); }
void JS_Date_ToDateString(RValue* result, CInstance* self, CInstance*, int, RValue*)
{
    DateText(result, self, kDateOnly);
}
void JS_Date_ToTimeString(RValue* result, CInstance* self, CInstance*, int, RValue*)
{
    DateText(result, self, kTimeOnly);
}
void JS_Date_ToUTCString(RValue* result, CInstance* self, CInstance*, int, RValue*) { DateText(result, self, kUTC); }

void JS_Date_ToJSON(RValue* result, CInstance* self, CInstance*, int, RValue*)
{
    QKObjectBase* o = JS_AsObject(self);
    if (!o) {
        JS_ThrowTypeError("NoMessage");
        return;
    }
    RValue self_ = JS_MakeObjectValue(o);
    RValue primitive = RValue_MakeUndefined();
    // The Number hint tries valueOf first.
    int code = F_JS_ToPrimitive(&primitive, &self_, JS_HINT_NUMBER);
    // Only a real that is not finite gives null. Any other primitive goes on to toISOString.
    bool notFinite = JS_Kind(&primitive) == VALUE_REAL && !std::isfinite(primitive.val);
    RValue_Release(&primitive);
    // An exception from the conversion keeps propagating, and result is untouched.
    if (code == JS_CONVERT_THREW) return;
    if (code != JS_CONVERT_OK) {
        JS_ThrowTypeError("NoMessage");
        return;
    }
    if (notFinite) {
        RValue_Release(result);
        result->kind = VALUE_NULL;
        return;
    }
    RValue method = JS_MakeUnset();
    JS_GetPropertyValue(o, &method, "toISOString");
    if (!JS_IsCallable(&method)) {
        RValue_Release(&method);
        JS_ThrowTypeError("NoMessage");
        return;
    }
    RValue r = RValue_MakeUndefined();
    // result changes only when the call succeeds. If it threw, the exception keeps propagating.
    if (JS_Call(o, &r, JS_ObjectOf(&method), 0, nullptr) == JS_CALL_OK) {
        RValue_Release(result);
        RValue_Move(result, &r);
    }
    RValue_Release(&r);
    RValue_Release(&method);
}

void JS_Date_GetTime(RValue* result, CInstance* self, CInstance*, int, RValue*)
{
    double t;
    if (ThisTime(self, &t)) RValue_SetReal(result, t);
}
void JS_Date_GetFullYear(RValue* result, CInstance* self, CInstance*, int, RValue*)
{
    GetComponent(result, self, YearFromTime);
}
void JS_Date_GetMonth(RValue* result, CInstance* self, CInstance*, int, RValue*)
{
    GetComponent(result, self, MonthFromTime);
}
void JS_Date_GetDate(RValue* result, CInstance* self, CInstance*, int, RValue*)
{
    GetComponent(result, self, DateFromTime);
}
void JS_Date_GetDay(RValue* result, CInstance* self, CInstance*, int, RValue*) { GetComponent(result, self, WeekDay); }
void JS_Date_GetHours(RValue* result, CInstance* self, CInstance*, int, RValue*)
{
    GetComponent(result, self, HourFromTime);
}
void JS_Date_GetMinutes(RValue* result, CInstance* self, CInstance*, int, RValue*)
{
    GetComponent(result, self, MinFromTime);
}
void JS_Date_GetSeconds(RValue* result, CInstance* self, CInstance*, int, RValue*)
{
    GetComponent(result, self, SecFromTime);
}
void JS_Date_GetMilliseconds(RValue* result, CInstance* self, CInstance*, int, RValue*)
{
    GetComponent(result, self, MsFromTime);
}
void JS_Date_GetTimezoneOffset(RValue* result, CInstance* self, CInstance*, int, RValue*)
{
    // The offset is always 0 since times are UTC, but an invalid date still gives NaN through
    // GetComponent.
    GetComponent(result, self, [](double) { return 0.0; });
}

void JS_Date_SetTime(RValue* result, CInstance* self, CInstance*, int argc, RValue* args)
{
    double t;
    if (!ThisTime(self, &t)) return;
    // The old time is not used. ThisTime only checks the receiver.
    double v = NumberArgument(argc, args, 0);
    if (!JS_Unwinding()) StoreTime(result, self, v);
}

// Components: 0 year, 1 month, 2 date, 3 hours, 4 minutes, 5 seconds, 6 ms.
void JS_Date_SetMilliseconds(RValue* result, CInstance* self, CInstance*, int argc, RValue* args)
{
    // count covers the named component and the finer ones after it, such as setHours(h, m, s, ms).
    SetComponents(result, self, argc, args, 6, 1);
}
void JS_Date_SetSeconds(RValue* result, CInstance* self, CInstance*, int argc, RValue* args)
{
    SetComponents(result, self, argc, args, 5, 2);
}
void JS_Date_SetMinutes(RValue* result, CInstance* self, CInstance*, int argc, RValue* args)
{
    SetComponents(result, self, argc, args, 4, 3);
}
void JS_Date_SetHours(RValue* result, CInstance* self, CInstance*, int argc, RValue* args)
{
    SetComponents(result, self, argc, args, 3, 4);
}
void JS_Date_SetDate(RValue* result, CInstance* self, CInstance*, int argc, RValue* args)
{
    // setDate takes a single argument, the date.
    SetComponents(result, self, argc, args, 2, 1);
}
void JS_Date_SetMonth(RValue* result, CInstance* self, CInstance*, int argc, RValue* args)
{
    SetComponents(result, self, argc, args, 1, 2);
}
void JS_Date_SetFullYear(RValue* result, CInstance* self, CInstance*, int argc, RValue* args)
{
    // Reads year, month and date, as in setFullYear(y, m, d).
    SetComponents(result, self, argc, args, 0, 3);
}
