// The Math object's functions, Boolean and Number called as functions, and
// the methods of Boolean.prototype and Number.prototype.

#include <cstdlib>
#include <limits>

#include "Files/Javascript/JS_Math.h"
#include "js_test_support.h"

namespace {

const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Fixture that calls Math's functions with real arguments, and calls Number.prototype methods on
// Number objects made from a double.
class JSMath : public JSWorld {
protected:
    QKObjectBase* Math() { return GetObject(Global(), "Math"); }
    RValue& M(const char* name, std::vector<double> args)
    {
        std::vector<RValue> values;
        for (double d : args) values.push_back(RValue_MakeReal(d));
        // Math is both the object the method is looked up on and this.
        return CallMethod(Math(), Math(), name, values);
    }
    double N(const char* name, std::vector<double> args) { return M(name, args).val; }
    // A Number object of `x`.
    QKObjectBase* Num(double x) { return JS_ObjectOf(&CallRoutine(JS_NewNumberObject, Global(), {RValue_MakeReal(x)})); }
    // Calls the named Number.prototype method with a fresh Number object of x as this.
    RValue& OnNumber(double x, const char* method, std::vector<RValue> args = {})
    {
        return CallMethod(Num(x), g_JSBuiltins.numberPrototype, method, args);
    }
    std::string TextOn(double x, const char* method, std::vector<RValue> args = {})
    {
        return Text(OnNumber(x, method, args));
    }
    static RValue R(double d) { return RValue_MakeReal(d); }
    // Treats two NaNs as equal and tells -0 from +0 by the sign bit, so the max, min and pow rows
    // also check the sign of a zero result.
    static bool Same(double a, double b) { return (std::isnan(a) && std::isnan(b)) || (a == b && std::signbit(a) == std::signbit(b)); }
};

// An object whose valueOf throws.
void Throw(RValue*, CInstance*, CInstance*, int, RValue*) { JS_ThrowRangeError("from valueOf"); }

TEST_F(JSMath, FunctionsOfNumbers)
{
    // A missing argument acts as NaN, so abs(), atan2(1) and pow(2) are NaN. max and min of
    // nothing give -Infinity and Infinity, and any NaN argument makes them NaN. round breaks ties
    // toward the even integer: 0.5 gives 0, 1.5 gives 2, 2.5 gives 2 and -2.5 gives -2.
    struct {
        const char* name;
        std::vector<double> args;
        double result;
    } cases[] = {
        {"abs", {}, kNaN},          {"abs", {-2}, 2},          {"floor", {-1.5}, -2},
        {"ceil", {-1.5}, -1},       {"sqrt", {-1}, kNaN},      {"atan2", {1}, kNaN},
        {"atan2", {0, -1}, 3.141592653589793},   {"max", {}, -kInf},        {"min", {}, kInf},
        {"max", {1, kNaN, 2}, kNaN}, {"min", {kNaN, 1}, kNaN}, {"max", {-0.0, 0.0}, -0.0},
        {"min", {0.0, -0.0}, 0.0},  {"max", {1, 3, 2}, 3},     {"min", {1, -3, 2}, -3},
        {"round", {0.5}, 0},        {"round", {1.5}, 2},       {"round", {2.5}, 2},
        {"round", {-2.5}, -2},      {"round", {-0.5}, 0},      {"round", {2.6}, 3},
        {"round", {kNaN}, -2147483648.0}, {"round", {kInf}, -2147483648.0},
        {"round", {3e9}, -2147483648.0},  {"round", {-2147483648.4}, -2147483648.0},
        {"round", {2147483647.4}, 2147483647}, {"round", {}, kNaN},
        {"pow", {kNaN, 0}, 1},      {"pow", {2, kNaN}, kNaN},  {"pow", {kNaN, 1}, kNaN},
        {"pow", {1, kInf}, kNaN},   {"pow", {-1, -kInf}, kNaN}, {"pow", {2, kInf}, kInf},
        {"pow", {0.5, kInf}, 0},    {"pow", {2, -kInf}, 0},    {"pow", {0.5, -kInf}, kInf},
        {"pow", {-8, 1.0 / 3}, kNaN}, {"pow", {-kInf, 3}, -kInf}, {"pow", {-kInf, 2}, kInf},
        {"pow", {-kInf, -3}, -0.0}, {"pow", {kInf, -1}, 0},    {"pow", {-0.0, 3}, -0.0},
        {"pow", {-0.0, -3}, -kInf}, {"pow", {0.0, -2}, kInf},  {"pow", {-0.0, 4294967297.0}, 0},
        {"pow", {-2, 2147483648.0}, kNaN}, {"pow", {-2, 3}, -8}, {"pow", {2}, kNaN},
    };
    for (const auto& c : cases) {
        double r = N(c.name, c.args);
        // &c - cases is the row index, used in the failure message.
        EXPECT_TRUE(Same(r, c.result)) << c.name << " case " << &c - cases << " gave " << r;
    }
    EXPECT_EQ(JS_Math_RoundValue(-0.4), 0.0);
    EXPECT_FALSE(std::signbit(JS_Math_RoundValue(-0.4))) << "rounding gives an integer: no negative zero";

    // Arguments convert by the number conversion; a failure is a TypeError.
    RValue text = CallMethod(Math(), Math(), "abs", {Str(" -4 ")});
    EXPECT_EQ(text.val, 4.0);
    // Object.create(null) gives an object with no prototype and so no valueOf or toString.
    // Converting it fails, and the Math call throws a TypeError, for max even after a good first
    // argument.
    RValue bare = CallMethod(g_JSBuiltins.objectConstructor, g_JSBuiltins.objectConstructor, "create", {Null()});
    EXPECT_EQ(Throws([&] { CallMethod(Math(), Math(), "sin", {bare}); }), "TypeError: NoMessage");
    EXPECT_EQ(Throws([&] { CallMethod(Math(), Math(), "max", {R(1), bare}); }), "TypeError: NoMessage");
    QKObjectBase* throwing = JS_NewOrdinaryObject();
    throwing->AddObject("valueOf", JS_NewNativeFunction(Throw, 0, false), 6);
    // A valueOf that throws sends its own RangeError out unchanged rather than having it turned
    // into a TypeError.
    EXPECT_EQ(Throws([&] { CallMethod(Math(), Math(), "pow", {R(2), Obj(throwing)}); }), "RangeError: from valueOf");
}

TEST_F(JSMath, RandomFollowsTheSeededGenerator)
{
    // Reseeding with the same seed replays the same 50 values, each in [0, 1]. The first equals
    // rand() scaled by 1/2147483647, which ties random to the C library generator.
    srand(2101988);
    std::vector<double> first;
    for (int i = 0; i < 50; ++i) {
        double r = N("random", {});
        EXPECT_GE(r, 0.0);
        EXPECT_LE(r, 1.0);
        first.push_back(r);
    }
    srand(2101988);
    for (int i = 0; i < 50; ++i) EXPECT_EQ(N("random", {}), first[i]) << i;
    srand(2101988);
    EXPECT_EQ(first[0], double(rand()) * (1.0 / 2147483647.0));
}

TEST_F(JSMath, Boolean)
{
    QKObjectBase* ctor = GetObject(Global(), "Boolean");
    // Boolean called as a function returns a primitive bool: false with no argument, true for "x",
    // false for "".
    RValue none = CallMethod(ctor, Global(), "Boolean");
    EXPECT_EQ(JS_Kind(&none), uint32_t(VALUE_BOOL));
    EXPECT_EQ(none.val, 0.0);
    EXPECT_EQ(CallMethod(ctor, Global(), "Boolean", {Str("x")}).val, 1.0);
    EXPECT_EQ(CallMethod(ctor, Global(), "Boolean", {Str("")}).val, 0.0);

    QKObjectBase* yes = JS_ObjectOf(&CallRoutine(JS_NewBooleanObject, Global(), {RValue_MakeBool(true)}));
    QKObjectBase* proto = g_JSBuiltins.booleanPrototype;
    EXPECT_EQ(Text(CallMethod(yes, proto, "toString")), "true");
    // Called on Boolean.prototype itself, toString gives "false".
    EXPECT_EQ(Text(CallMethod(proto, proto, "toString")), "false");
    RValue value = CallMethod(yes, proto, "valueOf");
    EXPECT_EQ(JS_Kind(&value), uint32_t(VALUE_BOOL));
    EXPECT_EQ(value.val, 1.0);

    // An object that only carries class "Boolean", with no primitive value, gives "unknown-bool"
    // and undefined. An object without that class throws.
    QKObjectBase* empty = JS_NewOrdinaryObject();
    JS_SetOwnString(empty, JS_CLASS, "Boolean");
    EXPECT_EQ(Text(CallMethod(empty, proto, "toString")), "unknown-bool");
    EXPECT_EQ(JS_Kind(&CallMethod(empty, proto, "valueOf")), uint32_t(VALUE_UNDEFINED));

    QKObjectBase* other = JS_NewOrdinaryObject();
    EXPECT_EQ(Throws([&] { CallMethod(other, proto, "toString"); }),
              "TypeError: Boolean.toString : object is not a Boolean");
    EXPECT_EQ(Throws([&] { CallMethod(other, proto, "valueOf"); }),
              "TypeError: Boolean.valueOf : object is not a Boolean");
}

TEST_F(JSMath, NumberCalledAndConverted)
{
    // Number called as a function converts its argument: no argument gives 0 and "0x10" gives 16.
    // An object with no conversion methods throws.
    QKObjectBase* ctor = GetObject(Global(), "Number");
    EXPECT_EQ(CallMethod(ctor, Global(), "Number").val, 0.0);
    EXPECT_EQ(CallMethod(ctor, Global(), "Number", {Str("0x10")}).val, 16.0);
    RValue bare = CallMethod(g_JSBuiltins.objectConstructor, g_JSBuiltins.objectConstructor, "create", {Null()});
    EXPECT_EQ(Throws([&] { CallMethod(ctor, Global(), "Number", {bare}); }),
              "TypeError: Could not convert to a number");

    EXPECT_EQ(OnNumber(2.5, "valueOf").val, 2.5);
    EXPECT_EQ(TextOn(2.5, "toLocaleString"), "2.5");
    // With a plain object as this, valueOf and toString each throw a TypeError, with different
    // messages.
    QKObjectBase* plain = JS_NewOrdinaryObject();
    EXPECT_EQ(Throws([&] { CallMethod(plain, g_JSBuiltins.numberPrototype, "valueOf"); }), "TypeError: NoMessage");
    EXPECT_EQ(Throws([&] { CallMethod(plain, g_JSBuiltins.numberPrototype, "toString"); }),
              "TypeError: Cannot use Number.prototype.toString on an object which is not of type Number.");
}

TEST_F(JSMath, NumberText)
{
    // With a radix, toString writes digits 0-9 then a-z: 255 in 16 is "ff", -1.5 in 2 is "-1.1"
    // (one and a half), and 35 in 36 is "z". NaN and infinities keep their names in any radix.
    // toFixed switches to exponent notation at 1e21, and toPrecision does so when the integer part
    // has more digits than asked for, as with 123 at 2 digits.
    struct {
        double x;
        const char* method;
        std::vector<RValue> args;
        const char* text;
    } cases[] = {
        {255, "toString", {R(16)}, "ff"},
        {-1.5, "toString", {R(2)}, "-1.1"},
        {0.5, "toString", {R(2)}, "0.1"},
        {0, "toString", {R(36)}, "0"},
        {35, "toString", {R(36)}, "z"},
        {255, "toString", {R(10)}, "255"},
        {0.1, "toString", {}, "0.1"},
        {255, "toString", {R(16), R(2)}, "255"},  // two arguments: the radix is ignored
        {255, "toString", {RValue_MakeUndefined()}, "255"},
        {kNaN, "toString", {R(2)}, "NaN"},
        {-kInf, "toString", {R(2)}, "-Infinity"},
        {1.005, "toFixed", {R(2)}, "1.00"},        // the stored double is just below 1.005
        {2.5, "toFixed", {}, "2"},                 // ties go to the even digit
        {1e21, "toFixed", {R(2)}, "1e+21"},
        {-1e21, "toFixed", {R(2)}, "-1e+21"},
        {kNaN, "toFixed", {R(2)}, "NaN"},
        {1.25, "toFixed", {R(20)}, "1.25000000000000000000"},
        {1, "toExponential", {}, "1.00000e+00"},
        {123456, "toExponential", {R(2)}, "1.23e+05"},
        {kNaN, "toExponential", {}, "NaN"},
        {1, "toPrecision", {R(3)}, "1.00"},
        {1.5, "toPrecision", {R(4)}, "1.5"},
        {123, "toPrecision", {R(2)}, "1.2e+02"},
        {-5, "toPrecision", {R(3)}, "-5.0"},
        {123, "toPrecision", {}, "123"},
        {kNaN, "toPrecision", {R(2)}, "NaN"},
    };
    for (auto& c : cases) EXPECT_EQ(TextOn(c.x, c.method, c.args), c.text) << c.method << " of " << c.x;

    // A fraction that never ends in the radix is cut, not followed forever.
    std::string third = TextOn(0.5, "toString", {R(3)});
    EXPECT_EQ(third.substr(0, 6), "0.1111");
    EXPECT_LT(third.size(), 1200u);

    const char* toString = "RangeError: Number.prototype.toString radix must be between 2 and 36 inclusive.";
    const char* toFixed = "RangeError: Number.prototype.toFixed fraction digits should be >= 1 and <= 20";
    const char* toExponential = "RangeError: Number.prototype.toExponential fraction digits should be >= 1 and <= 20";
    const char* toPrecision = "RangeError: Number.prototype.toPrecision fraction digits should be > 1 and <= 20";
    // Each out-of-range argument, including a NaN precision, throws a RangeError with the message
    // of its method.
    struct {
        const char* method;
        RValue arg;
        const char* error;
    } errors[] = {
        {"toString", R(1), toString},        {"toString", R(37), toString},
        {"toFixed", R(21), toFixed},         {"toFixed", R(-1), toFixed},
        {"toExponential", R(21), toExponential}, {"toPrecision", R(0), toPrecision},
        {"toPrecision", R(21), toPrecision}, {"toPrecision", R(kNaN), toPrecision},
    };
    for (auto& e : errors) EXPECT_EQ(Throws([&] { OnNumber(1, e.method, {e.arg}); }), e.error) << e.method;
    EXPECT_EQ(TextOn(1, "toFixed", {R(0)}), "1") << "0 digits are accepted";

    // toFixed, toExponential and toPrecision read any primitive value: a
    // Boolean formats as 1 or 0.
    QKObjectBase* yes = JS_ObjectOf(&CallRoutine(JS_NewBooleanObject, Global(), {RValue_MakeBool(true)}));
    EXPECT_EQ(Text(CallMethod(yes, g_JSBuiltins.numberPrototype, "toFixed", {R(1)})), "1.0");
    // A plain object has no primitive value, so toFixed throws a TypeError.
    EXPECT_EQ(Throws([&] { CallMethod(JS_NewOrdinaryObject(), g_JSBuiltins.numberPrototype, "toFixed"); }),
              "TypeError: NoMessage");
}

}  // namespace
