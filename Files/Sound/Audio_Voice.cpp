// Voices on the engine's source pool: start-up and shutdown, the source
// count, taking a voice for a play (reuse, new, steal) and stopping voices.

#include "Files/Code/Console.h"
#include "Files/Option/Option_Main.h"
#include "Files/State/Runner_Globals.h"
#include "Files/Sound/Audio_Group.h"
#include "Files/Sound/Audio_Internal.h"
#include "Files/Sound/Audio_Queue.h"
#include "Files/Sound/Ogg_Audio.h"
#include "Platform/Mutex.h"

int g_AudioSourceCount = 128;
int g_AudioVoiceLimit = 127;
std::vector<ALuint> g_AudioSources;
std::vector<CAudioVoice*> g_AudioVoices;
int g_AudioNextVoiceId = AUDIO_VOICE_BASE + 1;

namespace {

SoundHardware* g_soundHardware = nullptr;

void DeleteSources()
{
    for (ALuint source : g_AudioSources) alSourcei(source, AL_BUFFER, 0);
    if (!g_AudioSources.empty()) alDeleteSources(ALsizei(g_AudioSources.size()), g_AudioSources.data());
    g_AudioSources.clear();
}

void DeleteVoices()
{
    for (CAudioVoice* voice : g_AudioVoices) {
        if (voice->emitter) voice->emitter->RemoveVoice(voice);
        delete voice;
    }
    g_AudioVoices.clear();
    // Queues forget the voices that are gone.
    for (CAudioSound* queue : g_AudioPlayQueues)
        if (queue) queue->queueVoice = nullptr;
}

bool Reclaimable(const CAudioVoice* voice)
{
    ALint state = Audio_SourceState(voice);
    return state == AL_INITIAL || state == AL_STOPPED;
}

}  // namespace

// --- Shared helpers ------------------------------------------------------------------------

ALuint Audio_VoiceSource(const CAudioVoice* voice)
{
    return voice && voice->sourceIndex >= 0 && size_t(voice->sourceIndex) < g_AudioSources.size()
               ? g_AudioSources[size_t(voice->sourceIndex)]
               : 0;
}

ALint Audio_SourceState(const CAudioVoice* voice)
{
    ALint state = AL_INITIAL;
    alGetSourcei(Audio_VoiceSource(voice), AL_SOURCE_STATE, &state);
    return state;
}

bool Audio_VoiceIsOgg(const CAudioVoice* voice)
{
    const CAudioSound* sound = Audio_ResolveSound(voice->soundId);
    return sound && sound->IsOgg();
}

void Audio_PlaySource(ALuint source, int listenerMask)
{
    // The mask and the play are one step for every thread that starts
    // sources.
    static Mutex s_playLock("AudioPlayMask");
    MutexLock lock(s_playLock);
    QKOpenAL_SetPlayMask(uint32_t(listenerMask));
    alSourcePlay(source);
}

void Audio_CheckError(const char* label)
{
    ALenum error = alGetError();
    if (error == AL_NO_ERROR) return;
    if (label)
        gMainConsole->Output("OpenAL error: %d (%s)\n", error, label);
    else
        gMainConsole->Output("OpenAL error: %d\n", error);
}

// --- Start-up and the source count -----------------------------------------------------------

void Audio_Init(SoundHardware* hardware)
{
    g_soundHardware = hardware;
    if (g_NoAudio) {
        g_GameOptions.newAudioEngine = false;
        return;
    }
    if (!g_GameOptions.newAudioEngine) return;
    if (!g_AudioListener) g_AudioListener = new CAudioListener();
    Audio_CreateSources(g_AudioVoiceLimit + 1);
    alDistanceModel(AL_INVERSE_DISTANCE);
    alListener3f(AL_POSITION, 0.0f, 0.0f, 0.0f);
    const ALfloat orientation[6] = {0.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f};
    alListenerfv(AL_ORIENTATION, orientation);
    Audio_CheckError("Audio_Init");
}

void Audio_CreateSources(int count)
{
    if (count < 0) count = 0;
    g_AudioSourceCount = count;
    g_AudioVoiceLimit = count - 1;
    g_AudioSources.assign(size_t(count), 0);
    if (count > 0) alGenSources(count, g_AudioSources.data());
    if (alGetError() != AL_NO_ERROR) gMainConsole->Output("Error creating audio sources %d\n", count);
    g_OggAudio.Init(4, count);
    g_AudioVoiceLimit = count;
    Audio_CheckError("Audio_CreateSources");
}

void Audio_SetChannelCount(int count)
{
    if (!g_GameOptions.newAudioEngine) return;
    if (count < 2) count = 2;
    count += count % 4;
    if (count == g_AudioSourceCount) return;
    gMainConsole->Output("Audio setting channel count to %d\n", count);
    if (!g_NoAudio)
        for (CAudioVoice* voice : g_AudioVoices) Audio_StopVoice(voice, true);
    g_OggAudio.Shutdown();
    DeleteSources();
    // Emitters hold voices; every voice leaves its emitter before it is
    // deleted.
    DeleteVoices();
    Audio_CreateSources(count);
}

// --- Taking and stopping voices ------------------------------------------------------------------

CAudioVoice* Audio_FindVoice(int voiceId)
{
    for (CAudioVoice* voice : g_AudioVoices)
        if (voice->active && voice->softStop == 0 && voice->voiceId == voiceId) return voice;
    return nullptr;
}

CAudioVoice* Audio_TakeVoice(int soundId, float priority)
{
    if (g_NoAudio) return nullptr;
    const CAudioSound* sound = Audio_ResolveSound(soundId);
    const bool ogg = sound && sound->IsOgg();

    // A queue keeps its one voice, playing or not.
    if (sound && sound->isPlayQueue)
        for (CAudioVoice* voice : g_AudioVoices)
            if (voice->softStop == 0 && voice->soundId == soundId) return voice;

    for (CAudioVoice* voice : g_AudioVoices) {
        if (Audio_IsQueueId(voice->soundId)) {
            ALint queued = -1;
            alGetSourcei(Audio_VoiceSource(voice), AL_BUFFERS_QUEUED, &queued);
            if (queued > 0) continue;
        }
        if (!voice->active) {
            // A voice whose start failed may still sit on the emitter it was
            // meant for; a new play must not inherit it.
            if (voice->emitter) voice->emitter->RemoveVoice(voice);
            return voice;
        }
        if (voice->compressed) {
            if (!ogg || !voice->stopping || voice->softStop != 0) continue;
            if (voice->emitter) voice->emitter->RemoveVoice(voice);
            return voice;
        }
        if (Reclaimable(voice)) {
            Audio_ReleaseVoice(voice);
            return voice;
        }
    }

    if (int(g_AudioVoices.size()) < g_AudioVoiceLimit) {
        CAudioVoice* voice = new CAudioVoice();
        voice->sourceIndex = int32_t(g_AudioVoices.size());
        voice->listenerMask = g_AudioDefaultListenerMask;
        g_AudioVoices.push_back(voice);
        return voice;
    }

    // Steal the earliest voice of the lowest priority below the request's;
    // a buffer-backed sound never takes a voice from an Ogg sound.
    float best = priority;
    CAudioVoice* victim = nullptr;
    for (CAudioVoice* voice : g_AudioVoices) {
        if (!ogg && voice->compressed) continue;
        if (best > voice->priority) {
            victim = voice;
            best = voice->priority;
        }
    }
    if (!victim) return nullptr;
    Audio_StopVoice(victim, true);
    return victim;
}

void Audio_ReleaseVoice(CAudioVoice* voice)
{
    voice->active = false;
    voice->softStop = 0;
    voice->stopping = false;
    if (voice->emitter) voice->emitter->RemoveVoice(voice);
    Audio_QueueProcessed(voice, voice->soundId, 1);
    alSourcei(Audio_VoiceSource(voice), AL_BUFFER, 0);
}

void Audio_StopVoice(CAudioVoice* voice, bool hard)
{
    if (!voice || g_NoAudio) return;
    if (!voice->active && !Audio_IsQueueId(voice->soundId)) return;
    if (hard) {
        voice->stopping = true;
        if (Audio_VoiceIsOgg(voice)) {
            // The Ogg voice manager releases the voice once its channel has
            // stopped.
            g_OggAudio.StopSound(voice->sourceIndex);
            return;
        }
        alSourceStop(Audio_VoiceSource(voice));
        ALenum error = alGetError();
        if (error != AL_NO_ERROR) gMainConsole->Output("Error stopping sound %d error code %d\n", voice->soundId, error);
        Audio_ReleaseVoice(voice);
        return;
    }
    if (voice->softStop != 0) return;
    voice->softStop = 1;
    voice->gain = 0.0f;
    voice->priority = AUDIO_SOFT_STOP_PRIORITY;
    alSourcef(Audio_VoiceSource(voice), AL_GAIN, 0.0f);
}

void Audio_StopSound(int id)
{
    if (!Audio_On()) return;
    if (id >= AUDIO_VOICE_BASE) {
        Audio_StopVoice(Audio_FindVoice(id), false);
        return;
    }
    const bool queue = Audio_IsQueueId(id);
    for (CAudioVoice* voice : g_AudioVoices)
        if (voice->soundId == id && !voice->stopping && (voice->active || queue) && voice->softStop == 0)
            Audio_StopVoice(voice, false);
}

void Audio_StopAll(bool hard)
{
    if (!Audio_On()) return;
    for (CAudioVoice* voice : g_AudioVoices) Audio_StopVoice(voice, hard);
}

// --- Shutdown --------------------------------------------------------------------------------

void Audio_Quit()
{
    // The tables are freed even when the engine is off: the chunk walk may
    // have filled them before "-noaudio" switched the engine off.
    const bool on = g_GameOptions.newAudioEngine;
    if (on) {
        if (!g_NoAudio)
            for (CAudioVoice* voice : g_AudioVoices) Audio_StopVoice(voice, true);
        g_OggAudio.Shutdown();
    }
    AudioGroup_DestroyTable();
    Audio_ClearEmitterVoices();
    if (on)
        DeleteSources();
    else
        g_AudioSources.clear();
    Audio_ReleaseAssets();
    DeleteVoices();
    Audio_ReleaseRunTimeSounds();
    Audio_QuitRecording();
    // The next start-up in this process (a game run after this one) makes
    // its sources from the program-start numbers again: Audio_Init asks for
    // the voice limit + 1, and Audio_CreateSources leaves the limit at the
    // count, so without this each later game would have one source more.
    g_AudioSourceCount = 128;
    g_AudioVoiceLimit = 127;
}

void Audio_ResetState()
{
    Audio_Quit();
    Audio_FreeEmitters();
    g_AudioSourceCount = 128;
    g_AudioVoiceLimit = 127;
    g_AudioNextVoiceId = AUDIO_VOICE_BASE + 1;
    g_AudioDefaultListenerMask = 1;
    g_soundHardware = nullptr;
}
