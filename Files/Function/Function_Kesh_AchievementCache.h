#pragma once
// The achievement cache: achievement and score posts that an online
// achievement service has not yet taken, kept in posting order, stored in
// the save area and retried from the per-step tick.
//
// The file is named by the platform user name followed by
// "achievementcache.dat" ("playerachievementcache.dat" here) and holds the
// entries from head to tail, each as one record of n + 9 bytes:
//   u32 kind (little-endian), the n name bytes and a 0, the 4 value bytes.
// Kinds: 1 an achievement post (the value is handed over as a 32-bit word),
// 2 or 3 a score post (the value as a 32-bit float); an entry of any other
// kind is dropped when its turn comes.
//
// Posting (only while achievements are available, which this platform never
// reports): state 0 idle takes the head and posts it (state 1); the platform
// layer reports delivered (2: the entry goes) or failed (3: the entry moves
// to the tail and posting waits 600 steps, state 4).  The list holds at most
// 2049 entries (an entry is added only while at most 2048 are held).

#include <cstdint>

struct AchievementCacheEntry {
    AchievementCacheEntry* next;
    AchievementCacheEntry* previous;
    int32_t kind;
    uint8_t value[4];
    char* name;  // in the same allocation, directly after the entry
};

constexpr int ACHIEVEMENT_CACHE_LIMIT = 2048;
constexpr int ACHIEVEMENT_CACHE_WAIT = 600;

enum AchievementCacheState {
    ACHIEVEMENT_STATE_IDLE = 0,
    ACHIEVEMENT_STATE_POSTING = 1,
    ACHIEVEMENT_STATE_POSTED = 2,
    ACHIEVEMENT_STATE_FAILED = 3,
    ACHIEVEMENT_STATE_WAITING = 4,
};

// Creates the cache mutex ("comsachievementcache") when missing and empties
// the list (Kesh_Functions_Init).
void AchievementCache_Init();
// Reads the file into the list, only when the list is empty and there is a
// user name.  Records are appended until the data ends, then the list is
// saved; a record cut short by the end of the file is dropped, the whole
// records before it are kept (and the file is rewritten with them).
void AchievementCache_Load();
// Writes the list as the whole file; an empty list writes nothing.
void AchievementCache_Save();
// Appends an entry at the tail (dropped silently while more than 2048 are
// held) and saves.  LoadAndAdd loads the file first.
void AchievementCache_Add(int32_t kind, const char* name, const void* value4);
void AchievementCache_LoadAndAdd(int32_t kind, const char* name, const void* value4);
void AchievementCache_SetState(int state);
int AchievementCache_GetState();
void AchievementCache_SetAvailable(bool available);
bool AchievementCache_IsAvailable();
// One step of the posting machine (Kesh_Functions_Tick).
void AchievementCache_Process();

// List operations: unlink (count down), link at the tail (count up), and
// unlink + free + save.  When the list becomes empty the file is removed, so
// that delivered posts are not posted again by the next run.
void AchievementCache_Unlink(AchievementCacheEntry* entry);
void AchievementCache_Append(AchievementCacheEntry* entry);
void AchievementCache_Remove(AchievementCacheEntry* entry);
// Read a little-endian word or a 0-terminated text at *position and move
// past it; false (position unchanged) when it does not lie wholly inside the
// `length` bytes of data.
bool AchievementCache_ReadInt32(const uint8_t* data, int length, int* position, int32_t* out);
bool AchievementCache_ReadString(const uint8_t* data, int length, int* position, const char** out);

// The list, for the platform layer and tests.
AchievementCacheEntry* AchievementCache_GetHead();
int AchievementCache_GetCount();
AchievementCacheEntry* AchievementCache_GetCurrent();
// The file name ("" when there is no user name).
const char* AchievementCache_FileName();
// Frees every entry and resets the machine (state 0, no current entry, not
// available); the file is left as it is.
void AchievementCache_FreeAll();
