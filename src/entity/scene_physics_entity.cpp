// The scene physics entity.
#include "entity/scene_physics_entity.h"

#include <strings.h>

#include <algorithm>
#include <cmath>

#include "core/kernel/logger.h"
#include "entity/entity_physics.h"
#include "entity/entity_picker.h"
#include "entity/game_materials.h"
#include "physics/collision_model.h"
#include "physics/model_physics.h"
#include "physics/physics_object.h"
#include "physics/physics_world.h"
#include "render/model/render_model.h"
#include "world/decals/scene_decals.h"
#include "world/landscape/landscape.h"
#include "world/scene.h"

namespace vk2::ai {

namespace {
ScenePhysicsEntity* g_sceneEntity = nullptr;
// Heights of removed heightfield bodies: the world removes bodies later,
// so their samples stay through the next level's collision build and are
// freed at the one after it.
std::vector<std::vector<float>> g_retiredHeights, g_olderHeights;
}

ClassInfo ScenePhysicsEntity::s_classInfo("ScenePhysicsEntity", sizeof(ScenePhysicsEntity),
                                          &CreateClassInstance<ScenePhysicsEntity>, &DestroyClassInstance,
                                          &BaseEntity::s_classInfo);

ScenePhysicsEntity* GetScenePhysicsEntity() { return g_sceneEntity; }

ScenePhysicsEntity::ScenePhysicsEntity() {
    SetClassInfo(&s_classInfo);
    m_flags = static_cast<uint16_t>((m_flags | 0x50 | 0x200) & ~0x100);
    g_sceneEntity = this;
}

// Owners are cleared before removal because the world drops bodies later, when this entity no
// longer exists.
ScenePhysicsEntity::~ScenePhysicsEntity() {
    for (PhysicsObject* o : m_sceneBodies) {
        o->m_owner = nullptr;
        PhysicsWorld::RemoveObject(o);
    }
    for (PhysicsObject* o : m_landscapeBodies) {
        o->m_owner = nullptr;
        PhysicsWorld::RemoveObject(o);
    }
    m_sceneBodies.clear();
    m_landscapeBodies.clear();
    // Moving a vector keeps its buffer at the same address, so the sample pointers given to the
    // heightfield bodies stay valid.
    for (std::vector<float>& h : m_landscapeHeights) g_retiredHeights.push_back(std::move(h));
    m_landscapeHeights.clear();
    // A newer scene entity keeps the pointer.
    if (g_sceneEntity == this) g_sceneEntity = nullptr;
    ClearTouches(this);
    ClearContacts(this);
}

// The picker is released first, while this entity is still in place, and only then does the base
// removal run.
void ScenePhysicsEntity::Remove() {
    if (EntityPicker* picker = EntityPicker::Get(); picker && picker->IsActive()) picker->Release();
    BaseEntity::Remove();
}

// A linked entity is going away: the only links this entity holds are the
// picker's.
void ScenePhysicsEntity::AddDecal(const char* name, const Vec3& point, const Vec3& normal, const Vec3& tangent,
                                  float size, int) {
    rend::Scene::AddDecal(point, name, normal, tangent, size);
}

// Whichever linked entity is going away, an active picker lets go before the base class handles
// the break.
void ScenePhysicsEntity::OnBreak(BaseEntity* entity) {
    if (EntityPicker* picker = EntityPicker::Get(); picker && picker->IsActive()) picker->Release();
    BaseEntity::OnBreak(entity);
}

// Expects the scene's bounds, zones and landscape to be loaded already. It adds bodies without
// clearing earlier ones, so a second call on the same entity would double them.
bool ScenePhysicsEntity::BuildLandscapeCollision(ScenePhysicsEntity* e) {
    if (!e) return false;
    const rend::SceneState& scene = rend::GetSceneState();
    const float minY = scene.worldBounds.min.y, maxY = scene.worldBounds.max.y;
    const struct {
        // Two planes close the world 3 units outside its bounds. With minY -10 and maxY 50, the
        // floor faces up at -13 and the ceiling faces down at 53, created as (1, -13) and (-1,
        // -53).
        float normalY, height;
    } planes[2] = {{1.0f, minY - 3.0f}, {-1.0f, maxY + 3.0f}};
    for (const auto& p : planes) {
        // A plane n . x = c: facing down at height h has c = -h.
        PhysicsObject* o = PhysicsWorld::CreatePlane(p.normalY, p.normalY * p.height);
        if (!o) continue;
        o->SetCollisionGroup(kSceneGroup);
        o->m_ownerFlags |= OwnerFlags::kSceneGeometry;
        o->m_owner = e;
        e->m_sceneBodies.push_back(o);
    }
    for (uint16_t i = 0; i < scene.zoneCount; ++i) {
        const rend::SceneZone* zone = scene.zones ? scene.zones[i].zone : nullptr;
        const rend::RenderModel* model = zone ? zone->model : nullptr;
        const rend::ModelPhysics* physics = model ? model->physics : nullptr;
        if (!physics) continue;
        // Set as soon as a zone has physics, even if no body comes out of it: the result of
        // AddSceneBodies is not used.
        e->m_sceneBuilt = true;
        e->AddSceneBodies(physics->collision);
    }
    // The assignment frees the samples that have already waited through one build, and the newly
    // retired ones take their place. It runs without a landscape too, so old samples are still
    // released.
    g_olderHeights = std::move(g_retiredHeights);
    g_retiredHeights.clear();
    if (const rend::Landscape* land = rend::GetLandscape()) {
        e->m_sceneBuilt = true;
        for (const rend::LandscapeSector& sector : land->sectors) {
            std::vector<float> heights(sector.sectorHeights, sector.sectorHeights + rend::kSectorGridVertices);
            // The body sits at its grid's centre and spans the grid's own
            // heights: the stored bounds are not trusted for either.
            float range = 0.0f;
            // The largest distance from zero on either side: heights from -12 to 7 give a range of
            // 12.
            for (float h : heights) range = std::max(range, std::fabs(h));
            Matrix44 t;
            // A sector is 32 cells wide, so its centre lies 16 cells past its origin. With originX
            // 32, cell size 2 and half size 256, x is (32 + 16) * 2 - 256 = -160.
            t.SetTranslation({(float(sector.originX) + 16.0f) * land->cellSize - land->halfSizeX, 0.0f,
                              (float(sector.originZ) + 16.0f) * land->cellSize - land->halfSizeZ});
            // The samples must be in their lasting place before their address is passed on below.
            // Later growth of the outer vector moves the inner ones without moving their buffers.
            e->m_landscapeHeights.push_back(std::move(heights));
            PhysicsObject* o = PhysicsWorld::CreateHeightfield(32, 32, land->cellSize, land->cellSize,
                                                               e->m_landscapeHeights.back().data(), range, t);
            if (!o) {
                VK2_ERROR("ScenePhysicsEntity : Failed init landscape collision!");
                // Dropping the samples again keeps one height vector per landscape body.
                e->m_landscapeHeights.pop_back();
                continue;
            }
            o->m_ownerFlags |= OwnerFlags::kSceneGeometry | OwnerFlags::kLandscape;
            o->m_owner = e;
            e->m_landscapeBodies.push_back(o);
        }
    }
    return true;
}

// Returns false only for a model without bodies. A body that is skipped or fails to build is
// logged, and the rest are still added.
bool ScenePhysicsEntity::AddSceneBodies(const CollisionModel& model) {
    if (model.BodyCount() == 0) {
        VK2_ERROR("ScenePhysicsEntity: Empty physics model for scene!");
        return false;
    }
    GameMaterialManager* materials = GameMaterialManager::Get();
    GameMaterial* fallback = materials ? materials->GetDefault() : nullptr;
    for (int i = 0; i < model.BodyCount(); ++i) {
        const CollisionBodyRecord& body = model.Body(i);
        // The material and collision group below come from the first shape alone, so a body must
        // have a single shape.
        if (body.shapeCount >= 2) {
            VK2_ERROR("ScenePhysicsEntity: Compound scene body '%s'! Skipped!", body.name);
            continue;
        }
        PhysicsObject* o = PhysicsWorld::CreateStaticModel(fallback ? fallback->GetPhysicsMaterial() : nullptr, body,
                                                           Matrix44{}, kSceneGroup);
        if (!o) {
            VK2_ERROR("ScenePhysicsEntity : Failed init body %s collision!", body.name);
            continue;
        }
        o->m_ownerFlags |= OwnerFlags::kSceneGeometry;
        o->m_owner = this;
        m_sceneBodies.push_back(o);
        const char* name = body.firstShape ? body.firstShape->materialName : "";
        if (!name) name = "";
        // Names compare without regard to case. A vehicle clip body needs only its group and keeps
        // the fallback material it was created with.
        if (strcasecmp(name, "__vehicle_clip") == 0) {
            o->SetCollisionGroup(kVehicleClipGroup);
            continue;
        }
        // Water changes the group but carries on, so the body still gets its own material below.
        if (strcasecmp(name, "Water") == 0 || strcasecmp(name, "WaterMuddy") == 0) o->SetCollisionGroup(kWaterGroup);
        if (!*name) continue;
        GameMaterial* m = materials ? materials->Find(name) : nullptr;
        // Tire sounds are set up just for materials the scene really uses; an unknown name gets
        // the default material instead.
        if (m) m->InitTireSounds();
        else m = fallback;
        o->SetMaterial(m ? m->GetPhysicsMaterial() : nullptr);
    }
    return true;
}

}  // namespace vk2::ai
