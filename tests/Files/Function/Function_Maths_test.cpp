/*
 * Tests of the maths built-ins, called by name through the fixture's helpers and checked against
 * worked values, range-error reports, seeded random sequences, the C twins that compiled code
 * calls, and the order in which the group is registered. The random generator, its old-version
 * switch and g_MathEpsilon are global, so the fixture resets them around every test. Any test that
 * predicts a draw follows one order: save the RandomState, draw the raw 32-bit words by hand,
 * restore the state, then call the built-in so that it consumes the same words.
 */
#include "Files/Code/RValue_Operators.h"
#include <cmath>
#include <cstdlib>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "Files/Base/Common.h"
#include "Files/Function/Function_Maths.h"
#include "builtin_test_support.h"

namespace {

// The cases expect sin(kPi) and cos(kPi / 2) to be exactly 0, so the built-ins must give a true
// zero for these inputs and not a tiny residue.
const double kPi = 3.141592653589793;
// A quiet NaN for the edge cases of sign, sqrt, min, max, Math_Sin and math_set_epsilon.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

class Maths : public BuiltinTest {
protected:
    void SetUp() override
    {
        BuiltinTest::SetUp();
        // OldVersionSwitchIsRecorded turns the switch on, so each test starts with it off whatever
        // ran before.
        Random_SetOldVersion(false);
        // ComparisonEpsilon changes the global epsilon, and comparisons in later tests rely on the
        // default of 1e-10.
        g_MathEpsilon = 1e-10;
    }
    void TearDown() override
    {
        // The defaults are restored before the base TearDown, so the next test and any checks in
        // the base class see them.
        Random_SetOldVersion(false);
        g_MathEpsilon = 1e-10;
        BuiltinTest::TearDown();
    }
};

struct RealCase {
    const char* name;
    std::vector<Arg> args;
    // The expected real; the cases table writes integers here, which convert to double.
    double expected;
    double tolerance;  // 0: exact
};

TEST_F(Maths, WorkedExamples)
{
    // The cases fix the rules by example: round sends halves to the even neighbour (2.5 to 2, 3.5
    // to 4, -2.5 to -2); sign gives 0 for -0.0 and 1 for NaN; point_direction measures with y
    // growing downward, so (0,0) to (0,10) is 270; lengthdir_y of 5 at 90 is -5; clamp with its
    // bounds reversed, as in (5, 10, 0), expects the third argument, 0; the median of four values
    // takes the upper middle value, 3; and max, mean and median with no arguments give 0.
    const RealCase cases[] = {
        {"round", {2.5}, 2, 0},
        {"round", {3.5}, 4, 0},
        {"round", {-2.5}, -2, 0},
        {"round", {-0.4}, 0, 0},
        {"round", {1e10}, 1e10, 0},  // beyond 32 bits: the rounded real, not -2147483648
        {"sign", {-0.0}, 0, 0},
        {"sign", {-3}, -1, 0},
        {"sign", {kNaN}, 1, 0},
        {"frac", {-1.25}, -0.25, 0},
        {"abs", {-7.5}, 7.5, 0},
        {"floor", {-1.5}, -2, 0},
        {"ceil", {-1.5}, -1, 0},
        {"sqr", {-3}, 9, 0},
        {"sqrt", {16}, 4, 0},
        {"exp", {0}, 1, 0},
        {"ln", {1}, 0, 0},
        {"log10", {1000}, 3, 0},
        {"log2", {8}, 3, 1e-15},
        {"logn", {2, 1024}, 10, 1e-15},
        {"power", {2, 10}, 1024, 0},
        {"degtorad", {180}, 180 * 0.017453293005625408, 0},
        {"radtodeg", {1}, 57.29577791868205, 0},
        {"sin", {kPi}, 0, 0},
        {"cos", {kPi / 2}, 0, 0},
        {"dcos", {90}, 0, 0},
        {"dsin", {30}, 0.5, 1e-7},
        {"dtan", {45}, 1, 1e-6},
        {"arcsin", {1}, double(std::asin(1.0f)), 0},
        {"darccos", {0}, 90, 1e-5},
        {"darctan2", {1, 1}, 45, 1e-5},
        {"arctan2", {0, -1}, double(std::atan2(0.0f, -1.0f)), 0},
        {"point_direction", {0, 0, 0, 10}, 270, 0},
        {"point_direction", {0, 0, 0, -10}, 90, 0},
        {"point_direction", {0, 0, 0, 0}, 0, 0},
        {"point_direction", {0, 0, 10, -10}, 45, 0},
        {"point_direction", {0, 0, -10, 0}, 180, 0},
        {"point_direction", {0, 0, 10, 0}, 0, 0},
        {"lengthdir_x", {10, 90}, 0, 0},
        {"lengthdir_x", {5, 90}, 0, 0},
        {"lengthdir_x", {3, 0}, 3, 0},
        {"lengthdir_y", {5, 0}, 0, 0},
        {"lengthdir_y", {5, 90}, -5, 0},
        {"lengthdir_x", {10, 180}, -10, 0},
        {"point_distance", {0, 0, 3, 4}, 5, 0},
        {"point_distance", {2, 2, 2, 2}, 0, 0},
        {"point_distance_3d", {0, 0, 0, 2, 3, 6}, 7, 0},
        {"dot_product", {1, 2, 3, 4}, 11, 0},
        {"dot_product_3d", {1, 2, 3, 4, 5, 6}, 32, 0},
        {"dot_product_normalised", {2, 0, 0, 5}, 0, 0},
        {"dot_product_normalised", {3, 0, 7, 0}, 1, 0},
        {"dot_product_3d_normalised", {0, 0, 2, 0, 0, -3}, -1, 0},
        {"angle_difference", {10, 350}, 20, 0},
        {"angle_difference", {350, 10}, -20, 0},
        {"angle_difference", {90, 90}, 0, 0},
        {"min", {3, 1, 2}, 1, 0},
        {"max", {3, 1, 2}, 3, 0},
        {"max", {}, 0, 0},
        {"min3", {5, -1, 4}, -1, 0},
        {"max3", {5, -1, 4}, 5, 0},
        {"mean", {}, 0, 0},
        {"mean", {1, 2, 6}, 3, 0},
        {"median", {4, 1, 3, 2}, 3, 0},
        {"median", {9, 1, 5}, 5, 0},
        {"median", {}, 0, 0},
        {"clamp", {5, 10, 0}, 0, 0},
        {"clamp", {5, 0, 10}, 5, 0},
        {"clamp", {-5, 0, 10}, 0, 0},
        {"lerp", {10, 20, 0.25}, 12.5, 0},
    };
    // A tolerance of 0 means the value must match bit for bit, because many of these results are
    // snapped or computed in float. The streamed index is the row's position in the table,
    // computed by pointer difference.
    for (const RealCase& c : cases) {
        double got = CallReal(c.name, c.args);
        if (c.tolerance == 0)
            EXPECT_EQ(got, c.expected) << c.name << " case " << (&c - cases);
        else
            EXPECT_NEAR(got, c.expected, c.tolerance) << c.name << " case " << (&c - cases);
    }
    // Exactly zero, not a tiny number, and not negative zero's text.
    EXPECT_EQ(TextOf(Call("lengthdir_x", {10, 90}).v), "0");
    // A zero-length first vector cannot be normalised, and the case expects NaN rather than 0.
    EXPECT_TRUE(std::isnan(CallReal("dot_product_normalised", {0, 0, 1, 1}))) << "a zero vector";
}

// Out-of-domain inputs must give 0 and print a non-fatal error that contains the listed message.
// NaN passed to sqrt takes the negative-number path and prints the same message.
TEST_F(Maths, RangeErrorsReportAndGiveZero)
{
    struct {
        const char* name;
        double x;
        const char* message;
    } cases[] = {
        {"sqrt", -1, "Cannot apply sqrt to negative number."},
        {"sqrt", kNaN, "Cannot apply sqrt to negative number."},
        {"arcsin", 1.0001, "Error in function arcsin()."},
        {"darcsin", -2, "Error in function arcsin()."},
        {"arccos", 1.5, "Error in function arccos()."},
        {"darccos", -1.5, "Error in function arccos()."},
    };
    for (auto& c : cases) {
        // got starts at -1, so the check against 0 proves that the call wrote its result.
        double got = -1;
        // Printed captures whatever the call writes, so the messages can be searched.
        std::string out = Printed([&] { got = CallReal(c.name, {c.x}); });
        EXPECT_EQ(got, 0.0) << c.name;
        EXPECT_NE(out.find(c.message), std::string::npos) << c.name << " printed: " << out;
        EXPECT_NE(out.find("ERROR!!! :: "), std::string::npos) << "non-fatal form";
    }
    // ln(0) is not an error here: it prints nothing and gives negative infinity.
    EXPECT_EQ(Printed([] { CallReal("ln", {0}); }), "") << "logarithms report nothing";
    EXPECT_EQ(CallReal("ln", {0}), -std::numeric_limits<double>::infinity());
}

// The draws of a mixed sequence of random built-ins.
std::vector<std::string> DrawSequence()
{
    // Forty rounds of five mixed draws give 200 strings. std::to_string keeps six decimals, so the
    // sequences are compared as rounded text. Mixing integer draws, real draws and choose means
    // any change in how many words one draw consumes shifts every later value.
    std::vector<std::string> out;
    for (int i = 0; i < 40; ++i) {
        out.push_back(std::to_string(CallReal("random", {10})));
        out.push_back(std::to_string(CallReal("irandom", {100})));
        out.push_back(std::to_string(CallReal("irandom_range", {-5, 7})));
        out.push_back(std::to_string(CallReal("random_range", {3, -1})));
        out.push_back(CallText("choose", {"a", "b", "c", "d"}));
    }
    return out;
}

TEST_F(Maths, SeededSequencesRepeat)
{
    // The seeds cover zero, the top bit alone and all bits set, so a read-back as signed would
    // show as a mismatch.
    const uint32_t seeds[] = {0u, 1u, 12345u, 0x80000000u, 0xFFFFFFFFu};
    for (uint32_t seed : seeds) {
        CallReal("random_set_seed", {double(seed)});
        // The seed comes back as an unsigned value: 0xFFFFFFFF reads as 4294967295, not -1.
        EXPECT_EQ(CallReal("random_get_seed"), double(seed)) << "read back as unsigned";
        std::vector<std::string> first = DrawSequence();
        CallReal("random_set_seed", {double(seed)});
        EXPECT_EQ(DrawSequence(), first) << "seed " << seed;
    }
    // Different seeds must give different sequences, so the draws really depend on the seed.
    CallReal("random_set_seed", {1});
    std::vector<std::string> one = DrawSequence();
    CallReal("random_set_seed", {2});
    EXPECT_NE(DrawSequence(), one);

    // randomize returns the seed it set, and that seed repeats too.
    double seed = CallReal("randomize");
    // randomize stores the seed it returns, and reseeding with that value replays the same draws.
    EXPECT_EQ(CallReal("random_get_seed"), seed);
    std::vector<std::string> a = DrawSequence();
    CallReal("random_set_seed", {seed});
    EXPECT_EQ(DrawSequence(), a);
}

// The body runs in a child process and reports only through its exit code, so every check is
// folded into one bool before exit.
TEST_F(Maths, TheUnseededSequenceEqualsSeedZero)
{
    // A fresh process: nothing has seeded or drawn yet.
    EXPECT_EXIT(
        {
            bool ok = CallReal("random_get_seed") == 0;
            std::vector<std::string> unseeded = DrawSequence();
            CallReal("random_set_seed", {0});
            ok = ok && DrawSequence() == unseeded;
            exit(ok ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST_F(Maths, RandomizeSeedComesFromTheMicrosecondTime)
{
    // Worked: the low word 0x00020003 rotated by 16 gives 0x00030002, and high plus low is 0x1 +
    // 0x00020003 = 0x00020004. Their XOR is the seed, 0x00010006.
    EXPECT_EQ(Math_SeedFromMicroseconds(0x0000000100020003LL), 0x00030002u ^ (0x1u + 0x00020003u));
    // A time of zero gives the seed 0.
    EXPECT_EQ(Math_SeedFromMicroseconds(0), 0u);
    uint32_t lo = 0xDEADBEEF, hi = 0x0005F00D;
    int64_t t = int64_t((uint64_t(hi) << 32) | lo);
    // The general rule: rotate the low 32 bits by 16, then XOR with high plus low. That sum wraps
    // in 32 bits because both operands are uint32_t.
    EXPECT_EQ(Math_SeedFromMicroseconds(t), ((lo << 16) | (lo >> 16)) ^ (hi + lo));
}

TEST_F(Maths, IntegerDrawsFollowThe63BitFormula)
{
    // The values include zero, negatives, -2^53, and INT64_MAX, whose modulus 2^63 only fits in
    // unsigned arithmetic.
    const int64_t ns[] = {0, 1, 5, -5, 100, -3, 1000000007, -9007199254740992LL, INT64_MAX};
    Random_SetSeed(777);
    for (int64_t n : ns) {
        RandomState st;
        Random_GetState(&st);
        // D is built from two words, low first, with the high word masked to 31 bits, so D lies in
        // [0, 2^63).
        uint64_t lo = Random_UInt32();
        uint64_t hi = Random_UInt32() & 0x7FFFFFFFu;
        uint64_t d = (hi << 32) | lo;
        // |n| + 1 is computed in uint64_t, so INT64_MAX + 1 does not overflow. For n = -5 the
        // modulus is 6 and the result falls in -5..0.
        uint64_t m = (n < 0 ? 0 - uint64_t(n) : uint64_t(n)) + 1;
        int64_t expected = int64_t(d % m) * (n < 0 ? -1 : 1);
        // The restore makes irandom consume the same two words that were just read by hand.
        Random_SetState(&st);
        // n is passed as an int64 value, so large counts such as INT64_MAX are not rounded through
        // a double.
        Result r = Call("irandom", {RValue_MakeInt64(n)});
        EXPECT_EQ(r.Real(), double(expected)) << n;
    }
    // irandom_range draws min(a, b) + D mod (|b - a| + 1).
    RandomState st;
    Random_GetState(&st);
    uint64_t lo = Random_UInt32();
    uint64_t hi = Random_UInt32() & 0x7FFFFFFFu;
    uint64_t d = (hi << 32) | lo;
    Random_SetState(&st);
    // For (40, -60) the low end is -60 and the span is 100, so the expected draw is -60 + D mod
    // 101.
    EXPECT_EQ(CallReal("irandom_range", {40, -60}), double(-60 + int64_t(d % 101)));
}

TEST_F(Maths, IntegerDrawsStayInTheirRanges)
{
    Random_SetSeed(4242);
    std::set<double> zero, negative, range, positive;
    // 2000 draws per range make a missing value in the expected sets vanishingly unlikely.
    for (int i = 0; i < 2000; ++i) {
        zero.insert(CallReal("irandom", {0}));
        negative.insert(CallReal("irandom", {-3}));
        range.insert(CallReal("irandom_range", {5, 2}));
        // irandom reads its argument as an integer, so 5.9 gives draws from 0 to 5.
        positive.insert(CallReal("irandom", {5.9}));  // read as the integer 5
    }
    EXPECT_EQ(zero, (std::set<double>{0}));
    EXPECT_EQ(negative, (std::set<double>{-3, -2, -1, 0}));
    EXPECT_EQ(range, (std::set<double>{2, 3, 4, 5})) << "both ends included";
    EXPECT_EQ(positive, (std::set<double>{0, 1, 2, 3, 4, 5}));
    for (int i = 0; i < 1000; ++i) {
        double r = CallReal("random", {2});
        ASSERT_TRUE(r >= 0 && r < 2) << r;
        double rr = CallReal("random_range", {3, -1});
        ASSERT_TRUE(rr >= -1 && rr < 3) << rr;
        int64_t x = Math_IRandom64(-7);
        ASSERT_TRUE(x > -7 && x <= 0) << x;
    }
    // A zero count returns 0 directly.
    EXPECT_EQ(Math_IRandom64(0), 0) << "no division by zero";
}

TEST_F(Maths, TwinsGiveWhatTheirBuiltInsGive)
{
    RandomState st;
    Random_SetSeed(99);
    // INT32_MAX and INT32_MIN test the extremes of the 32-bit twins against the built-ins, which
    // take doubles.
    const int32_t ns[] = {0, 7, -7, INT32_MAX, INT32_MIN};
    for (int32_t n : ns) {
        Random_GetState(&st);
        int32_t twin = Math_IRandom(n);
        Random_SetState(&st);
        EXPECT_EQ(double(twin), CallReal("irandom", {double(n)})) << n;
        Random_GetState(&st);
        int32_t twinRange = Math_IRandomRange(n, 3);
        Random_SetState(&st);
        EXPECT_EQ(double(twinRange), CallReal("irandom_range", {double(n), 3})) << n;
    }
    Random_GetState(&st);
    // Both twin draws happen in a row and the built-ins are then called in the same order, so the
    // two sides consume identical words.
    double twinRandom = Math_Random(6.5), twinRange = Math_RandomRange(4, -4);
    Random_SetState(&st);
    EXPECT_EQ(twinRandom, CallReal("random", {6.5}));
    EXPECT_EQ(twinRange, CallReal("random_range", {4, -4}));

    // Floats, because the twins take floats. Their results are widened to double and must equal
    // the built-in's value exactly.
    const float points[][4] = {{0, 0, 10, -10}, {3, 4, -2, 9}, {1, 1, 1, 5}, {-7, 2, 8, 2}, {0.5f, 0.25f, -3, -9}};
    for (auto& p : points) {
        EXPECT_EQ(double(Math_PointDirection(p[0], p[1], p[2], p[3])),
                  CallReal("point_direction", {p[0], p[1], p[2], p[3]}));
    }
    const float dirs[][2] = {{10, 90}, {7, 33}, {-4, 270}, {1000, 45.5f}, {2.5f, 359}};
    for (auto& d : dirs) {
        EXPECT_EQ(double(Math_LengthdirX(d[0], d[1])), CallReal("lengthdir_x", {d[0], d[1]}));
        EXPECT_EQ(double(Math_LengthdirY(d[0], d[1])), CallReal("lengthdir_y", {d[0], d[1]}));
    }
    // abs is skipped for NaN because EXPECT_EQ never finds NaN equal to NaN. sign turns NaN into
    // 1, so it can be compared.
    const double xs[] = {-2.5, -0.0, 0.0, 3.25, kNaN};
    for (double x : xs) {
        EXPECT_EQ(Math_Sign(x), CallReal("sign", {x}));
        if (!std::isnan(x)) {
            EXPECT_EQ(Math_Abs(x), CallReal("abs", {x}));
        }
    }
    EXPECT_EQ(Math_DegToRad(90), CallReal("degtorad", {90}));
    EXPECT_EQ(Math_Sin(kPi), 0.0);
    EXPECT_EQ(Math_Cos(kPi / 2), 0.0);
    EXPECT_EQ(Math_Sin(kPi / 2), 1.0);
    // Math_Sin maps NaN to 0.
    EXPECT_EQ(Math_Sin(kNaN), 0.0);
}

TEST_F(Maths, MinMaxAndChooseCopyTheChosenValue)
{
    RValue two = Str("2");
    RValue alsoTwo = Str("2");
    // Numeric strings count by their number; among equals the first wins.
    Result mx = Call("max", {1, two, 2.0, alsoTwo});
    ASSERT_EQ(mx.Kind(), uint32_t(VALUE_STRING));
    EXPECT_EQ(mx.v.pRefString, two.pRefString) << "a shared copy of the first greatest";
    // Two references: the variable two and the result's copy of it.
    EXPECT_EQ(two.pRefString->m_refCount, 2);
    EXPECT_EQ(CallReal("min", {3, -1, 2, -1}), -1.0);
    // A NaN after the least value replaces it, but a NaN in the middle of max does not displace 3.
    EXPECT_TRUE(std::isnan(CallReal("min", {3, -1, kNaN}))) << "a later non-number replaces the least";
    EXPECT_EQ(CallReal("max", {3, kNaN, 1}), 3.0);

    // The twins over value pointers.
    RValue a = RValue_MakeReal(5), b = RValue_MakeInt32(-2), c = Str("7");
    const RValue* table[] = {&a, &b, &c};
    RValue out = RValue_MakeUndefined();
    // The twins take a count and an array of value pointers and write into out. c wins as the
    // number 7 and is returned as its string.
    Math_Max(&out, 3, table);
    EXPECT_EQ(out.pRefString, c.pRefString);
    // out is released before it is reused, so the shared string's count goes back down.
    RValue_Release(&out);
    Math_Min(&out, 3, table);
    EXPECT_EQ(out.kind, uint32_t(VALUE_INT32));
    EXPECT_EQ(out.v32, -2);
    // With a count of 0, out becomes the real 0.
    Math_Min(&out, 0, table);
    EXPECT_EQ(out.kind, uint32_t(VALUE_REAL));
    EXPECT_EQ(out.val, 0.0);

    // choose picks every argument, as a counted copy.
    Random_SetSeed(5);
    std::set<std::string> seen;
    // 200 seeded picks are enough to see all three arguments.
    for (int i = 0; i < 200; ++i) seen.insert(TextOf(Call("choose", {"x", 1, two}).v));
    EXPECT_EQ(seen, (std::set<std::string>{"x", "1", "2"}));
    // choose with no arguments gives 0.
    EXPECT_EQ(Call("choose").Real(), 0.0);
    // Math_Choose releases what the result held (the fixture sees a leak otherwise).
    RValue held = Str("old");
    // held already holds a string, and each call overwrites whatever was there before.
    for (int i = 0; i < 20; ++i) Math_Choose(&held, 3, table);
    RValue_Release(&held);
    Math_Choose(&held, 0, table);
    EXPECT_EQ(held.kind, uint32_t(VALUE_REAL));

    // Seeded choose repeats the same picks as its twin.
    RandomState st;
    // a, b and c have different kinds (real, int32, string), so each pick is recorded by its kind.
    Random_GetState(&st);
    std::vector<int> twinPicks;
    for (int i = 0; i < 30; ++i) {
        RValue r = RValue_MakeUndefined();
        Math_Choose(&r, 3, table);
        twinPicks.push_back(r.kind == VALUE_REAL ? 0 : (r.kind == VALUE_INT32 ? 1 : 2));
        RValue_Release(&r);
    }
    Random_SetState(&st);
    for (int i = 0; i < 30; ++i) {
        Result r = Call("choose", {a, b, c});
        EXPECT_EQ(r.Kind() == VALUE_REAL ? 0 : (r.Kind() == VALUE_INT32 ? 1 : 2), twinPicks[size_t(i)]);
    }
    // Releases the strings this test made, so reference counts balance before the fixture checks
    // them.
    RValue_Release(&two);
    RValue_Release(&alsoTwo);
    RValue_Release(&c);
}

TEST_F(Maths, OldVersionSwitchIsRecorded)
{
    // The built-in returns 0 and only records the switch.
    EXPECT_EQ(CallReal("random_use_old_version", {1}), 0.0);
    EXPECT_TRUE(Random_GetOldVersion());
    CallReal("random_use_old_version", {0});
    EXPECT_FALSE(Random_GetOldVersion());
    CallReal("random_use_old_version", {0.9});
    // 0.9 is read as the integer 0, which is not above 0, so the switch stays off.
    EXPECT_FALSE(Random_GetOldVersion()) << "read as an integer, then above 0";
}

TEST_F(Maths, ComparisonEpsilon)
{
    EXPECT_EQ(CallReal("math_get_epsilon"), 1e-10);
    struct {
        double set;
        double expected;
    } steps[] = {{0, 1e-11}, {1, 1e-11}, {-0.5, 1e-11}, {kNaN, 1e-11}, {0.25, 0.25}, {1e-5, 1e-5}};
    for (auto& s : steps) {
        Result r = Call("math_set_epsilon", {s.set});
        EXPECT_EQ(r.Kind(), uint32_t(VALUE_UNDEFINED)) << "writes no result";
        EXPECT_EQ(CallReal("math_get_epsilon"), s.expected) << s.set;
        EXPECT_EQ(Math_GetEpsilon(), s.expected);
    }
    // Compiled code's comparisons follow the epsilon that was set.
    RValue a = RValue_MakeReal(1.0), b = RValue_MakeReal(1.2);
    // 1.0 and 1.2 differ by 0.2, which is within 0.25, so they compare equal. With 1e-10 they are
    // unequal, and 1.0 is less than 1.2.
    Call("math_set_epsilon", {0.25});
    EXPECT_TRUE(RValue_Compare(&a, &b, COMPARE_EQ));
    Call("math_set_epsilon", {1e-10});
    EXPECT_FALSE(RValue_Compare(&a, &b, COMPARE_EQ));
    EXPECT_TRUE(RValue_Compare(&a, &b, COMPARE_LT));
}

TEST_F(Maths, NonNumbersAreReportedByTheArgumentReaders)
{
    RValue arr = RValue_MakeUndefined();
    // Builds a one-element array so that sin receives a value that is not a number.
    MakeRow(&arr, {1});
    EXPECT_SCRIPT_ERROR(Call("sin", {arr}), "sin argument 1 incorrect type (2) expecting a Number (QKGF)");
    EXPECT_SCRIPT_ERROR(Call("abs", {RValue_MakeUndefined()}),
                        "abs argument 1 incorrect type (5) expecting a Number (QKGR)");
    RValue_Release(&arr);
    // Strings are read by their number where reals are read.
    EXPECT_EQ(CallReal("abs", {"-4"}), 4.0);
    EXPECT_EQ(CallReal("irandom", {"0"}), 0.0);
}

// The whole group in its fixed order, with the registered argument counts.
TEST(MathRegistration, RegistersTheGroupInOrder)
{
    const struct {
        const char* name;
        int argc;
    } expected[] = {
        {"is_bool", 1}, {"is_real", 1}, {"is_string", 1}, {"is_array", 1}, {"is_undefined", 1}, {"is_int32", 1},
        {"is_int64", 1}, {"is_ptr", 1}, {"is_vec3", 1}, {"is_vec4", 1}, {"is_matrix", 1},
        {"array_length_1d", 1}, {"array_length_2d", 2}, {"array_height_2d", 1}, {"array_get", 2},
        {"array_set", 3}, {"array_set_pre", 3}, {"array_set_post", 3}, {"array_get_2D", 3}, {"array_set_2D", 4},
        {"array_set_2D_pre", 4}, {"array_set_2D_post", 4},
        {"random", 1}, {"random_range", 2}, {"irandom", 1}, {"irandom_range", 2}, {"random_use_old_version", 1},
        {"random_set_seed", 1}, {"random_get_seed", 0}, {"randomize", 0}, {"abs", 1}, {"round", 1}, {"floor", 1},
        {"ceil", 1}, {"sign", 1}, {"frac", 1}, {"sqrt", 1}, {"sqr", 1}, {"exp", 1}, {"ln", 1}, {"log2", 1},
        {"log10", 1}, {"sin", 1}, {"cos", 1}, {"tan", 1}, {"arcsin", 1}, {"arccos", 1}, {"arctan", 1},
        {"arctan2", 2}, {"dsin", 1}, {"dcos", 1}, {"dtan", 1}, {"darcsin", 1}, {"darccos", 1}, {"darctan", 1},
        {"darctan2", 2}, {"degtorad", 1}, {"radtodeg", 1}, {"power", 2}, {"logn", 2}, {"min", -1}, {"max", -1},
        {"min3", 3}, {"max3", 3}, {"mean", -1}, {"median", -1}, {"choose", -1}, {"clamp", 3}, {"lerp", 3},
        {"real", 1}, {"string", 1}, {"int64", 1}, {"ptr", 1}, {"string_format", 3}, {"chr", 1}, {"ansi_char", 1},
        {"ord", 1}, {"string_length", 1}, {"string_pos", 2}, {"string_copy", 3}, {"string_char_at", 2},
        {"string_ord_at", 2}, {"string_byte_length", 1}, {"string_byte_at", 2}, {"string_set_byte_at", 3},
        {"string_delete", 3}, {"string_insert", 3}, {"string_lower", 1}, {"string_upper", 1},
        {"string_repeat", 2}, {"string_letters", 1}, {"string_digits", 1}, {"string_lettersdigits", 1},
        {"string_replace", 3}, {"string_replace_all", 3}, {"string_count", 2},
        {"point_distance", 4}, {"point_direction", 4}, {"lengthdir_x", 2}, {"lengthdir_y", 2},
        {"point_distance_3d", 6}, {"dot_product", 4}, {"dot_product_normalised", 4}, {"dot_product_3d", 6},
        {"dot_product_3d_normalised", 6}, {"math_set_epsilon", 1}, {"math_get_epsilon", 0},
        {"angle_difference", 2},
    };
    // Ties the table's length to the 108 that the loop and the count assume.
    static_assert(sizeof expected / sizeof expected[0] == 108);
    // Empties the table, then adds one entry called before at index 0. The group must then start
    // at index 1, which shows that InitMathFunctions appends rather than resets.
    Code_Function_Free();
    Code_Function_Add("before", nullptr, 0);
    InitMathFunctions();
    // 109 is the one placeholder plus the 108 entries of the group.
    ASSERT_EQ(Code_Function_Count(), 109);
    for (int i = 0; i < 108; ++i) {
        const char* name = nullptr;
        BuiltinRoutine routine = nullptr;
        // -2 is not a registered count, so an entry that is never written fails the check.
        int argc = -2;
        Code_Function_GetEntry(i + 1, &name, &routine, &argc);
        EXPECT_STREQ(name, expected[i].name) << "entry " << i;
        EXPECT_EQ(argc, expected[i].argc) << expected[i].name;
        EXPECT_NE(routine, nullptr) << expected[i].name;
    }
    // Empties the table again so this test's entries do not reach other tests.
    Code_Function_Free();
}

}  // namespace
