// The player view: fades, shakes, effect slots and the save image.
#include <gtest/gtest.h>

#include <cmath>

#include "app/cameras/player_view.h"
#include "app/clock/game_clock.h"
#include "app/test_support.h"
#include "core/console/cvar_table.h"
#include "fake_view_world.h"
#include "platform/random.h"
#include "render/commands/render_commands.h"
#include "render/commands/tracked_states.h"
#include "support/log_capture.h"

namespace vk2 {
namespace {

using test::LogCapture;

// Runs a PlayerView against a fake world and recorded render commands, so a test can read back
// what was drawn and which calls reached the world. Time moves only when a test writes to
// GameClock or passes a step to Update.
class PlayerViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::StartConsole();
        rend::InitRenderCommandLists();
        // The clock and the console variables are global, so each test starts by setting the ones
        // it depends on.
        GameClock::gameTime = 0;
        GameClock::realTime = 10;
        GameClock::realDelta = 0;
        cvars::r_width.SetInt(800);
        cvars::r_height.SetInt(600);
        cvars::cam_mode.SetInt(2);
        cvars::veh_surroundEffect.SetInt(1);
    }
    void TearDown() override {
        rend::ShutdownRenderCommandLists();
        cvars::cam_mode.SetInt(0);
    }
    // Renders one frame of real time dt; the alpha of the fade drawn (-1
    // when nothing was drawn).
    float Frame(float dt) {
        GameClock::realDelta = dt;
        const uint32_t first = rend::RecordingCommandCount();
        m_view.Render();
        for (uint32_t i = first; i < rend::RecordingCommandCount(); ++i) {
            const rend::RenderCommand& c = rend::RecordingCommands()[i];
            if (c.opcode != rend::kOpRect2D) continue;
            m_lastRect = c;
            // The alpha is the top byte of the packed colour, so results come in steps of 1/255.
            // An alpha of 0.25 cut down to 63 reads back as 0.2471, which is why the tests allow
            // 0.003.
            return float(uint32_t(c.b) >> 24) / 255.0f;
        }
        return -1.0f;
    }

    // The order of these members matters: the scope takes the address of the world, and
    // destruction runs backwards, so the view goes first, then the scope, and the world last.
    test::FakeViewWorld m_world;
    test::ScopedViewWorld m_scope{&m_world};
    PlayerView m_view;
    rend::RenderCommand m_lastRect{};
};

TEST_F(PlayerViewTest, FadeToBlackHoldsThenFadesBackIdle) {
    EXPECT_EQ(Frame(0.1f), -1.0f);  // idle
    m_view.FadeScreen(FadeColor{0, 0, 0, 1}, 2);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(Frame(0.5f), -1.0f) << "frame " << i;  // transparent, not advancing
    // The fade lasts 2 s, so a 0.5 s frame adds 0.25 to the alpha once it has begun to advance.
    EXPECT_NEAR(Frame(0.5f), 0.25f, 0.003f);
    EXPECT_NEAR(Frame(0.5f), 0.5f, 0.003f);
    // One screen-wide rectangle in pixels, blended by its alpha (code 2).
    const rend::Float4* rect = rend::RecordingFloat4(uint32_t(m_lastRect.c));
    EXPECT_EQ(rect->v[0], 0.0f);
    EXPECT_EQ(rect->v[1], 0.0f);
    EXPECT_EQ(rect->v[2], 800.0f);
    EXPECT_EQ(rect->v[3], 600.0f);
    EXPECT_EQ(m_lastRect.d, 2u);
    EXPECT_EQ(uint32_t(m_lastRect.b) & 0xFFFFFF, 0u);
    const rend::RenderCommand* all = rend::RecordingCommands();
    const uint32_t n = rend::RecordingCommandCount();
    // The rectangle sits between a state push and its pop, so the blend state set for the fade
    // does not reach later draws.
    EXPECT_EQ(all[n - 3].opcode, rend::kOpPushState);
    EXPECT_EQ(all[n - 3].b, 2u);
    EXPECT_EQ(all[n - 1].opcode, rend::kOpPopState);
    EXPECT_NEAR(Frame(0.5f), 0.75f, 0.003f);
    EXPECT_EQ(Frame(0.6f), 1.0f);
    EXPECT_EQ(Frame(5.0f), 1.0f);  // holds black
    // A remaining time of exactly -1 means idle. A finished fade to an opaque colour has to end on
    // another negative value, or the black screen would vanish.
    EXPECT_LT(m_view.fadeRemaining, 0.0f);
    EXPECT_NE(m_view.fadeRemaining, -1.0f);

    // Back to transparent: starts from opaque white and ends idle.
    m_view.FadeScreen(FadeColor{0, 0, 0, 0}, 1);
    EXPECT_EQ(m_view.fadeStart.r, 1.0f);
    EXPECT_EQ(m_view.fadeStart.a, 1.0f);
    for (int i = 0; i < 5; ++i) Frame(0.5f);
    EXPECT_EQ(uint32_t(m_lastRect.b) & 0xFFFFFF, 0xFFFFFFu);
    Frame(0.5f);
    // 0.5 + 0.6 = 1.1 s passes the 1 s fade time. The target is transparent, so the view goes back
    // to idle and draws nothing more.
    Frame(0.6f);
    EXPECT_EQ(m_view.fadeRemaining, -1.0f);
    EXPECT_EQ(Frame(0.1f), -1.0f);

    // Time 0 sets the colour at once; a flash starts from its colour.
    m_view.FadeScreen(FadeColor{1, 0, 0, 1}, 0);
    EXPECT_EQ(m_view.fadeCurrent.r, 1.0f);
    EXPECT_EQ(Frame(0.1f), 1.0f);
    // A flash is a fade in the other direction: it begins at the given colour and its target has
    // alpha 0.
    m_view.FlashScreen(FadeColor{1, 1, 1, 1}, 1);
    EXPECT_EQ(m_view.fadeStart.g, 1.0f);
    EXPECT_EQ(m_view.fadeTarget.a, 0.0f);
}

TEST_F(PlayerViewTest, ShakeJitterEnvelopeAndLifetime) {
    // The jitter is random, so the exact values below hold only for this seed and for this number
    // and order of random draws.
    plat::SeedRandom(1);
    // The arguments are position, radius 100, amplitude 5, frequency 50, duration 2 s and id -1.
    m_view.AddShake({0, 0, 0}, 100, 5, 50, 2, -1);
    m_view.Update({0, 0, 0}, 0.0f, Matrix44{});
    const PlayerView::Shake& s = m_view.shakes[0];
    EXPECT_NEAR(s.jitter.x, -3.0670f, 1e-4);
    EXPECT_NEAR(s.jitter.y, 0.6359f, 1e-4);
    EXPECT_NEAR(s.jitter.z, -4.9875f, 1e-4);
    EXPECT_NEAR(s.jitterRoll, 0.7719f, 1e-4);
    // The weighted sum, roll in radians.
    GameClock::gameTime = 0.3f;
    m_view.Update({10, 0, 0}, 0.0f, Matrix44{});
    // k is the share of the life that is left, 1.7 / 2 = 0.85. It damps the swing as k squared
    // and, as a divisor inside the sine, raises the frequency towards the end. The factor 0.9 is
    // the distance falloff, 1 - 10 / 100. Together they give m of about -0.61.
    const float k = (2.0f - 0.3f) / 2.0f;
    const float m = std::sin(0.3f * 50.0f / k) * k * k * 0.9f;
    Vec3 offset;
    float roll = 0;
    m_view.GetShake(&offset, &roll);
    // The jitter is read from the shake after the update, so the check still holds if Update has
    // drawn a new one.
    EXPECT_NEAR(offset.x, m_view.shakes[0].jitter.x * m, 1e-4);
    // The jitter roll is in degrees; 0.01745329 is pi / 180.
    EXPECT_NEAR(roll, m_view.shakes[0].jitterRoll * m * 0.01745329f, 1e-5);
    // Beyond the radius: nothing.
    m_view.Update({200, 0, 0}, 0.0f, Matrix44{});
    m_view.GetShake(&offset, &roll);
    EXPECT_EQ(offset, (Vec3{0, 0, 0}));
    // The last 0.1 s add nothing; past the end the shake is removed.
    GameClock::gameTime = 1.95f;
    m_view.Update({0, 0, 0}, 0.0f, Matrix44{});
    m_view.GetShake(&offset, &roll);
    EXPECT_EQ(offset, (Vec3{0, 0, 0}));
    EXPECT_EQ(m_view.shakeCount, 1);
    GameClock::gameTime = 2.01f;
    m_view.Update({0, 0, 0}, 0.0f, Matrix44{});
    EXPECT_EQ(m_view.shakeCount, 0);
}

TEST_F(PlayerViewTest, ShakeRenewalLimitIdleAndNonFinite) {
    m_view.AddShake({0, 0, 0}, 10, 1, 10, 1, 7);
    GameClock::gameTime = 0.5f;
    // The same id 7 renews the running shake instead of adding one: its end becomes 0.5 + 3 = 3.5
    // and its radius the new 20.
    m_view.AddShake({1, 0, 0}, 20, 2, 10, 3, 7);
    EXPECT_EQ(m_view.shakeCount, 1);
    EXPECT_EQ(m_view.shakes[0].end, 3.5f);
    EXPECT_EQ(m_view.shakes[0].radius, 20.0f);
    // Id -1 never matches an existing shake, so these calls fill the list; those beyond kMaxShakes
    // are dropped.
    for (int i = 0; i < 40; ++i) m_view.AddShake({0, 0, 0}, 10, 1, 10, 1, -1);
    EXPECT_EQ(m_view.shakeCount, PlayerView::kMaxShakes);

    m_view.Reset();
    m_view.AddShakeIfIdle({0, 0, 0}, 10, 1, 10, 1, -1);
    m_view.AddShakeIfIdle({0, 0, 0}, 10, 1, 10, 1, -1);
    EXPECT_EQ(m_view.shakeCount, 1);
    // Idle time is counted from the step passed to Update, not from gameTime. After 0.6 s a new
    // shake is still refused, after 1.2 s it is accepted. gameTime stays at 0.5, so the first
    // shake has not expired and the count becomes 2.
    m_view.Update({0, 0, 0}, 0.6f, Matrix44{});
    m_view.AddShakeIfIdle({0, 0, 0}, 10, 1, 10, 1, -1);
    EXPECT_EQ(m_view.shakeCount, 1);
    m_view.Update({0, 0, 0}, 0.6f, Matrix44{});
    m_view.AddShakeIfIdle({0, 0, 0}, 10, 1, 10, 1, -1);
    EXPECT_EQ(m_view.shakeCount, 2);

    m_view.Reset();
    // An infinite amplitude makes the summed offset not finite. Update logs this and leaves a zero
    // offset, so the bad value does not reach the camera.
    m_view.AddShake({0, 0, 0}, 10, INFINITY, 10, 0, -1);
    LogCapture log;
    m_view.Update({0, 0, 0}, 0.0f, Matrix44{});
    EXPECT_TRUE(log.Contains(LogLevel::FATAL,
                             "!IsNumber( m_totalShakeOffset ) || !IsNumber( m_totalShakeRoll )   curTime 0.5"))
        << log.All();
    // Starting from ones shows that GetShake really writes the zero offset; the roll pointer may
    // be null.
    Vec3 offset{1, 1, 1};
    m_view.GetShake(&offset, nullptr);
    EXPECT_EQ(offset, (Vec3{0, 0, 0}));
    EXPECT_EQ(m_view.shakeCount, 1);
}

TEST_F(PlayerViewTest, SaveImageOfShakesAndFade) {
    for (int i = 0; i < 3; ++i) m_view.AddShake({float(i), 0, 0}, 10, 1, 10, 2, i);
    m_view.FadeScreen(FadeColor{0, 0, 0, 1}, 2);
    std::vector<uint8_t> image;
    m_view.SaveRuntime(&image);
    // The image holds a 4 byte count and 60 bytes for each shake, 4 + 3 * 60 = 184, which leaves
    // 72 bytes for the rest of the state.
    EXPECT_EQ(image.size(), 256u);
    PlayerView back;
    size_t pos = 0;
    back.LoadRuntime(image, &pos);
    EXPECT_EQ(pos, image.size());
    EXPECT_EQ(back.shakeCount, 3);
    EXPECT_EQ(back.shakes[2].position.x, 2.0f);
    EXPECT_EQ(back.shakes[2].id, 2);
    EXPECT_EQ(back.fadeTarget.a, 1.0f);
    EXPECT_EQ(back.fadeRemaining, 2.0f);
    EXPECT_EQ(back.fadeInverseTime, 0.5f);
    // A cut image: the records that fit, later records start zeroed.
    image.resize(4 + 60 + 30);
    PlayerView cut;
    pos = 0;
    cut.LoadRuntime(image, &pos);
    EXPECT_EQ(cut.shakeCount, 3);
    EXPECT_EQ(cut.shakes[0].id, 0);
    EXPECT_EQ(cut.shakes[1].id, 0);
    EXPECT_EQ(cut.shakes[1].end, 0.0f);
}

TEST_F(PlayerViewTest, SurroundEffectFollowsTheGround) {
    EntityId player = m_world.Add("player", {0, 5, 0});
    m_world.groundMaterial = 4;
    // The fake world looks up material fields by "<material>.<field>", so this is the effect of
    // ground material 4.
    m_world.materialFields["4.surround_effect"] = "fx\\dust";
    // No local player: nothing.
    m_view.Update({}, 0.1f, Matrix44{});
    EXPECT_EQ(m_view.surroundEffect, kNoEntityId);
    m_world.localPlayer = player;
    for (int mode : {0, 2}) {
        cvars::cam_mode.SetInt(mode);
        m_view.Update({}, 0.1f, Matrix44{});
    }
    const EntityId first = m_view.surroundEffect;
    ASSERT_NE(first, kNoEntityId);
    EXPECT_EQ(m_world.At(first).effect, "fx\\dust");
    EXPECT_EQ(m_world.At(first).flags & kEntityFlagNotSaved, kEntityFlagNotSaved);
    EXPECT_EQ(m_world.lastTrace.group, 3);
    EXPECT_EQ(m_world.lastTrace.mask, 770u);
    // The ray ends 10 units below the player at height 5, and ignores the player so that it cannot
    // hit its own start.
    EXPECT_EQ(m_world.lastTrace.to, (Vec3{0, -5, 0}));
    EXPECT_EQ(m_world.lastTrace.ignore, player);
    // The same name (in another spelling) keeps it; a new name replaces it.
    m_world.materialFields["4.surround_effect"] = "FX/Dust";
    // Names are compared without regard to case or slash direction; otherwise a mere respelling
    // would restart the effect.
    m_view.Update({}, 0.1f, Matrix44{});
    EXPECT_EQ(m_view.surroundEffect, first);
    m_world.materialFields["4.surround_effect"] = "fx\\snow";
    m_view.Update({}, 0.1f, Matrix44{});
    EXPECT_FALSE(m_world.At(first).playing);
    EXPECT_NE(m_view.surroundEffect, first);
    EXPECT_EQ(m_world.At(m_view.surroundEffect).effect, "fx\\snow");
    // Off with the variable.
    cvars::veh_surroundEffect.SetInt(0);
    m_view.Update({}, 0.1f, Matrix44{});
    EXPECT_EQ(m_view.surroundEffect, kNoEntityId);
    cvars::veh_surroundEffect.SetInt(1);
}

TEST_F(PlayerViewTest, AreaAndScreenEffects) {
    m_world.hasEnvironment = true;
    m_world.areaEffect = "rain";
    m_world.areaEffect2 = "fog";
    m_view.Update({}, 0.1f, Matrix44{});
    ASSERT_NE(m_view.areaEffect, kNoEntityId);
    const EntityId fog = m_view.areaEffect2;
    ASSERT_NE(fog, kNoEntityId);
    // Outside the editor the second area effect keeps running; in it, it changes.
    m_world.areaEffect2 = "mist";
    m_view.Update({}, 0.1f, Matrix44{});
    EXPECT_EQ(m_view.areaEffect2, fog);
    m_world.editor = true;
    m_view.Update({}, 0.1f, Matrix44{});
    EXPECT_NE(m_view.areaEffect2, fog);
    EXPECT_EQ(m_world.At(m_view.areaEffect2).effect, "mist");

    // The screen effect: the material is forgotten after each update, and
    // a stopped effect becomes camera effect 2.
    EntityId player = m_world.Add("player");
    m_world.localPlayer = player;
    m_world.materialFields["6.screen_effect"] = "fx\\mud";
    cvars::veh_wheelScreenEffect.SetInt(1);
    // The material has to be set again before each update that should keep the effect. The next
    // Update finds -1 and stops it.
    m_view.SetScreenEffectMaterial(6);
    m_view.Update({}, 0.1f, Matrix44{});
    const EntityId mud = m_view.screenEffect;
    ASSERT_NE(mud, kNoEntityId);
    EXPECT_EQ(m_view.screenEffectMaterial, -1);
    EntityId oldCameraEffect = m_world.Add("cam fx");
    // Slot 2 is filled beforehand to show the handover: the stopped effect takes the slot and the
    // one that was there is removed from the world.
    m_view.AttachCameraEffect(2, oldCameraEffect);
    m_view.Update({}, 0.1f, Matrix44{});
    EXPECT_EQ(m_view.screenEffect, kNoEntityId);
    EXPECT_EQ(m_view.cameraEffects[2], mud);
    EXPECT_FALSE(m_world.At(mud).playing);
    EXPECT_TRUE(m_world.At(oldCameraEffect).removed);
}

TEST_F(PlayerViewTest, EffectAttachmentBoundsAndDetach) {
    EntityId fx = m_world.Add("fx");
    LogCapture log;
    // Valid slots are 0 to 3. Two bad indices through two attach calls make the four errors
    // counted below.
    for (int bad : {-1, 4}) {
        m_view.AttachCameraEffect(bad, fx);
        m_view.AttachScreenEffect(bad, fx);
    }
    EXPECT_EQ(log.Count(LogLevel::ERROR, "bad effect index"), 4);
    m_view.AttachCameraEffect(3, fx);
    m_view.AttachScreenEffect(0, fx);
    EXPECT_EQ(m_view.cameraEffects[3], fx);
    m_view.Update({}, 0.1f, Matrix44{});
    EXPECT_EQ(m_world.moves[fx], 1);  // camera effects follow; screen effects stay
    // With the camera fixed, camera effects are no longer moved, so the move count stays at 1.
    cvars::scene_fixCamera.SetInt(1);
    m_view.Update({}, 0.1f, Matrix44{});
    EXPECT_EQ(m_world.moves[fx], 1);
    cvars::scene_fixCamera.SetInt(0);
    m_view.DetachCameraEffects();
    m_view.DetachScreenEffects();
    EXPECT_EQ(m_view.cameraEffects[3], kNoEntityId);
    EXPECT_EQ(m_view.screenEffects[0], kNoEntityId);
    // The same effect sat in both a camera and a screen slot, so it is cleared once by each detach
    // call.
    EXPECT_EQ(std::count(m_world.calls.begin(), m_world.calls.end(), "clear " + std::to_string(fx)), 2);
}

}  // namespace
}  // namespace vk2
