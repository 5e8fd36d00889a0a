// Sync groups: several compressed or streamed tracks mixed in software on
// one sample clock into one source, each with its own gain ramp, so that
// layered music stays in lock-step.  One thread per group; the main thread
// adds tracks and posts start, stop, pause and resume requests.

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "Files/Code/Console.h"
#include "Files/Graphics/GR_Debug.h"
#include "Files/Sound/Audio_Internal.h"
#include "Files/Sound/Ogg_Audio.h"
#include "Files/Support/Support_Various.h"

namespace OggThreading {
bool Launch(OggWorker* worker, ThreadRoutine routine);
void UnqueueAll(ALuint source);
bool TakeSuspend(OggWorker* worker);
void SleepRest(OggWorker* worker, int64_t start);
// The thread loop calls this while it holds the group's lock, right before it copies the gains.
void TakeRequests(OggWorker* worker);
int Decode(OggWorker* owner, SOggChannel* channel, bool looping);
}  // namespace OggThreading

using namespace OggThreading;

namespace {

// 32768 + 127: rounding the start up to a multiple of 128 costs at most 127 bytes, and both
// buffers still fit. The size is written out, not derived, so it must change together with
// OGG_HALF_BYTES.
constexpr size_t kBlockBytes = 32895;  // two mixing buffers and room to align the first
// Counts single 16-bit samples, not frames: a stereo frame takes two of them.
constexpr int kMixSamples = OGG_HALF_BYTES / 2;
// Gains below this count as silent, which lets a track go undecoded until it is raised again.
constexpr float kAudible = 0.01f;

// Closes a track's stream and takes it out of the mix.
void DropTrack(OggSyncThread* group, int k)
{
    SOggChannel& channel = group->channels[k];
    ov_clear(&channel.decoder);
    // State 0 means no open stream. The track's sound pointer stays, so the next start opens the
    // track again.
    channel.state = 0;
    channel.buffersPlayed = 0;
    group->snapshot[k].live = false;
    // The fields above belong to the group thread; the two below are shared with the main thread,
    // which sets `active` and reads shownTotal for the overlay.
    MutexLock held(*group->lock);
    channel.active = false;
    group->shownTotal[size_t(k)] = OV_EINVAL;
}

// Decodes one buffer of track k and adds it into `mix`, ramping from the
// gain last applied to the sound's current gain over the buffer; samples
// are clamped to -32767..32767.  The bytes decoded.
int DecodeAndMix(OggSyncThread* group, int k, int16_t* mix, bool looping)
{
    SOggChannel& channel = group->channels[k];
    // A short decode leaves the rest of `mix` as it was and squeezes the ramp into the samples
    // that did arrive.
    const int bytes = Decode(group, &channel, looping);
    if (bytes > 0) {
        const int16_t* source = reinterpret_cast<const int16_t*>(channel.halves[channel.half]);
        const float target = group->snapshot[k].gain;
        const float start = channel.gain;
        const int m = bytes / 2;
        // The ramp advances per sample, not per frame. From gain 0 to 1 over 8192 samples the step
        // is 1/8192, so sample 4096 is scaled by 0.5.
        const float step = (target - start) / float(m);
        for (int i = 0; i < m; ++i) {
            // With 30000 in the mix, a sample of 10000 at gain 0.5 gives 35000, stored as 32767.
            // The clamp runs after each track, so once a sum has been cut, the tracks added later
            // start from the cut value.
            int value = int(float(mix[i]) + float(source[i]) * (start + float(i) * step));
            if (value > 32767) value = 32767;
            if (value < -32767) value = -32767;
            mix[i] = int16_t(value);
        }
        // The next buffer ramps from here, so a gain change never jumps at a buffer boundary.
        channel.gain = target;
    }
    // Flips after a failed decode as well; the two halves simply take turns.
    channel.half ^= 1;
    return bytes;
}

}  // namespace

// --- Mixing ----------------------------------------------------------------------------------------

bool OggSync_OpenTracks(OggSyncThread* group)
{
    // Tracks are added into these buffers, so both must begin as silence. Start relies on this for
    // the second buffer too, which it mixes without clearing.
    memset(group->mix[0], 0, OGG_HALF_BYTES);
    memset(group->mix[1], 0, OGG_HALF_BYTES);
    // The clock restarts at zero, and the tracks are later positioned by it.
    group->framesDecoded.store(0, std::memory_order_relaxed);
    group->mixIndex = 0;
    int n = 0;
    // Ends as the highest occupied slot plus one, so gaps are kept: sounds in slots 0 and 2 give
    // 3, and slot 1 is marked not live below.
    for (int k = 0; k < group->channelCount; ++k)
        if (group->channels[k].sound.load(std::memory_order_relaxed)) n = k + 1;
    group->mixCount = n;
    int channels = 1;
    long rate = 44100;
    for (int k = 0; k < n; ++k) {
        SOggChannel& channel = group->channels[k];
        OggSnapshot& snap = group->snapshot[k];
        CAudioSound* sound = channel.sound.load(std::memory_order_relaxed);
        if (!sound) {
            snap.live = false;
            continue;
        }
        // Beginning at the current gain makes the first buffer's ramp flat.
        channel.gain = snap.gain;
        // A stream left open by an earlier start is closed before the channel is opened again.
        if (channel.state != 0) {
            ov_clear(&channel.decoder);
            channel.state = 0;
        }
        bool fileMissing = false;
        const int opened = channel.Open(sound, &fileMissing);
        char note[256];
        Ogg_DescribeOpen(channel, opened, sound->fileName, note, sizeof note);
        if (note[0]) group->AddMessage("%s", note);
        // One track that cannot be opened fails the whole group: the thread loop sees `failed`,
        // leaves, and closes the tracks that were already open.
        if (opened != 0) {
            group->AddMessage("failed to open stream file!");
            MutexLock held(*group->lock);
            group->failed = true;
            return false;
        }
        channel.state = 2;
        channel.info = ov_info(&channel.decoder, -1);
        channel.buffersPlayed = 0;
        channel.totalSamples = ov_pcm_total(&channel.decoder, -1);
        channel.half = 0;
        // Track 0 decides the format and rate of the whole source. Mixing adds samples index by
        // index without converting them, so the other tracks must match it. With slot 0 empty the
        // group is mono at 44100.
        if (k == 0 && channel.info) {
            channels = channel.OutputChannels();
            rate = channel.info->rate;
        }
        {
            MutexLock held(*group->lock);
            group->shownTotal[size_t(k)] = channel.totalSamples;
            group->shownSyncLength[size_t(k)] = channel.totalSamples;
        }
        snap.live = true;
        // A silent track is opened but not decoded; the seek in OggSync_MixAll moves it to the
        // right place once it becomes audible. A track that yields no data is dropped at once.
        if (sound && snap.gain >= kAudible && DecodeAndMix(group, k, group->mix[0], true) <= 0) DropTrack(group, k);
    }
    group->format = channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16;
    group->rate = int32_t(rate);
    // Two bytes per sample and channel: a buffer of 16384 bytes holds 4096 stereo frames or 8192
    // mono frames.
    group->framesPerBuffer = OGG_HALF_BYTES / (2 * (channels > 0 ? channels : 1));
    // False without any sound; Start then leaves the source stopped with an empty queue.
    return n > 0;
}

// Adds one buffer of every live track into `mix`, which the caller must have zeroed. The clock has
// to stand at the first frame of this buffer, so the previous one must be published before this
// call.
void OggSync_MixAll(OggSyncThread* group, int16_t* mix)
{
    const int64_t clock = group->framesDecoded.load(std::memory_order_relaxed);
    for (int k = 0; k < group->mixCount; ++k) {
        SOggChannel& channel = group->channels[k];
        const OggSnapshot& snap = group->snapshot[k];
        if (!snap.live || channel.state == 0) continue;
        // Both ends of the ramp must be silent to skip a track: one fading from 0.5 to 0 is still
        // decoded for its last ramp. A skipped decoder falls behind the clock, and the seek below
        // makes up for it.
        if (channel.gain < kAudible && snap.gain < kAudible) continue;
        channel.buffersPlayed.fetch_add(1, std::memory_order_relaxed);
        // Every track follows the group clock; one shorter than the clock
        // starts over from its beginning.
        if (channel.totalSamples > 0) {
            // For a track of 30000 samples at clock 100000 this is 10000, its place in the fourth
            // pass.
            const int64_t expected = clock % channel.totalSamples;
            // Seeks only on a mismatch, so a track already in step is decoded straight on.
            if (ov_pcm_tell(&channel.decoder) != expected) ov_pcm_seek(&channel.decoder, expected);
        }
        // A dropped track stays out of the mix until the group is started again.
        if (DecodeAndMix(group, k, mix, group->loop) <= 0) DropTrack(group, k);
    }
}

namespace {

// Gives mixing buffer `index` to `buffer` and advances the clock by it.
void Publish(OggSyncThread* group, ALuint buffer, int index)
{
    // alBufferData copies the samples, so the mixing buffer can be reused at once. The full size
    // is passed even when tracks ended early; the remainder is silence.
    alBufferData(buffer, group->format, group->mix[index], OGG_HALF_BYTES, group->rate);
    group->framesDecoded.fetch_add(group->framesPerBuffer, std::memory_order_relaxed);
}

// Runs on the group thread. The first buffer is mixed at clock 0 while the tracks open; publishing
// it moves the clock on, so that the second is mixed from the following frame. Playback begins
// only when both are queued.
void Start(OggSyncThread* group)
{
    // Whatever an earlier start left queued (a paused or drained source)
    // goes first, so that the two buffers start a fresh queue.
    alSourceStop(group->source);
    UnqueueAll(group->source);
    // False means either nothing to play or a failed open; the caller tells them apart by
    // `failed`.
    if (!OggSync_OpenTracks(group)) return;
    Publish(group, group->buffers[0], 0);
    group->mixIndex = 1;
    OggSync_MixAll(group, group->mix[1]);
    Publish(group, group->buffers[1], 1);
    alSourceQueueBuffers(group->source, 2, group->buffers);
    Audio_PlaySource(group->source, group->snapshot[0].listenerMask);
    // The source has been at gain 0 since it was created. Track gains are already in the samples,
    // so it plays at full level.
    alSourcef(group->source, AL_GAIN, 1.0f);
    // Buffer 0 was queued first and finishes first, so refilling begins with it.
    group->mixIndex = 0;
}

// Mixes new data into each buffer the source has finished and queues it again. `state` is the
// source's state as read before the refill.
void Refill(OggSyncThread* group, ALint state)
{
    ALint processed = 0;
    alGetSourcei(group->source, AL_BUFFERS_PROCESSED, &processed);
    for (ALint i = 0; i < processed; ++i) {
        ALuint buffer = 0;
        alSourceUnqueueBuffers(group->source, 1, &buffer);
        int16_t* mix = group->mix[group->mixIndex];
        // Cleared each time because the tracks add to it; if all have ended, silence is queued and
        // the source keeps running.
        memset(mix, 0, OGG_HALF_BYTES);
        OggSync_MixAll(group, mix);
        Publish(group, buffer, group->mixIndex);
        group->mixIndex ^= 1;
        alSourceQueueBuffers(group->source, 1, &buffer);
    }
    // The source ran out of data before this pass came round. Its buffers have been refilled
    // above, so it is restarted, and the overlay shows the count of such gaps.
    if (state == AL_STOPPED) {
        Audio_PlaySource(group->source, group->snapshot[0].listenerMask);
        group->fails.fetch_add(1, std::memory_order_relaxed);
    }
}

// Each pass takes the posted requests and gains under the lock, then does the slow decoding and
// OpenAL work without it, so the main thread is not held up.
void* OggSyncThread_Main(Thread* thread)
{
    OggSyncThread* group = static_cast<OggSyncThread*>(thread->userData);
    for (;;) {
        const int64_t loopStart = Clock_Now();
        const bool suspended = TakeSuspend(group);
        bool quit, failed, start = false, stop = false, pause = false, resume = false;
        {
            MutexLock held(*group->lock);
            quit = group->quit;
            failed = group->failed;
            // While suspended, requests stay posted and are taken in the first pass after it.
            if (!suspended && !quit && !failed) {
                start = group->startRequest;
                stop = group->stopRequest;
                pause = group->pauseRequest;
                resume = group->resumeRequest;
                // Cleared under the same lock that read them, so a request posted later waits for
                // the next pass instead of being lost.
                group->startRequest = group->stopRequest = group->pauseRequest = group->resumeRequest = false;
                TakeRequests(group);
                // Mixing reads this copy, so each gain stays fixed for the whole pass.
                for (int k = 0; k < group->channelCount; ++k) group->snapshot[k].gain = group->soundGain[size_t(k)];
            }
        }
        if (quit || failed) break;
        if (suspended) {
            OggThreading::SleepRest(group, loopStart);
            continue;
        }
        ALint state = AL_INITIAL;
        alGetSourcei(group->source, AL_SOURCE_STATE, &state);
        if (start) {
            if (state == AL_PLAYING) {
                group->AddMessage("OggSyncThread already playing, ignoring new play request\n");
                OggThreading::SleepRest(group, loopStart);
                continue;
            }
            Start(group);
            {
                MutexLock held(*group->lock);
                if (group->failed) continue;  // the next loop ends the thread
            }
            // The refill below sees the source as the start left it.
            alGetSourcei(group->source, AL_SOURCE_STATE, &state);
        }
        // Comes after the start: when both are taken in one pass on an idle source, the group ends
        // stopped.
        if (stop) {
            // Stopping marks every queued buffer as processed, and only processed buffers can be
            // unqueued.
            alSourceStop(group->source);
            UnqueueAll(group->source);
            // Without tracks, later passes do not mistake the stopped source for one that ran dry
            // and restart it.
            group->mixCount = 0;
        }
        // A paused source is left alone: its queue does not drain.
        if (!stop && (state == AL_PLAYING || (state == AL_STOPPED && group->mixCount > 0))) Refill(group, state);
        if (pause && state == AL_PLAYING) alSourcePause(group->source);
        // Pause and resume both test the state read before either acted, so one pass carries out
        // at most one of them.
        if (resume && state == AL_PAUSED) Audio_PlaySource(group->source, group->snapshot[0].listenerMask);
        OggThreading::SleepRest(group, loopStart);
    }
    alSourceStop(group->source);
    UnqueueAll(group->source);
    // The streams are closed here, so none is open when the joining thread frees the channels.
    for (int k = 0; k < group->channelCount; ++k)
        if (group->channels[k].state != 0) DropTrack(group, k);
    return nullptr;
}

// The parts of a group record that exist while it is started.
bool MakeParts(OggSyncThread* group, int channelCount)
{
    group->channelCount = channelCount;
    // A count of zero or less gives empty arrays, and loops over the channels do nothing.
    group->channels = new SOggChannel[size_t(channelCount > 0 ? channelCount : 0)];
    group->hasMessages = false;
    group->failed = false;
    group->quit = false;
    group->suspended = false;
    group->block = static_cast<uint8_t*>(malloc(kBlockBytes));
    // The remaining parts are then not made; both callers pass the record to FreeParts.
    if (!group->block) return false;
    // Rounds up to a multiple of 128: address 1000 becomes 1127, and clearing the low seven bits
    // gives 1024.
    uint8_t* first = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(group->block) + 127) & ~uintptr_t(127));
    group->mix[0] = reinterpret_cast<int16_t*>(first);
    group->mix[1] = group->mix[0] + kMixSamples;
    alGenSources(1, &group->source);
    alSourcef(group->source, AL_GAIN, 0.0f);
    alGenBuffers(2, group->buffers);
    group->mixIndex = 0;
    for (int k = 0; k < channelCount; ++k) {
        group->channels[k].Setup(0);
        group->channels[k].sourceIndex = -1;
    }
    group->snapshot = new OggSnapshot[size_t(channelCount > 0 ? channelCount : 0)];
    group->shownTotal.assign(size_t(channelCount > 0 ? channelCount : 0), OV_EINVAL);
    // With this as the length, the overlay's clock modulo length is the clock itself.
    group->shownSyncLength.assign(size_t(channelCount > 0 ? channelCount : 0), INT64_MAX);
    group->soundGain.assign(size_t(channelCount > 0 ? channelCount : 0), 0.0f);
    group->lock = new Mutex("OggMutex");
    return true;
}

// The group's thread must have been joined, or never launched, since it uses all of these parts
// without further checks.
void FreeParts(OggSyncThread* group)
{
    group->FreeChannels();
    // The block is freed through its own pointer; mix[0] may point a little way into it.
    free(group->block);
    group->block = nullptr;
    group->mix[0] = group->mix[1] = nullptr;
    // OpenAL refuses to delete a buffer that is still queued on a source; the thread empties the
    // queue before it returns.
    if (group->buffers[0] || group->buffers[1]) alDeleteBuffers(2, group->buffers);
    group->buffers[0] = group->buffers[1] = 0;
    if (group->source) alDeleteSources(1, &group->source);
    group->source = 0;
}

}  // namespace

// --- The group records --------------------------------------------------------------------------------

OggSyncThread* COggAudio::SyncGroup(int group)
{
    // Null for an id out of range and for the slot of a destroyed group, so callers need only one
    // test.
    return group >= 0 && size_t(group) < m_syncGroups.size() ? m_syncGroups[size_t(group)] : nullptr;
}

bool COggAudio::StartSyncThread(OggSyncThread* group)
{
    // A group gets as many channels as one thread's share: 64 channels over 4 threads give 16.
    const int channelCount = m_threadCount > 0 ? m_channelTotal / m_threadCount : 0;
    // Launch comes second because the thread uses the lock and the arrays from its first pass.
    if (MakeParts(group, channelCount) && Launch(group, OggSyncThread_Main)) {
        group->started = true;
        return true;
    }
    // A null block means the allocation failed and no thread was attempted. This has to be read
    // before FreeParts clears it.
    gMainConsole->Output("Error %d creating ogg thread\n", group->block ? group->thread.creationResult : ENOMEM);
    FreeParts(group);
    return false;
}

int COggAudio::CreateSyncGroup(bool loop)
{
    OggSyncThread* group = new OggSyncThread();
    group->loop = loop;
    // Reuses the first free slot, so the ids of living groups never move: with 0, 1 and 2 in use
    // and 1 destroyed, the next group is 1.
    size_t slot = 0;
    while (slot < m_syncGroups.size() && m_syncGroups[slot]) ++slot;
    if (slot == m_syncGroups.size()) {
        if (m_syncGroups.capacity() == m_syncGroups.size()) m_syncGroups.reserve(m_syncGroups.size() + 8);
        m_syncGroups.push_back(nullptr);
    }
    m_syncGroups[slot] = group;
    group->index = int32_t(slot);
    // The id is returned even if this fails. The record then stays with `started` unset, which the
    // other calls check.
    StartSyncThread(group);
    return int(slot);
}

// Returns the track's slot, -1 for an unusable sound, or 0 when the group has no thread; 0 is also
// the first track's slot.
int COggAudio::AddToSyncGroup(int id, CAudioSound* sound, bool loop, float startSeconds, int listenerMask)
{
    if (!sound) return -1;
    if (sound->streamed && !sound->streamPath) {
        gMainConsole->Output("COggAudio::PlaySound- could not find audio file for sound %s\n",
                             sound->fileName ? sound->fileName : "(null)");
        return -1;
    }
    // A group whose thread did not start has no tracks to add to.
    OggSyncThread* group = SyncGroup(id);
    if (!group || !group->started) return 0;
    // Grows even when the group is full, so loops over the tracks must also stop at channelCount.
    // With 16 channels the seventeenth sound gets slot 16 and is not added.
    const int slot = group->soundCount++;
    if (slot >= group->channelCount) {
        gMainConsole->Output("Too many sounds added to sync group, not adding this one.\n");
        return slot;
    }
    SOggChannel& channel = group->channels[slot];
    // The channel is filled in under the lock, so the thread cannot take a half-written request.
    MutexLock held(*group->lock);
    channel.command = loop ? (OGG_CMD_PLAY | OGG_CMD_LOOP) : OGG_CMD_PLAY;
    if (startSeconds > 0.0f) {
        channel.startPos = startSeconds;
        channel.command |= OGG_CMD_SEEK;
    } else {
        channel.startPos = 0.0f;
    }
    channel.listenerMask = listenerMask;
    channel.pendingSound = sound;
    channel.active = true;
    channel.buffersPlayed = 0;
    group->soundGain[size_t(slot)] = sound->gain;
    return slot;
}

void COggAudio::DestroySyncGroup(int id)
{
    OggSyncThread* group = SyncGroup(id);
    if (!group) return;
    if (group->started) {
        {
            MutexLock held(*group->lock);
            group->quit = true;
        }
        // Joined with the lock released, because the thread needs it to see `quit`.
        Thread_Join(&group->thread);
        // After the join no new messages can arrive, so these are the last.
        group->FlushMessages(false);
        FreeParts(group);
        group->started = false;
    }
    delete group;
    m_syncGroups[size_t(id)] = nullptr;
}

void COggAudio::StartSyncGroup(int id)
{
    OggSyncThread* group = SyncGroup(id);
    if (!group || !group->started) return;
    MutexLock held(*group->lock);
    // An empty group posts nothing and is not marked as playing.
    if (group->soundCount <= 0) return;
    // Gains may have changed since the tracks were added, so they are read again for the first
    // buffer.
    for (int k = 0; k < group->soundCount && k < group->channelCount; ++k)
        if (const CAudioSound* sound = group->channels[k].pendingSound) group->soundGain[size_t(k)] = sound->gain;
    group->startRequest = true;
    group->playing = true;
}

void COggAudio::StopSyncGroup(int id)
{
    OggSyncThread* group = SyncGroup(id);
    if (!group) return;
    // Cleared even for a group without a thread, hence ahead of that check.
    group->playing = false;
    if (!group->started) return;
    MutexLock held(*group->lock);
    group->stopRequest = true;
}

void COggAudio::PauseSyncGroup(int id)
{
    OggSyncThread* group = SyncGroup(id);
    if (!group || !group->started) return;
    MutexLock held(*group->lock);
    // Leaves `playing` set: a paused group still counts as playing.
    group->pauseRequest = true;
}

void COggAudio::ResumeSyncGroup(int id)
{
    OggSyncThread* group = SyncGroup(id);
    if (!group || !group->started) return;
    MutexLock held(*group->lock);
    group->resumeRequest = true;
}

bool COggAudio::IsSyncGroupPlaying(int id)
{
    const OggSyncThread* group = SyncGroup(id);
    // Tells what was last requested, not what the source does: it is set by a start, cleared by a
    // stop, and stays set after the tracks have run out.
    return group && group->playing;
}

namespace {

// The sample rate of a track's sound, read from its stream when unknown;
// 44100 without a sound.
int TrackRate(CAudioSound* sound)
{
    if (!sound) return 44100;
    if (sound->sampleRate <= 0) COggAudio::ReadSoundInfo(sound);
    return sound->sampleRate;
}

}  // namespace

// Gives seconds at the first track's rate, or -1 without a running group. It follows the group
// clock, so it does not wrap when a track starts over.
float COggAudio::GetSyncGroupTrackPos(int id)
{
    OggSyncThread* group = SyncGroup(id);
    if (!group || !group->started) return -1.0f;
    ALint offset = 0;
    alGetSourcei(group->source, AL_SAMPLE_OFFSET, &offset);
    CAudioSound* first = group->soundCount > 0 && group->channelCount > 0 ? group->channels[0].pendingSound : nullptr;
    const int rate = TrackRate(first);
    // A track whose stream cannot be read has no rate to count in.
    if (rate <= 0) return 0.0f;
    return float(double(offset + group->framesDecoded.load(std::memory_order_relaxed)) / double(rate));
}

// --- The debug overlay ------------------------------------------------------------------------------

void COggAudio::SetDebugGroup(int group) { m_debugGroup = group; }

void COggAudio::DrawDebug()
{
    constexpr uint32_t kOutline = 0xff000000u;
    constexpr uint32_t kWhite = 0xffffffffu;
    if (m_debugGroup == -1) return;
    const int count = int(m_syncGroups.size());
    OggSyncThread* group = SyncGroup(m_debugGroup);
    if (!group || !group->started) {
        GR_Debug_Printf(10.0f, 100.0f, kOutline, kWhite, "Audio Sync Count %d", count);
        return;
    }
    const float L = GR_Debug_LineHeight();
    GR_Debug_Printf(10.0f, 100.0f, kOutline, kWhite, "Audio Sync Count %d Debug %d, %d channels, %d fails", count,
                    m_debugGroup, group->soundCount, group->fails.load(std::memory_order_relaxed));

    ALint queued = 0, offset = 0, state = AL_INITIAL;
    alGetSourcei(group->source, AL_BUFFERS_QUEUED, &queued);
    alGetSourcei(group->source, AL_SAMPLE_OFFSET, &offset);
    alGetSourcei(group->source, AL_SOURCE_STATE, &state);
    const CAudioSound* first = group->soundCount > 0 && group->channelCount > 0 ? group->channels[0].pendingSound : nullptr;
    const int c = first ? first->channels : 1;
    float y = 100.0f + 2 * L;
    for (ALint i = 0; i < queued; ++i) {
        GR_Debug_FillRect(10.0f + 105.0f * float(i), y, 100.0f, L, kWhite);
        // A bar of 100 units stands for 8192 samples across all channels: offset 4096 in mono or
        // 2048 in stereo puts the marker at 50.
        if (i == 0) GR_Debug_FillRect(10.0f + float(c) * (100.0f / 8192.0f) * float(offset), y, 1.0f, L, 0xff0000ffu);
    }
    GR_Debug_Printf(10.0f, y, kOutline, kWhite, "%d buffers queued", queued);

    const bool open = state == AL_PLAYING || state == AL_PAUSED || state == AL_STOPPED;
    const int64_t clock = group->framesDecoded.load(std::memory_order_relaxed);
    y = 100.0f + 4 * L;
    for (int k = 0; k < group->soundCount && k < group->channelCount; ++k, y += L) {
        CAudioSound* sound = group->channels[k].pendingSound;
        int64_t total, syncLength;
        {
            // Taken per track and only for the copy, so the drawing does not hold up the mixing
            // thread.
            MutexLock held(*group->lock);
            total = group->shownTotal[size_t(k)];
            syncLength = group->shownSyncLength[size_t(k)];
        }
        uint32_t colour;
        if (state == AL_INITIAL)
            colour = 0xff00ffffu;
        else if (state == AL_PAUSED)
            colour = 0xffff0000u;
        else if (state == AL_STOPPED)
            colour = 0xffff00ffu;
        else
            colour = sound && sound->gain > kAudible ? 0xff00ff00u : 0xff0000ffu;
        const int rate = TrackRate(sound);
        // The total and synclen are both sample counts from ov_pcm_total; the last figure is the
        // clock's place within the track.
        GR_Debug_Printf(10.0f, y, kOutline, colour, "Channel %d : %s : %lld bytes %d channels %d hz synclen %lld (%lld)",
                        k, sound && sound->fileName ? sound->fileName : "NULL", (long long)(open ? total : 0),
                        sound ? sound->channels : 1, rate, (long long)syncLength,
                        (long long)(syncLength > 0 ? clock % syncLength : 0));
    }
}

void Audio_DrawSyncDebug() { g_OggAudio.DrawDebug(); }

// --- Groups without a thread (benchmarks) -----------------------------------------------------------

OggSyncThread* OggSync_MakeDetached(int channelCount, bool loop)
{
    // No thread is launched, so the caller opens and mixes the tracks itself.
    OggSyncThread* group = new OggSyncThread();
    group->loop = loop;
    group->index = 0;
    if (!MakeParts(group, channelCount)) {
        FreeParts(group);
        delete group;
        return nullptr;
    }
    return group;
}

void OggSync_FreeDetached(OggSyncThread* group)
{
    if (!group) return;
    // No thread loop closes these streams, so it is done here, before FreeParts releases the
    // channels that hold them.
    for (int k = 0; k < group->channelCount; ++k)
        if (group->channels[k].state != 0) ov_clear(&group->channels[k].decoder);
    FreeParts(group);
    delete group;
}
