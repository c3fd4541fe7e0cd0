#pragma once
// The engine's publish-and-subscribe dispatcher and the driver of the main
// loop. Ids below 100 are broadcasts to every listener slot; ids above 100
// are addressed to the listeners subscribed to them, sent at once or posted
// for the next frame. Main thread only.
#include <cstdint>
#include <mutex>
#include <vector>

namespace vk2 {

struct BusMessage {
    int32_t id;
    int32_t a;
    int32_t b;
};

// The kernel's message ids.
enum : int32_t {
    kMsgStart = 0,
    kMsgExit = 1,
    kMsgTick = 2,
    kMsgPause = 3,
    kMsgResume = 4,
    // Ids up to this one are neither addressed nor subscribable.
    kMsgLastBroadcast = 100,
    kMsgQuit = 101,
};

class BusListener {
public:
    virtual ~BusListener() = default;
    virtual void OnMessage(const BusMessage& message) = 0;
};

class MessageBus {
public:
    static constexpr int kMaxListeners = 30;
    static constexpr uint32_t kQueueSize = 256;

    MessageBus();
    MessageBus(const MessageBus&) = delete;
    MessageBus& operator=(const MessageBus&) = delete;

    // Slot index; -1 for a null listener or when every slot is taken (ERROR).
    int AddListener(BusListener* listener);
    void RemoveListener(int index);
    // Whether the slot receives the tick. False for a bad or free slot.
    bool EnableListener(int index, bool enabled);
    // False for ids <= 100 and for a bad or free slot.
    bool Subscribe(int index, int32_t id);

    // Delivers at once to the id's subscribers, in subscription order.
    void Send(const BusMessage& message);
    // Queues for the next frame; false when 256 are already queued.
    bool Post(const BusMessage& message);
    // Delivers what was posted during the last frame.
    void DispatchQueued();
    // Delivers to every occupied slot, enabled or not.
    void Broadcast(const BusMessage& message);
    // Delivers {2, 0, 0} to every occupied and enabled slot.
    void BroadcastTick();

    // Empties the queues and the subscription table, forgets every slot.
    void Clear();

    uint32_t ListenerCount() const { return listenerCount_; }
    BusListener* ListenerAt(int index) const;
    bool IsEnabled(int index) const;
    uint32_t PendingCount() const { return writeQueue_->count; }

private:
    struct Slot {
        BusListener* listener;
        float reserved[4];
        bool enabled;
    };
    struct Subscription {
        int32_t id;
        std::vector<int32_t> listeners;
    };
    struct Queue {
        uint32_t count;
        BusMessage messages[kQueueSize];
    };
    bool ValidSlot(int index) const;
    int FindSubscription(int32_t id) const;

    uint32_t listenerCount_ = 0;
    Slot slots_[kMaxListeners] = {};
    std::vector<Subscription> subscriptions_;
    Queue queueA_ = {};
    Queue queueB_ = {};
    Queue* writeQueue_;
    Queue* readQueue_;
};

// Creates the kernel's bus and its lock, clears the pause and quit flags, and
// adds the kernel's quit listener subscribed to 101.
MessageBus* CreateMessageBus();
void DestroyMessageBus();
// The kernel's bus, or null outside CreateMessageBus / DestroyMessageBus.
MessageBus* GetMessageBus();
// The bus lock (serialises the pause transitions).
std::mutex& BusLock();

}  // namespace vk2
