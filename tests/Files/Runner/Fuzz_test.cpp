// Damaged game data never crashes the loader: ten thousand mutated copies of
// generated files go through both walks (run it under AddressSanitizer to
// catch every stray read or write).

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Main.h"
#include "Files/Language/Language_Main.h"
#include "Files/Runner/Runner_GameData.h"
#include "Files/State/Runner_Globals.h"
#include "Files/Runner/Runner_Main.h"
#include "Files/Script/Script_Class.h"
#include "Files/Script/Script_Main.h"
#include "Platform/MemoryManager.h"
#include "support/RunnerTestUtil.h"
#include "support/TestGame.h"

namespace {

// A generated game that uses every chunk the loader reads itself.
gdw::Bytes RichGame(int version)
{
    gdw::Game game = RunnerTest::TestGameModel();
    game.header.version = uint8_t(version);
    game.header.layerMode = version >= 14 ? 2 : 0;
    game.header.roomOrder = std::vector<int32_t>{0, 1};
    game.header.displayName = std::string("Fuzz");
    gdw::Bytes code;
    for (uint32_t at = 0; at < 64; at += 8) {
        uint32_t words[2] = {0x40050000u | (at << 21), 0x20000000u};
        code.insert(code.end(), reinterpret_cast<uint8_t*>(words), reinterpret_cast<uint8_t*>(words) + 8);
    }
    game.code[0].bytecode = code;
    game.code[1].bytecode = code;
    game.AddScript("scr_add", TestGame::CODE_SCR_ADD);
    game.globalInit = {TestGame::CODE_GLOBAL_INIT};
    gdw::VariableRecord v;
    v.name = std::string("ammo");
    v.scope = gdw::kScopeInstance;
    v.index = 0;
    v.refs = {{0, 0}, {0, 16}, {1, 8}};
    game.variables.push_back(v);
    gdw::FunctionRecord f;
    f.name = std::string("scr_add");
    f.refs = {{0, 24}, {1, 32}};
    game.functions.push_back(f);
    gdw::LocalsList locals;
    locals.codeName = std::string("qvl_Script_scr_add");
    locals.locals = {{0, std::string("i")}, {1, std::string("j")}};
    game.locals.push_back(locals);
    game.options.newLayout = version % 2 == 0;
    game.options.constants = {{std::string("VersionMajor"), std::string("3")}, {std::string("LIMIT"), std::string("9")}};
    game.language.keys = {std::string("a"), std::string("b")};
    game.language.languages = {{std::string("en"), std::string("GB"), {std::string("A"), std::string("B")}}};
    game.textures = {{0, gdw::Bytes(16, 1)}, {1, gdw::Bytes(8, 2)}};
    gdw::TPageEntry page;
    page.texture = 1;
    game.tpages = {page, page};
    game.strings = {"one", "two"};
    return gdw::WriteBytes(game);
}

// What every loaded game must be, good or damaged: the code records are the
// ones counted and point at their own compiled entries; a script's name (a
// text offset of 0 is a record without one) finds a script of that name (its
// code index is checked when scripts are bound, after the walk); the language
// table has an array for each of its counts.
void ExpectConsistentLoad()
{
    int records = 0;
    int compiled = Code_Link_GetCompiledCount();
    for (CCode* c = Code_GetFirst(); c && records <= Code_GetCount(); c = c->m_pNext) {
        ++records;
        EXPECT_GE(c->m_index, 0);
        if (c->m_pCompiled) {
            EXPECT_LT(c->m_index, compiled);
            EXPECT_EQ(c->m_pCompiled, Code_Link_GetCompiled(c->m_index));
        }
    }
    EXPECT_EQ(records, Code_GetCount()) << "code records";
    EXPECT_GE(Script_GetCount(), 0);
    for (int i = 0; i < Script_GetCount(); ++i) {
        CScript* script = Script_GetScript(i);
        if (!script) continue;
        const char* name = Script_GetName(i);
        if (!name) continue;
        int found = Script_Find(name);
        EXPECT_GE(found, 0) << name;
        if (found >= 0) {
            EXPECT_STREQ(Script_GetName(found), name);
        }
    }
    const LanguageTable& lang = g_LanguageTable;
    EXPECT_GE(lang.languageCount, 0);
    EXPECT_GE(lang.keyCount, 0);
    EXPECT_GE(lang.current, -1);
    EXPECT_LT(lang.current, lang.languageCount > 0 ? lang.languageCount : 1);
    if (lang.languageCount > 0) {
        ASSERT_NE(lang.keys, nullptr);
        ASSERT_NE(lang.languages, nullptr);
        for (int l = 0; l < lang.languageCount; ++l) EXPECT_NE(lang.languages[l].texts, nullptr) << "language " << l;
    }
}

TEST(LoaderFuzz, TenThousandMutatedFilesNeverCrash)
{
    RunnerTest::ResetRunnerState();
    g_Headless = true;
    const gdw::Bytes bases[] = {RichGame(14), RichGame(15), RichGame(9)};
    RunnerTest::ConsoleCapture quiet(false);

    // Everything a load needs once: the core tables, the test game's
    // built-ins and link.
    TestGame::Reset();
    Runner_InitCore();
    TestGame::RegisterBuiltins();
    Code_Link_SetProvider(TestGame::LinkDescriptorFill);
    Code_Link_Load();

    auto load = [](const gdw::Bytes& bytes) {
        uint8_t* image = static_cast<uint8_t*>(MEM_ALLOC(bytes.empty() ? 1 : bytes.size(), false));
        if (!bytes.empty()) memcpy(image, bytes.data(), bytes.size());
        GameData_SetImage(image, bytes.size(), true);
        g_ErrorEnding = false;
        return Code_Load(g_pGameData, g_GameDataSize) && GameData_ProcessChunks(g_pGameData, g_GameDataSize);
    };
    // The good files load and pass the checks (with a script, languages and
    // keys to check).
    for (const gdw::Bytes& base : bases) {
        ASSERT_TRUE(load(base));
        ExpectConsistentLoad();
        ASSERT_EQ(Script_GetCount(), 1);
        ASSERT_EQ(g_LanguageTable.keyCount, 2);
    }

    std::mt19937 random(20240611);
    int loaded = 0;
    for (int i = 0; i < 10000; ++i) {
        gdw::Bytes bytes = bases[i % 3];
        std::uniform_int_distribution<size_t> anywhere(0, bytes.size() - 1);
        switch (random() % 4) {
        case 0:  // a few random bytes
            for (int n = 1 + int(random() % 8); n > 0; --n) bytes[anywhere(random)] = uint8_t(random());
            break;
        case 1: {  // a word with an awkward value, on a word boundary
            static const uint32_t awkward[] = {0, 1, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 0xFFFFFFF8, 8, 0x10000};
            size_t at = anywhere(random) & ~size_t(3);
            if (at + 4 <= bytes.size()) {
                uint32_t w = awkward[random() % 8];
                if (random() % 3 == 0) w = uint32_t(bytes.size() - random() % 64);
                memcpy(bytes.data() + at, &w, 4);
            }
            break;
        }
        case 2:  // truncated, with or without a matching FORM size
            bytes.resize(anywhere(random));
            if (bytes.size() >= 8 && random() % 2) {
                uint32_t form = uint32_t(bytes.size() - 8);
                memcpy(bytes.data() + 4, &form, 4);
            }
            break;
        default:  // a word copied from elsewhere in the file
            if (bytes.size() >= 8) {
                size_t from = anywhere(random) & ~size_t(3), to = anywhere(random) & ~size_t(3);
                if (from + 4 <= bytes.size() && to + 4 <= bytes.size()) memcpy(bytes.data() + to, bytes.data() + from, 4);
            }
            break;
        }
        if (load(bytes)) {
            ++loaded;
            ExpectConsistentLoad();
            if (HasFailure()) {
                ADD_FAILURE() << "mutated file " << i << " loads but is not consistent";
                break;
            }
        }
    }
    // Some mutations touch bytes the loader never reads.
    EXPECT_GT(loaded, 0);
    printf("loaded %d of 10000 mutated files\n", loaded);
    RunnerTest::Unload();
}

}  // namespace
