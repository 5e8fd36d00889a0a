#pragma once
// Vertex buffers: vertices that game code builds element by element in a
// vertex format (GL_VertexFormat.h) and then draws with one call, from
// memory through the vertex batch or, once frozen, from a GPU copy
// (GLVertexBuffer).
//
//     id = vertex_create_buffer()
//     vertex_begin(id, format)          counters to 0, building format set
//     vertex_position(id, x, y) ...     one element at a time
//     vertex_end(id)                    the contents become drawable
//     vertex_submit(id, pr_trianglelist, texture)
//     vertex_freeze(id)                 (optional) moves the bytes to the GPU
//
// Two writer sets exist.  The validating writers (installed at start) check
// every call and place each element at its offset in the vertex, in any
// order; a vertex is complete when every element of the format has been
// written.  The fast writers (release mode, VertexBuilder_SelectAccessors)
// append the element's bytes at the write offset and count elements, so the
// game must write them in the format's order.
//
// The table: ids are slot indexes; 32 slots at the first creation, doubled
// when full; a new buffer takes the lowest empty slot.  Main thread only.
//
// Formats are held by id, not by pointer: a format deleted by the game while
// a buffer still names it is simply not found (the buffer then has no usable
// format), never read after it was freed.

#include <cstdint>

class GLVertexBuffer;
struct GLTexture;
struct VertexFormat;

struct VertexBuffer {
    uint8_t* m_pData;            // memory-manager block of m_Capacity bytes (at least 1); null once frozen
    uint32_t m_Capacity;         // bytes of vertex room
    uint32_t m_WriteOffset;      // end of the vertex bytes written so far
    int32_t m_ElementCounter;    // fast writers: elements written of the current vertex
    int32_t m_ElementsPerVertex; // element count of the building (or contents) format
    uint32_t m_WrittenMask;      // validating writers: elements written of the current vertex
    int32_t m_VertexCount;       // complete vertices
    bool m_Frozen;               // the vertices live in the GPU copy
    int32_t m_BuildingFormat;    // format id set by vertex_begin; 0 none
    int32_t m_ContentsFormat;    // format id of the finished contents; 0 none
    GLVertexBuffer* m_pGPU;      // made by freezing
};

// The table.
extern int32_t g_VertexBufferCount;
extern VertexBuffer** g_ppVertexBuffers;

// The default capacity of vertex_create_buffer and the least one of
// vertex_create_buffer_ext.
constexpr uint32_t VERTEX_BUFFER_DEFAULT_CAPACITY = 32768;
constexpr uint32_t VERTEX_BUFFER_MIN_CAPACITY = 256;
// The largest capacity a vertex buffer may have (growth stops there).
constexpr uint32_t VERTEX_BUFFER_MAX_CAPACITY = 0x7FFFFFFFu;

// A new empty buffer of `capacity` zero bytes in the lowest empty slot; its
// id, or -1 when the memory cannot be had (or the capacity is above the
// largest).
int32_t VertexBuffer_Create(uint32_t capacity);
// The buffer in a slot (frozen or not), or null.
VertexBuffer* VertexBuffer_Get(int32_t id);
// Releases the GPU copy and the bytes and empties the slot; false for an id
// that names no buffer.
bool VertexBuffer_Delete(int32_t id);
// Every buffer deleted and the table freed (end of the game, tests).
void VertexBuffer_DeleteAll();

// The contents format of a buffer (null when there is none or it was
// deleted).
VertexFormat* VertexBuffer_ContentsFormat(const VertexBuffer* vb);

// Makes the GPU copy and frees the bytes; when the copy cannot be made (no
// device, no buffer objects, no contents format) the buffer stays unfrozen.
void VertexBuffer_Freeze(VertexBuffer* vb);
// Deletes the GPU copy of every buffer (the renderer's shutdown).
void VertexBuffer_FreeAllFrozen();

// Draws the buffer's vertices with a primitive type (PR_*), no checks: a
// frozen buffer from its GPU copy, else through the vertex batch (large
// point, line and triangle lists in chunks; larger strips and fans are not
// drawn).
void VertexBuffer_Submit(VertexBuffer* vb, int type, GLTexture* texture);
// Vertices per batch chunk of a large submission of that primitive type and
// stride: min(16384, 589824 / stride) cut to a whole number of primitives;
// 0 for the types that are not cut into chunks.
int32_t VertexBuffer_ChunkVertices(int type, int32_t stride);

// Installs the validating (true) or the fast (false) writers, vertex_submit
// and vertex_freeze under their names.
void VertexBuilder_SelectAccessors(bool validate);
// Which set is installed.
bool VertexBuilder_IsValidating();

// Registers the vertex_* built-ins (validating set) and the two that make
// vertex buffers from binary buffers.
void InitVertexFunctions();
