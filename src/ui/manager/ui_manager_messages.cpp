// The UI manager on the message bus (engine messages become window input and
// UI events) and as a subscriber of its own UI events; message boxes, UI
// state records and global sounds.
#include <bit>
#include <cmath>

#include "app/input/impulse_manager.h"
#include "core/console/cvar_table.h"
#include "core/kernel/logger.h"
#include "core/kernel/message_bus.h"
#include "ui/input/ui_engine_names.h"
#include "ui/locale/vk2_locale.h"
#include "ui/manager/ui_manager.h"
#include "ui/manager/ui_script_tables.h"
#include "ui/services/ui_widget_services.h"
#include "ui/services/ui_widget_windows.h"
#include "ui/window/wnd.h"

namespace vk2 {

namespace {

int32_t EnableStatus() { return cvars::ui_enableStatus.GetInt(); }

// While this hook is null, input counts as not held.
bool (*g_inputHeld)() = nullptr;

}  // namespace

void SetUiInputHoldHook(bool (*held)()) { g_inputHeld = held; }

// The listener is registered first because each subscription needs its id. An id of -1 means no
// listener, and the other bus methods test for it and do nothing. Call this only while no listener
// is registered, since the new id overwrites the stored one. The script side is notified last,
// once the whole id list is subscribed.
void UiManager::SubscribeOnEngineEvents() {
    MessageBus* bus = GetMessageBus();
    if (!bus) return;
    m_busListenerId = bus->AddListener(&m_busListener);
    if (m_busListenerId == -1) return;
    for (int32_t id : kUiEngineMessageIds) bus->Subscribe(m_busListenerId, id);
    CallUi("SubscribeOnEngineEvents");
}

void UiManager::UnsubscribeFromEngineEvents() {
    if (m_busListenerId == -1) return;
    if (MessageBus* bus = GetMessageBus()) bus->RemoveListener(m_busListenerId);
    // The id is reset even when the bus is already gone, so later calls return early instead of
    // using a dead listener.
    m_busListenerId = -1;
}

void UiManager::SubscribeOnEngineEvent(int32_t messageId) {
    if (m_busListenerId == -1) return;
    if (MessageBus* bus = GetMessageBus()) bus->Subscribe(m_busListenerId, messageId);
}

void UiManager::SubscribeOwnEvents() {
    if (!m_events) return;
    for (int32_t id : {kUiEventWndShown, kUiEventWndHided, kUiEventSingleClick, kUiEventDoubleClick,
                       kUiEventComboOpen, kUiEventRestoreUiState}) {
        // Ids beyond the event table are skipped, so a smaller table simply gets fewer
        // subscriptions.
        if (id < m_events->NumEvents()) m_events->Subscribe(kUiHandleManager, id);
    }
}

void UiManager::UnsubscribeOwnEvents() {
    if (m_events) m_events->UnsubscribeAll(kUiHandleManager);
}

// Decides whether a press or release may go on, keeping each release consistent with its press. A
// press during a hold is withheld and marked, and its release is then withheld too, even if the
// hold has ended. A press made before the hold lets its release through during the hold, so
// nothing stays stuck down. The kind separates keyboard (0), mouse (1) and joystick (2) codes,
// which may overlap.
bool UiManager::PassesHold(int kind, int32_t code, bool down, bool held) {
    // Codes outside the table cannot be remembered, so they follow the current hold state alone.
    if (code < 0 || code >= kHeldCodes) return !held;
    if (down) {
        m_keptBack[kind][code] = held;
        return !held;
    }
    const bool keptBack = m_keptBack[kind][code];
    // The mark is used up by one release, so it cannot swallow a later one.
    m_keptBack[kind][code] = false;
    return !keptBack;
}

// Gates each message by enable status, control mode and hold. Status 0 drops everything. Keys,
// text, wheel and impulses need status 3. Mouse movement and buttons work in UI mode at any
// nonzero status, and from status 4 in other modes too, except the console.
void UiManager::OnEngineMessage(const BusMessage& m) {
    const int32_t status = EnableStatus();
    if (status == 0) return;
    const uint32_t mode = GetControlMode();
    const bool held = g_inputHeld && g_inputHeld();
    // Only mouse movement uses this flag. Buttons repeat the status and mode tests but leave the
    // hold to PassesHold, which also has to pair releases.
    const bool routed = (status >= 4 || mode == kControlUi) && mode != kControlConsole && !held;
    const int32_t joy = cvars::ui_joy.GetInt();
    auto sendKeyEvent = [&](int32_t eventId) {
        UiValue v1, v2;
        v1.SetUInt(static_cast<uint32_t>(m.a));
        v2.SetInt(0);
        SendUiEvent(eventId, kUiHandleManager, -1, kDeliverImmediate, v1, v2);
    };
    switch (m.id) {
        case 107: OnResetDevice(); break;
        case 109:
        case 110:
            // PassesHold must stay first in the condition. Short-circuiting past it would leave
            // its marks stale when status or mode changes between a press and its release.
            if (PassesHold(0, m.a, m.id == 109, held) && status >= 3 && joy != 1 && mode != kControlConsole) {
                sendKeyEvent(m.id == 109 ? kUiEventKbKeyDown : kUiEventKbKeyUp);
                // The mode was read before the event went out, so a handler that switches modes
                // does not change the routing of this key.
                if (mode == kControlUi) OnKey(m.a, m.id == 109);
            }
            break;
        case 115:
            // Typed text goes where the keys go.
            if (status >= 3 && joy != 1 && mode == kControlUi && !held) OnTextInput(m.a);
            break;
        case 111:
        case 112:
            if (PassesHold(1, m.a, m.id == 111, held) && (status >= 4 || mode == kControlUi) &&
                mode != kControlConsole && m.a >= 0 && m.a <= 2)
                OnMouseButton(m.a, m.id == 111);
            break;
        case 113: {
            // The integer payload carries float bit patterns, so the bits are reinterpreted, not
            // converted: 0x3F800000 becomes 1.0f.
            const float x = std::bit_cast<float>(m.a), y = std::bit_cast<float>(m.b);
            const float dx = x - m_mouseX, dy = y - m_mouseY;
            // The position is tracked even when the move is not routed. If the pointer goes from
            // 100 to 400 during a hold and then to 405, the UI sees a step of 5, not 305.
            m_mouseX = x;
            m_mouseY = y;
            if (routed && (std::fabs(dx) >= 0.001f || std::fabs(dy) >= 0.001f)) OnMouseMove(dx, dy);
            break;
        }
        case 114:
            if (status >= 3 && mode == kControlUi && !held) OnMouseWheel(m.a);
            break;
        case 116:
        case 117:
            // A ui_joy value of 0 shuts out joystick keys, while 1 shuts out the keyboard and
            // typed text. Other values let both through.
            if (PassesHold(2, m.a, m.id == 116, held) && status >= 3 && joy != 0 && mode != kControlConsole) {
                sendKeyEvent(m.id == 116 ? kUiEventJoyKeyDown : kUiEventJoyKeyUp);
                if (mode == kControlUi) OnJoystickKey(m.a, m.id == 116);
            }
            break;
        case 118:
            // Impulses ignore both the hold and the control mode; only the status limits them.
            if (status >= 3) OnDigitalImpulse(m.a, m.b != 0);
            break;
        case 119:
            if (status >= 3) OnAnalogImpulse(m.a, std::bit_cast<float>(m.b));
            break;
        case 120:
            if (m_events && m_events->NumEvents() > 16) {
                UiEvent e;
                e.id = kUiEventMsgBoxRet;
                e.sender = -1;
                e.target = -1;
                e.value1.SetUInt(static_cast<uint32_t>(m.a));
                e.value2.SetUInt(static_cast<uint32_t>(m.b));
                // Posted from inside another broadcast, the compaction waits
                // for that loop to end (the broadcast compacts at its end).
                m_events->Deliver(e);
            }
            break;
        // Repeated messages are cheap, because SetLanguage returns at once when the name is
        // already current.
        case 50051: SetLanguage(Vk2Locale::GetLanguage()); break;
        default: break;
    }
    // This runs after the switch and maps game messages onto script-numbered events. With a script
    // start of 200, the message 5 above the first game id becomes event 205.
    if (m.id >= kUiFirstGameMessage) {
        int start = 0;
        if (m_uiTable.IsValid() && m_uiTable.GetFieldType("EV_GAME_ENGINE_EVENT_START") == kScriptNumber &&
            m_uiTable.GetInt("EV_GAME_ENGINE_EVENT_START", start)) {
            // The sum is made in 64 bits so that a large script start cannot overflow before the
            // range check.
            const int64_t id = int64_t(m.id) - kUiFirstGameMessage + start;
            if (id >= 0 && id <= INT32_MAX)
                SendUiEvent(int32_t(id), -1, -1, kDeliverImmediate, m.a, m.b, 0.0f, 0.0f);
        }
    }
}

// Returns true for events the manager recognises, even when a click is not delivered because the
// status is below 3.
bool UiManager::OnUiEvent(const UiEvent& event) {
    if (EnableStatus() == 0) return false;
    switch (event.id) {
        case kUiEventDoubleClick:
        case kUiEventSingleClick:
            if (EnableStatus() >= 3)
                DeliverClick(event.value1.AsInt(), event.value2.AsInt(), event.id == kUiEventDoubleClick, true);
            return true;
        case kUiEventWndShown: OnWindowShown(event.value1.AsInt()); return true;
        case kUiEventWndHided: OnWindowHidden(event.value1.AsInt()); return true;
        case kUiEventRestoreUiState: ReopenMessageBoxes(); return true;
        // Keeps at most one combo list recorded as open. If A is open and B opens, A is closed and
        // B recorded. A close event from A then changes nothing once B is recorded, because only
        // the recorded combo can clear the field.
        case kUiEventComboOpen: {
            const UiHandle combo = event.sender;
            if (event.value1.AsBool()) {
                if (combo != m_openComboWnd) {
                    if (Wnd* old = GetWindow(m_openComboWnd)) CloseComboList(old);
                    m_openComboWnd = combo;
                }
            } else if (combo == m_openComboWnd) {
                m_openComboWnd = kUiHandleNone;
            }
            return true;
        }
        default: return false;
    }
}

// ---------------------------------------------------------------------------
// Message boxes

UiHandle UiManager::MessageBox(const char16_t* caption, const char16_t* message, int32_t style) {
    if (EnableStatus() == 0 || !m_objects) return kUiHandleNone;
    // The script may name another prototype; a field that is not a string leaves this default in
    // place.
    const char* protoName = "MsgBox";
    if (m_uiTable.IsValid() && m_uiTable.GetFieldType("msgBoxProto") == kScriptString)
        m_uiTable.GetString("msgBoxProto", protoName);
    Wnd* prototype = GetWindow(GetPrototypeByName(protoName));
    if (!prototype) return kUiHandleNone;
    const UiHandle h = m_objects->Create(kUiHandleNone, "MsgBoxWnd");
    UiObj* object = m_objects->GetLive(h);
    if (!object) return kUiHandleNone;
    // Undoes a half-built box: its subscriptions go first, then the object is purged at once. It
    // returns the empty handle so that failing paths can return its result directly.
    auto discard = [&]() {
        if (m_events) m_events->UnsubscribeAll(h);
        m_objects->ScheduleRemoval(object);
        m_objects->Purge();
        return kUiHandleNone;
    };
    // The exact class is checked before the static cast below, which has no check of its own.
    if (!object->Init() || object->GetClassInfo() != &MsgBoxWnd::s_classInfo) return discard();
    auto* box = static_cast<MsgBoxWnd*>(object);
    if (!box->InitFromPrototype(prototype)) return discard();
    char name[32];
    // The name comes from the handle, so handle 42 gives "Obj_42", and it also names the script
    // table binding.
    std::snprintf(name, sizeof name, "Obj_%d", h);
    box->SetName(name);
    BindWindowScriptTable(box, name, "");
    box->Setup(caption ? caption : u"", message ? message : u"", style);
    ShowWindow(h, false);
    // SaveUiStates finds open boxes through this list.
    m_msgBoxes.Push(h);
    return h;
}

// Stores the text and style of open boxes, removes them, then broadcasts the save event. Records
// are appended, so boxes saved earlier and not yet reopened are kept.
void UiManager::SaveUiStates() {
    // The handles are copied so that the loops do not depend on a list that removing boxes may
    // change.
    std::vector<UiHandle> boxes;
    for (UiHandle h : m_msgBoxes) boxes.push_back(h);
    m_savedMsgBoxes.reserve(m_savedMsgBoxes.size() + boxes.size());
    for (UiHandle h : boxes) {
        auto* box = ClassCast<MsgBoxWnd>(GetWindow(h), MsgBoxWnd::s_classInfo);
        if (box) m_savedMsgBoxes.push_back({box->GetCaptionText(), box->GetMessageText(), box->GetMsgBoxStyle()});
    }
    for (UiHandle h : boxes) RemoveUiObj(h);
    if (m_events && m_events->NumEvents() > 8) {
        UiEvent e;
        e.id = kUiEventSaveUiState;
        e.sender = kUiHandleManager;
        e.target = -1;
        m_events->Deliver(e);
    }
}

// Only broadcasts the event. The boxes come back through OnUiEvent, so the manager must be
// subscribed to its own events and the UI enabled.
void UiManager::RestoreUiStates() {
    if (!m_events || m_events->NumEvents() <= 9) return;
    UiEvent e;
    e.id = kUiEventRestoreUiState;
    e.sender = kUiHandleManager;
    e.target = -1;
    m_events->Deliver(e);
}

void UiManager::ReopenMessageBoxes() {
    std::vector<SavedMsgBox> saved;
    // Swapping empties the member before any box is created, so a second restore does not open the
    // same boxes again.
    saved.swap(m_savedMsgBoxes);
    for (const SavedMsgBox& box : saved) MessageBox(box.caption.c_str(), box.message.c_str(), box.style);
}

// ---------------------------------------------------------------------------
// Global sounds

UiSound* UiManager::CreateGlobalSound(const char* name) {
    if (!name || !*name) return nullptr;
    // One name maps to one shared object. The map owns it until DestroyGlobalSounds deletes it.
    if (UiSound* s = GetGlobalSound(name)) return s;
    UiSound* s = UiSound::Create();
    if (!s) return nullptr;
    s->SetSound(name);
    m_globalSounds[name] = s;
    return s;
}

UiSound* UiManager::GetGlobalSound(const char* name) const {
    if (!name) return nullptr;
    auto it = m_globalSounds.find(name);
    return it != m_globalSounds.end() ? it->second : nullptr;
}

// Creates the sound on first use. The flags are set before playback and stay on the shared object
// until the next call.
void UiManager::PlayGlobalSound(const char* name, bool looped, bool allowInterruptPrevious) {
    UiSound* s = CreateGlobalSound(name);
    if (!s) return;
    s->loop = looped;
    s->allowInterruptPrevious = allowInterruptPrevious;
    s->Play();
}

void UiManager::StopGlobalSound(const char* name) {
    // A name that was never created is ignored rather than added.
    if (UiSound* s = GetGlobalSound(name)) StopUiSoundCue(s->cueHandle);
}

void UiManager::StopAllGlobalSounds() {
    for (auto& [name, s] : m_globalSounds)
        if (IsUiSoundCuePlaying(s->cueHandle)) StopUiSoundCue(s->cueHandle);
}

// Sounds are stopped before deletion because their cue handles live in the objects. Pointers
// handed out earlier are dangling afterwards.
void UiManager::DestroyGlobalSounds() {
    StopAllGlobalSounds();
    for (auto& [name, s] : m_globalSounds) delete s;
    m_globalSounds.clear();
}

// Sets each sound again from its map key. ReloadResources calls this after sound resources have
// been reloaded, and callers' pointers stay valid.
void UiManager::RebindGlobalSounds() {
    for (auto& [name, s] : m_globalSounds) s->SetSound(name.c_str());
}

// ---------------------------------------------------------------------------
// UI state records

bool UiManager::LoadUiStates() {
    ScriptDict states;
    if (m_uiTable.IsValid() && m_uiTable.GetDict(states, "states")) {
        m_uiStates.Load(states);
        return true;
    }
    // Old records are dropped on both paths below, so a failed load leaves an empty store.
    m_uiStates.Clear();
    // No declared states is an empty store; a "states" that is no table is
    // a broken base script.
    if (m_uiTable.IsValid() && m_uiTable.GetFieldType("states") != kScriptNil) {
        VK2_ERROR("UiManager::Init(): UI.states is not a table");
        return false;
    }
    return true;
}

}  // namespace vk2
