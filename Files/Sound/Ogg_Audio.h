#pragma once
// The Ogg voice manager: plays streamed and compressed sounds on the
// engine's sources (source s: streaming thread s mod 4, channel s div 4).
//
// Stand-in until the streaming threads land: the requests below keep the
// engine's calls in place, but no thread takes them, so a compressed or
// streamed voice does not start (PlaySound refuses it).  ReadSoundInfo is
// the real thing.

#include <vector>

struct CAudioSound;
struct CAudioVoice;
struct SOggChannel;

class COggAudio {
public:
    // Remembers the thread count and the channel total (sources rounded down
    // to a multiple of the thread count).
    void Init(int threadCount, int sourceCount);
    // A play request for source s; -1 when refused.
    int PlaySound(int sourceIndex, CAudioSound* sound, bool loop, float startSeconds, int listenerMask,
                  int syncGroup);
    void StopSound(int sourceIndex);
    void SetTrackPosition(int sourceIndex, float seconds);
    void PauseSound(int sourceIndex);
    void ResumeSound(int sourceIndex);
    // The channel playing source s (group -1) or of a sync group; null when
    // none.
    SOggChannel* FindChannel(int sourceIndex, int syncGroup);
    // Once per audio tick: finishes Ogg voices whose channel stopped.
    void Tick(std::vector<CAudioVoice*>& voices);
    void Shutdown();

    // Sync groups: a new group's id (-1 when none is made), and the
    // operations on a group by id.
    int CreateSyncGroup(bool loop);
    void DestroySyncGroup(int group);
    void StartSyncGroup(int group);
    void StopSyncGroup(int group);
    void PauseSyncGroup(int group);
    void ResumeSyncGroup(int group);
    // Seconds; -1 for no such group.
    float GetSyncGroupTrackPos(int group);
    bool IsSyncGroupPlaying(int group);
    // The group the sync-group overlay shows (-1 none).
    void SetDebugGroup(int group);

    // Stores the sound's length, sample rate, channel count and total
    // sample frames read from its stream; nothing when it does not open.
    static void ReadSoundInfo(CAudioSound* sound);

    int ThreadCount() const { return m_threadCount; }
    int ChannelTotal() const { return m_channelTotal; }

private:
    int m_threadCount = 0;
    int m_channelTotal = 0;
};

extern COggAudio g_OggAudio;
