// Fuzzes the LAN locator's datagram parsing: queries, replies to its own
// last query and stray bytes, back to back.
#include <cstdint>
#include <cstring>

#include "net/net_lan_locator.h"

using namespace vk2::net;

namespace {
float FixedTime() { return 2.0f; }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 6176)
        return 0;
    NetLANLocator locator;
    locator.clock = FixedTime;
    // Replies whose time field reads 1.0 count for this locator.
    locator.lastQueryTime = 1.0f;
    NetAddress from{0x0100007Fu, 4000};
    locator.HandleDatagram(data, int(size), from);
    if (locator.replies.size() > size_t(kLanMaxReplies))
        __builtin_trap();
    for (const LANReplyEntry& e : locator.replies) {
        char text[kLanTextSize];
        LanReadText(e.reply + lan::kServerName, text);
        if (std::strlen(text) > 55)
            __builtin_trap();
    }
    return 0;
}
