// Point lights: animation strings and their limits, switching, the play
// rate, the explosion flash, level nodes, save images and ParseBool.
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "core/console/cvar_table.h"
#include "entity/save_game.h"
#include "level/blast_wave.h"
#include "level/lights_fixture.h"
#include "level/point_lights.h"

namespace vk2::ai::test {
namespace {

// Spawns point lights from script defs, level nodes and save images, then reads back both the
// entity's own fields and the description it handed to the render scene. The letters of the
// flicker and expand strings drive intensity and radii: Think moves the light's time on by the
// clock's delta, and the result shows up in the scene under LightIndex. A light takes a scene slot
// when it is switched on and gives it back when it is switched off or removed, so the counts of
// entities and of scene lights are checked together. Tests that look at errors open a LogCapture
// just before the call under test.
class PointLightTest : public LightsFixture {
protected:
    // The defs are loaded before each test. A failed ASSERT here is fatal, so gtest does not run
    // the test body against missing defs.
    void SetUp() override {
        LightsFixture::SetUp();
        // The defs are Lua tables, so string.rep builds the long string in place. In "long_expand"
        // 3 flicker letters, 124 expand letters and 1 more frame make 128, one over the limit of
        // 127.
        ASSERT_TRUE(Defs(R"(
            flame = { class = 'PointLight', flicker = 'az', ext_rad = 4, int_rad = 1, fps = 2,
                      diffuse_color = '255 0 0 255', specular_color = '0 0 255 128' },
            long_expand = { class = 'PointLight', flicker = 'abc', expand = string.rep('m', 124), ext_rad = 5 },
            bad_colour = { class = 'PointLight', diffuse_color = '10 20' },
            boom = { class = 'PhysExplosion', light_minRadius = 2, light_maxRadius = 6, light_time = 0.5,
                     light_color = '255 128 0 255' },
            quiet_boom = { class = 'PhysExplosion' },
        )"));
    }
    PointLight* Light(const char* def = "PointLight", const char* name = nullptr) {
        return SpawnAs<PointLight>(def, name);
    }
    // Reads the value the scene holds, not the entity's copy. The light must be on, since the slot
    // index comes from the light itself.
    static float SceneIntensity(const PointLight* l) { return rend::Scene::GetLightDesc(l->LightIndex()).intensity; }
    // Counts the lights that are still in play. A removed entity can still stand in the
    // container's list, so those marked as removed are left out.
    int LiveLights() const {
        int n = 0;
        for (int i = 0; i < m_container->Entities().Count(); ++i)
            if (PointLight* l = PointLight::Cast(m_container->Entities().At(i)); l && !l->IsRemoved()) ++n;
        return n;
    }
};

TEST_F(PointLightTest, AnimationLimitsTakeOrRefuseWithTheMessage) {
    struct Case {
        int flicker, expand;
        bool flickerTaken, expandTaken;
    };
    // A flicker string alone may have 127 letters. With an expand string the sum flicker + expand
    // + 1 must stay within 127: 3 + 123 + 1 = 127 is taken, 3 + 124 + 1 = 128 is refused, and with
    // no flicker 126 is the longest expand.
    for (const Case& c : {Case{127, 0, true, true}, Case{128, 0, false, true}, Case{3, 123, true, true},
                          Case{3, 124, true, false}, Case{0, 126, true, true}, Case{0, 127, true, false}}) {
        PointLight* l = Light();
        LogCapture log;
        EXPECT_EQ(l->SetFlicker(std::string(size_t(c.flicker), 'k').c_str()), c.flickerTaken) << c.flicker;
        // A refused string leaves the size at 0 on this new light, so f is also the base for the
        // expand positions below.
        const int f = l->m_flickerSize;
        EXPECT_EQ(f, c.flickerTaken ? c.flicker : 0);
        // Rows with an expand length of 0 never call SetExpand. Their expandTaken is true so that
        // they add nothing to the expected error count.
        if (c.expand) {
            EXPECT_EQ(l->SetExpand(std::string(size_t(c.expand), 'm').c_str()), c.expandTaken);
        }
        if (c.expandTaken && c.expand) {
            // The expand letters start one frame behind the flicker letters, and their first
            // letter is repeated after the last. For 3 and 123 that is frames 4 to 126, with the
            // repeat in frame 127.
            EXPECT_EQ(l->Frames()[f + 1], 'm');
            EXPECT_EQ(l->Frames()[f + c.expand + 1], 'm');
        }
        // Each refusal logs exactly one error, and the loop below wants the limit 128 named in its
        // text.
        EXPECT_EQ(log.Errors().size(), size_t(!c.flickerTaken) + size_t(!c.expandTaken)) << c.flicker << c.expand;
        for (const std::string& e : log.Errors()) EXPECT_NE(e.find("128"), std::string::npos) << e;
        l->Remove();
    }
}

TEST_F(PointLightTest, ATooLongExpandEndsSpawnBeforeTheLaterKeys) {
    LogCapture log;
    PointLight* l = Light("long_expand");
    ASSERT_NE(l, nullptr);
    ASSERT_EQ(log.Errors().size(), 1u);
    EXPECT_NE(log.Errors()[0].find("expand"), std::string::npos);
    // The flicker string was read before the expand string failed, so its three letters stay.
    EXPECT_EQ(l->m_flickerSize, 3);
    EXPECT_EQ(l->m_expandSize, 0);
    EXPECT_EQ(l->Light().outerRadius, 1.0f);  // "ext_rad" not read
}

TEST_F(PointLightTest, DefKeysAndAnUnreadableColour) {
    PointLight* l = Light("flame");
    EXPECT_EQ(l->Light().outerRadius, 4.0f);
    EXPECT_EQ(l->Light().innerRadius, 1.0f);
    EXPECT_EQ(l->m_fps, 2.0f);
    // The def lists red, green, blue, alpha, while the packed value holds alpha in the top byte,
    // then red, green, blue. So '255 0 0 255' becomes 0xFFFF0000, and an alpha of 128 in the
    // specular colour becomes the leading 0x80.
    EXPECT_EQ(l->Light().diffuseColor, 0xFFFF0000u);
    EXPECT_EQ(l->Light().specularColor, 0x800000FFu);
    LogCapture log;
    Light("bad_colour");
    ASSERT_EQ(log.Errors().size(), 1u);
    EXPECT_EQ(log.Errors()[0], "'bad_colour': Can't read color");
}

TEST_F(PointLightTest, FlickerInterpolatesTheLettersAndWraps) {
    PointLight* l = Light("flame");
    l->TurnOn();
    ASSERT_TRUE(l->IsOn());
    EXPECT_TRUE(l->HasFlag(EntityFlags::kUpdating));
    struct Case {
        float t, intensity;
    };
    // Time is in seconds and 'a' stands for 0, 'z' for 1. At 2 letters a second, 0.5 s is frame 1,
    // the 'z'. At 0.75 s the position is 1.5, halfway from 'z' back to the repeated 'a', which
    // gives 0.5.
    for (const Case& c : {Case{0.5f, 1.0f}, Case{0.75f, 0.5f}, Case{0.25f, 0.5f}, Case{0.0f, 0.0f}}) {
        l->m_animTime = c.t;
        // With no time passing, Think evaluates the light at exactly the time set above.
        GameClock::delta = 0.0f;
        l->Think();
        EXPECT_NEAR(SceneIntensity(l), c.intensity, 1e-5f) << c.t;
    }
    // Two letters at 2 a second: one pass in a second, wrapped.
    l->m_animTime = 0.0f;
    // 0.75 + 0.75 = 1.5 wraps to 0.5, and 0.5 + 0.75 = 1.25 wraps to 0.25. The remainder is kept,
    // so the animation does not drift when a step crosses the end.
    GameClock::delta = 0.75f;
    l->Think();
    EXPECT_NEAR(l->m_animTime, 0.75f, 1e-6f);
    l->Think();
    EXPECT_NEAR(l->m_animTime, 0.5f, 1e-6f);
    l->Think();
    EXPECT_NEAR(l->m_animTime, 0.25f, 1e-6f);
}

TEST_F(PointLightTest, ExpandScalesTheRadiiForTheUpdateOnly) {
    PointLight* l = Light("flame");
    ASSERT_TRUE(l->SetExpand("az"));
    l->TurnOn();
    l->m_animTime = 0.75f;  // halfway from 'z' to the repeated 'a'
    l->Think();
    const rend::LightDesc d = rend::Scene::GetLightDesc(l->LightIndex());
    // The expand factor is 0.5 here, so radii 4 and 1 reach the scene as 2 and 0.5. The entity's
    // own radius must stay 4, or each update would scale a value that was already scaled.
    EXPECT_NEAR(d.outerRadius, 2.0f, 1e-5f);
    EXPECT_NEAR(d.innerRadius, 0.5f, 1e-5f);
    EXPECT_EQ(l->Light().outerRadius, 4.0f);
    // A new flicker string keeps the expand string behind it.
    ASSERT_TRUE(l->SetFlicker("abcdef"));
    // Six flicker letters fill frames 0 to 5 and the repeated 'a' frame 6. The expand string
    // therefore moves to frames 7 and 8, with its own repeat in frame 9.
    EXPECT_EQ(l->Frames()[7], 'a');
    EXPECT_EQ(l->Frames()[8], 'z');
    EXPECT_EQ(l->Frames()[9], 'a');
    EXPECT_FALSE(l->SetFlicker(std::string(125, 'q').c_str()));  // 125 + 2 + 1 > 127
    // A refused string changes nothing: the six letters set before stay in use.
    EXPECT_EQ(l->m_flickerSize, 6);
}

TEST_F(PointLightTest, WithoutAnimationTheLightStaysStill) {
    PointLight* l = Light();
    // PostSpawn is what switches this light on; the test does not call TurnOn itself.
    ASSERT_TRUE(l->PostSpawn());
    ASSERT_TRUE(l->IsOn());
    // With no letters to play there is nothing to update, so the light does not ask for Think
    // calls.
    EXPECT_FALSE(l->HasFlag(EntityFlags::kUpdating));
    EXPECT_EQ(SceneIntensity(l), 1.0f);
    // Switching: TurnOff frees the slot, twice is once.
    EXPECT_EQ(rend::Scene::CountLights(), 1u);
    EXPECT_TRUE(Act(l, "TurnOff"));
    EXPECT_TRUE(Act(l, "TurnOff"));
    EXPECT_FALSE(l->IsOn());
    EXPECT_EQ(rend::Scene::CountLights(), 0u);
    EXPECT_TRUE(Act(l, "TurnOn"));
    EXPECT_TRUE(Act(l, "TurnOn"));
    EXPECT_EQ(rend::Scene::CountLights(), 1u);
    // The light follows the entity.
    l->SetPosition({1.0f, 2.0f, 3.0f});
    EXPECT_EQ(rend::Scene::GetLightDesc(l->LightIndex()).position.y, 2.0f);
    // Removing a lit light must free its scene slot without a TurnOff first.
    l->Remove();
    EXPECT_EQ(rend::Scene::CountLights(), 0u);
}

TEST_F(PointLightTest, APlayRateOfNothingHoldsOrEnds) {
    // None of these rates can give a usable frame position: zero and negative rates never reach
    // the end, and NaN or infinity would spoil the time. Such a light holds at time 0, or is
    // removed if it was to end after playing.
    for (float fps : {0.0f, -3.0f, NAN, INFINITY}) {
        // The holding light comes first and is removed by hand below, so the count of 0 in the
        // second pass speaks for the killed light alone.
        for (bool kill : {false, true}) {
            PointLight* l = Light("flame");
            l->m_fps = fps;
            l->m_killAfterPlay = kill;
            l->TurnOn();
            Step(0.1f);
            if (kill) {
                EXPECT_EQ(LiveLights(), 0) << fps;
            } else {
                EXPECT_EQ(l->m_animTime, 0.0f) << fps;
                EXPECT_EQ(SceneIntensity(l), 0.0f);  // frame 0: 'a'
                l->Remove();
                Step(0.0f);
            }
        }
    }
}

TEST_F(PointLightTest, ExplosionLightPlaysThePatternOnceAndGoes) {
    cvars::cl_explosionLightPattern.SetString("azzzttjjffcca");
    PointLight* l = SpawnExplosionLight({5.0f, 1.0f, 0.0f}, 1.5f, 7.0f, 0xFF8040C0u, 0.5f);
    ASSERT_NE(l, nullptr);
    // The pattern has 13 letters to play in 0.5 s, so the rate is 13 / 0.5 = 26 letters a second.
    EXPECT_FLOAT_EQ(l->m_fps, 26.0f);
    EXPECT_TRUE(l->m_killAfterPlay);
    ASSERT_TRUE(l->IsOn());
    const rend::LightDesc d = rend::Scene::GetLightDesc(l->LightIndex());
    EXPECT_EQ(d.position.x, 5.0f);
    EXPECT_EQ(d.innerRadius, 1.5f);
    EXPECT_EQ(d.outerRadius, 7.0f);
    EXPECT_EQ(d.diffuseColor, 0xFF8040C0u);
    EXPECT_EQ(d.specularColor, 0xFF8040C0u);
    float lived = 0.0f;
    // The bound of 2 seconds ends the loop if the light never goes, so a failure shows in the
    // check below and not as a hang.
    while (LiveLights() > 0 && lived < 2.0f) {
        Step(1.0f / 100.0f);
        lived += 1.0f / 100.0f;
    }
    // The tolerance of 0.03 allows about three steps of 0.01 s, as the light can end only on a
    // step.
    EXPECT_NEAR(lived, 0.5f, 0.03f);
    EXPECT_EQ(rend::Scene::CountLights(), 0u);
    // No time to play: gone at once.
    for (float duration : {0.0f, -1.0f, NAN}) {
        EXPECT_EQ(SpawnExplosionLight({}, 1.0f, 4.0f, 0xFFFFFFFFu, duration), nullptr) << duration;
        EXPECT_EQ(LiveLights(), 0);
        EXPECT_EQ(rend::Scene::CountLights(), 0u);
    }
}

TEST_F(PointLightTest, AFullLightTableLeavesTheLightOffAndTheFlashGone) {
    // Every slot is taken by a plain light, so the next one to be switched on finds no room.
    for (uint32_t i = 0; i < rend::kMaxSceneLights; ++i) rend::Scene::AddLight(rend::LightDesc{});
    LogCapture log;
    PointLight* lamp = Light("flame");
    lamp->TurnOn();
    EXPECT_FALSE(lamp->IsOn());
    // A light that got no slot must not stay on the update list either.
    EXPECT_FALSE(lamp->HasFlag(EntityFlags::kUpdating));
    EXPECT_EQ(SpawnExplosionLight({}, 1.0f, 4.0f, 0xFFFFFFFFu, 0.5f), nullptr);
    EXPECT_EQ(log.Errors().size(), 2u);  // the scene's, once for each
    // The one left is the lamp, which stays as an entity that is off. The flash is removed, since
    // nobody holds it to switch it on later.
    EXPECT_EQ(LiveLights(), 1);
}

TEST_F(PointLightTest, AnExplosionLightsTheSceneByItsDef) {
    PhysExplosion* boom = SpawnPhysExplosion("boom", {0.0f, 2.0f, 0.0f});
    ASSERT_NE(boom, nullptr);
    ASSERT_EQ(LiveLights(), 1);
    ASSERT_EQ(rend::Scene::CountLights(), 1u);
    // The flash is the only light in the scene, so it is read from slot 0. The def's minimum
    // radius arrives as the inner one and the maximum as the outer one.
    const rend::LightDesc d = rend::Scene::GetLightDesc(0);
    EXPECT_EQ(d.innerRadius, 2.0f);
    EXPECT_EQ(d.outerRadius, 6.0f);
    EXPECT_EQ(d.diffuseColor, 0xFFFF8000u);
    EXPECT_EQ(d.position.y, 2.0f);
    boom->Remove();
    // No "light_minRadius": no flash.
    ASSERT_NE(SpawnPhysExplosion("quiet_boom", {}), nullptr);
    // This one is the first explosion's flash, which outlives the removed explosion. Its
    // light_time is 0.5 s, so running for 1 s is enough to see it end by itself.
    EXPECT_EQ(LiveLights(), 1);
    RunFor(1.0f);
    EXPECT_EQ(LiveLights(), 0);
}

TEST_F(PointLightTest, LevelNodesLoadAndSave) {
    {
        LogCapture log;
        // A node without a position fails the whole read, and the first message names the entity.
        EXPECT_FALSE(ReadLevel("<Entity Name='dark' Def='PointLight'/>"));
        ASSERT_FALSE(log.Errors().empty());
        EXPECT_EQ(log.Errors()[0], "PointLight::Load: Empty 'Pos' attribute for entity 'dark'");
    }
    LogCapture log;
    // A radius and an ext_rad stand on the same node, and ext_rad wins: 6, not 9. Colours are read
    // in hex or decimal, 4278190335 being 0xFF0000FF. The word in start_off is matched without
    // regard to case.
    ASSERT_TRUE(ReadLevel("<Entity Name='lamp' Def='PointLight' Pos='1 2 3' radius='9' ext_rad='6' int_rad='2' "
                          "diffuse_color='0xFF00FF00' specular_color='4278190335'/>"
                          "<Entity Name='off' Def='PointLight' Pos='0 0 0' start_off='YES'/>"));
    EXPECT_TRUE(log.Errors().empty());
    auto* lamp = PointLight::Cast(m_container->GetEntityByName("lamp"));
    auto* off = PointLight::Cast(m_container->GetEntityByName("off"));
    ASSERT_NE(lamp, nullptr);
    ASSERT_NE(off, nullptr);
    EXPECT_TRUE(lamp->IsOn());
    EXPECT_FALSE(off->IsOn());
    const rend::LightDesc d = rend::Scene::GetLightDesc(lamp->LightIndex());
    EXPECT_EQ(d.position.z, 3.0f);
    EXPECT_EQ(d.outerRadius, 6.0f);
    EXPECT_EQ(d.innerRadius, 2.0f);
    EXPECT_EQ(d.diffuseColor, 0xFF00FF00u);
    EXPECT_EQ(d.specularColor, 0xFF0000FFu);
    pugi::xml_document out;
    pugi::xml_node node = out.append_child("Entity");
    ASSERT_TRUE(lamp->Save(node));
    // Radii are written with five decimals and colours as eight hex digits, whatever form the
    // level used.
    EXPECT_STREQ(node.attribute("ext_rad").value(), "6.00000");
    EXPECT_STREQ(node.attribute("int_rad").value(), "2.00000");
    EXPECT_STREQ(node.attribute("diffuse_color").value(), "0xFF00FF00");
    EXPECT_STREQ(node.attribute("specular_color").value(), "0xFF0000FF");
}

TEST_F(PointLightTest, SaveImageRestoresTheLightAndMendsBadSizes) {
    PointLight* l = Light("flame");
    l->SetPosition({0.0f, 4.0f, 0.0f});
    l->TurnOn();
    SaveGame save;
    save.Begin();
    l->SaveRuntime(save);
    save.Finish();
    PointLight* copy = Light();
    ASSERT_TRUE(save.CheckHeader());
    copy->LoadRuntime(save);
    // Nothing may be left over: the load must read exactly as much as the save wrote, or whatever
    // follows in the image would be read from the wrong place.
    EXPECT_EQ(save.Remaining(), 0u);
    ASSERT_TRUE(copy->IsOn());
    // The slot index is not carried over. The copy takes a slot of its own, as the first light
    // still holds the saved one.
    EXPECT_NE(copy->LightIndex(), l->LightIndex());
    EXPECT_EQ(copy->m_flickerSize, 2);
    EXPECT_EQ(copy->Frames()[1], 'z');
    EXPECT_EQ(rend::Scene::GetLightDesc(copy->LightIndex()).position.y, 4.0f);
    EXPECT_EQ(rend::Scene::GetLightDesc(copy->LightIndex()).outerRadius, 4.0f);
    EXPECT_TRUE(copy->HasFlag(EntityFlags::kUpdating));

    // Sizes off the limits: both 0, an ERROR, and a light that stays still.
    for (auto [f, e] : {std::pair{200, 0}, std::pair{-1, 0}, std::pair{3, 124}, std::pair{0, -5}}) {
        // The sizes are written straight into the fields, past the checks in SetFlicker and
        // SetExpand, so that the image carries them. The pair 3 and 124 is the narrow case: each
        // fits alone, but 3 + 124 + 1 = 128 does not.
        l->m_flickerSize = f;
        l->m_expandSize = e;
        SaveGame bad;
        bad.Begin();
        l->SaveRuntime(bad);
        bad.Finish();
        PointLight* c = Light();
        ASSERT_TRUE(bad.CheckHeader());
        LogCapture log;
        c->LoadRuntime(bad);
        EXPECT_EQ(log.Errors().size(), 1u) << f << " " << e;
        EXPECT_EQ(c->m_flickerSize, 0);
        EXPECT_EQ(c->m_expandSize, 0);
        EXPECT_FALSE(c->HasFlag(EntityFlags::kUpdating));
        c->Remove();
    }
}

TEST_F(PointLightTest, ParseBoolReadsTheTwoWordListsOnly) {
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string("<E a='YEAH' b='Nope' c='maybe' d='' e='1' f='none'/>"));
    const pugi::xml_node n = doc.first_child();
    struct Case {
        const char* attribute;
        bool found, value;
    };
    for (const Case& c : {Case{"a", true, true}, Case{"b", true, false}, Case{"c", false, true},
                          Case{"d", false, true}, Case{"e", true, true}, Case{"f", true, false},
                          Case{"missing", false, true}}) {
        // Starting from true tells two results apart: a word read as false changes the value,
        // while an unknown word, an empty text or a missing attribute returns false and leaves it
        // alone.
        bool out = true;
        EXPECT_EQ(ParseBool(n, c.attribute, out), c.found) << c.attribute;
        EXPECT_EQ(out, c.value) << c.attribute;
    }
    bool out = true;
    // An empty node is treated like a missing attribute.
    EXPECT_FALSE(ParseBool(pugi::xml_node(), "a", out));
}

}  // namespace
}  // namespace vk2::ai::test
