/*
 * Gives characters their spawn values, sight, turning, elevator velocity and hit-box damage. Spawn
 * derives the eye height, view cosine, stride and controller offset from the hull type and the
 * definition; the sight and teleport code reads them later. The controller and the hit-box bodies
 * are released here through PhysicsWorld, while the base CreatePhysics makes none. SetElevator
 * keeps a handle, which UpdateElevatorVelocity turns into m_elevMemory through an installed hook.
 * Turning goes through headings in degrees and ends in the transform of bone 0.
 */
#include "actors/base_character.h"

#include <cmath>
#include <cstddef>
#include <cstring>

#include "actors/actor_classes.h"
#include "actors/timed_debug_boxes.h"
#include "app/clock/game_clock.h"
#include "core/console/cvar_table.h"
#include "entity/entity_physics.h"
#include "core/kernel/logger.h"
#include "core/text/string_util.h"
#include "entity/damage_info.h"
#include "entity/entity_container.h"
#include "entity/navigation_hulls.h"
#include "entity/save_game.h"
#include "physics/physics_object.h"
#include "physics/physics_vehicle.h"
#include "physics/physics_world.h"
#include "render/model/render_model.h"
#include "script/script_dict.h"

namespace vk2::ai {

// Null until RegisterActorClasses fills it; the constructor and GetCharacterType both test for
// that.
ClassInfo* BaseCharacter::s_record = nullptr;

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kDegToRad = kPi / 180.0f;
constexpr float kRadToDeg = 180.0f / kPi;
constexpr float kHitBoxDebugSeconds = 0.2f;
constexpr uint32_t kHitBoxDebugColour = 0xff00ff00u;

// While null, UpdateElevatorVelocity leaves the velocity at zero.
ElevatorVelocityFn g_elevatorVelocity = nullptr;

bool IsFinite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

bool IsFinite(const Matrix44& m) {
    for (const auto& row : m.m)
        for (float f : row)
            if (!std::isfinite(f)) return false;
    return true;
}

// Heading of a direction in degrees: 0 along -Z, 90 along +X.
float Heading(const Vec3& d) { return std::atan2(d.x, -d.z) * kRadToDeg; }

// Brings an angle into -180 to 180, so that a turn takes the short way round. After fmod the value
// lies within one turn of zero, so one correction is enough: from heading 170 to -170 the
// difference is -340, which becomes 20.
float WrapDegrees(float a) {
    a = std::fmod(a, 360.0f);
    if (a > 180.0f) a -= 360.0f;
    if (a < -180.0f) a += 360.0f;
    return a;
}

// The vector turned about the world Y axis so that its heading grows by
// `degrees`.
Vec3 TurnAboutY(const Vec3& v, float degrees) {
    // The signs match Heading: (0, 0, -1) turned by 90 gives (1, 0, 0), which has heading 90.
    const float s = std::sin(degrees * kDegToRad), c = std::cos(degrees * kDegToRad);
    return Vec3{v.x * c - v.z * s, v.y, v.x * s + v.z * c};
}

// A usable turning target: finite with some horizontal length.
bool HasHeading(const Vec3& d) { return IsFinite(d) && d.x * d.x + d.z * d.z > 1e-12f; }

const ClassInfo* ElevatorClass() {
    static const ClassInfo* record = nullptr;
    // The lookup is repeated until it yields a record with a valid index, so a call made before
    // the elevator class is registered does not fix a null for good.
    if (!record || record->classIndex < 0) record = FindClassInfo("Elevator");
    return record;
}

}  // namespace

void SetElevatorVelocityHook(ElevatorVelocityFn hook) { g_elevatorVelocity = hook; }

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
const ClassDesc& BaseCharacter::StaticClassDesc() {
    using B = BaseCharacter;
    constexpr uint32_t s = DescFlags::kSaved;
    // Fields not listed here, such as the controller pointer and the hit boxes, are not described
    // by this table and have to be rebuilt at run time. Each offset must belong to a field of the
    // stated type.
    static const ClassDescEntry entries[] = {
        DescProperty("m_hullType", offsetof(B, m_hullType), PROP_INT, s, nullptr),
        DescProperty("m_eyeOffset", offsetof(B, m_eyeOffset), PROP_FLOAT, s, nullptr),
        DescProperty("m_eyeBone", offsetof(B, m_eyeBone), PROP_INT, s, nullptr),
        DescProperty("m_halfAngleCos", offsetof(B, m_halfAngleCos), PROP_FLOAT, s, nullptr),
        DescProperty("m_verticalSpeed", offsetof(B, m_verticalSpeed), PROP_FLOAT, s, nullptr),
        DescProperty("m_gravityEnabled", offsetof(B, m_gravityEnabled), PROP_BOOL, s, nullptr),
        DescProperty("m_standingOnCollision", offsetof(B, m_standingOnCollision), PROP_BOOL, s, nullptr),
        DescProperty("m_compensationalTranslationDown", offsetof(B, m_compensationalTranslationDown), PROP_VECTOR,
                     s, nullptr),
        DescProperty("m_clipMask", offsetof(B, m_clipMask), PROP_INT, s, nullptr),
        DescProperty("m_elevator", offsetof(B, m_elevator), PROP_HANDLE, s, nullptr),
        DescProperty("m_elevMemory", offsetof(B, m_elevMemory), PROP_VECTOR, s, nullptr),
        DescProperty("m_collisionEnabled", offsetof(B, m_collisionEnabled), PROP_BOOL, s, nullptr),
        DescAction("ActionDie", "Die", static_cast<ActionHandler>(&B::ActionDie)),
    };
    // The link to the parent's description lets a lookup go on to the inherited properties and
    // actions.
    static const ClassDesc desc{entries, static_cast<int>(sizeof(entries) / sizeof(entries[0])), "BaseCharacter",
                                &AnimatedEntity::StaticClassDesc()};
    return desc;
}
#pragma GCC diagnostic pop

BaseCharacter::BaseCharacter() {
    // Covers a character constructed before the start-up registration has run.
    if (!s_record) RegisterActorClasses();
    SetClassInfo(s_record);
}

BaseCharacter::~BaseCharacter() {
    // DestroyPhysics removes them as well; its second pass then finds a count of zero.
    RemoveHitBoxes();
    BaseCharacter::DestroyPhysics();
}

void BaseCharacter::Spawn(const ScriptDict& defTable) {
    // AnimatedEntity's Spawn is BaseEntity's followed by wrap_world_transform.
    AnimatedEntity::Spawn(defTable);
    const bool valid = defTable.IsValid();
    // The hull type must be set by now: it supplies the defaults for the eye height and the
    // stride, and the controller offset below.
    m_eyeOffset = GetHullSize(m_hullType);
    if (valid) m_eyeOffset = defTable.GetFloatDefault("eye_offset", m_eyeOffset);

    m_eyeBone = -1;
    const char* eyeBone = valid ? defTable.GetStringDefault("eye_bone", nullptr) : nullptr;
    const rend::RenderModel* model = GetModel();
    if (eyeBone && *eyeBone && model && model->skeleton.bones) {
        const uint32_t n = model->skeleton.BoneCount();
        for (uint32_t i = 0; i < n; ++i) {
            // One byte longer than the stored name and zeroed, so a name that fills its whole
            // array is still terminated for the comparison.
            char name[sizeof model->skeleton.bones[i].name + 1] = {};
            std::memcpy(name, model->skeleton.bones[i].name, sizeof model->skeleton.bones[i].name);
            if (StrEqualNoCase(name, eyeBone)) {
                // The first match wins, ignoring case. Without a match the index stays -1 and the
                // eyes use m_eyeOffset.
                m_eyeBone = static_cast<int32_t>(i);
                break;
            }
        }
    }

    // A step about every half of the hull's height walked.
    m_footstepStride = GetHullSize(m_hullType) * 0.5f;
    if (valid) m_footstepStride = defTable.GetFloatDefault("footstep_stride", m_footstepStride);
    // A broken value from the definition becomes 0, which turns off steps by distance.
    if (!std::isfinite(m_footstepStride) || m_footstepStride < 0.0f) m_footstepStride = 0.0f;
    // Starts halfway through a stride: with a stride of 0.8, 0.4 is left.
    m_strideLeft = m_footstepStride * 0.5f;

    const float viewSegment = valid ? defTable.GetFloatDefault("view_segment", 180.0f) : 180.0f;
    // The key holds the full angle of view, the field the cosine of half of it. The default 180
    // gives about 0, the whole front half; 90 gives cos 45, about 0.707.
    m_halfAngleCos = std::cos(viewSegment * kPi / 180.0f * 0.5f);

    int group = 0;
    if (valid && defTable.GetInt("relationship_group", group)) {
        // Refused before the cast, which would turn -1 into 4294967295.
        if (group < 0)
            VK2_ERROR("BaseCharacter: relationship_group %d is negative (ignored)", group);
        else
            ApplyRelationshipGroup(static_cast<uint32_t>(group));
    }

    // kNoHull and other values outside the table get no offset instead of an index past its end.
    const float hullOffset = m_hullType >= 0 && m_hullType < kNavigationHullCount
                                 ? GetNavigationHull(m_hullType).offset
                                 : 0.0f;
    // The way from the controller's position to the entity's origin, so TeleportPhysics subtracts
    // it. A hull offset of -0.9 with a skin width of 0.1 would give -1.0 and put the controller
    // 1.0 above the origin.
    m_compensationalTranslationDown = Vec3{0.0f, hullOffset - cvars::char_skinWidth.GetFloat(), 0.0f};
}

void BaseCharacter::DrawDebug() { BaseEntity::DrawDebug(); }

Vec3 BaseCharacter::GetCenter() {
    const Vec3 origin = GetPos();
    const Vec3 eye = GetEyePosition();
    // Only the height comes from the eyes, so an eye bone that leans sideways does not move the
    // point off the origin's axis. Feet at 0 and eyes at 1.5 give 1.2.
    return Vec3{origin.x, origin.y + 0.8f * (eye.y - origin.y), origin.z};
}

bool BaseCharacter::CreatePhysics() { return false; }

void BaseCharacter::DestroyPhysics() {
    // The hull's touches of trigger volumes end with it: no pair may
    // outlive the character.
    ClearTouches(this);
    // Done before the controller test, because a character may have hit boxes and no controller.
    RemoveHitBoxes();
    if (!m_controller) return;
    PhysicsWorld::RemoveController(m_controller);
    // Cleared together with the controller, so that neither pointer is used after the removal; a
    // later call returns at the test above.
    m_physicsObject = nullptr;
    m_controller = nullptr;
}

void BaseCharacter::UpdateFromPhysics() {}

void BaseCharacter::TeleportPhysics() {
    // The hit boxes follow even when there is no controller to move.
    if (m_controller) m_controller->Teleport(GetPos() - m_compensationalTranslationDown);
    FollowHitBoxes();
}

void BaseCharacter::MovePhysicsKinematic() { FollowHitBoxes(); }
void BaseCharacter::UpdateKinematicPhysics(const BoneMask& bones) { (void)bones; }

void BaseCharacter::SavePhysicsState(SaveGame& save) { save.WriteByte(m_controller ? 1 : 0); }

void BaseCharacter::LoadPhysicsState(SaveGame& save) {
    // The controller itself comes from the subclass's physics creation.
    uint8_t hadController = 0;
    // The value is not used, but the byte must be read to keep the following reads in step with
    // what SavePhysicsState wrote.
    save.ReadByte(hadController);
}

int BaseCharacter::GetCharacterType() { return 1; }
float BaseCharacter::GetVisibilityScale() { return 1.0f; }

void BaseCharacter::SetElevator(BaseEntity* entity, const Vec3& normal, int materialId) {
    (void)normal;
    (void)materialId;
    const ClassInfo* elevator = ElevatorClass();
    // Each call replaces the old handle, so ground that is no elevator, or a null entity, ends the
    // ride.
    m_elevator = entity && elevator && vk2::IsKindOf(entity->GetClassInfo(), elevator) ? entity->GetHandle() : kNoEntity;
}

void BaseCharacter::OnActiveChanged(bool active) { (void)active; }
void BaseCharacter::PickUpItem(BaseEntity* item) { (void)item; }

void BaseCharacter::OnBumpEntity(BaseEntity* entity, const Vec3& velocity) {
    (void)entity;
    (void)velocity;
}

void BaseCharacter::OnSteppedOn(BaseEntity* entity) { (void)entity; }

int BaseCharacter::ScaleDamageByHitBox(DamageInfo& info) {
    if ((info.type & DamageType::kIgnoreDamageScale) || !info.body) return -1;
    // The second bound keeps the loop inside the array whatever the count says.
    for (uint32_t i = 0; i < m_hitBoxCount && i < uint32_t(kMaxCharacterHitBoxes); ++i) {
        const CharacterHitBox& box = m_hitBoxes[i];
        if (box.body != info.body) continue;
        // Changes the caller's info in place: 40 with a scale of 2.5 becomes 100. A second call
        // with the same info would scale it again.
        info.amount *= box.damageScale;
        if (cvars::ai_debugHitBoxes.GetInt() != 0) {
            const rend::RenderModel* model = GetModel();
            // The index may be -1 or not fit the current model; the box is then reported with an
            // empty name and not drawn.
            const bool hasRecord = model && box.index >= 0 && box.index < model->hitBoxCount;
            const char* name = "";
            if (hasRecord) {
                const rend::ModelHitBox& record = model->hitBoxes[box.index];
                const Vec3 origin{record.origin[0], record.origin[1], record.origin[2]};
                const Vec3 half{record.halfExtents[0], record.halfExtents[1], record.halfExtents[2]};
                AddTimedDebugBox(GetBoneTransform(record.bone), origin - half, origin + half, kHitBoxDebugColour,
                                 kHitBoxDebugSeconds);
                name = record.boneName.CStr();
            }
            ConsolePrintf("HitBox: %s, Damage scale: %.3f", name, box.damageScale);
        }
        // This is the slot in m_hitBoxes, not the index of the model's record.
        return static_cast<int>(i);
    }
    return -1;
}

bool BaseCharacter::IsInViewCone(BaseCharacter* character, BaseEntity* target) {
    if (!character || !target) return false;
    const Vec3 to = (target->GetPos() - character->GetPos()).GetNormalized();
    // Compares cosines, so a larger value means closer to the middle of the view. With a limit of
    // 0.707, a target 30 degrees off (0.866) is seen and one 60 degrees off (0.5) is not. Height
    // counts too, while distance and obstacles do not.
    return Dot(to, character->GetDirection()) > character->m_halfAngleCos;
}

Vec3 BaseCharacter::GetEyePosition() {
    if (m_eyeBone != -1) return GetBoneTransform(m_eyeBone).GetTranslation();
    return GetPos() + Vec3{0.0f, m_eyeOffset, 0.0f};
}

Vec3 BaseCharacter::EyePositionAt(const Vec3& point) {
    if (m_eyeBone == -1) return point + Vec3{0.0f, m_eyeOffset, 0.0f};
    // Carries the eye's present offset from the origin over to the point, so the result depends on
    // the current pose.
    return point + (GetEyePosition() - GetPos());
}

void BaseCharacter::UpdateElevatorVelocity() {
    // Cleared first, so that every early return below means no elevator motion.
    m_elevMemory = Vec3{};
    EntityContainer* container = GetEntityContainer();
    // The handle is looked up on each call, since the elevator may have been removed since it was
    // stored.
    BaseEntity* elevator = container && m_elevator != kNoEntity ? container->GetEntity(m_elevator) : nullptr;
    const ClassInfo* record = ElevatorClass();
    if (!elevator || elevator->IsRemoved() || !record || !vk2::IsKindOf(elevator->GetClassInfo(), record) || !g_elevatorVelocity) return;
    const Vec3 v = g_elevatorVelocity(elevator);
    if (IsFinite(v)) m_elevMemory = v;
}

bool BaseCharacter::LookDirection(const Vec3& from, const Vec3& to, Vec3& out) {
    const Vec3 d = to - from;
    const float lengthSq = d.LengthSq();
    // The squared length is tested on its own because finite components can overflow it: 1e20
    // squared is infinite in a float. The lower limit refuses points closer than about a millionth
    // of a unit.
    if (!IsFinite(d) || !std::isfinite(lengthSq) || lengthSq < 1e-12f) return false;
    out = d * (1.0f / std::sqrt(lengthSq));
    return true;
}

void BaseCharacter::FaceDirection(const Vec3& direction) {
    // A zero or broken direction would put NaN into the matrix: keep facing.
    if (!IsFinite(direction) || direction.LengthSq() < 1e-12f) return;
    Matrix44 m;
    m.SetFromDirection(direction.GetNormalized());
    if (!IsFinite(m)) return;
    // Written after the rotation is built, so the character turns on the spot.
    m.SetRow(3, GetPos(), 1.0f);
    SetBoneTransform(0, m);
}

void BaseCharacter::RotateToDirectionSmooth(const Vec3& direction, float time) {
    // Straight up or down has no heading, and atan2 would then yield an arbitrary turn.
    if (!HasHeading(direction)) return;
    const Vec3 facing = GetDirection();
    if (!HasHeading(facing)) return;
    const float diff = WrapDegrees(Heading(direction) - Heading(facing));
    const float dt = GameClock::delta;
    // Turns by the share dt / time of what is left: 90 degrees with dt 0.02 and time 0.1 turns 18,
    // and the next call with the same time 14.4, so the turn slows as it nears its end. A time no
    // longer than the frame, zero included, turns the whole way and avoids the division.
    const float step = time > dt ? diff * dt / time : diff;
    // The present facing is turned, not replaced by the target, so the target's height has no
    // effect.
    FaceDirection(TurnAboutY(facing, step));
}

void BaseCharacter::RotateToDirection(const Vec3& direction, float degreesPerSecond) {
    if (!HasHeading(direction) || !std::isfinite(degreesPerSecond)) return;
    const Vec3 facing = GetDirection();
    if (!HasHeading(facing)) return;
    // The most this frame may turn: 180 degrees per second over 0.02 seconds is 3.6. The sign of
    // the rate is dropped, as the heading difference decides the side.
    const float limit = std::fabs(degreesPerSecond) * GameClock::delta;
    float step = WrapDegrees(Heading(direction) - Heading(facing));
    if (step > limit) step = limit;
    if (step < -limit) step = -limit;
    Matrix44 m = GetWorldTransform();
    // Turns the three axes of the existing matrix and leaves row 3, the position, alone, so any
    // tilt stays.
    for (int r = 0; r < 3; ++r) m.SetRow(r, TurnAboutY(m.GetRow(r), step), 0.0f);
    if (!IsFinite(m)) return;
    SetBoneTransform(0, m);
    BoneMask root;
    root.Set(0);
    // Bone 0 has to be set first, as the bones below it are brought along from its new transform.
    UpdateChildTransforms(root);
}

// A call during a step is dropped, not put off, so the caller has to repeat it afterwards.
void BaseCharacter::SetHitBoxesEnabled(bool enabled) {
    // Bodies change groups only outside the simulation step.
    if (PhysicsWorld::IsStepping()) return;
    for (uint32_t i = 0; i < m_hitBoxCount; ++i)
        if (PhysicsObject* body = m_hitBoxes[i].body)
            body->SetCollisionGroup(enabled ? kHitBoxGroupEnabled : kHitBoxGroupDisabled);
}

void BaseCharacter::RemoveHitBoxes() {
    for (uint32_t i = 0; i < m_hitBoxCount; ++i) {
        if (PhysicsObject* body = m_hitBoxes[i].body) {
            // A body waiting for deletion must not lead back to this entity.
            if (body->m_owner == this) body->m_owner = nullptr;
            PhysicsWorld::RemoveObject(body);
        }
        // Emptied so that no slot keeps a pointer to a removed body.
        m_hitBoxes[i] = CharacterHitBox{};
    }
    m_hitBoxCount = 0;
}

void BaseCharacter::TeleportHitBoxes() {
    const rend::RenderModel* model = GetModel();
    for (uint32_t i = 0; i < m_hitBoxCount; ++i) {
        PhysicsObject* body = m_hitBoxes[i].body;
        if (!body) continue;
        const int index = m_hitBoxes[i].index;
        // Without a matching model record the box goes to the root bone.
        const int bone = model && index >= 0 && index < model->hitBoxCount ? model->hitBoxes[index].bone : 0;
        body->Teleport(GetBoneTransform(bone));
    }
}

// Once accepted, the body is removed by RemoveHitBoxes; after false it is still the caller's to
// release.
bool BaseCharacter::AddHitBox(PhysicsObject* body, int modelIndex, float damageScale) {
    if (!body || m_hitBoxCount >= uint32_t(kMaxCharacterHitBoxes)) return false;
    m_hitBoxes[m_hitBoxCount++] = CharacterHitBox{body, modelIndex, damageScale};
    return true;
}

float BaseCharacter::GetHullRadius() const { return GetNavigationHull(m_hullType).radius; }

void BaseCharacter::ActionDie(const ActionArgs& args) {
    (void)args;
    // An entity already dead is not killed a second time.
    if (HasFlag(EntityFlags::kDead)) return;
    DamageInfo info;
    info.InitWithDirection(GetWorldTransform().GetRow(2), Vec3{}, 100.0f, nullptr, nullptr, DamageType::kGeneric);
    // With no body named, ScaleDamageByHitBox would leave the amount alone.
    info.body = nullptr;
    Killed(info);
}

int GetCharacterType(BaseEntity* entity) {
    // Before registration there is no record to cast against, and every entity answers -1.
    BaseCharacter* character = entity && BaseCharacter::s_record
                                   ? ClassCast<BaseCharacter>(entity, *BaseCharacter::s_record)
                                   : nullptr;
    return character ? character->GetCharacterType() : -1;
}

}  // namespace vk2::ai
