/*
 * Keeps one connection's queues, sequence numbers and timers. Send turns a packet into one or more
 * commands, and QueueOutgoingCommand numbers them and puts them on the reliable or unreliable
 * outgoing queue. Reliable commands wait in the sent queue until RemoveSentReliableCommand takes
 * them out, or CheckTimeouts moves them back to be sent again. In the other direction
 * QueueIncomingCommand sorts arrivals into per-channel queues, from which Receive delivers. Each
 * queued command with a packet holds one reference to it, and incomingQueuedBytes follows the
 * lengths of the incoming ones.
 */
#include "net/net_peer.h"

#include <algorithm>
#include <cstring>

#include "core/console/cvar_table.h"
#include "net/net_host.h"
#include "net/net_security.h"

namespace vk2::net {

namespace {

// Distance of a 16-bit sequence number ahead of a base.
uint16_t Ahead(uint16_t number, uint16_t base)
{
    // The cast wraps the difference at 16 bits: 3 is 5 ahead of 0xFFFE.
    return uint16_t(number - base);
}

}  // namespace

// On false no reference has been taken and the packet is still the caller's to release. On true
// the queued commands hold it, one reference each, so a packet in three fragments has three.
bool NetPeer::Send(uint8_t channelId, NetPacket* packet)
{
    if (state != NetPeerState::Connected || channelId >= channelCount || !packet)
        return false;
    NetChannel& channel = channels[channelId];
    // The subtraction is unsigned, so mtu has to be larger than the overhead.
    uint32_t fragmentSize = uint32_t(mtu) - kNetFragmentOverhead;
    uint32_t length = packet->length;
    if (length > fragmentSize) {
        // Rounds up: 3000 bytes in fragments of 1400 make (3000 + 1399) / 1400 = 3, sent as 1400,
        // 1400 and 200.
        uint32_t count = (length + fragmentSize - 1) / fragmentSize;
        if (count > kNetMaxFragments)
            return false;
        // A packet can only be put together from all its fragments, so a fragmented one is made
        // reliable whatever the caller asked for.
        packet->flags = uint8_t((packet->flags | kNetPacketReliable) & ~kNetPacketUnsequenced);
        // The number the first fragment is about to get. Queueing raises the channel's counter by
        // one per fragment, so they take start, start + 1 and so on, and nothing else may be
        // queued on the channel in between.
        uint16_t start = uint16_t(channel.outgoingReliableSequenceNumber + 1);
        for (uint32_t i = 0, offset = 0; offset < length; ++i, offset += fragmentSize) {
            uint16_t piece = uint16_t(length - offset < fragmentSize ? length - offset : fragmentSize);
            uint8_t command[kNetMaxCommandSize] = {};
            command[0] = kCmdSendFragment | kNetCommandAcknowledge;
            command[1] = channelId;
            PutBe16(command + 4, piece);
            PutBe32(command + 6, count);
            PutBe32(command + 10, i);
            PutBe32(command + 14, length);
            PutBe32(command + 18, offset);
            PutBe16(command + 22, start);
            // The fragments share the packet's data: each command records only its offset and
            // length, so the bytes must not change while any of them is queued.
            QueueOutgoingCommand(command, packet, offset, piece);
        }
        return true;
    }
    uint8_t command[kNetMaxCommandSize] = {};
    command[1] = channelId;
    PutBe16(command + 4, uint16_t(length));
    if (packet->flags & kNetPacketReliable)
        command[0] = kCmdSendReliable | kNetCommandAcknowledge;
    else if (packet->flags & kNetPacketUnsequenced)
        command[0] = kCmdSendUnsequenced | kNetCommandUnsequenced;
    else
        command[0] = kCmdSendUnreliable;
    QueueOutgoingCommand(command, packet, 0, uint16_t(length));
    return true;
}

// Copies the command, gives it its sequence numbers and queues it. The caller fills in the flags,
// channel and payload fields; bytes 2 and 3, and 6 and 7 for single unreliable and unsequenced
// sends, are written here.
void NetPeer::QueueOutgoingCommand(const uint8_t* command, NetPacket* packet, uint32_t offset, uint16_t length)
{
    NetOutgoingCommand record;
    std::memcpy(record.bytes, command, kNetMaxCommandSize);
    uint8_t number = record.Number();
    uint8_t channelId = record.Channel();
    outgoingDataTotal += kNetCommandSizes[number] + length;
    // The control channel has no entry in channels and counts on the peer itself, whether or not
    // the command asks for an acknowledgement.
    if (channelId == kNetControlChannel) {
        ++outgoingReliableSequenceNumber;
        record.reliableSequenceNumber = outgoingReliableSequenceNumber;
    } else {
        NetChannel& channel = channels[channelId];
        if (command[0] & kNetCommandAcknowledge) {
            ++channel.outgoingReliableSequenceNumber;
            record.reliableSequenceNumber = channel.outgoingReliableSequenceNumber;
        } else if (command[0] & kNetCommandUnsequenced) {
            ++outgoingUnsequencedGroup;
            if (number == kCmdSendUnsequenced)
                PutBe16(record.bytes + 6, outgoingUnsequencedGroup);
        } else {
            // An unreliable command also carries the channel's current reliable number without
            // raising it. The receiver uses it to hold the command back until that reliable one
            // has been delivered.
            ++channel.outgoingUnreliableSequenceNumber;
            record.reliableSequenceNumber = channel.outgoingReliableSequenceNumber;
            record.unreliableSequenceNumber = channel.outgoingUnreliableSequenceNumber;
            if (number == kCmdSendUnreliable)
                PutBe16(record.bytes + 6, record.unreliableSequenceNumber);
        }
    }
    PutBe16(record.bytes + 2, record.reliableSequenceNumber);
    record.fragmentOffset = offset;
    record.fragmentLength = length;
    record.packet = packet;
    if (packet)
        packet->AddReference();
    if (command[0] & kNetCommandAcknowledge)
        outgoingReliableCommands.push_back(record);
    else
        outgoingUnreliableCommands.push_back(record);
}

// The length is subtracted before the release, which may free the packet. Clearing the pointer
// makes a second call harmless.
void NetPeer::ReleaseIncoming(NetIncomingCommand& command)
{
    if (command.packet) {
        incomingQueuedBytes -= command.packet->length;
        command.packet->Release();
        command.packet = nullptr;
    }
}

// Puts an arrived command in its place in the channel's queue, or drops it as old, duplicate or
// unknown. The pointer returned stays valid while the command is queued, since list nodes do not
// move; null means dropped.
NetIncomingCommand* NetPeer::QueueIncomingCommand(uint8_t channelId, uint8_t commandNumber, uint16_t reliableNumber,
                                                  uint16_t unreliableNumber, NetPacket* packet,
                                                  uint32_t fragmentCount)
{
    // Taking and releasing a reference frees a packet that nobody holds (count 0) and leaves one
    // with other holders alive.
    auto drop = [&]() -> NetIncomingCommand* {
        if (packet) {
            packet->AddReference();
            packet->Release();
        }
        return nullptr;
    };
    if (channelId >= channelCount)
        return drop();
    NetChannel& channel = channels[channelId];
    uint32_t d = channel.incomingReliableSequenceNumber;
    // Unsequenced commands skip this test, as they are delivered in any order. For the rest the
    // numbers are unwrapped near the 16-bit edge: with d at 0xFFF0, number 5 becomes 0x10005 and
    // counts as new, while with d at 5, number 0xFFF0 is from before the wrap and is dropped.
    if (commandNumber != kCmdSendUnsequenced) {
        uint32_t s = reliableNumber;
        if (s < 0x1000 && d >= 0xF000)
            s += 0x10000;
        else if (s >= 0xF000 && d < 0x1000)
            return drop();
        // Equal numbers pass, because an unreliable command sent after the last delivered reliable
        // one carries that same number. The reliable branch below rejects them itself.
        if (s < d)
            return drop();
    }
    NetIncomingCommand record;
    record.reliableSequenceNumber = reliableNumber;
    record.command = commandNumber;
    record.fragmentCount = fragmentCount;
    record.fragmentsRemaining = fragmentCount;
    record.receivedTime = host ? host->serviceTime : 0;
    record.packet = packet;
    std::list<NetIncomingCommand>* queue = nullptr;
    std::list<NetIncomingCommand>::iterator position;
    if (commandNumber == kCmdSendReliable || commandNumber == kCmdSendFragment) {
        if (reliableNumber == d)
            return drop();
        // Ordered by distance ahead of the last delivered number.
        uint16_t ahead = Ahead(reliableNumber, uint16_t(d));
        queue = &channel.incomingReliableCommands;
        position = queue->end();
        // The search runs from the back, where commands arriving in order belong. With 10
        // delivered and 11 and 14 queued, 12 stops at 11 and goes in before 14; a second 14 is
        // dropped.
        while (position != queue->begin()) {
            auto previous = std::prev(position);
            uint16_t queued = Ahead(previous->reliableSequenceNumber, uint16_t(d));
            if (queued == ahead)
                return drop();
            if (queued < ahead)
                break;
            position = previous;
        }
    } else if (commandNumber == kCmdSendUnreliable) {
        uint32_t g = channel.incomingUnreliableSequenceNumber;
        uint32_t u = unreliableNumber;
        if (u < 0x1000 && g >= 0xF000)
            u += 0x10000;
        else if (u >= 0xF000 && g < 0x1000)
            return drop();
        // Anything at or below the last delivered unreliable number is dropped, so a late command
        // is lost rather than delivered out of order.
        if (u <= g)
            return drop();
        record.unreliableSequenceNumber = unreliableNumber;
        uint16_t ahead = Ahead(unreliableNumber, uint16_t(g));
        queue = &channel.incomingUnreliableCommands;
        position = queue->end();
        while (position != queue->begin()) {
            auto previous = std::prev(position);
            // Unsequenced commands share this queue but have no number to compare, so the search
            // steps over them.
            if (previous->command != kCmdSendUnreliable) {
                position = previous;
                continue;
            }
            uint16_t queued = Ahead(previous->unreliableSequenceNumber, uint16_t(g));
            if (queued == ahead)
                return drop();
            if (queued < ahead)
                break;
            position = previous;
        }
    } else if (commandNumber == kCmdSendUnsequenced) {
        queue = &channel.incomingUnreliableCommands;
        position = queue->end();
    } else {
        return drop();
    }
    // The amount added here is subtracted again on delivery or release, so a packet's length must
    // stay the same while it is queued.
    if (packet) {
        packet->AddReference();
        incomingQueuedBytes += packet->length;
    }
    return &*queue->insert(position, record);
}

// Tops the real round trip up to twice the set lag: with a lag of 50 and a round trip of 30, a
// command is held for 100 - 30 = 70 after its arrival. The early return for a round trip of 2 *
// lag or more also keeps the unsigned subtraction from wrapping.
bool NetPeer::HeldByFakeLag(uint32_t receivedTime) const
{
    uint32_t lag = uint32_t(cvars::net_fakeLag.GetInt());
    if (lag == 0 || roundTripTime >= 2 * lag || !host)
        return false;
    return NetTimeDifference(host->serviceTime, receivedTime) < 2 * lag - roundTripTime;
}

// Gives the channel's next packet that is due, looking at the unreliable queue first, or null when
// none is. The queue's reference passes to the caller, who has to release the packet.
NetPacket* NetPeer::Receive(uint8_t channelId)
{
    if (channelId >= channelCount)
        return nullptr;
    NetChannel& channel = channels[channelId];
    if (!channel.incomingUnreliableCommands.empty()) {
        NetIncomingCommand& front = channel.incomingUnreliableCommands.front();
        // Only the front is tested, and while it is held the whole channel waits, reliable
        // commands included, which keeps the order of delivery.
        if (HeldByFakeLag(front.receivedTime))
            return nullptr;
        if (front.command == kCmdSendUnsequenced) {
            NetPacket* packet = front.packet;
            incomingQueuedBytes -= packet ? packet->length : 0;
            channel.incomingUnreliableCommands.pop_front();
            return packet;
        }
        // The signed 16-bit difference stays right across the wrap: 2 against 0xFFFF gives 3. Zero
        // means the reliable command it was sent after is the last one delivered; above zero that
        // one is still to come and the command stays queued.
        int16_t behind = int16_t(front.reliableSequenceNumber - channel.incomingReliableSequenceNumber);
        if (behind == 0) {
            channel.incomingUnreliableSequenceNumber = front.unreliableSequenceNumber;
            NetPacket* packet = front.packet;
            incomingQueuedBytes -= packet ? packet->length : 0;
            channel.incomingUnreliableCommands.pop_front();
            return packet;
        }
        // A later reliable command has already been delivered, so this one is stale. It is dropped
        // and the reliable queue gets its turn in the same call.
        if (behind < 0) {
            ReleaseIncoming(front);
            channel.incomingUnreliableCommands.pop_front();
        }
    }
    if (!channel.incomingReliableCommands.empty()) {
        NetIncomingCommand& front = channel.incomingReliableCommands.front();
        if (HeldByFakeLag(front.receivedTime))
            return nullptr;
        // Reliable delivery has no gaps: an incomplete packet or a missing number blocks
        // everything behind it until it arrives.
        if (front.fragmentsRemaining > 0 ||
            front.reliableSequenceNumber != uint16_t(channel.incomingReliableSequenceNumber + 1))
            return nullptr;
        channel.incomingReliableSequenceNumber = front.reliableSequenceNumber;
        // A fragmented packet sits in the queue under its first number but uses up one per
        // fragment: start 11 with 3 fragments moves the channel to 13, so 14 is expected next.
        if (front.fragmentCount > 0)
            channel.incomingReliableSequenceNumber =
                uint16_t(channel.incomingReliableSequenceNumber + front.fragmentCount - 1);
        NetPacket* packet = front.packet;
        incomingQueuedBytes -= packet ? packet->length : 0;
        channel.incomingReliableCommands.pop_front();
        return packet;
    }
    return nullptr;
}

// Empties every queue and drops the references they held. Sequence numbers are left alone, so a
// command queued afterwards, as in Disconnect, carries on the peer's numbering.
void NetPeer::ResetQueues()
{
    acknowledgements.clear();
    for (auto* queue : {&sentReliableCommands, &sentUnreliableCommands, &outgoingReliableCommands,
                        &outgoingUnreliableCommands}) {
        for (auto& command : *queue) {
            if (command.packet)
                command.packet->Release();
        }
        queue->clear();
    }
    for (auto& channel : channels) {
        for (auto* queue : {&channel.incomingReliableCommands, &channel.incomingUnreliableCommands}) {
            for (auto& command : *queue)
                ReleaseIncoming(command);
            queue->clear();
        }
    }
    incomingQueuedBytes = 0;
}

void NetPeer::Reset()
{
    // The queues go first, while their commands still hold the references that have to be given
    // back.
    ResetQueues();
    NetHost* owner = host;
    uint32_t keepUserData = userData;
    uint8_t keepId = incomingPeerId;
    uint32_t keepChannels = channelCount;
    // Back to the reset values of every field, keeping the slot's identity.
    outgoingPeerId = kNetNoPeerId;
    sessionId = 0;
    address = NetAddress{};
    state = NetPeerState::Disconnected;
    incomingBandwidth = outgoingBandwidth = 0;
    incomingBandwidthThrottleEpoch = outgoingBandwidthThrottleEpoch = 0;
    bytesReceivedThisSecond = bytesSentThisSecond = 0;
    incomingDataTotal = outgoingDataTotal = 0;
    totalBytesReceived = totalBytesSent = 0;
    lastSendTime = lastReceiveTime = nextTimeout = earliestTimeout = 0;
    lastAcceptedTime = 0;
    lastPingTime = 0;
    commandsSent = commandsLost = dataCommandsReceived = 0;
    packetsSent = packetsLost = packetLossEpoch = packetLoss = packetLossVariance = 0;
    packetThrottle = packetThrottleLimit = kNetThrottleScale;
    packetThrottleCounter = packetThrottleEpoch = 0;
    packetThrottleAcceleration = kNetThrottleAcceleration;
    packetThrottleDeceleration = kNetThrottleDeceleration;
    packetThrottleInterval = kNetThrottleInterval;
    lastRoundTripTime = lowestRoundTripTime = kNetInitialRtt;
    lastRoundTripTimeVariance = highestRoundTripTimeVariance = 0;
    roundTripTime = kNetInitialRtt;
    roundTripTimeVariance = 0;
    // The mtu comes from the host again, so a value set for the previous connection does not carry
    // over.
    mtu = owner ? owner->mtu : kNetDefaultMtu;
    windowSize = kNetWindowMax;
    reliableDataInTransit = 0;
    outgoingReliableSequenceNumber = 0;
    incomingUnsequencedGroup = outgoingUnsequencedGroup = 0;
    std::memset(unsequencedWindow, 0, sizeof unsequencedWindow);
    eventData = 0;
    bytesReceivedLastSecond = bytesSentLastSecond = 0;
    receiveSecondStart = sendSecondStart = 0;
    lowestRoundTripTimeEver = 0xFFFFFFFFu;
    clockOffset = 0;
    std::memset(challengeRandom, 0, sizeof challengeRandom);
    std::memset(sessionKey, 0, sizeof sessionKey);
    keyActive = false;
    for (auto& channel : channels) {
        // Receive waits for the last delivered number plus one, so the first reliable command on
        // each channel has to be number 1 again.
        channel.outgoingReliableSequenceNumber = channel.outgoingUnreliableSequenceNumber = 0;
        channel.incomingReliableSequenceNumber = channel.incomingUnreliableSequenceNumber = 0;
    }
    host = owner;
    userData = keepUserData;
    incomingPeerId = keepId;
    channelCount = keepChannels;
}

// Drops whatever is still queued and tells the other side. A connected peer sends a reliable
// command and stays in Disconnecting; any other open state sends one without acknowledgement and
// is reset on the spot. Calls in a closed or closing state do nothing, so the data of the first
// call stands.
void NetPeer::Disconnect(uint32_t data)
{
    if (state == NetPeerState::Disconnected || state == NetPeerState::Disconnecting ||
        state == NetPeerState::Zombie)
        return;
    eventData = data;
    // Has to come before the disconnect command is queued, which it would otherwise throw away.
    ResetQueues();
    bool connected = state == NetPeerState::Connected;
    uint8_t command[kNetMaxCommandSize] = {};
    command[0] = kCmdDisconnect | (connected ? kNetCommandAcknowledge : kNetCommandUnsequenced);
    command[1] = kNetControlChannel;
    PutBe32(command + 4, data);
    QueueOutgoingCommand(command, nullptr, 0, 0);
    if (connected) {
        state = NetPeerState::Disconnecting;
        return;
    }
    // Reset empties the queues, so the command has to go out before it.
    if (host)
        host->Flush();
    Reset();
}

void NetPeer::QueueAcknowledgement(uint8_t commandByte, uint8_t channelId, uint16_t reliableNumber,
                                   uint32_t sentTime)
{
    NetAcknowledgement ack;
    ack.sentTime = sentTime;
    ack.queuedTime = host ? host->serviceTime : 0;
    ack.command = commandByte;
    ack.channel = channelId;
    ack.reliableSequenceNumber = reliableNumber;
    acknowledgements.push_back(ack);
    // Acknowledgements count as outgoing traffic from the moment they are queued, as commands do
    // in QueueOutgoingCommand.
    outgoingDataTotal += kNetCommandSizes[kCmdAcknowledge];
}

// Takes an acknowledged command out of the sent queue and returns its command number, or 0 when no
// sent command matches.
uint8_t NetPeer::RemoveSentReliableCommand(uint16_t reliableNumber, uint8_t channelId)
{
    for (auto it = sentReliableCommands.begin(); it != sentReliableCommands.end(); ++it) {
        // Each channel counts for itself, so the same number can be in flight on several channels
        // and both values have to match.
        if (it->reliableSequenceNumber != reliableNumber || it->Channel() != channelId)
            continue;
        // Read before the erase, which destroys the record.
        uint8_t number = it->Number();
        if (it->packet) {
            reliableDataInTransit -= it->fragmentLength;
            it->packet->Release();
        }
        sentReliableCommands.erase(it);
        // The next timeout stays where it was: at worst early, and the next
        // check then finds nothing due and sets it afresh.
        return number;
    }
    return 0;
}

// Finds the earliest expiry among the sent commands. They all have to be looked at, as each has
// its own timeout: one sent at 1000 with 200 expires after one sent at 1050 with 100. With nothing
// sent, nextTimeout keeps its old value.
void NetPeer::UpdateNextTimeout()
{
    bool first = true;
    for (const auto& command : sentReliableCommands) {
        uint32_t expiry = command.sentTime + command.roundTripTimeout;
        // The first command replaces the old value unconditionally; otherwise an expiry already
        // past would win over all the current ones.
        if (first || NetTimeLess(expiry, nextTimeout))
            nextTimeout = expiry;
        first = false;
    }
}

// Moves the throttle by comparing a round trip with the last recorded one, and returns 1 when
// raised, -1 when lowered and 0 otherwise. With 100 recorded and a variance of 10, 90 raises it,
// 120 leaves it and 121 lowers it.
int NetPeer::Throttle(uint32_t rtt)
{
    // With a variance as large as the round trip itself the comparison says nothing, so the
    // throttle goes straight to its limit.
    if (lastRoundTripTime <= lastRoundTripTimeVariance) {
        packetThrottle = packetThrottleLimit;
        return 0;
    }
    if (rtt < lastRoundTripTime) {
        packetThrottle += packetThrottleAcceleration;
        if (packetThrottle > packetThrottleLimit)
            packetThrottle = packetThrottleLimit;
        return 1;
    }
    // Computed in 64 bits so that large values cannot wrap and pass for a small threshold.
    if (uint64_t(rtt) > uint64_t(lastRoundTripTime) + 2 * uint64_t(lastRoundTripTimeVariance)) {
        packetThrottle = packetThrottle > packetThrottleDeceleration ? packetThrottle - packetThrottleDeceleration : 0;
        return -1;
    }
    return 0;
}

// Queues overdue reliable commands to be sent again, or gives the peer up and returns true. The
// host must be set, as its time is read without a check.
bool NetPeer::CheckTimeouts(NetEventList& events)
{
    uint32_t now = host->serviceTime;
    // Lost commands go back to the front of the outgoing queue in the order
    // they were sent.
    auto insertAt = outgoingReliableCommands.begin();
    for (auto it = sentReliableCommands.begin(); it != sentReliableCommands.end();) {
        // Fetched in advance, because after the splice the iterator walks the outgoing queue
        // instead.
        auto next = std::next(it);
        NetOutgoingCommand& command = *it;
        if (NetTimeDifference(now, command.sentTime) < command.roundTripTimeout) {
            it = next;
            continue;
        }
        // Holds the send time of the oldest command found overdue, with 0 for none. A later
        // accepted time replaces it, so the wait below counts from the last sign of life and not
        // from the first loss.
        if (earliestTimeout == 0 || NetTimeLess(command.sentTime, earliestTimeout))
            earliestTimeout = command.sentTime;
        if (lastAcceptedTime != 0 && NetTimeLess(earliestTimeout, lastAcceptedTime))
            earliestTimeout = lastAcceptedTime;
        if (earliestTimeout != 0) {
            uint32_t waited = NetTimeDifference(now, earliestTimeout);
            // Two ways to give up: the wait has reached the maximum, or it has reached the minimum
            // and this command's timeout has already grown to its limit.
            if (waited >= kNetTimeoutMaximum ||
                (command.roundTripTimeout >= command.roundTripTimeoutLimit && waited >= kNetTimeoutMinimum)) {
                host->NotifyDisconnect(*this, events);
                // Leaves at once, without touching the queues again once the host has been told.
                return true;
            }
        }
        // The bytes no longer count as in transit while the command waits to be sent again.
        if (command.packet)
            reliableDataInTransit -= command.fragmentLength;
        ++packetsLost;
        ++commandsLost;
        // Doubling stops at the limit. The limit follows the round-trip
        // estimate down: a command first sent while the estimate still
        // stood at its start value would otherwise wait up to 32 times that
        // between tries on a link that has long shown a short round trip.
        uint64_t estimate =
            (std::max<uint64_t>(1, uint64_t(roundTripTime) + 4 * uint64_t(roundTripTimeVariance))) *
            kNetTimeoutLimitFactor;
        // The limit is only ever lowered here. A round trip of 50 with a variance of 5 gives 70,
        // times 32 is 2240; a timeout of 1500 then becomes 2240 and not 3000.
        if (estimate < command.roundTripTimeoutLimit)
            command.roundTripTimeoutLimit = uint32_t(estimate);
        uint64_t doubled = uint64_t(command.roundTripTimeout) * 2;
        command.roundTripTimeout =
            uint32_t(doubled < command.roundTripTimeoutLimit ? doubled : command.roundTripTimeoutLimit);
        // Moves the node without copying it, so the packet's reference goes along. Inserting
        // before a fixed position keeps the order: lost A and B ahead of a waiting X give A, B, X.
        outgoingReliableCommands.splice(insertAt, sentReliableCommands, it);
        it = next;
    }
    // The overdue commands have left the sent queue, so the next expiry has to be found among
    // those that remain.
    UpdateNextTimeout();
    return false;
}

void NetPeer::FillChallenge()
{
    // Sixteen words of 4 bytes fill the 64 bytes that ComputeChallenge hashes.
    for (int i = 0; i < 16; ++i)
        PutLe32(challengeRandom + 4 * i, NetRandomWord());
}

// Hashes 70 bytes: 4 of host address as stored, 2 of port with the low byte first, and the 64
// random ones. The result stays the same until the address or the random bytes change, so it can
// be computed again for a comparison instead of being kept.
void NetPeer::ComputeChallenge(uint8_t out[16]) const
{
    uint8_t input[6 + 64];
    std::memcpy(input, &address.host, 4);
    PutLe16(input + 4, address.port);
    std::memcpy(input + 6, challengeRandom, 64);
    MD5(input, sizeof input, out);
}

}  // namespace vk2::net
