// What the UI code shares for talking to script tables and for choosing by
// screen shape: tables by dotted path, a window's table under UI, objects
// made from script definitions, font references, colour and string
// references, and aspect-ratio variants. (UI values in and out of calls:
// ui/values/ui_script_values.h.)
#pragma once

#include <cstdint>
#include <string>

#include "ui/layers/wnd_layer.h"

namespace vk2 {

class ScriptDict;
class Wnd;

constexpr int kMaxScriptPathParts = 8;
constexpr size_t kMaxScriptPathLength = 1023;

// Walks the path from the script globals, a '.'-separated part at a time
// (at most 8 parts, the path cut at 1023 characters; a part quoted with ' or
// " may hold dots). True with the last table in out.
bool GetScriptTableByPath(const char* path, ScriptDict& out);
// parent = before the last '.', last = after it. Without a dot only last is
// set (the whole path); a path ending in '.' sets only parent; an empty path
// changes neither.
void SplitScriptPath(const char* path, std::string& parent, std::string& last);

// Binds a window to UI.<name>: a new definition naming its prototype handle,
// prototype name or class goes into the table's def, the table into UI.
void BindWindowScriptTable(Wnd* window, const char* name, const char* prototypeName);

// The object made from the def table at the path (className, uiHandle),
// loaded from the table; -1 when anything is missing or fails.
int32_t CreateUiObjFromScript(const char* path);

// Reads height and scaledForResolution, then patternName or else a fontDesc
// table (without either, the font the reference already names); asks the
// font manager for the font by pattern name or else by description. False
// with handle -1 when no font comes of it (or there is no font manager).
bool ReadFontFromTable(const ScriptDict& table, UiFontStyle& font);

// "^name": the STRING resource's handle (no reference kept); -1 otherwise.
UiResourceHandle StringHandleFromRef(const char* text);
// Hexadecimal ARGB, or "^name" of a COLOR resource; 0 for "" and "^".
uint32_t ParseUiColor(const char* text);

struct AspectReference {
    int32_t width, height;
};
// "3x4", "4x5", "9x16", "10x16" within 0.01 of the ratio height / width; "".
const char* GetAspectRatioName(float width, float height);
// The reference size of the nearest ratio (the earlier one on a tie).
AspectReference GetNearestAspectRatio(float ratio);
// "<name>_5x4", "_4x3", "_16x10" or "_16x9" for r_height / r_width.
std::string AspectVariantName(const char* name);
// A rectangle of a reference size scaled into the 1024 x 768 screen.
UiRect ScaleRectToVirtual(float refWidth, float refHeight, const UiRect& rect);

}  // namespace vk2
