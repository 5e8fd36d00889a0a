#include "Files/Support/DS_Values.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "Files/Code/Code_Arguments.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Console.h"
#include "Files/Code/RValue_Array.h"
#include "Files/Code/RValue_Convert.h"
#include "Files/Object/Object_Base.h"
#include "Files/Support/CStream.h"
#include "Files/Support/DS_Functions.h"
#include "Files/Support/DS_Grid.h"
#include "Files/Support/DS_List.h"
#include "Files/Support/DS_Map.h"

double DsPrecision = 1e-08;

DsPool<CDS_Map> g_DsMapPool;
DsPool<CDS_List> g_DsListPool;
DsPool<CDS_Stack> g_DsStackPool;
DsPool<CDS_Queue> g_DsQueuePool;
DsPool<CDS_Grid> g_DsGridPool;
DsPool<CDS_Priority> g_DsPriorityPool;

namespace {
uint32_t g_stampCounter = 0;
}  // namespace

uint32_t DsPool_NextStamp()
{
    g_stampCounter = (g_stampCounter + 1) & 0x7FFFFFFFu;
    return DS_STAMP_BIT | g_stampCounter;
}

// --- Comparison ------------------------------------------------------------------

namespace {

inline bool IsRealOrBool(uint32_t k) { return k == VALUE_REAL || k == VALUE_BOOL; }

template <class T>
inline int Sign3(T a, T b)
{
    return a < b ? -1 : (a > b ? 1 : 0);
}

// A double narrowed to single precision without relying on an out-of-range
// conversion (which C++ leaves undefined): beyond the float range it is the
// infinity of its sign.
inline float ToSingle(double d)
{
    if (d > double(FLT_MAX)) return INFINITY;
    if (d < -double(FLT_MAX)) return -INFINITY;
    return float(d);
}

inline int SingleDifference(float a, float b, double epsilon)
{
    float d = a - b;
    if (double(std::fabs(d)) > epsilon) return d < 0.0f ? -1 : 1;
    return 0;
}

}  // namespace

int CompareValues(const RValue* a, const RValue* b, double epsilon)
{
    uint32_t ka = a->kind & KIND_MASK;
    uint32_t kb = b->kind & KIND_MASK;

    if (IsRealOrBool(ka) && IsRealOrBool(kb)) {
        double d = a->val - b->val;
        if (std::fabs(d) > epsilon) return d < 0.0 ? -1 : 1;
        return 0;  // also a NaN difference
    }
    if (ka == VALUE_REAL && kb == VALUE_INT32) return SingleDifference(ToSingle(a->val), float(b->v32), epsilon);
    if (ka == VALUE_INT32 && kb == VALUE_REAL) return SingleDifference(float(a->v32), ToSingle(b->val), epsilon);
    if (IsRealOrBool(ka) && kb == VALUE_INT64) return Sign3<int64_t>(Real_TruncInt64(a->val), b->v64);
    if (ka == VALUE_INT64 && IsRealOrBool(kb)) return Sign3<int64_t>(a->v64, Real_TruncInt64(b->val));
    if ((ka == VALUE_INT32 || ka == VALUE_INT64) && (kb == VALUE_INT32 || kb == VALUE_INT64)) {
        if (ka == VALUE_INT32 && kb == VALUE_INT32) return Sign3<int32_t>(a->v32, b->v32);
        int64_t x = ka == VALUE_INT32 ? int64_t(a->v32) : a->v64;
        int64_t y = kb == VALUE_INT32 ? int64_t(b->v32) : b->v64;
        return Sign3<int64_t>(x, y);
    }
    if (ka == VALUE_INT32 && kb == VALUE_BOOL) return Sign3<int32_t>(a->v32, Real_TruncInt32(b->val));
    if (ka == VALUE_BOOL && kb == VALUE_INT32) return Sign3<int32_t>(Real_TruncInt32(a->val), b->v32);
    if (ka == VALUE_STRING && kb == VALUE_STRING) {
        // A string with no record, a record without text and an empty text
        // are all the empty text (as map keys hash them alike): a list
        // holding a string read back from a text as "no text" is found by
        // ds_list_find_index(""), where comparing "no record" as greater
        // would make such strings equal to nothing, not even themselves.
        const char* ta = a->pRefString && a->pRefString->m_pString ? a->pRefString->m_pString : "";
        const char* tb = b->pRefString && b->pRefString->m_pString ? b->pRefString->m_pString : "";
        int c = strcmp(ta, tb);
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    if (ka == VALUE_PTR && kb == VALUE_PTR)
        return Sign3<uintptr_t>(reinterpret_cast<uintptr_t>(a->ptr), reinterpret_cast<uintptr_t>(b->ptr));
    if (ka == VALUE_UNDEFINED && kb == VALUE_UNDEFINED) return 0;
    return ka == VALUE_REAL ? -1 : 1;
}

// --- Stream form -------------------------------------------------------------------

namespace {

// The arrays being written, innermost first.  An array met again on its own
// path (one that holds itself) would make the writer recurse without end; it
// is written with no rows instead.
struct WritePath {
    const RefArray* array;
    const WritePath* up;
};

void WriteValueAt(CStream* s, const RValue* v, const WritePath* path)
{
    uint32_t word = v->kind;
    s->WriteInteger(int32_t(word));
    switch (word) {
    case VALUE_REAL:
    case VALUE_BOOL:
        s->WriteReal(v->val);
        break;
    case VALUE_STRING: {
        const char* text = v->pRefString ? v->pRefString->m_pString : nullptr;
        s->WriteString(text);
        break;
    }
    case VALUE_ARRAY: {
        const RefArray* a = v->pRefArray;
        bool cyclic = false;
        for (const WritePath* p = path; p && a && !cyclic; p = p->up) cyclic = p->array == a;
        if (!a || cyclic) {
            s->WriteInteger(0);
            break;
        }
        WritePath here{a, path};
        s->WriteInteger(a->m_rowCount);
        for (int32_t r = 0; r < a->m_rowCount; ++r) {
            const RefArrayRow& row = a->m_rows[r];
            s->WriteInteger(row.length);
            for (int32_t i = 0; i < row.length; ++i) WriteValueAt(s, &row.items[i], &here);
        }
        break;
    }
    case VALUE_PTR:
        // The whole pointer: on this target it fills the 64-bit field that
        // held a 32-bit pointer and a zero upper half.
        s->WriteLong(v->v64);
        break;
    case VALUE_UNDEFINED:
        break;
    case VALUE_INT32:
        s->WriteInteger(v->v32);
        break;
    case VALUE_INT64:
        s->WriteLong(v->v64);
        break;
    default:
        gMainConsole->Output("Attempting to WriteValue for unsupported type %d\n", int32_t(word));
        break;
    }
}

// Reads bounded by the bytes the stream still holds.  Every fixed-width read
// and every count is checked against them first: outside data never drives a
// loop or an allocation past its own size.
struct Reader {
    CStream* s;

    int64_t Left() const
    {
        int64_t size = s->GetSize(), pos = s->GetPosition();
        return (pos >= 0 && pos < size) ? size - pos : 0;
    }
    bool Int(int32_t* out)
    {
        if (Left() < 4) return false;
        *out = s->ReadInteger();
        return true;
    }
    bool Long(int64_t* out)
    {
        if (Left() < 8) return false;
        *out = s->ReadLong();
        return true;
    }
    bool Real(double* out)
    {
        if (Left() < 8) return false;
        *out = s->ReadReal();
        return true;
    }
    // A count of things that take at least `unit` bytes each.
    bool Count(int32_t* out, int64_t unit)
    {
        if (!Int(out)) return false;
        return *out >= 0 && int64_t(*out) * unit <= Left();
    }
    // An int32 length and that many bytes into v as a string; length 0 gives
    // a string without text.
    bool String(RValue* v)
    {
        int32_t n;
        if (!Count(&n, 1)) return false;
        if (n == 0) {
            RValue_SetString(v, nullptr);
            return true;
        }
        const char* bytes = reinterpret_cast<const char*>(s->GetMemory()) + s->GetPosition();
        RValue_SetStringLength(v, bytes, size_t(n));
        s->SetPosition(s->GetPosition() + n);
        return true;
    }
};

bool ReadValueAt(RValue* v, Reader& in, int mode, int depth);

// An array value read into v (which holds nothing): rows, then per row its
// items in the same mode.  Each row and each item takes at least 4 bytes.
bool ReadArray(RValue* v, Reader& in, int mode, int depth)
{
    v->kind = VALUE_ARRAY;
    v->pRefArray = nullptr;
    if (depth >= DS_MAX_NESTING) return false;
    RefArray* a = RefArray_Create(v);
    v->pRefArray = a;
    int32_t rows;
    if (!in.Count(&rows, 4)) return false;
    RefArray_EnsureRows(a, rows);
    for (int32_t r = 0; r < rows; ++r) {
        int32_t length;
        if (!in.Count(&length, 4)) return false;
        // The row is sized before any item is read, so that arrays owned by
        // items never move afterwards.
        RefArray_EnsureRowLength(a, r, length);
        for (int32_t i = 0; i < length; ++i)
            if (!ReadValueAt(&a->m_rows[r].items[i], in, mode, depth + 1)) return false;
    }
    return true;
}

bool ReadValueAt(RValue* v, Reader& in, int mode, int depth)
{
    RValue_Release(v);
    int32_t wordRead;
    if (!in.Int(&wordRead)) return false;
    uint32_t word = uint32_t(wordRead);

    if (mode == DS_READ_OLDEST) {
        // Kind word, float64 and string always present.  A string kind takes
        // the text; every other word takes the real.
        double d;
        if (!in.Real(&d)) return false;
        RValue text = RValue_MakeUndefined();
        if (!in.String(&text)) {
            RValue_Release(&text);
            return false;
        }
        if (word == VALUE_STRING)
            RValue_Move(v, &text);
        else {
            RValue_Release(&text);
            *v = RValue_MakeReal(d);
        }
        return true;
    }

    switch (word) {
    case VALUE_REAL:
        v->kind = VALUE_REAL;
        return in.Real(&v->val);
    case VALUE_STRING:
        return in.String(v);
    case VALUE_ARRAY:
        return ReadArray(v, in, mode, depth);
    default:
        break;
    }

    if (mode == DS_READ_TYPED) {
        // The older typed form stores a payload only for reals, strings and
        // arrays; other words keep their kind with a zero payload.  Only
        // kinds for which a zero payload is a sound value are kept: a word
        // with marks or of a kind that names an object would otherwise reach
        // the runtime (a mark from a text could destroy a container).
        switch (word) {
        case VALUE_PTR:
        case VALUE_UNDEFINED:
        case VALUE_INT32:
        case VALUE_INT64:
        case VALUE_NULL:
        case VALUE_BOOL:
            v->kind = word;
            v->v64 = 0;
            break;
        default:
            break;  // stays undefined
        }
        return true;
    }

    switch (word) {
    case VALUE_BOOL:
        v->kind = VALUE_BOOL;
        return in.Real(&v->val);
    case VALUE_PTR:
        v->kind = VALUE_PTR;
        return in.Long(&v->v64);
    case VALUE_UNDEFINED:
        return true;
    case VALUE_INT32: {
        v->kind = VALUE_INT32;
        v->v64 = 0;
        return in.Int(&v->v32);
    }
    case VALUE_INT64:
        v->kind = VALUE_INT64;
        return in.Long(&v->v64);
    default:
        gMainConsole->Output("Attempting to ReadValue for unsupported type %d\n", int32_t(word));
        return true;  // undefined, and nothing more to read
    }
}

}  // namespace

void WriteValue(CStream* stream, const RValue* value) { WriteValueAt(stream, value, nullptr); }

bool ReadValue(RValue* target, CStream* stream, int mode)
{
    Reader in{stream};
    if (mode != DS_READ_OLDEST && mode != DS_READ_TYPED) mode = DS_READ_CURRENT;
    return ReadValueAt(target, in, mode, 0);
}

// --- Marks and nested containers ------------------------------------------------------

void DsValue_SetMark(RValue* v, uint32_t mark)
{
    v->kind |= (mark & DS_MARK_BITS);
    uint32_t nested = DsValue_NestedKind(v);
    if (!nested) return;
    int32_t id = Real_TruncInt32(v->val);
    bool live = nested == DS_MARK_MAP ? g_DsMapPool.Get(id) != nullptr : g_DsListPool.Get(id) != nullptr;
    if (live)
        v->flags = nested == DS_MARK_MAP ? g_DsMapPool.stamps[id] : g_DsListPool.stamps[id];
    else if (v->flags & DS_STAMP_BIT)
        v->flags = 0;
}

namespace {

// Containers taken out of their pools by a nested destruction that is
// already under way, deleted by the outermost one.  A chain of lists or maps
// that own each other thousands deep is thus destroyed in a loop rather than
// by recursion as deep as the chain, which would overflow the stack.
struct PendingDestruction {
    CDS_Map* map;
    CDS_List* list;
};
std::vector<PendingDestruction> g_pendingDestruction;
bool g_destroyingNested = false;

void DeleteNested(CDS_Map* map, CDS_List* list)
{
    if (g_destroyingNested) {
        g_pendingDestruction.push_back({map, list});
        return;
    }
    g_destroyingNested = true;
    delete map;
    delete list;
    while (!g_pendingDestruction.empty()) {
        PendingDestruction p = g_pendingDestruction.back();
        g_pendingDestruction.pop_back();
        delete p.map;
        delete p.list;
    }
    g_destroyingNested = false;
}

}  // namespace

bool DsValue_DestroyNested(const RValue* v)
{
    uint32_t nested = DsValue_NestedKind(v);
    if (!nested) return false;
    int32_t id = Real_TruncInt32(v->val);
    // A stamped mark only destroys the container it was made for; an
    // unstamped one (marked while its id named nothing) whatever lives there.
    if (nested == DS_MARK_MAP) {
        CDS_Map* map = g_DsMapPool.Get(id);
        if (!map || DsClearGuard::Holds(map)) return false;
        if ((v->flags & DS_STAMP_BIT) && v->flags != g_DsMapPool.stamps[id]) return false;
        g_DsMapPool.Take(id);  // emptied first: a mark met again inside finds nothing
        DeleteNested(map, nullptr);
    } else {
        CDS_List* list = g_DsListPool.Get(id);
        if (!list || DsClearGuard::Holds(list)) return false;
        if ((v->flags & DS_STAMP_BIT) && v->flags != g_DsListPool.stamps[id]) return false;
        g_DsListPool.Take(id);
        DeleteNested(nullptr, list);
    }
    return true;
}

void DsValue_Mark(RValue* v, uint8_t* buffer, int32_t length) { QKObjectBase::MarkValue(v, buffer, length); }

void DsValue_Combine(int operation, RValue* target, const RValue* operand)
{
    switch (operation) {
    case 1:
        RValue_Assign(target, operand);
        break;
    case 2: {
        bool targetText = target->kind == VALUE_STRING;
        bool operandText = operand->kind == VALUE_STRING;
        if (targetText && operandText) {
            char joined[1024];
            const char* a = target->pRefString && target->pRefString->m_pString ? target->pRefString->m_pString : "";
            const char* b =
                operand->pRefString && operand->pRefString->m_pString ? operand->pRefString->m_pString : "";
            snprintf(joined, sizeof joined, "%s%s", a, b);
            RValue_SetString(target, joined);
        } else if (targetText || operandText) {
            RValue_Assign(target, operand);
        } else {
            double sum = Argument_GetReal(target, 0) + Argument_GetReal(operand, 0);
            RValue_SetReal(target, sum);
        }
        break;
    }
    case 3:
        if (target->kind == VALUE_STRING || operand->kind == VALUE_STRING) break;
        RValue_SetReal(target, Argument_GetReal(target, 0) * Argument_GetReal(operand, 0));
        break;
    default:
        break;
    }
}

// --- Pools -------------------------------------------------------------------------

bool Ds_Exists(int32_t id, int kind)
{
    switch (kind) {
    case DS_KIND_MAP:
        return g_DsMapPool.Get(id) != nullptr;
    case DS_KIND_LIST:
        return g_DsListPool.Get(id) != nullptr;
    case DS_KIND_STACK:
        return g_DsStackPool.Get(id) != nullptr;
    case DS_KIND_QUEUE:
        return g_DsQueuePool.Get(id) != nullptr;
    case DS_KIND_GRID:
        return g_DsGridPool.Get(id) != nullptr;
    case DS_KIND_PRIORITY:
        return g_DsPriorityPool.Get(id) != nullptr;
    default:
        return false;
    }
}

int32_t DsMap_AllocIndex() { return g_DsMapPool.AllocIndex(); }
int32_t DsList_AllocIndex() { return g_DsListPool.AllocIndex(); }

CDS_Stack** DsStack_GetPool(int* count)
{
    *count = g_DsStackPool.count;
    return g_DsStackPool.slots;
}
CDS_Queue** DsQueue_GetPool(int* count)
{
    *count = g_DsQueuePool.count;
    return g_DsQueuePool.slots;
}
CDS_Priority** DsPriority_GetPool(int* count)
{
    *count = g_DsPriorityPool.count;
    return g_DsPriorityPool.slots;
}

void Ds_ReportBadIndex() { Error_Report("Data structure with index does not exist.", false); }

void Ds_FreeAll()
{
    // Maps and lists first: destroying them destroys what they own.
    DsMap_FreeAll();
    DsList_FreeAll();
    DsStack_FreeAll();
    DsQueue_FreeAll();
    DsGrid_FreeAll();
    DsPriority_FreeAll();
}

// --- Built-ins of every kind -------------------------------------------------------------

void F_DsSetPrecision(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    (void)result;
    (void)self;
    (void)other;
    if (argc < 1) return;
    DsPrecision = std::fabs(Argument_GetReal(args, 0));
}

void F_DsExists(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    (void)self;
    (void)other;
    if (argc < 2) {
        RValue_SetReal(result, 0.0);
        return;
    }
    int32_t id = Argument_GetInt32(args, 0);
    int32_t kind = Argument_GetInt32(args, 1);
    RValue_SetReal(result, Ds_Exists(id, kind) ? 1.0 : 0.0);
}

namespace {

struct DsFunctionEntry {
    const char* name;
    BuiltinRoutine routine;
    int argc;
};

// The registration order is part of the runner's interface (built-in ids are
// table indexes): keep it exactly.
const DsFunctionEntry kDsFunctions[] = {
    {"ds_set_precision", F_DsSetPrecision, 1},
    {"ds_exists", F_DsExists, 2},
    {"ds_stack_create", F_DsStackCreate, 0},
    {"ds_stack_destroy", F_DsStackDestroy, 1},
    {"ds_stack_clear", F_DsStackClear, 1},
    {"ds_stack_copy", F_DsStackCopy, 2},
    {"ds_stack_size", F_DsStackSize, 1},
    {"ds_stack_empty", F_DsStackEmpty, 1},
    {"ds_stack_push", F_DsStackPush, -1},
    {"ds_stack_pop", F_DsStackPop, 1},
    {"ds_stack_top", F_DsStackTop, 1},
    {"ds_stack_write", F_DsStackWrite, 1},
    {"ds_stack_read", F_DsStackRead, 2},
    {"ds_queue_create", F_DsQueueCreate, 0},
    {"ds_queue_destroy", F_DsQueueDestroy, 1},
    {"ds_queue_clear", F_DsQueueClear, 1},
    {"ds_queue_copy", F_DsQueueCopy, 2},
    {"ds_queue_size", F_DsQueueSize, 1},
    {"ds_queue_empty", F_DsQueueEmpty, 1},
    {"ds_queue_enqueue", F_DsQueueEnqueue, -1},
    {"ds_queue_dequeue", F_DsQueueDequeue, 1},
    {"ds_queue_head", F_DsQueueHead, 1},
    {"ds_queue_tail", F_DsQueueTail, 1},
    {"ds_queue_write", F_DsQueueWrite, 1},
    {"ds_queue_read", F_DsQueueRead, 2},
    {"ds_list_create", F_DsListCreate, 0},
    {"ds_list_destroy", F_DsListDestroy, 1},
    {"ds_list_clear", F_DsListClear, 1},
    {"ds_list_copy", F_DsListCopy, 2},
    {"ds_list_size", F_DsListSize, 1},
    {"ds_list_empty", F_DsListEmpty, 1},
    {"ds_list_add", F_DsListAdd, -1},
    {"ds_list_insert", F_DsListInsert, 3},
    {"ds_list_replace", F_DsListReplace, 3},
    {"ds_list_delete", F_DsListDelete, 2},
    {"ds_list_find_index", F_DsListFindIndex, 2},
    {"ds_list_find_value", F_DsListFindValue, 2},
    {"ds_list_mark_as_list", F_DsListMarkAsList, 2},
    {"ds_list_mark_as_map", F_DsListMarkAsMap, 2},
    {"ds_list_sort", F_DsListSort, 2},
    {"ds_list_shuffle", F_DsListShuffle, 1},
    {"ds_list_write", F_DsListWrite, 1},
    {"ds_list_read", F_DsListRead, 2},
    {"ds_list_set", F_DsListSet, 3},
    {"ds_list_set_post", F_DsListSetPost, 3},
    {"ds_list_set_pre", F_DsListSetPre, 3},
    {"ds_map_create", F_DsMapCreate, 0},
    {"ds_map_destroy", F_DsMapDestroy, 1},
    {"ds_map_clear", F_DsMapClear, 1},
    {"ds_map_copy", F_DsMapCopy, 2},
    {"ds_map_size", F_DsMapSize, 1},
    {"ds_map_empty", F_DsMapEmpty, 1},
    {"ds_map_add", F_DsMapAdd, 3},
    {"ds_map_set", F_DsMapSet, 3},
    {"ds_map_set_pre", F_DsMapSetPre, 3},
    {"ds_map_set_post", F_DsMapSetPost, 3},
    {"ds_map_add_list", F_DsMapAddList, 3},
    {"ds_map_add_map", F_DsMapAddMap, 3},
    {"ds_map_replace", F_DsMapReplace, 3},
    {"ds_map_replace_list", F_DsMapReplaceList, 3},
    {"ds_map_replace_map", F_DsMapReplaceMap, 3},
    {"ds_map_delete", F_DsMapDelete, 2},
    {"ds_map_exists", F_DsMapExists, 2},
    {"ds_map_find_value", F_DsMapFindValue, 2},
    {"ds_map_find_previous", F_DsMapFindPrevious, 2},
    {"ds_map_find_next", F_DsMapFindNext, 2},
    {"ds_map_find_first", F_DsMapFindFirst, 1},
    {"ds_map_find_last", F_DsMapFindLast, 1},
    {"ds_map_write", F_DsMapWrite, 1},
    {"ds_map_read", F_DsMapRead, 2},
    {"ds_map_secure_save", F_DsMapSecureSave, 2},
    {"ds_map_secure_load", F_DsMapSecureLoad, 1},
    {"ds_map_secure_load_buffer", F_DsMapSecureLoadBuffer, 1},
    {"ds_map_secure_save_buffer", F_DsMapSecureSaveBuffer, 2},
    {"ds_priority_create", F_DsPriorityCreate, 0},
    {"ds_priority_destroy", F_DsPriorityDestroy, 1},
    {"ds_priority_clear", F_DsPriorityClear, 1},
    {"ds_priority_copy", F_DsPriorityCopy, 2},
    {"ds_priority_size", F_DsPrioritySize, 1},
    {"ds_priority_empty", F_DsPriorityEmpty, 1},
    {"ds_priority_add", F_DsPriorityAdd, 3},
    {"ds_priority_change_priority", F_DsPriorityChangePriority, 3},
    {"ds_priority_find_priority", F_DsPriorityFindPriority, 2},
    {"ds_priority_delete_value", F_DsPriorityDeleteValue, 2},
    {"ds_priority_delete_min", F_DsPriorityDeleteMin, 1},
    {"ds_priority_find_min", F_DsPriorityFindMin, 1},
    {"ds_priority_delete_max", F_DsPriorityDeleteMax, 1},
    {"ds_priority_find_max", F_DsPriorityFindMax, 1},
    {"ds_priority_write", F_DsPriorityWrite, 1},
    {"ds_priority_read", F_DsPriorityRead, 2},
    {"ds_grid_create", F_DsGridCreate, 2},
    {"ds_grid_destroy", F_DsGridDestroy, 1},
    {"ds_grid_copy", F_DsGridCopy, 2},
    {"ds_grid_resize", F_DsGridResize, 3},
    {"ds_grid_width", F_DsGridWidth, 1},
    {"ds_grid_height", F_DsGridHeight, 1},
    {"ds_grid_clear", F_DsGridClear, 2},
    {"ds_grid_set", F_DsGridSet, 4},
    {"ds_grid_set_pre", F_DsGridSetPre, 4},
    {"ds_grid_set_post", F_DsGridSetPost, 4},
    {"ds_grid_add", F_DsGridAdd, 4},
    {"ds_grid_multiply", F_DsGridMultiply, 4},
    {"ds_grid_set_region", F_DsGridSetRegion, 6},
    {"ds_grid_add_region", F_DsGridAddRegion, 6},
    {"ds_grid_multiply_region", F_DsGridMultiplyRegion, 6},
    {"ds_grid_set_disk", F_DsGridSetDisk, 5},
    {"ds_grid_add_disk", F_DsGridAddDisk, 5},
    {"ds_grid_multiply_disk", F_DsGridMultiplyDisk, 5},
    {"ds_grid_set_grid_region", F_DsGridSetGridRegion, 8},
    {"ds_grid_add_grid_region", F_DsGridAddGridRegion, 8},
    {"ds_grid_multiply_grid_region", F_DsGridMultiplyGridRegion, 8},
    {"ds_grid_get", F_DsGridGet, 3},
    {"ds_grid_get_sum", F_DsGridGetSum, 5},
    {"ds_grid_get_max", F_DsGridGetMax, 5},
    {"ds_grid_get_min", F_DsGridGetMin, 5},
    {"ds_grid_get_mean", F_DsGridGetMean, 5},
    {"ds_grid_get_disk_sum", F_DsGridGetDiskSum, 4},
    {"ds_grid_get_disk_max", F_DsGridGetDiskMax, 4},
    {"ds_grid_get_disk_min", F_DsGridGetDiskMin, 4},
    {"ds_grid_get_disk_mean", F_DsGridGetDiskMean, 4},
    {"ds_grid_value_exists", F_DsGridValueExists, 6},
    {"ds_grid_value_x", F_DsGridValueX, 6},
    {"ds_grid_value_y", F_DsGridValueY, 6},
    {"ds_grid_value_disk_exists", F_DsGridValueDiskExists, 5},
    {"ds_grid_value_disk_x", F_DsGridValueDiskX, 5},
    {"ds_grid_value_disk_y", F_DsGridValueDiskY, 5},
    {"ds_grid_shuffle", F_DsGridShuffle, 1},
    {"ds_grid_write", F_DsGridWrite, 1},
    {"ds_grid_read", F_DsGridRead, 2},
    {"ds_grid_sort", F_DsGridSort, 3},
};
static_assert(sizeof kDsFunctions / sizeof kDsFunctions[0] == 130, "130 data-structure built-ins");

}  // namespace

void InitDSFunctions()
{
    for (const DsFunctionEntry& e : kDsFunctions) Code_Function_Add(e.name, e.routine, e.argc);
}

void DsGrid_SelectAccessors(bool checked)
{
    // The direct-call forms and the grid minimum and maximum read the flag.
    g_ChecksEnabled = checked;
    Code_Function_Replace("ds_grid_set", checked ? F_DsGridSet : F_DsGridSetUnchecked);
    Code_Function_Replace("ds_grid_get", checked ? F_DsGridGet : F_DsGridGetUnchecked);
}
