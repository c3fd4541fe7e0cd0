#pragma once
// The transport endpoint: one socket, up to 16 peer slots, the command
// handlers, datagram building and receiving, flow control. Service once per
// frame; it never logs and reports by results and counters.
#include <cstdint>
#include <memory>
#include <vector>

#include "net/net_peer.h"
#include "net/net_prefix_code.h"
#include "net/net_security.h"
#include "net/net_socket.h"

namespace vk2::net {

enum NetEventType : uint32_t {
    kNetEventNone = 0,
    kNetEventConnect = 1,
    kNetEventDisconnect = 2,
    kNetEventReceive = 3,
};

struct NetEvent {
    uint32_t type = kNetEventNone;
    NetPeer* peer = nullptr;
    uint32_t channelId = 0;
    uint32_t data = 0;
    NetPacket* packet = nullptr;
};

// The caller's event list: adding takes a reference to the packet,
// clearing releases them.
class NetEventList {
public:
    NetEventList() = default;
    ~NetEventList() { Clear(); }
    NetEventList(const NetEventList&) = delete;
    NetEventList& operator=(const NetEventList&) = delete;

    void Add(const NetEvent& event);
    void Clear();
    size_t Size() const { return m_events.size(); }
    bool Empty() const { return m_events.empty(); }
    const NetEvent& operator[](size_t i) const { return m_events[i]; }
    auto begin() const { return m_events.begin(); }
    auto end() const { return m_events.end(); }

private:
    std::vector<NetEvent> m_events;
};

// Why datagrams and commands were dropped, for tests and the statistics.
struct NetDropCounters {
    uint32_t shortDatagram = 0;  // under 8 bytes
    uint32_t slot = 0;           // peer id out of range, free slot or zombie
    uint32_t address = 0;        // another sender's IP
    uint32_t sessionId = 0;
    uint32_t envelope = 0;       // enciphered without a key, or failed to open
    uint32_t compression = 0;    // compressed without a table, or too long decoded
    uint32_t oversized = 0;      // above the receive buffer
    uint32_t rejectedCommands = 0;
    uint32_t duplicates = 0;     // data commands already received or delivered
    uint32_t unmatchedAcknowledgements = 0;
    uint32_t pendingReplaced = 0;  // waiting connects pushed out by newer ones
};

// A connect whose challenge is not answered yet. It holds no peer slot: the
// slot is taken when the answer checks out, so that unanswered connects
// cannot keep a joiner out.
struct NetPendingConnect {
    bool used = false;
    NetAddress address;
    uint16_t sessionId = 0;
    uint8_t slot = 0;  // the peer id the VerifyConnect announced
    uint8_t outgoingPeerId = kNetNoPeerId;
    uint32_t channelCount = 0;
    uint16_t mtu = kNetDefaultMtu;
    uint16_t windowSize = kNetWindowMax;
    uint32_t incomingBandwidth = 0, outgoingBandwidth = 0;
    uint32_t throttleInterval = 0, throttleAcceleration = 0, throttleDeceleration = 0;
    uint8_t challengeRandom[64] = {};
    uint8_t verify[kNetMaxCommandSize] = {};  // the VerifyConnect, sent again for a repeated connect
    uint32_t createdTime = 0;
};

// At most this many connects wait for their answer, at most two from one
// sender (address and port); each is forgotten after 5 s. A new one past a
// limit takes the place of the oldest.
constexpr uint32_t kNetMaxPendingConnects = 32;
constexpr uint32_t kNetPendingConnectsPerSender = 2;
constexpr uint32_t kNetPendingConnectLifetime = 5000;

struct NetCompressionStats {
    float averageRatio = 1.0f, lastRatio = 1.0f, lowestRatio = 1.0f, highestRatio = 0.0f;
    uint32_t compressedLength = 0, compressibleLength = 0;
    float compressibleRatio = 0.0f;
};

class NetHost {
public:
    NetHost();
    virtual ~NetHost();
    NetHost(const NetHost&) = delete;
    NetHost& operator=(const NetHost&) = delete;

    // Binds a socket (any address and port without one) and sets up the
    // peer slots (1 to 16). False when the bind fails or the count is out
    // of range.
    bool Open(const NetAddress* bindAddress, uint32_t peerCount);
    // The same over a link the caller keeps alive (the tests' simulator).
    bool OpenLink(NetLink* link, uint32_t peerCount, const NetAddress& localAddress);
    bool IsOpen() const { return m_link != nullptr; }
    // Starts a connection to a remote host with 1 to 3 channels; the peer
    // in Connecting, or none when no slot is free or the count is wrong.
    NetPeer* Connect(const NetAddress& address, uint32_t channelCount);

    // 1 when events were added, 0 when the timeout passed, -1 on a socket
    // receive or wait error, -2 when a send failed.
    int Service(NetEventList& events, uint32_t timeoutMs);
    bool Flush();
    void Close();

    void DumpByteFrequencies(char* out, size_t size) const;

    // Test operations: a key pair from two 128-bit primes, and a prefix
    // code (for both directions) from 256 byte counts.
    bool InstallTestKeyPair(const uint32_t prime1[4], const uint32_t prime2[4]);
    void InstallTestPrefixCode(const uint32_t frequencies[256]);

    // Fields the network system reads.
    NetAddress address;
    uint32_t incomingBandwidth = 0, outgoingBandwidth = 0;
    uint32_t bandwidthThrottleEpoch = 0;
    uint16_t mtu = kNetDefaultMtu;
    bool recalculateBandwidthLimits = false;
    uint32_t peerCount = 0;
    NetPeer peers[kNetMaxPeers];
    uint32_t totalSent = 0, totalReceived = 0;
    NetCompressionStats receiveCompression, sendCompression;
    uint32_t incomingByteFrequencies[256] = {};
    uint32_t outgoingByteFrequencies[256] = {};
    bool refuseConnections = false;
    uint32_t serviceTime = 0;
    NetDropCounters drops;
    const NetKeyPair& KeyPair() const { return m_keyPair; }

    // Used by the peers.
    void NotifyConnect(NetPeer& peer, NetEventList& events);
    void NotifyDisconnect(NetPeer& peer, NetEventList& events);
    int SendOutgoing(NetEventList& events, bool checkTimeouts);

private:
    friend class NetPeer;

    bool DispatchIncoming(NetEventList& events);
    int ReceiveIncoming(NetEventList& events);
    bool HandleIncoming(NetEventList& events);
    void BandwidthThrottle();
    void SendAcknowledgements(NetPeer& peer);
    void SendReliable(NetPeer& peer);
    void SendUnreliable(NetPeer& peer);
    void UpdatePacketLoss(NetPeer& peer);
    void CountTraffic(uint32_t& secondStart, uint32_t& thisSecond, uint32_t& lastSecond, uint32_t bytes);

    // The handler of a command number other than Connect; 0 (rejected) for
    // any number without one.
    int HandleCommand(uint8_t number, NetEventList& events, NetPeer* peer, const uint8_t* command,
                      uint32_t& position, const uint8_t* data);
    int HandleAcknowledge(NetEventList&, NetPeer*, const uint8_t*, uint32_t&, const uint8_t*);
    // Answers a Connect with a VerifyConnect and keeps it as pending; false
    // when it is refused (nothing is sent then).
    bool HandleConnect(const uint8_t* command);
    // The live pending connect of the sender for the session and slot.
    NetPendingConnect* FindPendingConnect(const NetAddress& from, uint16_t session, uint8_t slot);
    // A ConnectAnswer to a pending connect: with a good challenge and
    // password digest its slot is taken and returned (AcknowledgingConnect,
    // for HandleConnectAnswer to complete); otherwise the sender is told to
    // disconnect and the pending connect is dropped.
    NetPeer* AdmitPendingConnect(NetPendingConnect& pending, const uint8_t* command);
    // Sends one command to a sender that has no peer slot.
    void SendWithoutPeer(const NetAddress& to, uint8_t peerId, uint16_t session, const uint8_t* command);
    int HandleVerifyConnect(NetEventList&, NetPeer*, const uint8_t*, uint32_t&, const uint8_t*);
    int HandleConnectAnswer(NetEventList&, NetPeer*, const uint8_t*, uint32_t&, const uint8_t*);
    int HandleDisconnect(NetEventList&, NetPeer*, const uint8_t*, uint32_t&, const uint8_t*);
    int HandlePing(NetEventList&, NetPeer*, const uint8_t*, uint32_t&, const uint8_t*);
    int HandleSendReliable(NetEventList&, NetPeer*, const uint8_t*, uint32_t&, const uint8_t*);
    int HandleSendUnreliable(NetEventList&, NetPeer*, const uint8_t*, uint32_t&, const uint8_t*);
    int HandleSendUnsequenced(NetEventList&, NetPeer*, const uint8_t*, uint32_t&, const uint8_t*);
    int HandleSendFragment(NetEventList&, NetPeer*, const uint8_t*, uint32_t&, const uint8_t*);
    int HandleBandwidthLimit(NetEventList&, NetPeer*, const uint8_t*, uint32_t&, const uint8_t*);
    int HandleThrottleConfigure(NetEventList&, NetPeer*, const uint8_t*, uint32_t&, const uint8_t*);
    // Common checks of the data commands; moves the position past the data.
    bool CheckDataCommand(NetPeer* peer, const uint8_t* command, uint32_t& position, uint32_t dataLength);
    // The first disconnected peer, reset and given its channels, state and
    // address; null when every peer is in use.
    NetPeer* TakeFreePeer(uint32_t channelCount, NetPeerState state, const NetAddress& address);
    // A whole-packet data command's length and start, when it checks out and
    // the peer's incoming queue has room for it.
    bool TakeDataCommand(NetPeer* peer, const uint8_t* command, uint32_t& position, uint16_t& length,
                         uint32_t& start);

    NetLink* m_link = nullptr;
    std::unique_ptr<NetLink> m_ownedLink;
    uint32_t m_lastServicedPeer = 0;
    // The datagram being built.
    uint32_t m_packetSize = 0;
    uint8_t m_commands[kNetMaxCommands][kNetMaxCommandSize] = {};
    uint32_t m_commandCount = 0;
    NetBuffer m_buffers[kNetMaxBuffers] = {};
    uint32_t m_bufferCount = 0;
    bool m_continueSending = false;
    uint8_t m_header[kNetHeaderSize] = {};
    NetPrefixCode m_decodingTable, m_encodingTable;
    // Compression output and decompression scratch.
    std::unique_ptr<uint8_t[]> m_scratch;
    // The datagram being handled.
    NetAddress m_receivedAddress;
    std::unique_ptr<uint8_t[]> m_packetData;
    uint32_t m_receivedDataLength = 0;
    // Sealing happens here, apart from the datagram being parsed (a flush
    // can run during parsing).
    std::unique_ptr<uint8_t[]> m_sealData;
    NetKeyPair m_keyPair;
    NetPendingConnect m_pending[kNetMaxPendingConnects];
};

}  // namespace vk2::net
