#include "Files/Run/Run_Save.h"

#include <cstring>
#include <vector>

#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Code/Code_Error.h"
#include "Files/Buffer/Buffer_Record.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Console.h"
#include "Files/Code/RValue.h"
#include "Files/Code/RValue_Convert.h"
#include "Files/IO/IO_VirtualKeys.h"
#include "Files/IO/LoadSave.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Object_Class.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Draw.h"
#include "Files/Room/Room_RTree.h"
#include "Files/State/Run_Globals.h"
#include "Files/Run/Run_RoomArray.h"
#include "Files/State/Runner_Globals.h"
#include "Files/Variable/Variable_Access.h"
#include "Platform/MemoryManager.h"

namespace {

constexpr int32_t kSaveMarker = 851;
constexpr int32_t kFileBufferSize = 131072;
constexpr size_t kSavePathMax = 1024;

// The queued load: the id of the buffer Game_LoadPending will read (-1
// none), and the id of the buffer Game_LoadFromFile made for it (-1 none).
// A load counts as queued while the file buffer's id is set.
//
// Mended: the queue held the buffer itself, so a game that deleted its
// buffer after game_load_buffer made the next step read freed memory.  The
// id is kept and looked up when the load runs.
int32_t g_queuedBufferId = -1;
int32_t g_queuedFileBufferId = -1;

// --- Typed values -------------------------------------------------------------------------------

// The text of a counted text (null for none; written as an empty text).
const char* TextOf(const RefString* text) { return text ? text->m_pString : nullptr; }

// The slot's text becomes a new counted text owning `text` (a memory-manager
// block).
void ReplaceText(RefString** slot, char* text)
{
    RefString* old = *slot;
    *slot = RefString_Taking(text, text ? strlen(text) : 0);
    if (old) RefString_Release(old);
}

// --- Values 1 to 18 ----------------------------------------------------------------------------

struct RunValues {
    int32_t gameId, currentRoom, newRoom, transitionKind, score;
    bool showScore, scoreDisplayChosen;
    char* captionScore = nullptr;
    int32_t lives;
    bool showLives;
    char* captionLives = nullptr;
    double health;
    bool showHealth;
    char* captionHealth = nullptr;
    int32_t cursorSprite, stepCounter;
    bool drawEnabled;

    void FreeTexts()
    {
        MEM_FREE(captionScore);
        MEM_FREE(captionLives);
        MEM_FREE(captionHealth);
        captionScore = captionLives = captionHealth = nullptr;
    }
};

enum class ReadResult { Ok, WrongMarker, Corrupt };

// Values 1 to 18 into `out`; the texts are owned by `out` afterwards (freed
// by the caller in every case).
ReadResult ParseValues(IBuffer* b, RunValues* out)
{
    BufferRecordReader r{b};
    int32_t marker = r.S32();
    if (!r.ok) return ReadResult::Corrupt;
    if (marker != kSaveMarker) return ReadResult::WrongMarker;
    out->gameId = r.S32();
    out->currentRoom = r.S32();
    out->newRoom = r.S32();
    out->transitionKind = r.S32();
    out->score = r.S32();
    out->showScore = r.Bool();
    out->scoreDisplayChosen = r.Bool();
    out->captionScore = r.Text();
    out->lives = r.S32();
    out->showLives = r.Bool();
    out->captionLives = r.Text();
    out->health = r.F64();
    out->showHealth = r.Bool();
    out->captionHealth = r.Text();
    out->cursorSprite = r.S32();
    out->stepCounter = r.S32();
    out->drawEnabled = r.Bool();
    return r.ok ? ReadResult::Ok : ReadResult::Corrupt;
}

void CommitValues(RunValues& v)
{
    g_GameHeader.gameId = v.gameId;
    Current_Room = v.currentRoom;
    New_Room = v.newRoom;
    g_TransitionKind = v.transitionKind;
    g_Score = v.score;
    g_ShowScore = v.showScore;
    g_ScoreDisplayChosen = v.scoreDisplayChosen;
    ReplaceText(&g_pCaptionScore, v.captionScore);
    g_Lives = v.lives;
    g_ShowLives = v.showLives;
    ReplaceText(&g_pCaptionLives, v.captionLives);
    g_Health = v.health;
    g_ShowHealth = v.showHealth;
    ReplaceText(&g_pCaptionHealth, v.captionHealth);
    g_CursorSprite = v.cursorSprite;
    g_StepCounter = v.stepCounter;
    g_DrawEnabled = v.drawEnabled;
    v.captionScore = v.captionLives = v.captionHealth = nullptr;
}

// --- The staged state ---------------------------------------------------------------------------

struct StagedState {
    RunValues values;
    GlobalSaveBlock* globals = nullptr;
    int32_t lastInstanceId = 0;
    int32_t lastTileId = 0;
    std::vector<CRoom*> rooms;
    VirtualKeyBlock* keys = nullptr;

    ~StagedState()
    {
        values.FreeTexts();
        Variable_Global_DiscardSave(globals);
        for (CRoom* room : rooms) {
            if (!room) continue;
            room->Free();
            delete room;
        }
        delete keys;
    }
};

enum class LoadResult { Ok, Ignored, Corrupt };

LoadResult ParseState(IBuffer* b, StagedState* s)
{
    ReadResult values = ParseValues(b, &s->values);
    if (values == ReadResult::WrongMarker) return LoadResult::Ignored;
    if (values == ReadResult::Corrupt) return LoadResult::Corrupt;

    bool formatMatches = true;
    s->globals = Variable_Global_ParseSave(b, &formatMatches);
    if (!s->globals) return formatMatches ? LoadResult::Corrupt : LoadResult::Ignored;

    BufferRecordReader r{b};
    int32_t count = r.S32();
    s->lastInstanceId = r.S32();
    s->lastTileId = r.S32();
    if (!r.ok) return LoadResult::Corrupt;
    // Every entry takes at least its 4-byte flag.
    if (count < 0 || int64_t(count) * 4 > int64_t(b->m_Size) - b->m_Position) return LoadResult::Corrupt;
    s->rooms.assign(size_t(count), nullptr);
    // Reading tiles steps the last tile id; the saved value is what counts.
    int32_t tileId = Room_GetLastTileId();
    for (int32_t i = 0; i < count; ++i) {
        int32_t present = r.S32();
        if (!r.ok) break;
        if (present == 0) continue;
        CRoom* room = new CRoom();
        s->rooms[size_t(i)] = room;
        if (!room->Deserialise(b, false)) {
            r.ok = false;
            break;
        }
    }
    Room_SetLastTileId(tileId);
    if (!r.ok) return LoadResult::Corrupt;

    s->keys = new VirtualKeyBlock;
    if (!IO_ParseVirtualKeys(b, s->keys)) return LoadResult::Corrupt;
    return LoadResult::Ok;
}

void CommitState(StagedState* s)
{
    CommitValues(s->values);
    Variable_Global_CommitSave(s->globals);
    s->globals = nullptr;

    // Every instance of the running game goes.  The tree is dropped first and
    // rebuilt once at the end rather than losing its entries one by one.
    if (g_RTreeMode) RTree_Free();
    if (CRoom* room = Run_Room) {
        room->FreeActiveList();
        room->FreeDeactivatedList();
    }
    Object_ClearAllInstanceLists();
    Instance_FreeAll();

    // The runtime rooms are replaced by the loaded ones.
    RoomArray_SetLength(0);
    Run_Room = nullptr;
    RoomArray_SetLength(int32_t(s->rooms.size()));
    for (size_t i = 0; i < s->rooms.size(); ++i) RoomArray_Set(int32_t(i), s->rooms[i]);
    s->rooms.clear();
    Room_SetLastInstanceId(s->lastInstanceId);
    Room_SetLastTileId(s->lastTileId);

    // Current_Room is the saved one even when its entry holds no room (the
    // old current room, destroyed above, cleared it).
    Current_Room = s->values.currentRoom;
    Run_Room = RoomArray_Get(Current_Room);
    Room_ApplyDisplaySize();
    if (Run_Room) Run_Room->RegisterLoadedInstances();
    if (g_RTreeMode) RTree_Rebuild();

    IO_CommitVirtualKeys(*s->keys);
}

void DeleteQueuedFileBuffer()
{
    if (g_queuedFileBufferId == -1) return;
    Buffer_Delete(g_queuedFileBufferId);
    g_queuedFileBufferId = -1;
}

}  // namespace

// --- Saving ---------------------------------------------------------------------------------------

void Game_WriteState(IBuffer* b)
{
    BufferRecordWriter w{b};
    w.S32(kSaveMarker);
    w.S32(g_GameHeader.gameId);
    w.S32(Current_Room);
    w.S32(New_Room);
    w.S32(g_TransitionKind);
    w.S32(g_Score);
    w.S32(g_ShowScore ? 1 : 0);
    w.S32(g_ScoreDisplayChosen ? 1 : 0);
    w.Text(TextOf(g_pCaptionScore));
    w.S32(g_Lives);
    w.S32(g_ShowLives ? 1 : 0);
    w.Text(TextOf(g_pCaptionLives));
    w.F64(g_Health);
    w.S32(g_ShowHealth ? 1 : 0);
    w.Text(TextOf(g_pCaptionHealth));
    w.S32(g_CursorSprite);
    w.S32(g_StepCounter);
    w.S32(g_DrawEnabled ? 1 : 0);
    Variable_Global_Save(b);
    int32_t count = RoomArray_GetLength();
    w.S32(count);
    w.S32(Room_GetLastInstanceId());
    w.S32(Room_GetLastTileId());
    for (int32_t i = 0; i < count; ++i) {
        CRoom* room = RoomArray_Get(i);
        w.S32(room ? 1 : 0);
        if (room) room->Serialise(b);
    }
    IO_SaveVirtualKeys(b);
}

bool Game_SaveToBuffer(int32_t bufferId)
{
    IBuffer* b = Buffer_Get(bufferId);
    if (!b) return false;
    Game_WriteState(b);
    return true;
}

void Game_SaveToFile(const char* name)
{
    int32_t id = Buffer_Create(kFileBufferSize, eBuffer_Grow, 1);
    IBuffer* b = Buffer_Get(id);
    if (!b) return;
    Game_WriteState(b);
    char path[kSavePathMax];
    LoadSave_MapToSaveArea(path, sizeof path, name);
    bool written = false;
    if (path[0]) {
        File_CreateParentDirectories(path);
        written = LoadSave_WriteFile(path, b->m_pData, b->m_Position);
    }
    if (!written) Error_SaveFailed("Could not write saved game %s", name ? name : "");
    Buffer_Delete(id);
}

// --- Loading --------------------------------------------------------------------------------------

bool Game_LoadQueued() { return g_queuedBufferId != -1 || g_queuedFileBufferId != -1; }

bool Game_LoadFromBuffer(int32_t bufferId)
{
    if (g_queuedFileBufferId != -1) {
        gMainConsole->Output("WARNING: Load game being ignored due to load game already queued\n");
        return false;
    }
    IBuffer* b = Buffer_Get(bufferId);
    if (!b) {
        gMainConsole->Output("WARNING: No buffer available for %d\n", bufferId);
        return false;
    }
    g_queuedBufferId = bufferId;
    return true;
}

void Game_LoadFromFile(const char* name)
{
    if (!name) {
        gMainConsole->Output("WARNING: Game load failed, null filename passed\n");
        return;
    }
    char path[kSavePathMax] = "";
    if (LoadSave_SaveFileExists(name))
        LoadSave_MapToSaveArea(path, sizeof path, name);
    else if (LoadSave_BundleFileExists(name))
        LoadSave_MapToBundle(path, sizeof path, name);
    LoadSaveFile* f = path[0] ? LoadSave_fopen(path, "rb") : nullptr;
    if (!f) {
        gMainConsole->Output("WARNING: Game load failed, %s not found\n", path);
        return;
    }
    int used = 0;
    const uint8_t* data = LoadSave_fdata(f, &used);
    int32_t id = Buffer_Create(used, eBuffer_Grow, 1);
    IBuffer* b = Buffer_Get(id);
    if (b && used > 0) {
        memcpy(b->m_pData, data, size_t(used));
        b->m_UsedSize = used;
    }
    LoadSave_fclose(f);

    if (g_queuedFileBufferId != -1) {
        gMainConsole->Output("WARNING: Load game being ignored due to load game already queued\n");
        Buffer_Delete(id);
        return;
    }
    if (!b) {
        gMainConsole->Output("WARNING: No buffer available for %d\n", id);
        return;
    }
    g_queuedBufferId = id;
    g_queuedFileBufferId = id;
}

bool Game_ReadState(IBuffer* buffer)
{
    RunValues values;
    bool ok = ParseValues(buffer, &values) == ReadResult::Ok;
    if (ok) CommitValues(values);
    values.FreeTexts();
    return ok;
}

bool Game_LoadPending()
{
    if (g_queuedBufferId == -1) return false;
    int32_t id = g_queuedBufferId;
    g_queuedBufferId = -1;
    IBuffer* b = Buffer_Get(id);
    if (!b) {
        gMainConsole->Output("WARNING: No buffer available for %d\n", id);
        DeleteQueuedFileBuffer();
        return false;
    }

    // The whole state is read into staging first and the running game is
    // changed only when every part of it is valid: a truncated or damaged
    // save (a bad count, room or instance record, or virtual-key block) must
    // not leave the game with its rooms and instances half replaced.
    bool loaded = false;
    {
        StagedState staged;
        LoadResult result = ParseState(b, &staged);
        if (result == LoadResult::Ok) {
            CommitState(&staged);
            loaded = true;
        } else if (result == LoadResult::Corrupt) {
            gMainConsole->Output("WARNING: Game load failed, corrupt save data\n");
        }
    }
    DeleteQueuedFileBuffer();
    return loaded;
}

void Game_ClearLoadQueue()
{
    g_queuedBufferId = -1;
    DeleteQueuedFileBuffer();
}
