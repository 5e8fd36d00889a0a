// The platform music player (see Mac_Sound.h): libmpg123 decodes a file,
// within the decoding budget, into 16-bit samples on a thread of its own,
// so that a long track never holds up a frame; the frame tick then gives
// the samples to one OpenAL buffer (the OpenAL layer owns and frees them
// with the buffer), which one source of the player's own plays.  A file
// that does not play (it does not decode, or decodes past the budget) is
// remembered with its size and time, and is not decoded again until it
// changes.

#include "Mac_Runner/Mac_Sound.h"

#include <mpg123.h>
#include <strings.h>
#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <system_error>
#include <thread>
#include <tuple>
#include <vector>

#include "Files/Code/Console.h"
#include "Files/Runner/Runner_CommandLine.h"
#include "Files/Sound/Audio_Internal.h"
#include "Files/Sound/QKOpenAL/QKOpenAL_Internal.h"
#include "Files/State/Shell.h"
#include "Platform/MemoryManager.h"

namespace {

// The loaded track: its buffer and source in the context they were made in.
struct Track {
    ALCcontext* context = nullptr;
    ALuint buffer = 0;
    ALuint source = 0;
};

// A file as it was when it did not play: it is tried again once it changes.
using FileKey = std::tuple<std::string, int64_t, int64_t, int64_t>;  // path, size, mtime s, ns

FileKey KeyOf(const std::string& path)
{
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return {path, -1, 0, 0};
    return {path, int64_t(st.st_size), int64_t(st.st_mtim.tv_sec), int64_t(st.st_mtim.tv_nsec)};
}

// One file's decoding on its thread.  The thread writes the result and the
// message, then sets `done`; the main thread reads them only after that.
struct Job {
    std::string path;
    FileKey key;
    size_t budgetBytes = 0;
    double budgetSeconds = 0;
    std::atomic<bool> cancel{false};
    std::atomic<bool> done{false};
    void* samples = nullptr;  // a memory-manager block, null when the file does not play
    ALenum format = 0;
    ALsizei bytes = 0, rate = 0;
    std::string message;      // said by the main thread when the file does not play
    std::thread thread;

    ~Job()
    {
        if (thread.joinable()) thread.join();
        MEM_FREE(samples);
    }
};

Track* g_track = nullptr;
std::string g_musicPath;
bool g_haveMusicPath = false;
float g_musicVolume = 1.0f;
int g_loadCount = 0;
size_t g_budgetBytes = MAC_MUSIC_MAX_BYTES;
double g_budgetSeconds = MAC_MUSIC_MAX_SECONDS;
// The decoding of the file last asked for, while it runs or until the
// frame tick takes its track; with whether it is to play when it is ready.
std::unique_ptr<Job> g_job;
bool g_playWhenReady = false;
bool g_loopWhenReady = false;
// Decodings that were given up for another file: they stop at their next
// slice and are joined once done.
std::vector<std::unique_ptr<Job>> g_abandoned;
// Files that did not play, as they were then.
std::set<FileKey> g_refused;

// Tests: while set, a decoding waits before it begins.
std::mutex g_holdLock;
std::condition_variable g_holdChanged;
bool g_hold = false;

// The most one read decodes before the budget and a cancel are looked at
// again.
constexpr size_t kReadSlice = size_t(256) << 10;
// The most bytes of samples one byte of a file is taken to stand for when
// the first block is sized (the smallest frames come to 96).
constexpr uint64_t kMostBytesPerFileByte = 128;

// The track's names mean something only in the context they were made in:
// a track whose context is no longer current is gone with it.
Track* LiveTrack()
{
    if (g_track && g_track->context != alcGetCurrentContext()) {
        delete g_track;
        g_track = nullptr;
    }
    return g_track;
}

void ReleaseTrack()
{
    if (Track* track = LiveTrack()) {
        alSourceStop(track->source);
        alSourcei(track->source, AL_BUFFER, 0);
        alDeleteSources(1, &track->source);
        alDeleteBuffers(1, &track->buffer);
    }
    delete g_track;
    g_track = nullptr;
}

bool IsFile(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

double ThreadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// The file's samples as one memory-manager block of 16-bit frames, in the
// job; none when it does not decode (a missing file, no MPEG audio, no
// samples), decodes past the budget (the processor time is the decoding
// thread's own) or is cancelled.  The block grows with what is decoded,
// never past one byte more than the budget, and each read asks for a slice
// at most, so that the time and a cancel are looked at often.
void Decode(Job* job)
{
    {
        std::unique_lock<std::mutex> held(g_holdLock);
        g_holdChanged.wait(held, [job] { return !g_hold || job->cancel.load(std::memory_order_relaxed); });
    }
    static const bool s_initialised = mpg123_init() == MPG123_OK;
    if (!s_initialised) return;
    int error = MPG123_OK;
    mpg123_handle* handle = mpg123_new(nullptr, &error);
    if (!handle) return;
    mpg123_param(handle, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
    const std::string& path = job->path;
    uint8_t* block = nullptr;
    size_t used = 0, capacity = 0;
    long fileRate = 0;
    int channels = 0, encoding = 0;
    bool failed = false;
    const size_t most = job->budgetBytes + 1;
    const double start = ThreadSeconds();
    if (mpg123_open(handle, path.c_str()) == MPG123_OK &&
        mpg123_getformat(handle, &fileRate, &channels, &encoding) == MPG123_OK && (channels == 1 || channels == 2) &&
        fileRate > 0) {
        // Every frame of the file as 16-bit samples at its own rate.
        mpg123_format_none(handle);
        mpg123_format(handle, fileRate, channels, MPG123_ENC_SIGNED_16);
        // The first block holds the length the decoder expects, when that is
        // no more than the file's bytes could hold: one block for most files.
        const off_t expected = mpg123_length(handle);
        struct stat st;
        if (expected > 0 && stat(path.c_str(), &st) == 0) {
            const uint64_t claimed = uint64_t(expected) * uint64_t(channels) * 2 + 65536;
            const uint64_t room = uint64_t(st.st_size) * kMostBytesPerFileByte;
            capacity = size_t(std::min<uint64_t>({claimed, room, uint64_t(most)}));
            block = static_cast<uint8_t*>(MEM_ALLOC(capacity, false));
            if (!block) capacity = 0;
        }
        int idle = 0;  // reads in a row that gave nothing
        for (;;) {
            if (job->cancel.load(std::memory_order_relaxed)) {
                failed = true;
                break;
            }
            if (used == capacity) {
                const size_t grown = std::min(most, capacity ? capacity * 2 : size_t(1) << 20);
                uint8_t* bigger = static_cast<uint8_t*>(MEM_ALLOC(grown, false));
                if (!bigger) {
                    failed = true;
                    break;
                }
                if (used) memcpy(bigger, block, used);
                MEM_FREE(block);
                block = bigger;
                capacity = grown;
            }
            size_t done = 0;
            const int result = mpg123_read(handle, block + used, std::min(capacity - used, kReadSlice), &done);
            used += done;
            if (used > job->budgetBytes) {
                job->message = "music " + path + " decodes to more than " + std::to_string(job->budgetBytes) +
                               " bytes; it is not played\n";
                failed = true;
                break;
            }
            if (ThreadSeconds() - start > job->budgetSeconds) {
                char seconds[32];
                snprintf(seconds, sizeof seconds, "%g", job->budgetSeconds);
                job->message = "music " + path + " takes more than " + seconds + " s to decode; it is not played\n";
                failed = true;
                break;
            }
            idle = done > 0 ? 0 : idle + 1;
            if ((result == MPG123_OK || result == MPG123_NEW_FORMAT) && idle < 16) continue;
            break;  // the end of the file, or a stream that does not decode further
        }
    }
    mpg123_close(handle);
    mpg123_delete(handle);
    const size_t frameBytes = size_t(channels) * 2;
    used -= frameBytes ? used % frameBytes : used;
    if (failed || used == 0) {
        MEM_FREE(block);
        return;
    }
    job->samples = block;
    job->format = channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16;
    job->bytes = ALsizei(used);
    job->rate = ALsizei(fileRate);
}

void RunJob(Job* job)
{
    Decode(job);
    job->done.store(true, std::memory_order_release);
}

// Starts decoding `path` on a thread of its own (on this thread when no
// thread can be had).
void StartJob(const std::string& path)
{
    auto job = std::make_unique<Job>();
    job->path = path;
    job->key = KeyOf(path);
    job->budgetBytes = g_budgetBytes;
    job->budgetSeconds = g_budgetSeconds;
    ++g_loadCount;
    try {
        job->thread = std::thread(RunJob, job.get());
    } catch (const std::system_error&) {
        RunJob(job.get());
    }
    g_job = std::move(job);
}

// Gives up the decoding under way: it stops at its next slice.
void AbandonJob()
{
    if (!g_job) return;
    {
        // Under the lock, so that a decoding held before its start sees it.
        std::lock_guard<std::mutex> held(g_holdLock);
        g_job->cancel.store(true, std::memory_order_relaxed);
    }
    g_holdChanged.notify_all();
    g_abandoned.push_back(std::move(g_job));
    g_playWhenReady = false;
}

// Joins the given-up decodings that have ended (all of them, waiting, with
// `wait`).
void ReapAbandoned(bool wait)
{
    for (size_t i = g_abandoned.size(); i-- > 0;) {
        Job* job = g_abandoned[i].get();
        if (!wait && !job->done.load(std::memory_order_acquire)) continue;
        g_abandoned.erase(g_abandoned.begin() + std::ptrdiff_t(i));
    }
}

void Play(Track* track, bool loop)
{
    alSourcef(track->source, AL_GAIN, g_musicVolume);
    alSourcef(track->source, AL_SAMPLE_OFFSET, 0.0f);
    alSourcei(track->source, AL_LOOPING, loop ? 1 : 0);
    Audio_PlaySource(track->source, 1);
}

// The track of decoded samples, in the current context; none when there is
// no context or OpenAL refuses it.  The samples are the track's (or freed).
Track* MakeTrack(void* samples, ALenum format, ALsizei bytes, ALsizei rate)
{
    ALCcontext* context = alcGetCurrentContext();
    if (!context) {
        MEM_FREE(samples);
        return nullptr;
    }
    Track* track = new Track();
    track->context = context;
    alGenBuffers(1, &track->buffer);
    alGenSources(1, &track->source);
    // The buffer takes the samples over (and frees them when it refuses them).
    const bool ok = track->buffer ? QKOpenAL_BufferDataOwned(track->buffer, format, samples, bytes, rate)
                                  : (MEM_FREE(samples), false);
    if (!ok || !track->source) {
        alDeleteSources(1, &track->source);
        alDeleteBuffers(1, &track->buffer);
        delete track;
        return nullptr;
    }
    QKOpenAL_SetBufferName(track->buffer, "music");
    // Heard as it is, wherever the listener stands.
    alSourcei(track->source, AL_SOURCE_RELATIVE, 1);
    alSource3f(track->source, AL_POSITION, 0.0f, 0.0f, 0.0f);
    alSourcei(track->source, AL_BUFFER, ALint(track->buffer));
    return track;
}

// A file that does not play: one message, and the path is forgotten (the
// file itself is remembered as it is, and not decoded again until it
// changes).
void Fail(const std::string& message)
{
    gMainConsole->Output("%s", message.empty() ? "MP3 error - (null)\n" : message.c_str());
    g_haveMusicPath = false;
    g_musicPath.clear();
}

// The frame tick's part: a finished decoding becomes the track, and plays
// when it is still wanted.
void TakeFinishedJob()
{
    ReapAbandoned(false);
    if (!g_job || !g_job->done.load(std::memory_order_acquire)) return;
    std::unique_ptr<Job> job = std::move(g_job);
    if (job->thread.joinable()) job->thread.join();
    if (!job->samples) {
        g_refused.insert(job->key);
        Fail(job->message);
        return;
    }
    void* samples = job->samples;
    job->samples = nullptr;
    g_track = MakeTrack(samples, job->format, job->bytes, job->rate);
    if (!g_track) {
        Fail("");
        return;
    }
    if (g_playWhenReady) Play(g_track, g_loopWhenReady);
    g_playWhenReady = false;
}

std::string GameDataDirectory()
{
    const std::string game = GamePath ? GamePath : "";
    const size_t cut = game.rfind('/');
    return cut == std::string::npos ? std::string() : game.substr(0, cut);
}

// Ends every decoding, waiting for each.
void EndJobs()
{
    AbandonJob();
    ReapAbandoned(true);
}

}  // namespace

void Mac_SoundInit()
{
    // The track went with the context it was made in.
    EndJobs();
    delete g_track;
    g_track = nullptr;
    g_haveMusicPath = false;
    g_musicPath.clear();
}

void Mac_PlayMusic(const char* fileName, bool loop)
{
    std::string name = fileName ? fileName : "";
    for (char& c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
    std::string path = std::string(Mac_GetBundleResourcesPath()) + "/" + name;
    if (!IsFile(path)) {
        const std::string dir = GameDataDirectory();
        path = dir.empty() ? name : dir + "/" + name;
    }
    // A track whose context has gone is loaded again.
    if (!LiveTrack() && !g_job) g_haveMusicPath = false;
    const bool same = g_haveMusicPath && strcasecmp(path.c_str(), g_musicPath.c_str()) == 0;
    if (same && g_job) {
        // Still decoding: it plays, from its start, once it is ready.
        g_playWhenReady = true;
        g_loopWhenReady = loop;
        return;
    }
    if (!same) {
        ReleaseTrack();
        AbandonJob();
        ReapAbandoned(false);
        g_musicPath = path;
        g_haveMusicPath = true;
        if (g_refused.count(KeyOf(path))) {
            Fail("");
            return;
        }
        StartJob(path);
        g_playWhenReady = true;
        g_loopWhenReady = loop;
        // A decoding that could not have a thread has ended already.
        TakeFinishedJob();
        return;
    }
    if (Track* track = LiveTrack()) Play(track, loop);
}

void Mac_StopMusic()
{
    g_playWhenReady = false;
    if (Track* track = LiveTrack()) alSourceStop(track->source);
}

bool Mac_IsMusicPlaying()
{
    if (g_job) return g_playWhenReady;
    Track* track = LiveTrack();
    if (!track) return false;
    ALint state = AL_INITIAL;
    alGetSourcei(track->source, AL_SOURCE_STATE, &state);
    return state == AL_PLAYING;
}

void Mac_SetMusicVolume(float volume)
{
    g_musicVolume = volume;
    if (Track* track = LiveTrack()) alSourcef(track->source, AL_GAIN, volume);
}

void Mac_SoundStart() {}

void Mac_SoundShutdown()
{
    EndJobs();
    // A new start-up looks at every file afresh.
    g_refused.clear();
    ReleaseTrack();
    g_haveMusicPath = false;
    g_musicPath.clear();
}

void Mac_SoundTick() { TakeFinishedJob(); }

int Mac_MusicLoadCount() { return g_loadCount; }

ALuint Mac_MusicSource()
{
    const Track* track = LiveTrack();
    return track ? track->source : 0;
}

void Mac_SetMusicDecodeBudget(size_t bytes, double seconds)
{
    g_budgetBytes = bytes;
    g_budgetSeconds = seconds;
    // Refusals were judged by the budget before.
    g_refused.clear();
}

const char* Mac_MusicPath() { return g_haveMusicPath ? g_musicPath.c_str() : ""; }

float Mac_MusicVolume() { return g_musicVolume; }

bool Mac_MusicDecoding() { return g_job != nullptr; }

int Mac_MusicDecodingsUnderWay() { return int(g_abandoned.size()) + (g_job ? 1 : 0); }

void Mac_HoldMusicDecoding(bool hold)
{
    {
        std::lock_guard<std::mutex> held(g_holdLock);
        g_hold = hold;
    }
    g_holdChanged.notify_all();
}
