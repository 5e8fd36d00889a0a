/*
 * Implements a growable list of values kept in a slot block, with m_count live elements among
 * m_capacity slots, together with a pool of lists addressed by integer id and the ds_list
 * built-ins that check their arguments and forward to the list methods. Slots past m_count are
 * treated as values: Add, Insert and Set release the spare slot at m_count before filling it, and
 * Delete resets the vacated last slot to real 0. A real element may carry a mark naming a nested
 * list or map. Clear destroys the containers it names, while Copy and the value reads hand back
 * unmarked copies. The text form is hex of the version, the count and each value, and reading
 * builds new storage before it replaces the old.
 */
#include "Files/Support/DS_List.h"

#include <climits>

#include "Files/Base/Common.h"
#include "Files/Code/Code_Arguments.h"
#include "Files/Support/CStream.h"
#include "Files/Support/DS_Functions.h"
#include "Files/Support/DS_Slots.h"
#include "Files/Support/DS_Values.h"
#include "Platform/MemoryManager.h"

namespace {

// Version 302 is the one written. 301 is still accepted on read, and DsText_Mode then selects the
// older typed value form.
constexpr int32_t kListVersion = 302;
constexpr int32_t kListVersionOld = 301;

// Positions beyond this would overflow the count and the storage size.
constexpr int32_t kMaxIndex = INT32_MAX - 32;

}  // namespace

CDS_List::CDS_List() : m_count(0), m_capacity(0), m_pSlots(nullptr) {}

// Clear runs before the block is freed, so nested containers named by marked elements are
// destroyed and every live value is released.
CDS_List::~CDS_List()
{
    Clear();
    DsSlots_Free(m_pSlots, m_capacity);
}

// Reserve never shrinks: a request of 16 on a capacity of 32 does nothing.
void CDS_List::Reserve(int32_t capacity)
{
    if (capacity <= m_capacity) return;
    m_pSlots = DsSlots_Resize(m_pSlots, m_capacity, capacity);
    m_capacity = capacity;
}

void CDS_List::Add(const RValue* value)
{
    if (m_count >= m_capacity) {
        // The value may live in this list: the block may move under it.
        RValue held;
        RValue_Copy(&held, value);
        // Below 128 slots the capacity grows by 16 (0 to 16 to 32). From 128 on it grows by an
        // eighth (128 to 144, 144 to 162).
        Reserve(m_capacity < 128 ? m_capacity + 16 : m_capacity + m_capacity / 8);
        RValue_Release(&m_pSlots[m_count]);
        RValue_Move(&m_pSlots[m_count], &held);
    } else {
        RValue_Assign(&m_pSlots[m_count], value);
    }
    ++m_count;
}

void CDS_List::Insert(int position, const RValue* value)
{
    // A position equal to m_count appends. Anything outside 0..m_count is ignored.
    if (position < 0 || position > m_count) return;
    RValue held;
    RValue_Copy(&held, value);  // taken first: the value may be an element
    if (m_count >= m_capacity) Reserve(m_capacity + 16);
    RValue_Release(&m_pSlots[m_count]);
    // The elements from position up move one place higher; for a count of 3 and position 1,
    // elements 1 and 2 go to 2 and 3. The held copy then fills the gap.
    DsSlots_Move(&m_pSlots[position + 1], &m_pSlots[position], m_count - position);
    RValue_Move(&m_pSlots[position], &held);
    ++m_count;
}

// Set may write past the end: index 5 on a list of 2 makes the count 6, and slots 2 to 4 keep
// whatever the spare slots held. oldValue, when given, receives the slot's previous value before
// it is released.
void CDS_List::Set(int index, const RValue* value, RValue* oldValue)
{
    if (index < 0 || index > kMaxIndex) return;
    RValue held;
    RValue_Copy(&held, value);
    if (index >= m_count) m_count = index + 1;
    // The block grows to 16 past the new count, so the index always fits: a count of 6 with
    // capacity 4 gives capacity 22.
    if (m_count >= m_capacity) Reserve(m_count + 16);
    RValue* slot = &m_pSlots[index];
    if (oldValue) RValue_Assign(oldValue, slot);
    RValue_Release(slot);
    RValue_Move(slot, &held);
}

void CDS_List::Replace(int index, const RValue* value)
{
    // Unlike Set, Replace only touches live elements and never extends the list.
    if (index < 0 || index >= m_count) return;
    RValue_Assign(&m_pSlots[index], value);
}

void CDS_List::Delete(int index)
{
    if (index < 0 || index >= m_count) return;
    RValue_Release(&m_pSlots[index]);
    DsSlots_Move(&m_pSlots[index], &m_pSlots[index + 1], m_count - index - 1);
    --m_count;
    // The last slot's value has moved one place down, so it is overwritten with real 0 without a
    // release.
    m_pSlots[m_count] = RValue_MakeReal(0.0);
}

RValue* CDS_List::GetItem(int index) { return (index >= 0 && index < m_count) ? &m_pSlots[index] : nullptr; }

// A linear scan returns the first element that CompareValues finds equal within DsPrecision, or -1
// when none is.
int CDS_List::FindIndex(const RValue* value) const
{
    for (int32_t i = 0; i < m_count; ++i)
        if (CompareValues(&m_pSlots[i], value, DsPrecision) == 0) return i;
    return -1;
}

// Insertion sort: each element moves down while it is out of order with its neighbour. When
// ascending, equal neighbours stop the move, so they keep their order. When descending, equal
// neighbours are swapped too, so equal elements end up in reverse of their previous order.
void CDS_List::Sort(bool ascending)
{
    for (int32_t i = 1; i < m_count; ++i) {
        for (int32_t j = i; j > 0; --j) {
            int c = CompareValues(&m_pSlots[j - 1], &m_pSlots[j], DsPrecision);
            if ((c > 0) != ascending) break;
            DsSlots_Swap(&m_pSlots[j - 1], &m_pSlots[j]);
        }
    }
}

void CDS_List::Shuffle()
{
    // An empty list returns here, before Random_Int is asked for a value below 0.
    if (m_count <= 0) return;
    // There are eight exchanges per element, for example 40 for 5 elements. The two positions may
    // coincide.
    for (int64_t n = int64_t(m_count) * 8; n > 0; --n) {
        uint32_t a = Random_Int(m_count);
        uint32_t b = Random_Int(m_count);
        DsSlots_Swap(&m_pSlots[a], &m_pSlots[b]);
    }
}

void CDS_List::Clear()
{
    {
        // Nested containers are destroyed in a first pass while the guard is held. The plain
        // release of every slot follows in a second pass.
        DsClearGuard guard(this);
        // Destroying a nested container never touches this list's storage
        // (the guard keeps this list alive), so the walk stays valid.
        for (int32_t i = 0; i < m_count; ++i) DsValue_DestroyNested(&m_pSlots[i]);
    }
    for (int32_t i = 0; i < m_count; ++i) {
        // Only the low 16 bits of kind are kept before each release.
        m_pSlots[i].kind &= 0xFFFFu;
        RValue_Release(&m_pSlots[i]);
    }
    m_count = 0;
}

void CDS_List::Copy(const CDS_List* other)
{
    // Copying a list onto itself does nothing, and a null source just clears.
    if (other == this) return;
    if (!other) {
        Clear();
        return;
    }
    // Slots beyond the other's capacity are released before the storage is
    // cut to it.
    if (m_capacity > other->m_capacity) {
        // Example: with a capacity of 48 against the source's 32, slots 32 to 47 are released and
        // the block is cut to 32 slots. The capacity always ends equal to the source's.
        DsSlots_Release(m_pSlots, other->m_capacity, m_capacity);
        m_pSlots = DsSlots_Resize(m_pSlots, m_capacity, other->m_capacity);
        m_capacity = other->m_capacity;
    } else {
        Reserve(other->m_capacity);
    }
    // Marks are not copied: copied marks would make two lists own one
    // container, and the second to be cleared would destroy it again (or a
    // newer container that took its id).  The copy holds plain reals.
    for (int32_t i = 0; i < m_capacity; ++i) DsValue_CopyUnmarked(&m_pSlots[i], &other->m_pSlots[i]);
    // Every slot up to the capacity is copied, spare ones included, but only the source's count
    // becomes live.
    m_count = other->m_count;
}

void CDS_List::WriteToString(char** text) const
{
    // The stream holds the version, the count and the live values in order. Stream_ToHex then
    // turns it into the text.
    CStream s(0);
    s.WriteInteger(kListVersion);
    s.WriteInteger(m_count);
    for (int32_t i = 0; i < m_count; ++i) WriteValue(&s, &m_pSlots[i]);
    Stream_ToHex(&s, text);
}

bool CDS_List::ReadFromString(const char* text, bool legacy)
{
    DsTextReader in(text);
    int32_t version = 0, count = 0;
    if (!in.Int(&version) || (version != kListVersion && version != kListVersionOld)) return false;
    // The count and the values are read into new storage first: a text that
    // claims more than it holds, or ends inside a value, is refused without
    // allocating for its claims and leaves the list as it was.
    RValue* slots = nullptr;
    // Any failure returns false here, before Clear, so the list keeps its elements.
    if (!in.Int(&count) || !in.Values(count, DsText_Mode(version, kListVersionOld, legacy), &slots)) return false;
    Clear();
    DsSlots_Free(m_pSlots, m_capacity);
    m_pSlots = slots;
    // After a read the capacity equals the count, so the next Add grows the block.
    m_capacity = count;
    m_count = count;
    return true;
}

void CDS_List::Mark(uint8_t* buffer, int32_t length)
{
    // Only live elements are passed to DsValue_Mark. The spare slots are not visited.
    for (int32_t i = 0; i < m_count; ++i) DsValue_Mark(&m_pSlots[i], buffer, length);
}

// --- Pool access and C builders ---------------------------------------------------------

CDS_List* DsList_Get(int id) { return g_DsListPool.Get(id); }

CDS_List* DsList_GetChecked(int id) { return Ds_Checked(g_DsListPool, id); }

// The new empty list is added to the pool, and the id of its slot is the result.
int DsList_Create() { return g_DsListPool.Add(new CDS_List()); }

void DsList_Destroy(int id)
{
    // A slot that is in range but empty is quietly ignored. An id outside the pool falls through
    // to Take, gets null and is reported.
    if (g_DsListPool.InRange(id) && !g_DsListPool.slots[id]) return;  // already destroyed: quietly nothing
    CDS_List* list = g_DsListPool.Take(id);
    if (!list) {
        Ds_ReportBadIndex();
        return;
    }
    delete list;
}

void DsList_Clear(int id)
{
    if (CDS_List* list = DsList_GetChecked(id)) list->Clear();
}

// An int32 is stored as a real.
void DsList_AddInt(int id, int32_t value) { DsList_AddReal(id, double(value)); }

void DsList_AddInt64(int id, int64_t value)
{
    RValue v = RValue_MakeInt64(value);
    if (CDS_List* list = DsList_GetChecked(id)) list->Add(&v);
}

void DsList_AddReal(int id, double value)
{
    RValue v = RValue_MakeReal(value);
    if (CDS_List* list = DsList_GetChecked(id)) list->Add(&v);
}

void DsList_AddString(int id, const char* text)
{
    CDS_List* list = DsList_GetChecked(id);
    if (!list) return;
    RValue v = RValue_MakeUndefined();
    RValue_SetString(&v, text);
    list->Add(&v);
    RValue_Release(&v);
}

void DsList_AddMap(int id, int mapId)
{
    CDS_List* list = DsList_GetChecked(id);
    if (!list) return;
    RValue v = RValue_MakeReal(double(mapId));
    list->Add(&v);
    // The map id is stored as a real and the new last element is marked as a map, so Clearing the
    // list destroys that map.
    DsValue_SetMark(list->GetItem(list->Size() - 1), DS_MARK_MAP);
}

void DsList_FreeAll()
{
    // Every slot is taken and deleted; empty slots give null, which delete ignores. The slot array
    // is freed afterwards.
    for (int32_t id = 0; id < g_DsListPool.count; ++id) delete g_DsListPool.Take(id);
    g_DsListPool.FreeSlots();
}

// --- Built-ins ----------------------------------------------------------------------------
//
// Argument 0 is the list id (an int32, validated against the pool); indexes
// and positions are int32 arguments; results are reals unless said otherwise.

namespace {

// ds_list_mark_as_list / _map: marks the element and hands back a plain copy.
// Only a real can name a container: marking anything else is refused (the
// element is then handed back unchanged), so no string or array ever carries
// a mark into the stream form or a clear.
void MarkElement(RValue* result, int argc, RValue* args, uint32_t mark, const char* name)
{
    // Ds_Argument needs at least two arguments and a live list id. Otherwise it gives null and the
    // result is left as it was.
    CDS_List* list = Ds_Argument(g_DsListPool, argc, 2, args, name);
    if (!list) return;
    RValue* item = list->GetItem(Argument_GetInt32(args, 1));
    if (!item) {
        RValue_SetUndefined(result);
        return;
    }
    if ((item->kind & KIND_MASK) == VALUE_REAL) DsValue_SetMark(item, mark);
    DsValue_CopyUnmarked(result, item);
}

}  // namespace

void F_DsListCreate(RValue* result, CInstance*, CInstance*, int, RValue*)
{
    RValue_SetReal(result, double(DsList_Create()));
}

void F_DsListDestroy(RValue*, CInstance*, CInstance*, int argc, RValue* args)
{
    if (!Ds_HasArgs(argc, 1, "ds_list_destroy")) return;
    DsList_Destroy(Argument_GetInt32(args, 0));
}

void F_DsListClear(RValue*, CInstance*, CInstance*, int argc, RValue* args)
{
    if (CDS_List* list = Ds_Argument(g_DsListPool, argc, 1, args, "ds_list_clear")) list->Clear();
}

void F_DsListCopy(RValue*, CInstance*, CInstance*, int argc, RValue* args)
{
    Ds_CopyArgument(g_DsListPool, argc, args, "ds_list_copy");
}

void F_DsListSize(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (CDS_List* list = Ds_Argument(g_DsListPool, argc, 1, args, "ds_list_size"))
        RValue_SetReal(result, double(list->Size()));
}

void F_DsListEmpty(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (CDS_List* list = Ds_Argument(g_DsListPool, argc, 1, args, "ds_list_empty"))
        RValue_SetReal(result, list->Empty() ? 1.0 : 0.0);
}

void F_DsListAdd(RValue*, CInstance*, CInstance*, int argc, RValue* args)
{
    // Fewer than two arguments is reported as a bad index. Each argument after the id is appended,
    // in order.
    if (argc < 2) {
        Ds_ReportBadIndex();
        return;
    }
    CDS_List* list = DsList_GetChecked(Argument_GetInt32(args, 0));
    if (!list) return;
    for (int i = 1; i < argc; ++i) list->Add(&args[i]);
}

void F_DsListInsert(RValue*, CInstance*, CInstance*, int argc, RValue* args)
{
    if (CDS_List* list = Ds_Argument(g_DsListPool, argc, 3, args, "ds_list_insert"))
        list->Insert(Argument_GetInt32(args, 1), &args[2]);
}

void F_DsListReplace(RValue*, CInstance*, CInstance*, int argc, RValue* args)
{
    if (CDS_List* list = Ds_Argument(g_DsListPool, argc, 3, args, "ds_list_replace"))
        list->Replace(Argument_GetInt32(args, 1), &args[2]);
}

void F_DsListDelete(RValue*, CInstance*, CInstance*, int argc, RValue* args)
{
    if (CDS_List* list = Ds_Argument(g_DsListPool, argc, 2, args, "ds_list_delete"))
        list->Delete(Argument_GetInt32(args, 1));
}

void F_DsListFindIndex(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (CDS_List* list = Ds_Argument(g_DsListPool, argc, 2, args, "ds_list_find_index"))
        RValue_SetReal(result, double(list->FindIndex(&args[1])));
}

void F_DsListFindValue(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    CDS_List* list = Ds_Argument(g_DsListPool, argc, 2, args, "ds_list_find_value");
    if (!list) return;
    // An index outside the list gives undefined. Otherwise the result is a copy of the element
    // without its mark.
    if (RValue* item = list->GetItem(Argument_GetInt32(args, 1)))
        DsValue_CopyUnmarked(result, item);
    else
        RValue_SetUndefined(result);
}

void F_DsListMarkAsList(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    MarkElement(result, argc, args, DS_MARK_LIST, "ds_list_mark_as_list");
}

void F_DsListMarkAsMap(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    MarkElement(result, argc, args, DS_MARK_MAP, "ds_list_mark_as_map");
}

void F_DsListSort(RValue*, CInstance*, CInstance*, int argc, RValue* args)
{
    // Argument 1 is read as a bool: true sorts ascending, false descending.
    if (CDS_List* list = Ds_Argument(g_DsListPool, argc, 2, args, "ds_list_sort"))
        list->Sort(Argument_GetBool(args, 1));
}

void F_DsListShuffle(RValue*, CInstance*, CInstance*, int argc, RValue* args)
{
    if (CDS_List* list = Ds_Argument(g_DsListPool, argc, 1, args, "ds_list_shuffle")) list->Shuffle();
}

void F_DsListWrite(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (CDS_List* list = Ds_Argument(g_DsListPool, argc, 1, args, "ds_list_write")) Ds_WriteResult(list, result);
}

void F_DsListRead(RValue*, CInstance*, CInstance*, int argc, RValue* args)
{
    if (CDS_List* list = Ds_Argument(g_DsListPool, argc, 2, args, "ds_list_read")) Ds_ReadArgument(list, argc, args);
}

void F_DsListSet(RValue*, CInstance*, CInstance*, int argc, RValue* args)
{
    if (CDS_List* list = Ds_Argument(g_DsListPool, argc, 3, args, "ds_list_set"))
        list->Set(Argument_GetInt32(args, 1), &args[2]);
}

void F_DsListSetPost(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    // The result receives the slot's previous value, or a spare slot's value when the list was
    // extended.
    if (CDS_List* list = Ds_Argument(g_DsListPool, argc, 3, args, "ds_list_set_post"))
        list->Set(Argument_GetInt32(args, 1), &args[2], result);
}

void F_DsListSetPre(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    CDS_List* list = Ds_Argument(g_DsListPool, argc, 3, args, "ds_list_set_pre");
    if (!list) return;
    list->Set(Argument_GetInt32(args, 1), &args[2]);
    // The result receives the new value: the one passed in, not the slot's old contents.
    RValue_Assign(result, &args[2]);
}
