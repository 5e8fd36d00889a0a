/*
 * Keeps the game's scripts in two parallel arrays, one CScript and one owned name per slot. They
 * are filled from the game data's script chunk (or the legacy stream form), and the recorded extra
 * entries go into the slots after the chunk's. Script_Prepare binds each script to its compiled
 * function or bytecode and runs the global initialisation codes read from the GLOB chunk.
 * Script_Execute calls a script by slot index while swapping the current-argument globals. Extra
 * entries must be recorded before Script_Load reads the chunk, and Script_Prepare must follow both
 * loads.
 */
#include "Files/Script/Script_Main.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/Console.h"
#include "Files/Code/VM_Exec.h"
#include "Files/State/Runner_Globals.h"
#include "Files/Script/Script_Class.h"
#include "Files/Support/CStream.h"
#include "Files/Variable/Variable_Global.h"
#include "Platform/MemoryManager.h"

namespace {
// g_scripts[i] and g_names[i] belong to one slot. Each script's m_pName points at g_names[i], so a
// name is freed only when the table is cleared.
CScript** g_scripts = nullptr;
char** g_names = nullptr;
int g_count = 0;

// An extra entry owns its copy of the name, and Script_Load copies it again for the table. The
// list survives Script_Clear, so it is added again on every load.
struct ExtraEntry {
    char* name;
    int32_t codeIndex;
    intptr_t word;
};
std::vector<ExtraEntry> g_extras;

std::vector<int32_t> g_globalInit;

// A compiled call with up to this many arguments builds its pointer array on the stack; more
// arguments take a memory-manager block.
constexpr int kInlineArguments = 16;

}  // namespace

void Script_Clear()
{
    // Extra entries and the global initialisation list are kept, so a later Script_Load sees the
    // same extras.
    for (int i = 0; i < g_count; ++i) {
        delete g_scripts[i];
        MEM_FREE(g_names[i]);
    }
    MEM_FREE(g_scripts);
    MEM_FREE(g_names);
    g_scripts = nullptr;
    g_names = nullptr;
    g_count = 0;
}

void Script_FreeAll()
{
    Script_Clear();
    Script_ClearExtraEntries();
    g_globalInit.clear();
}

void Script_AddExtraEntry(const char* name, int32_t codeIndex, intptr_t word)
{
    // A null name is stored as an empty string.
    g_extras.push_back(ExtraEntry{String_Duplicate(name ? name : ""), codeIndex, word});
}

void Script_ClearExtraEntries()
{
    for (ExtraEntry& e : g_extras) MEM_FREE(e.name);
    g_extras.clear();
}

bool Script_Load(const uint8_t* payload, size_t size, const GameDataSpan& data)
{
    Script_Clear();
    // Every failure logs its reason and clears the table, so a failed load never leaves a partly
    // filled table behind.
    auto fail = [](const char* what, long long n) {
        gMainConsole->Output("Script_Load: %s (%lld)\n", what, n);
        Script_Clear();
        return false;
    };
    if (!payload || size < 4) return fail("the script chunk is too short", static_cast<long long>(size));
    uint32_t n = GameData_ReadU32(payload);
    // The offsets table must fit the chunk: a chunk of 12 bytes holds at most (12 - 4) / 4 = 2
    // slots. The upper cap keeps n plus the extras within an int.
    if (n > (size - 4) / 4 || n > 0x00FFFFFFu) return fail("the slot count does not fit the chunk", n);

    int total = int(n) + int(g_extras.size());
    if (total > 0) {
        g_scripts = static_cast<CScript**>(MEM_ALLOC(size_t(total) * sizeof(CScript*), true));
        g_names = static_cast<char**>(MEM_ALLOC(size_t(total) * sizeof(char*), true));
    }
    g_count = total;

    // Every record's second word is read the same way: as a code index, or else as a text offset.
    bool codeIndexes = Code_RecordsCarryCodeIndexes();
    for (uint32_t i = 0; i < n; ++i) {
        uint32_t record = GameData_ReadU32(payload + 4 + 4 * size_t(i));
        if (record == 0) continue;
        // A record needs 8 bytes (name offset and second word). Writing the bound as data.size -
        // record keeps record + 8 from overflowing.
        if (!data.base || record > data.size || data.size - record < 8)
            return fail("a script record lies outside the game data; slot", i);
        const uint8_t* r = data.base + record;
        bool ok;
        const char* name = GameData_TextAt(data, GameData_ReadU32(r), &ok);
        if (!ok) return fail("a script name lies outside the game data; slot", i);
        g_names[i] = String_Duplicate(name ? name : "");
        // The script keeps a pointer to the table's copy of the name, not a copy of its own.
        CScript* script = new CScript(g_names[i]);
        g_scripts[i] = script;
        if (codeIndexes) {
            script->m_hasCodeIndex = true;
            script->m_codeIndex = GameData_ReadI32(r + 4);
        } else {
            const char* text = GameData_TextAt(data, GameData_ReadU32(r + 4), &ok);
            if (!ok) return fail("a script text lies outside the game data; slot", i);
            script->m_pText = String_Duplicate(text ? text : "");
        }
    }
    for (size_t j = 0; j < g_extras.size(); ++j) {
        // Extra entries fill the slots after the chunk's n slots in the order they were added.
        // Their names are not checked, so one may share a name with a chunk script.
        size_t slot = n + j;
        g_names[slot] = String_Duplicate(g_extras[j].name);
        CScript* script = new CScript(g_names[slot]);
        script->m_hasCodeIndex = true;
        script->m_codeIndex = g_extras[j].codeIndex;
        script->m_extra = g_extras[j].word;
        g_scripts[slot] = script;
    }
    return true;
}

bool Script_LoadStream(CStream* stream)
{
    Script_Clear();
    auto fail = [](const char* what, long long n) {
        gMainConsole->Output("Script_LoadStream: %s (%lld)\n", what, n);
        Script_Clear();
        return false;
    };
    if (!stream) return fail("no stream", 0);
    int32_t version = stream->ReadInteger();
    // Version 800 wraps every slot in a compressed block of its own; version 400 reads the slots
    // straight from the stream.
    if (version != 800 && version != 400) return fail("unknown version", version);
    int32_t count = stream->ReadInteger();
    // Every slot takes at least four bytes (its flag, or its block's length).
    int64_t left = int64_t(stream->GetSize()) - stream->GetPosition();
    // Each slot needs at least four bytes, so 40 bytes left allow at most 10 slots. A negative
    // count fails the same way.
    if (count < 0 || count > left / 4) return fail("bad slot count", count);
    if (count > 0) {
        g_scripts = static_cast<CScript**>(MEM_ALLOC(size_t(count) * sizeof(CScript*), true));
        g_names = static_cast<char**>(MEM_ALLOC(size_t(count) * sizeof(char*), true));
    }
    g_count = count;

    for (int32_t i = 0; i < count; ++i) {
        CStream* block = nullptr;
        CStream* in = stream;
        if (version == 800) {
            block = ZDecompressStream(stream);
            if (!block) return fail("a script block does not inflate; slot", i);
            in = block;
        }
        bool ok = true;
        // Fewer than four bytes left means the slot's presence flag cannot be read.
        if (in->GetSize() - in->GetPosition() < 4) {
            ok = false;
        } else if (in->ReadBoolean()) {
            char* name = in->ReadStringAlloc();
            // A name that cannot be read becomes an empty string, so the slot still has a name to
            // show.
            g_names[i] = name ? name : String_Duplicate("");
            CScript* script = new CScript(g_names[i]);
            g_scripts[i] = script;
            int32_t entryVersion = in->ReadInteger();
            if (entryVersion == 400) {
                // Entry version 400 keeps the compressed text as a stream; GetText later
                // unscrambles a copy of it.
                script->m_pStream = ZDecompressStream(in);
                ok = script->m_pStream != nullptr;
            } else if (entryVersion == 800) {
                char* text = in->ReadStringAlloc();
                script->m_pText = text ? text : String_Duplicate("");
            } else {
                ok = false;
            }
        }
        // The slot's inflated block is deleted whether or not the entry was read, and before any
        // failure return.
        CStream_Delete(block);
        if (!ok) return fail("a script entry is damaged; slot", i);
    }
    return true;
}

bool Script_LoadGlobalInit(const uint8_t* payload, size_t size)
{
    // The list is emptied first, so any failure leaves it empty.
    g_globalInit.clear();
    if (!payload || size < 4) {
        gMainConsole->Output("Script_LoadGlobalInit: the chunk is too short (%zu)\n", size);
        return false;
    }
    uint32_t n = GameData_ReadU32(payload);
    if (n > (size - 4) / 4) {
        gMainConsole->Output("Script_LoadGlobalInit: %u entries do not fit a chunk of %zu bytes\n", n, size);
        return false;
    }
    for (uint32_t i = 0; i < n; ++i) g_globalInit.push_back(GameData_ReadI32(payload + 4 + 4 * size_t(i)));
    return true;
}

int Script_GetGlobalInitCount() { return int(g_globalInit.size()); }

// Binds one script to its code; false when it has none to bind to.
static bool BindScript(CScript* script)
{
    // A script without a code index gets no entry in compiled mode and so fails to bind.
    if (g_CompiledCodeMode) {
        // Mended: the code index was used unchecked; a script whose index lies
        // outside the compiled code table, or whose entry has no function,
        // fails to bind instead of being called through a bad pointer later.
        const CompiledCodeEntry* entry = script->m_hasCodeIndex ? Code_Link_GetCompiled(script->m_codeIndex) : nullptr;
        if (!entry || !entry->function) {
            gMainConsole->Output("Script_Prepare: script %s has no compiled function (code index %d of %d)\n",
                                 script->m_pName ? script->m_pName : "", script->m_codeIndex,
                                 Code_Link_GetCompiledCount());
            return false;
        }
        script->m_pCompiled = entry;
        return true;
    }
    // Bytecode mode needs loaded bytecode and a code index. A CCode bound by an earlier call is
    // deleted and replaced, so preparing again does not add a second one.
    if (!Code_HasBytecode() || !script->m_hasCodeIndex) return false;
    delete script->m_pCode;
    script->m_pCode = new CCode(script->m_codeIndex);
    return true;
}

bool Script_Prepare()
{
    // Every script is bound before any code runs, so the initialisation and top-level code can
    // call any script.
    for (int i = 0; i < g_count; ++i) {
        CScript* script = g_scripts[i];
        if (!script) continue;
        // The first script that cannot bind ends preparation: the scripts after it stay unbound
        // and no initialisation code runs.
        if (!BindScript(script)) {
            const char* last = g_pLastError && g_pLastError->m_pString ? g_pLastError->m_pString : "";
            char message[1024];
            snprintf(message, sizeof message, "COMPILATION ERROR in Script: %s\n%s",
                     script->m_pName ? script->m_pName : "", last);
            Error_Show(message, false);
            return false;
        }
    }

    for (int32_t codeIndex : g_globalInit) {
        // A temporary CCode wraps each code index. A missing compiled function is only logged, and
        // the run is still attempted.
        CCode code(codeIndex);
        if (g_CompiledCodeMode && !code.EventFunction())
            gMainConsole->Output("Script_Prepare: global initialisation code %d has no compiled function\n",
                                 codeIndex);
        RValue scratch = RValue_MakeUndefined();
        Code_Run(g_pGlobal, g_pGlobal, &code, &scratch, 1);
        RValue_Release(&scratch);
    }

    // In object mode each bytecode-bound script that qualifies runs once, in slot order, with no
    // arguments and the global object as self and other. Its result is dropped.
    if (g_ObjectMode) {
        for (int i = 0; i < g_count; ++i) {
            CScript* script = g_scripts[i];
            // A script's own top-level code: its entry starts its buffer.
            if (!script || !script->m_pCode || !script->m_pCode->m_pVM || script->m_pCode->m_extraWord != 0)
                continue;
            RValue scratch = RValue_MakeUndefined();
            Script_Execute(i, g_pGlobal, g_pGlobal, 0, &scratch, nullptr);
            RValue_Release(&scratch);
        }
    }
    return true;
}

int Script_GetCount() { return g_count; }

CScript* Script_GetScript(int index)
{
    // Out-of-range indexes give null, and so do empty slots.
    if (index < 0 || index >= g_count) return nullptr;
    return g_scripts[index];
}

bool Script_Exists(int index) { return Script_GetScript(index) != nullptr; }

const char* Script_GetName(int index)
{
    if (index < 0 || index >= g_count || !g_scripts[index] || !g_names[index]) return "<undefined>";
    return g_names[index];
}

int Script_Find(const char* name)
{
    if (!name) return -1;
    // The search runs from the highest slot down, so an extra entry wins over a chunk script of
    // the same name.
    for (int i = g_count - 1; i >= 0; --i)
        if (g_names[i] && strcmp(g_names[i], name) == 0) return i;
    return -1;
}

bool Script_Execute(int index, CInstance* self, CInstance* other, int argc, RValue* result, RValue* args)
{
    CScript* script = Script_GetScript(index);
    if (!script) return false;
    // A negative count or a null argument array means no arguments.
    if (argc < 0 || !args) argc = 0;

    CompiledScriptFn fn = nullptr;
    if (g_CompiledCodeMode) {
        fn = script->ScriptFunction();
        if (!fn) return false;  // never bound: nothing may be called
    } else if (!script->m_pCode || !script->m_pCode->m_pVM || script->m_pCode->m_pVM->m_size == 0) {
        return true;  // no bytecode: a successful no-op that leaves the arguments alone
    }

    // The current arguments are saved here and restored after the call, so nested script calls
    // each see their own.
    RValue* savedArgs = g_pCurrentArguments;
    int savedCount = g_CurrentArgumentCount;
    // A count of zero publishes a null argument pointer.
    g_pCurrentArguments = argc ? args : nullptr;
    g_CurrentArgumentCount = argc;

    // A caller that wants no result still gives the script somewhere to write.
    RValue scratch = RValue_MakeUndefined();
    if (!result) result = &scratch;

    bool ok = true;
    if (fn) {
        // Compiled functions take pointers to the arguments, not the values. Example: 20 arguments
        // exceed the 16 inline pointers and take a heap array, which is freed after the call.
        RValue* inlinePointers[kInlineArguments];
        RValue** pointers = inlinePointers;
        if (argc > kInlineArguments)
            pointers = static_cast<RValue**>(MEM_ALLOC(size_t(argc) * sizeof(RValue*), false));
        for (int i = 0; i < argc; ++i) pointers[i] = &args[i];
        fn(self, other, result, argc, pointers);
        if (pointers != inlinePointers) MEM_FREE(pointers);
    } else {
        // The bytecode path fails when the run fails or sets g_RunFailed. The last error is then
        // replaced by one that starts with the script's name; the compiled path always counts as a
        // success.
        ok = Code_RunScript(self, other, script->m_pCode, result, self != nullptr) && !g_RunFailed;
        if (!ok) {
            const char* last = g_pLastError && g_pLastError->m_pString ? g_pLastError->m_pString : "";
            char message[1024];
            snprintf(message, sizeof message, "In script %s:\n%s", Script_GetName(index), last);
            Error_SetLast(message);
        }
    }

    // The arguments are consumed by the call.
    for (int i = 0; i < argc; ++i) RValue_Release(&args[i]);
    RValue_Release(&scratch);
    g_pCurrentArguments = savedArgs;
    g_CurrentArgumentCount = savedCount;
    return ok;
}
