#pragma once
// The buffer table: script buffers are addressed by an id, the index of their
// slot.  A new buffer takes the lowest empty slot; the table starts with 32
// slots at the first creation and doubles whenever it is full; it never
// shrinks.  Other areas (network, debugger, saves, audio) create, find and
// delete table buffers through these entry points.  Main thread only.

#include <cstdint>

#include "Files/Buffer/IBuffer.h"

// The table: g_BufferCount slots, empty slots hold null.
extern int32_t g_BufferCount;
extern IBuffer** g_ppBuffers;

// A new Buffer_Standard (kinds 0, 1, 2, 4) or Buffer_Fast (kind 3) in the
// lowest empty slot; returns its id.  Any other kind is the fatal script
// error "Unknown buffer type, ..." and gives -1.  A size outside
// 0..BUFFER_MAX_SIZE, or memory the memory manager cannot give, gives -1 with
// nothing stored (buffer_create reports sizes below 1 itself).
int32_t Buffer_Create(int32_t size, int32_t kind, int32_t alignment);
// A fixed buffer of alignment 1 over caller memory (released with the buffer
// when ownsMemory; it must then come from the memory manager).
int32_t Buffer_CreateFromMemory(void* data, int32_t size, bool ownsMemory);
// Stores a buffer made elsewhere (new) in the lowest empty slot; the table
// owns it from then on.  -1 (the buffer not taken) for null.
int32_t Buffer_Add(IBuffer* buffer);
// Null for an id outside the table or an empty slot.
IBuffer* Buffer_Get(int32_t id);
// Destroys the buffer in the slot and empties it; ids outside the table are
// ignored.  The in-use count is not looked at: callers pass ids they made.
void Buffer_Delete(int32_t id);
// buffer_write for compiled code: IBuffer::Write, or "Illegal Buffer Index"
// and -1 for an invalid id.
int Buffer_Write(int32_t id, int32_t type, RValue* value);
// Destroys every table buffer and frees the table (end of the game).
void Buffer_DeleteAll();
