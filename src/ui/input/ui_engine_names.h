// The name tables the UI manager offers the scripts for engine events and
// delivery modes, and the engine messages it listens to.
#pragma once

#include <cstdint>

namespace vk2 {

// Subscribed in this order when the manager joins the bus.
inline constexpr int32_t kUiEngineMessageIds[] = {109, 110, 116, 117, 111, 112, 113,
                                                  114, 118, 119, 120, 107, 50051, 115};
// Game messages from this id on become UI events.
inline constexpr int32_t kUiFirstGameMessage = 50000;

// The id of an engine event name: 5 for "EV_NEW_FRAME"; a null or empty name
// matches the first empty entry and gives 0; any other name -1.
int32_t GetUiEngineEventId(const char* name);
// "DELIVER_THIS_FRAME" 0, "DELIVER_NEXT_FRAME" 1, "DELIVER_IMMEDIATE" 2;
// any other name 1.
int32_t GetUiDeliveryMode(const char* name);

}  // namespace vk2
