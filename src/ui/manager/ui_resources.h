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

// The UI's 2D drawer, as the manager drives it.
class UiDrawer {
public:
    virtual ~UiDrawer() = default;
    // Its drawing material, made after the base group is loaded.
    virtual bool CreateDeviceObjects() = 0;
    virtual void ReleaseDeviceObjects() = 0;
    virtual bool RecreateDeviceObjects() = 0;
    // Screen scaling from the current r_width and r_height.
    virtual void UpdateScreenMapping() = 0;
    // Submits the buffered geometry and clears the drawing flag.
    virtual void EndUiDrawing() = 0;
    virtual void SetDrawing(bool drawing) = 0;
    virtual bool IsDrawing() const = 0;
};

using UiDrawerFactory = UiDrawer* (*)();
void SetUiDrawerFactory(UiDrawerFactory factory);
UiDrawerFactory GetUiDrawerFactory();

}  // namespace vk2
