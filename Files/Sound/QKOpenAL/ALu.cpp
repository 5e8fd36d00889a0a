// The mixer: each output block is filled in two passes over the current
// context's sources, each under the context's lock.  The mix adds every
// audible source into a float block (resampling by a fixed-point step, no
// interpolation); the advance then moves every playing source on by the
// block, wraps loops, walks buffer queues and stops finished sources.

#include <atomic>
#include <cstring>

#include "Files/Code/Console.h"
#include "Files/Sound/QKOpenAL/QKOpenAL_Internal.h"
#include "Files/Support/Support_Various.h"
#include "Platform/MemoryManager.h"

namespace {

std::atomic<int64_t> g_lastMixTime{0};
std::atomic<int64_t> g_tickTime{0};

// The block being mixed; grows to the largest block asked for and stays.
// Used only on the output thread.
float* g_scratch = nullptr;
size_t g_scratchBytes = 0;

constexpr uint32_t kFractionBits = 14;
constexpr uint32_t kFractionMask = (1u << kFractionBits) - 1;

typedef void (*MixFunction)(float* out, int count, const ALbuffer* buffer, const ALsource* source,
                            const ALCdevice_struct* device);

// Samples as floats: 8-bit unsigned around 128, 16-bit signed, 32-bit float.
// Loaded byte-wise: the caller's data need not be aligned.
template <class Sample>
float SampleAt(const uint8_t* p);
template <>
float SampleAt<uint8_t>(const uint8_t* p)
{
    return (float(*p) - 128.0f) / 128.0f;
}
template <>
float SampleAt<int16_t>(const uint8_t* p)
{
    int16_t v;
    memcpy(&v, p, sizeof v);
    return float(v) / 32768.0f;
}
template <>
float SampleAt<float>(const uint8_t* p)
{
    float v;
    memcpy(&v, p, sizeof v);
    return v;
}

// Adds one source frame into one output frame with the speaker gains.
template <int Out, int Src>
inline void Route(float* out, const float* in, const float* g)
{
    if constexpr (Src == 1) {
        for (int j = 0; j < Out; ++j) out[j] += in[0] * g[j];
    } else if constexpr (Out == 1) {
        out[0] += in[0] * g[0] + in[1] * g[0];
    } else if constexpr (Out == 2) {
        out[0] += in[0] * g[0];
        out[1] += in[1] * g[1];
    } else {
        float mid = (in[0] + in[1]) / 2.0f;
        out[0] += in[0] * g[0];
        out[1] += in[1] * g[1];
        out[2] += mid * g[2];
        out[3] += mid * g[3];
        out[4] += in[0] * g[4];
        out[5] += in[1] * g[5];
        out[6] += in[0] * g[6];
        out[7] += in[1] * g[7];
    }
}

// A read position that has reached the end of its buffer moves on before a
// sample is read: a looping source wraps within its buffer (however far past
// the end a long step took it), a queued source continues in the next queued
// buffer of the same format.  False when nothing is left to read this block.
bool Reposition(const ALsource* s, const ALbuffer** buffer, uint32_t* pos)
{
    const int32_t format = (*buffer)->format;
    for (;;) {
        uint32_t frames = (*buffer)->frames;
        if (*pos < frames) return true;
        if (s->looping) {
            if (frames == 0) return false;
            *pos %= frames;
            return true;
        }
        if (!s->queueHead) return false;
        *pos -= frames;
        *buffer = (*buffer)->queueNext;
        if (!*buffer || (*buffer)->format != format) return false;
    }
}

template <int Out, class Sample, int Src>
void MixSource(float* out, int count, const ALbuffer* buffer, const ALsource* s, const ALCdevice_struct* device)
{
    constexpr size_t kFrameBytes = sizeof(Sample) * Src;
    const float pitch = Out == 8 ? s->pitch : s->effectivePitch;
    const uint32_t step = QKOpenAL_Step(buffer->frequency, pitch, device->frequency);
    float g[Out];
    for (int j = 0; j < Out; ++j) g[j] = s->speakerGains[j];

    uint32_t pos = s->offset;
    uint32_t frac = s->fraction;
    const uint8_t* data = static_cast<const uint8_t*>(buffer->data);
    uint32_t frames = buffer->frames;
    for (int i = 0; i < count; ++i, out += Out) {
        if (pos >= frames) {
            if (!Reposition(s, &buffer, &pos)) return;
            data = static_cast<const uint8_t*>(buffer->data);
            frames = buffer->frames;
        }
        const uint8_t* frame = data + size_t(pos) * kFrameBytes;
        float in[Src];
        for (int c = 0; c < Src; ++c) in[c] = SampleAt<Sample>(frame + c * sizeof(Sample));
        Route<Out, Src>(out, in, g);
        frac += step;
        pos += frac >> kFractionBits;
        frac &= kFractionMask;
    }
}

// The mix functions by output channels (1..8), bytes per sample (1..7) and
// source channels (1..8); null where there is none.
struct MixTable {
    MixFunction f[9][8][9] = {};

    template <int Out>
    constexpr void Fill()
    {
        f[Out][1][1] = MixSource<Out, uint8_t, 1>;
        f[Out][1][2] = MixSource<Out, uint8_t, 2>;
        f[Out][2][1] = MixSource<Out, int16_t, 1>;
        f[Out][2][2] = MixSource<Out, int16_t, 2>;
        f[Out][4][1] = MixSource<Out, float, 1>;
        f[Out][4][2] = MixSource<Out, float, 2>;
    }
    constexpr MixTable()
    {
        Fill<1>();
        Fill<2>();
        Fill<8>();
    }
};

constexpr MixTable kMixTable;

// A mixed sample clipped to -1 .. 1; not a number gives 0.
inline float FullScale(float v) { return v > 1.0f ? 1.0f : v < -1.0f ? -1.0f : v == v ? v : 0.0f; }

bool HasOutputTable(int channels) { return channels == 1 || channels == 2 || channels == 8; }

bool Audible(const ALsource* s) { return s->state == AL_PLAYING && s->currentBuffer && s->gain > 0.01f; }

// The source has played past the end of its current buffer: a queued source
// moves to the next buffer of its queue (true when there is one); a source
// with no buffer left, or without a queue, stops at offset 0.
bool PassBufferEnd(ALsource* s)
{
    if (s->queueHead) {
        s->currentBuffer = s->currentBuffer->queueNext;
        ++s->buffersProcessed;
        if (s->currentBuffer) return true;
    }
    s->state = AL_STOPPED;
    s->offset = 0;
    return false;
}

}  // namespace

int64_t QKOpenAL_GetLastMixTime() { return g_lastMixTime.load(std::memory_order_relaxed); }
void QKOpenAL_SetLastMixTime(int64_t microseconds) { g_lastMixTime.store(microseconds, std::memory_order_relaxed); }
int64_t QKOpenAL_GetTickTime() { return g_tickTime.load(std::memory_order_relaxed); }
void QKOpenAL_SetTickTime(int64_t microseconds) { g_tickTime.store(microseconds, std::memory_order_relaxed); }

uint32_t QKOpenAL_Step(int32_t bufferRate, float pitch, int32_t outputRate)
{
    float step = float(bufferRate) * pitch / float(outputRate) * 16384.0f;
    if (!(step > 0.0f)) return 0;
    if (step >= 2147483648.0f) return 0x80000000u;
    return uint32_t(step);
}

void QKOpenAL_Mix(ALCdevice_struct* device, float* output, int frames)
{
    QKRenderUse use;
    ALCcontext* context = use.context();
    if (!context || frames <= 0) return;

    const int outChannels = QKOpenAL_FormatChannels(device->format);
    const size_t need = size_t(frames) * size_t(outChannels > 0 ? outChannels : 0) * sizeof(float);
    if (!g_scratch || g_scratchBytes < need) {
        MEM_FREE(g_scratch);
        g_scratch = static_cast<float*>(MEM_ALLOC(need, false));
        g_scratchBytes = g_scratch ? need : 0;
    }
    if (g_scratch) memset(g_scratch, 0, need);

    // Only a source this block places part-way in keeps a count of frames
    // for the advance; a source mixed from the block's start, or not mixed at
    // all, advances by the whole block.
    for (ALsource* s = context->sourceHead; s; s = s->next) s->framesThisBlock = 0;

    if (outChannels < 1 || outChannels > 8 || !HasOutputTable(outChannels)) {
        gMainConsole->Output("No mixing functions for %d destination channels\n", outChannels);
        return;
    }
    if (!g_scratch) return;

    const int64_t lastMix = QKOpenAL_GetLastMixTime();
    for (ALsource* s = context->sourceHead; s; s = s->next) {
        if (!Audible(s) || (s->listenerMask & device->listenerMask) == 0) continue;
        const ALbuffer* buffer = s->currentBuffer;
        // A buffer without frames has nothing to read; the advance moves the
        // source on from it.
        if (buffer->frames == 0) continue;
        const int srcChannels = QKOpenAL_FormatChannels(buffer->format);
        const int srcBytes = QKOpenAL_FormatBytes(buffer->format);

        int start = 0;
        if (s->offset == 0 && lastMix > 0) {
            // A source at the very start of its buffer begins where its play
            // call fell after the last mix, at the buffer's own rate.
            int64_t delay = s->startTime - lastMix;
            if (delay * int64_t(buffer->frequency) >= 1000000) {
                int64_t k = delay * int64_t(buffer->frequency) / 1000000;
                if (k >= frames) {
                    // Its start lies beyond this block: it stays where it is
                    // until a block reaches it, rather than losing a block
                    // unheard.
                    s->framesThisBlock = ALsource::kNotStartedThisBlock;
                    continue;
                }
                start = int(k);
                s->framesThisBlock = frames - start;
            }
        }

        if (srcChannels == 1)
            QKOpenAL_ComputePositionalGains(s, context, device);
        else
            QKOpenAL_ComputeFlatGains(s, context, device);

        if (srcBytes < 1 || srcBytes > 7 || !kMixTable.f[outChannels][srcBytes][1]) {
            gMainConsole->Output("no mixing function for %d source bytes\n", srcBytes);
            continue;
        }
        MixFunction mix = srcChannels >= 1 && srcChannels <= 8 ? kMixTable.f[outChannels][srcBytes][srcChannels] : nullptr;
        if (!mix) {
            gMainConsole->Output("no mixing function for %d source channels\n", srcChannels);
            continue;
        }
        mix(g_scratch + size_t(start) * outChannels, frames - start, buffer, s, device);
    }

    // The block reaches the device within full scale: sources that add up
    // beyond it, or gains above 1, are clipped here rather than handed on as
    // values no output can play, and a sample that is not a number is
    // silence.
    const size_t samples = need / sizeof(float);
    for (size_t i = 0; i < samples; ++i) output[i] = FullScale(g_scratch[i]);
    QKOpenAL_SetLastMixTime(Clock_Now());
}

void QKOpenAL_Advance(ALCdevice_struct* device, int frames)
{
    QKRenderUse use;
    ALCcontext* context = use.context();
    if (!context || frames <= 0) return;

    for (ALsource* s = context->sourceHead; s; s = s->next) {
        // Heard or not (the listener mask is not asked), a playing source
        // moves on.
        if (!Audible(s)) continue;
        if (s->currentBuffer->frames == 0) {
            // Nothing was mixed from a buffer without frames: the source
            // passes over it (and any like it) without using up the block.
            bool more = PassBufferEnd(s);
            while (more && s->currentBuffer->frames == 0) more = PassBufferEnd(s);
            continue;
        }
        uint32_t n = s->framesThisBlock > 0                                 ? uint32_t(s->framesThisBlock)
                     : s->framesThisBlock == ALsource::kNotStartedThisBlock ? 0
                                                                            : uint32_t(frames);
        uint32_t step = QKOpenAL_Step(s->currentBuffer->frequency, s->pitch, device->frequency);
        uint64_t t = uint64_t(n) * step + s->fraction;
        uint64_t pos = uint64_t(s->offset) + (t >> kFractionBits);
        s->fraction = uint32_t(t & kFractionMask);

        while (pos >= s->currentBuffer->frames) {
            uint32_t ended = s->currentBuffer->frames;
            if (s->looping && ended > 0) {
                pos %= ended;  // however many times a long step went round
                break;
            }
            pos -= ended;
            if (!PassBufferEnd(s)) {
                pos = 0;
                break;
            }
        }
        s->offset = uint32_t(pos);
    }
}
