#pragma once
// Code entries and the link between the runner and the compiled game.
//
// The game's scripts, object events, timeline moments and creation code are
// compiled ahead of time into native functions.  The compiled game (the real
// one in game/, or a test game) hands them to the runner through a link
// descriptor; the runner never links against a game library.  The game
// registers the function that fills its descriptor before the runner loads:
//
//     void LinkDescriptor_Fill(LinkDescriptor* d);   // defined by the game
//     ...
//     Code_Link_SetProvider(LinkDescriptor_Fill);    // in main, before start-up
//
// Start-up then calls Code_Link_Load (descriptor filled, stack-trace head
// taken over), reads the game data, and after the chunk walk calls
// Code_Link_ResolveNames, which writes every name record's id.  The compiled
// code reads the id of its record at each use: a variable id for the variable
// accessors, a function id for the built-in call bridge.

#include <cstddef>
#include <cstdint>

#include "Files/Code/Code_Error.h"
#include "Files/Code/RValue.h"

class CInstance;
class VMBuffer;

// ---------------------------------------------------------------------------
// Compiled functions and the link descriptor

// An object event, timeline moment or creation code function.
typedef void (*CompiledEventFn)(CInstance* self, CInstance* other);
// A script: the arguments are argc pointers to values; returns `result`.
typedef RValue* (*CompiledScriptFn)(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args);

// One entry of the compiled code table, in code-entry order.  `function` holds
// a CompiledEventFn or a CompiledScriptFn; make entries with the two macros
// below, which check the signature.
struct CompiledCodeEntry {
    const char* name;  // e.g. "qvl_Script_scr_fadekill", "qvl_Object_obj_char_Step_0"
    void (*function)();
};

#define COMPILED_EVENT(name, fn) \
    CompiledCodeEntry { (name), reinterpret_cast<void (*)()>(static_cast<CompiledEventFn>(fn)) }
#define COMPILED_SCRIPT(name, fn) \
    CompiledCodeEntry { (name), reinterpret_cast<void (*)()>(static_cast<CompiledScriptFn>(fn)) }

inline CompiledEventFn CompiledCode_EventFunction(const CompiledCodeEntry* e)
{
    return reinterpret_cast<CompiledEventFn>(e->function);
}
inline CompiledScriptFn CompiledCode_ScriptFunction(const CompiledCodeEntry* e)
{
    return reinterpret_cast<CompiledScriptFn>(e->function);
}

// A name the compiled code uses, with the id the runner gives it.
struct LinkNameRecord {
    const char* name;
    int32_t id;
};

// The nine words through which the compiled game hands itself over.
struct LinkDescriptor {
    const uint8_t* gameData;               // 0: game data linked into the executable, or null
    uintptr_t gameDataSize;                // 1: its size in bytes
    intptr_t globalSlotCount;              // 2: global variable slots the compiled game uses
    intptr_t instanceSlotCount;            // 3: instance variable slots
    intptr_t codeCount;                    // 4: entries of the compiled code table
    LinkNameRecord* const* variableNames;  // 5: ended by a null pointer
    LinkNameRecord* const* functionNames;  // 6: ended by a null pointer
    const CompiledCodeEntry* codeTable;    // 7: codeCount entries
    StackTraceNode** stackTraceHead;       // 8: the game's stack-trace head
};
static_assert(sizeof(LinkDescriptor) == 9 * sizeof(void*), "nine pointer-sized words");

typedef void (*LinkDescriptorFillFn)(LinkDescriptor* descriptor);

// The game's fill function; the runner calls it from Code_Link_Load.
void Code_Link_SetProvider(LinkDescriptorFillFn fill);

// Allocates and fills the descriptor, takes the compiled code table and makes
// the game's stack-trace head the runner's.  Null (with a console message)
// when no game is linked or its descriptor is unusable.
const LinkDescriptor* Code_Link_Load();
// The loaded descriptor, or null.
const LinkDescriptor* Code_Link_Get();
// After the game data's chunks are read: every variable-name record gets
// Code_Variable_Find (a built-in index, or 100000 + a user slot, appended when
// new); every function-name record gets Code_Function_Find (-1 when unknown,
// silently).
void Code_Link_ResolveNames();
// Frees the descriptor and gives the stack-trace head back to the runner.
void Code_Link_Free();
// Entry `index` of the compiled code table, or null outside it.
const CompiledCodeEntry* Code_Link_GetCompiled(int index);
int Code_Link_GetCompiledCount();

// ---------------------------------------------------------------------------
// Code entries

// Compiled-code mode: every code entry takes its function from the compiled
// code table by its index.  Always on in this runner; off only for bytecode.
extern bool g_CompiledCodeMode;
// The number of code entries of the game (the compiled table's size until the
// code chunk gives its own count).
extern int g_CodeEntryCount;
// Set by the code loader when the game data's script and event records carry
// code indexes rather than texts (they always do in compiled-code mode).
extern bool g_RecordsCarryCodeIndexes;
inline bool Code_RecordsCarryCodeIndexes() { return g_CompiledCodeMode || g_RecordsCarryCodeIndexes; }

// What the code loader knows of one code entry of the game data (bytecode
// mode).  Pointers point into the loaded game data.
struct CodeEntryBytecode {
    const char* name;
    const char* text;         // source text, may be null
    const uint8_t* code;      // first bytecode byte
    int32_t length;           // bytes of bytecode
    uint16_t localsCount;
    uint16_t argsCount;
    int32_t extraWord;        // the word after the bytecode offset (0: starts its buffer)
    const uint8_t* debugPairs;  // the entry's debug table pairs, or null
    int32_t debugWordCount;
};
// The code loader's table of entries; false for an index it does not have.
typedef bool (*CodeEntrySourceFn)(int index, CodeEntryBytecode* out);
void Code_SetBytecodeSource(CodeEntrySourceFn source);
bool Code_HasBytecode();

constexpr uint8_t CODE_KIND_CODE = 1;

class CCode {
public:
    // Compiled mode: the compiled table's entry at `index` (none outside the
    // table).  Bytecode mode: the loader's entry, or an empty entry.  Every
    // entry with an index of 0 or more joins the global list.
    explicit CCode(int index, uint8_t kind = CODE_KIND_CODE);
    virtual ~CCode();
    CCode(const CCode&) = delete;
    CCode& operator=(const CCode&) = delete;
    // Code entries come from the memory manager like the runner's other records.
    static void* operator new(size_t size);
    static void operator delete(void* block);

    CCode* m_pNext = nullptr;  // global list, newest first
    uint8_t m_kind;
    const char* m_pName = nullptr;
    const char* m_pText = "";
    const CompiledCodeEntry* m_pCompiled = nullptr;  // compiled mode
    VMBuffer* m_pVM = nullptr;                       // bytecode mode, owned
    VMBuffer* m_pVMDebugInfo = nullptr;              // owned
    int32_t m_localsCount = 0;
    int32_t m_argsCount = 0;
    int32_t m_extraWord = 0;
    int32_t m_index;

    // The event function to call, or null when this entry has none.
    CompiledEventFn EventFunction() const
    {
        return m_pCompiled && m_pCompiled->function ? CompiledCode_EventFunction(m_pCompiled) : nullptr;
    }
};

CCode* Code_GetFirst();
int Code_GetCount();

// Runs a code entry: its compiled function with (self, other), else its
// bytecode through the engine, else nothing.  Clears the run-failed flag
// first.  Returns true.
bool Code_RunEntry(CInstance* self, CInstance* other, CCode* code, RValue* result, int flag);
// For events (flag 1), creation code and script preparation.
bool Code_Run(CInstance* self, CInstance* other, CCode* code, RValue* result, int flag);
// For script calls (flag true when there is a self instance).
bool Code_RunScript(CInstance* self, CInstance* other, CCode* code, RValue* result, int flag);

// The creation code list (room and instance creation code): list index ->
// CCode, null entries allowed.
int CodeList_Add(int codeIndex, uint8_t kind = CODE_KIND_CODE);
CCode* CodeList_Get(int listIndex);
int CodeList_Count();
void CodeList_Clear();

// Shutdown step of the code module: the creation code list and the link.
void Code_Main_Free();

// ---------------------------------------------------------------------------
// Local copies of a compiled script's arguments, so that the script may assign
// to its arguments without touching the caller's values.

struct LocalArguments {
    int32_t count;
    RValue** args;
};

// Copies each argument into storage[i] (copy rule of values) and points
// pointers[i] at the copy.
void LocalArguments_Init(LocalArguments* record, int count, RValue** args, RValue* storage, RValue** pointers);
// Releases every copy (each becomes undefined).
void LocalArguments_Free(LocalArguments* record);

// The scope form compiled scripts use:
//     LocalArgumentsScope locals(argc, args);   // then locals.record.args[i]
// Up to kInline arguments live in the scope itself.
class LocalArgumentsScope {
public:
    static constexpr int kInline = 16;
    LocalArgumentsScope(int count, RValue** args);
    ~LocalArgumentsScope();
    LocalArgumentsScope(const LocalArgumentsScope&) = delete;
    LocalArgumentsScope& operator=(const LocalArgumentsScope&) = delete;

    LocalArguments record;

private:
    RValue m_inlineValues[kInline];
    RValue* m_inlinePointers[kInline];
    RValue* m_heapValues = nullptr;
    RValue** m_heapPointers = nullptr;
};
