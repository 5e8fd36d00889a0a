#pragma once
// The commands behind the collision, instance, motion, room and game
// built-ins.  The built-ins check their arguments and turn self and other
// (-1, -2) into instance ids; the compiled game also calls some commands
// directly.
//
// Targets: -3 all instances (the current room's active list, in depth
// order), 0..99999 an object index (the object's family list: its own
// instances and its descendants', in order of addition), above 99999 an
// instance id (InstanceIdMap).  Anything else, an index naming no object and
// an id naming no instance give none without a message.  Only live instances
// (neither marked nor deactivated) are ever answered or counted.
//
// In R-tree mode the rectangle, line, place and position queries with an
// object target search the instance R-tree when the object has at least as
// many instances as the tree has levels; all other queries walk the lists.

#include <cstdint>

class CInstance;
class CObjectType;

// --- Collision and instance queries ---------------------------------------------------------

// The first live instance of the target whose shape contains the point /
// meets the rectangle / the ellipse inscribed in it / the segment (precise:
// mask pixels when the sprite has precise masks).  With notMe the calling
// instance is skipped, and a target equal to its id gives none at once.
CInstance* Command_CollisionPoint(CInstance* self, float x, float y, int32_t target, bool precise, bool notMe);
CInstance* Command_CollisionRectangle(CInstance* self, float x1, float y1, float x2, float y2, int32_t target,
                                      bool precise, bool notMe);
CInstance* Command_CollisionEllipse(CInstance* self, float x1, float y1, float x2, float y2, int32_t target,
                                    bool precise, bool notMe);
CInstance* Command_CollisionLine(CInstance* self, float x1, float y1, float x2, float y2, int32_t target,
                                 bool precise, bool notMe);

// Live instances of the target: all, an id (1 or 0), or an object with its
// descendants plus the instances changed into exactly that object during the
// current stage (still waiting for UpdateActiveLists).
int32_t Command_InstanceNumber(int32_t target);
// The first live instance of the target containing the point (precise).
CInstance* Command_InstancePosition(float x, float y, int32_t target);
bool Command_PositionMeeting(float x, float y, int32_t target);
// Whether position_meeting may search the R-tree: 2 no (R-tree mode off, an
// id or all; the caller walks the lists with Command_PositionMeeting), -1
// the index names no object (*type = null), 1 yes (*type = the object), or 2
// with *type set when the object has fewer instances than the tree has
// levels.
int32_t Command_PositionMeetingRTree(int32_t target, CObjectType** type);
// The live instance of the target (all or an object; an id gives none) whose
// position is nearest to / furthest from the point (squared distances in
// single precision); ties go to the instance met first.
CInstance* Command_InstanceNearest(float x, float y, int32_t target);
CInstance* Command_InstanceFurthest(float x, float y, int32_t target);
// The first live instance of the target that self would meet at (x, y)
// (precise); self is moved there for the test and back afterwards.
CInstance* Command_InstancePlace(CInstance* self, float x, float y, int32_t target);
bool Command_PlaceMeeting(CInstance* self, int32_t target, float x, float y);
// Self at (x, y) meets no other live instance / no solid one.  Self is moved
// back afterwards.
bool Command_PlaceEmpty(CInstance* self, float x, float y);
bool Command_PlaceFree(CInstance* self, float x, float y);

// --- Motion -------------------------------------------------------------------------------

// x to the nearest multiple of hsnap (halves to even) when hsnap > 0, y
// likewise; one position change.
void Command_MoveSnap(CInstance* self, float hsnap, float vsnap);
// Speed components towards the point, then the speed set along them.
void Command_MoveTowardsPoint(CInstance* self, float x, float y, float speed);
// Moves one pixel at a time along the direction (degrees, y down) while the
// next position is free (all: of any instance, else of solids), at most
// maxDistance rounded pixels (1000 when maxDistance <= 0).  True, without
// moving, when the current position is not free.
bool Command_MoveContact(CInstance* self, float direction, float maxDistance, bool all);
// Moves along the direction while the position is not free, at most the
// step count; whether the final position is free.
bool Command_MoveOutside(CInstance* self, float direction, float maxDistance, bool all);
// Reverses the motion against what blocks it (simple: per axis; advanced:
// by searching free directions in 10-degree steps).
void Command_MoveBounce(CInstance* self, bool advanced, bool all);

// --- Creation, destruction and change ----------------------------------------------------------

// A new instance of the object in the current room with its Create event
// already run; "Creating instance for non-existing object: <n>" (non-fatal)
// and null for an unknown object.
CInstance* Command_CreateInstance(int32_t objectIndex, float x, float y);
CInstance* Command_CreateInstanceDepth(int32_t objectIndex, float x, float y, float depth);
// On the current room's layer of that id / name; "Specified layer does not
// exist" on the console and null when there is none.
CInstance* Command_CreateInstanceLayer(int32_t objectIndex, float x, float y, int32_t layerId);
CInstance* Command_CreateInstanceLayerName(int32_t objectIndex, float x, float y, const char* layerName);
// Raises the Destroy event once, then marks the instance for deletion (it
// stays in every list until the deletion pass) and counts it.
void Command_DestroyInstance(CInstance* instance);
// Changes the instance's object (with the Destroy and Create events when
// asked); "Asking to change into non-existing object: <n>" for an unknown one.
void Command_ChangeInstance(CInstance* instance, int32_t objectIndex, bool performEvents);
// Destroys / changes every instance whose mask contains the point.
void Command_PositionDestroy(float x, float y);
void Command_PositionChange(float x, float y, int32_t objectIndex, bool performEvents);
// "Setting instance to non-existing sprite: <n>" for an unknown sprite.
void Command_SetSprite(CInstance* instance, int32_t sprite);

// --- Rooms and the game ------------------------------------------------------------------------

// Requests the room for the end of the step: New_Room = the room, transition
// kind 0.  A room that does not exist is the fatal error "Unexisting room
// number: <n>" and the request becomes ROOM_CHANGE_STOP_RUN.
void Command_RoomGoto(int32_t room);
// The room before / after the current one in the room order; fatal "Moving
// to previous room before the first room." / "Moving to next room after the
// last room." (and ROOM_CHANGE_STOP_RUN) at the ends of the order.
void Command_RoomGotoPrevious();
void Command_RoomGotoNext();
void Command_RoomRestart();
// New_Room = ROOM_CHANGE_END_GAME / ROOM_CHANGE_RESTART_GAME.
void Command_EndGame();
void Command_RestartGame();

// Writes the screen as a PNG file of that name; "Trying to save screen to
// empty image file name." (non-fatal) for a null or empty name.
void Command_ScreenSave(const char* name);
// The largest entry zip extraction writes (256 MiB); a larger one is not
// written, as a failed write is not.
constexpr int32_t ZIP_ENTRY_MAX = 256 * 1024 * 1024;
// What one archive may write, counted in the bytes its entries really
// inflate to.  Game archives hold images, sounds, fonts and game data that
// are compressed already: Corvane's own assets (8 MB in 7 files, what the
// development download fetches) shrink by only a sixth in a zip, and text
// by four to ten times.  So an archive may write ZIP_WRITE_FLOOR bytes
// (eight times Corvane's assets) whatever its size, and ZIP_WRITE_RATIO
// bytes more for every byte of itself; a bomb, whose deflated zeros expand
// a thousand times, stops after little more than the floor, while an
// honest archive of any size fits.
constexpr uint64_t ZIP_WRITE_FLOOR = uint64_t(64) << 20;
constexpr uint64_t ZIP_WRITE_RATIO = 32;
// The most entries an archive may have: as many as an archive without the
// 64-bit extension can hold, far more files than a game's assets have.
// More is refused before anything is written (each file costs its own
// creation whatever its size).
constexpr int32_t ZIP_ENTRIES_MAX = 65535;
// The bytes inflated and written at a time.
constexpr uint64_t ZIP_CHUNK = 64 * 1024;
// Extracts every entry of a zip archive into the directory; entry i's path
// ("dir/name") goes into slot i of the caller's name table when i < slots
// (each slot slotSize bytes).  Returns the entry count.  The written files
// replace their targets together at the end, after one sync; extracted
// files are never writable by group or others, nor set-id or sticky.  An
// archive with more than ZIP_ENTRIES_MAX entries, or whose entries inflate
// to more than ZIP_WRITE_FLOOR + ZIP_WRITE_RATIO x its size, writes nothing
// and gives 0, as one that cannot be opened does.  An entry whose data
// libzip cannot read to its end without an error (its CRC, its sizes) is
// damaged: it is not written, its target stays, and the result is 0 though
// the archive's sound entries are in place.
int32_t Command_ExtractZip(const char* archive, const char* directory, int32_t slots, int32_t slotSize,
                           char* names);
