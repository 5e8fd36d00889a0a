// Gains and fades, pitch, sound length and track position of sounds and
// voices.

#include <cmath>

#include "Files/Code/Console.h"
#include "Files/Option/Option_Main.h"
#include "Files/Room/Room_Class.h"
#include "Files/State/Run_Globals.h"
#include "Files/State/Runner_Globals.h"
#include "Files/Sound/Audio_Internal.h"
#include "Files/Sound/Ogg_Audio.h"
#include "Files/Sound/Ogg_Channel.h"
#include "Files/Support/Support_Various.h"

namespace {

// The range the pitch setter clamps to. A value below kMinPitch, or NaN, becomes kMinPitch.
constexpr float kMinPitch = 0.0039f;
constexpr float kMaxPitch = 256.0f;

bool HasSource(const CAudioVoice* voice)
{
    return voice->sourceIndex >= 0 && size_t(voice->sourceIndex) < g_AudioSources.size();
}

// The gain of a voice's sound as OpenAL multiplies it in.
float SoundFactor(int soundId)
{
    if (g_NoAudio) return 1.0f;
    const CAudioSound* sound = Audio_ResolveSound(soundId);
    return sound ? sound->gain : 1.0f;
}

float EmitterFactor(const CAudioVoice* voice) { return voice->emitter ? voice->emitter->gain : 1.0f; }

}  // namespace

// The frame rate comes from the frame timer's FPS when g_FrameTiming is set, else from the room
// speed, else 30; values below 1 count as 1. For example, 1000 ms at 60 fps gives 1000/60 = 16 ms
// per frame and 62 steps. Any duration shorter than one frame still gives 1 step.
int Audio_FadeSteps(int milliseconds)
{
    double rate = g_FrameTiming ? GameTimer_GetFPS(&g_FrameTimer) : (Run_Room ? Run_Room->m_speed : 30);
    int frameRate = rate >= 1.0 ? int(rate) : 1;
    int msPerFrame = 1000 / frameRate;
    if (msPerFrame < 1) msPerFrame = 1;
    int steps = milliseconds / msPerFrame;
    return steps < 1 ? 1 : steps;
}

// The source gain is sound gain × voice gain × emitter gain, for example 0.5 × 0.8 × 1.0 = 0.4.
// Soft-stopping voices and voices without a source are left as they are.
void Audio_ApplyVoiceGain(CAudioVoice* voice)
{
    if (!voice || !voice->active || voice->softStop != 0 || !HasSource(voice)) return;
    alSourcef(Audio_VoiceSource(voice), AL_GAIN, SoundFactor(voice->soundId) * voice->gain * EmitterFactor(voice));
}

// The same product, applied to every active, non-soft-stopping voice of the sound that has a
// source, with the sound factor read once.
void Audio_ApplySoundGain(int soundId)
{
    const float g = SoundFactor(soundId);
    for (CAudioVoice* voice : g_AudioVoices) {
        if (voice->soundId != soundId || !voice->active || voice->softStop != 0 || !HasSource(voice)) continue;
        alSourcef(Audio_VoiceSource(voice), AL_GAIN, voice->gain * g * EmitterFactor(voice));
    }
}

void Audio_SoundGain(int id, float gain, int milliseconds)
{
    if (!Audio_On()) return;
    // A gain that is not a finite number is refused: the sound or voice
    // keeps its gain (and any fade it is in).
    if (!std::isfinite(gain)) return;
    // Negative gains become 0.
    if (!(gain > 0.0f)) gain = 0.0f;
    float* current;
    float* fadeDelta;
    int32_t* fadeSteps;
    CAudioVoice* voice = nullptr;
    // Ids at or above AUDIO_VOICE_BASE name voices; lower ids name sounds.
    if (id >= AUDIO_VOICE_BASE) {
        voice = Audio_FindVoice(id);
        if (!voice) return;
        current = &voice->gain, fadeDelta = &voice->fadeDelta, fadeSteps = &voice->fadeSteps;
    } else {
        CAudioSound* sound = Audio_ResolveSound(id);
        if (!sound) return;
        current = &sound->gain, fadeDelta = &sound->fadeDelta, fadeSteps = &sound->fadeSteps;
    }
    // A fade only sets the per-step delta and the step count; the stored gain and the sources are
    // not touched here. For example, going from 1.0 to 0.0 over 500 ms at 30 fps gives 33 ms per
    // frame, 15 steps and a delta of about -0.0667.
    if (milliseconds != 0) {
        int steps = Audio_FadeSteps(milliseconds);
        *fadeDelta = (gain - *current) / float(steps);
        *fadeSteps = steps;
        return;
    }
    // An instant change to the same gain with no fade pending does nothing. Any other instant
    // change cancels a pending fade.
    if (gain == *current && *fadeSteps == 0) return;
    *current = gain;
    *fadeSteps = 0;
    if (voice)
        Audio_ApplyVoiceGain(voice);
    else
        Audio_ApplySoundGain(id);
}

float Audio_GetSoundGain(int id)
{
    // Gated only on the new-engine option. Unknown ids report 0.
    if (!g_GameOptions.newAudioEngine) return 0.0f;
    if (id >= AUDIO_VOICE_BASE) {
        const CAudioVoice* voice = Audio_FindVoice(id);
        return voice ? voice->gain : 0.0f;
    }
    const CAudioSound* sound = Audio_ResolveSound(id);
    return sound ? sound->gain : 0.0f;
}

void Audio_SoundPitch(int id, float pitch)
{
    if (!Audio_On()) return;
    // NaN fails the comparison and becomes kMinPitch.
    if (!(pitch >= kMinPitch)) pitch = kMinPitch;
    if (pitch > kMaxPitch) pitch = kMaxPitch;
    if (id >= AUDIO_VOICE_BASE) {
        CAudioVoice* voice = Audio_FindVoice(id);
        if (!voice) return;
        // A voice's source gets the clamped pitch as is, not multiplied by an emitter or sound
        // pitch.
        voice->pitch = pitch;
        if (HasSource(voice)) alSourcef(Audio_VoiceSource(voice), AL_PITCH, pitch);
        return;
    }
    // The sound keeps the pitch for later voices. Its active, non-soft-stopping voices get the
    // emitter's pitch times this pitch, or this pitch alone when they have no emitter.
    if (CAudioSound* sound = Audio_ResolveSound(id)) sound->pitch = pitch;
    for (CAudioVoice* voice : g_AudioVoices) {
        if (voice->soundId != id || !voice->active || voice->softStop != 0) continue;
        alSourcef(Audio_VoiceSource(voice), AL_PITCH, voice->emitter ? voice->emitter->pitch * pitch : pitch);
    }
}

float Audio_GetSoundPitch(int id)
{
    if (!g_GameOptions.newAudioEngine) return 1.0f;
    if (id >= AUDIO_VOICE_BASE) {
        const CAudioVoice* voice = Audio_FindVoice(id);
        return voice ? voice->pitch : 1.0f;
    }
    const CAudioSound* sound = Audio_ResolveSound(id);
    return sound ? sound->pitch : 1.0f;
}

float Audio_GetSoundLength(int id)
{
    if (!Audio_On()) return -1.0f;
    if (id >= AUDIO_VOICE_BASE) {
        const CAudioVoice* voice = Audio_FindVoice(id);
        if (!voice) return -1.0f;
        id = voice->soundId;
    }
    CAudioSound* sound = Audio_ResolveSound(id);
    if (!sound) return -1.0f;
    // A length of zero or more is cached and returned at once. Ogg sounds fill it from their
    // stream info, and buffered sounds compute it once.
    if (sound->length >= 0.0f) return sound->length;
    if (sound->IsOgg()) {
        COggAudio::ReadSoundInfo(sound);
        return sound->length;
    }
    if (sound->alBuffer > 0 && alIsBuffer(ALuint(sound->alBuffer))) {
        ALint size = 0, bits = 0, channels = 0, frequency = 0;
        const ALuint buffer = ALuint(sound->alBuffer);
        alGetBufferi(buffer, AL_SIZE, &size);
        alGetBufferi(buffer, AL_BITS, &bits);
        alGetBufferi(buffer, AL_CHANNELS, &channels);
        alGetBufferi(buffer, AL_FREQUENCY, &frequency);
        if (alGetError() != AL_NO_ERROR) return -1.0f;
        // A buffer without samples of a known shape has no length to give.
        if (channels <= 0 || bits < 8 || frequency <= 0) return -1.0f;
        // The byte size is turned into sample frames with integer division. For example, 176400
        // bytes, 2 channels and 16 bits give 44100 frames, which is 1.0 s at 44100 Hz.
        sound->length = float(size / channels / (bits / 8)) / float(frequency);
    }
    return sound->length;
}

void Audio_SetTrackPos(int id, float seconds)
{
    if (!Audio_On()) return;
    // Negative positions become 0.
    const float p = seconds > 0.0f ? seconds : 0.0f;
    if (id < AUDIO_VOICE_BASE) {
        if (Audio_IsQueueId(id)) {
            gMainConsole->Output("Error: audio_sound_set_track_position not supported on sound queues.\n");
            return;
        }
        CAudioSound* sound = Audio_ResolveSound(id);
        if (!sound) return;
        // Voices already playing stay where they are; new ones start at p.
        if (p < Audio_GetSoundLength(id)) sound->startPosition = p;
        return;
    }
    CAudioVoice* voice = Audio_FindVoice(id);
    if (!voice) return;
    // Ogg voices are moved by the Ogg player through their source index.
    if (Audio_VoiceIsOgg(voice)) {
        g_OggAudio.SetTrackPosition(voice->sourceIndex, p);
        return;
    }
    ALint state = Audio_SourceState(voice);
    // Sources that are stopped or not yet started are not moved.
    if (state != AL_PLAYING && state != AL_PAUSED) return;
    alSourcef(Audio_VoiceSource(voice), AL_SEC_OFFSET, p);
    Audio_CheckError("Set track position failed");
}

float Audio_GetTrackPos(int id)
{
    if (!Audio_On()) return 0.0f;
    CAudioVoice* voice = nullptr;
    // For a queue, the first voice playing it that is not soft-stopping is used.
    if (Audio_IsQueueId(id)) {
        for (CAudioVoice* v : g_AudioVoices) {
            if (v->softStop == 0 && v->soundId == id) {
                voice = v;
                break;
            }
        }
    } else if (id < AUDIO_VOICE_BASE) {
        const CAudioSound* sound = Audio_ResolveSound(id);
        // A sound reports the start position stored by Audio_SetTrackPos.
        return sound ? sound->startPosition : 0.0f;
    } else {
        voice = Audio_FindVoice(id);
    }
    if (!voice) return 0.0f;
    CAudioSound* sound = Audio_ResolveSound(voice->soundId);
    if (!sound) return 0.0f;
    const ALuint source = Audio_VoiceSource(voice);
    if (!sound->IsOgg()) {
        ALfloat offset = 0.0f;
        alGetSourcef(source, AL_SEC_OFFSET, &offset);
        return offset;
    }
    // An Ogg voice that is stopping reports 0.
    if (voice->stopping) return 0.0f;
    if (sound->sampleRate < 1) COggAudio::ReadSoundInfo(sound);
    ALint offset = 0;
    alGetSourcei(source, AL_SAMPLE_OFFSET, &offset);
    Audio_CheckError("Audio_GetTrackPos");
    const SOggChannel* channel = g_OggAudio.FindChannel(voice->sourceIndex, voice->syncGroup);
    if (!channel || sound->sampleRate <= 0) return 0.0f;
    const int channels = sound->channels > 0 ? sound->channels : 1;
    // Frames in fully played buffers (OGG_HALF_BYTES / (2 × channels) per buffer) plus the
    // source's sample offset in the current buffer, divided by the sample rate, plus the channel's
    // start position.
    float pos = float((OGG_HALF_BYTES / (2 * channels)) * channel->buffersPlayed + offset) / float(sound->sampleRate) +
                channel->startPos;
    // Past the end, a non-looping voice reports the length. A looping one wraps, for example 12.5
    // s over a length of 5 s gives 2.5 s.
    if (pos > sound->length) {
        if (!voice->loop) return sound->length;
        return sound->length > 0.0f ? std::fmod(pos, sound->length) : 0.0f;
    }
    return pos;
}
