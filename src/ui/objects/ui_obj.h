// The base of every object the UI manager keeps in its handle table: its
// handle, name, alive flag, class record and the root of its interfaces.
#pragma once

#include "core/registry/class_registry.h"
#include "core/text/fixed_string.h"
#include "ui/objects/ui_handle.h"
#include "ui/objects/ui_interface.h"

namespace vk2 {

class UiObj : public vk2Unk, public virtual IUiInterface {
public:
    static constexpr uint32_t kNameCapacity = 59;
    // "UiObj": parent vk2Unk, no factory (the UI class registry builds it),
    // the six script methods.
    static ClassInfo s_classInfo;

    UiObj() { SetClassInfo(&s_classInfo); }
    ~UiObj() override = default;

    void* QueryInterface(int32_t id) override { return IUiInterface::QueryInterface(id); }

    virtual const ClassInfo* GetClass() const { return GetClassInfo(); }
    // Copies the name, cut to 59 characters (the object's own name included).
    virtual void SetName(const char* name) { m_name = FixedString<kNameCapacity>(name); }
    virtual bool Init() { return true; }
    virtual void Shutdown() {}

    const char* GetName() const { return m_name.CStr(); }
    UiHandle GetUiHandle() const { return m_handle; }
    void SetUiHandle(UiHandle handle) { m_handle = handle; }
    // Cleared by the handle table when the object is being removed; lookups
    // by handle treat an object whose flag is clear as absent.
    bool IsAlive() const { return m_alive; }
    void SetAlive(bool alive) { m_alive = alive; }

private:
    UiHandle m_handle = kUiHandleNone;
    bool m_alive = true;
    FixedString<kNameCapacity> m_name;
};

}  // namespace vk2
