// The built-in call bridge and the with-statement of compiled code.

#include <gtest/gtest.h>

#include <vector>

#include "Files/Code/Code_Function.h"
#include "Files/Object/Call_Bridge.h"
#include "tests/Files/Object/instance_test_support.h"

namespace {

// A with-statement as compiled code writes it; the instances the body sees.
struct WithRun {
    // The value WithIteratorBegin returned; the tests below see 0 or -1 when the body is skipped.
    int begin;
    // The self of each body run, in visiting order, with the matching other in the next field.
    std::vector<CInstance*> selves;
    std::vector<CInstance*> others;
    // Self and other after WithIteratorEnd, which the tests compare against the values passed in.
    CInstance* selfAfter;
    CInstance* otherAfter;
};

// Follows the compiled shape: Begin sets self and other for the first instance and gives the
// count, the body runs while Next moves self on, and End restores both pointers.
WithRun RunWith(int32_t target, CInstance* self, CInstance* other)
{
    WithRun run{};
    WithIterator it;
    run.begin = WithIteratorBegin(&it, &self, &other, target);
    if (run.begin > 0) {
        do {
            run.selves.push_back(self);
            run.others.push_back(other);
        } while (WithIteratorNext(&it, &self));
    }
    WithIteratorEnd(&it, &self, &other);
    run.selfAfter = self;
    run.otherAfter = other;
    return run;
}

class WithStatement : public InstanceWorld {};

TEST_F(WithStatement, AllVisitsLiveInstancesLastToFirst)
{
    int a = AddType("obj_a");
    CInstance* caller = Make(a);
    CInstance* i1 = Make(a);
    CInstance* asleep = Make(a);
    CInstance* i2 = Make(a);
    asleep->i_deactivated = true;
    CInstance* otherBefore = i1;
    // The deactivated instance is left out, so three are visited, newest first, and inside the
    // body other is the caller.
    WithRun run = RunWith(TARGET_ALL, caller, otherBefore);
    EXPECT_EQ(run.begin, 3);
    EXPECT_EQ(run.selves, (std::vector<CInstance*>{i2, i1, caller}));
    for (CInstance* o : run.others) EXPECT_EQ(o, caller) << "other is the statement's self";
    EXPECT_EQ(run.selfAfter, caller);
    EXPECT_EQ(run.otherAfter, otherBefore);

    // More instances than the iterator holds inline.
    std::vector<CInstance*> many{caller, i1, i2};
    // With 20 more there are 23 instances (the deactivated one is not of this run), and the
    // visiting order is the reverse of creation.
    for (int i = 0; i < 20; ++i) many.push_back(Make(a));
    run = RunWith(a, caller, caller);
    EXPECT_EQ(run.begin, 23);
    EXPECT_EQ(run.selves, std::vector<CInstance*>(many.rbegin(), many.rend()));
}

TEST_F(WithStatement, TargetsWithoutInstancesSkipTheBody)
{
    int empty = AddType("obj_empty");
    int a = AddType("obj_a");
    CInstance* self = Make(a);
    CInstance* other = Make(a);
    struct Case {
        int32_t target;
        int begin;
    };
    // The expected begin values split the empty targets into two groups: -1 for no one, global and
    // -7, and 0 for an empty type, 77, -8 and an unknown id.
    const Case cases[] = {{empty, 0}, {77, 0}, {TARGET_NOONE, -1}, {TARGET_GLOBAL, -1}, {-7, -1},
                          {-8, 0},    {999999, 0}};
    for (const Case& c : cases) {
        WithRun run = RunWith(c.target, self, other);
        EXPECT_EQ(run.begin, c.begin) << c.target;
        EXPECT_TRUE(run.selves.empty()) << c.target;
        EXPECT_EQ(run.selfAfter, self);
        EXPECT_EQ(run.otherAfter, other);
    }
    other->i_deactivated = true;
    // An id that names a deactivated instance, and then a marked one, finds no instance, so begin
    // is 0.
    EXPECT_EQ(RunWith(other->i_id, self, self).begin, 0) << "a deactivated instance id";
    other->i_deactivated = false;
    other->i_marked = true;
    EXPECT_EQ(RunWith(other->i_id, self, self).begin, 0) << "a destroyed instance id";
}

TEST_F(WithStatement, SelfOtherAndInstanceId)
{
    int a = AddType("obj_a");
    CInstance* self = Make(a);
    CInstance* other = Make(a);
    CInstance* third = Make(a);
    // The body runs once with self and other swapped; End puts both back.
    WithRun run = RunWith(TARGET_OTHER, self, other);
    EXPECT_EQ(run.begin, 1);
    EXPECT_EQ(run.selves, std::vector<CInstance*>{other});
    EXPECT_EQ(run.others, std::vector<CInstance*>{self}) << "self and other swap";
    EXPECT_EQ(run.selfAfter, self);
    EXPECT_EQ(run.otherAfter, other);
    run = RunWith(TARGET_SELF, self, other);
    EXPECT_EQ(run.selves, std::vector<CInstance*>{self});
    EXPECT_EQ(run.others, std::vector<CInstance*>{self});
    // An instance id visits only that instance, and other is the outer self as for any target.
    run = RunWith(third->i_id, self, other);
    EXPECT_EQ(run.selves, std::vector<CInstance*>{third});
    EXPECT_EQ(run.others, std::vector<CInstance*>{self});
}

TEST_F(WithStatement, ObjectTargetsIncludeDescendantsAndQueuedChangesOnce)
{
    int parent = AddType("obj_parent");
    int child = AddType("obj_child", parent);
    int other = AddType("obj_other");
    CInstance* p = Make(parent);
    CInstance* c = Make(child);
    CInstance* moved = Make(other);
    // The change is queued, so the instance still counts as obj_other for a with-statement and
    // also shows up under obj_child.
    moved->SetObjectIndex(child);  // queued: still listed under obj_other
    CInstance* back = Make(child);
    back->SetObjectIndex(parent);  // queued, and still in obj_parent's family
    WithRun run = RunWith(parent, p, p);
    // Family list order p, c, back; then the queue: back again (moves to
    // the end) -- moved is obj_child's, not obj_parent's exactly.
    EXPECT_EQ(run.selves, (std::vector<CInstance*>{back, c, p}));
    // Targeting obj_child finds c and back in the family list and moved through the queued change,
    // again newest first.
    run = RunWith(child, p, p);
    EXPECT_EQ(run.selves, (std::vector<CInstance*>{moved, back, c}));
    run = RunWith(other, p, p);
    EXPECT_EQ(run.selves, std::vector<CInstance*>{moved}) << "still listed under its old type";
    // Every run drains the shared with-list, so nothing stays in it between statements.
    EXPECT_EQ(WithList_Count(), 0) << "the list is drained";
}

TEST_F(WithStatement, NestedStatementsAndTheListCheck)
{
    int a = AddType("obj_a");
    int b = AddType("obj_b");
    CInstance* a1 = Make(a);
    CInstance* a2 = Make(a);
    CInstance* b1 = Make(b);
    std::vector<std::pair<CInstance*, CInstance*>> pairs;
    CInstance* self = b1;
    CInstance* other = b1;
    WithIterator outer;
    if (WithIteratorBegin(&outer, &self, &other, a) > 0) {
        do {
            WithIterator inner;
            CInstance* outerSelf = self;
            // The inner statement starts from the outer self, which becomes its other, so each
            // pair is an obj_b instance with the current obj_a instance.
            if (WithIteratorBegin(&inner, &self, &other, b) > 0) {
                do pairs.emplace_back(self, other);
                while (WithIteratorNext(&inner, &self));
            }
            WithIteratorEnd(&inner, &self, &other);
            // The inner End gives self back to the outer loop's current instance, which the outer
            // Next relies on.
            EXPECT_EQ(self, outerSelf);
        } while (WithIteratorNext(&outer, &self));
    }
    WithIteratorEnd(&outer, &self, &other);
    EXPECT_EQ(pairs, (std::vector<std::pair<CInstance*, CInstance*>>{{b1, a2}, {b1, a1}}));
    EXPECT_EQ(self, b1);

    WithList_Append(a1);
    WithList_Append(a2);
    // Appending an instance that is already listed moves it to the end, so the list holds a2 then
    // a1 and its count is 2.
    WithList_Append(a1);  // moves to the end
    std::string out = Capture([] {
        EXPECT_TRUE(WithList_Check(2));
        EXPECT_FALSE(WithList_Check(3));
    });
    EXPECT_EQ(out, "CheckInstances 2 is okay\nCheckInstances 3 is bad!!\n");
    CInstance* drained[4] = {};
    // Drain copies the list in order into the array, returns the count and unlinks each node.
    EXPECT_EQ(WithList_Drain(drained, 4), 2);
    EXPECT_EQ(drained[0], a2);
    EXPECT_EQ(drained[1], a1);
    EXPECT_FALSE(a1->i_with_node.Linked());
}

// --- Call bridge ----------------------------------------------------------------------------

RValue g_seen[4];
int g_seenCount = 0;
const char* g_seenName = nullptr;
// Records what the bridge passes: argument count, the name set for the call and shallow copies of
// the arguments.
void F_Probe(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    g_seenCount = argc;
    g_seenName = g_CurrentBuiltinName;
    for (int i = 0; i < argc && i < 4; ++i) g_seen[i] = args[i];
    EXPECT_EQ(RValue_Kind(*result), VALUE_UNDEFINED) << "the old result is released first";
    RValue_SetReal(result, 42);
}

TEST(CallBridge, BuiltinCallsHandArgumentsOverUncounted)
{
    Code_Function_Add("probe", F_Probe, -1);
    // The function just added is the last entry of the table, so its index is count minus one.
    int index = Code_Function_Count() - 1;
    RValue text = RValue_MakeUndefined();
    RValue_SetString(&text, "argument");
    RValue n = RValue_MakeReal(3);
    RValue* args[2] = {&text, &n};
    RValue result = RValue_MakeUndefined();
    RValue_SetString(&result, "old result");
    g_CurrentBuiltinName = "caller";
    // Arguments arrive as an array of pointers; the callee sees the same string object with its
    // reference count unchanged.
    CallBuiltinFunction(nullptr, nullptr, &result, 2, index, args);
    EXPECT_EQ(g_seenCount, 2);
    EXPECT_STREQ(g_seenName, "probe");
    EXPECT_STREQ(g_CurrentBuiltinName, "caller") << "restored";
    EXPECT_EQ(g_seen[0].pRefString, text.pRefString);
    EXPECT_EQ(text.pRefString->m_refCount, 1) << "no reference taken";
    EXPECT_DOUBLE_EQ(result.val, 42);

    // An index outside the table leaves an undefined result.
    CallBuiltinFunction(nullptr, nullptr, &result, 0, index + 1, nullptr);
    EXPECT_EQ(RValue_Kind(result), VALUE_UNDEFINED);
    RValue_Release(&text);
    // Clearing the table and the current name keeps this probe out of later tests.
    Code_Function_Free();
    g_CurrentBuiltinName = nullptr;
}

TEST(CallBridge, ScriptCallsWithoutAScriptGiveZero)
{
    RValue result = RValue_MakeUndefined();
    RValue_SetString(&result, "old");
    // No script exists for id 12345, so the old string result is replaced by the real 0.
    CallScriptFunction(nullptr, nullptr, &result, 0, 12345, nullptr);
    EXPECT_EQ(result.kind, VALUE_REAL);
    EXPECT_DOUBLE_EQ(result.val, 0);
    RValue v = RValue_MakeUndefined();
    RValue_SetString(&v, "kept");
    RValue* args[1] = {&v};
    // The extension call gets counted copies of its arguments and releases them, so the caller's
    // string keeps a single reference.
    CallExtensionFunction(nullptr, nullptr, &result, 1, 500000, args);
    EXPECT_EQ(v.pRefString->m_refCount, 1) << "the counted copies are released";
    RValue_Release(&v);
}

}  // namespace
