#pragma once
// Helpers of the value tests: a fixture that checks that every test gives
// back every memory-manager block it took (a leak shows as more blocks handed
// out, a double free as fewer: pooled blocks are invisible to AddressSanitizer),
// makers of strings and arrays, and the matcher of fatal script errors.

#include <gtest/gtest.h>
#include <unistd.h>

#include <initializer_list>
#include <string>

#include "Files/Code/Code_Error.h"
#include "Files/Code/RValue.h"
#include "Files/Code/RValue_Array.h"
#include "Files/Code/RValue_Convert.h"
#include "Files/State/Runner_Globals.h"
#include "memory_test_support.h"

class ValueTest : public testing::Test {
protected:
    void SetUp() override
    {
        g_Headless = true;
        g_ErrorSilent = false;
        g_RunFailed = false;
        Access_ClearFlags();
        m_before = TakeMemorySnapshot();
    }
    void TearDown() override
    {
        g_ErrorSilent = false;
        ExpectSameBlocks(m_before, TakeMemorySnapshot());
    }
    MemorySnapshot m_before;
};

// Errors are caught quietly for the scope: ScriptError returns and records
// that it was raised.
struct SilentErrors {
    SilentErrors()
    {
        g_ErrorSilent = true;
        g_RunFailed = false;
    }
    ~SilentErrors() { g_ErrorSilent = false; }
    bool Raised() const { return g_RunFailed; }
};

inline RValue Str(const char* text)
{
    RValue v = RValue_MakeUndefined();
    RValue_SetString(&v, text);
    return v;
}

// A one-row array of reals, owned by `into`.
inline void MakeRow(RValue* into, std::initializer_list<double> items)
{
    int i = 0;
    for (double d : items) {
        RValue x = RValue_MakeReal(d);
        RValue_SetWithIndex(into, &x, i++);
    }
}

inline std::string TextOf(const RValue& v)
{
    TextBuilder b = {nullptr, 0, 0};
    TextBuilder_AppendValue(&b, &v);
    std::string s = TextBuilder_Text(&b);
    TextBuilder_Free(&b);
    return s;
}

inline std::string RegexEscape(const std::string& s)
{
    std::string out;
    for (char c : s) {
        if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos) out += '\\';
        out += c;
    }
    return out;
}

// The statement ends the process with a fatal report of exactly this message
// (the report puts the message after three line breaks and ends it with one).
#define EXPECT_SCRIPT_ERROR(statement, message)                                                  \
    EXPECT_EXIT(                                                                                 \
        {                                                                                        \
            dup2(2, 1);                                                                          \
            statement;                                                                           \
        },                                                                                       \
        testing::ExitedWithCode(1), "\n\n\n" + RegexEscape(message) + "\n")
