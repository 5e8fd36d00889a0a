#pragma once
// The resource built-ins: queries and changes of sprites, backgrounds, legacy
// sounds, fonts, scripts, paths, timelines, object types and rooms, and the
// asset lookups by name.  Each reads its arguments, finds the resource in its
// table and hands the work to the resource's own operations.  A missing index
// never fails a call: queries answer -1, 0 or "<undefined>", setters do
// nothing.

#include <cstddef>
#include <cstdint>

#include "Files/Code/RValue.h"

class CInstance;

// Registers the 214 resource built-ins in their fixed order: sprites,
// backgrounds, sounds, fonts, then scripts, paths, timelines, objects, rooms
// and assets.  A name registered twice with two argument counts has one
// routine that tells the forms apart by the count it receives.
void InitResourceFunctions();

// The groups, in the order InitResourceFunctions registers them
// (Function_Resource.cpp: sprites, backgrounds, fonts;
// Function_ResourceTables.cpp: the rest).
void Resource_RegisterSprites();
void Resource_RegisterBackgrounds();
void Resource_RegisterSounds();
void Resource_RegisterFonts();
void Resource_RegisterTables();

// Drops the GPU texture behind a texture handle of a frame or background (a
// texture id or a live page entry's address); -1 and unknown values are
// skipped.
void Resource_FlushTextureHandle(intptr_t handle);

// Writes the bitmap as a PNG file in the save area with its colours in their
// own order (the bitmap's words are 0xAARRGGBB; the file takes bytes red,
// green, blue, alpha); false when it has no pixels.
class CBitmap32;
bool Resource_WritePNG(const CBitmap32& bitmap, const char* file);

// Runs the script with copies of `count` argument values (the current
// argument count set to it meanwhile); a script error raised inside is
// reported (not fatal) afterwards; the script's result is copied into
// `result`.
void Resource_ExecuteScript(int32_t script, CInstance* self, CInstance* other, const RValue* args, int count,
                            RValue* result);

// The _multi forms of prefetching and flushing: the result is -1 first; an
// argument that is not an array prints messages[0], an array without exactly
// one row messages[1]; then each entry of the row in turn: one that is not a
// real prints messages[2] with its position, any other goes to `each`, whose
// false stops the call.  After the row the result is 0.
void Resource_ForEachArrayEntry(RValue* result, const RValue* value, const char* const messages[3],
                                bool (*each)(int32_t index, const void* context, bool flush), const void* context,
                                bool flush);
