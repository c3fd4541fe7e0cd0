/*
 * Finds an entity's states in its class descriptors, queues them, calls their handlers and saves
 * the queue. QueueState resolves an id to a descriptor entry once, and the node keeps that pointer
 * for Call, which RunStates uses on each update. Saves hold the id instead of the pointer, so Load
 * resolves it again against the current owner. The two serializers at the end let a thread or a
 * timer be saved as a field through an untyped pointer.
 */
#include "entity/state_thread.h"

#include <algorithm>
#include <bit>

#include "entity/save_game.h"

namespace vk2::ai {
namespace {

// The position is the state id: 0 is None, 1 is Idle, 25 is RangeAttack. A name inserted in the
// middle shifts all the later ones. Too many entries fail to compile, but too few leave null
// pointers at the end, so kStateNameCount must change together with the list.
const char* const kStateNames[kStateNameCount] = {
    "None", "Idle", "AggresiveIdle", "Relax", "In", "Out", "Open", "Opening", "Closed", "Closing",
    "Wakeup", "Sleep", "Inactive", "Active", "Deactivate", "Activate", "Combat", "Approaching",
    "InvestigateSound", "FaceBestSound", "FaceEnemy", "Seek", "Flee", "MeleeAttack", "MeleeAttack2",
    "RangeAttack", "Pain", "Death", "Dissolve", "Undissolve", "Roam", "Evade", "ScriptRunTo", "Threat",
    "CastedAway", "Sideways", "Throw", "IdleWait", "Strafe", "ScriptPatrol", "Patrol",
    "EstablishLineOfFire", "PressAttack", "TakeCoverFromDamage", "TakeCoverFromBestSound", "TakeCover",
    "TakeCoverShooting", "Retreat", "WaitInCover", "MoveToShootSpot", "ChangeShootPosition",
    "ReturnToIdle", "HideAndReload", "ForceGrenade", "StandFire", "SitFire", "MoveFire", "PlayActivity",
    "Destroy", "KneelDown", "Consume", "JumpAttack", "AfterAttack", "Explode", "Hang", "Exploration",
    "Teleport", "Appear", "Dumb", "Hide", "Born", "RamAttack", "BreakEntity", "Enrage",
    "SwarmIsolateStart", "Convulsion", "Aim", "Fall", "Rotate", "Move", "Jump", "Block", "Harvest",
    "PickingUpWeapon", "AlienView", "DoSwarmIsolate", "Reload", "RollGrenade", "Leap", "ReadyCheck",
    "CountDown", "Finish", "AutotestWait", "Save", "Load", "LoadAutoSave", "CheckSignIn",
    "SelectStorageDevice", "GameInvitation", "SESSION_CREATE_HOST", "SESSION_CREATE_CLIENT",
    "SESSION_SEARCH", "SESSION_PRE_GAME", "SESSION_REGISTER", "SESSION_START", "SESSION_IN_GAME",
    "SESSION_FINISH", "SESSION_DELETE", "FETCH_PLAYERS_STATS", "FETCH_LEADERBOARDS",
    "SAVE_PLAYERS_STATS", "LEADERBOARDS_FETCH_TIME_WAIT",
};

// Gives an empty text for a missing entity or name, because the result goes to a %s in the error
// messages.
const char* DefName(const BaseEntity* e) {
    const char* d = e ? e->GetEntityDefName() : nullptr;
    return d ? d : "";
}

}  // namespace

const char* StateName(int stateId) {
    return stateId >= 0 && stateId < kStateNameCount ? kStateNames[stateId] : "Unknown";
}

void LogStateQueueFull(const char* stateName, const char* ownerName) {
    VK2_ERROR("Too many queued states: state '%s' refused for '%s' (maximum %d)", stateName, ownerName,
              detail::kStatePoolSize);
}

// Walks from the owner's own class up through its parents and takes the first match, so a derived
// class replaces a base state by declaring the same id.
const ClassDescEntry* EntityStateThread::FindState(int stateId) const {
    if (!m_owner) return nullptr;
    for (const ClassDesc* d = m_owner->GetClassDesc(); d; d = d->parent)
        for (int i = 0; i < d->count; ++i) {
            const ClassDescEntry& e = d->entries[i];
            if ((e.flags & DescFlags::kState) && e.stateId == stateId) return &e;
        }
    return nullptr;
}

// An entry without a handler counts as not found. While the thread runs, Insert puts the new state
// right behind the running one, ahead of those already waiting.
int EntityStateThread::QueueState(int stateId, float delay) {
    const ClassDescEntry* entry = FindState(stateId);
    if (!entry || !entry->op2) {
        VK2_ERROR("Could not find state '%s' for entity '%s' (def: '%s')", StateName(stateId),
                  m_owner ? m_owner->GetName() : "", DefName(m_owner));
        return StageResult::kFailed;
    }
    if (!Insert(entry, stateId, delay)) {
        // The owner needs no null test here, since FindState finds nothing without one.
        LogStateQueueFull(StateName(stateId), m_owner->GetName());
        return StageResult::kFailed;
    }
    return StageResult::kQueued;
}

// Clearing sets the reset flag, which tells RunStates that its current node is gone. A handler
// that switches and returns kStop leaves the new state for the next update; with kDone it can
// start in the same one. If the id is unknown, the thread stays empty.
int EntityStateThread::SwitchState(int stateId, float delay) {
    ClearStates();
    return QueueState(stateId, delay);
}

// Undoes the cast made by DescState, so both must name the same StageHandler type. stage refers to
// the node's own field: a value the handler writes there survives a kWait, while a result of 7
// makes RunStates set it to 2.
int EntityStateThread::Call(Node& node, int& stage) {
    const auto handler = std::bit_cast<StageHandler>(node.state->op2);
    return (m_owner->*handler)(stage);
}

void EntityStateThread::LogFailed(const Node& node) const {
    VK2_ERROR("state '%s' (stage: %d) failed for entity '%s' (def: '%s')", StateName(node.stateId), node.stage,
              m_owner ? m_owner->GetName() : "", DefName(m_owner));
}

namespace {

// The count goes first because Load needs it to find the end of the list. The handler pointer is
// not written, nor is param, which stays 0 for this kind of thread.
void SaveList(SaveGame& save, const EntityStateThread::Node* head) {
    uint32_t count = 0;
    for (const auto* p = head; p; p = p->next) ++count;
    save.WriteUInt(count);
    for (const auto* p = head; p; p = p->next) {
        save.WriteUInt(static_cast<uint32_t>(p->stateId));
        save.WriteUInt(static_cast<uint32_t>(p->stage));
        save.WriteUInt(p->scratch);
        save.WriteFloat(p->delay);
        save.WriteFloat(p->startTime);
    }
}

}  // namespace

void EntityStateThread::Save(SaveGame& save) const {
    save.WriteByte(m_flags);
    SaveList(save, m_queue.Head());
    SaveList(save, m_pending.Head());
}

// Both lists are emptied before the first read, so an image that ends early leaves the nodes read
// so far and none of the old ones.
void EntityStateThread::Load(SaveGame& save) {
    m_queue.Clear();
    m_pending.Clear();
    m_cursor = nullptr;
    uint8_t flags = 0;
    if (!save.ReadByte(flags)) return;
    // No handler is running after a load, so that bit is dropped: 0x5 becomes 0x1.
    m_flags = static_cast<uint8_t>(flags & ~kFlagRunning);
    for (detail::StateList<const ClassDescEntry*>* list : {&m_queue, &m_pending}) {
        uint32_t count = 0;
        if (!save.ReadUInt(count)) return;
        // Every node read consumes bytes, so a huge count ends with the image.
        for (uint32_t i = 0; i < count; ++i) {
            uint32_t id = 0;
            // Only the id is required. Later fields missing at the end of the image keep the
            // node's defaults, such as a start time of -1, which RunStates replaces with the
            // current time.
            if (!save.ReadUInt(id)) return;
            Node n;
            n.stateId = static_cast<int32_t>(id);
            uint32_t stage = 0;
            save.ReadUInt(stage);
            n.stage = static_cast<int32_t>(stage);
            save.ReadUInt(n.scratch);
            save.ReadFloat(n.delay);
            save.ReadFloat(n.startTime);
            // The lookup waits until all five fields have been read. Skipping a node earlier would
            // leave the reader in the middle of it and misplace everything that follows.
            const ClassDescEntry* entry = FindState(n.stateId);
            if (!entry || !entry->op2) continue;
            Node* slot = list->Allocate();
            if (!slot) continue;  // more than a pool holds: the rest is dropped
            n.state = entry;
            *slot = n;
            // Linking has to follow the copy, which overwrites next and prev. A null position
            // appends, so the saved order is kept.
            list->InsertBefore(slot, nullptr);
        }
    }
}

void EntityStateThreadSerializer::Save(void* member, SaveGame& save) const {
    static_cast<EntityStateThread*>(member)->Save(save);
}
void EntityStateThreadSerializer::Load(void* member, SaveGame& save) const {
    static_cast<EntityStateThread*>(member)->Load(save);
}
const EntityStateThreadSerializer& EntityStateThreadSerializer::Instance() {
    static const EntityStateThreadSerializer s;
    return s;
}

// Stores the time left, because the game clock may differ at load. A timer set for 12 and saved at
// 10 writes 2; loaded at 100 it becomes 102. One that has passed writes 0 and loads as already
// due.
void StateTimerSerializer::Save(void* member, SaveGame& save) const {
    const float t = *static_cast<float*>(member);
    save.WriteFloat(std::max(0.0f, t - GameClock::gameTime));
}
void StateTimerSerializer::Load(void* member, SaveGame& save) const {
    float left = 0.0f;
    // If the value cannot be read, the timer keeps what it had.
    if (save.ReadFloat(left)) *static_cast<float*>(member) = GameClock::gameTime + left;
}
const StateTimerSerializer& StateTimerSerializer::Instance() {
    static const StateTimerSerializer s;
    return s;
}

}  // namespace vk2::ai
