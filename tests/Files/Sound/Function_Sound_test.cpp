// The sound group's built-ins: registration, the "-noaudio" and new-audio
// gates, the deprecated music built-ins, the debug switches, the CD and MCI
// built-ins, the audio_ built-ins over a running engine and the sound_
// built-ins over the legacy layer.

#include <set>

#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Code/Code_Function.h"
#include "Files/IO/LoadSave.h"
#include "Files/Object/Call_Bridge.h"
#include "Files/Sound/Sound_Main.h"
#include "Files/Support/DS_Map.h"
#include "audio_test_support.h"
#include "legacy_test_support.h"

using LegacyTest::Arg;
using LegacyTest::CallBuiltin;
using AudioEngineTest::Wav;

namespace {

bool StartsWith(const char* text, const char* prefix) { return strncmp(text, prefix, strlen(prefix)) == 0; }

std::string Text(const RValue& v)
{
    // Gives the characters only when the value is a string with a non-null reference. Any other
    // kind, or a string with no reference, gives the marker "<not a string>", so a check that
    // expects "" fails on a non-string result instead of passing.
    return RValue_Kind(v) == VALUE_STRING && v.pRefString ? v.pRefString->m_pString : "<not a string>";
}

// The tests use this to tell a built-in that set no result apart from one that returned 0.
bool Undefined(const RValue& v) { return RValue_Kind(v) == VALUE_UNDEFINED; }

// The built-ins registered on their own (no engine, no legacy sounds).
class SoundBuiltins : public ::testing::Test {
protected:
    // Collects console output for the whole test, so messages can be compared with console.Text()
    // and cleared between steps.
    RunnerTest::ConsoleCapture console;

    void SetUp() override
    {
        // Frees any table already registered before registering again, so the count and indices
        // checked below come from InitSoundFunctions alone.
        Code_Function_Free();
        InitSoundFunctions();
        // g_NoAudio, the new-audio option and the debug flags are globals shared with other tests,
        // so each starts from off here and is put back in TearDown.
        g_Headless = true;  // errors go to the console, not to a box
        g_NoAudio = false;
        g_GameOptions.newAudioEngine = false;
        DebugDisplayFlags = 0;
    }
    void TearDown() override
    {
        Code_Function_Free();
        g_Headless = false;
        g_NoAudio = false;
        g_GameOptions.newAudioEngine = false;
        DebugDisplayFlags = 0;
    }
};

// 135 is 23 + 18 + 1 + 93. The family ranges checked below run 0–22, 23–40, 41 and 42–134, each
// starting where the previous one ended (23 + 18 = 41), so every index is covered once.
TEST_F(SoundBuiltins, RegisteredInOrderWithFixedArgumentCounts)
{
    ASSERT_EQ(Code_Function_Count(), 135);
    const BuiltinFunctionEntry* table = Code_Function_Table();
    // The families follow one another: 23 sound_, 18 cd_, MCI_command, 93 audio_.
    struct Family {
        const char* prefix;
        int first, count;
    };
    for (const Family& f : {Family{"sound_", 0, 23}, Family{"cd_", 23, 18}, Family{"MCI_command", 41, 1},
                            Family{"audio_", 42, 93}})
        for (int i = f.first; i < f.first + f.count; ++i) EXPECT_TRUE(StartsWith(table[i].name, f.prefix)) << i;
    // The set drops duplicates, so its size reaches 135 only if every registered name is distinct.
    std::set<std::string> names;
    for (int i = 0; i < 135; ++i) {
        names.insert(table[i].name);
        // Each entry must declare a count of zero or more, which the test takes as a fixed count,
        // and must have a routine to call.
        EXPECT_GE(table[i].argc, 0) << table[i].name << " takes a fixed number of arguments";
        EXPECT_NE(table[i].routine, nullptr);
    }
    EXPECT_EQ(names.size(), 135u) << "no name twice";

    // Name and argc are pinned at chosen indices, among them the first and last of each family (0
    // and 22, 23 and 40, 41, 42 and 134). Inserting or reordering an entry anywhere shifts at
    // least one checked index.
    const std::vector<std::pair<int, std::pair<const char*, int>>> spots = {
        {0, {"sound_play", 1}},
        {6, {"sound_fade", 3}},
        {12, {"sound_effect_chorus", 8}},
        {22, {"sound_3d_set_sound_cone", 7}},
        {23, {"cd_init", 0}},
        {33, {"cd_play", 2}},
        {40, {"cd_close_door", 0}},
        {41, {"MCI_command", 1}},
        {42, {"audio_listener_position", 3}},
        {52, {"audio_play_sound_at", 9}},
        {69, {"audio_play_music", 2}},
        {70, {"audio_stop_music", 0}},
        {74, {"audio_music_gain", 2}},
        {89, {"audio_listener_set_orientation", 7}},
        {105, {"audio_create_buffer_sound", 6}},
        {111, {"audio_stop_recording", 1}},
        {133, {"audio_destroy_stream", 1}},
        {134, {"audio_debug", 1}},
    };
    for (const auto& [index, entry] : spots) {
        EXPECT_STREQ(table[index].name, entry.first) << index;
        EXPECT_EQ(table[index].argc, entry.second) << entry.first;
    }
}

// Under "-noaudio" every audio_ built-in but audio_stop_recording leaves
// its result undefined and reads nothing; the sound_ built-ins too.
TEST_F(SoundBuiltins, NoAudioLeavesEveryResultUndefined)
{
    // Set before the loop, so every call below goes through the no-audio gate.
    g_NoAudio = true;
    const BuiltinFunctionEntry* table = Code_Function_Table();
    for (int i = 0; i < Code_Function_Count(); ++i) {
        const char* name = table[i].name;
        // Only the audio_ and sound_ families are checked here; cd_ and MCI_command are left out.
        if (!StartsWith(name, "audio_") && !StartsWith(name, "sound_")) continue;
        // audio_stop_recording still answers under the gate, so it is checked on its own after the
        // loop.
        if (strcmp(name, "audio_stop_recording") == 0) continue;
        // Strings where numbers are read: a reader would report them.
        RValue r = CallBuiltin(name, {"a", "b", "c", "d", "e", "f", "g", "h", "i"});
        EXPECT_TRUE(Undefined(r)) << name;
        // Each result is released after checking, in case a built-in filled it.
        RValue_Release(&r);
    }
    // An empty console and an unchanged flag word show that no built-in read an argument. They
    // also show that audio_debug and audio_sync_group_debug, both called in the loop, switched
    // nothing.
    EXPECT_EQ(console.Text(), "");
    EXPECT_EQ(DebugDisplayFlags, 0);

    // Unlike the rest, it reads recorder 0, returns -1 and reports it, even with audio off.
    RValue r = CallBuiltin("audio_stop_recording", {0.0});
    EXPECT_DOUBLE_EQ(r.val, -1.0);
    EXPECT_EQ(console.Text(), "audio_stop_recording : recorder 0 is not currently recording\n");
}

TEST_F(SoundBuiltins, DeprecatedMusicBuiltinsOnlySaySo)
{
    for (const char* name : {"audio_play_music", "audio_stop_music", "audio_pause_music", "audio_resume_music",
                             "audio_music_gain"}) {
        console.Clear();
        // All five get the same two arguments whatever their argc. Each returns undefined and
        // prints its name followed by ":: deprecated function".
        RValue r = CallBuiltin(name, {1.0, 2.0});
        EXPECT_TRUE(Undefined(r)) << name;
        EXPECT_EQ(console.Text(), std::string(name) + " :: deprecated function\n");
    }
    // Called twice to show the message appears on every call, not just the first, and the result
    // is a real 0 each time.
    for (int call = 0; call < 2; ++call) {
        console.Clear();
        RValue r = CallBuiltin("audio_music_is_playing");
        EXPECT_EQ(RValue_Kind(r), uint32_t(VALUE_REAL));
        EXPECT_DOUBLE_EQ(r.val, 0.0);
        EXPECT_EQ(console.Text(), "audio_music_is_playing :: deprecated function\n");
    }
}

// Each debug switch writes the whole flag word.
TEST_F(SoundBuiltins, DebugSwitchesReplaceTheFlagWord)
{
    // Starting from 3 shows that audio_debug overwrites the word instead of OR-ing into it: 3
    // becomes 16, not 19.
    DebugDisplayFlags = 3;
    RValue r = CallBuiltin("audio_debug", {1.0});
    EXPECT_DOUBLE_EQ(r.val, 0.0);
    EXPECT_EQ(DebugDisplayFlags, 16);
    // A negative argument clears the bit that audio_debug set as well.
    r = CallBuiltin("audio_sync_group_debug", {-1.0});
    EXPECT_DOUBLE_EQ(r.val, 0.0);
    EXPECT_EQ(DebugDisplayFlags, 0) << "every overlay off";
    CallBuiltin("audio_debug", {1.0});
    // Argument 0 gives 32 and drops the 16 that was set just before.
    CallBuiltin("audio_sync_group_debug", {0.0});
    EXPECT_EQ(DebugDisplayFlags, 32) << "only the sync overlay";
    CallBuiltin("audio_debug", {0.0});
    EXPECT_EQ(DebugDisplayFlags, 0);
}

// In a game of the new audio system the legacy built-ins do nothing, except
// the three 3D ones, which find no legacy sound.  CD and MCI never change.
TEST_F(SoundBuiltins, LegacyAndCDBuiltinsInANewAudioGame)
{
    // Only the option flag changes; this fixture starts no engine.
    g_GameOptions.newAudioEngine = true;
    EXPECT_TRUE(Undefined(CallBuiltin("sound_play", {0.0})));
    EXPECT_TRUE(Undefined(CallBuiltin("sound_isplaying", {0.0})));
    EXPECT_TRUE(Undefined(CallBuiltin("sound_3d_set_sound_position", {0.0, 1.0, 2.0, 3.0})));
    EXPECT_EQ(console.Text(), "");
    // These three still look up a legacy sound and report that id 0 is missing. Seven arguments
    // cover sound_3d_set_sound_cone's seven.
    for (const char* name : {"sound_3d_set_sound_velocity", "sound_3d_set_sound_distance", "sound_3d_set_sound_cone"}) {
        console.Clear();
        EXPECT_TRUE(Undefined(CallBuiltin(name, {0.0, 1.0, 2.0, 3.0, 4.0, 5.0, 6.0})));
        EXPECT_NE(console.Text().find("Sound does not exist."), std::string::npos) << name;
    }

    console.Clear();
    // cd_present reports 1 and every other query reports 0, whatever the argument (3 here).
    const std::vector<std::pair<const char*, double>> queries = {
        {"cd_present", 1},   {"cd_number", 0},   {"cd_playing", 0},         {"cd_paused", 0},   {"cd_track", 0},
        {"cd_length", 0},    {"cd_position", 0}, {"cd_track_position", 0}, {"cd_track_length", 0},
    };
    for (const auto& [name, value] : queries) {
        RValue r = CallBuiltin(name, {3.0});
        EXPECT_EQ(RValue_Kind(r), uint32_t(VALUE_REAL)) << name;
        EXPECT_DOUBLE_EQ(r.val, value) << name;
    }
    // The CD actions return undefined however many arguments they are given.
    for (const char* name : {"cd_init", "cd_play", "cd_stop", "cd_pause", "cd_resume", "cd_set_position",
                             "cd_set_track_position", "cd_open_door", "cd_close_door"})
        EXPECT_TRUE(Undefined(CallBuiltin(name, {1.0, 2.0}))) << name;
    // MCI_command returns an empty string for a number and for a command string alike.
    for (Arg a : {Arg(5.0), Arg("open cdaudio")}) {
        RValue r = CallBuiltin("MCI_command", {a});
        EXPECT_EQ(Text(r), "");
        RValue_Release(&r);
    }
    EXPECT_EQ(console.Text(), "");
}

// --- Over a running engine ------------------------------------------------------------------

class AudioBuiltins : public AudioEngineTest::EngineTest {
protected:
    // Asset 0 is a WAV and asset 1 an Ogg sound. The tests rely on this order: audio_get_type of 0
    // gives 0, and a sync group accepts 1 but rejects 0.
    void SetUp() override
    {
        Code_Function_Free();
        InitSoundFunctions();
        engine.AddSound(game, "snd_hit", AudioEngineTest::Wav(22050));
        engine.AddSound(game, "snd_ogg", AudioEngineTest::Ogg(2205), 102);
        LoadAndStart();
    }
    // The table is freed so the next fixture's registration starts from nothing.
    void TearDown() override { Code_Function_Free(); }
    // The kind check does not stop the test, so val is returned either way and later checks still
    // report.
    double Real(const char* name, std::vector<Arg> args = {})
    {
        RValue r = CallBuiltin(name, std::move(args));
        EXPECT_EQ(RValue_Kind(r), uint32_t(VALUE_REAL)) << name;
        return r.val;
    }
};

TEST_F(AudioBuiltins, PlayQueryAndSetThroughTheEngine)
{
    // The arguments are sound 0, priority 5 and loop 1. The id returned is a voice id, and voice
    // ids start at 400001.
    const double voice = Real("audio_play_sound", {0.0, 5.0, 1.0});
    EXPECT_GE(voice, 400001.0);
    CAudioVoice* v = Voice(int(voice));
    ASSERT_NE(v, nullptr);
    EXPECT_FLOAT_EQ(v->priority, 5.0f);
    EXPECT_TRUE(v->loop);
    EXPECT_EQ(Real("audio_is_playing", {voice}), 1.0);
    EXPECT_EQ(Real("audio_exists", {voice}), 1.0);
    // audio_exists accepts voice ids and sound ids: asset 0 exists, while 7 names nothing.
    EXPECT_EQ(Real("audio_exists", {0.0}), 1.0);
    EXPECT_EQ(Real("audio_exists", {7.0}), 0.0);
    EXPECT_EQ(Real("audio_system"), 1.0);
    EXPECT_EQ(Real("audio_get_type", {0.0}), 0.0);
    // An unknown id gives -1, which differs from 0, the type of asset 0.
    EXPECT_EQ(Real("audio_get_type", {9.0}), -1.0);
    // Given a voice id, it answers with the name of that voice's sound. An unknown id gives the
    // text "<undefined>", not an undefined value.
    RValue name = CallBuiltin("audio_get_name", {voice});
    EXPECT_EQ(Text(name), "snd_hit");
    RValue_Release(&name);
    name = CallBuiltin("audio_get_name", {42.0});
    EXPECT_EQ(Text(name), "<undefined>");
    RValue_Release(&name);

    CallBuiltin("audio_sound_pitch", {voice, 2.0});
    EXPECT_DOUBLE_EQ(Real("audio_sound_get_pitch", {voice}), 2.0);
    // The gain is set on sound 0 with a time of 0, and is read back from the sound, not from the
    // voice.
    CallBuiltin("audio_sound_gain", {0.0, 0.5, 0.0});
    EXPECT_DOUBLE_EQ(Real("audio_sound_get_gain", {0.0}), 0.5);
    CallBuiltin("audio_pause_sound", {voice});
    EXPECT_EQ(Real("audio_is_paused", {voice}), 1.0);
    // audio_resume_all clears a pause that was set on a single voice.
    CallBuiltin("audio_resume_all");
    EXPECT_EQ(Real("audio_is_paused", {voice}), 0.0);
    EXPECT_TRUE(Undefined(CallBuiltin("audio_stop_sound", {voice})));
    EXPECT_EQ(Real("audio_is_playing", {voice}), 0.0) << "soft-stopped";

    // A call that passes fewer arguments reads the rest as 0: sound 0,
    // priority 0, not looping.
    const double bare = Real("audio_play_sound");
    ASSERT_NE(Voice(int(bare)), nullptr);
    EXPECT_FALSE(Voice(int(bare))->loop);

    // The sixth argument, 300, becomes the source's AL_MAX_DISTANCE, which is read back below.
    const double at = Real("audio_play_sound_at", {0.0, 10.0, 20.0, 30.0, 100.0, 300.0, 1.0, 0.0, 2.0});
    ALfloat pos[3];
    alGetSourcef(Audio_VoiceSource(Voice(int(at))), AL_MAX_DISTANCE, &pos[0]);
    EXPECT_FLOAT_EQ(pos[0], 300.0f);

    // Model 7 is not recognised, and the only sign of that is the console message.
    CallBuiltin("audio_falloff_set_model", {7.0});
    EXPECT_NE(Console().find("Attempting to set audio falloff to unknown model\n"), std::string::npos);
    CallBuiltin("audio_master_gain", {0.25});
    EXPECT_DOUBLE_EQ(Real("audio_get_master_gain", {0.0}), 0.25);
    // Index 1 reads 0 while index 0 reads 0.25.
    EXPECT_DOUBLE_EQ(Real("audio_get_master_gain", {1.0}), 0.0);
}

TEST_F(AudioBuiltins, ListenerAndEmitters)
{
    const double e = Real("audio_emitter_create");
    EXPECT_EQ(Real("audio_emitter_exists", {e}), 1.0);
    CallBuiltin("audio_emitter_position", {e, 1.0, 2.0, 3.0});
    CallBuiltin("audio_emitter_velocity", {e, 4.0, 5.0, 6.0});
    const std::vector<std::pair<const char*, double>> getters = {
        {"audio_emitter_get_x", 1}, {"audio_emitter_get_y", 2},  {"audio_emitter_get_z", 3},
        {"audio_emitter_get_vx", 4}, {"audio_emitter_get_vy", 5}, {"audio_emitter_get_vz", 6},
    };
    // x to vz read back 1 to 6: the first three from the position call and the last three from the
    // velocity call.
    for (const auto& [getter, value] : getters) EXPECT_DOUBLE_EQ(Real(getter, {e}), value) << getter;
    CallBuiltin("audio_emitter_gain", {e, 0.5});
    CallBuiltin("audio_emitter_pitch", {e, 1.5});
    CallBuiltin("audio_emitter_set_listener_mask", {e, 6.0});
    EXPECT_DOUBLE_EQ(Real("audio_emitter_get_gain", {e}), 0.5);
    EXPECT_DOUBLE_EQ(Real("audio_emitter_get_pitch", {e}), 1.5);
    EXPECT_DOUBLE_EQ(Real("audio_emitter_get_listener_mask", {e}), 6.0);
    // Plays sound 0 on the emitter, not looping, at priority 1.
    const double voice = Real("audio_play_sound_on", {e, 0.0, 0.0, 1.0});
    EXPECT_GE(voice, 400001.0);
    CallBuiltin("audio_emitter_free", {e});
    EXPECT_EQ(Real("audio_emitter_exists", {e}), 0.0);
    // Emitter 99 does not exist, so the getters fall back to defaults: 0 for position, and 1 for
    // pitch and for listener mask.
    EXPECT_DOUBLE_EQ(Real("audio_emitter_get_x", {99.0}), 0.0);
    EXPECT_DOUBLE_EQ(Real("audio_emitter_get_pitch", {99.0}), 1.0);
    EXPECT_DOUBLE_EQ(Real("audio_emitter_get_listener_mask", {99.0}), 1.0);

    CallBuiltin("audio_listener_position", {7.0, 8.0, 9.0});
    // Returns a ds_map id. Its values come back as text, so 7 reads "7".
    const double data = Real("audio_listener_get_data", {0.0});
    EXPECT_EQ(RunnerTest::MapEntryText(int(data), "x"), "7");
    EXPECT_EQ(RunnerTest::MapEntryText(int(data), "z"), "9");
    // The first argument is the listener index, so y becomes 2.
    CallBuiltin("audio_listener_set_position", {0.0, 1.0, 2.0, 3.0});
    const double data2 = Real("audio_listener_get_data", {0.0});
    EXPECT_NE(data2, data) << "a new map each call";
    EXPECT_EQ(RunnerTest::MapEntryText(int(data2), "y"), "2");
    // Only listener 0 exists, so index 1 gives -1 for both data and info.
    EXPECT_DOUBLE_EQ(Real("audio_listener_get_data", {1.0}), -1.0);
    EXPECT_DOUBLE_EQ(Real("audio_get_listener_info", {1.0}), -1.0);
    EXPECT_EQ(RunnerTest::MapEntryText(int(Real("audio_get_listener_info", {0.0})), "name"), "default");
    EXPECT_DOUBLE_EQ(Real("audio_get_listener_count"), 1.0);
    CallBuiltin("audio_set_listener_mask", {3.0});
    EXPECT_DOUBLE_EQ(Real("audio_get_listener_mask"), 3.0);
}

// Groups, buffer sounds, queues, recording and sync groups reach the engine
// (their behaviour: Audio_Queue_test.cpp, Ogg_Streaming_test.cpp).
TEST_F(AudioBuiltins, GroupsQueuesRecordingAndSyncGroups)
{
    // Group 0 is loaded at start-up, so asking to load it again returns 0 and progress reads 100.
    EXPECT_EQ(Real("audio_group_is_loaded", {0.0}), 1.0);
    EXPECT_EQ(Real("audio_group_load_progress", {0.0}), 100.0);
    EXPECT_EQ(Real("audio_group_load", {0.0}), 0.0);
    RValue name = CallBuiltin("audio_group_name", {5.0});
    EXPECT_EQ(Text(name), "<undefined>");
    RValue_Release(&name);

    const int b = Buffer_Create(3200, eBuffer_Fixed, 1);
    // At 16000 Hz a length of 0.1 s is 1600 frames, so the 3200-byte buffer holds two bytes per
    // frame.
    const double sound = Real("audio_create_buffer_sound", {double(b), 4.0, 16000.0, 0.0, 0.0, 0.0});
    // In these tests, buffer sound ids start at 100000, queue ids at 200000 and stream ids at
    // 300000.
    EXPECT_EQ(sound, 100000.0);
    EXPECT_NEAR(Real("audio_sound_length", {sound}), 0.1, 1e-6);
    EXPECT_EQ(Real("audio_free_buffer_sound", {sound}), 1.0);
    // Freeing the same id a second time reports 0.
    EXPECT_EQ(Real("audio_free_buffer_sound", {sound}), 0.0);
    console.Clear();
    const double queue = Real("audio_create_play_queue", {4.0, 16000.0, 0.0});
    EXPECT_EQ(queue, 200000.0);
    // Queuing returns a voice id for the queued play.
    EXPECT_GE(Real("audio_queue_sound", {queue, double(b), 0.0, 0.0}), 400001.0);
    EXPECT_EQ(Real("audio_free_play_queue", {queue}), 1.0);
    EXPECT_EQ(Real("audio_free_play_queue", {queue}), 0.0);
    EXPECT_EQ(Real("audio_queue_sound", {5.0, 0.0, 0.0, 0.0}), -1.0);
    EXPECT_EQ(Console(), "create queue 200000\naudio_queue_buffer_sound : Invalid queue id: 5\n");
    // Checked before Buffer_Delete: no buffer sound or queue still holds the buffer.
    EXPECT_EQ(Buffer_Get(b)->m_InUseCount, 0) << "every sound over the buffer is gone";
    Buffer_Delete(b);

    console.Clear();
    // No device can record here. The first info request for 0 fails with "no longer attached", yet
    // the count is 1 and the next request returns a map.
    EXPECT_EQ(Real("audio_start_recording", {0.0}), -1.0);
    EXPECT_EQ(Real("audio_get_recorder_info", {0.0}), -1.0);
    EXPECT_EQ(Real("audio_get_recorder_count"), 1.0);
    const double info = Real("audio_get_recorder_info", {0.0});
    EXPECT_EQ(RunnerTest::MapEntryText(int(info), "name"), "default");
    EXPECT_EQ(RunnerTest::MapEntryText(int(info), "sample_rate"), "16000");
    EXPECT_EQ(Real("audio_stop_recording", {3.0}), -1.0);
    EXPECT_EQ(Console(),
              "audio_start_recording: device 0 not available\n"
              "audio_get_recorder_info: device 0 no longer attached\n"
              "audio_stop_recording : recorder 3 is not currently recording\n");

    console.Clear();
    // Sync group ids start at 0.
    const double group = Real("audio_create_sync_group", {1.0});
    EXPECT_EQ(group, 0.0);
    // Sound 0 is rejected because it is uncompressed, and 9 because it does not exist. Both return
    // -1 and print the errors checked below.
    EXPECT_EQ(Real("audio_play_in_sync_group", {group, 0.0}), -1.0);
    EXPECT_EQ(Real("audio_play_in_sync_group", {group, 9.0}), -1.0);
    EXPECT_EQ(Console(),
              "Error: cannot play uncompressed sounds in a sync group\n"
              "Error: no sound exists for soundid 9\n");
    EXPECT_EQ(Real("audio_play_in_sync_group", {group, 1.0}), 0.0) << "the first slot";
    EXPECT_EQ(Real("audio_start_sync_group", {group}), 0.0);
    EXPECT_EQ(Real("audio_sync_group_is_playing", {group}), 1.0);
    EXPECT_GE(Real("audio_sync_group_get_track_pos", {group}), 0.0);
    // Each operation returns 0, and after the stop the group no longer reports playing.
    for (const char* op : {"audio_pause_sync_group", "audio_resume_sync_group", "audio_stop_sync_group"})
        EXPECT_EQ(Real(op, {group}), 0.0) << op;
    EXPECT_EQ(Real("audio_sync_group_is_playing", {group}), 0.0);
    EXPECT_EQ(Real("audio_destroy_sync_group", {group}), 0.0);
    // A destroyed group reports -1 for its track position.
    EXPECT_EQ(Real("audio_sync_group_get_track_pos", {group}), -1.0);
}

TEST_F(AudioBuiltins, StreamsComeFromTheSaveAreaFirst)
{
    // The game's bundle and save directories point into a temporary area for this test.
    RunnerTest::TempArea area;
    RunnerTest::GameInArea inArea(area);
    area.Write("bundle/music.ogg", std::string("bundle"));
    area.Write("bundle/both.ogg", std::string("bundle"));
    // both.ogg is written into the save directory, using its path relative to the area root (the
    // root and its separator are cut off).
    area.Write(area.SavePath("both.ogg").substr(area.root.size() + 1), std::string("save"));
    console.Clear();
    const double bundled = Real("audio_create_stream", {"music.ogg"});
    EXPECT_EQ(bundled, 300000.0);
    // both.ogg exists in both places and resolves to the save copy, so the save area is searched
    // first.
    const double saved = Real("audio_create_stream", {"both.ogg"});
    EXPECT_EQ(saved, 300001.0);
    EXPECT_EQ(std::string(Audio_ResolveSound(300001)->streamPath), area.SavePath("both.ogg"));
    EXPECT_EQ(Real("audio_create_stream", {"none.ogg"}), -1.0);
    EXPECT_EQ(Console(),
              "create stream 300000\ncreate stream 300001\n"
              "audio_create_stream : could not file file 'none.ogg'\n");
    // A stream's length reads 0.
    EXPECT_DOUBLE_EQ(Real("audio_sound_length", {bundled}), 0.0);

    console.Clear();
    // 250000 lies below the stream range and is reported as invalid. 300007 was never created and
    // also gives -1, with no message.
    EXPECT_EQ(Real("audio_destroy_stream", {250000.0}), -1.0);
    EXPECT_EQ(Real("audio_destroy_stream", {300000.0}), 1.0);
    EXPECT_EQ(Real("audio_destroy_stream", {300000.0}), 1.0) << "marked, not yet freed";
    EXPECT_EQ(Real("audio_destroy_stream", {300007.0}), -1.0);
    // Playing the destroyed stream returns 0 and prints "no sound exists".
    EXPECT_EQ(Real("audio_play_sound", {300000.0, 1.0, 0.0}), 0.0);
    EXPECT_EQ(Console(),
              "audio_destroy_stream : Invalid stream id: 250000\n"
              "Error: no sound exists for soundid 300000\n");
}

// --- Over the legacy layer ------------------------------------------------------------------

class LegacyBuiltins : public LegacyTest::LegacySound {
protected:
    void SetUp() override
    {
        // Headless is set after the base setup and cleared before the base teardown, so errors
        // reach the console rather than a box.
        LegacySound::SetUp();
        g_Headless = true;
    }
    void TearDown() override
    {
        g_Headless = false;
        LegacySound::TearDown();
    }
};

TEST_F(LegacyBuiltins, PlayStopVolumeAndFade)
{
    // s is a WAV. later is added with a final argument of false and gets no channel until a
    // built-in looks it up.
    const int s = AddSound("snd_a", Wav(48000, 48000));
    const int later = AddSound("snd_b", Wav(100), 0, "", ".wav", false);
    LoadAndPrepare();
    HardwareSound* hw = Hardware(s);
    ASSERT_NE(hw, nullptr);
    console.Clear();

    // An unknown id reads 0 and prints nothing.
    RValue r = CallBuiltin("sound_isplaying", {99.0});
    EXPECT_DOUBLE_EQ(r.val, 0.0);
    EXPECT_EQ(Console(), "") << "no error for a missing sound";
    EXPECT_DOUBLE_EQ(CallBuiltin("sound_isplaying", {double(s)}).val, 0.0);

    EXPECT_TRUE(Undefined(CallBuiltin("sound_play", {double(s)})));
    // sound_play starts sources[0] without looping. sound_loop uses sources[1] and sets looping on
    // it.
    EXPECT_EQ(SourceInt(hw->sources[0], AL_SOURCE_STATE), AL_PLAYING);
    EXPECT_EQ(SourceInt(hw->sources[0], AL_LOOPING), 0);
    EXPECT_DOUBLE_EQ(CallBuiltin("sound_isplaying", {double(s)}).val, 1.0);
    CallBuiltin("sound_loop", {double(s)});
    EXPECT_EQ(SourceInt(hw->sources[1], AL_LOOPING), 1);

    // The new volume is stored at once. The hardware volume changes as a one-step fade on the next
    // tick.
    CallBuiltin("sound_volume", {double(s), 0.5});
    EXPECT_DOUBLE_EQ(Sound_Get(s)->volume, 0.5);
    EXPECT_EQ(hw->fadeSteps, 1);
    SoundTick();
    EXPECT_FLOAT_EQ(hw->volume, 0.5f);

    // A fade to 0 over 1000 takes 30 steps, so 30 ticks bring the hardware volume to 0.
    CallBuiltin("sound_fade", {double(s), 0.0, 1000.0});
    EXPECT_EQ(hw->fadeSteps, 30);
    EXPECT_DOUBLE_EQ(Sound_Get(s)->volume, 0.5) << "a fade keeps the stored volume";
    for (int i = 0; i < 30; ++i) SoundTick();
    EXPECT_NEAR(hw->volume, 0.0f, 1e-6);
    CallBuiltin("sound_play", {double(s)});  // back to the stored volume in one frame
    SoundTick();
    EXPECT_FLOAT_EQ(hw->volume, 0.5f);

    CallBuiltin("sound_global_volume", {0.5});
    EXPECT_FLOAT_EQ(g_SoundHardware->MasterVolume(), 0.5f);
    CallBuiltin("sound_stop", {double(s)});
    EXPECT_DOUBLE_EQ(CallBuiltin("sound_isplaying", {double(s)}).val, 0.0);
    CallBuiltin("sound_loop", {double(s)});
    // sound_stop_all also stops the sound that was looped just before it.
    CallBuiltin("sound_stop_all");
    EXPECT_DOUBLE_EQ(CallBuiltin("sound_isplaying", {double(s)}).val, 0.0);
    EXPECT_EQ(Console(), "");

    // A built-in that looks its sound up prepares a sound without a channel
    // and changes nothing else.
    EXPECT_EQ(Sound_Get(later)->channel, -1);
    // Given six arguments, it prepares the sound and leaves its first source in AL_INITIAL, not
    // playing.
    CallBuiltin("sound_effect_echo", {double(later), 1.0, 2.0, 3.0, 4.0, 5.0});
    EXPECT_GE(Sound_Get(later)->channel, 0);
    EXPECT_EQ(SourceInt(Hardware(later)->sources[0], AL_SOURCE_STATE), AL_INITIAL);

    // Id 7 is unknown, and each of these prints "Sound does not exist."
    for (const char* name : {"sound_play", "sound_stop", "sound_volume", "sound_fade", "sound_pan"}) {
        console.Clear();
        CallBuiltin(name, {7.0, 0.5, 100.0});
        EXPECT_NE(Console().find("Sound does not exist."), std::string::npos) << name;
    }
}

}  // namespace
