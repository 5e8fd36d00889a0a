// draw_short_text on the real game: what it draws for texts at, over and
// under the limit (counted by character), and where and how.

#include "tests/game/menus/menus_test_support.h"

namespace {

using namespace MenusTest;

class ShortText : public MenusGame {
protected:
    // The texts draw_text got from one call of the script.
    std::vector<GameCalls::Record> Draw(const char* text, double limit, double x = 100, double y = 50)
    {
        GameCalls::CallSpy spy({"draw_text", "draw_set_halign", "draw_set_valign", "draw_set_colour"},
                               GameCalls::kRecordOnly);
        CGameCode g("test", First(kFade), nullptr);
        g.Script(qvl_Script_draw_short_text, text, x, y, limit);
        m_aligns = {spy.CallsOf("draw_set_halign").back().Real(0), spy.CallsOf("draw_set_valign").back().Real(0)};
        m_colours = spy.CallsOf("draw_set_colour");
        return spy.CallsOf("draw_text");
    }
    std::pair<double, double> m_aligns;
    std::vector<GameCalls::Record> m_colours;
};

TEST_F(ShortText, CutsLongTextsAtTheLimitAndAddsDots)
{
    struct Case {
        const char* text;
        double limit;
        const char* shown;
    };
    const Case cases[] = {
        {"Alice", 5, "Alice"},        // at the limit: unchanged
        {"Alice", 6, "Alice"},
        {"Alice!", 5, "Alice..."},    // one over: the limit's characters and the dots
        {"Bartholomew", 4.5, "Barth..."},  // a fraction copies every position below limit + 1
        {"Alice", 0, "..."},
        {"", 0, ""},
        {"Alice", -1, "..."},          // below zero every text is cut to the dots
        {"", -1, "..."},
        {"Zoë Ångström", 3, "Zoë..."},  // characters, not bytes
        {"Ångström", 8, "Ångström"},
    };
    StartGame();
    Call("instance_create", {0, 0, kFade});
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " / " + std::to_string(c.limit));
        const std::vector<GameCalls::Record> texts = Draw(c.text, c.limit);
        ASSERT_EQ(texts.size(), 9u);
        for (const GameCalls::Record& t : texts) EXPECT_EQ(t.Text(2), c.shown);
    }
}

TEST_F(ShortText, DrawsWhiteOverABlackOutlineLeftAlignedOnTheMiddle)
{
    StartGame();
    Call("instance_create", {0, 0, kFade});
    const std::vector<GameCalls::Record> texts = Draw("Alice", 10, 100, 50);
    ASSERT_EQ(texts.size(), 9u);
    EXPECT_EQ(m_aligns, (std::pair<double, double>{0, 1}));
    // Eight black copies one pixel around the point, then the text on it.
    std::vector<std::pair<double, double>> around;
    for (size_t i = 0; i < 8; ++i) around.push_back({texts[i].Real(0) - 100, texts[i].Real(1) - 50});
    std::sort(around.begin(), around.end());
    EXPECT_EQ(around, (std::vector<std::pair<double, double>>{
                          {-1, -1}, {-1, 0}, {-1, 1}, {0, -1}, {0, 1}, {1, -1}, {1, 0}, {1, 1}}));
    EXPECT_EQ(texts.back().Real(0), 100.0);
    EXPECT_EQ(texts.back().Real(1), 50.0);
    ASSERT_EQ(m_colours.size(), 2u);
    EXPECT_EQ(m_colours.front().Real(0), 0.0);
    EXPECT_EQ(m_colours.back().Real(0), 16777215.0);
}

}  // namespace
