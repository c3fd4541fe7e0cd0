#pragma once
// An automatic-reset event: a wait that finds it set clears it again, so
// each Set releases one wait. Waits have a time-out.
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace vk2::plat {

class AutoResetEvent {
public:
    explicit AutoResetEvent(bool initiallySet = false) : set_(initiallySet) {}
    AutoResetEvent(const AutoResetEvent&) = delete;
    AutoResetEvent& operator=(const AutoResetEvent&) = delete;

    void Set();
    void Reset();
    // True (and the event cleared) when it was set within the time.
    bool Wait(uint32_t milliseconds);

private:
    std::mutex lock_;
    std::condition_variable wake_;
    bool set_;
};

}  // namespace vk2::plat
