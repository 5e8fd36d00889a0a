// Sound records: reading SOND, binding AUDO entries, preparation per kind,
// the id spaces and the name lookups.

#include <cstring>

#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Code/Console.h"
#include "Files/Code/RValue.h"
#include "Files/Option/Option_Main.h"
#include "Files/State/Runner_Globals.h"
#include "Files/Sound/Audio_Group.h"
#include "Files/Sound/Audio_Internal.h"
#include "Files/Sound/Ogg_Channel.h"
#include "Files/Sound/QKOpenAL/QKAlut.h"
#include "Platform/MemoryManager.h"

// Asset sounds, indexed by their position in the SOND list, so a sound's id is its index here; the
// slot stays null where the list gives offset 0.
std::vector<CAudioSound*> g_AudioSounds;
// Names that run in parallel with g_AudioSounds, at the same index. Audio_Find and Audio_GetName
// read them.
std::vector<char*> g_AudioSoundNames;
// Sounds made at run time. Audio_ResolveSound maps id AUDIO_BUFFER_SOUND_BASE + slot to an entry
// here; the play queues and streams below use their own bases the same way.
std::vector<CAudioSound*> g_AudioBufferSounds;
std::vector<CAudioSound*> g_AudioPlayQueues;
// Audio_DestroyStream only sets the destroyed flag on a stream, so its slot stays filled, but
// Audio_ResolveSound hides it.
std::vector<CAudioSound*> g_AudioStreams;

namespace {

// Audio_GetName returns this for any id that has no name.
const char kUndefined[] = "<undefined>";
// Layout as Audio_Load reads it: name offset at 0, kind at 4, file-name offset at 12, gain at 20,
// group at 28, audio index at 32. All these fields fit within 36 bytes.
constexpr size_t kSoundRecordSize = 36;

// Kinds 1..100 are streamed and compressed, 102 is compressed only, and 103 is decoded on load.
// Any other kind sets no flag, so Audio_PrepareSound builds an AL buffer from the bytes. Example:
// kind 50 is streamed and compressed, kind 102 is compressed and not streamed.
void SetFlagsFromKind(CAudioSound* sound, int32_t kind)
{
    sound->streamed = kind >= 1 && kind <= 100;
    sound->compressed = (kind >= 1 && kind <= 100) || kind == 102;
    sound->decompressOnLoad = kind == 103;
}

// Null entries are passed on as well; Audio_ReleaseSound returns at once for them.
void ReleaseTable(std::vector<CAudioSound*>& table)
{
    for (CAudioSound* sound : table) Audio_ReleaseSound(sound);
    table.clear();
}

}  // namespace

void Audio_ReleaseAssets()
{
    ReleaseTable(g_AudioSounds);
    for (char* name : g_AudioSoundNames) MEM_FREE(name);
    g_AudioSoundNames.clear();
}

void Audio_ReleaseRunTimeSounds()
{
    // The binary buffers the buffer sounds played let go of them.
    for (CAudioSound*& sound : g_AudioBufferSounds) {
        if (!sound) continue;
        // Read before the release, which deletes the record.
        const int32_t bufferId = sound->sourceBuffer;
        Audio_ReleaseSound(sound);
        // Nulled so that ReleaseTable below does not release the sound a second time.
        sound = nullptr;
        if (IBuffer* buffer = Buffer_Get(bufferId)) buffer->ReleaseUse();
    }
    ReleaseTable(g_AudioBufferSounds);
    ReleaseTable(g_AudioPlayQueues);
    ReleaseTable(g_AudioStreams);
}

bool Audio_On() { return !g_NoAudio && g_GameOptions.newAudioEngine; }

// --- Loading -------------------------------------------------------------------------------

bool Audio_Load(const uint8_t* payload, size_t size, const GameDataSpan& data)
{
    gMainConsole->Output("Audio_Load()\n");
    // A second walk replaces the first one's records (and the group table,
    // whose sound lists point at them).
    AudioGroup_DestroyTable();
    Audio_ReleaseAssets();
    // The chunk needs at least its 4-byte sound count.
    if (size < 4) return false;
    uint32_t count = GameData_ReadU32(payload);
    // Each sound takes a 4-byte offset after the count. Dividing avoids an overflow that count * 4
    // could cause. Example: 40 bytes hold at most 9 offsets.
    if (count > (size - 4) / 4) {
        gMainConsole->Output("Audio_Load: the sound chunk lists %u sounds but holds %zu bytes\n", count, size);
        return false;
    }
    // Every record and text is checked before any record is made.
    GameDataReader r{data};
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t at = GameData_ReadU32(payload + 4 + 4 * size_t(i));
        // Offset 0 marks an absent sound, and its slots stay null.
        if (at == 0) continue;
        bool nameOk = false, fileOk = false;
        // Texts are read only when the whole record fits; otherwise nameOk and fileOk stay false
        // and the load fails.
        if (r.Has(at, kSoundRecordSize)) {
            GameData_TextAt(data, GameData_ReadU32(data.base + at), &nameOk);
            GameData_TextAt(data, GameData_ReadU32(data.base + at + 12), &fileOk);
        }
        if (!r.ok || !nameOk || !fileOk) {
            gMainConsole->Output("Audio_Load: sound record %u (offset %u) or its texts lie outside the file\n", i,
                                 at);
            return false;
        }
    }
    // Sized to the full count, absent records included, so index i stays the sound's id.
    g_AudioSounds.assign(count, nullptr);
    g_AudioSoundNames.assign(count, nullptr);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t at = GameData_ReadU32(payload + 4 + 4 * size_t(i));
        if (at == 0) continue;
        const uint8_t* record = data.base + at;
        bool ok = false;
        CAudioSound* sound = new CAudioSound();
        const char* file = GameData_TextAt(data, GameData_ReadU32(record + 12), &ok);
        sound->fileName = file ? String_Duplicate(file) : nullptr;
        // The gain is copied as raw bytes, keeping the float's bit pattern.
        memcpy(&sound->gain, record + 20, 4);
        sound->audioIndex = GameData_ReadI32(record + 32);
        sound->group = GameData_ReadI32(record + 28);
        SetFlagsFromKind(sound, GameData_ReadI32(record + 4));
        g_AudioSounds[i] = sound;
        const char* name = GameData_TextAt(data, GameData_ReadU32(record), &ok);
        g_AudioSoundNames[i] = name ? String_Duplicate(name) : nullptr;
    }
    return true;
}

bool Audio_CheckAudioEntries(const uint8_t* payload, size_t size, const GameDataSpan& file, const char* who)
{
    // Checking size against file.size first keeps file.size - size from wrapping, so the chunk is
    // shown to lie inside the file without any overflowing sum.
    if (!file.base || payload < file.base || size > file.size || size_t(payload - file.base) > file.size - size) {
        gMainConsole->Output("%s: the audio chunk lies outside its file\n", who);
        return false;
    }
    if (size < 4) {
        gMainConsole->Output("%s: the audio chunk holds no entry count\n", who);
        return false;
    }
    uint32_t count = GameData_ReadU32(payload);
    if (count > (size - 4) / 4) {
        gMainConsole->Output("%s: the audio chunk lists %u entries but holds %zu bytes\n", who, count, size);
        return false;
    }
    // Entry offsets count from the start of the file, not from the chunk.
    const size_t chunkStart = size_t(payload - file.base);
    const size_t chunkEnd = chunkStart + size;
    for (uint32_t i = 0; i < count; ++i) {
        size_t at = GameData_ReadU32(payload + 4 + 4 * size_t(i));
        if (at == 0) continue;
        // Each entry is a 4-byte length followed by that many bytes, all before the chunk's end.
        // Because at <= chunkEnd - 4 is tested first, the subtraction cannot wrap. Example: with
        // the chunk ending at 200, an entry at 190 may hold 6 bytes but not 7.
        if (at < chunkStart || at > chunkEnd - 4 || GameData_ReadU32(file.base + at) > chunkEnd - at - 4) {
            gMainConsole->Output("%s: audio entry %u (offset %zu) does not lie inside its chunk\n", who, i,
                                 at);
            return false;
        }
    }
    return true;
}

// Checks an AUDO table for the sounds of `group`: its entries (above), and
// every index used by a sound of the group below the count.  Prints what is
// wrong.
bool Audio_CheckAudioTable(const uint8_t* payload, size_t size, const GameDataSpan& file, int group)
{
    if (!Audio_CheckAudioEntries(payload, size, file, "Audio_WAVs")) return false;
    const uint32_t count = GameData_ReadU32(payload);
    for (size_t i = 0; i < g_AudioSounds.size(); ++i) {
        const CAudioSound* sound = g_AudioSounds[i];
        if (!sound || sound->group != group) continue;
        // A negative index means the sound has no entry and passes this check; Audio_WAVs leaves
        // its audioData null.
        if (sound->audioIndex >= 0 && uint32_t(sound->audioIndex) >= count) {
            gMainConsole->Output("Audio_WAVs: sound %zu names audio entry %d of %u\n", i, sound->audioIndex, count);
            return false;
        }
    }
    return true;
}

bool Audio_WAVs(const uint8_t* payload, size_t size, const GameDataSpan& file, int group)
{
    gMainConsole->Output("Audio_WAVs()\n");
    // With no audio groups every sound is moved to group 0, so the group-0 call binds them all.
    if (AudioGroup_Count() == 0)
        for (CAudioSound* sound : g_AudioSounds)
            if (sound) sound->group = 0;
    if (!Audio_CheckAudioTable(payload, size, file, group)) return false;
    for (CAudioSound* sound : g_AudioSounds) {
        if (!sound || sound->group != group) continue;
        // Offsets were checked above. Entry offset 0 leaves audioData null, and Audio_PrepareSound
        // skips such sounds.
        uint32_t at = sound->audioIndex >= 0 ? GameData_ReadU32(payload + 4 + 4 * size_t(sound->audioIndex)) : 0;
        sound->audioData = at ? file.base + at : nullptr;
    }
    return true;
}

// --- Preparing -----------------------------------------------------------------------------

void Audio_PrepareSounds()
{
    if (!Audio_On()) return;
    // Groups are assigned first because Audio_PrepareSound compares each sound's group with 0.
    AudioGroup_AssignSounds();
    for (CAudioSound* sound : g_AudioSounds)
        if (sound) Audio_PrepareSound(sound, 0);
}

void Audio_PrepareSound(CAudioSound* sound, int group)
{
    if (g_NoAudio || !sound || !sound->audioData) return;
    // With no groups the sound is moved to group 0 and always prepared; otherwise only sounds of
    // the given group are prepared.
    if (AudioGroup_Count() == 0)
        sound->group = 0;
    else if (sound->group != group)
        return;
    // Streamed sounds get no buffer here; any stream path left from an earlier preparation is
    // dropped.
    if (sound->streamed) {
        MEM_FREE(sound->streamPath);
        sound->streamPath = nullptr;
        return;
    }
    // The entry layout checked by Audio_CheckAudioEntries: the length first, then the bytes.
    uint32_t length = GameData_ReadU32(sound->audioData);
    const uint8_t* bytes = sound->audioData + 4;
    if (sound->decompressOnLoad) {
        // Samples decoded by an earlier preparation go with their buffer.
        if (sound->decodedSamples) Audio_FreeSoundBuffer(sound);
        sound->compressedData = bytes;
        sound->compressedLength = int32_t(length);
        sound->alBuffer = int32_t(DecompressOgg(sound));
    } else if (sound->compressed) {
        // The compressed bytes stay in the file data, referenced by pointer; no AL buffer is made.
        sound->compressedData = bytes;
        sound->compressedLength = int32_t(length);
    } else {
        // ALUT decodes the file image into an AL buffer. On any ALUT or AL error, alBuffer keeps
        // its previous value.
        ALuint buffer = alutCreateBufferFromFileImage(bytes, ALsizei(length));
        if (alutGetError() == ALUT_ERROR_NO_ERROR && alGetError() == AL_NO_ERROR) sound->alBuffer = int32_t(buffer);
    }
}

void Audio_FreeSoundBuffer(CAudioSound* sound)
{
    if (!sound) return;
    // Only a positive name that AL still knows is deleted; afterwards -1 marks that there is no
    // buffer.
    if (sound->alBuffer > 0 && alIsBuffer(ALuint(sound->alBuffer))) {
        ALuint name = ALuint(sound->alBuffer);
        alDeleteBuffers(1, &name);
        sound->alBuffer = -1;
    }
    // No buffer refers to the decoded samples any more.
    MEM_FREE(sound->decodedSamples);
    sound->decodedSamples = nullptr;
}

void Audio_ReleaseSound(CAudioSound* sound)
{
    if (!sound) return;
    MEM_FREE(sound->fileName);
    MEM_FREE(sound->streamPath);
    Audio_FreeSoundBuffer(sound);
    delete sound;
}

// --- Lookups -------------------------------------------------------------------------------

CAudioSound* Audio_ResolveSound(int id)
{
    const int assets = int(g_AudioSounds.size());
    // Ids 0..assets-1 are asset sounds. Id equal to the count gives null without trying the
    // run-time tables; for example, with 10 assets id 10 gives null.
    if (id >= 0 && id <= assets) return id < assets ? g_AudioSounds[size_t(id)] : nullptr;
    // Returns the entry's address when id lies in [base, base + table size), and null otherwise.
    auto slot = [id](const std::vector<CAudioSound*>& table, int base) -> CAudioSound** {
        if (id < base || id - base >= int(table.size())) return nullptr;
        return const_cast<CAudioSound**>(&table[size_t(id - base)]);
    };
    if (CAudioSound** s = slot(g_AudioBufferSounds, AUDIO_BUFFER_SOUND_BASE)) return *s;
    if (CAudioSound** s = slot(g_AudioPlayQueues, AUDIO_QUEUE_BASE)) return *s;
    if (CAudioSound** s = slot(g_AudioStreams, AUDIO_STREAM_BASE)) return *s && !(*s)->destroyed ? *s : nullptr;
    return nullptr;
}

int Audio_Find(const char* name)
{
    if (!name) return -1;
    // The search runs from the end, so with duplicate names the highest index is returned.
    for (size_t i = g_AudioSoundNames.size(); i-- > 0;)
        if (g_AudioSoundNames[i] && strcmp(g_AudioSoundNames[i], name) == 0) return int(i);
    return -1;
}

int Audio_GetSoundCount() { return int(g_AudioSounds.size()); }

const char* Audio_GetSoundName(int index)
{
    return index >= 0 && size_t(index) < g_AudioSoundNames.size() ? g_AudioSoundNames[size_t(index)] : nullptr;
}

const char* Audio_GetName(int id)
{
    if (!g_GameOptions.newAudioEngine) return kUndefined;
    // A voice id stands for its voice's sound; an id with no active, non-soft-stopped voice gives
    // the undefined text.
    if (id >= AUDIO_VOICE_BASE) {
        const CAudioVoice* voice = Audio_FindVoice(id);
        if (!voice) return kUndefined;
        id = voice->soundId;
    }
    // Only asset sounds have names, so run-time ids also give the undefined text.
    if (id < 0 || size_t(id) >= g_AudioSounds.size()) return kUndefined;
    const char* name = g_AudioSoundNames[size_t(id)];
    return name ? name : kUndefined;
}

int Audio_GetType(int id)
{
    if (g_NoAudio) return -1;
    const CAudioSound* sound = Audio_ResolveSound(id);
    // Gives 1 for streamed, 0 for other sounds, and -1 for an unknown id or when audio is off.
    return sound ? (sound->streamed ? 1 : 0) : -1;
}
