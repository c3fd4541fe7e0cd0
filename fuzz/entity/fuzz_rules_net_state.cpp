// Fuzz target: bytes as a peer's snapshot of the gameplay rules' racer state
// (places, scores, race timers), read plain or against a base that the
// first part of the bytes forms. Whatever arrives, the scores and timers
// must stay finite, and nothing may read past the bytes or crash.
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "core/kernel/logger.h"
#include "core/net/bit_stream.h"
#include "core/net/bit_stream_delta.h"
#include "entity/game_logic.h"
#include "entity/gameplay_rules.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static vk2::ai::GameLogic* logic = (vk2::CreateLogger(), vk2::ai::CreateGameLogic());
    if (size < 2 || size > 4096)
        return 0;
    // First byte: the mode (timed or not) and whether a base stream comes
    // first; second byte: the base's length.
    const bool timed = data[0] & 1;
    const bool withBase = data[0] & 2;
    size_t baseBytes = withBase ? data[1] : 0;
    data += 2;
    size -= 2;
    if (baseBytes > size)
        baseBytes = size;
    for (vk2::ai::PlayerSlot& s : logic->playerSlots) {
        s.kind = 1;
        s.values[0] = 0.0f;
    }
    vk2::ai::GameplayRules rules;
    rules.SetGameMode(timed ? 1 : vk2::ai::kGameplayMissionScript);
    vk2::net::BitStream base(data, int(baseBytes));
    vk2::net::BitStream in(data + baseBytes, int(size - baseBytes));
    vk2::net::BitStream newBase;
    vk2::net::BitStreamDelta delta(withBase ? &base : nullptr, &newBase, nullptr, &in);
    rules.ReadNetState(delta);
    for (int i = 0; i < vk2::ai::GameLogic::kPlayerSlots; ++i) {
        if (!std::isfinite(logic->playerSlots[i].values[0]) || !std::isfinite(rules.GetRaceTimer(i)))
            std::abort();
    }
    return 0;
}
