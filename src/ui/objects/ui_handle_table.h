// The table of every UI object: hands out handles, recognises stale ones by a
// per-slot generation, keeps the objects in creation order (the used list),
// and frees removed objects only at the next purge. Slots below the reserved
// count are fixed ids that only AddAt places. Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "ui/objects/ui_handle.h"

namespace vk2 {

class UiObj;
class UiClassRegistry;

struct UiHandleSlot {
    int32_t index = 0;
    int32_t prev = -1;
    int32_t next = -1;
    UiObj* object = nullptr;
    bool used = false;
    int32_t generation = 0;
};

class UiHandleTable {
public:
    // Takes the registry (the default one when null). reservedCount is kept
    // within 0 .. 1024.
    explicit UiHandleTable(int32_t reservedCount, UiClassRegistry* registry = nullptr);
    ~UiHandleTable();
    UiHandleTable(const UiHandleTable&) = delete;
    UiHandleTable& operator=(const UiHandleTable&) = delete;

    // The next free dynamic slot (generation included); -1 when none is free.
    // The object's handle field is the caller's to set.
    UiHandle Add(UiObj* object);
    // Places an object at a chosen handle; false for a null object, a negative
    // handle or a slot in use. The slot takes the handle's generation.
    bool AddAt(UiHandle handle, UiObj* object);
    // Creates an object by class name and adds it (handle -1: any dynamic
    // slot); -1, with the new object destroyed, when that fails. Init is the
    // caller's.
    UiHandle Create(UiHandle handle, const char* className);

    // The object of a valid handle (alive or being removed), else null.
    UiObj* Get(UiHandle handle) const;
    // Get, and null unless the object is alive.
    UiObj* GetLive(UiHandle handle) const;

    // Shuts the object down (its script's F_Shutdown when its table defines
    // it, else its own Shutdown), clears its alive flag and queues it for the
    // purge. An object already dead, or not held by this table, is not queued.
    void ScheduleRemoval(UiObj* object);
    // Frees the queued objects, also those queued while the purge runs.
    void Purge();
    // Removes and frees every object, then resets the table.
    void RemoveAll();
    // Forgets every slot: generations restart at 0.
    void Reset();

    bool IsDynamic(UiHandle handle) const { return handle >= m_reservedCount; }
    int32_t ReservedCount() const { return m_reservedCount; }
    int32_t UsedCount() const { return m_usedCount; }
    int32_t UsedHead() const { return m_usedHead; }
    int32_t UsedTail() const { return m_usedTail; }
    int32_t PendingCount() const { return m_pendingTop + 1; }
    const UiHandleSlot& Slot(int32_t index) const { return m_slots[index & (kUiHandleSlotCount - 1)]; }
    UiClassRegistry* Registry() const { return m_registry; }

private:
    void FillFreeStack();
    void LinkUsed(int32_t slot, UiObj* object);
    void RemoveSlot(int32_t slot);

    int32_t m_slotCount = kUiHandleSlotCount;
    UiHandleSlot m_slots[kUiHandleSlotCount];
    std::vector<int32_t> m_freeStack;
    int32_t m_freeTop = -1;
    int32_t m_usedCount = 0;
    int32_t m_usedHead = -1;
    int32_t m_usedTail = -1;
    int32_t m_reservedCount = 0;
    int32_t m_pendingCapacity = kUiHandleSlotCount;
    int32_t m_pending[kUiHandleSlotCount];
    int32_t m_pendingTop = -1;
    UiClassRegistry* m_registry = nullptr;
};

}  // namespace vk2
