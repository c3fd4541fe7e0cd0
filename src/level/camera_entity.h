#pragma once
// A placed camera that the track camera can follow: field of view (radians;
// "fov" through SetProperty and GetProperty in degrees), depth-of-field
// values (only stored) and an aim object ("entity" or "entity:bone").
#include "core/text/fixed_string.h"
#include "entity/base_entity.h"

namespace vk2::ai {

class CameraEntity : public BaseEntity {
public:
    static ClassInfo* s_record;
    static const ClassDesc& StaticClassDesc();
    static CameraEntity* Cast(BaseEntity* entity);

    CameraEntity();
    const ClassDesc* GetClassDesc() const override { return &StaticClassDesc(); }
    bool SetProperty(const char* key, const char* text) override;
    bool GetProperty(const char* key, Variant& value) override;

    // Null or missing gives an empty name; cut to 59 characters.
    void SetAimObjectName(const char* name);

    bool m_dof = false;
    float m_dofFarPlane = 300.0f;
    float m_dofNearPlane = 80.0f;
    float m_dofFocusPlane = 120.0f;
    float m_dofMaxBlur = 1.0f;
    float m_fov = 0.7853982f;
    FixedString<59> m_aimObjName;
};

}  // namespace vk2::ai
