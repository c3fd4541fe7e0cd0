// The player and vehicle previews of the interface: their spawning, lights,
// drag and zoom, and the draw recorded into the render commands.
#include "actors/hud_previews.h"

#include <cmath>

#include "actors/player_character.h"
#include "actors/weapons/weapon_base.h"
#include "app/clock/game_clock.h"
#include "core/console/cvar_table.h"
#include "core/kernel/logger.h"
#include "core/kernel/message_bus.h"
#include "entity/entity_classes.h"
#include "entity/entity_container.h"
#include "entity/entity_render.h"
#include "entity/hud_vehicle.h"
#include "render/camera/camera_math.h"
#include "render/commands/render_commands.h"
#include "script/script_dict.h"
#include "script/script_method_args.h"
#include "world/drawing/scene_lights.h"

namespace vk2::ai {

// Shows a copy of the player or a vehicle inside a screen rectangle of the interface. Spawn or
// SetVehicle prepares a model with normal drawing disabled and gives it the preview's own lights;
// the Draw methods then pass it to DrawPreview, which steps the zoom, fits the model's box with
// FitPreview, turns the model and records its bones. Mouse input only changes the PreviewControl,
// whose angle and zoom take effect at the next draw. Other entities are held by handle and
// resolved on each use. The script functions at the end forward to these methods, and the class
// records must be registered before Cast or the scripts can recognise an object.
ClassInfo* PlayerInHud::s_record = nullptr;
ClassInfo* VehicleInHud::s_record = nullptr;

namespace {

constexpr float kHalfAngle = 0.1308997f;  // 7.5 degrees
constexpr float kZoomRate = 1.6f;
constexpr float kMinZoom = 1.0f, kMaxZoom = 1.35f;
constexpr float kDragTurn = 0.01f;  // radians per pixel
const Vec3 kPreviewPlace{0.0f, 1000.0f, 0.0f};
// The render pin the previews switch off for their frame.
constexpr int kPreviewOffPin = 3;

BaseEntity* Resolve(EntityHandle h) {
    EntityContainer* c = GetEntityContainer();
    return c ? c->GetEntity(h) : nullptr;
}

bool Finite(float v) { return std::isfinite(v); }
bool Finite(const Vec3& v) { return Finite(v.x) && Finite(v.y) && Finite(v.z); }

// Null when any link of the chain is missing; the callers take that as nothing to light or draw.
void* RenderEntityOf(BaseEntity* e) {
    EntityRenderInstance* instance = e ? e->GetRenderInstance() : nullptr;
    return instance ? instance->renderEntity : nullptr;
}

// IDLE, or the held ranged weapon's form of it.
int IdleActivityFor(PlayerCharacter* player) {
    // Only weapon index 1 counts as the ranged weapon in hand; any other index gives the plain
    // idle.
    WeaponBase* gun = player->m_curWeaponIdx == 1 ? WeaponBase::Cast(player->RangedWeapon()) : nullptr;
    return gun ? gun->TranslateActivity(kActivityIdle, false) : kActivityIdle;
}

}  // namespace

Matrix44 PreviewProjection(float width, float height) {
    const float t = 1.0f / std::tan(kHalfAngle);
    Matrix44 p;
    // Everything is cleared first because m[3][3] must be 0 here: w has to come from the depth
    // alone, through m[2][3].
    for (auto& row : p.m)
        for (float& v : row) v = 0.0f;
    p.m[0][0] = t / (width / height);
    p.m[1][1] = t;
    // Maps depth 0.1 to 0 and depth 100 to 1 after the divide by w: 100 x 1.001001 - 0.1001001 is
    // 100, over 100 is 1.
    p.m[2][2] = 1.001001f;
    p.m[2][3] = 1.0f;
    p.m[3][2] = -0.1001001f;
    return p;
}

bool FitPreview(const Vec3& p, const Vec3& min, const Vec3& max, float cx, float top, float bottom,
                float heightFactor, float zoom, float width, float height, PreviewFrame* out) {
    // The negated comparisons on width and height also reject NaN, which a plain <= 0 test would
    // let through.
    if (!out || !Finite(p) || !Finite(min) || !Finite(max) || !Finite(cx) || !Finite(top) || !Finite(bottom) ||
        !Finite(heightFactor) || !Finite(zoom) || !(width > 0.0f) || !(height > 0.0f))
        return false;
    const float t = 1.0f / std::tan(kHalfAngle);
    const float h = max.y - min.y;
    Matrix44 view;
    // The eye stands 5 units towards -z and looks at p, so raising it with heightFactor tilts the
    // view down onto the model.
    rend::MatrixLookAt(p + Vec3{0.0f, h * heightFactor, -5.0f}, Vec3{0.0f, 1.0f, 0.0f}, p, &view);
    // Both corners are taken at min.z, the side of the box facing the eye, one at its top and one
    // at its bottom. The model's turn plays no part, so the fit doesn't pulse while it is dragged
    // round.
    const Vec3 a = view.TransformPoint(p + Vec3{min.x, max.y, min.z});
    const Vec3 b = view.TransformPoint(p + Vec3{max.x, min.y, min.z});
    // A corner in the eye's plane has no screen row.
    if (!(std::fabs(a.z) > 1e-6f) || !(std::fabs(b.z) > 1e-6f)) return false;
    // The usual perspective divide, turned into a row counted from the top. Example: height 1080
    // and a.y / a.z = 0.05 give 540 - 0.05 x 7.596 x 540, about row 335.
    const float rowA = height / 2.0f - a.y * height * t / (2.0f * a.z);
    const float rowB = height / 2.0f - b.y * height * t / (2.0f * b.z);
    const float span = rowB - rowA;
    if (!Finite(span) || !(std::fabs(span) > 1e-6f)) return false;
    // A box covering rows 300 to 700, fitted into rows 200 to 800 at zoom 1, gets 600 / 400 = 1.5.
    // Only the height is fitted; the same factor is used for the width to keep the proportions.
    const float s = (bottom - top) / span * zoom;
    // The distance in rows of the scaled box's middle from the middle of the screen. For rows 300
    // and 700 on a height of 1080 with scale 1.5 it is (1000 - 1080) x 1.5 / 2 = -60.
    const float c = (rowA + rowB - height) * s / 2.0f;
    // Only the scale and the shift are set; the rest relies on a default Matrix44 being the
    // identity.
    Matrix44 fit;
    fit.m[0][0] = fit.m[1][1] = s;
    // The shifts are in clip units, where the screen is 2 wide and 2 high, and since they are
    // multiplied by w they survive the perspective divide unchanged. Column 1440 of 1920 gives
    // 0.5. In the row example the box's middle must go from -60 to -40, so the next line yields
    // -20 / 1080 x 2, a move down by 20 rows.
    fit.m[3][0] = (cx - width / 2.0f) / width * 2.0f;
    fit.m[3][1] = (c - ((top + bottom) / 2.0f - height / 2.0f)) / height * 2.0f;
    const Matrix44 projection = Matrix44::Multiply(PreviewProjection(width, height), fit);
    // Checks the finished matrix, since finite inputs can still overflow on the way. The output is
    // written only after this, so a failed fit leaves the caller's frame untouched.
    for (const auto& row : projection.m)
        for (float v : row)
            if (!Finite(v)) return false;
    out->projection = projection;
    out->view = view;
    out->rowA = rowA;
    out->rowB = rowB;
    out->scale = s;
    return true;
}

// --- The shared state.

void PreviewControl::AddLights() {
    // Each slot is filled only while it is empty, so calling this again adds no second pair. The
    // positions are world coordinates around kPreviewPlace and have to move along with it.
    if (lights[0] == rend::kNoLight) {
        rend::LightDesc d;
        d.position = {-1.4f, 1001.5f, -1.6f};
        d.innerRadius = 1.9f;
        d.outerRadius = 2.35f;
        d.diffuseColor = d.specularColor = 0xFFFFE59Fu;
        d.intensity = 1.0f;
        lights[0] = rend::Scene::AddLight(d);
    }
    if (lights[1] == rend::kNoLight) {
        rend::LightDesc d;
        d.position = {2.5f, 999.5f, 1.5f};
        d.innerRadius = 10.0f;
        d.outerRadius = 30.0f;
        d.diffuseColor = d.specularColor = 0xFFDE4B11u;
        d.intensity = 0.75f;
        lights[1] = rend::Scene::AddLight(d);
    }
}

// Emptying the slots makes a second call do nothing and lets AddLights fill them again. The
// destructors call this, so the lights last as long as the preview object.
void PreviewControl::RemoveLights() {
    for (uint8_t& l : lights) {
        if (l != rend::kNoLight) rend::Scene::RemoveLight(l);
        l = rend::kNoLight;
    }
}

// Must run after AddLights and once for each model shown, because the settings go to that model's
// render entity. Without one it does nothing.
void PreviewControl::LightModel(BaseEntity* model) const {
    void* re = RenderEntityOf(model);
    if (!re) return;
    const EntityRenderHooks& hooks = GetEntityRenderHooks();
    uint8_t list[2];
    int count = 0;
    // Packs the valid lights to the front, so the count and the list agree even if a slot is
    // empty.
    for (uint8_t l : lights)
        if (l != rend::kNoLight) list[count++] = l;
    if (hooks.setLights) hooks.setLights(re, count, list);
    float irradiance[28] = {};
    for (int i = 0; i < 3; ++i) {
        irradiance[4 * i + 1] = 0.2f;
        irradiance[4 * i + 3] = 0.1f;
    }
    if (hooks.blendIrradiance) hooks.blendIrradiance(re, irradiance);
}

void PreviewControl::MouseMove(float dx, float dy) {
    (void)dy;
    if (!dragging || !Finite(dx)) return;
    // Dragging 100 pixels to the right turns the model by -1 radian. The angle isn't wrapped,
    // since it only goes into cos and sin.
    angle -= dx * kDragTurn;
}

void PreviewControl::StepZoom(float realDelta) {
    if (!Finite(realDelta) || realDelta < 0.0f) realDelta = 0.0f;
    // The step is a factor, not a sum: at 1/60 s a drag grows the zoom by about 2.7 percent a
    // frame, so it goes from 1.0 to 1.35 in about 12 frames.
    zoom *= dragging ? 1.0f + kZoomRate * realDelta : 1.0f - kZoomRate * realDelta;
    // Written as a negation so that NaN also falls back to the minimum. It catches long frames
    // too: above 0.625 s the shrinking factor turns negative.
    if (!(zoom >= kMinZoom)) zoom = kMinZoom;
    if (zoom > kMaxZoom) zoom = kMaxZoom;
}

void RecordEntityDraw(BaseEntity* entity) {
    void* re = RenderEntityOf(entity);
    const EntityRenderHooks& hooks = GetEntityRenderHooks();
    if (!re || !hooks.recordDraw) return;
    // Reads the bones as they stand, so the caller has to update them first. An entity without a
    // bone array is drawn with its world transform alone.
    const Matrix44* bones = entity->GetBoneWorldArray();
    hooks.recordDraw(re, bones ? bones : &entity->GetWorldTransform());
}

bool DrawPreview(BaseEntity* model, const Vec3& p, PreviewControl& control, float cx, float top, float bottom,
                 float heightFactor, bool pushBlend, BaseEntity* extra, void (*drawExtras)(BaseEntity* model)) {
    if (!model || !model->GetRenderInstance()) return false;
    // The zoom advances with each call, not with the clock, so drawing one preview twice in a
    // frame steps it twice. It also advances when the fit below fails.
    control.StepZoom(GameClock::realDelta);
    Vec3 min, max;
    model->GetLocalBounds(min, max);
    PreviewFrame frame;
    // All early returns lie before the first recorded command, so the pushes further down always
    // meet their pops.
    if (!FitPreview(p, min, max, cx, top, bottom, heightFactor, control.zoom, float(cvars::r_width.GetInt()),
                    float(cvars::r_height.GetInt()), &frame))
        return false;
    const EntityRenderHooks& hooks = GetEntityRenderHooks();
    if (void* re = RenderEntityOf(model); re && hooks.setFramePin) hooks.setFramePin(re, kPreviewOffPin, 0);
    rend::CmdClear(2, 0xFFFFFFFFu);
    rend::CmdPushProjMatrix(frame.projection);
    rend::CmdPushViewMatrix(frame.view);
    rend::CmdPushMsaaState(1);
    if (pushBlend) rend::CmdPushBlendMode(0);
    Matrix44 m;
    const float ca = std::cos(control.angle), sa = std::sin(control.angle);
    m.m[0][0] = m.m[2][2] = ca;
    m.m[0][2] = -sa;
    m.m[2][0] = sa;
    m.SetTranslation(p);
    // The turn is written to the entity itself, replacing its earlier position and rotation. The
    // bones must be rebuilt afterwards, or the model would be recorded in its old pose.
    model->SetTransform(m);
    model->UpdateBoneTransforms();
    RecordEntityDraw(model);
    if (extra) {
        // Comes after the model's update because the extra is bound to one of the model's bones.
        extra->UpdateBoneTransforms();
        RecordEntityDraw(extra);
    }
    if (drawExtras) drawExtras(model);
    if (pushBlend) rend::CmdPopBlendMode();
    rend::CmdPopMsaaState();
    rend::CmdPopProjMatrix();
    rend::CmdPopViewMatrix();
    return true;
}

// --- PlayerInHud.

PlayerInHud* PlayerInHud::Cast(BaseEntity* e) {
    return e && s_record && e->IsKindOf(*s_record) ? static_cast<PlayerInHud*>(e) : nullptr;
}

PlayerInHud::PlayerInHud() {
    // Registers on first use, so an instance can be made before anyone has called the
    // registration.
    if (!s_record) RegisterHudPreviewClasses();
    if (s_record) SetClassInfo(s_record);
}

PlayerInHud::~PlayerInHud() { m_control.RemoveLights(); }

void PlayerInHud::Spawn(const ScriptDict& def) {
    AnimatedEntity::Spawn(def);
    PlayerCharacter* player = PlayerCharacter::s_player;
    // Without a living player there is nothing to copy. The entity itself stays, but gets no
    // weapon copy, idle animation or lights.
    if (!player || player->IsRemoved() || player->HasFlag(EntityFlags::kDead)) {
        VK2_ERROR("Spawn PlayerInHud w/o alive actual player");
        return;
    }
    EntityRenderInstance* own = player->GetRenderInstance();
    // The render instance is preferred because it also carries the skin; the fallback takes the
    // player's model with skin 0.
    SetModel(own ? own->model : player->GetModel(), own ? own->skin : 0);
    SetCastShadows(false);
    SetDrawingDisabled(true);
    if (GetSceneItem() == SceneItems::kNone) UpdateRenderSlot();

    // Index 0 means the melee weapon; every other index takes the ranged one.
    BaseEntity* weapon = player->m_curWeaponIdx == 0 ? player->MeleeWeapon() : player->RangedWeapon();
    BaseEntity* copy = nullptr;
    EntityContainer* container = GetEntityContainer();
    if (weapon && container) copy = container->SpawnEntityByDefName("StaticEntity", nullptr);
    if (copy) {
        m_weaponCopy = copy->GetHandle();
        EntityRenderInstance* w = weapon->GetRenderInstance();
        if (w && w->model) copy->SetModel(w->model, w->skin);
        copy->SetCastShadows(false);
        copy->SetDrawingDisabled(true);
        if (copy->GetSceneItem() == SceneItems::kNone) copy->UpdateRenderSlot();
        // The copy needs no updates of its own, since DrawPreview refreshes its bones before
        // recording it.
        copy->SetUpdating(false);
    }

    PlayActivity(IdleActivityFor(player), true);

    m_control.AddLights();
    m_control.LightModel(this);
    SetPosition(kPreviewPlace);
    if (copy) {
        m_control.LightModel(copy);
        // The bone index comes straight from the player's weapon, which works because this entity
        // wears the player's model. A negative index becomes bone 0.
        BindToBone(weapon->GetBoneIndex() < 0 ? 0 : weapon->GetBoneIndex(), copy, this);
    }
}

// The base Think reads the global clock, so the real frame time is swapped in around the call and
// the game's values are put back right after it, before other code reads them. A real delta of
// 0.02 gives an inverse of 50; zero gives 0 instead of a division by zero.
void PlayerInHud::Think() {
    const float delta = GameClock::delta, invDelta = GameClock::invDelta;
    GameClock::delta = GameClock::realDelta;
    GameClock::invDelta = GameClock::realDelta > 0.0f ? 1.0f / GameClock::realDelta : 0.0f;
    AnimatedEntity::Think();
    GameClock::delta = delta;
    GameClock::invDelta = invDelta;
}

void PlayerInHud::Remove() {
    if (BaseEntity* copy = WeaponCopy()) copy->Remove();
    m_weaponCopy = kNoEntity;
    AnimatedEntity::Remove();
}

BaseEntity* PlayerInHud::WeaponCopy() const { return Resolve(m_weaponCopy); }

void PlayerInHud::Draw(float x, float top, float bottom, float heightFactor) {
    DrawPreview(this, GetPos(), m_control, x, top, bottom, heightFactor, false, WeaponCopy(), nullptr);
}

// --- VehicleInHud.

VehicleInHud* VehicleInHud::Cast(BaseEntity* e) {
    return e && s_record && e->IsKindOf(*s_record) ? static_cast<VehicleInHud*>(e) : nullptr;
}

VehicleInHud::VehicleInHud() {
    if (!s_record) RegisterHudPreviewClasses();
    if (s_record) SetClassInfo(s_record);
}

VehicleInHud::~VehicleInHud() { m_control.RemoveLights(); }

void VehicleInHud::Spawn(const ScriptDict& def) {
    BaseEntity::Spawn(def);
    SetDrawingDisabled(true);
    // The lights exist before the first SetVehicle, whose LightModel call hands them to the new
    // vehicle.
    m_control.AddLights();
}

void VehicleInHud::Remove() {
    if (BaseEntity* v = Vehicle()) v->Remove();
    m_vehicle = kNoEntity;
    BaseEntity::Remove();
}

BaseEntity* VehicleInHud::Vehicle() const { return Resolve(m_vehicle); }

bool VehicleInHud::SetVehicle(const char* defName) {
    // Sent before the def is tried, so listeners hear of it even when the change fails.
    if (MessageBus* bus = GetMessageBus()) bus->Send({kMsgModelChanged, 0, 0});
    EntityContainer* container = GetEntityContainer();
    // The new vehicle is made before the old one is touched; that is what lets a failure keep the
    // old one.
    BaseEntity* e = container && defName ? container->SpawnEntityByDefName(defName, nullptr) : nullptr;
    const ClassInfo* vehicleClass = FindClassInfo("Vehicle");
    // A def that makes an entity of another class is refused as well, and that entity is removed
    // again.
    if (!e || !vehicleClass || !e->IsKindOf(*vehicleClass)) {
        if (e) e->Remove();
        VK2_ERROR("Can't create player vehicle: invalid def %s", defName ? defName : "");
        return false;
    }
    if (BaseEntity* previous = Vehicle()) {
        // The old vehicle gives up its name before the new one takes "hudVehicle", so the two
        // never compete for it.
        container->RenameEntity(previous->GetHandle(), "### mega cool unique name ###");
        previous->Remove();
    }
    container->RenameEntity(e->GetHandle(), "hudVehicle");
    m_vehicle = e->GetHandle();
    e->SetCastShadows(false);
    e->SetDrawingDisabled(true);
    if (e->GetSceneItem() == SceneItems::kNone) e->UpdateRenderSlot();
    e->SetPosition(kPreviewPlace);
    m_control.LightModel(e);
    return true;
}

void VehicleInHud::Draw(float left, float right, float top, float bottom, float heightFactor) {
    BaseEntity* v = Vehicle();
    if (!v) return;
    // Left and right only give the middle column, so a long vehicle may reach past them. The
    // lambda captures nothing because drawExtras is a plain function pointer.
    DrawPreview(v, GetPos(), m_control, (left + right) / 2.0f, top, bottom, heightFactor, true, nullptr,
                [](BaseEntity* model) {
                    if (HudVehicle* hv = AsHudVehicle(model)) hv->DrawParts();
                });
}

bool VehicleInHud::EquipUpgrade(int slot, int grade) {
    HudVehicle* v = AsHudVehicle(Vehicle());
    // False when no vehicle is shown or when it is not a HudVehicle.
    return v && v->EquipUpgrade(slot, grade);
}

// --- Script methods and records.

namespace {

template <typename T>
T* SelfOf(ScriptMethodArgs* a) {
    // Null before registration; the script functions below then skip their work.
    return T::s_record ? a->Self<T>(*T::s_record) : nullptr;
}

// The returned number is the count of values pushed for the script: 0 here, 1 in the functions
// that push a bool.
int PlayerDraw(ScriptMethodArgs* a) {
    if (auto* e = SelfOf<PlayerInHud>(a)) e->Draw(a->GetFloat(1), a->GetFloat(2), a->GetFloat(3), a->GetFloat(4));
    return 0;
}
int PlayerMouseMove(ScriptMethodArgs* a) {
    if (auto* e = SelfOf<PlayerInHud>(a)) e->MouseMove(a->GetFloat(1), a->GetFloat(2));
    return 0;
}
int PlayerMouseDown(ScriptMethodArgs* a) {
    if (auto* e = SelfOf<PlayerInHud>(a)) e->MouseDown();
    return 0;
}
int PlayerMouseUp(ScriptMethodArgs* a) {
    if (auto* e = SelfOf<PlayerInHud>(a)) e->MouseUp();
    return 0;
}
int VehicleSet(ScriptMethodArgs* a) {
    auto* e = SelfOf<VehicleInHud>(a);
    // Pushes false even without a valid object, so the script gets its one result in every case.
    a->PushBool(e && e->SetVehicle(a->GetString(1)));
    return 1;
}
int VehicleDraw(ScriptMethodArgs* a) {
    if (auto* e = SelfOf<VehicleInHud>(a))
        e->Draw(a->GetFloat(1), a->GetFloat(2), a->GetFloat(3), a->GetFloat(4), a->GetFloat(5));
    return 0;
}
int VehicleMouseMove(ScriptMethodArgs* a) {
    if (auto* e = SelfOf<VehicleInHud>(a)) e->MouseMove(a->GetFloat(1), a->GetFloat(2));
    return 0;
}
int VehicleMouseDown(ScriptMethodArgs* a) {
    if (auto* e = SelfOf<VehicleInHud>(a)) e->MouseDown();
    return 0;
}
int VehicleMouseUp(ScriptMethodArgs* a) {
    if (auto* e = SelfOf<VehicleInHud>(a)) e->MouseUp();
    return 0;
}
int VehicleEquip(ScriptMethodArgs* a) {
    auto* e = SelfOf<VehicleInHud>(a);
    a->PushBool(e && e->EquipUpgrade(a->GetInt(1), a->GetInt(2)));
    return 1;
}

// The null pair ends the table and has to stay last.
const ScriptMethod kPlayerMethods[] = {
    {"Draw", &PlayerDraw},         {"MouseMove", &PlayerMouseMove}, {"MouseDown", &PlayerMouseDown},
    {"MouseUp", &PlayerMouseUp},   {nullptr, nullptr},
};
const ScriptMethod kVehicleMethods[] = {
    {"SetVehicle", &VehicleSet},       {"Draw", &VehicleDraw},         {"MouseMove", &VehicleMouseMove},
    {"MouseDown", &VehicleMouseDown},  {"MouseUp", &VehicleMouseUp},   {"EquipUpgrade", &VehicleEquip},
    {nullptr, nullptr},
};

}  // namespace

// Fills both records at once, so constructing either preview class makes both known.
void RegisterHudPreviewClasses() {
    PlayerInHud::s_record =
        FillEntityClassRecord("PlayerInHud", sizeof(PlayerInHud), &CreateClassInstance<PlayerInHud>, kPlayerMethods);
    VehicleInHud::s_record = FillEntityClassRecord("VehicleInHud", sizeof(VehicleInHud),
                                                   &CreateClassInstance<VehicleInHud>, kVehicleMethods);
}

}  // namespace vk2::ai
