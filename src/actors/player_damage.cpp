// The player character's damage, pain, knock-back, ear ringing, the
// bodies it jumps into, the items it touches, and its death.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "actors/player_character.h"
#include "actors/player_hooks.h"
#include "actors/player_state.h"
#include "app/cameras/cinematics.h"
#include "app/clock/game_clock.h"
#include "core/console/cvar_table.h"
#include "core/kernel/logger.h"
#include "core/kernel/message_bus.h"
#include "entity/damage_info.h"
#include "platform/random.h"

namespace vk2::ai {

namespace {

constexpr int32_t kMsgPlayerDied = 50016;
constexpr int32_t kMsgUseTarget = 50019;
// The damage kinds rage mode scales: sword, bullet, club, plasma and
// explosive bullet (0x48e).
constexpr uint32_t kRageScaledTypes = DamageType::kSword | DamageType::kBullet | DamageType::kClub |
                                      DamageType::kPlasma | DamageType::kExplosiveBullet;
static_assert(kRageScaledTypes == 0x48e);
// The floor for stored health: a hit of 20000 at 50 health stores -9999 rather than -19950.
constexpr float kMinHealth = -9999.0f;

bool CinematicPlaying() {
    const Cinematics* c = GetCinematics();
    return c && c->IsPlaying();
}

}  // namespace

// Works in a fixed order: immunity, rage scaling, the blast's side effects, then the health. The
// ringing and the knock-back come before the self-damage test, so the player's own blast can throw
// him without costing health.
void PlayerCharacter::TakeDamage(const DamageInfo& info) {
    if (godMode || m_fatalityMode || m_isHarvesting || CinematicPlaying()) return;
    ResetRelaxTimer();
    ResetRegenerateTimer();

    DamageInfo damage = info;
    // Scaled on the local copy, before the finite test, so a bad scale factor is caught there too.
    if (rageMode && (damage.type & kRageScaledTypes) != 0) damage.amount *= m_rageObtainedDamageScale;
    if (!std::isfinite(damage.amount)) {
        // A NaN would pass every test below and leave the health NaN.
        VK2_ERROR("PlayerCharacter '%s': refused a damage of no finite amount (type 0x%x)", GetName(),
                  static_cast<unsigned>(damage.type));
        return;
    }
    if (damage.type & DamageType::kExplosion) CheckExplosionRing(damage);
    if (!Resolve(m_turret)) {
        // An explosion knocks back above a fifth of the maximum health: at 100, a blast of 25 does
        // and one of exactly 20 does not. At a turret there is no knock-back at all.
        const bool bigBlast = (damage.type & DamageType::kExplosion) && damage.amount > 0.2f * GetMaxHealth();
        if ((damage.type & DamageType::kCastTargetAway) || bigBlast) CastAway(damage);
    }
    if (cvars::cl_debugDamage.GetInt() != 0) LogDamage(this, damage);
    if (damage.inflictor == this || damage.attacker == this) return;

    float amount = damage.amount;
    if (damage.attacker) damage.attacker->OnHitOther(this, damage, amount);
    // Tested a second time because OnHitOther has been given the amount since the first test.
    if (!std::isfinite(amount)) {
        VK2_ERROR("PlayerCharacter '%s': refused a damage of no finite amount (type 0x%x)", GetName(),
                  static_cast<unsigned>(damage.type));
        return;
    }
    if (amount <= 0.0f) return;
    float health = GetHealth() - amount;
    // With undying set, health stops at 1, so such a hit goes on to the pain below and never
    // reaches Killed.
    if (undying && health < 1.0f) health = 1.0f;
    if (health <= 0.0f) {
        SetHealth(std::max(health, kMinHealth));
        // A further hit on a dead player still lowers the health but does not run the death again.
        if (!IsDead()) Killed(damage);
        return;
    }
    SetHealth(health);
    OnPain(damage);
}

void PlayerCharacter::OnPain(const DamageInfo& info) {
    const float now = GameClock::gameTime;
    m_lastPainTime = now;
    // At most one pain sound in 3 seconds. Poison is silent and leaves the sound's timer alone, so
    // it cannot hold back the sound of a real blow.
    if (now - m_lastPainSoundTime > 3.0f && !(info.type & DamageType::kPoison)) {
        m_lastPainSoundTime = now;
        // The strength is a thirtieth of the damage, held within 0.3 to 2: 15 gives 0.5, 3 gives
        // 0.3 and 90 gives 2.
        CallStartPain(std::clamp(info.amount / 30.0f, 0.3f, 2.0f));
    }
    EnvPlayerState::FireOnPain(this);
}

void PlayerCharacter::CastAway(const DamageInfo& info) {
    if (m_isHarvesting) return;
    // The knock-back is level, so the height is dropped before normalizing. A blow from straight
    // above or below leaves no length, and the player's own facing is used instead.
    Vec3 d{info.direction.x, 0.0f, info.direction.z};
    const float len = d.Length();
    if (len > 1e-6f && std::isfinite(len))
        d = d * (1.0f / len);
    else
        d = GetDirection();
    m_castedAwayDir = d;
    if (CurrentStateId() != PlayerState::kCastedAway) {
        ForceState(PlayerState::kCastedAway);
        return;
    }
    // Hit again while knocked back: the knock-back starts over.
    m_stateThread.ClearStates();
    m_stateThread.QueueState(PlayerState::kCastedAway);
}

void PlayerCharacter::CheckExplosionRing(const DamageInfo& info) {
    if (godMode || rageMode || m_fatalityMode || m_explosionRing || (info.type & DamageType::kBlastNoStun)) return;
    const Vec3 offset = info.point - GetPos();
    // Compares squares: the blast must lie within 10 units. Written as a negated test, it also
    // turns away a position that is not a number.
    if (!(offset.Dot(offset) <= 100.0f)) return;
    // The remainders 0 to 20 pass, 21 out of 100, so about one near blast in five starts the
    // ringing.
    if (plat::Random() % 100 > 20) return;
    m_explosionRing = true;
    m_explosionRingStarted = GameClock::gameTime;
}

void PlayerCharacter::UpdateExplosionRing() {
    if (!m_explosionRing || m_explosionRingStarted < 0.0f) return;
    const float duration = cvars::game_explosionRingDuration.GetFloat();
    const float now = GameClock::gameTime;
    if (now > m_explosionRingStarted + 0.75f * duration && now > m_explosionRingStarted + duration) {
        m_explosionRing = false;
        m_explosionRingStarted = -1.0f;
    }
}

void PlayerCharacter::OnBumpEntity(BaseEntity* entity, const Vec3& velocity) {
    if (!BumpHurts() || !entity) return;
    Vec3 d = velocity;
    // With no sideways speed, as in a straight fall, the push goes from the player towards the
    // entity. If both stand at the same point there is no direction, and the bump does nothing.
    if (velocity.x == 0.0f && velocity.z == 0.0f) d = entity->GetPos() - GetPos();
    const float len = d.Length();
    if (!(len > 1e-6f) || !std::isfinite(len)) return;
    d = d * (1.0f / len);
    DamageInfo hit;
    hit.InitWithDirection(d, Vec3{}, velocity.Length(), this, this,
                          DamageType::kPhysics | DamageType::kCastTargetAway);
    entity->TakeDamage(hit);
}

// Runs the death once: announces it, leaves the turret, sets the dead flag, tells the attacker,
// then ends fire, melee, block, aiming, use and rage before the pose is frozen. Remove comes last,
// as the steps before it still work on the entity.
void PlayerCharacter::Killed(const DamageInfo& info) {
    if (MessageBus* bus = GetMessageBus()) {
        bus->Send(BusMessage{kMsgPlayerDied, 0, 0});
        bus->Post(BusMessage{kMsgUseTarget, -1, 0});
    }
    if (Resolve(m_turret)) {
        m_turretUsingDelay = 0.0f;
        LeaveTurret();
    }
    SetFlag(EntityFlags::kDead, true);
    if (info.attacker) info.attacker->OnEntityKilled(this, info);
    EnvPlayerState::FireOnKilled(this);
    m_explosionRing = false;
    m_explosionRingStarted = -1.0f;

    StopFire();
    m_isFiring = false;
    StopMelee();
    if (m_isBlockActive) DeactivateShield();
    StopAiming();
    m_wantFire = false;
    m_wantBlocking = false;
    SetAlienView(false);
    m_usingEntity = kNoEntity;
    m_using = false;
    if (rageMode) OnLeaveRageMode();
    StopSwarmIsolate();

    CallPostEffect("PlayerDeath");
    PlayDefSoundKey("death_sound");
    FreezeDeathPose();
    Remove();
}

void PlayerCharacter::FreezeDeathPose() {
    RemoveHitBoxes();
    DestroyPhysics();
    // Bit 2 of test_playerDeath, as in the values 2 and 3, runs one more animation step before the
    // activity is cleared.
    if (cvars::test_playerDeath.GetInt() & 2) AnimatedEntity::Think();
    PlayActivity(kActivityNone, false, true, false);
}

}  // namespace vk2::ai
