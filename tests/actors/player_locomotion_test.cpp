// The player's state choice and locomotion states: the eleven priorities,
// the forced states, relaxing (and a model that cannot), the knock-back's
// facing and easing, the fall damage by height with its rumble, the jump in
// the air after sliding, and a fall off a ledge through whole frames.
#include <cfloat>
#include <functional>
#include <string>

#include "app/devtools/debug_draw_queue.h"
#include "app/input/controller_rumble.h"
#include "app/input/input_devices.h"
#include "core/console/cvar_table.h"
#include "entity/damage_info.h"
#include "entity/navigation_hulls.h"
#include "entity/save_game.h"
#include "player_fixture.h"
#include "render/camera/active_camera.h"
#include "render/camera/camera.h"
#include "render/model/sequence.h"
#include "support/log_capture.h"

namespace vk2::ai::test {
namespace {

// Checks how the player chooses, enters and leaves its locomotion states by spawning a real player
// on a flat floor and stepping it in fixed frames. Each test raises request flags or moves the
// player, then either runs whole frames or calls one state function directly, and reads back the
// state id, the activity, the position and the health. The models are built in memory with
// sequences of known length, so frame counts can be worked out from the 0.05 s step. Clock,
// console variables, camera, rumble and debug queue are shared by the process, so the fixture or
// the test that changes one sets it back.
int Act(const char* name) { return rend::GetActivityId(name); }

class PlayerLocomotionTest : public PlayerTest {
protected:
    // The order matters: the base fixture comes first, the models must exist before the
    // definitions name them, and the floor must be there before the player is spawned above it.
    void SetUp() override {
        PlayerTest::SetUp();
        // A model with a sequence per locomotion activity, and one without RELAX.
        const std::vector<BoneShape> bones = {{-1, {}, {}}, {0, {0, 0.9f, 0}, {}}};
        // The track starts and ends at the same place, so these sequences move nothing and only
        // their lengths count: 0.5 s is ten frames.
        const auto held = std::vector<rend::writer::Track>{Slide(1, {0, 0.9f, 0}, {0, 0.9f, 0})};
        for (const char* name : {"walker", "stiff"}) {
            AnimModel& model = MakeModel(bones, name);
            for (const char* activity :
                 {"IDLE", "RUN", "STAND_JUMP", "RUN_JUMP", "FALL", "RUN_FALL", "LONG_FALL", "RUN_LONG_FALL",
                  "STAND_LANDING", "RUN_LANDING", "RUN_STOP_LANDING", "STAND_LONG_LANDING", "RUN_LONG_LANDING",
                  "THREAT", "CASTED_AWAY_FRONT", "CASTED_AWAY_BACK", "CASTED_AWAY_LEFT", "CASTED_AWAY_RIGHT"})
                model.Add({activity, Act(activity), 0.5f, held});
            // Only walker can relax. Stiff is the same model without this one sequence, so a
            // difference between the two comes from RELAX alone.
            if (std::string(name) == "walker") model.Add({"relax", Act("RELAX"), 1.0f, held});
        }
        // A runner whose bone 1 is the mover: RUN walks 3 units forward (-z)
        // a second.
        AnimModel& runner = MakeModel({{-1, {}, {}}, {0, {}, {}}, {0, {0, 0.9f, 0}, {}}}, "runner");
        runner.model.moverBone = 1;
        runner.Add({"idle", Act("IDLE"), 0.5f, held});
        // The slide covers 3 units along -z in a 1 s sequence, so one 0.05 s frame is worth 0.15
        // units.
        runner.Add({"run", Act("RUN"), 1.0f, {Slide(1, {0, 0, 0}, {0, 0, -3})}});
        ASSERT_TRUE(PlayerDefs(R"(
            Runner = { class = 'PlayerCharacter', model = 'runner', health = 100, damageable = true },
            Walker = { class = 'PlayerCharacter', model = 'walker', health = 100, damageable = true },
            Stiff = { class = 'PlayerCharacter', model = 'stiff', health = 100, damageable = true },)"));
        Floor(0.0f);
        GameClock::timeFactor = 1.0f;
        // Every frame count in these tests rests on this step: 20 frames are one second. Changing
        // it breaks the waits below.
        GameClock::delta = 0.05f;
        rend::PublishActiveCamera(nullptr);
        Spawn("Walker");
    }
    // The console variables outlive a test, so each one that a test here changes goes back,
    // whether the test passed or stopped early at an assertion.
    void TearDown() override {
        cvars::game_playerRelaxTimeout.SetString(cvars::game_playerRelaxTimeout.DefaultText());
        cvars::cl_debugDamage.SetInt(0);
        cvars::mover_debug.SetInt(0);
        cvars::cl_debugUse.SetInt(0);
        ResetControllerRumble();
        // The devices are destroyed only if this test created them; a set that was already there
        // belongs to someone else.
        if (m_madeDevices) DestroyInputDevices();
        PlayerTest::TearDown();
    }
    // Clearing the container ends the previous player, so pointers taken before a second Spawn
    // must not be used after it.
    void Spawn(const char* def) {
        m_container->Clear();
        m_player = SpawnPlayer(def);
        ASSERT_NE(m_player, nullptr);
        // The start is slightly above the floor at height 0, and the position is set before the
        // physics body is created from it.
        m_player->SetPosition({0, 0.05f, 0});
        ASSERT_TRUE(m_player->CreatePhysics());
    }
    // Whole frames of the player's think.
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            // The clock moves before Think, so the player sees the new time together with the step
            // that led to it.
            GameClock::gameTime += GameClock::delta;
            m_player->Think();
        }
    }
    int State() const { return m_player->CurrentStateId(); }

    PlayerCharacter* m_player = nullptr;
    bool m_madeDevices = false;
};

TEST_F(PlayerLocomotionTest, SelectStateTakesTheFirstOfElevenRequests) {
    // The fatality row needs a handle that leads to a live entity; what kind of entity it is does
    // not matter to the choice.
    BaseEntity* target = m_container->SpawnEntityByDefName("Weapon", "target");
    ASSERT_NE(target, nullptr);
    using namespace PlayerState;
    PlayerCharacter& p = *m_player;
    struct Row {
        const char* what;
        std::function<void()> set;
        int expected;
    };
    // In priority order; each row is asked with it and every later row set.
    const std::vector<Row> rows = {
        {"unsupported 0.3 s", [&] { p.m_fallTime = -0.01f; }, kFall},
        {"jump", [&] { p.m_wantJump = true; }, kJump},
        {"grenade, rolled", [&] { p.m_wantThrowGrenade = p.m_rollGrenade = true; }, kRollGrenade},
        {"harvest", [&] { p.m_wantHarvest = true; }, kHarvest},
        {"picking up", [&] { p.m_isPickingUpRanged = true; }, kPickingUpWeapon},
        {"hitting a fatality target", [&] { p.m_isHitting = true, p.m_fatalityTarget = target->GetHandle(); },
         kMeleeAttack2},
        {"reload", [&] { p.m_wantReload = true; }, kReload},
        {"fire", [&] { p.m_wantFire = true; }, kRangeAttack},
        {"block", [&] { p.m_wantBlocking = true; }, kBlock},
        {"movement", [&] { p.SetMoveKey(0, 1, true); }, kMove},
        {"nothing", [] {}, kIdle},
    };
    // Row by row the highest request is dropped. With first = 1, jump and everything below it are
    // set but the fall is not, so kJump must win over nine rows at once.
    for (size_t first = 0; first < rows.size(); ++first) {
        // Reload and fire are ignored in melee mode, so their rows could not win with it on.
        p.m_meleeMode = false;
        for (size_t i = first; i < rows.size(); ++i) rows[i].set();
        EXPECT_EQ(p.SelectState(), rows[first].expected) << rows[first].what;
        // Clear for the next row.
        p.m_fallTime = 0.3f;
        // What is left set here would outrank the next row, so every flag that a row can set is
        // cleared, along with the fall countdown above.
        p.m_wantJump = p.m_wantThrowGrenade = p.m_rollGrenade = p.m_wantHarvest = false;
        p.m_isPickingUpRanged = p.m_isHitting = p.m_wantReload = p.m_wantFire = p.m_wantBlocking = false;
        p.m_fatalityTarget = kNoEntity;
        p.m_moveInput.Clear();
    }
    // The conditions within the rows.
    p.m_wantThrowGrenade = true;
    // The same throw request without m_rollGrenade gives the overhand state instead of the rolling
    // one.
    EXPECT_EQ(p.SelectState(), kThrow);
    p.m_wantThrowGrenade = false;
    p.m_isHitting = true;
    // Hitting alone is the ordinary attack; only a fatality target turns it into kMeleeAttack2.
    EXPECT_EQ(p.SelectState(), kMeleeAttack);
    p.m_isHitting = false;
    p.m_wantReload = p.m_wantFire = true;
    p.m_meleeMode = true;  // neither reloads nor fires in melee mode
    EXPECT_EQ(p.SelectState(), kIdle);
    p.m_meleeMode = false;
    p.m_wantReload = false;
    p.m_aimingToFriendly = true;
    // m_wantFire is still set from above, so Idle here shows that aiming at a friend holds the
    // shot back, and the wall check below does the same.
    EXPECT_EQ(p.SelectState(), kIdle);
    p.m_aimingToFriendly = false;
    p.m_weaponBlockedByWall = true;
    EXPECT_EQ(p.SelectState(), kIdle);
    p.m_weaponBlockedByWall = false;
    // Fire energy: without the energizer or the ranged weapon's use, aimed
    // shots need the single-shot energy, others the automatic one.
    p.m_useRangedWeapon = false;
    // An energy of 50 is enough for automatic fire but not for a single shot, so the same amount
    // passes unaimed and fails once m_wantAim is set.
    p.m_weaponEnergy = 50.0f;
    EXPECT_EQ(p.SelectState(), kRangeAttack);
    p.m_wantAim = true;
    EXPECT_EQ(p.SelectState(), kIdle);
    // With the energizer the energy is no longer asked for, so the aimed shot that was just
    // refused goes through.
    p.energizer = true;
    EXPECT_EQ(p.SelectState(), kRangeAttack);
}

TEST_F(PlayerLocomotionTest, ForcedStatesDependOnWhatRuns) {
    using namespace PlayerState;
    struct Case {
        int current, forced;
        bool taken;
    };
    // Threat may interrupt only the resting states of this table, while a knock-back also breaks
    // into Move. Neither a fatality attack, a harvest nor a fall gives way to it, and a running
    // knock-back does not give way to a fall.
    for (const Case& c : {Case{kIdle, kThreat, true}, Case{kRelax, kThreat, true}, Case{kMove, kThreat, false},
                          Case{kMove, kCastedAway, true}, Case{kMeleeAttack2, kCastedAway, false},
                          Case{kHarvest, kCastedAway, false}, Case{kFall, kCastedAway, false},
                          Case{kCastedAway, kFall, false}}) {
        // SwitchState sets the starting state without asking the rules that ForceState applies.
        m_player->m_stateThread.SwitchState(c.current);
        EXPECT_EQ(m_player->ForceState(c.forced), c.taken) << c.current << " -> " << c.forced;
        // A refused request must leave the running state as it was, not just return false.
        EXPECT_EQ(State(), c.taken ? c.forced : c.current) << c.current << " -> " << c.forced;
    }
    // Threat plays and hands back to Idle; a request takes over at once.
    m_player->m_stateThread.SwitchState(kIdle);
    ASSERT_TRUE(m_player->ForceState(kThreat));
    Frames(2);
    EXPECT_EQ(State(), kThreat);
    EXPECT_EQ(m_player->GetCurrentActivity(), Act("THREAT"));
    // THREAT lasts 0.5 s, ten frames; the 2 + 15 frames run here cover it with room for the change
    // of state.
    Frames(15);
    EXPECT_EQ(State(), kIdle);
    ASSERT_TRUE(m_player->ForceState(kThreat));
    Frames(2);
    m_player->SetMoveKey(0, 1, true);
    Frames(1);
    EXPECT_EQ(State(), kMove);
}

TEST_F(PlayerLocomotionTest, IdleRelaxesAfterTheTimeoutAndAModelWithoutRelaxNeverDoes) {
    cvars::game_playerRelaxTimeout.SetFloat(1.0f);
    // The timer takes its value from the timeout when it is reset, so the reset has to follow the
    // change of the variable.
    m_player->ResetRelaxTimer();
    Frames(1);
    EXPECT_EQ(m_player->GetCurrentActivity(), Act("IDLE"));
    Frames(20);  // 1 s of idling
    EXPECT_EQ(State(), PlayerState::kRelax);
    EXPECT_EQ(m_player->GetCurrentActivity(), Act("RELAX"));
    Frames(25);  // the 1 s animation ends: Idle again, the count restarted
    EXPECT_EQ(State(), PlayerState::kIdle);
    // The timer counts down from 1 s. Of the 25 frames about 20 go to the animation, so only a few
    // have been counted off again and well over half must be left.
    EXPECT_GT(m_player->m_relaxTimer, 0.5f);

    Spawn("Stiff");
    m_player->ResetRelaxTimer();
    Frames(22);
    EXPECT_EQ(State(), PlayerState::kIdle);
    // When the timeout runs out on a model without RELAX, the timer is put out of reach, so the
    // player does not try again on every later frame.
    EXPECT_EQ(m_player->m_relaxTimer, FLT_MAX);
    Frames(40);
    EXPECT_EQ(State(), PlayerState::kIdle);
    // A turn on the spot resets the count.
    m_player->m_rotDir = 2;
    Frames(1);
    // The reset replaces even the FLT_MAX from above, and the frame that resets does not yet
    // subtract its own step.
    EXPECT_FLOAT_EQ(m_player->m_relaxTimer, 1.0f);
}

TEST_F(PlayerLocomotionTest, CastedAwayFacesByThePushAndEasesItsDisplacementOut) {
    struct Case {
        float pushYaw;  // relative to the facing (-z), degrees toward +x
        const char* activity;
        float facingYaw;  // afterwards
    };
    // A yaw of 0 gives -z and 90 gives +x. The constant is the number of degrees in a radian.
    const auto dir = [](float yaw) {
        const float a = yaw / 57.29578f;
        return Vec3{std::sin(a), 0.0f, -std::cos(a)};
    };
    // The sides split near 45 and 135 degrees, and the player turns by what is left over within a
    // side. A push at 136 is a back one and leaves 136 - 180 = -44; one at 60 is a left one and
    // leaves 60 - 90 = -30; one at -100 is a right one and leaves -100 + 90 = -10.
    for (const Case& c : {Case{0, "CASTED_AWAY_FRONT", 0}, Case{44, "CASTED_AWAY_FRONT", 44},
                          Case{-44, "CASTED_AWAY_FRONT", -44}, Case{136, "CASTED_AWAY_BACK", -44},
                          Case{180, "CASTED_AWAY_BACK", 0}, Case{90, "CASTED_AWAY_LEFT", 0},
                          Case{60, "CASTED_AWAY_LEFT", -30}, Case{-100, "CASTED_AWAY_RIGHT", -10}}) {
        // Each row turns the player back to -z first, because the row before it has changed the
        // facing.
        m_player->FaceDirection({0, 0, -1});
        m_player->m_castedAwayDir = dir(c.pushYaw);
        // Stage 0 is the entry, which picks the activity and the facing; calling the state
        // directly keeps physics and time out of the result.
        int stage = 0;
        m_player->StateCastedAway(stage);
        EXPECT_EQ(m_player->GetCurrentActivity(), Act(c.activity)) << c.pushYaw;
        EXPECT_TRUE(NearVec(m_player->GetDirection(), dir(c.facingYaw), 1e-3f)) << c.pushYaw;
        EXPECT_TRUE(m_player->m_isCastedAway);
    }
    // The 0.5 s animation left, a 0.05 s frame: k = 0.1, 2k - k^2 = 0.19.
    m_player->m_castedAwayAddDisp = {2, 0, 0};
    // Emptied so that the value read afterwards is this one call's share and nothing older.
    m_player->m_addDisplacement = {};
    int stage = 1;
    EXPECT_EQ(m_player->StateCastedAway(stage), StageResult::kWait);
    // 0.19 of the 2 units is 0.38, which goes into this frame's displacement, and 1.62 stays for
    // later frames. The two always add up to what was there before.
    EXPECT_TRUE(NearVec(m_player->m_addDisplacement, {0.38f, 0, 0}, 1e-4f));
    EXPECT_TRUE(NearVec(m_player->m_castedAwayAddDisp, {1.62f, 0, 0}, 1e-4f));
    // Without an animation all of it goes at once.
    m_player->PlayActivity(kActivityNone, false);
    m_player->m_addDisplacement = {};
    m_player->StateCastedAway(stage);
    EXPECT_TRUE(NearVec(m_player->m_addDisplacement, {1.62f, 0, 0}, 1e-4f));
    EXPECT_TRUE(NearVec(m_player->m_castedAwayAddDisp, {}, 1e-6f));
    // The flag falls together with the last of the displacement, so nothing keeps pushing the
    // player after the state is done.
    EXPECT_FALSE(m_player->m_isCastedAway);
}

TEST_F(PlayerLocomotionTest, FallDamageGrowsWithTheHeightBetweenTheSafeAndTheFatal) {
    if (!GetInputDevices()) {
        CreateInputDevices();
        m_madeDevices = true;
    }
    // The rumble is read back from pad 0 below, so that pad has to be the player's.
    GetInputDevices()->primaryPad = 0;
    struct Case {
        float safe, fatal, height, damage;
        bool hurt;
    };
    const uint32_t type = DamageType::kFall | DamageType::kIgnoreDamageScale;
    // The name is asked for rather than written out, so the expected log line follows however the
    // two combined flags are named.
    const std::string typeName = GetDamageTypeName(type);
    cvars::cl_debugDamage.SetInt(1);
    // Damage is the share of the way from the safe to the fatal height, times 100: a fall of 6
    // between 2 and 10 gives (6 - 2) / 8 = 0.5, so 50. At or below the safe height there is none,
    // and above the fatal one it stays at 100. The last row has both heights equal, where the span
    // is 0 and any fall beyond it costs everything.
    for (const Case& c : {Case{2, 10, 2, 0, false}, Case{2, 10, 1, 0, false}, Case{2, 10, 6, 50, true},
                          Case{2, 10, 10, 100, true}, Case{2, 10, 30, 100, true}, Case{5, 5, 5.5f, 100, true}}) {
        // Effects of earlier rows would still be queued, and the count below must be exactly one.
        ResetControllerRumble();
        m_player->SetHealth(100.0f);
        m_player->m_safeFallHeight = c.safe;
        m_player->m_fatalFallHeight = c.fatal;
        // No real fall is needed: the damage comes from the start height less the present one, so
        // raising the start is enough.
        m_player->m_fallStartHeight = m_player->GetPos().y + c.height;
        LogCapture log;
        EXPECT_EQ(m_player->ApplyFallDamage(), c.hurt) << c.height;
        EXPECT_NEAR(m_player->GetHealth(), 100.0f - c.damage, 1e-3f) << c.height;
        // Every landing rumbles both motors at 0x3333 for 0.2 s.
        ASSERT_EQ(GetRumbleEffectCount(0), 1);
        EXPECT_EQ(GetRumbleEffects(0)[0].left, 0x3333);
        EXPECT_EQ(GetRumbleEffects(0)[0].right, 0x3333);
        EXPECT_FLOAT_EQ(GetRumbleEffects(0)[0].timeLeft, 0.2f);
        if (c.hurt) {
            char line[160];
            std::snprintf(line, sizeof line,
                          "Damage to 'Player': inflictor 'n/a', attacker 'n/a', type '%s', value %.3f",
                          typeName.c_str(), double(c.damage));
            // The logged value also shows that the damage itself stops at 100 for a 30 unit fall,
            // which the health alone could not tell.
            EXPECT_TRUE(log.Has(kLogMaskAll, line)) << line;
        }
        // The rows with 100 damage take the health to 0, so the flag is cleared for the next row
        // to start with a living player.
        m_player->SetFlag(EntityFlags::kDead, false);
    }
}

TEST_F(PlayerLocomotionTest, AJumpInTheAirNeedsMoreThanThreeSecondsOfSliding) {
    m_player->SetPosition({0, 20, 0});
    // SetPosition moves the entity; the physics body has to be brought along before the next
    // frame.
    m_player->TeleportPhysics();
    m_player->m_stateThread.SwitchState(PlayerState::kFall);
    Frames(1);
    ASSERT_EQ(State(), PlayerState::kFall);
    // Exactly 3.0 is still refused: the limit must be passed, not just reached.
    for (float slid : {2.9f, 3.0f}) {
        m_player->m_slideTime = slid;
        // Raised again for each value, so no result depends on whether an earlier call used up the
        // request.
        m_player->m_wantJump = true;
        int stage = 1;
        EXPECT_EQ(m_player->StateFall(stage), StageResult::kWait) << slid;
        EXPECT_EQ(State(), PlayerState::kFall) << slid;
    }
    m_player->m_slideTime = 3.1f;
    m_player->m_wantJump = true;
    int stage = 1;
    m_player->StateFall(stage);
    // The state function switches by itself, so the jump is running without another frame.
    EXPECT_EQ(State(), PlayerState::kJump);
}

TEST_F(PlayerLocomotionTest, OffALedgeFallStartsAfterThreeTenthsAndTheLandingCostsTheHeight) {
    m_player->SetPosition({0, 8, 0});
    m_player->TeleportPhysics();
    // The countdown starts from 0.3 s, so five frames leave it just above zero and three more take
    // it below.
    Frames(5);  // 0.25 s unsupported: not yet
    EXPECT_EQ(State(), PlayerState::kIdle);
    EXPECT_GT(m_player->m_fallTime, 0.0f);
    Frames(3);
    ASSERT_EQ(State(), PlayerState::kFall);
    // The height is recorded when the state begins, not when the ground was lost, so the drop
    // during the 0.3 s of grace is not charged.
    const float start = m_player->m_fallStartHeight;
    EXPECT_LT(start, 8.0f);
    EXPECT_EQ(m_player->m_jumpStage, 3);
    EXPECT_TRUE(m_player->GetCurrentActivity() == Act("FALL") || m_player->GetCurrentActivity() == Act("LONG_FALL"));
    // The limit of 200 frames, 10 s, turns a player that never lands into a failed assertion
    // instead of an endless loop.
    int frames = 0;
    while (!m_player->m_standingOnCollision && frames++ < 200) Frames(1);
    ASSERT_TRUE(m_player->m_standingOnCollision);
    const float fallen = start - m_player->GetPos().y;
    Frames(1);  // the state sees the landing
    // The damage is 100 over the 8 units between heights 2 and 10, or 12.5 a unit: a fall of 7
    // would cost (7 - 2) * 12.5 = 62.5.
    EXPECT_NEAR(m_player->GetHealth(), 100.0f - (fallen - 2.0f) * 12.5f, 0.05f);
    EXPECT_EQ(m_player->GetCurrentActivity(), Act("STAND_LONG_LANDING"));
    // The landing sequence takes ten frames; two more let the state hand over to Idle.
    Frames(12);
    EXPECT_EQ(State(), PlayerState::kIdle);
    EXPECT_EQ(m_player->m_jumpStage, 0);
}

TEST_F(PlayerLocomotionTest, AStandingJumpPlaysItsTakeOffAndLandsBackInIdle) {
    // The player starts just above the floor and has to stand on it before a jump is asked for.
    Frames(2);
    m_player->RequestJump();
    Frames(1);
    EXPECT_EQ(State(), PlayerState::kJump);
    EXPECT_EQ(m_player->GetCurrentActivity(), Act("STAND_JUMP"));
    // Gravity is off while the take-off runs, so every way out of the jump has to turn it on
    // again; the end of the test checks that.
    EXPECT_FALSE(m_player->m_gravityEnabled);
    EXPECT_FALSE(m_player->m_wantJump);
    int frames = 0;
    while (State() == PlayerState::kJump && frames++ < 100) Frames(1);
    EXPECT_EQ(State(), PlayerState::kIdle);
    EXPECT_TRUE(m_player->m_gravityEnabled);
    EXPECT_EQ(m_player->m_jumpStage, 0);
    EXPECT_FLOAT_EQ(m_player->GetHealth(), 100.0f);
}

TEST_F(PlayerLocomotionTest, ARunningLandingTurnsTowardTheMovementDirectionUntilItEnds) {
    // Forward and right held: the movement angle is 45 degrees.
    m_player->SetMoveKey(0, 1, true);
    // Both keys stay held to the end, which is why the player is expected in Move and not in Idle
    // afterwards.
    m_player->SetMoveKey(1, 4, true);
    Frames(2);
    ASSERT_EQ(State(), PlayerState::kMove);
    m_player->RequestJump();
    Frames(1);
    ASSERT_EQ(State(), PlayerState::kJump);
    EXPECT_EQ(m_player->GetCurrentActivity(), Act("RUN_JUMP"));
    // One counter serves both loops: the landing must begin within 40 frames, and the second loop
    // goes on counting up to 80.
    int frames = 0;
    while (m_player->m_jumpStage != 4 && frames++ < 40) Frames(1);
    ASSERT_EQ(m_player->m_jumpStage, 4);
    EXPECT_EQ(m_player->GetCurrentActivity(), Act("RUN_LANDING"));
    // The view turns to +x: the landing turns the facing toward +x turned
    // by 45 degrees, reaching it as the animation ends.
    m_player->m_cameraDir = {1, 0, 0};
    // From +x, 45 degrees to the right lies halfway to +z, and dividing by the root of 2 makes it
    // a unit vector.
    const Vec3 wanted = Vec3{1, 0, 1} * (1.0f / std::sqrt(2.0f));
    // After 0.15 s the turn must still be under way; a facing that snapped round at once would
    // pass the later check but not this one.
    Frames(3);
    EXPECT_FALSE(NearVec(m_player->GetDirection(), wanted, 1e-2f));
    while (State() == PlayerState::kJump && frames++ < 80) {
        // The facing is taken before each frame, because the frame that leaves the jump already
        // lets Move turn the player. The last value taken inside the jump is the one compared.
        const Vec3 facing = m_player->GetDirection();
        Frames(1);
        if (State() != PlayerState::kJump) {
            EXPECT_TRUE(NearVec(facing, wanted, 1e-2f));
        }
    }
    EXPECT_EQ(State(), PlayerState::kMove);
}

TEST_F(PlayerLocomotionTest, AStageOutOfRangeFromASaveFailsOnceAndThePlayerIdles) {
    using namespace PlayerState;
    for (int state : {kIdle, kRelax, kMove, kJump, kFall, kCastedAway, kThreat}) {
        // A thread image: the state at stage 9, nothing pending.
        SaveGame save;
        // The values are written in the order in which Load reads them, and the header has to pass
        // before they are read, so a change to the thread's saved layout must be repeated here.
        save.Begin();
        save.WriteByte(0);
        save.WriteUInt(1);
        for (uint32_t field : {uint32_t(state), 9u, 0u, 0u, 0u}) save.WriteUInt(field);
        save.WriteUInt(0);
        save.Finish();
        ASSERT_TRUE(save.CheckHeader());
        // Loading puts the stage in place as saved, whereas SwitchState would start the state
        // anew.
        m_player->m_stateThread.Load(save);
        ASSERT_EQ(State(), state);
        LogCapture log;
        // Three frames but at most one error: the failed state is left for Idle at once instead of
        // failing again every frame.
        Frames(3);
        // Idle and Move take no stages: they run as ever.
        const bool staged = state != kIdle && state != kMove;
        EXPECT_EQ(log.Errors().size(), staged ? 1u : 0u) << state;
        EXPECT_EQ(State(), kIdle) << state;
    }
}

TEST_F(PlayerLocomotionTest, TheRunsRootMotionOnTheMoverBoneMovesThePlayerAlongTheView) {
    Spawn("Runner");
    m_player->FaceDirection({0, 0, -1});
    m_player->m_cameraDir = {0, 0, -1};
    // Lets the player settle on the floor, so that the distance measured later is only the run's.
    Frames(3);
    m_player->SetMoveKey(0, 1, true);
    Frames(1);
    ASSERT_EQ(State(), PlayerState::kMove);
    // Taken after the frame that enters Move, so the change of state does not count toward the ten
    // frames.
    const Vec3 start = m_player->GetPos();
    Frames(10);  // 0.5 s at 3 units a second
    const Vec3 moved = m_player->GetPos() - start;
    // The tolerance is a little more than one frame's 0.15 units, for a blend or a frame's delay.
    EXPECT_NEAR(moved.z, -1.5f, 0.2f);
    EXPECT_NEAR(moved.x, 0.0f, 1e-3f);
    EXPECT_TRUE(m_player->m_standingOnCollision);
    // The mover bone stays at its bind place under the entity.
    EXPECT_TRUE(NearVec(m_player->GetBoneLocalTransform(1).GetTranslation(), {}, 1e-4f));
    m_player->SetMoveKey(0, 1, false);
    Frames(2);
    EXPECT_EQ(State(), PlayerState::kIdle);
    const Vec3 stopped = m_player->GetPos();
    Frames(4);
    // Without the run sequence there is no root motion left, so the player must not slide on after
    // the key is released.
    EXPECT_TRUE(NearVec(m_player->GetPos(), stopped, 1e-3f));
}

TEST_F(PlayerLocomotionTest, TheDebugSwitchesDrawTheMoveSweepAndTheUseSearch) {
    DebugDraw queue;
    // The queue is a local object, so the former one is put back before the first ASSERT, which
    // could leave the test and let the pointer outlive it.
    DebugDraw* had = DebugDraw::Get();
    DebugDraw::Set(&queue);
    m_player->m_cameraDir = {1, 0, 0};
    Frames(1);
    EXPECT_EQ(queue.Count(), 0);
    cvars::mover_debug.SetInt(1);
    cvars::cl_debugUse.SetInt(1);
    Frames(1);
    DebugDraw::Set(had);
    // The sweep's two ends and its line, then the use sphere at the feet.
    ASSERT_EQ(queue.Count(), 4);
    const float radius = GetNavigationHull(0).radius;
    const Vec3 p = m_player->GetPos();
    EXPECT_EQ(queue.At(0).kind, kDebugSphere);
    EXPECT_NEAR(queue.At(0).shape[3], radius, 1e-5f);
    // The sweep runs 5 units along the view, which was turned to +x above, so its two spheres
    // differ in x.
    EXPECT_NEAR(queue.At(1).shape[0] - queue.At(0).shape[0], 5.0f, 1e-3f);
    EXPECT_EQ(queue.At(2).kind, kDebugLine);
    EXPECT_EQ(queue.At(3).kind, kDebugSphere);
    EXPECT_TRUE(NearVec({queue.At(3).shape[0], queue.At(3).shape[1], queue.At(3).shape[2]}, p, 0.05f));
    EXPECT_FLOAT_EQ(queue.At(3).shape[3], 0.9f);
}

TEST_F(PlayerLocomotionTest, TheHeadLookKeepsToTheSequencesRange) {
    Frames(1);
    ASSERT_EQ(m_player->GetCurrentActivity(), Act("IDLE"));
    rend::Sequence* idle = nullptr;
    for (rend::Sequence* s : Models()["walker"]->model.sequences)
        if (s->activity == Act("IDLE")) idle = s;
    ASSERT_NE(idle, nullptr);
    // This changes the model's own sequence, not a copy, so the index is set back below.
    idle->poseX = 6;  // HeadYaw
    idle->xMin = -20.0f;
    idle->xMax = 20.0f;
    // The camera looks 90 degrees to the side: 0.4 of the way is 36, held at 20.
    rend::Camera camera;
    camera.position = {0, 1.5f, 4};
    camera.target = {8, 1.5f, 4};
    rend::PublishActiveCamera(&camera);
    // Starts from the middle, so the value read afterwards comes from this single update.
    m_player->m_poseParameters[6] = 0.0f;
    m_player->UpdateHeadLook();
    rend::PublishActiveCamera(nullptr);
    // Set to the number of parameters, an index that none of them has, so the sequence drives no
    // parameter again.
    idle->poseX = rend::kPoseParameterCount;
    // Only the size is compared; the sign depends on which way the yaw counts.
    EXPECT_NEAR(std::fabs(m_player->m_poseParameters[6]), 20.0f, 1e-4f);
}

}  // namespace
}  // namespace vk2::ai::test
