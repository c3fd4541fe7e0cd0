/*
 * Keeps both events and the pair's existence as flags under one mutex, with one condition variable
 * for waiters on either event. Create must come first, since the setters ignore a pair that does
 * not exist. SetSignal wakes one waiter, which consumes the signal, while SetDone wakes them all
 * and its flag stays.
 */
#include "platform/threads/event_pair.h"

namespace vk2::plat {

void EventPair::Create()
{
    std::lock_guard<std::mutex> guard(lock_);
    created_ = true;
    signal_ = false;
    done_ = false;
}

void EventPair::Destroy()
{
    std::lock_guard<std::mutex> guard(lock_);
    created_ = false;
    signal_ = false;
    done_ = false;
    // Anyone still waiting returns: the pair is gone.
    wake_.notify_all();
}

bool EventPair::IsCreated() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return created_;
}

void EventPair::SetSignal()
{
    std::lock_guard<std::mutex> guard(lock_);
    if (!created_)
        return;
    signal_ = true;
    wake_.notify_one();
}

void EventPair::SetDone()
{
    std::lock_guard<std::mutex> guard(lock_);
    if (!created_)
        return;
    done_ = true;
    wake_.notify_all();
}

void EventPair::ResetDone()
{
    std::lock_guard<std::mutex> guard(lock_);
    done_ = false;
}

bool EventPair::IsDone() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return done_;
}

EventPair::Which EventPair::WaitEither()
{
    std::unique_lock<std::mutex> guard(lock_);
    if (!created_)
        return kNone;
    // Raised under the lock that the wait then releases, so a thread seen by WaiterCount has
    // already entered the wait.
    ++waiters_;
    wake_.wait(guard, [this] { return signal_ || done_ || !created_; });
    --waiters_;
    if (!created_)
        return kNone;
    // Tested before done, so a pending signal is still delivered once after SetDone.
    if (signal_) {
        signal_ = false;
        return kSignal;
    }
    return kDone;
}

int EventPair::WaiterCount() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return waiters_;
}

}  // namespace vk2::plat
