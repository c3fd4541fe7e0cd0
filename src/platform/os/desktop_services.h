#pragma once
// Desktop services of the original platform that have no meaning on Linux:
// the media-centre relaunch, the accessibility hot-key guard and the system
// key filter. Each does nothing and answers as when the service is absent.

namespace vk2::plat {

// There is no media centre to start: always false.
bool RelaunchMediaCenter();
// No accessibility hot keys interrupt a full-screen window here: these keep
// nothing and change nothing.
void SaveAccessibilityKeys();
void DisableAccessibilityKeys();
void RestoreAccessibilityKeys();
bool AccessibilityKeysDisabled();
// No system keyboard hook is installed: every key event is passed on
// (false: not swallowed).
bool FilterSystemKey(int code, int message, int virtualKey);

}  // namespace vk2::plat
