#pragma once
// Geometry captured once and drawn many times.
//
// While a recording is current, the 3D primitive builder hands finished
// primitives to GraphicsRecorder_AddPrimitive instead of the vertex batch;
// they are sorted into a triangle list, a line list and a point list, strips
// and fans turned into plain lists.  GraphicsRecorder_Draw draws the three
// lists under a translated world matrix: the triangles from GPU vertex
// buffers made on the first draw, lines and points through the batch.  The 3D
// models keep one recording per texture they were drawn with.
//
// Vertices are 36-byte SVertexNormal records.  Bit 0 of a vertex colour is
// clear when the vertex took the draw colour and set when it had its own, so
// recolouring a recording (a model drawn in another colour) changes only the
// former.

#include <cstdint>

#include "Files/Graphics_API/CommonOpenGL/GL_VertexBatch.h"

struct GLTexture;

struct GRVertexList {
    SVertexNormal* vertices = nullptr;  // memory-manager block
    int count = 0;
    int capacity = 0;
};

struct GRBufferSet {
    int count = 0;
    struct Buffer {
        uint32_t name;  // GL buffer
        int vertices;
    }* buffers = nullptr;  // memory-manager block of `count`
};

struct GraphicsRecording {
    GraphicsRecording* next = nullptr;
    GraphicsRecording* previous = nullptr;
    // The draw colour (bit 0 clear) its draw-colour vertices carry; 1 when it
    // has none and is never recoloured.
    uint32_t colour = 1;
    intptr_t textureKey = -1;       // the texture argument it was recorded for
    GLTexture* texture = nullptr;   // drawn with; null for none
    GRVertexList triangles;
    GRBufferSet* triangleBuffers = nullptr;  // made on the first draw
    GRVertexList lines;
    GRVertexList points;
};

// A model's recordings.
struct GraphicsRecordingList {
    GraphicsRecording* head = nullptr;
    GraphicsRecording* tail = nullptr;
    int count = 0;
};

// The recording the builder fills; null except while a model replays.
extern GraphicsRecording* g_CurrentRecording;

// A new empty recording (memory manager), appended to the list.
GraphicsRecording* GraphicsRecorder_Create(GraphicsRecordingList* list, uint32_t colour, intptr_t textureKey,
                                           GLTexture* texture);
// Appends one primitive (PR_* types; 1 and unknown types go to the points).
// A line strip of fewer than 2 vertices and a strip or fan of fewer than 3
// add nothing.
void GraphicsRecorder_AddPrimitive(GraphicsRecording* recording, int type, int count, const SVertexNormal* vertices);
// Room for `extra` more vertices (the count grows by extra; the capacity
// starts at extra and doubles until they fit); extra -1 shrinks the block to
// exactly the count; 0 does nothing.  False when the memory could not be had
// (nothing changed).
bool GraphicsRecorder_Reserve(GRVertexList* list, int extra);
// Every vertex whose colour equals the recording's becomes the draw colour
// with bit 0 cleared, and the triangle buffers go (rebuilt at the next
// draw); a recording of colour 1 is left alone.
void GraphicsRecorder_SetColour(GraphicsRecording* recording, uint32_t drawColour);
// The triangle list in GPU buffers of at most 999,999 vertices each; null
// while the device is not ready or for no vertices.
GRBufferSet* GraphicsRecorder_Upload(const SVertexNormal* vertices, int count);
// Draws the recording moved by (x, y, z) in model space.
void GraphicsRecorder_Draw(GraphicsRecording* recording, float x, float y, float z);
void GraphicsRecorder_FreeBuffers(GraphicsRecording* recording);
void GraphicsRecorder_FreeContents(GraphicsRecording* recording);
// Empties a list: kind 1 frees each recording's contents and the recording,
// 2 only the recordings' memory, 3 both as 1, 0 forgets the nodes.
void GraphicsRecorder_Free(GraphicsRecordingList* list, int ownership);

// Largest vertex count of one triangle buffer (a multiple of 3).
constexpr int GR_RECORDER_CHUNK = 999999;
// Uploads made since the start (tests count re-uploads).
int GraphicsRecorder_UploadCount();
