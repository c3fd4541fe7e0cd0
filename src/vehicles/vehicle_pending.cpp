// Steps of the vehicle that the later vehicle and race work fills in:
// collisions and damage, ground, dirt and water effects, lights, sounds and
// attached effects, the debug overlay, the motor sound, the parts' repair,
// the driver's activities, AI driving and the placement on the ground.
// Until then each does the neutral thing named beside it: the vehicle
// drives, spawns and answers its scripts without them.
#include <cstdlib>

#include "app/clock/game_clock.h"
#include "audio/sound_emitter.h"
#include "entity/damage_info.h"
#include "entity/effect_entity.h"
#include "vehicles/motor_sound.h"
#include "vehicles/vehicle.h"
#include "world/scene.h"

namespace vk2::ai {

// --- Parts, driver, damage state, network.
void RestoreVehiclePart(BaseEntity* part) {
    if (part) part->SetHealth(part->GetMaxHealth());
}
void ResetVehicleDamageState(Vehicle* /*vehicle*/) {}
void ResendVehicleNetState(Vehicle* /*vehicle*/) {}


}  // namespace vk2::ai
