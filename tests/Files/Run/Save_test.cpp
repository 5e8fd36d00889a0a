// Game save and load: the saved state, the load queue, loading at the next
// step without events, and saves that are refused whole (truncated, corrupt,
// another marker, another variable set) leaving the game as it was.

#include <cstring>
#include <string>

#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Code/RValue.h"
#include "Files/IO/IO_VirtualKeys.h"
#include "Files/IO/LoadSave.h"
#include "Files/Runner/Runner_CommandLine.h"
#include "Files/Runner/Runner_GameData.h"
#include "Files/Run/Run_Main.h"
#include "Files/Run/Run_RoomArray.h"
#include "Files/Run/Run_Save.h"
#include "Files/State/Shell.h"
#include "support/RunnerTestUtil.h"
#include "tests/Files/Run/collide_test_support.h"

namespace {

using CollideTest::g_recorder;

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Builds a RefString on the runner's heap with one reference, which the caller owns. m_size is the
// character count without the terminator, so "Ships: " gives 7.
RefString* Text(const char* s)
{
    RefString* r = static_cast<RefString*>(MEM_ALLOC(sizeof(RefString), false));
    r->m_pString = String_Duplicate(s);
    r->m_refCount = 1;
    r->m_size = int32_t(strlen(s));
    return r;
}

// Drops the reference the slot held, if any, before putting in a fresh string. A null slot is
// simply filled, so the caption globals can start empty.
void SetText(RefString** slot, const char* s)
{
    if (*slot) RefString_Release(*slot);
    *slot = Text(s);
}

// A running world whose state a save must capture whole: globals, captions, the current room with
// instances and a tile, a second persistent room and virtual keys. Each test saves with Play,
// scrambles with PlayOn and checks a load with ExpectPlayed, or checks with Snapshot that a
// refused load left things alone.
class GameSave : public RunWorld {
protected:
    void SetUp() override
    {
        RunWorld::SetUp();
        // The game path must name an existing file in the temp area; the working directory is set
        // from it, so save names resolve inside the area's save directory.
        game = area.Write("bundle/game.ios", std::string("FORM"));
        Runner_SetText(&GamePath, game.c_str());
        WorkingDirectory_Init(GamePath);
        Mac_ResetDirectories();

        // The box records Create, Destroy and the two Other events it handles through g_recorder,
        // so any event a load wrongly fires shows up in ExpectPlayed's zero-event check.
        type = BoxType("obj_box");
        On(type, EVENT_CREATE, 0);
        On(type, EVENT_DESTROY, 0);
        On(type, EVENT_OTHER, 4);
        On(type, EVENT_OTHER, 5);
        // The runtime room array: the current room in entry 0, entry 1 empty,
        // a persistent room kept from an earlier visit in entry 2.
        RoomArray_SetLength(3);
        // Entry 0 matches Current_Room = 0 in Play. Entry 2 holds a non-current persistent room so
        // the save must also carry rooms outside Run_Room.
        RoomArray_Set(0, room);
        kept = new CRoom();
        kept->m_persistent = true;
        RoomArray_Set(2, kept);
        // Starts every test with an empty virtual-key block, so only Play's two keys are ever
        // saved.
        IO_CommitVirtualKeys(VirtualKeyBlock{0, {}});
    }

    void TearDown() override
    {
        // The queue is cleared before the buffers are deleted, because a queued file load still
        // holds one buffer (see LiveBuffers in the queue test).
        Game_ClearLoadQueue();
        RoomArray_SetLength(0);
        room = nullptr;
        Buffer_DeleteAll();
        Run_FreeCaptions();
        Runner_SetText(&GamePath, nullptr);
        WorkingDirectory_Init(nullptr);
        Mac_ResetDirectories();
        RunWorld::TearDown();
    }

    // A game in the middle of a room.
    void Play()
    {
        // Each value here differs from the one PlayOn sets, so ExpectPlayed can only pass if the
        // load really put it back.
        g_GameHeader.gameId = 4711;
        Current_Room = 0;
        New_Room = ROOM_CHANGE_NONE;
        g_TransitionKind = 3;
        g_Score = 1250;
        g_ShowScore = false;
        g_ScoreDisplayChosen = true;
        SetText(&g_pCaptionScore, "Points: ");
        g_Lives = 3;
        g_ShowLives = true;
        SetText(&g_pCaptionLives, "Ships: ");
        g_Health = 87.5;
        g_ShowHealth = true;
        // Left null on purpose: after a load ExpectPlayed wants a non-null empty health caption,
        // so a null caption comes back as "".
        g_pCaptionHealth = nullptr;
        g_CursorSprite = 2;
        g_StepCounter = 900;
        g_DrawEnabled = false;
        *g_pGlobal->GetVarRefDirect(0) = Real(7);
        // Made first, so it is m_Active.first; ExpectPlayed finds it there by x = 100 and its
        // instance variable 1 = 99.
        hero = Make(type, 100, 50);
        *hero->GetVarRefDirect(1) = Real(99);
        Make(type, 200, 50);
        CRoomTile tile;
        room->AppendTile(tile);
        // Id 123456 lives only in the kept room and is never put in InstanceIdMap; after a load it
        // must be back in that room and still unregistered.
        CInstance* parked = new CInstance(5, 5, 123456, type, false);
        kept->InsertActiveByDepth(parked);
        VirtualKeyBlock keys{2, {}};
        // Only entry 1 is filled, and the count is 2; the load must restore both the count and
        // that entry's key 65 and right 40.
        keys.keys[1].flags = 3;
        keys.keys[1].key = 65;
        keys.keys[1].right = 40;
        IO_CommitVirtualKeys(keys);
    }

    // The game after playing on: everything differs from what Play set.
    void PlayOn()
    {
        g_Score = 0;
        g_Lives = 1;
        g_Health = 1;
        g_StepCounter = 1000;
        g_DrawEnabled = true;
        SetText(&g_pCaptionScore, "changed");
        *g_pGlobal->GetVarRefDirect(0) = Real(-1);
        hero->SetPosition(0, 0);
        // The hero is destroyed and swept from the room, so its pointer is dead and is cleared.
        // The Destroy event this records is wiped at the end, so later event checks see only what
        // a load fires.
        Command_DestroyInstance(hero);
        DeleteMarkedInstances(room);
        hero = nullptr;
        Make(type, 1, 1);
        Make(type, 2, 2);
        Make(type, 3, 3);
        IO_ClearVirtualKeys();
        g_recorder.events.clear();
    }

    int32_t SaveToBuffer(int32_t alignment = 1)
    {
        // After Game_SaveToBuffer the buffer's position is the end of the save, which the tests
        // use as its size; a load must seek back to 0 first.
        int32_t id = Buffer_Create(256, eBuffer_Grow, alignment);
        EXPECT_TRUE(Game_SaveToBuffer(id));
        return id;
    }

    // A file of the save area holding the first `length` bytes of a buffer.
    void WriteFile(const char* name, int32_t bufferId, int32_t length)
    {
        // Copies from the start of the data, not from the position. length must not pass the saved
        // size.
        IBuffer* b = Buffer_Get(bufferId);
        std::vector<uint8_t> bytes(b->m_pData, b->m_pData + length);
        area.Write(std::string("save/corvane/") + name, bytes);
    }

    // What must come back after a load of Play's state.
    void ExpectPlayed()
    {
        EXPECT_EQ(g_GameHeader.gameId, 4711);
        EXPECT_EQ(Current_Room, 0);
        EXPECT_EQ(New_Room, ROOM_CHANGE_NONE);
        EXPECT_EQ(g_TransitionKind, 3);
        EXPECT_EQ(g_Score, 1250);
        EXPECT_FALSE(g_ShowScore);
        EXPECT_TRUE(g_ScoreDisplayChosen);
        EXPECT_STREQ(g_pCaptionScore->m_pString, "Points: ");
        EXPECT_EQ(g_Lives, 3);
        EXPECT_TRUE(g_ShowLives);
        EXPECT_STREQ(g_pCaptionLives->m_pString, "Ships: ");
        EXPECT_EQ(g_Health, 87.5);
        EXPECT_TRUE(g_ShowHealth);
        ASSERT_NE(g_pCaptionHealth, nullptr);
        EXPECT_STREQ(g_pCaptionHealth->m_pString, "");
        EXPECT_EQ(g_CursorSprite, 2);
        EXPECT_EQ(g_StepCounter, 900);
        EXPECT_FALSE(g_DrawEnabled);
        EXPECT_EQ(g_pGlobal->GetVarRefDirect(0)->val, 7.0);

        // Callers set room = Run_Room first, since a load replaces the room object.
        ASSERT_NE(Run_Room, nullptr);
        EXPECT_EQ(RoomArray_Get(0), Run_Room);
        EXPECT_EQ(RoomArray_Get(1), nullptr);
        ASSERT_EQ(Run_Room->m_Active.count, 2);
        CInstance* h = Run_Room->m_Active.first;
        EXPECT_EQ(h->i_x, 100.0f);
        EXPECT_EQ(h->GetVarRefDirect(1)->val, 99.0);
        EXPECT_EQ(InstanceIdMap.Find(h->i_id), h);
        // Exactly the two current-room instances are registered; PlayOn's three new boxes must be
        // gone.
        EXPECT_EQ(InstanceIdMap.m_count, 2);
        EXPECT_EQ(Object_Get(type)->m_instances.count, 2);
        EXPECT_EQ(Run_Room->m_tileCount, 1);
        // The persistent room that was not current: restored, not registered.
        CRoom* other = RoomArray_Get(2);
        ASSERT_NE(other, nullptr);
        EXPECT_TRUE(other->m_persistent);
        ASSERT_EQ(other->m_Active.count, 1);
        EXPECT_EQ(other->m_Active.first->i_id, 123456);
        EXPECT_EQ(InstanceIdMap.Find(123456), nullptr);
        EXPECT_EQ(IO_GetVirtualKeyCount(), 2);
        EXPECT_EQ(IO_GetVirtualKeys()[1].key, 65);
        EXPECT_EQ(IO_GetVirtualKeys()[1].right, 40);
        // Play's Create events were cleared by PlayOn, so any event here came from the load.
        EXPECT_EQ(g_recorder.events.size(), 0u) << "no event runs because of a load";
    }

    // A snapshot of what a refused load must leave alone.
    struct Snapshot {
        int32_t score, lives, step, ids, listed, keys;
        double global;
        CRoom* current;
        CInstance* first;
        std::string caption;
    };
    // A null Run_Room or score caption is taken as null or "", so a snapshot can be taken whatever
    // state a failed load leaves.
    Snapshot Take() const
    {
        return {g_Score,
                g_Lives,
                g_StepCounter,
                InstanceIdMap.m_count,
                Object_Get(type)->m_instances.count,
                IO_GetVirtualKeyCount(),
                g_pGlobal->GetVarRefDirect(0)->val,
                Run_Room,
                Run_Room ? Run_Room->m_Active.first : nullptr,
                g_pCaptionScore ? g_pCaptionScore->m_pString : ""};
    }
    void ExpectUnchanged(const Snapshot& s) const
    {
        Snapshot now = Take();
        EXPECT_EQ(now.score, s.score);
        EXPECT_EQ(now.lives, s.lives);
        EXPECT_EQ(now.step, s.step);
        EXPECT_EQ(now.ids, s.ids);
        EXPECT_EQ(now.listed, s.listed);
        EXPECT_EQ(now.keys, s.keys);
        EXPECT_EQ(now.global, s.global);
        EXPECT_EQ(now.current, s.current);
        EXPECT_EQ(now.first, s.first);
        EXPECT_EQ(now.caption, s.caption);
    }

    // Counts the occupied slots of the buffer table, to show which buffers a save or load left
    // behind.
    static int32_t LiveBuffers()
    {
        int32_t n = 0;
        for (int32_t i = 0; i < g_BufferCount; ++i) n += g_ppBuffers[i] != nullptr;
        return n;
    }

    RunnerTest::TempArea area;
    std::string game;
    int type = -1;
    CRoom* kept = nullptr;
    CInstance* hero = nullptr;
};

TEST_F(GameSave, BufferRoundTripRestoresEverythingWithoutEvents)
{
    Play();
    int32_t id = SaveToBuffer();
    PlayOn();
    Buffer_Get(id)->Seek(0, 0);
    // This only queues the load. Game_LoadPending then applies it and reports true once: the score
    // is still 0 before it, and a second call finds the queue empty.
    ASSERT_TRUE(Game_LoadFromBuffer(id));
    EXPECT_EQ(g_Score, 0) << "nothing happens before the next step";
    EXPECT_TRUE(Game_LoadPending());
    room = Run_Room;
    ExpectPlayed();
    EXPECT_NE(Buffer_Get(id), nullptr) << "the caller's buffer stays";
    EXPECT_FALSE(Game_LoadPending()) << "the queue is empty again";
}

TEST_F(GameSave, AlignedBufferPadsBetweenValues)
{
    Play();
    int32_t packed = SaveToBuffer(1);
    int32_t aligned = SaveToBuffer(4);
    // With alignment 4 the same state writes more bytes, because padding goes between values; the
    // padded save still loads whole.
    EXPECT_GT(Buffer_Get(aligned)->m_Position, Buffer_Get(packed)->m_Position);
    PlayOn();
    Buffer_Get(aligned)->Seek(0, 0);
    ASSERT_TRUE(Game_LoadFromBuffer(aligned));
    EXPECT_TRUE(Game_LoadPending());
    room = Run_Room;
    ExpectPlayed();
}

TEST_F(GameSave, FileSaveAndLoadThroughTheQueue)
{
    Play();
    Game_SaveToFile("slot1.sav");
    std::vector<uint8_t> bytes = area.Read(area.saveArea + "/slot1.sav");
    ASSERT_GT(bytes.size(), 100u);
    int32_t marker;
    memcpy(&marker, bytes.data(), 4);
    // The file opens with the marker word 851, the same word that heads the virtual-key block.
    EXPECT_EQ(marker, 851);
    EXPECT_EQ(LiveBuffers(), 0) << "the save's work buffer is gone";
    PlayOn();

    RunnerTest::ConsoleCapture console;
    Game_LoadFromFile("slot1.sav");
    // A queued file load keeps its read buffer until the load runs.
    EXPECT_EQ(LiveBuffers(), 1);
    Game_LoadFromFile("slot1.sav");
    EXPECT_EQ(console.Text(), "WARNING: Load game being ignored due to load game already queued\n");
    EXPECT_EQ(LiveBuffers(), 1) << "the second file's buffer is deleted";
    int32_t other = Buffer_Create(16, eBuffer_Grow, 1);
    console.Clear();
    // A buffer load is refused with the same warning while a file load is queued, and returns
    // false.
    EXPECT_FALSE(Game_LoadFromBuffer(other));
    EXPECT_EQ(console.Text(), "WARNING: Load game being ignored due to load game already queued\n");
    Buffer_Delete(other);

    EXPECT_TRUE(Game_LoadPending());
    room = Run_Room;
    ExpectPlayed();
    EXPECT_EQ(LiveBuffers(), 0) << "the file's buffer is deleted after the load";
}

TEST_F(GameSave, LoadWarnings)
{
    RunnerTest::ConsoleCapture console;
    Game_LoadFromFile(nullptr);
    EXPECT_EQ(console.Text(), "WARNING: Game load failed, null filename passed\n");
    console.Clear();
    Game_LoadFromFile("missing.sav");
    // The message carries an empty name where a path would go, since the name resolved to no file.
    EXPECT_EQ(console.Text(), "WARNING: Game load failed,  not found\n") << "no path: found nowhere";
    console.Clear();
    EXPECT_FALSE(Game_LoadFromBuffer(99));
    EXPECT_EQ(console.Text(), "WARNING: No buffer available for 99\n");
    EXPECT_FALSE(Game_LoadPending());
    EXPECT_FALSE(Game_SaveToBuffer(99));

    // A buffer deleted after it was queued is not read.
    int32_t id = Buffer_Create(64, eBuffer_Grow, 1);
    ASSERT_TRUE(Game_SaveToBuffer(id));
    ASSERT_TRUE(Game_LoadFromBuffer(id));
    Buffer_Delete(id);
    console.Clear();
    // The queue holds a buffer id, not the data, so deleting the buffer makes the pending load
    // fail with the warning for that id.
    EXPECT_FALSE(Game_LoadPending());
    EXPECT_EQ(console.Text(), "WARNING: No buffer available for " + std::to_string(id) + "\n");
}

TEST_F(GameSave, TruncatedSavesAreRefusedWhole)
{
    Play();
    int32_t id = SaveToBuffer();
    int32_t size = Buffer_Get(id)->m_Position;
    PlayOn();
    Snapshot before = Take();
    // Cuts everywhere: in the values, the globals, the rooms and instances,
    // and in the virtual-key block at the end.
    std::vector<int32_t> cuts = {0, 3, 4, 20, 40, 60, 70, 90};
    // Cuts every 37 bytes from 100 up to the size, plus the last byte, so every part of the save
    // is cut somewhere.
    for (int32_t cut = 100; cut < size; cut += 37) cuts.push_back(cut);
    cuts.push_back(size - 1);
    for (int32_t cut : cuts) {
        SCOPED_TRACE(cut);
        WriteFile("cut.sav", id, cut);
        RunnerTest::ConsoleCapture console;
        Game_LoadFromFile("cut.sav");
        EXPECT_FALSE(Game_LoadPending());
        EXPECT_EQ(console.Text(), "WARNING: Game load failed, corrupt save data\n");
        ExpectUnchanged(before);
        // The failed file load deleted its own buffer; only the saved state's buffer is left.
        EXPECT_EQ(LiveBuffers(), 1) << "only the saved state's buffer";
    }
    // The whole file loads.
    WriteFile("cut.sav", id, size);
    Game_LoadFromFile("cut.sav");
    EXPECT_TRUE(Game_LoadPending());
    room = Run_Room;
    ExpectPlayed();
}

TEST_F(GameSave, CorruptPartsAreRefusedWhole)
{
    Play();
    int32_t id = SaveToBuffer();
    IBuffer* saved = Buffer_Get(id);
    int32_t size = saved->m_Position;
    PlayOn();
    Snapshot before = Take();

    // Values 1 to 18 take 8 words, "Points: ", 2 words, "Ships: ", a double,
    // a word, "" and 3 words; then the globals' slot count.
    const int32_t globals = 8 * 4 + 9 + 2 * 4 + 8 + 8 + 4 + 1 + 3 * 4;
    int32_t slots;
    memcpy(&slots, saved->m_pData + globals, 4);
    ASSERT_EQ(slots, kGlobalSlots);
    // The key block is the last 96 bytes: marker and count (8), then Play's two entries of 2*2 +
    // 10*4 = 44 bytes each.
    const int32_t virtualKeys = size - (8 + 2 * (2 * 2 + 10 * 4));
    int32_t keyMarker;
    memcpy(&keyMarker, saved->m_pData + virtualKeys, 4);
    ASSERT_EQ(keyMarker, 851);
    // The first global is a real (kind word and double), the second's kind
    // word follows.
    struct Case {
        const char* name;
        int32_t offset, value;
        const char* message;
    };
    const Case cases[] = {
        {"virtual-key marker", virtualKeys, 850, "WARNING: Game load failed, corrupt save data\n"},
        {"virtual-key count", virtualKeys + 4, 129, "WARNING: Game load failed, corrupt save data\n"},
        {"global value kind", globals + 4 + 12, 0x7777, "WARNING: Game load failed, corrupt save data\n"},
        {"another marker", 0, 852, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int32_t copy = Buffer_Create(size, eBuffer_Grow, 1);
        IBuffer* b = Buffer_Get(copy);
        memcpy(b->m_pData, saved->m_pData, size_t(size));
        memcpy(b->m_pData + c.offset, &c.value, 4);
        RunnerTest::ConsoleCapture console;
        // Queueing succeeds; the refusal comes when Game_LoadPending reads the copy.
        ASSERT_TRUE(Game_LoadFromBuffer(copy));
        EXPECT_FALSE(Game_LoadPending());
        EXPECT_EQ(console.Text(), c.message);
        ExpectUnchanged(before);
        Buffer_Delete(copy);
    }

    // Another variable set: the globals' own report, nothing else.
    int32_t copy = Buffer_Create(size, eBuffer_Grow, 1);
    IBuffer* b = Buffer_Get(copy);
    memcpy(b->m_pData, saved->m_pData, size_t(size));
    // One slot more than the game has: a save made with another variable set.
    int32_t more = kGlobalSlots + 1;
    memcpy(b->m_pData + globals, &more, 4);
    ASSERT_TRUE(Game_LoadFromBuffer(copy));
    // The globals' own report is printed during Game_LoadPending; it must not end the game or
    // start a room change, and the corrupt-data warning must not follow it.
    std::string text = Capture([] {
        EXPECT_FALSE(Game_LoadPending());
        // A save of another game version is refused, and the game goes on.
        EXPECT_FALSE(g_ErrorEnding) << "the report is not fatal";
        EXPECT_EQ(New_Room, -1) << "no end of the game is pending";
    });
    EXPECT_TRUE(Contains(text, "Save game format has changed")) << text;
    EXPECT_FALSE(Contains(text, "corrupt save data")) << text;
    ExpectUnchanged(before);
}

TEST_F(GameSave, ReadStateTakesTheRunWideValuesOnly)
{
    Play();
    int32_t id = SaveToBuffer();
    g_Score = 5;
    g_Lives = 9;
    IBuffer* b = Buffer_Get(id);
    b->Seek(0, 0);
    // Game_ReadState reads from the current position, so the buffer is rewound. It restores
    // run-wide values such as score and lives, and on a wrong leading marker returns false and
    // leaves them as they were.
    EXPECT_TRUE(Game_ReadState(b));
    EXPECT_EQ(g_Score, 1250);
    EXPECT_EQ(g_Lives, 3);
    int32_t other = 850;
    memcpy(b->m_pData, &other, 4);
    b->Seek(0, 0);
    g_Score = 5;
    EXPECT_FALSE(Game_ReadState(b));
    EXPECT_EQ(g_Score, 5);
}

}  // namespace
