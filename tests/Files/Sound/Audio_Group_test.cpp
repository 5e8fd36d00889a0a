// Audio groups: the table from AGRP, loading a group file on its loader
// thread with progress and asynchronous event 72, unloading through soft
// stops, and damaged group files.

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "Files/IO/LoadSave.h"
#include "Files/Support/DS_Map.h"
#include "audio_test_support.h"
#include "support/Wait.h"

using namespace AudioEngineTest;

namespace {

// Holds the loader thread after each sound until the test lets it go on.
struct LoaderGate {
    // Guards prepared and allowed. The same condition variable wakes both the loader thread and
    // the test thread.
    std::mutex mutex;
    std::condition_variable changed;
    // Sounds the loader has finished. Hook raises it, and WaitFor waits for it.
    int prepared = 0;
    // Sounds the test has released. Hook blocks while this is below prepared.
    int allowed = 0;

    // Hook takes only the group, so the gate is reached through this static pointer, which the
    // test sets before installing the hook.
    static LoaderGate* current;
    // Runs on the loader thread. It counts a prepared sound, wakes WaitFor, then blocks until
    // Allow has released at least as many sounds, so the test can inspect progress between sounds.
    static void Hook(const CAudioGroup*)
    {
        LoaderGate& g = *current;
        std::unique_lock<std::mutex> lock(g.mutex);
        ++g.prepared;
        g.changed.notify_all();
        g.changed.wait(lock, [&] { return g.allowed >= g.prepared; });
    }
    void WaitFor(int n)
    {
        std::unique_lock<std::mutex> lock(mutex);
        // Blocks the test thread until at least n sounds have been prepared. The predicate also
        // covers a notify that happened before the wait began.
        changed.wait(lock, [&] { return prepared >= n; });
    }
    void Allow(int n)
    {
        std::lock_guard<std::mutex> lock(mutex);
        allowed = n;
        changed.notify_all();
    }
};
LoaderGate* LoaderGate::current = nullptr;

// Fixture with sound 0 in group 0 and sounds 1 to 4 in group 1 (two WAV, two Ogg). Group 1's file
// is written to the bundle path before start-up so a load can read it.
class AudioGroups : public EngineTest {
protected:
    void SetUp() override
    {
        LoadSave_SetPaths(area.save.c_str(), area.bundle.c_str());
        game.AddAudioGroup("audiogroup_default");
        game.AddAudioGroup("music");
        engine.AddSound(game, "snd_base", Wav(1000));            // 0: group 0
        engine.AddSound(game, "mus_a", Wav(22050), 0, 1);        // 1..4: group 1
        engine.AddSound(game, "mus_b", Wav(500), 101, 1);
        engine.AddSound(game, "mus_c", Ogg(2000), 102, 1);
        engine.AddSound(game, "mus_d", Ogg(3000), 103, 1);
        WriteGroupFile(gdw::WriteAudioGroupFile(game.audioGroups[1]->entries));
        LoadAndStart();
        console.Clear();
    }
    // The hook is removed before Audio_Quit joins any loader still running, and the paths are
    // reset only after that join.
    void TearDown() override
    {
        AudioGroup_SetLoaderHook(nullptr);
        Audio_Quit();  // joins a loader still running
        LoadSave_SetPaths(nullptr, nullptr);
    }
    void WriteGroupFile(const std::vector<uint8_t>& bytes) { area.Write("bundle/audiogroup1.dat", bytes); }
    CAudioGroup* Group() { return AudioGroup_Get(1); }
    // Waits for the loader thread to have returned (it prepares a few tiny
    // sounds), so that the next tick sees it finished.
    void WaitForLoader()
    {
        // Polls the loader's running flag with an acquire load, so the loader's writes are visible
        // to the next tick on this thread.
        ASSERT_TRUE(RunnerTest::WaitUntil([&] { return !__atomic_load_n(&Group()->loader->running, __ATOMIC_ACQUIRE); }))
            << "the group's loader never finished";
    }
    // A load is finished only after the loader has returned and a tick has run.
    void LoadFully()
    {
        ASSERT_TRUE(AudioGroup_LoadGroup(1));
        WaitForLoader();
        Audio_Tick();
        ASSERT_TRUE(AudioGroup_IsLoaded(1));
    }
    // The map of the last posted asynchronous result, and its subtype.
    int LastPosted(int* subtype)
    {
        HTTP_REQ_CONTEXT* last = AsyncRequestList;
        if (!last) return -1;
        while (last->m_pNext) last = last->m_pNext;
        int map = -1;
        *subtype = last->m_pResult(last, last->m_pUserData, &map);
        return map;
    }

    RunnerTest::TempArea area;
};

}  // namespace

TEST_F(AudioGroups, TheTableAndGroupZero)
{
    ASSERT_EQ(AudioGroup_Count(), 2);
    EXPECT_STREQ(AudioGroup_GetName(0), "audiogroup_default");
    EXPECT_STREQ(AudioGroup_GetName(1), "music");
    EXPECT_STREQ(AudioGroup_GetName(2), "<undefined>");
    EXPECT_EQ(Group()->soundCount, 4);
    ASSERT_EQ(Group()->listFill, 4);
    // Group 1's sound list starts with sound 1, the first sound added to that group.
    EXPECT_EQ(Group()->sounds[0], Audio_ResolveSound(1));

    // Group 0 counts as always loaded: load and unload both refuse it, and its progress reads 100.
    EXPECT_FALSE(AudioGroup_LoadGroup(0));
    EXPECT_TRUE(AudioGroup_IsLoaded(0));
    EXPECT_DOUBLE_EQ(AudioGroup_GetProgress(0), 100.0);
    EXPECT_FALSE(AudioGroup_UnloadGroup(0));
    // -1, and 2 and 7 past the two groups, are refused, and their progress reads 0.
    for (int bad : {-1, 2, 7}) {
        EXPECT_FALSE(AudioGroup_LoadGroup(bad));
        EXPECT_FALSE(AudioGroup_IsLoaded(bad));
        EXPECT_DOUBLE_EQ(AudioGroup_GetProgress(bad), 0.0);
    }
    EXPECT_FALSE(AudioGroup_IsLoaded(1));
    EXPECT_DOUBLE_EQ(AudioGroup_GetProgress(1), 0.0);
    EXPECT_EQ(Audio_ResolveSound(1)->audioData, nullptr) << "not bound before its file is loaded";
    EXPECT_EQ(Audio_ResolveSound(1)->alBuffer, 0);
    EXPECT_GT(Audio_ResolveSound(0)->alBuffer, 0);
    EXPECT_EQ(Console(), "");
}

// Progress moves a quarter per sound while the loader runs; the tick after
// it ended marks the group loaded and posts event 72.  (Run under
// ThreadSanitizer with the other thread tests.)
TEST_F(AudioGroups, LoaderThreadReportsProgressThenTheEvent)
{
    LoaderGate gate;
    LoaderGate::current = &gate;
    AudioGroup_SetLoaderHook(LoaderGate::Hook);
    ASSERT_TRUE(AudioGroup_LoadGroup(1));
    // LoadGroup prints the loading line and Audio_WAVs() on the calling thread before the loader
    // thread prepares anything.
    EXPECT_EQ(Console(), "Audio group 1 -> Loading...\nAudio_WAVs()\n");
    for (int k = 1; k <= 4; ++k) {
        gate.WaitFor(k);
        // Each of the four sounds adds 25 percent to the progress.
        EXPECT_DOUBLE_EQ(AudioGroup_GetProgress(1), 25.0 * k);
        EXPECT_FALSE(AudioGroup_IsLoaded(1));
        // A tick while the loader runs leaves the state LOADING, and a second LoadGroup is
        // refused.
        Audio_Tick();  // nothing to finish while the loader runs
        EXPECT_EQ(Group()->state, AUDIO_GROUP_LOADING);
        EXPECT_FALSE(AudioGroup_LoadGroup(1)) << "already loading";
        gate.Allow(k);
    }
    WaitForLoader();
    // The loader has returned, but the state changes only when a tick sees it finished.
    EXPECT_FALSE(AudioGroup_IsLoaded(1)) << "until the next tick";
    console.Clear();
    Audio_Tick();
    EXPECT_EQ(Console(), "Audio group 1 -> Loaded\n");
    EXPECT_TRUE(AudioGroup_IsLoaded(1));
    EXPECT_DOUBLE_EQ(AudioGroup_GetProgress(1), 100.0);

    int subtype = 0;
    const int map = LastPosted(&subtype);
    EXPECT_EQ(subtype, 72);
    ASSERT_NE(DsMap_Get(map), nullptr);
    const CDS_MapNode* type = DsMap_Get(map)->FindText("type");
    ASSERT_NE(type, nullptr);
    EXPECT_STREQ(type->m_value.pRefString->m_pString, "audiogroup_load");
    EXPECT_DOUBLE_EQ(DsMap_Get(map)->FindText("group_id")->m_value.val, 1.0);

    // The group's sounds were prepared from the group file.
    const CAudioGroup* g = Group();
    for (int i = 1; i <= 4; ++i) {
        const CAudioSound* s = Audio_ResolveSound(i);
        // Each sound's data points into the group's file image, which the group keeps until it is
        // unloaded.
        EXPECT_GE(s->audioData, g->fileImage) << i;
        EXPECT_LT(s->audioData, g->fileImage + g->fileSize) << i;
    }
    EXPECT_GT(Audio_ResolveSound(1)->alBuffer, 0);
    // For Ogg sound 3, the compressed stream starts 4 bytes after the entry's data.
    EXPECT_EQ(Audio_ResolveSound(3)->compressedData, Audio_ResolveSound(3)->audioData + 4);
    EXPECT_GT(Audio_ResolveSound(4)->alBuffer, 0);
    // A successful play returns a voice id, and in these tests voice ids lie above 400000.
    EXPECT_GT(Audio_PlaySimpleSound(1, 1, 0), 400000);

    // Loaded: no second load, and the file is not read again.
    area.Write("bundle/audiogroup1.dat", std::vector<uint8_t>{});
    console.Clear();
    EXPECT_FALSE(AudioGroup_LoadGroup(1));
    EXPECT_EQ(Console(), "");
}

// Unloading soft-stops the group's voices; the data goes on the first tick
// after they have ended, and a later load binds the sounds again.
TEST_F(AudioGroups, UnloadWaitsForItsVoices)
{
    LoadFully();
    const int music = Audio_PlaySimpleSound(1, 1, 1);
    const int base = Audio_PlaySimpleSound(0, 1, 1);
    CAudioVoice* voice = Voice(music);
    ASSERT_NE(voice, nullptr);
    console.Clear();
    // Unloading starts by soft-stopping the group's playing voices; the file data stays until they
    // have ended.
    EXPECT_TRUE(AudioGroup_UnloadGroup(1));
    EXPECT_EQ(Console(), "Audio group 1 -> Unloading...\n");
    EXPECT_EQ(voice->softStop, 1);
    EXPECT_FALSE(AudioGroup_UnloadGroup(1)) << "already unloading";
    EXPECT_FALSE(AudioGroup_IsLoaded(1));
    // A load is refused while the group is unloading.
    EXPECT_FALSE(AudioGroup_LoadGroup(1));

    // The first tick only ends the voice. The file image is freed on the tick after that, which
    // prints "Unloaded".
    Audio_Tick();  // the soft stop becomes a hard stop
    EXPECT_FALSE(voice->active);
    EXPECT_EQ(Group()->state, AUDIO_GROUP_UNLOADING);
    EXPECT_NE(Group()->fileImage, nullptr);
    console.Clear();
    Audio_Tick();
    EXPECT_EQ(Console(), "Audio group 1 -> Unloaded\n");
    EXPECT_EQ(Group()->state, AUDIO_GROUP_UNLOADED);
    EXPECT_EQ(Group()->fileImage, nullptr);
    for (int i = 1; i <= 4; ++i) {
        const CAudioSound* s = Audio_ResolveSound(i);
        EXPECT_EQ(s->audioData, nullptr) << i;
        EXPECT_EQ(s->compressedData, nullptr) << i;
        EXPECT_EQ(s->decodedSamples, nullptr) << i;
    }
    // After an unload the buffer is -1, which differs from the 0 of a group never loaded.
    EXPECT_EQ(Audio_ResolveSound(1)->alBuffer, -1);
    EXPECT_TRUE(Audio_IsPlaying(base)) << "other groups play on";

    console.Clear();
    // Playing from an unloaded group gives -1 and names both the sound and the group.
    EXPECT_EQ(Audio_PlaySimpleSound(1, 1, 0), -1);
    EXPECT_EQ(Console(), "mus_a: Audio Group 1 is not loaded\n");

    LoadFully();
    EXPECT_GT(Audio_ResolveSound(1)->alBuffer, 0);
    EXPECT_GT(Audio_PlaySimpleSound(4, 1, 0), 400000);
}

TEST_F(AudioGroups, GainAndStopAllTouchOnlyTheGroup)
{
    LoadFully();
    const int music = Audio_PlaySimpleSound(1, 1, 1);
    const int base = Audio_PlaySimpleSound(0, 1, 1);
    // The group gain is written to every sound in group 1 and, with no fade, reaches the playing
    // voice's source at once. Sound 0 in group 0 keeps 1.0.
    AudioGroup_SetGain(1, 0.5f, 0);
    EXPECT_FLOAT_EQ(Audio_ResolveSound(1)->gain, 0.5f);
    EXPECT_FLOAT_EQ(Audio_ResolveSound(4)->gain, 0.5f);
    EXPECT_FLOAT_EQ(Audio_ResolveSound(0)->gain, 1.0f);
    EXPECT_FLOAT_EQ(SourceFloat(Voice(music), AL_GAIN), 0.5f);
    EXPECT_FALSE(AudioGroup_IsUnused(1));
    AudioGroup_StopAll(1);
    // StopAll soft-stops only group 1's voices; Voice already finds no voice for the stopped id.
    EXPECT_EQ(Voice(music), nullptr) << "soft-stopped";
    EXPECT_TRUE(Audio_IsPlaying(base));
    Audio_Tick();
    // The group counts as unused only after the tick has ended its soft-stopped voice. Group 0
    // still has the base sound playing.
    EXPECT_TRUE(AudioGroup_IsUnused(1));
    EXPECT_FALSE(AudioGroup_IsUnused(0));
}

// A file that cannot be used leaves the group unloaded and binds nothing.
TEST_F(AudioGroups, DamagedGroupFilesAreRefused)
{
    const std::vector<uint8_t> good = gdw::WriteAudioGroupFile(game.audioGroups[1]->entries);
    // Makes a copy of the good file with one 32-bit value overwritten at byte offset at.
    auto patched = [&](size_t at, uint32_t value) {
        std::vector<uint8_t> f = good;
        memcpy(f.data() + at, &value, 4);
        return f;
    };
    // Reads the value at byte 20, which the "entry offset outside" case treats as the first
    // entry's offset. Patching at that position changes the entry's length.
    const uint32_t firstEntry = GameData_ReadU32(good.data() + 20);
    struct Case {
        const char* what;
        std::vector<uint8_t> file;  // empty: no file at all
        const char* message;
    };
    const std::vector<Case> cases = {
        {"missing", {}, "Failed to load audiogroup1.dat\n"},
        {"chunk size 0", patched(12, 0), "Format error loading audiogroup1.dat\n"},
        {"not AUDO", patched(8, 0x4F445541 + 1), "Format error loading audiogroup1.dat\n"},
        {"chunk past the file", patched(12, uint32_t(good.size())), "Format error loading audiogroup1.dat\n"},
        {"short file", std::vector<uint8_t>(good.begin(), good.begin() + 12), "Format error loading audiogroup1.dat\n"},
        {"entry offset outside", patched(20, uint32_t(good.size() + 4)), "Format error loading audiogroup1.dat\n"},
        {"entry length too long", patched(firstEntry, uint32_t(good.size())), "Format error loading audiogroup1.dat\n"},
        {"count past the chunk", patched(16, 500), "Format error loading audiogroup1.dat\n"},
        {"fewer entries than the sounds name",
         gdw::WriteAudioGroupFile({game.audioGroups[1]->entries[0], game.audioGroups[1]->entries[1]}),
         "Format error loading audiogroup1.dat\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The file is removed before each case, so the "missing" case really has no file and each
        // damaged file is written fresh.
        std::remove((area.bundle + "/audiogroup1.dat").c_str());
        if (!c.file.empty()) WriteGroupFile(c.file);
        console.Clear();
        EXPECT_FALSE(AudioGroup_LoadGroup(1));
        EXPECT_NE(Console().find(c.message), std::string::npos) << Console();
        EXPECT_EQ(Group()->state, AUDIO_GROUP_UNLOADED);
        EXPECT_EQ(Group()->fileImage, nullptr);
        EXPECT_EQ(Audio_ResolveSound(1)->audioData, nullptr);
        EXPECT_FALSE(AudioGroup_IsLoaded(1));
    }
    // After every refusal the good file still loads, so a failed load leaves nothing in the way of
    // a later one.
    WriteGroupFile(good);
    LoadFully();
}

// Shutdown while the loader still runs joins it before anything is freed.
TEST_F(AudioGroups, QuitJoinsARunningLoaderThread)
{
    ASSERT_TRUE(AudioGroup_LoadGroup(1));
    // Audio_Quit runs while the loader may still be working. It must join the loader before it
    // frees the groups and sounds, which leaves both counts at 0. TearDown's second Audio_Quit
    // then finds nothing to free.
    Audio_Quit();
    EXPECT_EQ(AudioGroup_Count(), 0);
    EXPECT_EQ(Audio_GetSoundCount(), 0);
}
