// The mechanisms' sounds over a running sound system (OpenAL Soft's
// wave-file output, a sound project of the test's own): the valve's work
// cue starts once and its finish sound plays untagged; the generator's work
// cue follows its level while the listener is near and stops out of range,
// and its death sound plays when it is killed.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "audio/sound_emitter.h"
#include "audio/sound_system.h"
#include "core/files/file_server.h"
#include "core/kernel/message_bus.h"
#include "entity/damage_info.h"
#include "level/generators.h"
#include "level/levers.h"
#include "level/mechanism_fixture.h"

namespace vk2::ai::test {
namespace {

namespace fs = std::filesystem;

// A mono 16-bit WAV of silence.
std::string SilentWav(uint32_t samples) {
    auto u32 = [](std::string& s, uint32_t v) {
        for (int i = 0; i < 4; ++i) s += char((v >> (8 * i)) & 0xFF);
    };
    auto u16 = [](std::string& s, uint16_t v) {
        s += char(v & 0xFF);
        s += char(v >> 8);
    };
    std::string w = "RIFF";
    u32(w, 36 + samples * 2);
    w += "WAVEfmt ";
    u32(w, 16);
    u16(w, 1);
    u16(w, 1);
    u32(w, 22050);
    u32(w, 44100);
    u16(w, 2);
    u16(w, 16);
    w += "data";
    u32(w, samples * 2);
    w += std::string(samples * 2, '\0');
    return w;
}

class MechanismSoundTest : public MechanismTest {
protected:
    void SetUp() override {
        m_dir = fs::temp_directory_path() / ("vk2_mechanism_sounds_" + std::to_string(getpid()));
        fs::remove_all(m_dir);
        fs::create_directories(m_dir / "sound");
        std::ofstream(m_dir / "sound" / "vd.fev") << "vk2-sound-project 1\nproject vd\ncategory default\n"
                                                     "group tests\n"
                                                     "event loop\n  file sound/quiet.wav\n  category default\n"
                                                     "  loop 1\n"
                                                     "event short\n  file sound/quiet.wav\n  category default\n";
        std::ofstream(m_dir / "sound" / "quiet.wav", std::ios::binary) << SilentWav(11025);
        std::ofstream(m_dir / "sound" / "playlist.lua") << "Music = {}\n";
        std::ofstream(m_dir / "alsoft.conf") << "[wave]\nfile = " << (m_dir / "out.wav").string() << "\n";
        std::ofstream(m_dir / "datasources.txt") << m_dir.string() << "\n";
        ::setenv("ALSOFT_CONF", (m_dir / "alsoft.conf").c_str(), 1);
        ::setenv("ALSOFT_DRIVERS", "wave", 1);
        MechanismTest::SetUp();
        if (!GetMessageBus()) CreateMessageBus();
        ASSERT_TRUE(FileServer::Init((m_dir / "datasources.txt").c_str()));
        SoundSystem::Create();
        ASSERT_TRUE(SoundSystem::Get()->Init()) << "the wave-file output did not open";
        ASSERT_TRUE(Defs(R"(
            valve = { class = 'Valve', work_sound = 'vd/tests/loop', finish_sound = 'vd/tests/short',
                      start_value = 0, max_value = 30 },
            generator = { class = 'Generator', work_sound = 'vd/tests/loop', death_sound = 'vd/tests/short',
                          damageable = true, health = 5 },
        )"));
    }
    void TearDown() override {
        m_container->Clear();
        SoundSystem::Destroy();
        FileServer::Shutdown();
        MechanismTest::TearDown();
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }
    // The handles of the entity's cues with this id.
    static std::vector<int32_t> Cues(const BaseEntity* e, int32_t id) {
        std::vector<int32_t> out;
        const SoundEmitter* emitter = e->GetSoundEmitter();
        for (uint32_t i = 0; emitter && i < emitter->cueCount; ++i)
            if (emitter->cues[i].id == id) out.push_back(emitter->cues[i].handle);
        return out;
    }
    fs::path m_dir;
};

TEST_F(MechanismSoundTest, TheValvesWorkCueStartsOnceAndItsFinishSoundPlaysUntagged) {
    auto* v = SpawnAs<Valve>("valve", "valve");
    SetPlayer(Counter());
    Tick();  // past the time the value would run back from
    v->Use(nullptr, nullptr, 0);
    const std::vector<int32_t> first = Cues(v, Valve::kWorkCue);
    ASSERT_EQ(first.size(), 1u);
    // Turning on, and running back after a pause, keep the same cue.
    for (int i = 0; i < 5; ++i) {
        v->Use(nullptr, nullptr, 0);
        Tick();
    }
    Ticks(6);
    EXPECT_EQ(Cues(v, Valve::kWorkCue), first);
    EXPECT_TRUE(Cues(v, 0).empty());
    while (!v->m_used) {
        v->Use(nullptr, nullptr, 0);
        Tick();
    }
    EXPECT_EQ(Cues(v, 0).size(), 1u);  // the finish sound
}

TEST_F(MechanismSoundTest, TheGeneratorsWorkCueFollowsItsLevelNearTheListener) {
    auto* g = SpawnAs<Generator>("generator", "generator");
    ASSERT_TRUE(g->PostSpawn());
    g->SetPosition(SoundSystem::Get()->ListenerPosition() + Vec3{3, 0, 0});
    g->SetWorkSoundLevel(0.5f);
    ASSERT_EQ(Cues(g, Generator::kWorkCue).size(), 1u);
    const int32_t cue = Cues(g, Generator::kWorkCue)[0];
    g->SetWorkSoundLevel(0.75f);
    EXPECT_EQ(Cues(g, Generator::kWorkCue), std::vector<int32_t>{cue});
    EXPECT_FLOAT_EQ(SoundEmitter::GetCueVolume(g->GetSoundEmitter(), Generator::kWorkCue), 0.75f);
    g->SetWorkSoundLevel(0.0f);
    EXPECT_TRUE(Cues(g, Generator::kWorkCue).empty());
    // Beyond 10 units of the listener it stays silent.
    g->SetPosition(SoundSystem::Get()->ListenerPosition() + Vec3{11, 0, 0});
    g->SetWorkSoundLevel(1.0f);
    EXPECT_TRUE(Cues(g, Generator::kWorkCue).empty());
    // Killed: the death sound, untagged.
    DamageInfo hit;
    hit.Init(Counter(), Counter(), 10.0f, DamageType::kBullet);
    g->TakeDamage(hit);
    EXPECT_TRUE(g->HasFlag(EntityFlags::kDead));
    EXPECT_EQ(Cues(g, 0).size(), 1u);
}

}  // namespace
}  // namespace vk2::ai::test
