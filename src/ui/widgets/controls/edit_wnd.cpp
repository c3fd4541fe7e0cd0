/*
 * Implements a single-line text box drawn with a text layer, a selection layer and a cursor layer.
 * The text lives in the text layer, while the control holds the caret and a selection range, both
 * counted in UTF-16 units. Typing, pasting, deleting and script calls all end in SetTextChecked,
 * which checks the limit, stores the text and lets AfterTextChanged refit the width, clamp the
 * caret, trim the selection and queue the change event. Caret moves run through OnCaretMoved,
 * which scrolls the text before it places the cursor. Property setters only store values;
 * RecalcLayout, run by PostLoad or by a script, turns them into the client rectangle and layer
 * positions.
 */
#include "ui/widgets/controls/edit_wnd.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "app/input/input_devices.h"
#include "app/input/key_names.h"
#include "core/text/clipboard_text.h"
#include "script/script_method_args.h"
#include "ui/events/ui_event.h"
#include "ui/fonts/font_manager.h"
#include "ui/fonts/text_layout.h"
#include "ui/locale/vk2_locale.h"
#include "ui/manager/ui_manager.h"
#include "ui/manager/ui_script_tables.h"
#include "ui/natives/native_push.h"
#include "ui/natives/ui_script_classes.h"
#include "ui/objects/ui_class_registry.h"
#include "ui/widgets/controls/button_wnd.h"
#include "ui/widgets/controls/control_properties.h"

namespace vk2 {

namespace {

// Own ids are matched before Wnd's, in the lookups and in the switches alike, so an id already
// used by Wnd would hide its property. A new id needs a table row and a case in each of the three
// value switches.
enum EditPropertyId : int32_t {
    kPropTextLayer = 63,
    kPropSelectionLayer = 64,
    kPropCursorLayer = 65,
    kPropSelTextColor = 66,
    kPropAutoScrollSize = 67,
    kPropEditStyle = 68,
    kPropTextLimit = 69,
    kPropForbiddenChars = 70,
    kPropTextLayerEdges = 71,
    kPropCursorSpaceTop = 72,
    kPropCursorSpaceBottom = 73,
    kPropSelSpaceTop = 74,
    kPropSelSpaceBottom = 75,
};

// Names are compared with strcmp, so case matters, and some differ from the constants:
// kPropCursorSpaceTop is "cursorSpaceTextTop".
const UiPropertyRecord kEditProperties[] = {
    {kPropTextLayer, "textLayer", 1},
    {kPropSelectionLayer, "selectionLayer", 1},
    {kPropCursorLayer, "cursorLayer", 1},
    {kPropSelTextColor, "selTextColor", 1},
    {kPropAutoScrollSize, "autoScrollSize", 1},
    {kPropEditStyle, "editStyle", 1},
    {kPropTextLimit, "textLimit", 1},
    {kPropForbiddenChars, "forbiddenChars", 1},
    {kPropTextLayerEdges, "textLayerEdges", 1},
    {kPropCursorSpaceTop, "cursorSpaceTextTop", 1},
    {kPropCursorSpaceBottom, "cursorSpaceTextBottom", 1},
    {kPropSelSpaceTop, "selSpaceTextTop", 1},
    {kPropSelSpaceBottom, "selSpaceTextBottom", 1},
};

// GetProperty and SetProperty pass the length of this table as a literal 2, so a row added here
// must raise both.
const ButtonFlagName kEditStyleNames[] = {
    {ES_AUTOSCROLL, "ES_AUTOSCROLL"},
    {ES_SELECT_ON_FOCUS, "ES_SELECT_ON_FOCUS"},
};

constexpr const char* kTwinkle = "CursorTwinkle";
// Width of the measuring area for single runs, large enough that ordinary text is not held to the
// layer's own width.
constexpr float kWideRun = 100000.0f;

bool KeyHeld(int key) {
    const InputDevices* d = GetInputDevices();
    return d && d->IsKeyDown(key);
}

// The UTF-16 units of a code point; empty for no character.
std::u16string UnitsOf(int32_t cp) {
    // Negative values fall under the first test. Control characters, DEL, lone surrogates and
    // values past the Unicode range give an empty string, which OnTextInput reports as unhandled.
    if (cp < 32 || cp == 0x7F || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) return {};
    if (cp < 0x10000) return std::u16string(1, char16_t(cp));
    cp -= 0x10000;
    // Splits the remaining 20 bits into two halves: 0x1F600 becomes 0xF600 after the subtraction,
    // then 0xD83D and 0xDE00.
    return std::u16string{char16_t(0xD800 + (cp >> 10)), char16_t(0xDC00 + (cp & 0x3FF))};
}

UiObj* NewEdit() { return new EditWnd(); }

}  // namespace

std::string Utf16ToUtf8(const std::u16string& text) {
    std::string out;
    // Three bytes per unit is the upper bound: one unit takes at most three, and a surrogate pair
    // takes four for its two units.
    out.reserve(text.size() * 3);
    for (size_t i = 0; i < text.size(); ++i) {
        uint32_t cp = text[i];
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            // Joins a surrogate pair: 0xD83D and 0xDE00 give 0x10000 + (0x3D << 10) + 0x200 =
            // 0x1F600. The extra increment then skips the low half.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            // A surrogate without its partner has no valid UTF-8 form, so it is dropped and the
            // output stays well formed.
            continue;
        }
        if (cp < 0x80) {
            out += char(cp);
        } else if (cp < 0x800) {
            out += char(0xC0 | (cp >> 6));
            out += char(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += char(0xE0 | (cp >> 12));
            out += char(0x80 | ((cp >> 6) & 0x3F));
            out += char(0x80 | (cp & 0x3F));
        } else {
            out += char(0xF0 | (cp >> 18));
            out += char(0x80 | ((cp >> 12) & 0x3F));
            out += char(0x80 | ((cp >> 6) & 0x3F));
            out += char(0x80 | (cp & 0x3F));
        }
    }
    return out;
}

// Returns how many bytes can be kept without splitting a character; text must be null-terminated.
// For the bytes 61 C3 A9 a limit of 2 gives 1, because C3 needs a second byte, while a limit of 3
// gives 3.
size_t Utf8WholeLength(const char* text, size_t bytes) {
    const size_t n = std::min(std::strlen(text), bytes);
    // The last character that starts before n: kept only when it ends by n.
    size_t lead = n;
    while (lead > 0 && (static_cast<unsigned char>(text[lead - 1]) & 0xC0) == 0x80) --lead;
    // Empty text, or nothing but continuation bytes, has no lead byte to judge by, so the length
    // stays as it is.
    if (lead == 0) return n;
    const unsigned char c = static_cast<unsigned char>(text[lead - 1]);
    // A byte that is no valid lead counts as one byte long, so malformed input is kept and not cut
    // further.
    const size_t length = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 1;
    return (lead - 1 + length <= n) ? n : lead - 1;
}

EditWnd::EditWnd() { SetClassInfo(&s_classInfo); }

// ---------------------------------------------------------------------------
// Measuring

TextLayer* EditWnd::EditTextLayer() const {
    // Looks in appearance list 0 and asks for a text layer, which the cast relies on. Callers
    // check for null, which is how a control without a usable text layer turns its text operations
    // into no-ops.
    return static_cast<TextLayer*>(FindLayerForRead(m_textLayer, 0, kLayerText));
}

// Returns a copy, so callers can edit it or keep indexing it while the layer's text is being
// replaced.
std::u16string EditWnd::GetEditText() const {
    const char16_t* t = EditTextLayer() ? GetText(m_textLayer) : nullptr;
    return t ? std::u16string(t) : std::u16string();
}

// Measures count units as one unwrapped line. With spacing set, the layer's character and word
// spacing apply, otherwise the defaults; line spacing is the default either way. An empty run, or
// a missing layer or font manager, gives zero sizes and false.
bool EditWnd::MeasureRun(const char16_t* text, size_t count, float& w, float& h, bool spacing) const {
    w = h = 0.0f;
    const TextLayer* l = EditTextLayer();
    FontManager* fm = GetFontManager();
    if (!l || !fm || !count) return false;
    const std::u16string run(text, count);
    const TextRect area{l->rect.x, l->rect.y, kWideRun, std::max(l->rect.h, 768.0f)};
    TextRect out;
    fm->MeasureText(run.c_str(), GetFont(m_textLayer, 0), area, GetTextFormatFlags(m_textLayer, 0) | TF_SINGLELINE,
                    nullptr, spacing ? l->charSpacing : kDefaultSpacing, spacing ? l->wordSpacing : kDefaultSpacing,
                    kDefaultSpacing, &out);
    w = out.w;
    h = out.h;
    return true;
}

// Converts a caret index to an x in the same coordinates as the layer rectangles. It starts at the
// text layer's left edge, so the result already includes the current scroll and goes stale once
// that layer moves.
float EditWnd::CaretX(int32_t index) const {
    const TextLayer* l = EditTextLayer();
    if (!l) return 0.0f;
    const std::u16string text = GetEditText();
    index = std::clamp(index, 0, int32_t(text.size()));
    if (index == 0) return l->rect.x;
    float w = 0, h = 0;
    MeasureRun(text.c_str(), size_t(index), w, h, false);
    return l->rect.x + w;
}

// Converts an x to the nearest caret index by adding up the widths of single units. With the text
// at 10 and units 8 wide, x = 13 is 3 from the left edge and 5 from the right, giving 0; x = 15
// gives 1.
int32_t EditWnd::HitTest(float x, const std::u16string& text) const {
    const TextLayer* l = EditTextLayer();
    if (!l) return 0;
    const UiRect bounds = (m_editStyle & ES_AUTOSCROLL) ? l->rect : m_client;
    if (!(x > bounds.x)) return 0;
    const float right = bounds.x + bounds.w;
    float edge = l->rect.x;
    for (size_t i = 0; i < text.size(); ++i) {
        float w = 0, h = 0;
        MeasureRun(text.c_str() + i, 1, w, h);
        // The scan ends at the first unit that does not fit before the right edge. Called with x
        // on that edge, the function therefore counts the units that fit, which MaxCaret and
        // SetTextChecked use as a capacity.
        if (edge + w > right) return int32_t(i);
        if (x < edge + w) return (x - edge <= edge + w - x) ? int32_t(i) : int32_t(i + 1);
        edge += w;
    }
    return int32_t(text.size());
}

// Highest caret index allowed. Without ES_AUTOSCROLL the text cannot scroll, so the caret stops
// after the last unit that fits the client area.
int32_t EditWnd::MaxCaret() const {
    const std::u16string text = GetEditText();
    if (m_editStyle & ES_AUTOSCROLL) return int32_t(text.size());
    return HitTest(m_client.x + m_client.w, text);
}

// Skips blanks to the left, then the word before them. In "foo bar", 7 gives 4 and 4 gives 0; an
// index outside the text gives 0.
int32_t EditWnd::WordLeft(int32_t i) const {
    const std::u16string t = GetEditText();
    if (i <= 0 || i > int32_t(t.size())) return 0;
    int32_t j = i - 1;
    while (j >= 0 && t[size_t(j)] == u' ') --j;
    while (j >= 0 && t[size_t(j)] != u' ') --j;
    return j + 1;
}

// Returns the position just after the first blank that follows a word, or the text length. In "foo
// bar", 0 gives 4 and 3 gives 7. Only one blank is passed, so 0 in "a", two blanks, "b" gives 2.
int32_t EditWnd::WordRight(int32_t i) const {
    const std::u16string t = GetEditText();
    const int32_t length = int32_t(t.size());
    if (i < 0 || i >= length) return length;
    bool seenWord = false;
    for (int32_t j = i; j < length; ++j) {
        if (t[size_t(j)] != u' ')
            seenWord = true;
        else if (seenWord)
            return j + 1;
    }
    return length;
}

// ---------------------------------------------------------------------------
// Caret and selection

void EditWnd::NormalizeSelection(int32_t& start, int32_t& end) const {
    const int32_t length = int32_t(GetEditText().size());
    // A start of -1 means no selection, and an empty range or empty text is reduced to the same
    // form. Code elsewhere tests only m_selStart, so both ends must become -1 together.
    if (start == -1 || length == 0 || start == end) {
        start = end = -1;
        return;
    }
    // An end of -1 selects to the end of the text: 2 and -1 on five units becomes 2 to 5, before
    // the limit of MaxCaret is applied.
    if (end == -1) end = length;
    // Reversed ends are legal input. MoveCaret relies on this when a selection is dragged past its
    // anchor.
    if (start > end) std::swap(start, end);
    const int32_t max = MaxCaret();
    if (start >= max) {
        start = end = -1;
        return;
    }
    end = std::min(end, max);
    if (start < 0) start = 0;
}

void EditWnd::StoreSelection(int32_t start, int32_t end) {
    NormalizeSelection(start, end);
    // An unchanged range returns before the layer is touched, which is why RecalcLayout calls
    // UpdateSelectionLayer itself after moving things.
    if (start == m_selStart && end == m_selEnd) return;
    m_selStart = start;
    m_selEnd = end;
    UpdateSelectionLayer();
}

void EditWnd::SetSel(int32_t start, int32_t end) { StoreSelection(start, end); }

void EditWnd::MoveCaret(bool extend, int32_t position) {
    position = std::clamp(position, 0, MaxCaret());
    const int32_t old = m_caret;
    m_caret = position;
    if (m_caret != old) OnCaretMoved();
    // A plain move drops the selection even when the clamped caret stays where it was, for
    // instance on a left move at index 0.
    if (!extend) {
        StoreSelection(-1, -1);
        return;
    }
    // The end that sat at the old caret follows it and the other end is the anchor. With 3 to 5
    // selected and the caret at 5, moving to 1 stores 3 and 1, which is swapped to 1 to 3.
    // Returning to the anchor makes both ends equal and clears the selection.
    if (m_selStart == -1)
        StoreSelection(std::min(old, position), std::max(old, position));
    else if (m_selStart == old)
        StoreSelection(position, m_selEnd);
    else if (m_selEnd == old)
        StoreSelection(m_selStart, position);
}

// Stops a running cursor animation and, if asked, starts it again from time 0, so the blink begins
// a fresh cycle after a caret move. Passing false only stops it.
void EditWnd::RestartTwinkle(bool start) {
    if (Animation* a = GetAnimationByName(kTwinkle)) StopAnimation(a);
    if (start) StartAnimationByName(kTwinkle, 0.0f);
}

void EditWnd::OnCaretMoved() {
    // Scrolling must come first: it moves the text layer's left edge, from which PlaceCursor
    // computes the cursor position.
    if (m_editStyle & ES_AUTOSCROLL) AutoScroll();
    PlaceCursor();
    if (IsOnScreen() && m_cursorLayer >= 0 && IsLayerVisible(m_cursorLayer, 0)) RestartTwinkle(true);
}

void EditWnd::AutoScroll() {
    const TextLayer* l = EditTextLayer();
    if (!l) return;
    // Scrolls only when the caret is outside the client area, then goes up to m_autoScrollSize
    // further. With a client of 0 to 100, text at 0 and 180 wide, the caret at 120 and a size of
    // 30, the shift is -(20 + min(30, 60)) = -50, so the caret lands at 70. The min keeps the
    // text's edge from being pulled inside the client area.
    const float x = CaretX(m_caret);
    const UiRect t = l->rect;
    const float right = m_client.x + m_client.w;
    float shift = 0.0f;
    if (x >= right)
        shift = -((x - right) + std::min(m_autoScrollSize, t.x + t.w - x));
    else if (x < m_client.x)
        shift = (m_client.x - x) + std::min(m_autoScrollSize, x - t.x);
    if (shift != 0.0f) SetLayerLeft(t.x + shift, m_textLayer, 0);
}

void EditWnd::PlaceCursor() {
    if (m_cursorLayer < 0 || !EditTextLayer()) return;
    const UiRect c = GetLayerRectQuat(m_cursorLayer, 0);
    // Centres the cursor on the caret and puts its left edge on a half coordinate: a caret at 40.3
    // and a cursor 3 wide give 38.8, then 38.5.
    SetLayerLeft(std::trunc(CaretX(m_caret) - c.w * 0.5f) + 0.5f, m_cursorLayer, 0);
}

void EditWnd::UpdateSelectionLayer() {
    if (m_selectionLayer < 0) return;
    if (m_selStart == -1) {
        SetLayerVisible(false, m_selectionLayer, 0);
        return;
    }
    SetLayerVisible(true, m_selectionLayer, 0);
    const float left = CaretX(m_selStart);
    SetLayerLeft(left, m_selectionLayer, 0);
    SetLayerWidth(CaretX(m_selEnd) - left, m_selectionLayer, 0);
}

// ---------------------------------------------------------------------------
// Text changes

void EditWnd::SendEditEvent(int32_t id, const UiValue& value) {
    // Delivery is asked for the next frame, so handlers do not run in the middle of a text change.
    // Without a UI manager the event is dropped.
    if (g_uiManager) g_uiManager->SendUiEvent(id, GetUiHandle(), -1, kDeliverNextFrame, value);
}

void EditWnd::FitTextWidth() {
    TextLayer* l = EditTextLayer();
    FontManager* fm = GetFontManager();
    if (!l || !fm) return;
    const std::u16string text = GetEditText();
    float w = 0;
    if (!text.empty()) {
        const TextRect area{0, 0, 1024, 768};
        TextRect out;
        fm->MeasureText(text.c_str(), GetFont(m_textLayer, 0), area, GetTextFormatFlags(m_textLayer, 0), &area,
                        l->charSpacing, l->wordSpacing, l->lineSpacing, &out);
        w = out.w;
    }
    // The layer is never made narrower than the client area. AutoScroll reads this width to know
    // how far the text extends to the right of the caret.
    SetLayerWidth(std::max(w, m_client.w), m_textLayer, 0);
}

// Order matters here: the width is refitted first because a caret move may scroll by it, and the
// stored selection is then normalized against the new text, which trims or clears a stale range.
// The event carries the reason; silent suppresses only the event.
void EditWnd::AfterTextChanged(int32_t reason, bool silent) {
    FitTextWidth();
    const int32_t clamped = std::clamp(m_caret, 0, MaxCaret());
    if (clamped != m_caret) {
        m_caret = clamped;
        OnCaretMoved();
    }
    StoreSelection(m_selStart, m_selEnd);
    if (!silent) {
        UiValue v;
        v.SetInt(reason);
        SendEditEvent(kUiEventEditChange, v);
    }
}

bool EditWnd::SetTextChecked(const std::u16string& text, int32_t reason, bool resetFirst) {
    if (!EditTextLayer()) return false;
    // A limit of -1 stands for kDefaultTextLimit. Without ES_AUTOSCROLL the number of units that
    // fit the client area caps it further.
    int32_t limit = m_textLimit == -1 ? kDefaultTextLimit : m_textLimit;
    if (!(m_editStyle & ES_AUTOSCROLL)) limit = std::min(limit, HitTest(m_client.x + m_client.w, text));
    // Only reason 0, which the keyboard handlers pass, is held to the limit. Any other reason
    // stores text of any length, so script callers choose through their reason argument.
    if (reason == 0 && int32_t(text.size()) > limit) {
        SendEditEvent(kUiEventEditTextLimit, UiValue::Empty());
        return false;
    }
    // Emptying the layer first sends the caret to 0 and clears the selection, so nothing of the
    // old state carries over; with ES_AUTOSCROLL a caret that had scrolled the text brings it back
    // to the left edge. The step is silent, so one call still gives one change event.
    if (resetFirst && !text.empty()) {
        SetText(u"", m_textLayer, 0);
        AfterTextChanged(reason, true);
    }
    SetText(text.c_str(), m_textLayer, 0);
    AfterTextChanged(reason, false);
    return true;
}

bool EditWnd::SetEditText(const std::u16string& text, int32_t reason) {
    if (!SetTextChecked(text, reason, true)) return false;
    MoveCaret(false, int32_t(GetEditText().size()));
    return true;
}

// Removes up to count units and leaves the caret to the caller, apart from the clamping in
// AfterTextChanged. Positions outside the text and counts of zero or less do nothing.
void EditWnd::DeleteText(int32_t position, int32_t count, int32_t reason) {
    std::u16string text = GetEditText();
    if (position < 0 || position >= int32_t(text.size()) || count <= 0) return;
    // The remaining length is compared in 64 bits, so an oversized count just deletes to the end.
    text.erase(size_t(position), size_t(std::min<int64_t>(count, int64_t(text.size()) - position)));
    SetTextChecked(text, reason, false);
}

bool EditWnd::InsertText(int32_t position, const std::u16string& insert, int32_t reason) {
    std::u16string text = GetEditText();
    // A position equal to the length is valid and appends.
    if (position < 0 || position > int32_t(text.size())) return false;
    text.insert(size_t(position), insert);
    return SetTextChecked(text, reason, false);
}

bool EditWnd::ReplaceSel(const std::u16string& text, int32_t reason) {
    int32_t position = m_caret;
    if (m_selStart != -1) {
        // The position is saved first because DeleteText renormalizes the stored selection. In
        // "abcdef" with 1 to 3 selected, "XY" gives "adef", then "aXYdef", with the caret at 3.
        // Deletion and insertion each queue their own change event.
        position = m_selStart;
        DeleteText(m_selStart, m_selEnd - m_selStart, reason);
    }
    const bool inserted = !text.empty() && InsertText(position, text, reason);
    MoveCaret(false, inserted ? position + int32_t(text.size()) : position);
    // Reports insertion only, so replacing a selection with empty text deletes it and still
    // returns false.
    return inserted;
}

void EditWnd::DeleteSelection(int32_t reason) {
    if (m_selStart == -1) return;
    // Copied before the deletion, which can trim or clear m_selStart while the caret still has to
    // go there.
    const int32_t start = m_selStart;
    DeleteText(start, m_selEnd - start, reason);
    StoreSelection(-1, -1);
    MoveCaret(false, start);
}

void EditWnd::Copy() {
    if (m_selStart == -1) return;
    const std::u16string text = GetEditText();
    const std::u16string selected = text.substr(size_t(m_selStart), size_t(m_selEnd - m_selStart));
    CopyTextToClipboard(Utf16ToUtf8(selected).c_str());
}

bool EditWnd::Paste(int32_t reason) {
    // A few bytes more than taken, so a character cut at the limit is seen.
    char buffer[kMaxPasteBytes + 5] = {};
    if (!PasteTextFromClipboard(buffer, sizeof buffer) || !buffer[0]) return false;
    // The cut is at most kMaxPasteBytes, so this write stays inside the buffer, and the conversion
    // below gets no half character at its end.
    buffer[Utf8WholeLength(buffer, kMaxPasteBytes)] = 0;
    if (!buffer[0]) return false;
    return ReplaceSel(Vk2Locale::ToWide(kConvertUtf8, buffer), reason);
}

// ---------------------------------------------------------------------------
// Input

bool EditWnd::TypeCharacter(const std::u16string& units) {
    if (units.empty() || !EditTextLayer()) return false;
    // A forbidden character leaves the text alone and is reported by event with the character as
    // its value. It still counts as handled, as does one refused for the limit.
    if (m_forbidden.Text().find(units) != std::u16string::npos) {
        UiValue v;
        v.SetString(Vk2Locale::ToMultiByte(kConvertLanguage, units.c_str()));
        SendEditEvent(kUiEventEditInvalidInput, v);
        return true;
    }
    ReplaceSel(units, 0);
    return true;
}

bool EditWnd::OnTextInput(int32_t codePoint, UiHandle) {
    const std::u16string units = UnitsOf(codePoint);
    if (units.empty()) return false;
    return TypeCharacter(units);
}

bool EditWnd::OnKeyboardKeyDown(int32_t key, UiHandle) {
    // Navigation keys get the first chance, so a key they take never reaches the editing below.
    if (HandleNavigationKey(key)) return true;
    const bool shift = KeyHeld(kKeyShift), ctrl = KeyHeld(kKeyCtrl);
    const int32_t length = int32_t(GetEditText().size());
    switch (key) {
        case 8:
            if (m_selStart != -1) {
                DeleteSelection(0);
            } else if (ctrl) {
                const int32_t from = WordLeft(m_caret);
                if (from < m_caret) {
                    const int32_t to = m_caret;
                    DeleteText(from, to - from, 0);
                    MoveCaret(false, from);
                }
            } else if (m_caret > 0) {
                // A character of two units goes whole.
                const std::u16string t = GetEditText();
                // With "a" and a surrogate pair before a caret at 3, units 2 and 1 match the low
                // and high patterns, so two units go and the caret lands at 1.
                const bool pair = m_caret >= 2 && m_caret <= int32_t(t.size()) &&
                                  (t[size_t(m_caret - 1)] & 0xFC00) == 0xDC00 && (t[size_t(m_caret - 2)] & 0xFC00) == 0xD800;
                const int32_t at = m_caret - (pair ? 2 : 1);
                DeleteText(at, pair ? 2 : 1, 0);
                MoveCaret(false, at);
            }
            return true;
        case 35: MoveCaret(shift, length); return true;
        case 36: MoveCaret(shift, 0); return true;
        // The step may leave the text at either end, because MoveCaret clamps the position; Shift
        // extends the selection instead of clearing it.
        case 37: MoveCaret(shift, ctrl ? WordLeft(m_caret) : m_caret - 1); return true;
        case 39: MoveCaret(shift, ctrl ? WordRight(m_caret) : m_caret + 1); return true;
        case 45:
            if (ctrl)
                Copy();
            else if (shift)
                Paste(0);
            return true;
        case 46:
            if (m_selStart != -1) {
                DeleteSelection(0);
            } else if (ctrl) {
                const int32_t to = WordRight(m_caret);
                // At the end of the text WordRight returns the caret itself, and DeleteText
                // ignores the resulting count of 0.
                DeleteText(m_caret, to - m_caret, 0);
            } else {
                DeleteText(m_caret, 1, 0);
            }
            return true;
        default: break;
    }
    if (ctrl && key == 'C') {
        Copy();
        return true;
    }
    if (ctrl && key == 'V') {
        Paste(0);
        return true;
    }
    if (ctrl && key == 'X') {
        Copy();
        DeleteSelection(0);
        return true;
    }
    char c = 0;
    // Keys without a printable character stay unhandled. A printable key is claimed below although
    // its text arrives separately through OnTextInput.
    if (!KeyToChar(key, &c) || static_cast<unsigned char>(c) < 32) return false;
    // Typed characters come as text input in any layout; with Ctrl held no
    // text comes, so the key's own character is typed.
    if (!ctrl) return true;
    const char text[2] = {c, 0};
    return TypeCharacter(Vk2Locale::ToWide(kConvertLanguage, text));
}

bool EditWnd::OnMouseLButtonDown(float x, float, UiHandle) {
    if (m_style & kWndFocusOnLButton) {
        const bool hadFocus = g_uiManager && g_uiManager->FocusWnd() == GetUiHandle();
        TakeKeyboardFocus();
        // The click that brings the focus stops here, so it keeps the caret and selection set by
        // OnObtainKeyboardFocus; going on would undo ES_SELECT_ON_FOCUS. Later clicks place the
        // caret.
        if (!hadFocus && g_uiManager && g_uiManager->FocusWnd() == GetUiHandle()) return false;
    }
    MoveCaret(KeyHeld(kKeyShift), HitTest(x, GetEditText()));
    if (!m_mouseSelecting && g_uiManager) {
        // Capturing the mouse lets a drag continue outside the window. The flag records that this
        // control took the capture, so button-up and hiding know to end it.
        g_uiManager->CaptureMouse(GetUiHandle());
        m_mouseSelecting = true;
    }
    return false;
}

bool EditWnd::OnMouseMove(float x, float, float, float, UiHandle) {
    // The caret follows the mouse while the other end of the selection stays where the button went
    // down.
    if (m_mouseSelecting) MoveCaret(true, HitTest(x, GetEditText()));
    return false;
}

bool EditWnd::OnMouseLButtonUp(float, float, UiHandle) {
    if (m_mouseSelecting) {
        if (g_uiManager) g_uiManager->CaptureMouse(kUiHandleNone);
        m_mouseSelecting = false;
    }
    return false;
}

bool EditWnd::OnMouseLButtonDblClick(float x, float, UiHandle) {
    const std::u16string text = GetEditText();
    if (text.empty()) return false;
    const int32_t i = HitTest(x, text);
    // The selected word takes its following blank with it: index 1 in "foo bar" selects 0 to 4 and
    // puts the caret at 4.
    const int32_t caret = std::clamp(WordRight(i), 0, MaxCaret());
    if (caret != m_caret) {
        m_caret = caret;
        OnCaretMoved();
    }
    StoreSelection(WordLeft(i), WordRight(i));
    return false;
}

void EditWnd::OnObtainKeyboardFocus() {
    Wnd::OnObtainKeyboardFocus();
    if (m_editStyle & ES_SELECT_ON_FOCUS) StoreSelection(0, -1);
    const int32_t end = std::clamp(int32_t(GetEditText().size()), 0, MaxCaret());
    if (end != m_caret) {
        // Set directly because MoveCaret without extending would clear the selection just made for
        // ES_SELECT_ON_FOCUS.
        m_caret = end;
        OnCaretMoved();
    }
    // OnCaretMoved leaves the animation alone while the cursor layer is hidden, so gaining focus
    // has to show the layer and start the animation itself.
    if (m_cursorLayer >= 0) {
        RestartTwinkle(false);
        SetLayerVisible(true, m_cursorLayer, 0);
        RestartTwinkle(true);
    }
}

void EditWnd::OnLostKeyboardFocus() {
    Wnd::OnLostKeyboardFocus();
    StoreSelection(-1, -1);
    if (m_cursorLayer >= 0) {
        RestartTwinkle(false);
        SetLayerVisible(false, m_cursorLayer, 0);
    }
}

void EditWnd::OnAfterShowOnScreen() {
    Wnd::OnAfterShowOnScreen();
    const bool focused = g_uiManager && g_uiManager->FocusWnd() == GetUiHandle();
    // Showing the window must not leave a cursor in a control that lacks the keyboard focus.
    if (m_cursorLayer >= 0 && !focused) SetLayerVisible(false, m_cursorLayer, 0);
}

void EditWnd::OnAfterHideFromScreen() {
    Wnd::OnAfterHideFromScreen();
    if (m_mouseSelecting) {
        // Another window may have taken the capture since, so it is released only while this
        // control still holds it. The flag is cleared in either case.
        if (g_uiManager && g_uiManager->GetMouseCapture() == GetUiHandle()) g_uiManager->CaptureMouse(kUiHandleNone);
        m_mouseSelecting = false;
    }
}

// ---------------------------------------------------------------------------
// Layout and drawing

void EditWnd::RecalcLayout() {
    FitTextWidth();
    // The edges are left, top, right and bottom: a 200 by 30 window with edges 4, 2, 6, 3 gets a
    // client area at 4, 2 that is 190 by 25.
    m_client = UiRect{m_edges[0], m_edges[1], m_rect.w - m_edges[0] - m_edges[2], m_rect.h - m_edges[1] - m_edges[3]};
    TextLayer* l = EditTextLayer();
    // Returns the text to the client's left edge, which undoes scrolling, and keeps its width.
    // This comes before PlaceCursor, which reads the layer's position.
    if (l) SetLayerRect(UiRect{m_client.x, m_client.y, l->rect.w, m_client.h}, m_textLayer, 0);
    if (l) {
        float w = 0, h = 0;
        // A fixed letter gives the line height, so cursor and selection keep their height even
        // when the text is empty.
        MeasureRun(u"A", 1, w, h, false);
        const float top = GetLayerRectQuat(m_textLayer, 0).y;
        if (m_cursorLayer >= 0) {
            SetLayerTop(top - m_cursorSpaceTop, m_cursorLayer, 0);
            // With the text top at 5, a height of 16 and spaces of 2 and 3, the cursor starts at 3
            // and is 21 high.
            SetLayerHeight(m_cursorSpaceTop + h + m_cursorSpaceBottom, m_cursorLayer, 0);
        }
        PlaceCursor();
        if (m_selectionLayer >= 0) {
            SetLayerTop(top - m_selSpaceTop, m_selectionLayer, 0);
            SetLayerHeight(m_selSpaceTop + h + m_selSpaceBottom, m_selectionLayer, 0);
        }
    }
    UpdateSelectionLayer();
}

bool EditWnd::PostLoad() {
    const bool result = Wnd::PostLoad();
    for (int32_t a = 0; a < m_listsInUse && a < kMaxAppearanceLists; ++a) {
        const auto& list = m_layers[a];
        if (m_textLayer < 0 || size_t(m_textLayer) >= list.size()) continue;
        WndLayer* layer = list[size_t(m_textLayer)];
        if (!layer || layer->type != kLayerText) continue;
        auto* text = static_cast<TextLayer*>(layer);
        // Makes format symbols in edited text count as plain characters. It is set on the text
        // layer of each appearance list in use and before RecalcLayout, because measuring reads
        // the format flags too.
        text->formatFlags |= TF_IGNORE_FORMAT_SYMBOLS;
        text->dirty = true;
    }
    RecalcLayout();
    return result;
}

void EditWnd::DrawLayerClipped(const WndDrawContext& context, WndLayer* layer, int32_t index) {
    // Only text and selection can reach past the client area when scrolled, so only they get the
    // narrower clip; the cursor and other layers keep the window's.
    if (index != m_textLayer && index != m_selectionLayer) {
        Wnd::DrawLayerClipped(context, layer, index);
        return;
    }
    const UiRect client{context.x + m_client.x, context.y + m_client.y, m_client.w, m_client.h};
    const UiRect clip = IntersectUiRects(UiRect{context.clipX, context.clipY, context.clipWidth, context.clipHeight},
                                         client);
    // With no overlap there is nothing to draw, and the base method is not given an empty clip.
    if (clip.w <= 0.0f || clip.h <= 0.0f) return;
    WndDrawContext c = context;
    c.clipX = clip.x, c.clipY = clip.y, c.clipWidth = clip.w, c.clipHeight = clip.h;
    Wnd::DrawLayerClipped(c, layer, index);
}

// ---------------------------------------------------------------------------
// Properties

const UiPropertyRecord* EditWnd::FindProperty(const char* name) {
    if (const UiPropertyRecord* r = controls::FindIn(kEditProperties, name)) return r;
    return Wnd::FindProperty(name);
}

const UiPropertyRecord* EditWnd::FindPropertyById(int32_t id) {
    if (const UiPropertyRecord* r = controls::FindIn(kEditProperties, id)) return r;
    return Wnd::FindPropertyById(id);
}

void EditWnd::GetPropertyIds(EngineArray<int32_t>& ids) {
    Wnd::GetPropertyIds(ids);
    controls::PushIds(kEditProperties, ids);
}

void EditWnd::GetPropertyNames(EngineArray<const char*>& names) {
    Wnd::GetPropertyNames(names);
    controls::PushNames(kEditProperties, names);
}

bool EditWnd::GetProperty(int32_t id, UiValue& out) {
    switch (id) {
        case kPropTextLayer: out.SetInt(m_textLayer); return true;
        case kPropSelectionLayer: out.SetInt(m_selectionLayer); return true;
        case kPropCursorLayer: out.SetInt(m_cursorLayer); return true;
        case kPropSelTextColor: out.SetUInt(m_selTextColor); return true;
        case kPropAutoScrollSize: out.SetFloat(m_autoScrollSize); return true;
        case kPropEditStyle:
            // Styles are read back as names, while the default value below is a number;
            // SetProperty accepts both forms.
            out.SetString(ButtonWnd::FormatBtnStyle(m_editStyle, kEditStyleNames, 2).c_str());
            return true;
        case kPropTextLimit: out.SetInt(m_textLimit); return true;
        case kPropForbiddenChars: out.SetString(m_forbidden.ToMultiByte()); return true;
        case kPropTextLayerEdges: out.SetVector4(m_edges[0], m_edges[1], m_edges[2], m_edges[3]); return true;
        case kPropCursorSpaceTop: out.SetFloat(m_cursorSpaceTop); return true;
        case kPropCursorSpaceBottom: out.SetFloat(m_cursorSpaceBottom); return true;
        case kPropSelSpaceTop: out.SetFloat(m_selSpaceTop); return true;
        case kPropSelSpaceBottom: out.SetFloat(m_selSpaceBottom); return true;
        default: return Wnd::GetProperty(id, out);
    }
}

bool EditWnd::GetDefaultPropertyValue(int32_t id, UiValue& out) {
    switch (id) {
        case kPropTextLayer:
        case kPropSelectionLayer:
        case kPropCursorLayer:
        case kPropTextLimit: out.SetInt(-1); return true;
        case kPropSelTextColor: out.SetUInt(0xFFFFFFFFu); return true;
        case kPropEditStyle: out.SetInt(3); return true;
        case kPropForbiddenChars: out.SetString(""); return true;
        case kPropTextLayerEdges: out.SetVector4(0, 0, 0, 0); return true;
        case kPropAutoScrollSize:
        case kPropCursorSpaceTop:
        case kPropCursorSpaceBottom:
        case kPropSelSpaceTop:
        case kPropSelSpaceBottom: out.SetFloat(0); return true;
        default: return Wnd::GetDefaultPropertyValue(id, out);
    }
}

bool EditWnd::SetProperty(int32_t id, const UiValue& value, const UiResolution& reference) {
    // Scales lengths from the reference resolution to a 1024 by 768 space: at a reference width of
    // 2048 a value of 20 is stored as 10. A reference size of zero or less leaves values unscaled.
    // GetProperty returns the scaled value.
    const float sx = reference.width > 0 ? 1024.0f / reference.width : 1.0f;
    const float sy = reference.height > 0 ? 768.0f / reference.height : 1.0f;
    switch (id) {
        // Layer indexes, edges and spaces are only stored here, so a change after loading shows in
        // the layout once RecalcLayout runs.
        case kPropTextLayer: m_textLayer = value.AsInt(); return true;
        case kPropSelectionLayer: m_selectionLayer = value.AsInt(); return true;
        case kPropCursorLayer: m_cursorLayer = value.AsInt(); return true;
        case kPropSelTextColor:
            m_selTextColor = value.Type() == kUiString ? ParseUiColor(value.ToString()) : uint32_t(value.AsInt());
            return true;
        case kPropAutoScrollSize: m_autoScrollSize = value.AsFloat() * sx; return true;
        case kPropEditStyle:
            m_editStyle = value.Type() == kUiString ? ButtonWnd::ParseBtnStyle(value.ToString(), kEditStyleNames, 2)
                                                    : uint32_t(value.AsInt());
            return true;
        case kPropTextLimit: m_textLimit = value.AsInt(); return true;
        case kPropForbiddenChars: m_forbidden.Assign(Vk2Locale::ToWide(kConvertLanguage, value.ToString())); return true;
        case kPropTextLayerEdges: {
            const auto v = value.AsVector4();
            // Horizontal edges use the width factor and vertical ones the height factor, so the
            // order of the four values matters.
            m_edges[0] = v[0] * sx, m_edges[1] = v[1] * sy, m_edges[2] = v[2] * sx, m_edges[3] = v[3] * sy;
            return true;
        }
        case kPropCursorSpaceTop: m_cursorSpaceTop = value.AsFloat() * sy; return true;
        case kPropCursorSpaceBottom: m_cursorSpaceBottom = value.AsFloat() * sy; return true;
        case kPropSelSpaceTop: m_selSpaceTop = value.AsFloat() * sy; return true;
        case kPropSelSpaceBottom: m_selSpaceBottom = value.AsFloat() * sy; return true;
        default: return Wnd::SetProperty(id, value, reference);
    }
}

// ---------------------------------------------------------------------------
// Script methods

namespace {

using A = ScriptMethodArgs;
using namespace native_push;

// The result can be null, so the methods below test it and fall back to -1, 0, false, a null
// object or no action.
EditWnd* SE(A* a) { return static_cast<EditWnd*>(a->Self<EditWnd>(EditWnd::s_classInfo)); }
// An argument that yields no WStr object reads as empty text, so SetEditText then clears the
// control.
std::u16string WArg(A* a, int i) {
    auto* text = static_cast<WStr*>(a->GetObject(i, WStr::s_classInfo));
    return text ? text->Text() : std::u16string();
}

// Each entry returns what its push helper returns, or 0 when it gives the script no value. The
// null pair ends the table and must stay last.
const ScriptMethod kEditMethods[] = {
    {"GetEditText",
     [](A* a) {
         auto* e = SE(a);
         auto* l = e ? static_cast<TextLayer*>(e->FindLayerForRead(e->TextLayerIndex(), 0, kLayerText)) : nullptr;
         return O(a, l ? l->GetTextObject() : nullptr);
     }},
    {"SetEditText",
     [](A* a) {
         auto* e = SE(a);
         // Read into a local because C++ does not fix the order in which call arguments are
         // evaluated; this way argument 1 is read before argument 2.
         const std::u16string t = WArg(a, 1);
         return B(a, e && e->SetEditText(t, a->GetInt(2)));
     }},
    {"ReplaceSel",
     [](A* a) {
         auto* e = SE(a);
         const std::u16string t = WArg(a, 1);
         return B(a, e && e->ReplaceSel(t, a->GetInt(2)));
     }},
    {"GetSelStart", [](A* a) { auto* e = SE(a); return I(a, e ? e->GetSelStart() : -1); }},
    {"GetSelEnd", [](A* a) { auto* e = SE(a); return I(a, e ? e->GetSelEnd() : -1); }},
    {"SetSel",
     [](A* a) {
         if (auto* e = SE(a)) {
             const int32_t s = a->GetInt(1);
             e->SetSel(s, a->GetInt(2));
         }
         return 0;
     }},
    {"GetTextLimit", [](A* a) { auto* e = SE(a); return I(a, e ? e->GetTextLimit() : -1); }},
    {"SetTextLimit",
     [](A* a) {
         if (auto* e = SE(a)) e->SetTextLimit(a->GetInt(1));
         return 0;
     }},
    {"Clear",
     [](A* a) {
         if (auto* e = SE(a)) e->DeleteSelection(a->GetInt(1));
         return 0;
     }},
    {"Copy",
     [](A* a) {
         if (auto* e = SE(a)) e->Copy();
         return 0;
     }},
    {"Cut",
     [](A* a) {
         if (auto* e = SE(a)) {
             // Copying has to come first, since deleting clears the selection that Copy reads.
             e->Copy();
             e->DeleteSelection(a->GetInt(1));
         }
         return 0;
     }},
    {"Paste", [](A* a) { auto* e = SE(a); return B(a, e && e->Paste(a->GetInt(1))); }},
    {"GetEditStyle", [](A* a) { auto* e = SE(a); return I(a, e ? int(e->GetEditStyle()) : 0); }},
    {"SetEditStyle",
     [](A* a) {
         if (auto* e = SE(a)) e->SetEditStyle(a->GetUInt(1));
         return 0;
     }},
    {"AddEditStyle",
     [](A* a) {
         if (auto* e = SE(a)) e->SetEditStyle(e->GetEditStyle() | a->GetUInt(1));
         return 0;
     }},
    {"RemoveEditStyle",
     [](A* a) {
         if (auto* e = SE(a)) e->SetEditStyle(e->GetEditStyle() & ~a->GetUInt(1));
         return 0;
     }},
    {"HasEditStyle", [](A* a) { auto* e = SE(a); return B(a, e && (e->GetEditStyle() & a->GetUInt(1)) != 0); }},
    {"GetForbiddenChars", [](A* a) { auto* e = SE(a); return O(a, e ? &e->ForbiddenChars() : nullptr); }},
    {"SetForbiddenChars",
     [](A* a) {
         if (auto* e = SE(a)) e->ForbiddenChars().Assign(WArg(a, 1).c_str());
         return 0;
     }},
    {"RecalcLayot",
     [](A* a) {
         // Scripts need this after changing edges, spaces or layer indexes, because the property
         // setters do not update the layout.
         if (auto* e = SE(a)) e->RecalcLayout();
         return 0;
     }},
    {"GetEditTextLayerIdx", [](A* a) { auto* e = SE(a); return I(a, e ? e->TextLayerIndex() : -1); }},
    {nullptr, nullptr},
};

}  // namespace

ClassInfo EditWnd::s_classInfo("EditWnd", sizeof(EditWnd), nullptr, DestroyClassInstance, &Wnd::s_classInfo,
                               kEditMethods);

void InstallEditClass() {
    // The factory and the script record are filed under the same name that the class info carries,
    // so the three must be changed together.
    DefaultUiClassRegistry::SetFactory("EditWnd", NewEdit);
    SetUiScriptClassRecord("EditWnd", &EditWnd::s_classInfo);
}

}  // namespace vk2
