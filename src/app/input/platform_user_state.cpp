/*
 * Keeps one shared PlatformUserState, built on the first call.
 */
#include "app/input/platform_user_state.h"

namespace vk2 {

PlatformUserState& GetPlatformUserState()
{
    static PlatformUserState state;
    return state;
}

}  // namespace vk2
