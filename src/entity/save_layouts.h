#pragma once
// Save image forms of event lists and the pending action events.
namespace vk2::ai {

struct ActionList;
class ActionEventQueue;
class SaveGame;

// Count, then target, action, params, delay and times to fire per entry.
void SaveActionList(const ActionList& list, SaveGame& save);
// Appends in the saved order.
bool LoadActionList(ActionList& list, SaveGame& save);
// Count, then per event the three handles, both names, the delay, the
// parameter's type and (unless none) its text.
void SaveActionEvents(const ActionEventQueue* queue, SaveGame& save);
bool LoadActionEvents(ActionEventQueue* queue, SaveGame& save);

}  // namespace vk2::ai
