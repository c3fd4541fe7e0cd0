#pragma once
// The process entry's stack-overflow guard: a stack overflow on the main
// thread is reported in a message box ("Application error.") and ends the
// process with exit code 1; every other fault goes on to the crash handler.

namespace vk2 {

// The fault code the report describes.
constexpr unsigned kStackOverflowCode = 0xC00000FDu;

// Guards the calling (main) thread. False when the guard cannot be set up.
bool InstallStackOverflowReport();
void RemoveStackOverflowReport();
// Formats the report's text into `out` (512 bytes).
void FormatStackOverflowReport(char (&out)[512]);

}  // namespace vk2
