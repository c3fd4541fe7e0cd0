/*
 * Builds, draws and drives a list menu described by a script table. Building copies only the
 * labels and a flag per entry; variable names, value names and commands are read from the live
 * table when a line is drawn or confirmed. This works because an entry's index is also its index
 * in the table. The console commands move the selection or confirm it, and drawing scrolls a
 * window of rows around it.
 */
#include "app/devtools/debug_menu.h"

#include <cstdio>

#include "app/debug_text/debug_text.h"
#include "core/console/console_commands.h"
#include "core/console/cvar.h"
#include "core/console/cvar_table.h"
#include "core/math/vec2.h"
#include "render/commands/debug_draw.h"
#include "render/commands/render_commands.h"
#include "script/script_dict.h"
#include "script/script_server.h"

namespace vk2 {

namespace {

// The element of `DummyMenu` at a 0-based index, read again each use.
bool MenuElement(int index, ScriptDict& out)
{
    ScriptDict menu;
    if (!g_scriptServer.IsRunning() || !ScriptDict::GetGlobalTable(menu, "DummyMenu"))
        return false;
    return menu.GetDictAt(out, index);
}

}  // namespace

DebugMenu& GetDebugMenu()
{
    static DebugMenu menu;
    return menu;
}

void BuildDebugMenuFromTable()
{
    DebugMenu& menu = GetDebugMenu();
    // Emptied before the table is looked up, so a stopped script server or a missing table leaves
    // an empty menu, which is not drawn and ignores up and down.
    menu.selected = 0;
    menu.count = 0;
    ScriptDict table;
    if (!g_scriptServer.IsRunning() || !ScriptDict::GetGlobalTable(table, "DummyMenu"))
        return;
    const int length = table.GetLength();
    for (int i = 0; i < length && menu.count < DebugMenu::kMaxEntries; ++i) {
        // The slot is taken before the element is read. An element that is not a table therefore
        // leaves a blank row instead of shifting later entries away from their table indices.
        DebugMenuEntry& entry = menu.entries[menu.count++];
        entry = DebugMenuEntry{};
        ScriptDict element;
        if (!table.GetDictAt(element, i))
            continue;
        const char* cvar = nullptr;
        const char* label = nullptr;
        element.GetString("cvar", cvar);
        element.GetString("label", label);
        // Decided once, at build time: a variable registered later is not shown until the menu is
        // built again.
        entry.showsVariable = cvar && FindCVar(cvar);
        entry.label = label ? label : (cvar ? cvar : "unknown");
    }
}

void BuildDebugMenu()
{
    GetDebugMenu().selected = 0;
    GetDebugMenu().count = 0;
    if (!g_scriptServer.IsRunning())
        return;
    g_scriptServer.ExecFile("scripts/DummyMenu.lua");
    BuildDebugMenuFromTable();
}

// Joins the label with the variable's current value, looked up on each call so that changes show
// at once. If the element or variable can no longer be found, the label stands alone.
FixedString<255> DebugMenuLineText(int index, bool moreMarker)
{
    const DebugMenu& menu = GetDebugMenu();
    if (moreMarker)
        return "^0...";
    if (index < 0 || index >= menu.count)
        return "";
    const DebugMenuEntry& entry = menu.entries[index];
    ScriptDict element;
    if (entry.showsVariable && MenuElement(index, element)) {
        const char* name = nullptr;
        CVar* variable = element.GetString("cvar", name) ? FindCVar(name) : nullptr;
        if (variable) {
            const char* value = variable->GetString();
            if (variable->Type() == CVarType::Int && variable->GetInt() >= 0) {
                ScriptDict names;
                const char* text = nullptr;
                // An integer value is used as an index into the names: value 2 needs a list of at
                // least 3 and takes the one at index 2. Negative values, short lists and missing
                // names fall back to the plain value.
                if (element.GetDict(names, "enum") && names.GetLength() > variable->GetInt() &&
                    names.GetStringAt(variable->GetInt(), text) && text)
                    value = text;
            }
            char line[256];
            std::snprintf(line, sizeof line, "%s %s", entry.label.CStr(), value ? value : "");
            return line;
        }
    }
    return entry.label.CStr();
}

void DrawDebugMenu()
{
    const DebugMenu& menu = GetDebugMenu();
    if (!cvars::dummyMenu.GetBool() || menu.count <= 0)
        return;
    const float h = DebugText::LineHeight() + 2.0f;
    const float w = 32.0f * DebugText::CharWidth() + 20.0f;
    rend::CmdPushBlendMode(2);
    // Leaves 200 pixels of the height free. At height 768 with rows of 12 pixels, 568 / 12 gives
    // 47 rows.
    int visible = int((float(cvars::r_height.GetInt()) - 200.0f) / h);
    if (visible < 1)
        visible = 1;
    // Centres the window on the selection, then clamps it. With 60 entries, 47 rows and selection
    // 50, first is 50 - 23 = 27, cut to 60 - 47 = 13. The clamp to 0 must come last, because a
    // menu shorter than the window makes the other limit negative.
    int first = menu.selected - visible / 2;
    if (first > menu.count - visible)
        first = menu.count - visible;
    if (first < 0)
        first = 0;
    const int end = first + visible < menu.count ? first + visible : menu.count;
    rend::DrawRect2D(Vec2(98.0f, 98.0f), Vec2(w + 102.0f, float(end - first) * h + 102.0f), 2, 0.4f, 0xFFFFFFFFu);
    // The highlight reaches one pixel beyond the row's text origin at 100, inside the background's
    // two.
    rend::DrawRect2D(Vec2(99.0f, float(menu.selected - first) * h + 99.0f),
                     Vec2(w + 101.0f, float(menu.selected - first + 1) * h + 101.0f), 2, 0.4f, 0xFFFF0000u);
    DebugText::SetFont(DebugText::Font8());
    DebugText::TextColour() = 0xFF000000u;
    for (int i = first; i < end; ++i) {
        // An edge row gives up its text for the marker when entries lie beyond it. With more than
        // 4 rows the selection never falls on such a row, so it stays readable.
        const bool more = visible > 4 && ((i == first && i != 0) || (i == end - 1 && i != menu.count - 1));
        DebugText::Printf(100.0f, 100.0f + float(i - first) * h, "%s", DebugMenuLineText(i, more).CStr());
    }
    // The flush pops the push above.
    DebugText::Flush();
}

void DebugMenuUp()
{
    DebugMenu& menu = GetDebugMenu();
    // Adding count first keeps the remainder from going negative: from 0 of 5 entries, (0 + 5 - 1)
    // % 5 is 4. The count test avoids a division by zero.
    if (menu.count > 0)
        menu.selected = (menu.selected + menu.count - 1) % menu.count;
}

void DebugMenuDown()
{
    DebugMenu& menu = GetDebugMenu();
    if (menu.count > 0)
        menu.selected = (menu.selected + 1) % menu.count;
}

void ConfirmDebugMenuEntry()
{
    // The console command can be issued while the menu is hidden, and must then do nothing.
    if (!cvars::dummyMenu.GetBool())
        return;
    ScriptDict element;
    if (!MenuElement(GetDebugMenu().selected, element))
        return;
    const char* command = nullptr;
    // An entry without a command queues nothing but still reaches the hide step below.
    if (element.GetString("cmd", command) && command && *command) {
        // One whole line, so the next command starts on its own.
        char line[1100];
        std::snprintf(line, sizeof line, "%s\n", command);
        AppendCommandText(line);
    }
    // Closing is the default; an element keeps the menu open by setting "hide" to false.
    bool hide = true;
    element.GetBool("hide", hide);
    if (hide)
        cvars::dummyMenu.SetBool(false);
}

// The name checks make repeated calls harmless.
void RegisterDebugMenuCommands()
{
    if (!FindCommand("dummyMenu_up"))
        RegisterCommand("dummyMenu_up", [](const CommandArgs&) { DebugMenuUp(); });
    if (!FindCommand("dummyMenu_down"))
        RegisterCommand("dummyMenu_down", [](const CommandArgs&) { DebugMenuDown(); });
    if (!FindCommand("dummyMenu_confirm"))
        RegisterCommand("dummyMenu_confirm", [](const CommandArgs&) { ConfirmDebugMenuEntry(); });
}

}  // namespace vk2
