// What the UI core needs of the widget side: animations, UI sounds, sprite
// effects and their pools, and vertex streams. The classes are abstract; the
// widget library hands in a factory for each. Until it does, creation gives
// null and every caller takes its failure path.
#pragma once

#include <cstdint>
#include <vector>

#include "app/debug_text/quad2d_buffer.h"
#include "core/math/vec3.h"
#include "core/registry/class_registry.h"
#include "ui/layers/wnd_layer.h"
#include "ui/objects/ui_handle.h"

namespace vk2 {

class ScriptDict;

// A timed change of a window's values, owned by one window.
class Animation : public vk2Unk {
public:
    // "Animation": parent vk2Unk, no factory of its own here.
    static ClassInfo s_classInfo;
    using Factory = Animation* (*)();

    Animation() { SetClassInfo(&s_classInfo); }
    ~Animation() override = default;

    // A new animation from the registered factory; null without one.
    static Animation* Create();
    static void SetFactory(Factory factory);

    // Reads the definition table; false when it is unusable.
    virtual bool LoadDefinition(UiHandle owner, int32_t id, const ScriptDict& table, const char* name) = 0;
    // Takes over (deeply) the definition of a prototype window's animation;
    // the window initialises the animation only when this succeeds.
    virtual bool InheritDefinition(const Animation& prototype, UiHandle prototypeWnd, UiHandle newWnd) = 0;
    virtual bool Init() = 0;
    virtual void Start(float timeOffset) = 0;
    virtual void Update(float dt) = 0;
    // Only while playing: the stop callback, then UI event 17 at once and 18
    // next frame, sender -1, target the owner, value1 the id.
    virtual void Stop() = 0;

    const char* GetName() const { return m_name; }
    bool IsEnabled() const { return m_enabled; }
    void SetEnabled(bool enabled) { m_enabled = enabled; }
    bool IsPlaying() const { return m_playing; }
    int32_t GetId() const { return m_id; }
    void SetId(int32_t id) { m_id = id; }
    UiHandle GetOwner() const { return m_owner; }
    void SetOwner(UiHandle owner) { m_owner = owner; }
    bool RunsOnGameTime() const { return m_gameTime; }

protected:
    const char* m_name = "";
    bool m_enabled = true;
    bool m_playing = false;
    int32_t m_id = -1;
    UiHandle m_owner = kUiHandleNone;
    bool m_gameTime = false;
};

// A named sound cue a window or the manager plays.
class UiSound : public vk2Unk {
public:
    static ClassInfo s_classInfo;
    using Factory = UiSound* (*)();

    UiSound() { SetClassInfo(&s_classInfo); }
    ~UiSound() override = default;

    // A new sound (not looped, interrupting allowed, no cue); null without a
    // factory.
    static UiSound* Create();
    static void SetFactory(Factory factory);

    // Stores the cue name and looks the cue up.
    virtual void SetSound(const char* cueName) = 0;
    // Plays the cue, stopping it first when it still plays and interrupting
    // is allowed.
    virtual void Play() = 0;

    virtual const char* GetName() const = 0;
    bool loop = false;
    bool allowInterruptPrevious = true;
    int32_t cueHandle = -1;
};

// An animated mouse cursor: texture resources of its frames, a size, a hot
// spot and a frame rate. The payload of a CURSOR resource.
class Cursor : public vk2Unk {
public:
    // "Cursor": parent vk2Unk; the widget library gives it methods and a factory.
    static ClassInfo s_classInfo;
    using Factory = Cursor* (*)();

    Cursor() { SetClassInfo(&s_classInfo); }
    ~Cursor() override = default;

    // A new empty cursor; null without a factory.
    static Cursor* Create();
    static void SetFactory(Factory factory);

    virtual const char* GetName() const = 0;
    virtual int32_t GetNumFrames() const = 0;
    // The texture resource of a frame; -1 outside the frame list.
    virtual UiResourceHandle GetTextureForFrame(int32_t index) const = 0;
    // Advances the current frame by fps * dt, wrapped into the frame list.
    virtual void Update(float dt) = 0;
    // The current frame number (the fractional frame truncated).
    virtual uint32_t GetCurFrame() const = 0;
    virtual void SetCurFrame(uint32_t frame) = 0;
    virtual float GetWidth() const = 0;
    virtual float GetHeight() const = 0;
    virtual float GetSpotX() const = 0;
    virtual float GetSpotY() const = 0;
    virtual float GetFps() const = 0;

    // The texture resource of the current frame; -1 without frames.
    UiResourceHandle GetTexture() const {
        return GetNumFrames() > 0 ? GetTextureForFrame(static_cast<int32_t>(GetCurFrame())) : kUiResourceNone;
    }
};

// Cue control through the sound system; nothing when it is not running.
void StopUiSoundCue(int32_t cueHandle);
bool IsUiSoundCuePlaying(int32_t cueHandle);

// A 2D sprite effect made from an effect resource.
class Effect : public vk2Unk {
public:
    static ClassInfo s_classInfo;
    using Factory = Effect* (*)(int32_t resourceHandle, int32_t param);

    Effect() { SetClassInfo(&s_classInfo); }
    ~Effect() override = default;

    static Effect* Create(int32_t resourceHandle, int32_t param);
    static void SetFactory(Factory factory);

    virtual void SetPosition(const Vec3& position) = 0;
};

// A group of sprite effects updated together.
class EffectsPool : public vk2Unk {
public:
    static ClassInfo s_classInfo;
    using Factory = EffectsPool* (*)();

    EffectsPool() { SetClassInfo(&s_classInfo); }
    ~EffectsPool() override = default;

    static EffectsPool* Create();
    static void SetFactory(Factory factory);

    // Room for that many effects; a count of 0 or below reserves nothing.
    virtual void Reserve(int32_t count) = 0;
};

// An array of 16-byte vertices whose first two floats are x and y; a quad is
// four consecutive vertices, the first top left, the third bottom right.
class VertexStream : public vk2Unk {
public:
    static ClassInfo s_classInfo;

    VertexStream() { SetClassInfo(&s_classInfo); }
    ~VertexStream() override = default;

    virtual int32_t GetNumVertices() const = 0;
    // x and y of a vertex below GetNumVertices().
    virtual void GetVertexXY(int32_t index, float& x, float& y) const = 0;

    // What the drawer copies into the quad buffer: the texture resource
    // bound for the stream and its vertices (coordinates as they are).
    UiResourceHandle texture = kUiResourceNone;
    std::vector<Quad2DVertex> vertices;
};

// The script classes of the drawing objects without a factory here.
extern ClassInfo g_packetDrawingClassInfo;

}  // namespace vk2
