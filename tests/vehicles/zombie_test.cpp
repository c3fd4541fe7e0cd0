// The zombies with the shipped defs: spawn, states, walking, death styles,
// respawn, counters and messages; the armed and explosive kinds.
#include <fstream>
#include <iterator>

#include "core/console/cvar_table.h"
#include "level/ragdoll.h"
#include "render/model/anim_names.h"
#include "vehicle_fixture.h"
#include "vehicles/zombie.h"
#include "world/scene.h"

namespace vk2::ai::test {
namespace {

// Runs the zombies of the game's own def file on a model built in code, and follows them from
// spawn to death and respawn. Run advances the clock and lets all entities think, StateOf reads
// the state a zombie has reached, and Hit and Mover make the damage and the killers that decide
// how it dies. Random choices are tested by drawing many times from a fixed seed and comparing the
// share. SetUp changes console variables and the camera for the whole process, and TearDown puts
// them back.
std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

int Act(const char* name) { return rend::GetActivityId(name); }
// The running state is the head of the thread's queue. An empty queue gives 0.
int StateOf(const BaseZombie* z) {
    const auto* head = z->m_stateThread.QueueHead();
    return head ? head->stateId : 0;
}

class ZombieTest : public VehicleWorldTest {
protected:
    void SetUp() override {
        VehicleWorldTest::SetUp();
        MakeZombieModel();
        const std::string text = ReadText(std::string(VK2_SOURCE_DATA_DIR) + "/gamedata/def/vehicles.lua");
        ASSERT_FALSE(text.empty());
        // The prefix keeps a Def table that is already there and creates one if it is missing, so
        // the file's text can add its entries.
        AddDefs("Def = Def or {}\n" + text);
        m_respawn = cvars::game_zombieRespawnTimer.GetFloat();
        // Two seconds keep the respawn test short. The old values of both variables are stored,
        // because they outlive the test.
        cvars::game_zombieRespawnTimer.SetFloat(2.0f);
        m_think = cvars::ai_zombieThink.GetInt();
        cvars::ai_zombieThink.SetInt(1);
        FarCamera();
    }
    void TearDown() override {
        cvars::game_zombieRespawnTimer.SetFloat(m_respawn);
        cvars::ai_zombieThink.SetInt(m_think);
        rend::GetSceneState().ownCamera.position = Vec3();
        VehicleWorldTest::TearDown();
    }
    static void FarCamera() { rend::GetSceneState().ownCamera.position = Vec3(1000, 0, 1000); }

    // The model as vehicledata writes it: its bone names, skins, clips
    // (WALK travels 1.2 units a cycle on "mover") and the ragdoll's boxes.
    void MakeZombieModel() {
        static const char* const kBones[] = {"root", "body", "mover", "chest", "Head",
                                             "arm_l", "arm_r", "leg_l", "leg_r", "Fire_01"};
        // Every entry is the index of the parent in kBones. Fire_01 hangs on index 6, arm_r, and
        // the head on the chest, which puts it 0.75 + 0.5 = 1.25 above the root.
        const int parents[] = {-1, 0, 0, 1, 3, 3, 3, 1, 1, 6};
        std::vector<BoneShape> bones(10);
        for (int i = 0; i < 10; ++i) {
            bones[i].parent = parents[i];
            if (i == 1) bones[i].position = Vec3(0, 0.75f, 0);
            if (i == 4) bones[i].position = Vec3(0, 0.5f, 0);
        }
        auto model = std::make_unique<AnimModel>("models/vehicles/zombie", bones, 2);
        for (int i = 0; i < 10; ++i)
            std::snprintf(model->model.skeleton.bones[i].name, sizeof model->model.skeleton.bones[i].name, "%s",
                          kBones[i]);
        const float box[6] = {-0.3f, 0.0f, -0.3f, 0.3f, 1.7f, 0.3f};
        std::memcpy(model->model.bounds, box, sizeof box);
        // Index 2 is "mover", the bone whose track below carries the walking. Both must name the
        // same bone, or the clips would play without moving the zombie.
        model->model.moverBone = 2;
        rend::writer::Track travel;
        travel.bone = 2;
        travel.keyType = 1;
        // The track goes 1.2 units along -z. Walk and run share it and differ in the length given
        // to the clip.
        travel.keys = {{0.0f, Vec3(0, 0, 0), Quat()}, {1.0f, Vec3(0, 0, -1.2f), Quat()}};
        model->Add({"idle", kActivityIdle, 2.0f});
        model->Add({"walk", Act("WALK"), 1.2f, {travel}});
        model->Add({"run", Act("RUN"), 0.6f, {travel}});
        model->Add({"rot_left", Act("ROT_LEFT"), 0.8f});
        model->Add({"rot_right", Act("ROT_RIGHT"), 0.8f});
        SequenceShape attack{"attack", Act("ATTACK"), 1.0f};
        // Command 13 halfway through the attack is the frame that deals the blow. The melee test
        // sends the same command by hand.
        attack.commands = {{0.5f, 13, "arm_r"}};
        model->Add(attack);
        model->Add({"stun", Act("STUN"), 1.5f});
        model->Add({"spec_attack", Act("SPEC_ATTACK"), 0.5f});
        CollisionWriter image;
        for (const char* name : {"body", "chest", "Head"}) {
            CollisionWriter::Body body;
            body.name = name;
            // The index is taken before the shape is added, so it points at the shape pushed just
            // below. Adding the shape first would shift every body by one.
            body.first = static_cast<int32_t>(image.shapes.size());
            image.bodies.push_back(body);
            image.shapes.push_back(CollisionWriter::Box(0.2f, 0.2f, 0.2f));
            image.shapes.back().material = "Flesh";
        }
        const std::vector<uint8_t> bytes = image.Build();
        rend::ModelPhysics* physics = LoadModelPhysics(bytes.data(), static_cast<uint32_t>(bytes.size()));
        ASSERT_NE(physics, nullptr);
        m_physics.push_back(physics);
        // The physics must be attached before the model is moved into the table, as the local
        // pointer is empty afterwards.
        model->model.physics = physics;
        Models()["models/vehicles/zombie"] = std::move(model);
        MakeModel({BoneShape{}}, "models/vehicles/zombie_gib");
    }

    // The position is set before PostSpawn so that it becomes the spawn point, to which a killed
    // zombie returns. A def that does not yield a zombie gives null, and the caller has to check.
    BaseZombie* SpawnZombie(const char* def = "Zombie", const Vec3& at = Vec3(0, 0, 0)) {
        BaseZombie* z = BaseZombie::Cast(m_container->SpawnEntityByDefName(def, nullptr));
        if (!z) return nullptr;
        z->SetPosition(at);
        EXPECT_TRUE(z->PostSpawn());
        return z;
    }
    // Clock, delta and frame count advance before the think, so each entity sees the new time.
    // Removed entities are deleted at every step, after which their handles no longer resolve. Any
    // positive time gives at least one step.
    void Run(float seconds, float dt = 0.05f) {
        for (float t = 0; t < seconds; t += dt) {
            GameClock::delta = dt;
            GameClock::gameTime += dt;
            ++GameClock::frameCount;
            m_container->Think(dt);
            m_container->DeleteRemovedEntities();
        }
    }
    static DamageInfo Hit(BaseEntity* attacker, uint32_t type) {
        DamageInfo info;
        info.InitWithDirection(Vec3(0, 0, -1), Vec3(0, 1, 0), 100.0f, attacker, attacker, type);
        return info;
    }
    // A moving box of the test world as the killer.
    BaseEntity* Mover(float speed) {
        BaseEntity* b = Place("box", Vec3(0, 5, 50));
        // The death choice reads the killer's speed from its body, so the velocity is set there,
        // in metres per second.
        b->GetPhysicsObject()->SetLinearVelocity(Vec3(speed, 0, 0));
        return b;
    }

    float m_respawn = 30.0f;
    int m_think = 1;
};

TEST_F(ZombieTest, TheShippedZombieSpawnsIdlesAndWalksToItsScriptedPoint) {
    // The live count is shared by all zombies, so the test compares it with the value before the
    // spawn.
    const int before = BaseZombie::LiveCount();
    BaseZombie* z = SpawnZombie();
    ASSERT_NE(z, nullptr);
    EXPECT_TRUE(Errors().empty()) << m_log.All();
    EXPECT_EQ(BaseZombie::LiveCount(), before + 1);
    EXPECT_FLOAT_EQ(z->damage, 5.0f);
    EXPECT_FALSE(z->forMovie);
    EXPECT_TRUE(z->HasFlag(EntityFlags::kUpdating));
    Run(0.2f);
    EXPECT_EQ(z->GetCurrentActivity(), kActivityIdle);
    EXPECT_EQ(StateOf(z), ZombieState::kIdle);
    // GoToPos: it turns, then runs along its root motion and stops within 1.
    const Vec3 goal = z->GetPos() + z->GetDirection() * 6.0f;
    z->GoToPos(goal);
    Run(0.1f);
    EXPECT_EQ(StateOf(z), ZombieState::kScriptRunTo);
    // Measured after the state has changed. The zombie must then come at least 3 of the roughly 6
    // units closer and be idle again.
    const float start = (goal - z->GetPos()).Length();
    Run(10.0f);
    EXPECT_LT((goal - z->GetPos()).Length(), start - 3.0f);
    EXPECT_EQ(StateOf(z), ZombieState::kIdle);
    // A dead zombie does not go anywhere.
    z->Killed(Hit(nullptr, DamageType::kExplosion));
    z->GoToPos(goal + Vec3(20, 0, 0));
    EXPECT_NE(StateOf(z), ZombieState::kScriptRunTo);
}

TEST_F(ZombieTest, RunOverItFiresOnDieLeavesPiecesAndRespawnsOnceOutOfView) {
    BaseZombie* z = SpawnZombie("Zombie", Vec3(2, 0, 3));
    ASSERT_NE(z, nullptr);
    auto* counter = static_cast<EventCounter*>(m_container->SpawnEntityByDefName("counter", "watch"));
    // Each event is wired to an action of the counter, which notes the name, so the list shows
    // what fired and in which order.
    Wire(z->m_diedEvent, "watch", "Died");
    Wire(z->m_onRespawnEvent, "watch", "Back");
    Vehicle* car = SpawnVehicle("car", Vec3(2, 1, 10));
    ASSERT_NE(car, nullptr);
    const int entities = m_container->GetNumEntities();
    DamageInfo hit = Hit(car, DamageType::kPhysics);
    z->TakeDamage(hit);
    // TakeDamage may already have killed it. Calling Killed again would add a second "Died" to the
    // list compared below.
    if (!z->HasFlag(EntityFlags::kDead)) z->Killed(hit);
    Deliver();
    EXPECT_EQ(counter->actions, (std::vector<std::string>{"Died"}));
    // The killer is passed along as the activator of the event.
    EXPECT_EQ(counter->lastActivator, car);
    EXPECT_TRUE(z->HasFlag(EntityFlags::kDead));
    EXPECT_GT(m_container->GetNumEntities(), entities);  // gibs or a ragdoll
    // Hidden at its spawn point; back after the timer once nobody looks.
    z->SetPosition(Vec3(9, 0, 9));
    // Killed 9 units along x and z, it is put back to its spawn point (2, 0, 3) at once and waits
    // there.
    z->Killed(hit);
    EXPECT_TRUE(Near(z->GetPos(), Vec3(2, 0, 3)));
    // The camera stands 7 units from the spawn point. The 4 seconds outlast the 2 second timer, so
    // nearness alone keeps the zombie dead.
    rend::GetSceneState().ownCamera.position = Vec3(2, 0, 10);  // within 35
    Run(4.0f);
    EXPECT_TRUE(z->HasFlag(EntityFlags::kDead));
    FarCamera();
    // Part of the wait is already over, so a little more than a second without an onlooker is
    // enough.
    Run(1.2f);
    Deliver();
    EXPECT_FALSE(z->HasFlag(EntityFlags::kDead));
    EXPECT_FLOAT_EQ(z->GetHealth(), z->GetMaxHealth());
    // Only the last entry is compared, since the second kill may have added entries before it.
    EXPECT_EQ(counter->actions.back(), "Back");
    EXPECT_EQ(StateOf(z), ZombieState::kIdle);
    // Without respawn the zombie goes.
    m_logic->zombieAutoRespawn = false;
    // With automatic respawn off, the dead zombie is removed from the world instead of waiting.
    z->Killed(hit);
    Run(0.1f);
    EXPECT_TRUE(z->IsRemoved());
    m_logic->zombieAutoRespawn = true;
    EXPECT_TRUE(Errors().empty()) << m_log.All();
}

TEST_F(ZombieTest, DeathStylesFollowTheDamageTypeAndTheKillersSpeed) {
    BaseZombie* z = SpawnZombie();
    ASSERT_NE(z, nullptr);
    // Speeds are in metres per second, and times 3.6 they give the km/h of the names: 27.8 is 100.
    // A club makes gibs at 100 and a ragdoll at 50, while a sword makes gibs already at 40. The
    // share is how often the named style has to come up.
    struct Case {
        const char* what;
        uint32_t type;
        float speed;
        ZombieDeath counted;
        float share;
    } cases[] = {
        {"club at 100 km/h", DamageType::kClub, 27.8f, ZombieDeath::Gibs, 0.8f},
        {"club at 50 km/h", DamageType::kClub, 13.9f, ZombieDeath::Ragdoll, 0.8f},
        {"sword at 40 km/h", DamageType::kSword, 11.1f, ZombieDeath::Gibs, 0.8f},
        {"physics", DamageType::kPhysics, 30.0f, ZombieDeath::Ragdoll, 0.8f},
        {"generic", DamageType::kGeneric, 0.0f, ZombieDeath::Chopped, 1.0f / 3.0f},
        {"heat", DamageType::kHeat, 0.0f, ZombieDeath::BurningRagdoll, 1.0f},
        {"explosion", DamageType::kExplosion, 0.0f, ZombieDeath::Gibs, 1.0f},
    };
    for (const Case& c : cases) {
        // A speed of 0 stands for a death without a killer, so ChooseDeath also has to cope with a
        // null attacker.
        BaseEntity* killer = c.speed > 0.0f ? Mover(c.speed) : nullptr;
        // Seeding anew for each case makes its draws repeatable and independent of the cases
        // before it.
        SeedRandom(7);
        int n = 0;
        for (int i = 0; i < 1000; ++i) n += z->ChooseDeath(Hit(killer, c.type)) == c.counted ? 1 : 0;
        // For a share of 0.8 the spread over 1000 draws is about 0.013, so 0.05 leaves room for
        // chance but not for another rule.
        EXPECT_NEAR(n / 1000.0f, c.share, 0.05f) << c.what;
        if (killer) killer->Remove();
    }
    // A zombie of the movies always becomes a ragdoll.
    z->forMovie = true;
    // The movie flag is stronger than the damage type: an explosion gives gibs every time in the
    // table above.
    EXPECT_EQ(z->ChooseDeath(Hit(nullptr, DamageType::kExplosion)), ZombieDeath::Ragdoll);
}

TEST_F(ZombieTest, ManyLiveRagdollsTurnTheSlowDeathsIntoGibs) {
    BaseZombie* z = SpawnZombie();
    ASSERT_NE(z, nullptr);
    std::vector<BaseZombie*> bodies;
    for (int i = 0; i < 6; ++i) {
        BaseZombie* other = SpawnZombie("Zombie", Vec3(float(i) * 3.0f, 0, 20));
        // SpawnRagdoll needs the ragdoll class to be registered, so this is checked first to give
        // a clear failure.
        ASSERT_NE(RagdollEntity::s_record, nullptr);
        ASSERT_NE(SpawnRagdoll(other, false, false), nullptr);
    }
    // Six is chosen to lie between the two limits, above 5 for any killer and within 8 for the
    // local player.
    ASSERT_EQ(RagdollEntity::LiveCount(), 6);
    // 2 metres per second is about 7 km/h, slow enough for a sword to leave a ragdoll as long as
    // the limit is not passed.
    BaseEntity* slow = Mover(2.0f);
    SeedRandom(3);
    for (int i = 0; i < 200; ++i)
        ASSERT_EQ(z->ChooseDeath(Hit(slow, DamageType::kSword)), ZombieDeath::Gibs);  // 6 > 5
    // Killed by the local player's entity: 6 is within its 8.
    m_logic->playerSlots[m_logic->localSlot].entity = slow->GetHandle();
    int ragdolls = 0;
    for (int i = 0; i < 1000; ++i) ragdolls += z->ChooseDeath(Hit(slow, DamageType::kSword)) == ZombieDeath::Ragdoll;
    // With the higher limit the usual share of 0.8 is back, so the gibs above came from the count
    // and not from the speed.
    EXPECT_NEAR(ragdolls / 1000.0f, 0.8f, 0.05f);
    m_logic->playerSlots[m_logic->localSlot].entity = kNoEntity;
}

TEST_F(ZombieTest, TargetsCountersAndTheirMessages) {
    BaseZombie* z = SpawnZombie();
    ASSERT_NE(z, nullptr);
    BaseEntity* a = Place("target", Vec3(0, 0, -10));
    BaseEntity* dead = Place("target", Vec3(0, 0, -20));
    DamageInfo kill = Hit(nullptr, DamageType::kGeneric);
    // The target is dead but not removed. Its handle still resolves, so the refusal comes from its
    // state, and the earlier target must stay in place.
    dead->Killed(kill);
    z->SetAttackTarget(a);
    EXPECT_EQ(z->scriptTarget, a->GetHandle());
    m_log.Clear();
    z->SetAttackTarget(dead);
    EXPECT_TRUE(m_log.Contains(LogLevel::ERROR, "Zombie target '"));
    EXPECT_EQ(z->scriptTarget, a->GetHandle());
    // The scripted target becomes the target and the zombie approaches.
    Run(0.2f);
    EXPECT_EQ(z->target, a->GetHandle());
    EXPECT_EQ(StateOf(z), ZombieState::kApproaching);
    z->target = kNoEntity;
    z->SetAttackTarget(nullptr);
    EXPECT_EQ(z->scriptTarget, kNoEntity);
    // The current target was not given by the script this time. Clearing the script's target must
    // not take it away.
    z->target = a->GetHandle();
    z->scriptTarget = kNoEntity;
    z->SetAttackTarget(nullptr);
    EXPECT_EQ(z->target, a->GetHandle());  // not the scripted one: kept

    // Always-think: counted once per zombie; the 21st logs.
    const int base = BaseZombie::AlwaysThinkCount();
    z->SetAlwaysThink(true);
    // A second call with the same value must not count the zombie twice, or the count would never
    // return to its start.
    z->SetAlwaysThink(true);
    EXPECT_EQ(BaseZombie::AlwaysThinkCount(), base + 1);
    std::vector<BaseZombie*> more;
    // Starts at base + 1 because the first zombie is already counted, and stops with exactly the
    // maximum.
    for (int i = base + 1; i < kMaxAlwaysThinkZombies; ++i) {
        more.push_back(SpawnZombie());
        more.back()->SetAlwaysThink(true);
    }
    m_log.Clear();
    BaseZombie* last = SpawnZombie();
    last->SetAlwaysThink(true);
    EXPECT_TRUE(m_log.Contains(LogLevel::ERROR, "max allowed 20 and try to set 21th"));
    last->SetAlwaysThink(false);
    // Switching the surplus zombie off has to leave the count at the maximum and not below it.
    EXPECT_EQ(BaseZombie::AlwaysThinkCount(), kMaxAlwaysThinkZombies);
    // A name nobody has.
    m_log.Clear();
    ActionArgs args;
    args.parameter.SetString("nobody");
    // The action takes a name and looks the entity up. A name without an entity is logged with its
    // text.
    z->ActionSetAttackTarget(args);
    EXPECT_TRUE(m_log.Contains(LogLevel::ERROR, "Cann't find entity with name 'nobody'"));
}

TEST_F(ZombieTest, AModelWithoutSkinsKeepsItsSkin) {
    MakeModel({BoneShape{}}, "bare");
    AddDefs("Def.BareZombie = { class = 'BaseZombie', model = 'bare' }");
    BaseZombie* z = SpawnZombie("BareZombie");
    ASSERT_NE(z, nullptr);
    // There is no skin to choose from, so the index stays 0 and no error is logged.
    EXPECT_EQ(z->GetSkinIndex(), 0);
    EXPECT_TRUE(Errors().empty()) << m_log.All();
}

TEST_F(ZombieTest, TheArmedZombieFiresInBurstsAndTheEditorGivesItNoFlame) {
    auto* z = static_cast<ArmedZombie*>(SpawnZombie("ArmedZombie"));
    ASSERT_NE(z, nullptr);
    // The cast above does not check the type, so the class is confirmed before the armed zombie's
    // own fields are read.
    ASSERT_TRUE(z->IsKindOf(*ArmedZombie::s_record));
    EXPECT_NE(GetEntityByHandle(z->fireEffect), nullptr);
    // At 10 units straight ahead the armed zombie shoots from where it is, while the plain one
    // walks up to such a target.
    BaseEntity* t = Place("target", z->GetPos() + z->GetDirection() * 10.0f);
    z->SetAttackTarget(t);
    Run(0.2f);
    EXPECT_EQ(StateOf(z), ZombieState::kRangeAttack);
    // Switches of firing come 3 to 5 s apart.
    std::vector<float> switches;
    bool was = z->firing;
    // 400 steps of 0.05 make 20 seconds. With gaps of at most 5 seconds this holds at least three
    // switches.
    for (int i = 0; i < 400; ++i) {
        Run(0.05f);
        if (z->firing != was) switches.push_back(GameClock::gameTime);
        was = z->firing;
    }
    ASSERT_GE(switches.size(), 3u);
    for (size_t i = 1; i < switches.size(); ++i) {
        // A switch is noticed at the end of a step, so a measured gap can be off by one step of
        // 0.05. The 0.06 covers that and rounding.
        EXPECT_GE(switches[i] - switches[i - 1], 3.0f - 0.06f);
        EXPECT_LE(switches[i] - switches[i - 1], 5.0f + 0.06f);
    }
    // Dying stops the flame.
    z->Killed(Hit(nullptr, DamageType::kExplosion));
    EXPECT_FALSE(z->firing);

    m_log.Clear();
    // Without a fire_effect key the zombie still spawns, logs the lack once and holds no effect
    // handle.
    AddDefs("Def.DryZombie = { class = 'ArmedZombie', model = 'models/vehicles/zombie' }");
    ArmedZombie* dry = static_cast<ArmedZombie*>(SpawnZombie("DryZombie"));
    EXPECT_EQ(m_log.Count(LogLevel::ERROR, "'DryZombie' not seted fire_effect"), 1);
    EXPECT_EQ(dry->fireEffect, kNoEntity);
    // In the editor the same def gives neither the effect nor the error. The switch is shared, so
    // it is turned off again below.
    GetEntityViewWorld().SetEditor(true);
    m_log.Clear();
    ArmedZombie* edited = static_cast<ArmedZombie*>(SpawnZombie("DryZombie"));
    EXPECT_TRUE(m_log.Errors().empty());
    EXPECT_EQ(edited->fireEffect, kNoEntity);
    GetEntityViewWorld().SetEditor(false);
}

TEST_F(ZombieTest, AnArmedExplosiveZombieExplodesThenDiesAsGibs) {
    auto* z = static_cast<ExplosiveZombie*>(SpawnZombie("ExplosiveZombie"));
    ASSERT_NE(z, nullptr);
    // Unarmed it dies as any zombie.
    auto* unarmed = static_cast<ExplosiveZombie*>(SpawnZombie("ExplosiveZombie", Vec3(10, 0, 0)));
    const int before = m_container->GetNumEntities();
    unarmed->Killed(Hit(nullptr, DamageType::kPhysics));
    EXPECT_TRUE(unarmed->HasFlag(EntityFlags::kDead));
    EXPECT_FALSE(unarmed->armed);
    (void)before;
    // Arming twice keeps one detonator effect.
    z->ActivateDetonator();
    // The handle is kept so that the second activation can be shown to leave the same effect in
    // place rather than start another.
    const EntityHandle fx = z->detonationEffect;
    EXPECT_NE(GetEntityByHandle(fx), nullptr);
    z->ActivateDetonator();
    EXPECT_EQ(z->detonationEffect, fx);
    EXPECT_TRUE(z->armed);
    // Killed while armed: the blast, then gibs.
    z->Killed(Hit(nullptr, DamageType::kPhysics));
    EXPECT_FALSE(z->armed);
    EXPECT_TRUE(z->HasFlag(EntityFlags::kDead));
    // Physics damage mostly leaves a ragdoll, so gibs here come from the zombie having been armed.
    EXPECT_EQ(z->lastDeath, ZombieDeath::Gibs);
    // Without an explosion def it still dies at its time.
    AddDefs("Def.QuietBomb = { class = 'ExplosiveZombie', model = 'models/vehicles/zombie', detonation_time = 1 }");
    auto* quiet = static_cast<ExplosiveZombie*>(SpawnZombie("QuietBomb", Vec3(5, 0, 5)));
    // The fuse is 1 second: alive after 0.5, dead after 0.5 + 0.7 = 1.2.
    quiet->ActivateDetonator();
    Run(0.5f);
    EXPECT_FALSE(quiet->HasFlag(EntityFlags::kDead));
    Run(0.7f);
    EXPECT_TRUE(quiet->HasFlag(EntityFlags::kDead));
    // Respawned it is unarmed and back on its detonator think.
    quiet->Respawn();
    EXPECT_FALSE(quiet->armed);
}

TEST_F(ZombieTest, TheMeleeFrameHitsATargetInReachAndFacing) {
    BaseZombie* z = SpawnZombie("Zombie", Vec3(0, 0, 5));
    ASSERT_NE(z, nullptr);
    z->SetRotation(Quat());  // facing -z
    // The zombie stands at z 5 and looks toward lower z. The targets are 0.7 ahead, 3 ahead and
    // 0.7 behind, so the first and the last differ in direction alone.
    struct Case {
        const char* what;
        Vec3 at;
        bool hit;
    } cases[] = {
        {"in front, in reach", Vec3(0, 0.8f, 4.3f), true},
        {"in front, out of reach", Vec3(0, 0.8f, 2.0f), false},
        {"behind", Vec3(0, 0.8f, 5.7f), false},
    };
    for (const Case& c : cases) {
        BaseEntity* t = Place("target", c.at, Vec3(0.3f, 0.8f, 0.3f));
        ASSERT_NE(t, nullptr);
        z->target = t->GetHandle();
        const float before = t->GetHealth();
        rend::FrameCommand hit;
        hit.command = 13;
        // The command is handed over directly, which tests the blow without playing the attack
        // clip.
        z->HandleFrameCommand(hit, 0.0f);
        EXPECT_EQ(t->GetHealth() < before, c.hit) << c.what;
        if (c.hit) {
            EXPECT_FLOAT_EQ(before - t->GetHealth(), z->damage) << c.what;
        }
        // The old target is deleted before the next case, so that it cannot be struck in place of
        // the new one.
        t->Remove();
        Run(0.1f);
    }
}

TEST_F(ZombieTest, ABadChopGibEntryIsNamedAtPrecache) {
    // The first entry is a table and the second a plain string. The error counts from 0, so the
    // second entry is named as index 1, and the zombie spawns all the same.
    AddDefs("Def.BadChop = { class = 'BaseZombie', model = 'models/vehicles/zombie', "
            "chop_gibs = { { def = 'Zombie_Ragdoll' }, 'oops' } }");
    BaseZombie* z = SpawnZombie("BadChop", Vec3(1, 0, 1));
    ASSERT_NE(z, nullptr);
    EXPECT_TRUE(m_log.Contains(LogLevel::ERROR, "Bad gib index 1 for EntityDef 'BadChop'")) << m_log.All();
}

}  // namespace
}  // namespace vk2::ai::test
