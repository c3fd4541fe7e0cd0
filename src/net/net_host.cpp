/*
 * Runs one end of a datagram protocol with numbered, acknowledged commands, keeping a fixed array
 * of peers. Service drives it: it sends what the peers have queued, reads datagrams through
 * HandleIncoming and its command handlers, and lets DispatchIncoming turn queued packets into
 * receive events. Handlers change peer state and queue data, and NotifyConnect and
 * NotifyDisconnect report the ends of a handshake or connection. A connect request takes only an
 * entry in m_pending; a peer slot is used once the challenge is answered. The steps share
 * serviceTime, m_receivedAddress and m_receivedDataLength, so Open or OpenLink must have succeeded
 * first and a datagram is finished before the next is read.
 */
#include "net/net_host.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/console/cvar_table.h"

namespace vk2::net {

// ------------------------------------------------------------ event list

void NetEventList::Add(const NetEvent& event)
{
    // The list holds its own reference to the packet. DispatchIncoming gives up the queue's
    // reference right after adding the event, so without this one the packet could be gone before
    // the caller reads it.
    if (event.packet)
        event.packet->AddReference();
    m_events.push_back(event);
}

void NetEventList::Clear()
{
    // Gives back the references Add took. A packet taken from an event needs a reference of its
    // own if it is to be used after this.
    for (auto& event : m_events) {
        if (event.packet)
            event.packet->Release();
    }
    m_events.clear();
}

// ------------------------------------------------------------------ host

NetHost::NetHost()
    : m_scratch(new uint8_t[kNetBufferSize]),
      m_packetData(new uint8_t[kNetBufferSize]),
      m_sealData(new uint8_t[kNetBufferSize])
{
}

NetHost::~NetHost()
{
    Close();
}

// Binds a UDP socket and opens the host on a link that the host itself owns, where OpenLink uses a
// link that stays the caller's.
bool NetHost::Open(const NetAddress* bindAddress, uint32_t count)
{
    if (count < 1 || count > kNetMaxPeers)
        return false;
    NetSocket socket;
    if (!SocketBind(socket, bindAddress))
        return false;
    // Only the host part is taken from the request; the port stays as the socket reports it.
    NetAddress local = SocketLocalAddress(socket);
    if (bindAddress)
        local.host = bindAddress->host;
    auto link = std::make_unique<UdpLink>(std::move(socket));
    if (!OpenLink(link.get(), count, local))
        return false;
    // Stored only now because OpenLink calls Close, which destroys m_ownedLink: set earlier, the
    // link would be deleted while being opened. If OpenLink fails, the local pointer frees the
    // link and its socket.
    m_ownedLink = std::move(link);
    return true;
}

bool NetHost::OpenLink(NetLink* link, uint32_t count, const NetAddress& localAddress)
{
    // Tested before Close, so bad arguments leave a host that is already open as it was.
    if (!link || count < 1 || count > kNetMaxPeers)
        return false;
    Close();
    m_link = link;
    address = localAddress;
    peerCount = count;
    for (auto& pending : m_pending)
        pending = NetPendingConnect{};
    // All kNetMaxPeers entries are set up, not only the first count. incomingPeerId is the entry's
    // own index: the other side puts it in the first header byte, and HandleIncoming uses that
    // byte as the index into peers.
    for (uint32_t i = 0; i < kNetMaxPeers; ++i) {
        peers[i].host = this;
        peers[i].incomingPeerId = uint8_t(i);
        peers[i].channelCount = 0;
        peers[i].Reset();
    }
    return true;
}

// Takes the first Disconnected entry among the first peerCount, or returns null when all are in
// use. Any other state marks an entry as taken, so the caller passes the state the new peer starts
// in.
NetPeer* NetHost::TakeFreePeer(uint32_t channelCount, NetPeerState state, const NetAddress& address)
{
    for (uint32_t i = 0; i < peerCount; ++i) {
        if (peers[i].state != NetPeerState::Disconnected)
            continue;
        NetPeer* peer = &peers[i];
        // Reset goes first, so that nothing of the slot's former connection mixes with the fields
        // set below.
        peer->Reset();
        peer->channelCount = channelCount;
        peer->state = state;
        peer->address = address;
        return peer;
    }
    return nullptr;
}

// Starts a client connection and returns its peer at once, before the other side has replied. The
// connect event follows only when HandleAcknowledge sees the ConnectAnswer acknowledged; a null
// result means no link, a bad channel count or no free slot.
NetPeer* NetHost::Connect(const NetAddress& remote, uint32_t channelCount)
{
    if (!m_link || channelCount < 1 || channelCount > kNetMaxChannels)
        return nullptr;
    NetPeer* peer = TakeFreePeer(channelCount, NetPeerState::Connecting, remote);
    if (!peer)
        return nullptr;
    // A session id from the system's source that none of our peers uses.
    for (;;) {
        uint16_t id = uint16_t(NetRandomWord());
        bool used = false;
        for (uint32_t i = 0; i < peerCount; ++i) {
            // The new peer is already in state Connecting, so it has to be left out of the
            // comparison by address.
            if (&peers[i] != peer && peers[i].state != NetPeerState::Disconnected && peers[i].sessionId == id)
                used = true;
        }
        if (!used) {
            peer->sessionId = id;
            break;
        }
    }
    peer->mtu = mtu;
    peer->windowSize = kNetWindowMax;
    // These three values and the channel count must come back unchanged in the VerifyConnect;
    // HandleVerifyConnect gives the connection up if one of them differs.
    peer->packetThrottleInterval = kNetThrottleInterval;
    peer->packetThrottleAcceleration = kNetThrottleAcceleration;
    peer->packetThrottleDeceleration = kNetThrottleDeceleration;
    uint8_t command[kNetMaxCommandSize] = {};
    command[0] = kCmdConnect | kNetCommandAcknowledge;
    command[1] = kNetControlChannel;
    // Our own slot index, which the server puts in the first header byte of what it sends us.
    command[4] = peer->incomingPeerId;
    PutBe16(command + 5, peer->mtu);
    PutBe16(command + 7, peer->windowSize);
    command[9] = uint8_t(channelCount);
    PutBe32(command + 10, incomingBandwidth);
    PutBe32(command + 14, outgoingBandwidth);
    PutBe32(command + 18, peer->packetThrottleInterval);
    PutBe32(command + 22, peer->packetThrottleAcceleration);
    PutBe32(command + 26, peer->packetThrottleDeceleration);
    PutBe16(command + 30, peer->sessionId);
    // This is the peer's first command on the control channel, number 1, the number
    // HandleVerifyConnect later looks for to remove it.
    peer->QueueOutgoingCommand(command, nullptr, 0, 0);
    return peer;
}

// Ends everything locally: no disconnect command is built and no event is added, so a caller that
// wants the other side told must disconnect its peers and let that go out first. It also works on
// a host that was not open, as OpenLink and the destructor rely on.
void NetHost::Close()
{
    for (uint32_t i = 0; i < kNetMaxPeers; ++i) {
        if (peers[i].state != NetPeerState::Disconnected)
            peers[i].Reset();
        peers[i].ResetQueues();
        peers[i].channelCount = 0;
    }
    peerCount = 0;
    for (auto& pending : m_pending)
        pending = NetPendingConnect{};
    // With no link, Service returns -1, Flush returns false and Connect returns null.
    m_link = nullptr;
    m_ownedLink.reset();
    // The prefix code tables go with the connection while m_keyPair stays. As OpenLink calls
    // Close, a prefix code has to be installed after opening, but a key pair may be installed
    // before.
    m_decodingTable.Destroy();
    m_encodingTable.Destroy();
}

bool NetHost::InstallTestKeyPair(const uint32_t prime1[4], const uint32_t prime2[4])
{
    // Built in a local first, so a failure leaves the present key pair in use. Once one is
    // present, HandleConnect announces its public half and HandleConnectAnswer takes a session key
    // from each accepted answer.
    NetKeyPair pair;
    if (!MakeKeyPair(prime1, prime2, &pair))
        return false;
    m_keyPair = pair;
    return true;
}

void NetHost::InstallTestPrefixCode(const uint32_t frequencies[256])
{
    // Both tables come from the same counts, as a code built from other counts would not decode
    // what this one encodes. The other side therefore needs the same frequencies. While the
    // decoding table is empty, HandleIncoming drops compressed datagrams.
    m_encodingTable.Build(frequencies);
    m_decodingTable.Build(frequencies);
}

// Writes the 256 incoming counts, a newline and the 256 outgoing counts as text, cut off where out
// is full but always terminated. An entry takes 10 characters, the number padded with spaces to
// eight hex digits, so the whole text needs 2 * (256 * 10 + 255 * 2) + 1 + 1 = 6142 bytes.
void NetHost::DumpByteFrequencies(char* out, size_t size) const
{
    if (!out || size == 0)
        return;
    size_t used = 0;
    out[0] = 0;
    auto append = [&](const char* text) {
        size_t n = std::strlen(text);
        if (used + 1 >= size)
            return;
        // One byte is kept for the terminator. With size 16 and used 12 there is room for 3
        // characters; used then is 15 and later calls return at the test above.
        size_t room = size - 1 - used;
        size_t take = n < room ? n : room;
        std::memcpy(out + used, text, take);
        used += take;
        out[used] = 0;
    };
    char item[16];
    for (const uint32_t* table : {incomingByteFrequencies, outgoingByteFrequencies}) {
        if (table == outgoingByteFrequencies)
            append("\n");
        for (int i = 0; i < 256; ++i) {
            std::snprintf(item, sizeof item, "0x%8x", table[i]);
            if (i > 0)
                append(", ");
            append(item);
        }
    }
}

// Common end of both handshakes: the server gets here from HandleConnectAnswer, the client from
// HandleAcknowledge. The flag makes the next BandwidthThrottle send new limits, because the number
// of connected peers has changed.
void NetHost::NotifyConnect(NetPeer& peer, NetEventList& events)
{
    recalculateBandwidthLimits = true;
    peer.state = NetPeerState::Connected;
    NetEvent event;
    event.type = kNetEventConnect;
    event.peer = &peer;
    event.channelId = kNetControlChannel;
    events.Add(event);
}

void NetHost::NotifyDisconnect(NetPeer& peer, NetEventList& events)
{
    // The comparisons depend on the order of the NetPeerState values, so a new state must be
    // placed with them in mind.
    if (peer.state >= NetPeerState::AcknowledgingConnect)
        recalculateBandwidthLimits = true;
    // A peer still Connecting is reported too, so that whoever called Connect learns that it
    // failed. Other peers that have not reached Connected go without an event, as no connect event
    // was given for them.
    if (peer.state == NetPeerState::Connecting || peer.state >= NetPeerState::Connected) {
        NetEvent event;
        event.type = kNetEventDisconnect;
        event.peer = &peer;
        event.channelId = kNetControlChannel;
        event.data = peer.eventData;
        events.Add(event);
    }
    // The event holds only a pointer to the peer, so the caller finds the slot already reset when
    // it reads the event. That is why eventData is copied into the event before this.
    peer.Reset();
}

// --------------------------------------------------------------- service

int NetHost::Service(NetEventList& events, uint32_t timeoutMs)
{
    // Returns 1 when there is something for the caller, 0 when the time ran out, -1 without a link
    // or when receiving or waiting failed, and -2 when SendOutgoing gave that.
    if (!m_link)
        return -1;
    // Packets still queued from earlier datagrams are handed out before the link is touched,
    // without waiting.
    if (DispatchIncoming(events))
        return 1;
    serviceTime = GetTime();
    uint32_t deadline = serviceTime + timeoutMs;
    for (;;) {
        if (NetTimeDifference(serviceTime, bandwidthThrottleEpoch) >= kNetBandwidthThrottleInterval)
            BandwidthThrottle();
        // Sending comes before receiving so that queued commands do not wait for traffic, and
        // again after it so that acknowledgements queued by the handlers go out in the same round.
        int sent = SendOutgoing(events, true);
        if (sent == -1)
            return 1;
        if (sent == -2)
            return -2;
        // Nonzero is an event or an error. Data commands only fill the peers' queues and add no
        // event, so a round that brought nothing else goes on to DispatchIncoming below.
        int received = ReceiveIncoming(events);
        if (received != 0)
            return received;
        sent = SendOutgoing(events, true);
        if (sent == -1)
            return 1;
        if (sent == -2)
            return -2;
        if (DispatchIncoming(events))
            return 1;
        serviceTime = GetTime();
        // The times are compared with wraparound in mind, as the 32-bit clock may pass zero
        // between now and the deadline. With timeoutMs 0 the loop still makes one full round
        // before it can get here.
        if (NetTimeLess(deadline, serviceTime))
            return 0;
        uint32_t conditions = kNetWaitReceive;
        if (m_link->Wait(&conditions, NetTimeDifference(deadline, serviceTime)) != 0)
            return -1;
        serviceTime = GetTime();
        // The wait ended with nothing to read, so the time is up; otherwise the loop goes round
        // again and reads.
        if (!(conditions & kNetWaitReceive))
            return 0;
    }
}

// Sends what is queued without receiving or dispatching, for use between calls of Service. An
// event that arises while sending goes into the local list and is lost with it. False also means
// that nothing was sent.
bool NetHost::Flush()
{
    if (!m_link)
        return false;
    serviceTime = GetTime();
    NetEventList scratch;
    return SendOutgoing(scratch, false) > 0;
}

bool NetHost::DispatchIncoming(NetEventList& events)
{
    size_t before = events.Size();
    for (uint32_t n = 0; n < peerCount; ++n) {
        uint32_t index = (m_lastServicedPeer + 1 + n) % peerCount;
        NetPeer& peer = peers[index];
        // A Zombie is a finished connection whose end has not been reported yet, as
        // HandleDisconnect and HandleVerifyConnect leave it. The slot stays taken until this event
        // is added, so no new connection can get in before it.
        if (peer.state == NetPeerState::Zombie) {
            recalculateBandwidthLimits = true;
            NetEvent event;
            event.type = kNetEventDisconnect;
            event.peer = &peer;
            event.channelId = kNetControlChannel;
            event.data = peer.eventData;
            events.Add(event);
            peer.Reset();
            m_lastServicedPeer = index;
            continue;
        }
        // Packets are handed out only while the peer is Connected.
        if (peer.state != NetPeerState::Connected)
            continue;
        for (uint32_t c = 0; c < peer.channelCount; ++c) {
            NetChannel& channel = peer.channels[c];
            if (channel.incomingReliableCommands.empty() && channel.incomingUnreliableCommands.empty())
                continue;
            // Takes everything that is ready on the channel, so one call may add many events.
            // Receive gives null when the next packet in order is not complete or not there.
            while (NetPacket* packet = peer.Receive(uint8_t(c))) {
                NetEvent event;
                event.type = kNetEventReceive;
                event.peer = &peer;
                event.channelId = c;
                event.packet = packet;
                events.Add(event);
                packet->Release();  // the queue's reference
            }
            m_lastServicedPeer = index;
        }
    }
    // Compared with the size at entry, because the caller's list may already hold events.
    return events.Size() > before;
}

// Reads datagrams until the link is empty (0), fails (-1) or one of them adds an event (1). After
// an event the remaining datagrams stay on the link for the next call.
int NetHost::ReceiveIncoming(NetEventList& events)
{
    for (;;) {
        // The same buffer serves every datagram and commands are read in place from it, so
        // HandleIncoming has to finish with one before the next is received.
        int length = m_link->Receive(m_packetData.get(), kNetBufferSize, &m_receivedAddress);
        if (length == -2) {
            // Longer than any datagram of ours: dropped, the next one follows.
            ++drops.oversized;
            continue;
        }
        if (length < 0)
            return -1;
        if (length == 0)
            return 0;
        m_receivedDataLength = uint32_t(length);
        if (HandleIncoming(events))
            return 1;
    }
}

// Keeps a running count for the present second and the result of the one before. There is no
// timer: the count is closed by the first call that comes more than 1000 ms after it began.
void NetHost::CountTraffic(uint32_t& secondStart, uint32_t& thisSecond, uint32_t& lastSecond, uint32_t bytes)
{
    if (NetTimeDifference(serviceTime, secondStart) > 1000) {
        secondStart = serviceTime;
        lastSecond = thisSecond;
        thisSecond = 0;
    } else {
        thisSecond += bytes;
    }
}

// Takes one datagram through its stages in a fixed order: header, sender, envelope, compression,
// then the commands one by one. The envelope is opened before decoding because the compressed data
// lies inside it. A datagram that fails a stage is dropped whole and counted in drops; the result
// is true only if an event was added.
bool NetHost::HandleIncoming(NetEventList& events)
{
    uint8_t* data = m_packetData.get();
    uint32_t length = m_receivedDataLength;
    totalReceived += length;
    if (length < kNetHeaderSize) {
        ++drops.shortDatagram;
        return false;
    }
    // The header holds the receiver's slot, the flags, the sent time (big-endian, bytes 2 to 5)
    // and the session id (little-endian, bytes 6 and 7).
    uint8_t peerId = data[0];
    uint8_t flags = data[1];
    uint32_t headerSentTime = GetBe32(data + 2);
    // The handlers and acknowledgements take the sent time in host order.
    std::memcpy(data + 2, &headerSentTime, 4);
    uint16_t session = GetLe16(data + 6);
    NetPeer* peer = nullptr;
    NetPendingConnect* pending = nullptr;
    bool otherPort = false;
    if (peerId != kNetNoPeerId) {
        // The slot number comes from the wire and must be checked before it indexes peers. With
        // kNetNoPeerId there is no peer, and only a Connect command gets past the tests in the
        // loop below.
        if (peerId >= peerCount) {
            ++drops.slot;
            return false;
        }
        peer = &peers[peerId];
        if (peer->state == NetPeerState::Disconnected) {
            // A free slot answers only the sender it was announced to, for
            // the answer to its challenge.
            pending = FindPendingConnect(m_receivedAddress, session, peerId);
            peer = nullptr;
            if (!pending) {
                ++drops.slot;
                return false;
            }
        } else if (peer->state == NetPeerState::Zombie) {
            ++drops.slot;
            return false;
        } else if (peer->address.host != m_receivedAddress.host && peer->address.host != kNetHostBroadcast) {
            // A peer whose address is the broadcast host takes a reply from whichever host sends
            // one; its real address is filled in further down.
            ++drops.address;
            return false;
        } else if (session != peer->sessionId) {
            ++drops.sessionId;
            return false;
        }
        // Another port of the peer's address: its data is taken, but only
        // the peer's own address and port may act on the connection (end
        // it, acknowledge, configure it) or move it, so that another socket
        // that learnt the peer id and session cannot end or take it.
        otherPort = peer && peer->address.host != kNetHostBroadcast && peer->address.port != m_receivedAddress.port;
    }
    uint8_t* payload = data + kNetHeaderSize;
    uint32_t payloadLength = length - kNetHeaderSize;
    if (flags & kNetFlagEnciphered) {
        // Never parsed as commands without the key to open it.
        uint32_t opened = 0;
        if (!peer || !peer->keyActive || !NetEnvelopeOpen(peer->sessionKey, payload, payloadLength, &opened)) {
            ++drops.envelope;
            return false;
        }
        // From here the lengths are those of the opened payload, while m_receivedDataLength keeps
        // the size on the wire for the traffic counts below.
        payloadLength = opened;
        length = opened + kNetHeaderSize;
    }
    if (flags & kNetFlagCompressed) {
        size_t decoded = 0;
        // Decoded into m_scratch, since the coded bytes are still being read from the packet
        // buffer. The limit leaves room for the header, so the result fits when it is copied back
        // behind it.
        if (m_decodingTable.IsEmpty() ||
            !m_decodingTable.Decode(payload, payloadLength, m_scratch.get(), kNetBufferSize - kNetHeaderSize,
                                    &decoded)) {
            ++drops.compression;
            return false;
        }
        // Coded size over decoded size: 300 bytes that decode to 400 give 0.75. An empty result
        // counts as 1 to avoid dividing by zero.
        float ratio = decoded ? float(payloadLength) / float(decoded) : 1.0f;
        NetCompressionStats& stats = receiveCompression;
        // The newest ratio weighs half: an average of 0.9 followed by 0.7 becomes 0.8.
        stats.averageRatio = (stats.averageRatio + ratio) / 2;
        stats.lastRatio = ratio;
        stats.lowestRatio = std::min(stats.lowestRatio, ratio);
        stats.highestRatio = std::max(stats.highestRatio, ratio);
        // The two sums need length before and after it is replaced: first the size as coded, then
        // the size once decoded, both with the header.
        stats.compressedLength += length;
        std::memcpy(payload, m_scratch.get(), decoded);
        payloadLength = uint32_t(decoded);
        length = payloadLength + kNetHeaderSize;
        stats.compressibleLength += length;
        stats.compressibleRatio = totalReceived ? float(stats.compressibleLength) / float(totalReceived) : 0.0f;
    }
    if (peer && !otherPort) {
        // For a peer made with the broadcast host this fixes the address to the one that replied,
        // and from then on the host test above applies to it.
        peer->address = m_receivedAddress;
        CountTraffic(peer->receiveSecondStart, peer->bytesReceivedThisSecond, peer->bytesReceivedLastSecond,
                     m_receivedDataLength);
        // A datagram that answers a pending connect has no peer yet at this point;
        // AdmitPendingConnect counts it instead.
        peer->totalBytesReceived += m_receivedDataLength;
        peer->incomingDataTotal += length;
        // Anything accepted from the peer shows the link is alive.
        peer->earliestTimeout = 0;
        peer->lastAcceptedTime = serviceTime;
    }
    // Counted after opening and decoding, so the table shows the plain payload bytes, without the
    // header.
    if (cvars::net_gatherByteFreq.GetInt() != 0) {
        for (uint32_t i = 0; i < payloadLength; ++i)
            ++incomingByteFrequencies[payload[i]];
    }
    // Must follow the traffic counts, which need the wire size, and precede the loop, since
    // CheckDataCommand measures data lengths against it.
    m_receivedDataLength = length;

    size_t before = events.Size();
    uint32_t position = kNetHeaderSize;
    // Every command starts with 4 bytes: number and flags, channel, and a big-endian sequence
    // number. A handler that finds a data length past the end leaves position beyond length, which
    // ends the loop here.
    while (position + 4 <= length) {
        const uint8_t* command = data + position;
        uint8_t number = command[0] & kNetCommandMask;
        if (number == kCmdNone || number >= kCmdCount) {
            // No such command: its size is unknown, the rest is unreadable.
            ++drops.rejectedCommands;
            break;
        }
        uint32_t size = kNetCommandSizes[number];
        // Covers only the fixed part of the command; the data behind it is checked by
        // CheckDataCommand.
        if (position + size > length)
            break;
        // The test relies on the data commands having consecutive numbers from kCmdSendReliable to
        // kCmdSendFragment. The others carry no data behind their fixed part, so skipping size
        // bytes leads to the next command.
        if (otherPort && (number < kCmdSendReliable || number > kCmdSendFragment)) {
            position += size;
            ++drops.address;
            continue;
        }
        if (!peer && number != kCmdConnect) {
            if (!pending || (number != kCmdConnectAnswer && number != kCmdAcknowledge))
                break;
            if (number == kCmdAcknowledge) {
                position += size;  // of the VerifyConnect, which is not kept
                continue;
            }
            // On success the same command goes on to HandleConnectAnswer below, which checks it
            // against the new peer and completes the connection.
            peer = AdmitPendingConnect(*pending, command);
            pending = nullptr;
            if (!peer) {
                ++drops.rejectedCommands;
                break;
            }
        }
        position += size;
        int accepted = 0;
        // A Connect makes no peer, so for a datagram without one the loop stops at the peer test
        // below. It gets no acknowledgement: the VerifyConnect takes that role.
        if (number == kCmdConnect)
            accepted = HandleConnect(command) ? 1 : 0;
        else
            accepted = HandleCommand(number, events, peer, command, position, data);
        if (!accepted) {
            // A refused command is not acknowledged, so a reliable one will be sent again.
            // Handlers therefore return 1 for duplicates, which have to be acknowledged to stop
            // the repeats.
            ++drops.rejectedCommands;
            continue;
        }
        if (!peer || peer->state == NetPeerState::Disconnected)
            break;  // the handler ended the connection
        // A peer that is leaving acknowledges nothing more, except that in AcknowledgingDisconnect
        // the disconnect itself still is. The sent time goes back with the acknowledgement, and
        // the other side gets its round trip from it.
        if ((command[0] & kNetCommandAcknowledge) && peer->state != NetPeerState::Disconnecting &&
            (peer->state != NetPeerState::AcknowledgingDisconnect || number == kCmdDisconnect))
            peer->QueueAcknowledgement(command[0], command[1], GetBe16(command + 2), headerSentTime);
    }
    return events.Size() > before;
}

// -------------------------------------------------------------- handlers

int NetHost::HandleCommand(uint8_t number, NetEventList& events, NetPeer* peer, const uint8_t* command,
                           uint32_t& position, const uint8_t* data)
{
    // Handlers return 1 to accept and 0 to refuse. Peer is not null here, as HandleIncoming lets
    // no command but Connect through without one, and Connect goes to HandleConnect directly.
    switch (number) {
        case kCmdAcknowledge: return HandleAcknowledge(events, peer, command, position, data);
        case kCmdVerifyConnect: return HandleVerifyConnect(events, peer, command, position, data);
        case kCmdConnectAnswer: return HandleConnectAnswer(events, peer, command, position, data);
        case kCmdDisconnect: return HandleDisconnect(events, peer, command, position, data);
        case kCmdPing: return HandlePing(events, peer, command, position, data);
        case kCmdSendReliable: return HandleSendReliable(events, peer, command, position, data);
        case kCmdSendUnreliable: return HandleSendUnreliable(events, peer, command, position, data);
        case kCmdSendUnsequenced: return HandleSendUnsequenced(events, peer, command, position, data);
        case kCmdSendFragment: return HandleSendFragment(events, peer, command, position, data);
        case kCmdBandwidthLimit: return HandleBandwidthLimit(events, peer, command, position, data);
        case kCmdThrottleConfigure: return HandleThrottleConfigure(events, peer, command, position, data);
        default: return 0;
    }
}

int NetHost::HandleAcknowledge(NetEventList& events, NetPeer* peer, const uint8_t* command, uint32_t&,
                               const uint8_t* header)
{
    if (peer->state == NetPeerState::Disconnected || peer->state == NetPeerState::Zombie)
        return 0;
    // Our own sent time, echoed by the other side, so the round trip is measured by one clock
    // alone.
    uint32_t sentTime = GetBe32(command + 4);
    uint16_t number = GetBe16(command + 8);
    uint8_t channel = command[1];
    // An unsigned difference: a time ahead of serviceTime wraps to a huge value and is refused, as
    // is one from too long ago.
    if (serviceTime - sentTime >= kNetTimeWrap)
        return 0;
    // An acknowledgement of nothing we still wait for (a duplicate or a
    // replay) must not feed the round-trip estimate with old times.
    bool known = false;
    for (const auto& sent : peer->sentReliableCommands) {
        if (sent.reliableSequenceNumber == number && sent.Channel() == channel) {
            known = true;
            break;
        }
    }
    if (!known) {
        ++drops.unmatchedAcknowledgements;
        return 1;
    }
    peer->lastReceiveTime = serviceTime;
    peer->earliestTimeout = 0;
    uint32_t rtt = NetTimeDifference(serviceTime, sentTime);
    // The fastest round trip seen gives the best clock estimate, taking the other side's sent time
    // as the middle of it. Sent at 1000, now 1040 and a header time of 5020 give an offset of 5020
    // - 1020 = 4000.
    if (rtt < peer->lowestRoundTripTimeEver) {
        peer->lowestRoundTripTimeEver = rtt;
        uint32_t headerTime;
        std::memcpy(&headerTime, header + 2, 4);
        peer->clockOffset = int32_t(headerTime - (sentTime + GetTime()) / 2);
    }
    // Runs before the averages are updated, so this sample is judged against the earlier ones.
    peer->Throttle(rtt);
    peer->roundTripTimeVariance -= peer->roundTripTimeVariance / 4;
    // The average moves by an eighth of the difference and the variance by a quarter of what
    // remains. With average 100, variance 20 and a round trip of 180, the variance first falls to
    // 15, the average becomes 110 and the variance 15 + 70 / 4 = 32. The two branches keep the
    // unsigned subtractions from going below zero.
    if (rtt < peer->roundTripTime) {
        peer->roundTripTime -= (peer->roundTripTime - rtt) / 8;
        peer->roundTripTimeVariance += (peer->roundTripTime - rtt) / 4;
    } else {
        peer->roundTripTime += (rtt - peer->roundTripTime) / 8;
        peer->roundTripTimeVariance += (rtt - peer->roundTripTime) / 4;
    }
    peer->lowestRoundTripTime = std::min(peer->lowestRoundTripTime, peer->roundTripTime);
    peer->highestRoundTripTimeVariance = std::max(peer->highestRoundTripTimeVariance, peer->roundTripTimeVariance);
    // Once per throttle interval the best average and worst variance of that interval are kept as
    // the last ones, and the search starts again from the present values.
    if (peer->packetThrottleEpoch == 0 ||
        NetTimeDifference(serviceTime, peer->packetThrottleEpoch) >= peer->packetThrottleInterval) {
        peer->lastRoundTripTime = peer->lowestRoundTripTime;
        peer->lastRoundTripTimeVariance = peer->highestRoundTripTimeVariance;
        peer->lowestRoundTripTime = peer->roundTripTime;
        peer->highestRoundTripTimeVariance = peer->roundTripTimeVariance;
        peer->packetThrottleEpoch = serviceTime;
    }
    // The command that was acknowledged may end a stage: our ConnectAnswer makes the client
    // connected, and our Disconnect finishes the peer.
    uint8_t removed = peer->RemoveSentReliableCommand(number, channel);
    if (peer->state == NetPeerState::ConnectionPending && removed == kCmdConnectAnswer)
        NotifyConnect(*peer, events);
    else if (peer->state == NetPeerState::Disconnecting && removed == kCmdDisconnect)
        NotifyDisconnect(*peer, events);
    return 1;
}

namespace {

// The challenge of an address and 64 random bytes (as NetPeer::ComputeChallenge).
void PendingChallenge(const NetAddress& address, const uint8_t random[64], uint8_t out[16])
{
    // Host, port and random bytes must be laid out exactly as in NetPeer::ComputeChallenge,
    // because HandleConnectAnswer checks the same answer with that one after the pending entry is
    // gone.
    uint8_t input[6 + 64];
    std::memcpy(input, &address.host, 4);
    PutLe16(input + 4, address.port);
    std::memcpy(input + 6, random, 64);
    MD5(input, sizeof input, out);
}

bool SameSender(const NetAddress& a, const NetAddress& b)
{
    return a.host == b.host && a.port == b.port;
}

}  // namespace

// Finds the waiting connect that an answer belongs to; address with port, session and announced
// slot must all fit. Expired entries are freed on the way, here and in HandleConnect, as no timer
// does it.
NetPendingConnect* NetHost::FindPendingConnect(const NetAddress& from, uint16_t session, uint8_t slot)
{
    for (auto& pending : m_pending) {
        if (!pending.used)
            continue;
        if (NetTimeDifference(serviceTime, pending.createdTime) >= kNetPendingConnectLifetime) {
            pending.used = false;
            continue;
        }
        if (SameSender(pending.address, from) && pending.sessionId == session && pending.slot == slot)
            return &pending;
    }
    return nullptr;
}

// Sends one command straight to an address, outside the peers' queues. Nothing repeats it if it is
// lost: a lost VerifyConnect is sent again only when the client repeats its Connect.
void NetHost::SendWithoutPeer(const NetAddress& to, uint8_t peerId, uint16_t session, const uint8_t* command)
{
    uint8_t header[kNetHeaderSize];
    header[0] = peerId;
    header[1] = 1;  // one command
    PutBe32(header + 2, serviceTime);
    PutLe16(header + 6, session);
    uint32_t size = kNetCommandSizes[command[0] & kNetCommandMask];
    NetBuffer buffers[2] = {{kNetHeaderSize, header}, {size, command}};
    if (m_link->Send(to, buffers, 2) > 0)
        totalSent += kNetHeaderSize + size;
}

// Answers a connect request with a VerifyConnect and remembers it in m_pending without taking a
// peer slot. Returns false, with nothing sent, when connections are refused, the channel count is
// out of range, the session id is in use or no slot is free.
bool NetHost::HandleConnect(const uint8_t* command)
{
    if (refuseConnections)
        return false;
    uint32_t channelCount = command[9];
    if (channelCount < 1 || channelCount > kNetMaxChannels)
        return false;
    uint16_t session = GetBe16(command + 30);
    // Also stops a late repeat of the Connect once its sender has been admitted, since that peer
    // then holds the same session id.
    for (uint32_t i = 0; i < peerCount; ++i) {
        if (peers[i].state != NetPeerState::Disconnected && peers[i].sessionId == session)
            return false;
    }
    // Forget the expired ones; a repeat of a waiting connect gets the same
    // answer again (its VerifyConnect was lost).
    NetPendingConnect* oldest = nullptr;
    NetPendingConnect* oldestOfSender = nullptr;
    NetPendingConnect* freeEntry = nullptr;
    uint32_t fromSender = 0;
    bool announced[kNetMaxPeers] = {};
    for (auto& pending : m_pending) {
        if (pending.used && NetTimeDifference(serviceTime, pending.createdTime) >= kNetPendingConnectLifetime)
            pending.used = false;
        if (!pending.used) {
            if (!freeEntry)
                freeEntry = &pending;
            continue;
        }
        if (SameSender(pending.address, m_receivedAddress)) {
            if (pending.sessionId == session) {
                // The stored reply is sent unchanged, so an answer to either copy fits the same
                // challenge. createdTime is not renewed, so repeating does not make the entry last
                // longer.
                SendWithoutPeer(pending.address, pending.outgoingPeerId, pending.sessionId, pending.verify);
                return true;
            }
            ++fromSender;
            if (!oldestOfSender || NetTimeLess(pending.createdTime, oldestOfSender->createdTime))
                oldestOfSender = &pending;
        }
        if (!oldest || NetTimeLess(pending.createdTime, oldest->createdTime))
            oldest = &pending;
        // Remembers which slots waiting connects were told of, so that the first search below can
        // avoid them.
        if (pending.slot < kNetMaxPeers)
            announced[pending.slot] = true;
    }
    // The slot to announce: a free one, preferably not announced to another
    // waiting connect; whoever answers first takes it.
    int slot = -1;
    for (uint32_t i = 0; i < peerCount && slot < 0; ++i)
        if (peers[i].state == NetPeerState::Disconnected && !announced[i])
            slot = int(i);
    for (uint32_t i = 0; i < peerCount && slot < 0; ++i)
        if (peers[i].state == NetPeerState::Disconnected)
            slot = int(i);
    if (slot < 0)
        return false;
    NetPendingConnect* entry = freeEntry;
    // A sender at its limit replaces its own oldest entry even when others are free, so it cannot
    // push out the connects of other senders. Otherwise a free entry is used, and failing that the
    // oldest of all.
    if (fromSender >= kNetPendingConnectsPerSender)
        entry = oldestOfSender;
    else if (!entry)
        entry = oldest;
    if (entry->used)
        ++drops.pendingReplaced;
    *entry = NetPendingConnect{};
    NetPendingConnect& pending = *entry;
    pending.used = true;
    pending.address = m_receivedAddress;
    pending.sessionId = session;
    pending.slot = uint8_t(slot);
    // The slot on the client's side, which goes into the first header byte of what is sent to it.
    pending.outgoingPeerId = command[4];
    pending.channelCount = channelCount;
    pending.incomingBandwidth = GetBe32(command + 10);
    pending.outgoingBandwidth = GetBe32(command + 14);
    pending.throttleInterval = GetBe32(command + 18);
    pending.throttleAcceleration = GetBe32(command + 22);
    pending.throttleDeceleration = GetBe32(command + 26);
    pending.createdTime = serviceTime;
    uint32_t requestedMtu = GetBe16(command + 5);
    pending.mtu = uint16_t(std::clamp<uint32_t>(requestedMtu, kNetMinMtu, kNetMaxMtu));
    // A bandwidth of 0 means no limit, so with either side unlimited the window is the largest;
    // otherwise the slower of the two sets it.
    if (outgoingBandwidth == 0 || pending.incomingBandwidth == 0)
        pending.windowSize = kNetWindowMax;
    else
        pending.windowSize =
            uint16_t(NetWindowForBandwidth(std::min(outgoingBandwidth, pending.incomingBandwidth)));
    // Whole steps of 65536 bytes per second: 200000 gives 3 times kNetWindowMin. Below 65536 the
    // division gives 0, which the clamp raises to kNetWindowMin. The client's own request may
    // lower the result.
    uint32_t announcedWindow = incomingBandwidth == 0 ? kNetWindowMax : (incomingBandwidth / 65536) * kNetWindowMin;
    announcedWindow = std::min<uint32_t>(announcedWindow, GetBe16(command + 7));
    announcedWindow = std::clamp(announcedWindow, kNetWindowMin, kNetWindowMax);
    for (int i = 0; i < 16; ++i)
        PutLe32(pending.challengeRandom + 4 * i, NetRandomWord());
    // Built inside the entry so that a repeated Connect can be given exactly the same bytes.
    uint8_t* reply = pending.verify;
    reply[0] = kCmdVerifyConnect | kNetCommandAcknowledge;
    reply[1] = kNetControlChannel;
    PutBe16(reply + 2, 1);  // the first command of the slot's control channel
    reply[4] = pending.slot;
    PutBe16(reply + 5, pending.mtu);
    PutBe16(reply + 7, uint16_t(announcedWindow));
    reply[9] = uint8_t(channelCount);
    PutBe32(reply + 10, incomingBandwidth);
    PutBe32(reply + 14, outgoingBandwidth);
    PutBe32(reply + 18, pending.throttleInterval);
    PutBe32(reply + 22, pending.throttleAcceleration);
    PutBe32(reply + 26, pending.throttleDeceleration);
    // The public key lies at bytes 30 to 65, little-endian words with the lowest first, where
    // HandleVerifyConnect reads it.
    if (m_keyPair.present) {
        PutLe32(reply + 30, m_keyPair.exponent);
        for (int i = 0; i < 8; ++i)
            PutLe32(reply + 34 + 4 * i, m_keyPair.modulus.w[i]);
    }
    // Only the random bytes are kept as the source of the challenge; AdmitPendingConnect computes
    // it again from them and the address.
    PendingChallenge(pending.address, pending.challengeRandom, reply + 66);
    SendWithoutPeer(pending.address, pending.outgoingPeerId, pending.sessionId, reply);
    return true;
}

namespace {
// A connect answer holds the challenge it was sent and the digest of that
// challenge and the password.
bool AnswersChallenge(const uint8_t (&challenge)[16], const uint8_t* command)
{
    uint8_t digest[16];
    const char* password = cvars::net_password.GetString();
    Md5Context md5;
    MD5Init(md5);
    // Hashes the echoed challenge and then the password, as HandleVerifyConnect does, so both
    // sides must have the same net_password. An unset password counts as an empty one.
    MD5Update(md5, command + 4, 16);
    MD5Update(md5, password ? password : "", password ? std::strlen(password) : 0);
    MD5Final(md5, digest);
    return std::memcmp(challenge, command + 4, 16) == 0 && std::memcmp(digest, command + 52, 16) == 0;
}
}  // namespace

// Turns a waiting connect into a peer if the answer is right and the slot and session id are still
// free, since both may have been taken while it waited. Either way the entry is used up.
NetPeer* NetHost::AdmitPendingConnect(NetPendingConnect& pending, const uint8_t* command)
{
    uint8_t challenge[16];
    PendingChallenge(pending.address, pending.challengeRandom, challenge);
    bool good = AnswersChallenge(challenge, command);
    for (uint32_t i = 0; good && i < peerCount; ++i)
        if (peers[i].state != NetPeerState::Disconnected && peers[i].sessionId == pending.sessionId)
            good = false;
    if (!good || pending.slot >= peerCount || peers[pending.slot].state != NetPeerState::Disconnected) {
        // As a refused slot would: one unsequenced disconnect, then nothing.
        uint8_t disconnect[kNetMaxCommandSize] = {};
        disconnect[0] = kCmdDisconnect | kNetCommandUnsequenced;
        disconnect[1] = kNetControlChannel;
        PutBe16(disconnect + 2, 2);
        SendWithoutPeer(pending.address, pending.outgoingPeerId, pending.sessionId, disconnect);
        pending.used = false;
        return nullptr;
    }
    NetPeer* peer = &peers[pending.slot];
    peer->Reset();
    peer->channelCount = pending.channelCount;
    // Not yet Connected: HandleIncoming passes the same command to HandleConnectAnswer, which
    // expects this state, takes the session key and reports the connection.
    peer->state = NetPeerState::AcknowledgingConnect;
    peer->address = pending.address;
    peer->sessionId = pending.sessionId;
    peer->outgoingPeerId = pending.outgoingPeerId;
    peer->incomingBandwidth = pending.incomingBandwidth;
    peer->outgoingBandwidth = pending.outgoingBandwidth;
    peer->packetThrottleInterval = pending.throttleInterval;
    peer->packetThrottleAcceleration = pending.throttleAcceleration;
    peer->packetThrottleDeceleration = pending.throttleDeceleration;
    peer->mtu = pending.mtu;
    peer->windowSize = pending.windowSize;
    // The VerifyConnect was the control channel's first command.
    peer->outgoingReliableSequenceNumber = 1;
    // Needed after the pending entry is gone, so that ComputeChallenge gives the same challenge
    // for this answer and for repeats of it.
    std::memcpy(peer->challengeRandom, pending.challengeRandom, sizeof peer->challengeRandom);
    peer->lastAcceptedTime = serviceTime;
    // HandleIncoming had no peer to count this datagram for.
    peer->totalBytesReceived += m_receivedDataLength;
    pending.used = false;
    return peer;
}

// The client's half of the handshake: takes over the server's terms, sets up the session key if a
// public key was sent, and queues the answer to the challenge.
int NetHost::HandleVerifyConnect(NetEventList&, NetPeer* peer, const uint8_t* command, uint32_t&, const uint8_t*)
{
    if (peer->state == NetPeerState::ConnectionPending || peer->state == NetPeerState::Connected) {
        // A repeat (our acknowledgement was lost): acknowledged again, so
        // that the server stops sending it.
        return 1;
    }
    if (peer->state != NetPeerState::Connecting)
        return 0;
    if (command[9] != peer->channelCount || GetBe32(command + 18) != peer->packetThrottleInterval ||
        GetBe32(command + 22) != peer->packetThrottleAcceleration ||
        GetBe32(command + 26) != peer->packetThrottleDeceleration) {
        // The server did not return the settings that Connect sent. As a Zombie the peer is
        // reported by the next DispatchIncoming, which tells the caller that the attempt failed.
        peer->state = NetPeerState::Zombie;
        return 0;
    }
    // The VerifyConnect stands for the acknowledgement of our Connect, command 1 of the control
    // channel. Left in a queue, the Connect would go on being sent.
    if (!peer->RemoveSentReliableCommand(1, kNetControlChannel)) {
        // Still waiting in the outgoing queue after a retransmission.
        for (auto it = peer->outgoingReliableCommands.begin(); it != peer->outgoingReliableCommands.end(); ++it) {
            if (it->reliableSequenceNumber == 1 && it->Channel() == kNetControlChannel) {
                peer->outgoingReliableCommands.erase(it);
                break;
            }
        }
    }
    peer->outgoingPeerId = command[4];
    uint16_t offered = uint16_t(std::clamp<uint32_t>(GetBe16(command + 5), kNetMinMtu, kNetMaxMtu));
    // The terms can only shrink from here: each side's MTU and window end up no larger than what
    // it first proposed.
    peer->mtu = std::min(peer->mtu, offered);
    peer->windowSize = std::min<uint16_t>(peer->windowSize, GetBe16(command + 7));
    peer->incomingBandwidth = GetBe32(command + 10);
    peer->outgoingBandwidth = GetBe32(command + 14);
    peer->state = NetPeerState::ConnectionPending;

    uint8_t answer[kNetMaxCommandSize] = {};
    answer[0] = kCmdConnectAnswer | kNetCommandAcknowledge;
    answer[1] = kNetControlChannel;
    const uint8_t* challenge = command + 66;
    std::memcpy(answer + 4, challenge, 16);
    uint32_t exponent = GetLe32(command + 30);
    // Only an odd exponent with an odd modulus is taken as a key; command[34] is the lowest byte
    // of the modulus. Otherwise bytes 20 to 51 of the answer stay zero and no session key is set.
    if ((exponent & 1) && (command[34] & 1)) {
        BigNum modulus;
        for (int i = 0; i < 8; ++i)
            modulus.w[i] = GetLe32(command + 34 + 4 * i);
        BigNum r;
        for (int i = 0; i < 8; ++i)
            r.w[i] = NetRandomWord();
        // Key from r mod n, the number the server recovers.
        r = BigMod(r, modulus);
        BigNum c = NetPublicEncrypt(r, exponent, modulus);
        for (int i = 0; i < 8; ++i) {
            PutLe32(answer + 20 + 4 * i, c.w[i]);
            // HandleConnectAnswer derives the key in the same way from the recovered number and
            // the challenge. The two must be changed together, or neither side could open the
            // other's envelopes.
            peer->sessionKey[i] = r.w[i] ^ challenge[i];
        }
        peer->keyActive = true;
    }
    const char* password = cvars::net_password.GetString();
    Md5Context md5;
    MD5Init(md5);
    MD5Update(md5, challenge, 16);
    MD5Update(md5, password ? password : "", password ? std::strlen(password) : 0);
    MD5Final(md5, answer + 52);
    // The client becomes Connected when this answer is acknowledged, in HandleAcknowledge.
    peer->QueueOutgoingCommand(answer, nullptr, 0, 0);
    return 1;
}

int NetHost::HandleConnectAnswer(NetEventList& events, NetPeer* peer, const uint8_t* command, uint32_t&,
                                 const uint8_t*)
{
    bool repeat = peer->state == NetPeerState::Connected;
    if (peer->state != NetPeerState::AcknowledgingConnect && !repeat)
        return 0;
    uint8_t challenge[16];
    // Computed from the peer's own address and random bytes, which AdmitPendingConnect copied from
    // the pending entry.
    peer->ComputeChallenge(challenge);
    bool good = AnswersChallenge(challenge, command);
    if (repeat) {
        // Our acknowledgement was lost: acknowledge the repeat, change nothing.
        return good ? 1 : 0;
    }
    if (!good) {
        peer->Disconnect(0);
        return 0;
    }
    if (m_keyPair.present) {
        BigNum c;
        for (int i = 0; i < 8; ++i)
            c.w[i] = GetLe32(command + 20 + 4 * i);
        // The encrypted number comes from the wire and may be larger than the modulus, so it is
        // reduced before decryption.
        BigNum r = NetPrivateDecrypt(m_keyPair, BigMod(c, m_keyPair.modulus));
        for (int i = 0; i < 8; ++i)
            peer->sessionKey[i] = r.w[i] ^ challenge[i];
        peer->keyActive = true;
    }
    // The server reports the connection now, while the client waits for the acknowledgement that
    // this command gets.
    NotifyConnect(*peer, events);
    return 1;
}

int NetHost::HandleDisconnect(NetEventList&, NetPeer* peer, const uint8_t* command, uint32_t&, const uint8_t*)
{
    uint32_t data = GetBe32(command + 4);
    // A repeat (a duplicate datagram, or a resend while our acknowledgement
    // is under way): acknowledged again and nothing else, so the disconnect
    // event the first one leads to is not lost with the peer.
    if (peer->state == NetPeerState::AcknowledgingDisconnect || peer->state == NetPeerState::Zombie)
        return 1;
    // What is still queued for the peer is given up, whichever state it was in.
    peer->ResetQueues();
    if (peer->state == NetPeerState::AcknowledgingConnect || peer->state == NetPeerState::ConnectionPending) {
        recalculateBandwidthLimits = true;
        // The handshake was not complete and no connect event was given, so the slot is freed
        // without a disconnect event.
        peer->Reset();
    } else if (peer->state == NetPeerState::Connected || peer->state == NetPeerState::Disconnecting) {
        // Also when our own disconnect is still unacknowledged (both sides
        // leave at once): the peer is gone either way and is reported.
        peer->state = (command[0] & kNetCommandAcknowledge) ? NetPeerState::AcknowledgingDisconnect
                                                            : NetPeerState::Zombie;
    } else {
        peer->Reset();
    }
    // Set after the possible Reset and kept in the peer, because the disconnect event that carries
    // it is made later.
    peer->eventData = data;
    return 1;
}

int NetHost::HandlePing(NetEventList&, NetPeer*, const uint8_t*, uint32_t&, const uint8_t*)
{
    // Accepting it is all that is needed: HandleIncoming has already renewed the peer's timeout
    // and queues the acknowledgement.
    return 1;
}

int NetHost::HandleBandwidthLimit(NetEventList&, NetPeer* peer, const uint8_t* command, uint32_t&, const uint8_t*)
{
    // The first value is the share the other side grants us and the second its own outgoing limit,
    // as its BandwidthThrottle writes them.
    peer->incomingBandwidth = GetBe32(command + 4);
    peer->outgoingBandwidth = GetBe32(command + 8);
    if (peer->incomingBandwidth == 0 && outgoingBandwidth == 0)
        peer->windowSize = kNetWindowMax;
    else
        peer->windowSize = uint16_t(NetWindowForBandwidth(std::min(peer->incomingBandwidth, outgoingBandwidth)));
    return 1;
}

int NetHost::HandleThrottleConfigure(NetEventList&, NetPeer* peer, const uint8_t* command, uint32_t&,
                                     const uint8_t*)
{
    // Replaces the values agreed while connecting; HandleAcknowledge uses the interval from the
    // next acknowledgement on.
    peer->packetThrottleInterval = GetBe32(command + 4);
    peer->packetThrottleAcceleration = GetBe32(command + 8);
    peer->packetThrottleDeceleration = GetBe32(command + 12);
    return 1;
}

// Common test of the data commands: the data lies within the datagram, the channel exists and the
// peer is Connected. The channel test must come before the number is used as an index.
bool NetHost::CheckDataCommand(NetPeer* peer, const uint8_t* command, uint32_t& position, uint32_t dataLength)
{
    uint32_t end = position + dataLength;
    // Moved even when the command is refused, so that HandleIncoming finds the next command behind
    // the data.
    position = end;
    if (end > m_receivedDataLength)
        return false;
    if (command[1] >= peer->channelCount || peer->state != NetPeerState::Connected)
        return false;
    return true;
}

bool NetHost::TakeDataCommand(NetPeer* peer, const uint8_t* command, uint32_t& position, uint16_t& length,
                              uint32_t& start)
{
    length = GetBe16(command + 4);
    start = position;
    // A full queue refuses the command without an acknowledgement, so reliable data is sent again
    // later, when the caller may have taken packets out.
    return CheckDataCommand(peer, command, position, length) &&
           peer->incomingQueuedBytes + length <= kNetMaxIncomingQueued;
}

int NetHost::HandleSendReliable(NetEventList&, NetPeer* peer, const uint8_t* command, uint32_t& position,
                                const uint8_t* data)
{
    uint16_t length = 0;
    uint32_t start = 0;
    if (!TakeDataCommand(peer, command, position, length, start))
        return 0;
    NetPacket* packet = NetPacket::Create(data + start, length, kNetPacketReliable);
    ++peer->dataCommandsReceived;
    // Still accepted when it is not queued: an acknowledgement is what makes the sender stop
    // repeating it.
    if (!peer->QueueIncomingCommand(command[1], kCmdSendReliable, GetBe16(command + 2), 0, packet, 0))
        ++drops.duplicates;
    return 1;
}

int NetHost::HandleSendUnreliable(NetEventList&, NetPeer* peer, const uint8_t* command, uint32_t& position,
                                  const uint8_t* data)
{
    uint16_t length = 0;
    uint32_t start = 0;
    if (!TakeDataCommand(peer, command, position, length, start))
        return 0;
    NetPacket* packet = NetPacket::Create(data + start, length, 0);
    ++peer->dataCommandsReceived;
    // Both numbers are passed on: the reliable one at byte 2 and the unreliable one at byte 6.
    if (!peer->QueueIncomingCommand(command[1], kCmdSendUnreliable, GetBe16(command + 2), GetBe16(command + 6),
                                    packet, 0))
        ++drops.duplicates;
    return 1;
}

int NetHost::HandleSendUnsequenced(NetEventList&, NetPeer* peer, const uint8_t* command, uint32_t& position,
                                   const uint8_t* data)
{
    uint16_t length = 0;
    uint32_t start = 0;
    if (!TakeDataCommand(peer, command, position, length, start))
        return 0;
    uint32_t group = GetBe16(command + 6);
    uint32_t base = peer->incomingUnsequencedGroup;
    // Duplicates are found with one bit for each of the 128 groups from base on. With base 256,
    // group 300 has index 44, which is bit 12 of word 1. Group 400 lies beyond the window, so base
    // moves to 400 - 16 = 384 and the bits are cleared.
    uint32_t index = group % 128;
    if (group >= base + 128 || (base > 0xEFFF && group < 0x1000)) {
        peer->incomingUnsequencedGroup = uint16_t(group - index);
        std::memset(peer->unsequencedWindow, 0, sizeof peer->unsequencedWindow);
    } else if (group < base || (peer->unsequencedWindow[index / 32] & (1u << (index % 32)))) {
        ++drops.duplicates;
        return 0;
    }
    peer->unsequencedWindow[index / 32] |= 1u << (index % 32);
    NetPacket* packet = NetPacket::Create(data + start, length, kNetPacketUnsequenced);
    ++peer->dataCommandsReceived;
    peer->QueueIncomingCommand(command[1], kCmdSendUnsequenced, 0, 0, packet, 0);
    return 1;
}

int NetHost::HandleSendFragment(NetEventList&, NetPeer* peer, const uint8_t* command, uint32_t& position,
                                const uint8_t* data)
{
    uint16_t length = GetBe16(command + 4);
    uint32_t start = position;
    // The queue limit is not tested for each fragment as in TakeDataCommand, but once for the
    // whole packet when its entry is made below.
    if (!CheckDataCommand(peer, command, position, length))
        return 0;
    uint32_t count = GetBe32(command + 6);
    uint32_t number = GetBe32(command + 10);
    uint32_t total = GetBe32(command + 14);
    uint32_t offset = GetBe32(command + 18);
    uint16_t startNumber = GetBe16(command + 22);
    // Packet lengths are 16-bit: a larger total can never be ours.
    if (offset >= total || uint64_t(total) < uint64_t(length) + offset || number >= count ||
        count > kNetMaxFragments || total > 0xFFFF)
        return 0;
    NetChannel& channel = peer->channels[command[1]];
    uint32_t d = channel.incomingReliableSequenceNumber;
    uint32_t s = startNumber;
    bool old = false;
    // Compares 16-bit numbers across their wrap. After 0xFFFE, number 3 becomes 0x10003 and counts
    // as newer; after 5, number 0xFFF0 is an old one.
    if (s < 0x1000 && d >= 0xF000)
        s += 0x10000;
    else if (s >= 0xF000 && d < 0x1000)
        old = true;
    if (old || s <= d) {
        // A packet already delivered: acknowledged and dropped, as a
        // repeated SendReliable, so that its sender stops repeating it.
        ++drops.duplicates;
        return 1;
    }
    NetIncomingCommand* entry = nullptr;
    // Fragments may come in any order, so whichever arrives first makes the entry and the others
    // find it by their common start number.
    for (auto& queued : channel.incomingReliableCommands) {
        if (queued.command == kCmdSendFragment && queued.reliableSequenceNumber == startNumber) {
            entry = &queued;
            break;
        }
    }
    if (entry) {
        // The packet was allocated from the first fragment's total and count. One that disagrees
        // is refused, since the bounds tested above used its own values.
        if (entry->packet->length != total || entry->fragmentCount != count)
            return 0;
    } else {
        if (peer->incomingQueuedBytes + total > kNetMaxIncomingQueued)
            return 0;
        // Created at full size without data; each fragment fills in its part. The whole total was
        // counted against the queue limit just above.
        NetPacket* packet = NetPacket::Create(nullptr, uint16_t(total), kNetPacketReliable);
        ++peer->dataCommandsReceived;
        entry = peer->QueueIncomingCommand(command[1], kCmdSendFragment, startNumber, 0, packet, count);
        if (!entry) {
            ++drops.duplicates;
            return 1;
        }
        entry->startSequenceNumber = startNumber;
    }
    // One bit per fragment, for example number 37 is bit 5 of word 1. Counting a fragment only
    // when its bit is new keeps fragmentsRemaining from reaching zero before all have arrived.
    uint32_t bit = 1u << (number % 32);
    if (entry->fragments[number / 32] & bit) {
        ++drops.duplicates;
        return 1;
    }
    --entry->fragmentsRemaining;
    entry->fragments[number / 32] |= bit;
    uint32_t copy = std::min<uint32_t>(length, entry->packet->length - offset);
    std::memcpy(entry->packet->data + offset, data + start, copy);
    return 1;
}

// ------------------------------------------------------ bandwidth throttle

void NetHost::BandwidthThrottle()
{
    // Sets each peer's packetThrottleLimit, a part of kNetThrottleScale, so that together they
    // stay within outgoingBandwidth; after connections change it also sends the peers new limits.
    // The same now marks the peers already settled in this run.
    uint32_t now = GetTime();
    uint32_t elapsed = now - bandwidthThrottleEpoch;
    if (elapsed < kNetBandwidthThrottleInterval || peerCount == 0)
        return;
    uint32_t connected = 0;
    uint64_t dataTotal = 0;
    for (uint32_t i = 0; i < peerCount; ++i) {
        if (peers[i].state == NetPeerState::Connected) {
            ++connected;
            dataTotal += peers[i].outgoingDataTotal;
        }
    }
    // The epoch is not moved here, so the interval goes on until a peer is connected.
    if (connected == 0)
        return;
    // The bytes allowed in the elapsed time: 100000 per second over 1500 ms gives 150000. A limit
    // of 0 means none and becomes the largest 32-bit value.
    uint64_t bandwidth = outgoingBandwidth == 0 ? 0xFFFFFFFFull : uint64_t(outgoingBandwidth) * elapsed / 1000;
    uint32_t remaining = connected;
    uint64_t throttle = kNetThrottleScale;
    bool changed = true;
    // Peers that can take less than the common throttle would give them are settled first at their
    // own limit. What they leave changes the throttle for the rest, so the search repeats until no
    // further peer is settled.
    while (remaining > 0 && changed) {
        changed = false;
        throttle = dataTotal < bandwidth ? kNetThrottleScale : (dataTotal ? bandwidth * kNetThrottleScale / dataTotal : kNetThrottleScale);
        for (uint32_t i = 0; i < peerCount; ++i) {
            NetPeer& peer = peers[i];
            if (peer.state != NetPeerState::Connected || peer.incomingBandwidth == 0 ||
                peer.outgoingBandwidthThrottleEpoch == now)
                continue;
            uint64_t share = uint64_t(peer.incomingBandwidth) * elapsed / 1000;
            // With 100000 bytes allowed and two peers that sent 100000 each, the throttle is half
            // the scale, or 50000 each. A peer that takes only 20000 is over its share and gets a
            // fifth of the scale.
            if (peer.outgoingDataTotal == 0 || throttle * peer.outgoingDataTotal / kNetThrottleScale <= share)
                continue;
            uint64_t limit = share * kNetThrottleScale / peer.outgoingDataTotal;
            // At least 1, so that rounding down does not stop the peer's traffic altogether.
            peer.packetThrottleLimit = uint32_t(std::max<uint64_t>(1, limit));
            if (peer.packetThrottle > peer.packetThrottleLimit)
                peer.packetThrottle = peer.packetThrottleLimit;
            peer.outgoingBandwidthThrottleEpoch = now;
            bandwidth -= std::min(bandwidth, share);
            dataTotal -= std::min<uint64_t>(dataTotal, share);
            --remaining;
            changed = true;
        }
    }
    if (remaining > 0) {
        for (uint32_t i = 0; i < peerCount; ++i) {
            NetPeer& peer = peers[i];
            if (peer.state != NetPeerState::Connected || peer.outgoingBandwidthThrottleEpoch == now)
                continue;
            // The peers not settled above all get the common throttle. The present throttle is
            // only lowered to the new limit here, not raised.
            peer.packetThrottleLimit = uint32_t(throttle);
            if (peer.packetThrottle > peer.packetThrottleLimit)
                peer.packetThrottle = peer.packetThrottleLimit;
        }
    }
    if (recalculateBandwidthLimits) {
        recalculateBandwidthLimits = false;
        uint64_t incoming = incomingBandwidth;
        uint64_t limit = 0;
        remaining = connected;
        if (incoming != 0) {
            changed = true;
            while (remaining > 0 && changed) {
                changed = false;
                limit = incoming / remaining;
                for (uint32_t i = 0; i < peerCount; ++i) {
                    NetPeer& peer = peers[i];
                    if (peer.state != NetPeerState::Connected || peer.incomingBandwidthThrottleEpoch == now)
                        continue;
                    if (peer.outgoingBandwidth != 0 && peer.outgoingBandwidth < limit)
                        continue;
                    peer.incomingBandwidthThrottleEpoch = now;
                    incoming -= std::min<uint64_t>(incoming, peer.outgoingBandwidth);
                    --remaining;
                    changed = true;
                    if (remaining == 0)
                        break;
                }
            }
        }
        for (uint32_t i = 0; i < peerCount; ++i) {
            NetPeer& peer = peers[i];
            if (peer.state != NetPeerState::Connected)
                continue;
            // Asks for an acknowledgement, so it is repeated until it arrives;
            // HandleBandwidthLimit reads it on the other side.
            uint8_t command[kNetMaxCommandSize] = {};
            command[0] = kCmdBandwidthLimit | kNetCommandAcknowledge;
            command[1] = kNetControlChannel;
            uint32_t share = peer.incomingBandwidthThrottleEpoch == now ? peer.outgoingBandwidth : uint32_t(limit);
            PutBe32(command + 4, share);
            PutBe32(command + 8, outgoingBandwidth);
            peer.QueueOutgoingCommand(command, nullptr, 0, 0);
        }
    }
    for (uint32_t i = 0; i < peerCount; ++i) {
        // The totals are per interval, so they restart together with the epoch set below.
        peers[i].incomingDataTotal = 0;
        peers[i].outgoingDataTotal = 0;
    }
    bandwidthThrottleEpoch = now;
}

}  // namespace vk2::net
