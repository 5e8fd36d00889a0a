// Streams (sounds made at run time from an Ogg Vorbis file), the engine's
// sync-group entry points (the Ogg voice manager runs the groups) and the
// audio debug switches.

#include "Files/Code/Console.h"
#include "Files/Code/RValue.h"
#include "Files/IO/LoadSave.h"
#include "Files/State/Runner_Globals.h"
#include "Files/Sound/Audio_Group.h"
#include "Files/Sound/Audio_Internal.h"
#include "Files/Sound/Ogg_Audio.h"
#include "Files/Sound/Ogg_Channel.h"
#include "Platform/MemoryManager.h"

// --- Streams -----------------------------------------------------------------------------------

int Audio_CreateStream(const char* fileName)
{
    char path[2048] = "";
    if (fileName && LoadSave_SaveFileExists(fileName)) {
        LoadSave_MapToSaveArea(path, sizeof path, fileName);
    } else if (fileName && LoadSave_BundleFileExists(fileName)) {
        LoadSave_MapToBundle(path, sizeof path, fileName);
    } else {
        gMainConsole->Output("audio_create_stream : could not file file '%s'\n", fileName ? fileName : "");
        return -1;
    }
    size_t slot = 0;
    while (slot < g_AudioStreams.size() && g_AudioStreams[slot]) ++slot;
    if (slot == g_AudioStreams.size()) g_AudioStreams.push_back(nullptr);
    CAudioSound* stream = new CAudioSound();
    stream->streamed = true;
    stream->compressed = true;
    stream->fileName = String_Duplicate(path);
    stream->streamPath = String_Duplicate(path);
    stream->alBuffer = 0;
    stream->channels = 1;
    stream->length = 0.0f;
    g_AudioStreams[slot] = stream;
    const int id = AUDIO_STREAM_BASE + int(slot);
    gMainConsole->Output("create stream %d\n", id);
    return id;
}

int Audio_DestroyStream(int id)
{
    if (id < AUDIO_STREAM_BASE || id >= AUDIO_VOICE_BASE) {
        gMainConsole->Output("audio_destroy_stream : Invalid stream id: %d\n", id);
        return -1;
    }
    const size_t slot = size_t(id - AUDIO_STREAM_BASE);
    if (slot >= g_AudioStreams.size() || !g_AudioStreams[slot]) return -1;
    for (CAudioVoice* voice : g_AudioVoices)
        if (voice->soundId == id) Audio_StopVoice(voice, true);
    // The Ogg voice manager frees it once no channel plays it.
    g_AudioStreams[slot]->destroyed = true;
    return 1;
}

// --- Sync groups -----------------------------------------------------------------------------------

int Audio_CreateSyncGroup(bool loop)
{
    const int group = g_OggAudio.CreateSyncGroup(loop);
    Audio_CheckError("Audio_CreateSyncGroup");
    return group;
}

int Audio_PlayInSyncGroup(int group, int soundId)
{
    if (!Audio_On()) return -1;
    CAudioSound* sound = Audio_ResolveSound(soundId);
    if (!sound) {
        gMainConsole->Output("Error: no sound exists for soundid %d\n", soundId);
        return -1;
    }
    if (!sound->IsOgg()) {
        gMainConsole->Output("Error: cannot play uncompressed sounds in a sync group\n");
        return -1;
    }
    if (!AudioGroup_IsLoaded(sound->group)) {
        gMainConsole->Output("%s: Audio Group %d is not loaded\n", Audio_GetName(soundId), sound->group);
        return -1;
    }
    Ogg_ResolveStreamPath(sound);
    // Always an add to a group: an id naming no group (-1 included) adds
    // nothing and gives 0, never a voice request.
    return g_OggAudio.AddToSyncGroup(group, sound, false, 0.0f, 1);
}

void Audio_DestroySyncGroup(int group) { g_OggAudio.DestroySyncGroup(group); }
void Audio_StartSyncGroup(int group) { g_OggAudio.StartSyncGroup(group); }
void Audio_StopSyncGroup(int group) { g_OggAudio.StopSyncGroup(group); }
void Audio_PauseSyncGroup(int group) { g_OggAudio.PauseSyncGroup(group); }
void Audio_ResumeSyncGroup(int group) { g_OggAudio.ResumeSyncGroup(group); }
float Audio_GetSyncGroupTrackPos(int group) { return g_OggAudio.GetSyncGroupTrackPos(group); }

bool Audio_IsSyncGroupPlaying(int group)
{
    if (!Audio_On()) return false;
    return g_OggAudio.IsSyncGroupPlaying(group);
}

// --- Debug switches ------------------------------------------------------------------------------
// Each replaces the whole flag word: turning one overlay on turns the others
// off.

void Audio_SetDebug(bool on) { DebugDisplayFlags = on ? 16 : 0; }

void Audio_SetSyncGroupDebug(int group)
{
    DebugDisplayFlags = group != -1 ? 32 : 0;
    g_OggAudio.SetDebugGroup(group);
}
