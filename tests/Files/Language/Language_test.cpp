// The language table of the LANG chunk.

#include <gtest/gtest.h>

#include <cstring>

#include "Files/Language/Language_Main.h"
#include "support/RunnerTestUtil.h"

namespace {

// Writes the game to bytes with gdw::Write and loads only the LANG chunk's payload into
// g_LanguageTable; ok holds Language_Load's result, and the destructor frees the table so the next
// test starts from an empty one.
struct LoadedLanguage {
    gdw::Output out;
    bool ok = false;
    explicit LoadedLanguage(const gdw::Game& game) : out(gdw::Write(game))
    {
        const gdw::ChunkInfo* c = out.layout.Find("LANG");
        ok = Language_Load(out.bytes.data() + c->payload, c->size, GameDataSpan{out.bytes.data(), out.bytes.size()});
    }
    ~LoadedLanguage() { Language_Free(); }
};

TEST(Language, TwoLanguagesOfThreeKeys)
{
    gdw::Game game;
    game.language.keys = {std::string("start"), std::string("quit"), std::string("help")};
    game.language.languages = {
        {std::string("en"), std::string("GB"), {std::string("Start"), std::string("Quit"), std::string("Help")}},
        {std::string("de"), std::nullopt, {std::string("Los"), std::nullopt, std::string("Hilfe")}},
    };
    LoadedLanguage l(game);
    ASSERT_TRUE(l.ok);
    // The second language's record starts at payload offset 12 + 12 + 20.
    EXPECT_EQ(l.out.layout.Symbol("LANG.language[1]") - l.out.layout.Find("LANG")->payload, 44u);
    const LanguageTable& t = g_LanguageTable;
    EXPECT_EQ(t.languageCount, 2);
    EXPECT_EQ(t.keyCount, 3);
    EXPECT_EQ(t.current, 0);
    EXPECT_STREQ(t.keys[2], "help");
    EXPECT_STREQ(t.languages[1].code, "de");
    EXPECT_EQ(t.languages[1].region, nullptr);
    EXPECT_STREQ(t.languages[1].texts[0], "Los");
    // A nullopt text loads as a null pointer, as the nullopt region does at the check above.
    EXPECT_EQ(t.languages[1].texts[1], nullptr);
}

TEST(Language, NoKeysOrNoLanguagesLeaveNoLanguage)
{
    gdw::Game noKeys;
    noKeys.language.languages = {{std::string("en"), std::string("GB"), {}}};
    LoadedLanguage a(noKeys);
    // A game with languages but no keys still loads successfully, yet it yields zero languages,
    // and current is -1 because no language is selected.
    EXPECT_TRUE(a.ok);
    EXPECT_EQ(g_LanguageTable.keyCount, 0);
    EXPECT_EQ(g_LanguageTable.languageCount, 0);
    EXPECT_EQ(g_LanguageTable.current, -1);
}

TEST(Language, CountsOrOffsetsOutsideTheDataAreRefused)
{
    gdw::Game game;
    game.language.keys = {std::string("k")};
    game.language.languages = {{std::string("en"), std::string("GB"), {std::string("K")}}};
    gdw::Output out = gdw::Write(game);
    const gdw::ChunkInfo* c = out.layout.Find("LANG");
    GameDataSpan span{out.bytes.data(), out.bytes.size()};
    gdw::Bytes many = out.bytes;
    // Raises the 32-bit word at payload offset 4 to 0x40000000; the load must refuse the chunk and
    // leave current at -1.
    uint32_t huge = 0x40000000;
    memcpy(many.data() + c->payload + 4, &huge, 4);
    EXPECT_FALSE(Language_Load(many.data() + c->payload, c->size, GameDataSpan{many.data(), many.size()}));
    EXPECT_EQ(g_LanguageTable.current, -1);
    gdw::Bytes far = out.bytes;
    // An offset 8 bytes past the end of the whole game data, written into the word at payload
    // offset 12; the load must refuse it and leave no languages.
    uint32_t outside = uint32_t(far.size() + 8);
    memcpy(far.data() + c->payload + 12, &outside, 4);
    EXPECT_FALSE(Language_Load(far.data() + c->payload, c->size, GameDataSpan{far.data(), far.size()}));
    EXPECT_EQ(g_LanguageTable.languageCount, 0);
    // The unedited bytes still load, which shows that both refusals came from the edits;
    // Language_Free is called by hand because no LoadedLanguage owns this table.
    EXPECT_TRUE(Language_Load(out.bytes.data() + c->payload, c->size, span));
    Language_Free();
}

}  // namespace
