#pragma once
// Clip volumes: solid invisible boxes that block a chosen kind of mover by
// the collision group their clip type selects, with a game material for
// their surface. Clips for non-player characters are navigation obstacles.
#include <cstdint>

#include "entity/base_entity.h"

namespace vk2::ai {

class BaseClip : public BaseEntity {
public:
    static ClassInfo* s_record;
    static const ClassDesc& StaticClassDesc();

    BaseClip();
    const ClassDesc* GetClassDesc() const override { return &StaticClassDesc(); }
    bool PostSpawn() override;
    void LoadRuntime(SaveGame& save) override;
    void DrawDebug() override;
    bool SetProperty(const char* key, const char* text) override;
    bool CreatePhysics() override;

    // The collision group of a clip type (1 for types outside 0..6).
    static int GroupForClipType(int clipType);
    // The debug tool texture of a clip type.
    static const char* TextureForClipType(int clipType);
    // The game material the body takes: "Water" for type 6, else the
    // "mat_name" or "Default".
    const char* MaterialName() const;
    void UpdateCollisionGroup(int clipType);
    int GetCollisionGroupIndex() const { return m_group; }

    void ActionEnableClip(const ActionArgs&);
    void ActionDisableClip(const ActionArgs&);

    Vec3 m_size{3.0f, 3.0f, 3.0f};
    int32_t m_clipType = 0;
    EntityName m_matName;

private:
    void ApplySize();
    int m_group = 10;
};

}  // namespace vk2::ai
