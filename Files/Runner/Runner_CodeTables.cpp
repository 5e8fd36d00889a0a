#include "Files/Runner/Runner_CodeTables.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Code/Console.h"
#include "Files/Code/VM_Exec.h"
#include "Files/Function/Function_Game.h"
#include "Files/Runner/Runner_GameData.h"
#include "Files/State/Runner_Globals.h"

namespace {
GameDataSpan g_data = {nullptr, 0};
const uint8_t* g_codeBegin = nullptr;  // the CODE chunk's payload
const uint8_t* g_codeEnd = nullptr;

const uint8_t* g_codeTable = nullptr;  // CODE: the record offsets
int g_codeCount = -1;
const uint8_t* g_stringTable = nullptr;  // STRG: the record offsets
std::vector<const char*> g_stringPointers;  // STRG texts, for the bytecode engine
int g_stringCount = 0;
const uint8_t* g_variChunk = nullptr;
int g_variWords = 0;
int g_globalCount = 0, g_instanceCount = 0, g_localCount = 0;
bool g_linkFailed = false;

const char kDamaged[] = "The game data file is damaged";

// Operand sizes of the bytecode type codes (low four bits of t1).
int OperandSize(uint32_t word)
{
    static const int kSizes[16] = {8, 4, 4, 8, 4, 4, 4, 4, 0, 0, 0, 0, 0, 0, 0, 0};
    return kSizes[(word >> 16) & 0xF];
}

const int kOldOpcodes[32] = {0,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19,
                             20, 21, 21, 21, 21, 21, 21, 22, 23, 24, 25, 26, 27, 28, 29, 31};

// A file offset as a pointer to `length` bytes inside the data, or null.
const uint8_t* At(uint32_t offset, size_t length)
{
    if (offset == 0 || offset > g_data.size || length > g_data.size - offset) return nullptr;
    return g_data.base + offset;
}

// The byte range [p, p + length) lies inside the CODE chunk.
bool InsideCode(const uint8_t* p, size_t length)
{
    return g_codeBegin && p >= g_codeBegin && p <= g_codeEnd && length <= size_t(g_codeEnd - p);
}

bool Text(uint32_t offset, const char** out, const char* what, uint32_t index)
{
    bool ok;
    *out = GameData_TextAt(g_data, offset, &ok);
    if (!ok)
        GameData_LoadError("%s: the name of %s %u (offset %u) lies outside the file\n", kDamaged, what, index,
                             offset);
    return ok;
}

enum ChainKind { CHAIN_VARI_OLD, CHAIN_VARI_NEW, CHAIN_FUNC };

// Walks a reference chain `count` times, writing `id` into each operand.
// Every step is checked before it is read or written: the instruction and its
// operand lie inside the CODE chunk on a 4-byte boundary, and there are no
// more references than the chunk can hold (two words each).
bool PatchChain(ChainKind kind, uint32_t count, uint32_t first, int32_t id, const char* name)
{
    if (count == 0) return true;
    size_t codeSize = g_codeBegin ? size_t(g_codeEnd - g_codeBegin) : 0;
    if (count > codeSize / 8) {
        GameData_LoadError("%s: %s has %u references, more than the code chunk holds\n", kDamaged,
                             name ? name : "(no name)", count);
        return false;
    }
    int64_t pos = first;
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* ins = pos >= 0 && uint64_t(pos) <= g_data.size ? g_data.base + pos : nullptr;
        if (!ins || !InsideCode(ins, 8) || (ins - g_codeBegin) % 4 != 0) {
            GameData_LoadError("%s: reference %u of %s (offset %lld) lies outside the code\n", kDamaged, i,
                                 name ? name : "(no name)", static_cast<long long>(pos));
            return false;
        }
        uint8_t* operand = const_cast<uint8_t*>(ins) + 4;
        uint32_t word = GameData_ReadU32(operand);
        int32_t distance;
        uint32_t patched;
        switch (kind) {
        case CHAIN_VARI_OLD:
            distance = int32_t(word << 3) >> 3;  // low 29 bits, sign-extended
            patched = (word & 0xF0000000u) | (uint32_t(id) & 0x0FFFFFFFu);
            break;
        case CHAIN_VARI_NEW:
            distance = int32_t(word << 4) >> 4;  // low 28 bits, sign-extended
            patched = (word & 0xF0000000u) | (uint32_t(id) & 0x0FFFFFFFu);
            break;
        default:
            distance = int32_t(word);
            patched = uint32_t(id);
            break;
        }
        memcpy(operand, &patched, 4);
        pos += distance;
    }
    return true;
}

// The distance to the next reference that an unpatched operand holds.
int32_t ChainDistance(ChainKind kind, uint32_t word)
{
    switch (kind) {
    case CHAIN_VARI_OLD: return int32_t(word << 3) >> 3;
    case CHAIN_VARI_NEW: return int32_t(word << 4) >> 4;
    default: return int32_t(word);
    }
}

// How many chains are read side by side: more would no longer stay in the
// cache until their patching walks come.
constexpr int kChainsAhead = 8;

// Reads ahead along up to kChainsAhead reference chains side by side, before
// PatchChain walks them one by one.  Each step of a chain needs the word the
// step before it read, so a lone walk waits on memory at every step; walking
// several at once overlaps those waits, and the walks that patch then find
// their words in the cache.  It only reads: every step is bounded to the code
// chunk, and a chain that leaves it just stops here (PatchChain reports it).
// The `count` records lie `stride` bytes apart from `record`, each with its
// occurrence count at `countAt` and its first occurrence at `firstAt`.
void ReadChainsAhead(ChainKind kind, const uint8_t* record, size_t stride, int count, size_t countAt,
                     size_t firstAt)
{
    if (!g_codeBegin || count <= 1) return;
    int64_t pos[kChainsAhead];
    uint32_t left[kChainsAhead];
    const uint32_t most = uint32_t(size_t(g_codeEnd - g_codeBegin) / 8);
    for (int c = 0; c < count; ++c, record += stride) {
        uint32_t n = GameData_ReadU32(record + countAt);
        left[c] = n > most ? 0 : n;
        pos[c] = GameData_ReadU32(record + firstAt);
    }
    const int64_t begin = g_codeBegin - g_data.base;
    const int64_t end = g_codeEnd - g_data.base - 8;
    for (bool any = true; any;) {
        any = false;
        for (int c = 0; c < count; ++c) {
            if (left[c] == 0) continue;
            if (pos[c] < begin || pos[c] > end) {
                left[c] = 0;
                continue;
            }
            uint32_t word = GameData_ReadU32(g_data.base + pos[c] + 4);
            // Kept: a walk whose words went nowhere could be left out whole.
            asm volatile("" : : "r"(word));
            pos[c] += ChainDistance(kind, word);
            --left[c];
            any = true;
        }
    }
}

// Reports a name that cannot be linked.  The game cannot run without it: the
// load fails (the runner exits with status 1) unless this game was started by
// another one, which then ends this game and gets control back.
bool LinkError(const char* what, const char* name)
{
    char message[1024];
    snprintf(message, sizeof message, "Error on load\nUnable to find %s %s\n", what, name ? name : "<none>");
    Error_Show(message, true);
    g_linkFailed = true;
    if (!g_LaunchedByGame) return false;
    Game_End();
    return true;
}

const char* NameOrNone(const char* name) { return name ? name : "<none>"; }
}  // namespace

void CodeTables_Begin(const GameDataSpan& data, const uint8_t* codeChunk, size_t codeChunkSize)
{
    g_data = data;
    g_codeBegin = codeChunk;
    g_codeEnd = codeChunk ? codeChunk + codeChunkSize : nullptr;
    g_codeTable = nullptr;
    g_codeCount = -1;
    g_stringTable = nullptr;
    g_stringCount = 0;
    g_stringPointers.clear();
    VM_SetStringTable(nullptr, 0);
    g_variChunk = nullptr;
    g_variWords = 0;
    g_globalCount = g_instanceCount = g_localCount = 0;
    g_linkFailed = false;
}

void CodeTables_SetCodeChunk(const GameDataSpan& data, const uint8_t* codeChunk, size_t codeChunkSize)
{
    g_data = data;
    g_codeBegin = codeChunk;
    g_codeEnd = codeChunk ? codeChunk + codeChunkSize : nullptr;
    g_linkFailed = false;
}

bool CodeTables_LinkFailed() { return g_linkFailed; }

int CodeTables_MapOldOpcode(int oldOpcode) { return kOldOpcodes[oldOpcode & 31]; }

// ---------------------------------------------------------------------------
// CODE

// The bytecode of entry `i` whose record is at `record`: start and length, or
// false for a record that does not fit.  `skip` is set for entries that are
// not prepared (old layout: no bytecode; new layout: inside another entry).
static bool CodeEntryBytes(uint32_t i, const uint8_t* record, uint8_t** code, int32_t* length, bool* skip)
{
    *skip = false;
    *length = GameData_ReadI32(record + 4);
    if (!NewCodeFormat) {
        if (*length <= 0) {
            *skip = true;
            return true;
        }
        *code = const_cast<uint8_t*>(record) + 8;
    } else {
        if (*length < 0) {
            GameData_LoadError("%s: code entry %u has a negative length\n", kDamaged, i);
            return false;
        }
        *skip = GameData_ReadU32(record + 16) != 0;
        int64_t start = int64_t(record + 12 - g_data.base) + GameData_ReadI32(record + 12);
        if (start < 0 || uint64_t(start) > g_data.size) {
            GameData_LoadError("%s: the bytecode of code entry %u lies outside the file\n", kDamaged, i);
            return false;
        }
        *code = const_cast<uint8_t*>(g_data.base) + start;
    }
    if (!InsideCode(*code, size_t(*length))) {
        GameData_LoadError("%s: the bytecode of code entry %u (%d bytes) runs outside the code chunk\n", kDamaged,
                             i, *length);
        return false;
    }
    return true;
}

bool CODE_Load(const uint8_t* payload, size_t size, const GameDataSpan& data)
{
    g_data = data;
    if (size < 4) {
        GameData_LoadError("%s: the code chunk is too short\n", kDamaged);
        return false;
    }
    uint32_t count = GameData_ReadU32(payload);
    if (count > (size - 4) / 4) {
        GameData_LoadError("%s: the code chunk lists %u entries but holds %zu bytes\n", kDamaged, count, size);
        return false;
    }
    // Mended: code entry i runs compiled function i, so the game data may not
    // have more entries than the compiled game, and entry names must agree;
    // otherwise the file belongs to another build of the game.
    int compiled = Code_Link_GetCompiledCount();
    if (int64_t(count) > compiled) {
        GameData_LoadError("Error on load\nThe game data has %u code entries but the compiled game has %d\n",
                             count, compiled);
        return false;
    }
    size_t recordSize = NewCodeFormat ? 20 : 8;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t offset = GameData_ReadU32(payload + 4 + 4 * size_t(i));
        const uint8_t* record = At(offset, recordSize);
        if (!record || !InsideCode(record, recordSize)) {
            GameData_LoadError("%s: code entry %u (offset %u) lies outside the code chunk\n", kDamaged, i, offset);
            return false;
        }
        const char* name;
        if (!Text(GameData_ReadU32(record), &name, "code entry", i)) return false;
        uint8_t* code;
        int32_t length;
        bool skip;
        if (!CodeEntryBytes(i, record, &code, &length, &skip)) return false;
        const CompiledCodeEntry* entry = Code_Link_GetCompiled(int(i));
        const char* compiledName = entry ? entry->name : nullptr;
        if ((name || compiledName) && (!name || !compiledName || strcmp(name, compiledName) != 0)) {
            GameData_LoadError("Error on load\nCode entry %u is %s in the game data but %s in the compiled game\n",
                                 i, NameOrNone(name), NameOrNone(compiledName));
            return false;
        }
    }
    g_codeTable = payload + 4;
    g_codeCount = int(count);
    g_CodeEntryCount = int(count);
    g_RecordsCarryCodeIndexes = true;
    return true;
}

// Old layout: renumbers the opcodes of up to four entries' bytecode in place;
// compare opcodes carry their comparison kind in bits 8-15.  A word whose
// operand would run past its entry ends that entry's walk.  The next word's
// place depends on the word before, so one entry at a time waits on every
// load; the entries are walked side by side so those waits overlap.
static void RenumberOldBytecode(uint8_t* const* code, const int32_t* length, int count)
{
    int32_t at[4] = {0, 0, 0, 0};
    for (bool any = true; any;) {
        any = false;
        for (int e = 0; e < count; ++e) {
            if (at[e] + 4 > length[e]) continue;
            uint8_t* p = code[e] + at[e];
            uint32_t word = GameData_ReadU32(p);
            int oldOp = int(word >> 24) & 31;
            int newOp = kOldOpcodes[oldOp];
            uint32_t rewritten = (word & ~(31u << 24)) | uint32_t(newOp) << 24;
            if (newOp == 21) rewritten = (rewritten & ~0xFF00u) | uint32_t((oldOp - 16) & 0xFF) << 8;
            memcpy(p, &rewritten, 4);
            at[e] += 4;
            if (word & 0x40000000u) at[e] += OperandSize(word);
            any = true;
        }
    }
}

bool CODE_Prepare(const uint8_t* payload, size_t size, const GameDataSpan& data)
{
    // The first pass has checked the table of this same chunk.
    g_data = data;
    if (size < 4) return false;
    uint32_t count = GameData_ReadU32(payload);
    if (count > (size - 4) / 4) return false;
    // Entries are renumbered four at a time, and those already checked before
    // a damaged one are renumbered before the load fails.
    uint8_t* pending[4];
    int32_t pendingLength[4];
    int waiting = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* record = At(GameData_ReadU32(payload + 4 + 4 * size_t(i)), NewCodeFormat ? 20 : 8);
        uint8_t* code;
        int32_t length;
        bool skip;
        if (!record || !InsideCode(record, NewCodeFormat ? 20 : 8) ||
            !CodeEntryBytes(i, record, &code, &length, &skip)) {
            RenumberOldBytecode(pending, pendingLength, waiting);
            return false;
        }
        if (skip || NewCodeFormat) continue;  // new-layout bytecode is used as it is
        pending[waiting] = code;
        pendingLength[waiting] = length;
        if (++waiting == 4) {
            RenumberOldBytecode(pending, pendingLength, waiting);
            waiting = 0;
        }
    }
    RenumberOldBytecode(pending, pendingLength, waiting);
    return true;
}

// ---------------------------------------------------------------------------
// STRG

bool STRG_Load(const uint8_t* payload, size_t size, const GameDataSpan& data)
{
    g_data = data;
    if (size < 4) {
        GameData_LoadError("%s: the string chunk is too short\n", kDamaged);
        return false;
    }
    uint32_t count = GameData_ReadU32(payload);
    if (count > (size - 4) / 4 || count > 0x7FFFFFFF) {
        GameData_LoadError("%s: the string chunk lists %u strings but holds %zu bytes\n", kDamaged, count, size);
        return false;
    }
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t offset = GameData_ReadU32(payload + 4 + 4 * size_t(i));
        const uint8_t* record = At(offset, 4);
        uint32_t length = record ? GameData_ReadU32(record) : 0;
        if (!record || size_t(length) + 1 > g_data.size - offset - 4 || record[4 + size_t(length)] != 0) {
            GameData_LoadError("%s: string %u (offset %u) does not end inside the file\n", kDamaged, i, offset);
            return false;
        }
    }
    g_stringTable = payload + 4;
    g_stringCount = int(count);
    // The bytecode engine pushes these texts by index.
    g_stringPointers.resize(count);
    for (uint32_t i = 0; i < count; ++i)
        g_stringPointers[i] = reinterpret_cast<const char*>(data.base + GameData_ReadU32(payload + 4 + 4 * size_t(i)) + 4);
    VM_SetStringTable(g_stringPointers.data(), int(count));
    return true;
}

int GameData_GetStringCount() { return g_stringCount; }

const char* GameData_GetString(int index, int* length)
{
    if (length) *length = 0;
    if (index < 0 || index >= g_stringCount) return nullptr;
    const uint8_t* record = g_data.base + GameData_ReadU32(g_stringTable + 4 * size_t(index));
    if (length) *length = GameData_ReadI32(record);
    return reinterpret_cast<const char*>(record + 4);
}

int CodeTables_GetCodeCount() { return g_codeCount; }

// ---------------------------------------------------------------------------
// VARI

bool VARI_Load(uint8_t* payload, size_t size, const GameDataSpan& data)
{
    g_data = data;
    g_variChunk = payload;
    g_variWords = int(size / 4);
    if (NewCodeFormat) {
        g_globalCount = g_instanceCount = g_localCount = 0;
        if (size < 12) {
            GameData_LoadError("%s: the variable chunk is too short\n", kDamaged);
            return false;
        }
        int32_t globals = GameData_ReadI32(payload);
        int32_t instances = GameData_ReadI32(payload + 4);
        int32_t locals = GameData_ReadI32(payload + 8);
        if (instances == 0) instances = 2;
        // Mended: the counts size name tables; negative or absurd counts
        // (more slots than the file has bytes) are refused.
        if (globals < 0 || instances < 0 || locals < 0 || size_t(globals) > g_data.size ||
            size_t(instances) > g_data.size || size_t(locals) > g_data.size) {
            GameData_LoadError("%s: bad variable counts %d, %d, %d\n", kDamaged, globals, instances, locals);
            return false;
        }
        g_globalCount = globals;
        g_instanceCount = instances;
        g_localCount = locals;
        g_VMLocalsSlotCount = locals;
        Code_Variable_Init(globals, instances, locals);
        gMainConsole->Output("got %d global variables\n", globals);
        gMainConsole->Output("got %d instance variables\n", instances);
        gMainConsole->Output("got %d local variables\n", locals);
        if (size == 12) return true;
        const uint32_t records = uint32_t((size - 12) / 20);
        for (size_t at = 12; at + 20 <= size; at += 20) {
            const uint8_t* r = payload + at;
            uint32_t index = uint32_t((at - 12) / 20);
            if (index % kChainsAhead == 0)
                ReadChainsAhead(CHAIN_VARI_NEW, r, 20, int(std::min<uint32_t>(kChainsAhead, records - index)), 12, 16);
            const char* name;
            if (!Text(GameData_ReadU32(r), &name, "variable", index)) return false;
            int32_t scope = GameData_ReadI32(r + 4);
            int32_t slot = GameData_ReadI32(r + 8);
            if (slot == -6) scope = -6;
            int32_t id = Code_Variable_SetName(name, scope, slot);
            uint32_t count = GameData_ReadU32(r + 12);
            if (id < 0) {
                if (!LinkError("variable", name)) return false;
                continue;  // the game is being ended: the failed chain is left alone
            }
            if (!PatchChain(CHAIN_VARI_NEW, count, GameData_ReadU32(r + 16), id, name)) return false;
        }
        return true;
    }
    const uint32_t records = uint32_t(size / 12);
    for (size_t at = 0; at + 12 <= size; at += 12) {
        const uint8_t* r = payload + at;
        uint32_t index = uint32_t(at / 12);
        if (index % kChainsAhead == 0)
            ReadChainsAhead(CHAIN_VARI_OLD, r, 12, int(std::min<uint32_t>(kChainsAhead, records - index)), 4, 8);
        const char* name;
        if (!Text(GameData_ReadU32(r), &name, "variable", index)) return false;
        int32_t id = Code_Variable_Find(name);
        if (id < 0) {
            if (!LinkError("variable", name)) return false;
            continue;
        }
        if (!PatchChain(CHAIN_VARI_OLD, GameData_ReadU32(r + 4), GameData_ReadU32(r + 8), id, name)) return false;
    }
    return true;
}

const uint8_t* CodeTables_GetVariChunk(int* wordCount)
{
    if (wordCount) *wordCount = g_variWords;
    return g_variChunk;
}

void CodeTables_GetVariableCounts(int* globals, int* instances, int* locals)
{
    if (globals) *globals = g_globalCount;
    if (instances) *instances = g_instanceCount;
    if (locals) *locals = g_localCount;
}

// ---------------------------------------------------------------------------
// FUNC

static bool LinkFunction(const uint8_t* r, uint32_t index)
{
    const char* name;
    if (!Text(GameData_ReadU32(r), &name, "function", index)) return false;
    int id = -1;
    Code_Function_Find(name, &id);
    if (id < 0) return LinkError("function", name);
    return PatchChain(CHAIN_FUNC, GameData_ReadU32(r + 4), GameData_ReadU32(r + 8), id, name);
}

bool FUNC_Load(uint8_t* payload, size_t size, const GameDataSpan& data)
{
    g_data = data;
    if (NewCodeFormat) {
        if (size < 4) {
            GameData_LoadError("%s: the function chunk is too short\n", kDamaged);
            return false;
        }
        uint32_t count = GameData_ReadU32(payload);
        if (count > (size - 4) / 12) {
            GameData_LoadError("%s: the function chunk lists %u functions but holds %zu bytes\n", kDamaged, count,
                                 size);
            return false;
        }
        for (uint32_t i = 0; i < count; ++i) {
            const uint8_t* r = payload + 4 + 12 * size_t(i);
            if (i % kChainsAhead == 0)
                ReadChainsAhead(CHAIN_FUNC, r, 12, int(std::min<uint32_t>(kChainsAhead, count - i)), 4, 8);
            if (!LinkFunction(r, i)) return false;
        }
        size_t used = 4 + 12 * size_t(count);
        if (used == size) return true;  // no local-name lists
        return Code_Variable_LoadLocals(payload + used, size - used, data);
    }
    const uint32_t records = uint32_t(size / 12);
    for (size_t at = 0; at + 12 <= size; at += 12) {
        uint32_t index = uint32_t(at / 12);
        if (index % kChainsAhead == 0)
            ReadChainsAhead(CHAIN_FUNC, payload + at, 12, int(std::min<uint32_t>(kChainsAhead, records - index)), 4,
                            8);
        if (!LinkFunction(payload + at, index)) return false;
    }
    return true;
}
