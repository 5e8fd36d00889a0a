// The shapes in the vertex batch: a run of shapes of one texture shares a
// draw call, and every sequence of calls draws the same picture as when the
// batch is flushed after each call (each shape drawn on its own, texture
// repeat on for exactly its vertices).  Sequences mix shapes with sprites,
// 2D and 3D free primitives, repeat on and off, texture, program and
// render-target changes, recordings, 3D mode, lights, read-backs and a
// texture freed while its vertices wait.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Files/Graphics/GR_Draw.h"
#include "Files/Graphics/GR_Light.h"
#include "Files/Graphics/GR_Recorder.h"
#include "Files/Graphics/GR_RenderStates.h"
#include "Files/Graphics/GR_Surface.h"
#include "Files/Graphics/GR_Texture.h"
#include "Files/Graphics_API/CommonOpenGL/GL_Matrix.h"
#include "Files/Graphics_API/CommonOpenGL/GL_Primitive3D.h"
#include "Files/Graphics_API/CommonOpenGL/GL_ReadBack.h"
#include "Files/Graphics_API/CommonOpenGL/GL_Shader.h"
#include "Files/Graphics_API/CommonOpenGL/GL_VertexBatch.h"
#include "support/RendererSession.h"

namespace {

using GLTest::RGBA;

constexpr int kSide = 64;
constexpr uint32_t kRed = RGBA(255, 0, 0), kGreen = RGBA(0, 255, 0);
constexpr uint32_t kBlue = RGBA(0, 0, 255), kYellow = RGBA(255, 255, 0);

// What one drawing of a sequence has: two 2 x 2 textures whose left column
// differs from their right one (so u in [0, 0.5) and [0.5, 1) tell apart,
// and u past 1 shows whether it wrapped or was clamped), a third one that a
// sequence may free, a program that paints flat magenta, and what the
// sequence read back.
struct Scene {
    int a = -1;  // red | green
    int b = -1;  // blue | yellow
    int c = -1;  // yellow | blue
    int program = -1;
    GraphicsRecordingList recordings;
    GraphicsRecording* recording = nullptr;
    int surface = -1;
    std::vector<uint32_t> reads;

    GLTexture* GL(int id) const { return GR_Texture_GetGLTexture(id); }
};

int TwoColumns(uint32_t left, uint32_t right)
{
    const uint32_t pixels[4] = {left, right, left, right};
    return GR_Texture_CreateFromPixels(2, 2, pixels, int(sizeof pixels));
}

// Room coordinates to the window for the magenta program (the start-up view
// maps the room 1:1 with y down).
const char* const kFlatVertex =
    "#version 120\nattribute vec3 in_Position;\n"
    "void main() { gl_Position = vec4(in_Position.x / 32.0 - 1.0, 1.0 - in_Position.y / 32.0, 0.0, 1.0); }\n";
const char* const kFlatFragment = "#version 120\nvoid main() { gl_FragColor = vec4(1.0, 0.0, 1.0, 1.0); }\n";

void MakeScene(Scene& s)
{
    s.a = TwoColumns(kRed, kGreen);
    s.b = TwoColumns(kBlue, kYellow);
    s.c = TwoColumns(kYellow, kBlue);
    s.program = ShaderManager_AddProgram(kFlatVertex, kFlatFragment, nullptr, 0, nullptr);
}

void FreeScene(Scene& s)
{
    g_CurrentRecording = nullptr;
    GraphicsRecorder_Free(&s.recordings, 1);
    if (s.surface >= 0) GR_Surface_Free(s.surface, true);
    for (int id : {s.a, s.b, s.c})
        if (GR_Texture_Exists(id)) GR_Texture_Free(id);
}

// A floor over [x, x + w) x [y, y + h) in the 2D view, u from 0 to hrepeat
// across it.
void Floor(float x, float y, float w, float h, intptr_t texture, float hrepeat, float z = 0)
{
    GR_3D_DrawFloor(x, y, z, x + w, y + h, z, texture, hrepeat, 1);
}

// Under the shear world matrix (y' = y + z, z' = 0) a wall at y from z 0 to
// h covers [x, x + w) x [y, y + h).
void Wall(float x, float y, float w, float h, intptr_t texture, float hrepeat)
{
    GR_3D_DrawWall(x, y, 0, x + w, y, h, texture, hrepeat, 1);
}

void Shear()
{
    Matrix44 m;
    Matrix44_Identity(m);
    m.m[9] = 1.0f;   // z adds to y
    m.m[10] = 0.0f;  // and leaves no depth
    GR_Matrix_Set(MATRIX_WORLD, m);
}

// A sprite through the sprite emitter, u from 0 to rightU.
void Sprite(GLTexture* t, float x, float y, float w, float h, float rightU, uint32_t colour = 0xFFFFFFFF)
{
    GR_Texture_DrawRawQuad(t, x, y, x + w, y, x + w, y + h, x, y + h, 0, 0, rightU, 1, colour, colour, colour, colour);
}

// A 2D free primitive (triangle list), u from 0 to rightU.
void Primitive2D(int texture, float x, float y, float w, float h, float rightU)
{
    GR_Draw_PrimitiveBegin(PR_TRIANGLELIST, texture);
    const float xs[6] = {x, x + w, x + w, x, x + w, x}, ys[6] = {y, y, y + h, y, y + h, y + h};
    const float us[6] = {0, rightU, rightU, 0, rightU, 0}, vs[6] = {0, 0, 1, 0, 1, 1};
    for (int i = 0; i < 6; ++i) GR_Draw_PrimitiveVertexTexture(xs[i], ys[i], us[i], vs[i]);
    GR_Draw_PrimitiveEnd();
}

// A 3D free primitive of the shapes' key (textured triangle list of 36-byte
// vertices), u from 0 to rightU.
void Primitive3D(int texture, float x, float y, float w, float h, float rightU)
{
    GR_3D_PrimitiveBegin(PR_TRIANGLELIST, texture);
    const float xs[6] = {x, x + w, x + w, x, x + w, x}, ys[6] = {y, y, y + h, y, y + h, y + h};
    const float us[6] = {0, rightU, rightU, 0, rightU, 0}, vs[6] = {0, 0, 1, 0, 1, 1};
    for (int i = 0; i < 6; ++i) GR_3D_VertexNormalTexture(xs[i], ys[i], 0, 0, 0, 1, us[i], vs[i]);
    GR_3D_PrimitiveEnd();
}

// A 3D strip of `pairs` vertex pairs zigzagging over [x, x + w) x [y, y + h):
// more than the builder holds, so it is submitted early and continued.
void LongStrip(int texture, float x, float y, float w, float h, int pairs, float rightU)
{
    GR_3D_PrimitiveBegin(PR_TRIANGLESTRIP, texture);
    for (int i = 0; i < pairs; ++i) {
        const float f = float(i) / float(pairs - 1);
        GR_3D_VertexTexture(x + w * f, y, 0, rightU * f, 0);
        GR_3D_VertexTexture(x + w * f, y + h, 0, rightU * f, 1);
    }
    GR_3D_PrimitiveEnd();
}

using Step = void (*)(Scene&);

struct Sequence {
    const char* name;
    std::vector<Step> steps;
};

struct Drawing {
    std::vector<uint32_t> pixels;
    std::vector<uint32_t> reads;
    uint64_t drawCalls = 0;
};

// Draws the sequence on a fresh renderer (with depth and stencil), flushing
// the batch after every step when asked, and reads the whole window.
Drawing Draw(const Sequence& sequence, bool flushAfterEachStep)
{
    Drawing out;
    GLTest::RendererSession session(kSide, kSide, 0, 24, 8);
    EXPECT_TRUE(session.Ok()) << session.Error();
    if (!session.Ok()) return out;
    Scene scene;
    MakeScene(scene);
    GR_Texture_SetInterpolation(false);
    GR_Texture_SetRepeat(false);
    GR_Draw_SetColour(0xFFFFFF);
    GR_Draw_SetAlpha(1.0f);
    GR_Batch_Flush();
    const uint64_t before = GR_DrawCallCount();
    for (Step step : sequence.steps) {
        step(scene);
        if (flushAfterEachStep) GR_Batch_Flush();
    }
    GR_Batch_Flush();
    out.drawCalls = GR_DrawCallCount() - before;
    out.pixels = session.Context().Pixels(0, 0, kSide, kSide);
    out.reads = scene.reads;
    FreeScene(scene);
    ShaderManager_SetWanted(-1);
    GR_Lighting_Set(false);
    GR_Light_ResetAll();
    GR_3D_Enable(false);
    GR_Draw_SetColour(0xFFFFFF);
    GR_Draw_SetAlpha(1.0f);
    return out;
}

// The first pixel where two pictures differ, as text.
std::string FirstDifference(const std::vector<uint32_t>& got, const std::vector<uint32_t>& want)
{
    if (got.size() != want.size()) return "sizes differ";
    for (size_t i = 0; i < got.size(); ++i)
        if (got[i] != want[i]) {
            char text[96];
            snprintf(text, sizeof text, "(%d, %d): 0x%08x, wanted 0x%08x", int(i % kSide), int(i / kSide),
                     unsigned(got[i]), unsigned(want[i]));
            return text;
        }
    return "";
}

uint32_t At(const Drawing& d, int x, int y) { return d.pixels[size_t(y) * kSide + size_t(x)]; }

const std::vector<Sequence>& Sequences()
{
    static const std::vector<Sequence> table = {
        {"walls and floors of one texture, repeat off outside",
         {[](Scene&) { Shear(); },
          [](Scene& s) { Wall(0, 0, 32, 8, s.a, 2); },
          [](Scene& s) { Wall(32, 0, 32, 8, s.a, 1); },
          [](Scene& s) { Floor(0, 8, 64, 8, s.a, 3); },
          [](Scene& s) { Wall(0, 16, 64, 8, s.a, 4); },
          [](Scene& s) { Floor(0, 24, 32, 8, s.a, 0.5f); }}},
        {"a shape under repeat between sprites and 2D primitives reaching past their texture",
         {[](Scene& s) { Sprite(s.GL(s.a), 0, 0, 32, 8, 2); },
          [](Scene& s) { Floor(0, 8, 32, 8, s.a, 2); },
          [](Scene& s) { Sprite(s.GL(s.a), 0, 16, 32, 8, 2); },
          [](Scene& s) { Primitive2D(s.a, 0, 24, 32, 8, 2); },
          [](Scene& s) { Floor(0, 32, 32, 8, s.a, 2); },
          [](Scene& s) { Primitive2D(s.a, 0, 40, 32, 8, 2); }}},
        {"free 3D primitives of the shapes' own key around a shape, repeat off outside",
         {[](Scene& s) { Primitive3D(s.a, 0, 0, 32, 8, 2); },
          [](Scene& s) { Floor(0, 8, 32, 8, s.a, 2); },
          [](Scene& s) { Primitive3D(s.a, 0, 16, 32, 8, 2); },
          [](Scene& s) { Floor(32, 0, 32, 8, s.a, 2); },
          [](Scene& s) { Floor(32, 8, 32, 8, s.a, 2); },
          [](Scene& s) { Primitive3D(s.a, 32, 16, 32, 8, 2); }}},
        {"repeat switched on and off outside between shapes and sprites",
         {[](Scene&) { GR_Texture_SetRepeat(true); },
          [](Scene& s) { Sprite(s.GL(s.a), 0, 0, 32, 8, 2); },
          [](Scene& s) { Floor(0, 8, 32, 8, s.a, 2); },
          [](Scene& s) { Primitive3D(s.a, 0, 16, 32, 8, 2); },
          [](Scene&) { GR_Texture_SetRepeat(false); },
          [](Scene& s) { Floor(0, 24, 32, 8, s.a, 2); },
          [](Scene& s) { Sprite(s.GL(s.a), 0, 32, 32, 8, 2); },
          [](Scene&) { GR_Texture_SetRepeatExt(0, true); },
          [](Scene& s) { Floor(0, 40, 32, 8, s.a, 2); },
          [](Scene& s) { Sprite(s.GL(s.a), 0, 48, 32, 8, 2); }}},
        {"texture changes between shapes",
         {[](Scene&) { Shear(); },
          [](Scene& s) { Floor(0, 0, 32, 8, s.a, 2); },
          [](Scene& s) { Floor(0, 8, 32, 8, s.b, 2); },
          [](Scene& s) { Wall(0, 16, 32, 8, s.a, 2); },
          [](Scene& s) { Wall(0, 24, 32, 8, s.b, 2); },
          [](Scene&) { Floor(0, 32, 32, 8, -1, 2); },
          [](Scene& s) { Floor(0, 40, 32, 8, s.a, 2); }}},
        {"every kind of shape with sprites and 2D drawing between them, half transparent",
         {[](Scene&) { GR_Draw_SetAlpha(0.5f); },
          [](Scene& s) { GR_3D_DrawBlock(0, 0, 0, 30, 30, 10, s.a, 2, 1); },
          [](Scene& s) { GR_3D_DrawBlock(10, 10, 0, 40, 40, 10, s.a, 3, 1); },
          [](Scene& s) { GR_3D_DrawCylinder(20, 0, 0, 60, 40, 10, s.b, 3, 1, true, 12); },
          [](Scene& s) { GR_3D_DrawCylinder(0, 20, 0, 40, 60, 10, s.b, 2, 1, false, 7); },
          [](Scene&) { GR_Draw_Rectangle(5, 5, 50, 20, false); },
          [](Scene& s) { GR_3D_DrawCone(10, 30, 0, 60, 60, 10, s.a, 2, 1, true, 16); },
          [](Scene& s) { GR_3D_DrawEllipsoid(0, 0, 0, 64, 64, 20, s.a, 2, 2, 10); },
          [](Scene& s) { GR_3D_DrawEllipsoid(16, 16, 0, 48, 48, 20, s.a, 3, 1, 6); },
          [](Scene& s) { Sprite(s.GL(s.b), 8, 8, 48, 8, 2, 0x80FFFFFF); },
          [](Scene& s) { Floor(4, 40, 56, 20, s.b, 2); },
          [](Scene& s) { Floor(8, 44, 56, 20, s.b, 3); }}},
        {"a program switch between shapes",
         {[](Scene& s) { Floor(0, 0, 32, 8, s.a, 2); },
          [](Scene& s) { ShaderManager_SetWanted(s.program); },
          [](Scene& s) { Floor(0, 8, 32, 8, s.a, 2); },
          [](Scene& s) { Floor(0, 16, 32, 8, s.a, 2); },
          [](Scene&) { ShaderManager_SetWanted(-1); },
          [](Scene& s) { Floor(0, 24, 32, 8, s.a, 2); }}},
        {"a render target between shapes",
         {[](Scene& s) { Floor(0, 0, 32, 8, s.a, 2); },
          [](Scene& s) { s.surface = GR_Surface_Create(32, 16, -1); },
          [](Scene& s) { Floor(32, 0, 32, 8, s.a, 2); },
          [](Scene& s) { GR_Surface_SetTarget(0, s.surface); },
          [](Scene& s) { Floor(0, 0, 32, 8, s.b, 2); },
          [](Scene& s) { Floor(0, 8, 16, 8, s.a, 2); },
          [](Scene&) { GR_Surface_ResetTarget(); },
          [](Scene& s) { Floor(0, 8, 32, 8, s.a, 2); },
          [](Scene& s) { GR_Surface_Draw(s.surface, 0, 32); },
          [](Scene& s) { Floor(32, 32, 32, 8, s.a, 2); }}},
        {"a recording made and drawn between shapes and sprites",
         {[](Scene& s) { Floor(0, 0, 32, 8, s.a, 2); },
          [](Scene& s) {
              s.recording = GraphicsRecorder_Create(&s.recordings, 0, s.a, s.GL(s.a));
              g_CurrentRecording = s.recording;
          },
          [](Scene& s) { Floor(0, 0, 32, 8, s.a, 2); },
          [](Scene& s) { Floor(0, 8, 32, 8, s.a, 3); },
          [](Scene&) { g_CurrentRecording = nullptr; },
          [](Scene& s) { Sprite(s.GL(s.a), 0, 8, 32, 8, 2); },
          [](Scene& s) { GraphicsRecorder_Draw(s.recording, 0, 16, 0); },
          [](Scene& s) { Sprite(s.GL(s.a), 0, 32, 32, 8, 2); },
          [](Scene& s) { Floor(0, 40, 32, 8, s.a, 2); },
          [](Scene& s) { GraphicsRecorder_Draw(s.recording, 32, 40, 0); }}},
        {"3D mode with depth: nearer shapes win whatever their order",
         {[](Scene&) { GR_D3D_Clear(0, 1.0f, 0, 3); },
          [](Scene&) { GR_3D_Enable(true); },
          [](Scene& s) { Floor(0, 0, 40, 40, s.a, 2, 10); },
          [](Scene& s) { Floor(20, 20, 40, 40, s.a, 3, -10); },
          [](Scene& s) { Floor(10, 10, 40, 40, s.a, 1, 0); },
          [](Scene& s) { Floor(30, 0, 30, 60, s.b, 2, 5); },
          [](Scene&) { GR_3D_Enable(false); },
          [](Scene& s) { Sprite(s.GL(s.a), 0, 48, 32, 8, 2); },
          [](Scene& s) { Floor(0, 56, 32, 8, s.a, 2); }}},
        {"the arena backdrop: perspective, fog, walls and floors, then the 2D view again",
         {[](Scene&) { GR_D3D_Clear(0, 1.0f, 0, 3); },
          [](Scene&) { GR_3D_Enable(true); },
          [](Scene&) { GR_3D_SetProjectionPerspective(0, 0, kSide, kSide, 0); },
          [](Scene&) { GR_SetFog(true, 0x404040, 10, 120); },
          [](Scene& s) { GR_3D_DrawWall(0, 10, 0, 64, 10, -40, s.a, 4, 2); },
          [](Scene& s) { GR_3D_DrawWall(0, 54, 0, 64, 54, -40, s.a, 4, 2); },
          [](Scene& s) { GR_3D_DrawWall(10, 0, 0, 10, 64, -40, s.a, 4, 2); },
          [](Scene& s) { GR_3D_DrawWall(54, 0, 0, 54, 64, -40, s.a, 4, 2); },
          [](Scene&) { GR_3D_DrawFloor(-20, -20, 20, 84, 84, 20, -1, 1, 1); },
          [](Scene& s) { GR_3D_DrawFloor(0, 0, -40, 64, 64, -40, s.b, 3, 3); },
          [](Scene&) { GR_SetFog(false, 0x404040, 10, 120); },
          [](Scene&) { GR_3D_Enable(false); },
          [](Scene&) { GR_3D_SetProjectionOrtho(0, 0, kSide, kSide, 0); },
          [](Scene& s) { Sprite(s.GL(s.a), 0, 0, 32, 8, 2); },
          [](Scene& s) { Floor(0, 56, 32, 8, s.a, 2); }}},
        {"a free primitive longer than the builder holds between shapes",
         {[](Scene& s) { Floor(0, 0, 32, 8, s.a, 2); },
          [](Scene& s) { LongStrip(s.a, 0, 8, 64, 16, 700, 2); },
          [](Scene& s) { Floor(0, 24, 32, 8, s.a, 2); },
          [](Scene& s) { LongStrip(s.a, 0, 32, 64, 16, 700, 2); },
          [](Scene&) { GR_Texture_SetRepeat(true); },
          [](Scene& s) { LongStrip(s.a, 0, 48, 64, 16, 700, 3); }}},
        {"read-backs between shapes",
         {[](Scene& s) { Floor(0, 0, 32, 8, s.a, 2); },
          [](Scene& s) { s.reads.push_back(GR_Screen_GetPixel(20, 4)); },
          [](Scene& s) { Floor(0, 0, 16, 8, s.b, 2); },
          [](Scene& s) { s.reads.push_back(GR_Screen_GetPixel(4, 4)); },
          [](Scene& s) { s.reads.push_back(GR_Screen_GetPixel(20, 4)); }}},
        {"lights changed between lit shapes",
         {[](Scene&) { GR_Lighting_Set(true); },
          [](Scene&) { Light_DefineAmbient(0x202020); },
          [](Scene&) { Light_DefineDirection(0, 0, 0, -1, 0xFFFFFF); },
          [](Scene&) { Light_Enable(0, true); },
          [](Scene& s) { Floor(0, 0, 32, 8, s.a, 2); },
          [](Scene&) { Light_DefineDirection(0, 0, 0, -1, 0x4080FF); },
          [](Scene& s) { Floor(0, 8, 32, 8, s.a, 2); },
          [](Scene&) { Light_DefinePoint(1, 16, 20, -5, 30, 0x00FF00); },
          [](Scene&) { Light_Enable(1, true); },
          [](Scene& s) { Floor(0, 16, 32, 8, s.a, 2); },
          [](Scene&) { Light_Enable(0, false); },
          [](Scene& s) { Floor(0, 24, 32, 8, s.a, 2); },
          [](Scene&) { Light_DefineAmbient(0xFFFFFF); },
          [](Scene& s) { Floor(0, 32, 32, 8, s.a, 2); }}},
        {"a texture freed while its shape waits in the batch",
         {[](Scene& s) { Floor(0, 0, 32, 8, s.c, 2); },
          [](Scene& s) { GR_Texture_Free(s.c); },
          [](Scene& s) { Floor(0, 8, 32, 8, s.a, 2); }}},
    };
    return table;
}

TEST(ShapesInTheBatch, EverySequenceDrawsWhatFlushingAfterEachCallDraws)
{
    for (const Sequence& sequence : Sequences()) {
        const Drawing batched = Draw(sequence, false);
        const Drawing flushed = Draw(sequence, true);
        ASSERT_EQ(batched.pixels.size(), size_t(kSide * kSide)) << sequence.name;
        EXPECT_EQ(FirstDifference(batched.pixels, flushed.pixels), "") << sequence.name;
        EXPECT_EQ(batched.reads, flushed.reads) << sequence.name;
        EXPECT_LE(batched.drawCalls, flushed.drawCalls) << sequence.name;
        // Every sequence draws something (a table row that drew nothing
        // would compare two empty pictures).
        size_t drawn = 0;
        for (uint32_t p : batched.pixels) drawn += p != 0;
        EXPECT_GE(drawn, size_t(kSide * 4)) << sequence.name;
    }
}

// The repeat switch on its own: with repeat off outside, u past 1 clamps to
// the right column everywhere but in a shape, where it wraps, whatever comes
// before or after the shape in the batch.
TEST(ShapesInTheBatch, RepeatReachesTheShapesVerticesAndNothingElse)
{
    const Sequence repeatOff = {
        "repeat off outside",
        {[](Scene& s) { Sprite(s.GL(s.a), 0, 0, 32, 8, 2); },          // row 0: sprite before
         [](Scene& s) { Primitive3D(s.a, 0, 8, 32, 8, 2); },           // row 1: same key before
         [](Scene& s) { Floor(0, 16, 32, 8, s.a, 2); },                // row 2: the shape
         [](Scene& s) { Primitive3D(s.a, 0, 24, 32, 8, 2); },          // row 3: same key after
         [](Scene& s) { Sprite(s.GL(s.a), 0, 32, 32, 8, 2); },         // row 4: sprite after
         [](Scene& s) { Floor(0, 40, 32, 8, s.a, 2); },                // row 5: a second shape
         [](Scene& s) { Primitive2D(s.a, 0, 48, 32, 8, 2); },          // row 6: 2D primitive after
         [](Scene& s) { GR_3D_DrawBlock(0, 56, 0, 32, 64, 4, s.a, 2, 1); }}};  // row 7: a block
    const Sequence repeatOn = {
        "repeat on outside",
        {[](Scene&) { GR_Texture_SetRepeat(true); },
         [](Scene& s) { Sprite(s.GL(s.a), 0, 0, 32, 8, 2); },
         [](Scene& s) { Floor(0, 8, 32, 8, s.a, 2); },
         [](Scene& s) { Primitive3D(s.a, 0, 16, 32, 8, 2); },
         [](Scene& s) { Sprite(s.GL(s.a), 0, 24, 32, 8, 2); }}};

    // The texture's column seen at the middle of each quarter of a row: L
    // red, R green (3D vertices take the draw colour with bit 0 cleared, so
    // their red is 254).
    auto columns = [](const Drawing& d, int row) {
        std::string out;
        for (int q = 0; q < 4; ++q) {
            const uint32_t p = At(d, 4 + 8 * q, 8 * row + 4);
            out += (p & 0xFFFFFF) >= 0xFE && (p & 0xFFFF00) == 0 ? 'L' : (p & 0xFFFFFF) == 0x00FF00 ? 'R' : '?';
        }
        return out;
    };
    const std::string wraps = "LRLR", clamps = "LRRR";
    auto expectRow = [&](const Drawing& d, int row, const std::string& want, const char* what) {
        EXPECT_EQ(columns(d, row), want) << what << ", row " << row;
    };
    for (bool flushEach : {false, true}) {
        const Drawing off = Draw(repeatOff, flushEach);
        ASSERT_EQ(off.pixels.size(), size_t(kSide * kSide));
        expectRow(off, 0, clamps, "sprite before a shape");
        expectRow(off, 1, clamps, "3D primitive of the shape's key before it");
        expectRow(off, 2, wraps, "floor");
        expectRow(off, 3, clamps, "3D primitive of the shape's key after it");
        expectRow(off, 4, clamps, "sprite after a shape");
        expectRow(off, 5, wraps, "second floor");
        expectRow(off, 6, clamps, "2D primitive after a shape");
        expectRow(off, 7, wraps, "block");
        EXPECT_FALSE(GR_Texture_GetRepeat());

        const Drawing on = Draw(repeatOn, flushEach);
        ASSERT_EQ(on.pixels.size(), size_t(kSide * kSide));
        for (int row = 0; row < 4; ++row) expectRow(on, row, wraps, "repeat on outside");
    }
}

constexpr int kWalls = 12;

void Walls(Scene& s)
{
    for (int i = 0; i < kWalls; ++i) Wall(0, float(i) * 5, 64, 5, s.a, 2);
}

void WallsFlushedOneByOne(Scene& s)
{
    for (int i = 0; i < kWalls; ++i) {
        Wall(0, float(i) * 5, 64, 5, s.a, 2);
        GR_Batch_Flush();
    }
}

// Floors and a block of the walls' texture join their run; a sprite breaks
// it (a draw of its own), and so does the next texture.
void MixedRun(Scene& s)
{
    Wall(0, 0, 64, 8, s.a, 2);
    Floor(0, 8, 64, 8, s.a, 2);
    GR_3D_DrawBlock(0, 16, 0, 64, 24, 4, s.a, 2, 1);
    Wall(0, 24, 64, 8, s.a, 2);
    Sprite(s.GL(s.a), 0, 32, 64, 8, 1);
    Wall(0, 40, 64, 8, s.a, 2);
    Floor(0, 48, 64, 8, s.b, 2);
    Wall(0, 56, 64, 8, s.b, 2);
}

TEST(ShapesInTheBatch, WallsOfOneTextureShareOneDrawCall)
{
    // The shear flushes an empty batch: only the walls are drawn.
    const Drawing batched = Draw({"walls", {[](Scene&) { Shear(); }, Walls}}, false);
    EXPECT_EQ(batched.drawCalls, 1u);

    // Drawn one by one they are a draw each, and the same picture.
    const Drawing flushed = Draw({"walls one by one", {[](Scene&) { Shear(); }, WallsFlushedOneByOne}}, false);
    EXPECT_EQ(flushed.drawCalls, uint64_t(kWalls));
    EXPECT_EQ(FirstDifference(batched.pixels, flushed.pixels), "");

    EXPECT_EQ(Draw({"mixed", {[](Scene&) { Shear(); }, MixedRun}}, false).drawCalls, 4u)
        << "4 shapes, the sprite, 1 shape, 2 shapes of the next texture";
}

// The recorder keeps walls and floors as the two triangles of their quad,
// (0, 1, 2) and (0, 2, 3), with the winding of the fan they always had.
TEST(ShapesInTheBatch, WallsAndFloorsKeepTheirTrianglesAndWinding)
{
    GraphicsRecordingList list;
    GraphicsRecording* r = GraphicsRecorder_Create(&list, 0, -1, nullptr);
    g_CurrentRecording = r;
    GR_Draw_SetColour(0xFFFFFF);
    GR_3D_DrawWall(0, 0, 0, 10, 0, 5, -1, 2, 3);
    GR_3D_DrawFloor(0, 0, 7, 10, 20, 7, -1, 2, 3);
    g_CurrentRecording = nullptr;
    ASSERT_EQ(r->triangles.count, 12);
    const SVertexNormal* v = r->triangles.vertices;
    struct Corner {
        float x, y, z, u, v;
    };
    const Corner want[12] = {
        {0, 0, 0, 0, 0},  {10, 0, 0, 2, 0},  {10, 0, 5, 2, 3},  // wall (0, 1, 2)
        {0, 0, 0, 0, 0},  {10, 0, 5, 2, 3},  {0, 0, 5, 0, 3},   // wall (0, 2, 3)
        {0, 0, 7, 0, 0},  {0, 20, 7, 0, 3},  {10, 20, 7, 2, 3}, // floor (0, 1, 2)
        {0, 0, 7, 0, 0},  {10, 20, 7, 2, 3}, {10, 0, 7, 2, 0},  // floor (0, 2, 3)
    };
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ((std::vector<float>{v[i].x, v[i].y, v[i].z, v[i].u, v[i].v}),
                  (std::vector<float>{want[i].x, want[i].y, want[i].z, want[i].u, want[i].v}))
            << "vertex " << i;
    }
    GraphicsRecorder_Free(&list, 1);
}

}  // namespace
