#pragma once
// The draw stage's lists of a room.  For each draw event the stage raises on
// every instance (the slots of Event_DrawSlot), the instances of the room's
// active list whose object or an ancestor has a handler for it, in the order
// of the active list: a draw event pass visits those and nothing else, so a
// pass that no object has a handler for costs nothing.
//
// The lists are kept as the active list changes: an instance entering the
// list joins the lists of its object's handlers, one leaving it leaves them,
// an object change moves it.  To find its place without a walk, every
// instance of an active list carries an order label that grows along the
// list; a new instance takes a label between its neighbours' (all of the
// list's labels are spread out again in the rare case there is no room).
// A change of the handlers, the parents or the object table
// (g_HandlersVersion) makes the lists again, once, when they are next used.
//
// A pass over a list checks g_InstanceOrderVersion after each handler: once
// the version changed under it (the handler made, moved, changed or deleted
// an instance), it goes on along the active list from where it was, as a walk
// of the whole active list would have.

#include <cstdint>
#include <vector>

#include "Files/Object/Object_Event.h"

class CInstance;
class CRoom;

struct RoomDrawEntry {
    uint64_t label;       // the instance's order label when it was entered
    CInstance* instance;  // null once it left (dropped at the next use)
};

struct RoomDrawLists {
    std::vector<RoomDrawEntry> listed[DRAW_EVENT_SLOTS];
    int32_t dropped[DRAW_EVENT_SLOTS] = {};  // null entries of each list
    // What the lists follow: the handlers version and the count of object
    // changes made outside the current room; 0: to be made.
    uint64_t handlersVersion = 0;
    uint64_t strayVersion = 0;
};

// The instance was just linked into the room's active list (its neighbours
// and the list's count are set): it takes its order label and joins the
// lists of its object's draw handlers.
void RoomDrawLists_Entered(CRoom* room, CInstance* instance);
// The instance is leaving the room's active list.
void RoomDrawLists_Left(CRoom* room, CInstance* instance);
// The room's active list is about to be emptied at once: the lists are
// dropped (made again when next used).
void RoomDrawLists_Clear(CRoom* room);
// After the instance's object changed (Instance_ObjectChanged).
void RoomDrawLists_Relist(CInstance* instance);
// The room's list for a draw slot, in the active list's order, without null
// entries; made again first when the handlers changed since it was made.
// Valid until the next change of the room's active list.
const std::vector<RoomDrawEntry>& RoomDrawLists_Get(CRoom* room, int slot);
// Tests: whether each list holds exactly the instances of the active list
// with that handler, in its order, and the labels grow along the list.
bool RoomDrawLists_Check(CRoom* room);
// Tests: how many times the labels of a list were spread out again.
int64_t RoomDrawLists_Relabels();
