/*
 * Turns script text and tables into engine values: dotted paths into tables, definition tables
 * into objects and fonts, '^name' references into string handles or colours, and screen sizes into
 * aspect-ratio choices. Window binding and object creation rest on the same walk down from the
 * script globals. Objects and named resources come from g_uiManager and fonts from the font
 * manager; either may be absent, and the functions that need them then report failure through
 * their return value.
 */
#include "ui/manager/ui_script_tables.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/console/cvar_table.h"
#include "core/text/format_temp.h"
#include "script/script_dict.h"
#include "script/script_server.h"
#include "ui/fonts/font_desc.h"
#include "ui/fonts/font_manager.h"
#include "ui/manager/ui_manager.h"
#include "ui/window/wnd.h"

namespace vk2 {

namespace {

struct AspectEntry {
    float ratio;
    int32_t width, height;
    const char* variant;
};
// Ratios are height / width, so 720 / 1280 gives 0.5625. The first row is the starting choice in
// Nearest and a tie keeps the earlier row, so the order matters.
const AspectEntry kAspects[] = {
    {0.75f, 1280, 960, "4x3"},
    {0.8f, 1280, 1024, "5x4"},
    {0.5625f, 1280, 720, "16x9"},
    {0.625f, 1280, 800, "16x10"},
};

// The path's parts; quotes group dots into one part and are dropped.
std::vector<std::string> SplitPathParts(const char* path) {
    std::vector<std::string> parts;
    std::string text(path ? path : "");
    if (text.size() > kMaxScriptPathLength) text.resize(kMaxScriptPathLength);
    std::string part;
    char quote = 0;
    for (char c : text) {
        if (quote) {
            if (c == quote)
                quote = 0;
            else
                part += c;
        } else if (c == '\'' || c == '"') {
            // A quote may open inside a part, and only the same character closes it: UI.'a.b'.c
            // gives UI, a.b and c.
            quote = c;
        } else if (c == '.') {
            parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    // The last part has no dot after it and is added here even when empty: "UI." ends in an empty
    // part, which GetScriptTableByPath refuses.
    parts.push_back(part);
    // Deeper parts are dropped without an error, so a path of nine parts yields the table of the
    // eighth.
    if (parts.size() > size_t(kMaxScriptPathParts)) parts.resize(size_t(kMaxScriptPathParts));
    return parts;
}

}  // namespace

bool GetScriptTableByPath(const char* path, ScriptDict& out) {
    if (!path || !*path) return false;
    ScriptDict current = g_scriptServer.Globals();
    if (!current.IsValid()) return false;
    for (const std::string& part : SplitPathParts(path)) {
        ScriptDict next;
        if (part.empty() || !current.GetDict(next, part.c_str())) return false;
        current = next;
    }
    out = current;
    return true;
}

void SplitScriptPath(const char* path, std::string& parent, std::string& last) {
    if (!path || !*path) return;
    const char* dot = std::strrchr(path, '.');
    if (!dot) {
        last = path;
        return;
    }
    parent.assign(path, size_t(dot - path));
    if (dot[1]) last = dot + 1;
}

void BindWindowScriptTable(Wnd* window, const char* name, const char* prototypeName) {
    if (!window || !name || !*name) return;
    ScriptDict ui;
    if (!ScriptDict::GetGlobalTable(ui, "UI")) return;
    ScriptDict def;
    ScriptDict::CreateTable(ui.GetState(), def);
    // A prototype handle outranks the prototype name, and the class name is the fallback; exactly
    // one of the three keys is written.
    if (window->GetPrototypeHandle() != kUiHandleNone)
        def.SetInt("hPrototype", window->GetPrototypeHandle());
    else if (prototypeName && *prototypeName)
        def.SetString("prototype", prototypeName);
    else
        def.SetString("className", window->GetClass() ? window->GetClass()->name : "Wnd");
    const std::string path = std::string("UI.") + name;
    ScriptDict table;
    // An existing table keeps its other fields and only its def is replaced. The table must be in
    // UI before SetupWndInheritance gets the path, or a lookup of that path would not find it.
    if (!GetScriptTableByPath(path.c_str(), table)) ScriptDict::CreateTable(ui.GetState(), table);
    table.SetDict("def", def);
    ui.SetDict(name, table);
    window->SetupWndInheritance(path.c_str());
}

int32_t CreateUiObjFromScript(const char* path) {
    if (!path || !*path || !g_uiManager) return -1;
    ScriptDict table, def;
    if (!GetScriptTableByPath(path, table) || !table.GetDict(def, "def")) return -1;
    const int32_t handle = def.GetIntDefault("uiHandle", -1);
    const char* className = def.GetStringDefault("className", "");
    const UiHandle h = g_uiManager->CreateUiObj(className, true, handle);
    UiObj* object = g_uiManager->GetWndByHandle(h);
    if (!object) return -1;
    if (auto* loader = QueryUiInterface<IUiDefLoader>(object)) loader->LoadDefinition(table, path);
    return h;
}

bool ReadFontFromTable(const ScriptDict& table, UiFontStyle& font) {
    font.height = table.GetFloatDefault("height", font.height);
    font.scaledForResolution = table.GetBoolDefault("scaledForResolution", font.scaledForResolution);
    FontManager* fonts = GetFontManager();
    const char* pattern = nullptr;
    ScriptDict descTable;
    bool byPattern = !font.patternName.IsEmpty();
    if (table.GetFieldType("patternName") == kScriptString && table.GetString("patternName", pattern) && pattern) {
        font.patternName = pattern;
        byPattern = true;
    } else if (table.GetDict(descTable, "fontDesc")) {
        // Cleared so that a later call that changes only the height goes by the description and
        // not by the old pattern.
        font.patternName.Clear();
        byPattern = false;
        if (!ReadFontDescFromTable(descTable, font.desc)) {
            font.handle = -1;
            return false;
        }
    } else {
        // Neither: the font the reference names already, at the new height.
        if (!fonts || !fonts->GetFontByHandle(font.handle)) {
            font.handle = -1;
            return false;
        }
        // byPattern keeps its starting value here: a style with a pattern name is requested by
        // that name at the new height, one without by this description.
        font.desc = fonts->GetFontDesc(font.handle);
    }
    if (!fonts) {
        font.handle = -1;
        return false;
    }
    font.handle = byPattern ? fonts->ObtainFontHandleByPatternName(font.patternName.CStr(), font.height,
                                                                   font.scaledForResolution)
                            : fonts->ObtainFontHandleByFontDesc(font.desc, font.height, font.scaledForResolution);
    return font.handle != -1;
}

UiResourceHandle StringHandleFromRef(const char* text) {
    if (!text || text[0] != '^' || !text[1] || !g_uiManager) return kUiResourceNone;
    const UiResourceHandle h = g_uiManager->GetResourceHandleByName(text + 1, kResString);
    // The lookup's reference is given back at once, so the caller must not release the handle.
    if (h != kUiResourceNone) g_uiManager->ReleaseResourceHandle(h);
    return h;
}

uint32_t ParseUiColor(const char* text) {
    if (!text || !*text) return 0;
    // strtoul stops at the first character that is not a hex digit and gives 0 when there is none.
    // Six digits leave alpha at zero: "00FF00" becomes 0x0000FF00.
    if (text[0] != '^') return static_cast<uint32_t>(std::strtoul(text, nullptr, 16));
    if (!text[1] || !g_uiManager) return 0;
    return g_uiManager->GetColorByName(text + 1);
}

const char* GetAspectRatioName(float width, float height) {
    if (width == 0.0f) return "";
    const float ratio = height / width;
    // Height comes first in these names, unlike the variants in kAspects. The closest two ratios
    // are 0.05 apart, so the 0.01 bands cannot overlap and the order is free.
    const struct {
        float r;
        const char* name;
    } names[] = {{0.75f, "3x4"}, {0.8f, "4x5"}, {0.5625f, "9x16"}, {0.625f, "10x16"}};
    for (const auto& n : names)
        if (std::fabs(ratio - n.r) <= 0.01f) return n.name;
    return "";
}

namespace {
const AspectEntry& Nearest(float ratio) {
    const AspectEntry* best = &kAspects[0];
    for (const AspectEntry& e : kAspects)
        if (std::fabs(e.ratio - ratio) < std::fabs(best->ratio - ratio)) best = &e;
    return *best;
}
}  // namespace

AspectReference GetNearestAspectRatio(float ratio) {
    const AspectEntry& e = Nearest(ratio);
    return {e.width, e.height};
}

std::string AspectVariantName(const char* name) {
    const float w = cvars::r_width.GetFloat(), h = cvars::r_height.GetFloat();
    const float ratio = w != 0.0f ? h / w : 0.75f;
    return std::string(FormatTemp("%s_%s", name ? name : "", Nearest(ratio).variant));
}

UiRect ScaleRectToVirtual(float refWidth, float refHeight, const UiRect& rect) {
    UiRect r;
    r.x = rect.x / refWidth * 1024.0f;
    r.y = rect.y / refHeight * 768.0f;
    // Width is the scaled right edge minus the scaled left: with refWidth 1280, x 640 and w 320
    // give 512 and 768 - 512 = 256. Both reference sizes must be non-zero.
    r.w = (rect.x + rect.w) / refWidth * 1024.0f - r.x;
    r.h = (rect.y + rect.h) / refHeight * 768.0f - r.y;
    return r;
}

}  // namespace vk2
