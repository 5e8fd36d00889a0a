#pragma once
// Helpers of the data-structure tests: a fixture that registers the
// data-structure built-ins, starts with empty pools and checks that every
// memory-manager block taken during the test is given back; calls of
// built-ins by their registered names; makers of values.

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/RValue.h"
#include "Files/Code/value_test_support.h"
#include "Files/Support/DS_Values.h"
#include "Files/Support/Json_Convert.h"

inline void ClearLastError()
{
    if (g_pLastError) RefString_Release(g_pLastError);
    g_pLastError = nullptr;
    g_ErrorOccurred = false;
}

class DsTest : public ValueTest {
protected:
    void SetUp() override
    {
        Ds_FreeAll();
        Code_Function_Free();
        InitDSFunctions();
        DsPrecision = 1e-08;
        ClearLastError();
        ValueTest::SetUp();
    }
    void TearDown() override
    {
        Ds_FreeAll();
        ClearLastError();
        ValueTest::TearDown();
        Code_Function_Free();
        DsPrecision = 1e-08;
    }
};

inline BuiltinRoutine Routine(const char* name)
{
    int id = -1;
    if (!Code_Function_Find(name, &id) || id < 0 || id >= FUNCTION_ID_SCRIPT) return nullptr;
    const char* n = nullptr;
    BuiltinRoutine r = nullptr;
    int argc = 0;
    Code_Function_GetEntry(id, &n, &r, &argc);
    return r;
}

// Calls a registered built-in with arguments it may change in place; the
// result starts as real 0, as the bytecode engine prepares it.  The caller
// releases the result.
inline RValue CallWith(const char* name, RValue* args, int argc)
{
    RValue result = RValue_MakeReal(0.0);
    BuiltinRoutine r = Routine(name);
    EXPECT_NE(r, nullptr) << name << " is not registered";
    if (r) r(&result, nullptr, nullptr, argc, args);
    return result;
}

// Calls with arguments that the call owns and releases afterwards.
inline RValue Call(const char* name, std::initializer_list<RValue> args = {})
{
    std::vector<RValue> a(args);
    RValue result = CallWith(name, a.data(), int(a.size()));
    for (RValue& v : a) RValue_Release(&v);
    return result;
}

// The result as a real (it must be one); released.
inline double CallReal(const char* name, std::initializer_list<RValue> args = {})
{
    RValue r = Call(name, args);
    EXPECT_EQ(r.kind, uint32_t(VALUE_REAL)) << name;
    double d = (r.kind & KIND_MASK) == VALUE_REAL ? r.val : -999.0;
    RValue_Release(&r);
    return d;
}

inline RValue R(double d) { return RValue_MakeReal(d); }

// The JSON text of a map ("<no text>" when the id names no map).
inline std::string MapJson(int mapId)
{
    char* text = nullptr;
    DsMap_ToJsonText(mapId, &text);
    std::string s = text ? text : "<no text>";
    MEM_FREE(text);
    return s;
}

// The text of a string value ("<no text>" for a string without one).
inline std::string TextOfString(const RValue& v)
{
    if ((v.kind & KIND_MASK) != VALUE_STRING) return "<not a string>";
    if (!v.pRefString || !v.pRefString->m_pString) return "<no text>";
    return v.pRefString->m_pString;
}
