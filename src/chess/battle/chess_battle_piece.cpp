/*
 * Drives the battle pieces, both player-steered and computer-run. Each Think reads steering or
 * perception, runs the state thread, lets the base class advance the animation, and then turns
 * root motion and pushes into one collision-checked move. States start activities, and the
 * animation's frame commands trigger the blows. Blows reach other pieces through TakeDamage, which
 * leaves painKind, knockback or attackWasBlocked for their states to read. All pieces share the
 * battle list and the two control slots, which the constructor, the destructor and
 * SetControlledBattlePiece keep up to date.
 */
#include "chess/battle/chess_battle_piece.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "app/clock/game_clock.h"
#include "app/devtools/debug_draw_queue.h"
#include "app/input/controller_rumble.h"
#include "audio/sound_system.h"
#include "chess/battle/battle_orbs.h"
#include "chess/battle/split_screen.h"
#include "core/console/cvar_table.h"
#include "core/kernel/logger.h"
#include "core/kernel/message_bus.h"
#include "entity/damage_info.h"
#include "entity/effect_entity.h"
#include "entity/entity_classes.h"
#include "entity/entity_container.h"
#include "entity/entity_defs.h"
#include "entity/game_commands.h"
#include "entity/game_materials.h"
#include "entity/physics_overlaps.h"
#include "entity/physics_shared.h"
#include "entity/traces.h"
#include "physics/physics_object.h"
#include "platform/random.h"
#include "render/camera/active_camera.h"
#include "render/camera/camera.h"
#include "render/model/anim_names.h"
#include "render/model/sequence.h"
#include "script/script_dict.h"
#include "script/script_method_args.h"

namespace vk2::ai {

// Until registration fills this in, Cast gives null for every entity.
ClassInfo* ChessBattlePiece::s_record = nullptr;

namespace {

constexpr float kRadToDeg = 57.29578f;
constexpr float kDegToRad = 0.017453292f;
// The collision group of the bodies: the one the melee swings and both
// sweep masks of the collision move reach.
constexpr int kBattlePieceGroup = 6;

// The slots do not own their pieces. A piece sits in at most one of them, and the destructor
// empties the slot of a piece that goes.
ChessBattlePiece* g_controlled[2] = {nullptr, nullptr};
// Entries 0 to g_count - 1 are in use without gaps. Their order is not stable, because a leaving
// piece is replaced by the last one.
ChessBattlePiece* g_list[kMaxBattlePieces] = {};
int g_count = 0;

// Activity ids by name, looked up once.
struct Activities {
    int stance, move, npcMove, pain, death, block, blocked, leapForward, leapBackward;
    // Requests count from 1: 1 to 5 pick quick[r - 1], 6 and 7 pick strong[r - 6]. The npc arrays
    // run parallel and serve pieces no player controls.
    int quick[5], npcQuick[5], strong[2], npcStrong[2], attackBlocked, npcAttackBlocked;
    Activities()
    {
        stance = BattleActivity("BATTLE_STANCE");
        move = BattleActivity("BATTLE_MOVE");
        npcMove = BattleActivity("NPC_BATTLE_MOVE");
        pain = BattleActivity("BATTLE_PAIN");
        death = BattleActivity("BATTLE_DEATH");
        block = BattleActivity("BLOCK");
        blocked = BattleActivity("BLOCKED");
        leapForward = BattleActivity("LEAP_FORWARD");
        leapBackward = BattleActivity("LEAP_BACKWARD");
        char name[32];
        for (int i = 0; i < 5; ++i) {
            std::snprintf(name, sizeof name, "QUICK_ATTACK%d", i + 1);
            quick[i] = BattleActivity(name);
            std::snprintf(name, sizeof name, "NPC_QUICK_ATTACK%d", i + 1);
            npcQuick[i] = BattleActivity(name);
        }
        for (int i = 0; i < 2; ++i) {
            std::snprintf(name, sizeof name, "STRONG_ATTACK%d", i + 1);
            strong[i] = BattleActivity(name);
            std::snprintf(name, sizeof name, "NPC_STRONG_ATTACK%d", i + 1);
            npcStrong[i] = BattleActivity(name);
        }
        attackBlocked = BattleActivity("ATTACK_BLOCKED1");
        npcAttackBlocked = BattleActivity("NPC_ATTACK_BLOCKED1");
    }
};
const Activities& Act()
{
    // Built on the first call; later calls return the same ids without another lookup by name.
    static const Activities a;
    return a;
}

float Uniform() { return float(plat::Random()) / 32767.0f; }

// Brings an angle into -180 to 180, so 270 becomes -90. Differences of two yaws go through this so
// that a turn takes the shorter way.
float Wrap180(float a)
{
    while (a > 180.0f)
        a -= 360.0f;
    while (a < -180.0f)
        a += 360.0f;
    return a;
}

// Yaw 0 looks along -z and yaw 90 along +x; DirOfYaw is the inverse.
float YawOf(const Vec3& v) { return std::atan2(v.x, -v.z) * kRadToDeg; }
Vec3 DirOfYaw(float yaw) { return {std::sin(yaw * kDegToRad), 0.0f, -std::cos(yaw * kDegToRad)}; }

Vec3 Horizontal(const Vec3& v) { return {v.x, 0.0f, v.z}; }
float HLength(const Vec3& v) { return std::sqrt(v.x * v.x + v.z * v.z); }
Vec3 HNormal(const Vec3& v)
{
    const float l = HLength(v);
    // A vector with no horizontal part gives zero rather than a division by zero. Callers that
    // need a direction test the length and put their own default in its place.
    return l > 0.0f ? Vec3{v.x / l, 0.0f, v.z / l} : Vec3{};
}

BaseEntity* Resolve(EntityHandle handle)
{
    EntityContainer* c = GetEntityContainer();
    return c && handle != kNoEntity ? c->GetEntity(handle) : nullptr;
}

const ScriptDict* DefTable(const BaseEntity* e)
{
    const EntityDef* def = e ? e->GetDef() : nullptr;
    // The pointer leads into the def's own table, so it is for reading and is not the caller's to
    // free.
    return def && def->table.IsValid() ? &def->table : nullptr;
}

float DefFloat(const BaseEntity* e, const char* key, float fallback)
{
    const ScriptDict* t = DefTable(e);
    return t ? t->GetFloatDefault(key, fallback) : fallback;
}

// A removed piece stays in the list until its destructor runs, so loops over the list need this
// test.
bool Live(const ChessBattlePiece* p) { return p && !p->IsRemoved(); }

// --- Script methods.
int ScriptSetScriptedActivity(ScriptMethodArgs* a)
{
    // Script argument 1 is the first one after the object. The returned number matches the count
    // of values pushed, here none.
    if (auto* e = a->Self<ChessBattlePiece>(*ChessBattlePiece::s_record))
        e->SetScriptedActivity(a->GetString(1));
    return 0;
}
int ScriptEnableAi(ScriptMethodArgs* a)
{
    if (auto* e = a->Self<ChessBattlePiece>(*ChessBattlePiece::s_record))
        e->aiEnabled = a->GetBool(1);
    return 0;
}
int ScriptGetArmor(ScriptMethodArgs* a)
{
    auto* e = a->Self<ChessBattlePiece>(*ChessBattlePiece::s_record);
    a->PushFloat(e ? e->armor : 0.0f);
    return 1;
}
int ScriptGetRageAmount(ScriptMethodArgs* a)
{
    auto* e = a->Self<ChessBattlePiece>(*ChessBattlePiece::s_record);
    a->PushFloat(e ? e->rage : 0.0f);
    return 1;
}
int ScriptIsRageActive(ScriptMethodArgs* a)
{
    auto* e = a->Self<ChessBattlePiece>(*ChessBattlePiece::s_record);
    // The same threshold RequestStrongAttack uses; a running energizer is not counted here.
    a->PushBool(e && e->rage >= 100.0f);
    return 1;
}

const ScriptMethod kBattleMethods[] = {
    {"SetScriptedActivity", ScriptSetScriptedActivity},
    {"EnableAi", ScriptEnableAi},
    {"GetArmor", ScriptGetArmor},
    {"GetRageAmount", ScriptGetRageAmount},
    {"IsRageActive", ScriptIsRageActive},
    {nullptr, nullptr},
};

}  // namespace

int BattleActivity(const char* name) { return rend::GetActivityId(name); }

void RegisterChessBattlePieceClass()
{
    ChessBattlePiece::s_record = FillEntityClassRecord("ChessBattlePiece", sizeof(ChessBattlePiece),
                                                       &CreateClassInstance<ChessBattlePiece>, kBattleMethods);
}

ChessBattlePiece* ChessBattlePiece::Cast(BaseEntity* entity)
{
    // The class test comes before the static_cast, which checks nothing itself. A null entity or
    // an unregistered class gives null.
    return entity && s_record && entity->IsKindOf(*s_record) ? static_cast<ChessBattlePiece*>(entity) : nullptr;
}

// --- Shared state.

ChessBattlePiece* GetControlledBattlePiece(int slot) { return g_controlled[slot == 1 ? 1 : 0]; }

bool IsControlledBattlePiece(const ChessBattlePiece* piece)
{
    // The null test matters because empty slots hold null, which would otherwise match a null
    // piece.
    return piece && (g_controlled[0] == piece || g_controlled[1] == piece);
}

void SetControlledBattlePiece(ChessBattlePiece* piece, int slot)
{
    const int s = slot == 1 ? 1 : 0;
    // Moving a piece from one slot to the other empties the first, so two players never steer the
    // same piece.
    if (piece && g_controlled[1 - s] == piece)
        g_controlled[1 - s] = nullptr;
    ChessBattlePiece* old = g_controlled[s];
    if (old == piece)
        return;
    bool noTarget = false;
    if (old) {
        // The no-target flag passes from the old piece to the new one, so a player who was ignored
        // by enemies stays so after a change of piece. With no old piece the flag is cleared.
        noTarget = old->HasFlag(EntityFlags::kNoTarget);
        old->ResetSteering();
    }
    g_controlled[s] = piece;
    if (piece) {
        piece->ResetSteering();
        piece->SetFlag(EntityFlags::kNoTarget, noTarget);
    }
}

int BattlePieceCount() { return g_count; }
ChessBattlePiece* BattlePieceAt(int index) { return index >= 0 && index < g_count ? g_list[index] : nullptr; }

void GetBattlePieceHandles(ScriptDict& table)
{
    // n advances only for live pieces, so the script array has no holes.
    int n = 0;
    for (int i = 0; i < g_count; ++i)
        if (Live(g_list[i]))
            table.SetIntAt(n++, g_list[i]->GetHandle());  // stored at n + 1
}

// --- The piece.

ChessBattlePiece::ChessBattlePiece()
{
    // The class record must exist before SetClassInfo uses it, so a piece constructed early has
    // the classes registered first.
    if (!s_record)
        RegisterChessPieceClasses();
    SetClassInfo(s_record);
    // A piece over the limit still exists but stays unlisted: enemy searches and the count do not
    // see it, and m_listed keeps the destructor from looking for its entry.
    if (g_count >= kMaxBattlePieces) {
        VK2_ERROR("Too many ChessBattlePiece simultaneously. max allowed %d", kMaxBattlePieces);
    } else {
        g_list[g_count++] = this;
        m_listed = true;
    }
    for (MeleeAttack& m : meleeAttacks)
        m.owner = this;
    // These are the key codes the char_move commands send; the two must agree.
    moveInput.SetKeys(1, 2, 3, 4);
}

ChessBattlePiece::~ChessBattlePiece()
{
    // Only the pointer is cleared here, without a steering reset, since the piece is already being
    // destroyed.
    for (ChessBattlePiece*& slot : g_controlled)
        if (slot == this)
            slot = nullptr;
    // Only a listed piece has a place to free.
    for (int i = 0; m_listed && i < g_count; ++i) {
        if (g_list[i] == this) {
            // The last entry fills the gap, so the list stays packed at the cost of its order.
            g_list[i] = g_list[g_count - 1];
            g_list[--g_count] = nullptr;
            break;
        }
    }
    for (MeleeAttack& m : meleeAttacks)
        m = MeleeAttack{};
    stateThread.ClearStates();
}

// Gives the state thread the method for a state id; an unknown id gives null.
ChessBattlePiece::Handler ChessBattlePiece::GetStateHandler(int id)
{
    switch (id) {
    case BattleState::kIdle: return &ChessBattlePiece::StateIdle;
    case BattleState::kApproaching: return &ChessBattlePiece::StateApproaching;
    case BattleState::kMeleeAttack: return &ChessBattlePiece::StateMeleeAttack;
    case BattleState::kPain: return &ChessBattlePiece::StatePain;
    case BattleState::kDeath: return &ChessBattlePiece::StateDeath;
    case BattleState::kIdleWait: return &ChessBattlePiece::StateIdleWait;
    case BattleState::kPlayActivity: return &ChessBattlePiece::StatePlayActivity;
    case BattleState::kLeap: return &ChessBattlePiece::StateLeap;
    default: return nullptr;
    }
}

void ChessBattlePiece::Spawn(const ScriptDict& def)
{
    ChessPieceEntity::Spawn(def);
    stateThread.ClearStates();
    // StateIdle is the hub from which the other states are entered and to which the living ones
    // return, so it is queued first.
    stateThread.QueueState(BattleState::kIdle, 0.0f, 0.0f);
    if (def.IsValid()) {
        int group = 0;
        // A negative group in the def is ignored and the piece keeps the group it had.
        if (def.GetInt("relationship_group", group) && group >= 0)
            ApplyRelationshipGroup(uint32_t(group));
        float f = 0.0f;
        if (def.GetFloat("physics_radius", f))
            physicsRadius = std::max(f, 0.5f);
        // The def holds the full height and the piece half of it: a physics_height of 6 gives 3.
        // The floors keep a tiny value from making a degenerate body.
        if (def.GetFloat("physics_height", f))
            halfHeight = std::max(f / 2.0f, 1.0f);
        if (def.GetFloat("rotation_speed", f))
            rotationSpeed = std::clamp(f, -30.0f, 144.0f);
        int n = 0;
        if (def.GetInt("max_enemy_attackers", n))
            maxEnemyAttackers = n;
        def.GetFloat("attack_prob", attackProb);
        def.GetFloat("strong_attack_prob", strongAttackProb);
        def.GetFloat("block_prob", blockProb);
    }
    char key[32];
    for (int i = 0; i < kBattleMeleeBoxes; ++i) {
        std::snprintf(key, sizeof key, "melee_box%d_bone", i);
        // A bone that is not found is stored as -1. StartMeleeSwing then reports it, and
        // UpdateMeleeSwings skips that box.
        meleeBones[i] = FindBone(def.IsValid() ? def.GetStringDefault(key, "Weapon_01") : "Weapon_01");
        MeleeBox box{{0.3f, 0.3f, 0.3f}, {0.3f, 0.3f, 0.3f}};
        if (def.IsValid()) {
            std::snprintf(key, sizeof key, "melee_box%d_min", i);
            def.GetVec3(key, box.min);
            std::snprintf(key, sizeof key, "melee_box%d_max", i);
            def.GetVec3(key, box.max);
        }
        meleeAttacks[i].SetBox(box);
        std::snprintf(key, sizeof key, "melee_damage%d", i);
        const float d = def.IsValid() ? def.GetFloatDefault(key, 1.0f) : 1.0f;
        // Negative damage would heal, so it becomes zero.
        meleeAttacks[i].damage = d < 0.0f ? 0.0f : d;
        meleeAttacks[i].owner = this;
    }
    PlayActivity(Act().stance, true, true, false);
    // A random start time keeps pieces that spawn together from idling in step. Both times are set
    // alike, so the first update sees no jump between them.
    if (m_sequence)
        m_localTime = m_prevLocalTime = Uniform();
    if (MessageBus* bus = GetMessageBus())
        bus->Post({kMsgBattlePieceSpawned, GetHandle(), 0});
}

bool ChessBattlePiece::PostSpawn()
{
    const bool ok = ChessPieceEntity::PostSpawn();
    const Vec3 facing = GetDirection();
    Vec3 h = HNormal(facing);
    // Battle pieces turn about the vertical axis only. A tilted facing is flattened, and one
    // pointing straight up or down falls back to -z.
    if (std::fabs(facing.y) > 1e-4f) {
        VK2_ERROR("ChessBattlePiece '%s' is staying not vertical", GetName());
        if (HLength(h) == 0.0f)
            h = {0.0f, 0.0f, -1.0f};
        SetPositionDirection(h, GetPos());
    }
    referenceDir = HLength(h) > 0.0f ? h : Vec3{0.0f, 0.0f, -1.0f};
    return ok;
}

bool ChessBattlePiece::CreatePhysics()
{
    // Destroying the old body first lets this be called again on a piece that already has one.
    DestroyPhysics();
    m_physicsDesc = 5;
    m_physicsFlags = 8;
    // The cylinder is raised by half its height, so its base rests at the entity's origin.
    const Matrix44 offset = Matrix44::FromTranslation({0.0f, halfHeight, 0.0f});
    const PhysicsShared* params = GetDef() ? &GetDef()->physics : nullptr;
    PhysicsObject* body =
        CreateCylinderBody(&offset, params, physicsRadius, halfHeight, GetWorldTransform(), false, kBattlePieceGroup, 1);
    if (!body) {
        VK2_ERROR("%s: Failed to initialize physics for entity def '%s'", GetName(),
                  GetEntityDefName() ? GetEntityDefName() : "");
        return false;
    }
    // Kinematic, because CollisionMove decides where the piece goes and the body just follows. The
    // owner pointer below is how sweeps and overlaps find the piece behind a body.
    body->SetKinematic(true);
    body->m_owner = this;
    m_physicsObject = body;
    return true;
}

void ChessBattlePiece::TeleportPhysics()
{
    // The body is gone once StateDeath has destroyed it, while the piece itself still plays its
    // death.
    if (m_physicsObject)
        m_physicsObject->Teleport(GetWorldTransform());
}
void ChessBattlePiece::MovePhysicsKinematic() { TeleportPhysics(); }
void ChessBattlePiece::UpdateKinematicPhysics(const BoneMask& bones)
{
    if (bones.Has(0))
        TeleportPhysics();
}

// At 1.4 half heights this point lies at 70 percent of the full height, so a half height of 3 puts
// it 4.2 units up. Effects, floating numbers and orbs use it.
Vec3 ChessBattlePiece::GetCenter() { return GetPos() + Vec3{0.0f, 1.4f * halfHeight, 0.0f}; }

bool ChessBattlePiece::IsControlled() const { return IsControlledBattlePiece(this); }

float ChessBattlePiece::Yaw() { return YawOf(GetDirection()); }

bool ChessBattlePiece::InState(int id) const
{
    // The queue head is the running state; an empty queue matches no id.
    const auto* head = stateThread.QueueHead();
    return head && head->stateId == id;
}

// States start a one-shot activity with this and then poll ActivityEnded, while LoopActivity is
// called again on each frame that a looping pose should last.
void ChessBattlePiece::PlayBattleActivity(int activity) { PlayActivity(activity, false, true, false); }
void ChessBattlePiece::LoopActivity(int activity) { UpdateActivity(activity, true); }
bool ChessBattlePiece::ActivityEnded() const { return IsActivityDone(); }

bool ChessBattlePiece::ModelHas(int activity) const
{
    const rend::RenderModel* model = GetModel();
    if (!model || activity < 0 || activity >= rend::kActivityCount)
        return false;
    // Lets callers check that a combo step or a backward leap exists before choosing it.
    for (const rend::Sequence* s : model->sequences)
        if (s && s->activity == activity)
            return true;
    return false;
}

ChessBattlePiece* ChessBattlePiece::Enemy() const
{
    // The enemy is resolved from its handle on every call, so one removed since the last frame
    // gives null instead of a stale pointer.
    ChessBattlePiece* e = Cast(Resolve(enemy));
    return Live(e) ? e : nullptr;
}

void ChessBattlePiece::ResetSteering()
{
    referenceDir = HNormal(GetDirection());
    if (HLength(referenceDir) == 0.0f)
        referenceDir = {0.0f, 0.0f, -1.0f};
    // Pending requests are dropped so that a piece changing hands does not carry out its former
    // player's input.
    requestedAttack = 0;
    blockRequested = false;
    leapRequested = false;
    painKind = 0;
    moveInput.Clear();
}

void ChessBattlePiece::SetMoveInput(float moveX, float moveY, float leapX, float leapY)
{
    moveInput.SetAnalog(moveX, moveY);
    // A leap fires only when the stick leaves the 0.3 dead zone. Going from (0, 0) to (0.5, 0)
    // leaps; moving on to (0.6, 0) does not until the stick has been back inside.
    const bool wasInside = std::fabs(lastLeapStick[0]) <= 0.3f && std::fabs(lastLeapStick[1]) <= 0.3f;
    const bool outside = std::fabs(leapX) > 0.3f || std::fabs(leapY) > 0.3f;
    if (wasInside && outside) {
        // The stick is read relative to referenceDir: pushed up, (0, 1), it leaps straight along
        // it, and pushed right, (1, 0), 90 degrees to the right.
        leapDir = DirOfYaw(YawOf(HNormal(referenceDir)) + std::atan2(leapX, leapY) * kRadToDeg);
        leapRequested = true;
    }
    lastLeapStick[0] = leapX;
    lastLeapStick[1] = leapY;
}

namespace {
bool IsActivityOrTransitionFrom(const AnimatedEntity& e, int activity)
{
    if (e.GetCurrentActivity() == activity)
        return true;
    // While the blend out of a blow still plays, that blow counts as current, so a slightly late
    // press can still continue the combo.
    return e.m_sequence && e.IsTransitionPlaying() && e.m_sequence->transitionFrom == activity;
}
}  // namespace

void ChessBattlePiece::RequestQuickAttack()
{
    // A press with more than a second of the swing left is ignored as too early to be the next
    // blow.
    if (InState(BattleState::kMeleeAttack) && GetTimeLeft() > 1.0f)
        return;
    requestedAttack = 1;
    // While QUICK_ATTACK2 plays, i is 1 and the request becomes 3, provided the model has
    // QUICK_ATTACK3. Otherwise the chain starts over at 1.
    for (int i = 0; i < 4; ++i)
        if (IsActivityOrTransitionFrom(*this, Act().quick[i]) && ModelHas(Act().quick[i + 1]))
            requestedAttack = i + 2;
}

void ChessBattlePiece::RequestStrongAttack()
{
    // A strong attack needs full rage or a running energizer. The rage is not spent here but when
    // StateMeleeAttack starts the blow.
    if (rage < 100.0f && !energizer)
        return;
    requestedAttack = 6;
    if (IsActivityOrTransitionFrom(*this, Act().strong[0]) && ModelHas(Act().strong[1]))
        requestedAttack = 7;
}

void ChessBattlePiece::SetAttackDamage(int request)
{
    // These defaults hold when the def has no table or the request is out of range, so a bad
    // request cannot keep an earlier blow's strength.
    attackDamage = 1.0f;
    attackIsStrong = false;
    const ScriptDict* t = DefTable(this);
    if (!t || request < 1 || request > 7)
        return;
    const bool strong = request >= 6;
    attackIsStrong = strong;
    // Request 3 reads item 2 of quick_damage, and request 7 item 1 of strong_damage.
    const int index = strong ? request - 6 : request - 1;
    const char* key = strong ? "strong_damage" : "quick_damage";
    const char* npcKey = strong ? "strong_damage_npc" : "quick_damage_npc";
    float v = 0.0f;
    // A piece no player controls tries its npc value first and falls back to the shared one.
    if (!IsControlled() && t->GetFloatOrArrayItem(npcKey, index, v))
        attackDamage = v;
    else if (t->GetFloatOrArrayItem(key, index, v))
        attackDamage = v;
}

void ChessBattlePiece::AddHealth(float amount)
{
    if (IsDead())
        return;
    const float missing = GetMaxHealth() - GetHealth();
    if (missing > 0.0f) {
        char text[16];
        std::snprintf(text, sizeof text, "%d", int(amount));
        AddFloatingNumber(GetCenter(), text, 0xff00ff00u);
    }
    // The number above shows the whole amount, but only what fits is added. At 95 of 100, a gift
    // of 25 shows 25 and adds 5 to both health and armor.
    const float add = std::min(amount, std::max(missing, 0.0f));
    m_health += add;
    armor += add;
}

void ChessBattlePiece::Rumble(float strength, float duration)
{
    const int slot = g_controlled[0] == this ? 0 : g_controlled[1] == this ? 1 : -1;
    // Only controlled pieces have a controller to shake; the split-screen table then picks which
    // one belongs to the slot.
    if (slot < 0)
        return;
    const QteRumble r = BattlePieceRumble(cvars::sv_splitScreenControllerMode.GetInt(), slot);
    if (r.primary)
        AddPrimaryControllerRumble(-1, strength, duration);
    if (r.secondary)
        AddSecondaryControllerRumble(strength, duration);
}

void ChessBattlePiece::SetScriptedActivity(const char* name)
{
    const int id = rend::GetActivityId(name ? name : "");
    if (id >= rend::kActivityCount)
        VK2_ERROR("Can't find activity name '%s' in SetActivity() for entity '%s'", name ? name : "", GetName());
    // A nonzero value makes StateIdle enter kPlayActivity, which plays it once and clears it.
    scriptedActivity = id;
}

// --- Turning and moving.

void ChessBattlePiece::RotateTowards(const Vec3& dir, float rate)
{
    if (HLength(dir) == 0.0f)
        return;
    const float cur = Yaw();
    // From yaw 170 to -170 the raw difference is -340, which wraps to 20, so the piece turns the
    // short way.
    float diff = Wrap180(YawOf(dir) - cur);
    // The turn is limited by time: 144 degrees a second over a 0.05 s frame allows 7.2 degrees.
    const float step = std::fabs(rate) * GameClock::delta;
    diff = std::clamp(diff, -step, step);
    SetPositionDirection(DirOfYaw(cur + diff), GetPos());
}

void ChessBattlePiece::CollisionMove(const Vec3& m)
{
    // A move shorter than 0.001 units ends here, before the position is written, so a piece at
    // rest is left untouched.
    if (m.x * m.x + m.z * m.z < 1e-6f || !m_physicsObject)
        return;
    const Vec3 moveDir = HNormal(m);
    Vec3 cur = GetPos();
    Vec3 target = cur + Horizontal(m);
    // Both masks contain 64, the bit of group 6 and so of the other pieces. They differ in 1024
    // for a controlled piece and 2048 for the rest.
    const uint32_t mask = IsControlled() ? 1091u : 2115u;
    IgnoreEntityFilter filter(this);
    bool reached = false;
    // Every pass sweeps the remaining way, stops at what it hits and turns the rest along the
    // surface. Five passes bound the work in a corner.
    for (int pass = 0; pass < 5; ++pass) {
        Vec3 rem = Horizontal(target - cur);
        const float len = HLength(rem);
        // Stops when almost nothing is left, or when sliding would carry the piece back against
        // the move it asked for, which would make it jitter in corners.
        if (len < 0.001f || Dot(rem, m) <= 0.0f)
            break;
        const Vec3 remDir = rem * (1.0f / len);
        // The sweep reaches 0.02 further than the move, and after a hit the piece stops 0.02
        // short, so the next sweep does not start in contact.
        const float sweepLen = len + 0.02f;
        SweepResult out;
        SweepSphere(&filter, cur + Vec3{0.0f, halfHeight, 0.0f}, physicsRadius, remDir * sweepLen, out, mask,
                    QueryKinds::kAll);
        // Written as a negated comparison so that a fraction that is not a number counts as no
        // hit.
        if (out.count == 0 || !(out.fraction <= 1.0f)) {
            cur = target;
            reached = true;
            break;
        }
        const Vec3 n = HNormal(out.normal);
        // The part of the remaining way that presses into the surface; zero or less means the
        // piece is only grazing it.
        const float along = -Dot(rem, n);
        BaseEntity* hitEntity = out.entity ? out.entity : (out.object ? static_cast<BaseEntity*>(out.object->m_owner) : nullptr);
        if (ChessBattlePiece* other = Cast(hitEntity)) {
            // The other piece is not moved here. It gets a push that its own Think applies through
            // its own collision move, so it cannot be shoved through a wall.
            if (along > 0.0f)
                other->pushVector = other->pushVector - n * along;
        } else if (out.object && !out.object->IsStaticOrKinematic() && along > 0.0f) {
            // Scaling by the inverse frame time gives about the same impulse at any frame rate.
            out.object->AddForceAtPos(remDir * (along * GameClock::invDelta * 25.0f), out.point, 0);
        }
        const float hitDist = out.fraction * sweepLen;
        if (hitDist > 0.02f)
            cur = cur + remDir * (hitDist - 0.02f);
        const float p = HLength(target - cur);
        // The direction without its part along the normal. Moving along (0.71, 0, -0.71) into a
        // wall with normal (-1, 0, 0) leaves (0, 0, -0.71), which is a slide along the wall.
        const Vec3 slide = moveDir - n * Dot(moveDir, n);
        target = cur + Horizontal(slide) * p;
    }
    (void)reached;
    // Battle pieces stand on the plane y = 0, so any height is discarded before the position is
    // written.
    cur.y = 0.0f;
    SetPosition(cur);
    TeleportPhysics();
}

Vec3 ChessBattlePiece::PickAttackDirection(const Vec3& dir)
{
    const Vec3 d = HNormal(dir);
    const Vec3 pos = GetPos();
    // The choice goes by angle, not distance: within 10 units, a target straight ahead at 9 is
    // taken over one at 2 that stands 30 degrees off. With none inside 90 degrees the given
    // direction comes back unchanged.
    float best = 90.0f;
    Vec3 result = dir;
    for (int i = 0; i < g_count; ++i) {
        ChessBattlePiece* o = g_list[i];
        if (!Live(o) || o == this || o->IsAncestorOf(this) || BaseEntity::IsFriend(this, o))
            continue;
        const Vec3 to = Horizontal(o->GetPos() - pos);
        const float dist = HLength(to);
        if (dist > 10.0f || dist == 0.0f)
            continue;
        const float angle = std::fabs(Wrap180(YawOf(to) - YawOf(d)));
        if (angle < best) {
            best = angle;
            result = to * (1.0f / dist);
        }
    }
    return result;
}

float ChessBattlePiece::ChooseApproachOffset()
{
    ChessBattlePiece* e = Enemy();
    if (!e)
        return 0.0f;
    const Vec3 pos = GetPos();
    // Offsets are measured from the enemy's direction. Starting with the full circle free, the arc
    // each other piece blocks is cut out, and the free offset nearest to straight ahead is
    // preferred.
    const float targetYaw = YawOf(Horizontal(e->GetPos() - pos));
    struct Interval {
        float lo, hi;
    };
    Interval set[16] = {{-180.0f, 180.0f}};
    int count = 1;
    for (int i = 0; i < g_count; ++i) {
        ChessBattlePiece* o = g_list[i];
        if (!Live(o) || o == this || o == e)
            continue;
        const Vec3 to = Horizontal(o->GetPos() - pos);
        const float d = HLength(to);
        float clearance = 0.9f * physicsRadius + o->physicsRadius;
        // When the pieces already stand within the clearance, a smaller one is tried; if even that
        // exceeds the distance the piece is ignored, since it would block every direction.
        if (d < clearance) {
            clearance = o->physicsRadius;
            if (clearance > d)
                continue;
        }
        const float offset = Wrap180(targetYaw - YawOf(to));
        // Half the angle the obstacle covers. With both radii 1 the clearance is 1.9; at distance
        // 3.8 the ratio is 0.5 and the half angle 30 degrees, so an obstacle dead ahead cuts -30
        // to 30.
        const float half = std::asin(std::clamp(clearance / d, 0.0f, 1.0f)) * kRadToDeg;
        const float cutLo = offset - half, cutHi = offset + half;
        // The count is fixed before the loop, so upper parts added by a split are not tested
        // against the cut that made them.
        const int n = count;
        for (int k = 0; k < n; ++k) {
            Interval& iv = set[k];
            if (cutHi <= iv.lo || cutLo >= iv.hi)
                continue;
            if (cutLo > iv.lo && cutHi < iv.hi) {
                // A split: the upper piece needs a slot of its own.
                const Interval upper{cutHi, iv.hi};
                iv.hi = cutLo;
                if (count < 16)
                    set[count++] = upper;
            } else if (cutLo <= iv.lo && cutHi >= iv.hi) {
                iv.hi = iv.lo;  // cut away: no width left
            } else if (cutLo <= iv.lo) {
                iv.lo = cutHi;
            } else {
                iv.hi = cutLo;
            }
        }
    }
    float best = 180.0f;
    for (int k = 0; k < count; ++k) {
        // The point of this free range closest to straight ahead, which is 0 itself if the range
        // contains it.
        const float c = std::clamp(0.0f, set[k].lo, set[k].hi);
        const float mc = std::fabs(c), mb = std::fabs(best);
        // A new side must be over 25 degrees better to win outright. Within 25 the one nearer to
        // last time's offset wins, so the piece does not swing from side to side: between -30 and
        // 30 after an earlier -28, it stays with -30.
        if (mc < mb - 25.0f) {
            best = c;
        } else if (std::fabs(mc - mb) <= 25.0f &&
                   std::fabs(Wrap180(c - approachOffset)) < std::fabs(Wrap180(best - approachOffset))) {
            best = c;
        }
    }
    approachOffset = best;
    return best;
}

void ChessBattlePiece::SelectEnemy()
{
    const Vec3 pos = GetPos();
    ChessBattlePiece* nearest = nullptr;
    float nearestDist = 0.0f;
    for (int i = 0; i < g_count; ++i) {
        ChessBattlePiece* o = g_list[i];
        // Dead, hidden and no-target pieces are passed over, which is how a player with the
        // no-target flag escapes notice.
        if (!Live(o) || o == this || o->IsAncestorOf(this) || !BaseEntity::IsEnemy(this, o) || o->IsDead() ||
            o->HasFlag(EntityFlags::kHidden) || o->HasFlag(EntityFlags::kNoTarget))
            continue;
        const float d = HLength(o->GetPos() - pos);
        if (!nearest || d < nearestDist) {
            nearest = o;
            nearestDist = d;
        }
    }
    ChessBattlePiece* current = Enemy();
    // With no living enemy the nearest candidate is taken at any distance, or the handle is
    // cleared if there is none.
    if (!current || current->IsDead()) {
        enemy = nearest ? nearest->GetHandle() : kNoEntity;
        return;
    }
    // A living enemy is given up only for one more than 5 units closer. With the enemy at 12,
    // another at 8 changes nothing, while one at 6 takes over.
    if (nearest && nearest != current && HLength(current->GetPos() - pos) > nearestDist + 5.0f)
        enemy = nearest->GetHandle();
}

void ChessBattlePiece::UpdatePerception()
{
    // The flags are rebuilt on each call: 0x8 means in reach, 0x4 facing the enemy, and 0x1 both,
    // which StateIdle takes as ready to attack. Without an enemy they stay 0.
    aiFlags = 0;
    SelectEnemy();
    ChessBattlePiece* e = Enemy();
    if (!e)
        return;
    const Vec3 to = Horizontal(e->GetPos() - GetPos());
    enemyYawDiff = Wrap180(Yaw() - YawOf(to));
    // Measured between the edges of the bodies: centres 5 apart with radii 1 and 1.5 leave 2.5,
    // just out of reach of the limit of 2.
    enemyDistance = HLength(to) - e->physicsRadius - physicsRadius;
    if (enemyDistance < 2.0f)
        aiFlags |= 0x8;
    if (std::fabs(enemyYawDiff) < 45.0f)
        aiFlags |= 0x4;
    if ((aiFlags & 0xc) == 0xc)
        aiFlags |= 0x1;
}

int ChessBattlePiece::CountAttackersOf(EntityHandle target) const
{
    int n = 0;
    for (int i = 0; i < g_count; ++i)
        if (Live(g_list[i]) && g_list[i] != this && g_list[i]->enemy == target &&
            g_list[i]->InState(BattleState::kMeleeAttack))
            ++n;
    return n;
}

// --- Attacks.

void ChessBattlePiece::RunAreaAttack()
{
    const float r = physicsRadius, h = halfHeight;
    // In the piece's own space forward is -z, so the box spans from half a radius to two and a
    // half radii ahead, one radius to either side and the full height.
    const Vec3 mn{-r, 0.0f, -2.5f * r}, mx{r, 2.0f * h, -0.5f * r};
    const Matrix44& m = GetWorldTransform();
    OrientedBox box;
    box.centre = m.TransformPoint((mn + mx) * 0.5f);
    box.halfExtents = (mx - mn) * 0.5f;
    box.orientation = m.GetQuat();
    OverlapResults results;
    PhysicsQueryBox(0xFFFFFFFFu, QueryKinds::kAll, results, box);
    const bool friendlyFire = cvars::game_friendlyFire.GetInt() != 0;
    // The struck list holds 64 entries, so no more overlaps than that are looked at.
    const int n = std::min<int>(results.count, 64);
    BaseEntity* struck[64];
    int struckCount = 0;
    for (int i = 0; i < n; ++i) {
        BaseEntity* e = results.objects[i] ? static_cast<BaseEntity*>(results.objects[i]->m_owner) : nullptr;
        // An entity with several bodies in the box is found more than once but must be hurt only
        // once.
        if (!e || std::find(struck, struck + struckCount, e) != struck + struckCount)
            continue;
        if (!friendlyFire && (e == this || e->IsAncestorOf(this) || BaseEntity::IsFriend(this, e)))
            continue;
        struck[struckCount++] = e;
        DamageInfo info;
        const Vec3 point = ClosestPointOnOrientedBox(m, e->GetCenter(), mn, mx);
        info.InitWithDirection(GetDirection(), point, attackDamage, this, this,
                               attackIsStrong ? 0x4000002u : 0x2000002u);
        e->TakeDamage(info);
        if (cvars::cl_debugMelee.GetInt())
            DebugDraw::AddPoint(point, 0xffff0000u, 0.1f);
    }
    if (cvars::cl_debugMelee.GetInt())
        DebugDraw::AddTransformedBox(m, mn, mx, 0xffffff00u, 0.0f);
}

void ChessBattlePiece::StartMeleeSwing(int index)
{
    if (meleeBones[index] == -1) {
        VK2_ERROR("'%s' invalid bone for %d melee attack", GetName(), index);
        return;
    }
    // The swing begins at the bone's present place, so its first update does not sweep in from
    // where the last swing ended.
    meleeAttacks[index].Start(1.0f, GetBoneTransform(meleeBones[index]));
    if (EffectEntity* effect = EffectEntity::Cast(Resolve(meleeEffects[index]))) {
        // The effect is kept between swings and restarted. A new one is made only the first time
        // or after the old one is gone.
        effect->RestartPlaying(false);
        return;
    }
    char key[32];
    std::snprintf(key, sizeof key, "melee_effect%d", index);
    if (EffectEntity* effect = BaseEntity::CreateDefEffect(this, key, false)) {
        meleeEffects[index] = effect->GetHandle();
        BaseEntity::BindToBone(meleeBones[index], effect, this);
    }
}

void ChessBattlePiece::StopMeleeSwing(int index)
{
    // Ends the swing but keeps the effect entity, which the next swing restarts.
    meleeAttacks[index].timeLeft = 0.0f;
    if (EffectEntity* effect = EffectEntity::Cast(Resolve(meleeEffects[index])))
        effect->StopPlaying();
}

void ChessBattlePiece::StopMelee()
{
    // A cut-off animation may never reach its stop command, so StateMeleeAttack calls this when a
    // blow ends or is interrupted; otherwise the weapon could go on hurting.
    for (int i = 0; i < kBattleMeleeBoxes; ++i)
        StopMeleeSwing(i);
    StopSlashTails();
}

void ChessBattlePiece::UpdateMeleeSwings(float dt)
{
    const char* impact = "sword";
    if (const ScriptDict* t = DefTable(this))
        impact = t->GetStringDefault("impact_type", "sword");
    for (int i = 0; i < kBattleMeleeBoxes; ++i) {
        MeleeAttack& swing = meleeAttacks[i];
        if (meleeBones[i] == -1 || !swing.IsActive())
            continue;
        const int hits = swing.Update(GetBoneTransform(meleeBones[i]), dt, attackIsStrong ? 0x4000002u : 0x2000002u,
                                      impact, attackDamage, this);
        // One rumble for each box and update, however many it hit.
        if (hits > 0)
            attackIsStrong ? Rumble(0.4f, 0.2f) : Rumble(0.2f, 0.2f);
    }
}

void ChessBattlePiece::HandleFrameCommand(const rend::FrameCommand& command, float offset)
{
    ChessPieceEntity::HandleFrameCommand(command, offset);
    switch (command.command) {
    case 13:
        RunAreaAttack();
        break;
    case 31:
    case 32: {
        // The command's text is the box index. No text, or text that is no number, means box 0,
        // and the clamp keeps it inside the arrays.
        int index = command.text && *command.text ? std::atoi(command.text) : 0;
        index = std::clamp(index, 0, kBattleMeleeBoxes - 1);
        if (command.command == 31)
            StartMeleeSwing(index);
        else
            StopMeleeSwing(index);
        break;
    }
    default:
        break;
    }
}

// --- Damage and death.

void ChessBattlePiece::TakeDamage(const DamageInfo& info)
{
    // The order matters: refused blows return first, then the block is decided, because pain,
    // knockback, effects, sound and the final amount all depend on it. The base class gets the
    // reduced amount last.
    const bool controlled = IsControlled();
    if (controlled && godMode)
        return;
    ChessBattlePiece* attacker = Cast(info.attacker);
    const bool friendlyFire = cvars::game_friendlyFire.GetInt() != 0;
    if (attacker && !friendlyFire && BaseEntity::IsFriend(attacker, this))
        return;
    const Vec3 dir = attacker ? HNormal(GetPos() - attacker->GetPos()) : Vec3{};
    // dir runs from the attacker to this piece, so it agrees with the facing when the attacker
    // stands behind. Facing (0, 0, -1) with the attacker at +z, the product is 1. Without an
    // attacker it is 0, which counts as in front.
    const bool fromBehind = Dot(GetDirection(), dir) > 0.0f;
    const bool unblockable = (info.type & DamageType::kStrongAttack) != 0;
    const int act = GetCurrentActivity();
    const Activities& a = Act();
    // In a strong blow, or past local time 0.5 in a melee state, the piece still takes the damage
    // but is not thrown into pain, so its own blow goes on.
    const bool superArmor = act == a.strong[0] || act == a.strong[1] || act == a.npcStrong[0] ||
                            act == a.npcStrong[1] ||
                            (InState(BattleState::kMeleeAttack) && m_sequence && GetLocalTime() > 0.5f);
    const bool blocking = act == a.block || act == a.blocked;
    // Against a player's piece a block fails for strong blows and for those from behind. Against
    // other attackers, or none, it holds in any case.
    const bool blocked = blocking && ((!unblockable && !fromBehind) || !attacker || !attacker->IsControlled());
    if (!superArmor) {
        bool pain = true;
        // Only an ordinary blow with an attacker takes a chance on pain; strong blows and those
        // without an attacker cause it every time.
        if (!unblockable && attacker) {
            const float prob = attacker->IsControlled() ? DefFloat(attacker, "enemy_pain_prob", 1.0f)
                                                        : DefFloat(attacker, "enemy_pain_prob_npc", 1.0f);
            pain = Uniform() <= prob;
        }
        if (pain) {
            // StatePain plays BLOCKED for 2 and PAIN for 1.
            painKind = blocked ? 2 : 1;
            // A blocked ordinary blow does not push. The knockback is only stored here and is
            // spent by StatePain over its animation.
            if (!(blocked && !unblockable))
                knockback = knockback + dir * 1.5f;
        }
    }
    const Vec3 centre = GetCenter();
    if (!blocked) {
        if (HLength(info.direction) > 0.0f || info.direction.y != 0.0f) {
            if (EffectEntity* effect = BaseEntity::CreateDefEffect(this, "pain_effect", true)) {
                effect->SetPositionDirection(info.direction, centre);
                BaseEntity::BindToBone(0, effect, this);
            }
        }
        MarkBlow(this, info, &info.point);
        unblockable ? Rumble(0.5f, 0.3f) : Rumble(0.3f, 0.2f);
        if (cvars::cl_debugMelee.GetInt())
            DebugDraw::AddPoint(centre, 0xffff0000u, 0.1f);
        // Rage orbs fly only to player-controlled attackers. This one starts one unit beyond the
        // centre, on the side away from the attacker.
        if (attacker && attacker->IsControlled())
            SpawnOrb(attacker, 1, this, centre + dir, DefFloat(this, "rage_orb_amount", 5.0f));
    }
    if (attacker && m_physicsObject) {
        GameMaterial* material = GameMaterialManager::FromPhysics(m_physicsObject->GetMaterial());
        const ScriptDict* at = DefTable(attacker);
        const char* impact = at ? at->GetStringDefault("impact_type", "sword") : "sword";
        ScriptDict table;
        // The sound depends on both sides: the struck body's material is searched for the
        // attacker's impact type, and that entry names the cue for a hit or a block.
        if (material && material->GetTable().IsValid() && material->GetTable().GetDict(table, impact)) {
            const char* kind = blocked ? "block_sound" : "hit_sound";
            const char* cue = table.GetStringDefault(kind, "");
            if (cue && *cue) {
                // A running sound system with the sound off or no device has
                // nothing to play, which is no fault of the data.
                SoundSystem* sound = SoundSystem::Get();
                const bool off = sound && (!SoundSystem::IsAvailable() || cvars::s_soundEnable.GetInt() == 0);
                if (!off && (!sound || sound->PlayCue(3, cue, centre) < 0))
                    VK2_ERROR("Failed to play %s '%s' for game material '%s' and impact_type '%s'", kind, cue,
                              material->GetName(), impact);
            }
        }
    }
    float amount = info.amount;
    if (blocked) {
        // The attacker's StateMeleeAttack sees this and breaks off into its blocked animation.
        // Strong attacks are not deflected.
        if (attacker && !attacker->attackIsStrong)
            attacker->attackWasBlocked = true;
        // A blocked blow of 20 costs a controlled piece 2 and any other piece 5.
        amount *= controlled ? 0.1f : 0.25f;
    }
    char text[16];
    std::snprintf(text, sizeof text, "%d", int(amount));
    AddFloatingNumber(centre, text, controlled ? 0xffff0000u : unblockable ? 0xffffff00u : 0xffffffffu);
    // At least 1 health stays: with 10 left, a blow of 50 is cut to 9. The number above was made
    // before this and shows the uncapped amount.
    if (controlled && undying)
        amount = std::min(amount, GetHealth() - 1.0f);
    // The blow is passed on as a copy because info is the caller's and constant.
    DamageInfo applied = info;
    applied.amount = amount;
    ChessPieceEntity::TakeDamage(applied);
    armor = std::max(armor - amount, 0.0f);
}

void ChessBattlePiece::Killed(const DamageInfo& info)
{
    // Set first, so the attacker's callback and the mission script below already see the piece as
    // dead.
    SetFlag(EntityFlags::kDead, true);
    if (info.attacker)
        info.attacker->OnEntityKilled(this, info);
    ChessBattlePiece* attacker = Cast(info.attacker);
    if (attacker && attacker->IsControlled())
        SpawnOrb(attacker, 0, this, GetCenter(), DefFloat(this, "health_orb_amount", 25.0f));
    ScriptDict mission;
    if (ScriptDict::GetGlobalTable(mission, "Mission") && mission.BeginMethodCall("OnBattlePieceKilled")) {
        mission.PushInt(GetHandle());
        // A script gets -1 as the killer when there was no attacker.
        mission.PushInt(info.attacker ? info.attacker->GetHandle() : -1);
        mission.Call();
    }
}

// --- Think.

void ChessBattlePiece::Think()
{
    // Drawn before the test for a stopped clock, so the overlay stays on screen while the game is
    // paused.
    DrawBattleOverlay();
    const float dt = GameClock::delta;
    if (dt == 0.0f)
        return;
    moveDirIndex = moveInput.GetDirIndex();
    // The last angle is kept when the keys are released, so the MoveYaw pose does not snap back to
    // zero.
    if (moveDirIndex != 0)
        moveAngle = moveInput.GetAngle();
    static const int kMoveYaw = rend::GetPoseParameterId("MoveYaw");
    static const int kMoveSpeed = rend::GetPoseParameterId("MoveSpeed");
    // An id at or beyond the count means the name is unknown, and writing it would run past the
    // array.
    if (kMoveYaw < rend::kPoseParameterCount)
        m_poseParameters[kMoveYaw] = moveAngle;
    if (rend::Camera* camera = rend::GetActiveCamera()) {
        Vec3 v = camera->GetViewDirection();
        // A camera looking straight down has no horizontal view direction; its up vector then
        // shows which way is forward on the screen.
        if (std::fabs(v.x) < 0.0001f && std::fabs(v.z) < 0.0001f)
            v = camera->up;
        if (HLength(v) > 0.0f)
            referenceDir = HNormal(v);
    }
    const bool controlled = IsControlled();
    // Done before the states run, because StateIdle and StateApproaching decide by the flags set
    // here.
    if (!controlled)
        UpdatePerception();
    stateThread.RunStates();
    // StateDeath may have removed the piece during RunStates, so nothing more is done with it.
    if (IsRemoved())
        return;
    if (kMoveSpeed < rend::kPoseParameterCount)
        m_poseParameters[kMoveSpeed] = controlled ? moveInput.GetAmount() : 0.0f;
    // A model whose mover is bone 0 moves the entity itself in the
    // animation step; the piece goes only where its collision move takes it
    // (with the same root-motion velocity), so that step's move is undone.
    const Vec3 before = GetPos();
    ChessPieceEntity::Think();
    if (const rend::RenderModel* model = GetModel(); model && model->moverBone == 0)
        SetPosition(before);
    // Root motion, knockback and the shoves of other pieces join in a single move. The push is
    // cleared right after it is read, so it counts once.
    Vec3 move = GetMoverVelocity() * dt + pushVector;
    pushVector = {};
    move.y = 0.0f;
    CollisionMove(move);
    // Comes last, when the animation step and the move are done, so the weapon is swept to where
    // it is this frame.
    UpdateMeleeSwings(dt);
}

// --- States.

int ChessBattlePiece::StateIdle(int& /*stage*/)
{
    using namespace BattleState;
    // The tests run in order of urgency: death, then pain, then a scripted activity, and only then
    // the piece's own decisions or the player's requests.
    if (IsDead())
        return stateThread.SwitchState(kDeath, 0.0f);
    if (painKind)
        return stateThread.SwitchState(kPain, 0.0f);
    if (scriptedActivity)
        return stateThread.SwitchState(kPlayActivity, 0.0f);
    if (!IsControlled()) {
        ChessBattlePiece* e = Enemy();
        if (cvars::npc_think.GetInt() != 0 && aiEnabled && e) {
            if (aiFlags & 0x1) {
                // In reach and facing, the piece attacks by chance, and only while fewer than
                // maxEnemyAttackers others are on the same enemy. Otherwise it waits briefly and
                // decides again.
                if (Uniform() < attackProb && CountAttackersOf(enemy) < maxEnemyAttackers) {
                    requestedAttack = Uniform() < strongAttackProb ? 6 : 1;
                    return stateThread.SwitchState(kMeleeAttack, 0.0f);
                }
                return stateThread.SwitchState(kIdleWait, 0.0f);
            }
            // Facing the enemy from too far away, it pauses 0.5 to 1 second about half the time,
            // which breaks up the advance.
            if ((aiFlags & 0x4) && plat::Random() % 100 >= 50)
                return stateThread.SwitchState(kIdleWait, 0.5f + 0.5f * Uniform());
            return stateThread.SwitchState(kApproaching, 1.0f + Uniform());
        }
        if (GetCurrentActivity() != Act().stance)
            PlayActivity(Act().stance, true, true, false);
        return StageResult::kWait;
    }
    // A leap goes before an attack asked for at the same time, and entering either one ends
    // blocking.
    if (leapRequested)
        return stateThread.SwitchState(kLeap, 0.0f);
    if (requestedAttack)
        return stateThread.SwitchState(kMeleeAttack, 0.0f);
    if (blockRequested) {
        // A blocking piece neither turns nor walks, even with a move key held.
        LoopActivity(Act().block);
    } else if (moveInput.IsActive()) {
        // The turn is relative to the camera. A lightly pushed stick still turns at half speed or
        // more. The steps themselves come from the animation's root motion.
        RotateTowards(DirOfYaw(YawOf(referenceDir) + moveAngle),
                      rotationSpeed * std::max(moveInput.GetAmount(), 0.5f));
        LoopActivity(Act().move);
    } else {
        LoopActivity(Act().stance);
    }
    return StageResult::kWait;
}

int ChessBattlePiece::StateApproaching(int& stage)
{
    using namespace BattleState;
    const float param = stateThread.CurrentParam();
    // Being ready to attack also ends the approach; StateIdle then makes the choice.
    if (painKind || IsDead() || IsControlled() || (aiFlags & 0x1) || scriptedActivity)
        return stateThread.SwitchState(kIdle, 0.0f);
    ChessBattlePiece* e = Enemy();
    if (!e)
        return stateThread.SwitchState(kIdle, 0.0f);
    const float now = GameClock::gameTime;
    if (stage == 0) {
        // A parameter of zero means no time limit. Otherwise StateIdle gets to think again after 1
        // to 2 seconds.
        if (param > 0.0f)
            stateTimer = now + param;
    } else if (param > 0.0f && now >= stateTimer) {
        return stateThread.SwitchState(kIdle, 0.0f);
    }
    const float offset = ChooseApproachOffset();
    const float targetYaw = YawOf(Horizontal(e->GetPos() - GetPos()));
    // The offset was measured as target yaw minus free direction, so it is subtracted here. It is
    // chosen anew each frame, as the others move too.
    RotateTowards(DirOfYaw(targetYaw - offset), rotationSpeed);
    LoopActivity(Act().npcMove);
    // Resuming at stage 1 keeps the timer from being set again.
    return StageResult::kContinueAt + 1;
}

int ChessBattlePiece::StateMeleeAttack(int& stage)
{
    using namespace BattleState;
    const bool controlled = IsControlled();
    if (painKind || IsDead()) {
        // The pending attack is dropped too, or StateIdle would start it as soon as the pain was
        // over.
        requestedAttack = 0;
        StopMelee();
        return stateThread.SwitchState(kIdle, 0.0f);
    }
    const Activities& a = Act();
    if (stage == 0) {
        if (!controlled) {
            ChessBattlePiece* e = Enemy();
            // The direction is fixed at the start and the piece keeps turning toward it, so an
            // enemy that steps aside can escape the blow.
            attackDir = e ? HNormal(e->GetPos() - GetPos()) : PickAttackDirection(GetDirection());
        } else if (moveInput.IsActive()) {
            attackDir = PickAttackDirection(DirOfYaw(YawOf(referenceDir) + moveAngle));
        } else {
            attackDir = PickAttackDirection(GetDirection());
        }
        if (controlled && requestedAttack == 6 && !energizer) {
            // Rage is tested again because the energizer that allowed the request may have run
            // out. It is spent for request 6 only, and an energizer makes that free.
            if (rage < 100.0f) {
                attackWasBlocked = false;
                requestedAttack = 0;
                return stateThread.SwitchState(kIdle, 0.0f);
            }
            rage = 0.0f;
        }
        const int r = requestedAttack;
        // Must come before the activity starts, because the area attack and the swings read
        // attackDamage and attackIsStrong.
        SetAttackDamage(r);
        int activity = 0;
        if (r >= 1 && r <= 5)
            activity = controlled ? a.quick[r - 1] : a.npcQuick[r - 1];
        else if (r == 6 || r == 7)
            activity = controlled ? a.strong[r - 6] : a.npcStrong[r - 6];
        else
            return StageResult::kFailed;
        PlayBattleActivity(activity);
        // An animation without a hit command, neither 13 nor 31, would never strike, so the blow
        // lands at once.
        if (!FindFrameCommand(31) && !FindFrameCommand(13))
            RunAreaAttack();
        attackWasBlocked = false;
        // Cleared once the blow is under way, so that what appears here later is a press for the
        // next one.
        requestedAttack = 0;
        stage = 1;
        return StageResult::kContinueAt + 1;
    }
    if (stage == 1) {
        if (!ActivityEnded()) {
            if (attackWasBlocked) {
                PlayBattleActivity(controlled ? a.attackBlocked : a.npcAttackBlocked);
                requestedAttack = 0;
                StopMelee();
                return StageResult::kContinueAt + 2;
            }
            // Presses before local time 0.5 are discarded. A later one survives to the end, and
            // StateIdle turns it into the next blow of the combo.
            if (requestedAttack && GetLocalTime() < 0.5f)
                requestedAttack = 0;
            RotateTowards(attackDir, rotationSpeed);
            return StageResult::kWait;
        }
        StopMelee();
        // A computer-run piece rests in kIdleWait between blows; a player's goes straight to idle
        // to take the next request.
        return stateThread.SwitchState(controlled ? kIdle : kIdleWait, 0.0f);
    }
    if (stage == 2) {
        if (!ActivityEnded())
            return StageResult::kWait;
        requestedAttack = 0;
        StopMelee();
        return stateThread.SwitchState(kIdle, 0.0f);
    }
    return StageResult::kFailed;
}

int ChessBattlePiece::StatePain(int& stage)
{
    if (stage == 0) {
        PlayBattleActivity(painKind == 2 ? Act().blocked : Act().pain);
        // Cleared once read, or StateIdle would send the piece back into pain again and again.
        painKind = 0;
        leapRequested = false;
        requestedAttack = 0;
        return StageResult::kContinueAt + 1;
    }
    if (ActivityEnded()) {
        // Blows taken during the animation do not start it over; what they left here is dropped at
        // the end.
        painKind = 0;
        knockback = {};
        return stateThread.SwitchState(BattleState::kIdle, 0.0f);
    }
    const float dt = GameClock::delta;
    if ((knockback.x != 0.0f || knockback.y != 0.0f || knockback.z != 0.0f) && dt != 0.0f) {
        const float t = GetTimeLeft();
        if (t > dt) {
            // The push is strong at first and fades. With 1 s left and a 0.04 s frame the factor
            // is 0.2, so a fifth of the knockback is used now; the last frame gives whatever
            // remains.
            const float k = std::sqrt(dt / t);
            pushVector = pushVector + knockback * k;
            knockback = knockback - knockback * k;
        } else {
            pushVector = pushVector + knockback;
            knockback = {};
        }
    }
    return StageResult::kWait;
}

int ChessBattlePiece::StateDeath(int& stage)
{
    const float now = GameClock::gameTime;
    if (stage == 0) {
        PlayBattleActivity(Act().death);
        // Without its body the dying piece no longer blocks others, and CollisionMove does nothing
        // for it.
        DestroyPhysics();
        stage = 1;
        return StageResult::kContinueAt + 1;
    }
    if (stage == 1) {
        if (!ActivityEnded())
            return StageResult::kWait;
        // Below 0.5 the material parameter is run up over two seconds before the piece goes. At
        // 0.5 or above the piece is removed at once.
        if (GetMaterialParamValue(1) < 0.5f) {
            SetPinValue(1, 1);
            SetMaterialParamValue(1, -0.1f);
            stateTimer = now + 2.0f;
            stage = 2;
            return StageResult::kWait;
        }
        if (!IsRemoved())
            Remove();
        return StageResult::kDone;
    }
    const float left = std::max(stateTimer - now, 0.0f);
    if (left > 0.0f) {
        // Rises from 0 to 1 over the two seconds: with one second left it is 0.5.
        SetMaterialParamValue(1, (2.0f - left) * 0.5f);
        return StageResult::kWait;
    }
    if (!IsRemoved())
        Remove();
    return StageResult::kDone;
}

int ChessBattlePiece::StateIdleWait(int& stage)
{
    if (painKind || IsDead() || IsControlled() || scriptedActivity)
        return stateThread.SwitchState(BattleState::kIdle, 0.0f);
    const float now = GameClock::gameTime;
    if (stage == 0) {
        const float param = stateThread.CurrentParam();
        // Within 5 units of the enemy the wait may be spent blocking, with the chance blockProb.
        if (enemyDistance < 5.0f && Uniform() < blockProb)
            LoopActivity(Act().block);
        else
            LoopActivity(Act().stance);
        // StateIdle may pass a length; zero means a random wait of 0.5 to 1 second.
        stateTimer = param > 0.0f ? now + param : now + 0.5f + 0.5f * Uniform();
        return StageResult::kContinueAt + 1;
    }
    if (now >= stateTimer)
        return stateThread.SwitchState(BattleState::kIdle, 0.0f);
    return StageResult::kWait;
}

int ChessBattlePiece::StatePlayActivity(int& stage)
{
    if (stage == 0) {
        PlayBattleActivity(scriptedActivity);
        // Cleared at the start, so a request a script makes during playback is kept and StateIdle
        // plays it next. Pain and death are not looked at before the activity ends.
        scriptedActivity = 0;
        return StageResult::kContinueAt + 1;
    }
    if (ActivityEnded())
        return stateThread.SwitchState(BattleState::kIdle, 0.0f);
    return StageResult::kContinueAt + 1;
}

int ChessBattlePiece::StateLeap(int& stage)
{
    if (painKind || IsDead()) {
        leapRequested = false;
        requestedAttack = 0;
        return stateThread.SwitchState(BattleState::kIdle, 0.0f);
    }
    const Activities& a = Act();
    if (stage == 0) {
        // A direction from the stick is used as it is; the held move keys only fill in for a
        // missing one.
        if (HLength(leapDir) == 0.0f && moveInput.IsActive())
            leapDir = DirOfYaw(YawOf(referenceDir) + moveAngle);
        const Vec3 pos = GetPos();
        if (HLength(leapDir) > 0.0f) {
            const Vec3 d = HNormal(leapDir);
            const float away = std::fabs(Wrap180(YawOf(d) - Yaw()));
            // A leap more than 135 degrees away from the facing is done backward: the piece turns
            // its back to the direction and keeps looking roughly where it did. A model without
            // that activity turns round and leaps forward.
            if (away > 135.0f && ModelHas(a.leapBackward)) {
                SetPositionDirection(d * -1.0f, pos);
                PlayBattleActivity(a.leapBackward);
            } else {
                SetPositionDirection(d, pos);
                PlayBattleActivity(a.leapForward);
            }
        } else if (ModelHas(a.leapBackward)) {
            PlayBattleActivity(a.leapBackward);
        } else {
            // With no direction and no backward leap, the piece turns about and leaps forward, so
            // it still moves away from where it was facing.
            SetPositionDirection(GetDirection() * -1.0f, pos);
            PlayBattleActivity(a.leapForward);
        }
        leapRequested = false;
        requestedAttack = 0;
        return StageResult::kContinueAt + 1;
    }
    if (!ActivityEnded())
        return StageResult::kWait;
    // Presses made during the leap are dropped, so neither a second leap nor an attack follows by
    // itself.
    leapRequested = false;
    requestedAttack = 0;
    return stateThread.SwitchState(BattleState::kIdle, 0.0f);
}

}  // namespace vk2::ai
