#pragma once
// What the remote debugger sees of the runner: writers that append values,
// variables, the running code, instances and data structures to a reply, and
// the edits of data-structure items that the debugger asks for.
//
// Counted lists reserve their u32 count, write the entries and then store the
// count; a list whose flag is clear is just the count 0.  Runner objects go
// out as handles (Files/Debug/Debug_Packet.h).
//
// Container views start with the size rule: u32 size, u32 count, then count
// items.  Without a start index (negative) the count is the size when the
// size is at most 50, else 0; with one it is the size minus the start, at
// most 50 (0 for a start at or past the end).  An id without a container is
// just u32 0xFFFFFFFF.

#include <cstdint>

#include "Files/Code/RValue.h"

class CInstance;
class IBuffer;
class QKObjectBase;
struct VMExec;

constexpr int DEBUG_VIEW_MAX_ITEMS = 50;
constexpr int DEBUG_GRID_MAX_CELLS = 400;
constexpr int DEBUG_LOCAL_ID_BASE = 200000;
constexpr int DEBUG_INSTANCE_ID_BASE = 100000;

// u32 kind word, then f64 (real, bool), a string, s32 (int32), u64 (arrays,
// pointers and objects as handles, int64 as it is), or nothing.
void Debug_WriteValue(const RValue* value, IBuffer* packet);

// (s32 base + slot, value) for every slot of the current run's locals that is
// not unset.
void Debug_WriteLocals(IBuffer* packet, bool flag, int base);
// (s32 base + key, value) for every set variable of the instance, in the
// order of its variable map.
void Debug_WriteInstanceVariables(IBuffer* packet, CInstance* instance, bool flag, int base);
// (s32 slot, value) for every set global slot.
void Debug_WriteGlobals(IBuffer* packet, bool flag);
// (string name, value) for every enumerable property of a script object.
void Debug_WriteObjectProperties(IBuffer* packet, QKObjectBase* object, bool flag);
// Six u32: the slot counts of lists, stacks, maps, queues, priority queues and grids.
void Debug_WriteDsCounts(IBuffer* packet);
// (u32 id, u32 object index) over the current room's active instances.
void Debug_WriteInstanceList(IBuffer* packet, bool flag);
// u32 38, the 35 render-state items, the draw colour, the alpha byte and the
// 3D flag; u32 0 without the flag.
void Debug_WriteRenderState(IBuffer* packet, bool flag);
// The 79 built-in fields of an instance, then its variables.
void Debug_WriteInstanceBuiltins(IBuffer* packet, CInstance* instance);
// u32 0xFFFFFFFF without the flag; else the current arguments and the caller
// frames (innermost first).
void Debug_WriteCallStack(IBuffer* packet, VMExec* run, bool flag);
// The paused status: the current run (or u64 all bits set), globals, the
// captured console output, the pool counts, the instance list, the render
// state, the surface ids and the pending error text.  Flag bits: 0 instance
// list, 1 render state, 2 surface ids, 3 globals, 4 locals, 5 self's
// built-ins, 6 call stack.
void Debug_WriteStatus(IBuffer* packet, int flags);
// The running status: globals (bit 3), the pool counts, the instance list (bit 0).
void Debug_WriteGlobalState(IBuffer* packet, int flags);

// Writes u32 size and u32 count by the size rule; *start becomes the first
// item shown; returns the count.
int Debug_WriteSizeAndCount(IBuffer* packet, int size, int* start);

void Debug_WriteDsList(IBuffer* packet, int id, int start);
void Debug_WriteDsStack(IBuffer* packet, int id, int start);
void Debug_WriteDsQueue(IBuffer* packet, int id, int start);
void Debug_WriteDsPriority(IBuffer* packet, int id, int start);
void Debug_WriteDsMap(IBuffer* packet, int id, int start);
// u32 width, u32 height, u32 column count and the columns (each its height
// values from row 0): every column of a grid of at most 400 cells without a
// start column, else only the start column.
void Debug_WriteDsGrid(IBuffer* packet, int id, int startColumn);

// Item edits: false for an unknown id or an index out of range; else the item
// becomes a copy of the value.
bool Debug_SetDsListValue(int id, int index, const RValue* value);
bool Debug_SetDsStackValue(int id, int index, const RValue* value);
bool Debug_SetDsQueueValue(int id, int index, const RValue* value);
bool Debug_SetDsPriorityValue(int id, int index, const RValue* value);
bool Debug_SetDsMapValue(int id, int index, const RValue* value);
bool Debug_SetDsGridValue(int id, int x, int y, const RValue* value);
