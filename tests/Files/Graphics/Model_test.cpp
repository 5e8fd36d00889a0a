// 3D models: the id table, the "100" text file written and read back (with
// damaged files), and drawing through per-texture recordings that follow the
// draw colour.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Files/Function/builtin_test_support.h"
#include "Files/Graphics/GR_Draw.h"
#include "Files/Graphics/GR_Model.h"
#include "Files/Graphics/GR_Recorder.h"
#include "Files/Graphics/GR_Texture.h"
#include "Files/Graphics_API/CommonOpenGL/GL_Function3D.h"
#include "Files/Graphics_API/CommonOpenGL/GL_Matrix.h"
#include "Files/State/Runner_Globals.h"
#include "support/RendererSession.h"
#include "support/RunnerTestUtil.h"

namespace {

// Each test runs with the function table freed and Init3DFunctions run before the base SetUp. It
// ends with every model freed, so the first model a test creates gets id 0.
class Models : public ValueTest {
protected:
    void SetUp() override
    {
        Code_Function_Free();
        g_LayerMode = false;
        Init3DFunctions();
        ReleaseLastError();
        ValueTest::SetUp();
    }
    void TearDown() override
    {
        GR_Model_FreeAll();
        ReleaseLastError();
        ValueTest::TearDown();
        Code_Function_Free();
    }
    int Create() { return int(CallReal("d3d_model_create")); }
    // The model file written into the save area.
    std::string Saved(const std::string& name) const { return area.ReadText(area.SavePath(name)); }
    // Write takes a path under the area root, so the save path is cut after the root and the one
    // separator that follows it.
    void WriteSave(const std::string& name, const std::string& text) const
    {
        area.Write(area.SavePath(name).substr(area.root.size() + 1), text);
    }
    RunnerTest::TempArea area;
    RunnerTest::GameInArea paths{area};
    RunnerTest::ConsoleCapture console;
};

// Ids 0, 1 and 2 are taken, and destroying 1 frees its slot. The next create reuses that slot
// rather than taking 3.
TEST_F(Models, ADestroyedSlotIsReusedLowestFirstAndBadIdsAreIgnored)
{
    EXPECT_EQ(Create(), 0);
    EXPECT_EQ(Create(), 1);
    EXPECT_EQ(Create(), 2);
    Call("d3d_model_destroy", {1});
    EXPECT_EQ(GR_Model_Get(1), nullptr);
    EXPECT_EQ(Create(), 1);
    // -1 is below the table, 3 is one past the last live model and 1000 is far beyond it; the loop
    // below checks that none of these calls added a command.
    for (int bad : {-1, 3, 1000}) {
        Call("d3d_model_vertex", {bad, 1, 2, 3});
        Call("d3d_model_destroy", {bad});
        Call("d3d_model_draw", {bad, 0, 0, 0, -1});
        Call("d3d_model_save", {bad, "x.d3d"});
    }
    for (int id = 0; id < 3; ++id) EXPECT_EQ(GR_Model_Get(id)->count, 0);
    // Forty more creates take ids 3 to 42, so the next one is 43.
    for (int i = 0; i < 40; ++i) Create();
    EXPECT_EQ(Create(), 43) << "the table grows past its first slots";
}

TEST_F(Models, SaveWritesTheVersionTheCountAndFourDecimalsPerSlot)
{
    int m = Create();
    Call("d3d_model_primitive_begin", {m, 4});
    Call("d3d_model_vertex_colour", {m, 1, 2, 0.56789, 0xFFFFFF, 0.5});
    Call("d3d_model_cylinder", {m, 0, 0, 0, 10, 10, 5, 2, 1, 1, 24});
    Call("d3d_model_primitive_end", {m});
    Call("d3d_model_save", {m, "models/one.d3d"});
    // Type 0 is primitive_begin with the kind 4 in slot 0, 3 the coloured vertex, 11 the cylinder
    // with its ten arguments and 1 primitive_end. 0.56789 is written rounded to 0.5679, and
    // 16777215.0000 is wider than ten characters and simply widens its line.
    const std::string expected =
        "100\n"
        "4\n"
        "0     4.0000     0.0000     0.0000     0.0000     0.0000     0.0000     0.0000     0.0000     0.0000"
        "     0.0000\n"
        "3     1.0000     2.0000     0.5679 16777215.0000     0.5000     0.0000     0.0000     0.0000     0.0000"
        "     0.0000\n"
        "11     0.0000     0.0000     0.0000    10.0000    10.0000     5.0000     2.0000     1.0000     1.0000"
        "    24.0000\n"
        "1     0.0000     0.0000     0.0000     0.0000     0.0000     0.0000     0.0000     0.0000     0.0000"
        "     0.0000\n";
    EXPECT_EQ(Saved("models/one.d3d"), expected) << "the missing folder is made";

    int back = Create();
    EXPECT_EQ(CallReal("d3d_model_load", {back, "models/one.d3d"}), 1.0);
    const Model3D* model = GR_Model_Get(back);
    ASSERT_EQ(model->count, 4);
    EXPECT_EQ(model->capacity, 4) << "exactly as many slots as commands";
    const ModelCommand& colour = model->commands[1];
    EXPECT_EQ(colour.type, MODEL_VERTEX_COLOUR);
    EXPECT_EQ(colour.slot[3].i, 16777215);
    // The load sees only the four-decimal text, so 0.5679 comes back, not 0.56789.
    EXPECT_FLOAT_EQ(colour.slot[2].f, 0.5679f);
    const ModelCommand& cylinder = model->commands[2];
    EXPECT_EQ(cylinder.slot[8].i, 1) << "closed";
    EXPECT_EQ(cylinder.slot[9].i, 24) << "steps";
    EXPECT_FLOAT_EQ(cylinder.slot[6].f, 2.0f);
    // Saving what was loaded gives the same file.
    Call("d3d_model_save", {back, "two.d3d"});
    EXPECT_EQ(Saved("two.d3d"), expected);
    // A loaded model keeps growing by doubling.
    Call("d3d_model_vertex", {back, 0, 0, 0});
    EXPECT_EQ(GR_Model_Get(back)->capacity, 8);
}

TEST_F(Models, LoadingDamagedFilesNeverFailsBadly)
{
    // A version line other than exactly 100 loads nothing, yet the load answers 1 and empties the
    // model. Missing numbers and words read as 0, and CR line ends and blank lines are skipped.
    // The count only caps how many lines are read: a count of 5 over two lines gives 2, and a huge
    // count over one line gives 1. A number too large for the type gives INT32_MAX.
    const struct {
        const char* what;
        std::string text;
        int count;           // commands after the load
        int firstType;       // of command 0
        float firstSlot2;    // slot 2 of command 0
    } cases[] = {
        {"a version line with a trailing space", "100 \n1\n2 1 2 3\n", 0, 0, 0},
        {"another version", "101\n1\n2 1 2 3\n", 0, 0, 0},
        {"empty file", "", 0, 0, 0},
        {"a short line: the missing numbers are 0", "100\n1\n2 1 2\n", 1, 2, 0},
        {"fewer lines than the count", "100\n5\n2 1 2 3\n2 4 5 6\n", 2, 2, 3},
        {"a huge count in a small file", "100\n2000000000\n2 1 2 3\n", 1, 2, 3},
        {"a negative count", "100\n-4\n2 1 2 3\n", 0, 0, 0},
        {"no count line", "100\n", 0, 0, 0},
        {"CR line ends and blank lines", "\r\n100\r\n\r\n1\r\r\n2 7 8 9\r\n", 1, 2, 9},
        {"a last line without a line end keeps its last character", "100\n1\n2 1 2 3.25", 1, 2, 3.25f},
        {"words instead of numbers", "100\n2\nfoo bar\n2 x 1\n", 2, 0, 0},
        {"an enormous number", "100\n1\n99999999999999999999 1e40 -1e40 nan\n", 1, INT32_MAX, 0},
    };
    int m = Create();
    for (const auto& c : cases) {
        WriteSave("damaged.d3d", c.text);
        // Because this runs before every case, an expected count of 0 shows the load emptied the
        // model even when it rejected the file.
        Call("d3d_model_vertex", {m, 1, 1, 1});  // something for the load to clear
        EXPECT_EQ(CallReal("d3d_model_load", {m, "damaged.d3d"}), 1.0) << c.what;
        const Model3D* model = GR_Model_Get(m);
        ASSERT_EQ(model->count, c.count) << c.what;
        // Even with a count of 2000000000 the array stays small, because storage follows the lines
        // actually read.
        EXPECT_LE(model->capacity, 64) << c.what << ": the count is bounded by the file";
        if (c.count > 0) {
            EXPECT_EQ(model->commands[0].type, c.firstType) << c.what;
            // In the INT32_MAX case slot 2 comes from the word nan, which no float equality can
            // match, so it is not checked.
            if (c.firstType != INT32_MAX) {
                EXPECT_FLOAT_EQ(model->commands[0].slot[2].f, c.firstSlot2) << c.what;
            }
        }
    }
}

// A missing file answers 0, is named on the console and leaves the model untouched. A file present
// only in the area's bundle folder is still found by its bare name.
TEST_F(Models, AMissingFileIsReportedAndAnswersZero)
{
    int m = Create();
    Call("d3d_model_vertex", {m, 1, 1, 1});
    EXPECT_EQ(CallReal("d3d_model_load", {m, "nowhere.d3d"}), 0.0);
    EXPECT_NE(console.Text().find("d3d_model_load - unable to find file nowhere.d3d\n"), std::string::npos);
    EXPECT_EQ(GR_Model_Get(m)->count, 1) << "the model is left as it was";
    // A file in the bundle is found too.
    area.Write("bundle/inbundle.d3d", std::string("100\n1\n2 4 5 6\n"));
    EXPECT_EQ(CallReal("d3d_model_load", {m, "inbundle.d3d"}), 1.0);
    EXPECT_EQ(GR_Model_Get(m)->count, 1);
    EXPECT_FLOAT_EQ(GR_Model_Get(m)->commands[0].slot[0].f, 4.0f);
}

// Adds a 64 by 64 offscreen renderer and a 2 by 2 white texture to the model fixture; the session
// must be ready before any texture or model work.
class ModelDrawing : public Models {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(session.Ok()) << session.Error();
        // Made before the memory check starts: the texture table keeps its
        // slots.
        std::vector<uint32_t> white(4, 0xFFFFFFFF);
        texture = GR_Texture_CreateFromPixels(2, 2, white.data(), 16);
        Models::SetUp();
    }
    void TearDown() override
    {
        Models::TearDown();
        // The texture is freed only after Models::TearDown has freed every model, and the draw
        // colour goes back to 0 so later tests do not inherit it.
        GR_Texture_Free(texture);
        GR_Draw_SetColour(0);
    }
    GLTest::RendererSession session{64, 64};
    int texture = -1;
};

// A 10 x 10 square at the origin in room pixels as a triangle list.
void SquareModel(int m, bool ownColour)
{
    // Two triangles cover the square: (0,0) (10,0) (10,10) and (10,10) (0,10) (0,0).
    const float corners[6][2] = {{0, 0}, {10, 0}, {10, 10}, {10, 10}, {0, 10}, {0, 0}};
    Call("d3d_model_primitive_begin", {m, 4});
    for (const auto& c : corners) {
        // With ownColour each vertex carries green 0x00FF00 at alpha 1; otherwise it takes the
        // draw colour when drawn.
        if (ownColour)
            Call("d3d_model_vertex_colour", {m, c[0], c[1], 0, 0x00FF00, 1});
        else
            Call("d3d_model_vertex", {m, c[0], c[1], 0});
    }
    Call("d3d_model_primitive_end", {m});
}

// The first draw records and uploads. After the colour change the recording is recoloured and
// uploaded once, and both later draws reuse that one upload.
TEST_F(ModelDrawing, DrawColourVerticesFollowTheDrawColourWithOneReupload)
{
    int m = Create();
    SquareModel(m, false);
    GR_Draw_SetColour(0xFFFFFF);
    Call("d3d_model_draw", {m, 20, 20, 0, -1});
    // (25, 25) lies inside the square drawn at (20, 20), which spans 20 to 30. Red reads 254
    // because draw-colour vertices keep bit 0 clear.
    EXPECT_EQ(session.Pixel(25, 25), GLTest::RGBA(254, 255, 255));
    const int uploads = GraphicsRecorder_UploadCount();
    GR_Draw_SetColour(0x0000FF);
    Call("d3d_model_draw", {m, 20, 20, 0, -1});
    Call("d3d_model_draw", {m, 40, 40, 0, -1});
    EXPECT_EQ(GraphicsRecorder_UploadCount(), uploads + 1);
    EXPECT_EQ(session.Pixel(25, 25), GLTest::RGBA(254, 0, 0));
    EXPECT_EQ(session.Pixel(45, 45), GLTest::RGBA(254, 0, 0));
    EXPECT_EQ(GR_Model_Get(m)->recordings.count, 1);
}

TEST_F(ModelDrawing, OwnColoursStayWhateverTheDrawColour)
{
    int m = Create();
    SquareModel(m, true);
    GR_Draw_SetColour(0xFFFFFF);
    Call("d3d_model_draw", {m, 20, 20, 0, -1});
    GR_Draw_SetColour(0x0000FF);
    const int uploads = GraphicsRecorder_UploadCount();
    Call("d3d_model_draw", {m, 40, 40, 0, -1});
    EXPECT_EQ(GraphicsRecorder_UploadCount(), uploads) << "never recoloured";
    // A recording that holds only own-coloured vertices has colour 1, which a recolour leaves
    // alone.
    EXPECT_EQ(GR_Model_Get(m)->recordings.head->colour, 1u);
    // Own colours carry bit 0 (red 1) that tells them from the draw colour.
    EXPECT_EQ(session.Pixel(25, 25), GLTest::RGBA(1, 255, 0));
    EXPECT_EQ(session.Pixel(45, 45), GLTest::RGBA(1, 255, 0));
}

// A draw records the model's commands once per texture key, and later draws with that key reuse
// the recording. Clear drops the recordings, the commands and the current recording.
TEST_F(ModelDrawing, RecordingsAreCachedPerTextureUntilClearOrLoad)
{
    int m = Create();
    SquareModel(m, false);
    Call("d3d_model_draw", {m, 0, 0, 0, -1});
    const GraphicsRecording* first = GR_Model_Get(m)->recordings.head;
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->triangles.count, 6);
    // A command added later does not reach the cached recording...
    Call("d3d_model_block", {m, 0, 0, 0, 1, 1, 1, 1, 1});
    Call("d3d_model_draw", {m, 0, 0, 0, -1});
    EXPECT_EQ(first->triangles.count, 6);
    // ...but a draw with another texture key records everything.
    ASSERT_GE(texture, 0);
    Call("d3d_model_draw", {m, 0, 0, 0, texture});
    ASSERT_EQ(GR_Model_Get(m)->recordings.count, 2);
    // The block adds 36 vertices, six faces of two triangles each, after the square's 6.
    EXPECT_EQ(GR_Model_Get(m)->recordings.tail->triangles.count, 6 + 36);
    EXPECT_EQ(GR_Model_Get(m)->recordings.tail->texture, GR_Texture_GetGLTexture(texture));
    Call("d3d_model_clear", {m});
    EXPECT_EQ(GR_Model_Get(m)->recordings.count, 0);
    EXPECT_EQ(GR_Model_Get(m)->count, 0);
    // Clear also resets the global, so it points at none of the freed recordings.
    EXPECT_EQ(g_CurrentRecording, nullptr);
}

}  // namespace
