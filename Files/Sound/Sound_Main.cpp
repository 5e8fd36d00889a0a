// The legacy sound table (SOND and AUDO of a game without the new audio
// system, sounds added at run time) and the sound start-up, tick and
// shutdown that run for every game.

#include "Files/Sound/Sound_Main.h"

#include <cstring>
#include <vector>

#include "Files/Base/File_Helpers.h"
#include "Files/Code/Console.h"
#include "Files/Code/RValue.h"
#include "Files/State/Profiler_Hooks.h"
#include "Files/State/Runner_Globals.h"
#include "Files/Sound/Audio_Internal.h"
#include "Files/Sound/Sound_Hardware.h"
#include "Files/Support/CStream.h"
#include "Files/State/Shell.h"
#include "Platform/MemoryManager.h"

namespace {

// A SOND record is 36 bytes: name offset at 0, kind at 4, extension and file-name offsets at 8 and
// 12, effects at 16, volume and pan floats at 20 and 24, preload at 28, audio index at 32;
// Sound_Init checks the whole span first.
constexpr size_t kSoundRecordSize = 36;
// Sound_GetName returns this for a bad index, an empty slot or a null name, so callers never get
// null.
const char kUndefined[] = "<undefined>";

// Slots may be null; the two arrays always have the same length.
std::vector<CSound*> g_sounds;
// g_names[i] names g_sounds[i]; names are freed with MEM_FREE, so they must come from Copy.
std::vector<char*> g_names;  // memory-manager copies
// This is set only while CSound::Prepare runs, through its Naming guard, and is null at any other
// time.
const char* g_preparingName = nullptr;
// Counts only the SoundTick calls that get past the no-audio check.
int g_soundTicks = 0;

// Null stays null, so an absent text gives a null field rather than an empty string.
char* Copy(const char* text) { return text ? String_Duplicate(text) : nullptr; }

// Each delete runs Reset and releases the sound's channel, and then both vectors are emptied
// together so their lengths stay equal.
void FreeTable()
{
    for (CSound* sound : g_sounds) delete sound;
    for (char* name : g_names) MEM_FREE(name);
    g_sounds.clear();
    g_names.clear();
}

// Checks only the range; a valid index can still hold a null slot, which Sound_Exists also checks.
bool Valid(int32_t index) { return index >= 0 && size_t(index) < g_sounds.size(); }

}  // namespace

// --- CSound ------------------------------------------------------------------------------------

void CSound::Reset()
{
    // Owned texts and the stream are freed and the fields return to a new sound's values; waveData
    // and audioIndex are left as they are.
    kind = -1;
    MEM_FREE(extension);
    extension = nullptr;
    MEM_FREE(fileName);
    fileName = nullptr;
    delete data;
    data = nullptr;
    preload = true;
    effects = 0;
    volume = 1.0;
    pan = 0.0;
    // Discard does nothing when no channel is held.
    Discard();
}

void CSound::LoadFromRecord(const uint8_t* record, const GameDataSpan& file)
{
    // Reset comes first, so a reused object frees its old texts and channel before the record
    // overwrites the fields.
    Reset();
    bool ok = false;
    kind = GameData_ReadI32(record + 4);
    // ok is not checked because Sound_Init checked these texts already; the name at offset 0 is
    // read by Sound_Init, not here.
    extension = Copy(GameData_TextAt(file, GameData_ReadU32(record + 8), &ok));
    fileName = Copy(GameData_TextAt(file, GameData_ReadU32(record + 12), &ok));
    effects = GameData_ReadI32(record + 16);
    // Volume and pan are 32-bit floats; memcpy reads them without an alignment requirement, and
    // they are widened to double.
    float f;
    memcpy(&f, record + 20, 4);
    volume = f;
    memcpy(&f, record + 24, 4);
    pan = f;
    preload = GameData_ReadU32(record + 28) != 0;
    audioIndex = GameData_ReadI32(record + 32);
}

bool CSound::LoadFromFile(const char* path, int newKind, bool newPreload)
{
    Reset();
    // A null path or a missing file fails after Reset, which leaves an empty sound with kind -1.
    if (!path || !File_Exists(path)) return false;
    extension = File_ExtractExt(path);
    fileName = File_ExtractName(path);
    // The whole file image is kept in a stream that the sound owns and that Reset frees.
    data = new CStream();
    data->LoadFromFile(path, 0);
    kind = newKind;
    preload = newPreload;
    // Only preloaded sounds get a channel now; the others get one on their first GetChannel.
    if (preload) Prepare();
    return true;
}

void CSound::Prepare()
{
    // Only the loads of this preparation are named after the sound.
    struct Naming {
        explicit Naming(const char* name) { g_preparingName = name; }
        ~Naming() { g_preparingName = nullptr; }
    } naming(fileName);
    // A non-zero kind whose extension begins with ".mp3" gets a channel with no data; a kind-0 mp3
    // takes the stream or wave path below.
    if (kind != 0 && extension && strncmp(extension, ".mp3", 4) == 0) {
        // Music plays by file name through the music player: no data.
        channel = SoundChannel_LoadFromMemory(nullptr, kind);
        return;
    }
    if (kind == 3) {
        channel = SoundChannel_LoadFromMemory(nullptr, kind);
    } else if (kind >= 0) {
        // A bound AUDO entry takes priority over the file stream; with neither there is nothing to
        // load and the channel is left unchanged.
        if (data && !waveData)
            channel = SoundChannel_LoadFromStream(data, kind);
        else if (waveData)
            channel = SoundChannel_LoadFromMemory(waveData, kind);
        else
            return;
    }
    // A failed load leaves the channel negative, and no settings are applied.
    if (channel < 0) return;
    // Effects are set only when positive; volume and pan are always set.
    if (effects > 0) SoundChannel_SetEffects(channel, effects);
    SoundChannel_SetVolume(channel, volume, 0);
    SoundChannel_SetPan(channel, pan);
}

void CSound::Discard()
{
    if (channel < 0) return;
    SoundChannel_Release(channel);
    channel = -1;
}

int CSound::GetChannel()
{
    // The channel is made on first use; while preparation keeps failing, each call tries again.
    if (channel < 0) Prepare();
    return channel;
}

const char* Sound_PreparingName() { return g_preparingName; }

// --- The table -----------------------------------------------------------------------------------

void Sound_InitStub() {}

void Sound_Clear() { FreeTable(); }

bool Sound_Init(const uint8_t* payload, size_t size, const GameDataSpan& data)
{
    gMainConsole->Output("Sound_Init()\n");
    // The chunk is a u32 count followed by that many u32 record offsets.
    if (size < 4) {
        gMainConsole->Output("Sound_Init: the sound chunk holds no record count\n");
        return false;
    }
    const uint32_t count = GameData_ReadU32(payload);
    // Dividing avoids overflow: size 12 allows at most 2 offsets, and a count of 3 would need 16
    // bytes.
    if (count > (size - 4) / 4) {
        gMainConsole->Output("Sound_Init: the sound chunk lists %u sounds but holds %zu bytes\n", count, size);
        return false;
    }
    // Every record and its texts are checked before any sound is made.
    GameDataReader r{data};
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t at = GameData_ReadU32(payload + 4 + 4 * size_t(i));
        // Offset 0 is an empty slot, which stays null in both arrays.
        if (at == 0) continue;
        bool ok = r.Has(at, kSoundRecordSize);
        // The texts at 0, 8 and 12 are the name, extension and file name, and each must resolve
        // inside the file.
        for (size_t word : {0, 8, 12}) {
            if (!ok) break;
            GameData_TextAt(data, GameData_ReadU32(data.base + at + word), &ok);
        }
        if (!ok) {
            gMainConsole->Output("Sound_Init: sound record %u (offset %u) or its texts lie outside the file\n", i, at);
            return false;
        }
    }
    // The old table is freed only after every record has passed, so a bad chunk keeps the previous
    // table.
    FreeTable();
    // Slots are sized to count, so a sound's index equals its record number.
    g_sounds.assign(count, nullptr);
    g_names.assign(count, nullptr);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t at = GameData_ReadU32(payload + 4 + 4 * size_t(i));
        if (at == 0) continue;
        const uint8_t* record = data.base + at;
        CSound* sound = new CSound();
        sound->LoadFromRecord(record, data);
        g_sounds[i] = sound;
        bool ok = false;
        g_names[i] = Copy(GameData_TextAt(data, GameData_ReadU32(record), &ok));
    }
    return true;
}

bool Wave_Init(const uint8_t* payload, size_t size, const GameDataSpan& data)
{
    gMainConsole->Output("Wave_Init()\n");
    if (!Audio_CheckAudioEntries(payload, size, data, "Wave_Init")) return false;
    const uint32_t count = GameData_ReadU32(payload);
    // Every index is checked before any waveData changes, so a failure binds nothing.
    for (size_t i = 0; i < g_sounds.size(); ++i) {
        const CSound* sound = g_sounds[i];
        if (sound && sound->audioIndex >= 0 && uint32_t(sound->audioIndex) >= count) {
            gMainConsole->Output("Wave_Init: sound %zu names audio entry %d of %u\n", i, sound->audioIndex, count);
            return false;
        }
    }
    for (CSound* sound : g_sounds) {
        if (!sound) continue;
        const uint32_t at =
            sound->audioIndex >= 0 ? GameData_ReadU32(payload + 4 + 4 * size_t(sound->audioIndex)) : 0;
        sound->waveData = at ? data.base + at : nullptr;
    }
    return true;
}

bool Sound_Prepare()
{
    // Returns true even when a preparation fails; those sounds try again in GetChannel.
    for (CSound* sound : g_sounds)
        if (sound && sound->preload) sound->Prepare();
    return true;
}

void Sound_FreeAll() { FreeTable(); }

int32_t Sound_GetCount() { return int32_t(g_sounds.size()); }

bool Sound_Exists(int32_t index) { return Valid(index) && g_sounds[size_t(index)]; }

const char* Sound_GetName(int32_t index)
{
    if (!Sound_Exists(index) || !g_names[size_t(index)]) return kUndefined;
    return g_names[size_t(index)];
}

int32_t Sound_Find(const char* name)
{
    if (!name) return -1;
    // A linear scan returns the first match; deleted slots have no name and are skipped.
    for (size_t i = 0; i < g_sounds.size(); ++i)
        if (g_sounds[i] && g_names[i] && strcmp(g_names[i], name) == 0) return int32_t(i);
    return -1;
}

CSound* Sound_Get(int32_t index) { return Valid(index) ? g_sounds[size_t(index)] : nullptr; }

int32_t Sound_Add(const char* path, int kind, bool preload)
{
    // The slot and the name are appended before loading, so the table grows by one even when
    // loading fails.
    CSound* sound = new CSound();
    g_sounds.push_back(sound);
    g_names.push_back(Copy(path));
    // On success the index is the new last slot; a table of 5 returns 5.
    return sound->LoadFromFile(path, kind, preload) ? int32_t(g_sounds.size()) - 1 : -1;
}

bool Sound_Replace(int32_t index, const char* path, int kind, bool preload)
{
    if (!Valid(index)) return false;
    // An empty slot is filled too; the slot's old name is kept.
    delete g_sounds[size_t(index)];
    CSound* sound = new CSound();
    g_sounds[size_t(index)] = sound;
    return sound->LoadFromFile(path, kind, preload);
}

bool Sound_Delete(int32_t index)
{
    // An emptied slot stays in the table, so the other sounds keep their indices.
    if (!Sound_Exists(index)) return false;
    delete g_sounds[size_t(index)];
    g_sounds[size_t(index)] = nullptr;
    MEM_FREE(g_names[size_t(index)]);
    g_names[size_t(index)] = nullptr;
    return true;
}

// --- Start-up, tick, shutdown ------------------------------------------------------------------

void Sound_PlatformInit(IniFile*) { Mac_SoundStart(); }

void SoundSystem_Init()
{
    // A hardware object left from an earlier run that was never shut down
    // goes without closing anything: its context stays current.
    delete g_SoundHardware;
    g_SoundHardware = new SoundHardware();
    g_SoundHardware->Init();
    // The channel table is emptied after the hardware starts and before the audio engine gets the
    // hardware.
    SoundChannel_Clear(false);
    Audio_Init(g_SoundHardware);
}

void SoundTick()
{
    // Under no-audio neither the counter nor either tick advances.
    if (g_NoAudio) return;
    ++g_soundTicks;
    // The profile scope covers the rest of the tick.
    ProfileScope sample(PROFILE_KIND_ENGINE, PROFILE_ZONE_SOUND_TICK);
    if (g_SoundHardware) g_SoundHardware->Tick(g_SoundHardware->MasterVolume());
    Audio_Tick();
}

int SoundTick_Count() { return g_soundTicks; }

void SoundSystem_Quit()
{
    // Only one of the two shutdown paths runs, depending on whether the hardware initialised.
    if (g_SoundHardware && g_SoundHardware->Initialised())
        g_SoundHardware->Quit();
    else
        Audio_Quit();  // the engine's tables were filled even without a device
    delete g_SoundHardware;
    // Nulling the pointer lets a later SoundSystem_Init start without deleting a stale object.
    g_SoundHardware = nullptr;
}
