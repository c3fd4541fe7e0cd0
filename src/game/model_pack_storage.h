#pragma once
// The application's loaded model packs: four slots, each a short
// most-recently-used list, so that switching back to a recent pack costs
// nothing and the oldest one is released when a slot overflows. Slot 0
// holds the default pack; the chess sets use the others.
#include <cstdint>

namespace vk2 {

namespace ai {
class ModelPack;
}

class ModelPackStorage {
public:
    static constexpr int kSlots = 4;
    static constexpr int kEntries = 2;

    ModelPackStorage() = default;
    ~ModelPackStorage() { Clear(); }
    ModelPackStorage(const ModelPackStorage&) = delete;
    ModelPackStorage& operator=(const ModelPackStorage&) = delete;

    // Puts the pack (loading it unless the slot holds it) at the front of
    // the slot; the pack pushed past the slot's last entry is released.
    void Load(const char* name, int32_t slot);
    bool IsLoaded(const char* name, int32_t slot) const;
    // Unloads and frees every pack.
    void Clear();
    // A new pack loaded from the file, or null (logged).
    static ai::ModelPack* LoadPackFile(const char* path);

    // Entry 0 of a slot is the most recently loaded.
    ai::ModelPack* packs[kSlots][kEntries] = {};
    uint32_t capacity[kSlots] = {1, 2, 2, 2};
};

}  // namespace vk2
