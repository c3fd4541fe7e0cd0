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

#include <bitset>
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
#include "ui/input/ui_click_detector.h"
#include "ui/input/ui_pad_input.h"
#include "ui/manager/ui_resources.h"
#include "ui/objects/ui_handle_table.h"
#include "ui/objects/ui_interface.h"
#include "ui/states/ui_state_records.h"

namespace vk2 {

class Cursor;
class UiClassRegistry;
class UiObj;
class UiSound;
class Wnd;

// A message box closed by SaveUiStates, opened again by RestoreUiStates.
struct SavedMsgBox {
    std::u16string caption;
    std::u16string message;
    int32_t style = 0;
};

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
    // Closes the message boxes, keeping their texts and styles.
    virtual void SaveUiStates();
    // Delivers event 9, whose handling opens the saved boxes again.
    virtual void RestoreUiStates();
    virtual bool PreviewUiEvent(int32_t, int32_t, int32_t, int32_t, const UiValue&, const UiValue&) {
        return false;
    }
    // Hides an on-screen window, then unsubscribes the object from all events.
    virtual void OnRemoveUiObj(UiHandle handle);
    // The bus listener joins the bus and the UI's engine messages.
    virtual void SubscribeOnEngineEvents();
    virtual void UnsubscribeFromEngineEvents();
    // The manager (-2) subscribes to events 6, 7, 1, 0, 26 and 9.
    virtual void SubscribeOwnEvents();
    virtual void UnsubscribeOwnEvents();
    // Both move the focus to the root (its default child); a hidden window
    // also gives up the capture, hover, pending click, open combo, tooltip
    // and its place among the message boxes.
    virtual void OnWindowHidden(UiHandle handle);
    virtual void OnWindowShown(UiHandle handle);
    virtual void RegisterGlobalObjects();
    virtual void UnregisterGlobalObjects();
    // The bus listener's message handler.
    virtual void OnEngineMessage(const BusMessage& message);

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
    bool ShowWindow(UiHandle handle, bool force);
    // Removes a window from its parent.
    bool HideWindow(UiHandle handle, bool force);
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
    Cursor* GetCursorByHandle(UiResourceHandle handle) const;
    UiHandle GetPrototypeByName(const char* name);
    uint32_t GetColorByName(const char* name);
    UiResourceHandle LoadTexture(const char* name, const char* fileName, const UiRect& uv, bool wrapHorz,
                                 bool wrapVert, bool dontSpew);
    void UnloadTexture(UiResourceHandle handle, bool force);
    bool SetLanguage(const char* name);
    const char* GetLanguage() const { return m_language.c_str(); }
    void ReloadResources(uint32_t typeMask, const char* unloadGroup, const char* loadGroup);

    // --- Input routing. ---------------------------------------------------------
    // -1 focuses the root; else a live window on screen, passed on to
    // default children under 0x20, refused with 0x4.
    bool SetKeyboardFocus(UiHandle handle);
    // The previous capture; refused (no change) for a hidden window or one
    // that ignores the mouse.
    UiHandle CaptureMouse(UiHandle handle);
    UiHandle GetMouseCapture() const { return m_captureWnd; }
    UiHandle HoverWnd() const { return m_hoverWnd; }
    UiHandle OpenComboWnd() const { return m_openComboWnd; }
    float GetMouseX() const { return m_mouseX; }
    float GetMouseY() const { return m_mouseY; }
    // The topmost window holding the point, searched from start; with
    // skipIgnoring a window of style 0x2 is never the answer.
    Wnd* FindWindowUnderMouse(Wnd* start, float x, float y, bool skipIgnoring) const;
    void SetDefaultCursor(const char* name);
    void EnableCursor(bool enabled) { m_cursorEnabled = enabled; }
    bool IsCursorEnabled() const { return m_cursorEnabled; }
    bool OnKey(int32_t key, bool down);
    // A typed character (message 115) from the focus window up.
    bool OnTextInput(int32_t codePoint);
    bool OnJoystickKey(int32_t key, bool down);
    bool OnJoystickMove(const float axes[8], int32_t hat, int32_t pad, int32_t deviceKind);
    bool OnMouseButton(int32_t button, bool down);
    bool OnMouseMove(float dx, float dy);
    bool OnMouseWheel(int32_t notches);
    // A click to the window of the handle (direct) or under the mouse.
    bool DeliverClick(UiHandle handle, int32_t button, bool isDouble, bool direct);
    void TrackHover();
    void SetTooltipWindow(UiHandle handle);
    UiHandle GetTooltipWndHandle() const { return m_tooltipWnd; }
    bool TooltipShown() const { return m_tooltipShown; }
    const UiClickDetector& Clicks() const { return m_click; }
    void SubscribeOnEngineEvent(int32_t messageId);

    // --- Message boxes, states and global sounds. ------------------------------------
    // A box made from the prototype UI.msgBoxProto (else "MsgBox"), shown;
    // -1 and no object left behind on any failure.
    UiHandle MessageBox(const char16_t* caption, const char16_t* message, int32_t style);
    const EngineArray<UiHandle>& MessageBoxes() const { return m_msgBoxes; }
    UiStateRecords& UiStates() { return m_uiStates; }
    UiSound* CreateGlobalSound(const char* name);
    UiSound* GetGlobalSound(const char* name) const;
    void PlayGlobalSound(const char* name, bool looped, bool allowInterruptPrevious);
    void StopGlobalSound(const char* name);
    void StopAllGlobalSounds();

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

    template <typename Call>
    bool Bubble(Wnd* start, Call call);
    Wnd* MouseTarget() const;
    void ChangeFocus(UiHandle handle);
    void MouseIn(Wnd* w);
    void MouseOut(Wnd* w);
    void PostClick(const UiClick& click);
    void PollPads();
    void HideTooltip();
    void ShowTooltip();
    void UpdateTooltip(float dt);
    // Pads, hover and clicks (level 3), the tooltip timer (level 2).
    void UpdateInput(float dt);
    void CloseComboList(Wnd* combo);
    // Chooses the cursor of the window under the mouse (or the default one)
    // into currentCursor and hands a changed one to the render device.
    void UpdateCursor(float dt);
    // The cursor's current frame and hot spot to the render device.
    void HandCursorToDevice(const Cursor& cursor);
    void ReopenMessageBoxes();
    void DestroyGlobalSounds();
    void RebindGlobalSounds();
    bool LoadUiStates();
    // Whether a press or release of an engine message passes the input hold
    // (kind 0 keys, 1 mouse buttons, 2 pad keys): a press made while held is
    // kept back with its release, even when the hold ends before it; the
    // release of a press that reached the interface reaches it as well.
    bool PassesHold(int kind, int32_t code, bool down, bool held);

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
    UiClickDetector m_click;
    static constexpr int kHeldCodes = 512;
    std::bitset<kHeldCodes> m_keptBack[3];  // presses the hold kept back, by kind
    float m_mouseX = 0.0f, m_mouseY = 0.0f;
    UiResourceHandle m_defaultCursor = kUiResourceNone;
    UiResourceHandle m_currentCursor = kUiResourceNone;
    bool m_cursorEnabled = true;
    bool m_deviceCursorEnabled = true;
    int32_t m_shownCursorFrame = -1;  // the frame last handed to the device
    UiCallbackRegistry m_callbacks;
    UiStateRecords m_uiStates;
    float m_aspect = 0.75f;
    UiHandle m_tooltipWnd = kUiHandleNone;
    float m_tooltipTimer = 0.0f;
    bool m_tooltipShown = false;
    ScriptDict m_uiTable;
    UiPadState m_pads[2];
    bool m_inShutdown = false;
    EngineArray<UiHandle> m_msgBoxes;
    std::vector<SavedMsgBox> m_savedMsgBoxes;
    std::map<std::string, UiSound*> m_globalSounds;
    std::string m_language;
    bool m_firstLevelLatch = true;
    UiManagerBusListener m_busListener{this};
};

extern UiManager* g_uiManager;

// While the hook answers true (the application sets it at start-up: a
// slideshow or a video holds the screen), the keys, buttons, wheel and
// typed text of the engine do not reach the interface under it. A press
// kept back keeps its release back too, after the hold as well; the release
// of a press that reached the interface before the hold still reaches it.
void SetUiInputHoldHook(bool (*held)());

}  // namespace vk2
