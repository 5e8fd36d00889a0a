#pragma once
// The Ogg voice manager: plays streamed and compressed sounds on the
// engine's sources with four streaming threads (source s: thread s mod 4,
// channel s div 4 of that thread), and runs the sync groups, each a thread
// of its own that mixes several tracks on one clock into one source.
//
// The main thread only posts requests into a channel (or a group) under the
// thread's lock "OggMutex"; the thread takes them at the start of its next
// loop (at most every 16 ms), decodes, keeps its sources' two-buffer queues
// filled and collects its messages as text, which the audio tick prints.

#include <atomic>
#include <cstdint>
#include <vector>

#include "Files/Sound/Ogg_Channel.h"
#include "Platform/Thread.h"

struct CAudioSound;
struct CAudioVoice;

// A channel's requests as a thread takes them at the start of a loop (the
// request bits in the first byte).
struct OggSnapshot {
    uint8_t command = 0;
    bool live = false;          // sync groups: the channel takes part in the mix
    int32_t listenerMask = 1;
    float gain = 0.0f;          // sync groups: the sound's gain as last published
};

// What streaming threads and sync-group threads share: the record of one
// worker thread with its channels, lock and messages.
struct OggWorker {
    static constexpr int kMessageBytes = 2048;

    char messages[kMessageBytes] = {};  // under lock; at most 2047 characters
    bool hasMessages = false;           // under lock
    bool quit = false;                  // under lock
    bool started = false;               // main thread: the thread runs and its channels exist
    SOggChannel* channels = nullptr;
    int32_t channelCount = 0;
    int32_t index = -1;
    OggSnapshot* snapshot = nullptr;    // the thread's own
    Mutex* lock = nullptr;              // "OggMutex"
    Thread thread{};
    Mutex* termMutex = nullptr;         // "TermMutex", made and destroyed with the record
    std::atomic<bool> suspended{false}; // the thread's copy of the global suspend flag
    std::atomic<uint32_t> loops{0};     // whole loops done (Settle waits on it)

    OggWorker();
    ~OggWorker();
    OggWorker(const OggWorker&) = delete;
    OggWorker& operator=(const OggWorker&) = delete;

    // Formats at most 254 characters and appends them to the messages under
    // the lock, as far as they fit.  Any thread.
    void AddMessage(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Main thread: prints "(%d): " with the index and the collected text, and
    // empties it (`prefix` false: the text alone).
    void FlushMessages(bool prefix = true);
    // Tears the channels down and frees them, the snapshot and the lock.
    void FreeChannels();
    // Sets active of channel k under the lock.
    void SetActive(SOggChannel& channel, bool active);
    bool IsActive(SOggChannel& channel);
};

// One streaming thread: channel k plays engine source index + 4k.
struct OggThread : OggWorker {};

// One sync group: its own thread, source, two OpenAL buffers and two mixing
// buffers; channel k is the k-th sound added.
struct OggSyncThread : OggWorker {
    bool failed = false;                    // under lock: a stream did not open at a start
    int32_t soundCount = 0;                 // main thread; counts refused adds too
    std::atomic<int64_t> framesDecoded{0};  // the group clock, since the last start
    std::atomic<int32_t> fails{0};          // restarts after the queue ran dry
    bool stopRequest = false, startRequest = false, pauseRequest = false, resumeRequest = false;  // under lock
    bool loop = false;
    bool playing = false;                   // main thread
    uint8_t* block = nullptr;               // 32895 bytes holding the mixing buffers
    int16_t* mix[2] = {nullptr, nullptr};   // 16384 bytes each, the first 128-byte aligned
    ALuint buffers[2] = {0, 0};
    ALuint source = 0;
    int32_t mixIndex = 0;

    // The thread's own, kept between loops: channels taking part, and the
    // format fixed by the last start.
    int32_t mixCount = 0;
    ALenum format = 0;
    int32_t rate = 0;
    int32_t framesPerBuffer = 0;

    // Published under the lock for the debug display: per channel, the open
    // stream's total frames (OV_EINVAL when closed) and the group's
    // channel total of frames.
    std::vector<int64_t> shownTotal;
    std::vector<int64_t> shownSyncLength;
    // Published by the main thread under the lock: each channel's sound gain
    // as of the last audio tick.
    std::vector<float> soundGain;
};

class COggAudio {
public:
    // Remembers the thread count and the channel total (sources rounded down
    // to a multiple of the thread count) and makes the thread records; the
    // threads start on first use.
    void Init(int threadCount, int sourceCount);
    // A play request for source s: the channel index, or -1 when refused (a
    // streamed sound without its file, a source without a channel).  With a
    // sync group other than -1 the sound is added to that group instead.
    int PlaySound(int sourceIndex, CAudioSound* sound, bool loop, float startSeconds, int listenerMask,
                  int syncGroup);
    void StopSound(int sourceIndex);
    void SetTrackPosition(int sourceIndex, float seconds);
    void PauseSound(int sourceIndex);
    void ResumeSound(int sourceIndex);
    // The channel playing source s (group -1) or of a sync group; null when
    // none.
    SOggChannel* FindChannel(int sourceIndex, int syncGroup);
    // Once per audio tick: prints the threads' messages, finishes the Ogg
    // voices whose channel stopped, frees given-up streams no channel plays,
    // destroys failed sync groups.
    void Tick(std::vector<CAudioVoice*>& voices);
    // Stops and joins every thread and destroys every sync group.
    void Shutdown();
    // Holds every thread at its next loop start (and waits until each started
    // streaming thread is held) / lets them go on.
    void SuspendThreads();
    void ResumeThreads();

    // Sync groups: a new group's id (its slot), and the operations on a group
    // by id.  Ids naming no group are ignored.
    int CreateSyncGroup(bool loop);
    // Adds a sound to a group: its slot in the group; 0 for no such group.
    int AddToSyncGroup(int group, CAudioSound* sound, bool loop, float startSeconds, int listenerMask);
    void DestroySyncGroup(int group);
    void StartSyncGroup(int group);
    void StopSyncGroup(int group);
    void PauseSyncGroup(int group);
    void ResumeSyncGroup(int group);
    // Seconds; -1 for no such group.
    float GetSyncGroupTrackPos(int group);
    bool IsSyncGroupPlaying(int group);
    // The group the sync-group overlay shows (-1 none), and the overlay.
    void SetDebugGroup(int group);
    void DrawDebug();
    // Whether a sync group holds a sound that satisfies `uses`.
    template <class Predicate>
    bool SyncGroupsHold(Predicate uses) const
    {
        for (const OggSyncThread* group : m_syncGroups)
            if (group && group->channels)
                for (int k = 0; k < group->soundCount && k < group->channelCount; ++k)
                    if (group->channels[k].pendingSound && uses(group->channels[k].pendingSound)) return true;
        return false;
    }

    // Stores the sound's length, sample rate, channel count and total
    // sample frames read from its stream; nothing when it does not open.
    static void ReadSoundInfo(CAudioSound* sound);

    int ThreadCount() const { return m_threadCount; }
    int ChannelTotal() const { return m_channelTotal; }
    int SyncGroupCount() const { return int(m_syncGroups.size()); }
    OggThread* StreamingThread(int t) { return m_threads && t >= 0 && t < m_threadCount ? &m_threads[t] : nullptr; }
    OggSyncThread* SyncGroup(int group);

    // Tests: waits until every running thread has begun and finished one
    // whole loop after the call, so that every request posted before it has
    // been carried out; false when a thread did not get round in time.
    bool Settle();

private:
    // Starts thread t when it is not running; false when it cannot.
    bool StartThread(int t);
    // Channel s div 4 of thread s mod 4 with the thread started; null when
    // the source has no channel or the thread cannot start.
    SOggChannel* StartedChannel(int sourceIndex, OggThread** thread);
    bool StartSyncThread(OggSyncThread* group);
    void FreeSyncGroup(int group);

    OggThread* m_threads = nullptr;
    std::vector<OggSyncThread*> m_syncGroups;
    int m_threadCount = 0;
    int m_channelTotal = 0;
    int m_debugGroup = -1;
};

extern COggAudio g_OggAudio;

// The global suspend flag every streaming and sync-group thread copies at
// its loop start.
extern std::atomic<bool> g_OggSuspended;
// Tests: while set, starting a streaming or sync-group thread fails as a
// thread the system refuses (error 11).
extern bool g_OggThreadStartFails;

// --- The decoding steps, shared by the threads and their benchmarks --------------------

// Decodes the next 16384 bytes (or what is left) of the channel's stream
// into its current half and gives them to `buffer`; a looping stream is
// rewound inside the fill.  Flips the half; returns the bytes given, 0 at
// the end or after an error (reported through `owner`).
int OggChannel_Fill(OggWorker* owner, SOggChannel* channel, ALuint buffer, bool looping);
// Sync groups: opens every added track for a start (false, with the failed
// flag set, when a stream does not open), then decodes and mixes the first
// buffer of each into mix[0].
bool OggSync_OpenTracks(OggSyncThread* group);
// Mixes one buffer of every live track, each positioned on the group clock,
// into `mix` (which the caller has cleared).
void OggSync_MixAll(OggSyncThread* group, int16_t* mix);
// A sync-group record with its channels, buffers and source but no thread
// (benchmarks; the streaming code uses CreateSyncGroup).  Freed with
// OggSync_FreeDetached.
OggSyncThread* OggSync_MakeDetached(int channelCount, bool loop);
void OggSync_FreeDetached(OggSyncThread* group);
