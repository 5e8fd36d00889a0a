#pragma once
// The audio engine's records and tables, shared by the engine's files (and
// read by its tests).  Main thread only, except where a field says so.

#include <cstdint>
#include <vector>

#include "Files/Sound/Audio_Main.h"
#include "Files/Sound/QKOpenAL/QKOpenAL.h"

// One playing instance of a sound.  Voice k of the voice list always plays
// on source k.
struct CAudioVoice {
    bool loop = false;
    bool active = false;        // playing or paused
    int32_t softStop = 0;       // 0 none, 1 requested, 2 and more counting
    bool compressed = false;    // an Ogg sound through the Ogg voice manager
    bool stopping = false;      // a hard stop has not finished yet
    int32_t sourceIndex = -1;
    int32_t voiceId = 0;
    int32_t soundId = 0;
    float priority = 1.0f;      // -1000000000 once soft-stopped
    float pitch = 1.0f;
    float gain = 1.0f;
    float fadeDelta = 0.0f;
    int32_t fadeSteps = 0;
    int32_t syncGroup = -1;
    int32_t listenerMask = 1;
    CAudioEmitter* emitter = nullptr;
};

struct CAudioListener {
    float x = 0, y = 0, z = 0;
    float vx = 0, vy = 0, vz = 0;
    float lookX = 0, lookY = 0, lookZ = 1;
    float upX = 0, upY = 1, upZ = 0;
    float gain = 1.0f;

    // Hands position, velocity and orientation to OpenAL.
    void Update();
    void SetGain(float value);
};

struct CAudioEmitter {
    float x = 0, y = 0, z = 0;
    float vx = 0, vy = 0, vz = 0;
    bool active = false;
    float falloffRef = 100.0f;
    float falloffMax = 100000.0f;
    float falloffFactor = 1.0f;
    float gain = 1.0f;
    float pitch = 1.0f;
    int32_t listenerMask = 1;
    std::vector<CAudioVoice*> voices;  // not owned; slots may be null

    void AddVoice(CAudioVoice* voice);
    void RemoveVoice(CAudioVoice* voice);
};

constexpr float AUDIO_SOFT_STOP_PRIORITY = -1000000000.0f;

// --- Engine state ------------------------------------------------------------------------

// Sound assets (slots may be null) and their names (memory-manager copies).
extern std::vector<CAudioSound*> g_AudioSounds;
extern std::vector<char*> g_AudioSoundNames;
// Run-time sounds; slots emptied by a free are reused.
extern std::vector<CAudioSound*> g_AudioBufferSounds;
extern std::vector<CAudioSound*> g_AudioPlayQueues;
extern std::vector<CAudioSound*> g_AudioStreams;

extern int g_AudioSourceCount;                 // 128 at start
extern int g_AudioVoiceLimit;                  // the voice list's longest length
extern std::vector<ALuint> g_AudioSources;     // source names, by index
extern std::vector<CAudioVoice*> g_AudioVoices;
extern int g_AudioNextVoiceId;                 // 400001 at start

extern CAudioListener* g_AudioListener;        // made by Audio_Init
extern std::vector<CAudioEmitter*> g_AudioEmitters;  // slots may be null
extern int g_AudioDefaultListenerMask;         // 1 at start

// The engine is on: the game uses the new audio system and "-noaudio" is
// not given.
bool Audio_On();
// The source of a voice (0 when it has none).
ALuint Audio_VoiceSource(const CAudioVoice* voice);
// The voice's source state (AL_INITIAL when it has none).
ALint Audio_SourceState(const CAudioVoice* voice);
// The sound a voice plays is an Ogg sound; a sound that no longer resolves
// counts as buffer-backed.
bool Audio_VoiceIsOgg(const CAudioVoice* voice);
// Sets the listener mask of the next play and starts the source, as one
// step: every thread that starts sources (the main thread, the streaming
// threads) goes through here.
void Audio_PlaySource(ALuint source, int listenerMask);
// Sets a source up to play at the listener: relative at (0, 0, 0), not
// moving, no falloff within 100000, the sound's gain and pitch.
void Audio_SetListenerSource(ALuint source, const CAudioSound* sound);
// Whether an id names a play queue (200000 .. 299999).
inline bool Audio_IsQueueId(int id) { return id >= AUDIO_QUEUE_BASE && id < AUDIO_STREAM_BASE; }

// The emitter pass of the audio tick.
void Audio_UpdateEmitters();
// Every emitter's voice list emptied (voices about to be deleted).
void Audio_ClearEmitterVoices();
// Frees every emitter and the listener (end of run and tests).
void Audio_FreeEmitters();

// Releases the sound assets and their names / the buffer sounds, queues and
// streams (emptying the tables).
void Audio_ReleaseAssets();
void Audio_ReleaseRunTimeSounds();
// Checks an AUDO chunk: it lies in its file, its offset table in the chunk
// and every entry (a length word and that many bytes) in the chunk.  Prints
// what is wrong, each line starting with `who`.
bool Audio_CheckAudioEntries(const uint8_t* payload, size_t size, const GameDataSpan& file, const char* who);
// Checks an AUDO table before Audio_WAVs binds it (see there); prints what
// is wrong.
bool Audio_CheckAudioTable(const uint8_t* payload, size_t size, const GameDataSpan& file, int group);

// Restores every table and setting to its program-start value (after
// Audio_Quit; tests).
void Audio_ResetState();
