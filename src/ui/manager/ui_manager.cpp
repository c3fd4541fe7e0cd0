/*
 * Runs the script-driven UI from start-up to shutdown: it owns the handle table, event dispatcher,
 * resource manager and drawer, and calls methods of the script table "UI" at fixed points. Init
 * builds these parts in dependency order and Shutdown takes them down. Each frame, Update or
 * UiUpdate purges removed objects, reads input and delivers events, and Render draws the window
 * tree from the root, handle 0. Windows are addressed by handle and looked up again at each use,
 * since scripts may remove them at any time. The ui_enableStatus variable decides how much of this
 * runs.
 */
#include "ui/manager/ui_manager.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "core/console/cvar_table.h"
#include "core/files/file_server.h"
#include "core/kernel/logger.h"
#include "core/registry/global_objects.h"
#include "render/commands/render_commands.h"
#include "render/device/render_device.h"
#include "render/texture/texture_ref.h"
#include "script/script_server.h"
#include "ui/locale/vk2_locale.h"
#include "ui/locale/wstr.h"
#include "ui/manager/ui_script_tables.h"
#include "ui/natives/ui_global_natives.h"
#include "ui/natives/ui_script_classes.h"
#include "ui/natives/wnd_natives.h"
#include "ui/services/ui_widget_services.h"
#include "ui/objects/ui_class_registry.h"
#include "ui/window/wnd.h"

namespace vk2 {

UiManager* g_uiManager = nullptr;

namespace {
vk2Unk* CreateUiManagerInstance() { return UiManager::Create(); }
}  // namespace

ClassInfo UiManager::s_classInfo("UiManager", sizeof(UiManager), CreateUiManagerInstance, DestroyClassInstance,
                                 &vk2Unk::s_classInfo, kUiManagerMethods);

namespace {

// Both factories are read during Init, so they must be set before it. Without one, the matching
// pointer may stay null, which is why its uses are guarded.
UiResourceManagerFactory g_resourceFactory = nullptr;
UiDrawerFactory g_drawerFactory = nullptr;

// The levels build on each other: 0 stops updates and events, 1 runs input and event delivery, 2
// adds the new-frame event and the script's Update, 3 adds Render and NeedInput.
int32_t EnableStatus() { return cvars::ui_enableStatus.GetInt(); }

// The level file's base name: lower case, without folders and extension.
std::string LevelBaseName(const char* path) {
    std::string s(path ? path : "");
    for (char& c : s) {
        if (c == '/') c = '\\';
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    // Example: "Maps/City/Night.v2.LVL" is now "maps\city\night.v2.lvl". Cutting through the last
    // backslash leaves "night.v2.lvl", and cutting from the last dot gives "night.v2".
    const size_t slash = s.rfind('\\');
    if (slash != std::string::npos) s.erase(0, slash + 1);
    const size_t dot = s.rfind('.');
    if (dot != std::string::npos) s.erase(dot);
    return s;
}

}  // namespace

void SetUiResourceManagerFactory(UiResourceManagerFactory factory) { g_resourceFactory = factory; }
UiResourceManagerFactory GetUiResourceManagerFactory() { return g_resourceFactory; }
void SetUiDrawerFactory(UiDrawerFactory factory) { g_drawerFactory = factory; }
UiDrawerFactory GetUiDrawerFactory() { return g_drawerFactory; }

void RegisterUiCoreClassInfos() {
    RegisterUiScriptClasses();
    // A negative classIndex marks a class not registered yet, so a repeated call does not register
    // WStr twice.
    if (WStr::s_classInfo.classIndex < 0) RegisterClassInfo(WStr::s_classInfo);
}

void UiManagerBusListener::OnMessage(const BusMessage& message) { m_owner->OnEngineMessage(message); }

UiManager* UiManager::Create() { return new UiManager(); }

UiManager::UiManager() { SetClassInfo(&s_classInfo); }

UiManager::~UiManager() {
    // Comes first because Shutdown still calls into m_uiTable. It returns at once when Init never
    // ran or Shutdown was already called.
    Shutdown();
    m_language.clear();
    m_globalSounds.clear();
    m_msgBoxes.Release();
    m_uiTable.Release();
    m_callbacks.Clear();
}

void* UiManager::QueryInterface(int32_t id) {
    if (id == IUiEventReceiver::kInterfaceId) return static_cast<IUiEventReceiver*>(this);
    return IUiInterface::QueryInterface(id);
}


// True means that the table has the method and it was called; whether the script ran without error
// is not reported.
bool UiManager::CallUi(const char* name) {
    if (!m_uiTable.IsValid()) return false;
    ScriptDict call(m_uiTable);
    if (!call.BeginMethodCall(name)) return false;
    call.Call();
    return true;
}

// ---------------------------------------------------------------------------
// Life cycle

bool UiManager::Init(int32_t numObjIds, int32_t numEvents, UiClassRegistry* classRegistry,
                     UiResourceManager* resourceManager) {
    if (m_initialised) {
        // What was handed in is owned, whether used or not.
        delete classRegistry;
        // Passing the manager already in use must not delete it, hence the comparison.
        if (resourceManager && resourceManager != m_resources) delete resourceManager;
        return true;
    }
    RegisterUiCoreClassInfos();
    const float w = cvars::r_width.GetFloat(), h = cvars::r_height.GetFloat();
    // The aspect is height over width: 1280 x 960 gives 0.75. A zero width keeps the earlier
    // value.
    if (w != 0.0f) m_aspect = h / w;

    // The drawer is made before the global objects are registered, because a null drawer is left
    // out there. Both steps precede the base script, so its code can already find the objects.
    m_drawer = g_drawerFactory ? g_drawerFactory() : nullptr;
    RegisterGlobalObjects();

    // The UI cannot be built from a base script that does not load or run:
    // say which file and why, and build what can be built without it. A
    // data set without the file has no script UI, as before.
    const char* basePath = cvars::ui_pathToUiBase.GetString();
    const bool baseRan = g_scriptServer.ExecFile(basePath) || !FileServer::FileExists(basePath);
    if (!baseRan)
        VK2_ERROR("UiManager::Init(): UI base script '%s' failed: %s", basePath ? basePath : "",
                  g_scriptServer.GetLastError());
    ScriptDict::GetGlobalTable(m_uiTable, "UI");
    RegisterUiGlobalNatives(g_scriptServer);

    // -1 asks for the script's own number, so this has to follow the base script. The result is
    // raised to at least 32: a table value of 10 still gives 32.
    if (numEvents == -1) numEvents = m_uiTable.GetIntDefault("NUM_EVENTS", 32);
    numEvents = std::max(numEvents, 32);
    m_events = new UiEventDispatcher();
    m_events->SetManagerReceiver(this);
    m_events->SetCallbackRegistry(&m_callbacks);
    // A failed base script makes the final result false but does not stop the building.
    bool result = m_events->Init(numEvents) && baseRan;

    if (numObjIds == -1) numObjIds = m_uiTable.GetIntDefault("NUM_OBJ_IDS", 2);
    // At least two ids are reserved: 0 is the root window and 1 is the window that Shutdown hides
    // by number.
    numObjIds = std::max(numObjIds, 2);
    if (numObjIds > kMaxObjIds) {
        VK2_ERROR("UiManager::Init(): %d reserved object ids asked for, at most %d kept", numObjIds, kMaxObjIds);
        numObjIds = kMaxObjIds;
    }
    m_objects = new UiHandleTable(numObjIds, classRegistry);
    m_events->SetHandleTable(m_objects);

    // A manager passed in wins over the factory.
    m_resources = resourceManager ? resourceManager : (g_resourceFactory ? g_resourceFactory() : nullptr);
    if (m_resources) m_resources->Init();

    // The &= operator evaluates its right side even when result is already false, so one failed
    // list does not keep the later ones from loading.
    result &= LoadResourceList(cvars::ui_pathToSysUiResources.GetString());
    result &= LoadResourceList(cvars::ui_pathToUiResources.GetString());
    result &= LoadResourcesByGroup("BASE");

    if (m_drawer) m_drawer->CreateDeviceObjects();
    SubscribeOwnEvents();
    RegisterUserScriptCallbackInfo();

    result &= CreateRootWindow();
    result &= SetLanguage(Vk2Locale::GetLanguage());
    result &= LoadResourcesByGroup("APP_START");

    if (m_uiTable.IsValid()) {
        ScriptDict call(m_uiTable);
        if (call.BeginMethodCall("RegisterUserScriptCallbackInfo")) call.Call();
    }
    result &= LoadUiStates();
    SubscribeOnEngineEvents();

    m_defaultCursor = GetResourceHandleByName("default", kResCursor);
    CallUi("Init");
    // Set even when result is false, so that Shutdown will still tear down what was built.
    m_initialised = true;
    return result;
}

bool UiManager::CreateRootWindow() {
    if (GetWindow(0)) return true;
    if (!m_objects) return false;
    const UiHandle h = m_objects->Create(0, "Wnd");
    Wnd* root = GetWindow(h);
    // The rest of the code finds the root by handle 0, so any other handle counts as failure.
    if (h != 0 || !root) return false;
    if (!root->Init()) return false;
    root->SetName("Root");
    // The root spans the whole virtual screen, 1024 x 768, whatever the real resolution is.
    root->SetRect(UiRect{0.0f, 0.0f, 1024.0f, 768.0f});
    root->SetStyle(kWndNoLayers | kWndNoFocus | kWndFocusToChild);
    BindWindowScriptTable(root, "Root", "");
    return root->GetScriptTable()->IsValid();
}

void UiManager::RegisterUserScriptCallbackInfo() { m_callbacks.RegisterUserScriptCallbackInfo(); }

void UiManager::Shutdown() {
    if (!m_initialised) return;
    m_inShutdown = true;
    // The script's Shutdown runs first, while windows, events and resources still exist for it to
    // use.
    CallUi("Shutdown");
    DestroyGlobalSounds();
    // These handles are dropped before the windows go, so nothing looks up a removed window
    // through them.
    m_focusWnd = m_captureWnd = m_hoverWnd = m_openComboWnd = kUiHandleNone;
    m_msgBoxes.Clear();
    m_savedMsgBoxes.clear();
    if (GetWindow(1)) HideWindow(1, true);
    m_tooltipWnd = kUiHandleNone;
    m_tooltipTimer = 0.0f;
    m_tooltipShown = false;
    // Objects are removed while the dispatcher, drawer and resource manager still exist.
    if (m_objects) m_objects->RemoveAll();
    m_click.Clear();
    UnsubscribeOwnEvents();
    UnsubscribeFromEngineEvents();
    ReleaseCursors();
    delete m_drawer;
    m_drawer = nullptr;
    if (m_resources) m_resources->Shutdown();
    delete m_resources;
    m_resources = nullptr;
    // The dispatcher was given a pointer to the handle table in Init, so it is deleted before the
    // table.
    delete m_events;
    m_events = nullptr;
    delete m_objects;
    m_objects = nullptr;
    m_uiStates.Clear();
    UnregisterGlobalObjects();
    m_callbacks.Clear();
    m_initialised = false;
    m_inShutdown = false;
}

void UiManager::RegisterGlobalObjects() {
    RegisterGlobalObject("UiManager", this);
    if (m_drawer) RegisterGlobalObject("UiDrawer", static_cast<vk2Unk*>(m_drawer));
}

void UiManager::UnregisterGlobalObjects() {
    UnregisterGlobalObject("UiManager");
    UnregisterGlobalObject("UiDrawer");
}

// ---------------------------------------------------------------------------
// Per frame

void UiManager::DeliverEvents() {
    if (EnableStatus() != 0 && m_events) m_events->SwapQueues();
}

void UiManager::UiUpdate(float dt) {
    // Delivers the events here if this frame's delivery has not been opened yet. Unlike Update,
    // this path passes a game time of 0, does not limit dt and does not call the script's Update.
    if (m_events && !m_events->IsThisFrameWindowOpen()) DeliverEvents();
    UpdateInternal(dt, 0.0f);
}

void UiManager::Update(float dt, float gameDt) {
    // A step of more than one second, such as after a long load, counts as no time: 1.5 becomes 0,
    // while 1.0 stays. The game time is passed on unchanged.
    if (dt > 1.0f) dt = 0.0f;
    UpdateInternal(dt, gameDt);
    if (EnableStatus() >= 2 && m_uiTable.IsValid()) {
        ScriptDict call(m_uiTable);
        if (call.BeginMethodCall("Update")) {
            call.PushFloat(dt);
            call.PushFloat(gameDt);
            call.Call();
        }
    }
}

void UiManager::UpdateInternal(float dt, float gameDt) {
    const int32_t status = EnableStatus();
    if (status == 0 || !m_objects || !m_events) return;
    // Purging first means that input and events do not meet objects whose removal was scheduled
    // earlier.
    m_objects->Purge();
    UpdateInput(dt);
    m_events->DeliverThisFrame();
    if (status >= 2 && m_events->NumEvents() > 5) {
        UiValue v1, v2;
        v1.SetFloat(dt);
        v2.SetFloat(gameDt);
        // Posted for immediate delivery once the frame's queued events are out; the two values
        // carry the frame time and the game time.
        m_events->PostEvent(kUiEventNewFrame, -1, -1, kDeliverImmediate, v1, v2);
    }
}

void UiManager::Render(float dt) {
    if (EnableStatus() < 3) return;
    UpdateCursor(dt);
    if (m_drawer) m_drawer->SetDrawing(true);
    // Paired with the pop at the end; an early return between the two would leave the blend mode
    // pushed.
    rend::CmdPushBlendMode(2);
    if (Wnd* root = GetWindow(0)) {
        const UiRect r = root->GetRect();
        WndDrawContext c;
        // The root's own rectangle is both the drawing area and the first clip area.
        c.x = r.x, c.y = r.y, c.width = r.w, c.height = r.h;
        c.clipX = r.x, c.clipY = r.y, c.clipWidth = r.w, c.clipHeight = r.h;
        root->Draw(c);
    }
    if (m_drawer) {
        // What a script's drawing left pushed or masked ends with the frame.
        m_drawer->CloseScriptState();
        // The sprite cursor, when the device does not show the cursor.
        Cursor* cursor = m_deviceCursorEnabled || !m_cursorEnabled ? nullptr : GetCursorByHandle(m_currentCursor);
        // Drawn after the window tree, so it lies on top. The hot spot is subtracted to put it
        // under the mouse: mouse x 100 with spot x 4 draws from x 96.
        if (cursor)
            m_drawer->DrawClippedRect(UiRect{m_mouseX - cursor->GetSpotX(), m_mouseY - cursor->GetSpotY(),
                                             cursor->GetWidth(), cursor->GetHeight()},
                                      UiRect{0.0f, 0.0f, 1024.0f, 768.0f}, cursor->GetTexture(), 0xFFFFFFFFu, 0.0f,
                                      0.0f, 1.0f, 1.0f);
        m_drawer->EndUiDrawing();
    }
    rend::CmdPopBlendMode();
}

bool UiManager::NeedInput() {
    if (EnableStatus() < 3 || !m_uiTable.IsValid()) return false;
    ScriptDict call(m_uiTable);
    if (!call.BeginMethodCall("NeedInput")) return false;
    bool answer = true;
    // A method that exists but yields no boolean counts as needing input, while a missing method
    // or table counts as not needing it.
    if (!call.CallGetBool(answer)) return true;
    return answer;
}

void UiManager::LoadDataForLevel(const char* levelName) {
    if (m_firstLevelLatch && LevelBaseName(levelName) != "mainmenu") {
        // The latch is cleared only by a successful load, so after a failure the next level that
        // is not the main menu tries again. The script call below runs for each level, the main
        // menu included.
        if (LoadResourcesByGroup("FIRST_LEVEL")) m_firstLevelLatch = false;
    }
    if (m_uiTable.IsValid()) {
        ScriptDict call(m_uiTable);
        if (call.BeginMethodCall("LoadDataForLevel")) {
            call.PushString(levelName ? levelName : "");
            call.Call();
        }
    }
}

void UiManager::SendUiEvent(int32_t id, int32_t sender, int32_t target, int32_t mode, const UiValue& value1,
                            const UiValue& value2) {
    if (EnableStatus() == 0 || !m_events) return;
    // The preview sees every event that gets this far, negative ids included. An event it claims
    // by returning true, or one with a negative id, is not posted.
    if (PreviewUiEvent(id, sender, target, mode, value1, value2) || id < 0) return;
    m_events->PostEvent(id, sender, target, mode, value1, value2);
}

// Packs the two integers into the first value and the two floats into the second, then takes the
// same route as the other overload.
void UiManager::SendUiEvent(int32_t id, int32_t sender, int32_t target, int32_t mode, int32_t i1, int32_t i2,
                            float f1, float f2) {
    UiValue v1, v2;
    v1.SetPointI(i1, i2);
    v2.SetPointF(f1, f2);
    SendUiEvent(id, sender, target, mode, v1, v2);
}

void UiManager::OnResetDevice() {
    if (m_drawer) m_drawer->UpdateScreenMapping();
    const float w = cvars::r_width.GetFloat(), h = cvars::r_height.GetFloat();
    const float ratio = w != 0.0f ? h / w : m_aspect;
    // From 1280 x 960 (0.75) to 1920 x 1080 (0.5625) the difference is 0.1875, so the listed
    // resource kinds are reloaded. From 1024 x 768 to 1280 x 960 the ratio stays 0.75, and the
    // windows are just notified.
    if (std::fabs(ratio - m_aspect) > 0.001f) {
        ReloadResources(kResFrame | kResObj | kResScript | kResPrototype | kResEffect, "", "");
        m_aspect = ratio;
    } else if (m_objects) {
        // Handles are gathered first because a callback may create or remove windows and so change
        // the list being walked. Each one is looked up again before use.
        std::vector<UiHandle> windows;
        for (int32_t s = m_objects->UsedHead(); s >= 0; s = m_objects->Slot(s).next) {
            UiObj* o = m_objects->Slot(s).object;
            if (o && o->IsAlive() && o->IsKindOf(Wnd::s_classInfo)) windows.push_back(o->GetUiHandle());
        }
        for (UiHandle handle : windows) {
            Wnd* wnd = GetWindow(handle);
            // A script callback that reports success replaces the window's built-in handling.
            if (wnd && !wnd->CallScript(kCbOnResetDevice, nullptr)) wnd->OnResetDevice();
        }
    }
    if (m_deviceCursorEnabled)
        if (Cursor* cursor = GetCursorByHandle(m_currentCursor)) HandCursorToDevice(*cursor);
}

// ---------------------------------------------------------------------------
// Objects

UiObj* UiManager::GetWndByHandle(UiHandle handle) const { return m_objects ? m_objects->GetLive(handle) : nullptr; }

Wnd* UiManager::GetWindow(UiHandle handle) const {
    // A live object that is not a window gives null too, so callers need just one test.
    UiObj* o = GetWndByHandle(handle);
    return (o && o->IsKindOf(Wnd::s_classInfo)) ? static_cast<Wnd*>(o) : nullptr;
}

UiHandle UiManager::CreateUiObj(const char* className, bool init, UiHandle handle) {
    if (!m_objects) return kUiHandleNone;
    const UiHandle h = m_objects->Create(handle, className);
    UiObj* object = m_objects->GetLive(h);
    if (!object) return kUiHandleNone;
    if (init) object->Init();
    // Looked up again because Init may have removed the object; the pointer from before the call
    // is not used any more. The result of Init itself is not checked.
    return GetWndByHandle(h) ? h : kUiHandleNone;
}

void UiManager::OnRemoveUiObj(UiHandle handle) {
    if (Wnd* w = GetWindow(handle))
        if (w->IsOnScreen()) HideWindow(handle, false);
    if (m_events) m_events->UnsubscribeAll(handle);
}

bool UiManager::RemoveUiObj(UiHandle handle) {
    if (handle == kUiHandleNone || !m_objects) return false;
    UiObj* object = m_objects->GetLive(handle);
    if (!object) return false;
    // Hiding and unsubscribing go before the removal is scheduled, because GetWindow finds live
    // objects only. The object itself is released by a later Purge, so pointers held further up
    // the call stack outlast this call.
    OnRemoveUiObj(handle);
    m_objects->ScheduleRemoval(object);
    return true;
}

void UiManager::ReleaseChildWindow(Wnd* child) {
    if (!child) return;
    UiManager* m = g_uiManager;
    // A child found in the handle table belongs to it and must go through RemoveUiObj; one already
    // scheduled for removal is left to Purge. Comparing the pointers also catches a child without
    // a handle of its own in the table, which is deleted directly.
    if (m && m->m_objects && m->m_objects->Get(child->GetUiHandle()) == child) {
        if (child->IsAlive()) m->RemoveUiObj(child->GetUiHandle());
        return;
    }
    delete child;
}

bool UiManager::ShowWindow(UiHandle handle, bool force) {
    Wnd* w = GetWindow(handle);
    Wnd* root = GetWindow(0);
    // The root cannot be shown, as it would become its own child.
    if (!w || !root || w == root) return false;
    return root->AddChild(w, force, true);
}

bool UiManager::HideWindow(UiHandle handle, bool force) {
    Wnd* w = GetWindow(handle);
    if (!w) return false;
    // A window that is already off screen counts as hidden; false is left for an unknown handle or
    // a refused removal.
    if (!w->IsOnScreen() || !w->GetParent()) return true;
    return w->GetParent()->RemoveChild(w, force);
}

bool UiManager::IsWindowOnScreen(UiHandle handle) const {
    Wnd* w = GetWindow(handle);
    return w && w->IsOnScreen();
}

void UiManager::HideAllWindows() {
    if (Wnd* root = GetWindow(0)) root->RemoveAllChildren(false);
}

void UiManager::RemoveAllWindowsButRoot() {
    if (!m_objects) return;
    const bool wasInShutdown = m_inShutdown;
    // Marks the removal as a shutdown for code that tests the flag. The old value is put back at
    // the end, so a call made during a real shutdown does not clear it.
    m_inShutdown = true;
    std::vector<UiHandle> windows;
    for (int32_t s = m_objects->UsedHead(); s >= 0; s = m_objects->Slot(s).next) {
        UiObj* o = m_objects->Slot(s).object;
        if (o && o->IsAlive() && o->GetUiHandle() != 0 && o->IsKindOf(Wnd::s_classInfo))
            windows.push_back(o->GetUiHandle());
    }
    // Removing one window may take others with it; RemoveUiObj simply returns false for a handle
    // that is no longer live.
    for (UiHandle h : windows) RemoveUiObj(h);
    // Purges now instead of at the next update, so the removed windows are gone before the flag is
    // restored.
    m_objects->Purge();
    m_inShutdown = wasInShutdown;
}

}  // namespace vk2
