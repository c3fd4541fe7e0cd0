// The definition file readers, one per resource type.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/console/cvar_table.h"
#include "core/kernel/logger.h"
#include "core/lexan/lexan.h"
#include "render/texture/texture.h"
#include "render/texture/texture_file.h"
#include "core/text/text_parse.h"
#include "script/script_dict.h"
#include "ui/manager/ui_manager.h"
#include "ui/manager/ui_script_tables.h"
#include "ui/objects/ui_obj.h"
#include "ui/window/wnd.h"
#include "ui/window/wnd_interfaces.h"
#include "ui/widgets/cursor/ui_cursor.h"
#include "ui/widgets/effects/sprite_effect_def.h"
#include "ui/widgets/frames/wnd_frame.h"
#include "ui/widgets/resources/ui_resource_store.h"

namespace vk2 {

namespace {

// The longest text, in characters, taken for one string resource.
constexpr int kStringTextMax = 4096;
// Callback number that ReadObjDefinitions passes to a window's script once the window is loaded.
constexpr int32_t kCbPostLoad = 41;

std::string TokenText(const LexanToken& t, int maximum = 1023) {
    // One character more than the maximum leaves room for a closing zero; the resize below then
    // trims the string to the length reported, or to nothing if that is negative.
    std::string s(size_t(maximum) + 1, '\0');
    const int n = t.GetString(s.data(), maximum);
    s.resize(n < 0 ? 0 : size_t(n));
    return s;
}

// A name or path as written (a backslash is a separator, no escape).
std::string TokenRaw(const LexanToken& t) { return std::string(t.begin, t.end); }

// The value token after a key inside a block; false at the block's end.
bool ReadValue(Lexan& lexer, LexanToken& v) { return lexer.ReadToken(&v) && !v.IsChar('}'); }

// Reads the block after a keyword as its own source; false (reported) when
// it does not open with "{" or ends before its closing brace.
bool OpenBlock(Lexan& outer, Lexan& inner, std::string& text, const char* what) {
    // ReadBlockText takes the whole block from the outer source, so the outer lexer goes on behind
    // it whatever the reader makes of the contents.
    if (!outer.ReadBlockText(0, &text)) {
        VK2_ERROR("UiResourceManager: '%s': a %s block is broken", outer.GetSourceName(), what);
        return false;
    }
    // The text belongs to the caller, and each caller declares it before the inner lexer, so it
    // outlives the lexer that reads it.
    return inner.OpenMemory(uint32_t(text.size()), outer.GetSourceName(), text.c_str(), 0);
}

// Splits the first `limit` characters of a text at blanks and tabs.
std::vector<std::string> SplitNumbers(const std::string& text, size_t limit) {
    std::vector<std::string> parts;
    // The limit applies before the split, so it counts blanks as well. Four numbers of four digits
    // with single blanks make 16 + 3 = 19 characters, which is just what the rect key allows.
    const std::string s = text.substr(0, limit);
    size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
        const size_t start = i;
        while (i < s.size() && s[i] != ' ' && s[i] != '\t') ++i;
        // Blanks at the end of the text leave an empty range, which must not count as a part:
        // callers compare the number of parts.
        if (i > start) parts.push_back(s.substr(start, i - start));
    }
    return parts;
}

// A name of exactly kUiResourceNameMax characters still fits. Readers ask before AddOrReuse, so
// that the message can name the source file.
bool NameFits(const std::string& name, const char* kind, const char* source) {
    if (name.size() <= kUiResourceNameMax) return true;
    VK2_ERROR("UiResourceManager: '%s': %s name '%s' is longer than %u characters", source, kind, name.c_str(),
              kUiResourceNameMax);
    return false;
}

// The aspect suffix of the screen: within 0.01 of a known ratio, else "".
const char* AspectSuffix() {
    const float w = float(cvars::r_width.GetInt()), h = float(cvars::r_height.GetInt());
    // Without a width there is no ratio, and the division below would be by zero.
    if (w <= 0.0f) return "";
    // Height over width, so wider screens give smaller numbers: 1920 by 1080 gives 0.5625 and
    // "16x9", while 2560 by 1080 gives about 0.42, which matches no row and returns "".
    const float r = h / w;
    struct Row {
        float ratio;
        const char* name;
    };
    // The ratios lie more than 0.02 apart, so at most one row can match and their order does not
    // matter. A new row has to keep that distance.
    static const Row kRows[] = {{0.8f, "5x4"}, {0.75f, "4x3"}, {0.625f, "16x10"}, {0.5625f, "16x9"}};
    for (const Row& row : kRows)
        if (std::fabs(r - row.ratio) <= 0.01f) return row.name;
    return "";
}

// dir\base_suffix.ext
std::string WithSuffix(const std::string& file, const char* suffix) {
    // For fx\boom.spr and 16x9 the slash is at 2 and the dot at 7, so the base is boom and the
    // result is fx\boom_16x9.spr.
    const size_t slash = file.find_last_of("\\/");
    const size_t dot = file.rfind('.');
    const std::string dir = slash == std::string::npos ? "" : file.substr(0, slash);
    const size_t baseStart = slash == std::string::npos ? 0 : slash + 1;
    // A dot ahead of the base name belongs to a directory: a.b\boom has no extension and becomes
    // a.b\boom_16x9.
    const bool hasExt = dot != std::string::npos && dot >= baseStart;
    const std::string base = file.substr(baseStart, (hasExt ? dot : file.size()) - baseStart);
    const std::string ext = hasExt ? file.substr(dot + 1) : "";
    std::string out = dir.empty() ? base : dir + "\\" + base;
    out += "_";
    out += suffix;
    if (hasExt) out += "." + ext;
    return out;
}

}  // namespace

// The file is a plain run of string pairs, name then text. The first token of another kind ends
// the reading with false, and the pairs before it stay in the store.
bool UiResourceStore::ReadStringDefinitions(int32_t index, uint32_t type, ReloadSet* reloadSet) {
    Lexan lexer;
    if (!OpenDefinition(lexer, index, type)) return false;
    LexanToken key, text;
    while (lexer.ReadToken(&key)) {
        if (key.Kind() != kTokenString || !lexer.ReadToken(&text) || text.Kind() != kTokenString) return false;
        const std::string name = TokenText(key, int(kUiResourceNameMax));
        const std::string value = TokenText(text, kStringTextMax);
        // On a normal load the first text of a name stands and a repeat is no error.
        if (FindHandleByType(type, name.c_str(), false) != kUiResourceNone && !reloadSet) continue;
        UiResourceBase* r = AddOrReuse(name.c_str(), type, reloadSet);
        if (!r) {
            // In a reload AddOrReuse also returns null for a name that has already left the reload
            // set, such as one defined twice. That is passed over like a repeat; only a name that
            // is still missing is a failure.
            if (FindHandleByType(type, name.c_str(), false) != kUiResourceNone) continue;
            return false;
        }
        // The list index goes into the resource as its file index, which is how group checks find
        // their way back to the list item.
        static_cast<UiResourceString*>(r)->SetText(value.c_str(), index);
    }
    return true;
}

// Each Texture block is gathered in full before DefineTexture is called, so its keys may come in
// any order. A bad entry makes the result false and reading goes on with the next one.
bool UiResourceStore::ReadTextureDefinitions(int32_t index, uint32_t type, ReloadSet* reloadSet) {
    Lexan outer;
    if (!OpenDefinition(outer, index, type)) return false;
    bool ok = true;
    LexanToken t;
    while (outer.ReadToken(&t)) {
        if (!t.Equals("Texture")) continue;
        std::string text;
        Lexan lexer;
        // With a broken block there is no telling where the next entry starts, so the rest of the
        // file is given up.
        if (!OpenBlock(outer, lexer, text, "Texture")) return false;
        std::string name, file;
        bool wrapH = false, wrapV = false, dontSpew = false;
        UiRect rect;
        LexanToken k, v;
        while (lexer.ReadToken(&k)) {
            if (k.Equals("name")) {
                if (ReadValue(lexer, v)) name = TokenRaw(v);
            } else if (k.Equals("fileName")) {
                if (ReadValue(lexer, v)) file = TokenRaw(v);
            } else if (k.Equals("wrapHorz")) {
                if (ReadValue(lexer, v)) wrapH = v.ToInt() != 0;
            } else if (k.Equals("wrapVert")) {
                if (ReadValue(lexer, v)) wrapV = v.ToInt() != 0;
            } else if (k.Equals("dontSpew")) {
                if (ReadValue(lexer, v)) dontSpew = v.ToInt() != 0;
            } else if (k.Equals("rect")) {
                if (!ReadValue(lexer, v)) continue;
                // The four numbers are x, y, width and height in pixels, given as one token, for
                // example "0 0 64 32".
                const std::vector<std::string> parts = SplitNumbers(TokenText(v), 19);
                if (parts.size() == 4) {
                    rect = {StrToFloat(parts[0].c_str()), StrToFloat(parts[1].c_str()),
                            StrToFloat(parts[2].c_str()), StrToFloat(parts[3].c_str())};
                } else {
                    // A rect with the wrong count of numbers fails the file's result, but the
                    // texture is still defined, with a default rect.
                    rect = UiRect();
                    ok = false;
                }
            }
        }
        if (name.empty() || file.empty() || !NameFits(name, "texture", outer.GetSourceName())) {
            ok = false;
            continue;
        }
        if (DefineTexture(name.c_str(), file.c_str(), rect, wrapH, wrapV, dontSpew, type, index, reloadSet) ==
            kUiResourceNone)
            ok = false;
    }
    return ok;
}

// Each entry creates a blank texture of the given size in place of loading an image, and stores it
// with the full 0 to 1 coordinate range.
bool UiResourceStore::ReadDynTextureDefinitions(int32_t index, uint32_t type, ReloadSet* reloadSet) {
    Lexan outer;
    if (!OpenDefinition(outer, index, type)) return false;
    bool ok = true;
    LexanToken t;
    while (outer.ReadToken(&t)) {
        if (!t.Equals("DynTexture")) continue;
        std::string text;
        Lexan lexer;
        if (!OpenBlock(outer, lexer, text, "DynTexture")) return false;
        std::string name;
        long w = 0, h = 0;
        bool sized = false;
        LexanToken k, v;
        while (lexer.ReadToken(&k)) {
            if (k.Equals("name")) {
                if (ReadValue(lexer, v)) name = TokenRaw(v);
            } else if (k.Equals("size")) {
                if (!ReadValue(lexer, v)) continue;
                const std::vector<std::string> parts = SplitNumbers(TokenText(v), 31);
                // If the block has several size keys, the last one decides, even when it is the
                // malformed one.
                sized = parts.size() == 2;
                if (sized) {
                    w = std::atol(parts[0].c_str());
                    h = std::atol(parts[1].c_str());
                }
            }
        }
        if (name.empty() || !NameFits(name, "dynamic texture", outer.GetSourceName())) {
            ok = false;
            continue;
        }
        // The range is checked on the signed values, before the casts to unsigned below could turn
        // a negative into a huge size. Text that is no number gives 0 from atol and is refused
        // here too.
        if (!sized || w < 1 || w > 4096 || h < 1 || h > 4096) {
            VK2_ERROR("UiResourceManager: '%s': dynamic texture '%s' needs a size of two numbers in 1 ... 4096",
                      outer.GetSourceName(), name.c_str());
            ok = false;
            continue;
        }
        // The renderer's name gets a prefix, while the resource is stored under the plain name.
        const std::string textureName = "UiDyn_" + name;
        rend::Texture* texture = rend::CreateDynamicTexture(textureName.c_str(), uint32_t(w), uint32_t(h),
                                                            rend::kDynTexA8R8G8B8Managed, false);
        if (!texture) {
            ok = false;
            continue;
        }
        // This reference keeps the texture alive until the resource has taken its own. The release
        // at the end of the loop body drops it on both paths, so a texture that found no resource
        // is not held.
        rend::AddTextureRef(texture);
        UiResourceBase* r = AddOrReuse(name.c_str(), type, reloadSet);
        if (r)
            static_cast<UiResourceTexture*>(r)->SetTexture(texture, index, 0.0f, 0.0f, 1.0f, 1.0f);
        else
            ok = false;
        rend::ReleaseTexture(texture);
    }
    return ok;
}

// An entry is the keyword, a name, then a block whose first word must be class. The class decides
// which kind of frame is created, and that frame reads the rest of the block itself.
bool UiResourceStore::ReadFrameDefinitions(int32_t index, uint32_t type, ReloadSet* reloadSet) {
    Lexan outer;
    if (!OpenDefinition(outer, index, type)) return false;
    bool ok = true;
    LexanToken t;
    while (outer.ReadToken(&t)) {
        if (!t.Equals("Frame")) continue;
        LexanToken nameToken;
        if (!outer.ReadToken(&nameToken)) return false;
        const std::string name = TokenRaw(nameToken);
        std::string text;
        Lexan lexer;
        if (!OpenBlock(outer, lexer, text, "Frame")) return false;
        LexanToken k;
        // Punctuation is skipped until the first real word, so an opening brace at the head of the
        // block text does no harm.
        bool found = lexer.ReadToken(&k);
        while (found && k.Kind() == kTokenPunctuation) found = lexer.ReadToken(&k);
        WndFrame* frame = nullptr;
        if (found && k.Equals("class")) {
            LexanToken c;
            ClassInfo* info = lexer.ReadToken(&c) ? FindClassInfo(TokenRaw(c).c_str()) : nullptr;
            // The class has to derive from WndFrame, otherwise the static_cast below would be
            // invalid; an abstract class without a create function is refused as well.
            if (info && info->create && IsKindOf(info, &WndFrame::s_classInfo)) {
                frame = static_cast<WndFrame*>(info->create());
                // A frame whose Load reports an error still goes into the store; only the result
                // of the file turns false.
                if (frame && !frame->Load(lexer)) ok = false;
            } else {
                VK2_ERROR("UiResourceManager: '%s': frame '%s' names no frame class '%s'", outer.GetSourceName(),
                          name.c_str(), c.Text().CStr());
                ok = false;
            }
        } else {
            ok = false;
        }
        if (!frame) continue;
        // From here until SetFrame the frame belongs to this method, so each early way out deletes
        // it.
        if (!NameFits(name, "frame", outer.GetSourceName())) {
            delete frame;
            ok = false;
            continue;
        }
        UiResourceBase* r = AddOrReuse(name.c_str(), type, reloadSet);
        if (!r) {
            delete frame;
            ok = false;
            continue;
        }
        static_cast<UiResourceWndFrame*>(r)->SetFrame(frame, index);
    }
    return ok;
}

// The file is a list of quoted script paths, one object each; tokens of other kinds are passed
// over. The same code fills the object and the prototype tables.
bool UiResourceStore::ReadObjDefinitions(int32_t index, uint32_t type, ReloadSet* reloadSet) {
    Lexan lexer;
    if (!OpenDefinition(lexer, index, type)) return false;
    bool ok = true;
    LexanToken t;
    while (lexer.ReadToken(&t)) {
        if (t.Kind() != kTokenString) continue;
        const std::string path = TokenRaw(t);
        const int32_t h = CreateUiObjFromScript(path.c_str());
        // Creation yields only a handle. A missing manager and a failed creation both end in a
        // null object and share the message below.
        UiObj* object = g_uiManager ? g_uiManager->GetWndByHandle(h) : nullptr;
        if (!object) {
            VK2_ERROR("UiResourceManager: '%s': no UI object made from '%s'", lexer.GetSourceName(), path.c_str());
            ok = false;
            continue;
        }
        if (Wnd* w = ClassCast<Wnd>(object, Wnd::s_classInfo)) {
            // The window's script gets the first chance; the built-in PostLoad runs only if the
            // script call reports that it did not handle the event.
            if (!w->CallScript(kCbPostLoad, nullptr)) w->PostLoad();
        } else if (auto* loader = QueryUiInterface<IUiDefLoader>(object)) {
            loader->PostLoad();
        }
        // The resource is named after the object, not after its path, so the object has to exist
        // before a slot can be sought.
        UiResourceBase* r = AddOrReuse(object->GetName(), type, reloadSet);
        if (!r) {
            ok = false;
            continue;
        }
        // The resource keeps the handle, not the pointer, which was needed only for the steps
        // above.
        static_cast<UiResourceObj*>(r)->SetObject(h, index);
    }
    return ok;
}

// The cursor reads its own block, and its name is known only after that, so it is built first and
// matched with a slot later. It is deleted here on each path that does not reach SetCursor.
bool UiResourceStore::ReadCursorDefinitions(int32_t index, uint32_t type, ReloadSet* reloadSet) {
    Lexan outer;
    if (!OpenDefinition(outer, index, type)) return false;
    bool ok = true;
    LexanToken t;
    while (outer.ReadToken(&t)) {
        if (!t.Equals("Cursor")) continue;
        std::string text;
        Lexan lexer;
        if (!OpenBlock(outer, lexer, text, "Cursor")) return false;
        auto* cursor = new UiCursor();
        // The store passes itself in, so the cursor can look up other resources while it reads;
        // kLoadOrder puts textures and frames before cursors.
        if (!cursor->Read(lexer, this)) {
            delete cursor;
            ok = false;
            continue;
        }
        UiResourceBase* r = AddOrReuse(cursor->GetName(), type, reloadSet);
        if (!r) {
            delete cursor;
            ok = false;
            continue;
        }
        static_cast<UiResourceCursor*>(r)->SetCursor(cursor, index);
    }
    return ok;
}

// Entries are triples of name, punctuation mark and number, such as title = 255. There are no
// blocks to skip to, so the first misfit ends the file, and the colours read before it stay.
bool UiResourceStore::ReadColorDefinitions(int32_t index, uint32_t type, ReloadSet* reloadSet) {
    Lexan lexer;
    if (!OpenDefinition(lexer, index, type)) return false;
    LexanToken name, punct, value;
    while (lexer.ReadToken(&name)) {
        if (name.Kind() != kTokenName || !lexer.ReadToken(&punct) || punct.Kind() != kTokenPunctuation ||
            !lexer.ReadToken(&value) || value.Kind() != kTokenNumber)
            return false;
        const std::string key = TokenRaw(name);
        if (!NameFits(key, "colour", lexer.GetSourceName())) return false;
        UiResourceBase* r = AddOrReuse(key.c_str(), type, reloadSet);
        // Null also comes back for a colour that exists and is not up for reuse, so outside a
        // reload a repeated name ends the file here.
        if (!r) return false;
        r->ClearValue();
        static_cast<UiResourceColor*>(r)->SetColor(static_cast<uint32_t>(value.ToInt()), index);
    }
    return true;
}

// Reads the block first, then loads the effect from its own file, and asks for a slot only after
// that load has succeeded. A failed entry therefore leaves the store as it was.
bool UiResourceStore::ReadEffectDefinitions(int32_t index, uint32_t type, ReloadSet* reloadSet) {
    Lexan outer;
    if (!OpenDefinition(outer, index, type)) return false;
    bool ok = true;
    LexanToken t;
    while (outer.ReadToken(&t)) {
        if (!t.Equals("Effect")) continue;
        std::string text;
        Lexan lexer;
        if (!OpenBlock(outer, lexer, text, "Effect")) return false;
        std::string name, file;
        bool aspect = false, broken = false;
        LexanToken k, v;
        while (!broken && lexer.ReadToken(&k)) {
            if (k.Equals("name") || k.Equals("fileName")) {
                // Values must be string tokens here. A wrong kind drops this block alone, because
                // the outer lexer already stands behind it.
                if (!lexer.ReadToken(&v) || v.Kind() != kTokenString) {
                    broken = true;
                    break;
                }
                (k.Equals("name") ? name : file) = TokenRaw(v);
            } else if (k.Equals("aspectDependent")) {
                if (!lexer.ReadToken(&v) || v.Kind() != kTokenName) {
                    broken = true;
                    break;
                }
                // Any word other than true leaves the effect independent of the screen's shape.
                aspect = v.Equals("true");
            }
        }
        if (broken || name.empty() || file.empty() || !NameFits(name, "effect", outer.GetSourceName())) {
            ok = false;
            continue;
        }
        auto* def = new SpriteEffectDef();
        def->SetName(name.c_str());
        bool loaded = false;
        // The variant for the screen's shape is tried first; a screen with no known ratio goes
        // straight to the plain file.
        if (aspect && *AspectSuffix()) {
            loaded = def->Load(WithSuffix(file, AspectSuffix()).c_str());
            if (!loaded) {
                // A fresh definition is used for the second try, so that nothing half read from
                // the variant remains. The name has to be set again.
                delete def;
                def = new SpriteEffectDef();
                def->SetName(name.c_str());
            }
        }
        // Reached both when no variant was wanted and when the variant did not load, so a missing
        // variant is not an error by itself.
        if (!loaded) loaded = def->Load(file.c_str());
        if (!loaded) {
            VK2_ERROR("UiResourceManager: '%s': effect '%s' does not load from '%s'", outer.GetSourceName(),
                      name.c_str(), file.c_str());
            delete def;
            ok = false;
            continue;
        }
        UiResourceBase* r = AddOrReuse(name.c_str(), type, reloadSet);
        if (!r) {
            delete def;
            ok = false;
            continue;
        }
        // The definition is handed to the resource here; on the paths above it is deleted by this
        // method.
        static_cast<UiResourceEffect*>(r)->SetDef(def, index);
    }
    return ok;
}

}  // namespace vk2
