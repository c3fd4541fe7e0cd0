#pragma once
// Debugger presence and the debug-output channel.

namespace vk2::plat {

// True when a tracer (debugger) is attached to this process.
bool IsDebuggerAttached();
// Sends a text to the debugger's output: stderr on Linux, where a debugger
// shows the program's own output.
void DebugOutput(const char* text);
// Parses the TracerPid of a /proc/<pid>/status text: the tracer's pid, or 0.
int ParseTracerPid(const char* statusText);

}  // namespace vk2::plat
