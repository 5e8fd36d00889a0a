#pragma once
// Helpers of the list, stack, queue, grid and priority-queue tests: values
// shown as short texts, built-ins called for their effect, the bad-id report
// taken, and stream forms built byte by byte.

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "Files/Code/Code_Error.h"
#include "Files/Support/CStream.h"
#include "ds_test_support.h"

// A value as a short text: 1.5, "abc", "<no text>", undefined, i32:3,
// i64:3, bool:1, array[n], kind:N; marks are shown as a prefix.
inline std::string Show(const RValue& v)
{
    std::string mark;
    if (v.kind & DS_MARK_MAP) mark += "map:";
    if (v.kind & DS_MARK_LIST) mark += "list:";
    char buf[64];
    switch (v.kind & KIND_MASK) {
    case VALUE_REAL:
        snprintf(buf, sizeof buf, "%.10g", v.val);
        return mark + buf;
    case VALUE_STRING:
        if (!v.pRefString || !v.pRefString->m_pString) return mark + "\"<no text>\"";
        return mark + "\"" + v.pRefString->m_pString + "\"";
    case VALUE_UNDEFINED:
        return mark + "undefined";
    case VALUE_INT32:
        return mark + "i32:" + std::to_string(v.v32);
    case VALUE_INT64:
        return mark + "i64:" + std::to_string(v.v64);
    case VALUE_BOOL:
        return mark + "bool:" + std::to_string(int(v.val));
    case VALUE_ARRAY:
        return mark + "array[" + std::to_string(v.pRefArray ? v.pRefArray->m_rowCount : 0) + "]";
    default:
        return mark + "kind:" + std::to_string(v.kind & KIND_MASK);
    }
}

// Shows a result and releases it.
inline std::string ShowResult(RValue r)
{
    std::string s = Show(r);
    RValue_Release(&r);
    return s;
}

// Calls a built-in for its result as a short text.
inline std::string CallShow(const char* name, std::initializer_list<RValue> args = {})
{
    return ShowResult(Call(name, args));
}

// Calls a built-in for its effect.
inline void Do(const char* name, std::initializer_list<RValue> args = {})
{
    RValue r = Call(name, args);
    RValue_Release(&r);
}

// Whether an error was reported since the last call (and forgets it).
inline bool TakeReport()
{
    bool reported = g_ErrorOccurred;
    ClearLastError();
    return reported;
}

// The text of a write built-in.
inline std::string Written(const char* name, int id)
{
    RValue text = Call(name, {R(id)});
    std::string out = TextOfString(text);
    RValue_Release(&text);
    return out;
}

// Calls a read built-in with a text (and the legacy flag when given).
inline void ReadText(const char* name, int id, const std::string& text, const RValue* legacy = nullptr)
{
    if (legacy)
        Do(name, {R(id), Str(text.c_str()), *legacy});
    else
        Do(name, {R(id), Str(text.c_str())});
}

// Stream forms built by hand, as hex text.
inline std::string HexBytes(const void* bytes, size_t n)
{
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    const uint8_t* p = static_cast<const uint8_t*>(bytes);
    for (size_t i = 0; i < n; ++i) {
        out += digits[p[i] >> 4];
        out += digits[p[i] & 15];
    }
    return out;
}
inline std::string HexInt(int32_t v) { return HexBytes(&v, 4); }
inline std::string HexReal(double d) { return HexInt(VALUE_REAL) + HexBytes(&d, 8); }
inline std::string HexString(const char* text)
{
    return HexInt(VALUE_STRING) + HexInt(int32_t(strlen(text))) + HexBytes(text, strlen(text));
}

// The container tests reset what a fatal report leaves behind.
class DsContainerTest : public DsTest {
protected:
    void TearDown() override
    {
        g_ErrorEnding = false;
        DsTest::TearDown();
    }
};
