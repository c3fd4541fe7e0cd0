/*
 * Shows one text layer of a window through a client area and scrolls it with a ScrollWnd that is
 * either a child from the window definition or built from a named prototype. RecalcLayout is the
 * centre: it measures the text, decides whether the bar is needed, then places the bar, the client
 * rectangle and the layer. Scrolling takes a shorter path, where an event moves the layer to the
 * bar's position without measuring again. The bar is held by handle and may be alive while it is
 * not a child, so code that uses it looks it up and tests for null.
 */
#include "ui/widgets/textbox/text_box_wnd.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <string>

#include "core/registry/class_registry.h"
#include "script/script_method_args.h"
#include "ui/fonts/font_manager.h"
#include "ui/fonts/text_layout.h"
#include "ui/manager/ui_manager.h"
#include "ui/manager/ui_script_tables.h"
#include "ui/natives/ui_script_classes.h"
#include "ui/objects/ui_class_registry.h"
#include "ui/values/string_tokenizer.h"
#include "ui/widgets/scroll/scroll_wnd.h"
#include "ui/widgets/scroll/widget_properties.h"

namespace vk2 {

namespace {

// Heights that differ by no more than this count as equal, so rounding in the text measurement
// does not bring up a bar.
constexpr float kEps = 0.001f;
constexpr int32_t kCbPostLoad = 41;

enum TextBoxPropertyId : int32_t {
    kPropTextBoxStyle = 76,
    kPropTextLayer = 77,
    kPropClientLeft = 78,
    kPropClientTop = 79,
    kPropClientRight = 80,
    kPropClientBottom = 81,
    kPropSpaceBwClientAndScroll = 82,
    kPropScrollTop = 83,
    kPropScrollRight = 84,
    kPropScrollBottom = 85,
    kPropScrollPrototype = 86,
    kPropScrollStep = 87,
    kPropScrollWheelStep = 88,
};

// GetDefaultPropertyValue takes any id found here as a float with default 0 unless it has its own
// case, so a new property of another type needs a case there too.
const WidgetPropertyTable<13> kTextBoxProperties = {{
    {kPropTextBoxStyle, "textBoxStyle", 1},
    {kPropTextLayer, "textLayer", 1},
    {kPropClientLeft, "clientLeft", 1},
    {kPropClientTop, "clientTop", 1},
    {kPropClientRight, "clientRight", 1},
    {kPropClientBottom, "clientBottom", 1},
    {kPropSpaceBwClientAndScroll, "spaceBwClientAndScroll", 1},
    {kPropScrollTop, "scrollTop", 1},
    {kPropScrollRight, "scrollRight", 1},
    {kPropScrollBottom, "scrollBottom", 1},
    {kPropScrollPrototype, "scrollPrototype", 1},
    {kPropScrollStep, "scrollStep", 1},
    {kPropScrollWheelStep, "scrollWheelStep", 1},
}};

const char kHideStyleName[] = "TBS_HIDE_SCROLLBAR_WHEN_NO_SCROLL";

// Words other than the known style name are skipped, and null or blank text gives 0. The
// delimiters are set on each call because the tokenizer is not owned here.
int32_t ParseTextBoxStyle(const char* text) {
    StringTokenizer& t = GetUiTokenizer();
    t.SetDelimiters(" \t\r\n");
    t.Tokenize(text ? text : "");
    int32_t style = 0;
    for (int i = 0; i < t.Count(); ++i)
        if (std::strcmp(t[i], kHideStyleName) == 0) style |= TBS_HIDE_SCROLLBAR_WHEN_NO_SCROLL;
    return style;
}

ScrollWnd* LiveBar(UiHandle h) {
    Wnd* w = g_uiManager ? g_uiManager->GetWindow(h) : nullptr;
    return ClassCast<ScrollWnd>(w, ScrollWnd::s_classInfo);
}

// --- Script methods. ----------------------------------------------------------

using A = ScriptMethodArgs;
// Gives null when the script object is not a text box. The getters below then push a neutral value
// such as -1, 0 or null, so the script still receives the one result that their return value
// promises.
TextBoxWnd* Self(A* a) { return a->Self<TextBoxWnd>(TextBoxWnd::s_classInfo); }

int MGetScrollText(A* a) {
    TextBoxWnd* t = Self(a);
    a->PushObject(t ? t->GetScrollText() : nullptr);
    return 1;
}
int MSetScrollText(A* a) {
    TextBoxWnd* t = Self(a);
    // Only a WStr object is accepted; with anything else the text stays as it is.
    auto* text = static_cast<WStr*>(a->GetObject(1, WStr::s_classInfo));
    if (t && text) t->SetScrollText(text->GetText());
    return 0;
}
int MGetLayer(A* a) {
    TextBoxWnd* t = Self(a);
    a->PushInt(t ? t->GetTextLayer() : -1);
    return 1;
}
int MGetStyle(A* a) {
    TextBoxWnd* t = Self(a);
    a->PushInt(t ? t->GetTextBoxStyle() : 0);
    return 1;
}
int MSetStyle(A* a) {
    if (TextBoxWnd* t = Self(a)) t->SetTextBoxStyle(a->GetInt(1));
    return 0;
}
int MAddStyle(A* a) {
    // Adding and removing bits goes through SetTextBoxStyle, so the layout follows when the hide
    // bit changes.
    if (TextBoxWnd* t = Self(a)) t->SetTextBoxStyle(t->GetTextBoxStyle() | a->GetInt(1));
    return 0;
}
int MRemoveStyle(A* a) {
    if (TextBoxWnd* t = Self(a)) t->SetTextBoxStyle(t->GetTextBoxStyle() & ~a->GetInt(1));
    return 0;
}
int MHasStyle(A* a) {
    TextBoxWnd* t = Self(a);
    // True when at least one bit of the mask is set, not only when all are.
    a->PushBool(t && (t->GetTextBoxStyle() & a->GetInt(1)) != 0);
    return 1;
}
int MGetScrollHandle(A* a) {
    TextBoxWnd* t = Self(a);
    a->PushInt(t ? t->GetScrollHandle() : -1);
    return 1;
}
int MGetClientRectQuat(A* a) {
    TextBoxWnd* t = Self(a);
    const UiRect r = t ? t->GetClientRect() : UiRect{};
    a->PushQuat(Quat(r.x, r.y, r.w, r.h));
    return 1;
}
// Which picks from x, y, width and height. The last two are sizes of the laid out area, unlike the
// clientRight and clientBottom properties, which are margins.
template <int Which>
int MGetClient(A* a) {
    TextBoxWnd* t = Self(a);
    const UiRect r = t ? t->GetClientRect() : UiRect{};
    const float v[4] = {r.x, r.y, r.w, r.h};
    a->PushFloat(v[Which]);
    return 1;
}
int MRecalc(A* a) {
    // Setting a margin property only stores it, so a script that changes margins after loading
    // calls this to see the effect.
    if (TextBoxWnd* t = Self(a)) t->RecalcLayout();
    return 0;
}
int MGetScrollPos(A* a) {
    TextBoxWnd* t = Self(a);
    a->PushFloat(t ? t->GetScrollPos() : 0.0f);
    return 1;
}
int MGetScrollStep(A* a) {
    TextBoxWnd* t = Self(a);
    a->PushFloat(t ? t->GetScrollStep() : 0.0f);
    return 1;
}
int MSetScrollStep(A* a) {
    if (TextBoxWnd* t = Self(a)) t->SetScrollStep(a->GetFloat(1));
    return 0;
}
int MGetWheelStep(A* a) {
    TextBoxWnd* t = Self(a);
    a->PushFloat(t ? t->GetScrollWheelStep() : 0.0f);
    return 1;
}
int MSetWheelStep(A* a) {
    if (TextBoxWnd* t = Self(a)) t->SetScrollWheelStep(a->GetFloat(1));
    return 0;
}

// Scripts find the methods by these strings, so each spelling, "RecalcLayot" included, has to stay
// as it is. The null row ends the table.
const ScriptMethod kTextBoxMethods[] = {
    {"GetScrollText", MGetScrollText},
    {"SetScrollText", MSetScrollText},
    {"GetScrollTextLayerIdx", MGetLayer},
    {"GetTextBoxStyle", MGetStyle},
    {"SetTextBoxStyle", MSetStyle},
    {"AddTextBoxStyle", MAddStyle},
    {"RemoveTextBoxStyle", MRemoveStyle},
    {"HasTextBoxStyle", MHasStyle},
    {"GetScrollHandle", MGetScrollHandle},
    {"GetClientRectQuat", MGetClientRectQuat},
    {"GetClientLeft", MGetClient<0>},
    {"GetClientTop", MGetClient<1>},
    {"GetClientWidth", MGetClient<2>},
    {"GetClientHeight", MGetClient<3>},
    {"RecalcLayot", MRecalc},
    {"GetScrollPos", MGetScrollPos},
    {"GetScrollStep", MGetScrollStep},
    {"SetScrollStep", MSetScrollStep},
    {"GetScrollWheelStep", MGetWheelStep},
    {"SetScrollWheelStep", MSetWheelStep},
    {nullptr, nullptr},
};

}  // namespace

ClassInfo TextBoxWnd::s_classInfo("TextBoxWnd", sizeof(TextBoxWnd), CreateClassInstance<TextBoxWnd>,
                                  DestroyClassInstance, &Wnd::s_classInfo, kTextBoxMethods);

TextBoxWnd::TextBoxWnd() { SetClassInfo(&s_classInfo); }

TextBoxWnd::~TextBoxWnd() = default;

void TextBoxWnd::Shutdown() {
    // A detached bar is not among the children the window removes.
    if (m_scrollHandle != kUiHandleNone && g_uiManager) g_uiManager->RemoveUiObj(m_scrollHandle);
    // With the handle cleared, a second Shutdown does not ask the manager to remove the bar again.
    m_scrollHandle = kUiHandleNone;
    Wnd::Shutdown();
}

// --- Text. -----------------------------------------------------------------------

WStr* TextBoxWnd::GetScrollText() const {
    // The cast relies on GetLayer being asked for the kLayerText kind.
    auto* layer = static_cast<TextLayer*>(GetLayer(m_textLayer, WA_NORMAL, kLayerText));
    return layer ? layer->GetTextObject() : nullptr;
}

void TextBoxWnd::SetScrollText(const char16_t* text) {
    if (!GetLayer(m_textLayer, WA_NORMAL, kLayerText)) return;
    Wnd::SetText(text ? text : u"", m_textLayer, WA_NORMAL);
    // A new text changes the height, and with it the scroll range and perhaps the need for a bar.
    RecalcLayout();
}

int32_t TextBoxWnd::FontHandle() const {
    auto* layer = static_cast<TextLayer*>(GetLayer(m_textLayer, WA_NORMAL, kLayerText));
    return layer ? layer->font.handle : -1;
}

void TextBoxWnd::SetTextBoxStyle(int32_t style) {
    // The exclusive or leaves the bits that differ. Only a change of the hide bit affects the
    // layout, so other bits are stored without measuring the text again.
    const bool changed = ((style ^ m_textBoxStyle) & TBS_HIDE_SCROLLBAR_WHEN_NO_SCROLL) != 0;
    m_textBoxStyle = style;
    if (changed) RecalcLayout();
}

void TextBoxWnd::SetScrollStep(float step) {
    if (!std::isfinite(step)) return;
    m_scrollStep = step;
    if (ScrollWnd* bar = GetScrollBar()) bar->SetStepSize(step);
}

ScrollWnd* TextBoxWnd::GetScrollBar() const { return LiveBar(m_scrollHandle); }

float TextBoxWnd::GetScrollPos() const {
    const ScrollWnd* bar = GetScrollBar();
    // Without a bar the text sits at its top, which is position 0.
    return bar ? bar->GetPos() : 0.0f;
}

// --- Layout. -------------------------------------------------------------------------

UiRect TextBoxWnd::PlainRect() const {
    // The client area when no bar takes room: a window 300 wide with margins of 10 and 20 leaves
    // 270.
    return {m_clientLeft, m_clientTop, m_rect.w - m_clientLeft - m_clientRight,
            m_rect.h - m_clientTop - m_clientBottom};
}

UiRect TextBoxWnd::RectBesideBar() const {
    // A bar taken out of the children while the text fitted still gives its
    // width: the text has to make room for it when it comes back.
    const ScrollWnd* bar = GetScrollBar();
    if (!bar) return {};
    // Here the gap, the bar's width and the bar's own right margin replace m_clientRight. A window
    // 300 wide with a left margin of 10, a gap of 5, a bar of 16 and a right margin of 4 leaves
    // 265.
    return {m_clientLeft, m_clientTop,
            m_rect.w - m_clientLeft - m_spaceBwClientAndScroll - bar->GetRect().w - m_scrollRight,
            m_rect.h - m_clientTop - m_clientBottom};
}

// Only the width of the rectangle limits the text, since lines break at it; the height passed on
// is unbounded. Without a text layer or fonts the result is 0, which the layout treats as text
// that fits.
float TextBoxWnd::TextHeight(const UiRect& rect) const {
    auto* layer = static_cast<TextLayer*>(GetLayer(m_textLayer, WA_NORMAL, kLayerText));
    FontManager* fonts = GetFontManager();
    if (!layer || !fonts) return 0.0f;
    const char16_t* text = GetText(m_textLayer);
    // Measured from the top: centred or bottom lines in a rectangle of the
    // largest float lie where a height no longer resolves. Line breaks do
    // not depend on the vertical alignment.
    const uint32_t flags = (layer->formatFlags & ~uint32_t(TF_VCENTER | TF_BOTTOM)) | TF_TOP;
    const TextRect area{rect.x, rect.y, rect.w, FLT_MAX};
    TextRect out;
    fonts->MeasureText(text ? text : u"", layer->font.handle, area, flags, nullptr, kDefaultSpacing,
                       kDefaultSpacing, kDefaultSpacing, &out);
    return std::isfinite(out.h) ? out.h : 0.0f;
}

// Decides on the bar from the text's height in the narrower area beside it and in the full area.
// With 100 visible and the hide style, heights of 110 beside and 90 plain mean no bar, as the text
// fits once the bar is gone. Heights of 150 and 130 give an overflow of 50, the range of the bar.
// Without the hide style the bar stays even when the overflow is 0.
bool TextBoxWnd::UpdateScrollBar(float heightBeside, float heightPlain) {
    const bool hide = (m_textBoxStyle & TBS_HIDE_SCROLLBAR_WHEN_NO_SCROLL) != 0;
    const float v = m_rect.h - m_clientTop - m_clientBottom;
    float overflow = heightBeside - v;
    if (v <= 0.0f || (hide && heightPlain <= v + kEps) || heightBeside <= v + kEps) overflow = 0.0f;
    if (hide && std::fabs(overflow) <= kEps) {
        if (ScrollWnd* bar = GetScrollBar())
            if (bar->GetParent() == this) RemoveChild(bar, true);
        return false;
    }
    ScrollWnd* bar = EnsureScrollBar();
    if (!bar) return false;
    bar->SetRange(std::min(overflow, 0.0f), overflow);
    bar->UpdateThumbLength();
    // The position was set under the old range, so it is handed to SetPos again now that the new
    // one is in place.
    bar->SetPos(bar->GetPos(), -1);
    return true;
}

// Measures the text for both areas before choosing, because the bar's width changes where lines
// break and so the height. Without the hide style the bar's place is always reserved and one
// measurement serves for both.
void TextBoxWnd::RecalcLayout() {
    const bool hide = (m_textBoxStyle & TBS_HIDE_SCROLLBAR_WHEN_NO_SCROLL) != 0;
    const UiRect r = RectBesideBar();
    const UiRect p = hide ? PlainRect() : r;
    const float hs = TextHeight(r);
    const float hp = hide ? TextHeight(p) : hs;
    const bool withBar = UpdateScrollBar(hs, hp);
    ScrollWnd* bar = GetScrollBar();
    if (withBar && bar) {
        const float v = m_rect.h - m_clientTop - m_clientBottom;
        const UiRect br = bar->GetRect();
        // The bar keeps its own width and hangs from the right edge: in a window 300 wide, a bar
        // of 16 with a margin of 4 starts at 280. Its height comes from its own top and bottom
        // margins, not from those of the text.
        bar->SetRect({m_rect.w - m_scrollRight - br.w, m_scrollTop, br.w, m_rect.h - m_scrollTop - m_scrollBottom});
        bar->SetPageSize(v);
        m_clientRect = r;
    } else {
        m_clientRect = p;
    }
    if (!GetLayer(m_textLayer, WA_NORMAL, kLayerText)) return;
    const float height = withBar ? hs : hp;
    const float pos = (withBar && bar) ? bar->GetPos() : 0.0f;
    // The layer is as tall as the whole text, but never shorter than the client area, and moves up
    // by the scroll position. With the client area at y 10 and 100 high, a text of 150 scrolled by
    // 30 gets y -20 and height 150; DrawLayerClipped cuts off what sticks out.
    SetLayerRect({m_clientRect.x, m_clientRect.y - pos, m_clientRect.w, std::max(m_clientRect.h, height)}, m_textLayer,
                 WA_NORMAL);
}

// Changes only y and keeps the size from the last RecalcLayout, so scrolling does not measure the
// text.
void TextBoxWnd::PlaceText() {
    if (!GetLayer(m_textLayer, WA_NORMAL, kLayerText)) return;
    UiRect r = GetLayerRectQuat(m_textLayer, WA_NORMAL);
    r.y = m_clientRect.y - GetScrollPos();
    SetLayerRect(r, m_textLayer, WA_NORMAL);
}

ScrollWnd* TextBoxWnd::FindOrBuildScrollBar() {
    // Once a handle is set nothing new is built, even if the lookup gives null.
    if (m_scrollHandle != kUiHandleNone) return GetScrollBar();
    if (!g_uiManager || m_scrollPrototype.Length() == 0) return nullptr;
    ScrollWnd* proto = LiveBar(g_uiManager->GetPrototypeByName(m_scrollPrototype.CStr()));
    if (!proto) return nullptr;
    const UiHandle h = g_uiManager->CreateUiObj("ScrollWnd", true, kUiHandleNone);
    ScrollWnd* bar = LiveBar(h);
    if (!bar) {
        if (h != kUiHandleNone) g_uiManager->RemoveUiObj(h);
        return nullptr;
    }
    // From here until the end the handle names a bar that is not ready yet; the failure branch
    // below must remove the bar and clear the handle together, or later calls would take it for a
    // finished one.
    m_scrollHandle = h;
    // A text box named "chat" binds its bar's script table as "chat_scroll", while the bar itself
    // is then named "scroll", the name PostLoad looks for among the children.
    const std::string name = std::string(GetName()) + "_scroll";
    BindWindowScriptTable(bar, name.c_str(), proto->GetName());
    bool ok = bar->InitFromPrototype(proto);
    if (ok) {
        // The bar's own PostLoad runs only when the script callback returns false.
        if (!bar->CallScript(kCbPostLoad, nullptr)) ok = bar->PostLoad();
        bar->SetName("scroll");
    }
    if (!ok) {
        g_uiManager->RemoveUiObj(h);
        m_scrollHandle = kUiHandleNone;
        return nullptr;
    }
    return bar;
}

ScrollWnd* TextBoxWnd::EnsureScrollBar() {
    if (m_textLayer < 0 || m_textLayer >= GetNumLayers()) return nullptr;
    ScrollWnd* bar = FindOrBuildScrollBar();
    if (!bar) return nullptr;
    // Done on each call, which brings back a bar that UpdateScrollBar took out of the children.
    AddChild(bar, false, true);
    if (FontManager* fonts = GetFontManager()) bar->SetStepSize(fonts->GetFontSymbolHeight(FontHandle()));
    return bar;
}

void TextBoxWnd::SetRect(const UiRect& rect) {
    // The base goes first because the layout reads the new size from m_rect.
    Wnd::SetRect(rect);
    RecalcLayout();
}

// --- Input, drawing and events. -------------------------------------------------------

bool TextBoxWnd::OnMouseWheel(int32_t notches, float, float, UiHandle) {
    ScrollWnd* bar = GetScrollBar();
    // Positive notches scroll towards the top: from position 60 with a wheel step of 15, two
    // notches lead to 30. A bar that is out of the children is left alone, since the text then
    // fits.
    if (bar && bar->GetParent() == this) bar->SetPos(bar->GetPos() - float(notches) * m_scrollWheelStep, -1);
    return false;
}

void TextBoxWnd::DrawLayerClipped(const WndDrawContext& context, WndLayer* layer, int32_t index) {
    if (index != m_textLayer) {
        Wnd::DrawLayerClipped(context, layer, index);
        return;
    }
    // The text layer can reach far outside the client area, so its clip is narrowed to that area,
    // moved from window to context coordinates. Other layers keep the clip they came with.
    const UiRect client{context.x + m_clientRect.x, context.y + m_clientRect.y, m_clientRect.w, m_clientRect.h};
    const UiRect clip = IntersectUiRects({context.clipX, context.clipY, context.clipWidth, context.clipHeight}, client);
    if (clip.w <= 0.0f || clip.h <= 0.0f) return;
    // The context is const and serves other layers too, so the narrower clip goes into a copy.
    WndDrawContext c = context;
    c.clipX = clip.x, c.clipY = clip.y, c.clipWidth = clip.w, c.clipHeight = clip.h;
    Wnd::DrawLayerClipped(c, layer, index);
}

void TextBoxWnd::SubscribeOnEvents() {
    Wnd::SubscribeOnEvents();
    if (g_uiManager && g_uiManager->Events()) g_uiManager->Events()->Subscribe(GetUiHandle(), 22);
}

bool TextBoxWnd::OnUiEvent(const UiEvent& event) {
    // The base sees each event first, but for event 22 aimed at this window the answer is true
    // whatever the base returned.
    const bool handled = Wnd::OnUiEvent(event);
    if (event.id == 22 && event.target == GetUiHandle()) {
        PlaceText();
        return true;
    }
    return handled;
}

bool TextBoxWnd::PostLoad() {
    const bool result = Wnd::PostLoad();
    if (GetLayer(m_textLayer, WA_NORMAL, kLayerText)) {
        FontManager* fonts = GetFontManager();
        const float symbol = fonts ? fonts->GetFontSymbolHeight(FontHandle()) : 0.0f;
        // A step of 0 means that none was given, and the font's symbol height takes its place.
        // This comes after the base PostLoad and needs the text layer for its font.
        if (m_scrollStep == 0.0f) m_scrollStep = symbol;
        if (m_scrollWheelStep == 0.0f) m_scrollWheelStep = symbol;
    }
    // A child named "scroll" is preferred to the prototype. The bar has to exist before
    // RecalcLayout, as RectBesideBar needs its width.
    Wnd* child = GetChildByName("scroll");
    if (ScrollWnd* bar = ClassCast<ScrollWnd>(child, ScrollWnd::s_classInfo))
        m_scrollHandle = bar->GetUiHandle();
    else
        FindOrBuildScrollBar();
    RecalcLayout();
    return result;
}

// --- Properties. -------------------------------------------------------------------------

VK2_WIDGET_PROPERTY_LOOKUPS(TextBoxWnd, Wnd, kTextBoxProperties)

bool TextBoxWnd::GetProperty(int32_t id, UiValue& out) {
    switch (id) {
        case kPropTextBoxStyle:
            // Only the hide bit has a name to write, in the form ParseTextBoxStyle reads back;
            // other bits are not part of the string.
            out.SetString((m_textBoxStyle & TBS_HIDE_SCROLLBAR_WHEN_NO_SCROLL) ? kHideStyleName : "");
            return true;
        case kPropTextLayer: out.SetInt(m_textLayer); return true;
        case kPropClientLeft: out.SetFloat(m_clientLeft); return true;
        case kPropClientTop: out.SetFloat(m_clientTop); return true;
        case kPropClientRight: out.SetFloat(m_clientRight); return true;
        case kPropClientBottom: out.SetFloat(m_clientBottom); return true;
        case kPropSpaceBwClientAndScroll: out.SetFloat(m_spaceBwClientAndScroll); return true;
        case kPropScrollTop: out.SetFloat(m_scrollTop); return true;
        case kPropScrollRight: out.SetFloat(m_scrollRight); return true;
        case kPropScrollBottom: out.SetFloat(m_scrollBottom); return true;
        case kPropScrollPrototype: out.SetString(m_scrollPrototype.CStr()); return true;
        case kPropScrollStep: out.SetFloat(m_scrollStep); return true;
        case kPropScrollWheelStep: out.SetFloat(m_scrollWheelStep); return true;
        default: return Wnd::GetProperty(id, out);
    }
}

bool TextBoxWnd::GetDefaultPropertyValue(int32_t id, UiValue& out) {
    switch (id) {
        case kPropTextBoxStyle: out.SetInt(0); return true;
        case kPropTextLayer: out.SetInt(-1); return true;
        case kPropScrollPrototype: out.SetString(""); return true;
        default:
            if (kTextBoxProperties.FindById(id)) {
                out.SetFloat(0.0f);
                return true;
            }
            return Wnd::GetDefaultPropertyValue(id, out);
    }
}

bool TextBoxWnd::SetProperty(int32_t id, const UiValue& value, const UiResolution& reference) {
    // Sizes are converted from the reference resolution to a 1024 by 768 space: with a reference
    // width of 2048 a left margin of 40 is stored as 20. A zero reference size means no scaling,
    // which also avoids dividing by zero.
    const float sx = reference.width != 0.0f ? 1024.0f / reference.width : 1.0f;
    const float sy = reference.height != 0.0f ? 768.0f / reference.height : 1.0f;
    auto scaled = [&](float& field, float scale) {
        const float v = value.AsFloat() * scale;
        // A value that is not finite keeps the old field, yet the property still counts as
        // handled. The layout is not redone here; PostLoad or RecalcLayout picks the values up.
        if (std::isfinite(v)) field = v;
        return true;
    };
    switch (id) {
        case kPropTextBoxStyle:
            // Text is parsed as style names and other types are taken as the bits themselves, so
            // the integer default from GetDefaultPropertyValue works here as well.
            SetTextBoxStyle((value.Type() == kUiString || value.Type() == kUiWString) ? ParseTextBoxStyle(value.ToString())
                                                                                      : value.AsInt());
            return true;
        case kPropTextLayer: m_textLayer = value.AsInt(); return true;
        case kPropClientLeft: return scaled(m_clientLeft, sx);
        case kPropClientTop: return scaled(m_clientTop, sy);
        case kPropClientRight: return scaled(m_clientRight, sx);
        case kPropClientBottom: return scaled(m_clientBottom, sy);
        case kPropSpaceBwClientAndScroll: return scaled(m_spaceBwClientAndScroll, sx);
        case kPropScrollTop: return scaled(m_scrollTop, sy);
        case kPropScrollRight: return scaled(m_scrollRight, sx);
        case kPropScrollBottom: return scaled(m_scrollBottom, sy);
        case kPropScrollPrototype: {
            const char* text = value.ToString();
            m_scrollPrototype = text ? text : "";
            return true;
        }
        // The steps are vertical distances, hence the height scale.
        case kPropScrollStep: return scaled(m_scrollStep, sy);
        case kPropScrollWheelStep: return scaled(m_scrollWheelStep, sy);
        default: return Wnd::SetProperty(id, value, reference);
    }
}

void InstallTextBoxClass() {
    // The factory and the script record are entered under the same name as in s_classInfo, and the
    // three have to agree.
    DefaultUiClassRegistry::SetFactory("TextBoxWnd", []() -> UiObj* { return new TextBoxWnd(); });
    SetUiScriptClassRecord("TextBoxWnd", &TextBoxWnd::s_classInfo);
}

}  // namespace vk2
