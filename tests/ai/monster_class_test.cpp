// BaseMonster as a class: def keys, the AI manager's list, the save image,
// the actions on a corpse, the squad name, the health-bar message and the
// debug label.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "ai/monster_world_fixture.h"
#include "app/debug_text/debug_text.h"
#include "core/kernel/message_bus.h"
#include "entity/save_game.h"

namespace vk2::ai::test {
namespace {

using MonsterClassTest = MonsterWorldTest;

// Wraps an entity's runtime state between Begin and Finish to make a complete image with a header.
// A reader must therefore call CheckHeader before it hands the image to LoadRuntime.
SaveGame Image(BaseEntity* e) {
    SaveGame save;
    save.Begin();
    e->SaveRuntime(save);
    save.Finish();
    return save;
}

// A def gives the full sector a monster must face, and the member holds half of it. The default
// monster has a half angle of 60 degrees, and the second def leaves the key out to show the
// fallback.
TEST_F(MonsterClassTest, DefKeysGiveTheDistancesAndTheHalfSectorAndTheStateThreadStartsIdle) {
    ASSERT_TRUE(MonsterDefs(R"(
        keyed = { class = 'TestMonster', health = 50, attack_dist = 4, flee_dist = 7, aware_dist = 25,
                  dist_to_feel = 3, hearing_sensitivity = 2, auto_fatality_prob = 0.25, corpse_charge = 12 },
    )"));
    TestMonster* m = Monster({0, 0, 0});
    ASSERT_NE(m, nullptr);
    EXPECT_FLOAT_EQ(m->m_yawToFace, 60.0f);
    // The facing test works on a dot product, so the half angle is also kept as its cosine: cos 60
    // = 0.5.
    EXPECT_NEAR(m->m_minDotProductToFace, 0.5f, 1e-6f);
    EXPECT_EQ(m->m_hullType, 0);
    // A monster made without any def shows the flag as the constructor leaves it.
    EXPECT_TRUE(TestMonster().HasFlag(EntityFlags::kDamageable));  // the def may say otherwise
    EXPECT_EQ(m->GetCurrentStateId(), MonsterState::kIdle);
    // A living monster answers 8 here; once it is dead the answer is 3, as the corpse test below
    // expects.
    EXPECT_EQ(m->GetUseableType(), 8);

    TestMonster* k = Monster({5, 0, 0}, "k", "keyed");
    ASSERT_NE(k, nullptr);
    EXPECT_FLOAT_EQ(k->m_distToAttack, 4.0f);
    EXPECT_FLOAT_EQ(k->m_distToFlee, 7.0f);
    EXPECT_FLOAT_EQ(k->m_distToAware, 25.0f);
    EXPECT_FLOAT_EQ(k->m_distToFeel, 3.0f);
    EXPECT_FLOAT_EQ(k->m_yawToFace, 45.0f);  // sector_to_face defaults to 90
    EXPECT_FLOAT_EQ(k->m_hearingSensitivity, 2.0f);
    EXPECT_FLOAT_EQ(k->GetAutoFatalityProb(), 0.25f);
    EXPECT_FLOAT_EQ(k->GetCorpseCharge(), 12.0f);
    EXPECT_EQ(k->m_corpseChestBone, -1);
    // The descriptor's level keys reach the members.
    EXPECT_TRUE(k->SetProperty("ignore_dormant", "1"));
    EXPECT_TRUE(k->m_ignoreDormant);
    EXPECT_TRUE(k->SetProperty("squad_name", "alpha"));
    EXPECT_STREQ(k->m_squadName.CStr(), "alpha");
}

TEST_F(MonsterClassTest, TheManagerListsAtMost512MonstersAndRemovalKeepsTheOrder) {
    ASSERT_TRUE(MonsterDefs());
    AIManager* manager = AIManager::Get();
    ASSERT_NE(manager, nullptr);
    // Constructing a monster is enough to list it and destroying it takes it off again, so no
    // entity container is needed. Owning pointers let the test choose which one leaves and when.
    std::vector<std::unique_ptr<TestMonster>> monsters;
    for (int i = 0; i < AIManager::kMaxMonsters; ++i) monsters.push_back(std::make_unique<TestMonster>());
    // The exact count also shows that no other monster was listed before the loop.
    EXPECT_EQ(manager->MonsterCount(), AIManager::kMaxMonsters);
    {
        LogCapture log;
        auto extra = std::make_unique<TestMonster>();
        // The overflow is logged as fatal, yet the constructor returns and the monster exists,
        // only outside the list.
        EXPECT_TRUE(log.Has(LogLevel::FATAL, "Ai manager: monsters overflow!!!")) << log.All();
        // The monster remembers that it was not listed, and the manager's count must not drop when
        // it is destroyed at the end of this block.
        EXPECT_FALSE(extra->m_listedInManager);
        EXPECT_EQ(manager->MonsterCount(), AIManager::kMaxMonsters);
        for (int i = 0; i < manager->MonsterCount(); ++i) EXPECT_NE(manager->Monster(i), extra.get());
    }
    // The unlisted one leaving changes nothing; a listed one leaves its place.
    EXPECT_EQ(manager->MonsterCount(), AIManager::kMaxMonsters);
    // The pointer is taken before the erase, because afterwards this monster sits at index 2 of
    // the vector.
    TestMonster* third = monsters[3].get();
    monsters.erase(monsters.begin() + 2);
    EXPECT_EQ(manager->MonsterCount(), AIManager::kMaxMonsters - 1);
    EXPECT_EQ(manager->Monster(1), monsters[1].get());
    // The followers each move up by one. Filling the gap with the last monster would be quicker
    // but would break the order.
    EXPECT_EQ(manager->Monster(2), third);
    EXPECT_EQ(manager->Monster(manager->MonsterCount() - 1), monsters.back().get());
}

// Values are set across many parts of the state, flags, orders, sounds, memory and damage, so that
// a field read in the wrong place shows up as a wrong value further on.
TEST_F(MonsterClassTest, ASaveWithoutRagdollOrControllerReadsBackAligned) {
    ASSERT_TRUE(MonsterDefs());
    TestMonster* a = Monster({1, 0, 2}, "a");
    ASSERT_NE(a, nullptr);
    a->m_flagsA = MonsterFlagA::kIgnoreEnemies;
    a->m_flagsC = MonsterFlagC::kSwarmIsolated;
    a->m_memory = MonsterMemory::kSeenPlayer;
    a->m_squadSlot = 3;
    a->m_enemyLastKnownPos = {4, 5, 6};
    a->m_goal.kind = MoveOrderKind::kPosition;
    a->m_goal.point = {7, 0, 8};
    a->m_goal.activity = MonsterActivity::kWalk;
    a->m_goal.distance2 = 0.25f;
    a->m_bestSound.kind = StimulusKind::kDanger;
    a->m_bestSound.radius = 9.0f;
    a->m_targetMemory.Remember({3, 0, 3}, a, true, false);
    a->m_lastDamage.amount = 17.0f;
    // The clock must not be 0 here. The timer ends at 3.5, so 2.5 is what gets stored; a load that
    // forgot to add the clock back would give 2.5 and fail.
    GameClock::gameTime = 1.0f;
    a->m_dormantTimer = 3.5f;
    SaveGame image = Image(a);

    TestMonster* b = Monster({0, 0, 0}, "b");
    ASSERT_NE(b, nullptr);
    ASSERT_TRUE(image.CheckHeader());
    b->LoadRuntime(image);
    EXPECT_FALSE(image.Refused());
    // Nothing may be left over: the load has to consume as many bytes as the save wrote, or
    // whatever follows in a save would be read from the wrong place.
    EXPECT_EQ(image.Remaining(), 0u);
    EXPECT_EQ(b->m_flagsA, MonsterFlagA::kIgnoreEnemies);
    EXPECT_EQ(b->m_flagsC, MonsterFlagC::kSwarmIsolated);
    EXPECT_EQ(b->m_memory, MonsterMemory::kSeenPlayer);
    EXPECT_EQ(b->m_squadSlot, 3);
    EXPECT_EQ(b->m_enemyLastKnownPos, (Vec3{4, 5, 6}));
    EXPECT_EQ(b->m_goal.kind, MoveOrderKind::kPosition);
    EXPECT_EQ(b->m_goal.point, (Vec3{7, 0, 8}));
    EXPECT_EQ(b->m_goal.activity, MonsterActivity::kWalk);
    EXPECT_FLOAT_EQ(b->m_goal.distance2, 0.25f);
    EXPECT_EQ(b->m_bestSound.kind, StimulusKind::kDanger);
    EXPECT_FLOAT_EQ(b->m_bestSound.radius, 9.0f);
    EXPECT_EQ(b->m_targetMemory.Count(), 1u);
    EXPECT_FLOAT_EQ(b->m_lastDamage.amount, 17.0f);
    EXPECT_FLOAT_EQ(b->m_dormantTimer, 3.5f);  // 2.5 s left, kept as time remaining

    // The move order's own form is 36 bytes.
    SaveGame order;
    // The order is written alone into a fresh save without a header, so the size is that of the
    // order only.
    a->m_goal.Save(order);
    EXPECT_EQ(order.Size(), MoveOrder::kSaveSize);
}

// Three kinds of bad value go into one image: a slot number too high, an unknown order kind and a
// distance that is no number. Each is replaced by its own default and the rest of the load goes
// on.
TEST_F(MonsterClassTest, SavedSlotsOrdersAndDistancesOutOfRangeLoadAsDefaults) {
    ASSERT_TRUE(MonsterDefs());
    TestMonster* a = Monster({0, 0, 0}, "a");
    ASSERT_NE(a, nullptr);
    a->m_squadSlot = 40;
    a->m_goal.kind = 9;
    // A nan makes every ordered comparison false, so a check that only asks for too small or too
    // large would let it pass.
    a->m_distToAware = std::nanf("");
    SaveGame image = Image(a);
    TestMonster* b = Monster({0, 0, 0}, "b");
    ASSERT_NE(b, nullptr);
    ASSERT_TRUE(image.CheckHeader());
    // The capture opens after the image is made, so the message can only come from loading.
    LogCapture log;
    b->LoadRuntime(image);
    EXPECT_TRUE(log.Contains(LogLevel::ERROR, "BaseMonster 'b': the saved state held values out of range")) << log.All();
    EXPECT_EQ(b->m_squadSlot, -1);
    EXPECT_EQ(b->m_goal.kind, MoveOrderKind::kNone);
    EXPECT_FLOAT_EQ(b->m_distToAware, 30.0f);
    // Bad values are replaced, not skipped: their bytes are still read and the image ends where it
    // should.
    EXPECT_EQ(image.Remaining(), 0u);
}

TEST_F(MonsterClassTest, ACorpseTakesSetDamageableButNotThreat) {
    ASSERT_TRUE(MonsterDefs());
    TestMonster* m = Monster({0, 0, 0});
    ASSERT_NE(m, nullptr);
    m->SetFlag(EntityFlags::kDead, true);
    EXPECT_EQ(m->GetUseableType(), 3);
    // The flag is cleared first so that the event has something to change; otherwise the check
    // would pass even if the event did nothing.
    m->SetFlag(EntityFlags::kDamageable, false);
    EXPECT_TRUE(m->AcceptEvent("SetDamageable", m, m, Variant()));
    EXPECT_TRUE(m->HasFlag(EntityFlags::kDamageable));
    EXPECT_TRUE(m->AcceptEvent("SetUndamageable", m, m, Variant()));
    EXPECT_FALSE(m->HasFlag(EntityFlags::kDamageable));
    m->AcceptEvent("Threat", m, m, Variant());
    EXPECT_EQ(m->GetCurrentStateId(), MonsterState::kIdle);

    // The same event on a living monster does change the state, which shows that it was death that
    // held the corpse back.
    TestMonster* living = Monster({5, 0, 0}, "living");
    ASSERT_NE(living, nullptr);
    living->AcceptEvent("Threat", living, living, Variant());
    EXPECT_EQ(living->GetCurrentStateId(), MonsterState::kThreat);
}

TEST_F(MonsterClassTest, ASquadNameNamesASquadOrIsReportedAndTheMonsterStaysAlone) {
    ASSERT_TRUE(MonsterDefs());
    // The squad has to exist before the member's PostSpawn, which looks it up by name.
    auto* squad = static_cast<TestSquad*>(Named("squad", "alpha", {0, 0, 0}));
    ASSERT_NE(squad, nullptr);
    Named("tag", "not_a_squad", {0, 0, 0});

    // Spawned directly so that the squad name can be filled in before PostSpawn reads it.
    auto* member = static_cast<TestMonster*>(m_container->SpawnEntityByDefName("monster", "member"));
    ASSERT_NE(member, nullptr);
    member->m_squadName.Assign("alpha");
    ASSERT_TRUE(member->PostSpawn());
    EXPECT_EQ(member->m_squad, squad->GetHandle());
    // The squad is cast to SquadLink, the type GetSquad returns, so that both sides are pointers
    // to the same base.
    EXPECT_EQ(member->GetSquad(), static_cast<SquadLink*>(squad));
    // Joining again changes nothing.
    member->PostSpawn();
    EXPECT_EQ(squad->members.size(), 1u);

    // The first name belongs to no entity, the second to one that is not a squad. Both get the
    // same message and leave the squad handle unset.
    for (const char* name : {"nobody", "not_a_squad"}) {
        auto* lone = static_cast<TestMonster*>(m_container->SpawnEntityByDefName("monster", "lone"));
        ASSERT_NE(lone, nullptr);
        lone->m_squadName.Assign(name);
        LogCapture log;
        lone->PostSpawn();
        EXPECT_TRUE(log.Has(LogLevel::ERROR, std::string("'lone': Unknown squad name '") + name + "'"))
            << log.All();
        EXPECT_EQ(lone->m_squad, kNoEntity);
        // A monster without a squad has nobody to share slots with, so its request is granted.
        EXPECT_TRUE(lone->OccupySquadSlot(0));
    }
}

TEST_F(MonsterClassTest, AddHealthBarPostsTheMonstersHandleAlsoOnACorpse) {
    ASSERT_TRUE(MonsterDefs());
    // A bus may already be running. The test makes one only when there is none and at the end
    // destroys only what it made.
    const bool ownBus = GetMessageBus() == nullptr;
    MessageBus* bus = ownBus ? CreateMessageBus() : GetMessageBus();
    struct Probe : BusListener {
        std::vector<BusMessage> seen;
        void OnMessage(const BusMessage& m) override { seen.push_back(m); }
    } probe;
    const int slot = bus->AddListener(&probe);
    ASSERT_TRUE(bus->Subscribe(slot, kMsgAddHealthBar));
    TestMonster* m = Monster({0, 0, 0});
    ASSERT_NE(m, nullptr);
    m->SetFlag(EntityFlags::kDead, true);
    m->AcceptEvent("AddHealthBar", m, m, Variant());
    // The event only queues the message, and the listener sees nothing until the queue is
    // dispatched.
    bus->DispatchQueued();
    ASSERT_EQ(probe.seen.size(), 1u);
    // The literal number pins the message id, so a change to the constant is noticed here.
    EXPECT_EQ(probe.seen[0].id, 50027);
    EXPECT_EQ(probe.seen[0].a, m->GetHandle());
    // The probe is a local object, so it has to leave the bus before it goes out of scope.
    bus->RemoveListener(slot);
    if (ownBus) DestroyMessageBus();
}

struct Printed {
    std::string text;
    uint32_t colour;
};
// The observer below is a lambda without captures and cannot hold a local vector. It reaches the
// texts through this function's static one, which is why they must be cleared before each use.
std::vector<Printed>& PrintedTexts() {
    static std::vector<Printed> texts;
    return texts;
}

TEST_F(MonsterClassTest, TheDebugLabelPrintsNameStateAndHealthOnlyBetweenDepthZeroAndFifteen) {
    ASSERT_TRUE(MonsterDefs());
    TestMonster* m = Monster({0, 0, -5});
    ASSERT_NE(m, nullptr);
    m->SetHealth(100.0f);
    // The health is set to 100 first and lowered afterwards; the label then shows 62.50 against a
    // maximum of 100.00.
    m->SetHealth(62.5f);
    PrintedTexts().clear();
    DebugText::SetTextObserver([](float, float, const char* text, int count, uint32_t colour) {
        // The string is built from the pointer and the count, so it does not rely on a terminating
        // zero.
        PrintedTexts().push_back({std::string(text, static_cast<size_t>(count)), colour});
    });
    // Draws nothing without a font; the observer still sees the texts.
    auto label = [&](const Vec3& at) {
        // Clearing here means each call returns only the texts of its own position, and the
        // colours read afterwards belong to the latest call.
        PrintedTexts().clear();
        m->SetPosition(at);
        m->DrawAIDebugInfo();
        std::vector<std::string> out;
        for (const Printed& p : PrintedTexts()) out.push_back(p.text);
        return out;
    };
    const std::string first = std::to_string(m->GetHandle()) + ":m";
    std::vector<std::string> near = label({0, 0, -5});
    ASSERT_EQ(near.size(), 3u);
    EXPECT_EQ(near[0], first);
    EXPECT_EQ(PrintedTexts()[0].colour, 0xffffffffu);
    EXPECT_EQ(near[1], StateName(MonsterState::kIdle));
    EXPECT_EQ(PrintedTexts()[1].colour, 0xffffff00u);
    EXPECT_EQ(near[2], "HP: 62.50 / 100.00");
    m->m_flagsA |= MonsterFlagA::kDormant;
    // Dormant takes the place of the state name on the second line; the name and health lines keep
    // theirs.
    EXPECT_EQ(label({0, 0, -5})[1], "Dormant");
    // The view looks down -z, so z = -20 is a depth of 20, past the limit of 15, while z = 5 gives
    // a depth of -5. In both cases no line at all is printed.
    EXPECT_TRUE(label({0, 0, -20}).empty());  // too far
    EXPECT_TRUE(label({0, 0, 5}).empty());    // behind the camera

    // With npc_dbgSquad a squad member adds its squad and slot lines.
    auto* squad = static_cast<TestSquad*>(Named("squad", "pack", {0, 0, 0}));
    ASSERT_NE(squad, nullptr);
    ASSERT_TRUE(squad->AddMember(m));
    BaseEntity* enemy = Named("target", "enemy", {0, 0, -30});
    // The enemy is set before the slot is taken because the slot line shows the enemy's handle in
    // front of the slot number.
    m->m_enemy = enemy->GetHandle();
    ASSERT_TRUE(m->OccupySquadSlot(4));
    cvars::npc_dbgSquad.SetInt(1);
    std::vector<std::string> lines = label({0, 0, -5});
    // The three usual lines stay in front, followed by one for the squad and one for the slot.
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[3], "Squad: pack");
    EXPECT_EQ(lines[4], "Slot: " + std::to_string(enemy->GetHandle()) + " - 4");
    // The observer is global to the debug text, so it is taken off again and later tests do not
    // keep adding to the list.
    DebugText::SetTextObserver(nullptr);
}

}  // namespace
}  // namespace vk2::ai::test
