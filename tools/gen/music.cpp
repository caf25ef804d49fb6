/*
 * Synthesizes eight instruments as 8-bit samples, composes seven 64-row patterns and passes both
 * to EncodeMod; it also renders a short impact sound as a 16-bit WAV. Pitched instruments are
 * summed from band-limited harmonics at a fixed number of samples per cycle, and drums are built
 * from sine sweeps and deterministic noise at the C-3 playback rate. Each pattern builder fills a
 * fresh Composer whose calls write cells directly, so a later write to the same cell replaces an
 * earlier one and call order matters. The Instrument numbers match the positions of the samples in
 * ThemeModule's list.
 */
#include "music.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "modwrite.h"

namespace gen {

namespace {

constexpr double kTwoPi = 6.283185307179586;
// Playback rate of a sample at C-3 (period 214): drums are made for it.
constexpr double kDrumRate = 7093789.2 / (2 * 214);

class Noise {
public:
    // A 32-bit linear congruential step; bits 8..23 map to -1 up to just under 1. Every instance
    // starts from the same state, so each drum and the WAV come out identical on every run.
    double Next() {
        state_ = state_ * 1103515245u + 12345u;
        return double((state_ >> 8) & 0xFFFF) / 32768.0 - 1.0;
    }

private:
    uint32_t state_ = 0x2B5D1u;
};

// Scales to 8-bit with the peak at `peak` and an even length.
std::vector<int8_t> ToBytes(const std::vector<double>& wave, double peak = 124) {
    // Starting above zero means an all-zero wave yields zeros rather than dividing by zero.
    double max = 1e-9;
    for (double v : wave) max = std::max(max, std::fabs(v));
    std::vector<int8_t> out;
    for (double v : wave) out.push_back(int8_t(std::lround(std::clamp(v / max * peak, -127.0, 127.0))));
    // Module lengths are stored in two-byte words, so an odd length gets one zero byte appended.
    if (out.size() % 2) out.push_back(0);
    return out;
}

// Band-limited additive tone: harmonic k has amplitude amp(k, t) at phase k * phase(t).
double Additive(double phase, int harmonics, const std::function<double(int)>& amp) {
    double sum = 0;
    // With 64 samples per cycle, harmonics must stay below 32 to avoid aliasing; every caller
    // keeps harmonics under half its cycle length.
    for (int k = 1; k <= harmonics; ++k) sum += amp(k) * std::sin(kTwoPi * k * phase);
    return sum;
}

// Fourth-order rolloff: gain 0.5 at k equal to cutoff and about 0.06 at twice the cutoff.
double Lowpass(int k, double cutoff) { return 1.0 / (1.0 + std::pow(double(k) / cutoff, 4)); }

// Bass: a saw with a closing filter, 64 samples per cycle; the tail loops.
ModSample Bass() {
    // 2048 attack samples, then 256 samples (four whole cycles) that loop. Filter and envelope
    // stop changing after the attack and 2048 is 32 whole cycles, so the loop joins without a
    // step.
    const int cycle = 64, attack = 2048, loop = cycle * 4;
    std::vector<double> w;
    for (int i = 0; i < attack + loop; ++i) {
        double t = std::min(i, attack) / double(attack);
        // Cutoff falls from harmonic 12.5 to about 2.6 over the attack.
        double cutoff = 2.5 + 10 * std::exp(-t * 5);
        double env = std::min(1.0, i / 24.0) * (0.55 + 0.45 * std::exp(-t * 4));
        w.push_back(env * Additive(double(i) / cycle, 24, [&](int k) { return Lowpass(k, cutoff) / k; }));
    }
    return {"bass", ToBytes(w), 48, attack, loop};
}

// Pluck: square and saw with a fast decay, 64 samples per cycle, no loop.
ModSample Pluck() {
    const int cycle = 64, length = 6000;
    std::vector<double> w;
    for (int i = 0; i < length; ++i) {
        double t = double(i) / length;
        double cutoff = 3 + 14 * std::exp(-t * 10);
        // A 16-sample fade-in, then exponential decay times a linear ramp that brings the tail
        // close to zero at the last sample.
        double env = std::min(1.0, i / 16.0) * std::exp(-t * 6) * (1 - t);
        w.push_back(env * Additive(double(i) / cycle, 28,
                                   [&](int k) { return Lowpass(k, cutoff) * ((k % 2 ? 0.7 : 0.25) / k); }));
    }
    return {"pluck", ToBytes(w), 34, 0, 0};
}

// Lead: saw and square with a gentle vibrato that repeats exactly over the loop.
ModSample Lead() {
    // The first 2048 samples fade in and drop to 0.8; the second vibrato period, held at 0.8, is
    // the loop.
    const int cycle = 32, period = 2048;  // one vibrato period = 64 cycles
    const double depth = 0.006;
    std::vector<double> w;
    for (int i = 0; i < 2 * period; ++i) {
        // Phase integrates a frequency that swings by depth per cycle: the sine term's amplitude
        // makes its derivative depth / cycle times a cosine. At i = 2048 the term is zero again
        // and the phase has advanced exactly 64 cycles, so the loop from 2048 to 4096 joins
        // smoothly.
        double phase = double(i) / cycle + depth * period / (kTwoPi * cycle) * std::sin(kTwoPi * i / period);
        double env = i < period ? std::min(1.0, i / 200.0) * (1.0 - 0.2 * i / period) : 0.8;
        // Odd harmonics get weight 1/k and even ones 0.55/k.
        w.push_back(env * Additive(phase, 14, [](int k) { return Lowpass(k, 9) * ((k % 2 ? 0.45 : 0.0) + 0.55) / k; }));
    }
    return {"lead", ToBytes(w), 38, period, period};
}

// Pad: a pulse whose width sweeps slowly, 32 samples per cycle, slow attack.
ModSample Pad() {
    // Width sweeps between 0.12 and 0.48 once per 4096 samples; 4096 is 128 whole cycles, and the
    // 2500-sample attack has finished before the loop starts, so the second period loops cleanly.
    const int cycle = 32, period = 4096;
    std::vector<double> w;
    for (int i = 0; i < 2 * period; ++i) {
        double phase = double(i) / cycle;
        double width = 0.3 + 0.18 * std::sin(kTwoPi * i / period);
        double env = i < period ? std::min(1.0, i / 2500.0) : 1.0;
        w.push_back(env *
                    Additive(phase, 12, [&](int k) { return Lowpass(k, 5) * std::sin(kTwoPi / 2 * k * width) / k; }));
    }
    return {"pad", ToBytes(w), 36, period, period};
}

ModSample Kick() {
    std::vector<double> w;
    Noise noise;
    double phase = 0;
    // 0.32 s long; pitch glides from 164 Hz down to 44 Hz with a 35 ms time constant, and the
    // phase is accumulated per sample so the glide stays continuous.
    for (int i = 0; i < int(kDrumRate * 0.32); ++i) {
        double t = i / kDrumRate;
        double f = 44 + 120 * std::exp(-t / 0.035);
        phase += f / kDrumRate;
        double click = t < 0.003 ? noise.Next() * (1 - t / 0.003) * 0.5 : 0;
        // The body starts at 20 percent and reaches full level after 0.8 ms; the noise click
        // covers the first 3 ms.
        w.push_back(std::sin(kTwoPi * phase) * std::exp(-t / 0.16) * std::min(1.0, t / 0.001 + 0.2) + click);
    }
    return {"kick", ToBytes(w), 64, 0, 0};
}

ModSample Snare() {
    std::vector<double> w;
    Noise noise;
    double phase = 0, last = 0;
    for (int i = 0; i < int(kDrumRate * 0.24); ++i) {
        double t = i / kDrumRate;
        // Tone falls from 240 Hz to 180 Hz within about 10 ms; the tone decays over 50 ms, the
        // noise over 80 ms.
        phase += (180 + 60 * std::exp(-t / 0.01)) / kDrumRate;
        double n = noise.Next();
        double bright = n - 0.6 * last;  // tilt the noise towards the highs
        last = n;
        w.push_back(0.7 * std::sin(kTwoPi * phase) * std::exp(-t / 0.05) + 0.6 * bright * std::exp(-t / 0.08));
    }
    return {"snare", ToBytes(w), 46, 0, 0};
}

// Serves both the hi-hat (0.06 s, 20 ms decay) and the crash (1.2 s, 350 ms decay).
ModSample Hat(double seconds, double decay, const char* name, int volume) {
    std::vector<double> w;
    Noise noise;
    double last = 0;
    for (int i = 0; i < int(kDrumRate * seconds); ++i) {
        double t = i / kDrumRate;
        double n = noise.Next();
        w.push_back((n - last) * std::exp(-t / decay));  // high-passed noise
        last = n;
    }
    return {name, ToBytes(w), volume, 0, 0};
}

// Sample numbers written into cells: the n-th entry of ThemeModule's samples list is number n, and
// 0 means no sample.
enum Instrument { kBass = 1, kPluck, kLead, kPad, kKick, kSnare, kHat, kCrash };

// Semitones from C-1.
enum Note {
    C1 = 0,
    F1 = 5,
    G1 = 7,
    A1 = 9,
    D2 = 14,
    E2 = 16,
    F2 = 17,
    G2 = 19,
    A2 = 21,
    B2 = 23,
    C3 = 24,
    D3 = 26,
    E3 = 28,
    F3 = 29,
    G3 = 31,
    A3 = 33
};

struct Chord {
    int root;      // bass note
    int tones[4];  // pluck arpeggio, low to high
    int padNote;
};

// A minor: Am, F, C, G.
const Chord kAm{A1, {A2, C3, E3, A3}, E2};
const Chord kF{F1, {A2, C3, F3, A3}, F2};
const Chord kC{C1, {G2, C3, E3, G3}, E2};
const Chord kG{G1, {G2, B2, D3, G3}, D2};
// One chord per bar; every pattern except Ending walks these four in order.
const Chord kProgression[4] = {kAm, kF, kC, kG};

struct Tone {
    int row, note;
};

enum Channel { kDrums, kBassLine, kArp, kTop };

// Holds one 64-row pattern as 4 bars of 16 rows, so bar b covers rows 16b..16b+15; callers keep
// bars in 0..3 and in-bar rows under 16.
class Composer {
public:
    ModPattern pattern{};

    // A non-negative volume writes effect C (set volume); without one, the cell keeps whatever
    // effect it already had.
    void Put(int channel, int row, int sample, int note, int volume = -1) {
        ModCell& c = pattern[size_t(row)][size_t(channel)];
        c.sample = sample;
        c.note = note;
        if (volume >= 0) {
            c.effect = 0xC;
            c.param = volume;
        }
    }
    void Effect(int channel, int row, int effect, int param) {
        ModCell& c = pattern[size_t(row)][size_t(channel)];
        c.effect = effect;
        c.param = param;
    }

    // Kicks, snares and hats on the eight even rows; bar 2, for example, gets kicks on rows 32, 40
    // and 42 and snares on 36 and 44.
    void Groove(int bar) {
        const int kinds[8] = {kKick, kHat, kSnare, kHat, kKick, kKick, kSnare, kHat};
        for (int i = 0; i < 8; ++i)
            Put(kDrums, bar * 16 + 2 * i, kinds[i], C3, kinds[i] == kHat ? 36 : kinds[i] == kSnare ? 46 : 64);
    }
    void Fill(int bar) {
        int r = bar * 16;
        Put(kDrums, r, kKick, C3);
        Put(kDrums, r + 2, kHat, C3, 36);
        Put(kDrums, r + 4, kSnare, C3);
        Put(kDrums, r + 6, kHat, C3, 36);
        Put(kDrums, r + 8, kKick, C3);
        // The last six rows become a snare roll rising from volume 30 to 55.
        for (int i = 10; i < 16; ++i) Put(kDrums, r + i, kSnare, C3, 30 + 5 * (i - 10));
    }
    void Bassline(int bar, const Chord& chord) {
        const int octave[8] = {0, 0, 12, 0, 0, 12, 0, 12};
        for (int i = 0; i < 8; ++i) Put(kBassLine, bar * 16 + 2 * i, kBass, chord.root + octave[i]);
    }
    void Arpeggio(int bar, const Chord& chord, int step, int volume) {
        const int order[16] = {0, 1, 2, 1, 3, 2, 1, 2, 0, 1, 2, 1, 3, 2, 3, 2};
        // Step 1 plays all 16 entries; step 2 plays only the even ones, giving tones 0, 2, 3, 1,
        // 0, 2, 3, 3.
        for (int i = 0; i < 16; i += step) Put(kArp, bar * 16 + i, kPluck, chord.tones[order[i]], volume);
    }
    void Melody(int bar, std::initializer_list<Tone> tones, int sample = kLead) {
        // No volume is given, so the sample's default volume applies.
        for (const Tone& t : tones) Put(kTop, bar * 16 + t.row, sample, t.note);
    }
};

const std::initializer_list<Tone> kMelodyA[4] = {
    {{0, E3}, {6, D3}, {8, C3}, {12, A2}},
    {{0, C3}, {6, A2}, {8, C3}, {12, D3}},
    {{0, E3}, {6, G3}, {8, E3}, {12, D3}, {14, C3}},
    {{0, D3}, {8, B2}, {12, G2}},
};
const std::initializer_list<Tone> kMelodyB[4] = {
    {{0, A3}, {4, G3}, {6, E3}, {8, E3}, {12, D3}, {14, E3}},
    {{0, C3}, {6, D3}, {8, E3}, {12, F3}},
    {{0, G3}, {6, E3}, {8, C3}, {12, E3}},
    {{0, D3}, {12, B2}, {14, D3}},
};

ModPattern Intro() {
    Composer c;
    c.Effect(kDrums, 0, 0xF, 6);  // speed 6 at the default 125 BPM
    // Drums and bass in the middle, arpeggio and melody to either side: players that know
    // the panning effect (8xx) play it so, others keep the Amiga's hard left and right.
    c.Effect(kDrums, 1, 0x8, 0x80);
    c.Effect(kBassLine, 1, 0x8, 0x80);
    c.Effect(kArp, 1, 0x8, 0xB0);
    c.Effect(kTop, 1, 0x8, 0x50);
    // Arpeggio volumes rise 14, 24, 34, 44 and pad volumes 20, 26, 32, 38, fading the section in.
    for (int bar = 0; bar < 4; ++bar) {
        const Chord& chord = kProgression[bar];
        c.Arpeggio(bar, chord, 2, 14 + 10 * bar);
        c.Put(kTop, bar * 16, kPad, chord.padNote, 20 + 6 * bar);
        if (bar >= 2)
            for (int i = 2; i < 16; i += 4) c.Put(kDrums, bar * 16 + i, kHat, C3, 12 + 8 * (bar - 2) + i);
    }
    // Kicks on rows 48, 52, 56 and 60 at volumes 32 to 56; they never share a row with the hats.
    for (int i = 0; i < 16; i += 4) c.Put(kDrums, 48 + i, kKick, C3, 32 + 8 * (i / 4));
    // Two bass notes an octave up lead into the next pattern.
    c.Put(kBassLine, 56, kBass, A1 + 12, 40);
    c.Put(kBassLine, 60, kBass, G1 + 12, 48);
    return c.pattern;
}

ModPattern Build() {
    Composer c;
    for (int bar = 0; bar < 4; ++bar) {
        const Chord& chord = kProgression[bar];
        c.Bassline(bar, chord);
        c.Arpeggio(bar, chord, 1, 30);
        c.Put(kTop, bar * 16, kPad, chord.padNote, 40);
        for (int i = 0; i < 16; i += 4) {
            // From bar 2 the second and fourth beats become snares.
            bool snare = bar >= 2 && (i == 4 || i == 12);
            c.Put(kDrums, bar * 16 + i, snare ? kSnare : kKick, C3, snare ? 46 : 64);
            c.Put(kDrums, bar * 16 + i + 2, kHat, C3, 36);
        }
    }
    // The snare on row 62 replaces the last hat.
    c.Put(kDrums, 62, kSnare, C3, 48);
    c.Put(kDrums, 63, kSnare, C3, 56);
    return c.pattern;
}

ModPattern Main(const std::initializer_list<Tone> (&melody)[4], bool fill) {
    Composer c;
    for (int bar = 0; bar < 4; ++bar) {
        const Chord& chord = kProgression[bar];
        c.Bassline(bar, chord);
        c.Arpeggio(bar, chord, 1, 26);
        c.Melody(bar, melody[bar]);
        if (bar == 3 && fill)
            c.Fill(bar);
        else
            c.Groove(bar);
    }
    // Replaces the first kick of the groove, since Put overwrites sample and note.
    c.Put(kDrums, 0, kCrash, C3, 40);
    return c.pattern;
}

ModPattern Break() {
    Composer c;
    const int pad[4][2] = {{C3, B2}, {A2, C3}, {G2, E2 + 12}, {D3, B2}};
    for (int bar = 0; bar < 4; ++bar) {
        const Chord& chord = kProgression[bar];
        c.Put(kBassLine, bar * 16, kBass, chord.root, 40);
        c.Put(kBassLine, bar * 16 + 10, kBass, chord.root + 12, 28);
        c.Arpeggio(bar, chord, 2, 22);
        // Each pair in pad is played an octave lower, one note per half bar.
        c.Put(kTop, bar * 16, kPad, pad[bar][0] - 12, 48);
        c.Put(kTop, bar * 16 + 8, kPad, pad[bar][1] - 12, 44);
        if (bar < 3)
            for (int i = 2; i < 16; i += 4) c.Put(kDrums, bar * 16 + i, kHat, C3, 20);
    }
    // In the last bar, snares on rows 48, 50, 52 and 54 (volumes 16 to 34) and then on every row
    // from 56 to 63 (30 to 58) build up to the next pattern.
    for (int i = 0; i < 8; i += 2) c.Put(kDrums, 48 + i, kSnare, C3, 16 + 3 * i);
    for (int i = 8; i < 16; ++i) c.Put(kDrums, 48 + i, kSnare, C3, 30 + 4 * (i - 8));
    return c.pattern;
}

// The second melody once more over a half-time backbeat, before the ending: the show's
// last space flight.
ModPattern Reprise() {
    Composer c;
    for (int bar = 0; bar < 4; ++bar) {
        const Chord& chord = kProgression[bar];
        c.Bassline(bar, chord);
        c.Arpeggio(bar, chord, 2, 24);
        c.Melody(bar, kMelodyB[bar]);
        if (bar == 3) {
            c.Fill(bar);
            continue;
        }
        for (int i = 0; i < 16; i += 2) {
            // Half time: kicks on rows 0 and 8, snares on rows 4 and 12, hats on the other even
            // rows.
            const int kind = i % 8 == 0 ? kKick : i % 8 == 4 ? kSnare : kHat;
            c.Put(kDrums, bar * 16 + i, kind, C3, kind == kHat ? 28 : kind == kSnare ? 50 : 64);
        }
    }
    c.Put(kDrums, 0, kCrash, C3, 40);
    return c.pattern;
}

ModPattern Ending() {
    Composer c;
    const Chord chords[4] = {kAm, kF, kG, kAm};
    const std::initializer_list<Tone> melody[3] = {
        {{0, E3}, {6, D3}, {8, C3}, {12, A2}},
        {{0, C3}, {4, D3}, {8, E3}},
        {{0, D3}, {8, B2}},
    };
    for (int bar = 0; bar < 3; ++bar) {
        c.Bassline(bar, chords[bar]);
        c.Arpeggio(bar, chords[bar], 1, 26);
        c.Melody(bar, melody[bar]);
        c.Groove(bar);
    }
    // The final chord rings out and fades.
    c.Put(kDrums, 48, kCrash, C3, 48);
    c.Put(kBassLine, 48, kBass, A1, 48);
    c.Put(kArp, 48, kPluck, A2, 40);
    c.Put(kArp, 50, kPluck, C3, 36);
    c.Put(kArp, 52, kPluck, E3, 32);
    c.Put(kArp, 54, kPluck, A3, 28);
    c.Put(kTop, 48, kLead, A2, 40);
    // Effect A with parameter 03 lowers the volume on each tick from row 50 onward, fading the
    // held bass and lead; row 48 keeps its set-volume effect.
    for (int row = 50; row < 64; ++row) {
        c.Effect(kBassLine, row, 0xA, 0x03);
        c.Effect(kTop, row, 0xA, 0x03);
    }
    // Volume 0 on the last row cuts off the rest of the crash.
    c.Effect(kDrums, 63, 0xC, 0);
    return c.pattern;
}

}  // namespace

std::vector<uint8_t> ThemeModule() {
    // The list position decides the sample number, so the order must follow the Instrument enum.
    std::vector<ModSample> samples = {
        Bass(), Pluck(), Lead(), Pad(), Kick(), Snare(), Hat(0.06, 0.02, "hihat", 40), Hat(1.2, 0.35, "crash", 40)};
    std::vector<ModPattern> patterns = {Intro(), Build(), Main(kMelodyA, false), Main(kMelodyB, true),
                                        Break(), Ending(), Reprise()};
    // Nine order entries play intro, build, main A, main B, break, main A and B again, the reprise
    // (pattern 6) and then the ending (pattern 5).
    return EncodeMod("ZELT2 sample theme", samples, patterns, {0, 1, 2, 3, 4, 2, 3, 6, 5});
}

std::vector<uint8_t> HitSample() {
    const int rate = 22050;
    std::vector<int16_t> out;
    Noise noise;
    double phase = 0, low = 0;
    // 0.6 s at 22050 Hz is 13230 samples; the sine drops from 128 Hz to 38 Hz.
    for (int i = 0; i < rate * 6 / 10; ++i) {
        double t = double(i) / rate;
        phase += (38 + 90 * std::exp(-t / 0.05)) / rate;
        double n = noise.Next();
        // The one-pole coefficient shrinks from 0.55 to 0.05, so the noise gets darker as it
        // decays.
        low += (n - low) * (0.05 + 0.5 * std::exp(-t / 0.08));  // a closing filter on the noise
        double v = 0.8 * std::sin(kTwoPi * phase) * std::exp(-t / 0.2) + 0.6 * low * std::exp(-t / 0.15);
        // Clamped to plus or minus 1 and scaled to 26000, below the 16-bit limit of 32767.
        out.push_back(int16_t(std::lround(std::clamp(v, -1.0, 1.0) * 26000)));
    }
    return EncodeWav(out, rate);
}

}  // namespace gen
