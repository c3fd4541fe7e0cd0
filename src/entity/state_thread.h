#pragma once
// State threads: an ordered queue of states for one owner. A state is a
// member function of the owner (its stage handler), called once per update
// with its current stage, answering whether it failed, waits, finished or
// continues at another stage. Two forms share the algorithm:
// EntityStateThread finds states among the state entries of the owner's
// class descriptor; StateThread<Owner> asks the owner for a handler by id
// and serves owners of any class. Each list (queued, pending) holds at most
// five nodes; a sixth is refused with result 1 and an ERROR.
// Main thread only. A handler may queue, clear or switch states of its own
// thread while the thread runs.
#include <bit>
#include <cstdint>
#include <string>
#include <type_traits>

#include "app/clock/game_clock.h"
#include "core/kernel/logger.h"
#include "entity/base_entity.h"
#include "entity/class_desc.h"

namespace vk2::ai {

class SaveGame;

// Stage handler answers.
namespace StageResult {
constexpr int kDone = 0;
constexpr int kFailed = 1;
constexpr int kQueued = 2;
constexpr int kStop = 3;  // after clearing or switching: nothing more this update
constexpr int kWait = 4;
constexpr int kContinueAt = 5;  // 5 + n: resume at stage n at the next update
}  // namespace StageResult

constexpr int kStateNameCount = 112;
// The name of a state id for messages; "Unknown" outside the table.
const char* StateName(int stateId);

using StageHandler = int (BaseEntity::*)(int& stage);

// A class descriptor's state entry; the handler sits in the second operation
// slot.
template <typename T>
ClassDescEntry DescState(const char* memberName, int stateId, int (T::*handler)(int& stage)) {
    ClassDescEntry e;
    e.memberName = memberName;
    e.stateId = stateId;
    e.flags = DescFlags::kState;
    e.op2 = std::bit_cast<EntityMethod>(static_cast<StageHandler>(handler));
    return e;
}

namespace detail {

constexpr int kStatePoolSize = 5;

// One queue node; State is what finds the handler.
template <typename State>
struct StateNode {
    StateNode* next = nullptr;
    StateNode* prev = nullptr;
    State state{};
    int32_t stateId = 0;
    int32_t stage = 0;
    uint32_t scratch = 0;
    float param = 0.0f;  // handed by the queuing code, read by the handler
    float delay = 0.0f;
    float startTime = -1.0f;
};

// A doubly linked list over a pool of five nodes of its own.
template <typename State>
class StateList {
public:
    using Node = StateNode<State>;
    StateList() = default;
    StateList(const StateList&) = delete;
    StateList& operator=(const StateList&) = delete;

    Node* Head() const { return m_head; }
    bool Empty() const { return m_head == nullptr; }
    bool Full() const {
        for (bool u : m_used)
            if (!u) return false;
        return true;
    }
    // A free node from the pool, null when all five are in use.
    Node* Allocate() {
        for (int i = 0; i < kStatePoolSize; ++i)
            if (!m_used[i]) {
                m_used[i] = true;
                m_pool[i] = Node{};
                return &m_pool[i];
            }
        return nullptr;
    }
    void InsertBefore(Node* node, Node* before) {
        if (!before) {
            node->prev = m_tail;
            node->next = nullptr;
            if (m_tail) m_tail->next = node;
            else m_head = node;
            m_tail = node;
            return;
        }
        node->next = before;
        node->prev = before->prev;
        if (before->prev) before->prev->next = node;
        else m_head = node;
        before->prev = node;
    }
    void Remove(Node* node) {
        if (node->prev) node->prev->next = node->next;
        else m_head = node->next;
        if (node->next) node->next->prev = node->prev;
        else m_tail = node->prev;
        m_used[node - m_pool] = false;
    }
    void Clear() {
        m_head = m_tail = nullptr;
        for (bool& u : m_used) u = false;
    }
    int Count() const {
        int n = 0;
        for (Node* p = m_head; p; p = p->next) ++n;
        return n;
    }

private:
    Node m_pool[kStatePoolSize];
    bool m_used[kStatePoolSize] = {};
    Node* m_head = nullptr;
    Node* m_tail = nullptr;
};

// The shared algorithm; Derived supplies Call(node, stage), LogFailed(node)
// and kMaxCalls.
template <typename State, typename Derived>
class StateThreadCore {
public:
    using Node = StateNode<State>;
    static constexpr uint8_t kFlagReset = 0x1;
    static constexpr uint8_t kFlagRunning = 0x4;

    // Returns every node to its pool and sets the reset flag.
    void ClearStates() {
        m_queue.Clear();
        m_pending.Clear();
        m_cursor = nullptr;
        m_flags |= kFlagReset;
    }
    void Release() { ClearStates(); }

    // One update: 0 idle or done, 4 waiting, 1 a state failed.
    int RunStates() {
        if (m_queue.Empty()) {
            for (Node* p = m_pending.Head(); p; p = p->next) {
                Node* n = m_queue.Allocate();
                if (!n) break;
                *n = *p;
                m_queue.InsertBefore(n, nullptr);
            }
            m_pending.Clear();
            if (m_queue.Empty()) return StageResult::kDone;
        }
        m_flags |= kFlagRunning;
        Node* node = m_queue.Head();
        int calls = 0;
        while (node && calls < Derived::kMaxCalls) {
            m_cursor = node->next;
            m_flags &= static_cast<uint8_t>(~kFlagReset);
            const float now = GameClock::gameTime;
            if (node->startTime <= 0.0f) node->startTime = now;
            if (node->delay > 0.0f && node->startTime + node->delay > now) return Stop(StageResult::kWait);
            ++calls;
            m_current = node;
            const int r = static_cast<Derived*>(this)->Call(*node, node->stage);
            m_current = nullptr;
            if (r == StageResult::kFailed) {
                static_cast<Derived*>(this)->LogFailed(*node);
                return Stop(StageResult::kFailed);
            }
            if (r == StageResult::kWait) return Stop(StageResult::kWait);
            if (m_flags & kFlagReset) {
                if (r == StageResult::kStop) return Stop(StageResult::kWait);
                node = m_queue.Head();
                continue;
            }
            Node* next = node->next;  // states the handler queued come first
            if (r >= StageResult::kContinueAt) {
                node->stage = r - StageResult::kContinueAt;
            } else {
                m_queue.Remove(node);
            }
            node = next;
        }
        return Stop(StageResult::kDone);
    }

    bool IsRunning() const { return (m_flags & kFlagRunning) != 0; }
    uint8_t Flags() const { return m_flags; }
    const Node* QueueHead() const { return m_queue.Head(); }
    // The entry whose handler runs now, null outside a handler call.
    const Node* Current() const { return m_current; }
    float CurrentParam() const { return m_current ? m_current->param : 0.0f; }
    float CurrentStartTime() const { return m_current ? m_current->startTime : 0.0f; }
    const Node* PendingHead() const { return m_pending.Head(); }
    int QueuedCount() const { return m_queue.Count(); }
    int PendingCount() const { return m_pending.Count(); }

protected:
    // Queues a resolved state: right behind the running one while the thread
    // runs, else at the end. False when the queue's pool is full.
    bool Insert(const State& state, int stateId, float delay, float param = 0.0f) {
        Node* n = m_queue.Allocate();
        if (!n) return false;
        n->state = state;
        n->stateId = stateId;
        n->param = param;
        n->delay = delay;
        if ((m_flags & kFlagRunning) && !m_queue.Empty()) m_queue.InsertBefore(n, m_cursor);
        else m_queue.InsertBefore(n, nullptr);
        return true;
    }
    int Stop(int result) {
        m_flags &= static_cast<uint8_t>(~kFlagRunning);
        m_cursor = nullptr;
        m_current = nullptr;
        return result;
    }

    StateList<State> m_queue;
    StateList<State> m_pending;
    uint8_t m_flags = 0;
    Node* m_cursor = nullptr;
    Node* m_current = nullptr;
};

}  // namespace detail

class EntityStateThread : public detail::StateThreadCore<const ClassDescEntry*, EntityStateThread> {
public:
    static constexpr int kMaxCalls = 30;

    explicit EntityStateThread(BaseEntity* owner) : m_owner(owner) {}
    ~EntityStateThread() { Release(); }
    EntityStateThread(const EntityStateThread&) = delete;
    EntityStateThread& operator=(const EntityStateThread&) = delete;

    BaseEntity* Owner() const { return m_owner; }
    // 2 when queued; 1 (ERROR) for an id the owner has no state for, or
    // when five states are already queued.
    int QueueState(int stateId, float delay = 0.0f);
    int SwitchState(int stateId, float delay = 0.0f);
    // The most derived state entry with this id, null without one.
    const ClassDescEntry* FindState(int stateId) const;

    // Flags byte, then per list a u32 count and five 32-bit fields a node.
    void Save(SaveGame& save) const;
    // Ids the owner no longer has are dropped; each field only when its bytes
    // remain.
    void Load(SaveGame& save);

    int Call(Node& node, int& stage);
    void LogFailed(const Node& node) const;

private:
    BaseEntity* m_owner;
};

// The type-14 field handlers: the entity's state thread, and an absolute
// game time kept as the time remaining.
class EntityStateThreadSerializer : public MemberSerializer {
public:
    void Save(void* member, SaveGame& save) const override;
    void Load(void* member, SaveGame& save) const override;
    static const EntityStateThreadSerializer& Instance();
};
class StateTimerSerializer : public MemberSerializer {
public:
    void Save(void* member, SaveGame& save) const override;
    void Load(void* member, SaveGame& save) const override;
    static const StateTimerSerializer& Instance();
};

void LogStateQueueFull(const char* stateName, const char* ownerName);

// The state thread of any owner class: Owner::GetStateHandler(id) answers the
// handler (int (Owner::*)(int&)) or null. Owners that are not entities give a
// name text for messages.
template <typename Owner>
class StateThread
    : public detail::StateThreadCore<int (Owner::*)(int&), StateThread<Owner>> {
    using Core = detail::StateThreadCore<int (Owner::*)(int&), StateThread<Owner>>;

public:
    using Handler = int (Owner::*)(int&);
    using Node = typename Core::Node;
    static constexpr int kMaxCalls = 25;

    explicit StateThread(Owner* owner, std::string name = {}) : m_owner(owner), m_name(std::move(name)) {}
    ~StateThread() { this->Release(); }
    StateThread(const StateThread&) = delete;
    StateThread& operator=(const StateThread&) = delete;

    // The entry gets the param and delay; the handler reads them through
    // CurrentParam() while it runs.
    int QueueState(int stateId, float param, float delay) {
        Handler h = m_owner ? m_owner->GetStateHandler(stateId) : nullptr;
        if (!h) {
            VK2_ERROR("Could not find state '%s' for entity '%s'", StateName(stateId), OwnerName());
            return StageResult::kFailed;
        }
        if (!this->Insert(h, stateId, delay, param)) {
            LogStateQueueFull(StateName(stateId), OwnerName());
            return StageResult::kFailed;
        }
        return StageResult::kQueued;
    }
    int SwitchState(int stateId, float param) {
        this->ClearStates();
        return QueueState(stateId, param, 0.0f);
    }
    int QueueStateById(int stateId) { return QueueState(stateId, 0.0f, 0.0f); }
    int SwitchStateById(int stateId) { return SwitchState(stateId, 0.0f); }

    int Call(Node& node, int& stage) { return (m_owner->*node.state)(stage); }
    void LogFailed(const Node& node) const {
        VK2_ERROR("state '%s' (stage: %d) failed for '%s'", StateName(node.stateId), node.stage, FailName());
    }

private:
    const char* OwnerName() const {
        if constexpr (std::is_base_of_v<BaseEntity, Owner>) return m_owner ? m_owner->GetName() : "";
        else return m_name.c_str();
    }
    const char* FailName() const {
        const char* n = OwnerName();
        return n && *n ? n : "unknown";
    }

    Owner* m_owner;
    std::string m_name;
};

}  // namespace vk2::ai
