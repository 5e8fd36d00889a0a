/*
 * Declares the buffer built-ins, each with the call bridge's parameter list (result, self, other,
 * argc, args), and the registrar that binds them to script names.
 */
#pragma once
// The buffer built-ins (buffer_create ... buffer_copy_from_vertex_buffer) and
// their registrar.  Errors are non-fatal reports ("Illegal Buffer Index" for
// an id that names no buffer) unless a routine says otherwise.  A routine
// called with fewer arguments than it reads reports "<name>() - wrong number
// of arguments" and leaves its default result.

#include "Files/Code/Code_Function.h"

// Registers every buffer built-in with Code_Function_Add, in the runner's
// fixed order.
void InitBufferFunctions();

// The result is the new buffer's id, or -1 for an illegal size or alignment.
void F_BUFFER_Create(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
// An unknown id is ignored, and a buffer still in use is refused with a report.
void F_BUFFER_Delete(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_BUFFER_Write(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
// The result is the value read, or 0 on any failure.
void F_BUFFER_Read(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_BUFFER_Poke(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_BUFFER_Peek(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
// The result is the new position, or -1 for an unknown id.
void F_BUFFER_Seek(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_BUFFER_Save(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_BUFFER_Save_Ext(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
// The result is the new buffer's id, or -1 when the file cannot be loaded.
void F_BUFFER_Load(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_BUFFER_Load_Ext(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_BUFFER_Load_Partial(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_BUFFER_Save_Async(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_BUFFER_Load_Async(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_BUFFER_Async_Group_Begin(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_BUFFER_Async_Group_End(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_BUFFER_Async_Group_Option(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
// Equal source and destination ids are refused with a report.
void F_BUFFER_Copy(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_BUFFER_Exists(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_BUFFER_Fill(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
// The result is the size in bytes, or -1 for an unknown id.
void F_BUFFER_Get_Size(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_BUFFER_Tell(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_BUFFER_Resize(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_BUFFER_MD5(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_BUFFER_SHA1(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_BUFFER_Base64_Encode(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_BUFFER_Base64_Decode(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_BUFFER_Base64_Decode_Ext(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_BUFFER_Sizeof(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
// The result is a pointer to the buffer's data block.
void F_BUFFER_Get_Address(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_BUFFER_Get_Surface(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_BUFFER_Set_Surface(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
// The result is the new buffer's id, or -1 after any report.
void F_BUFFER_Create_From_Vertex_Buffer(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_BUFFER_Create_From_Vertex_Buffer_Ext(RValue* result, CInstance* self, CInstance* other, int argc,
                                            RValue* args);
// Copies clipped vertex bytes into an existing buffer and leaves result unset.
void F_BUFFER_Copy_From_Vertex_Buffer(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
