/*
 * Implements ds_stack. CDS_Stack keeps its values in a slot block of m_capacity slots, live ones
 * at 0 to m_count - 1, and grows the block 16 slots at a time through DsSlots_Resize. A popped
 * slot keeps its value until a push releases and overwrites it or Clear frees the block, so Clear
 * and Copy work on every slot, not only the live ones. Stacks live in g_DsStackPool: the pool
 * functions and the F_ built-ins resolve ids through Ds_Checked or Ds_Argument before calling the
 * methods. Text forms go through CStream hex text and DsTextReader.
 */
#include "Files/Support/DS_Stack.h"

#include "Files/Code/Code_Arguments.h"
#include "Files/Support/CStream.h"
#include "Files/Support/DS_Functions.h"
#include "Files/Support/DS_Slots.h"
#include "Files/Support/DS_Values.h"
#include "Platform/MemoryManager.h"

namespace {

// Written by WriteToString; version 101 is still read, in the older typed reader mode unless the
// legacy flag is set.
constexpr int32_t kStackVersion = 102;
constexpr int32_t kStackVersionOld = 101;

}  // namespace

CDS_Stack::CDS_Stack() : m_count(0), m_capacity(0), m_pSlots(nullptr) {}

CDS_Stack::~CDS_Stack() { Clear(); }

void CDS_Stack::Push(const RValue* value)
{
    RValue held;
    RValue_Copy(&held, value);  // taken first: the value may be a slot of this stack
    // When full the block grows: with count 16 and capacity 16 the capacity becomes 32, and slots
    // 16 to 31 start as real 0.
    if (m_count >= m_capacity) {
        m_pSlots = DsSlots_Resize(m_pSlots, m_capacity, m_count + 16);
        m_capacity = m_count + 16;
    }
    // The slot may still hold a popped value that was not moved out; releasing it before the move
    // keeps its references counted.
    RValue_Release(&m_pSlots[m_count]);
    RValue_Move(&m_pSlots[m_count], &held);
    ++m_count;
}

RValue* CDS_Stack::Pop()
{
    if (m_count <= 0) return nullptr;
    // Only the count drops, so Size and Top no longer see the value while its slot still holds it.
    --m_count;
    return &m_pSlots[m_count];
}

RValue* CDS_Stack::Top() { return m_count > 0 ? &m_pSlots[m_count - 1] : nullptr; }

void CDS_Stack::Clear()
{
    // Popped slots may still hold their values: every slot is released.
    DsSlots_Free(m_pSlots, m_capacity);
    m_pSlots = nullptr;
    m_count = 0;
    m_capacity = 0;
}

void CDS_Stack::Copy(const CDS_Stack* other)
{
    if (other == this) return;
    if (!other) {
        Clear();
        return;
    }
    // Slots past the other's capacity are released before the resize drops them, as DsSlots_Resize
    // requires.
    if (m_capacity > other->m_capacity) DsSlots_Release(m_pSlots, other->m_capacity, m_capacity);
    m_pSlots = DsSlots_Resize(m_pSlots, m_capacity, other->m_capacity);
    m_capacity = other->m_capacity;
    // Popped slots are copied too; slots added by the resize start as real 0, so assigning over
    // them releases nothing.
    for (int32_t i = 0; i < m_capacity; ++i) RValue_Assign(&m_pSlots[i], &other->m_pSlots[i]);
    m_count = other->m_count;
}

void CDS_Stack::WriteToString(char** text) const
{
    CStream s(0);
    s.WriteInteger(kStackVersion);
    s.WriteInteger(m_count);
    // Only live values are written; popped slots stay out of the text.
    for (int32_t i = 0; i < m_count; ++i) WriteValue(&s, &m_pSlots[i]);
    Stream_ToHex(&s, text);
}

bool CDS_Stack::ReadFromString(const char* text, bool legacy)
{
    DsTextReader in(text);
    int32_t version = 0, count = 0;
    if (!in.Int(&version) || (version != kStackVersion && version != kStackVersionOld)) return false;
    // Read into new storage, bounded by the bytes the text holds: a bad text
    // leaves the stack as it was.
    RValue* slots = nullptr;
    // Values checks the count against the bytes left before allocating; a count of 0 gives a null
    // block and an empty stack.
    if (!in.Int(&count) || !in.Values(count, DsText_Mode(version, kStackVersionOld, legacy), &slots)) return false;
    // The old values are released only after the whole text has been read.
    Clear();
    m_pSlots = slots;
    m_capacity = count;
    m_count = count;
    return true;
}

void CDS_Stack::Mark(uint8_t* buffer, int32_t length)
{
    // Only live slots are marked.
    for (int32_t i = 0; i < m_count; ++i) DsValue_Mark(&m_pSlots[i], buffer, length);
}

// --- Pool access --------------------------------------------------------------------------

CDS_Stack* DsStack_Get(int id) { return g_DsStackPool.Get(id); }

void DsStack_Push(int id, int count, RValue** values)
{
    CDS_Stack* stack = Ds_Checked(g_DsStackPool, id);
    if (!stack) return;
    // A null array pushes nothing and null entries are skipped.
    for (int i = 0; values && i < count; ++i)
        if (values[i]) stack->Push(values[i]);
}

RValue* DsStack_Pop(int id)
{
    CDS_Stack* stack = Ds_Checked(g_DsStackPool, id);
    return stack ? stack->Pop() : nullptr;
}

void DsStack_FreeAll()
{
    // Take removes each stack from the pool before it is deleted; an id without a live stack gives
    // null, whose delete does nothing.
    for (int32_t id = 0; id < g_DsStackPool.count; ++id) delete g_DsStackPool.Take(id);
    g_DsStackPool.FreeSlots();
}

// --- Built-ins ----------------------------------------------------------------------------
//
// Argument 0 is the stack id (an int32, validated against the pool); value
// results are copies with the whole kind word.

void F_DsStackCreate(RValue* result, CInstance*, CInstance*, int, RValue*)
{
    // The result is the new stack's pool id as a real.
    RValue_SetReal(result, double(g_DsStackPool.Add(new CDS_Stack())));
}

void F_DsStackDestroy(RValue*, CInstance*, CInstance*, int argc, RValue* args)
{
    Ds_DestroyArgument(g_DsStackPool, argc, args, "ds_stack_destroy");
}

void F_DsStackClear(RValue*, CInstance*, CInstance*, int argc, RValue* args)
{
    if (CDS_Stack* stack = Ds_Argument(g_DsStackPool, argc, 1, args, "ds_stack_clear")) stack->Clear();
}

void F_DsStackCopy(RValue*, CInstance*, CInstance*, int argc, RValue* args)
{
    Ds_CopyArgument(g_DsStackPool, argc, args, "ds_stack_copy");
}

void F_DsStackSize(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (CDS_Stack* stack = Ds_Argument(g_DsStackPool, argc, 1, args, "ds_stack_size"))
        RValue_SetReal(result, double(stack->Size()));
}

void F_DsStackEmpty(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (CDS_Stack* stack = Ds_Argument(g_DsStackPool, argc, 1, args, "ds_stack_empty"))
        RValue_SetReal(result, stack->Empty() ? 1.0 : 0.0);
}

void F_DsStackPush(RValue*, CInstance*, CInstance*, int argc, RValue* args)
{
    if (argc < 2) {
        Ds_ReportBadIndex();
        return;
    }
    CDS_Stack* stack = Ds_Checked(g_DsStackPool, Argument_GetInt32(args, 0));
    if (!stack) return;
    // Every argument after the id is pushed in order, so the last one ends on top.
    for (int i = 1; i < argc; ++i) stack->Push(&args[i]);
}

void F_DsStackPop(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    CDS_Stack* stack = Ds_Argument(g_DsStackPool, argc, 1, args, "ds_stack_pop");
    if (!stack) return;
    RValue* top = stack->Pop();
    RValue_Release(result);
    // The popped value is handed over whole; its slot is free again.
    if (top) RValue_Move(result, top);
}

void F_DsStackTop(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    CDS_Stack* stack = Ds_Argument(g_DsStackPool, argc, 1, args, "ds_stack_top");
    if (!stack) return;
    // The value is copied and stays on the stack; an empty stack gives undefined.
    if (RValue* top = stack->Top())
        RValue_Assign(result, top);
    else
        RValue_SetUndefined(result);
}

void F_DsStackWrite(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (CDS_Stack* stack = Ds_Argument(g_DsStackPool, argc, 1, args, "ds_stack_write")) Ds_WriteResult(stack, result);
}

void F_DsStackRead(RValue*, CInstance*, CInstance*, int argc, RValue* args)
{
    if (CDS_Stack* stack = Ds_Argument(g_DsStackPool, argc, 2, args, "ds_stack_read"))
        Ds_ReadArgument(stack, argc, args);
}
