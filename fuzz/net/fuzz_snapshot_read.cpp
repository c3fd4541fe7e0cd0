// Fuzzes the client's snapshot reader over a kept history: each input is
// applied to one slot, so later inputs meet the bases the earlier left.
#include <cstdint>

#include "core/net/bit_stream.h"
#include "net/net_snapshots.h"

using namespace vk2::net;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 8192)
        return 0;
    static NetSnapshots snapshots;
    BitStream in(data, int(size));
    snapshots.Apply(in, 1, 0.0f, [](int32_t) {});
    if (snapshots.KeptCount(1) > 200)
        snapshots.ResetSlot(1);
    return 0;
}
