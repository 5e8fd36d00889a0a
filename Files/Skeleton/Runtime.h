#pragma once
// The skeletal-animation runtime's low-level services: its allocation hooks
// (every record, array and text of the runtime comes from here, over the
// system allocator rather than the runner's memory manager), its file
// reader, owned-text copies, and the three functions the engine provides to
// the runtime (page textures and file reading).
//
// The runtime is plain records with create and dispose functions; records
// are allocated zero-filled, so a field a create function does not set
// starts as 0, 0.0 or null.  Everything runs on the main thread.

#include <cstddef>

using RuntimeMallocFunc = void* (*)(size_t size);
using RuntimeDebugMallocFunc = void* (*)(size_t size, const char* file, int line);
using RuntimeFreeFunc = void (*)(void* pointer);

// The debugging allocator when one is set, else the plain allocator.  The
// source file and line reach only the debugging allocator.
void* Runtime_Malloc(size_t size, const char* file, int line);
// count * size bytes through Runtime_Malloc, zero-filled; null when the
// product does not fit in a size_t or the allocator fails.
void* Runtime_Calloc(size_t count, size_t size, const char* file, int line);
// The release function (null is ignored).
void Runtime_Free(void* pointer);
// Replace a hook (null restores the default: malloc, no debugging
// allocator, free).
void Runtime_SetMalloc(RuntimeMallocFunc function);
void Runtime_SetDebugMalloc(RuntimeDebugMallocFunc function);
void Runtime_SetFree(RuntimeFreeFunc function);

// A newly allocated, zero-terminated copy of text; null for null.
char* Runtime_CopyText(const char* text, const char* file, int line);
// Frees *text and stores a copy of value (or null) in its place.
void Runtime_ReplaceText(char** text, const char* value, const char* file, int line);

// The whole file as a newly allocated block of exactly its bytes (no
// terminating zero byte; release with Runtime_Free) and its length in
// *length.  Null when the file cannot be opened or fully read, or is larger
// than an int can count; *length is then not written.  An empty file gives
// a one-byte block and length 0.
char* Runtime_ReadFile(const char* path, int* length);

#define RUNTIME_MALLOC(TYPE, COUNT) \
    (static_cast<TYPE*>(Runtime_Malloc(sizeof(TYPE) * (COUNT), __FILE__, __LINE__)))
#define RUNTIME_CALLOC(TYPE, COUNT) \
    (static_cast<TYPE*>(Runtime_Calloc((COUNT), sizeof(TYPE), __FILE__, __LINE__)))
#define RUNTIME_NEW(TYPE) RUNTIME_CALLOC(TYPE, 1)
#define RUNTIME_COPY_TEXT(TEXT) Runtime_CopyText((TEXT), __FILE__, __LINE__)
#define RUNTIME_REPLACE_TEXT(FIELD, VALUE) Runtime_ReplaceText(&(FIELD), (VALUE), __FILE__, __LINE__)

// --- Provided by the engine ------------------------------------------------
struct AtlasPage;

// Called once for every atlas page after its header lines are read: makes
// the page's texture from the image at path and may store a texture handle
// in the page's rendererObject and replace its width and height.
void AtlasPage_CreateTexture(AtlasPage* page, const char* path);
// Called once for every page when its atlas (or the page) is disposed.
void AtlasPage_DisposeTexture(AtlasPage* page);
// The whole file (see Runtime_ReadFile), or null.
char* Util_ReadFile(const char* path, int* length);
