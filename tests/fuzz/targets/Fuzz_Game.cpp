// The game data file, saved games and -playback recordings.

#include <cstring>
#include <vector>

#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Main.h"
#include "Files/IO/IO_Input.h"
#include "Files/Run/Run_Save.h"
#include "Files/Runner/Runner_CommandLine.h"
#include "Files/Runner/Runner_GameData.h"
#include "Files/State/Runner_Globals.h"
#include "Files/Runner/Runner_Main.h"
#include "Platform/MemoryManager.h"
#include "support/RunHarness.h"
#include "support/RunnerTestUtil.h"
#include "support/TestGame.h"
#include "tests/fuzz/FuzzTargets.h"
#include "tests/fuzz/targets/FuzzSupport.h"

// Both walks of the loader over the bytes, with the test game's compiled
// code linked (as the loader tests do), and everything freed again: the
// runner loads its game once per process, so the loads of many inputs must
// not pile up in one.
int Fuzz_GameData(const uint8_t* data, size_t size)
{
    static bool ready = false;
    if (!ready) {
        ready = true;
        Fuzz::InitRunner();
    }
    RunnerTest::Load(std::vector<uint8_t>(data, data + size));
    RunnerTest::Unload();
    g_Headless = true;
    g_ShowErrors = false;
    g_ErrorEnding = false;
    return 0;
}

namespace {
// A running game: an object with a step event, two of its instances in the
// first room, a second persistent room; started and ticked twice.
RunTest::RunHarness& SaveGameRun()
{
    static RunTest::RunHarness* h = nullptr;
    if (!h) {
        h = new RunTest::RunHarness();
        // The harness lives as long as the process; its folder goes at the end.
        const std::string& bundle = h->BundleDir();
        Fuzz::RemoveAtEnd(bundle.substr(0, bundle.rfind('/')));
        int32_t step = h->Code("step");
        int32_t object = h->AddObject(gdw::Object("obj_box").On(gdw::kEvStep, 0, step));
        gdw::Room first("rm_first");
        first.instances.push_back({.x = 10, .y = 20, .object = object, .id = 100001});
        first.instances.push_back({.x = 30, .y = 40, .object = object, .id = 100002});
        h->AddRoom(first);
        gdw::Room second("rm_second");
        second.persistent = true;
        h->AddRoom(second);
        h->SetRecording(false);
        if (!h->Start({"-headless"})) abort();
        h->Tick(2);
    }
    return *h;
}
}  // namespace

// game_load_buffer of the bytes, carried out as the next step does, and one
// more step on whatever was loaded.
int Fuzz_SaveGame(const uint8_t* data, size_t size)
{
    RunTest::RunHarness& h = SaveGameRun();
    int32_t id = Buffer_Create(int32_t(size ? size : 1), 1 /* grow */, 1);
    IBuffer* buffer = Buffer_Get(id);
    if (buffer && size) {
        memcpy(buffer->m_pData, data, size);
    }
    if (buffer) buffer->m_UsedSize = int32_t(size);
    if (Game_LoadFromBuffer(id)) Game_LoadPending();
    Game_ClearLoadQueue();
    Buffer_Delete(id);
    h.Tick(1);
    h.ClearConsole();
    h.ClearEvents();
    return 0;
}

// The bytes as a -playback file: every frame it holds, and two past its end.
int Fuzz_Playback(const uint8_t* data, size_t size)
{
    Fuzz::InitRunner();
    std::string path = Fuzz::WriteSaveFile("fuzz.rec", data, size);
    g_PlaybackInput = true;
    g_RecordInput = false;
    Runner_SetText(&g_InputFileName, path.c_str());
    IO_Init();
    for (size_t frame = 0; frame < size / IO_INPUT_FRAME_SIZE + 2; ++frame) {
        IO_Update();
        IO_GetKeyboardString();
    }
    IO_Shutdown();
    g_PlaybackInput = false;
    Runner_SetText(&g_InputFileName, nullptr);
    return 0;
}

namespace Fuzz {
std::vector<uint8_t> SaveGameSeed()
{
    SaveGameRun();
    int32_t id = Buffer_Create(64, 1 /* grow */, 1);
    Game_SaveToBuffer(id);
    IBuffer* buffer = Buffer_Get(id);
    std::vector<uint8_t> bytes(buffer->m_pData, buffer->m_pData + buffer->m_UsedSize);
    Buffer_Delete(id);
    return bytes;
}

std::vector<uint8_t> SaveGameSeedWithInstances(int extra)
{
    SaveGameRun();
    std::vector<double> made;
    for (int i = 0; i < extra; ++i)
        made.push_back(CallReal("instance_create", {Real(10 + i % 100), Real(20 + i / 100), Real(0)}));
    std::vector<uint8_t> bytes = SaveGameSeed();
    for (double id : made) Do("instance_destroy", {Real(id), Real(0)});
    return bytes;
}

std::vector<uint8_t> SaveGameSeedOfAnotherVersion()
{
    std::vector<uint8_t> bytes = SaveGameSeed();
    // Past the run-wide values (eight s32, a string, two s32, a string, an
    // f64 and an s32, a string, three s32) lies the globals' slot count.
    size_t at = 32;
    auto skipString = [&] {
        while (at < bytes.size() && bytes[at] != 0) ++at;
        ++at;
    };
    skipString();
    at += 8;
    skipString();
    at += 12;
    skipString();
    at += 12;
    if (at + 4 > bytes.size()) abort();
    int32_t count;
    memcpy(&count, &bytes[at], 4);
    ++count;
    memcpy(&bytes[at], &count, 4);
    return bytes;
}
}  // namespace Fuzz
