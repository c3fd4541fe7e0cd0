/*
 * Turns the text descriptions of effects and songs into mono float samples. Parse reads line by
 * line and hangs each voice, track or drums line on the effect or song opened last, checking
 * ranges as it goes, so the renderers can work without checks of their own. RenderEffect and
 * RenderSong mix their parts by adding RenderTone's output into one buffer, and scale the finished
 * buffer to the wanted peak as the last step. Noise is seeded from names and positions, so the
 * same description gives the same noise on each run.
 */
#include "synth.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <sstream>

namespace synth {
namespace {

constexpr double kPi = 3.14159265358979323846;

// A small generator of our own, so that noise is the same on every platform.
struct Noise {
    uint32_t state;
    // A state of 0 would stay 0 for good under the shifts and exclusive ors below, so that seed
    // becomes 1.
    explicit Noise(uint32_t seed) : state(seed ? seed : 1u) {}
    double Next()
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        // The state runs from 1 to 2^32 - 1, so the result lies between -1 and 1; 0x80000000 gives
        // 0.
        return double(state) / 2147483648.0 - 1.0;
    }
};

// FNV-1a with the salt mixed into its start value, so equal names with different salts get
// different seeds. Reading unsigned chars keeps bytes above 127 the same where plain char is
// signed.
uint32_t HashName(const std::string& s, uint32_t salt)
{
    uint32_t h = 2166136261u ^ salt;
    for (unsigned char c : s) h = (h ^ c) * 16777619u;
    return h;
}

// The phase must lie in 0 to 1, which RenderTone sees to. Noise ignores it and takes the
// generator's next value, so a frequency has no effect there.
double WaveSample(Wave w, double phase, Noise& noise)
{
    switch (w) {
    case Wave::Sine: return std::sin(2 * kPi * phase);
    case Wave::Square: return phase < 0.5 ? 0.8 : -0.8;
    case Wave::Saw: return 2 * phase - 1;
    // -1 at phase 0, 0 at a quarter, 1 at a half, and back to -1.
    case Wave::Triangle: return 1 - 4 * std::fabs(phase - 0.5);
    case Wave::Noise: return noise.Next();
    }
    return 0;
}

// One-pole filters; a cut-off of 0 passes the signal.
struct Filter {
    // A factor of 0 marks a filter as switched off. low and high carry the state from sample to
    // sample, so each tone needs a Filter of its own.
    double lowA = 0, highA = 0, low = 0, high = 0;
    Filter(double lowpass, double highpass, int rate)
    {
        // The share of the way to the input covered in one sample. At 900 Hz and a rate of 32,000
        // it is about 0.16; it stays below 1, so the filter cannot overshoot.
        if (lowpass > 0) lowA = 1 - std::exp(-2 * kPi * lowpass / rate);
        if (highpass > 0) highA = 1 - std::exp(-2 * kPi * highpass / rate);
    }
    double Run(double x)
    {
        if (lowA > 0) {
            low += lowA * (x - low);
            x = low;
        }
        if (highA > 0) {
            // Tracks the slow part of the signal and subtracts it, which leaves the high part.
            high += highA * (x - high);
            x -= high;
        }
        return x;
    }
};

void ScaleToPeak(std::vector<float>& s, double peak)
{
    float top = 0;
    for (float v : s) top = std::max(top, std::fabs(v));
    if (top <= 0) return;
    const float k = float(peak / top);
    for (float& v : s) v *= k;
}

// Renders a voice-like sound of n samples: a glide from f0 to f1, attack,
// exponential decay, a gate after which it releases linearly.
void RenderTone(std::vector<float>& out, size_t start, bool wrap, int rate, Wave wave, double f0, double f1,
                double amp, double attack, double decay, double gate, double release, double lowpass,
                double highpass, Noise& noise)
{
    // The release comes after the gate, so a tone sounds longer than its gate.
    const double total = gate + release;
    const size_t n = size_t(total * rate);
    Filter filter(lowpass, highpass, rate);
    double phase = 0;
    // The last 3 ms, or the last quarter of a very short tone, run down to zero so that the end
    // does not click.
    const double fade = std::min(0.003, total / 4);
    for (size_t i = 0; i < n; ++i) {
        const double t = double(i) / rate;
        const double u = total > 0 ? t / total : 0;
        // Glides by equal ratios, as the ear hears pitch: from 150 to 45 Hz the middle is about 82
        // Hz, not 97.5. Both frequencies must be above zero, even for noise.
        const double f = f0 * std::pow(f1 / f0, u);
        double env = attack > 0 && t < attack ? t / attack : 1.0;
        // decay is a time constant: that many seconds after the attack the level is down to 37 %.
        // At 0 the level holds.
        if (decay > 0 && t >= attack) env *= std::exp(-(t - attack) / decay);
        if (t > gate) env *= std::max(0.0, 1 - (t - gate) / std::max(release, 1e-6));
        if (total - t < fade) env *= (total - t) / fade;
        // The envelope is applied after the filter, so the filter's memory cannot blur the attack
        // or the final fade.
        const double x = filter.Run(WaveSample(wave, phase, noise)) * env * amp;
        // The phase is summed step by step, because computing it from time and the current
        // frequency would make the wave jump during a glide.
        phase += f / rate;
        phase -= std::floor(phase);
        size_t at = start + i;
        // Past the end an effect drops the rest, while a song carries it round to its start, so
        // that the last notes ring on when the song loops. The empty test guards the modulo.
        if (at >= out.size()) {
            if (!wrap || out.empty()) break;
            at %= out.size();
        }
        // Adds instead of storing; this is how voices and tracks are mixed.
        out[at] += float(x);
    }
}

// Words of a line, with "key value" options after the leading ones.
struct Line {
    std::vector<std::string> words;
    std::vector<std::string> notes;  // after ":"
    bool hasNotes = false;
};

// Only a ":" standing alone parts words from notes, so "C4:1" stays one word.
Line Split(const std::string& text)
{
    Line l;
    std::istringstream in(text);
    std::string w;
    while (in >> w) {
        if (w == ":" && !l.hasNotes) {
            l.hasNotes = true;
            continue;
        }
        (l.hasNotes ? l.notes : l.words).push_back(w);
    }
    return l;
}

// The whole word must be a finite number: "0.5s", "nan" and an empty word fail. out is written
// even then, so callers must look at the result first.
bool ReadNumber(const std::string& s, double& out)
{
    char* end = nullptr;
    out = std::strtod(s.c_str(), &end);
    return end && *end == 0 && !s.empty() && std::isfinite(out);
}

bool ReadWave(const std::string& s, Wave& w)
{
    static const std::map<std::string, Wave> kWaves = {
        {"sine", Wave::Sine}, {"square", Wave::Square}, {"saw", Wave::Saw},
        {"triangle", Wave::Triangle}, {"noise", Wave::Noise}};
    auto it = kWaves.find(s);
    if (it == kWaves.end()) return false;
    w = it->second;
    return true;
}

// "C4", "F#3", "Bb5" to a MIDI number; octaves 1 to 7 only.
bool ReadPitch(const std::string& s, int& midi, std::string& why)
{
    // Semitones above C, since octaves count from C while the table is indexed from A.
    static const int kSteps[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
    if (s.size() < 2 || s[0] < 'A' || s[0] > 'G') {
        why = "unreadable note '" + s + "'";
        return false;
    }
    int step = kSteps[s[0] - 'A'];
    size_t i = 1;
    // Only a small b is a flat, so "Bb5" reads as B, flat, 5.
    if (s[i] == '#') ++step, ++i;
    else if (s[i] == 'b') --step, ++i;
    // Exactly one digit must be left, which refuses "C", "C#" and "C10".
    if (i + 1 != s.size() || !std::isdigit(static_cast<unsigned char>(s[i]))) {
        why = "unreadable note '" + s + "'";
        return false;
    }
    const int octave = s[i] - '0';
    // C4 gives 60, A4 gives 69, and Bb5 gives 6 * 12 + 10 = 82.
    midi = (octave + 1) * 12 + step;
    // The octave alone is not enough: Cb1 comes to 23 and B#7 to 108, both just outside.
    if (octave < 1 || octave > 7 || midi < 24 || midi > 107) {
        why = "a note outside its range (C1 to B7): '" + s + "'";
        return false;
    }
    return true;
}

}  // namespace

// Adds to out, so several files can fill one library. After a failure out keeps what was read up
// to the bad line.
bool Parse(const std::string& text, const std::string& fileName, Library& out, std::string& error)
{
    std::istringstream in(text);
    std::string raw;
    int lineNo = 0;
    // The open block; at most one of the two is set. They point into out's vectors, where a
    // push_back may move the elements, so endBlock clears them before a new block is added.
    Effect* effect = nullptr;
    Song* song = nullptr;
    std::set<std::string> names;
    int blockLine = 0;
    // Returns false so that callers can write "return fail(...)". The message uses the current
    // lineNo.
    auto fail = [&](const std::string& why) {
        error = fileName + ":" + std::to_string(lineNo) + ": " + why;
        return false;
    };
    // Checks that need the whole block, made when the next block opens and again at the end of the
    // text.
    auto endBlock = [&]() {
        if (effect && effect->voices.empty()) {
            // Points the message at the line that opened the block instead of the one being read.
            lineNo = blockLine;
            return fail("effect '" + effect->name + "' has no voice");
        }
        if (song) {
            if (song->tracks.empty()) return fail("song '" + song->name + "' has no track");
            for (const Track& t : song->tracks) {
                // RenderSong repeats only whole patterns, so they must fit: 16 beats go 4 times
                // into 64, but 12 would go 5.33 times and are refused. The tolerance allows for
                // beats such as 0.333333 that do not add up exactly.
                const double reps = song->beats / t.patternBeats;
                if (std::fabs(reps - std::round(reps)) > 1e-6) {
                    lineNo = blockLine;
                    return fail("track '" + t.name + "' of song '" + song->name + "' does not fill its beats evenly");
                }
            }
        }
        effect = nullptr;
        song = nullptr;
        return true;
    };
    while (std::getline(in, raw)) {
        ++lineNo;
        // A comment starts at a '#' that begins a word ("F#4" is a sharp).
        size_t hash = 0;
        // In "C4:1 F#4:1 # refrain" the first # follows a letter and is passed over; the second
        // follows a space and ends the line.
        while ((hash = raw.find('#', hash)) != std::string::npos && hash > 0 &&
               !std::isspace(static_cast<unsigned char>(raw[hash - 1])))
            ++hash;
        const std::string body = hash == std::string::npos ? raw : raw.substr(0, hash);
        Line l = Split(body);
        if (l.words.empty()) {
            if (l.hasNotes) return fail("notes without a track");
            continue;
        }
        const std::string& key = l.words[0];
        // Options after the leading words, as key value pairs.
        auto options = [&](size_t from, const std::map<std::string, std::pair<double*, std::pair<double, double>>>& known) {
            // known gives each key the place for its value and the range allowed, both ends
            // included. Keys left out keep their defaults. Callers make sure there are at least
            // "from" words, or the unsigned subtraction would wrap.
            if ((l.words.size() - from) % 2 != 0) return fail("an option without its value");
            for (size_t i = from; i < l.words.size(); i += 2) {
                auto it = known.find(l.words[i]);
                if (it == known.end()) return fail("unknown option '" + l.words[i] + "'");
                double v;
                if (!ReadNumber(l.words[i + 1], v)) return fail("bad number '" + l.words[i + 1] + "'");
                if (v < it->second.second.first || v > it->second.second.second)
                    return fail("'" + l.words[i] + "' out of range");
                *it->second.first = v;
            }
            return true;
        };
        if (key == "effect" || key == "song") {
            // The old block is checked before blockLine and the pointers move on to the new one.
            if (!endBlock()) return false;
            blockLine = lineNo;
            if (l.words.size() < 2) return fail("a " + key + " without a name");
            // The kind is part of the key, so an effect and a song may share a name.
            if (!names.insert(key + ":" + l.words[1]).second) return fail("'" + l.words[1] + "' is named twice");
            if (l.hasNotes) return fail("notes on a " + key + " line");
            if (key == "effect") {
                out.effects.push_back({});
                effect = &out.effects.back();
                effect->name = l.words[1];
                if (!options(2, {{"length", {&effect->length, {0.005, 30}}}, {"peak", {&effect->peak, {0.01, 0.99}}},
                                 {"loop", {&effect->loop, {0, 1}}}}))
                    return false;
            } else {
                out.songs.push_back({});
                song = &out.songs.back();
                song->name = l.words[1];
                if (!options(2, {{"bpm", {&song->bpm, {20, 300}}},
                                 {"beats", {&song->beats, {1, 4096}}},
                                 {"peak", {&song->peak, {0.01, 0.99}}}}))
                    return false;
                // Checked after the options, as tempo and beats may come in either order.
                if (song->Seconds() < 60) return fail("song '" + song->name + "' is shorter than a minute");
            }
        } else if (key == "voice") {
            if (!effect) return fail("a voice outside an effect");
            if (l.words.size() < 2) return fail("a voice without its wave");
            Voice v;
            if (!ReadWave(l.words[1], v.wave)) return fail("unknown wave '" + l.words[1] + "'");
            size_t at = 2;
            // Noise has no pitch, so its options start right after the wave: "voice noise amp 1",
            // but "voice saw 440 220 amp 1".
            if (v.wave != Wave::Noise) {
                if (l.words.size() < 4 || !ReadNumber(l.words[2], v.f0) || !ReadNumber(l.words[3], v.f1))
                    return fail("a voice needs its two frequencies");
                // The lower bound also keeps the glide's f1 / f0 away from a division by zero.
                if (v.f0 < 10 || v.f0 > 20000 || v.f1 < 10 || v.f1 > 20000) return fail("a frequency out of range");
                at = 4;
            }
            if (!options(at, {{"amp", {&v.amp, {0, 4}}}, {"delay", {&v.delay, {0, 30}}},
                              {"length", {&v.length, {0.001, 30}}}, {"attack", {&v.attack, {0, 10}}},
                              {"decay", {&v.decay, {0, 30}}}, {"lowpass", {&v.lowpass, {0, 20000}}},
                              {"highpass", {&v.highpass, {0, 20000}}}}))
                return false;
            if (v.delay >= effect->length) return fail("a voice that starts after its effect ends");
            // The small margin lets 0.1 + 0.2 fit into 0.3, which binary fractions would otherwise
            // miss. A length of 0 means until the end, as RenderEffect reads it.
            if (v.length > 0 && v.delay + v.length > effect->length + 1e-9)
                return fail("a voice longer than its effect");
            effect->voices.push_back(v);
        } else if (key == "track" || key == "drums") {
            if (!song) return fail("a " + key + " outside a song");
            Track t;
            t.drums = key == "drums";
            size_t at = 1;
            if (!t.drums) {
                if (l.words.size() < 3) return fail("a track needs its name and wave");
                t.name = l.words[1];
                if (!ReadWave(l.words[2], t.wave)) return fail("unknown wave '" + l.words[2] + "'");
                at = 3;
            } else {
                t.name = "drums";
                // Set before the options are read, so an amp on the line still wins.
                t.amp = 0.5;
            }
            if (!options(at, {{"amp", {&t.amp, {0, 4}}}, {"attack", {&t.attack, {0, 10}}},
                              {"decay", {&t.decay, {0, 30}}}, {"lowpass", {&t.lowpass, {0, 20000}}}}))
                return false;
            if (!l.hasNotes || l.notes.empty()) return fail("a " + key + " without notes after ':'");
            for (const std::string& tok : l.notes) {
                // The part after the last colon is the beats: "C4+E4+G4:2" is a three-note chord
                // of two beats.
                const size_t colon = tok.rfind(':');
                if (colon == std::string::npos) return fail("note '" + tok + "' without ':' and its beats");
                Note n;
                // Beats must be above zero, or RenderSong's loop would never move on.
                if (!ReadNumber(tok.substr(colon + 1), n.beats) || n.beats <= 0 || n.beats > 64)
                    return fail("bad beats in '" + tok + "'");
                const std::string what = tok.substr(0, colon);
                // A rest keeps an empty pitch list and only takes up time.
                if (what != "r") {
                    if (t.drums) {
                        // RenderSong tests for these numbers, so a new drum needs a branch there
                        // too.
                        static const std::map<std::string, int> kHits = {{"k", 1}, {"s", 2}, {"h", 3}};
                        auto it = kHits.find(what);
                        if (it == kHits.end()) return fail("unknown drum '" + what + "' (k, s, h or r)");
                        n.pitches.push_back(it->second);
                    } else {
                        std::istringstream chord(what);
                        std::string p;
                        while (std::getline(chord, p, '+')) {
                            int midi;
                            std::string why;
                            if (!ReadPitch(p, midi, why)) return fail(why);
                            n.pitches.push_back(midi);
                        }
                    }
                }
                t.patternBeats += n.beats;
                t.notes.push_back(n);
            }
            // Shorter patterns are fine, as they repeat; whether they come out even is left to
            // endBlock.
            if (t.patternBeats > song->beats + 1e-9) return fail("track '" + t.name + "' is longer than its song");
            song->tracks.push_back(t);
        } else {
            return fail("unknown statement '" + key + "'");
        }
    }
    ++lineNo;
    if (!endBlock()) return false;
    if (out.effects.empty() && out.songs.empty()) return fail("no effect and no song");
    return true;
}

std::vector<float> RenderEffect(const Effect& e, int rate)
{
    // A loop renders past its end and cross-fades that tail into its start,
    // so the last sample runs on into the first and the filters' settling
    // at the start is hidden.
    const double tail = e.loop > 0 ? std::min(0.25, e.length / 2) : 0;
    // With a loop the buffer is longer than the effect: 2 s at 22,050 Hz has a tail of 0.25 s, so
    // 49,612 samples of which 44,100 remain.
    std::vector<float> out(size_t((e.length + tail) * rate), 0.0f);
    for (size_t i = 0; i < e.voices.size(); ++i) {
        const Voice& v = e.voices[i];
        // The voice's place is the salt, so two noise voices of one effect differ. Changing their
        // order changes the noise.
        Noise noise(HashName(e.name, uint32_t(i)));
        // A voice without its own length also fills the tail, which gives the cross-fade something
        // to work with.
        const double len = v.length > 0 ? v.length : e.length + tail - v.delay;
        RenderTone(out, size_t(v.delay * rate), false, rate, v.wave, v.f0, v.f1, v.amp, v.attack, v.decay, len, 0,
                   v.lowpass, v.highpass, noise);
    }
    if (e.loop > 0) {
        const size_t n = size_t(e.length * rate), x = out.size() - n;
        for (size_t i = 0; i < x; ++i) {
            // At i = 0 only the tail counts, so the first sample is the one that followed the last
            // kept sample. The start's own signal then takes over step by step.
            const float w = float(i) / float(x);
            out[i] = out[i] * w + out[n + i] * (1 - w);
        }
        out.resize(n);
    } else {
        // The end fades out over 4 ms, whatever the voices do.
        const size_t fade = std::min(out.size(), size_t(rate / 250));
        // Counts back from the end: the last sample becomes 0 and earlier ones keep more. At
        // 22,050 Hz this covers 88 samples.
        for (size_t i = 0; i < fade; ++i) out[out.size() - 1 - i] *= float(i) / float(fade);
    }
    // Comes after the fades, so the peak holds for the samples returned.
    ScaleToPeak(out, e.peak);
    return out;
}

std::vector<float> RenderSong(const Song& s, int rate)
{
    const double beat = 60.0 / s.bpm;
    std::vector<float> out(size_t(std::llround(s.Seconds() * rate)), 0.0f);
    for (size_t ti = 0; ti < s.tracks.size(); ++ti) {
        const Track& t = s.tracks[ti];
        // One generator serves the whole track, so a repeated pattern does not repeat its noise
        // exactly.
        Noise noise(HashName(s.name + "/" + t.name, uint32_t(ti)));
        double at = 0;
        // Counts in beats. The margin prevents one more round when the sums end a hair below the
        // song's length.
        while (at < s.beats - 1e-9) {
            for (const Note& n : t.notes) {
                // Worked out from the song's start each time, so rounding does not add up. At 120
                // bpm beat 3 falls at 1.5 s, sample 48,000.
                const size_t start = size_t(std::llround(at * beat * rate));
                const double gate = n.beats * beat;
                if (t.drums) {
                    for (int hit : n.pitches) {
                        // Hits have fixed lengths; the beats written after a drum only set when
                        // the next one starts.
                        if (hit == 1) {  // kick: a falling sine
                            RenderTone(out, start, true, rate, Wave::Sine, 150, 45, t.amp, 0.001, 0.12, 0.25, 0, 0, 0, noise);
                        } else if (hit == 2) {  // snare: bright noise over a short tone
                            RenderTone(out, start, true, rate, Wave::Noise, 1, 1, t.amp * 0.6, 0.001, 0.07, 0.2, 0, 0, 900, noise);
                            RenderTone(out, start, true, rate, Wave::Sine, 200, 170, t.amp * 0.5, 0.001, 0.05, 0.12, 0, 0, 0, noise);
                        } else {  // hat: a tick of high noise
                            RenderTone(out, start, true, rate, Wave::Noise, 1, 1, t.amp * 0.3, 0.0005, 0.02, 0.06, 0, 0, 6000, noise);
                        }
                    }
                } else {
                    // Shared out by the square root, so that chords sound about as loud as single
                    // notes: four notes at amp 1 get 0.5 each.
                    const double each = n.pitches.empty() ? 0 : t.amp / std::sqrt(double(n.pitches.size()));
                    for (int midi : n.pitches) {
                        // Number 69 is A4 at 440 Hz, and 12 steps double the frequency; 60 gives
                        // about 261.6 Hz.
                        const double f = 440.0 * std::pow(2.0, (midi - 69) / 12.0);
                        RenderTone(out, start, true, rate, t.wave, f, f, each, t.attack, t.decay, gate, 0.08,
                                   t.lowpass, 0, noise);
                    }
                }
                // Advances for rests as well, which is what makes them silent time.
                at += n.beats;
            }
        }
    }
    ScaleToPeak(out, s.peak);
    return out;
}

}  // namespace synth
