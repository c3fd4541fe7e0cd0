#pragma once
// The sign-in state of the players: which controllers have a signed-in
// user, which of them are signed in to an online service, and the primary
// user's controller. No sign-in or online service exists here, so the state
// stays as it starts: nobody signed in, primary controller 0. Tests set it
// to reach what a signed-in user could do.
#include <cstdint>

namespace vk2 {

struct PlatformUserState {
    uint32_t signedInMask = 0;  // bit n: controller n has a signed-in user
    uint32_t onlineMask = 0;    // bit n: that user is signed in online
    int32_t primaryIndex = 0;   // the primary user's controller, -1 none

    bool IsSignedIn(int controller) const
    {
        return controller >= 0 && controller < 4 && (signedInMask >> controller & 1u) != 0;
    }
    bool IsPrimarySignedIn() const { return primaryIndex != -1 && IsSignedIn(primaryIndex); }
    bool IsPrimaryOnline() const
    {
        return IsPrimarySignedIn() && (onlineMask >> primaryIndex & 1u) != 0;
    }
};

PlatformUserState& GetPlatformUserState();

}  // namespace vk2
