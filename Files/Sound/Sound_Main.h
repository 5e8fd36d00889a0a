#pragma once
// The two sound layers as start-up, the game data loader, the frame loop and
// teardown see them, and the legacy sound table.
//
// The game's new-audio option chooses the layer: with it set, SOND, AGRP and
// AUDO go to the audio engine (Audio_Main.h) and the sound_ built-ins do
// nothing; with it clear, SOND and AUDO go to the legacy table here and the
// engine's operations do nothing.  Start-up (SoundSystem_Init), the per-frame
// SoundTick and shutdown (SoundSystem_Quit) run for every game and drive
// both layers.
//
// The legacy table holds one CSound per SOND record or per sound added at
// run time; a sound's index is its id for the legacy built-ins.  A valid
// index may hold no sound (a SOND offset of 0, or a deleted sound).

#include <cstddef>
#include <cstdint>

#include "Files/Code/Code_GameData.h"
#include "Files/Sound/Audio_Main.h"

class CStream;
class IniFile;

// One legacy sound resource.
class CSound {
public:
    // 0 and 2: a sound loaded into a channel; 1: music (its channel's volume
    // goes to the music fade); 3: played by the music player; -1 nothing
    // loaded.
    int32_t kind = -1;
    char* extension = nullptr;   // with its dot, e.g. ".mp3"; memory-manager copy
    char* fileName = nullptr;    // without directories; memory-manager copy
    CStream* data = nullptr;     // the file image of a sound added from a file
    bool preload = true;
    int32_t effects = 0;
    double volume = 1.0;
    double pan = 0.0;
    int32_t channel = -1;        // -1 none
    const uint8_t* waveData = nullptr;  // its AUDO entry (u32 length, bytes); not owned
    int32_t audioIndex = -1;

    CSound() = default;
    ~CSound() { Reset(); }
    CSound(const CSound&) = delete;
    CSound& operator=(const CSound&) = delete;

    // Back to the values of a new sound; owned texts and data are freed and
    // a held channel released.
    void Reset();
    // Reads a SOND record whose texts have been checked against the file.
    void LoadFromRecord(const uint8_t* record, const GameDataSpan& data);
    // False when the file does not exist; otherwise takes its name,
    // extension and whole image, and prepares it when `preload` is set.
    bool LoadFromFile(const char* path, int kind, bool preload);
    // Makes a new channel for the sound (see Sound_Main.cpp).
    void Prepare();
    // Lets go of the channel (the release itself does nothing).
    void Discard();
    // Its channel, prepared first when it has none (may still be -1).
    int GetChannel();
};

// --- The table -----------------------------------------------------------------------------

// Does nothing (the core initialisation's hook).
void Sound_InitStub();
// Deletes every sound and name (when the chunk walk starts).
void Sound_Clear();
// SOND: one sound per record.  Every record and text is checked against the
// file first; a bad one prints what is wrong and gives false.
bool Sound_Init(const uint8_t* payload, size_t size, const GameDataSpan& data);
// AUDO: binds every sound to its entry.  The chunk, its offset table and
// every entry must lie in the file and every sound's index below the count;
// otherwise nothing is bound and the result is false.
bool Wave_Init(const uint8_t* payload, size_t size, const GameDataSpan& data);
// Prepares every sound whose preload flag is set.  Always true.
bool Sound_Prepare();
// Deletes every sound and empties the table (end of run).
void Sound_FreeAll();

int32_t Sound_GetCount();
bool Sound_Exists(int32_t index);
// Its name, or "<undefined>" when Sound_Exists is false.
const char* Sound_GetName(int32_t index);
// The lowest index holding a sound of exactly that name; -1 when none.
int32_t Sound_Find(const char* name);
// The sound at a valid index (null for an empty slot or a bad index).
CSound* Sound_Get(int32_t index);
// A new slot named after the path as passed, holding a sound loaded from
// the file: its index, or -1 when the load failed (the slot stays).
int32_t Sound_Add(const char* path, int kind, bool preload);
// A new sound loaded from the file in place of the slot's; the name stays.
bool Sound_Replace(int32_t index, const char* path, int kind, bool preload);
bool Sound_Delete(int32_t index);

// The file name of the sound being prepared: the label its OpenAL buffer
// gets (the audio debug overlay shows it).
const char* Sound_PreparingName();

// --- Start-up, tick, shutdown -------------------------------------------------------------

// The options.ini hook of the platform music player (nothing to read).
void Sound_PlatformInit(IniFile* ini);
// Makes the one SoundHardware object and starts it (the output device and
// the OpenAL context), empties the channel table and starts the audio engine
// (Audio_Init).
void SoundSystem_Init();
// Once per frame, before the game step: the legacy fades, then the audio
// engine's tick.  Nothing under "-noaudio".
void SoundTick();
// Frames the sound tick has run since the process started (diagnostics).
int SoundTick_Count();
// Stops the audio engine and closes the context and device; the hardware
// object goes.
void SoundSystem_Quit();

// --- Built-ins ------------------------------------------------------------------------------

// Registers the 135 built-ins of the sound group: the sound_, cd_ and
// MCI_command built-ins, then the audio_ built-ins.
void InitSoundFunctions();
