// The local GPS target of the gameplay rules and the racers' targets on a
// network server.
#include "core/kernel/message_bus.h"
#include "entity/base_entity.h"
#include "entity/entity_helpers.h"
#include "entity/game_commands.h"
#include "entity/game_logic.h"
#include "entity/gameplay_rules.h"

namespace vk2::ai {

namespace {
// The GPS target changed {target handle or -1, 0}, for the HUD scripts.
constexpr int32_t kMsgGpsTarget = 50031;
}  // namespace

void GameplayRules::SetGpsTarget(BaseEntity* target) {
    m_gpsTarget = target ? target->GetHandle() : kNoEntity;
    if (MessageBus* bus = GetMessageBus())
        bus->Post({kMsgGpsTarget, GetEntityByHandle(m_gpsTarget) ? m_gpsTarget : kNoEntity, 0});
}

void GameplayRules::ClearRacerGpsTarget(int slot) {
    GameLogic* logic = GetGameLogic();
    if (!logic || !ValidSlot(slot)) return;
    if (slot == logic->localSlot) {
        SetGpsTarget(nullptr);
        return;
    }
    if (logic->isNetworkGame && logic->isServer && logic->playerSlots[slot].state == 4)
        if (NetworkHooks* network = GetNetworkHooks()) network->SendGpsTarget(slot, kNoEntity);
}

}  // namespace vk2::ai
