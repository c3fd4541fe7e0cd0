/*
 * Runs both ends of a query and reply exchange over datagram sockets. SendQuery stamps a query
 * with the current time; Poll reads the client socket, then the server socket, and hands each
 * datagram to HandleDatagram, which answers queries and files replies in the public list. The four
 * bytes of the query time tie the two ends together: a server echoes them, and the client takes a
 * reply only while they equal lastQueryTime. SetServerInfo must run before Poll for the answers to
 * carry current values.
 */
#include "net/net_lan_locator.h"

#include <algorithm>
#include <cstring>

#include "core/kernel/kernel_clock.h"

namespace vk2::net {

namespace {

float EngineSeconds()
{
    // The clock is updated first, so that the time read belongs to this call and not to an earlier
    // update.
    UpdateTime();
    return GetKernelClock().now;
}

void PutLe32(uint8_t* p, uint32_t v)
{
    // Low byte first on any machine: 0xBABADEAD is stored as AD DE BA BA.
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (8 * i));
}

uint32_t GetLe32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void CopyText(char (&out)[kLanTextSize], const char* text)
{
    // Clearing the whole array makes null text an empty string and keeps the tail of a longer
    // earlier name out of the replies, which carry all 56 bytes. The copy stops at 55, so the last
    // byte stays zero.
    std::memset(out, 0, sizeof out);
    if (text)
        std::strncpy(out, text, kLanTextSize - 1);
}

NetAddress Loopback(uint16_t port) { return NetAddress{NetHostFromOctets(127, 0, 0, 1), port}; }

}  // namespace

void LanReadText(const uint8_t* field, char (&out)[kLanTextSize])
{
    // Reads 55 bytes whatever they hold, so the field must have that many behind it.
    std::memcpy(out, field, kLanTextSize - 1);
    out[kLanTextSize - 1] = 0;
}

NetLANLocator::NetLANLocator() : m_buffer(kLanReceiveBuffer) { replies.reserve(16); }

NetLANLocator::~NetLANLocator() = default;

float NetLANLocator::Now() const { return clock ? clock() : EngineSeconds(); }

bool NetLANLocator::StartupClient(bool lan)
{
    if (m_client)
        return true;
    if (replies.capacity() < 16)
        replies.reserve(16);
    const NetAddress any = lan ? NetAddress{kNetHostAny, 0} : Loopback(0);
    return SocketBind(m_client, &any);
}

bool NetLANLocator::StartupServer(uint16_t locatorPort, bool lan)
{
    if (m_server)
        return true;
    const NetAddress at = lan ? NetAddress{kNetHostAny, locatorPort} : Loopback(locatorPort);
    // A receive buffer well above the transport's, so that a query flood
    // between two frames does not crowd out a real query.
    m_server = std::make_unique<plat::DatagramSocket>();
    plat::DatagramSocketOptions options;
    options.bufferBytes = kLanServerBufferBytes;
    options.broadcast = true;
    if (!m_server->Open(NetHostToPlatform(at.host), at.port, options)) {
        // A socket that failed to open is dropped, so HasServer stays false and a later call tries
        // again.
        m_server.reset();
        return false;
    }
    return true;
}

void NetLANLocator::CloseClient() { m_client.reset(); }

void NetLANLocator::CloseServer()
{
    m_server.reset();
    // A server opened again later starts with no remembered senders and answers each of them at
    // once.
    m_answered.clear();
}

bool NetLANLocator::SendQuery(uint16_t port, bool lan)
{
    // Emptied even when the query is then refused, so a caller has to take the replies out before
    // asking again.
    replies.clear();
    const float now = Now();
    // After a query at 10.0 s the next is refused at 10.5 s and goes out at 10.7 s. The start
    // value of -1000 lets the first one through.
    if (!m_client || lastQueryTime + kLanQueryInterval > now)
        return false;
    // Set before the send, so a failed send uses up the interval too.
    lastQueryTime = now;
    uint8_t query[kLanQuerySize];
    PutLe32(query, kLanQueryMagic);
    query[4] = kLanQuerySize;
    // Bytes 5 to 8 hold the float's raw bits. They serve as the query's tag and are compared as
    // bytes.
    std::memcpy(query + kLanQuerySize - 4, &lastQueryTime, 4);
    const NetAddress to = lan ? NetAddress{kNetHostBroadcast, port} : Loopback(port);
    NetBuffer buffer{kLanQuerySize, query};
    return SocketSend(m_client, &to, &buffer, 1) > 0;
}

int NetLANLocator::Poll()
{
    int count = 0;
    for (NetSocket* socket : {&m_client, &m_server}) {
        // Dropped and empty reads use up the budget as well, which bounds the loop whatever
        // arrives.
        for (int read = 0; *socket && read < kLanReadBudget; ++read) {
            NetBuffer buffer{uint32_t(m_buffer.size()), m_buffer.data()};
            NetAddress from;
            const int length = SocketReceive(*socket, &buffer, &from);
            if (length == -2)
                continue;  // longer than any locator datagram: dropped
            if (length < 0)
                break;
            if (length == 0) {
                // Nothing, or the report of a refused earlier send with
                // more datagrams behind it.
                uint32_t conditions = kNetWaitReceive;
                if (SocketWait(*socket, &conditions, 0) != 0 || !(conditions & kNetWaitReceive))
                    break;
                continue;
            }
            count += HandleDatagram(m_buffer.data(), length, from);
        }
    }
    return count;
}

int NetLANLocator::HandleDatagram(const uint8_t* data, int length, const NetAddress& from)
{
    int count = 0;
    bool answered = false;
    const float now = Now();
    // Senders answered within the interval are not answered again, so that a
    // few forged bytes cannot buy many replies.
    std::erase_if(m_answered, [&](const Answered& a) { return !(now - a.time < kLanAnswerInterval) || now < a.time; });
    int at = 0;
    // Messages may sit at any offset and follow one another: a recognised one is stepped over
    // whole, otherwise the scan moves on by one byte. Nine bytes cover a query; a reply checks for
    // its 193 separately.
    while (length - at >= kLanQuerySize) {
        const uint8_t* p = data + at;
        const uint32_t magic = GetLe32(p);
        if (magic == kLanQueryMagic && p[4] == kLanQuerySize) {
            float queryTime;
            std::memcpy(&queryTime, p + 5, 4);
            // A broadcast can come back to the server socket of the locator that sent it, which
            // must not list itself.
            const bool own = std::memcmp(&queryTime, &lastQueryTime, 4) == 0;
            const bool recent = std::any_of(m_answered.begin(), m_answered.end(), [&](const Answered& a) {
                return a.host == from.host && a.port == from.port;
            });
            if (m_server && !own && !answered && !recent) {
                uint8_t reply[kLanReplySize];
                BuildReply(reply, p + 5);
                NetBuffer buffer{kLanReplySize, reply};
                // Noted before the send, so a failed send counts as an answer too. The flag allows
                // one answer per datagram, however many queries are packed into it.
                answered = true;
                if (m_answered.size() >= kLanMaxAnswered)
                    m_answered.erase(m_answered.begin());  // the oldest
                m_answered.push_back({from.host, from.port, now});
                if (SocketSend(m_server, &from, &buffer, 1) > 0)
                    ++count;
            }
            at += kLanQuerySize;
            continue;
        }
        if (magic == kLanReplyMagic && p[4] == uint8_t(kLanReplySize) && length - at >= kLanReplySize) {
            // A reply to an earlier query is dropped, since its latency would be measured from the
            // wrong start.
            if (std::memcmp(p + lan::kTime, &lastQueryTime, 4) == 0 && int(replies.size()) < kLanMaxReplies) {
                LANReplyEntry entry;
                // Half the round trip in milliseconds: 0.25 s gives 125. The time a reply waited
                // for the next Poll is included.
                entry.latency = int32_t((now - lastQueryTime) * 500.0f);
                std::memcpy(entry.reply, p, kLanReplySize);
                entry.host = from.host;
                entry.port = from.port;
                replies.push_back(entry);
                ++count;
            }
            at += kLanReplySize;
            continue;
        }
        ++at;
    }
    return count;
}

void NetLANLocator::SetServerInfo(const char* serverName, const char* mapName, const char* nextMapName, int gameMode,
                                  int curPlayers, int maxPlayers, bool gameStarted, int mapId, int startPlacement,
                                  int fogOfWar, int serverPlayerColor, int timerType, int gameTime)
{
    CopyText(info.serverName, serverName);
    CopyText(info.mapName, mapName);
    CopyText(info.nextMapName, nextMapName);
    info.gameType = 0;
    // The narrowing casts keep the low 8 bits, so a value of 256 would be announced as 0.
    info.gameMode = uint8_t(gameMode);
    info.curPlayers = uint8_t(curPlayers);
    info.maxPlayers = uint8_t(maxPlayers);
    info.gameStarted = gameStarted ? 1 : 0;
    info.mapId = uint8_t(mapId);
    info.startPlacement = uint8_t(startPlacement);
    info.fogOfWar = uint8_t(fogOfWar);
    info.serverPlayerColor = uint8_t(serverPlayerColor);
    info.timerType = uint8_t(timerType);
    info.gameTime = gameTime;
}

void NetLANLocator::BuildReply(uint8_t (&out)[kLanReplySize], const uint8_t queryTime[4]) const
{
    std::memset(out, 0, sizeof out);
    PutLe32(out, kLanReplyMagic);
    out[4] = uint8_t(kLanReplySize);
    std::memcpy(out + lan::kTime, queryTime, 4);
    // Low byte first: 14267 is 0x37BB and goes out as BB 37.
    out[lan::kPort] = uint8_t(gamePort);
    out[lan::kPort + 1] = uint8_t(gamePort >> 8);
    // Each text takes its full 56 bytes, which is what places the next one: 11 + 56 = 67.
    std::memcpy(out + lan::kServerName, info.serverName, kLanTextSize);
    std::memcpy(out + lan::kMapName, info.mapName, kLanTextSize);
    std::memcpy(out + lan::kNextMapName, info.nextMapName, kLanTextSize);
    out[lan::kGameType] = info.gameType;
    out[lan::kGameMode] = info.gameMode;
    out[lan::kCurPlayers] = info.curPlayers;
    out[lan::kMaxPlayers] = info.maxPlayers;
    out[lan::kGameStarted] = info.gameStarted;
    out[lan::kMapId] = info.mapId;
    out[lan::kStartPlacement] = info.startPlacement;
    out[lan::kFogOfWar] = info.fogOfWar;
    out[lan::kServerPlayerColor] = info.serverPlayerColor;
    out[lan::kTimerType] = info.timerType;
    PutLe32(out + lan::kGameTime, uint32_t(info.gameTime));
}

}  // namespace vk2::net
