#pragma once
// The debug menu: entries from the script table `DummyMenu` of
// "scripts/DummyMenu.lua", each running a console command or showing a
// console variable (with optional names for an integer's values). Shown
// while `dummyMenu` is true; the control mode is then 128, whose bindings
// drive it through dummyMenu_up, dummyMenu_down and dummyMenu_confirm.
// Main thread.
#include <cstdint>

#include "core/text/fixed_string.h"

namespace vk2 {

struct DebugMenuEntry {
    FixedString<32> label;
    bool showsVariable = false;
};

struct DebugMenu {
    static constexpr int kMaxEntries = 128;
    DebugMenuEntry entries[kMaxEntries];
    int count = 0;
    int selected = 0;
};

DebugMenu& GetDebugMenu();

// Runs "scripts/DummyMenu.lua" and makes the entries from its table.
void BuildDebugMenu();
// Makes the entries from the global table `DummyMenu` as it stands.
void BuildDebugMenuFromTable();
void DrawDebugMenu();
void DebugMenuUp();
void DebugMenuDown();
void ConfirmDebugMenuEntry();
// The text line i of the menu shows (the "^0..." of more entries included).
FixedString<255> DebugMenuLineText(int index, bool moreMarker);
// dummyMenu_up, dummyMenu_down, dummyMenu_confirm.
void RegisterDebugMenuCommands();

}  // namespace vk2
