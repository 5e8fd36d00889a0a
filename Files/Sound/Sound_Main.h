#pragma once
// The two sound layers (the audio engine and the legacy sound layer) as
// start-up, the game data loader and teardown see them.  The game options
// choose the layer that reads the SOND, AGRP and AUDO chunks.

#include <cstddef>
#include <cstdint>

#include "Files/Code/Code_GameData.h"

class IniFile;

// Legacy sound layer.
void Sound_InitStub();
void Sound_Clear();
bool Sound_Init(const uint8_t* payload, size_t size, const GameDataSpan& data);  // SOND
bool Wave_Init(const uint8_t* payload, size_t size, const GameDataSpan& data);   // AUDO
bool Sound_Prepare();
void SoundSystem_Init();
void SoundSystem_Quit();
void Sound_FreeAll();
// The options.ini hook of the platform sound player.
void Sound_PlatformInit(IniFile* ini);

// Audio engine.
bool Audio_Load(const uint8_t* payload, size_t size, const GameDataSpan& data);       // SOND
bool AudioGroup_Load(const uint8_t* payload, size_t size, const GameDataSpan& data);  // AGRP
bool Audio_WAVs(const uint8_t* payload, size_t size, const GameDataSpan& data);       // AUDO
void Audio_PrepareSounds();

// Stand-in until audio exists: the per-frame audio update and the stop of
// every sound do nothing but count their calls (for tests).
void SoundTick();
void Audio_StopAll(bool hard);
int Sound_StandIn_TickCount();
int Sound_StandIn_StopAllCount();

// The audio synchronisation debug display (overlay flag 0x20), drawn in
// window space at the frame end.
// Stand-in until the audio engine lands: there are no sync groups to show.
void Audio_DrawSyncDebug();

// The sound tables by index (the script object model's resource names).
// Stand-in until the audio engine and the legacy sound layer land: neither
// table holds a sound yet.
int32_t Sound_GetCount();
bool Sound_Exists(int32_t index);
const char* Sound_GetName(int32_t index);
int32_t Audio_GetSoundCount();
bool Audio_Exists(int32_t index);
const char* Audio_GetSoundName(int32_t index);
