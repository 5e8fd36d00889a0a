/*
 * Links the compiled game and manages code entries. Code_Link_Load asks the installed provider to
 * fill a link descriptor, checks its counts and adopts the game's stack-trace head.
 * Code_Link_ResolveNames then gives each variable and function name record its id, and
 * Code_Link_Free undoes the head swap. A CCode takes its body from the link table in compiled mode
 * or from the bytecode source otherwise, and joins a global chain when its index is non-negative.
 * Creation code is kept by position in a growable list, and Code_RunEntry runs an entry as a
 * compiled event function or through the bytecode engine.
 */
#include "Files/Code/Code_Main.h"

#include <cstring>

#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Code/Console.h"
#include "Files/Code/VM_Exec.h"
#include "Files/State/Profiler_Hooks.h"
#include "Platform/MemoryManager.h"

bool g_CompiledCodeMode = true;
// Number of entries in the linked code table; it bounds bytecode lookups in CCode and sets the
// creation list's first size.
int g_CodeEntryCount = 0;
bool g_RecordsCarryCodeIndexes = false;

namespace {
LinkDescriptorFillFn g_linkProvider = nullptr;
LinkDescriptor* g_pLink = nullptr;
// The stack-trace head the runner used before the game's took over.
StackTraceNode** g_ppRunnerStackTraceHead = nullptr;

CodeEntrySourceFn g_bytecodeSource = nullptr;

// Head of the chain of every CCode with a non-negative index, newest first; g_codeCount tracks its
// length.
CCode* g_pFirstCode = nullptr;
int g_codeCount = 0;

// Creation code by list position; slots may hold null.
CCode** g_codeList = nullptr;
int g_codeListCount = 0;
int g_codeListCapacity = 0;
// An empty list grows to at least this many entries, so that a game without
// code entries can still add creation code (growing to the number of code
// entries alone would leave it unable to grow, answering position 0 for an
// entry it never stored).
constexpr int kCodeListMinimum = 16;
}  // namespace

// ---------------------------------------------------------------------------
// The link

void Code_Link_SetProvider(LinkDescriptorFillFn fill) { g_linkProvider = fill; }

const LinkDescriptor* Code_Link_Load()
{
    // Loading again first drops the previous descriptor, which also restores the runner's
    // stack-trace head.
    Code_Link_Free();
    if (!g_linkProvider) {
        gMainConsole->Output("Code_Link_Load: no compiled game is linked\n");
        return nullptr;
    }
    LinkDescriptor* d = static_cast<LinkDescriptor*>(MEM_ALLOC(sizeof(LinkDescriptor), true));
    g_linkProvider(d);
    // A count above 0x7FFFFFFF would not fit the int copies below, and a positive count needs a
    // table.
    if (d->codeCount < 0 || d->codeCount > 0x7FFFFFFF || (d->codeCount > 0 && !d->codeTable)) {
        gMainConsole->Output("Code_Link_Load: the compiled code table is not usable (%lld entries at %p)\n",
                             static_cast<long long>(d->codeCount), static_cast<const void*>(d->codeTable));
        MEM_FREE(d);
        return nullptr;
    }
    if (d->globalSlotCount < 0 || d->instanceSlotCount < 0) {
        gMainConsole->Output("Code_Link_Load: negative variable slot counts (%lld, %lld)\n",
                             static_cast<long long>(d->globalSlotCount),
                             static_cast<long long>(d->instanceSlotCount));
        MEM_FREE(d);
        return nullptr;
    }
    g_pLink = d;
    g_CodeEntryCount = int(d->codeCount);
    // Only a game that names its own head takes over the trace. The runner's pointer is saved so
    // that Code_Link_Free can put it back, and StackTraceScope objects then link into the game's
    // chain.
    if (d->stackTraceHead) {
        g_ppRunnerStackTraceHead = g_ppStackTraceHead;
        g_ppStackTraceHead = d->stackTraceHead;
    }
    return d;
}

const LinkDescriptor* Code_Link_Get() { return g_pLink; }

void Code_Link_ResolveNames()
{
    if (!g_pLink) return;
    // Both tables are arrays of record pointers ended by a null pointer; either table may be
    // absent.
    if (LinkNameRecord* const* table = g_pLink->variableNames) {
        for (int i = 0; table[i]; ++i) {
            LinkNameRecord* r = table[i];
            if (!r->name) {
                gMainConsole->Output("Code_Link_ResolveNames: variable record %d has no name\n", i);
                r->id = -1;
                continue;
            }
            r->id = Code_Variable_Find(r->name);
        }
    }
    if (LinkNameRecord* const* table = g_pLink->functionNames) {
        for (int i = 0; table[i]; ++i) {
            int id = -1;
            // Code_Function_Find leaves -1 for a null, empty or unknown name, so every function
            // record ends up with an id.
            Code_Function_Find(table[i]->name, &id);
            table[i]->id = id;
        }
    }
}

void Code_Link_Free()
{
    if (!g_pLink) return;
    if (g_ppRunnerStackTraceHead) {
        g_ppStackTraceHead = g_ppRunnerStackTraceHead;
        g_ppRunnerStackTraceHead = nullptr;
    }
    MEM_FREE(g_pLink);
    g_pLink = nullptr;
}

const CompiledCodeEntry* Code_Link_GetCompiled(int index)
{
    if (!g_pLink || index < 0 || index >= g_pLink->codeCount) return nullptr;
    return &g_pLink->codeTable[index];
}

int Code_Link_GetCompiledCount() { return g_pLink ? int(g_pLink->codeCount) : 0; }

// ---------------------------------------------------------------------------
// Code entries

void Code_SetBytecodeSource(CodeEntrySourceFn source) { g_bytecodeSource = source; }
bool Code_HasBytecode() { return g_bytecodeSource != nullptr; }

CCode::CCode(int index, uint8_t kind) : m_kind(kind), m_index(index)
{
    // In compiled mode the body is found by index in the link table; an index outside it leaves
    // the entry without compiled code or name.
    if (g_CompiledCodeMode) {
        m_pCompiled = Code_Link_GetCompiled(index);
        if (m_pCompiled) m_pName = m_pCompiled->name;
    } else if (index >= 0 && index < g_CodeEntryCount && g_bytecodeSource) {
        CodeEntryBytecode e{};
        if (g_bytecodeSource(index, &e)) {
            m_pName = e.name;
            m_pText = e.text ? e.text : "";
            m_localsCount = e.localsCount;
            m_argsCount = e.argsCount;
            m_extraWord = e.extraWord;
            // A missing code block gives a zero-length buffer, which Code_RunEntry skips.
            m_pVM = new VMBuffer(e.code, e.code && e.length > 0 ? e.length : 0, e.localsCount, e.argsCount);
            if (e.debugPairs && e.debugWordCount > 0)
                m_pVMDebugInfo = new VMBuffer(e.debugPairs, 4 * e.debugWordCount, 0, 0);
        }
    }
    // Negative indexes stay off the global chain, and the destructor checks the same condition
    // before unlinking.
    if (index >= 0) {
        m_pNext = g_pFirstCode;
        g_pFirstCode = this;
        ++g_codeCount;
    }
}

// CCode objects come from the memory manager rather than the global heap.
void* CCode::operator new(size_t size) { return MEM_ALLOC(size, true); }
void CCode::operator delete(void* block) { MEM_FREE(block); }

CCode::~CCode()
{
    if (m_index >= 0) {
        for (CCode** link = &g_pFirstCode; *link; link = &(*link)->m_pNext) {
            if (*link == this) {
                *link = m_pNext;
                --g_codeCount;
                break;
            }
        }
    }
    delete m_pVM;
    delete m_pVMDebugInfo;
}

CCode* Code_GetFirst() { return g_pFirstCode; }
int Code_GetCount() { return g_codeCount; }

bool Code_RunEntry(CInstance* self, CInstance* other, CCode* code, RValue* result, int flag)
{
    // The failed flag is cleared before each run so the caller sees only errors raised by this
    // entry. A null entry runs nothing and still answers true.
    g_RunFailed = false;
    if (!code) return true;
    // A compiled event function wins over bytecode; the result and flag reach only the bytecode
    // engine.
    if (CompiledEventFn fn = code->EventFunction()) {
        fn(self, other);
    } else if (code->m_pVM && code->m_pVM->m_size > 0) {
        bool profiling = Profiler_Active;
        // Profiler samples are tagged with kind 1 and the entry's index. The active flag is read
        // once, so each begin is paired with its end.
        if (profiling) Profiler_BeginSample(1, code->m_index);
        VM_Execute(code, self, other, result, nullptr, 0, nullptr, flag != 0, nullptr);
        if (profiling) Profiler_EndSample();
    }
    return true;
}

bool Code_Run(CInstance* self, CInstance* other, CCode* code, RValue* result, int flag)
{
    // Same as Code_RunScript; both always answer true.
    Code_RunEntry(self, other, code, result, flag);
    return true;
}

bool Code_RunScript(CInstance* self, CInstance* other, CCode* code, RValue* result, int flag)
{
    Code_RunEntry(self, other, code, result, flag);
    return true;
}

// ---------------------------------------------------------------------------
// Creation code list

int CodeList_Add(int codeIndex, uint8_t kind)
{
    if (g_codeListCount >= g_codeListCapacity) {
        // The first growth sizes the list to the number of code entries; later ones add half
        // again, rounded up; never under 16. With no entries, 0 goes to 16, then 24, then 36.
        int capacity = g_codeListCapacity == 0 ? g_CodeEntryCount : (g_codeListCapacity * 3 + 1) / 2;
        if (capacity < kCodeListMinimum) capacity = kCodeListMinimum;
        MEM_RESIZE(&g_codeList, size_t(capacity) * sizeof(CCode*));
        g_codeListCapacity = capacity;
    }
    CCode* code = nullptr;
    // Index -1, or bytecode mode with no source, stores a null slot, which still takes a position;
    // the returned position is the one CodeList_Get reads.
    if (codeIndex != -1 && (g_CompiledCodeMode || Code_HasBytecode())) code = new CCode(codeIndex, kind);
    g_codeList[g_codeListCount] = code;
    return g_codeListCount++;
}

CCode* CodeList_Get(int listIndex)
{
    if (listIndex < 0 || listIndex >= g_codeListCount) return nullptr;
    return g_codeList[listIndex];
}

int CodeList_Count() { return g_codeListCount; }

void CodeList_Clear()
{
    // Deleting a null slot does nothing; each deletion also unlinks the entry from the global
    // chain.
    for (int i = 0; i < g_codeListCount; ++i) delete g_codeList[i];
    MEM_FREE(g_codeList);
    g_codeList = nullptr;
    g_codeListCount = 0;
    g_codeListCapacity = 0;
}

void Code_Main_Free()
{
    // The list goes before the link, so no entry outlives the link its compiled pointer and name
    // come from.
    CodeList_Clear();
    Code_Link_Free();
}

// ---------------------------------------------------------------------------
// Local arguments

void LocalArguments_Init(LocalArguments* record, int count, RValue** args, RValue* storage, RValue** pointers)
{
    // A negative count is treated as none; the caller's storage and pointer arrays must hold count
    // elements.
    if (count < 0) count = 0;
    for (int i = 0; i < count; ++i) {
        // A null argument array or a null argument gives undefined, so every slot is written.
        if (args && args[i]) {
            RValue_Copy(&storage[i], args[i]);
        } else {
            storage[i] = RValue_MakeUndefined();
        }
        pointers[i] = &storage[i];
    }
    record->count = count;
    record->args = pointers;
}

void LocalArguments_Free(LocalArguments* record)
{
    // Releases each value through the pointers Init set up into the storage.
    for (int i = 0; i < record->count; ++i) RValue_Release(record->args[i]);
}

LocalArgumentsScope::LocalArgumentsScope(int count, RValue** args)
{
    if (count < 0) count = 0;
    RValue* values = m_inlineValues;
    RValue** pointers = m_inlinePointers;
    // Up to kInline arguments use the arrays inside the scope; more are allocated here and freed
    // in the destructor.
    if (count > kInline) {
        m_heapValues = static_cast<RValue*>(MEM_ALLOC(size_t(count) * sizeof(RValue), false));
        m_heapPointers = static_cast<RValue**>(MEM_ALLOC(size_t(count) * sizeof(RValue*), false));
        values = m_heapValues;
        pointers = m_heapPointers;
    }
    LocalArguments_Init(&record, count, args, values, pointers);
}

LocalArgumentsScope::~LocalArgumentsScope()
{
    // Values are released before their heap storage is freed.
    LocalArguments_Free(&record);
    if (m_heapValues) {
        MEM_FREE(m_heapValues);
        MEM_FREE(m_heapPointers);
    }
}
