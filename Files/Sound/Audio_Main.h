#pragma once
// The audio engine: sound records loaded from the game data, voices playing
// on a fixed pool of OpenAL sources, the listener and emitters, gains, fades
// and pitch, the per-frame audio tick and audio groups.
//
// Ids: sound assets 0 .. count - 1, buffer sounds from 100000, play queues
// from 200000, streams from 300000, voices from 400001 (anything from 400000
// up names a voice).  Every operation first tests the "-noaudio" switch and
// the game's new-audio option and gives its "no audio" result under them.
//
// Everything here runs on the main thread, except the audio-group loader
// thread, which prepares the sounds of the group being loaded.

#include <cstddef>
#include <cstdint>

#include "Files/Code/Code_GameData.h"

struct CAudioVoice;
struct CAudioEmitter;
class SoundHardware;

constexpr int AUDIO_BUFFER_SOUND_BASE = 100000;
constexpr int AUDIO_QUEUE_BASE = 200000;
constexpr int AUDIO_STREAM_BASE = 300000;
constexpr int AUDIO_VOICE_BASE = 400000;

// One sound the engine can play: an asset of the game data, a buffer sound,
// a play queue or a stream.
struct CAudioSound {
    char* fileName = nullptr;     // memory-manager copy; for a stream its resolved path
    float gain = 1.0f;
    float pitch = 1.0f;
    const uint8_t* audioData = nullptr;  // the AUDO entry: u32 length, then the bytes
    int32_t sourceBuffer = -1;    // buffer sounds: the binary buffer played
    int32_t audioIndex = -1;      // index of the entry in its group's AUDO table
    int32_t alBuffer = 0;         // decoded samples; 0 none yet, -1 freed
    float fadeDelta = 0.0f;
    int32_t fadeSteps = 0;
    bool streamed = false;
    bool compressed = false;
    bool decompressOnLoad = false;
    bool destroyed = false;       // a stream given up
    const uint8_t* compressedData = nullptr;  // Ogg bytes inside the AUDO entry
    int32_t compressedLength = 0;
    char* streamPath = nullptr;   // memory-manager copy, resolved on first need
    float length = -1.0f;         // seconds; -1 while unknown
    int32_t sampleRate = 0;       // 0 while unknown
    int32_t channels = 1;
    int64_t totalSamples = 0;
    float startPosition = 0.0f;   // where new voices start, seconds
    int32_t group = 0;
    int32_t queueFormat = 0;      // play queues only
    int32_t queueChannels = 0;
    CAudioVoice* queueVoice = nullptr;
    bool isPlayQueue = false;
    // The samples DecompressOgg decoded for alBuffer (the OpenAL layer keeps
    // the pointer, not a copy); freed right after the buffer is deleted.
    void* decodedSamples = nullptr;

    // Played by the Ogg voice manager rather than from alBuffer.
    bool IsOgg() const { return streamed || compressed; }
};

// --- Sound records and the game data (SOND, AGRP, AUDO) ----------------------------------

// SOND: makes one record per sound (the tables are emptied first).  False,
// with a console line, for a record or text outside the file.
bool Audio_Load(const uint8_t* payload, size_t size, const GameDataSpan& data);
// AGRP: one audio group per record, with a copy of its name.
bool AudioGroup_Load(const uint8_t* payload, size_t size, const GameDataSpan& data);
// AUDO: binds every sound of `group` to its entry.  `file` is the whole file
// the chunk lies in (entries are addressed from its start).  Every offset,
// index and entry length used is checked against the chunk before anything
// is bound; a bad one binds nothing and gives false.  A negative index is a
// sound without an entry.
bool Audio_WAVs(const uint8_t* payload, size_t size, const GameDataSpan& file, int group = 0);
// Files every asset into its group and prepares the assets of group 0.
void Audio_PrepareSounds();
// Makes a sound ready to play: nothing for a streamed sound (its file is
// found when it plays), the Ogg bytes kept for a compressed one, decoded into
// a buffer for kind 103, a WAV image made into a buffer otherwise.  Only for
// a sound of `group` (any sound when there are no groups).
void Audio_PrepareSound(CAudioSound* sound, int group);
// Deletes the sound's buffer (alBuffer becomes -1) and frees decoded samples.
void Audio_FreeSoundBuffer(CAudioSound* sound);
// Frees a record and everything it owns.
void Audio_ReleaseSound(CAudioSound* sound);

// The record an id names (asset, buffer sound, queue or a stream not given
// up), or null.
CAudioSound* Audio_ResolveSound(int id);
// The highest asset index with exactly that name, -1 when none.
int Audio_Find(const char* name);
int Audio_GetSoundCount();
const char* Audio_GetSoundName(int index);
// An asset's name (a voice id reads its sound's), else "<undefined>".
const char* Audio_GetName(int id);
// 1 streamed, 0 not, -1 no such sound.
int Audio_GetType(int id);

// --- Voices ------------------------------------------------------------------------------

void Audio_Init(SoundHardware* hardware);
void Audio_CreateSources(int count);
void Audio_SetChannelCount(int count);
// A voice for a new play of `soundId` at `priority`: a free or finished
// voice, a new one, or one stolen from a lower priority; null when none.
CAudioVoice* Audio_TakeVoice(int soundId, float priority);
void Audio_StopVoice(CAudioVoice* voice, bool hard);
void Audio_ReleaseVoice(CAudioVoice* voice);
// The first active voice with that id that is not being soft-stopped.
CAudioVoice* Audio_FindVoice(int voiceId);
void Audio_StopSound(int id);
void Audio_StopAll(bool hard);
// Prints "OpenAL error: %d (%s)\n" when the OpenAL layer reports an error.
void Audio_CheckError(const char* label);
void Audio_Quit();
// The sync-group debug display (overlay flag 32), drawn in window space at
// the frame end.
void Audio_DrawSyncDebug();

// --- Playing -----------------------------------------------------------------------------

int Audio_PlaySimpleSound(int soundId, double priority, int loop);
int Audio_PlaySound(int emitter, int soundId, int loop, double priority);
int Audio_PlaySoundAt(int soundId, double x, double y, double z, double falloffRef, double falloffMax,
                      double falloffFactor, int loop, double priority);
bool Audio_StartVoice(CAudioSound* sound, CAudioVoice* voice);
void Audio_PauseVoice(CAudioVoice* voice);
void Audio_ResumeVoice(CAudioVoice* voice);
void Audio_PauseSound(int id);
void Audio_ResumeSound(int id);
void Audio_PauseAll();
void Audio_ResumeAll();
bool Audio_IsPlaying(int id);
bool Audio_VoiceIsPlaying(CAudioVoice* voice);
bool Audio_IsPaused(int id);
bool Audio_Exists(int id);

// --- Listener, emitters, falloff, listener masks ----------------------------------------

void Audio_ListenerSetPosition(int index, double x, double y, double z);
void Audio_ListenerSetVelocity(int index, double vx, double vy, double vz);
void Audio_ListenerSetOrientation(int index, double lookX, double lookY, double lookZ, double upX, double upY,
                                  double upZ);
// A new ds_map of the listener's twelve values; -1 for another index.
int Audio_ListenerGetData(int index);
int Audio_GetListenerInfo(int index);
int Audio_GetListenerCount();
void Audio_SetMasterGain(int index, double gain);
double Audio_GetMasterGain(int index);
void Audio_SetFalloffModel(int model);
int Audio_GetListenerMask();
void Audio_SetListenerMask(int mask);
int Audio_GetVoiceListenerMask(int voiceId);
void Audio_SetVoiceListenerMask(int voiceId, int mask);

int Audio_EmitterCreate();
void Audio_EmitterFree(int id);
bool Audio_EmitterExists(int id);
void Audio_EmitterSetPosition(int id, double x, double y, double z);
void Audio_EmitterSetVelocity(int id, double vx, double vy, double vz);
// Zeros for a bad id.
void Audio_EmitterGetPosition(int id, float* x, float* y, float* z);
void Audio_EmitterGetVelocity(int id, float* vx, float* vy, float* vz);
void Audio_EmitterSetFalloff(int id, double reference, double maximum, double factor);
void Audio_EmitterSetGain(int id, double gain);
double Audio_EmitterGetGain(int id);
void Audio_EmitterSetPitch(int id, double pitch);
double Audio_EmitterGetPitch(int id);
int Audio_EmitterGetListenerMask(int id);
void Audio_EmitterSetListenerMask(int id, int mask);

// --- Gain, fades, pitch, length, track position ------------------------------------------

void Audio_SoundGain(int id, float gain, int milliseconds);
float Audio_GetSoundGain(int id);
void Audio_ApplyVoiceGain(CAudioVoice* voice);
void Audio_ApplySoundGain(int soundId);
void Audio_SoundPitch(int id, float pitch);
float Audio_GetSoundPitch(int id);
float Audio_GetSoundLength(int id);
void Audio_SetTrackPos(int id, float seconds);
float Audio_GetTrackPos(int id);
// Audio ticks that a fade of `milliseconds` takes at the game's frame rate.
int Audio_FadeSteps(int milliseconds);

// --- The audio tick ----------------------------------------------------------------------

void Audio_Tick();

// --- Buffer sounds, play queues and recording --------------------------------------------

// A sound over a range of a binary buffer's bytes: 100000 + slot, -1 on
// failure.  Format: the buffer_u8 or buffer_s16 data type; channels 0 mono,
// 1 stereo, 2 three-dimensional.
int Audio_CreateBufferSound(int bufferId, int format, int rate, int offset, int length, int channels);
bool Audio_FreeBufferSound(int id);
// A play queue: 200000 + slot, -1 on failure.
int Audio_CreatePlayQueue(int format, int rate, int channels);
bool Audio_FreePlayQueue(int id);
// Queues buffer data on a play queue: the queue's voice id, -1 on failure.
int Audio_QueueSound(int queueId, int bufferId, int offset, int length);
// Lists the capture devices; their number.
int Audio_EnumerateRecorders();
// A new ds_map describing listed device `index`; -1 when there is none.
int Audio_GetRecorderInfo(int index);
// Starts capture on listed device `index`: the recorder id, -1 on failure.
int Audio_StartRecording(int index);
// 0 when the recorder was recording and is stopped; -1 (with a console
// line) otherwise.
int Audio_StopRecording(int recorder);

// --- Streams, sync groups and the debug switches -----------------------------------------

// A stream of an Ogg Vorbis file in the save area or the bundle: 300000 +
// slot, -1 (with a console line) when the file is in neither.
int Audio_CreateStream(const char* fileName);
// Hard-stops the stream's voices and gives it up: 1; -1 for no such stream.
int Audio_DestroyStream(int id);
int Audio_CreateSyncGroup(bool loop);
void Audio_DestroySyncGroup(int group);
// Adds a compressed sound to a sync group: its slot in the group, -1 when
// refused (with a console line).
int Audio_PlayInSyncGroup(int group, int soundId);
void Audio_StartSyncGroup(int group);
void Audio_StopSyncGroup(int group);
void Audio_PauseSyncGroup(int group);
void Audio_ResumeSyncGroup(int group);
// Seconds; -1 for no such group.
float Audio_GetSyncGroupTrackPos(int group);
bool Audio_IsSyncGroupPlaying(int group);
// The debug-overlay flag word becomes 16 (the OpenAL overlay) or 0.
void Audio_SetDebug(bool on);
// The flag word becomes 32 (the sync-group overlay) for a group, 0 for -1.
void Audio_SetSyncGroupDebug(int group);
