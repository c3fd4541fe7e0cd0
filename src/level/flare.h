#pragma once
// The flare entity: a lens flare at the entity's place, one record for each
// of the two views, switched by "Enable" and "Disable" (it fades).
#include "entity/base_entity.h"
#include "level/lens_flare.h"

namespace vk2::ai {

class Flare : public BaseEntity {
public:
    static ClassInfo* s_record;
    static const ClassDesc& StaticClassDesc();

    Flare();
    ~Flare() override;
    const ClassDesc* GetClassDesc() const override { return &StaticClassDesc(); }
    void Spawn(const ScriptDict& def) override;
    bool Precache() override;
    void Think() override;
    bool Save(xml::Node node) override;
    bool Load(xml::Node node) override;
    bool PostSpawn() override;
    void SaveRuntime(SaveGame& save) override;
    void LoadRuntime(SaveGame& save) override;
    void PrepareRender() override;
    void DrawDebug() override;
    bool SetProperty(const char* key, const char* text) override;
    bool GetProperty(const char* key, Variant& value) override;

    void ActionEnable(const ActionArgs& args);
    void ActionDisable(const ActionArgs& args);

    static Flare* Cast(BaseEntity* entity);

    LensFlare m_flares[2];
    bool m_startDisabled = false;
};

// The level-file attributes a flare record takes, in writing order.
extern const char* const kFlareAttributes[6];

void RegisterFlareClass();

}  // namespace vk2::ai
