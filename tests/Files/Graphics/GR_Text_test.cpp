// Text layout: line splitting with and without wrapping, measuring, the
// default font, and alignment as it comes out in pixels.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Files/Font/Font_Class.h"
#include "Files/Graphics/BuiltinImages.h"
#include "Files/Graphics/GR_Draw.h"
#include "Files/Graphics/GR_Main.h"
#include "Files/Graphics/GR_Text.h"
#include "Files/Graphics/GR_Texture.h"
#include "Files/Graphics_API/CommonOpenGL/GL_VertexBatch.h"
#include "Files/State/Runner_Globals.h"
#include "support/RendererSession.h"
#include "support/RunnerTestUtil.h"

namespace {

using Lines = std::vector<std::u16string>;

Lines Split(const std::string& text, int32_t maxWidth)
{
    std::string buffer = text;
    TStringList list;
    GR_Text_Prepare();
    GR_Text_SplitLines(buffer.data(), maxWidth, &list);
    Lines out;
    for (int i = 0; i < list.Count(); ++i) out.emplace_back(reinterpret_cast<const char16_t*>(list.Line(i)));
    return out;
}

std::string Show(const Lines& lines)
{
    std::string out;
    for (const std::u16string& l : lines) {
        out += "[";
        for (char16_t c : l) out += c < 32 ? "\\" + std::to_string(int(c)) : std::string(1, char(c));
        out += "]";
    }
    return out;
}

class TextLayout : public ::testing::Test {
protected:
    void SetUp() override
    {
        BuiltinImages_Init(g_BuiltinImageTable);
        g_NewTextMode = false;
        GR_Text_Reset();
    }
    void TearDown() override
    {
        g_NewTextMode = false;
        GR_Text_Shutdown();
    }
    int W(const char* text)
    {
        std::u16string units(text, text + strlen(text));
        return GR_Text_DefaultFont()->TextWidth(reinterpret_cast<const uint16_t*>(units.c_str()));
    }
    int32_t Height(const std::string& text, int32_t separation, int32_t maxWidth = -1)
    {
        std::string buffer = text;
        return GR_Text_Height(buffer.data(), separation, maxWidth);
    }
    int32_t Width(const std::string& text, int32_t maxWidth = -1)
    {
        std::string buffer = text;
        return GR_Text_Width(buffer.data(), -1, maxWidth);
    }
};

TEST_F(TextLayout, TheDefaultFontIsTheOverlaySheetWithLineHeight15)
{
    const CFontMoldra* font = GR_Text_DefaultFont();
    EXPECT_STREQ(font->GetName(), "debug");
    EXPECT_EQ(font->GetHeight(), 15);
    EXPECT_EQ(font->m_first, 32);
    EXPECT_EQ(font->m_last, 136);
    EXPECT_EQ(font->m_glyphCount, 105);
    EXPECT_EQ(font->GetGlyph('@')->h, 13);
    EXPECT_EQ(font->m_texelBorder, 0.5f);
    // Digits share one width so that numbers line up; characters past the
    // range have no glyph and no U+25AF stands in for them.
    EXPECT_EQ(W("0"), W("1"));
    EXPECT_EQ(font->CharWidth(200), 0);
    EXPECT_EQ(font->GetGlyph(31), nullptr);
    EXPECT_EQ(font->GetGlyph(FONT_FALLBACK_CHAR), nullptr);
    EXPECT_EQ(GR_Debug_LineHeight(), 15.0f) << "the overlay's line: the at sign + 2";
}

TEST_F(TextLayout, LinesWithoutWrapping)
{
    struct Case {
        const char* text;
        const char* lines;
    };
    const Case cases[] = {
        {"one#two", "[one][two]"},       // '#' is a line break
        {"one\\#two", "[one#two]"},      // "\#" is a '#'
        {"word\n", "[word]"},            // a break at the end adds no line
        {"one\n\ntwo", "[one][][two]"},  // an empty line between
        {"one\r\ntwo", "[one][two]"},    // CR LF is one break
        {"one\n\rtwo", "[one][two]"},    // so is LF CR
        {"one\r\rtwo", "[one][][two]"},  // CR CR are two
        {"\n", "[]"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(Show(Split(c.text, -1)), c.lines) << c.text;
    g_NewTextMode = true;
    EXPECT_EQ(Show(Split("one#two", -1)), "[one#two]") << "the new text mode keeps '#'";
}

TEST_F(TextLayout, WrappingBreaksAtSpacesCutsLongWordsAndOnlyCREndsALine)
{
    const int digit = W("1"), space = W(" ");
    ASSERT_GT(digit, 0);
    // Room for the first word, the space and one more digit: two lines, no
    // space kept at either break.
    EXPECT_EQ(Show(Split("12345 67890", 5 * digit + space + digit)), "[12345][67890]");
    // A word wider than the line is cut where it overflows.
    EXPECT_EQ(Show(Split("1234567890", 5 * digit)), "[12345][67890]");
    EXPECT_EQ(Show(Split("1234567890", 5 * digit + 3)), "[12345][67890]");
    // LF is measured like any character; CR still breaks.
    EXPECT_EQ(Show(Split("12\n34", 1000)), "[12\\1034]");
    EXPECT_EQ(Show(Split("12\r34", 1000)), "[12][34]");
    // Leading spaces stay in the line without counting towards its width.
    EXPECT_EQ(Show(Split("  123", 3 * digit)), "[  123]");
    // Nothing fits at the start of a line: no (further) lines, and no hang.
    EXPECT_EQ(Show(Split("123", 0)), "");
    EXPECT_EQ(Show(Split("   123", 0)), "");
    EXPECT_EQ(Show(Split("12 34", digit - 1)), "");
    EXPECT_EQ(Show(Split("12 345678", 2 * digit)), "[12][34][56][78]");
}

TEST_F(TextLayout, MeasuringCountsLinesAndTheWidestLine)
{
    EXPECT_EQ(Height("", -1), 0);
    EXPECT_EQ(Height("A", -1), 15);
    EXPECT_EQ(Height("A", 40), 15) << "a separation never replaces the first line's height";
    EXPECT_EQ(Height("A\nB", 20), 35);
    EXPECT_EQ(Height("A\nB\nC", -1), 45);
    EXPECT_EQ(Width(""), 0);
    EXPECT_EQ(Width("12\n345"), 3 * W("1"));
    EXPECT_EQ(Width("12345 67890", 5 * W("1") + W(" ") + 1), 5 * W("1"));
    EXPECT_EQ(GR_Text_Width(nullptr, -1, -1), 0);
    EXPECT_EQ(GR_Text_Height(nullptr, -1, -1), 0);
}

TEST_F(TextLayout, FontAndAlignmentSelection)
{
    GR_Text_SetFont(3);  // no font 3
    EXPECT_EQ(GR_Text_GetFont(), -1);
    EXPECT_EQ(GR_Text_Prepare(), GR_Text_DefaultFont());
    for (auto [asked, stored] : {std::pair{0, 0}, {1, 1}, {2, 2}, {7, 0}, {-1, 0}}) {
        GR_Text_SetHAlign(asked);
        GR_Text_SetVAlign(asked);
        EXPECT_EQ(GR_Text_GetHAlign(), stored) << asked;
        EXPECT_EQ(GR_Text_GetVAlign(), stored) << asked;
    }
    GR_Draw_SetColour(0x123456);
    GR_Draw_SetAlpha(0.5f);
    GR_Text_Reset();
    EXPECT_EQ(GR_Text_GetHAlign(), 0);
    EXPECT_EQ(GR_Text_GetVAlign(), 0);
    EXPECT_EQ(GR_Draw_GetColour(), 0xFF000000u);
    EXPECT_EQ(GR_Draw_GetAlphaByte(), 255);
}

// --- In pixels ------------------------------------------------------------------------------------

class TextPixels : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(session.Ok()) << session.Error();
        g_NewTextMode = false;
        GR_Text_Reset();
        GR_Draw_Clear(0xFF000000);
        GR_Draw_SetColour(0xFFFFFF);
    }
    void TearDown() override
    {
        GR_Text_Reset();
        GR_Text_Shutdown();
        GR_Texture_Shutdown();
    }
    // The pixels of the whole window after drawing, then clears it.
    std::vector<uint32_t> Take()
    {
        GR_Batch_Flush();
        std::vector<uint32_t> pixels = session.Context().Pixels(0, 0, 64, 64);
        GR_Draw_Clear(0xFF000000);
        return pixels;
    }
    // The first row, or column, that holds a lit pixel.
    static int TopRow(const std::vector<uint32_t>& p)
    {
        for (int i = 0; i < 64 * 64; ++i)
            if (p[size_t(i)] & 0xFF) return i / 64;
        return -1;
    }
    static int LeftColumn(const std::vector<uint32_t>& p)
    {
        for (int x = 0; x < 64; ++x)
            for (int y = 0; y < 64; ++y)
                if (p[size_t(y * 64 + x)] & 0xFF) return x;
        return -1;
    }
    void Draw(float x, float y, const char* text)
    {
        std::string buffer = text;
        GR_Text_Draw(x, y, buffer.data(), -1, -1);
    }

    RunnerTest::ConsoleCapture quiet;
    GLTest::RendererSession session{64, 64};
};

TEST_F(TextPixels, MiddleAlignmentLiftsThreeLinesBy22)
{
    Draw(10, 40, "1\n1\n1");
    const int top = TopRow(Take());
    ASSERT_GE(top, 0) << "the glyphs are drawn";
    GR_Text_SetVAlign(1);
    Draw(10, 40, "1\n1\n1");
    EXPECT_EQ(TopRow(Take()), top - 22) << "(15 x 3) / 2 in whole pixels";
    GR_Text_SetVAlign(2);
    Draw(10, 50, "1");
    EXPECT_EQ(TopRow(Take()), top + 10 - 15) << "bottom: one line height up";
}

TEST_F(TextPixels, CentringMovesByHalfTheWidthRoundedTowardZero)
{
    const int width = GR_Text_DefaultFont()->CharWidth('.');
    ASSERT_EQ(width % 2, 1) << "an odd width shows the rounding";
    Draw(float(20 - width / 2), 10, ".");
    const std::vector<uint32_t> left = Take();
    GR_Text_SetHAlign(1);
    Draw(20, 10, ".");
    EXPECT_EQ(Take(), left);
    GR_Text_SetHAlign(2);
    Draw(float(20 + width - width / 2), 10, ".");
    EXPECT_EQ(Take(), left) << "right alignment moves by the whole width";
}

TEST_F(TextPixels, HashBreaksAndTransformsWithoutAngleMatchThePlainDraw)
{
    Draw(5, 5, "12\n34");
    const std::vector<uint32_t> plain = Take();
    ASSERT_GE(TopRow(plain), 0);
    Draw(5, 5, "12#34");
    EXPECT_EQ(Take(), plain);
    std::string text = "12\n34";
    GR_Text_DrawTransformed(5, 5, text.data(), -1, -1, 1.0f, 1.0f, 0.0f);
    EXPECT_EQ(Take(), plain);
    // Twice the x scale: the digit's lit columns start about twice as far
    // from the pen (the half-pixel border around the glyph is not scaled).
    Draw(5, 5, "1");
    const int one = LeftColumn(Take()) - 5;
    ASSERT_GT(one, 0) << "the digit 1 starts right of its pen";
    text = "1";
    GR_Text_DrawTransformed(5, 5, text.data(), -1, -1, 2.0f, 1.0f, 0.0f);
    EXPECT_NEAR(LeftColumn(Take()) - 5, 2 * one, 1);
}

TEST_F(TextPixels, ColourDrawsTakeTheirColoursAndAlpha)
{
    std::string text = "1111";
    GR_Text_DrawColour(5, 5, text.data(), -1, -1, 0x0000FF, 0x0000FF, 0x0000FF, 0x0000FF, 1.0f);
    const std::vector<uint32_t> red = Take();
    bool any = false;
    for (uint32_t p : red) {
        if (!(p & 0xFFFFFF)) continue;
        any = true;
        EXPECT_EQ(p & 0xFFFF00, 0u) << "only red";
    }
    EXPECT_TRUE(any);
    GR_Draw_SetColour(0x00FF00);
    GR_Draw_SetAlpha(0.0f);
    Draw(5, 5, "1111");
    EXPECT_EQ(TopRow(Take()), -1) << "the draw alpha applies";
}

}  // namespace
