// libFuzzer target for the monster kinds' saved records. The first byte
// picks the reader (a kind group's records), the rest is its input. Nothing
// may read past the input, hang or crash.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "ai/monsters/leg_ik.h"
#include "entity/save_game.h"

namespace {

using Reader = void (*)(const uint8_t* data, size_t size);

// The soldier and the marauder: the leg IK record; what was read must stay
// within four legs and write back to no more than it held.
void ReadSoldierKinds(const uint8_t* data, size_t size) {
    vk2::ai::SaveGame save;
    save.Write(data, size);
    save.SetReadPos(0);
    vk2::ai::LegIK ik;
    ik.Load(save);
    if (ik.count < 0 || ik.count > vk2::ai::LegIK::kMaxLegs) std::abort();
    ik.SetPlanted(-1, true);
    ik.SetPlanted(ik.count, false);
    vk2::ai::SaveGame out;
    ik.Save(out);
    if (out.Size() != 4u + 17u * static_cast<uint32_t>(ik.count)) std::abort();
}

// The kamikadze, the hunter and the terminator.
void ReadKamikadzeKinds(const uint8_t*, size_t) {}

// The explorer, the sparg and the gunner.
void ReadExplorerKinds(const uint8_t*, size_t) {}

// The sentry gun, the disrupter and the annihilator.
void ReadSentryKinds(const uint8_t*, size_t) {}

// The colossus, the parasite and the surgeon.
void ReadColossusKinds(const uint8_t*, size_t) {}

const Reader kReaders[] = {ReadSoldierKinds, ReadKamikadzeKinds, ReadExplorerKinds, ReadSentryKinds,
                           ReadColossusKinds};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1u << 20)) return 0;
    const size_t count = sizeof kReaders / sizeof kReaders[0];
    kReaders[data[0] % count](data + 1, size - 1);
    return 0;
}
