// The squad entity: joining and leaving, shared targets, death events, the
// attack slot tables, the member queries, hostility reports, the actions,
// the debug drawing and the run-time block of the save image.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ai/monster_world_fixture.h"
#include "ai/squad.h"
#include "core/registry/global_objects.h"
#include "entity/relationship_table.h"
#include "entity/save_game.h"
#include "render/commands/debug_draw.h"
#include "support/log_capture.h"

namespace vk2::ai::test {
namespace {

using vk2::test::LogCapture;

// Counts the deaths of squad mates it hears of.
class SquadMonster : public TestMonster {
public:
    // Own class info lets a definition with class = 'SquadMonster' create this type and not a
    // plain TestMonster.
    static ClassInfo s_info;
    // The base constructors have already run here, so this class info is the one that stays set.
    SquadMonster() { SetClassInfo(&s_info); }
    void OnSquadMemberDied() override { ++mateDeaths; }
    int mateDeaths = 0;
};
// Defined after the class body because sizeof and the create function need the complete type. The
// last argument links it to TestMonster as its parent.
inline ClassInfo SquadMonster::s_info("SquadMonster", sizeof(SquadMonster), &CreateClassInstance<SquadMonster>,
                                      &DestroyClassInstance, &TestMonster::s_classInfo);

// Gives each test an empty squad named "sq" and a registered relationship table. Grunt() makes a
// monster outside the squad and Member() one inside it, so a test picks its starting membership by
// the helper it calls.
class SquadTest : public MonsterWorldTest {
protected:
    void SetUp() override {
        MonsterWorldTest::SetUp();
        // Registered ahead of the definitions below, two of which name this class.
        RegisterClassInfo(SquadMonster::s_info);
        // Created through the class info, so TearDown must release it through the same class
        // info's destroy and not with delete.
        m_table = static_cast<RelationshipTable*>(RelationshipTable::s_classInfo.create());
        RegisterGlobalObject("RelationshipTable", m_table);
        ASSERT_TRUE(MonsterDefs(R"(
            real_squad = { class = 'Squad' },
            grunt = { class = 'SquadMonster', health = 100, damageable = true, relationship_group = 1 },
            outsider = { class = 'SquadMonster', health = 100, damageable = true, relationship_group = 2 },
            counter = { class = 'EventCounter' },
        )"));
        m_squad = Squad::Cast(Named("real_squad", "sq", {0, 0, 0}));
        ASSERT_NE(m_squad, nullptr);
    }
    void TearDown() override {
        // Entities go first, while the relationship table is still registered. The table is then
        // unregistered before it is destroyed, so the registry never holds a dangling pointer.
        m_container->Clear();
        UnregisterGlobalObject("RelationshipTable");
        RelationshipTable::s_classInfo.destroy(m_table);
        MonsterWorldTest::TearDown();
    }
    // Spawns without joining. The static_cast is unchecked, so def must name a definition whose
    // class is SquadMonster, as "grunt" and "outsider" do.
    SquadMonster* Grunt(const char* name, const Vec3& at, const char* def = "grunt") {
        auto* m = static_cast<SquadMonster*>(m_container->SpawnEntityByDefName(def, name));
        EXPECT_NE(m, nullptr);
        if (m) m->SetPosition(at);
        return m;
    }
    // The position is set before AddMember runs, and a refused join fails the test. Use Grunt()
    // where a refusal is expected.
    SquadMonster* Member(const char* name, const Vec3& at, const char* def = "grunt") {
        SquadMonster* m = Grunt(name, at, def);
        if (m) EXPECT_TRUE(m_squad->AddMember(m));
        return m;
    }
    static void Wire(ActionList& list, const char* target, const char* action) {
        FireAction* f = list.PushFront();
        f->target = target;
        f->action = action;
        // With -1 the action is not used up by its first firing; the death test relies on one
        // wired action firing for two deaths.
        f->timesToFire = -1;
    }

    Squad* m_squad = nullptr;
    RelationshipTable* m_table = nullptr;
};

TEST_F(SquadTest, TheSquadNeitherDrawsNorCollidesNorThinksUntilMadeActive) {
    EXPECT_TRUE(m_squad->HasFlag(EntityFlags::kNothingToRender));
    EXPECT_TRUE(m_squad->HasFlag(EntityFlags::kAlwaysVisible));
    EXPECT_TRUE(m_squad->HasFlag(EntityFlags::kNoPhysics));
    EXPECT_FALSE(m_squad->HasFlag(EntityFlags::kUpdating));
    // The entry for "no enemy" is keyed by kNoEntity from the start, before any slot is taken.
    EXPECT_EQ(m_squad->NoEnemySlotMask().enemy, kNoEntity);
    EXPECT_EQ(m_squad->MemberCount(), 0u);
}

TEST_F(SquadTest, JoiningTwiceChangesNothingAndTheSeventeenthIsRefused) {
    SquadMonster* a = Member("a", {1, 0, 0});
    ASSERT_NE(a, nullptr);
    // A repeated join reports success, yet the count stays at 1 and no second place is used.
    EXPECT_TRUE(m_squad->AddMember(a));
    EXPECT_EQ(m_squad->MemberCount(), 1u);
    EXPECT_EQ(a->m_squad, m_squad->GetHandle());
    // Starts at 1 because "a" already holds a place: 1 + 15 = 16.
    for (int i = 1; i < 16; ++i) Member(("m" + std::to_string(i)).c_str(), {float(i), 0, 5});
    ASSERT_EQ(m_squad->MemberCount(), 16u);

    LogCapture log;
    SquadMonster* late = Grunt("late", {0, 0, 9});
    EXPECT_FALSE(m_squad->AddMember(late));
    EXPECT_TRUE(log.Has(LogLevel::ERROR, "Monster Squad 'sq' is full. Can't add npc 'late'"));
    // The refused monster must not keep a handle to a squad that does not list it.
    EXPECT_EQ(late->m_squad, kNoEntity);
    EXPECT_EQ(m_squad->MemberCount(), 16u);
}

TEST_F(SquadTest, JoiningBySquadNameAndMovingToAnotherSquadLeavesTheFirst) {
    SquadMonster* a = Grunt("a", {1, 0, 0});
    a->m_squadName.Assign("sq");
    // The name was assigned after spawning, so PostSpawn is called by hand to act on it.
    a->PostSpawn();
    EXPECT_EQ(a->GetSquad(), static_cast<SquadLink*>(m_squad));
    Squad* other = Squad::Cast(Named("real_squad", "other", {4, 0, 0}));
    // There is no explicit leave: joining "other" has to take the monster out of "sq" by itself,
    // so that it is never listed in two squads.
    ASSERT_TRUE(other->AddMember(a));
    EXPECT_EQ(m_squad->MemberCount(), 0u);
    EXPECT_EQ(other->MemberCount(), 1u);
    EXPECT_EQ(a->m_squad, other->GetHandle());
    EXPECT_EQ(a->mateDeaths, 0);  // not left as a death
}

TEST_F(SquadTest, AJoinerLearnsTheFirstMembersTargetsAndTheOthersHearThemDelayed) {
    SquadMonster* a = Member("a", {1, 0, 0});
    SquadMonster* b = Member("b", {2, 0, 0});
    BaseEntity* enemy = Named("target", "enemy", {0, 0, -20});
    BaseEntity* gone = Named("target", "gone", {0, 0, -30});
    a->m_targetMemory.Remember({0, 0, -20}, enemy, true, false);
    a->m_targetMemory.Remember({0, 0, -30}, gone, true, false);
    // The entity is deleted, but a's memory was filled before that. The joiner must skip such an
    // entry, which is why c ends up with one target and not two.
    gone->Remove();
    m_container->DeleteRemovedEntities();

    // A known time separates the two paths: c's own entry may not be later than 50, while one
    // passed on with a delay must be.
    GameClock::gameTime = 50.0f;
    SquadMonster* c = Member("c", {3, 0, 0});
    ASSERT_TRUE(c->m_targetMemory.IsKnown(enemy));
    EXPECT_EQ(c->m_targetMemory.Count(), 1u);
    const TargetEntry* learnt = c->m_targetMemory.GetEntry(enemy);
    EXPECT_FLOAT_EQ(learnt->lastKnownPos.z, -20.0f);
    EXPECT_LE(learnt->acquiredTime, 50.0f);  // not delayed
    // b heard it from c: a delayed first report.
    const TargetEntry* heard = b->m_targetMemory.GetEntry(enemy);
    ASSERT_NE(heard, nullptr);
    EXPECT_GT(heard->acquiredTime, 50.0f);
}

TEST_F(SquadTest, ADeathFiresMemberDieThenLastMemberDieAndTellsTheOthers) {
    auto* counter = static_cast<EventCounter*>(Named("counter", "witness", {0, 0, 0}));
    Wire(m_squad->m_memberDie, "witness", "MemberDied");
    Wire(m_squad->m_lastMemberDie, "witness", "LastDied");
    SquadMonster* a = Member("a", {1, 0, 0});
    SquadMonster* b = Member("b", {2, 0, 0});
    SquadMonster* stranger = Grunt("stranger", {5, 0, 0});

    // The remaining members are still told, so both counters rise to 1 although the monster was
    // never in the squad; only the wired events depend on membership.
    m_squad->RemoveMember(stranger, true);  // not a member: no events
    EXPECT_EQ(a->mateDeaths, 1);
    EXPECT_EQ(b->mateDeaths, 1);
    Deliver();
    EXPECT_TRUE(counter->actions.empty());

    m_squad->RemoveMember(a, true);
    // 2 is the stranger's call plus a's death. The member who leaves is not counted among those
    // told.
    EXPECT_EQ(b->mateDeaths, 2);
    EXPECT_EQ(m_squad->MemberCount(), 1u);
    m_squad->RemoveMember(b, true);
    Deliver();
    // Two MemberDied and one LastDied: the final death fires both lists, MemberDied first.
    ASSERT_EQ(counter->actions.size(), 2u + 1u);
    EXPECT_EQ(counter->actions[0], "MemberDied");
    EXPECT_EQ(counter->actions[1], "MemberDied");
    EXPECT_EQ(counter->actions[2], "LastDied");
    // The activator is the member that died, here b as the last one.
    EXPECT_EQ(counter->lastActivator, b);
}

TEST_F(SquadTest, AKilledMemberLeavesAsADeath) {
    SquadMonster* a = Member("a", {1, 0, 0});
    SquadMonster* b = Member("b", {2, 0, 0});
    DamageInfo info;
    // 500 damage against 100 health kills in one hit. RemoveMember is not called here, so the
    // death itself must make the monster leave.
    info.InitWithDirection({1, 0, 0}, {1, 1, 0}, 500.0f, nullptr, nullptr, DamageType::kBullet);
    a->TakeDamage(info);
    ASSERT_TRUE(a->IsDead());
    EXPECT_EQ(m_squad->MemberCount(), 1u);
    // b moves down from index 1 to 0, so an index is not a lasting name for a member; the handle
    // is.
    EXPECT_EQ(m_squad->MemberHandle(0), b->GetHandle());
    EXPECT_EQ(b->mateDeaths, 1);
    EXPECT_EQ(a->m_squad, kNoEntity);
}

TEST_F(SquadTest, SlotRangesKeepAHeldSlotMoveAnOutsideOneAndFailWhenFull) {
    const EntityHandle enemy = 77;
    struct Case {
        int held, first, last;
        bool ok;
        int slot;
        uint32_t maskAfter;
    } cases[] = {
        {-1, 0, 1, true, 0, 0x1},   // lowest free
        {1, 0, 3, true, 1, 0x2},    // held inside the range: kept
        {1, 4, 4, true, 4, 0x10},   // held outside: moves, old bit cleared
        {-1, 2, 1, false, -1, 0x0}, // last < first
        {-1, 0, 31, true, 0, 0x1},
    };
    for (const Case& c : cases) {
        // A fresh squad for each row, so slots taken by one case cannot change the mask of the
        // next.
        Squad* s = Squad::Cast(Named("real_squad", nullptr, {0, 0, 0}));
        int32_t slot = -1;
        // A range of one slot takes exactly that slot, which sets up the "held" state.
        if (c.held >= 0) ASSERT_TRUE(s->OccupySlotRange(c.held, c.held, enemy, slot));
        // OccupySlotRange takes the last slot before the first. Row {1, 4, 4} starts with slot 1
        // (mask 0x2) and ends with slot 4 alone (1 << 4 = 0x10).
        EXPECT_EQ(s->OccupySlotRange(c.last, c.first, enemy, slot), c.ok) << c.first << ".." << c.last;
        // A refusal leaves the caller's slot variable as it was.
        EXPECT_EQ(slot, c.ok ? c.slot : c.held);
        EXPECT_EQ(s->GetEnemySlotMask(enemy), c.ok || c.held < 0 ? c.maskAfter : (1u << c.held));
        s->Remove();
    }
    // A full range fails and takes nothing.
    int32_t x = -1, y = -1, z = -1;
    // x gets slot 0 and y slot 1, which fills the range. Releasing x later clears bit 0 only, so
    // the mask goes from 0x3 to 0x2.
    EXPECT_TRUE(m_squad->OccupySlotRange(1, 0, enemy, x));
    EXPECT_TRUE(m_squad->OccupySlotRange(1, 0, enemy, y));
    EXPECT_FALSE(m_squad->OccupySlotRange(1, 0, enemy, z));
    EXPECT_EQ(z, -1);
    m_squad->ReleaseSlot(enemy, x);
    EXPECT_EQ(m_squad->GetEnemySlotMask(enemy), 0x2u);
}

TEST_F(SquadTest, SixteenEnemiesHoldEntriesAndTheSeventeenthWaitsForAnEmptyMask) {
    int32_t slots[17];
    for (int i = 0; i < 16; ++i) {
        slots[i] = -1;
        // Each enemy has its own mask, so all sixteen can have slot 0 taken at once. The limit met
        // below is on enemies, not on slots.
        ASSERT_TRUE(m_squad->OccupySlotRange(0, 0, 100 + i, slots[i])) << i;
    }
    EXPECT_EQ(m_squad->SlotMaskCount(), 16u);
    slots[16] = -1;
    EXPECT_FALSE(m_squad->OccupySlotRange(0, 0, 200, slots[16]));
    // The no-enemy entry is apart from the sixteen.
    int32_t none = -1;
    EXPECT_TRUE(m_squad->OccupySlotRange(3, 3, kNoEntity, none));
    // Slot 3 is bit 3: 1 << 3 = 0x8. It succeeds although the sixteen entries are full.
    EXPECT_EQ(m_squad->NoEnemySlotMask().mask, 0x8u);

    // Enemy 105 sits at index 5 and holds one slot, so this empties its mask. Enemy 200 then takes
    // over that entry: the count stays at 16 and 105 can no longer be found.
    m_squad->ReleaseSlot(105, slots[5]);
    EXPECT_TRUE(m_squad->OccupySlotRange(0, 0, 200, slots[16]));
    EXPECT_EQ(m_squad->SlotMaskAt(5).enemy, 200);
    EXPECT_EQ(m_squad->SlotMaskCount(), 16u);
    EXPECT_EQ(m_squad->FindSlotMask(105), nullptr);
}

TEST_F(SquadTest, AreSlotsTakenNeedsAnEntryAndEverySlotOfTheRange) {
    EXPECT_FALSE(m_squad->AreSlotsTaken(9, 0, 1));  // no entry (and none is made)
    EXPECT_EQ(m_squad->SlotMaskCount(), 0u);
    int32_t a = -1, b = -1;
    ASSERT_TRUE(m_squad->OccupySlotRange(0, 0, 9, a));
    // The first slot comes before the last here, the reverse of OccupySlotRange. An empty range
    // has no free slot and so counts as taken, whereas OccupySlotRange refuses one.
    EXPECT_TRUE(m_squad->AreSlotsTaken(9, 3, 2));  // last < first
    EXPECT_TRUE(m_squad->AreSlotsTaken(9, 0, 0));
    // Slot 0 is held but slot 1 is free, and one free slot is enough for false. Taking slot 1
    // below turns the same range true.
    EXPECT_FALSE(m_squad->AreSlotsTaken(9, 0, 1));
    ASSERT_TRUE(m_squad->OccupySlotRange(1, 1, 9, b));
    EXPECT_TRUE(m_squad->IsSlotRangeTaken(9, 0, 1));
}

TEST_F(SquadTest, MemberQueriesSkipDeactivatedAndDeadAndAnswerNothingWithoutThinking) {
    SquadMonster* far = Member("far", {10, 0, 0});
    SquadMonster* near = Member("near", {2, 0, 0});
    SquadMonster* off = Member("off", {0.5f, 0, 0});
    // "off" is the closest at 0.5, so only skipping deactivated members makes "near", at 2, the
    // answer.
    off->SetActiveState(false);
    EXPECT_EQ(m_squad->NearestMember({0, 0, 0}), near);
    EXPECT_EQ(m_squad->FindMemberNear({0, 4, 0}), near);  // horizontal distance only
    // The closest member, "far" at x = 10, is still 10 away, which is outside the search distance.
    EXPECT_EQ(m_squad->FindMemberNear({20, 0, 0}), nullptr);
    EXPECT_EQ(m_squad->CountActiveMembers(), 2);
    EXPECT_TRUE(near->IsNearestSquadMember({0, 0, 0}, false));
    EXPECT_FALSE(far->IsNearestSquadMember({0, 0, 0}, true));

    // With monster thinking switched off the queries answer as if the squad were empty, although
    // its members are still there.
    cvars::npc_think.SetInt(0);
    EXPECT_EQ(m_squad->NearestMember({0, 0, 0}), nullptr);
    EXPECT_EQ(m_squad->FindMemberNear({0, 0, 0}), nullptr);
    EXPECT_EQ(m_squad->CountActiveMembers(), 0);
}

TEST_F(SquadTest, ActionsDeactivateAndActivateEveryMember) {
    SquadMonster* a = Member("a", {1, 0, 0});
    SquadMonster* b = Member("b", {2, 0, 0});
    // Goes through AcceptEvent, the way a fired action arrives, so the action's name is tested
    // along with its effect.
    ASSERT_TRUE(m_squad->AcceptEvent("DeactivateAllMembers", nullptr, nullptr, Variant()));
    EXPECT_TRUE(a->IsDeactivated() && b->IsDeactivated());
    // Deactivating also sets kNoTarget on the member, not just its inactive state.
    EXPECT_TRUE(a->HasFlag(EntityFlags::kNoTarget));
    ASSERT_TRUE(m_squad->AcceptEvent("ActivateAllMembers", nullptr, nullptr, Variant()));
    EXPECT_FALSE(a->IsDeactivated() || b->IsDeactivated());
}

TEST_F(SquadTest, HostileMembersAreReportedEveryThreeSecondsAndStay) {
    Member("lead", {1, 0, 0});
    Member("mate", {2, 0, 0});
    Member("odd", {3, 0, 0}, "outsider");
    // Sets how group 2 ("odd") regards group 1 ("lead" and "mate"); without it the squad would
    // have nothing to report.
    m_table->Set(2, 1, 2);
    LogCapture log;
    m_squad->Think();
    EXPECT_TRUE(log.Has(LogLevel::ERROR, "Squad 'sq' members 'odd' and 'lead' are hostile"));
    // "odd" is in the same position towards "mate", yet one think logs a single pair and not one
    // error for each.
    EXPECT_EQ(log.Errors().size(), 1u);
    EXPECT_FLOAT_EQ(m_squad->GetThinkDelay(), 3.0f);
    // The report is only a message: no member is removed because of it.
    EXPECT_EQ(m_squad->MemberCount(), 3u);
}

TEST_F(SquadTest, TheDebugDrawingIsAMagentaPointAndBlueLinesFromTheNamingMonsters) {
    SquadMonster* a = Grunt("a", {1, 0, 0});
    // Naming the squad is enough for a line. PostSpawn is not called after the name is set, so the
    // drawing goes by the name and not by membership.
    a->m_squadName.Assign("sq");
    Grunt("b", {2, 0, 0});  // names no squad: no line
    rend::InitDebugVertexBuffer();
    rend::ResetDebugVertexBuffer();
    m_squad->DrawDebugInfo(false, 0, 0, 1.0f);
    // With the first argument false nothing reaches the vertex buffer, so the next count belongs
    // to the second call alone.
    EXPECT_EQ(rend::DebugVertexCount(), 0u);
    m_squad->DrawDebugInfo(true, 0, 0, 0.5f);
    // Two vertices make one line, from "a" to the squad.
    ASSERT_EQ(rend::DebugVertexCount(), 2u);
    // The 0.5 passed in becomes the top byte, 0x80, over blue 0x0000FF.
    EXPECT_EQ(rend::DebugVertices()[0].colour, 0x800000FFu);
    // The second vertex is the squad's end of the line, at x = 0; "a" stands at x = 1.
    EXPECT_FLOAT_EQ(rend::DebugVertices()[1].x, 0.0f);
    rend::ShutdownDebugVertexBuffer();
}

TEST_F(SquadTest, TheRunTimeBlockReadsBackAndACountAbove16RefusesTheImage) {
    SquadMonster* a = Member("a", {1, 0, 0});
    SquadMonster* b = Member("b", {2, 0, 0});
    int32_t sa = -1, sb = -1, sn = -1;
    // Different slots and enemies give masks that cannot be confused: 1 << 2 = 0x4, 1 << 5 = 0x20
    // and 1 << 7 = 0x80.
    ASSERT_TRUE(m_squad->OccupySlotRange(2, 2, 41, sa));
    ASSERT_TRUE(m_squad->OccupySlotRange(5, 5, 42, sb));
    ASSERT_TRUE(m_squad->OccupySlotRange(7, 7, kNoEntity, sn));
    SaveGame save;
    m_squad->SaveRuntime(save);
    // Past the base block: 2, the handles, 2, two {enemy, mask}, the no-enemy mask.
    const uint32_t ours = 4 + 2 * 4 + 4 + 2 * 8 + 4;
    ASSERT_GE(save.Size(), ours);
    // The squad's block is 4 + 8 + 4 + 16 + 4 = 36 bytes at the end of the image. Counting back
    // from the end keeps the test independent of the base block's size.
    const uint32_t base = save.Size() - ours;
    const auto word = [&](uint32_t at) {
        uint32_t v = 0;
        // Copied bytewise because base + at need not be aligned for a uint32_t.
        std::memcpy(&v, save.Bytes().data() + base + at, 4);
        return v;
    };
    EXPECT_EQ(word(0), 2u);
    EXPECT_EQ(word(4), static_cast<uint32_t>(a->GetHandle()));
    EXPECT_EQ(word(8), static_cast<uint32_t>(b->GetHandle()));
    EXPECT_EQ(word(12), 2u);
    EXPECT_EQ(word(16), 41u);
    EXPECT_EQ(word(20), 0x4u);
    // Each slot entry is eight bytes, so the second one starts at 24 with enemy 42 and its mask
    // follows at 28.
    EXPECT_EQ(word(28), 0x20u);
    EXPECT_EQ(word(32), 0x80u);

    Squad* copy = Squad::Cast(Named("real_squad", "copy", {0, 0, 0}));
    // Back to the start of the image, not to base, because LoadRuntime reads the base block first.
    save.SetReadPos(0);
    copy->LoadRuntime(save);
    EXPECT_FALSE(save.Refused());
    EXPECT_EQ(copy->MemberCount(), 2u);
    EXPECT_EQ(copy->MemberHandle(1), b->GetHandle());
    EXPECT_EQ(copy->GetEnemySlotMask(42), 0x20u);
    EXPECT_EQ(copy->NoEnemySlotMask().mask, 0x80u);

    // A count of 17: refused, logged.
    std::memcpy(save.Bytes().data() + base, "\x11\0\0\0", 4);
    // A new squad, so whatever it holds afterwards comes from the refused load alone.
    Squad* broken = Squad::Cast(Named("real_squad", "broken", {0, 0, 0}));
    save.SetReadPos(0);
    LogCapture log;
    broken->LoadRuntime(save);
    EXPECT_TRUE(save.Refused());
    EXPECT_EQ(log.Errors().size(), 1u);
    // Even after a refusal the count must stay within the sixteen places, since the other methods
    // go by it.
    EXPECT_LE(broken->MemberCount(), 16u);
}

}  // namespace
}  // namespace vk2::ai::test
