#pragma once
// The background table: every background of the game by index, with its
// name (owned by the table).  Slots may be empty (a BGND record offset of 0,
// or a deleted background); indexes are never reused or compacted, and the
// count only grows while the game runs.
//
// Backgrounds made at run time are named "__newbackground<index>".  An
// address ("http://" or "https://") is downloaded: the background exists at
// once, empty (0 x 0, no texture), and is filled when the download
// completes, which raises the image-loaded event (other 60) with the map
// {"filename", "id", "http_status", "status"}.

#include <cstddef>
#include <cstdint>

#include "Files/Background/Background_Class.h"
#include "Files/Code/Code_GameData.h"

class HTTP_REQ_CONTEXT;

// --- Start-up and the end --------------------------------------------------------------------------
// Deletes every background and name (before the game data is read).
void Background_Clear();
// Fills the table from the BGND chunk; false, after a console line, when the
// chunk or a record is damaged.
bool Background_Load(const uint8_t* payload, size_t size, const GameDataSpan& data);
// Every record's texture made again from its bitmap, preloaded when flagged
// (graphics started).
void Background_InitTextures();
// The end of the game: every background, its texture and its name.
void Background_FreeAll();

// --- Queries (a valid index: 0 <= index < count) ------------------------------------------------
int32_t Background_GetCount();
bool Background_Exists(int32_t index);
// Null for an index out of range or an empty slot.
CBackground* Background_Get(int32_t index);
// The slot's name, "<undefined>" for an invalid index or an empty slot.
const char* Background_GetName(int32_t index);
// The lowest index holding a background of exactly that name, -1 when none.
int32_t Background_Find(const char* name);

// --- Run-time backgrounds ---------------------------------------------------------------------------
// From a local file (save area, then bundle) or an address; the new index,
// or -1 (no text, or no such file).  A file that does not decode still
// gives its new, empty background.
int32_t Background_Add(const char* path, bool removeBack, bool smooth, bool preload);
// A local file with its own alpha.
int32_t Background_AddAlpha(const char* path, bool preload);
// True when a local file was found and read into the slot (also when it
// does not decode); false for an index out of range, no text, no such file,
// and for every address (the slot is filled when the download completes).
bool Background_Replace(int32_t index, const char* path, bool removeBack, bool smooth, bool preload);
bool Background_ReplaceAlpha(int32_t index, const char* path, bool preload);
// Deletes the slot's background and name; the count stays.
bool Background_Delete(int32_t index);
// A copy with pixels of its own in a new slot; -1 for an invalid index or
// an empty slot.
int32_t Background_Duplicate(int32_t index);
// Copies the source into the destination slot (made when empty).
bool Background_Assign(int32_t destination, int32_t source);
// A new slot holding an empty background; its index.
int32_t Background_CreateEmpty();

// The download's result handler and its clean-up (the request's user data
// is a BackgroundLoadRequest).
struct BackgroundLoadRequest {
    int32_t index;
    int32_t flags;  // 1 remove back, 2 smooth, 4 preload
};
int Background_ImageLoaded(HTTP_REQ_CONTEXT* request, void* userData, int* mapId);
void Background_ImageRequestFree(HTTP_REQ_CONTEXT* request);
