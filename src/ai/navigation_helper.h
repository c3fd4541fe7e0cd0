#pragma once
// A placeable level entity that marks a navigation connection from its own
// position to a second point: the position of another named entity, or the
// ground a given distance in front of it. The editor draws the connection
// as a jump arc.
#include <string>

#include "core/math/vec3.h"
#include "entity/base_entity.h"

namespace vk2::ai {

class NavigationHelper : public BaseEntity {
public:
    static ClassInfo* s_record;
    static const ClassDesc& StaticClassDesc();
    static NavigationHelper* Cast(BaseEntity* entity);

    NavigationHelper();
    const ClassDesc* GetClassDesc() const override { return &StaticClassDesc(); }
    // Recomputes the second point while it is invalid.
    void Think() override;
    void DrawDebug() override;
    // Any change of a property, of the transform or a load recomputes the
    // second point.
    bool SetProperty(const char* key, const char* text) override;
    void SetTransform(const Matrix44& m) override;
    void LoadRuntime(SaveGame& save) override;

    // The named entity's position when it exists; else, while invalid, the
    // point m_dist in front; else m_point2.
    Vec3 GetSecondPoint();
    // The named entity's position, else the ground under the point m_dist
    // in front (a ray from 8 above to 30 below); without ground the point
    // itself, and the helper stays invalid.
    void UpdateSecondPoint();

    std::string m_secondPointName;
    // Published as "valid": true means the second point must be recomputed
    // (levels rely on this sense).
    bool m_invalid = true;
    float m_dist = 50.0f;
    Vec3 m_point2;

private:
    BaseEntity* NamedEntity() const;
    Vec3 PointInFront() const;
};

// Fills the class record (RegisterMonsterClasses).
void RegisterNavigationHelperClass();

}  // namespace vk2::ai
