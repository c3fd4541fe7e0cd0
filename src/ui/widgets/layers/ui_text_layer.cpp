// The text layer.
#include <cmath>
#include <string>

#include "core/kernel/logger.h"
#include "script/script_dict.h"
#include "script/script_types.h"
#include "ui/fonts/font_manager.h"
#include "ui/manager/ui_manager.h"
#include "ui/manager/ui_script_tables.h"
#include "ui/widgets/layers/ui_layer_support.h"
#include "ui/widgets/layers/ui_layers.h"

namespace vk2 {

namespace {

// Compares each side with a tolerance of 0.001, so x going from 10.0 to 10.0005 counts as unmoved
// and from 10.0 to 10.002 as moved.
bool Moved(const UiRect& a, const UiRect& b) {
    // A NaN compares as moved, so that such a rectangle is laid out afresh.
    return !(std::fabs(a.x - b.x) <= 0.001f && std::fabs(a.y - b.y) <= 0.001f && std::fabs(a.w - b.w) <= 0.001f &&
             std::fabs(a.h - b.h) <= 0.001f);
}

TextRect ToText(const UiRect& r) { return TextRect{r.x, r.y, r.w, r.h}; }

const struct {
    uint32_t flag;
    const char* name;
} kFormatNames[] = {{0x1, "TF_LEFT"},       {0x2, "TF_HCENTER"},      {0x4, "TF_RIGHT"},
                    {0x8, "TF_FULL"},       {0x10, "TF_TOP"},         {0x20, "TF_VCENTER"},
                    {0x40, "TF_BOTTOM"},    {0x80, "TF_SINGLELINE"},  {0x100, "TF_WORDBREAK"},
                    {0x200, "TF_NOCLIP"},   {0x400, "TF_IGNORE_FORMAT_SYMBOLS"}};

}  // namespace

// Matches the whole name, case included; null or an unknown name gives 0, which is no flag at all.
// Load hands this function to ParseFlagWords as its lookup.
uint32_t TextFormatFlagByName(const char* name) {
    for (const auto& n : kFormatNames)
        if (name && std::string(name) == n.name) return n.flag;
    return 0;
}

// Looks for one exact flag, so a combination such as 0x3 finds no entry and gives null.
const char* TextFormatFlagName(uint32_t flag) {
    for (const auto& n : kFormatNames)
        if (n.flag == flag) return n.name;
    return nullptr;
}

UiTextLayer::UiTextLayer() { SetClassInfo(&s_classInfo); }

// The layer owns both its reference on the string resource and its layout, so both must be given
// up here.
UiTextLayer::~UiTextLayer() {
    ReleaseLayerHandle(stringHandle);
    DestroyLayout();
}

// The pointer has to be nulled, since ResizeTextFormatStructure creates a layout only when it
// finds none.
void UiTextLayer::DestroyLayout() {
    delete m_layout;
    m_layout = nullptr;
}

void UiTextLayer::SetRect(const UiRect& r) {
    rect = r;
    dirty = true;
}

void UiTextLayer::SetColor(uint32_t c) {
    colour = c;
    dirty = true;
}

// Draw prefers the string handle to the text, so the handle must go or the new text would not
// show.
void UiTextLayer::SetText(const char16_t* t) {
    text.Assign(t);
    ReleaseLayerHandle(stringHandle);
    dirty = true;
}

// The handle is kept only if the manager grants a reference on it. If it does not, the layer is
// left with neither handle nor text.
void UiTextLayer::SetTextHandle(UiResourceHandle h) {
    text.Clear();
    ReleaseLayerHandle(stringHandle);
    if (h != kUiResourceNone && g_uiManager && g_uiManager->ReferenceResourceHandle(h)) stringHandle = h;
    dirty = true;
}

// A handle of -1 means no font. The height is taken from the font found, or 0 if there is none,
// but the handle is stored in either case.
void UiTextLayer::SetFont(int32_t h) {
    font.patternName.Clear();
    font.scaledForResolution = false;
    font.height = 0.0f;
    if (h != -1) {
        FontManager* fm = GetFontManager();
        Font* f = fm ? fm->GetFontByHandle(h) : nullptr;
        font.height = f ? f->height : 0.0f;
    }
    font.handle = h;
    dirty = true;
}

// With a string handle set, the resource's words are first copied into the text object. The handle
// stays in place, so Draw goes on reading the resource and not this copy.
WStr* UiTextLayer::GetTextObject() {
    if (stringHandle != kUiResourceNone && g_uiManager) {
        const std::u16string s = g_uiManager->GetStringByHandle(stringHandle);
        text.Assign(s.c_str());
    }
    return &text;
}

// Does nothing when a layout exists, whatever its capacity; a caller that needs a larger one must
// call DestroyLayout first.
void UiTextLayer::ResizeTextFormatStructure(uint32_t lines, uint32_t spans) {
    if (m_layout) return;
    if (FontManager* fm = GetFontManager()) fm->CreateTextLayout(m_layout, lines, spans);
}

void UiTextLayer::Draw(const UiRect& screen, const UiRect& visible) {
    if (stringHandle != kUiResourceNone && g_uiManager) {
        // The string is held in a local so that the pointer passed to DrawText stays valid for the
        // whole call.
        const std::u16string s = g_uiManager->GetStringByHandle(stringHandle);
        DrawText(screen, visible, s.c_str());
        return;
    }
    DrawText(screen, visible, text.GetText());
}

void UiTextLayer::DrawText(const UiRect& screen, const UiRect& visible, const char16_t* t) {
    if (!t || !*t) return;
    FontManager* fm = GetFontManager();
    if (!fm) return;
    // The comparison is with the rectangles last laid out, not those of the last frame, so slow
    // drift adds up: three steps of 0.0005 make 0.0015 and force a new layout.
    if (Moved(screen, m_cachedScreen) || Moved(visible, m_cachedVisible)) {
        m_cachedScreen = screen;
        m_cachedVisible = visible;
        dirty = true;
    }
    // The layout is rebuilt only when something has marked the layer dirty; otherwise the stored
    // one is drawn again.
    if (dirty) {
        const TextRect clip = ToText(visible);
        fm->PrepareTextLayout(m_layout, t, font.handle, ToText(screen), colour, formatFlags, &clip, charSpacing,
                              wordSpacing, lineSpacing);
        dirty = false;
    }
    UiDrawer* d = g_uiManager ? g_uiManager->Drawer() : nullptr;
    // The drawer's own drawing is ended before the font manager draws, and switched on again once
    // the text is out.
    if (d) d->EndUiDrawing();
    // Mode 2 is taken to be in force already. Other modes are set for this text and put back to 2
    // afterwards, so later drawing can rely on it.
    if (blendMode != 2) fm->SetBlendMode(blendMode);
    if (m_layout) fm->DrawTextLayout(t, font.handle, m_layout);
    if (blendMode != 2) fm->SetBlendMode(2);
    if (d) d->SetDrawing(true);
}

// Only a failure in the base class stops the load at once. A bad size or font makes the result
// false, but the remaining fields are still read and applied.
bool UiTextLayer::Load(const ScriptDict& entry, bool stretch) {
    if (!WndLayer::Load(entry, stretch)) return false;
    bool result = true;
    const char* s = nullptr;
    if (entry.GetFieldType("text") == kScriptString && entry.GetString("text", s) && s) {
        // The string is tried as a reference to a string resource first, and is taken as literal
        // text only if that yields no handle.
        const UiResourceHandle h = StringHandleFromRef(s);
        if (h != kUiResourceNone) {
            SetTextHandle(h);
        } else {
            ReleaseLayerHandle(stringHandle);
            text.FromMultiByte(s);
            dirty = true;
        }
    }
    const ScriptType flagsType = entry.GetFieldType("formatFlags");
    if (flagsType == kScriptNumber) {
        int f = 0;
        if (entry.GetInt("formatFlags", f)) formatFlags = uint32_t(f), dirty = true;
    } else if (flagsType == kScriptString && entry.GetString("formatFlags", s)) {
        // Starting from 0 makes the words replace the old flags instead of adding to them.
        uint32_t f = 0;
        ParseFlagWords(s, TextFormatFlagByName, f);
        formatFlags = f;
        dirty = true;
    }
    if (entry.GetFieldType("formatInfoSz") != kScriptNil) {
        ScriptDict sz;
        int a = m_layout ? int(m_layout->LineCapacity()) : 0, b = m_layout ? int(m_layout->SpanCapacity()) : 0;
        // Negative sizes are refused before the casts below, where -1 would become 4294967295.
        if (!entry.GetDict(sz, "formatInfoSz") || sz.GetLength() != 2 || !sz.GetIntAt(0, a) || !sz.GetIntAt(1, b) ||
            a < 0 || b < 0) {
            result = false;
        } else {
            // A layout of 4 lines and 8 spans is kept when 2 and 8 are asked for, but rebuilt for
            // 6 and 8.
            if (m_layout && (m_layout->LineCapacity() < uint32_t(a) || m_layout->SpanCapacity() < uint32_t(b)))
                DestroyLayout();
            ResizeTextFormatStructure(uint32_t(a), uint32_t(b));
        }
    }
    ScriptDict fontTable;
    if (entry.GetFieldType("font") == kScriptTable && entry.GetDict(fontTable, "font")) {
        if (!ReadFontFromTable(fontTable, font)) result = false;
        // A missing font table is an error only if the layer has no font yet, so an entry loaded
        // over a layer with a font may leave it out.
        dirty = true;
    } else if (font.handle == -1) {
        result = false;
    }
    int spacing = 0;
    if (entry.GetFieldType("charSpacing") == kScriptNumber && entry.GetInt("charSpacing", spacing))
        charSpacing = spacing, dirty = true;
    if (entry.GetFieldType("wordSpacing") == kScriptNumber && entry.GetInt("wordSpacing", spacing))
        wordSpacing = spacing, dirty = true;
    if (entry.GetFieldType("lineSpacing") == kScriptNumber && entry.GetInt("lineSpacing", spacing))
        lineSpacing = spacing, dirty = true;
    return result;
}

bool UiTextLayer::CopyFrom(const WndLayer* source) {
    return source && source->type == kLayerText && CopyFromText(static_cast<const TextLayer*>(source), true);
}

// With copyText false the layer keeps its own words and takes over the rest. The exact class test
// is what makes the cast to UiTextLayer valid.
bool UiTextLayer::CopyFromText(const TextLayer* other, bool copyText) {
    if (!WndLayer::CopyFrom(other) || other->GetClassInfo() != &s_classInfo) return false;
    const auto* o = static_cast<const UiTextLayer*>(other);
    if (copyText) {
        text.Copy(o->text);
        ReleaseLayerHandle(stringHandle);
        // This layer takes a reference of its own, because each layer releases its handle
        // separately.
        if (o->stringHandle != kUiResourceNone && g_uiManager && g_uiManager->ReferenceResourceHandle(o->stringHandle))
            stringHandle = o->stringHandle;
    }
    formatFlags = o->formatFlags;
    font = o->font;
    charSpacing = o->charSpacing, wordSpacing = o->wordSpacing, lineSpacing = o->lineSpacing;
    // Only the capacities are carried over, not the laid out contents; the dirty flag makes the
    // next draw fill them in.
    if (o->m_layout) {
        if (m_layout && (m_layout->LineCapacity() < o->m_layout->LineCapacity() ||
                         m_layout->SpanCapacity() < o->m_layout->SpanCapacity()))
            DestroyLayout();
        ResizeTextFormatStructure(o->m_layout->LineCapacity(), o->m_layout->SpanCapacity());
    } else {
        DestroyLayout();
    }
    dirty = true;
    return true;
}

}  // namespace vk2
