// Playing sounds (plain, on an emitter, at a position), starting a voice,
// pausing and resuming, and the playing / paused / exists queries.

#include "Files/Code/Console.h"
#include "Files/State/Runner_Globals.h"
#include "Files/Sound/Audio_Group.h"
#include "Files/Sound/Audio_Internal.h"
#include "Files/Sound/Ogg_Audio.h"
#include "Files/Sound/Ogg_Channel.h"

namespace {

// Prints `format` (with the argument) when the OpenAL layer reports an error.
void CheckWith(const char* format, int argument)
{
    // alGetError also clears the pending error, so each check reports only what went wrong since
    // the last read.
    if (alGetError() != AL_NO_ERROR) gMainConsole->Output(format, argument);
}

void CheckPlain(const char* message)
{
    if (alGetError() != AL_NO_ERROR) gMainConsole->Output("%s", message);
}

// The checks every play makes, then the voice it takes: null, with the
// play's result in *failure, for no sound (0, with its console line), a
// group that is not loaded (`unloaded`, with its line) or no voice (-1).
CAudioVoice* TakeForPlay(int soundId, double priority, int unloaded, CAudioSound** sound, int* failure)
{
    *sound = Audio_ResolveSound(soundId);
    // An id that resolves to no record gives 0, not -1.
    if (!*sound) {
        gMainConsole->Output("Error: no sound exists for soundid %d\n", soundId);
        *failure = 0;
        return nullptr;
    }
    // The caller picks the result for an unloaded group: Audio_PlaySimpleSound passes -1, the
    // emitter and positional plays pass 0.
    if (!AudioGroup_IsLoaded((*sound)->group)) {
        gMainConsole->Output("%s: Audio Group %d is not loaded\n", Audio_GetName(soundId), (*sound)->group);
        *failure = unloaded;
        return nullptr;
    }
    // The failure value is -1 before the voice is known, so a null from Audio_TakeVoice (nothing
    // free and nothing of lower priority) yields -1; a non-null voice makes it irrelevant.
    CAudioVoice* voice = Audio_TakeVoice(soundId, float(priority));
    *failure = -1;
    return voice;
}

// The fields every play gives the voice it took.
void FillVoice(CAudioVoice* voice, int soundId, int loop, double priority)
{
    // Each play draws a fresh id even when the voice record is reused, so ids given to scripts
    // never repeat: the first play gets 400001, the next 400002.
    voice->voiceId = g_AudioNextVoiceId++;
    voice->soundId = soundId;
    voice->gain = 1.0f;
    voice->fadeSteps = 0;
    // The voice's own pitch starts over as well: a record reused from an
    // earlier play must not report that play's pitch.
    voice->pitch = 1.0f;
    // Zero or a negative loop argument means play once.
    voice->loop = loop > 0;
    voice->priority = float(priority);
}

// A paused source counts as playing here; only stopped and initial sources do not.
bool SourcePlaying(const CAudioVoice* voice)
{
    ALint state = Audio_SourceState(voice);
    return state == AL_PLAYING || state == AL_PAUSED;
}

}  // namespace

void Audio_SetListenerSource(ALuint source, const CAudioSound* sound)
{
    alSourcef(source, AL_MAX_DISTANCE, 100000.0f);
    alSourcef(source, AL_GAIN, sound->gain);
    alSourcef(source, AL_PITCH, sound->pitch);
    alSourcei(source, AL_SOURCE_RELATIVE, 1);
    alSource3f(source, AL_POSITION, 0.0f, 0.0f, 0.0f);
    alSource3f(source, AL_VELOCITY, 0.0f, 0.0f, 0.0f);
}

int Audio_PlaySimpleSound(int soundId, double priority, int loop)
{
    if (!Audio_On()) return -1;
    CAudioSound* sound;
    int failure;
    // The unloaded-group result here is -1, unlike the other two plays.
    CAudioVoice* voice = TakeForPlay(soundId, priority, -1, &sound, &failure);
    if (!voice) return failure;
    const ALuint source = Audio_VoiceSource(voice);
    // A play queue whose voice is already playing refuses a second play. It returns before
    // FillVoice, so the voice keeps its id and fields.
    if (Audio_IsQueueId(soundId) && Audio_SourceState(voice) == AL_PLAYING) return -1;
    CheckWith("Error before playing sample %d\n", soundId);
    FillVoice(voice, soundId, loop, priority);
    voice->listenerMask = g_AudioDefaultListenerMask;
    // The source is reset to the listener every time, because a reused source may still hold an
    // emitter's or a position's settings.
    Audio_SetListenerSource(source, sound);
    Audio_StartVoice(sound, voice);
    CheckWith("Error playing simple sound %d\n", soundId);
    return voice->voiceId;
}

int Audio_PlaySound(int emitterId, int soundId, int loop, double priority)
{
    if (!Audio_On()) return -1;
    CheckWith("Error prior to playing sample 2 %d\n", soundId);
    // An index outside the table returns -1 quietly; only a freed or inactive emitter prints a
    // line.
    if (emitterId < 0 || size_t(emitterId) >= g_AudioEmitters.size()) return -1;
    CAudioEmitter* emitter = g_AudioEmitters[size_t(emitterId)];
    if (!emitter || !emitter->active) {
        gMainConsole->Output("Audio_PlaySound Attempting to play sound on inactive emitter %d\n", emitterId);
        return -1;
    }
    CAudioSound* sound;
    int failure;
    CAudioVoice* voice = TakeForPlay(soundId, priority, 0, &sound, &failure);
    if (!voice) return failure;
    FillVoice(voice, soundId, loop, priority);
    // The voice goes to the emitter before its source is set up and started.
    emitter->AddVoice(voice);
    CheckWith("Error prior to playing sample %d\n", soundId);
    const ALuint source = Audio_VoiceSource(voice);
    alSourcei(source, AL_SOURCE_RELATIVE, 0);
    alSourcef(source, AL_MAX_DISTANCE, emitter->falloffMax);
    // Gain and pitch are the products of the sound's and the emitter's values: a sound gain of 0.5
    // on an emitter at 0.8 plays at 0.4.
    alSourcef(source, AL_GAIN, sound->gain * emitter->gain);
    alSourcef(source, AL_PITCH, emitter->pitch * sound->pitch);
    alSourcef(source, AL_REFERENCE_DISTANCE, emitter->falloffRef);
    alSourcef(source, AL_ROLLOFF_FACTOR, emitter->falloffFactor);
    alSource3f(source, AL_POSITION, emitter->x, emitter->y, emitter->z);
    alSource3f(source, AL_VELOCITY, emitter->vx, emitter->vy, emitter->vz);
    Audio_StartVoice(sound, voice);
    CheckWith("Error playing sample %d\n", soundId);
    return voice->voiceId;
}

int Audio_PlaySoundAt(int soundId, double x, double y, double z, double falloffRef, double falloffMax,
                      double falloffFactor, int loop, double priority)
{
    if (!Audio_On()) return -1;
    CAudioSound* sound;
    int failure;
    CAudioVoice* voice = TakeForPlay(soundId, priority, 0, &sound, &failure);
    if (!voice) return failure;
    FillVoice(voice, soundId, loop, priority);
    voice->listenerMask = g_AudioDefaultListenerMask;
    CheckPlain("Error prior to playing sample\n");
    const ALuint source = Audio_VoiceSource(voice);
    // The source is absolute (not relative to the listener), at the given position and not moving,
    // with the falloff values passed by the caller.
    alSourcei(source, AL_SOURCE_RELATIVE, 0);
    alSourcef(source, AL_GAIN, sound->gain);
    alSourcef(source, AL_PITCH, sound->pitch);
    CheckPlain("Error setting sample buffer\n");
    alSourcef(source, AL_MAX_DISTANCE, float(falloffMax));
    CheckPlain("Error playing sample\n");
    alSourcef(source, AL_REFERENCE_DISTANCE, float(falloffRef));
    alSourcef(source, AL_ROLLOFF_FACTOR, float(falloffFactor));
    alSource3f(source, AL_POSITION, float(x), float(y), float(z));
    alSource3f(source, AL_VELOCITY, 0.0f, 0.0f, 0.0f);
    CheckPlain("Error updating sample position\n");
    Audio_StartVoice(sound, voice);
    return voice->voiceId;
}

bool Audio_StartVoice(CAudioSound* sound, CAudioVoice* voice)
{
    // Only the "-noaudio" switch is tested here; the new-audio option is left to the callers.
    if (g_NoAudio || !sound || !voice) return false;
    const ALuint source = Audio_VoiceSource(voice);
    if (sound->isPlayQueue) {
        // Its buffers were queued by audio_queue_sound.
        alSourcePlay(source);
    } else if (sound->IsOgg()) {
        // A stream's file path is resolved on first need, before the Ogg voice manager opens it.
        Ogg_ResolveStreamPath(sound);
        // A refusal by the Ogg voice manager leaves the voice inactive.
        if (g_OggAudio.PlaySound(voice->sourceIndex, sound, voice->loop, sound->startPosition, voice->listenerMask,
                                 -1) == -1)
            return false;
    } else {
        // alBuffer 0 means not yet decoded and -1 means freed; neither can be attached, and the
        // voice stays inactive.
        if (sound->alBuffer <= 0) return false;
        alSourcei(source, AL_BUFFER, sound->alBuffer);
        QKOpenAL_SetBufferName(ALuint(sound->alBuffer), sound->fileName);
        CheckPlain("Error setting sample buffer\n");
        alSourcei(source, AL_LOOPING, voice->loop ? 1 : 0);
        // The start offset is applied after the buffer is attached, because it is measured within
        // that buffer.
        if (sound->startPosition > 0.0f) {
            alSourcef(source, AL_SEC_OFFSET, sound->startPosition);
            Audio_CheckError("set track position offset failed");
        }
        // Audio_PlaySource sets the listener mask and starts the source as one step.
        Audio_PlaySource(source, voice->listenerMask);
    }
    // A record reused after a hard stop must no longer count as stopping. compressed decides
    // whether later pause and resume calls go to the Ogg voice manager.
    voice->stopping = false;
    voice->compressed = sound->IsOgg();
    voice->active = true;
    return true;
}

// --- Pause and resume --------------------------------------------------------------------------

namespace {

// An Ogg voice goes through the Ogg voice manager; a buffer-backed one is
// paused only while playing and resumed only while paused.
void SetPaused(CAudioVoice* voice, bool pause)
{
    // An inactive voice is ignored, so a finished voice is never resumed.
    if (!voice || g_NoAudio || !voice->active) return;
    const CAudioSound* sound = Audio_ResolveSound(voice->soundId);
    // A voice whose sound no longer resolves is left as it is.
    if (!sound) return;
    if (sound->IsOgg()) {
        if (pause)
            g_OggAudio.PauseSound(voice->sourceIndex);
        else
            g_OggAudio.ResumeSound(voice->sourceIndex);
        return;
    }
    // Pausing acts only on a playing source and resuming only on a paused one. Resuming a stopped
    // or finished source therefore does nothing rather than restarting it.
    if (Audio_SourceState(voice) != (pause ? AL_PLAYING : AL_PAUSED)) return;
    if (pause)
        alSourcePause(Audio_VoiceSource(voice));
    else
        Audio_PlaySource(Audio_VoiceSource(voice), voice->listenerMask);
    // One error read covers whichever call was made.
    ALenum error = alGetError();
    if (error == AL_NO_ERROR) return;
    if (pause)
        gMainConsole->Output("Error pausing sound %d error code %d\n", voice->soundId, error);
    else
        gMainConsole->Output("Error resuming sound %d error code %d\n", voice->soundId, error);
}

// A voice id: that voice; a sound id: every voice of the sound.
void SetSoundPaused(int id, bool pause)
{
    if (!Audio_On()) return;
    if (id >= AUDIO_VOICE_BASE) {
        SetPaused(Audio_FindVoice(id), pause);
        return;
    }
    // Every voice of the sound is tried, inactive ones included; SetPaused skips the inactive
    // ones.
    for (CAudioVoice* voice : g_AudioVoices)
        if (voice->soundId == id) SetPaused(voice, pause);
}

void SetAllPaused(bool pause)
{
    if (!Audio_On()) return;
    for (CAudioVoice* voice : g_AudioVoices)
        if (voice->active) SetPaused(voice, pause);
}

}  // namespace

void Audio_PauseVoice(CAudioVoice* voice) { SetPaused(voice, true); }
void Audio_ResumeVoice(CAudioVoice* voice) { SetPaused(voice, false); }
void Audio_PauseSound(int id) { SetSoundPaused(id, true); }
void Audio_ResumeSound(int id) { SetSoundPaused(id, false); }
void Audio_PauseAll() { SetAllPaused(true); }
void Audio_ResumeAll() { SetAllPaused(false); }

// --- Queries ---------------------------------------------------------------------------------------

bool Audio_VoiceIsPlaying(CAudioVoice* voice)
{
    if (!voice || !voice->active) return false;
    // An active Ogg voice counts as playing without asking its source; a buffer-backed one counts
    // while its source is playing or paused.
    return Audio_VoiceIsOgg(voice) || SourcePlaying(voice);
}

bool Audio_IsPlaying(int id)
{
    if (!Audio_On()) return false;
    if (id >= AUDIO_VOICE_BASE) return Audio_VoiceIsPlaying(Audio_FindVoice(id));
    for (CAudioVoice* voice : g_AudioVoices)
        if (voice->active && voice->soundId == id && (Audio_VoiceIsOgg(voice) || SourcePlaying(voice))) return true;
    return false;
}

bool Audio_IsPaused(int id)
{
    if (!Audio_On()) return false;
    if (id >= AUDIO_VOICE_BASE) {
        CAudioVoice* voice = Audio_FindVoice(id);
        // Only the source state decides, so a voice id that finds no voice gives false.
        return voice && Audio_SourceState(voice) == AL_PAUSED;
    }
    for (CAudioVoice* voice : g_AudioVoices)
        if (voice->active && voice->soundId == id && Audio_SourceState(voice) == AL_PAUSED) return true;
    return false;
}

bool Audio_Exists(int id)
{
    // Only the switch is tested, not the new-audio option.
    if (g_NoAudio) return false;
    if (id >= AUDIO_VOICE_BASE) return Audio_VoiceIsPlaying(Audio_FindVoice(id));
    // A sound id exists only as a loaded asset slot. Buffer sound, queue and stream ids (100000
    // and up) lie beyond the asset table and give false.
    return id >= 0 && size_t(id) < g_AudioSounds.size() && g_AudioSounds[size_t(id)];
}
