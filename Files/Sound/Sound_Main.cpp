#include "Files/Sound/Sound_Main.h"

// Stand-in until audio exists: no sounds are kept and the sound chunks are
// accepted unread.
void Sound_InitStub() {}
void Sound_Clear() {}
bool Sound_Init(const uint8_t*, size_t, const GameDataSpan&) { return true; }
bool Wave_Init(const uint8_t*, size_t, const GameDataSpan&) { return true; }
bool Sound_Prepare() { return true; }
void SoundSystem_Init() {}
void SoundSystem_Quit() {}
void Sound_FreeAll() {}
void Sound_PlatformInit(IniFile*) {}
bool Audio_Load(const uint8_t*, size_t, const GameDataSpan&) { return true; }
bool AudioGroup_Load(const uint8_t*, size_t, const GameDataSpan&) { return true; }
bool Audio_WAVs(const uint8_t*, size_t, const GameDataSpan&) { return true; }
void Audio_PrepareSounds() {}
