/*
 * Synthesises the game's sounds as 16-bit mono PCM WAV images at 22050 Hz from a voice name and an
 * index. Names that begin with "music" go to Music, which builds a looping pad, bass, lead and
 * drum pattern whose key, progression and melody come from the index. Other names look up a fixed
 * effect recipe, stored with its own length in seconds, in a map that is built once. Every recipe
 * adds Notes and filtered noise bursts into one float Track; for music, samples that run past the
 * end wrap round to the start. SynthVoice sizes the Track, runs the recipe, fades an effect's
 * tail, then saturates each sample and writes the RIFF header and data.
 */
#include "tools/mkassets/Sound.h"

#include <algorithm>
#include <functional>
#include <map>

#include "tools/mkassets/Canvas.h"

namespace placeholders {
namespace {

using art::Clamp01;
using art::Exp;
using art::Hash;
using art::kPi;
using art::Sin;

// Every time in seconds becomes a sample position by multiplying by this, and the WAV header
// states the same rate. Changing it keeps durations the same and changes only the sample count.
constexpr int kRate = 22050;

// A buffer of float samples that notes are added into; music wraps around
// its end so that the loop has no seam.
struct Track {
    std::vector<float> s;
    bool wrap = false;
    void Add(std::size_t i, float v)
    {
        // A sample past the end is dropped for an effect. For music it wraps, so a note still
        // sounding at the loop's end carries on at its start.
        if (i >= s.size()) {
            if (!wrap) return;
            i %= s.size();
        }
        s[i] += v;
    }
};

// Equal-tempered pitch: Exp(x·0.693…) is 2 to the power x, so note 69 gives 440 Hz and note 81,
// twelve steps up, gives 880 Hz.
float Midi(float note) { return 440.f * Exp((note - 69.f) / 12.f * 0.69314718f); }

// Oscillators of a phase in cycles.
float Frac(float v) { return v - float(int(v)); }
float OscSine(float ph) { return Sin(2 * kPi * ph); }
// At phase fraction 0 this gives -1, at 0.25 it gives 0, at 0.5 it peaks at 1 and at 0.75 it is
// back at 0. Frac truncates toward zero, which equals the fractional part only for non-negative
// phases.
float OscTri(float ph)
{
    const float f = Frac(ph);
    return f < 0.5f ? 4 * f - 1 : 3 - 4 * f;
}
// `duty` is the fraction of each cycle spent at +0.7, so 0.25 gives a narrow pulse and 0.5 an even
// square.
float OscSquare(float ph, float duty = 0.5f) { return Frac(ph) < duty ? 0.7f : -0.7f; }
float OscSaw(float ph) { return 2 * Frac(ph) - 1; }

// White noise from a counter, the same on every machine.
float Noise(std::uint32_t i, int seed) { return Hash(int(i), 77, seed) * 2 - 1; }

// Bell sums sines at 1, 2.76 and 5.4 times the pitch, partials that are not whole multiples of it.
enum class Wave { Sine, Tri, Square, Saw, Bell };

// The recipes fill Notes by position, so the field order (start, length, f0, f1, gain, attack,
// decay, wave, vibrato, duty) is part of every recipe call. Reordering the fields changes all of
// them.
struct Note {
    float start = 0, length = 0.1f;  // seconds
    float f0 = 440, f1 = 440;        // pitch glides from f0 to f1 (exponentially)
    float gain = 0.5f;
    float attack = 0.004f, decay = 8;  // decay: e-folds per second after the attack
    Wave wave = Wave::Sine;
    float vibrato = 0;  // depth in semitones at 6 Hz
    float duty = 0.5f;
};

// Renders one note sample by sample into the track from start·kRate, with an exponential pitch
// glide, optional vibrato, the chosen wave and an attack-then-decay envelope.
void Play(Track& t, const Note& n)
{
    // Both values truncate, so a 0.14 s note covers 3087 samples.
    const std::size_t start = std::size_t(n.start * kRate), count = std::size_t(n.length * kRate);
    float phase = 0;
    // ln of the glide's ratio, through its power of two and a series.
    float lnRatio = 0;
    {
        // Halving or doubling brings the ratio into 0.5..2 while e counts the octaves; ln r then
        // comes from the odd series of 2·atanh((r-1)/(r+1)). For 1500 to 240 Hz, r = 0.16 becomes
        // 1.28 with e = -3, and 0.2469 - 3·0.6931 = -1.8326, which is ln 0.16. Both pitches must
        // be positive.
        float r = n.f1 / n.f0, e = 0;
        while (r > 2) r /= 2, e += 1;
        while (r < 0.5f) r *= 2, e -= 1;
        const float y = (r - 1) / (r + 1), y2 = y * y;
        lnRatio = 2 * y * (1 + y2 / 3 + y2 * y2 / 5 + y2 * y2 * y2 / 7) + e * 0.69314718f;
    }
    for (std::size_t i = 0; i < count; ++i) {
        // k runs from 0 up toward 1 without reaching it, so the glide comes closest to f1 on the
        // note's last sample.
        const float time = float(i) / kRate, k = float(i) / float(std::max<std::size_t>(1, count));
        // This is f0·(f1/f0)^k, so equal steps in k are equal musical intervals.
        float f = n.f0 * Exp(k * lnRatio);
        // 0.0578 is ln 2 / 12, the first-order relative change of one semitone. A depth of 1
        // therefore swings the pitch about a semitone either way, six times a second.
        if (n.vibrato > 0) f *= 1 + n.vibrato * 0.0578f * Sin(2 * kPi * 6 * time);
        // Phase is accumulated rather than computed as f·time, so a changing pitch never makes the
        // wave jump.
        phase += f / kRate;
        float v = 0;
        switch (n.wave) {
        case Wave::Sine: v = OscSine(phase); break;
        case Wave::Tri: v = OscTri(phase); break;
        case Wave::Square: v = OscSquare(phase, n.duty); break;
        case Wave::Saw: v = OscSaw(phase) * 0.6f; break;
        // The three partials can add up to 1.75; the factor 0.55 brings that peak under 1.
        case Wave::Bell: v = OscSine(phase) + 0.5f * OscSine(phase * 2.76f) + 0.25f * OscSine(phase * 5.4f); v *= 0.55f; break;
        }
        // The envelope rises linearly over `attack`, then falls by one e-fold per 1/decay seconds,
        // and is multiplied by a 10 ms ramp down to zero at the note's end. With the shot's decay
        // of 14, the level 0.1 s in is exp(-0.098·14), about 0.25.
        const float env = (time < n.attack ? time / n.attack : Exp(-(time - n.attack) * n.decay)) *
                          Clamp01((n.length - time) / 0.01f);  // no click at the end
        t.Add(start + i, v * env * n.gain);
    }
}

// Noise through a one-pole low-pass whose cut-off glides from c0 to c1 (0..1).
void PlayNoise(Track& t, float start, float length, float gain, float c0, float c1, float decay, int seed,
               float attack = 0.002f)
{
    const std::size_t s0 = std::size_t(start * kRate), count = std::size_t(length * kRate);
    // Two one-pole low-passes in series. A cut-off of 1 passes the noise through unchanged;
    // smaller values darken it and lower its level.
    float lp = 0, lp2 = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const float time = float(i) / kRate, k = float(i) / float(std::max<std::size_t>(1, count));
        const float cut = c0 + (c1 - c0) * k;
        // The noise depends only on the sample counter and the seed, so bursts with the same seed
        // are identical and different seeds give different bursts.
        lp += (Noise(std::uint32_t(i), seed) - lp) * cut;
        lp2 += (lp - lp2) * cut;
        const float env = (time < attack ? time / attack : Exp(-(time - attack) * decay)) * Clamp01((length - time) / 0.01f);
        t.Add(s0 + i, lp2 * env * gain * 1.6f);
    }
}

// ------------------------------------------------------------------ effects ---

using Recipe = std::function<void(Track&, int index, float length)>;

// Gives a per-index factor around 1. A Hash of 0.5 gives exactly 1, and each 0.1 of Hash moves the
// factor by 0.2·spread; with spread 0.05, a Hash of 0.7 gives 1.02.
float Vary(int index, int salt, float spread) { return 1 + spread * (Hash(index, salt, 5) * 2 - 1); }

// Built on the first call and kept afterwards. Every recipe here ignores its length argument and
// places notes at fixed times, so the buffer SynthVoice sizes decides where notes get cut off.
const std::map<std::string, std::pair<float, Recipe>>& Effects()
{
    // Each voice: its own length in seconds and its recipe.
    static const std::map<std::string, std::pair<float, Recipe>> voices = {
        {"shot", {0.16f, [](Track& t, int i, float) {
             // A square wave with a 0.3 duty sweeps down from about 1500 Hz to 240 Hz, over a
             // short noise burst seeded by the index.
             Play(t, {0, 0.14f, 1500 * Vary(i, 1, 0.05f), 240, 0.35f, 0.002f, 14, Wave::Square, 0, 0.3f});
             PlayNoise(t, 0, 0.05f, 0.3f, 0.6f, 0.2f, 60, i);
         }}},
        {"hit", {0.2f, [](Track& t, int i, float) {
             PlayNoise(t, 0, 0.18f, 0.6f, 0.5f, 0.08f, 22, i);
             Play(t, {0, 0.18f, 180, 60, 0.5f, 0.002f, 18});
         }}},
        {"bounce", {0.18f, [](Track& t, int i, float) {
             Play(t, {0, 0.16f, 320 * Vary(i, 1, 0.1f), 720, 0.4f, 0.002f, 16, Wave::Tri, 0.8f});
         }}},
        {"bump", {0.14f, [](Track& t, int i, float) {
             Play(t, {0, 0.12f, 130 * Vary(i, 1, 0.1f), 70, 0.55f, 0.002f, 25});
             PlayNoise(t, 0, 0.05f, 0.25f, 0.3f, 0.1f, 60, i);
         }}},
        {"shield_up", {0.45f, [](Track& t, int, float) {
             // Three triangle glides, four semitones apart, start 40 ms after one another and each
             // rises four semitones.
             for (int k = 0; k < 3; ++k) Play(t, {0.04f * float(k), 0.4f, Midi(72 + float(k) * 4), Midi(76 + float(k) * 4), 0.18f, 0.02f, 5, Wave::Tri, 0.3f});
         }}},
        {"shield_break", {0.5f, [](Track& t, int i, float) {
             PlayNoise(t, 0, 0.35f, 0.35f, 0.95f, 0.6f, 9, i);
             for (int k = 0; k < 6; ++k) {
                 // Six bell notes whose pitches come from Hash of the note number and index. Each
                 // glides down by a tenth and starts at a slightly scattered time.
                 const float f = 2000 + 2500 * Hash(k, i, 9);
                 Play(t, {0.01f * float(k) + 0.02f * Hash(k, 2, i), 0.3f, f, f * 0.9f, 0.1f, 0.001f, 12, Wave::Bell});
             }
         }}},
        {"death", {0.6f, [](Track& t, int i, float) {
             Play(t, {0, 0.55f, 700 * Vary(i, 1, 0.05f), 70, 0.3f, 0.004f, 4, Wave::Square, 0, 0.4f});
             PlayNoise(t, 0, 0.4f, 0.45f, 0.4f, 0.05f, 8, i);
         }}},
        {"fall", {0.7f, [](Track& t, int, float) {
             Play(t, {0, 0.7f, 1100, 140, 0.3f, 0.01f, 2.5f, Wave::Sine, 0.4f});
         }}},
        {"coin", {0.2f, [](Track& t, int i, float) {
             // The base note moves two semitones with each step of index % 4, so neighbouring coin
             // sounds differ. The second note is five semitones higher and overlaps the first by
             // 20 ms.
             const float base = 83 + float(i % 4) * 2;
             Play(t, {0, 0.08f, Midi(base), Midi(base), 0.25f, 0.001f, 20, Wave::Square, 0, 0.25f});
             Play(t, {0.06f, 0.14f, Midi(base + 5), Midi(base + 5), 0.25f, 0.001f, 14, Wave::Square, 0, 0.25f});
         }}},
        {"gem", {0.45f, [](Track& t, int i, float) {
             const float base = 79 + float(i % 3);
             // Plays base, base+4 and base+7 (the k == 2 term lowers 8 to 7), an arpeggio with
             // notes 60 ms apart.
             for (int k = 0; k < 3; ++k) Play(t, {0.06f * float(k), 0.35f, Midi(base + float(k) * 4 - (k == 2 ? 1 : 0)), Midi(base + float(k) * 4 - (k == 2 ? 1 : 0)), 0.22f, 0.001f, 7, Wave::Bell});
         }}},
        {"fanfare", {0.9f, [](Track& t, int, float) {
             const float notes[] = {72, 76, 79, 84};
             // The first three notes are short. The fourth is held 0.7 s with slower decay and
             // vibrato, over a triangle bass that starts at 0.27 s.
             for (int k = 0; k < 4; ++k)
                 Play(t, {0.09f * float(k), k == 3 ? 0.7f : 0.12f, Midi(notes[k]), Midi(notes[k]), 0.2f, 0.005f, k == 3 ? 2.5f : 6.f, Wave::Square, k == 3 ? 0.25f : 0.f, 0.35f});
             Play(t, {0.27f, 0.6f, Midi(48), Midi(48), 0.3f, 0.01f, 3, Wave::Tri});
         }}},
        {"beep", {0.16f, [](Track& t, int, float) {
             Play(t, {0, 0.14f, 880, 880, 0.3f, 0.003f, 6, Wave::Square, 0, 0.5f});
         }}},
        {"go", {0.5f, [](Track& t, int, float) {
             for (float n : {76.f, 79.f, 84.f}) Play(t, {0, 0.45f, Midi(n), Midi(n), 0.16f, 0.003f, 4, Wave::Square, 0, 0.5f});
             PlayNoise(t, 0, 0.3f, 0.15f, 0.9f, 0.3f, 10, 3);
         }}},
        {"move", {0.06f, [](Track& t, int i, float) {
             Play(t, {0, 0.05f, 660 * Vary(i, 1, 0.05f), 700, 0.25f, 0.002f, 40, Wave::Tri});
         }}},
        {"confirm", {0.2f, [](Track& t, int, float) {
             Play(t, {0, 0.07f, 660, 660, 0.25f, 0.002f, 15, Wave::Square, 0, 0.3f});
             Play(t, {0.07f, 0.12f, 990, 990, 0.25f, 0.002f, 12, Wave::Square, 0, 0.3f});
         }}},
        {"back", {0.2f, [](Track& t, int, float) {
             Play(t, {0, 0.07f, 660, 660, 0.25f, 0.002f, 15, Wave::Square, 0, 0.3f});
             Play(t, {0.07f, 0.12f, 440, 440, 0.25f, 0.002f, 12, Wave::Square, 0, 0.3f});
         }}},
        {"warning", {0.8f, [](Track& t, int i, float) {
             // Odd steps play 660 Hz and even steps 880 Hz. The multiplication belongs to the else
             // branch, so only the 880 Hz start is varied by the index, and it glides to a plain
             // 880.
             for (int k = 0; k < 4; ++k) Play(t, {0.2f * float(k), 0.18f, (k % 2) ? 660.f : 880.f * Vary(i, 1, 0.02f), (k % 2) ? 660.f : 880.f, 0.22f, 0.005f, 3, Wave::Square});
         }}},
        {"tick", {0.05f, [](Track& t, int i, float) {
             Play(t, {0, 0.045f, 1300 * Vary(i, 1, 0.05f), 1100, 0.3f, 0.001f, 60, Wave::Sine});
             PlayNoise(t, 0, 0.01f, 0.2f, 0.9f, 0.9f, 200, i);
         }}},
        {"point", {0.3f, [](Track& t, int, float) {
             Play(t, {0, 0.25f, Midi(84), Midi(84), 0.25f, 0.001f, 9, Wave::Bell});
             Play(t, {0.05f, 0.25f, Midi(91), Midi(91), 0.2f, 0.001f, 9, Wave::Bell});
         }}},
        {"swish", {0.14f, [](Track& t, int i, float) { PlayNoise(t, 0, 0.13f, 0.3f, 0.1f, 0.5f, 10, i, 0.04f); }}},
        {"piston_up", {0.35f, [](Track& t, int i, float) {
             PlayNoise(t, 0, 0.3f, 0.25f, 0.5f, 0.2f, 6, i, 0.02f);
             Play(t, {0.25f, 0.1f, 140, 90, 0.4f, 0.002f, 30, Wave::Square});
         }}},
        {"piston_down", {0.35f, [](Track& t, int i, float) {
             PlayNoise(t, 0, 0.3f, 0.25f, 0.2f, 0.5f, 6, i, 0.02f);
             Play(t, {0.25f, 0.1f, 110, 60, 0.4f, 0.002f, 30, Wave::Square});
         }}},
        {"ring", {0.9f, [](Track& t, int, float) {
             Play(t, {0, 0.9f, 110, 108, 0.4f, 0.01f, 3, Wave::Bell});
         }}},
        {"impact", {0.7f, [](Track& t, int i, float) {
             PlayNoise(t, 0, 0.6f, 0.6f, 0.3f, 0.02f, 5, i);
             Play(t, {0, 0.6f, 90, 40, 0.55f, 0.003f, 5});
         }}},
        {"stinger", {1.2f, [](Track& t, int, float) {
             for (float n : {60.f, 67.f, 72.f, 76.f}) Play(t, {0, 1.15f, Midi(n), Midi(n), 0.12f, 0.25f, 1.5f, Wave::Saw, 0.1f});
         }}},
        {"quit", {0.6f, [](Track& t, int, float) {
             const float notes[] = {72, 67, 64, 60};
             for (int k = 0; k < 4; ++k) Play(t, {0.1f * float(k), 0.2f, Midi(notes[k]), Midi(notes[k]), 0.2f, 0.003f, 8, Wave::Tri});
         }}},
        {"jingle", {0.5f, [](Track& t, int, float) {
             for (int k = 0; k < 5; ++k) Play(t, {0.08f * float(k), 0.15f, Midi(88 + float(k % 2) * 3), Midi(88 + float(k % 2) * 3), 0.15f, 0.001f, 12, Wave::Bell});
         }}},
        {"unlock", {0.7f, [](Track& t, int, float) {
             const float notes[] = {67, 72, 76, 79, 84};
             for (int k = 0; k < 5; ++k) Play(t, {0.07f * float(k), 0.4f, Midi(notes[k]), Midi(notes[k]), 0.18f, 0.001f, 5, Wave::Bell});
         }}},
        {"join", {0.25f, [](Track& t, int i, float) {
             // A triangle glide up an octave, from an index-varied note 67 to note 79.
             Play(t, {0, 0.22f, Midi(67) * Vary(i, 1, 0.02f), Midi(79), 0.25f, 0.003f, 8, Wave::Tri, 0.2f});
         }}},
        {"switch", {0.08f, [](Track& t, int i, float) {
             Play(t, {0, 0.07f, 900 * Vary(i, 1, 0.05f), 1200, 0.22f, 0.001f, 35, Wave::Square, 0, 0.25f});
         }}},
    };
    return voices;
}

// -------------------------------------------------------------------- music ---

struct Style {
    // The key's root as a MIDI note; Degree adds octaves and scale steps to it.
    float root;           // midi note of the key
    const int* scale;     // semitone steps of the scale
    int scaleSize;
    bool drums;
    Wave lead;
    float padGain, leadGain;
};

const int kMinor[] = {0, 2, 3, 5, 7, 8, 10};
const int kDorian[] = {0, 2, 3, 5, 7, 9, 10};
const int kMajor[] = {0, 2, 4, 5, 7, 9, 11};
const int kPent[] = {0, 3, 5, 7, 10};

// Maps any integer scale degree, including negative ones, to a MIDI note. Degrees wrap round the
// scale, and each full wrap adds or removes an octave.
float Degree(const Style& st, int degree)
{
    const int n = st.scaleSize;
    // This is floor division, because C++ division truncates toward zero. With root 45 in minor,
    // degree 9 gives octave 1, step 2 and note 60, while degree -1 gives octave -1, step 6 and
    // note 43.
    int octave = degree >= 0 ? degree / n : -((-degree + n - 1) / n);
    const int step = degree - octave * n;
    return st.root + float(octave * 12 + st.scale[step]);
}

// A loop of four (or eight) bars: a pad on a chord progression, a bass, an
// arpeggiated lead made from the index's own melody, and drums.
void Music(Track& t, const std::string& voice, int index, float length)
{
    // Any other voice starting with "music" keeps this style: root 45, 47, 49, 51 or 53 by index %
    // 5, the minor scale, drums and a square lead.
    Style st{45 + float(index % 5) * 2, kMinor, 7, true, Wave::Square, 0.07f, 0.08f};
    if (voice == "music_menu") st = {48, kDorian, 7, true, Wave::Tri, 0.08f, 0.09f};
    if (voice == "music_intro") st = {50, kMajor, 7, false, Wave::Bell, 0.09f, 0.08f};
    if (voice == "music_ambient") st = {43, kPent, 5, false, Wave::Bell, 0.1f, 0.05f};
    if (voice == "music_warning") st = {45, kMinor, 7, true, Wave::Square, 0.06f, 0.1f};
    // Loops of 12 s or more get eight bars, so a 16 s loop has 2 s bars and 0.5 s beats.
    const int bars = length >= 12 ? 8 : 4;
    const float bar = length / float(bars), beat = bar / 4;
    // Chords are written as scale degrees. index % 4 picks a progression, and eight-bar loops play
    // it twice.
    static const int progressions[][4] = {{0, 5, 3, 4}, {0, 3, 4, 0}, {0, 6, 5, 4}, {0, 4, 5, 3}};
    const int* prog = progressions[index % 4];
    for (int b = 0; b < bars; ++b) {
        const int chord = prog[b % 4];
        const float t0 = float(b) * bar;
        // Pad: the chord's three notes held over the bar, soft attack.
        for (int k = 0; k < 3; ++k) {
            // Stacks every other scale degree from the chord's root, an octave above the key.
            const float n = Degree(st, chord + 2 * k) + 12;
            // Each pad note lasts 0.3 s past its bar and overlaps the next chord. On the last bar
            // that overhang wraps onto the loop's start.
            Play(t, {t0, bar + 0.3f, Midi(n), Midi(n), st.padGain, bar * 0.3f, 0.8f, Wave::Saw, 0.08f});
        }
        // Bass on the beats.
        for (int q = 0; q < 4; ++q) {
            // The bass plays an octave below the chord root on each beat. On the fourth beat it
            // goes a fifth (7 semitones) higher, except in the ambient style.
            const float n = Degree(st, chord) - 12 + ((q == 3 && voice != "music_ambient") ? 7.f : 0.f);
            // The ambient style plays bass only on the first and third beats.
            if (voice == "music_ambient" && q % 2) continue;
            Play(t, {t0 + float(q) * beat, beat * 0.9f, Midi(n), Midi(n), 0.22f, 0.01f, 3, Wave::Tri});
        }
        // Lead: eighth notes from the chord's scale, a melody seeded by the index.
        const int per = voice == "music_ambient" ? 4 : 8;
        for (int e = 0; e < per; ++e) {
            // A step whose Hash is below 0.25 is a rest.
            if (Hash(b * 16 + e, index, 31) < 0.25f) continue;
            // The note is offset from the chord root by int(Hash·7) - 1. Its key uses b % 4, so
            // the second half of an eight-bar loop repeats the first half's pitches, while the
            // rest test above uses b, so the rests fall differently.
            const int deg = chord + int(Hash(b % 4 * 16 + e, index, 37) * 7) - 1;
            const float n = Degree(st, deg) + 24;
            const float start = t0 + float(e) * bar / float(per);
            Play(t, {start, bar / float(per) * 0.95f, Midi(n), Midi(n), st.leadGain, 0.004f, 6, st.lead, 0, 0.3f});
        }
        // Drums: kick on 1 and 3, a snare of noise on 2 and 4, hats on eighths.
        if (st.drums)
            for (int q = 0; q < 4; ++q) {
                const float at = t0 + float(q) * beat;
                // The kick is a sine falling from 140 to 45 Hz on beats 1 and 3. Beats 2 and 4 get
                // a noise snare seeded by bar and beat.
                if (q % 2 == 0) Play(t, {at, 0.2f, 140, 45, 0.45f, 0.001f, 14});
                else PlayNoise(t, at, 0.15f, 0.22f, 0.5f, 0.3f, 18, b * 4 + q);
                // Hats play on each beat and the offbeat after it. Their seeds start at 900, apart
                // from the snare's seeds.
                PlayNoise(t, at, 0.04f, 0.08f, 0.95f, 0.95f, 80, 900 + b * 8 + q * 2);
                PlayNoise(t, at + beat / 2, 0.04f, 0.06f, 0.95f, 0.95f, 80, 901 + b * 8 + q * 2);
            }
    }
}

// Writes the low `bytes` bytes of v, least significant first.
void PutLE(std::vector<std::uint8_t>& out, std::uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i) out.push_back(std::uint8_t(v >> (8 * i)));
}

// Copies the characters without the terminating zero, so "WAVEfmt " writes two tags in one call.
void PutTag(std::vector<std::uint8_t>& out, const char* tag)
{
    for (const char* c = tag; *c; ++c) out.push_back(std::uint8_t(*c));
}

}  // namespace

// Any effect name counts as a voice, and so does any name beginning with "music"; rfind at
// position 0 is a prefix test.
bool IsVoice(const std::string& voice) { return Effects().count(voice) || voice.rfind("music", 0) == 0; }

std::vector<std::uint8_t> SynthVoice(const std::string& voice, int index, bool music, int tenths)
{
    Track t;
    const bool isMusic = voice.rfind("music", 0) == 0;
    // Without tenths the length defaults to 0.3 s. A music voice keeps that; an effect may replace
    // it on the next line.
    float length = tenths > 0 ? float(tenths) / 10 : 0.3f;
    auto it = Effects().find(voice);
    // An effect keeps its own length unless the sound is music and tenths is set. An unknown voice
    // gives silence of the default or given length.
    if (!isMusic && it != Effects().end() && (tenths <= 0 || !music)) length = it->second.first;
    // The buffer is zero-filled at its final length before the recipe runs, because Add never
    // grows it.
    t.s.assign(std::size_t(length * kRate), 0.f);
    t.wrap = isMusic;
    if (isMusic)
        Music(t, voice, index, length);
    else if (it != Effects().end())
        it->second.second(t, index, length);
    // An effect ends in silence, whatever its notes still held (no click).
    if (!isMusic) {
        // kRate / 200 is 110 samples, about 5 ms, scaled down linearly so that the very last
        // sample becomes 0. Music is skipped so the loop seam stays continuous.
        const std::size_t fade = std::min<std::size_t>(t.s.size(), kRate / 200);
        for (std::size_t i = 0; i < fade; ++i) t.s[t.s.size() - 1 - i] *= float(i) / float(fade);
    }
    // Soft limiting into 16 bits.
    std::vector<std::uint8_t> out;
    const std::uint32_t count = std::uint32_t(t.s.size()), dataBytes = count * 2;
    out.reserve(44 + dataBytes);
    PutTag(out, "RIFF");
    // The RIFF size excludes the 8 bytes of its own header: 44 - 8 = 36, plus the data.
    PutLE(out, 36 + dataBytes, 4);
    PutTag(out, "WAVEfmt ");
    // The PCM format chunk: 16 bytes long, format 1, one channel, the sample rate, rate·2 bytes a
    // second, 2-byte blocks and 16 bits.
    PutLE(out, 16, 4);
    PutLE(out, 1, 2);
    PutLE(out, 1, 2);
    PutLE(out, kRate, 4);
    PutLE(out, kRate * 2, 4);
    PutLE(out, 2, 2);
    PutLE(out, 16, 2);
    PutTag(out, "data");
    PutLE(out, dataBytes, 4);
    for (float v : t.s) {
        // x = v / (1 + 0.35|v|), so 1 becomes 0.741, which is 22222 after scaling. x keeps rising
        // toward 2.86, so the clamp takes over once |v| passes about 1.77.
        const float x = v / (1 + (v < 0 ? -v : v) * 0.35f);  // gentle saturation instead of clipping
        const int sample = std::clamp(int(x * 30000), -32767, 32767);
        // Going through int16_t to uint16_t keeps the two's-complement bits that PutLE writes low
        // byte first.
        PutLE(out, std::uint16_t(std::int16_t(sample)), 2);
    }
    return out;
}

}  // namespace placeholders
