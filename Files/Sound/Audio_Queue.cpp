// Buffer sounds (a sound over a range of a binary buffer's bytes), play
// queues (one voice on which buffer sounds play one after the other, each
// reported by asynchronous event 74 once played) and recording (captured
// samples delivered in binary buffers by asynchronous event 73).

#include "Files/Sound/Audio_Queue.h"

#include <cstring>
#include <vector>

#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Console.h"
#include "Files/Code/RValue.h"
#include "Files/IO/IO_Async.h"
#include "Files/State/Runner_Globals.h"
#include "Files/Support/DS_Map.h"
#include "Files/Sound/Audio_Internal.h"
#include "Platform/MemoryManager.h"

namespace {

// The asynchronous event numbers are 74 for a played queue buffer and 73 for recorded samples.
// Capture runs at 16000 Hz, mono 16-bit, with room for 32000 samples (two seconds).
constexpr int kQueueEvent = 74;
constexpr int kRecordingEvent = 73;
constexpr int kRecordRate = 16000;
constexpr int kRecordBufferSamples = 32000;

// Prints `message` when the OpenAL layer reports an error.
void CheckPlain(const char* message)
{
    if (alGetError() != AL_NO_ERROR) gMainConsole->Output("%s", message);
}

ALenum FormatOf(int type, int channels)
{
    // Channels value 1 is stereo. Value 0 (mono) and value 2 (three-dimensional) both use mono
    // formats, since OpenAL places only mono sources in space.
    const bool stereo = channels == 1;
    // Type 1 (buffer_u8) gives 8-bit samples; the only other type let through, 4 (buffer_s16),
    // gives 16-bit.
    if (type == 1) return stereo ? AL_FORMAT_STEREO8 : AL_FORMAT_MONO8;
    return stereo ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
}

// The slot of a table that an id names, or null.
CAudioSound* Named(std::vector<CAudioSound*>& table, int base, int id)
{
    // Gives null both for an id outside the table and for a slot emptied by a free.
    if (id < base || id - base >= int(table.size())) return nullptr;
    return table[size_t(id - base)];
}

// The queue's voice while it still serves the queue: a voice taken from the
// queue by another sound (once the queue had run dry) is none of its own.
CAudioVoice* QueueVoice(CAudioSound* queue, int queueId)
{
    // Comparing soundId with the queue id tells whether another sound has taken the voice since.
    CAudioVoice* voice = queue->queueVoice;
    return voice && voice->soundId == queueId ? voice : nullptr;
}

}  // namespace

// --- Buffer sounds -------------------------------------------------------------------------------------

int Audio_CreateBufferSound(int bufferId, int type, int rate, int offset, int length, int channels)
{
    if (type != 1 && type != 4) {
        Error_Show("audio_create_buffer_sound: unsupported format (use buffer_u8,buffer_s16)", false);
        return -1;
    }
    IBuffer* buffer = Buffer_Get(bufferId);
    if (!buffer) {
        gMainConsole->Output("audio_create_buffer_sound: Invalid buffer id: %d\n", bufferId);
        return -1;
    }
    // Only the used bytes count, not the buffer's full size.
    const int32_t used = buffer->m_UsedSize;
    if (used <= 0 || !buffer->m_pData) {
        gMainConsole->Output("audio_create_buffer_sound: not queueing data, buffer %d is empty\n", bufferId);
        return -1;
    }
    // The rate is clamped, so 500 becomes 1000 and 96000 becomes 48000.
    if (rate < 1000) rate = 1000;
    if (rate > 48000) rate = 48000;
    // A negative channel count passes this test and plays as mono.
    if (channels > 2) {
        Error_Show("audio_create_buffer_sound: channels should be audio_mono, audio_stereo, or audio_3d", false);
        return -1;
    }
    if (offset < 0) offset = 0;
    // The range is summed in 64 bits; a length that is negative, that leaves
    // no bytes, or that is not a whole number of frames gives no sound (a
    // sound over no bytes, or over half a frame, has nothing to play).
    const ALenum format = FormatOf(type, channels);
    const int frameBytes = QKOpenAL_FormatChannels(format) * QKOpenAL_FormatBytes(format);
    // A length of 0 means everything from the offset to the end of the used bytes.
    const int64_t bytes = length != 0 ? int64_t(length) : int64_t(used) - offset;
    // Example with 100 used bytes and offset 10. Length 0 gives 90 bytes, which suits u8 mono but
    // not s16 stereo (90 % 4 = 2). Length 95 ends at 105 and is refused. An offset past the end
    // with length 0 leaves a negative count and is refused.
    if (int64_t(offset) + length > used || length < 0 || bytes <= 0 || bytes % frameBytes != 0) {
        gMainConsole->Output("audio_create_buffer_sound: not enough data in buffer to create sound with offset %d "
                             "length %d",
                             offset, length);
        return -1;
    }

    // The first empty slot is reused; a full table grows by 16 empty slots.
    size_t slot = 0;
    while (slot < g_AudioBufferSounds.size() && g_AudioBufferSounds[slot]) ++slot;
    if (slot == g_AudioBufferSounds.size()) g_AudioBufferSounds.resize(g_AudioBufferSounds.size() + 16, nullptr);
    CAudioSound* sound = new CAudioSound();
    sound->group = 0;
    sound->startPosition = 0.0f;
    // The slot is filled before the OpenAL buffer exists, so the record is already in the table if
    // those calls report errors.
    g_AudioBufferSounds[slot] = sound;

    ALuint name = 0;
    alGenBuffers(1, &name);
    Audio_CheckError("Audio_CreateBufferSound(1)");
    alBufferData(name, format, buffer->m_pData + offset, ALsizei(bytes), rate);
    Audio_CheckError("Audio_CreateBufferSound(2)");

    sound->alBuffer = int32_t(name);
    // Channels value 1 (stereo) gives two channels; mono and three-dimensional give one.
    sound->channels = channels == 1 ? 2 : 1;
    // Length in seconds is bytes / (channels x bytes per sample) / rate. For example, 88200 bytes
    // of s16 stereo at 22050 Hz: 88200 / 4 / 22050 = 1 second.
    sound->length = float(bytes) / float(sound->channels * (type == 4 ? 2 : 1)) / float(rate);
    sound->sourceBuffer = bufferId;
    // The binary buffer keeps a use for as long as the sound exists; Audio_FreeBufferSound gives
    // it back.
    buffer->AddUse();
    return AUDIO_BUFFER_SOUND_BASE + int(slot);
}

bool Audio_FreeBufferSound(int id)
{
    CAudioSound* sound = Named(g_AudioBufferSounds, AUDIO_BUFFER_SOUND_BASE, id);
    if (!sound) return false;
    // Every voice playing this buffer sound is hard-stopped before its record goes. A queue's
    // voice has the queue's id, so it is not among them.
    for (CAudioVoice* voice : g_AudioVoices)
        if (voice->soundId == id) Audio_StopVoice(voice, true);
    // Deleting the OpenAL buffer also takes it off a play queue it is still
    // queued on, so that no source reads it once it is gone; only then may
    // the binary buffer let go of bytes it kept for the sound.
    const int sourceBuffer = sound->sourceBuffer;
    // The slot is emptied first, so the next buffer sound can reuse it.
    g_AudioBufferSounds[size_t(id - AUDIO_BUFFER_SOUND_BASE)] = nullptr;
    Audio_ReleaseSound(sound);
    // The binary buffer is looked up again by id; if it no longer exists there is no use to
    // release.
    if (IBuffer* buffer = Buffer_Get(sourceBuffer)) buffer->ReleaseUse();
    return true;
}

// --- Play queues -----------------------------------------------------------------------------------------

int Audio_CreatePlayQueue(int type, int rate, int channels)
{
    // Unlike buffer sounds, the channel count is checked before the format, and the audio switches
    // are not consulted.
    if (channels > 2) {
        Error_Show("audio_create_play_queue: channels should be audio_mono, audio_stereo, or audio_3d", false);
        return -1;
    }
    if (type != 1 && type != 4) {
        Error_Show("audio_create_play_queue: unsupported format (use buffer_u8,buffer_s16)", false);
        return -1;
    }
    size_t slot = 0;
    while (slot < g_AudioPlayQueues.size() && g_AudioPlayQueues[slot]) ++slot;
    // A full table grows by one slot.
    if (slot == g_AudioPlayQueues.size()) g_AudioPlayQueues.push_back(nullptr);
    CAudioSound* queue = new CAudioSound();
    queue->sampleRate = rate < 1000 ? 1000 : (rate > 48000 ? 48000 : rate);
    queue->queueFormat = type;
    queue->queueChannels = channels;
    queue->isPlayQueue = true;
    // A queue has no buffer of its own. Its voice plays the buffer sounds queued on its source,
    // and Audio_StartVoice only starts that source.
    queue->alBuffer = 0;
    queue->channels = 1;
    queue->length = 0.0f;
    g_AudioPlayQueues[slot] = queue;
    const int id = AUDIO_QUEUE_BASE + int(slot);
    gMainConsole->Output("create queue %d\n", id);
    return id;
}

int Audio_QueueSound(int queueId, int bufferId, int offset, int length)
{
    if (!Audio_On()) return -1;
    CAudioSound* queue = Named(g_AudioPlayQueues, AUDIO_QUEUE_BASE, queueId);
    if (!queue) {
        gMainConsole->Output("audio_queue_buffer_sound : Invalid queue id: %d\n", queueId);
        return -1;
    }
    // Each call makes a new buffer sound in the queue's format, rate and channels. A failure
    // returns -1, which Named maps to null.
    const int s = Audio_CreateBufferSound(bufferId, queue->queueFormat, queue->sampleRate, offset, length,
                                          queue->queueChannels);
    CAudioSound* sound = Named(g_AudioBufferSounds, AUDIO_BUFFER_SOUND_BASE, s);
    if (!sound) {
        gMainConsole->Output("audio_queue_buffer_sound : Invalid buffer sound id: %d\n", s);
        return -1;
    }
    // The queue keeps one voice while it serves the queue. A new voice is taken only at the first
    // call, or after another sound took the old one.
    CAudioVoice* voice = QueueVoice(queue, queueId);
    if (!voice) {
        // Priority 10 is used, so the queue can steal only voices below 10.
        voice = Audio_TakeVoice(queueId, 10.0f);
        if (!voice) {
            // Every voice is busy at a priority of 10 or more: the buffer
            // sound made for this call goes again.
            Audio_FreeBufferSound(s);
            return -1;
        }
        // The voice's fields are set as a play sets them, but its source is not started here. Only
        // a play of the queue id starts it.
        voice->voiceId = g_AudioNextVoiceId++;
        voice->soundId = queueId;
        voice->gain = 1.0f;
        voice->fadeSteps = 0;
        voice->listenerMask = g_AudioDefaultListenerMask;
        voice->loop = false;
        voice->priority = 10.0f;
        // The queue is placed at the listener with its own gain and pitch (1 unless changed).
        Audio_SetListenerSource(Audio_VoiceSource(voice), queue);
        queue->queueVoice = voice;
    }
    const ALuint source = Audio_VoiceSource(voice);
    if (sound->alBuffer != 0) {
        const ALuint name = ALuint(sound->alBuffer);
        alSourceQueueBuffers(source, 1, &name);
        CheckPlain("audio_queue_buffer_sound : OpenAL Error queueing buffer\n");
        // With looping off, each queued buffer plays once and then becomes processed, which
        // Audio_QueueProcessed relies on.
        alSourcei(source, AL_LOOPING, 0);
    }
    CheckPlain("audio_queue_buffer_sound : OpenAL Error playing queued sound\n");
    return voice->voiceId;
}

void Audio_QueueProcessed(CAudioVoice* voice, int queueId, int shutdown)
{
    if (!voice) return;
    const ALuint source = Audio_VoiceSource(voice);
    // Starting at -1 means a failed query runs the loop zero times.
    ALint processed = -1;
    alGetSourcei(source, AL_BUFFERS_PROCESSED, &processed);
    for (ALint i = 0; i < processed; ++i) {
        ALuint name = 0;
        alSourceUnqueueBuffers(source, 1, &name);
        int bufferId = -1;
        // The unqueued buffer is matched to its buffer sound by OpenAL name. If no sound matches,
        // bufferId stays -1 in the event.
        for (size_t slot = 0; slot < g_AudioBufferSounds.size(); ++slot) {
            CAudioSound* sound = g_AudioBufferSounds[slot];
            if (!sound || name == 0 || sound->alBuffer != int32_t(name)) continue;
            bufferId = sound->sourceBuffer;
            // Freeing the buffer sound stops only voices carrying its own id, not the queue's
            // voice, and it releases the binary buffer's use.
            Audio_FreeBufferSound(AUDIO_BUFFER_SOUND_BASE + int(slot));
            break;
        }
        // An event is posted only while the voice still carries a queue id. One event is posted
        // per unqueued buffer.
        if (!Audio_IsQueueId(voice->soundId)) continue;
        const DsMapEntry entries[] = {{"queue_id", double(queueId), nullptr},
                                      {"buffer_id", double(bufferId), nullptr},
                                      {"queue_shutdown", double(shutdown), nullptr}};
        // Each event reports the queue, the binary buffer the played data came from, and whether
        // the queue is shutting down.
        AsyncEvent_PostMap(DsMap_CreateFromEntryArray(3, entries), kQueueEvent);
    }
}

bool Audio_FreePlayQueue(int queueId)
{
    CAudioSound* queue = Named(g_AudioPlayQueues, AUDIO_QUEUE_BASE, queueId);
    if (!queue) return false;
    // Without a voice of its own there is nothing queued to unqueue; the record is simply
    // released.
    if (CAudioVoice* voice = QueueVoice(queue, queueId)) {
        // Playing and then stopping marks every queued buffer processed.
        const ALuint source = Audio_VoiceSource(voice);
        alSourcePlay(source);
        alSourceStop(source);
        // The unqueued buffers are reported with queue_shutdown 1 before the voice is
        // hard-stopped.
        Audio_QueueProcessed(voice, queueId, 1);
        Audio_StopVoice(voice, true);
    }
    g_AudioPlayQueues[size_t(queueId - AUDIO_QUEUE_BASE)] = nullptr;
    Audio_ReleaseSound(queue);
    return true;
}

// --- Recording -----------------------------------------------------------------------------------------

namespace {

// One capture device opened by Audio_StartRecording. Its id is its slot in g_recorders.
struct Recorder {
    int32_t sampleRate = kRecordRate;
    int32_t format = AL_FORMAT_MONO16;
    char* deviceName = nullptr;  // memory-manager copy
    bool recording = false;
    ALCdevice* device = nullptr;
};

// The names the last count listed (memory-manager copies); the index is the
// device number scripts use.
std::vector<char*> g_recorderNames;
// Recorders by id; emptied slots are reused.
std::vector<Recorder*> g_recorders;

void ClearNames()
{
    for (char* name : g_recorderNames) MEM_FREE(name);
    g_recorderNames.clear();
}

void DeleteRecorder(size_t slot)
{
    Recorder* recorder = g_recorders[slot];
    // The capture device is stopped and closed only for a recorder marked as recording.
    if (recorder->recording) {
        alcCaptureStop(recorder->device);
        alcCaptureCloseDevice(recorder->device);
    }
    MEM_FREE(recorder->deviceName);
    delete recorder;
    g_recorders[slot] = nullptr;
}

}  // namespace

int Audio_EnumerateRecorders()
{
    ClearNames();
    // The capture list is a run of zero-terminated names ended by an empty name.
    const char* list = alcGetString(nullptr, ALC_CAPTURE_DEVICE_SPECIFIER);
    if (!list) return 0;
    // Each call replaces the earlier list, so device numbers refer to the latest enumeration.
    for (const char* name = list; *name; name += strlen(name) + 1) g_recorderNames.push_back(String_Duplicate(name));
    return int(g_recorderNames.size());
}

int Audio_GetRecorderInfo(int index)
{
    const int count = int(g_recorderNames.size());
    // An index equal to the count passes this test and is then reported as no longer attached.
    if (index < 0 || index > count) {
        gMainConsole->Output("audio_get_recorder_info: device %d not available\n", index);
        return -1;
    }
    if (index == count || !g_recorderNames[size_t(index)]) {
        gMainConsole->Output("audio_get_recorder_info: device %d no longer attached\n", index);
        return -1;
    }
    // These are the values every recording uses: data format 4 (buffer_s16), 16000 Hz, and channel
    // value 0 (mono).
    const DsMapEntry entries[] = {{"name", 0.0, g_recorderNames[size_t(index)]},
                                  {"index", double(index), nullptr},
                                  {"data_format", 4.0, nullptr},
                                  {"sample_rate", double(kRecordRate), nullptr},
                                  {"channels", 0.0, nullptr}};
    return DsMap_CreateFromEntryArray(5, entries);
}

int Audio_StartRecording(int index)
{
    const int count = int(g_recorderNames.size());
    if (index < 0 || index > count) {
        gMainConsole->Output("audio_start_recording: device %d out of range\n", index);
        return -1;
    }
    if (index == count || !g_recorderNames[size_t(index)]) {
        gMainConsole->Output("audio_start_recording: device %d not available\n", index);
        return -1;
    }
    const char* name = g_recorderNames[size_t(index)];
    Recorder* recorder = nullptr;
    // A recorder already made for the same device name is reused. If that recorder is still
    // recording, the call is refused.
    for (Recorder* r : g_recorders) {
        if (!r || !r->deviceName || strcmp(r->deviceName, name) != 0) continue;
        if (r->recording) {
            gMainConsole->Output("audio_start_recording: device %d already recording\n", index);
            return -1;
        }
        recorder = r;
        break;
    }
    if (!recorder) {
        size_t slot = 0;
        while (slot < g_recorders.size() && g_recorders[slot]) ++slot;
        if (slot == g_recorders.size()) g_recorders.push_back(nullptr);
        recorder = new Recorder();
        g_recorders[slot] = recorder;
        // The device opens at the recording rate in mono 16-bit, holding up to 32000 samples
        // between reads.
        recorder->device = alcCaptureOpenDevice(name, kRecordRate, AL_FORMAT_MONO16, kRecordBufferSamples);
        Audio_CheckError("alcCaptureOpenDevice");
        // A device that fails to open frees its slot again, so the table keeps no empty recorder.
        if (!recorder->device) {
            delete recorder;
            g_recorders[slot] = nullptr;
            gMainConsole->Output("audio_start_recording : Unable to open recording device '%s'\n", name);
            return -1;
        }
        recorder->deviceName = String_Duplicate(name);
    }
    alcCaptureStart(recorder->device);
    Audio_CheckError("alcCaptureStart");
    recorder->recording = true;
    // The returned id is the recorder's slot, which Audio_StopRecording and event 73's
    // channel_index use.
    for (size_t slot = 0; slot < g_recorders.size(); ++slot)
        if (g_recorders[slot] == recorder) return int(slot);
    gMainConsole->Output("audio_start_recording: error finding recording device\n");
    return -1;
}

int Audio_StopRecording(int id)
{
    if (id < 0 || size_t(id) >= g_recorders.size() || !g_recorders[size_t(id)] || !g_recorders[size_t(id)]->recording) {
        gMainConsole->Output("audio_stop_recording : recorder %d is not currently recording\n", id);
        return -1;
    }
    // Stopping deletes the recorder and closes its device; the slot is reused by the next start.
    DeleteRecorder(size_t(id));
    return 0;
}

void Audio_RecordingTick()
{
    for (size_t slot = 0; slot < g_recorders.size(); ++slot) {
        Recorder* recorder = g_recorders[slot];
        if (!recorder || !recorder->recording) continue;
        ALCint waiting = -1;
        alcGetIntegerv(recorder->device, ALC_CAPTURE_SAMPLES, 1, &waiting);
        // More than a tenth of a second is delivered; less waits.
        if (!(double(waiting) / double(recorder->sampleRate) > 0.1)) continue;
        // Two bytes per sample, since capture is mono 16-bit.
        const int bytes = 2 * waiting;
        const int32_t id = Buffer_Create(bytes, eBuffer_Fast, 0);
        IBuffer* buffer = Buffer_Get(id);
        // If no binary buffer could be made, the samples stay on the device and are read at a
        // later tick.
        if (!buffer || !buffer->m_pData) continue;
        alcCaptureSamples(recorder->device, buffer->m_pData, waiting);
        // The used size is capped at the buffer's size, in case the buffer came out smaller than
        // requested.
        buffer->m_UsedSize = bytes < buffer->m_Size ? bytes : buffer->m_Size;
        const DsMapEntry entries[] = {{"buffer_id", double(id), nullptr},
                                      {"channel_index", double(slot), nullptr},
                                      {"data_len", double(bytes), nullptr}};
        // The buffer travels with the event. channel_index is the recorder id, and data_len is the
        // byte count read.
        AsyncEvent_PostMapWithBuffer(DsMap_CreateFromEntryArray(3, entries), id, kRecordingEvent);
    }
}

void Audio_QuitRecording()
{
    // Every recorder is deleted, closing any device still recording, before the table and the
    // device names are emptied.
    for (size_t slot = 0; slot < g_recorders.size(); ++slot)
        if (g_recorders[slot]) DeleteRecorder(slot);
    g_recorders.clear();
    ClearNames();
}
