#pragma once
// Helpers of the level-file form of entities ("Entity" elements of
// "Scene.xml"): boolean texts and the "FireAction" children of an
// "ActionList" element.
#include <cstddef>

#include "core/xml/xml_document.h"

namespace vk2::ai {

struct ActionList;

constexpr size_t kMaxFireActionParams = 251;

// 1 for "true", "1", "yes", "yeah", "yep"; 0 for "false", "0", "no", "nope",
// "none" (any case); -1 for anything else and for a missing text.
int ParseBool(const char* text);

// Reads each "FireAction" child to the front of the list; false (ERROR) at
// the first without "Target" or "Action", keeping the entries read before.
bool ReadFireAction(xml::Node listNode, ActionList& list);
// Writes the entries as "FireAction" children, last entry first.
bool WriteFireAction(xml::Node listNode, const ActionList& list);

}  // namespace vk2::ai
