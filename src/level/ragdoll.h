#pragma once
// Ragdolls: a body of one physics object per bone whose bones follow their
// objects; its level node stores every bone's pose. After a while, or once
// its first object rests, its objects move to a collision group of their
// own. SpawnRagdoll replaces a dying entity by the ragdoll its def names;
// HumanEntity::OnChop cuts a body into parts posed like its bones.
#include <vector>

#include "entity/animated_entity.h"

namespace vk2 {
struct PhysicsJoint;
}

namespace vk2::ai {

class RagdollEntity : public AnimatedEntity {
public:
    static ClassInfo* s_record;
    static constexpr float kSettleTime = 3.0f;

    struct Body {
        PhysicsObject* object;
        int bone;
    };

    RagdollEntity();
    ~RagdollEntity() override;
    void Think() override;
    bool Save(xml::Node node) override;
    bool Load(xml::Node node) override;
    bool PostSpawn() override;
    bool CreatePhysics() override;
    void DestroyPhysics() override;
    int GetPhysicsObjects(PhysicsObject** objects, int capacity) override;
    // The object that drives the bone, null for none.
    PhysicsObject* GetBodyForBone(int bone) override;
    void UpdateFromPhysics() override;
    void TeleportPhysics() override;
    void MovePhysicsKinematic() override;
    void UpdateKinematicPhysics(const BoneMask& bones) override;
    void LoadPhysicsState(SaveGame& save) override;
    // The bone the object drives, -1 for an object not in the list.
    int GetBoneForBody(PhysicsObject* object) override;
    virtual PhysicsObject* GetBodyByBone(int bone) { return GetBodyForBone(bone); }

    // Poses the ragdoll like the source's bones and builds its bodies.
    bool Init(BaseEntity* source);
    int BodyCount() const { return static_cast<int>(m_bodies.size()); }
    const Body& BodyAt(int i) const { return m_bodies[static_cast<size_t>(i)]; }
    float Countdown() const { return m_countdown; }
    // RagdollEntity instances alive.
    static int LiveCount();

private:
    std::vector<Body> m_bodies;
    std::vector<PhysicsJoint*> m_joints;
    float m_countdown = -1.0f;
    float m_mass = 10.0f;
    bool m_massRead = false;
};

// The ragdoll of the entity's def "ragdoll" posed like it, or null.
RagdollEntity* SpawnRagdoll(BaseEntity* entity, bool playSound, bool playEffect);

namespace HumanEntity {
constexpr int kMaxChopParts = 10;
// The parts of the def's "chop_gibs" list posed like the entity's bones,
// stored in out (room for kMaxChopParts); their number.
int OnChop(BaseEntity* entity, BaseEntity** out);
}  // namespace HumanEntity

void RegisterRagdollClass();

}  // namespace vk2::ai
