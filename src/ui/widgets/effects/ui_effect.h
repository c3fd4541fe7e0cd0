// One playing sprite effect: its own copy of the definition's objects and
// sprite vertices, one animation at a time run through keyed tracks, the
// sprites drawn through the UI drawer, the objects pushed to the windows
// and layers linked to them. And the effect pool, an ordered list of
// effects, owned or only held.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "ui/services/ui_widget_services.h"
#include "ui/widgets/effects/sprite_effect_def.h"

namespace vk2 {

class UiEffect;
class UiEffectsPool;

enum EffectProperty : int32_t {
    kEffVisible = 1,
    kEffPosition = 2,
    kEffSize = 4,
    kEffOpacity = 8,
    kEffColor = 16,
};

struct EffectWndLink {
    UiHandle window = kUiHandleNone;
    int32_t mask = 0;
};
struct EffectLayerLink {
    UiHandle window = kUiHandleNone;
    int32_t layer = 0;
    int32_t mask = 0;
};

struct EffectObject {
    UiEffect* owner = nullptr;
    float x = 0.0f, y = 0.0f, w = 0.0f, h = 0.0f;
    uint8_t opacity = 0;
    bool visible = false;
    std::vector<EffectWndLink> wndLinks;
    std::vector<EffectLayerLink> layerLinks;

    void Notify(int32_t mask);
    void ApplyToWnd(const EffectWndLink& link, int32_t mask);
    void ApplyToLayer(const EffectLayerLink& link, int32_t mask);
    void ApplyDef(const EffectObjectDef& def);
    void SetPos(float px, float py);
    void SetSize(float sw, float sh);
    void SetOpacity(uint8_t o);
    void SetVisible(bool v);
    void LinkWnd(UiHandle window, int32_t mask);
    void UnlinkWnd(UiHandle window);
    bool LinkLayer(UiHandle window, int32_t layer, int32_t mask);
    void UnlinkLayer(UiHandle window, int32_t layer);
};

struct SpriteInstance {
    UiResourceHandle texture = kUiResourceNone;
    int32_t blend = 2;
    uint8_t rows = 0, cols = 0;
    bool visible = false;
    Quad2DVertex* vertices = nullptr;

    void SetTexture(UiResourceHandle handle);
    void Draw(float x, float y, float scaleX, float scaleY, uint32_t colour) const;
};

class UiEffect : public Effect {
public:
    // Made by class name: no definition, so no objects, sprites or
    // animations.
    UiEffect();
    // Takes over one reference on the EFFECT resource.
    UiEffect(UiResourceHandle resource, int32_t owner);
    ~UiEffect() override;

    void SetPosition(const Vec3& p) override { SetPos(p.x, p.y); }

    const SpriteEffectDef* GetDef() const { return m_def; }
    const char* GetName() const { return m_def ? m_def->GetName() : ""; }

    bool StartAnimation(const char* name, float speed);
    void RestartAnimation();
    void ResumeAnimation();
    void StopAnimation() { m_playing = false; }
    void SetAnimationSpeed(float speed);
    void SetAnimationTime(float t);
    void Update(float dt);
    void Render() const;

    bool IsPlaying() const { return m_playing; }
    bool IsPaused() const { return !m_playing && m_time > 0.0f; }
    float Time() const { return m_time; }
    const char* CurrentAnimationName() const;

    void SetPos(float x, float y);
    void SetScale(float x, float y);
    void SetAlpha(uint32_t a);
    void SetColor(uint32_t c);
    float X() const { return m_x; }
    float Y() const { return m_y; }
    float ScaleX() const { return m_scaleX; }
    float ScaleY() const { return m_scaleY; }
    uint32_t Colour() const { return m_colour; }
    int32_t Owner() const { return m_owner; }

    bool LinkWnd(const char* object, UiHandle window, int32_t mask);
    void UnlinkWnd(const char* object, UiHandle window);
    bool LinkLayer(const char* object, UiHandle window, int32_t layer, int32_t mask);
    void UnlinkLayer(const char* object, UiHandle window, int32_t layer);

    uint32_t NumObjects() const { return uint32_t(m_objects.size()); }
    EffectObject* Object(uint32_t i) { return i < m_objects.size() ? &m_objects[i] : nullptr; }
    EffectObject* ObjectByName(const char* name);
    uint32_t NumSprites() const { return uint32_t(m_sprites.size()); }
    SpriteInstance* Sprite(uint32_t i) { return i < m_sprites.size() ? &m_sprites[i] : nullptr; }
    SpriteInstance* SpriteByName(const char* name);

    // Pools that hold this effect, told when it goes.
    void JoinPool(UiEffectsPool* pool);
    void LeavePool(UiEffectsPool* pool);

    // Set while the objects push their values out; a push that reaches the
    // effect again stops there.
    bool Notifying() const { return m_notifyDepth > 0; }
    void NotifyAll(int32_t mask);
    const std::shared_ptr<bool>& AliveToken() const { return m_alive; }

private:
    void RunTracks();

    UiResourceHandle m_resource = kUiResourceNone;
    SpriteEffectDef* m_def = nullptr;
    float m_x = 0.0f, m_y = 0.0f, m_scaleX = 1.0f, m_scaleY = 1.0f;
    uint32_t m_colour = 0xFFFFFFFFu;
    std::vector<EffectObject> m_objects;
    std::vector<SpriteInstance> m_sprites;
    std::vector<Quad2DVertex> m_vertices;
    float m_time = 0.0f, m_rate = 0.0f;
    int32_t m_anim = -1;
    bool m_looped = false, m_playing = false;
    int32_t m_owner = 0;
    int32_t m_notifyDepth = 0;
    std::vector<UiEffectsPool*> m_pools;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);

    friend struct EffectObject;
};

class UiEffectsPool : public EffectsPool {
public:
    static constexpr int32_t kMaxEntries = 1 << 29;
    struct Entry {
        UiEffect* effect;
        bool owned;
    };

    UiEffectsPool() = default;
    ~UiEffectsPool() override;

    void Reserve(int32_t count) override;
    // The named EFFECT resource's new effect, owned; null when none.
    UiEffect* AddEffect(const char* name, int32_t owner);
    int32_t PushEffect(UiEffect* effect);
    void RemoveEffect(UiEffect* effect);
    void RemoveEffectById(int32_t index);
    void PopEffect();
    void SwapEffects(int32_t a, int32_t b);
    void Clear();
    void Update(float dt);
    void Render() const;
    void StopAnimation();

    int32_t Count() const { return int32_t(m_entries.size()); }
    UiEffect* At(int32_t i) const { return i >= 0 && i < Count() ? m_entries[size_t(i)].effect : nullptr; }
    int32_t IndexOf(const UiEffect* effect) const;
    UiEffect* ByName(const char* name) const;

    // An effect going away: every entry of it leaves.
    void Forget(UiEffect* effect);

private:
    void Drop(Entry e);

    std::vector<Entry> m_entries;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

// The Effect, EffectsPool, VertexStream and PacketDrawing records' sizes,
// factories and methods, the effect reader, and the stream, packet and
// effect layers.
void InstallEffectClasses();

}  // namespace vk2
