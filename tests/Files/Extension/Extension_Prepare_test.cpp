// Preparing the packages: the id tables, the maker's own package, constants,
// library definitions, the name and argument-count queries, calls by id, and
// the initialisation and finalisation functions.

#include "Files/Code/Code_Constant.h"
#include "Files/Code/Code_Function.h"
#include "extension_test_support.h"

namespace {

class ExtensionPrepare : public ExtensionTest {
protected:
    // The result starts at a chosen value, so a call that leaves it alone shows that value (12345
    // unless given). The result and every argument are released after the result is rendered to
    // text. Through `ok`, the caller learns whether Extension_Call reported the id as handled.
    std::string CallId(int id, std::vector<RValue> args, RValue start = RValue_MakeReal(12345), bool* ok = nullptr)
    {
        RValue result = start;
        bool called = Extension_Call(id, int(args.size()), args.data(), &result);
        if (ok) *ok = called;
        std::string shown = Show(result);
        RValue_Release(&result);
        for (RValue& a : args) RValue_Release(&a);
        return shown;
    }
};

TEST_F(ExtensionPrepare, WithoutPackagesNothingIsFound)
{
    ASSERT_TRUE(Load(std::vector<gdw::ExtensionPackage>{}));
    ASSERT_TRUE(Extension_Prepare());
    // A maximum id of 0 still gives tables of one entry, covering id 0, as the next check shows.
    EXPECT_EQ(extensionMaxFunctionId, 0);
    EXPECT_EQ(extensionExternalIndex[0], -1) << "one entry per table";
    EXPECT_EQ(Extension_FindFunction("anything"), -1);
    // -100 is the answer for any id with no function behind it. That includes id 0 here, even
    // though it lies inside the tables.
    EXPECT_EQ(Extension_GetArgCount(0), -100);
    EXPECT_EQ(Extension_GetArgCount(7), -100);
    bool ok = false;
    // Id 0 lies in the one-entry table, whose call kind is external with no library. The call
    // therefore counts as made and overwrites the result with 0.
    EXPECT_EQ(CallId(0, {}, RValue_MakeReal(5), &ok), "0") << "id 0 is an external call without a library";
    EXPECT_TRUE(ok);
    EXPECT_EQ(CallId(1, {}, RValue_MakeReal(5), &ok), "5") << "an id outside the tables is not touched";
    EXPECT_FALSE(ok);
    EXPECT_EQ(CallId(-1, {}, RValue_MakeReal(5), &ok), "5");
    EXPECT_FALSE(ok);
}

TEST_F(ExtensionPrepare, TheMakersPackageTakesNoPart)
{
    // The package named "Kesh" is dropped during Prepare. Its id 4 is ignored, its constant is not
    // declared, and its init function is not looked up. Only "user" contributes.
    ASSERT_TRUE(Load({Package("Kesh", {File("kesh.so", 1, {Fn("kesh_fn", 4, "tl_minus_one")}, "kesh_init")}),
                      Package("user", {File("user.so", 2, {Fn("user_fn", 1, "", {2, 2})})})}));
    CExtensionFile* keshFile = Extension_GetPackage(0)->GetFile(0);
    keshFile->SetConstantCount(1);
    keshFile->GetConstant(0)->SetName("KESH_CONSTANT");
    ASSERT_TRUE(Extension_Prepare());
    EXPECT_EQ(Extension_GetPackage(0), nullptr) << "its slot is emptied";
    EXPECT_EQ(Extension_FindFunction("kesh_fn"), -1);
    EXPECT_EQ(extensionMaxFunctionId, 1) << "its ids count for nothing";
    EXPECT_EQ(Code_Constant_Find("KESH_CONSTANT"), nullptr);
    EXPECT_EQ(Extension_FindFunction("user_fn"), 1);
    EXPECT_EQ(Extension_GetArgCount(1), 2);
    // If kesh_init were searched for, it would be reported missing and Initialize would fail. That
    // is why the console is also checked for "Could not locate".
    EXPECT_TRUE(Extension_Initialize()) << "nor is its initialisation function looked for";
    EXPECT_EQ(Console().find("Could not locate"), std::string::npos);
}

TEST_F(ExtensionPrepare, ConstantsOfTheFilesAreDeclared)
{
    ASSERT_TRUE(Load({Package("user", {File("user.so", 2, {})})}));
    CExtensionFile* file = Extension_GetPackage(0)->GetFile(0);
    file->SetConstantCount(2);
    file->GetConstant(0)->SetName("EXT_FIRST");
    file->GetConstant(0)->SetValue("12");
    file->GetConstant(1)->SetName("EXT_SECOND");
    ASSERT_TRUE(Extension_Prepare());
    const RValue* first = Code_Constant_Find("EXT_FIRST");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->val, 0.0) << "declared with the value 0, the text is not passed on";
    EXPECT_NE(Code_Constant_Find("EXT_SECOND"), nullptr);
    // Frees the declared constants so later tests do not find EXT_FIRST or EXT_SECOND.
    Code_Constant_Free();
}

TEST_F(ExtensionPrepare, LibraryFunctionsArePlatformFunctionsAreNotOtherFilesAnswerZero)
{
    RunnerTest::ExtensionTestLibCopy lib(BesideExecutable("user.so"));
    gdw::ExtensionFunction concat = Fn("ext_concat", 2, "tl_concat", {1, 1}, 1);
    concat.kind = 11;  // convention code 1: called the same way
    ASSERT_TRUE(Load({Package("user", {File("user.so", 1, {Fn("ext_times", 0, "tl_times10", {2}), concat}),
                                       File("platform.ext", 4, {Fn("ext_platform", 3)}),
                                       File("other.ext", 3, {Fn("ext_other", 5, "", {2})})})}));
    ASSERT_TRUE(Extension_Prepare());
    // The highest id among the three files is 5 (ext_other), so the tables span ids 0 to 5. Ids 1
    // and 4 have no function.
    EXPECT_EQ(extensionMaxFunctionId, 5);
    EXPECT_EQ(Extension_FindFunction("ext_concat"), 2);
    EXPECT_EQ(extensionCallKind[3], EXTENSION_CALL_PLATFORM);
    EXPECT_EQ(extensionExternalIndex[5], -1);
    EXPECT_EQ(extensionFunctionById[5], Extension_GetPackage(0)->FindFunction("ext_other"));
    EXPECT_EQ(extensionFunctionById[5]->GetPackage(), Extension_GetPackage(0));

    // ext_times maps to tl_times10, so 1.5 comes back as 15.
    EXPECT_EQ(CallId(0, {RValue_MakeReal(1.5)}), "15");
    EXPECT_EQ(CallId(2, {Str("x"), Str("y")}), "\"xy\"");
    bool ok = false;
    EXPECT_EQ(CallId(3, {RValue_MakeReal(1)}, RValue_MakeReal(7), &ok), "7")
        << "a platform-specific function leaves the result as the caller set it";
    EXPECT_TRUE(ok);
    EXPECT_EQ(Extension_GetArgCount(5), 1);
    EXPECT_EQ(CallId(5, {RValue_MakeReal(1)}), "0") << "a file of another kind has no library";
    // Id 4 lies inside the tables but has no function. Like the empty table at start-up, it is
    // treated as an external call without a library, so the result becomes 0.
    EXPECT_EQ(CallId(4, {}, RValue_MakeReal(7)), "0") << "an unused id: external call kind, no library";

    // The call bridge's form: the script-visible id.
    RValue arg = RValue_MakeReal(2);
    RValue result = RValue_MakeReal(0);
    // ext_times has package id 0 but is registered with the code functions as 500000.
    // Extension_CallById takes that script-visible number and reaches tl_times10, so 2 gives 20.
    EXPECT_TRUE(Extension_CallById(500000, 1, &arg, &result));
    EXPECT_EQ(result.val, 20.0);
    int id = -1;
    ASSERT_TRUE(Code_Function_Find("ext_times", &id));
    EXPECT_EQ(id, 500000);
}

TEST_F(ExtensionPrepare, TheLaterFunctionOfOneIdOwnsIt)
{
    RunnerTest::ExtensionTestLibCopy lib(BesideExecutable("twice.so"));
    // Both packages give id 0 to a function. Prepare lets the later package take the table entry,
    // so calls through either name run tl_minus_one.
    ASSERT_TRUE(Load({Package("one", {File("twice.so", 1, {Fn("earlier", 0, "shape_d")})}),
                      Package("two", {File("twice.so", 1, {Fn("later", 0, "tl_minus_one")})})}));
    ASSERT_TRUE(Extension_Prepare());
    EXPECT_EQ(Extension_FindFunction("earlier"), 0);
    EXPECT_EQ(Extension_FindFunction("later"), 0);
    EXPECT_EQ(CallId(Extension_FindFunction("earlier"), {}), "-1");
    EXPECT_EQ(CallId(Extension_FindFunction("later"), {}), "-1");
    EXPECT_STREQ(lib.State().symbol, "tl_minus_one");
    EXPECT_STREQ(extensionFunctionById[0]->GetName(), "later");
}

// A function without a record, and one with a negative id, get no place in
// the id tables (the tables are indexed by id).
TEST_F(ExtensionPrepare, FunctionsWithoutARecordOrWithANegativeIdStayOutOfTheTables)
{
    // A null record placed first loads as a function with no name and a negative id. Neither it
    // nor "negative" (-3) may index the tables.
    gdw::ExtensionFile file = File("user.so", 2, {Fn("negative", -3, "", {2}), Fn("fine", 2, "", {2, 2})});
    file.functions.insert(file.functions.begin(), std::nullopt);
    ASSERT_TRUE(Load({Package("user", {file})}));
    CExtensionFile* loaded = Extension_GetPackage(0)->GetFile(0);
    ASSERT_EQ(loaded->GetFunctionCount(), 3);
    EXPECT_EQ(loaded->GetFunction(0)->GetName(), nullptr);
    EXPECT_LT(loaded->GetFunction(0)->GetId(), 0);
    ASSERT_TRUE(Extension_Prepare());
    // Only "fine" (id 2) enters the tables, so the maximum is 2 and entry 0 stays null.
    EXPECT_EQ(extensionMaxFunctionId, 2);
    EXPECT_EQ(extensionFunctionById[0], nullptr);
    EXPECT_EQ(extensionFunctionById[2], loaded->GetFunction(2));
    // The name search still finds "negative" and returns its stored id of -3. Callers must treat
    // any negative answer as no function, and it is not registered with the code functions.
    EXPECT_EQ(Extension_FindFunction("negative"), -3) << "a negative id is no function id";
    int id = 0;
    EXPECT_FALSE(Code_Function_Find("negative", &id));
    EXPECT_EQ(Extension_GetArgCount(-1), -100);
    EXPECT_EQ(Extension_GetArgCount(2), 2);
}

TEST_F(ExtensionPrepare, InitialisationFunctionsRunOnlyWhenDeclaredWithoutArguments)
{
    RunnerTest::ExtensionTestLibCopy lib(BesideExecutable("init.so"));
    ASSERT_TRUE(Load({Package("a", {File("init.so", 1, {Fn("ext_init", 0, "tl_init"), Fn("ext_final", 1, "tl_final")},
                                         "ext_init", "ext_final")}),
                      Package("b", {File("init.so", 1, {Fn("ext_init_one", 2, "tl_init_one", {2})}, "ext_init_one")})}));
    ASSERT_TRUE(Extension_Prepare());
    // Resets the library's counters after Prepare, so only the calls made by Initialize and
    // Finalize are counted.
    lib.Reset();
    EXPECT_TRUE(Extension_Initialize());
    EXPECT_EQ(lib.State().initCalls, 1) << "the one-argument function is found but not called";
    EXPECT_TRUE(Extension_Finalize());
    EXPECT_EQ(lib.State().finalCalls, 1);
    // Initialize can run more than once, and each run calls the zero-argument init again, so the
    // count goes from 1 to 2.
    EXPECT_TRUE(Extension_Initialize()) << "every game start runs them again";
    EXPECT_EQ(lib.State().initCalls, 2);
}

TEST_F(ExtensionPrepare, AMissingInitialisationFunctionIsFatalAndStopsTheWalk)
{
    RunnerTest::ExtensionTestLibCopy lib(BesideExecutable("init.so"));
    // The first file names init and final functions that it does not contain. The walk fails on
    // that file before it reaches init.so.
    ASSERT_TRUE(Load({Package("a", {File("x.ext", 2, {}, "not_there", "gone_too"),
                                    File("init.so", 1, {Fn("ext_init", 0, "tl_init")}, "ext_init")})}));
    ASSERT_TRUE(Extension_Prepare());
    lib.Reset();
    g_ShowErrors = false;
    EXPECT_FALSE(Extension_Initialize());
    EXPECT_NE(Console().find("Could not locate initialization function not_there"), std::string::npos);
    EXPECT_TRUE(g_ErrorEnding) << "a fatal error";
    EXPECT_EQ(lib.State().initCalls, 0) << "later files are not visited";
    // The flag is cleared so that Finalize's own failure over "gone_too" is observed on its own.
    g_ErrorEnding = false;
    EXPECT_FALSE(Extension_Finalize());
    EXPECT_NE(Console().find("Could not locate finalization function gone_too"), std::string::npos);
}

TEST(TextLength16, CountsUnitsBeforeTheTerminator)
{
    // TextLength16 counts 16-bit units, not characters. The surrogate pair counts as two, so 0x41
    // plus the pair gives 3, and null gives 0.
    const uint16_t text[] = {0x41, 0xD83D, 0xDE00, 0};
    EXPECT_EQ(TextLength16(text), 3);
    EXPECT_EQ(TextLength16(nullptr), 0);
}

}  // namespace
