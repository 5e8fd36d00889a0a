// With-blocks of the bytecode engine (DoPushEnv, DoPopEnv): the order in
// which each kind of target visits its instances, self and other inside and
// after the block, targets that skip the body, leaving a block early.

#include "Files/Code/Code_Function.h"
#include "Files/Object/instance_test_support.h"
#include "memory_test_support.h"
#include "vm_test_support.h"

using namespace vmtest;

namespace {

// Each call of vmtest_visit records self's and other's ids (-1 for none).
std::vector<std::pair<int, int>> g_visits;
void F_Visit(RValue*, CInstance* self, CInstance* other, int, RValue*)
{
    g_visits.emplace_back(self ? self->i_id : -1, other ? other->i_id : -1);
}

// Fixture for with-blocks: vmtest_visit is registered once, since the function registry outlives
// tests, and the visit record starts empty.
class VMWith : public InstanceWorld {
protected:
    void SetUp() override
    {
        InstanceWorld::SetUp();
        int id;
        if (!Code_Function_Find("vmtest_visit", &id)) Code_Function_Add("vmtest_visit", F_Visit, 0);
        g_visits.clear();
    }
    void TearDown() override
    {
        VMAsm_ClearStrings();
        InstanceWorld::TearDown();
    }

    // A with over `target` whose body records a visit; one more visit after
    // the block.  Returns the visits.
    std::vector<std::pair<int, int>> With(const std::string& target, CInstance* self, CInstance* other)
    {
        g_visits.clear();
        std::string source = "push.i " + target + R"(
            pushenv end
        body:
            call vmtest_visit 0
            popz.v
        end:
            popenv body
            call vmtest_visit 0
            popz.v
        )";
        std::string error;
        auto p = VMAsm_Assemble(source, &error);
        EXPECT_TRUE(p) << error;
        RValue r = RValue_MakeUndefined();
        if (p) p->Run(&r, self, other);
        return g_visits;
    }
    using Visits = std::vector<std::pair<int, int>>;
};

TEST_F(VMWith, AllVisitsOneAndTwoInListOrderAndMoreInReverse)
{
    int type = AddType("obj_a");
    CInstance* caller = Make(type);
    CInstance* otherBefore = Make(type);
    int c = caller->i_id, o = otherBefore->i_id;
    // Only caller and otherBefore exist, so they are the two instances visited.
    EXPECT_EQ(With("-3", caller, otherBefore), (Visits{{c, c}, {o, c}, {c, o}}))
        << "two instances: first to second, other the caller's self; then both restored";
    CInstance* third = Make(type);
    int t = third->i_id;
    EXPECT_EQ(With("-3", caller, otherBefore), (Visits{{t, c}, {o, c}, {c, c}, {c, o}}))
        << "three instances: last to first";
    // An object index over the same three instances visits them in the same order as -3.
    EXPECT_EQ(With(std::to_string(type), caller, otherBefore), (Visits{{t, c}, {o, c}, {c, c}, {c, o}}));
}

TEST_F(VMWith, ObjectIndexWithDescendantsAndOneInstance)
{
    int parent = AddType("obj_parent");
    int child = AddType("obj_child", parent);
    int lone = AddType("obj_lone");
    CInstance* p = Make(parent);
    CInstance* k = Make(child);
    CInstance* l = Make(lone);
    // The parent's index also visits the child's instance, parent first. Inside the block other is
    // l, the self at the `with`; afterwards self and other are back to l and none.
    EXPECT_EQ(With(std::to_string(parent), l, nullptr), (Visits{{p->i_id, l->i_id}, {k->i_id, l->i_id}, {l->i_id, -1}}));
    // A lone instance is visited once, with other set to the self at the `with`.
    EXPECT_EQ(With(std::to_string(lone), p, k), (Visits{{l->i_id, p->i_id}, {p->i_id, k->i_id}}));
}

TEST_F(VMWith, TargetsThatSkipTheBody)
{
    int type = AddType("obj_a");
    int empty = AddType("obj_empty");
    CInstance* self = Make(type);
    CInstance* other = Make(type);
    Visits after{{self->i_id, other->i_id}};
    EXPECT_EQ(With(std::to_string(empty), self, other), after) << "an object with no instances";
    EXPECT_EQ(With("-4", self, other), after) << "noone";
    EXPECT_EQ(With("-9", self, other), after);
    // The id of a deactivated instance skips the body, and the flag is restored before the next
    // target.
    other->i_deactivated = true;
    EXPECT_EQ(With(std::to_string(other->i_id), self, other), after) << "a deactivated instance id";
    other->i_deactivated = false;
    EXPECT_EQ(With("123456", self, other), after) << "an id without an instance";
}

TEST_F(VMWith, SelfOtherAndInstanceId)
{
    int type = AddType("obj_a");
    CInstance* self = Make(type);
    CInstance* other = Make(type);
    CInstance* third = Make(type);
    int s = self->i_id, o = other->i_id;
    EXPECT_EQ(With("-2", self, other), (Visits{{o, s}, {s, o}})) << "self and other swap, then come back";
    // -1 visits self once with other set to self itself.
    EXPECT_EQ(With("-1", self, other), (Visits{{s, s}, {s, o}}));
    EXPECT_EQ(With(std::to_string(third->i_id), self, other), (Visits{{third->i_id, s}, {s, o}}));
}

TEST_F(VMWith, LocalAndGlobalCannotBeTargets)
{
    // Both errors are produced with no self or other. The first message is taken before the second
    // run, which would replace it.
    testing::internal::CaptureStdout();
    With("-7", nullptr, nullptr);
    EXPECT_EQ(TakeVMError(), "Cannot use local in with statement");
    With("-5", nullptr, nullptr);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(TakeVMError(), "Cannot use global in with statement");
}

TEST_F(VMWith, LeavingEarlyRestoresSelfAndFreesTheArray)
{
    int type = AddType("obj_a");
    CInstance* a = Make(type);
    CInstance* b = Make(type);
    CInstance* c = Make(type);
    (void)b;
    // Each target runs a body that leaves the block with popenv.exit and branches past the popenv.
    // With three instances -3 visits c first, the last made; with -1 the one visit is a itself.
    for (const char* target : {"-3", "-1"}) {
        g_visits.clear();
        std::string source = std::string("push.i ") + target + R"(
                pushenv end
            body:
                call vmtest_visit 0
                popz.v
                popenv.exit
                b out
            end:
                popenv body
            out:
                call vmtest_visit 0
                popz.v
        )";
        std::string error;
        auto p = VMAsm_Assemble(source, &error);
        ASSERT_TRUE(p) << error;
        RValue r = RValue_MakeUndefined();
        p->Run(&r, a, nullptr);
        ASSERT_EQ(g_visits.size(), 2u) << target;
        EXPECT_EQ(g_visits[0].first, std::string(target) == "-3" ? c->i_id : a->i_id) << target;
        // After leaving early, self is a again and other is none, as before the block.
        EXPECT_EQ(g_visits[1], std::make_pair(a->i_id, -1)) << target;
        // The first run has already happened before the snapshot, so lasting allocations are
        // excluded; ten more early exits must leave the same blocks, so any instance array is
        // freed on each exit.
        MemorySnapshot before = TakeMemorySnapshot();
        for (int i = 0; i < 10; ++i) p->Run(&r, a, nullptr);
        ExpectSameBlocks(before, TakeMemorySnapshot());
    }
}

// A body that stops the run leaves its block's frame on the stack; the
// instance array of three or more goes with the run.
TEST_F(VMWith, ABodyThatStopsTheRunFreesTheArray)
{
    int type = AddType("obj_a");
    // Three instances, so the block builds the instance array this test is about.
    for (int i = 0; i < 3; ++i) Make(type);
    std::string error;
    auto p = VMAsm_Assemble(R"(
            push.i -3
            pushenv end
        body:
            push.s "a string left in the body"
            push.i 1
            push.i 0
            div.i.i
            popz.i
            popz.s
        end:
            popenv body
        )",
                            &error);
    ASSERT_TRUE(p) << error;
    // The run is meant to stop on the division by zero; the flag keeps its error quiet.
    g_ErrorSilent = true;
    RValue r = RValue_MakeUndefined();
    // One run before the snapshot, so that lasting allocations made by the first run are not
    // counted as leaks; a hundred more must then leave the same blocks.
    p->Run(&r);
    MemorySnapshot before = TakeMemorySnapshot();
    for (int i = 0; i < 100; ++i) p->Run(&r);
    ExpectSameBlocks(before, TakeMemorySnapshot());
    EXPECT_TRUE(g_RunFailed);
    g_ErrorSilent = false;
}

TEST_F(VMWith, NestedBlocks)
{
    int outer = AddType("obj_outer");
    int inner = AddType("obj_inner");
    CInstance* o1 = Make(outer);
    CInstance* i1 = Make(inner);
    CInstance* i2 = Make(inner);
    g_visits.clear();
    // The outer block makes o1 self. The inner block then visits i1 and i2 in list order, each
    // with other set to o1, the outer block's self.
    std::string source = "push.i " + std::to_string(outer) + R"(
            pushenv end1
        body1:
            push.i )" + std::to_string(inner) +
                         R"(
            pushenv end2
        body2:
            call vmtest_visit 0
            popz.v
        end2:
            popenv body2
        end1:
            popenv body1
    )";
    std::string error;
    auto p = VMAsm_Assemble(source, &error);
    ASSERT_TRUE(p) << error;
    RValue r = RValue_MakeUndefined();
    p->Run(&r, nullptr, nullptr);
    EXPECT_EQ(g_visits, (Visits{{i1->i_id, o1->i_id}, {i2->i_id, o1->i_id}}));
}

TEST_F(VMWith, PopWithoutAFrameStopsTheRun)
{
    testing::internal::CaptureStdout();
    std::string error;
    // push.i 1 is a plain value, not a frame made by pushenv, so popenv finds no with-block frame
    // and stops the run.
    auto p = VMAsm_Assemble("push.i 1\npopenv start\nstart:\n", &error);
    ASSERT_TRUE(p) << error;
    RValue r = RValue_MakeUndefined();
    p->Run(&r);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(TakeVMError(), "DoPopEnv :: Execution Error - no with-block frame");
}

}  // namespace
