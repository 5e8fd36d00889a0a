// The platform music player: where it finds a file, loading once per file,
// rewinding, stopping, the volume, and a file that does not load.  The
// track plays on the null output, so the test hears it.

#include <gtest/gtest.h>

#include <cmath>

#include "Files/State/Shell.h"
#include "Mac_Runner/Mac_Sound.h"
#include "Platform/MemoryManager.h"
#include "support/MpegFixture.h"
#include "support/NullAudio.h"
#include "support/RunnerTestUtil.h"

namespace {

class MusicPlayer : public ::testing::Test {
protected:
    AudioTest::NullAudio audio{{.outputChannels = 2, .outputRate = 48000}};
    RunnerTest::TempArea area;
    RunnerTest::GameInArea gameInArea{area};
    RunnerTest::ConsoleCapture console;

    void SetUp() override
    {
        audio.Open();
        Mac_SetExecutablePath((area.root + "/Corvane").c_str());
        Mac_SoundInit();
        Mac_SetMusicVolume(1.0f);
    }
    void TearDown() override
    {
        Mac_SetMusicDecodeBudget(MAC_MUSIC_MAX_BYTES, MAC_MUSIC_MAX_SECONDS);
        Mac_SoundShutdown();
        Mac_SetExecutablePath(nullptr);
    }

    float Peak(int frames = 1024)
    {
        float peak = 0.0f;
        for (float s : audio.Render(frames)) peak = std::max(peak, std::abs(s));
        return peak;
    }
    static ALint SourceInt(ALenum parameter)
    {
        ALint value = -1;
        alGetSourcei(Mac_MusicSource(), parameter, &value);
        return value;
    }
};

// The name goes to lower case, so both spellings are one file, loaded once;
// playing it again starts it over.
TEST_F(MusicPlayer, OneFileLoadsOnceAndRestartsFromTheBeginning)
{
    area.Write("assets/theme.mp3", MpegFixture::LayerOneTone(40));
    const int loads = Mac_MusicLoadCount();
    Mac_PlayMusic("Theme.MP3", false);
    EXPECT_EQ(Mac_MusicLoadCount(), loads + 1);
    EXPECT_EQ(std::string(Mac_MusicPath()), area.root + "/assets/theme.mp3");
    ASSERT_NE(Mac_MusicSource(), 0u);
    EXPECT_TRUE(Mac_IsMusicPlaying());
    EXPECT_GT(Peak(), 0.01f) << "the track reaches the output";
    EXPECT_GT(SourceInt(AL_SAMPLE_OFFSET), 0);
    EXPECT_EQ(SourceInt(AL_LOOPING), 0);

    Mac_PlayMusic("theme.mp3", true);
    EXPECT_EQ(Mac_MusicLoadCount(), loads + 1) << "not read again";
    EXPECT_EQ(SourceInt(AL_SAMPLE_OFFSET), 0) << "rewound";
    EXPECT_EQ(SourceInt(AL_LOOPING), 1);
    EXPECT_TRUE(Mac_IsMusicPlaying());

    // Stopped, it stays loaded and plays again from the start.
    Peak();
    Mac_StopMusic();
    EXPECT_FALSE(Mac_IsMusicPlaying());
    EXPECT_EQ(Peak(), 0.0f);
    Mac_PlayMusic("THEME.mp3", false);
    EXPECT_EQ(Mac_MusicLoadCount(), loads + 1);
    EXPECT_EQ(SourceInt(AL_SAMPLE_OFFSET), 0);
    EXPECT_TRUE(Mac_IsMusicPlaying());

    // A track that is not looping ends by itself (40 frames of 384 samples).
    for (int i = 0; i < 20 && Mac_IsMusicPlaying(); ++i) Peak();
    EXPECT_FALSE(Mac_IsMusicPlaying());
    EXPECT_EQ(console.Text(), "");
}

// The bundle's resources come first, then the game data file's folder.
TEST_F(MusicPlayer, ResourcesFirstThenBesideTheGameData)
{
    area.Write("bundle/beside.mp3", MpegFixture::LayerOneTone(10));
    area.Write("bundle/both.mp3", MpegFixture::LayerOneTone(10));
    area.Write("assets/both.mp3", MpegFixture::LayerOneTone(10));
    Mac_PlayMusic("Beside.mp3", false);
    EXPECT_EQ(std::string(Mac_MusicPath()), area.bundle + "/beside.mp3");
    EXPECT_TRUE(Mac_IsMusicPlaying());
    const int loads = Mac_MusicLoadCount();
    Mac_PlayMusic("both.mp3", false);
    EXPECT_EQ(std::string(Mac_MusicPath()), area.root + "/assets/both.mp3");
    EXPECT_EQ(Mac_MusicLoadCount(), loads + 1) << "another file is loaded";
    EXPECT_TRUE(Mac_IsMusicPlaying());
}

// A file that is missing or does not decode: two log lines, nothing plays,
// and the next call tries the file again.
TEST_F(MusicPlayer, AFileThatDoesNotLoadPlaysNothing)
{
    area.Write("assets/junk.mp3", std::string(5000, 'j'));
    for (const char* name : {"missing.mp3", "junk.mp3", "missing.mp3"}) {
        SCOPED_TRACE(name);
        console.Clear();
        const int loads = Mac_MusicLoadCount();
        Mac_PlayMusic(name, true);
        EXPECT_EQ(console.Text(), "MP3 error - (null)\nMP3 error - (null)\n");
        EXPECT_EQ(Mac_MusicLoadCount(), loads);
        EXPECT_EQ(Mac_MusicSource(), 0u);
        EXPECT_FALSE(Mac_IsMusicPlaying());
        EXPECT_STREQ(Mac_MusicPath(), "");
    }
    EXPECT_EQ(Peak(), 0.0f);

    // A failed file after a good one lets the good track go.
    area.Write("assets/good.mp3", MpegFixture::LayerOneTone(10));
    Mac_PlayMusic("good.mp3", false);
    EXPECT_TRUE(Mac_IsMusicPlaying());
    Mac_PlayMusic("missing.mp3", false);
    EXPECT_FALSE(Mac_IsMusicPlaying());
    EXPECT_EQ(Peak(), 0.0f);
}

// Decoding stops at the budget's bytes, before the block grows past them:
// a file that decodes to more is not played, says why and "MP3 error", and
// the next file plays.  (The budget is lowered here: 455 of the smallest
// frames decode to 1,048,320 bytes, 456 to 1,050,624, around 1 MiB.)
TEST_F(MusicPlayer, AFileThatDecodesPastTheBudgetIsNotPlayed)
{
    EXPECT_EQ(MAC_MUSIC_MAX_BYTES, size_t(128) << 20);
    const size_t budget = size_t(1) << 20;
    Mac_SetMusicDecodeBudget(budget, MAC_MUSIC_MAX_SECONDS);
    area.Write("assets/fits.mp3", MpegFixture::SmallestFrames(455));
    area.Write("assets/over.mp3", MpegFixture::SmallestFrames(456));
    area.Write("assets/far_over.mp3", MpegFixture::SmallestFrames(20000));
    area.Write("assets/good.mp3", MpegFixture::LayerOneTone(10));
    struct Case {
        const char* file;
        bool plays;
    };
    for (const Case c : {Case{"fits.mp3", true}, Case{"over.mp3", false}, Case{"far_over.mp3", false},
                         Case{"good.mp3", true}}) {
        SCOPED_TRACE(c.file);
        console.Clear();
        MemoryManager::ResetPeak();
        MemoryStats before{};
        MemoryManager::GetStats(before);
        Mac_PlayMusic(c.file, false);
        MemoryStats after{};
        MemoryManager::GetStats(after);
        EXPECT_EQ(Mac_IsMusicPlaying(), c.plays);
        EXPECT_LE(after.peakBytes - before.totalBytes, int64_t(2 * budget + 65536)) << "the block stops at the budget";
        if (c.plays) {
            EXPECT_EQ(console.Text(), "");
            continue;
        }
        EXPECT_EQ(console.Text(), "music " + area.root + "/assets/" + c.file +
                                      " decodes to more than 1048576 bytes; it is not played\n"
                                      "MP3 error - (null)\nMP3 error - (null)\n");
        EXPECT_LE(after.totalBytes, before.totalBytes) << "nothing is kept (the track before is let go)";
    }
}

// A damaged frame costs the decoder more the further into the stream it
// lies: 40,000 of them take seconds whatever their samples.  Decoding stops
// at the budget's time (lowered here), and the next file plays.
TEST_F(MusicPlayer, AFileThatTakesPastTheBudgetsTimeIsNotPlayed)
{
    EXPECT_EQ(MAC_MUSIC_MAX_SECONDS, 3.0);
    Mac_SetMusicDecodeBudget(MAC_MUSIC_MAX_BYTES, 0.1);
    area.Write("assets/damaged.mp3", MpegFixture::DamagedFrames(40000));
    area.Write("assets/good.mp3", MpegFixture::LayerOneTone(10));
    Mac_PlayMusic("damaged.mp3", false);
    EXPECT_FALSE(Mac_IsMusicPlaying());
    EXPECT_EQ(console.Text(), "music " + area.root +
                                  "/assets/damaged.mp3 takes more than 0.1 s to decode; it is not played\n"
                                  "MP3 error - (null)\nMP3 error - (null)\n");
    console.Clear();
    Mac_PlayMusic("good.mp3", false);
    EXPECT_TRUE(Mac_IsMusicPlaying());
    EXPECT_EQ(console.Text(), "");
}

// The volume is kept without a track and given to every track.
TEST_F(MusicPlayer, TheVolumeFollowsTheTrack)
{
    area.Write("assets/theme.mp3", MpegFixture::LayerOneTone(40));
    Mac_SetMusicVolume(0.0f);
    Mac_PlayMusic("theme.mp3", true);
    ALfloat gain = -1.0f;
    alGetSourcef(Mac_MusicSource(), AL_GAIN, &gain);
    EXPECT_FLOAT_EQ(gain, 0.0f);
    EXPECT_EQ(Peak(), 0.0f);
    Mac_SetMusicVolume(0.5f);
    alGetSourcef(Mac_MusicSource(), AL_GAIN, &gain);
    EXPECT_FLOAT_EQ(gain, 0.5f);
    EXPECT_GT(Peak(), 0.0f);
    EXPECT_FLOAT_EQ(Mac_MusicVolume(), 0.5f);
}

// The track lives in the current context: shutting down deletes its source
// and buffer; a context that went away takes the track with it.
TEST_F(MusicPlayer, TheTrackGoesWithItsContext)
{
    area.Write("assets/theme.mp3", MpegFixture::LayerOneTone(10));
    Mac_PlayMusic("theme.mp3", false);
    const ALuint source = Mac_MusicSource();
    ASSERT_NE(source, 0u);
    Mac_SoundShutdown();
    EXPECT_EQ(Mac_MusicSource(), 0u);
    EXPECT_STREQ(Mac_MusicPath(), "");
    ALint state = 0;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    EXPECT_EQ(state, 0) << "no such source any more";

    Mac_PlayMusic("theme.mp3", false);
    ASSERT_NE(Mac_MusicSource(), 0u);
    ALCcontext* first = alcGetCurrentContext();
    ALCcontext* other = alcCreateContext(audio.Device(), nullptr);
    alcMakeContextCurrent(other);
    EXPECT_FALSE(Mac_IsMusicPlaying());
    EXPECT_EQ(Mac_MusicSource(), 0u);
    Mac_StopMusic();  // touches nothing in the new context
    alcMakeContextCurrent(first);
    alcDestroyContext(other);
}

}  // namespace
