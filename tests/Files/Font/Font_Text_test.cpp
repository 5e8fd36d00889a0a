// The text built-ins: registration, values of any kind as text, measuring,
// alignment, '#' in old- and new-format games, wrapping, the corner colours
// of the coloured forms, and the direct entries.

#include <cstring>
#include <initializer_list>

#include "Files/Code/Code_Function.h"
#include "Files/Font/Font_Text.h"
#include "Files/Graphics/BuiltinImages.h"
#include "Files/Graphics/GR_Draw.h"
#include "Files/Graphics/GR_Texture.h"
#include "Files/Graphics_API/CommonOpenGL/GL_Matrix.h"
#include "Files/Graphics_API/CommonOpenGL/GL_VertexBatch.h"
#include "font_test_support.h"
#include "support/RendererSession.h"
#include "support/SpriteFixtures.h"

namespace {

using namespace FontTest;

// One argument value: a real or a string.
struct Arg {
    // Both constructors are implicit, so a brace list can mix reals and strings; integer colours
    // such as 0xFFFFFF become doubles, and a non-null text selects the string path in Call.
    Arg(double d) : real(d) {}
    Arg(const char* s) : text(s) {}
    double real = 0;
    const char* text = nullptr;
};

// Every test runs on a black 128 x 64 window, which is why LeftColumn and the corner sampler index
// pixels as y * 128 + x.
class TextBuiltins : public FontRendering {
protected:
    TextBuiltins() : FontRendering(128, 64) {}
    void SetUp() override
    {
        FontRendering::SetUp();
        // The registry is emptied before InitTextDrawFunctions so that it holds only the text
        // built-ins; the registration test relies on this when it compares Code_Function_Count
        // with its 19 expected names.
        BuiltinImages_Init(g_BuiltinImageTable);
        g_NewTextMode = false;
        Code_Function_Free();
        InitTextDrawFunctions();
    }
    void TearDown() override
    {
        // The registry is emptied again so that the next fixture starts from nothing.
        Code_Function_Free();
        FontRendering::TearDown();
    }
    // Looks the name up, builds the arguments as RValues, calls the routine with null self and
    // other, and then releases the arguments; the result is returned by value and is not released
    // here.
    RValue Call(const char* name, std::initializer_list<Arg> list)
    {
        int id = -1;
        EXPECT_TRUE(Code_Function_Find(name, &id)) << name;
        const char* found = nullptr;
        BuiltinRoutine routine = nullptr;
        int argc = 0;
        Code_Function_GetEntry(id, &found, &routine, &argc);
        std::vector<RValue> args(list.size());
        size_t i = 0;
        for (const Arg& a : list) {
            // Each slot is reset to an empty RValue before the string or real setter runs on it.
            args[i] = RValue{};
            if (a.text)
                RValue_SetString(&args[i], a.text);
            else
                RValue_SetReal(&args[i], a.real);
            ++i;
        }
        RValue result = {};
        // The result starts undefined, so a routine that never sets it, like the drawing forms,
        // hands back VALUE_UNDEFINED.
        result.kind = VALUE_UNDEFINED;
        if (routine) routine(&result, nullptr, nullptr, int(args.size()), args.data());
        for (RValue& a : args) RValue_Release(&a);
        return result;
    }
    double Number(const char* name, std::initializer_list<Arg> list)
    {
        RValue r = Call(name, list);
        // KIND_MASK strips any flag bits above the kind before it is compared with VALUE_REAL.
        EXPECT_EQ(r.kind & KIND_MASK, VALUE_REAL) << name;
        return r.val;
    }
    // Draws straight through GR_Text_Draw, bypassing the built-ins, to make the reference image
    // that built-in output is compared with; the text is copied because the call takes a mutable
    // buffer.
    std::vector<uint32_t> Plain(float x, float y, const char* text)
    {
        std::string buffer = text;
        GR_Text_Draw(x, y, buffer.data(), -1, -1);
        return Take();
    }
    // Scans columns left to right and returns the first x where any pixel has a nonzero low byte,
    // or -1 for a blank window.
    static int LeftColumn(const std::vector<uint32_t>& p)
    {
        for (int x = 0; x < 128; ++x)
            for (int y = 0; y < 64; ++y)
                if (p[size_t(y * 128 + x)] & 0xFF) return x;
        return -1;
    }
};

TEST_F(TextBuiltins, EveryFormIsRegisteredWithItsCount)
{
    const std::pair<const char*, int> expected[] = {
        {"draw_set_font", 1}, {"draw_set_halign", 1}, {"draw_set_valign", 1}, {"string_width", 1},
        {"string_height", 1}, {"string_width_ext", 3}, {"string_height_ext", 3}, {"draw_text", 3},
        {"draw_text_ext", 5}, {"draw_text_transformed", 6}, {"draw_text_ext_transformed", 8},
        {"draw_text_color", 8}, {"draw_text_colour", 8}, {"draw_text_ext_color", 10},
        {"draw_text_ext_colour", 10}, {"draw_text_transformed_color", 11}, {"draw_text_transformed_colour", 11},
        {"draw_text_ext_transformed_color", 13}, {"draw_text_ext_transformed_colour", 13},
    };
    EXPECT_EQ(Code_Function_Count(), int(std::size(expected)));
    for (auto [name, count] : expected) {
        int id = -1;
        ASSERT_TRUE(Code_Function_Find(name, &id)) << name;
        const char* found = nullptr;
        BuiltinRoutine routine = nullptr;
        // The -2 start cannot match any expected count, so an entry that never writes argc fails
        // the check.
        int argc = -2;
        Code_Function_GetEntry(id, &found, &routine, &argc);
        EXPECT_EQ(argc, count) << name;
    }
    // The drawing forms leave the result undefined; the measures give reals.
    EXPECT_EQ(Call("draw_text", {1.0, 1.0, "x"}).kind & KIND_MASK, VALUE_UNDEFINED);
    EXPECT_EQ(Number("string_width", {""}), 0.0);
}

TEST_F(TextBuiltins, ValuesOfAnyKindAreDrawnAsTheirText)
{
    // A real is drawn with two decimals, so 3.5 gives the same pixels as "3.50" and not those of
    // "3.5", while a whole 3 gives "3".
    const std::vector<uint32_t> text350 = Plain(5, 5, "3.50");
    Call("draw_text", {5.0, 5.0, 3.5});
    EXPECT_EQ(Take(), text350);
    EXPECT_NE(Plain(5, 5, "3.5"), text350);
    const std::vector<uint32_t> three = Plain(5, 5, "3");
    Call("draw_text", {5.0, 5.0, 3.0});
    EXPECT_EQ(Take(), three);
    Call("draw_text_transformed", {5.0, 5.0, 3.0, 1.0, 1.0, 0.0});
    EXPECT_EQ(Take(), three);
    // White corners at alpha 1 over the white draw colour leave the image identical to the plain
    // one.
    Call("draw_text_colour", {5.0, 5.0, 3.0, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 1.0});
    EXPECT_EQ(Take(), three);
}

TEST_F(TextBuiltins, MeasuringLinesAndAlignments)
{
    // Each line is 15 pixels high, so two lines give 15 + 15 = 30.
    EXPECT_EQ(Number("string_height", {"A\nB"}), 30.0) << "line height + line height";
    EXPECT_EQ(Number("string_height", {""}), 0.0);
    // A separation of 20 replaces the first line's 15, and the last line keeps its own height: 20
    // + 15 = 35.
    EXPECT_EQ(Number("string_height_ext", {"A\nB", 20.0, -1.0}), 35.0);
    EXPECT_EQ(Number("string_width", {"11\n1"}), Number("string_width", {"11"}));
    EXPECT_GT(Number("string_width", {"11"}), 0.0);
    // A wrapping width: the line feed is a character, only CR breaks.
    EXPECT_EQ(Number("string_height_ext", {"a\nb", -1.0, 200.0}), 15.0);
    EXPECT_EQ(Number("string_height_ext", {"a\rb", -1.0, 200.0}), 30.0);
    Call("draw_set_halign", {5.0});
    // A value outside the valid alignments falls back to 0.
    EXPECT_EQ(GR_Text_GetHAlign(), 0) << "5 is left";
    Call("draw_set_valign", {2.0});
    EXPECT_EQ(GR_Text_GetVAlign(), 2);
    Call("draw_set_font", {7.0});
    EXPECT_EQ(GR_Text_GetFont(), -1) << "no font 7: the default font";
}

TEST_F(TextBuiltins, ACentredLine101PixelsWideStartsFiftyLeftOfX)
{
    // The bar is 101 pixels wide and its box spans columns 0 to 100, so the glyph A is 101 wide.
    const int32_t sprite = SpriteFixtures::AddSolid("spr_bar", 101, 4, 0, 0, tagQKRECT{0, 0, 100, 3}, 1, false);
    Call("draw_set_font", {double(Font_AddSpriteExt(sprite, "A", false, 0))});
    EXPECT_EQ(Number("string_width", {"A"}), 101.0);
    Call("draw_set_halign", {1.0});
    Call("draw_text", {60.0, 10.0, "A"});
    // Centred at x 60, the line starts at 60 - 50 = 10, which makes half of 101 round down to 50;
    // right-aligned at 111, it starts at 111 - 101 = 10.
    EXPECT_EQ(LeftColumn(Take()), 10);
    Call("draw_set_halign", {2.0});
    Call("draw_text", {111.0, 10.0, "A"});
    EXPECT_EQ(LeftColumn(Take()), 10);
}

TEST_F(TextBuiltins, HashBreaksLinesOnlyInOldFormatGames)
{
    const std::vector<uint32_t> twoLines = Plain(5, 5, "a\nb");
    const std::vector<uint32_t> hashLine = [&] {
        g_LayerMode = true;
        return Plain(5, 5, "a#b");
    }();
    g_LayerMode = false;
    Call("draw_text", {5.0, 5.0, "a#b"});
    EXPECT_EQ(Take(), twoLines);
    // In old format the escaped \# is drawn as a literal #, matching the new-format image.
    Call("draw_text", {5.0, 5.0, "a\\#b"});
    EXPECT_EQ(Take(), hashLine) << "\\# is a #";
    g_LayerMode = true;
    Call("draw_text", {5.0, 5.0, "a#b"});
    EXPECT_EQ(Take(), hashLine) << "new format: one line, unchanged";
    EXPECT_NE(hashLine, twoLines);
}

TEST_F(TextBuiltins, AWrappingWidthDoesNotBreakAtLineFeeds)
{
    // Because the debug font has no glyph for LF, a line feed that does not break leaves "1\n1"
    // looking like "11".
    const std::vector<uint32_t> oneLine = Plain(5, 5, "11");  // the debug font has no glyph for LF
    Call("draw_text_ext", {5.0, 5.0, "1\n1", -1.0, 200.0});
    EXPECT_EQ(Take(), oneLine);
    Call("draw_text", {5.0, 5.0, "1\n1"});
    EXPECT_NE(Take(), oneLine) << "without a width it breaks";
    const std::vector<uint32_t> twoLines = Plain(5, 5, "1\n1");
    // A width of -1 means no wrapping, so line feeds break again, as in the plain draw.
    Call("draw_text_ext", {5.0, 5.0, "1\n1", -1.0, -1.0});
    EXPECT_EQ(Take(), twoLines);
}

TEST_F(TextBuiltins, TheColouredFormsPassTheirFourCornerColoursInOrder)
{
    const int32_t sprite = SpriteFixtures::AddSolid("spr_block", 32, 32, 0, 0, tagQKRECT{0, 0, 31, 31}, 1, false);
    const int32_t font = Font_AddSpriteExt(sprite, "A", false, 0);
    // Red top-left, green top-right, blue bottom-right, white bottom-left.
    auto corners = [&](const std::vector<uint32_t>& p, int x, int y) {
        auto at = [&](int px, int py) { return p[size_t(py * 128 + px)] & 0xFFFFFF; };
        return std::vector<uint32_t>{at(x + 1, y + 1), at(x + 30, y + 1), at(x + 30, y + 30), at(x + 1, y + 30)};
    };
    auto dominant = [](uint32_t c) {
        // The low byte is red, so 0x0000FF is red and 0xFF0000 is blue; a pixel whose three
        // channels all exceed 200 counts as white.
        const uint32_t r = c & 0xFF, g = c >> 8 & 0xFF, b = c >> 16 & 0xFF;
        if (r > 200 && g > 200 && b > 200) return 'w';
        return r > g && r > b ? 'r' : (g > b ? 'g' : 'b');
    };
    auto order = [&](const std::vector<uint32_t>& p, int x, int y) {
        std::string s;
        for (uint32_t c : corners(p, x, y)) s += dominant(c);
        return s;
    };
    Draw_SetFont(font);
    // Red, green, blue and white are passed as top-left, top-right, bottom-right and bottom-left,
    // so the expected reading is "rgbw".
    Draw_TextTransformedColour(10, 10, "A", 1.0f, 1.0f, 0.0f, 0x0000FF, 0x00FF00, 0xFF0000, 0xFFFFFF, 1.0f);
    EXPECT_EQ(order(Take(), 10, 10), "rgbw");
    Draw_TextColour(40, 10, "A", 0x0000FF, 0x00FF00, 0xFF0000, 0xFFFFFF, 1.0f);
    EXPECT_EQ(order(Take(), 40, 10), "rgbw");
    Call("draw_text_ext_transformed_colour",
         {70.0, 10.0, "A", -1.0, -1.0, 1.0, 1.0, 0.0, 0x0000FF, 0x00FF00, 0xFF0000, 0xFFFFFF, 1.0});
    EXPECT_EQ(order(Take(), 70, 10), "rgbw");
    // The direct plain entry draws in the draw colour.
    Draw_Text(10, 10, "A");
    // The fixture's draw colour is white, so all four corners read 'w'.
    EXPECT_EQ(order(Take(), 10, 10), "wwww");
    // Seven lies outside the valid alignments, so the direct setter also falls back to left.
    Draw_SetHalign(7);
    EXPECT_EQ(GR_Text_GetHAlign(), 0);
    Draw_SetValign(1);
    EXPECT_EQ(GR_Text_GetVAlign(), 1);
}

}  // namespace
