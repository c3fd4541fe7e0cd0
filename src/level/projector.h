#pragma once
// The placeable texture projector (Projector): a spot light that hands the
// world scene a textured frustum along the entity's local +Y axis in every
// frame the entity is seen and enabled.
#include <cstdint>

#include "core/math/matrix44.h"
#include "core/math/vec3.h"
#include "core/text/fixed_string.h"
#include "core/xml/xml_document.h"
#include "entity/base_entity.h"

namespace vk2::rend {
struct Texture;
}

namespace vk2::ai {

constexpr const char* kDefaultProjectorTexture = "textures/effects/projectors/gk_spotlight_lg";

class Projector : public BaseEntity {
public:
    static ClassInfo* s_record;
    static const ClassDesc& StaticClassDesc();
    static Projector* Cast(BaseEntity* entity);

    Projector();
    ~Projector() override;
    const ClassDesc* GetClassDesc() const override { return &StaticClassDesc(); }
    void Spawn(const ScriptDict& def) override;
    bool Save(xml::Node node) override;
    bool Load(xml::Node node) override;
    bool PostSpawn() override;
    void SaveRuntime(SaveGame& save) override;
    void LoadRuntime(SaveGame& save) override;
    void PrepareRender() override;
    void DrawDebug() override;
    bool SetProperty(const char* key, const char* text) override;
    bool GetProperty(const char* key, Variant& value) override;

    // Loads the texture by name (the previous one released), clamped on
    // both axes; an empty name leaves none.
    void SetTexture(const char* name);
    // Local bounds of the frustum; a frustum the scene would refuse (height
    // of 0 or less, an angle outside (0, 180) degrees, a value not finite)
    // keeps the old bounds.
    void UpdateBounds();
    // The frame of the projection (forward in row 2), the apex and the
    // distance from the apex to the entity; false when there is none.
    bool ProjectionFrame(Matrix44& frame, Vec3& apex, float& apexDistance);

    void ActionTurnOn(const ActionArgs&) { m_enabled = true; }
    void ActionTurnOff(const ActionArgs&) { m_enabled = false; }
    void ActionToggle(const ActionArgs&) { m_enabled = !m_enabled; }

    rend::Texture* GetTexture() const { return m_texture; }
    const char* TextureName() const { return m_textureName.CStr(); }

    float m_fov = 0.5f;
    float m_farDist = 10.0f;
    float m_nearDist = 0.0f;
    float m_width = 0.5f;
    float m_height = 0.5f;
    rend::Texture* m_texture = nullptr;
    bool m_enabled = true;
    uint32_t m_color = 0xFFFFFFFFu;

private:
    PathString m_textureName;
};

void RegisterProjectorClass();

}  // namespace vk2::ai
