#pragma once
// The resource built-ins: queries and changes of sprites, backgrounds, legacy
// sounds, fonts, scripts, paths, timelines, object types and rooms, and the
// asset lookups by name.  Each reads its arguments, finds the resource in its
// table and hands the work to the resource's own operations.  A missing index
// never fails a call: queries answer -1, 0 or "<undefined>", setters do
// nothing.

#include <cstddef>
#include <cstdint>

#include "Files/Code/Code_Function.h"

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

// One registration of a group's table, and the table registered in order.
struct ResourceRegistration {
    const char* name;
    BuiltinRoutine routine;
    int argc;
};
template <size_t N>
void Resource_RegisterAll(const ResourceRegistration (&table)[N])
{
    for (const ResourceRegistration& r : table) Code_Function_Add(r.name, r.routine, r.argc);
}

// Drops the GPU texture behind a texture handle of a frame or background (a
// texture id or a live page entry's address); -1 and unknown values are
// skipped.
void Resource_FlushTextureHandle(intptr_t handle);

// Writes the bitmap as a PNG file in the save area with its colours in their
// own order (the bitmap's words are 0xAARRGGBB; the file takes bytes red,
// green, blue, alpha); false when it has no pixels.
class CBitmap32;
bool Resource_WritePNG(const CBitmap32& bitmap, const char* file);
