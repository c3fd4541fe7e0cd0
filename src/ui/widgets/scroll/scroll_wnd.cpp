/*
 * Moves a position within a range by means of two buttons, two page areas and a draggable thumb,
 * all of them child windows found by name. Position changes from mouse, keys, script and
 * properties meet in SetPos, which clamps the value, places the parts again and calls
 * OnScrollChange; the slider overrides that last step and adds keys. Changes of range, page size
 * or style go through UpdateThumbLength, which first lets UpdateSideStates attach or detach the
 * thumb. The parts are kept as handles and looked up at each use, so the layout has nothing to
 * place until FindChildren has run.
 */
#include "ui/widgets/scroll/scroll_wnd.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/registry/class_registry.h"
#include "script/script_method_args.h"
#include "ui/manager/ui_manager.h"
#include "ui/natives/ui_script_classes.h"
#include "ui/objects/ui_class_registry.h"
#include "ui/values/string_tokenizer.h"
#include "ui/widgets/scroll/widget_properties.h"

namespace vk2 {

namespace {

// Tolerance for comparing positions, range ends and window sizes; a difference up to this counts
// as none.
constexpr float kEps = 0.001f;
constexpr int32_t kCbPostLoad = 41;

// These ids are tested before the ones of Wnd, whose properties are reached through the default
// branches, so an id equal to one of Wnd's would hide it.
enum ScrollPropertyId : int32_t {
    kPropRange = 33,
    kPropPos = 34,
    kPropStep = 35,
    kPropPage = 36,
    kPropScrollStyle = 37,
    kPropFixedThumbSize = 38,
    kPropMinThumbSize = 39,
    kPropSpaceBtnBar = 40,
    kPropSpaceEdgeBtn = 41,
};

// A new property needs an id, a row here, a higher count in the type, and a case in GetProperty,
// GetDefaultPropertyValue and SetProperty.
const WidgetPropertyTable<9> kScrollProperties = {{
    {kPropRange, "range", 1},
    {kPropPos, "pos", 1},
    {kPropStep, "step", 1},
    {kPropPage, "page", 1},
    {kPropScrollStyle, "scrollStyle", 1},
    {kPropFixedThumbSize, "fixedThumbSize", 1},
    {kPropMinThumbSize, "minThumbSize", 1},
    {kPropSpaceBtnBar, "spaceBtnBar", 1},
    {kPropSpaceEdgeBtn, "spaceEdgeBtn", 1},
}};

struct StyleName {
    const char* name;
    int32_t value;
};
const StyleName kStyleNames[] = {
    {"SWS_VERTICAL", SWS_VERTICAL},
    {"SWS_HORIZONTAL", SWS_HORIZONTAL},
    {"SWS_THUMB_RESIZABLE", SWS_THUMB_RESIZABLE},
    {"SWS_DISABLE_SCROLL_PREV", SWS_DISABLE_SCROLL_PREV},
    {"SWS_DISABLE_SCROLL_NEXT", SWS_DISABLE_SCROLL_NEXT},
    {"SWS_STEPWISE_THUMB_MOVEMENT", SWS_STEPWISE_THUMB_MOVEMENT},
};

Wnd* Live(UiHandle h) { return g_uiManager ? g_uiManager->GetWindow(h) : nullptr; }

// --- Script methods. ----------------------------------------------------------

using A = ScriptMethodArgs;
// The result can be null, and the script methods below test for it: setters then do nothing,
// getters push 0, false or -1. Their return value is the number of results pushed.
ScrollWnd* Self(A* a) { return a->Self<ScrollWnd>(ScrollWnd::s_classInfo); }

int MSetRange(A* a) {
    if (ScrollWnd* s = Self(a)) s->SetRange(a->GetFloat(1), a->GetFloat(2));
    return 0;
}
// The second argument is the reason code, passed on unchanged to OnScrollChange. The result tells
// whether the value lay within the range, not whether the position moved.
int MSetPos(A* a) {
    ScrollWnd* s = Self(a);
    a->PushBool(s && s->SetPos(a->GetFloat(1), a->GetInt(2)));
    return 1;
}
template <float (ScrollWnd::*Get)() const>
int MGetFloat(A* a) {
    ScrollWnd* s = Self(a);
    a->PushFloat(s ? (s->*Get)() : 0.0f);
    return 1;
}
template <void (ScrollWnd::*Set)(float)>
int MSetFloat(A* a) {
    if (ScrollWnd* s = Self(a)) (s->*Set)(a->GetFloat(1));
    return 0;
}
template <UiHandle (ScrollWnd::*Get)() const>
int MGetHandle(A* a) {
    ScrollWnd* s = Self(a);
    a->PushInt(s ? (s->*Get)() : -1);
    return 1;
}
int MSetStyle(A* a) {
    if (ScrollWnd* s = Self(a)) s->SetScrollStyle(a->GetInt(1));
    return 0;
}
int MGetStyle(A* a) {
    ScrollWnd* s = Self(a);
    a->PushInt(s ? s->GetScrollStyle() : 0);
    return 1;
}
// The sum is normalized again, and vertical wins there: adding SWS_HORIZONTAL to a vertical window
// changes nothing. To turn the window, SetScrollWndStyle must be given SWS_HORIZONTAL without
// SWS_VERTICAL.
int MAddStyle(A* a) {
    if (ScrollWnd* s = Self(a)) s->SetScrollStyle(s->GetScrollStyle() | a->GetInt(1));
    return 0;
}
// Removing SWS_VERTICAL from a vertical window leaves neither direction, which
// NormalizeScrollStyle turns back into vertical.
int MRemoveStyle(A* a) {
    if (ScrollWnd* s = Self(a)) s->SetScrollStyle(s->GetScrollStyle() & ~a->GetInt(1));
    return 0;
}
// With several bits in the argument, one of them being set is enough.
int MHasStyle(A* a) {
    ScrollWnd* s = Self(a);
    a->PushBool(s && (s->GetScrollStyle() & a->GetInt(1)) != 0);
    return 1;
}
int MRecalcLayout(A* a) {
    if (ScrollWnd* s = Self(a)) s->RecalcLayout();
    return 0;
}

const ScriptMethod kScrollMethods[] = {
    {"SetRange", MSetRange},
    {"GetMin", MGetFloat<&ScrollWnd::GetMin>},
    {"GetMax", MGetFloat<&ScrollWnd::GetMax>},
    {"SetPos", MSetPos},
    {"GetPos", MGetFloat<&ScrollWnd::GetPos>},
    {"SetPageSize", MSetFloat<&ScrollWnd::SetPageSize>},
    {"GetPageSize", MGetFloat<&ScrollWnd::GetPageSize>},
    {"SetStepSize", MSetFloat<&ScrollWnd::SetStepSize>},
    {"GetStepSize", MGetFloat<&ScrollWnd::GetStepSize>},
    {"SetScrollWndStyle", MSetStyle},
    {"GetScrollWndStyle", MGetStyle},
    {"AddScrollWndStyle", MAddStyle},
    {"RemoveScrollWndStyle", MRemoveStyle},
    {"HasScrollWndStyle", MHasStyle},
    {"GetPrevBtnHandle", MGetHandle<&ScrollWnd::GetPrevBtn>},
    {"GetNextBtnHandle", MGetHandle<&ScrollWnd::GetNextBtn>},
    {"GetPrevPageHandle", MGetHandle<&ScrollWnd::GetPrevPage>},
    {"GetNextPageHandle", MGetHandle<&ScrollWnd::GetNextPage>},
    {"GetThumbHandle", MGetHandle<&ScrollWnd::GetThumb>},
    {"SetFixedThumbSize", MSetFloat<&ScrollWnd::SetFixedThumbSize>},
    {"SetMinThumbSize", MSetFloat<&ScrollWnd::SetMinThumbSize>},
    {"SetSpaceBtnBar", MSetFloat<&ScrollWnd::SetSpaceBtnBar>},
    {"SetSpaceEdgeBtn", MSetFloat<&ScrollWnd::SetSpaceEdgeBtn>},
    {"RecalcLayout", MRecalcLayout},
    {nullptr, nullptr},
};

}  // namespace

// Leaves exactly one direction bit set and keeps the other bits. Vertical wins when both or
// neither are given, so 0 becomes SWS_VERTICAL; only SWS_HORIZONTAL on its own gives a horizontal
// window.
int32_t NormalizeScrollStyle(int32_t style) {
    if ((style & SWS_VERTICAL) || !(style & SWS_HORIZONTAL)) return (style | SWS_VERTICAL) & ~SWS_HORIZONTAL;
    return (style | SWS_HORIZONTAL) & ~SWS_VERTICAL;
}

// Combines the style names in a text separated by white space. Case matters, unknown words are
// skipped, and null gives 0. The direction is not settled here; SetScrollStyle does that.
int32_t ParseScrollStyle(const char* text) {
    StringTokenizer& t = GetUiTokenizer();
    t.SetDelimiters(" \t\r\n");
    t.Tokenize(text ? text : "");
    int32_t style = 0;
    for (int i = 0; i < t.Count(); ++i)
        for (const StyleName& s : kStyleNames)
            if (std::strcmp(t[i], s.name) == 0) style |= s.value;
    return style;
}

ClassInfo ScrollWnd::s_classInfo("ScrollWnd", sizeof(ScrollWnd), CreateClassInstance<ScrollWnd>, DestroyClassInstance,
                                 &Wnd::s_classInfo, kScrollMethods);
// The slider has no method table of its own and names ScrollWnd as its base class.
ClassInfo SliderWnd::s_classInfo("SliderWnd", sizeof(SliderWnd), CreateClassInstance<SliderWnd>, DestroyClassInstance,
                                 &ScrollWnd::s_classInfo, nullptr);

ScrollWnd::ScrollWnd() { SetClassInfo(&s_classInfo); }

ScrollWnd::~ScrollWnd() = default;

// The drag ends first, while the thumb still exists, so that the mouse capture does not stay with
// a removed window.
void ScrollWnd::Shutdown() {
    EndDrag();
    if (m_thumb != kUiHandleNone && g_uiManager) {
        // A thumb outside the children is not removed with them.
        g_uiManager->RemoveUiObj(m_thumb);
    }
    m_thumb = kUiHandleNone;
    Wnd::Shutdown();
}

// A window hidden in the middle of a drag would otherwise keep the mouse captured.
void ScrollWnd::OnAfterHideFromScreen() {
    EndDrag();
    Wnd::OnAfterHideFromScreen();
}

// --- Geometry helpers. ----------------------------------------------------------

Wnd* ScrollWnd::ThumbChild() const { return m_thumb == kUiHandleNone ? nullptr : GetChildByUiHandle(m_thumb); }

// Length, Start and their setters work along the scroll axis only, which lets the layout code
// serve both directions; the other axis keeps its values.
float ScrollWnd::Length(const Wnd* w) const {
    const UiRect r = w->GetRect();
    return IsVertical() ? r.h : r.w;
}
float ScrollWnd::Start(const Wnd* w) const {
    const UiRect r = w->GetRect();
    return IsVertical() ? r.y : r.x;
}
void ScrollWnd::SetStart(Wnd* w, float v) {
    UiRect r = w->GetRect();
    (IsVertical() ? r.y : r.x) = v;
    w->SetRect(r);
}
void ScrollWnd::SetLength(Wnd* w, float v) {
    UiRect r = w->GetRect();
    (IsVertical() ? r.h : r.w) = v;
    w->SetRect(r);
}

// The room between the buttons in which the thumb moves. With a height of 200 and an m_buttonSpan
// of 20 it is 160; a window too short for its buttons gives 0 rather than a negative length.
float ScrollWnd::GetTrack() const {
    const float length = IsVertical() ? m_rect.h : m_rect.w;
    return std::max(0.0f, length - 2.0f * m_buttonSpan);
}

// Converts a length given for a reference resolution to the 1024 x 768 base: 10 at a reference
// height of 1536 becomes 5 in a vertical window. The direction at the time of the call picks the
// axis, so a style set later does not rescale a stored length. A reference size of 0 leaves the
// value as it is.
float ScrollWnd::ScaleLength(float v, const UiResolution& reference) const {
    if (IsVertical()) return reference.height != 0.0f ? v * 768.0f / reference.height : v;
    return reference.width != 0.0f ? v * 1024.0f / reference.width : v;
}

// --- Position and range. --------------------------------------------------------

bool ScrollWnd::SetPos(float value, int32_t reason) {
    // NaN and infinity are refused here, since they would spread into the rectangles of the parts.
    if (!std::isfinite(value)) return false;
    // Tested on the value as requested: in the range 0 to 10, SetPos(15) moves to 10 and returns
    // false.
    const bool inside = m_min <= value && value <= m_max;
    // std::clamp requires m_min <= m_max, which SetRange maintains.
    const float clamped = std::clamp(value, m_min, m_max);
    // An unchanged position sends no event, so setting the same value again from a handler does
    // not loop.
    if (std::fabs(clamped - m_pos) <= kEps) return inside;
    const float old = m_pos;
    m_pos = clamped;
    PlaceThumb();
    UpdateSideStates();
    // Called last, because the event of ScrollWnd is delivered at once: a handler that reads the
    // position or calls SetPos again finds the parts already in place.
    OnScrollChange(reason, old, m_pos);
    return inside;
}

void ScrollWnd::SetRange(float a, float b) {
    if (!std::isfinite(a) || !std::isfinite(b)) return;
    // The maximum is taken as given and the minimum never exceeds it. A reversed pair collapses to
    // the second value: SetRange(10, 4) sets both ends to 4.
    m_min = std::min(a, b);
    m_max = b;
    // The thumb is updated even if the position stays, since its length and place depend on the
    // range. SetPos then pulls the position into the new range and sends an event, with reason -1,
    // only if it moved.
    UpdateThumbLength();
    SetPos(m_pos, -1);
}

void ScrollWnd::SetPageSize(float size) {
    if (!std::isfinite(size)) return;
    m_pageSize = size;
    UpdateThumbLength();
}

void ScrollWnd::SetStepSize(float size) {
    if (std::isfinite(size)) m_stepSize = size;
}

void ScrollWnd::SetScrollStyle(int32_t style) {
    m_scrollStyle = NormalizeScrollStyle(style);
    UpdateThumbLength();
}

void ScrollWnd::SetFixedThumbSize(float v) {
    if (!std::isfinite(v)) return;
    m_fixedThumbSize = v;
    RecalcLayout();
}
void ScrollWnd::SetMinThumbSize(float v) {
    if (!std::isfinite(v)) return;
    m_minThumbSize = v;
    RecalcLayout();
}
void ScrollWnd::SetSpaceBtnBar(float v) {
    if (!std::isfinite(v)) return;
    m_spaceBtnBar = v;
    RecalcLayout();
}
void ScrollWnd::SetSpaceEdgeBtn(float v) {
    if (!std::isfinite(v)) return;
    m_spaceEdgeBtn = v;
    RecalcLayout();
}

// Tells the parent at once; without a parent nothing is sent. The first value is the reason: 0 to
// 3 for the buttons, 4 to 7 for the page areas, 8 for a drag, 10 for slider keys, -1 for ranges
// and properties. The second holds the new position in x and the old one in y.
void ScrollWnd::OnScrollChange(int32_t reason, float oldPos, float newPos) {
    Wnd* parent = GetParent();
    if (!parent || !g_uiManager) return;
    UiValue v1, v2;
    v1.SetInt(reason);
    v2.SetPointF(newPos, oldPos);
    g_uiManager->SendUiEvent(IsVertical() ? kUiEventVScrollChange : kUiEventHScrollChange, GetUiHandle(),
                             parent->GetUiHandle(), kDeliverImmediate, v1, v2);
}

// --- Layout. ----------------------------------------------------------------------

void ScrollWnd::RecalcLayout() {
    // Both buttons and both page areas must exist. If one is missing, nothing is moved and
    // m_buttonSpan keeps its last value.
    Wnd* prev = Live(m_prevBtn);
    Wnd* next = Live(m_nextBtn);
    if (!prev || !next || !Live(m_prevPage) || !Live(m_nextPage)) return;
    m_buttonSpan = m_spaceBtnBar + prev->GetRect().h + m_spaceEdgeBtn;
    SetStart(prev, m_spaceEdgeBtn);
    // The next button is placed from the far end: length 200, edge space 2 and button length 16
    // put it at 182.
    SetStart(next, (IsVertical() ? m_rect.h : m_rect.w) - m_spaceEdgeBtn - Length(next));
    UpdateThumbLength();
}

void ScrollWnd::UpdateThumbLength() {
    // Has to come first, as it decides whether the thumb is a child at this moment; a detached
    // thumb needs no length.
    UpdateSideStates();
    Wnd* thumb = ThumbChild();
    if (!thumb) return;
    const float track = GetTrack();
    float len = m_fixedThumbSize;
    if (m_scrollStyle & SWS_THUMB_RESIZABLE) {
        // The thumb takes the share of the track that a page has of the whole content. Range 0 to
        // 90, page 10 and track 200 give 10 * 200 / 100 = 20.
        const float span = m_max - m_min + m_pageSize;
        len = (m_max == m_min || span == 0.0f) ? 0.0f : m_pageSize * track / span;
    }
    if (!std::isfinite(len)) len = 0.0f;
    // The minimum cannot exceed the track here: UpdateSideStates has already detached the thumb
    // when the track is shorter than m_minThumbSize.
    if (len > track)
        len = track;
    else
        len = std::max(len, m_minThumbSize);
    AddChild(thumb, false, true);
    SetLength(thumb, len);
    PlaceThumb();
}

void ScrollWnd::PlaceThumb() {
    Wnd* thumb = ThumbChild();
    if (!thumb) return;
    // The fraction of the range covered so far, 0 for an empty range to avoid dividing by zero. It
    // is applied to the track less the thumb: span 20, track 160, thumb 40 and fraction 0.5 give
    // 20 + 0.5 * 120 = 80.
    const float f = (m_max == m_min) ? 0.0f : (m_pos - m_min) / (m_max - m_min);
    SetStart(thumb, m_buttonSpan + f * (GetTrack() - Length(thumb)));
    LayoutPageAreas();
}

// Fills the gaps between the buttons and the thumb with the page areas, so it must follow each
// move of the thumb or button. With the thumb at 80 to 120 and the buttons' inner limits at 20 and
// 180, both areas are 60 long.
void ScrollWnd::LayoutPageAreas() {
    Wnd* prevPage = Live(m_prevPage);
    Wnd* nextPage = Live(m_nextPage);
    Wnd* prev = Live(m_prevBtn);
    Wnd* next = Live(m_nextBtn);
    if (!prevPage || !nextPage || !prev || !next) return;
    // Without an attached thumb the two areas meet in the middle of the track.
    float start = m_buttonSpan + GetTrack() / 2.0f, end = start;
    if (Wnd* thumb = ThumbChild()) {
        start = Start(thumb);
        end = start + Length(thumb);
    }
    const float prevTop = Start(prev) + Length(prev) + m_spaceBtnBar;
    UiRect r = prevPage->GetRect();
    (IsVertical() ? r.y : r.x) = prevTop;
    (IsVertical() ? r.h : r.w) = start - prevTop;
    prevPage->SetRect(r);
    r = nextPage->GetRect();
    (IsVertical() ? r.y : r.x) = end;
    (IsVertical() ? r.h : r.w) = Start(next) - m_spaceBtnBar - end;
    nextPage->SetRect(r);
}

// Switches each button together with its page area and attaches or detaches the thumb. m_sideState
// remembers the result: bit 1 for the previous side, bit 2 for the next.
void ScrollWnd::UpdateSideStates() {
    auto canScroll = [&](int32_t state) {
        return GetTrack() >= m_minThumbSize && std::fabs(m_max - m_min) >= kEps && state != 0;
    };
    // Uses the state left by the last call. While it holds, both sides stay on even at an end of
    // the range, unless a disable style forbids it; the mouse handler then does the check for the
    // ends.
    const bool can = canScroll(m_sideState);
    const bool prevOn = !(m_scrollStyle & SWS_DISABLE_SCROLL_PREV) && (std::fabs(m_pos - m_min) > kEps || can);
    const bool nextOn = !(m_scrollStyle & SWS_DISABLE_SCROLL_NEXT) && (std::fabs(m_pos - m_max) > kEps || can);
    constexpr uint32_t kOffBits = kWndIgnoreMouse | kWndNoFocus | kWndGrayed;
    auto apply = [&](UiHandle button, UiHandle page, bool on) {
        Wnd* b = Live(button);
        Wnd* p = Live(page);
        if (!b || !p) return;
        // Turning a side on clears all three bits, whoever set them.
        for (Wnd* w : {b, p}) w->SetStyle(on ? (w->GetStyle() & ~kOffBits) : (w->GetStyle() | kOffBits));
    };
    // Styles are written only when a side changes, so other style changes to these windows survive
    // the many calls in between.
    if (prevOn != ((m_sideState & 1) != 0)) apply(m_prevBtn, m_prevPage, prevOn);
    if (nextOn != ((m_sideState & 2) != 0)) apply(m_nextBtn, m_nextPage, nextOn);
    m_sideState = (nextOn ? 2 : 0) + (prevOn ? 1 : 0);
    // Live also finds a thumb that is currently detached, which ThumbChild does not.
    Wnd* thumb = Live(m_thumb);
    // Asked again with the new state: with both sides off, the thumb goes as well.
    if (canScroll(m_sideState)) {
        if (thumb) AddChild(thumb, false, true);
    } else {
        // The capture is released before the thumb leaves the window. m_thumb keeps its handle, so
        // the thumb can be attached again later.
        EndDrag();
        if (thumb && thumb->GetParent() == this) RemoveChild(thumb, true);
    }
    LayoutPageAreas();
}

void ScrollWnd::EndDrag() {
    // Without a drag this must do nothing, or it would release a capture that belongs to another
    // window.
    if (!m_dragging) return;
    m_dragging = false;
    m_dragOffset = 0.0f;
    if (g_uiManager) g_uiManager->CaptureMouse(kUiHandleNone);
}

void ScrollWnd::SetRect(const UiRect& rect) {
    const UiRect old = m_rect;
    Wnd::SetRect(rect);
    // A plain move needs no new layout, because the parts are placed relative to this window.
    if (std::fabs(old.w - m_rect.w) > kEps || std::fabs(old.h - m_rect.h) > kEps) RecalcLayout();
}

// --- Mouse. ------------------------------------------------------------------------

bool ScrollWnd::OnMouseLButtonDown(float x, float y, UiHandle handle) {
    if (m_style & kWndFocusOnLButton) TakeKeyboardFocus();
    const bool vertical = IsVertical();
    // Stops a press at an end of the range before it reaches SetPos.
    const bool atMin = std::fabs(m_pos - m_min) <= kEps, atMax = std::fabs(m_pos - m_max) <= kEps;
    if (handle == kUiHandleNone) return false;
    if (handle == m_prevBtn) {
        if (!atMin) SetPos(m_pos - m_stepSize, vertical ? 2 : 0);
    } else if (handle == m_nextBtn) {
        if (!atMax) SetPos(m_pos + m_stepSize, vertical ? 3 : 1);
    } else if (handle == m_prevPage) {
        if (!atMin) SetPos(m_pos - m_pageSize, vertical ? 6 : 4);
    } else if (handle == m_nextPage) {
        if (!atMax) SetPos(m_pos + m_pageSize, vertical ? 7 : 5);
    } else if (handle == m_thumb) {
        Wnd* thumb = Live(m_thumb);
        if (thumb && !m_dragging) {
            m_dragging = true;
            // The grip point within the thumb, so that it does not jump to the mouse: a thumb at
            // 80 pressed at 90 gives 10.
            m_dragOffset = vertical ? y - thumb->GetRect().y : x - thumb->GetRect().x;
            if (g_uiManager) g_uiManager->CaptureMouse(m_thumb);
        }
    }
    return false;
}

bool ScrollWnd::OnMouseMove(float x, float y, float, float, UiHandle handle) {
    if (!m_dragging || handle != m_thumb) return false;
    Wnd* thumb = Live(m_thumb);
    if (!thumb) return false;
    const float room = GetTrack() - Length(thumb);
    // A thumb that fills its track has nowhere to go.
    if (room <= 0.0f) return false;
    const float mouse = IsVertical() ? y : x;
    // The inverse of PlaceThumb. Mouse 120, offset 10, span 20 and room 120 give 90 / 120 = 0.75,
    // which is 7.5 in the range 0 to 10. Values beyond the ends are clamped by SetPos.
    float value = (mouse - m_dragOffset - m_buttonSpan) / room * (m_max - m_min) + m_min;
    if ((m_scrollStyle & SWS_STEPWISE_THUMB_MOVEMENT) && m_stepSize > 0.0f) {
        // Snaps to the nearest multiple of the step, counted from 0 and not from m_min; a tie goes
        // up. With step 2, 6.5 becomes 6 and 7 becomes 8.
        const float lower = m_stepSize * std::floor(value / m_stepSize);
        const float upper = lower + m_stepSize;
        value = std::fabs(upper - value) > std::fabs(lower - value) ? lower : upper;
    }
    SetPos(value, 8);
    return false;
}

bool ScrollWnd::OnMouseLButtonUp(float, float, UiHandle handle) {
    if (m_dragging && handle == m_thumb) EndDrag();
    return false;
}

// --- Loading. ------------------------------------------------------------------------

void ScrollWnd::FindChildren() {
    auto find = [&](const char* name) {
        Wnd* w = GetChildByName(name);
        return w ? w->GetUiHandle() : kUiHandleNone;
    };
    m_prevBtn = find("btnPrev");
    m_nextBtn = find("btnNext");
    m_prevPage = find("pagePrev");
    m_nextPage = find("pageNext");
    // A thumb already known is kept: it may come from the prototype or be detached, and then a
    // search among the children would not find it.
    if (m_thumb == kUiHandleNone) m_thumb = find("thumb");
}

bool ScrollWnd::PostLoad() {
    const bool result = Wnd::PostLoad();
    FindChildren();
    RecalcLayout();
    // RecalcLayout returns early when a button or page area is missing; the thumb still gets its
    // length and place here.
    UpdateThumbLength();
    return result;
}

bool ScrollWnd::InitFromPrototype(Wnd* prototype) {
    // Only a prototype of this class or of one of its bases.
    if (!prototype || !vk2::IsKindOf(GetClass(), prototype->GetClass())) return false;
    if (!Wnd::InitFromPrototype(prototype)) return false;
    // The prototype may be of a base class, so source is not read until the next line has made
    // sure that it is exactly a ScrollWnd.
    auto* source = static_cast<ScrollWnd*>(prototype);
    if (prototype->GetClass() != &ScrollWnd::s_classInfo || m_thumb != kUiHandleNone || !g_uiManager) return true;
    if (Wnd* copied = GetChildByName("thumb")) {
        // The prototype's thumb was among its children and came with them.
        m_thumb = copied->GetUiHandle();
        return true;
    }
    // The prototype's thumb may be detached, in which case it was not copied with the children and
    // a new one of the same class is made from it.
    Wnd* sourceThumb = Live(source->m_thumb);
    if (!sourceThumb) return true;
    const UiHandle h = g_uiManager->CreateUiObj(sourceThumb->GetClass()->name, false, kUiHandleNone);
    Wnd* thumb = g_uiManager->GetWindow(h);
    if (!thumb) return true;
    thumb->SetName("thumb");
    bool ok = RegisterPrototypeChild(thumb, sourceThumb);
    ok = ok && thumb->InitFromPrototype(sourceThumb);
    if (ok) {
        // PostLoad runs directly only when the script callback reports false. The new thumb is not
        // attached here; UpdateSideStates does that once there is something to scroll.
        if (!thumb->CallScript(kCbPostLoad, nullptr)) thumb->PostLoad();
        m_thumb = h;
    } else {
        // A half-built thumb is removed, and the window itself still counts as initialized, only
        // without a thumb.
        g_uiManager->RemoveUiObj(h);
    }
    return true;
}

// --- Properties. -------------------------------------------------------------------

VK2_WIDGET_PROPERTY_LOOKUPS(ScrollWnd, Wnd, kScrollProperties)

bool ScrollWnd::GetProperty(int32_t id, UiValue& out) {
    switch (id) {
        case kPropRange: out.SetVector3(m_min, m_max, 0.0f); return true;
        case kPropPos: out.SetFloat(m_pos); return true;
        case kPropStep: out.SetFloat(m_stepSize); return true;
        case kPropPage: out.SetFloat(m_pageSize); return true;
        case kPropScrollStyle: out.SetInt(m_scrollStyle); return true;
        // The four lengths come back as stored, after the scaling in SetProperty, and not in the
        // units of the reference resolution.
        case kPropFixedThumbSize: out.SetFloat(m_fixedThumbSize); return true;
        case kPropMinThumbSize: out.SetFloat(m_minThumbSize); return true;
        case kPropSpaceBtnBar: out.SetFloat(m_spaceBtnBar); return true;
        case kPropSpaceEdgeBtn: out.SetFloat(m_spaceEdgeBtn); return true;
        default: return Wnd::GetProperty(id, out);
    }
}

bool ScrollWnd::GetDefaultPropertyValue(int32_t id, UiValue& out) {
    switch (id) {
        case kPropRange: out.SetVector3(0.0f, 0.0f, 0.0f); return true;
        // The same value that NormalizeScrollStyle makes of an empty style.
        case kPropScrollStyle: out.SetInt(SWS_VERTICAL); return true;
        case kPropPos:
        case kPropStep:
        case kPropPage:
        case kPropFixedThumbSize:
        case kPropMinThumbSize:
        case kPropSpaceBtnBar:
        case kPropSpaceEdgeBtn: out.SetFloat(0.0f); return true;
        default: return Wnd::GetDefaultPropertyValue(id, out);
    }
}

// Known ids return true even if the setter refuses the value, as for one that is not finite.
bool ScrollWnd::SetProperty(int32_t id, const UiValue& value, const UiResolution& reference) {
    switch (id) {
        case kPropRange: {
            const auto v = value.AsVector3();
            SetRange(v[0], v[1]);
            return true;
        }
        // Clamped to the range in force at this moment, so the range has to be set before the
        // position.
        case kPropPos: SetPos(value.AsFloat(), -1); return true;
        case kPropStep: SetStepSize(value.AsFloat()); return true;
        case kPropPage: SetPageSize(value.AsFloat()); return true;
        case kPropScrollStyle:
            SetScrollStyle(value.Type() == kUiString || value.Type() == kUiWString ? ParseScrollStyle(value.ToString())
                                                                                   : value.AsInt());
            return true;
        case kPropFixedThumbSize: SetFixedThumbSize(ScaleLength(value.AsFloat(), reference)); return true;
        case kPropMinThumbSize: SetMinThumbSize(ScaleLength(value.AsFloat(), reference)); return true;
        case kPropSpaceBtnBar: SetSpaceBtnBar(ScaleLength(value.AsFloat(), reference)); return true;
        case kPropSpaceEdgeBtn: SetSpaceEdgeBtn(ScaleLength(value.AsFloat(), reference)); return true;
        default: return Wnd::SetProperty(id, value, reference);
    }
}

// --- Slider. ---------------------------------------------------------------------------

bool SliderWnd::OnKeyboardKeyDown(int32_t key, UiHandle) {
    // Navigation keys go first; one that is handled there does not move the slider.
    if (HandleNavigationKey(key)) return true;
    switch (key) {
        case 33: SetPos(m_pos - m_pageSize, 10); break;
        case 34: SetPos(m_pos + m_pageSize, 10); break;
        case 37:
        case 38: SetPos(m_pos - m_stepSize, 10); break;
        case 39:
        case 40: SetPos(m_pos + m_stepSize, 10); break;
        default: break;
    }
    // Also false after a move, so the return value does not tell whether the key was used.
    return false;
}

// Unlike the base class this needs no parent, names -1 as the target and delivers in the next
// frame. By then the slider may have moved again, so the positions in the event are those of this
// change.
void SliderWnd::OnScrollChange(int32_t reason, float oldPos, float newPos) {
    if (!g_uiManager) return;
    UiValue v1, v2;
    v1.SetInt(reason);
    v2.SetPointF(newPos, oldPos);
    g_uiManager->SendUiEvent(kUiEventSliderChange, GetUiHandle(), -1, kDeliverNextFrame, v1, v2);
}

// Registers each class under one name twice, for creating windows and for scripts.
// InitFromPrototype also creates the thumb by its class name.
void InstallScrollClasses() {
    DefaultUiClassRegistry::SetFactory("ScrollWnd", []() -> UiObj* { return new ScrollWnd(); });
    DefaultUiClassRegistry::SetFactory("SliderWnd", []() -> UiObj* { return new SliderWnd(); });
    SetUiScriptClassRecord("ScrollWnd", &ScrollWnd::s_classInfo);
    SetUiScriptClassRecord("SliderWnd", &SliderWnd::s_classInfo);
}

}  // namespace vk2
