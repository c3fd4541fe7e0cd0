// What happens when a vehicle touches something: damage to characters and
// other vehicles, dents and scratches on the body and its parts, the crush,
// scratch and glass effects, collision sounds, game-pad rumble, the local
// player's collision screen effect and the notices to the gameplay rules;
// what the vehicle does when told it was hurt or killed; the engine smoke
// of a badly damaged vehicle.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <strings.h>

#include "app/clock/game_clock.h"
#include "app/input/controller_rumble.h"
#include "audio/sound_system.h"
#include "core/console/cvar_table.h"
#include "core/kernel/logger.h"
#include "entity/damage_info.h"
#include "entity/effect_entity.h"
#include "entity/entity_helpers.h"
#include "entity/entity_physics.h"
#include "entity/entity_render.h"
#include "entity/game_logic.h"
#include "entity/game_materials.h"
#include "entity/gameplay_rules.h"
#include "level/gibs.h"
#include "physics/physics_object.h"
#include "script/script_dict.h"
#include "script/script_server.h"
#include "vehicles/vehicle.h"
#include "world/landscape/landscape.h"
#include "world/scene.h"

namespace vk2::ai {

namespace {

// Speeds here are in metres per second, km/h divided by 3.6, so 10 km/h is 2.777778.
// kScratchSpeedSq is a square, (12 / 3.6) squared = 11.11, so that it can be compared with
// LengthSq() without a root.
constexpr float k10Kmh = 2.777778f;
constexpr float k15Kmh = 4.166667f;
constexpr float k50Kmh = 13.888889f;
constexpr float k60Kmh = 16.666668f;
constexpr float k100Kmh = 27.777779f;
constexpr float kScratchSpeedSq = 11.111112f;
constexpr uint32_t kVehicleHitType = DamageType::kClub;  // type bits 8

float Now() { return GameClock::gameTime; }

Vec3 SafeNormalise(const Vec3& v) {
    // The small term under the root keeps the length above zero, so a zero vector comes back as
    // zero instead of dividing by zero.
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z + 1.1920929e-7f);
    return v * (1.0f / length);
}

// The game material of a contact's other side: the landscape's surface at
// the point on the landscape, else the body's physics material's.
GameMaterial* SurfaceMaterial(PhysicsObject* body, const Vec3& point) {
    if (!body) return nullptr;
    if (body->m_ownerFlags & OwnerFlags::kLandscape) {
        const rend::Landscape* land = rend::GetLandscape();
        GameMaterialManager* materials = GameMaterialManager::Get();
        if (land && materials) {
            const Vec3 p = rend::Scene::WrapPosition(point);
            if (GameMaterial* m = materials->At(land->GetGameMaterialAt(p.x, p.z))) return m;
        }
    }
    return GameMaterialManager::FromPhysics(body->GetMaterial());
}

void* RenderEntityOf(BaseEntity* e) {
    EntityRenderInstance* r = e ? e->GetRenderInstance() : nullptr;
    return r ? r->renderEntity : nullptr;
}

bool IsDebris(BaseEntity* e) { return e && SimpleGib::s_record && e->IsKindOf(*SimpleGib::s_record); }

void StopCueHandle(int32_t cue) {
    if (SoundSystem* sound = SoundSystem::Get()) sound->StopCue(cue);
}

void CallVehCollisionEffect() {
    if (!g_scriptServer.IsRunning()) return;
    ScriptDict effects;
    if (!ScriptDict::GetGlobalTable(effects, "PostEffects")) return;
    ScriptDict fn;
    if (!effects.GetFunction(fn, "VehCollision")) return;
    if (effects.BeginCall("VehCollision")) effects.Call();
}

// An effect entity on the vehicle at a world point, turned by the world
// rotation (its rows), so that it follows the body.
void PlaceRelative(EffectEntity* effect, Vehicle* vehicle, const Matrix44& world) {
    // With row vectors a child's world matrix is local times parent, so local is world times the
    // parent's inverse. The bind comes before SetLocalTransform(), as the matrix only has meaning
    // relative to the vehicle.
    const Matrix44 local = Matrix44::Multiply(world, Matrix44::InvertRigid(vehicle->GetWorldTransform()));
    if (effect->GetParent() != vehicle) BaseEntity::BindToBone(0, effect, vehicle);
    effect->SetLocalTransform(local);
}

// A frame whose -Z row is the direction, with the second axis as near the
// hint as it can be.
Matrix44 FrameAlong(const Vec3& direction, const Vec3& upHint, const Vec3& at) {
    Vec3 fwd = SafeNormalise(direction);
    Vec3 right = upHint.Cross(fwd * -1.0f);
    // A direction parallel to the hint gives a cross product of about zero, so the X axis stands
    // in as hint. For straight down with a Y hint, right becomes X cross Y, which is Z, and up
    // becomes X.
    if (right.LengthSq() < 1e-8f) right = Vec3(1.0f, 0.0f, 0.0f).Cross(fwd * -1.0f);
    right = SafeNormalise(right);
    const Vec3 up = (fwd * -1.0f).Cross(right);
    Matrix44 m;
    m.SetRow(0, right, 0.0f);
    m.SetRow(1, up, 0.0f);
    m.SetRow(2, fwd * -1.0f, 0.0f);
    m.SetRow(3, at, 1.0f);
    return m;
}

}  // namespace

// Maps a speed of approach in m/s onto damage; the console limits are in km/h. With limits of 20
// and 100 and damage values of 10 and 50, an approach of 60 km/h is halfway and gives 30. Damage
// jumps from 0 to the minimum value just above the lower limit and stays level from the upper one
// on.
float VehicleContactDamage(float approach) {
    const float minSpeed = cvars::veh_minDamageSpeed.GetFloat() * 0.2777778f;
    const float maxSpeed = cvars::veh_maxDamageSpeed.GetFloat() * 0.2777778f;
    const float minVal = cvars::veh_minDamageVal.GetFloat();
    const float maxVal = cvars::veh_maxDamageVal.GetFloat();
    if (!(approach > minSpeed)) return 0.0f;
    // A range that is empty or reversed gives the full damage above its
    // minimum (no division by zero, no negative damage).
    if (!(maxSpeed > minSpeed)) return maxVal;
    return (maxVal - minVal) * std::min((approach - minSpeed) / (maxSpeed - minSpeed), 1.0f) + minVal;
}

// Picks one of three fixed amounts by speed, with no blending. 15 km/h or less does nothing, 40
// km/h gives hitDamage[0] and 60 km/h gives hitDamage[1]; only impacts above 100 km/h reach
// hitDamage[2].
float VehicleCharacterDamage(const float hitDamage[3], float impactSpeed) {
    if (!(impactSpeed > k15Kmh)) return 0.0f;
    if (impactSpeed > k100Kmh) return hitDamage[2];
    if (impactSpeed > k50Kmh) return hitDamage[1];
    return hitDamage[0];
}

float Vehicle::ActiveDamageCoef() const { return Now() < damageCoefUntil ? damageCoef : 1.0f; }

// The rules hear of the kill before health is raised, so they can still see what the hit left.
// Health then goes back to at least 1, so the vehicle does not stay at zero or below.
void Vehicle::Killed(const DamageInfo& info) {
    if (GameplayRules* rules = GetGameplayRules()) rules->OnKillVehicle(this, info);
    SetHealth(std::max(m_health, 1.0f));
}

// Smoke starts at a fifth of the maximum, so at 200 of 1000, and UpdateEngineSmoke() uses the same
// fifth to end it; the two limits have to change together.
void Vehicle::OnPain(const DamageInfo& info) {
    if (GameplayRules* rules = GetGameplayRules()) rules->OnVehiclePain(this, info);
    // A vehicle without a maximum health has no health ratio: no smoke.
    if (!IsDead() && m_maxHealth > 0.0f && m_health <= 0.2f * m_maxHealth) StartEngineSmoke();
}

// Reuses the effect behind the handle while it still exists, so repeated pain only refreshes the
// rate. A new one goes to the middle of the kSlotExhaustA part's bounds, or to a named bone of the
// vehicle when that slot is empty.
void Vehicle::StartEngineSmoke() {
    EffectEntity* smoke = EffectEntity::Cast(GetEntityByHandle(smokeEffect));
    if (!smoke || smoke->IsRemoved()) {
        smokeEffect = kNoEntity;
        smoke = CreateDefEffect(this, "engine_smoke_effect", false);
        if (!smoke) return;
        smokeEffect = smoke->GetHandle();
        if (BaseEntity* engine = GetPart(kSlotExhaustA)) {
            Vec3 lo, hi;
            engine->GetLocalBounds(lo, hi);
            BaseEntity::BindToBone(0, smoke, engine);
            smoke->SetLocalOffset((lo + hi) * 0.5f);
        } else {
            const char* bone = "Engine_01";
            if (const ScriptDict* def = DefTable()) def->GetString("engine_smoke_bone", bone);
            BaseEntity::BindToBoneByName(smoke, this, bone ? bone : "Engine_01");
        }
    }
    SetEngineSmokeRate(smoke);
}

void Vehicle::SetEngineSmokeRate(EffectEntity* smoke) {
    // No smoke for a vehicle without a maximum health (no ratio to take).
    const float rate = m_maxHealth > 0.0f ? std::max(1.0f - m_health / m_maxHealth, 0.5f) : 0.0f;
    smoke->SetRate(rate);
}

void Vehicle::UpdateEngineSmoke() {
    EffectEntity* smoke = EffectEntity::Cast(GetEntityByHandle(smokeEffect));
    if (!smoke) {
        smokeEffect = kNoEntity;
        return;
    }
    if (m_health > 0.2f * m_maxHealth) {
        smoke->Remove();
        smokeEffect = kNoEntity;
        return;
    }
    SetEngineSmokeRate(smoke);
}

// Marks the body without a distance test, then just the parts that a sphere of the given radius
// reaches. Parts get decal index 0 whatever decalIndex says.
void Vehicle::AddDamageDecal(int decalIndex, const Vec3& point, float radius, float depth, int kind) {
    const EntityRenderHooks& hooks = GetEntityRenderHooks();
    if (!hooks.addDecal || !std::isfinite(point.x) || !std::isfinite(point.y) || !std::isfinite(point.z)) return;
    const float p[3] = {point.x, point.y, point.z};
    if (void* r = RenderEntityOf(this)) hooks.addDecal(r, p, radius, depth, decalIndex, kind);
    for (EntityHandle h : parts) {
        BaseEntity* part = GetEntityByHandle(h);
        void* r = RenderEntityOf(part);
        if (!r) continue;
        Vec3 lo, hi;
        part->GetLocalBounds(lo, hi);
        const Vec3 local = Matrix44::InvertRigid(part->GetWorldTransform()).TransformPoint(point);
        // Clamping the point into the part's box gives the box's nearest point. With a box from -1
        // to 1 on x and a point at x = 1.5, level with it on the other axes, the distance is 0.5,
        // so a radius of 0.6 reaches it.
        const Vec3 nearest(std::clamp(local.x, lo.x, hi.x), std::clamp(local.y, lo.y, hi.y),
                           std::clamp(local.z, lo.z, hi.z));
        if ((nearest - local).LengthSq() < radius * radius) hooks.addDecal(r, p, radius, depth, 0, kind);
    }
}

void Vehicle::BreakGlass() {
    if (void* r = RenderEntityOf(this))
        if (const EntityRenderHooks& hooks = GetEntityRenderHooks(); hooks.setMaterialParam)
            hooks.setMaterialParam(r, kGlassParam, 1.0f);
    glassBroken = true;
    if (const ScriptDict* def = DefTable()) {
        ScriptDict glass;
        if (def->GetDict(glass, "glass")) {
            const char* effect = nullptr;
            if (glass.GetString("effect", effect) && effect && *effect) {
                if (EffectEntity* e = CreateEffectEntity()) {
                    e->SetTransform(GetWorldTransform());
                    e->SetEffectByName(effect);
                    e->StartPlaying(true);
                }
            }
        }
    }
    // No impact speed reaches FLT_MAX, so the test in OnContact() cannot break the glass a second
    // time.
    glassImpulse = FLT_MAX;
}

void Vehicle::PlayScratchEffect(const Vec3& point, GameMaterial* material) {
    if (bodyVelocity.LengthSq() < kScratchSpeedSq) return;
    AddDamageDecal(0, point, 0.6f, 0.5f, 1);
    EffectEntity* effect = EffectEntity::Cast(GetEntityByHandle(scratchEffect));
    if (!effect || effect->IsPlaying()) return;
    const char* wanted = nullptr;
    if (material) material->GetTable().GetString("vehicle hit effect", wanted);
    if (!wanted || !*wanted) {
        VK2_ERROR("no 'vehicle hit effect' for material '%s'", material ? material->GetName() : "");
    } else if (strcasecmp(effect->GetEffectName(), wanted) != 0) {
        // Switching waits until at most five of the old effect's particles are left; until then
        // this contact gets just its decal.
        if (effect->Instance().GetParticleCount() > 5) return;
        effect->SetEffectByName(wanted);
    }
    PlaceRelative(effect, this, FrameAlong(bodyVelocity, Vec3(0.0f, 1.0f, 0.0f), point));
    effect->StartPlaying(false);
}

void Vehicle::PlayHitEffect(const Vec3& point, const Vec3& normal, GameMaterial* material) {
    if (material) material->SpawnImpactDecal("vehicle_hit", point, normal, this, 0);
    EffectEntity* effect = EffectEntity::Cast(GetEntityByHandle(crushEffect));
    if (!effect || effect->IsPlaying()) return;
    PlaceRelative(effect, this, FrameAlong(normal, Vec3(0.0f, 1.0f, 0.0f), point));
    effect->StartPlaying(false);
}

// Handles one contact event as seen from one side. Glass, scratches, scraping and the rules'
// notice are considered on each event that is not an end; the speed and time gate further down
// lets fewer through to dents, sound, rumble and damage. Work moved across that gate would run at
// a different rate.
void Vehicle::OnContact(const void* contactEvent, int side) {
    const ContactEvent* ev = static_cast<const ContactEvent*>(contactEvent);
    if (!ev || ev->state == PairState::kContactEnd) return;
    const bool beginning = ev->state == PairState::kContactBegin;
    const int me = side ? 1 : 0;
    BaseEntity* other = me ? ev->a : ev->b;
    if (!other || other->IsAncestorOf(this)) return;
    PhysicsObject* otherBody = me ? ev->bodyA : ev->bodyB;
    const float impactSpeed = (ev->motion[me] - ev->motion[me + 2]).Length();
    GameMaterial* material = SurfaceMaterial(otherBody, ev->pointPosition);
    const Vec3 velocityDelta = velocity - GetVelocity();
    const float velocityChange = velocityDelta.Length();
    const Vec3 forward = GetDirection();
    // Halves the dent for a loss of speed straight ahead. Stopping from 20 m/s forward gives a
    // delta along forward, dot 1 and factor 0.5; a shove from behind gives dot -1, clamped to 0,
    // and factor 1.
    const float frontFactor =
        1.0f - 0.5f * std::clamp(forward.Dot(velocityChange > 1e-6f ? velocityDelta * (1.0f / velocityChange) : Vec3()),
                                 0.0f, 1.0f);
    const float forwardSpeed = forward.Dot(velocity);
    const bool otherStatic = otherBody && otherBody->IsStaticOrKinematic();
    Vehicle* otherVehicle = Vehicle::Cast(other);
    bool floorContact = false;
    if (otherStatic) {
        // The normal turned toward this vehicle, in its frame.
        Vec3 n = ev->pointNormal;
        if (n.Dot(GetBoundsCenter() - ev->pointPosition) < 0.0f) n = n * -1.0f;
        const Vec3 local = Matrix44::InvertRigid(GetWorldTransform()).TransformVector(n);
        // The normal is tested in the vehicle's own frame, so a banked road still counts as floor:
        // 0.8 allows about 37 degrees between the normal and the vehicle's up axis.
        floorContact = local.y > 0.8f;
    }
    const bool debris = IsDebris(other);

    if (impactSpeed >= glassImpulse) BreakGlass();
    if (impactSpeed != 0.0f) {
        if (!debris) PlayScratchEffect(ev->pointPosition, material);
        // Two vehicles moving together do not scrape: 30 and 28 m/s in the same direction give 4,
        // below 11.11.
        const bool relativeFast =
            otherVehicle && (bodyVelocity - otherVehicle->bodyVelocity).LengthSq() >= kScratchSpeedSq;
        if (bodyVelocity.LengthSq() >= kScratchSpeedSq && (otherStatic || relativeFast)) {
            // A change of surface moves the running cue to previousScrapeCue and frees scrapeCue,
            // so the old sound can overlap the new. The cue already in previousScrapeCue is
            // stopped first, or its handle would be lost while it still plays.
            if (material != scrapeMaterial) {
                if (previousScrapeCue != -1 && IsCuePlaying(previousScrapeCue)) StopCueHandle(previousScrapeCue);
                previousScrapeCue = scrapeCue;
                scrapeCue = -1;
                scrapeMaterial = material;
            }
            scrapeUntil = Now() + 0.1f;
        }
    }
    // Only side 0 reports, so an event handed to both vehicles reaches the rules once.
    if (otherVehicle && me == 0)
        if (GameplayRules* rules = GetGameplayRules()) rules->OnVehicleContact(this, other);

    // Lets a new contact through at any speed above zero, but a lasting one only from 10 km/h. The
    // 0.2 s pause belongs to this vehicle, not to the pair, so a hit on a second object within it
    // is ignored as well.
    if (impactSpeed == 0.0f || (!beginning && impactSpeed < k10Kmh) || Now() - lastHitTime < 0.2f) return;
    lastHitTime = Now();

    if (!debris && !floorContact && !ghost && (otherStatic || otherVehicle)) {
        if (velocityChange > k60Kmh) {
            PlayHitEffect(ev->pointPosition, ev->pointNormal, material);
            if (GameLogic* logic = GetGameLogic(); logic && logic->GetPlayerEntity(0) == this)
                CallVehCollisionEffect();
        }
        if (velocityChange > k15Kmh || otherVehicle) {
            Vec3 lo, hi;
            GetLocalBounds(lo, hi);
            const Vec3 size = hi - lo;
            // A body of 2 by 1.5 by 4.5 gives e = 0.8. With a velocity change of 20 m/s, front
            // factor 0.5, and durability and warpForceFactor of 1, depth is 0.8 * 0.5 * 20 * 0.03
            // = 0.24 and the decal radius 1.04.
            const float e = (size.x + size.y + size.z) * 0.1f;
            const float durable = durability > 0.0f ? durability : 1.0f;
            const float depth = std::min(e * frontFactor / durable * warpForceFactor * velocityChange * 0.03f, 256.0f);
            Vec3 centre = ev->pointPosition;
            if (ev->block) GetWeightedContactCenter(centre, *ev->block);
            AddDamageDecal(0, centre, depth + e, depth, 0);
        }
    }
    if (Now() - m_lastCollisionSound > 0.1f) {
        m_lastCollisionSound = Now();
        other->SetLastCollisionSound(Now());
        if (material) material->PlayVehicleCollisionSound(ev->pointPosition);
    }
    if (IsPlayerDriven()) {
        const int pad = GetEntityControllerIndex(this);
        if (pad >= 0) {
            // Floor contacts shake twice as hard as other hits. A change of 5 m/s against a wall
            // gives s = 0.45 and a doubled value of 0.9; on the floor s is 0.9 and the doubled
            // value is cut to 1.
            const float s = 0.09f * velocityChange * (floorContact ? 2.0f : 1.0f);
            if (velocityChange > k15Kmh || beginning) {
                const uint16_t both = RumbleSpeed(std::clamp(2.0f * s, 0.1f, 1.0f));
                AddControllerRumble(pad, -1, 0.2f, both, both);
            }
            if (forwardSpeed > k10Kmh) AddControllerRumble(pad, 0, 0.3f, 0, RumbleSpeed(std::clamp(s, 0.1f, 1.0f)));
        }
    }
    // A client shows the hit but deals no damage from it.
    if (GameLogic* logic = GetGameLogic(); logic && logic->isClient) return;
    if (otherVehicle) {
        // Side 0 settles the damage in both directions, so two vehicles that each receive the
        // event are not hurt twice.
        if (me != 0 || ghost || otherVehicle->ghost) return;
        Vec3 p = ev->pointPosition;
        if (ev->block) GetWeightedContactCenter(p, *ev->block);
        Vehicle* pair[2] = {this, otherVehicle};
        Vec3 dir[2];
        float approach[2];
        for (int i = 0; i < 2; ++i) {
            dir[i] = SafeNormalise(p - pair[i]->GetBoundsCenter());
            // Each vehicle's own speed toward the contact point decides what the other suffers.
            // One driving at 20 m/s straight into a parked one has approach 20 and the parked one
            // 0, so with a minimum damage speed of zero or more only the parked vehicle can be
            // hurt.
            approach[i] = pair[i]->velocity.Dot(dir[i]);
        }
        for (int i = 0; i < 2; ++i) {
            Vehicle* attacker = pair[i];
            Vehicle* victim = pair[1 - i];
            float amount = VehicleContactDamage(approach[i]);
            if (amount <= 0.0f) continue;
            // The attacker's factor multiplies and the victim's durability divides: 40 with factor
            // 2 against durability 1.6 gives 50.
            amount *= attacker->ActiveDamageCoef();
            amount /= victim->durability > 0.0f ? victim->durability : 1.0f;
            DamageInfo info;
            info.InitWithDirection(dir[i], p, amount, nullptr, attacker, kVehicleHitType);
            victim->TakeDamage(info);
        }
        return;
    }
    if (other->HasFlag(EntityFlags::kDamageable)) {
        const float amount = VehicleCharacterDamage(hitDamage, impactSpeed) * ActiveDamageCoef();
        if (amount <= 0.0f) return;
        DamageInfo info;
        info.InitWithDirection(ev->pointNormal, ev->pointPosition, amount, nullptr, this, kVehicleHitType);
        other->TakeDamage(info);
    }
}

}  // namespace vk2::ai
