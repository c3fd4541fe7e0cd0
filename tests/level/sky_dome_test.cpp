// The sky dome: the thunderbolt limit and picture bag, the scripted flash
// over the curve, the world parameters, the six submissions and the
// registration.
#include <set>

#include <gtest/gtest.h>

#include "core/console/cvar_table.h"
#include "level/sky_dome.h"
#include "level/weather_fixture.h"
#include "platform/random.h"
#include "world/scene.h"

namespace vk2::ai::test {
namespace {

class SkyDomeTest : public WeatherTest {
protected:
    // Spawning is enough to register the dome, so the tests can call the static Thunderbolt
    // straight afterwards.
    SkyDome* Sky(const char* name = "sky") {
        auto* sky = SkyDome::Cast(m_container->SpawnEntityByDefName("SkyDome", name));
        EXPECT_NE(sky, nullptr);
        return sky;
    }
    // Slot 0 holds the world's x size, slot 1 the wrap height step and slot 2 the flash, as
    // picture number plus curve value, or 0 when there is none.
    static float Param(int slot) { return RenderRecord::Get().params[slot]; }
    // Callers rely on the destructor having run on return, since that is what drops the dome's
    // registration.
    void Delete(BaseEntity* e) {
        e->Remove();
        m_container->DeleteRemovedEntities();
        m_container->DeleteRemovedEntities();
    }
    // The time is set outright and the frame count moves on, so each call is a new frame at an
    // exact moment. The step passed to Think does not advance gameTime.
    void ThinkAt(float time) {
        GameClock::gameTime = time;
        ++GameClock::frameCount;
        m_container->Think(0.01f);
    }
};

// The gap is measured from the last accepted flash. A request 2.9 s later is refused and does not
// restart the wait, so one at exactly 3.0 s passes.
TEST_F(SkyDomeTest, ThunderboltsAtLeastThreeSecondsApart) {
    SkyDome* sky = Sky();
    ASSERT_EQ(SkyDome::Registered(), sky);
    EXPECT_FALSE(sky->HasFlag(EntityFlags::kUpdating));
    EXPECT_TRUE(sky->HasFlag(EntityFlags::kAlwaysVisible));
    GameClock::gameTime = 10.0f;
    SkyDome::Thunderbolt();
    EXPECT_FLOAT_EQ(sky->FlashStart(), 10.0f);
    EXPECT_TRUE(sky->HasFlag(EntityFlags::kUpdating));
    GameClock::gameTime = 12.9f;
    SkyDome::Thunderbolt();
    EXPECT_FLOAT_EQ(sky->FlashStart(), 10.0f);  // one flash
    GameClock::gameTime = 13.0f;
    SkyDome::Thunderbolt();
    EXPECT_FLOAT_EQ(sky->FlashStart(), 13.0f);  // two
}

// Pictures are drawn like cards from a bag of four: none repeats until all are used. Several seeds
// are tried because the order is random.
TEST_F(SkyDomeTest, FourFlashesShowEachPictureOnceAndTheFifthNeverRepeatsTheFourth) {
    for (uint32_t seed : {1u, 2u, 7u, 99u, 12345u}) {
        SCOPED_TRACE(seed);
        plat::SeedRandom(seed);
        SkyDome* sky = Sky();
        std::set<int> pictures;
        int fourth = 0;
        for (int i = 0; i < 4; ++i) {
            // Requests are spaced by exactly the minimum gap, so none is refused and each draws a
            // picture.
            GameClock::gameTime = 100.0f + 3.0f * float(i);
            SkyDome::Thunderbolt();
            // A repeated picture would leave the set with fewer than four entries.
            pictures.insert(sky->FlashPicture());
            fourth = sky->FlashPicture();
        }
        EXPECT_EQ(pictures, (std::set<int>{1, 2, 3, 4}));
        for (int round = 0; round < 6; ++round) {
            GameClock::gameTime += 3.0f;
            SkyDome::Thunderbolt();
            // Rounds 0 and 4 are flashes 5 and 9, the first out of a refilled bag and the only
            // ones that could match the flash before. By then "fourth" holds the previous picture,
            // as it is updated every round.
            if (round % 4 == 0) EXPECT_NE(sky->FlashPicture(), fourth) << "round " << round;
            fourth = sky->FlashPicture();
        }
        // Without this, the next seed would run with the old dome still alive.
        Delete(sky);
    }
}

TEST_F(SkyDomeTest, ScriptedFlashFollowsTheCurveAndEnds) {
    SkyDome* sky = Sky();
    ASSERT_TRUE(Run("S = SystemGetGlobalObject('EntityContainer'):FindEntityByName('sky')\nS:Thunderbolt(3)"))
        << g_scriptServer.GetLastError();
    EXPECT_TRUE(sky->HasFlag(EntityFlags::kUpdating));
    EXPECT_EQ(sky->FlashPicture(), 3);
    // Game time stands still during the script call, so this is also the flash's start.
    const float start = GameClock::gameTime;
    struct Case {
        float at, value;
    };
    // At 0.08 s the curve index is 0.08 / 1.3 × 49, about 3.02, just past the peak, so picture 3
    // shows as 3.9987. At 1.29 s the curve is back at 0 and only the 3 remains.
    for (const Case& c : {Case{0.0f, 3.0f}, Case{0.08f, 3.9987f}, Case{0.65f, 3.0f + SkyDome::FlashCurve(0.65f)},
                          Case{1.29f, 3.0f}}) {
        ThinkAt(start + c.at);
        EXPECT_NEAR(Param(2), c.value, 2e-3f) << c.at;
    }
    // Just past 1.3 s the slot falls from 3 to 0, so a dark picture and no flash stay distinct,
    // and the dome stops updating.
    ThinkAt(start + 1.31f);
    EXPECT_FLOAT_EQ(Param(2), 0.0f);
    EXPECT_FALSE(sky->HasFlag(EntityFlags::kUpdating));
}

TEST_F(SkyDomeTest, CurveSamples) {
    // Index = seconds / 1.3 × 49, linear between the samples.
    struct Case {
        float index, value;
    };
    // The half indices test the interpolation: 2.5 lies midway between 0 and 1, and 32.5 gives
    // half of 0.00059.
    for (const Case& c : {Case{0, 0}, Case{2.5f, 0.5f}, Case{3, 1}, Case{9, 0.99537f}, Case{32, 0.00059f},
                          Case{32.5f, 0.000295f}, Case{40, 0}, Case{49, 0}}) {
        EXPECT_NEAR(SkyDome::FlashCurve(c.index * 1.3f / 49.0f), c.value, 1e-5f) << c.index;
    }
}

TEST_F(SkyDomeTest, WorldParametersSixFacesAndTheSwitch) {
    rend::SceneState& scene = rend::GetSceneState();
    // The scene state is global. It is put back right after the load, so the checks below also
    // show that the values were handed over during the load.
    const Vec3 savedSize = scene.worldSize;
    const float savedStep = scene.wrapHeightStep;
    scene.worldSize = Vec3{2048.0f, 100.0f, 1024.0f};
    scene.wrapHeightStep = 12.5f;
    ASSERT_TRUE(ReadLevel(R"(<Entity Name="sky" Def="SkyDome" Pos="0 0 0"/>)"));
    scene.worldSize = savedSize;
    scene.wrapHeightStep = savedStep;
    SkyDome* sky = Named<SkyDome>("sky");
    ASSERT_NE(sky, nullptr);
    EXPECT_FLOAT_EQ(Param(0), 2048.0f);
    EXPECT_FLOAT_EQ(Param(1), 12.5f);
    Vec3 lo, hi;
    sky->GetLocalBounds(lo, hi);
    EXPECT_EQ(lo.x, -1.0f);
    EXPECT_EQ(hi.z, 1.0f);

    // With the switch off nothing may be submitted, and the still empty list shows it.
    cvars::g_drawSky.SetInt(0);
    sky->PrepareRender();
    EXPECT_TRUE(RenderRecord::Get().drawFaces.empty());
    cvars::g_drawSky.SetInt(1);
    rend::RenderQueueCubeFaceOffset() = 0;
    sky->PrepareRender();
    const std::vector<uint32_t>& faces = RenderRecord::Get().drawFaces;
    // The size is asserted first because stepping back six from the end of a shorter list would be
    // undefined.
    ASSERT_GE(faces.size(), 6u);
    // The last six submissions go to faces 0..5; the offset is back at 0.
    EXPECT_EQ(std::vector<uint32_t>(faces.end() - 6, faces.end()), (std::vector<uint32_t>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(rend::RenderQueueCubeFaceOffset(), 0u);
}

TEST_F(SkyDomeTest, TheNewestDomeIsRegisteredAndOnlyItsOwnDestructorDropsIt) {
    SkyDome* first = Sky("first");
    SkyDome* second = Sky("second");
    EXPECT_EQ(SkyDome::Registered(), second);
    // Deleting the older dome must not clear a registration that already belongs to the newer one.
    Delete(first);
    EXPECT_EQ(SkyDome::Registered(), second);
    Delete(second);
    EXPECT_EQ(SkyDome::Registered(), nullptr);
    SkyDome::Thunderbolt();  // nothing registered: nothing happens
}

}  // namespace
}  // namespace vk2::ai::test
