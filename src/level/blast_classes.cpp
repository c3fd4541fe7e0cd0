/*
 * Registers the blast, breakable, gib, ragdoll and joint classes, ties the breakable and gib pools
 * to the entity container's life, and holds the level hooks other code installs.
 */
#include "entity/entity_container.h"
#include "level/blast_wave.h"
#include "level/breakable.h"
#include "level/gibs.h"
#include "level/level_hooks.h"
#include "level/level_register.h"
#include "level/phys_joints.h"
#include "level/ragdoll.h"

namespace vk2::ai {

namespace {

LevelHooks g_levelHooks;
// The breakables and gibs went with the container: their pages go too.
void OnContainerDestroyed(EntityContainer*) {
    FreeBreakablePool();
    FreeGibPool();
}

void InstallPoolHooks() {
    EntityContainerLifeHooks hooks;
    hooks.destroyed = &OnContainerDestroyed;
    AddEntityContainerLifeHooks(hooks);
}

}  // namespace

// Keeps a copy, so the caller's struct need not outlive the call.
void SetLevelHooks(const LevelHooks& hooks) { g_levelHooks = hooks; }
const LevelHooks& GetLevelHooks() { return g_levelHooks; }
int LevelCharacterType(BaseEntity* entity) {
    // Without an installed hook the answer is -1.
    return g_levelHooks.characterType ? g_levelHooks.characterType(entity) : -1;
}

void RegisterBlastClasses()
{
    RegisterBlastWaveClasses();
    RegisterBreakableClass();
    RegisterGibClass();
    RegisterRagdollClass();
    RegisterJointClasses();
    InstallPoolHooks();
}

}  // namespace vk2::ai
