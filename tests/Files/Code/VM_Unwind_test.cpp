// What a frame leaves on the value stack is released: the items worked out
// before each instruction, and the strings, values and with-block arrays of
// runs that stop on an error, end on a throw that nothing catches, or return
// from inside an expression.  The memory manager's block counts show what is
// lost (pooled blocks are invisible to LeakSanitizer).

#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/VM_Unwind.h"
#include "vm_test_support.h"

using namespace vmtest;

namespace {

// 41 characters: a record and a text block of their own.
const std::string kText = "a string of forty-one characters, exactly";
static_assert(sizeof("a string of forty-one characters, exactly") == 42);

// vmtest_throw(x): throws a type error.
void F_Throw(RValue*, CInstance*, CInstance*, int, RValue*) { JS_ThrowTypeError("vmtest_throw"); }
// vmtest_fail(x): reports an engine error and stops the run, as the
// engine's handlers do, and still gives a string result.
void F_Fail(RValue* result, CInstance*, CInstance*, int, RValue*)
{
    VMError(nullptr, "vmtest_fail");
    VM_StopRun(nullptr);
    RValue_SetString(result, kText.c_str());
}

class VMUnwind : public VMTest {
protected:
    void SetUp() override
    {
        VMTest::SetUp();
        int id;
        if (!Code_Function_Find("vmtest_throw", &id)) {
            Code_Function_Add("vmtest_throw", F_Throw, 1);
            Code_Function_Add("vmtest_fail", F_Fail, 1);
        }
    }

    // The text with the 41-character string in place of every "$".
    static std::string Expand(const std::string& source)
    {
        std::string out;
        for (char c : source) out += c == '$' ? "\"" + kText + "\"" : std::string(1, c);
        return out;
    }
    void Install(const std::vector<std::pair<std::string, std::string>>& scripts)
    {
        std::vector<std::pair<std::string, std::string>> expanded;
        for (const auto& [name, source] : scripts) expanded.emplace_back(name, Expand(source));
        std::string error;
        ASSERT_TRUE(VMAsm_InstallScripts(expanded, &error)) << error;
    }
    std::unique_ptr<VMProgram> Assemble(const char* source)
    {
        std::string error;
        auto p = VMAsm_Assemble(Expand(source), &error);
        EXPECT_TRUE(p) << error;
        return p;
    }
};

// --- The items before each instruction -------------------------------------

TEST_F(VMUnwind, ItemsBeforeAnInstructionFollowTheTypeCodes)
{
    struct Case {
        const char* what;
        const char* source;  // "here:" marks the instruction asked about
        const char* items;   // null: cannot be worked out
    } cases[] = {
        {"pushes of each kind", "push.s \"a\"\npush.d 1\npush.i 2\nconv.i.v\nhere:\n", "SNV"},
        {"debugger strings are strings", "push.ds \"a\"\npush.e 3\npushi 4\nhere:\n", "SNN"},
        {"two string items concatenate to a string", "push.s \"a\"\npush.s \"b\"\nadd.s.s\nhere:\n", "S"},
        {"a count times a string repeats it", "push.i 2\npush.s \"b\"\nmul.i.s\nhere:\n", "S"},
        {"numbers give a number", "push.d 1\npush.i 2\nadd.d.i\nhere:\n", "N"},
        {"a value operand gives a value", "push.d 1\nconv.d.v\npush.i 2\nadd.v.i\nhere:\n", "V"},
        {"script-object operators give values", "push.d 1\npush.d 2\nadd.d.d js\nhere:\n", "V"},
        {"comparisons give a bool", "push.s \"a\"\npush.s \"b\"\nset.s.s eq\nhere:\n", "N"},
        {"conversion to a string", "push.i 1\nconv.i.s\nhere:\n", "S"},
        {"a call takes its arguments and gives a value",
         "push.s \"a\"\npush.d 1\nconv.d.v\npush.d 2\nconv.d.v\ncall vmtest_throw 2\nhere:\n", "SV"},
        {"a duplicated string is a counted copy", "push.s \"a\"\ndup.s 0\nhere:\n", "SS"},
        {"a string copied as a number owns nothing", "push.s \"a\"\ndup.d 0\nhere:\n", "SN"},
        {"the swap form of pop moves the top item down",
         "push.s \"a\"\npush.d 1\nconv.d.v\npopswap.v 2 0\nhere:\n", "VS"},
        {"a store takes the value and its reference", "push.s \"a\"\npush.d 1\nconv.d.v\npop.v.v self #100000\nhere:\n",
         "S"},
        {"a property read takes its object", "push.d 1\nconv.d.v\npushi -9\npush.v stack #100000\nhere:\n", "V"},
        {"a computed target is an instance", "push.d 1\nconv.d.v\npush.d 5\nconv.d.i\npush.v stack #100000\nhere:\n",
         "VV"},
        {"paths that join with the same items", "push.b 1\nbt yes\npush.s \"a\"\nb end\nyes:\npush.s \"b\"\nend:\nhere:\n",
         "S"},
        {"paths that join with different items", "push.b 1\nbt yes\npush.s \"a\"\nb end\nyes:\npush.d 1\nend:\nhere:\n",
         nullptr},
        {"a with-block's body", "push.i -3\npushenv end\nhere:\ncall vmtest_throw 0\npopz.v\nend:\npopenv here\n", "W"},
        {"after a with-block", "push.s \"a\"\npush.i -3\npushenv end\nbody:\nend:\npopenv body\nhere:\n", "S"},
        {"the end of the code", "push.s \"a\"\npush.d 1\nhere:\n", "SN"},
        {"code after a return is never reached", "push.d 1\nret.d\nhere:\npush.d 2\n", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string error;
        auto p = VMAsm_Assemble(c.source, &error);
        ASSERT_TRUE(p) << error;
        std::string items;
        bool known = VM_StackLayoutAt(p->buffer, p->LabelOffset("here"), &items);
        if (c.items) {
            ASSERT_TRUE(known);
            EXPECT_EQ(items, c.items);
        } else {
            EXPECT_FALSE(known) << items;
        }
    }
}

TEST_F(VMUnwind, PlantedBreakpointsAreReadAsTheirInstruction)
{
    std::string error;
    auto p = VMAsm_Assemble("push.s \"a\"\nbreak:\npush.d 1\nconv.d.v\nhere:\n", &error);
    ASSERT_TRUE(p) << error;
    uint8_t* at = p->buffer->m_pCode + p->LabelOffset("break");
    VM_SetBreakpoint(at);
    VM_ArmBreakpoints();
    std::string items;
    EXPECT_TRUE(VM_StackLayoutAt(p->buffer, p->LabelOffset("here"), &items));
    EXPECT_EQ(items, "SV");
    VM_RestoreBreakpointWords();
    VM_ClearBreakpoints();
}

// --- Releases ------------------------------------------------------------------

// Each program runs 100 times after one run that settles what the first run
// allocates for good (the prepared buffer, the last error's report); then
// the block counts must be as before.
TEST_F(VMUnwind, RunsThatStopOrThrowLeaveNoBlockBehind)
{
    struct Case {
        const char* what;
        const char* source;  // "$" stands for the 41-character string
        const char* error;   // the report that ended each run
    } cases[] = {
        {"a string item under a failed division", "push.s $\npush.i 1\npush.i 0\ndiv.i.i\n", "DoDiv :: Divide by zero"},
        {"a string value under a failed remainder", "push.s $\nconv.s.v\npush.i 1\npush.i 0\nrem.i.i\n",
         "DoRem :: Divide by zero"},
        {"strings shared by a duplication", "push.s $\ndup.s 0\ndup.s 1\npush.i -1\nchkindex\n",
         "Array index must be +'ve"},
        {"strings in the caller and in the failing script",
         "push.s $\npush.s $\nconv.s.v\ncall scr_fail 1\n", "DoMod :: Divide by zero"},
        {"a built-in that stops the run after making its result",
         "push.s $\npush.s $\nconv.s.v\ncall vmtest_fail 1\n", "vmtest_fail"},
        {"a variable that was never set", "push.s $\nconv.s.v\npush.v nothing #100000\n", nullptr},
        {"a built-in that throws",
         "push.s $\npush.s $\nconv.s.v\ncall vmtest_throw 1\n",
         "Unable to find a handler for exception TypeError: vmtest_throw"},
        {"a function-value call of something that is no function",
         "push.s $\nconv.s.v\npush.s $\nconv.s.v\npush.d 2\nconv.d.v\ncallv 1\n",
         "Unable to find a handler for exception TypeError: Invalid callv target #2"},
        {"a script whose built-in throws under its own items",
         "push.s $\ncall scr_throw 0\n", "Unable to find a handler for exception TypeError: vmtest_throw"},
    };
    Install({{"scr_fail", "push.s $\npush.i 1\npush.i 0\nmod.i.i\nret.e\n"},
             {"scr_throw", "push.s $\nconv.s.v\npush.s $\ncall vmtest_throw 0\n"}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto p = Assemble(c.source);
        ASSERT_TRUE(p);
        Repeated r = RunRepeatedly(*p, 100);
        if (c.error) {
            EXPECT_EQ(r.firstError, c.error);
        }
        EXPECT_FALSE(r.firstError.empty());
        EXPECT_TRUE(r.sameErrors) << "every run ends with the same report";
        ExpectSameBlocks(r.before, r.after);
        EXPECT_EQ(r.result.kind, uint32_t(VALUE_REAL)) << "a stopped run gives no result";
        EXPECT_EQ(r.result.val, -1.0);
        EXPECT_EQ(g_pVMCurrentRun, nullptr);
        EXPECT_FALSE(JS_ExceptionState.pending);
    }
}

// A frame that ends normally with items under its result gives them back too.
TEST_F(VMUnwind, FramesThatEndWithItemsLeftReleaseThem)
{
    struct Case {
        const char* what;
        const char* source;
        double result;
    } cases[] = {
        {"the entry's items under its result", "push.s $\npush.s $\nconv.s.v\npush.d 5\nconv.d.v\n", 5},
        {"a return from inside an expression", "call scr_ret 0\n", 7},
        {"an exit with items", "push.d 1\nconv.d.v\ncall scr_exit 1\n", 0},
        {"a script that runs off its end with items", "call scr_off 0\n", 0},
    };
    Install({{"scr_ret", "push.s $\npush.s $\nconv.s.v\npush.d 7\nconv.d.v\nret.v\n"},
             {"scr_exit", "push.s $\nconv.s.v\nexit\n"},
             {"scr_off", "push.s $\npush.s $\n"}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto p = Assemble(c.source);
        ASSERT_TRUE(p);
        Repeated r = RunRepeatedly(*p, 100);
        ExpectSameBlocks(r.before, r.after);
        EXPECT_EQ(r.firstError, "");
        EXPECT_EQ(r.result.kind, uint32_t(VALUE_REAL));
        EXPECT_EQ(r.result.val, c.result);
    }
    // Without a place for the result, the top value goes as well.
    auto p = Assemble("push.s $\nconv.s.v\n");
    ASSERT_TRUE(p);
    p->Run(nullptr);
    MemorySnapshot before = TakeMemorySnapshot();
    for (int i = 0; i < 100; ++i) p->Run(nullptr);
    ExpectSameBlocks(before, TakeMemorySnapshot());
}

// Items that cannot be told apart are left alone rather than released as
// something they are not: the stack after a join of different items.
TEST_F(VMUnwind, ItemsThatCannotBeWorkedOutAreLeftAlone)
{
    std::string error;
    auto p = VMAsm_Assemble("push.b 1\nbt yes\npush.s \"a\"\nb end\nyes:\npush.d 1\nend:\npush.i 1\npush.i 0\ndiv.i.i\n",
                            &error);
    ASSERT_TRUE(p) << error;
    Quiet quiet;
    RValue result = RValue_MakeUndefined();
    p->Run(&result);
    EXPECT_EQ(TakeError(), "DoDiv :: Divide by zero") << "the real taken as a string would have crashed";
}

}  // namespace
