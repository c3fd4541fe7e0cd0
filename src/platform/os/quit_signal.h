#pragma once
// SIGTERM and SIGINT as a request to quit: the handler only records the
// signal (async-signal-safe); the main loop and the script checks read the
// record and end the run cleanly. A second signal while the first is still
// unanswered takes the default action, so a process stuck outside those
// checks can still be ended.
//
// The first signal also starts a deadline: a process still alive
// kQuitGraceMilliseconds after it is ended by a watch thread, whatever it
// is doing, with status 0 once MarkQuitDataSaved was called (only the
// tear-down was left) and otherwise by the signal's default action.
namespace vk2::plat {

// The deadline of the game as it is shipped.
constexpr int kQuitGraceBaseMilliseconds = 1500;
// The sanitizer builds run the rest of a start and the tear-down many times
// slower, the more so on a loaded machine.
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
constexpr int kQuitGraceMilliseconds = 40 * kQuitGraceBaseMilliseconds;
#else
constexpr int kQuitGraceMilliseconds = kQuitGraceBaseMilliseconds;
#endif

// False when a handler cannot be installed.
bool InstallQuitSignalHandlers();
// Restores the previous handlers. A deadline already running goes on.
void RemoveQuitSignalHandlers();
// The signal received (SIGTERM or SIGINT), or 0.
int QuitSignalReceived();
// Forgets a received signal (tests); a running deadline then ends nothing.
void ClearQuitSignal();
// The process has written what it keeps (the user configuration): from now
// on the deadline may end it with status 0.
void MarkQuitDataSaved();

}  // namespace vk2::plat
