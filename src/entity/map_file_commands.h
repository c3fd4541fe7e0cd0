#pragma once
// The console commands that write a level's entity file from the running
// world: the current poses (dbg_saveMap), the environment settings
// (dbg_saveEnvSets) and every saveable entity (testMapSave).
#include "core/console/console_commands.h"
#include "core/xml/xml_document.h"

namespace vk2::ai {

void CmdSaveMap(const CommandArgs& args);
void CmdSaveEnvSets(const CommandArgs& args);
void CmdTestMapSave(const CommandArgs& args);

// Sets the attribute, appending it when the element has none of that name.
void SetXmlAttribute(xml::Node node, const char* name, const char* text);

}  // namespace vk2::ai
