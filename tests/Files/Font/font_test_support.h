// Shared by the font tests: game data with fonts loaded into the table, a
// DejaVu face from Debian's fonts-dejavu-core, text as 16-bit units, and
// fixtures that leave the font and sprite tables as they found them.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Files/Font/Font_Class.h"
#include "Files/Font/Font_Main.h"
#include "Files/Graphics/GR_Text.h"
#include "Files/State/Runner_Globals.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Graphics/GR_Draw.h"
#include "Files/Graphics/GR_Texture.h"
#include "Files/Graphics_API/CommonOpenGL/GL_Matrix.h"
#include "Files/Graphics_API/CommonOpenGL/GL_VertexBatch.h"
#include "support/RendererSession.h"
#include "support/RunnerTestUtil.h"
#include "tools/gamedata/Writer.h"

namespace FontTest {

// A monospaced face without kerning, and a proportional one with it.
constexpr const char* kMonoFace = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
constexpr const char* kSansFace = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// A text as the 0-terminated units the fonts draw.
inline std::u16string U(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }
inline const uint16_t* Units(const std::u16string& s) { return reinterpret_cast<const uint16_t*>(s.c_str()); }

inline gdw::FontGlyph Glyph(uint16_t ch, int16_t w, int16_t h, int16_t advance, int16_t x = 0, int16_t y = 0)
{
    gdw::FontGlyph g;
    g.ch = ch, g.x = x, g.y = y, g.w = w, g.h = h, g.advance = advance;
    return g;
}

class FontTable : public ::testing::Test {
protected:
    void SetUp() override
    {
        Font_Init();
        Sprite_Clear();
        g_LayerMode = false;
    }
    void TearDown() override
    {
        GR_Text_Reset();
        Font_Init();
        Sprite_Clear();
        g_LayerMode = false;
    }
    // Writes the game and loads its FONT chunk into the table; the file stays
    // loaded (glyph records and page entries are used in place).
    bool Load(const gdw::Game& game, const gdw::WriteOptions& options = {})
    {
        gdw::Output out = gdw::Write(game, options);
        file = std::move(out.bytes);
        layout = std::move(out.layout);
        const gdw::ChunkInfo* chunk = layout.Find("FONT");
        if (!chunk) return false;
        return Font_Load(file.data() + chunk->payload, chunk->size, GameDataSpan{file.data(), file.size()});
    }

    gdw::Bytes file;
    gdw::Layout layout;
    RunnerTest::ConsoleCapture console;
};

// The table on a renderer: a black window of width x height, white draw
// colour, sprite fonts drawn wherever a test puts them (no culling).
class FontRendering : public FontTable {
protected:
    FontRendering(int w, int h) : session(w, h), width(w), height(h) {}
    void SetUp() override
    {
        ASSERT_TRUE(session.Ok()) << session.Error();
        FontTable::SetUp();
        console.Clear();
        GR_Draw_Clear(0xFF000000);
        GR_Draw_SetColour(0xFFFFFF);
        g_SpriteCullBypass = true;
    }
    void TearDown() override
    {
        g_SpriteCullBypass = false;
        FontTable::TearDown();
        GR_Text_Shutdown();
        GR_Texture_Shutdown();
    }
    // The whole window's pixels (rows from the top), then clears it.
    std::vector<uint32_t> Take()
    {
        GR_Batch_Flush();
        std::vector<uint32_t> pixels = session.Context().Pixels(0, 0, width, height);
        GR_Draw_Clear(0xFF000000);
        return pixels;
    }

    GLTest::RendererSession session;
    const int width, height;
};

}  // namespace FontTest
