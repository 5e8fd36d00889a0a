// Type conversions: numbers from text and kinds, strings, integers, objects
// and default values, property descriptors and the global functions.

#include "js_test_support.h"

namespace {

const double kNaN = std::nan("");
const double kInf = std::numeric_limits<double>::infinity();

// Fixture adding two helpers: one converts a value to a number, the other calls a global routine;
// both check that the result is a real.
class JSConvert : public JSWorld {
protected:
    // Runs JS_ToNumber into a result prefilled with 12345, so a conversion that reported success
    // without writing would show up as that value or as a wrong kind; both the status and the real
    // kind are checked before the number is returned.
    double Number(const RValue& v)
    {
        RValue n = RValue_MakeReal(12345);
        EXPECT_EQ(JS_ToNumber(&n, &v), JS_CONVERT_OK);
        EXPECT_EQ(n.kind, uint32_t(VALUE_REAL));
        return n.val;
    }
    // Calls routine with the global object as this and returns its real result, flagging any other
    // kind. Declaring a member named Global hides the base class's Global(), so the
    // using-declaration below brings it back for the Global() calls inside.
    double Global(BuiltinRoutine routine, std::vector<RValue> args)
    {
        RValue r = CallRoutine(routine, Global(), args);
        EXPECT_EQ(JS_Kind(&r), uint32_t(VALUE_REAL));
        return r.val;
    }
    using JSWorld::Global;
};

// Returns the value its argument holds: makes objects with a chosen valueOf
// or toString.
RValue g_answer;
// Copies g_answer into the result, so a test sets g_answer before the conversion that calls this
// as valueOf or toString.
void F_Answer(RValue* result, CInstance*, CInstance*, int, RValue*) { RValue_Assign(result, &g_answer); }
// Gives a fresh ordinary object, which is not a primitive, so a toString built on it makes the
// conversion move on to valueOf.
void F_Object(RValue* result, CInstance*, CInstance*, int, RValue*) { JS_MakeOrdinaryObject(result); }

// Each text runs through the string-to-number conversion. White space around the text is trimmed,
// and an empty or all-space text is 0. Hex needs at least one hex digit after the prefix, a lone
// sign is NaN, and any leftover character such as "px" or an inner space makes the whole text NaN.
TEST_F(JSConvert, NumbersFromText)
{
    struct {
        const char* text;
        double value;
    } cases[] = {
        {"", 0},
        {"   ", 0},
        {" 12 ", 12},
        {"0x1F", 31},
        {"0X1f", 31},
        {"0x", kNaN},
        {"0xg", kNaN},
        {"0x100000000", 0},
        {"Infinity", kInf},
        {"+Infinity ", kInf},
        {"-Infinity", -kInf},
        {"infinity", kNaN},
        {"-inf", -kInf},
        {"1e3", 1000},
        {"12px", kNaN},
        {"1 2", kNaN},
        {"12\xE3\x80\x80", 12},       // trailing U+3000 (a space separator)
        {"12\xC2\x85", kNaN},          // trailing U+0085 is not white space
        {"\xEF\xBB\xBF" "7", 7},       // U+FEFF (a format character) is
        {"\x0B" "7", 7},               // vertical tab
        {"\xE2\x80\xA9" "7", 7},       // U+2029
        {"-.5", -0.5},
        {"+", kNaN},
    };
    for (const auto& c : cases) {
        double d = Number(Str(c.text));
        // NaN never equals itself, so NaN expectations are checked with isnan rather than
        // EXPECT_EQ.
        if (std::isnan(c.value))
            EXPECT_TRUE(std::isnan(d)) << "'" << c.text << "' gave " << d;
        else
            EXPECT_EQ(d, c.value) << "'" << c.text << "'";
    }
}

TEST_F(JSConvert, NumbersFromKinds)
{
    // null gives 0, undefined gives NaN, and integers and booleans give their value as a double.
    EXPECT_EQ(Number(Null()), 0.0);
    EXPECT_TRUE(std::isnan(Number(RValue_MakeUndefined())));
    EXPECT_EQ(Number(RValue_MakeInt32(5)), 5.0);
    EXPECT_EQ(Number(RValue_MakeInt64(-3)), -3.0);
    EXPECT_EQ(Number(RValue_MakeBool(true)), 1.0);
    // Kinds without a number give NaN, never what the result held.
    EXPECT_TRUE(std::isnan(Number(RValue_MakePtr(nullptr))));
    RValue accessor = RValue_MakeUndefined();
    accessor.kind = VALUE_ACCESSOR;
    EXPECT_TRUE(std::isnan(Number(accessor)));

    // An object converts through valueOf; one without a usable method fails.
    QKObjectBase* o = JS_NewOrdinaryObject();
    g_answer = RValue_MakeReal(7);
    // valueOf is an own property returning g_answer, so the object converts to 7 through it.
    JS_SetOwnObject(o, JSName{"valueOf"}, JS_NewNativeFunction(F_Answer, 0, false));
    EXPECT_EQ(Number(Obj(o)), 7.0);
    // A record from JS_NewObjectRecord is the object these tests use wherever a conversion must
    // fail.
    QKObjectBase* bare = JS_NewObjectRecord();
    RValue out = RValue_MakeReal(0);
    EXPECT_EQ(JS_ToNumber(&out, &Keep(Obj(bare))), JS_CONVERT_FAILED);
}

TEST_F(JSConvert, Strings)
{
    // -0 prints as "0". A value relabelled with the array kind and no content prints as the
    // placeholder "[[unknown]]".
    EXPECT_EQ(ToText(RValue_MakeReal(-0.0)), "0");
    EXPECT_EQ(ToText(RValue_MakeInt32(5)), "5");
    EXPECT_EQ(ToText(RValue_MakeInt64(-40)), "-40");
    EXPECT_EQ(ToText(RValue_MakeBool(true)), "true");
    EXPECT_EQ(ToText(RValue_MakeBool(false)), "false");
    EXPECT_EQ(ToText(RValue_MakeUndefined()), "undefined");
    EXPECT_EQ(ToText(Null()), "null");
    RValue array = RValue_MakeUndefined();
    array.kind = VALUE_ARRAY;
    EXPECT_EQ(ToText(array), "[[unknown]]");

    // toString giving an object falls back to valueOf.
    QKObjectBase* o = JS_NewOrdinaryObject();
    // toString returns an object, which is not a primitive, so the conversion discards it and
    // calls valueOf; its 7 then becomes the text "7".
    JS_SetOwnObject(o, JSName{"toString"}, JS_NewNativeFunction(F_Object, 0, false));
    g_answer = RValue_MakeReal(7);
    JS_SetOwnObject(o, JSName{"valueOf"}, JS_NewNativeFunction(F_Answer, 0, false));
    EXPECT_EQ(ToText(Obj(o)), "7");
    // Neither method usable: the conversion fails.
    RValue s = RValue_MakeUndefined();
    EXPECT_EQ(JS_ToString(&s, &Keep(Obj(JS_NewObjectRecord()))), JS_CONVERT_FAILED);
    // On failure the string result is left unset rather than holding partial text.
    EXPECT_TRUE(JS_IsUnset(&s));
}

TEST_F(JSConvert, DefaultValueOrder)
{
    // Without a hint a Date converts with toString first, others valueOf.
    QKObjectBase* date = JS_NewOrdinaryObject();
    JS_SetOwnString(date, JS_CLASS, "Date");
    QKObjectBase* plain = JS_NewOrdinaryObject();
    // Static storage lets the lambdas read these values without capturing anything, which keeps
    // them captureless like F_Answer.
    static RValue first, second;
    first = RValue_MakeReal(1);
    second = RValue_MakeReal(2);
    auto toString = [](RValue* r, CInstance*, CInstance*, int, RValue*) { RValue_Assign(r, &first); };
    auto valueOf = [](RValue* r, CInstance*, CInstance*, int, RValue*) { RValue_Assign(r, &second); };
    for (QKObjectBase* o : {date, plain}) {
        JS_SetOwnObject(o, JSName{"toString"}, JS_NewNativeFunction(toString, 0, false));
        JS_SetOwnObject(o, JSName{"valueOf"}, JS_NewNativeFunction(valueOf, 0, false));
    }
    RValue out = RValue_MakeUndefined();
    // A Date with no hint runs toString first and gets 1, while the plain object gets 2. A string
    // hint makes the plain object give 1, and a number hint makes the Date give 2, so an explicit
    // hint overrides the Date rule.
    ASSERT_EQ(JS_Object_DefaultValue(date, &out, JS_HINT_NONE), JS_CONVERT_OK);
    EXPECT_EQ(out.val, 1.0);
    ASSERT_EQ(JS_Object_DefaultValue(plain, &out, JS_HINT_NONE), JS_CONVERT_OK);
    EXPECT_EQ(out.val, 2.0);
    ASSERT_EQ(JS_Object_DefaultValue(plain, &out, JS_HINT_STRING), JS_CONVERT_OK);
    EXPECT_EQ(out.val, 1.0);
    ASSERT_EQ(JS_Object_DefaultValue(date, &out, VALUE_INT64), JS_CONVERT_OK);
    EXPECT_EQ(out.val, 2.0) << "kind numbers 0, 7 and 10 ask for a number";
}

// Each input goes through both 32-bit conversions: truncate toward zero, reduce modulo 2^32, then
// ToInt32 maps anything at or above 2^31 down by 2^32. So 2^31 gives -2^31 signed and 2^31
// unsigned, and 4294967301 = 2^32 + 5 gives 5. -1.9 truncates to -1, which is 4294967295 unsigned.
// 1e18 mod 2^32 is 2808348672, minus 2^32 is -1486618624. NaN, infinities and -0 give 0.
TEST_F(JSConvert, Integers)
{
    struct {
        double in;
        double int32, uint32;
    } cases[] = {
        {2147483648.0, -2147483648.0, 2147483648.0},
        {4294967301.0, 5, 5},
        {-1.9, -1, 4294967295.0},
        {-1, -1, 4294967295.0},
        {kNaN, 0, 0},
        {kInf, 0, 0},
        {-0.0, 0, 0},
        {9223372036854775808.0 + 4096.0 * 3, 0, 0},  // 2^63 and more: the 64-bit minimum
        {1e18, -1486618624.0, 2808348672.0},
        {1e20, 0, 0},  // past 2^63 as well
    };
    for (const auto& c : cases) {
        RValue in = RValue_MakeReal(c.in);
        RValue out = RValue_MakeUndefined();
        ASSERT_EQ(JS_ToInt32(&out, &in), JS_CONVERT_OK);
        EXPECT_EQ(out.val, c.int32) << c.in;
        ASSERT_EQ(JS_ToUint32(&out, &in), JS_CONVERT_OK);
        EXPECT_EQ(out.val, c.uint32) << c.in;
    }
    // ToInteger converts through ToNumber, then truncates toward zero. "-2.7" gives -2, text that
    // is not a number gives 0 by way of NaN, and infinities pass through.
    EXPECT_EQ(JS_ToInteger(&Str("-2.7")), -2.0);
    EXPECT_EQ(JS_ToInteger(&Str("abc")), 0.0);
    EXPECT_EQ(JS_ToInteger(&Keep(RValue_MakeReal(-kInf))), -kInf);
    // A failure leaves the result alone.
    RValue out = RValue_MakeReal(99);
    EXPECT_EQ(JS_ToInt32(&out, &Keep(Obj(JS_NewObjectRecord()))), JS_CONVERT_FAILED);
    EXPECT_EQ(out.val, 99.0);
}

TEST_F(JSConvert, ObjectsAndBooleans)
{
    // A number wraps into a Number object whose prototype is Number.prototype and whose
    // primitive-value slot holds 4. A boolean holds 1 in the same slot.
    RValue out = RValue_MakeUndefined();
    ASSERT_EQ(F_JS_ToObject(&out, &Keep(RValue_MakeInt32(4))), JS_CONVERT_OK);
    QKObjectBase* n = JS_ObjectOf(&out);
    ASSERT_TRUE(n);
    EXPECT_TRUE(JS_ClassIs(n, "Number"));
    EXPECT_EQ(JS_PrototypeOf(n), g_JSBuiltins.numberPrototype);
    EXPECT_EQ(JS_OwnValue(n, JS_PRIMITIVE_VALUE)->val, 4.0);

    ASSERT_EQ(F_JS_ToObject(&out, &Keep(RValue_MakeBool(true))), JS_CONVERT_OK);
    QKObjectBase* b = JS_ObjectOf(&out);
    EXPECT_TRUE(JS_ClassIs(b, "Boolean"));
    EXPECT_EQ(JS_OwnValue(b, JS_PRIMITIVE_VALUE)->val, 1.0);
    // Its "prototype" slot holds an object whose constructor is the Boolean object.
    QKObjectBase* holder = JS_ObjectOf(b->GetVarRefDirect(0));
    ASSERT_TRUE(holder);
    EXPECT_EQ(GetObject(holder, "constructor"), b);

    ASSERT_EQ(F_JS_ToObject(&out, &Str("ab")), JS_CONVERT_OK);
    EXPECT_TRUE(JS_ClassIs(JS_ObjectOf(&out), "String"));

    // before holds 3, so the check below shows that undefined and null fail without writing the
    // result.
    RValue before = RValue_MakeReal(3);
    EXPECT_EQ(F_JS_ToObject(&before, &Keep(RValue_MakeUndefined())), JS_CONVERT_FAILED);
    EXPECT_EQ(F_JS_ToObject(&before, &Keep(Null())), JS_CONVERT_FAILED);
    EXPECT_EQ(before.val, 3.0) << "left untouched";

    // NaN, the empty string, integer 0 and null are false. The text "0" and any object, even a
    // bare record, are true.
    EXPECT_FALSE(JS_ToBoolean(&Keep(RValue_MakeReal(kNaN))));
    EXPECT_FALSE(JS_ToBoolean(&Str("")));
    EXPECT_TRUE(JS_ToBoolean(&Str("0")));
    EXPECT_TRUE(JS_ToBoolean(&Keep(Obj(JS_NewObjectRecord()))));
    EXPECT_FALSE(JS_ToBoolean(&Keep(RValue_MakeInt64(0))));
    EXPECT_FALSE(JS_ToBoolean(&Keep(Null())));
}

TEST_F(JSConvert, PropertyDescriptors)
{
    // The getter is a native function returning g_answer; here it only needs to be callable.
    QKObjectBase* getter = JS_NewNativeFunction(F_Answer, 0, false);
    // Builds an ordinary object with one property per field and returns it through Keep, so each
    // case reads like a descriptor literal.
    auto descriptor = [&](std::vector<std::pair<const char*, RValue>> fields) -> RValue& {
        QKObjectBase* d = JS_NewOrdinaryObject();
        for (auto& f : fields) d->AddValue(f.first, &f.second, 7);
        return Keep(Obj(d));
    };
    RValue out = RValue_MakeUndefined();
    // These fail: a value that is not an object, a descriptor with both value and get, and a get
    // that is not callable.
    EXPECT_EQ(JS_ToPropertyDescriptor(&out, &Keep(RValue_MakeReal(1))), JS_CONVERT_FAILED);
    EXPECT_EQ(JS_ToPropertyDescriptor(&out, &descriptor({{"value", RValue_MakeReal(1)}, {"get", Obj(getter)}})),
              JS_CONVERT_FAILED);
    EXPECT_EQ(JS_ToPropertyDescriptor(&out, &descriptor({{"get", RValue_MakeReal(3)}})), JS_CONVERT_FAILED);

    // The value lands in out.val and the attributes that hold true become flags. "enumerable"
    // given the text "yes" counts as true, and configurable is absent so its flag stays clear.
    ASSERT_EQ(JS_ToPropertyDescriptor(&out, &descriptor({{"value", RValue_MakeReal(1)}, {"writable", RValue_MakeBool(true)},
                                                         {"enumerable", Str("yes")}})),
              JS_CONVERT_OK);
    EXPECT_EQ(out.val, 1.0);
    EXPECT_EQ(out.flags, JS_WRITABLE | JS_ENUMERABLE);

    ASSERT_EQ(JS_ToPropertyDescriptor(&out, &descriptor({{"get", RValue_MakeUndefined()}, {"configurable", RValue_MakeBool(true)}})),
              JS_CONVERT_OK);
    QKObjectBase* pair = JS_AccessorPairOf(&out);
    ASSERT_TRUE(pair);
    EXPECT_TRUE(JS_IsUnset(pair->GetVarRefDirect(0))) << "an undefined getter is absent";
    // Only configurable was given, so it is the accessor's only flag.
    EXPECT_EQ(out.flags, JS_CONFIGURABLE);

    // And back: the descriptor object of a data property and of an accessor.
    RValue data = RValue_MakeReal(5);
    // Converting back, a data property with writable and configurable set becomes an object with
    // value and three real booleans; enumerable is false because its flag is clear.
    data.flags = JS_WRITABLE | JS_CONFIGURABLE;
    RValue object = RValue_MakeUndefined();
    JS_FromPropertyDescriptor(&object, &data);
    QKObjectBase* d = JS_ObjectOf(&object);
    ASSERT_TRUE(d);
    EXPECT_EQ(Get(d, "value").val, 5.0);
    EXPECT_EQ(JS_Kind(&Get(d, "writable")), uint32_t(VALUE_BOOL));
    EXPECT_EQ(Get(d, "writable").val, 1.0);
    EXPECT_EQ(Get(d, "enumerable").val, 0.0);
    EXPECT_EQ(Get(d, "configurable").val, 1.0);
    RValue accessor = Obj(JS_CreateNativeAccessor(F_Answer, F_Answer));
    JS_FromPropertyDescriptor(&object, &accessor);
    d = JS_ObjectOf(&object);
    // An accessor converts to an object with a callable get and no writable property. Undefined
    // converts to undefined.
    EXPECT_TRUE(JS_IsCallable(&Get(d, "get")));
    EXPECT_TRUE(JS_IsUnset(&Get(d, "writable")));
    JS_FromPropertyDescriptor(&object, &Keep(RValue_MakeUndefined()));
    EXPECT_EQ(JS_Kind(&object), uint32_t(VALUE_UNDEFINED));
}

TEST_F(JSConvert, ParseIntAndParseFloat)
{
    struct {
        const char* text;
        double radix;  // NaN: no radix argument
        double value;
    } ints[] = {
        {"  -0x1A", kNaN, -26}, {"08", kNaN, 8},      {"z", 36, 35},      {"1", 37, kNaN},     {"1", 1, kNaN},
        {"0x10", 10, 0},        {"0x10", 16, 16},    {"\v5", kNaN, kNaN}, {"\t\n 12abc", kNaN, 12}, {"+7", kNaN, 7},
        {"ff", 16, 255},        {"0x", kNaN, kNaN},  {"", kNaN, kNaN},    {"4294967297", kNaN, 1},
    };
    // parseInt skips leading white space and a sign, reads 0x as hex when no radix or radix 16 is
    // given, and stops at the first character that is not a digit of the radix. So "0x10" in radix
    // 10 reads only "0", "08" is decimal 8, and "z" in radix 36 is 35. Radices 1 and 37 give NaN.
    for (const auto& c : ints) {
        std::vector<RValue> args{Str(c.text)};
        if (!std::isnan(c.radix)) args.push_back(RValue_MakeReal(c.radix));
        double d = Global(JS_Global_ParseInt, args);
        if (std::isnan(c.value))
            EXPECT_TRUE(std::isnan(d)) << c.text << " radix " << c.radix << " gave " << d;
        else
            EXPECT_EQ(d, c.value) << c.text << " radix " << c.radix;
    }
    // With no arguments at all parseInt gives NaN.
    EXPECT_TRUE(std::isnan(Global(JS_Global_ParseInt, {})));

    struct {
        const char* text;
        double value;
    } floats[] = {
        {"3.5e2abc", 350}, {"1e999", kNaN}, {"Infinity", kInf}, {"abc", kNaN}, {"  -2.5", -2.5}, {"1e-400", 0}, {"0x10", 16},
    };
    // parseFloat reads the longest numeric prefix: "3.5e2abc" is 350, and "1e-400" underflows to
    // 0.
    for (const auto& c : floats) {
        double d = Global(JS_Global_ParseFloat, {Str(c.text)});
        if (std::isnan(c.value))
            EXPECT_TRUE(std::isnan(d)) << c.text << " gave " << d;
        else
            EXPECT_EQ(d, c.value) << c.text;
    }

    // isNaN and isFinite convert their argument to a number first and return booleans. "x" is NaN,
    // "1e999" is infinite, and " 3 " is 3 after trimming.
    RValue r = CallRoutine(JS_Global_IsNaN, Global(), {Str("x")});
    EXPECT_EQ(JS_Kind(&r), uint32_t(VALUE_BOOL));
    EXPECT_EQ(r.val, 1.0);
    EXPECT_EQ(CallRoutine(JS_Global_IsFinite, Global(), {Str("1e999")}).val, 0.0);
    EXPECT_EQ(CallRoutine(JS_Global_IsFinite, Global(), {Str(" 3 ")}).val, 1.0);

    // A first argument that cannot become a string is a TypeError.
    EXPECT_EQ(Throws([&] { CallRoutine(JS_Global_ParseInt, Global(), {Obj(JS_NewObjectRecord())}); }),
              "TypeError: parseInt expects a string as the first argument");
    EXPECT_EQ(Throws([&] { CallRoutine(JS_Global_ParseFloat, Global(), {Obj(JS_NewObjectRecord())}); }),
              "TypeError: parseFloat expects a string as the first argument");
    // JS_Unimplemented, called with no arguments, throws a ReferenceError.
    EXPECT_EQ(Throws([&] { CallRoutine(JS_Unimplemented, Global()); }), "ReferenceError: unimplemented function");
}

}  // namespace
