// The window interfaces besides the event receiver and the script object
// (ui_interface.h): the screen object, the property holder and the
// definition loader, and the draw context every draw operation receives.
#pragma once

#include <cstdint>

#include "core/text/engine_array.h"
#include "ui/layers/wnd_layer.h"
#include "ui/objects/ui_interface.h"

namespace vk2 {

class UiValue;

// The window's absolute rectangle and the clip rectangle, virtual units.
struct WndDrawContext {
    float x = 0.0f, y = 0.0f, width = 0.0f, height = 0.0f;
    float clipX = 0.0f, clipY = 0.0f, clipWidth = 0.0f, clipHeight = 0.0f;
};

struct UiPoint {
    float x = 0.0f, y = 0.0f;
};

// The intersection of two rectangles; (0, 0, 0, 0) when they are disjoint.
// Touching edges give a rectangle of zero width or height.
UiRect IntersectUiRects(const UiRect& a, const UiRect& b);

class IUiScreenObject : public virtual IUiInterface {
public:
    static constexpr int32_t kInterfaceId = kUiScreenObjectInterface;
    virtual void Draw(const WndDrawContext& context) = 0;
    virtual UiRect GetRect() const = 0;
    virtual void SetRect(const UiRect& rect) = 0;
    virtual bool IsOnScreen() const = 0;
    virtual bool OnBeforeShowOnScreen(bool force) = 0;
    virtual void OnAfterShowOnScreen() = 0;
    virtual bool OnBeforeHideFromScreen(bool force) = 0;
    virtual void OnAfterHideFromScreen() = 0;
    virtual void OnResetDevice() = 0;
};

// One named property of a window class.
struct UiPropertyRecord {
    int32_t id = -1;
    const char* name = nullptr;
    int32_t kind = 0;
};

// The resolution a rectangle property is given in.
struct UiResolution {
    float width = 1024.0f, height = 768.0f;
};

class IUiPropertyHolder : public virtual IUiInterface {
public:
    static constexpr int32_t kInterfaceId = kUiPropertyHolderInterface;
    virtual void RegisterProperties() = 0;
    virtual bool GetProperty(int32_t id, UiValue& out) = 0;
    virtual bool GetDefaultPropertyValue(int32_t id, UiValue& out) = 0;
    virtual bool SetProperty(int32_t id, const UiValue& value, const UiResolution& reference) = 0;
    virtual int32_t GetPropertyId(const char* name) = 0;
    virtual const char* GetPropertyName(int32_t id) = 0;
    virtual int32_t GetPropertyKind(int32_t id) = 0;
    virtual void GetPropertyIds(EngineArray<int32_t>& ids) = 0;
    virtual void GetPropertyNames(EngineArray<const char*>& names) = 0;
    virtual const UiPropertyRecord* FindProperty(const char* name) = 0;
    virtual const UiPropertyRecord* FindPropertyById(int32_t id) = 0;
};

class IUiDefLoader : public virtual IUiInterface {
public:
    static constexpr int32_t kInterfaceId = kUiDefLoaderInterface;
    // The object's definition table and its dotted path.
    virtual bool LoadDefinition(const ScriptDict& table, const char* name) = 0;
    virtual bool PostLoad() = 0;
};

}  // namespace vk2
