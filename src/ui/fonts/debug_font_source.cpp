/*
 * Lets the debug text use the font manager's fonts by answering its requests for fonts, metrics,
 * glyphs and textures. Font handles pass through unchanged, and the manager is fetched anew on
 * each call, so the source keeps no state of its own. Without a manager the requests fail with -1,
 * false or null.
 */
#include "ui/fonts/debug_font_source.h"

#include "app/debug_text/debug_text.h"
#include "ui/fonts/font.h"
#include "ui/fonts/font_internal.h"
#include "ui/fonts/font_manager.h"

namespace vk2 {

namespace {

// The test for negative handles covers the -1 that CreateFont returns without a manager.
FontInternal* InternalOf(int font)
{
    FontManager* manager = GetFontManager();
    Font* f = manager && font >= 0 ? manager->GetFontByHandle(font) : nullptr;
    return f ? f->internalFont : nullptr;
}

class ManagerFontSource : public DebugFontSource {
public:
    int CreateFont(const char* face, int codePage, float height) override
    {
        FontManager* manager = GetFontManager();
        if (!manager)
            return -1;
        FontDesc desc;
        desc.fontName = face;
        desc.creationType = kFontHomemade;
        desc.isMonospaced = true;
        desc.codePage = codePage;
        desc.isSystem = true;
        return manager->ObtainFontHandleByFontDesc(desc, height, false);
    }
    bool GetMetrics(int font, float* height, float* charWidth) override
    {
        FontManager* manager = GetFontManager();
        // This covers a missing manager as well, since InternalOf then gives null; the outputs
        // stay untouched on failure.
        if (!InternalOf(font))
            return false;
        *height = manager->GetFontSymbolHeight(font);
        *charWidth = manager->GetFontSymbolAverageWidth(font);
        return true;
    }
    bool GetGlyph(int font, unsigned char character, DebugGlyph* out) override
    {
        FontInternal* internal = InternalOf(font);
        // An ordinary font's slots are byte codes.
        if (!internal || internal->fontDesc.isHieroglyphic || character >= internal->symbols.size())
            return false;
        const SymbolInfo* s = &internal->symbols[character];
        // A slot can be in range and still hold no character; out is then left as it was.
        if (!s->character)
            return false;
        *out = DebugGlyph{s->abcA, s->abcB, s->abcC, s->uLeft, s->vTop, s->uRight, s->vBottom};
        return true;
    }
    rend::Texture* GetTexture(int font) override
    {
        FontInternal* internal = InternalOf(font);
        if (!internal)
            return nullptr;
        // Page 0 stands in when the font has no default texture.
        rend::Texture* texture = internal->GetDefaultTexture();
        return texture ? texture : internal->GetPage(0);
    }
};

ManagerFontSource g_source;

}  // namespace

void InstallDebugFontSource()
{
    SetDebugFontSource(&g_source);
}

void UninstallDebugFontSource()
{
    // A different source installed in the meantime stays in place.
    if (GetDebugFontSource() == &g_source)
        SetDebugFontSource(nullptr);
}

}  // namespace vk2
