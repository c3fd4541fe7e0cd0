#pragma once
// The drivable car of the racing game. Over the wheeled body it keeps the
// driving inputs and applies them to the physics vehicle, the boost fuel,
// the damage and contact handling, the dirt and water state, lights,
// sounds, 26 part slots with their part entities, a driver and a cabin, the
// AI state and the debug overlay. Whoever drives (the player's input, the
// race flow, scripts, the AI) writes the inputs; the physics passes apply
// them before each sub-step and read the wheels back after it.
//
// Every vehicle joins the AI manager's vehicle list on construction (the
// physics passes walk that list) and leaves it on destruction.
//
// Bodies: vehicle.cpp (construction, think, the small operations),
// vehicle_spawn.cpp (spawn, parts, upgrades), vehicle_script.cpp (the
// script methods), vehicle_drive.cpp (the driving simulation, the physics
// passes and the player's controls), vehicle_pending.cpp (the steps of the
// later vehicle and race work, neutral until those land). Main thread.
#include <cfloat>
#include <cstdint>

#include "core/math/quat.h"
#include "core/math/vec3.h"
#include "entity/action_events.h"
#include "entity/hud_vehicle.h"
#include "entity/nav_path.h"
#include "entity/player_input.h"
#include "entity/race_vehicle.h"
#include "level/weather.h"
#include "vehicles/motor_sound.h"
#include "vehicles/wheeled.h"

namespace vk2 {
class ScriptDict;
namespace rend {
struct Texture;
}
}  // namespace vk2

namespace vk2::ai {

class EffectEntity;
class GameMaterial;

constexpr int kVehiclePartSlots = 26;
constexpr int kVehicleUpgradeSlots = 3;
constexpr int kVehicleMaxGrade = 5;
constexpr int kVehicleMaxObstacles = 32;
constexpr int kVehicleTimedEffects = 4;
// The user material parameters of the body: brake lights, reverse lights,
// broken glass.
constexpr int kBrakeLightParam = 0;
constexpr int kReverseLightParam = 1;
constexpr int kGlassParam = 2;
// Sound ids on the entity's emitter: water splash, alarm, paralysis,
// cue 15 (stopped each think).
constexpr int kWaterSplashSoundId = 0;
// The water splash event of the game's sound project.
constexpr const char* kWaterSplashSound = "vd/vehicle/water_splash";
constexpr int kAlarmSoundId = 8;
constexpr int kParalyzeSoundId = 9;
constexpr int kStoppedSoundId = 15;
// Sound ids: the held (horn) cue, stopped with the tyre cue when the player
// lets go.
constexpr int kVehicleHornSoundId = 13;
// Bus messages: the parts are about to change; put an entity on the
// minimap.
constexpr uint32_t kMsgVehiclePartsChanging = 125;
constexpr uint32_t kMsgMinimapAdd = 50029;
// Pose values written for the wheels: the steering, then the four
// suspensions.
constexpr int kPoseVehicleSteer = 14;
constexpr int kPoseWheelSuspension = 15;  // 15..18
// Part slots with an extra step after mounting.
constexpr int kSlotExhaustA = 17;
constexpr int kSlotExhaustB = 22;
constexpr int kSlotAnimatedA = 18;
constexpr int kSlotAnimatedB = 25;

struct TimedEffect {
    EntityHandle effect = kNoEntity;
    float secondsLeft = 0.0f;
};

class Vehicle : public Wheeled,
                public RaceVehicle,
                public PlayerDrivenVehicle,
                public ShockableVehicle,
                public HudVehicle {
public:
    static ClassInfo* s_record;
    static const ClassDesc& StaticClassDesc();
    static Vehicle* Cast(BaseEntity* entity);

    Vehicle();
    ~Vehicle() override;

    // --- Overridden operations of the entity.
    const ClassDesc* GetClassDesc() const override { return &StaticClassDesc(); }
    void Spawn(const ScriptDict& defTable) override;
    bool Precache() override;
    void Think() override;
    void Remove() override;
    void DrawDebug() override;
    void SetTransform(const Matrix44& m) override;
    uint32_t GetMinimapColor(uint32_t viewer) override;
    bool IsAlwaysVisibleOnMinimap(uint32_t viewer) override;
    // A vehicle's health does not change through damage records.
    void TakeDamage(const DamageInfo& info) override;
    void Killed(const DamageInfo& info) override;
    void OnPain(const DamageInfo& info) override;
    bool CreatePhysics() override;
    void UpdateFromPhysics() override;
    void OnContact(const void* contactEvent, int side) override;
    void SetPoseValue(int index, float value) override;

    // --- RaceVehicle.
    void SetControlledByPlayer(bool controlled) override;
    bool IsControlledByPlayer() const override;
    void SetAiEnabled(bool enabled) override;
    bool IsAiEnabled() const override { return m_aiEnabled; }
    void SetBrake(bool on) override { brake = on; }
    bool IsBrakeOn() const override { return brake; }
    void ClearDrivingInputs() override;
    // A full repair (script VisualRestore, race respawn).
    void Restore() override;
    // Refreshes the cached transform; false: it moves nothing.
    bool RespawnOnTrack() override;
    float GetVehicleHealth() const override { return m_health; }
    float GetVehicleMaxHealth() const override { return m_maxHealth; }
    void SetVehicleHealth(float health) override { SetHealth(health); }

    // --- PlayerDrivenVehicle (the player's input record writes the
    // controls; the vehicle takes them over at its think).
    VehicleControls& Controls() override { return m_controls; }
    bool IsControlBlocked() const override { return boostLocked; }
    float ForwardSpeed() override;
    void StopSoundsWithId(int id) override;
    bool GetVelocitySamples(Vec3& afterStep, Vec3& beforeStep) override;
    bool GetFirstWheels(Vec3& first, Vec3& second) override;
    // Attaching to a player's input record takes (or gives up) control.
    void SetPlayerDriven(bool driven) override;

    // --- ShockableVehicle.
    void ApplyShockImpulse(const Vec3& centre, float halfDiagonal, float force) override;
    float GetParalyzedUntil() const override { return paralyzeUntil; }
    void SetParalyzedUntil(float time) override { paralyzeUntil = time; }

    // --- HudVehicle.
    bool EquipUpgrade(int slot, int grade) override { return SetUpgrade(slot, grade); }
    void DrawParts() override;

    // --- Actions of the descriptor.
    void ActionDieAndBlow(const ActionArgs& args);
    void ActionSetPath(const ActionArgs& args);
    void ActionStartAlarm(const ActionArgs& args);
    void ActionEnableHeadlight(const ActionArgs& args);
    void ActionDisableHeadlight(const ActionArgs& args);
    void ActionEnableAI(const ActionArgs& args);
    void ActionDisableAI(const ActionArgs& args);
    void ActionHideVehicle(const ActionArgs& args);
    void ActionShowVehicle(const ActionArgs& args);
    void ActionAddToMiniMap(const ActionArgs& args);

    // --- The vehicle as a whole (vehicle.cpp).
    bool IsDead() const { return HasFlag(EntityFlags::kDead); }
    bool IsPlayerDriven() const;
    BaseEntity* GetCabin() const;
    void ShowCabin(bool show);
    void SetHidden(bool hidden);
    // The skin on the body and on every child (not the driver) that has it;
    // false (logged) when the body lacks it.
    bool SetSkin(const char* name);
    void DamageParts(const DamageInfo& info);
    // DieAndBlow: Killed with the attacker, amount 0, type bit 1.
    void DieAndBlow(BaseEntity* attacker);
    void SetHandicapCoef(float coef);
    void Paralyze(float seconds);

    // --- Spawn, parts and upgrades (vehicle_spawn.cpp). Slots 0..25.
    bool SetPart(int slot, const char* defName, bool cascade, bool announce);
    bool SetUpgrade(int upgradeSlot, int grade);
    void SpawnDefaultParts();
    // The number of exhaust effects that were already alive.
    int AttachExhaustEffects(BaseEntity* modelEntity);
    void SpawnDriver(const char* defName);
    void SpawnCabin();
    bool SpawnAlarmEffect(const ScriptDict& alarm);
    void ReadGlassParams(const ScriptDict& def);
    void ReadHeadlightParams(const ScriptDict& headlight);
    BaseEntity* GetPart(int slot) const;

    // --- Driving (vehicle_drive.cpp).
    // Before each physics sub-step: the inputs to the physics vehicle and
    // the vehicle's own torques and forces.
    void ApplyControls();
    // After each sub-step: velocities, wheels in contact, skids.
    void ReadWheels();
    bool IsBoostActive() const;
    void UpdateBoost();
    float GetEffectiveHandicap() const;
    bool IsUpsideDown();
    bool IsParalyzed() const;
    void UpdateCantedTime();
    void UpdateAirState();
    // Righting decision and the flipping state (each think, after the AI).
    void UpdateRighting();
    // 0 none, 1 understeer, 2 rear end out, 3 spinning out.
    int ClassifySlide(float& front, float& rear) const;
    float GetEngineRpm() const;
    float GetEngineMaxRpm() const;
    int GetEngineGear() const;
    float GetForwardSpeedKmh() const;
    // The player's controls into the inputs (each think while the player
    // drives) and the input record's link on taking control.
    void ApplyPlayerControls();
    void AttachToPlayerInput();
    // The spin bones and the wheel pose values from the physics wheels.
    void UpdateWheelPose();

    // --- Collisions and damage (vehicle_collision.cpp).
    void UpdateEngineSmoke();
    void StartEngineSmoke();
    void SetEngineSmokeRate(EffectEntity* smoke);
    // A dent (kind 0), scratch (1) or blood (2) on the body and on every part
    // whose box lies within radius of the point.
    void AddDamageDecal(int decalIndex, const Vec3& point, float radius, float depth, int kind);
    // Breaks once: the glass parameter, the def's "glass" effect.
    void BreakGlass();
    void PlayScratchEffect(const Vec3& point, GameMaterial* material);
    void PlayHitEffect(const Vec3& point, const Vec3& normal, GameMaterial* material);
    // damageCoef while it is active, else 1.
    float ActiveDamageCoef() const;
    void UpdateBrokenParts();
    void RestoreWheelRadii();
    // Empties the slot, fades the part out and throws it off at speed
    // (vehicle_parts.cpp).
    void DropPart(int slot, float speed, const Vec3& spin);
    // --- Ground, dirt and water.
    void UpdateWaterProbe();
    void UpdateDirt();
    void HandDirtToParts();
    void UpdateCabinSteering();
    void UpdateGhost();
    void UpdateSkidmarks();
    void UpdateGroundProbe();
    // --- Lights, sounds and attached effects (vehicle_effects.cpp).
    // The projected headlight of a local player's vehicle (the frame
    // renderer calls it); the textures load on first use.
    void UpdateHeadlight();
    void ReleaseHeadlightTextures();
    void UpdateLights();
    void PlayAlarmSound();
    void UpdateMotorSound();
    void UpdateLightsAndEffects();
    void SetAlarm(bool on);
    void AddTimedEffect(const char* effectName, float seconds);
    void PlayBonusEffect(const char* effectName);
    void AttachFollowEffect(EffectEntity* effect);
    // --- AI driving.
    void AiThink();
    void ScanObstacles();
    void SetGoalPoint(const Vec3& goal, bool flag);
    // --- Path following (vehicle_ai_follow.cpp). Follows the level path
    // (a PathObject) from its point `start`, on along the paths that follow
    // it; false, changing nothing, for anything else or a start out of range.
    bool FollowLevelPath(BaseEntity* path, int start);
    // Back to the think's rest inputs.
    void StopFollowing();
    // The inputs while a path is followed (after ScanObstacles).
    void FollowThink();
    // aiPath from the followed path's point followIndex on.
    void RefillFollowRoute();
    // Drops the points passed, moving followIndex on.
    void AdvanceFollowRoute();
    // aiPath along the road map's nearest path toward goalPoint.
    void PlanRouteToGoal();

    // --- Fields. Body motion.
    Vec3 previousVelocity;
    Vec3 bodyVelocity;
    // Effects.
    EntityHandle crushEffect = kNoEntity;
    EntityHandle scratchEffect = kNoEntity;
    EntityHandle smokeEffect = kNoEntity;
    // Contact.
    float lastHitTime = 0.0f;
    float scrapeUntil = 0.0f;
    GameMaterial* scrapeMaterial = nullptr;
    int32_t scrapeCue = -1;
    int32_t previousScrapeCue = -1;
    EntityHandle followEffect = kNoEntity;
    float followBlendLeft = 0.0f;
    // Dirt.
    float dustClean = 1.0f;
    float mudClean = 1.0f;
    float drenchClean = 1.0f;
    Vec3 dustColor;
    Vec3 mudColor;
    int32_t lastGroundMaterialId = -1;
    int32_t lastGroundColor = 0;
    float dirtTimer = 0.0f;
    float drenchTimer = 0.0f;
    uint8_t wasDrenched = 0;
    // Damage.
    float hitDamage[3] = {1.0f, 4.0f, 8.0f};
    float damageCoef = 1.0f;
    float damageCoefUntil = 0.0f;
    float invulnerableUntil = 0.0f;
    // Spawn.
    float warpForceFactor = 1.0f;
    // Control.
    bool controlledByPlayer = false;
    ActionList m_diedEvent;
    // AI.
    float nextAiThink = 0.0f;
    // Effects.
    EntityHandle exhaustEffects[2] = {kNoEntity, kNoEntity};
    EntityHandle boostEffects[2] = {kNoEntity, kNoEntity};
    EntityHandle lightEffects[4] = {kNoEntity, kNoEntity, kNoEntity, kNoEntity};
    bool lightEffectsOn = false;
    bool alarmOn = false;
    EntityHandle alarmEffect = kNoEntity;
    // Sound.
    int32_t deathCue = -1;
    int32_t cueA = -1;
    int32_t cueB = -1;
    // AI state.
    bool m_aiEnabled = false;
    bool stuck = false;
    bool pathFollowing = false;
    NavPath aiPath;
    float repathTime = 0.0f;
    float boostDelayUntil = 0.0f;
    Vec3 goalPoint;
    bool goalFlag = true;
    int32_t goalTarget = -1;
    bool brake = false;
    uint32_t obstacleCount = 0;
    EntityHandle obstacles[kVehicleMaxObstacles] = {};
    float forwardSpeed = 0.0f;
    // Path following: the level path followed (none for a goal route) and
    // its index of aiPath's next point; a goal route asked for and not yet
    // planned; the last place the car made headway from, and when.
    EntityHandle followedPath = kNoEntity;
    int32_t followIndex = 0;
    bool goalRoutePending = false;
    Vec3 headwayPos;
    float headwayTime = 0.0f;
    float reverseUntil = 0.0f;
    // Sound.
    MotorSound motor;
    // Control.
    float flipUntil = 0.0f;
    float steering = 0.0f;
    float throttle = 0.0f;
    bool handbrake = false;
    bool flipping = false;
    bool horn = false;
    bool weakness = false;
    float handicapCoef = 1.0f;
    // Boost.
    bool boostRequested = false;
    bool boostLocked = true;
    bool aiMayBoost = true;
    float boostFuel = 0.0f;
    // Driver, glass, motion.
    EntityHandle driver = kNoEntity;
    float glassImpulse = FLT_MAX;
    bool glassBroken = false;
    Vec3 velocity;
    // State.
    float cantedTime = 0.0f;
    bool airborne = false;
    bool inWater = false;
    bool splashPlayed = false;
    Quat lastOrientation = Quat::Identity();
    float airAngles[3] = {0.0f, 0.0f, 0.0f};
    float landingTime = 0.0f;
    int32_t slideClass = 0;
    // Lights.
    bool m_headlight = false;
    bool headlightForced = false;
    float headlightMinDist = 1.0f;
    float headlightMaxDist = 50.0f;
    float headlightFovX = 1.1f;
    float headlightFovY = 0.9f;
    float headlightSideShift = 1.0f;
    rend::Texture* headlightTexture = nullptr;
    rend::Texture* headlightSingleTexture = nullptr;
    bool headlightTexturesLoaded = false;
    int32_t headlightProjector = -1;
    bool brakeLight = false;
    bool reverseLight = false;
    // Cabin.
    EntityHandle cabin = kNoEntity;
    bool cabinShown = false;
    // Paralysis.
    float paralyzeUntil = 0.0f;
    EntityHandle paralyzeEffect = kNoEntity;
    TimedEffect timedEffects[kVehicleTimedEffects];
    int32_t timedEffectCount = 0;
    // Ghost.
    bool ghost = false;
    float ghostStart = 0.0f;
    bool engineSoundEnabled = true;
    // Ground probe: three values and two clearances.
    float groundProbe[3] = {0.0f, 0.0f, 0.0f};
    float groundClearance[2] = {100.0f, 100.0f};
    // Parts.
    EntityHandle parts[kVehiclePartSlots];
    int32_t partDefs[kVehiclePartSlots];
    bool fullyBroken = false;
    // The player's controls (see PlayerDrivenVehicle).
    VehicleControls m_controls;
    // The headlight switch as the controls last saw it (a change is the
    // player's toggle).
    bool m_switchSeen = false;
    // The dirt vectors bound to material parameters 32..34.
    Vec3 cleanFactors{1.0f, 1.0f, 1.0f};

private:
    // The def table of the vehicle, or null.
    const ScriptDict* DefTable() const;
};

// The damage one vehicle deals another at an approach speed (m/s), before
// the attacker's coefficient and the victim's durability; and the damage a
// character takes at an impact speed.
float VehicleContactDamage(float approach);
float VehicleCharacterDamage(const float hitDamage[3], float impactSpeed);

// Precaches a vehicle's def, its driver, its default parts and grade 0 of
// its upgrade tables; false when the wheeled def fails.
bool PrecacheVehicleDef(const char* defName);
// An entity of the def, kept only when it is a "VehiclePart" (resp.
// "Cabin") or derived; anything else is removed and null returned.
BaseEntity* SpawnVehiclePartEntity(const char* defName);
BaseEntity* SpawnCabinEntity(const char* defName);
// A new empty table of the script server (invalid without one).
ScriptDict NewScriptTable();

// The driver reads its activities from the vehicle's def (the driver
// entity's own work); a part gets back its health, damage state and
// cleanliness.
void ReadDriverActivities(BaseEntity* driverEntity, const ScriptDict& vehicleDef);
void RestoreVehiclePart(BaseEntity* part);
// A part takes the vehicle's dirt: mud and dust colours and the three clean
// factors (dust, mud, drench).
void SetVehiclePartDirt(BaseEntity* part, const Vec3& mud, const Vec3& dust, const Vec3& clean);
// A part shows the brake and reverse lights (slots 9, 13 and 14).
void SetVehiclePartLights(BaseEntity* part, float brake, float reverse);
// The render model's damage state back to its undamaged skins.
void ResetVehicleDamageState(Vehicle* vehicle);
// On a network server, a networked vehicle's state is sent again.
void ResendVehicleNetState(Vehicle* vehicle);

// Path queries of the scripts and the placement of a vehicle on the ground.
float GetPathProgress(const char* pathName, BaseEntity* entity);
bool ValidatePathStart(int startIndex, const char* pathName);
bool PlaceVehicleOnGround(Matrix44& result, const Matrix44& wanted, Vehicle* vehicle);
// The AI's obstacle scan radius: the braking distance speed^2 / (2 g), at
// least 40, plus half the vehicle's box diagonal.
float ObstacleScanRadius(float forwardSpeed, float gravity, float halfDiagonal);

// The physics passes over the AI manager's vehicle list.
void VehiclePhysicsPreStep();
void VehiclePhysicsPostStep();
void RegisterVehiclePhysicsPasses();

// The class's script method table (47 methods, null-terminated).
const ScriptMethod* VehicleScriptMethods();
// The records "Wheeled" and "Vehicle": sizes, factory, methods; and the
// physics passes.
void RegisterVehicleClasses();

}  // namespace vk2::ai
