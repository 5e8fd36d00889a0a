// Native library functions defined at run time: where libraries are found,
// the call shapes (every mixed shape of up to 4 arguments, 5 to 16 reals),
// text and pointer arguments, text results, freeing a library, the -ext
// switch and the callbacks handed to a RegisterCallbacks function.

#include <cstring>

#include "Files/IO/IO_Async.h"
#include "Files/Support/DS_Map.h"
#include "Files/Support/DS_Values.h"
#include "extension_test_support.h"

namespace {

class External : public ExtensionTest {
protected:
    // argc defaults to the number of text flags (-2 means "use the size"). This lets a test
    // declare a count that disagrees with the flags. The returned index is the definition's slot,
    // or -1 if the definition is refused.
    int Define(const std::string& library, const std::string& symbol, const std::vector<int32_t>& textFlags,
               bool resultText = false, int argc = -2)
    {
        if (argc == -2) argc = int(textFlags.size());
        return ExternalDefine(library.c_str(), symbol.c_str(), 0, argc, textFlags.data(), resultText ? 1 : 0);
    }
    // The result of a call as Show gives it.
    std::string Call(int index, std::vector<RValue> args)
    {
        // The result is preset to 12345, so a call that leaves it unset would show that number.
        // Calls that cannot happen show "0" instead.
        RValue result = RValue_MakeReal(12345);
        ExternalCall(index, int(args.size()), args.data(), &result);
        std::string shown = Show(result);
        RValue_Release(&result);
        for (RValue& a : args) RValue_Release(&a);
        return shown;
    }
    static int Count(const std::string& text, const std::string& part)
    {
        int n = 0;
        // Searching again from at + 1 counts overlapping occurrences as well as separate ones.
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
        return n;
    }
};

// Every shape of 0 to 4 arguments, each real or text, is tried with both a real and a text result.
// The symbol spells out the shape. For example, a real result with n = 3 and mask 5 (binary 101)
// gives "shape_d_tdt": arguments 0 and 2 are text and argument 1 is real.
TEST_F(External, EveryMixedShapeGetsItsArgumentsInOrder)
{
    RunnerTest::ExtensionTestLibCopy lib(BesideExecutable("shapes.so"));
    for (int text = 0; text < 2; ++text) {
        for (int n = 0; n <= 4; ++n) {
            for (int mask = 0; mask < (1 << n); ++mask) {
                std::string symbol = std::string("shape_") + (text ? "t" : "d");
                std::vector<int32_t> flags;
                std::vector<RValue> args;
                if (n) symbol += "_";
                for (int k = 0; k < n; ++k) {
                    bool t = (mask >> k) & 1;
                    symbol += t ? "t" : "d";
                    flags.push_back(t);
                    // Text arguments carry "argK" and real arguments 1.5 + k. Each position
                    // therefore holds a distinct value, and any swap in order would be seen.
                    args.push_back(t ? Str(("arg" + std::to_string(k)).c_str()) : RValue_MakeReal(1.5 + k));
                }
                int index = Define("shapes.so", symbol, flags, text);
                ASSERT_GE(index, 0) << symbol;
                std::string result = Call(index, args);
                // Shapes with a real result answer 100 + n, and shapes with a text result answer
                // "shape".
                EXPECT_EQ(result, text ? "\"shape\"" : std::to_string(100 + n)) << symbol;
                const ExtensionTestLibState& s = lib.State();
                EXPECT_STREQ(s.symbol, symbol.c_str());
                ASSERT_EQ(s.argc, n) << symbol;
                for (int k = 0; k < n; ++k) {
                    if ((mask >> k) & 1) {
                        EXPECT_EQ(s.kinds[k], 't') << symbol << " argument " << k;
                        EXPECT_EQ(std::string(s.texts[k]), "arg" + std::to_string(k)) << symbol;
                    } else {
                        EXPECT_EQ(s.kinds[k], 'd') << symbol << " argument " << k;
                        EXPECT_EQ(s.reals[k], 1.5 + k) << symbol;
                    }
                }
            }
        }
    }
    // Each result kind covers 1 + 2 + 4 + 8 + 16 = 31 shapes, so two result kinds make 62 calls.
    EXPECT_EQ(lib.State().calls, 62);
}

TEST_F(External, FiveToSixteenRealsAndTheirLimits)
{
    RunnerTest::ExtensionTestLibCopy lib(BesideExecutable("reals.so"));
    for (int n = 5; n <= 16; ++n) {
        for (int text = 0; text < 2; ++text) {
            std::string symbol = (text ? "realstext" : "reals") + std::to_string(n);
            int index = Define("reals.so", symbol, std::vector<int32_t>(size_t(n), 0), text);
            ASSERT_GE(index, 0) << symbol;
            std::vector<RValue> args;
            // The values k × 2.25 − 3 (−3, −0.75, 1.5, …) are exact in binary, so exact equality
            // on the received reals is reliable.
            for (int k = 0; k < n; ++k) args.push_back(RValue_MakeReal(k * 2.25 - 3));
            EXPECT_EQ(Call(index, args), text ? "\"reals\"" : std::to_string(100 + n)) << symbol;
            ASSERT_EQ(lib.State().argc, n);
            for (int k = 0; k < n; ++k) EXPECT_EQ(lib.State().reals[k], k * 2.25 - 3) << symbol << " " << k;
        }
    }
    std::vector<int32_t> fiveWithText = {0, 0, 1, 0, 0};
    // reals5 exists in the library but is refused here. With more than four arguments, one text
    // flag is enough to reject the definition.
    EXPECT_EQ(Define("reals.so", "reals5", fiveWithText), -1) << "more than 4 arguments take reals only";
    EXPECT_EQ(Define("reals.so", "reals16", std::vector<int32_t>(17, 0)), -1) << "at most 16 arguments";
    // 12 counts times 2 result kinds gives the 24 definitions from the loop. The two refused
    // definitions did not take a slot.
    EXPECT_EQ(External_GetCount(), 24) << "refused definitions add nothing";
}

TEST_F(External, TextAndPointerArgumentsAndTextResults)
{
    RunnerTest::ExtensionTestLibCopy lib(BesideExecutable("texts.so"));
    int length = Define("texts.so", "tl_length", {1});
    int concat = Define("texts.so", "tl_concat", {1, 1}, true);
    int nothing = Define("texts.so", "tl_null_text", {}, true);
    int add = Define("texts.so", "tl_add", {0, 0});
    ASSERT_GE(length, 0);
    EXPECT_EQ(Call(length, {Str("four")}), "4");
    // tl_length answers -1 when it receives a null pointer, so this result shows that a real given
    // for a text parameter arrives as null.
    EXPECT_EQ(Call(length, {RValue_MakeReal(3)}), "-1") << "a real given as text arrives as a null pointer";
    char raw[] = "pointer!";
    EXPECT_EQ(Call(length, {RValue_MakePtr(raw)}), "8") << "a pointer value passes its pointer";
    EXPECT_EQ(Call(concat, {Str("ab"), Str("cd")}), "\"abcd\"");
    EXPECT_EQ(Call(nothing, {}), "\"\"") << "a null text result is a string without text";
    EXPECT_EQ(Call(add, {RValue_MakeReal(0.25), RValue_MakeReal(2)}), "2.25");
    // A value of another kind passes its payload bits.
    RValue i32 = RValue_MakeInt32(0);
    // The int32 value 0 arrives where a real is expected and is read as 0, so 0 + 1 gives 1.
    EXPECT_EQ(Call(add, {i32, RValue_MakeReal(1)}), "1");
}

TEST_F(External, CallsThatCannotHappenGiveRealZero)
{
    RunnerTest::ExtensionTestLibCopy lib(BesideExecutable("calls.so"));
    int times = Define("calls.so", "tl_times10", {0});
    ASSERT_GE(times, 0);
    // The counters are reset so that calls == 0 afterwards proves none of the three refused calls
    // entered the library.
    lib.Reset();
    EXPECT_EQ(Call(times, {RValue_MakeReal(1), RValue_MakeReal(2)}), "0") << "a count other than the defined one";
    EXPECT_EQ(Call(times + 1, {RValue_MakeReal(1)}), "0") << "an index outside the table";
    EXPECT_EQ(Call(-1, {}), "0");
    EXPECT_EQ(lib.State().calls, 0);
    EXPECT_EQ(Call(times, {RValue_MakeReal(4)}), "40");
    EXPECT_EQ(Define("calls.so", "no_such_symbol", {}), -1) << "a missing symbol defines nothing";
}

// The search order is save area, then bundle, then the executable's directory. Each definition
// follows placing a copy at a place higher in that order, so the chosen path moves up each time.
TEST_F(External, LibrariesAreFoundInTheSaveAreaTheBundleOrBesideTheExecutable)
{
    RunnerTest::ExtensionTestLibCopy beside(BesideExecutable("where.so"));
    int a = Define("where.so", "tl_minus_one", {});
    ASSERT_GE(a, 0);
    EXPECT_EQ(std::string(External_GetPath(a)), exeDir + "/where.so");

    RunnerTest::ExtensionTestLibCopy bundled(area.bundle + "/where.so");
    int b = Define("where.so", "tl_minus_one", {});
    EXPECT_EQ(std::string(External_GetPath(b)), area.bundle + "/where.so") << "the bundle before the executable";

    RunnerTest::ExtensionTestLibCopy saved(area.SavePath("where.so"));
    int c = Define("where.so", "tl_minus_one", {});
    EXPECT_EQ(std::string(External_GetPath(c)), area.SavePath("where.so")) << "the save area first";
    EXPECT_EQ(Call(c, {}), "-1");
    EXPECT_TRUE(saved.Loaded());
}

TEST_F(External, ANameThatCannotBeOpenedTriesItsSoForms)
{
    RunnerTest::ExtensionTestLibCopy lib(BesideExecutable("libmylib.so"));
    const std::string name = "mylib.dll";
    int first = Define(name, "tl_minus_one", {});
    ASSERT_GE(first, 0);
    EXPECT_EQ(std::string(External_GetPath(first)), exeDir + "/libmylib.so");
    // "mylib.dll" fails beside the executable, then "mylib.so" fails, and only "libmylib.so"
    // opens. That gives exactly two load errors, and the caller's name string is left unchanged.
    EXPECT_NE(Console().find("error trying to load " + exeDir + "/mylib.dll - "), std::string::npos);
    EXPECT_NE(Console().find("error trying to load " + exeDir + "/mylib.so - "), std::string::npos);
    EXPECT_EQ(Count(Console(), "error trying to load"), 2);
    EXPECT_EQ(name, "mylib.dll");

    // The second function of the same file goes the same way and shares the
    // library.
    int second = Define(name, "tl_times10", {0});
    EXPECT_EQ(std::string(External_GetPath(second)), exeDir + "/libmylib.so");
    EXPECT_EQ(Call(second, {RValue_MakeReal(2)}), "20");

    console.Clear();
    // A name with no '.' has no other forms to try. The single failure leaves the definition
    // refused with -1.
    EXPECT_EQ(Define("nodot", "tl_minus_one", {}), -1);
    EXPECT_EQ(Count(Console(), "error trying to load"), 1) << "a name without '.' is tried once";
}

TEST_F(External, FreeingALibraryDisablesEveryFunctionOfIt)
{
    RunnerTest::ExtensionTestLibCopy lib(BesideExecutable("freed.so"));
    int minus = Define("freed.so", "tl_minus_one", {});
    int times = Define("freed.so", "tl_times10", {0});
    ASSERT_GE(times, 0);
    // External_Free matches the path the library was opened under. A plain file name matches
    // nothing, and the function still runs afterwards.
    External_Free("freed.so");
    EXPECT_EQ(Call(minus, {}), "-1") << "the plain name is not the path the library was opened under";
    // Freeing by the opened path closes the library. Every function defined from it then answers 0
    // instead of calling into freed code.
    External_Free(External_GetPath(minus));
    EXPECT_EQ(Call(minus, {}), "0");
    EXPECT_EQ(Call(times, {RValue_MakeReal(3)}), "0");
    EXPECT_FALSE(lib.Loaded()) << "the library was closed";

    // A new definition after the free opens the library again, and its function runs normally.
    int again = Define("freed.so", "tl_times10", {0});
    EXPECT_EQ(Call(again, {RValue_MakeReal(3)}), "30") << "a later definition opens it anew";
}

TEST_F(External, RegisterCallbacksGetsTheFourCallbacksEvenWithCallsSwitchedOff)
{
    RunnerTest::ExtensionTestLibCopy lib(BesideExecutable("callbacks.so"));
    // With calls switched off, a defined symbol whose name contains RegisterCallbacks is still
    // called once. It receives the four callback pointers in the order checked below.
    g_ExternalCallsOff = true;
    ASSERT_GE(Define("callbacks.so", "myRegisterCallbacksToo", {}), 0);
    ExtensionTestLibState& s = lib.State();
    EXPECT_EQ(s.registerCalls, 1) << "a name that contains RegisterCallbacks";
    EXPECT_EQ(s.callbacks[0], reinterpret_cast<void*>(&AsyncEvent_PostMap));
    EXPECT_EQ(s.callbacks[1], reinterpret_cast<void*>(&DsMap_CreateFromEntries));
    EXPECT_EQ(s.callbacks[2], reinterpret_cast<void*>(&DsMap_AddKeyReal));
    EXPECT_EQ(s.callbacks[3], reinterpret_cast<void*>(&DsMap_AddKeyString));
    int post = Define("callbacks.so", "tl_post_map", {0, 0});
    // While calls are off, the call answers 0 and posts nothing, so the async request list stays
    // empty.
    EXPECT_EQ(Call(post, {RValue_MakeReal(8), RValue_MakeReal(70)}), "0") << "-ext: calls do nothing";
    EXPECT_EQ(AsyncRequestList, nullptr);

    // With calls on, the library builds a map and posts it.
    g_ExternalCallsOff = false;
    // The call's result is the id of the request the library posted, and it is checked against
    // m_id.
    std::string id = Call(post, {RValue_MakeReal(8), RValue_MakeReal(70)});
    ASSERT_NE(AsyncRequestList, nullptr);
    int map = -1;
    // The request's result callback hands back the map index and answers 70, the second argument.
    // The map holds the first argument, 8, and its half, 4.
    EXPECT_EQ(AsyncRequestList->m_pResult(AsyncRequestList, AsyncRequestList->m_pUserData, &map), 70);
    EXPECT_EQ(std::to_string(AsyncRequestList->m_id), id);
    EXPECT_EQ(RunnerTest::MapEntryText(map, "kind"), "test");
    EXPECT_EQ(RunnerTest::MapEntryText(map, "value"), "8");
    EXPECT_EQ(RunnerTest::MapEntryText(map, "half"), "4");
    EXPECT_EQ(RunnerTest::MapEntryText(map, "extra"), "added");
    // Destroys the map and frees all requests and data structures, so that later tests start with
    // empty lists.
    DsMap_Destroy(map);
    AsyncRequest_FreeAll();
    Ds_FreeAll();
}

}  // namespace
