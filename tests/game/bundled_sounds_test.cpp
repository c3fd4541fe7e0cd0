// The game's bundled sound project against the sounds the build synthesises
// and voices: every event names files that exist and decode, positional
// events are mono, music streams, and no sound reaches full scale; every
// event the definitions, the materials, the soundscapes, the playlists, the
// action game's and the race's code name is in the project; the race cars'
// motor loops play their note at their natural rpm and loop without a seam.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "ai/monsters/soldier_sentences.h"

#include "platform/audio/sound_decoder.h"
#include "platform/audio/sound_project.h"
#include "wave_output.h"

namespace vk2 {
namespace {

namespace fs = std::filesystem;
using namespace plat::sound;

std::string Slurp(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

const fs::path kData = fs::path(VK2_FIXTURES_DIR) / ".." / ".." / "data";
const fs::path kGenerated = VK2_CHESS_DATA_DIR;

TEST(BundledSounds, EveryEventPlaysASynthesisedFileBelowFullScale)
{
    const std::string text = Slurp(kData / "sound" / "vd.fev");
    ProjectDesc project;
    std::string error;
    ASSERT_TRUE(ParseProject(text.data(), text.size(), project, error)) << error;
    int events = 0;
    for (const ProjectGroupDesc& g : project.groups) {
        for (const ProjectEventDesc& e : g.events) {
            const std::string name = g.name + "/" + e.name;
            ++events;
            for (const std::string& file : e.files) {
                const std::string bytes = Slurp(kGenerated / file);
                ASSERT_FALSE(bytes.empty()) << name << ": " << file;
                MemorySource source(bytes.data(), uint32_t(bytes.size()));
                std::unique_ptr<SoundDecoder> d = OpenSoundDecoder(source, error);
                ASSERT_TRUE(d) << file << ": " << error;
                if (e.is3d) EXPECT_EQ(d->Format().channels, 1) << name << " is positional";
                std::vector<int16_t> pcm(4096 * size_t(d->Format().channels));
                int peak = 0;
                uint64_t frames = 0;
                while (uint32_t n = d->Read(pcm.data(), 4096)) {
                    frames += n;
                    for (uint32_t i = 0; i < n * uint32_t(d->Format().channels); ++i)
                        peak = std::max(peak, std::abs(int(pcm[i])));
                }
                EXPECT_FALSE(d->Failed()) << file << ": " << d->Error();
                EXPECT_GT(peak, 1000) << file << " is silent";
                EXPECT_LT(peak, 32767) << file << " clips";
                if (g.name == "music") {
                    EXPECT_TRUE(e.stream) << name;
                    EXPECT_GE(double(frames) / d->Format().rate, 60.0) << name << " is a minute or more";
                }
            }
        }
    }
    ASSERT_GT(events, 0);
    // The interface, the board, battles, the grades, ambience and music.
    for (const char* group : {"ui", "board", "battle", "ui_sounds", "ambience", "music", "steps", "impacts",
                              "weapons", "explosions", "level", "weather", "items", "player", "monsters", "voice",
                              "zombie", "roadtrain", "bonus", "artifact", "announcer"}) {
        bool found = false;
        for (const ProjectGroupDesc& g : project.groups) found |= g.name == group;
        EXPECT_TRUE(found) << group;
    }
}

struct Events {
    std::set<std::string> names;
    std::map<std::string, int> shortNames;  // how many events carry each bare name
    std::set<std::string> loops;
    std::set<std::string> positional;
};

Events LoadEvents()
{
    Events out;
    const std::string text = Slurp(kData / "sound" / "vd.fev");
    ProjectDesc project;
    std::string error;
    EXPECT_TRUE(ParseProject(text.data(), text.size(), project, error)) << error;
    for (const ProjectGroupDesc& g : project.groups)
        for (const ProjectEventDesc& e : g.events) {
            const std::string name = project.name + "/" + g.name + "/" + e.name;
            out.names.insert(name);
            ++out.shortNames[e.name];
            if (e.loop) out.loops.insert(name);
            if (e.is3d) out.positional.insert(name);
        }
    return out;
}

// A Lua text without its "--" comments (none of the scanned files holds
// "--" inside a string).
std::string WithoutComments(const std::string& text)
{
    static const std::regex comment("--[^\n]*");
    return std::regex_replace(text, comment, "");
}

// The quoted values of the keys a file gives for sounds ("..._sound",
// "sound", "..._snd"), but not the motor's table name.
std::vector<std::string> SoundValues(const fs::path& file)
{
    static const std::regex key(R"re(\b([A-Za-z_]*(sound|snd)[A-Za-z_]*)\s*=\s*"([^"]*)")re");
    const std::string text = WithoutComments(Slurp(file));
    std::vector<std::string> out;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), key); it != std::sregex_iterator(); ++it)
        // A value ending in "/" is the stem of a name made by joining
        // (the sound keys' per-kind cues, checked by kind below).
        if ((*it)[1] != "motor_snd" && !(*it)[3].str().empty() && (*it)[3].str().back() != '/')
            out.push_back((*it)[3]);
    return out;
}

TEST(BundledSounds, EveryEventTheDefinitionsMaterialsAndSoundscapesNameExists)
{
    const Events events = LoadEvents();
    int named = 0;
    std::vector<fs::path> files;
    for (const fs::path dir : {kData / "gamedata" / "def", kData / "gamedata" / "materials"})
        for (const auto& entry : fs::directory_iterator(dir))
            if (entry.path().extension() == ".lua") files.push_back(entry.path());
    files.push_back(kData / "gamedata" / "def" / "sound_keys.lua");
    for (const fs::path& file : files)
        for (const std::string& value : SoundValues(file)) {
            ++named;
            EXPECT_TRUE(events.names.count(value)) << file.filename() << " names the missing event '" << value << "'";
        }
    EXPECT_GT(named, 40);
    static const std::regex entry(R"re(name\s*=\s*"([^"]*)")re");
    const std::string scapes = WithoutComments(Slurp(kData / "sound" / "soundscapes.lua"));
    int scapeSounds = 0;
    for (auto it = std::sregex_iterator(scapes.begin(), scapes.end(), entry); it != std::sregex_iterator(); ++it) {
        ++scapeSounds;
        const std::string name = (*it)[1];
        EXPECT_TRUE(events.names.count(name)) << "soundscapes.lua names the missing event '" << name << "'";
        // Soundscape sounds play without a position: a positional one would
        // sound from the world's origin.
        EXPECT_FALSE(events.positional.count(name)) << name << " is positional";
    }
    EXPECT_GE(scapeSounds, 5);
    for (const char* scape : {"ArenaYard = {", "ArenaRooms = {"})
        EXPECT_NE(scapes.find(scape), std::string::npos) << scape;
}

TEST(BundledSounds, TheActionGameFindsEveryCueItPlays)
{
    const Events events = LoadEvents();
    // The soldiers' sentences in both voices, by the names the soldier forms.
    for (int sentence = 0; sentence < ai::SoldierSentence::kCount; ++sentence)
        for (int voice = 0; voice < 2; ++voice) {
            const std::string name = "vd/voice/" + ai::SoldierSentenceName(sentence, voice);
            EXPECT_TRUE(events.names.count(name)) << name;
            EXPECT_TRUE(events.positional.count(name)) << name << " is heard where the soldier stands";
        }
    // The two voices are different recordings.
    EXPECT_NE(Slurp(kGenerated / "sound" / "voice" / "sentences_soldier_Reload1.wav"),
              Slurp(kGenerated / "sound" / "voice" / "sentences_soldier_Reload2.wav"));
    // The level's placed sounds, the surfaces' steps and impacts, and a cue
    // of every kind the classes play.
    struct Cue {
        const char* name;
        bool loop;
    };
    const Cue cues[] = {
        {"vd/ambience/arena_wind", true}, {"vd/ambience/room_tone", true}, {"vd/level/machine_hum", true},
        {"vd/level/thunder", false}, {"vd/weather/tornado", true}, {"vd/weather/wind_gust", false},
        {"vd/weapons/akm_shot", false}, {"vd/weapons/shotgun_shot", false}, {"vd/weapons/reload", false},
        {"vd/weapons/chaingun_fire", true}, {"vd/weapons/turret_loop", true}, {"vd/weapons/grenade_ping", false},
        {"vd/explosions/explosion", false}, {"vd/explosions/grenade", false}, {"vd/level/door_open", false},
        {"vd/level/door_close", false}, {"vd/level/lever", false}, {"vd/level/valve", true},
        {"vd/level/button", false}, {"vd/level/generator_work", true}, {"vd/level/crate_break", false},
        {"vd/items/pickup", false}, {"vd/items/heal", false}, {"vd/monsters/alien_dissolve", false},
        {"vd/monsters/monster_persecutor_pain", false}, {"vd/monsters/sentry_shoot_loop", true},
    };
    for (const Cue& c : cues) {
        EXPECT_TRUE(events.names.count(c.name)) << c.name;
        EXPECT_EQ(events.loops.count(c.name) == 1, c.loop) << c.name;
    }
    for (const char* surface : {"concrete", "metal", "wood", "flesh", "grass", "dirt", "default"})
        for (const char* group : {"steps", "impacts"}) {
            const std::string name = std::string("vd/") + group + "/" + surface;
            EXPECT_TRUE(events.positional.count(name)) << name;
        }
    for (const char* kind : {"soldier", "marauder", "kamikadze", "hunter", "terminator", "explorer", "sparg", "gunner",
                             "colossus", "annihilator", "parasite", "surgeon", "disrupter", "sentry"})
        for (const char* what : {"_alert", "_attack", "_pain", "_death"}) {
            const std::string name = std::string("vd/monsters/") + kind + what;
            EXPECT_TRUE(events.positional.count(name)) << name;
        }
}

// The quoted values of `key = "..."` in a Lua file, comments left out.
std::vector<std::string> QuotedValues(const fs::path& file, const std::string& key)
{
    const std::regex pattern("\\b" + key + R"re(\s*=\s*"([^"]*)")re");
    const std::string text = WithoutComments(Slurp(file));
    std::vector<std::string> out;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), pattern); it != std::sregex_iterator(); ++it)
        out.push_back((*it)[1]);
    return out;
}

TEST(BundledSounds, TheRaceFindsEveryCueItPlays)
{
    const Events events = LoadEvents();
    // Every cue the announcer plays, by the bare name it uses: an event of
    // the announcer group that no other event shares (so the bare name
    // resolves), heard without a place. The numbered gate cues are formed.
    const std::string announcer = Slurp(kData / ".." / "src" / "entity" / "race_announcer.cpp");
    ASSERT_FALSE(announcer.empty());
    static const std::regex cue(R"re("((speech_[A-Za-z]+)|broken_wheel)")re");
    std::set<std::string> cues;
    for (auto it = std::sregex_iterator(announcer.begin(), announcer.end(), cue); it != std::sregex_iterator(); ++it)
        cues.insert((*it)[1]);
    ASSERT_NE(announcer.find("\"speech_gate%d\""), std::string::npos);
    cues.erase("speech_gate");
    for (int n = 1; n <= 30; ++n) cues.insert("speech_gate" + std::to_string(n));
    for (const char* c : {"speech_one", "speech_two", "speech_three", "speech_go", "speech_checkpoint", "broken_wheel"})
        EXPECT_TRUE(cues.count(c)) << c << " was not found in the announcer's code";
    for (const std::string& c : cues) {
        EXPECT_TRUE(events.names.count("vd/announcer/" + c)) << c;
        EXPECT_FALSE(events.positional.count("vd/announcer/" + c)) << c << " is positional";
        const auto n = events.shortNames.find(c);
        EXPECT_TRUE(n != events.shortNames.end() && n->second == 1) << c << " does not resolve by its bare name";
    }
    // The race's sounds; the loops say so.
    struct Cue {
        std::string name;
        bool loop;
    };
    std::vector<Cue> race = {
        {"vd/vehicle/horn_race", false}, {"vd/vehicle/water_splash", false}, {"vd/zombie/hit", false},
        {"vd/roadtrain/work", true},     {"vd/bonus/take", false},           {"vd/bonus/respawn", false},
        {"vd/artifact/take", false},     {"vd/artifact/work", true},
    };
    for (const char* m : {"race_on_low", "race_on_mid", "race_on_high", "race_idle", "race_coast"})
        race.push_back({std::string("vd/vehicle/") + m, true});
    for (const char* material : {"asphalt", "dirt", "grass", "mud", "metal", "concrete"}) {
        race.push_back({std::string("vd/vehicle/skid_") + material, true});
        race.push_back({std::string("vd/vehicle/crash_") + material, false});
    }
    for (const Cue& c : race) {
        EXPECT_TRUE(events.positional.count(c.name)) << c.name << " is missing or has no place";
        EXPECT_EQ(events.loops.count(c.name) == 1, c.loop) << c.name;
    }
    // Every motor table's samples are loops of the project.
    int samples = 0;
    for (const std::string& sample : QuotedValues(kData / "gamedata" / "def" / "vehicles.lua", "sample")) {
        ++samples;
        EXPECT_TRUE(events.loops.count(sample)) << "a motor table names '" << sample << "', no loop of the project";
    }
    EXPECT_GT(samples, 0);
    // Every playlist's track is a streamed music event, the race's
    // "GameMusic" among them.
    const std::string playlists = WithoutComments(Slurp(kData / "sound" / "playlist.lua"));
    EXPECT_NE(playlists.find("GameMusic = {"), std::string::npos);
    for (const std::string& track : QuotedValues(kData / "sound" / "playlist.lua", "sound"))
        EXPECT_EQ(track.rfind("vd/music/", 0), 0u) << track;
    EXPECT_NE(playlists.find("\"vd/music/race\""), std::string::npos);
    EXPECT_TRUE(events.names.count("vd/music/race"));
}

// The mono samples of a synthesised wave.
std::vector<float> WaveSamples(const fs::path& file, int& rate)
{
    const std::string bytes = Slurp(file);
    std::string error;
    MemorySource source(bytes.data(), uint32_t(bytes.size()));
    std::unique_ptr<SoundDecoder> d = OpenSoundDecoder(source, error);
    std::vector<float> out;
    if (!d || d->Format().channels != 1) return out;
    rate = int(d->Format().rate);
    std::vector<int16_t> pcm(4096);
    while (uint32_t n = d->Read(pcm.data(), 4096))
        for (uint32_t i = 0; i < n; ++i) out.push_back(pcm[i] / 32768.0f);
    return out;
}

TEST(BundledSounds, TheRaceMotorLoopsSoundTheirRpmAndLoopWithoutASeam)
{
    // Each loop's note is rpm / 20 Hz at the rpm the motor tables call its
    // "natural" one, so that every band sounds the same note at one rpm.
    struct Loop {
        const char* name;
        double natural;
    };
    for (const Loop& l : {Loop{"race_idle", 900}, Loop{"race_on_low", 2000}, Loop{"race_on_mid", 4000},
                          Loop{"race_on_high", 6200}, Loop{"race_coast", 4000}}) {
        SCOPED_TRACE(l.name);
        int rate = 0;
        const std::vector<float> s = WaveSamples(kGenerated / "sound" / "fx" / "vehicle" / (std::string(l.name) + ".wav"), rate);
        ASSERT_GT(s.size(), size_t(rate / 2));
        EXPECT_NEAR(game_test::DominantFrequency(s, s.size() / 4, size_t(rate / 4), rate), l.natural / 20, l.natural / 20 * 0.03);
        // No dip where the end runs into the start (a fade or a start from
        // silence would be heard every second), and no jump across it
        // bigger than the steps inside the loop.
        const auto rms = [&s](size_t from, size_t count) {
            double sum = 0;
            for (size_t i = from; i < from + count; ++i) sum += double(s[i]) * s[i];
            return std::sqrt(sum / double(count));
        };
        const size_t ms10 = size_t(rate / 100);
        const double whole = rms(0, s.size());
        EXPECT_GT(rms(0, ms10), 0.6 * whole) << "the loop starts from silence";
        EXPECT_GT(rms(s.size() - ms10, ms10), 0.6 * whole) << "the loop fades at its end";
        float largest = 0;
        for (size_t i = 1; i < s.size(); ++i) largest = std::max(largest, std::fabs(s[i] - s[i - 1]));
        EXPECT_LE(std::fabs(s.front() - s.back()), largest) << "a jump at the loop's seam";
    }
}

}  // namespace
}  // namespace vk2
