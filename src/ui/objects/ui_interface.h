// The interface scheme of UI objects: every interface derives virtually from
// IUiInterface, so an object has one root however many interfaces it has,
// and UI code asks an object for an interface by a small integer id.
// A class that implements several interfaces overrides QueryInterface once
// for all of them, so that any of its interfaces answers every id it knows.
#pragma once

#include <cstdint>

#include "core/math/quat.h"
#include "core/math/vec3.h"

namespace vk2 {

class ScriptDict;
class vk2Unk;
struct UiEvent;

enum UiInterfaceId : int32_t {
    kUiAnyInterface = -1,
    kUiTreeNodeInterface = 0,
    kUiScreenObjectInterface = 1,
    kUiPropertyHolderInterface = 3,
    kUiEventReceiverInterface = 4,
    kUiDefLoaderInterface = 5,
    kUiScriptObjectInterface = 6,
};

class IUiInterface {
public:
    static constexpr int32_t kInterfaceId = kUiAnyInterface;

    // The requested interface (a pointer of that interface's type), or null.
    // The root answers only kUiAnyInterface, with itself.
    virtual void* QueryInterface(int32_t id) {
        return id == kUiAnyInterface ? static_cast<IUiInterface*>(this) : nullptr;
    }
    // Destroys the whole object.
    virtual ~IUiInterface() = default;
};

// The interface I of an object, or null: QueryInterface by I's id, typed.
template <typename I>
I* QueryUiInterface(IUiInterface* object) {
    return object ? static_cast<I*>(object->QueryInterface(I::kInterfaceId)) : nullptr;
}

// Receives the UI events of the ids it subscribed to (interface 4).
class IUiEventReceiver : public virtual IUiInterface {
public:
    static constexpr int32_t kInterfaceId = kUiEventReceiverInterface;

    void* QueryInterface(int32_t id) override {
        if (id == kInterfaceId) return static_cast<IUiEventReceiver*>(this);
        return IUiInterface::QueryInterface(id);
    }

    virtual void SubscribeOnEvents() = 0;
    virtual void UnsubscribeFromEvents() = 0;
    // The native handler; whether it handled the event.
    virtual bool OnUiEvent(const UiEvent& event) = 0;
};

// An object with a script table and typed user data (interface 6).
// Indices outside 0 .. GetNumUserData() - 1: setters do nothing, getters give
// 0, false, null or zeros.
class IUiScriptObject : public virtual IUiInterface {
public:
    static constexpr int32_t kInterfaceId = kUiScriptObjectInterface;

    void* QueryInterface(int32_t id) override {
        if (id == kInterfaceId) return static_cast<IUiScriptObject*>(this);
        return IUiInterface::QueryInterface(id);
    }

    // The object's script table (it may be invalid); null when it has none.
    virtual ScriptDict* GetScriptTable() = 0;

    virtual void SetI(int index, int32_t value) = 0;
    virtual void SetF(int index, float value) = 0;
    virtual void SetB(int index, bool value) = 0;
    virtual void SetS(int index, const char* text) = 0;
    virtual void SetO(int index, vk2Unk* object) = 0;
    virtual void SetV(int index, const Vec3& value) = 0;
    virtual void SetQ(int index, const Quat& value) = 0;
    virtual int32_t GetI(int index) const = 0;
    virtual float GetF(int index) const = 0;
    virtual bool GetB(int index) const = 0;
    virtual const char* GetS(int index) const = 0;
    // The whole object pointer of an OBJ entry.
    virtual vk2Unk* GetO(int index) const = 0;
    virtual Vec3 GetV(int index) const = 0;
    virtual Quat GetQ(int index) const = 0;
    virtual void SetNumUserData(int count) = 0;
    virtual int GetNumUserData() const = 0;
    virtual void SetUserDataSaveType(int index, int32_t saveType) = 0;
    virtual int32_t GetUserDataSaveType(int index) const = 0;
};

}  // namespace vk2
