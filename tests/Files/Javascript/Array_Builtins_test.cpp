// Array objects (element store, "length", the constructor, literals) and the
// built-in object graph (prototypes, lengths, attributes, the engine object,
// instance accessors and resource names).

#include "Files/Code/Code_Constant.h"
#include "Files/Code/RValue_Array.h"
#include "Files/Function/Function_AssetNames.h"
#include "js_test_support.h"
#include "support/SpriteFixtures.h"

namespace {

class JSArrays : public JSWorld {
protected:
    // Calls the Array constructor routine with the global object as receiver, so the argument list
    // picks the form the ConstructorForms test checks: one number gives a length, anything else
    // lists the elements.
    QKObjectBase* Make(std::vector<RValue> args)
    {
        RValue r = CallRoutine(JS_Array_Construct, Global(), args);
        return JS_ObjectOf(&r);
    }
    // The elements live in a separate store object reached through JS_Array_StoreOf, and the tests
    // inspect its slots and slot_count directly instead of reading properties.
    QKObjectBase* Store(QKObjectBase* a) { return JS_Array_StoreOf(a); }
    // Reads "length" by ordinary property lookup, so this goes through the accessor's getter and
    // returns its numeric payload.
    double Length(QKObjectBase* a) { return Get(a, "length").val; }
    // Assigns "length" through its accessor, as the engine's member store does.
    void SetLength(QKObjectBase* a, double n)
    {
        RVariable* length = JS_FindOwnEntry(a, "length");
        ASSERT_TRUE(length && JS_IsAccessorDescriptor(&length->m_value));
        JS_Accessor_CallSetter(a, &Keep(RValue_MakeReal(n)), &length->m_value);
    }
    // Performs a computed read the way a bracket access would and requires status 1; the result
    // goes through Keep because a reference to the local out would not outlive this call.
    RValue& Element(QKObjectBase* a, RValue key)
    {
        RValue out = RValue_MakeUndefined();
        RValue self = Obj(a);
        EXPECT_EQ(JS_Array_GetElement(&self, &key, &out), 1);
        return Keep(out);
    }
};

TEST_F(JSArrays, ConstructorForms)
{
    // A single numeric argument sets the length without creating elements, so all three slots
    // start as holes, not as undefined values.
    QKObjectBase* a = Make({RValue_MakeReal(3)});
    ASSERT_TRUE(a);
    EXPECT_EQ(Length(a), 3.0);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(JS_IsUnset(&Store(a)->slots[i])) << "element " << i << " is a hole";
    EXPECT_TRUE(JS_ClassIs(a, "Array"));
    EXPECT_EQ(JS_PrototypeOf(a), g_JSBuiltins.arrayPrototype);

    // A single non-numeric argument is never a length: the text "3" becomes the one element,
    // stored with flags 6, where the Literals test expects 7 for literal elements.
    QKObjectBase* text = Make({Str("3")});
    EXPECT_EQ(Length(text), 1.0);
    EXPECT_EQ(Text(Store(text)->slots[0]), "3");
    EXPECT_EQ(Store(text)->slots[0].flags, 6u);
    // Two or more arguments are always elements, even numeric ones; no arguments gives length 0,
    // and an int32 argument counts as a length just as a real does.
    QKObjectBase* two = Make({RValue_MakeReal(1), RValue_MakeReal(2)});
    EXPECT_EQ(Length(two), 2.0);
    EXPECT_EQ(Store(two)->slots[1].val, 2.0);
    EXPECT_EQ(Length(Make({})), 0.0);
    EXPECT_EQ(Length(Make({RValue_MakeInt32(4)})), 4.0);

    // A lone numeric length must be a whole number from 0 upward: 2.5, -1 and 4294967296 all throw
    // RangeError, whether given as a real or as an int64.
    for (RValue bad : {RValue_MakeReal(2.5), RValue_MakeReal(-1), RValue_MakeReal(4294967296.0), RValue_MakeInt64(-2)})
        EXPECT_EQ(Throws([&] { Make({bad}); }), "RangeError: NoMessage");
    // A length the store cannot have is refused the same way.
    EXPECT_EQ(Throws([&] { Make({RValue_MakeReal(4294967295.0)}); }), "RangeError: NoMessage");

    // isArray answers with a bool-kinded value; the Array prototype is not an array even though
    // its class is "[[Array]]", and a call with no argument answers false instead of throwing.
    RValue yes = CallRoutine(JS_Array_IsArray, Global(), {Obj(a)});
    EXPECT_EQ(JS_Kind(&yes), uint32_t(VALUE_BOOL));
    EXPECT_EQ(yes.val, 1.0);
    EXPECT_EQ(CallRoutine(JS_Array_IsArray, Global(), {Obj(g_JSBuiltins.arrayPrototype)}).val, 0.0);
    EXPECT_EQ(CallRoutine(JS_Array_IsArray, Global(), {}).val, 0.0);
}

TEST_F(JSArrays, ElementsAndLength)
{
    // Writing index 5 into an empty array grows it to length 6 and fills slots 0 to 4 with
    // undefined values, unlike the holes the length constructor leaves.
    QKObjectBase* a = Make({});
    JS_Put(a, &Keep(RValue_MakeReal(9)), "5", false);
    EXPECT_EQ(Length(a), 6.0);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(JS_Kind(&Store(a)->slots[i]), uint32_t(VALUE_UNDEFINED)) << i;
    EXPECT_EQ(Store(a)->slots[5].val, 9.0);
    // An existing element is assigned in the store.
    JS_Put(a, &Keep(RValue_MakeReal(4)), "2", false);
    EXPECT_EQ(Store(a)->slots[2].val, 4.0);
    // "007" is an index name; "length" and "x" are ordinary properties.
    JS_Put(a, &Keep(RValue_MakeReal(7)), "007", false);
    EXPECT_EQ(Length(a), 8.0);
    JS_Put(a, &Keep(RValue_MakeReal(1)), "x", false);
    EXPECT_EQ(Get(a, "x").val, 1.0);
    EXPECT_EQ(Length(a), 8.0);

    // Computed reads: reals truncate, out-of-range keys read undefined, a
    // text converts to a number.
    EXPECT_EQ(Element(a, RValue_MakeReal(2.7)).val, 4.0);
    EXPECT_EQ(JS_Kind(&Element(a, RValue_MakeReal(-1))), uint32_t(VALUE_UNDEFINED));
    EXPECT_EQ(JS_Kind(&Element(a, RValue_MakeReal(std::nan("")))), uint32_t(VALUE_UNDEFINED));
    EXPECT_EQ(JS_Kind(&Element(a, Str("abc"))), uint32_t(VALUE_UNDEFINED)) << "element 0 holds undefined";
    EXPECT_EQ(Element(a, Str("2")).val, 4.0);
    // Index 100 is past length 8, so the read succeeds and gives undefined instead of failing.
    EXPECT_EQ(JS_Kind(&Element(a, RValue_MakeReal(100))), uint32_t(VALUE_UNDEFINED));

    // "length": shrinking drops elements, growing adds undefined ones.
    SetLength(a, 3);
    EXPECT_EQ(Length(a), 3.0);
    EXPECT_EQ(Store(a)->slot_count, 3);
    EXPECT_TRUE(JS_IsUnset(&Store(a)->slots[5])) << "a dropped element leaves a hole behind";
    // Growing back to 5 adds undefined values at indexes 3 and 4.
    SetLength(a, 5);
    EXPECT_EQ(Length(a), 5.0);
    EXPECT_EQ(JS_Kind(&Store(a)->slots[4]), uint32_t(VALUE_UNDEFINED));
    // The getter of a non-array this gives 0, the setter leaves it alone.
    QKObjectBase* plain = JS_NewOrdinaryObject();
    // The "length" accessor taken from the array is then called with an ordinary object as this,
    // which has no element store.
    RVariable* length = JS_FindOwnEntry(a, "length");
    RValue zero = RValue_MakeUndefined();
    JS_Accessor_CallGetter(plain, &zero, &length->m_value);
    EXPECT_EQ(zero.val, 0.0);
    JS_Accessor_CallSetter(plain, &Keep(RValue_MakeReal(2)), &length->m_value);
    // After the setter runs with 2 on the plain object, no "0" property appears on it.
    EXPECT_TRUE(JS_IsUnset(&Get(plain, "0")));

    // A string element is shared and released with the store.
    RValue& kept = Str("kept");
    JS_Put(a, &kept, "0", false);
    EXPECT_EQ(kept.pRefString->m_refCount, 2);
    SetLength(a, 0);
    EXPECT_EQ(kept.pRefString->m_refCount, 1);
}

TEST_F(JSArrays, TooLargeAStoreIsARangeErrorAndChangesNothing)
{
    // Index 2147483647 is beyond what the store will hold, so the put throws RangeError before any
    // change: length stays 2 and slot 1 keeps its value.
    QKObjectBase* a = Make({RValue_MakeReal(1), RValue_MakeReal(2)});
    EXPECT_EQ(Throws([&] { JS_Put(a, &Keep(RValue_MakeReal(1)), "2147483647", false); }), "RangeError: NoMessage");
    EXPECT_EQ(Length(a), 2.0);
    EXPECT_EQ(Store(a)->slots[1].val, 2.0);
    // Setting length to 4294967295 likewise throws and leaves length at 2.
    EXPECT_EQ(Throws([&] { SetLength(a, 4294967295.0); }), "RangeError: NoMessage");
    EXPECT_EQ(Length(a), 2.0);
    // The saturated index of a longer digit string is refused too.
    EXPECT_EQ(Throws([&] { JS_Put(a, &Keep(RValue_MakeReal(1)), "99999999999999999999", false); }),
              "RangeError: NoMessage");
    EXPECT_EQ(Length(a), 2.0);
}

TEST_F(JSArrays, Literals)
{
    // Literal arrays take their elements straight from an argument vector; both instance arguments
    // are null here.
    RValue args[] = {RValue_MakeReal(1), Str("two"), RValue_MakeReal(3)};
    RValue r = RValue_MakeUndefined();
    F_JS_NewArray(&r, nullptr, nullptr, 3, args);
    QKObjectBase* a = JS_ObjectOf(&Keep(r));
    ASSERT_TRUE(a);
    EXPECT_EQ(Length(a), 3.0);
    // Literal elements carry flags 7, whereas the constructor's string element in ConstructorForms
    // carries 6.
    EXPECT_EQ(Store(a)->slots[1].flags, 7u);
    EXPECT_EQ(Text(Get(a, "1")), "two");
    // A zero count with a null argument pointer is accepted and yields an empty array.
    F_JS_NewArray(&r, nullptr, nullptr, 0, nullptr);
    EXPECT_EQ(Length(JS_ObjectOf(&Keep(r))), 0.0);

    // The QVL form builds an engine array value rather than a JS object: one row holding the three
    // arguments in order, which the test releases itself.
    RValue q = RValue_MakeUndefined();
    F_JS_NewQVLArray(&q, nullptr, nullptr, 3, args);
    ASSERT_EQ(JS_Kind(&q), uint32_t(VALUE_ARRAY));
    EXPECT_EQ(RValue_ArrayRowCount(&q), 1);
    EXPECT_EQ(RValue_ArrayRowLength(&q, 0), 3);
    EXPECT_EQ(Text(*RValue_ArrayElement(&q, 1)), "two");
    RValue_Release(&q);
}

// The graph tests need only JSWorld's setup and helpers.
class JSGraph : public JSWorld {};

TEST_F(JSGraph, PrototypesAndClasses)
{
    QKObjectBase* global = Global();
    // Neither the global object nor the engine object inherits toString, so both prototype links
    // hold no object.
    EXPECT_TRUE(JS_IsUnset(&Get(global, "toString"))) << "the global object's prototype link holds no object";
    QKObjectBase* engine = GetObject(global, "moldra");
    ASSERT_EQ(engine, g_JSBuiltins.engine);
    EXPECT_TRUE(JS_IsUnset(&Get(engine, "toString")));
    EXPECT_EQ(GetObject(global, "global"), global);

    QKObjectBase* number = GetObject(global, "Number");
    ASSERT_TRUE(number);
    // Number's prototype link is the Object prototype, not the Function prototype, so Number has
    // no call method while String exposes one.
    EXPECT_EQ(JS_PrototypeOf(number), g_JSBuiltins.objectPrototype);
    EXPECT_TRUE(JS_IsUnset(&Get(number, "call")));
    EXPECT_TRUE(JS_IsCallable(&Get(GetObject(global, "String"), "call")));

    EXPECT_TRUE(JS_ClassIs(g_JSBuiltins.arrayPrototype, "[[Array]]"));
    EXPECT_TRUE(JS_ClassIs(g_JSBuiltins.functionPrototype, "[[Function]]"));
    EXPECT_TRUE(JS_ClassIs(g_JSBuiltins.stringPrototype, "[[String]]"));
    // Each primitive-wrapper prototype carries its own empty or zero primitive value.
    EXPECT_EQ(Text(Get(g_JSBuiltins.stringPrototype, "[[PrimitiveValue]]")), "");
    EXPECT_EQ(Get(g_JSBuiltins.booleanPrototype, "[[PrimitiveValue]]").val, 0.0);
    EXPECT_EQ(Get(g_JSBuiltins.numberPrototype, "[[PrimitiveValue]]").val, 0.0);
    // The Object prototype ends every chain: its own prototype slot holds null, and the RangeError
    // chain runs through the Error prototype to it.
    EXPECT_EQ(JS_Kind(JS_OwnValue(g_JSBuiltins.objectPrototype, JS_PROTOTYPE)), uint32_t(VALUE_NULL));
    EXPECT_EQ(JS_PrototypeOf(g_JSBuiltins.functionPrototype), g_JSBuiltins.objectPrototype);
    EXPECT_EQ(JS_PrototypeOf(g_JSBuiltins.rangeErrorPrototype), g_JSBuiltins.errorPrototype);
    EXPECT_EQ(JS_PrototypeOf(g_JSBuiltins.errorPrototype), g_JSBuiltins.objectPrototype);
    // Constructors and prototypes are linked both ways.
    for (const char* name : {"Object", "Function", "Array", "String", "Boolean", "Number", "Date", "RegExp", "Error",
                             "TypeError", "URIError"}) {
        QKObjectBase* c = GetObject(global, name);
        ASSERT_TRUE(c) << name;
        // Variable slot 0 of each constructor holds its prototype object, and that prototype's
        // "constructor" property points back to the constructor.
        QKObjectBase* p = JS_ObjectOf(c->GetVarRefDirect(0));
        ASSERT_TRUE(p) << name;
        EXPECT_EQ(GetObject(p, "constructor"), c) << name;
    }
    // Typed values on the global object and the Number constructor.
    EXPECT_TRUE(std::isnan(Get(global, "NaN").val));
    EXPECT_EQ(Get(global, "Infinity").val, std::numeric_limits<double>::infinity());
    EXPECT_EQ(JS_Kind(&Get(global, "undefined")), uint32_t(VALUE_UNDEFINED));
    // MIN_VALUE is the smallest denormal double, not the smallest normal one.
    EXPECT_EQ(Get(number, "MAX_VALUE").val, std::numeric_limits<double>::max());
    EXPECT_EQ(Get(number, "MIN_VALUE").val, std::numeric_limits<double>::denorm_min());
    EXPECT_EQ(Get(GetObject(global, "Math"), "PI").val, 3.141592653589793);
}

TEST_F(JSGraph, LengthsAndAttributes)
{
    QKObjectBase* global = Global();
    struct {
        const char* holder;
        const char* name;
        double length;
    } lengths[] = {
        {"Math", "max", 0},        {"Date", nullptr, 7}, {"Date", "UTC", 7}, {"Object", nullptr, 1},
        {"Array", nullptr, 0},     {"String", nullptr, 1}, {"String", "fromCharCode", 1}, {"Function", nullptr, 0},
        {"Object", "defineProperty", 3}, {"JSON", "parse", 0}, {nullptr, "parseInt", 0},
    };
    // A null holder means the global object and a null name means the holder itself, so the entry
    // {"Date", nullptr, 7} checks the Date constructor's own length.
    for (const auto& l : lengths) {
        QKObjectBase* holder = l.holder ? GetObject(global, l.holder) : global;
        QKObjectBase* f = l.name ? GetObject(holder, l.name) : holder;
        ASSERT_TRUE(f) << (l.holder ? l.holder : "") << "." << (l.name ? l.name : "");
        EXPECT_EQ(Get(f, "length").val, l.length) << (l.holder ? l.holder : "") << "." << (l.name ? l.name : "");
    }
    QKObjectBase* datePrototype = g_JSBuiltins.datePrototype;
    // setFullYear reports length 0, unlike the Date constructor and Date.UTC, which both report 7.
    EXPECT_EQ(Get(GetObject(datePrototype, "setFullYear"), "length").val, 0.0);

    // Math's functions and constants are fixed; prototype methods writable
    // and configurable; engine entries enumerable only.
    QKObjectBase* math = GetObject(global, "Math");
    EXPECT_EQ(JS_FindOwnEntry(math, "max")->m_value.flags, 0u);
    EXPECT_EQ(JS_FindOwnEntry(math, "PI")->m_value.flags, 0u);
    EXPECT_EQ(JS_FindOwnEntry(g_JSBuiltins.arrayPrototype, "push")->m_value.flags, 6u);
    EXPECT_EQ(JS_FindOwnEntry(global, "moldra")->m_value.flags, 1u);
    EXPECT_EQ(JS_FindOwnEntry(global, "Object")->m_value.flags, 0u);
    // The constructor's prototype slot carries flags 6, the same as the prototype methods.
    EXPECT_EQ(g_JSBuiltins.objectConstructor->GetVarRefDirect(0)->flags, 6u);
}

// A native routine with the engine's calling shape that does nothing; only the argument count it
// is registered with matters.
void F_AnyCount(RValue*, CInstance*, CInstance*, int, RValue*) {}

TEST_F(JSGraph, EngineObjectMirrorsTheRegistries)
{
    // The routines and constants are registered first and the built-in objects are rebuilt
    // afterwards, so the new engine object reflects them.
    Code_Function_Add("jstest_any", F_AnyCount, -1);
    Code_Function_Add("jstest_two", F_AnyCount, 2);
    Code_Constant_AddReal("jstest_constant", 42);
    RValue globalConstant = RValue_MakeReal(5);
    Code_Constant_Add("global", &globalConstant);
    JS_InitBuiltinObjects();
    QKObjectBase* engine = g_JSBuiltins.engine;
    QKObjectBase* any = GetObject(engine, "jstest_any");
    ASSERT_TRUE(any);
    // The variable argument count -1 is carried through unchanged as the function's length.
    EXPECT_EQ(Get(any, "length").val, -1.0);
    EXPECT_EQ(Get(GetObject(engine, "jstest_two"), "length").val, 2.0);
    EXPECT_EQ(JS_FindOwnEntry(engine, "jstest_two")->m_value.flags, 1u);
    EXPECT_EQ(Get(engine, "jstest_constant").val, 42.0);
    // The constant named "global" is skipped on the engine object, and the global object's own
    // "global" self-reference survives the rebuild.
    EXPECT_TRUE(JS_IsUnset(&Get(engine, "global"))) << "the constant named global is not copied";
    EXPECT_EQ(GetObject(Global(), "global"), Global());

    // The built-in variable name table holds 126 names, and its lookup is case sensitive, as
    // "Room_speed" shows.
    EXPECT_EQ(JS_BuiltinVariableNameCount(), 126);
    EXPECT_TRUE(JS_IsBuiltinVariableName("room_speed"));
    EXPECT_TRUE(JS_IsBuiltinVariableName("argument_count"));
    EXPECT_FALSE(JS_IsBuiltinVariableName("x"));
    EXPECT_FALSE(JS_IsBuiltinVariableName("Room_speed"));
    // A global built-in variable is an accessor on the engine object.
    RVariable* room = JS_FindOwnEntry(engine, "room");
    ASSERT_TRUE(room);
    EXPECT_TRUE(JS_IsAccessorDescriptor(&room->m_value));
    EXPECT_EQ(room->m_value.flags, 1u);
    EXPECT_FALSE(JS_FindOwnEntry(engine, "x")) << "per-instance variables are not on the engine object";
    // The scope chain goes on from the global object to the engine object.
    EXPECT_EQ(reinterpret_cast<QKObjectBase*>(Global()->pool_aux), engine);
}

TEST_F(JSGraph, InstancesGetAccessorsForTheirVariables)
{
    int type = AddType("obj_js");
    // The first coordinate given is the instance's x, which the getter returns as 12.5.
    CInstance* inst = Make(type, 12.5f, 4.0f);
    ASSERT_TRUE(inst);
    QKObjectBase* o = JS_AsObject(inst);
    RVariable* x = JS_FindOwnEntry(o, "x");
    ASSERT_TRUE(x);
    EXPECT_TRUE(JS_IsAccessorDescriptor(&x->m_value));
    EXPECT_EQ(x->m_value.flags, 1u);
    EXPECT_FALSE(JS_FindOwnEntry(o, "room")) << "engine variables are not per instance";
    // The accessor reads and writes the instance's own field.
    RValue value = RValue_MakeUndefined();
    JS_Accessor_CallGetter(o, &value, &x->m_value);
    EXPECT_EQ(value.val, 12.5);
    JS_Accessor_CallSetter(o, &Keep(RValue_MakeReal(30)), &x->m_value);
    // The setter stores the real 30 into i_x, a float field.
    EXPECT_EQ(inst->i_x, 30.0f);
    // Through a plain object the instance routine has no instance to read.
    QKObjectBase* plain = JS_NewOrdinaryObject();
    // none starts at 99 so the test can see the getter overwrite it with undefined.
    RValue none = RValue_MakeReal(99);
    JS_Accessor_CallGetter(plain, &none, &x->m_value);
    EXPECT_EQ(JS_Kind(&none), uint32_t(VALUE_UNDEFINED));
}

TEST_F(JSGraph, ResourceNames)
{
    // The type and both sprites exist before JS_BuildAssetNameObject runs, and one sprite shares
    // the object type's name obj_player.
    int type = AddType("obj_player");
    SpriteFixtures::AddSolid("spr_player", 8, 8, 0, 0, tagQKRECT{0, 0, 7, 7}, 1, false);
    SpriteFixtures::AddSolid("obj_player", 8, 8, 0, 0, tagQKRECT{0, 0, 7, 7}, 1, false);
    JS_BuildAssetNameObject();
    QKObjectBase* names = GetObject(Global(), "resource");
    ASSERT_TRUE(names);
    EXPECT_EQ(JS_FindOwnEntry(Global(), "resource")->m_value.flags, 1u);
    // spr_player is the first sprite added, so its index is 0.
    EXPECT_EQ(Get(names, "spr_player").val, 0.0);
    EXPECT_EQ(JS_FindOwnEntry(names, "spr_player")->m_value.flags, 1u);
    // Objects come first: a sprite of the same name wins.
    EXPECT_EQ(type, 0);
    EXPECT_EQ(Get(names, "obj_player").val, 1.0);
}

}  // namespace
