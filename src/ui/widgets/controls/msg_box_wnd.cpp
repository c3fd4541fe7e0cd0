/*
 * Builds and runs a modal-style question box: a caption, a message and up to four answer buttons
 * cloned from named prototypes. InitFromPrototype has to supply the layers before Setup writes the
 * texts, reduces the style to one button set, makes or removes buttons and lays everything out.
 * The handles in m_buttons tie the parts together: layout measures through them, and input
 * handlers turn a handle back into a button index through them. An answer ends in Close, which
 * reports the index and then removes the box. The rest exposes the settings as properties and the
 * actions as script methods.
 */
#include "ui/widgets/controls/msg_box_wnd.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "core/kernel/logger.h"
#include "core/kernel/message_bus.h"
#include "script/script_method_args.h"
#include "ui/events/ui_event.h"
#include "ui/fonts/font_manager.h"
#include "ui/locale/wstr.h"
#include "ui/manager/ui_manager.h"
#include "ui/manager/ui_script_tables.h"
#include "ui/natives/native_push.h"
#include "ui/objects/ui_class_registry.h"
#include "ui/widgets/controls/control_properties.h"

namespace vk2 {

namespace {

// Close posts this id with the button index and the handle of the box.
constexpr int32_t kBusMsgBoxRet = 120;
// RunLayout calls the script under this id before it falls back to the native layout.
constexpr int32_t kCbRecalcLayot = 42;

// The four prototype ids must stay consecutive and in the order of the kMsgBtn indices, because
// the property code finds the array slot as id - kPropOkPrototype, e.g. 24 - 22 = slot 2.
enum MsgBoxPropertyId : int32_t {
    kPropMinRect = 12,
    kPropMaxRect = 13,
    kPropMbStyle = 14,
    kPropCaptionLayer = 15,
    kPropMsgLayer = 16,
    kPropBgLayer = 17,
    kPropEdges = 18,
    kPropSpaceCaptionMsg = 19,
    kPropSpaceMsgBtns = 20,
    kPropSpaceBtns = 21,
    kPropOkPrototype = 22,
    kPropYesPrototype = 23,
    kPropNoPrototype = 24,
    kPropCancelPrototype = 25,
};

// The name and id lookups and both listing methods read this table, while the values go through
// the switches in GetProperty, GetDefaultPropertyValue and SetProperty. A new property needs an
// entry here and a case in each switch.
const UiPropertyRecord kMsgBoxProperties[] = {
    {kPropMinRect, "minRect", 1},
    {kPropMaxRect, "maxRect", 1},
    {kPropMbStyle, "mbStyle", 1},
    {kPropCaptionLayer, "captionLayerIdx", 1},
    {kPropMsgLayer, "msgLayerIdx", 1},
    {kPropBgLayer, "bgLayerIdx", 1},
    {kPropEdges, "edges", 1},
    {kPropSpaceCaptionMsg, "spaceBwCaptionAndMsg", 1},
    {kPropSpaceMsgBtns, "spaceBwMsgAndBtns", 1},
    {kPropSpaceBtns, "spaceBwBtns", 1},
    {kPropOkPrototype, "okBtnPrototype", 1},
    {kPropYesPrototype, "yesBtnPrototype", 1},
    {kPropNoPrototype, "noBtnPrototype", 1},
    {kPropCancelPrototype, "cancelBtnPrototype", 1},
};

// Looks at appearance 0 only. A negative index, such as the unset default of -2, is refused before
// the list is indexed.
bool IsTextLayerAt(const Wnd* w, int32_t index) {
    if (index < 0 || index >= w->GetNumLayers()) return false;
    const WndLayer* l = w->LayerList(0)[size_t(index)];
    return l && l->type == kLayerText;
}

// Walks the parent chain from `of` upwards, so a class counts as its own ancestor.
bool ClassIsAncestorOrSelf(const ClassInfo* ancestor, const ClassInfo* of) {
    for (const ClassInfo* c = of; c; c = c->parent)
        if (c == ancestor) return true;
    return false;
}

UiObj* NewMsgBox() { return new UiMsgBoxWnd(); }

}  // namespace

UiMsgBoxWnd::UiMsgBoxWnd() { m_activationOrder = 0; }

// Keeps exactly one button set and one default choice and drops all other bits. The tests run in
// order, so MB_OK wins over the other sets and MB_DEFAULT_FIRST over the other defaults. A style
// of 0 becomes MB_OK | MB_DEFAULT_FIRST.
int32_t UiMsgBoxWnd::NormalizeMsgBoxStyle(int32_t style) {
    const int32_t set = (style & MB_OK) ? MB_OK : (style & MB_YESNO) ? MB_YESNO : (style & MB_YESNOCANCEL) ? MB_YESNOCANCEL : MB_OK;
    const int32_t def = (style & MB_DEFAULT_FIRST)    ? MB_DEFAULT_FIRST
                        : (style & MB_DEFAULT_SECOND) ? MB_DEFAULT_SECOND
                        : (style & MB_DEFAULT_THIRD)  ? MB_DEFAULT_THIRD
                                                      : MB_DEFAULT_FIRST;
    return set | def;
}

// A missing text comes back as an empty string, so callers get a readable pointer either way.
const char16_t* UiMsgBoxWnd::GetCaptionText() const {
    const char16_t* t = GetText(m_captionLayer);
    return t ? t : u"";
}

const char16_t* UiMsgBoxWnd::GetMessageText() const {
    const char16_t* t = GetText(m_msgLayer);
    return t ? t : u"";
}

bool UiMsgBoxWnd::InitFromPrototype(Wnd* prototype) {
    // The prototype may be of this box's class or of one of its ancestors; a sibling or a more
    // derived class is refused before anything is taken from it.
    if (!prototype || !ClassIsAncestorOrSelf(prototype->GetClass(), GetClass())) return false;
    if (!Wnd::InitFromPrototype(prototype)) return false;
    // Only a prototype of exactly MsgBoxWnd must bring the layers checked below; one of another
    // accepted class passes without them. When a check fails, the base initialisation has already
    // run, so false does not mean the box is unchanged.
    if (prototype->GetClass() != &MsgBoxWnd::s_classInfo) return true;
    if (!IsTextLayerAt(this, m_captionLayer) || !IsTextLayerAt(this, m_msgLayer)) {
        VK2_ERROR("MsgBoxWnd: the prototype '%s' has no text layers at the caption and message slots %d, %d",
                  prototype->GetName(), m_captionLayer, m_msgLayer);
        return false;
    }
    if (m_bgLayer < 0 || m_bgLayer >= GetNumLayers() || GetNumAppearances() < 1 || !LayerList(0)[size_t(m_bgLayer)]) {
        VK2_ERROR("MsgBoxWnd: the prototype '%s' has no background layer at slot %d", prototype->GetName(), m_bgLayer);
        return false;
    }
    return true;
}

// The order matters: the style decides which buttons exist, and the layout measures both the texts
// and the buttons, so it comes last. Null texts are stored as empty ones. It can be called again
// on the same box, since CreateButtons adjusts the existing set.
void UiMsgBoxWnd::Setup(const char16_t* caption, const char16_t* message, int32_t style) {
    SetText(caption ? caption : u"", m_captionLayer, 0);
    SetText(message ? message : u"", m_msgLayer, 0);
    m_mbStyle = NormalizeMsgBoxStyle(style);
    CreateButtons();
    RunLayout();
}

// A script that answers true has done the layout itself. With no successful call, or with the
// answer false, the native layout runs.
void UiMsgBoxWnd::RunLayout() {
    bool answer = false;
    if (CallScriptBool(kCbRecalcLayot, answer) && answer) return;
    RecalcLayot();
}

void UiMsgBoxWnd::RemoveButton(int32_t index) {
    // The slot is freed so that a later Setup that needs the button makes it again.
    if (m_buttons[index] != kUiHandleNone && g_uiManager) g_uiManager->RemoveUiObj(m_buttons[index]);
    m_buttons[index] = kUiHandleNone;
}

// Brings the buttons in line with the style: those still needed are kept, since CreateButton
// leaves a filled slot alone, and the others are removed. Going from MB_YESNO to MB_OK makes OK
// and removes Yes and No.
void UiMsgBoxWnd::CreateButtons() {
    int32_t defaultButton = kMsgBtnOk;
    if (m_mbStyle & MB_OK) {
        CreateButton(kMsgBtnOk);
        for (int32_t i : {kMsgBtnYes, kMsgBtnNo, kMsgBtnCancel}) RemoveButton(i);
    } else if (m_mbStyle & MB_YESNO) {
        CreateButton(kMsgBtnYes);
        CreateButton(kMsgBtnNo);
        RemoveButton(kMsgBtnOk);
        RemoveButton(kMsgBtnCancel);
        // With two buttons there is no third choice, so MB_DEFAULT_THIRD falls back to Yes here.
        defaultButton = (m_mbStyle & MB_DEFAULT_SECOND) ? kMsgBtnNo : kMsgBtnYes;
    } else {
        for (int32_t i : {kMsgBtnYes, kMsgBtnNo, kMsgBtnCancel}) CreateButton(i);
        RemoveButton(kMsgBtnOk);
        defaultButton = (m_mbStyle & MB_DEFAULT_SECOND)  ? kMsgBtnNo
                        : (m_mbStyle & MB_DEFAULT_THIRD) ? kMsgBtnCancel
                                                         : kMsgBtnYes;
    }
    // The default button can be absent when its prototype was not found, so the default child is
    // set only if the window exists and belongs to this box.
    Wnd* w = g_uiManager ? g_uiManager->GetWindow(m_buttons[defaultButton]) : nullptr;
    if (w && w->GetParent() == this) SetDefaultActivatableChild(w->GetName());
}

// Gives up quietly when the slot is filled, no prototype name is set or the prototype is not
// alive. The box then simply lacks that button, and the layout and handle lookup skip the empty
// slot.
void UiMsgBoxWnd::CreateButton(int32_t index) {
    if (!g_uiManager || m_buttons[index] != kUiHandleNone) return;
    const char* protoName = m_buttonPrototypes[index].CStr();
    if (!*protoName) return;
    Wnd* prototype = g_uiManager->GetWindow(g_uiManager->GetPrototypeByName(protoName));
    if (!prototype || !prototype->IsAlive()) return;
    // The new object gets the class of the prototype, so a box can use a derived button class
    // without code here.
    const UiHandle h = g_uiManager->CreateUiObj(prototype->GetClass()->name, true, kUiHandleNone);
    Wnd* button = g_uiManager->GetWindow(h);
    if (!button) return;
    m_buttons[index] = h;
    char name[32];
    std::snprintf(name, sizeof name, "MsgBtn_%d", index);
    button->SetName(name);
    // The table name joins the names of box and button, so buttons of differently named boxes get
    // separate tables: a box "Ask" and index 1 give "Ask_MsgBtn_1".
    const std::string table = std::string(GetName()) + "_" + name;
    BindWindowScriptTable(button, table.c_str(), protoName);
    button->InitFromPrototype(prototype);
    AddChild(button, false, true);
}

// Measures a layer's text within the given space, stores the measured rectangle in the layer and
// returns the size. False means there is no text; the size is then 0 and the layer rectangle is
// left alone, which lets the layout drop the gap beside it.
bool UiMsgBoxWnd::MeasureLayer(int32_t layer, float availW, float availH, float& w, float& h) {
    w = h = 0.0f;
    const char16_t* text = GetText(layer);
    if (!text || !*text) return false;
    const TextRect area{0, 0, availW, availH};
    TextRect measured;
    if (FontManager* fm = GetFontManager())
        fm->MeasureText(text, GetFont(layer, m_appearance), area, GetTextFormatFlags(layer, m_appearance), &area,
                        kDefaultSpacing, kDefaultSpacing, kDefaultSpacing, &measured);
    w = measured.w;
    h = measured.h;
    SetLayerRect(UiRect{measured.x, measured.y, w, h}, layer, m_appearance);
    return true;
}

// Sizes the box around its content and centres it on the 1024 x 768 virtual screen. Only w and h
// of m_minRect and m_maxRect count. The maximum limits the space offered to the texts, not the box
// itself, so a wide button row can still exceed it.
void UiMsgBoxWnd::RecalcLayot() {
    int32_t n = 0;
    float sumW = 0, bh = 0;
    Wnd* buttons[kMsgBtnCount] = {};
    for (int32_t i = 0; i < kMsgBtnCount; ++i) {
        buttons[i] = g_uiManager ? g_uiManager->GetWindow(m_buttons[i]) : nullptr;
        if (!buttons[i]) continue;
        ++n;
        sumW += buttons[i]->GetRect().w;
        bh = std::max(bh, buttons[i]->GetRect().h);
    }
    // Gaps lie only between buttons: two of width 80 with a gap of 10 make 170. The test for n
    // keeps an empty row from getting a negative width.
    const float rowW = n ? sumW + float(n - 1) * m_spaceBtns : 0.0f;
    const float el = m_edges[0], et = m_edges[1], er = m_edges[2], eb = m_edges[3];
    float msgW = 0, msgH = 0, capW = 0, capH = 0;
    const float availW = m_maxRect.w - el - er;
    const float availH = m_maxRect.h - et - eb - bh - m_spaceMsgBtns;
    // The message is measured first because the caption gets only the height it leaves. With 330
    // available, a message of 60 and a gap of 5, the caption may use 265.
    const bool hasMsg = MeasureLayer(m_msgLayer, availW, availH, msgW, msgH);
    const bool hasCaption =
        MeasureLayer(m_captionLayer, availW, availH - (hasMsg ? m_spaceCaptionMsg + msgH : 0.0f), capW, capH);
    // The widest of caption, message and button row sets the width. With edges of 10, a message of
    // 300 and a row of 170, the box is 320 wide unless the minimum is larger.
    const float width = std::max(el + er + std::max({capW, msgW, rowW}), m_minRect.w);
    // A gap counts only if there is text next to it. Caption 20, message 60, gaps 5 and 20, edges
    // 10 and 10 and buttons 30 high add up to 155.
    const float height = std::max(capH + msgH + (hasMsg && hasCaption ? m_spaceCaptionMsg : 0.0f) +
                                      (hasMsg || hasCaption ? m_spaceMsgBtns : 0.0f) + et + eb + bh,
                                  m_minRect.h);
    SetLayerRect(UiRect{0, 0, width, height}, m_bgLayer, m_appearance);
    m_rect = UiRect{(1024.0f - width) * 0.5f, (768.0f - height) * 0.5f, width, height};
    if (hasCaption) SetLayerRect(UiRect{(width - capW) * 0.5f, et, capW, capH}, m_captionLayer, 0);
    if (hasMsg)
        SetLayerRect(UiRect{(width - msgW) * 0.5f, et + (hasCaption ? capH + m_spaceCaptionMsg : 0.0f), msgW, msgH},
                     m_msgLayer, 0);
    float x = (width - rowW) * 0.5f;
    // Buttons share a centre line measured from the bottom edge, so different heights still line
    // up. With height 155, bottom edge 10 and tallest button 30 the line is at 130, and a 30 high
    // button starts at 115.
    const float yc = height - eb - bh * 0.5f;
    for (Wnd* b : buttons) {
        if (!b) continue;
        b->SetLeft(x);
        b->SetTop(yc - b->GetRect().h * 0.5f);
        x += b->GetRect().w + m_spaceBtns;
    }
}

// kUiHandleNone must be refused first, since empty slots hold that same value and would match. A
// handle whose window no longer exists gives -1 too.
int32_t UiMsgBoxWnd::ButtonIndexOf(UiHandle handle) const {
    if (handle == kUiHandleNone) return -1;
    for (int32_t i = 0; i < kMsgBtnCount; ++i)
        if (m_buttons[i] == handle && g_uiManager && g_uiManager->GetWindow(handle)) return i;
    return -1;
}

// Cancelling always yields an answer the box offers: OK for a box with only OK, No for a yes/no
// box, otherwise Cancel.
int32_t UiMsgBoxWnd::GetCancelResult() const {
    if (m_mbStyle & MB_OK) return kMsgBtnOk;
    if (m_mbStyle & MB_YESNO) return kMsgBtnNo;
    return kMsgBtnCancel;
}

// Reports the button index, then removes the box. Removal comes last because the report carries
// the box's own handle; the handlers here touch no member after calling this.
void UiMsgBoxWnd::Close(int32_t result) {
    const UiHandle self = GetUiHandle();
    MessageBus* bus = GetMessageBus();
    if (!bus || !bus->Post(BusMessage{kBusMsgBoxRet, result, self})) {
        // The bus is full: the answer still reaches the scripts next frame.
        VK2_WARNING("MsgBoxWnd: the bus took no message 120; the box answers through the UI events");
        if (g_uiManager) {
            UiValue v1, v2;
            v1.SetUInt(uint32_t(result));
            v2.SetUInt(uint32_t(self));
            g_uiManager->SendUiEvent(kUiEventMsgBoxRet, -1, -1, kDeliverNextFrame, v1, v2);
        }
    }
    if (g_uiManager) g_uiManager->RemoveUiObj(self);
}

// The answer is given on button press, not on release. A press on anything but an answer button
// returns false and leaves the box open.
bool UiMsgBoxWnd::OnMouseLButtonDown(float, float, UiHandle handle) {
    if (m_style & kWndFocusOnLButton) TakeKeyboardFocus();
    const int32_t index = ButtonIndexOf(handle);
    if (index < 0) return false;
    Close(index);
    return true;
}

bool UiMsgBoxWnd::OnKeyboardKeyDown(int32_t key, UiHandle handle) {
    // Keys that move between buttons are used up here and cannot also answer the box.
    if (HandleNavigationKey(key)) return true;
    // These keys answer with the button whose handle came with the event; if that is not an answer
    // button, nothing happens. The method returns false even after closing the box.
    if (key == 13 || key == 32) {
        const int32_t index = ButtonIndexOf(handle);
        if (index >= 0) Close(index);
    } else if (key == 27) {
        Close(GetCancelResult());
    }
    return false;
}

bool UiMsgBoxWnd::OnJoystickKeyDown(int32_t key, UiHandle handle, int32_t) {
    // Unlike the keyboard handler, this one ignores the navigation result, so the key is still
    // compared with the answer and cancel codes below.
    HandleNavigationKey(key);
    if (key == 243 || key == 276 || key == 295) {
        const int32_t index = ButtonIndexOf(handle);
        if (index >= 0) Close(index);
    } else if (key == 244 || key == 277 || key == 297 || key == 298) {
        Close(GetCancelResult());
    }
    return false;
}

void UiMsgBoxWnd::OnResetDevice() {
    Wnd::OnResetDevice();
    // Goes through RunLayout, so a script layout is asked again here as well. A box that is off
    // screen keeps its old layout.
    if (IsOnScreen()) RunLayout();
}

// The box's own table is searched first, so an entry there hides a base property of the same name.
const UiPropertyRecord* UiMsgBoxWnd::FindProperty(const char* name) {
    if (const UiPropertyRecord* r = controls::FindIn(kMsgBoxProperties, name)) return r;
    return Wnd::FindProperty(name);
}

const UiPropertyRecord* UiMsgBoxWnd::FindPropertyById(int32_t id) {
    if (const UiPropertyRecord* r = controls::FindIn(kMsgBoxProperties, id)) return r;
    return Wnd::FindPropertyById(id);
}

// Ids of the base come first, then the box's own; GetPropertyNames keeps the same order.
void UiMsgBoxWnd::GetPropertyIds(EngineArray<int32_t>& ids) {
    Wnd::GetPropertyIds(ids);
    controls::PushIds(kMsgBoxProperties, ids);
}

void UiMsgBoxWnd::GetPropertyNames(EngineArray<const char*>& names) {
    Wnd::GetPropertyNames(names);
    controls::PushNames(kMsgBoxProperties, names);
}

// Sizes come back in the virtual 1024 x 768 units in which they are stored, not in the reference
// resolution they were set with.
bool UiMsgBoxWnd::GetProperty(int32_t id, UiValue& out) {
    switch (id) {
        case kPropMinRect: out.SetBounds(m_minRect.x, m_minRect.y, m_minRect.w, m_minRect.h); return true;
        case kPropMaxRect: out.SetBounds(m_maxRect.x, m_maxRect.y, m_maxRect.w, m_maxRect.h); return true;
        case kPropMbStyle: out.SetInt(m_mbStyle); return true;
        case kPropCaptionLayer: out.SetInt(m_captionLayer); return true;
        case kPropMsgLayer: out.SetInt(m_msgLayer); return true;
        case kPropBgLayer: out.SetInt(m_bgLayer); return true;
        case kPropEdges: out.SetVector4(m_edges[0], m_edges[1], m_edges[2], m_edges[3]); return true;
        case kPropSpaceCaptionMsg: out.SetFloat(m_spaceCaptionMsg); return true;
        case kPropSpaceMsgBtns: out.SetFloat(m_spaceMsgBtns); return true;
        case kPropSpaceBtns: out.SetFloat(m_spaceBtns); return true;
        case kPropOkPrototype:
        case kPropYesPrototype:
        case kPropNoPrototype:
        case kPropCancelPrototype: out.SetString(m_buttonPrototypes[id - kPropOkPrototype].CStr()); return true;
        default: return Wnd::GetProperty(id, out);
    }
}

// These are the values of an unset property, not the current state. The layer default of -2 is no
// valid index, and a style of 0 turns into a plain OK box in Setup.
bool UiMsgBoxWnd::GetDefaultPropertyValue(int32_t id, UiValue& out) {
    switch (id) {
        case kPropMinRect:
        case kPropMaxRect: out.SetBounds(0, 0, 0, 0); return true;
        case kPropMbStyle: out.SetInt(0); return true;
        case kPropCaptionLayer:
        case kPropMsgLayer:
        case kPropBgLayer: out.SetInt(-2); return true;
        case kPropEdges: out.SetVector4(0, 0, 0, 0); return true;
        case kPropSpaceCaptionMsg:
        case kPropSpaceMsgBtns:
        case kPropSpaceBtns: out.SetFloat(0); return true;
        case kPropOkPrototype:
        case kPropYesPrototype:
        case kPropNoPrototype:
        case kPropCancelPrototype: out.SetString(""); return true;
        default: return Wnd::GetDefaultPropertyValue(id, out);
    }
}

// Converts lengths from the reference resolution to virtual units: horizontal ones by sx, vertical
// ones by sy. An edge of 10 set for 800 x 600 is stored as 12.8. A reference size of 0 or less
// leaves edges and gaps unscaled. Nothing is laid out again here; new values show at the next
// layout.
bool UiMsgBoxWnd::SetProperty(int32_t id, const UiValue& value, const UiResolution& reference) {
    const float sx = reference.width > 0 ? 1024.0f / reference.width : 1.0f;
    const float sy = reference.height > 0 ? 768.0f / reference.height : 1.0f;
    switch (id) {
        case kPropMinRect:
        case kPropMaxRect: {
            const auto v = value.AsVector4();
            (id == kPropMinRect ? m_minRect : m_maxRect) =
                ScaleRectToVirtual(reference.width, reference.height, UiRect{v[0], v[1], v[2], v[3]});
            return true;
        }
        case kPropMbStyle: m_mbStyle = value.AsInt(); return true;
        case kPropCaptionLayer: m_captionLayer = value.AsInt(); return true;
        case kPropMsgLayer: m_msgLayer = value.AsInt(); return true;
        case kPropBgLayer: m_bgLayer = value.AsInt(); return true;
        case kPropEdges: {
            const auto v = value.AsVector4();
            m_edges[0] = v[0] * sx, m_edges[1] = v[1] * sy, m_edges[2] = v[2] * sx, m_edges[3] = v[3] * sy;
            return true;
        }
        case kPropSpaceCaptionMsg: m_spaceCaptionMsg = value.AsFloat() * sy; return true;
        case kPropSpaceMsgBtns: m_spaceMsgBtns = value.AsFloat() * sy; return true;
        case kPropSpaceBtns: m_spaceBtns = value.AsFloat() * sx; return true;
        case kPropOkPrototype:
        case kPropYesPrototype:
        case kPropNoPrototype:
        case kPropCancelPrototype: {
            const char* text = value.ToString();
            // A null string clears the name, and CreateButton then makes no button for that slot.
            m_buttonPrototypes[id - kPropOkPrototype] = text ? text : "";
            return true;
        }
        default: return Wnd::SetProperty(id, value, reference);
    }
}

namespace {

using A = ScriptMethodArgs;
using namespace native_push;

// Gives null when the script object is not a UiMsgBoxWnd. The methods below test for that and then
// do nothing or push null, 0 or false.
UiMsgBoxWnd* SM(A* a) { return dynamic_cast<UiMsgBoxWnd*>(a->Self<MsgBoxWnd>(MsgBoxWnd::s_classInfo)); }
// An argument without a WStr object counts as empty text. The pointer belongs to that WStr, so it
// must not outlive it.
const char16_t* WArg(A* a, int i) {
    auto* text = static_cast<WStr*>(a->GetObject(i, WStr::s_classInfo));
    return text ? text->GetText() : u"";
}
// The text object of a text layer of the normal appearance.
int PushLayerText(A* a, UiMsgBoxWnd* b, int32_t layer) {
    // Asking for kLayerText is what the cast to TextLayer relies on. Without a box or such a
    // layer, a null object is pushed.
    auto* l = b ? static_cast<TextLayer*>(b->FindLayerForRead(layer, 0, kLayerText)) : nullptr;
    return O(a, l ? l->GetTextObject() : nullptr);
}

// SetCaption and SetMsg change only the text, so a script that wants the box to fit must call
// RecalcLayot afterwards. HasMsgBoxStyle is true as soon as one bit of the mask is set.
const ScriptMethod kMsgBoxMethods[] = {
    {"Setup",
     [](A* a) {
         if (auto* b = SM(a)) {
             // The copies keep both texts valid for the whole of Setup, even if a script called
             // from its layout changes or frees the original strings.
             const std::u16string caption = WArg(a, 1);
             const std::u16string message = WArg(a, 2);
             b->Setup(caption.c_str(), message.c_str(), a->GetInt(3));
         }
         return 0;
     }},
    {"RecalcLayot",
     [](A* a) {
         // Calls the native layout directly rather than RunLayout, so a script handling the layout
         // callback can use it without being called again.
         if (auto* b = SM(a)) b->RecalcLayot();
         return 0;
     }},
    {"SetCaption",
     [](A* a) {
         if (auto* b = SM(a)) b->SetText(WArg(a, 1), b->CaptionLayer(), 0);
         return 0;
     }},
    {"GetCaption", [](A* a) { auto* b = SM(a); return PushLayerText(a, b, b ? b->CaptionLayer() : -1); }},
    {"SetMsg",
     [](A* a) {
         if (auto* b = SM(a)) b->SetText(WArg(a, 1), b->MessageLayer(), 0);
         return 0;
     }},
    {"GetMsg", [](A* a) { auto* b = SM(a); return PushLayerText(a, b, b ? b->MessageLayer() : -1); }},
    {"SetMsgBoxStyle",
     [](A* a) {
         if (auto* b = SM(a)) b->SetMsgBoxStyle(a->GetInt(1));
         return 0;
     }},
    {"GetMsgBoxStyle", [](A* a) { auto* b = SM(a); return I(a, b ? b->GetMsgBoxStyle() : 0); }},
    {"HasMsgBoxStyle", [](A* a) { auto* b = SM(a); return B(a, b && (b->GetMsgBoxStyle() & a->GetInt(1)) != 0); }},
    {nullptr, nullptr},
};

}  // namespace

// Attaches the script methods to the class and makes the registry create a UiMsgBoxWnd whenever
// "MsgBoxWnd" is asked for by name. It has to run before such a box is created that way.
void InstallMsgBoxClass() {
    MsgBoxWnd::s_classInfo.methods = kMsgBoxMethods;
    DefaultUiClassRegistry::SetFactory("MsgBoxWnd", NewMsgBox);
}

}  // namespace vk2
