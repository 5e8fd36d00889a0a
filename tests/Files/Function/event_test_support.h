#pragma once
// Handlers for the tests of the event built-ins: a code table of compiled
// event functions linked as the game's, and handlers put on object types.

#include <cstddef>

#include "Files/Code/Code_Main.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Event.h"
#include "Platform/MemoryManager.h"

namespace EventTest {

// The link descriptor fill of a game whose code table is `Table` (N entries)
// and that names no variables or functions.
template <const CompiledCodeEntry* Table, int N>
void Fill(LinkDescriptor* d)
{
    static LinkNameRecord* const noNames[] = {nullptr};
    static StackTraceNode* head = nullptr;
    *d = LinkDescriptor{};
    d->codeCount = N;
    d->codeTable = Table;
    d->variableNames = noNames;
    d->functionNames = noNames;
    d->stackTraceHead = &head;
}

// A handler for (type, subtype) on the object type running code entry `code`.
inline void On(int object, int type, int subtype, int code)
{
    ObjectEventTable& table = Object_Get(object)->m_events[type];
    if (subtype >= table.count) {
        table.events = static_cast<CEvent**>(MemoryManager::Resize(
            reinterpret_cast<void**>(&table.events), size_t(subtype + 1) * sizeof(CEvent*), __FILE__, __LINE__));
        for (int i = table.count; i <= subtype; ++i) table.events[i] = nullptr;
        table.count = subtype + 1;
    }
    if (!table.events[subtype]) table.events[subtype] = new CEvent();
    table.events[subtype]->Init(code);
}

}  // namespace EventTest
