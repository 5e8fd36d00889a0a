#include "Files/Function/Function_Type.h"

#include "Files/Code/Code_Arguments.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/RValue_Array.h"

namespace {

// The whole kind word is compared: a value whose kind word carries marker
// bits is none of these kinds.
template <uint32_t Kind>
void IsKind(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    RValue_SetReal(result, (argc >= 1 && args[0].kind == Kind) ? 1.0 : 0.0);
}

inline bool IsArrayValue(const RValue& v) { return v.kind == VALUE_ARRAY && v.pRefArray != nullptr; }

// Reads the element at `index` into the result; false when it was out of
// range (the result is then real 0 and g_ArrayIndexDetails tells why).
bool ReadElement(RValue* result, RValue* array, int32_t index)
{
    g_ArrayIndexFlag = false;
    bool ok = RValue_GetWithIndex(result, array, index);
    // The built-ins word their own errors (or none): the flag is not left for
    // the caller to report again.
    g_ArrayIndexFlag = false;
    return ok;
}

// Stores a copy of `value` in the array record that `array` refers to, not in
// a copy of it: every holder of the array sees the change.  A negative row or
// column stores nothing and touches nothing outside the array (the store used
// here checks both halves of the index before it grows or writes anything).
void StoreElement(RValue* array, const RValue* value, int32_t index)
{
    RValue_ArraySetValue(array, value, index);
    g_ArrayIndexFlag = false;
}

// The checks of the set forms: `needed` arguments and an array first.
bool CheckSet(int argc, const RValue* args, int needed, const char* name)
{
    if (argc == needed && IsArrayValue(args[0])) return true;
    if (argc >= 1 && args[0].kind != VALUE_ARRAY)
        ScriptError("%s :: argument 0 is not an array", name);
    else
        ScriptError("%s :: takes %d arguments", name, needed);
    return false;
}

}  // namespace

void F_IsBool(RValue* r, CInstance* s, CInstance* o, int n, RValue* a) { IsKind<VALUE_BOOL>(r, s, o, n, a); }
void F_IsReal(RValue* r, CInstance* s, CInstance* o, int n, RValue* a) { IsKind<VALUE_REAL>(r, s, o, n, a); }
void F_IsString(RValue* r, CInstance* s, CInstance* o, int n, RValue* a) { IsKind<VALUE_STRING>(r, s, o, n, a); }
void F_IsArray(RValue* r, CInstance* s, CInstance* o, int n, RValue* a) { IsKind<VALUE_ARRAY>(r, s, o, n, a); }
void F_IsUndefined(RValue* r, CInstance* s, CInstance* o, int n, RValue* a)
{
    IsKind<VALUE_UNDEFINED>(r, s, o, n, a);
}
void F_IsInt32(RValue* r, CInstance* s, CInstance* o, int n, RValue* a) { IsKind<VALUE_INT32>(r, s, o, n, a); }
void F_IsInt64(RValue* r, CInstance* s, CInstance* o, int n, RValue* a) { IsKind<VALUE_INT64>(r, s, o, n, a); }
void F_IsPtr(RValue* r, CInstance* s, CInstance* o, int n, RValue* a) { IsKind<VALUE_PTR>(r, s, o, n, a); }
void F_IsVec3(RValue* r, CInstance* s, CInstance* o, int n, RValue* a) { IsKind<VALUE_VEC3>(r, s, o, n, a); }
void F_IsVec4(RValue* r, CInstance* s, CInstance* o, int n, RValue* a) { IsKind<VALUE_VEC4>(r, s, o, n, a); }
void F_IsMatrix(RValue* r, CInstance* s, CInstance* o, int n, RValue* a) { IsKind<VALUE_MATRIX>(r, s, o, n, a); }

void F_ArrayLength1D(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    int32_t n = 0;
    if (argc >= 1 && IsArrayValue(args[0])) {
        const RefArray* a = args[0].pRefArray;
        if (a->m_rowCount > 0) n = a->m_rows[0].length;
    }
    RValue_SetReal(result, n);
}

void F_ArrayLength2D(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    int32_t n = 0;
    if (argc >= 2 && IsArrayValue(args[0])) {
        const RefArray* a = args[0].pRefArray;
        int32_t row = Argument_GetInt32(args, 1);
        if (row >= 0 && row < a->m_rowCount) n = a->m_rows[row].length;
    }
    RValue_SetReal(result, n);
}

void F_ArrayHeight2D(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    int32_t n = 0;
    if (argc == 1 && IsArrayValue(args[0])) n = args[0].pRefArray->m_rowCount;
    RValue_SetReal(result, n);
}

void F_ArrayGet(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (argc < 2 || !IsArrayValue(args[0])) {
        RValue_SetUndefined(result);
        return;
    }
    int32_t index = Argument_GetInt32(args, 1);
    if (!ReadElement(result, &args[0], index)) {
        const ArrayIndexDetails& d = g_ArrayIndexDetails;
        ScriptError("array_get :: Index [%d,%d] out of range [%d,%d]", d.row, d.column, d.rowCount, d.rowLength);
    }
}

void F_ArraySet(RValue*, CInstance*, CInstance*, int argc, RValue* args)
{
    if (!CheckSet(argc, args, 3, "array_set")) return;
    StoreElement(&args[0], &args[2], Argument_GetInt32(args, 1));
}

void F_ArraySetPre(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (!CheckSet(argc, args, 3, "array_set")) return;
    StoreElement(&args[0], &args[2], Argument_GetInt32(args, 1));
    RValue_Assign(result, &args[2]);
}

void F_ArraySetPost(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (argc < 3) return;
    int32_t index = Argument_GetInt32(args, 1);
    // Reading a value that is not an array is reported by the read itself;
    // only an array is then stored into.
    ReadElement(result, &args[0], index);
    if (IsArrayValue(args[0])) StoreElement(&args[0], &args[2], index);
}

void F_ArrayGet2D(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (argc != 3 || !IsArrayValue(args[0])) return;
    int32_t index = ArrayIndex_Pack(Argument_GetInt32(args, 1), Argument_GetInt32(args, 2));
    ReadElement(result, &args[0], index);
}

void F_ArraySet2D(RValue*, CInstance*, CInstance*, int argc, RValue* args)
{
    if (!CheckSet(argc, args, 4, "array_set_2d")) return;
    int32_t index = ArrayIndex_Pack(Argument_GetInt32(args, 1), Argument_GetInt32(args, 2));
    StoreElement(&args[0], &args[3], index);
}

void F_ArraySet2DPre(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (!CheckSet(argc, args, 4, "array_set_2d")) return;
    int32_t index = ArrayIndex_Pack(Argument_GetInt32(args, 1), Argument_GetInt32(args, 2));
    StoreElement(&args[0], &args[3], index);
    RValue_Assign(result, &args[3]);
}

void F_ArraySet2DPost(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (!CheckSet(argc, args, 4, "array_set_2d")) return;
    int32_t index = ArrayIndex_Pack(Argument_GetInt32(args, 1), Argument_GetInt32(args, 2));
    ReadElement(result, &args[0], index);
    StoreElement(&args[0], &args[3], index);
}

void InitTypeFunctions()
{
    Code_Function_Add("is_bool", F_IsBool, 1);
    Code_Function_Add("is_real", F_IsReal, 1);
    Code_Function_Add("is_string", F_IsString, 1);
    Code_Function_Add("is_array", F_IsArray, 1);
    Code_Function_Add("is_undefined", F_IsUndefined, 1);
    Code_Function_Add("is_int32", F_IsInt32, 1);
    Code_Function_Add("is_int64", F_IsInt64, 1);
    Code_Function_Add("is_ptr", F_IsPtr, 1);
    Code_Function_Add("is_vec3", F_IsVec3, 1);
    Code_Function_Add("is_vec4", F_IsVec4, 1);
    Code_Function_Add("is_matrix", F_IsMatrix, 1);

    Code_Function_Add("array_length_1d", F_ArrayLength1D, 1);
    Code_Function_Add("array_length_2d", F_ArrayLength2D, 2);
    Code_Function_Add("array_height_2d", F_ArrayHeight2D, 1);
    Code_Function_Add("array_get", F_ArrayGet, 2);
    Code_Function_Add("array_set", F_ArraySet, 3);
    Code_Function_Add("array_set_pre", F_ArraySetPre, 3);
    Code_Function_Add("array_set_post", F_ArraySetPost, 3);
    Code_Function_Add("array_get_2D", F_ArrayGet2D, 3);
    Code_Function_Add("array_set_2D", F_ArraySet2D, 4);
    Code_Function_Add("array_set_2D_pre", F_ArraySet2DPre, 4);
    Code_Function_Add("array_set_2D_post", F_ArraySet2DPost, 4);
}
