/*
 * Turns fired action entries into queued events and delivers them once their delay has run out.
 * ActionList::Fire resolves each entry's target at once, stores handles in an event and gives it
 * to the queue, whose Update later calls Dispatch. Entries and events live in page pools, so they
 * are made with placement new and have to go back through the matching free function. Create the
 * queue before anything is fired, as Fire queues nothing without one, and free the pools' pages
 * after the lists and the queue are cleared.
 */
#include "entity/action_events.h"

#include <cstdio>
#include <new>

#include "core/files/page_pool.h"
#include "core/kernel/logger.h"
#include "core/text/string_util.h"
#include "entity/base_entity.h"
#include "entity/entity_container.h"

namespace vk2::ai {
namespace {

constexpr size_t kPoolPage = 64 * 1024;

PagePool& FireActionPool() {
    static PagePool pool(sizeof(FireAction), kPoolPage);
    return pool;
}

PagePool& EventPool() {
    static PagePool pool(sizeof(ActionEvent), kPoolPage);
    return pool;
}

ActionEventQueue* g_queue = nullptr;

BaseEntity* Resolve(EntityHandle handle) {
    EntityContainer* container = GetEntityContainer();
    return container ? container->GetEntity(handle) : nullptr;
}

FireAction* NewEntry() {
    void* room = FireActionPool().Take();
    return room ? new (room) FireAction : nullptr;
}

void FreeEntry(FireAction* entry) {
    // The pool hands out raw room, so the destructor has to run by hand, or the params string
    // could keep its heap memory.
    entry->~FireAction();
    FireActionPool().Give(entry);
}

}  // namespace

FireAction* ActionList::PushFront() {
    FireAction* entry = NewEntry();
    if (!entry) return nullptr;
    entry->next = first;
    first = entry;
    ++count;
    return entry;
}

void ActionList::Clear() {
    while (first) {
        FireAction* next = first->next;
        FreeEntry(first);
        first = next;
    }
    count = 0;
}

void ActionList::RemoveTarget(const char* name) {
    // link points at the pointer that leads to the current entry, first or some next, so removing
    // the head needs no case of its own.
    FireAction** link = &first;
    while (*link) {
        FireAction* entry = *link;
        if (!name || StrCompare(entry->target.CStr(), name) == 0) {
            *link = entry->next;
            FreeEntry(entry);
            --count;
        } else {
            link = &entry->next;
        }
    }
}

void ActionList::Fire(const Variant& param, BaseEntity* activator, BaseEntity* caller) {
    ActionEventQueue* queue = GetActionEventQueue();
    FireAction** link = &first;
    while (*link) {
        FireAction* entry = *link;
        // Without a queue or room for an event nothing is sent, yet a limited entry still uses up
        // one of its firings below.
        if (queue) {
            if (ActionEvent* event = ActionEventQueue::NewEvent()) {
                // Handles are kept instead of pointers, as the entities may be deleted while the
                // event waits.
                event->sender = caller ? caller->GetHandle() : kNoEntity;
                event->activator = activator ? activator->GetHandle() : kNoEntity;
                // The name is resolved now, not at delivery, so an entity that takes the name
                // during the delay does not get the event.
                BaseEntity* target = ResolveEventTarget(entry->target.CStr(), activator, caller);
                event->target = target ? target->GetHandle() : kNoEntity;
                event->targetName = entry->target;
                event->actionName = entry->action;
                event->delay = entry->delay;
                if (!entry->params.empty()) event->param.SetString(entry->params.c_str());
                else event->param = param;
                queue->Push(event);
            }
        }
        // An entry with 2 firings drops to 1 the first time and to 0 the second, when it leaves.
        // link then already leads to its successor and must not advance.
        if (entry->timesToFire != -1 && --entry->timesToFire == 0) {
            *link = entry->next;
            FreeEntry(entry);
            --count;
            continue;
        }
        link = &entry->next;
    }
}

BaseEntity* ResolveEventTarget(const char* name, BaseEntity* activator, BaseEntity* caller) {
    if (!name || !*name) return nullptr;
    if (name[0] != '!') {
        EntityContainer* container = GetEntityContainer();
        return container ? container->GetEntityByName(name) : nullptr;
    }
    const char* word = name + 1;
    if (StrEqualNoCase(word, "player")) return nullptr;
    if (StrEqualNoCase(word, "activator")) return activator;
    if (StrEqualNoCase(word, "caller")) return caller;
    VK2_ERROR("Bad target name '%s' while firing event", name);
    return nullptr;
}

const char* ActionEvent::Describe(FixedString<187>& out) const {
    BaseEntity* s = Resolve(sender);
    BaseEntity* a = Resolve(activator);
    const char* p = param.Type() == VALUE_NONE ? "" : param.ToString();
    char text[1024];
    std::snprintf(text, sizeof(text), "sender '%s', activator '%s', target '%s:%s(%s)'", s ? s->GetName() : "n/a",
                  a ? a->GetName() : "n/a", targetName.IsEmpty() ? "<empty target name>" : targetName.CStr(),
                  actionName.IsEmpty() ? "<empty action name>" : actionName.CStr(), p ? p : "");
    out = text;
    return out.CStr();
}

void ActionEvent::Dispatch() const {
    BaseEntity* t = Resolve(target);
    // A removed entity still resolves until it is deleted; it takes no events.
    if (!t || t->IsRemoved()) return;
    // The debug line of a delivery joins with the debug draw queue.
    t->AcceptEvent(actionName.CStr(), Resolve(activator), Resolve(sender), param);
}

ActionEventQueue::ActionEventQueue() {
    FireActionPool().Prepare();
    EventPool().Prepare();
}

ActionEventQueue::~ActionEventQueue() { Clear(); }

ActionEvent* ActionEventQueue::NewEvent() {
    void* room = EventPool().Take();
    return room ? new (room) ActionEvent : nullptr;
}

void ActionEventQueue::FreeEvent(ActionEvent* event) {
    if (!event) return;
    event->~ActionEvent();
    EventPool().Give(event);
}

ActionEventQueue::Node* ActionEventQueue::TakeNode() {
    // Nodes given back are used first; those in m_nodes from m_fresh on have not been used yet and
    // hold no set values.
    if (m_freeNodes) {
        Node* node = m_freeNodes;
        m_freeNodes = node->next;
        return node;
    }
    return m_fresh < kCapacity ? &m_nodes[m_fresh++] : nullptr;
}

void ActionEventQueue::Unlink(Node* node) {
    if (node->prev) node->prev->next = node->next;
    else m_head = node->next;
    if (node->next) node->next->prev = node->prev;
    else m_tail = node->prev;
    // next now chains the free nodes, so a caller walking the queue must read it before this call.
    // The event itself is not freed here.
    node->next = m_freeNodes;
    node->prev = nullptr;
    node->event = nullptr;
    m_freeNodes = node;
    --m_count;
}

void ActionEventQueue::Push(ActionEvent* event) {
    if (!event) return;
    Node* node = m_count < kCapacity ? TakeNode() : nullptr;
    if (!node) {
        FixedString<187> text;
        VK2_ERROR("Error: ActionEvent queue is full! Event ignored : %s", event->Describe(text));
        FreeEvent(event);
        return;
    }
    node->event = event;
    node->next = nullptr;
    node->prev = m_tail;
    if (m_tail) m_tail->next = node;
    else m_head = node;
    m_tail = node;
    ++m_count;
}

void ActionEventQueue::Update(float dt) {
    int deliveries = 0;
    bool bounded = false;
    Node* node = m_head;
    while (node) {
        ActionEvent* event = node->event;
        // With a delay of 0.05 and steps of 0.02 the event waits at 0.03 and 0.01 and is delivered
        // in the third update. The small limit below lets a rounding remainder count as due.
        event->delay -= dt;
        if (event->delay >= 0.00001f) {
            node = node->next;
            continue;
        }
        if (deliveries == kMaxDeliveriesPerUpdate) {
            // Events that keep firing each other at no delay would never let
            // the frame end: the rest are delivered next frame.
            if (!bounded)
                VK2_ERROR("ActionEventQueue::Update: more than %d deliveries in one frame, the rest wait",
                          kMaxDeliveriesPerUpdate);
            bounded = true;
            // Walking on instead of stopping keeps the other delays counting down. With no more
            // deliveries in this call the list stops growing, so the loop ends.
            event->delay = 0.0f;
            node = node->next;
            continue;
        }
        ++deliveries;
        // node stays linked and event stays allocated during the delivery, and both are used
        // afterwards, so a handler must not clear the queue. node->next is read only after the
        // call, or events appended behind the last node would be missed.
        event->Dispatch();
        // Events queued by the delivery were appended after this node.
        Node* next = node->next;
        Unlink(node);
        FreeEvent(event);
        node = next;
    }
}

void ActionEventQueue::Clear() {
    while (m_head) {
        ActionEvent* event = m_head->event;
        Unlink(m_head);
        FreeEvent(event);
    }
}

const ActionEvent* ActionEventQueue::At(int i) const {
    Node* node = m_head;
    for (; node && i > 0; --i) node = node->next;
    return node ? node->event : nullptr;
}

ActionEventQueue* ActionEventQueue::Create() {
    if (!g_queue) g_queue = new ActionEventQueue;
    return g_queue;
}

void ActionEventQueue::Destroy() {
    // The destructor returns the queued events to their pool, so this has to come before
    // FreeActionEventPool.
    delete g_queue;
    g_queue = nullptr;
}

ActionEventQueue* GetActionEventQueue() { return g_queue; }

void FreeFireActionPool() { FireActionPool().FreePages(); }
void FreeActionEventPool() { EventPool().FreePages(); }

}  // namespace vk2::ai
