// The sound chunks (SOND, AGRP, AUDO), their place in the chunk order, the
// audio-group file, and the sound statements of the description.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "tests/tools/GameDataTestUtil.h"
#include "tools/gamedata/Description.h"

using namespace gdwtest;
using gdw::Game;

namespace {

// The chunk tags of a written file, in file order.
std::vector<std::string> FileTags(const Bytes& file)
{
    std::vector<std::string> tags;
    // Offset 8 skips the FORM tag and its size word. Each step passes an 8-byte chunk header and
    // its payload, so a repeated chunk shows up twice here, where FindChunk would stop at the
    // first.
    for (std::uint32_t at = 8; at + 8 <= file.size(); at += 8 + ReadU32(file, at + 4))
        tags.emplace_back(file.begin() + at, file.begin() + at + 4);
    return tags;
}

// The entry at index i of an AUDO table whose count word is at `table`:
// its bytes, read through its offset and length word.
Bytes Entry(const Bytes& file, std::uint32_t table, std::uint32_t i)
{
    // The slots follow the count word, and each holds an offset from the start of the file.
    std::uint32_t at = ReadU32(file, table + 4 + 4 * i);
    // An empty slot and an entry of length 0 both come back as no bytes; a test that must tell
    // them apart reads the slot itself.
    if (at == 0) return {};
    std::uint32_t length = ReadU32(file, at);
    EXPECT_EQ(at % 4, 0u);
    return Bytes(file.begin() + at + 4, file.begin() + at + 4 + length);
}

}  // namespace

// Fills a model by hand, writes it, and reads every field back at its raw offset, so that a change
// of the record layout fails here.
TEST(GameDataSounds, RecordsGroupsAndEntries)
{
    Game g;
    gdw::Sound plain;
    plain.name = "snd_hit";
    plain.kind = 101;
    plain.extension = ".wav";
    plain.fileName = "hit.wav";
    plain.effects = 3;
    plain.volume = 0.5f;
    plain.pan = -0.25f;
    // AddAudio returns the index within the table of the group it is given, and that number is
    // what the sound record stores.
    plain.audioIndex = g.AddAudio(0, {1, 2, 3});
    g.AddSound(plain);
    // Takes index 1, so the music sound added below lands at index 2 and its slot is the third.
    g.sounds.emplace_back();  // an empty slot
    g.AddAudioGroup("audiogroup_default");
    g.AddAudioGroup("music");
    gdw::Sound music;
    music.name = "mus_theme";
    music.kind = 102;
    music.group = 1;
    // The first entry of group 1, so the index is 0 again although group 0 already has an entry.
    music.audioIndex = g.AddAudio(1, {9, 9, 9, 9, 9});
    g.AddSound(music);
    g.audio.emplace_back();  // an entry with offset 0

    Bytes f = gdw::WriteBytes(g);
    Payload sond = FindChunk(f, "SOND");
    // The count word is followed by one offset per slot: at + 4, at + 8 and at + 12 for the three
    // sounds. The reads below rely on that count, hence ASSERT.
    ASSERT_EQ(ReadU32(f, sond.at), 3u);
    std::uint32_t r0 = ReadU32(f, sond.at + 4);
    EXPECT_EQ(ReadU32(f, sond.at + 8), 0u) << "empty slot";
    // The checks below read nine 4-byte words in a row, from the name at 0 to the audio index at
    // 32. Text fields hold the offset of the text itself, whose length word lies just before it.
    EXPECT_EQ(TextAt(f, ReadU32(f, r0)), "snd_hit");
    EXPECT_EQ(ReadI32(f, r0 + 4), 101);
    EXPECT_EQ(TextAt(f, ReadU32(f, r0 + 8)), ".wav");
    EXPECT_EQ(TextAt(f, ReadU32(f, r0 + 12)), "hit.wav");
    EXPECT_EQ(ReadU32(f, r0 + 16), 3u);
    EXPECT_FLOAT_EQ(ReadF32(f, r0 + 20), 0.5f);
    EXPECT_FLOAT_EQ(ReadF32(f, r0 + 24), -0.25f);
    EXPECT_EQ(ReadI32(f, r0 + 28), 0);
    EXPECT_EQ(ReadI32(f, r0 + 32), 0);
    std::uint32_t r2 = ReadU32(f, sond.at + 12);
    EXPECT_EQ(ReadU32(f, r2 + 8), 0u) << "no extension: offset 0";
    EXPECT_EQ(ReadI32(f, r2 + 28), 1);
    EXPECT_EQ(ReadI32(f, r2 + 32), 0) << "first entry of the group's own table";

    Payload agrp = FindChunk(f, "AGRP");
    ASSERT_EQ(ReadU32(f, agrp.at), 2u);
    // Two steps: the second slot leads to the group's record, and the record's first word leads to
    // its name.
    EXPECT_EQ(TextAt(f, ReadU32(f, ReadU32(f, agrp.at + 8))), "music");

    Payload audo = FindChunk(f, "AUDO");
    // The two are the bytes 1, 2, 3 and the empty slot; the five bytes of group 1 go only to the
    // group file.
    ASSERT_EQ(ReadU32(f, audo.at), 2u) << "group 1's entry is not in the game data";
    EXPECT_EQ(Entry(f, audo.at, 0), (Bytes{1, 2, 3}));
    EXPECT_EQ(ReadU32(f, audo.at + 8), 0u);
    std::uint32_t e0 = ReadU32(f, audo.at + 4);
    EXPECT_GE(e0, audo.at);
    // The entry takes its length word (4) and its three bytes.
    EXPECT_LE(e0 + 4 + 3, audo.at + audo.size) << "entries lie inside their chunk";

    Bytes group = gdw::WriteAudioGroupFile(g.audioGroups[1]->entries);
    ASSERT_EQ(std::string(group.begin(), group.begin() + 4), "FORM");
    // A size word counts neither its tag nor itself: 8 bytes less for FORM, and 16 less for AUDO,
    // whose header follows at once. The count word is therefore at 16.
    EXPECT_EQ(ReadU32(group, 4), group.size() - 8);
    EXPECT_EQ(std::string(group.begin() + 8, group.begin() + 12), "AUDO");
    EXPECT_EQ(ReadU32(group, 12), group.size() - 16);
    ASSERT_EQ(ReadU32(group, 16), 1u);
    EXPECT_EQ(Entry(group, 16, 0), (Bytes{9, 9, 9, 9, 9})) << "offsets count from the group file's start";
    // Headers, count, offset, length word and data come to 16 + 4 + 4 + 4 + 5 = 33 bytes, so this
    // holds only if the end is padded.
    EXPECT_EQ(group.size() % 4, 0u);
}

TEST(GameDataSounds, SoundChunksJoinTheOrderWhereTheyBelong)
{
    Game g;
    // The order before any sound is added, as the base for the size checks below.
    const std::vector<std::string> plain = Order(g);
    g.AddSound({});
    std::vector<std::string> withSounds = Order(g);
    // One sound brings in both SOND and AUDO, even though no audio was added.
    ASSERT_EQ(withSounds.size(), plain.size() + 2);
    EXPECT_EQ(withSounds[3], "SOND") << "after GEN8 OPTN LANG";
    EXPECT_EQ(withSounds.back(), "AUDO");
    g.AddAudioGroup("default");
    // A second sound, to show that SOND and AUDO are not entered again; only AGRP adds to the
    // count.
    g.AddSound({});
    EXPECT_EQ(Order(g)[4], "AGRP");
    EXPECT_EQ(Order(g).size(), plain.size() + 3) << "each chunk once";

    // An order given by hand is kept: the chunks it names are the ones written.
    gdw::Game custom;
    custom.chunks = {{"GEN8", {}, {}}, {"AUDO", {}, {}}, {"SOND", {}, {}}, {"STRG", {}, {}}};
    // Put into the list directly and not through AddSound, so the order set by hand is what the
    // writer gets.
    custom.sounds.emplace_back(gdw::Sound{});
    EXPECT_EQ(FileTags(gdw::WriteBytes(custom)), (std::vector<std::string>{"GEN8", "AUDO", "SOND", "STRG"}));
}

TEST(GameDataSounds, DescriptionStatementsAndGroupFiles)
{
    // The process id keeps test processes that run at the same time out of each other's files.
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("gdw_sounds_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "snd");
    // The contents need not be real audio: the parser is expected to take a file's bytes as they
    // are.
    std::ofstream(dir / "snd" / "hit.wav", std::ios::binary) << "RIFFhit";
    std::ofstream(dir / "snd" / "theme.ogg", std::ios::binary) << "OggStheme";
    // The sounds get the indices 0 to 3 in the order of their lines, the empty one included. The
    // audio paths are relative to the folder of the description.
    std::ofstream(dir / "game.txt") << "options\n  new_audio true\nend\n"
                                       "audio_group audiogroup_default\n"
                                       "audio_group music\n"
                                       "sound snd_hit kind=101 file_name=hit.wav volume=0.75 audio=snd/hit.wav\n"
                                       "empty sound\n"
                                       "sound mus_theme kind=102 group=1 audio=snd/theme.ogg\n"
                                       "sound snd_stream kind=100 file_name=\"Stream Me.ogg\"\n"
                                       "audio group=1 data=0102\n";
    Game g = gdw::ParseDescriptionFile((dir / "game.txt").string());
    ASSERT_EQ(g.sounds.size(), 4u);
    EXPECT_FALSE(g.sounds[1].has_value());
    EXPECT_EQ(g.sounds[0]->audioIndex, 0);
    EXPECT_FLOAT_EQ(g.sounds[0]->volume, 0.75f);
    EXPECT_EQ(g.sounds[2]->group, 1);
    // theme.ogg is the first entry of group 1, so its index does not continue from hit.wav in
    // group 0.
    EXPECT_EQ(g.sounds[2]->audioIndex, 0);
    // No audio was named for this sound, which -1 records.
    EXPECT_EQ(g.sounds[3]->audioIndex, -1);
    EXPECT_EQ(*g.sounds[3]->fileName, "Stream Me.ogg");
    ASSERT_EQ(g.audio.size(), 1u);
    EXPECT_EQ(std::string(g.audio[0]->begin(), g.audio[0]->end()), "RIFFhit");
    ASSERT_EQ(g.audioGroups.size(), 2u);
    // theme.ogg from the sound statement comes first, then the bare audio statement, whose hex
    // digits 0102 give the bytes 1 and 2.
    ASSERT_EQ(g.audioGroups[1]->entries.size(), 2u);
    EXPECT_EQ(*g.audioGroups[1]->entries[1], (Bytes{1, 2}));
    const std::vector<std::string> order = Order(g);
    EXPECT_NE(std::find(order.begin(), order.end(), "SOND"), order.end());
    EXPECT_NE(std::find(order.begin(), order.end(), "AGRP"), order.end());
    EXPECT_EQ(order.back(), "AUDO");

    // Both must end in a DescriptionError: a sound with an index as well as an audio file, and a
    // negative group number.
    EXPECT_THROW(gdw::ParseDescription("sound s index=1 audio=x.wav\n"), gdw::DescriptionError);
    EXPECT_THROW(gdw::ParseDescription("audio group=-1 data=00\n"), gdw::DescriptionError);

    // mkgame writes the group files beside the game data.
    std::filesystem::path mkgame = GDW_MKGAME_PATH;
    std::string cmd = "'" + mkgame.string() + "' " + (dir / "game.txt").string() + " -o " + (dir / "game.ios").string() +
                      " --audio-groups " + dir.string() + " > " + (dir / "out.txt").string() + " 2>&1";
    // Everything below reads what the command wrote, so a nonzero status ends the test here.
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    std::ifstream in(dir / "audiogroup1.dat", std::ios::binary);
    Bytes written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A group file that was not written reads as no bytes and fails here too, since even the
    // headers take 16.
    EXPECT_EQ(written, gdw::WriteAudioGroupFile(g.audioGroups[1]->entries));
    EXPECT_FALSE(std::filesystem::exists(dir / "audiogroup0.dat")) << "group 0 lives in the game data";
    std::filesystem::remove_all(dir);
}
