// The Object constructor, the functions on it and Object.prototype's
// methods, called through the function objects of the built-in graph.

#include <algorithm>

#include "Files/Code/vm_test_support.h"
#include "Files/Javascript/JS_ObjectMethods.h"
#include "js_test_support.h"

namespace {

// Test fixture over the built-in graph that calls the Object constructor's functions and
// Object.prototype's methods by name, with helpers to build descriptor objects and to read Array
// results as lists of texts.
class JSObjectMethods : public JSWorld {
protected:
    // The built-in Object constructor; Call passes it both as this and as the object the function
    // is looked up on.
    QKObjectBase* Ctor() { return g_JSBuiltins.objectConstructor; }
    // A function on the Object constructor.
    RValue& Call(const char* name, std::vector<RValue> args = {}) { return CallMethod(Ctor(), Ctor(), name, args); }
    // An Object.prototype method with `self` as this.
    RValue& Proto(QKObjectBase* self, const char* name, std::vector<RValue> args = {})
    {
        // The method is taken from Object.prototype while self is the this value, so the same
        // method can run against Array.prototype, functions or a plain object.
        return CallMethod(self, g_JSBuiltins.objectPrototype, name, args);
    }
    // The texts of an Array's elements, in order.
    std::vector<std::string> Elements(const RValue& array)
    {
        std::vector<std::string> out;
        // A result that is not an Array gives no store, and the loop's store check then yields an
        // empty list.
        QKObjectBase* store = JS_Array_StoreOf(JS_ObjectOf(&array));
        for (int i = 0; store && i < store->slot_count; ++i) out.push_back(Text(store->slots[i]));
        return out;
    }
    static std::vector<std::string> Sorted(std::vector<std::string> v)
    {
        // getOwnPropertyNames is compared after sorting, because the test does not depend on the
        // order of its names.
        std::sort(v.begin(), v.end());
        return v;
    }
    // {value: v} as a descriptor object, with further attributes.
    QKObjectBase* Descriptor(RValue value, std::vector<const char*> trueAttributes = {})
    {
        QKObjectBase* d = JS_NewOrdinaryObject();
        // The descriptor holds only "value" plus each named attribute set to true. Attributes left
        // out read as false when the descriptor is applied, as the create test checks with flags
        // 0.
        d->AddValue("value", &value, 7);
        for (const char* a : trueAttributes) d->AddBool(a, true, 7);
        return d;
    }
    // True only for a Boolean value whose truth matches; a number 1 or 0 fails the kind check.
    static bool IsBool(const RValue& v, bool expected) { return JS_Kind(&v) == VALUE_BOOL && (v.val != 0) == expected; }
};

// Counts getter runs, so a test can tell that a read went through the accessor rather than a
// stored value.
int g_getterCalls = 0;
void Getter42(RValue* result, CInstance*, CInstance*, int, RValue*)
{
    ++g_getterCalls;
    RValue_SetReal(result, 42);
}
// Native function returning "x", installed as a custom toString to show that toLocaleString
// dispatches to it.
void ReturnsX(RValue* result, CInstance*, CInstance*, int, RValue*) { RValue_SetString(result, "x"); }

TEST_F(JSObjectMethods, KeysListEnumerableOwnNamesAndGetOwnPropertyNamesAllOfThem)
{
    QKObjectBase* proto = JS_NewOrdinaryObject();
    proto->AddReal("inherited", 1, 7);
    QKObjectBase* o = JS_NewOrdinaryObject();
    JS_SetOwnObject(o, JS_PROTOTYPE, proto);
    o->AddReal("a", 1, 7);
    o->AddReal("b", 2, 6);

    RValue keys = Call("keys", {Obj(o)});
    ASSERT_TRUE(JS_ObjectOf(&keys) && JS_ClassIs(JS_ObjectOf(&keys), "Array"));
    EXPECT_EQ(Elements(keys), (std::vector<std::string>{"a"}));
    // The element of the returned Array itself carries attribute value 7.
    EXPECT_EQ(JS_Array_StoreOf(JS_ObjectOf(&keys))->slots[0].flags, 7u);
    // "b", added with attribute 6, is missing from keys but listed here.
    EXPECT_EQ(Sorted(Elements(Call("getOwnPropertyNames", {Obj(o)}))), (std::vector<std::string>{"a", "b"}))
        << "internal names and inherited ones are not listed";

    EXPECT_EQ(Elements(Call("keys", {Obj(JS_NewOrdinaryObject())})).size(), 0u);
    // Each of these functions rejects a non-object argument, and a missing one, with the same
    // TypeError.
    for (const char* name : {"keys", "getOwnPropertyNames", "getPrototypeOf", "seal", "isFrozen", "isExtensible"}) {
        EXPECT_EQ(Throws([&] { Call(name, {RValue_MakeReal(5)}); }), "TypeError: NoMessage") << name;
        EXPECT_EQ(Throws([&] { Call(name); }), "TypeError: NoMessage") << name << " without an argument";
    }
}

TEST_F(JSObjectMethods, CreateMakesAnObjectOnTheGivenPrototype)
{
    QKObjectBase* p = JS_NewOrdinaryObject();
    QKObjectBase* props = JS_NewOrdinaryObject();
    props->AddObject("x", Descriptor(RValue_MakeReal(1)), 7);
    RValue made = Call("create", {Obj(p), Obj(props)});
    QKObjectBase* o = JS_ObjectOf(&made);
    ASSERT_TRUE(o);
    EXPECT_EQ(JS_PrototypeOf(o), p);
    RVariable* x = JS_FindOwnEntry(o, "x");
    ASSERT_TRUE(x);
    EXPECT_EQ(x->m_value.val, 1.0);
    // The descriptor gave only a value, so writable, enumerable and configurable are all false,
    // leaving flags 0.
    EXPECT_EQ(x->m_value.flags, 0u) << "attributes not given are false";
    EXPECT_FALSE(JS_FindOwnEntry(p, "x")) << "the prototype is unchanged";

    // A null prototype gives an object with no prototype at all, and getPrototypeOf reports it as
    // null.
    RValue bare = Call("create", {Null()});
    ASSERT_TRUE(JS_ObjectOf(&bare));
    EXPECT_EQ(JS_PrototypeOf(JS_ObjectOf(&bare)), nullptr);
    EXPECT_EQ(JS_Kind(&Call("getPrototypeOf", {bare})), uint32_t(VALUE_NULL));

    EXPECT_EQ(Throws([&] { Call("create", {Obj(p), RValue_MakeUndefined()}); }), "TypeError: NoMessage");
    EXPECT_EQ(Throws([&] { Call("create"); }), "TypeError: NoMessage");
    // A number is neither an object nor null, so it cannot be a prototype.
    EXPECT_EQ(Throws([&] { Call("create", {RValue_MakeReal(1)}); }), "TypeError: NoMessage");
}

TEST_F(JSObjectMethods, DefinePropertyAndItsDescriptor)
{
    QKObjectBase* o = JS_NewOrdinaryObject();
    // defineProperty answers with the target object itself.
    RValue r = Call("defineProperty", {Obj(o), Str("x"), Obj(Descriptor(RValue_MakeReal(5), {"writable"}))});
    EXPECT_EQ(JS_ObjectOf(&r), o);
    RValue d = Call("getOwnPropertyDescriptor", {Obj(o), Str("x")});
    QKObjectBase* desc = JS_ObjectOf(&d);
    ASSERT_TRUE(desc);
    EXPECT_EQ(Get(desc, "value").val, 5.0);
    EXPECT_TRUE(IsBool(Get(desc, "writable"), true));
    EXPECT_TRUE(IsBool(Get(desc, "enumerable"), false));
    EXPECT_TRUE(IsBool(Get(desc, "configurable"), false));
    EXPECT_EQ(JS_Kind(&Call("getOwnPropertyDescriptor", {Obj(o), Str("missing")})), uint32_t(VALUE_UNDEFINED));

    // A non-configurable property cannot turn enumerable.
    EXPECT_EQ(Throws([&] {
                  // "x" was defined without configurable, so asking it to become enumerable is
                  // refused with a TypeError.
                  Call("defineProperty", {Obj(o), Str("x"), Obj(Descriptor(RValue_MakeReal(5), {"enumerable"}))});
              }),
              "TypeError: NoMessage");
    // Arguments the call did not give read as undefined: the name
    // "undefined" and no descriptor.
    EXPECT_EQ(Throws([&] { Call("defineProperty", {Obj(o)}); }), "TypeError: NoMessage");
    // With no name, the lookup is for "undefined", which o does not have; the result is undefined
    // and nothing is thrown.
    EXPECT_EQ(JS_Kind(&Call("getOwnPropertyDescriptor", {Obj(o)})), uint32_t(VALUE_UNDEFINED));
    EXPECT_EQ(ThrownText(), "");
}

TEST_F(JSObjectMethods, DefinePropertiesReadsEveryDescriptorBeforeDefining)
{
    QKObjectBase* o = JS_NewOrdinaryObject();
    QKObjectBase* props = JS_NewOrdinaryObject();
    props->AddObject("a", Descriptor(RValue_MakeReal(1)), 7);
    props->AddReal("b", 7, 7);  // not a descriptor object
    EXPECT_EQ(Throws([&] { Call("defineProperties", {Obj(o), Obj(props)}); }), "TypeError: NoMessage");
    // "a" came first in props but is still absent, because every descriptor is read before any
    // property is defined.
    EXPECT_FALSE(JS_FindOwnEntry(o, "a")) << "nothing is defined when a descriptor is bad";

    QKObjectBase* good = JS_NewOrdinaryObject();
    good->AddObject("a", Descriptor(RValue_MakeReal(1)), 7);
    // Only enumerable entries of the properties object are used, so "hidden" never reaches o.
    good->AddObject("hidden", Descriptor(RValue_MakeReal(2)), 6);  // not enumerable: skipped
    EXPECT_EQ(JS_ObjectOf(&Call("defineProperties", {Obj(o), Obj(good)})), o);
    EXPECT_EQ(Get(o, "a").val, 1.0);
    EXPECT_TRUE(JS_IsUnset(&Get(o, "hidden")));

    // A number or string given as the properties object throws the same TypeError. The console
    // text captured here shows which conversion reported it.
    testing::internal::CaptureStdout();
    Call("defineProperties", {Obj(o), RValue_MakeReal(1)});
    std::string number = ThrownText();
    Call("defineProperties", {Obj(o), Str("s")});
    std::string text = ThrownText();
    std::string console = testing::internal::GetCapturedStdout();
    EXPECT_EQ(number, "TypeError: NoMessage");
    EXPECT_EQ(text, "TypeError: NoMessage");
    EXPECT_NE(console.find("converting this to a Boolean or Number"), std::string::npos);
    EXPECT_NE(console.find("converting this to a String"), std::string::npos);
}

TEST_F(JSObjectMethods, FreezeSealAndTheirTests)
{
    QKObjectBase* o = JS_NewOrdinaryObject();
    o->AddReal("a", 1, 7);
    o->AddReal("quiet", 2, 6);
    EXPECT_EQ(JS_ObjectOf(&Call("freeze", {Obj(o)})), o);
    EXPECT_TRUE(IsBool(Call("isFrozen", {Obj(o)}), true));
    EXPECT_TRUE(IsBool(Call("isSealed", {Obj(o)}), true));
    EXPECT_TRUE(IsBool(Call("isExtensible", {Obj(o)}), false));
    // Without the throw flag, a write to a frozen property is ignored silently.
    JS_Put(o, &Keep(RValue_MakeReal(9)), "a", false);
    JS_Put(o, &Keep(RValue_MakeReal(9)), "quiet", false);
    EXPECT_EQ(Get(o, "a").val, 1.0);
    EXPECT_EQ(Get(o, "quiet").val, 2.0) << "freeze locks non-enumerable properties too";
    // With the throw flag, the same write throws, both on an existing name and on a new one.
    EXPECT_EQ(Throws([&] { JS_Put(o, &Keep(RValue_MakeReal(9)), "a", true); }), "TypeError: NoMessage");
    EXPECT_EQ(Throws([&] { JS_Put(o, &Keep(RValue_MakeReal(9)), "fresh", true); }), "TypeError: NoMessage");

    QKObjectBase* sealed = JS_NewOrdinaryObject();
    sealed->AddReal("a", 1, 7);
    Call("seal", {Obj(sealed)});
    EXPECT_TRUE(IsBool(Call("isSealed", {Obj(sealed)}), true));
    EXPECT_TRUE(IsBool(Call("isFrozen", {Obj(sealed)}), false)) << "still writable";
    // seal leaves existing properties writable, so this write succeeds.
    JS_Put(sealed, &Keep(RValue_MakeReal(3)), "a", false);
    EXPECT_EQ(Get(sealed, "a").val, 3.0);

    QKObjectBase* closed = JS_NewOrdinaryObject();
    closed->AddReal("a", 1, 7);
    // preventExtensions alone leaves "a" configurable and writable, so the object is neither
    // sealed nor frozen.
    Call("preventExtensions", {Obj(closed)});
    EXPECT_TRUE(IsBool(Call("isSealed", {Obj(closed)}), false));
    EXPECT_TRUE(IsBool(Call("isFrozen", {Obj(closed)}), false));

    // Only enumerable properties are tested: a non-enumerable writable one
    // does not keep a non-extensible object from being frozen.
    QKObjectBase* hidden = JS_NewOrdinaryObject();
    // The only attribute is writable, so "w" is non-enumerable and non-configurable.
    hidden->AddReal("w", 1, JS_WRITABLE);
    EXPECT_TRUE(IsBool(Call("isFrozen", {Obj(hidden)}), false)) << "still extensible";
    Call("preventExtensions", {Obj(hidden)});
    EXPECT_TRUE(IsBool(Call("isFrozen", {Obj(hidden)}), true));
}

TEST_F(JSObjectMethods, FreezeKeepsAccessorsAndLocksArrayElements)
{
    QKObjectBase* o = JS_NewOrdinaryObject();
    // An accessor pair with a getter and no setter, stored with attribute 7.
    o->AddObject("answer", JS_CreateNativeAccessor(Getter42, nullptr), 7);
    Call("freeze", {Obj(o)});
    g_getterCalls = 0;
    EXPECT_EQ(Get(o, "answer").val, 42.0);
    EXPECT_EQ(g_getterCalls, 1) << "the getter survives the freeze";
    RVariable* raw = JS_FindOwnEntry(o, "answer");
    ASSERT_TRUE(raw && JS_IsAccessorDescriptor(&raw->m_value));
    // After freeze, the accessor entry keeps only the enumerable attribute, and its getter is
    // still called on reads.
    EXPECT_EQ(raw->m_value.flags, uint32_t(JS_ENUMERABLE));

    RValue items[] = {RValue_MakeReal(1), RValue_MakeReal(2)};
    RValue a = RValue_MakeUndefined();
    F_JS_NewArray(&a, nullptr, nullptr, 2, items);
    QKObjectBase* array = JS_ObjectOf(&Keep(a));
    Call("freeze", {a});
    // The write to element "0" of the frozen Array is ignored, and the store's first slot keeps 1.
    JS_Put(array, &Keep(RValue_MakeReal(9)), "0", false);
    EXPECT_EQ(JS_Array_StoreOf(array)->slots[0].val, 1.0);
    // Freezing an Array still lists each index once, so the element locks add no separate named
    // entries.
    EXPECT_EQ(Elements(Call("keys", {a})), (std::vector<std::string>{"0", "1"})) << "no second entry per element";
    EXPECT_TRUE(IsBool(Call("isFrozen", {a}), true));
}

TEST_F(JSObjectMethods, TheConstructorCalledAndConstructed)
{
    QKObjectBase* o = JS_NewOrdinaryObject();
    // Construct and Call are expected to behave the same for every input below.
    for (BuiltinRoutine routine : {JS_Object_Construct, JS_Object_Call}) {
        RValue fresh = CallRoutine(routine, Global(), {});
        ASSERT_TRUE(JS_ObjectOf(&fresh));
        EXPECT_EQ(JS_PrototypeOf(JS_ObjectOf(&fresh)), g_JSBuiltins.objectPrototype);
        // null gives a fresh object rather than null.
        EXPECT_NE(JS_ObjectOf(&CallRoutine(routine, Global(), {Null()})), nullptr);
        // An object argument is returned as is, not copied.
        EXPECT_EQ(JS_ObjectOf(&CallRoutine(routine, Global(), {Obj(o)})), o);
        struct {
            RValue value;
            const char* className;
        } wrapped[] = {{RValue_MakeReal(5), "Number"},
                       {RValue_MakeInt64(5), "Number"},
                       {Str("s"), "String"},
                       {RValue_MakeBool(true), "Boolean"}};
        for (auto& w : wrapped) {
            RValue r = CallRoutine(routine, Global(), {w.value});
            ASSERT_TRUE(JS_ObjectOf(&r)) << w.className;
            EXPECT_TRUE(JS_ClassIs(JS_ObjectOf(&r), w.className)) << w.className;
        }
    }
    EXPECT_EQ(JS_ObjectOf(&Call("getPrototypeOf", {Obj(o)})), g_JSBuiltins.objectPrototype);
    // Object.prototype ends the chain, so its prototype reads as null.
    EXPECT_EQ(JS_Kind(&Call("getPrototypeOf", {Obj(g_JSBuiltins.objectPrototype)})), uint32_t(VALUE_NULL));

    // An object without "[[Extensible]]" anywhere is a script error.
    QKObjectBase* bare = JS_NewObjectRecord();
    // stdout is captured and dropped; the check is on the VM error text taken afterwards.
    testing::internal::CaptureStdout();
    Call("isExtensible", {Obj(bare)});
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(vmtest::TakeVMError(), "Object is missing [[Extensible]] this should not happen");
}

TEST_F(JSObjectMethods, PrototypeMethods)
{
    // The text is "[object " plus the object's class as stored, brackets included, plus "]".
    EXPECT_EQ(Text(Proto(g_JSBuiltins.arrayPrototype, "toString")), "[object [[Array]]]");
    EXPECT_EQ(Text(Proto(g_JSBuiltins.functionPrototype, "toString")), "[object [[Function]]]");
    QKObjectBase* o = JS_NewOrdinaryObject();
    EXPECT_EQ(Text(Proto(o, "toString")), "[object Object]");
    // valueOf answers with the this object unchanged.
    EXPECT_EQ(JS_ObjectOf(&Proto(o, "valueOf")), o);

    o->AddReal("a", 1, 7);
    o->AddValue("u", &Keep(RValue_MakeUndefined()), 7);
    o->AddReal("hidden", 1, 6);
    struct {
        const char* name;
        bool own;
        double enumerable;
    } cases[] = {{"a", true, 1}, {"u", true, 0}, {"hidden", true, 0}, {"toString", false, 0}, {"nothing", false, 0}};
    for (const auto& c : cases) {
        EXPECT_TRUE(IsBool(Proto(o, "hasOwnProperty", {Str(c.name)}), c.own)) << c.name;
        RValue e = Proto(o, "propertyIsEnumerable", {Str(c.name)});
        EXPECT_EQ(JS_Kind(&e), uint32_t(VALUE_REAL)) << c.name;
        EXPECT_EQ(e.val, c.enumerable) << c.name;
    }
    // A missing argument is the name "undefined".
    EXPECT_TRUE(IsBool(Proto(o, "hasOwnProperty"), false));
    // Once a property named "undefined" exists, the argument-less calls find it.
    o->AddReal("undefined", 1, 7);
    EXPECT_TRUE(IsBool(Proto(o, "hasOwnProperty"), true));
    EXPECT_EQ(Proto(o, "propertyIsEnumerable").val, 1.0);

    // A non-object argument gives false rather than throwing.
    EXPECT_TRUE(IsBool(Proto(o, "isPrototypeOf", {RValue_MakeReal(5)}), false));
    EXPECT_TRUE(IsBool(Proto(g_JSBuiltins.objectPrototype, "isPrototypeOf", {Obj(o)}), true));
    EXPECT_TRUE(IsBool(Proto(o, "isPrototypeOf", {Obj(o)}), false)) << "an object is not its own prototype";

    // toLocaleString calls the object's toString.
    QKObjectBase* custom = JS_NewOrdinaryObject();
    // toString is added with attribute 6.
    custom->AddObject("toString", JS_NewNativeFunction(ReturnsX, 0, false), 6);
    EXPECT_EQ(Text(Proto(custom, "toLocaleString")), "x");
    QKObjectBase* broken = JS_NewOrdinaryObject();
    broken->AddReal("toString", 1, 6);
    // A "toString" that is a number cannot be called, so toLocaleString throws a TypeError.
    EXPECT_EQ(Throws([&] { Proto(broken, "toLocaleString"); }), "TypeError: NoMessage");
}

}  // namespace
