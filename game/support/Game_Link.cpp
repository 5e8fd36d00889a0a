#include "game/support/Game_Link.h"

#include "Game_CodeEntries.h"
#include "game/support/Game.h"

StackTraceNode* g_GameStackTraceHead = nullptr;

#define GAME_DECLARE_EVENT(index, name) void name(CInstance* self, CInstance* other);
GAME_CODE_ENTRIES_EVENTS(GAME_DECLARE_EVENT)
#undef GAME_DECLARE_EVENT

namespace {

// The entry of a compiled function; its signature picks the kind.  (Unused
// while the game has no entry of a kind.)
[[maybe_unused]] CompiledCodeEntry Entry(const char* name, CompiledEventFn fn) { return COMPILED_EVENT(name, fn); }
[[maybe_unused]] CompiledCodeEntry Entry(const char* name, CompiledScriptFn fn) { return COMPILED_SCRIPT(name, fn); }

// In code entry order, with an empty entry after the last (the table is
// never an empty array).
#define GAME_TABLE_ENTRY(index, name) Entry(#name, name),
const CompiledCodeEntry kCodeTable[] = {GAME_CODE_ENTRIES(GAME_TABLE_ENTRY) CompiledCodeEntry{nullptr, nullptr}};
#undef GAME_TABLE_ENTRY

static_assert(sizeof(kCodeTable) / sizeof(kCodeTable[0]) == GAME_CODE_ENTRIES_COUNT + 1,
              "one compiled function per code entry");

}  // namespace

const CompiledCodeEntry* Game_CodeTable() { return kCodeTable; }
int Game_CodeCount() { return GAME_CODE_ENTRIES_COUNT; }

void LinkDescriptor_Fill(LinkDescriptor* d)
{
    d->gameData = nullptr;
    d->gameDataSize = 0;
    // Every user name of the game takes one slot number, shared by the
    // global object and the instances, so both counts cover all of them.
    d->globalSlotCount = GameVariableNamesCount;
    d->instanceSlotCount = GameVariableNamesCount;
    d->codeCount = GAME_CODE_ENTRIES_COUNT;
    d->variableNames = GameVariableNames;
    d->functionNames = GameFunctionNames;
    d->codeTable = kCodeTable;
    d->stackTraceHead = &g_GameStackTraceHead;
}
