// The high-score table and its file "hiscore.dat".

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Files/IO/LoadSave.h"
#include "Files/Run/Run_Score.h"
#include "support/RunnerTestUtil.h"

namespace {

// Every test starts with the load/save paths pointing into its own temporary area and a newly
// set-up table. Free runs before Init so that no entry or flag from an earlier test survives.
// TearDown frees the table and empties both paths again.
class Highscore : public ::testing::Test {
protected:
    void SetUp() override
    {
        LoadSave_SetPaths(area.saveArea.c_str(), area.bundle.c_str());
        Highscore_Free();
        Highscore_Init();
    }
    void TearDown() override
    {
        Highscore_Free();
        LoadSave_SetPaths("", "");
    }
    std::vector<uint8_t> File() const { return area.Read(area.saveArea + "/hiscore.dat"); }
    // The path given here is relative to the temporary area, unlike the path File builds from
    // saveArea.
    void PutFile(const std::vector<uint8_t>& bytes) const { area.Write("save/corvane/hiscore.dat", bytes); }
    // Appends w low byte first, in the order the file's words are read back: Word(b, 300) adds 2C
    // 01 00 00.
    static void Word(std::vector<uint8_t>& b, uint32_t w)
    {
        for (int i = 0; i < 4; ++i) b.push_back(uint8_t(w >> (8 * i)));
    }
    RunnerTest::TempArea area;
};

// Positions are 1-based and the table has ten of them. Three adds fill places 1 to 3 in falling
// order, and the other places read 0 and "<nobody>". Positions 0 and 11 lie outside the table and
// give a null name and 0.
TEST_F(Highscore, AddingKeepsTheBestFirst)
{
    Highscore_Add("five", 5);
    Highscore_Add("nine", 9);
    Highscore_Add("seven", 7);
    EXPECT_EQ(Highscore_GetValue(1), 9);
    EXPECT_EQ(Highscore_GetValue(2), 7);
    EXPECT_EQ(Highscore_GetValue(3), 5);
    EXPECT_STREQ(Highscore_GetName(2), "seven");
    for (int p = 4; p <= 10; ++p) {
        EXPECT_EQ(Highscore_GetValue(p), 0);
        EXPECT_STREQ(Highscore_GetName(p), "<nobody>");
    }
    // The index is zero-based: "seven", the last score added, sits at position 2, which is index
    // 1.
    EXPECT_EQ(Highscore_GetLastInserted(), 1);
    EXPECT_TRUE(Highscore_IsDirty());
    EXPECT_EQ(Highscore_GetName(0), nullptr);
    EXPECT_EQ(Highscore_GetValue(11), 0);
}

TEST_F(Highscore, EqualOrNoBetterScoresChangeNothing)
{
    Highscore_Add("zero", 0);  // not above any entry of a cleared table
    EXPECT_FALSE(Highscore_IsDirty());
    // Adds 100, 90, ..., 10 so that every place is filled. Save then clears the dirty flag, so the
    // next Add counts as a change only if it sets the flag again.
    for (int i = 10; i >= 1; --i) Highscore_Add("p", i * 10);
    Highscore_Save();
    Highscore_Add("tie", 10);  // equal to the tenth
    EXPECT_FALSE(Highscore_IsDirty());
    // 11 beats only the tenth score, 10, so it takes position 10, which is zero-based index 9.
    Highscore_Add("better", 11);
    EXPECT_TRUE(Highscore_IsDirty());
    EXPECT_EQ(Highscore_GetValue(10), 11);
    EXPECT_EQ(Highscore_GetLastInserted(), 9);
    Highscore_Clear();
    EXPECT_TRUE(Highscore_IsDirty());  // clearing leaves the flag alone
}

// The file is "HISC", then a word holding the whole file's length, then for each entry a length
// word, the name padded with 0xF0 to a multiple of four bytes, and the score word. "abcd" takes
// bytes 8 to 19 and "abcde" bytes 20 to 35.
TEST_F(Highscore, FileLayoutAndRoundTrip)
{
    Highscore_Add("abcd", 300);
    Highscore_Add("abcde", 200);
    Highscore_Save();
    EXPECT_FALSE(Highscore_IsDirty());
    std::vector<uint8_t> f = File();
    // Two entries of 12 and 16 bytes after the 8-byte header give the 36 bytes checked as the
    // minimum.
    ASSERT_GE(f.size(), 8u + 8 + 4 + 8 + 8);
    EXPECT_EQ(std::string(f.begin(), f.begin() + 4), "HISC");
    uint32_t total;
    memcpy(&total, f.data() + 4, 4);
    EXPECT_EQ(total, f.size());
    // "abcd": no filler; "abcde": three 0xF0 bytes.
    EXPECT_EQ(std::string(f.begin() + 12, f.begin() + 16), "abcd");
    EXPECT_EQ(std::string(f.begin() + 24, f.begin() + 29), "abcde");
    EXPECT_EQ(f[29], 0xF0);
    EXPECT_EQ(f[31], 0xF0);

    // Clearing before loading shows that the entries come back from the file, and that loading
    // leaves the table clean.
    Highscore_Clear();
    Highscore_Load();
    EXPECT_FALSE(Highscore_IsDirty());
    EXPECT_STREQ(Highscore_GetName(1), "abcd");
    EXPECT_EQ(Highscore_GetValue(2), 200);
    EXPECT_STREQ(Highscore_GetName(2), "abcde");
    EXPECT_STREQ(Highscore_GetName(10), "<nobody>");
}

// A length of 0 followed by one zero word reads back as a null name rather than "<nobody>". The
// "abc" entry therefore starts at byte 16, its name at byte 24 and its score 77 at byte 28.
TEST_F(Highscore, ANullNameIsTwoZeroWords)
{
    std::vector<uint8_t> f = {'H', 'I', 'S', 'C'};
    Word(f, 0);
    Word(f, 0);  // null name
    Word(f, 0);
    Word(f, 3);
    f.insert(f.end(), {'a', 'b', 'c', 0xF0});
    Word(f, 77);
    // The total word is patched in last, once the file's size is known.
    uint32_t total = uint32_t(f.size());
    memcpy(f.data() + 4, &total, 4);
    PutFile(f);
    Highscore_Load();
    EXPECT_EQ(Highscore_GetName(1), nullptr);
    EXPECT_EQ(Highscore_GetValue(1), 0);
    EXPECT_STREQ(Highscore_GetName(2), "abc");
    EXPECT_EQ(Highscore_GetValue(2), 77);
}

// Each case loads a bad file over a dirty table that holds one entry of 50. A value of 0 at
// position 1 means the old entries were dropped, and 50 means they were kept. In every case the
// flag ends clear and the first name is not null.
TEST_F(Highscore, EntriesAreBoundedByTheFile)
{
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<uint8_t> longName = {'H', 'I', 'S', 'C', 0, 0, 0, 0};
    Word(longName, 300);
    std::vector<uint8_t> pastTheEnd = {'H', 'I', 'S', 'C', 0, 0, 0, 0};
    Word(pastTheEnd, 200);  // a name longer than the file
    pastTheEnd.insert(pastTheEnd.end(), {'x', 'y'});
    std::vector<uint8_t> lyingTotal = {'H', 'I', 'S', 'C', 0xFF, 0xFF, 0, 0};
    Case cases[] = {{"a name above 256 bytes", longName}, {"a name past the end", pastTheEnd},
                    {"a total longer than the file", lyingTotal}, {"a foreign file", {'N', 'O', 'P', 'E'}}};
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Only longName and pastTheEnd pass this check: lyingTotal's byte 4 is 0xFF, and the
        // foreign file is 4 bytes long. Their total is set to their real size so that the entry
        // itself is what fails, while lyingTotal keeps its total of 65535.
        if (c.bytes.size() > 8 && c.bytes[4] == 0) {
            uint32_t total = uint32_t(c.bytes.size());
            memcpy(c.bytes.data() + 4, &total, 4);
        }
        Highscore_Init();
        Highscore_Add("kept", 50);
        PutFile(c.bytes);
        Highscore_Load();
        EXPECT_FALSE(Highscore_IsDirty());
        EXPECT_EQ(Highscore_GetValue(1), std::string(c.what) == "a name above 256 bytes" ||
                                                 std::string(c.what) == "a name past the end"
                                             ? 0
                                             : 50);
        EXPECT_NE(Highscore_GetName(1), nullptr);
    }
}

}  // namespace
