// Script objects and their properties: reads along the prototype chain and
// the internal-method dispatch, definition and its attribute rules,
// deletion, assignment, Arguments objects and object literals.

#include "js_test_support.h"

namespace {

class JSObjects : public JSWorld {
protected:
    // A property with a value and attributes, defined directly.
    void Define(QKObjectBase* o, const char* name, RValue v, uint32_t flags)
    {
        v.flags = flags;
        o->AddValue(name, &v, int32_t(flags));
    }
    RVariable* Own(QKObjectBase* o, const char* name) { return JS_FindOwnEntry(o, name); }
    int32_t DefineReal(QKObjectBase* o, const char* name, double d, uint32_t flags, bool throwFlag = false)
    {
        RValue v = RValue_MakeReal(d);
        v.flags = flags;
        return JS_Object_DefineOwnProperty(o, name, &v, throwFlag);
    }
};

TEST_F(JSObjects, ReadsFollowThePrototypeChainWithTheRoutineOfTheLevel)
{
    QKObjectBase* grand = JS_NewOrdinaryObject();
    QKObjectBase* parent = JS_NewOrdinaryObject();
    QKObjectBase* child = JS_NewOrdinaryObject();
    JS_SetOwnObject(parent, JS_PROTOTYPE, grand);
    JS_SetOwnObject(child, JS_PROTOTYPE, parent);
    Define(grand, "deep", RValue_MakeReal(3), 7);
    Define(child, "near", RValue_MakeReal(1), 7);
    EXPECT_EQ(Get(child, "deep").val, 3.0);
    EXPECT_EQ(Get(child, "near").val, 1.0);
    EXPECT_TRUE(JS_IsUnset(&Get(child, "nowhere")));
    EXPECT_TRUE(JS_HasProperty(child, "deep"));

    // A function object has no own-property routine: the Function
    // prototype's is applied to it, so its own "length" is found.
    QKObjectBase* f = JS_NewNativeFunction(nullptr, 4, false);
    EXPECT_FALSE(JS_FindOwnEntry(f, JS_GET_OWN_PROPERTY));
    EXPECT_EQ(Get(f, "length").val, 4.0);

    // A level whose first own-property entry has no routine yields nothing;
    // the read goes on with the next object of the chain.
    JS_SetOwnPointer(parent, JS_GET_OWN_PROPERTY, nullptr);
    Define(parent, "hidden", RValue_MakeReal(2), 7);
    Define(grand, "hidden", RValue_MakeReal(9), 7);
    EXPECT_EQ(Get(child, "hidden").val, 9.0);

    // A cycle of prototypes ends the walk instead of looping.
    JS_SetOwnObject(grand, JS_PROTOTYPE, child);
    EXPECT_TRUE(JS_IsUnset(&Get(child, "nowhere")));
}

TEST_F(JSObjects, DefinitionRules)
{
    QKObjectBase* o = JS_NewOrdinaryObject();
    EXPECT_EQ(DefineReal(o, "a", 1, 7), JS_DEFINE_ACCEPTED);
    EXPECT_EQ(Own(o, "a")->m_value.flags, 7u);
    // The same value and flags: accepted, nothing changes.
    EXPECT_EQ(DefineReal(o, "a", 1, 7), JS_DEFINE_ACCEPTED);

    // Non-configurable, non-enumerable: asking for enumerable or
    // configurable is refused; the throw flag only changes the code.
    DefineReal(o, "fixed", 5, JS_WRITABLE);
    EXPECT_EQ(DefineReal(o, "fixed", 5, JS_WRITABLE | JS_ENUMERABLE), JS_DEFINE_REJECTED);
    EXPECT_EQ(DefineReal(o, "fixed", 5, JS_WRITABLE | JS_CONFIGURABLE, true), JS_DEFINE_REJECTED_THROW);
    EXPECT_EQ(DefineReal(o, "fixed", 6, JS_WRITABLE), JS_DEFINE_ACCEPTED) << "writable: a new value is fine";
    EXPECT_EQ(Own(o, "fixed")->m_value.val, 6.0);
    // Non-configurable, enumerable and writable may become non-enumerable.
    DefineReal(o, "listed", 1, JS_ENUMERABLE | JS_WRITABLE);
    EXPECT_EQ(DefineReal(o, "listed", 1, JS_WRITABLE), JS_DEFINE_ACCEPTED);
    EXPECT_EQ(Own(o, "listed")->m_value.flags, uint32_t(JS_WRITABLE));
    // Neither writable nor configurable: no other value, no writable.
    DefineReal(o, "frozen", 1, 0);
    EXPECT_EQ(DefineReal(o, "frozen", 2, 0), JS_DEFINE_REJECTED);
    EXPECT_EQ(DefineReal(o, "frozen", 1, JS_WRITABLE), JS_DEFINE_REJECTED);

    // Data to accessor and back is an ordinary redefinition (no script
    // error), refused only when the property is not configurable.
    QKObjectBase* pair = JS_NewAccessorPair();
    RValue accessor = Obj(pair);
    accessor.flags = 7;
    EXPECT_EQ(JS_Object_DefineOwnProperty(o, "a", &accessor, false), JS_DEFINE_ACCEPTED);
    EXPECT_TRUE(JS_IsAccessorDescriptor(&Own(o, "a")->m_value));
    EXPECT_EQ(DefineReal(o, "a", 4, 7), JS_DEFINE_ACCEPTED);
    EXPECT_EQ(Own(o, "a")->m_value.val, 4.0);
    RValue undefined = RValue_MakeUndefined();
    EXPECT_EQ(JS_Object_DefineOwnProperty(o, "fixed", &undefined, false), JS_DEFINE_REJECTED)
        << "undefined counts as an accessor; the property is not configurable";
    EXPECT_FALSE(g_ErrorEnding) << "no script error was reported";

    // Without "[[Extensible]]" anywhere a new property is refused.
    QKObjectBase* bare = JS_NewObjectRecord();
    JS_SetOwnPointer(bare, JS_GET_OWN_PROPERTY, JS_RoutinePointer(&JS_Object_GetOwnProperty));
    EXPECT_EQ(DefineReal(bare, "x", 1, 7), JS_DEFINE_REJECTED);
    bare->AddReal("x", 1, 7);
    EXPECT_EQ(Get(bare, "x").val, 1.0) << "the property setters treat it as extensible";
}

TEST_F(JSObjects, NonExtensibleObjectsKeepWhatTheyHave)
{
    QKObjectBase* o = JS_NewOrdinaryObject();
    DefineReal(o, "kept", 1, 7);
    JS_SetOwnReal(o, JS_EXTENSIBLE, 0.0);
    EXPECT_FALSE(o->IsExtensible());
    EXPECT_EQ(DefineReal(o, "fresh", 1, 7), JS_DEFINE_REJECTED);
    EXPECT_FALSE(Own(o, "fresh"));
    // An existing configurable property is redefined, and the 1 is true.
    EXPECT_EQ(DefineReal(o, "kept", 2, 5), JS_DEFINE_ACCEPTED);
    EXPECT_EQ(Own(o, "kept")->m_value.val, 2.0);
    EXPECT_EQ(Own(o, "kept")->m_value.flags, 5u);
    // The property setters refuse every change.
    o->AddReal("kept", 3, 7);
    EXPECT_EQ(Own(o, "kept")->m_value.val, 2.0);
    // Assignment refuses a new name silently, and with a TypeError when asked.
    JS_Put(o, &Keep(RValue_MakeReal(4)), "other", false);
    EXPECT_FALSE(Own(o, "other"));
    EXPECT_FALSE(JS_ExceptionState.pending);
    EXPECT_EQ(Throws([&] { JS_Put(o, &Keep(RValue_MakeReal(4)), "other", true); }), "TypeError: NoMessage");
}

TEST_F(JSObjects, Deletion)
{
    QKObjectBase* o = JS_NewOrdinaryObject();
    DefineReal(o, "gone", 1, 7);
    DefineReal(o, "stays", 1, JS_WRITABLE);
    RValue r = RValue_MakeUndefined();
    JS_Object_Delete(o, &r, "gone", false);
    EXPECT_EQ(JS_Kind(&r), uint32_t(VALUE_BOOL));
    EXPECT_EQ(r.val, 1.0);
    EXPECT_FALSE(Own(o, "gone"));
    JS_Object_Delete(o, &r, "absent", false);
    EXPECT_EQ(r.val, 1.0);
    JS_Object_Delete(o, &r, "stays", false);
    EXPECT_EQ(r.val, 0.0);
    EXPECT_TRUE(Own(o, "stays"));
    EXPECT_EQ(Throws([&] { JS_Object_Delete(o, &r, "stays", true); }),
              "TypeError: Trying to delete a non-configurable variable in a strict mode script.");
    EXPECT_TRUE(Own(o, "stays"));

    // Index names of an Array: elements become undefined, the length stays.
    RValue array = RValue_MakeUndefined();
    QKObjectBase* store = JS_Array_Create(&array, 3);
    QKObjectBase* a = JS_ObjectOf(&array);
    for (uint32_t i = 0; i < 3; ++i) JS_Array_WriteElement(store, i, &Keep(RValue_MakeReal(i)));
    JS_Object_Delete(a, &r, "3", false);
    EXPECT_EQ(r.val, 0.0) << "past the end";
    JS_Object_Delete(a, &r, "01", false);
    EXPECT_EQ(r.val, 1.0);
    EXPECT_EQ(JS_Kind(&store->slots[1]), uint32_t(VALUE_UNDEFINED));
    EXPECT_EQ(store->slot_count, 3);
    EXPECT_EQ(Get(a, "length").val, 3.0);
    EXPECT_TRUE(JS_DeleteProperty(a, "0"));
    EXPECT_FALSE(JS_DeleteProperty(a, "7"));
}

TEST_F(JSObjects, Assignment)
{
    QKObjectBase* proto = JS_NewOrdinaryObject();
    QKObjectBase* o = JS_NewOrdinaryObject();
    JS_SetOwnObject(o, JS_PROTOTYPE, proto);
    DefineReal(proto, "locked", 1, JS_ENUMERABLE);
    DefineReal(proto, "open", 1, JS_WRITABLE);
    RValue v = RValue_MakeReal(8);

    // An inherited non-writable property refuses; a writable one is
    // shadowed by a new own property with all three attributes.
    EXPECT_FALSE(JS_CanPut(o, "locked"));
    JS_Put(o, &v, "locked", false);
    EXPECT_FALSE(Own(o, "locked"));
    JS_Put(o, &v, "open", false);
    ASSERT_TRUE(Own(o, "open"));
    EXPECT_EQ(Own(o, "open")->m_value.flags, 7u);
    EXPECT_EQ(Own(proto, "open")->m_value.val, 1.0);

    // An own non-writable property refuses unless it holds undefined, which
    // counts as absent and is redefined with 7.
    DefineReal(o, "readOnly", 1, JS_CONFIGURABLE);
    JS_Put(o, &v, "readOnly", false);
    EXPECT_EQ(Own(o, "readOnly")->m_value.val, 1.0);
    Define(o, "empty", RValue_MakeUndefined(), 0);
    JS_Put(o, &v, "empty", false);
    EXPECT_EQ(Own(o, "empty")->m_value.val, 8.0);
    EXPECT_EQ(Own(o, "empty")->m_value.flags, 7u);
    // An existing property keeps its attributes.
    DefineReal(o, "quiet", 1, JS_WRITABLE | JS_CONFIGURABLE);
    JS_Put(o, &v, "quiet", false);
    EXPECT_EQ(Own(o, "quiet")->m_value.val, 8.0);
    EXPECT_EQ(Own(o, "quiet")->m_value.flags, uint32_t(JS_WRITABLE | JS_CONFIGURABLE));
    // A string value is shared, not copied.
    RValue text = Str("shared");
    JS_Put(o, &text, "label", false);
    EXPECT_EQ(Own(o, "label")->m_value.pRefString, text.pRefString);
    EXPECT_EQ(text.pRefString->m_refCount, 2);
}

int g_setterCalls = 0;
RValue g_setterValue;
void F_Setter(RValue*, CInstance*, CInstance*, int argc, RValue* args)
{
    ++g_setterCalls;
    if (argc > 0) g_setterValue = args[0];
}
void F_Getter(RValue* result, CInstance* self, CInstance*, int, RValue*)
{
    // The this object's "base" plus one.
    RValue base = RValue_MakeUndefined();
    JS_GetProperty(JS_AsObject(self), &base, "base");
    RValue_SetReal(result, base.val + 1);
}

TEST_F(JSObjects, AccessorsReadAndWrite)
{
    QKObjectBase* proto = JS_NewOrdinaryObject();
    QKObjectBase* o = JS_NewOrdinaryObject();
    JS_SetOwnObject(o, JS_PROTOTYPE, proto);
    Define(o, "base", RValue_MakeReal(10), 7);
    Define(proto, "base", RValue_MakeReal(20), 7);
    QKObjectBase* pair = JS_CreateNativeAccessor(F_Getter, F_Setter);
    RValue accessor = Obj(pair);
    accessor.flags = 7;
    o->AddValue("value", &accessor, 7);
    proto->AddValue("inherited", &accessor, 7);

    // A read runs the getter at once, with the object whose level holds the
    // accessor as this.
    EXPECT_EQ(Get(o, "value").val, 11.0);
    EXPECT_EQ(Get(o, "inherited").val, 21.0);
    RValue own = JS_MakeUnset();
    JS_Object_GetOwnProperty(o, &own, "value");
    EXPECT_EQ(own.val, 11.0) << "the own-property routine resolves the accessor itself";

    // The setter receives the value with the given this.
    g_setterCalls = 0;
    JS_Accessor_CallSetter(o, &Keep(RValue_MakeReal(3)), &accessor);
    EXPECT_EQ(g_setterCalls, 1);
    EXPECT_EQ(g_setterValue.val, 3.0);

    // A pair without a getter reads undefined; without a setter an
    // assignment through it changes nothing.
    QKObjectBase* half = JS_NewAccessorPair();
    RValue only = Obj(half);
    only.flags = 7;
    o->AddValue("blank", &only, 7);
    EXPECT_EQ(JS_Kind(&Get(o, "blank")), uint32_t(VALUE_UNDEFINED));
    JS_Accessor_CallSetter(o, &Keep(RValue_MakeReal(1)), &only);
    EXPECT_EQ(Own(o, "blank")->m_value.ptr, half);
    EXPECT_TRUE(JS_IsUnset(half->GetVarRefDirect(1)));
}

TEST_F(JSObjects, ArgumentsObjects)
{
    QKObjectBase* f = JS_NewNativeFunction(nullptr, 3, false);
    RValue args[] = {Str("first")};
    RValue out = RValue_MakeUndefined();
    JS_CreateArgumentsObject(&out, f, 1, args, false);
    QKObjectBase* a = JS_ObjectOf(&Keep(out));
    ASSERT_TRUE(a);
    EXPECT_TRUE(JS_ClassIs(a, "Arguments"));
    EXPECT_EQ(Get(a, "length").val, 1.0);
    EXPECT_EQ(GetObject(a, "callee"), f);
    QKObjectBase* store = JS_ObjectOf(a->GetVarRefDirect(1));
    ASSERT_TRUE(store);
    EXPECT_EQ(store->slot_count, 3) << "the function's length gives the slot count";
    EXPECT_EQ(Text(Get(a, "0")), "first");
    EXPECT_EQ(Text(Get(a, "")), "first") << "the empty name reads element 0";
    EXPECT_EQ(JS_Kind(&Get(a, "2")), uint32_t(VALUE_UNDEFINED));
    EXPECT_TRUE(JS_IsUnset(&Get(a, "3"))) << "past the store: own properties only";

    JS_Put(a, &Str("replaced"), "0", false);
    EXPECT_EQ(Text(Get(a, "0")), "replaced");
    JS_Put(a, &Keep(RValue_MakeReal(5)), "9", false);
    EXPECT_EQ(store->slot_count, 3) << "an index past the store is not written into it";
    EXPECT_EQ(Get(a, "9").val, 5.0);
    EXPECT_TRUE(JS_DeleteProperty(a, "0"));
    EXPECT_EQ(JS_Kind(&Get(a, "0")), uint32_t(VALUE_UNDEFINED));
}

TEST_F(JSObjects, ObjectLiteral)
{
    RValue result = RValue_MakeUndefined();
    RValue pairs[] = {Str("a"), RValue_MakeReal(1), Str("a"), RValue_MakeReal(2), Str("b"), Str("x")};
    F_JS_NewObject(&result, nullptr, nullptr, 6, pairs);
    QKObjectBase* o = JS_ObjectOf(&Keep(result));
    ASSERT_TRUE(o);
    EXPECT_EQ(Get(o, "a").val, 2.0);
    EXPECT_EQ(o->variables->Count(), 6 + 3) << "the ordinary properties and three entries";
    EXPECT_EQ(Own(o, "b")->m_value.flags, 7u);
    EXPECT_EQ(JS_PrototypeOf(o), g_JSBuiltins.objectPrototype);
}

}  // namespace
