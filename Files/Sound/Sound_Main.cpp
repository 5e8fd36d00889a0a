#include "Files/Sound/Sound_Main.h"

// Stand-in until the legacy sound layer lands: no legacy sounds are kept and
// its chunks are accepted unread.
void Sound_InitStub() {}
void Sound_Clear() {}
bool Sound_Init(const uint8_t*, size_t, const GameDataSpan&) { return true; }
bool Wave_Init(const uint8_t*, size_t, const GameDataSpan&) { return true; }
bool Sound_Prepare() { return true; }
void Sound_FreeAll() {}
void Sound_PlatformInit(IniFile*) {}

// Stand-in until the legacy sound layer lands (see the header).
void SoundSystem_Init() { Audio_Init(nullptr); }
void SoundSystem_Quit() { Audio_Quit(); }

namespace {
int g_soundTicks = 0;
}  // namespace

// Stand-in until the legacy sound layer lands (see the header).
void SoundTick()
{
    ++g_soundTicks;
    Audio_Tick();
}
int Sound_StandIn_TickCount() { return g_soundTicks; }

// Stand-in until the legacy sound layer lands (see the header).
int32_t Sound_GetCount() { return 0; }
bool Sound_Exists(int32_t) { return false; }
const char* Sound_GetName(int32_t) { return nullptr; }
