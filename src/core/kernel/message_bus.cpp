/*
 * Routes messages to listeners held in a fixed table of slots, and owns the kernel's single bus. A
 * listener is known by its slot index, which subscriptions store in place of a pointer. Addressed
 * messages go through the subscription records, while broadcasts walk the slots directly. Posted
 * messages wait in one of two queues that swap roles at each dispatch. The bus does not own its
 * listeners: removing one or clearing the bus only forgets the pointer.
 */
#include "core/kernel/message_bus.h"

#include <new>

#include "core/kernel/heap.h"
#include "core/kernel/logger.h"
#include "core/kernel/main_loop.h"

namespace vk2 {

MessageBus::MessageBus() : writeQueue_(&queueA_), readQueue_(&queueB_) {}

bool MessageBus::ValidSlot(int index) const
{
    return index >= 0 && static_cast<uint32_t>(index) < listenerCount_ && slots_[index].listener;
}

BusListener* MessageBus::ListenerAt(int index) const
{
    return ValidSlot(index) ? slots_[index].listener : nullptr;
}

bool MessageBus::IsEnabled(int index) const
{
    // Unlike ValidSlot this does not ask for a listener, so a freed slot still reports the flag it
    // was left with.
    return index >= 0 && static_cast<uint32_t>(index) < listenerCount_ && slots_[index].enabled;
}

int MessageBus::AddListener(BusListener* listener)
{
    if (!listener)
        return -1;
    // Freed slots are filled before the table grows. With slots 0, 1 and 2 in use, removing 1
    // leaves listenerCount_ at 3, and the next listener gets index 1.
    for (uint32_t i = 0; i < listenerCount_; ++i) {
        if (!slots_[i].listener) {
            // A reused slot keeps its enabled flag.
            slots_[i].listener = listener;
            return static_cast<int>(i);
        }
    }
    if (listenerCount_ >= static_cast<uint32_t>(kMaxListeners)) {
        VK2_ERROR("message bus listener table full (%d slots): listener refused", kMaxListeners);
        return -1;
    }
    Slot& slot = slots_[listenerCount_];
    slot.listener = listener;
    for (float& f : slot.reserved)
        f = 0.0f;
    // A new slot gets broadcasts and its subscriptions at once, but no tick until EnableListener
    // turns it on.
    slot.enabled = false;
    return static_cast<int>(listenerCount_++);
}

void MessageBus::RemoveListener(int index)
{
    if (index < 0 || static_cast<uint32_t>(index) >= listenerCount_)
        return;
    // The index must leave every subscription, or the next listener to reuse the slot would
    // receive messages it never asked for.
    for (Subscription& sub : subscriptions_) {
        std::vector<int32_t>& list = sub.listeners;
        for (size_t i = 0; i < list.size();) {
            if (list[i] == index)
                list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
            else
                ++i;
        }
    }
    // The slot is emptied, not closed up, so the indexes held by other listeners stay valid.
    slots_[index].listener = nullptr;
}

bool MessageBus::EnableListener(int index, bool enabled)
{
    if (!ValidSlot(index))
        return false;
    slots_[index].enabled = enabled;
    return true;
}

int MessageBus::FindSubscription(int32_t id) const
{
    for (size_t i = 0; i < subscriptions_.size(); ++i) {
        if (subscriptions_[i].id == id)
            return static_cast<int>(i);
    }
    return -1;
}

bool MessageBus::Subscribe(int index, int32_t id)
{
    if (id <= kMsgLastBroadcast || !ValidSlot(index))
        return false;
    int record = FindSubscription(id);
    if (record < 0) {
        subscriptions_.push_back(Subscription{id, {}});
        subscriptions_.back().listeners.push_back(index);
        return true;
    }
    std::vector<int32_t>& list = subscriptions_[static_cast<size_t>(record)].listeners;
    // Subscribing twice succeeds but lists the slot once, so a message is not delivered twice.
    for (int32_t listed : list) {
        if (listed == index)
            return true;
    }
    list.push_back(index);
    return true;
}

void MessageBus::Send(const BusMessage& message)
{
    int record = FindSubscription(message.id);
    if (record < 0)
        return;
    // Indexed walk with the length re-read after every call: a listener may
    // subscribe (growing the tables) or remove itself during delivery.
    const size_t r = static_cast<size_t>(record);
    for (size_t i = 0; i < subscriptions_[r].listeners.size(); ++i) {
        int32_t slot = subscriptions_[r].listeners[i];
        if (slot >= 0 && static_cast<uint32_t>(slot) < listenerCount_ && slots_[slot].listener)
            slots_[slot].listener->OnMessage(message);
    }
}

bool MessageBus::Post(const BusMessage& message)
{
    // The limit applies to one queue: with 256 messages waiting, the next is refused and the queue
    // is left unchanged.
    if (writeQueue_->count >= kQueueSize)
        return false;
    writeQueue_->messages[writeQueue_->count++] = message;
    return true;
}

void MessageBus::DispatchQueued()
{
    // Swapping first bounds the work of a frame: a message posted from inside a handler lands in
    // the other queue and waits for the next dispatch, so listeners that answer each other by
    // posting cannot keep this loop running.
    Queue* read = writeQueue_;
    writeQueue_ = readQueue_;
    readQueue_ = read;
    for (uint32_t i = 0; i < read->count; ++i) {
        // Copied: a listener may post, which writes the other queue only.
        BusMessage message = read->messages[i];
        Send(message);
    }
    // Emptied only after delivery, so this queue is ready to take posts when the next dispatch
    // swaps it back.
    read->count = 0;
}

void MessageBus::Broadcast(const BusMessage& message)
{
    // The count is re-read each turn, so a listener appended during the broadcast receives the
    // message too.
    for (uint32_t i = 0; i < listenerCount_; ++i) {
        if (BusListener* listener = slots_[i].listener)
            listener->OnMessage(message);
    }
}

void MessageBus::BroadcastTick()
{
    const BusMessage tick = {kMsgTick, 0, 0};
    for (uint32_t i = 0; i < listenerCount_; ++i) {
        if (slots_[i].enabled) {
            if (BusListener* listener = slots_[i].listener)
                listener->OnMessage(tick);
        }
    }
}

void MessageBus::Clear()
{
    queueA_.count = 0;
    queueB_.count = 0;
    subscriptions_.clear();
    subscriptions_.shrink_to_fit();
    // The slots keep their old contents, but index checks and walks stop at the count, and
    // AddListener rewrites a slot's fields when it appends.
    listenerCount_ = 0;
}

// ---------------------------------------------------------------------------

namespace {

MessageBus* g_bus = nullptr;
// Constant-initialised, so it is usable from the first static initialiser on.
std::mutex g_busLock;

}  // namespace

MessageBus* CreateMessageBus()
{
    if (g_bus)
        return g_bus;
    // Built in memory from the global heap, so DestroyMessageBus must run the destructor itself
    // and give the block back to the same heap; a plain delete would not match.
    g_bus = new (GlobalHeap().Alloc(sizeof(MessageBus))) MessageBus();
    SetMainLoopPaused(false);
    QuitListener& quit = KernelQuitListener();
    // The quit listener outlives the bus, so a quit left over from an earlier run has to be
    // cleared here.
    quit.quitRequested = false;
    int slot = g_bus->AddListener(&quit);
    g_bus->Subscribe(slot, kMsgQuit);
    return g_bus;
}

void DestroyMessageBus()
{
    MessageBus* bus = g_bus;
    if (!bus)
        return;
    // Cleared before the teardown, so GetMessageBus does not hand out a bus that is being
    // destroyed.
    g_bus = nullptr;
    bus->Clear();
    bus->~MessageBus();
    GlobalHeap().Free(bus);
}

MessageBus* GetMessageBus()
{
    return g_bus;
}

std::mutex& BusLock()
{
    return g_busLock;
}

}  // namespace vk2
