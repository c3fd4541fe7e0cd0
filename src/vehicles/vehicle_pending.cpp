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

// --- Collisions and damage: the base entity's handling.
void Vehicle::Killed(const DamageInfo& info) { Wheeled::Killed(info); }
void Vehicle::OnPain(const DamageInfo& info) { Wheeled::OnPain(info); }
void Vehicle::OnContact(const void* contactEvent, int side) { Wheeled::OnContact(contactEvent, side); }
void Vehicle::UpdateEngineSmoke() {}

// --- Ground, dirt and water: the vehicle stays clean and dry.
void Vehicle::UpdateWaterProbe() {}
void Vehicle::UpdateDirt() {}
void Vehicle::UpdateCabinSteering() {}
void Vehicle::UpdateGhost() {}
void Vehicle::UpdateSkidmarks() {}
void Vehicle::UpdateGroundProbe() {}

// --- Lights, sounds and attached effects: the flags are kept, nothing is
// drawn or played.
void Vehicle::UpdateMotorSound() {}
void Vehicle::UpdateLightsAndEffects() {}
void Vehicle::SetAlarm(bool on) { alarmOn = on; }
void Vehicle::AddTimedEffect(const char* /*effectName*/, float /*seconds*/) {}
void Vehicle::PlayBonusEffect(const char* /*effectName*/) {}
void Vehicle::AttachFollowEffect(EffectEntity* effect) {
    followEffect = effect ? effect->GetHandle() : kNoEntity;
}
void Vehicle::DrawParts() {}

// --- Parts, driver, damage state, network.
void ReadDriverActivities(BaseEntity* /*driverEntity*/, const ScriptDict& /*vehicleDef*/) {}
void RestoreVehiclePart(BaseEntity* part) {
    if (part) part->SetHealth(part->GetMaxHealth());
}
void ResetVehicleDamageState(Vehicle* /*vehicle*/) {}
void ResendVehicleNetState(Vehicle* /*vehicle*/) {}

// --- AI driving: no path following, so the AI keeps the vehicle at rest.
void Vehicle::AiThink() {}
void Vehicle::ScanObstacles() { obstacleCount = 0; }
void Vehicle::SetGoalPoint(const Vec3& goal, bool flag) {
    goalPoint = rend::Scene::WrapPosition(goal);
    brake = false;
    aiPath.Clear();
    m_aiEnabled = true;
    goalFlag = flag;
    repathTime = GameClock::gameTime + 1.0f;
    pathFollowing = false;
    goalTarget = -1;
}
float GetPathProgress(const char* /*pathName*/, BaseEntity* /*entity*/) { return 0.0f; }
bool ValidatePathStart(int /*startIndex*/, const char* /*pathName*/) { return false; }
bool PlaceVehicleOnGround(Matrix44& /*result*/, const Matrix44& /*wanted*/, Vehicle* /*vehicle*/) { return false; }

// --- Motor sound: the description is kept; no engine sound plays.
MotorSound::MotorSound() : emitter(SoundEmitter::Create()) {}
MotorSound::~MotorSound() {
    StopAll();
    if (emitter) SoundEmitter::Release(emitter);
    emitter = nullptr;
}
bool MotorSound::Load(const ScriptDict& table) {
    if (!table.IsValid()) return false;
    description = table;
    return true;
}
void MotorSound::StopAll() {
    if (emitter) SoundEmitter::StopAll(emitter);
}
void MotorSound::SetPosition(const Vec3& position) {
    if (emitter) SoundEmitter::SetPosition(emitter, position);
}

}  // namespace vk2::ai
