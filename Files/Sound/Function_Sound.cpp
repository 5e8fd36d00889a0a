// The 135 built-ins of the sound group: the legacy sound_ built-ins, the CD
// and MCI built-ins (which do nothing on this platform) and the audio_
// built-ins of the audio engine.
//
// Each is a thin routine: it reads its arguments by position, calls one
// operation and stores the result (a real, booleans as 1 and 0, or a
// string); "none" below means the result stays undefined.  Only the argument
// readers report anything of their own; ranges and ids are checked by the
// operations.  A call that passes fewer arguments than a built-in reads
// reads the missing ones as 0.
//
// Gates: every audio_ built-in but audio_stop_recording returns at once
// under "-noaudio", reading nothing.  Every sound_ built-in returns at once
// under "-noaudio" or when the game uses the new audio system, except the
// three that test only "-noaudio" (sound_3d_set_sound_velocity, _distance
// and _cone).

#include "Files/Code/Code_Arguments.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Colour.h"
#include "Files/Code/Console.h"
#include "Files/Variable/Variable_GameArgs.h"
#include "Files/Option/Option_Main.h"
#include "Files/State/Runner_Globals.h"
#include "Files/Sound/Audio_Group.h"
#include "Files/Sound/Audio_Main.h"
#include "Files/Sound/Sound_Hardware.h"
#include "Files/Sound/Sound_Main.h"

// Binds the script language's sound, CD, MCI and audio built-ins to routines that share one
// signature, and registers each routine under a name with an argument count. Four macro families
// build the routines. Each checks its gate first, then wraps argv in a GameArgs of fixed size,
// then runs a body that reads arguments through the short readers and writes the result. The
// legacy sound routines share LookUp, which checks the sound index and reports a missing sound,
// and ReadValues, which reads arguments that have no further effect. InitSoundFunctions walks
// kSoundBuiltins once, and scripts reach a routine only under the name and count listed there. The
// two CInstance pointers of the signature are unnamed and no routine here reads them.
#define BUILTIN_ARGS RValue* result, CInstance*, CInstance*, int argc, RValue* argv

namespace {

// Reads argument i as a 32-bit integer. Sound indexes, voice, emitter and group ids, channel
// counts, flags and listener masks all come through this reader.
int32_t I(const RValue* args, int i) { return Argument_GetInt32(args, i); }
// Reads argument i as a double. Legacy volumes, listener and emitter positions and velocities,
// emitter gain and pitch, and master gain use this reader.
double R(const RValue* args, int i) { return Argument_GetReal(args, i); }
// Reads argument i as a float. It is used only where a built-in passes a float: the legacy global
// volume, sound gain and pitch, track position and audio group gain.
float F(const RValue* args, int i) { return Argument_GetFloat(args, i); }

// Stores a number in the result. Values such as the one returned by audio_play_sound or
// audio_emitter_create reach the script as reals through this helper.
void SetReal(RValue* result, double value) { RValue_SetReal(result, value); }
// Turns a boolean into the reals 1.0 and 0.0, so a script sees true as 1 and false as 0. No
// separate boolean kind is stored.
void SetBool(RValue* result, bool value) { RValue_SetReal(result, value ? 1.0 : 0.0); }

}  // namespace

// An audio_ built-in that reads N arguments: nothing under "-noaudio".
#define AUDIO_BUILTIN(Name, N, body)                \
    static void Name(BUILTIN_ARGS)                  \
    {                                               \
        (void)result;                               \
        if (g_NoAudio) return;                      \
        GameArgs<(N > 0 ? N : 1)> args(argc, argv); \
        (void)args;                                 \
        body;                                       \
    }

// --- Legacy sound built-ins -------------------------------------------------------------------

namespace {

// The legacy layer serves the game (and "-noaudio" is not given).
bool LegacyOn() { return !g_NoAudio && !g_GameOptions.newAudioEngine; }

// The legacy sound of argument 0 and its channel (prepared when it had
// none); null, after the runtime error, when there is no such sound.
CSound* LookUp(const RValue* args, int* channel)
{
    // Argument 0 is the sound index, read as an integer. A null from Sound_Get is the only failure
    // LookUp detects.
    CSound* sound = Sound_Get(I(args, 0));
    if (!sound) {
        // The error is reported here so that every caller can simply return on null without
        // reporting again. sound_isplaying avoids this path: it calls Sound_Get itself, so a
        // missing sound leaves its result at 0 with no error.
        Error_Report("Sound does not exist.", false);
        return nullptr;
    }
    *channel = sound->GetChannel();
    // Callers that only validate, such as the effect and 3D built-ins, use the pointer only for
    // the null test. The others use its fileName and volume.
    return sound;
}

// Shared body of sound_play and sound_loop. The loop flag is the only difference between the two.
void PlayLegacy(const RValue* args, bool loop)
{
    // Set by LookUp only when the sound exists.
    int channel;
    // A missing sound ends the call after LookUp's error, so neither the play step nor the volume
    // step runs.
    CSound* sound = LookUp(args, &channel);
    if (!sound) return;
    // The channel starts with the sound's file before its volume is applied, so the stored volume
    // lands on the channel that is now playing.
    SoundChannel_Play(sound->fileName, channel, loop);
    // The third argument here is 1, in the slot where sound_fade passes its own third argument.
    // The volume comes from sound->volume, which sound_volume updates and sound_fade leaves
    // unchanged.
    SoundChannel_SetVolume(channel, sound->volume, 1);
}

// Reads `reals` reals, then `ints` integers, and so on, as the effect and 3D
// built-ins do with the values they do not use.
void ReadValues(const RValue* args, int first, const char* pattern)
{
    // Walks the pattern up to its terminating zero, one character per argument, so position i
    // reads argument first + i. For sound_effect_chorus, first is 1 and the pattern "rrrriri" has
    // seven characters, so arguments 1 to 7 are read. Together with the sound index at 0, that
    // covers the eight arguments of its entry.
    for (int i = 0; pattern[i]; ++i) {
        // 'r' reads a real and 'i' an integer. Any other character, such as the 's' used by
        // sound_set_search_directory, reads a string. Every value read is discarded.
        if (pattern[i] == 'r')
            (void)R(args, first + i);
        else if (pattern[i] == 'i')
            (void)I(args, first + i);
        else
            (void)Argument_GetString(args, first + i);
    }
}

}  // namespace

// A sound_ built-in that reads N arguments behind the gate `on`.
#define SOUND_BUILTIN(Name, N, on, body)            \
    static void Name(BUILTIN_ARGS)                  \
    {                                               \
        (void)result;                               \
        if (!(on)) return;                          \
        GameArgs<(N > 0 ? N : 1)> args(argc, argv); \
        (void)args;                                 \
        body;                                       \
    }
// Looks the sound up, then reads the values of `pattern` after it.
#define SOUND_VALUES_BUILTIN(Name, N, on, pattern)      \
    SOUND_BUILTIN(Name, N, on, {                        \
        int channel;                                    \
        if (!LookUp(args, &channel)) return;            \
        ReadValues(args, 1, pattern);                   \
    })

// Each N below equals the count registered for the same name in kSoundBuiltins, so the GameArgs
// window covers every position the body reads. A built-in that reads values needs N equal to one
// plus the length of its pattern. For example, sound_effect_echo has N 6 and the five-character
// pattern "rrrri".
SOUND_BUILTIN(F_SoundPlay, 1, LegacyOn(), PlayLegacy(args, false))
SOUND_BUILTIN(F_SoundLoop, 1, LegacyOn(), PlayLegacy(args, true))
SOUND_BUILTIN(F_SoundStop, 1, LegacyOn(), {
    int channel;
    if (CSound* sound = LookUp(args, &channel)) SoundChannel_Stop(sound->fileName, channel);
})
SOUND_BUILTIN(F_SoundStopAll, 0, LegacyOn(), SoundChannel_StopAll())
SOUND_BUILTIN(F_SoundIsPlaying, 1, LegacyOn(), {
    SetReal(result, 0.0);
    if (CSound* sound = Sound_Get(I(args, 0)))
        SetBool(result, SoundChannel_IsPlaying(sound->fileName, sound->channel));
})
SOUND_BUILTIN(F_SoundVolume, 2, LegacyOn(), {
    int channel;
    CSound* sound = LookUp(args, &channel);
    if (!sound) return;
    sound->volume = R(args, 1);
    SoundChannel_SetVolume(channel, sound->volume, 1);
})
// The stored volume stays: a later play starts at it again.
SOUND_BUILTIN(F_SoundFade, 3, LegacyOn(), {
    int channel;
    if (!LookUp(args, &channel)) return;
    const double volume = R(args, 1);
    SoundChannel_SetVolume(channel, volume, I(args, 2));
})
SOUND_BUILTIN(F_SoundGlobalVolume, 1, LegacyOn(), SoundSystem_SetMasterVolume(F(args, 0)))
SOUND_VALUES_BUILTIN(F_SoundPan, 2, LegacyOn(), "r")
SOUND_BUILTIN(F_SoundBackgroundTempo, 1, LegacyOn(), ReadValues(args, 0, "r"))
SOUND_BUILTIN(F_SoundSetSearchDirectory, 1, LegacyOn(), ReadValues(args, 0, "s"))
SOUND_VALUES_BUILTIN(F_SoundEffectSet, 2, LegacyOn(), "i")
SOUND_VALUES_BUILTIN(F_SoundEffectChorus, 8, LegacyOn(), "rrrriri")
SOUND_VALUES_BUILTIN(F_SoundEffectCompressor, 7, LegacyOn(), "rrrrrr")
SOUND_VALUES_BUILTIN(F_SoundEffectEcho, 6, LegacyOn(), "rrrri")
SOUND_VALUES_BUILTIN(F_SoundEffectFlanger, 8, LegacyOn(), "rrrriri")
SOUND_VALUES_BUILTIN(F_SoundEffectGargle, 3, LegacyOn(), "ii")
SOUND_VALUES_BUILTIN(F_SoundEffectEqualizer, 4, LegacyOn(), "rrr")
SOUND_VALUES_BUILTIN(F_SoundEffectReverb, 5, LegacyOn(), "rrrr")
SOUND_VALUES_BUILTIN(F_Sound3DSetSoundPosition, 4, LegacyOn(), "rrr")
SOUND_VALUES_BUILTIN(F_Sound3DSetSoundVelocity, 4, !g_NoAudio, "rrr")
SOUND_VALUES_BUILTIN(F_Sound3DSetSoundDistance, 3, !g_NoAudio, "rr")
SOUND_VALUES_BUILTIN(F_Sound3DSetSoundCone, 7, !g_NoAudio, "rrriir")

// --- CD and MCI: no gate, nothing happens -----------------------------------------------------

#define CD_BUILTIN(Name, N, body)                   \
    static void Name(BUILTIN_ARGS)                  \
    {                                               \
        (void)result;                               \
        GameArgs<(N > 0 ? N : 1)> args(argc, argv); \
        (void)args;                                 \
        body;                                       \
    }

CD_BUILTIN(F_CDInit, 0, CD_Init())
CD_BUILTIN(F_CDPresent, 0, SetReal(result, CD_Present()))
CD_BUILTIN(F_CDNumber, 0, SetReal(result, CD_Number()))
CD_BUILTIN(F_CDPlaying, 0, SetReal(result, CD_Playing()))
CD_BUILTIN(F_CDPaused, 0, SetReal(result, CD_Paused()))
CD_BUILTIN(F_CDTrack, 0, SetReal(result, CD_Track()))
CD_BUILTIN(F_CDLength, 0, SetReal(result, CD_Length()))
CD_BUILTIN(F_CDTrackLength, 1, (void)I(args, 0); SetReal(result, CD_TrackLength()))
CD_BUILTIN(F_CDPosition, 0, SetReal(result, CD_Position()))
CD_BUILTIN(F_CDTrackPosition, 0, SetReal(result, CD_TrackPosition()))
CD_BUILTIN(F_CDPlay, 2, CD_Play(I(args, 0), I(args, 1)))
CD_BUILTIN(F_CDStop, 0, CD_Stop())
CD_BUILTIN(F_CDPause, 0, CD_Pause())
CD_BUILTIN(F_CDResume, 0, CD_Resume())
CD_BUILTIN(F_CDSetPosition, 1, CD_SetPosition(I(args, 0)))
CD_BUILTIN(F_CDSetTrackPosition, 1, CD_SetTrackPosition(I(args, 0)))
CD_BUILTIN(F_CDOpenDoor, 0, CD_OpenDoor())
CD_BUILTIN(F_CDCloseDoor, 0, CD_CloseDoor())
// The argument is not read.
static void F_MCICommand(BUILTIN_ARGS)
{
    (void)argc, (void)argv;
    // Every call sets the result to the empty string, with no gate, whatever was passed.
    RValue_SetString(result, "");
}

// --- Playing, stopping, queries ------------------------------------------------------------------

AUDIO_BUILTIN(F_AudioPlaySound, 3, SetReal(result, Audio_PlaySimpleSound(I(args, 0), R(args, 1), I(args, 2))))
AUDIO_BUILTIN(F_AudioPlaySoundOn, 4,
              SetReal(result, Audio_PlaySound(I(args, 0), I(args, 1), I(args, 2), R(args, 3))))
AUDIO_BUILTIN(F_AudioPlaySoundAt, 9,
              SetReal(result, Audio_PlaySoundAt(I(args, 0), R(args, 1), R(args, 2), R(args, 3), R(args, 4),
                                                R(args, 5), R(args, 6), I(args, 7), R(args, 8))))
AUDIO_BUILTIN(F_AudioStopSound, 1, Audio_StopSound(I(args, 0)))
AUDIO_BUILTIN(F_AudioStopAll, 0, Audio_StopAll(false))
AUDIO_BUILTIN(F_AudioPauseSound, 1, Audio_PauseSound(I(args, 0)))
AUDIO_BUILTIN(F_AudioResumeSound, 1, Audio_ResumeSound(I(args, 0)))
AUDIO_BUILTIN(F_AudioPauseAll, 0, Audio_PauseAll())
AUDIO_BUILTIN(F_AudioResumeAll, 0, Audio_ResumeAll())
AUDIO_BUILTIN(F_AudioExists, 1, SetBool(result, Audio_Exists(I(args, 0))))
AUDIO_BUILTIN(F_AudioIsPlaying, 1, SetBool(result, Audio_IsPlaying(I(args, 0))))
AUDIO_BUILTIN(F_AudioIsPaused, 1, SetBool(result, Audio_IsPaused(I(args, 0))))
AUDIO_BUILTIN(F_AudioGetType, 1, SetReal(result, Audio_GetType(I(args, 0))))
AUDIO_BUILTIN(F_AudioGetName, 1, RValue_SetString(result, Audio_GetName(I(args, 0))))
AUDIO_BUILTIN(F_AudioSoundGain, 3, Audio_SoundGain(I(args, 0), F(args, 1), I(args, 2)))
AUDIO_BUILTIN(F_AudioSoundPitch, 2, Audio_SoundPitch(I(args, 0), F(args, 1)))
AUDIO_BUILTIN(F_AudioSoundGetGain, 1, SetReal(result, Audio_GetSoundGain(I(args, 0))))
AUDIO_BUILTIN(F_AudioSoundGetPitch, 1, SetReal(result, Audio_GetSoundPitch(I(args, 0))))
AUDIO_BUILTIN(F_AudioSoundLength, 1, SetReal(result, Audio_GetSoundLength(I(args, 0))))
AUDIO_BUILTIN(F_AudioSoundSetTrackPosition, 2, Audio_SetTrackPos(I(args, 0), F(args, 1)))
AUDIO_BUILTIN(F_AudioSoundGetTrackPosition, 1, SetReal(result, Audio_GetTrackPos(I(args, 0))))

// --- Engine-wide settings --------------------------------------------------------------------------

AUDIO_BUILTIN(F_AudioSystem, 0, SetReal(result, g_GameOptions.newAudioEngine ? 1.0 : 0.0))
AUDIO_BUILTIN(F_AudioChannelNum, 1, Audio_SetChannelCount(I(args, 0)))
AUDIO_BUILTIN(F_AudioMasterGain, 1, Audio_SetMasterGain(0, R(args, 0)))
AUDIO_BUILTIN(F_AudioSetMasterGain, 2, Audio_SetMasterGain(I(args, 0), R(args, 1)))
AUDIO_BUILTIN(F_AudioGetMasterGain, 1, SetReal(result, Audio_GetMasterGain(I(args, 0))))
AUDIO_BUILTIN(F_AudioFalloffSetModel, 1, Audio_SetFalloffModel(I(args, 0)))

// The deprecated music built-ins: a console line each, the arguments unread.
#define DEPRECATED_BUILTIN(Name, text, body)                                    \
    AUDIO_BUILTIN(Name, 0, {                                                    \
        gMainConsole->Output("%s :: deprecated function\n", text);              \
        body;                                                                   \
    })

DEPRECATED_BUILTIN(F_AudioPlayMusic, "audio_play_music", (void)0)
DEPRECATED_BUILTIN(F_AudioStopMusic, "audio_stop_music", (void)0)
DEPRECATED_BUILTIN(F_AudioPauseMusic, "audio_pause_music", (void)0)
DEPRECATED_BUILTIN(F_AudioResumeMusic, "audio_resume_music", (void)0)
DEPRECATED_BUILTIN(F_AudioMusicIsPlaying, "audio_music_is_playing", SetReal(result, 0.0))
DEPRECATED_BUILTIN(F_AudioMusicGain, "audio_music_gain", (void)0)

// --- Listener and listener masks -------------------------------------------------------------------

AUDIO_BUILTIN(F_AudioListenerPosition, 3, Audio_ListenerSetPosition(0, R(args, 0), R(args, 1), R(args, 2)))
AUDIO_BUILTIN(F_AudioListenerVelocity, 3, Audio_ListenerSetVelocity(0, R(args, 0), R(args, 1), R(args, 2)))
AUDIO_BUILTIN(F_AudioListenerOrientation, 6,
              Audio_ListenerSetOrientation(0, R(args, 0), R(args, 1), R(args, 2), R(args, 3), R(args, 4),
                                           R(args, 5)))
AUDIO_BUILTIN(F_AudioListenerSetPosition, 4,
              Audio_ListenerSetPosition(I(args, 0), R(args, 1), R(args, 2), R(args, 3)))
AUDIO_BUILTIN(F_AudioListenerSetVelocity, 4,
              Audio_ListenerSetVelocity(I(args, 0), R(args, 1), R(args, 2), R(args, 3)))
AUDIO_BUILTIN(F_AudioListenerSetOrientation, 7,
              Audio_ListenerSetOrientation(I(args, 0), R(args, 1), R(args, 2), R(args, 3), R(args, 4), R(args, 5),
                                           R(args, 6)))
AUDIO_BUILTIN(F_AudioListenerGetData, 1, SetReal(result, Audio_ListenerGetData(I(args, 0))))
AUDIO_BUILTIN(F_AudioGetListenerCount, 0, SetReal(result, Audio_GetListenerCount()))
AUDIO_BUILTIN(F_AudioGetListenerInfo, 1, SetReal(result, Audio_GetListenerInfo(I(args, 0))))
AUDIO_BUILTIN(F_AudioGetListenerMask, 0, SetReal(result, Audio_GetListenerMask()))
AUDIO_BUILTIN(F_AudioSetListenerMask, 1, Audio_SetListenerMask(I(args, 0)))
AUDIO_BUILTIN(F_AudioSoundGetListenerMask, 1, SetReal(result, Audio_GetVoiceListenerMask(I(args, 0))))
AUDIO_BUILTIN(F_AudioSoundSetListenerMask, 2, Audio_SetVoiceListenerMask(I(args, 0), I(args, 1)))

// --- Emitters ----------------------------------------------------------------------------------------

namespace {

// Component `axis` (0 x, 1 y, 2 z) of an emitter's position or velocity.
double EmitterComponent(int id, bool velocity, int axis)
{
    // Filled by whichever getter is chosen. All three components are fetched even though only one
    // is returned.
    float v[3];
    // The flag selects the velocity getter, otherwise the position getter. The six emitter
    // component built-ins differ only in this flag and the axis.
    if (velocity)
        Audio_EmitterGetVelocity(id, &v[0], &v[1], &v[2]);
    else
        Audio_EmitterGetPosition(id, &v[0], &v[1], &v[2]);
    // axis must be 0, 1 or 2, and no range check is made. The only callers pass these constants.
    // For audio_emitter_get_vy the call is EmitterComponent(id, true, 1), which returns the y
    // velocity widened from float to double.
    return v[axis];
}

}  // namespace

// Returns the new emitter's id as a real. The other emitter built-ins take that id back through
// argument 0.
AUDIO_BUILTIN(F_AudioEmitterCreate, 0, SetReal(result, Audio_EmitterCreate()))
AUDIO_BUILTIN(F_AudioEmitterFree, 1, Audio_EmitterFree(I(args, 0)))
AUDIO_BUILTIN(F_AudioEmitterExists, 1, SetBool(result, Audio_EmitterExists(I(args, 0))))
AUDIO_BUILTIN(F_AudioEmitterPosition, 4, Audio_EmitterSetPosition(I(args, 0), R(args, 1), R(args, 2), R(args, 3)))
AUDIO_BUILTIN(F_AudioEmitterVelocity, 4, Audio_EmitterSetVelocity(I(args, 0), R(args, 1), R(args, 2), R(args, 3)))
AUDIO_BUILTIN(F_AudioEmitterGetX, 1, SetReal(result, EmitterComponent(I(args, 0), false, 0)))
AUDIO_BUILTIN(F_AudioEmitterGetY, 1, SetReal(result, EmitterComponent(I(args, 0), false, 1)))
AUDIO_BUILTIN(F_AudioEmitterGetZ, 1, SetReal(result, EmitterComponent(I(args, 0), false, 2)))
AUDIO_BUILTIN(F_AudioEmitterGetVX, 1, SetReal(result, EmitterComponent(I(args, 0), true, 0)))
AUDIO_BUILTIN(F_AudioEmitterGetVY, 1, SetReal(result, EmitterComponent(I(args, 0), true, 1)))
AUDIO_BUILTIN(F_AudioEmitterGetVZ, 1, SetReal(result, EmitterComponent(I(args, 0), true, 2)))
AUDIO_BUILTIN(F_AudioEmitterFalloff, 4, Audio_EmitterSetFalloff(I(args, 0), R(args, 1), R(args, 2), R(args, 3)))
AUDIO_BUILTIN(F_AudioEmitterGain, 2, Audio_EmitterSetGain(I(args, 0), R(args, 1)))
AUDIO_BUILTIN(F_AudioEmitterGetGain, 1, SetReal(result, Audio_EmitterGetGain(I(args, 0))))
AUDIO_BUILTIN(F_AudioEmitterPitch, 2, Audio_EmitterSetPitch(I(args, 0), R(args, 1)))
AUDIO_BUILTIN(F_AudioEmitterGetPitch, 1, SetReal(result, Audio_EmitterGetPitch(I(args, 0))))
AUDIO_BUILTIN(F_AudioEmitterGetListenerMask, 1, SetReal(result, Audio_EmitterGetListenerMask(I(args, 0))))
AUDIO_BUILTIN(F_AudioEmitterSetListenerMask, 2, Audio_EmitterSetListenerMask(I(args, 0), I(args, 1)))

// --- Audio groups --------------------------------------------------------------------------------------

AUDIO_BUILTIN(F_AudioGroupLoad, 1, SetBool(result, AudioGroup_LoadGroup(I(args, 0))))
AUDIO_BUILTIN(F_AudioGroupUnload, 1, SetBool(result, AudioGroup_UnloadGroup(I(args, 0))))
AUDIO_BUILTIN(F_AudioGroupIsLoaded, 1, SetBool(result, AudioGroup_IsLoaded(I(args, 0))))
AUDIO_BUILTIN(F_AudioGroupLoadProgress, 1, SetReal(result, AudioGroup_GetProgress(I(args, 0))))
AUDIO_BUILTIN(F_AudioGroupName, 1, RValue_SetString(result, AudioGroup_GetName(I(args, 0))))
AUDIO_BUILTIN(F_AudioGroupStopAll, 1, AudioGroup_StopAll(I(args, 0)))
AUDIO_BUILTIN(F_AudioGroupSetGain, 3, AudioGroup_SetGain(I(args, 0), F(args, 1), I(args, 2)))

// --- Buffer sounds, play queues, recording ------------------------------------------------------------

AUDIO_BUILTIN(F_AudioCreateBufferSound, 6,
              SetReal(result, Audio_CreateBufferSound(I(args, 0), I(args, 1), I(args, 2), I(args, 3), I(args, 4),
                                                      I(args, 5))))
AUDIO_BUILTIN(F_AudioFreeBufferSound, 1, SetBool(result, Audio_FreeBufferSound(I(args, 0))))
AUDIO_BUILTIN(F_AudioCreatePlayQueue, 3,
              SetReal(result, Audio_CreatePlayQueue(I(args, 0), I(args, 1), I(args, 2))))
AUDIO_BUILTIN(F_AudioFreePlayQueue, 1, SetBool(result, Audio_FreePlayQueue(I(args, 0))))
AUDIO_BUILTIN(F_AudioQueueSound, 4,
              SetReal(result, Audio_QueueSound(I(args, 0), I(args, 1), I(args, 2), I(args, 3))))
AUDIO_BUILTIN(F_AudioGetRecorderCount, 0, SetReal(result, Audio_EnumerateRecorders()))
AUDIO_BUILTIN(F_AudioGetRecorderInfo, 1, SetReal(result, Audio_GetRecorderInfo(I(args, 0))))
AUDIO_BUILTIN(F_AudioStartRecording, 1, SetReal(result, Audio_StartRecording(I(args, 0))))
// The one audio_ built-in without the "-noaudio" gate: a recorder that runs
// can always be stopped.
static void F_AudioStopRecording(BUILTIN_ARGS)
{
    // Written without AUDIO_BUILTIN, so no g_NoAudio test runs. Argument 0 is read even under
    // "-noaudio".
    GameArgs<1> args(argc, argv);
    // The value returned by the stop operation becomes the real result, whether or not audio is
    // disabled.
    SetReal(result, Audio_StopRecording(I(args, 0)));
}

// --- Sync groups and streams -------------------------------------------------------------------------

// A built-in whose result is the real 0 after its operation.
#define AUDIO_ZERO_BUILTIN(Name, call) \
    AUDIO_BUILTIN(Name, 1, {           \
        call;                          \
        SetReal(result, 0.0);          \
    })

// The integer argument becomes a flag through the test > 0. For example, 1 or 5 give true, while 0
// or any negative value give false. audio_debug converts its argument the same way.
AUDIO_BUILTIN(F_AudioCreateSyncGroup, 1, SetReal(result, Audio_CreateSyncGroup(I(args, 0) > 0)))
AUDIO_ZERO_BUILTIN(F_AudioDestroySyncGroup, Audio_DestroySyncGroup(I(args, 0)))
AUDIO_BUILTIN(F_AudioPlayInSyncGroup, 2, SetReal(result, Audio_PlayInSyncGroup(I(args, 0), I(args, 1))))
AUDIO_ZERO_BUILTIN(F_AudioStartSyncGroup, Audio_StartSyncGroup(I(args, 0)))
AUDIO_ZERO_BUILTIN(F_AudioPauseSyncGroup, Audio_PauseSyncGroup(I(args, 0)))
AUDIO_ZERO_BUILTIN(F_AudioResumeSyncGroup, Audio_ResumeSyncGroup(I(args, 0)))
AUDIO_ZERO_BUILTIN(F_AudioStopSyncGroup, Audio_StopSyncGroup(I(args, 0)))
AUDIO_BUILTIN(F_AudioSyncGroupGetTrackPos, 1, SetReal(result, Audio_GetSyncGroupTrackPos(I(args, 0))))
AUDIO_ZERO_BUILTIN(F_AudioSyncGroupDebug, Audio_SetSyncGroupDebug(I(args, 0)))
AUDIO_ZERO_BUILTIN(F_AudioDebug, Audio_SetDebug(I(args, 0) > 0))
AUDIO_BUILTIN(F_AudioSyncGroupIsPlaying, 1, SetBool(result, Audio_IsSyncGroupPlaying(I(args, 0))))
AUDIO_BUILTIN(F_AudioCreateStream, 1, SetReal(result, Audio_CreateStream(Argument_GetString(args, 0))))
AUDIO_BUILTIN(F_AudioDestroyStream, 1, SetReal(result, Audio_DestroyStream(I(args, 0))))

// --- Registration ----------------------------------------------------------------------------------------

namespace {

// One registration record: the name scripts call, the routine that runs and the argument count
// handed to Code_Function_Add.
struct SoundBuiltin {
    // Passed through unchanged, including the mixed case of MCI_command.
    const char* name;
    // Every routine listed here is declared with BUILTIN_ARGS, so each matches this routine type.
    BuiltinRoutine routine;
    // The count registered for the name. audio_play_music and audio_music_gain register 2 and
    // MCI_command registers 1, although those routines read no arguments. Every other entry equals
    // the N its routine's macro reads.
    int argc;
};

// In registration order, with the argument counts the built-ins read.
const SoundBuiltin kSoundBuiltins[] = {
    {"sound_play", F_SoundPlay, 1},
    {"sound_loop", F_SoundLoop, 1},
    {"sound_stop", F_SoundStop, 1},
    {"sound_stop_all", F_SoundStopAll, 0},
    {"sound_isplaying", F_SoundIsPlaying, 1},
    {"sound_volume", F_SoundVolume, 2},
    {"sound_fade", F_SoundFade, 3},
    {"sound_pan", F_SoundPan, 2},
    {"sound_background_tempo", F_SoundBackgroundTempo, 1},
    {"sound_global_volume", F_SoundGlobalVolume, 1},
    {"sound_set_search_directory", F_SoundSetSearchDirectory, 1},
    {"sound_effect_set", F_SoundEffectSet, 2},
    {"sound_effect_chorus", F_SoundEffectChorus, 8},
    {"sound_effect_compressor", F_SoundEffectCompressor, 7},
    {"sound_effect_echo", F_SoundEffectEcho, 6},
    {"sound_effect_flanger", F_SoundEffectFlanger, 8},
    {"sound_effect_gargle", F_SoundEffectGargle, 3},
    {"sound_effect_equalizer", F_SoundEffectEqualizer, 4},
    {"sound_effect_reverb", F_SoundEffectReverb, 5},
    {"sound_3d_set_sound_position", F_Sound3DSetSoundPosition, 4},
    {"sound_3d_set_sound_velocity", F_Sound3DSetSoundVelocity, 4},
    {"sound_3d_set_sound_distance", F_Sound3DSetSoundDistance, 3},
    {"sound_3d_set_sound_cone", F_Sound3DSetSoundCone, 7},
    {"cd_init", F_CDInit, 0},
    {"cd_present", F_CDPresent, 0},
    {"cd_number", F_CDNumber, 0},
    {"cd_playing", F_CDPlaying, 0},
    {"cd_paused", F_CDPaused, 0},
    {"cd_track", F_CDTrack, 0},
    {"cd_length", F_CDLength, 0},
    {"cd_track_length", F_CDTrackLength, 1},
    {"cd_position", F_CDPosition, 0},
    {"cd_track_position", F_CDTrackPosition, 0},
    {"cd_play", F_CDPlay, 2},
    {"cd_stop", F_CDStop, 0},
    {"cd_pause", F_CDPause, 0},
    {"cd_resume", F_CDResume, 0},
    {"cd_set_position", F_CDSetPosition, 1},
    {"cd_set_track_position", F_CDSetTrackPosition, 1},
    {"cd_open_door", F_CDOpenDoor, 0},
    {"cd_close_door", F_CDCloseDoor, 0},
    {"MCI_command", F_MCICommand, 1},
    {"audio_listener_position", F_AudioListenerPosition, 3},
    {"audio_listener_velocity", F_AudioListenerVelocity, 3},
    {"audio_listener_orientation", F_AudioListenerOrientation, 6},
    {"audio_emitter_position", F_AudioEmitterPosition, 4},
    {"audio_emitter_velocity", F_AudioEmitterVelocity, 4},
    {"audio_system", F_AudioSystem, 0},
    {"audio_emitter_create", F_AudioEmitterCreate, 0},
    {"audio_emitter_free", F_AudioEmitterFree, 1},
    {"audio_play_sound", F_AudioPlaySound, 3},
    {"audio_play_sound_on", F_AudioPlaySoundOn, 4},
    {"audio_play_sound_at", F_AudioPlaySoundAt, 9},
    {"audio_falloff_set_model", F_AudioFalloffSetModel, 1},
    {"audio_stop_sound", F_AudioStopSound, 1},
    {"audio_pause_sound", F_AudioPauseSound, 1},
    {"audio_resume_sound", F_AudioResumeSound, 1},
    {"audio_pause_all", F_AudioPauseAll, 0},
    {"audio_resume_all", F_AudioResumeAll, 0},
    {"audio_is_playing", F_AudioIsPlaying, 1},
    {"audio_is_paused", F_AudioIsPaused, 1},
    {"audio_exists", F_AudioExists, 1},
    {"audio_master_gain", F_AudioMasterGain, 1},
    {"audio_emitter_exists", F_AudioEmitterExists, 1},
    {"audio_get_type", F_AudioGetType, 1},
    {"audio_emitter_gain", F_AudioEmitterGain, 2},
    {"audio_emitter_pitch", F_AudioEmitterPitch, 2},
    {"audio_emitter_falloff", F_AudioEmitterFalloff, 4},
    {"audio_channel_num", F_AudioChannelNum, 1},
    {"audio_play_music", F_AudioPlayMusic, 2},
    {"audio_stop_music", F_AudioStopMusic, 0},
    {"audio_pause_music", F_AudioPauseMusic, 0},
    {"audio_resume_music", F_AudioResumeMusic, 0},
    {"audio_music_is_playing", F_AudioMusicIsPlaying, 0},
    {"audio_music_gain", F_AudioMusicGain, 2},
    {"audio_sound_gain", F_AudioSoundGain, 3},
    {"audio_sound_pitch", F_AudioSoundPitch, 2},
    {"audio_stop_all", F_AudioStopAll, 0},
    {"audio_sound_length", F_AudioSoundLength, 1},
    {"audio_emitter_get_gain", F_AudioEmitterGetGain, 1},
    {"audio_emitter_get_pitch", F_AudioEmitterGetPitch, 1},
    {"audio_emitter_get_x", F_AudioEmitterGetX, 1},
    {"audio_emitter_get_y", F_AudioEmitterGetY, 1},
    {"audio_emitter_get_z", F_AudioEmitterGetZ, 1},
    {"audio_emitter_get_vx", F_AudioEmitterGetVX, 1},
    {"audio_emitter_get_vy", F_AudioEmitterGetVY, 1},
    {"audio_emitter_get_vz", F_AudioEmitterGetVZ, 1},
    {"audio_listener_set_position", F_AudioListenerSetPosition, 4},
    {"audio_listener_set_velocity", F_AudioListenerSetVelocity, 4},
    {"audio_listener_set_orientation", F_AudioListenerSetOrientation, 7},
    {"audio_listener_get_data", F_AudioListenerGetData, 1},
    {"audio_set_master_gain", F_AudioSetMasterGain, 2},
    {"audio_get_master_gain", F_AudioGetMasterGain, 1},
    {"audio_sound_get_gain", F_AudioSoundGetGain, 1},
    {"audio_sound_get_pitch", F_AudioSoundGetPitch, 1},
    {"audio_get_name", F_AudioGetName, 1},
    {"audio_sound_set_track_position", F_AudioSoundSetTrackPosition, 2},
    {"audio_sound_get_track_position", F_AudioSoundGetTrackPosition, 1},
    {"audio_group_load", F_AudioGroupLoad, 1},
    {"audio_group_unload", F_AudioGroupUnload, 1},
    {"audio_group_is_loaded", F_AudioGroupIsLoaded, 1},
    {"audio_group_load_progress", F_AudioGroupLoadProgress, 1},
    {"audio_group_name", F_AudioGroupName, 1},
    {"audio_group_stop_all", F_AudioGroupStopAll, 1},
    {"audio_group_set_gain", F_AudioGroupSetGain, 3},
    {"audio_create_buffer_sound", F_AudioCreateBufferSound, 6},
    {"audio_free_buffer_sound", F_AudioFreeBufferSound, 1},
    {"audio_create_play_queue", F_AudioCreatePlayQueue, 3},
    {"audio_free_play_queue", F_AudioFreePlayQueue, 1},
    {"audio_queue_sound", F_AudioQueueSound, 4},
    {"audio_start_recording", F_AudioStartRecording, 1},
    {"audio_stop_recording", F_AudioStopRecording, 1},
    {"audio_get_recorder_count", F_AudioGetRecorderCount, 0},
    {"audio_get_recorder_info", F_AudioGetRecorderInfo, 1},
    {"audio_sound_get_listener_mask", F_AudioSoundGetListenerMask, 1},
    {"audio_sound_set_listener_mask", F_AudioSoundSetListenerMask, 2},
    {"audio_emitter_get_listener_mask", F_AudioEmitterGetListenerMask, 1},
    {"audio_emitter_set_listener_mask", F_AudioEmitterSetListenerMask, 2},
    {"audio_get_listener_mask", F_AudioGetListenerMask, 0},
    {"audio_set_listener_mask", F_AudioSetListenerMask, 1},
    {"audio_get_listener_info", F_AudioGetListenerInfo, 1},
    {"audio_get_listener_count", F_AudioGetListenerCount, 0},
    {"audio_create_sync_group", F_AudioCreateSyncGroup, 1},
    {"audio_destroy_sync_group", F_AudioDestroySyncGroup, 1},
    {"audio_play_in_sync_group", F_AudioPlayInSyncGroup, 2},
    {"audio_start_sync_group", F_AudioStartSyncGroup, 1},
    {"audio_pause_sync_group", F_AudioPauseSyncGroup, 1},
    {"audio_resume_sync_group", F_AudioResumeSyncGroup, 1},
    {"audio_stop_sync_group", F_AudioStopSyncGroup, 1},
    {"audio_sync_group_get_track_pos", F_AudioSyncGroupGetTrackPos, 1},
    {"audio_sync_group_debug", F_AudioSyncGroupDebug, 1},
    {"audio_sync_group_is_playing", F_AudioSyncGroupIsPlaying, 1},
    {"audio_create_stream", F_AudioCreateStream, 1},
    {"audio_destroy_stream", F_AudioDestroyStream, 1},
    {"audio_debug", F_AudioDebug, 1},
};

}  // namespace

// Registers the whole group in one pass and has no guard of its own. Each call hands every name to
// Code_Function_Add again, and what a repeated name does depends on that function.
void InitSoundFunctions()
{
    // Each record's three fields map directly onto Code_Function_Add's parameters. The loop skips
    // no entry and reads nothing else.
    for (const SoundBuiltin& b : kSoundBuiltins) Code_Function_Add(b.name, b.routine, b.argc);
}
