/*
 * Tests the date built-ins, which pass dates around as real numbers of days: the whole part is the
 * day and the fraction is the time of day, and date 0 reads as 30 December 1899. Each value is
 * built and broken down either in the process's time zone or in UTC, as chosen by
 * date_set_timezone. The Dates fixture saves TZ before each test, starts in local mode and puts
 * both back afterwards. Zone pins TZ and the mode, Make builds a date and ExpectParts reads it
 * back part by part. Date_SetTestTime pins the clock that the current-date built-ins read.
 */
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <string>

#include "Files/Function/Function_Date.h"
#include "builtin_test_support.h"

namespace {

// A date that cannot be broken into calendar parts, used alongside the two huge values in
// DatesThatCannotBeBrokenDown.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Zone changes TZ and the date mode for the whole process. SetUp saves TZ and TearDown restores
// it, unpins the clock and returns to local mode, so the next test starts from the same state.
class Dates : public BuiltinTest {
protected:
    void SetUp() override
    {
        BuiltinTest::SetUp();
        const char* tz = getenv("TZ");
        m_hadTZ = tz != nullptr;
        if (tz) m_oldTZ = tz;
        // Each test starts in local mode, which is the state that CurrentDateAndTimezoneSetting
        // expects date_get_timezone to report as 0.
        Date_SetTimezoneUTC(false);
    }
    void TearDown() override
    {
        Date_SetTestTime(nullptr);
        if (m_hadTZ)
            setenv("TZ", m_oldTZ.c_str(), 1);
        else
            unsetenv("TZ");
        // tzset makes the C library read TZ again; without it, setenv and unsetenv would not
        // change the zone used for conversions.
        tzset();
        Date_SetTimezoneUTC(false);
        BuiltinTest::TearDown();
    }
    // Pins the system time zone and selects local time or UTC for the dates.
    void Zone(const char* tz, bool utc)
    {
        setenv("TZ", tz, 1);
        // Same need for tzset as in TearDown: the new zone only takes effect once it is read
        // again.
        tzset();
        // Any value other than 0 selects UTC, so 1 means UTC and 0 means the process's local zone.
        CallReal("date_set_timezone", {utc ? 1 : 0});
    }
    // Arguments are in calendar order: year, month (1 to 12), day, hour, minute, second. The time
    // parts default to midnight.
    double Make(int y, int mo, int d, int h = 0, int mi = 0, int s = 0)
    {
        return CallReal("date_create_datetime", {y, mo, d, h, mi, s});
    }
    // Checks all six parts through the built-ins, so every check runs in whichever mode was last
    // selected. The where text names the zone and mode in failure messages.
    void ExpectParts(double date, int y, int mo, int d, int h, int mi, int s, const std::string& where)
    {
        EXPECT_EQ(CallReal("date_get_year", {date}), y) << where;
        EXPECT_EQ(CallReal("date_get_month", {date}), mo) << where;
        EXPECT_EQ(CallReal("date_get_day", {date}), d) << where;
        EXPECT_EQ(CallReal("date_get_hour", {date}), h) << where;
        EXPECT_EQ(CallReal("date_get_minute", {date}), mi) << where;
        EXPECT_EQ(CallReal("date_get_second", {date}), s) << where;
    }
    // Kept apart from m_oldTZ so that an unset TZ is unset again afterwards, rather than set to an
    // empty value.
    bool m_hadTZ = false;
    std::string m_oldTZ;
};

// Two UTC-mode rows show that in UTC mode the system zone makes no difference. The three local
// rows include zones that move between winter time and summer time.
const struct {
    const char* tz;
    bool utc;
} kModes[] = {
    {"UTC", true}, {"Europe/Berlin", true}, {"UTC", false}, {"Europe/Berlin", false}, {"America/New_York", false},
};

// In 2016, 31 + 29 + 14 = 74 days come before 15 March, so day of year 74 means 1 January counts
// as 0. The hour, minute and second of the year build on that same count.
TEST_F(Dates, TheWorkedExampleInEveryZone)
{
    for (auto& m : kModes) {
        Zone(m.tz, m.utc);
        std::string where = std::string(m.tz) + (m.utc ? " read as UTC" : " local");
        double d = Make(2016, 3, 15, 10, 30, 0);
        ExpectParts(d, 2016, 3, 15, 10, 30, 0, where);
        EXPECT_EQ(CallReal("date_get_day_of_year", {d}), 74) << where;
        EXPECT_EQ(CallReal("date_get_week", {d}), 10) << where;
        EXPECT_EQ(CallReal("date_get_weekday", {d}), 2) << where << " (a Tuesday)";
        EXPECT_EQ(CallReal("date_get_hour_of_year", {d}), 74 * 24 + 10) << where;
        EXPECT_EQ(CallReal("date_get_minute_of_year", {d}), (74 * 24 + 10) * 60 + 30) << where;
        EXPECT_EQ(CallReal("date_get_second_of_year", {d}), ((74 * 24 + 10) * 60 + 30) * 60) << where;

        // In summer too (summer time in the zones that have it).
        double summer = Make(2016, 7, 1, 10, 30, 5);
        ExpectParts(summer, 2016, 7, 1, 10, 30, 5, where);

        // Moving by calendar units: 31 January plus one month is 3 March in
        // a common year; 1 March minus a day is 29 February in a leap year.
        double moved = CallReal("date_inc_month", {Make(2015, 1, 31, 12), 1});
        ExpectParts(moved, 2015, 3, 3, 12, 0, 0, where);
        double back = CallReal("date_inc_day", {Make(2016, 3, 1, 12), -1});
        ExpectParts(back, 2016, 2, 29, 12, 0, 0, where);
        // The leap day plus one year would be 29 February 2017, which does not exist, so it runs
        // on to 1 March.
        ExpectParts(CallReal("date_inc_year", {Make(2016, 2, 29, 12), 1}), 2017, 3, 1, 12, 0, 0, where);
        ExpectParts(CallReal("date_inc_week", {Make(2016, 12, 28, 12), 1}), 2017, 1, 4, 12, 0, 0, where);
        // Noon plus 36 hours is 12 hours into 2 January plus another 24 hours, which gives
        // midnight at the start of 3 January.
        ExpectParts(CallReal("date_inc_hour", {Make(2016, 1, 1, 12), 36}), 2016, 1, 3, 0, 0, 0, where);
        ExpectParts(CallReal("date_inc_minute", {Make(2016, 1, 1, 12), -1}), 2016, 1, 1, 11, 59, 0, where);
        ExpectParts(CallReal("date_inc_second", {Make(2016, 1, 1, 12), 61}), 2016, 1, 1, 12, 1, 1, where);
    }
}

// Both dates are built as 10:00 Berlin local time. They are then read in UTC: the winter offset of
// one hour gives 9, and the summer offset of two hours gives 8.
TEST_F(Dates, LocalTimeFollowsTheZoneAndItsSummerTime)
{
    Zone("Europe/Berlin", false);
    double winter = Make(2016, 1, 15, 10);
    double summer = Make(2016, 7, 15, 10);
    CallReal("date_set_timezone", {1});
    EXPECT_EQ(CallReal("date_get_hour", {winter}), 9) << "UTC+1 in winter";
    EXPECT_EQ(CallReal("date_get_hour", {summer}), 8) << "UTC+2 in summer";
    // 15 January to 15 July 2016 is 182 calendar days. The larger summer offset makes the real
    // span one hour shorter.
    EXPECT_NEAR(summer - winter, 182 - 1.0 / 24, 1e-9);
    // A date is one instant: the UTC built date of that instant is the same.
    EXPECT_NEAR(Make(2016, 7, 15, 8), summer, 1e-9);
}

// Dates before the Unix epoch, and dates beyond the range of a 32-bit seconds count, must survive
// a round trip through the built-ins in UTC mode.
TEST_F(Dates, DatesBefore1970AndAfter2038)
{
    Zone("UTC", true);
    // The way back rounds down: rounding toward zero would give the second
    // after.
    ExpectParts(Make(1969, 12, 31, 12, 0, 0), 1969, 12, 31, 12, 0, 0, "1969");
    ExpectParts(CallReal("date_create_date", {1950, 6, 1}), 1950, 6, 1, 0, 0, 0, "1950");
    ExpectParts(CallReal("date_create_date", {2040, 6, 1}), 2040, 6, 1, 0, 0, 0, "2040");
    ExpectParts(Make(2100, 2, 28, 23, 59, 59), 2100, 2, 28, 23, 59, 59, "2100");
    // 2100 is divisible by 100 but not by 400, so February has 28 days.
    EXPECT_EQ(CallReal("date_days_in_month", {CallReal("date_create_date", {2100, 2, 1})}), 28) << "not a leap year";
    // Years below 1900 count as 1900 when building a date and time.
    EXPECT_EQ(CallReal("date_get_year", {Make(1850, 1, 1)}), 1900);
    // The one second whose seconds count is -1 reads as a failed conversion.
    EXPECT_SCRIPT_ERROR(Make(1969, 12, 31, 23, 59, 59),
                        "invalid date conversion - dates earlier than 1 Jan 1970 will be incorrect");
}

// 10:30 is 37800 seconds. The result sits on date 0, so the parts read as 30 December 1899.
TEST_F(Dates, CreateTimeGivesTheTimeOfDay)
{
    // Once a conversion error every time: now date 0 plus the time.
    Zone("Europe/Berlin", true);
    double t = CallReal("date_create_time", {10, 30, 0});
    // The check is exact, so the expected value is written as the same seconds-times-1/86400
    // product that gives 10:30.
    EXPECT_EQ(t, 37800 * (1 / 86400.0));
    EXPECT_EQ(CallReal("date_date_of", {t}), 0);
    ExpectParts(t, 1899, 12, 30, 10, 30, 0, "time of day");
    ExpectParts(CallReal("date_create_time", {23, 59, 59}), 1899, 12, 30, 23, 59, 59, "last second");
    // A date plus a time is the date and time.
    for (auto& m : kModes) {
        Zone(m.tz, m.utc);
        double full = Make(2016, 3, 15, 10, 30, 0);
        double sum = CallReal("date_create_date", {2016, 3, 15}) + CallReal("date_create_time", {10, 30, 0});
        EXPECT_NEAR(sum, full, 1e-9) << m.tz;
        ExpectParts(sum, 2016, 3, 15, 10, 30, 0, m.tz);
    }
    Zone("UTC", true);
    // Steps through one day 7 seconds at a time. 30 December 1899 has 334 + 29 = 363 days before
    // it in that common year. ASSERT stops the loop at the first second that fails to read back.
    for (int s = 0; s < 86400; s += 7) {
        double time = CallReal("date_create_time", {s / 3600, s / 60 % 60, s % 60});
        ASSERT_EQ(CallReal("date_get_second_of_year", {time}), 363 * 86400 + s) << "every second reads back";
    }
}

// 1969-12-31 fails, matching the 1970 limit in the conversion error message. 1900 + 200 is 2100,
// which has no 29 February. Month 13, day 0, day 31 of April, and out-of-range times all give 0.
TEST_F(Dates, ValidityAndCalendar)
{
    struct {
        const char* name;
        std::vector<Arg> args;
        double expected;
    } cases[] = {
        {"date_valid_date", {2016, 2, 29}, 1},        {"date_valid_date", {2015, 2, 29}, 0},
        {"date_valid_date", {1969, 12, 31}, 0},       {"date_valid_date", {2000, 2, 29}, 1},
        {"date_valid_date", {1900 + 200, 2, 29}, 0},  {"date_valid_date", {2016, 13, 1}, 0},
        {"date_valid_date", {2016, 4, 31}, 0},        {"date_valid_date", {2016, 1, 0}, 0},
        {"date_valid_time", {24, 0, 0}, 0},           {"date_valid_time", {23, 59, 59}, 1},
        {"date_valid_time", {0, 60, 0}, 0},           {"date_valid_time", {0, 0, -1}, 0},
        {"date_valid_datetime", {2016, 2, 29, 23, 59, 59}, 1},
        {"date_valid_datetime", {2016, 2, 29, 24, 0, 0}, 0},
        {"date_valid_datetime", {2015, 2, 29, 0, 0, 0}, 0},
    };
    // The case index in the failure message is worked out from the element's place in the array.
    for (auto& c : cases) EXPECT_EQ(CallReal(c.name, c.args), c.expected) << c.name << " case " << (&c - cases);

    for (auto& m : kModes) {
        Zone(m.tz, m.utc);
        double leap = Make(2016, 2, 10, 12), common = Make(2015, 2, 10, 12);
        EXPECT_EQ(CallReal("date_days_in_year", {leap}), 366);
        EXPECT_EQ(CallReal("date_days_in_year", {common}), 365);
        EXPECT_EQ(CallReal("date_leap_year", {leap}), 1);
        EXPECT_EQ(CallReal("date_leap_year", {common}), 0);
        EXPECT_EQ(CallReal("date_days_in_month", {leap}), 29);
        EXPECT_EQ(CallReal("date_days_in_month", {common}), 28);
        EXPECT_EQ(CallReal("date_days_in_month", {Make(2015, 4, 30, 12)}), 30);
    }

    // These call the helper functions directly, without going through the built-ins. 1900 is not a
    // leap year and 2000 is, which shows the 100- and 400-year rules.
    EXPECT_TRUE(Date_IsLeapYear(2000));
    EXPECT_FALSE(Date_IsLeapYear(1900));
    EXPECT_TRUE(Date_IsValidDate(29, 2, 2016));
    EXPECT_EQ(Date_SecondOfYear(2016, 3, 15, 10, 30, 0), ((74 * 24 + 10) * 60 + 30) * 60);
    // A year of -1 gives 0, not a count of seconds.
    EXPECT_EQ(Date_SecondOfYear(-1, 3, 15, 10, 30, 0), 0);
    // The fields are second, minute, hour, day, month (0-based) and years since 1900. The rows
    // include 1970, 2037, 2100, 1950, and months and times outside their ranges, such as month 13,
    // -1 and -13, and second 61.
    struct tm fields[] = {
        {0, 0, 0, 1, 0, 70, 0, 0, 0, 0, nullptr},      {59, 59, 23, 31, 11, 137, 0, 0, 0, 0, nullptr},
        {0, 0, 0, 1, 0, 200, 0, 0, 0, 0, nullptr},     {5, 4, 3, 31, 0, 115, 0, 0, 0, 0, nullptr},
        {0, 0, 0, 31, 13, 115, 0, 0, 0, 0, nullptr},   {0, 0, 0, 1, -1, 116, 0, 0, 0, 0, nullptr},
        {61, 61, 25, 0, 2, 116, 0, 0, 0, 0, nullptr},  {0, 0, 0, 1, -13, 116, 0, 0, 0, 0, nullptr},
        {0, 0, 12, 15, 5, 50, 0, 0, 0, 0, nullptr},
    };
    for (struct tm& f : fields) {
        struct tm copy = f;
        // timegm may rewrite the struct it is given, so it gets its own copy. Its seconds count is
        // the expected value for every row, including the rows that need normalising.
        EXPECT_EQ(Date_ToUnixSeconds(&f), int64_t(timegm(&copy))) << "year " << f.tm_year << " month " << f.tm_mon;
    }
}

TEST_F(Dates, SpansAndComparisons)
{
    Zone("UTC", true);
    // a is 08:00 and b is 20:00 on the same day; c is a day and a half after a, at 20:00 on 16
    // March.
    double a = Make(2016, 3, 15, 8), b = Make(2016, 3, 15, 20), c = a + 1.5;
    EXPECT_EQ(CallReal("date_compare_date", {a, b}), 0);
    EXPECT_EQ(CallReal("date_compare_time", {a, b}), -1);
    EXPECT_EQ(CallReal("date_compare_time", {b, a}), 1);
    EXPECT_EQ(CallReal("date_compare_datetime", {b, a}), 1);
    EXPECT_EQ(CallReal("date_compare_datetime", {a, a}), 0);
    EXPECT_EQ(CallReal("date_compare_date", {a, c}), -1);
    // Swapping the two dates does not change the day span. The hour, minute and second spans are
    // 1.5 days expressed in smaller units.
    EXPECT_EQ(CallReal("date_day_span", {a, c}), CallReal("date_day_span", {c, a}));
    EXPECT_NEAR(CallReal("date_hour_span", {a, c}), 36, 1e-9);
    EXPECT_NEAR(CallReal("date_minute_span", {a, c}), 36 * 60, 1e-7);
    EXPECT_NEAR(CallReal("date_second_span", {a, c}), 36 * 3600, 1e-5);
    EXPECT_NEAR(CallReal("date_week_span", {a, a + 14}), 2, 1e-12);
    // A year span of 365.25 days reads as exactly one year, and as twelve months in
    // date_month_span.
    EXPECT_NEAR(CallReal("date_year_span", {a, a + 365.25}), 1, 1e-12);
    EXPECT_NEAR(CallReal("date_month_span", {a, a + 365.25}), 12, 1e-12);
    // date_date_of drops the fraction. date_time_of keeps only the fraction, so 20:00 gives 20/24
    // of a day.
    EXPECT_EQ(CallReal("date_date_of", {a}), std::floor(a));
    EXPECT_NEAR(CallReal("date_time_of", {b}), 20.0 / 24, 1e-5);
}

// NaN and ±1e300 cannot become calendar parts. The part getters give -1, the of-year, leap and
// today built-ins give 0, date_days_in_year gives 365, and date_inc_day gives -1.
TEST_F(Dates, DatesThatCannotBeBrokenDown)
{
    for (double bad : {kNaN, 1e300, -1e300}) {
        for (const char* name : {"date_get_year", "date_get_month", "date_get_week", "date_get_day",
                                 "date_get_hour", "date_get_minute", "date_get_second", "date_get_weekday"})
            EXPECT_EQ(CallReal(name, {bad}), -1) << name;
        for (const char* name : {"date_get_day_of_year", "date_get_hour_of_year", "date_get_minute_of_year",
                                 "date_get_second_of_year", "date_days_in_month", "date_leap_year",
                                 "date_is_today"})
            EXPECT_EQ(CallReal(name, {bad}), 0) << name;
        EXPECT_EQ(CallReal("date_days_in_year", {bad}), 365);
        EXPECT_EQ(CallReal("date_inc_day", {bad, 1}), -1);
        // When a date cannot be converted, each of the three string built-ins gives the text
        // "invalid time" in place of a formatted date.
        for (const char* name : {"date_datetime_string", "date_date_string", "date_time_string"})
            EXPECT_EQ(CallText(name, {bad}), "invalid time") << name;
    }
}

TEST_F(Dates, CurrentDateAndTimezoneSetting)
{
    EXPECT_EQ(CallReal("date_get_timezone"), 0) << "local time at start";
    // date_set_timezone itself returns 0; the new mode is seen only through date_get_timezone.
    EXPECT_EQ(CallReal("date_set_timezone", {1}), 0);
    EXPECT_EQ(CallReal("date_get_timezone"), 1);
    EXPECT_TRUE(Date_GetTimezoneUTC());
    CallReal("date_set_timezone", {0});
    EXPECT_EQ(CallReal("date_get_timezone"), 0);
    CallReal("date_set_timezone", {-3});
    EXPECT_EQ(CallReal("date_get_timezone"), 1) << "any value but 0 is UTC";

    // The system clock: the current date lies between two readings of it.
    for (auto& m : kModes) {
        Zone(m.tz, m.utc);
        // time() has one-second resolution, so the current date must lie between the readings
        // taken just before and just after the call.
        const time_t before = time(nullptr);
        const double now = CallReal("date_current_datetime");
        const time_t after = time(nullptr);
        EXPECT_GE(now, Date_FromUnixSeconds(before)) << m.tz;
        EXPECT_LE(now, Date_FromUnixSeconds(after)) << m.tz;
    }

    // A pinned clock, the last second of a year: "today" and the current
    // date's parts follow it in every zone, and the three current-date
    // built-ins give the same date.
    for (auto& m : kModes) {
        Zone(m.tz, m.utc);
        const std::string where = std::string(m.tz) + (m.utc ? " read as UTC" : " local");
        // The last second of 2016. tm_yday 365 is the 366th day, counted from 0.
        struct tm pinned = {};
        pinned.tm_year = 2016 - 1900;
        pinned.tm_mon = 11;
        pinned.tm_mday = 31;
        pinned.tm_hour = 23;
        pinned.tm_min = 59;
        pinned.tm_sec = 59;
        pinned.tm_wday = 6;    // a Saturday
        pinned.tm_yday = 365;  // 2016 is a leap year
        Date_SetTestTime(&pinned);
        const double now = CallReal("date_current_datetime");
        EXPECT_EQ(now, Make(2016, 12, 31, 23, 59, 59)) << where;
        EXPECT_EQ(CallReal("date_current_date"), now) << where;
        // All three current-date built-ins give the full date and time of the pinned instant, not
        // just its date part or its time part.
        EXPECT_EQ(CallReal("date_current_time"), now) << where;
        ExpectParts(now, 2016, 12, 31, 23, 59, 59, where);
        EXPECT_EQ(CallReal("date_is_today", {now}), 1) << where;
        // Midnight at the start of 31 December counts as today, while the very next second after
        // the pinned one falls on another day.
        EXPECT_EQ(CallReal("date_is_today", {Make(2016, 12, 31)}), 1) << where << ": midnight before";
        EXPECT_EQ(CallReal("date_is_today", {Make(2017, 1, 1)}), 0) << where << ": a second later";
        EXPECT_EQ(CallReal("date_is_today", {Make(2015, 12, 31, 23, 59, 59)}), 0) << where << ": a year before";
        // now - 2 is two days earlier, because dates count in days.
        EXPECT_EQ(CallReal("date_is_today", {now - 2}), 0) << where;
        // The clock is unpinned within each pass, so the next zone's pass starts from the real
        // clock until it pins its own.
        Date_SetTestTime(nullptr);
    }
}

TEST_F(Dates, DateStringsUseTheirOwnLocaleObject)
{
    // EXPECT_EXIT runs the block in a child process, so the LANG and setlocale changes cannot
    // reach other tests. The final check shows that formatting leaves the global locale as "C".
    EXPECT_EXIT(
        {
            setenv("LANG", "C", 1);
            unsetenv("LC_ALL");
            unsetenv("LC_TIME");
            setlocale(LC_ALL, "C");
            Zone("UTC", true);
            double d = Make(2016, 3, 15, 10, 30, 0);
            bool ok = CallText("date_datetime_string", {d}) == "Tue Mar 15 10:30:00 2016" &&
                      CallText("date_date_string", {d}) == "03/15/16" &&
                      CallText("date_time_string", {d}) == "10:30:00";
            ok = ok && std::string(setlocale(LC_ALL, nullptr)) == "C";
            exit(ok ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

// InitDateFunctions must register exactly these 49 names, in this order and with these argument
// counts. Clearing the table before and after leaves it empty for other tests.
TEST(DateRegistration, RegistersTheDateBuiltInsInOrder)
{
    const char* expected[] = {
        "date_current_datetime", "date_current_date", "date_current_time", "date_create_datetime",
        "date_create_date", "date_create_time", "date_valid_datetime", "date_valid_date", "date_valid_time",
        "date_inc_year", "date_inc_month", "date_inc_week", "date_inc_day", "date_inc_hour", "date_inc_minute",
        "date_inc_second", "date_get_year", "date_get_month", "date_get_week", "date_get_day", "date_get_hour",
        "date_get_minute", "date_get_second", "date_get_weekday", "date_get_day_of_year", "date_get_hour_of_year",
        "date_get_minute_of_year", "date_get_second_of_year", "date_year_span", "date_month_span",
        "date_week_span", "date_day_span", "date_hour_span", "date_minute_span", "date_second_span",
        "date_compare_datetime", "date_compare_date", "date_compare_time", "date_date_of", "date_time_of",
        "date_datetime_string", "date_date_string", "date_time_string", "date_days_in_month",
        "date_days_in_year", "date_leap_year", "date_is_today", "date_set_timezone", "date_get_timezone",
    };
    // Makes the name table and the loop bound of 49 agree at compile time.
    static_assert(sizeof expected / sizeof expected[0] == 49);
    const int argcs[] = {0, 0, 0, 6, 3, 3, 6, 3, 3, 2, 2, 2, 2, 2, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1,
                         1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0};
    Code_Function_Free();
    InitDateFunctions();
    ASSERT_EQ(Code_Function_Count(), 49);
    for (int i = 0; i < 49; ++i) {
        const char* name = nullptr;
        BuiltinRoutine routine = nullptr;
        // Starts at -2 so that an entry that is never filled in cannot pass for a real count of 0.
        int argc = -2;
        Code_Function_GetEntry(i, &name, &routine, &argc);
        EXPECT_STREQ(name, expected[i]);
        EXPECT_EQ(argc, argcs[i]) << expected[i];
    }
    Code_Function_Free();
}

}  // namespace
