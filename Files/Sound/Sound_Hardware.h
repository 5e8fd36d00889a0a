#pragma once
// The legacy sound layer's device and its channel table.
//
// SoundHardware turns a WAV file image into one OpenAL buffer with four
// sources (through the sound-file helper calls over the runner's own
// OpenAL), plays a sound on the next of its sources, fades sound and music
// volumes over frames and hands music files to the platform music player
// (Mac_Runner/Mac_Sound.h).  The channel table gives every prepared legacy
// sound (CSound, Sound_Main.h) a channel: an index naming one loaded sound,
// or a music channel that plays by file name.  The legacy built-ins and
// actions reach the hardware only through the SoundChannel_ operations.
//
// Nothing here runs under "-noaudio".  Main thread only.

#include <cstdint>
#include <string>

#include "Files/Sound/QKOpenAL/QKOpenAL.h"

class CStream;

// One loaded sound: a buffer and the four sources that take turns playing it.
struct HardwareSound {
    ALuint buffer = 0;
    ALuint sources[4] = {0, 0, 0, 0};
    int32_t next = 0;          // the source of the next play, 0..3
    float volume = 1.0f;       // 0..1
    float fadeDelta = 0.0f;    // added per frame while fading
    int32_t fadeSteps = 0;     // frames left in the fade
};

// One entry of the channel table.
struct SoundChannel {
    uint8_t used = 0;
    uint8_t paused = 0;
    int32_t kind = 0;              // the sound's kind; kind 3 is stored as 1 (music)
    HardwareSound* sound = nullptr;  // none for music channels or a failed load
    int32_t reserved = 0;
};

class SoundHardware {
public:
    // Clears the music player, then opens the output device and its one
    // OpenAL context (alutInit); errors are reported and start-up goes on.
    void Init();
    // Only after Init: stops the audio engine (Audio_Quit), lets go of the
    // music track and every channel's buffer and sources, and closes the
    // context and device (alutExit).
    void Quit();
    bool Initialised() const { return m_initialised; }

    // A sound from a WAV file image (buffer, four sources bound to it); null,
    // with a console line, when the image cannot be read.
    HardwareSound* Load(const void* image, int32_t length);
    // Plays on the next of the sound's sources at masterVolume x volume.
    void Play(float masterVolume, HardwareSound* sound, bool loop);
    void Stop(HardwareSound* sound);
    bool Playing(HardwareSound* sound);

    float MasterVolume() const { return m_masterVolume; }
    void SetMasterVolume(float volume) { m_masterVolume = volume; }

    // Music through the platform player.  PlayMIDI plays the MP3 file of the
    // same base name (theme.mid and theme.midi play theme.mp3).
    void PlayMP3(const char* name, bool loop);
    void PlayMIDI(const char* name, bool loop);
    void StopMusic();
    bool PlayingMP3();
    const std::string& CurrentMusic() const { return m_currentMusic; }

    // Starts a fade of the sound's volume (or the music's) to `volume` over
    // `milliseconds`, in whole frames of the game's frame rate (at least 1);
    // gives the frame count, 0 without a sound.
    int SetVolume(HardwareSound* sound, float volume, int milliseconds);
    int SetMusicVolume(float volume, int milliseconds);
    float MusicFadeVolume() const { return m_musicVolume; }

    // Once per frame: one step of every running fade.
    void Tick(float masterVolume);

private:
    float m_masterVolume = 1.0f;  // not clamped
    bool m_initialised = false;
    // The file last handed to the music player (any length); empty = none.
    std::string m_currentMusic;
    float m_musicVolume = 1.0f;   // as the music fade sees it
    float m_musicDelta = 0.0f;
    int32_t m_musicSteps = 0;

    void StartMusic(const std::string& file, bool loop);
};

// The one hardware object, made by SoundSystem_Init; null before.
extern SoundHardware* g_SoundHardware;

// --- Channels ------------------------------------------------------------------------------

// A new entry (entries are never reused): used, not paused, the kind (3
// becomes 1), no sound.  Its index.
int SoundChannel_Create(int kind);
// A channel for an AUDO entry (u32 length, then the bytes; null for none);
// unless the stored kind is 1 (music) the entry is loaded when given.
int SoundChannel_LoadFromMemory(const uint8_t* entry, int kind);
// A channel whose sound is loaded from the stream's bytes, for every kind.
int SoundChannel_LoadFromStream(CStream* stream, int kind);
// Does nothing: channels are never released.
void SoundChannel_Release(int index);
// A name ending in ".mp3", ".mid" or ".midi" (lower case) plays through the
// music player and is remembered; otherwise the channel's sound plays.
void SoundChannel_Play(const char* name, int index, bool loop);
// The remembered music when the name matches it exactly; otherwise the
// channel's sound.
void SoundChannel_Stop(const char* name, int index);
bool SoundChannel_IsPlaying(const char* name, int index);
// Every channel's sound, then the music.
void SoundChannel_StopAll();
// A fade of the channel's sound, or of the music for a music channel.
void SoundChannel_SetVolume(int index, double volume, int milliseconds);
// Operations that do nothing on this platform.
void SoundChannel_SetPan(int index, double pan);
void SoundChannel_SetEffects(int index, int effects);

// The table itself (read by tests and the hardware's tick).
int SoundChannel_Count();
SoundChannel* SoundChannel_Get(int index);
// Empties the table; with `release` set the sounds' sources and buffers are
// deleted in the current context first (at shutdown, while it still lives).
void SoundChannel_Clear(bool release);

// The master volume of the one hardware object (nothing before start-up).
void SoundSystem_SetMasterVolume(float volume);
