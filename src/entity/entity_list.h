#pragma once
// Entity handles and the fixed tables that hand them out. A handle's low 12
// bits pick one of 4096 slots; the whole value must equal the handle stored in
// the slot, so the upper bits act as a generation and a handle stops resolving
// once its entity leaves, even after the slot has been given to another one.
// Main thread only.
#include <cstdint>

namespace vk2::ai {

class BaseEntity;
class SaveGame;

using EntityHandle = int32_t;
constexpr EntityHandle kNoEntity = -1;

class EntityList {
public:
    static constexpr int kSlots = 4096;
    static constexpr uint32_t kSlotMask = 0xfff;

    EntityList() { Clear(); }

    // The next handle, or -1 when every slot is taken.
    EntityHandle Add(BaseEntity* entity);
    // Registers under a given handle; false for -1 or an occupied slot (ERROR).
    // The allocation counter does not move.
    bool AddForceId(BaseEntity* entity, EntityHandle handle);
    // Frees the handle's slot. -1, a free slot or a handle that is no longer
    // the slot's own change nothing.
    void Remove(EntityHandle handle);
    BaseEntity* Get(EntityHandle handle) const;
    bool IsValidHandle(EntityHandle handle) const;
    // Zeroes the table; handles start again from 0.
    void Clear();

    int Count() const { return static_cast<int>(m_count); }
    // The entity at dense position i (0 <= i < Count()).
    BaseEntity* At(int i) const { return m_slots[m_dense[i]].entity; }
    EntityHandle HandleAt(int i) const { return m_slots[m_dense[i]].handle; }
    uint32_t Cursor() const { return m_cursor; }

private:
    struct Slot {
        BaseEntity* entity;
        int32_t dense;
        EntityHandle handle;
    };
    Slot m_slots[kSlots];
    uint32_t m_dense[kSlots];
    uint32_t m_count;
    uint32_t m_cursor;
};

// Entities thought every frame besides the normal think pass.
class AlwaysThinkList {
public:
    static constexpr int kCapacity = 64;

    // Appends the entity's handle (-1 for null) unless it is listed; a full
    // list refuses with an ERROR.
    void Add(BaseEntity* entity);
    // Takes the entity's handle off: the last entry moves into its place.
    // Nothing when it is not listed.
    void Remove(const BaseEntity* entity);
    // Thinks every listed entity that still resolves, on a copy of the list.
    void Run();
    void Clear() { m_count = 0; }
    int Count() const { return static_cast<int>(m_count); }
    EntityHandle At(int i) const { return m_handles[i]; }
    // Save image form: count, then the handles; Load appends.
    void Save(SaveGame& save) const;
    bool Load(SaveGame& save);

private:
    EntityHandle m_handles[kCapacity] = {};
    uint32_t m_count = 0;
};

// Entities removed once nobody has seen them for a while or after a fade-out.
class AutoFadeRemoveList {
public:
    static constexpr int kCapacity = 500;

    struct Entry {
        EntityHandle handle;
        float hideDelay;
        float hideTimer;
        float fadeTime;
        uint8_t seen;
        uint8_t isEffect;
    };

    // Lists the entity and its descendants (fade times between 0 and 2 become
    // 2); a full list removes the entity at once (ERROR).
    void Add(BaseEntity* entity, float hideDelay, float fadeTime);
    // Drops the entity's first entry; the entity stays.
    void RemoveEntity(const BaseEntity* entity);
    // The per-frame pass with the game's frame time.
    void Update(float dt);
    void Clear() { m_count = 0; }
    int Count() const { return static_cast<int>(m_count); }
    const Entry& At(int i) const { return m_entries[i]; }
    // Save image form: count, then 18 bytes an entry; Load appends.
    void Save(SaveGame& save) const;
    bool Load(SaveGame& save);

private:
    void Drop(int i);

    uint32_t m_count = 0;
    Entry m_entries[kCapacity] = {};
};

AlwaysThinkList& GetAlwaysThinkList();
AutoFadeRemoveList& GetAutoFadeRemoveList();

}  // namespace vk2::ai
