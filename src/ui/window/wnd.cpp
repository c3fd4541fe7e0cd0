/*
 * Implements the base window: a node in a tree of rectangles that holds layers, animations,
 * sounds, user data and an optional script table. Nearly every hook is offered to the script table
 * first, and the C++ virtual runs only when CallScript reports that no script handled it. AddChild
 * and RemoveChild drive the life on screen: a "before" hook may refuse, the link changes, then an
 * "after" hook follows, and show and hide pass down to the children. A refused removal leaves
 * m_delayedUnlink set and the window linked until TryDelayedUnlink finds no hide animation
 * running. Positions are relative to the parent, so screen coordinates come from summing up the
 * parent chain.
 */
#include "ui/window/wnd.h"

#include <cmath>
#include <cstring>

#include "core/console/cvar_table.h"
#include "core/kernel/logger.h"
#include "script/script_server.h"
#include "ui/manager/ui_manager.h"
#include "ui/manager/ui_script_tables.h"
#include "ui/natives/wnd_natives.h"
#include "ui/objects/ui_class_registry.h"
#include "ui/services/ui_widget_services.h"

namespace vk2 {

ClassInfo Wnd::s_classInfo("Wnd", sizeof(Wnd), nullptr, DestroyClassInstance, &UiObj::s_classInfo, kWndMethods);

namespace {

UiObj* CreatePlainWnd() { return new Wnd(); }

// Registers the window's factory with the default class registry.
[[maybe_unused]] const bool g_wndFactory = DefaultUiClassRegistry::SetFactory("Wnd", CreatePlainWnd);

// An id that the manager's registry does not know also falls through to the built-in set, which is
// filled once, on the first call that needs it.
const UiCallbackInfo* CallbackInfo(int32_t id) {
    if (g_uiManager) {
        if (const UiCallbackInfo* info = g_uiManager->Callbacks().FindCallbackInfo(id)) return info;
    }
    // Without a manager (or before it registered them), the built-in infos.
    static UiCallbackRegistry builtins = [] {
        UiCallbackRegistry r;
        r.RegisterUserScriptCallbackInfo();
        return r;
    }();
    return builtins.FindCallbackInfo(id);
}

// Shut only for windows whose parent chain reaches the screen while ui_enableStatus is 0; trees
// that are not on screen can still be changed.
bool GateShut(const Wnd* w) { return w->IsOnScreen() && cvars::ui_enableStatus.GetInt() == 0; }

UiEventDispatcher* Dispatcher() { return g_uiManager ? g_uiManager->Events() : nullptr; }

}  // namespace

// The tests are strict, so rectangles that merely share an edge still intersect, with no area:
// {0,0,10,10} and {10,0,5,10} give {10,0,0,10}. Disjoint ones give a default UiRect, so test w and
// h rather than the position.
UiRect IntersectUiRects(const UiRect& a, const UiRect& b) {
    if (a.x > b.x + b.w || b.x > a.x + a.w || a.y > b.y + b.h || b.y > a.y + a.h) return UiRect{};
    const float l = std::max(a.x, b.x), t = std::max(a.y, b.y);
    const float r = std::min(a.x + a.w, b.x + b.w), btm = std::min(a.y + a.h, b.y + b.h);
    return UiRect{l, t, r - l, btm - t};
}

Wnd::Wnd() {
    SetClassInfo(&s_classInfo);
    SetChildRelease(&UiManager::ReleaseChildWindow);
}

// Virtual calls made from here reach the Wnd versions, because the derived part is already gone. A
// derived class whose Shutdown override has work to do must call it from its own destructor.
Wnd::~Wnd() {
    Shutdown();
    // Whatever the gate kept in place leaves the tree now: no parent keeps a
    // freed child, and no child keeps a freed parent.
    ForceUnlinkFromParent();
    // The head is read again on each pass because unlinking changes the list. Each child is
    // unlinked before its release, and without m_deleteChildren it is only detached and lives on.
    while (Wnd* child = m_firstChild) {
        UnlinkChild(child);
        if (m_deleteChildren) ReleaseChild(child);
    }
    // Released only after Shutdown, whose unsubscribe callback still goes through this table.
    m_scriptTable.Release();
    DestroyLayers();
    DestroyAnimations();
    DestroySounds();
}

// Each cast matters: the bases can sit at different addresses inside the object, so the caller
// must convert the void pointer back to exactly the interface it asked for. Unknown ids give null.
void* Wnd::QueryInterface(int32_t id) {
    switch (id) {
        case kUiAnyInterface:
        case kUiTreeNodeInterface: return static_cast<WndTreeNode*>(this);
        case kUiScreenObjectInterface: return static_cast<IUiScreenObject*>(this);
        case kUiPropertyHolderInterface: return static_cast<IUiPropertyHolder*>(this);
        case kUiEventReceiverInterface: return static_cast<IUiEventReceiver*>(this);
        case kUiDefLoaderInterface: return static_cast<IUiDefLoader*>(this);
        case kUiScriptObjectInterface: return static_cast<IUiScriptObject*>(this);
        default: return nullptr;
    }
}

void Wnd::ForceUnlinkFromParent() {
    if (m_parent) m_parent->UnlinkChild(this);
}

// Keeps names unique among siblings, which AddChild relies on to tell a child already present from
// a clash. On a clash the old name stays and nothing is reported; a null name is checked as the
// empty one.
void Wnd::SetName(const char* name) {
    if (m_parent) {
        Wnd* other = m_parent->GetChildByName(name ? name : "");
        if (other && other != this) return;
    }
    UiObj::SetName(name);
}

// Properties are registered before the subscription step. A script that handles the callback
// replaces the C++ subscription entirely, so the reload events are then its own business.
bool Wnd::Init() {
    RegisterProperties();
    if (!CallScript(kCbSubscribeOnEvents, nullptr)) SubscribeOnEvents();
    return true;
}

// Can run twice, since the destructor calls it again: handles are set to kUiResourceNone and the
// table name is emptied after use, so the second pass releases nothing a second time.
void Wnd::Shutdown() {
    RemoveAllChildren(true);
    // Forced, so a hook that says no or a hide animation cannot keep the window in its parent.
    if (m_parent) m_parent->RemoveChild(this, true);
    if (!CallScript(kCbUnsubscribeFromEvents, nullptr)) UnsubscribeFromEvents();
    m_delayedUnlink = false;
    ShutdownAnimations();
    DestroyLayers();
    if (g_uiManager) {
        if (m_cursor != kUiResourceNone) g_uiManager->ReleaseResourceHandle(m_cursor);
        if (m_tooltipString != kUiResourceNone) g_uiManager->ReleaseResourceHandle(m_tooltipString);
    }
    m_cursor = kUiResourceNone;
    m_tooltipString = kUiResourceNone;
    DestroySounds();
    if (!m_scriptTableName.Length()) return;
    // Remove the window's table from its parent table.
    std::string parentPath, key;
    SplitScriptPath(m_scriptTableName.CStr(), parentPath, key);
    ScriptDict parent;
    // A name without a parent part has no table to be removed from; then only the stored name is
    // cleared.
    if (!parentPath.empty() && GetScriptTableByPath(parentPath.c_str(), parent)) parent.SetNil(key.c_str());
    m_scriptTableName = "";
}


const char* Wnd::GetAppearanceName(int32_t id) const {
    switch (id) {
        case WA_NORMAL: return "WA_NORMAL";
        case WA_FOCUSED: return "WA_FOCUSED";
        case WA_GRAYED: return "WA_GRAYED";
        default: return nullptr;
    }
}

// Answers 3, one past the last appearance, for null or unknown names, so check the result before
// using it as an index. The loop hands each name to strcmp, so GetAppearanceName must return a
// non-null name for 0, 1 and 2.
int32_t Wnd::GetAppearanceByName(const char* name) const {
    if (!name) return 3;
    for (int32_t i = 0; i < 3; ++i)
        if (std::strcmp(name, GetAppearanceName(i)) == 0) return i;
    return 3;
}


void Wnd::OnObtainKeyboardFocus() {
    if (!CallScript(kCbUpdateAppearance, nullptr)) UpdateAppearance();
}
void Wnd::OnLostKeyboardFocus() {
    if (!CallScript(kCbUpdateAppearance, nullptr)) UpdateAppearance();
}

// ---------------------------------------------------------------------------
// Script table and callbacks

bool Wnd::CallScript(int32_t callbackId, UiValue* result, std::initializer_list<UiCallbackArg> args) {
    // False tells the caller to run its C++ version; a window without a table always takes that
    // path.
    if (!m_scriptTable.IsValid()) return false;
    return CallUiScriptCallback(m_scriptTable, CallbackInfo(callbackId), result, args);
}

// Writes answer only when a script handled the call, so the caller's default survives otherwise.
// The result starts as false, so a callback that leaves it untouched counts as a refusal.
bool Wnd::CallScriptBool(int32_t callbackId, bool& answer, std::initializer_list<UiCallbackArg> args) {
    UiValue result;
    result.SetBool(false);
    if (!CallScript(callbackId, &result, args)) return false;
    answer = result.AsBool();
    return true;
}

// A path that is too long leaves the present table in place, while an empty or unresolved one
// drops it, and from then on the callbacks run their C++ versions.
bool Wnd::SetupWndInheritance(const char* path) {
    if (path && std::strlen(path) > kScriptTableNameCapacity) {
        // Kept whole or not at all: a cut path would name another table.
        VK2_ERROR("Wnd::SetupWndInheritance(): table path longer than %u characters: \"%.64s...\"",
                  kScriptTableNameCapacity, path);
        return false;
    }
    // Copied first because path may point into m_scriptTableName, which is rewritten below.
    const std::string wanted(path ? path : "");
    m_scriptTable.Release();
    ScriptDict table;
    if (wanted.empty() || !GetScriptTableByPath(wanted.c_str(), table)) {
        m_scriptTableName = "";
        return false;
    }
    m_scriptTable = table;
    m_scriptTableName = wanted.c_str();
    // Ties the table to this object before the script function UI.SetupWndInheritance receives it,
    // so that function can already reach the window.
    m_scriptTable.SetWndObject(this);
    ScriptDict ui;
    if (ScriptDict::GetGlobalTable(ui, "UI") && ui.BeginMethodCall("SetupWndInheritance")) {
        ui.PushDict(m_scriptTable);
        ui.Call();
    }
    return true;
}


// ---------------------------------------------------------------------------
// User data

WndUserData* Wnd::UserData(int index) {
    // Null for an index outside the slots. The accessors below all go through this check, so a bad
    // index makes a setter do nothing and a getter return its default.
    return (index >= 0 && index < GetNumUserData()) ? &m_userData[size_t(index)] : nullptr;
}
const WndUserData* Wnd::UserData(int index) const {
    return (index >= 0 && index < GetNumUserData()) ? &m_userData[size_t(index)] : nullptr;
}

void Wnd::SetNumUserData(int count) {
    if (count <= GetNumUserData()) return;  // never shrinks; negative reserves nothing
    // Growing may move the slots, so a pointer obtained from UserData must not be kept across this
    // call. New slots hold an empty value and save type 0.
    m_userData.reserve(size_t(count));
    while (GetNumUserData() < count) m_userData.push_back(WndUserData{UiValue::Empty(), 0});
}
void Wnd::SetI(int i, int32_t v) {
    if (auto* d = UserData(i)) d->value.SetInt(v);
}
void Wnd::SetF(int i, float v) {
    if (auto* d = UserData(i)) d->value.SetFloat(v);
}
void Wnd::SetB(int i, bool v) {
    if (auto* d = UserData(i)) d->value.SetBool(v);
}
void Wnd::SetS(int i, const char* v) {
    if (auto* d = UserData(i)) d->value.SetString(v);
}
void Wnd::SetO(int i, vk2Unk* v) {
    if (auto* d = UserData(i)) d->value.SetObj(v);
}
void Wnd::SetV(int i, const Vec3& v) {
    if (auto* d = UserData(i)) d->value.SetVector3(v.x, v.y, v.z);
}
void Wnd::SetQ(int i, const Quat& v) {
    if (auto* d = UserData(i)) d->value.SetQuaternion(v.x, v.y, v.z, v.w);
}
void Wnd::SetU(int i, uint32_t v) {
    if (auto* d = UserData(i)) d->value.SetUInt(v);
}
int32_t Wnd::GetI(int i) const {
    const auto* d = UserData(i);
    return d ? d->value.AsInt() : 0;
}
uint32_t Wnd::GetU(int i) const {
    const auto* d = UserData(i);
    // Read through the signed accessor and cast back, so a stored -1 comes out as 4294967295.
    return d ? static_cast<uint32_t>(d->value.AsInt()) : 0;
}
float Wnd::GetF(int i) const {
    const auto* d = UserData(i);
    return d ? d->value.AsFloat() : 0.0f;
}
bool Wnd::GetB(int i) const {
    const auto* d = UserData(i);
    return d ? d->value.AsBool() : false;
}
const char* Wnd::GetS(int i) const {
    const auto* d = UserData(i);
    // A missing slot gives null here, not an empty string.
    return d ? d->value.StringData() : nullptr;
}
vk2Unk* Wnd::GetO(int i) const {
    const auto* d = UserData(i);
    return d ? d->value.GetObj() : nullptr;
}
Vec3 Wnd::GetV(int i) const {
    const auto* d = UserData(i);
    if (!d) return {};
    const auto v = d->value.AsVector3();
    return Vec3{v[0], v[1], v[2]};
}
Quat Wnd::GetQ(int i) const {
    const auto* d = UserData(i);
    // A missing slot gives all zeros, which is not the identity rotation; callers that rotate with
    // the result must allow for that.
    if (!d) return Quat{0.0f, 0.0f, 0.0f, 0.0f};
    const auto v = d->value.AsVector4();
    return Quat{v[0], v[1], v[2], v[3]};
}
void Wnd::SetUserDataSaveType(int i, int32_t t) {
    if (auto* d = UserData(i)) d->saveType = t;
}
int32_t Wnd::GetUserDataSaveType(int i) const {
    const auto* d = UserData(i);
    return d ? d->saveType : 0;
}

// ---------------------------------------------------------------------------
// Events

void Wnd::SubscribeOnEvents() {
    // The two events work as a pair: the first lets go of the cursor handle, the second acquires
    // it again by name. Without a manager or dispatcher nothing is subscribed.
    if (UiEventDispatcher* d = Dispatcher()) {
        d->Subscribe(GetUiHandle(), kUiEventBeforeReloadResource);
        d->Subscribe(GetUiHandle(), kUiEventAfterReloadResource);
    }
}

void Wnd::UnsubscribeFromEvents() {
    // Drops every subscription under this handle, including the new-frame one made when the window
    // is shown.
    if (UiEventDispatcher* d = Dispatcher()) d->UnsubscribeAll(GetUiHandle());
}

// Returns true for the ids handled here and false for the rest, so an override can tell whether
// the base took the event.
bool Wnd::OnUiEvent(const UiEvent& event) {
    switch (event.id) {
        case kUiEventNewFrame: {
            const float dt = event.value1.AsFloat();
            UpdateAnimations(dt, event.value2.AsFloat());
            // Only the normal appearance's list is walked, and entries may be null. An effect
            // advances only while its layer is both visible and marked updatable.
            for (WndLayer* layer : m_layers[WA_NORMAL]) {
                if (!layer || layer->type != kLayerEffect || !layer->visible) continue;
                auto* effect = static_cast<EffectLayer*>(layer);
                if (effect->updatable) effect->UpdateEffects(dt);
            }
            return true;
        }
        case kUiEventBeforeReloadResource:
            // value1 is a mask of resource kinds, so a reload of strings alone leaves the cursor
            // untouched. Resetting the handle keeps Shutdown from releasing it again.
            if ((event.value1.AsInt() & kResCursor) && m_cursor != kUiResourceNone) {
                if (g_uiManager) g_uiManager->ReleaseResourceHandle(m_cursor);
                m_cursor = kUiResourceNone;
            }
            return true;
        case kUiEventAfterReloadResource: {
            const int32_t mask = event.value1.AsInt();
            if (mask & kResString)
                for (WndLayer* layer : m_layers[WA_NORMAL])
                    if (layer && layer->type == kLayerText) layer->ReacquireResources();
            // The handle was given up before the reload, so it is looked up afresh from the stored
            // name; a cursor without a name is not restored.
            if ((mask & kResCursor) && m_cursorName.Length() && g_uiManager)
                m_cursor = g_uiManager->GetResourceHandleByName(m_cursorName.CStr(), kResCursor);
            if ((mask & kResScript) && m_scriptTableName.Length()) {
                // SetupWndInheritance rewrites m_scriptTableName, so it is given a copy of the
                // path.
                FixedString<kScriptTableNameCapacity> path(m_scriptTableName.CStr());
                SetupWndInheritance(path.CStr());
            }
            return true;
        }
        case kUiEventAnimationStop: MarkAnimationStopped(event.value1.AsInt()); return true;
        default: return false;
    }
}

// ---------------------------------------------------------------------------
// Rectangles and coordinates

void Wnd::SetRect(const UiRect& rect) {
    const UiRect old = m_rect;
    // Changes up to 0.001 are stored but cause no layout: going from width 100 to 100.0005 updates
    // m_rect and leaves the layers alone.
    const bool sizeChanged = std::fabs(old.w - rect.w) > 0.001f || std::fabs(old.h - rect.h) > 0.001f;
    m_rect = rect;
    // Off screen the check is skipped, because OnAfterShowOnScreen makes it when the window
    // appears.
    if (IsOnScreen()) CheckScreenPos();
    // The old size is passed along because m_rect already holds the new one.
    if (sizeChanged && !CallScript(kCbOnSizeChanged, nullptr, {old.w, old.h})) LayoutLayers(old.w, old.h);
}

// This and the three setters below change one field of a copy and go through the virtual SetRect,
// so derived layouts follow as well.
void Wnd::SetLeft(float x) {
    UiRect r = m_rect;
    r.x = x;
    SetRect(r);
}
void Wnd::SetTop(float y) {
    UiRect r = m_rect;
    r.y = y;
    SetRect(r);
}
void Wnd::SetWidth(float w) {
    UiRect r = m_rect;
    r.w = w;
    SetRect(r);
}
void Wnd::SetHeight(float h) {
    UiRect r = m_rect;
    r.h = h;
    SetRect(r);
}

// Sums the offsets of this window and all its ancestors: x 5 inside a parent at 10 under a root at
// 0 gives 15. In a detached tree the result is relative to that tree's top, not to the screen.
UiPoint Wnd::AbsolutePosition() const {
    UiPoint p;
    for (const Wnd* w = this; w; w = w->GetParent()) {
        p.x += w->m_rect.x;
        p.y += w->m_rect.y;
    }
    return p;
}

UiRect Wnd::ToScreen(const UiRect& rect) const {
    const UiPoint p = AbsolutePosition();
    return UiRect{rect.x + p.x, rect.y + p.y, rect.w, rect.h};
}

UiPoint Wnd::PointToWindow(const UiPoint& screen) const {
    const UiPoint p = AbsolutePosition();
    return UiPoint{screen.x - p.x, screen.y - p.y};
}
float Wnd::XToWindow(float x) const { return x - AbsolutePosition().x; }
float Wnd::YToWindow(float y) const { return y - AbsolutePosition().y; }

// Converts two opposite corners and takes their difference; as the conversion only shifts, the
// size stays the same apart from rounding.
UiRect Wnd::ToWindow(const UiRect& screen) const {
    const UiPoint a = PointToWindow({screen.x, screen.y});
    const UiPoint b = PointToWindow({screen.x + screen.w, screen.y + screen.h});
    return UiRect{a.x, a.y, b.x - a.x, b.y - a.y};
}

// Goes by way of the screen: with the window at 5 in a parent at 10, x 3 becomes 18 and then 8.
// Without a parent the screen value itself is returned.
float Wnd::XToParent(float x) const {
    const float screen = x + AbsolutePosition().x;
    return m_parent ? screen - m_parent->AbsolutePosition().x : screen;
}
float Wnd::YToParent(float y) const {
    const float screen = y + AbsolutePosition().y;
    return m_parent ? screen - m_parent->AbsolutePosition().y : screen;
}

UiPoint Wnd::PointToParent(const UiPoint& point) const {
    const UiPoint p = AbsolutePosition();
    const UiPoint screen{point.x + p.x, point.y + p.y};
    return m_parent ? m_parent->PointToWindow(screen) : screen;
}

UiRect Wnd::ToParent(const UiRect& rect) const {
    const UiPoint a = PointToParent({rect.x, rect.y});
    const UiPoint b = PointToParent({rect.x + rect.w, rect.y + rect.h});
    return UiRect{a.x, a.y, b.x - a.x, b.y - a.y};
}

void Wnd::CheckScreenPos() {
    const UiPoint p = AbsolutePosition();
    if (std::fabs(p.x - m_screenPos.x) <= 0.001f && std::fabs(p.y - m_screenPos.y) <= 0.001f) return;
    const UiPoint old = m_screenPos;
    // Stored before the hook runs, so a nested check made from inside it sees no change and does
    // not fire again.
    m_screenPos = p;
    if (!CallScript(kCbOnScreenPosChanged, nullptr, {old.x, old.y})) OnScreenPosChanged(old.x, old.y);
}

// The old position serves only to work out the children's old positions; layers are placed from
// the current absolute one. An override or script that replaces this must pass the change on to
// the children itself.
void Wnd::OnScreenPosChanged(float oldX, float oldY) {
    const UiPoint now = AbsolutePosition();
    for (int32_t a = 0; a < m_listsInUse; ++a)
        for (WndLayer* layer : m_layers[a])
            if (layer && layer->type == kLayerVertexStream)
                static_cast<VertexStreamLayer*>(layer)->UpdatePosition(now.x, now.y);
    for (WndLayer* layer : m_layers[WA_NORMAL])
        if (layer && layer->type == kLayerEffect && static_cast<EffectLayer*>(layer)->main)
            static_cast<EffectLayer*>(layer)->MoveEffectsTo(now.x, now.y);
    for (Wnd* child = m_firstChild; child; child = child->GetNextSibling()) {
        // If the parent moved from x 100 to 120, a child at 10 is told 110 as its old position and
        // finds 130 as its new one.
        const float cx = child->m_rect.x + oldX, cy = child->m_rect.y + oldY;
        if (!child->CallScript(kCbOnScreenPosChanged, nullptr, {cx, cy})) child->OnScreenPosChanged(cx, cy);
    }
}

// ---------------------------------------------------------------------------
// Tree

Wnd* Wnd::GetChildByName(const char* name) const {
    // Looks at direct children only and compares exactly, including case.
    if (!name) return nullptr;
    for (Wnd* c = m_firstChild; c; c = c->GetNextSibling())
        if (std::strcmp(c->GetName(), name) == 0) return c;
    return nullptr;
}

Wnd* Wnd::GetChildByUiHandle(UiHandle handle) const {
    Wnd* w = g_uiManager ? g_uiManager->GetWindow(handle) : nullptr;
    // A handle that names a window elsewhere in the tree, even a grandchild, gives null.
    return (w && w->m_parent == this) ? w : nullptr;
}

// The screen is the window with handle 0, and being on screen means having it in the parent chain;
// visibility plays no part.
bool Wnd::IsOnScreen() const {
    for (const Wnd* w = this; w; w = w->GetParent())
        if (w->GetUiHandle() == 0) return true;
    return false;
}

// True while this window or one of its ancestors waits for a refused removal to complete.
bool Wnd::IsClosing() const {
    for (const Wnd* w = this; w; w = w->GetParent())
        if (w->m_delayedUnlink) return true;
    return false;
}

bool Wnd::AddChild(Wnd* child, bool force, bool append) {
    if (m_locked || GateShut(this) || !child) return false;
    Wnd* named = GetChildByName(child->GetName());
    if (named == child) {
        if (child->m_delayedUnlink) {
            // The flag must be cleared first, because CancelDelayedHide returns at once while it
            // is set. Adding a child that is on its way out thus brings it back.
            child->m_delayedUnlink = false;
            child->CancelDelayedHide();
        }
        return true;
    }
    if (named) return false;
    // A child is never moved from one parent to another here; it has to be removed from the old
    // one first.
    if (child->m_parent) return false;
    bool answer = true;
    // The hooks run even when forced; force only overrides a refusal.
    if (!CallScriptBool(kCbOnBeforeAddChild, answer, {child->GetScriptTable(), force}))
        answer = OnBeforeAddChild(child, force);
    if (!answer && !force) return false;
    // The link falls between the hooks, so the "before" hooks have to judge by the parent they are
    // given, while the "after" hooks see the child in place.
    LinkChild(child, append);
    if (!CallScript(kCbOnAfterAddChild, nullptr, {child->GetScriptTable()})) OnAfterAddChild(child);
    return true;
}

bool Wnd::RemoveChild(Wnd* child, bool force) {
    if (GateShut(this) || !IsDirectChild(child)) return false;
    bool answer = true;
    if (!CallScriptBool(kCbOnBeforeRemoveChild, answer, {child->GetScriptTable(), force}))
        answer = OnBeforeRemoveChild(child, force);
    // False here can also mean "later": the child may have marked itself for a delayed unlink and
    // will leave once its hide ends.
    if (!answer && !force) return false;
    UnlinkChild(child);
    if (!CallScript(kCbOnAfterRemoveChild, nullptr, {child->GetScriptTable()})) OnAfterRemoveChild(child);
    // The child that just left may have been the one whose hide animation held this window back.
    if (m_delayedUnlink) TryDelayedUnlink();
    return true;
}

void Wnd::RemoveAllChildren(bool deleteThem) {
    // Stricter than the gate above: with the status at 0, off-screen windows keep their children
    // too.
    if (cvars::ui_enableStatus.GetInt() == 0) return;
    WndTreeNode::RemoveAllChildren(deleteThem);
}

// Passes the question to the child. A script that handles the parent's callback stands in for this
// method, so the child's own hook then runs only if the script calls it.
bool Wnd::OnBeforeAddChild(Wnd* child, bool force) {
    bool answer = true;
    if (!child->CallScriptBool(kCbOnBeforeAddToParent, answer, {GetScriptTable(), force}))
        answer = child->OnBeforeAddToParent(this, force);
    return answer;
}

void Wnd::OnAfterAddChild(Wnd* child) {
    if (!child->CallScript(kCbOnAfterAddToParent, nullptr)) child->OnAfterAddToParent(this);
}

bool Wnd::OnBeforeRemoveChild(Wnd* child, bool force) {
    bool answer = true;
    if (!child->CallScriptBool(kCbOnBeforeRemoveFromParent, answer, {force}))
        answer = child->OnBeforeRemoveFromParent(force);
    return answer;
}

void Wnd::OnAfterRemoveChild(Wnd* child) {
    if (!child->CallScript(kCbOnAfterRemoveFromParent, nullptr, {GetScriptTable()}))
        child->OnAfterRemoveFromParent(this);
}

bool Wnd::OnBeforeAddToParent(Wnd* parent, bool force) {
    // The child is not linked yet, so the parent is asked. Under a detached parent no show hook
    // runs now; it comes by recursion when that parent is shown.
    if (!parent->IsOnScreen()) return true;
    bool answer = true;
    if (!CallScriptBool(kCbOnBeforeShowOnScreen, answer, {force})) answer = OnBeforeShowOnScreen(force);
    return answer;
}

void Wnd::OnAfterAddToParent(Wnd* parent) {
    if (!parent->IsOnScreen()) return;
    // The window is fully shown before the event goes out. Only the added window sends it; its
    // descendants are shown by recursion without an event of their own.
    if (!CallScript(kCbOnAfterShowOnScreen, nullptr)) OnAfterShowOnScreen();
    if (g_uiManager) {
        UiValue v;
        v.SetInt(GetUiHandle());
        g_uiManager->SendUiEvent(kUiEventWndShown, GetUiHandle(), -1, kDeliverImmediate, v);
    }
}

bool Wnd::OnBeforeRemoveFromParent(bool force) {
    if (!IsOnScreen()) return true;
    bool answer = true;
    if (!CallScriptBool(kCbOnBeforeHideFromScreen, answer, {force})) answer = OnBeforeHideFromScreen(force);
    // A refusal without force turns into a delayed unlink: the window stays linked and
    // TryDelayedUnlink finishes the removal.
    if (!answer && !force) m_delayedUnlink = true;
    return answer;
}

// Runs after the unlink, so the former parent has to be passed in to tell whether the window was
// on screen. The event goes out before the hide hook, the reverse of showing.
void Wnd::OnAfterRemoveFromParent(Wnd* parent) {
    m_delayedUnlink = false;
    if (!parent || !parent->IsOnScreen()) return;
    if (g_uiManager) {
        UiValue v;
        v.SetInt(GetUiHandle());
        g_uiManager->SendUiEvent(kUiEventWndHided, GetUiHandle(), -1, kDeliverImmediate, v);
    }
    if (!CallScript(kCbOnAfterHideFromScreen, nullptr)) OnAfterHideFromScreen();
}

bool Wnd::OnBeforeShowOnScreen(bool force) {
    bool all = true;
    for (Wnd* child = m_firstChild; child;) {
        // The next sibling is read first, as the hook may take this child out of the list. Every
        // child is asked, even after one has refused.
        Wnd* next = child->GetNextSibling();
        bool answer = true;
        if (!child->CallScriptBool(kCbOnBeforeShowOnScreen, answer, {force}))
            answer = child->OnBeforeShowOnScreen(force);
        all = all && answer;
        child = next;
    }
    return all;
}

void Wnd::OnAfterShowOnScreen() {
    if ((m_style & kWndNewFrame) && Dispatcher()) Dispatcher()->Subscribe(GetUiHandle(), kUiEventNewFrame);
    // A reset that arrived off screen was only noted; it is carried out now, before the show
    // animation starts.
    if (m_needsDeviceReset && !CallScript(kCbOnResetDevice, nullptr)) OnResetDevice();
    CheckScreenPos();
    StartAnimationByName(m_showAnimationName.CStr(), 0.0f);
    for (Wnd* child = m_firstChild; child;) {
        Wnd* next = child->GetNextSibling();
        if (!child->CallScript(kCbOnAfterShowOnScreen, nullptr)) child->OnAfterShowOnScreen();
        child = next;
    }
}

bool Wnd::OnBeforeHideFromScreen(bool force) {
    // Unless forced, the show animation stops and the hide animation starts;
    // the window then waits in the tree until it ends.
    bool answer = true;
    if (!force && IsOnScreen()) {
        Animation* show = GetAnimationByName(m_showAnimationName.CStr());
        if (show && show->IsPlaying()) StopAnimation(show);
        Animation* hide = GetAnimationByName(m_hideAnimationName.CStr());
        if (hide && hide->IsEnabled()) {
            StartAnimation(hide, 0.0f);
            // Starting does not guarantee playing, so only an animation that really runs delays
            // the removal. Its id is what CanUnlinkNow waits on.
            if (hide->IsPlaying()) {
                m_hidingAnimationId = hide->GetId();
                answer = false;
            }
        }
    }
    for (Wnd* child = m_firstChild; child;) {
        Wnd* next = child->GetNextSibling();
        bool a = true;
        // Children start their own hides alongside this one, and a single refusal among them is
        // enough to hold the window.
        if (!child->CallScriptBool(kCbOnBeforeHideFromScreen, a, {force})) a = child->OnBeforeHideFromScreen(force);
        answer = answer && a;
        child = next;
    }
    return answer;
}

// Undoes the show: animations and sounds stop and the per-frame event ends, here and then down
// through the children.
void Wnd::OnAfterHideFromScreen() {
    StopAllAnimations();
    StopAllSounds();
    if ((m_style & kWndNewFrame) && Dispatcher()) Dispatcher()->Unsubscribe(GetUiHandle(), kUiEventNewFrame);
    for (Wnd* child = m_firstChild; child;) {
        Wnd* next = child->GetNextSibling();
        if (!child->CallScript(kCbOnAfterHideFromScreen, nullptr)) child->OnAfterHideFromScreen();
        child = next;
    }
}

// An id of -1 means no hide is pending; the window and its direct children must all have it.
bool Wnd::CanUnlinkNow() const {
    if (m_hidingAnimationId != -1) return false;
    for (Wnd* c = m_firstChild; c; c = c->GetNextSibling())
        if (c->m_hidingAnimationId != -1) return false;
    return true;
}

void Wnd::TryDelayedUnlink() {
    if (!m_delayedUnlink) return;
    bool answer = true;
    if (!CallScriptBool(kCbCanUnlinkNow, answer)) answer = CanUnlinkNow();
    if (!answer) return;
    m_delayedUnlink = false;
    // Forced, so the hooks cannot begin another hide. RemoveChild then tries the parent's own
    // pending unlink, which lets waiting windows leave from the inside outwards.
    if (IsOnScreen() && m_parent) m_parent->RemoveChild(this, true);
}

void Wnd::CancelDelayedHide() {
    // During the recursion this skips a child that has a pending removal of its own, together with
    // its subtree: it goes on leaving although its parent stays.
    if (m_delayedUnlink) return;
    // The hide stops before its id is forgotten, and its end is not taken
    // for the end of a hide: the window stays.
    const int32_t hiding = m_hidingAnimationId;
    // From here on the local copy is used; the member already reads -1 when StopAnimation runs.
    m_hidingAnimationId = -1;
    if (hiding != -1)
        if (Animation* hide = GetAnimationById(hiding))
            if (hide->IsPlaying()) StopAnimation(hide);
    if (!IsOnScreen()) return;
    // Only a window whose hide was stopped plays its show again.
    if (hiding != -1) StartAnimationByName(m_showAnimationName.CStr(), 0.0f);
    for (Wnd* c = m_firstChild; c; c = c->GetNextSibling()) c->CancelDelayedHide();
}

void Wnd::OnResetDevice() {
    if (!IsOnScreen()) {
        // Off screen the reset is only noted, and OnAfterShowOnScreen repeats the call. On screen
        // it covers the layers of every appearance list in use, not just the current one.
        m_needsDeviceReset = true;
        return;
    }
    for (int32_t a = 0; a < m_listsInUse; ++a)
        for (WndLayer* layer : m_layers[a])
            if (layer) layer->OnResetDevice();
    m_needsDeviceReset = false;
}

}  // namespace vk2
