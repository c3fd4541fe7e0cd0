// The factory of UI objects by class name. The handle table owns one; the UI
// manager may hand it one of its own.
#pragma once

namespace vk2 {

class UiObj;

class UiClassRegistry {
public:
    virtual ~UiClassRegistry() = default;
    // A new object of the class, or null.
    virtual UiObj* CreateObject(const char* className) = 0;
    // Destroys the object (when not null) and nulls the reference.
    virtual void DestroyObject(UiObj*& object) = 0;
};

// Builds an object of one class; null when that fails.
using UiObjFactory = UiObj* (*)();

// The default registry: the fifteen UI class names ("UiObj", "Wnd",
// "ButtonWnd", ...) compared exactly. "UiObj" is built in and "Wnd" comes
// with the window code; every other name
// gives null until its class hands in a factory.
class DefaultUiClassRegistry final : public UiClassRegistry {
public:
    UiObj* CreateObject(const char* className) override;
    void DestroyObject(UiObj*& object) override;

    // Gives one of the fifteen names its factory (null takes it back); false
    // for any other name.
    static bool SetFactory(const char* className, UiObjFactory factory);
    static UiObjFactory GetFactory(const char* className);
};

}  // namespace vk2
