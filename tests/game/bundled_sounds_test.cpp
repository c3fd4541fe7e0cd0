// The game's bundled sound project against the sounds the build synthesises
// and voices: every event names files that exist and decode, positional
// events are mono, music streams, and no sound reaches full scale; every
// event the definitions, the materials, the soundscapes and the action
// game's code name is in the project.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "ai/monsters/soldier_sentences.h"

#include "platform/audio/sound_decoder.h"
#include "platform/audio/sound_project.h"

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
                              "weapons", "explosions", "level", "weather", "items", "player", "monsters", "voice"}) {
        bool found = false;
        for (const ProjectGroupDesc& g : project.groups) found |= g.name == group;
        EXPECT_TRUE(found) << group;
    }
}

struct Events {
    std::set<std::string> names;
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

}  // namespace
}  // namespace vk2
