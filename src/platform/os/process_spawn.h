#pragma once
// Starting other programs without a shell: every argument reaches the
// program as it is, whatever characters it holds.

namespace vk2::plat {

// Starts program (looked up in $PATH when it holds no slash) with the
// arguments args[0..argCount) after the program name. The process is not
// waited for; a thread of its own collects its exit. False, with the last
// error code set, when it could not be started.
bool SpawnDetached(const char* program, const char* const* args, int argCount);

// Opens a document, folder or web address with the desktop's opener
// ("xdg-open"), the text passed as its one argument.
bool OpenWithDesktop(const char* target);
// The opener program OpenWithDesktop starts; null restores "xdg-open".
// Tests put a program of their own in its place.
void SetDesktopOpener(const char* program);

}  // namespace vk2::plat
