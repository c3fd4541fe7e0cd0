/*
 * Keeps UI objects in 1024 slots, each either linked into the used list or waiting to be placed.
 * Add and AddAt link an object in, and Get checks a handle against the slot's current generation.
 * Removal has two stages: ScheduleRemoval shuts the object down and queues its slot, then Purge
 * unlinks and destroys it. Between the two the object is dead but still resolves through Get, and
 * its slot cannot be reused.
 */
#include "ui/objects/ui_handle_table.h"

#include <algorithm>

#include "script/script_dict.h"
#include "ui/events/ui_callbacks.h"
#include "ui/objects/ui_class_registry.h"
#include "ui/objects/ui_obj.h"

namespace vk2 {

UiHandleTable::UiHandleTable(int32_t reservedCount, UiClassRegistry* registry)
    : m_reservedCount(std::clamp(reservedCount, 0, kUiHandleSlotCount)),
      m_registry(registry ? registry : new DefaultUiClassRegistry()) {
    for (int32_t i = 0; i < kUiHandleSlotCount; ++i) m_slots[i] = UiHandleSlot{i};
    std::fill(std::begin(m_pending), std::end(m_pending), -1);
    FillFreeStack();
}

// The registry goes last because RemoveAll destroys the remaining objects through it.
UiHandleTable::~UiHandleTable() {
    RemoveAll();
    delete m_registry;
    m_registry = nullptr;
    m_pendingCapacity = 0;
    m_freeStack.clear();
    m_freeStack.shrink_to_fit();
    m_slotCount = 0;
}

// With a reserved count of 100 the stack holds 924 slots, 1023 at the bottom and 100 on top. With
// 1024 it is empty, m_freeTop is -1 and Add always fails.
void UiHandleTable::FillFreeStack() {
    // 1023, 1022, ..., reservedCount: the top is the lowest dynamic slot.
    m_freeStack.assign(static_cast<size_t>(kUiHandleSlotCount - m_reservedCount), -1);
    for (size_t i = 0; i < m_freeStack.size(); ++i)
        m_freeStack[i] = kUiHandleSlotCount - 1 - static_cast<int32_t>(i);
    m_freeTop = static_cast<int32_t>(m_freeStack.size()) - 1;
}

void UiHandleTable::LinkUsed(int32_t slot, UiObj* object) {
    UiHandleSlot& s = m_slots[slot];
    s.object = object;
    s.used = true;
    s.prev = m_usedTail;
    s.next = -1;
    if (m_usedTail >= 0)
        m_slots[m_usedTail].next = slot;
    else
        m_usedHead = slot;
    m_usedTail = slot;
    ++m_usedCount;
}

// Slots are reused last in, first out. If slot 100 is removed at generation 0 and nothing else is
// freed after it, the next Add takes it again and returns 1 * 1024 + 100 = 1124, so the old handle
// 100 stays stale.
UiHandle UiHandleTable::Add(UiObj* object) {
    if (m_freeTop < 0) return kUiHandleNone;
    const int32_t slot = m_freeStack[m_freeTop];
    m_freeStack[m_freeTop] = -1;
    --m_freeTop;
    LinkUsed(slot, object);
    return MakeUiHandle(slot, m_slots[slot].generation);
}

// Handle 5125 splits into slot 5 and generation 5 (5 * 1024 + 5).
bool UiHandleTable::AddAt(UiHandle handle, UiObj* object) {
    if (!object || handle < 0) return false;
    const int32_t slot = UiHandleSlotIndex(handle);
    if (m_slots[slot].used) return false;
    m_slots[slot].generation = UiHandleGeneration(handle);
    // A dynamic slot must leave the free stack, or a later Add would hand it out a second time.
    // Shifting the entries down keeps the order of the rest: 12, 11, 10 becomes 12, 10 when 11 is
    // taken. A reserved slot is not found, and the stack stays as it is.
    for (int32_t i = 0; i <= m_freeTop; ++i) {
        if (m_freeStack[i] != slot) continue;
        for (int32_t j = i; j < m_freeTop; ++j) m_freeStack[j] = m_freeStack[j + 1];
        m_freeStack[m_freeTop] = -1;
        --m_freeTop;
        break;
    }
    LinkUsed(slot, object);
    return true;
}

UiHandle UiHandleTable::Create(UiHandle handle, const char* className) {
    UiObj* object = m_registry->CreateObject(className);
    if (!object) return kUiHandleNone;
    if (handle == kUiHandleNone) {
        const UiHandle h = Add(object);
        if (h == kUiHandleNone) {
            m_registry->DestroyObject(object);
            return kUiHandleNone;
        }
        // ScheduleRemoval later finds the slot through this field, which Add does not set.
        object->SetUiHandle(h);
        return h;
    }
    object->SetUiHandle(handle);
    if (AddAt(handle, object)) return handle;
    m_registry->DestroyObject(object);
    return kUiHandleNone;
}

UiObj* UiHandleTable::Get(UiHandle handle) const {
    if (handle < 0) return nullptr;
    const UiHandleSlot& s = m_slots[UiHandleSlotIndex(handle)];
    return (s.used && s.generation == UiHandleGeneration(handle)) ? s.object : nullptr;
}

UiObj* UiHandleTable::GetLive(UiHandle handle) const {
    UiObj* object = Get(handle);
    return (object && object->IsAlive()) ? object : nullptr;
}

void UiHandleTable::ScheduleRemoval(UiObj* object) {
    if (!object || !object->IsAlive()) return;
    bool scriptRan = false;
    if (auto* scripted = QueryUiInterface<IUiScriptObject>(object)) {
        ScriptDict* table = scripted->GetScriptTable();
        if (table && table->IsValid())
            scriptRan = CallUiScriptCallback(*table, &ShutdownCallbackInfo(), nullptr);
    }
    if (!scriptRan) object->Shutdown();
    // Clearing the flag after shutdown makes a later call for the same object return at the top,
    // so it is not queued twice.
    object->SetAlive(false);
    // Only an object this table holds is queued: the slot of any other handle
    // belongs to someone else.
    if (Get(object->GetUiHandle()) != object) return;
    if (m_pendingTop + 1 >= m_pendingCapacity) return;
    m_pending[++m_pendingTop] = UiHandleSlotIndex(object->GetUiHandle());
}

void UiHandleTable::Purge() {
    if (m_pendingTop < 0) return;
    // pendingTop is read again each time: destructors may queue children.
    for (int32_t i = 0; i <= m_pendingTop; ++i) {
        const int32_t slot = m_pending[i];
        m_pending[i] = -1;
        if (slot >= 0 && m_slots[slot].used) RemoveSlot(slot);
    }
    m_pendingTop = -1;
}

void UiHandleTable::RemoveSlot(int32_t slot) {
    UiHandleSlot& s = m_slots[slot];
    // Fixed ids never return to the free stack, nor does a retired slot.
    if (s.generation < kUiHandleMaxGeneration && slot >= m_reservedCount) {
        ++m_freeTop;
        m_freeStack[m_freeTop] = s.index;
    }
    if (s.prev >= 0)
        m_slots[s.prev].next = s.next;
    else
        m_usedHead = s.next;
    if (s.next >= 0)
        m_slots[s.next].prev = s.prev;
    else
        m_usedTail = s.prev;
    UiObj* object = s.object;
    s.object = nullptr;
    s.used = false;
    s.prev = s.next = -1;
    // The new generation makes every handle given out for the old object fail in Get. At 2097151
    // the slot is not pushed back, since the next generation times 1024 would exceed the int32_t
    // range.
    ++s.generation;
    --m_usedCount;
    // Destruction comes last, when the slot is already unlinked and consistent, so a destructor
    // may call back into the table.
    m_registry->DestroyObject(object);
}

void UiHandleTable::RemoveAll() {
    // Scheduling leaves the used list intact; the slots are unlinked in Purge. Objects already
    // dead are skipped, as their shutdown is behind them.
    for (int32_t slot = m_usedHead; slot >= 0;) {
        const int32_t next = m_slots[slot].next;
        UiObj* object = m_slots[slot].object;
        if (object && object->IsAlive()) ScheduleRemoval(object);
        slot = next;
    }
    Purge();
    // Whatever is still held (objects marked dead without being queued) is
    // freed here rather than lost by the reset.
    while (m_usedHead >= 0) RemoveSlot(m_usedHead);
    Reset();
    std::fill(std::begin(m_pending), std::end(m_pending), -1);
    m_pendingTop = -1;
}

void UiHandleTable::Reset() {
    m_usedCount = 0;
    m_usedHead = m_usedTail = -1;
    for (int32_t i = 0; i < kUiHandleSlotCount; ++i) m_slots[i] = UiHandleSlot{i};
    FillFreeStack();
}

}  // namespace vk2
