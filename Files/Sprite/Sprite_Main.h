#pragma once
// The sprite table: every sprite of the game by index, with its name (owned
// by the table) and a name index (Platform/NameHashMap).  Slots may be
// empty (a SPRT record offset of 0, or a deleted sprite); slots are never
// compacted and their indexes never change.  The count only grows, except
// that a failed addition gives its slot back for the next one.
//
// Sprites made at run time are named "__newsprite<index>".  An address
// ("http://" or "https://") is downloaded: the sprite exists at once, without
// frames, and is filled when the download completes, which raises the
// image-loaded event (other 60) with the map {"filename", "id",
// "http_status", "status"}.

#include <cstddef>
#include <cstdint>

#include "Files/Code/Code_GameData.h"
#include "Files/Sprite/Sprite_Class.h"

class HTTP_REQ_CONTEXT;

// --- Start-up and the end --------------------------------------------------------------------------
// Deletes every sprite and name and empties the name index (the game data
// file is opened).
void Sprite_Clear();
// Fills the table from the SPRT chunk; false, after a console line, when the
// chunk or a record is damaged.
bool Sprite_Load(const uint8_t* payload, size_t size, const GameDataSpan& data);
// Textures and page entries of every sprite (graphics started).
void Sprite_InitTextures();
// The end of the game: every sprite, its textures and its name.
void Sprite_FreeAll();
// The module's game-end hook; does nothing.
void Sprite_EndStub();

// --- Queries (a valid index: 0 <= index < count) ------------------------------------------------
int32_t Sprite_GetCount();
bool Sprite_Exists(int32_t index);
// Null for an index out of range or an empty slot.
CSprite* Sprite_Get(int32_t index);
// The slot's name, "<undefined>" for an invalid index or an empty slot.
const char* Sprite_GetName(int32_t index);
// The index stored for the name, -1 when none.
int32_t Sprite_Find(const char* name);

// --- Run-time sprites ------------------------------------------------------------------------------
// From a local file (save area, then bundle) or an address; the new index,
// or -1.  A ".qks" file is a vector sprite.
int32_t Sprite_Add(const char* source, int32_t frames, bool precise, bool transparent, bool smooth, bool preload,
                   int32_t xorigin, int32_t yorigin);
// True when a local file was loaded into the slot; false for an index out
// of range, a file that is not there or does not load, and for every
// address (the slot is refilled when the download completes).
bool Sprite_Replace(int32_t index, const char* source, int32_t frames, bool precise, bool transparent, bool smooth,
                    bool preload, int32_t xorigin, int32_t yorigin);
// Local files with their own alpha (no background removal).
int32_t Sprite_AddAlpha(const char* file, int32_t frames, bool precise, bool preload, int32_t xorigin,
                        int32_t yorigin);
bool Sprite_ReplaceAlpha(int32_t index, const char* file, int32_t frames, bool precise, bool preload,
                         int32_t xorigin, int32_t yorigin);
// A new slot holding an empty sprite; its index.
int32_t Sprite_AddEmpty();
// A new slot holding an empty sprite named `name` (copied); its index.  For
// loaders and tools that make sprites of their own.
int32_t Sprite_AddNamed(const char* name);
// A copy in a new slot (its own textures, no masks for a game-data source);
// -1 for an invalid index or an empty slot.
int32_t Sprite_Duplicate(int32_t index);
// Copies the source sprite into the destination slot.
bool Sprite_Assign(int32_t destination, int32_t source);
// Deletes the slot's sprite and name; the count stays.
bool Sprite_Delete(int32_t index);

// The download's result handler and its clean-up (the request's user data
// is a SpriteLoadRequest).
struct SpriteLoadRequest {
    int32_t index;
    int32_t frames;
    int32_t xorigin;
    int32_t yorigin;
    int32_t flags;  // 1 precise, 2 transparent, 4 smooth, 8 preload
};
int Sprite_ImageLoaded(HTTP_REQ_CONTEXT* request, void* userData, int* mapId);
void Sprite_ImageRequestFree(HTTP_REQ_CONTEXT* request);

// The name index's capacity (128 at program start; it only grows).
int32_t Sprite_NameIndexCapacity();

// --- Drawing (Sprite_Draw.cpp) ---------------------------------------------------------------------
class CInstance;
// The instance whose sprite is being drawn (the room drawing sets it around
// an instance's default drawing), or null.
extern CInstance* DrawingInstance;

// Frame `frame` with its origin at (x, y), scaled, rotated by `angle`
// degrees about the origin, blended with a script colour (0x00BBGGRR) and
// alpha; culled by the bounding radius (not in 3D mode).
void SpriteDraw(CSprite* sprite, int frame, float x, float y, float xscale, float yscale, float angle,
                uint32_t colour, float alpha);
// The frame unscaled, unrotated, white, with the current draw alpha; culled
// by the radius.
void SpriteDrawSimple(CSprite* sprite, int frame, float x, float y);
// Whether a sprite wholly outside the cull rectangle is drawn all the same
// (through a rotated camera, whose cull rectangle does not bound what it
// shows).
bool SpriteDraw_OutsideCullShows();
