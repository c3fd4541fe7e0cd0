/*
 * Keeps the records of the script functions that windows can define, and calls such a function
 * with converted arguments. The registry stores its infos in a deque and finds them through a
 * separate index of positions, sorted by id except while a registration is open, when it is
 * searched linearly. Adding or dropping infos raises the generation, so a holder of an info
 * pointer knows when to look it up again. CallUiScriptCallback needs no registry: it takes an
 * info, opens the method call, pushes the arguments by the declared types and runs the function.
 */
#include "ui/events/ui_callbacks.h"

#include <algorithm>

#include "script/script_dict.h"
#include "ui/values/ui_script_values.h"
#include "ui/values/ui_value.h"

namespace vk2 {

namespace {

constexpr int32_t I = kCallbackInt, F = kCallbackFloat, S = kCallbackText, B = kCallbackBool,
                  T = kCallbackTable, O = kCallbackObject;

// One row of the table below. An initializer_list does not own its elements; their arrays live as
// long as the list object they initialise, here the whole program because the table is at
// namespace scope.
struct Builtin {
    int32_t id;
    const char* name;
    int32_t result;
    std::initializer_list<int32_t> args;
};

// The built-in callbacks in registration order (59 to 64 unused, 72 to 75 last).
const Builtin kBuiltins[] = {
    {0, "F_Init", B, {}},
    {1, "F_Shutdown", 0, {}},
    {2, "F_DrawLayer", 0, {F, F, F, F, F, F, F, F, I}},
    {3, "F_OnKeyboardKeyDown", B, {I, I}},
    {4, "F_OnKeyboardKeyUp", B, {I, I}},
    {5, "F_OnMouseLButtonDown", B, {F, F, I}},
    {6, "F_OnMouseLButtonUp", B, {F, F, I}},
    {7, "F_OnMouseMButtonDown", B, {F, F, I}},
    {8, "F_OnMouseMButtonUp", B, {F, F, I}},
    {9, "F_OnMouseRButtonDown", B, {F, F, I}},
    {10, "F_OnMouseRButtonUp", B, {F, F, I}},
    {11, "F_OnMouseLButtonClick", B, {F, F, I}},
    {12, "F_OnMouseMButtonClick", B, {F, F, I}},
    {13, "F_OnMouseRButtonClick", B, {F, F, I}},
    {14, "F_OnMouseLButtonDblClick", B, {F, F, I}},
    {15, "F_OnMouseMButtonDblClick", B, {F, F, I}},
    {16, "F_OnMouseRButtonDblClick", B, {F, F, I}},
    {17, "F_OnMouseMove", B, {F, F, F, F, I}},
    {18, "F_OnMouseWheel", B, {I, F, F, I}},
    {19, "F_OnJoystickKeyDown", B, {I, I, I}},
    {20, "F_OnJoystickKeyDown_1", B, {I, I, I}},
    {21, "F_OnJoystickKeyUp", B, {I, I, I}},
    {22, "F_OnJoystickKeyUp_1", B, {I, I, I}},
    {23, "F_OnJoystickMove", B, {F, F, F, F, F, F, F, F, I, I, I}},
    {24, "F_OnJoystickMove_1", B, {F, F, F, F, F, F, F, F, I, I, I}},
    {25, "F_OnObtainKeyboardFocus", 0, {}},
    {26, "F_OnLostKeyboardFocus", 0, {}},
    {27, "F_OnCaptureMouse", 0, {}},
    {28, "F_OnReleaseMouseCapture", 0, {}},
    {29, "F_OnMouseIn", B, {F, F, I}},
    {30, "F_OnMouseOut", B, {I}},
    {31, "F_OnBeforeAddChild", B, {T, B}},
    {32, "F_OnAfterAddChild", B, {T}},
    {33, "F_OnBeforeRemoveChild", B, {T, B}},
    {34, "F_OnAfterRemoveChild", B, {T}},
    {35, "F_OnBeforeShowOnScreen", B, {B}},
    {36, "F_OnAfterShowOnScreen", 0, {}},
    {37, "F_OnBeforeHideFromScreen", B, {B}},
    {38, "F_OnAfterHideFromScreen", 0, {}},
    {39, "F_SubscribeOnEvents", 0, {}},
    {40, "F_UnsubscribeFromEvents", 0, {}},
    {41, "F_PostLoad", 0, {}},
    {42, "F_RecalcLayot", 0, {}},
    {43, "F_OnResetDevice", 0, {}},
    {44, "F_OnBeforeAddToParent", B, {T, B}},
    {45, "F_OnAfterAddToParent", 0, {}},
    {46, "F_OnBeforeRemoveFromParent", B, {B}},
    {47, "F_OnAfterRemoveFromParent", 0, {T}},
    {48, "F_MeasureItem", F, {I}},
    {49, "F_DrawItem", 0, {I, F, F, F, F, F, F, F, F}},
    {50, "F_DeleteItem", 0, {I}},
    {51, "F_OnChangeSelectedItem", 0, {I, I, I}},
    {52, "F_OnChangeOverroledItem", 0, {I, I, I}},
    {53, "F_UpdateAppearance", 0, {}},
    {54, "F_CanUnlinkNow", 0, {}},
    {55, "F_OnScreenPosChanged", 0, {F, F}},
    {56, "F_OnSizeChanged", 0, {F, F}},
    {57, "F_Draw", 0, {F, F, F, F, F, F, F, F}},
    {58, "F_OnCheckStateChanged", 0, {I}},
    {65, "F_OnNewFrame", 0, {I, F, F}},
    {66, "F_OnEventWndShown", 0, {I, I}},
    {67, "F_OnEventWndHided", 0, {I, I}},
    {68, "F_OnEventSaveUiState", 0, {I}},
    {69, "F_OnEventRestoreUiState", 0, {I}},
    {70, "F_OnEventBeforeReloadResource", 0, {I, I}},
    {71, "F_OnEventAfterReloadResource", 0, {I, I}},
    {76, "F_OnEventMsgBoxRet", 0, {I, I, I}},
    {77, "F_OnEventAnimationStop", 0, {I, I}},
    {78, "F_OnEventAfterAnimationStop", 0, {I, I}},
    {79, "F_OnEventBtnCheck", 0, {I, I, B}},
    {80, "F_OnEventBtnRadioCheck", 0, {I, I, I, I, I}},
    {81, "F_OnEventHScrollChange", 0, {I, I, F, F}},
    {82, "F_OnEventVScrollChange", 0, {I, I, F, F}},
    {83, "F_OnEventListItemOverroled", 0, {I, I, I, I}},
    {84, "F_OnEventListItemSelected", 0, {I, I, I, I}},
    {85, "F_OnEventListItemActivated", 0, {I, I, I}},
    {86, "F_OnEventComboOpen", 0, {I, B}},
    {87, "F_OnEventComboItemActivated", 0, {I, I, I}},
    {88, "F_OnEventSliderChange", 0, {I, I, F, F}},
    {89, "F_OnEventEditChange", 0, {I, I}},
    {90, "F_OnEventEditInvalidInput", 0, {I, S}},
    {91, "F_OnEventEditTextLimit", 0, {I}},
    {72, "F_OnEventKbKeyDown", 0, {I, I}},
    {73, "F_OnEventKbKeyUp", 0, {I, I}},
    {74, "F_OnEventJoyKeyDown", 0, {I, I}},
    {75, "F_OnEventJoyKeyUp", 0, {I, I}},
};
// The rows are ids 0 to 58, 65 to 71, 76 to 91 and 72 to 75, so 59 + 7 + 16 + 4 = 86. Adding or
// removing a row means changing kBuiltinCount too.
static_assert(std::size(kBuiltins) == UiCallbackRegistry::kBuiltinCount);

}  // namespace

// Built on the first call and independent of any registry, so it stays valid after
// UiCallbackRegistry::Clear. Its argument list stays empty and its result type none.
const UiCallbackInfo& ShutdownCallbackInfo() {
    static const UiCallbackInfo info(kCallbackShutdown, "F_Shutdown");
    return info;
}

void UiCallbackRegistry::RegisterUserScriptCallbackInfo() {
    m_infos.clear();
    m_index.clear();
    m_index.reserve(103);
    ++m_generation;
    // While the flag is set RegisterCallbackInfo skips its sort, so the rows are sorted once at
    // the end. That sort is needed because 72 to 75 follow 91 in the table. Clearing the flag also
    // ends a registration the caller had opened.
    m_registering = true;
    for (const Builtin& b : kBuiltins) RegisterCallbackInfo(b.id, b.name, b.result, b.args);
    m_registering = false;
    SortIndex();
}

// Destroys the infos, so pointers obtained from FindCallbackInfo dangle afterwards. The raised
// generation is what tells a caller that kept one, such as the event dispatcher.
void UiCallbackRegistry::Clear() {
    m_infos.clear();
    m_index.clear();
    m_registering = false;
    ++m_generation;
}

void UiCallbackRegistry::RegisterCallbackInfo(int32_t id, const char* name, int32_t resultType,
                                              std::initializer_list<int32_t> argTypes) {
    RegisterCallbackInfo(id, name, resultType, std::vector<int32_t>(argTypes));
}

// Both overloads end up here. Appending to a deque leaves references to its existing elements
// valid, so info pointers handed out earlier survive an addition.
void UiCallbackRegistry::RegisterCallbackInfo(int32_t id, const char* name, int32_t resultType,
                                              const std::vector<int32_t>& argTypes) {
    UiCallbackInfo& info = m_infos.emplace_back(id, name);
    info.resultType = resultType;
    for (int32_t t : argTypes) {
        // A 0 ends the list: {1, 2, 0, 4} is stored as {1, 2}.
        if (t == 0) break;
        info.argTypes.push_back(t);
    }
    m_index.push_back(static_cast<int32_t>(m_infos.size()) - 1);
    ++m_generation;
    if (!m_registering) SortIndex();
}

// Stable, so infos with the same id keep their registration order and the one registered first is
// found. The linear search agrees with that, since new positions are appended behind the old ones.
void UiCallbackRegistry::SortIndex() {
    std::stable_sort(m_index.begin(), m_index.end(),
                     [this](int32_t a, int32_t b) { return m_infos[a].id < m_infos[b].id; });
}

void UiCallbackRegistry::EndCallbackInfoRegistration() {
    m_registering = false;
    SortIndex();
}

const UiCallbackInfo* UiCallbackRegistry::FindCallbackInfo(int32_t id) const {
    if (m_registering) {
        // The index is not sorted while a registration is open.
        for (int32_t pos : m_index)
            if (m_infos[pos].id == id) return &m_infos[pos];
        return nullptr;
    }
    // lower_bound may stop at a larger id: with only the built-ins registered, 62 lands on the
    // info of 65. The id is therefore compared before the info is returned.
    auto it = std::lower_bound(m_index.begin(), m_index.end(), id,
                               [this](int32_t pos, int32_t key) { return m_infos[pos].id < key; });
    if (it == m_index.end() || m_infos[*it].id != id) return nullptr;
    return &m_infos[*it];
}

bool UiCallbackRegistry::RegisterCallbackInfoForEvent(int32_t eventId, const char* name,
                                                      int32_t numEvents) {
    if (eventId < 0 || eventId >= numEvents || !name || !*name) return false;
    // Event 5 becomes id 65, which is refused once the built-ins hold it; event 32 becomes 92,
    // which they leave free. The check has to be made here because RegisterCallbackInfo accepts
    // duplicates.
    const int32_t id = kUiEventCallbackBase + eventId;
    if (FindCallbackInfo(id)) return false;
    RegisterCallbackInfo(id, name, kCallbackNone, {O, I, I, I, F, F});
    return true;
}

namespace {

// Floats are cut towards zero, 2.9 to 2 and -2.9 to -2. Kinds that are not numbers or bools give 0
// instead of failing.
int32_t ArgInt(const UiCallbackArg& a) {
    switch (a.kind) {
        case UiCallbackArg::kInt: return a.i;
        case UiCallbackArg::kFloat: return static_cast<int32_t>(a.f);
        case UiCallbackArg::kBool: return a.b ? 1 : 0;
        default: return 0;
    }
}

float ArgFloat(const UiCallbackArg& a) {
    switch (a.kind) {
        case UiCallbackArg::kInt: return static_cast<float>(a.i);
        case UiCallbackArg::kFloat: return a.f;
        case UiCallbackArg::kBool: return a.b ? 1.0f : 0.0f;
        default: return 0.0f;
    }
}

void PushArg(ScriptDict& call, int32_t type, const UiCallbackArg* a) {
    lua_State* L = call.GetState();
    // A missing value still takes its place on the stack, or the arguments after it would shift.
    if (!a) {
        lua_pushnil(L);
        return;
    }
    switch (type) {
        case kCallbackInt:
            call.PushInt(ArgInt(*a));
            break;
        case kCallbackFloat:
            call.PushFloat(ArgFloat(*a));
            break;
        case kCallbackText:
            call.PushString(a->kind == UiCallbackArg::kText ? a->text : nullptr);
            break;
        case kCallbackBool:
            // Other kinds go through ArgInt first, so 2 is true, while 0.5 is cut to 0 and arrives
            // as false, as does a text.
            call.PushBool(a->kind == UiCallbackArg::kBool ? a->b : ArgInt(*a) != 0);
            break;
        case kCallbackTable:
            if (a->kind == UiCallbackArg::kTable && a->table)
                call.PushDict(*a->table);
            else
                lua_pushnil(L);
            break;
        case kCallbackObject:
            call.PushObject(a->kind == UiCallbackArg::kObject ? a->object : nullptr);
            break;
        case kCallbackVec3:
            call.PushVec3(a->kind == UiCallbackArg::kVec3 ? a->vec3 : Vec3());
            break;
        case kCallbackQuat:
            call.PushQuat(a->kind == UiCallbackArg::kQuat ? a->quat : Quat());
            break;
        default:
            break;
    }
}

}  // namespace

bool CallUiScriptCallback(ScriptDict& table, const UiCallbackInfo* info, UiValue* result,
                          std::initializer_list<UiCallbackArg> args) {
    if (!info) return false;
    // A reference of its own: the callback may reach the same table again.
    ScriptDict call(table);
    if (!call.BeginMethodCall(info->name.CStr())) return false;
    // Values are matched to declared types by position, and a skipped type uses up none: with
    // types {1, 5, 2} and values {7, 1.5f} the integer gets 7 and the float 1.5. Surplus values
    // are ignored.
    const UiCallbackArg* next = args.begin();
    for (int32_t type : info->argTypes) {
        if (type == 5 || type == 9) continue;  // declared, but pass nothing
        PushArg(call, type, next != args.end() ? next : nullptr);
        if (next != args.end()) ++next;
    }
    // The current type of result decides how the answer is read, not info->resultType, so the
    // caller sets that type beforehand.
    if (result)
        ReadCallResult(call, *result);
    else
        call.Call();
    return true;
}

}  // namespace vk2
