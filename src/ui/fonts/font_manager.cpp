/*
 * Keeps the UI's fonts behind integer handles and draws or measures text with them. A request by
 * pattern name or description is turned into a description and a size, FindOrCreateInternal finds
 * or builds the glyph set for it, and FindOrCreateFont gives the pair a handle. Handles outlive
 * the glyph sets: after a device reset or a language change ValidateFonts points each handle at a
 * fitting set again. Text calls gather their settings in Args and lay the text out in the one
 * shared m_textBatch, so a layout held there lasts only until the next call. StartFontManager must
 * run before GetFontManager returns a manager, and StopFontManager ends its life.
 */
#include "ui/fonts/font_manager.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "core/console/cvar_table.h"
#include "core/files/file_handle.h"
#include "core/files/file_server.h"
#include "core/files/stream.h"
#include "core/kernel/logger.h"
#include "core/kernel/startup_services.h"
#include "core/lexan/lexan.h"
#include "core/registry/global_objects.h"
#include "core/text/path.h"
#include "ui/fonts/glyph_cache.h"
#include "ui/locale/vk2_locale.h"
#include "ui/locale/wstr.h"

namespace vk2 {
namespace {

// Plain pointer to the current manager; SetFontManager replaces it without deleting the old one,
// and StopFontManager does the deleting.
FontManager* g_fontManager = nullptr;

// A quoted "{" arrives as a string token and does not count as the start of a block.
bool IsOpenBrace(const LexanToken& t) { return t.IsChar('{') && t.Kind() != kTokenString; }

// Read from the cvar on each call, so sizes follow a change of resolution. It also serves as a
// divisor, so r_width must not be 0 when text is laid out.
float ScreenWidth() { return float(cvars::r_width.GetInt()); }

}  // namespace

FontManager* GetFontManager() { return g_fontManager; }
void SetFontManager(FontManager* manager) { g_fontManager = manager; }

// Sizes are meant for a screen 1024 wide. At a width of 1280 a height of 10 becomes 12.5:
// kFontWindows rounds that to 13, while other creation types keep the fraction.
float ScaleFontSizeForScreen(float height, int creationType) {
    const float v = height * ScreenWidth() / 1024.0f;
    return creationType == kFontWindows ? std::trunc(v + 0.5f) : v;
}

FontManager::FontManager() { SetClassInfo(&s_classInfo); }

// The global pointer is cleared only if it still names this manager, so deleting another instance
// leaves the current one reachable.
FontManager::~FontManager() {
    Clear();
    if (g_fontManager == this) g_fontManager = nullptr;
}

// Returns the manager to an empty state and makes all handles invalid. It runs both from the
// destructor and at the start of Init, so each step must cope with nothing having been set up.
// m_fontDirectories is kept; LoadFonts does not add a directory twice.
void FontManager::Clear() {
    for (Font* f : m_fonts) delete f;
    m_fonts.clear();
    // Derived fonts first: they point at their bases.
    std::stable_partition(m_internalFonts.begin(), m_internalFonts.end(), [](FontInternal* f) { return f->base; });
    for (FontInternal* f : m_internalFonts) delete f;
    m_internalFonts.clear();
    for (FontPattern* p : m_patterns) delete p;
    m_patterns.clear();
    // The map holds plain pointers to the patterns just deleted; m_patterns is their owner.
    m_patternsByName.clear();
    m_textBatch.ReleaseMaterial();
    // Another object may have taken the name in the meantime, so the entry is removed only if it
    // is this one.
    if (GetGlobalObject("FontManager") == static_cast<vk2Unk*>(this)) UnregisterGlobalObject("FontManager");
    if (m_listenerId >= 0) {
        if (MessageBus* bus = GetMessageBus()) bus->RemoveListener(m_listenerId);
        m_listenerId = -1;
    }
}

// The three loading steps all run even if an earlier one fails, because their results are joined
// only at the end. A false result therefore leaves a manager that works with whatever did load.
bool FontManager::Init(const char* patternFile, const char* fontDirectory) {
    Clear();
    RegisterGlobalObject("FontManager", static_cast<vk2Unk*>(this));
    if (MessageBus* bus = GetMessageBus()) {
        m_listenerId = bus->AddListener(this);
        // A negative id means that the bus gave no listener; Clear relies on the same convention
        // when it removes it.
        if (m_listenerId >= 0)
            for (int id : {kMsgDeviceLost, kMsgDeviceReset, Vk2Locale::kMsgLanguageChanged})
                bus->Subscribe(m_listenerId, id);
    }
    const bool patterns = LoadFontPatterns(patternFile);
    const bool fonts = LoadFonts(fontDirectory, false);
    const bool batch = m_textBatch.Init();
    const bool ok = patterns && fonts && batch;
    if (!ok) VK2_ERROR("FontManager: was inited with errors");
    return ok;
}

void FontManager::OnMessage(const BusMessage& message) {
    if (message.id == kMsgDeviceLost) OnDeviceLost();
    else if (message.id == kMsgDeviceReset) OnDeviceReset();
    else if (message.id == Vk2Locale::kMsgLanguageChanged) OnLanguageChanged();
}

void FontManager::OnDeviceLost() {
    // Pages live in the managed pool: nothing to give back before a reset.
}

// ScaleMetrics comes first because the virtual units of the glyphs depend on the screen size.
// ValidateFonts then looks for glyph sets of the new size for the handles that scale with the
// screen; passing true leaves their code pages alone, as the language has not changed.
void FontManager::OnDeviceReset() {
    for (FontInternal* f : m_internalFonts) f->ScaleMetrics();
    ValidateFonts(true);
    m_textBatch.UpdateProjection();
}

// --- patterns ------------------------------------------------------------------------

bool FontManager::LoadFontPatterns(const char* file) {
    // Having no pattern file is allowed and counts as success.
    if (!file || !*file) return true;
    Lexan lexer;
    if (!lexer.OpenFile(file, 0)) {
        VK2_ERROR("FontManager::LoadFontPatterns: cannot open file %s", file);
        return false;
    }
    bool result = true;
    int loaded = 0;
    LexanToken t;
    while (lexer.ReadToken(&t)) {
        // Tokens outside a pattern block are passed over, and so is the word FontPattern in
        // quotes.
        if (!t.Equals("FontPattern") || t.Kind() == kTokenString) continue;
        lexer.ReadToken(&t);  // "{"
        auto* pattern = new FontPattern();
        bool ok = pattern->LoadFromFile(lexer);
        // One name already in use rejects the whole pattern, so the pattern loaded first keeps its
        // names. With "title" known, a later pattern named "title" and "header" adds neither.
        if (ok) {
            if (std::find(m_patterns.begin(), m_patterns.end(), pattern) != m_patterns.end()) ok = false;
            for (const FontName& n : pattern->names)
                if (m_patternsByName.count(std::string(n.CStr(), n.Length()))) ok = false;
            if (!ok) VK2_ERROR("FontManager::LoadFontPatterns: pattern '%s' is already known", pattern->FirstName());
        }
        // A bad pattern makes the result false, but reading goes on, so the patterns after it are
        // still available.
        if (!ok) {
            delete pattern;
            result = false;
            continue;
        }
        m_patterns.push_back(pattern);
        ++loaded;
        // A pattern is entered under each of its names, so several map entries can share one
        // pointer.
        for (const FontName& n : pattern->names) m_patternsByName[std::string(n.CStr(), n.Length())] = pattern;
    }
    // A text the lexer stopped on, or one holding no pattern at all, is no
    // pattern file: every font asked for by name would be missing.
    if (lexer.ClearError()) {
        VK2_ERROR("FontManager::LoadFontPatterns: file %s is unreadable past line %d", file, lexer.GetLine());
        result = false;
    } else if (loaded == 0) {
        VK2_ERROR("FontManager::LoadFontPatterns: no font pattern in file %s", file);
        result = false;
    }
    if (!result) VK2_ERROR("Errors while loading font patterns");
    return result;
}

// --- font files ----------------------------------------------------------------------

bool FontManager::LoadFonts(const char* directory, bool loadAll) {
    if (!directory || !*directory) return true;
    // Remembered so that OnLanguageChanged can load the same directories again for the new code
    // page.
    if (std::find(m_fontDirectories.begin(), m_fontDirectories.end(), directory) == m_fontDirectories.end())
        m_fontDirectories.emplace_back(directory);
    PathString pattern(directory);
    PathNormalize(pattern);
    PathAppendCStr(pattern, "*.fnt");
    std::vector<std::string> files;
    // The search state sits in FileServer rather than in a handle held here, so the names are all
    // collected before a file is opened.
    for (const char* f = FileServer::FindFirst(pattern.CStr()); f; f = FileServer::FindNext()) files.emplace_back(f);
    if (files.empty()) return true;
    // Sent before the font list is touched. OnLanguageChanged sends the same message before it
    // deletes fonts.
    if (MessageBus* bus = GetMessageBus()) bus->Send({kMsgCompleteJobs, 0, 0});
    bool ok = true;
    // The call stands left of && so that a file is still loaded after an earlier one has failed.
    for (const std::string& f : files) ok = LoadFontsFromFile(f.c_str(), loadAll) && ok;
    if (!ok) VK2_ERROR("FontManager::LoadFonts(): fonts from path '%s' loaded with errors", directory);
    return ok;
}

// Reads the Font blocks of one file. A damaged block header ends the reading at once, since the
// place of the next block is no longer known; fonts added before that stay loaded. A failure
// inside LoadFromFile only marks the result and the search for the next block goes on.
bool FontManager::LoadFontsFromFile(const char* file, bool loadAll) {
    if (!file || !*file) return true;
    Lexan lexer;
    if (!lexer.OpenFile(file, 0)) {
        VK2_ERROR("FontManager::LoadFontsFromFile(): Cannot parse file '%s'", file);
        return false;
    }
    bool ok = true;
    LexanToken t;
    while (lexer.ReadToken(&t)) {
        if (!t.Equals("Font") || t.Kind() == kTokenString) continue;
        if (!lexer.ReadToken(&t) || !IsOpenBrace(t)) {
            VK2_ERROR("FontManager::LoadFontsFromFile(): invalid font format in file '%s'", file);
            return false;
        }
        FontDesc desc;
        if (!ReadFontDesc(lexer, desc, true)) {
            VK2_ERROR("FontManager::LoadFontsFromFile(): cannot load font desc from file '%s'", file);
            return false;
        }
        // Unless loadAll is set, a font is taken only if it is a system font or belongs to the
        // current code page. The rest of a skipped block has to be consumed, or its contents would
        // be scanned for the next Font.
        if (!loadAll && !desc.isSystem && desc.codePage != Vk2Locale::GetCodePage()) {
            SkipToClosingBrace(lexer);
            continue;
        }
        if (!lexer.ReadToken(&t) || !t.Equals("fontHeightInPonts")) {
            VK2_ERROR("FontManager::LoadFontsFromFile(): invalid font format in file '%s', font '%s %d'", file,
                      desc.fontName.CStr(), desc.codePage);
            return false;
        }
        // FontInternal::LoadFromFile starts after this value, so the height is read here and
        // handed over. An unreadable height counts as 0.
        float h = 0;
        if (!lexer.ReadFloat(&h)) h = 0;
        // Only fonts without a base are compared. A derived font of the same size must not keep
        // the real one from being loaded.
        FontInternal* existing = nullptr;
        for (FontInternal* f : m_internalFonts)
            if (!f->base && f->fontDesc == desc && std::fabs(f->height - h) <= 0.001f) {
                existing = f;
                break;
            }
        if (!existing) {
            auto* font = new FontInternal();
            if (font->LoadFromFile(lexer, file, desc, h)) {
                m_internalFonts.push_back(font);
            } else {
                delete font;
                ok = false;
            }
        } else if (desc.isHieroglyphic) {
            // A second block with the same description and height adds glyphs to the loaded
            // hieroglyphic font. Fonts derived from it were scaled from the old glyph set, so they
            // are derived again at their own heights. The copy of the description keeps the
            // argument separate from the font being rebuilt.
            FontInternal temp;
            bool merged = temp.LoadFromFile(lexer, file, desc, h) && existing->Merge(&temp);
            if (merged)
                for (FontInternal* f : m_internalFonts)
                    if (f->base == existing && !f->DeriveScaled(existing, FontDesc(f->fontDesc), f->height))
                        merged = false;
            ok = ok && merged;
        } else {
            // For an ordinary font the set loaded first stays and the repeated block is skipped.
            // This is what lets a directory be loaded again after a language change without
            // doubling the system fonts.
            SkipToClosingBrace(lexer);
        }
    }
    if (!ok) VK2_ERROR("FontManager::LoadFontsFromFile(): Errors while loading fonts from fil '%s'", file);
    return ok;
}

// The blocks of all the fonts are gathered in one text and written in one go, while the texture
// pages are exported next to the file by SaveToFile. An unknown handle makes the result false but
// does not stop the others from being saved.
bool FontManager::SaveFonts(const std::vector<int>& handles, const char* file) {
    if (handles.empty()) return false;
    if (!file || !*file) {
        VK2_ERROR("FontManager::SaveFonts: fail to save - empty file name");
        return false;
    }
    FileHandle out;
    FileServer::OpenFile(file, out, kStreamWrite);
    if (!out.IsOpen()) {
        VK2_ERROR("FontManager::SaveFonts: cannot open file \"%s\"", file);
        return false;
    }
    const PathString directory = PathGetDirectory(PathString(file));
    bool ok = true;
    std::string text;
    for (int h : handles) {
        Font* f = GetFontByHandle(h);
        if (!f || !f->internalFont) {
            VK2_ERROR("FontManager::SaveFonts: font with id %d not found", h);
            ok = false;
            continue;
        }
        ok = f->internalFont->SaveToFile(text, directory.CStr()) && ok;
    }
    // A short write counts as a failure. Write and Flush stand left of && so that both run
    // whatever went wrong before.
    ok = out.Write(text.data(), uint32_t(text.size())) == text.size() && ok;
    ok = out.Flush() && ok;
    out.Close();
    if (FileServer::IsAbsolutePath(file)) FileServer::AddFile(file);
    if (!ok) VK2_ERROR("FontManager: fonts were saved to with errors");
    return ok;
}

// --- handles -------------------------------------------------------------------------

FontInternal* FontManager::FindNearestLoaded(const FontDesc& desc, float h) {
    // Fonts of this type are rasterised at the exact size instead of being scaled from a loaded
    // one.
    if (desc.creationType == kFontWindows) return nullptr;
    FontInternal* choice = nullptr;
    for (FontInternal* f : m_internalFonts) {
        // Derived fonts are passed over, so scaling starts from original glyphs and not from
        // glyphs that were scaled once already.
        if (f->base || f->fontDesc != desc) continue;
        if (!choice) {
            choice = f;
            continue;
        }
        // A height at or above the wanted one beats a lower one, and within the same side the
        // nearer wins. With 10, 14 and 20 loaded, 12 gives 14, although 10 is just as near; 24
        // gives 20, as nothing reaches it.
        const bool candAbove = f->height >= h, choiceAbove = choice->height >= h;
        if ((candAbove && !choiceAbove) ||
            (candAbove == choiceAbove && std::fabs(f->height - h) < std::fabs(choice->height - h)))
            choice = f;
    }
    return choice;
}

// Returns a glyph set owned by m_internalFonts, or null. A set already in the list is used if its
// height is within 0.001 of the size, which absorbs rounding from the screen scaling. Otherwise
// kFontWindows is rasterised, kFontHomemade is derived from the nearest loaded height, and other
// types fail.
FontInternal* FontManager::FindOrCreateInternal(const FontDesc& desc, float size) {
    for (FontInternal* f : m_internalFonts)
        if (f->fontDesc == desc && std::fabs(f->height - size) <= 0.001f) return f;
    FontInternal* created = nullptr;
    if (desc.creationType == kFontWindows) {
        created = new FontInternal();
        // The two -1 values leave the page size to be chosen by the pixel height.
        if (!created->CreateFromTtf(desc, size, false, -1, -1, 0, nullptr)) {
            delete created;
            created = nullptr;
        }
    } else if (desc.creationType == kFontHomemade) {
        if (FontInternal* nearest = FindNearestLoaded(desc, size)) {
            created = new FontInternal();
            if (!created->DeriveScaled(nearest, desc, size)) {
                delete created;
                created = nullptr;
            }
        }
    }
    if (created && std::find(m_internalFonts.begin(), m_internalFonts.end(), created) == m_internalFonts.end())
        m_internalFonts.push_back(created);
    return created;
}

// The internal font must not be null. The height compared and stored is the one asked for, not the
// scaled size, because ValidateFonts computes the size anew from it when the screen changes. Equal
// requests share a handle.
int FontManager::FindOrCreateFont(FontInternal* internal, const char* patternName, float height, bool scaled) {
    const char* name = patternName ? patternName : "";
    for (Font* f : m_fonts)
        if (f->internalFont == internal && std::strcmp(f->patternName.CStr(), name) == 0 && f->height == height &&
            f->scaledForResolution == scaled)
            return f->handle;
    auto* font = new Font();
    // The handle is the index that push_back below will fill. Entries leave m_fonts only in Clear,
    // which keeps handles stable.
    font->handle = int(m_fonts.size());
    font->internalFont = internal;
    font->patternName = name;
    font->height = height;
    font->scaledForResolution = scaled;
    font->fontDesc = internal->fontDesc;
    // Spacing defaults come from the pattern; a font obtained by description has an empty name and
    // keeps the defaults of Font.
    if (*name) {
        auto it = m_patternsByName.find(name);
        if (it != m_patternsByName.end()) {
            font->defaultCharSpacing = it->second->GetDefaultCharSpacing(-1);
            font->defaultWordSpacing = it->second->GetDefaultWordSpacing(-1);
            font->defaultLineSpacing = it->second->GetDefaultLineSpacing(-1);
        }
    }
    m_fonts.push_back(font);
    return font->handle;
}

// Null means an unknown name, no matching entry or no glyph set. descOut is filled before the
// glyph set is looked for, so it can be set even when null comes back.
FontInternal* FontManager::ResolvePattern(const char* name, float height, bool scaled, FontDesc* descOut) {
    auto it = m_patternsByName.find(name ? name : "");
    if (it == m_patternsByName.end()) return nullptr;
    const FontPattern* pattern = it->second;
    const FontPatternEntry* entry = pattern->FindEntry(-1);
    if (!entry) return nullptr;
    FontDesc desc = entry->fontDesc;
    // A code page of -1 in a pattern stands for the current language, so one pattern can give
    // different fonts after a language change.
    if (desc.codePage == -1) desc.codePage = Vk2Locale::GetCodePage();
    // A negative height asks for the pattern's own size: baseHeight, or the pattern's height for
    // the screen if scaled. At a width of 1280, a scaled height of 12 gives 15 and an unscaled one
    // stays 12.
    float size = height < 0 ? entry->baseHeight : height;
    if (scaled) size = height >= 0 ? ScaleFontSizeForScreen(height, desc.creationType) : pattern->GetFontHeightForScreen();
    if (descOut) *descOut = desc;
    return FindOrCreateInternal(desc, size);
}

// The height goes into the handle unchanged, negative values included, so that a later
// ValidateFonts makes the same choice again.
int FontManager::ObtainFontHandleByPatternName(const char* name, float height, bool scaled) {
    FontInternal* internal = ResolvePattern(name, height, scaled, nullptr);
    return internal ? FindOrCreateFont(internal, name, height, scaled) : -1;
}

// The empty pattern name marks the handle as made from a description, and ValidateFonts picks its
// way of searching by that.
int FontManager::ObtainFontHandleByFontDesc(const FontDesc& desc, float height, bool scaled) {
    const float size = scaled ? ScaleFontSizeForScreen(height, desc.creationType) : height;
    FontInternal* internal = FindOrCreateInternal(desc, size);
    return internal ? FindOrCreateFont(internal, "", height, scaled) : -1;
}

int FontManager::ObtainFontHandleByFontFields(const char* name, int style, int creationType, bool isMonospaced,
                                              int codePage, bool isHieroglyphic, bool isSystem, float height,
                                              bool scaled) {
    FontDesc desc;
    // Checked before the assignment below, so a name too long for FontName is refused with -1
    // instead of reaching it.
    if (name && std::strlen(name) > FontName::Capacity()) {
        VK2_ERROR("FontManager: font name '%s' is longer than %u characters", name, FontName::Capacity());
        return -1;
    }
    desc.fontName = name ? name : "";
    desc.style = style;
    desc.creationType = creationType;
    desc.isMonospaced = isMonospaced;
    desc.codePage = codePage;
    desc.isHieroglyphic = isHieroglyphic;
    desc.isSystem = isSystem;
    return ObtainFontHandleByFontDesc(desc, height, scaled);
}

// If a font without a base already has this description and size, page size, margin and symbol set
// are not used. The handle is obtained unscaled, so it stays at this size at any resolution.
int FontManager::CreateFontFromTtf(const FontDesc& desc, float size, int pageWidth, int pageHeight, int margin,
                                   const std::u16string* symbolSet) {
    bool known = false;
    for (FontInternal* f : m_internalFonts)
        if (!f->base && f->fontDesc == desc && std::fabs(f->height - size) <= 0.001f) known = true;
    if (!known) {
        auto* font = new FontInternal();
        if (!font->CreateFromTtf(desc, size, true, pageWidth, pageHeight, margin, symbolSet)) {
            delete font;
            return -1;
        }
        m_internalFonts.push_back(font);
    }
    return ObtainFontHandleByFontDesc(desc, size, false);
}

// Any integer may be passed; a handle outside the list, -1 included, gives null.
Font* FontManager::GetFontByHandle(int handle) {
    return (handle >= 0 && size_t(handle) < m_fonts.size()) ? m_fonts[size_t(handle)] : nullptr;
}

FontDesc FontManager::GetFontDesc(int handle) {
    Font* f = GetFontByHandle(handle);
    return f ? f->fontDesc : FontDesc();
}

// Null has two causes: an invalid handle, or a handle for which ValidateFonts found no glyph set.
// The text calls below test for it before they go on.
FontInternal* FontManager::InternalOf(int handle) {
    Font* f = GetFontByHandle(handle);
    return f ? f->internalFont : nullptr;
}

// The callback must not obtain new fonts: growing the vector would invalidate the loop. The same
// holds for the two walks below.
void FontManager::ForEachFont(const std::function<void(Font&)>& fn) {
    for (Font* f : m_fonts) fn(*f);
}
void FontManager::ForEachInternalFont(const std::function<void(FontInternal&)>& fn) {
    for (FontInternal* f : m_internalFonts) fn(*f);
}
void FontManager::ForEachPattern(const std::function<void(FontPattern&)>& fn) {
    for (FontPattern* p : m_patterns) fn(*p);
}

// Finds the glyph set of each handle anew, creating it if needed. After a language change
// keepCodePages is false, and fonts other than system fonts move to the current code page.
void FontManager::ValidateFonts(bool keepCodePages) {
    for (Font* font : m_fonts) {
        if (!font->fontDesc.isSystem && !keepCodePages) font->fontDesc.codePage = Vk2Locale::GetCodePage();
        FontInternal* internal = nullptr;
        if (!font->patternName.IsEmpty()) {
            internal = ResolvePattern(font->patternName.CStr(), font->height, font->scaledForResolution, nullptr);
        } else {
            const float size = font->scaledForResolution
                                   ? ScaleFontSizeForScreen(font->height, font->fontDesc.creationType)
                                   : font->height;
            internal = FindOrCreateInternal(font->fontDesc, size);
        }
        if (!internal) {
            VK2_ERROR("FontManager::ValidateFonts(): cannot find font '%s %d", font->fontDesc.fontName.CStr(),
                      font->fontDesc.codePage);
            // Fallback, so that text still appears: the first font of the current code page, then
            // the first system font, then the first font of all. With no font loaded the handle
            // keeps a null set and draws nothing.
            const int cp = Vk2Locale::GetCodePage();
            for (FontInternal* f : m_internalFonts)
                if (f->fontDesc.codePage == cp) {
                    internal = f;
                    break;
                }
            if (!internal)
                for (FontInternal* f : m_internalFonts)
                    if (f->fontDesc.isSystem) {
                        internal = f;
                        break;
                    }
            if (!internal && !m_internalFonts.empty()) internal = m_internalFonts.front();
        }
        font->internalFont = internal;
        // The handle then reports the description of the glyph set it draws with, also after a
        // fallback.
        if (internal) font->fontDesc = internal->fontDesc;
    }
}

// Swaps the fonts of the old language for those of the new one while handles stay valid. System
// fonts and fonts of the new code page are kept; the directories are read again for the rest.
void FontManager::OnLanguageChanged() {
    const int cp = Vk2Locale::GetCodePage();
    std::vector<FontInternal*> keep, drop;
    for (FontInternal* f : m_internalFonts)
        (f->fontDesc.isSystem || f->fontDesc.codePage == cp ? keep : drop).push_back(f);
    // A kept font derived from a dropped base goes with it.
    for (bool moved = true; moved;) {
        // Moving a font can doom others derived from it, so the search restarts after each move
        // until a pass finds nothing. Restarting also avoids using an index after the erase has
        // shifted the elements.
        moved = false;
        for (size_t i = 0; i < keep.size(); ++i)
            if (keep[i]->base && std::find(drop.begin(), drop.end(), keep[i]->base) != drop.end()) {
                drop.push_back(keep[i]);
                keep.erase(keep.begin() + std::ptrdiff_t(i));
                moved = true;
                break;
            }
    }
    // Order matters: the dropped fonts leave the list, then the handles let go of them, and only
    // then are they deleted. Until ValidateFonts below, such handles have no glyph set.
    m_internalFonts = keep;
    if (MessageBus* bus = GetMessageBus()) bus->Send({kMsgCompleteJobs, 0, 0});
    for (Font* f : m_fonts)
        if (std::find(drop.begin(), drop.end(), f->internalFont) != drop.end()) f->internalFont = nullptr;
    // Pages of deleted fonts may be freed: the batch binds its next page anew.
    if (!drop.empty()) m_textBatch.currentTexture = nullptr;
    // A derived font enters the list after its base, and the loop above appends it after its base
    // too. Deleting from the back therefore removes it before the base it points at.
    for (size_t i = drop.size(); i-- > 0;) delete drop[i];
    // Must come before the reload: resetting afterwards would take away the slot numbers that the
    // newly loaded hieroglyphic fonts are found by.
    ResetHieroglyphSlotTable();
    // LoadFonts can append to m_fontDirectories, so the loop walks a copy.
    const std::vector<std::string> directories = m_fontDirectories;
    for (const std::string& d : directories) LoadFonts(d.c_str(), false);
    ValidateFonts(false);
}

// --- text ------------------------------------------------------------------------------

TextLayoutArgs FontManager::Args(const char16_t* text, FontInternal* font, int handle, const TextRect& rect,
                                 const TextRect* clipRect, uint32_t colour, uint32_t flags, int cs, int ws, int ls) {
    // Not tested for null: the caller must have got a font from InternalOf for the same handle.
    // The result keeps the text and clipRect pointers, so both must live until the layout is done.
    Font* f = GetFontByHandle(handle);
    // kDefaultSpacing asks for the spacing stored with the handle; any other value overrides it
    // for this call.
    if (cs == kDefaultSpacing) cs = f->defaultCharSpacing;
    if (ws == kDefaultSpacing) ws = f->defaultWordSpacing;
    if (ls == kDefaultSpacing) ls = f->defaultLineSpacing;
    // Spacings are percentages: of the average glyph width for characters and words, of the symbol
    // height for lines. The width is first converted from pixels to virtual units. With 10 pixels
    // on a screen 1280 wide, w is 8, and a character spacing of 50 gives 4 units.
    const float w = font->symbolAverageWidth / ScreenWidth() * 1024.0f, h = font->symbolHeight;
    TextLayoutArgs a;
    a.text = text;
    a.font = font;
    a.rect = rect;
    a.clipRect = clipRect;
    a.colour = colour;
    a.flags = flags;
    a.charSpacing = float(cs) * w * 0.01f;
    a.wordSpacing = float(ws) * w * 0.01f;
    a.lineSpacing = float(ls) * h * 0.01f;
    return a;
}

int FontManager::DrawTextLayout(const char16_t* text, int handle, const TextLayout* layout) {
    FontInternal* font = InternalOf(handle);
    if (!font) return -1;
    // A null layout draws nothing but still returns the handle; -1 is kept for a missing font.
    if (layout) m_textBatch.DrawLayout(*layout, text, font);
    return handle;
}

int FontManager::DrawText(const char16_t* text, int handle, const TextRect& rect, uint32_t colour, uint32_t flags,
                          const TextRect* clipRect, int cs, int ws, int ls) {
    FontInternal* font = InternalOf(handle);
    if (!font) return -1;
    // The batch is both the layout and the drawer here, so whatever an earlier call left laid out
    // in it is overwritten.
    LayoutText(m_textBatch, Args(text, font, handle, rect, clipRect, colour, flags, cs, ws, ls));
    m_textBatch.DrawLayout(m_textBatch, text, font);
    return handle;
}

TextRect FontManager::GetLayoutRect(const TextLayout* layout) { return layout ? GetLayoutBounds(*layout) : TextRect{}; }

// Lays the text out as DrawText does, but only reads the bounds. The colour is a filler, and out
// may be null. On -1, out is left untouched.
int FontManager::MeasureText(const char16_t* text, int handle, const TextRect& rect, uint32_t flags,
                             const TextRect* clipRect, int cs, int ws, int ls, TextRect* out) {
    FontInternal* font = InternalOf(handle);
    if (!font) return -1;
    LayoutText(m_textBatch, Args(text, font, handle, rect, clipRect, 0xFFFFFFFFu, flags, cs, ws, ls));
    if (out) *out = GetLayoutBounds(m_textBatch);
    return handle;
}

// Lays text out into a layout kept by the caller, so it can be drawn repeatedly through
// DrawTextLayout without the shared batch losing it.
int FontManager::PrepareTextLayout(TextLayout*& slot, const char16_t* text, int handle, const TextRect& rect,
                                   uint32_t colour, uint32_t flags, const TextRect* clipRect, int cs, int ws, int ls) {
    FontInternal* font = InternalOf(handle);
    if (!font) {
        // Without a font an existing layout is emptied but not freed, so stale lines are not drawn
        // and the slot can be used again.
        if (slot) {
            slot->lineCount = 0;
            slot->bounds = {};
            slot->charSpacing = 0;
        }
        return -1;
    }
    // Made only on first use, with 2 lines of 1 span each; a slot that holds a layout is reused.
    // It is tested again below in case none was created.
    if (!slot) CreateTextLayout(slot, 2, 1);
    if (slot) LayoutText(*slot, Args(text, font, handle, rect, clipRect, colour, flags, cs, ws, ls));
    return handle;
}

float FontManager::GetFontSymbolHeight(int handle) {
    FontInternal* f = InternalOf(handle);
    return f ? f->symbolHeight : 0.0f;
}

float FontManager::GetFontSymbolAverageWidth(int handle) {
    FontInternal* f = InternalOf(handle);
    // The average width is kept in pixels and converted here: 10 pixels on a screen 1280 wide are
    // 8 units.
    return f ? f->symbolAverageWidth * 1024.0f / ScreenWidth() : 0.0f;
}

void FontManager::CreateTextLayout(TextLayout*& slot, uint32_t lineCount, uint32_t spansPerLine) {
    CreateFixedTextLayout(slot, lineCount, spansPerLine);
}

// Blend mode, pixel mode, masks and pixel alignment are state of the shared batch. They stay in
// force for later draws by other callers until changed back.
void FontManager::SetBlendMode(int mode) { m_textBatch.blendMode = mode; }
void FontManager::EnablePixelMode() { m_textBatch.SetPixelMode(true); }
void FontManager::DisablePixelMode() { m_textBatch.SetPixelMode(false); }

// Gives the number of lines the text takes in rect. Without a font the answer is 0, a count, where
// the index queries return -1.
int FontManager::GetStringsNumber(const char16_t* text, int handle, const TextRect& rect, uint32_t flags,
                                  const TextRect* clipRect, int cs, int ws, int ls) {
    FontInternal* font = InternalOf(handle);
    if (!font) return 0;
    LayoutText(m_textBatch, Args(text, font, handle, rect, clipRect, 0, flags, cs, ws, ls));
    return int(m_textBatch.lineCount);
}

TextRect FontManager::GetStringRect(const char16_t* text, int line, int handle, const TextRect& rect, uint32_t flags,
                                    const TextRect* clipRect, int cs, int ws, int ls) {
    FontInternal* font = InternalOf(handle);
    if (!font) return {};
    return GetLineRect(m_textBatch, Args(text, font, handle, rect, clipRect, 0, flags, cs, ws, ls), line);
}

TextRect FontManager::GetSubstringRect(const char16_t* text, int firstChar, int lastChar, int handle,
                                       const TextRect& rect, uint32_t flags, const TextRect* clipRect, int cs, int ws,
                                       int ls) {
    FontInternal* font = InternalOf(handle);
    if (!font) return {};
    return GetCharRangeRect(m_textBatch, Args(text, font, handle, rect, clipRect, 0, flags, cs, ws, ls), firstChar,
                            lastChar);
}

int FontManager::GetStringIdForChar(const char16_t* text, int charIndex, int handle, const TextRect& rect,
                                    uint32_t flags, const TextRect* clipRect, int cs, int ws, int ls) {
    FontInternal* font = InternalOf(handle);
    if (!font) return -1;
    // FindLineOfChar reads the lines stored in the batch, so the layout has to be made first.
    LayoutText(m_textBatch, Args(text, font, handle, rect, clipRect, 0, flags, cs, ws, ls));
    return FindLineOfChar(m_textBatch, charIndex);
}

// Generates the four queries that map a line number to a character index. They differ only in the
// helper called; each hands over fresh arguments and returns -1 without a font.
#define VK2_LINE_QUERY(Method, Function)                                                                      \
    int FontManager::Method(const char16_t* text, int line, int handle, const TextRect& rect, uint32_t flags, \
                            const TextRect* clipRect, int cs, int ws, int ls) {                               \
        FontInternal* font = InternalOf(handle);                                                              \
        if (!font) return -1;                                                                                 \
        return Function(m_textBatch, Args(text, font, handle, rect, clipRect, 0, flags, cs, ws, ls), line);   \
    }
VK2_LINE_QUERY(GetFirstCharIdForString, GetLineFirstChar)
VK2_LINE_QUERY(GetLastCharIdForString, GetLineLastChar)
VK2_LINE_QUERY(GetFirstVisibleCharIdForString, GetLineFirstVisibleChar)
VK2_LINE_QUERY(GetLastVisibleCharIdForString, GetLineLastVisibleChar)
#undef VK2_LINE_QUERY

void FontManager::BeginMask(rend::Texture* t1, const TextRect& r1) { m_textBatch.SetMask(t1, r1); }
void FontManager::BeginMask2(rend::Texture* t1, rend::Texture* t2, const TextRect& r1, const TextRect& r2) {
    // The first rectangle goes by reference and the further ones by pointer, which lets the
    // shorter forms leave them out.
    m_textBatch.SetMask(t1, r1, t2, &r2);
}
void FontManager::BeginMask3(rend::Texture* t1, rend::Texture* t2, rend::Texture* t3, const TextRect& r1,
                             const TextRect& r2, const TextRect& r3) {
    m_textBatch.SetMask(t1, r1, t2, &r2, t3, &r3);
}
void FontManager::EndMask() { m_textBatch.ClearMask(); }
void FontManager::SetPixelAlign(bool snapX, bool snapY) {
    m_textBatch.snapX = snapX;
    m_textBatch.snapY = snapY;
}

// The four floats are x, y, width and height; null gives a default rectangle.
TextRect FontManager::RectFromQuat(const float q[4]) {
    if (!q) return {};
    TextRect r;
    r.x = q[0];
    r.y = q[1];
    // Taking the size by way of the far edge rounds it to the precision of that edge. In float
    // arithmetic x = 1000 and a width of 0.1 give about 0.09998, so writing q[2] directly would
    // change results slightly.
    r.w = (q[0] + q[2]) - q[0];
    r.h = (q[1] + q[3]) - q[1];
    return r;
}

int FontManager::DrawText(const WStr* text, int handle, const float rect[4], uint32_t colour, uint32_t flags,
                          const float clipRect[4], int cs, int ws, int ls) {
    // A null clipRect also yields a rectangle here, so the pointer passed below, not the
    // rectangle's contents, decides whether there is clipping. A null text counts as empty.
    const TextRect clip = RectFromQuat(clipRect);
    return DrawText(text ? text->GetText() : u"", handle, RectFromQuat(rect), colour, flags,
                    clipRect ? &clip : nullptr, cs, ws, ls);
}

TextRect FontManager::MeasureText(const WStr* text, int handle, const float rect[4], uint32_t flags,
                                  const float clipRect[4], int cs, int ws, int ls) {
    const TextRect clip = RectFromQuat(clipRect);
    // Stays at its default if the handle has no font, since the call below then does not write it.
    TextRect out;
    MeasureText(text ? text->GetText() : u"", handle, RectFromQuat(rect), flags, clipRect ? &clip : nullptr, cs, ws,
                ls, &out);
    return out;
}

int FontManager::GetStringsNumber(const WStr* text, int handle, const float rect[4], uint32_t flags,
                                  const float clipRect[4], int cs, int ws, int ls) {
    const TextRect clip = RectFromQuat(clipRect);
    return GetStringsNumber(text ? text->GetText() : u"", handle, RectFromQuat(rect), flags,
                            clipRect ? &clip : nullptr, cs, ws, ls);
}

// Rewrites the alpha of the colour codes inside a text. A code is '@' and eight characters, of
// which the first two are the alpha: with alpha 128, "@ff102030" becomes "@80102030". The range
// expected is 0 to 255, which gives two digits.
void FontManager::SetInternalTextAlpha(WStr* text, uint32_t alpha) {
    if (!text) return;
    std::u16string copy = text->Text();
    char digits[16];
    std::snprintf(digits, sizeof digits, "%02x", alpha);
    bool changed = false, escape = false;
    for (size_t i = 0; i < copy.size(); ++i) {
        const char16_t c = copy[i];
        // '#' makes the character after it literal, so the '@' in "#@" starts no colour code.
        if (c == u'#') {
            escape = true;
            continue;
        }
        const bool escaped = escape;
        escape = false;
        if (c != u'@' || escaped) continue;
        // Fewer than eight characters follow this '@', so the code is cut short and the scan ends.
        // Codes changed before it are still stored. A code that ends exactly at the end of the
        // text passes: at i = 0 with a size of 9, 8 is less than 9.
        if (i + 8 >= copy.size()) {
            changed = true;
            break;
        }
        copy[i + 1] = char16_t(digits[0]);
        copy[i + 2] = char16_t(digits[1]);
        changed = true;
    }
    // Assigned only if a code was met, so plain texts are left alone.
    if (changed) text->Assign(copy.c_str());
}

// --- start-up ----------------------------------------------------------------------------

bool StartFontManager() {
    // Records already known by name are passed over, which allows the manager to be started again
    // after a stop.
    for (ClassInfo* record : {&FontManager::s_classInfo, &FontInternal::s_classInfo, &Font::s_classInfo,
                              &WStr::s_classInfo})
        if (!FindClassInfo(record->name)) RegisterClassInfo(*record);
    // The rasterized glyphs are kept for the next start in the user's cache.
    if (SystemFoldersSet())
        SetGlyphCacheFolder((std::filesystem::path(GetSystemFolders().cacheFolder.CStr()) / "glyphs").string());
    // The manager is made through its class record and becomes the global one before Init, so code
    // reached from Init can find it. It stays installed even when Init reports errors, so
    // StopFontManager is needed after a false result too.
    auto* manager = static_cast<FontManager*>(FontManager::s_classInfo.create());
    SetFontManager(manager);
    return manager && manager->Init("fonts/fontpatterns.ptr", "fonts");
}

void StopFontManager() {
    FontManager* manager = GetFontManager();
    // Cleared before the delete, so GetFontManager returns null while the destructor runs.
    // Stopping without a manager is harmless, as deleting null does nothing.
    SetFontManager(nullptr);
    delete manager;
}

}  // namespace vk2
