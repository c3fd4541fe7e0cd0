#pragma once
// The application's own console commands: cameras and view, screenshots,
// slideshows and video, model and physics tests, the navigation and actor
// tools, players and profiles, the debug menu and the chess controls. They
// are registered once at start-up, before the configuration files run, so
// that bind lines and configuration scripts can name them. Main thread.
#include <cstddef>
#include <cstdint>

namespace vk2 {

class CommandArgs;
class CompletionList;

// The number of commands RegisterGameCommands adds, and their names in
// registration order.
constexpr int kGameCommandCount = 123;
const char* GameCommandName(int index);

// Registers the commands in list order. False (and nothing more is
// registered after the first refusal) when the command table is full.
bool RegisterGameCommands();

// The local time "%02d.%02d-%02d.%02d.%02d" (month 1..12, day, hour, minute,
// second) that default file names carry; "00.00-00.00.00" when the system
// cannot tell the time.
void GameCommandTimeStamp(char* out, size_t capacity);

// A name a command writes or plays: refused (an error naming the command,
// false) when it leaves the folder it is joined to.
bool CheckCommandFileName(const char* command, const char* name);

// Reads a real argument; false for text reading as NaN or infinite.
bool ReadFiniteFloat(const char* text, float* out);

// The change callback of mp_materialParam0..2: the digit ending the name is
// the model preview's material parameter that takes the value.
class CVar;
bool OnMaterialParamChanged(CVar* variable, uint32_t userData);

// The groups' registration (called by RegisterGameCommands at their places).
namespace game_commands {
using Handler = void (*)(const CommandArgs&);
using Completer = void (*)(const CommandArgs&, CompletionList&);
struct Entry {
    const char* name;
    Handler handler;
    Completer complete;
};
// Each group's handler for a name of the list, or null.
const Entry* FindCameraCommand(const char* name);
const Entry* FindCaptureCommand(const char* name);
const Entry* FindPlayerCommand(const char* name);
const Entry* FindToolCommand(const char* name);
const Entry* FindPreviewCommand(const char* name);
}  // namespace game_commands

}  // namespace vk2
