#pragma once
// The interface's 3D previews: PlayerInHud shows a copy of the current
// player character with its weapon, VehicleInHud a race vehicle with its
// upgrades. Scripts make them, call Draw with a screen rectangle from an
// owner-drawn interface layer, and forward the mouse so that a drag turns
// the model. The models stand at (0, 1000, 0), lit by two lights of their
// own, and are drawn only by Draw: into the render commands, under a view
// and projection of their own that fit the model's box into the rectangle.
#include <cstdint>

#include "core/math/matrix44.h"
#include "entity/animated_entity.h"

namespace vk2::ai {

// What Draw works out for one model: the projection (already times the
// fitting matrix) and the view to push. Rows are counted from the top of
// the screen in pixels.
struct PreviewFrame {
    Matrix44 projection;  // P x F
    Matrix44 view;
    float rowA = 0.0f, rowB = 0.0f;  // screen rows of the box's top and bottom corners
    float scale = 0.0f;
};

// The projection of the previews alone: a vertical half-angle of 7.5
// degrees, near 0.1, far 100, for a screen of width x height.
Matrix44 PreviewProjection(float width, float height);
// Fits the local box (min, max) of a model standing at p into the rows
// top..bottom around the column cx, the eye raised by the box's height
// times heightFactor. False (nothing to draw) when the box's top and bottom
// land on one row, a corner lies in the eye's plane or a value is not
// finite.
bool FitPreview(const Vec3& p, const Vec3& min, const Vec3& max, float cx, float top, float bottom,
                float heightFactor, float zoom, float width, float height, PreviewFrame* out);

// The state both previews share: the two lights, the turn, the zoom and
// the drag.
struct PreviewControl {
    uint8_t lights[2] = {255, 255};
    float angle = 0.0f;
    float zoom = 1.0f;
    bool dragging = false;

    void AddLights();
    void RemoveLights();
    // Gives a model's render instance the two lights and the irradiance.
    void LightModel(BaseEntity* model) const;
    // While dragging: angle -= dx x 0.01 (non-finite moves are ignored).
    void MouseMove(float dx, float dy);
    // The zoom one real frame further: growing while dragging, shrinking
    // otherwise, within 1.0..1.35.
    void StepZoom(float realDelta);
};

// Records a model's draw (and then more's) at p turned by the angle, under
// the fitted view and projection. The extra entities follow the model
// (bound to it) or are placed by drawExtras.
bool DrawPreview(BaseEntity* model, const Vec3& p, PreviewControl& control, float cx, float top, float bottom,
                 float heightFactor, bool pushBlend, BaseEntity* extra, void (*drawExtras)(BaseEntity* model));

// Records an entity's current bones into the render commands (through its
// render instance; nothing without one).
void RecordEntityDraw(BaseEntity* entity);

class PlayerInHud : public AnimatedEntity {
public:
    static ClassInfo* s_record;
    static PlayerInHud* Cast(BaseEntity* entity);

    PlayerInHud();
    ~PlayerInHud() override;
    void Spawn(const ScriptDict& def) override;
    // The animation runs on the real frame time: it moves on while the game
    // is paused or slowed down.
    void Think() override;
    // Takes the weapon copy along.
    void Remove() override;

    void Draw(float x, float top, float bottom, float heightFactor);
    void MouseMove(float dx, float dy) { m_control.MouseMove(dx, dy); }
    void MouseDown() { m_control.dragging = true; }
    void MouseUp() { m_control.dragging = false; }

    BaseEntity* WeaponCopy() const;
    const PreviewControl& Control() const { return m_control; }

private:
    EntityHandle m_weaponCopy = kNoEntity;
    PreviewControl m_control;
};

class VehicleInHud : public BaseEntity {
public:
    static ClassInfo* s_record;
    static VehicleInHud* Cast(BaseEntity* entity);

    VehicleInHud();
    ~VehicleInHud() override;
    void Spawn(const ScriptDict& def) override;
    // Removes the shown vehicle first.
    void Remove() override;

    // Shows a vehicle of the def in place of the previous one; false (and
    // the previous one kept) when the def makes no vehicle.
    bool SetVehicle(const char* defName);
    void Draw(float left, float right, float top, float bottom, float heightFactor);
    bool EquipUpgrade(int slot, int grade);
    void MouseMove(float dx, float dy) { m_control.MouseMove(dx, dy); }
    void MouseDown() { m_control.dragging = true; }
    void MouseUp() { m_control.dragging = false; }

    BaseEntity* Vehicle() const;
    const PreviewControl& Control() const { return m_control; }

private:
    EntityHandle m_vehicle = kNoEntity;
    PreviewControl m_control;
};

void RegisterHudPreviewClasses();

}  // namespace vk2::ai
