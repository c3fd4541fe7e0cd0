// The UI resources as the UI manager uses them: the resource types and
// handles, the resource interface and the store's operations. The store
// itself (list files, groups, definition files) belongs to the widgets
// library, which hands its factory to SetUiResourceManagerFactory.
#pragma once

#include <cstdint>

#include "core/registry/class_registry.h"
#include "ui/layers/wnd_layer.h"

namespace vk2::rend {
struct Texture;
}

namespace vk2 {

// Type flags; a handle's type index is the flag's bit number.
enum UiResourceType : uint32_t {
    kResString = 0x1,
    kResTexture = 0x2,
    kResFrame = 0x4,
    kResObj = 0x8,
    kResCursor = 0x10,
    kResScript = 0x20,
    kResPrototype = 0x40,
    kResColor = 0x80,
    kResSound = 0x100,
    kResDynTexture = 0x200,
    kResEffect = 0x400,
};
constexpr int32_t kUiResourceTypeCount = 11;

// (type index << 24) | (generation << 16) | slot.
constexpr int32_t UiResourceTypeIndex(UiResourceHandle h) { return (h >> 24) & 0xFF; }
constexpr UiResourceHandle MakeUiResourceHandle(int32_t typeIndex, int32_t generation, int32_t slot) {
    return (typeIndex << 24) | ((generation & 0xFF) << 16) | (slot & 0xFFFF);
}

// The payload of a TEXTURE or DYN_TEXTURE resource.
struct UiTextureValue {
    rend::Texture* texture = nullptr;
    float u0 = 0.0f, v0 = 0.0f, u1 = 1.0f, v1 = 1.0f;
};

// A named, typed, reference-counted resource of the store.
class IUiResource : public vk2Unk {
public:
    ~IUiResource() override = default;
    virtual const char* GetName() const = 0;
    virtual uint32_t GetResourceType() const = 0;  // the type flag
    virtual int32_t GetFileIndex() const = 0;
    virtual int32_t GetRefCount() const = 0;
    virtual int32_t AddRef() = 0;
    // Never destroys the resource: that is the store's decision.
    virtual int32_t Release() = 0;
    virtual void ClearValue() = 0;
    // The payload's address: STRING a std::u16string, TEXTURE and
    // DYN_TEXTURE a UiTextureValue, OBJ and PROTOTYPE a UiHandle, COLOR a
    // uint32_t ARGB; CURSOR, FRAME and EFFECT their objects.
    virtual void* GetValuePtr() = 0;
};

class UiResourceManager {
public:
    virtual ~UiResourceManager() = default;
    virtual bool Init() = 0;
    virtual void Shutdown() = 0;
    virtual bool LoadGroup(const char* group) = 0;
    virtual void UnloadGroup(const char* group) = 0;
    // Reads a resource list file; false on failure.
    virtual bool LoadResourceListFile(const char* path) = 0;
    // Reloads the resources of the type mask, unloading one group and
    // loading another (both may be empty).
    virtual void ReloadResources(uint32_t typeMask, const char* unloadGroup, const char* loadGroup) = 0;
    // The handle of a name in the name map of a type index, referenced; -1
    // when there is none.
    virtual UiResourceHandle FindHandleByName(const char* name, int32_t typeIndex) = 0;
    virtual bool IsResourceHandleValid(UiResourceHandle handle) const = 0;
    virtual bool ReferenceResourceHandle(UiResourceHandle handle) = 0;
    // Never drops the last reference.
    virtual void ReleaseResourceHandle(UiResourceHandle handle) = 0;
    virtual IUiResource* GetResource(UiResourceHandle handle) const = 0;
    // A texture resource from a file, referenced; -1 on failure.
    virtual UiResourceHandle CreateTextureResource(const char* name, const char* fileName, const UiRect& uv,
                                                   bool wrapHorz, bool wrapVert, bool dontSpew) = 0;
    virtual void UnloadResource(UiResourceHandle handle) = 0;
};

// The default store's factory (none until the widgets library installs it).
using UiResourceManagerFactory = UiResourceManager* (*)();
void SetUiResourceManagerFactory(UiResourceManagerFactory factory);
UiResourceManagerFactory GetUiResourceManagerFactory();

class VertexStream;

// The UI's 2D drawer: textured quads on the 1024 x 768 virtual screen,
// clipped, repeated or rotated, with up to three mask textures and a blend
// stack, all written into the shared 2D quad buffer and drawn with one
// material instance. The widgets library makes the drawer (its class record
// "UiDrawer" carries the script natives); this base draws nothing, so that
// a UI without one stays blank.
class UiDrawer : public vk2Unk {
public:
    ~UiDrawer() override = default;
    // Its drawing material, made after the base group is loaded.
    virtual bool CreateDeviceObjects() = 0;
    // Sends message 125, then drops the material instance and the binding.
    virtual void ReleaseDeviceObjects() = 0;
    virtual bool RecreateDeviceObjects() = 0;
    // Screen scaling from the current r_width and r_height.
    virtual void UpdateScreenMapping() = 0;
    // Submits the buffered geometry and clears the drawing flag.
    virtual void EndUiDrawing() = 0;
    virtual void SetDrawing(bool drawing) = 0;
    virtual bool IsDrawing() const = 0;

    // --- Drawing (virtual units; texture coordinates within the resource's
    // area unless said otherwise). -----------------------------------------------
    // A rectangle cut to the clip rectangle, coordinates cut with it.
    virtual void DrawClippedRect(const UiRect& rect, const UiRect& clip, UiResourceHandle texture,
                                 uint32_t colour, float u0, float v0, float u1, float v1) {
        (void)rect, (void)clip, (void)texture, (void)colour, (void)u0, (void)v0, (void)u1, (void)v1;
    }
    // Repeats a wrapping texture at its pixel size, stretches a clamped one.
    virtual void DrawRepeatedRect(const UiRect& rect, const UiRect& clip, UiResourceHandle texture,
                                  uint32_t colour) {
        (void)rect, (void)clip, (void)texture, (void)colour;
    }
    // One to three masks (texture and screen rectangle each); false when
    // masking did not switch on.
    virtual bool BeginMasks(int32_t count, const UiResourceHandle* textures, const UiRect* rects) {
        (void)count, (void)textures, (void)rects;
        return false;
    }
    virtual void EndMask() {}
    virtual void PushBlend(int32_t mode) { (void)mode; }
    // False (with a WARNING) when nothing was pushed.
    virtual bool PopBlend() { return false; }
    // The end of the UI's frame: pops the blend modes and ends the mask a
    // script left behind (each with a WARNING).
    virtual void CloseScriptState() {}
};

using UiDrawerFactory = UiDrawer* (*)();
void SetUiDrawerFactory(UiDrawerFactory factory);
UiDrawerFactory GetUiDrawerFactory();

}  // namespace vk2
