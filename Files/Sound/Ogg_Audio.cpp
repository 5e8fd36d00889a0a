#include "Files/Sound/Ogg_Audio.h"

#include "Files/Code/Console.h"
#include "Files/Sound/Audio_Main.h"
#include "Files/Sound/Ogg_Channel.h"

COggAudio g_OggAudio;

// Stand-in until the streaming threads land (see the header): the channel
// layout is kept so that FindChannel's callers see what they will see then.

void COggAudio::Init(int threadCount, int sourceCount)
{
    m_threadCount = threadCount > 0 ? threadCount : 0;
    m_channelTotal = m_threadCount > 0 ? sourceCount - sourceCount % m_threadCount : 0;
}

int COggAudio::PlaySound(int, CAudioSound* sound, bool, float, int, int)
{
    if (sound && sound->streamed && !sound->streamPath) {
        gMainConsole->Output("COggAudio::PlaySound- could not find audio file for sound %s\n",
                             sound->fileName ? sound->fileName : "(null)");
        return -1;
    }
    return -1;  // no streaming thread takes the request
}

void COggAudio::StopSound(int) {}

void COggAudio::SetTrackPosition(int, float) {}

void COggAudio::PauseSound(int) {}

void COggAudio::ResumeSound(int) {}

SOggChannel* COggAudio::FindChannel(int, int) { return nullptr; }

void COggAudio::Tick(std::vector<CAudioVoice*>&) {}

void COggAudio::Shutdown()
{
    m_threadCount = 0;
    m_channelTotal = 0;
}

// Stand-in until Ogg streaming lands (sync groups): no group is made, so
// every group id names none.
int COggAudio::CreateSyncGroup(bool) { return -1; }
void COggAudio::DestroySyncGroup(int) {}
void COggAudio::StartSyncGroup(int) {}
void COggAudio::StopSyncGroup(int) {}
void COggAudio::PauseSyncGroup(int) {}
void COggAudio::ResumeSyncGroup(int) {}
float COggAudio::GetSyncGroupTrackPos(int) { return -1.0f; }
bool COggAudio::IsSyncGroupPlaying(int) { return false; }
void COggAudio::SetDebugGroup(int) {}

// Stand-in until the streaming threads land (see Audio_Main.h).
void Audio_DrawSyncDebug() {}
