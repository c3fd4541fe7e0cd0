// The rune runner's pieces: the player pieces steered relative to the
// camera, the computer pieces (their behaviours are in
// rune_runner_behaviours.cpp), moving on the lanes by root motion, hurt by
// flames and touches, blinking while invulnerable.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "app/clock/game_clock.h"
#include "chess/runerunner/rune_runner.h"
#include "platform/random.h"
#include "core/kernel/logger.h"
#include "entity/damage_info.h"
#include "entity/entity_classes.h"
#include "entity/entity_defs.h"
#include "entity/entity_render.h"
#include "render/camera/active_camera.h"
#include "render/camera/camera.h"
#include "render/model/anim_names.h"
#include "render/model/sequence.h"
#include "script/script_dict.h"
#include "script/script_method_args.h"

namespace vk2::ai {

// Stays null until RegisterRuneRunnerClasses fills it. Cast answers null while it is unset, and
// the first constructor to find it null does the registration.
ClassInfo* RuneRunnerPiece::s_record = nullptr;

namespace {

constexpr float kEpsilon = 1.1920929e-7f;

int ScriptEnableAi(ScriptMethodArgs* a)
{
    if (auto* p = a->Self<RuneRunnerPiece>(*RuneRunnerPiece::s_record))
        p->aiEnabled = a->GetBool(1);
    return 0;
}
int ScriptGetRuneQuantity(ScriptMethodArgs* a)
{
    auto* p = a->Self<RuneRunnerPiece>(*RuneRunnerPiece::s_record);
    // A failed Self lookup still pushes 0, so the script gets one value in either case, matching
    // the returned 1. EnableAi pushes nothing and returns 0.
    a->PushInt(p ? p->runeQuantity : 0);
    return 1;
}
int ScriptGetRuneRadius(ScriptMethodArgs* a)
{
    auto* p = a->Self<RuneRunnerPiece>(*RuneRunnerPiece::s_record);
    a->PushInt(p ? p->runeRadius : 0);
    return 1;
}
int ScriptIsSpeedUp(ScriptMethodArgs* a)
{
    auto* p = a->Self<RuneRunnerPiece>(*RuneRunnerPiece::s_record);
    a->PushBool(p && p->speedUp);
    return 1;
}
int ScriptGetPlayerSide(ScriptMethodArgs* a)
{
    auto* p = a->Self<RuneRunnerPiece>(*RuneRunnerPiece::s_record);
    a->PushInt(p ? p->playerSide : 0);
    return 1;
}

// The null pair ends the table: no entry count goes along with it to FillEntityClassRecord.
const ScriptMethod kPieceMethods[] = {
    {"EnableAi", ScriptEnableAi},
    {"GetRuneQuantity", ScriptGetRuneQuantity},
    {"GetRuneRadius", ScriptGetRuneRadius},
    {"IsSpeedUp", ScriptIsSpeedUp},
    {"GetPlayerSide", ScriptGetPlayerSide},
    {nullptr, nullptr},
};

int Activity(const char* name) { return rend::GetActivityId(name); }

// The id travels as a float; Think compares it with kPoseParameterCount and casts it back to int
// before indexing.
float PoseId(const char* name) { return float(rend::GetPoseParameterId(name)); }

}  // namespace

// Null for a null entity, for one of another class, and for any entity while the class is not
// registered.
RuneRunnerPiece* RuneRunnerPiece::Cast(BaseEntity* entity)
{
    return entity && s_record && entity->IsKindOf(*s_record) ? static_cast<RuneRunnerPiece*>(entity) : nullptr;
}

RuneRunnerPiece::RuneRunnerPiece()
{
    // Registration has to come before SetClassInfo, which would otherwise be handed a null record.
    if (!s_record)
        RegisterRuneRunnerClasses();
    SetClassInfo(s_record);
    moveInput.SetKeys(1, 2, 3, 4);
    // The result is kept so that the destructor unregisters only a piece that was really listed.
    listed = RuneRunner::RegisterPiece(this);
}

RuneRunnerPiece::~RuneRunnerPiece()
{
    RuneRunnerGame& game = RuneRunner::Game();
    // Think walks playerPieces of the shared game by raw pointer, so a dying piece must empty its
    // slot or the computer pieces would go on testing a destroyed object.
    for (RuneRunnerPiece*& slot : game.playerPieces)
        if (slot == this)
            slot = nullptr;
    if (listed)
        RuneRunner::UnregisterPiece(this);
    states.ClearStates();
}

RuneRunnerPiece::Handler RuneRunnerPiece::GetStateHandler(int id)
{
    switch (id) {
        case RunnerState::kIdle: return &RuneRunnerPiece::StateIdle;
        case RunnerState::kPain: return &RuneRunnerPiece::StatePain;
        case RunnerState::kDeath: return &RuneRunnerPiece::StateDeath;
        default: return nullptr;
    }
}

void RuneRunnerPiece::Spawn(const ScriptDict& def)
{
    ChessPieceEntity::Spawn(def);
    // Entered before the def is looked at, so a piece spawned without a valid def still has a
    // state to run.
    SwitchState(RunnerState::kIdle);
    if (!def.IsValid())
        return;
    int n = 0;
    if (def.GetInt("relationship_group", n) && n >= 0)
        ApplyRelationshipGroup(uint32_t(n));
    // Clamped to 1 through 8: a def value of 0 gives 1, and 12 gives 8. The rune count below is
    // clamped to 1 through 64 in the same way.
    if (def.GetInt("rune_radius", n))
        runeRadius = n < 1 ? 1 : n > 8 ? 8 : n;
    if (def.GetInt("rune_count", n))
        runeQuantity = n < 1 ? 1 : n > 64 ? 64 : n;
    const char* text = nullptr;
    if (def.GetString("ai_behavior", text) && text) {
        static const char* const kKinds[] = {"bishop", "knight", "rook", "queen", "king"};
        aiBehavior = 0;
        // The behaviour number is the name's place plus one: bishop 1, knight 2, rook 3, queen 4,
        // king 5. LaneMove and HandleFrameCommand test these numbers, so the order of kKinds must
        // not change. 0 means the name was not recognised.
        for (int i = 0; i < 5; ++i)
            if (std::strcmp(text, kKinds[i]) == 0)
                aiBehavior = i + 1;
        if (aiBehavior == 0)
            VK2_ERROR("'%s' Unknown ai_behavior %s", GetName(), text);
    }
    if (def.GetString("rune_def", text))
        runeDef = text ? text : "";
}

bool RuneRunnerPiece::Precache()
{
    const bool ok = ChessPieceEntity::Precache();
    const EntityDef* def = GetDef();
    // Used when the def names no rune_def; an empty name in the def skips the rune's precache. The
    // outcome of that precache does not enter the returned result.
    const char* rune = "RrRune";
    if (def && def->table.IsValid())
        def->table.GetString("rune_def", rune);
    if (rune && *rune)
        PrecacheDef(rune);
    return ok;
}

bool RuneRunnerPiece::PostSpawn()
{
    const bool ok = AnimatedEntity::PostSpawn();
    const Vec3 dir = GetDirection();
    // The facing must lie in the ground plane. A tilted one is logged and flattened by SetFacing,
    // which leaves a piece pointing straight up or down as it is.
    if (dir.y != 0.0f) {
        VK2_ERROR("RuneRunnerPiece '%s' is staying not vertical", GetName());
        SetFacing(dir);
    }
    const Vec3 p = GetPos();
    // Puts the piece on the centre of its 4-unit cell at ground height. For x = 9.5 the floor
    // gives cell 2 and the centre 10; for x = -1 it gives cell -1 and the centre -2.
    SetPosition(Vec3{std::floor(p.x / 4.0f) * 4.0f + 2.0f, 0.0f, std::floor(p.z / 4.0f) * 4.0f + 2.0f});
    return ok;
}

Vec3 RuneRunnerPiece::GetCenter()
{
    Vec3 mn, mx;
    GetLocalBounds(mn, mx);
    Vec3 p = GetPos();
    // Seven tenths of the way up to the top of the local bounds, measured from the piece's origin.
    p.y += 0.7f * mx.y;
    return p;
}

// The comparison is strict, so setting invulnerableUntil to the current time, as StatePain does,
// ends the protection at once.
bool RuneRunnerPiece::IsInvulnerable() const { return invulnerableUntil > GameClock::gameTime; }

// Only the height is dropped; the vector is not scaled back to length one.
Vec3 RuneRunnerPiece::Facing()
{
    Vec3 d = GetDirection();
    d.y = 0.0f;
    return d;
}

bool RuneRunnerPiece::IsCharging() const { return GetCurrentActivity() == Activity("CHARGE"); }

void RuneRunnerPiece::SetMoveInput(float x, float y) { moveInput.SetAnalog(x, y); }

void RuneRunnerPiece::ResetInput()
{
    moveInput.analogX = moveInput.analogY = 0.0f;
    // Keys 1 and 2 go with index 0, keys 3 and 4 with index 1, using the numbers the constructor
    // gave to SetKeys. Analog and key input are both cleared, so neither keeps the piece walking.
    for (int key = 1; key <= 4; ++key)
        moveInput.SetKey(key <= 2 ? 0 : 1, key, false);
}

void RuneRunnerPiece::SetFacing(const Vec3& direction)
{
    // With no ground part the root of kEpsilon alone is about 0.00035, under the 0.001 limit
    // below, so the division never sees such a tiny length. The finite test also stops NaN input
    // from reaching the transform.
    const float length = std::sqrt(direction.x * direction.x + direction.z * direction.z + kEpsilon);
    // Straight up or down has no ground direction: keep the facing.
    if (!std::isfinite(length) || length < 1e-3f)
        return;
    const Vec3 n{direction.x / length, 0.0f, direction.z / length};
    Matrix44 m = GetWorldTransform();
    // Saved before the matrix is rebuilt from the direction and put back afterwards, so turning
    // does not shift the piece.
    const Vec3 position = m.GetTranslation();
    m.SetFromDirection(n);
    m.SetTranslation(position);
    MoveTransform(m);
}

Vec3 RuneRunnerPiece::SnapCameraForward(const Vec3& view, const Vec3& up)
{
    const float length = std::sqrt(view.x * view.x + view.y * view.y + view.z * view.z + kEpsilon);
    Vec3 v{view.x / length, view.y / length, view.z / length};
    // A camera looking straight down or up has no ground direction, so its up vector, which points
    // to the top of the screen, stands in.
    if (std::fabs(v.x) < 0.0001f && std::fabs(v.z) < 0.0001f)
        v = up;
    const float a = std::atan2(v.x, -v.z) * 57.29578f;
    // Splits the circle into quarters centred on the axes. An angle of 100 gives floor(145 / 90) =
    // 1, the +x direction; -100 gives -1, which the wrapped modulo turns into 3, the -x direction.
    const int m = int(std::floor((a + 45.0f) / 90.0f));
    switch (((m % 4) + 4) % 4) {
        case 0: return {0.0f, 0.0f, -1.0f};
        case 1: return {1.0f, 0.0f, 0.0f};
        case 2: return {0.0f, 0.0f, 1.0f};
        default: return {-1.0f, 0.0f, 0.0f};
    }
}

// Turns a free ground step into one that keeps to the lanes through the cell centres. Blocked
// components are dropped first, then the piece's offset from the centre decides which axis may
// move.
Vec3 RuneRunnerPiece::LaneMove(const Vec3& p, Vec3 d)
{
    const Vec3 c = RuneRunner::GetCellCentre(p);
    float ox = p.x - c.x, oz = p.z - c.z;
    // Brings an offset beyond half a cell back by one cell width, so 3 becomes -1.
    if (ox > 2.0f)
        ox -= 4.0f;
    if (oz > 2.0f)
        oz -= 4.0f;
    bool a = false, b = false, cc = false;
    // Only a charging knight or rook passes any of the three flags to CanEnter; for other pieces,
    // and outside a charge, they stay false.
    if (IsCharging()) {
        if (aiBehavior == 2)
            a = b = cc = true;
        else if (aiBehavior == 3)
            b = cc = true;
    }
    auto blocked = [&](float x, float z) { return !RuneRunner::CanEnter(Vec3{c.x + x, 0.0f, c.z + z}, a, b, cc); };
    // The neighbour is tested only from the centre onward. A piece at ox = -0.5 pushing toward +x
    // may still walk up to the centre of its own cell even when the next cell is closed.
    if (d.x > 0.0f && ox >= 0.0f && blocked(4.0f, 0.0f))
        d.x = 0.0f;
    if (d.x < 0.0f && ox <= 0.0f && blocked(-4.0f, 0.0f))
        d.x = 0.0f;
    if (d.z > 0.0f && oz >= 0.0f && blocked(0.0f, 4.0f))
        d.z = 0.0f;
    if (d.z < 0.0f && oz <= 0.0f && blocked(0.0f, -4.0f))
        d.z = 0.0f;
    const float length = std::sqrt(d.x * d.x + d.z * d.z);
    if (length < 0.0001f)
        return p;
    Vec3 out = p;
    const bool onColumn = std::fabs(ox) < 0.1f, onRow = std::fabs(oz) < 0.1f;
    if (onColumn && onRow) {
        // Within 0.1 of both lanes the piece may turn: the larger component wins, a tie goes to z,
        // and the other axis snaps to the centre.
        if (std::fabs(d.z) < std::fabs(d.x)) {
            out.x = p.x + d.x;
            out.z = c.z;
        } else {
            out.x = c.x;
            out.z = p.z + d.z;
        }
    } else if (onColumn) {
        out.x = c.x;
        float dz = d.z;
        // A push almost straight sideways cannot turn here, so it walks the piece back to the
        // crossing instead. With oz = 0.5 and a step of 0.2 the offset shrinks to 0.3; the fmin
        // keeps it from passing the centre.
        if (std::fabs(d.x) > 10.0f * std::fabs(d.z))
            dz = std::fmin(length, std::fabs(oz)) * (oz > 0.0f ? -1.0f : 1.0f);
        out.z = p.z + dz;
    } else if (onRow) {
        out.z = std::floor(p.z / 4.0f) * 4.0f + 2.0f;
        float dx = d.x;
        if (std::fabs(d.z) > 10.0f * std::fabs(d.x))
            dx = std::fmin(length, std::fabs(ox)) * (ox > 0.0f ? -1.0f : 1.0f);
        out.x = p.x + dx;
    } else {
        // Off both lanes the piece is put straight onto the cell centre.
        out = Vec3{c.x, 0.0f, c.z};
    }
    return out;
}

void RuneRunnerPiece::Think()
{
    // Done ahead of the zero-delta return, so the snapped forward follows the camera even on a
    // tick without game time. With no active camera the last value stays.
    if (rend::Camera* camera = rend::GetActiveCamera())
        cameraForward = SnapCameraForward(camera->target - camera->position, camera->up);
    const float dt = GameClock::delta;
    if (dt == 0.0f)
        return;
    const bool player = RuneRunner::IsPlayerPiece(this);
    moveDirIndex = moveInput.GetDirIndex();
    // Kept from the last push, so MoveYaw does not jump when the input is let go.
    if (moveDirIndex != 0)
        moveAngle = moveInput.GetAngle();
    static const float kMoveYaw = PoseId("MoveYaw");
    static const float kMoveSpeed = PoseId("MoveSpeed");
    if (kMoveYaw < float(rend::kPoseParameterCount))
        m_poseParameters[int(kMoveYaw)] = moveAngle;
    states.RunStates();
    // StateDeath may have removed the piece during RunStates, and nothing below may then move it
    // or deal damage.
    if (IsRemoved())
        return;
    if (kMoveSpeed < float(rend::kPoseParameterCount))
        m_poseParameters[int(kMoveSpeed)] = player ? moveInput.GetAmount() : 0.0f;
    if (IsDead())
        m_speedFactor = 1.0f;
    else if (player)
        m_speedFactor = speedUp ? 1.5f : 1.0f;
    else
        m_speedFactor = RuneRunner::Game().aiSpeed;

    // Taken after the states have set the facing and before the base think. The root motion delta
    // is turned by this matrix, limited by LaneMove and written back, which replaces any position
    // the base think set.
    Matrix44 m = GetWorldTransform();
    ChessPieceEntity::Think();
    Vec3 d = m.TransformVector(m_moverDelta);
    d.y = 0.0f;
    m.SetTranslation(LaneMove(m.GetTranslation(), d));
    SetTransform(m);

    const float now = GameClock::gameTime;
    const Vec3 p = GetPos();
    if (!IsDead() && !IsInvulnerable() && RuneRunner::IsBurning(p)) {
        DamageInfo info;
        info.Init(nullptr, nullptr, 1.0f, DamageType::kHeat);
        TakeDamage(info);
    }
    if (!IsDead() && !player)
        for (RuneRunnerPiece* target : RuneRunner::Game().playerPieces) {
            if (!target || target->IsDead())
                continue;
            const Vec3 q = target->GetPos();
            const float dx = q.x - p.x, dz = q.z - p.z;
            // Touching means closer than 2 units, half a cell: offsets 1 and 1.5 give 3.25 and
            // hurt, while 2 and 0 give 4 and do not. Repeated contact is held off by the target's
            // own invulnerability.
            if (dx * dx + dz * dz < 4.0f) {
                DamageInfo info;
                info.Init(this, this, 1.0f, DamageType::kGeneric);
                target->TakeDamage(info);
            }
        }
    if (!IsDead() && player)
        RuneRunner::CollectPickup(p, this);
    if (!IsInvulnerable() || IsDead())
        ApplyTransparency(1.0f);
    else
        ApplyTransparency(2.0f * std::fmod(invulnerableUntil - now, 0.5f));
}

void RuneRunnerPiece::TakeDamage(const DamageInfo& info)
{
    // Damage counts only while the game state is 2. An accepted hit opens a 3 second window in
    // which further ones are ignored, and sets `hit`, which StateIdle turns into the pain state.
    if (RuneRunner::Game().state != 2 || IsInvulnerable())
        return;
    BaseEntity::TakeDamage(info);
    invulnerableUntil = GameClock::gameTime + 3.0f;
    RuneRunner::Rumble(this, 0.5f, 0.8f);
    hit = true;
}

void RuneRunnerPiece::HandleFrameCommand(const rend::FrameCommand& command, float offset)
{
    ChessPieceEntity::HandleFrameCommand(command, offset);
    static const int kAttack2 = rend::GetFrameCommandId("ai_attack2");
    if (IsDead() || RuneRunner::IsPlayerPiece(this) || int(command.command) != kAttack2)
        return;
    const float now = GameClock::gameTime;
    if (aiBehavior == 1) {
        const char* text = command.text;
        // The command's text is the length of the bishop's attack window in seconds, half a second
        // when it is empty.
        attackUntil = now + (text && *text ? float(std::atof(text)) : 0.5f);
    } else if (aiBehavior == 5) {
        // One cell width ahead, so the king clears a rune lying in the next cell.
        const Vec3 ahead = GetPos() + Facing() * 4.0f;
        if (RuneRunnerBomb* rune = RuneRunner::GetRuneAt(ahead))
            if (!rune->IsRemoved())
                rune->Remove();
    }
}

void RuneRunnerPiece::DropRune()
{
    // No rune while blinking, without a def, or once the count reaches runeQuantity: with a
    // quantity of 1 a second drop waits until the first is no longer counted.
    if (IsInvulnerable() || runeDef.IsEmpty() || RuneRunner::CountRunes(this) >= runeQuantity)
        return;
    if (RuneRunner::SpawnRune(runeDef.CStr(), GetPos(), this, runeRadius))
        RuneRunner::Rumble(this, 0.2f, 0.2f);
}

void RuneRunnerPiece::ApplyPickup(int type, BaseEntity* pickup)
{
    switch (type) {
        // Healing stops at the maximum health. An unknown type changes nothing but still rumbles
        // and plays its sound.
        case 1: SetHealth(std::fmin(GetHealth() + 1.0f, GetMaxHealth())); break;
        case 2: ++runeQuantity; break;
        case 3: ++runeRadius; break;
        case 4: speedUp = true; break;
        default: break;
    }
    RuneRunner::Rumble(this, 0.2f, 0.2f);
    const EntityDef* def = pickup ? pickup->GetDef() : nullptr;
    const char* sound = nullptr;
    if (def && def->table.IsValid() && def->table.GetString("pickup_sound", sound) && sound && *sound)
        PlaySound(this, 0, sound, 3);
}

// --- States.

void RuneRunnerPiece::PlayLooped(const char* activity) { UpdateActivity(Activity(activity), true); }

void RuneRunnerPiece::PlayOnce(const char* activity) { PlayActivity(Activity(activity), false, true, false); }

bool RuneRunnerPiece::ActivityFinished() const { return IsActivityDone(); }

void RuneRunnerPiece::Delay(float base, float spread)
{
    // A Random value of 16384 with a spread of 2 adds about one second to the base.
    nextDecision = GameClock::gameTime + base + spread * float(plat::Random()) / 32767.0f;
}

int RuneRunnerPiece::StateIdle(int& stage)
{
    // Death is tested before `hit`, because a fatal blow sets both and must not play the pain
    // state first.
    if (IsDead())
        return SwitchState(RunnerState::kDeath);
    if (hit)
        return SwitchState(RunnerState::kPain);
    if (RuneRunner::Game().state != 2) {
        PlayLooped("RR_IDLE");
        return StageResult::kWait;
    }
    if (!RuneRunner::IsPlayerPiece(this))
        return RunBehaviour(stage);
    if (moveInput.IsActive()) {
        // The push is read relative to the snapped camera. With forward (0, 1) in x and z, a push
        // at 90 faces (1, 0); an angle other than the three tested keeps the forward. RR_MOVE then
        // supplies the motion that Think applies.
        const Vec3 f = cameraForward;
        const float angle = moveInput.GetSnappedAngle();
        // Left-handed world: the screen's right of a forward (x, z) is (z, -x)
        // seen from above, so a right push (90) turns that way.
        Vec3 dir = f;
        if (angle == 90.0f)
            dir = {f.z, 0.0f, -f.x};
        else if (angle == -90.0f)
            dir = {-f.z, 0.0f, f.x};
        else if (angle == 180.0f)
            dir = {-f.x, 0.0f, -f.z};
        SetFacing(dir);
        PlayLooped("RR_MOVE");
    } else {
        PlayLooped("RR_IDLE");
    }
    return StageResult::kWait;
}

int RuneRunnerPiece::StatePain(int& stage)
{
    const float now = GameClock::gameTime;
    if (stage == 0) {
        PlayOnce("RR_PAIN");
        // The shortest stay in pain; the state ends when both this time and the animation are
        // over.
        nextDecision = now + (RuneRunner::IsPlayerPiece(this) ? 1.0f : 2.0f);
        return StageResult::kContinueAt + 1;
    }
    if (!ActivityFinished() || now < nextDecision)
        return StageResult::kWait;
    hit = false;
    // Computer pieces lose their protection on recovery. A player hit at time 10 can recover from
    // 11 on and stays protected until 13.
    if (!RuneRunner::IsPlayerPiece(this))
        invulnerableUntil = now;
    return SwitchState(RunnerState::kIdle);
}

int RuneRunnerPiece::StateDeath(int& stage)
{
    const float now = GameClock::gameTime;
    switch (stage) {
        case 0:
            PlayOnce("RR_DEATH");
            return StageResult::kContinueAt + 1;
        case 1:
            if (!ActivityFinished())
                return StageResult::kWait;
            // The two second ramp runs only with a render instance whose parameter 1 is still
            // below 0.5; otherwise the piece is removed as soon as the animation ends.
            if (GetRenderInstance() && GetMaterialParamValue(1) < 0.5f) {
                SetPinValue(1, 1);
                SetMaterialParamValue(1, -0.1f);
                nextDecision = now + 2.0f;
                return StageResult::kContinueAt + 2;
            }
            break;
        case 2: {
            const float remaining = nextDecision - now;
            // Rises from 0 to 1 as the time runs out: 0.5 seconds left gives 0.75. The fmin holds
            // it at 1 when a tick overshoots the end.
            SetMaterialParamValue(1, std::fmin((2.0f - remaining) / 2.0f, 1.0f));
            if (remaining > 0.0f)
                return StageResult::kWait;
            break;
        }
        default: return StageResult::kFailed;
    }
    if (!IsRemoved())
        Remove();
    return StageResult::kDone;
}

// --- Class records.

void RegisterRuneRunnerClasses()
{
    // The parent classes are registered before the records of the classes derived from them.
    RegisterChessPieceClasses();
    RuneRunnerPiece::s_record = FillEntityClassRecord("RuneRunnerPiece", sizeof(RuneRunnerPiece),
                                                      &CreateClassInstance<RuneRunnerPiece>, kPieceMethods);
    // Names a table defined elsewhere in this namespace. A const array has internal linkage by
    // default, so its definition must be extern too.
    extern const ScriptMethod kRuneRunnerWallMethods[];
    RuneRunnerBomb::s_record = FillEntityClassRecord("RuneRunnerBomb", sizeof(RuneRunnerBomb),
                                                     &CreateClassInstance<RuneRunnerBomb>, nullptr);
    RuneRunnerWall::s_record = FillEntityClassRecord("RuneRunnerWall", sizeof(RuneRunnerWall),
                                                     &CreateClassInstance<RuneRunnerWall>, kRuneRunnerWallMethods);
}

}  // namespace vk2::ai
