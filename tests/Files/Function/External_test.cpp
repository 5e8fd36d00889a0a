// The external library built-ins over the external function table: the
// checks of external_define in their order, the numbered forms, calls by id,
// freeing, the -ext switch, and the library lookup through the built-in.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Files/Code/Code_Function.h"
#include "Files/Function/Function_Misc.h"
#include "Files/IO/IO_Async.h"
#include "tests/Files/Extension/extension_test_support.h"

namespace {

class ExternalBuiltins : public ExtensionTest {
protected:
    // The registry is made before the fixture counts the memory blocks and
    // freed after it checks them.
    void SetUp() override
    {
        if (g_pLastError) RefString_Release(g_pLastError);
        g_pLastError = nullptr;
        g_SteamMode = false;
        g_ShowErrors = false;
        g_Headless = true;
        Code_Function_Free();
        InitMiscFunctions();
        ExtensionTest::SetUp();
    }
    void TearDown() override
    {
        ExtensionTest::TearDown();
        Code_Function_Free();
    }

    // Calls the built-in with these values (texts become strings); the
    // result as Show gives it.
    std::string Call(const char* name, std::vector<RValue> args)
    {
        int id = -1;
        EXPECT_TRUE(Code_Function_Find(name, &id)) << name;
        const char* n = nullptr;
        BuiltinRoutine routine = nullptr;
        int argc = 0;
        Code_Function_GetEntry(id, &n, &routine, &argc);
        RValue result = RValue_MakeReal(12345);
        g_CurrentBuiltinName = name;
        routine(&result, nullptr, nullptr, int(args.size()), args.empty() ? nullptr : args.data());
        std::string shown = Show(result);
        RValue_Release(&result);
        for (RValue& a : args) RValue_Release(&a);
        return shown;
    }
    static RValue R(double d) { return RValue_MakeReal(d); }
    static int Count(const std::string& text, const std::string& part)
    {
        int n = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
        return n;
    }
};

TEST_F(ExternalBuiltins, DefineChecksInTheirOrder)
{
    RunnerTest::ExtensionTestLibCopy lib(BesideExecutable("checks.so"));
    struct Case {
        std::vector<double> tail;  // after library and function: call type, result type, n, types...
        const char* message;
    };
    const std::vector<Case> cases = {
        {{0, 0}, "Wrong number of arguments to external_define()"},            // fewer than 5
        {{0, 0, 2, 0}, "Wrong number of arguments to external_define()"},      // n + 5 != count
        {{0, 0, 17, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "DLL functions can have at most 16 arguments"},
        {{0, 0, 5, 0, 0, 0, 0, 1}, "DLL functions with more than 4 arguments cannot have string arguments"},
        {{0, 0, 1, 0}, "Error defining an external function."},                // no such symbol
    };
    for (const Case& c : cases) {
        std::vector<RValue> args = {Str("checks.so"), Str("no_such_symbol")};
        for (double d : c.tail) args.push_back(R(d));
        console.Clear();
        EXPECT_EQ(Call("external_define", args), "-1") << c.message;
        EXPECT_EQ(Count(Console(), c.message), 1) << Console();
    }
    // Sixteen reals pass the checks and define the function.
    std::vector<RValue> args = {Str("checks.so"), Str("reals16"), R(0), R(0), R(16)};
    for (int i = 0; i < 16; ++i) args.push_back(R(0));
    std::string id = Call("external_define", args);
    EXPECT_NE(id, "-1");
    std::vector<RValue> call = {R(std::stod(id))};
    for (int i = 0; i < 16; ++i) call.push_back(R(i + 1));
    EXPECT_EQ(Call("external_call", call), "116");
    EXPECT_EQ(lib.State().argc, 16);
    EXPECT_EQ(lib.State().reals[15], 16.0);
}

TEST_F(ExternalBuiltins, NameFallbacksThroughTheBuiltin)
{
    RunnerTest::ExtensionTestLibCopy lib(BesideExecutable("libmylib.so"));
    std::string id = Call("external_define", {Str("mylib.dll"), Str("tl_add"), R(0), R(0), R(2), R(0), R(0)});
    EXPECT_EQ(id, "0");
    EXPECT_EQ(Count(Console(), "error trying to load"), 2) << Console();
    // The caller's name is kept: a second function of the same file.
    EXPECT_EQ(Call("external_define1", {Str("mylib.dll"), Str("tl_times10"), R(0), R(0)}), "1");
    EXPECT_EQ(Count(Console(), "error trying to load"), 4);
    EXPECT_EQ(Call("external_call", {R(0), R(1.5), R(2)}), "3.5");
    EXPECT_EQ(Call("external_call1", {R(1), R(4)}), "40");
    // Another count, a negative id, an id nobody defined.
    EXPECT_EQ(Call("external_call", {R(0), R(1)}), "0");
    EXPECT_EQ(Call("external_call", {R(-1), R(1), R(2)}), "-1");
    EXPECT_EQ(Call("external_call", {R(9), R(1), R(2)}), "0");
    // More than 16 arguments never match.
    std::vector<RValue> many = {R(0)};
    for (int i = 0; i < 17; ++i) many.push_back(R(i));
    EXPECT_EQ(Call("external_call", many), "0");
    // -ext: every call gives real 0.
    g_ExternalCallsOff = true;
    EXPECT_EQ(Call("external_call", {R(0), R(1.5), R(2)}), "0");
    g_ExternalCallsOff = false;
    // Freed by its resolved path: both functions give 0.
    Call("external_free", {Str(External_GetPath(0))});
    EXPECT_EQ(Call("external_call", {R(0), R(1.5), R(2)}), "0");
    EXPECT_EQ(Call("external_call1", {R(1), R(4)}), "0");
}

TEST_F(ExternalBuiltins, TextsAndCallbacks)
{
    RunnerTest::ExtensionTestLibCopy lib(BesideExecutable("texts.so"));
    std::string concat = Call("external_define2", {Str("texts.so"), Str("tl_concat"), R(1), R(1), R(1)});
    ASSERT_NE(concat, "-1");
    EXPECT_EQ(Call("external_call2", {R(std::stod(concat)), Str("ab"), Str("cd")}), "\"abcd\"");
    std::string none = Call("external_define0", {Str("texts.so"), Str("tl_null_text"), R(1)});
    EXPECT_EQ(Call("external_call0", {R(std::stod(none))}), "\"\"") << "a null text reads as the empty string";
    std::string reals = Call("external_define5", {Str("texts.so"), Str("reals5"), R(0)});
    EXPECT_NE(reals, "-1");
    Call("external_define0", {Str("texts.so"), Str("tl_RegisterCallbacks"), R(0)});
    EXPECT_EQ(lib.State().registerCalls, 1);
    EXPECT_EQ(lib.State().callbacks[0], reinterpret_cast<void*>(&AsyncEvent_PostMap));
}

}  // namespace
