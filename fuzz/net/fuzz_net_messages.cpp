// Fuzzes both sides' message dispatch: the first byte picks the side and
// the connection slot's state, the rest is one received message.
#include <cstdint>

#include "core/console/cvar.h"
#include "core/net/bit_stream.h"
#include "entity/game_logic.h"
#include "entity/gameplay_rules.h"
#include "net/network_system.h"

using namespace vk2;
using namespace vk2::net;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2 || size > 8192)
        return 0;
    static bool ready = [] {
        if (!AreStaticCVarsRegistered())
            RegisterStaticCVars();
        ai::CreateGameLogic();
        // Base rules, so the client's GPS target and announcement messages
        // reach them.
        ai::SetMissionRulesFactory([]() -> ai::GameplayRules* { return new ai::GameplayRules(); });
        ai::CreateGameplayRules("fuzz");
        return true;
    }();
    (void)ready;
    NetworkSystem* system = CreateNetworkSystem();
    const bool client = data[0] & 1;
    const int state = (data[0] >> 1) % 10;
    system->slotCount = client ? 1 : 2;
    for (NetConnection& c : system->slots)
        c = NetConnection{};
    const int slot = client ? 0 : 1;
    system->slots[slot].state = state;
    BitStream in(data + 1, int(size - 1));
    system->HandleSlotMessage(slot, in);
    system->slotCount = 0;
    return 0;
}
