// The Kamikadze: its combat choice, the drop from the ceiling, the leap's
// danger alert, the kick and the burst.
#include <cmath>

#include "close_kinds_fixture.h"
#include "entity/save_game.h"

namespace vk2::ai::test {
namespace {

// A Kamikadze that counts its death bookkeeping.
class CountingKamikadze : public Kamikadze {
public:
    static ClassInfo s_classInfo;
    // The base constructor has already run, so this class info is the one that stays.
    CountingKamikadze() { SetClassInfo(&s_classInfo); }
    void OnDied(BaseEntity* killer) override {
        ++deaths;
        Kamikadze::OnDied(killer);
    }
    int deaths = 0;
};
// The parent is filled in by SetUp, because the order in which statics of different source files
// are initialised is not fixed.
ClassInfo CountingKamikadze::s_classInfo("CountingKamikadze", sizeof(CountingKamikadze),
                                         &CreateClassInstance<CountingKamikadze>, &DestroyClassInstance, nullptr);

class KamikadzeTest : public CloseKindsTest {
protected:
    void SetUp() override {
        CloseKindsTest::SetUp();
        // The order matters: the parent link first, then the registration, then the defs, one of
        // which names the class by its string.
        CountingKamikadze::s_classInfo.parent = Kamikadze::s_record;
        RegisterClassInfo(CountingKamikadze::s_classInfo);
        // The health of 10 and the single blood_splat entry are what the death test counts on: a
        // hit of 100 kills, and one burst leaves one decal.
        ASSERT_TRUE(PlayerDefs(std::string(kMonsterDefs) + kKindDefs +
                               "counting_kami = { class = 'CountingKamikadze', model = 'kami_model', health = 10,"
                               " relationship_group = 1, damageable = true, blood_splat = { { decal = 'blood_a', size = 1 } } },"));
        cvars::npc_ignoreDormant.SetInt(1);
    }
    void TearDown() override {
        cvars::npc_ignoreDormant.SetInt(0);
        CloseKindsTest::TearDown();
    }
    // A hit of 5 directed along -z. The default type carries kCastTargetAway, which makes it a
    // kick; a caller can pass kSword alone to get the same hit without it.
    static DamageInfo Kick(BaseEntity* attacker, uint32_t type = DamageType::kSword | DamageType::kCastTargetAway) {
        return Hit(5, type, attacker, {0, 0.5f, 0}, {0, 0, -1});
    }
};

TEST_F(KamikadzeTest, CombatChoiceTable) {
    PlayerCharacter* player = PlayerAt({0, 0, -5});
    ASSERT_NE(player, nullptr);
    Kamikadze* k = Kind<Kamikadze>("kami", {0, 0, 0});
    ASSERT_NE(k, nullptr);
    struct Case {
        const char* name;
        bool ambush, hang, fatality, enemy, reach, failed, sector, heard, memory;
        int expected;
        bool threatRoll;  // the 25 % threat roll applies
    };
    // The rows follow the order of precedence. Hanging is decided first, with or without ambush,
    // then an enemy in a fatality; neither rolls for a threat. With a failed target the sector
    // decides: 23 inside it, 37 outside.
    const Case cases[] = {
        {"ambush and hanging stay hanging", true, true, false, true, false, false, false, false, false, 64, false},
        {"hanging drops", false, true, false, true, false, false, false, false, false, 77, false},
        {"enemy in a fatality", false, false, true, true, false, false, false, false, false, 16, false},
        {"in reach leaps", false, false, false, true, true, false, true, false, false, 23, true},
        {"unreachable in sector leaps", false, false, false, true, false, true, true, false, false, 23, true},
        {"unreachable out of sector waits", false, false, false, true, false, true, false, false, false, 37, true},
        {"otherwise approaches", false, false, false, true, false, false, false, false, false, 17, true},
        {"remembered target", false, false, false, false, false, false, false, false, true, 16, false},
        {"nothing", false, false, false, false, false, false, false, false, false, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Rows without the threat roll must give the same state for each of the six seeds, which
        // shows that chance plays no part in them.
        for (uint32_t seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
            k->m_ambush = c.ambush;
            k->m_hang = c.hang;
            k->m_flagsC = static_cast<uint8_t>((c.fatality ? MonsterFlagC::kEnemyInFatality : 0) |
                                               (c.reach ? MonsterFlagC::kInAttackReach : 0) |
                                               (c.sector ? MonsterFlagC::kEnemyInSector : 0) |
                                               (c.heard ? MonsterFlagC::kHeardNoise : 0));
            k->m_enemy = c.enemy ? player->GetHandle() : kNoEntity;
            k->m_enemyLastKnownPos = player->GetPos();
            k->m_failedTargets.Clear();
            if (c.failed) k->m_failedTargets.Add(player->GetPos(), player);
            // Without this, the target remembered in the last row but one would turn "nothing"
            // from 1 into 16.
            k->m_targetMemory.Clear();
            if (c.memory) k->m_targetMemory.Remember(player->GetPos(), player, true, false);
            plat::SeedRandom(seed);
            // Foretells the choice's own roll, which must be its first draw after the same seed:
            // 24 gives the threat, 25 the expected state. The seed is set again below so that the
            // choice gets this same number.
            const bool threat = c.threatRoll && plat::Random() % 100 < 25;
            plat::SeedRandom(seed);
            EXPECT_EQ(k->SelectCombatState(), threat ? MonsterState::kThreat : c.expected) << seed;
        }
    }
}

TEST_F(KamikadzeTest, JumpDownDropsAHangingOneThatRefusesOtherStates) {
    Floor();
    // Spawned step by step, so that position and m_hang are in place by the time PostSpawn runs.
    auto* k = static_cast<Kamikadze*>(m_container->SpawnEntityByDefName("kami", "kami"));
    ASSERT_NE(k, nullptr);
    k->SetPosition({0, 2, 0});
    k->m_hang = true;
    k->PostSpawn();
    Run(k, 0.5f);
    // Half a second without gravity must leave it at height 2, where a falling one would have
    // dropped.
    EXPECT_FALSE(k->m_gravityEnabled);
    EXPECT_EQ(k->GetCurrentStateId(), KamikadzeState::kHang);
    EXPECT_EQ(k->GetCurrentActivity(), KamikadzeActivity::kHang);
    EXPECT_NEAR(k->GetPos().y, 2.0f, 1e-3f);
    EXPECT_FALSE(k->SetState(MonsterState::kIdle, false));

    const float dropAt = GameClock::gameTime;
    k->ActionJumpDown(ActionArgs{});
    std::vector<int> seen;
    float landedAt = -1.0f;
    // Notes an activity only when it differs from the last one, so each stretch is listed once
    // however many updates it takes. The run ends at the first landing.
    ASSERT_TRUE(RunUntil(k, 5.0f, [&] {
        const int a = k->GetCurrentActivity();
        if (seen.empty() || seen.back() != a) seen.push_back(a);
        if (a == KamikadzeActivity::kStandLanding && landedAt < 0.0f) landedAt = GameClock::gameTime;
        return landedAt >= 0.0f;
    }));
    EXPECT_LE(landedAt - dropAt, 4.0f);
    const std::vector<int> drop = {KamikadzeActivity::kStandJump, KamikadzeActivity::kFall,
                                   KamikadzeActivity::kStandLanding};
    // Other activities may come in between and are left out, but jump, fall and landing must each
    // appear once and in this order. A second jump would make the lists differ.
    std::vector<int> order;
    for (int a : seen)
        if (a == drop[0] || a == drop[1] || a == drop[2]) order.push_back(a);
    EXPECT_EQ(order, drop);
    EXPECT_FALSE(k->m_hang);
    EXPECT_TRUE(k->m_standingOnCollision);
    EXPECT_NEAR(k->GetPos().y, 0.0f, 0.05f);
}

TEST_F(KamikadzeTest, TheLeapWarnsOfDangerAhead) {
    Kamikadze* k = Kind<Kamikadze>("kami", {1, 0, 1});
    ASSERT_NE(k, nullptr);
    // There is no floor in this test, and a fall would move the point that is checked below.
    k->m_gravityEnabled = false;
    k->PlayActivity(KamikadzeActivity::kRunJump, false);
    // Goes straight to the stage of the leap; kWait means that the attack stays in it.
    int stage = 3;
    EXPECT_EQ(k->StateAttack(stage), StageResult::kWait);
    StimulusList* list = StimulusList::Get();
    ASSERT_NE(list, nullptr);
    ASSERT_GE(list->ActiveHead(), 0);
    const Stimulus& s = list->Entry(list->ActiveHead());
    EXPECT_EQ(s.kind, StimulusKind::kDanger);
    EXPECT_EQ(s.source, k->GetHandle());
    EXPECT_FLOAT_EQ(s.radius, 2.0f);
    // Two ahead along the facing (-z).
    EXPECT_NEAR(s.position.x, 1.0f, 1e-4f);
    EXPECT_NEAR(s.position.z, -1.0f, 1e-4f);
    // The warning lasts 0.1 s, so it soon runs out by itself once it is no longer renewed.
    EXPECT_NEAR(s.expiry, GameClock::gameTime + 0.1f, 1e-4f);
}

TEST_F(KamikadzeTest, AMeleeCastAwayKicksItIntoTheAirAndASwordAloneHurts) {
    PlayerCharacter* player = PlayerAt({0, 0, 3});
    Floor();
    // The kick's strength is random, so the checks are ranges and several seeds are tried.
    for (uint32_t seed : {3u, 11u, 29u}) {
        SCOPED_TRACE(seed);
        plat::SeedRandom(seed);
        Kamikadze* k = Kind<Kamikadze>("kami", {0, 0, 0});
        ASSERT_NE(k, nullptr);
        k->TakeDamage(Kick(player));
        ASSERT_TRUE(k->m_kicked);
        ASSERT_NE(k->GetPhysicsObject(), nullptr);
        EXPECT_EQ(k->GetPhysicsDesc(), 3);  // a sphere
        EXPECT_EQ(k->GetCurrentActivity(), KamikadzeActivity::kPain);
        const Vec3 v = k->GetVelocity();
        const float horizontal = std::sqrt(v.x * v.x + v.z * v.z);
        EXPECT_GE(horizontal, 8.0f - 1e-3f);
        EXPECT_LE(horizontal, 12.0f + 1e-3f);
        // The climb is bound to the horizontal speed: at 8 the upward part lies between 4 and 6.4,
        // at 12 between 6 and 9.6. The small margins allow for rounding.
        EXPECT_GE(v.y / horizontal, 0.5f - 1e-4f);
        EXPECT_LE(v.y / horizontal, 0.8f + 1e-4f);
        EXPECT_NEAR(v.x, 0.0f, 1e-3f);
        // It flies along the hit's direction, away from the player at z = 3 and without drifting
        // sideways.
        EXPECT_LT(v.z, 0.0f);
        // Once kicked, hits do nothing.
        const float health = k->GetHealth();
        k->TakeDamage(Hit(50, DamageType::kBullet, player));
        EXPECT_EQ(k->GetHealth(), health);
        // Clears the origin for the next one, which is spawned at the same place.
        k->Remove();
    }
    Kamikadze* k = Kind<Kamikadze>("kami", {0, 0, 0});
    ASSERT_NE(k, nullptr);
    // The same hit without kCastTargetAway: it costs its 5 health as usual and does not kick.
    k->TakeDamage(Kick(player, DamageType::kSword));
    EXPECT_FALSE(k->m_kicked);
    EXPECT_FLOAT_EQ(k->GetHealth(), 5.0f);
}

TEST_F(KamikadzeTest, AKickedOneBurstsAtAContactAfterHalfASecondElseAtThree) {
    PlayerCharacter* player = PlayerAt({0, 0, 3});
    struct Case {
        float contactAt;  // negative: no contact
        bool burstByContact;
    };
    // Contact at 0.4 s is too early and is ignored, at 0.6 s it bursts at once, and with -1
    // nothing touches it and the time limit has to do it.
    for (const Case c : {Case{0.4f, false}, Case{0.6f, true}, Case{-1.0f, false}}) {
        SCOPED_TRACE(c.contactAt);
        Kamikadze* k = Kind<Kamikadze>("kami", {0, 5, 0});
        ASSERT_NE(k, nullptr);
        k->TakeDamage(Kick(player));
        ASSERT_TRUE(k->m_kicked);
        if (c.contactAt >= 0.0f) {
            Run(k, c.contactAt);
            k->OnContact(nullptr, 0);
            EXPECT_EQ(k->IsRemoved(), c.burstByContact);
        }
        if (!k->IsRemoved()) {
            // Runs up to 2.9 s after the kick whatever went before: 0.4 + 2.5, or 0 + 2.9 without
            // a contact, as fmax turns -1 into 0. The next 0.2 s cross the limit of 3.
            Run(k, 2.9f - std::fmax(c.contactAt, 0.0f));
            EXPECT_FALSE(k->IsRemoved());
            Run(k, 0.2f);
        }
        EXPECT_TRUE(k->IsRemoved());
        // Comes last in the pass, since k may not be used after it.
        m_container->DeleteRemovedEntities();
    }
}

TEST_F(KamikadzeTest, SteppedOnByOrRunningIntoAStrangerItBurstsUnlessSwitchedOff) {
    PlayerCharacter* player = PlayerAt({0, 0, 3});
    Kamikadze* friendly = Kind<Kamikadze>("kami", {5, 0, 0});
    BaseEntity* wall = m_container->SpawnEntityByDefName("floor", "wall");
    ASSERT_NE(wall, nullptr);
    struct Case {
        int cvar;
        BaseEntity* other;
        bool bump;  // it runs into the other (else the other steps on it)
        bool bursts;
    };
    // The player sets it off both ways, but only with the cvar at 1. With the cvar at 1, another
    // Kamikadze does not, whether it steps on it or is run into, and neither does running into a
    // wall.
    for (const Case c : {Case{0, player, false, false}, Case{1, friendly, false, false}, Case{1, player, false, true},
                         Case{0, player, true, false}, Case{1, friendly, true, false}, Case{1, wall, true, false},
                         Case{1, player, true, true}}) {
        cvars::game_stepOnKamikadze.SetInt(c.cvar);
        Kamikadze* k = Kind<Kamikadze>("kami", {0, 0, 0});
        ASSERT_NE(k, nullptr);
        if (c.bump) k->OnBumpEntity(c.other, {0, 0, -3});
        else k->OnSteppedOn(c.other);
        EXPECT_EQ(k->IsRemoved(), c.bursts) << c.cvar << " " << c.other->GetName() << " bump " << c.bump;
        k->Remove();
    }
}

// Characters pass through one another, so a move of its own into a
// stranger's box is its bump; one that is switched off, or standing beside
// it without moving, does not set it off.
TEST_F(KamikadzeTest, ItsOwnMoveIntoAStrangerBurstsIt) {
    PlayerCharacter* player = PlayerAt({0, 0, -3});
    ASSERT_NE(player, nullptr);
    struct Case {
        bool switchedOff;
        float speed;
        bool bursts;
    };
    for (const Case c : {Case{false, 5.0f, true}, Case{true, 5.0f, false}, Case{false, 0.0f, false}}) {
        player->SetFlag(EntityFlags::kNoTarget, c.switchedOff);
        // The one that does not move starts at the player's own position, so overlapping alone
        // must not set it off. The moving ones start 3 away.
        Kamikadze* k = Kind<Kamikadze>("kami", {0, 0, c.speed > 0.0f ? 0.0f : -3.0f});
        ASSERT_NE(k, nullptr);
        k->m_gravityEnabled = false;
        // Each step covers 5 * 0.05 = 0.25, so 30 steps make 7.5 and carry it well past the player
        // at 3. A missing burst is then not a matter of too short a way.
        for (int i = 0; i < 30 && !k->IsRemoved(); ++i) k->MoveByVelocity({0, 0, -c.speed}, 0.05f);
        EXPECT_EQ(k->IsRemoved(), c.bursts) << c.switchedOff << " " << c.speed;
        if (c.bursts) EXPECT_LT(player->GetHealth(), player->GetMaxHealth());
        k->Remove();
    }
    player->SetFlag(EntityFlags::kNoTarget, false);
}

TEST_F(KamikadzeTest, ADeathBurstsWithOneDeathEventAndBloodUnlessLowViolence) {
    PlayerCharacter* player = PlayerAt({4, 0, 4});
    auto* ground = static_cast<DecalCatcher*>(Place("catcher", {0, -0.5f, 0}, {5, 0.5f, 5}));
    ASSERT_NE(ground, nullptr);
    for (int low : {0, 1}) {
        SCOPED_TRACE(low);
        cvars::lowViolence.SetInt(low);
        // Leaves only the decals of this pass to be counted.
        ground->decals.clear();
        auto* k = Kind<CountingKamikadze>("counting_kami", {0, 0, 0});
        ASSERT_NE(k, nullptr);
        k->TakeDamage(Hit(100, DamageType::kBullet, player));
        EXPECT_TRUE(k->IsRemoved());
        // Death leads to the burst, and the burst must not run OnDied a second time; the counter
        // would then show 2.
        EXPECT_EQ(k->deaths, 1);
        EXPECT_EQ(ground->decals.size(), low ? 0u : 1u);
    }
    // A burst not reached from death runs the bookkeeping itself, once.
    cvars::lowViolence.SetInt(0);
    auto* k = Kind<CountingKamikadze>("counting_kami", {0, 0, 0});
    ASSERT_NE(k, nullptr);
    // Here the burst comes first and no death has gone before it, so the burst itself has to call
    // OnDied.
    k->OnSteppedOn(player);
    EXPECT_TRUE(k->IsRemoved());
    EXPECT_EQ(k->deaths, 1);
}

TEST_F(KamikadzeTest, TheBlastHurtsStrangersWithinReach) {
    PlayerCharacter* near = PlayerAt({1.5f, 0, 0});
    ASSERT_NE(near, nullptr);
    const float before = near->GetHealth();
    Kamikadze* k = Kind<Kamikadze>("kami", {0, 0, 0});
    Kamikadze* neighbour = Kind<Kamikadze>("kami", {0, 0, 1});
    k->Burst(false);
    EXPECT_FLOAT_EQ(near->GetHealth(), before - 5.0f);
    // The neighbour is nearer, at 1 against 1.5, so it is not distance that spares it: the blast
    // passes over its own kind.
    EXPECT_FALSE(neighbour->IsRemoved());
}

TEST_F(KamikadzeTest, AKickedOneLoadedRebuildsItsBodyOrBurstsWithoutIt) {
    PlayerCharacter* player = PlayerAt({0, 0, 3});
    for (bool withBody : {true, false}) {
        SCOPED_TRACE(withBody);
        Kamikadze* k = Kind<Kamikadze>("kami", {0, 5, 0});
        ASSERT_NE(k, nullptr);
        k->TakeDamage(Kick(player));
        ASSERT_NE(k->GetPhysicsObject(), nullptr);
        // Takes the body away but leaves m_kicked set, so the save holds a kicked one with nothing
        // to fly.
        if (!withBody) k->DestroyPhysics();
        SaveGame save;
        save.Begin();
        k->SaveRuntime(save);
        k->Remove();
        Kamikadze* loaded = Kind<Kamikadze>("kami", {0, 0, 0});
        ASSERT_NE(loaded, nullptr);
        // Moves the reading position back to just behind the header, where the data written by
        // SaveRuntime begins. LoadRuntime must read it in the same order.
        save.SetReadPos(SaveGame::kHeaderSize);
        loaded->LoadRuntime(save);
        EXPECT_TRUE(loaded->m_kicked);
        EXPECT_EQ(loaded->GetPhysicsObject() != nullptr, withBody);
        // Far below the 3 s limit, so a burst this early can only come from the missing body. The
        // one with a body has to survive the same update.
        Run(loaded, 0.04f);
        EXPECT_EQ(loaded->IsRemoved(), !withBody);
        loaded->Remove();
        m_container->DeleteRemovedEntities();
    }
}

}  // namespace
}  // namespace vk2::ai::test
