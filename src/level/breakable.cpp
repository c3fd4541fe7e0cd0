/*
 * Runs props that can be damaged, catch fire and break apart. Damage, hard contact, a map action
 * and a script call all end in DoBreak, which either plays a break animation or replaces the prop
 * with pieces and a dropped item, then starts sounds, effects, an explosion and the break event.
 * Low health can start a fire, whose BurnThink feeds damage back through TakeDamage until the prop
 * breaks. Precaching follows the same def keys ahead of time, and the objects live in a shared
 * page pool.
 */
#include "level/breakable.h"
#include "level/item_precache.h"

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "app/clock/game_clock.h"
#include "audio/sound_emitter.h"
#include "core/files/page_pool.h"
#include "core/kernel/logger.h"
#include "entity/collision_sounds.h"
#include "entity/damage_info.h"
#include "entity/effect_entity.h"
#include "entity/entity_classes.h"
#include "entity/entity_container.h"
#include "entity/entity_defs.h"
#include "entity/entity_physics.h"
#include "entity/entity_render.h"
#include "entity/game_materials.h"
#include "entity/particle_effect.h"
#include "entity/stimulus_list.h"
#include "level/blast_wave.h"
#include "physics/physics_object.h"
#include "render/model/anim_names.h"
#include "render/model/model_manager.h"
#include "script/script_dict.h"
#include "script/script_method_args.h"

namespace vk2::ai {

ClassInfo* BreakableEntity::s_record = nullptr;

namespace {

// The pool is created on first use and hands out blocks of exactly this class's size. The class's
// operator new and delete both go through it.
PagePool& Pool() {
    static PagePool pool(sizeof(BreakableEntity), 32 * 1024);
    return pool;
}

// The factor is 1/32767, so a GameRand result of 0 gives 0 and 32767 gives 1, with both ends
// included.
float Rand01() { return static_cast<float>(GameRand()) * 3.051851e-5f; }

const char* DefNameOf(const BaseEntity* e) {
    const char* name = e ? e->GetEntityDefName() : nullptr;
    return name ? name : "";
}

const ScriptDict* DefTable(const BaseEntity* e) {
    const EntityDef* def = e ? e->GetDef() : nullptr;
    return def && def->table.IsValid() ? &def->table : nullptr;
}

// An empty string counts as missing here, so callers need to test for null only.
const char* DefText(const BaseEntity* e, const char* key) {
    const ScriptDict* t = DefTable(e);
    const char* text = nullptr;
    return t && t->GetString(key, text) && text && *text ? text : nullptr;
}

// The Break method offered to scripts. It does nothing when the calling object is not a
// BreakableEntity, and it leaves m_damageDir as it was, so the pieces lean along the last stored
// direction.
int ScriptBreak(ScriptMethodArgs* a) {
    if (auto* e = a->Self<BreakableEntity>(*BreakableEntity::s_record)) e->DoBreak();
    return 0;
}

// The pair of nulls marks the end of the list.
const ScriptMethod kMethods[] = {{"Break", &ScriptBreak}, {nullptr, nullptr}};

// Builds the table entry for a think method, which has a name and a method but no offset, unlike
// the saved fields.
ClassDescEntry ThinkEntry(const char* name, EntityMethod method) {
    ClassDescEntry e;
    e.memberName = name;
    e.op2 = method;
    e.flags = DescFlags::kThinkFunction;
    return e;
}

// Loads what a breakable will need when it breaks, following its pieces down through their own
// defs. False means that this def was not found; a missing piece is reported by its own call but
// does not change the result here.
bool PrecacheBreakable(const char* defName, std::vector<const EntityDef*>& seen) {
    EntityDefs* defs = GetEntityDefs();
    const EntityDef* def = defs && defName ? defs->Find(defName) : nullptr;
    if (!def) {
        VK2_ERROR("PrecacheBreakableDef: Failed to find EntityDef '%s'", defName ? defName : "");
        return false;
    }
    // Defs may name each other, such as a crate whose piece breaks into the crate again. A def is
    // noted before its pieces are followed, so such a loop ends here.
    for (const EntityDef* d : seen)
        if (d == def) return true;
    seen.push_back(def);
    const ScriptDict& t = def->table;
    // A def without a valid table has nothing to load, which still counts as success.
    if (!t.IsValid()) return true;
    const char* text = nullptr;
    if (t.GetString("model", text) && text && *text)
        if (rend::ModelManager* models = rend::GetModelManager()) models->Precache(text, false);
    if (t.GetString("material", text) && text && *text && GameMaterialManager::Get())
        if (GameMaterial* m = GameMaterialManager::Get()->Find(text)) m->InitTireSounds();
    ScriptDict list;
    if (t.GetDict(list, "broken_defs")) {
        const int n = list.GetLength();
        for (int i = 0; i < n; ++i) {
            ScriptDict entry;
            const char* piece = nullptr;
            if (list.GetDictAt(entry, i) && entry.GetString("def", piece) && piece) PrecacheBreakable(piece, seen);
        }
    }
    if (t.GetString("broken_def", text) && text && *text) PrecacheBreakable(text, seen);
    // All the names are precached, since DropItems picks one at random later. They are separated
    // by spaces or tabs, and two separators in a row give an empty name, which is skipped.
    if (t.GetString("drop_item", text) && text) {
        std::string names = text;
        size_t at = 0;
        while (at < names.size()) {
            const size_t end = names.find_first_of(" \t", at);
            const std::string one = names.substr(at, end == std::string::npos ? std::string::npos : end - at);
            if (!one.empty()) PrecacheItemDef(one.c_str());
            if (end == std::string::npos) break;
            at = end + 1;
        }
    }
    return true;
}

}  // namespace

// Each call starts with its own empty list, so "seen" covers one def tree and is not remembered
// between calls.
bool PrecacheBreakableDef(const char* defName) {
    std::vector<const EntityDef*> seen;
    return PrecacheBreakable(defName, seen);
}

void FreeBreakablePool() { Pool().FreePages(); }
size_t LiveBreakables() { return Pool().LiveObjects(); }

// The pool's blocks fit this class and nothing larger. A derived class with extra fields would
// inherit this operator and get bad_alloc, so it needs an allocator of its own. A failed Take ends
// in the same exception.
void* BreakableEntity::operator new(size_t size) {
    void* block = size <= sizeof(BreakableEntity) ? Pool().Take() : nullptr;
    if (!block) throw std::bad_alloc();
    return block;
}

void BreakableEntity::operator delete(void* block) {
    if (block) Pool().Give(block);
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// Lists the saved fields, the two think methods, the actions under the names they are called by,
// and the OnBreak event. It chains to AnimatedEntity's description, so inherited fields need no
// entry here.
const ClassDesc& BreakableEntity::StaticClassDesc() {
    using B = BreakableEntity;
    constexpr uint32_t s = DescFlags::kSaved;
    static const ClassDescEntry entries[] = {
        DescProperty("m_damageDir", offsetof(B, m_damageDir), PROP_VECTOR, s, nullptr),
        DescProperty("m_damageDone", offsetof(B, m_damageDone), PROP_FLOAT, s, nullptr),
        DescProperty("m_burnLevel", offsetof(B, m_burnLevel), PROP_FLOAT, s, nullptr),
        DescProperty("m_burnRate", offsetof(B, m_burnRate), PROP_FLOAT, s, nullptr),
        DescProperty("m_burnRateSelf", offsetof(B, m_burnRateSelf), PROP_FLOAT, s, nullptr),
        DescProperty("m_burnEffect", offsetof(B, m_burnEffect), PROP_HANDLE, s, nullptr),
        DescProperty("m_nextBurnDamageTime", offsetof(B, m_nextBurnDamageTime), PROP_FLOAT, s, nullptr),
        DescProperty("m_burning", offsetof(B, m_burning), PROP_BOOL, s, nullptr),
        DescProperty("m_lastDamageSource", offsetof(B, m_lastDamageSource), PROP_HANDLE, s, nullptr),
        DescProperty("m_disableHardImpulse", offsetof(B, m_disableHardImpulse), PROP_BOOL, s, nullptr),
        DescProperty("m_hardDeltaVelocity", offsetof(B, m_hardDeltaVelocity), PROP_FLOAT, s, nullptr),
        DescProperty("m_idleActivity", offsetof(B, m_idleActivity), PROP_INT, s, nullptr),
        DescProperty("m_breakActivity", offsetof(B, m_breakActivity), PROP_INT, s, nullptr),
        ThinkEntry("BurnThink", static_cast<EntityMethod>(&B::BurnThink)),
        ThinkEntry("AnimateThink", static_cast<EntityMethod>(&B::AnimateThink)),
        DescAction("ActionBreak", "Break", static_cast<ActionHandler>(&B::ActionBreak)),
        DescAction("ActionDisableDamage", "DisableDamage", static_cast<ActionHandler>(&B::ActionDisableDamage)),
        DescAction("ActionEnableDamage", "EnableDamage", static_cast<ActionHandler>(&B::ActionEnableDamage)),
        DescAction("ActionHideBreakable", "HideBreakable", static_cast<ActionHandler>(&B::ActionHideBreakable)),
        DescAction("ActionShowBreakable", "ShowBreakable", static_cast<ActionHandler>(&B::ActionShowBreakable)),
        DescProperty("m_breakEvent", offsetof(B, m_breakEvent), PROP_EVENT_LIST, s | DescFlags::kEvent, "OnBreak"),
    };
    static const ClassDesc desc{entries, static_cast<int>(sizeof(entries) / sizeof(entries[0])), "BreakableEntity",
                                &AnimatedEntity::StaticClassDesc()};
    return desc;
}
#pragma GCC diagnostic pop

// Starts with updating off. The idle animation and the fire install a think method later, when
// there is work to do.
BreakableEntity::BreakableEntity() {
    if (!s_record) RegisterBreakableClass();
    SetClassInfo(s_record);
    SetUpdating(false);
}

BreakableEntity::~BreakableEntity() { m_breakEvent.Clear(); }

// Reads the burning, sight and animation settings after the base class has spawned. With an
// invalid def the burn level is 0, so the prop does not catch fire, while hard contact can still
// break it.
void BreakableEntity::Spawn(const ScriptDict& def) {
    AnimatedEntity::Spawn(def);
    const bool valid = def.IsValid();
    m_burnLevel = valid ? def.GetFloatDefault("burn_level", 0.0f) : 0.0f;
    m_burnRate = valid ? def.GetFloatDefault("burn_rate", 3.0f) : 3.0f;
    // Falls back to the burn_rate just read, so the order of these two lines matters.
    m_burnRateSelf = valid ? def.GetFloatDefault("burn_rate_self", m_burnRate) : m_burnRate;
    bool blocks = false;
    if (valid && def.GetBool("block_los", blocks)) {
        SetFlag(EntityFlags::kBlocksSight, blocks);
    } else {
        // Without an explicit key, size decides: the prop blocks sight if its local box is over 1
        // on all three axes. A panel of 2 by 2 by 0.2 does not block unless its def says so.
        const Vec3 size = m_localMax - m_localMin;
        SetFlag(EntityFlags::kBlocksSight, size.x > 1.0f && size.y > 1.0f && size.z > 1.0f);
    }
    m_idleActivity = rend::GetActivityId(valid ? def.GetStringDefault("idle_activity", "NONE") : "NONE");
    m_breakActivity = rend::GetActivityId(valid ? def.GetStringDefault("break_activity", "NONE") : "NONE");
    // A negative id is an activity that was not found. It becomes 0, which the rest of the code
    // treats as no activity.
    if (m_idleActivity < 0) m_idleActivity = 0;
    if (m_breakActivity < 0) m_breakActivity = 0;
    if (m_idleActivity != 0) {
        SetThink(&BreakableEntity::AnimateThink);
        PlayActivity(kActivityIdle, true, true, true);
    }
    m_disableHardImpulse = valid && def.GetBoolDefault("hard_impulse_off", false);
    m_breakOnVehicleContact = !valid || def.GetBoolDefault("break_on_vehicle_contact", true);
}

bool BreakableEntity::Precache() {
    BaseEntity::Precache();
    return PrecacheBreakableDef(GetEntityDefName());
}

// Scales the hit by the material, lets the base class apply it, then records who did it and checks
// whether a fire should start.
void BreakableEntity::TakeDamage(const DamageInfo& info) {
    // Once a break has begun, further hits are ignored, including those that arrive while the
    // pieces are being spawned.
    if (IsRemoved() || m_removalPending) return;
    // The hit is scaled in a copy, so the caller's info keeps its amount. The factor depends on
    // the damage type, which lets one material resist heat and yield to explosions.
    DamageInfo scaled = info;
    if (m_physicsObject)
        if (const GameMaterial* m = GameMaterialManager::FromPhysics(m_physicsObject->GetMaterial()))
            scaled.amount *= m->GetDamageScale(info.type);
    BaseEntity::TakeDamage(scaled);
    // Remembers the attacker for the break event and for the burn damage. Damage the prop deals to
    // itself does not overwrite it, and a hit without an attacker clears it.
    if (info.inflictor != this && info.attacker != this && HasFlag(EntityFlags::kDamageable))
        m_lastDamageSource = info.attacker ? info.attacker->GetHandle() : kNoEntity;
    // The fire starts when health falls to the given share of the maximum but is still above 0.
    // With a maximum of 100 and a burn level of 0.3, that is at 30 or less. A level of 0 switches
    // burning off.
    if (m_burnLevel > 0.0f && !m_burning && m_health > 0.0f && m_health <= m_maxHealth * m_burnLevel)
        StartBurning();
}

void BreakableEntity::Killed(const DamageInfo& info) {
    SetFlag(EntityFlags::kDead, true);
    if (info.attacker) info.attacker->OnEntityKilled(this, info);
    // The direction must be stored before DoBreak, as SpawnBrokenDefs adds it to the flight path
    // of the pieces.
    m_damageDir = info.direction;
    m_damageDone = info.amount;
    DoBreak();
}

// The common end of all the ways to break. The def's break activity picks between two courses:
// with one, the prop stays in the world and plays the animation; without one, it gives way to its
// pieces and an item. Sounds, effects, the explosion and the event follow in both.
void BreakableEntity::DoBreak() {
    if (IsRemoved() || m_removalPending) return;
    EntityContainer* container = GetEntityContainer();
    // The source and the position are fetched first, because the second branch removes the entity
    // before they are used.
    BaseEntity* source = container ? container->GetEntity(m_lastDamageSource) : nullptr;
    const Vec3 p = GetPos();
    if (m_breakActivity != 0) {
        PlayActivity(m_breakActivity, false, true, false);
        SetThink(&BreakableEntity::AnimateThink);
        const EntityRenderHooks& hooks = GetEntityRenderHooks();
        if (m_renderInstance && m_renderInstance->renderEntity && hooks.setMaterialParam)
            hooks.setMaterialParam(m_renderInstance->renderEntity, 0, 0.0f);
    } else {
        if (m_physicsObject) m_physicsObject->SetCollisionGroup(2);
        // Set before anything is spawned, so that a new TakeDamage or DoBreak call on this prop
        // returns at once and the pieces are not created twice.
        m_removalPending = true;
        SetFlag(EntityFlags::kDead, true);
        SpawnBrokenDefs();
        DropItems();
        Remove();
    }
    SetFlag(EntityFlags::kDamageable, false);
    // The burning sound would otherwise go on after the break, as the animated course keeps the
    // prop and its emitter.
    if (m_soundEmitter) SoundEmitter::StopCue(m_soundEmitter, kBurnCue);
    if (const char* sound = DefText(this, "break_sound")) BreakSoundsList::PlaySound(sound, p);
    if (const char* effect = DefText(this, "break_effect"))
        if (ParticleBackend* backend = GetParticleBackend())
            backend->SpawnEffect(Matrix44::FromTranslation(p), effect, 100.0f);
    // Explode only schedules the blast for its next Think, so nothing near the prop is hurt inside
    // this call. The prop is passed as the activator.
    if (const char* explosion = DefText(this, "explosion"))
        if (PhysExplosion* blast = SpawnPhysExplosion(explosion, p)) blast->Explode(this);
    m_breakEvent.Fire(Variant{}, source, this);
}

// Spawns the pieces listed in broken_defs, places them relative to this prop and throws them
// outwards. An entry without a def, or one that fails to spawn, is skipped and the rest go on.
void BreakableEntity::SpawnBrokenDefs() {
    const ScriptDict* def = DefTable(this);
    EntityContainer* container = GetEntityContainer();
    if (!def || !container) return;
    const Matrix44 m = GetWorldTransform();
    // The pieces inherit the motion of the whole, so a prop that breaks in flight keeps
    // travelling. Without a body, both velocities are zero.
    const Vec3 v = m_physicsObject ? m_physicsObject->GetLinearVelocity() : Vec3{};
    const Vec3 w = m_physicsObject ? m_physicsObject->GetAngularVelocity() : Vec3{};
    const bool become = def->GetBoolDefault("become_debris", false);
    ScriptDict list;
    if (!def->GetDict(list, "broken_defs")) return;
    const float scale = def->GetFloatDefault("velocity_scale", 1.0f);
    const Vec3 position = GetPos();
    const int n = list.GetLength();
    for (int i = 0; i < n; ++i) {
        ScriptDict entry;
        const char* pieceDef = nullptr;
        if (!list.GetDictAt(entry, i) || !entry.GetString("def", pieceDef) || !pieceDef) continue;
        BaseEntity* piece = container->SpawnEntityByDefName(pieceDef, nullptr);
        if (!piece) continue;
        Vec3 pos;
        Quat rot = Quat::Identity();
        entry.GetVec3("pos", pos);
        entry.GetQuat("rot", rot);
        Matrix44 local = Matrix44::FromQuat(rot.GetNormalized());
        local.SetTranslation(pos);
        // The entry's position and rotation are given in the prop's own frame, so they are applied
        // first and the prop's world transform after them.
        piece->SetTransform(Matrix44::Multiply(local, m));
        // The body is created once the piece is in place and before the collision group and
        // velocities are set.
        piece->CreatePhysics();
        // become_debris sets the default for all pieces, and an entry's force_debris can override
        // it either way.
        bool debris = become;
        entry.GetBool("force_debris", debris);
        if (debris) {
            piece->SetFlag(EntityFlags::kDead, true);
            SetFlag(EntityFlags::kBlocksSight, false);
            // The random part runs up to 4 for a GameRand of 32767, so the value lies between 3
            // and 7 and differs from piece to piece.
            GetAutoFadeRemoveList().Add(piece, 3.0f + static_cast<float>(GameRand()) * 0.00012207404f, -1.0f);
            if (PhysicsObject* body = piece->GetPhysicsObject()) body->SetCollisionGroup(4);
        }
        // Three parts make the direction: away from the prop's position, along the last hit, and a
        // random -1 to 1 per axis. A piece sitting at the prop's own position thus still gets a
        // direction.
        Vec3 d = (piece->GetPos() - position) + m_damageDir;
        for (int a = 0; a < 3; ++a) d[a] += static_cast<float>(GameRand()) * 6.103702e-5f - 1.0f;
        // Only the direction survives the normalising, so the added speed is 4 times
        // velocity_scale, for example 8 at a scale of 2, on top of the prop's own velocity.
        piece->SetVelocity(v + d.GetNormalized() * (4.0f * scale));
        piece->SetAngularVelocity(w);
        const char* effect = nullptr;
        if (entry.GetString("effect", effect) && effect && *effect)
            if (ParticleBackend* backend = GetParticleBackend())
                backend->SpawnEffect(Matrix44::FromTranslation(piece->GetPos()), effect, 100.0f);
    }
}

// Makes one roll against drop_chance and, if it succeeds, spawns one of the names in drop_item
// inside the prop's box.
void BreakableEntity::DropItems() {
    const ScriptDict* def = DefTable(this);
    EntityContainer* container = GetEntityContainer();
    if (!def || !container) return;
    const float chance = def->GetFloatDefault("drop_chance", 0.5f);
    // A value out of range is reported and then used as it is. A chance of 1.5 lets each roll
    // through, as Rand01 ends at 1.
    if (chance <= 0.0f || chance > 1.0f)
        VK2_ERROR("Bad 'drop_chance' value (%.1f) for breakable EntityDef '%s'", chance, DefNameOf(this));
    if (Rand01() > chance) return;
    const char* text = def->GetStringDefault("drop_item", "");
    std::vector<std::string> names;
    // Cuts the text at spaces and tabs. Trailing blanks leave an empty stretch, which the length
    // test drops.
    for (const char* at = text ? text : ""; *at;) {
        while (*at == ' ' || *at == '\t') ++at;
        const char* end = at;
        while (*end && *end != ' ' && *end != '\t') ++end;
        if (end > at) names.emplace_back(at, static_cast<size_t>(end - at));
        at = end;
    }
    // No names: nothing to choose from.
    if (names.empty()) return;
    // The names are equally likely, so repeating one raises its odds: "a a b" yields a in about
    // two of three drops.
    const std::string& name = names[static_cast<size_t>(GameRand()) % names.size()];
    BaseEntity* item = container->SpawnEntityByDefName(name.c_str(), nullptr);
    if (!item) {
        VK2_ERROR("BreakableEntity::DropItems: failed to drop item '%s'", name.c_str());
        return;
    }
    Vec3 local;
    for (int a = 0; a < 3; ++a) {
        // Stays in the middle half of the box on each axis. For a side from -1 to 1, the item
        // appears between -0.5 and 0.5, away from the walls.
        const float t = 0.25f + Rand01() * 0.5f;
        local[a] = m_localMin[a] + t * (m_localMax[a] - m_localMin[a]);
    }
    const Vec3 at = GetWorldTransform().TransformPoint(local);
    // The factors spread GameRand's 0 to 32767 over 360 and 60 degrees: yaw covers -180 to 180,
    // pitch and roll -30 to 30. The item faces any way but stays roughly upright.
    const float yaw = static_cast<float>(GameRand()) * 0.010986663f - 180.0f;
    const float pitch = static_cast<float>(GameRand()) * 0.0018311106f - 30.0f;
    const float roll = static_cast<float>(GameRand()) * 0.0018311106f - 30.0f;
    Quat q;
    q.SetEuler(yaw * 0.017453292f, pitch * 0.017453292f, roll * 0.017453292f);
    item->SetPositionRotation(q, at);
    item->CreatePhysics();
    Vec3 velocity;
    // Each axis gets a random speed from -5 to 5. The item takes over the prop's spin but not its
    // linear velocity, unlike the pieces.
    for (int a = 0; a < 3; ++a) velocity[a] = static_cast<float>(GameRand()) * 3.051851e-4f - 5.0f;
    item->SetVelocity(velocity);
    item->SetAngularVelocity(m_physicsObject ? m_physicsObject->GetAngularVelocity() : Vec3{});
}

// Runs once per prop, guarded by m_burning. The sound and the effect are optional; the damage
// starts in any case.
void BreakableEntity::StartBurning() {
    if (m_burning) return;
    m_burning = true;
    if (const char* sound = DefText(this, "burn_sound")) BaseEntity::PlaySound(this, kBurnCue, sound, 0);
    if (EffectEntity* fx = BaseEntity::CreateDefEffect(this, "burn_effect", true)) {
        const char* origin = DefText(this, "burn_origin");
        // Binding makes the flames follow the prop: at the bone named by the def, or at bone 0 if
        // none is named.
        if (origin) BaseEntity::BindToBoneByName(fx, this, origin);
        else BaseEntity::BindToBone(0, fx, this);
        m_burnEffect = fx->GetHandle();
    }
    // Replaces the idle animation's think method, as the prop has one at a time. The first burn
    // damage comes half a second from now.
    SetThink(&BreakableEntity::BurnThink);
    SetThinkDelay(0.1f);
    m_nextBurnDamageTime = GameClock::gameTime + 0.5f;
}

// Runs every 0.1 seconds to renew the danger signal and the sound position, while the damage has
// its own slower beat of 0.5 seconds.
void BreakableEntity::BurnThink() {
    SetThinkDelay(0.1f);
    if (GameClock::gameTime >= m_nextBurnDamageTime) {
        // Counted from now, not from the planned time, so a long frame delays the next damage and
        // does not cause several at once.
        m_nextBurnDamageTime = GameClock::gameTime + 0.5f;
        EntityContainer* container = GetEntityContainer();
        BaseEntity* source = container ? container->GetEntity(m_lastDamageSource) : nullptr;
        DamageInfo info;
        // A burn_rate_self of 3 gives 1.5 per half second, thus 3 per second before the material's
        // heat scale. The last attacker is named as the source, so a prop that burns down still
        // counts as that attacker's work.
        info.Init(source, source, m_burnRateSelf * 0.5f, DamageType::kHeat);
        TakeDamage(info);
    }
    // Monsters keep away from the fire.
    if (StimulusList* stimuli = StimulusList::Get(); stimuli && !IsRemoved())
        stimuli->Add(this, GetBoundsCenter(), StimulusKind::kDanger, 6.0f, 0.6f, StimulusKey::kDangerZone);
    // Checked again because the damage above may have broken and removed the prop within this very
    // call.
    if (!IsRemoved()) UpdateSoundPosition();
}

// Breaks the prop on a hard knock, whatever its health. hard_impulse_off in the def disables this.
void BreakableEntity::OnContact(const void* contactEvent, int side) {
    BaseEntity::OnContact(contactEvent, side);
    if (m_disableHardImpulse || !contactEvent || IsRemoved()) return;
    const auto* ev = static_cast<const ContactEvent*>(contactEvent);
    const int s = side == 0 ? 0 : 1;
    // Entries 0 and 1 are the first values for the two sides, entries 2 and 3 the second ones, so
    // side 1 compares motion[3] with motion[1]. The length is tested, so the direction of the
    // change does not matter.
    const Vec3 change = ev->motion[2 + s] - ev->motion[s];
    if (change.Length() >= m_hardDeltaVelocity) DoBreak();
}

void BreakableEntity::ActionBreak(const ActionArgs&) {
    // There is no hit to take a direction from, so the pieces lean towards the prop's own facing.
    m_damageDir = GetDirection();
    DoBreak();
}
void BreakableEntity::ActionDisableDamage(const ActionArgs&) { SetFlag(EntityFlags::kDamageable, false); }
void BreakableEntity::ActionEnableDamage(const ActionArgs&) { SetFlag(EntityFlags::kDamageable, true); }
// Drawing and collision are switched together, so a hidden prop does not stand in the way unseen.
// ActionShowBreakable undoes both.
void BreakableEntity::ActionHideBreakable(const ActionArgs& args) {
    SetDrawingDisabled(true);
    ActionDisableCollision(args);
}
void BreakableEntity::ActionShowBreakable(const ActionArgs& args) {
    SetDrawingDisabled(false);
    ActionEnableCollision(args);
}

// Run by the constructor when the record is still null. Passing kMethods is what makes Break
// callable from scripts.
void RegisterBreakableClass() {
    BreakableEntity::s_record = FillEntityClassRecord("BreakableEntity", sizeof(BreakableEntity),
                                                      &CreateClassInstance<BreakableEntity>, kMethods);
}

}  // namespace vk2::ai
