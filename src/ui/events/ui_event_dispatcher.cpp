/*
 * Queues UI events and hands them to subscribers, first through the native handler and then
 * through the script table. PostEvent delivers at once or appends to one of two queues. SwapQueues
 * makes the next-frame queue this frame's and opens the window in which mode 0 posts join it;
 * DeliverThisFrame then empties it and closes the window, so a frame calls them in that order.
 * Unsubscribing only marks an entry with -1, and the lists are compacted when no broadcast is
 * running.
 */
#include "ui/events/ui_event_dispatcher.h"

#include <algorithm>

#include "script/script_dict.h"
#include "ui/events/ui_callbacks.h"
#include "ui/objects/ui_handle_table.h"
#include "ui/objects/ui_interface.h"
#include "ui/objects/ui_obj.h"
#include "ui/values/ui_script_values.h"

namespace vk2 {

UiEventDispatcher::~UiEventDispatcher() {
    for (Queue* q : {&m_queueA, &m_queueB}) {
        for (UiEvent& e : q->records) e.Reset();
        q->overflow.clear();
        q->last = -1;
    }
    m_lists.clear();
}

bool UiEventDispatcher::Init(int32_t numEvents) {
    m_lists.reserve(m_lists.size() + static_cast<size_t>(std::max(numEvents, 0)));
    // Numbering continues from the lists already present, so a list's position is its event id. A
    // second call adds further ids, and a count of zero or less adds none.
    for (int32_t i = 0; i < numEvents; ++i)
        m_lists.push_back({static_cast<int32_t>(m_lists.size()), {}});
    // The windows' common subscriptions.
    for (int32_t id : {5, 10, 11, 17})
        if (id < NumEvents()) m_lists[id].subscribers.reserve(128);
    return true;
}

int32_t UiEventDispatcher::ThisFrameCount() const {
    return m_thisFrame->last + 1 + static_cast<int32_t>(m_thisFrame->overflow.size());
}

int32_t UiEventDispatcher::NextFrameCount() const {
    return m_nextFrame->last + 1 + static_cast<int32_t>(m_nextFrame->overflow.size());
}

void UiEventDispatcher::Append(Queue& q, int32_t id, int32_t sender, int32_t target,
                               const UiValue& v1, const UiValue& v2) {
    UiEvent* e;
    // The overflow must be empty as well, or a free record would put this event ahead of older
    // ones.
    if (q.last < kQueueSize - 1 && q.overflow.empty()) {
        e = &q.records[++q.last];
    } else {
        e = &q.overflow.emplace_back();
    }
    e->id = id;
    e->sender = sender;
    e->target = target;
    e->value1 = v1;
    e->value2 = v2;
}

void UiEventDispatcher::PostEvent(int32_t id, int32_t sender, int32_t target, int32_t mode,
                                  const UiValue& value1, const UiValue& value2) {
    if (id < 0 || id >= NumEvents()) return;
    if (mode == kDeliverImmediate) {
        UiEvent e;
        e.id = id;
        e.sender = sender;
        e.target = target;
        e.value1 = value1;
        e.value2 = value2;
        Deliver(e);
        CompactIfIdle();
        return;
    }
    // Mode 0 counts only while the window is open; outside it the event waits in the next-frame
    // queue, like mode 1.
    Queue& q = (mode == kDeliverThisFrame && m_swapped) ? *m_thisFrame : *m_nextFrame;
    // A full queue is delivered first, unless it is the one being delivered:
    // then the event joins that delivery after the ones posted before it.
    if (!q.delivering && q.last >= kQueueSize - 1) Drain(q, &q == m_thisFrame);
    Append(q, id, sender, target, value1, value2);
}

void UiEventDispatcher::Drain(Queue& q, bool deliverPosted) {
    q.delivering = true;
    // The last index and the overflow are read again after every event:
    // handlers may post into this queue.
    for (int32_t i = 0; i <= q.last; ++i) Deliver(q.records[i]);
    if (deliverPosted) {
        for (size_t j = 0; j < q.overflow.size(); ++j) {
            UiEvent e = std::move(q.overflow[j]);  // the vector may grow meanwhile
            Deliver(e);
        }
        q.overflow.clear();
    }
    for (int32_t i = 0; i <= q.last; ++i) q.records[i].Reset();
    q.last = -1;
    q.delivering = false;
    // Events for the next frame posted during its flush stay queued, in order.
    std::vector<UiEvent> later = std::move(q.overflow);
    // Append takes a record only while the overflow is empty, so it is emptied before the refill.
    // If 70 events were held back, 64 go into the records and 6 return to the overflow.
    q.overflow.clear();
    for (UiEvent& e : later) Append(q, e.id, e.sender, e.target, e.value1, e.value2);
    CompactIfIdle();
}

void UiEventDispatcher::CompactIfIdle() {
    if (m_dirty && m_depth == 0) {
        Compact();
        m_dirty = false;
    }
}

void UiEventDispatcher::Deliver(UiEvent& event) {
    if (event.id < 0 || event.id >= NumEvents()) return;
    const int32_t id = event.id;
    if (event.target == kUiHandleNone) {
        // A nested broadcast that ends sees a depth above 0 and leaves compaction to the outermost
        // one. The loop uses indices because a handler that subscribes may make the vector
        // reallocate.
        ++m_depth;
        // Handles subscribed during the broadcast do not get this event.
        const size_t count = m_lists[id].subscribers.size();
        for (size_t i = 0; i < count && i < m_lists[id].subscribers.size(); ++i) {
            const int32_t h = m_lists[id].subscribers[i];
            if (h != kUiHandleNone) DeliverTo(h, event);
        }
        --m_depth;
        event.Reset();
        // Removals made by the handlers were left for the end of the loop.
        CompactIfIdle();
        return;
    }
    const std::vector<int32_t>& subs = m_lists[id].subscribers;
    // A named target must be subscribed too. If it is not, the event is left unreset here, and
    // Drain resets the record later.
    if (std::find(subs.begin(), subs.end(), event.target) == subs.end()) return;
    DeliverTo(event.target, event);
    event.Reset();
}

// The manager gets the native call only. An object that is no IUiEventReceiver is left out
// entirely, even if it has a script table.
void UiEventDispatcher::DeliverTo(UiHandle handle, const UiEvent& event) {
    if (handle == kUiHandleManager) {
        if (m_manager) m_manager->OnUiEvent(event);
        return;
    }
    if (handle < 0 || !m_table) return;
    UiObj* object = m_table->GetLive(handle);
    auto* receiver = QueryUiInterface<IUiEventReceiver>(object);
    if (!receiver) return;
    receiver->OnUiEvent(event);

    // The native handler may have removed the object.
    object = m_table->GetLive(handle);
    auto* scripted = QueryUiInterface<IUiScriptObject>(object);
    ScriptDict* table = scripted ? scripted->GetScriptTable() : nullptr;
    if (!table || !table->IsValid() || !m_callbacks) return;

    const UiCallbackInfo* info;
    if (event.id == kUiEventNewFrame) {
        // The cached pointer, null included, holds only for the same registry and generation,
        // because Clear destroys the infos.
        if (m_newFrameRegistry != m_callbacks || m_newFrameGeneration != m_callbacks->Generation()) {
            m_newFrameInfo = m_callbacks->FindCallbackInfo(kUiEventCallbackBase + kUiEventNewFrame);
            m_newFrameRegistry = m_callbacks;
            m_newFrameGeneration = m_callbacks->Generation();
        }
        info = static_cast<const UiCallbackInfo*>(m_newFrameInfo);
    } else {
        info = m_callbacks->FindCallbackInfo(kUiEventCallbackBase + event.id);
    }
    if (!info) return;
    // A reference of its own: handlers may reach the same table again.
    ScriptDict call(*table);
    if (!call.BeginMethodCall(info->name.CStr())) return;
    // The function is given the sender and both values but not the event id; the info's declared
    // argument types are not consulted here.
    call.PushInt(event.sender);
    PushUiValue(call, event.value1);
    PushUiValue(call, event.value2);
    call.Call();
}

// Does nothing during a delivery, as a swap would exchange the queues' roles under Drain. If
// leftovers are delivered here with the window closed, mode 0 posts from their handlers enter the
// next-frame queue and so become part of this frame after the swap.
void UiEventDispatcher::SwapQueues() {
    if (m_thisFrame->delivering || m_nextFrame->delivering) return;
    if (m_thisFrame->last >= 0 || !m_thisFrame->overflow.empty()) Drain(*m_thisFrame, true);
    std::swap(m_thisFrame, m_nextFrame);
    m_swapped = true;
}

void UiEventDispatcher::DeliverThisFrame() {
    Queue& q = *m_thisFrame;
    if (q.delivering) return;  // already being delivered further up
    if (q.last >= 0) Drain(q, true);
    m_swapped = false;
}

bool UiEventDispatcher::Subscribe(UiHandle handle, int32_t eventId) {
    if (handle == kUiHandleNone || eventId < 0 || eventId >= NumEvents()) return false;
    std::vector<int32_t>& subs = m_lists[eventId].subscribers;
    // A listed handle returns before the live check. One that was unsubscribed has left only a -1,
    // so it is appended again at the end and loses its old place.
    if (std::find(subs.begin(), subs.end(), handle) != subs.end()) return true;
    if (handle != kUiHandleManager) {
        UiObj* object = m_table ? m_table->GetLive(handle) : nullptr;
        if (!QueryUiInterface<IUiEventReceiver>(object)) return false;
    }
    subs.push_back(handle);
    return true;
}

void UiEventDispatcher::Unsubscribe(UiHandle handle, int32_t eventId) {
    if (handle == kUiHandleNone || eventId < 0 || eventId >= NumEvents()) return;
    std::vector<int32_t>& subs = m_lists[eventId].subscribers;
    // One match is enough, since Subscribe adds no duplicates. Overwriting the entry instead of
    // erasing it keeps the positions a running broadcast relies on.
    auto it = std::find(subs.begin(), subs.end(), handle);
    if (it == subs.end()) return;
    *it = kUiHandleNone;
    m_dirty = true;
}

void UiEventDispatcher::UnsubscribeAll(UiHandle handle) {
    for (int32_t id = 0; id < NumEvents(); ++id) Unsubscribe(handle, id);
}

bool UiEventDispatcher::IsSubscribed(UiHandle handle, int32_t eventId) const {
    // Without the test for -1, a removed entry would count as a match.
    if (handle == kUiHandleNone || eventId < 0 || eventId >= NumEvents()) return false;
    const std::vector<int32_t>& subs = m_lists[eventId].subscribers;
    return std::find(subs.begin(), subs.end(), handle) != subs.end();
}

int32_t UiEventDispatcher::ListSize(int32_t eventId) const {
    if (eventId < 0 || eventId >= NumEvents()) return 0;
    return static_cast<int32_t>(m_lists[eventId].subscribers.size());
}

// Erasing moves later entries down, so a call during a broadcast could make it skip subscribers;
// CompactIfIdle waits for its end.
void UiEventDispatcher::Compact() {
    for (SubscriberList& list : m_lists) std::erase(list.subscribers, kUiHandleNone);
}

}  // namespace vk2
