#pragma once
// Calling built-ins by name as the call bridge does: the maths and date
// groups are registered afresh for every test, the result starts undefined,
// arguments are copies (an array argument shares the caller's record) and are
// released after the call.  The fixture checks that every memory-manager
// block taken is given back.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/value_test_support.h"
#include "Files/Function/Function_Date.h"
#include "Files/Function/Function_Maths.h"
#include "Files/State/Run_Globals.h"

// One argument: a real, a text (made into a new string) or a value.  A value
// is kept as its 16 bytes, borrowed: a string or array in it belongs to the
// caller, who keeps it alive until the call.
struct Arg {
    enum Kind { REAL, TEXT, VALUE } kind;
    double real = 0;
    std::string text;
    RValue value = RValue_MakeUndefined();

    Arg(double d) : kind(REAL), real(d) {}
    Arg(int i) : kind(REAL), real(i) {}
    Arg(const char* t) : kind(TEXT), text(t) {}
    Arg(const std::string& t) : kind(TEXT), text(t) {}
    Arg(const RValue& v) : kind(VALUE), value(v) {}
};

// The result of a call; released when it goes.
struct Result {
    RValue v;
    Result() : v(RValue_MakeUndefined()) {}
    ~Result() { RValue_Release(&v); }
    Result(const Result&) = delete;
    Result& operator=(const Result&) = delete;
    Result(Result&& o) noexcept
    {
        RValue_Move(&v, &o.v);
    }
    uint32_t Kind() const { return v.kind & KIND_MASK; }
    double Real() const { return v.val; }
    std::string Text() const
    {
        if ((v.kind & KIND_MASK) != VALUE_STRING || !v.pRefString || !v.pRefString->m_pString) return "<not a string>";
        return v.pRefString->m_pString;
    }
};

inline BuiltinRoutine FindBuiltin(const char* name)
{
    int id = -1;
    if (!Code_Function_Find(name, &id)) return nullptr;
    const char* n = nullptr;
    BuiltinRoutine routine = nullptr;
    int argc = 0;
    Code_Function_GetEntry(id, &n, &routine, &argc);
    return routine;
}

inline Result Call(const char* name, const std::vector<Arg>& args = {})
{
    Result r;
    BuiltinRoutine routine = FindBuiltin(name);
    EXPECT_NE(routine, nullptr) << name << " is not registered";
    if (!routine) return r;
    std::vector<RValue> values(args.size());
    for (size_t i = 0; i < args.size(); ++i) {
        const Arg& a = args[i];
        if (a.kind == Arg::REAL)
            values[i] = RValue_MakeReal(a.real);
        else if (a.kind == Arg::TEXT)
            values[i] = Str(a.text.c_str());
        else
            RValue_Copy(&values[i], &a.value);
    }
    g_CurrentBuiltinName = name;
    routine(&r.v, nullptr, nullptr, int(args.size()), values.empty() ? nullptr : values.data());
    g_CurrentBuiltinName = "";
    for (RValue& v : values) RValue_Release(&v);
    return r;
}

inline double CallReal(const char* name, const std::vector<Arg>& args = {})
{
    Result r = Call(name, args);
    EXPECT_EQ(r.Kind(), uint32_t(VALUE_REAL)) << name;
    return r.Real();
}

inline std::string CallText(const char* name, const std::vector<Arg>& args = {})
{
    Result r = Call(name, args);
    return r.Text();
}

// Expects the registry to hold exactly these built-ins, in this order, with
// these registered argument counts (and a routine each).
inline void ExpectRegistered(const std::vector<std::pair<std::string, int>>& expected)
{
    ASSERT_EQ(Code_Function_Count(), int(expected.size()));
    for (int i = 0; i < Code_Function_Count(); ++i) {
        const char* name = nullptr;
        BuiltinRoutine routine = nullptr;
        int argc = 0;
        Code_Function_GetEntry(i, &name, &routine, &argc);
        EXPECT_EQ(name, expected[size_t(i)].first) << i;
        EXPECT_EQ(argc, expected[size_t(i)].second) << name;
        EXPECT_NE(routine, nullptr) << name;
    }
}

inline void ReleaseLastError()
{
    if (g_pLastError) RefString_Release(g_pLastError);
    g_pLastError = nullptr;
}

class BuiltinTest : public ValueTest {
protected:
    void SetUp() override
    {
        Code_Function_Free();
        InitMathFunctions();
        InitDateFunctions();
        ReleaseLastError();
        g_ErrorEnding = false;
        g_ShowErrors = false;
        New_Room = ROOM_CHANGE_NONE;
        ValueTest::SetUp();
    }
    void TearDown() override
    {
        ReleaseLastError();
        ValueTest::TearDown();
        Code_Function_Free();
    }
};

// Runs the statement with the console captured; gives what it printed.
template <class F>
std::string Printed(F f)
{
    testing::internal::CaptureStdout();
    f();
    return testing::internal::GetCapturedStdout();
}
