/*
 * Keeps the audio group table read from the game data and runs loads and unloads. AudioGroup_Load
 * makes one record per non-zero offset, and AudioGroup_AssignSounds fills each group's sound list
 * from g_AudioSounds. AudioGroup_LoadGroup reads and checks the group file on the calling thread,
 * registers its audio, and starts a loader thread that prepares the sounds and publishes progress
 * under the group's mutex. AudioGroup_Tick finishes a load once the thread has stopped, by joining
 * it and posting the event, and finishes an unload once no voice or sync group uses the group.
 */
#include "Files/Sound/Audio_Group.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "Files/Code/Console.h"
#include "Files/Code/RValue.h"
#include "Files/IO/IO_Async.h"
#include "Files/IO/LoadSave.h"
#include "Files/Option/Option_Main.h"
#include "Files/State/Runner_Globals.h"
#include "Files/Sound/Audio_Internal.h"
#include "Files/Sound/Ogg_Audio.h"
#include "Files/Support/DS_Map.h"
#include "Platform/MemoryManager.h"

namespace {

// Indexed by group id. Slots for records with a zero offset stay null.
std::vector<CAudioGroup*> g_groups;
void (*g_loaderHook)(const CAudioGroup*) = nullptr;

void Report(int id, const char* what) { gMainConsole->Output("Audio group %d -> %s\n", id, what); }

// The running flag is set by the loader thread and read here on the main thread, so it is read
// atomically.
bool LoaderRunning(const CAudioGroup* group)
{
    return group->loader && __atomic_load_n(&group->loader->running, __ATOMIC_ACQUIRE);
}

// Joins only a thread that was started and not yet joined, so each start is joined at most once.
void JoinLoader(CAudioGroup* group)
{
    if (!group->loaderJoinable) return;
    Thread_Join(group->loader);
    group->loaderJoinable = false;
}

// Prepares every asset of the group (re-reading the asset count each time)
// and publishes the progress.
void PrepareGroupSounds(CAudioGroup* group)
{
    for (size_t i = 0; i < g_AudioSounds.size(); ++i) {
        CAudioSound* sound = g_AudioSounds[i];
        if (!sound || sound->group != group->id) continue;
        Audio_PrepareSound(sound, group->id);
        // loadedCount is reset only by AudioGroup_LoadGroup. For example, with soundCount 4,
        // progress reads 75 after the third sound.
        ++group->loadedCount;
        {
            // The same mutex is held when AudioGroup_GetProgress reads the value.
            MutexLock lock(*group->loaderMutex);
            group->progress = group->soundCount > 0 ? group->loadedCount * 100 / group->soundCount : 100;
        }
        if (g_loaderHook) g_loaderHook(group);
    }
}

void* LoaderMain(Thread* thread)
{
    PrepareGroupSounds(static_cast<CAudioGroup*>(thread->userData));
    return nullptr;
}

// Whether the voice plays a sound of the group.
bool VoiceInGroup(const CAudioVoice* voice, int id)
{
    const CAudioSound* sound = Audio_ResolveSound(voice->soundId);
    return sound && sound->group == id;
}

// The group's sounds stop pointing into its file image, which is about to
// be freed.
void DropGroupData(CAudioGroup* group)
{
    // Covers the first listFill sounds of the list. Their buffers are freed and their data
    // pointers cleared before the image they point into is freed.
    for (int32_t i = 0; i < group->listFill; ++i) {
        CAudioSound* sound = group->sounds[i];
        Audio_FreeSoundBuffer(sound);
        sound->audioData = nullptr;
        sound->compressedData = nullptr;
        sound->compressedLength = 0;
    }
    MEM_FREE(group->fileImage);
    group->fileImage = nullptr;
    group->fileSize = 0;
}

}  // namespace

void AudioGroup_SetLoaderHook(void (*hook)(const CAudioGroup* group)) { g_loaderHook = hook; }

int AudioGroup_Count() { return int(g_groups.size()); }

CAudioGroup* AudioGroup_Get(int id) { return id >= 0 && id < int(g_groups.size()) ? g_groups[size_t(id)] : nullptr; }

void AudioGroup_DestroyTable()
{
    for (CAudioGroup* group : g_groups) {
        if (!group) continue;
        // The thread is joined before its record and mutex are deleted.
        JoinLoader(group);
        delete group->loaderMutex;
        delete group->loader;
        MEM_FREE(group->sounds);
        MEM_FREE(group->fileImage);
        MEM_FREE(group->name);
        delete group;
    }
    g_groups.clear();
}

bool AudioGroup_Load(const uint8_t* payload, size_t size, const GameDataSpan& data)
{
    gMainConsole->Output("AudioGroup_Load()\n");
    // The old table is destroyed even when the payload is rejected, which leaves it empty.
    AudioGroup_DestroyTable();
    if (size < 4) return false;
    uint32_t count = GameData_ReadU32(payload);
    // Each group needs a 4-byte offset after the count. For example, 12 bytes allow at most 2
    // groups.
    if (count > (size - 4) / 4) {
        gMainConsole->Output("AudioGroup_Load: the group chunk lists %u groups but holds %zu bytes\n", count, size);
        return false;
    }
    GameDataReader r{data};
    std::vector<const char*> names(count, nullptr);
    // Every record and name is checked before any group is made, so a failure leaves the table
    // empty.
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t at = GameData_ReadU32(payload + 4 + 4 * size_t(i));
        // A zero offset means the group has no record.
        if (at == 0) continue;
        bool ok = false;
        uint32_t nameAt = r.U32(at);
        names[i] = r.ok ? GameData_TextAt(data, nameAt, &ok) : nullptr;
        if (!r.ok || !ok) {
            gMainConsole->Output("AudioGroup_Load: group record %u (offset %u) or its name lies outside the file\n",
                                 i, at);
            return false;
        }
    }
    g_groups.assign(count, nullptr);
    for (uint32_t i = 0; i < count; ++i) {
        if (GameData_ReadU32(payload + 4 + 4 * size_t(i)) == 0) continue;
        CAudioGroup* group = new CAudioGroup();
        group->id = int32_t(i);
        group->name = names[i] ? String_Duplicate(names[i]) : nullptr;
        g_groups[i] = group;
    }
    return true;
}

void AudioGroup_AssignSounds()
{
    if (g_groups.empty()) return;
    for (CAudioGroup* group : g_groups) {
        if (!group) continue;
        group->soundCount = 0;
        group->listFill = 0;
    }
    for (CAudioSound* sound : g_AudioSounds)
        if (CAudioGroup* group = sound ? AudioGroup_Get(sound->group) : nullptr) ++group->soundCount;
    for (CAudioSound* sound : g_AudioSounds) {
        CAudioGroup* group = sound ? AudioGroup_Get(sound->group) : nullptr;
        if (!group) continue;
        if (!group->sounds)
            group->sounds = static_cast<CAudioSound**>(MEM_ALLOC(sizeof(CAudioSound*) * size_t(group->soundCount), true));
        // The listFill check keeps writes inside the soundCount slots of the list.
        if (group->listFill < group->soundCount) group->sounds[group->listFill++] = sound;
    }
}

bool AudioGroup_LoadGroup(int id)
{
    // Group 0 can never be loaded or unloaded through these calls.
    CAudioGroup* group = id > 0 ? AudioGroup_Get(id) : nullptr;
    if (!group || group->soundCount == 0 || group->state != AUDIO_GROUP_UNLOADED) return false;

    char name[128];
    // For example, id 3 reads "audiogroup3.dat".
    snprintf(name, sizeof name, "audiogroup%d.dat", id);
    int length = 0;
    uint8_t* image = static_cast<uint8_t*>(LoadSave_ReadBundleFile(name, &length));
    if (!image) {
        gMainConsole->Output("Failed to load %s\n", name);
        return false;
    }
    // The chunk must lie in the file and its table and entries in the chunk;
    // nothing is bound to an image that fails.
    uint32_t chunkSize = length >= 16 ? GameData_ReadU32(image + 12) : 0;
    const GameDataSpan file{image, size_t(length)};
    if (length < 16 || memcmp(image + 8, "AUDO", 4) != 0 || chunkSize == 0 || chunkSize > uint32_t(length) - 16 ||
        !Audio_CheckAudioTable(image + 16, chunkSize, file, id)) {
        gMainConsole->Output("Format error loading %s\n", name);
        MEM_FREE(image);
        return false;
    }
    // A loader of an earlier load has ended; it is joined before its record
    // is used again.
    JoinLoader(group);
    group->fileImage = image;
    group->fileSize = length;
    if (group->state != AUDIO_GROUP_LOADING) {
        group->state = AUDIO_GROUP_LOADING;
        Report(id, "Loading...");
    }
    group->loadedCount = 0;
    group->progress = 0;
    // The chunk's audio is registered for this group before the loader starts preparing it.
    Audio_WAVs(image + 16, chunkSize, file, id);

    // The thread and mutex records are made once and reused by later loads.
    if (!group->loader) {
        group->loader = new Thread{};
        group->loaderMutex = new Mutex("TermMutex");
    }
    if (Thread_Start(group->loader, LoaderMain, group)) {
        group->loaderJoinable = true;
    } else {
        // Without a thread the sounds are prepared here; the next tick still
        // finishes the load.
        PrepareGroupSounds(group);
    }
    return true;
}

bool AudioGroup_UnloadGroup(int id)
{
    CAudioGroup* group = id > 0 ? AudioGroup_Get(id) : nullptr;
    // Only a loaded group can be unloaded. Its data is freed later by AudioGroup_Tick.
    if (!group || group->state != AUDIO_GROUP_LOADED) return false;
    group->state = AUDIO_GROUP_UNLOADING;
    Report(id, "Unloading...");
    AudioGroup_StopAll(id);
    return true;
}

bool AudioGroup_IsLoaded(int id)
{
    if (id == 0) return true;
    const CAudioGroup* group = AudioGroup_Get(id);
    return group && group->state == AUDIO_GROUP_LOADED;
}

double AudioGroup_GetProgress(int id)
{
    if (id == 0) return 100.0;
    CAudioGroup* group = AudioGroup_Get(id);
    if (!group) return 0.0;
    if (group->state == AUDIO_GROUP_LOADED) return 100.0;
    // Progress is read only while the group is loading and has a thread record.
    if (group->state != AUDIO_GROUP_LOADING || !group->loader) return 0.0;
    MutexLock lock(*group->loaderMutex);
    return double(group->progress);
}

const char* AudioGroup_GetName(int id)
{
    const CAudioGroup* group = AudioGroup_Get(id);
    return group && group->name ? group->name : "<undefined>";
}

void AudioGroup_StopAll(int id)
{
    if (!Audio_On()) return;
    // Voices that are already soft-stopping are passed over.
    for (CAudioVoice* voice : g_AudioVoices)
        if (voice->active && voice->softStop == 0 && VoiceInGroup(voice, id)) Audio_StopVoice(voice, false);
}

void AudioGroup_SetGain(int id, float gain, int milliseconds)
{
    // A sound's index in g_AudioSounds is used as its sound id, so each sound of the group and its
    // voices follow Audio_SoundGain.
    for (size_t i = 0; i < g_AudioSounds.size(); ++i)
        if (g_AudioSounds[i] && g_AudioSounds[i]->group == id) Audio_SoundGain(int(i), gain, milliseconds);
}

bool AudioGroup_IsUnused(int id)
{
    // Any active voice of the group counts as use, including one that is soft-stopping.
    for (const CAudioVoice* voice : g_AudioVoices)
        if (voice->active && VoiceInGroup(voice, id)) return false;
    // A sync group decodes its tracks from their sounds' bytes until it is
    // destroyed: the group's data stays while one holds a sound of it.
    return !g_OggAudio.SyncGroupsHold([id](const CAudioSound* sound) { return sound->group == id; });
}

void AudioGroup_Tick()
{
    // Starts at 1, since group 0 is never loaded or unloaded.
    for (size_t i = 1; i < g_groups.size(); ++i) {
        CAudioGroup* group = g_groups[i];
        if (!group) continue;
        const int id = int(i);
        // This also completes a load whose sounds were prepared without a thread; in that case
        // JoinLoader has nothing to join.
        if (group->state == AUDIO_GROUP_LOADING && group->loader && !LoaderRunning(group)) {
            JoinLoader(group);
            group->state = AUDIO_GROUP_LOADED;
            Report(id, "Loaded");
            const DsMapEntry entries[] = {{"type", 0.0, "audiogroup_load"}, {"group_id", double(id), nullptr}};
            AsyncEvent_PostMap(DsMap_CreateFromEntryArray(2, entries), AUDIO_GROUP_LOAD_EVENT);
        } else if (group->state == AUDIO_GROUP_UNLOADING && AudioGroup_IsUnused(id)) {
            DropGroupData(group);
            group->state = AUDIO_GROUP_UNLOADED;
            Report(id, "Unloaded");
        }
    }
}
