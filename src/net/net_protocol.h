#pragma once
// The transport's wire: header and command layouts, sizes and the byte
// order helpers. Fields are big-endian except the header's session id.
#include <cstdint>

namespace vk2::net {

constexpr uint32_t kNetHeaderSize = 8;
constexpr uint32_t kNetMaxCommands = 32;
constexpr uint32_t kNetMaxBuffers = 65;
constexpr uint32_t kNetBufferSize = 8000;
constexpr uint32_t kNetReservedBytes = 36;  // header and room for the envelope
constexpr uint32_t kNetMaxCommandSize = 84;
constexpr uint8_t kNetControlChannel = 4;
constexpr uint32_t kNetMaxChannels = 3;
constexpr uint32_t kNetMaxPeers = 16;
constexpr uint8_t kNetNoPeerId = 255;
constexpr uint32_t kNetMaxFragments = 65;
constexpr uint16_t kNetMinMtu = 576;
constexpr uint16_t kNetMaxMtu = 8000;
constexpr uint16_t kNetDefaultMtu = 1500;
constexpr uint32_t kNetFragmentOverhead = 60;
// The most packet data a peer's incoming queues hold; data commands beyond
// it are refused until the game takes some.
constexpr uint32_t kNetMaxIncomingQueued = 1024 * 1024;

constexpr uint8_t kNetFlagEnciphered = 0x80;
constexpr uint8_t kNetFlagCompressed = 0x40;
constexpr uint8_t kNetCommandAcknowledge = 0x40;
constexpr uint8_t kNetCommandUnsequenced = 0x80;
constexpr uint8_t kNetCommandMask = 0x3F;

enum NetCommand : uint8_t {
    kCmdNone = 0,
    kCmdAcknowledge = 1,
    kCmdConnect = 2,
    kCmdVerifyConnect = 3,
    kCmdConnectAnswer = 4,
    kCmdDisconnect = 5,
    kCmdPing = 6,
    kCmdSendReliable = 7,
    kCmdSendUnreliable = 8,
    kCmdSendUnsequenced = 9,
    kCmdSendFragment = 10,
    kCmdBandwidthLimit = 11,
    kCmdThrottleConfigure = 12,
    kCmdCount = 13,
};

// Fixed sizes (with the 4-byte command header) by command number.
constexpr uint32_t kNetCommandSizes[kCmdCount] = {0, 10, 32, 84, 68, 8, 4, 6, 8, 8, 24, 12, 16};

// Time constants.
constexpr uint32_t kNetTimeWrap = 86400000;
constexpr uint32_t kNetInitialRtt = 500;
constexpr uint32_t kNetPingInterval = 500;
constexpr uint32_t kNetBandwidthThrottleInterval = 1000;
constexpr uint32_t kNetThrottleScale = 32;
constexpr uint32_t kNetThrottleCounterStep = 7;
constexpr uint32_t kNetThrottleAcceleration = 2;
constexpr uint32_t kNetThrottleDeceleration = 2;
constexpr uint32_t kNetThrottleInterval = 5000;
constexpr uint32_t kNetPacketLossInterval = 10000;
constexpr uint32_t kNetPacketLossScale = 65536;
constexpr uint32_t kNetTimeoutLimitFactor = 32;
constexpr uint32_t kNetTimeoutMaximum = 45000;
constexpr uint32_t kNetTimeoutMinimum = 5000;
constexpr uint32_t kNetWindowMin = 4096;
constexpr uint32_t kNetWindowMax = 32768;
constexpr uint32_t kNetWindowMaxBandwidth = 0x90000;

inline uint16_t GetBe16(const uint8_t* p)
{
    return uint16_t((p[0] << 8) | p[1]);
}
inline uint32_t GetBe32(const uint8_t* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}
inline void PutBe16(uint8_t* p, uint16_t v)
{
    p[0] = uint8_t(v >> 8);
    p[1] = uint8_t(v);
}
inline void PutBe32(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}
inline uint16_t GetLe16(const uint8_t* p)
{
    return uint16_t(p[0] | (p[1] << 8));
}
inline void PutLe16(uint8_t* p, uint16_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
inline uint32_t GetLe32(const uint8_t* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
inline void PutLe32(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

// Transport time arithmetic with the day-long wrap window.
inline bool NetTimeLess(uint32_t a, uint32_t b)
{
    return a - b >= kNetTimeWrap;
}
inline uint32_t NetTimeDifference(uint32_t a, uint32_t b)
{
    return a - b >= kNetTimeWrap ? b - a : a - b;
}

// The window for a bandwidth in bytes per second.
inline uint32_t NetWindowForBandwidth(uint64_t bandwidth)
{
    if (bandwidth >= kNetWindowMaxBandwidth)
        return kNetWindowMax;
    if (bandwidth > 0xFFFF)
        return uint32_t(bandwidth / 65536) * kNetWindowMin;
    return kNetWindowMin;
}

}  // namespace vk2::net
