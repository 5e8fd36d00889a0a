// The runtime built-ins that compiled code calls, run through assembled
// programs in object mode: try, catch and finally with the engine's
// resumption, script functions (references, calls, construction), function
// values, property accessors of the engine, and the small built-ins (typeof,
// new, instanceof, Function.prototype's methods, for-in).

#include <algorithm>
#include <regex>

#include "Files/Code/Code_Error.h"
#include "Files/Code/VM_Exec.h"
#include "Files/Script/Script_Main.h"
#include "Files/Code/vm_test_support.h"
#include "js_test_support.h"
#include "support/VMAssembler.h"

namespace {

// Counts calls to jstest_mark within a test. SetUp zeroes it, and the tests read it to tell
// whether code placed after a throw, or inside a finally block, was reached.
int g_marks = 0;
// Native routine behind jstest_mark. It bumps the counter and returns the new count as a real, so
// the first call in a test yields 1.
void F_Mark(RValue* result, CInstance*, CInstance*, int, RValue*)
{
    ++g_marks;
    RValue_SetReal(result, g_marks);
}

// Object returned by jstest_object. SetUp leaves it null, so each test that calls jstest_object
// assigns it first.
QKObjectBase* g_testObject = nullptr;
void F_TestObject(RValue* result, CInstance*, CInstance*, int, RValue*) { JS_SetObject(result, g_testObject); }

class JSRuntime : public JSWorld {
protected:
    // The helpers are looked up before they are added, so running SetUp for a later test registers
    // nothing twice. The two globals are reset on every SetUp because the routines read them.
    void SetUp() override
    {
        JSWorld::SetUp();
        int id;
        if (!Code_Function_Find("jstest_mark", &id)) Code_Function_Add("jstest_mark", F_Mark, 0);
        if (!Code_Function_Find("jstest_object", &id)) Code_Function_Add("jstest_object", F_TestObject, 0);
        g_marks = 0;
        g_testObject = nullptr;
    }
    void TearDown() override
    {
        // The assembler's installed scripts and strings are cleared before the base teardown, so
        // nothing one test installed is found by the next.
        VMAsm_ClearScripts();
        VMAsm_ClearStrings();
        JSWorld::TearDown();
    }

    // "$name" in the source stands for the byte offset of label "name".
    std::unique_ptr<VMProgram> Assemble(const std::string& source)
    {
        // Matches a label reference: a dollar sign followed by an identifier, with the name
        // captured as group 1.
        std::regex ref("\\$([A-Za-z_][A-Za-z0-9_]*)");
        std::string error;
        // Two passes are needed because a reference may come before its label. The first pass
        // replaces every reference with 0 and serves only to learn each label's offset.
        auto first = VMAsm_Assemble(std::regex_replace(source, ref, "0"), &error, 4);
        EXPECT_TRUE(first) << error;
        if (!first) return nullptr;
        std::string resolved;
        std::sregex_iterator end;
        size_t at = 0;
        // Rebuilds the source by copying the text between matches and putting each label's offset
        // in place of its reference. For example, "push.i $catch" with catch at offset 64 becomes
        // "push.i 64".
        for (std::sregex_iterator it(source.begin(), source.end(), ref); it != end; ++it) {
            resolved += source.substr(at, size_t(it->position()) - at);
            resolved += std::to_string(first->LabelOffset((*it)[1]));
            at = size_t(it->position() + it->length());
        }
        // Copies the text after the last match, which is the whole source when there were no
        // references.
        resolved += source.substr(at);
        // On failure the expectation records the assembler's error and the null program is
        // returned.
        auto program = VMAsm_Assemble(resolved, &error, 4);
        EXPECT_TRUE(program) << error;
        return program;
    }
    // Runs the program with the global object as self and other; the value it
    // leaves (kept).
    RValue& Run(const std::string& source)
    {
        // The result starts undefined, so a program that fails to assemble, or leaves nothing,
        // yields undefined. Keep's reference is what the caller gets back.
        RValue result = RValue_MakeUndefined();
        if (auto program = Assemble(source)) program->Run(&result, g_pGlobal, g_pGlobal);
        return Keep(result);
    }
    // Installs bytecode scripts 100000, 100001, ... (their top-level code is
    // not run: object mode is off while they are prepared).
    void Scripts(const std::vector<std::pair<std::string, std::string>>& scripts)
    {
        // Object mode is switched back on whatever the install result, since every later Run in
        // the test relies on it.
        g_ObjectMode = false;
        std::string error;
        EXPECT_TRUE(VMAsm_InstallScripts(scripts, &error, 4)) << error;
        g_ObjectMode = true;
    }
    // The message of the fatal report of the last run ("" when none).
    std::string Report()
    {
        // Clearing the pending throw here keeps one step's uncaught exception from carrying into
        // the next Run.
        std::string message = vmtest::TakeVMError();
        JS_ClearPendingThrow();
        return message;
    }

    // Throws the string "boom" through the throw built-in. The "not reached" value after it is
    // there to show that execution does not continue past the throw.
    static constexpr const char* kThrower = R"(
        push.s "boom"
        conv.s.v
        call @@throw@@ 1
        popz.v
        push.s "not reached"
        conv.s.v
        ret.v
    )";
};

// Script 100001 ("middle") calls 100000 ("thrower"), so the throw happens two calls below the try,
// inside an expression that has already pushed 5.
TEST_F(JSRuntime, ThrowInANestedCallResumesAtTheCatch)
{
    // try_hook takes the finally label first and the catch label second, with -1 for none. The
    // finally test pushes them in the opposite arrangement.
    Scripts({{"thrower", kThrower}, {"middle", "call #100000 0\npopz.v\npush.d 2\nconv.d.v\nret.v\n"}});
    // A try with a catch, then a call inside an expression that throws.
    const std::string tryCall = R"(
            push.i -1
            conv.i.v
            push.i $catch
            conv.i.v
            call @@try_hook@@ 2
            popz.v
            push.d 5
            conv.d.v
            call #100001 0
    )";
    // Had nothing thrown, the two popz.v would drop the call's result and the 5 and leave "no
    // throw". The throw instead resumes at catch with the exception value on top.
    RValue& r = Run(tryCall + R"(
            popz.v
            popz.v
            push.s "no throw"
            conv.s.v
            b end
        catch:
            call @@finish_catch@@ 0
            popz.v
        end:
    )");
    // The value left is the one thrown from two calls down.
    EXPECT_EQ(Text(r), "boom") << "the exception value is on the stack at the catch";
    EXPECT_FALSE(JS_ExceptionState.pending) << "finished by the catch";
    EXPECT_FALSE(JS_ExceptionState.unwinding);
    EXPECT_EQ(Report(), "");

    // The catch block sees the stack as it was at the try: what the
    // interrupted expression had pushed is gone, so once the exception value
    // is taken off the run leaves nothing.
    RValue& empty = Run(tryCall + R"(
        catch:
            call @@finish_catch@@ 0
            popz.v
            popz.v
    )");
    // Undefined here also shows that the 5 pushed before the call was discarded by the resumption.
    EXPECT_EQ(JS_Kind(&empty), uint32_t(VALUE_UNDEFINED));
    EXPECT_EQ(Report(), "");
}

TEST_F(JSRuntime, FinallyRethrowsAtFinishFinally)
{
    Scripts({{"thrower", kThrower}});
    // The try has only a finally. Its block unhooks, marks, then calls finish_finally, which
    // re-raises the pending exception; "after" is pushed only if it does not.
    const char* inner = R"(
            push.i $finally
            conv.i.v
            push.i -1
            conv.i.v
            call @@try_hook@@ 2
            popz.v
            call #100000 0
            popz.v
            b end
        finally:
            call @@try_unhook@@ 0
            popz.v
            call jstest_mark 0
            popz.v
            call @@finish_finally@@ 0
            popz.v
            push.s "after"
            conv.s.v
        end:
    )";
    // With no enclosing try, the finally runs once and the rethrow finds no handler. The run
    // therefore ends with the fatal report naming the thrown value.
    RValue& alone = Run(inner);
    EXPECT_EQ(g_marks, 1) << "the finally block ran";
    EXPECT_NE(Text(alone), "after");
    EXPECT_EQ(Report(), "Unable to find a handler for exception boom");

    // Inside an outer try the value goes on to its catch.
    g_marks = 0;
    // An outer try with only a catch wraps the inner code, so the rethrow from finish_finally
    // lands at outer.
    std::string wrapped = std::string(R"(
            push.i -1
            conv.i.v
            push.i $outer
            conv.i.v
            call @@try_hook@@ 2
            popz.v
    )") + inner + R"(
            b done
        outer:
            call @@try_unhook@@ 0
            popz.v
            call @@finish_catch@@ 0
            popz.v
        done:
    )";
    // The finally still ran exactly once, and the outer catch leaves the original exception value.
    RValue& caught = Run(wrapped);
    EXPECT_EQ(g_marks, 1);
    EXPECT_EQ(Text(caught), "boom");
    EXPECT_EQ(Report(), "");
    EXPECT_FALSE(JS_ExceptionState.pending);
}

TEST_F(JSRuntime, UncaughtErrorsAreReportedWithKindAndMessage)
{
    // A number as the constructor throws a TypeError that nothing catches.
    Run("push.d 3\nconv.d.v\ncall @@new@@ 1\n");
    EXPECT_EQ(Report(), "Unable to find a handler for exception TypeError: Trying to construct something which isn't an object");
    // push.v reads a name that does not exist, so new receives an unset value and throws a
    // ReferenceError rather than a TypeError.
    Run("push.v nothing q\ncall @@new@@ 1\n");
    EXPECT_EQ(Report(), "Unable to find a handler for exception ReferenceError: Trying to find a constructor which does not exist");
    Run("call @@new@@ 0\n");
    EXPECT_EQ(Report(), "Unable to find a handler for exception TypeError: Trying to construct something which isn't an object")
        << "without arguments the constructor reads as undefined";
    // The run stops at the throw: the mark after it is never reached.
    Run("push.d 3\nconv.d.v\ncall @@new@@ 1\npopz.v\ncall jstest_mark 0\n");
    EXPECT_EQ(g_marks, 0);
    // Called only to clear the pending throw before the next run.
    Report();
    // A thrown value that is not an error object reports its string form.
    Run("push.d 1.5\nconv.d.v\ncall @@throw@@ 1\n");
    EXPECT_EQ(Report(), "Unable to find a handler for exception 1.5");
}

TEST_F(JSRuntime, ScriptFunctionsAreCalledAndConstructed)
{
    // These become scripts 100000 (add), 100001 (self) and 100002 (ctor), in list order.
    Scripts({
        {"add", "pushbltn argument0\npushbltn argument1\nadd.v.v\nret.v\n"},
        {"self", "call @@This@@ 0\nret.v\n"},
        {"ctor", "push.d 4\nconv.d.v\ncall @@This@@ 0\npop.v.v property x\npush.d 0\nconv.d.v\nret.v\n"},
    });
    // script_ref turns a script id into a function object.
    RValue& f = Run("push.i 100000\nconv.i.v\ncall @@script_ref@@ 1\n");
    QKObjectBase* add = JS_ObjectOf(&f);
    ASSERT_TRUE(add);
    EXPECT_TRUE(JS_ClassIs(add, "Function"));
    EXPECT_EQ(JS_PrototypeOf(add), g_JSBuiltins.functionPrototype);
    EXPECT_EQ(Text(CallRoutine(F_JS_Typeof, Global(), {f})), "function");
    // Slot 0 of a script function holds its prototype object, and that object's constructor points
    // back at the function.
    QKObjectBase* prototype = JS_ObjectOf(add->GetVarRefDirect(0));
    ASSERT_TRUE(prototype);
    EXPECT_EQ(GetObject(prototype, "constructor"), add);
    EXPECT_EQ(add->GetVarRefDirect(0)->flags, 6u);
    EXPECT_TRUE(JS_ObjectOf(&Get(add, "[[Scope]]"))) << "the scope of the run that made it";

    // A call through a function value, with the arguments below it.
    RValue& sum = Run(R"(
        push.d 2
        conv.d.v
        push.d 3
        conv.d.v
        call @@GlobalScope@@ 0
        push.i 100000
        conv.i.v
        call @@script_ref@@ 1
        callv 2
    )");
    EXPECT_EQ(sum.val, 5.0);
    // JS_Call runs the same body with the given this.
    RValue args[] = {RValue_MakeReal(4), RValue_MakeReal(6)};
    RValue out = RValue_MakeUndefined();
    // The same body runs when called from native code: 4 plus 6 gives 10.
    EXPECT_EQ(JS_Call(Global(), &out, add, 2, args), JS_CALL_OK);
    EXPECT_EQ(out.val, 10.0);
    QKObjectBase* thisObject = JS_NewOrdinaryObject();
    // The self script returns its this, so calling it with a fresh object hands that object back.
    RValue& selfFunction = Run("push.i 100001\nconv.i.v\ncall @@script_ref@@ 1\n");
    JS_Call(thisObject, &out, JS_ObjectOf(&selfFunction), 0, nullptr);
    EXPECT_EQ(JS_ObjectOf(&out), thisObject);

    // new: a fresh object whose prototype is the function's "prototype"
    // slot, whatever the body returns.
    RValue& made = Run(R"(
        push.i 100002
        conv.i.v
        call @@script_ref@@ 1
        call @@new@@ 1
    )");
    QKObjectBase* o = JS_ObjectOf(&made);
    ASSERT_TRUE(o);
    EXPECT_EQ(Get(o, "x").val, 4.0);
    RValue& ctorValue = Run("push.i 100002\nconv.i.v\ncall @@script_ref@@ 1\n");
    QKObjectBase* ctor = JS_ObjectOf(&ctorValue);
    // Setting slot 0's kind to real makes the prototype slot hold something that is no object.
    ctor->GetVarRefDirect(0)->kind = VALUE_REAL;
    RValue built = RValue_MakeUndefined();
    // Calls the construct routine directly with the function as self.
    JS_ScriptFunction_Construct(&built, JS_AsInstance(ctor), nullptr, 0, nullptr);
    EXPECT_EQ(JS_Kind(JS_OwnValue(JS_ObjectOf(&Keep(built)), JS_PROTOTYPE)), uint32_t(VALUE_NULL))
        << "a prototype slot that is no object gives a null prototype";

    // A script id that names no script makes nothing.
    RValue& none = Run("push.i 100009\nconv.i.v\ncall @@script_ref@@ 1\n");
    EXPECT_EQ(JS_Kind(&none), uint32_t(VALUE_REAL));
}

// Native test function that reports what it was called with: the this, the other, the argument
// count, and twice argument 0 (0 when there are no arguments).
void F_Twice(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    // this, other, the count and twice argument 0.
    QKObjectBase* o = JS_NewOrdinaryObject();
    o->AddObject("self", JS_AsObject(self), 7);
    o->AddObject("other", JS_AsObject(other), 7);
    o->AddReal("argc", argc, 7);
    o->AddReal("value", argc > 0 ? 2 * args[0].val : 0, 7);
    JS_SetObject(result, o);
}

TEST_F(JSRuntime, NativeFunctionValuesAndBadTargets)
{
    g_testObject = JS_NewOrdinaryObject();
    g_testObject->AddObject("twice", JS_NewNativeFunction(F_Twice, 1, false), 7);
    // The stack is laid out as for script calls: 21 as the argument, jstest_object as this, then
    // the object's "twice" property as the function.
    RValue& r = Run(R"(
        push.d 21
        conv.d.v
        call jstest_object 0
        call jstest_object 0
        push.v property twice
        callv 1
    )");
    QKObjectBase* o = JS_ObjectOf(&r);
    ASSERT_TRUE(o);
    EXPECT_EQ(Get(o, "value").val, 42.0);
    EXPECT_EQ(Get(o, "argc").val, 1.0);
    EXPECT_EQ(GetObject(o, "self"), g_testObject);
    EXPECT_EQ(GetObject(o, "other"), Global()) << "the calling code's other";

    // An object that is not callable in the function position gives target #1, and a number there
    // gives #2. A missing name gives a ReferenceError.
    Run("call jstest_object 0\ncall jstest_object 0\ncallv 0\n");
    EXPECT_EQ(Report(), "Unable to find a handler for exception TypeError: Invalid callv target #1");
    Run("call jstest_object 0\npush.d 1\nconv.d.v\ncallv 0\n");
    EXPECT_EQ(Report(), "Unable to find a handler for exception TypeError: Invalid callv target #2");
    Run("call jstest_object 0\npush.v nothing f\ncallv 0\n");
    EXPECT_EQ(Report(), "Unable to find a handler for exception ReferenceError: Invalid callv target");
    // With a null this, the conversion to an object fails. This is reported directly, without the
    // unhandled-exception wording.
    Run("call @@Null@@ 0\ncall jstest_object 0\npush.v property twice\ncallv 0\n");
    EXPECT_EQ(Report(), "could not convert rvalue of kind=12 to object");
}

// Counts getter calls, so a test can check that a read ran the getter exactly once.
int g_getterCalls = 0;
void F_Get(RValue* result, CInstance*, CInstance*, int, RValue*)
{
    ++g_getterCalls;
    RValue_SetReal(result, 99);
}
// Holds the last value passed to the setter.
RValue g_set;
void F_Set(RValue*, CInstance*, CInstance*, int argc, RValue* args)
{
    if (argc > 0) g_set = args[0];
}

TEST_F(JSRuntime, EngineMemberAccessRunsAccessors)
{
    g_testObject = JS_NewOrdinaryObject();
    // One accessor value carries both native routines. Stored under "v", reads go through F_Get
    // and writes go through F_Set.
    RValue pair = Obj(JS_CreateNativeAccessor(F_Get, F_Set));
    g_testObject->AddValue("v", &pair, 7);
    g_getterCalls = 0;
    EXPECT_EQ(Run("call jstest_object 0\npush.v property v\n").val, 99.0);
    EXPECT_EQ(g_getterCalls, 1);
    // pop.v.v stores 5 into property v, which reaches the setter instead of replacing the entry.
    Run("push.d 5\nconv.d.v\ncall jstest_object 0\npop.v.v property v\n");
    EXPECT_EQ(g_set.val, 5.0);
    EXPECT_TRUE(JS_IsAccessorDescriptor(&JS_FindOwnEntry(g_testObject, "v")->m_value)) << "the accessor stays";

    // Names not on the global object are found on the engine object.
    g_JSBuiltins.engine->AddReal("engine_value", 12, 1);
    EXPECT_EQ(Run("push.v globalscope engine_value\n").val, 12.0);
}

// Fixture with nothing beyond the shared world; its tests call the built-in routines directly.
class JSBuiltinCalls : public JSWorld {};

TEST_F(JSBuiltinCalls, TypeofNewAndDelete)
{
    QKObjectBase* plain = JS_NewOrdinaryObject();
    RValue array = RValue_MakeUndefined();
    // An array kind that typeof does not name is expected to give "[[unknown]]".
    array.kind = VALUE_ARRAY;
    struct {
        RValue value;
        const char* type;
    } cases[] = {
        {RValue_MakeReal(1), "number"},      {RValue_MakeInt32(1), "number"},   {RValue_MakeInt64(1), "number"},
        {Str("s"), "string"},                {RValue_MakeUndefined(), "undefined"}, {Unset(), "undefined"},
        {Obj(plain), "object"},              {Null(), "object"},                {RValue_MakeBool(true), "boolean"},
        {array, "[[unknown]]"},              {Obj(JS_NewNativeFunction(nullptr, 0, false)), "function"},
    };
    // A native function object with a null routine still reads as "function".
    for (const auto& c : cases) EXPECT_EQ(Text(CallRoutine(F_JS_Typeof, Global(), {c.value})), c.type) << c.type;

    EXPECT_EQ(Throws([&] { CallRoutine(F_JS_New, Global(), {Obj(plain)}); }),
              "TypeError: Trying to construct something that isn't a function");
    // new with Boolean keeps the argument, here 1, as the object's primitive value.
    RValue made = CallRoutine(F_JS_New, Global(), {Obj(GetObject(Global(), "Boolean")), RValue_MakeReal(1)});
    EXPECT_TRUE(JS_ClassIs(JS_ObjectOf(&made), "Boolean"));
    EXPECT_EQ(JS_OwnValue(JS_ObjectOf(&made), JS_PRIMITIVE_VALUE)->val, 1.0);
    RValue error = CallRoutine(F_JS_New, Global(), {Obj(GetObject(Global(), "RangeError")), Str("far")});
    EXPECT_EQ(ToText(error), "RangeError: far");

    // Delete receives the name as a string. Its result here is undefined, not a boolean.
    std::vector<RValue> doomed{RValue_MakeUndefined()};
    RValue_SetString(&doomed[0], "gone");
    RValue& d = CallRoutine(F_JS_Delete, Global(), doomed);
    EXPECT_EQ(JS_Kind(&d), uint32_t(VALUE_UNDEFINED));
}

TEST_F(JSBuiltinCalls, ErrorObjects)
{
    // With no arguments, the message is an empty own property with flags 0, and the text form is
    // the kind alone.
    RValue plain = CallRoutine(JS_Error_KindConstruct<JS_ERROR_ERROR>, Global(), {});
    QKObjectBase* e = JS_ObjectOf(&plain);
    ASSERT_TRUE(e);
    EXPECT_TRUE(JS_ClassIs(e, "Error"));
    ASSERT_TRUE(JS_FindOwnEntry(e, "message"));
    EXPECT_EQ(Text(JS_FindOwnEntry(e, "message")->m_value), "");
    EXPECT_EQ(JS_FindOwnEntry(e, "message")->m_value.flags, 0u);
    EXPECT_EQ(ToText(plain), "Error");
    EXPECT_EQ(ToText(CallRoutine(JS_Error_KindConstruct<JS_ERROR_TYPE>, Global(), {Str("bad")})), "TypeError: bad");
    // An object passed as the message also leaves the text as the kind alone.
    EXPECT_EQ(ToText(CallRoutine(JS_Error_KindConstruct<JS_ERROR_SYNTAX>, Global(), {Obj(JS_NewOrdinaryObject())})), "SyntaxError");
    QKObjectBase* holder = JS_ObjectOf(e->GetVarRefDirect(0));
    ASSERT_TRUE(holder);
    EXPECT_EQ(GetObject(holder, "constructor"), e);
    // The error kinds' toString refuses other classes.
    EXPECT_EQ(Throws([&] { CallMethod(JS_NewOrdinaryObject(), g_JSBuiltins.errorPrototype, "toString"); }),
              "TypeError: NoMessage");
    // An empty name leaves the message alone.
    QKObjectBase* odd = JS_ObjectOf(&CallRoutine(JS_Error_KindConstruct<JS_ERROR_ERROR>, Global(), {Str("only")}));
    JS_SetOwnString(odd, JSName{"name"}, "");
    EXPECT_EQ(ToText(Obj(odd)), "only");
}

TEST_F(JSBuiltinCalls, FunctionPrototypeMethods)
{
    QKObjectBase* f = JS_NewNativeFunction(F_Twice, 1, false);
    QKObjectBase* fp = g_JSBuiltins.functionPrototype;
    // A native function's text form is a fixed empty body.
    EXPECT_EQ(Text(CallMethod(f, fp, "toString")), "function () {}");
    EXPECT_EQ(Throws([&] { CallMethod(JS_NewOrdinaryObject(), fp, "toString"); }), "TypeError: NoMessage");

    // call: the this argument (none: the global object), then the rest.
    QKObjectBase* r = JS_ObjectOf(&CallMethod(f, fp, "call"));
    ASSERT_TRUE(r);
    EXPECT_EQ(GetObject(r, "self"), Global());
    EXPECT_EQ(Get(r, "argc").val, 0.0);
    QKObjectBase* me = JS_NewOrdinaryObject();
    r = JS_ObjectOf(&CallMethod(f, fp, "call", {Obj(me), RValue_MakeReal(4)}));
    EXPECT_EQ(GetObject(r, "self"), me);
    EXPECT_EQ(Get(r, "value").val, 8.0);
    // A number given as this is boxed into a Number object.
    r = JS_ObjectOf(&CallMethod(f, fp, "call", {RValue_MakeReal(3)}));
    EXPECT_TRUE(JS_ClassIs(GetObject(r, "self"), "Number")) << "a primitive this becomes an object";
    EXPECT_EQ(Throws([&] { CallMethod(JS_NewOrdinaryObject(), fp, "call"); }),
              "TypeError: Using Function.prototype.call on a non-callable object");

    // apply: the arguments from an array-like object.
    QKObjectBase* list = JS_NewOrdinaryObject();
    list->AddReal("length", 2, 7);
    list->AddReal("0", 10, 7);
    r = JS_ObjectOf(&CallMethod(f, fp, "apply", {Obj(me), Obj(list)}));
    EXPECT_EQ(Get(r, "argc").val, 2.0);
    EXPECT_EQ(Get(r, "value").val, 20.0);
    list->AddReal("length", 0, 7);
    r = JS_ObjectOf(&CallMethod(f, fp, "apply", {Obj(me), Obj(list)}));
    EXPECT_EQ(Get(r, "argc").val, 0.0);
    // A null argument list is accepted and means no arguments.
    r = JS_ObjectOf(&CallMethod(f, fp, "apply", {Obj(me), Null()}));
    EXPECT_EQ(Get(r, "argc").val, 0.0);
    EXPECT_EQ(Throws([&] { CallMethod(f, fp, "apply", {Obj(me), RValue_MakeReal(1)}); }),
              "TypeError: Second argument to Function.prototype.apply is not an object");
    EXPECT_EQ(Throws([&] { CallMethod(JS_NewOrdinaryObject(), fp, "apply"); }),
              "TypeError: Using Function.prototype.apply on a non-callable object");
    // A length this large is refused with a RangeError before any call.
    list->AddReal("length", 1e12, 7);
    EXPECT_EQ(Throws([&] { CallMethod(f, fp, "apply", {Obj(me), Obj(list)}); }), "RangeError: NoMessage");
}

TEST_F(JSBuiltinCalls, InstanceOf)
{
    // A native function made with the true flag, whose slot 0 is set to the prototype being tested
    // for.
    QKObjectBase* c = JS_NewNativeFunction(nullptr, 0, true);
    QKObjectBase* prototype = JS_NewOrdinaryObject();
    *c->GetVarRefDirect(0) = Obj(prototype);
    QKObjectBase* instance = JS_NewOrdinaryObject();
    QKObjectBase* deeper = JS_NewOrdinaryObject();
    // Prototype chain: deeper, then instance, then prototype, so both objects are instances of c.
    JS_SetOwnObject(instance, JS_PROTOTYPE, prototype);
    JS_SetOwnObject(deeper, JS_PROTOTYPE, instance);
    // The routine takes the right-hand side first: the function, then the value being tested.
    auto is = [&](RValue lhs) { return CallRoutine(F_JS_InstanceOf, Global(), {Obj(c), lhs}).val; };
    EXPECT_EQ(is(Obj(instance)), 1.0);
    EXPECT_EQ(is(Obj(deeper)), 1.0);
    EXPECT_EQ(is(Obj(JS_NewOrdinaryObject())), 0.0);
    EXPECT_EQ(is(RValue_MakeReal(3)), 0.0);
    // A primitive left side gives false, and the result is of bool kind.
    EXPECT_EQ(JS_Kind(&CallRoutine(F_JS_InstanceOf, Global(), {Obj(c), RValue_MakeReal(3)})), uint32_t(VALUE_BOOL));

    struct {
        RValue rhs, lhs;
        const char* thrown;
    } cases[] = {
        {Obj(c), Unset(), "ReferenceError: lhs of instanceof does not exist"},
        {Unset(), Obj(instance), "ReferenceError: rhs of instanceof does not exist"},
        {RValue_MakeReal(1), Obj(instance), "TypeError: Trying to look for instances of something which isn't an object"},
        {Obj(instance), Obj(instance), "TypeError: Trying to find instances of something which isn't a function (2)"},
    };
    // The right-hand side is checked for existence, for being an object and for being a function.
    // The left side is checked only for existence before that.
    for (const auto& k : cases)
        EXPECT_EQ(Throws([&] { CallRoutine(F_JS_InstanceOf, Global(), {k.rhs, k.lhs}); }), k.thrown);
    // A has-instance pointer set explicitly to null gives the (1) variant, unlike the ordinary
    // object in the table, which gives (2).
    QKObjectBase* nullRoutine = JS_NewOrdinaryObject();
    JS_SetOwnPointer(nullRoutine, JS_HAS_INSTANCE, nullptr);
    EXPECT_EQ(Throws([&] { CallRoutine(F_JS_InstanceOf, Global(), {Obj(nullRoutine), Obj(instance)}); }),
              "TypeError: Trying to find instances of something which isn't a function (1)");
    // Once the prototype slot holds no object, the check throws, with the message that names the
    // left-hand side.
    c->GetVarRefDirect(0)->kind = VALUE_REAL;
    EXPECT_EQ(Throws([&] { is(Obj(instance)); }), "TypeError: Left-hand side of instanceof is not an object");
}

class JSForIn : public JSWorld {
protected:
    // Drives the three for-in routines the way compiled code does: create an iterator, take names
    // until undefined comes back, then delete the iterator. The names are sorted so order does not
    // matter.
    std::vector<std::string> Names(RValue value)
    {
        std::vector<std::string> names;
        RValue it = RValue_MakeUndefined();
        F_JS_ForInIterator(&it, nullptr, nullptr, 1, &value);
        // Undefined or null give an undefined iterator. Nothing is iterated and no delete call is
        // made.
        if (JS_Kind(&it) == VALUE_UNDEFINED) return names;
        EXPECT_EQ(JS_Kind(&it), uint32_t(VALUE_ITERATOR));
        // The guard ends the loop after 1000 names in case the iterator never returns undefined.
        for (int guard = 0; guard < 1000; ++guard) {
            RValue name = RValue_MakeUndefined();
            F_JS_ForInIteratorGetNext(&name, nullptr, nullptr, 1, &it);
            if (JS_Kind(&name) == VALUE_UNDEFINED) break;
            names.push_back(Text(name));
            // Each name is released once copied, so the next call starts from an empty value.
            RValue_Release(&name);
        }
        RValue ignored = RValue_MakeUndefined();
        F_JS_ForInIteratorDelete(&ignored, nullptr, nullptr, 1, &it);
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(JSForIn, ListsEnumerableNamesOnceAlongTheChain)
{
    QKObjectBase* proto = JS_NewOrdinaryObject();
    QKObjectBase* o = JS_NewOrdinaryObject();
    JS_SetOwnObject(o, JS_PROTOTYPE, proto);
    o->AddReal("own", 1, 7);
    o->AddReal("same", 5, 7);
    o->AddReal("quiet", 1, 6);
    // Double-bracketed internal names are left out of the listing.
    o->AddReal("[[Secret]]", 1, 7);
    proto->AddReal("inherited", 1, 7);
    proto->AddReal("same", 5, 7);   // same value as the nearer one: listed once
    proto->AddReal("quiet", 2, 7);  // shadowed by a non-enumerable own property
    EXPECT_EQ(Names(Obj(o)), (std::vector<std::string>{"inherited", "own", "same"}));

    EXPECT_TRUE(Names(RValue_MakeUndefined()).empty());
    EXPECT_TRUE(Names(Null()).empty());
    EXPECT_TRUE(Names(RValue_MakeReal(4)).empty()) << "a Number object has nothing enumerable";

    // An array literal lists its elements (enumerable); elements written
    // later are not enumerable.
    RValue items[] = {RValue_MakeReal(1), RValue_MakeReal(2)};
    RValue a = RValue_MakeUndefined();
    // Element 2 is written after the literal is made, through the array's store.
    F_JS_NewArray(&a, nullptr, nullptr, 2, items);
    JS_Array_WriteElement(JS_Array_StoreOf(JS_ObjectOf(&a)), 2, &items[0]);
    EXPECT_EQ(Names(a), (std::vector<std::string>{"0", "1"}));

    // The debugger's form: own names of every attribute, internal ones left out.
    JSPropertyIterator it;
    // Attribute mask 0 lists own names whatever their attributes. The prototype's names and
    // internal names are not included.
    JS_PropertyIterator_Init(&it, o, 0);
    std::vector<std::string> own;
    RValue name = RValue_MakeUndefined();
    while (JS_PropertyIterator_Next(&it, &name)) own.push_back(Text(name));
    // The last value written by the iterator is released after the loop.
    RValue_Release(&name);
    std::sort(own.begin(), own.end());
    EXPECT_EQ(own, (std::vector<std::string>{"own", "quiet", "same"}));

    // Standard output is captured and discarded around the call, keeping whatever the routine
    // prints out of the test log.
    testing::internal::CaptureStdout();
    RValue r = RValue_MakeUndefined();
    RValue notIterator = RValue_MakeReal(1);
    // Passing a real where the iterator belongs makes the routine report a stack imbalance through
    // the VM error.
    F_JS_ForInIteratorGetNext(&r, nullptr, nullptr, 1, &notIterator);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(vmtest::TakeVMError(),
              "For-in loop stack inbalance - expecting the iterator to be on top of the stack at this point");
}

}  // namespace
