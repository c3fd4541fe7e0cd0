// The save image forms of the entity core's lists and event records.
#include "entity/save_layouts.h"

#include "core/kernel/logger.h"
#include "entity/action_events.h"
#include "entity/entity_list.h"
#include "entity/save_game.h"

namespace vk2::ai {

// The image carries no tags or field sizes, so Load must read the same fields in the same order
// and width. The count goes first because nothing marks the end of the list.
void AlwaysThinkList::Save(SaveGame& save) const {
    save.WriteUInt(m_count);
    for (uint32_t i = 0; i < m_count; ++i) save.WriteInt(m_handles[i]);
}

// Adds to what the list already holds, since m_count is not reset here. On a refused count the
// list is unchanged, but the read position has moved past the count.
bool AlwaysThinkList::Load(SaveGame& save) {
    uint32_t count = 0;
    if (!save.ReadUInt(count)) return false;
    // Each handle takes 4 bytes: with 10 bytes left at most 2 fit, so a count of 3 is refused
    // before a handle is read. The reads in the loop below therefore need no checks.
    if (count > static_cast<uint32_t>(kCapacity) || count > save.Remaining() / 4) {
        VK2_ERROR("AlwaysThinkList: bad saved count %u", count);
        return false;
    }
    for (uint32_t i = 0; i < count; ++i) {
        int32_t handle = kNoEntity;
        save.ReadInt(handle);
        // Entries loaded on top of existing ones can exceed the capacity. Surplus handles are
        // still read, so whatever follows in the image stays aligned.
        if (m_count < static_cast<uint32_t>(kCapacity)) m_handles[m_count++] = handle;
    }
    return true;
}

void AutoFadeRemoveList::Save(SaveGame& save) const {
    save.WriteUInt(m_count);
    for (uint32_t i = 0; i < m_count; ++i) {
        const Entry& e = m_entries[i];
        save.WriteInt(e.handle);
        save.WriteFloat(e.hideDelay);
        save.WriteFloat(e.hideTimer);
        save.WriteFloat(e.fadeTime);
        save.WriteByte(e.seen);
        save.WriteByte(e.isEffect);
    }
}

bool AutoFadeRemoveList::Load(SaveGame& save) {
    uint32_t count = 0;
    if (!save.ReadUInt(count)) return false;
    // 18 is the size of one saved entry: a handle and three floats of 4 bytes each, then two
    // single bytes. Adding a field to Save must change this divisor too.
    if (count > static_cast<uint32_t>(kCapacity) || count > save.Remaining() / 18) {
        VK2_ERROR("AutoFadeRemoveList: bad saved count %u", count);
        return false;
    }
    for (uint32_t i = 0; i < count; ++i) {
        Entry e{};
        save.ReadInt(e.handle);
        save.ReadFloat(e.hideDelay);
        save.ReadFloat(e.hideTimer);
        save.ReadFloat(e.fadeTime);
        save.ReadByte(e.seen);
        save.ReadByte(e.isEffect);
        if (m_count < static_cast<uint32_t>(kCapacity)) m_entries[m_count++] = e;
    }
    return true;
}

void SaveActionList(const ActionList& list, SaveGame& save) {
    save.WriteUInt(static_cast<uint32_t>(list.count));
    for (const FireAction* a = list.first; a; a = a->next) {
        save.WriteCString(a->target.CStr());
        save.WriteCString(a->action.CStr());
        save.WriteStdString(a->params);
        save.WriteFloat(a->delay);
        save.WriteInt(a->timesToFire);
    }
}

// Gives false for a stored count of zero as well as for a bad one, so false alone does not mean a
// damaged image.
bool LoadActionList(ActionList& list, SaveGame& save) {
    uint32_t count = 0;
    if (!save.ReadUInt(count) || count == 0) return false;
    // At least 20 bytes an entry: a cut or crafted count cannot run long.
    if (count > save.Remaining() / 20) {
        VK2_ERROR("ActionList: bad saved count %u", count);
        return false;
    }
    struct Read {
        FixedString<59> target, action;
        std::string params;
        float delay = 0.0f;
        int32_t times = 1;
    };
    // Everything is read before the list is touched, because the list is filled in reverse while
    // the image can only be consumed forwards. The count check above also bounds this allocation.
    std::vector<Read> entries(count);
    for (Read& r : entries) {
        save.ReadFixedString(r.target);
        save.ReadFixedString(r.action);
        save.ReadString(r.params);
        save.ReadFloat(r.delay);
        save.ReadInt(r.times);
    }
    // Entries go in at the front: the last one first keeps the saved order.
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        FireAction* a = list.PushFront();
        if (!a) break;
        a->target = it->target;
        a->action = it->action;
        a->params = it->params;
        a->delay = it->delay;
        a->timesToFire = it->times;
    }
    return true;
}

// A null queue is saved as a count of zero, the same as an empty one.
void SaveActionEvents(const ActionEventQueue* queue, SaveGame& save) {
    const int count = queue ? queue->Count() : 0;
    save.WriteUInt(static_cast<uint32_t>(count));
    for (int i = 0; i < count; ++i) {
        const ActionEvent* e = queue->At(i);
        save.WriteInt(e->sender);
        save.WriteInt(e->activator);
        save.WriteInt(e->target);
        save.WriteCString(e->targetName.CStr());
        save.WriteCString(e->actionName.CStr());
        save.WriteFloat(e->delay);
        const uint32_t type = e->param.Type();
        save.WriteUInt(type);
        // The whole parameter: a parameter text may hold 251 characters.
        if (type != VALUE_NONE) save.WriteCString(e->param.ToString());
    }
}

bool LoadActionEvents(ActionEventQueue* queue, SaveGame& save) {
    uint32_t count = 0;
    if (!save.ReadUInt(count) || count == 0) return false;
    if (count > save.Remaining() / 24) {
        VK2_ERROR("ActionEventQueue: bad saved count %u", count);
        return false;
    }
    for (uint32_t i = 0; i < count; ++i) {
        ActionEvent* e = ActionEventQueue::NewEvent();
        ActionEvent scratch;
        // When no event can be had, the fields are read into the scratch event instead, so the
        // position still moves on to the next saved event.
        ActionEvent& target = e ? *e : scratch;
        save.ReadInt(target.sender);
        save.ReadInt(target.activator);
        save.ReadInt(target.target);
        save.ReadFixedString(target.targetName);
        save.ReadFixedString(target.actionName);
        save.ReadFloat(target.delay);
        uint32_t type = VALUE_STRING;
        const bool hasType = save.ReadUInt(type);
        // The type decides whether a text follows: for VALUE_NONE none was written, and reading
        // one would consume the next event's bytes.
        if (!hasType || type != VALUE_NONE) {
            std::string text;
            save.ReadString(text);
            Variant::FromString(text.c_str(), target.param, hasType ? type : VALUE_STRING);
        }
        if (!e) continue;
        // Push hands the event over to the queue. With no queue or a full one it stays ours and
        // must be freed here.
        if (queue && queue->Count() < ActionEventQueue::kCapacity) queue->Push(e);
        else ActionEventQueue::FreeEvent(e);
    }
    return true;
}

}  // namespace vk2::ai

#include "entity/damage_info.h"

namespace vk2::ai {

void DamageInfo::Save(SaveGame& save) const {
    save.WriteEntityRef(inflictor);
    save.WriteEntityRef(attacker);
    save.WriteVec3(point);
    save.WriteVec3(direction);
    save.WriteFloat(amount);
    save.WriteUInt(type);
    // Load consumes this word, so it has to stay: it completes a 44-byte record of two handles,
    // two vectors and three 4-byte values.
    save.WriteUInt(0);
}

// A field whose read fails keeps the value it had before the call.
void DamageInfo::Load(SaveGame& save) {
    save.ReadEntityRef(inflictor);
    save.ReadEntityRef(attacker);
    save.ReadVec3(point);
    save.ReadVec3(direction);
    save.ReadFloat(amount);
    save.ReadUInt(type);
    uint32_t unused = 0;
    save.ReadUInt(unused);
}

}  // namespace vk2::ai
