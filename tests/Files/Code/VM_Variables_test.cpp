// The variable handlers: pushes and stores of every target (locals, self,
// other, global, object indexes, instance ids, the object-model targets), the
// local-store fast form, built-in variables, and their messages.

#include "Files/Code/Code_Function.h"
#include "Files/Code/RValue_Convert.h"
#include "Files/Code/VM_Variables.h"
#include "Files/Javascript/JS_Error.h"
#include "Files/Javascript/JS_Value.h"
#include "Files/Object/instance_test_support.h"
#include "vm_test_support.h"

using namespace vmtest;

namespace {

// Fixture for the variable tests: each test gets a fresh instance world, and runs that fail must
// hand their message back to the test through TakeVMError.
class VMVariables : public InstanceWorld {
protected:
    void SetUp() override
    {
        InstanceWorld::SetUp();
        // Cleared for every test, since several tests run code that fails on purpose and then
        // compare the message it left.
        g_ErrorsAbort = false;
        // The error kinds of the object model, so that a script exception
        // that nothing catches is reported with its kind and message.
        if (!g_JSBuiltins.typeErrorPrototype) JS_Error_InitKinds();
    }
    // Order matters: a script exception left pending by a failing run is dropped first so it
    // cannot surface in the next test, then installed scripts and assembled strings go, and only
    // then the instance world they may refer to.
    void TearDown() override
    {
        JS_ClearPendingThrow();
        VMAsm_ClearScripts();
        VMAsm_ClearStrings();
        InstanceWorld::TearDown();
    }

    // Assembles `source` with `locals` local slots (8 unless given) and runs it with the given
    // self and other. A failed assembly fails the test and returns undefined. The caller owns the
    // returned value and is the one to release it.
    RValue Run(const std::string& source, CInstance* self = nullptr, CInstance* other = nullptr,
               uint32_t locals = 8)
    {
        std::string error;
        auto p = VMAsm_Assemble(source, &error, locals);
        EXPECT_TRUE(p) << error;
        RValue result = RValue_MakeUndefined();
        if (p) p->Run(&result, self, other);
        return result;
    }
    // Fails the test, printing the source and the pending VM error, when the result is not a real.
    // The value is released before returning, so a string or array result cannot leak here.
    double RunReal(const std::string& source, CInstance* self = nullptr, CInstance* other = nullptr)
    {
        RValue r = Run(source, self, other);
        EXPECT_EQ(r.kind & KIND_MASK, uint32_t(VALUE_REAL)) << source << TakeVMError();
        double d = r.val;
        RValue_Release(&r);
        return d;
    }
    // The message of a run that fails.
    std::string ErrorOf(const std::string& source, CInstance* self = nullptr)
    {
        testing::internal::CaptureStdout();
        RValue r = Run(source, self);
        testing::internal::GetCapturedStdout();
        RValue_Release(&r);
        return TakeVMError();
    }
    // The expected messages embed the variable's numeric id, so tests look it up instead of
    // writing it out.
    static int Id(const char* name) { return Code_Variable_Find(name); }
    // Reads the whole variable (no element index) through the ordinary variable access, converts
    // it to a real and releases the read copy.
    double Get(CInstance* inst, const char* name)
    {
        RValue v = RValue_MakeUndefined();
        Variable_GetValue(inst, Id(name), ARRAY_INDEX_NONE, &v);
        double d = RValue_ToReal(&v);
        RValue_Release(&v);
        return d;
    }
};

TEST_F(VMVariables, LocalsStoreAndLoad)
{
    // pushloc is the short local read; its result must match the value stored through the general
    // pop.
    EXPECT_EQ(RunReal("push.d 5\nconv.d.v\npop.v.v local counter\npushloc counter\n"), 5.0);
    // The general push of a local, and an element of a local array.
    EXPECT_EQ(RunReal(R"(
        push.d 7
        conv.d.v
        push.i 2
        pop.v.v local list[]
        push.i 2
        push.v local list[]
    )"),
              7.0);
    // Stores with t1 = 2: the value on top of the reference.
    EXPECT_EQ(RunReal("push.i 3\npush.i 1\npop.i.d local pair[]\npush.i 1\npush.v local pair[]\n"), 0.0)
        << "push.i 3 is the index here; the real stored is the int32 item read as a real";
}

TEST_F(VMVariables, LocalStoreFastFormIsChosenAndStores)
{
    std::string error;
    // Four local slots. After VM_PrepareBuffer has filled the handler table, entry 2 is the third
    // instruction, the `pop.v.v local a`. It must have been given the dedicated local-store
    // handler rather than the general pop.
    auto p = VMAsm_Assemble("push.d 1\nconv.d.v\npop.v.v local a\npushloc a\n", &error, 4);
    ASSERT_TRUE(p) << error;
    VM_PrepareBuffer(p->buffer);
    EXPECT_EQ(p->buffer->m_pHandlers[2], &DoPopLocal);
    RValue r = RValue_MakeUndefined();
    p->Run(&r);
    EXPECT_EQ(r.val, 1.0);
    // A string moved into the slot keeps one reference: the local's.
    RValue s = Run("push.s \"text\"\nconv.s.v\npop.v.v local t\npushloc t\n");
    ASSERT_EQ(s.kind, uint32_t(VALUE_STRING));
    EXPECT_EQ(s.pRefString->m_refCount, 1) << "the locals object is freed after the run";
    RValue_Release(&s);
}

TEST_F(VMVariables, UnsetLocalNamesTheVariable)
{
    // The general push and pushloc word the same failure differently: pushloc says "local
    // variable", the general form names an object, here unknown.
    int id = Id("never_set");
    EXPECT_EQ(ErrorOf("pushloc never_set\n"),
              "local variable never_set(" + std::to_string(id) + ", -2147483648) not set before reading it.");
    EXPECT_EQ(ErrorOf("push.v local never_set\n"),
              "Variable <unknown_object>.never_set(" + std::to_string(id) + ", -2147483648) not set before reading it.");
}

TEST_F(VMVariables, EachScriptCallHasItsOwnLocals)
{
    std::string error;
    // scr_set writes 99 to its own `a`. The caller reads back its 1 after the call (popz.v drops
    // the script's result), so the call did not touch the caller's locals.
    ASSERT_TRUE(VMAsm_InstallScripts({{"scr_set", "push.d 99\nconv.d.v\npop.v.v local a\npushloc a\nret.v\n"}}, &error,
                                     4))
        << error;
    EXPECT_EQ(RunReal("push.d 1\nconv.d.v\npop.v.v local a\ncall scr_set 0\npopz.v\npushloc a\n"), 1.0);
}

TEST_F(VMVariables, SelfOtherAndInstanceTargets)
{
    int type = AddType("obj_a");
    CInstance* a = Make(type);
    CInstance* b = Make(type);
    // With a as self and b as other, the self target must write only a and the other target only
    // b.
    EXPECT_EQ(RunReal("push.d 3\nconv.d.v\npop.v.v self hp\npush.v self hp\n", a, b), 3.0);
    EXPECT_EQ(Get(a, "hp"), 3.0);
    EXPECT_EQ(RunReal("push.d 4\nconv.d.v\npop.v.v other hp\npush.v other hp\n", a, b), 4.0);
    EXPECT_EQ(Get(b, "hp"), 4.0);
    // An object index writes every instance, reads the first.
    EXPECT_EQ(RunReal("push.d 8\nconv.d.v\npop.v.v 0 hp\npush.v 0 hp\n"), 8.0);
    EXPECT_EQ(Get(a, "hp"), 8.0);
    EXPECT_EQ(Get(b, "hp"), 8.0);
    // An instance id, as a target on the stack and as the immediate plus 100000.
    std::string id = std::to_string(b->i_id);
    // The stack form takes the instance id from the top of the stack, above the value. Only b
    // changes: a keeps the 8 written through the object index.
    EXPECT_EQ(RunReal("push.d 6\nconv.d.v\npush.i " + id + "\npop.v.v stack hp\npush.i " + id + "\npush.v stack hp\n"),
              6.0);
    EXPECT_EQ(Get(b, "hp"), 6.0);
    EXPECT_EQ(Get(a, "hp"), 8.0);
    std::string low = std::to_string(b->i_id - 100000);
    EXPECT_EQ(RunReal("push.v " + low + "+id hp\n"), 6.0);
    // All instances.
    EXPECT_EQ(RunReal("push.d 2\nconv.d.v\npop.v.v all hp\npush.v all hp\n"), 2.0);
    EXPECT_EQ(Get(b, "hp"), 2.0);
}

TEST_F(VMVariables, GlobalTargets)
{
    EXPECT_EQ(RunReal("push.d 12\nconv.d.v\npop.v.v global total_points\npushglb total_points\n"), 12.0);
    EXPECT_EQ(RunReal("push.v global total_points\n"), 12.0);
    int id = Id("hiscore");
    EXPECT_EQ(ErrorOf("pushglb hiscore\n"),
              "global variable hiscore(" + std::to_string(id) + ", -2147483648) not set before reading it.");
    // Self-or-global: marked ids go to the global object.
    int type = AddType("obj_a");
    CInstance* a = Make(type);
    // `shared` is marked as global and `mine` is not, so the same selfglobal store lands in the
    // global object for the first and in self for the second.
    Variable_Global_SetMark(Id("shared"), true);
    EXPECT_EQ(RunReal("push.d 5\nconv.d.v\npop.v.v selfglobal shared\npushglb shared\n", a), 5.0);
    EXPECT_EQ(RunReal("push.d 6\nconv.d.v\npop.v.v selfglobal mine\npush.v self mine\n", a), 6.0);
}

TEST_F(VMVariables, LocalOrSelf)
{
    int type = AddType("obj_a");
    CInstance* a = Make(type);
    EXPECT_EQ(RunReal("push.d 9\nconv.d.v\npop.v.v self speedy\npush.v localself speedy\n", a), 9.0)
        << "an unset local reads self";
    EXPECT_EQ(RunReal("push.d 1\nconv.d.v\npop.v.v localself speedy\npush.v localself speedy\n", a), 1.0);
    EXPECT_EQ(Get(a, "speedy"), 9.0) << "with a locals object the store goes there";
}

TEST_F(VMVariables, ReadFailures)
{
    int type = AddType("obj_a");
    CInstance* a = Make(type);
    // The messages below embed the variable's id.
    int hp = Id("hp");
    // Noone: nothing is read and the item is still unset when checked.
    EXPECT_EQ(ErrorOf("push.v noone hp\n"),
              "Variable <unknown_object>.hp(" + std::to_string(hp) + ", -2147483648) not set before reading it.");
    // An element out of range.
    std::string out = ErrorOf(R"(
        push.d 1
        conv.d.v
        push.i 1
        pop.v.v self arr[]
        push.i 5
        push.v self arr[]
    )",
                              a);
    // The array was created by writing element 1 only, so reading element 5 is past its end.
    int arr = Id("arr");
    EXPECT_EQ(out, "Push :: Execution Error - Variable Index [0,5] out of range [1,2] - -1.arr(" +
                       std::to_string(arr) + ",5)");
    // In the object model an unset value is pushed; a missing instance is
    // reported as such.
    g_ObjectMode = true;
    // obj_empty has no instances, so a read through its object index finds no one to read and the
    // message names both the index and the object.
    int empty = AddType("obj_empty");
    EXPECT_EQ(ErrorOf("push.v " + std::to_string(empty) + " hp\n"),
              "Unable to find any instance for object index '" + std::to_string(empty) + "' name 'obj_empty'");
    // The `nothing` target yields an unset value rather than an error.
    RValue unset = Run("push.v nothing hp\n");
    EXPECT_EQ(unset.kind, uint32_t(VALUE_UNSET));
}

TEST_F(VMVariables, StoreConversionsByItemType)
{
    int type = AddType("obj_a");
    CInstance* a = Make(type);
    // 5000000000 does not fit in an int32, so it is pushed as an int64. It is below 2^53, so the
    // real stored must equal it exactly.
    Run("push.l 5000000000\npop.i.l self big\n", a);
    RValue v = RValue_MakeUndefined();
    Variable_GetValue(a, Id("big"), ARRAY_INDEX_NONE, &v);
    EXPECT_EQ(v.kind, uint32_t(VALUE_REAL)) << "t1 = 2 stores an int64 as a real";
    EXPECT_EQ(v.val, 5000000000.0);
    Run("push.l 5000000000\npop.v.l self big\n", a);
    Variable_GetValue(a, Id("big"), ARRAY_INDEX_NONE, &v);
    EXPECT_EQ(v.kind, uint32_t(VALUE_INT64)) << "t1 = 5 keeps the int64";
    // Any nonzero bool item is stored as a bool of value 1, here from 7.
    Run("push.b 7\npop.v.b self flag\n", a);
    Variable_GetValue(a, Id("flag"), ARRAY_INDEX_NONE, &v);
    EXPECT_EQ(v.kind, uint32_t(VALUE_BOOL));
    EXPECT_EQ(v.val, 1.0);
    Run("push.i 4\npop.v.i self small\n", a);
    Variable_GetValue(a, Id("small"), ARRAY_INDEX_NONE, &v);
    EXPECT_EQ(v.kind, uint32_t(VALUE_REAL)) << "an int32 item is stored as a real";
    Run("push.s \"name\"\npop.v.s self label\n", a);
    Variable_GetValue(a, Id("label"), ARRAY_INDEX_NONE, &v);
    ASSERT_EQ(v.kind, uint32_t(VALUE_STRING));
    EXPECT_EQ(v.pRefString->m_refCount, 2) << "the instance's and ours";
    RValue_Release(&v);
    // A float item has no store conversion, and the run stops with this message.
    EXPECT_EQ(ErrorOf("push.f 1\npop.v.f self f\n", a), "Pop :: Execution Engine");
    EXPECT_EQ(ErrorOf(".word 0x05370000\n", a), "Pop :: Execution Error - Instruction malformed");
}

TEST_F(VMVariables, ClearConfigurableFlag)
{
    int type = AddType("obj_a");
    CInstance* a = Make(type);
    // Both instance variables are copied from global g after its first store. `plain` is an
    // ordinary store; `~copy` uses the flag-clearing form.
    Run("push.d 1\nconv.d.v\npop.v.v global g\npushglb g\npop.v.v self ~copy\npushglb g\npop.v.v self plain\n", a);
    RValue* copy = a->GetVarRef(Id("copy") - VARIABLE_ID_USER);
    RValue* plain = a->GetVarRef(Id("plain") - VARIABLE_ID_USER);
    EXPECT_EQ(plain->flags, 7u) << "a global's first store gives it flags 7, which the copy keeps";
    // 7 minus 5 leaves the configurable flag as the bit of value 2.
    EXPECT_EQ(copy->flags, 5u) << "bit 28 clears the configurable flag";
}

TEST_F(VMVariables, StoreFailures)
{
    // `#n` names a built-in variable by its index. argument_count refuses writes, so the store
    // fails.
    int ro = Variable_BuiltIn_Find("argument_count");
    ASSERT_GE(ro, 0);
    EXPECT_EQ(ErrorOf("push.d 1\nconv.d.v\npop.v.v self #" + std::to_string(ro) + "\n"),
              "Pop :: Execution Error - Variable set failed argument_count - read only variable?");
    // -20 is no target the engine knows, so the store fails and names the number.
    EXPECT_EQ(ErrorOf("push.d 1\nconv.d.v\npop.v.v -20 hp\n"),
              "Pop :: Execution Error - Variable references invalid object (-20).hp");
    // Only the message's start is checked: rfind from position 0 returns 0 exactly when the text
    // begins with that prefix.
    EXPECT_EQ(ErrorOf("push.d 1\nconv.d.v\npush.i -1\npop.v.v local neg[]\n").rfind("Pop :: Execution Error - "
                                                                                     "Variable Index [",
                                                                                     0),
              0u);
}

TEST_F(VMVariables, BuiltinVariables)
{
    // Valid built-in indexes are 0 to count - 1, so `count` itself is the first one out of range.
    int count = Variable_BuiltIn_Count();
    ASSERT_GT(count, 0);
    EXPECT_EQ(RunReal("pushbltn #0\n"), 0.0) << "a stand-in getter";
    EXPECT_EQ(ErrorOf("pushbltn #" + std::to_string(count) + "\n"),
              "DoPushBuiltin :: variable index is out of range " + std::to_string(count) + " max is " +
                  std::to_string(count));
}

TEST_F(VMVariables, DuplicatedValuesShareTheirRecords)
{
    // dup.v copies the string, and popz.v releases the copy again. The value left must therefore
    // be back to one reference, which goes to the caller.
    RValue s = Run("push.s \"x\"\nconv.s.v\ndup.v 0\npopz.v\n");
    ASSERT_EQ(s.kind, uint32_t(VALUE_STRING));
    EXPECT_EQ(s.pRefString->m_refCount, 1);
    RValue_Release(&s);
    // int32 items: bit 15 and a depth of 2 copies the third item.
    EXPECT_EQ(RunReal("push.i 30\npush.i 20\npush.i 10\ndup.i @2\nconv.i.v\n"), 30.0);
}

TEST_F(VMVariables, PopNullOfAnUnsetValueThrows)
{
    // In the object model, dropping an unset value with popz raises a ReferenceError. Nothing
    // catches it, so the run ends with that report.
    g_ObjectMode = true;
    std::string out = ErrorOf("push.v nothing hp\npopz.v\n");
    EXPECT_EQ(out, "Unable to find a handler for exception ReferenceError: DoPopNull : Could not find variable");
}

// --- Object-model targets --------------------------------------------------------

QKObjectBase* g_object = nullptr;
// Native body of vmtest_object: releases whatever the result held and returns g_object as an
// object value with no flags. Each call returns the same object, so a store made by one run is
// seen by the next.
void F_Object(RValue* result, CInstance*, CInstance*, int, RValue*)
{
    RValue_Release(result);
    result->ptr = g_object;
    result->flags = 0;
    result->kind = VALUE_OBJECT;
}

// Adds the object model, a native function that returns g_object, and a fresh g_object with
// property px = 5 for each test.
class VMObjectTargets : public VMVariables {
protected:
    void SetUp() override
    {
        VMVariables::SetUp();
        g_ObjectMode = true;
        int id;
        // The function registry is not cleared between tests, so the function is registered only
        // once.
        if (!Code_Function_Find("vmtest_object", &id)) Code_Function_Add("vmtest_object", F_Object, 0);
        g_object = JS_NewOrdinaryObject();
        Id("px");
        g_object->AddReal("px", 5, 7);
    }
    void TearDown() override
    {
        QKObjectBase::Free(g_object);
        g_object = nullptr;
        VMVariables::TearDown();
    }
};

TEST_F(VMObjectTargets, PropertyPushAndStore)
{
    // The property forms take the object from the stack, here the result of vmtest_object.
    EXPECT_EQ(RunReal("call vmtest_object 0\npush.v property px\n"), 5.0);
    RValue u = Run("call vmtest_object 0\npush.v property nope\n");
    EXPECT_EQ(u.kind, uint32_t(VALUE_UNDEFINED)) << "an unset property reads as undefined";
    Run("push.d 9\nconv.d.v\ncall vmtest_object 0\npop.v.v property px\n");
    EXPECT_EQ(RunReal("call vmtest_object 0\npush.v property px\n"), 9.0);
    Run("push.d 2\nconv.d.v\ncall vmtest_object 0\npop.v.v property fresh\n");
    RVariable* fresh = g_object->variables->Find("fresh");
    ASSERT_TRUE(fresh);
    EXPECT_EQ(fresh->m_value.val, 2.0);
    EXPECT_EQ(fresh->m_value.flags, 7u) << "a new property gets flags 7";

    // A prototype's property is found through the chain.
    QKObjectBase* proto = JS_NewOrdinaryObject();
    proto->AddReal("inherited", 4, 7);
    Id("inherited");
    // Linking proto through the "[[Prototype]]" property makes `inherited` reachable from g_object
    // although g_object has no such property of its own.
    g_object->AddObject("[[Prototype]]", proto, 0);
    EXPECT_EQ(RunReal("call vmtest_object 0\npush.v property inherited\n"), 4.0);
    QKObjectBase::Free(proto);

    // Undefined in place of the object is a type error naming the variable.
    int px = Id("px");
    EXPECT_EQ(ErrorOf("push.v nothing px\npush.v property px\n"),
              "Unable to find a handler for exception ReferenceError: Variable <unknown_object>.px(" +
                  std::to_string(px) + ", -2147483648) cannot be resolved.");
}

TEST_F(VMObjectTargets, ElementsByKeyAndDelete)
{
    // The element form takes the key from the stack below the object, so "px" reads the same slot
    // as the property form.
    EXPECT_EQ(RunReal("push.s \"px\"\nconv.s.v\ncall vmtest_object 0\npush.v element #0\n"), 5.0);
    Run("push.d 3\nconv.d.v\npush.s \"y\"\nconv.s.v\ncall vmtest_object 0\npop.v.v element #0\n");
    ASSERT_TRUE(g_object->variables->Find("y"));
    EXPECT_EQ(g_object->variables->Find("y")->m_value.val, 3.0);
    // pop.v.del deletes the named property and leaves a boolean result, converted here so the run
    // returns it.
    RValue d = Run("call vmtest_object 0\npop.v.del property px\nconv.b.v\n");
    EXPECT_EQ(d.val, 1.0) << "a configurable property is deleted";
    EXPECT_FALSE(g_object->variables->Find("px"));
}

TEST_F(VMObjectTargets, ScopeChainAndNothing)
{
    // A store through the scope target is read back through the same target.
    EXPECT_EQ(RunReal("push.d 4\nconv.d.v\npop.v.v scope sc\npush.v scope sc\n"), 4.0);
    RValue n = Run("push.v nothing whatever\n");
    EXPECT_EQ(n.kind, uint32_t(VALUE_UNSET));
    // An argument scope with no instance behind it stops the store with this message.
    std::string out = ErrorOf("push.d 1\nconv.d.v\npop.v.v argscope #259\n");
    EXPECT_EQ(out, "Unable to find any instance for argument scope '3 / 1'");
    // Storing an unset value throws.
    EXPECT_EQ(ErrorOf("push.v nothing q\npop.v.v self q\n"),
              "Unable to find a handler for exception ReferenceError: Attempting to set variable q to an invalid value");
}

}  // namespace
