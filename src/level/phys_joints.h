#pragma once
// Joint entities placed in a level: each ties the bodies of two named
// entities together, or one body to the world. The manager keeps every
// joint entity in one list, makes their physics joints once the level's
// bodies exist and carries the joints' sleep state through save games.
#include <cstdint>
#include <vector>

#include "entity/action_events.h"
#include "entity/base_entity.h"

namespace vk2 {
struct PhysicsJoint;
}

namespace vk2::ai {

class PhysJointEntity_Base : public BaseEntity {
public:
    static ClassInfo* s_record;
    static const ClassDesc& StaticClassDesc();

    PhysJointEntity_Base();
    ~PhysJointEntity_Base() override;
    const ClassDesc* GetClassDesc() const override { return &StaticClassDesc(); }
    void OnBreak(BaseEntity* entity) override;
    void DrawDebug() override;
    void DrawDebugInfo(bool selected, uint32_t word0, uint32_t word1, float alpha) override;
    void DestroyPhysics() override;
    virtual bool CreateJoint(PhysicsObject* body0, PhysicsObject* body1);

    void ActionBreak(const ActionArgs& args);
    PhysicsJoint* GetJoint() const { return m_joint; }

    EntityName m_entity0;
    EntityName m_entity1;
    int32_t m_body0 = 0;
    int32_t m_body1 = 0;
    ActionList m_breakEvent;
    PhysicsJoint* m_joint = nullptr;
    int32_t m_listIndex = -1;
};

class PhysSphericalJointEntity : public PhysJointEntity_Base {
public:
    static ClassInfo* s_record;
    static const ClassDesc& StaticClassDesc();

    PhysSphericalJointEntity();
    const ClassDesc* GetClassDesc() const override { return &StaticClassDesc(); }
    void DrawDebugInfo(bool selected, uint32_t word0, uint32_t word1, float alpha) override;
    bool CreateJoint(PhysicsObject* body0, PhysicsObject* body1) override;

    float m_twist = 10.0f;
    float m_swing1 = 5.0f;
    float m_swing2 = 5.0f;
};

class PhysJointManager {
public:
    static PhysJointManager& Get();

    // True when every joint was made; each failure is logged and the rest go on.
    bool CreateJoints();
    // u32 count, then per joint a sleeping byte and the entity's handle.
    void Save(SaveGame& save) const;
    // Refuses the image (SaveGame::Refuse) when its count cannot fit.
    bool Load(SaveGame& save);

    int Count() const { return static_cast<int>(m_joints.size()); }
    PhysJointEntity_Base* At(int i) const { return m_joints[static_cast<size_t>(i)]; }
    void Add(PhysJointEntity_Base* joint);
    void Drop(PhysJointEntity_Base* joint);

private:
    std::vector<PhysJointEntity_Base*> m_joints;
};

void RegisterJointClasses();

}  // namespace vk2::ai
