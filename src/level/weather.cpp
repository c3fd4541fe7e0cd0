// The tornado, the snowstorm and lightning, and the level's pre-step pass.
#include "level/weather.h"

#include <cmath>
#include <cstddef>

#include <BulletDynamics/Dynamics/btRigidBody.h>

#include "app/cameras/player_view.h"
#include "app/clock/game_clock.h"
#include "audio/sound_system.h"
#include "core/console/cvar_table.h"
#include "core/kernel/logger.h"
#include "core/kernel/message_bus.h"
#include "core/registry/class_registry.h"
#include "entity/damage_info.h"
#include "entity/effect_entity.h"
#include "entity/entity_classes.h"
#include "entity/entity_container.h"
#include "entity/entity_defs.h"
#include "entity/entity_view_world.h"
#include "entity/game_logic.h"
#include "entity/physics_overlaps.h"
#include "entity/physics_shared.h"
#include "entity/player_input.h"
#include "level/level_register.h"
#include "level/path_object.h"
#include "level/sky_dome.h"
#include "level/tag_point.h"
#include "physics/physics_object.h"
#include "platform/random.h"
#include "render/commands/debug_draw.h"
#include "script/script_dict.h"
#include "world/scene.h"

namespace vk2::ai {

ClassInfo* Tornado::s_record = nullptr;
ClassInfo* Snowstorm::s_record = nullptr;
ClassInfo* Lightning::s_record = nullptr;

namespace {

constexpr uint32_t kLevel = DescFlags::kSaved | DescFlags::kKeyed;
// The largest finite float, used for a caught body that is not simulated. Multiplied by a factor
// above 1 it gives infinity, and such a force is dropped by the Finite test.
constexpr float kNotDynamicMass = 3.4028235e38f;
constexpr uint32_t kTornadoMask = 8225;
constexpr uint32_t kStormMask = 155697;
constexpr uint32_t kVehicleMask = 8192;

// Pointers without ownership, packed at the front in order of construction: entries 0 to
// g_tornadoCount - 1 are set, the rest are null. The constructor adds and the destructor closes
// the gap, so a listed tornado is a live object.
Tornado* g_tornadoes[Tornado::kMaxTornadoes] = {};
int g_tornadoCount = 0;
Snowstorm* g_snowstorm = nullptr;

bool InEditor() { return GetEntityViewWorld().IsEditor(); }

BaseEntity* OwnerOf(const PhysicsObject* object) {
    return object ? static_cast<BaseEntity*>(object->m_owner) : nullptr;
}

bool IsSimulated(const PhysicsObject* object) {
    return object && (object->GetFlags() & (ObjectFlags::kDynamic | ObjectFlags::kKinematic)) == ObjectFlags::kDynamic;
}

Vec3 CentreOfMass(const PhysicsObject* object) {
    const btRigidBody* body = object->GetBody();
    if (!body) return {};
    const btVector3& c = body->getCenterOfMassPosition();
    return {c.x(), c.y(), c.z()};
}

float Len(const Vec3& v) { return std::sqrt(Dot(v, v)); }

bool Finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// The pull of the funnel: grows steeply near it, (e^(0.8 r / d) - 0.99) / d.
float Pull(float innerRadius, float distance, float force, float mass) {
    // With inner radius 15, a distance of 15 gives (2.226 - 0.99) / 15 = 0.082 and 150 gives
    // (1.083 - 0.99) / 150 = 0.0006, each times force and mass. Subtracting 0.99 and not 1 leaves
    // a small pull far away. Only the divisor is held at 1 or more: near distance 0 the
    // exponential overflows to infinity, which the callers filter with Finite. They multiply by an
    // offset that is not normalised, so from distance 1 on its length cancels the division.
    return (std::exp(0.8f * innerRadius / distance) - 0.99f) / std::fmax(distance, 1.0f) * force * mass;
}

EntityContainer* Container() { return GetEntityContainer(); }

// A def float that is given and finite replaces the member; one that is not
// a number is logged and the member keeps its value.
void ReadDefFloat(const BaseEntity* e, const ScriptDict& def, const char* key, float& member) {
    float value = member;
    if (!def.GetFloat(key, value)) return;
    if (!std::isfinite(value)) {
        const char* name = e->GetEntityDefName();
        VK2_ERROR("Def '%s': bad '%s', %.3f kept", name ? name : "", key, double(member));
        return;
    }
    member = value;
}

void SendBus(int32_t id, int32_t a, int32_t b) {
    if (MessageBus* bus = GetMessageBus()) bus->Send({id, a, b});
}

}  // namespace

// A draw of 0 gives a and 32767 gives b; for 5 and 10, a draw of 16384 gives about 7.5. Limits in
// reverse order still give a value between them.
float RandomInRange(float a, float b) { return a + static_cast<float>(plat::Random()) * (b - a) / 32767.0f; }

ShockableVehicle* AsShockableVehicle(BaseEntity* entity) {
    const ClassInfo* vehicle = FindClassInfo("Vehicle");
    if (!entity || !vehicle || !entity->IsKindOf(*vehicle)) return nullptr;
    return dynamic_cast<ShockableVehicle*>(entity);
}

// --- Descriptors.

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
const ClassDesc& Tornado::StaticClassDesc() {
    static const ClassDescEntry entries[] = {
        DescProperty("m_pathName", offsetof(Tornado, m_pathName), PROP_NAME, kLevel, "path_name"),
        DescProperty("m_path", offsetof(Tornado, m_path), PROP_HANDLE, DescFlags::kSaved, nullptr),
        DescAction("ActionSetPath", "SetPath", static_cast<ActionHandler>(&Tornado::ActionSetPath), PROP_NAME),
    };
    static const ClassDesc desc{entries, 3, "Tornado", &AnimatedEntity::StaticClassDesc()};
    return desc;
}

const ClassDesc& Lightning::StaticClassDesc() {
    static const ClassDescEntry entries[] = {
        DescProperty("m_tagPrefix", offsetof(Lightning, m_tagPrefix), PROP_NAME, kLevel, "tag_prefix"),
    };
    static const ClassDesc desc{entries, 1, "Lightning", &BaseEntity::StaticClassDesc()};
    return desc;
}
#pragma GCC diagnostic pop

// --- Tornado.

Tornado* Tornado::Cast(BaseEntity* entity) {
    return entity && s_record && entity->IsKindOf(*s_record) ? static_cast<Tornado*>(entity) : nullptr;
}

int Tornado::Count() { return g_tornadoCount; }
Tornado* Tornado::At(int index) { return index >= 0 && index < g_tornadoCount ? g_tornadoes[index] : nullptr; }

Tornado::Tornado() {
    if (!s_record) RegisterWeatherClasses();
    if (s_record) SetClassInfo(s_record);
    SetFlag(EntityFlags::kNoPhysics, true);
    SetUpdating(true);
    // A tornado beyond the limit is still built, moves and tracks bodies, but WeatherPreStep walks
    // only the list, so it applies no forces.
    if (g_tornadoCount >= kMaxTornadoes) {
        VK2_ERROR("Too many Tornado on level (maximum allowed '%d')", kMaxTornadoes);
        return;
    }
    g_tornadoes[g_tornadoCount++] = this;
}

Tornado::~Tornado() {
    for (int i = 0; i < g_tornadoCount; ++i) {
        if (g_tornadoes[i] != this) continue;
        for (int j = i + 1; j < g_tornadoCount; ++j) g_tornadoes[j - 1] = g_tornadoes[j];
        g_tornadoes[--g_tornadoCount] = nullptr;
        break;
    }
    m_caughtCount = 0;
}

void Tornado::Spawn(const ScriptDict& def) {
    AnimatedEntity::Spawn(def);
    if (def.IsValid()) {
        if (EffectEntity* fx = CreateDefEffect(this, "effect", false)) {
            fx->SetFlag(EntityFlags::kSpawnedByParent, true);
            BindToBone(0, fx, this);
        }
        ReadDefFloat(this, def, "speed", m_speed);
        ReadDefFloat(this, def, "radius", m_radius);
        ReadDefFloat(this, def, "inner_radius", m_innerRadius);
        ReadDefFloat(this, def, "catch_force", m_catchForce);
        ReadDefFloat(this, def, "rot_force", m_rotForce);
        ReadDefFloat(this, def, "rot_time", m_rotTime);
        ReadDefFloat(this, def, "drop_speed", m_dropSpeed);
        ReadDefFloat(this, def, "drop_time", m_dropTime);
    }
    // The catch radius reaches at least 10 beyond the inner radius: an inner radius of 95 with the
    // default 100 gives 105. It stands outside the def test, so it holds for defaults and def
    // values alike.
    if (!(m_radius >= m_innerRadius + 10.0f)) m_radius = m_innerRadius + 10.0f;
    if (GetModel()) PlayActivity(kActivityIdle, true);
}

bool Tornado::PostSpawn() {
    if (!AnimatedEntity::PostSpawn()) return false;
    if (m_pathName.IsEmpty()) return true;
    EntityContainer* container = Container();
    PathObject* path = PathObject::Cast(container ? container->GetEntityByName(m_pathName.CStr()) : nullptr);
    if (!path) {
        VK2_ERROR("Can not find path '%s' for tornado '%s'", m_pathName.CStr(), GetName());
        return false;
    }
    m_path = path->GetHandle();
    m_pathIndex = 0;
    return true;
}

void Tornado::ActionSetPath(const ActionArgs& args) {
    const char* name = args.parameter.ToString();
    // An empty name takes the path away and the tornado halts; an unknown name is logged and the
    // current path stays in use.
    if (!name || !*name) {
        m_path = kNoEntity;
        return;
    }
    EntityContainer* container = Container();
    PathObject* path = PathObject::Cast(container ? container->GetEntityByName(name) : nullptr);
    if (!path) {
        VK2_ERROR("Can not find path '%s' for tornado '%s'", name, GetName());
        return;
    }
    m_path = path->GetHandle();
    m_pathIndex = 0;
}

void Tornado::Think() {
    AnimatedEntity::Think();
    if (InEditor() || IsRemoved()) return;
    // Sent on the first game update and not from the constructor, so an instance in the editor, or
    // one removed before it ever thinks, stays silent. Remove reads the same flag and sends its
    // message only as the counterpart of this one.
    if (!m_announced) {
        SendBus(kMsgTornadoCreated, static_cast<int32_t>(GetHandle()), 6);
        m_announced = true;
    }
    FollowPath();
    CatchBodies();
}

void Tornado::FollowPath() {
    EntityContainer* container = Container();
    const PathObject* path = PathObject::Cast(container ? container->GetEntity(m_path) : nullptr);
    if (!path) return;
    const int count = path->GetNum();
    if (count < 2) return;
    if (m_pathIndex < 0 || m_pathIndex >= count) m_pathIndex = 0;
    float d = m_speed * GameClock::delta;
    if (!(d > 0.0f)) return;
    Vec3 at = GetPos();
    // One lap at most: points that coincide take nothing off the distance.
    for (int step = 0; step < count; ++step) {
        // The copy of the way point nearest to the current spot, so a tornado near the world's
        // seam crosses it and does not travel all the way back.
        const Vec3 target = rend::Scene::NearestWrappedPosition(path->GetWayPoint(m_pathIndex), at);
        const Vec3 offset = target - at;
        const float dist = Len(offset);
        // The distance is used up on this leg. With d = 5 and a point 3 away, the first pass lands
        // on the point, leaves 2 and advances the index; the second stops 2 along the next leg. d
        // never drops below 0, so dist is above 0 here and the division is defined.
        if (dist > d) {
            at = at + offset * (d / dist);
            break;
        }
        at = target;
        d -= dist;
        m_pathIndex = (m_pathIndex + 1) % count;
    }
    SetPosition(rend::Scene::WrapPosition(at));
}

void Tornado::CatchBodies() {
    OverlapResults results;
    PhysicsQuerySphere(GetPos(), results, m_radius, QueryKinds::kMoving, kTornadoMask);
    EntityHandle candidates[kMaxCaught];
    int candidateCount = 0;
    for (int i = 0; i < results.count && candidateCount < kMaxCaught; ++i) {
        const PhysicsObject* object = results.objects[i];
        BaseEntity* owner = OwnerOf(object);
        // Bodies that forces do not move are passed over, and so is an entity the tornado is
        // attached under, which it would otherwise drag along with itself.
        if (!IsSimulated(object) || !owner || owner->IsRemoved() || owner->IsAncestorOf(this)) continue;
        bool known = false;
        for (int j = 0; j < candidateCount && !known; ++j) known = candidates[j] == owner->GetHandle();
        if (!known) candidates[candidateCount++] = owner->GetHandle();
    }
    EntityContainer* container = Container();
    // Entries whose body is gone or has left the radius go; the others keep
    // their state.
    int kept = 0;
    // A body that leaves the radius loses its state and starts again as kPulled if it returns. The
    // candidate list ends at kMaxCaught, so a caught body crowded out of it counts as gone too.
    for (int i = 0; i < m_caughtCount; ++i) {
        const Caught& entry = m_caught[i];
        BaseEntity* e = container ? container->GetEntity(entry.entity) : nullptr;
        int found = -1;
        for (int j = 0; e && j < candidateCount && found < 0; ++j)
            if (candidates[j] == entry.entity) found = j;
        if (found < 0) continue;
        // Crossed out so that the last loop does not add the same entity a second time.
        candidates[found] = kNoEntity;
        // Compacts in place: kept never exceeds i, so no entry is overwritten before it has been
        // read.
        m_caught[kept++] = entry;
    }
    m_caughtCount = kept;
    for (int j = 0; j < candidateCount && m_caughtCount < kMaxCaught; ++j) {
        if (candidates[j] == kNoEntity) continue;
        Caught& entry = m_caught[m_caughtCount++];
        // This stamp is not a countdown: kPulled does not read the timer, and ApplyForces sets it
        // afresh when the body starts to whirl.
        entry.timer = GameClock::gameTime;
        entry.state = kPulled;
        entry.entity = candidates[j];
    }
}

// Takes each caught body through a cycle: kPulled until it is near the axis, kWhirling until its
// time is up or it strays, kDropped while it flies free, then kPulled again. Only states and
// timers change here; entries are added and taken out by CatchBodies, so a body that cannot be
// found is skipped and keeps its entry.
void Tornado::ApplyForces(float dt) {
    EntityContainer* container = Container();
    if (!container) return;
    const Vec3 c = GetPos() + Vec3{0.0f, kFunnelHeight, 0.0f};
    const bool draw = cvars::dbg_tornado.GetInt() != 0;
    const float inner = m_innerRadius;
    for (int i = 0; i < m_caughtCount; ++i) {
        Caught& entry = m_caught[i];
        BaseEntity* e = container->GetEntity(entry.entity);
        PhysicsObject* body = e ? e->GetPhysicsObject() : nullptr;
        if (!body || !body->GetBody()) continue;
        const Vec3 p = rend::Scene::NearestWrappedPosition(CentreOfMass(body), c);
        const float m = IsSimulated(body) ? body->GetMass() : kNotDynamicMass;
        if (entry.state == kDropped) {
            // No force acts while this timer runs, or the funnel would take back the body it has
            // just thrown.
            entry.timer -= dt;
            if (entry.timer < 0.0f) entry.state = kPulled;
            continue;
        }
        if (entry.state == kPulled) {
            // hz is reversed against hx, so the offset from the axis is (hx, -hz) and (hz, hx) / r
            // lies at right angles to it. For inner 15 and a body 60 out along +x: hx = 60, hz =
            // 0, the tangent is (0, 0, 1) and v is (-60, c.y - p.y, 15), which points inward,
            // toward the funnel's height and sideways.
            const float hx = p.x - c.x, hz = c.z - p.z;
            const float r = std::sqrt(hx * hx + hz * hz);
            // With the default inner radius of 15 the pull lasts until the body is 45 from the
            // axis, height not counted. Closer in, the body starts to whirl in this same step.
            if (r > 3.0f * inner) {
                // The pull toward the axis plus a tangential part of length
                // of the inner radius.
                const Vec3 tangent{hz / r, 0.0f, hx / r};
                const Vec3 v{inner * tangent.x - hx, c.y - p.y, inner * tangent.z + hz};
                const float len = Len(v);
                const Vec3 f = v * Pull(inner, len, m_catchForce, m);
                // An infinite or not-a-number force would spread into the body's velocity and
                // position, so the body gets none in this step.
                if (!Finite(f)) continue;
                body->WakeUp();
                const Vec3 spin = body->GetAngularVelocity();
                // The spin is compared squared, so the limit is an angular speed of 2. Up to it
                // the force acts 0.1 off the centre and can turn the body as well; above it the
                // force goes in without that offset and adds no further spin.
                if (Dot(spin, spin) > 4.0f)
                    body->AddForce(f, 0);
                else
                    body->AddForceAtPos(f, p + tangent * 0.1f, 0);
                if (draw) rend::DebugDrawLine(p, p + f * (1.0f / std::fmax(m, 1.0f)), 0xFFFFFFFFu);
                continue;
            }
            entry.state = kWhirling;
            entry.timer = m_rotTime;
        }
        // Whirling.
        entry.timer -= dt;
        const Vec3 d = c - p;
        const float horizontal = std::sqrt(d.x * d.x + d.z * d.z);
        // By default the timer starts at 10; once it is under 8, a body more than 90 from the axis
        // is thrown early. The first fifth of the whirl is exempt from the distance test, which
        // gives the body time to settle.
        if (entry.timer < 0.0f || (entry.timer < 0.8f * m_rotTime && horizontal > 6.0f * inner)) {
            // Thrown out along its horizontal motion (outward when it has none).
            const Vec3 v = body->GetLinearVelocity();
            Vec3 dir{v.x, 0.0f, v.z};
            float dl = Len(dir);
            if (!(dl > 1e-4f)) {
                dir = Vec3{-d.x, 0.0f, -d.z};
                dl = Len(dir);
            }
            // A body at rest right on the axis has no direction at all; the zero vector leaves it
            // only the upward part of the throw.
            dir = dl > 1e-4f ? dir * (1.0f / dl) : Vec3{};
            entry.state = kDropped;
            entry.timer = m_dropTime;
            // Sets the velocity outright, so heavy and light bodies fly alike: 40 sideways and 12
            // upward by default.
            body->SetLinearVelocity(dir * m_dropSpeed + Vec3{0.0f, 0.3f * m_dropSpeed, 0.0f});
            continue;
        }
        // This force has no tangential part: it points straight at the funnel point, and any
        // circling comes from the speed the body already has.
        const Vec3 f = d * Pull(inner, Len(d), m_rotForce, m);
        if (!Finite(f)) continue;
        body->AddForce(f, 0);
        body->WakeUp();
        if (draw) rend::DebugDrawLine(p, p + f * (1.0f / std::fmax(m, 1.0f)), 0xFFAAAAAAu);
    }
}

void Tornado::Remove() {
    AnimatedEntity::Remove();
    if (m_announced) {
        SendBus(kMsgTornadoRemoved, static_cast<int32_t>(GetHandle()), 0);
        m_announced = false;
    }
}

void Tornado::DrawDebug() { rend::DebugDrawRadius(GetPos(), m_radius, 0xFFFF00FFu); }

void Tornado::DrawDebugInfo(bool, uint32_t, uint32_t, float) { DrawDebug(); }

// --- Snowstorm.

Snowstorm* Snowstorm::Cast(BaseEntity* entity) {
    return entity && s_record && entity->IsKindOf(*s_record) ? static_cast<Snowstorm*>(entity) : nullptr;
}

Snowstorm* Snowstorm::Registered() { return g_snowstorm; }

Snowstorm::Snowstorm() {
    if (!s_record) RegisterWeatherClasses();
    if (s_record) SetClassInfo(s_record);
    SetUpdating(false);
    SetFlag(EntityFlags::kNoPhysics, true);
    m_nextSwitch = GameClock::gameTime;
    // The first storm stays the registered one. A further one exists as an entity, but
    // WeatherPreStep does not drive it, and it does not step in when the first is destroyed.
    if (g_snowstorm) {
        VK2_ERROR("Only one Snowstorm entity allowed on level");
        return;
    }
    g_snowstorm = this;
}

Snowstorm::~Snowstorm() {
    if (g_snowstorm == this) g_snowstorm = nullptr;
}

void Snowstorm::Spawn(const ScriptDict& def) {
    BaseEntity::Spawn(def);
    if (def.IsValid()) {
        ReadDefFloat(this, def, "force", m_force);
        ReadDefFloat(this, def, "radius", m_radius);
        ReadDefFloat(this, def, "burst_force_mul", m_burstForceFactor);
        ReadDefFloat(this, def, "burst_time_min", m_burstTimeMin);
        ReadDefFloat(this, def, "burst_time_max", m_burstTimeMax);
        ReadDefFloat(this, def, "burst_timeout_min", m_burstTimeoutMin);
        ReadDefFloat(this, def, "burst_timeout_max", m_burstTimeoutMax);
    }
    // m_bursting starts false, so this is the length of the first calm, 7 to 12 by default.
    m_nextSwitch = GameClock::gameTime + RandomInRange(m_burstTimeoutMin, m_burstTimeoutMax);
}

bool Snowstorm::PostSpawn() {
    const EntityDef* def = GetDef();
    bool randomize = false;
    if (def && def->table.IsValid() && def->table.GetBool("randomize_dir", randomize) && randomize) {
        // The first factor is 360 / 32767, so a draw covers -180 to 180 degrees before the change
        // to radians. A draw near 24575 gives 90 degrees and the direction (1, 0, 0).
        const float a = (static_cast<float>(plat::Random()) * 0.010986663f - 180.0f) * 0.017453292f;
        SetPositionDirection(Vec3{std::sin(a), 0.0f, -std::cos(a)}, GetPos());
    }
    return BaseEntity::PostSpawn();
}

void Snowstorm::ApplyForces() {
    const float now = GameClock::gameTime;
    // At most one switch a call, with the next one counted from now and not from the time that was
    // due. It stands before the early return, so bursts and calms alternate even without a game
    // logic or a container.
    if (now >= m_nextSwitch) {
        m_bursting = !m_bursting;
        m_nextSwitch = now + (m_bursting ? RandomInRange(m_burstTimeMin, m_burstTimeMax)
                                         : RandomInRange(m_burstTimeoutMin, m_burstTimeoutMax));
    }
    GameLogic* logic = GetGameLogic();
    EntityContainer* container = Container();
    if (!logic || !container) return;
    PhysicsObject* bodies[kMaxBodies];
    int count = 0;
    for (int slot = 0; slot < GameLogic::kPlayerSlots; ++slot) {
        BaseEntity* player = container->GetEntity(logic->playerSlots[slot].entity);
        if (!player) continue;
        OverlapResults results;
        PhysicsQuerySphere(player->GetPos(), results, m_radius, QueryKinds::kMoving, kStormMask);
        if (cvars::dbg_tornado.GetInt() == 2) rend::DebugDrawRadius(player->GetPos(), m_radius, 0xFFAA0000u);
        for (int i = 0; i < results.count && count < kMaxBodies; ++i) {
            PhysicsObject* object = results.objects[i];
            if (!IsSimulated(object)) continue;
            bool known = false;
            // Players close together find the same bodies; listing each once keeps the push from
            // being applied twice.
            for (int j = 0; j < count && !known; ++j) known = bodies[j] == object;
            if (!known) bodies[count++] = object;
        }
    }
    const Vec3 w = GetDirection();
    const bool draw = cvars::dbg_tornado.GetInt() != 0;
    for (int i = 0; i < count; ++i) {
        PhysicsObject* body = bodies[i];
        const float s = Dot(body->GetLinearVelocity(), w);
        if (s > 44.444447f) continue;
        // The push fades with the speed along the wind: k is 1 at rest or against the wind, 0.55
        // at 20 and 0 at about 44.4, the speed at which the test above stops it altogether.
        const float k = 1.0f - std::fmin(std::fmax(s * 0.0225f, 0.0f), 1.0f);
        // The wind part is scaled by mass, so it accelerates heavy and light bodies alike, by 5 *
        // k at the default force. The small upward part is not, and counts for less the heavier
        // the body is.
        Vec3 f = w * (m_force * body->GetMass() * k) + Vec3{0.0f, k, 0.0f};
        if (m_bursting) f = f * m_burstForceFactor;
        if (!Finite(f)) continue;
        // Acting 0.3 above the centre of mass, the wind also tends to tip the body over.
        const Vec3 at = CentreOfMass(body) + Vec3{0.0f, 0.3f, 0.0f};
        body->AddForceAtPos(f, at, 0);
        body->WakeUp();
        if (draw) rend::DebugDrawLine(at, at - w * (3.0f * k + 2.0f), m_bursting ? 0xFFFF0000u : 0xFFFFFF00u);
    }
}

void Snowstorm::DrawDebug() {
    const Vec3 p = GetPos();
    rend::DebugDrawLine(p, p + GetDirection() * 3.0f, 0xFFFFFFFFu);
    rend::DebugDrawPoint(p, 1.0f, 0.6f, 0xFFFFFF00u);
}

void Snowstorm::DrawDebugInfo(bool, uint32_t, uint32_t, float) {
    const Vec3 p = GetPos();
    rend::DebugDrawLine(p, p + GetDirection() * 3.0f, 0xFFFFFFFFu);
}

// --- Lightning.

Lightning::Lightning() {
    if (!s_record) RegisterWeatherClasses();
    if (s_record) SetClassInfo(s_record);
    if (!InEditor()) SetUpdating(true);
    SetFlag(EntityFlags::kNoPhysics, true);
    m_nextStrike = GameClock::gameTime;
}

Lightning::~Lightning() = default;

void Lightning::Spawn(const ScriptDict& def) {
    BaseEntity::Spawn(def);
    if (def.IsValid()) {
        ReadDefFloat(this, def, "timeout_min", m_timeoutMin);
        ReadDefFloat(this, def, "timeout_max", m_timeoutMax);
        ReadDefFloat(this, def, "shock_radius", m_shockRadius);
        ReadDefFloat(this, def, "warp_force", m_warpForce);
        ReadDefFloat(this, def, "shock_damage", m_shockDamage);
        ReadDefFloat(this, def, "paralyze_time", m_paralyzeTime);
    }
    m_nextStrike = GameClock::gameTime + RandomInRange(m_timeoutMin, m_timeoutMax);
}

bool Lightning::PostSpawn() {
    // Only tests that the prefix finds something; Strike draws its own point each time. Clearing a
    // prefix without a match makes the entity's own position the target, and the spawn goes on.
    if (!m_tagPrefix.IsEmpty() && !TagPoint::GetRandom(m_tagPrefix.CStr())) {
        VK2_ERROR("%s. Not found tag point with prefix '%s'", GetName(), m_tagPrefix.CStr());
        m_tagPrefix.Clear();
    }
    return BaseEntity::PostSpawn();
}

void Lightning::Think() {
    BaseEntity::Think();
    if (InEditor() || GameClock::gameTime < m_nextStrike) return;
    Strike();
}

void Lightning::Strike() {
    const float now = GameClock::gameTime;
    BaseEntity* point = m_tagPrefix.IsEmpty() ? nullptr : TagPoint::GetRandom(m_tagPrefix.CStr());
    BaseEntity* target = point ? point : this;
    const Matrix44 at = target->GetWorldTransform();
    const Vec3 s = at.GetTranslation();
    PlayDefEffectAtMatrix(this, "effect", at, 600.0f);
    const EntityDef* def = GetDef();
    const char* sound = nullptr;
    if (def && def->table.IsValid() && def->table.GetString("sound", sound) && sound && *sound)
        if (SoundSystem* system = SoundSystem::Get()) system->PlayCue(3, sound, s + Vec3{0.0f, 3.0f, 0.0f});

    OverlapResults results;
    PhysicsQuerySphereNoWrap(s, results, m_shockRadius, QueryKinds::kAll, kVehicleMask);
    const ClassInfo* vehicleClass = FindClassInfo("Vehicle");
    // One place for each possible result, so the loop needs no bounds check. Handles are kept and
    // not pointers: if handling one vehicle removes another, the lookup below gives null and it is
    // skipped.
    EntityHandle struck[OverlapResults::kCapacity];
    int struckCount = 0;
    for (int i = 0; vehicleClass && i < results.count; ++i) {
        BaseEntity* owner = OwnerOf(results.objects[i]);
        if (!owner || owner->IsRemoved() || !owner->IsKindOf(*vehicleClass)) continue;
        bool known = false;
        for (int j = 0; j < struckCount && !known; ++j) known = struck[j] == owner->GetHandle();
        if (!known) struck[struckCount++] = owner->GetHandle();
    }
    EntityContainer* container = Container();
    GameLogic* logic = GetGameLogic();
    BaseEntity* local = logic ? logic->GetPlayerEntity(0) : nullptr;
    BaseEntity* driven = GetLocalDrivenVehicle();
    for (int i = 0; container && i < struckCount; ++i) {
        BaseEntity* vehicle = container->GetEntity(struck[i]);
        if (!vehicle) continue;
        if (ShockableVehicle* shock = AsShockableVehicle(vehicle)) {
            Vec3 lo, hi;
            vehicle->GetWorldBounds(lo, hi);
            // Passes half the diagonal of the world bounds: a box of 4 by 2 by 4 has a diagonal of
            // 6 and gives 3.
            shock->ApplyShockImpulse(s, Len(hi - lo) * 0.5f, m_warpForce);
            const float until = now + m_paralyzeTime;
            // Extends only: a vehicle already paralysed for longer keeps its later time.
            if (shock->GetParalyzedUntil() < until) shock->SetParalyzedUntil(until);
        }
        DamageInfo info;
        info.Init(this, this, m_shockDamage, DamageType::kGeneric);
        vehicle->TakeDamage(info);
        // The effect belongs on the local player's screen, whether the player entity is the struck
        // vehicle itself or is driving it.
        if (vehicle == local || vehicle == driven) {
            if (EffectEntity* fx = CreateDefEffect(this, "shock_screen_effect", true))
                GetPlayerView().AttachScreenEffect(0, fx->GetHandle());
        }
    }
    m_nextStrike = now + RandomInRange(m_timeoutMin, m_timeoutMax);
}

// --- The pre-step pass and the records.

void WeatherPreStep() {
    if (InEditor()) return;
    const float dt = GameClock::delta;
    for (int i = 0; i < g_tornadoCount; ++i)
        if (g_tornadoes[i] && !g_tornadoes[i]->IsRemoved()) g_tornadoes[i]->ApplyForces(dt);
    // A storm marked as removed stays registered until its destructor runs, so the pointer alone
    // does not tell whether it may still push; the tornado list is tested the same way.
    if (g_snowstorm && !g_snowstorm->IsRemoved()) g_snowstorm->ApplyForces();
}

// One call fills all three records, so the first weather constructor to find its record null
// registers the other classes as well, and later ones skip the call. The pass that drives the
// tornado and snowstorm forces is added here too, so those forces depend on this registration.
void RegisterWeatherClasses() {
    RegisterSkyDomeClass();
    Tornado::s_record = FillEntityClassRecord("Tornado", sizeof(Tornado), &CreateClassInstance<Tornado>, nullptr);
    Snowstorm::s_record =
        FillEntityClassRecord("Snowstorm", sizeof(Snowstorm), &CreateClassInstance<Snowstorm>, nullptr);
    Lightning::s_record =
        FillEntityClassRecord("Lightning", sizeof(Lightning), &CreateClassInstance<Lightning>, nullptr);
    AddPhysicsStepPass(true, &WeatherPreStep);
}

}  // namespace vk2::ai
