// The player character's data: defaults, the current-player reference, the
// save image, the form weapon kept hidden, spawn, the form change, the
// placement on the ground and the replacement.
#include <cmath>
#include <limits>

#include "entity/game_commands.h"
#include "player_fixture.h"

namespace vk2::ai::test {
namespace {

using PlayerDataTest = PlayerTest;

// Pins the layout of the class descriptor: 139 properties, 18 states and 1 action make 158
// entries. The first and last property are checked by name, at index 0 and 138, so a field added,
// dropped or moved at either end shows up here.
TEST_F(PlayerDataTest, TheDescriptorHoldsTheSavedPropertiesStatesAndAction) {
    const ClassDesc& d = PlayerCharacter::StaticClassDesc();
    ASSERT_EQ(d.count, 158);
    int properties = 0, states = 0, actions = 0;
    for (int i = 0; i < d.count; ++i) {
        const ClassDescEntry& e = d.entries[i];
        // An entry is counted once: the state flag is looked at first, then the action flag, and
        // the rest are properties.
        if (e.flags & DescFlags::kState) ++states;
        else if (e.flags & DescFlags::kAction) ++actions;
        else {
            ++properties;
            // A property carries the saved flag alone and has no key. The member name in the
            // message tells which entry broke the rule.
            EXPECT_EQ(e.flags, DescFlags::kSaved) << e.memberName;
            EXPECT_EQ(e.key, nullptr) << e.memberName;
        }
    }
    EXPECT_EQ(properties, 139);
    EXPECT_EQ(states, 18);
    EXPECT_EQ(actions, 1);
    EXPECT_STREQ(d.entries[0].memberName, "godMode");
    EXPECT_STREQ(d.entries[138].memberName, "m_explosionRingStarted");
    EXPECT_EQ(d.parent, &BaseCharacter::StaticClassDesc());
}

TEST_F(PlayerDataTest, ConstructorDefaults) {
    // Built on the stack without a container or a def, so the values below are the constructor's
    // own. Spawn may change them: m_maxAmmo is 100 throughout here, but entry 2 is 60 once the def
    // has been read.
    PlayerCharacter p;
    // The constructor itself makes the new object the current player.
    EXPECT_EQ(PlayerCharacter::s_player, &p);
    EXPECT_EQ(p.m_hullType, 0);
    EXPECT_EQ(p.m_clipMask, 5443);
    EXPECT_EQ(p.m_meleeAnimRestTime, std::numeric_limits<float>::max());
    EXPECT_FLOAT_EQ(p.m_fallTime, 0.3f);
    EXPECT_FLOAT_EQ(p.m_safeFallHeight, 2.0f);
    EXPECT_FLOAT_EQ(p.m_fatalFallHeight, 10.0f);
    EXPECT_TRUE(p.m_meleeMode);
    EXPECT_TRUE(p.m_useRangedWeapon);
    EXPECT_FALSE(p.m_useMeleeWeapon);
    EXPECT_FLOAT_EQ(p.m_stateTimer, -1.0f);
    EXPECT_FLOAT_EQ(p.m_relaxTimer, 5.0f);
    EXPECT_EQ(p.m_maxGrenadeCount, 10);
    EXPECT_FLOAT_EQ(p.m_rollGrenadeEnergy, 50.0f);
    EXPECT_EQ(p.m_fireJoint, -1);
    EXPECT_FLOAT_EQ(p.m_timeBetweenShots, 0.5f);
    EXPECT_FLOAT_EQ(p.m_weaponEnergyRegenerateRate, 50.0f);
    EXPECT_FLOAT_EQ(p.m_fireAutoEnergy, 20.0f);
    EXPECT_FLOAT_EQ(p.m_fireOnceEnergy, 80.0f);
    EXPECT_FLOAT_EQ(p.m_healthAbsorbInRage, 0.2f);
    EXPECT_FLOAT_EQ(p.m_rageEnergyToActivate, 10.0f);
    EXPECT_FLOAT_EQ(p.m_rageEnergyCost, 50.0f);
    EXPECT_FLOAT_EQ(p.m_alienViewEnergyToActivate, 5.0f);
    EXPECT_FLOAT_EQ(p.m_alienViewEnergyCost, 20.0f);
    EXPECT_FLOAT_EQ(p.m_shieldEnergyToActivate, 5.0f);
    EXPECT_FLOAT_EQ(p.m_shieldEnergyCost, 0.1f);
    EXPECT_FLOAT_EQ(p.m_swarmIsolateEnergy, 100.0f);
    EXPECT_FLOAT_EQ(p.m_timeToIsolateFromSwarm, 10.0f);
    EXPECT_FLOAT_EQ(p.m_rageDamageScale, 4.0f);
    EXPECT_FLOAT_EQ(p.m_harvestGeneProb, 0.1f);
    EXPECT_FLOAT_EQ(p.m_rageGibProbability, 1.0f);
    EXPECT_FLOAT_EQ(p.m_slomoDeadlyStrikeTimeout, -1.0f);
    EXPECT_FLOAT_EQ(p.m_explosionRingStarted, -1.0f);
    EXPECT_EQ(p.m_cameraDir.z, -1.0f);
    // The references start out empty. The list is written by hand, so a handle added to the class
    // has to be added here as well.
    for (EntityHandle h : {p.m_meleeWeapon, p.m_newMeleeWeapon, p.m_rangedWeapon, p.m_newRangedWeapon, p.m_turret,
                           p.m_shield, p.m_grenade, p.m_aimingEntity, p.m_harvestCorpse, p.m_harvestCocoon,
                           p.m_fatalityTarget, p.m_usingEntity, p.m_wouldBeUsedEntity})
        EXPECT_EQ(h, kNoEntity);
    for (int v : p.m_maxAmmo) EXPECT_EQ(v, 100);
    for (const PlayerMeleeSlot& s : p.m_meleeSlots) {
        EXPECT_EQ(s.joint, -1);
        EXPECT_EQ(s.attack.owner, &p);
        // The mask looks at four bits: the low three must be set and 0x10 must be clear. Other
        // flags are free to differ.
        EXPECT_EQ(s.attack.flags & 0x17, 0x07);
        EXPECT_EQ(s.tailOffset.y, -0.5f);
        EXPECT_NE(s.slashTail, nullptr);
    }
    // The movement keys: forward 1, back 2, left 3, right 4.
    EXPECT_EQ(p.m_moveInput.axes[0].firstKey, 1);
    EXPECT_EQ(p.m_moveInput.axes[1].secondKey, 4);
}

TEST_F(PlayerDataTest, TheNewestPlayerIsCurrentAndAnOlderOnesEndLeavesIt) {
    auto* older = new PlayerCharacter;
    auto* newer = new PlayerCharacter;
    EXPECT_EQ(PlayerCharacter::s_player, newer);
    EXPECT_TRUE(IsCurrentPlayer(newer));
    EXPECT_FALSE(IsCurrentPlayer(older));
    // The older one goes first: a destructor that cleared s_player without comparing it with
    // itself would lose the newer player here.
    delete older;
    EXPECT_EQ(PlayerCharacter::s_player, newer);
    delete newer;
    EXPECT_EQ(PlayerCharacter::s_player, nullptr);
    // s_player is null at this point too, so a bare pointer comparison would wrongly say yes.
    EXPECT_FALSE(IsCurrentPlayer(nullptr));
}

TEST_F(PlayerDataTest, AShortImageKeepsTheUnreadFieldsAndLevelsClamp) {
    ASSERT_TRUE(PlayerDefs());
    PlayerCharacter* a = SpawnPlayer("Player", "a");
    ASSERT_NE(a, nullptr);
    // Written past the clamp of SetAbilityLevels, so the image holds levels out of range: ability
    // 0 gets -1, ability 4 gets 3, ability 6 gets 5 and then 9 in the second row.
    for (int i = 0; i < kPlayerAbilityCount; ++i) a->m_abilityLevels1[i] = a->m_abilityLevels2[i] = i - 1;
    a->m_abilityLevels2[6] = 9;
    a->m_ammo[1] = 42;
    a->m_maxAmmo[2] = 300;
    a->m_meleeSlots[3].startTime = 0.75f;
    SaveGame full = Image(a);
    PlayerCharacter* b = SpawnPlayer("Player", "b");
    // The header is checked first, since LoadRuntime reads from the data behind it.
    ASSERT_TRUE(full.CheckHeader());
    b->LoadRuntime(full);
    EXPECT_FALSE(full.Refused());
    // Nothing is left over: the load reads as many bytes as the save wrote.
    EXPECT_EQ(full.Remaining(), 0u);
    EXPECT_EQ(b->m_abilityLevels2[0], 0);  // -1 clamps to 0
    EXPECT_EQ(b->m_abilityLevels2[4], 3);
    EXPECT_EQ(b->m_abilityLevels2[6], 5);  // 9 clamps to 5
    EXPECT_EQ(b->m_abilityLevels1[6], 5);
    EXPECT_EQ(b->m_ammo[1], 42);
    EXPECT_EQ(b->m_maxAmmo[2], 300);
    EXPECT_EQ(b->m_meleeSlots[3].startTime, 0.75f);

    // Cut inside the ammunition: what follows keeps the values of the spawn.
    const uint32_t cut = full.Size() - 3 * 4 - 2;
    SaveGame shorter;
    shorter.Assign(full.Bytes().data(), cut);
    // Finish runs on the shortened bytes so that the header check accepts them; the load then
    // stops for lack of data and not at the header.
    shorter.Finish();
    PlayerCharacter* c = SpawnPlayer("Player", "c");
    ASSERT_TRUE(shorter.CheckHeader());
    c->LoadRuntime(shorter);
    // Ahead of the cut the saved 42 arrives. Behind it the saved 300 is never reached, and the
    // player keeps what its own spawn gave it.
    EXPECT_EQ(c->m_ammo[1], 42);
    EXPECT_EQ(c->m_maxAmmo[0], 100);
    EXPECT_EQ(c->m_maxAmmo[2], 60);  // as Spawn read it ("ammo_max_shotgun")
    EXPECT_EQ(c->m_abilityLevels2[4], 3);
}

// Loads the same player over and over from images cut at many lengths, whole and with damaged
// bytes. What was read doesn't matter; the values used as indices and levels must end up in range
// every time.
TEST_F(PlayerDataTest, EveryCutOrScrambledImageLoadsWithinItsRules) {
    ASSERT_TRUE(PlayerDefs());
    PlayerCharacter* a = SpawnPlayer("Player", "a");
    a->m_meleeSlots[1].joint = 2;
    SaveGame full = Image(a);
    const std::vector<uint8_t> bytes = full.Bytes();
    PlayerCharacter* b = SpawnPlayer("Player", "b");
    LogCapture log;
    // A fixed seed damages the same bytes on every run, so a failure can be repeated.
    uint32_t seed = 7;
    // Cuts move on by 7 bytes and damage by 13. Neither is a multiple of 4, so different parts of
    // a 4-byte value are hit in turn.
    for (size_t cut = SaveGame::kHeaderSize; cut <= bytes.size(); cut += 7) {
        for (int scramble = 0; scramble < 2; ++scramble) {
            std::vector<uint8_t> image(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut));
            if (scramble)
                for (size_t i = SaveGame::kHeaderSize; i < image.size(); i += 13) {
                    // A linear congruential step that relies on unsigned wrap-around. The byte is
                    // taken from bit 16 up, because the low bits of such a generator repeat after
                    // a short period.
                    seed = seed * 1103515245u + 12345u;
                    image[i] = static_cast<uint8_t>(seed >> 16);
                }
            SaveGame save;
            save.Assign(image.data(), image.size());
            // Placed behind the header by hand, since cut or damaged bytes need not pass
            // CheckHeader.
            save.SetReadPos(SaveGame::kHeaderSize);
            b->LoadRuntime(save);
            for (int i = 0; i < kPlayerAbilityCount; ++i) {
                ASSERT_GE(b->m_abilityLevels1[i], 0);
                ASSERT_LE(b->m_abilityLevels2[i], 5);
            }
            ASSERT_GE(b->m_curWeaponIdx, 0);
            ASSERT_LE(b->m_curWeaponIdx, 2);
            ASSERT_GE(b->m_jumpStage, 0);
            ASSERT_LE(b->m_jumpStage, 4);
            for (const PlayerMeleeSlot& slot : b->m_meleeSlots) ASSERT_GE(slot.joint, -1);
            // An image may bring in the removed or dead flag; both are cleared so that the next
            // round starts with a usable player.
            b->SetFlag(EntityFlags::kRemoved, false);
            b->SetFlag(EntityFlags::kDead, false);
        }
    }
}

TEST_F(PlayerDataTest, ALoadedPlayerResumesNoRequestAndRefusesBadIndices) {
    ASSERT_TRUE(PlayerDefs());
    PlayerCharacter* a = SpawnPlayer("Player", "a");
    // These are requests in progress at the moment of saving. The load drops them together with
    // the entity in use, so the player doesn't go on with an action nobody is asking for.
    a->m_wantAim = a->m_wantFire = a->m_wantBlocking = a->m_using = true;
    a->m_usingEntity = a->GetHandle();
    a->m_wantReload = true;  // not transient: kept
    // A bad index is not moved to the nearest limit as ability levels are: weapon 7 becomes 0 and
    // not 2, jump stage 9 becomes 0 and not 4. A bad joint becomes -1, which means none.
    a->m_curWeaponIdx = 7;
    a->m_prevWeaponIdx = -2;
    a->m_jumpStage = 9;
    a->m_rotDir = 5;
    a->m_meleeSlots[0].joint = -7;
    SaveGame save = Image(a);
    PlayerCharacter* b = SpawnPlayer("Player", "b");
    ASSERT_TRUE(save.CheckHeader());
    b->LoadRuntime(save);
    EXPECT_FALSE(b->m_wantAim);
    EXPECT_FALSE(b->m_wantFire);
    EXPECT_FALSE(b->m_wantBlocking);
    EXPECT_FALSE(b->m_using);
    EXPECT_EQ(b->m_usingEntity, kNoEntity);
    EXPECT_TRUE(b->m_wantReload);
    EXPECT_EQ(b->m_curWeaponIdx, 0);
    EXPECT_EQ(b->m_prevWeaponIdx, 0);
    EXPECT_EQ(b->m_jumpStage, 0);
    EXPECT_EQ(b->m_rotDir, 0);
    EXPECT_EQ(b->m_meleeSlots[0].joint, -1);
}

TEST_F(PlayerDataTest, EnableDrawingInMeleeModeKeepsTheRangedWeaponHidden) {
    ASSERT_TRUE(PlayerDefs());
    PlayerCharacter* p = SpawnPlayer();
    BaseEntity* gun = m_container->SpawnEntityByDefName("Weapon", "gun");
    BaseEntity* sword = m_container->SpawnEntityByDefName("Weapon", "sword");
    // Bound to the player, both weapons are hidden together with it by SetDrawingDisabled.
    BaseEntity::BindToBone(0, gun, p);
    BaseEntity::BindToBone(0, sword, p);
    p->m_rangedWeapon = gun->GetHandle();
    p->m_meleeWeapon = sword->GetHandle();
    p->SetDrawingDisabled(true);
    ASSERT_TRUE(gun->HasFlag(EntityFlags::kHidden));
    // The same call hid both weapons, but the event may bring back just the one of the current
    // form; in melee mode that is the sword.
    p->AcceptEvent("EnableDrawing", nullptr, nullptr, Variant());
    EXPECT_FALSE(p->HasFlag(EntityFlags::kHidden));
    EXPECT_FALSE(sword->HasFlag(EntityFlags::kHidden));
    EXPECT_TRUE(gun->HasFlag(EntityFlags::kHidden));
    // In ranged form the melee weapon stays hidden instead.
    p->m_meleeMode = false;
    p->AcceptEvent("EnableDrawing", nullptr, nullptr, Variant());
    EXPECT_FALSE(gun->HasFlag(EntityFlags::kHidden));
    EXPECT_TRUE(sword->HasFlag(EntityFlags::kHidden));
    // A weapon that is gone is not touched through a stale reference.
    gun->Remove();
    // Two frames pass so that the removed gun is deleted and the player's reference to it finds
    // nothing.
    Frame();
    Frame();
    EXPECT_EQ(p->RangedWeapon(), nullptr);
    p->m_meleeMode = true;
    // No check follows: the call has to get through with the reference to the gun stale.
    p->AcceptEvent("EnableDrawing", nullptr, nullptr, Variant());
}

TEST_F(PlayerDataTest, OneKinematicBodyAndItsPhysicsState) {
    ASSERT_TRUE(PlayerDefs());
    PlayerCharacter* p = SpawnPlayer();
    // Without bodies: the record byte 0 and the controller byte, both read back.
    SaveGame bare;
    p->SavePhysicsState(bare);
    ASSERT_EQ(bare.Size(), 2u);
    EXPECT_EQ(bare.Bytes()[0], 0);
    bare.SetReadPos(0);
    // The load has to use up the same two bytes, or whatever follows in a save would be read from
    // the wrong place.
    p->LoadPhysicsState(bare);
    EXPECT_EQ(bare.Remaining(), 0u);

    ASSERT_TRUE(p->CreatePhysics());
    PhysicsObject* body = p->GetPhysicsObject();
    ASSERT_NE(body, nullptr);
    EXPECT_TRUE(body->IsKinematic());
    PhysicsObject* list[4] = {};
    EXPECT_EQ(p->GetPhysicsObjects(list, 4), 1);
    EXPECT_EQ(list[0], body);
    // The body belongs to bone 0; a body that isn't the player's gives -1.
    EXPECT_EQ(p->GetBoneForBody(body), 0);
    Matrix44 at;
    PhysicsObject* other = PhysicsWorld::CreateStaticBox(PhysicsWorld::DefaultMaterial(), {1, 1, 1}, at, 0);
    EXPECT_EQ(p->GetBoneForBody(other), -1);
    SaveGame used;
    p->SavePhysicsState(used);
    // With a body the record is a single byte of 1. Loading it keeps the body that is there and
    // makes no new one.
    ASSERT_EQ(used.Size(), 1u);
    EXPECT_EQ(used.Bytes()[0], 1);
    used.SetReadPos(0);
    p->LoadPhysicsState(used);
    EXPECT_EQ(p->GetPhysicsObject(), body);
    // The body follows the player, standing on its feet, the hull's height tall.
    p->SetPosition({3, 0, 0});
    // Brings the body to the player's new position; the box is read after this call.
    p->TeleportPhysics();
    const PhysicsAabb box = body->GetWorldAabb();
    EXPECT_NEAR(0.5f * (box.min.x + box.max.x), 3.0f, 1e-3f);
    EXPECT_NEAR(box.min.y, 0.0f, 0.1f);
    EXPECT_NEAR(box.max.y, 1.8f, 0.1f);
    p->DestroyPhysics();
    EXPECT_EQ(p->GetPhysicsObject(), nullptr);
    EXPECT_EQ(p->GetPhysicsObjects(list, 4), 0);
}

TEST_F(PlayerDataTest, TheHooksAnswerForTheCurrentPlayer) {
    ASSERT_TRUE(PlayerDefs());
    PlayerCharacterHooks* hooks = GetPlayerCharacterHooks();
    ASSERT_NE(hooks, nullptr);
    EXPECT_EQ(hooks->Entity(), nullptr);
    hooks->SetMoveKey(0, 1, true);  // nothing to drive: no effect
    PlayerCharacter* p = SpawnPlayer();
    EXPECT_EQ(hooks->Entity(), p);
    // Axis 0 with key 1 is forward, as in the constructor's key table.
    hooks->SetMoveKey(0, 1, true);
    EXPECT_TRUE(p->m_moveInput.IsActive());
    // The key is let go before the stick moves, so the next IsActive can be true through the stick
    // alone.
    hooks->SetMoveKey(0, 1, false);
    hooks->SetMoveStick(0.0f, 1.0f);
    EXPECT_TRUE(p->m_moveInput.IsActive());
    hooks->SetMoveStick(0.0f, 0.0f);
    hooks->RequestJump();
    EXPECT_TRUE(p->m_wantJump);
    EXPECT_FALSE(hooks->IsControlBlocked());
    BaseEntity* turret = m_container->SpawnEntityByDefName("Weapon", "turret");
    // Control is blocked while the player holds a turret reference; here the entity behind it is
    // an ordinary weapon.
    p->m_turret = turret->GetHandle();
    EXPECT_TRUE(hooks->IsControlBlocked());
    // Cleared first, so that the dead flag alone accounts for the blocked control below.
    p->m_turret = kNoEntity;
    p->SetFlag(EntityFlags::kDead, true);
    EXPECT_TRUE(hooks->IsControlBlocked());
    EXPECT_TRUE(hooks->IsDead());
}

// --- Spawn.

using PlayerSpawnTest = PlayerTest;

TEST_F(PlayerSpawnTest, DefKeysAreReadAndClamped) {
    ASSERT_TRUE(PlayerDefs());
    struct Case {
        const char* def;
        float start, stop, safe, fatal;
    };
    // In all three rows the stop angle lies below the start angle and the fatal height is no lower
    // than the safe one. Angles1 is the edge case, with both heights at 4.
    for (const Case& c : {Case{"Angles1", 70, 20, 4, 4}, Case{"Angles2", 70, 5, 0, 10}, Case{"Player", 70, 5, 2, 10}}) {
        LogCapture log;
        // The def's name serves as the entity's name too, which keeps the three players apart.
        PlayerCharacter* p = SpawnPlayer(c.def, c.def);
        ASSERT_NE(p, nullptr) << c.def;
        EXPECT_FLOAT_EQ(p->m_startRotationAngle, c.start) << c.def;
        EXPECT_FLOAT_EQ(p->m_stopRotationAngle, c.stop) << c.def;
        EXPECT_FLOAT_EQ(p->m_safeFallHeight, c.safe) << c.def;
        EXPECT_FLOAT_EQ(p->m_fatalFallHeight, c.fatal) << c.def;
        p->Remove();
    }
}

TEST_F(PlayerSpawnTest, SpawnSetsItsFlagsStateAndPostsTheShieldMessage) {
    ASSERT_TRUE(PlayerDefs());
    // Throws away messages posted earlier, so the one counted below belongs to this spawn.
    Posted(50009);
    LogCapture log;
    PlayerCharacter* p = SpawnPlayer("Player", "x");
    ASSERT_NE(p, nullptr);
    // No "PlayerShield" def: the player goes without a shield.
    EXPECT_TRUE(log.Has(LogLevel::ERROR, "Can't spawn player shield"));
    EXPECT_EQ(p->m_shield, kNoEntity);
    EXPECT_EQ(Posted(50009).size(), 1u);
    EXPECT_TRUE(p->HasFlag(EntityFlags::kDamageable));
    EXPECT_EQ(p->CurrentStateId(), PlayerState::kIdle);
    EXPECT_TRUE(p->m_useMeleeWeapon);
    ASSERT_NE(p->GetRenderInstance(), nullptr);
    EXPECT_NE(p->GetRenderInstance()->pinWord & (1u << 28), 0u);
    EXPECT_NE(p->GetRenderInstance()->pinMask & (1u << 28), 0u);
    EXPECT_TRUE(p->GetRenderInstance()->changed);
    // Melee form: mutant, no change running; without "mutantModel" the model stays.
    EXPECT_TRUE(p->m_isMutant);
    EXPECT_FALSE(p->m_mutantChanging);
    EXPECT_EQ(p->m_mutantChangeTime, -1.0f);
    EXPECT_EQ(p->GetModel(), &Models()["human"]->model);
    EXPECT_TRUE(p->PostSpawn());
    // Spawned as "x", the player answers to the fixed name "Player" once PostSpawn has run, and
    // the container finds it under that name.
    EXPECT_STREQ(p->GetName(), "Player");
    EXPECT_EQ(m_container->GetEntityByName("Player"), p);

    PlayerCharacter* m = SpawnPlayer("MutantPlayer", "m");
    EXPECT_EQ(m->GetModel(), &Models()["mutant"]->model);
    PlayerCharacter* n = SpawnPlayer("NoMeleePlayer", "n");
    EXPECT_FALSE(n->m_useMeleeWeapon);
}

TEST_F(PlayerSpawnTest, TheFormChangeBlendsThroughTheTransitionModel) {
    ASSERT_TRUE(PlayerDefs());
    PlayerCharacter* p = SpawnPlayer("MutantPlayer", "p");
    // The variable is global, so its value is kept here and put back at the end for the tests that
    // follow.
    const float saved = cvars::game_mutantChangeTime.GetFloat();
    // Each frame moves the change on by dt / game_mutantChangeTime: 0.05 / 0.5.
    cvars::game_mutantChangeTime.SetFloat(0.5f);
    GameClock::delta = 0.05f;
    p->StartFormChange(false);
    EXPECT_TRUE(p->m_mutantChanging);
    // -1 means asked for but not begun; the first UpdateModelChange swaps the model and starts
    // from 0.
    EXPECT_EQ(p->m_mutantChangeTime, -1.0f);
    // First call: the transition model, then the blend from time 0 (human: t = 1 - 0).
    p->UpdateModelChange();
    EXPECT_EQ(p->GetModel(), &Models()["change"]->model);
    EXPECT_TRUE(p->m_modelBlendEnabled);
    EXPECT_FLOAT_EQ(p->m_modelBlend, 1.0f);
    // The blend is worked out before the time moves on, so a blend for time 0 goes with a time of
    // 0 + 0.05 / 0.5 = 0.1.
    EXPECT_NEAR(p->m_mutantChangeTime, 0.1f, 1e-6f);
    p->UpdateModelChange();
    p->UpdateModelChange();
    EXPECT_NEAR(p->m_mutantChangeTime, 0.3f, 1e-5f);
    // A switch at 0.3 reverses the change: it resumes at 0.7, toward the mutant.
    p->StartFormChange(true);
    EXPECT_NEAR(p->m_mutantChangeTime, 0.7f, 1e-5f);
    p->UpdateModelChange();
    // Toward the mutant the blend is 2.5 t - 1.5: 0.25 at 0.7, -1.5 at the start and 1 at the end.
    EXPECT_NEAR(p->m_modelBlend, 0.7f * 2.5f - 1.5f, 1e-5f);
    while (p->m_mutantChanging) p->UpdateModelChange();
    // At the end the transition model gives way to the mutant's own and the blend is switched off.
    EXPECT_EQ(p->GetModel(), &Models()["mutant"]->model);
    EXPECT_FALSE(p->m_modelBlendEnabled);
    // Becoming mutant from the start blends from -1.5.
    p->StartFormChange(false);
    while (p->m_mutantChanging) p->UpdateModelChange();
    EXPECT_EQ(p->GetModel(), &Models()["human"]->model);
    p->StartFormChange(true);
    p->UpdateModelChange();
    EXPECT_FLOAT_EQ(p->m_modelBlend, -1.5f);
    cvars::game_mutantChangeTime.SetFloat(saved);
}

// --- Placement and replacement.

using PlayerPlaceTest = PlayerTest;

TEST_F(PlayerPlaceTest, DropToGroundStandsJustAboveTheFloorBelow) {
    ASSERT_TRUE(PlayerDefs());
    Floor(1.0f);
    PlayerCharacter* p = SpawnPlayer();
    ASSERT_TRUE(p->CreatePhysics());
    PlayerCharacter::DropToGround({2, 6, 3}, p, {1, 0, 0});
    // The floor is at 1 and the player stands 0.05 above it.
    EXPECT_TRUE(NearVec(p->GetPos(), {2, 1.05f, 3}, 1e-3f)) << p->GetPos().y;
    EXPECT_TRUE(NearVec(p->GetDirection(), {1, 0, 0}, 1e-4f));
    // Over a 25-unit drop nothing is found: it stays where it was put.
    PlayerCharacter::DropToGround({2, 26, 3}, p, {0, 0, -1});
    EXPECT_TRUE(NearVec(p->GetPos(), {2, 26, 3}, 1e-4f));
    // A zero direction keeps the facing.
    PlayerCharacter::DropToGround({0, 3, 0}, p, {0, 0, 0});
    // This facing came from the drop before, which found no floor. So such a drop leaves the
    // position as given but still turns the player.
    EXPECT_TRUE(NearVec(p->GetDirection(), {0, 0, -1}, 1e-4f));
    // A dead player is left alone.
    p->SetFlag(EntityFlags::kDead, true);
    PlayerCharacter::DropToGround({5, 6, 5}, p, {1, 0, 0});
    // Where the previous drop put it: the new position and the new direction are both ignored.
    EXPECT_TRUE(NearVec(p->GetPos(), {0, 1.05f, 0}, 1e-3f));
}

TEST_F(PlayerPlaceTest, TheGameLogicDropsThePlayerAtTheStartAndAsksWhetherItCanBeControlled) {
    ASSERT_TRUE(PlayerDefs());
    Floor(2.0f);
    // An existing game logic is used as it is; the test creates one, and destroys it at the end,
    // when there was none.
    const bool own = GetGameLogic() == nullptr;
    GameLogic* logic = own ? CreateGameLogic() : GetGameLogic();
    ASSERT_NE(logic, nullptr);
    EXPECT_TRUE(logic->CanControlPlayer());  // no player character
    PlayerCharacter* p = SpawnPlayer();
    p->SetPosition({1, 6, 1});
    logic->StartLevel(true);  // restored from a save: it stays where it was
    EXPECT_TRUE(NearVec(p->GetPos(), {1, 6, 1}));
    logic->StartLevel(false);
    // The floor at 2 plus the same gap of 0.05.
    EXPECT_TRUE(NearVec(p->GetPos(), {1, 2.05f, 1}, 1e-3f));
    EXPECT_TRUE(logic->CanControlPlayer());
    p->SetFlag(EntityFlags::kDead, true);
    EXPECT_FALSE(logic->CanControlPlayer());
    // Alive again, so that the turret alone accounts for the next refusal.
    p->SetFlag(EntityFlags::kDead, false);
    p->m_turret = m_container->SpawnEntityByDefName("Weapon", "turret")->GetHandle();
    EXPECT_FALSE(logic->CanControlPlayer());
    // A game logic that was there before outlives this test, so the level started above is
    // switched off by hand.
    logic->levelRunning = false;
    if (own) DestroyGameLogic();
}

TEST_F(PlayerPlaceTest, ReplacePlayerCarriesTheStateOver) {
    ASSERT_TRUE(PlayerDefs());
    PlayerCharacter* old = SpawnPlayer();
    old->SetPositionDirection({1, 0, 0}, {4, 0, 2});
    old->SetHealth(100);
    // Half of the health is left. The share is carried over and not the number, so half of the new
    // maximum of 200 gives 100.
    old->SetHealth(50);
    old->m_maxEnergy = 40;
    old->m_energy = 10;
    old->godMode = old->undying = true;
    old->SetFlag(EntityFlags::kNoTarget, true);
    old->m_ammo[2] = 17;
    old->m_grenadeCount = 3;
    old->m_alreadyHadGrenades = true;
    old->m_alowedAbilities = 0x5;
    // Rage is faked by the flag and a slowed clock. The replacement has to end it on the outgoing
    // player, or the world would stay slow with nobody left to end it.
    old->rageMode = true;
    GameClock::timeFactor = 0.5f;
    Posted(50025);
    // The pointer is no good once the frames below have deleted the old player, so the handle is
    // kept for the last lookup.
    const EntityHandle oldHandle = old->GetHandle();

    ASSERT_TRUE(PlayerCharacter::ReplacePlayer("BigPlayer"));
    PlayerCharacter* fresh = PlayerCharacter::s_player;
    ASSERT_NE(fresh, nullptr);
    EXPECT_NE(fresh, old);
    EXPECT_STREQ(fresh->GetEntityDefName(), "BigPlayer");
    EXPECT_STREQ(fresh->GetName(), "Player");
    EXPECT_FLOAT_EQ(fresh->GetHealth(), 100.0f);  // 50 of 100 into a maximum of 200
    EXPECT_FLOAT_EQ(fresh->GetMaxHealth(), 200.0f);
    EXPECT_FLOAT_EQ(fresh->m_energy, 0.0f);      // the new maximum energy is 0
    EXPECT_TRUE(fresh->godMode);
    EXPECT_TRUE(fresh->undying);
    // Never set on the old player: the switches are copied one by one and not simply turned on.
    EXPECT_FALSE(fresh->energizer);
    EXPECT_TRUE(fresh->HasFlag(EntityFlags::kNoTarget));
    EXPECT_EQ(fresh->m_ammo[2], 17);
    EXPECT_EQ(fresh->m_grenadeCount, 3);
    EXPECT_TRUE(fresh->m_alreadyHadGrenades);
    EXPECT_EQ(fresh->m_alowedAbilities, 0x5);
    EXPECT_TRUE(NearVec(fresh->GetPos(), {4, 0, 2}));
    EXPECT_TRUE(NearVec(fresh->GetDirection(), {1, 0, 0}, 1e-4f));
    EXPECT_NE(fresh->GetPhysicsObject(), nullptr);
    EXPECT_FALSE(old->rageMode);  // its abilities ended
    EXPECT_EQ(GameClock::timeFactor, 1.0f);
    // The old player is marked and not yet deleted. Until the frames below delete it,
    // s_previousPlayer points to it, and then it becomes null.
    EXPECT_TRUE(old->IsRemoved());
    EXPECT_EQ(PlayerCharacter::s_previousPlayer, old);
    EXPECT_EQ(Posted(50025).size(), 1u);
    Frame();
    Frame();
    EXPECT_EQ(m_container->GetEntity(oldHandle), nullptr);
    EXPECT_EQ(PlayerCharacter::s_previousPlayer, nullptr);
}

TEST_F(PlayerPlaceTest, ReplacePlayerIsRefusedWithoutAPlayerDuringOneOrForANonPlayerDef) {
    ASSERT_TRUE(PlayerDefs());
    EXPECT_FALSE(PlayerCharacter::ReplacePlayer("Player"));  // no player
    PlayerCharacter* old = SpawnPlayer();
    Posted(50025);
    // Taken before the attempt, to show that the entity spawned for it doesn't stay in the
    // container.
    const int before = m_container->GetNumEntities();
    EXPECT_FALSE(PlayerCharacter::ReplacePlayer("NotAPlayer"));
    EXPECT_EQ(PlayerCharacter::s_player, old);
    // A refused attempt must leave this null, since a player still on its way out makes the next
    // replacement fail.
    EXPECT_EQ(PlayerCharacter::s_previousPlayer, nullptr);
    EXPECT_FALSE(old->IsRemoved());
    Frame();
    Frame();
    EXPECT_EQ(m_container->GetNumEntities(), before);  // the spawned entity went
    {
        LogCapture log;
        EXPECT_FALSE(PlayerCharacter::ReplacePlayer("NoSuchDef"));
        // An unknown def fails at the spawn, before the current player is touched.
        EXPECT_EQ(PlayerCharacter::s_player, old);
    }
    // During a replacement (the outgoing player not yet deleted) a second one is refused.
    ASSERT_TRUE(PlayerCharacter::ReplacePlayer("Player"));
    PlayerCharacter* fresh = PlayerCharacter::s_player;
    EXPECT_FALSE(PlayerCharacter::ReplacePlayer("Player"));
    EXPECT_EQ(PlayerCharacter::s_player, fresh);
    // One message for the one success; the three refused calls since the messages were cleared
    // posted none.
    EXPECT_EQ(Posted(50025).size(), 1u);
}

}  // namespace
}  // namespace vk2::ai::test
