// Fuzz target: bytes as a peer's snapshot of player input records, read
// one record after another until the stream runs out. A refused read must
// leave the record as it was; nothing may read past the bytes or crash.
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "core/kernel/logger.h"
#include "core/net/bit_stream.h"
#include "entity/player_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool started = (vk2::CreateLogger(), true);
    (void)started;
    if (size > 4096)
        return 0;
    vk2::net::BitStream stream(data, int(size));
    vk2::ai::PlayerInputRecord record;
    for (int i = 0; i < 64; ++i) {
        const vk2::ai::PlayerInputRecord before = record;
        const int position = stream.ReadPosition();
        if (!vk2::ai::ReadSnapshot(record, stream)) {
            if (stream.ReadPosition() != position || record.keyBits != before.keyBits ||
                record.actionBits != before.actionBits || record.leftX != before.leftX)
                std::abort();
            break;
        }
        if (!std::isfinite(record.aimAngle))
            std::abort();
    }
    return 0;
}
