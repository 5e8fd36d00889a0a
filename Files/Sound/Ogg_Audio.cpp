// The Ogg voice manager's streaming threads: the requests the main thread
// posts into a channel, the thread loop that carries them out and keeps each
// source's two-buffer queue filled, the fill routine, and the audio tick's
// collection of messages, finished voices and given-up streams.  The sync
// groups are in Ogg_SyncGroup.cpp.

#include "Files/Sound/Ogg_Audio.h"

#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <thread>

#include "Files/Code/Console.h"
#include "Files/Sound/Audio_Internal.h"
#include "Files/Support/Support_Various.h"

COggAudio g_OggAudio;
std::atomic<bool> g_OggSuspended{false};
bool g_OggThreadStartFails = false;

namespace {

constexpr int kLoopMicroseconds = 16000;

void* OggThread_Main(Thread* thread);

}  // namespace

// --- The worker record shared by streaming threads and sync groups ----------------------------

OggWorker::OggWorker() : termMutex(new Mutex("TermMutex")) {}

OggWorker::~OggWorker() { delete termMutex; }

void OggWorker::AddMessage(const char* format, ...)
{
    char text[255];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (!lock) return;
    MutexLock held(*lock);
    hasMessages = true;
    const size_t used = strlen(messages);
    const size_t room = size_t(kMessageBytes) - 1 - used;
    strncat(messages, text, room);
}

void OggWorker::FlushMessages(bool prefix)
{
    if (!lock) return;
    char text[kMessageBytes];
    {
        MutexLock held(*lock);
        if (!hasMessages) return;
        memcpy(text, messages, sizeof text);
        messages[0] = 0;
        hasMessages = false;
    }
    if (prefix) gMainConsole->Output("(%d): ", index);
    gMainConsole->Output("%s", text);
}

void OggWorker::FreeChannels()
{
    for (int k = 0; k < channelCount; ++k) channels[k].Teardown();
    delete[] channels;
    channels = nullptr;
    channelCount = 0;
    delete[] snapshot;
    snapshot = nullptr;
    delete lock;
    lock = nullptr;
}

void OggWorker::SetActive(SOggChannel& channel, bool active)
{
    MutexLock held(*lock);
    channel.active = active;
}

bool OggWorker::IsActive(SOggChannel& channel)
{
    MutexLock held(*lock);
    return channel.active;
}

// --- Helpers of both kinds of thread -------------------------------------------------------------

namespace OggThreading {

bool Launch(OggWorker* worker, ThreadRoutine routine)
{
    if (g_OggThreadStartFails) {
        worker->thread.creationResult = EAGAIN;
        return false;
    }
    return Thread_Start(&worker->thread, routine, worker);
}

// Takes every queued buffer off a stopped source.
void UnqueueAll(ALuint source)
{
    ALint queued = 0;
    alGetSourcei(source, AL_BUFFERS_QUEUED, &queued);
    for (ALint i = 0; i < queued; ++i) {
        ALuint name = 0;
        alSourceUnqueueBuffers(source, 1, &name);
    }
}

// Copies the global suspend flag; true while it holds the thread.
bool TakeSuspend(OggWorker* worker)
{
    const bool suspended = g_OggSuspended.load(std::memory_order_acquire);
    worker->suspended.store(suspended, std::memory_order_release);
    return suspended;
}

// Sleeps what remains of the 16 ms loop that began at `start`.
void SleepRest(OggWorker* worker, int64_t start)
{
    worker->loops.fetch_add(1, std::memory_order_acq_rel);
    const int64_t elapsed = (Clock_Now() - start) / 1000;
    if (elapsed >= 0 && elapsed < kLoopMicroseconds / 1000) Thread_Sleep(int(kLoopMicroseconds / 1000 - elapsed));
}

// The channels' requests taken at a loop start (under the lock): each
// command into the snapshot and cleared, the sound of the latest play
// request, the start or seek position.
void TakeRequests(OggWorker* worker)
{
    for (int k = 0; k < worker->channelCount; ++k) {
        SOggChannel& channel = worker->channels[k];
        OggSnapshot& snap = worker->snapshot[k];
        snap.command = channel.command;
        snap.listenerMask = channel.listenerMask;
        snap.live = channel.active;
        channel.sound.store(channel.pendingSound, std::memory_order_relaxed);
        channel.seekMs = int32_t(channel.startPos * 1000.0f);
        channel.command = 0;
    }
}

// Decodes up to one half into the channel's current half; the bytes, 0 at
// the end of a stream that does not loop or after a read error.  A looping
// stream is rewound at its end and read on, so a loop has no gap.
int Decode(OggWorker* owner, SOggChannel* channel, bool looping)
{
    char* into = reinterpret_cast<char*>(channel->halves[channel->half]);
    if (!into) return 0;
    int bytes = 0;
    bool readSinceRewind = true;
    while (bytes < OGG_HALF_BYTES) {
        int bitstream = 0;
        const long got = channel->Read(into + bytes, OGG_HALF_BYTES - bytes, &bitstream);
        if (got > 0) {
            bytes += int(got);
            readSinceRewind = true;
            continue;
        }
        if (got < 0) {
            owner->AddMessage("ov_read error: %d\n", int(got));
            return 0;
        }
        if (!looping) break;
        // A stream that gives nothing after a rewind has nothing to loop:
        // rewinding again would never end.
        if (!readSinceRewind) break;
        const int rewound = ov_raw_seek(&channel->decoder, 0);
        if (rewound != 0) {
            owner->AddMessage("ov_raw_seek error %d\n", rewound);
            break;
        }
        readSinceRewind = false;
    }
    return bytes;
}

}  // namespace OggThreading

using namespace OggThreading;

int OggChannel_Fill(OggWorker* owner, SOggChannel* channel, ALuint buffer, bool looping)
{
    const int bytes = Decode(owner, channel, looping);
    if (bytes > 0 && channel->info) {
        alBufferData(buffer, channel->OutputChannels() == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16,
                     channel->halves[channel->half], bytes, ALsizei(channel->info->rate));
    }
    channel->half ^= 1;
    return bytes;
}

// --- The streaming thread ----------------------------------------------------------------------------

namespace {

// Stops the source, takes its buffers back and closes the stream.
void StopChannel(SOggChannel& channel)
{
    alSourceStop(channel.source);
    UnqueueAll(channel.source);
    ov_clear(&channel.decoder);
    channel.state = 0;
    channel.buffersPlayed = 0;
}

// Fills both buffers from the stream's position and queues them; false
// (with the channel stopped and inactive) when there is nothing to play.
bool FillAndQueue(OggThread* rec, SOggChannel& channel)
{
    const bool looping = channel.state == 2;
    channel.half = 0;
    if (OggChannel_Fill(rec, &channel, channel.buffers[0], looping) <= 0) {
        StopChannel(channel);
        rec->SetActive(channel, false);
        return false;
    }
    const int second = OggChannel_Fill(rec, &channel, channel.buffers[1], looping);
    alSourceQueueBuffers(channel.source, second > 0 ? 2 : 1, channel.buffers);
    return true;
}

void Play(OggThread* rec, SOggChannel& channel, const OggSnapshot& snap)
{
    CAudioSound* sound = channel.sound.load(std::memory_order_relaxed);
    if (!sound) {
        rec->SetActive(channel, false);
        return;
    }
    const int startMs = (snap.command & OGG_CMD_SEEK) ? channel.seekMs : 0;
    bool fileMissing = false;
    const int opened = channel.Open(sound, &fileMissing);
    char note[256];
    Ogg_DescribeOpen(channel, opened, sound->fileName, note, sizeof note);
    if (note[0]) rec->AddMessage("%s", note);
    if (opened != 0) {
        if (opened == OGG_ECHANNELS) {
            // The note above names the sound and its channels.
        } else if (fileMissing)
            rec->AddMessage("Could not open Ogg file %s\n", sound->streamPath ? sound->streamPath : "(null)");
        else if (sound->streamed)
            rec->AddMessage("ov_open error %d\n", opened);
        else
            rec->AddMessage("ov_open_callbacks error %d\n", opened);
        rec->SetActive(channel, false);
        return;
    }
    channel.state = (snap.command & OGG_CMD_LOOP) ? 2 : 1;
    channel.info = ov_info(&channel.decoder, -1);
    channel.buffersPlayed = 0;
    alSourcei(channel.source, AL_BUFFER, 0);
    if (ALenum error = alGetError(); error != AL_NO_ERROR) rec->AddMessage("AL Error %x detaching buffer", error);
    alSourcei(channel.source, AL_LOOPING, 0);
    if (ALenum error = alGetError(); error != AL_NO_ERROR) rec->AddMessage("AL Error %x set looping to false", error);
    if (startMs > 0) ov_time_seek(&channel.decoder, startMs);
    if (!FillAndQueue(rec, channel)) return;
    Audio_PlaySource(channel.source, snap.listenerMask);
    // A pause asked for before the play was taken holds the voice paused.
    if (snap.command & OGG_CMD_PAUSE) alSourcePause(channel.source);
}

void Seek(OggThread* rec, SOggChannel& channel, const OggSnapshot& snap)
{
    ALint before = AL_INITIAL;
    alGetSourcei(channel.source, AL_SOURCE_STATE, &before);
    alSourceStop(channel.source);
    UnqueueAll(channel.source);
    channel.buffersPlayed = 0;
    ov_time_seek(&channel.decoder, channel.seekMs);
    if (!FillAndQueue(rec, channel)) return;
    // The new buffers are heard from their start.
    alSourcef(channel.source, AL_SAMPLE_OFFSET, 0.0f);
    Audio_PlaySource(channel.source, snap.listenerMask);
    alSourcef(channel.source, AL_SAMPLE_OFFSET, 0.0f);
    if (before == AL_PAUSED) alSourcePause(channel.source);
}

void Refill(OggThread* rec, SOggChannel& channel, const OggSnapshot& snap)
{
    const bool looping = channel.state == 2;
    ALint processed = 0;
    alGetSourcei(channel.source, AL_BUFFERS_PROCESSED, &processed);
    for (ALint i = 0; i < processed; ++i) {
        ALuint buffer = 0;
        alSourceUnqueueBuffers(channel.source, 1, &buffer);
        channel.buffersPlayed.fetch_add(1, std::memory_order_relaxed);
        if (OggChannel_Fill(rec, &channel, buffer, looping) <= 0)
            channel.state = 3;
        else
            alSourceQueueBuffers(channel.source, 1, &buffer);
    }
    ALint sourceState = AL_INITIAL;
    alGetSourcei(channel.source, AL_SOURCE_STATE, &sourceState);
    if (sourceState != AL_STOPPED) return;
    if (channel.state == 3) {
        StopChannel(channel);
        rec->SetActive(channel, false);
    } else {
        // The queue ran dry before the stream's end: play on.
        Audio_PlaySource(channel.source, snap.listenerMask);
    }
}

void Service(OggThread* rec, SOggChannel& channel, const OggSnapshot& snap)
{
    const uint8_t command = snap.command;
    if (channel.state != 0 && (command == OGG_CMD_STOP || (command & OGG_CMD_PLAY))) StopChannel(channel);
    if (command == OGG_CMD_STOP) rec->SetActive(channel, false);
    if (command & OGG_CMD_PLAY)
        Play(rec, channel, snap);
    else if ((command & OGG_CMD_SEEK) && channel.state != 0)
        Seek(rec, channel, snap);
    if (channel.state != 0) Refill(rec, channel, snap);
}

void* OggThread_Main(Thread* thread)
{
    OggThread* rec = static_cast<OggThread*>(thread->userData);
    for (;;) {
        const int64_t start = Clock_Now();
        const bool suspended = TakeSuspend(rec);
        bool quit;
        {
            MutexLock held(*rec->lock);
            quit = rec->quit;
            if (!suspended && !quit) TakeRequests(rec);
        }
        // Quitting is honoured while suspended too: a shutdown must not wait
        // for a resume.
        if (quit) break;
        if (!suspended)
            for (int k = 0; k < rec->channelCount; ++k)
                if (rec->snapshot[k].command != 0 || rec->channels[k].state != 0)
                    Service(rec, rec->channels[k], rec->snapshot[k]);
        SleepRest(rec, start);
    }
    for (int k = 0; k < rec->channelCount; ++k) {
        SOggChannel& channel = rec->channels[k];
        if (channel.state != 0) StopChannel(channel);
        rec->SetActive(channel, false);
    }
    return nullptr;
}

}  // namespace

// --- COggAudio: requests from the main thread -----------------------------------------------------

void COggAudio::Init(int threadCount, int sourceCount)
{
    Shutdown();
    m_threadCount = threadCount > 0 ? threadCount : 0;
    m_channelTotal = m_threadCount > 0 && sourceCount > 0 ? sourceCount - sourceCount % m_threadCount : 0;
    if (m_threadCount > 0) m_threads = new OggThread[size_t(m_threadCount)];
    for (int t = 0; t < m_threadCount; ++t) m_threads[t].index = -1;
}

bool COggAudio::StartThread(int t)
{
    OggThread& rec = m_threads[t];
    if (rec.started) return true;
    const int perThread = m_channelTotal / m_threadCount;
    if (perThread <= 0 || size_t(t + m_threadCount * (perThread - 1)) >= g_AudioSources.size()) return false;
    rec.channels = new SOggChannel[size_t(perThread)];
    rec.channelCount = perThread;
    for (int k = 0; k < perThread; ++k) {
        const int source = t + m_threadCount * k;
        rec.channels[k].Setup(g_AudioSources[size_t(source)]);
        rec.channels[k].sourceIndex = source;
    }
    rec.hasMessages = false;
    rec.messages[0] = 0;
    rec.quit = false;
    rec.index = t;
    rec.snapshot = new OggSnapshot[size_t(perThread)];
    rec.lock = new Mutex("OggMutex");
    if (!Launch(&rec, OggThread_Main)) {
        gMainConsole->Output("Error %d creating ogg thread\n", rec.thread.creationResult);
        rec.FreeChannels();
        return false;
    }
    rec.started = true;
    return true;
}

SOggChannel* COggAudio::StartedChannel(int s, OggThread** thread)
{
    if (!m_threads || s < 0 || s >= m_channelTotal) return nullptr;
    const int t = s % m_threadCount;
    if (!StartThread(t)) return nullptr;
    *thread = &m_threads[t];
    return &m_threads[t].channels[s / m_threadCount];
}

int COggAudio::PlaySound(int s, CAudioSound* sound, bool loop, float startSeconds, int listenerMask, int syncGroup)
{
    if (!sound) return -1;
    if (sound->streamed && !sound->streamPath) {
        gMainConsole->Output("COggAudio::PlaySound- could not find audio file for sound %s\n",
                             sound->fileName ? sound->fileName : "(null)");
        return -1;
    }
    if (syncGroup != -1) return AddToSyncGroup(syncGroup, sound, loop, startSeconds, listenerMask);
    // A source past the channel total has no channel, and a thread that
    // cannot start takes no request: the play is refused, so the voice stays
    // free rather than waiting for a channel that never reports back.
    OggThread* thread = nullptr;
    SOggChannel* channel = StartedChannel(s, &thread);
    if (!channel) return -1;
    MutexLock held(*thread->lock);
    channel->command = loop ? (OGG_CMD_PLAY | OGG_CMD_LOOP) : OGG_CMD_PLAY;
    if (startSeconds > 0.0f) {
        channel->startPos = startSeconds;
        channel->command |= OGG_CMD_SEEK;
    } else {
        channel->startPos = 0.0f;
    }
    channel->listenerMask = listenerMask;
    channel->pendingSound = sound;
    channel->active = true;
    channel->buffersPlayed = 0;
    return s / m_threadCount;
}

void COggAudio::StopSound(int s)
{
    OggThread* thread = nullptr;
    SOggChannel* channel = StartedChannel(s, &thread);
    if (!channel) return;
    MutexLock held(*thread->lock);
    channel->command = OGG_CMD_STOP;
}

void COggAudio::SetTrackPosition(int s, float seconds)
{
    OggThread* thread = nullptr;
    SOggChannel* channel = StartedChannel(s, &thread);
    if (!channel) return;
    MutexLock held(*thread->lock);
    // A stop that has not been taken yet wins: the seek must not turn it into
    // a play that never ends.
    if (channel->command == OGG_CMD_STOP) return;
    channel->command |= OGG_CMD_SEEK;
    channel->startPos = seconds;
}

void COggAudio::PauseSound(int s)
{
    if (s < 0 || s >= m_channelTotal || size_t(s) >= g_AudioSources.size()) return;
    const ALuint source = g_AudioSources[size_t(s)];
    ALint state = AL_INITIAL;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    if (state == AL_PAUSED) return;
    if (state == AL_PLAYING) {
        alSourcePause(source);
        return;
    }
    OggThread* thread = nullptr;
    SOggChannel* channel = StartedChannel(s, &thread);
    if (!channel) return;
    MutexLock held(*thread->lock);
    if (channel->command & OGG_CMD_PLAY) channel->command |= OGG_CMD_PAUSE;
}

void COggAudio::ResumeSound(int s)
{
    if (s < 0 || s >= m_channelTotal || size_t(s) >= g_AudioSources.size()) return;
    const ALuint source = g_AudioSources[size_t(s)];
    ALint state = AL_INITIAL;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    if (state == AL_PLAYING) return;
    OggThread* thread = nullptr;
    SOggChannel* channel = StartedChannel(s, &thread);
    if (!channel) return;
    if (state == AL_PAUSED) {
        // The mask of the play being resumed (the main thread wrote it).
        Audio_PlaySource(source, channel->listenerMask);
        return;
    }
    MutexLock held(*thread->lock);
    if (channel->command & OGG_CMD_PLAY) channel->command &= uint8_t(~OGG_CMD_PAUSE);
}

SOggChannel* COggAudio::FindChannel(int s, int syncGroup)
{
    if (syncGroup == -1) {
        if (!m_threads || s < 0 || s >= m_channelTotal) return nullptr;
        OggThread& thread = m_threads[s % m_threadCount];
        if (!thread.started) return nullptr;
        const int k = s / m_threadCount;
        return k < thread.channelCount ? &thread.channels[k] : nullptr;
    }
    OggSyncThread* group = SyncGroup(syncGroup);
    if (!group || !group->channels) return nullptr;
    for (int k = 0; k < group->soundCount && k < group->channelCount; ++k)
        if (group->channels[k].sourceIndex == s) return &group->channels[k];
    return nullptr;
}

// --- The audio tick's part ------------------------------------------------------------------------

void COggAudio::Tick(std::vector<CAudioVoice*>& voices)
{
    for (int t = 0; m_threads && t < m_threadCount; ++t) {
        OggThread& thread = m_threads[t];
        if (!thread.started) continue;
        thread.FlushMessages();
        for (int k = 0; k < thread.channelCount; ++k) {
            SOggChannel& channel = thread.channels[k];
            if (channel.sourceIndex < 0 || size_t(channel.sourceIndex) >= voices.size()) break;
            CAudioVoice* voice = voices[size_t(channel.sourceIndex)];
            if (voice->active && voice->compressed && !thread.IsActive(channel)) Audio_ReleaseVoice(voice);
        }
    }

    // Given-up streams are freed once nothing plays them: no channel holds
    // them for a play, and no sync group holds them as a track.
    for (size_t i = g_AudioStreams.size(); i-- > 0;) {
        CAudioSound* stream = g_AudioStreams[i];
        if (!stream || !stream->destroyed) continue;
        bool used = false;
        for (int t = 0; m_threads && t < m_threadCount && !used; ++t) {
            OggThread& thread = m_threads[t];
            if (!thread.started) continue;
            MutexLock held(*thread.lock);
            for (int k = 0; k < thread.channelCount && !used; ++k) {
                const SOggChannel& channel = thread.channels[k];
                used = channel.active && (channel.sound.load(std::memory_order_relaxed) == stream ||
                                          channel.pendingSound == stream);
            }
        }
        if (!used) used = SyncGroupsHold([stream](const CAudioSound* s) { return s == stream; });
        if (used) continue;
        Audio_ReleaseSound(stream);
        g_AudioStreams[i] = nullptr;
    }

    for (size_t g = 0; g < m_syncGroups.size(); ++g) {
        OggSyncThread* group = m_syncGroups[g];
        if (!group || !group->started) continue;
        group->FlushMessages();
        bool failed;
        {
            MutexLock held(*group->lock);
            failed = group->failed;
            // Each track's sound gain as of this tick, for the group's mix.
            for (int k = 0; k < group->soundCount && k < group->channelCount; ++k)
                if (const CAudioSound* sound = group->channels[k].pendingSound) group->soundGain[size_t(k)] = sound->gain;
        }
        if (failed) DestroySyncGroup(int(g));
    }
}

// --- Suspension, shutdown and settling ----------------------------------------------------------------

void COggAudio::SuspendThreads()
{
    if (!m_threads) return;
    g_OggSuspended.store(true, std::memory_order_release);
    for (int t = 0; t < m_threadCount; ++t) {
        OggThread& thread = m_threads[t];
        if (!thread.started) continue;
        while (!thread.suspended.load(std::memory_order_acquire)) std::this_thread::yield();
        gMainConsole->Output("Ogg thread %d suspended\n", thread.index);
    }
}

void COggAudio::ResumeThreads() { g_OggSuspended.store(false, std::memory_order_release); }

void COggAudio::Shutdown()
{
    if (m_threads) {
        for (int t = 0; t < m_threadCount; ++t) {
            OggThread& thread = m_threads[t];
            if (!thread.started) continue;
            {
                MutexLock held(*thread.lock);
                thread.quit = true;
            }
            Thread_Join(&thread.thread);
            thread.FreeChannels();
            thread.started = false;
        }
        delete[] m_threads;
        m_threads = nullptr;
    }
    m_threadCount = 0;
    m_channelTotal = 0;
    for (size_t g = 0; g < m_syncGroups.size(); ++g) DestroySyncGroup(int(g));
    m_syncGroups.clear();
    m_debugGroup = -1;
}

bool COggAudio::Settle()
{
    std::vector<std::pair<OggWorker*, uint32_t>> waits;
    for (int t = 0; m_threads && t < m_threadCount; ++t)
        if (m_threads[t].started) waits.push_back({&m_threads[t], m_threads[t].loops.load()});
    for (OggSyncThread* group : m_syncGroups)
        if (group && group->started) waits.push_back({group, group->loops.load()});
    // Generous: a loop takes 16 ms, but a loaded machine or a sanitizer may
    // stretch it a great deal.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (auto& [worker, from] : waits) {
        while (worker->loops.load() < from + 2) {
            if (!__atomic_load_n(&worker->thread.running, __ATOMIC_ACQUIRE)) break;
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    return true;
}
