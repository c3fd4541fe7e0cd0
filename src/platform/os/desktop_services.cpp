/*
 * Every function here has an empty body or returns a constant false, so none keeps state between
 * calls.
 */
#include "platform/os/desktop_services.h"

namespace vk2::plat {

bool RelaunchMediaCenter()
{
    return false;
}

void SaveAccessibilityKeys() {}

void DisableAccessibilityKeys() {}

void RestoreAccessibilityKeys() {}

bool AccessibilityKeysDisabled()
{
    return false;
}

bool FilterSystemKey(int, int, int)
{
    return false;
}

}  // namespace vk2::plat
