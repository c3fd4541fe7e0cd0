// CheckpointGate: the race gate with its signal lights and trigger box.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <strings.h>

#include "core/console/cvar.h"
#include "core/console/cvar_table.h"
#include "core/kernel/logger.h"
#include "core/kernel/message_bus.h"
#include "entity/effect_entity.h"
#include "entity/entity_defs.h"
#include "entity/entity_helpers.h"
#include "entity/game_logic.h"
#include "entity/gameplay_rules.h"
#include "entity/save_game.h"
#include "physics/physics_object.h"
#include "physics/physics_world.h"
#include "render/commands/debug_draw.h"
#include "render/model/render_model.h"
#include "script/script_dict.h"
#include "vehicles/race_entities.h"
#include "vehicles/vehicle.h"

namespace vk2::ai {

// Reports vehicles passing a race gate and shows each racer the gate's state through lights and
// minimap. Spawn works out the trigger box and finds the lamps on the model's bones, and
// CreatePhysics then turns the box into a static trigger whose touches fire the script events and
// inform the game rules. Colours and minimap modes are held per racer; Think copies those of the
// racers being watched to the two views and sends minimap messages on changes. PrepareRender draws
// the lamps, and the minimap getters answer for one view at a time.
ClassInfo* CheckpointGate::s_record = nullptr;

namespace {

constexpr uint32_t kEventList = DescFlags::kSaved | DescFlags::kEvent;

void SendMinimap(int32_t id, EntityHandle handle, int32_t kind) {
    if (MessageBus* bus = GetMessageBus()) bus->Send({id, handle, kind});
}

// The model's first bone of the name in any case, or -1.
int FindBoneAnyCase(const rend::RenderModel* model, const char* name) {
    if (!model || !model->skeleton.bones) return -1;
    const uint32_t count = model->skeleton.BoneCount();
    for (uint32_t i = 0; i < count; ++i)
        if (strcasecmp(model->skeleton.bones[i].name, name) == 0) return int(i);
    return -1;
}

}  // namespace

// View 1 belongs to racer 1. View 0 follows the spectated slot if its index is in range and its
// state is 4, and otherwise the local slot. The local slot is returned unchecked, so callers test
// the result against kGateRacers before using it as an index.
int RacerOfView(int view) {
    if (view == 1) return 1;
    GameLogic* logic = GetGameLogic();
    if (!logic) return 0;
    const int s = logic->spectatorTarget;
    if (s >= 0 && s < GameLogic::kPlayerSlots && logic->playerSlots[s].state == 4) return s;
    return logic->localSlot;
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
const ClassDesc& CheckpointGate::StaticClassDesc() {
    static const ClassDescEntry entries[] = {
        DescProperty("m_enterEvent", offsetof(CheckpointGate, m_enterEvent), PROP_EVENT_LIST, kEventList, "OnEnter"),
        DescProperty("m_leaveEvent", offsetof(CheckpointGate, m_leaveEvent), PROP_EVENT_LIST, kEventList, "OnLeave"),
    };
    static const ClassDesc desc{entries, 2, "CheckpointGate", &BaseEntity::StaticClassDesc()};
    return desc;
}
#pragma GCC diagnostic pop

CheckpointGate* CheckpointGate::Cast(BaseEntity* e) {
    return e && s_record && e->IsKindOf(*s_record) ? static_cast<CheckpointGate*>(e) : nullptr;
}

CheckpointGate::CheckpointGate() {
    if (s_record) SetClassInfo(s_record);
    std::fill(std::begin(racerColour), std::end(racerColour), 0xFF00FF00u);
}

CheckpointGate::~CheckpointGate() {
    for (int i = 0; i < lightCount; ++i) {
        lights[i].flares[0].Release();
        lights[i].flares[1].Release();
    }
    m_enterEvent.Clear();
    m_leaveEvent.Clear();
}

void CheckpointGate::Spawn(const ScriptDict& def) {
    BaseEntity::Spawn(def);
    SetUpdating(true);
    Vec3 lo, hi;
    GetLocalBounds(lo, hi);
    // Without a box in the definition the trigger is the model's bounds scaled by 0.8 about the
    // local origin, not about the box centre: -5 to 5 becomes -4 to 4, but 0 to 10 becomes 0 to 8.
    triggerMin = lo * 0.8f;
    triggerMax = hi * 0.8f;
    if (def.IsValid()) {
        def.GetVec3("trigger_box_min", triggerMin);
        def.GetVec3("trigger_box_max", triggerMax);
    }
    // Puts the corners in order on each axis, since a definition may give them swapped.
    // CreatePhysics takes half of max minus min, so corners of 3 and -3 left as they are would
    // give a half size of -3. The indexing relies on x, y and z lying next to each other in Vec3.
    for (int k = 0; k < 3; ++k) {
        float& a = (&triggerMin.x)[k];
        float& b = (&triggerMax.x)[k];
        if (a > b) std::swap(a, b);
    }
    SetupLights(def);
    if (EffectEntity* fx = CreateDefEffect(this, "effect", false)) {
        AddChild(fx);
        effect = fx->GetHandle();
    }
}

void CheckpointGate::SetupLights(const ScriptDict& def) {
    const char* signalName = def.IsValid() ? def.GetStringDefault("signal_def", nullptr) : nullptr;
    if (!signalName || !*signalName) return;
    EntityDefs* defs = GetEntityDefs();
    const EntityDef* signal = defs ? defs->Find(signalName) : nullptr;
    // A gate without a signal definition, or with an unknown one, has lightCount left as it is,
    // and the loops over the lights do nothing for it.
    if (!signal) return;
    const ScriptDict& t = signal->table;
    const bool valid = t.IsValid();
    const float baseSize = valid ? t.GetFloatDefault("base_size", 1.0f) : 1.0f;
    const float sizeWarp = valid ? t.GetFloatDefault("size_warp", 0.2f) : 0.2f;
    const float occlSize = valid ? t.GetFloatDefault("occl_size", 0.3f) : 0.3f;
    const float visAngle = valid ? t.GetFloatDefault("vis_angle", 80.0f) : 80.0f;
    const char* texture = valid ? t.GetStringDefault("texture", nullptr) : nullptr;
    const uint32_t green = cvars::cl_gateGreenColor.GetUInt();
    for (int i = 0; i < kGateMaxLights; ++i) {
        char bone[16];
        std::snprintf(bone, sizeof bone, "Light_%02d", i + 1);
        const int index = FindBoneAnyCase(GetModel(), bone);
        // The bones are numbered from Light_01 and the first gap ends the search: with Light_01,
        // Light_02 and Light_04 the gate gets two lights. The used entries of lights therefore
        // have no holes.
        if (index < 0) break;
        Light& light = lights[lightCount++];
        light.bone = index;
        // Each lamp has one flare per view, so that the two halves of a split screen can show it
        // in different colours.
        for (int v = 0; v < 2; ++v) {
            LensFlare& f = light.flares[v];
            f.baseSize = baseSize;
            f.sizeWarp = sizeWarp;
            f.occluderSize = occlSize;
            f.colour = green;
            f.view = uint8_t(v);
            // The cone is stored as the cosine of the angle, which the definition gives in
            // degrees: 80 becomes about 0.174.
            f.visCone = std::cos(visAngle * 3.14159265f / 180.0f);
            if (texture && *texture) f.SetTexture(texture);
        }
    }
}

// displayedColour is set along with the racers' colours, so the next Think finds no difference and
// has nothing to copy.
void CheckpointGate::SetAllColours(uint32_t colour) {
    std::fill(std::begin(racerColour), std::end(racerColour), colour);
    displayedColour[0] = displayedColour[1] = colour;
    for (int i = 0; i < lightCount; ++i) lights[i].flares[0].colour = lights[i].flares[1].colour = colour;
}

void CheckpointGate::Think() {
    const bool split = GetGameLogic() && GetGameLogic()->splitScreen;
    const int racer0 = RacerOfView(0);
    const uint8_t mode0 = racer0 >= 0 && racer0 < kGateRacers ? minimapMode[racer0] : 0;
    uint8_t wanted = mode0;
    // The flares are rewritten only when the colour changes. That includes view 0 moving to
    // another racer, for instance when the spectated slot changes, because the comparison is with
    // what was last displayed.
    if (racer0 >= 0 && racer0 < kGateRacers && racerColour[racer0] != displayedColour[0]) {
        displayedColour[0] = racerColour[racer0];
        for (int i = 0; i < lightCount; ++i) lights[i].flares[0].colour = displayedColour[0];
    }
    if (split) {
        if (racerColour[1] != displayedColour[1]) {
            displayedColour[1] = racerColour[1];
            for (int i = 0; i < lightCount; ++i) lights[i].flares[1].colour = displayedColour[1];
        }
        // Both views share one minimap entry, so the higher mode wins: modes 0 and 2 keep the gate
        // on the map. GetMinimapColor then makes it transparent for the view whose racer has mode
        // 0.
        wanted = std::max(wanted, minimapMode[1]);
    }
    if (wanted != minimapState) {
        // Messages go out only when the state leaves or reaches 0. A change from 1 to 2 sends
        // nothing, as IsAlwaysVisibleOnMinimap reads the mode directly.
        if (minimapState == 0) SendMinimap(kMsgMinimapShow, GetHandle(), kMinimapKindGate);
        else if (wanted == 0) SendMinimap(kMsgMinimapHide, GetHandle(), 0);
        minimapState = wanted;
    }
    for (int i = 0; i < lightCount; ++i) {
        lights[i].flares[0].UpdateVisibility();
        lights[i].flares[1].UpdateVisibility();
    }
    // The effect is started again whenever it has stopped, but only in frames where the gate is
    // rendered.
    if (!IsRemoved() && IsRenderedThisFrame(0xFFFFFFFFu)) {
        EffectEntity* fx = EffectEntity::Cast(GetEntityByHandle(effect));
        if (fx && !fx->IsPlaying()) fx->StartPlaying(false);
    }
}

void CheckpointGate::PrepareRender() {
    BaseEntity::PrepareRender();
    if (IsRemoved() || !IsRenderedThisFrame(0xFFFFFFFFu)) return;
    const bool both = cvars::r_splitScreenMode.GetInt() != 0;
    for (int i = 0; i < lightCount; ++i) {
        // The bone's transform is fetched anew on each call, so the flares stay on the lamps if
        // the gate moves or is animated.
        const Matrix44 world = GetBoneTransform(lights[i].bone);
        lights[i].flares[0].Render(world, m_sceneItem);
        if (both) lights[i].flares[1].Render(world, m_sceneItem);
    }
}

void CheckpointGate::DrawDebug() {
    // The trigger box filled, as the level's triggers draw theirs.
    rend::DebugDrawBoxAlpha(rend::DebugBox{triggerMin, triggerMax}, GetWorldTransform(),
                            cvars::ai_triggerDebugTexTransp.GetFloat(), 0xFFFFFFFFu);
    BaseEntity::DrawDebug();
}

uint32_t CheckpointGate::GetMinimapColor(uint32_t view) {
    if (view > 1) return 0;
    const int racer = RacerOfView(int(view));
    uint32_t c = displayedColour[view];
    // Only the alpha byte is cleared, so 0xFF00FF00 becomes 0x0000FF00 and the icon is fully
    // transparent in this view.
    if (racer < 0 || racer >= kGateRacers || minimapMode[racer] == 0) c &= 0x00FFFFFFu;
    return c;
}

bool CheckpointGate::IsAlwaysVisibleOnMinimap(uint32_t view) {
    if (view > 1) return false;
    const int racer = RacerOfView(int(view));
    return racer >= 0 && racer < kGateRacers && minimapMode[racer] == 2;
}

// The comparison includes alpha. A gate made transparent by GetMinimapColor thus matches neither
// colour as long as the console colours have an alpha above zero, and falls to priority 0.
int CheckpointGate::GetMinimapPriority(uint32_t view) {
    if (view > 1) return 0;
    const uint32_t c = GetMinimapColor(view);
    if (c == cvars::cl_gateGreenColor.GetUInt()) return 2;
    if (c == cvars::cl_gateYellowColor.GetUInt()) return 1;
    return 0;
}

bool CheckpointGate::CreatePhysics() {
    if (!BaseEntity::CreatePhysics()) return false;
    // The box is created from a centre and half sizes: from -4 to 6 on an axis gives a half size
    // of 5 and a centre of 1. The centre is a local offset combined with the gate's transform, so
    // a box off the origin turns with the gate.
    const Vec3 half = (triggerMax - triggerMin) * 0.5f;
    const Vec3 centre = (triggerMin + triggerMax) * 0.5f;
    const Matrix44 at = Matrix44::Multiply(Matrix44::FromTranslation(centre), GetWorldTransform());
    PhysicsObject* box = PhysicsWorld::HasWorld()
                             ? PhysicsWorld::CreateStaticBox(nullptr, half, at, kRaceTriggerGroup)
                             : nullptr;
    if (!box) {
        VK2_ERROR("Can't create CheckPointGate trigger physics");
        return false;
    }
    box->m_owner = this;
    box->SetNoContactResponse();
    trigger = box;
    return true;
}

// The owner is cleared before the box is removed, so the object holds no pointer to the gate any
// more. Setting trigger to null makes a second call harmless and lets LoadPhysicsState build the
// box again.
void CheckpointGate::DestroyPhysics() {
    if (trigger) {
        trigger->m_owner = nullptr;
        if (PhysicsWorld::HasWorld()) PhysicsWorld::RemoveObject(trigger);
        trigger = nullptr;
    }
    BaseEntity::DestroyPhysics();
}

// Only one byte is saved, telling whether physics existed. LoadPhysicsState must read exactly this
// byte to keep the save stream in step.
void CheckpointGate::SavePhysicsState(SaveGame& save) { save.WriteByte(m_physicsObject || trigger ? 1 : 0); }

void CheckpointGate::LoadPhysicsState(SaveGame& save) {
    uint8_t had = 0;
    if (!save.ReadByte(had) || had == 0) return;
    // Physics is built only if neither the body nor the trigger exists, so loading into a gate
    // that already has them does not create a second set.
    if (!m_physicsObject && !trigger && !HasFlag(EntityFlags::kNoPhysics)) CreatePhysics();
}

// Any vehicle counts, not just a player's. The script event fires before the rules are told, so
// scripts run ahead of the rules' handling of the checkpoint; EndTouch keeps the same order.
void CheckpointGate::StartTouch(BaseEntity* other) {
    if (!Vehicle::Cast(other)) return;
    m_enterEvent.Fire(Variant(), other, this);
    if (GameplayRules* rules = GetGameplayRules()) rules->OnEnterCheckPoint(this, other);
}

void CheckpointGate::EndTouch(BaseEntity* other) {
    if (!Vehicle::Cast(other)) return;
    m_leaveEvent.Fire(Variant(), other, this);
    if (GameplayRules* rules = GetGameplayRules()) rules->OnLeaveCheckPoint(this, other);
}

}  // namespace vk2::ai
