#pragma once
// Configuration files: scripts of console commands. LoadConfig runs one at
// once through the command buffer; SaveConfig writes the user configuration
// back (bindings, archived console variables, aliases) in a fixed layout.
#include <cstdint>
#include <string>

#include "core/text/fixed_string.h"

namespace vk2 {

// The user configuration files, in the user folder.
constexpr const char* kUserConfigFile = "user_config.cfg";
constexpr const char* kUserConfigDevFile = "user_config_dev.cfg";

// True once LoadConfig has run with a name.
bool IsAnyConfigLoaded();
// Executes the file as console commands at once (exec adds ".cfg") and
// records that a configuration was loaded. An empty name logs an error and
// does nothing.
void LoadConfig(const char* fileName);
// Writes the configuration to the path: a temporary file next to it is
// written through the file server and then renamed over it, so a failed
// save keeps the previous file. With nonDefaultsOnly, variables holding
// their default value are left out. False for an empty path or when the
// file cannot be written.
bool SaveConfig(const char* path, bool nonDefaultsOnly);
// The text SaveConfig writes.
void BuildConfigText(bool nonDefaultsOnly, std::string& out);

// The user folder path of a configuration file name: a name without a
// directory part is placed in the user folder, others are kept.
void UserConfigPath(const char* fileName, PathString& out);
// Shutdown: when a configuration was loaded, writes every archived variable
// to the user configuration (the developer one with dev) in the user folder.
// True when nothing needed saving or the save succeeded.
bool SaveUserConfigAtExit(bool dev);

// Why a configuration text cannot run whole as this program reads it, or ""
// when every line is a blank, a comment or a command it knows: a control
// byte, a line longer than a command line, a quote left open, an unknown
// command, a variable that does not exist, a key name that does not parse,
// or more text than the command buffer holds. `line` gets the line's number.
std::string FindConfigDamage(const char* text, uint32_t size, int& line);
// The user configuration at start: a file that reads and checks clean runs
// as LoadConfig runs it; a damaged one runs not at all, so the defaults
// stand, and is copied to "<path>.bad" (the save at exit writes the defaults
// over it), all told in one logged line. A missing file is a first start.
void LoadUserConfig(const char* path);

// Forgets that a configuration was loaded (tests).
void ResetConfigLoadedFlag();

}  // namespace vk2
