#pragma once
// One remote end of the transport: a slot of the host with the connection
// state, channels, command queues and flow-control values.
#include <cstdint>
#include <list>

#include "net/net_packet.h"
#include "net/net_protocol.h"
#include "net/net_socket.h"

namespace vk2::net {

class NetHost;
class NetEventList;

struct NetOutgoingCommand {
    uint16_t reliableSequenceNumber = 0;
    uint16_t unreliableSequenceNumber = 0;
    uint32_t sentTime = 0;
    uint32_t roundTripTimeout = 0;
    uint32_t roundTripTimeoutLimit = 0;
    uint32_t fragmentOffset = 0;
    uint16_t fragmentLength = 0;
    uint8_t bytes[kNetMaxCommandSize] = {};
    NetPacket* packet = nullptr;

    uint8_t Number() const { return bytes[0] & kNetCommandMask; }
    uint8_t Channel() const { return bytes[1]; }
    uint32_t Size() const { return kNetCommandSizes[Number()]; }
};

struct NetIncomingCommand {
    uint16_t reliableSequenceNumber = 0;
    uint16_t unreliableSequenceNumber = 0;
    uint32_t fragmentCount = 0;
    uint32_t fragmentsRemaining = 0;
    uint32_t fragments[3] = {};  // 96 bits
    uint32_t command = 0;        // command number
    uint16_t startSequenceNumber = 0;
    uint32_t receivedTime = 0;
    NetPacket* packet = nullptr;
};

struct NetAcknowledgement {
    uint32_t sentTime = 0;
    uint32_t queuedTime = 0;
    uint8_t command = 0;  // command byte
    uint8_t channel = 0;
    uint16_t reliableSequenceNumber = 0;
};

struct NetChannel {
    uint16_t outgoingReliableSequenceNumber = 0;
    uint16_t outgoingUnreliableSequenceNumber = 0;
    uint16_t incomingReliableSequenceNumber = 0;
    uint16_t incomingUnreliableSequenceNumber = 0;
    std::list<NetIncomingCommand> incomingReliableCommands;
    std::list<NetIncomingCommand> incomingUnreliableCommands;
};

enum class NetPeerState : uint32_t {
    Disconnected = 0,
    Connecting = 1,
    AcknowledgingConnect = 2,
    ConnectionPending = 3,
    Connected = 4,
    Disconnecting = 5,
    AcknowledgingDisconnect = 6,
    Zombie = 7,
};

class NetPeer {
public:
    NetHost* host = nullptr;
    uint32_t userData = 0;
    uint8_t incomingPeerId = 0;
    uint32_t channelCount = 0;
    NetChannel channels[kNetMaxChannels];
    uint8_t outgoingPeerId = kNetNoPeerId;
    uint16_t sessionId = 0;
    NetAddress address;
    NetPeerState state = NetPeerState::Disconnected;
    uint32_t incomingBandwidth = 0, outgoingBandwidth = 0;
    uint32_t incomingBandwidthThrottleEpoch = 0, outgoingBandwidthThrottleEpoch = 0;
    uint32_t bytesReceivedThisSecond = 0, bytesSentThisSecond = 0;
    uint32_t incomingDataTotal = 0, outgoingDataTotal = 0;
    uint32_t totalBytesReceived = 0, totalBytesSent = 0;
    uint32_t lastSendTime = 0, lastReceiveTime = 0, nextTimeout = 0, earliestTimeout = 0;
    uint32_t commandsSent = 0, commandsLost = 0, dataCommandsReceived = 0;
    uint32_t packetsSent = 0, packetsLost = 0, packetLossEpoch = 0, packetLoss = 0, packetLossVariance = 0;
    uint32_t packetThrottle = kNetThrottleScale, packetThrottleLimit = kNetThrottleScale;
    uint32_t packetThrottleCounter = 0, packetThrottleEpoch = 0;
    uint32_t packetThrottleAcceleration = kNetThrottleAcceleration;
    uint32_t packetThrottleDeceleration = kNetThrottleDeceleration;
    uint32_t packetThrottleInterval = kNetThrottleInterval;
    uint32_t lastRoundTripTime = kNetInitialRtt, lowestRoundTripTime = kNetInitialRtt;
    uint32_t lastRoundTripTimeVariance = 0, highestRoundTripTimeVariance = 0;
    uint32_t roundTripTime = kNetInitialRtt, roundTripTimeVariance = 0;
    uint16_t mtu = kNetDefaultMtu;
    uint16_t windowSize = kNetWindowMax;
    uint32_t reliableDataInTransit = 0;
    uint16_t outgoingReliableSequenceNumber = 0;  // of the control channel
    std::list<NetAcknowledgement> acknowledgements;
    std::list<NetOutgoingCommand> sentReliableCommands;
    std::list<NetOutgoingCommand> sentUnreliableCommands;
    std::list<NetOutgoingCommand> outgoingReliableCommands;
    std::list<NetOutgoingCommand> outgoingUnreliableCommands;
    uint16_t incomingUnsequencedGroup = 0;
    uint16_t outgoingUnsequencedGroup = 0;
    uint32_t unsequencedWindow[4] = {};
    uint32_t eventData = 0;
    uint32_t bytesReceivedLastSecond = 0, bytesSentLastSecond = 0;
    uint32_t receiveSecondStart = 0, sendSecondStart = 0;
    uint32_t lowestRoundTripTimeEver = 0xFFFFFFFFu;
    int32_t clockOffset = 0;
    uint8_t challengeRandom[64] = {};
    uint32_t sessionKey[8] = {};
    bool keyActive = false;
    // When the last datagram of the peer was accepted: the timeouts count
    // the silence from there, not from an older unacknowledged send.
    uint32_t lastAcceptedTime = 0;
    // When the last ping was queued.
    uint32_t lastPingTime = 0;
    // Packet bytes held by the incoming queues.
    uint32_t incomingQueuedBytes = 0;

    // Queues the packet on a channel; false when not connected, no such
    // channel or more than 65 fragments would be needed.
    bool Send(uint8_t channelId, NetPacket* packet);
    // The next deliverable packet of the channel (the caller owns the
    // reference), or none.
    NetPacket* Receive(uint8_t channelId);
    void Disconnect(uint32_t data);
    void Reset();
    void ResetQueues();
    void QueueOutgoingCommand(const uint8_t* command, NetPacket* packet, uint32_t offset, uint16_t length);
    // Orders a received data command into its channel; none when dropped
    // (the packet is released then).
    NetIncomingCommand* QueueIncomingCommand(uint8_t channelId, uint8_t commandNumber, uint16_t reliableNumber,
                                             uint16_t unreliableNumber, NetPacket* packet,
                                             uint32_t fragmentCount);
    void QueueAcknowledgement(uint8_t commandByte, uint8_t channelId, uint16_t reliableNumber, uint32_t sentTime);
    // The command number of the removed sent command, 0 when none matched.
    uint8_t RemoveSentReliableCommand(uint16_t reliableNumber, uint8_t channelId);
    int Throttle(uint32_t rtt);
    bool CheckTimeouts(NetEventList& events);
    void FillChallenge();
    // The challenge of this peer's address and random.
    void ComputeChallenge(uint8_t out[16]) const;
    // Points the next timeout at the earliest expiry of the sent queue.
    void UpdateNextTimeout();
    // The fake-lag hold of a received entry.
    bool HeldByFakeLag(uint32_t receivedTime) const;

private:
    void ReleaseIncoming(NetIncomingCommand& command);
};

}  // namespace vk2::net
