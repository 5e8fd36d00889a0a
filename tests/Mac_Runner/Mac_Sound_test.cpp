// The platform music player: where it finds a file, loading once per file,
// rewinding, stopping, the volume, a file that does not load, and the
// decoding on a thread of its own.  The track plays on the null output, so
// the test hears it.  The suites with "Thread" in their names run under
// ThreadSanitizer too.

#include <gtest/gtest.h>

#include <cmath>

#include "Files/State/Shell.h"
#include "Mac_Runner/Mac_Sound.h"
#include "Platform/MemoryManager.h"
#include "support/MpegFixture.h"
#include "support/NullAudio.h"
#include "support/RunnerTestUtil.h"
#include "support/Wait.h"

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
    // Lets the decoding finish and the frame tick take it.
    static void Ready()
    {
        ASSERT_TRUE(RunnerTest::WaitUntil([] {
            Mac_SoundTick();
            return !Mac_MusicDecoding();
        })) << "the decoding never finished";
    }
};

class MusicPlayerThreads : public MusicPlayer {
protected:
    void TearDown() override
    {
        Mac_HoldMusicDecoding(false);
        MusicPlayer::TearDown();
    }
};

// The name goes to lower case, so both spellings are one file, loaded once;
// playing it again starts it over.
TEST_F(MusicPlayer, OneFileLoadsOnceAndRestartsFromTheBeginning)
{
    area.Write("assets/theme.mp3", MpegFixture::LayerOneTone(40));
    const int loads = Mac_MusicLoadCount();
    Mac_PlayMusic("Theme.MP3", false);
    Ready();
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
    Ready();
    EXPECT_EQ(std::string(Mac_MusicPath()), area.bundle + "/beside.mp3");
    EXPECT_TRUE(Mac_IsMusicPlaying());
    const int loads = Mac_MusicLoadCount();
    Mac_PlayMusic("both.mp3", false);
    Ready();
    EXPECT_EQ(std::string(Mac_MusicPath()), area.root + "/assets/both.mp3");
    EXPECT_EQ(Mac_MusicLoadCount(), loads + 1) << "another file is loaded";
    EXPECT_TRUE(Mac_IsMusicPlaying());
}

// A file that is missing or does not decode: one log line, nothing plays.
// The file is remembered as it was: asking for it again says so without
// decoding it, until it changes.
TEST_F(MusicPlayer, AFileThatDoesNotLoadPlaysNothing)
{
    area.Write("assets/junk.mp3", std::string(5000, 'j'));
    struct Case {
        const char* name;
        bool decoded;  // read again
    };
    for (const Case c : {Case{"missing.mp3", true}, Case{"junk.mp3", true}, Case{"missing.mp3", false},
                         Case{"junk.mp3", false}}) {
        SCOPED_TRACE(c.name);
        console.Clear();
        const int loads = Mac_MusicLoadCount();
        Mac_PlayMusic(c.name, true);
        Ready();
        EXPECT_EQ(console.Text(), "MP3 error - (null)\n") << "one line for one failure";
        EXPECT_EQ(Mac_MusicLoadCount(), loads + (c.decoded ? 1 : 0));
        EXPECT_EQ(Mac_MusicSource(), 0u);
        EXPECT_FALSE(Mac_IsMusicPlaying());
        EXPECT_STREQ(Mac_MusicPath(), "");
    }
    EXPECT_EQ(Peak(), 0.0f);

    // Once the file is another, it is read again.
    area.Write("assets/junk.mp3", MpegFixture::LayerOneTone(10));
    console.Clear();
    Mac_PlayMusic("junk.mp3", false);
    Ready();
    EXPECT_TRUE(Mac_IsMusicPlaying());
    EXPECT_EQ(console.Text(), "");

    // A failed file after a good one lets the good track go.
    area.Write("assets/good.mp3", MpegFixture::LayerOneTone(10));
    Mac_PlayMusic("good.mp3", false);
    Ready();
    EXPECT_TRUE(Mac_IsMusicPlaying());
    Mac_PlayMusic("missing.mp3", false);
    Ready();
    EXPECT_FALSE(Mac_IsMusicPlaying());
    EXPECT_EQ(Peak(), 0.0f);
}

// Decoding stops at the budget's bytes, before the block grows past them:
// a file that decodes to more is not played, says why in one line, is not
// decoded again, and the next file plays.  (The budget is lowered here: 455 of the smallest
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
        Ready();
        MemoryStats after{};
        MemoryManager::GetStats(after);
        EXPECT_EQ(Mac_IsMusicPlaying(), c.plays);
        EXPECT_LE(after.peakBytes - before.totalBytes, int64_t(2 * budget + 65536)) << "the block stops at the budget";
        if (c.plays) {
            EXPECT_EQ(console.Text(), "");
            continue;
        }
        EXPECT_EQ(console.Text(), "music " + area.root + "/assets/" + c.file +
                                      " decodes to more than 1048576 bytes; it is not played\n");
        EXPECT_LE(after.totalBytes, before.totalBytes) << "nothing is kept (the track before is let go)";
        const int loads = Mac_MusicLoadCount();
        console.Clear();
        Mac_PlayMusic(c.file, false);
        Ready();
        EXPECT_EQ(Mac_MusicLoadCount(), loads) << "a refused file is not decoded again";
        EXPECT_EQ(console.Text(), "MP3 error - (null)\n");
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
    Ready();
    EXPECT_FALSE(Mac_IsMusicPlaying());
    EXPECT_EQ(console.Text(), "music " + area.root +
                                  "/assets/damaged.mp3 takes more than 0.1 s to decode; it is not played\n");
    console.Clear();
    const int loads = Mac_MusicLoadCount();
    Mac_PlayMusic("damaged.mp3", false);
    Ready();
    EXPECT_EQ(Mac_MusicLoadCount(), loads) << "not decoded again";
    console.Clear();
    Mac_PlayMusic("good.mp3", false);
    Ready();
    EXPECT_TRUE(Mac_IsMusicPlaying());
    EXPECT_EQ(console.Text(), "");
}

// The volume is kept without a track and given to every track.
TEST_F(MusicPlayer, TheVolumeFollowsTheTrack)
{
    area.Write("assets/theme.mp3", MpegFixture::LayerOneTone(40));
    Mac_SetMusicVolume(0.0f);
    Mac_PlayMusic("theme.mp3", true);
    Ready();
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
    Ready();
    const ALuint source = Mac_MusicSource();
    ASSERT_NE(source, 0u);
    Mac_SoundShutdown();
    EXPECT_EQ(Mac_MusicSource(), 0u);
    EXPECT_STREQ(Mac_MusicPath(), "");
    ALint state = 0;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    EXPECT_EQ(state, 0) << "no such source any more";

    Mac_PlayMusic("theme.mp3", false);
    Ready();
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

// The main thread never decodes: while the decoding is held, the call has
// returned, the track counts as playing and is heard once it is ready; a
// stop before then keeps it from starting, and asking again for the same
// file does not read it twice.
TEST_F(MusicPlayerThreads, ATrackIsDecodedOffTheMainThread)
{
    area.Write("assets/theme.mp3", MpegFixture::LayerOneTone(40));
    const int loads = Mac_MusicLoadCount();
    Mac_HoldMusicDecoding(true);
    Mac_PlayMusic("theme.mp3", false);
    EXPECT_TRUE(Mac_MusicDecoding());
    EXPECT_EQ(Mac_MusicLoadCount(), loads + 1);
    EXPECT_TRUE(Mac_IsMusicPlaying()) << "it plays as soon as it is ready";
    EXPECT_EQ(Mac_MusicSource(), 0u);
    for (int i = 0; i < 3; ++i) Mac_SoundTick();
    EXPECT_TRUE(Mac_MusicDecoding()) << "the frames go on while it decodes";
    EXPECT_EQ(Peak(), 0.0f);

    Mac_StopMusic();
    EXPECT_FALSE(Mac_IsMusicPlaying());
    Mac_HoldMusicDecoding(false);
    Ready();
    ASSERT_NE(Mac_MusicSource(), 0u) << "loaded";
    EXPECT_FALSE(Mac_IsMusicPlaying()) << "stopped before it was ready";

    Mac_HoldMusicDecoding(true);
    Mac_PlayMusic("theme.mp3", true);
    EXPECT_FALSE(Mac_MusicDecoding()) << "the loaded track plays at once";
    EXPECT_TRUE(Mac_IsMusicPlaying());
    EXPECT_GT(Peak(), 0.01f);
    EXPECT_EQ(Mac_MusicLoadCount(), loads + 1);

    // Asked for again while it decodes: one decoding, which then plays.
    area.Write("assets/other.mp3", MpegFixture::LayerOneTone(40));
    Mac_PlayMusic("other.mp3", false);
    Mac_PlayMusic("OTHER.mp3", false);
    EXPECT_EQ(Mac_MusicLoadCount(), loads + 2);
    EXPECT_EQ(Mac_MusicDecodingsUnderWay(), 1);
    Mac_HoldMusicDecoding(false);
    Ready();
    EXPECT_TRUE(Mac_IsMusicPlaying());
    EXPECT_GT(Peak(), 0.01f);
    EXPECT_EQ(console.Text(), "");
}

// Another file asked for while one decodes: the first is given up (it
// ends at its next slice, and is never played), the second plays.  A
// shutdown ends a decoding even while it is held.
TEST_F(MusicPlayerThreads, AnotherFileGivesUpTheDecodingUnderWay)
{
    area.Write("assets/first.mp3", MpegFixture::LayerOneTone(40));
    area.Write("assets/second.mp3", MpegFixture::LayerOneTone(40));
    Mac_HoldMusicDecoding(true);
    Mac_PlayMusic("first.mp3", false);
    Mac_PlayMusic("second.mp3", false);
    EXPECT_STREQ(Mac_MusicPath(), (area.root + "/assets/second.mp3").c_str());
    // The first, held before it began, ends as soon as it is given up.
    EXPECT_LE(Mac_MusicDecodingsUnderWay(), 2);
    ASSERT_TRUE(RunnerTest::WaitUntil([] {
        Mac_SoundTick();
        return Mac_MusicDecodingsUnderWay() == 1;
    })) << "the given-up decoding never ended";
    Mac_HoldMusicDecoding(false);
    Ready();
    EXPECT_STREQ(Mac_MusicPath(), (area.root + "/assets/second.mp3").c_str());
    EXPECT_TRUE(Mac_IsMusicPlaying());
    EXPECT_EQ(Mac_MusicDecodingsUnderWay(), 0);

    Mac_HoldMusicDecoding(true);
    Mac_PlayMusic("first.mp3", false);
    EXPECT_EQ(Mac_MusicDecodingsUnderWay(), 1);
    Mac_SoundShutdown();
    EXPECT_EQ(Mac_MusicDecodingsUnderWay(), 0);
    EXPECT_FALSE(Mac_IsMusicPlaying());
    EXPECT_EQ(console.Text(), "");
}

}  // namespace
