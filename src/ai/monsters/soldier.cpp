// The Soldier class: construction defaults, the descriptor, the definition
// keys, the weapon it carries and the overrides of BaseMonster that are not
// aiming, tactics, grenades or speech.
#include "ai/monsters/soldier.h"

#include <cmath>
#include <cstddef>
#include <cstdlib>

#include "actors/weapons/weapon_base.h"
#include "app/clock/game_clock.h"
#include "core/kernel/logger.h"
#include "core/registry/class_registry.h"
#include "entity/entity_classes.h"
#include "entity/entity_container.h"
#include "entity/entity_defs.h"
#include "entity/entity_helpers.h"
#include "entity/save_game.h"
#include "entity/state_thread.h"
#include "platform/random.h"
#include "render/model/anim_names.h"
#include "render/model/render_model.h"
#include "render/model/sequence.h"

namespace vk2::ai {

// Sets a soldier up from its definition and turns engine events into work for its weapon, butt
// strike, leg IK and speech. The constructor gives defaults, Spawn replaces them with values from
// the definition, and SpawnAdditionalEntities creates the weapon entity, which is then held by
// handle and looked up again at each use. Every update runs the base first, then the weapon, a
// running strike, speech and the aim. Frame commands in the animations trigger the strike, single
// shots and the grenade release. An accepted state change cuts off swing, fire and evade, so a
// state must start its own fire after it has been entered.
ClassInfo* Soldier::s_record = nullptr;

namespace {

constexpr uint32_t kSaveOnly = DescFlags::kSaved;
// Saved like the rest, and also settable through a definition key; do_patrol, hold_position and
// num_grenades use it.
constexpr uint32_t kLevel = DescFlags::kSaved | DescFlags::kKeyed;
constexpr float kDegToRad = 0.017453292f;

// Frame commands of the soldier's animations.
constexpr uint32_t kCmdAttack1 = 13;
constexpr uint32_t kCmdAttack2 = 14;
constexpr uint32_t kCmdAttack3 = 15;
constexpr uint32_t kCmdLegIkEnable = 19;
constexpr uint32_t kCmdLegIkDisable = 20;
constexpr uint32_t kCmdStartRagdoll = 25;
constexpr uint32_t kCmdAttack1Stop = 32;

// The stimulus key of a thrown grenade.
constexpr int32_t kGrenadeStimulusKey = 7;
// The weapon-butt strike: its length and reach along the aim.
constexpr float kButtStrikeTime = 1.0f;
constexpr float kButtStrikeReach = 0.3f;

// Adapter that lets the descriptor save m_melee as one opaque member: it receives the member's
// address as void* and casts it back. It must be paired with a MeleeAttack member, since nothing
// checks the type at run time.
class MeleeSerializer : public MemberSerializer {
public:
    void Save(void* member, SaveGame& save) const override { static_cast<MeleeAttack*>(member)->Save(save); }
    void Load(void* member, SaveGame& save) const override { static_cast<MeleeAttack*>(member)->Load(save); }
    static const MeleeSerializer& Instance() {
        // The descriptor entry stores this object's address, so it has to live as long as the
        // descriptor; a function-local static does.
        static const MeleeSerializer s;
        return s;
    }
};

// DescState fills the entry from the method name, id and handler; the STATE_ key is added
// afterwards because it differs from the method name.
ClassDescEntry State(const char* key, const char* member, int id, int (Soldier::*handler)(int&)) {
    ClassDescEntry e = DescState(member, id, handler);
    e.key = key;
    return e;
}

// Null when the entity has no definition or its table is not valid, so callers need one test
// before they fall back to their built-in value.
const ScriptDict* DefTableOf(const BaseEntity* e) {
    const EntityDef* def = e->GetDef();
    return def && def->table.IsValid() ? &def->table : nullptr;
}

int Activity(const char* name) { return rend::GetActivityId(name); }

// The entity is of the named class (or derived from it).
bool IsOfClass(const BaseEntity* e, const char* className) {
    // An unknown class name gives no record and a null entity no match, so both answer false
    // instead of failing.
    const ClassInfo* info = FindClassInfo(className);
    return e && info && e->IsKindOf(*info);
}

}  // namespace

// The member's name becomes both the entry's string and its offset, so renaming a field also
// renames its descriptor entry.
#define P(member, type) DescProperty(#member, offsetof(Soldier, member), type, kSaveOnly, nullptr)
#define SER(member, serializer) \
    DescProperty(#member, offsetof(Soldier, member), PROP_SERIALIZED, kSaveOnly, nullptr, &(serializer))
// Takes the method name once and uses it for the string and the handler pointer, which keeps the
// two from drifting apart.
#define ST(key, name, id) State(key, #name, id, &Soldier::name)

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// Built on the first call and shared by every soldier. The entries describe members by their
// offset, so the same table serves each instance, and BaseMonster's descriptor is linked in as the
// parent.
const ClassDesc& Soldier::StaticClassDesc() {
    static const ClassDescEntry entries[] = {
        // States.
        ST("STATE_IDLE", StateIdle, SoldierState::kIdle),
        ST("STATE_PATROL", StatePatrol, SoldierState::kPatrol),
        ST("STATE_RANGE_ATTACK", StateRangeAttack, SoldierState::kRangeAttack),
        ST("STATE_EVADE", StateEvade, SoldierState::kEvade),
        ST("STATE_MELEE_ATTACK", StateMeleeAttack, SoldierState::kMeleeAttack),
        ST("STATE_STAND_FIRE", StateStandAimFire, SoldierState::kStandFire),
        ST("STATE_APPROACHING", StateApproaching, SoldierState::kApproaching),
        ST("STATE_TAKE_COVER", StateTakeCover, SoldierState::kTakeCover),
        ST("STATE_TAKE_COVER_SHOOTING", StateTakeCoverShooting, SoldierState::kTakeCoverShooting),
        ST("STATE_TAKE_COVER_FROM_DAMAGE", StateTakeCoverFromDamage, SoldierState::kTakeCoverFromDamage),
        ST("STATE_TAKE_COVER_FROM_BEST_SOUND", StateTakeCoverFromBestSound, SoldierState::kTakeCoverFromBestSound),
        ST("STATE_WAIT_IN_COVER", StateWaitInCover, SoldierState::kWaitInCover),
        ST("STATE_ESTABLISH_LINE_OF_FIRE", StateEstablishLOS, SoldierState::kEstablishLineOfFire),
        ST("STATE_PRESS_ATTACK", StatePressAttack, SoldierState::kPressAttack),
        ST("STATE_RETURN_TO_IDLE", StateReturnToIdle, SoldierState::kReturnToIdle),
        ST("STATE_ROAM", StateRoam, SoldierState::kRoam),
        ST("STATE_RETREAT", StateRetreat, SoldierState::kRetreat),
        ST("STATE_THROW", StateThrowGrenade, SoldierState::kThrow),
        ST("STATE_HIDE_AND_RELOAD", StateHideAndReload, SoldierState::kHideAndReload),
        ST("STATE_RELOAD", StateReload, SoldierState::kReload),
        ST("STATE_FORCE_GRENADE", StateForceGrenade, SoldierState::kForceGrenade),
        // Actions.
        DescAction("ActionForceGrenade", "ForceGrenade", static_cast<ActionHandler>(&Soldier::ActionForceGrenade),
                   PROP_STRING),
        // Properties.
        P(m_rangedWeapon, PROP_HANDLE),
        P(m_atomaticWeapon, PROP_BOOL),
        SER(m_melee, MeleeSerializer::Instance()),
        DescProperty("m_doPatrol", offsetof(Soldier, m_doPatrol), PROP_BOOL, kLevel, "do_patrol"),
        DescProperty("m_holdPosition", offsetof(Soldier, m_holdPosition), PROP_BOOL, kLevel, "hold_position"),
        DescProperty("m_numGrenades", offsetof(Soldier, m_numGrenades), PROP_INT, kLevel, "num_grenades"),
        P(m_spawnOrigin, PROP_VECTOR),
        P(m_maxAimYaw, PROP_FLOAT),
        P(m_curAimingDir, PROP_VECTOR),
        P(m_curAimingPoint, PROP_VECTOR),
        P(m_weaponBlockedByFriend, PROP_BOOL),
        P(m_weaponBlockedByStatic, PROP_BOOL),
        P(m_timeLastHaveEnemy, PROP_FLOAT),
        P(m_stepsToEvade, PROP_INT),
        P(m_voicePackIdx, PROP_INT),
        P(m_needToAnounceTeammateDeath, PROP_BOOL),
        P(m_lastTimeTeammateDied, PROP_FLOAT),
        P(m_minFireTimeout, PROP_FLOAT),
        P(m_maxFireTimeout, PROP_FLOAT),
        P(m_minNoFireTimeout, PROP_FLOAT),
        P(m_maxNoFireTimeout, PROP_FLOAT),
        P(m_minAccuracy, PROP_FLOAT),
        P(m_maxAccuracy, PROP_FLOAT),
        P(m_maxAccuracyShot, PROP_INT),
        SER(m_grenadeCheckTimer, StateTimerSerializer::Instance()),
        P(m_vecTossVelocity, PROP_VECTOR),
        P(m_forceGrenadeTarget, PROP_HANDLE),
        P(m_lastDamageSource, PROP_HANDLE),
        SER(m_legIK, LegIK::Serializer()),
    };
    // Breaks the build when an entry is added or dropped without updating the count: 21 states, 1
    // action and 29 properties make 51. A new saved member needs its own entry above and a new
    // number here.
    static_assert(sizeof(entries) / sizeof(entries[0]) == kSoldierStateCount + 1 + 29);
    static const ClassDesc desc{entries, static_cast<int>(sizeof(entries) / sizeof(entries[0])), "Soldier",
                                &BaseMonster::StaticClassDesc()};
    return desc;
}
#pragma GCC diagnostic pop
#undef P
#undef SER
#undef ST

// --- Construction.

Soldier::Soldier() {
    // The record is null until the class has been registered; without it the object keeps the
    // class info set by its base constructor, and Cast does not recognise it through s_record.
    if (s_record) SetClassInfo(s_record);
    // The same 0.7 and 3.0 are the fallbacks in Spawn, so change them in both places.
    m_distToAttack = 0.7f;
    m_distToFeel = 3.0f;
    m_hullType = 0;  // HUMAN_HULL
    // The strike keeps a pointer back to its soldier, which ties m_melee to this object's address.
    m_melee.owner = this;
    m_melee.flags = static_cast<uint8_t>(m_melee.flags & ~MeleeFlags::kSubStep);
}

Soldier::~Soldier() = default;

Soldier* Soldier::Cast(BaseEntity* entity) {
    // A null entity and an unregistered class both give null, so the static_cast is reached just
    // for real soldiers and their descendants.
    return entity && s_record && entity->IsKindOf(*s_record) ? static_cast<Soldier*>(entity) : nullptr;
}

// --- Spawn.

void Soldier::Spawn(const ScriptDict& defTable) {
    // The base runs first so that the soldier's own reach, feel and facing values below replace
    // what it set.
    BaseMonster::Spawn(defTable);
    const bool valid = defTable.IsValid();
    auto number = [&](const char* key, float fallback) {
        const float v = valid ? defTable.GetFloatDefault(key, fallback) : fallback;
        // A key that reads as infinity or NaN is replaced by the fallback, which keeps such values
        // out of the timers, angles and distances.
        return std::isfinite(v) ? v : fallback;
    };
    // The soldier's own reach and feel unless the definition gives them.
    m_distToAttack = number("attack_dist", 0.7f);
    m_distToFeel = number("dist_to_feel", 3.0f);
    m_melee.damage = number("damage", 20.0f);
    m_minFireTimeout = number("time_to_fire_min", 1.0f);
    m_maxFireTimeout = number("time_to_fire_max", 2.5f);
    m_minNoFireTimeout = number("time_to_pause_fire_min", 0.5f);
    m_maxNoFireTimeout = number("time_to_pause_fire_max", 1.0f);
    m_minAccuracy = number("min_accuracy", 0.5f);
    m_maxAccuracy = number("max_accuracy", 2.0f);
    m_maxAccuracyShot = valid ? defTable.GetIntDefault("max_accuracy_shot", 15) : 15;
    // The keys give the full width of a sector, while the fields hold the angle to one side: 45
    // degrees becomes 22.5, whose cosine, about 0.924, is the matching dot product limit.
    m_yawToFace = number("sector_to_face", 45.0f) * 0.5f;
    m_minDotProductToFace = std::cos(m_yawToFace * kDegToRad);
    // The aim sector is never narrower than the facing sector. With the defaults it is the larger
    // of 45 and 22.5, so 45; a sector_to_aim of 30 would give 15 and be raised to 22.5.
    m_maxAimYaw = std::fmax(number("sector_to_aim", 90.0f) * 0.5f, m_yawToFace);
    // Picks voice 0 or 1 at random for each soldier; the index is saved, so the voice stays the
    // same after a load.
    m_voicePackIdx = (plat::Random() & 1) != 0 ? 1 : 0;
}

bool Soldier::Precache() { return BaseMonster::Precache(); }

void Soldier::SpawnAdditionalEntities() {
    const ScriptDict* def = DefTableOf(this);
    // Without a key the soldier gets the default rifle, while a key that is present but empty
    // leaves it unarmed without an error.
    const char* weaponName = def ? def->GetStringDefault("ranged_weapon", "Weapons_AKM") : "Weapons_AKM";
    if (!weaponName || !*weaponName) return;
    EntityContainer* container = GetEntityContainer();
    BaseEntity* spawned = container ? container->SpawnEntityByDefName(weaponName, nullptr) : nullptr;
    WeaponBase* weapon = WeaponBase::Cast(spawned);
    if (!weapon) {
        // Something was spawned but it is not a weapon: remove it, or it would stay in the world
        // with no owner.
        if (spawned && !spawned->IsRemoved()) spawned->Remove();
        VK2_ERROR("'%s' Can't spawn weapon '%s'", GetEntityDefName(), weaponName);
        return;
    }
    // A handle is kept, not a pointer, because the weapon is an entity of its own and can go away
    // before the soldier does.
    m_rangedWeapon = weapon->GetHandle();
    WeaponBase::SetOwner(this, weapon);
    BindToBoneByName(weapon, this, WeaponBase::GetBindBone(weapon));
    Vec3 lo, hi;
    weapon->GetLocalBounds(lo, hi);
    // The strike box is derived from the weapon's local bounds, so a different weapon model also
    // changes what the butt strike can hit.
    m_melee.SetBox({{lo.x - 0.1f, lo.y + 0.3f, lo.z}, {hi.x + 0.1f, hi.y + 0.2f, hi.z + 0.1f}});
    // Decides how the soldier shoots: an automatic weapon is held on by StartFiring, any other
    // fires one shot per kCmdAttack2 in the animation.
    m_atomaticWeapon = weapon->m_fireMode == kFireModeAuto;
}

bool Soldier::PostSpawn() {
    if (!BaseMonster::PostSpawn()) return false;
    // Stored 0.2 above the entity's position, y being the vertical axis.
    m_spawnOrigin = GetPos() + Vec3{0.0f, 0.2f, 0.0f};
    if (m_holdPosition) m_doPatrol = false;
    return true;
}

void Soldier::SetModel(rend::RenderModel* model, int skin) {
    BaseMonster::SetModel(model, skin);
    // The leg data is derived from the model, so it must be rebuilt with each model change or it
    // would refer to the previous skeleton.
    m_legIK.RebuildFromModel(model);
}

// --- Think and update.

void Soldier::Think() {
    BaseMonster::Think();
    // A zero delta means that game time stands still, so the feet are left alone. The removal test
    // comes after the base think because that think may have removed the soldier.
    if (GameClock::delta != 0.0f && !IsRemoved())
        m_legIK.Apply(*this, static_cast<uint32_t>(m_clipMask) & ~0x40u);
}

void Soldier::Update() {
    BaseMonster::Update();
    // The base update can kill or remove the soldier, so this is tested after it; a dead soldier
    // no longer aims, speaks or drives a weapon.
    if (IsDead() || IsRemoved()) return;
    if (WeaponBase* weapon = GetWeapon()) {
        // The weapon is updated before its transform is read, so the strike sweeps with the pose
        // of this frame.
        weapon->Update();
        const ScriptDict* def = DefTableOf(this);
        const char* impact = def ? def->GetStringDefault("impact_type", nullptr) : nullptr;
        if (m_melee.IsActive())
            m_melee.Update(weapon->GetWorldTransform(), GameClock::delta, DamageType::kClub, impact, 1.0f, this);
    }
    if (!m_ambush) UpdateSpeech();
    // Runs without a weapon too; the aim is then taken from the eyes.
    UpdateAim();
}

bool Soldier::SetState(int stateId, bool force) {
    // A refused change returns before the resets, so the burst or swing of the current state goes
    // on undisturbed.
    if (!BaseMonster::SetState(stateId, force)) return false;
    m_melee.timeLeft = 0.0f;
    StopFiring();
    m_evading = false;
    return true;
}

// --- Damage, death and fatality.

void Soldier::TakeDamage(const DamageInfo& info) {
    // Stored before the base handles the damage, so that a choice of enemy made during that
    // handling already sees who hit us. Damage without an attacker clears it, and hits on a corpse
    // leave it as it was.
    if (!IsDead()) m_lastDamageSource = info.attacker ? info.attacker->GetHandle() : kNoEntity;
    BaseMonster::TakeDamage(info);
}

int Soldier::ScaleDamageByHitBox(DamageInfo& info) {
    // The base scales first; the factor for a hit from behind then multiplies whatever amount it
    // left in info.
    const int result = BaseMonster::ScaleDamageByHitBox(info);
    if (info.type & (DamageType::kSword | DamageType::kClub)) {
        // Points from the striker toward the soldier, or along the damage direction when there is
        // no inflictor. Height is dropped so that a blow from above or below is judged by its
        // horizontal side.
        Vec3 from = info.inflictor ? GetPos() - info.inflictor->GetPos() : info.direction;
        from.y = 0.0f;
        const float length = from.Length();
        if (length > 0.0f) {
            const Vec3 facing = -GetWorldTransform().GetRow(2);
            Vec3 flatFacing{facing.x, 0.0f, facing.z};
            const float fl = flatFacing.Length();
            // The blow must travel within 60 degrees of the soldier's facing, which means it came
            // from behind. Facing -z with the striker 2 units behind at +z, both unit vectors are
            // (0, 0, -1), the dot is 1 and 20 damage becomes 80. The length tests avoid dividing
            // by zero when the two stand on one spot.
            if (fl > 0.0f && Dot(from * (1.0f / length), flatFacing * (1.0f / fl)) > 0.5f) info.amount *= 4.0f;
        }
    }
    return result;
}

int Soldier::OnEntityKilled(BaseEntity* victim, const DamageInfo& info) {
    const int result = BaseMonster::OnEntityKilled(victim, info);
    SayEnemyKilled();
    return result;
}

void Soldier::OnSquadMemberDied() {
    if (m_ambush) return;
    // Nothing is said here: the flag and the time are left for UpdateSpeech, which makes the
    // announcement later.
    m_lastTimeTeammateDied = GameClock::gameTime;
    m_needToAnounceTeammateDeath = true;
}

int Soldier::GetFatalityActivity() {
    const int second = Activity("SOLDIER_FATALITY2");
    // Reads the choice back from the running animation, since OnFatalityStart does not store which
    // of the two it picked; any other activity answers with the first.
    return GetCurrentActivity() == second ? second : Activity("SOLDIER_FATALITY");
}

void Soldier::OnFatalityStart(BaseEntity* player) {
    (void)player;
    // Forced, and done before the animation starts: the accepted change also stops the gun and the
    // strike through SetState.
    SetState(MonsterState::kConvulsion, true);
    const bool second = (plat::Random() & 1) != 0;
    PlayActivity(Activity(second ? "SOLDIER_FATALITY2" : "SOLDIER_FATALITY"), false, true, false);
    m_flagsA |= MonsterFlagA::kInFatality;
}

void Soldier::OnFatalityEnd(BaseEntity* player) {
    // The fatality guard refuses damage: lift it before the killing blow.
    m_flagsA = static_cast<uint8_t>(m_flagsA & ~MonsterFlagA::kInFatality);
    if (!IsDead()) {
        DamageInfo blow;
        // The blow carries exactly the remaining health, so 35 health means 35 damage. Should
        // damage handling reduce it and the soldier survive, Killed is called directly, so the
        // fatality cannot end with a living soldier.
        blow.Init(player, player, GetHealth(), DamageType::kGeneric | DamageType::kNeverGib);
        TakeDamage(blow);
        if (!IsDead()) Killed(blow);
    }
    BaseMonster::OnFatalityEnd(player);
    // Cleared a second time so that the flag is down whatever the base did with it.
    m_flagsA = static_cast<uint8_t>(m_flagsA & ~MonsterFlagA::kInFatality);
}

void Soldier::OnKilled(const DamageInfo& info) {
    // Must run while the weapon is still held; it clears m_rangedWeapon, so the base reaction
    // finds an unarmed soldier.
    DropWeapon(info);
    BaseMonster::OnKilled(info);
    SayDeath();
}

// --- Perception.

void Soldier::OnEnemyChanged(BaseEntity* enemy) {
    BaseMonster::OnEnemyChanged(enemy);
    SayNewEnemy(enemy);
}

void Soldier::PlayPain() { SayPain(); }

BaseEntity* Soldier::ChooseEnemy(BaseEntity* best, BaseEntity* candidate) {
    // Colossus comes first, except against whoever hit the soldier last. A Colossus as best is
    // kept unless the candidate struck us; a Colossus as candidate wins unless the present best
    // did. Every other pairing returns null, which names no preference.
    const bool candidateHitUs = candidate && candidate->GetHandle() == m_lastDamageSource;
    if (IsOfClass(best, "Colossus")) return candidateHitUs ? nullptr : best;
    const bool bestHitUs = best && best->GetHandle() == m_lastDamageSource;
    if (IsOfClass(candidate, "Colossus") && !bestHitUs) return candidate;
    return nullptr;
}

int Soldier::GetStimulusPriority(const Stimulus& stimulus) {
    BaseEntity* source = GetEntityByHandle(stimulus.source);
    const bool isFriend = source && IsFriend(this, source);
    // A grenade ranks 2, or 1 when a friend threw it; other danger ranks 1 whoever caused it. Of
    // the rest, a friend's stimulus gets -1 and anything else 0. A source that no longer resolves
    // counts as no friend.
    if (stimulus.key == kGrenadeStimulusKey) return isFriend ? 1 : 2;
    if (stimulus.kind == StimulusKind::kDanger) return 1;
    return isFriend ? -1 : 0;
}

int Soldier::TranslateActivity(int activity) {
    WeaponBase* weapon = GetWeapon();
    if (!weapon) return activity;
    const int variant = weapon->TranslateActivity(activity, true);
    const rend::RenderModel* model = GetModel();
    // The weapon's variant is used just when the model has a sequence for it; otherwise the plain
    // activity is kept, so a missing animation does not leave the soldier without one.
    return model && model->FindSequenceForActivity(variant, nullptr) ? variant : activity;
}

// --- Hiding and frame commands.

void Soldier::OnInactiveChanged(bool inactive) {
    BaseMonster::OnInactiveChanged(inactive);
    WeaponBase* weapon = GetWeapon();
    if (!weapon) return;
    // Becoming active again shows the weapon but does not resume the fire; a state has to start
    // it.
    if (inactive) StopFiring();
    weapon->SetDrawingDisabled(inactive);
}

void Soldier::HandleFrameCommand(const rend::FrameCommand& command, float offset) {
    BaseMonster::HandleFrameCommand(command, offset);
    switch (command.command) {
        case kCmdAttack1:
            if (WeaponBase* weapon = GetWeapon()) {
                Matrix44 at = weapon->GetWorldTransform();
                // The whole strike happens inside this one command: it starts at the weapon's
                // pose, is updated once with that pose moved 0.3 along the aim, and is then ended.
                // Clearing timeLeft keeps Update from carrying the swing on in later frames.
                m_melee.Start(kButtStrikeTime, at);
                at.SetTranslation(at.GetTranslation() + m_curAimingDir * kButtStrikeReach);
                const ScriptDict* def = DefTableOf(this);
                const char* impact = def ? def->GetStringDefault("impact_type", nullptr) : nullptr;
                m_melee.Update(at, GameClock::delta, DamageType::kClub, impact, 1.0f, this);
                m_melee.timeLeft = 0.0f;
            }
            break;
        case kCmdAttack1Stop: m_melee.timeLeft = 0.0f; break;
        case kCmdAttack2:
            // Single shots are timed by the animation. Automatic weapons skip this, since
            // StartFiring already holds their trigger.
            if (WeaponBase* weapon = GetWeapon(); weapon && !m_atomaticWeapon) weapon->SetFire(true);
            break;
        case kCmdAttack3: ReleaseGrenade(); break;
        case kCmdLegIkEnable:
        case kCmdLegIkDisable: {
            // Without a parameter the command means every leg.
            const int index = command.text && *command.text ? std::atoi(command.text) : -1;
            m_legIK.SetPlanted(index, command.command == kCmdLegIkEnable);
            break;
        }
        case kCmdStartRagdoll:
            // A blow of zero damage serves to run the normal death path. The test keeps a soldier
            // that is already dead from being killed, and dropping its weapon, twice.
            if (!IsDead()) {
                DamageInfo none;
                none.Init(this, this, 0.0f, DamageType::kGeneric | DamageType::kNeverGib);
                Killed(none);
            }
            break;
        default: break;
    }
}

}  // namespace vk2::ai
