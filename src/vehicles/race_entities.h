#pragma once
// The race course's entities: the checkpoint gate (signal lights drawn as
// lens flares, a trigger box that tells the rules of vehicles passing), the
// pick-ups (Bonus, a fixed sphere that comes back after a while; PhysBonus,
// dropped on a parachute and taken once; Artifact, animated and switchable
// by scripts), the flag, the driver figure in a vehicle's cab, and the
// phantom entities a UI object shows (PhantomEntity, HudPortrait). Main
// thread only.
#include <cstdint>

#include "core/text/fixed_string.h"
#include "entity/action_events.h"
#include "entity/animated_entity.h"
#include "level/lens_flare.h"

namespace vk2 {
class PhysicsObject;
}

namespace vk2::ai {

class Vehicle;

// Bus messages: put an entity on the minimap (b: 5 gate, 2 bonus, 3
// artifact) and take it off.
constexpr int32_t kMsgMinimapShow = 50029;
constexpr int32_t kMsgMinimapHide = 50030;
constexpr int32_t kMinimapKindBonus = 2;
constexpr int32_t kMinimapKindArtifact = 3;
constexpr int32_t kMinimapKindGate = 5;
// Collision group of trigger volumes.
constexpr int kRaceTriggerGroup = 3;
constexpr int kGateMaxLights = 8;
constexpr int kGateRacers = 10;
constexpr int kArtifactWorkSoundId = 6;
constexpr int kArtifactTouchSoundId = 7;

// The racer a view shows: view 0 the spectated slot (when it is in the
// game) or the local slot, view 1 slot 1.
int RacerOfView(int view);

class CheckpointGate : public BaseEntity {
public:
    static ClassInfo* s_record;
    static const ClassDesc& StaticClassDesc();
    static CheckpointGate* Cast(BaseEntity* entity);

    CheckpointGate();
    ~CheckpointGate() override;
    const ClassDesc* GetClassDesc() const override { return &StaticClassDesc(); }
    void Spawn(const ScriptDict& defTable) override;
    void Think() override;
    void PrepareRender() override;
    void DrawDebug() override;
    uint32_t GetMinimapColor(uint32_t view) override;
    bool IsAlwaysVisibleOnMinimap(uint32_t view) override;
    int GetMinimapPriority(uint32_t view) override;
    bool CreatePhysics() override;
    void DestroyPhysics() override;
    // A gate with only its trigger counts as having physics in a save.
    void SavePhysicsState(SaveGame& save) override;
    void LoadPhysicsState(SaveGame& save) override;
    void StartTouch(BaseEntity* other) override;
    void EndTouch(BaseEntity* other) override;

    // Every racer, both views and every flare take the colour.
    void SetAllColours(uint32_t colour);

    struct Light {
        int bone = 0;
        LensFlare flares[2];
    };
    Light lights[kGateMaxLights];
    int lightCount = 0;
    uint32_t displayedColour[2] = {0xFF00FF00u, 0xFF00FF00u};
    uint32_t racerColour[kGateRacers];
    uint8_t minimapMode[kGateRacers] = {};
    uint8_t minimapState = 0;
    ActionList m_enterEvent;
    ActionList m_leaveEvent;
    EntityHandle effect = kNoEntity;
    Vec3 triggerMin;
    Vec3 triggerMax;
    PhysicsObject* trigger = nullptr;

private:
    void SetupLights(const ScriptDict& defTable);
};

class Bonus : public BaseEntity {
public:
    static ClassInfo* s_record;
    static const ClassDesc& StaticClassDesc();
    static Bonus* Cast(BaseEntity* entity);

    Bonus();
    const ClassDesc* GetClassDesc() const override { return &StaticClassDesc(); }
    void Spawn(const ScriptDict& defTable) override;
    bool Precache() override;
    void Think() override;
    bool CreatePhysics() override;
    void StartTouch(BaseEntity* other) override;

    // Whether the rules let the last toucher take it (true without rules).
    virtual bool CanBeTaken();
    // The end of a pick-up's effect.
    virtual void OnExpire() {}

    float m_triggerSize = 5.0f;
    float respawnCountdown = 15.0f;
    float respawnRate = 15.0f;
    float expireCountdown = 0.0f;
    bool available = true;
    bool playerOnly = true;
    EntityHandle workEffect = kNoEntity;
    EntityHandle lastToucher = kNoEntity;

private:
    void ComeBack();
};

class PhysBonus : public BaseEntity {
public:
    static ClassInfo* s_record;
    static PhysBonus* Cast(BaseEntity* entity);

    PhysBonus();
    void Spawn(const ScriptDict& defTable) override;
    bool Precache() override;
    const char* GetName() const override;
    void Think() override {}
    void Remove() override;
    uint32_t GetMinimapColor(uint32_t) override { return minimapColour; }
    bool IsAlwaysVisibleOnMinimap(uint32_t) override { return true; }
    int GetMinimapPriority(uint32_t) override { return 2; }
    void OnContact(const void* contactEvent, int side) override;

    uint32_t minimapColour = 0xFF00FF00u;
    EntityHandle parachute = kNoEntity;
    EntityHandle flare = kNoEntity;
    FixedString<59> gpsName;
};

class Artifact : public AnimatedEntity {
public:
    static ClassInfo* s_record;
    static const ClassDesc& StaticClassDesc();
    static Artifact* Cast(BaseEntity* entity);

    Artifact();
    const ClassDesc* GetClassDesc() const override { return &StaticClassDesc(); }
    void Spawn(const ScriptDict& defTable) override;
    void Think() override;
    void Remove() override;
    bool CreatePhysics() override;
    void StartTouch(BaseEntity* other) override;

    void SetActive(bool on);
    void SetWorking(bool hidden);
    bool IsWorking() const { return m_active && !respawning; }

    float m_fullRespawnTime = 0.0f;
    float triggerRadius = 5.0f;
    bool m_active = true;
    bool respawning = false;
    float respawnTime = 0.0f;
    EntityHandle workEffect = kNoEntity;
    bool onMinimap = false;
};

class GameFlag : public AnimatedEntity {
public:
    static ClassInfo* s_record;
    static GameFlag* Cast(BaseEntity* entity);

    GameFlag();
    void Spawn(const ScriptDict& defTable) override;
    bool Precache() override;
    const char* GetName() const override;
    void Think() override {}
    bool PostSpawn() override;
    uint32_t GetMinimapColor(uint32_t) override { return 0xFF00FF00u; }
    bool IsAlwaysVisibleOnMinimap(uint32_t) override { return state == 2; }
    int GetMinimapPriority(uint32_t) override { return 3; }
    bool CreatePhysics() override { return true; }
    void StartTouch(BaseEntity* other) override;

    FixedString<59> gpsName;
    int state = 0;
    EntityHandle onboardModel = kNoEntity;
};

class VehicleDriver : public AnimatedEntity {
public:
    static ClassInfo* s_record;
    static VehicleDriver* Cast(BaseEntity* entity);

    VehicleDriver();
    void Spawn(const ScriptDict& defTable) override;
    void Think() override {}
    // The three activities from the vehicle's def ("IDLE" for a missing one).
    void ReadActivities(const ScriptDict& vehicleDef);

    int idleActivity = 1;
    int lookBackActivity = 1;
    int gearShiftActivity = 1;
    int headBone = 0;
};

class PhantomEntity : public AnimatedEntity {
public:
    static ClassInfo* s_record;
    static PhantomEntity* Cast(BaseEntity* entity);

    PhantomEntity();
    void Spawn(const ScriptDict& defTable) override;
    void PrepareRender() override;

    int uiObjectIndex = 0;
};

namespace PortraitEvents {
constexpr uint32_t kRotLeft = 0x2;
constexpr uint32_t kRotRight = 0x4;
constexpr uint32_t kCrash = 0x10;
constexpr uint32_t kEvil = 0x20;
constexpr uint32_t kPeace = 0x40;
constexpr uint32_t kDamageTaken = 0x80;
constexpr uint32_t kCritTaken = 0x100;
constexpr uint32_t kCritDone = 0x200;
constexpr uint32_t kKillEnemy = 0x400;
constexpr uint32_t kKillHuman = 0x800;
constexpr uint32_t kKillTraffic = 0x1000;
constexpr uint32_t kBonus = 0x2000;
constexpr uint32_t kOneShot = 0x3FF0;  // cleared every think
}  // namespace PortraitEvents

class HudPortrait : public PhantomEntity {
public:
    static ClassInfo* s_record;
    static HudPortrait* Cast(BaseEntity* entity);

    HudPortrait();
    void Spawn(const ScriptDict& defTable) override;
    void Think() override;
    void HandleFrameCommand(const rend::FrameCommand& command, float offset) override;

    // The reaction the event bits ask for this think (0: none); draws the
    // random numbers. Clears nothing.
    int ChooseReaction(bool& looped);

    uint32_t events = 0;
    float damageTakenProbability = 0.2f;
    float critTakenProbability = 1.0f;
    float critDoneProbability = 1.0f;
    float killEnemyProbability = 1.0f;
    float killHumanProbability = 0.5f;
    float killTrafficProbability = 0.5f;
    float bonusProbability = 0.5f;
    float lastSpeed = 0.0f;
    float speedReaction = 0.0f;
    float lastSpeechTime = 0.0f;
    bool active = true;
};

// Fills the records (from RegisterVehicleClasses).
void RegisterRaceEntityClasses();

}  // namespace vk2::ai
