#include "Files/Support/Json_Convert.h"

#include <json-c/json.h>

#include <cstdio>

json_object* Json_FromValue(const RValue* value)
{
    // A kind word with high bits set is a marked container reference (or
    // damaged): no value of its own.
    if (value->kind & ~KIND_MASK) return nullptr;
    switch (value->kind) {
    case VALUE_REAL:
        return json_object_new_double(value->val);
    case VALUE_STRING:
        return json_object_new_string(value->pRefString && value->pRefString->m_pString ? value->pRefString->m_pString
                                                                                        : "");
    case VALUE_ARRAY: {
        json_object* array = json_object_new_array();
        if (const RefArray* a = value->pRefArray)
            for (int32_t r = 0; r < a->m_rowCount; ++r)
                for (int32_t i = 0; i < a->m_rows[r].length; ++i)
                    json_object_array_add(array, Json_FromValue(&a->m_rows[r].items[i]));
        return array;
    }
    case VALUE_PTR: {
        char text[32];
        snprintf(text, sizeof text, "%p", value->ptr);
        return json_object_new_string(text);
    }
    case VALUE_UNDEFINED:
        return json_object_new_object();
    case VALUE_INT32:
        return json_object_new_int(value->v32);
    case VALUE_INT64:
        return json_object_new_int64(value->v64);
    case VALUE_BOOL:
        return json_object_new_boolean(value->val != 0.0);
    default:
        return nullptr;
    }
}

void Json_ToValue(json_object* json, RValue* value)
{
    switch (json_object_get_type(json)) {
    case json_type_null:
        RValue_SetUndefined(value);
        break;
    case json_type_boolean:
        RValue_SetReal(value, json_object_get_boolean(json) ? 1.0 : 0.0);
        break;
    case json_type_double:
        RValue_SetReal(value, json_object_get_double(json));
        break;
    case json_type_int:
        RValue_SetReal(value, double(json_object_get_int64(json)));
        break;
    case json_type_string:
        RValue_SetString(value, json_object_get_string(json));
        break;
    default:
        break;
    }
}
