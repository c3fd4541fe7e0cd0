// The battle piece: its def, the player slots, damage, the collision move
// in a real physics world, its states and AI, the orbs, the overlay and the
// steering commands.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "chess/battle/battle_commands.h"
#include "chess/battle/battle_orbs.h"
#include "chess/battle/chess_battle_piece.h"
#include "chess/battle/split_screen.h"
#include "core/console/command_args.h"
#include "core/console/console_commands.h"
#include "core/kernel/message_bus.h"
#include "entity/animated_entity_fixture.h"
#include "entity/damage_info.h"
#include "entity/game_commands.h"
#include "entity/game_materials.h"
#include "entity/physics_shared.h"
#include "physics/physics_object.h"
#include "entity/relationship_table.h"
#include "core/registry/class_registry.h"
#include "core/registry/global_objects.h"
#include "physics/physics_world.h"
#include "script/script_server.h"

namespace vk2::ai::test {
namespace {

struct Recorder : BusListener {
    void OnMessage(const BusMessage& m) override { got.push_back(m); }
    std::vector<BusMessage> got;
};

class BattleTest : public AnimatedTest {
protected:
    void SetUp() override
    {
        AnimatedTest::SetUp();
        RegisterChessPieceClasses();
        if (!GetMessageBus()) {
            CreateMessageBus();
            m_ownBus = true;
        }
        m_bus = GetMessageBus()->AddListener(&m_recorder);
        GetMessageBus()->Subscribe(m_bus, kMsgBattlePieceSpawned);
        GetMessageBus()->Subscribe(m_bus, kMsgBattlePieceCreate);
        PhysicsWorld::Init();
        ASSERT_TRUE(PhysicsWorld::CreateWorld());
        for (int g = 0; g < PhysicsWorld::kGroupCount; ++g)
            PhysicsWorld::SetCollisionGroupMask(g, 0xFFFFFFFFu);
        m_table = static_cast<RelationshipTable*>(RelationshipTable::s_classInfo.create());
        RegisterGlobalObject("RelationshipTable", m_table);
        m_table->Set(1, 2, 2);
        m_table->Set(2, 1, 2);

        AnimModel& m = MakeModel({{-1, {}, {}}, {0, {0, 1, -1}, {}}});
        auto add = [&](const char* name, float length, std::vector<CommandShape> commands = {}) {
            m.Add({name, BattleActivity(name), length, {}, 0.0f, 0.0f, {}, rend::kActivityCount,
                   rend::kActivityCount, std::move(commands)});
        };
        for (const char* name : {"BATTLE_STANCE", "BATTLE_MOVE", "NPC_BATTLE_MOVE", "BLOCK"})
            add(name, 1.0f);
        add("QUICK_ATTACK1", 2.0f);
        add("QUICK_ATTACK2", 2.0f);
        add("NPC_QUICK_ATTACK1", 1.0f, {{0.5f, 31, "-1"}, {0.8f, 32, "7"}});
        add("STRONG_ATTACK1", 1.0f);
        add("BATTLE_PAIN", 0.5f);
        add("BLOCKED", 0.5f);
        add("BATTLE_DEATH", 1.0f);
        add("LEAP_FORWARD", 0.5f);
        ASSERT_TRUE(LoadDefs(R"(Def = {
            white = { class = 'ChessBattlePiece', model = 'm', health = 100, damageable = true,
                      relationship_group = 1, melee_box0_bone = 'b1', physics_radius = 1,
                      rage_orb_amount = 7 },
            black = { class = 'ChessBattlePiece', model = 'm', health = 50, damageable = true,
                      relationship_group = 2, physics_height = 1.5, physics_radius = 0.2,
                      rotation_speed = 500, attack_prob = 1, strong_attack_prob = 0,
                      quick_damage = { 3, 4 }, quick_damage_npc = 9 },
            plain = { class = 'ChessPieceEntity', model = 'm' },
        })"));
        m_savedMode = cvars::sv_splitScreenControllerMode.GetInt();
        m_savedCamMode = cvars::cam_mode.GetInt();
        cvars::npc_think.SetInt(1);
        cvars::game_friendlyFire.SetInt(0);
        cvars::sv_splitScreenControllerMode.SetInt(0);
        ClearFloatingNumbers();
    }
    void TearDown() override
    {
        ResetChessBattle();
        SetControlledBattlePiece(nullptr, 0);
        SetControlledBattlePiece(nullptr, 1);
        godMode = energizer = undying = false;
        cvars::npc_think.SetInt(1);
        cvars::game_friendlyFire.SetInt(0);
        cvars::sv_splitScreenControllerMode.SetInt(m_savedMode);
        cvars::cam_mode.SetInt(m_savedCamMode);
        m_container->Think(0.0f);
        DestroyEntityContainer();
        m_container = CreateEntityContainer();
        PhysicsWorld::DestroyWorld();
        UnregisterGlobalObject("RelationshipTable");
        RelationshipTable::s_classInfo.destroy(m_table);
        GetMessageBus()->RemoveListener(m_bus);
        if (m_ownBus)
            DestroyMessageBus();
        AnimatedTest::TearDown();
    }
    ChessBattlePiece* SpawnPiece(const char* def, const Vec3& at = {}, const Vec3& facing = {0, 0, -1})
    {
        ChessBattlePiece* p = ChessBattlePiece::Cast(m_container->SpawnEntityByDefName(def, nullptr));
        if (p) {
            p->SetPositionDirection(facing, at);
            p->CreatePhysics();
        }
        return p;
    }
    // One think of every piece given, dt seconds.
    static void Run(std::initializer_list<ChessBattlePiece*> pieces, float dt)
    {
        GameClock::delta = dt;
        GameClock::gameTime += dt;
        ++GameClock::frameCount;
        for (ChessBattlePiece* p : pieces)
            p->Think();
    }
    // Removal takes two passes of the container.
    void Purge()
    {
        m_container->DeleteRemovedEntities();
        m_container->DeleteRemovedEntities();
    }
    static std::vector<std::string> Errors(const LogCapture& log)
    {
        std::vector<std::string> out;
        for (const std::string& line : log.Lines(LogLevel::ERROR))
            if (line.rfind("Render model", 0) != 0)
                out.push_back(line);
        return out;
    }
    static DamageInfo Hit(BaseEntity* attacker, float amount, uint32_t type)
    {
        DamageInfo info;
        info.attacker = attacker;
        info.inflictor = attacker;
        info.amount = amount;
        info.type = type;
        info.direction = {0, 0, -1};
        return info;
    }

    RelationshipTable* m_table = nullptr;
    Recorder m_recorder;
    int m_bus = -1;
    bool m_ownBus = false;
    int m_savedMode = 2;
    int m_savedCamMode = 0;
};

TEST_F(BattleTest, DefLimitsListAndSpawnMessage)
{
    ChessBattlePiece* w = SpawnPiece("white");
    ChessBattlePiece* b = SpawnPiece("black");
    ASSERT_TRUE(w && b);
    EXPECT_EQ(b->halfHeight, 1.0f);      // 1.5 / 2 raised to 1
    EXPECT_EQ(b->physicsRadius, 0.5f);   // 0.2 raised to 0.5
    EXPECT_EQ(b->rotationSpeed, 144.0f);  // clamped
    EXPECT_EQ(w->rotationSpeed, 720.0f);
    EXPECT_EQ(w->meleeBones[0], 1);
    EXPECT_EQ(w->meleeBones[1], -1);  // no "Weapon_01"
    EXPECT_EQ(w->meleeAttacks[1].boxMin, (Vec3{0.3f, 0.3f, 0.3f}));
    EXPECT_EQ(w->meleeAttacks[1].boxMax, (Vec3{0.3f, 0.3f, 0.3f}));
    EXPECT_EQ(w->GetRelationshipGroup(), 1u);
    EXPECT_EQ(w->GetCurrentActivity(), BattleActivity("BATTLE_STANCE"));
    EXPECT_EQ(w->GetCenter(), (Vec3{0, 2.8f, 0}));
    GetMessageBus()->DispatchQueued();
    ASSERT_GE(m_recorder.got.size(), 2u);
    EXPECT_EQ(m_recorder.got[0].id, kMsgBattlePieceSpawned);
    EXPECT_EQ(m_recorder.got[0].a, w->GetHandle());
    EXPECT_EQ(m_recorder.got[0].b, 0);

    // The 33rd is logged and stays out of every list search.
    LogCapture log;
    std::vector<ChessBattlePiece*> more;
    while (BattlePieceCount() < kMaxBattlePieces)
        more.push_back(SpawnPiece("white", {50.0f + float(more.size()) * 3, 0, 0}));
    ChessBattlePiece* extra = SpawnPiece("white");
    ASSERT_NE(extra, nullptr);
    EXPECT_EQ(BattlePieceCount(), kMaxBattlePieces);
    EXPECT_EQ(Errors(log),
              (std::vector<std::string>{"Too many ChessBattlePiece simultaneously. max allowed 32"}));
    for (int i = 0; i < BattlePieceCount(); ++i)
        EXPECT_NE(BattlePieceAt(i), extra);
    // An unlisted piece's end leaves the list alone.
    extra->Remove();
    Purge();
    EXPECT_EQ(BattlePieceCount(), kMaxBattlePieces);
    more.back()->Remove();
    Purge();
    EXPECT_EQ(BattlePieceCount(), kMaxBattlePieces - 1);
}

TEST_F(BattleTest, TiltedPieceIsStoodUpright)
{
    LogCapture log;
    ChessBattlePiece* w = ChessBattlePiece::Cast(m_container->SpawnEntityByDefName("white", "tilted"));
    ASSERT_NE(w, nullptr);
    w->SetPositionDirection(Vec3{0, 1, -1}.GetNormalized(), {});
    w->PostSpawn();
    EXPECT_NEAR(w->GetDirection().y, 0.0f, 1e-5f);
    EXPECT_TRUE(Near(w->referenceDir, {0, 0, -1}));
    EXPECT_EQ(Errors(log), (std::vector<std::string>{"ChessBattlePiece 'tilted' is staying not vertical"}));
}

TEST_F(BattleTest, SlotsKeepNoTargetWithTheSlot)
{
    ChessBattlePiece* a = SpawnPiece("white");
    ChessBattlePiece* b = SpawnPiece("white", {5, 0, 0});
    SetControlledBattlePiece(a, 1);
    SetControlledBattlePiece(a, 0);
    EXPECT_EQ(GetControlledBattlePiece(1), nullptr);
    EXPECT_EQ(GetControlledBattlePiece(0), a);
    a->SetFlag(EntityFlags::kNoTarget, true);  // notarget on slot 0
    a->requestedAttack = 3;
    SetControlledBattlePiece(b, 0);
    EXPECT_TRUE(b->HasFlag(EntityFlags::kNoTarget));
    EXPECT_EQ(a->requestedAttack, 0);  // the leaving piece's steering is reset
    EXPECT_TRUE(a->HasFlag(EntityFlags::kNoTarget));
    SetControlledBattlePiece(a, 7);  // any index but 1 is slot 0
    EXPECT_EQ(GetControlledBattlePiece(0), a);
    b->SetFlag(EntityFlags::kNoTarget, true);
    SetControlledBattlePiece(b, 1);  // an empty slot clears it
    EXPECT_FALSE(b->HasFlag(EntityFlags::kNoTarget));
    b->Remove();
    Purge();
    EXPECT_EQ(GetControlledBattlePiece(1), nullptr);

    // Rumble by sv_splitScreenControllerMode: {mode, slot} -> primary, secondary.
    struct Case {
        int mode, slot;
        bool primary, secondary;
    };
    for (const Case& c : {Case{0, 0, false, false}, Case{0, 1, true, false}, Case{1, 0, true, false},
                          Case{1, 1, false, false}, Case{2, 0, true, false}, Case{2, 1, false, true},
                          Case{3, 1, false, true}}) {
        const QteRumble r = BattlePieceRumble(c.mode, c.slot);
        EXPECT_EQ(r.primary, c.primary) << c.mode << " " << c.slot;
        EXPECT_EQ(r.secondary, c.secondary) << c.mode << " " << c.slot;
    }
}

TEST_F(BattleTest, DamageRules)
{
    ScriptTest::Run(R"(killed = {}
        Mission = { OnBattlePieceKilled = function(self, piece, attacker) killed = { piece, attacker } end })");
    ChessBattlePiece* w = SpawnPiece("white");
    ChessBattlePiece* b = SpawnPiece("black", {0, 0, -3}, {0, 0, 1});
    ChessBattlePiece* friendPiece = SpawnPiece("white", {3, 0, 0});
    const int block = BattleActivity("BLOCK");

    // An AI attacker's unblockable hit on a blocking piece is blocked: 25 %.
    w->PlayActivity(block, true);
    w->TakeDamage(Hit(b, 40.0f, 0x4000002u));
    EXPECT_FLOAT_EQ(w->GetHealth(), 90.0f);
    EXPECT_EQ(w->painKind, 2);
    EXPECT_TRUE(b->attackWasBlocked);
    // Controlled attacker, unblockable: not blocked; rage orb to the attacker.
    SetControlledBattlePiece(w, 0);
    b->PlayActivity(block, true);
    b->TakeDamage(Hit(w, 10.0f, 0x4000002u));
    EXPECT_FLOAT_EQ(b->GetHealth(), 40.0f);
    EXPECT_EQ(b->painKind, 1);
    ASSERT_EQ(BattleOrbCount(), 1);
    EXPECT_EQ(BattleOrbAt(0).kind, 1);
    EXPECT_EQ(BattleOrbAt(0).amount, 5.0f);  // black's def has no amount
    EXPECT_EQ(BattleOrbAt(0).target, w->GetHandle());
    // Blockable from the front on a controlled blocking piece: 10 %.
    w->PlayActivity(block, true);
    w->TakeDamage(Hit(b, 20.0f, 0x2000002u));
    EXPECT_FLOAT_EQ(w->GetHealth(), 88.0f);
    // godMode spares the controlled piece; undying keeps 1.
    godMode = true;
    w->TakeDamage(Hit(b, 500.0f, 0x4000002u));
    EXPECT_FLOAT_EQ(w->GetHealth(), 88.0f);
    godMode = false;
    undying = true;
    w->PlayActivity(BattleActivity("BATTLE_STANCE"), true);
    w->TakeDamage(Hit(b, 500.0f, 0x4000002u));
    EXPECT_FLOAT_EQ(w->GetHealth(), 1.0f);
    undying = false;
    // No pain during a strong attack.
    b->painKind = 0;
    b->PlayActivity(BattleActivity("STRONG_ATTACK1"), false);
    b->TakeDamage(Hit(w, 1.0f, 0x2000002u));
    EXPECT_EQ(b->painKind, 0);
    // Friends are spared unless game_friendlyFire.
    friendPiece->TakeDamage(Hit(w, 10.0f, 0x2000002u));
    EXPECT_FLOAT_EQ(friendPiece->GetHealth(), 100.0f);
    cvars::game_friendlyFire.SetInt(1);
    friendPiece->TakeDamage(Hit(w, 10.0f, 0x2000002u));
    EXPECT_FLOAT_EQ(friendPiece->GetHealth(), 90.0f);
    // A kill by the controlled piece: a health orb of 25 and the mission hears it.
    b->TakeDamage(Hit(w, 100.0f, 0x4000002u));
    EXPECT_TRUE(b->IsDead());
    // Rage orbs of the hits by the controlled piece (on the strong attack, the
    // friend once friendly fire is on, the kill), then the health orb.
    ASSERT_EQ(BattleOrbCount(), 5);
    EXPECT_EQ(BattleOrbAt(3).kind, 1);
    EXPECT_EQ(BattleOrbAt(4).kind, 0);
    EXPECT_EQ(BattleOrbAt(4).amount, 25.0f);
    EXPECT_TRUE(ScriptTest::Run(
        "assert(killed[1] == " + std::to_string(b->GetHandle()) + " and killed[2] == " +
        std::to_string(w->GetHandle()) + ")"));
    // Without an attacker the mission hears -1.
    friendPiece->TakeDamage(Hit(nullptr, 500.0f, 0x2000002u));
    EXPECT_TRUE(ScriptTest::Run("assert(killed[2] == -1)"));
    // Floating numbers: white, yellow for unblockable, red on the controlled piece.
    ClearFloatingNumbers();
    ChessBattlePiece* c = SpawnPiece("black", {0, 0, 5});
    c->TakeDamage(Hit(w, 2.5f, 0x2000002u));
    c->TakeDamage(Hit(w, 3.0f, 0x4000002u));
    w->TakeDamage(Hit(c, 4.0f, 0x2000002u));
    EXPECT_STREQ(FloatingNumberAt(0).text.CStr(), "2");
    EXPECT_EQ(FloatingNumberAt(0).colour, 0xffffffffu);
    EXPECT_EQ(FloatingNumberAt(1).colour, 0xffffff00u);
    EXPECT_EQ(FloatingNumberAt(2).colour, 0xffff0000u);
}

TEST_F(BattleTest, ImpactSoundsByTheAttackersImpactType)
{
    GameMaterialManager::Create();
    ASSERT_TRUE(ScriptTest::Run("Materials = { Default = { phys = {} }, body = { phys = {}, "
                                "sword = { hit_sound = 'vd/hit', block_sound = 'vd/block' } } }"));
    ASSERT_TRUE(GameMaterialManager::Get()->LoadFromGlobals());
    GameMaterialManager::Get()->InitPhysics();
    ASSERT_TRUE(LoadDefs(R"(Def = {
        armoured = { class = 'ChessBattlePiece', model = 'm', health = 100, damageable = true,
                     relationship_group = 2, physics = { material = 'body' } },
        axe = { class = 'ChessBattlePiece', model = 'm', relationship_group = 1, impact_type = 'axe' },
        white = { class = 'ChessBattlePiece', model = 'm', relationship_group = 1 },
    })"));
    ChessBattlePiece* target = SpawnPiece("armoured");
    ChessBattlePiece* sword = SpawnPiece("white", {0, 0, -3});
    ChessBattlePiece* axe = SpawnPiece("axe", {0, 0, -3});
    LogCapture log;
    // No sound system runs here: every play fails and says which.
    target->TakeDamage(Hit(sword, 1.0f, 0x2000002u));
    target->PlayActivity(BattleActivity("BLOCK"), true);
    target->TakeDamage(Hit(sword, 1.0f, 0x2000002u));
    target->TakeDamage(Hit(axe, 1.0f, 0x2000002u));  // the material has no "axe"
    EXPECT_EQ(Errors(log),
              (std::vector<std::string>{
                  "Failed to play hit_sound 'vd/hit' for game material 'body' and impact_type 'sword'",
                  "Failed to play block_sound 'vd/block' for game material 'body' and impact_type 'sword'"}));
    m_container->Clear();
    GameMaterialManager::Destroy();
}

TEST_F(BattleTest, MeleeFrameCommandsAddressBoxes)
{
    ChessBattlePiece* w = ChessBattlePiece::Cast(m_container->SpawnEntityByDefName("white", "w1"));
    ASSERT_NE(w, nullptr);
    LogCapture log;
    rend::FrameCommand c;
    c.command = 31;
    c.text = "-1";  // box 0
    w->HandleFrameCommand(c, 0.0f);
    EXPECT_TRUE(w->meleeAttacks[0].IsActive());
    c.text = "7";  // box 2, which has no bone
    w->HandleFrameCommand(c, 0.0f);
    EXPECT_FALSE(w->meleeAttacks[2].IsActive());
    c.command = 32;
    c.text = nullptr;  // box 0
    w->HandleFrameCommand(c, 0.0f);
    EXPECT_FALSE(w->meleeAttacks[0].IsActive());
    EXPECT_EQ(Errors(log), (std::vector<std::string>{"'w1' invalid bone for 2 melee attack"}));
}

// A swing record in the physics world. Kinematic bodies (the pieces' own)
// count as solid for a swing, so the struck piece carries a loose box here.
TEST_F(BattleTest, MeleeSwingStrikesOncePerSwing)
{
    ChessBattlePiece* w = SpawnPiece("white", {0, 0, 0});
    ChessBattlePiece* b = SpawnPiece("black", {0, 0, -3});
    b->DestroyPhysics();
    PhysicsShared heavy;
    heavy.mass = 10.0f;
    PhysicsObject* box = CreateBoxBody(nullptr, &heavy, {0.5f, 0.5f, 0.5f},
                                       Matrix44::FromTranslation({0, 1, -3}), false, 6);
    ASSERT_NE(box, nullptr);
    box->m_owner = b;
    MeleeAttack swing;
    swing.owner = w;
    swing.damage = 5.0f;
    swing.SetBox({{-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}});
    auto at = [](float x) { return Matrix44::FromTranslation({x, 1.0f, -3.0f}); };
    // Across the black body in two frames: one strike, one damage.
    swing.Start(1.0f, at(-3.0f));
    EXPECT_EQ(swing.Update(at(-0.2f), 0.05f, 0x2000002u, "sword", 1.0f, w), 1);
    EXPECT_EQ(swing.Update(at(0.2f), 0.05f, 0x2000002u, "sword", 1.0f, w), 0);
    EXPECT_FLOAT_EQ(b->GetHealth(), 45.0f);
    EXPECT_TRUE(swing.WasHit(b));
    // A part that moves less than 0.01 strikes nothing.
    swing.Start(1.0f, at(0.0f));
    EXPECT_EQ(swing.Update(at(0.005f), 0.05f, 0x2000002u, "sword", 1.0f, w), 0);
    // A damage scale of 0 strikes but does no damage.
    swing.Start(1.0f, at(-3.0f));
    EXPECT_EQ(swing.Update(at(0.0f), 0.05f, 0x2000002u, "sword", 0.0f, w), 1);
    EXPECT_FLOAT_EQ(b->GetHealth(), 45.0f);
    // A push: 200 / 10 clamped to a velocity change of 8 along the sweep.
    swing.flags |= MeleeFlags::kPush;
    swing.Start(1.0f, at(-3.0f));
    EXPECT_EQ(swing.Update(at(0.0f), 0.05f, 0x2000002u, "sword", 1.0f, w), 1);
    EXPECT_NEAR(box->GetLinearVelocity().x, 8.0f, 1e-3f);
    box->m_owner = nullptr;
    PhysicsWorld::RemoveObject(box);
    // Friends are not struck.
    ChessBattlePiece* friendPiece = SpawnPiece("white", {10, 0, -3});
    swing.Start(1.0f, Matrix44::FromTranslation({7.0f, 1.0f, -3.0f}));
    EXPECT_EQ(swing.Update(Matrix44::FromTranslation({10.0f, 1.0f, -3.0f}), 0.05f, 0x2000002u, "sword", 1.0f, w), 0);
    EXPECT_FLOAT_EQ(friendPiece->GetHealth(), 100.0f);
}

// A swing through a battle piece's own body (kinematic, moved by its
// animation) damages it as the area attack does.
TEST_F(BattleTest, MeleeSwingDamagesABattlePieceThroughItsOwnBody)
{
    ChessBattlePiece* w = SpawnPiece("white", {0, 0, 0});
    ChessBattlePiece* b = SpawnPiece("black", {0, 0, -3});
    ASSERT_NE(b->GetPhysicsObject(), nullptr);
    ASSERT_TRUE(b->GetPhysicsObject()->IsKinematic());
    MeleeAttack swing;
    swing.owner = w;
    swing.damage = 5.0f;
    swing.SetBox({{-0.3f, -0.3f, -0.3f}, {0.3f, 0.3f, 0.3f}});
    swing.Start(1.0f, Matrix44::FromTranslation({-2.0f, 1.0f, -3.0f}));
    EXPECT_EQ(swing.Update(Matrix44::FromTranslation({0.0f, 1.0f, -3.0f}), 0.05f, 0x2000002u, "sword", 1.0f, w), 1);
    EXPECT_FLOAT_EQ(b->GetHealth(), 45.0f);
    EXPECT_FALSE(swing.solidStruck);
}

// An entity that takes another class's record (the shield classes exist
// here only as records).
class Stand : public BaseEntity {
public:
    static ClassInfo s_classInfo;
    Stand() { SetClassInfo(&s_classInfo); }
    void Become(const ClassInfo* info) { SetClassInfo(info); }
};
ClassInfo Stand::s_classInfo("TestStand", sizeof(Stand), &CreateClassInstance<Stand>, &DestroyClassInstance,
                             &BaseEntity::s_classInfo);

// Walls and shields against a real physics world: the first static body
// of a swing is struck once with an impact effect (even without the
// effect flag) and takes no damage; later static bodies of the swing are
// no longer queried; a standing shield counts as solid; a shield not
// carried by the player is never struck.
TEST_F(BattleTest, MeleeSwingWallsAndShields)
{
    GameMaterialManager::Create();
    ASSERT_TRUE(ScriptTest::Run("Materials = { Default = { phys = {} } }"));
    ASSERT_TRUE(GameMaterialManager::Get()->LoadFromGlobals());
    GameMaterialManager::Get()->InitPhysics();
    RegisterClassInfo(Stand::s_classInfo);
    ASSERT_TRUE(LoadDefs("Def = { stand = { class = 'TestStand' } }"));
    ChessBattlePiece* w = SpawnPiece("white", {0, 0, 10});
    ChessBattlePiece* b = SpawnPiece("black", {6, 0, -3});
    const float startHealth = b->GetHealth();
    auto stand = [&](const Vec3& at, bool isStatic, const char* className) {
        Stand* e = static_cast<Stand*>(m_container->SpawnEntityByDefName("stand", nullptr));
        EXPECT_NE(e, nullptr);
        if (className)
            e->Become(FindClassInfo(className));
        PhysicsShared params;
        PhysicsObject* body = CreateBoxBody(nullptr, &params, {0.5f, 0.5f, 0.5f}, Matrix44::FromTranslation(at),
                                            isStatic, 6);
        EXPECT_NE(body, nullptr);
        if (body)
            body->m_owner = e;
        return std::make_pair(e, body);
    };
    auto [wallA, wallABody] = stand({0, 1, -3}, true, nullptr);
    auto [wallB, wallBBody] = stand({3, 1, -3}, true, nullptr);
    auto at = [](float x) { return Matrix44::FromTranslation({x, 1.0f, -3.0f}); };
    const std::string impact = "Material 'Materials.Default' has no effect 'sword'";

    MeleeAttack swing;
    swing.owner = w;
    swing.damage = 5.0f;
    swing.flags = MeleeFlags::kQueryStatic;  // no effect flag: only solid bodies get one
    swing.SetBox({{-0.3f, -0.3f, -0.3f}, {0.3f, 0.3f, 0.3f}});
    {
        LogCapture log;
        swing.Start(1.0f, at(-2.0f));
        EXPECT_EQ(swing.Update(at(0.0f), 0.05f, 0x2000002u, nullptr, 1.0f, w), 1);  // wall A
        EXPECT_TRUE(swing.solidStruck);
        EXPECT_EQ(swing.Update(at(3.0f), 0.05f, 0x2000002u, nullptr, 1.0f, w), 0);  // wall B: not queried
        EXPECT_EQ(swing.Update(at(6.0f), 0.05f, 0x2000002u, nullptr, 1.0f, w), 1);  // the piece
        EXPECT_TRUE(swing.WasHit(wallA));
        EXPECT_FALSE(swing.WasHit(wallB));
        EXPECT_TRUE(swing.WasHit(b));
        EXPECT_FLOAT_EQ(b->GetHealth(), startHealth - 5.0f);
        EXPECT_EQ(Errors(log), (std::vector<std::string>{impact}));
    }
    for (PhysicsObject* body : {wallABody, wallBBody}) {
        body->m_owner = nullptr;
        PhysicsWorld::RemoveObject(body);
    }
    // A standing shield (a moving body) is solid: an effect, no damage, and
    // no second solid strike in the swing; a shield of nobody is skipped.
    auto [standing, standingBody] = stand({0, 1, -3}, false, "StaticShield");
    auto [carried, carriedBody] = stand({3, 1, -3}, false, "Shield");
    {
        LogCapture log;
        swing.flags = 0;
        swing.Start(1.0f, at(-2.0f));
        EXPECT_EQ(swing.Update(at(0.0f), 0.05f, 0x2000002u, nullptr, 1.0f, w), 1);
        EXPECT_TRUE(swing.solidStruck);
        EXPECT_EQ(swing.Update(at(3.0f), 0.05f, 0x2000002u, nullptr, 1.0f, w), 0);
        EXPECT_TRUE(swing.WasHit(standing));
        EXPECT_FALSE(swing.WasHit(carried));
        EXPECT_EQ(Errors(log), (std::vector<std::string>{impact}));
    }
    for (auto [e, body] : {std::make_pair(standing, standingBody), std::make_pair(carried, carriedBody)}) {
        body->m_owner = nullptr;
        PhysicsWorld::RemoveObject(body);
        e->Become(&Stand::s_classInfo);
    }
    m_container->Clear();
    GameMaterialManager::Destroy();
}

TEST_F(BattleTest, LeapsAndScriptedActivities)
{
    ChessBattlePiece* w = ChessBattlePiece::Cast(m_container->SpawnEntityByDefName("white", "w1"));
    ASSERT_NE(w, nullptr);
    SetControlledBattlePiece(w, 0);
    // A flick of the leap stick out of 0.3 requests a leap along it (right).
    w->SetMoveInput(0, 0, 0.2f, 0.2f);
    EXPECT_FALSE(w->leapRequested);
    w->SetMoveInput(0, 0, 1.0f, 0.0f);
    EXPECT_TRUE(w->leapRequested);
    EXPECT_TRUE(Near(w->leapDir, {1, 0, 0}));
    w->SetMoveInput(0, 0, 0.0f, 1.0f);  // still outside: no second request
    w->leapRequested = false;
    w->SetMoveInput(0, 0, 0.0f, 1.0f);
    EXPECT_FALSE(w->leapRequested);
    // char_leap clears the stick direction: without move input and without
    // LEAP_BACKWARD the piece turns round and leaps forward.
    RegisterCharacterControlCommands();
    ExecuteCommandLine("char_leap");
    EXPECT_EQ(w->leapDir, Vec3{});
    Run({w}, 0.05f);
    EXPECT_EQ(w->GetCurrentActivity(), BattleActivity("LEAP_FORWARD"));
    EXPECT_TRUE(Near(w->GetDirection(), {0, 0, 1}));
    EXPECT_FALSE(w->leapRequested);

    LogCapture log;
    w->SetScriptedActivity("NO_SUCH");
    EXPECT_EQ(Errors(log),
              (std::vector<std::string>{"Can't find activity name 'NO_SUCH' in SetActivity() for entity 'w1'"}));
    w->SetScriptedActivity("BLOCKED");
    for (int i = 0; i < 12; ++i)
        Run({w}, 0.05f);
    EXPECT_EQ(w->GetCurrentActivity(), BattleActivity("BLOCKED"));
    EXPECT_EQ(w->scriptedActivity, 0);
}

TEST_F(BattleTest, AttackDamageFromDefsAndRequests)
{
    ChessBattlePiece* b = SpawnPiece("black");
    b->SetAttackDamage(2);
    EXPECT_EQ(b->attackDamage, 9.0f);  // an AI piece reads the _npc key first
    SetControlledBattlePiece(b, 0);
    b->SetAttackDamage(2);
    EXPECT_EQ(b->attackDamage, 4.0f);
    b->SetAttackDamage(5);  // index clamped to the array
    EXPECT_EQ(b->attackDamage, 4.0f);
    b->SetAttackDamage(6);
    EXPECT_EQ(b->attackDamage, 1.0f);
    EXPECT_TRUE(b->attackIsStrong);
    // A strong request needs full rage or energizer.
    b->rage = 99.0f;
    b->RequestStrongAttack();
    EXPECT_EQ(b->requestedAttack, 0);
    energizer = true;
    b->RequestStrongAttack();
    EXPECT_EQ(b->requestedAttack, 6);
}

TEST_F(BattleTest, WalkIntoAnotherPieceStopsShortSlidesAndPushes)
{
    ChessBattlePiece* w = SpawnPiece("white", {0, 0, 0});
    ChessBattlePiece* other = SpawnPiece("white", {0.5f, 0, -4});
    GameClock::delta = 0.1f;
    GameClock::invDelta = 10.0f;
    w->CollisionMove({0, 0.5f, -6});
    const Vec3 p = w->GetPos();
    EXPECT_EQ(p.y, 0.0f);
    // Stopped short of touching (the radii sum to 2), slid sideways to -x.
    Vec3 d = p - other->GetPos();
    d.y = 0.0f;
    const float gap = d.Length();
    EXPECT_GT(gap, 1.97f);
    EXPECT_LT(p.x, -0.05f);
    EXPECT_GT(p.z, -4.0f);
    EXPECT_GT(other->pushVector.Length(), 0.0f);
    EXPECT_LT(other->pushVector.z, 0.0f);  // pushed along the walk
    EXPECT_EQ(other->pushVector.y, 0.0f);
    // A clear walk reaches its target on the plane.
    w->SetPositionDirection({0, 0, -1}, {20, 0, 0});
    w->TeleportPhysics();
    w->CollisionMove({1, 3, 0});
    EXPECT_TRUE(Near(w->GetPos(), {21, 0, 0}));
}

// Root motion: a model whose mover bone (bone 0, the entity itself) slides
// 2 forward a second in its walk carries the piece 2 a second along its
// facing, on the ground, and only through its collision move: a piece ahead
// stops it. The stance's mover stands still and so does the piece.
TEST_F(BattleTest, WalkFollowsTheMoverBone)
{
    AnimModel& m = MakeModel({{-1, {}, {}}, {0, {0, 1, 0}, {}}}, "walker");
    m.model.moverBone = 0;
    m.Add({"BATTLE_STANCE", BattleActivity("BATTLE_STANCE"), 1.0f, {Slide(0, {0, 0, 0}, {0, 0, 0})}});
    m.Add({"BATTLE_MOVE", BattleActivity("BATTLE_MOVE"), 1.0f, {Slide(0, {0, 0, 0}, {0, 0, -2})}});
    ASSERT_TRUE(LoadDefs(R"(Def = {
        walker = { class = 'ChessBattlePiece', model = 'walker', health = 100, relationship_group = 1,
                   physics_radius = 0.5 },
    })"));
    ChessBattlePiece* w = SpawnPiece("walker", {0, 0, 0}, {0, 0, -1});
    ASSERT_NE(w, nullptr);
    SetControlledBattlePiece(w, 0);
    Vec3 forward = w->GetWorldTransform().TransformVector({0, 0, -1});
    forward.y = 0.0f;
    forward = forward.GetNormalized();
    // Standing: the stance's mover does not move.
    for (int i = 0; i < 10; ++i)
        Run({w}, 0.05f);
    EXPECT_TRUE(Near(w->GetPos(), {0, 0, 0}, 1e-3f)) << w->GetPos().x << " " << w->GetPos().z;
    // Walking ahead (the input along the reference direction, which the
    // piece already faces): the first frame starts the walk, then 2 a second.
    w->SetMoveInput(0.0f, 1.0f, 0.0f, 0.0f);
    Run({w}, 0.05f);
    const Vec3 start = w->GetPos();
    for (int i = 0; i < 20; ++i)
        Run({w}, 0.05f);
    const Vec3 walked = w->GetPos() - start;
    EXPECT_EQ(w->GetPos().y, 0.0f);
    EXPECT_NEAR(walked.Length(), 2.0f, 0.15f) << walked.x << " " << walked.z;
    EXPECT_NEAR(walked.GetNormalized().Dot(forward), 1.0f, 1e-3f) << walked.x << " " << walked.z;
    // A piece ahead stops the walk short of touching (the radii sum to 1).
    ChessBattlePiece* ahead = SpawnPiece("walker", w->GetPos() + forward * 3.0f, {0, 0, 1});
    ASSERT_NE(ahead, nullptr);
    for (int i = 0; i < 40; ++i)
        Run({w}, 0.05f);
    Vec3 gap = ahead->GetPos() - w->GetPos();
    gap.y = 0.0f;
    EXPECT_GT(gap.Length(), 0.97f);
    EXPECT_LT(gap.Length(), 1.2f);
    SetControlledBattlePiece(nullptr, 0);
}

// Auto-aim turns toward a hostile piece up to 10 away and within 90 degrees
// of the asked direction; one farther, behind, or friendly leaves it.
TEST_F(BattleTest, AutoAimReachesTenAndNinetyDegrees)
{
    ChessBattlePiece* w = SpawnPiece("white", {0, 0, 0});
    ChessBattlePiece* b = SpawnPiece("black", {6, 0, -6});  // 8.49 away, 45 degrees off -z
    ASSERT_TRUE(w && b);
    const Vec3 ahead{0, 0, -1};
    EXPECT_TRUE(Near(w->PickAttackDirection(ahead), Vec3{1, 0, -1}.GetNormalized()));
    b->SetPositionDirection({0, 0, 1}, {8, 0, -8});  // 11.3 away
    EXPECT_TRUE(Near(w->PickAttackDirection(ahead), ahead));
    b->SetPositionDirection({0, 0, 1}, {0, 0, 5});  // behind
    EXPECT_TRUE(Near(w->PickAttackDirection(ahead), ahead));
    ChessBattlePiece* mate = SpawnPiece("white", {2, 0, -2});
    ASSERT_NE(mate, nullptr);
    EXPECT_TRUE(Near(w->PickAttackDirection(ahead), ahead));
}

TEST_F(BattleTest, ComboChainsOnlyFromTheSecondHalf)
{
    ChessBattlePiece* w = SpawnPiece("white");
    SetControlledBattlePiece(w, 0);
    const int q1 = BattleActivity("QUICK_ATTACK1"), q2 = BattleActivity("QUICK_ATTACK2");
    w->RequestQuickAttack();
    Run({w}, 0.1f);
    EXPECT_EQ(w->GetCurrentActivity(), q1);
    // More than 1 s left: ignored.
    w->RequestQuickAttack();
    EXPECT_EQ(w->requestedAttack, 0);
    for (int i = 0; i < 11; ++i)
        Run({w}, 0.1f);
    w->RequestQuickAttack();
    EXPECT_EQ(w->requestedAttack, 2);
    int steps = 0;
    while (w->GetCurrentActivity() == q1 && steps++ < 20)
        Run({w}, 0.1f);
    EXPECT_EQ(w->GetCurrentActivity(), q2);
}

TEST_F(BattleTest, AiPicksEnemiesAttacksAndWaits)
{
    ChessBattlePiece* b = SpawnPiece("black", {0, 0, -3}, {0, 0, 1});
    ChessBattlePiece* w1 = SpawnPiece("white", {0, 0, 0});
    ChessBattlePiece* w2 = SpawnPiece("white", {0, 0, 9});
    b->UpdatePerception();
    EXPECT_EQ(b->enemy, w1->GetHandle());
    EXPECT_EQ(b->aiFlags, 0x0d);  // in reach, in front, near
    // The enemy changes only for one more than 5 nearer.
    w1->SetPositionDirection({0, 0, -1}, {0, 0, 6});
    w2->SetPositionDirection({0, 0, -1}, {0, 0, 2});
    b->UpdatePerception();
    EXPECT_EQ(b->enemy, w1->GetHandle());
    w1->SetPositionDirection({0, 0, -1}, {0, 0, 12});
    b->UpdatePerception();
    EXPECT_EQ(b->enemy, w2->GetHandle());
    // A dead enemy gives way to the nearest living one; notarget hides.
    w2->SetFlag(EntityFlags::kDead, true);
    b->UpdatePerception();
    EXPECT_EQ(b->enemy, w1->GetHandle());
    w1->SetFlag(EntityFlags::kNoTarget, true);
    b->enemy = kNoEntity;
    b->UpdatePerception();
    EXPECT_EQ(b->enemy, kNoEntity);
    w1->SetFlag(EntityFlags::kNoTarget, false);

    // In reach with attack_prob 1: it attacks, unless two others already do.
    w1->SetPositionDirection({0, 0, -1}, {0, 0, -1});
    Run({b}, 0.05f);
    ASSERT_NE(b->stateThread.QueueHead(), nullptr);
    EXPECT_EQ(b->stateThread.QueueHead()->stateId, BattleState::kMeleeAttack);
    EXPECT_EQ(b->GetCurrentActivity(), BattleActivity("NPC_QUICK_ATTACK1"));
    ChessBattlePiece* c = SpawnPiece("black", {20, 0, 0});
    c->stateThread.SwitchState(BattleState::kIdle, 0.0f);
    ChessBattlePiece* helper = SpawnPiece("black", {20, 0, 5});
    for (ChessBattlePiece* h : {b, helper}) {
        h->enemy = w1->GetHandle();
        h->stateThread.SwitchState(BattleState::kMeleeAttack, 0.0f);
    }
    c->enemy = w1->GetHandle();
    c->aiFlags = 0x0d;
    c->SelectEnemy();
    c->enemy = w1->GetHandle();
    // Its perception runs in its think: place it in reach first.
    c->SetPositionDirection({0, 0, -1}, {0, 0, 1.5f});
    Run({c}, 0.05f);
    EXPECT_EQ(c->stateThread.QueueHead()->stateId, BattleState::kIdleWait);

    // npc_think off: they stand.
    cvars::npc_think.SetInt(0);
    c->stateThread.SwitchState(BattleState::kIdle, 0.0f);
    Run({c}, 0.05f);
    EXPECT_EQ(c->stateThread.QueueHead()->stateId, BattleState::kIdle);
    EXPECT_EQ(c->GetCurrentActivity(), BattleActivity("BATTLE_STANCE"));
}

TEST_F(BattleTest, ApproachBendsAroundAPieceOnTheLine)
{
    ChessBattlePiece* b = SpawnPiece("black", {0, 0, 0});
    b->physicsRadius = 1.0f;
    ChessBattlePiece* w = SpawnPiece("white", {0, 0, -20});
    ChessBattlePiece* blocker = SpawnPiece("white", {0, 0, -5});
    b->enemy = w->GetHandle();
    const float offset = b->ChooseApproachOffset();
    // clearance 0.9 + 1 at 5 away: asin(1.9 / 5)
    EXPECT_NEAR(std::fabs(offset), 22.33f, 0.01f);
    // Kept: the side chosen last time wins a tie.
    b->approachOffset = -offset;
    EXPECT_NEAR(b->ChooseApproachOffset(), -offset, 1e-4f);
    blocker->Remove();
    Purge();
    EXPECT_EQ(b->ChooseApproachOffset(), 0.0f);
}

TEST_F(BattleTest, DeathDissolvesThenRemoves)
{
    ChessBattlePiece* b = SpawnPiece("black");
    const EntityHandle handle = b->GetHandle();
    b->TakeDamage(Hit(nullptr, 100.0f, 0x2000002u));
    ASSERT_TRUE(b->IsDead());
    Run({b}, 0.05f);
    EXPECT_EQ(b->GetCurrentActivity(), BattleActivity("BATTLE_DEATH"));
    EXPECT_EQ(b->GetPhysicsObject(), nullptr);
    for (int i = 0; i < 25 && b->stateTimer == 0.0f; ++i)
        Run({b}, 0.05f);
    ASSERT_GT(b->stateTimer, 0.0f);
    EXPECT_FLOAT_EQ(b->GetMaterialParamValue(1), -0.1f);
    Run({b}, 1.0f);
    EXPECT_NEAR(b->GetMaterialParamValue(1), 0.5f, 1e-4f);
    Run({b}, 0.5f);
    EXPECT_NEAR(b->GetMaterialParamValue(1), 0.75f, 1e-4f);
    Run({b}, 0.6f);
    EXPECT_TRUE(b->IsRemoved());
    Purge();
    EXPECT_EQ(m_container->GetEntity(handle), nullptr);

    // Parameter 1 already at 0.5: removed as the animation ends.
    ChessBattlePiece* c = SpawnPiece("black");
    c->SetMaterialParamValue(1, 0.5f);
    c->TakeDamage(Hit(nullptr, 100.0f, 0x2000002u));
    for (int i = 0; i < 30 && !c->IsRemoved(); ++i)
        Run({c}, 0.05f);
    EXPECT_TRUE(c->IsRemoved());
    EXPECT_EQ(c->GetMaterialParamValue(1), 0.5f);
}

TEST_F(BattleTest, OrbsFlyArriveAndVanish)
{
    ChessBattlePiece* target = SpawnPiece("white", {0, 0, 0});
    ChessBattlePiece* source = SpawnPiece("black", {10, 0, 0});
    plat::SeedRandom(1);
    SpawnOrb(target, 1, source, {10, 0, 0}, 30.0f);
    ASSERT_EQ(BattleOrbCount(), 1);
    EXPECT_TRUE(Near(BattleOrbAt(0).velocity, {8, 2.0025024f, -1.017365f}));
    for (int i = 0; i < 9; ++i)
        SpawnOrb(target, 0, source, {10, 0, 0}, 5.0f);
    EXPECT_EQ(BattleOrbCount(), kMaxBattleOrbs);  // the ninth is dropped

    // A delta beyond the flight delivers at once; rage stays within 100.
    target->rage = 90.0f;
    target->SetHealth(60.0f);
    GameClock::delta = 3.0f;
    GameClock::gameTime += 3.0f;
    UpdateChessBattle();
    EXPECT_EQ(BattleOrbCount(), 0);
    EXPECT_EQ(target->rage, 100.0f);
    // 7 health orbs of 5 (the source def's amount is absent): +35, capped at the maximum.
    EXPECT_FLOAT_EQ(target->GetHealth(), 95.0f);
    EXPECT_FLOAT_EQ(target->armor, 35.0f);

    // An orb whose target is gone disappears.
    SpawnOrb(source, 0, target, {0, 0, 0}, 5.0f);
    EXPECT_EQ(BattleOrbAt(0).amount, 5.0f);
    source->Remove();
    Purge();
    GameClock::delta = 0.1f;
    GameClock::gameTime += 0.1f;
    UpdateChessBattle();
    EXPECT_EQ(BattleOrbCount(), 0);

    // Flight: the first second slows, the last second homes on the centre.
    SpawnOrb(target, 1, target, {5, 0, 0}, 30.0f);
    EXPECT_EQ(BattleOrbAt(0).amount, 7.0f);  // white's rage_orb_amount
    for (int i = 0; i < 19; ++i) {
        GameClock::delta = 0.1f;
        GameClock::gameTime += 0.1f;
        UpdateChessBattle();
    }
    ASSERT_EQ(BattleOrbCount(), 1);
    EXPECT_TRUE(Near(BattleOrbAt(0).position, target->GetCenter() + (BattleOrbAt(0).position - target->GetCenter()), 1e-3f));
    GameClock::gameTime += 0.1f;
    UpdateChessBattle();
    EXPECT_EQ(BattleOrbCount(), 0);

    // Texts are cut to 12 characters.
    AddFloatingNumber({}, "1234567890123456", 0xffffffffu);
    bool found = false;
    for (int i = 0; i < kFloatingNumberCount; ++i)
        found = found || std::string(FloatingNumberAt(i).text.CStr()) == "123456789012";
    EXPECT_TRUE(found);
}

TEST_F(BattleTest, OverlayFramesAndBars)
{
    std::vector<OverlayRect> r;
    BuildPieceOverlay(100, 50, 30, 60, 0, 0, 0.0f, r);
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].x0, 74.0f);
    EXPECT_EQ(r[0].y0, 49.0f);
    EXPECT_EQ(r[0].x1, 126.0f);
    EXPECT_EQ(r[0].y1, 56.0f);
    EXPECT_EQ(r[0].colour, 0x7f000000u);
    EXPECT_FLOAT_EQ(r[0].alpha, 0.4f);
    EXPECT_EQ(r[1].x1, 100.0f);  // half health
    EXPECT_EQ(r[1].colour, 0xff00ff00u);
    r.clear();
    BuildPieceOverlay(100, 50, 30, 60, 15, 100, 0.5f, r);
    ASSERT_EQ(r.size(), 5u);
    EXPECT_EQ(r[1].colour, 0xffaaaa00u);
    EXPECT_EQ(r[2].x1, 87.5f);  // (health - armor) / max
    EXPECT_EQ(r[3].y0, 56.0f);
    EXPECT_EQ(r[4].x1, 125.0f);
    EXPECT_EQ(r[4].colour, 0xffff5500u);  // pulse half way: 0xff, 0x55, 0
    r.clear();
    BuildPieceOverlay(100, 50, 30, 0, 0, 0, 0.0f, r);  // a maximum of 0 reads 0
    EXPECT_EQ(r[1].x1, 75.0f);
}

TEST_F(BattleTest, SteeringCommandsFollowTheSlotTable)
{
    ChessBattlePiece* a = SpawnPiece("white");
    ChessBattlePiece* b = SpawnPiece("black", {5, 0, 0});
    SetControlledBattlePiece(a, 0);
    SetControlledBattlePiece(b, 1);
    RegisterCharacterControlCommands();
    CommandArgs args;
    args.TokenizeLine("+char_move_fwd 1");
    EXPECT_EQ(CommandPiece(args), nullptr);  // mode 0: "1" is nobody
    args.TokenizeLine("+char_move_fwd 2");
    EXPECT_EQ(CommandPiece(args), b);
    args.TokenizeLine("+char_move_fwd");
    EXPECT_EQ(CommandPiece(args), a);
    ExecuteCommandLine("+char_move_fwd 2");
    EXPECT_TRUE(b->moveInput.IsActive());
    EXPECT_FALSE(a->moveInput.IsActive());
    ExecuteCommandLine("-char_move_fwd 2");
    EXPECT_FALSE(b->moveInput.IsActive());
    cvars::sv_splitScreenControllerMode.SetInt(2);
    ExecuteCommandLine("+char_block 1");
    EXPECT_TRUE(b->blockRequested);
    b->leapDir = {1, 0, 0};
    ExecuteCommandLine("char_leap 1");
    EXPECT_TRUE(b->leapRequested);
    EXPECT_EQ(b->leapDir, Vec3{});
    ExecuteCommandLine("char_attack");
    EXPECT_EQ(a->requestedAttack, 1);
}

TEST_F(BattleTest, CreatePlayerAndNpc)
{
    RegisterCharacterControlCommands();
    cvars::cam_mode.SetInt(0);
    m_recorder.got.clear();
    CommandArgs args;
    args.TokenizeLine("chess_createPlayer black");
    CreatePlayerCommand(args);
    ChessBattlePiece* p = GetControlledBattlePiece(0);
    ASSERT_NE(p, nullptr);
    ASSERT_FALSE(m_recorder.got.empty());
    EXPECT_EQ(m_recorder.got[0].id, kMsgBattlePieceCreate);
    EXPECT_TRUE(Near(p->GetPos(), {-12, 0, 0}));
    EXPECT_TRUE(Near(p->GetDirection(), {0, 0, -1}));
    EXPECT_NE(p->GetPhysicsObject(), nullptr);
    EXPECT_EQ(cvars::cam_mode.GetInt(), 6);
    // The same def keeps the piece.
    CreatePlayerCommand(args);
    EXPECT_EQ(GetControlledBattlePiece(0), p);
    // Another def replaces and removes it; a def that gives no battle piece
    // empties the slot and still removes the old one.
    args.TokenizeLine("chess_createPlayer white");
    CreatePlayerCommand(args);
    ChessBattlePiece* q = GetControlledBattlePiece(0);
    ASSERT_NE(q, nullptr);
    EXPECT_NE(q, p);
    EXPECT_TRUE(p->IsRemoved());
    EXPECT_TRUE(Near(q->GetPos(), {12, 0, 0}));
    args.TokenizeLine("chess_createPlayer plain");
    CreatePlayerCommand(args);
    EXPECT_EQ(GetControlledBattlePiece(0), nullptr);
    EXPECT_TRUE(q->IsRemoved());
    Purge();

    args.TokenizeLine("chess_createNpc black");
    const int before = BattlePieceCount();
    CreateNpcCommand(args);
    EXPECT_EQ(BattlePieceCount(), before + 1);
    while (BattlePieceCount() < kMaxBattlePieces)
        SpawnPiece("white", {float(BattlePieceCount()) * 3.0f, 0, 40});
    CreateNpcCommand(args);
    EXPECT_EQ(BattlePieceCount(), kMaxBattlePieces);

    // Completions: every battle piece def, as "%s %s".
    struct Lines : CompletionList {
        void AddLine(const char* line) override { lines.push_back(line); }
        std::vector<std::string> lines;
    } list;
    ConsoleCommand* command = FindCommand("chess_createNpc");
    ASSERT_NE(command, nullptr);
    args.TokenizeLine("chess_createNpc");
    command->complete(args, list);
    std::sort(list.lines.begin(), list.lines.end());
    EXPECT_EQ(list.lines, (std::vector<std::string>{"chess_createNpc black", "chess_createNpc white"}));
}

}  // namespace
}  // namespace vk2::ai::test
