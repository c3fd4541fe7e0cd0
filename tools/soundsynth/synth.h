#pragma once
// The synthesiser of the sound tool: descriptions read from text, rendered
// to mono float samples. Everything is deterministic: noise comes from a
// generator seeded by the sound's name, so a description gives the same
// samples on every run.
#include <cstdint>
#include <string>
#include <vector>

namespace synth {

enum class Wave { Sine, Square, Saw, Triangle, Noise };

// One layer of an effect: a wave whose frequency glides from f0 to f1 over
// its length, shaped by a linear attack and an exponential decay.
struct Voice {
    Wave wave = Wave::Sine;
    double f0 = 440, f1 = 440;
    double amp = 1;
    double delay = 0;
    double length = -1;  // below 0: to the end of the sound
    double attack = 0.002;
    double decay = 0;    // time constant in seconds; 0 holds the level
    double lowpass = 0;  // cut-off in Hz; 0 none
    double highpass = 0;
};

struct Effect {
    std::string name;  // "ui/click": written as sound/fx/ui/click.wav
    double length = 0.1;
    double peak = 0.7;  // the loudest sample, as a fraction of full scale
    // 1: a loop, whose end runs on into its start without a seam (the
    // voices that last to the end keep sounding across it).
    double loop = 0;
    std::vector<Voice> voices;
};

// A note of a song's track: pitches in MIDI numbers (several for a chord),
// none for a rest.
struct Note {
    std::vector<int> pitches;
    double beats = 1;
};

struct Track {
    std::string name;
    Wave wave = Wave::Triangle;
    bool drums = false;  // notes are drum hits: pitch 1 kick, 2 snare, 3 hat
    double amp = 0.3;
    double attack = 0.01;
    double decay = 0.5;
    double lowpass = 0;
    std::vector<Note> notes;
    double patternBeats = 0;
};

struct Song {
    std::string name;  // written as sound/music/<name>.ogg
    double bpm = 100;
    double beats = 0;
    double peak = 0.6;
    std::vector<Track> tracks;
    double Seconds() const { return beats * 60.0 / bpm; }
};

struct Library {
    std::vector<Effect> effects;
    std::vector<Song> songs;
};

// Reads a description file; false with "file:line: reason" in error.
bool Parse(const std::string& text, const std::string& fileName, Library& out, std::string& error);

// Renders at the given rate, the peak scaled to the description's.
std::vector<float> RenderEffect(const Effect& e, int rate);
// A song renders to exactly its beats: sounds that run past the end are
// wrapped onto its start, so the track loops without a seam.
std::vector<float> RenderSong(const Song& s, int rate);

}  // namespace synth
