// The platform music player (see Mac_Sound.h): libmpg123 decodes the whole
// file, within the decoding budget, into 16-bit samples, which one OpenAL
// buffer keeps (the OpenAL layer owns and frees them with the buffer) and
// one source of the player's own plays.

#include "Mac_Runner/Mac_Sound.h"

#include <mpg123.h>
#include <strings.h>
#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <string>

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

Track* g_track = nullptr;
std::string g_musicPath;
bool g_haveMusicPath = false;
float g_musicVolume = 1.0f;
int g_loadCount = 0;
size_t g_budgetBytes = MAC_MUSIC_MAX_BYTES;
double g_budgetSeconds = MAC_MUSIC_MAX_SECONDS;
// The most one read decodes before the budget is looked at again.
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

// The file's samples as one memory-manager block of 16-bit frames; null when
// it does not decode (a missing file, no MPEG audio, no samples) or decodes
// past the budget.  The block grows with what is decoded, never past one
// byte more than the budget, and each read asks for a slice at most, so
// that the time is looked at often.
void* Decode(const std::string& path, ALenum* format, ALsizei* bytes, ALsizei* rate)
{
    static const bool s_initialised = mpg123_init() == MPG123_OK;
    if (!s_initialised) return nullptr;
    int error = MPG123_OK;
    mpg123_handle* handle = mpg123_new(nullptr, &error);
    if (!handle) return nullptr;
    mpg123_param(handle, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
    uint8_t* block = nullptr;
    size_t used = 0, capacity = 0;
    long fileRate = 0;
    int channels = 0, encoding = 0;
    bool refused = false;
    const size_t most = g_budgetBytes + 1;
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
            if (used == capacity) {
                const size_t grown = std::min(most, capacity ? capacity * 2 : size_t(1) << 20);
                uint8_t* bigger = static_cast<uint8_t*>(MEM_ALLOC(grown, false));
                if (!bigger) {
                    refused = true;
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
            if (used > g_budgetBytes) {
                gMainConsole->Output("music %s decodes to more than %lld bytes; it is not played\n", path.c_str(),
                                     static_cast<long long>(g_budgetBytes));
                refused = true;
                break;
            }
            if (ThreadSeconds() - start > g_budgetSeconds) {
                gMainConsole->Output("music %s takes more than %g s to decode; it is not played\n", path.c_str(),
                                     g_budgetSeconds);
                refused = true;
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
    if (refused || used == 0) {
        MEM_FREE(block);
        return nullptr;
    }
    *format = channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16;
    *bytes = ALsizei(used);
    *rate = ALsizei(fileRate);
    return block;
}

// The track of a file, in the current context; none when it does not decode
// or there is no context.
Track* Load(const std::string& path)
{
    ALCcontext* context = alcGetCurrentContext();
    if (!context) return nullptr;
    ALenum format = 0;
    ALsizei bytes = 0, rate = 0;
    void* samples = Decode(path, &format, &bytes, &rate);
    if (!samples) return nullptr;
    ++g_loadCount;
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

std::string GameDataDirectory()
{
    const std::string game = GamePath ? GamePath : "";
    const size_t cut = game.rfind('/');
    return cut == std::string::npos ? std::string() : game.substr(0, cut);
}

}  // namespace

void Mac_SoundInit()
{
    // The track went with the context it was made in.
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
    if (!LiveTrack()) g_haveMusicPath = false;
    if (!g_haveMusicPath || strcasecmp(path.c_str(), g_musicPath.c_str()) != 0) {
        ReleaseTrack();
        g_track = Load(path);
        g_musicPath = path;
        g_haveMusicPath = true;
        if (!g_track) gMainConsole->Output("MP3 error - (null)\n");
    }
    Track* track = LiveTrack();
    if (!track) {
        gMainConsole->Output("MP3 error - (null)\n");
        g_haveMusicPath = false;
        return;
    }
    alSourcef(track->source, AL_GAIN, g_musicVolume);
    alSourcef(track->source, AL_SAMPLE_OFFSET, 0.0f);
    alSourcei(track->source, AL_LOOPING, loop ? 1 : 0);
    Audio_PlaySource(track->source, 1);
}

void Mac_StopMusic()
{
    if (Track* track = LiveTrack()) alSourceStop(track->source);
}

bool Mac_IsMusicPlaying()
{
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
    ReleaseTrack();
    g_haveMusicPath = false;
    g_musicPath.clear();
}

void Mac_SoundTick() {}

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
}

const char* Mac_MusicPath() { return g_haveMusicPath ? g_musicPath.c_str() : ""; }

float Mac_MusicVolume() { return g_musicVolume; }
