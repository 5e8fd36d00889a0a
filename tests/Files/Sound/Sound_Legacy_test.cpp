// The legacy sound table (SOND and AUDO read by the legacy loaders, sounds
// added at run time), the preparation of a sound into a channel, and the
// sound hardware: four sources per sound, fades by frames, music by file
// name through the platform music player.

#include <cmath>

#include "Files/Sound/QKOpenAL/QKAlut.h"
#include "Files/Support/CStream.h"
#include "legacy_test_support.h"
#include "support/MpegFixture.h"

using namespace LegacyTest;

namespace {

// Every SOND word as the legacy layer reads it.
TEST_F(LegacySound, ChunksFillTheTable)
{
    gdw::Sound a;
    a.name = "snd_hit";
    a.kind = 2;
    a.extension = ".wav";
    a.fileName = "hit.wav";
    a.effects = 5;
    a.volume = 0.5f;
    // Volume and pan are powers of two, which float and double both hold exactly, so the exact
    // comparisons after the load can't fail on rounding.
    a.pan = -0.25f;
    a.group = 0;  // no preload
    a.audioIndex = game.AddAudio(0, Wav(100));
    game.AddSound(a);
    game.sounds.push_back(std::nullopt);  // an empty slot
    AddSound("snd_hit", Wav(100));         // a second sound of the same name
    ASSERT_TRUE(Load());

    ASSERT_EQ(Sound_GetCount(), 3);
    const CSound* s = Sound_Get(0);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->kind, 2);
    EXPECT_STREQ(s->extension, ".wav");
    EXPECT_STREQ(s->fileName, "hit.wav");
    EXPECT_EQ(s->effects, 5);
    EXPECT_DOUBLE_EQ(s->volume, 0.5);
    EXPECT_DOUBLE_EQ(s->pan, -0.25);
    EXPECT_FALSE(s->preload);
    EXPECT_EQ(s->audioIndex, 0);
    // Loading binds the data but makes no channel; -1 stands for "none" until Sound_Prepare or
    // GetChannel makes one.
    EXPECT_EQ(s->channel, -1);
    ASSERT_NE(s->waveData, nullptr);
    // waveData points at the entry's 32-bit length word, with the WAV image behind it, so the size
    // is read from the pointer itself.
    uint32_t length;
    memcpy(&length, s->waveData, 4);
    EXPECT_EQ(length, Wav(100).size());

    EXPECT_FALSE(Sound_Exists(1));
    EXPECT_EQ(Sound_Get(1), nullptr);
    EXPECT_STREQ(Sound_GetName(1), "<undefined>");
    EXPECT_STREQ(Sound_GetName(0), "snd_hit");
    EXPECT_EQ(Sound_Find("snd_hit"), 0) << "the lower index of two";
    EXPECT_EQ(Sound_Find("nothing"), -1);
    // The empty slot counts towards the three, so valid indices run from 0 to 2: -1 and 3 are the
    // nearest misses on either side.
    for (int bad : {-1, 3, 1000}) {
        EXPECT_FALSE(Sound_Exists(bad));
        EXPECT_EQ(Sound_Get(bad), nullptr);
    }
    // The whole console is compared, so a good load prints just one line from each loader, SOND's
    // before AUDO's.
    EXPECT_EQ(Console(), "Sound_Init()\nWave_Init()\n");

    // Preparation: only the sound with the preload flag gets a channel.
    ASSERT_TRUE(Sound_Prepare());
    EXPECT_EQ(Sound_Get(0)->channel, -1);
    // Channel numbers follow the order of preparation, not the sound index: sound 2 is the first
    // one prepared and gets channel 0.
    EXPECT_EQ(Sound_Get(2)->channel, 0);
    EXPECT_NE(Hardware(2), nullptr);

    Sound_Clear();
    EXPECT_EQ(Sound_GetCount(), 0);
}

// A damaged chunk is refused with a line saying what is wrong, and nothing
// is read from outside the file.
TEST_F(LegacySound, DamagedChunksFailTheLoadCleanly)
{
    AddSound("snd_a", Wav(100));
    ASSERT_TRUE(Load());
    // Each case below damages a copy of this one good file.
    const std::vector<uint8_t> good = file;
    const GameDataSpan span{good.data(), good.size()};
    // Steps from chunk to chunk: 8 bytes of file header, then a tag, a size and the payload each
    // time. It gives the offset of the tag; 0 can stand for "not found" because the search starts
    // at 8.
    auto findChunk = [&](const char* tag) {
        for (size_t at = 8; at + 8 <= good.size();) {
            uint32_t size;
            memcpy(&size, good.data() + at + 4, 4);
            if (memcmp(good.data() + at, tag, 4) == 0) return at;
            at += 8 + size;
        }
        return size_t(0);
    };
    const size_t sond = findChunk("SOND"), audo = findChunk("AUDO");
    ASSERT_GT(sond, 0u);
    ASSERT_GT(audo, 0u);
    auto put32 = [](std::vector<uint8_t>& v, size_t at, uint32_t x) { memcpy(v.data() + at, &x, 4); };
    uint32_t record;
    // The SOND payload starts with the count, at sond + 8, and then the record offsets, at sond +
    // 12. Offsets count from the start of the file, so record can index the bytes directly.
    memcpy(&record, good.data() + sond + 12, 4);

    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> damage;
        const char* message;
        // True when the SOND loader is the one that must refuse. When false, the sound table has
        // already been read, and the loop below can look at sound 0.
        bool sond;
    };
    // Each case patches a single word, mostly just past a limit. With one audio entry only index 0
    // is valid, so 1 is the first bad one. A record offset of size - 10 still starts inside the
    // file, but the record reaches at least to its audio index at byte 32, so it runs over the
    // end. An entry at size - 2 cuts its own length word in half.
    const std::vector<Case> cases = {
        {"count past the chunk", [&](auto& v) { put32(v, sond + 8, 1000); },
         "Sound_Init: the sound chunk lists 1000 sounds", true},
        {"record past the file", [&](auto& v) { put32(v, sond + 12, uint32_t(v.size() - 10)); },
         "Sound_Init: sound record 0", true},
        {"name past the file", [&](auto& v) { put32(v, record, uint32_t(v.size() + 100)); },
         "Sound_Init: sound record 0", true},
        {"file name past the file", [&](auto& v) { put32(v, record + 12, uint32_t(v.size())); },
         "Sound_Init: sound record 0", true},
        {"entry index past the count", [&](auto& v) { put32(v, record + 32, 1); },
         "Wave_Init: sound 0 names audio entry 1 of 1\n", false},
        {"entry count past the chunk", [&](auto& v) { put32(v, audo + 8, 5000); },
         "Wave_Init: the audio chunk lists 5000 entries", false},
        {"entry past the chunk", [&](auto& v) { put32(v, audo + 12, uint32_t(v.size() - 2)); },
         "Wave_Init: audio entry 0", false},
        {"entry length past the chunk",
         [&](auto& v) {
             uint32_t entry;
             memcpy(&entry, v.data() + audo + 12, 4);
             // This is the largest signed 32-bit value: adding an offset to it in 32-bit signed
             // arithmetic would overflow, so the case also covers a bounds check written as offset
             // plus length.
             put32(v, entry, 0x7FFFFFFF);
         },
         "Wave_Init: audio entry 0", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bad = good;
        c.damage(bad);
        // Without this, a message left by an earlier case could satisfy the search; several cases
        // expect the same text.
        console.Clear();
        EXPECT_FALSE(Walk(bad));
        EXPECT_NE(Console().find(c.message), std::string::npos) << Console();
        if (!c.sond) {
            ASSERT_NE(Sound_Get(0), nullptr);
            // A refused audio chunk must leave the pointer null, not aimed at bytes that failed
            // the check.
            EXPECT_EQ(Sound_Get(0)->waveData, nullptr) << "nothing is bound";
        }
    }
    (void)span;
}

// Which kinds get which channel, and when.
TEST_F(LegacySound, PreparationMakesAChannelPerKind)
{
    const int wave = AddSound("snd_wave", Wav(100));                            // 0
    const int music = AddSound("mus_a", {}, 1, "a.mp3", ".mp3");                // 1: no data
    const int mp3Kind0 = AddSound("snd_b", Wav(100), 0, "b.mp3", ".mp3");       // 2
    const int player = AddSound("mus_c", {}, 3, "c.ogg", ".ogg");               // 3
    const int empty = AddSound("snd_none", {});                                 // 4: no data at all
    const int later = AddSound("snd_later", Wav(100), 0, "", ".wav", false);    // 5
    LoadAndPrepare();

    EXPECT_NE(Hardware(wave), nullptr);
    EXPECT_EQ(Channel(wave)->kind, 0);
    ASSERT_NE(Channel(music), nullptr);
    EXPECT_EQ(Channel(music)->kind, 1);
    EXPECT_EQ(Hardware(music), nullptr) << "music plays by name";
    EXPECT_NE(Hardware(mp3Kind0), nullptr) << "kind 0 loads its data whatever the extension";
    EXPECT_EQ(Channel(player)->kind, 1) << "kind 3 is stored as music";
    EXPECT_EQ(Hardware(player), nullptr);
    EXPECT_EQ(Sound_Get(empty)->channel, -1);
    // Asking again on demand doesn't help: without data, and not being music, the sound has
    // nothing to make a channel from.
    EXPECT_EQ(Sound_Get(empty)->GetChannel(), -1) << "never gets a channel";
    EXPECT_EQ(Sound_Get(later)->channel, -1);

    // The count is also the index of the next channel. With n channels the late sound gets n, and
    // after Discard and another request n + 1, since the discarded one keeps its place in the
    // table.
    const int before = SoundChannel_Count();
    EXPECT_EQ(Sound_Get(later)->GetChannel(), before) << "prepared on demand";
    EXPECT_EQ(Sound_Get(later)->GetChannel(), before) << "and then kept";
    Sound_Get(later)->Discard();
    EXPECT_EQ(Sound_Get(later)->channel, -1);
    EXPECT_EQ(Sound_Get(later)->GetChannel(), before + 1) << "channels are never reused";
    EXPECT_EQ(Console().find("error"), std::string::npos) << Console();
}

// Sound_Add names the slot after the path as passed, Sound_Replace keeps
// the name, Sound_Delete empties the slot.
TEST_F(LegacySound, AddReplaceAndDelete)
{
    area.Write("bundle/hit.wav", Wav(200));
    const std::string hit = "hit.wav", miss = "none.wav";
    // The game has no sounds of its own, so the added ones start at slot 0.
    ASSERT_TRUE(Load());

    // The failed add uses up slot 0, which is why the next one returns 1.
    EXPECT_EQ(Sound_Add(miss.c_str(), 0, true), -1);
    EXPECT_EQ(Sound_GetCount(), 1) << "a failed add keeps its slot";
    ASSERT_TRUE(Sound_Exists(0)) << "with its name and an empty sound";
    EXPECT_STREQ(Sound_GetName(0), "none.wav");
    EXPECT_EQ(Sound_Get(0)->kind, -1);
    EXPECT_EQ(Sound_Get(0)->data, nullptr);

    const int id = Sound_Add(hit.c_str(), 0, true);
    ASSERT_EQ(id, 1);
    EXPECT_STREQ(Sound_GetName(id), hit.c_str());
    const CSound* s = Sound_Get(id);
    EXPECT_STREQ(s->fileName, "hit.wav");
    EXPECT_STREQ(s->extension, ".wav");
    ASSERT_NE(s->data, nullptr);
    // The size is that of the file on disk, header included: the data is kept as read, not
    // decoded.
    EXPECT_EQ(s->data->GetSize(), int32_t(Wav(200).size()));
    EXPECT_NE(Hardware(id), nullptr) << "preloaded from its data";

    EXPECT_TRUE(Sound_Replace(id, hit.c_str(), 0, false));
    EXPECT_STREQ(Sound_GetName(id), hit.c_str());
    // Replacing drops the channel of the old data; without the preload flag a new one waits until
    // it is asked for.
    EXPECT_EQ(Sound_Get(id)->channel, -1);
    EXPECT_FALSE(Sound_Replace(id, miss.c_str(), 0, false));
    // Index 2 equals the count: Sound_Replace needs an existing slot and doesn't grow the table as
    // Sound_Add does.
    EXPECT_FALSE(Sound_Replace(2, hit.c_str(), 0, false));
    EXPECT_FALSE(Sound_Replace(-1, hit.c_str(), 0, false));

    EXPECT_TRUE(Sound_Delete(id));
    EXPECT_FALSE(Sound_Exists(id));
    EXPECT_STREQ(Sound_GetName(id), "<undefined>");
    EXPECT_FALSE(Sound_Delete(id));
    EXPECT_EQ(Sound_Find(hit.c_str()), -1);
}

// Five plays of one sound take the sources in turn; the fifth starts the
// first source over.  A sound that is not a readable WAV loads nothing.
TEST_F(LegacySound, PlaysTakeTheFourSourcesInTurn)
{
    // The sound has to outlast all the Mix calls below, or the early sources would stop by
    // themselves and fail the state checks.
    const int s = AddSound("snd_a", Wav(48000, 48000));
    // The file starts as a WAV does, but its form type is not WAVE, so it is refused for its type.
    const int bad = AddSound("snd_bad", {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'J', 'U', 'N', 'K'});
    LoadAndPrepare();
    HardwareSound* hw = Hardware(s);
    ASSERT_NE(hw, nullptr);
    for (int i = 0; i < 4; ++i) {
        SoundChannel_Play("a.wav", Sound_Get(s)->channel, false);
        // After play i, sources 0 to i are running and the rest untouched: with i = 1, sources 0
        // and 1 play while 2 and 3 are still AL_INITIAL.
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(SourceInt(hw->sources[k], AL_SOURCE_STATE), k <= i ? AL_PLAYING : AL_INITIAL) << i << k;
        // Mixing moves the sample offsets off zero; otherwise the zero offset after the fifth play
        // would prove nothing.
        Mix();
    }
    EXPECT_GT(SourceInt(hw->sources[0], AL_SAMPLE_OFFSET), 0);
    SoundChannel_Play("a.wav", Sound_Get(s)->channel, true);
    EXPECT_EQ(SourceInt(hw->sources[0], AL_SAMPLE_OFFSET), 0) << "the fifth play starts the first source over";
    EXPECT_EQ(SourceInt(hw->sources[0], AL_LOOPING), 1);
    EXPECT_GT(SourceInt(hw->sources[1], AL_SAMPLE_OFFSET), 0);
    // Five plays over four sources wrap round once, so the next play takes source 1.
    EXPECT_EQ(hw->next, 1);
    EXPECT_TRUE(SoundChannel_IsPlaying(nullptr, Sound_Get(s)->channel));

    EXPECT_EQ(Hardware(bad), nullptr);
    const ALenum e = ALUT_ERROR_UNSUPPORTED_FILE_TYPE;
    char line[160];
    snprintf(line, sizeof line, "ALUT error on load %08x(%d) : %s\n", e, e, alutGetErrorString(e));
    EXPECT_NE(Console().find(line), std::string::npos) << Console();
    SoundChannel_Play("bad.wav", Sound_Get(bad)->channel, false);  // nothing to play
    EXPECT_FALSE(SoundChannel_IsPlaying(nullptr, Sound_Get(bad)->channel));

    SoundChannel_StopAll();
    // All four must have been played by now: stopping a source that is still AL_INITIAL leaves it
    // in that state.
    for (ALuint source : hw->sources) EXPECT_EQ(SourceInt(source, AL_SOURCE_STATE), AL_STOPPED);
    for (int bogus : {-1, 999}) {
        SoundChannel_Play("x.wav", bogus, false);
        EXPECT_FALSE(SoundChannel_IsPlaying("x.wav", bogus));
    }
}

// A fade runs in whole frames of the game's rate and clamps; only playing
// sources take the new gain; the master volume multiplies in.
TEST_F(LegacySound, FadesStepOncePerFrame)
{
    const int s = AddSound("snd_a", Wav(48000, 48000));
    LoadAndPrepare();
    HardwareSound* hw = Hardware(s);
    const int channel = Sound_Get(s)->channel;
    SoundSystem_SetMasterVolume(0.5f);
    SoundChannel_Play("a.wav", channel, true);
    EXPECT_FLOAT_EQ(SourceFloat(hw->sources[0], AL_GAIN), 0.5f);
    // The frame count uses whole-number division: 1000 / 30 is 33 ms a frame, and 1000 / 33 gives
    // 30 frames.
    EXPECT_EQ(g_SoundHardware->SetVolume(hw, 0.0f, 1000), 30) << "no room: 30 frames a second";
    // One tick short of the end, so the volume must still be above zero; the tick after the gain
    // checks finishes the fade.
    for (int i = 0; i < 29; ++i) SoundTick();
    EXPECT_GT(hw->volume, 0.0f);
    EXPECT_NEAR(SourceFloat(hw->sources[0], AL_GAIN), 0.5f * hw->volume, 1e-6);
    // Source 1 has not been played, so it still has OpenAL's default gain of 1, without even the
    // master volume in it.
    EXPECT_FLOAT_EQ(SourceFloat(hw->sources[1], AL_GAIN), 1.0f) << "a source that is not playing keeps its gain";
    SoundTick();
    EXPECT_NEAR(hw->volume, 0.0f, 1e-6);
    EXPECT_EQ(hw->fadeSteps, 0);

    // A time of 0 still takes one step: the call only sets the target, and the volume changes at
    // the next SoundTick.
    SoundChannel_SetVolume(channel, 3.0, 0);  // one frame, clamped to 1
    EXPECT_EQ(hw->fadeSteps, 1);
    SoundTick();
    EXPECT_FLOAT_EQ(hw->volume, 1.0f);
    EXPECT_EQ(g_SoundHardware->SetVolume(nullptr, 0.5f, 100), 0);
}

// Names ending in .mp3, .mid or .midi (lower case) are music: the player
// gets the MP3 file, and stopping or asking by that name reaches the music
// even when a channel is passed too.
TEST_F(LegacySound, MusicPlaysByFileName)
{
    area.Write("assets/theme.mp3", MpegFixture::LayerOneTone(40));
    const int s = AddSound("snd_a", Wav(48000, 48000));
    LoadAndPrepare();
    const int channel = Sound_Get(s)->channel;
    HardwareSound* hw = Hardware(s);
    // Only the difference counts, so loads made before this point don't matter.
    const int loads = Mac_MusicLoadCount();

    for (const char* name : {"theme.mid", "theme.midi", "theme.mp3"}) {
        SCOPED_TRACE(name);
        SoundChannel_Play(name, channel, false);
        EXPECT_EQ(g_SoundHardware->CurrentMusic(), "theme.mp3");
        EXPECT_EQ(std::string(Mac_MusicPath()), area.root + "/assets/theme.mp3");
        EXPECT_TRUE(Mac_IsMusicPlaying());
        EXPECT_TRUE(SoundChannel_IsPlaying(name, channel));
        // The name decides before the channel does: a valid channel is passed, yet its sources
        // stay untouched.
        EXPECT_EQ(SourceInt(hw->sources[0], AL_SOURCE_STATE), AL_INITIAL) << "the channel's sound does not play";
        SoundChannel_Stop(name, channel);
        EXPECT_FALSE(Mac_IsMusicPlaying());
        // Stopping also forgets the name, so a later question about theme.mp3 finds nothing to
        // match.
        EXPECT_TRUE(g_SoundHardware->CurrentMusic().empty());
    }
    EXPECT_EQ(Mac_MusicLoadCount(), loads + 1) << "one file, loaded once";

    // The test is case-sensitive: "X.MP3" is an ordinary sound.
    SoundChannel_Play("X.MP3", channel, false);
    EXPECT_TRUE(g_SoundHardware->CurrentMusic().empty());
    EXPECT_EQ(SourceInt(hw->sources[0], AL_SOURCE_STATE), AL_PLAYING);
    EXPECT_FALSE(SoundChannel_IsPlaying("theme.mp3", -1)) << "no music remembered";

    // A music name of any length is kept whole.
    const std::string longName = std::string(400, 'x') + ".mp3";
    SoundChannel_Play(longName.c_str(), channel, false);
    // The name is remembered even though the file can't be loaded, so this says nothing about
    // whether music is heard.
    EXPECT_EQ(g_SoundHardware->CurrentMusic(), longName);
    ASSERT_TRUE(MusicReady());
    EXPECT_NE(Console().find("MP3 error - (null)\n"), std::string::npos) << "that file does not exist";
}

// A music channel's fade moves the player's volume, not a source gain.
TEST_F(LegacySound, MusicChannelsFadeTheMusicVolume)
{
    area.Write("assets/theme.mp3", MpegFixture::LayerOneTone(40));
    const int m = AddSound("mus_theme", {}, 1, "theme.mp3", ".mp3");
    LoadAndPrepare();
    const int channel = Sound_Get(m)->channel;
    SoundChannel_Play("theme.mp3", channel, true);
    ASSERT_TRUE(MusicReady());
    const ALuint source = Mac_MusicSource();
    ASSERT_NE(source, 0u);
    // 100 ms at 33 ms a frame makes 3 steps of 0.25 from full volume: 0.75, 0.5, 0.25. The check
    // after two ticks therefore expects 0.5, and the fourth tick must change nothing.
    SoundChannel_SetVolume(channel, 0.25, 100);  // 3 frames at 30
    SoundTick();
    SoundTick();
    EXPECT_NEAR(Mac_MusicVolume(), 0.5f, 1e-6);
    EXPECT_NEAR(SourceFloat(source, AL_GAIN), 0.5f, 1e-6);
    SoundTick();
    SoundTick();
    EXPECT_NEAR(Mac_MusicVolume(), 0.25f, 1e-6);
    EXPECT_NEAR(g_SoundHardware->MusicFadeVolume(), 0.25f, 1e-6);
}

// "-noaudio" keeps the hardware shut: nothing opens, loads or plays.
TEST(LegacySoundOff, NoAudioOpensNothing)
{
    RunnerTest::ConsoleCapture console;
    AudioTest::NullAudio audio;
    // The flag has to be set before SoundSystem_Init, which decides there whether to open the
    // device.
    g_NoAudio = true;
    SoundSystem_Init();
    EXPECT_EQ(alcGetCurrentContext(), nullptr);
    // The hardware object is made even with audio off; Initialised() tells the two states apart,
    // not a null pointer.
    ASSERT_NE(g_SoundHardware, nullptr);
    EXPECT_FALSE(g_SoundHardware->Initialised());
    const std::vector<uint8_t> wav = Wav(100);
    // The data is a good WAV, so the null result comes from the closed hardware.
    EXPECT_EQ(g_SoundHardware->Load(wav.data(), int32_t(wav.size())), nullptr);
    const int before = SoundTick_Count();
    SoundTick();
    // The tick leaves before it counts itself, so the counter shows only ticks that did work.
    EXPECT_EQ(SoundTick_Count(), before);
    SoundSystem_Quit();
    EXPECT_EQ(g_SoundHardware, nullptr);
    EXPECT_EQ(console.Text(), "");
    // The flag is global to the process and would otherwise keep the audio shut for later tests.
    g_NoAudio = false;
}

}  // namespace
