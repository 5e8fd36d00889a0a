/*
 * Keeps a table of 3D models, where each model is a growing list of commands made of a type and
 * ten number slots. The d3d_model_ built-ins add commands through AddFromArguments and Model_Add,
 * and can save or load them as text: a version line, a count line, then one command per line.
 * Model_Draw replays the commands through the 3D primitive builder into one graphics recording per
 * texture, then draws that recording at the given position. Later draws with the same texture
 * reuse the recording. Model_Clear frees both the commands and the recordings, and a destroyed
 * model's id is handed out again.
 */
#include "Files/Graphics/GR_Model.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "Files/Code/Code_Arguments.h"
#include "Files/Code/Console.h"
#include "Files/Code/RValue_Convert.h"
#include "Files/Graphics/GR_Draw.h"
#include "Files/Graphics_API/CommonOpenGL/GL_Primitive3D.h"
#include "Files/IO/LoadSave.h"
#include "Files/Support/CStream.h"
#include "Platform/MemoryManager.h"

namespace {

// A slot is null after a destroy or a failed allocation; GR_Model_Create fills the lowest null
// slot first.
Model3D** g_models = nullptr;
int g_modelCount = 0;     // slots in use (the highest id + 1)
int g_modelCapacity = 0;  // slots allocated

constexpr int kFirstCapacity = 32;
constexpr int kTableGrowth = 16;
// The exact first line of every model file; Model_Load rejects any other.
constexpr const char* kVersion = "100";

// Line ends and NUL all separate lines, so CRLF files and runs of blank lines act as single
// breaks.
bool IsTerminator(uint8_t c) { return c == '\n' || c == '\r' || c == 0; }

// An int32 from the start of the text (strtol clamped); the end through *end.
int32_t ParseInt32(const char* text, char** end)
{
    errno = 0;
    long long v = strtoll(text, end, 10);
    // Out-of-range values are clamped, so "5000000000" gives INT32_MAX. Text with no leading
    // digits gives 0 and leaves *end at the start.
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return int32_t(v);
}

// "%d %f %f ..." into a zeroed command: parsing stops at the first text that
// is not a number, and what the line lacks stays 0.
void ParseCommand(const char* line, ModelCommand* c)
{
    char* end = nullptr;
    const char* p = line;
    // Example: "2 1.5 -3" gives type 2, slot 0 as 1.5, slot 1 as -3, and every other slot 0. An
    // empty or non-numeric line leaves the whole command zero.
    c->type = ParseInt32(p, &end);
    if (end == p) return;
    p = end;
    for (int s = 0; s < 10; ++s) {
        float f = strtof(p, &end);
        if (end == p) return;
        p = end;
        // Integer slots are parsed as a float and then truncated, so 16777215 reads back exactly,
        // while values above 2^24 can lose their low bits.
        if (ModelCommand_IsIntegerSlot(c->type, s))
            c->slot[s].i = Real_TruncInt32(double(f));
        else
            c->slot[s].f = f;
    }
}

// Read a slot's union member; ModelCommand_IsIntegerSlot says which member was written for the
// command's type.
float F(const ModelCommand& c, int s) { return c.slot[s].f; }
int32_t I(const ModelCommand& c, int s) { return c.slot[s].i; }

// The command types whose replay takes the draw colour.
bool TakesDrawColour(int32_t type)
{
    // Plain vertices and the shape commands use the draw colour, while the vertex forms with a
    // colour slot carry their own. The range test relies on the shape types being numbered
    // contiguously from MODEL_BLOCK to MODEL_FLOOR.
    switch (type) {
    case MODEL_VERTEX:
    case MODEL_VERTEX_TEXTURE:
    case MODEL_VERTEX_NORMAL:
    case MODEL_VERTEX_NORMAL_TEXTURE: return true;
    default: return type >= MODEL_BLOCK && type <= MODEL_FLOOR;
    }
}

// Replays one command through the builder; false for an unknown type.
bool Replay(const ModelCommand& c, intptr_t texture)
{
    switch (c.type) {
    // The primitive kind is kept as a float in slot 0 and rounded to the nearest integer here, so
    // a stored 3.9999 gives 4.
    case MODEL_PRIMITIVE_BEGIN: GR_3D_PrimitiveBegin(Real_TruncInt32(std::nearbyint(double(F(c, 0)))), texture); break;
    case MODEL_PRIMITIVE_END: GR_3D_PrimitiveEnd(); break;
    case MODEL_VERTEX: GR_3D_Vertex(F(c, 0), F(c, 1), F(c, 2)); break;
    // Colour slots are stored as int32 and passed on as their unsigned bit pattern.
    case MODEL_VERTEX_COLOUR: GR_3D_VertexColour(F(c, 0), F(c, 1), F(c, 2), uint32_t(I(c, 3)), F(c, 4)); break;
    case MODEL_VERTEX_TEXTURE: GR_3D_VertexTexture(F(c, 0), F(c, 1), F(c, 2), F(c, 3), F(c, 4)); break;
    case MODEL_VERTEX_TEXTURE_COLOUR:
        GR_3D_VertexTextureColour(F(c, 0), F(c, 1), F(c, 2), F(c, 3), F(c, 4), uint32_t(I(c, 5)), F(c, 6));
        break;
    case MODEL_VERTEX_NORMAL: GR_3D_VertexNormal(F(c, 0), F(c, 1), F(c, 2), F(c, 3), F(c, 4), F(c, 5)); break;
    case MODEL_VERTEX_NORMAL_COLOUR:
        GR_3D_VertexNormalColour(F(c, 0), F(c, 1), F(c, 2), F(c, 3), F(c, 4), F(c, 5), uint32_t(I(c, 6)), F(c, 7));
        break;
    case MODEL_VERTEX_NORMAL_TEXTURE:
        GR_3D_VertexNormalTexture(F(c, 0), F(c, 1), F(c, 2), F(c, 3), F(c, 4), F(c, 5), F(c, 6), F(c, 7));
        break;
    case MODEL_VERTEX_NORMAL_TEXTURE_COLOUR:
        GR_3D_VertexNormalTextureColour(F(c, 0), F(c, 1), F(c, 2), F(c, 3), F(c, 4), F(c, 5), F(c, 6), F(c, 7),
                                        uint32_t(I(c, 8)), F(c, 9));
        break;
    case MODEL_BLOCK:
        GR_3D_DrawBlock(F(c, 0), F(c, 1), F(c, 2), F(c, 3), F(c, 4), F(c, 5), texture, F(c, 6), F(c, 7));
        break;
    case MODEL_CYLINDER:
        // Slot 8 becomes a bool, and slot 9 is passed as an int.
        GR_3D_DrawCylinder(F(c, 0), F(c, 1), F(c, 2), F(c, 3), F(c, 4), F(c, 5), texture, F(c, 6), F(c, 7),
                           I(c, 8) != 0, I(c, 9));
        break;
    case MODEL_CONE:
        GR_3D_DrawCone(F(c, 0), F(c, 1), F(c, 2), F(c, 3), F(c, 4), F(c, 5), texture, F(c, 6), F(c, 7), I(c, 8) != 0,
                       I(c, 9));
        break;
    case MODEL_ELLIPSOID:
        GR_3D_DrawEllipsoid(F(c, 0), F(c, 1), F(c, 2), F(c, 3), F(c, 4), F(c, 5), texture, F(c, 6), F(c, 7), I(c, 8));
        break;
    case MODEL_WALL:
        GR_3D_DrawWall(F(c, 0), F(c, 1), F(c, 2), F(c, 3), F(c, 4), F(c, 5), texture, F(c, 6), F(c, 7));
        break;
    case MODEL_FLOOR:
        GR_3D_DrawFloor(F(c, 0), F(c, 1), F(c, 2), F(c, 3), F(c, 4), F(c, 5), texture, F(c, 6), F(c, 7));
        break;
    // An unknown type, such as one from a hand-edited file, draws nothing and does not count
    // toward the draw-colour check.
    default: return false;
    }
    return true;
}

}  // namespace

// Says which slots of each type hold an int32 instead of a float. Loading, saving and the
// built-ins all use it, so each slot's union member is written and read the same way.
bool ModelCommand_IsIntegerSlot(int32_t type, int s)
{
    switch (type) {
    case MODEL_VERTEX_COLOUR: return s == 3;
    case MODEL_VERTEX_TEXTURE_COLOUR: return s == 5;
    case MODEL_VERTEX_NORMAL_COLOUR: return s == 6;
    case MODEL_VERTEX_NORMAL_TEXTURE_COLOUR: return s == 8;
    case MODEL_CYLINDER:
    case MODEL_CONE: return s == 8 || s == 9;
    case MODEL_ELLIPSOID: return s == 8;
    default: return false;
    }
}

// --- On a model ---------------------------------------------------------------------------------

void Model_Add(Model3D* model, const ModelCommand& command)
{
    // Capacity doubles each time it runs out: 0, 32, 64, 128.
    if (model->count >= model->capacity) {
        int capacity = model->capacity == 0 ? kFirstCapacity : model->capacity * 2;
        MEM_RESIZE(&model->commands, sizeof(ModelCommand) * size_t(capacity));
        model->capacity = capacity;
    }
    model->commands[model->count++] = command;
}

void Model_Clear(Model3D* model)
{
    MEM_FREE(model->commands);
    model->commands = nullptr;
    model->count = 0;
    model->capacity = 0;
    // Recordings are built from the commands, so they go too, and the next draw builds them again.
    GraphicsRecorder_Free(&model->recordings, 1);
}

bool Model_ReadLine(const uint8_t* data, int32_t size, int32_t* position, const char** line, int32_t* length)
{
    int32_t p = *position;
    while (p < size && IsTerminator(data[p])) ++p;
    if (p >= size) {
        *position = p;
        return false;
    }
    const int32_t start = p;
    while (p < size && !IsTerminator(data[p])) ++p;
    // A last line without a line end is kept whole.
    *line = reinterpret_cast<const char*>(data + start);
    *length = p - start;
    *position = p;
    return true;
}

bool Model_Load(Model3D* model, const char* name)
{
    // Clearing first means a failed load leaves the model empty, not holding its old commands.
    Model_Clear(model);
    CStream stream;
    stream.LoadFromFile(name, 0);
    const uint8_t* data = stream.GetMemory();
    const int32_t size = stream.GetSize();
    if (!data || size <= 0) return false;

    int32_t position = 0, length = 0;
    const char* line = nullptr;
    if (!Model_ReadLine(data, size, &position, &line, &length)) return false;
    // The version line must match exactly, so "100 " with a trailing space fails.
    if (std::string(line, size_t(length)) != kVersion) return false;

    int32_t count = 0;
    // A missing count line leaves the count at 0, and a negative count is also made 0. The model
    // then stays empty, but the load still succeeds.
    if (Model_ReadLine(data, size, &position, &line, &length)) {
        std::string text(line, size_t(length));
        count = ParseInt32(text.c_str(), nullptr);
        if (count < 0) count = 0;
    }
    // Every command takes a line of at least one byte and a line end, so a
    // count the rest of the file cannot hold is cut to what it can.
    const int32_t most = (size - position) / 2 + 1;
    if (count > most) count = most;
    if (count > 0) {
        model->commands = static_cast<ModelCommand*>(MEM_ALLOC(sizeof(ModelCommand) * size_t(count), true));
        // If the allocation fails, the model stays cleared and the load reports failure.
        if (!model->commands) return false;
        model->capacity = count;
    }
    std::string text;
    // Reading stops at count commands or at the end of the data, whichever comes first. Extra
    // lines are ignored, and a short file just gives fewer commands.
    while (model->count < count && Model_ReadLine(data, size, &position, &line, &length)) {
        text.assign(line, size_t(length));
        // The command starts zeroed, so slots a line leaves out read as 0.
        ModelCommand c{};
        ParseCommand(text.c_str(), &c);
        model->commands[model->count++] = c;
    }
    return true;
}

bool Model_Save(const Model3D* model, const char* name)
{
    std::string text = kVersion;
    char number[64];
    // Ends the version line, then writes the count and its line end; an empty model gives
    // "100\n0\n" and nothing more.
    snprintf(number, sizeof number, "\n%d\n", model->count);
    text += number;
    for (int32_t n = 0; n < model->count; ++n) {
        const ModelCommand& c = model->commands[n];
        snprintf(number, sizeof number, "%d", c.type);
        text += number;
        for (int s = 0; s < 10; ++s) {
            double v = ModelCommand_IsIntegerSlot(c.type, s) ? double(c.slot[s].i) : double(c.slot[s].f);
            // Every slot is written with four decimals, so 0.123456 is saved as 0.1235. Integer
            // slots come out as, for example, 16777215.0000, which loading truncates back to the
            // integer.
            snprintf(number, sizeof number, " %10.4f", v);
            text += number;
        }
        text += '\n';
    }
    return LoadSave_WriteSaveFile(name, text.data(), int(text.size()));
}

void Model_Draw(Model3D* model, float x, float y, float z, intptr_t texture)
{
    // Bit 0 is cleared so that no draw colour can equal 1, the value that marks a recording as
    // colour-free; 0x00FFFFFF is kept as 0x00FFFFFE.
    const uint32_t drawColour = GR_Draw_GetColour() & ~1u;
    GraphicsRecording* recording = nullptr;
    // Recordings are matched by texture key only, so a model drawn with two textures keeps two
    // recordings.
    for (GraphicsRecording* r = model->recordings.head; r; r = r->next)
        if (r->textureKey == texture) {
            recording = r;
            break;
        }
    if (recording) {
        // A colour-free recording is drawn as it is; any other has its colour changed only when
        // the draw colour has changed.
        if (recording->colour != 1 && recording->colour != drawColour)
            GraphicsRecorder_SetColour(recording, drawColour);
    } else {
        recording = GraphicsRecorder_Create(&model->recordings, drawColour, texture,
                                            GR_3D_ResolveTexture(texture).texture);
        if (!recording) return;
        // g_CurrentRecording points at the new recording only for the replay below and is set back
        // to null right after it.
        g_CurrentRecording = recording;
        bool tookDrawColour = false;
        for (int32_t n = 0; n < model->count; ++n) {
            const ModelCommand& c = model->commands[n];
            if (Replay(c, texture) && TakesDrawColour(c.type)) tookDrawColour = true;
        }
        // 1 marks a recording whose commands took no draw colour, so later draws skip the colour
        // update.
        if (!tookDrawColour) recording->colour = 1;
        g_CurrentRecording = nullptr;
    }
    // Drawn at (x, y, z) on every call, whether the recording was just built or reused.
    GraphicsRecorder_Draw(recording, x, y, z);
}

// --- The model table -----------------------------------------------------------------------------

Model3D* GR_Model_Get(int id) { return id >= 0 && id < g_modelCount ? g_models[id] : nullptr; }

int GR_Model_Create()
{
    // Reuses the lowest free id: with ids 0 to 2 made and 1 destroyed, the next create returns 1.
    int id = 0;
    while (id < g_modelCount && g_models[id]) ++id;
    if (id == g_modelCount) {
        // The table grows 16 slots at a time; freed slots stay in it as nulls.
        if (g_modelCount >= g_modelCapacity) {
            g_modelCapacity += kTableGrowth;
            MEM_RESIZE(&g_models, sizeof(Model3D*) * size_t(g_modelCapacity));
        }
        ++g_modelCount;
    }
    // If the allocation fails, the slot stays null but its id is still returned, so GR_Model_Get
    // gives null for it and the next create reuses it.
    void* block = MEM_ALLOC(sizeof(Model3D), true);
    // Placement new builds the model in MEM_ALLOC memory, which is why GR_Model_Destroy calls the
    // destructor itself before MEM_FREE.
    g_models[id] = block ? new (block) Model3D : nullptr;
    return id;
}

void GR_Model_Destroy(int id)
{
    Model3D* model = GR_Model_Get(id);
    // An unknown or already destroyed id does nothing.
    if (!model) return;
    Model_Clear(model);
    model->~Model3D();
    MEM_FREE(model);
    g_models[id] = nullptr;
}

void GR_Model_FreeAll()
{
    // GR_Model_Destroy skips null slots. Afterwards the table is freed and the counts are zeroed,
    // so ids start again at 0.
    for (int id = 0; id < g_modelCount; ++id) GR_Model_Destroy(id);
    MEM_FREE(g_models);
    g_models = nullptr;
    g_modelCount = g_modelCapacity = 0;
}

// --- Built-ins -----------------------------------------------------------------------------------

namespace {

// A command of the type with the float arguments from `first` on; integer
// slots read as int32.
void AddFromArguments(RValue* args, int32_t type, int values)
{
    // args[0] is the model id and command values start at args[1], so slot s reads args[s + 1].
    // Slots from values on stay 0, so a vertex fills only slots 0 to 2.
    Model3D* model = GR_Model_Get(Argument_GetInt32(args, 0));
    if (!model) return;
    ModelCommand c{};
    c.type = type;
    for (int s = 0; s < values; ++s) {
        if (ModelCommand_IsIntegerSlot(type, s))
            c.slot[s].i = (type == MODEL_CYLINDER || type == MODEL_CONE) && s == 8
                              ? (Argument_GetBool(args, s + 1) ? 1 : 0)
                              : Argument_GetInt32(args, s + 1);
        else
            c.slot[s].f = Argument_GetFloat(args, s + 1);
    }
    Model_Add(model, c);
}

}  // namespace

// The new id is returned as a real number.
void F_D3DModelCreate(RValue* result, CInstance*, CInstance*, int, RValue*)
{
    *result = RValue_MakeReal(double(GR_Model_Create()));
}

void F_D3DModelDestroy(RValue*, CInstance*, CInstance*, int, RValue* args) { GR_Model_Destroy(Argument_GetInt32(args, 0)); }

void F_D3DModelClear(RValue*, CInstance*, CInstance*, int, RValue* args)
{
    if (Model3D* model = GR_Model_Get(Argument_GetInt32(args, 0))) Model_Clear(model);
}

void F_D3DModelLoad(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    Model3D* model = GR_Model_Get(Argument_GetInt32(args, 0));
    if (!model) return;
    const char* name = Argument_GetString(args, 1);
    // The file must exist in the save area or the bundle; otherwise the call prints a console
    // message and returns 0.
    if (!name || !(LoadSave_SaveFileExists(name) || LoadSave_BundleFileExists(name))) {
        gMainConsole->Output("d3d_model_load - unable to find file %s\n", name ? name : "");
        *result = RValue_MakeReal(0.0);
        return;
    }
    *result = RValue_MakeReal(1.0);
    Model_Load(model, name);
}

void F_D3DModelSave(RValue*, CInstance*, CInstance*, int, RValue* args)
{
    Model3D* model = GR_Model_Get(Argument_GetInt32(args, 0));
    // The name is read only when the model exists; with no model or no name, nothing is saved.
    const char* name = model ? Argument_GetString(args, 1) : nullptr;
    if (name) Model_Save(model, name);
}

void F_D3DModelDraw(RValue*, CInstance*, CInstance*, int, RValue* args)
{
    Model3D* model = GR_Model_Get(Argument_GetInt32(args, 0));
    if (!model) return;
    // The last argument may be a pointer or an integer, and it is the key used to look up
    // recordings.
    Model_Draw(model, Argument_GetFloat(args, 1), Argument_GetFloat(args, 2), Argument_GetFloat(args, 3),
               Argument_GetPtrOrInt(args, 4));
}

void F_D3DModelPrimitiveBegin(RValue*, CInstance*, CInstance*, int, RValue* args)
{
    Model3D* model = GR_Model_Get(Argument_GetInt32(args, 0));
    if (!model) return;
    ModelCommand c{};
    c.type = MODEL_PRIMITIVE_BEGIN;
    // Read as an int32 and kept as a float in slot 0, which Replay rounds back to an integer kind.
    c.slot[0].f = float(Argument_GetInt32(args, 1));
    Model_Add(model, c);
}

// With no values, the command is only its type.
void F_D3DModelPrimitiveEnd(RValue*, CInstance*, CInstance*, int, RValue* args) { AddFromArguments(args, MODEL_PRIMITIVE_END, 0); }
void F_D3DModelVertex(RValue*, CInstance*, CInstance*, int, RValue* args) { AddFromArguments(args, MODEL_VERTEX, 3); }
void F_D3DModelVertexColour(RValue*, CInstance*, CInstance*, int, RValue* args)
{
    AddFromArguments(args, MODEL_VERTEX_COLOUR, 5);
}
void F_D3DModelVertexTexture(RValue*, CInstance*, CInstance*, int, RValue* args)
{
    AddFromArguments(args, MODEL_VERTEX_TEXTURE, 5);
}
void F_D3DModelVertexTextureColour(RValue*, CInstance*, CInstance*, int, RValue* args)
{
    AddFromArguments(args, MODEL_VERTEX_TEXTURE_COLOUR, 7);
}
void F_D3DModelVertexNormal(RValue*, CInstance*, CInstance*, int, RValue* args)
{
    AddFromArguments(args, MODEL_VERTEX_NORMAL, 6);
}
void F_D3DModelVertexNormalColour(RValue*, CInstance*, CInstance*, int, RValue* args)
{
    AddFromArguments(args, MODEL_VERTEX_NORMAL_COLOUR, 8);
}
void F_D3DModelVertexNormalTexture(RValue*, CInstance*, CInstance*, int, RValue* args)
{
    AddFromArguments(args, MODEL_VERTEX_NORMAL_TEXTURE, 8);
}
void F_D3DModelVertexNormalTextureColour(RValue*, CInstance*, CInstance*, int, RValue* args)
{
    AddFromArguments(args, MODEL_VERTEX_NORMAL_TEXTURE_COLOUR, 10);
}
void F_D3DModelBlock(RValue*, CInstance*, CInstance*, int, RValue* args) { AddFromArguments(args, MODEL_BLOCK, 8); }
// Ten values: slot 8 is stored as 1 or 0 from a bool argument, and slot 9 as an int32.
void F_D3DModelCylinder(RValue*, CInstance*, CInstance*, int, RValue* args) { AddFromArguments(args, MODEL_CYLINDER, 10); }
void F_D3DModelCone(RValue*, CInstance*, CInstance*, int, RValue* args) { AddFromArguments(args, MODEL_CONE, 10); }
void F_D3DModelEllipsoid(RValue*, CInstance*, CInstance*, int, RValue* args) { AddFromArguments(args, MODEL_ELLIPSOID, 9); }
void F_D3DModelWall(RValue*, CInstance*, CInstance*, int, RValue* args) { AddFromArguments(args, MODEL_WALL, 8); }
// Eight float values, the same layout as a wall.
void F_D3DModelFloor(RValue*, CInstance*, CInstance*, int, RValue* args) { AddFromArguments(args, MODEL_FLOOR, 8); }
