#pragma once
// Trigger volumes: invisible static boxes that notice other entities'
// bodies starting and stopping to overlap them. `Touchable` is the box that
// actions switch on and off; `TriggerBase` adds a filter and the enter and
// leave events; `Location` fires them (and may be a reverb volume),
// `TriggerRemove` removes what it holds on request and `CheckPoint` tells
// the gameplay rules about vehicles.
#include <vector>

#include "entity/action_events.h"
#include "entity/base_entity.h"

namespace vk2::ai {

class BaseFilter;

class Touchable : public BaseEntity {
public:
    static ClassInfo* s_record;
    static const ClassDesc& StaticClassDesc();

    Touchable();
    const ClassDesc* GetClassDesc() const override { return &StaticClassDesc(); }
    bool PostSpawn() override;
    void SaveRuntime(SaveGame& save) override;
    void LoadRuntime(SaveGame& save) override;
    void DrawDebug() override;
    bool SetProperty(const char* key, const char* text) override;
    bool GetProperty(const char* key, Variant& value) override;
    bool CreatePhysics() override;
    void LoadPhysicsState(SaveGame& save) override;
    virtual void Activate();
    virtual void Deactivate();

    bool IsActive() const { return m_active; }
    const Vec3& GetSize() const { return m_size; }
    // Green while active and touched, white while active, grey while off.
    uint32_t OutlineColor() const;

    void ActionActivateTrigger(const ActionArgs&) { Activate(); }
    void ActionDeactivateTrigger(const ActionArgs&) { Deactivate(); }
    void ActionToggleTrigger(const ActionArgs&);

    bool m_startDisabled = false;
    bool m_active = false;
    Vec3 m_size{10.0f, 10.0f, 10.0f};

protected:
    // Local bounds of minus and plus half the size.
    void ApplySize();
    // The outline of the local box under the world matrix.
    void DrawOutline();
    // A translucent box over the local bounds (the debug drawing's fill).
    void DrawFill(float tileSize, float transparency);
};

// Whether a size can make a box: three finite lengths above 0.
bool IsValidBoxSize(const Vec3& size);
// Three numbers and nothing else, separated by blanks or commas.
bool ParseThreeNumbers(const char* text, Vec3& out);

class TriggerBase : public Touchable {
public:
    static ClassInfo* s_record;
    static const ClassDesc& StaticClassDesc();

    TriggerBase();
    ~TriggerBase() override;
    const ClassDesc* GetClassDesc() const override { return &StaticClassDesc(); }
    bool PostSpawn() override;
    void DrawDebug() override;
    bool SetProperty(const char* key, const char* text) override;

    // True without a live filter; else the filter's answer, inverted when
    // the filter is negated.
    bool PassesFilter(BaseEntity* entity);
    BaseFilter* GetFilter() const;

    EntityHandle m_filter = kNoEntity;
    EntityName m_filterName;
    ActionList m_enterEvent;
    ActionList m_leaveEvent;
};

class Location : public TriggerBase {
public:
    static ClassInfo* s_record;
    static const ClassDesc& StaticClassDesc();

    Location();
    const ClassDesc* GetClassDesc() const override { return &StaticClassDesc(); }
    void Remove() override;
    bool PostSpawn() override;
    void LoadRuntime(SaveGame& save) override;
    void StartTouch(BaseEntity* other) override;
    void EndTouch(BaseEntity* other) override;

    bool m_reverbVolume = false;
};

class TriggerRemove : public TriggerBase {
public:
    static ClassInfo* s_record;
    static const ClassDesc& StaticClassDesc();

    TriggerRemove();
    const ClassDesc* GetClassDesc() const override { return &StaticClassDesc(); }
    void DrawDebug() override;
    // Removes every touching entity that passes the filter.
    void RemoveEntities();
    void ActionRemoveEntities(const ActionArgs&) { RemoveEntities(); }
};

class CheckPoint : public Touchable {
public:
    static ClassInfo* s_record;
    static const ClassDesc& StaticClassDesc();

    CheckPoint();
    ~CheckPoint() override;
    const ClassDesc* GetClassDesc() const override { return &StaticClassDesc(); }
    void Spawn(const ScriptDict& defTable) override;
    void DrawDebug() override;
    uint32_t GetMinimapColor(uint32_t viewer) override;
    void StartTouch(BaseEntity* other) override;
    void EndTouch(BaseEntity* other) override;

    ActionList m_enterEvent;
    ActionList m_leaveEvent;
};

}  // namespace vk2::ai
