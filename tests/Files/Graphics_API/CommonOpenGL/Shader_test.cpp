// Programs and the shader manager on Mesa: sampler stages, the uniform and
// attribute tables read after linking, compile and link failures with their
// console lines and error texts, device loss and restore, and uniform uploads
// that flush the batch first.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Files/Graphics_API/CommonOpenGL/GL_Headers.h"
#include "Files/Graphics_API/CommonOpenGL/GL_Shader.h"
#include "Files/Graphics_API/CommonOpenGL/GL_VertexBatch.h"
#include "Platform/MemoryManager.h"
#include "gl_test_support.h"
#include "support/RendererSession.h"
#include "support/RunnerTestUtil.h"

namespace {

using GLTest::RendererSession;

const char* const kVertex = R"(#version 120
attribute vec3 in_Position;
attribute vec4 in_Colour;
attribute vec2 in_TextureCoord;
varying vec2 v_uv;
varying vec4 v_colour;
void main() { v_uv = in_TextureCoord; v_colour = in_Colour; gl_Position = vec4(in_Position, 1.0); }
)";

// Samplers in declaration order: one, the base texture, a cube, two.
const char* const kFragmentSamplers = R"(#version 120
uniform sampler2D s_one;
uniform sampler2D moldra_BaseTexture;
uniform samplerCube s_cube;
uniform sampler2D s_two;
uniform vec2 u_offset;
uniform mat4 u_matrix;
uniform float u_weights[3];
varying vec2 v_uv;
varying vec4 v_colour;
void main()
{
    vec2 uv = v_uv + u_offset + u_weights[0] + u_weights[2] + u_matrix[1].xy;
    gl_FragColor = v_colour * texture2D(s_one, uv) * texture2D(moldra_BaseTexture, uv) * texture2D(s_two, uv)
        * textureCube(s_cube, vec3(uv, 1.0));
}
)";

const char* const kFragmentPlain = R"(#version 120
uniform vec4 u_tint;
varying vec2 v_uv;
varying vec4 v_colour;
void main() { gl_FragColor = v_colour * u_tint; }
)";

// Every test gets its own RendererSession, and SetUp stops the test with the session's error text
// when that session could not start, so no check runs without a context.
class Shaders : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(session.Ok()) << session.Error(); }
    RendererSession session;
};

// A linear search by exact name over the first samplerCount entries that returns null when nothing
// matches, so tests can find a sampler without depending on the stage order GL picks.
const ShaderSampler* FindSampler(const ShaderProgram* p, const char* name)
{
    for (int i = 0; i < p->samplerCount; ++i)
        if (std::string(p->samplers[i].name) == name) return &p->samplers[i];
    return nullptr;
}

// The same search over the uniform table; array uniforms are stored under their "[0]" name, so the
// shape table below looks up "u_weights[0]".
const ShaderUniform* FindUniform(const ShaderProgram* p, const std::string& name)
{
    for (int i = 0; i < p->uniformCount; ++i)
        if (name == p->uniforms[i].name) return &p->uniforms[i];
    return nullptr;
}

// The sampler table keeps only 2D samplers: the base texture is moved to slot 0 and stage 0, and
// the rest take the following stages.
TEST_F(Shaders, TheBaseTextureTakesStageZeroAndTheOtherSamplersFollowInOrder)
{
    int handle = ShaderManager_AddProgram(kVertex, kFragmentSamplers, nullptr, 0, nullptr);
    ASSERT_GE(handle, 0);
    const ShaderProgram* p = ShaderManager_GetProgram(handle);
    ASSERT_EQ(p->samplerCount, 3) << "the cube sampler is left out";
    EXPECT_STREQ(p->samplers[0].name, "moldra_BaseTexture");
    EXPECT_EQ(p->samplers[0].stage, 0);
    // The other two take stages 1 and 2 in the order GL enumerates them.
    const ShaderSampler* one = FindSampler(p, "s_one");
    const ShaderSampler* two = FindSampler(p, "s_two");
    ASSERT_TRUE(one && two);
    // This check and the next one accept the two remaining stages in either order, because GL's
    // enumeration order is not fixed.
    EXPECT_EQ(one->stage + two->stage, 3);
    EXPECT_NE(one->stage, two->stage);
    // The stage was set into the program at link time.
    GLint unit = -1;
    // Reading the sampler value back from GL shows the stage was written into the program itself,
    // not only into the table.
    glGetUniformiv(GLuint(p->program), two->location, &unit);
    EXPECT_EQ(unit, two->stage);
    // The built-in slot for the base texture holds the same location as its sampler entry, so
    // either can be used to bind it.
    EXPECT_EQ(p->builtinUniforms[SHADER_U_BASETEXTURE], p->samplers[0].location);
    EXPECT_EQ(FindUniform(p, "s_cube"), nullptr) << "nor is it a plain uniform";

    // Plain uniforms with their shapes.
    struct Shape {
        const char* name;
        uint32_t type;
        int components, rows, total, arraySize;
    };
    // total counts the floats of one element (u_matrix: 4 components times 4 rows gives 16), while
    // arraySize holds the element count, so u_weights has total 1 and arraySize 3.
    const Shape shapes[] = {
        {"u_offset", GL_FLOAT_VEC2, 2, 1, 2, 1},
        {"u_matrix", GL_FLOAT_MAT4, 4, 4, 16, 1},
        {"u_weights[0]", GL_FLOAT, 1, 1, 1, 3},
    };
    // The samplers are not in this count, so only u_offset, u_matrix and u_weights remain.
    EXPECT_EQ(p->uniformCount, 3);
    for (const Shape& s : shapes) {
        const ShaderUniform* u = FindUniform(p, s.name);
        ASSERT_NE(u, nullptr) << s.name;
        EXPECT_EQ(u->type, s.type) << s.name;
        EXPECT_EQ(u->components, s.components) << s.name;
        EXPECT_EQ(u->rows, s.rows) << s.name;
        EXPECT_EQ(u->total, s.total) << s.name;
        EXPECT_EQ(u->arraySize, s.arraySize) << s.name;
        EXPECT_GE(u->location, 0) << s.name;
    }
}

TEST_F(Shaders, WithoutABaseTextureSamplerStagesStartAtZero)
{
    const char* fs = R"(#version 120
uniform sampler2D s_a;
uniform sampler2D s_b;
varying vec2 v_uv;
varying vec4 v_colour;
void main() { gl_FragColor = texture2D(s_a, v_uv) + texture2D(s_b, v_uv); }
)";
    int handle = ShaderManager_AddProgram(kVertex, fs, nullptr, 0, nullptr);
    ASSERT_GE(handle, 0);
    const ShaderProgram* p = ShaderManager_GetProgram(handle);
    ASSERT_EQ(p->samplerCount, 2);
    EXPECT_EQ(p->samplers[0].stage, 0);
    EXPECT_EQ(p->samplers[1].stage, 1);
    // -1 marks that the program has no base texture sampler; the stages then start at 0.
    EXPECT_EQ(p->builtinUniforms[SHADER_U_BASETEXTURE], -1);
}

TEST_F(Shaders, TheAttributeListGetsUsagesAndUsageIndexesByName)
{
    const char* vs = R"(#version 120
attribute vec3 in_Position;
attribute vec4 in_Colour;
attribute vec4 in_Colour1;
attribute vec2 in_TextureCoord;
attribute vec3 in_Normal;
varying vec4 v_colour;
void main() { v_colour = in_Colour + in_Colour1 + vec4(in_Normal, in_TextureCoord.x); gl_Position = vec4(in_Position, 1.0); }
)";
    const char* fs = "#version 120\nvarying vec4 v_colour;\nvoid main() { gl_FragColor = v_colour; }\n";
    const char* names[] = {"in_Position", "in_Colour", "in_Colour1", "in_Color16", "in_Colour17",
                           "in_TextureCoord", "in_Normal", "in_Colour01"};
    // The attribute table gets one entry for each of the 8 names passed, whether or not the
    // program declares that name.
    int handle = ShaderManager_AddProgram(vs, fs, nullptr, 8, names);
    ASSERT_GE(handle, 0);
    const ShaderProgram* p = ShaderManager_GetProgram(handle);
    ASSERT_EQ(p->attributeCount, 8);
    // These two arrays run parallel to names: entry i is the usage and usage index expected for
    // names[i].
    const int32_t usages[] = {1, 2, 2, 2, 4, 4, 3, 4};
    const int32_t indexes[] = {0, 0, 1, 2, 0, 1, 0, 2};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(p->attributeUsages[i], usages[i]) << names[i];
        EXPECT_EQ(p->attributeUsageIndexes[i], indexes[i]) << names[i];
    }
    EXPECT_GE(p->attributeLocations[2], 0) << "an active attribute has a location";
    // in_Color16 is not declared in vs, so its entry keeps a usage but has no GL location.
    EXPECT_EQ(p->attributeLocations[3], -1) << "a name the program does not have";
    EXPECT_EQ(p->attributeLocations[0], p->positionAttribute);
    EXPECT_GE(p->normalAttribute, 0);
}

TEST_F(Shaders, ACompileFailureLogsTheErrorAndTheSourceAndFillsTheErrorText)
{
    const char* broken = "#version 120\nvoid main() { gl_FragColor = undefined_thing; }\n";
    char* error = nullptr;
    // The count is read before the failing call to show that a failed build adds no slot to the
    // table.
    int count = ShaderManager_GetProgramCount();
    std::string log;
    {
        // The capture collects console output only inside this block, so the text is copied out
        // before the capture ends.
        RunnerTest::ConsoleCapture capture;
        EXPECT_EQ(ShaderManager_AddProgram(kVertex, broken, &error, 0, nullptr), -1);
        log = capture.Text();
    }
    EXPECT_EQ(ShaderManager_GetProgramCount(), count) << "nothing appended";
    ASSERT_NE(error, nullptr);
    EXPECT_NE(std::string(error).find("undefined_thing"), std::string::npos) << error;
    // rfind with position 0 tests that the log starts with this header.
    EXPECT_EQ(log.rfind("Error compiling shader:\n", 0), 0u) << log;
    // The broken source is printed on its own lines, with a newline before and after it.
    EXPECT_NE(log.find(std::string("\n") + broken + "\n"), std::string::npos) << "the source follows the log";
    EXPECT_NE(log.find(std::string("Copying error ") + error), std::string::npos);
    // The error text is allocated by the manager and belongs to the caller, which frees it with
    // MEM_FREE.
    MEM_FREE(error);

    // A missing source builds nothing and says nothing.
    EXPECT_EQ(ShaderManager_AddProgram(kVertex, nullptr, nullptr, 0, nullptr), -1);
}

TEST_F(Shaders, ALinkFailureLogsTheLinkerAndFillsTheErrorText)
{
    // The fragment stage reads a varying the vertex stage never writes.
    const char* fs = "#version 120\nvarying vec3 v_missing;\nvoid main() { gl_FragColor = vec4(v_missing, 1.0); }\n";
    const char* vs = "#version 120\nattribute vec3 in_Position;\nvoid main() { gl_Position = vec4(in_Position, 1.0); }\n";
    char* error = nullptr;
    std::string log;
    {
        RunnerTest::ConsoleCapture capture;
        EXPECT_EQ(ShaderManager_AddProgram(vs, fs, &error, 0, nullptr), -1);
        log = capture.Text();
    }
    EXPECT_EQ(log.rfind("Error linking program:\n", 0), 0u) << log;
    ASSERT_NE(error, nullptr);
    EXPECT_NE(log.find("Copying error "), std::string::npos);
    MEM_FREE(error);
}

TEST_F(Shaders, LostProgramsAreRelinkedFromTheirSourcesAndTheCurrentOneIsUsedAgain)
{
    const char* names[] = {"in_Colour", "in_Position"};
    int handle = ShaderManager_AddProgram(kVertex, kFragmentPlain, nullptr, 2, names);
    ASSERT_GE(handle, 0);
    ShaderManager_SetWanted(handle);
    // Program switches reach GL only at a flush, so this flush makes the program current before
    // the context is lost.
    GR_Batch_Flush();
    // LoseAll sets every GL name in the table to -1 and unbinds the program, which the reads of
    // current below check.
    ShaderManager_LoseAll();
    const ShaderProgram* p = ShaderManager_GetProgram(handle);
    EXPECT_EQ(p->program, -1);
    EXPECT_EQ(p->vertexShader, -1);
    GLint current = -1;
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    EXPECT_EQ(current, 0);

    // RestoreAll relinks each program from the sources it kept and binds the current one again.
    ShaderManager_RestoreAll();
    ASSERT_GT(p->program, 0);
    EXPECT_TRUE(glIsProgram(GLuint(p->program)));
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    EXPECT_EQ(current, p->program) << "the current program is used again";
    EXPECT_EQ(p->attributeCount, 2) << "the attribute table of the first link is kept";
    EXPECT_EQ(p->attributeUsages[0], SHADER_USAGE_COLOUR);
    EXPECT_EQ(p->uniformCount, 1) << "the uniform table was read again";
    // Wanting -1 and then flushing leaves no program of the table current for the next test.
    ShaderManager_SetWanted(-1);
    GR_Batch_Flush();
}

TEST_F(Shaders, UniformUploadsDrawTheQueuedVerticesWithTheOldValuesFirst)
{
    int handle = ShaderManager_AddProgram(kVertex, kFragmentPlain, nullptr, 0, nullptr);
    ASSERT_GE(handle, 0);
    const ShaderProgram* p = ShaderManager_GetProgram(handle);
    const ShaderUniform* tint = FindUniform(p, "u_tint");
    ASSERT_NE(tint, nullptr);
    ShaderManager_SetWanted(handle);
    GR_Batch_Flush();

    const float red[4] = {1, 0, 0, 1}, blue[4] = {0, 0, 1, 1};
    // Nothing is queued yet, so this upload has no batch to flush.
    Shader_SetUniformFloats(tint->location, 4, 1, red);
    // Clip-space quads: the left one queued under red, the right one under blue.
    auto quad = [](float x0, float x1) {
        // The four strip vertices are white, so the pixel colour comes from u_tint alone.
        auto* v = static_cast<SVertexColour*>(GR_Batch_AllocVerts(PR_TRIANGLESTRIP, nullptr, VERTEX_STRIDE_COLOUR, 4));
        ASSERT_NE(v, nullptr);
        v[0] = {x0, -1, 0, 0xFFFFFFFF}, v[1] = {x1, -1, 0, 0xFFFFFFFF};
        v[2] = {x0, 1, 0, 0xFFFFFFFF}, v[3] = {x1, 1, 0, 0xFFFFFFFF};
    };
    quad(-1, 0);
    // The count is taken after the left quad is queued but before anything is drawn, so the blue
    // upload must draw it first, still under red.
    uint64_t draws = GR_DrawCallCount();
    Shader_SetUniformFloats(tint->location, 4, 1, blue);
    EXPECT_EQ(GR_DrawCallCount(), draws + 1) << "the upload flushed the batch";
    quad(0, 1);
    // A location of -1 is ignored before any flush, so the right quad stays pending until the
    // session reads pixels.
    Shader_SetUniformFloats(-1, 4, 1, red);  // no location: nothing, not even a flush
    EXPECT_EQ(GR_DrawCallCount(), draws + 1);
    // x from -1 to 0 in clip space covers the left half of the window, so (10, 10) lies in the red
    // quad and (50, 10) in the blue one.
    EXPECT_EQ(session.Pixel(10, 10), GLTest::RGBA(255, 0, 0));
    EXPECT_EQ(session.Pixel(50, 10), GLTest::RGBA(0, 0, 255));
    ShaderManager_SetWanted(-1);
    GR_Batch_Flush();
}

TEST_F(Shaders, FreeingTheTableForgetsTheCurrentAndWantedPrograms)
{
    int handle = ShaderManager_AddProgram(kVertex, kFragmentPlain, nullptr, 0, nullptr);
    ASSERT_GE(handle, 0);
    ShaderManager_SetWanted(handle);
    GR_Batch_Flush();
    // FreeAll empties the table and also clears the current and wanted handles, so an old handle
    // gets null back.
    ShaderManager_FreeAll();
    EXPECT_EQ(ShaderManager_GetProgramCount(), 0);
    EXPECT_EQ(ShaderManager_GetCurrent(), -1);
    EXPECT_EQ(ShaderManager_GetWanted(), -1);
    EXPECT_EQ(ShaderManager_GetProgram(handle), nullptr);
}

}  // namespace
