#pragma once
// 3D models: lists of recorded drawing commands (primitive begin and end,
// vertices with optional colour, texture coordinate and normal, and the six
// basic shapes) that a game builds once, saves to or loads from a small text
// file, and draws any number of times at a position with a texture.
//
// Drawing replays the commands through the 3D primitive builder into a
// recording (GR_Recorder.h), one per texture argument, and afterwards draws
// the cached recording; a recording is recoloured when the draw colour has
// changed since.  Commands added after a model was drawn with a texture
// appear with that texture only after a clear or load.
//
// The text file: "100", the command count, then one line per command: the
// type ("%d") and ten value slots (" %10.4f" each).  Lines end at LF, CR or
// a 0 byte; empty lines are skipped.

#include <cstdint>

#include "Files/Code/Code_Function.h"
#include "Files/Graphics/GR_Recorder.h"

// Command types.
enum : int32_t {
    MODEL_PRIMITIVE_BEGIN = 0,
    MODEL_PRIMITIVE_END = 1,
    MODEL_VERTEX = 2,
    MODEL_VERTEX_COLOUR = 3,
    MODEL_VERTEX_TEXTURE = 4,
    MODEL_VERTEX_TEXTURE_COLOUR = 5,
    MODEL_VERTEX_NORMAL = 6,
    MODEL_VERTEX_NORMAL_COLOUR = 7,
    MODEL_VERTEX_NORMAL_TEXTURE = 8,
    MODEL_VERTEX_NORMAL_TEXTURE_COLOUR = 9,
    MODEL_BLOCK = 10,
    MODEL_CYLINDER = 11,
    MODEL_CONE = 12,
    MODEL_ELLIPSOID = 13,
    MODEL_WALL = 14,
    MODEL_FLOOR = 15,
};

// A type and ten value slots: floats, except the integer slots (the colour of
// the colour vertices, closed and steps of the round shapes).
struct ModelCommand {
    int32_t type;
    union Slot {
        float f;
        int32_t i;
    } slot[10];
};
static_assert(sizeof(ModelCommand) == 44, "eleven 32-bit words");

// Whether slot s (0-9) of a command type holds an integer.
bool ModelCommand_IsIntegerSlot(int32_t type, int s);

struct Model3D {
    int32_t count = 0;
    int32_t capacity = 0;
    ModelCommand* commands = nullptr;  // memory-manager block of `capacity`
    GraphicsRecordingList recordings;
};

// --- On a model ---------------------------------------------------------------------------------
// Appends a command (the array starts at 32 slots and doubles).
void Model_Add(Model3D* model, const ModelCommand& command);
void Model_Clear(Model3D* model);
// Reads a model file (a save-area or bundle name); false when it cannot be
// read or its first line is not "100".  A short line's missing numbers are 0;
// fewer lines than the count keep the commands read so far.
bool Model_Load(Model3D* model, const char* name);
// Writes the text file into the save area, making missing folders.
bool Model_Save(const Model3D* model, const char* name);
void Model_Draw(Model3D* model, float x, float y, float z, intptr_t texture);
// The next line of the stream's text from *position on (lines end at LF, CR
// or 0; runs of them are skipped); false when no line is left.
bool Model_ReadLine(const uint8_t* data, int32_t size, int32_t* position, const char** line, int32_t* length);

// --- The model table -----------------------------------------------------------------------------
// The model of an id, or null (outside the table or destroyed).
Model3D* GR_Model_Get(int id);
// The lowest free slot, else a new one at the end; the id.
int GR_Model_Create();
void GR_Model_Destroy(int id);
// Every model destroyed and the table freed (end of the run, tests).
void GR_Model_FreeAll();

// --- Built-ins -----------------------------------------------------------------------------------
void F_D3DModelCreate(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_D3DModelDestroy(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_D3DModelClear(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_D3DModelLoad(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_D3DModelSave(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_D3DModelDraw(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_D3DModelPrimitiveBegin(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_D3DModelPrimitiveEnd(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_D3DModelVertex(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_D3DModelVertexColour(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_D3DModelVertexTexture(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_D3DModelVertexTextureColour(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_D3DModelVertexNormal(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_D3DModelVertexNormalColour(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_D3DModelVertexNormalTexture(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_D3DModelVertexNormalTextureColour(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_D3DModelBlock(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_D3DModelCylinder(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_D3DModelCone(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_D3DModelEllipsoid(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_D3DModelWall(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_D3DModelFloor(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
