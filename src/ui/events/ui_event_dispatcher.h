// Carries UI events between UI objects, the UI manager and the scripts.
// Objects subscribe to event ids; an event goes to every subscriber of its id
// or to one named subscriber, at once or through a double-buffered pair of
// queues (later this frame, or next frame). A subscriber gets its native
// OnUiEvent, then the script function of callback 60 + id when its table has
// one. Main thread only; handlers may post, subscribe and unsubscribe.
#pragma once

#include <cstdint>
#include <vector>

#include "ui/events/ui_event.h"
#include "ui/objects/ui_handle.h"

namespace vk2 {

class IUiEventReceiver;
class UiCallbackRegistry;
class UiHandleTable;

class UiEventDispatcher {
public:
    static constexpr int32_t kQueueSize = 64;

    UiEventDispatcher() = default;
    ~UiEventDispatcher();
    UiEventDispatcher(const UiEventDispatcher&) = delete;
    UiEventDispatcher& operator=(const UiEventDispatcher&) = delete;

    // Where subscribers are looked up, who answers handle -2, and where the
    // script callbacks of events are found. None of them is owned.
    void SetHandleTable(UiHandleTable* table) { m_table = table; }
    void SetManagerReceiver(IUiEventReceiver* receiver) { m_manager = receiver; }
    void SetCallbackRegistry(const UiCallbackRegistry* registry) { m_callbacks = registry; }

    // One empty subscriber list per event id 0 .. numEvents - 1.
    bool Init(int32_t numEvents);
    int32_t NumEvents() const { return static_cast<int32_t>(m_lists.size()); }

    // Ids outside 0 .. NumEvents() - 1 are dropped.
    void PostEvent(int32_t id, int32_t sender, int32_t target, int32_t mode,
                   const UiValue& value1 = UiValue::Empty(),
                   const UiValue& value2 = UiValue::Empty());
    // Delivers one event and resets the record when it reached someone.
    void Deliver(UiEvent& event);
    // Opens the this-frame window: the next-frame queue becomes this frame's
    // (what this frame's queue still held is delivered first).
    void SwapQueues();
    // Delivers this frame's queue, with what its handlers post with mode 0,
    // and closes the window.
    void DeliverThisFrame();
    bool IsThisFrameWindowOpen() const { return m_swapped; }
    // Queued events: the records in use plus any overflow.
    int32_t ThisFrameCount() const;
    int32_t NextFrameCount() const;

    // False for handle -1, an id out of range, or (other than -2) an object
    // that is not live or not an event receiver. True when already listed.
    bool Subscribe(UiHandle handle, int32_t eventId);
    void Unsubscribe(UiHandle handle, int32_t eventId);
    void UnsubscribeAll(UiHandle handle);
    bool IsSubscribed(UiHandle handle, int32_t eventId) const;
    // Entries of an id's list, removed ones included until compaction.
    int32_t ListSize(int32_t eventId) const;
    // Drops the removed entries of every list, keeping the order.
    void Compact();
    // Compacts when entries were removed and no broadcast is running; a
    // running broadcast compacts when it ends.
    void CompactIfIdle();

private:
    struct Queue {
        UiEvent records[kQueueSize];
        int32_t last = -1;
        // Events posted to this queue while it is being delivered and full,
        // in posting order (see Drain).
        std::vector<UiEvent> overflow;
        bool delivering = false;
    };
    struct SubscriberList {
        int32_t eventId;
        std::vector<int32_t> subscribers;  // -1: removed, until compaction
    };

    void DeliverTo(UiHandle handle, const UiEvent& event);
    // Delivers the queued events of q. Events posted into q meanwhile are
    // delivered too (deliverPosted, the this-frame queue), or stay queued
    // after it (a next-frame queue flushed because it was full).
    void Drain(Queue& q, bool deliverPosted);
    void Append(Queue& q, int32_t id, int32_t sender, int32_t target, const UiValue& v1,
                const UiValue& v2);

    Queue m_queueA;
    Queue m_queueB;
    Queue* m_thisFrame = &m_queueA;
    Queue* m_nextFrame = &m_queueB;
    bool m_swapped = false;
    std::vector<SubscriberList> m_lists;
    bool m_dirty = false;
    int32_t m_depth = 0;

    UiHandleTable* m_table = nullptr;
    IUiEventReceiver* m_manager = nullptr;
    const UiCallbackRegistry* m_callbacks = nullptr;
    // The callback of the new-frame event, looked up once per registry state.
    const void* m_newFrameInfo = nullptr;
    const UiCallbackRegistry* m_newFrameRegistry = nullptr;
    uint32_t m_newFrameGeneration = 0;
};

}  // namespace vk2
