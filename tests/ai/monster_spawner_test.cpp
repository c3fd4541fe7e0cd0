// The monster spawner: its configuration check and messages, the spawn
// test (delay, squad room, the viewer's distance and view) and the copies it
// makes: name, place, squad, group, count limit, events and orders.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ai/monster_spawner.h"
#include "ai/monster_world_fixture.h"
#include "ai/squad.h"
#include "ai/world_graph.h"
#include "ai/world_graph_fixture.h"
#include "core/registry/global_objects.h"
#include "entity/entity_render.h"
#include "entity/relationship_table.h"
#include "entity/save_game.h"
#include "level/tag_point.h"
#include "support/log_capture.h"

namespace vk2::ai::test {
namespace {

// Whether the spawner's place counts as drawn this frame.
bool g_inView = false;

// Each test places a spawner at the origin, sets its keys, runs the check with PostSpawn and then
// asks CanSpawn or lets Run drive the clock and Think. Squad, prototype and relationship table are
// made anew in SetUp. The members are public because the table of configuration cases calls
// Spawner through a fixture pointer from lambdas.
class MonsterSpawnerTest : public MonsterWorldTest {
public:
    void SetUp() override {
        MonsterWorldTest::SetUp();
        // The table is registered before the test's entities are spawned; it is created through
        // its class info and must be destroyed the same way in TearDown.
        m_table = static_cast<RelationshipTable*>(RelationshipTable::s_classInfo.create());
        RegisterGlobalObject("RelationshipTable", m_table);
        ASSERT_TRUE(MonsterDefs(R"(
            real_squad = { class = 'Squad' },
            grunt = { class = 'TestMonster', health = 100, damageable = true, relationship_group = 3,
                      model = 'monster_model' },
            spawner = { class = 'MonsterSpawner' },
            counter = { class = 'EventCounter' },
        )"));
        g_inView = false;
        EntitySceneHooks scene;
        scene.drawnThisFrame = [](uint16_t, uint32_t mask) { return g_inView && mask != 0; };
        SetEntitySceneHooks(scene);
        // An unused spawner counts its delay from time 0, so at 100 the first copy is due at once
        // with a delay of 2.
        GameClock::gameTime = 100.0f;
        m_squad = Squad::Cast(Named("real_squad", "sq", {0, 0, 0}));
        ASSERT_NE(m_squad, nullptr);
        m_prototype = Monster({20, 0, 0}, "proto", "grunt");
        ASSERT_NE(m_prototype, nullptr);
        // The viewer far away unless a test moves it.
        m_camera.position = Vec3{0, 1, 200};
    }
    void TearDown() override {
        SetEntitySceneHooks(EntitySceneHooks{});
        // Entities go first, while the relationship table is still registered; the table is
        // destroyed only after it has been taken out of the global objects.
        m_container->Clear();
        UnregisterGlobalObject("RelationshipTable");
        RelationshipTable::s_classInfo.destroy(m_table);
        MonsterWorldTest::TearDown();
    }

    // A spawner at the origin with the keys, not yet checked.
    MonsterSpawner* Spawner(std::initializer_list<std::pair<const char*, const char*>> keys, const char* name = "sp") {
        auto* s = MonsterSpawner::Cast(m_container->SpawnEntityByDefName("spawner", name));
        EXPECT_NE(s, nullptr);
        if (!s) return nullptr;
        s->SetPosition({0, 0, 0});
        for (const auto& [key, value] : keys) EXPECT_TRUE(s->SetProperty(key, value)) << key;
        return s;
    }
    // The usual working spawner, checked.
    MonsterSpawner* Working(std::initializer_list<std::pair<const char*, const char*>> more = {}) {
        MonsterSpawner* s = Spawner({{"prototype_npc", "proto"}, {"squad_name", "sq"}, {"spawn_delay", "2"}});
        for (const auto& [key, value] : more) EXPECT_TRUE(s->SetProperty(key, value)) << key;
        LogCapture log;
        EXPECT_TRUE(s->PostSpawn());
        EXPECT_TRUE(log.Errors().empty()) << log.Errors().front();
        return s;
    }
    // Thinks of the spawner for the seconds, in 0.1 s frames.
    void Run(MonsterSpawner* s, float seconds) {
        // The small margin absorbs rounding in t, so that 0.1 s is one frame and not two. Think is
        // called directly, so the spawner runs here even without an update slot.
        for (float t = 0.0f; t < seconds - 1e-4f; t += 0.1f) {
            GameClock::gameTime += 0.1f;
            ++GameClock::frameCount;
            s->Think();
        }
    }

    Squad* m_squad = nullptr;
    TestMonster* m_prototype = nullptr;
    RelationshipTable* m_table = nullptr;
};

TEST_F(MonsterSpawnerTest, TheConfigurationCheckNamesWhatIsMissing) {
    // A command names its tag points by the start of their names: wp finds wp_near at 50. far
    // matches far_point by name, but at 150 it is out of reach.
    Named("tag", "wp_near", {50, 0, 0});
    Named("tag", "far_point", {150, 0, 0});
    Named("counter", "goal", {5, 0, 5});
    Named("tag", "not_a_monster", {3, 0, 0});
    using Keys = std::vector<std::pair<const char*, const char*>>;
    struct Case {
        const char* what;
        std::function<MonsterSpawner*(MonsterSpawnerTest*)> make;
        bool ok;
        std::string error;
    };
    // The inner lambda holds its own copy of the extra keys, as it is called after this one has
    // returned. Later keys replace earlier ones, which is how a case swaps the squad name.
    auto keys = [](Keys extra) {
        return [extra](MonsterSpawnerTest* t) {
            MonsterSpawner* s = t->Spawner({{"prototype_npc", "proto"}, {"squad_name", "sq"}});
            for (const auto& [key, value] : extra) s->SetProperty(key, value);
            return s;
        };
    };
    // The check stops at its first error, so each failing row expects exactly one message. The
    // order is prototype, squad, then goal: the row with an unknown prototype has no squad either,
    // yet only the prototype is reported. The texts are compared whole.
    const Case cases[] = {
        {"no prototype", [](MonsterSpawnerTest* t) { return t->Spawner({{"squad_name", "sq"}}); }, false,
         "'sp': Not seted prototype NPC name"},
        {"unknown prototype", [](MonsterSpawnerTest* t) { return t->Spawner({{"prototype_npc", "nobody"}}); }, false,
         "'sp': Can't find prototype NPC 'nobody'"},
        {"not a monster", [](MonsterSpawnerTest* t) { return t->Spawner({{"prototype_npc", "not_a_monster"}}); },
         false, "'sp': Can't find prototype NPC 'not_a_monster'"},
        {"no squad name", [](MonsterSpawnerTest* t) { return t->Spawner({{"prototype_npc", "proto"}}); }, false,
         "'sp': Not seted squad name"},
        {"unknown squad", keys({{"squad_name", "nosq"}}), false, "'sp': Can't find squad 'nosq'"},
        {"squad of another class", keys({{"squad_name", "goal"}}), false, "'sp': Can't find squad 'goal'"},
        {"run to a tag point without one", keys({{"command_type", "1"}}), false, "'sp': Not seted tagPoint"},
        {"run to a tag point too far", keys({{"command_type", "1"}, {"goal_entity", "far"}}), false,
         "'sp': Can't find no one tagPoint 'far'"},
        {"run to a tag point in reach", keys({{"command_type", "1"}, {"goal_entity", "wp"}}), true, ""},
        {"patrol without points", keys({{"command_type", "4"}}), false, "'sp': Not seted tagPoint"},
        {"patrol in reach", keys({{"command_type", "4"}, {"goal_entity", "wp"}}), true, ""},
        {"goal missing", keys({{"command_type", "2"}}), false, "'sp': Not seted goal entity"},
        {"goal unknown", keys({{"command_type", "2"}, {"goal_entity", "ghost"}}), false,
         "'sp': Can't find goal entity 'ghost'"},
        {"goal there", keys({{"command_type", "2"}, {"goal_entity", "goal"}}), true, ""},
        {"type 3 needs no goal", keys({{"command_type", "3"}}), true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MonsterSpawner* s = c.make(this);
        ASSERT_NE(s, nullptr);
        LogCapture log;
        EXPECT_EQ(s->PostSpawn(), c.ok);
        const std::vector<std::string> errors = log.Errors();
        if (c.ok) {
            EXPECT_TRUE(errors.empty()) << errors.front();
        } else {
            EXPECT_EQ(errors, std::vector<std::string>{c.error});
        }
        s->Remove();
        m_container->DeleteRemovedEntities();
        m_container->DeleteRemovedEntities();
    }
}

TEST_F(MonsterSpawnerTest, TheCheckLevelsItAndCorrectsItsLimitsAndTakesThePrototypesData) {
    MonsterSpawner* s = Spawner({{"prototype_npc", "proto"},
                                 {"squad_name", "sq"},
                                 {"min_distance", "50"},
                                 {"max_distance", "30"},
                                 {"max_active_npc", "20"}});
    ASSERT_NE(s, nullptr);
    Matrix44 tilted;
    // The direction (0.6, 0.8, 0) loses its y and is brought back to length 1, which gives (1, 0,
    // 0); the position must survive the levelling.
    tilted.SetFromDirection(Vec3{0.6f, 0.8f, 0.0f});
    tilted.SetTranslation({1, 2, 3});
    s->SetTransform(tilted);
    LogCapture log;
    EXPECT_TRUE(s->PostSpawn());
    // The minimum of 50 above the maximum of 30 is lowered without a message, so just these two
    // appear, and none of the corrections makes the check fail.
    EXPECT_EQ(log.Errors(), (std::vector<std::string>{"MonsterSpawner sp was set w/ improper direction",
                                                      "'sp': max active npc can not be greater then 16"}));
    EXPECT_NEAR(s->GetDirection().x, 1.0f, 1e-5f);
    EXPECT_NEAR(s->GetDirection().y, 0.0f, 1e-6f);
    EXPECT_EQ(s->GetPos(), Vec3(1, 2, 3));
    EXPECT_EQ(s->m_minDistance, 30.0f);
    EXPECT_EQ(s->m_maxActiveNPC, 16);
    EXPECT_STREQ(s->m_prototypeNpcName.CStr(), "proto_cpy");
    EXPECT_STREQ(s->m_prototypeDefName.CStr(), "grunt");
    EXPECT_EQ(s->GetRelationshipGroup(), 3u);
    EXPECT_EQ(s->m_squad, m_squad->GetHandle());
    // Bounds: the human hull scaled by 1.2; inactive: not thinking.
    Vec3 lo, hi;
    s->GetLocalBounds(lo, hi);
    // 1.8 is 1.5 times 1.2, and -0.48 is -0.4 times 1.2.
    EXPECT_NEAR(hi.y, 1.8f, 1e-5f);
    EXPECT_NEAR(lo.x, -0.48f, 1e-5f);
    EXPECT_EQ(s->GetUpdateSlot(), kNoEntity);
    EXPECT_TRUE(s->HasFlag(EntityFlags::kNothingToRender));
    EXPECT_TRUE(s->HasFlag(EntityFlags::kNoPhysics));
    // Levelled once: a second check is quiet about the direction.
    LogCapture again;
    s->PostSpawn();
    EXPECT_EQ(again.Count(LogLevel::ERROR, "improper direction"), 0);
}

TEST_F(MonsterSpawnerTest, NamesOfFiftyFourCharactersGetNoSuffix) {
    for (int length : {53, 54}) {
        SCOPED_TRACE(length);
        const std::string name(static_cast<size_t>(length), 'p');
        ASSERT_NE(Monster({30, 0, 0}, name.c_str(), "grunt"), nullptr);
        MonsterSpawner* s = Spawner({{"prototype_npc", name.c_str()}, {"squad_name", "sq"}});
        s->PostSpawn();
        // 53 letters and the 4 of the suffix make 57, which is taken; 54 would make 58, and the
        // name is used as it is.
        EXPECT_EQ(std::string(s->m_prototypeNpcName.CStr()), length == 53 ? name + "_cpy" : name);
    }
}

TEST_F(MonsterSpawnerTest, TheViewerBlocksNearbyAndInViewAndAllowsFarAway) {
    MonsterSpawner* s = Working({{"min_distance", "10"}, {"max_distance", "30"}});
    // Far past the delay of 2, and with an empty squad, so that the viewer alone decides.
    GameClock::gameTime = 200.0f;
    struct Case {
        float distance;
        bool inView;
        bool allowed;
    };
    // Below 10 the viewer blocks even when the place is not drawn, between 10 and 30 only when it
    // is, and beyond 30 not at all.
    const Case cases[] = {{5, false, false}, {20, true, false}, {20, false, true}, {40, true, true}, {40, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distance);
        m_camera.position = Vec3{0, 0, c.distance};
        g_inView = c.inView;
        EXPECT_EQ(s->CanSpawn(), c.allowed);
    }
}

TEST_F(MonsterSpawnerTest, CopiesComeADelayApartUpToTheActiveLimitInTheSquadAtTheSpawner) {
    MonsterSpawner* s = Working({{"max_active_npc", "2"}});
    // Moved after the check, so the copies must take the place and direction at the time of the
    // spawn and not those the check saw.
    s->SetPositionDirection(Vec3{1, 0, 0}, Vec3{2, 0, 3});
    ASSERT_TRUE(s->SetProperty("is_active", "1"));
    ASSERT_TRUE(s->AcceptEvent("Activate", nullptr, nullptr, Variant()));
    EXPECT_NE(s->GetUpdateSlot(), kNoEntity);
    // The delay counts from the last spawn (0 at level start).
    Run(s, 0.1f);
    auto* first = BaseMonster::Cast(m_container->GetEntityByName("proto_cpy1"));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(s->m_lastSpawnTime, GameClock::gameTime);
    EXPECT_EQ(first->m_squad, m_squad->GetHandle());
    EXPECT_EQ(first->GetRelationshipGroup(), 3u);
    EXPECT_NEAR((first->GetPos() - Vec3{2, 0, 3}).Length(), 0.0f, 1e-5f);
    EXPECT_NEAR(first->GetDirection().x, 1.0f, 1e-5f);
    // 1.9 s after the first copy is short of the delay of 2, so the squad has one member, which
    // also shows that the prototype is not in it. Another 0.2 s makes 2.1, and the second copy
    // comes.
    Run(s, 1.9f);
    EXPECT_EQ(m_squad->MemberCount(), 1u);
    Run(s, 0.2f);
    EXPECT_NE(m_container->GetEntityByName("proto_cpy2"), nullptr);
    EXPECT_EQ(m_squad->MemberCount(), 2u);
    // Full: nothing more while two members live.
    Run(s, 5.0f);
    EXPECT_EQ(m_container->GetEntityByName("proto_cpy3"), nullptr);
    EXPECT_EQ(s->m_spawnCount, 2);
}

TEST_F(MonsterSpawnerTest, TheSpawnLimitFiresTheLastEventOnceAndStopsTheSpawner) {
    auto* counter = static_cast<EventCounter*>(Named("counter", "events", {}));
    // Five may be active but only two made in all, so the total ends the spawning and not the
    // squad's room.
    MonsterSpawner* s = Working({{"max_spawn_npc", "2"}, {"max_active_npc", "5"}, {"is_active", "1"}});
    Wire(s->m_onNpcSpawn, "events", "Spawned");
    Wire(s->m_allNpcSpawn, "events", "AllSpawned");
    s->SetUpdating(true);
    // Run goes on calling Think after the spawner has given up its slot, so a third copy or a
    // second AllSpawned would show: at 2 s apart, 10 s give time for five.
    Run(s, 10.0f);
    Deliver();
    EXPECT_EQ(counter->actions, (std::vector<std::string>{"Spawned", "Spawned", "AllSpawned"}));
    EXPECT_EQ(m_squad->MemberCount(), 2u);
    EXPECT_FALSE(s->m_active);
    EXPECT_EQ(s->GetUpdateSlot(), kNoEntity);

    // A limit of 0 spawns none.
    MonsterSpawner* none = Working({{"max_spawn_npc", "0"}, {"is_active", "1"}});
    none->SetUpdating(true);
    Run(none, 10.0f);
    // Zero is a real limit, not a sign for unlimited, and holds through the 10 s.
    EXPECT_EQ(none->m_spawnCount, 0);
}

TEST_F(MonsterSpawnerTest, ASavedSpawnerKeepsItsCountTimeAndSquad) {
    MonsterSpawner* s = Working({{"max_spawn_npc", "3"}, {"is_active", "1"}});
    Run(s, 0.1f);
    ASSERT_EQ(s->m_spawnCount, 1);
    SaveGame save;
    s->SaveRuntime(save);
    // The copy gets no keys and no check, so what it holds afterwards comes from the save: even
    // the prototype's definition name, which the check otherwise fills in.
    MonsterSpawner* copy = Spawner({}, "sp2");
    save.SetReadPos(0);
    copy->LoadRuntime(save);
    EXPECT_FALSE(save.Refused());
    EXPECT_EQ(copy->m_spawnCount, 1);
    // With the last spawn time kept, the delay runs on after loading instead of a copy coming at
    // once.
    EXPECT_EQ(copy->m_lastSpawnTime, s->m_lastSpawnTime);
    EXPECT_EQ(copy->m_squad, m_squad->GetHandle());
    EXPECT_STREQ(copy->m_prototypeDefName.CStr(), "grunt");
    EXPECT_STREQ(copy->m_prototypeNpcName.CStr(), "proto_cpy");
    EXPECT_EQ(copy->m_maxSpawnNPC, 3);
    EXPECT_TRUE(copy->m_active);
}

TEST_F(MonsterSpawnerTest, ACopyWhoseNameWouldBeTooLongIsNotMade) {
    const std::string name(55, 'q');
    ASSERT_NE(Monster({30, 0, 0}, name.c_str(), "grunt"), nullptr);
    // 55 letters take no suffix, and number 1 would fit with 56 characters. This monster, ending
    // in 99999, drives the number up: the next, 100000, would make 61, beyond the limit of 59.
    ASSERT_NE(Monster({31, 0, 0}, (name + "99999").c_str(), "grunt"), nullptr);
    MonsterSpawner* s = Spawner({{"prototype_npc", name.c_str()}, {"squad_name", "sq"}, {"is_active", "1"}});
    ASSERT_TRUE(s->PostSpawn());
    LogCapture log;
    Run(s, 0.1f);
    EXPECT_EQ(log.Count(LogLevel::ERROR, "longer than 59 characters"), 1);
    EXPECT_EQ(s->m_spawnCount, 0);
    EXPECT_EQ(m_squad->MemberCount(), 0u);
}

TEST_F(MonsterSpawnerTest, ATypeTwoCopyRunsToTheGoalAndATypeOneCopyToTheNearestTagPoint) {
    ASSERT_NE(Block({0, -0.5f, 0}, {30, 0.5f, 30}), nullptr);
    // A straight graph from the spawner to the goal.
    WorldGraph* graph = CreateWorldGraph();
    ScriptedWalker walker;
    SetWorldGraphWalker(&walker);
    for (float z : {0.0f, -3.0f, -6.0f}) {
        WorldGraphNode n;
        n.z = z;
        n.acceptedHulls = 0x7F;
        graph->nodes.push_back(n);
    }
    for (int src = 0; src < 3; ++src) {
        WorldGraphNode& n = graph->nodes[static_cast<size_t>(src)];
        for (int dest : {src - 1, src + 1}) {
            if (dest < 0 || dest > 2) continue;
            // Taken before the push, when the size is the index of the link to come. A node's
            // links must lie side by side, since only the first index and a count are kept: the
            // nodes get first links 0, 1 and 3 with 1, 2 and 1 links.
            if (n.links == 0) n.firstLink = static_cast<int32_t>(graph->links.size());
            WorldGraphLink l;
            l.src = src;
            l.dest = dest;
            for (int32_t& mv : l.moves) mv = 1;
            graph->links.push_back(l);
            ++n.links;
        }
    }
    graph->ComputeZones();
    graph->valid = true;
    graph->PrepareScratch();
    // Runs on the early return of a failed ASSERT too. It is declared after the walker, so it is
    // destroyed first and the pointer to the walker is withdrawn while the walker still exists.
    struct Cleanup {
        ~Cleanup() {
            SetWorldGraphWalker(nullptr);
            DestroyWorldGraph();
        }
    } cleanup;
    Named("counter", "goal", {0, 0, -6});
    MonsterSpawner* s = Working({{"command_type", "2"}, {"goal_entity", "goal"}, {"is_active", "1"}});
    Run(s, 0.1f);
    auto* copy = static_cast<TestMonster*>(m_container->GetEntityByName("proto_cpy1"));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetCurrentStateId(), MonsterState::kScriptRunTo);
    EXPECT_EQ(copy->m_goal.kind, MoveOrderKind::kEntity);
    EXPECT_EQ(copy->m_goal.target, m_container->GetIdByName("goal"));
    // Near the viewer, so that it does not doze: it follows its route (the
    // test model has no root motion, so it steps in place).
    m_camera.position = Vec3{0, 1, 5};
    // Fifty steps of 0.02 s make 1 s. moves shows that the route is being followed, and the state
    // and target must last through it.
    Think(copy, 50, 0.02f);
    EXPECT_GT(copy->moves, 0);
    EXPECT_EQ(copy->GetCurrentStateId(), MonsterState::kScriptRunTo);
    EXPECT_EQ(copy->m_goal.target, m_container->GetIdByName("goal"));

    m_camera.position = Vec3{0, 1, 200};
    Named("tag", "wp_far", {0, 0, 40});
    // Both tags match wp; the one at 8 is nearer than the one at 40, which was placed first, so
    // taking the first match would fail.
    TagPoint* near = TagPoint::Cast(Named("tag", "wp_near", {0, 0, 8}));
    MonsterSpawner* runner =
        Working({{"command_type", "1"}, {"goal_entity", "wp"}, {"is_active", "1"}, {"force_runto", "1"}});
    Run(runner, 0.1f);
    // A new spawner, yet its first copy is number 2, because proto_cpy1 is already taken.
    auto* second = static_cast<TestMonster*>(m_container->GetEntityByName("proto_cpy2"));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->GetCurrentStateId(), MonsterState::kScriptRunTo);
    EXPECT_EQ(second->m_goal.target, near->GetHandle());
    EXPECT_TRUE(second->IsScripted());
}

}  // namespace
}  // namespace vk2::ai::test
