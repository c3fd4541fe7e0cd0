/*
 * Gives the actor tools access to monsters by their index in the AI manager's list. Calls that
 * take an index resolve it through MonsterAt at the time of use and keep no pointer, so an index
 * out of range yields a neutral result or does nothing. The index is only a position, not an
 * identity; the handle or the name is what the Find methods translate into one.
 */
#include "game/monster_targets.h"

#include <cstring>

#include "ai/ai_manager.h"
#include "ai/base_monster.h"
#include "entity/navigation_hulls.h"

namespace vk2 {

namespace {

// Returns null without a manager or for an index outside 0 to MonsterCount() - 1, and passes on a
// null entry, so callers must test the result.
ai::BaseMonster* MonsterAt(int monster) {
    ai::AIManager* manager = ai::AIManager::Get();
    if (!manager || monster < 0 || monster >= manager->MonsterCount()) return nullptr;
    return manager->Monster(monster);
}

}  // namespace

int MonsterActorTargets::MonsterCount() const {
    ai::AIManager* manager = ai::AIManager::Get();
    return manager ? manager->MonsterCount() : 0;
}

int MonsterActorTargets::FindMonsterById(int32_t id) const {
    for (int i = 0; i < MonsterCount(); ++i)
        if (ai::BaseMonster* m = MonsterAt(i); m && m->GetHandle() == id) return i;
    return -1;
}

// Matches the whole name, case included, and returns the lowest index when several monsters share
// it; -1 means none, also for a null name.
int MonsterActorTargets::FindMonsterByName(const char* name) const {
    if (!name) return -1;
    for (int i = 0; i < MonsterCount(); ++i) {
        ai::BaseMonster* m = MonsterAt(i);
        const char* own = m ? m->GetName() : nullptr;
        if (own && std::strcmp(own, name) == 0) return i;
    }
    return -1;
}

const char* MonsterActorTargets::MonsterName(int monster) const {
    ai::BaseMonster* m = MonsterAt(monster);
    return m ? m->GetName() : nullptr;
}

float MonsterActorTargets::HullHeightOffset(int monster) const {
    ai::BaseMonster* m = MonsterAt(monster);
    // The hull type selects a descriptor, so it is range-checked first; a monster without a valid
    // hull gets no lift. An offset of -36 would return 36.
    if (!m || m->m_hullType < 0 || m->m_hullType >= ai::kNavigationHullCount) return 0.0f;
    // The descriptor's offset runs from the hull's centre down to its feet:
    // a point raised by its size keeps the monster clear of the ground it
    // then settles on.
    return -ai::GetNavigationHull(m->m_hullType).offset;
}

void MonsterActorTargets::GoTo(int monster, const Vec3& point) {
    if (ai::BaseMonster* m = MonsterAt(monster)) m->ScriptMoveToPoint(point);
}

void MonsterActorTargets::SetPosition(int monster, const Vec3& point) {
    if (ai::BaseMonster* m = MonsterAt(monster)) m->SetPosition(point);
}

// False covers both a deactivated monster and an index with no monster behind it.
bool MonsterActorTargets::IsActive(int monster) const {
    ai::BaseMonster* m = MonsterAt(monster);
    return m && !m->IsDeactivated();
}

uint32_t MonsterActorTargets::StateFlags(int monster) const {
    ai::BaseMonster* m = MonsterAt(monster);
    return m ? m->GetFlags() : 0u;
}

void MonsterActorTargets::SwitchOff(int monster) {
    if (ai::BaseMonster* m = MonsterAt(monster)) m->SetActiveState(false);
}

void MonsterActorTargets::SwitchOn(int monster, bool wasInactive) {
    (void)wasInactive;  // activation itself tells a deactivated monster apart
    if (ai::BaseMonster* m = MonsterAt(monster)) m->SetActiveState(true);
}

MonsterActorTargets& GetMonsterActorTargets() {
    static MonsterActorTargets targets;
    return targets;
}

}  // namespace vk2
