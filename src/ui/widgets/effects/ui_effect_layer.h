// The window layer that draws a pool of sprite effects made from the
// window definition's "effects" list, linked to windows and layers.
#pragma once

#include "script/script_dict.h"
#include "ui/layers/wnd_layer.h"
#include "ui/widgets/effects/ui_effect.h"

namespace vk2 {

class UiEffectLayer : public EffectLayer {
public:
    // "EffectLayer": parent WndLayer, five script methods.
    static ClassInfo s_classInfo;

    UiEffectLayer();
    ~UiEffectLayer() override;

    vk2Unk* GetEffectsPool() override { return m_pool; }
    UiEffectsPool* Pool() const { return m_pool; }
    // Clears the pool and makes every entry of "effects"; true on a
    // prototype window, false when any entry or link fails (the others
    // still load).
    bool Start() override;
    void UpdateEffects(float dt) override { m_pool->Update(dt); }
    // Every effect to the window's screen position, its objects told.
    void MoveEffectsTo(float x, float y) override;
    void Draw(const UiRect& screen, const UiRect& visible) override;
    bool Load(const ScriptDict& entry, bool stretch) override;
    bool CopyFrom(const WndLayer* source) override;

    ScriptDict effects;

private:
    bool LoadEffect(const ScriptDict& entry);
    UiEffectsPool* m_pool;
};

void InstallEffectLayerClass();

}  // namespace vk2
