// BaseMonster's shared states: the combat and idle choices, the hub, closing
// in, seeking, investigating sounds, the played reactions, the corpse's
// dissolve, patrols, scripted runs, swarm isolation and cover. The tests set
// the monster's perception flags themselves and run its state thread.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "ai/monster_world_fixture.h"
#include "ai/world_graph.h"
#include "ai/cover_search.h"
#include "ai/world_graph_fixture.h"
#include "core/kernel/logger.h"
#include "entity/action_events.h"
#include "entity/entity_render.h"
#include "entity/game_logic.h"
#include "entity/save_game.h"
#include "entity/stimulus_list.h"
#include "level/tag_point.h"
#include "platform/random.h"
#include "render/material/technique.h"
#include "support/log_capture.h"

namespace vk2::ai::test {
namespace {

// Activity numbers that SetUp gives to the test models and that the tests compare with
// GetCurrentActivity. kEvadeBack is left out of monster_model and put in back_model, which is what
// the evade test relies on.
constexpr int kAggressiveIdle = 145;
constexpr int kPain = 135;
constexpr int kEvade = 141, kEvadeBack = 142, kEvadeLeft = 143, kEvadeRight = 144;
constexpr int kThreat = 146;
constexpr int kSwarmIsolate = 181;

// A test monster that keeps the damage it died of.
class StateMonster : public TestMonster {
public:
    static ClassInfo s_stateInfo;
    // The constructor replaces the class info set by the parent, so an instance reports
    // StateMonster; SetUp registers the same info before the definitions name that class.
    StateMonster() { SetClassInfo(&s_stateInfo); }
    // Called with the fatal damage, which makes it a convenient place to record type and amount.
    // The start value of -1 for the amount tells a monster that was not asked from one killed by
    // zero damage.
    int GetDeathActivity(const DamageInfo& info) override {
        deathType = info.type;
        deathAmount = info.amount;
        return 0;
    }
    uint32_t deathType = 0;
    float deathAmount = -1.0f;
};
inline ClassInfo StateMonster::s_stateInfo("StateMonster", sizeof(StateMonster), &CreateClassInstance<StateMonster>,
                                           &DestroyClassInstance, &TestMonster::s_classInfo);

// What the render and scene hooks were asked; one scene item a test can
// mark as drawn.
struct RenderLog {
    // Both lists keep call order, so back() is the latest value sent and an empty pins list means
    // that no fade has begun.
    std::vector<std::pair<int, uint32_t>> pins;
    std::vector<std::pair<int, float>> params;
    bool drawn = false;
    // The hooks are lambdas without captures and cannot reach the fixture, so they share this one
    // static log. It outlives a test, which is why SetUp resets it.
    static RenderLog& Get() {
        static RenderLog log;
        return log;
    }
};

// Runs the states by hand: a test enters a state, sets the flags that senses, movement or
// animation would raise, and calls Run for one update of the state thread. Render and scene hooks
// are replaced by recorders, and the clock moves only when a test moves it, so timers can be
// checked to fractions of a second.
class MonsterStatesTest : public MonsterWorldTest {
protected:
    void SetUp() override {
        MonsterWorldTest::SetUp();
        RegisterClassInfo(StateMonster::s_stateInfo);
        // Saved before the replacements below are installed, since TearDown has to put back
        // exactly what was there.
        m_savedRender = GetEntityRenderHooks();
        m_savedScene = GetEntitySceneHooks();
        RenderLog::Get() = RenderLog{};
        EntityRenderHooks r;
        // The render instance is a bare heap int. It gives entities a non-null instance to hold,
        // and release must delete it as the same type.
        r.create = []() -> void* { return new int(0); };
        r.release = [](void* p) { delete static_cast<int*>(p); };
        r.setPin = [](void*, int pin, uint32_t value) { RenderLog::Get().pins.emplace_back(pin, value); };
        r.setMaterialParam = [](void*, int slot, float value) { RenderLog::Get().params.emplace_back(slot, value); };
        SetEntityRenderHooks(r);
        EntitySceneHooks s;
        // Every request gets the same item, so the single drawn flag speaks for whichever entity
        // the test is looking at.
        s.allocItem = [](int, bool) -> uint16_t { return SceneItems::kFirstOwn; };
        s.freeItem = [](uint16_t) {};
        s.drawnThisFrame = [](uint16_t item, uint32_t mask) {
            return item == SceneItems::kFirstOwn && mask != 0 && RenderLog::Get().drawn;
        };
        SetEntitySceneHooks(s);
        StimulusList::Create();
        // A fixed seed makes the random choices, such as the roam direction and the combat wait,
        // repeat from run to run.
        plat::SeedRandom(7);
        // Four variants of one class: the usual monster, one with the back_model, one with a
        // dissolve time of 3 seconds, and one without a model. Each name stands for a single
        // difference that some test needs.
        ASSERT_TRUE(MonsterDefs(R"(
            smonster = { class = 'StateMonster', health = 80, model = 'monster_model', sector_to_face = 120 },
            back_evader = { class = 'StateMonster', health = 80, model = 'back_model' },
            lasting = { class = 'StateMonster', health = 80, model = 'monster_model', dissolve_time = 3 },
            faceless = { class = 'StateMonster', health = 80 },
        )"));
        // The activities are added after the definitions are loaded, and each sequence gets its
        // activity number in its name. kEvadeBack is left out on purpose: a hit from behind then
        // has to fall back to a side.
        AnimModel& model = *Models()["monster_model"];
        for (int activity : {kAggressiveIdle, kPain, kEvade, kEvadeLeft, kEvadeRight, kThreat, kSwarmIsolate, 128, 129,
                             130, 131})
            model.Add({"act" + std::to_string(activity), activity});
        // This model has an idle and a back evade but no plain evade and no side ones, which lets
        // the evade test see a fallback that finds nothing.
        AnimModel& back = MakeModel({{-1, {}, {}}}, "back_model");
        back.Add({"idle", kActivityIdle});
        back.Add({"evade_back", kEvadeBack});
        if (GameLogic* logic = GetGameLogic()) logic->forcedDissolving = false;
    }
    void TearDown() override {
        if (GameLogic* logic = GetGameLogic()) logic->forcedDissolving = false;
        // Entities go first, while the recorder hooks and the stimulus list still exist. Clearing
        // after the hooks were restored could hand this fixture's heap ints to a release function
        // that did not create them.
        m_container->Clear();
        StimulusList::Destroy();
        SetEntityRenderHooks(m_savedRender);
        SetEntitySceneHooks(m_savedScene);
        MonsterWorldTest::TearDown();
    }

    // The cast relies on the definition naming StateMonster, as all four in SetUp do. The monster
    // starts on the ground and not scripted, so tests of a fall or of the script lock change those
    // flags themselves.
    StateMonster* Make(const char* name = "m", const char* def = "smonster", const Vec3& at = {0, 0, 0}) {
        auto* m = static_cast<StateMonster*>(Monster(at, name, def));
        if (m) {
            m->m_flagsB |= MonsterFlagB::kOnGround;
            m->m_flagsA &= static_cast<uint8_t>(~MonsterFlagA::kScripted);
        }
        return m;
    }
    // Puts the monster in the state at stage 0.
    static void Enter(BaseMonster* m, int state) { ASSERT_TRUE(m->SetState(state, true)); }
    static void Advance(float seconds) { GameClock::gameTime += seconds; }
    // One update can pass through several stages, and even several states, before something waits.
    // It does not move the clock; use Advance for that.
    static int Run(BaseMonster* m) { return m->m_stateThread.RunStates(); }
    static int StateOf(BaseMonster* m) { return m->GetCurrentStateId(); }
    static void SetStage(BaseMonster* m, int stage) {
        using Node = std::remove_cv_t<std::remove_pointer_t<decltype(m->m_stateThread.QueueHead())>>;
        // QueueHead hands out a pointer to const, so the node type is taken from its return type
        // and the const cast away to jump to a stage. With an empty queue nothing happens.
        if (auto* head = const_cast<Node*>(m->m_stateThread.QueueHead())) head->stage = stage;
    }
    static bool Logged(const vk2::test::LogCapture& log, const std::string& text) {
        for (const std::string& line : log.Errors())
            if (line.find(text) != std::string::npos) return true;
        return false;
    }
    static int StageOf(BaseMonster* m) {
        const auto* head = m->m_stateThread.QueueHead();
        // -1 stands for an empty queue, which keeps it apart from stage 0.
        return head ? head->stage : -1;
    }
    // Sets the enemy and its last known position but no perception flag, so the enemy counts as
    // unseen until the test raises kEnemySeen. A null monster is allowed and just yields the
    // entity.
    BaseEntity* Enemy(BaseMonster* m, const Vec3& at, const char* name = "enemy") {
        BaseEntity* e = Named("tag", name, at);
        if (e && m) {
            m->m_enemy = e->GetHandle();
            m->m_enemyLastKnownPos = at;
        }
        return e;
    }
    // Replaces the best sound whole but only adds to the flags: a noise flag from an earlier call
    // stays up when a danger sound follows. Tests that need silence have to clear the flags
    // themselves.
    static void Hear(BaseMonster* m, const Vec3& at, uint32_t kind, float radius = 10.0f) {
        m->m_bestSound = Stimulus{};
        m->m_bestSound.kind = kind;
        m->m_bestSound.position = at;
        m->m_bestSound.radius = radius;
        if (kind == StimulusKind::kNoise) m->m_flagsC |= MonsterFlagC::kHeardNoise;
        if (kind == StimulusKind::kDanger) m->m_flagsD |= MonsterFlagD::kHeardDanger;
    }
    // An event entry of the list aimed at a name of the test's.
    static void Wire(ActionList& list, const char* action) {
        // The test reads the queued event instead of waiting for its delivery, so the target name
        // "probe" need not belong to an entity.
        FireAction* a = list.PushFront();
        a->target = "probe";
        a->action = action;
    }
    // The queued events of that action name and their activators.
    static std::vector<EntityHandle> Fired(const char* action) {
        // Reads the queue without taking anything out. An event seen once is therefore seen again
        // by a later call, and a test can check that nothing was added by comparing the count.
        std::vector<EntityHandle> out;
        ActionEventQueue* q = GetActionEventQueue();
        for (int i = 0; q && i < q->Count(); ++i)
            if (std::string(static_cast<const char*>(q->At(i)->actionName)) == action)
                out.push_back(q->At(i)->activator);
        return out;
    }
    static float Yaw(BaseMonster* m) {
        const Matrix44& w = m->GetWorldTransform();
        return std::atan2(-w.m[2][0], w.m[2][2]) * 57.29578f;
    }

    EntityRenderHooks m_savedRender;
    EntitySceneHooks m_savedScene;
};

// --- The choices.

TEST_F(MonsterStatesTest, TheCombatChoiceTakesTheFirstRuleThatApplies) {
    StateMonster* m = Make();
    StateMonster* other = Make("other", "smonster", {20, 0, 0});
    ASSERT_TRUE(m && other);
    // A null monster is passed because each case decides for itself whether m has this enemy.
    BaseEntity* enemy = Enemy(nullptr, {0, 0, -10});
    auto* squad = static_cast<TestSquad*>(Named("squad", "sq", {}));
    ASSERT_TRUE(enemy && squad);
    struct Case {
        const char* what;
        void (*setup)(StateMonster* m, BaseEntity* enemy, TestSquad* squad, StateMonster* other);
        int expected;
    };
    // Each setup raises just the conditions of its own case, on top of the reset in the loop
    // below. Where two rules apply at once, the expected state shows which one is asked first.
    const Case cases[] = {
        {"danger sound", [](StateMonster* m, BaseEntity*, TestSquad*, StateMonster*) { Hear(m, {3, 0, 0}, 4); }, 44},
        {"danger flag with a noise best", [](StateMonster* m, BaseEntity*, TestSquad*, StateMonster*) {
             Hear(m, {3, 0, 0}, 1);
             // The flag says danger but the best sound is a noise, and the result is 18 instead of
             // 44: the flag alone does not lead to cover.
             m->m_flagsD |= MonsterFlagD::kHeardDanger;
         }, 18},
        {"enemy in fatality beats reach", [](StateMonster* m, BaseEntity* e, TestSquad*, StateMonster*) {
             m->m_enemy = e->GetHandle();
             // Attack reach without the fatality flag gives 23 in a later case, so 16 here shows
             // that the fatality rule comes before it.
             m->m_flagsC |= MonsterFlagC::kEnemyInFatality | MonsterFlagC::kInAttackReach;
         }, 16},
        {"ambush", [](StateMonster* m, BaseEntity*, TestSquad*, StateMonster*) {
             m->m_ambush = true;
             // The same noise without the ambush gives 18 further down, so the ambush rule must be
             // asked before the one for sounds.
             Hear(m, {3, 0, 0}, 1);
         }, 16},
        {"reach", [](StateMonster* m, BaseEntity* e, TestSquad*, StateMonster*) {
             m->m_enemy = e->GetHandle();
             m->m_flagsC |= MonsterFlagC::kInAttackReach | MonsterFlagC::kEnemySeen;
         }, 23},
        {"unseen, failed within 5", [](StateMonster* m, BaseEntity* e, TestSquad*, StateMonster*) {
             m->m_enemy = e->GetHandle();
             // The failed position lies 4 from the enemy's last known one, inside the limit of 5.
             // The case with an offset of 6 falls outside, and since nothing is remembered there
             // it ends in 1.
             m->m_failedTargets.Add(m->m_enemyLastKnownPos + Vec3{4, 0, 0}, e);
         }, 21},
        {"seen, failed within 5", [](StateMonster* m, BaseEntity* e, TestSquad*, StateMonster*) {
             m->m_enemy = e->GetHandle();
             m->m_flagsC |= MonsterFlagC::kEnemySeen;
             m->m_failedTargets.Add(m->m_enemyLastKnownPos, e);
         }, 17},
        {"unseen, failed 6 away, no memory", [](StateMonster* m, BaseEntity* e, TestSquad*, StateMonster*) {
             m->m_enemy = e->GetHandle();
             m->m_failedTargets.Add(m->m_enemyLastKnownPos + Vec3{6, 0, 0}, e);
         }, 1},
        {"sound outside a squad", [](StateMonster* m, BaseEntity*, TestSquad*, StateMonster*) {
             Hear(m, {3, 0, 0}, 1);
         }, 18},
        {"sound, nearest member, slot 5 free", [](StateMonster* m, BaseEntity*, TestSquad* sq, StateMonster* o) {
             // The monster stands at the origin and the other member at x 20, so a sound at x 3 is
             // 3 from one and 17 from the other. Being nearest, with slot 5 free, it goes to
             // investigate.
             sq->AddMember(m);
             sq->AddMember(o);
             Hear(m, {3, 0, 0}, 1);
         }, 18},
        {"sound, another member nearer", [](StateMonster* m, BaseEntity*, TestSquad* sq, StateMonster* o) {
             sq->AddMember(m);
             sq->AddMember(o);
             // With the sound at x 18 the distances turn round: 18 for this monster, 2 for the
             // other. It only faces the sound then.
             Hear(m, {18, 0, 0}, 1);
         }, 19},
        {"sound, slot 5 held", [](StateMonster* m, BaseEntity*, TestSquad* sq, StateMonster* o) {
             sq->AddMember(m);
             sq->AddMember(o);
             // The bit is set by hand, as if another member held slot 5. The monster is still the
             // nearest, at 3 against 17, so the change from 18 to 19 is due to the slot alone.
             sq->entries[0].mask |= 1u << 5;
             Hear(m, {3, 0, 0}, 1);
         }, 19},
        {"a remembered target", [](StateMonster* m, BaseEntity* e, TestSquad*, StateMonster*) {
             m->m_targetMemory.Remember({5, 0, 5}, e, true, false);
         }, 16},
        {"nothing", [](StateMonster*, BaseEntity*, TestSquad*, StateMonster*) {}, 1},
    };
    for (const Case& c : cases) {
        // All cases share one monster and one squad, so everything a setup or the choice itself
        // may have changed is put back here. The choice can claim slot 5, which is why both
        // m_squadSlot and the squad's mask are cleared; a bit left over would turn a later 18 into
        // 19.
        m->m_flagsB = 0;
        m->m_flagsC = 0;
        m->m_flagsD = 0;
        m->m_ambush = false;
        m->m_enemy = kNoEntity;
        m->m_enemyLastKnownPos = enemy->GetPos();
        m->m_bestSound = Stimulus{};
        m->m_failedTargets = FailedTargetMemory{};
        m->m_targetMemory = TargetMemory{};
        m->m_squadSlot = -1;
        squad->members.clear();
        squad->entries[0].mask = 0;
        m->m_squad = other->m_squad = kNoEntity;
        c.setup(m, enemy, squad, other);
        EXPECT_EQ(m->SelectCombatState(), c.expected) << c.what;
        // Inside a squad, choosing 18 also claims the slot: SelectCombatState is not a pure query,
        // and calling it twice is not the same as calling it once.
        if (c.expected == 18 && m->m_squad != kNoEntity) {
            EXPECT_EQ(m->m_squadSlot, 5) << c.what;
        }
    }
}

TEST_F(MonsterStatesTest, IdleGoesToThePatrolOrToCombatOrStands) {
    StateMonster* m = Make();
    BaseEntity* wp = Named("tag", "wp1", {0, 0, -5});
    ASSERT_TRUE(m && wp);
    EXPECT_EQ(m->SelectIdleState(), 1);
    Enter(m, 1);
    Run(m);
    EXPECT_EQ(StateOf(m), 1);
    EXPECT_EQ(m->m_goal.kind, MoveOrderKind::kNone);
    EXPECT_EQ(m->GetCurrentActivity(), kAggressiveIdle);

    // The target is set while state 1 is already running, so the next Run also proves that
    // standing idle keeps looking for a patrol.
    m->m_patrolTarget = wp->GetHandle();
    EXPECT_EQ(m->SelectIdleState(), 39);
    Run(m);
    EXPECT_EQ(StateOf(m), 39);

    // Without this the patrol would take the monster out of idle again, and the sound below would
    // prove nothing.
    m->m_patrolTarget = kNoEntity;
    Enter(m, 1);
    Hear(m, {3, 0, 0}, 1);
    Run(m);
    EXPECT_NE(StateOf(m), 1);  // through 16 to the sound
}

// --- The hub.

TEST_F(MonsterStatesTest, CombatTurnsTowardTheEnemyUnlessInAmbushAndGoesIdleWhenTheMemoryEmpties) {
    StateMonster* m = Make();
    ASSERT_NE(m, nullptr);
    BaseEntity* enemy = Enemy(m, {0, 0, 10});  // behind: the monster faces -z
    ASSERT_NE(enemy, nullptr);
    // A remembered target keeps the hub from going idle; it is taken away again in the last part
    // of the test.
    m->m_targetMemory.Remember(enemy->GetPos(), enemy, true, false);

    m->m_ambush = true;
    m->m_flagsB |= MonsterFlagB::kNewEnemy;
    Enter(m, 16);
    Run(m);
    EXPECT_EQ(StateOf(m), 16);
    EXPECT_EQ(StageOf(m), 2);
    EXPECT_EQ(m->GetCurrentActivity(), kAggressiveIdle);
    EXPECT_FALSE(m->m_flagsB & MonsterFlagB::kNewEnemy);

    m->m_ambush = false;
    Enter(m, 16);
    Run(m);
    EXPECT_EQ(StageOf(m), 1);
    const int turning = m->GetCurrentActivity();
    // The enemy is exactly behind, half a turn away, where rounding can tip the sign of the angle.
    // Either direction is therefore accepted.
    EXPECT_TRUE(turning == MonsterActivity::kRotBackLeft || turning == MonsterActivity::kRotBackRight) << turning;

    // The memory empties: ReturnToIdleState with the monster as activator,
    // then the idle stand.
    Wire(m->m_returnToIdleEvent, "Back");
    // Both the memory and the current enemy are emptied, so the hub has no target left from either
    // source.
    m->m_targetMemory = TargetMemory{};
    m->m_enemy = kNoEntity;
    Run(m);
    EXPECT_EQ(Fired("Back"), std::vector<EntityHandle>{m->GetHandle()});
    EXPECT_EQ(StateOf(m), 1);
}

// --- Closing in and seeking.

TEST_F(MonsterStatesTest, ApproachAndSeekRecordWhatTheirMoveOrdersFound) {
    StateMonster* m = Make();
    ASSERT_NE(m, nullptr);
    BaseEntity* enemy = Enemy(m, {0, 0, -4});
    ASSERT_NE(enemy, nullptr);
    m->m_targetMemory.Remember(enemy->GetPos(), enemy, true, false);

    // 17: out of reach, it pursues; within 5 the enemy is faced at 0.8.
    m->m_distToAttack = 2.0f;
    // With an attack distance of 2 and the enemy at 4, the monster is out of reach and must move,
    // yet it is already within the 5 at which it begins to face the enemy.
    m->m_distToEnemy2d = 4.0f;
    m->m_flagsC |= MonsterFlagC::kEnemySeen;
    Enter(m, 17);
    Run(m);
    EXPECT_EQ(m->m_goal.kind, MoveOrderKind::kEnemy);
    EXPECT_EQ(StageOf(m), 2);
    // The first Run gave the move order and stopped in stage 2; the facing target is added by the
    // update that follows.
    Run(m);
    ASSERT_EQ(m->m_facingTargets.Count(), 1u);
    EXPECT_FLOAT_EQ(m->m_facingTargets.At(0).weight, 0.8f);
    // Reached while unseen: investigated.
    m->m_flagsC &= static_cast<uint8_t>(~MonsterFlagC::kEnemySeen);
    m->m_flagsB |= MonsterFlagB::kGoalReached;
    Run(m);
    EXPECT_EQ(StateOf(m), 16);
    EXPECT_TRUE(m->m_targetMemory.At(0).investigated);

    // 21: a failed move keeps the position 5 s.
    m->m_flagsB = 0;
    // Clears the mark left by state 17, so that the later check after state 21 reaches its goal
    // cannot pass on an old value.
    m->m_targetMemory.At(0).investigated = 0;
    Enter(m, 21);
    Run(m);
    EXPECT_EQ(m->m_goal.kind, MoveOrderKind::kEnemy);
    // Movement does not run in these tests, so the outcome of an order is given by raising the
    // flag that the state looks at.
    m->m_flagsB |= MonsterFlagB::kMoveFailed;
    Run(m);
    EXPECT_TRUE(m->m_failedTargets.Contains(enemy, enemy->GetPos()));
    // The hub's choice sends the unseen monster straight back to seek.
    EXPECT_EQ(StateOf(m), 21);
    // 5.1 seconds is just past the lifetime of 5, after which the same query must no longer find
    // the position.
    Advance(5.1f);
    EXPECT_FALSE(m->m_failedTargets.Contains(enemy, enemy->GetPos()));

    // 21 reached: investigated; 21 with the enemy seen returns at once.
    m->m_flagsB = 0;
    Enter(m, 21);
    Run(m);
    m->m_flagsB |= MonsterFlagB::kGoalReached;
    Run(m);
    EXPECT_TRUE(m->m_targetMemory.At(0).investigated);
    m->m_flagsB = 0;
    m->m_flagsC |= MonsterFlagC::kEnemySeen;
    Enter(m, 21);
    Run(m);
    EXPECT_NE(StateOf(m), 21);
}

// --- Sounds.

TEST_F(MonsterStatesTest, InvestigatingASoundEndsFacingItWhenCloseOrWhenTheMoveFailedNearIt) {
    StateMonster* m = Make();
    ASSERT_NE(m, nullptr);
    // Within 4 and in sight: straight to 19.
    Hear(m, {0, 1, -3}, 1);
    // The sound is at (0, 1, -3), about 3.2 away and straight ahead, so no move is needed.
    Enter(m, 18);
    Run(m);
    EXPECT_EQ(StateOf(m), 19);

    // Far: go to the sound, arriving within 3.
    Hear(m, {0, 0, -20}, 1);
    Enter(m, 18);
    Run(m);
    EXPECT_EQ(StateOf(m), 18);
    EXPECT_EQ(m->m_goal.kind, MoveOrderKind::kPosition);
    EXPECT_FLOAT_EQ(m->m_goal.distance1, 3.0f);
    // A failed goal 2.9 off on each axis: 19.
    m->m_goal.point = Vec3{2.9f, 2.9f, -17.1f};
    // The goal misses the sound by 2.9 on each of three axes, about 5.0 in a straight line, and is
    // still accepted. The next part misses by 4 on one axis and is not. Nearness is judged per
    // axis here, not by distance.
    m->m_flagsB |= MonsterFlagB::kMoveFailed;
    Run(m);
    EXPECT_EQ(StateOf(m), 19);

    // A failed goal 4 off on one axis waits, until an enemy is seen.
    m->m_flagsB = 0;
    Enter(m, 18);
    Run(m);
    m->m_goal.point = Vec3{4.0f, 0.0f, -20.0f};
    m->m_flagsB |= MonsterFlagB::kMoveFailed;
    // Several updates, to show that the state really waits and does not merely leave one update
    // late.
    for (int i = 0; i < 3; ++i) Run(m);
    EXPECT_EQ(StateOf(m), 18);
    Enemy(m, {0, 0, -8});
    m->m_flagsC |= MonsterFlagC::kEnemySeen;
    Run(m);
    EXPECT_NE(StateOf(m), 18);
}

TEST_F(MonsterStatesTest, FacingTheBestSoundTurnsBeyondTenDegreesForOneAndAHalfSeconds) {
    StateMonster* m = Make();
    ASSERT_NE(m, nullptr);
    Hear(m, {10, 0, 0}, 1);  // 90 degrees to the right
    Enter(m, 19);
    const float start = GameClock::gameTime;
    Run(m);
    EXPECT_FLOAT_EQ(m->m_stateTimer, start + 1.5f);
    EXPECT_EQ(m->GetCurrentActivity(), MonsterActivity::kRotLeft);  // own yaw minus the sound's: negative
    // Nearly ahead: the idle activity.
    Hear(m, {0.5f, 0, -10}, 1);
    // The saved position is moved together with the sound, so both point the same way whichever of
    // them is faced. At 0.5 across and 10 ahead the angle is about 2.9 degrees, under the ten that
    // would start a turn.
    m->m_savePosition = Vec3{0.5f, 0, -10};
    Run(m);
    EXPECT_EQ(m->GetCurrentActivity(), kAggressiveIdle);
    EXPECT_EQ(StateOf(m), 19);
    Advance(1.5f);
    // With the noise flag still up, the hub would choose a sound state again and the monster could
    // land back in 19.
    m->m_flagsC &= static_cast<uint8_t>(~MonsterFlagC::kHeardNoise);
    Run(m);
    EXPECT_NE(StateOf(m), 19);
}

// --- Fleeing, played reactions.

TEST_F(MonsterStatesTest, FleeingWithoutAWanderRouteReturnsToCombatAtTheNextUpdate) {
    StateMonster* m = Make();
    ASSERT_NE(m, nullptr);
    Enemy(m, {0, 0, -5});
    Enter(m, 22);
    m->m_flagsB |= MonsterFlagB::kNewEnemy;
    Run(m);
    EXPECT_EQ(StageOf(m), 1);
    // No world graph exists in this fixture, so the wander fails. The state hands over to 16 but
    // 16 does not run within the same call, which gives the thread one update between a failed
    // flight and the next choice.
    Run(m);
    EXPECT_EQ(StateOf(m), 16);
    EXPECT_EQ(StageOf(m), 0);
    // 16 has not run: it would have cleared NewEnemy.
    EXPECT_TRUE(m->m_flagsB & MonsterFlagB::kNewEnemy);
}

TEST_F(MonsterStatesTest, PainAndThreatPlayOnceAndReturnToCombatAtTheirLastFrame) {
    StateMonster* m = Make();
    ASSERT_NE(m, nullptr);
    // States 26 and 33 behave alike apart from the activity they play, so one loop covers both.
    for (auto [state, activity] : {std::pair{26, kPain}, std::pair{33, kThreat}}) {
        Enter(m, state);
        Run(m);
        EXPECT_EQ(m->GetCurrentActivity(), activity);
        Run(m);
        EXPECT_EQ(StateOf(m), state);
        // Animations do not advance here; the test raises the last frame flag in their place.
        m->m_lastFrame = true;
        Run(m);
        EXPECT_NE(StateOf(m), state);
        // Left set, the flag would end the next state of the loop before its check that it keeps
        // playing.
        m->m_lastFrame = false;
    }
}

TEST_F(MonsterStatesTest, EvadePlaysTheActivityOfTheHitsSide) {
    struct Case {
        const char* def;
        Vec3 direction;
        int expected;
    };
    // The monster faces -z, so a direction with z 1 counts as the back. monster_model has no back
    // evade, and the sign of the small x of 0.1 then picks the side. back_model plays its back
    // evade for the same direction, and for a side hit falls to the plain evade, which it does not
    // have.
    const Case cases[] = {
        {"smonster", {0, 0, -1}, kEvade},         {"smonster", {1, 0, 0}, kEvadeRight},
        {"smonster", {-1, 0, 0}, kEvadeLeft},     {"smonster", {0.1f, 0, 1}, kEvadeRight},
        {"smonster", {-0.1f, 0, 1}, kEvadeLeft},  {"back_evader", {0.1f, 0, 1}, kEvadeBack},
        {"back_evader", {1, 0, 0}, kEvade},  // no side activity: EVADE (absent: none plays)
    };
    int n = 0;
    for (const Case& c : cases) {
        // A new monster for each case, since the model comes from the definition and the turn or
        // activity of the last case must not carry over.
        const std::string name = "e" + std::to_string(n++);
        StateMonster* m = Make(name.c_str(), c.def);
        ASSERT_NE(m, nullptr);
        m->m_lastDamageDir = c.direction;
        Enter(m, 31);
        Run(m);
        // The expected entry names the activity that is asked for. This model has no sequence for
        // it, so what can be observed is that nothing plays.
        if (std::string(c.def) == "back_evader" && c.expected == kEvade)
            EXPECT_EQ(m->GetCurrentActivity(), kActivityNone);
        else
            EXPECT_EQ(m->GetCurrentActivity(), c.expected) << c.direction.x << " " << c.direction.z;
        m->m_lastFrame = true;
        Run(m);
        EXPECT_EQ(StateOf(m), 1) << "through 16, nothing remembered";
    }
}

TEST_F(MonsterStatesTest, AThrownMonsterThatLeavesTheGroundDiesOfAFall) {
    StateMonster* m = Make();
    ASSERT_NE(m, nullptr);
    m->m_castedAwayDir = Vec3{0, 0, -1};  // ahead
    Enter(m, 34);
    Run(m);
    EXPECT_EQ(m->GetCurrentActivity(), MonsterActivity::kCastedAwayFront);
    // Losing the ground is what kills: the flag is dropped by hand after the throw has started,
    // and the next update must deal the damage.
    m->m_flagsB &= static_cast<uint8_t>(~MonsterFlagB::kOnGround);
    Run(m);
    EXPECT_TRUE(m->IsDead());
    EXPECT_EQ(m->deathType, DamageType::kFall | DamageType::kNeverGib);
    // 80 is the full health in the definition, so the fall takes everything in one blow.
    EXPECT_FLOAT_EQ(m->deathAmount, 80.0f);

    // From behind: faced away from the throw, CASTED_AWAY_BACK; it stays
    // on the ground and returns at the last frame.
    StateMonster* b = Make("b");
    ASSERT_NE(b, nullptr);
    // The throw goes toward +z while the monster faces -z. It must still face -z afterwards,
    // opposite to the throw, and play 129 instead of the front activity.
    b->m_castedAwayDir = Vec3{0, 0, 1};
    Enter(b, 34);
    Run(b);
    EXPECT_EQ(b->GetCurrentActivity(), 129);
    EXPECT_NEAR(b->GetDirection().z, -1.0f, 1e-4f);
    b->m_lastFrame = true;
    Run(b);
    EXPECT_FALSE(b->IsDead());
    EXPECT_NE(StateOf(b), 34);
}

TEST_F(MonsterStatesTest, ConvulsionEndsTwoSecondsAfterItsActivity) {
    StateMonster* m = Make();
    ASSERT_NE(m, nullptr);
    // The activity is started before the state is entered; its last frame is what starts the two
    // seconds.
    m->PlayActivity(kPain, false);
    Enter(m, 75);
    Run(m);
    Run(m);
    EXPECT_EQ(StageOf(m), 1);
    m->m_lastFrame = true;
    // Taken before the Run that sees the last frame, so the timer is compared with the moment the
    // activity ended and not with the moment the state began.
    const float end = GameClock::gameTime + 2.0f;
    Run(m);
    EXPECT_FLOAT_EQ(m->m_stateTimer, end);
    Advance(1.9f);
    Run(m);
    EXPECT_EQ(StateOf(m), 75);
    // 1.9 and 0.15 make 2.05 seconds, just past the end; the check at 1.9 showed that it does not
    // leave early.
    Advance(0.15f);
    Run(m);
    EXPECT_NE(StateOf(m), 75);
}

// --- The corpse.

TEST_F(MonsterStatesTest, AVisibleCorpseWaitsAndAnUnseenOneFadesOutInASecond) {
    StateMonster* m = Make("corpse", "lasting");
    ASSERT_NE(m, nullptr);
    ASSERT_NE(m->GetRenderInstance(), nullptr);
    // The flag is set directly, without damage, so the test enters the corpse state in a known
    // condition.
    m->SetFlag(EntityFlags::kDead, true);
    RenderLog::Get().drawn = true;
    Enter(m, 28);
    Run(m);
    EXPECT_FLOAT_EQ(m->m_stateTimer, GameClock::gameTime + 3.0f);
    // Seen: the timer restarts at every update.
    for (int i = 0; i < 5; ++i) {
        Advance(1.0f);
        Run(m);
        EXPECT_FLOAT_EQ(m->m_stateTimer, GameClock::gameTime + 3.0f);
    }
    EXPECT_TRUE(RenderLog::Get().pins.empty());
    RenderLog::Get().drawn = false;
    // The wait counts from the last update at which the corpse was drawn. 2.9 seconds later it
    // must still hold, and with 0.11 more it reaches 3.01 and passes the 3 of the definition.
    Advance(2.9f);
    Run(m);
    EXPECT_TRUE(RenderLog::Get().pins.empty());
    Advance(0.11f);
    Run(m);  // 3 s unseen: the fade is next
    Run(m);
    ASSERT_EQ(RenderLog::Get().pins.size(), 1u);
    EXPECT_EQ(RenderLog::Get().pins[0], (std::pair<int, uint32_t>{13, 1u}));
    // Setting the pin must also show in the instance's own mask, not just in the call to the hook.
    EXPECT_EQ(m->GetRenderInstance()->pinMask & rend::PinMask(13), rend::PinMask(13));
    ASSERT_FALSE(RenderLog::Get().params.empty());
    EXPECT_EQ(RenderLog::Get().params.back(), (std::pair<int, float>{1, -0.1f}));
    // The fade parameter starts at -0.1 and stands at 0.5 half a second later. Another 0.6 brings
    // the fade to 1.1 seconds, beyond its one second, and the corpse is removed.
    Advance(0.5f);
    Run(m);
    EXPECT_EQ(RenderLog::Get().params.back().first, 1);
    EXPECT_NEAR(RenderLog::Get().params.back().second, 0.5f, 1e-4f);
    EXPECT_FALSE(m->IsRemoved());
    Advance(0.6f);
    Run(m);
    EXPECT_TRUE(m->IsRemoved());
}

TEST_F(MonsterStatesTest, ACorpseThatNeedsNoDissolveStaysAndForcedDissolvingStartsAfterASecond) {
    StateMonster* kept = Make("kept");
    ASSERT_NE(kept, nullptr);
    kept->SetFlag(EntityFlags::kDead, true);
    kept->m_notNeedDissolve = true;
    Enter(kept, 28);
    // The log starts with drawn false, so the corpse is unseen for all 20 seconds and being looked
    // at cannot be what keeps it.
    for (int i = 0; i < 20; ++i) {
        Advance(1.0f);
        Run(kept);
    }
    EXPECT_FALSE(kept->IsRemoved());
    EXPECT_TRUE(RenderLog::Get().pins.empty());

    // Game logic may exist already. It is created here only if there is none, and destroyed at the
    // end only in that case, so that a shared one survives the test.
    const bool own = GetGameLogic() == nullptr;
    GameLogic* logic = own ? CreateGameLogic() : GetGameLogic();
    ASSERT_NE(logic, nullptr);
    logic->forcedDissolving = true;
    StateMonster* forced = Make("forced");
    ASSERT_NE(forced, nullptr);
    forced->SetFlag(EntityFlags::kDead, true);
    forced->SetFlag(EntityFlags::kUsable, true);
    RenderLog::Get().drawn = true;  // seen or not, it goes
    Enter(forced, 28);
    Run(forced);
    EXPECT_FALSE(forced->HasFlag(EntityFlags::kUsable));
    // The forced wait is one second: at 0.9 nothing has begun, and at 1.05 it is over. The first
    // Run after that ends the wait and the second one starts the fade, hence two calls.
    Advance(0.9f);
    Run(forced);
    EXPECT_TRUE(RenderLog::Get().pins.empty());
    Advance(0.15f);
    Run(forced);
    Run(forced);
    EXPECT_EQ(RenderLog::Get().pins.size(), 1u);
    // Cleared before the last part, so that the removal of the monster without a model cannot be
    // credited to forced dissolving.
    logic->forcedDissolving = false;
    if (own) DestroyGameLogic();

    // Without a model: removed at once.
    StateMonster* bare = Make("bare", "faceless");
    ASSERT_NE(bare, nullptr);
    bare->SetFlag(EntityFlags::kDead, true);
    Enter(bare, 28);
    Run(bare);
    EXPECT_TRUE(bare->IsRemoved());
}

TEST_F(MonsterStatesTest, AnAlienDissolveSkipsTheWaitWithItsSound) {
    StateMonster* m = Make();
    ASSERT_NE(m, nullptr);
    m->SetFlag(EntityFlags::kDead, true);
    RenderLog::Get().drawn = true;
    Enter(m, 28);
    Run(m);
    // The corpse is being drawn, which would restart the ordinary wait at each update. Jumping to
    // stage 4 shows that the flag goes round the wait altogether.
    m->m_flagsD |= MonsterFlagD::kAlienDissolve;
    m->SetFlag(EntityFlags::kUsable, false);
    Run(m);
    EXPECT_EQ(StageOf(m), 4);
    Run(m);
    EXPECT_EQ(RenderLog::Get().pins.size(), 1u);
}

// --- Patrols and scripted orders.

TEST_F(MonsterStatesTest, APatrolWalksTheNumberedPointsInOrderAndALonePointEndsIt) {
    StateMonster* m = Make();
    ASSERT_NE(m, nullptr);
    BaseEntity* wp[3];
    for (int i = 0; i < 3; ++i) {
        const std::string name = "wp" + std::to_string(i + 1);
        // The points stand at x 0, 5 and 10. The monster is given just the first one; it has to
        // find the others by the number at the end of the name.
        wp[i] = Named("tag", name.c_str(), {static_cast<float>(5 * i), 0, -5});
        ASSERT_NE(wp[i], nullptr);
    }
    m->m_patrolTarget = wp[0]->GetHandle();
    Enter(m, 39);
    std::vector<EntityHandle> visited;
    // Three points and four legs: the fourth must lead back to the first, which shows that the
    // patrol wraps round.
    for (int leg = 0; leg < 4; ++leg) {
        Run(m);  // the order to the point
        EXPECT_EQ(m->m_goal.kind, MoveOrderKind::kEntity);
        EXPECT_EQ(m->m_goal.activity, MonsterActivity::kWalk);
        visited.push_back(m->m_goal.target);
        m->m_flagsB |= MonsterFlagB::kGoalReached;
        Run(m);
        // The reached flag has to go before the next leg, or the new order would count as
        // completed at once.
        m->m_flagsB = 0;
        EXPECT_EQ(m->m_goal.kind, MoveOrderKind::kNone);
        Run(m);  // facing: the points face the default way, so IDLE plays
        EXPECT_EQ(m->GetCurrentActivity(), kActivityIdle);
        // The stand at a point lasts until its activity ends, and this update is the one that
        // picks the next point.
        m->m_lastFrame = true;
        Run(m);
        m->m_lastFrame = false;
    }
    const std::vector<EntityHandle> expected{wp[0]->GetHandle(), wp[1]->GetHandle(), wp[2]->GetHandle(),
                                             wp[0]->GetHandle()};
    EXPECT_EQ(visited, expected);

    // A lone point: OnGoalReached with it, the patrol cleared, idle.
    StateMonster* lone = Make("lone");
    BaseEntity* post = Named("tag", "post", {0, 0, -5});
    ASSERT_TRUE(lone && post);
    Wire(lone->m_goalReachedEvent, "Reached");
    lone->m_patrolTarget = post->GetHandle();
    Enter(lone, 39);
    Run(lone);
    lone->m_flagsB |= MonsterFlagB::kGoalReached;
    Run(lone);
    lone->m_flagsB = 0;
    Run(lone);
    lone->m_lastFrame = true;
    Run(lone);
    // The activator is the point that was reached, not the monster, unlike the event for returning
    // to idle.
    EXPECT_EQ(Fired("Reached"), std::vector<EntityHandle>{post->GetHandle()});
    EXPECT_EQ(lone->m_patrolTarget, kNoEntity);
    EXPECT_EQ(StateOf(lone), 1);

    // A failed move ends the patrol for good.
    lone->m_patrolTarget = post->GetHandle();
    Enter(lone, 39);
    Run(lone);
    lone->m_flagsB |= MonsterFlagB::kMoveFailed;
    Run(lone);
    EXPECT_EQ(StateOf(lone), 1);
    EXPECT_EQ(lone->m_patrolTarget, kNoEntity);
    // One more update, to show that idle does not pick the patrol up again: the target was cleared
    // along with the failure.
    Run(lone);
    EXPECT_EQ(StateOf(lone), 1);
}

TEST_F(MonsterStatesTest, RoamWandersSevenUnitsOrGoesToAPointSevenFromTheCentre) {
    StateMonster* m = Make();
    ASSERT_NE(m, nullptr);
    BaseEntity* enemy = Named("tag", "gone", {20, 0, 0});
    ASSERT_NE(enemy, nullptr);
    // The remembered position is the centre of the roam; the monster itself stands 20 away at the
    // origin.
    m->m_targetMemory.Remember({20, 0, 0}, enemy, true, false);
    // Without a world graph the wander fails: a point 7 from the centre.
    Enter(m, 30);
    Run(m);
    EXPECT_EQ(StageOf(m), 2);
    Run(m);
    EXPECT_EQ(m->m_goal.kind, MoveOrderKind::kPosition);
    EXPECT_EQ(m->m_goal.activity, MonsterActivity::kWalk);
    const Vec3 d = m->m_goal.point - Vec3{20, 0, 0};
    // The direction is random, so the distance in the plane is checked instead of the point: for
    // example (27, 0, 0) and (20, 0, 7) would both do.
    EXPECT_NEAR(std::sqrt(d.x * d.x + d.z * d.z), 7.0f, 1e-3f);
    EXPECT_FLOAT_EQ(m->m_goal.point.y, 0.0f);
    EXPECT_FLOAT_EQ(m->m_goal.distance1, 4.0f * m->GetHullRadius());
    m->m_flagsB |= MonsterFlagB::kGoalReached;
    Run(m);
    m->m_flagsB = 0;
    EXPECT_EQ(m->m_goal.kind, MoveOrderKind::kNone);
    // A sound breaks the roam.
    Hear(m, {3, 0, 0}, 1);
    Run(m);
    EXPECT_NE(StateOf(m), 30);
}

TEST_F(MonsterStatesTest, AScriptedRunEndsOnReachOrFailureAndWaitsWhileLocked) {
    StateMonster* m = Make();
    BaseEntity* goal = Named("tag", "goal", {0, 0, -10});
    ASSERT_TRUE(m && goal);
    Wire(m->m_goalReachedEvent, "Arrived");
    ASSERT_TRUE(m->ScriptRunTo("goal", nullptr, nullptr, true));
    EXPECT_TRUE(m->IsScripted());
    // Locked: a hit does not end it.
    m->m_flagsB |= MonsterFlagB::kTookDamage;
    Run(m);
    EXPECT_EQ(StateOf(m), 32);
    // A plain assignment, which drops the hit flag as it raises the reached one, so the event
    // below can come only from the arrival.
    m->m_flagsB = MonsterFlagB::kGoalReached;
    Run(m);
    EXPECT_FALSE(m->IsScripted());
    EXPECT_EQ(Fired("Arrived"), std::vector<EntityHandle>{goal->GetHandle()});
    EXPECT_NE(StateOf(m), 32);

    // Unlocked: a hit ends it without OnGoalReached.
    m->m_flagsB = 0;
    ASSERT_TRUE(m->ScriptRunTo("goal", nullptr, nullptr, false));
    Run(m);
    EXPECT_EQ(StateOf(m), 32);
    m->m_flagsB |= MonsterFlagB::kTookDamage;
    Run(m);
    EXPECT_NE(StateOf(m), 32);
    // The event from the first run is still in the queue, so a count of one means that the
    // interrupted run added none.
    EXPECT_EQ(Fired("Arrived").size(), 1u);
    // A failed move ends even a locked run.
    m->m_flagsB = 0;
    ASSERT_TRUE(m->ScriptRunTo("goal", nullptr, nullptr, true));
    // The failure is raised before the first update, so the run must notice it even with the
    // script lock on.
    m->m_flagsB |= MonsterFlagB::kMoveFailed;
    Run(m);
    EXPECT_FALSE(m->IsScripted());
    EXPECT_NE(StateOf(m), 32);
}

TEST_F(MonsterStatesTest, APlayedActivityClearsTheScriptLockWhenItEnds) {
    StateMonster* m = Make();
    ASSERT_NE(m, nullptr);
    Enter(m, 57);
    m->PlayActivity(kThreat, false);
    // The lock is set by hand because Make cleared it; the state is expected to lift it at the
    // last frame and not before.
    m->m_flagsA |= MonsterFlagA::kScripted;
    Run(m);
    EXPECT_EQ(StateOf(m), 57);
    EXPECT_TRUE(m->IsScripted());
    m->m_lastFrame = true;
    Run(m);
    EXPECT_FALSE(m->IsScripted());
    EXPECT_NE(StateOf(m), 57);
}

TEST_F(MonsterStatesTest, SwarmIsolationLeavesTheSquadAsADeathAndJoinsGroup31) {
    StateMonster* m = Make();
    auto* squad = static_cast<TestSquad*>(Named("squad", "sq", {}));
    ASSERT_TRUE(m && squad);
    ASSERT_TRUE(squad->AddMember(m));
    m->m_swarmIsolateFullTime = 7.0f;
    Enter(m, 74);
    Run(m);
    EXPECT_EQ(m->GetCurrentActivity(), kSwarmIsolate);
    EXPECT_TRUE(m->m_flagsC & MonsterFlagC::kSwarmIsolated);
    EXPECT_EQ(m->m_squad, kNoEntity);
    EXPECT_TRUE(squad->members.empty());
    // The squad records whether a member left as a death. True here means that isolation counts as
    // one, although the monster is alive.
    EXPECT_EQ(squad->removals, std::vector<bool>{true});
    EXPECT_FLOAT_EQ(m->m_swarmIsolateTimer, 7.0f);
    m->m_lastFrame = true;
    Run(m);
    // The group is read after the update that saw the last frame of the isolate activity.
    EXPECT_EQ(m->GetRelationshipGroup(), 31u);
}

// --- Cover and waiting.

TEST_F(MonsterStatesTest, CoverFromADangerSoundFallsBackToAWanderThenASweepAndReturnsWithoutEither) {
    StateMonster* m = Make();
    ASSERT_NE(m, nullptr);
    Hear(m, {2, 0, 0}, 4, 10.0f);
    // No graph: no cover node, no wander; no floor: the sweep goes nowhere.
    Enter(m, 44);
    Run(m);
    EXPECT_TRUE(m->m_bestSoundLocked);
    EXPECT_EQ(StageOf(m), 1);
    // Each fallback costs an update: the first Run finds no cover, this one finds no wander route
    // and moves on to the sweep.
    Run(m);
    EXPECT_EQ(StageOf(m), 2);
    // The sweep over no floor goes nowhere: back to combat (the danger gone,
    // the hub goes idle).
    m->m_flagsD = 0;
    Run(m);
    EXPECT_EQ(StateOf(m), 1);
    EXPECT_FALSE(m->m_bestSoundLocked);

    // In stage 3 a reached goal leads to 48, a failed one back to combat.
    for (auto [flag, expected] : {std::pair{MonsterFlagB::kGoalReached, 48}, std::pair{MonsterFlagB::kMoveFailed, 1}}) {
        // Stage 3 follows a successful order, which cannot come about without a graph or a floor,
        // so the test jumps there. The danger flag is still clear from above, which lets 48 stand
        // and sends the failed case through the hub to idle.
        Enter(m, 44);
        SetStage(m, 3);
        m->m_flagsB = flag;
        Run(m);
        EXPECT_EQ(StateOf(m), expected);
    }
}

TEST_F(MonsterStatesTest, CoverFromDamageWithoutANodeReturnsAtTheNextUpdate) {
    StateMonster* m = Make();
    ASSERT_NE(m, nullptr);
    m->m_flagsB |= MonsterFlagB::kTookDamage;
    Enter(m, 43);
    // The state returns wait after handing over to 16, so the caller does not run 16 in the same
    // update and cannot loop between failed cover and the hub.
    EXPECT_EQ(Run(m), StageResult::kWait);
    EXPECT_EQ(StateOf(m), 16);
    EXPECT_EQ(StageOf(m), 0);
    // Noticing the enemy breaks it and forgets the hit.
    m->m_flagsC |= MonsterFlagC::kEnemyVisible;
    // The hit is still noted from the first part; entering again with the enemy visible must clear
    // it, or the same hit would send the monster back to cover.
    Enter(m, 43);
    Run(m);
    EXPECT_FALSE(m->m_flagsB & MonsterFlagB::kTookDamage);
}

TEST_F(MonsterStatesTest, WaitingInCoverTakesASecondAndACombatWaitHalfToOneSecond) {
    StateMonster* m = Make();
    BaseEntity* enemy = Enemy(m, {0, 0, -10});
    ASSERT_TRUE(m && enemy);
    // The memory keeps the hub from going idle, and the ambush keeps it from moving on, so 16
    // remains the current state and can be checked.
    m->m_targetMemory.Remember(enemy->GetPos(), enemy, true, false);
    m->m_ambush = true;  // keeps the hub from moving on
    Enter(m, 48);
    const float start = GameClock::gameTime;
    Run(m);
    EXPECT_FLOAT_EQ(m->m_stateTimer, start + 1.0f);
    // 0.98 is just short of the second and the further 0.03 brings it to 1.01, which narrows the
    // wait from both sides.
    Advance(0.98f);
    Run(m);
    EXPECT_EQ(StateOf(m), 48);
    Advance(0.03f);
    Run(m);
    EXPECT_EQ(StateOf(m), 16);

    // The length is random, so twenty draws are checked against the limits instead of one value.
    for (int i = 0; i < 20; ++i) {
        Enter(m, 37);
        const float now = GameClock::gameTime;
        Run(m);
        EXPECT_GE(m->m_stateTimer - now, 0.5f);
        EXPECT_LE(m->m_stateTimer - now, 1.0f);
        EXPECT_EQ(m->GetCurrentActivity(), kAggressiveIdle);
    }
    // A hit breaks the wait.
    m->m_flagsB |= MonsterFlagB::kTookDamage;
    Run(m);
    EXPECT_EQ(StateOf(m), 16);
}

TEST_F(MonsterStatesTest, ASavedMonsterResumesItsStateAtItsStage) {
    StateMonster* a = Make("a");
    BaseEntity* wp = Named("tag", "wp1", {0, 0, -5});
    ASSERT_TRUE(a && wp);
    a->m_patrolTarget = wp->GetHandle();
    Enter(a, 39);
    Run(a);
    a->m_flagsB |= MonsterFlagB::kGoalReached;
    Run(a);
    // Stage 2 is the middle of the patrol, past the walk and before the stand. A load that
    // restarted the state would show up as a different stage.
    ASSERT_EQ(StageOf(a), 2);
    SaveGame image;
    image.Begin();
    a->SaveRuntime(image);
    image.Finish();
    StateMonster* b = Make("b");
    ASSERT_NE(b, nullptr);
    ASSERT_TRUE(image.CheckHeader());
    // The second monster has not been given a state or a target, so what it has after this call
    // came out of the image.
    b->LoadRuntime(image);
    EXPECT_EQ(StateOf(b), 39);
    EXPECT_EQ(StageOf(b), 2);
    EXPECT_EQ(b->m_patrolTarget, wp->GetHandle());
    // Clears the reached flag that was up when the image was written, so that the next update acts
    // on the restored stage alone.
    b->m_flagsB = 0;
    Run(b);  // facing the point's way: IDLE, then the next point
    EXPECT_EQ(b->GetCurrentActivity(), kActivityIdle);
    EXPECT_EQ(StageOf(b), 3);
}

// --- The state thread's messages.

TEST_F(MonsterStatesTest, AnUnknownStageAndAMissingStateAreLogged) {
    StateMonster* m = Make();
    ASSERT_NE(m, nullptr);
    vk2::test::LogCapture log;
    Enter(m, 33);
    // State 33 has no stage 9. The run must fail with a message that names the stage and the
    // entity, and leave the state in the queue as it was.
    SetStage(m, 9);
    EXPECT_EQ(Run(m), StageResult::kFailed);
    EXPECT_TRUE(Logged(log, "(stage: 9) failed for entity 'm'"));
    EXPECT_EQ(StateOf(m), 33);
    EXPECT_EQ(m->m_stateThread.QueueState(60), StageResult::kFailed);
    EXPECT_TRUE(Logged(log, "Could not find state"));
}


// --- In the think loop, with the monster's own senses.

TEST_F(MonsterStatesTest, AThinkingMonsterTurnsToANoiseBehindItAndGoesBackToIdleAfterIt) {
    StateMonster* m = Make();
    BaseEntity* source = Named("tag", "noisy", {0, 0, 3});
    ASSERT_TRUE(m && source);
    // A few thoughts before the noise, so that the monster is known to be idle when it sounds.
    Think(m, 5);
    EXPECT_EQ(StateOf(m), 1);
    // The source is 3 units behind the monster and well within the radius of 20. The noise lives
    // 0.5 seconds, less than the 1.5 the monster spends facing it, so it is gone by the time the
    // hub chooses again.
    ASSERT_TRUE(StimulusList::Get()->Add(source, {0, 0, 3}, StimulusKind::kNoise, 20.0f, 0.5f, StimulusKey::kShot));
    std::vector<int> states;
    for (int i = 0; i < 150; ++i) {
        Think(m, 1);
        StimulusList::Get()->Expire(GameClock::gameTime);
        // Stores a state only when it differs from the last one, so the list shows the order of
        // the states whatever the number of thoughts spent in each.
        if (states.empty() || states.back() != StateOf(m)) states.push_back(StateOf(m));
    }
    // Idle, then facing the sound (within 4 and in sight) for 1.5 s, then
    // idle again through the empty hub.
    EXPECT_EQ(states, (std::vector<int>{19, 1})) << ::testing::PrintToString(states);
}

// --- Over a world graph: wandering, fleeing and cover.

// Rays from or to a point whose x is listed are blocked.
inline std::vector<float> g_hiddenX;
// Compares x alone, within 0.001, so nodes in a test need distinct x values to be hidden one by
// one. A blocked ray reports a single hit near its start; otherwise the callback is not called and
// the ray is free.
void HidingRays(const Vec3& from, const Vec3& to, RayHitCallback& cb, uint32_t, uint32_t) {
    for (float x : g_hiddenX)
        if (std::fabs(to.x - x) < 1e-3f || std::fabs(from.x - x) < 1e-3f) {
            RayHit hit{};
            hit.distance = 0.5f;
            hit.point = from;
            cb.Report(&hit);
            return;
        }
}

// Adds what the graph searches need: a world graph, a scripted walker and rays that the test can
// block. They are set up after the base fixture and taken down before it, so the monsters of the
// base can use them for the whole test.
class MonsterStatesGraphTest : public MonsterStatesTest {
protected:
    void SetUp() override {
        MonsterStatesTest::SetUp();
        graph = CreateWorldGraph();
        SetWorldGraphWalker(&walker);
        // The setter takes a pointer, so the hooks are static in order to outlive SetUp.
        static const TraceQueryHooks hooks{&HidingRays, nullptr, nullptr};
        SetTraceQueryHooks(&hooks);
        g_hiddenX.clear();
        // This value is shared between tests; a node left from an earlier one could change which
        // cover is picked.
        LastCoverNode() = 0;
    }
    void TearDown() override {
        g_hiddenX.clear();
        SetTraceQueryHooks(nullptr);
        // The walker is a member of the fixture, so its address must be withdrawn before the
        // fixture goes away.
        SetWorldGraphWalker(nullptr);
        DestroyWorldGraph();
        MonsterStatesTest::TearDown();
    }
    // A chain of nodes, each linked both ways to the next, for every hull.
    void Chain(const std::vector<Vec3>& positions) {
        std::vector<std::pair<int, int>> edges;
        const int count = static_cast<int>(positions.size());
        // For three nodes this gives 0 to 1, 1 to 0, 1 to 2 and 2 to 1. A single node gets no
        // link, which is how a test builds a graph with nowhere to wander.
        for (int src = 0; src < count; ++src)
            for (int dest : {src - 1, src + 1})
                if (dest >= 0 && dest < count) edges.push_back({src, dest});
        BuildTestGraph(*graph, positions, edges, false);
    }

    WorldGraph* graph = nullptr;
    ScriptedWalker walker;
};

TEST_F(MonsterStatesGraphTest, FleeingWandersAwayFromTheEnemyAgainAndAgainForFiveSeconds) {
    // The enemy stands at z 5 and the nodes run away from it along -z. A goal below -4 therefore
    // means the node at -5 or one further off.
    Chain({{0, 0, -1}, {0, 0, -5}, {0, 0, -9}, {0, 0, -13}});
    StateMonster* m = Make();
    ASSERT_NE(m, nullptr);
    Enemy(m, {0, 0, 5});
    Enter(m, 22);
    const float start = GameClock::gameTime;
    Run(m);
    EXPECT_FLOAT_EQ(m->m_stateTimer, start + 5.0f);
    Run(m);
    EXPECT_EQ(StageOf(m), 2);
    EXPECT_EQ(m->m_goal.kind, MoveOrderKind::kPosition);
    EXPECT_LT(m->m_goal.point.z, -4.0f);
    // A reached goal inside the five seconds leads back to stage 1 and a new wander, whose order
    // must clear the reached flag, or that wander would end as soon as it began.
    m->m_flagsB |= MonsterFlagB::kGoalReached;
    Run(m);
    EXPECT_EQ(StageOf(m), 1);
    Run(m);
    EXPECT_EQ(StageOf(m), 2);
    EXPECT_FALSE(m->m_flagsB & MonsterFlagB::kGoalReached);
    Advance(5.0f);
    Run(m);
    EXPECT_NE(StateOf(m), 22);
}

TEST_F(MonsterStatesGraphTest, RoamWandersSevenUnitsTowardTheRememberedTargetWalking) {
    Chain({{0, 0, -1}, {0, 0, -4}, {0, 0, -7}, {0, 0, -10}});
    StateMonster* m = Make();
    BaseEntity* enemy = Named("tag", "gone", {0, 0, -20});
    ASSERT_TRUE(m && enemy);
    m->m_targetMemory.Remember({0, 0, -20}, enemy, true, false);
    Enter(m, 30);
    Run(m);
    // Stage 3 in the first update: the wander found a route, so stage 2, which picks a point by
    // itself, is skipped.
    EXPECT_EQ(StageOf(m), 3);
    EXPECT_EQ(m->m_goal.kind, MoveOrderKind::kPosition);
    EXPECT_EQ(m->m_goal.activity, MonsterActivity::kWalk);
    EXPECT_LE(m->m_goal.point.z, -4.0f);
    EXPECT_GE(m->m_goal.point.z, -10.0f);
}

TEST_F(MonsterStatesGraphTest, CoverFromADangerSoundIsAHiddenNodeHalfToOneAndAHalfRadiiAway) {
    // From the sound at x 1 the nodes are 1, 4, 9, 13 and 17 away, and a radius of 10 allows 5 to
    // 15. That leaves x -8 and x -12, of which only -8 is hidden. The nodes at -3 and -16 are
    // hidden but too near and too far.
    Chain({{0, 0, 0}, {-3, 0, 0}, {-8, 0, 0}, {-12, 0, 0}, {-16, 0, 0}});
    g_hiddenX = {-3.0f, -8.0f, -16.0f};
    StateMonster* m = Make();
    ASSERT_NE(m, nullptr);
    Hear(m, {1, 0, 0}, 4, 10.0f);
    Enter(m, 44);
    Run(m);
    EXPECT_EQ(StageOf(m), 3);
    EXPECT_EQ(m->m_goal.kind, MoveOrderKind::kPosition);
    EXPECT_FLOAT_EQ(m->m_goal.point.x, -8.0f);
    EXPECT_EQ(m->m_goal.goalNode, 2);
    // Reached once the danger is no longer heard (else 48 sends it back).
    m->m_flagsD = 0;
    m->m_flagsB |= MonsterFlagB::kGoalReached;
    Run(m);
    EXPECT_EQ(StateOf(m), 48);

    // Hit: cover from its own spot, 0 to 15 away: the nearest hidden node.
    m->m_flagsB = MonsterFlagB::kTookDamage;
    m->m_flagsD = 0;
    // With the sound gone the distances are measured from the monster at the origin, so the node
    // at -3, too near before, is now the best.
    m->m_bestSound = Stimulus{};
    Enter(m, 43);
    Run(m);
    EXPECT_EQ(StageOf(m), 2);
    EXPECT_FLOAT_EQ(m->m_goal.point.x, -3.0f);
    // Only a node 16 away is hidden: no cover.
    g_hiddenX = {-16.0f};
    Enter(m, 43);
    Run(m);
    EXPECT_EQ(StateOf(m), 16);
}

TEST_F(MonsterStatesGraphTest, WithoutCoverOrAWanderTheDangerSweepGoesAsFarAsTheWalk) {
    Chain({{0, 0, 0}});  // one node: no cover, no wander
    StateMonster* m = Make();
    ASSERT_NE(m, nullptr);
    Hear(m, {1, 0, 0}, 4, 10.0f);
    Enter(m, 44);
    Run(m);
    // The first Run finds no cover and the second no wander route, which brings the state to the
    // sweep in stage 2.
    Run(m);
    EXPECT_EQ(StageOf(m), 2);
    Run(m);  // the walk goes all the way: 9 away from the sound's side
    EXPECT_EQ(StageOf(m), 3);
    // The sound is at x 1 with a radius of 10, and the goal at x -9 lies exactly 10 from it, on
    // the monster's side.
    EXPECT_NEAR(m->m_goal.point.x, -9.0f, 1e-4f);
    EXPECT_NEAR(m->m_goal.point.z, 0.0f, 1e-4f);

    // A walk that advances only 0.1 returns to combat.
    walker.walk = [](const Vec3&, WalkResult& r, const Vec3&) { r.travelled = 0.1f; };
    Enter(m, 44);
    // Goes straight to the sweep, since the steps before it have been covered above.
    SetStage(m, 2);
    // With the danger still flagged, the hub would choose 44 again and the check below could not
    // tell that the sweep had given up.
    m->m_flagsD = 0;
    Run(m);
    EXPECT_NE(StateOf(m), 44);
}

}  // namespace
}  // namespace vk2::ai::test
