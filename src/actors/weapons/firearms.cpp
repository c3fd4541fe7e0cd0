// The rifle, the shotgun, the pistol and the chain gun.
#include "actors/weapons/firearms.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <iterator>

#include "actors/player_character.h"
#include "app/clock/game_clock.h"
#include "app/input/controller_rumble.h"
#include "audio/sound_emitter.h"
#include "render/model/anim_names.h"

namespace vk2::ai {

// Turns a gun's fire flag into sound, animation, muzzle light and volleys. The rifle, shotgun and
// pistol lean on WeaponBase for the firing cycle and supply OnShot, which picks an origin, an aim
// point and a spread and hands them to FireVolley. The chain gun replaces that cycle with its own
// state machine, driven by m_fire and advanced once per Update. Animation requests for the rifle
// and the shotgun pass through lookup tables that swap generic activities for the weapon's
// variants. The muzzle light is separate state, so the paths that end fire have to switch it off
// themselves.
ClassInfo* WeaponAKM::s_record = nullptr;
ClassInfo* WeaponShotgun::s_record = nullptr;
ClassInfo* WeaponPM::s_record = nullptr;
ClassInfo* WeaponChainGun::s_record = nullptr;

namespace {

// The three firearms with a light set it brighter and shorter than the
// record's own defaults.
void SetWeaponFlash(MuzzleFlash& flash) {
    flash.minIntensity = 1.5f;
    flash.maxIntensity = 2.0f;
    flash.radius = 5.0f;
}

// The rifle's spread on the player's first three shots of a burst.
constexpr float kBurstSpread[3] = {0.2f, 0.4f, 0.7f};

// Cue ids of the chain gun's sounds (mode 3).
constexpr int32_t kLoopCue = 6;
// Differs from kLoopCue on purpose: the loop can be stopped while the closing sound plays on,
// whichever of the two calls comes first.
constexpr int32_t kEndCue = 0;
constexpr int32_t kSoundMode = 3;
// Shotgun rumble: both motors at 26214 of 65535 for 0.25 s.
constexpr float kShotgunRumble = 0.4f;
constexpr float kShotgunRumbleTime = 0.25f;

struct ActivityPair {
    const char* from;
    const char* to;  // "NONE": no activity
};

// Every listed activity for the weapon in hand: a map over all ids, built
// once from the names.
using ActivityMap = std::array<int, rend::kActivityCount + 1>;
// Starts from the identity, then overwrites the listed rows, so an activity without a row keeps
// its own id. A source name that is not in the activity table is skipped. When two rows share a
// source, the later one wins.
ActivityMap BuildActivityMap(const ActivityPair* pairs, size_t count) {
    ActivityMap map{};
    for (size_t i = 0; i < map.size(); ++i) map[i] = static_cast<int>(i);
    for (size_t i = 0; i < count; ++i) {
        const int from = rend::GetActivityId(pairs[i].from);
        const int to = rend::GetActivityId(pairs[i].to);
        // "NONE", like a misspelt target, is expected to resolve to an id at or past
        // kActivityCount and so becomes kActivityNone.
        if (from < rend::kActivityCount) map[static_cast<size_t>(from)] = to < rend::kActivityCount ? to : kActivityNone;
    }
    return map;
}
// One lookup, never chained: the result is not looked up again. Ids outside 0 to kActivityCount -
// 1, negative ones included, come back unchanged instead of indexing the array.
int Translate(const ActivityMap& map, int activity) {
    return activity >= 0 && activity < rend::kActivityCount ? map[static_cast<size_t>(activity)] : activity;
}

// Shared rows of the rifle's and both shotgun tables: the jumps, falls,
// landings and kicks take the rifle's variant.
#define VK2_AG_ROWS                                                                                        \
    {"STAND_JUMP", "STAND_JUMP_AG"}, {"FALL", "FALL_AG"}, {"LONG_FALL", "LONG_FALL_AG"},                   \
        {"STAND_LANDING", "STAND_LANDING_AG"}, {"STAND_LONG_LANDING", "STAND_LONG_LANDING_AG"},            \
        {"RUN_JUMP", "RUN_JUMP_AG"}, {"RUN_FALL", "RUN_FALL_AG"}, {"RUN_LONG_FALL", "RUN_LONG_FALL_AG"},   \
        {"RUN_LANDING", "RUN_LANDING_AG"}, {"RUN_STOP_LANDING", "RUN_STOP_LANDING_AG"},                    \
        {"RUN_LONG_LANDING", "RUN_LONG_LANDING_AG"}, {"ATTACK_KICK", "ATTACK_KICK_AG"},                    \
        {"ATTACK_LOW_KICK", "ATTACK_LOW_KICK_AG"}

// Reload and seated activities have no row here, so STAND_RELOAD_AG passes through the rifle's map
// as it is, while the shotgun tables turn it into STAND_RELOAD_SHOTGUN.
const ActivityPair kRiflePairs[] = {
    {"IDLE", "STAND_AG"},
    {"RUN", "RUN_AG"},
    {"ROT_LEFT", "ROT_LEFT_AG"},
    {"ROT_RIGHT", "ROT_RIGHT_AG"},
    {"STAND_AIM", "STAND_AIM_AG"},
    {"STAND_AIM_FIRE", "STAND_AIM_FIRE_AG"},
    {"STAND_AIM_FIRE_CYCLE", "STAND_AIM_FIRE_CYCLE_AG"},
    {"RUN_AIM", "RUN_AIM_AG"},
    {"RUN_AIM_FIRE", "RUN_AIM_FIRE_AG"},
    {"RUN_AIM_FIRE_CYCLE", "RUN_AIM_FIRE_CYCLE_AG"},
    {"WALK_AIM", "WALK_AIM_AG"},
    {"WALK_AIM_FIRE", "WALK_AIM_FIRE_AG"},
    {"AIM_ROT_LEFT", "AIM_ROT_LEFT_AG"},
    {"AIM_ROT_RIGHT", "AIM_ROT_RIGHT_AG"},
    {"AIM_ROT_BACK_LEFT", "AIM_ROT_BACK_LEFT_AG"},
    {"AIM_ROT_BACK_RIGHT", "AIM_ROT_BACK_RIGHT_AG"},
    VK2_AG_ROWS,
};

// Rows the shotgun shares whether or not it aims.
#define VK2_SHOTGUN_ROWS                                                                                   \
    {"IDLE", "STAND_SHOTGUN"}, {"RUN", "RUN_SHOTGUN"}, {"ROT_LEFT", "ROT_LEFT_SHOTGUN"},                   \
        {"ROT_RIGHT", "ROT_RIGHT_SHOTGUN"}, {"STAND_AIM_FIRE_CYCLE", "NONE"}, {"RUN_AIM_FIRE_CYCLE", "NONE"}, \
        {"WALK_AIM", "WALK_AIM_SHOTGUN"}, {"WALK_AIM_FIRE", "WALK_AIM_FIRE_SHOTGUN"},                      \
        {"SIT_AIM_FIRE_AG", "SIT_AIM_FIRE_SHOTGUN"}, {"STAND_RELOAD_AG", "STAND_RELOAD_SHOTGUN"},          \
        {"RUN_RELOAD_AG", "RUN_RELOAD_SHOTGUN"}, VK2_AG_ROWS

// Differs from kShotgunAimPairs only in the eight stand, run and turn rows below the shared ones.
// A new pose that depends on aiming needs a row in both tables; one that does not belongs in the
// shared macro.
const ActivityPair kShotgunHipPairs[] = {
    VK2_SHOTGUN_ROWS,
    {"STAND_AIM", "STAND_HIP_SHOTGUN"},
    {"STAND_AIM_FIRE", "STAND_HIP_FIRE_SHOTGUN"},
    {"RUN_AIM", "RUN_HIP_SHOTGUN"},
    {"RUN_AIM_FIRE", "RUN_HIP_FIRE_SHOTGUN"},
    {"AIM_ROT_LEFT", "HIP_ROT_LEFT_SHOTGUN"},
    {"AIM_ROT_RIGHT", "HIP_ROT_RIGHT_SHOTGUN"},
    {"AIM_ROT_BACK_LEFT", "HIP_ROT_BACK_LEFT_SHOTGUN"},
    {"AIM_ROT_BACK_RIGHT", "HIP_ROT_BACK_RIGHT_SHOTGUN"},
};

const ActivityPair kShotgunAimPairs[] = {
    VK2_SHOTGUN_ROWS,
    {"STAND_AIM", "STAND_AIM_SHOTGUN"},
    {"STAND_AIM_FIRE", "STAND_AIM_FIRE_SHOTGUN"},
    {"RUN_AIM", "RUN_AIM_SHOTGUN"},
    {"RUN_AIM_FIRE", "RUN_AIM_FIRE_SHOTGUN"},
    {"AIM_ROT_LEFT", "AIM_ROT_LEFT_SHOTGUN"},
    {"AIM_ROT_RIGHT", "AIM_ROT_RIGHT_SHOTGUN"},
    {"AIM_ROT_BACK_LEFT", "AIM_ROT_BACK_LEFT_SHOTGUN"},
    {"AIM_ROT_BACK_RIGHT", "AIM_ROT_BACK_RIGHT_SHOTGUN"},
};

#undef VK2_SHOTGUN_ROWS
#undef VK2_AG_ROWS

// Each map built on first use.
const ActivityMap& RifleMap() {
    // Ids are resolved at the first call and kept for the rest of the run, so the activity names
    // must be available by then.
    static const ActivityMap map = BuildActivityMap(kRiflePairs, std::size(kRiflePairs));
    return map;
}
const ActivityMap& ShotgunHipMap() {
    static const ActivityMap map = BuildActivityMap(kShotgunHipPairs, std::size(kShotgunHipPairs));
    return map;
}
const ActivityMap& ShotgunAimMap() {
    static const ActivityMap map = BuildActivityMap(kShotgunAimPairs, std::size(kShotgunAimPairs));
    return map;
}

Vec3 DirectionTo(const Vec3& from, const Vec3& to) { return (to - from).GetNormalized(); }

}  // namespace

// --- WeaponAKM.

WeaponAKM::WeaponAKM() {
    // Runs after the base constructor and reads the record pointer as it stands at that moment, so
    // the class has to be registered before a rifle is built.
    SetClassInfo(s_record);
    m_fireMode = kFireModeAuto;
    SetWeaponFlash(m_flash);
}
WeaponAKM::~WeaponAKM() { m_flash.Enable(false); }

void WeaponAKM::Update() {
    WeaponBase::Update();
    // Tested after the base update, so the light follows the flag and clip as that update left
    // them. An empty clip puts the light out even while the trigger is still held.
    if (m_fire && m_ammoLeft != 0) {
        m_flash.Update(GetBarrelPosition());
        if (OwnerIsPlayer()) AddPrimaryControllerRumble(static_cast<int>(GetHandle()), 0.2f, 0.2f);
    } else {
        m_flash.Enable(false);
    }
}

bool WeaponAKM::SetFire(bool on) {
    const bool result = WeaponBase::SetFire(on);
    // Goes by the base's answer, not by the request: SetFire(true) that comes back false also puts
    // the light out.
    if (!result) m_flash.Enable(false);
    return result;
}

int WeaponAKM::TranslateActivity(int activity, bool aiming) {
    (void)aiming;
    return Translate(RifleMap(), activity);
}

void WeaponAKM::OnShot() {
    const Vec3 origin = GetShotOrigin(this);
    float spread = GetDispersion(this);
    // The range check guards the three-entry table. With m_shotsFired at 1 the player's spread is
    // multiplied by 0.4; from 3 upwards, and for other owners, it stays whole.
    if (OwnerIsPlayer() && m_shotsFired >= 0 && m_shotsFired < 3) spread *= kBurstSpread[m_shotsFired];
    FireVolley(origin, DirectionTo(origin, GetAimPoint(this)), spread, m_bulletDamage, 1);
    ApplyShake(this);
}

// --- WeaponShotgun.

WeaponShotgun::WeaponShotgun() {
    SetClassInfo(s_record);
    m_fireMode = kFireModeSingle;
    SetWeaponFlash(m_flash);
}
WeaponShotgun::~WeaponShotgun() { m_flash.Enable(false); }

void WeaponShotgun::Update() {
    // One flicker a shot: the light goes once it ran out.
    if (GameClock::gameTime > m_flash.nextFlickerTime) m_flash.Enable(false);
    // Comes after the expiry test, so a light switched on by a shot during this update is not
    // tested before the next frame.
    WeaponBase::Update();
}

bool WeaponShotgun::SetFire(bool on) {
    const bool result = WeaponBase::SetFire(on);
    if (!result) m_flash.Enable(false);
    return result;
}

// Returns the rounds that were not taken. With room in the clip, 5 loads one shell and returns 4;
// with a full clip it returns 5. A caller must keep calling to fill the clip and should stop when
// the count no longer drops.
int WeaponShotgun::AddAmmo(int count) {
    // One shell a call; a count of none (or a negative one) moves nothing.
    if (count <= 0 || m_ammoLeft >= m_clipSize) return count;
    ++m_ammoLeft;
    return count - 1;
}

int WeaponShotgun::TranslateActivity(int activity, bool aiming) {
    // The rifle ignores the aiming flag; here it selects between the shouldered and the hip poses.
    return Translate(aiming ? ShotgunAimMap() : ShotgunHipMap(), activity);
}

void WeaponShotgun::OnShot() {
    const bool player = OwnerIsPlayer();
    const Vec3 origin = player ? GetBarrelPosition() : GetShotOrigin(this);
    const Vec3 aim = player ? m_npcAimingPoint : GetAimPoint(this);
    const uint32_t pellets = player ? kShotgunPelletsPlayer : kShotgunPelletsOther;
    // The damage is that of the whole volley, split over its pellets: 24 gives 3 each for the
    // player's 8 pellets and 4 each for the 6 of other owners. Changing a pellet count therefore
    // changes the pattern, not the total.
    FireVolley(origin, DirectionTo(origin, aim), m_shotDispersion, m_bulletDamage / static_cast<float>(pellets),
               pellets);
    // Lit once per shot rather than every frame; Update puts it out when nextFlickerTime has
    // passed.
    m_flash.Update(GetBarrelPosition());
    ApplyShake(this);
    if (player) AddPrimaryControllerRumble2(-1, kShotgunRumble, kShotgunRumbleTime, kShotgunRumble);
}

// --- WeaponPM.

WeaponPM::WeaponPM() {
    SetClassInfo(s_record);
    m_fireMode = kFireModeSingle;
}

void WeaponPM::OnShot() {
    const Vec3 origin = GetShotOrigin(this);
    FireVolley(origin, DirectionTo(origin, GetAimPoint(this)), GetDispersion(this), m_bulletDamage, 1);
}

// --- WeaponChainGun.

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
const ClassDesc& WeaponChainGun::StaticClassDesc() {
    // Saving the state lets a loaded gun resume where it was. The spinning and firing states
    // restart their loop when the cue is silent, so the sound itself need not be saved. The entry
    // count below is a literal and must grow with this list.
    static const ClassDescEntry entries[] = {
        DescProperty("m_state", offsetof(WeaponChainGun, m_state), PROP_INT, DescFlags::kSaved, nullptr),
    };
    static const ClassDesc desc{entries, 1, "WeaponChainGun", &WeaponBase::StaticClassDesc()};
    return desc;
}
#pragma GCC diagnostic pop

WeaponChainGun::WeaponChainGun() {
    SetClassInfo(s_record);
    m_fireMode = kFireModeAuto;
    SetWeaponFlash(m_flash);
}
WeaponChainGun::~WeaponChainGun() { m_flash.Enable(false); }

namespace {

// An unknown name (a trimmed activity table) plays nothing.
int FireActivity() {
    const int id = rend::GetActivityId("FIRE");
    return id < rend::kActivityCount ? id : kActivityNone;
}

void PlayCue(BaseEntity* gun, const char* key, int32_t cue) { BaseEntity::PlayDefSound(key, gun, cue, kSoundMode); }
void StopCue(BaseEntity* gun, int32_t cue) {
    if (SoundEmitter* emitter = gun->GetSoundEmitter()) SoundEmitter::StopCue(emitter, cue);
}

}  // namespace

// Calls AnimatedEntity::Think instead of WeaponBase::Update, so shot timing, light and sounds are
// handled here and no clip is consulted.
void WeaponChainGun::Update() {
    AnimatedEntity::Think();
    const int fire = FireActivity();
    // A state may hand over to the next within one frame.
    for (int pass = 0; pass < 4; ++pass) {
        // Four passes are just enough to go from idle to firing in one frame. If the warm-up sound
        // is not playing, pass 0 leaves idle, pass 1 leaves warm-up, pass 2 leaves spinning and
        // pass 3 may shoot.
        if (m_state == ChainGunState::kIdle) {
            if (!m_fire) break;
            UpdateActivity(fire, true);
            PlayCue(this, "warmup_start_sound_npc", kLoopCue);
            m_state = ChainGunState::kWarmUpStart;
            continue;
        }
        if (m_state == ChainGunState::kWarmUpStart) {
            // The length of the start sound is the length of the warm-up: no timer is kept, and
            // the state moves on when the cue falls silent.
            if (IsSoundPlaying(kLoopCue)) break;
            m_state = ChainGunState::kSpinning;
            UpdateActivity(fire, true);
            PlayCue(this, "warmup_loop_sound_npc", kLoopCue);
            continue;
        }
        if (m_state == ChainGunState::kSpinning) {
            if (!m_fire) {
                if (!IsSoundPlaying(kLoopCue)) PlayCue(this, "warmup_loop_sound_npc", kLoopCue);
                break;
            }
            m_state = ChainGunState::kFiring;
            UpdateActivity(fire, true);
            // Both loops use the same cue id, and IsSoundPlaying cannot tell them apart, so the
            // spin loop is stopped before the shot loop takes its place.
            StopCue(this, kLoopCue);
            PlayCue(this, "shot_loop_sound_npc", kLoopCue);
            continue;
        }
        if (m_state == ChainGunState::kFiring) {
            if (m_fire) {
                // Time is added only while less than a full interval is stored, and is capped at
                // two. With an interval of 0.1, a one-second frame stores 0.2: one shot now leaves
                // 0.1, which pays for one more next frame. A long stall thus yields two shots, not
                // ten.
                if (m_timeFromLastShot < m_timeBetweenShots) {
                    m_timeFromLastShot =
                        std::clamp(m_timeFromLastShot + GameClock::delta, 0.0f, 2.0f * m_timeBetweenShots);
                }
                if (m_timeFromLastShot >= m_timeBetweenShots) {
                    m_timeFromLastShot -= m_timeBetweenShots;
                    OnShot();
                    StartShotEffect();
                }
                m_flash.Update(GetBarrelPosition());
                if (!IsSoundPlaying(kLoopCue)) PlayCue(this, "shot_loop_sound_npc", kLoopCue);
            } else {
                // Leaves at most one interval stored, so a new burst can open with a ready shot
                // but not with a backlog.
                m_timeFromLastShot = std::clamp(m_timeFromLastShot, 0.0f, m_timeBetweenShots);
                m_flash.Enable(false);
                // Releasing the trigger drops to idle, not to spinning, so the next burst goes
                // through warm-up again. WarmUp is the way to keep the barrels turning.
                m_state = ChainGunState::kIdle;
                StopCue(this, kLoopCue);
                PlayCue(this, "shot_end_sound_npc", kEndCue);
            }
            break;
        }
        // A state outside the machine (a damaged save image) starts over.
        m_state = ChainGunState::kIdle;
    }
    UpdateSoundPosition();
}

bool WeaponChainGun::SetFire(bool on) {
    (void)on;
    return false;
}

void WeaponChainGun::OnShot() {
    // Starts at the barrel for every owner, where the rifle and the pistol ask GetShotOrigin.
    const Vec3 origin = GetBarrelPosition();
    FireVolley(origin, DirectionTo(origin, GetAimPoint(this)), GetDispersion(this), m_bulletDamage, 1);
}

// Spins the gun without shooting, or takes a firing gun back to spinning. Clearing m_fire is what
// holds it there: left set, the next Update would go straight on to firing. A gun already warming
// up or spinning is left untouched, its m_fire included.
void WeaponChainGun::WarmUp() {
    if (m_state == ChainGunState::kIdle) {
        m_state = ChainGunState::kWarmUpStart;
        m_fire = false;
        UpdateActivity(FireActivity(), true);
        PlayCue(this, "warmup_start_sound_npc", kLoopCue);
    } else if (m_state == ChainGunState::kFiring) {
        m_state = ChainGunState::kSpinning;
        m_fire = false;
        UpdateActivity(FireActivity(), true);
        PlayCue(this, "shot_end_sound_npc", kEndCue);
        // Must come before the next line, which starts the spin loop on this same cue; the end
        // sound above has its own cue and survives.
        StopCue(this, kLoopCue);
        PlayCue(this, "warmup_loop_sound_npc", kLoopCue);
        m_flash.Enable(false);
    }
}

void WeaponChainGun::StopFire() {
    if (m_state == ChainGunState::kFiring) PlayCue(this, "shot_end_sound_npc", kEndCue);
    m_state = ChainGunState::kIdle;
    // Without this the next Update would find an idle gun with its flag set and start warming up
    // again.
    m_fire = false;
    PlayActivity(kActivityIdle, true);
    StopCue(this, kLoopCue);
    m_flash.Enable(false);
}

}  // namespace vk2::ai
