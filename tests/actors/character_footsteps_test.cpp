// The characters' footsteps over a running sound system (OpenAL Soft's
// wave-file output, a sound project of the test's own): a character that
// walks from grass onto rock plays the grass step, then the rock step, a
// stride apart; a footstep frame command steps at once; standing still, in
// the air or on ground without a footstep cue nothing plays.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "audio/sound_emitter.h"
#include "audio/sound_system.h"
#include "character_fixture.h"
#include "core/files/file_server.h"
#include "platform/audio/sound_events.h"
#include "render/model/anim_names.h"
#include "render/model/sequence.h"
#include "support/sound_fixture.h"

namespace vk2::ai::test {
namespace {

namespace fs = std::filesystem;
constexpr float kDt = 0.02f;

class FootstepTest : public CharacterTest {
protected:
    void SetUp() override {
        m_dir = fs::temp_directory_path() / ("vk2_footsteps_" + std::to_string(getpid()));
        fs::remove_all(m_dir);
        vk2::test::WriteText(m_dir / "sound" / "vd.fev",
                             "vk2-sound-project 1\nproject vd\ncategory default\ngroup steps\n"
                             "event grass\n  file sound/step.wav\n  category default\n"
                             "event concrete\n  file sound/step.wav\n  category default\n");
        vk2::test::WriteFile(m_dir / "sound" / "step.wav", vk2::test::ToneWav(0.05));
        vk2::test::WriteText(m_dir / "sound" / "playlist.lua", "Music = {}\n");
        vk2::test::WriteText(m_dir / "alsoft.conf", "[wave]\nfile = " + (m_dir / "out.wav").string() + "\n");
        vk2::test::WriteText(m_dir / "datasources.txt", m_dir.string() + "\n");
        ::setenv("ALSOFT_CONF", (m_dir / "alsoft.conf").c_str(), 1);
        ::setenv("ALSOFT_DRIVERS", "wave", 1);
        CharacterTest::SetUp();
        ASSERT_TRUE(FileServer::Init((m_dir / "datasources.txt").c_str()));
        SoundSystem::Create();
        ASSERT_TRUE(SoundSystem::Get()->Init()) << "the wave-file output did not open";
        // Two surfaces with their step cues; "Bare" has none.
        GameMaterialManager::Get()->ReleasePhysics();
        ASSERT_TRUE(Run("Materials = { Default = { phys = {} },"
                        " Grass = { phys = {}, ['footstep_snd_<none>'] = 'vd/steps/grass' },"
                        " Rock = { phys = {}, ['footstep_snd_<none>'] = 'vd/steps/concrete' },"
                        " Bare = { phys = {} } }"));
        ASSERT_TRUE(GameMaterialManager::Get()->LoadFromGlobals());
        GameMaterialManager::Get()->InitPhysics();
        ASSERT_TRUE(CharacterDefs(R"(
            grass = { class = 'BaseEntity', physics = { solid_type = 2, static = true, material = 'Grass' } },
            rock = { class = 'BaseEntity', physics = { solid_type = 2, static = true, material = 'Rock' } },
            bare = { class = 'BaseEntity', physics = { solid_type = 2, static = true, material = 'Bare' } },
            walker = { class = 'TestCharacter', footstep_stride = 2 },
        )"));
    }
    void TearDown() override {
        m_container->Clear();
        SoundSystem::Destroy();
        FileServer::Shutdown();
        CharacterTest::TearDown();
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }
    // A floor of the def whose top is at height 0 from minX to maxX.
    void Ground(const char* def, float minX, float maxX) {
        Block({(minX + maxX) * 0.5f, -0.5f, 0}, {(maxX - minX) * 0.5f, 0.5f, 10}, def);
    }
    // The events of the cues the entity started since the last call.
    std::vector<std::string> NewCues(const BaseEntity* e) {
        std::vector<std::string> out;
        const SoundEmitter* emitter = e->GetSoundEmitter();
        for (uint32_t i = 0; emitter && i < emitter->cueCount; ++i) {
            const int32_t handle = emitter->cues[i].handle;
            bool seen = false;
            for (int32_t h : m_seen) seen = seen || h == handle;
            if (seen) continue;
            m_seen.push_back(handle);
            const SoundCue* cue = SoundCue::Get(handle);
            const char* name = nullptr;
            int32_t position = 0, length = 0;
            if (cue && cue->event) cue->event->GetInfo(&name, &position, &length);
            out.push_back(name ? name : "?");
        }
        return out;
    }
    fs::path m_dir;
    std::vector<int32_t> m_seen;
};

TEST_F(FootstepTest, AWalkFromGrassOntoRockPlaysEachGroundsStepAStrideApart) {
    Ground("grass", -10.0f, 0.0f);
    Ground("rock", 0.0f, 10.0f);
    TestCharacter* c = Hero({-6.0f, 0.0f, 0.0f}, "walker");
    ASSERT_NE(c, nullptr);
    // Standing still: no step.
    for (int i = 0; i < 10; ++i) c->MoveCharacter({0, 0, 0}, kDt);
    ASSERT_TRUE(c->m_standingOnCollision);
    EXPECT_TRUE(NewCues(c).empty());
    // 10 units at 0.1 a frame, steps 2 apart: the first after 1, then one
    // each 2, each of the ground it was taken on.
    std::vector<std::string> steps;
    std::vector<float> where;
    for (int i = 0; i < 100; ++i) {
        c->MoveCharacter({0.1f, 0, 0}, kDt);
        for (const std::string& cue : NewCues(c)) {
            steps.push_back(cue);
            where.push_back(c->GetPos().x);
        }
    }
    ASSERT_EQ(steps.size(), 5u);
    for (size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(where[i], -5.0f + 2.0f * float(i), 0.15f);
        EXPECT_EQ(steps[i], where[i] < 0.0f ? "vd/steps/grass" : "vd/steps/concrete");
    }
}

TEST_F(FootstepTest, AFootstepCommandStepsOnceAndOnlyOnGroundWithACue) {
    Ground("rock", -5.0f, 0.0f);
    Ground("bare", 0.0f, 5.0f);
    TestCharacter* c = Hero({-2.0f, 0.0f, 0.0f}, "walker");
    ASSERT_NE(c, nullptr);
    rend::FrameCommand step;
    step.command = static_cast<uint32_t>(rend::GetFrameCommandId("footstep_right"));
    struct Case {
        const char* what;
        Vec3 at;
        std::vector<std::string> cues;
    };
    const Case cases[] = {{"on rock", {-2.0f, 0.0f, 0.0f}, {"vd/steps/concrete"}},
                          {"on ground without a step cue", {2.0f, 0.0f, 0.0f}, {}},
                          {"in the air", {-2.0f, 3.0f, 0.0f}, {}}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        c->SetPosition(k.at);
        c->m_verticalSpeed = 0.0f;
        c->MoveCharacter({0, 0, 0}, kDt);
        NewCues(c);
        c->HandleFrameCommand(step, 0.0f);
        EXPECT_EQ(NewCues(c), k.cues);
    }
}

}  // namespace
}  // namespace vk2::ai::test
