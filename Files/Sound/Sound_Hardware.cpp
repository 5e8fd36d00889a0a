// The legacy sound device and its channel table (see Sound_Hardware.h).

#include "Files/Sound/Sound_Hardware.h"

#include <cstring>
#include <vector>

#include "Files/Code/Console.h"
#include "Files/State/Runner_Globals.h"
#include "Files/Sound/Audio_Main.h"
#include "Files/Sound/QKOpenAL/QKAlut.h"
#include "Files/Sound/Sound_Main.h"
#include "Files/Support/CStream.h"
#include "Files/Sound/QKOpenAL/QKOpenAL.h"
#include "Files/State/Shell.h"

// Each SoundChannel_ operation that reaches the hardware tests this for null first and then does
// nothing, so channels can be created before start-up but load and play nothing.
SoundHardware* g_SoundHardware = nullptr;

namespace {

// The index of an entry is the channel number handed out. A pointer into this vector can move when
// SoundChannel_Create appends, so take it again after a Create.
std::vector<SoundChannel> g_channels;
// The name last passed to SoundChannel_Play that went to the music player.
std::string g_musicName;
// Kept apart from the name so that Stop and IsPlaying compare names only while music started by
// name is remembered; stopping it by name and SoundChannel_Clear reset both.
bool g_haveMusicName = false;

// The error reports after OpenAL and helper calls; the operation goes on.
void ReportErrors()
{
    // alGetError hands back and resets OpenAL's error state, so each report covers only the calls
    // since the previous check; the code is printed in hex and decimal.
    if (ALenum a = alGetError(); a != AL_NO_ERROR) gMainConsole->Output("AL Error : %08x(%d)\n", a, a);
    if (ALenum b = alutGetError(); b != ALUT_ERROR_NO_ERROR)
        gMainConsole->Output("ALUT Error : %s\n", alutGetErrorString(b));
}

// Byte-exact and case-sensitive; a suffix longer than the name gives false. For "a.mid" (length 5)
// and ".mid" (4), it compares from name + 1.
bool EndsWith(const char* name, size_t length, const char* suffix)
{
    const size_t n = strlen(suffix);
    return length >= n && memcmp(name + length - n, suffix, n) == 0;
}

// Negative or past-the-end indices give null, which callers treat as "do nothing"; after
// SoundChannel_Clear every earlier index is out of range.
SoundChannel* Valid(int index)
{
    return index >= 0 && size_t(index) < g_channels.size() ? &g_channels[size_t(index)] : nullptr;
}

// Without `release` only the C++ object goes and the OpenAL names are left alone. With it, each
// source is detached first, because OpenAL refuses to delete a buffer still attached to a source.
void DeleteSound(HardwareSound* sound, bool release)
{
    if (!sound) return;
    if (release) {
        for (ALuint source : sound->sources) alSourcei(source, AL_BUFFER, 0);
        alDeleteSources(4, sound->sources);
        alDeleteBuffers(1, &sound->buffer);
    }
    delete sound;
}

}  // namespace

// --- The device ------------------------------------------------------------------------------

void SoundHardware::Init()
{
    // Under -noaudio m_initialised stays false, so Quit also returns at once.
    if (g_NoAudio) return;
    Mac_SoundInit();
    m_initialised = true;
    m_currentMusic.clear();
    alutInit(nullptr, nullptr);
    ReportErrors();
}

void SoundHardware::Quit()
{
    if (g_NoAudio || !m_initialised) return;
    Audio_Quit();
    // The track and the channels' buffers live in the context that closes
    // next; they go first, while their names still mean something.
    Mac_SoundShutdown();
    SoundChannel_Clear(true);
    alutExit();
    // Cleared so that a second Quit returns at once.
    m_initialised = false;
}

HardwareSound* SoundHardware::Load(const void* image, int32_t length)
{
    if (g_NoAudio) return nullptr;
    // The helper reads the format from the image itself; the length comes in as a signed 32-bit
    // count.
    ALuint buffer = alutCreateBufferFromFileImage(image, length);
    // Each failure returns before any source is made, so a null result leaves no sources behind.
    if (ALenum e = alutGetError(); e != ALUT_ERROR_NO_ERROR) {
        gMainConsole->Output("ALUT error on load %08x(%d) : %s\n", e, e, alutGetErrorString(e));
        return nullptr;
    }
    if (ALenum f = alGetError(); f != AL_NO_ERROR) {
        gMainConsole->Output("AL error on load %08x(%d)\n", f, f);
        return nullptr;
    }
    HardwareSound* sound = new HardwareSound();
    sound->buffer = buffer;
    // All four sources share one buffer, so up to four plays of the same sound can overlap.
    alGenSources(4, sound->sources);
    ReportErrors();
    for (ALuint source : sound->sources) {
        alSourcei(source, AL_BUFFER, ALint(buffer));
        ReportErrors();
    }
    // The overlay shows the buffer under the name of the sound being prepared.
    QKOpenAL_SetBufferName(buffer, Sound_PreparingName());
    ReportErrors();
    return sound;
}

void SoundHardware::Play(float masterVolume, HardwareSound* sound, bool loop)
{
    if (g_NoAudio || !sound) return;
    const int i = sound->next;
    // Round-robin over the four sources: with next 3 this play uses source 3 and sets next to 0,
    // so a fifth overlapping play restarts the oldest one.
    sound->next = i < 3 ? i + 1 : 0;
    const ALuint source = sound->sources[i];
    // The gain uses the fade volume reached so far; Tick keeps sources that are playing up to date
    // while a fade runs.
    alSourcef(source, AL_GAIN, masterVolume * sound->volume);
    ReportErrors();
    alSourcei(source, AL_LOOPING, loop ? 1 : 0);
    ReportErrors();
    // A play starts the sound from its beginning, also on a source that was
    // stopped part-way or is still playing an earlier play.
    alSourcef(source, AL_SAMPLE_OFFSET, 0.0f);
    alSourcePlay(source);
    ReportErrors();
}

void SoundHardware::Stop(HardwareSound* sound)
{
    if (g_NoAudio || !sound) return;
    for (ALuint source : sound->sources) alSourceStop(source);
}

bool SoundHardware::Playing(HardwareSound* sound)
{
    if (g_NoAudio || !sound) return false;
    // True when any one of the four sources is playing.
    for (ALuint source : sound->sources) {
        ALint state = AL_INITIAL;
        alGetSourcei(source, AL_SOURCE_STATE, &state);
        if (state == AL_PLAYING) return true;
    }
    return false;
}

// --- Music -------------------------------------------------------------------------------------

void SoundHardware::StartMusic(const std::string& file, bool loop)
{
    // The previous track is stopped only when one was recorded, so the first start never calls
    // Mac_StopMusic.
    if (!m_currentMusic.empty()) {
        m_currentMusic.clear();
        Mac_StopMusic();
    }
    m_currentMusic = file;
    Mac_PlayMusic(m_currentMusic.c_str(), loop);
}

void SoundHardware::PlayMP3(const char* name, bool loop)
{
    if (g_NoAudio || !name) return;
    StartMusic(name, loop);
}

void SoundHardware::PlayMIDI(const char* name, bool loop)
{
    if (g_NoAudio || !name) return;
    // A MIDI file plays from its MP3 twin: the whole extension is replaced,
    // so "theme.midi" plays "theme.mp3" as "theme.mid" does.
    std::string file = name;
    // "theme.midi" loses "midi" and "theme.mid" loses "mid", both giving "theme.mp3"; any other
    // name also has its last three characters replaced ("a.wav" becomes "a.mp3"), and names
    // shorter than three stay as they are.
    if (EndsWith(name, file.size(), ".midi"))
        file.replace(file.size() - 4, 4, "mp3");
    else if (file.size() >= 3)
        file.replace(file.size() - 3, 3, "mp3");
    StartMusic(file, loop);
}

void SoundHardware::StopMusic()
{
    if (g_NoAudio) return;
    m_currentMusic.clear();
    Mac_StopMusic();
}

bool SoundHardware::PlayingMP3()
{
    if (g_NoAudio) return false;
    return Mac_IsMusicPlaying();
}

// --- Fades and the tick ----------------------------------------------------------------------

int SoundHardware::SetVolume(HardwareSound* sound, float volume, int milliseconds)
{
    if (g_NoAudio || !sound) return 0;
    const int frames = Audio_FadeSteps(milliseconds);
    // The step starts from the current volume, so a new fade replaces one in progress and
    // continues from where it reached. Fading 1 to 0 over 4 frames gives a delta of -0.25 and the
    // volumes 0.75, 0.5, 0.25, 0.
    sound->fadeDelta = (volume - sound->volume) / float(frames);
    sound->fadeSteps = frames;
    return frames;
}

int SoundHardware::SetMusicVolume(float volume, int milliseconds)
{
    if (g_NoAudio) return 0;
    const int frames = Audio_FadeSteps(milliseconds);
    // Unlike sound volumes, Tick does not clamp the music volume to 0..1.
    m_musicDelta = (volume - m_musicVolume) / float(frames);
    m_musicSteps = frames;
    return frames;
}

void SoundHardware::Tick(float masterVolume)
{
    if (g_NoAudio) return;
    Mac_SoundTick();
    for (SoundChannel& channel : g_channels) {
        HardwareSound* sound = channel.sound;
        // Only sounds reached through used channels fade; a sound loaded outside the table keeps
        // its volume.
        if (!channel.used || !sound || sound->fadeSteps < 1) continue;
        float v = sound->volume + sound->fadeDelta;
        // The clamp keeps float overshoot at the last step inside 0..1.
        sound->volume = v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
        --sound->fadeSteps;
        for (ALuint source : sound->sources) {
            ALint state = AL_INITIAL;
            alGetSourcei(source, AL_SOURCE_STATE, &state);
            // Sources that are stopped are skipped; their gain is set from sound->volume at the
            // next Play.
            if (state == AL_PLAYING) alSourcef(source, AL_GAIN, masterVolume * sound->volume);
        }
    }
    if (m_musicSteps >= 1) {
        m_musicVolume += m_musicDelta;
        --m_musicSteps;
        Mac_SetMusicVolume(m_musicVolume);
    }
}

// --- Channels ----------------------------------------------------------------------------------

int SoundChannel_Create(int kind)
{
    // Looks for the first entry whose used flag is zero, or appends when there is none.
    size_t index = 0;
    while (index < g_channels.size() && g_channels[index].used) ++index;
    if (index == g_channels.size()) g_channels.emplace_back();
    SoundChannel& channel = g_channels[index];
    channel.used = 1;
    channel.paused = 0;
    // Folding 3 into 1 lets every music test check kind 1 alone.
    channel.kind = kind == 3 ? 1 : kind;
    channel.sound = nullptr;
    channel.reserved = 0;
    return int(index);
}

int SoundChannel_LoadFromMemory(const uint8_t* entry, int kind)
{
    const int index = SoundChannel_Create(kind);
    SoundChannel& channel = g_channels[size_t(index)];
    if (channel.kind != 1 && entry && g_SoundHardware) {
        uint32_t length;
        // memcpy reads the length in host byte order without needing the entry to be aligned; the
        // sound bytes follow it.
        memcpy(&length, entry, 4);
        // A failed load leaves sound null, yet the index is still returned, so the channel exists
        // and plays nothing.
        channel.sound = g_SoundHardware->Load(entry + 4, int32_t(length));
    }
    return index;
}

int SoundChannel_LoadFromStream(CStream* stream, int kind)
{
    const int index = SoundChannel_Create(kind);
    // Unlike LoadFromMemory, this does not look at the kind, so a music channel can hold a sound.
    if (stream && g_SoundHardware)
        g_channels[size_t(index)].sound = g_SoundHardware->Load(stream->GetMemory(), stream->GetSize());
    return index;
}

void SoundChannel_Release(int) {}

void SoundChannel_Play(const char* name, int index, bool loop)
{
    if (!g_SoundHardware) return;
    // Names go to the music player first, and only in lower case: "THEME.MP3" falls through to the
    // channel's sound.
    if (name) {
        const size_t n = strlen(name);
        const bool mp3 = EndsWith(name, n, ".mp3");
        if (mp3 || EndsWith(name, n, ".mid") || EndsWith(name, n, ".midi")) {
            g_musicName = name;
            g_haveMusicName = true;
            if (mp3)
                g_SoundHardware->PlayMP3(name, loop);
            else
                g_SoundHardware->PlayMIDI(name, loop);
            return;
        }
    }
    // An unknown index is ignored, and a channel without a sound reaches Play with null, which
    // returns.
    if (SoundChannel* channel = Valid(index))
        g_SoundHardware->Play(g_SoundHardware->MasterVolume(), channel->sound, loop);
}

void SoundChannel_Stop(const char* name, int index)
{
    if (!g_SoundHardware) return;
    // The name must equal, character for character, the string last given to SoundChannel_Play.
    if (name && g_haveMusicName && g_musicName == name) {
        g_SoundHardware->StopMusic();
        g_haveMusicName = false;
        g_musicName.clear();
        return;
    }
    if (SoundChannel* channel = Valid(index)) g_SoundHardware->Stop(channel->sound);
}

bool SoundChannel_IsPlaying(const char* name, int index)
{
    if (!g_SoundHardware) return false;
    // This reports whether the player is playing any music, not this name in particular.
    if (name && g_haveMusicName && g_musicName == name) return g_SoundHardware->PlayingMP3();
    if (SoundChannel* channel = Valid(index)) return g_SoundHardware->Playing(channel->sound);
    return false;
}

void SoundChannel_StopAll()
{
    if (!g_SoundHardware) return;
    // Music channels have no sound, so Stop returns for them. The remembered name is kept, so Stop
    // by that name still reaches StopMusic.
    for (SoundChannel& channel : g_channels) g_SoundHardware->Stop(channel.sound);
    g_SoundHardware->StopMusic();
}

void SoundChannel_SetVolume(int index, double volume, int milliseconds)
{
    SoundChannel* channel = Valid(index);
    if (!channel || !g_SoundHardware) return;
    // All music channels share the one music fade.
    if (channel->kind == 1)
        g_SoundHardware->SetMusicVolume(float(volume), milliseconds);
    else
        g_SoundHardware->SetVolume(channel->sound, float(volume), milliseconds);
}

void SoundChannel_SetPan(int, double) {}
void SoundChannel_SetEffects(int, int) {}

int SoundChannel_Count() { return int(g_channels.size()); }

SoundChannel* SoundChannel_Get(int index) { return Valid(index); }

void SoundChannel_Clear(bool release)
{
    // Without `release` the sources and buffers are left in place. Afterwards new channels are
    // numbered from 0 again.
    for (SoundChannel& channel : g_channels) DeleteSound(channel.sound, release);
    g_channels.clear();
    g_musicName.clear();
    g_haveMusicName = false;
}

void SoundSystem_SetMasterVolume(float volume)
{
    // Before the hardware exists the volume is dropped, not saved for later.
    if (g_SoundHardware) g_SoundHardware->SetMasterVolume(volume);
}
