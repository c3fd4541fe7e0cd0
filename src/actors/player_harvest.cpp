// The player character's harvest of corpses and cocoons and its
// fatalities: the approach to the harvest place, the soul and health
// carried over in proportional steps, the genes found, and the finisher
// that drains a monster's soul while its animation plays.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "actors/cocoons.h"
#include "actors/monster_link.h"
#include "actors/player_character.h"
#include "actors/player_hooks.h"
#include "actors/player_state.h"
#include "app/clock/game_clock.h"
#include "core/console/cvar_table.h"
#include "core/kernel/message_bus.h"
#include "entity/entity_defs.h"
#include "entity/traces.h"
#include "platform/random.h"
#include "render/model/render_model.h"
#include "render/model/sequence.h"

namespace vk2::ai {

namespace {

// Two staged state handlers, StateHarvest and StateFatality, share m_harvestTime and
// m_harvestSoulLeft. A harvest copies the charge of a corpse or cocoon into the player at the
// start, glides into place, pays the charge out over time and then releases the target. A fatality
// glides in during the opening of its animation; OnFatalityHarvest sets the amount and the time,
// and UpdateSoulTransfer pays it out. Because the charge is copied, a payout can go on after the
// target is gone. EndHarvest and EndFatality drop the handles and bring the weapon back.
constexpr int32_t kMsgCocoonHarvest = 50028;
constexpr float kDegrees = 57.29578f;
// The harvest and fatality facings are turned this far from the target.
constexpr float kHarvestFacingTurn = -8.0f;

// Packs the next stage into a handler's return value, so ContinueAt(3) asks for the switch to
// resume at case 3.
int ContinueAt(int stage) { return StageResult::kContinueAt + stage; }

// Keeps a NaN or infinity out of m_addDisplacement, where it would survive later additions.
bool IsFinite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// A vector that is too short or not finite gives zero instead of a division by almost nothing. A
// player standing exactly on the target thus gets no direction, and the harvest place falls on the
// target itself.
Vec3 Normalised(const Vec3& v) {
    const float len = v.Length();
    return len > 1e-6f && std::isfinite(len) ? v * (1.0f / len) : Vec3{};
}

// Positive degrees turn -z toward +x: (0, 0, -1) turned by 90 becomes (1, 0, 0).
Vec3 TurnAboutY(const Vec3& v, float degrees) {
    const float a = degrees / kDegrees, c = std::cos(a), s = std::sin(a);
    return {v.x * c - v.z * s, v.y, v.x * s + v.z * c};
}

// A random number in 0..1.
float Random01() { return static_cast<float>(plat::Random()) / static_cast<float>(plat::kRandMax); }

// The fallback covers no entity, no definition and an invalid table, and is handed on for the key
// itself.
float DefFloat(const BaseEntity* e, const char* key, float fallback) {
    const EntityDef* def = e ? e->GetDef() : nullptr;
    return def && def->table.IsValid() ? def->table.GetFloatDefault(key, fallback) : fallback;
}

// The upper bound is raised to at least 0 because std::clamp needs low <= high; a maximum of -5
// gives 0.
float ClampedEnergy(float energy, float maxEnergy) { return std::clamp(energy, 0.0f, std::max(maxEnergy, 0.0f)); }

}  // namespace

// --- Harvest.

bool PlayerCharacter::StartHarvest() {
    // A monster corpse wins over a cocoon when both handles resolve. With neither, the handles are
    // cleared and false is returned before the weapons or m_isHarvesting are touched.
    BaseEntity* corpse = Resolve(m_harvestCorpse);
    MonsterLink* monster = AsMonsterLink(corpse);
    Cocoon* cocoon = Cocoon::Cast(Resolve(m_harvestCocoon));
    if (monster) {
        // EndHarvest gives this mark back by setting kNoEntity.
        monster->SetCorpseUser(GetHandle());
        // The soul scale applies once, as the soul is carried over.
        m_harvestSoulLeft = monster->GetCorpseCharge();
        m_harvestHealthLeft = 0.0f;
    } else if (cocoon) {
        Cocoon::StartHarvest(cocoon);
        m_harvestSoulLeft = DefFloat(cocoon, "soul_charge", 0.0f);
        m_harvestHealthLeft = DefFloat(cocoon, "health_charge", 0.0f);
    } else {
        m_harvestCorpse = kNoEntity;
        m_harvestCocoon = kNoEntity;
        return false;
    }
    // The approach and the effect look at the corpse handle first, so one that resolves to
    // something other than a monster would hide the cocoon.
    if (!monster) m_harvestCorpse = kNoEntity;
    // Countdown of the payout and divisor of its steps; 0 or less makes the first step pay the
    // full amount.
    m_harvestTime = cvars::game_timeToHarvest.GetFloat();
    m_harvestPuzzleComplete = false;
    m_isHarvesting = true;
    CallPostEffect("StartHarvest");

    TakeUpMeleeForm();
    SetWeaponsHidden(true);
    return true;
}

// Stage 1 of StateHarvest repeats this, so that the move and the turn finish together with the
// start animation. The target is worked out anew on each call, which lets the player follow a
// corpse that still moves.
void PlayerCharacter::UpdateHarvestApproach() {
    Vec3 target, facing;
    const Vec3 position = GetPos();
    if (BaseEntity* corpse = Resolve(m_harvestCorpse)) {
        Vec3 chest;
        MonsterLink* monster = AsMonsterLink(corpse);
        if (!monster || !monster->GetCorpseChestPosition(chest)) chest = corpse->GetBoundsCenter();
        // Flattened to the ground, so a height difference does not shorten the distance kept. From
        // the origin, a chest at (0, 0, -3) gives d = (0, 0, -1) and a target at z = -2.
        const Vec3 d = Normalised(Vec3{chest.x - position.x, 0.0f, chest.z - position.z});
        target = chest - d;
        facing = TurnAboutY(d, kHarvestFacingTurn);
    } else if (Cocoon* cocoon = Cocoon::Cast(Resolve(m_harvestCocoon))) {
        const Matrix44& m = cocoon->GetWorldTransform();
        const Vec3 at = cocoon->GetPos();
        if (Cocoon::IsTilted(cocoon)) {
            // Row 1 of the matrix is the cocoon's own Y axis. With u = (0, 0, 1) the player stands
            // at an offset of (0.15, 0, 1.2) and faces (0, 0, -1), back toward the cocoon.
            const Vec3 u = Normalised(Vec3{m.m[1][0], m.m[1][1], m.m[1][2]});
            facing = u * -1.0f;
            target = at + u * 1.2f + Vec3{u.z, 0.0f, -u.x} * 0.15f;
        } else {
            const Vec3 d = Normalised(at - position);
            target = at - d;
            facing = TurnAboutY(d, kHarvestFacingTurn);
        }
    } else {
        return;
    }
    if (!IsFinite(target)) return;
    const float t = GetTimeLeft();
    const float dt = GameClock::delta;
    RotateToDirectionSmooth(facing, t);
    const Vec3 offset{target.x - position.x, 0.0f, target.z - position.z};
    // Taking dt / t of what is left gives an even glide: with 0.4 s left and steps of 0.1 s, a
    // quarter is covered now and a third of the rest next. At t <= dt the full offset is taken,
    // which also avoids dividing by 0.
    m_addDisplacement = m_addDisplacement + (t <= dt ? offset : offset * (dt / t));
}

// Pays the share dt / time left of what remains, which keeps the rate even: 40 soul over 2 s in
// steps of 0.5 s goes over as 10, 10, 10 and 10.
void PlayerCharacter::UpdateHarvest() {
    const float dt = GameClock::delta;
    const float total = m_harvestTime;
    float soul, health;
    // The last step pays the whole remainder, so no rounding rest is lost, and sets the time to
    // exactly 0, which ends stage 3. It also catches a total of 0 before the division.
    if (dt >= total) {
        m_harvestTime = 0.0f;
        soul = m_harvestSoulLeft;
        health = m_harvestHealthLeft;
        m_harvestSoulLeft = m_harvestHealthLeft = 0.0f;
    } else {
        const float k = dt / total;
        soul = m_harvestSoulLeft * k;
        health = m_harvestHealthLeft * k;
        m_harvestSoulLeft -= soul;
        m_harvestHealthLeft -= health;
        m_harvestTime -= dt;
    }
    m_energy = ClampedEnergy(m_energy + m_harvestSoulScale * soul, m_maxEnergy);
    const float before = GetHealth();
    const float after = std::clamp(before + m_harvestSoulScale * health, 0.0f, std::max(GetMaxHealth(), 0.0f));
    if (std::isfinite(after) && after != before) SetHealth(after);
    if (after > before && !rageMode) PlayDefSoundKey("heal_sound");
    if (Cocoon* cocoon = Cocoon::Cast(Resolve(m_harvestCocoon))) {
        const float wait = cvars::game_timeToHarvest.GetFloat();
        // With a wait of 4 s and 1 s left the share is 0.25 and the cocoon gets a progress of
        // 0.75. A wait of 0 or less counts as finished.
        const float share = wait > 0.0f ? std::clamp(m_harvestTime / wait, 0.0f, 1.0f) : 0.0f;
        Cocoon::SetHarvestProgress(cocoon, 1.0f - share);
    }
}

// Runs after a full payout and also when the puzzle wait ends without one; the amounts still left
// are then dropped. The handles are cleared after the target has been told, since the calls to it
// resolve them.
void PlayerCharacter::EndHarvest() {
    if (BaseEntity* corpse = Resolve(m_harvestCorpse)) {
        if (MonsterLink* monster = AsMonsterLink(corpse)) {
            const int genes = monster->GetCorpseGenes();
            // Corpse genes come by chance: at a probability of 0.25 about one harvest in four
            // posts them, and then the full count.
            if (genes > 0 && Random01() < m_harvestGeneProb) PostGeneFound(genes);
            monster->OnHarvested(this);
            monster->SetCorpseUser(kNoEntity);
        }
    }
    if (Cocoon* cocoon = Cocoon::Cast(Resolve(m_harvestCocoon))) {
        const int genes = Cocoon::GetGeneCount(cocoon);
        // Cocoon genes involve no chance. A puzzle id of 1 or more needs the puzzle completed; a
        // lower id needs nothing.
        if ((m_harvestPuzzleComplete || cocoon->GetHarvestPuzzleId() < 1) && genes > 0) PostGeneFound(genes);
        cocoon->OnHarvested(this, m_harvestPuzzleComplete);
    }
    m_harvestCorpse = kNoEntity;
    m_harvestCocoon = kNoEntity;
    m_harvestSoulLeft = 0.0f;
    m_harvestHealthLeft = 0.0f;
    CallPostEffect("EndHarvest");
    SelectWeapon(m_weaponIdxBeforeRage, false);
    SetWeaponsHidden(false);
}

// Stage 0 sets up, 1 approaches, 2 waits for the cocoon's puzzle, 3 pays out and 4 plays the leave
// animation. A corpse goes from 1 straight to 3.
int PlayerCharacter::StateHarvest(int& stage) {
    const auto end = [this]() {
        EndHarvest();
        PlayActivity(rend::GetActivityId("HARVEST_LEAVE"), false, true, false);
        return ContinueAt(4);
    };
    switch (stage) {
        case 0:
            if (!StartHarvest()) {
                // Left set, this would make SelectState choose the harvest again from idle.
                m_wantHarvest = false;
                return m_stateThread.SwitchState(PlayerState::kIdle);
            }
            PlayActivity(rend::GetActivityId("HARVEST_START"), false, true, false);
            return ContinueAt(1);
        case 1: {
            UpdateHarvestApproach();
            if (!IsActivityDone()) return StageResult::kWait;
            PlayActivity(rend::GetActivityId("HARVEST_WAIT"), true, true, false);
            Cocoon* cocoon = Cocoon::Cast(Resolve(m_harvestCocoon));
            if (!cocoon) return ContinueAt(3);
            m_stateTimer = cvars::game_timeToHarvest.GetFloat();
            // Cleared before the message goes out, so that a completion reported in answer to it
            // is not overwritten.
            m_harvestPuzzleComplete = false;
            if (MessageBus* bus = GetMessageBus())
                bus->Post(BusMessage{kMsgCocoonHarvest, cocoon->GetHandle(), cocoon->GetPuzzleType()});
            return ContinueAt(2);
        }
        case 2: {
            if (m_harvestPuzzleComplete) return ContinueAt(3);
            if (m_stateTimer > 0.0f) return StageResult::kWait;
            Cocoon* cocoon = Cocoon::Cast(Resolve(m_harvestCocoon));
            // When the time runs out first, puzzle type 0 still goes on to the payout. Another
            // type, or a cocoon that no longer resolves, ends the harvest without it.
            if (!cocoon || cocoon->GetPuzzleType() != 0) return end();
            return ContinueAt(3);
        }
        case 3:
            UpdateHarvest();
            if (m_harvestTime > 0.0f) return StageResult::kWait;
            return end();
        case 4:
            if (!IsActivityDone()) return StageResult::kWait;
            m_isHarvesting = false;
            m_wantHarvest = false;
            return m_stateThread.SwitchState(PlayerState::kIdle);
        default:
            return StageResult::kFailed;
    }
}

// --- The cocoon puzzle's script methods.

void PlayerCharacter::OnHarvestPuzzleComplete(int, bool completed) { m_harvestPuzzleComplete = completed; }

// One call gives a fixed 100 health up to the maximum; count is what the cocoon's own store goes
// down by.
void PlayerCharacter::OnHarvestHealthUnit(int, int count) {
    SetHealth(std::clamp(GetHealth() + 100.0f, 0.0f, std::max(GetMaxHealth(), 0.0f)));
    if (Cocoon* cocoon = Cocoon::Cast(Resolve(m_harvestCocoon))) cocoon->m_healthUnit -= count;
}

void PlayerCharacter::OnHarvestEnergyUnit(int, int count) {
    m_energy = ClampedEnergy(m_energy + 100.0f, m_maxEnergy);
    if (Cocoon* cocoon = Cocoon::Cast(Resolve(m_harvestCocoon))) cocoon->m_energyUnit -= count;
}

// Nothing reaches the player here; the gene message for a cocoon is posted by EndHarvest.
void PlayerCharacter::OnHarvestGeneUnit(int, int count) {
    if (Cocoon* cocoon = Cocoon::Cast(Resolve(m_harvestCocoon))) cocoon->m_geneUnit -= count;
}

// --- Fatality.

void PlayerCharacter::StartFatality() {
    if (MonsterLink* victim = AsMonsterLink(Resolve(m_fatalityTarget))) victim->OnFatalityStart(this);
    m_fatalityMode = true;
    // Below 0 means that no transfer is set up: UpdateSoulTransfer stays idle until
    // OnFatalityHarvest writes a time.
    m_harvestTime = -1.0f;
    TakeUpMeleeForm();
    SetWeaponsHidden(true);
}

int PlayerCharacter::StateFatality(int& stage) {
    switch (stage) {
        case 0: {
            StartFatality();
            MonsterLink* victim = AsMonsterLink(Resolve(m_fatalityTarget));
            PlayActivity(victim ? victim->GetFatalityActivity() : kActivityNone, false, true, false);
            return ContinueAt(1);
        }
        case 1: {
            // m_localTime is a fraction of the sequence, so the length turns it into seconds. The
            // approach takes the first 0.5 s, or the whole animation if that is shorter: 0.3 s
            // into a 2 s sequence r is 0.2. Without a sequence r is 0 and the stage is passed at
            // once.
            const float length = m_sequence ? m_sequence->duration : 0.0f;
            const float played = m_sequence ? m_localTime * length : 0.0f;
            const float r = std::min(length, 0.5f) - played;
            if (r <= 0.0f) return ContinueAt(2);
            BaseEntity* victim = Resolve(m_fatalityTarget);
            MonsterLink* link = AsMonsterLink(victim);
            if (victim && link) {
                const Vec3 target = victim->GetWorldTransform().TransformPoint(link->GetFatalityDisplacement());
                RotateToDirectionSmooth(victim->GetDirection() * -1.0f, r);
                const float dt = GameClock::delta;
                const Vec3 offset = target - GetPos();
                if (IsFinite(offset)) m_addDisplacement = m_addDisplacement + (r <= dt ? offset : offset * (dt / r));
            }
            return StageResult::kWait;
        }
        case 2:
            if (!IsActivityDone()) return StageResult::kWait;
            EndFatality();
            return m_stateThread.SwitchState(PlayerState::kIdle);
        default:
            return StageResult::kFailed;
    }
}

// Reads the victim's charge once, so OnFatalityRagdoll can drop the target while the soul still
// flows. A time of 0 pays at once and sets up no transfer.
void PlayerCharacter::OnFatalityHarvest(float time) {
    MonsterLink* victim = AsMonsterLink(Resolve(m_fatalityTarget));
    const float charge = victim ? victim->GetCorpseCharge() : 0.0f;
    // A negative or unreadable time: the rest of the animation.
    if (!std::isfinite(time) || time < 0.0f) time = GetTimeLeft();
    if (time == 0.0f) {
        m_energy = ClampedEnergy(m_energy + charge * m_harvestSoulScale, m_maxEnergy);
        return;
    }
    m_harvestTime = time;
    m_harvestSoulLeft = charge;
}

// Clearing the target at the end makes EndFatality skip its own farewell, so the victim is not
// told twice and the genes are not rolled twice.
void PlayerCharacter::OnFatalityRagdoll() {
    if (MonsterLink* victim = AsMonsterLink(Resolve(m_fatalityTarget))) {
        victim->OnFatalityEnd(this);
        if (victim->GetCorpseGenes() != 0 && Random01() < m_harvestGeneProb) PostGeneFound(victim->GetCorpseGenes());
    }
    m_fatalityTarget = kNoEntity;
}

// The m_fatalityMode test keeps this from also paying out a normal harvest, which uses the same
// two fields. After the last step the time is 0, not below, and further calls add nothing.
void PlayerCharacter::UpdateSoulTransfer() {
    if (!m_fatalityMode || m_harvestTime < 0.0f) return;
    const float dt = GameClock::delta;
    if (m_harvestTime <= dt) {
        m_energy += m_harvestSoulScale * m_harvestSoulLeft;
        m_harvestTime = 0.0f;
        m_harvestSoulLeft = 0.0f;
    } else {
        const float part = m_harvestSoulLeft * (dt / m_harvestTime);
        m_energy += m_harvestSoulScale * part;
        m_harvestSoulLeft -= part;
        m_harvestTime -= dt;
    }
    m_energy = ClampedEnergy(m_energy, m_maxEnergy);
}

void PlayerCharacter::EndFatality() {
    if (MonsterLink* victim = AsMonsterLink(Resolve(m_fatalityTarget))) {
        victim->OnFatalityEnd(this);
        if (victim->GetCorpseGenes() != 0 && Random01() < m_harvestGeneProb) PostGeneFound(victim->GetCorpseGenes());
    }
    // If the animation ends before the transfer does, the rest of the soul is paid here in one go.
    m_energy = ClampedEnergy(m_energy + m_harvestSoulScale * m_harvestSoulLeft, m_maxEnergy);
    m_harvestSoulLeft = 0.0f;
    m_fatalityTarget = kNoEntity;
    m_isHitting = false;
    m_fatalityMode = false;
    SelectWeapon(m_weaponIdxBeforeRage, false);
    SetWeaponsHidden(false);
}

bool PlayerCharacter::CanStartFatality(BaseEntity* monster) {
    if (rageMode || !monster) return false;
    MonsterLink* link = AsMonsterLink(monster);
    if (!link || monster->HasFlag(EntityFlags::kDead) || IsFriend(this, monster)) return false;
    const int activity = link->GetFatalityActivity();
    if (activity == kActivityNone || !HasSequenceFor(activity) || !link->CanDoFatality(this)) return false;
    // Stage 1 of StateFatality glides the player to this place, so the way there has to be free
    // beforehand.
    const Vec3 place = monster->GetWorldTransform().TransformPoint(link->GetFatalityDisplacement());
    // The hull swept a little above the ground, so that the floor it stands
    // on is no obstacle.
    const float radius = GetHullRadius();
    // With a radius of 0.4 the sphere's centre starts 0.5 up, which leaves a gap of 0.1 below it.
    const Vec3 lift{0.0f, radius + 0.1f, 0.0f};
    SweepResult hit;
    SweepSphereIgnoring(this, GetPos() + lift, radius, place - GetPos(), hit, static_cast<uint32_t>(m_clipMask),
                        QueryKinds::kAll);
    // Touching the victim itself does not block the way; another entity hit before the end does.
    return hit.count == 0 || hit.fraction >= 1.0f || hit.entity == monster;
}

// The roll comes before CanStartFatality, so the sweep is spent on winning rolls. The debug cvar
// skips the roll but not the conditions.
bool PlayerCharacter::RollFatality(BaseEntity* monster) {
    if (cvars::dbg_alwaysFatality.GetInt() != 0) return CanStartFatality(monster);
    MonsterLink* link = AsMonsterLink(monster);
    if (!link || Random01() > link->GetAutoFatalityProb()) return false;
    return CanStartFatality(monster);
}

// The first source that resolves gives the place: corpse, cocoon, then bone. The bone name
// therefore matters just when there is no harvest target.
void PlayerCharacter::PlayHarvestEffect(const char* boneName) {
    if (IsLowViolence()) return;
    Matrix44 at;
    bool placed = false;
    if (BaseEntity* corpse = Resolve(m_harvestCorpse)) {
        Vec3 chest;
        MonsterLink* monster = AsMonsterLink(corpse);
        if (!monster || !monster->GetCorpseChestPosition(chest)) chest = corpse->GetBoundsCenter();
        at = Matrix44::FromTranslation(chest);
        placed = true;
    } else if (BaseEntity* cocoon = Resolve(m_harvestCocoon)) {
        at = cocoon->GetWorldTransform();
        placed = true;
    } else if (boneName && *boneName) {
        const int bone = FindBone(boneName);
        if (bone >= 0) {
            at = GetBoneTransform(bone);
            placed = true;
        }
    }
    if (!placed) return;
    // Turned half a turn about X, in place.
    Matrix44 flip;
    flip.SetRotationAxis(Vec3{1.0f, 0.0f, 0.0f}, 3.14159265f);
    const Vec3 origin = at.TransformPoint(Vec3{});
    Matrix44 m = Matrix44::Multiply(flip, at);
    m.SetTranslation(origin);
    PlayDefEffectAtMatrix(this, "harvest_effect", m, 100.0f);
}

}  // namespace vk2::ai
