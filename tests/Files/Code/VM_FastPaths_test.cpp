// The plain loop's own paths for the common instructions (constant pushes,
// pushes and stores of locals, self and globals, add, subtract, multiply and
// compare on reals and int32s, branches, a comparison run with its branch)
// against the debugging loop, which runs every instruction through its
// handler: the same programs must give the same result, the same error, the
// same variables (kinds, flags, payloads) and the same memory afterwards,
// whether the operands are the plain cases those paths take or the others
// they leave to the handlers.

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "Files/Code/Code_Function.h"
#include "Files/Code/RValue_Operators.h"
#include "Files/Code/VM_Fast.h"
#include "Files/Javascript/JS_Error.h"
#include "Files/Javascript/JS_Value.h"
#include "Files/Object/instance_test_support.h"
#include "vm_test_support.h"

using namespace vmtest;

namespace {

// vmtest_epsilon(e): the tolerance of real comparisons becomes e.
void F_Epsilon(RValue*, CInstance*, CInstance*, int, RValue* args) { g_MathEpsilon = args[0].val; }

// What a run leaves behind, as text: its result, its error, and every user
// variable of self and of the global object.
std::string Describe(const RValue& v)
{
    char buf[128];
    uint32_t kind = v.kind & KIND_MASK;
    if (kind == VALUE_STRING)
        snprintf(buf, sizeof buf, "string \"%s\" flags %u", v.pRefString && v.pRefString->m_pString
                                                                  ? v.pRefString->m_pString
                                                                  : "(absent)",
                 v.flags);
    else
        snprintf(buf, sizeof buf, "kind %u flags %u payload %016llx", kind, v.flags,
                 static_cast<unsigned long long>(v.v64));
    return buf;
}

class VMFastPaths : public InstanceWorld {
protected:
    void SetUp() override
    {
        InstanceWorld::SetUp();
        g_ErrorsAbort = false;
        if (!g_JSBuiltins.typeErrorPrototype) JS_Error_InitKinds();
        int id;
        if (!Code_Function_Find("vmtest_epsilon", &id)) Code_Function_Add("vmtest_epsilon", F_Epsilon, 1);
        type = AddType("obj_fast");
        self = Make(type);
    }
    void TearDown() override
    {
        g_MathEpsilon = 1e-10;
        JS_ClearPendingThrow();
        VMAsm_ClearScripts();
        VMAsm_ClearStrings();
        InstanceWorld::TearDown();
    }

    // Every global starts unset, as in a new game.
    void ResetGlobals()
    {
        for (int32_t slot = 0; slot < Code_Variable_GetUserCount(); ++slot)
            if (RValue* v = g_pGlobal->FindVarRef(slot)) {
                RValue_Release(v);
                v->kind = VALUE_UNSET;
            }
    }

    std::string Outcome(const VMProgram& p, bool debugLoop)
    {
        ResetGlobals();
        self->FreeSlotMap();
        g_MathEpsilon = 1e-10;
        RValue result = RValue_MakeReal(-1);
        testing::internal::CaptureStdout();
        p.Run(&result, self, nullptr, 0, nullptr, debugLoop);
        testing::internal::GetCapturedStdout();
        std::ostringstream out;
        out << "result " << Describe(result) << "\nerror " << TakeVMError() << "\n";
        RValue_Release(&result);
        for (int32_t slot = 0; slot < Code_Variable_GetUserCount(); ++slot) {
            if (RValue* v = self->FindVarRef(slot)) out << "self " << slot << " " << Describe(*v) << "\n";
            if (RValue* v = g_pGlobal->FindVarRef(slot)) out << "global " << slot << " " << Describe(*v) << "\n";
        }
        JS_ClearPendingThrow();
        return out.str();
    }

    // Runs the program through both loops (after a first run that settles
    // what runs keep for good) and expects the same outcome and no block
    // gained or lost by either.
    void ExpectSame(const std::string& source)
    {
        SCOPED_TRACE(source);
        std::string error;
        auto p = VMAsm_Assemble(source, &error, 8);
        ASSERT_TRUE(p) << error;
        Outcome(*p, false);
        MemorySnapshot before = TakeMemorySnapshot();
        std::string plain = Outcome(*p, false);
        MemorySnapshot afterPlain = TakeMemorySnapshot();
        std::string debug = Outcome(*p, true);
        MemorySnapshot afterDebug = TakeMemorySnapshot();
        EXPECT_EQ(plain, debug);
        ExpectSameBlocks(before, afterPlain);
        ExpectSameBlocks(before, afterDebug);
    }

    int type = -1;
    CInstance* self = nullptr;
};

// A stack item of the given form holding x, as assembler lines: "v" a value
// holding a real, "d" a real item, "i" an int32 item, "l" a value holding an
// int64, "s" a value holding a string.
std::string ItemCode(char form, const std::string& x)
{
    switch (form) {
    case 'v':
        return "push.d " + x + "\nconv.d.v\n";
    case 'd':
        return "push.d " + x + "\n";
    case 'i':
        return "push.i " + x + "\n";
    case 'l': {
        // An int64 near the number (the tests' reals include NaN and infinities).
        double d = strtod(x.c_str(), nullptr);
        long long n = std::isfinite(d) && std::fabs(d) < 1e18 ? (long long)d : 12345;
        return "push.l " + std::to_string(n) + "\nconv.l.v\n";
    }
    default:
        return "push.s \"" + x + "\"\nconv.s.v\n";
    }
}
// The instruction's type letter of a form.
char Letter(char form) { return form == 'd' || form == 'i' ? form : 'v'; }

TEST_F(VMFastPaths, CountingLoopsOverEachKindOfVariable)
{
    // Locals (the local store's fast form), self, globals, and the stack.
    ExpectSame(VMAsm_CountingLoop(50));
    for (const char* target : {"self", "global", "local"}) {
        std::string t = target;
        ExpectSame("push.d 0\npop.i.d " + t + " n\ntop:\npush.v " + t + " n\npush.d 40\nset.v.d lt\nbf done\npush.v " +
                   t + " n\npush.d 0.5\nadd.v.d\npop.v.v " + t + " n\nb top\ndone:\npush.v " + t + " n\n");
    }
    ExpectSame("pushglb n\n");  // unset: the general path names the variable
    ExpectSame(VMAsm_CountdownLoop(30));
}

TEST_F(VMFastPaths, ComparisonsOfEveryPairKindAndBranch)
{
    struct Values {
        const char* l;
        const char* r;
    };
    const Values reals[] = {{"1", "1"},   {"1", "1.00000000001"}, {"1", "1.0000000002"}, {"2", "1"},
                            {"nan", "1"}, {"inf", "inf"},         {"-0", "0"},           {"-3.5", "7"}};
    const Values ints[] = {{"-2147483648", "1"}, {"3", "3"}, {"5", "4"}};
    const char* pairs[] = {"vv", "vi", "vd", "dd", "ii", "ld", "vl", "sv", "ss"};
    int count = 0;
    for (const char* pair : pairs) {
        bool integer = pair[0] == 'i' || pair[1] == 'i';
        const Values* values = integer ? ints : reals;
        int n = integer ? 3 : 8;
        for (int k = 0; k < n; ++k) {
            for (int kind = 0; kind <= 6; ++kind) {
                std::string operands = ItemCode(pair[0], values[k].l) + ItemCode(pair[1], values[k].r);
                std::string set = std::string("set.") + Letter(pair[0]) + "." + Letter(pair[1]) + " " +
                                  std::to_string(kind) + "\n";
                // The bool pushed, and both branches after the comparison.
                ExpectSame(operands + set + "conv.b.v\n");
                for (const char* branch : {"bt", "bf"})
                    ExpectSame(operands + set + branch + " yes\npush.d 0\nconv.d.v\nb end\nyes:\npush.d 1\nconv.d.v\nend:\n");
                ++count;
            }
        }
    }
    EXPECT_GT(count, 200);
}

TEST_F(VMFastPaths, ArithmeticOfEveryPair)
{
    struct Values {
        const char* l;
        const char* r;
    };
    const Values reals[] = {{"1.5", "2"}, {"nan", "1"}, {"1e308", "1e308"}, {"-0", "0"}};
    const Values ints[] = {{"2147483647", "1"}, {"-7", "3"}, {"65536", "65536"}};
    const char* pairs[] = {"vv", "vi", "vd", "dd", "ii", "vl", "sv", "ss", "iv", "dv"};
    for (const char* pair : pairs) {
        bool integer = pair[0] == 'i' || pair[1] == 'i';
        const Values* values = integer ? ints : reals;
        int n = integer ? 3 : 4;
        for (int k = 0; k < n; ++k)
            for (const char* op : {"add", "sub", "mul"}) {
                std::string code = ItemCode(pair[0], values[k].l) + ItemCode(pair[1], values[k].r) + op + "." +
                                   Letter(pair[0]) + "." + Letter(pair[1]) + "\n";
                // An item result is made a value to be the run's result.
                if (Letter(pair[0]) != 'v' && Letter(pair[1]) != 'v')
                    code += pair[0] == 'i' && pair[1] == 'i' ? "conv.i.v\n" : "conv.d.v\n";
                ExpectSame(code);
            }
    }
}

TEST_F(VMFastPaths, StoresKeepKindsFlagsAndReferences)
{
    for (const char* target : {"self", "global", "local"}) {
        std::string t = target;
        // Each value kind stored over each, read back and left in the slot.
        const char* values[] = {"push.d 2.5\nconv.d.v\n", "push.i 3\nconv.i.v\n",   "push.l 9\nconv.l.v\n",
                                "push.s \"x\"\nconv.s.v\n", "push.b 1\nconv.b.v\n", "push.d 1\nconv.d.v\npush.d 0\nconv.d.v\nadd.v.v\n"};
        for (const char* first : values)
            for (const char* second : values)
                ExpectSame(std::string(first) + "pop.v.v " + t + " a\n" + second + "pop.v.v " + t + " a\npush.v " +
                           t + " a\n");
        // Items of each type stored (t1 = int32 and value), and a value that
        // clears its configurable flag.
        for (const char* item : {"push.d 4\npop.i.d ", "push.i 4\npop.i.i ", "push.d 4\npop.v.d ",
                                 "push.i 4\npop.v.i ", "push.l 4\npop.v.l ", "push.l 4\npop.i.l "})
            ExpectSame(std::string(item) + t + " b\npush.v " + t + " b\n");
        ExpectSame("push.d 4\nconv.d.v\npop.v.v " + t + " ~c\npush.v " + t + " c\n");
    }
    // Locals read through every local form.
    ExpectSame("push.d 7\nconv.d.v\npop.v.v local q\npushloc q\npush.v local q\nadd.v.v\n");
    // Discards and duplicates.
    ExpectSame("push.d 1\nconv.d.v\npopz.v\npush.s \"y\"\nconv.s.v\npopz.v\npush.i 2\ndup.i 0\npopz.i\nconv.i.v\n");
}

TEST_F(VMFastPaths, StackErrorsStopTheRunAtTheSameInstruction)
{
    // Each path finds its operands missing: the handler reports it.
    for (const char* code : {"add.v.i\n", "add.d.d\n", "set.v.i lt\nbf x\nx:\n", "push.i 1\nset.i.i eq\nbt x\nx:\n",
                             "bf x\nx:\n", "pop.v.v local i\n", "push.d 1\npop.v.v self i\n", "popz.v\n", "popz.i\n",
                             "dup.i 0\n", "pushloc unset_local\n", "push.i 1\nsub.v.v\n"})
        ExpectSame(code);
    // A loop that only pushes: the stack grows block by block until its limit.
    ExpectSame("top:\npushi 1\nb top\n");
    ExpectSame("top:\npush.d 1\nconv.d.v\npop.v.v local i\npushloc i\nb top\n");
}

TEST_F(VMFastPaths, BranchesIntoAComparisonAndItsBranch)
{
    // The branch after a comparison is also a branch target of its own.
    ExpectSame(R"(
            pushi 1
            b mid
        top:
            pushi 2
            pushi 3
            set.i.i gt
        mid:
            bf out
            push.d 5
            conv.d.v
            b end
        out:
            push.d 6
            conv.d.v
        end:
    )");
    // A comparison that is the code's last instruction but one, and a
    // branch to the end of the code (which the handler takes).
    ExpectSame("push.d 1\npush.d 2\nset.d.d lt\nbt end\npush.d 3\nconv.d.v\nend:\n");
}

TEST_F(VMFastPaths, TheToleranceIsReadAgainAfterACall)
{
    // math_set_epsilon may change the tolerance between two comparisons.
    ExpectSame(R"(
            push.d 1
            push.d 1.3
            set.d.d eq
            conv.b.v
            push.d 0.5
            conv.d.v
            call vmtest_epsilon 1
            popz.v
            push.d 1
            push.d 1.3
            set.d.d eq
            bt yes
            push.d 10
            conv.d.v
            add.v.v
            b end
        yes:
            push.d 20
            conv.d.v
            add.v.v
        end:
    )");
}

// The common instructions of a counting loop each take a path of their own,
// and the comparison runs with its branch.
TEST_F(VMFastPaths, TheCountingLoopTakesTheLoopsOwnPaths)
{
    std::string error;
    auto p = VMAsm_Assemble(VMAsm_CountingLoop(10), &error, 4);
    ASSERT_TRUE(p) << error;
    VM_PrepareBuffer(p->buffer);
    const VMFastInstr* f = p->buffer->m_pFast;
    const uint8_t expect[] = {VMF_PUSH_CONST, VMF_CONV_I_V, VMF_POP_LOC, VMF_PUSH_LOC, VMF_PUSH_CONST, VMF_SETB_VI,
                              VMF_BF,         VMF_PUSH_LOC, VMF_PUSH_CONST, VMF_ADD_VI, VMF_POP_LOC, VMF_B,
                              VMF_PUSH_LOC,   VMF_END};
    for (size_t i = 0; i < sizeof expect; ++i) EXPECT_EQ(f[i].op, expect[i]) << "instruction " << i;
    EXPECT_EQ(f[5].target, f + 12) << "the fused branch goes where bf goes";
    EXPECT_EQ(f[11].target, f + 3);
    RValue result = RValue_MakeUndefined();
    p->Run(&result);
    EXPECT_EQ(result.val, 10.0);
}

}  // namespace
