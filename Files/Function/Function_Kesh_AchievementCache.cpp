/*
 * Keeps queued achievement and score posts in a doubly linked list of single-allocation entries,
 * mirrors the list into a save file, and hands entries one at a time to the platform hooks. Load
 * fills an empty list from the file, and Add and LoadAndAdd append an entry and rewrite the file.
 * Process runs once per step and drives a small state machine; the delivered and failed outcomes
 * arrive from outside through SetState. Head, tail, count, current entry, state and countdown are
 * file-wide and shared by every function here. Remove clears the current entry when it frees it,
 * so Process does not keep a freed pointer.
 */
#include "Files/Function/Function_Kesh_AchievementCache.h"

#include <cstdio>
#include <cstring>

#include "Files/Function/Function_Kesh.h"
#include "Files/IO/LoadSave.h"
#include "Files/State/Shell.h"
#include "Platform/MemoryManager.h"
#include "Platform/Mutex.h"

namespace {

AchievementCacheEntry* g_head = nullptr;
AchievementCacheEntry* g_tail = nullptr;
int g_count = 0;
bool g_available = false;
int g_state = ACHIEVEMENT_STATE_IDLE;
AchievementCacheEntry* g_current = nullptr;
int g_countdown = 0;
Mutex* g_mutex = nullptr;
char g_fileName[256];

Mutex& CacheMutex()
{
    // Created on first use, so Process can lock even if Init has not run.
    if (!g_mutex) g_mutex = new Mutex("comsachievementcache");
    return *g_mutex;
}

AchievementCacheEntry* NewEntry(int32_t kind, const char* name, const void* value4)
{
    size_t n = name ? strlen(name) : 0;
    // One allocation holds the entry and its name text, so a single MEM_FREE releases both; a name
    // "abc" asks for sizeof(AchievementCacheEntry) + 4 bytes. The links are left for Append to
    // set, and a null name becomes the empty text.
    auto* e = static_cast<AchievementCacheEntry*>(MEM_ALLOC(sizeof(AchievementCacheEntry) + n + 1, true));
    e->kind = kind;
    // The value is kept as raw bytes; Process reads them as a word or as a float, depending on the
    // kind.
    memcpy(e->value, value4, 4);
    e->name = reinterpret_cast<char*>(e + 1);
    if (n) memcpy(e->name, name, n);
    e->name[n] = '\0';
    return e;
}

// Bytes the entry takes in the file: 4 for the kind, the name, its 0, and 4 for the value, so
// "abc" gives 12.
size_t RecordSize(const AchievementCacheEntry* e) { return strlen(e->name) + 9; }

void PutU32(uint8_t* p, uint32_t v)
{
    // Little-endian whatever the host byte order, matching ReadInt32.
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

}  // namespace

const char* AchievementCache_FileName()
{
    // The name lives in one static buffer that each call overwrites; snprintf cuts it to 255
    // characters.
    const char* user = Mac_GetUserName();
    if (!user) return "";
    snprintf(g_fileName, sizeof g_fileName, "%s%s", user, "achievementcache.dat");
    return g_fileName;
}

void AchievementCache_Init()
{
    // Creates the mutex before any Process step, then empties the list without touching the file.
    CacheMutex();
    AchievementCache_FreeAll();
}

bool AchievementCache_ReadInt32(const uint8_t* data, int length, int* position, int32_t* out)
{
    int at = *position;
    // With 10 bytes of data, positions 0 to 6 are accepted (position 6 reads bytes 6 to 9) and
    // position 7 is refused.
    if (at < 0 || at > length - 4) return false;
    *out = int32_t(uint32_t(data[at]) | uint32_t(data[at + 1]) << 8 | uint32_t(data[at + 2]) << 16 |
                   uint32_t(data[at + 3]) << 24);
    *position = at + 4;
    return true;
}

bool AchievementCache_ReadString(const uint8_t* data, int length, int* position, const char** out)
{
    int at = *position;
    if (at < 0 || at >= length) return false;
    // Only the bytes before length are searched, so a name without its 0 fails instead of running
    // past the data; on success the position lands just after the 0.
    const void* end = memchr(data + at, 0, size_t(length - at));
    if (!end) return false;
    *out = reinterpret_cast<const char*>(data + at);
    *position = int(static_cast<const uint8_t*>(end) - data) + 1;
    return true;
}

void AchievementCache_Load()
{
    // A non-empty list means the file was already read or entries were added this run, so reading
    // again would duplicate them.
    if (g_count > 0 || !Mac_GetUserName()) return;
    int length = 0;
    auto* data = static_cast<uint8_t*>(LoadSave_ReadSaveFile(AchievementCache_FileName(), &length));
    if (!data) return;
    int position = 0;
    bool loaded = false;
    while (position < length) {
        // Only whole records are taken: a record cut short by the end of the
        // data ends the reading (nothing past the data is ever read).
        int32_t kind = 0, value = 0;
        const char* name = nullptr;
        if (!AchievementCache_ReadInt32(data, length, &position, &kind) ||
            !AchievementCache_ReadString(data, length, &position, &name) ||
            !AchievementCache_ReadInt32(data, length, &position, &value))
            break;
        // Records past the limit are still read, so the loop moves through the data, but they are
        // not kept; the test allows one entry beyond 2048.
        if (g_count <= ACHIEVEMENT_CACHE_LIMIT) {
            uint8_t bytes[4];
            // Writing the word back little-endian restores the file's own 4 bytes, so the value
            // comes through a load and save unchanged.
            PutU32(bytes, uint32_t(value));
            AchievementCache_Append(NewEntry(kind, name, bytes));
            loaded = true;
        }
    }
    MEM_FREE(data);
    // One save after the whole file: the file ends as the list (saving after
    // every record gives the same file, but rewrites a large cache
    // thousands of times at start-up).
    if (loaded) AchievementCache_Save();
}

void AchievementCache_Save()
{
    size_t total = 0;
    for (AchievementCacheEntry* e = g_head; e; e = e->next) total += RecordSize(e);
    // The size pass runs first, so an empty list (total 0) writes nothing.
    if (!Mac_GetUserName() || total == 0) return;
    auto* buffer = static_cast<uint8_t*>(MEM_ALLOC(total, false));
    uint8_t* p = buffer;
    for (AchievementCacheEntry* e = g_head; e; e = e->next) {
        size_t n = strlen(e->name);
        PutU32(p, uint32_t(e->kind));
        // Each record puts the kind at p, the name and its 0 at p + 4, and the value at p + n + 5;
        // the next record starts at p + n + 9.
        memcpy(p + 4, e->name, n + 1);
        memcpy(p + n + 5, e->value, 4);
        p += n + 9;
    }
    LoadSave_WriteSaveFile(AchievementCache_FileName(), buffer, int(total));
    MEM_FREE(buffer);
}

void AchievementCache_Add(int32_t kind, const char* name, const void* value4)
{
    // Past the limit the post is dropped and the file stays as it was.
    if (g_count > ACHIEVEMENT_CACHE_LIMIT) return;
    AchievementCache_Append(NewEntry(kind, name, value4));
    AchievementCache_Save();
}

void AchievementCache_LoadAndAdd(int32_t kind, const char* name, const void* value4)
{
    // Load does nothing while the list holds entries, so the file is only read while the list is
    // empty.
    AchievementCache_Load();
    AchievementCache_Add(kind, name, value4);
}

void AchievementCache_SetState(int state) { g_state = state; }
int AchievementCache_GetState() { return g_state; }
void AchievementCache_SetAvailable(bool available) { g_available = available; }
bool AchievementCache_IsAvailable() { return g_available; }

void AchievementCache_Unlink(AchievementCacheEntry* e)
{
    // The entry must be in the list. Each end updates head or tail, so unlinking the only entry
    // leaves both null.
    if (e->previous)
        e->previous->next = e->next;
    else
        g_head = e->next;
    if (e->next)
        e->next->previous = e->previous;
    else
        g_tail = e->previous;
    e->next = e->previous = nullptr;
    --g_count;
}

void AchievementCache_Append(AchievementCacheEntry* e)
{
    e->next = nullptr;
    // The entry must not already be linked; Process unlinks a failed entry before appending it
    // again.
    e->previous = g_tail;
    if (g_tail)
        g_tail->next = e;
    else
        g_head = e;
    g_tail = e;
    ++g_count;
}

void AchievementCache_Remove(AchievementCacheEntry* e)
{
    AchievementCache_Unlink(e);
    // Clearing current here stops Process from acting later on the freed entry.
    if (g_current == e) g_current = nullptr;
    MEM_FREE(e);
    // Saving an empty list writes nothing, which would leave the delivered
    // posts in the file for the next run: the file goes instead.
    if (g_count == 0) {
        if (Mac_GetUserName()) LoadSave_DeleteFile(AchievementCache_FileName());
    } else {
        AchievementCache_Save();
    }
}

void AchievementCache_Process()
{
    if (!g_available || g_count == 0) return;
    // The lock covers one whole step, including any list change and file write the step makes.
    MutexLock lock(CacheMutex());
    switch (g_state) {
    // Idle always takes the head; failed entries were moved to the tail, so the other entries get
    // their turn first.
    case ACHIEVEMENT_STATE_IDLE: {
        g_current = g_head;
        g_state = ACHIEVEMENT_STATE_POSTING;
        uint32_t word = 0;
        // Kind 1 hands the four bytes over as a native word; kinds 2 and 3 read the same bytes as
        // a float.
        memcpy(&word, g_current->value, 4);
        if (g_current->kind == 1) {
            Kesh_Hooks().postCachedAchievement(1, g_current->name, word);
        } else if (g_current->kind == 2 || g_current->kind == 3) {
            float value;
            memcpy(&value, g_current->value, 4);
            Kesh_Hooks().postCachedScore(g_current->kind, g_current->name, value);
        } else {
            // An entry of unknown kind is dropped, and posting pauses as it does after a failure.
            AchievementCache_Remove(g_current);
            g_current = nullptr;
            g_countdown = ACHIEVEMENT_CACHE_WAIT;
            g_state = ACHIEVEMENT_STATE_WAITING;
        }
        break;
    }
    case ACHIEVEMENT_STATE_POSTED:
        // Delivered: the entry leaves the list and the file, or the file is deleted if the list is
        // now empty.
        if (g_current) AchievementCache_Remove(g_current);
        g_current = nullptr;
        g_state = ACHIEVEMENT_STATE_IDLE;
        break;
    case ACHIEVEMENT_STATE_FAILED:
        // With a countdown of 600, WAITING decrements for 600 steps and returns to idle on the
        // 601st, so the next post goes out on the 602nd step.
        g_countdown = ACHIEVEMENT_CACHE_WAIT;
        g_state = ACHIEVEMENT_STATE_WAITING;
        if (g_current) {
            AchievementCache_Unlink(g_current);
            AchievementCache_Append(g_current);
            AchievementCache_Save();
        }
        g_current = nullptr;
        break;
    case ACHIEVEMENT_STATE_WAITING:
        if (g_countdown <= 0)
            g_state = ACHIEVEMENT_STATE_IDLE;
        else
            --g_countdown;
        break;
    default:  // posting: the platform layer reports the outcome
        break;
    }
}

AchievementCacheEntry* AchievementCache_GetHead() { return g_head; }
int AchievementCache_GetCount() { return g_count; }
AchievementCacheEntry* AchievementCache_GetCurrent() { return g_current; }

void AchievementCache_FreeAll()
{
    while (g_head) {
        AchievementCacheEntry* next = g_head->next;
        MEM_FREE(g_head);
        g_head = next;
    }
    g_tail = nullptr;
    g_count = 0;
    // After FreeAll, posting stays stopped until SetAvailable is called again.
    g_current = nullptr;
    g_state = ACHIEVEMENT_STATE_IDLE;
    g_countdown = 0;
    g_available = false;
}
