/*
 * Implements JSON.stringify and JSON.parse on top of json-c. Stringify walks the enumerable
 * properties of its object argument, reads each through JS_GetProperty, converts it with
 * Json_FromValue into one json-c object, and prints that object as the result text. Parse converts
 * its argument to a string and runs a json_tokener over it. It refuses text with anything but
 * whitespace after the parsed value, then builds the script object through the recursive
 * JS_JSON_ToObject. Each json-c tree is released with json_object_put once the routine is done
 * with it.
 */
#include "Files/Javascript/JS_JSON.h"

#include <json-c/json.h>

#include <cstdio>
#include <cstring>

#include "Files/Javascript/JS_Call.h"
#include "Files/Javascript/JS_Convert.h"
#include "Files/Javascript/JS_Exception.h"
#include "Files/Javascript/JS_Object.h"
#include "Files/Support/Json_Convert.h"
#include "Platform/MemoryManager.h"

void JS_JSON_Stringify(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    QKObjectBase* o = argc > 0 ? JS_ObjectOf(&args[0]) : nullptr;
    // Mended: a value that is not an object is refused with a TypeError
    // instead of being read as one.
    if (!o) {
        JS_ThrowTypeError("NoMessage");
        return;
    }
    // The json-c object owns every member that json_object_object_add gives it, so the single
    // json_object_put at the end frees the whole tree, on the unwinding path too.
    json_object* json = json_object_new_object();
    JSPropertyIterator it;
    JS_PropertyIterator_Init(&it, o, int32_t(JS_ENUMERABLE));
    RValue name = RValue_MakeUndefined();
    RValue value = JS_MakeUnset();
    while (JS_PropertyIterator_Next(&it, &name)) {
        const char* key = JS_TextOf(&name);
        // A name that JS_TextOf gives no text for adds no member.
        if (!key) continue;
        JS_GetProperty(o, &value, key);
        // A getter that threw stops the walk; the partly built tree is dropped and no text is
        // written to result.
        if (JS_Unwinding()) break;
        json_object_object_add(json, key, Json_FromValue(&value));
    }
    JS_PropertyIterator_Release(&it);
    RValue_Release(&name);
    RValue_Release(&value);
    // Only a walk that completed writes text; the printed buffer is freed with MEM_FREE right
    // after RValue_SetString.
    if (!JS_Unwinding()) {
        char* text = Json_PrintText(json);
        RValue_SetString(result, text);
        MEM_FREE(text);
    }
    json_object_put(json);
}

void JS_JSON_Parse(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    RValue undefined = RValue_MakeUndefined();
    RValue text = RValue_MakeUndefined();
    // A missing argument converts undefined. JS_CONVERT_THREW means the conversion already raised
    // an exception, so the routine returns without throwing a second one.
    int code = JS_ToString(&text, argc > 0 ? &args[0] : &undefined);
    if (code == JS_CONVERT_THREW) return;
    if (code != JS_CONVERT_OK) {
        JS_ThrowTypeError("Could not convert JSON.parse argument to string before parsing");
        return;
    }
    const char* source = JS_TextOf(&text);
    size_t length = strlen(source);
    json_tokener* tokener = json_tokener_new();
    // The tokener stops after the first complete value, and json_tokener_get_parse_end gives the
    // offset where it stopped; the tokener is freed as soon as the error and that offset have been
    // read.
    json_object* json = json_tokener_parse_ex(tokener, source, int(length));
    json_tokener_error error = json_tokener_get_error(tokener);
    size_t end = json_tokener_get_parse_end(tokener);
    json_tokener_free(tokener);

    // Text after the value is accepted only when parsing succeeded and all of it is whitespace.
    // "{}  " has end 2 and length 4 and passes; "{} x" has end 2 and raises the error "at pos 2".
    bool trailingSpace = error == json_tokener_success;
    for (size_t i = end; trailingSpace && i < length; ++i)
        if (!strchr(" \t\n\r", source[i])) trailingSpace = false;
    if (end < length && !trailingSpace) {
        char message[96];
        snprintf(message, sizeof message, "JSON.parse - unexpected non-whitespace character at pos %d of input",
                 int(end));
        JS_ThrowSyntaxError(message);
    } else if (error != json_tokener_success || !json_object_is_type(json, json_type_object)) {
        // Mended: a top-level value that is not an object is refused like
        // any other text that does not parse.
        JS_ThrowSyntaxError("JSON.parse - error parsing input data");
    } else {
        JS_JSON_ToObject(json, result);
    }
    // The parsed tree is released on every path, once JS_JSON_ToObject has read it.
    json_object_put(json);
    RValue_Release(&text);
}

void JS_JSON_ToObject(json_object* json, RValue* result)
{
    // The new object is built in `made` and moved into result only at the end, after result's old
    // value is released.
    RValue made = RValue_MakeUndefined();
    QKObjectBase* o = JS_MakeOrdinaryObject(&made);
    json_object_object_foreach(json, key, member)
    {
        RValue value = RValue_MakeUndefined();
        switch (json_object_get_type(member)) {
        case json_type_null:
            continue;
        case json_type_object:
            // Each nested object recurses and gets its own new ordinary object.
            JS_JSON_ToObject(member, &value);
            break;
        case json_type_array:
            value = RValue_MakeReal(0.0);
            break;
        default:
            Json_ToValue(member, &value);
            break;
        }
        // Every member is added with JS_ALL_ATTRIBUTES; the local value is released after the add.
        o->AddValue(key, &value, int32_t(JS_ALL_ATTRIBUTES));
        RValue_Release(&value);
    }
    RValue_Release(result);
    RValue_Move(result, &made);
}
