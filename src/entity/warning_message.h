#pragma once
// One modal warning box shown through the UI scripts
// (UI.ShowErrorMessage("Warning_Title", text id, buttons)) and remembered
// until the player closes it (bus message {120, button, box id}).
// Main thread only.
namespace vk2::ai {

// Removes the box shown before, shows the new one; true when the script
// answered a box id other than -1.
bool ShowErrorMessage(const char* textId, bool twoButtons);
// Removes the shown box (UI.RemoveUiObj) when there is one.
void RemoveErrorMessage();
// The shown box's id, -1 when none.
int ShownErrorMessage();
// Takes the listener off the bus and forgets the box (shutdown, tests).
void ResetErrorMessage();

constexpr int kMsgUiBoxClosed = 120;

}  // namespace vk2::ai
