/*
 * Binds the script-callable buffer routines to IBuffer objects that Buffer_Get looks up by integer
 * id. Most routines first check the argument count with HasArgs. They then resolve the buffer and
 * pass their int32 or string arguments to one IBuffer method, putting its return code or value in
 * result. buffer_load and buffer_base64_decode build a fresh Buffer_Standard and register it with
 * Buffer_Add only on success. The vertex-buffer routines share helpers that validate the source,
 * clip the vertex range and copy through CopyMemoryToBuffer. InitBufferFunctions registers every
 * routine.
 */
#include "Files/Buffer/Function_Buffer.h"

#include <algorithm>
#include <cstdio>

#include "Files/Buffer/Buffer_Async.h"
#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Buffer/Buffer_Vertex.h"
#include "Files/Buffer/IBuffer_Internal.h"
#include "Files/Code/Code_Arguments.h"
#include "Files/Code/Code_Error.h"
#include "Files/Graphics_API/CommonOpenGL/GL_VertexFormat.h"

// The parameter list every built-in here shares; self and other are unnamed because no routine
// reads them.
#define BUILTIN_ARGS RValue* result, CInstance* /*self*/, CInstance* /*other*/, int argc, RValue* args

namespace {

// The call bridge does not compare the argument count with the registered
// one; a routine never reads arguments that were not passed.
bool HasArgs(const char* name, int argc, int need)
{
    // Example: buffer_seek called with two arguments has argc 2 below need 3, so it reports and
    // returns false, and the caller keeps whatever default it already put in result.
    if (argc >= need) return true;
    char message[128];
    // snprintf cuts the text to the 128-byte array, so a long name cannot overrun it.
    snprintf(message, sizeof message, "%s() - wrong number of arguments", name);
    Error_Report(message, false);
    return false;
}

// The buffer of argument `index`, or null after reporting `message`.
IBuffer* BufferArg(RValue* args, int index, const char* message = "Illegal Buffer Index")
{
    // The report is made here, so callers only test for null.
    IBuffer* buffer = Buffer_Get(Argument_GetInt32(args, index));
    if (!buffer) Error_Report(message, false);
    return buffer;
}

}  // namespace

void F_BUFFER_Create(BUILTIN_ARGS)
{
    if (!HasArgs("buffer_create", argc, 3)) return;
    int32_t size = Argument_GetInt32(args, 0);
    int32_t kind = Argument_GetInt32(args, 1);
    int32_t alignment = Argument_GetInt32(args, 2);
    // Sizes whose block (size plus alignment) would pass the int32 range are
    // illegal too.
    if (size <= 0 || size > BUFFER_MAX_SIZE) {
        // An illegal size returns -1 instead of an id, the same as an illegal alignment below.
        Error_Report("buffer_create: Illegal size", false);
        RValue_SetReal(result, -1.0);
        return;
    }
    if (alignment < 1 || alignment > BUFFER_MAX_ALIGNMENT) {
        Error_Report("buffer_create: Illegal alignment size", false);
        RValue_SetReal(result, -1.0);
        return;
    }
    // The id from Buffer_Create goes back as a real, the number type scripts receive.
    RValue_SetReal(result, double(Buffer_Create(size, kind, alignment)));
}

void F_BUFFER_Delete(BUILTIN_ARGS)
{
    (void)result;
    if (!HasArgs("buffer_delete", argc, 1)) return;
    int32_t id = Argument_GetInt32(args, 0);
    IBuffer* buffer = Buffer_Get(id);
    // An unknown id is ignored silently; this routine does not go through BufferArg, so nothing is
    // reported.
    if (!buffer) return;
    // IBuffer::ReleaseUse decrements m_InUseCount, so a buffer still counted as in use is refused
    // rather than freed under its user.
    if (buffer->m_InUseCount > 0) {
        Error_Report("Cannot delete buffer, it's in use", false);
        return;
    }
    Buffer_Delete(id);
}

void F_BUFFER_Write(BUILTIN_ARGS)
{
    if (!HasArgs("buffer_write", argc, 3)) return;
    IBuffer* buffer = BufferArg(args, 0);
    if (!buffer) {
        RValue_SetReal(result, -1.0);
        return;
    }
    // The result is Write's code: 0 when stored, -1 for a value that cannot be encoded (f16,
    // unknown type, non-string for a text type), -2 when a buffer that cannot grow is full.
    RValue_SetReal(result, double(buffer->Write(Argument_GetInt32(args, 1), &args[2])));
}

void F_BUFFER_Read(BUILTIN_ARGS)
{
    // The default of 0 is set before the count check, so a short call also yields 0.
    RValue_SetReal(result, 0.0);
    if (!HasArgs("buffer_read", argc, 2)) return;
    IBuffer* buffer = BufferArg(args, 0);
    if (!buffer) return;
    // Read marks a read past the end by putting BUFFER_READ_END in a real result; only that case
    // is reported, while other failures such as a consumed f16 return quietly.
    if (buffer->Read(Argument_GetInt32(args, 1), result) < 0) {
        if ((result->kind & KIND_MASK) == VALUE_REAL && result->val == BUFFER_READ_END)
            Error_Report("Attempting to read from outside the buffer, returning 0", false);
        // Overwrites the BUFFER_READ_END marker so scripts always see 0 on failure.
        RValue_SetReal(result, 0.0);
    }
}

void F_BUFFER_Poke(BUILTIN_ARGS)
{
    (void)result;
    if (!HasArgs("buffer_poke", argc, 4)) return;
    IBuffer* buffer = BufferArg(args, 0);
    if (!buffer) return;
    // Script order is offset, type, value; the value is passed by pointer so the type decides how
    // it is encoded.
    buffer->Poke(Argument_GetInt32(args, 1), Argument_GetInt32(args, 2), &args[3]);
}

void F_BUFFER_Peek(BUILTIN_ARGS)
{
    RValue_SetReal(result, 0.0);
    if (!HasArgs("buffer_peek", argc, 3)) return;
    IBuffer* buffer = BufferArg(args, 0);
    if (!buffer) return;
    // Peek leaves the preset 0 for a bad offset or type.
    buffer->Peek(Argument_GetInt32(args, 1), Argument_GetInt32(args, 2), result);
}

void F_BUFFER_Seek(BUILTIN_ARGS)
{
    if (!HasArgs("buffer_seek", argc, 3)) return;
    IBuffer* buffer = BufferArg(args, 0);
    if (!buffer) {
        RValue_SetReal(result, -1.0);
        return;
    }
    // The result is the new position. Example: for a 100-byte buffer, base 2 with offset 10 gives
    // 90; base 0 with a negative offset gives 0.
    RValue_SetReal(result, double(buffer->Seek(Argument_GetInt32(args, 1), Argument_GetInt32(args, 2))));
}

void F_BUFFER_Save(BUILTIN_ARGS)
{
    RValue_SetReal(result, 0.0);
    if (!HasArgs("buffer_save", argc, 2)) return;
    IBuffer* buffer = BufferArg(args, 0);
    if (!buffer) return;
    const char* name = Argument_GetString(args, 1);
    // buffer_save passes a fixed 0 and -1 where buffer_save_ext passes its own two arguments; a
    // null name prints as empty text.
    if (!buffer->Save(name, 0, -1)) Error_SaveFailed("Could not write buffer file %s", name ? name : "");
}

void F_BUFFER_Save_Ext(BUILTIN_ARGS)
{
    (void)result;
    if (!HasArgs("buffer_save_ext", argc, 4)) return;
    IBuffer* buffer = BufferArg(args, 0);
    if (!buffer) return;
    const char* name = Argument_GetString(args, 1);
    if (!buffer->Save(name, Argument_GetInt32(args, 2), Argument_GetInt32(args, 3)))
        Error_SaveFailed("Could not write buffer file %s", name ? name : "");
}

void F_BUFFER_Load(BUILTIN_ARGS)
{
    RValue_SetReal(result, -1.0);
    if (!HasArgs("buffer_load", argc, 1)) return;
    const char* name = Argument_GetString(args, 0);
    // The new buffer is owned here until Buffer_Add takes it; on a failed Load it is deleted so
    // nothing leaks or gets an id.
    IBuffer* buffer = new Buffer_Standard();
    if (!buffer->Load(name, 0, -1, 0)) {
        delete buffer;
        Error_Report("Cannot load buffer file", false);
        return;
    }
    RValue_SetReal(result, double(Buffer_Add(buffer)));
}

void F_BUFFER_Load_Ext(BUILTIN_ARGS)
{
    (void)result;
    if (!HasArgs("buffer_load_ext", argc, 3)) return;
    IBuffer* buffer = BufferArg(args, 0);
    if (!buffer) return;
    // Loads into an existing buffer; Load's result is ignored, so a failure is not reported,
    // unlike in buffer_load.
    buffer->Load(Argument_GetString(args, 1), 0, -1, Argument_GetInt32(args, 2));
}

void F_BUFFER_Load_Partial(BUILTIN_ARGS)
{
    (void)result;
    if (!HasArgs("buffer_load_partial", argc, 5)) return;
    IBuffer* buffer = BufferArg(args, 0);
    if (!buffer) return;
    // Arguments 2, 3 and 4 go straight to Load, in script order.
    buffer->Load(Argument_GetString(args, 1), Argument_GetInt32(args, 2), Argument_GetInt32(args, 3),
                 Argument_GetInt32(args, 4));
}

void F_BUFFER_Save_Async(BUILTIN_ARGS)
{
    RValue_SetReal(result, -1.0);
    if (!HasArgs("buffer_save_async", argc, 4)) return;
    // The arguments are passed unchecked; BufferAsync_Save decides the returned value.
    RValue_SetReal(result, BufferAsync_Save(Argument_GetInt32(args, 0), Argument_GetString(args, 1),
                                            Argument_GetInt32(args, 2), Argument_GetInt32(args, 3)));
}

void F_BUFFER_Load_Async(BUILTIN_ARGS)
{
    RValue_SetReal(result, -1.0);
    if (!HasArgs("buffer_load_async", argc, 4)) return;
    RValue_SetReal(result, BufferAsync_Load(Argument_GetInt32(args, 0), Argument_GetString(args, 1),
                                            Argument_GetInt32(args, 2), Argument_GetInt32(args, 3)));
}

void F_BUFFER_Async_Group_Begin(BUILTIN_ARGS)
{
    (void)result;
    if (!HasArgs("buffer_async_group_begin", argc, 1)) return;
    // The group name is passed on as given.
    BufferAsync_GroupBegin(Argument_GetString(args, 0));
}

void F_BUFFER_Async_Group_End(BUILTIN_ARGS)
{
    (void)argc;
    (void)args;
    // No count check is needed because no argument is read.
    RValue_SetReal(result, BufferAsync_GroupEnd());
}

void F_BUFFER_Async_Group_Option(BUILTIN_ARGS)
{
    RValue_SetReal(result, 0.0);
    if (!HasArgs("buffer_async_group_option", argc, 2)) return;
    // The option value is passed by pointer, so any kind of value reaches GroupOption.
    RValue_SetReal(result, BufferAsync_GroupOption(Argument_GetString(args, 0), &args[1]));
}

void F_BUFFER_Copy(BUILTIN_ARGS)
{
    RValue_SetReal(result, 0.0);
    if (!HasArgs("buffer_copy", argc, 5)) return;
    // The source id is argument 0 and the destination id is argument 3; arguments 1, 2 and 4 go to
    // Copy.
    int32_t sourceId = Argument_GetInt32(args, 0);
    int32_t destId = Argument_GetInt32(args, 3);
    IBuffer* source = Buffer_Get(sourceId);
    IBuffer* dest = Buffer_Get(destId);
    // The runner has always reported a bad destination with the source's
    // text; games and their logs may match it, so it stays.
    if (!source || !dest) {
        Error_Report("Illegal Source Buffer Index", false);
        return;
    }
    // Equal ids are refused before Copy is called, so a buffer is never copied onto itself here.
    if (sourceId == destId) {
        Error_Report("Source and Destination buffers can't be the same", false);
        return;
    }
    source->Copy(Argument_GetInt32(args, 1), Argument_GetInt32(args, 2), dest, Argument_GetInt32(args, 4));
}

void F_BUFFER_Exists(BUILTIN_ARGS)
{
    if (!HasArgs("buffer_exists", argc, 1)) return;
    // True when Buffer_Get finds a buffer for the id; no report is made for an unknown id.
    RValue_SetBool(result, Buffer_Get(Argument_GetInt32(args, 0)) != nullptr);
}

void F_BUFFER_Fill(BUILTIN_ARGS)
{
    (void)result;
    if (!HasArgs("buffer_fill", argc, 5)) return;
    IBuffer* buffer = BufferArg(args, 0);
    if (!buffer) return;
    // Fill receives the script arguments in the order 1, 4, 2, then the value at 3, not in call
    // order.
    buffer->Fill(Argument_GetInt32(args, 1), Argument_GetInt32(args, 4), Argument_GetInt32(args, 2), &args[3], 0,
                 true);
}

void F_BUFFER_Get_Size(BUILTIN_ARGS)
{
    if (!HasArgs("buffer_get_size", argc, 1)) return;
    IBuffer* buffer = BufferArg(args, 0);
    // An unknown id reports and gives -1.
    RValue_SetReal(result, buffer ? double(buffer->m_Size) : -1.0);
}

void F_BUFFER_Tell(BUILTIN_ARGS)
{
    if (!HasArgs("buffer_tell", argc, 1)) return;
    IBuffer* buffer = BufferArg(args, 0);
    // The position is reported as stored, without the alignment and wrap a following Read would
    // apply first.
    RValue_SetReal(result, buffer ? double(buffer->m_Position) : -1.0);
}

void F_BUFFER_Resize(BUILTIN_ARGS)
{
    (void)result;
    if (!HasArgs("buffer_resize", argc, 2)) return;
    IBuffer* buffer = BufferArg(args, 0);
    if (!buffer) return;
    // Resize refuses a negative size (the argument is passed on unchecked).
    buffer->Resize(Argument_GetInt32(args, 1));
}

void F_BUFFER_MD5(BUILTIN_ARGS)
{
    if (!HasArgs("buffer_md5", argc, 3)) return;
    IBuffer* buffer = BufferArg(args, 0);
    if (!buffer) return;
    // MD5 writes its digest into result itself.
    buffer->MD5(result, Argument_GetInt32(args, 1), Argument_GetInt32(args, 2));
}

void F_BUFFER_SHA1(BUILTIN_ARGS)
{
    if (!HasArgs("buffer_sha1", argc, 3)) return;
    IBuffer* buffer = BufferArg(args, 0);
    if (!buffer) return;
    buffer->SHA1(result, Argument_GetInt32(args, 1), Argument_GetInt32(args, 2));
}

void F_BUFFER_Base64_Encode(BUILTIN_ARGS)
{
    if (!HasArgs("buffer_base64_encode", argc, 3)) return;
    IBuffer* buffer = BufferArg(args, 0);
    if (!buffer) return;
    // Base64Encode writes its text into result itself.
    buffer->Base64Encode(result, Argument_GetInt32(args, 1), Argument_GetInt32(args, 2));
}

void F_BUFFER_Base64_Decode(BUILTIN_ARGS)
{
    RValue_SetReal(result, -1.0);
    if (!HasArgs("buffer_base64_decode", argc, 1)) return;
    const char* text = Argument_GetString(args, 0);
    IBuffer* buffer = new Buffer_Standard();
    // Decodes into a new buffer, with the same ownership rule as buffer_load.
    if (!buffer->Base64Decode(text, 0, -1)) {
        delete buffer;
        Error_Report("Cannot load buffer file", false);
        return;
    }
    RValue_SetReal(result, double(Buffer_Add(buffer)));
}

void F_BUFFER_Base64_Decode_Ext(BUILTIN_ARGS)
{
    (void)result;
    if (!HasArgs("buffer_base64_decode_ext", argc, 3)) return;
    IBuffer* buffer = BufferArg(args, 0);
    if (!buffer) return;
    // Decodes into an existing buffer at argument 2; the decode result is ignored.
    buffer->Base64Decode(Argument_GetString(args, 1), Argument_GetInt32(args, 2), -1);
}

void F_BUFFER_Sizeof(BUILTIN_ARGS)
{
    if (!HasArgs("buffer_sizeof", argc, 1)) return;
    // Needs no buffer: Buffer_SizeOf maps type codes 1 to 12 to byte widths and anything else to
    // 0; for example, type 9 gives 8.
    RValue_SetReal(result, double(Buffer_SizeOf(Argument_GetInt32(args, 0))));
}

void F_BUFFER_Get_Address(BUILTIN_ARGS)
{
    if (!HasArgs("buffer_get_address", argc, 1)) return;
    IBuffer* buffer = BufferArg(args, 0, "buffer_get_address: Illegal Buffer Index");
    if (!buffer) return;
    // The pointer is the aligned start of the current block; a later Resize can give the buffer a
    // new block.
    RValue_SetPtr(result, buffer->m_pData);
}

void F_BUFFER_Get_Surface(BUILTIN_ARGS)
{
    (void)result;
    if (!HasArgs("buffer_get_surface", argc, 5)) return;
    IBuffer* buffer = BufferArg(args, 0, "Error in buffer_get_surface(): Illegal Buffer Index");
    if (!buffer) return;
    int32_t surface = Argument_GetInt32(args, 1);
    // The surface id is checked before the buffer method is called, so GetSurface only sees
    // existing surfaces.
    if (!BufferDetail::SurfaceExists(surface)) {
        Error_Report("Error in buffer_get_surface(): surface does not exist", false);
        return;
    }
    // Arguments 2, 3 and 4 are passed in script order.
    buffer->GetSurface(surface, Argument_GetInt32(args, 2), Argument_GetInt32(args, 3), Argument_GetInt32(args, 4));
}

void F_BUFFER_Set_Surface(BUILTIN_ARGS)
{
    (void)result;
    if (!HasArgs("buffer_set_surface", argc, 5)) return;
    IBuffer* buffer = BufferArg(args, 0, "Error in buffer_set_surface(): Illegal Buffer Index");
    if (!buffer) return;
    int32_t surface = Argument_GetInt32(args, 1);
    if (!BufferDetail::SurfaceExists(surface)) {
        Error_Report("Error in buffer_set_surface(): surface does not exist", false);
        return;
    }
    // The mode argument is not used.
    buffer->SetSurface(surface, Argument_GetInt32(args, 3), Argument_GetInt32(args, 4));
}

namespace {

// The vertex buffer and its contents format for a copy into a binary buffer,
// or null after the report that applies ("<builtin>: ..." texts; `noBuffer`
// for an id that names no vertex buffer).
VertexBuffer* CopyableVertexBuffer(const char* builtin, int32_t id, const char* noBuffer, const char* verb,
                                   VertexFormat** format)
{
    char message[160];
    VertexBuffer* vb = VertexBuffer_Get(id);
    *format = VertexBuffer_ContentsFormat(vb);
    // The checks run in order: missing, frozen, then empty, and the first that applies gives the
    // single report.
    if (!vb) {
        snprintf(message, sizeof message, "%s: %s", builtin, noBuffer);
    } else if (vb->m_Frozen) {
        snprintf(message, sizeof message, "%s: Can't %s from frozen vertex buffer.", builtin, verb);
    } else if (vb->m_VertexCount <= 0 || !*format || (*format)->stride <= 0) {
        // Empty covers no vertices, no contents format, or a stride that is not positive.
        snprintf(message, sizeof message, "%s: Can't %s from empty vertex buffer.", builtin, verb);
    } else {
        return vb;
    }
    Error_Report(message, false);
    return nullptr;
}

// The vertex range [first, first + count) cut to the buffer, or false after
// the report.
bool VertexRange(const char* builtin, const VertexBuffer* vb, int32_t first, int32_t* count)
{
    char message[160];
    // Example: with 10 vertices, first 8 and count 5, the count is cut to 2; a first of 10 is out
    // of range.
    if (*count <= 0) {
        snprintf(message, sizeof message, "%s: Specified number of verts invalid.", builtin);
    } else if (first < 0 || first >= vb->m_VertexCount) {
        snprintf(message, sizeof message, "%s: Specified start vertex out of range.", builtin);
    } else {
        if (*count > vb->m_VertexCount - first) *count = vb->m_VertexCount - first;
        return true;
    }
    Error_Report(message, false);
    return false;
}

// The bytes of the vertex buffer (up to the end of its vertices).
int32_t VertexBytes(const VertexBuffer* vb) { return int32_t(std::min(vb->m_WriteOffset, vb->m_Capacity)); }

// buffer_create_from_vertex_buffer and its _ext form: a new binary buffer
// holding `count` vertices from `first`.
void CreateFromVertexBuffer(const char* builtin, RValue* result, RValue* args, bool ext)
{
    // -1 is the answer for every failure below.
    RValue_SetReal(result, -1.0);
    VertexFormat* format = nullptr;
    VertexBuffer* vb = CopyableVertexBuffer(builtin, Argument_GetInt32(args, 0), "Specified vertex buffer doesn't exist.",
                                            "create buffer", &format);
    if (!vb) return;
    const int32_t kind = Argument_GetInt32(args, 1);
    const int32_t alignment = Argument_GetInt32(args, 2);
    char message[160];
    // The same alignment range as buffer_create.
    if (alignment < 1 || alignment > BUFFER_MAX_ALIGNMENT) {
        snprintf(message, sizeof message, "%s: Illegal alignment size", builtin);
        Error_Report(message, false);
        return;
    }
    // The plain form takes every vertex from the start.
    int32_t first = 0, count = vb->m_VertexCount;
    if (ext) {
        first = Argument_GetInt32(args, 3);
        count = Argument_GetInt32(args, 4);
        if (!VertexRange(builtin, vb, first, &count)) return;
    }
    // The product is taken in 64 bits; for example, 1,000,000 vertices at stride 36 give
    // 36,000,000 bytes without int32 overflow.
    const int64_t bytes = int64_t(count) * format->stride;
    IBuffer* buffer = nullptr;
    int32_t id = -1;
    // A byte count over BUFFER_MAX_SIZE creates nothing and falls through to the report.
    if (bytes <= BUFFER_MAX_SIZE) {
        id = Buffer_Create(int32_t(bytes), kind, alignment);
        buffer = Buffer_Get(id);
    }
    if (!buffer) {
        Error_Report("buffer_create_from_vertex_buffer: Error occurred created buffer", false);
        return;
    }
    // The source is bounded by VertexBytes and read from first times stride; the new buffer
    // receives exactly bytes at offset 0.
    IBuffer::CopyMemoryToBuffer(buffer, vb->m_pData, VertexBytes(vb), first * format->stride, int32_t(bytes), 0,
                                false, false, false);
    // The id of the new buffer, filled with the vertex bytes.
    RValue_SetReal(result, id);
}

}  // namespace

void F_BUFFER_Create_From_Vertex_Buffer(BUILTIN_ARGS)
{
    // The default is set before the count check so that a short call also returns -1.
    RValue_SetReal(result, -1.0);
    if (!HasArgs("buffer_create_from_vertex_buffer", argc, 3)) return;
    CreateFromVertexBuffer("buffer_create_from_vertex_buffer", result, args, false);
}

void F_BUFFER_Create_From_Vertex_Buffer_Ext(BUILTIN_ARGS)
{
    RValue_SetReal(result, -1.0);
    if (!HasArgs("buffer_create_from_vertex_buffer_ext", argc, 5)) return;
    CreateFromVertexBuffer("buffer_create_from_vertex_buffer_ext", result, args, true);
}

void F_BUFFER_Copy_From_Vertex_Buffer(BUILTIN_ARGS)
{
    (void)result;
    static const char* const kName = "buffer_copy_from_vertex_buffer";
    if (!HasArgs(kName, argc, 5)) return;
    VertexFormat* format = nullptr;
    VertexBuffer* vb =
        CopyableVertexBuffer(kName, Argument_GetInt32(args, 0), "Illegal Vertex Buffer Index", "copy", &format);
    if (!vb) return;
    const int32_t first = Argument_GetInt32(args, 1);
    int32_t count = Argument_GetInt32(args, 2);
    if (!VertexRange(kName, vb, first, &count)) return;
    // The destination is resolved after the vertex checks, so vertex errors are reported first.
    IBuffer* dest = BufferArg(args, 3, "buffer_copy_from_vertex_buffer: Illegal Destination Buffer Index");
    if (!dest) return;
    const int64_t bytes = int64_t(count) * format->stride;
    // The length is capped at BUFFER_MAX_SIZE, written at argument 4, and may grow or wrap the
    // destination according to its kind.
    IBuffer::CopyMemoryToBuffer(dest, vb->m_pData, VertexBytes(vb), first * format->stride,
                                int32_t(std::min<int64_t>(bytes, BUFFER_MAX_SIZE)), Argument_GetInt32(args, 4),
                                dest->CanGrow(), dest->m_Kind == eBuffer_Wrap, false);
}

void InitBufferFunctions()
{
    // Each registered count equals the count its routine demands through HasArgs, and
    // buffer_async_group_end, which reads no arguments, is registered with 0.
    Code_Function_Add("buffer_create", F_BUFFER_Create, 3);
    Code_Function_Add("buffer_delete", F_BUFFER_Delete, 1);
    Code_Function_Add("buffer_write", F_BUFFER_Write, 3);
    Code_Function_Add("buffer_read", F_BUFFER_Read, 2);
    Code_Function_Add("buffer_poke", F_BUFFER_Poke, 4);
    Code_Function_Add("buffer_peek", F_BUFFER_Peek, 3);
    Code_Function_Add("buffer_seek", F_BUFFER_Seek, 3);
    Code_Function_Add("buffer_save", F_BUFFER_Save, 2);
    Code_Function_Add("buffer_save_ext", F_BUFFER_Save_Ext, 4);
    Code_Function_Add("buffer_load", F_BUFFER_Load, 1);
    Code_Function_Add("buffer_load_ext", F_BUFFER_Load_Ext, 3);
    Code_Function_Add("buffer_load_partial", F_BUFFER_Load_Partial, 5);
    Code_Function_Add("buffer_save_async", F_BUFFER_Save_Async, 4);
    Code_Function_Add("buffer_load_async", F_BUFFER_Load_Async, 4);
    Code_Function_Add("buffer_async_group_begin", F_BUFFER_Async_Group_Begin, 1);
    Code_Function_Add("buffer_async_group_end", F_BUFFER_Async_Group_End, 0);
    Code_Function_Add("buffer_async_group_option", F_BUFFER_Async_Group_Option, 2);
    Code_Function_Add("buffer_copy", F_BUFFER_Copy, 5);
    Code_Function_Add("buffer_exists", F_BUFFER_Exists, 1);
    Code_Function_Add("buffer_fill", F_BUFFER_Fill, 5);
    Code_Function_Add("buffer_get_size", F_BUFFER_Get_Size, 1);
    Code_Function_Add("buffer_tell", F_BUFFER_Tell, 1);
    Code_Function_Add("buffer_resize", F_BUFFER_Resize, 2);
    Code_Function_Add("buffer_md5", F_BUFFER_MD5, 3);
    Code_Function_Add("buffer_sha1", F_BUFFER_SHA1, 3);
    Code_Function_Add("buffer_base64_encode", F_BUFFER_Base64_Encode, 3);
    Code_Function_Add("buffer_base64_decode", F_BUFFER_Base64_Decode, 1);
    Code_Function_Add("buffer_base64_decode_ext", F_BUFFER_Base64_Decode_Ext, 3);
    Code_Function_Add("buffer_sizeof", F_BUFFER_Sizeof, 1);
    Code_Function_Add("buffer_get_address", F_BUFFER_Get_Address, 1);
    Code_Function_Add("buffer_get_surface", F_BUFFER_Get_Surface, 5);
    Code_Function_Add("buffer_set_surface", F_BUFFER_Set_Surface, 5);
    Code_Function_Add("buffer_create_from_vertex_buffer", F_BUFFER_Create_From_Vertex_Buffer, 3);
    Code_Function_Add("buffer_create_from_vertex_buffer_ext", F_BUFFER_Create_From_Vertex_Buffer_Ext, 5);
    Code_Function_Add("buffer_copy_from_vertex_buffer", F_BUFFER_Copy_From_Vertex_Buffer, 5);
}
