#include "Files/Support/DS_List.h"

#include "Files/Code/Code_Arguments.h"
#include "Files/Support/DS_Functions.h"
#include "Files/Support/DS_Values.h"
#include "Platform/MemoryManager.h"

// Stand-in until lists land: enough of CDS_List for maps to own lists and
// for the C builders; the list built-ins below are stand-ins too (create,
// destroy, size, add and find_value work, the others do nothing).

CDS_List::CDS_List() : m_count(0), m_capacity(0), m_pSlots(nullptr) {}

CDS_List::~CDS_List()
{
    Clear();
    MEM_FREE(m_pSlots);
}

void CDS_List::Add(const RValue* value)
{
    if (m_count >= m_capacity) {
        int32_t grown = m_capacity < 128 ? m_capacity + 16 : m_capacity + m_capacity / 8;
        uintptr_t old = reinterpret_cast<uintptr_t>(m_pSlots);
        MEM_RESIZE(&m_pSlots, size_t(grown) * sizeof(RValue));
        for (int32_t i = m_capacity; i < grown; ++i) m_pSlots[i] = RValue_MakeReal(0.0);
        // Arrays owned by elements follow their slots when the block moved.
        if (old && old != reinterpret_cast<uintptr_t>(m_pSlots))
            for (int32_t i = 0; i < m_count; ++i) {
                RValue& e = m_pSlots[i];
                if ((e.kind & KIND_MASK) == VALUE_ARRAY && e.pRefArray &&
                    reinterpret_cast<uintptr_t>(e.pRefArray->m_pOwner) == old + uintptr_t(i) * sizeof(RValue))
                    e.pRefArray->m_pOwner = &e;
            }
        m_capacity = grown;
    }
    RValue_Release(&m_pSlots[m_count]);
    RValue_Copy(&m_pSlots[m_count], value);
    ++m_count;
}

RValue* CDS_List::GetItem(int index) { return (index >= 0 && index < m_count) ? &m_pSlots[index] : nullptr; }

void CDS_List::Clear()
{
    {
        DsClearGuard guard(this);
        for (int32_t i = 0; i < m_count; ++i) DsValue_DestroyNested(&m_pSlots[i]);
    }
    for (int32_t i = 0; i < m_count; ++i) {
        m_pSlots[i].kind &= 0xFFFFu;
        RValue_Release(&m_pSlots[i]);
    }
    m_count = 0;
}

void CDS_List::Mark(uint8_t* buffer, int32_t length)
{
    for (int32_t i = 0; i < m_count; ++i) DsValue_Mark(&m_pSlots[i], buffer, length);
}

CDS_List* DsList_Get(int id) { return g_DsListPool.Get(id); }

CDS_List* DsList_GetChecked(int id)
{
    CDS_List* list = g_DsListPool.Get(id);
    if (!list) Ds_ReportBadIndex();
    return list;
}

int DsList_Create() { return g_DsListPool.Add(new CDS_List()); }

void DsList_Destroy(int id)
{
    if (g_DsListPool.InRange(id) && !g_DsListPool.slots[id]) return;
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
    DsValue_SetMark(list->GetItem(list->Size() - 1), DS_MARK_MAP);
}

void DsList_FreeAll()
{
    for (int32_t id = 0; id < g_DsListPool.count; ++id) delete g_DsListPool.Take(id);
    g_DsListPool.FreeSlots();
}

// --- Built-ins: stand-ins until lists land ---------------------------------------------

void F_DsListCreate(RValue* result, CInstance*, CInstance*, int, RValue*)
{
    RValue_SetReal(result, double(DsList_Create()));
}

void F_DsListDestroy(RValue*, CInstance*, CInstance*, int argc, RValue* args)
{
    if (argc >= 1) DsList_Destroy(Argument_GetInt32(args, 0));
}

void F_DsListSize(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (argc < 1) return;
    if (CDS_List* list = DsList_GetChecked(Argument_GetInt32(args, 0))) RValue_SetReal(result, double(list->Size()));
}

void F_DsListAdd(RValue*, CInstance*, CInstance*, int argc, RValue* args)
{
    if (argc < 2) {
        Ds_ReportBadIndex();
        return;
    }
    CDS_List* list = DsList_GetChecked(Argument_GetInt32(args, 0));
    if (!list) return;
    for (int i = 1; i < argc; ++i) list->Add(&args[i]);
}

void F_DsListFindValue(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (argc < 2) return;
    CDS_List* list = DsList_GetChecked(Argument_GetInt32(args, 0));
    if (!list) return;
    if (RValue* item = list->GetItem(Argument_GetInt32(args, 1)))
        DsValue_CopyUnmarked(result, item);
    else
        RValue_SetUndefined(result);
}

#define DS_STAND_IN(name) \
    void name(RValue*, CInstance*, CInstance*, int, RValue*) {}
DS_STAND_IN(F_DsListClear)
DS_STAND_IN(F_DsListCopy)
DS_STAND_IN(F_DsListEmpty)
DS_STAND_IN(F_DsListInsert)
DS_STAND_IN(F_DsListReplace)
DS_STAND_IN(F_DsListDelete)
DS_STAND_IN(F_DsListFindIndex)
DS_STAND_IN(F_DsListMarkAsList)
DS_STAND_IN(F_DsListMarkAsMap)
DS_STAND_IN(F_DsListSort)
DS_STAND_IN(F_DsListShuffle)
DS_STAND_IN(F_DsListWrite)
DS_STAND_IN(F_DsListRead)
DS_STAND_IN(F_DsListSet)
DS_STAND_IN(F_DsListSetPost)
DS_STAND_IN(F_DsListSetPre)
#undef DS_STAND_IN
