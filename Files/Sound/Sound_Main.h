#pragma once
// The two sound layers (the audio engine and the legacy sound layer) as
// start-up, the game data loader and teardown see them.  The game options
// choose the layer that reads the SOND, AGRP and AUDO chunks; the audio
// engine's own entry points are in Audio_Main.h.

#include <cstddef>
#include <cstdint>

#include "Files/Code/Code_GameData.h"
#include "Files/Sound/Audio_Main.h"

class IniFile;

// Legacy sound layer.
void Sound_InitStub();
void Sound_Clear();
bool Sound_Init(const uint8_t* payload, size_t size, const GameDataSpan& data);  // SOND
bool Wave_Init(const uint8_t* payload, size_t size, const GameDataSpan& data);   // AUDO
bool Sound_Prepare();
// Stand-in until the legacy sound layer lands: starts the audio engine
// (Audio_Init) on whatever OpenAL context is current, without opening the
// output device itself; SoundSystem_Quit stops it (Audio_Quit).
void SoundSystem_Init();
void SoundSystem_Quit();
void Sound_FreeAll();
// The options.ini hook of the platform sound player.
void Sound_PlatformInit(IniFile* ini);

// Stand-in until the legacy sound layer lands: the per-frame sound update
// runs only the audio engine's tick, and counts its calls (for tests).
void SoundTick();
int Sound_StandIn_TickCount();

// The legacy sound table by index (the script object model's resource
// names).  Stand-in until the legacy sound layer lands: it holds no sound.
// (The audio engine's are Audio_GetSoundCount, Audio_Exists and
// Audio_GetSoundName.)
int32_t Sound_GetCount();
bool Sound_Exists(int32_t index);
const char* Sound_GetName(int32_t index);
