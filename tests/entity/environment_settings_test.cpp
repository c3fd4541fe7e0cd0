// The environment settings entity: what a key pushes, the post-effect table,
// reading the look back, actions and the fog blend.
#include <string>

#include "core/console/cvar_table.h"
#include "entity/env_fog.h"
#include "entity/environment_settings.h"
#include "entity/save_game.h"
#include "entity_fixture.h"

namespace vk2::ai::test {
namespace {

// Moves values between an EnvironmentSettings or EnvFog entity, the console variables and the
// script's PostEffects table, and checks each direction. A property or action goes in through
// SetProperty or AcceptEvent, and the result is read from the variables. Timed blends depend on
// GameClock::gameTime: a test sets the clock, starts the blend, moves the clock and calls Think.
// The variables and the clock outlive a test, so the fixture puts them back to their defaults
// afterwards.
class EnvironmentSettingsTest : public EntityTest {
protected:
    void TearDown() override {
        for (CVar* v : {&cvars::g_fogColor, &cvars::g_fogNearDist, &cvars::g_fogFarDist, &cvars::g_fogPower,
                        &cvars::g_fogThreshold, &cvars::g_fogBlendTime, &cvars::g_lightDir, &cvars::g_lightDirVert,
                        &cvars::g_sunFlareSize, &cvars::mp_poseWindYaw})
            v->SetString(v->DefaultText());
        GameClock::gameTime = 0.0f;
        EntityTest::TearDown();
    }
};

TEST_F(EnvironmentSettingsTest, AnyKeyPushesEverything) {
    ASSERT_TRUE(Run("PostEffects = {}"));
    EnvironmentSettings env;
    // Constructing the entity is enough to make it the global instance; it was not spawned through
    // a container.
    EXPECT_EQ(GetEnvironmentSettings(), &env);
    EXPECT_TRUE(env.SetProperty("wind_yaw", "120"));
    EXPECT_EQ(cvars::mp_poseWindYaw.GetFloat(), 120.0f);
    EXPECT_EQ(cvars::g_fogFarDist.GetFloat(), 1000.0f);
    EXPECT_EQ(cvars::g_fogColor.GetUInt(), 0x10101010u);
    EXPECT_NEAR(cvars::g_lightDir.GetFloat(), 0.0f, 1e-4f);  // light_dir (0, -1, 0)
    // The vertical angle is measured from straight up: 180 is straight down here, and 90 is level
    // in the read-back test below.
    EXPECT_NEAR(cvars::g_lightDirVert.GetFloat(), 180.0f, 1e-3f);
    EXPECT_EQ(cvars::g_sunFlareSize.GetFloat(), 100.0f);
    EXPECT_EQ(Show("PostEffects.bloomnessFactor"), "1");
    EXPECT_EQ(Show("PostEffects.remapTinLerp"), "0.5");
    EXPECT_EQ(Show("PostEffects.remapBias"), "0");
}

TEST_F(EnvironmentSettingsTest, ReadingBackClampsBloomAndNeedsThePostEffectTable) {
    EnvironmentSettings env;
    struct Case {
        const char* value;
        float read;
    };
    for (const Case& c : {Case{"3", 1.0f}, Case{"-2", 0.0f}, Case{"0.25", 0.25f}}) {
        ASSERT_TRUE(Run(std::string("PostEffects = { bloomnessFactor = ") + c.value + " }"));
        env.ReadPostEffectParams();
        EXPECT_EQ(env.m_bloomnessFactor, c.read) << c.value;
        // Reading also writes the clamped value back to the table. to_string gives "1.000000", so
        // it goes through Show as well to get the same number format on both sides.
        EXPECT_EQ(Show("PostEffects.bloomnessFactor"), Show(std::to_string(c.read))) << c.value;
    }
    // Without the table the post-effect members stay; the rest is read back.
    ASSERT_TRUE(Run("PostEffects = nil"));
    cvars::g_fogNearDist.SetFloat(7.0f);
    cvars::g_lightDir.SetFloat(90.0f);
    cvars::g_lightDirVert.SetFloat(90.0f);
    // Differs from the 0.25 that the last case left, so the check can tell a kept member from a
    // stale one.
    env.m_bloomnessFactor = 0.75f;
    env.ReadPostEffectParams();
    EXPECT_EQ(env.m_bloomnessFactor, 0.75f);
    EXPECT_EQ(env.m_fogStart, 7.0f);
    EXPECT_NEAR(env.m_lightDir.x, 1.0f, 1e-5f);
    EXPECT_NEAR(env.m_lightDir.y, 0.0f, 1e-5f);
    // Pushing has to work without the table too: the fog variable is still written.
    env.SetProperty("fog_power", "2");
    EXPECT_EQ(cvars::g_fogPower.GetFloat(), 2.0f);
}

TEST_F(EnvironmentSettingsTest, ActionsWriteTheVariablesOnly) {
    EnvironmentSettings env;
    Variant v;
    v.SetFloat(300.0f);
    EXPECT_TRUE(env.AcceptEvent("SetFogEnd", nullptr, nullptr, v));
    EXPECT_EQ(cvars::g_fogFarDist.GetFloat(), 300.0f);
    // The member keeps its 1000, so after an action the entity and the variable differ.
    EXPECT_EQ(env.m_fogEnd, 1000.0f);
}

TEST_F(EnvironmentSettingsTest, FogBlendRunsInThinkAndSaves) {
    EnvironmentSettings env;
    GameClock::gameTime = 10.0f;
    env.BlendTo(FogValues{0xD8D8D8D8u, 100.0f, 500.0f, 3.0f, 0.0f});
    GameClock::gameTime = 10.1f;
    env.Think();
    // The blend starts from the variables' present colour: 0x10 to 0xD8 is 16 to 216, and halfway
    // is 116, or 0x74. Reaching halfway after 0.1 s means the blend time is 0.2 s.
    EXPECT_EQ(cvars::g_fogColor.GetUInt(), 0x74747474u);
    GameClock::gameTime = 10.21f;
    env.Think();
    EXPECT_EQ(cvars::g_fogFarDist.GetFloat(), 500.0f);
    EXPECT_FALSE(env.Blend().Running());

    SaveGame save;
    env.SaveRuntime(save);
    // Spoils the variable, so the 500 seen after loading can come only from the save.
    cvars::g_fogFarDist.SetFloat(1.0f);
    save.SetReadPos(0);
    env.LoadRuntime(save);
    EXPECT_EQ(cvars::g_fogFarDist.GetFloat(), 500.0f);
    EXPECT_EQ(cvars::g_fogColor.GetUInt(), 0xD8D8D8D8u);
}

}  // namespace
}  // namespace vk2::ai::test

namespace vk2::ai::test {
namespace {

TEST_F(EnvironmentSettingsTest, EnvFogBlendsOnceOverItsOwnTime) {
    EnvFog fog;
    EXPECT_FALSE(fog.GetFlags() & EntityFlags::kUpdating);
    fog.SetProperty("lerp_time", "2");
    fog.SetProperty("fog_end", "200");
    GameClock::gameTime = 5.0f;
    EXPECT_TRUE(fog.AcceptEvent("ApplyFogSettings", nullptr, nullptr, Variant()));
    EXPECT_TRUE(fog.GetFlags() & EntityFlags::kUpdating);
    GameClock::gameTime = 6.0f;
    cvars::g_fogFarDist.SetFloat(0.0f);  // a second firing in the blend keeps the start values
    fog.ApplyFogSettings();
    fog.Think();
    // Half of the 2 seconds has passed: 1000 + (200 - 1000) x 0.5 = 600. A blend restarted from
    // the 0 written above would still show 0.
    EXPECT_EQ(cvars::g_fogFarDist.GetFloat(), 600.0f);
    GameClock::gameTime = 7.01f;
    fog.Think();
    EXPECT_EQ(cvars::g_fogFarDist.GetFloat(), 200.0f);
    EXPECT_FALSE(fog.GetFlags() & EntityFlags::kUpdating);
}

TEST_F(EnvironmentSettingsTest, EnvFogWithoutATimeAppliesAtOnce) {
    EnvFog fog;
    fog.SetProperty("lerp_time", "0");
    fog.SetProperty("fog_power", "4");
    GameClock::gameTime = 3.0f;
    fog.ApplyFogSettings();
    // The clock has not moved since the start, so elapsed time and duration are both 0, and that
    // must count as finished.
    fog.Think();
    EXPECT_EQ(cvars::g_fogPower.GetFloat(), 4.0f);
}

}  // namespace
}  // namespace vk2::ai::test
