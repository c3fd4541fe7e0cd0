// The send half of the host: one datagram at a time per peer out of its
// acknowledgements, pings, reliable and unreliable commands.
#include <algorithm>
#include <cstring>

#include "core/console/cvar_table.h"
#include "net/net_host.h"

namespace vk2::net {

// Each acknowledgement takes one command slot and one buffer. When slots, buffers or mtu run out,
// the rest stay queued and m_continueSending asks SendOutgoing for another pass.
void NetHost::SendAcknowledgements(NetPeer& peer)
{
    uint32_t lag = uint32_t(cvars::net_fakeLag.GetInt());
    for (auto it = peer.acknowledgements.begin(); it != peer.acknowledgements.end();) {
        // One free buffer is enough here, while the other two senders test against one less
        // because a command with a packet needs two. The mtu subtraction is unsigned, so
        // m_packetSize must never pass the mtu.
        if (m_commandCount >= kNetMaxCommands || m_bufferCount > kNetMaxBuffers - 1 ||
            uint32_t(peer.mtu) - m_packetSize < kNetCommandSizes[kCmdAcknowledge]) {
            m_continueSending = true;
            break;
        }
        // Simulated lag holds an acknowledgement until it has waited 2 * lag - roundTripTime: with
        // a lag of 100 and a round trip of 60, that is 140 ms. Testing the round trip first keeps
        // the subtraction from wrapping. A held entry stays queued and later ones are still looked
        // at.
        if (lag > 0 && peer.roundTripTime < 2 * lag &&
            NetTimeDifference(serviceTime, it->queuedTime) < 2 * lag - peer.roundTripTime) {
            ++it;
            continue;
        }
        uint8_t* command = m_commands[m_commandCount++];
        std::memset(command, 0, kNetCommandSizes[kCmdAcknowledge]);
        command[0] = kCmdAcknowledge;
        command[1] = it->channel;
        PutBe32(command + 4, it->sentTime);
        PutBe16(command + 8, it->reliableSequenceNumber);
        m_buffers[m_bufferCount++] = NetBuffer{kNetCommandSizes[kCmdAcknowledge], command};
        m_packetSize += kNetCommandSizes[kCmdAcknowledge];
        // The datagram being built still goes out, since SendOutgoing tested the state before this
        // call; its next pass skips the peer.
        if ((it->command & kNetCommandMask) == kCmdDisconnect)
            peer.state = NetPeerState::Zombie;
        it = peer.acknowledgements.erase(it);
    }
}

// Works strictly from the front of the queue and stops at the first command that does not fit, so
// a later, smaller one never overtakes it. Sent commands move to sentReliableCommands and keep
// their packet, whose data the buffers point into without a copy.
void NetHost::SendReliable(NetPeer& peer)
{
    for (auto it = peer.outgoingReliableCommands.begin(); it != peer.outgoingReliableCommands.end();) {
        NetOutgoingCommand& command = *it;
        uint32_t size = command.Size();
        uint32_t left = uint32_t(peer.mtu) - m_packetSize;
        if (m_commandCount >= kNetMaxCommands || m_bufferCount >= kNetMaxBuffers - 1 || left < size) {
            m_continueSending = true;
            break;
        }
        if (command.packet) {
            // A full window ends the loop without asking for another pass, since sending more
            // cannot lower the amount in transit. With a window of 4096 and 3500 in transit, a
            // fragment of 1000 waits.
            if (peer.reliableDataInTransit + command.fragmentLength > peer.windowSize)
                break;
            if (uint16_t(left) < size + command.fragmentLength) {
                m_continueSending = true;
                break;
            }
        }
        // Zero means no timeout has been set yet; a command that already has one keeps it. A round
        // trip of 100 with a variance of 10 gives 140. The lower clamp of 1 keeps a computed
        // timeout from reading as unset, and the upper one lets the limit fit 32 bits.
        if (command.roundTripTimeout == 0) {
            uint64_t timeout = uint64_t(peer.roundTripTime) + 4 * uint64_t(peer.roundTripTimeVariance);
            timeout = std::min<uint64_t>(std::max<uint64_t>(timeout, 1), 0xFFFFFFFFu / kNetTimeoutLimitFactor);
            command.roundTripTimeout = uint32_t(timeout);
            command.roundTripTimeoutLimit = uint32_t(timeout * kNetTimeoutLimitFactor);
        }
        uint32_t expiry = serviceTime + command.roundTripTimeout;
        // nextTimeout holds the earliest expiry of the sent commands, so SendOutgoing compares one
        // value per peer. With nothing in the sent list the old value is stale and is overwritten
        // even if it is earlier.
        if (peer.sentReliableCommands.empty() || NetTimeLess(expiry, peer.nextTimeout))
            peer.nextTimeout = expiry;
        command.sentTime = serviceTime;
        uint8_t* slot = m_commands[m_commandCount++];
        std::memcpy(slot, command.bytes, size);
        m_buffers[m_bufferCount++] = NetBuffer{size, slot};
        m_packetSize += size;
        if (command.packet) {
            m_buffers[m_bufferCount++] =
                NetBuffer{command.fragmentLength, command.packet->data + command.fragmentOffset};
            m_packetSize += command.fragmentLength;
            peer.reliableDataInTransit += command.fragmentLength;
        }
        // Counts reliable commands, not datagrams; UpdatePacketLoss divides by it.
        ++peer.packetsSent;
        ++peer.commandsSent;
        // The successor must be taken before the splice: afterwards the iterator belongs to the
        // sent list, and stepping it would walk that list instead.
        auto next = std::next(it);
        peer.sentReliableCommands.splice(peer.sentReliableCommands.end(), peer.outgoingReliableCommands, it);
        it = next;
    }
}

// Unlike reliable data, a packet goes out whole or waits. A sent command with a packet is parked
// in sentUnreliableCommands until SendOutgoing has handed the datagram to the link; one without is
// erased at once, its bytes being already in the slot.
void NetHost::SendUnreliable(NetPeer& peer)
{
    for (auto it = peer.outgoingUnreliableCommands.begin(); it != peer.outgoingUnreliableCommands.end();) {
        NetOutgoingCommand& command = *it;
        uint32_t size = command.Size();
        uint32_t left = uint32_t(peer.mtu) - m_packetSize;
        uint32_t need = size + (command.packet ? command.packet->length : 0);
        if (m_commandCount >= kNetMaxCommands || m_bufferCount >= kNetMaxBuffers - 1 || left < need) {
            m_continueSending = true;
            break;
        }
        auto next = std::next(it);
        if (command.packet) {
            // The counter cycles through the scale, and a packet is dropped when the counter is
            // above the throttle. As an illustration, a step of 7, a scale of 32 and a throttle of
            // 14 pass counters 7 and 14, drop 21 and 28, then pass 3. The space test comes first,
            // so a packet that must wait does not advance the counter.
            peer.packetThrottleCounter = (peer.packetThrottleCounter + kNetThrottleCounterStep) % kNetThrottleScale;
            if (peer.packetThrottle < peer.packetThrottleCounter) {
                command.packet->Release();
                peer.outgoingUnreliableCommands.erase(it);
                it = next;
                continue;
            }
        }
        uint8_t* slot = m_commands[m_commandCount++];
        std::memcpy(slot, command.bytes, size);
        m_buffers[m_bufferCount++] = NetBuffer{size, slot};
        m_packetSize += size;
        ++peer.commandsSent;
        if (command.packet) {
            m_buffers[m_bufferCount++] = NetBuffer{command.packet->length, command.packet->data};
            m_packetSize += command.packet->length;
            peer.sentUnreliableCommands.splice(peer.sentUnreliableCommands.end(), peer.outgoingUnreliableCommands,
                                               it);
        } else {
            peer.outgoingUnreliableCommands.erase(it);
        }
        it = next;
    }
}

void NetHost::UpdatePacketLoss(NetPeer& peer)
{
    // An epoch of zero means measuring has not begun; the first call only starts the interval.
    if (peer.packetLossEpoch == 0) {
        peer.packetLossEpoch = serviceTime;
        return;
    }
    if (NetTimeDifference(serviceTime, peer.packetLossEpoch) < kNetPacketLossInterval || peer.packetsSent == 0)
        return;
    uint32_t loss = uint32_t(uint64_t(peer.packetsLost) * kNetPacketLossScale / peer.packetsSent);
    // Both are running averages. With a loss of 1600 against an average of 800 and a variance of
    // 400, the variance decays to 300, the average becomes 900, and the variance gains (1600 -
    // 900) / 4 = 175. The two branches keep the unsigned differences from wrapping.
    peer.packetLossVariance -= peer.packetLossVariance / 4;
    if (loss < peer.packetLoss) {
        peer.packetLoss -= (peer.packetLoss - loss) / 8;
        peer.packetLossVariance += (peer.packetLoss - loss) / 4;
    } else {
        peer.packetLoss += (loss - peer.packetLoss) / 8;
        peer.packetLossVariance += (loss - peer.packetLoss) / 4;
    }
    peer.packetsSent = 0;
    peer.packetsLost = 0;
    peer.packetLossEpoch = serviceTime;
}

// Builds and sends at most one datagram per peer in each pass, repeating while some peer ran out
// of room. Returns the bytes sent, -1 when CheckTimeouts returns true, or -2 when a send fails;
// both errors leave the remaining peers unserved.
int NetHost::SendOutgoing(NetEventList& events, bool checkTimeouts)
{
    if (!m_link)
        return 0;
    int total = 0;
    bool gather = cvars::net_gatherByteFreq.GetInt() != 0;
    bool progressed = false;
    do {
        m_continueSending = false;
        progressed = false;
        for (uint32_t i = 0; i < peerCount; ++i) {
            NetPeer& peer = peers[i];
            if (peer.state == NetPeerState::Disconnected || peer.state == NetPeerState::Zombie)
                continue;
            m_commandCount = 0;
            // Buffer 0 is kept for the header, which is filled in once the command count is known.
            m_bufferCount = 1;
            m_packetSize = kNetReservedBytes;
            if (!peer.acknowledgements.empty())
                SendAcknowledgements(peer);
            if (checkTimeouts && !peer.sentReliableCommands.empty() && !NetTimeLess(serviceTime, peer.nextTimeout) &&
                peer.CheckTimeouts(events))
                return -1;
            // A ping on an idle connection; also, at most every ping interval,
            // when no acknowledgement came for that long while commands wait
            // for one: on a lossy link it keeps datagrams flowing both ways,
            // so that a stuck retransmission is not taken for a dead link.
            bool quiet = NetTimeDifference(serviceTime, peer.lastReceiveTime) >= kNetPingInterval;
            bool waiting = !peer.sentReliableCommands.empty() &&
                           NetTimeDifference(serviceTime, peer.lastPingTime) >= kNetPingInterval;
            if (peer.state == NetPeerState::Connected && quiet && (peer.sentReliableCommands.empty() || waiting) &&
                uint32_t(peer.mtu) - m_packetSize >= kNetCommandSizes[kCmdPing]) {
                // Queued ahead of the send calls below, so the ping can leave in this same
                // datagram.
                peer.lastPingTime = serviceTime;
                uint8_t ping[kNetMaxCommandSize] = {};
                ping[0] = kCmdPing | kNetCommandAcknowledge;
                ping[1] = kNetControlChannel;
                peer.QueueOutgoingCommand(ping, nullptr, 0, 0);
            }
            if (!peer.outgoingReliableCommands.empty())
                SendReliable(peer);
            if (!peer.outgoingUnreliableCommands.empty())
                SendUnreliable(peer);
            if (m_commandCount == 0)
                continue;
            UpdatePacketLoss(peer);

            m_header[0] = peer.outgoingPeerId;
            // The mask keeps the count out of the bits where the compressed and enciphered flags
            // are added later. Those additions still reach the wire because buffer 0 points at
            // m_header.
            m_header[1] = uint8_t(m_commandCount & kNetCommandMask);
            PutBe32(m_header + 2, serviceTime);
            PutLe16(m_header + 6, peer.sessionId);
            m_buffers[0] = NetBuffer{kNetHeaderSize, m_header};
            peer.outgoingDataTotal += kNetHeaderSize;
            peer.lastSendTime = serviceTime;

            uint32_t payload = 0;
            for (uint32_t b = 1; b < m_bufferCount; ++b) {
                payload += m_buffers[b].length;
                if (gather) {
                    const auto* bytes = static_cast<const uint8_t*>(m_buffers[b].data);
                    for (uint32_t k = 0; k < m_buffers[b].length; ++k)
                        ++outgoingByteFrequencies[bytes[k]];
                }
            }
            // Added before coding so that compressibleRatio below includes this payload; the coded
            // or sealed length replaces it afterwards.
            totalSent += payload;
            uint32_t bufferCount = m_bufferCount;
            if (!m_encodingTable.IsEmpty() || (peer.state == NetPeerState::Connected && peer.keyActive)) {
                // Gather the payload once; both steps work on one block.
                uint8_t* gathered = m_sealData.get();
                uint32_t at = 0;
                for (uint32_t b = 1; b < m_bufferCount; ++b) {
                    std::memcpy(gathered + at, m_buffers[b].data, m_buffers[b].length);
                    at += m_buffers[b].length;
                }
                const uint8_t* body = gathered;
                uint32_t bodyLength = payload;
                // Compression comes before sealing, because enciphered bytes hardly compress. A
                // payload of 400 coded to 300 gives a ratio of 0.75 and is sent coded; one coded
                // to 420 still enters the average but goes out plain, without the flag.
                if (!m_encodingTable.IsEmpty()) {
                    size_t coded = m_encodingTable.Encode(gathered, payload, m_scratch.get(), kNetBufferSize);
                    NetCompressionStats& stats = sendCompression;
                    if (coded > 0) {
                        stats.lastRatio = float(coded) / float(payload);
                        stats.averageRatio = (stats.averageRatio + stats.lastRatio) / 2;
                        stats.highestRatio = std::max(stats.highestRatio, stats.lastRatio);
                    }
                    if (coded > 0 && coded < payload) {
                        m_header[1] |= kNetFlagCompressed;
                        stats.lowestRatio = std::min(stats.lowestRatio, stats.lastRatio);
                        stats.compressedLength += uint32_t(coded);
                        stats.compressibleLength += payload;
                        stats.compressibleRatio = totalSent ? float(stats.compressibleLength) / float(totalSent) : 0;
                        std::memcpy(gathered, m_scratch.get(), coded);
                        bodyLength = uint32_t(coded);
                    }
                }
                if (peer.state == NetPeerState::Connected && peer.keyActive) {
                    m_header[1] |= kNetFlagEnciphered;
                    bodyLength = NetEnvelopeSeal(peer.sessionKey, gathered, bodyLength, gathered);
                }
                totalSent = totalSent - payload + bodyLength;
                m_buffers[1] = NetBuffer{bodyLength, body};
                bufferCount = 2;
            }
            totalSent += kNetHeaderSize;
            int sent = m_link->Send(peer.address, m_buffers, bufferCount);
            // The buffers pointed into these packets until Send returned, so the references can be
            // dropped only now, and before the error return so that a failed send releases them
            // too.
            for (auto& command : peer.sentUnreliableCommands) {
                if (command.packet)
                    command.packet->Release();
            }
            peer.sentUnreliableCommands.clear();
            if (sent < 0)
                return -2;
            CountTraffic(peer.sendSecondStart, peer.bytesSentThisSecond, peer.bytesSentLastSecond, uint32_t(sent));
            peer.totalBytesSent += uint32_t(sent);
            total += sent;
            progressed = true;
        }
        // A pass that sent nothing would only repeat itself.
    } while (m_continueSending && progressed);
    return total;
}

}  // namespace vk2::net
