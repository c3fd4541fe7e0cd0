#pragma once
// The hand weapon (sword, club, blade): held by a character or lying loose.
// It carries one melee swing record that sweeps the blade's hit box, one
// blade trail and an optional blood-drops effect that runs along the blade
// once it has struck flesh. The holder drives everything: the swing, the
// sweep and the trail each frame, and the blood.
#include "entity/base_entity.h"
#include "entity/melee_attack.h"

namespace vk2::ai {

class SlashTail;

// The melee kind of the player's use logic.
constexpr int kUseableMeleeWeapon = 2;
// Colour of the blade trail (alpha 0x70).
constexpr uint32_t kMeleeTrailColour = 0x70101015u;

// Render pin 15 (bit 28 of the pin word) of an entity the player can use:
// on >= 1 sets it, else clears it; nothing without a model instance.
void SetUsableGlowPin(BaseEntity* entity, int on);

class MeleeWeaponBase : public BaseEntity {
public:
    static ClassInfo* s_record;
    static const ClassDesc& StaticClassDesc();
    // The entity as a melee weapon, or null.
    static MeleeWeaponBase* Cast(BaseEntity* entity);

    MeleeWeaponBase();
    ~MeleeWeaponBase() override;

    const ClassDesc* GetClassDesc() const override { return &StaticClassDesc(); }
    void Spawn(const ScriptDict& defTable) override;
    void PrepareRender() override;
    int GetUseableType() override { return kUseableMeleeWeapon; }
    // Owned: no body (true). Loose: a body in collision group 4.
    bool CreatePhysics() override;

    // --- Operations added by this class, in this order.
    // The swing and the trail from the bones' local transforms.
    virtual void Update(uint32_t damageType, float damageScale);
    virtual void SetPinFlag(int on) { SetUsableGlowPin(this, on); }
    virtual void SetHidden(bool hidden);

    // --- Used by the holders.
    void SetOwner(BaseEntity* owner);
    BaseEntity* GetOwner() const;
    // Ends swing and trail, then falls loose with a body.
    void Drop(const Vec3& velocity);
    void StartSwing(const Matrix44& transform);
    void StartSwingAtBone();
    void StopSwing();
    // The bone re-expressed under the caller's parent transform; the
    // number of entities struck.
    int UpdateSwing(const Matrix44& parent, float frameTime, uint32_t damageType, float damageScale);
    void UpdateTail(const Matrix44& parent, float time, float frameTime);
    void SetBloodDropsRate(float rate);
    void EnableBloodDrops(bool on);

    MeleeAttack& Attack() { return m_meleeAttack; }
    SlashTail& Tail() { return *m_slashTail; }
    EffectEntity* BloodDrops() const;

    // --- Fields (descriptor order).
    EntityHandle m_owner = kNoEntity;
    MeleeAttack m_meleeAttack;
    SlashTail* m_slashTail = nullptr;
    int32_t m_hitBone = -1;
    int32_t m_tailBone = -1;
    int32_t m_bloodSkinIdx = -1;
    float m_bloodDropsRate = 0.0f;
    EntityHandle m_bloodDrops = kNoEntity;

private:
    void StopTail();
    Matrix44 BoneUnder(int bone, const Matrix44& parent);
};

void RegisterMeleeWeaponClass();
// The melee weapon's, the shield's and the grenades' records.
void RegisterMeleeShieldGrenadeClasses();

}  // namespace vk2::ai
