// The execution engine: runs of assembled code, branches, calls of built-ins,
// scripts and extension functions, returns, the growth of the value stack,
// the end-of-run result, breakpoints and the debugging loop, and how errors
// stop a run.

#include <unistd.h>

#include <cmath>
#include <regex>

#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/RValue_Convert.h"
#include "Files/Code/VM_Operators.h"
#include "Files/Code/VM_Variables.h"
#include "Files/Extension/Extension_External.h"
#include "Files/Extension/Extension_Main.h"
#include "Files/Script/Script_Class.h"
#include "Files/Script/Script_Main.h"
#include "Files/State/Shell.h"
#include "support/ExtensionTestLib.h"
#include "vm_test_support.h"

using namespace vmtest;

namespace {

// --- Built-ins the tests call ------------------------------------------------

struct Seen {
    // Counts the calls of vmtest_args.
    int calls = 0;
    // The current run's stackSize at the latest vmtest_args call, or 0 if no run was current.
    int stackSize = 0;
    // Stays -1 until vmtest_args runs, then holds the running script's argument count.
    int argc = -1;
    // The running script's arguments read as reals, argument 0 first.
    std::vector<double> args;
} g_seen;

// vmtest_arg(n): a copy of argument n of the running script.
void F_Arg(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    // The index comes from the built-in's own argument. An index outside the running script's
    // arguments leaves result as it came in.
    int n = RValue_ToInt32(&args[0]);
    if (n >= 0 && n < g_CurrentArgumentCount) RValue_Copy(result, &g_pCurrentArguments[n]);
}
// vmtest_args(): records the running script's arguments and the stack size,
// returns the sum of its arguments.
void F_Args(RValue* result, CInstance*, CInstance*, int, RValue*)
{
    ++g_seen.calls;
    g_seen.argc = g_CurrentArgumentCount;
    g_seen.args.clear();
    double sum = 0;
    for (int i = 0; i < g_CurrentArgumentCount; ++i) {
        // Each argument goes through RValue_ToReal, so a non-numeric argument counts as whatever
        // that conversion gives.
        g_seen.args.push_back(RValue_ToReal(&g_pCurrentArguments[i]));
        sum += g_seen.args.back();
    }
    g_seen.stackSize = g_pVMCurrentRun ? g_pVMCurrentRun->stackSize : 0;
    RValue_SetReal(result, sum);
}
// vmtest_sum(...): the sum of its own arguments.
void F_Sum(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    double sum = 0;
    for (int i = 0; i < argc; ++i) sum += RValue_ToReal(&args[i]);
    RValue_SetReal(result, sum);
}
// vmtest_name(): the name of the built-in being called.
void F_Name(RValue* result, CInstance*, CInstance*, int, RValue*) { RValue_SetString(result, g_CurrentBuiltinName); }

// Registration happens once per process: if vmtest_arg already exists, the others are taken as
// present too. vmtest_sum is the one added with -1, and the tests call it with varying argument
// counts.
void RegisterBuiltins()
{
    int id;
    if (Code_Function_Find("vmtest_arg", &id)) return;
    Code_Function_Add("vmtest_arg", F_Arg, 1);
    Code_Function_Add("vmtest_args", F_Args, 0);
    Code_Function_Add("vmtest_sum", F_Sum, -1);
    Code_Function_Add("vmtest_name", F_Name, 0);
}

class VMEngine : public VMTest {
protected:
    void SetUp() override
    {
        // The base setup runs first. The built-ins are then added and g_seen is reset, so no test
        // sees another's calls.
        VMTest::SetUp();
        RegisterBuiltins();
        g_seen = Seen{};
    }

    // Installs scripts in list order. Calls use a name or an id, where 100000 is the first script,
    // so scr_count calls itself as #100000 and #100005 finds no script.
    void Scripts(const std::vector<std::pair<std::string, std::string>>& scripts)
    {
        std::string error;
        ASSERT_TRUE(VMAsm_InstallScripts(scripts, &error)) << error;
    }

    // Checks that the result's kind, with flag bits masked off, is a real, and releases the result
    // before returning only its number.
    double RunReal(const std::string& source)
    {
        RValue r = Run(source);
        EXPECT_EQ(r.kind & KIND_MASK, uint32_t(VALUE_REAL)) << source;
        double d = r.val;
        RValue_Release(&r);
        return d;
    }
};

std::string Repeat(const std::string& line, int n)
{
    std::string out;
    for (int i = 0; i < n; ++i) out += line;
    return out;
}

// --- Runs ----------------------------------------------------------------------

TEST_F(VMEngine, ConstantsAndArithmetic)
{
    // Mixed-type arithmetic: 1.5 plus the int 2 gives 3.5, and -5 times 3 gives -15. Each program
    // converts its last item to a variable, the form Run returns.
    EXPECT_EQ(RunReal("push.d 1.5\npush.i 2\nadd.d.i\nconv.d.v\n"), 3.5);
    EXPECT_EQ(RunReal("push.e -5\npushi 3\nmul.i.i\nconv.i.v\n"), -15.0);
    EXPECT_EQ(RunReal("push.f 2.5\nconv.f.v\n"), 2.5);
    RValue b = Run("push.b 1\nconv.b.v\n");
    EXPECT_EQ(b.kind, uint32_t(VALUE_BOOL));
    // An int64 beyond 32 bits keeps both its kind and its value through conv.l.v.
    RValue l = Run("push.l 5000000000\nconv.l.v\n");
    EXPECT_EQ(l.kind, uint32_t(VALUE_INT64));
    EXPECT_EQ(l.v64, 5000000000ll);
    RValue s = Run("push.s \"ab\"\npush.s \"cd\"\nadd.s.s\nconv.s.v\n");
    ASSERT_EQ(s.kind, uint32_t(VALUE_STRING));
    EXPECT_STREQ(s.pRefString->m_pString, "abcd");
    RValue_Release(&s);
    // push.ds pushes a string item that reads back like one from push.s.
    RValue ds = Run("push.ds \"dbg\"\nconv.s.v\n");
    ASSERT_EQ(ds.kind, uint32_t(VALUE_STRING));
    EXPECT_STREQ(ds.pRefString->m_pString, "dbg");
    RValue_Release(&ds);
}

TEST_F(VMEngine, MissingStringTableEntryPushesAnAbsentString)
{
    // The string index 999 has no table entry, so the pushed item is a string with a null record
    // instead of an error.
    RValue s = Run(".word 0x40060000\n.word 999\nconv.s.v\n");
    EXPECT_EQ(s.kind, uint32_t(VALUE_STRING));
    EXPECT_EQ(s.pRefString, nullptr);
}

TEST_F(VMEngine, ArgumentsOfTheEntry)
{
    // The two reals become the run's arguments, so vmtest_args sees a count of 2 and returns 4 +
    // 5.
    RValue args[2] = {RValue_MakeReal(4), RValue_MakeReal(5)};
    std::string error;
    auto p = VMAsm_Assemble("call vmtest_args 0\n", &error);
    ASSERT_TRUE(p) << error;
    RValue result = RValue_MakeUndefined();
    ASSERT_TRUE(p->Run(&result, nullptr, nullptr, 2, args));
    EXPECT_EQ(result.val, 9.0);
    EXPECT_EQ(g_seen.argc, 2);
    EXPECT_EQ(g_pCurrentArguments, nullptr) << "the previous current arguments come back";
}

// Mended: an entry's arguments are copied into a block large enough for them.
TEST_F(VMEngine, ManyArgumentsFitTheStack)
{
    // The last of 3000 arguments is read back through vmtest_arg, which shows the whole list was
    // copied.
    std::vector<RValue> args(3000);
    for (int i = 0; i < 3000; ++i) args[i] = RValue_MakeReal(i);
    std::string error;
    auto p = VMAsm_Assemble("push.i 2999\nconv.i.v\ncall vmtest_arg 1\n", &error);
    ASSERT_TRUE(p) << error;
    RValue result = RValue_MakeUndefined();
    ASSERT_TRUE(p->Run(&result, nullptr, nullptr, 3000, args.data()));
    EXPECT_EQ(result.val, 2999.0);
}

TEST_F(VMEngine, ResultIsTheTopValueOrUntouched)
{
    // The result starts at -1 so that a run leaving nothing can be told apart.
    RValue r = RValue_MakeReal(-1);
    std::string error;
    // The int is pushed and then popped, so no value remains and r keeps -1.
    auto p = VMAsm_Assemble("push.i 1\npopz.i\n", &error);
    ASSERT_TRUE(p->Run(&r));
    EXPECT_EQ(r.val, -1.0) << "nothing above the initial frame";
    // Both the return and the exit stop the code before the second value, so 8 never replaces the
    // result.
    auto q = VMAsm_Assemble("push.d 7\nconv.d.v\nret.v\npush.d 8\nconv.d.v\n", &error);
    ASSERT_TRUE(q->Run(&r));
    EXPECT_EQ(r.val, 7.0) << "a return at depth 0 ends the code";
    auto e = VMAsm_Assemble("push.d 3\nconv.d.v\nexit\npush.d 8\nconv.d.v\n", &error);
    ASSERT_TRUE(e->Run(&r));
    EXPECT_EQ(r.val, 3.0);
}

// The loop keeps the counter on top and the total below it, swapping them with popswap.i to add 2,
// so 10 passes give 20.
TEST_F(VMEngine, BranchesAndLoops)
{
    // A countdown on the stack: 10 iterations, each adding 2.
    EXPECT_EQ(RunReal(R"(
            push.i 0            ; total
            push.i 10           ; counter
        top:
            dup.i 0
            pushi 0
            set.i.i gt
            bf done
            pushi 1
            sub.i.i             ; counter - 1
            popswap.i 2 0       ; bring the total up
            pushi 2
            add.i.i
            popswap.i 2 0
            b top
        done:
            popz.i
            conv.i.v
        )"),
              20.0);
    // bt and bf always pop their bool.
    EXPECT_EQ(RunReal("push.i 5\npush.b 1\nbt a\na:\npush.b 0\nbt b\nb:\npush.b 0\nbf c\nc:\npush.b 1\nbf d\nd:\nconv.i.v\n"),
              5.0);
    // A branch to the end of the code ends it.
    EXPECT_EQ(RunReal("push.d 1\nconv.d.v\nb end\npush.d 2\nconv.d.v\nend:\n"), 1.0);
}

TEST_F(VMEngine, DuplicateAndSwap)
{
    // dup.i n copies the top n+1 items. dup.i 1 turns 3, 4 into 3, 4, 3, 4, and three adds give
    // 14.
    EXPECT_EQ(RunReal("push.i 3\npush.i 4\ndup.i 1\nadd.i.i\nadd.i.i\nadd.i.i\nconv.i.v\n"), 14.0);
    // bit 15: the one item two below the top.
    EXPECT_EQ(RunReal("push.i 100\npush.i 2\npush.i 1\ndup.i @2\nconv.i.v\n"), 100.0);
    EXPECT_EQ(RunReal("push.d 1\nconv.d.v\npush.d 2\nconv.d.v\npopswap.v 4 0\nsub.v.v\n"), 1.0)
        << "swap of two values: 2 - 1";
    EXPECT_EQ(RunReal("push.d 1\nconv.d.v\npush.d 2\nconv.d.v\npush.d 4\nconv.d.v\ndupswap.v 1 2\n"
                      "sub.v.v\nsub.v.v\n"),
              5.0)
        << "the top value moved below the next two: 4, 2, 1 (top first) become 2, 1, 4: 4 - (1 - 2)";
    RValue s = Run("push.s \"x\"\ndup.s 0\nadd.s.s\nconv.s.v\n");
    EXPECT_STREQ(s.pRefString->m_pString, "xx") << "a duplicated string item shares its record";
    RValue_Release(&s);
}

TEST_F(VMEngine, PopNull)
{
    // Each typed popz removes the item just pushed, so the 9 pushed first is the result.
    EXPECT_EQ(RunReal("push.d 9\nconv.d.v\npush.d 1\npopz.d\npush.l 2\npopz.l\npush.b 1\npopz.b\npush.s \"x\"\npopz.s\n"
                      "push.d 1\nconv.d.v\npopz.v\npopz.e\n"),
              9.0);
}

TEST_F(VMEngine, ArrayIndexCheck)
{
    // 31999 is the largest index chkindex accepts, and 32000 fails in the error table below.
    EXPECT_EQ(RunReal("push.i 31999\nchkindex\nconv.i.v\n"), 31999.0) << "the index stays on the stack";
}

// --- Calls ---------------------------------------------------------------------

TEST_F(VMEngine, BuiltinCalls)
{
    // vmtest_sum takes its three arguments from the stack: 1 + 2 + 3.
    EXPECT_EQ(RunReal("push.d 1\nconv.d.v\npush.d 2\nconv.d.v\npush.d 3\nconv.d.v\ncall vmtest_sum 3\n"), 6.0);
    // Saved so the name can be compared after the call.
    const char* before = g_CurrentBuiltinName;
    RValue name = Run("call vmtest_name 0\n");
    EXPECT_STREQ(name.pRefString->m_pString, "vmtest_name") << "the current built-in name";
    RValue_Release(&name);
    EXPECT_EQ(g_CurrentBuiltinName, before) << "restored after the call";
}

TEST_F(VMEngine, ScriptCallsAndReturns)
{
    Scripts({
        {"scr_add", "push.i 0\nconv.i.v\ncall vmtest_arg 1\npush.i 1\nconv.i.v\ncall vmtest_arg 1\nadd.v.v\nret.v\n"},
        {"scr_fall", "push.d 5\nconv.d.v\npopz.v\n"},    // runs off its end
        {"scr_exit", "push.d 5\nexit\n"},                // exit inside a called script
        {"scr_none", ""},                                // no bytecode
        {"scr_undef", "ret.e\n"},
        {"scr_item", "push.i 12\nret.i\n"},
    });
    // scr_add reads arguments 0 and 1 through vmtest_arg and returns their sum, 2 + 40.
    EXPECT_EQ(RunReal("push.d 2\nconv.d.v\npush.d 40\nconv.d.v\ncall scr_add 2\n"), 42.0);
    EXPECT_EQ(RunReal("call scr_fall 0\n"), 0.0) << "a call that runs off its end yields 0";
    // The exit inside scr_exit still leaves the run with a real 0.
    EXPECT_EQ(RunReal("push.d 1\nconv.d.v\ncall scr_exit 1\n"), 0.0);
    EXPECT_EQ(RunReal("push.s \"released\"\nconv.s.v\ncall scr_none 1\n"), 0.0) << "no bytecode: 0 for the arguments";
    // ret.e gives an undefined result, and ret.i 12 gives an int32 result, not a real.
    RValue u = Run("push.d 1\nconv.d.v\ncall scr_undef 1\n");
    EXPECT_EQ(u.kind, uint32_t(VALUE_UNDEFINED));
    RValue i = Run("call scr_item 0\n");
    EXPECT_EQ(i.kind, uint32_t(VALUE_INT32));
    EXPECT_EQ(i.v32, 12);
    // The caller's items below the call keep their values.
    EXPECT_EQ(RunReal("push.d 100\npush.d 2\nconv.d.v\npush.d 3\nconv.d.v\ncall scr_add 2\nadd.d.v\n"), 105.0);
}

TEST_F(VMEngine, ScriptExecuteTakesTheScriptFromTheArguments)
{
    Scripts({{"scr_a", "push.d 1\nconv.d.v\nret.v\n"},
             {"scr_args", "call vmtest_args 0\nret.v\n"}});
    // call #499999 with 3 arguments: argument 0 names script 1, which gets 2.
    EXPECT_EQ(RunReal("push.d 30\nconv.d.v\npush.d 12\nconv.d.v\npush.i 1\nconv.i.v\ncall #499999 3\n"), 42.0);
    // Arguments are numbered from the last pushed. The 1 is argument 0 and picks script 1, and the
    // remaining 12 and 30 shift down to become that script's arguments 0 and 1.
    EXPECT_EQ(g_seen.argc, 2);
    ASSERT_EQ(g_seen.args.size(), 2u);
    EXPECT_EQ(g_seen.args[0], 12.0);
    EXPECT_EQ(g_seen.args[1], 30.0);
}

// Mended: ids from 500000 on are extension functions; 500000 is the first.
TEST_F(VMEngine, ExtensionFunctions)
{
    // A fresh temporary directory holds a fake executable path, and the library is copied beside
    // it under the bare file name the extension file gives.
    char dir[] = "/tmp/vm_extension_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    Mac_SetExecutablePath((std::string(dir) + "/Corvane").c_str());
    {
        // Functions 0 and 3 of a library beside the executable.
        RunnerTest::ExtensionTestLibCopy lib(std::string(dir) + "/vmext.so");
        gdw::ExtensionFile file;
        file.fileName = "vmext.so";
        gdw::ExtensionFunction minus;
        minus.name = "ext_minus";
        minus.externalName = "tl_minus_one";
        // The second function starts as a copy of the first and changes its name, id and symbol,
        // so the first keeps the id that #500000 reaches.
        gdw::ExtensionFunction times = minus;
        times.name = "ext_times";
        times.id = 3;
        times.externalName = "tl_times10";
        times.argTypes = {2};
        file.functions = {minus, times};
        gdw::ExtensionPackage package;
        package.name = "vm";
        package.files.emplace_back(file);
        ASSERT_TRUE(RunnerTest::LoadExtensionPackages({package}));
        // The library state is reset after loading, so the call count below counts only the two
        // calls made by the runs.
        lib.Reset();

        Scripts({{"scr_a", "push.d 5\nconv.d.v\nret.v\n"}});
        // Extension ids are 500000 plus the function id: #500000 calls tl_minus_one, and #500003
        // calls tl_times10 with 4, giving 40.
        EXPECT_EQ(RunReal("call #500000 0\n"), -1.0);
        EXPECT_STREQ(lib.State().symbol, "tl_minus_one");
        EXPECT_EQ(RunReal("push.d 4\nconv.d.v\ncall #500003 1\n"), 40.0);
        EXPECT_STREQ(lib.State().symbol, "tl_times10");
        EXPECT_EQ(lib.State().calls, 2);
        // Both tables are freed while the library copy still exists, before it leaves scope.
        Extension_FreeAll();
        External_FreeAll();
    }
    // The executable path is reset and the temporary directory removed.
    Mac_SetExecutablePath(nullptr);
    rmdir(dir);
}

// A script call that finds fewer than 1024 bytes free grows the stack by one
// block; the caller's items, the arguments and the frames keep their values.
TEST_F(VMEngine, StackGrowsAtACallWithTheArgumentsAndFramesIntact)
{
    Scripts({{"scr_sum", "call vmtest_args 0\nret.v\n"}});
    // 16192 bytes are free below the initial frame; a real, 1952 int32 items
    // and the two arguments leave 536.
    std::string program = "push.d 11\npush.i 7\n";
    // Each dup.i n-1 doubles the count of ints, from 1 to 256 over eight passes. Six dup.i 255
    // then add 1536 and dup.i 159 adds 160, for 1952. With 8 bytes per item, 16192 - 8 - 1952*8 -
    // 2*16 = 536.
    for (int n = 1; n < 256; n *= 2) program += "dup.i " + std::to_string(n - 1) + "\n";  // 256 items
    program += Repeat("dup.i 255\n", 6) + "dup.i 159\n";                              // 1952 items
    program += "push.d 1.5\nconv.d.v\npush.d 2.5\nconv.d.v\ncall scr_sum 2\n";
    // Each add.i.v folds one 7 into the returned value, and add.d.v adds the real 11 last: 11 +
    // 13664 + 4 = 13679.
    program += Repeat("add.i.v\n", 1952);
    program += "add.d.v\n";
    EXPECT_EQ(RunReal(program), 11 + 7 * 1952 + 4.0);
    EXPECT_EQ(g_seen.stackSize, 2 * VM_STACK_BLOCK) << "grown by one block at the call";
    EXPECT_EQ(g_seen.args, (std::vector<double>{2.5, 1.5})) << "the arguments moved with the stack";
}

TEST_F(VMEngine, DeepRecursionGrowsTheStack)
{
    // scr_count(n): 0 when n <= 0, else 1 + scr_count(n - 1).
    Scripts({{"scr_count", R"(
            push.i 0
            conv.i.v
            call vmtest_arg 1
            pushi 0
            set.v.i le
            bt base
            push.i 0
            conv.i.v
            call vmtest_arg 1
            pushi 1
            sub.v.i
            call #100000 1
            pushi 1
            add.v.i
            ret.v
        base:
            push.d 0
            conv.d.v
            ret.v
        )"}});
    // 3000 nested calls of scr_count, which calls itself as #100000, go deeper than the first
    // stack block.
    EXPECT_EQ(RunReal("push.d 3000\nconv.d.v\ncall scr_count 1\n"), 3000.0);
}

// Mended: pushes without a call grow the stack too.
TEST_F(VMEngine, LongExpressionsGrowTheStack)
{
    // A real 1 copied 3000 times and summed by 3000 adds gives 3001, with no call at all.
    std::string program = "push.d 1\nconv.d.v\n" + Repeat("dup.v 0\n", 3000) + Repeat("add.v.v\n", 3000);
    EXPECT_EQ(RunReal(program), 3001.0);
}

TEST_F(VMEngine, CodeEntriesRunThroughTheirEntryPoint)
{
    Scripts({{"scr_entry", "push.d 6\nconv.d.v\n"}});
    // CCode 0 refers to the first installed script, scr_entry, whose 6 becomes the entry's result.
    CCode code(0);
    ASSERT_TRUE(code.m_pVM);
    RValue result = RValue_MakeUndefined();
    Code_RunEntry(nullptr, nullptr, &code, &result, 1);
    EXPECT_EQ(result.val, 6.0);

    // With g_TraceMode on, the same entry prints its script name to stdout. The flag is turned off
    // right after so later tests print nothing.
    g_TraceMode = true;
    testing::internal::CaptureStdout();
    Code_RunEntry(nullptr, nullptr, &code, &result, 1);
    std::string out = testing::internal::GetCapturedStdout();
    g_TraceMode = false;
    EXPECT_EQ(out, "script = scr_entry\n");
}

TEST_F(VMEngine, CompiledScriptsRunTheirFunction)
{
    // In compiled-code mode a script has a compiled function and no bytecode.
    static const CompiledCodeEntry entry = COMPILED_SCRIPT(
        "qvl_Script_scr_twice", [](CInstance*, CInstance*, RValue* result, int argc, RValue** args) -> RValue* {
            // The compiled function doubles its first argument and gives 0 when there are no
            // arguments.
            RValue_SetReal(result, argc ? 2 * RValue_ToReal(args[0]) : 0);
            return result;
        });
    Scripts({{"scr_twice", "ret.e\n"}});
    CScript* script = Script_GetScript(0);
    // With m_pCompiled set, the call runs that function instead of the ret.e bytecode, which would
    // give undefined. It is cleared afterwards so the script is left as installed.
    script->m_pCompiled = &entry;
    EXPECT_EQ(RunReal("push.d 21\nconv.d.v\ncall scr_twice 1\n"), 42.0);
    script->m_pCompiled = nullptr;
}

// --- Errors ----------------------------------------------------------------------

TEST_F(VMEngine, ErrorEndsTheProgramWithStatusMinusOne)
{
    // EXPECT_EXIT runs the block in a child process, and status 255 is -1 as an exit code. dup2
    // sends stdout to stderr so the matcher sees both the division message and the later text
    // naming vmasm.
    g_LaunchedByGame = false;
    std::string error;
    auto p = VMAsm_Assemble("push.i 7\npush.i 0\ndiv.i.i\nconv.i.v\n", &error);
    ASSERT_TRUE(p);
    EXPECT_EXIT(
        {
            dup2(2, 1);
            RValue r = RValue_MakeUndefined();
            p->Run(&r);
        },
        testing::ExitedWithCode(255), "DoDiv :: Divide by zero\n(.|\n)*at vmasm");
}

TEST_F(VMEngine, SilencedErrorStopsTheRunQuietly)
{
    // With errors silenced, the division error stops the run without output, yet Run still returns
    // true. The failure shows only through g_RunFailed.
    g_ErrorSilent = true;
    g_LaunchedByGame = false;
    testing::internal::CaptureStdout();
    RValue result = RValue_MakeReal(-7);
    std::string error;
    auto p = VMAsm_Assemble("push.i 1\nconv.i.v\npush.i 7\npush.i 0\ndiv.i.i\nconv.i.v\nadd.v.v\n", &error);
    ASSERT_TRUE(p);
    EXPECT_TRUE(p->Run(&result, nullptr, nullptr, 0, nullptr, true));
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(g_RunFailed);
    EXPECT_EQ(out, "") << "nothing is shown";
    EXPECT_EQ(result.val, -7.0) << "a failed evaluation gives no result";
    EXPECT_EQ(g_pVMCurrentRun, nullptr);
}

TEST_F(VMEngine, ErrorInsideACallUnwindsItsFrames)
{
    // scr_bad fails on a modulo by zero inside the call, while a string argument and the run's own
    // argument are still held.
    Scripts({{"scr_bad", "push.i 1\npush.i 0\nmod.i.i\nret.e\n"}});
    g_ErrorSilent = true;
    RValue args[1] = {RValue_MakeReal(1)};
    RValue result = RValue_MakeUndefined();
    std::string error;
    auto p = VMAsm_Assemble("push.s \"arg\"\nconv.s.v\ncall scr_bad 1\n", &error);
    ASSERT_TRUE(p->Run(&result, nullptr, nullptr, 1, args));
    EXPECT_TRUE(g_RunFailed);
    EXPECT_EQ(g_CurrentArgumentCount, 0) << "the frames' arguments are given back";
}

TEST_F(VMEngine, ErrorContextNamesTheRun)
{
    static VMErrorContext seen;
    // The built-in copies the error context while the run is active. A lambda without captures
    // converts to the plain function pointer Code_Function_Add takes.
    Code_Function_Add("vmtest_context", [](RValue*, CInstance*, CInstance*, int, RValue*) { VM_GetErrorContext(&seen); }, 0);
    int id;
    ASSERT_TRUE(Code_Function_Find("vmtest_context", &id));
    int32_t pairs[] = {0, 0, 8, 7};
    VMBuffer* debug = VMBuffer::CreateOwned(reinterpret_cast<const uint8_t*>(pairs), sizeof pairs, 0, 0);
    std::string error;
    auto p = VMAsm_Assemble("push.i 1\ncall vmtest_context 0\n", &error);
    RValue result = RValue_MakeUndefined();
    VM_ExecuteBuffer(p->buffer, debug, "first\nsecond line\n", "gml_Object_obj_a_Step_0", nullptr, nullptr, &result,
                     nullptr, 0, nullptr);
    EXPECT_TRUE(seen.active);
    EXPECT_TRUE(seen.hasDebugTable);
    EXPECT_STREQ(seen.runCodeName, "gml_Object_obj_a_Step_0");
    EXPECT_EQ(seen.line, 2);
    EXPECT_STREQ(seen.lineText, "second line\n");
    VMErrorContext after;
    // Read again after the run, the context reports that no run is active.
    VM_GetErrorContext(&after);
    EXPECT_FALSE(after.active);
    delete debug;
}

// --- Breakpoints and the debugging loop ----------------------------------------

TEST_F(VMEngine, BreakpointTable)
{
    VM_Init();
    uint8_t code[256 * 4] = {};
    // Setting the same address twice keeps one entry. A further 255 distinct addresses fill the
    // table only to 255 entries, so the last one set is dropped.
    VM_SetBreakpoint(code);
    VM_SetBreakpoint(code);
    int used = 0;
    for (const VMBreakpoint& b : g_VMBreakpoints) used += b.address != VM_NO_BREAKPOINT;
    EXPECT_EQ(used, 1) << "an address already set keeps one entry";
    for (int i = 1; i < 256; ++i) VM_SetBreakpoint(code + 4 * i);
    used = 0;
    for (const VMBreakpoint& b : g_VMBreakpoints) used += b.address != VM_NO_BREAKPOINT;
    EXPECT_EQ(used, 255) << "the 256th is not stored";
    // Clearing the first address empties slot 0 and zeroes its saved word. VM_ClearBreakpoints
    // then resets the table for later tests.
    VM_ClearBreakpoint(code);
    EXPECT_EQ(g_VMBreakpoints[0].address, VM_NO_BREAKPOINT);
    EXPECT_EQ(g_VMBreakpoints[0].savedWord, 0u);
    VM_ClearBreakpoints();
}

TEST_F(VMEngine, BreakpointRunsTheRealInstruction)
{
    VM_Init();
    std::string error;
    auto p = VMAsm_Assemble("push.i 2\npush.i 3\nadd.i.i\nconv.i.v\n", &error);
    // The add.i.i word sits 16 bytes into the code, after the two push.i instructions.
    uint8_t* add = p->buffer->m_pCode + 16;
    uint32_t original = VM_ReadWord(add);
    VM_SetBreakpoint(add);
    // Arming writes VM_BREAKPOINT_WORD over the instruction. The debug run, chosen by the last Run
    // argument, still executes the saved add and arms the word again.
    VM_ArmBreakpoints();
    EXPECT_EQ(VM_ReadWord(add), VM_BREAKPOINT_WORD);
    RValue result = RValue_MakeUndefined();
    ASSERT_TRUE(p->Run(&result, nullptr, nullptr, 0, nullptr, true));
    EXPECT_EQ(result.val, 5.0);
    EXPECT_EQ(VM_ReadWord(add), VM_BREAKPOINT_WORD) << "armed again after the instruction ran";
    VM_RestoreBreakpointWords();
    EXPECT_EQ(VM_ReadWord(add), original);
    VM_ClearBreakpoints();
}

TEST_F(VMEngine, DebuggingLoopGivesTheSameResults)
{
    // scr_add here returns its argument plus 1.
    Scripts({{"scr_add", "push.i 0\nconv.i.v\ncall vmtest_arg 1\npush.d 1\nadd.v.d\nret.v\n"}});
    // The loop feeds a running total, kept below the counter, through scr_add 50 times, so both
    // the plain and the debug run end at 50.
    const char* program = R"(
            push.i 0
            push.i 50
        top:
            dup.i 0
            pushi 0
            set.i.i gt
            bf done
            pushi 1
            sub.i.i
            popswap.i 2 0
            conv.i.v
            call scr_add 1
            conv.v.i
            popswap.i 2 0
            b top
        done:
            popz.i
            conv.i.v
    )";
    std::string error;
    auto p = VMAsm_Assemble(program, &error);
    ASSERT_TRUE(p) << error;
    RValue plain = RValue_MakeUndefined(), debug = RValue_MakeUndefined();
    ASSERT_TRUE(p->Run(&plain));
    g_VMStep.stopNow = true;  // a stop request with no debugger attached pauses nowhere
    ASSERT_TRUE(p->Run(&debug, nullptr, nullptr, 0, nullptr, true));
    EXPECT_FALSE(g_VMStep.stopNow);
    EXPECT_EQ(g_VMStep.mode, -1);
    EXPECT_EQ(plain.val, 50.0);
    EXPECT_EQ(debug.val, 50.0);
}

// --- Script-object calls ------------------------------------------------------------

// Errors of the engine stop the run with their message, and what the run
// had on its stack is given back (the block counts show it).
TEST_F(VMEngine, ErrorsStopTheRunWithTheirMessage)
{
    // Each case runs its source once. The first error must match exactly, or only at its start
    // when prefix is set, as for the stack overflow.
    struct Case {
        const char* what;
        const char* source;
        const char* message;
        bool prefix = false;      // the message starts so
        bool objectMode = false;  // the script object model is on
    } cases[] = {
        {"a branch past the end", ".word 0x16000100\n", "DoB :: Execution Error - branch to 1024 is not an instruction"},
        {"a branch into an operand", "push.i 5\n.word 0x167FFFFF\n",
         "DoB :: Execution Error - branch to 4 is not an instruction"},
        {"a duplication of more than there is", "push.i 1\ndup.i 5\n",
         "DoDup :: Execution Error - 6 items are not on the stack"},
        {"a swap of items that are not values", "push.i 1\ndupswap.i 1 1\n",
         "Argument type 2 currently unhandled by DoDup swap mode"},
        {"a duplication from too deep", "push.i 1\ndup.i 0\ndup.i @32767\n",
         "DoDup :: Execution Error - 32768 items are not on the stack"},
        {"a duplication of too many", "push.i 1\ndup.i 255\n", "DoDup :: Execution Error - 256 items are not on the stack"},
        {"a read of an unset variable", "push.v nothing #100000\npopz.v\n",
         "Variable <unknown_object>.<unknown variable>(100000, -2147483648) not set before reading it."},
        {"a discarded unset variable", "push.v nothing #100000\npopz.v\n",
         "Unable to find a handler for exception ReferenceError: DoPopNull : Could not find variable", false, true},
        {"an array index of 32000", "push.i 32000\nchkindex\n", "Array index must be < 32000"},
        {"a negative array index", "push.i -1\nchkindex\n", "Array index must be +'ve"},
        {"an operator without operands", "push.i 1\nadd.v.v\n", "Execution Engine - stack underflow at 8"},
        {"a script that pops its caller's items", "push.d 1\nconv.d.v\ncall scr_greedy 1\n",
         "Execution Engine - stack underflow at 0"},
        {"an unknown built-in", "call #99999 0\n", "DoCall :: Execution Engine - unknown built-in function 99999"},
        {"a call with missing arguments", "push.i 1\ncall vmtest_sum 3\n",
         "DoCall :: Execution Engine - 3 arguments are not on the stack"},
        {"a call of type real", ".word 0x19000000\n", "DoCall :: Execution Engine type error"},
        {"a call of a missing script", "call #100005 0\n", "call to non-existent script\n"},
        {"runaway recursion", "call scr_forever 0\n", "Execution Engine - stack overflow", true},
        {"a call of a value that is no function", "push.d 1\nconv.d.v\npush.d 2\nconv.d.v\ncallv 0\n",
         "Unable to find a handler for exception TypeError: Invalid callv target #2"},
    };
    // scr_forever calls itself as #100000 with a string pushed in each frame until the stack
    // overflows. scr_greedy pops two values though it gets one argument, reaching into its
    // caller's items.
    Scripts({{"scr_forever", "push.s \"held by every frame\"\ncall #100000 0\nret.v\n"},
             {"scr_greedy", "popz.v\npopz.v\nret.e\n"}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string error;
        auto p = VMAsm_Assemble(c.source, &error);
        ASSERT_TRUE(p) << error;
        // Each case's object-model setting applies only to its own run and is turned off right
        // after, so the two unset-variable cases give different messages.
        g_ObjectMode = c.objectMode;
        // firstError is checked against the message, sameErrors must hold, and the block counts
        // before and after must match.
        Repeated r = RunRepeatedly(*p, 1);
        g_ObjectMode = false;
        if (c.prefix)
            EXPECT_EQ(r.firstError.rfind(c.message, 0), 0u) << r.firstError;
        else
            EXPECT_EQ(r.firstError, c.message);
        EXPECT_TRUE(r.sameErrors);
        ExpectSameBlocks(r.before, r.after);
        // No script exception may stay pending after an error, including the TypeError and
        // ReferenceError cases.
        EXPECT_FALSE(JS_ExceptionState.pending);
    }
}

}  // namespace
