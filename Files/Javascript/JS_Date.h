#pragma once
// Dates of the script object model: the time arithmetic (milliseconds since
// 1970-01-01T00:00:00 UTC, floor-based, local time equal to UTC), Date
// objects, the Date constructor (constructed and called), Date.now,
// Date.UTC, Date.parse and the methods of Date.prototype.
//
// A Date object is an ordinary object of class "Date" whose
// "[[PrimitiveValue]]" is its time value as a real; NaN is an invalid date.
// The clock has a resolution of one second (`time`).

#include "Files/Code/RValue.h"

class CInstance;

// The time arithmetic, on doubles (NaN in, NaN out where a component is not
// finite).
namespace JSDate {
constexpr double kMsPerSecond = 1000.0;
constexpr double kMsPerMinute = 60000.0;
constexpr double kMsPerHour = 3600000.0;
constexpr double kMsPerDay = 86400000.0;
constexpr double kMaxTime = 8.64e15;

double Day(double t);
double TimeWithinDay(double t);
double DayFromYear(double y);
double YearFromTime(double t);
bool InLeapYear(double t);
double MonthFromTime(double t);  // 0 to 11
double DateFromTime(double t);   // 1 to 31
double WeekDay(double t);        // 0 Sunday to 6
double HourFromTime(double t);
double MinFromTime(double t);
double SecFromTime(double t);
double MsFromTime(double t);
double MakeTime(double hour, double minute, double second, double ms);
double MakeDay(double year, double month, double date);
double MakeDate(double day, double time);
double TimeClip(double t);
}  // namespace JSDate

// `result` becomes a new Date object with time value `t`.
void JS_Date_Create(RValue* result, double t);

// new Date(...) and Date(...) (the string of the Date that new would make).
void JS_Date_Construct(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Date_Call(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
// Date.now, Date.UTC, Date.parse.
void JS_Date_Now(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Date_UTC(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Date_Parse(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
// The time value of date text as Date.parse reads it: "YYYY", then "-MM",
// "-DD", "THH", ":mm", ":ss", ".sss" and, after the milliseconds only, an
// offset "+HH:mm" or "-HH:mm"; a field that does not match takes its
// default together with every later one (a year that is not four digits
// gives 0).
double JS_Date_ParseText(const char* text);

// Date.prototype.toISOString.
void JS_Date_ToISOString(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
// The other methods of Date.prototype (local time is UTC).
void JS_Date_ToString(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Date_ToDateString(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Date_ToTimeString(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Date_ToUTCString(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Date_ToJSON(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Date_GetTime(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Date_GetFullYear(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Date_GetMonth(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Date_GetDate(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Date_GetDay(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Date_GetHours(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Date_GetMinutes(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Date_GetSeconds(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Date_GetMilliseconds(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Date_GetTimezoneOffset(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Date_SetTime(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Date_SetMilliseconds(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Date_SetSeconds(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Date_SetMinutes(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Date_SetHours(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Date_SetDate(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Date_SetMonth(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Date_SetFullYear(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
