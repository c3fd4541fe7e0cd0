#pragma once
// SIGTERM and SIGINT as a request to quit: the handler only records the
// signal (async-signal-safe); the main loop and the script hook read the
// record and end the run cleanly. A second signal while the first is still
// unanswered takes the default action, so a process stuck outside those
// checks can still be ended.
namespace vk2::plat {

// False when a handler cannot be installed.
bool InstallQuitSignalHandlers();
void RemoveQuitSignalHandlers();
// The signal received (SIGTERM or SIGINT), or 0.
int QuitSignalReceived();
// Forgets a received signal (tests).
void ClearQuitSignal();

}  // namespace vk2::plat
