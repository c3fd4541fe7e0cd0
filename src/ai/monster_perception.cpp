// BaseMonster perception: sight, hearing, the target memory's upkeep, the
// choice of the enemy and its measurement.
#include <cmath>

#include "actors/player_character.h"
#include "actors/weapons/turret.h"
#include "ai/ai_manager.h"
#include "ai/base_monster.h"
#include "ai/monster_math.h"
#include "ai/squad_link.h"
#include "app/clock/game_clock.h"
#include "core/console/cvar_table.h"
#include "core/kernel/logger.h"
#include "entity/action_events.h"
#include "entity/entity_container.h"
#include "entity/navigation_hulls.h"
#include "entity/relationship_table.h"
#include "entity/traces.h"
#include "physics/physics_object.h"

namespace vk2::ai {

namespace {

// Seconds between two looks, kept separately for the player with its turret and for other
// monsters.
constexpr float kPlayerLookInterval = 0.2f;
constexpr float kMonsterLookInterval = 0.3f;
// Last-seen times closer than this count as equally fresh.
constexpr float kFresherBy = 0.6f;
// An enemy unseen this long and this close is taken for lost.
constexpr float kForgetAfter = 3.0f;
constexpr float kForgetWithin = 1.0f;
constexpr uint32_t kSightGroup = 3;
constexpr uint32_t kSightMask = 3;
// Dead, not to be targeted, hidden.
constexpr uint16_t kUntargetable = EntityFlags::kDead | EntityFlags::kNoTarget | EntityFlags::kHidden;
// Which kind of enemy SelectEnemy last recorded in m_memory. With neither bit set, it has none on
// record.
constexpr int32_t kEnemyKindBits = MonsterMemory::kEnemyIsOther | MonsterMemory::kEnemyIsPlayer;

// Turns a stored handle into a usable entity. No container, no handle and a removed entity all
// give null, so callers need one check.
BaseEntity* Resolve(EntityHandle handle) {
    EntityContainer* c = GetEntityContainer();
    BaseEntity* e = c && handle != kNoEntity ? c->GetEntity(handle) : nullptr;
    return e && !e->IsRemoved() ? e : nullptr;
}

// Null for a null entity, for one of another kind, and while the class record is not set.
BaseCharacter* AsCharacter(BaseEntity* e) {
    return e && BaseCharacter::s_record && e->IsKindOf(*BaseCharacter::s_record) ? static_cast<BaseCharacter*>(e)
                                                                                  : nullptr;
}

bool IsTargetable(const BaseEntity* e) { return e && !(e->GetFlags() & kUntargetable); }

// The turret the player rides, null when none.
BaseEntity* PlayerTurret(PlayerCharacter* player) {
    BaseEntity* turret = player ? Resolve(player->m_turret) : nullptr;
    return turret && Turret::s_record && turret->IsKindOf(*Turret::s_record) ? turret : nullptr;
}

// Half the size of the box an enemy's distance is measured to: the hull's
// for characters, else the local bounds.
Vec3 HalfBox(BaseEntity* e) {
    if (BaseCharacter* c = AsCharacter(e); c && c->m_hullType >= 0 && c->m_hullType < kNavigationHullCount) {
        const NavigationHull& hull = GetNavigationHull(c->m_hullType);
        if (hull.isBox) return (hull.boxMax - hull.boxMin) * 0.5f;
        // The radius is added at both ends of the height: radius 0.4 and height 1.0 give a half
        // height of 0.9.
        return Vec3{hull.radius, hull.radius + hull.height * 0.5f, hull.radius};
    }
    Vec3 min, max;
    e->GetLocalBounds(min, max);
    return (max - min) * 0.5f;
}

float Length2d(const Vec3& v) { return std::sqrt(v.x * v.x + v.z * v.z); }

}  // namespace

// --- Small queries.

BaseEntity* BaseMonster::GetEnemy() const { return Resolve(m_enemy); }

void BaseMonster::SetCurrentEnemy(BaseEntity* enemy) {
    const EntityHandle handle = enemy ? enemy->GetHandle() : kNoEntity;
    // Setting the same enemy again changes nothing: the senses, the squad slot and the new-enemy
    // flag stay as they are.
    if (handle == m_enemy) return;
    m_flagsC &= static_cast<uint8_t>(~MonsterFlagC::kEnemySenses);
    VacateSquadSlot();
    m_enemy = handle;
    if (enemy) {
        // Makes MeasureEnemy judge sight at once instead of waiting for the next look. Clearing
        // the enemy raises neither the flag nor OnEnemyChanged.
        m_flagsB |= MonsterFlagB::kNewEnemy;
        OnEnemyChanged(enemy);
    }
}

bool BaseMonster::CanTarget(BaseEntity* target) {
    if (!IsTargetable(target) || target == this) return false;
    // Isolation replaces the relationship check below; without a player there is nothing to
    // exclude.
    if (m_flagsC & MonsterFlagC::kSwarmIsolated) {
        // Isolated: anything but the player and the turret it rides.
        PlayerCharacter* player = PlayerCharacter::s_player;
        if (!player) return true;
        return target != player && target != PlayerTurret(player);
    }
    // Relationship 2 may be targeted on sight. Relationship 1 needs an entry in the target memory
    // already, so sight alone does not start it; RememberTarget, which does not ask CanTarget,
    // can. Any other value is refused.
    switch (GetEntityRelationship(this, target)) {
        case 2:
            return true;
        case 1:
            return m_targetMemory.IsKnown(target);
        default:
            return false;
    }
}

bool BaseMonster::HasLineOfSight(BaseEntity* target) {
    if (!target) return false;
    BaseCharacter* character = AsCharacter(target);
    AIManager* manager = AIManager::Get();
    const float now = GameClock::gameTime;
    bool visible = false;
    // Results for characters are shared through the manager for the pair and the time, which saves
    // repeated traces. Other targets are traced anew.
    if (character && manager && manager->FindSight(GetHandle(), target->GetHandle(), now, visible)) return visible;
    // Characters are looked at in the eyes, other entities at the centre of their bounds.
    const Vec3 to = character ? character->GetEyePosition() : target->GetBoundsCenter();
    TraceResult hit;
    TraceLineIgnoring(this, GetEyePosition(), to, hit, kSightGroup, kSightMask);
    BaseEntity* struck = hit.entity;
    // A hit may name a physics object without an entity; its owner then stands for what was
    // struck.
    if (!struck && hit.object) struck = static_cast<BaseEntity*>(hit.object->m_owner);
    // Seen when nothing is in the way or when the first thing hit is the target itself.
    visible = (!hit.entity && !hit.object) || struck == target;
    if (character && manager) manager->StoreSight(GetHandle(), target->GetHandle(), visible, now);
    return visible;
}

bool BaseMonster::HasLineOfSightTo(const Vec3& point) {
    TraceResult hit;
    TraceLineIgnoring(this, GetEyePosition(), point, hit, kSightGroup, kSightMask);
    // A bare point has no entity to match, so any hit blocks the view.
    return !hit.entity && !hit.object;
}

void BaseMonster::RememberTarget(BaseEntity* target, const Vec3& position, BaseEntity* source, bool delayed,
                                 bool tellSquad) {
    if (!target) return;
    // The third argument records whether this monster is the source itself or was told by another.
    m_targetMemory.Remember(position, target, source == this, delayed);
    if (!tellSquad) return;
    if (SquadLink* squad = GetSquad()) squad->ShareTarget(this, target, position);
}

float BaseMonster::GetYawTo(const Vec3& point) {
    // The facing minus the heading to the point, wrapped so the short way round counts: facing 170
    // with the point at -170 gives 340, which becomes -20.
    return monster_math::Wrap180(monster_math::Heading(GetDirection()) - monster_math::Heading(point - GetPos()));
}

// --- The senses.

void BaseMonster::UpdateSenses() {
    if (m_standingOnCollision)
        m_flagsB |= MonsterFlagB::kOnGround;
    else
        m_flagsB &= static_cast<uint8_t>(~MonsterFlagB::kOnGround);
    // The order matters: sight and hearing gather this update's findings, the target memory is
    // brought up to date, the enemy is chosen from it, and the choice is measured last.
    UpdateSight();
    UpdateHearing();
    m_targetMemory.Update();
    SelectEnemy();
    if (GetEnemy())
        MeasureEnemy();
    else
        m_flagsC &= static_cast<uint8_t>(~MonsterFlagC::kEnemySenses);
}

// The distances and the view cone, then the line of sight.
static bool SightPasses(BaseMonster* self, BaseEntity* target, float scale) {
    // Squared distances save the root. Within feel a target is noticed from any side, up to aware
    // it must be in the view cone. A scale of 0.5 halves both ranges. The line of sight comes last
    // because it may cost a trace.
    const float d2 = (target->GetPos() - self->GetPos()).LengthSq();
    const float feel = self->m_distToFeel * scale;
    const float aware = self->m_distToAware * scale;
    const bool inReach = d2 < feel * feel || (d2 < aware * aware && BaseCharacter::IsInViewCone(self, target));
    return inReach && self->HasLineOfSight(target);
}

bool BaseMonster::TestSight(BaseEntity* target, float distanceScale) {
    return CanTarget(target) && SightPasses(this, target, distanceScale);
}

void BaseMonster::UpdateSight() {
    // Light frames do not look at all, and the look times stay unchanged, so an overdue look
    // happens in the next full frame.
    if (m_flagsA & MonsterFlagA::kLightFrame) return;
    const float now = GameClock::gameTime;
    PlayerCharacter* player = PlayerCharacter::s_player;
    if (player && now >= m_timeLastLookPlayer + kPlayerLookInterval) {
        m_timeLastLookPlayer = now;
        bool seen = false;
        // The player and the turret it rides are tested and remembered as separate targets, so one
        // can be seen while the other is hidden.
        for (BaseEntity* target : {static_cast<BaseEntity*>(player), PlayerTurret(player)}) {
            if (!target || !TestSight(target, 1.0f)) continue;
            RememberTarget(target, target->GetPos(), this, true, true);
            seen = true;
        }
        if (seen) {
            // The memory bit keeps the event from firing again on later looks.
            if (!(m_memory & MonsterMemory::kSeenPlayer)) {
                m_memory |= MonsterMemory::kSeenPlayer;
                m_firstTimeSeePlayerEvent.Fire(Variant{}, player, this);
            }
            m_ambush = false;
        }
    }
    AIManager* manager = AIManager::Get();
    if (manager && now >= m_timeLastLookNpc + kMonsterLookInterval) {
        m_timeLastLookNpc = now;
        for (int i = 0; i < manager->MonsterCount(); ++i) {
            BaseMonster* other = manager->Monster(i);
            if (!other || other == this || other->IsRemoved() || other->IsIgnoredAsTarget()) continue;
            // The scale belongs to the one looked at: a low visibility shortens the distances at
            // which it is noticed.
            if (!TestSight(other, other->GetVisibilityScale())) continue;
            RememberTarget(other, other->GetPos(), this, true, true);
            m_ambush = false;
        }
    }
    // A scripted enemy that is not a character may be missed by both looks above. It is tested
    // here in each full frame and without CanTarget, so the relationship does not matter.
    BaseEntity* scripted = Resolve(m_scriptedEnemy);
    if (IsTargetable(scripted) && !AsCharacter(scripted) && SightPasses(this, scripted, 1.0f)) {
        RememberTarget(scripted, scripted->GetPos(), this, true, true);
        m_ambush = false;
    }
}

bool BaseMonster::IsAudible(const Stimulus& stimulus) {
    // A monster does not hear itself.
    if (stimulus.source != kNoEntity && stimulus.source == GetHandle()) return false;
    // Danger is ignored by scripted monsters and when it comes from a friend. Without a known
    // source it still counts.
    if (stimulus.kind & StimulusKind::kDanger) {
        if (IsScripted()) return false;
        BaseEntity* source = Resolve(stimulus.source);
        if (source && IsFriend(this, source)) return false;
    }
    if (stimulus.key == StimulusKey::kParasiteDeath && GetCharacterType() != 4) return false;
    // The reach grows with both factors: sensitivity 1.5 and radius 10 carry 15 from the source to
    // the eyes.
    const float reach = m_hearingSensitivity * stimulus.radius;
    return (StimulusList::GetPosition(stimulus) - GetEyePosition()).LengthSq() <= reach * reach;
}

int BaseMonster::GetStimulusPriority(const Stimulus& stimulus) {
    // Danger ranks 1, sounds from strangers, enemies or no known source 0, and those of friends
    // -1.
    if (stimulus.kind & StimulusKind::kDanger) return 1;
    BaseEntity* source = Resolve(stimulus.source);
    return source && IsFriend(this, source) ? -1 : 0;
}

void BaseMonster::UpdateHearing() {
    StimulusList* list = StimulusList::Get();
    if ((m_flagsA & MonsterFlagA::kLightFrame) || !list) return;
    // Cleared in full frames and rebuilt from the list below; light frames return earlier and keep
    // the last result.
    m_flagsC &= static_cast<uint8_t>(~MonsterFlagC::kHeardNoise);
    m_flagsD &= static_cast<uint8_t>(~(MonsterFlagD::kHeardDanger | MonsterFlagD::kHeardFootsteps));
    // A locked sound is not replaced by a better one. It is refreshed while it is still listed and
    // audible; otherwise the stored copy stays.
    if (m_bestSoundLocked) {
        Stimulus current;
        if (list->FindCurrent(m_bestSound, current) && IsAudible(current)) m_bestSound = current;
        return;
    }
    if (cvars::npc_ignoreSounds.GetInt() != 0) return;
    m_bestSound = Stimulus{};
    bool haveBest = false;
    int bestPriority = 0;
    float bestDistance2 = 0.0f;
    const Vec3 eye = GetEyePosition();
    const uint32_t mask = static_cast<uint32_t>(GetHearingMask());
    // The links were checked when the list was loaded; the walk is bounded
    // all the same.
    int steps = 0;
    for (int i = list->ActiveHead(); i >= 0 && i < StimulusList::kCapacity && steps < StimulusList::kCapacity;
         i = list->Entry(i).next, ++steps) {
        const Stimulus& s = list->Entry(i);
        if (!(s.kind & mask) || !IsAudible(s)) continue;
        // The flags collect what any audible stimulus carries, not just the best one, so danger is
        // noticed even if another sound wins.
        if (s.kind & StimulusKind::kNoise) m_flagsC |= MonsterFlagC::kHeardNoise;
        if (s.kind & StimulusKind::kFootsteps) m_flagsD |= MonsterFlagD::kHeardFootsteps;
        if (s.kind & StimulusKind::kDanger) {
            m_flagsD |= MonsterFlagD::kHeardDanger;
            m_ambush = false;
        }
        const int priority = GetStimulusPriority(s);
        const float d2 = (StimulusList::GetPosition(s) - eye).LengthSq();
        // Priority goes before distance: danger 20 away beats a noise 2 away. Between equal
        // priorities the nearer one wins, and on an exact tie the earlier in the list stays.
        if (!haveBest || priority > bestPriority || (priority == bestPriority && d2 < bestDistance2)) {
            m_bestSound = s;
            haveBest = true;
            bestPriority = priority;
            bestDistance2 = d2;
        }
    }
}

// --- The enemy.

BaseEntity* BaseMonster::ChooseBestTarget() {
    BaseEntity* scripted = Resolve(m_scriptedEnemy);
    // A targetable scripted enemy wins before anything else is compared, even without an entry in
    // the memory.
    if (IsTargetable(scripted)) return scripted;
    const float now = GameClock::gameTime;
    BaseEntity* best = nullptr;
    const TargetEntry* bestEntry = nullptr;
    bool bestBacked = false;
    for (uint32_t i = 0; i < m_targetMemory.Count(); ++i) {
        const TargetEntry& entry = m_targetMemory.At(i);
        BaseEntity* candidate = Resolve(entry.entity);
        // The relationship is asked again because an isolated monster passes CanTarget without it.
        if (!candidate || !CanTarget(candidate) || GetEntityRelationship(this, candidate) == 0) continue;
        // An acquisition time still ahead is a delayed reaction: the target is known but not yet
        // acted on. Investigated entries have been given up.
        if (now < entry.acquiredTime || entry.investigated) continue;
        // True when the sound memory holds the same entity at this position, which marks the entry
        // as heard rather than seen.
        const bool backed = m_soundMemory.Contains(entry.entity, entry.lastKnownPos);
        bool take = false;
        if (!best) {
            take = true;
        } else if (backed != bestBacked) {
            // What was seen beats what was only heard.
            take = !backed;
        } else {
            // ChooseEnemy may prefer one of the two or neither. With neither, the freshness
            // decides: seen 1.0 s later wins, 1.0 s earlier loses, and within 0.6 s the nearer one
            // is taken.
            BaseEntity* preferred = ChooseEnemy(best, candidate);
            if (preferred == candidate) {
                take = true;
            } else if (preferred != best) {
                const float diff = entry.lastSeenTime - bestEntry->lastSeenTime;
                if (diff > kFresherBy) {
                    take = true;
                } else if (std::fabs(diff) <= kFresherBy) {
                    const Vec3 at = GetPos();
                    take = (candidate->GetPos() - at).LengthSq() < (best->GetPos() - at).LengthSq();
                }
            }
        }
        if (take) {
            best = candidate;
            bestEntry = &entry;
            bestBacked = backed;
        }
    }
    return best;
}

void BaseMonster::SelectEnemy() {
    // Ignoring enemies drops the current one quietly: no lost events are fired and OnEnemyLost is
    // not called.
    if (m_flagsA & MonsterFlagA::kIgnoreEnemies) {
        if (m_enemy != kNoEntity) {
            m_flagsC &= static_cast<uint8_t>(~MonsterFlagC::kEnemySenses);
            VacateSquadSlot();
        }
        m_enemy = kNoEntity;
        m_flagsB &= static_cast<uint8_t>(~MonsterFlagB::kNewEnemy);
        return;
    }
    BaseEntity* current = GetEnemy();
    const TargetEntry* entry = current ? m_targetMemory.GetEntry(current) : nullptr;
    bool reselect = false, lost = false, hadEnemy = false;
    // Three cases follow: no kind on record, a recorded enemy still in memory, and a recorded
    // enemy that is gone or forgotten. The last one forces a new choice; an investigated entry
    // counts as lost in the first two.
    if (!(m_memory & kEnemyKindBits)) {
        lost = entry && entry->investigated;
    } else if (entry) {
        hadEnemy = true;
        lost = entry->investigated != 0;
    } else {
        reselect = lost = hadEnemy = true;
    }
    const bool tick = !(m_flagsA & MonsterFlagA::kLightFrame);
    // A free change of enemy needs a full frame and m_skipChangeEnemy off. A lost or vanished
    // enemy is replaced even in light frames.
    if (!((tick && !m_skipChangeEnemy) || reselect || lost)) return;
    BaseEntity* choice = ChooseBestTarget();
    // The same choice keeps everything, except when the record must be rebuilt.
    if (choice == current && !reselect) return;
    // Saved before the bits are cleared, as the player's lost event below depends on them.
    const int32_t oldBits = m_memory;
    m_memory &= ~kEnemyKindBits;
    SetCurrentEnemy(choice);
    if (hadEnemy) m_memory &= ~MonsterMemory::kEnemyVisible;
    if (choice) {
        m_memory |= choice == PlayerCharacter::s_player ? MonsterMemory::kEnemyIsPlayer : MonsterMemory::kEnemyIsOther;
        return;
    }
    // Reached when no target is left; a switch to another enemy returns above without lost events.
    // In the events, current is null if the old enemy has been removed.
    if (lost) OnEnemyLost();
    if (oldBits & MonsterMemory::kEnemyIsPlayer) m_lostPlayerEvent.Fire(Variant{}, current, this);
    m_lostEnemyEvent.Fire(Variant{}, current, this);
}

void BaseMonster::MeasureEnemy() {
    BaseEntity* enemy = GetEnemy();
    if (!enemy) return;
    const float now = GameClock::gameTime;
    const TargetEntry* entry = m_targetMemory.GetEntry(enemy);
    // An enemy can be chosen without an entry, as a scripted one is; it is remembered now so that
    // the times and position below have a source.
    if (!entry) {
        m_targetMemory.Remember(enemy->GetPos(), enemy, true, false);
        entry = m_targetMemory.GetEntry(enemy);
    }
    // A full memory keeps no entry: the enemy counts as seen where it is.
    const float lastSeen = entry ? entry->lastSeenTime : now;
    const Vec3 lastKnown = entry ? entry->lastKnownPos : enemy->GetPos();
    PlayerCharacter* player = PlayerCharacter::s_player;
    const bool playerSide = player && (enemy == player || enemy == PlayerTurret(player));
    // Sight is judged against the look that covers this enemy, since the two run at different
    // intervals.
    const float lookTime = playerSide ? m_timeLastLookPlayer : m_timeLastLookNpc;
    // Between looks there is nothing new to judge, so the flags hold. The times can be compared
    // exactly because UpdateSight stores the same game time in this update.
    if ((m_flagsB & MonsterFlagB::kNewEnemy) || lookTime == now) {
        const bool seen = lastSeen >= lookTime;
        BaseCharacter* character = AsCharacter(enemy);
        bool visible = seen;
        // Seen and visible differ: an enemy behind the monster is missed by the look but still
        // counts as visible if it is within the aware distance with a free line, as no view cone
        // is asked for here.
        if (!visible) {
            const float aware = m_distToAware * (character ? character->GetVisibilityScale() : 1.0f);
            visible = (enemy->GetPos() - GetPos()).LengthSq() < aware * aware && HasLineOfSight(enemy);
        }
        if (seen)
            m_flagsC |= MonsterFlagC::kEnemySeen;
        else
            m_flagsC &= static_cast<uint8_t>(~MonsterFlagC::kEnemySeen);
        if (visible) {
            m_flagsC |= MonsterFlagC::kEnemyVisible;
            m_memory |= MonsterMemory::kEnemyVisible;
        } else {
            m_flagsC &= static_cast<uint8_t>(~MonsterFlagC::kEnemyVisible);
            m_memory &= ~MonsterMemory::kEnemyVisible;
        }
    }
    // Set before the yaw and the distances, which are measured to it. Enemy move orders also take
    // their goal from here.
    m_enemyLastKnownPos = lastKnown;
    m_flagsC &= static_cast<uint8_t>(~MonsterFlagC::kEnemyInFatality);
    if (BaseMonster* monster = Cast(enemy); monster && (monster->m_flagsA & MonsterFlagA::kInFatality))
        m_flagsC |= MonsterFlagC::kEnemyInFatality;
    m_yawToEnemy = GetYawTo(m_enemyLastKnownPos);
    const Vec3 d = m_enemyLastKnownPos - GetPos();
    const Vec3 h = HalfBox(enemy);
    // The half diagonal of the box is taken off the centre distance, held at zero when they
    // overlap. A half box of 0.4, 0.9, 0.4 has length 1.06, so 5 away measures 3.94, or 4.43 in
    // the flat version.
    m_distToEnemy = std::fmax(0.0f, d.Length() - h.Length());
    m_distToEnemy2d = std::fmax(0.0f, Length2d(d) - Length2d(h));
    if ((m_flagsC & MonsterFlagC::kEnemySeen) && std::fabs(m_yawToEnemy) < m_yawToFace)
        m_flagsC |= MonsterFlagC::kEnemyInSector;
    else
        m_flagsC &= static_cast<uint8_t>(~MonsterFlagC::kEnemyInSector);
    // The monster stands at the last known place and has not seen the enemy for over 3 s, so the
    // entry is marked as investigated. The next SelectEnemy then treats the enemy as lost.
    if (entry && now - lastSeen > kForgetAfter && m_distToEnemy < kForgetWithin) m_targetMemory.SetInvestigated(enemy);
    // Comes last because it reads the flat distance and the sector flag set above.
    UpdateAttackFlags();
}

void BaseMonster::UpdateAttackFlags() {
    m_flagsC &= static_cast<uint8_t>(~(MonsterFlagC::kCanRangeAttack | MonsterFlagC::kInAttackReach));
    // Attack reach needs both the flat distance below m_distToAttack and an enemy seen in the
    // facing sector.
    if (m_distToAttack > m_distToEnemy2d && (m_flagsC & MonsterFlagC::kEnemyInSector))
        m_flagsC |= MonsterFlagC::kInAttackReach;
}

// --- Script actions.

void BaseMonster::ActionSetEnemy(const ActionArgs& args) {
    if (IsDead()) return;
    const char* name = args.parameter.Type() == VALUE_NONE ? nullptr : args.parameter.ToString();
    if (!name || !*name) {
        VK2_ERROR("SetEnemy: target entity name not specified");
        return;
    }
    BaseEntity* target = ResolveEventTarget(name, args.activator, args.caller);
    if (!IsTargetable(target) || target == this) return;
    // The target goes into the memory without delay and is shared with the squad; m_enemy is not
    // touched. SelectEnemy makes the choice later, so a better target may still win.
    RememberTarget(target, target->GetPos(), args.activator == this ? this : nullptr, false, true);
}

void BaseMonster::ActionScriptAttack(const ActionArgs& args) {
    if (IsDead()) return;
    const char* name = args.parameter.Type() == VALUE_NONE ? nullptr : args.parameter.ToString();
    if (!name || !*name) {
        // An empty name ends the scripted attack. The former target is pinned in the memory before
        // the handle is cleared, so it remains a candidate on ordinary terms.
        if (BaseEntity* scripted = Resolve(m_scriptedEnemy)) m_targetMemory.Pin(scripted);
        m_scriptedEnemy = kNoEntity;
        return;
    }
    BaseEntity* target = ResolveEventTarget(name, args.activator, args.caller);
    if (!IsTargetable(target) || target == this) return;
    // Unlike ActionSetEnemy, this stores the handle that ChooseBestTarget returns ahead of other
    // targets while it can be targeted.
    m_scriptedEnemy = target->GetHandle();
    RememberTarget(target, target->GetPos(), args.activator == this ? this : nullptr, false, true);
    // Pinning follows RememberTarget, which puts the target into the memory first.
    m_targetMemory.Pin(target);
}

}  // namespace vk2::ai
