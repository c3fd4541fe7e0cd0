/*
 * Keeps the event as a flag under a mutex, so a Set made before anyone waits is remembered, and
 * several Sets before one wait count as one.
 */
#include "platform/threads/auto_event.h"

#include <chrono>

namespace vk2::plat {

void AutoResetEvent::Set()
{
    {
        std::lock_guard<std::mutex> guard(lock_);
        set_ = true;
    }
    wake_.notify_one();
}

void AutoResetEvent::Reset()
{
    std::lock_guard<std::mutex> guard(lock_);
    set_ = false;
}

bool AutoResetEvent::Wait(uint32_t milliseconds)
{
    std::unique_lock<std::mutex> guard(lock_);
    // The predicate absorbs spurious wake-ups, and a time of 0 just tests the flag.
    if (!wake_.wait_for(guard, std::chrono::milliseconds(milliseconds), [this] { return set_; }))
        return false;
    set_ = false;
    return true;
}

}  // namespace vk2::plat
