#pragma once
// A bus listener that records the ids it receives and can run an action on
// each message.
#include <functional>
#include <vector>

#include "core/kernel/message_bus.h"

namespace vk2::kernel_test {

class RecordingListener : public BusListener {
public:
    void OnMessage(const BusMessage& message) override
    {
        ids.push_back(message.id);
        values.push_back(message.a);
        if (action)
            action(message);
    }
    int Count(int32_t id) const
    {
        int n = 0;
        for (int32_t got : ids)
            n += got == id;
        return n;
    }
    std::vector<int32_t> ids;
    std::vector<int32_t> values;
    std::function<void(const BusMessage&)> action;
};

}  // namespace vk2::kernel_test
