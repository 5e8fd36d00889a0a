/*
 * Builds error objects and the prototype and constructor of each of the seven error kinds, and
 * implements Error.prototype.toString. JS_Error_InitKinds walks the kKinds table in enum order and
 * calls JS_Error_InitKind for each entry. That call makes the kind's prototype, with "name", an
 * empty "message" and toString, and a native constructor function whose JS_CONSTRUCT entry points
 * at the kind's routine. It stores the prototype straight into the matching JSBuiltinObjects
 * member of g_JSBuiltins. Constructing or calling a kind runs JS_Error_KindConstruct, which reads
 * that member back through JS_Error_KindPrototype, so InitKinds must have run first.
 */
#include "Files/Javascript/JS_Error.h"

#include <string>

#include "Files/Code/Code_Arguments.h"
#include "Files/Javascript/JS_Call.h"
#include "Files/Javascript/JS_Convert.h"
#include "Files/Javascript/JS_Exception.h"
#include "Files/Javascript/JS_Object.h"
#include "Files/Variable/Variable_Global.h"

namespace {

// Property keys shared by the functions below.
inline const JSName kName{"name"};
inline const JSName kMessage{"message"};
inline const JSName kConstructor{"constructor"};
inline const JSName kToString{"toString"};

// The text of a property for Error.prototype.toString; false when the
// conversion threw or failed (after the TypeError).
bool TextOfProperty(QKObjectBase* o, const char* name, std::string* out)
{
    // The value starts unset so that a missing property can be told apart from one that holds
    // undefined; a missing one is converted as undefined.
    RValue v = JS_MakeUnset();
    JS_GetPropertyValue(o, &v, name);
    if (JS_IsUnset(&v)) v = RValue_MakeUndefined();
    RValue text = RValue_MakeUndefined();
    int code = JS_ToString(&text, &v);
    RValue_Release(&v);
    // Only JS_CONVERT_FAILED raises a TypeError here; any other code that is not OK returns false
    // without a new throw.
    if (code != JS_CONVERT_OK) {
        RValue_Release(&text);
        if (code == JS_CONVERT_FAILED) JS_ThrowTypeError("NoMessage");
        return false;
    }
    *out = JS_TextOf(&text);
    RValue_Release(&text);
    return true;
}

}  // namespace

void JS_Error_Create(const char* kindName, QKObjectBase* kindPrototype, RValue* result, int argc, RValue* args)
{
    // Argument 0's text becomes the message; with no arguments, or when the argument yields no
    // string, the message is empty.
    const char* message = argc > 0 ? Argument_GetString(args, 0) : nullptr;
    QKObjectBase* e = JS_MakeOrdinaryObject(result);
    JS_SetOwnObject(e, JS_PROTOTYPE, kindPrototype);
    JS_SetOwnString(e, JS_CLASS, "Error");
    JS_SetOwnString(e, kMessage, message ? message : "");
    JS_SetOwnString(e, kName, kindName);
    // The holder's "constructor" points back at the error itself, and the holder goes into the
    // error's var-ref slot 0.
    QKObjectBase* holder = JS_NewOrdinaryObject();
    JS_SetOwnObject(holder, kConstructor, e, JS_CONFIGURABLE | JS_WRITABLE);
    // Slot 0's previous value is released before it is overwritten, so its reference is not
    // leaked.
    RValue* slot = e->GetVarRefDirect(0);
    RValue_Release(slot);
    *slot = JS_MakeObjectValue(holder);
}

QKObjectBase* JS_Error_InitKind(const char* kindName, BuiltinRoutine construct, QKObjectBase** prototype,
                                QKObjectBase* parentPrototype)
{
    QKObjectBase* p = JS_NewOrdinaryObject();
    JS_SetOwnString(p, JS_CLASS, "Error");
    JS_SetOwnObject(p, JS_PROTOTYPE, parentPrototype);
    JS_SetOwnString(p, kName, kindName);
    JS_SetOwnString(p, kMessage, "");
    JS_SetOwnObject(p, kToString, JS_NewNativeFunction(&JS_Error_Prototype_ToString, 0, false));

    // The construct routine is also stored under JS_CONSTRUCT, which is the entry F_JS_New looks
    // up, so constructing and calling a kind run the same routine.
    QKObjectBase* c = JS_NewNativeFunction(construct, 0, false);
    JS_SetOwnPointer(c, JS_CONSTRUCT, JS_RoutinePointer(construct));
    JS_SetOwnObject(p, kConstructor, c);
    // The constructor's slot 0 holds the prototype; this is the slot JS_ScriptFunction_Construct
    // reads to find the prototype of a new object.
    RValue* slot = c->GetVarRefDirect(0);
    RValue_Release(slot);
    *slot = JS_MakeObjectValue(p, JS_CONFIGURABLE | JS_WRITABLE);
    // With no global object yet, the kind is built but not registered as a global; the prototype
    // is still returned.
    if (g_pGlobal) JS_AsObject(g_pGlobal)->AddObject(kindName, c, 0);
    *prototype = p;
    return c;
}

namespace {
// A pointer-to-member lets a single table both name each kind and locate its prototype slot inside
// g_JSBuiltins.
struct KindEntry {
    const char* name;
    QKObjectBase* JSBuiltinObjects::*prototype;
    BuiltinRoutine construct;
};
// Indexed by JSErrorKind, so the entries must stay in the enum's order.
const KindEntry kKinds[JS_ERROR_KIND_COUNT] = {
    {"Error", &JSBuiltinObjects::errorPrototype, JS_Error_KindConstruct<JS_ERROR_ERROR>},
    {"EvalError", &JSBuiltinObjects::evalErrorPrototype, JS_Error_KindConstruct<JS_ERROR_EVAL>},
    {"RangeError", &JSBuiltinObjects::rangeErrorPrototype, JS_Error_KindConstruct<JS_ERROR_RANGE>},
    {"ReferenceError", &JSBuiltinObjects::referenceErrorPrototype, JS_Error_KindConstruct<JS_ERROR_REFERENCE>},
    {"SyntaxError", &JSBuiltinObjects::syntaxErrorPrototype, JS_Error_KindConstruct<JS_ERROR_SYNTAX>},
    {"TypeError", &JSBuiltinObjects::typeErrorPrototype, JS_Error_KindConstruct<JS_ERROR_TYPE>},
    {"URIError", &JSBuiltinObjects::uriErrorPrototype, JS_Error_KindConstruct<JS_ERROR_URI>},
};
}  // namespace

const char* JS_Error_KindName(int kind)
{
    // A kind outside the range 0 to 6 reads as "Error".
    return kind >= 0 && kind < JS_ERROR_KIND_COUNT ? kKinds[kind].name : "Error";
}

QKObjectBase* JS_Error_KindPrototype(int kind)
{
    // A kind out of range gives null, and so does any kind before JS_Error_InitKinds has filled
    // its slot.
    return kind >= 0 && kind < JS_ERROR_KIND_COUNT ? g_JSBuiltins.*kKinds[kind].prototype : nullptr;
}

void JS_Error_InitKinds()
{
    for (const KindEntry& k : kKinds) {
        // Error descends from the Object prototype, the six others from Error's.
        QKObjectBase* parent = &k == &kKinds[0] ? g_JSBuiltins.objectPrototype : g_JSBuiltins.errorPrototype;
        // The prototype is written directly into g_JSBuiltins, so Error, the first entry, must be
        // built before the others, which read errorPrototype as their parent.
        JS_Error_InitKind(k.name, k.construct, &(g_JSBuiltins.*k.prototype), parent);
    }
}

void JS_Error_Prototype_ToString(RValue* result, CInstance* self, CInstance*, int, RValue*)
{
    QKObjectBase* o = JS_AsObject(self);
    // The receiver must be an object whose [[Class]] is "Error".
    if (!o || !JS_ClassIs(o, "Error")) {
        JS_ThrowTypeError("NoMessage");
        return;
    }
    std::string name, message;
    // The name is read before the message; if either read fails, the function returns without
    // setting the result.
    if (!TextOfProperty(o, kName.text, &name)) return;
    if (!TextOfProperty(o, kMessage.text, &message)) return;
    std::string text = name;
    // For example, name "TypeError" with message "x" gives "TypeError: x", an empty name with
    // message "x" gives "x", and both empty give the empty string.
    if (name.empty())
        text = message;
    else if (!message.empty())
        text += ": " + message;
    RValue_SetString(result, text.c_str());
}
