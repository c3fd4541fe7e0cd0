/*
 * Breaks a body into flying pieces and splatters the viewer's screen. SpawnGibs reads the body's
 * def, plays its sound and effect, then builds pieces in a fixed order: model, pins, bone
 * transform, effect, physics, mass, material, throw. A piece that fails at its model, joint or
 * physics is removed and the loop goes on to the next entry. Splatter ends the call by taking one
 * of four screen slots, from a counter shared by all calls. The pieces come from a page pool, and
 * the class record must be filled before SpawnGibs accepts one.
 */
#include "level/gibs.h"

#include <cmath>
#include <new>

#include "app/cameras/player_view.h"
#include "app/clock/game_clock.h"
#include "core/console/cvar.h"
#include "core/console/cvar_table.h"
#include "core/files/page_pool.h"
#include "core/kernel/logger.h"
#include "entity/effect_entity.h"
#include "entity/entity_classes.h"
#include "entity/entity_container.h"
#include "entity/entity_defs.h"
#include "entity/entity_list.h"
#include "entity/entity_render.h"
#include "entity/game_logic.h"
#include "entity/game_materials.h"
#include "entity/particle_effect.h"
#include "entity/traces.h"
#include "level/level_hooks.h"
#include "physics/physics_object.h"
#include "render/camera/active_camera.h"
#include "render/camera/camera.h"
#include "render/model/model_manager.h"
#include "script/script_dict.h"

namespace vk2::ai {

// Null until RegisterGibClass runs. The constructor registers on demand, and SpawnGibs checks each
// spawned entity against this record before casting it.
ClassInfo* SimpleGib::s_record = nullptr;

namespace {

constexpr uint32_t kGibPin = 15;
// The same pin in two forms: kGibPin is the number the render hook takes, this is its bit in the
// instance's packed word.
constexpr uint32_t kGibPinBit = 1u << 28;
int g_splatterSlot = 0;

PagePool& Pool() {
    static PagePool pool(sizeof(SimpleGib), 32 * 1024);
    return pool;
}

float RandF() { return static_cast<float>(GameRand()); }

// Gives an empty string for a null entity or an unnamed def, so the result can go straight to a %s
// in the error messages.
const char* DefNameOf(const BaseEntity* e) {
    const char* name = e ? e->GetEntityDefName() : nullptr;
    return name ? name : "";
}

// Pin 0 cleared and the gib bit set, in the values and the mask.
void MarkGibPins(BaseEntity* gib) {
    EntityRenderInstance* instance = gib->GetRenderInstance();
    if (!instance) return;
    const uint32_t field = 0xFu << kRenderPin0Shift;
    // Pin 0 takes four bits of the word, so its whole field is cleared; the other pins keep their
    // values.
    instance->pinWord = (instance->pinWord & ~field) | kGibPinBit;
    instance->pinMask |= field | kGibPinBit;
    instance->changed = true;
    const EntityRenderHooks& hooks = GetEntityRenderHooks();
    // A render entity that already exists gets the same two values through the hook. Without one,
    // only the words of the instance carry them.
    if (instance->renderEntity && hooks.setPin) {
        hooks.setPin(instance->renderEntity, kRenderPin0, 0);
        hooks.setPin(instance->renderEntity, kGibPin, 1);
    }
}

// The first player's position wins; the active camera stands in when there is no player. With
// neither, out stays untouched and the result is false.
bool ViewerPosition(Vec3& out) {
    if (GameLogic* logic = GetGameLogic())
        if (BaseEntity* player = logic->GetPlayerEntity(0)) {
            out = player->GetPos();
            return true;
        }
    if (rend::Camera* camera = rend::GetActiveCamera()) {
        out = camera->position;
        return true;
    }
    return false;
}

void Splatter(BaseEntity* e, const ScriptDict& def, const Vec3& p) {
    if (cvars::lowViolence.GetInt() != 0) return;
    const char* effect = def.GetStringDefault("gib_screen_effect", nullptr);
    if (!effect || !*effect) {
        // Without an effect named in the def, only character types 4 and 8 splatter, with the
        // stock effect.
        const int type = LevelCharacterType(e);
        if (type != 4 && type != 8) return;
        effect = "particles/special/screenblobs";
    }
    if (!e->IsRenderedThisFrame(0xFFFFFFFFu)) return;
    Vec3 viewer;
    if (!ViewerPosition(viewer)) return;
    const float dist = (p - viewer).Length();
    // Written as a negated test so that a NaN distance is turned away too.
    if (!(dist < 15.0f)) return;
    EntityContainer* container = GetEntityContainer();
    BaseEntity* spawned = container ? container->SpawnEntityByDefName("EffectEntity", "particleCom") : nullptr;
    EffectEntity* fx = EffectEntity::Cast(spawned);
    if (!fx) {
        if (spawned) spawned->Remove();
        return;
    }
    fx->SetEffectByName(effect);
    fx->SetKillAfterPlay();
    // The factor is 1/15, so strength falls with the square of the distance and reaches 0 at 15
    // units. At 10 units f is 0.333 and strength 0.2; at 5 units f is 0.667 and strength 0.8, the
    // cap, which holds for anything nearer.
    const float f = 1.0f - dist * 0.06666667f;
    float strength = f * f * 1.8f;
    strength = strength < 0.0f ? 0.0f : (strength > 0.8f ? 0.8f : strength);
    fx->m_screenStrength = strength;
    // The slot moves on only after an effect is attached, so a splatter refused above uses none
    // up. The fifth one takes slot 0 again.
    GetPlayerView().AttachScreenEffect(g_splatterSlot, fx->GetHandle());
    g_splatterSlot = (g_splatterSlot + 1) % 4;
}

}  // namespace

int NextSplatterSlot() { return g_splatterSlot; }
void ResetSplatterSlot() { g_splatterSlot = 0; }
void FreeGibPool() { Pool().FreePages(); }
size_t LiveGibs() { return Pool().LiveObjects(); }

void* SimpleGib::operator new(size_t size) {
    // The pool's blocks have exactly the size of SimpleGib, so a larger derived class is refused
    // with bad_alloc, as is an exhausted pool. The result is never null.
    void* block = size <= sizeof(SimpleGib) ? Pool().Take() : nullptr;
    if (!block) throw std::bad_alloc();
    return block;
}

void SimpleGib::operator delete(void* block) {
    if (block) Pool().Give(block);
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
const ClassDesc& SimpleGib::StaticClassDesc() {
    constexpr uint32_t s = DescFlags::kSaved;
    static const ClassDescEntry entries[] = {
        DescProperty("m_bounceSound", offsetof(SimpleGib, m_bounceSound), PROP_NAME, s, nullptr),
        DescProperty("m_leaveDecals", offsetof(SimpleGib, m_leaveDecals), PROP_BOOL, s, nullptr),
        DescProperty("m_nextBounceSoundTime", offsetof(SimpleGib, m_nextBounceSoundTime), PROP_FLOAT, s, nullptr),
    };
    static const ClassDesc desc{entries, static_cast<int>(sizeof(entries) / sizeof(entries[0])), "SimpleGib",
                                &BaseEntity::StaticClassDesc()};
    return desc;
}
#pragma GCC diagnostic pop

SimpleGib::SimpleGib() {
    if (!s_record) RegisterGibClass();
    SetClassInfo(s_record);
    SetUpdating(false);
    SetFlag(EntityFlags::kBlocksSight, false);
}

void SimpleGib::Spawn(const ScriptDict& def) {
    BaseEntity::Spawn(def);
    SetFlag(EntityFlags::kDead, true);
    m_nextBounceSoundTime = GameClock::gameTime;
}

bool SimpleGib::CreatePhysics() {
    // The desc is chosen before the base class builds the body. A piece without a collision model
    // keeps the value it had.
    if (GetCollisionModel()) m_physicsDesc = 1;
    return BaseEntity::CreatePhysics();
}

Vec3 RandomVectorInRange(float upper, float lower) {
    Vec3 v;
    // Each axis is drawn separately, so the results fill a box, not a sphere. The factor is
    // 1/32767: a GameRand of 0 gives lower, 32767 gives upper.
    for (int a = 0; a < 3; ++a) v[a] = lower + RandF() * (upper - lower) * 3.051851e-5f;
    return v;
}

// Returns 0 at once, with no sound or splatter, when the entity is null or has no valid def table.
int SpawnGibs(BaseEntity* e, const Vec3& a, int maxCount, BaseEntity** out) {
    if (!e) return 0;
    const EntityDef* edef = e->GetDef();
    if (!edef || !edef->table.IsValid()) return 0;
    const ScriptDict& def = edef->table;
    const Matrix44 m = e->GetWorldTransform();
    const Vec3 p = e->GetPos();
    BaseEntity::PlayDefSound("gib_sound", e, 0, 0);
    BaseEntity::PlayDefEffectAtMatrix(e, "gib_effect", m, 100.0f);
    const float s = def.GetFloatDefault("gib_velocity_scale", 1.0f);
    const char* materialName = def.GetStringDefault("gib_material", "Flesh");
    GameMaterialManager* materials = GameMaterialManager::Get();
    GameMaterial* material = materials ? materials->Find(materialName) : nullptr;
    if (!material) {
        VK2_ERROR("Bad material name '%s' for gibbed EntityDef '%s'", materialName ? materialName : "",
                  DefNameOf(e));
        // A bad material name is not fatal: the default material is used, and with no manager the
        // pieces keep the material their body was made with.
        material = materials ? materials->GetDefault() : nullptr;
    }
    const char* bounceSound = def.GetStringDefault("gib_bounce_sound", "");
    int made = 0;
    ScriptDict list;
    EntityContainer* container = GetEntityContainer();
    if (def.GetDict(list, "gibs") && container) {
        int count = list.GetLength();
        // Failed entries still count towards this limit, so fewer than maxCount pieces may come
        // out even when the list is longer. A negative maxCount makes none.
        if (count > maxCount) count = maxCount;
        for (int i = 0; i < count; ++i) {
            ScriptDict entry;
            if (!list.GetDictAt(entry, i)) continue;
            BaseEntity* spawned = container->SpawnEntityByDefName("simple_gib", nullptr);
            // The kind check is what permits the static_cast below. Each entry spawns the same
            // def, so a failure here ends the loop instead of trying the next one.
            if (!spawned || !SimpleGib::s_record || !spawned->IsKindOf(*SimpleGib::s_record)) {
                VK2_ERROR("SpawnGibs: Unknown error");
                if (spawned) spawned->Remove();
                break;
            }
            auto* gib = static_cast<SimpleGib*>(spawned);
            gib->m_bounceSound = bounceSound ? bounceSound : "";
            gib->m_leaveDecals = entry.GetBoolDefault("decal", true);
            const char* model = entry.GetStringDefault("model", "<bad gib model>");
            gib->SetModelByName(nullptr, model);
            if (!gib->GetModel()) {
                VK2_ERROR("SpawnGibs: Unknown model '%s'", model ? model : "");
                gib->Remove();
                continue;
            }
            MarkGibPins(gib);
            const char* joint = entry.GetStringDefault("joint", nullptr);
            if (!joint || !*joint) {
                VK2_ERROR("SpawnGibs: empty joint name for def '%s'", DefNameOf(e));
                gib->Remove();
                continue;
            }
            const int bone = e->FindBone(joint);
            if (bone < 0) {
                VK2_ERROR("SpawnGibs: bad joint name '%s' for def '%s'", joint, DefNameOf(e));
                gib->Remove();
                continue;
            }
            // The piece must stand at its bone before CreatePhysics runs and before its throw
            // direction is measured from the body's position.
            gib->SetTransform(e->GetBoneTransform(bone));
            const char* fxName = entry.GetStringDefault("fx", nullptr);
            if (fxName && *fxName)
                if (EffectEntity* fx = BaseEntity::CreateEffectEntity()) {
                    fx->SetEffectByName(fxName);
                    // The effect starts at the body's position, not at the bone. Unless "bindfx"
                    // is false it becomes a child of the piece.
                    fx->SetPosition(p);
                    fx->StartPlaying(true);
                    if (entry.GetBoolDefault("bindfx", true)) gib->AddChild(fx);
                }
            if (!gib->CreatePhysics()) {
                VK2_ERROR("SpawnGibs: can't create physics");
                gib->Remove();
                continue;
            }
            // made never exceeds i, so the array is filled without gaps and stays below maxCount
            // entries.
            if (out) out[made] = gib;
            ++made;
            PhysicsObject* body = gib->GetPhysicsObject();
            float mass = 0.0f;
            if (body && entry.GetFloat("mass", mass)) {
                // The mass is held between 1 and 500. An entry without "mass" leaves the body's
                // own mass alone.
                mass = mass < 1.0f ? 1.0f : (mass > 500.0f ? 500.0f : mass);
                body->UpdateMass(mass);
            }
            if (body && material && material->GetPhysicsMaterial()) body->SetMaterial(material->GetPhysicsMaterial());
            // A static or debugged piece stays where it was placed: it is counted in the result
            // but is neither thrown nor put on the fade list here.
            if (cvars::cl_debugGibs.GetInt() != 0 || entry.GetBoolDefault("static", false)) {
                if (body) body->SetKinematic(true);
                continue;
            }
            GetAutoFadeRemoveList().Add(gib, 10.0f + RandF() * 0.00015259255f, 60.0f);
            if (body) body->SetCollisionGroup(4);
            Vec3 d = (gib->GetPos() - p).GetNormalized();
            // Pieces at even list positions go against the direction and those at odd ones along
            // it, on top of the push away from the body. With outward (1,0,0), a = (0,0,1), i = 0
            // and no jitter, d is (1,0,-1); the next line but one then scales it by 1 to 2, and a
            // velocity scale of 1 makes that 5 to 10 per axis.
            d += (i % 2 == 0) ? -a : a;
            d += RandomVectorInRange(0.25f, -0.25f);
            d *= 1.0f + RandF() * 3.051851e-5f;
            gib->SetVelocity(d * (s * 5.0f));
            // The random factor runs from -1 to 1, so the piece spins either way about its own
            // line of flight.
            gib->SetAngularVelocity(d * (7.853982f * (RandF() * 6.103702e-5f - 1.0f)));
        }
    }
    // Runs even when no piece could be made.
    Splatter(e, def, p);
    return made;
}

void PrecacheGibs(const ScriptDict& def) {
    ScriptDict list;
    if (!def.IsValid() || !def.GetDict(list, "gibs")) return;
    const char* defName = def.GetStringDefault("name", "");
    const int n = list.GetLength();
    for (int i = 0; i < n; ++i) {
        ScriptDict entry;
        if (!list.GetDictAt(entry, i)) {
            // A bad entry is reported and skipped; the models after it are still precached.
            VK2_ERROR("Bad gib index %d for EntityDef '%s'", i, defName ? defName : "");
            continue;
        }
        const char* model = entry.GetStringDefault("model", nullptr);
        if (model && *model)
            if (rend::ModelManager* models = rend::GetModelManager()) models->Precache(model, false);
    }
}

void ProjectRandomDecal(const ScriptDict& list, const Vec3& o, const Vec3& d, float x) {
    const int n = list.IsValid() ? list.GetLength() : 0;
    // Also keeps the modulo below from dividing by zero.
    if (n <= 0) return;
    ScriptDict entry;
    if (!list.GetDictAt(entry, GameRand() % n)) return;
    const char* decal = entry.GetStringDefault("decal", "");
    float size = entry.GetFloatDefault("size", 1.0f);
    TraceResult hit;
    TraceLine(nullptr, o, o + d * 5.0f, hit, 3, 3);
    if (!hit.entity && !hit.object) return;
    const Vec3 nrm = hit.normal;
    // The small offset keeps t0 from vanishing for some normals: (1,0,0) gives (0,-0.0001,0) here
    // instead of a zero vector.
    const float ny = nrm.y + 0.0001f;
    const Vec3 t0 = Vec3{ny * nrm.y - nrm.z * nrm.z, nrm.x * nrm.z - ny * nrm.x, nrm.x * nrm.z - nrm.x * nrm.y}
                        .GetNormalized();
    // The cross product puts u in the surface plane, and turning it about the normal by a random
    // angle from -pi to pi keeps it there.
    Vec3 u = t0.Cross(nrm).GetNormalized();
    const float angle = RandF() * 0.00019175345f - 3.1415927f;
    u = Quat::Rotate(Quat::FromAxisAngle(nrm, angle), u);
    // The random part spans 0.5 to 1 of size times x: a size of 2 at scale 1 gives 1 to 2.
    size = (1.0f + RandF() * 3.051851e-5f) * size * x * 0.5f;
    BaseEntity* target = hit.entity;
    // A hit may name only a physics object; its owner then takes the decal, on the bone that
    // belongs to that object.
    if (!target && hit.object) target = static_cast<BaseEntity*>(hit.object->m_owner);
    if (!target) return;
    const int bone = hit.object ? target->GetBoneForBody(hit.object) : 0;
    target->AddDecal(decal, hit.point, nrm, u, size, bone);
}

void RegisterGibClass() {
    SimpleGib::s_record =
        FillEntityClassRecord("SimpleGib", sizeof(SimpleGib), &CreateClassInstance<SimpleGib>, nullptr);
}

}  // namespace vk2::ai
