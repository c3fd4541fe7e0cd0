// The player's abilities and energy: the levels and what forbidding does,
// healing and regeneration, rage mode with its drain and the kill slow
// motion, and the activation costs of alien view and block.
#include <cstring>
#include <fstream>
#include <sstream>

#include "entity/damage_info.h"
#include "player_combat_fixture.h"
#include "support/log_capture.h"

namespace vk2::ai::test {
namespace {

// Drives the player's ability, energy and rage calls directly and reads back fields, posted
// messages and the game clock. m_alowedAbilities is a bit mask and every ability has two rows of
// levels; UpdateAbilities and SetAbilityLevels turn these into values such as m_maxEnergy and
// m_healthRegenerateRate. A test that writes the mask by hand therefore updates the abilities
// before it relies on such values. Rage and regeneration move on by GameClock::delta, so the loops
// set it and count calls. Posted hands over the messages of one id and forgets them, which is how
// SetUp drops those left by the spawn.
class PlayerAbilitiesTest : public CombatTest {
protected:
    void SetUp() override {
        CombatTest::SetUp();
        Posted(50014);
    }
};

TEST_F(PlayerAbilitiesTest, LevelsClampAndAForbiddenAbilityHasNone) {
    struct Case {
        bool allowed;
        int l1, l2, want1, want2;
    };
    // Levels stay within 0 to 5, so -2 becomes 0 and 9 becomes 5. With the bit of ability 2 clear
    // both rows read 0, whatever was asked for.
    for (const Case& c : {Case{true, 3, 4, 3, 4}, Case{true, -2, 9, 0, 5}, Case{false, 3, 4, 0, 0}}) {
        m_player->m_alowedAbilities = c.allowed ? 1 << 2 : 0;
        m_player->SetAbilityLevels(2, c.l1, c.l2, false);
        EXPECT_EQ(m_player->m_abilityLevels1[2], c.want1) << c.l1;
        EXPECT_EQ(m_player->m_abilityLevels2[2], c.want2) << c.l2;
    }
    // A negative ability (a script's "ability mod 32") is never allowed.
    m_player->m_alowedAbilities = -1;
    EXPECT_FALSE(m_player->IsAbilityAllowed(-3));
    // The mask has all its bits set, yet 7 is refused and 6 is not: the index is checked apart
    // from the mask.
    EXPECT_FALSE(m_player->IsAbilityAllowed(7));
    EXPECT_TRUE(m_player->IsAbilityAllowed(6));
}

TEST_F(PlayerAbilitiesTest, ForbiddingTheEnergyPoolEmptiesItAndAllowingRefillsIt) {
    // Ability 5 carries the energy pool. Allowing it at level 0 sets the maximum to 100 and fills
    // the pool at once.
    m_player->SetAbilityAllowed(5, true);
    EXPECT_FLOAT_EQ(m_player->m_maxEnergy, 100.0f);
    EXPECT_FLOAT_EQ(m_player->m_energy, 100.0f);
    ASSERT_EQ(Posted(50026).size(), 1u);
    // 30 is neither empty nor full, so both the emptying and the refill can be seen.
    m_player->m_energy = 30.0f;
    m_player->SetAbilityAllowed(5, false);
    EXPECT_FLOAT_EQ(m_player->m_maxEnergy, 0.0f);
    EXPECT_FLOAT_EQ(m_player->m_energy, 0.0f);
    const auto forbidden = Posted(50026);
    ASSERT_EQ(forbidden.size(), 1u);
    // In this message a is the ability, and b is 0 when it was forbidden.
    EXPECT_EQ(forbidden[0].a, 5);
    EXPECT_EQ(forbidden[0].b, 0);
    // Again the same: nothing changes, nothing is posted.
    m_player->SetAbilityAllowed(5, false);
    EXPECT_TRUE(Posted(50026).empty());
    m_player->SetAbilityAllowed(5, true);
    EXPECT_FLOAT_EQ(m_player->m_energy, 100.0f);
    // An update with unchanged counts, not forced, reads nothing.
    m_player->m_maxEnergy = 7.0f;
    m_player->SetAbilityLevels(5, 0, 0, false);
    EXPECT_FLOAT_EQ(m_player->m_maxEnergy, 7.0f);
    // A higher level raises the maximum to 140 but adds no energy, unlike allowing the ability,
    // which fills the pool.
    m_player->SetAbilityLevels(5, 2, 0, false);
    EXPECT_FLOAT_EQ(m_player->m_maxEnergy, 140.0f);
    EXPECT_FLOAT_EQ(m_player->m_energy, 100.0f) << "kept: below the new maximum";
}

TEST_F(PlayerAbilitiesTest, HealingStopsAtTheMaximumAndRegenerationWaitsAfterAHit) {
    m_player->SetHealth(90.0f);
    // Heal answers whether it added health: 0 adds none, 90 + 25 stops at 100, and at 100 another
    // 5 is refused.
    EXPECT_FALSE(m_player->Heal(0.0f, true));
    EXPECT_TRUE(m_player->Heal(25.0f, true));
    EXPECT_FLOAT_EQ(m_player->GetHealth(), 100.0f);
    EXPECT_FALSE(m_player->Heal(5.0f, true));

    m_player->m_alowedAbilities = 1 << 5;
    m_player->UpdateAbilities();
    ASSERT_FLOAT_EQ(m_player->m_healthRegenerateRate, 5.0f);
    DamageInfo hit;
    hit.Init(nullptr, nullptr, 30.0f, DamageType::kClub);
    m_player->TakeDamage(hit);
    ASSERT_FLOAT_EQ(m_player->GetHealth(), 70.0f);
    GameClock::delta = 0.1f;
    // Nine calls make 0.9 s.
    for (int i = 0; i < 9; ++i) m_player->UpdateRegeneration();
    EXPECT_FLOAT_EQ(m_player->GetHealth(), 70.0f) << "less than a second since the hit";
    // Two calls and not one, so that rounding in the sum of 0.1 s steps can't leave the second
    // unfinished. The rate of 5 arrives in one piece, 70 to 75, and not as 0.5 a call.
    m_player->UpdateRegeneration();
    m_player->UpdateRegeneration();
    EXPECT_FLOAT_EQ(m_player->GetHealth(), 75.0f);
}

TEST_F(PlayerAbilitiesTest, RageSlowsTheWorldDrainsEnergyAndEnds) {
    m_player->m_alowedAbilities = 1 << 5;
    m_player->UpdateAbilities();
    // Lets the player settle in kIdle, so that the change to kThreat after entering rage is
    // visible.
    Frames(1);
    ASSERT_EQ(State(), PlayerState::kIdle);
    m_player->OnEnterRageMode();
    EXPECT_TRUE(m_player->rageMode);
    EXPECT_FLOAT_EQ(GameClock::timeFactor, 0.5f);
    EXPECT_TRUE(m_player->m_meleeMode);
    const auto entered = Posted(50014);
    ASSERT_EQ(entered.size(), 1u);
    // a is 1 on entering rage and 0 on leaving it.
    EXPECT_EQ(entered[0].a, 1);
    Frames(1);
    EXPECT_EQ(State(), PlayerState::kThreat);

    // 50 energy a second of the player's time: 100 lasts two seconds.
    GameClock::delta = 0.1f;
    m_player->m_energy = 100.0f;
    // 19 calls of 0.1 s cost 95 and leave 5. The twentieth brings the energy to about 0 and one
    // more allows for rounding; running dry ends the rage and puts the time factor back to 1.
    for (int i = 0; i < 19; ++i) m_player->UpdateRageMode();
    EXPECT_TRUE(m_player->rageMode);
    EXPECT_NEAR(m_player->m_energy, 5.0f, 1e-3f);
    m_player->UpdateRageMode();
    m_player->UpdateRageMode();
    EXPECT_FALSE(m_player->rageMode);
    EXPECT_FLOAT_EQ(m_player->m_energy, 0.0f);
    EXPECT_FLOAT_EQ(GameClock::timeFactor, 1.0f);
    const auto left = Posted(50014);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].a, 0);

    // With energizer it never ends by itself.
    m_player->energizer = true;
    m_player->OnEnterRageMode();
    // 10 s of rage on an empty pool: energizer lifts both the cost and the end.
    for (int i = 0; i < 100; ++i) m_player->UpdateRageMode();
    EXPECT_TRUE(m_player->rageMode);
    EXPECT_FLOAT_EQ(m_player->m_energy, 0.0f);
    m_player->OnLeaveRageMode();
}

TEST_F(PlayerAbilitiesTest, AKillingBlowInRageSlowsTheWorldFurtherForAFifthOfASecond) {
    CombatMonster* victim = Monster({0, 0, -1});
    ASSERT_NE(victim, nullptr);
    victim->SetHealth(50.0f);
    m_player->UpdateAbilities();
    // Keeps the energy drain from ending the rage before the slow motion is over.
    m_player->energizer = true;
    m_player->OnEnterRageMode();
    m_player->SetHealth(50.0f);
    DamageInfo blow;
    blow.Init(m_player, m_player, 60.0f, DamageType::kSword);
    float amount = 60.0f;
    // Called directly, with no swing behind it: 60 damage against 50 health makes it a killing
    // blow.
    m_player->OnHitOther(victim, blow, amount);
    EXPECT_FLOAT_EQ(GameClock::timeFactor, 0.05f);
    // Health absorbed from a sword hit in rage (level 0 default 1 x amount).
    EXPECT_FLOAT_EQ(m_player->GetHealth(), 100.0f);
    GameClock::delta = 0.05f;
    // Three calls make 0.15 s, short of the 0.2; the two after them reach 0.25 s. What returns
    // then is the 0.5 of rage, not 1, because the rage still runs.
    for (int i = 0; i < 3; ++i) m_player->UpdateRageMode();
    EXPECT_FLOAT_EQ(GameClock::timeFactor, 0.05f);
    m_player->UpdateRageMode();
    m_player->UpdateRageMode();
    EXPECT_FLOAT_EQ(GameClock::timeFactor, 0.5f);
    m_player->OnLeaveRageMode();
}

TEST_F(PlayerAbilitiesTest, AlienViewAndBlockCostTheirActivationEnergy) {
    // Bits 2 and 3 allow the two abilities under test, bit 5 the energy pool they are paid from.
    m_player->m_alowedAbilities = (1 << 2) | (1 << 3) | (1 << 5);
    m_player->UpdateAbilities();
    Frames(1);
    // Alien view: 10 to switch on, then the state.
    m_player->m_energy = 15.0f;
    m_player->CmdAlienView(true);
    EXPECT_TRUE(m_player->m_alienView);
    EXPECT_FLOAT_EQ(m_player->m_energy, 5.0f);
    EXPECT_EQ(State(), PlayerState::kAlienView);
    m_player->CmdAlienView(false);
    EXPECT_FALSE(m_player->m_alienView);
    // Switching off paid nothing back, so 5 energy faces a price of 10, and a refused request
    // takes nothing.
    m_player->CmdAlienView(true);
    EXPECT_FALSE(m_player->m_alienView) << "5 energy does not pay for it";
    EXPECT_FLOAT_EQ(m_player->m_energy, 5.0f);

    // Block: refused while jumping or hitting even with full energy.
    m_player->m_energy = 100.0f;
    m_player->m_jumpStage = 2;
    m_player->CmdBlock(true);
    EXPECT_FALSE(m_player->m_wantBlocking);
    m_player->m_jumpStage = 0;
    m_player->m_isHitting = true;
    m_player->CmdBlock(true);
    EXPECT_FALSE(m_player->m_wantBlocking);
    EXPECT_FLOAT_EQ(m_player->m_energy, 100.0f);
    m_player->m_isHitting = false;
    m_player->CmdBlock(true);
    EXPECT_TRUE(m_player->m_wantBlocking);
    EXPECT_FLOAT_EQ(m_player->m_energy, 90.0f);
    // The command just takes the energy and records the request; the state and m_isBlockActive
    // follow in the frames after it.
    Frames(2);
    EXPECT_EQ(State(), PlayerState::kBlock);
    EXPECT_TRUE(m_player->m_isBlockActive);
    m_player->CmdBlock(false);
    Frames(1);
    EXPECT_FALSE(m_player->m_isBlockActive);
    EXPECT_NE(State(), PlayerState::kBlock);
    // Too little energy: nothing.
    m_player->m_energy = 4.0f;
    m_player->CmdBlock(true);
    EXPECT_FALSE(m_player->m_wantBlocking);
    EXPECT_FLOAT_EQ(m_player->m_energy, 4.0f);
    // A forbidden ability ignores its command.
    m_player->m_alowedAbilities = 1 << 5;
    // Full again, so the refusal comes from the mask and not from the energy.
    m_player->m_energy = 100.0f;
    m_player->CmdBlock(true);
    EXPECT_FALSE(m_player->m_wantBlocking);
}

}  // namespace
}  // namespace vk2::ai::test

namespace vk2::ai::test {
namespace {

// The bundled player def on a model of the tests' own with its bone names.
class PlayerBundledDefTest : public PlayerTest {
protected:
    void SetUp() override {
        PlayerTest::SetUp();
        std::ifstream in(std::string(VK2_SOURCE_DATA_DIR) + "/gamedata/def/actors.lua");
        std::stringstream text;
        text << in.rdbuf();
        // A file that can't be opened leaves the text empty, and the test stops here instead of
        // failing later over missing defs.
        ASSERT_FALSE(text.str().empty());
        // The forms' three models, each with its three skins.
        for (const char* form : {"models/actors/player", "models/actors/player_mutant", "models/actors/player_change"}) {
            auto model = std::make_unique<AnimModel>(
                form,
                std::vector<BoneShape>{{-1, {}, {}}, {0, {0, 0.9f, 0}, {}}, {1, {0.3f, 0.5f, 0}, {}},
                                       {1, {-0.3f, 0.5f, 0}, {}}, {1, {0.1f, 0, 0}, {}}},
                3);
            // The def finds its joints by these names. One that is missing here would leave a
            // melee slot at joint -1, which the test below rejects.
            const char* names[] = {"root", "body", "LP_right", "LP_left", "leg_r"};
            for (int i = 0; i < 5; ++i) std::strcpy(model->model.skeleton.bones[i].name, names[i]);
            Models()[form] = std::move(model);
        }
        ASSERT_TRUE(LoadDefs(std::string("Def = {") + kBaseDefs + "}\n" + text.str()));
    }
};

TEST_F(PlayerBundledDefTest, TheAbilityListsAndMeleeSlotsRead) {
    LogCapture log;
    PlayerCharacter* p = SpawnPlayer("Player");
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(log.Errors().empty()) << log.All();
    for (int i = 0; i < kPlayerMeleeSlots; ++i) EXPECT_GE(p->m_meleeSlots[i].joint, 0) << i;
    EXPECT_TRUE(p->m_meleeSlots[3].kick);
    EXPECT_FALSE(p->m_meleeSlots[0].kick);
    // Nothing allowed: level 0 everywhere, no regeneration, no energy pool.
    p->m_alowedAbilities = 0;
    p->UpdateAbilities();
    EXPECT_FLOAT_EQ(p->m_healthRegenerateRate, 0.0f);
    EXPECT_FLOAT_EQ(p->m_maxEnergy, 0.0f);
    EXPECT_FLOAT_EQ(p->m_harvestSoulScale, 1.0f);
    EXPECT_FLOAT_EQ(p->m_rageEnergyCost, 50.0f);
    // The pool allowed at level 2 of row 1, regeneration at level 3 of row 2.
    p->m_alowedAbilities = 1 << 5;
    // The last argument forces the lists to be read even if the counts are unchanged. Level 2 in
    // the first row gives a pool of 140, level 3 in the second a rate of 6, and the energy rises
    // from 0 to the new maximum.
    p->SetAbilityLevels(5, 2, 3, true);
    EXPECT_FLOAT_EQ(p->m_maxEnergy, 140.0f);
    EXPECT_FLOAT_EQ(p->m_energy, 140.0f);
    EXPECT_FLOAT_EQ(p->m_healthRegenerateRate, 6.0f);
}

}  // namespace
}  // namespace vk2::ai::test
