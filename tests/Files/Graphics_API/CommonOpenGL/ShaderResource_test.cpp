// The game's shader resources on Mesa: SHDR records written by the game data
// writer and built into programs, selection with the engine's matrices and
// lights uploaded, the uniform built-ins and the element counts they send,
// the texture-stage built-ins, and damaged chunks.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Files/Function/builtin_test_support.h"
#include "Files/Graphics/GR_Device.h"
#include "Files/Graphics/GR_Light.h"
#include "Files/Graphics/GR_ShaderNames.h"
#include "Files/Graphics/GR_Texture.h"
#include "Files/Graphics_API/CommonOpenGL/GL_Headers.h"
#include "Files/Graphics_API/CommonOpenGL/GL_Matrix.h"
#include "Files/Graphics_API/CommonOpenGL/GL_Shader.h"
#include "Files/Graphics_API/CommonOpenGL/GL_ShaderResource.h"
#include "Files/Graphics_API/CommonOpenGL/GL_Texture.h"
#include "gl_test_support.h"
#include "gl_builtin_test_support.h"
#include "support/RendererSession.h"
#include "support/RunHarness.h"
#include "tools/gamedata/Writer.h"

namespace {

// The vertex shader reads every built-in uniform, so each one keeps a location after linking. GL
// sets uniforms to zero at link, so u_probe is 0 and the output colour is in_Colour until it is
// set.
const char* const kVertex = R"(#version 120
attribute vec3 in_Position;
attribute vec4 in_Colour;
attribute vec2 in_TextureCoord;
uniform mat4 moldra_Matrices[5];
uniform vec4 moldra_Lights_Direction[8];
uniform vec4 moldra_Lights_PosRange[8];
uniform vec4 moldra_Lights_Colour[8];
uniform vec4 moldra_AmbientColour;
uniform bool moldra_LightingEnabled;
uniform float u_probe;
varying vec4 v_colour;
varying vec2 v_uv;
void main()
{
    vec4 l = moldra_Lights_Direction[7] + moldra_Lights_PosRange[7] + moldra_Lights_Colour[7] + moldra_AmbientColour
        + (moldra_LightingEnabled ? vec4(1.0) : vec4(0.0)) + moldra_Matrices[0][0] + moldra_Matrices[1][0]
        + moldra_Matrices[2][0] + moldra_Matrices[3][0];
    v_colour = in_Colour + u_probe * l;
    v_uv = in_TextureCoord;
    gl_Position = moldra_Matrices[4] * vec4(in_Position, 1.0);
}
)";

// The fragment colour is the vertex colour times the base texture times u_tint. The extra uniforms
// are scaled by u_zero, which stays 0, so they stay active without changing the colour.
const char* const kFragment = R"(#version 120
uniform sampler2D moldra_BaseTexture;
uniform sampler2D s_extra;
uniform vec4 u_tint;
uniform vec2 u_v2;
uniform float u_farr[3];
uniform vec4 u_v4arr[3];
uniform mat4 u_m4[3];
uniform ivec2 u_i2;
uniform float u_zero;
varying vec4 v_colour;
varying vec2 v_uv;
void main()
{
    vec4 extra = texture2D(s_extra, v_uv) + vec4(u_v2, u_farr[0] + u_farr[2], float(u_i2.x + u_i2.y))
        + u_v4arr[0] + u_v4arr[2] + u_m4[0][0] + u_m4[2][3];
    gl_FragColor = v_colour * texture2D(moldra_BaseTexture, v_uv) * u_tint + u_zero * extra;
}
)";

// No base texture: the game binds nothing for drawing while it is selected.
const char* const kFragmentNoBase = R"(#version 120
varying vec4 v_colour;
void main() { gl_FragColor = v_colour; }
)";

// It refers to an undeclared name, so compiling fails and the compiler's log becomes the record's
// error text.
const char* const kFragmentBroken = "#version 120\nvoid main() { gl_FragColor = nonsense; }\n";

// The ids follow the AddShader order, because the blank record added between them takes no id.
enum { SH_GOOD = 0, SH_VERTEX_ONLY, SH_BROKEN, SH_NO_BASE };

// Source slots 2 and 3 hold the vertex and fragment texts. The broken record also carries the
// extension fields (extVersion 2, a five-byte first block and a one-byte sixth block), which the
// first test reads back.
gdw::Game ShaderGame()
{
    gdw::Game g;
    gdw::Shader good;
    good.name = "sh_good";
    good.sources[2] = kVertex;
    good.sources[3] = kFragment;
    good.attributes = {"in_Position", "in_Colour", "in_TextureCoord"};
    g.AddShader(good);
    g.shaders.emplace_back();  // a skipped record takes no id
    gdw::Shader vertexOnly;
    vertexOnly.name = "sh_vertex_only";
    vertexOnly.sources[2] = kVertex;
    g.AddShader(vertexOnly);
    gdw::Shader broken = good;
    broken.name = "sh_broken";
    broken.sources[3] = kFragmentBroken;
    broken.extVersion = 2;
    broken.blocks[0] = gdw::Bytes{1, 2, 3, 4, 5};
    broken.block6 = gdw::Bytes{9};
    g.AddShader(broken);
    gdw::Shader noBase = good;
    noBase.name = "sh_nobase";
    noBase.sources[3] = kFragmentNoBase;
    g.AddShader(noBase);
    return g;
}

// The loader gets the SHDR payload and its size, plus a span over the whole file that bounds any
// offset found in a record.
bool Load(const gdw::Output& out)
{
    const gdw::ChunkInfo* c = out.layout.Find("SHDR");
    if (!c) return false;
    GameDataSpan span{out.bytes.data(), out.bytes.size()};
    return Shader_LoadAll(out.bytes.data() + c->payload, c->size, span);
}

std::vector<float> Floats(int32_t program, const char* name, int n)
{
    // The vector is filled with -99 first, so a name with no location reads back as -99s rather
    // than as real zeros. n must match the uniform's component count.
    std::vector<float> v(size_t(n), -99.0f);
    GLint location = glGetUniformLocation(GLuint(program), name);
    if (location != -1) glGetUniformfv(GLuint(program), location, v.data());
    return v;
}

std::vector<int32_t> Ints(int32_t program, const char* name, int n)
{
    std::vector<int32_t> v(size_t(n), -99);
    GLint location = glGetUniformLocation(GLuint(program), name);
    if (location != -1) glGetUniformiv(GLuint(program), location, v.data());
    return v;
}

// Count returns n values rising by one from first, so Count(10) is 1 to 10 and Count(2, 4.0) is 4
// and 5.
std::vector<double> Count(int n, double first = 1.0)
{
    std::vector<double> v;
    for (int i = 0; i < n; ++i) v.push_back(first + i);
    return v;
}

// The fixture loads the shaders in a 32 by 32 session before BuiltinTest::SetUp. TearDown resets
// the lights and frees every shader so that the next test loads a fresh table.
class ShaderResources : public BuiltinTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(session.Ok()) << session.Error();
        // Built before the memory check starts: the programs stay in the
        // manager's table until the session ends.
        game = gdw::Write(ShaderGame());
        // Printed captures the console text from the load, so the tests can look for the
        // build-failure lines.
        loadOutput = Printed([&] { loaded = Load(game); });
        BuiltinTest::SetUp();
        InitShaderFunctions();
    }
    void TearDown() override
    {
        ReleaseLastError();
        BuiltinTest::TearDown();
        GR_Light_ResetAll();
        Shader_FreeAll();
    }
    std::string TakeError() { return TakeReportedError(); }
    // The shader's program field indexes the shader manager's table; this looks up the GL program
    // name behind it.
    int32_t GLProgram(int id) { return ShaderManager_GetProgram(Shader_Get(id)->program)->program; }
    // The handle comes from the shader_get_uniform built-in, exactly as game code would get it.
    int32_t Handle(const char* name, int id = SH_GOOD) { return int32_t(CallReal("shader_get_uniform", {id, name})); }

    GLTest::RendererSession session{32, 32};
    gdw::Output game;
    std::string loadOutput;
    bool loaded = false;
};

TEST_F(ShaderResources, RecordsBuildInOrderAndFailuresKeepTheirErrorText)
{
    ASSERT_TRUE(loaded);
    ASSERT_EQ(Shader_GetCount(), 4);
    const char* names[] = {"sh_good", "sh_vertex_only", "sh_broken", "sh_nobase"};
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(Shader_Exists(i));
        EXPECT_STREQ(Shader_GetName(i), names[i]);
        EXPECT_EQ(Shader_Find(names[i]), i);
        // Ids run 0 to 3 in record order, and each name finds its own id.
        EXPECT_EQ(Shader_Get(i)->id, i);
    }
    EXPECT_EQ(Shader_Find("sh_none"), -1);
    EXPECT_FALSE(Shader_Exists(4));

    const CShader* good = Shader_Get(SH_GOOD);
    EXPECT_EQ(good->errorText, nullptr);
    EXPECT_NE(good->program, -1);
    EXPECT_EQ(good->type, 1);
    EXPECT_EQ(good->attributeCount, 3);
    EXPECT_STREQ(good->attributeNames[2], "in_TextureCoord");
    EXPECT_EQ(good->baseTextureStage, 0);
    // Every built-in uniform has a location, because the vertex and fragment texts use all of
    // them.
    for (int i = 0; i < SHADER_BUILTIN_COUNT; ++i) EXPECT_GE(good->builtinUniforms[i], 0) << i;

    // Text 3 without text 4: no program, the fixed error text, one console line.
    const CShader* vertexOnly = Shader_Get(SH_VERTEX_ONLY);
    // A missing fragment text gives no program and the fixed text "Invalid shader", and adds one
    // console line naming the shader.
    EXPECT_EQ(vertexOnly->program, -1);
    ASSERT_NE(vertexOnly->errorText, nullptr);
    EXPECT_STREQ(vertexOnly->errorText, "Invalid shader");
    EXPECT_NE(loadOutput.find("Invalid shader (is it marked as incompatible type for this target?) \"sh_vertex_only\":\n"),
              std::string::npos)
        << loadOutput;
    // A compile failure keeps the compiler's log instead.
    const CShader* broken = Shader_Get(SH_BROKEN);
    EXPECT_EQ(broken->program, -1);
    ASSERT_NE(broken->errorText, nullptr);
    EXPECT_STRNE(broken->errorText, "Invalid shader");
    // A compile failure keeps the compiler's log and prints no line with the shader's name.
    EXPECT_EQ(loadOutput.find("\"sh_broken\""), std::string::npos);
    EXPECT_EQ(broken->type, 1);  // bit 31 cleared
    ASSERT_NE(broken->blocks[0].data, nullptr);
    EXPECT_EQ(broken->blocks[0].length, 5u);
    EXPECT_EQ(broken->blocks[0].data[4], 5);
    // A block that is absent in the record loads as a null pointer; present blocks keep their
    // bytes and length.
    EXPECT_EQ(broken->blocks[1].data, nullptr);
    EXPECT_EQ(broken->block5, nullptr);
    ASSERT_NE(broken->block6, nullptr);
    EXPECT_EQ(broken->block6[0], 9);
    // Without a moldra_BaseTexture sampler, the base stage is -1.
    EXPECT_EQ(Shader_Get(SH_NO_BASE)->baseTextureStage, -1);

    EXPECT_EQ(CallReal("shader_is_compiled", {SH_GOOD}), 1.0);
    EXPECT_EQ(CallReal("shader_is_compiled", {SH_VERTEX_ONLY}), 0.0);
    EXPECT_EQ(CallReal("shader_is_compiled", {SH_BROKEN}), 0.0);
    EXPECT_EQ(TakeError(), "");
    // An id outside 0 to 3 answers 0 and reports an illegal handle; a known shader that failed to
    // build answers 0 with no report.
    for (int bad : {4, -1, 1000}) {
        EXPECT_EQ(CallReal("shader_is_compiled", {bad}), 0.0);
        EXPECT_EQ(TakeError(), "Illegal shader handle");
    }
    EXPECT_EQ(CallReal("shaders_are_supported"), 1.0);
}

TEST_F(ShaderResources, SelectingUploadsTheMatricesAndLights)
{
    // The ambient colour's low byte comes first, so 0x00402010 is sent as (0x10, 0x20, 0x40)/255
    // with alpha 0.
    Light_DefineAmbient(0x00402010);
    // The direction (0, 0, -2) is sent as (0, 0, 1, 1): negated, normalised and with w = 1.
    Light_DefineDirection(2, 0.0f, 0.0f, -2.0f, 0x0000FF);
    Light_Enable(2, true);
    Light_DefinePoint(3, 1.0f, 2.0f, 3.0f, 40.0f, 0x00FF00);  // not enabled
    GR_Lighting_Set(true);
    Call("shader_set", {SH_GOOD});
    EXPECT_EQ(Shader_GetCurrent(), Shader_Get(SH_GOOD));
    // shader_set applies the selection at once, so no change is left pending.
    EXPECT_FALSE(Shader_ChangePending());
    int32_t p = GLProgram(SH_GOOD);
    // The flush makes the selected program current in GL.
    GR_Batch_Flush();
    GLint inUse = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &inUse);
    EXPECT_EQ(inUse, p);

    const char* slots[5] = {"moldra_Matrices[0]", "moldra_Matrices[1]", "moldra_Matrices[2]", "moldra_Matrices[3]",
                            "moldra_Matrices[4]"};
    for (int m = 0; m < 5; ++m)
        EXPECT_EQ(Floats(p, slots[m], 16), std::vector<float>(g_Matrices[m].m, g_Matrices[m].m + 16)) << m;
    const float ambient[4] = {0x10 / 255.0f, 0x20 / 255.0f, 0x40 / 255.0f, 0.0f};
    std::vector<float> got = Floats(p, "moldra_AmbientColour", 4);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(got[i], ambient[i], 1e-6) << i;
    EXPECT_EQ(Floats(p, "moldra_Lights_Direction[2]", 4), (std::vector<float>{0, 0, 1, 1}));
    got = Floats(p, "moldra_Lights_Colour[2]", 4);
    EXPECT_NEAR(got[0], 1.0f, 1e-6);
    EXPECT_EQ(got[1], 0.0f);
    EXPECT_NEAR(got[3], 1.0f, 1e-6);
    // A light that is not enabled sends its position but a black colour.
    EXPECT_EQ(Floats(p, "moldra_Lights_PosRange[3]", 4), (std::vector<float>{1, 2, 3, 40}));
    // Light 3 was never enabled, so its colour is sent as zero even though its position and range
    // are sent.
    EXPECT_EQ(Floats(p, "moldra_Lights_Colour[3]", 4), (std::vector<float>{0, 0, 0, 0}));
    EXPECT_EQ(Ints(p, "moldra_LightingEnabled", 1)[0], 1);

    // A matrix change re-sends the five matrices.
    Matrix44 world;
    Matrix44_Identity(world);
    // This translates the world matrix by 5 on x. Slot 2 then shows the translation, and slot 4 is
    // checked against g_Matrices[4] after the change.
    world.m[12] = 5.0f;
    GR_Matrix_Set(MATRIX_WORLD, world);
    EXPECT_EQ(Floats(p, "moldra_Matrices[2]", 16)[12], 5.0f);
    EXPECT_EQ(Floats(p, "moldra_Matrices[4]", 16), std::vector<float>(g_Matrices[4].m, g_Matrices[4].m + 16));
    EXPECT_EQ(TakeError(), "");
}

TEST_F(ShaderResources, SelectionAndReset)
{
    Call("shader_set", {SH_GOOD});
    // A shader with a base sampler sets the batch stage to that sampler's stage, 0.
    EXPECT_EQ(g_Device.batchStage, 0);
    // The same shader again: nothing pending, nothing changes.
    Call("shader_set", {SH_GOOD});
    EXPECT_FALSE(Shader_ChangePending());
    Call("shader_set", {SH_NO_BASE});
    EXPECT_EQ(Shader_GetCurrent(), Shader_Get(SH_NO_BASE));
    // A shader without a base sampler sets the batch stage to -1, so nothing is bound for drawing.
    EXPECT_EQ(g_Device.batchStage, -1);
    // A shader that failed to build is still selectable; drawing then uses
    // the emulation programs, which read stage 0.
    Call("shader_set", {SH_VERTEX_ONLY});
    EXPECT_EQ(Shader_GetCurrent(), Shader_Get(SH_VERTEX_ONLY));
    // The failed shader becomes current but wants no program (-1), so drawing uses the emulation
    // programs, and the batch stage returns to 0.
    EXPECT_EQ(ShaderManager_GetWanted(), -1);
    EXPECT_EQ(g_Device.batchStage, 0);
    EXPECT_EQ(TakeError(), "");

    for (int bad : {4, -2, 77}) {
        Call("shader_set", {bad});
        EXPECT_EQ(TakeError(), "Illegal shader handle");
        // A bad id reports the error and leaves the selection as it was.
        EXPECT_EQ(Shader_GetCurrent(), Shader_Get(SH_VERTEX_ONLY));
    }
    Call("shader_reset", {0});
    // shader_reset takes no arguments; called with one, it reports the error and changes nothing.
    EXPECT_EQ(TakeError(), "shader_set: Illegal argument count");
    EXPECT_EQ(Shader_GetCurrent(), Shader_Get(SH_VERTEX_ONLY));
    Call("shader_reset");
    EXPECT_EQ(Shader_GetCurrent(), nullptr);
    Call("shader_set", {SH_GOOD});
    EXPECT_EQ(ShaderManager_GetWanted(), Shader_Get(SH_GOOD)->program);
    // shader_set with -1 clears the selection as shader_reset does, with no report.
    Call("shader_set", {-1});
    EXPECT_EQ(Shader_GetCurrent(), nullptr);
    EXPECT_EQ(ShaderManager_GetWanted(), -1);
    EXPECT_EQ(TakeError(), "");
}

TEST_F(ShaderResources, DrawingGoesThroughTheGameShaderOrTheEmulation)
{
    Call("shader_set", {SH_GOOD});
    Call("shader_set_uniform_f", {Handle("u_tint"), 0.0, 1.0, 0.0, 1.0});
    // With u_tint (0, 1, 0, 1), white vertices on the base texture draw green.
    ASSERT_TRUE(GLTest::Quad(nullptr, 0, 0, 32, 32, GLTest::RGBA(255, 255, 255)));
    EXPECT_EQ(session.Pixel(16, 16), GLTest::RGBA(0, 255, 0));
    Call("shader_reset");
    // After the reset, the emulation programs draw the vertex colour.
    ASSERT_TRUE(GLTest::ColourQuad(0, 0, 32, 32, GLTest::RGBA(255, 0, 0)));
    EXPECT_EQ(session.Pixel(16, 16), GLTest::RGBA(255, 0, 0));
    Call("shader_set", {SH_VERTEX_ONLY});
    // The failed shader wants no program, so this quad is also drawn by the emulation programs.
    ASSERT_TRUE(GLTest::ColourQuad(0, 0, 32, 32, GLTest::RGBA(0, 0, 255)));
    EXPECT_EQ(session.Pixel(16, 16), GLTest::RGBA(0, 0, 255));
    EXPECT_EQ(TakeError(), "");
}

TEST_F(ShaderResources, UniformAndSamplerLookups)
{
    int32_t farr = Handle("u_farr");
    EXPECT_GE(farr, 0);
    // An array uniform's plain name and its [0] name give the same handle.
    EXPECT_EQ(Handle("u_farr[0]"), farr);
    EXPECT_EQ(Handle("u_missing"), -1);
    // Sampler uniforms give no handle; they are looked up with shader_get_sampler_index instead.
    EXPECT_EQ(Handle("moldra_BaseTexture"), -1);  // samplers have no handle
    EXPECT_NE(Handle("u_v2"), Handle("u_tint"));
    // A shader without program answers -1 without a report.
    EXPECT_EQ(Handle("u_tint", SH_BROKEN), -1);
    // A shader without a program gives -1 with no report; an id outside the table gives -1 and
    // reports.
    EXPECT_EQ(TakeError(), "");
    EXPECT_EQ(Handle("u_tint", 9), -1);
    EXPECT_EQ(TakeError(), "Illegal shader handle");
    EXPECT_EQ(Handle("u_tint", -1), -1);
    EXPECT_EQ(TakeError(), "Illegal shader handle");

    EXPECT_EQ(CallReal("shader_get_sampler_index", {SH_GOOD, "moldra_BaseTexture"}), 0.0);
    // Sampler indexes follow the order the samplers are declared in; s_missing gives -1.
    EXPECT_EQ(CallReal("shader_get_sampler_index", {SH_GOOD, "s_extra"}), 1.0);
    EXPECT_EQ(CallReal("shader_get_sampler_index", {SH_GOOD, "s_missing"}), -1.0);
    EXPECT_EQ(CallReal("shader_get_sampler_index", {SH_BROKEN, "s_extra"}), -1.0);
    EXPECT_EQ(TakeError(), "");
    EXPECT_EQ(CallReal("shader_get_sampler_index", {5, "s_extra"}), -1.0);
    EXPECT_EQ(TakeError(), "Illegal shader handle");
}

TEST_F(ShaderResources, UniformBuiltinsSendThePartsThatFit)
{
    Call("shader_set", {SH_GOOD});
    int32_t p = GLProgram(SH_GOOD);
    // Scalar forms: at most the entry's components, as one element.
    Call("shader_set_uniform_f", {Handle("u_v2"), 1.5, 2.5, 3.5});
    // Three values for a vec2: only the first two are sent.
    EXPECT_EQ(Floats(p, "u_v2", 2), (std::vector<float>{1.5f, 2.5f}));
    Call("shader_set_uniform_f", {Handle("u_farr"), 5.0, 6.0});
    // The scalar form sends one element, so 6.0 is dropped and u_farr[1] keeps its zero.
    EXPECT_EQ(Floats(p, "u_farr[0]", 1)[0], 5.0f);
    EXPECT_EQ(Floats(p, "u_farr[1]", 1)[0], 0.0f);
    Call("shader_set_uniform_i", {Handle("u_i2"), 7.9, -3.2});
    // Values are truncated toward zero: 7.9 becomes 7 and -3.2 becomes -3.
    EXPECT_EQ(Ints(p, "u_i2", 2), (std::vector<int32_t>{7, -3}));

    // Array forms: whole elements only.
    {
        ArrayValue ten(Count(10));
        // Ten values give two whole vec4 elements (8 values) for u_v4arr, while u_m4 gets no
        // element because 10 is fewer than 16.
        Call("shader_set_uniform_f_array", {Handle("u_v4arr"), ten.v});
        Call("shader_set_uniform_f_array", {Handle("u_m4"), ten.v});
    }
    EXPECT_EQ(Floats(p, "u_v4arr[0]", 4), (std::vector<float>{1, 2, 3, 4}));
    EXPECT_EQ(Floats(p, "u_v4arr[1]", 4), (std::vector<float>{5, 6, 7, 8}));
    EXPECT_EQ(Floats(p, "u_v4arr[2]", 4), (std::vector<float>{0, 0, 0, 0}));
    EXPECT_EQ(Floats(p, "u_m4[0]", 16), std::vector<float>(16, 0.0f));
    {
        ArrayValue two(Count(2, 4.0));
        // An integer array of 4 and 5 fills the two components of u_i2.
        Call("shader_set_uniform_i_array", {Handle("u_i2"), two.v});
    }
    EXPECT_EQ(Ints(p, "u_i2", 2), (std::vector<int32_t>{4, 5}));
    {
        ArrayValue forty(Count(40));
        // Forty values give two whole matrices (32 values); the remaining 8 are dropped and
        // u_m4[2] stays zero.
        Call("shader_set_uniform_matrix_array", {Handle("u_m4"), forty.v});
    }
    std::vector<float> first(16), second(16);
    for (int i = 0; i < 16; ++i) first[size_t(i)] = float(1 + i), second[size_t(i)] = float(17 + i);
    EXPECT_EQ(Floats(p, "u_m4[0]", 16), first);
    EXPECT_EQ(Floats(p, "u_m4[1]", 16), second);
    EXPECT_EQ(Floats(p, "u_m4[2]", 16), std::vector<float>(16, 0.0f));
    // shader_set_uniform_matrix with only a handle sends the world matrix to the uniform's first
    // element.
    Call("shader_set_uniform_matrix", {Handle("u_m4")});
    EXPECT_EQ(Floats(p, "u_m4[0]", 16),
              std::vector<float>(g_Matrices[MATRIX_WORLD].m, g_Matrices[MATRIX_WORLD].m + 16));
    EXPECT_EQ(TakeError(), "");

    // Misuse.
    Call("shader_set_uniform_f_array", {Handle("u_v4arr"), 3.0});
    // The array forms reject a number or a string in place of an array.
    EXPECT_EQ(TakeError(), "Illegal argument type");
    Call("shader_set_uniform_i_array", {Handle("u_i2"), "text"});
    EXPECT_EQ(TakeError(), "Illegal argument type");
    Call("shader_set_uniform_matrix_array", {Handle("u_m4"), 1.0});
    EXPECT_EQ(TakeError(), "Illegal argument type");
    {
        ArrayValue fifteen(Count(15));
        Call("shader_set_uniform_matrix_array", {Handle("u_m4"), fifteen.v});
        // Fifteen values fill no whole matrix, and this is reported as an array count error.
        EXPECT_EQ(TakeError(), "Illegal array count");
        RValue empty = RValue_MakeUndefined();
        // Writing at row 1 creates the array but leaves row 0 empty, and row 0 is the row the
        // array forms read.
        RValue_ArrayElementForWrite(&empty, ArrayIndex_Pack(1, 0));  // row 0 stays empty
        Call("shader_set_uniform_f_array", {Handle("u_v4arr"), empty});
        EXPECT_EQ(TakeError(), "Illegal array count");
        RValue_Release(&empty);
    }
    // u_m4[1] still holds 17 to 32, so neither failed call sent anything.
    EXPECT_EQ(Floats(p, "u_m4[1]", 16), second);

    // Bad handles and no current shader send nothing.
    Call("shader_set_uniform_f", {-1, 9.0});
    // Handles -1 and 1000 send nothing and report nothing.
    Call("shader_set_uniform_f", {1000, 9.0});
    Call("shader_reset");
    Call("shader_set_uniform_f", {Handle("u_v2"), 9.0, 9.0});
    // With no current shader, the upload is skipped, so u_v2 keeps 1.5 and 2.5.
    EXPECT_EQ(Floats(p, "u_v2", 2), (std::vector<float>{1.5f, 2.5f}));
    EXPECT_EQ(TakeError(), "");
    // Called directly with no current shader, the setter returns false.
    EXPECT_FALSE(Shader_SetUniformFloat(0, 1, std::vector<double>(4, 1.0).data()));
}

TEST_F(ShaderResources, UploadsApplyAPendingSelectionFirst)
{
    // A selection recorded but not applied (as the room draw leaves it)
    // becomes current before the upload.
    Shader_SetCurrent(Shader_Get(SH_GOOD));
    // Shader_SetCurrent only records the selection, which leaves a change pending.
    ASSERT_TRUE(Shader_ChangePending());
    // The upload applies the pending selection first, so the values reach SH_GOOD's program.
    Call("shader_set_uniform_f", {Handle("u_tint"), 0.25, 0.5, 0.75, 1.0});
    EXPECT_FALSE(Shader_ChangePending());
    EXPECT_EQ(Floats(GLProgram(SH_GOOD), "u_tint", 4), (std::vector<float>{0.25f, 0.5f, 0.75f, 1.0f}));
}

// Texture-table entries stay in the table once made, so this fixture does
// not compare memory blocks.
class TextureStages : public testing::Test {
protected:
    // The built-in function table is cleared and refilled, so each test starts from the shader
    // built-ins only.
    void SetUp() override
    {
        ASSERT_TRUE(session.Ok()) << session.Error();
        Code_Function_Free();
        InitShaderFunctions();
    }
    void TearDown() override
    {
        ReleaseLastError();
        Code_Function_Free();
    }
    std::string TakeError() { return TakeReportedError(); }
    GLTest::RendererSession session{32, 32};
};

TEST_F(TextureStages, StagesAndTexelSizes)
{
    std::vector<uint32_t> pixels(16 * 8, 0xFFFFFFFFu);
    int id = GR_Texture_CreateFromPixels(16, 8, pixels.data(), int(pixels.size() * 4));
    // The second texture is freed at once; its id stays below the table length and now names no
    // texture.
    int gone = GR_Texture_CreateFromPixels(16, 8, pixels.data(), int(pixels.size() * 4));
    ASSERT_GE(id, 0);
    GR_Texture_Free(gone);
    ASSERT_LT(gone, GR_Texture_TableLength());
    // The entry's last field is its texture id. The orphan points at the freed id.
    QKTPageEntry entry{0, 0, 4, 4, 0, 0, 4, 4, 4, 4, int16_t(id)};
    QKTPageEntry orphan{0, 0, 4, 4, 0, 0, 4, 4, 4, 4, int16_t(gone)};
    GR_TPageEntry_Register(&entry);
    GR_TPageEntry_Register(&orphan);
    // The entry is passed as a pointer value. Only registered addresses resolve.
    const RValue entryArg = RValue_MakePtr(&entry);

    // A 16 by 8 texture has texels 1/16 wide and 1/8 high, and its entry reports the same width.
    EXPECT_DOUBLE_EQ(CallReal("texture_get_texel_width", {id}), 1.0 / 16);
    EXPECT_DOUBLE_EQ(CallReal("texture_get_texel_height", {id}), 1.0 / 8);
    EXPECT_DOUBLE_EQ(CallReal("texture_get_texel_width", {entryArg}), 1.0 / 16);
    // No texture, a freed id below the count, an entry whose page is gone,
    // and values that name nothing: all answer 1.
    QKTPageEntry unregistered = entry;
    // The copy has the same contents at an address that was never registered, so it resolves to
    // nothing.
    const RValue bogusPointer = RValue_MakePtr(&unregistered);
    const RValue orphanArg = RValue_MakePtr(&orphan);
    // Every value that does not resolve to a live texture answers 1 for both width and height.
    for (const Arg& bad : std::vector<Arg>{-1, gone, -5, 123456789.0, 1e12, Arg(bogusPointer), Arg(orphanArg)}) {
        EXPECT_EQ(CallReal("texture_get_texel_width", {bad}), 1.0);
        EXPECT_EQ(CallReal("texture_get_texel_height", {bad}), 1.0);
    }

    // The texture layer remembers the active unit: it is put back after
    // every look.
    auto boundAt = [&](int stage) {
        // The active unit is read first and restored afterwards, so the query leaves the texture
        // layer's remembered unit unchanged.
        GLint name = 0, active = 0;
        glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
        glActiveTexture(GLenum(GL_TEXTURE0 + stage));
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &name);
        glActiveTexture(GLenum(active));
        return name;
    };
    Call("texture_set_stage", {1, id});
    // The GL texture exists only after its first bind, so it is read after texture_set_stage.
    GLint mine = GR_Texture_GetGLTexture(id)->texture;  // made on the first bind
    ASSERT_GT(mine, 0);
    EXPECT_EQ(boundAt(1), mine);
    // An unresolvable value leaves the stage as it was.
    Call("texture_set_stage", {1, Arg(bogusPointer)});
    // The unregistered copy and the orphan entry both leave stage 1 bound to the first texture.
    Call("texture_set_stage", {1, Arg(orphanArg)});
    EXPECT_EQ(boundAt(1), mine);
    // -1 and an id below the count bind no texture (the white one).
    Call("texture_set_stage", {1, -1});
    // -1 binds the white texture in place of the first one.
    EXPECT_NE(boundAt(1), mine);
    Call("texture_set_stage", {1, entryArg});
    EXPECT_EQ(boundAt(1), mine);
    // The freed id also binds the white texture, and none of these calls reports an error.
    Call("texture_set_stage", {1, gone});
    EXPECT_NE(boundAt(1), mine);
    EXPECT_EQ(TakeError(), "");

    GR_TPageEntry_Unregister(&entry);
    GR_TPageEntry_Unregister(&orphan);
    GR_Texture_Free(id);
}

// --- Without a device and with damaged data ---------------------------------------------------------

class ShaderChunk : public testing::Test {
protected:
    // No session is opened here, so the device is not ready; each test frees the shader table it
    // loaded.
    void TearDown() override { Shader_FreeAll(); }
};

TEST_F(ShaderChunk, WithoutADeviceNothingBuilds)
{
    ASSERT_FALSE(g_Device.ready);
    gdw::Output out = gdw::Write(ShaderGame());
    // The load still succeeds without a device. Every record gets the fixed error text and a
    // console line, and none gets a program.
    std::string printed = Printed([&] { EXPECT_TRUE(Load(out)); });
    ASSERT_EQ(Shader_GetCount(), 4);
    EXPECT_STREQ(Shader_Get(SH_GOOD)->errorText, "Invalid shader");
    EXPECT_EQ(Shader_Get(SH_GOOD)->program, -1);
    EXPECT_NE(printed.find("\"sh_good\""), std::string::npos);
}

TEST_F(ShaderChunk, DamagedChunksAndRecordsFailTheLoad)
{
    gdw::Output out = gdw::Write(ShaderGame());
    const gdw::ChunkInfo* c = out.layout.Find("SHDR");
    ASSERT_NE(c, nullptr);
    const uint32_t record = out.layout.Symbol("SHDR[0]");
    // put writes v as four little-endian bytes at offset at.
    auto put = [](gdw::Bytes& b, uint32_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) b[at + uint32_t(i)] = uint8_t(v >> (8 * i));
    };
    const uint32_t size = uint32_t(out.bytes.size());
    const uint32_t broken = out.layout.Symbol("SHDR[3]");
    // Each case writes one value at an offset derived from the SHDR chunk or from the offset of
    // record 0 or 3. `what` names the field it damages.
    const struct {
        const char* what;
        uint32_t at, value;
    } cases[] = {
        {"count beyond the chunk", c->payload, 0x10000000u},
        {"record outside the file", c->payload + 4, size + 16},
        {"record at the file's end", c->payload + 4, size - 8},
        {"name outside the file", record, size + 100},
        {"source outside the file", record + 8 + 4 * 3, 0xFFFFFFF0u},
        {"attribute count beyond the file", record + 40, 0x40000000u},
        {"attribute name outside the file", record + 44, size},
        {"block outside the file", broken + 4 * (12 + 3), size - 2},
        {"block length beyond the file", broken + 4 * (13 + 3), 0xFFFFFF00u},
        {"sixth block outside the file", broken + 4 * (22 + 3), size},
    };
    for (const auto& k : cases) {
        // Each case damages a fresh copy of the file, so only one field is ever wrong.
        gdw::Bytes bytes = out.bytes;
        put(bytes, k.at, k.value);
        GameDataSpan span{bytes.data(), bytes.size()};
        bool ok = true;
        std::string printed = Printed([&] { ok = Shader_LoadAll(bytes.data() + c->payload, c->size, span); });
        EXPECT_FALSE(ok) << k.what;
        // Every damaged case fails the load and prints the damaged-chunk message.
        EXPECT_NE(printed.find("The shader chunk is damaged"), std::string::npos) << k.what << ": " << printed;
    }
    GameDataSpan span{out.bytes.data(), out.bytes.size()};
    // A chunk only 2 bytes long also fails the load, and prints something.
    EXPECT_FALSE(Printed([&] { EXPECT_FALSE(Shader_LoadAll(out.bytes.data() + c->payload, 2, span)); }).empty());
}

TEST(ShaderGame, TheLoaderReadsTheChunkIntoTheTable)
{
    // The run harness starts a game holding the same four records and one room, so the engine's
    // loader reads the SHDR chunk.
    RunTest::RunHarness h;
    gdw::Game shaders = ShaderGame();
    h.game.shaders = shaders.shaders;
    h.AddRoom(gdw::Room("rm"));
    ASSERT_TRUE(h.Start());
    ASSERT_EQ(Shader_GetCount(), 4);
    EXPECT_EQ(Shader_Find("sh_nobase"), SH_NO_BASE);
    // The run harness has no window: nothing could be built.
    EXPECT_NE(h.Console().find("Invalid shader (is it marked as incompatible type for this target?) \"sh_good\":\n"),
              std::string::npos);
    // Without a window nothing builds, so even SH_GOOD answers 0. Selecting it still works, and
    // the game runs two ticks with it selected.
    EXPECT_EQ(CallReal("shader_is_compiled", {SH_GOOD}), 0.0);
    Call("shader_set", {SH_GOOD});
    EXPECT_EQ(Shader_GetCurrent(), Shader_Get(SH_GOOD));
    h.Tick(2);
}

}  // namespace
