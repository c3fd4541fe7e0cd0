#pragma once
// A pair of events behind one mutex and condition variable: `signal` resets
// itself when a wait returns because of it, `done` stays set until reset.
// A waiter can wait for either.
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace vk2::plat {

class EventPair {
public:
    enum Which : uint32_t { kNone = 0, kSignal = 1, kDone = 2 };

    EventPair() = default;
    EventPair(const EventPair&) = delete;
    EventPair& operator=(const EventPair&) = delete;

    // Both events not set. Operations on a pair that was never created (or
    // was destroyed) do nothing, and waits return at once.
    void Create();
    void Destroy();
    bool IsCreated() const;

    void SetSignal();
    void SetDone();
    void ResetDone();
    bool IsDone() const;

    // Waits until either event is set, with no time-out. Returns kSignal
    // (and resets it) when the signal was set, else kDone; kNone when the
    // pair does not exist.
    Which WaitEither();
    // Threads blocked in WaitEither now.
    int WaiterCount() const;

private:
    mutable std::mutex lock_;
    std::condition_variable wake_;
    bool created_ = false;
    bool signal_ = false;
    bool done_ = false;
    int waiters_ = 0;
};

}  // namespace vk2::plat
