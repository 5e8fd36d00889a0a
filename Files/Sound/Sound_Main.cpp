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

namespace {
int g_soundTicks = 0;
int g_stopAlls = 0;
}  // namespace
void SoundTick() { ++g_soundTicks; }
void Audio_StopAll(bool) { ++g_stopAlls; }
int Sound_StandIn_TickCount() { return g_soundTicks; }
int Sound_StandIn_StopAllCount() { return g_stopAlls; }

// Stand-in until the audio engine lands (see the header).
void Audio_DrawSyncDebug() {}

// Stand-in until the audio engine and the legacy sound layer land (see the header).
int32_t Sound_GetCount() { return 0; }
bool Sound_Exists(int32_t) { return false; }
const char* Sound_GetName(int32_t) { return nullptr; }
int32_t Audio_GetSoundCount() { return 0; }
bool Audio_Exists(int32_t) { return false; }
const char* Audio_GetSoundName(int32_t) { return nullptr; }
