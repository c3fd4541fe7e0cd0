// The melee weapon: spawn from its def, the swing and its trail, blood,
// ownership and dropping.
#include "actors/weapons/melee_weapon.h"

#include "actors/weapons/grenades.h"
#include "actors/weapons/shield.h"

#include <algorithm>
#include <cstddef>

#include "app/clock/game_clock.h"
#include "core/kernel/logger.h"
#include "entity/damage_info.h"
#include "entity/effect_entity.h"
#include "entity/entity_classes.h"
#include "entity/entity_container.h"
#include "entity/entity_defs.h"
#include "entity/entity_physics.h"
#include "entity/slash_tail.h"
#include "entity/slash_tail_draw.h"
#include "level/mechanism_shared.h"
#include "physics/physics_object.h"
#include "platform/random.h"
#include "script/script_dict.h"

namespace vk2::ai {

// Ties a weapon's swing, trail, blood effect and physics body to whoever holds it. Spawn reads the
// joints, hit box and damage from the def; a holder then calls SetOwner, starts a swing, feeds it
// each frame through UpdateSwing and UpdateTail or through Update, and ends it with StopSwing or
// Drop. m_owner decides the physics: while it is set CreatePhysics builds no body, so Drop clears
// it first. The holder and the blood effect are kept as handles and looked up at each use.
ClassInfo* MeleeWeaponBase::s_record = nullptr;

namespace {

constexpr uint32_t kSaveOnly = DescFlags::kSaved;
constexpr int kGlowPin = 15;
constexpr uint32_t kGlowBit = 1u << 28;
constexpr int kLooseWeaponGroup = 4;

class MeleeAttackSerializer : public MemberSerializer {
public:
    void Save(void* member, SaveGame& save) const override { static_cast<MeleeAttack*>(member)->Save(save); }
    void Load(void* member, SaveGame& save) const override { static_cast<MeleeAttack*>(member)->Load(save); }
    static const MeleeAttackSerializer& Instance() {
        static const MeleeAttackSerializer s;
        return s;
    }
};

// The member is the pointer to the owned trail.
class OwnedTailSerializer : public MemberSerializer {
public:
    void Save(void* member, SaveGame& save) const override {
        if (SlashTail* tail = *static_cast<SlashTail**>(member)) tail->Save(save);
    }
    void Load(void* member, SaveGame& save) const override {
        if (SlashTail* tail = *static_cast<SlashTail**>(member)) tail->Load(save);
    }
    static const OwnedTailSerializer& Instance() {
        static const OwnedTailSerializer s;
        return s;
    }
};

// Gives an empty string in place of null, so the result can go straight into a %s format.
const char* DefName(const BaseEntity* e) {
    const char* name = e->GetEntityDefName();
    return name ? name : "";
}

}  // namespace

void SetUsableGlowPin(BaseEntity* entity, int on) {
    SetMechanismPin(entity, kGlowPin, kGlowBit, on >= 1 ? kGlowBit : 0u, on >= 1 ? 1u : 0u);
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
const ClassDesc& MeleeWeaponBase::StaticClassDesc() {
    using M = MeleeWeaponBase;
    // Static because the descriptor keeps a pointer to the table. Saving m_bloodSkinIdx also
    // preserves its -1 state, which tells that the bloody skin needs no further switch.
    static const ClassDescEntry entries[] = {
        DescProperty("m_owner", offsetof(M, m_owner), PROP_HANDLE, kSaveOnly, nullptr),
        DescProperty("m_meleeAttack", offsetof(M, m_meleeAttack), PROP_SERIALIZED, kSaveOnly, nullptr,
                     &MeleeAttackSerializer::Instance()),
        DescProperty("m_slashTail", offsetof(M, m_slashTail), PROP_SERIALIZED, kSaveOnly, nullptr,
                     &OwnedTailSerializer::Instance()),
        DescProperty("m_hitBone", offsetof(M, m_hitBone), PROP_INT, kSaveOnly, nullptr),
        DescProperty("m_tailBone", offsetof(M, m_tailBone), PROP_INT, kSaveOnly, nullptr),
        DescProperty("m_bloodSkinIdx", offsetof(M, m_bloodSkinIdx), PROP_INT, kSaveOnly, nullptr),
        DescProperty("m_bloodDropsRate", offsetof(M, m_bloodDropsRate), PROP_FLOAT, kSaveOnly, nullptr),
        DescProperty("m_bloodDrops", offsetof(M, m_bloodDrops), PROP_HANDLE, kSaveOnly, nullptr),
    };
    static const ClassDesc desc{entries, static_cast<int>(sizeof(entries) / sizeof(entries[0])), "MeleeWeaponBase",
                                &BaseEntity::StaticClassDesc()};
    return desc;
}
#pragma GCC diagnostic pop

// Also null while the class is unregistered, since there is no record to compare with.
MeleeWeaponBase* MeleeWeaponBase::Cast(BaseEntity* entity) {
    return entity && s_record && entity->IsKindOf(*s_record) ? static_cast<MeleeWeaponBase*>(entity) : nullptr;
}

MeleeWeaponBase::MeleeWeaponBase() {
    // Registers on demand, so a weapon built before the start-up registration still gets a valid
    // record.
    if (!s_record) RegisterMeleeWeaponClass();
    SetClassInfo(s_record);
    // Static world bodies too, pushes, impact effects, a noise; no sub-steps.
    m_meleeAttack.flags = static_cast<uint8_t>((m_meleeAttack.flags | MeleeFlags::kQueryStatic | MeleeFlags::kPush |
                                                MeleeFlags::kImpactEffect) &
                                               ~MeleeFlags::kSubStep);
    // The swing's owner is the weapon itself; the character holding it is passed separately at
    // each update.
    m_meleeAttack.owner = this;
    m_slashTail = new SlashTail();
    m_slashTail->Reset();
    SetUpdating(false);
}

MeleeWeaponBase::~MeleeWeaponBase() {
    // Must come before the delete, while the trail still exists to release its render data.
    if (m_slashTail) m_slashTail->ReleaseRenderData();
    delete m_slashTail;
}

void MeleeWeaponBase::Spawn(const ScriptDict& def) {
    BaseEntity::Spawn(def);
    SetFlag(EntityFlags::kUsable, true);
    // Without a model there are no joints or bounds to read, so the joints stay -1, the swing
    // keeps its default box and no blood effect is made.
    if (!GetRenderInstance()) return;
    // Joint 0 is the default and stays in use when the def names no hit_bone or an unknown one.
    m_hitBone = 0;
    const char* hitName = nullptr;
    if (def.IsValid() && def.GetString("hit_bone", hitName) && hitName) {
        const int bone = FindBone(hitName);
        if (bone < 0)
            VK2_ERROR("'%s': joint '%s' not found! weapon won't be able to hit!", DefName(this), hitName);
        else
            m_hitBone = bone;
    }
    Vec3 scale{1.0f, 1.0f, 1.0f};
    if (def.IsValid()) def.GetVec3("box_scale", scale);
    Vec3 lo, hi;
    GetLocalBounds(lo, hi);
    // The scale works about the model's origin, not the box's centre: an X extent of -0.1..0.3
    // with scale 2 becomes -0.2..0.6.
    m_meleeAttack.SetBox({{lo.x * scale.x, lo.y * scale.y, lo.z * scale.z}, {hi.x * scale.x, hi.y * scale.y, hi.z * scale.z}});
    m_meleeAttack.damage = def.IsValid() ? def.GetFloatDefault("damage", 1.0f) : 1.0f;
    const char* tailName = nullptr;
    if (def.IsValid() && def.GetString("tail_bone", tailName) && tailName)
        m_tailBone = FindBone(tailName);
    else
        m_tailBone = static_cast<int32_t>(GetBoneCount()) - 1;
    m_bloodSkinIdx = FindSkin("bloody");
    if (EffectEntity* blood = CreateDefEffect(this, "blood_drops", false)) {
        // The effect is attached at rate 0 and sheds nothing until SetBloodDropsRate raises it.
        blood->SetRate(0.0f);
        const int bone = FindBone("hit_bone");
        BindToBone(bone < 0 ? 0 : bone, blood, this);
        m_bloodDrops = blood->GetHandle();
    }
    m_slashTail->colour = kMeleeTrailColour;
}

void MeleeWeaponBase::PrepareRender() {
    BaseEntity::PrepareRender();
    // Kept between frames so its storage is reused, and one per thread so that threads do not
    // share it.
    thread_local std::vector<SlashTailVertex> vertices;
    m_slashTail->BuildVertices(GameClock::gameTime, vertices);
    if (!vertices.empty()) DrawSlashTail(*m_slashTail, vertices.data(), static_cast<int>(vertices.size()));
}

bool MeleeWeaponBase::CreatePhysics() {
    // Reports success without a body, because a held weapon is meant to have none.
    if (m_owner != kNoEntity) return true;
    if (!BaseEntity::CreatePhysics()) return false;
    if (PhysicsObject* body = GetPhysicsObject()) body->SetCollisionGroup(kLooseWeaponGroup);
    return true;
}

BaseEntity* MeleeWeaponBase::GetOwner() const {
    EntityContainer* c = GetEntityContainer();
    return c && m_owner != kNoEntity ? c->GetEntity(m_owner) : nullptr;
}

// The effect is an entity of its own and may be gone, so callers test the result for null.
EffectEntity* MeleeWeaponBase::BloodDrops() const {
    EntityContainer* c = GetEntityContainer();
    BaseEntity* e = c && m_bloodDrops != kNoEntity ? c->GetEntity(m_bloodDrops) : nullptr;
    return EffectEntity::Cast(e);
}

// Taking the weapon up drops its touches, contacts and body. Passing null only clears the holder
// and builds no body; Drop is the call that makes the weapon loose.
void MeleeWeaponBase::SetOwner(BaseEntity* owner) {
    m_owner = owner ? owner->GetHandle() : kNoEntity;
    ClearTouches(this);
    ClearContacts(this);
    DestroyPhysics();
}

void MeleeWeaponBase::StopTail() {
    SlashTail& t = *m_slashTail;
    // Makes a second call harmless: StopSwing followed by Drop moves on by one strip, not two.
    if (!t.active) return;
    t.active = false;
    // The finished strip is left as it is and the next one is marked never updated, ready for the
    // next swing. After the last strip the index wraps to 0.
    t.currentStrip = static_cast<uint8_t>((t.currentStrip + 1) % kSlashTailStrips);
    t.strips[t.currentStrip].lastUpdate = kSlashTailNever;
}

void MeleeWeaponBase::Drop(const Vec3& velocity) {
    m_meleeAttack.timeLeft = 0.0f;
    StopTail();
    if (EffectEntity* blood = BloodDrops()) blood->Instance().Reset();
    // Must precede CreatePhysics, which builds nothing while an owner is set.
    m_owner = kNoEntity;
    m_physicsFlags &= ~1u;
    CreatePhysics();
    // The holder may have hidden or faded the weapon, so drawing and full opacity are restored for
    // the loose one.
    SetDrawingDisabled(false);
    ApplyTransparency(1.0f);
    ApplyRelationshipGroup(0);
    // With zero velocity the weapon gets neither a push nor a spin. Otherwise each axis of the
    // spin is a random value from 0 to 1.
    if (velocity.x != 0.0f || velocity.y != 0.0f || velocity.z != 0.0f) {
        SetVelocity(velocity);
        SetAngularVelocity({float(plat::Random()) / 32767.0f, float(plat::Random()) / 32767.0f,
                            float(plat::Random()) / 32767.0f});
    }
}

void MeleeWeaponBase::StartSwing(const Matrix44& transform) {
    // Joint 0 and a missing joint both start the swing at the given transform itself; other joints
    // are placed relative to it.
    const Matrix44 local = m_hitBone <= 0 ? Matrix44{} : GetBoneLocalTransform(m_hitBone);
    m_meleeAttack.Start(1.0f, Matrix44::Multiply(local, transform));
    m_slashTail->Start(GameClock::gameTime);
    m_slashTail->restart = true;
}

// Takes the joint's current transform from the weapon itself, for a caller that has no separate
// parent transform to supply.
void MeleeWeaponBase::StartSwingAtBone() {
    m_meleeAttack.Start(1.0f, GetBoneTransform(m_hitBone));
    m_slashTail->Start(GameClock::gameTime);
    m_slashTail->restart = true;
}

// Ends the sweep and the trail but leaves the holder, the blood and the body alone, unlike Drop.
void MeleeWeaponBase::StopSwing() {
    m_meleeAttack.timeLeft = 0.0f;
    StopTail();
}

Matrix44 MeleeWeaponBase::BoneUnder(int bone, const Matrix44& parent) {
    // Undoing the weapon's own transform leaves the joint relative to the weapon, which is then
    // placed under the parent. Without rotation, a weapon at x = 10 with a joint at 12 and a
    // parent at 50 gives 52. The rigid inverse relies on a transform without scale.
    const Matrix44 inverse = Matrix44::InvertRigid(GetWorldTransform());
    return Matrix44::Multiply(Matrix44::Multiply(GetBoneTransform(bone), inverse), parent);
}

int MeleeWeaponBase::UpdateSwing(const Matrix44& parent, float frameTime, uint32_t damageType, float damageScale) {
    const Matrix44 m = BoneUnder(m_hitBone, parent);
    // kSword is added to whatever type the caller passes, so damage from a swing always carries
    // it.
    return m_meleeAttack.Update(m, frameTime, damageType | DamageType::kSword, nullptr, damageScale, GetOwner());
}

// Pass the same parent as to UpdateSwing in that frame, or the trail parts from the swept blade.
void MeleeWeaponBase::UpdateTail(const Matrix44& parent, float time, float frameTime) {
    const Vec3 tip = BoneUnder(m_hitBone, parent).GetTranslation();
    const Vec3 base = BoneUnder(m_tailBone, parent).GetTranslation();
    m_slashTail->Update(tip, base, time, frameTime);
}

void MeleeWeaponBase::Update(uint32_t damageType, float damageScale) {
    // No parent is applied here, and a negative joint index gives the identity, so that end sits
    // at the origin. Both steps take their time from GameClock.
    const Matrix44 hit = m_hitBone < 0 ? Matrix44{} : GetBoneLocalTransform(m_hitBone);
    m_meleeAttack.Update(hit, GameClock::delta, damageType | DamageType::kSword, nullptr, damageScale, GetOwner());
    const Matrix44 base = m_tailBone < 0 ? Matrix44{} : GetBoneLocalTransform(m_tailBone);
    m_slashTail->Update(hit.GetTranslation(), base.GetTranslation(), GameClock::gameTime, GameClock::delta);
}

void MeleeWeaponBase::SetBloodDropsRate(float rate) {
    m_bloodDropsRate = rate;
    // The stored rate stays as given while the effect gets at least 0: a rate of -1 is stored but
    // sheds nothing.
    if (EffectEntity* blood = BloodDrops()) blood->SetRate(std::max(rate, 0.0f));
    if (rate > 0.0f && m_bloodSkinIdx != -1) {
        SetSkinIndex(m_bloodSkinIdx);
        // Makes the switch happen once. A later rate of 0 stops the drops, but the weapon stays
        // bloody.
        m_bloodSkinIdx = -1;
    }
}

void MeleeWeaponBase::EnableBloodDrops(bool on) {
    EffectEntity* blood = BloodDrops();
    if (!blood) return;
    if (on) {
        blood->StartPlaying(false);
        // Stopping leaves m_bloodDropsRate untouched, so switching on again resumes at the last
        // rate set.
        blood->SetRate(std::max(m_bloodDropsRate, 0.0f));
    } else {
        blood->Instance().Reset();
    }
}

// The blood is a separate entity that hiding the weapon's own drawing does not stop, so both are
// switched together.
void MeleeWeaponBase::SetHidden(bool hidden) {
    SetDrawingDisabled(hidden);
    EnableBloodDrops(!hidden);
}

// Gives the record the object size and the factory that creates instances; the constructor relies
// on it when no record exists yet.
void RegisterMeleeWeaponClass() {
    MeleeWeaponBase::s_record = FillEntityClassRecord("MeleeWeaponBase", sizeof(MeleeWeaponBase),
                                                      &CreateClassInstance<MeleeWeaponBase>, nullptr);
}

// One start-up call that registers the three weapon families together.
void RegisterMeleeShieldGrenadeClasses() {
    RegisterMeleeWeaponClass();
    RegisterShieldClass();
    RegisterGrenadeClasses();
}

}  // namespace vk2::ai
