// The audio engine's once-per-frame update on the main thread.

#include "Files/Option/Option_Main.h"
#include "Files/Sound/Audio_Group.h"
#include "Files/Sound/Audio_Internal.h"
#include "Files/Sound/Audio_Queue.h"
#include "Files/Sound/Ogg_Audio.h"
#include "Files/Support/Support_Various.h"

namespace {

float Clamp01(float gain)
{
    // NaN fails every comparison, so it maps to 0 along with zero and negative gains.
    if (!(gain > 0.0f)) return 0.0f;  // not-a-number included
    return gain > 1.0f ? 1.0f : gain;
}

// Each tick adds fadeDelta once, for fadeSteps ticks. Example: gain 0.2, delta 0.1 and 3 steps
// give 0.3, 0.4, then 0.5, and the fade stops.
void RunSoundFades(std::vector<CAudioSound*>& table)
{
    for (CAudioSound* sound : table) {
        if (!sound || sound->fadeSteps <= 0) continue;
        sound->gain = Clamp01(sound->gain + sound->fadeDelta);
        --sound->fadeSteps;
    }
}

void UpdateVoice(CAudioVoice* voice)
{
    if (voice->softStop != 0) {
        // A soft stop is silent at once and becomes a hard stop on the next
        // tick; an Ogg voice, whose hard stop ends later, counts on.
        const int32_t s = voice->softStop;
        voice->softStop = s + 1;
        if (s >= 2)
            voice->softStop = 0;
        else if (s == 1)
            Audio_StopVoice(voice, true);
        return;
    }
    if (voice->fadeSteps > 0) {
        voice->gain = Clamp01(voice->gain + voice->fadeDelta);
        --voice->fadeSteps;
    }
    // A voice without a source gets no gain update.
    if (voice->sourceIndex < 0 || size_t(voice->sourceIndex) >= g_AudioSources.size()) return;
    const CAudioSound* sound = Audio_ResolveSound(voice->soundId);
    const float soundGain = sound ? sound->gain : 1.0f;
    const float emitterGain = voice->emitter ? voice->emitter->gain : 1.0f;
    // The source gain is the product of the sound, voice and emitter gains. A missing sound or
    // emitter counts as 1.
    alSourcef(Audio_VoiceSource(voice), AL_GAIN, soundGain * voice->gain * emitterGain);
}

}  // namespace

void Audio_Tick()
{
    if (!g_GameOptions.newAudioEngine) return;
    const int64_t now = Clock_RealNow();
    // The first tick seeds the last mix time with the current time.
    if (QKOpenAL_GetLastMixTime() == 0) QKOpenAL_SetLastMixTime(now);
    QKOpenAL_SetTickTime(now);

    AudioGroup_Tick();
    if (g_AudioListener) g_AudioListener->Update();
    Audio_CheckError("Audio_Tick Start");
    g_OggAudio.Tick(g_AudioVoices);

    RunSoundFades(g_AudioSounds);
    RunSoundFades(g_AudioBufferSounds);
    RunSoundFades(g_AudioPlayQueues);

    for (CAudioVoice* voice : g_AudioVoices)
        if (voice->active) UpdateVoice(voice);

    Audio_UpdateEmitters();
    Audio_RecordingTick();

    for (size_t i = 0; i < g_AudioPlayQueues.size(); ++i) {
        if (!g_AudioPlayQueues[i]) continue;
        const int queueId = AUDIO_QUEUE_BASE + int(i);
        CAudioVoice* queueVoice = nullptr;
        for (CAudioVoice* voice : g_AudioVoices) {
            // The queue's voice is the first one not being soft-stopped. When none is found, null
            // is passed and the queue is still processed.
            if (voice->softStop == 0 && voice->soundId == queueId) {
                queueVoice = voice;
                break;
            }
        }
        Audio_QueueProcessed(queueVoice, queueId, 0);
    }
    Audio_CheckError("Audio_Tick End");
}
