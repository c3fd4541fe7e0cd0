// The player's combat states: the melee combo and its counter, the kick,
// the hit-window frame commands, automatic fire on an empty clip, the
// friend under the crosshair, reloading while the fire is held, and the
// grenade throw and roll with their energy.
#include <cmath>
#include <cstdlib>

#include "actors/weapons/firearms.h"
#include "actors/weapons/grenades.h"
#include "app/input/controller_rumble.h"
#include "app/input/input_devices.h"
#include "entity/stimulus_list.h"
#include "player_combat_fixture.h"
#include "render/model/sequence.h"
#include "support/log_capture.h"

namespace vk2::ai::test {
namespace {

// Grenades that keep the velocity they are thrown with.
class HandProbe : public HandGrenade {
public:
    static ClassInfo s_classInfo;
    HandProbe() { SetClassInfo(&s_classInfo); }
    // Keeps the velocity and does not call the base throw, so a test reads exactly what
    // ThrowGrenade computed.
    void Throw(const Vec3& v, BaseEntity*) override { velocity = v, thrown = true; }
    Vec3 velocity;
    bool thrown = false;
};
ClassInfo HandProbe::s_classInfo("HandProbe", sizeof(HandProbe), &CreateClassInstance<HandProbe>,
                                 &DestroyClassInstance, nullptr);
class RollProbe : public RollingGrenade {
public:
    static ClassInfo s_classInfo;
    RollProbe() { SetClassInfo(&s_classInfo); }
    void Throw(const Vec3& v, BaseEntity*) override { velocity = v, thrown = true; }
    Vec3 velocity;
    bool thrown = false;
};
ClassInfo RollProbe::s_classInfo("RollProbe", sizeof(RollProbe), &CreateClassInstance<RollProbe>,
                                 &DestroyClassInstance, nullptr);

class PlayerCombatTest : public CombatTest {
protected:
    void RegisterOwnClasses() override {
        // The parents are taken from the real grenade classes and set before registration, so the
        // probes are registered as kinds of those grenades.
        HandProbe::s_classInfo.parent = HandGrenade::s_record;
        RollProbe::s_classInfo.parent = RollingGrenade::s_record;
        RegisterClassInfo(HandProbe::s_classInfo);
        RegisterClassInfo(RollProbe::s_classInfo);
        // The trailing comma is deliberate: SetUp appends this text inside the same list of defs,
        // after the pistol.
        m_ownDefs = "hand_probe = { class = 'HandProbe' }, roll_probe = { class = 'RollProbe' },";
    }
    void TearDown() override {
        // Rumble effects are global state, so they are cleared before the next test can count
        // them.
        ResetControllerRumble();
        // Devices that existed before the test are left alone; only those it created are
        // destroyed.
        if (m_madeDevices) DestroyInputDevices();
        CombatTest::TearDown();
    }
    // The blows played from a counter, changed to `then` once the first
    // blow has played `after` frames (0: never).
    std::vector<std::string> Combo(int counter, int after, int then) {
        // Sets the attack's fields directly instead of going through input, so the counter can
        // start at any blow, even one a real combo reaches only after others.
        m_player->m_isHitting = true;
        m_player->m_hitInCombo = counter;
        std::vector<std::string> played;
        int last = -1;
        for (int i = 0; i < 200; ++i) {
            // The change is made before the think of frame `after`, so with 2 the first blow has
            // had frames 0 and 1 and the third think sees the new counter.
            if (i == after && after > 0) m_player->m_hitInCombo = then;
            GameClock::gameTime += GameClock::delta;
            m_player->Think();
            const int now = m_player->GetCurrentActivity();
            if (now != Act("IDLE") && now != last) played.push_back(rend::GetActivityName(now));
            last = now;
            // Both conditions are needed: Idle with m_isHitting still raised is an attack that has
            // yet to start or be refused. The 200 frames (10 seconds) only bound a combo that
            // fails to end.
            if (State() == PlayerState::kIdle && !m_player->m_isHitting) break;
        }
        return played;
    }
    // A gun in the player's hand with that clip and reserve.
    WeaponBase* Gun(const char* def, int clip, int reserve) {
        // A failed spawn or cast is reported here, and the null result lets the caller's ASSERT
        // stop the test.
        auto* gun = WeaponBase::Cast(m_container->SpawnEntityByDefName(def, nullptr));
        EXPECT_NE(gun, nullptr);
        if (!gun) return nullptr;
        m_player->EquipRangedWeapon(gun);
        m_player->EnableRangedMode();
        // Clip and reserve are written last, so they hold whatever equipping the gun did to them.
        gun->m_ammoLeft = clip;
        m_player->m_ammo[gun->GetAmmoType()] = reserve;
        return gun;
    }
    bool m_madeDevices = false;
};

TEST_F(PlayerCombatTest, TheComboCounterChoosesTheNextBlow) {
    struct Case {
        int counter, after, then;
        std::vector<std::string> blows;
    };
    // With `after` at 0 the counter stays as it is and `then` is not used. In {4, 2, 5} the
    // counter grows during blow 4, so blow 5 follows; in {3, 2, 1} it falls back and blow 1
    // follows.
    const std::vector<Case> cases = {
        // Counted on: blow 1, then 2 and 3 as the counter grows.
        {1, 0, 1, {"ATTACK_STEP1"}},
        {2, 0, 2, {"ATTACK_STEP2"}},
        // Blow 3, then a counter of 1 goes back to blow 1 (and it ends there).
        {3, 2, 1, {"ATTACK_STEP3", "ATTACK_STEP1"}},
        // Blow 5, then 1: blow 1 once more and the combo ends, even when the
        // counter then asks for blow 2.
        {5, 2, 1, {"ATTACK_STEP5", "ATTACK_STEP1"}},
        {4, 2, 5, {"ATTACK_STEP4", "ATTACK_STEP5"}},
    };
    for (const Case& c : cases) {
        // Each case starts from Idle, so a leftover state cannot add blows to the next one.
        m_player->m_stateThread.SwitchState(PlayerState::kIdle);
        Frames(1);
        std::vector<std::string> played = Combo(c.counter, c.after, c.then);
        EXPECT_EQ(played, c.blows) << c.counter << " then " << c.then;
        EXPECT_FALSE(m_player->m_isHitting);
        EXPECT_EQ(State(), PlayerState::kIdle);
    }
    // After blow 5 and blow 1 the counter asking for 2 starts nothing more.
    m_player->m_isHitting = true;
    m_player->m_hitInCombo = 5;
    Frames(2);
    ASSERT_EQ(m_player->GetCurrentActivity(), Act("ATTACK_STEP5"));
    m_player->m_hitInCombo = 1;
    // Waits for blow 5 to hand over to blow 1, at most 40 frames. The counter must change to 2
    // while blow 1 is playing, since that is the moment a further blow could be chained.
    for (int i = 0; i < 40 && m_player->GetCurrentActivity() != Act("ATTACK_STEP1"); ++i) Frames(1);
    ASSERT_EQ(m_player->GetCurrentActivity(), Act("ATTACK_STEP1"));
    m_player->m_hitInCombo = 2;
    ASSERT_TRUE(UntilIdle(40));
    EXPECT_NE(m_player->GetCurrentActivity(), Act("ATTACK_STEP2"));
}

TEST_F(PlayerCombatTest, ACounterOutsideTheBlowsFailsTheAttackOnce) {
    LogCapture log;
    m_player->m_isHitting = true;
    // One past blow 5, the last one.
    m_player->m_hitInCombo = 6;
    Frames(3);
    EXPECT_FALSE(m_player->m_isHitting);
    EXPECT_EQ(State(), PlayerState::kIdle);
    // Three frames ran but one failure is logged: the failed attack drops m_isHitting, so the
    // later frames do not try again.
    EXPECT_EQ(log.Count(kLogMaskAll, "(stage: 0) failed"), 1) << log.All();
}

TEST_F(PlayerCombatTest, AKickPlaysItsOwnAnimationAndEnds) {
    // The kick has its own request flag; m_isHitting and the combo counter are not touched. A
    // single recorded entry shows that the kick does not repeat.
    m_player->m_meleeHitKick = true;
    std::vector<std::string> played;
    ASSERT_TRUE(UntilIdle(40, &played));
    EXPECT_EQ(played, std::vector<std::string>{"ATTACK_KICK"});
    EXPECT_FALSE(m_player->m_meleeHitKick);
}

TEST_F(PlayerCombatTest, AMeleeAttackOnAFriendIsRefused) {
    CombatMonster* friendly = Monster({0, 0, -2});
    ASSERT_NE(friendly, nullptr);
    // Monster() made it an enemy in group 3; joining the player's group turns it into a friend,
    // and the next line checks that before the test relies on it.
    friendly->ApplyRelationshipGroup(m_player->GetRelationshipGroup());
    ASSERT_TRUE(BaseEntity::IsFriend(m_player, friendly));
    // Apart from this target, the request is the same as the one that plays blow 1 in the combo
    // test, so the refusal comes from the friend.
    m_player->m_aimingEntity = friendly->GetHandle();
    m_player->m_isHitting = true;
    m_player->m_hitInCombo = 1;
    Frames(2);
    EXPECT_FALSE(m_player->m_isHitting);
    EXPECT_NE(m_player->GetCurrentActivity(), Act("ATTACK_STEP1"));
}

TEST_F(PlayerCombatTest, TheHitWindowCommandsClampTheSlotAndRumble) {
    // The rumble checks need input devices. They are created only when there are none, and the
    // flag tells TearDown to destroy them.
    if (!GetInputDevices()) {
        CreateInputDevices();
        m_madeDevices = true;
    }
    // Pad 0 is the one whose effects are counted below.
    GetInputDevices()->primaryPad = 0;
    const int start = rend::GetFrameCommandId("ai_attack1_start");
    const int stop = rend::GetFrameCommandId("ai_attack1_stop");
    m_player->m_isHitting = true;
    struct Case {
        const char* parameter;
        int slot;  // the melee slot 1..4 that opens, 0 for the weapon's
    };
    // The parameter is text and is brought into 0..4: "9" becomes 4, while "-3" and the empty text
    // become 0, which opens no melee slot and gives no rumble.
    for (const Case& c : {Case{"1", 1}, Case{"4", 4}, Case{"9", 4}, Case{"-3", 0}, Case{"", 0}}) {
        ResetControllerRumble();
        // The flags stay raised after a command, so they are lowered before each case; otherwise
        // the slot of the case before would still look open.
        for (PlayerMeleeSlot& s : m_player->m_meleeSlots) s.needToStart = s.needToStop = false;
        rend::FrameCommand command;
        command.command = static_cast<uint32_t>(start);
        command.text = c.parameter;
        m_player->HandleFrameCommand(command, 0.02f);
        // Looks at all the slots, not just the expected one, so opening a wrong slot fails too.
        // c.slot counts from 1 and i from 0; a slot of 0 matches none.
        for (int i = 0; i < kPlayerMeleeSlots; ++i)
            EXPECT_EQ(m_player->m_meleeSlots[i].needToStart, i + 1 == c.slot) << c.parameter << " slot " << i;
        if (c.slot == 0) {
            EXPECT_EQ(GetRumbleEffectCount(0), 0) << c.parameter;
            continue;
        }
        EXPECT_FLOAT_EQ(m_player->m_meleeSlots[c.slot - 1].startTime, 0.02f);
        ASSERT_EQ(GetRumbleEffectCount(0), 1) << c.parameter;
        const RumbleEffect& e = GetRumbleEffects(0)[0];
        EXPECT_FLOAT_EQ(e.timeLeft, 0.2f);
        // The strength is checked as a range, from RumbleSpeed(0.2) to RumbleSpeed(0.3), rather
        // than as one value.
        EXPECT_GE(e.right, RumbleSpeed(0.2f));
        EXPECT_LE(e.right, RumbleSpeed(0.3f));
        // The command keeps its parameter, so the stop goes to the slot that the start opened.
        command.command = static_cast<uint32_t>(stop);
        m_player->HandleFrameCommand(command, 0.01f);
        EXPECT_TRUE(m_player->m_meleeSlots[c.slot - 1].needToStop);
        EXPECT_FLOAT_EQ(m_player->m_meleeSlots[c.slot - 1].stopTime, 0.01f);
    }
    // A blow's slot opens only while hitting; a kick slot (4) always.
    m_player->m_isHitting = false;
    rend::FrameCommand command;
    command.command = static_cast<uint32_t>(start);
    // The last cases left flags raised, so they are lowered before testing what opens while the
    // player is not hitting.
    for (PlayerMeleeSlot& s : m_player->m_meleeSlots) s.needToStart = false;
    command.text = "1";
    m_player->HandleFrameCommand(command, 0.0f);
    EXPECT_FALSE(m_player->m_meleeSlots[0].needToStart);
    command.text = "4";
    m_player->HandleFrameCommand(command, 0.0f);
    EXPECT_TRUE(m_player->m_meleeSlots[3].needToStart);
}

TEST_F(PlayerCombatTest, AutomaticFireOnAnEmptyClipRefillsAtOnceWithoutAReloadAnimation) {
    // An empty 30-round clip with 45 in reserve: the refill takes 30 and leaves 15, and the lower
    // bound of 28 below allows for two shots.
    WeaponBase* gun = Gun("rifle", 0, 45);
    ASSERT_NE(gun, nullptr);
    m_player->m_wantFire = true;
    Frames(3);
    EXPECT_EQ(State(), PlayerState::kRangeAttack);
    EXPECT_TRUE(m_player->m_isFiring);
    // Refilled from the reserve (a shot or two fired since).
    EXPECT_EQ(m_player->m_ammo[gun->GetAmmoType()], 15);
    EXPECT_GE(gun->m_ammoLeft, 28);
    EXPECT_TRUE(gun->IsFiring());
    // A friend under the crosshair stops the automatic fire.
    m_player->m_aimingToFriendly = true;
    Frames(1);
    EXPECT_FALSE(m_player->m_isFiring);
    EXPECT_FALSE(gun->IsFiring());
    EXPECT_NE(State(), PlayerState::kRangeAttack);
}

TEST_F(PlayerCombatTest, ASingleShotUnderwayCompletesOverAFriend) {
    WeaponBase* gun = Gun("pistol", 8, 8);
    ASSERT_NE(gun, nullptr);
    m_player->m_wantAim = true;
    m_player->m_wantFire = true;
    Frames(2);
    ASSERT_EQ(State(), PlayerState::kRangeAttack);
    ASSERT_EQ(m_player->GetCurrentActivity(), Act("STAND_AIM_FIRE"));
    // The fire is released in the same step as the friend appears, so nothing but the shot already
    // underway can keep the state.
    m_player->m_wantFire = false;
    m_player->m_aimingToFriendly = true;
    Frames(2);
    // Still the shot's animation: only automatic fire gives way to a friend.
    EXPECT_EQ(State(), PlayerState::kRangeAttack);
    ASSERT_TRUE(UntilIdle(20));
}

TEST_F(PlayerCombatTest, AReloadWhileTheFireIsHeldLoadsOnceAndGoesIdle) {
    // The shared model has no reload animations, so this test adds them before the gun is used.
    // Only STAND_RELOAD_AG is counted below.
    m_model->Add({"reload", Act("STAND_RELOAD_AG"), 0.3f, {}});
    m_model->Add({"reload_req", Act("RELOAD"), 0.3f, {}});
    WeaponBase* gun = Gun("pistol", 2, 20);
    ASSERT_NE(gun, nullptr);
    m_player->m_wantReload = true;
    // Both requests are raised before the same frame; the reload must win.
    m_player->m_wantFire = true;
    Frames(1);
    ASSERT_EQ(State(), PlayerState::kReload);
    // One reload animation, then the state hands over (to Idle, which fires).
    int reloads = 0, last = -1;
    // Counts starts rather than frames: `last` begins at -1, so an animation already running after
    // the first frame is counted once, and again only if another activity came between.
    for (int i = 0; i < 40 && State() == PlayerState::kReload; ++i) {
        Frames(1);
        const int now = m_player->GetCurrentActivity();
        if (now == Act("STAND_RELOAD_AG") && now != last) ++reloads;
        last = now;
    }
    EXPECT_NE(State(), PlayerState::kReload);
    EXPECT_EQ(reloads, 1);
    // The clip of 8 held 2, so 6 rounds move over and the reserve goes from 20 to 14. A full clip
    // also shows that no shot was fired before the state was left.
    EXPECT_EQ(gun->m_ammoLeft, 8);
    EXPECT_EQ(m_player->m_ammo[gun->GetAmmoType()], 14);
    EXPECT_FALSE(m_player->m_wantReload);
}

TEST_F(PlayerCombatTest, NoReserveAndAnEmptyClipSwitchToMelee) {
    WeaponBase* gun = Gun("rifle", 0, 0);
    ASSERT_NE(gun, nullptr);
    // A slot other than 0, so that the return to slot 0 can be seen.
    m_player->m_curWeaponIdx = 1;
    // Goes through the setter, not the field, because the switch to melee happens inside the call;
    // no frame is run.
    m_player->SetWantFire(true);
    EXPECT_FALSE(m_player->m_wantFire);
    EXPECT_TRUE(m_player->m_meleeMode);
    EXPECT_EQ(m_player->m_curWeaponIdx, 0);
}

TEST_F(PlayerCombatTest, AGrenadeIsThrownFromTheHandAndARollCostsEnergy) {
    const int release = rend::GetFrameCommandId("ai_attack4");
    m_player->m_grenadeCount = 3;
    // Thrown: bound in hand, released by the frame command.
    m_player->m_wantThrowGrenade = true;
    Frames(1);
    ASSERT_EQ(State(), PlayerState::kThrow);
    // The player keeps a handle, not a pointer, so it must be resolved to reach the grenade.
    BaseEntity* held = m_player->Resolve(m_player->m_grenade);
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->GetParent(), m_player);
    rend::FrameCommand command;
    command.command = static_cast<uint32_t>(release);
    // The test sends the release itself, so the throw does not depend on a moment in the
    // animation.
    m_player->HandleFrameCommand(command, 0.0f);
    EXPECT_EQ(m_player->m_grenade, kNoEntity);
    EXPECT_EQ(m_player->m_grenadeCount, 2);
    ASSERT_TRUE(UntilIdle(20));
    EXPECT_FALSE(m_player->m_wantThrowGrenade);

    struct Case {
        float energy;
        bool energizer, rolled;
        float left;
    };
    // A roll costs 50: 60 leaves 10, and 40 is too little, so the roll is refused and the energy
    // stays at 40. With the energizer the roll is free, so it works even at 0.
    for (const Case& c : {Case{60, false, true, 10}, Case{40, false, false, 40}, Case{0, true, true, 0}}) {
        // Weapon energy neither regrows nor is clamped away meanwhile.
        m_player->m_weaponMaxEnergy = 100.0f;
        m_player->m_weaponEnergyRegenerateRate = 0.0f;
        m_player->m_weaponEnergy = c.energy;
        m_player->energizer = c.energizer;
        m_player->m_rollGrenade = true;
        m_player->m_wantThrowGrenade = true;
        Frames(1);
        EXPECT_EQ(State() == PlayerState::kRollGrenade, c.rolled) << c.energy;
        // A refused roll must not leave a grenade in hand either.
        EXPECT_EQ(m_player->Resolve(m_player->m_grenade) != nullptr, c.rolled) << c.energy;
        EXPECT_FLOAT_EQ(m_player->m_weaponEnergy, c.left);
        if (c.rolled) {
            m_player->HandleFrameCommand(command, 0.0f);
            EXPECT_EQ(m_player->m_grenadeCount, 2) << "a roll is paid with energy";
        }
        ASSERT_TRUE(UntilIdle(20));
        // Holds for the refused roll as well: the request is dropped rather than kept until there
        // is enough energy.
        EXPECT_FALSE(m_player->m_wantThrowGrenade);
    }
}

TEST_F(PlayerCombatTest, AHandGrenadeLeavesAboveTheFacingAndARolledOneAlongIt) {
    m_player->FaceDirection({0, 0, -1});
    // With no aim pitch, the angle measured below is the throw's own lift.
    m_player->m_currentAimPitch = 0.0f;
    m_player->m_grenadeCount = 3;
    // The cast relies on the hand_probe def naming the HandProbe class.
    auto* hand = static_cast<HandProbe*>(PlayerCharacter::SpawnHandGrenade("hand_probe"));
    ASSERT_NE(hand, nullptr);
    // Putting the grenade straight into the hand skips the throw state and its animation, so only
    // ThrowGrenade is under test.
    m_player->m_grenade = hand->GetHandle();
    m_player->ThrowGrenade();
    ASSERT_TRUE(hand->thrown);
    // 15 units a second, 15 degrees above the forward axis.
    EXPECT_NEAR(hand->velocity.Length(), 15.0f, 1e-3f);
    // The upward part of the velocity is 15 * sin(15 degrees), about 3.88; the arcsine gives
    // radians, and 57.29578 turns them into degrees.
    EXPECT_NEAR(std::asin(hand->velocity.y / 15.0f) * 57.29578f, 15.0f, 0.01f);
    EXPECT_NEAR(hand->velocity.x, 0.0f, 1e-4f);
    EXPECT_LT(hand->velocity.z, 0.0f);
    EXPECT_EQ(m_player->m_grenadeCount, 2);
    EXPECT_EQ(m_player->m_grenade, kNoEntity);

    auto* roll = static_cast<RollProbe*>(PlayerCharacter::SpawnRollingGrenade("roll_probe"));
    ASSERT_NE(roll, nullptr);
    m_player->m_grenade = roll->GetHandle();
    m_player->ThrowGrenade();
    ASSERT_TRUE(roll->thrown);
    // A roll is slower and level: 10 units a second along the facing, with no upward part.
    EXPECT_TRUE(NearVec(roll->velocity, {0, 0, -10}, 1e-3f));
    EXPECT_EQ(m_player->m_grenadeCount, 2) << "a roll is paid with energy";
    // Nothing in hand: nothing thrown.
    m_player->ThrowGrenade();
    EXPECT_EQ(m_player->m_grenadeCount, 2);
}

TEST_F(PlayerCombatTest, AFootstepOnKnownGroundIsHeardNearby) {
    // The list is shared, so the test creates and later destroys one only when none exists.
    const bool made = StimulusList::Get() == nullptr;
    StimulusList* list = made ? StimulusList::Create() : StimulusList::Get();
    ASSERT_NE(list, nullptr);
    list->Clear();
    rend::FrameCommand step;
    step.command = static_cast<uint32_t>(rend::GetFrameCommandId("footstep_left"));
    struct Case {
        int material;
        bool standing, heard;
    };
    // A footstep needs both a ground material other than 0 and a player standing on something; the
    // first two cases each lack one of these.
    for (const Case& c : {Case{0, true, false}, Case{3, false, false}, Case{3, true, true}}) {
        // Emptied for each case, so the count below belongs to this footstep alone.
        list->Clear();
        m_player->m_groundMaterial = c.material;
        m_player->m_standingOnCollision = c.standing;
        m_player->HandleFrameCommand(step, 0.0f);
        ASSERT_EQ(list->ActiveCount(), c.heard ? 1 : 0) << c.material << c.standing;
        if (!c.heard) continue;
        const Stimulus& s = list->Entry(list->ActiveHead());
        EXPECT_EQ(s.source, m_player->GetHandle());
        EXPECT_EQ(s.kind, StimulusKind::kFootsteps);
        EXPECT_EQ(s.key, StimulusKey::kFootstep);
        EXPECT_FLOAT_EQ(s.radius, 4.0f);
        // No frames run in this test, so the clock stands still at 10 and the stimulus expires at
        // 10.4.
        EXPECT_NEAR(s.expiry, GameClock::gameTime + 0.4f, 1e-4f);
        // The noise names its source but is aimed at no one in particular.
        EXPECT_EQ(s.target, kNoEntity);
    }
    if (made) StimulusList::Destroy();
}

}  // namespace
}  // namespace vk2::ai::test
