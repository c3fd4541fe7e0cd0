// The player's harvest and fatality: the soul of a corpse carried over in
// proportional steps, an empty energy pool, the cocoon's wait and its
// unsolved puzzle, the gene roll, the approach to the corpse, and the
// fatality's soul transfer by its frame commands.
#include <cmath>

#include "actors/cocoons.h"
#include "player_combat_fixture.h"
#include "render/model/sequence.h"

namespace vk2::ai::test {
namespace {

// In the genes message, a is the corpse's gene count. In the cocoon message, a is the cocoon's
// handle and b is 1 for a guard cocoon and 0 for a plain one.
constexpr int32_t kMsgGenes = 50017;
constexpr int32_t kMsgCocoon = 50028;

// Gives the player a soul scale of 1.5 and an empty pool, so that the energy after a harvest is
// simply the charge times 1.5. Some tests call StartHarvest, UpdateHarvest and EndHarvest by hand
// for exact steps, others set m_wantHarvest and let the frames run the states.
class PlayerHarvestTest : public CombatTest {
protected:
    void SetUp() override {
        // Assigned ahead of CombatTest::SetUp, so that the cocoon defs are already there when it
        // runs.
        m_ownDefs = R"(
            Cocoon = { class = 'Cocoon', soul_charge = 30, health_charge = 20, gene_count = 2 },
            GuardCocoon = { class = 'GuardCocoon', soul_charge = 30, gene_count = 2 },)";
        CombatTest::SetUp();
        for (int32_t id : {kMsgGenes, kMsgCocoon}) m_bus->Subscribe(m_probeSlot, id);
        // UpdateAbilities turns the ability bit into the scale. The assertion stops the test at
        // once if it does not, since every expected energy below rests on 1.5.
        m_player->m_alowedAbilities = 1 << 5;
        m_player->UpdateAbilities();
        ASSERT_FLOAT_EQ(m_player->m_harvestSoulScale, 1.5f);
        // 200 is more than any test here gathers (60 at most), so the pool's limit never cuts a
        // result.
        m_player->m_maxEnergy = 200.0f;
        m_player->m_energy = 0.0f;
        Frames(1);
        // The result is dropped on purpose: the call empties the probe of whatever the setup
        // posted.
        Posted(kMsgGenes);
    }
    CombatMonster* Corpse(float charge, int genes) {
        CombatMonster* m = Monster({0, 0, -3});
        if (!m) return nullptr;
        m->charge = charge;
        m->genes = genes;
        // The dead flag is set directly, so no damage or death handling runs and the charge and
        // genes stay as given.
        m->SetFlag(EntityFlags::kDead, true);
        return m;
    }
};

TEST_F(PlayerHarvestTest, ACorpsesSoulIsCarriedOverInProportionalSteps) {
    CombatMonster* corpse = Corpse(40.0f, 0);
    ASSERT_NE(corpse, nullptr);
    m_player->m_harvestCorpse = corpse->GetHandle();
    ASSERT_TRUE(m_player->StartHarvest());
    EXPECT_EQ(corpse->user, m_player->GetHandle());
    EXPECT_TRUE(m_player->m_isHarvesting);
    ASSERT_FLOAT_EQ(m_player->m_harvestTime, 0.7f);
    // A tenth of the 0.7 s harvest, so each update moves a tenth of 40 * 1.5 = 60, which is 6.
    // Nine updates give 54.
    GameClock::delta = 0.07f;
    m_player->UpdateHarvest();
    EXPECT_NEAR(m_player->m_energy, 6.0f, 1e-4f);
    for (int i = 0; i < 8; ++i) m_player->UpdateHarvest();
    EXPECT_NEAR(m_player->m_energy, 54.0f, 1e-3f);
    // The tenth update completes the 60. The eleventh shows that nothing is added past the end,
    // and covers a sliver of time that rounding may leave after ten steps.
    m_player->UpdateHarvest();
    m_player->UpdateHarvest();
    EXPECT_FLOAT_EQ(m_player->m_energy, 60.0f);
    EXPECT_FLOAT_EQ(m_player->m_harvestTime, 0.0f);
    // The end counts the harvest on the corpse, frees it for other users and forgets its handle,
    // which is why a repeated harvest must set m_harvestCorpse again.
    m_player->EndHarvest();
    EXPECT_EQ(corpse->harvested, 1);
    EXPECT_EQ(corpse->user, kNoEntity);
    EXPECT_EQ(m_player->m_harvestCorpse, kNoEntity);
}

TEST_F(PlayerHarvestTest, TheWholeHarvestOfACorpseAndOfANothing) {
    CombatMonster* corpse = Corpse(40.0f, 0);
    ASSERT_NE(corpse, nullptr);
    m_player->m_harvestCorpse = corpse->GetHandle();
    m_player->m_wantHarvest = true;
    std::vector<std::string> played;
    ASSERT_TRUE(UntilIdle(80, &played));
    EXPECT_EQ(played, (std::vector<std::string>{"HARVEST_START", "HARVEST_WAIT", "HARVEST_LEAVE"}));
    EXPECT_FLOAT_EQ(m_player->m_energy, 60.0f);
    EXPECT_FALSE(m_player->m_isHarvesting);
    EXPECT_FALSE(m_player->m_wantHarvest);
    // Nothing to harvest: the request is dropped.
    m_player->m_wantHarvest = true;
    // Emptied so that the three activities of the first harvest do not hide whether the dropped
    // request played something.
    played.clear();
    ASSERT_TRUE(UntilIdle(5, &played));
    EXPECT_TRUE(played.empty());
    EXPECT_FALSE(m_player->m_wantHarvest);
    // Without an energy pool the soul adds nothing.
    CombatMonster* other = Corpse(40.0f, 0);
    m_player->m_maxEnergy = 0.0f;
    m_player->m_energy = 0.0f;
    m_player->m_harvestCorpse = other->GetHandle();
    m_player->m_wantHarvest = true;
    ASSERT_TRUE(UntilIdle(80));
    EXPECT_FLOAT_EQ(m_player->m_energy, 0.0f);
}

TEST_F(PlayerHarvestTest, TheApproachStopsAUnitBeforeTheChestTurnedAside) {
    CombatMonster* corpse = Corpse(10.0f, 0);
    ASSERT_NE(corpse, nullptr);
    corpse->hasChest = true;
    corpse->chest = {0, 0.4f, -3};
    m_player->m_harvestCorpse = corpse->GetHandle();
    // The approach runs along with this animation, so it has to be playing before
    // UpdateHarvestApproach is called.
    m_player->PlayActivity(Act("HARVEST_START"), false, true, false);
    GameClock::delta = 1.0f;  // longer than the animation: the whole offset
    m_player->m_addDisplacement = Vec3{};
    m_player->UpdateHarvestApproach();
    // The chest is 3 units ahead along -z; stopping 1 unit short leaves 2 to go. Its height of 0.4
    // adds no vertical movement.
    EXPECT_TRUE(NearVec(m_player->m_addDisplacement, {0, 0, -2.0f}, 1e-3f));
    // Facing the chest's direction (-z) turned by -8 degrees.
    const Vec3 d = m_player->GetDirection();
    // With -d.z as the second argument, facing -z reads as 0 degrees; -8 means a slight turn
    // towards -x. The factor 57.29578 converts radians to degrees.
    EXPECT_NEAR(std::atan2(d.x, -d.z) * 57.29578f, -8.0f, 0.05f);
}

TEST_F(PlayerHarvestTest, TheGeneRollOfACorpseFollowsTheChance) {
    // The chances 0 and 1 leave nothing to luck, so the counts are exact without a seed.
    for (float chance : {0.0f, 1.0f}) {
        CombatMonster* corpse = Corpse(10.0f, 3);
        m_player->m_harvestCorpse = corpse->GetHandle();
        ASSERT_TRUE(m_player->StartHarvest());
        // Set after StartHarvest, so that nothing done there can replace the chance under test.
        m_player->m_harvestGeneProb = chance;
        int found = 0;
        for (int i = 0; i < 20; ++i) {
            // EndHarvest clears the handle, so each of the 20 rolls needs it again.
            m_player->m_harvestCorpse = corpse->GetHandle();
            m_player->EndHarvest();
            const auto genes = Posted(kMsgGenes);
            found += static_cast<int>(genes.size());
            if (!genes.empty()) {
                EXPECT_EQ(genes[0].a, 3);
            }
        }
        // Counts messages, not genes: each successful roll posts one message that carries all 3.
        EXPECT_EQ(found, chance > 0.5f ? 20 : 0) << chance;
        // A corpse without genes gives none even at chance 1.
        corpse->genes = 0;
        m_player->m_harvestCorpse = corpse->GetHandle();
        m_player->EndHarvest();
        EXPECT_TRUE(Posted(kMsgGenes).empty());
    }
}

TEST_F(PlayerHarvestTest, ACocoonWaitsForItsPuzzle) {
    auto* plain = Cocoon::Cast(m_container->SpawnEntityByDefName("Cocoon", nullptr));
    ASSERT_NE(plain, nullptr);
    plain->SetPosition({0, 0, -2});
    m_player->m_harvestCocoon = plain->GetHandle();
    m_player->m_wantHarvest = true;
    ASSERT_TRUE(UntilIdle(80));
    m_bus->DispatchQueued();
    // Read with Of and not Posted, because the genes message of the same batch is still needed
    // below.
    const auto asked = m_probe.Of(kMsgCocoon);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].a, plain->GetHandle());
    EXPECT_EQ(asked[0].b, 0);
    // No puzzle: the soul (times 1.5), the health and its genes.
    EXPECT_FLOAT_EQ(m_player->m_energy, 45.0f);
    EXPECT_EQ(Posted(kMsgGenes).size(), 1u);

    // A guard cocoon whose puzzle is not solved: only its hook, refused.
    auto* guard = static_cast<GuardCocoon*>(m_container->SpawnEntityByDefName("GuardCocoon", nullptr));
    ASSERT_NE(guard, nullptr);
    guard->m_harvestPuzzleId = 4;
    // Back to zero, so that any soul from the refused harvest would show.
    m_player->m_energy = 0.0f;
    m_player->m_harvestCocoon = guard->GetHandle();
    m_player->m_wantHarvest = true;
    ASSERT_TRUE(UntilIdle(80));
    m_bus->DispatchQueued();
    const auto guarded = m_probe.Of(kMsgCocoon);
    ASSERT_EQ(guarded.size(), 1u);
    EXPECT_EQ(guarded[0].b, 1);
    EXPECT_FLOAT_EQ(m_player->m_energy, 0.0f);
    EXPECT_TRUE(Posted(kMsgGenes).empty());
    EXPECT_EQ(guard->m_state, CocoonState::kReady) << "the refused harvest leaves it ready";

    // Solved in time: the soul and the genes.
    m_player->m_harvestCocoon = guard->GetHandle();
    m_player->m_wantHarvest = true;
    // Runs until the player is in kHarvest and the cocoon has announced itself, so the answer
    // arrives while the wait is on. Posted is asked only in that state and empties the probe each
    // time, which loses no genes because the puzzle is still open.
    for (int i = 0; i < 80 && !(State() == PlayerState::kHarvest && !Posted(kMsgCocoon).empty()); ++i) Frames(1);
    m_player->OnHarvestPuzzleComplete(0, true);
    ASSERT_TRUE(UntilIdle(80));
    // 30 * 1.5 = 45, all from this second try, as the refused one left the energy at 0.
    EXPECT_FLOAT_EQ(m_player->m_energy, 45.0f);
    EXPECT_EQ(Posted(kMsgGenes).size(), 1u);
}

TEST_F(PlayerHarvestTest, AFatalityDrainsTheVictimsSoul) {
    // The ids are looked up by name, so the commands can be handed to the player by hand at chosen
    // moments instead of waiting for an animation to fire them.
    const int harvestCommand = rend::GetFrameCommandId("fatality_harvest");
    const int ragdoll = rend::GetFrameCommandId("fatality_ragdoll");
    CombatMonster* victim = Monster({0, 0, -1.6f});
    ASSERT_NE(victim, nullptr);
    victim->charge = 20.0f;
    victim->genes = 1;
    victim->fatality = Act("HUNTER_FATALITY");
    m_player->m_harvestGeneProb = 1.0f;
    m_player->m_fatalityTarget = victim->GetHandle();
    // A blow with a fatality target already set starts the finisher on the next frame, for player
    // and victim together.
    m_player->m_isHitting = true;
    Frames(1);
    ASSERT_EQ(State(), PlayerState::kMeleeAttack2);
    EXPECT_TRUE(m_player->m_fatalityMode);
    EXPECT_EQ(victim->fatalityStarts, 1);
    EXPECT_EQ(m_player->GetCurrentActivity(), Act("HUNTER_FATALITY"));

    // "0": the soul at once (times 1.5).
    rend::FrameCommand command;
    command.command = static_cast<uint32_t>(harvestCommand);
    command.text = "0";
    m_player->HandleFrameCommand(command, 0.0f);
    EXPECT_FLOAT_EQ(m_player->m_energy, 30.0f);
    // Empty: spread over the rest of the animation.
    command.text = "";
    m_player->HandleFrameCommand(command, 0.0f);
    const float spread = m_player->m_harvestTime;
    EXPECT_NEAR(spread, m_player->GetTimeLeft(), 1e-5f);
    EXPECT_GT(spread, 0.0f);
    // A quarter of the transfer time moves a quarter of 20 * 1.5 = 30, so 7.5 is added to the 30
    // already there.
    GameClock::delta = spread / 4.0f;
    m_player->UpdateSoulTransfer();
    EXPECT_NEAR(m_player->m_energy, 30.0f + 7.5f, 1e-3f);
    // This command lets the victim go and makes the gene roll, which is certain at chance 1. The
    // soul transfer goes on without the target.
    command.command = static_cast<uint32_t>(ragdoll);
    command.text = nullptr;
    m_player->HandleFrameCommand(command, 0.0f);
    EXPECT_EQ(victim->fatalityEnds, 1);
    EXPECT_EQ(m_player->m_fatalityTarget, kNoEntity);
    EXPECT_EQ(Posted(kMsgGenes).size(), 1u);
    // A short step again in place of the quarter step above.
    GameClock::delta = 0.05f;
    ASSERT_TRUE(UntilIdle(40));
    // The soul left came at the end; the victim was already let go.
    EXPECT_NEAR(m_player->m_energy, 60.0f, 1e-3f);
    EXPECT_FALSE(m_player->m_fatalityMode);
    EXPECT_FALSE(m_player->m_isHitting);
    EXPECT_EQ(victim->fatalityEnds, 1);
}

TEST_F(PlayerHarvestTest, AFatalityNeedsAnActivityTheModelHasAndAWillingVictim) {
    CombatMonster* victim = Monster({0, 0, -1.6f});
    ASSERT_NE(victim, nullptr);
    struct Case {
        const char* activity;
        bool canDo, dead, rage, expected;
    };
    // The first row is the one that passes; each of the others changes a single condition of it,
    // so a failure points at that condition.
    for (const Case& c : {Case{"HUNTER_FATALITY", true, false, false, true},
                          Case{"SOLDIER_FATALITY", true, false, false, false},
                          Case{"HUNTER_FATALITY", false, false, false, false},
                          Case{"HUNTER_FATALITY", true, true, false, false},
                          Case{"HUNTER_FATALITY", true, false, true, false}}) {
        victim->fatality = Act(c.activity);
        victim->canDo = c.canDo;
        victim->SetFlag(EntityFlags::kDead, c.dead);
        m_player->rageMode = c.rage;
        EXPECT_EQ(m_player->CanStartFatality(victim), c.expected) << c.activity << c.canDo << c.dead << c.rage;
    }
    m_player->rageMode = false;
    victim->SetFlag(EntityFlags::kDead, false);
    victim->fatality = Act("HUNTER_FATALITY");
    victim->canDo = true;
    // 0 and 1 make the roll certain either way. The 1 stays in force for the blow below, which
    // therefore must turn into a fatality.
    victim->autoProb = 0.0f;
    EXPECT_FALSE(m_player->RollFatality(victim));
    victim->autoProb = 1.0f;
    EXPECT_TRUE(m_player->RollFatality(victim));
    // A blow at the aimed-at candidate becomes its finisher.
    m_player->m_aimingEntity = victim->GetHandle();
    m_player->m_isHitting = true;
    m_player->m_hitInCombo = 1;
    Frames(1);
    EXPECT_EQ(m_player->m_fatalityTarget, victim->GetHandle());
    EXPECT_EQ(State(), PlayerState::kMeleeAttack2);
    EXPECT_EQ(victim->fatalityStarts, 1);
}

}  // namespace
}  // namespace vk2::ai::test
