// The built-in object graph of the script object model.
//
// Each built-in object's function properties are listed in a table below
// with their routine, "length" and attributes.

#include "Files/Javascript/JS_Main.h"

#include <cstring>
#include <limits>

#include "Files/Code/Code_Constant.h"
#include "Files/Javascript/JS_Array.h"
#include "Files/Javascript/JS_ArrayMethods.h"
#include "Files/Javascript/JS_Call.h"
#include "Files/Javascript/JS_Convert.h"
#include "Files/Javascript/JS_Date.h"
#include "Files/Javascript/JS_Error.h"
#include "Files/Javascript/JS_Exception.h"
#include "Files/Javascript/JS_JSON.h"
#include "Files/Javascript/JS_Math.h"
#include "Files/Javascript/JS_Object.h"
#include "Files/Javascript/JS_ObjectMethods.h"
#include "Files/Javascript/JS_String.h"
#include "Files/Javascript/JS_StringMethods.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Script/Script_Main.h"
#include "Files/Variable/Variable_Access.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Files/Variable/Variable_Global.h"
#include "Files/Variable/Variable_List.h"

namespace {

// Attributes for ordinary built-in methods: configurable and writable but not enumerable, so
// for-in loops over a prototype skip them.
constexpr uint32_t kMethod = JS_CONFIGURABLE | JS_WRITABLE;  // 6
// No attribute bits: the property is neither enumerable, writable nor configurable; used for
// constants, Math and constructor-level functions, and the global constructor bindings.
constexpr uint32_t kFixed = 0;
// Only enumerable: used for everything placed on the engine object, for the engine object's own
// binding and for the per-instance accessors.
constexpr uint32_t kListed = JS_ENUMERABLE;  // 1

// The "constructor" key is built once and shared by MakeConstructor and BuildObject for every
// prototype's back link.
inline const JSName kConstructor{"constructor"};

// --- Function tables ----------------------------------------------------------------------------

const JSFunctionSpec kFunctionPrototype[] = {
    {"toString", JS_Function_Prototype_ToString, 0, kMethod},
    {"apply", JS_Function_Prototype_Apply, 1, kMethod},
    {"call", JS_Function_Prototype_Call, 1, kMethod},
    {"bind", JS_Function_Prototype_Bind, 0, kMethod},
};

// Functions placed directly on the global object by BuildGlobalsAndEngine.
const JSFunctionSpec kGlobalFunctions[] = {
    {"isNaN", JS_Global_IsNaN, 0, kMethod},
    {"isFinite", JS_Global_IsFinite, 0, kMethod},
    {"parseInt", JS_Global_ParseInt, 0, kMethod},
    {"parseFloat", JS_Global_ParseFloat, 0, kMethod},
    // There is no URI coding: these only throw.
    {"decodeURI", JS_Unimplemented, 0, kMethod},
    {"decodeURIComponent", JS_Unimplemented, 0, kMethod},
    {"encodeURI", JS_Unimplemented, 0, kMethod},
    {"encodeURIComponent", JS_Unimplemented, 0, kMethod},
};

// Object.prototype's methods.
const JSFunctionSpec kObjectPrototype[] = {
    {"toString", JS_Object_Prototype_ToString, 0, kMethod},
    {"toLocaleString", JS_Object_Prototype_ToLocaleString, 0, kMethod},
    {"valueOf", JS_Object_Prototype_ValueOf, 0, kMethod},
    {"hasOwnProperty", JS_Object_Prototype_HasOwnProperty, 0, kMethod},
    {"isPrototypeOf", JS_Object_Prototype_IsPrototypeOf, 0, kMethod},
    {"propertyIsEnumerable", JS_Object_Prototype_PropertyIsEnumerable, 0, kMethod},
};

// The functions on the Object constructor.
const JSFunctionSpec kObjectConstructor[] = {
    {"getPrototypeOf", JS_Object_GetPrototypeOf, 1, kMethod},
    {"getOwnPropertyDescriptor", JS_Object_GetOwnPropertyDescriptor, 2, kMethod},
    {"getOwnPropertyNames", JS_Object_GetOwnPropertyNames, 1, kMethod},
    {"create", JS_Object_Create, 2, kMethod},
    {"defineProperty", JS_Object_DefineProperty, 3, kMethod},
    {"defineProperties", JS_Object_DefineProperties, 2, kMethod},
    {"seal", JS_Object_Seal, 1, kMethod},
    {"freeze", JS_Object_Freeze, 1, kMethod},
    {"preventExtensions", JS_Object_PreventExtensions, 1, kMethod},
    {"isSealed", JS_Object_IsSealed, 1, kMethod},
    {"isFrozen", JS_Object_IsFrozen, 1, kMethod},
    {"isExtensible", JS_Object_IsExtensible, 1, kMethod},
    {"keys", JS_Object_Keys, 1, kMethod},
};
// Object called as a function and constructed with new.
constexpr BuiltinRoutine kObjectCall = JS_Object_Call;
// Installed as "[[Construct]]" by hand in BuildObject rather than through MakeConstructor.
constexpr BuiltinRoutine kObjectConstruct = JS_Object_Construct;

// Array.prototype's methods.
const JSFunctionSpec kArrayPrototype[] = {
    {"toString", JS_Array_Prototype_ToString, 0, kMethod},   {"toLocaleString", JS_Array_Prototype_ToLocaleString, 0, kMethod}, {"concat", JS_Array_Prototype_Concat, 1, kMethod},
    {"join", JS_Array_Prototype_Join, 0, kMethod},       {"pop", JS_Array_Prototype_Pop, 0, kMethod},            {"push", JS_Array_Prototype_Push, 1, kMethod},
    {"reverse", JS_Array_Prototype_Reverse, 0, kMethod},    {"shift", JS_Array_Prototype_Shift, 0, kMethod},          {"slice", JS_Array_Prototype_Slice, 2, kMethod},
    {"sort", JS_Array_Prototype_Sort, 1, kMethod},       {"splice", JS_Array_Prototype_Splice, 2, kMethod},         {"unshift", JS_Array_Prototype_Unshift, 1, kMethod},
    {"indexOf", JS_Array_Prototype_IndexOf, 1, kMethod},    {"lastIndexOf", JS_Array_Prototype_LastIndexOf, 1, kMethod},    {"every", JS_Array_Prototype_Every, 1, kMethod},
    {"some", JS_Array_Prototype_Some, 1, kMethod},       {"forEach", JS_Array_Prototype_ForEach, 1, kMethod},        {"map", JS_Array_Prototype_Map, 1, kMethod},
    {"filter", JS_Array_Prototype_Filter, 1, kMethod},     {"reduce", JS_Array_Prototype_Reduce, 1, kMethod},         {"reduceRight", JS_Array_Prototype_ReduceRight, 1, kMethod},
};
// Array.isArray takes kFixed, unlike the kMethod entries of Array.prototype.
const JSFunctionSpec kArrayConstructor[] = {
    {"isArray", JS_Array_IsArray, 0, kFixed},
};

// String.prototype's methods ("match" and "search" have no regular
// expressions to work with: they only throw).
const JSFunctionSpec kStringPrototype[] = {
    {"toString", JS_String_Prototype_ToString, 0, kMethod},          {"valueOf", JS_String_Prototype_ToString, 0, kMethod},
    {"charAt", JS_String_Prototype_CharAt, 1, kMethod},            {"charCodeAt", JS_String_Prototype_CharCodeAt, 1, kMethod},
    {"concat", JS_String_Prototype_Concat, 1, kMethod},            {"indexOf", JS_String_Prototype_IndexOf, 1, kMethod},
    {"lastIndexOf", JS_String_Prototype_LastIndexOf, 1, kMethod},       {"localeCompare", JS_String_Prototype_LocaleCompare, 1, kMethod},
    {"match", JS_Unimplemented, 1, kMethod},    {"replace", JS_String_Prototype_Replace, 1, kMethod},
    {"search", JS_Unimplemented, 1, kMethod},   {"slice", JS_String_Prototype_Slice, 2, kMethod},
    {"split", JS_String_Prototype_Split, 2, kMethod},             {"substring", JS_String_Prototype_Substring, 2, kMethod},
    {"toLowerCase", JS_String_Prototype_ToLowerCase, 0, kMethod},       {"toLocaleLowerCase", JS_String_Prototype_ToLowerCase, 0, kMethod},
    {"toUpperCase", JS_String_Prototype_ToUpperCase, 0, kMethod},       {"toLocaleUpperCase", JS_String_Prototype_ToUpperCase, 0, kMethod},
    {"trim", JS_String_Prototype_Trim, 0, kMethod},
};
// String.fromCharCode is fixed; the prototype methods stay configurable and writable.
const JSFunctionSpec kStringConstructor[] = {
    {"fromCharCode", JS_String_FromCharCode, 1, kFixed},
};
// String called as a function.
constexpr BuiltinRoutine kStringCall = JS_String_Call;

// The Math object's functions (neither enumerable, writable nor configurable).
const JSFunctionSpec kMathFunctions[] = {
    {"abs", JS_Math_Abs, 0, kFixed},   {"acos", JS_Math_Acos, 0, kFixed},  {"asin", JS_Math_Asin, 0, kFixed},
    {"atan", JS_Math_Atan, 0, kFixed},  {"atan2", JS_Math_Atan2, 0, kFixed}, {"ceil", JS_Math_Ceil, 0, kFixed},
    {"cos", JS_Math_Cos, 0, kFixed},   {"exp", JS_Math_Exp, 0, kFixed},   {"floor", JS_Math_Floor, 0, kFixed},
    {"log", JS_Math_Log, 0, kFixed},   {"max", JS_Math_Max, 0, kFixed},   {"min", JS_Math_Min, 0, kFixed},
    {"pow", JS_Math_Pow, 0, kFixed},   {"random", JS_Math_Random, 0, kFixed}, {"round", JS_Math_Round, 0, kFixed},
    {"sin", JS_Math_Sin, 0, kFixed},   {"sqrt", JS_Math_Sqrt, 0, kFixed},  {"tan", JS_Math_Tan, 0, kFixed},
};

// Boolean.prototype's methods and Boolean called as a function.
const JSFunctionSpec kBooleanPrototype[] = {
    {"toString", JS_Boolean_Prototype_ToString, 0, kFixed},
    {"valueOf", JS_Boolean_Prototype_ValueOf, 0, kFixed},
};
// Boolean called without new; construction goes through JS_NewBooleanObject in BuildBoolean.
constexpr BuiltinRoutine kBooleanCall = JS_Boolean_Call;

// Number.prototype's methods and Number called as a function.
const JSFunctionSpec kNumberPrototype[] = {
    {"toString", JS_Number_Prototype_ToString, 0, kMethod},      {"toLocaleString", JS_Number_Prototype_ToLocaleString, 0, kMethod},
    {"valueOf", JS_Number_Prototype_ValueOf, 0, kMethod},       {"toFixed", JS_Number_Prototype_ToFixed, 1, kMethod},
    {"toExponential", JS_Number_Prototype_ToExponential, 1, kMethod}, {"toPrecision", JS_Number_Prototype_ToPrecision, 1, kMethod},
};
// Number called without new; construction goes through JS_NewNumberObject in BuildNumber.
constexpr BuiltinRoutine kNumberCall = JS_Number_Call;

// Date.prototype's methods (local time is UTC: each local method shares the
// routine of its UTC twin), the functions on the Date constructor, and Date
// called and constructed.
const JSFunctionSpec kDatePrototype[] = {
    {"toString", JS_Date_ToString, 0, kMethod},
    {"toDateString", JS_Date_ToDateString, 0, kMethod},
    {"toTimeString", JS_Date_ToTimeString, 0, kMethod},
    {"toLocaleString", JS_Date_ToString, 0, kMethod},
    {"toLocaleDateString", JS_Date_ToDateString, 0, kMethod},
    {"toLocaleTimeString", JS_Date_ToTimeString, 0, kMethod},
    {"valueOf", JS_Date_GetTime, 0, kMethod},
    {"getTime", JS_Date_GetTime, 0, kMethod},
    {"getFullYear", JS_Date_GetFullYear, 0, kMethod},
    {"getUTCFullYear", JS_Date_GetFullYear, 0, kMethod},
    {"getMonth", JS_Date_GetMonth, 0, kMethod},
    {"getUTCMonth", JS_Date_GetMonth, 0, kMethod},
    {"getDate", JS_Date_GetDate, 0, kMethod},
    {"getUTCDate", JS_Date_GetDate, 0, kMethod},
    {"getDay", JS_Date_GetDay, 0, kMethod},
    {"getUTCDay", JS_Date_GetDay, 0, kMethod},
    {"getHours", JS_Date_GetHours, 0, kMethod},
    {"getUTCHours", JS_Date_GetHours, 0, kMethod},
    {"getMinutes", JS_Date_GetMinutes, 0, kMethod},
    {"getUTCMinutes", JS_Date_GetMinutes, 0, kMethod},
    {"getSeconds", JS_Date_GetSeconds, 0, kMethod},
    {"getUTCSeconds", JS_Date_GetSeconds, 0, kMethod},
    {"getMilliseconds", JS_Date_GetMilliseconds, 0, kMethod},
    {"getUTCMilliseconds", JS_Date_GetMilliseconds, 0, kMethod},
    {"getTimezoneOffset", JS_Date_GetTimezoneOffset, 0, kMethod},
    {"setTime", JS_Date_SetTime, 0, kMethod},
    {"setMilliseconds", JS_Date_SetMilliseconds, 0, kMethod},
    {"setUTCMilliseconds", JS_Date_SetMilliseconds, 0, kMethod},
    {"setSeconds", JS_Date_SetSeconds, 0, kMethod},
    {"setUTCSeconds", JS_Date_SetSeconds, 0, kMethod},
    {"setMinutes", JS_Date_SetMinutes, 0, kMethod},
    {"setUTCMinutes", JS_Date_SetMinutes, 0, kMethod},
    {"setHours", JS_Date_SetHours, 0, kMethod},
    {"setUTCHours", JS_Date_SetHours, 0, kMethod},
    {"setDate", JS_Date_SetDate, 0, kMethod},
    {"setUTCDate", JS_Date_SetDate, 0, kMethod},
    {"setMonth", JS_Date_SetMonth, 0, kMethod},
    {"setUTCMonth", JS_Date_SetMonth, 0, kMethod},
    {"setFullYear", JS_Date_SetFullYear, 0, kMethod},
    {"setUTCFullYear", JS_Date_SetFullYear, 0, kMethod},
    {"toUTCString", JS_Date_ToUTCString, 0, kMethod},
    {"toISOString", JS_Date_ToISOString, 0, kMethod},
    {"toJSON", JS_Date_ToJSON, 0, kMethod},
};
// Date.UTC reports a "length" of 7, matching the Date constructor's own length set in BuildDate.
const JSFunctionSpec kDateConstructor[] = {
    {"now", JS_Date_Now, 0, kFixed},
    {"UTC", JS_Date_UTC, 7, kFixed},
    {"parse", JS_Date_Parse, 0, kFixed},
};
// Date has separate routines for a plain call and for new, both handed to MakeConstructor.
constexpr BuiltinRoutine kDateCall = JS_Date_Call;
constexpr BuiltinRoutine kDateConstruct = JS_Date_Construct;

// RegExp: there are no regular expressions; every routine only throws.
const JSFunctionSpec kRegExpPrototype[] = {
    {"toString", JS_Unimplemented, 0, kMethod},
    {"exec", JS_Unimplemented, 0, kMethod},
    {"test", JS_Unimplemented, 0, kMethod},
};

// JSON's two functions live on a plain object, not on a constructor.
const JSFunctionSpec kJSONFunctions[] = {
    {"parse", JS_JSON_Parse, 0, kMethod},
    {"stringify", JS_JSON_Stringify, 0, kMethod},
};

// The built-in variables that live on the engine object, in table order.
const char* const kEngineVariables[] = {
    "application_surface", "argument", "argument0", "argument1", "argument10", "argument11", "argument12",
    "argument13", "argument14", "argument15", "argument2", "argument3", "argument4", "argument5", "argument6",
    "argument7", "argument8", "argument9", "argument_count", "argument_relative", "async_load",
    "background_alpha", "background_blend", "background_color", "background_colour", "background_foreground",
    "background_height", "background_hspeed", "background_htiled", "background_index", "background_showcolor",
    "background_showcolour", "background_visible", "background_vspeed", "background_vtiled",
    "background_width", "background_x", "background_xscale", "background_y", "background_yscale",
    "browser_height", "browser_width", "caption_health", "caption_lives", "caption_score", "current_day",
    "current_hour", "current_minute", "current_month", "current_second", "current_time", "current_weekday",
    "current_year", "cursor_sprite", "debug_mode", "delta_time", "display_aa", "error_last", "error_occurred",
    "event_action", "event_number", "event_object", "event_type", "fps", "fps_real", "game_display_name",
    "game_id", "game_project_name", "game_save_id", "moldra_version", "health", "instance_count",
    "instance_id", "keyboard_key", "keyboard_lastchar", "keyboard_lastkey", "keyboard_string", "lives",
    "mouse_button", "mouse_lastbutton", "mouse_x", "mouse_y", "os_browser", "os_device", "os_type",
    "os_version", "pointer_invalid", "pointer_null", "program_directory", "room", "room_caption", "room_first",
    "room_height", "room_last", "room_persistent", "room_speed", "room_width", "score", "secure_mode",
    "show_health", "show_lives", "show_score", "temp_directory", "transition_color", "transition_kind",
    "transition_steps", "undefined", "view_angle", "view_current", "view_enabled", "view_hborder",
    "view_hport", "view_hspeed", "view_hview", "view_object", "view_surface_id", "view_camera", "view_vborder",
    "view_visible", "view_vspeed", "view_wport", "view_wview", "view_xport", "view_xview", "view_yport",
    "view_yview",
};

// N is deduced from the array reference, so a whole table is always passed with its true count; a
// decayed pointer does not compile here.
template <size_t N>
inline void AddAll(QKObjectBase* o, const JSFunctionSpec (&specs)[N])
{
    // Each table entry becomes one native function property on o.
    JS_AddFunctions(o, specs, int(N));
}

// A constructor: a native function with `call` as its routine and
// `construct` as "[[Construct]]", its "prototype" slot `prototype` (with
// `prototypeFlags`) and the prototype's "constructor" back link
// (`constructorFlags`); stored on the global object under `name` (0).
QKObjectBase* MakeConstructor(const char* name, BuiltinRoutine call, BuiltinRoutine construct, int length,
                              QKObjectBase* prototype, uint32_t prototypeFlags, uint32_t constructorFlags)
{
    // The routine given as `call` runs when the constructor is invoked without new.
    QKObjectBase* c = JS_NewNativeFunction(call, length, false);
    // "[[Construct]]" is stored as a separate pointer; Array and Function pass the same routine
    // for both, the others differ.
    JS_SetOwnPointer(c, JS_CONSTRUCT, JS_RoutinePointer(construct));
    // Every caller passes kFixed here, so each prototype's "constructor" link is neither
    // enumerable, writable nor configurable.
    JS_SetOwnObject(prototype, kConstructor, c, constructorFlags);
    // Slot 0 of a native function holds its "prototype" value; the previous value is released
    // before being overwritten so it is not leaked.
    RValue* slot = c->GetVarRefDirect(0);
    RValue_Release(slot);
    *slot = JS_MakeObjectValue(prototype, prototypeFlags);
    // Reads the global object from g_pGlobal instead of taking it as an argument, so it needs
    // g_pGlobal's variable list to exist already.
    JS_AsObject(g_pGlobal)->AddObject(name, c, int32_t(kFixed));
    return c;
}

// A prototype object: ordinary, with its class and the Object prototype.
QKObjectBase* MakePrototype(const char* className)
{
    // Needs g_JSBuiltins.objectPrototype to be set: after the reset in JS_InitBuiltinObjects,
    // calling this before BuildObject leaves the new prototype linked to no object.
    QKObjectBase* p = JS_NewOrdinaryObject();
    JS_SetOwnString(p, JS_CLASS, className);
    JS_SetOwnObject(p, JS_PROTOTYPE, g_JSBuiltins.objectPrototype);
    return p;
}

// Builds Function.prototype first because BuildObject later links it to the Object prototype.
void BuildFunction(QKObjectBase* global)
{
    QKObjectBase* p = JS_NewOrdinaryObject();
    // Function.prototype gets its own "[[Function]]" class and routine, so it is itself callable.
    JS_SetOwnString(p, JS_CLASS, "[[Function]]");
    g_JSBuiltins.functionPrototype = p;
    AddAll(p, kFunctionPrototype);
    // The routine pointer under JS_CALL_CPP is what makes calling Function.prototype run
    // JS_Function_Prototype.
    JS_SetOwnPointer(p, JS_CALL_CPP, JS_RoutinePointer(&JS_Function_Prototype));
    // "length" is 0, and the prototype slot of the Function constructor gets kMethod flags below.
    JS_SetOwnReal(p, JS_LENGTH, 0.0);
    (void)global;
    // Function uses one routine for call and construct.
    MakeConstructor("Function", JS_Function_Constructor, JS_Function_Constructor, 0, p, kMethod, kFixed);
}

// Fills the global object and builds the engine object, then makes the engine object the fallback
// scope after the global object.
void BuildGlobalsAndEngine(QKObjectBase* global)
{
    // undefined, NaN and Infinity use kFixed, so scripts cannot reassign or delete them.
    RValue undefined = RValue_MakeUndefined();
    global->AddValue("undefined", &undefined, int32_t(kFixed));
    global->AddReal("NaN", JS_NaN(), int32_t(kFixed));
    global->AddReal("Infinity", std::numeric_limits<double>::infinity(), int32_t(kFixed));
    // The global functions are added before Object.prototype exists.
    AddAll(global, kGlobalFunctions);
    // Made before the Object prototype exists: the prototype link holds no object.
    JS_GiveOrdinaryProperties(global);

    // The engine object starts as a bare record and only then receives ordinary object properties.
    QKObjectBase* engine = JS_NewObjectRecord();
    JS_GiveOrdinaryProperties(engine);
    g_JSBuiltins.engine = engine;
    // Every entry of the code function table becomes an enumerable native function on the engine
    // object, with its argument count as "length".
    const BuiltinFunctionEntry* table = Code_Function_Table();
    for (int i = 0; i < Code_Function_Count(); ++i) {
        QKObjectBase* f = JS_NewNativeFunction(table[i].routine, table[i].argc, false);
        engine->AddObject(table[i].name, f, int32_t(kListed));
    }
    // Constants are copied into the engine object as enumerable values.
    for (int i = 0; i < Code_Constant_Count(); ++i) {
        const char* name;
        const RValue* value;
        // Entries whose lookup fails are skipped, and the constant named "global" is left off the
        // engine object; the global object gets its own "global" property further down.
        if (!Code_Constant_GetEntry(i, &name, &value) || strcmp(name, "global") == 0) continue;
        engine->AddValue(name, value, int32_t(kListed));
    }
    // Only built-in variables whose names appear in kEngineVariables become accessors here;
    // JS_Instance_AddAccessors puts every other one on each instance, so the two sets never
    // overlap.
    for (int i = 0; i < Variable_BuiltIn_Count(); ++i) {
        const BuiltinVariableEntry* v = Variable_BuiltIn_Get(i);
        // A null entry is skipped, as is any name not in kEngineVariables.
        if (!v || !JS_IsBuiltinVariableName(v->name)) continue;
        engine->AddObject(v->name, JS_CreateAccessor(v->getter, v->setter), int32_t(kListed));
    }
    // The engine object is exposed on the global object as an enumerable property.
    global->AddObject("moldra", engine, int32_t(kListed));
    // The global object refers to itself through an enumerable "global" property.
    global->AddObject("global", global, int32_t(kListed));

    // A name not found on the global object is looked up on the engine object.
    global->pool_aux = reinterpret_cast<uintptr_t>(engine);
    // Zero ends the fallback chain at the engine object, so lookups stop there.
    engine->pool_aux = 0;
    // The scope chain is searched in this order: global object first, then engine object.
    QKObjectBase* chain[2] = {global, engine};
    Variable_Scope_SetChain(chain, 2);
}

// Builds Object and Object.prototype by hand with the same steps as MakeConstructor, then links
// Function.prototype under Object.prototype.
void BuildObject(QKObjectBase* global)
{
    // The constructor is created first because the prototype's "constructor" link below needs it.
    QKObjectBase* oc = JS_NewNativeFunction(kObjectCall, 0, false);
    g_JSBuiltins.objectConstructor = oc;
    QKObjectBase* o = JS_NewOrdinaryObject();
    // An undefined value retagged as null gives Object.prototype a null prototype, ending every
    // prototype chain.
    RValue null = RValue_MakeUndefined();
    null.kind = VALUE_NULL;
    JS_SetOwn(o, JS_PROTOTYPE, &null, kMethod);
    // Unlike MakeConstructor's callers, this back link uses kMethod, so it stays writable and
    // configurable.
    JS_SetOwnObject(o, kConstructor, oc, kMethod);
    AddAll(o, kObjectPrototype);
    // Must be set before BuildArray and later builders call MakePrototype.
    g_JSBuiltins.objectPrototype = o;
    // Function.prototype, built earlier without a prototype link, now inherits from
    // Object.prototype.
    JS_SetOwnObject(g_JSBuiltins.functionPrototype, JS_PROTOTYPE, o);

    // The Object constructor reports a "length" of 1.
    JS_SetOwnReal(oc, JS_LENGTH, 1.0);
    AddAll(oc, kObjectConstructor);
    JS_SetOwnPointer(oc, JS_CONSTRUCT, JS_RoutinePointer(kObjectConstruct));
    // Slot 0 is the constructor's "prototype" value; the old value is released before being
    // replaced.
    RValue* slot = oc->GetVarRefDirect(0);
    RValue_Release(slot);
    *slot = JS_MakeObjectValue(o, kMethod);
    // Object is bound on the global object with kFixed, like the other constructors.
    global->AddObject("Object", oc, int32_t(kFixed));
}

// Array.prototype has class "[[Array]]" and inherits from Object.prototype.
void BuildArray()
{
    QKObjectBase* a = MakePrototype("[[Array]]");
    AddAll(a, kArrayPrototype);
    g_JSBuiltins.arrayPrototype = a;
    // Array uses one routine for call and construct; its "prototype" slot is kFixed, while
    // Boolean, Number, Date and RegExp use kMethod.
    QKObjectBase* c = MakeConstructor("Array", JS_Array_Construct, JS_Array_Construct, 0, a, kFixed, kFixed);
    AddAll(c, kArrayConstructor);
}

// String.prototype carries its own "length" and primitive value, like a String wrapper object.
void BuildString()
{
    QKObjectBase* s = MakePrototype("[[String]]");
    AddAll(s, kStringPrototype);
    JS_SetOwnReal(s, JS_LENGTH, 0.0);
    JS_SetOwnString(s, JS_PRIMITIVE_VALUE, "");
    g_JSBuiltins.stringPrototype = s;
    // String reports "length" 1 and uses different routines for a call and for new.
    QKObjectBase* c = MakeConstructor("String", kStringCall, JS_String_Construct, 1, s, kFixed, kFixed);
    AddAll(c, kStringConstructor);
}

// Math is a plain object of class "Math", not a constructor; it is never stored in g_JSBuiltins.
void BuildMath(QKObjectBase* global)
{
    QKObjectBase* m = MakePrototype("Math");
    static const struct {
        const char* name;
        double value;
    } constants[] = {
        {"E", 2.718281828459045},     {"LN10", 2.302585092994046},  {"LN2", 0.6931471805599453},
        {"LOG2E", 1.4426950408889634}, {"LOG10E", 0.4342944819032518}, {"PI", 3.141592653589793},
        {"SQRT1_2", 0.7071067811865476}, {"SQRT2", 1.4142135623730951},
    };
    // Each constant is kFixed, so scripts cannot change or delete it.
    for (const auto& c : constants) m->AddReal(c.name, c.value, int32_t(kFixed));
    AddAll(m, kMathFunctions);
    global->AddObject("Math", m, int32_t(kFixed));
}

// Boolean.prototype's primitive value is stored as the real 0.0, and its two methods are kFixed,
// unlike the kMethod methods of other prototypes.
void BuildBoolean()
{
    QKObjectBase* b = MakePrototype("Boolean");
    JS_SetOwnReal(b, JS_PRIMITIVE_VALUE, 0.0);
    AddAll(b, kBooleanPrototype);
    g_JSBuiltins.booleanPrototype = b;
    // Construction goes through JS_NewBooleanObject, and the constructor reports "length" 0.
    MakeConstructor("Boolean", kBooleanCall, JS_NewBooleanObject, 0, b, kMethod, kFixed);
}

// Builds Number.prototype with a real primitive value of 0.0, then the Number constructor and its
// numeric constants.
void BuildNumber()
{
    QKObjectBase* n = MakePrototype("Number");
    AddAll(n, kNumberPrototype);
    JS_SetOwnReal(n, JS_PRIMITIVE_VALUE, 0.0);
    g_JSBuiltins.numberPrototype = n;
    QKObjectBase* c = MakeConstructor("Number", kNumberCall, JS_NewNumberObject, 0, n, kMethod, kFixed);
    // memcpy reinterprets each 64-bit pattern as a double without any numeric conversion; the
    // pattern 1 gives the smallest positive subnormal double.
    uint64_t maxBits = 0x7FEFFFFFFFFFFFFFull, minBits = 1;
    double maxValue, minValue;
    memcpy(&maxValue, &maxBits, 8);
    memcpy(&minValue, &minBits, 8);
    // The constants live on the constructor object, not on the prototype, and are all kFixed.
    c->AddReal("MAX_VALUE", maxValue, int32_t(kFixed));
    c->AddReal("MIN_VALUE", minValue, int32_t(kFixed));
    c->AddReal("NaN", JS_NaN(), int32_t(kFixed));
    c->AddReal("NEGATIVE_INFINITY", -std::numeric_limits<double>::infinity(), int32_t(kFixed));
    c->AddReal("POSITIVE_INFINITY", std::numeric_limits<double>::infinity(), int32_t(kFixed));
    // The Number constructor does not inherit apply, call and bind.
    JS_SetOwnObject(c, JS_PROTOTYPE, g_JSBuiltins.objectPrototype);
}

// Date.prototype's local and UTC methods share routines, and the constructor reports "length" 7.
void BuildDate()
{
    QKObjectBase* d = MakePrototype("Date");
    AddAll(d, kDatePrototype);
    g_JSBuiltins.datePrototype = d;
    QKObjectBase* c = MakeConstructor("Date", kDateCall, kDateConstruct, 7, d, kMethod, kFixed);
    AddAll(c, kDateConstructor);
}

// Both the call and the construct routine of RegExp are JS_Unimplemented, so any use of RegExp
// throws.
void BuildRegExp()
{
    QKObjectBase* r = MakePrototype("RegExp");
    AddAll(r, kRegExpPrototype);
    g_JSBuiltins.regExpPrototype = r;
    MakeConstructor("RegExp", JS_Unimplemented, JS_Unimplemented, 0, r, kMethod, kFixed);
}

// JSON is a plain object of class "Object" linked to Object.prototype; it is bound globally but
// not kept in g_JSBuiltins.
void BuildJSON(QKObjectBase* global)
{
    QKObjectBase* j = MakePrototype("Object");
    AddAll(j, kJSONFunctions);
    global->AddObject("JSON", j, int32_t(kFixed));
}

}  // namespace

// Each spec gets its own new function object, so two specs with the same routine, such as Date's
// local and UTC pairs, still give distinct functions.
void JS_AddFunctions(QKObjectBase* object, const JSFunctionSpec* specs, int count)
{
    for (int i = 0; i < count; ++i) {
        QKObjectBase* f = JS_NewNativeFunction(specs[i].routine, specs[i].length, false);
        // The spec's flags become the property's attributes.
        JS_SetOwnObject(object, JSName{specs[i].name}, f, specs[i].flags);
    }
}

// A linear strcmp scan of kEngineVariables; a null name is never a built-in variable name.
bool JS_IsBuiltinVariableName(const char* name)
{
    if (!name) return false;
    for (const char* candidate : kEngineVariables)
        if (strcmp(candidate, name) == 0) return true;
    return false;
}

// The count is fixed at compile time from the table's size.
int JS_BuiltinVariableNameCount() { return int(sizeof kEngineVariables / sizeof kEngineVariables[0]); }

void JS_InitBuiltinObjects()
{
    // Sets up the global instance before g_pGlobal is read below.
    Variable_Global_Init();
    // Clears every prototype pointer from any earlier run, so each builder must set its own before
    // use.
    g_JSBuiltins = {};
    QKObjectBase* global = JS_AsObject(g_pGlobal);
    // The global object needs a variable list before any property can be added to it.
    if (!global->variables) global->variables = new CVariableList();
    BuildFunction(global);
    BuildGlobalsAndEngine(global);
    BuildObject(global);
    BuildArray();
    BuildString();
    BuildMath(global);
    BuildBoolean();
    // JS_Error_InitKinds runs after Object.prototype exists and before Number is built.
    JS_Error_InitKinds();
    BuildNumber();
    BuildDate();
    BuildRegExp();
    BuildJSON(global);
}

// Gives an instance an enumerable accessor for each built-in variable that is not held on the
// engine object.
void JS_Instance_AddAccessors(CInstance* instance)
{
    // The instance is treated as a script object so properties can be added to it.
    QKObjectBase* o = JS_AsObject(instance);
    for (int i = 0; i < Variable_BuiltIn_Count(); ++i) {
        const BuiltinVariableEntry* v = Variable_BuiltIn_Get(i);
        // Names in kEngineVariables are skipped, since BuildGlobalsAndEngine already placed them
        // on the engine object.
        if (!v || JS_IsBuiltinVariableName(v->name)) continue;
        // The property setter refuses everything on a non-extensible instance.
        o->AddObject(v->name, JS_CreateAccessor(v->getter, v->setter), int32_t(kListed));
    }
}
