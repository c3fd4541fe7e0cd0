// The single owner of the user interface: every UI object lives in its
// handle table, every UI event passes its dispatcher, every UI resource is
// held by its resource store, and the script table UI (built by the base
// script) is its partner. Reached through g_uiManager. Main thread only.
//
// Every entry point reads ui_enableStatus first: 0 the UI is off; 1 events
// are swapped and delivered and removed objects purged; 2 also the new-frame
// event and UI:Update; 3 also drawing and NeedInput (and input, hover,
// clicks); 4 also the mouse in every control mode.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/kernel/message_bus.h"
#include "core/registry/class_registry.h"
#include "core/text/engine_array.h"
#include "script/script_dict.h"
#include "ui/events/ui_callbacks.h"
#include "ui/events/ui_event_dispatcher.h"
#include "ui/manager/ui_resources.h"
#include "ui/objects/ui_handle_table.h"
#include "ui/objects/ui_interface.h"

namespace vk2 {

class UiClassRegistry;
class UiObj;
class UiSound;
class Wnd;

struct UiStateRecord;
struct SavedMsgBox;

// The manager's listener on the message bus; forwards to the manager.
class UiManagerBusListener : public BusListener {
public:
    explicit UiManagerBusListener(class UiManager* owner) : m_owner(owner) {}
    void OnMessage(const BusMessage& message) override;

private:
    class UiManager* m_owner;
};

class UiManager : public vk2Unk, public IUiEventReceiver {
public:
    // "UiManager": parent vk2Unk; its script methods come with the natives.
    static ClassInfo s_classInfo;
    static constexpr int32_t kMaxObjIds = 1024;

    // Allocates and constructs the manager with its defaults.
    static UiManager* Create();

    UiManager();
    ~UiManager() override;
    UiManager(const UiManager&) = delete;
    UiManager& operator=(const UiManager&) = delete;

    void* QueryInterface(int32_t id) override;
    void SubscribeOnEvents() override {}
    void UnsubscribeFromEvents() override {}

    // --- Virtual operations. --------------------------------------------------
    // The manager's own events (0, 1, 6, 7, 9, 26).
    bool OnUiEvent(const UiEvent& event) override;
    // -1 arguments read UI.NUM_OBJ_IDS and UI.NUM_EVENTS; null registry and
    // store take the defaults. The registry passes to the handle table.
    virtual bool Init(int32_t numObjIds, int32_t numEvents, UiClassRegistry* classRegistry,
                      UiResourceManager* resourceManager);
    virtual void Shutdown();
    virtual void DeliverEvents();
    virtual void Update(float dt, float gameDt);
    virtual void UpdateInternal(float dt, float gameDt);
    virtual void Render(float dt);
    virtual bool LoadResourcesByGroup(const char* group);
    virtual void UnloadResourcesByGroup(const char* group);
    virtual bool Reserved0() { return false; }
    virtual bool Reserved1() { return false; }
    virtual bool OnAnalogImpulse(int32_t, float) { return false; }
    virtual bool OnDigitalImpulse(int32_t, bool) { return false; }
    virtual void RegisterUserScriptCallbackInfo();
    virtual void OnResetDevice();
    virtual void SaveUiStates() {}
    virtual void RestoreUiStates() {}
    virtual bool PreviewUiEvent(int32_t, int32_t, int32_t, int32_t, const UiValue&, const UiValue&) {
        return false;
    }
    // Hides an on-screen window, then unsubscribes the object from all events.
    virtual void OnRemoveUiObj(UiHandle handle);
    virtual void SubscribeOnEngineEvents() {}
    virtual void UnsubscribeFromEngineEvents() {}
    virtual void SubscribeOwnEvents() {}
    virtual void UnsubscribeOwnEvents() {}
    virtual void OnWindowHidden(UiHandle) {}
    virtual void OnWindowShown(UiHandle) {}
    virtual void RegisterGlobalObjects();
    virtual void UnregisterGlobalObjects();
    // The bus listener's message handler.
    virtual void OnEngineMessage(const BusMessage&) {}

    // --- Entries of the application. ------------------------------------------------
    // The loading-screen frame: DeliverEvents unless already swapped, then
    // UpdateInternal(dt, 0).
    void UiUpdate(float dt);
    bool NeedInput();
    void LoadDataForLevel(const char* levelName);
    void SendUiEvent(int32_t id, int32_t sender, int32_t target, int32_t mode,
                     const UiValue& value1 = UiValue::Empty(), const UiValue& value2 = UiValue::Empty());
    void SendUiEvent(int32_t id, int32_t sender, int32_t target, int32_t mode, int32_t i1, int32_t i2,
                     float f1, float f2);

    // --- Object services. ---------------------------------------------------------
    // The live object of the handle (no class test).
    UiObj* GetWndByHandle(UiHandle handle) const;
    // The live window of the handle, or null.
    Wnd* GetWindow(UiHandle handle) const;
    // A new object of the class under the handle (-1 any); Init run when
    // init is set (failing Init removes it again); -1 on failure. A window
    // is given the manager's child release.
    UiHandle CreateUiObj(const char* className, bool init, UiHandle handle);
    // OnRemoveUiObj, then the removal (Shutdown now, freed at the next purge).
    bool RemoveUiObj(UiHandle handle);
    // Adds the window to the root; false when it is not a live window.
    bool ShowWindow(UiHandle handle, bool force = false);
    // Removes a window from its parent.
    bool HideWindow(UiHandle handle, bool force = false);
    bool IsWindowOnScreen(UiHandle handle) const;
    // Removes every child of the root (forced).
    void HideAllWindows();

    // --- Resources. --------------------------------------------------------------
    bool LoadResourceList(const char* fileName);
    UiResourceHandle GetResourceHandleByName(const char* name, int32_t typeMask);
    bool ReferenceResourceHandle(UiResourceHandle handle);
    void ReleaseResourceHandle(UiResourceHandle handle);
    bool IsResourceHandleValid(UiResourceHandle handle) const;
    IUiResource* GetResourceByHandle(UiResourceHandle handle) const;
    std::u16string GetStringByHandle(UiResourceHandle handle) const;
    std::u16string GetStringByName(const char* name);
    rend::Texture* GetTextureByHandle(UiResourceHandle handle) const;
    void* GetWndFrameByHandle(UiResourceHandle handle) const;
    UiCursorImage* GetCursorByHandle(UiResourceHandle handle) const;
    UiHandle GetPrototypeByName(const char* name);
    uint32_t GetColorByName(const char* name);
    UiResourceHandle LoadTexture(const char* name, const char* fileName, const UiRect& uv, bool wrapHorz,
                                 bool wrapVert, bool dontSpew);
    void UnloadTexture(UiResourceHandle handle, bool force);
    bool SetLanguage(const char* name);
    const char* GetLanguage() const { return m_language.c_str(); }
    void ReloadResources(uint32_t typeMask, const char* unloadGroup, const char* loadGroup);

    // --- Access. ------------------------------------------------------------------
    bool IsInitialised() const { return m_initialised; }
    bool InShutdown() const { return m_inShutdown; }
    UiHandleTable* Objects() const { return m_objects; }
    UiEventDispatcher* Events() const { return m_events; }
    UiResourceManager* Resources() const { return m_resources; }
    UiDrawer* Drawer() const { return m_drawer; }
    UiCallbackRegistry& Callbacks() { return m_callbacks; }
    const UiCallbackRegistry& Callbacks() const { return m_callbacks; }
    ScriptDict& UiTable() { return m_uiTable; }
    float Aspect() const { return m_aspect; }
    UiHandle FocusWnd() const { return m_focusWnd; }
    void SetFocusWndHandle(UiHandle h) { m_focusWnd = h; }
    UiResourceHandle DefaultCursor() const { return m_defaultCursor; }
    UiResourceHandle CurrentCursor() const { return m_currentCursor; }
    void SetCurrentCursor(UiResourceHandle h) { m_currentCursor = h; }
    bool DeviceCursorEnabled() const { return m_deviceCursorEnabled; }
    void SetDeviceCursorEnabled(bool e) { m_deviceCursorEnabled = e; }
    bool FirstLevelPending() const { return m_firstLevelLatch; }

    // How a window's children are destroyed: through RemoveUiObj.
    static void ReleaseChildWindow(Wnd* child);

private:
    bool CreateRootWindow();
    // UI:name(...) when the table has that function; false otherwise.
    bool CallUi(const char* name);
    // Removes every window but the root, freed at once.
    void RemoveAllWindowsButRoot();
    void ReleaseCursors();

    bool m_initialised = false;
    int32_t m_busListenerId = -1;
    UiHandleTable* m_objects = nullptr;
    UiHandle m_focusWnd = kUiHandleNone;
    UiHandle m_captureWnd = kUiHandleNone;
    UiHandle m_hoverWnd = kUiHandleNone;
    UiHandle m_openComboWnd = kUiHandleNone;
    UiDrawer* m_drawer = nullptr;
    UiEventDispatcher* m_events = nullptr;
    UiResourceManager* m_resources = nullptr;
    float m_clickTimer = 0.0f;
    int32_t m_clickButton = 0;
    UiHandle m_clickWnd = kUiHandleNone;
    bool m_clickPending = false;
    float m_mouseX = 0.0f, m_mouseY = 0.0f;
    UiResourceHandle m_defaultCursor = kUiResourceNone;
    UiResourceHandle m_currentCursor = kUiResourceNone;
    bool m_cursorEnabled = true;
    bool m_deviceCursorEnabled = true;
    UiCallbackRegistry m_callbacks;
    std::vector<UiStateRecord>* m_uiStates = nullptr;
    float m_aspect = 0.75f;
    UiHandle m_tooltipWnd = kUiHandleNone;
    float m_tooltipTimer = 0.0f;
    bool m_tooltipShown = false;
    ScriptDict m_uiTable;
    struct PadState {
        int32_t sticks[4] = {0, 0, 0, 0};
        bool pressed[4] = {false, false, false, false};
    } m_pads[2];
    bool m_inShutdown = false;
    EngineArray<UiHandle> m_msgBoxes;
    std::vector<SavedMsgBox>* m_savedMsgBoxes = nullptr;
    std::map<std::string, UiSound*> m_globalSounds;
    std::string m_language;
    bool m_firstLevelLatch = true;
    UiManagerBusListener m_busListener{this};
};

extern UiManager* g_uiManager;

// Registers the class records of the UI core that are not registered yet
// (UiObj, WStr, Wnd, UiManager, WndLayer), parents first. Init runs it so
// that windows are recognised by class; the UI script class registration
// may run it as well.
void RegisterUiCoreClassInfos();

}  // namespace vk2
