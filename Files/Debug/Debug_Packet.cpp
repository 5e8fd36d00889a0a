/*
 * Appends little-endian items to reply buffers, reads request fields with bounds checks, and keeps
 * the handle table that maps runner objects to tokens for the current connection. The writers grow
 * a growable buffer by doubling. The reader zero-fills any read past the end and sets a short flag
 * that callers can check afterwards. Tokens come from one counter that starts at 0x1000. A code
 * buffer takes a range sized to its bytecode so that offsets inside it resolve back to instruction
 * words. Each resolve re-checks that its target still exists, and Debug_ResetHandles empties every
 * map and restarts the counter.
 */
#include "Files/Debug/Debug_Packet.h"

#include <map>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/RValue.h"
#include "Files/Code/VM_Buffer.h"
#include "Files/Code/VM_Exec.h"
#include "Files/Object/Object_Base.h"
#include "Files/Support/DS_Grid.h"
#include "Files/Support/DS_List.h"
#include "Files/Support/DS_Map.h"
#include "Files/Support/DS_Priority.h"
#include "Files/Support/DS_Queue.h"
#include "Files/Support/DS_Stack.h"
#include "Files/Support/DS_Values.h"
#include "Files/Variable/Variable_List.h"

// --- Writing ---------------------------------------------------------------------------------

void Debug_PutBytes(IBuffer* buffer, const void* data, int32_t n)
{
    // A zero or negative count writes nothing, which lets Debug_PutPadding pass a pad of 0.
    if (n <= 0) return;
    // The end is computed in 64 bits so that position plus n cannot overflow int32 before it is
    // compared.
    const int64_t end = int64_t(buffer->m_Position) + n;
    // Only eBuffer_Grow buffers are resized here; any other kind goes straight to WriteRaw.
    if (end > buffer->m_Size && buffer->m_Kind == eBuffer_Grow) {
        // Doubling keeps a large reply linear; the buffer's own growth would
        // grow it to the exact size at every item.
        int64_t size = buffer->m_Size > 0 ? buffer->m_Size : 1024;
        while (size < end) size *= 2;
        // For example, a size of 1024 and an end of 5000 give 2048, then 4096, then 8192. If
        // doubling passes BUFFER_MAX_SIZE, the size falls back to exactly end. If end itself is
        // past the maximum, no resize is made.
        if (size > BUFFER_MAX_SIZE) size = end;
        if (end <= BUFFER_MAX_SIZE) buffer->Resize(int32_t(size));
    }
    buffer->WriteRaw(data, 1, n);
}

void Debug_PutString(IBuffer* buffer, const char* text)
{
    if (!text) text = "<null>";
    // The count includes the NUL, so "abc" goes out as u32 4 followed by the 4 bytes.
    const size_t n = strlen(text) + 1;
    Debug_PutU32(buffer, uint32_t(n));
    Debug_PutBytes(buffer, text, int32_t(n));
}

void Debug_PutPadding(IBuffer* buffer, int32_t n)
{
    static const uint8_t zeros[4] = {0, 0, 0, 0};
    // For n = 5 the pad is (4 - 1) & 3 = 3. For n = 8 it is (4 - 0) & 3 = 0.
    const int32_t pad = (4 - (n & 3)) & 3;
    Debug_PutBytes(buffer, zeros, pad);
}

int32_t Debug_BeginCount(IBuffer* buffer)
{
    // The position is taken before the placeholder is written, so Debug_EndCount patches exactly
    // these 4 bytes.
    const int32_t at = buffer->m_Position;
    Debug_PutU32(buffer, 0);
    return at;
}

void Debug_EndCount(IBuffer* buffer, int32_t at, uint32_t count)
{
    // A slot that is not inside the written size is left alone. The memcpy does not move the
    // buffer's position.
    if (at < 0 || int64_t(at) + 4 > buffer->m_Size) return;
    memcpy(buffer->m_pData + at, &count, 4);
}

// --- Reading ---------------------------------------------------------------------------------

bool DebugRequest::Take(void* out, int32_t n)
{
    // A short read zero-fills out so that callers see 0 rather than uninitialised bytes. It also
    // jumps to the end, so every later read is short too.
    if (n > m_length - m_pos) {
        memset(out, 0, size_t(n));
        m_pos = m_length;
        m_short = true;
        return false;
    }
    memcpy(out, m_data + m_pos, size_t(n));
    m_pos += n;
    return true;
}

uint32_t DebugRequest::U32()
{
    uint32_t v;
    Take(&v, 4);
    return v;
}

uint64_t DebugRequest::U64()
{
    uint64_t v;
    Take(&v, 8);
    return v;
}

double DebugRequest::F64()
{
    double v;
    Take(&v, 8);
    return v;
}

std::string DebugRequest::CountedBytes()
{
    const uint32_t count = U32();
    int64_t n = count;
    // A count larger than the rest is clamped. For example, a count of 10 with 6 bytes left takes
    // 6 bytes and marks the request short.
    if (n > Left()) {
        n = Left();
        m_short = true;
    }
    std::string out(reinterpret_cast<const char*>(m_data + m_pos), size_t(n));
    m_pos += int32_t(n);
    return out;
}

std::string DebugRequest::Counted()
{
    std::string bytes = CountedBytes();
    const size_t nul = bytes.find('\0');
    // Only the text before the first NUL is kept; CountedBytes keeps the whole run.
    if (nul != std::string::npos) bytes.resize(nul);
    return bytes;
}

void DebugRequest::Skip(int32_t n)
{
    // A negative skip is ignored and does not set the short flag.
    if (n < 0) return;
    if (n > Left()) {
        m_pos = m_length;
        m_short = true;
        return;
    }
    m_pos += n;
}

int32_t DebugRequest::Count(int32_t unit)
{
    const int32_t n = S32();
    if (n <= 0) return 0;
    // For example, 5 items of unit 8 with 20 bytes left are cut to 2. A unit of 0 or less bounds
    // the count by the bytes left.
    const int32_t most = unit > 0 ? Left() / unit : Left();
    return n < most ? n : most;
}

// --- Handles ---------------------------------------------------------------------------------

namespace {

// One issued token. kind says which resolve may accept it, and object is the identity it was made
// for.
struct HandleEntry {
    int kind;
    const void* object;
    int32_t size;        // code: bytes covered
    int32_t tableIndex;  // object: its object-table index when the token was made
};

struct HandleTable {
    // Tokens start at 0x1000, so 0 stays free as the answer for null or bad input.
    uint64_t next = 0x1000;
    // There is one map per handle kind (indexes 0 to 4), so the same pointer can hold a different
    // token under each kind.
    std::unordered_map<const void*, uint64_t> byObject[5];
    std::unordered_map<uint64_t, HandleEntry> byToken;
    // This map is ordered so that upper_bound can find the range holding a breakpoint address.
    std::map<uint64_t, HandleEntry> codeRanges;  // base token -> code
};

HandleTable& Handles()
{
    static HandleTable table;
    return table;
}

// Every value the runner can reach, offered to `visit` (which answers true to
// stop the walk): the slots, slot maps and variable lists of every object of
// the object table (instances, the globals, locals and script objects), the
// items of every data structure, and the arguments of every active bytecode
// frame.
template <class Visit>
bool ForEachRootValue(Visit&& visit)
{
    const int32_t capacity = ObjectTable_Capacity();
    for (int32_t i = 0; i < capacity; ++i) {
        QKObjectBase* o = ObjectTable_Get(i);
        if (!o) continue;
        if (o->slots)
            for (int32_t s = 0; s < o->slot_count; ++s)
                if (visit(&o->slots[s])) return true;
        if (SlotMap* map = o->slot_map)
            for (int32_t e = 0; e < map->capacity; ++e)
                if (map->entries[e].hash != 0 && visit(map->entries[e].value)) return true;
        if (CVariableList* list = o->variables)
            for (RVariable* head : list->m_buckets)
                for (RVariable* r = head; r; r = r->m_pNext)
                    if (visit(&r->m_key) || visit(&r->m_value)) return true;
    }
    for (int32_t id = 0; id < g_DsListPool.count; ++id)
        if (CDS_List* l = g_DsListPool.slots[id])
            for (int32_t i = 0; i < l->m_count; ++i)
                if (visit(&l->m_pSlots[i])) return true;
    for (int32_t id = 0; id < g_DsMapPool.count; ++id)
        if (CDS_Map* m = g_DsMapPool.slots[id])
            for (CDS_MapNode* n = m->FirstNode(); n; n = m->NextNode(n))
                if (visit(&n->m_key) || visit(&n->m_value)) return true;
    for (int32_t id = 0; id < g_DsStackPool.count; ++id)
        if (CDS_Stack* s = g_DsStackPool.slots[id])
            for (int32_t i = 0; i < s->m_count; ++i)
                if (visit(&s->m_pSlots[i])) return true;
    for (int32_t id = 0; id < g_DsQueuePool.count; ++id)
        if (CDS_Queue* q = g_DsQueuePool.slots[id])
            for (int32_t i = q->m_head; i < q->m_tail; ++i)
                if (visit(&q->m_pSlots[i])) return true;
    for (int32_t id = 0; id < g_DsGridPool.count; ++id)
        if (CDS_Grid* g = g_DsGridPool.slots[id])
            for (int64_t i = 0; g->m_pGrid && i < int64_t(g->m_Width) * g->m_Height; ++i)
                if (visit(&g->m_pGrid[i])) return true;
    for (int32_t id = 0; id < g_DsPriorityPool.count; ++id)
        if (CDS_Priority* p = g_DsPriorityPool.slots[id])
            for (int32_t i = 0; i < p->m_count; ++i)
                if (visit(&p->m_pValues[i]) || visit(&p->m_pPriorities[i])) return true;
    for (int i = 0; g_pCurrentArguments && i < g_CurrentArgumentCount; ++i)
        if (visit(&g_pCurrentArguments[i])) return true;
    for (const VMExec* run = g_pVMCurrentRun; run; run = run->pPrev) {
        VMCallerFrame frames[64];
        // At most 64 caller frames of each run have their arguments offered.
        const int n = VM_GetCallerFrames(run, frames, 64);
        for (int f = 0; f < n; ++f)
            for (int i = 0; frames[f].args && i < frames[f].argc; ++i)
                if (visit(&frames[f].args[i])) return true;
    }
    return false;
}

// Whether the array is still held by a value the runner can reach (directly
// or inside other arrays).
bool ArrayIsLive(const RefArray* target)
{
    // The seen set keeps arrays that hold each other from being queued again, so the walk ends.
    std::unordered_set<const RefArray*> seen;
    std::vector<const RefArray*> pending;
    auto visit = [&](const RValue* v) {
        if ((v->kind & KIND_MASK) != VALUE_ARRAY || !v->pRefArray) return false;
        if (v->pRefArray == target) return true;
        if (seen.insert(v->pRefArray).second) pending.push_back(v->pRefArray);
        return false;
    };
    // The roots are scanned first; arrays found there are then opened one by one to search nested
    // arrays.
    if (ForEachRootValue(visit)) return true;
    while (!pending.empty()) {
        const RefArray* a = pending.back();
        pending.pop_back();
        for (int32_t r = 0; a->m_rows && r < a->m_rowCount; ++r)
            for (int32_t c = 0; c < a->m_rows[r].length; ++c)
                if (visit(&a->m_rows[r].items[c])) return true;
    }
    return false;
}

}  // namespace

uint64_t Debug_Handle(int kind, const void* object, int32_t size)
{
    // A valid kind is 0 to 4 (up to DEBUG_HANDLE_TABLE); any other kind, or null, gives 0.
    if (!object || kind < 0 || kind > DEBUG_HANDLE_TABLE) return 0;
    HandleTable& t = Handles();
    auto found = t.byObject[kind].find(object);
    if (found != t.byObject[kind].end()) {
        // A code buffer may have grown since (never happens to a code entry,
        // which keeps its bytecode): the range follows the larger size.
        if (kind == DEBUG_HANDLE_CODE) {
            auto range = t.codeRanges.find(found->second);
            // A code token is reused only while the new size fits the recorded range. A larger
            // size gets a fresh range, and byObject then points to the new token, while the old
            // token stays resolvable.
            if (range != t.codeRanges.end() && size <= range->second.size) return found->second;
        } else {
            return found->second;
        }
    }
    const uint64_t token = t.next;
    HandleEntry entry{kind, object, size, -1};
    // The table index is recorded so that Debug_ResolveObject can check that the slot still holds
    // this same object.
    if (kind == DEBUG_HANDLE_OBJECT) entry.tableIndex = static_cast<const QKObjectBase*>(object)->table_index;
    if (kind == DEBUG_HANDLE_CODE) {
        // The range covers every byte of the code and its end; the next token
        // starts on a fresh 16-byte boundary past it.
        t.next += (uint64_t(size > 0 ? size : 0) + 16 + 15) & ~uint64_t(15);
        t.codeRanges[token] = entry;
    } else {
        // Other kinds step by 16, keeping every base token 16-aligned.
        t.next += 16;
    }
    t.byObject[kind][object] = token;
    t.byToken[token] = entry;
    return token;
}

uint64_t Debug_BufferHandle(const VMBuffer* buffer)
{
    if (!buffer || !buffer->m_pCode) return 0;
    return Debug_Handle(DEBUG_HANDLE_CODE, buffer->m_pCode, buffer->m_size);
}

uint64_t Debug_CodeEntryHandle(const CCode* code) { return code ? Debug_BufferHandle(code->m_pVM) : 0; }

RefArray* Debug_ResolveArray(uint64_t token)
{
    HandleTable& t = Handles();
    auto it = t.byToken.find(token);
    if (it == t.byToken.end() || it->second.kind != DEBUG_HANDLE_ARRAY) return nullptr;
    const RefArray* a = static_cast<const RefArray*>(it->second.object);
    // Each array resolve walks every reachable value, so its cost grows with the runner's data.
    return ArrayIsLive(a) ? const_cast<RefArray*>(a) : nullptr;
}

QKObjectBase* Debug_ResolveObject(uint64_t token)
{
    HandleTable& t = Handles();
    auto it = t.byToken.find(token);
    if (it == t.byToken.end() || it->second.kind != DEBUG_HANDLE_OBJECT) return nullptr;
    QKObjectBase* o = ObjectTable_Get(it->second.tableIndex);
    // An empty slot, or a different object now at that index, resolves to null.
    return o == it->second.object ? o : nullptr;
}

uint8_t* Debug_ResolveCodeAddress(uint64_t address)
{
    HandleTable& t = Handles();
    // Stepping back from upper_bound gives the greatest base at or below the address. For example,
    // base 0x1000 and address 0x1008 give offset 8.
    auto it = t.codeRanges.upper_bound(address);
    if (it == t.codeRanges.begin()) return nullptr;
    --it;
    const uint64_t offset = address - it->first;
    // The offset must lie inside the range and fall on a 4-byte word.
    if (offset >= uint64_t(it->second.size) || offset % 4 != 0) return nullptr;
    // Only the bytecode of a code entry that still exists takes breakpoints.
    for (CCode* c = Code_GetFirst(); c; c = c->m_pNext) {
        VMBuffer* vm = c->m_pVM;
        if (!vm || vm->m_pCode != it->second.object) continue;
        // The buffer is prepared before m_runSize and m_pIndexes are read.
        VM_PrepareBuffer(vm);
        const int32_t at = int32_t(offset);
        if (at >= vm->m_runSize) return nullptr;
        if (at != 0 && vm->m_pIndexes[at / 4] == 0) return nullptr;  // inside an operand
        return vm->m_pCode + at;
    }
    return nullptr;
}

void Debug_ResetHandles()
{
    HandleTable& t = Handles();
    for (auto& m : t.byObject) m.clear();
    t.byToken.clear();
    t.codeRanges.clear();
    // After a reset, tokens issued earlier resolve to nothing, and the numbers start over from
    // 0x1000.
    t.next = 0x1000;
}

void Debug_WriteString(IBuffer* buffer, const char* text) { Debug_PutString(buffer, text); }
