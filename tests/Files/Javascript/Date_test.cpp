// Dates: the time arithmetic, the Date constructor (constructed and called),
// Date.now, Date.UTC, Date.parse and Date.prototype's methods.

#include <ctime>

#include "Files/Javascript/JS_Date.h"
#include "js_test_support.h"

namespace {

// Fixture whose helpers build Date objects either through the constructor or directly from a time
// value, and read the time back from the primitive-value slot.
class JSDates : public JSWorld {
protected:
    // The Date object new Date(args...) makes.
    QKObjectBase* NewDate(std::vector<RValue> args)
    {
        // The constructor routine is called with the global object as this and returns the new
        // Date object.
        RValue d = CallRoutine(JS_Date_Construct, Global(), args);
        return JS_ObjectOf(&d);
    }
    static double TimeOf(QKObjectBase* date)
    {
        RValue* v = JS_OwnValue(date, JS_PRIMITIVE_VALUE);
        // -12345 marks a missing or non-real slot; no case expects that value, so it shows up as a
        // mismatch.
        return v && JS_Kind(v) == VALUE_REAL ? v->val : -12345;
    }
    double New(std::vector<RValue> args) { return TimeOf(NewDate(args)); }
    static std::vector<RValue> Reals(std::vector<double> values)
    {
        std::vector<RValue> out;
        for (double d : values) out.push_back(RValue_MakeReal(d));
        return out;
    }
    QKObjectBase* At(double t)
    {
        RValue d = RValue_MakeUndefined();
        // Makes a Date directly at time t, bypassing the constructor's argument handling, so tests
        // can pick exact times including NaN.
        JS_Date_Create(&d, t);
        return JS_ObjectOf(&Keep(d));
    }
    std::string Iso(double t) { return Text(CallRoutine(JS_Date_ToISOString, At(t))); }
    double Parse(const char* text) { return CallRoutine(JS_Date_Parse, Global(), {Str(text)}).val; }
    // A Date.prototype method on `date`.
    RValue& Method(QKObjectBase* date, const char* name, std::vector<RValue> args = {})
    {
        // Calls the Date.prototype method with date as this, so non-Date objects and the prototype
        // itself can be passed.
        return CallMethod(date, g_JSBuiltins.datePrototype, name, args);
    }
};

TEST_F(JSDates, ConstructedFromComponents)
{
    // 946684800000 is 10957 days of 86400000 ms: 30 years of 365 days plus the 7 leap days from
    // 1972 to 1996.
    EXPECT_EQ(New(Reals({2000, 0, 1})), 946684800000.0);
    EXPECT_EQ(New(Reals({2000, 0})), 946684800000.0) << "date defaults to 1";
    // Out-of-range components carry over. In {2000,0,1,25,61,61,1001}, 1001 ms is 1 s 1 ms, 61 s
    // is 1 min 1 s, 61 min is 1 h 1 min, and 25 h is 1 day 1 h, giving 02:02:02.001 on January 2.
    // Months -1 and 12 roll into the neighbouring years.
    struct {
        std::vector<double> components;
        const char* iso;
    } cases[] = {
        {{99, 11, 31}, "1999-12-31T00:00:00.000Z"},  // two-digit year
        {{0, 0}, "1900-01-01T00:00:00.000Z"},
        {{99.5, 0}, "0099-01-01T00:00:00.000Z"},     // tested before rounding: not two-digit
        {{2016, 1, 29}, "2016-02-29T00:00:00.000Z"},
        {{2016, 2, 1}, "2016-03-01T00:00:00.000Z"},
        {{1900, 1, 29}, "1900-03-01T00:00:00.000Z"},  // 1900 is not a leap year
        {{2000, 1, 29}, "2000-02-29T00:00:00.000Z"},  // 2000 is
        {{2000, -1, 1}, "1999-12-01T00:00:00.000Z"},
        {{2000, 12, 1}, "2001-01-01T00:00:00.000Z"},
        {{2000, 0, 1, 25, 61, 61, 1001}, "2000-01-02T02:02:02.001Z"},
        {{2000, 0, 1, 0, 0, 0, -1.5}, "1999-12-31T23:59:59.998Z"},  // floor, not truncation
        {{-1, 0, 1}, "-001-01-01T00:00:00.000Z"},
        {{10000, 0, 1}, "10000-01-01T00:00:00.000Z"},
    };
    for (const auto& c : cases) EXPECT_EQ(Iso(New(Reals(c.components))), c.iso) << c.iso;

    // 8.64e15 ms is the largest allowed time, so one millisecond past it, reached through
    // components, becomes NaN. A NaN component also gives NaN.
    EXPECT_TRUE(std::isnan(New(Reals({1970, 0, 1, 0, 0, 0, 8.64e15 + 1})))) << "TimeClip";
    EXPECT_TRUE(std::isnan(New(Reals({2000, std::nan("")}))));
    EXPECT_EQ(New(Reals({8.64e15 + 1})), 8.64e15 + 1) << "a single number is kept as it is";
    EXPECT_EQ(New(Reals({1.5})), 1.5);
    // 1420070400000 is 2015-01-01T00:00:00Z; a bare year parses to January 1.
    EXPECT_EQ(New({Str("2015")}), 1420070400000.0) << "a single string is parsed";
}

TEST_F(JSDates, ISOText)
{
    EXPECT_EQ(Iso(0), "1970-01-01T00:00:00.000Z");
    EXPECT_EQ(Iso(-1), "1969-12-31T23:59:59.999Z");
    EXPECT_EQ(Iso(951782400000.0), "2000-02-29T00:00:00.000Z");
    EXPECT_EQ(Iso(-62198755200000.0), "-001-01-01T00:00:00.000Z");

    // A NaN time, an object with no time value and Date.prototype itself all throw the same
    // RangeError.
    EXPECT_EQ(Throws([&] { CallRoutine(JS_Date_ToISOString, At(std::nan(""))); }), "RangeError: NoMessage");
    EXPECT_EQ(Throws([&] { CallRoutine(JS_Date_ToISOString, JS_NewOrdinaryObject()); }), "RangeError: NoMessage");
    EXPECT_EQ(Throws([&] { CallRoutine(JS_Date_ToISOString, g_JSBuiltins.datePrototype); }), "RangeError: NoMessage");
}

TEST_F(JSDates, UTCAndNow)
{
    EXPECT_EQ(CallRoutine(JS_Date_UTC, Global(), Reals({2000, 0})).val, New(Reals({2000, 0})));
    EXPECT_EQ(Iso(CallRoutine(JS_Date_UTC, Global(), {}).val), "1900-01-01T00:00:00.000Z");
    EXPECT_EQ(Iso(CallRoutine(JS_Date_UTC, Global(), Reals({2015, 5, 15, 10, 20, 30, 250})).val),
              "2015-06-15T10:20:30.250Z");

    // now must fall between two time() readings taken around the call; like time(), it has
    // whole-second resolution.
    double before = double(time(nullptr)) * 1000;
    double now = CallRoutine(JS_Date_Now, Global(), {}).val;
    double after = double(time(nullptr)) * 1000;
    EXPECT_EQ(std::fmod(now, 1000.0), 0.0) << "whole seconds";
    EXPECT_GE(now, before);
    EXPECT_LE(now, after);
    // new Date() with no arguments takes the current time in the same whole seconds.
    double fresh = New({});
    EXPECT_GE(fresh, before);
    EXPECT_EQ(std::fmod(fresh, 1000.0), 0.0);
}

TEST_F(JSDates, ParseReadsFieldsUntilOneDoesNotMatch)
{
    // 1434363630250 is 2015-06-15T10:20:30.250Z. A +02:00 offset subtracts 7200000 ms and -01:30
    // adds 5400000 ms. Empty or unreadable text gives 0, because every field keeps its default.
    struct {
        const char* text;
        double value;
    } cases[] = {
        {"2015-06-15T10:20:30.250Z", 1434363630250.0},
        {"2015-06-15T10:20:30.250+02:00", 1434356430250.0},
        {"2015-06-15T10:20:30.250-01:30", 1434363630250.0 + 5400000},
        {"2015-06-15T10:20:30.250+02", 1434356430250.0},   // offset minutes default to 0
        {"2015-06-15T10:20:30+02:00", 1434363630000.0},    // no milliseconds: no offset
        {"2015-06-15", 1434326400000.0},
        {"2015", 1420070400000.0},
        {"2015-6-15", 1420070400000.0},                    // month not two digits: it and the rest default
        {"15-06-15", 0},                                   // year not four digits: everything defaults
        {"", 0},
        {"abcd", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(Parse(c.text), c.value) << c.text;

    // Parsed text written with milliseconds and Z comes back unchanged.
    for (const char* text : {"2015-06-15T10:20:30.250Z", "1969-12-31T23:59:59.999Z", "0001-01-01T00:00:00.000Z",
                             "2400-02-29T12:00:00.001Z"})
        EXPECT_EQ(Iso(Parse(text)), text);

    EXPECT_TRUE(std::isnan(CallRoutine(JS_Date_Parse, Global(), {}).val)) << "no text, no time";
}

TEST_F(JSDates, CalledAsAFunctionGivesTheTextOfTheDate)
{
    // Called without new, Date gives a string rather than an object; the GMT+0000 suffix shows
    // local time being treated as UTC.
    RValue text = CallRoutine(JS_Date_Call, Global(), Reals({2000, 0, 1}));
    EXPECT_EQ(Text(text), "Sat Jan 01 2000 00:00:00 GMT+0000");
    EXPECT_EQ(ToText(Obj(At(std::nan("")))), "Invalid Date");
    QKObjectBase* d = At(951827696007.0);  // 2000-02-29T12:34:56.007Z
    EXPECT_EQ(Text(Method(d, "toDateString")), "Tue Feb 29 2000");
    EXPECT_EQ(Text(Method(d, "toTimeString")), "12:34:56 GMT+0000");
    EXPECT_EQ(Text(Method(d, "toUTCString")), "Tue, 29 Feb 2000 12:34:56 GMT");
    EXPECT_EQ(Text(Method(d, "toLocaleString")), "Tue Feb 29 2000 12:34:56 GMT+0000");
    EXPECT_EQ(Text(Method(d, "toJSON")), "2000-02-29T12:34:56.007Z");
    EXPECT_EQ(JS_Kind(&Method(At(std::nan("")), "toJSON")), uint32_t(VALUE_NULL));
}

TEST_F(JSDates, GettersReadTheComponentsInUTC)
{
    QKObjectBase* d = At(951827696007.0);  // 2000-02-29T12:34:56.007Z, a Tuesday
    struct {
        const char* name;
        double value;
    } cases[] = {{"getTime", 951827696007.0}, {"valueOf", 951827696007.0}, {"getFullYear", 2000},
                 {"getUTCFullYear", 2000},    {"getMonth", 1},              {"getDate", 29},
                 {"getDay", 2},               {"getHours", 12},             {"getUTCMinutes", 34},
                 {"getSeconds", 56},          {"getMilliseconds", 7},       {"getTimezoneOffset", 0}};
    // The local getters match the UTC ones and getTimezoneOffset is 0, so local time equals UTC.
    // getDay 2 is the Tuesday.
    for (const auto& c : cases) EXPECT_EQ(Method(d, c.name).val, c.value) << c.name;
    // A NaN time and the bare prototype give NaN, while a this that is not a Date throws a
    // TypeError.
    EXPECT_TRUE(std::isnan(Method(At(std::nan("")), "getMonth").val));
    EXPECT_TRUE(std::isnan(Method(g_JSBuiltins.datePrototype, "getFullYear").val));
    EXPECT_EQ(Method(At(-1), "getFullYear").val, 1969.0);
    EXPECT_EQ(Throws([&] { Method(JS_NewOrdinaryObject(), "getTime"); }), "TypeError: NoMessage");
}

TEST_F(JSDates, SettersChangeComponentsAndClip)
{
    // Each setter replaces the named components, keeps the rest and recomputes. setMonth(1, 29) on
    // January 31 2016 lands on February 29. setSeconds(90) from 23:59 carries to 00:00:30 on March
    // 1. setDate(0) is the last day of the month before. setFullYear(2017) keeps February 29,
    // which does not exist and overflows to March 1 2017.
    QKObjectBase* d = At(New(Reals({2016, 0, 31, 10, 20, 30, 400})));
    double set = Method(d, "setMonth", {RValue_MakeReal(1), RValue_MakeReal(29)}).val;
    EXPECT_EQ(set, TimeOf(d)) << "the new time value is the result";
    EXPECT_EQ(Iso(TimeOf(d)), "2016-02-29T10:20:30.400Z");
    Method(d, "setHours", {RValue_MakeReal(23), RValue_MakeReal(59)});
    EXPECT_EQ(Iso(TimeOf(d)), "2016-02-29T23:59:30.400Z");
    Method(d, "setSeconds", {RValue_MakeReal(90)});
    EXPECT_EQ(Iso(TimeOf(d)), "2016-03-01T00:00:30.400Z");
    Method(d, "setUTCMilliseconds", {RValue_MakeReal(-1)});
    EXPECT_EQ(Iso(TimeOf(d)), "2016-03-01T00:00:29.999Z");
    Method(d, "setDate", {RValue_MakeReal(0)});
    EXPECT_EQ(Iso(TimeOf(d)), "2016-02-29T00:00:29.999Z");
    Method(d, "setFullYear", {RValue_MakeReal(2017)});
    EXPECT_EQ(Iso(TimeOf(d)), "2017-03-01T00:00:29.999Z");
    Method(d, "setMinutes", {RValue_MakeReal(5), RValue_MakeReal(6), RValue_MakeReal(7)});
    EXPECT_EQ(Iso(TimeOf(d)), "2017-03-01T00:05:06.007Z");

    // setTime past the limit stores NaN and also returns it.
    EXPECT_TRUE(std::isnan(Method(d, "setTime", {RValue_MakeReal(8.64e15 + 1)}).val));
    EXPECT_TRUE(std::isnan(TimeOf(d)));
    EXPECT_TRUE(std::isnan(Method(d, "setHours", {RValue_MakeReal(1)}).val)) << "an invalid date stays invalid";
    Method(d, "setFullYear", {RValue_MakeReal(1999)});
    EXPECT_EQ(Iso(TimeOf(d)), "1999-01-01T00:00:00.000Z") << "setting the year of an invalid date starts at 0";
    EXPECT_TRUE(std::isnan(Method(d, "setTime").val)) << "a missing argument is NaN";
}

}  // namespace
