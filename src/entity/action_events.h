#pragma once
// Event wiring between entities. An event member of an entity class is an
// ActionList of FireAction entries (target name, action name, parameter,
// delay, repeat count). Firing the list turns each entry into an ActionEvent
// in the one ActionEventQueue; each frame the queue counts the delays down and
// hands due events to their targets' AcceptEvent. Main thread only.
#include <cstdint>
#include <string>

#include "core/text/fixed_string.h"
#include "entity/entity_list.h"
#include "entity/variant.h"

namespace vk2::ai {

class BaseEntity;

struct FireAction {
    FixedString<59> target;
    FixedString<59> action;
    std::string params;  // empty: the event carries the value it was fired with
    float delay = 0.0f;
    int32_t timesToFire = 1;  // -1: without limit
    FireAction* next = nullptr;
};

struct ActionList {
    FireAction* first = nullptr;
    int32_t count = 0;

    ActionList() = default;
    ~ActionList() { Clear(); }
    ActionList(const ActionList&) = delete;
    ActionList& operator=(const ActionList&) = delete;

    // A new entry from the pool at the front of the list.
    FireAction* PushFront();
    // Every entry back to the pool; the list is empty.
    void Clear();
    // Drops the entries aimed at exactly this target (null: all of them).
    void RemoveTarget(const char* name);
    // Queues one event per entry; entries whose count runs out leave.
    void Fire(const Variant& param, BaseEntity* activator, BaseEntity* caller);
};

struct ActionEvent {
    EntityHandle sender = kNoEntity;
    EntityHandle activator = kNoEntity;
    EntityHandle target = kNoEntity;
    FixedString<59> targetName;
    FixedString<59> actionName;
    float delay = 0.0f;
    Variant param;

    // "sender '%s', activator '%s', target '%s:%s(%s)'", at most 187 characters.
    const char* Describe(FixedString<187>& out) const;
    // Delivers the event to its target now (nobody when it is gone).
    void Dispatch() const;
};

// The entity a designer-given name stands for: a name, or "!activator",
// "!caller" ("!player" and unknown words give null, the latter with an ERROR).
BaseEntity* ResolveEventTarget(const char* name, BaseEntity* activator, BaseEntity* caller);

class ActionEventQueue {
public:
    static constexpr int kCapacity = 128;
    // Deliveries one Update makes at most; further due events wait a frame.
    static constexpr int kMaxDeliveriesPerUpdate = 1024;

    // The one queue, made with the game-side managers (its pools get their
    // first pages); Destroy clears and frees it.
    static ActionEventQueue* Create();
    static void Destroy();

    ActionEventQueue();
    ~ActionEventQueue();
    ActionEventQueue(const ActionEventQueue&) = delete;
    ActionEventQueue& operator=(const ActionEventQueue&) = delete;

    // Takes ownership of event (from NewEvent); a full queue logs and drops it.
    void Push(ActionEvent* event);
    void Update(float dt);
    void Clear();
    int Count() const { return m_count; }
    // The queued events in order (tests, save image).
    const ActionEvent* At(int i) const;

    static ActionEvent* NewEvent();
    static void FreeEvent(ActionEvent* event);

private:
    struct Node {
        Node* next;
        Node* prev;
        ActionEvent* event;
    };
    Node* TakeNode();
    void Unlink(Node* node);

    Node m_nodes[kCapacity];
    Node* m_head = nullptr;
    Node* m_tail = nullptr;
    Node* m_freeNodes = nullptr;
    int m_fresh = 0;
    int m_count = 0;
};

// The one queue, or null.
ActionEventQueue* GetActionEventQueue();
// The entry and event pools' pages, freed at shutdown.
void FreeFireActionPool();
void FreeActionEventPool();

}  // namespace vk2::ai
