#pragma once
// Finding game servers on the local network: a client sends a 9-byte query
// to the locator port (at most every 0.66 s) and collects the 193-byte
// replies that servers send back, with a latency estimate; a server answers
// queries from its own socket with the game information it was given.
// Works over its own sockets, apart from the transport host. Main thread
// only.
#include <cstdint>
#include <vector>

#include "net/net_socket.h"

namespace vk2::net {

constexpr uint32_t kLanQueryMagic = 0xBABADEADu;
constexpr uint32_t kLanReplyMagic = 0xABBAABBAu;
constexpr int kLanQuerySize = 9;
constexpr int kLanReplySize = 193;
constexpr int kLanTextSize = 56;  // 55 characters and a zero
constexpr int kLanReceiveBuffer = 6176;
constexpr float kLanQueryInterval = 0.66f;
// Replies kept per query, and the time one sender waits for another answer.
constexpr int kLanMaxReplies = 64;
constexpr float kLanAnswerInterval = 0.5f;
// Datagrams read per socket and poll: a flood is drained each frame, so
// that a real query behind it is read (and answered) in time.
constexpr int kLanReadBudget = 1024;
// Senders remembered as answered; past it the oldest is forgotten.
constexpr size_t kLanMaxAnswered = 512;
// The server socket's receive buffer: room for a frame's worth of a flood.
constexpr int kLanServerBufferBytes = 1 << 20;

// Offsets in a reply.
namespace lan {
constexpr int kTime = 5, kPort = 9, kServerName = 11, kMapName = 67, kNextMapName = 123, kGameType = 179,
              kGameMode = 180, kCurPlayers = 181, kMaxPlayers = 182, kGameStarted = 183, kMapId = 184,
              kStartPlacement = 185, kFogOfWar = 186, kServerPlayerColor = 187, kTimerType = 188, kGameTime = 189;
}

struct LANReplyEntry {
    int32_t latency = 0;  // milliseconds
    uint8_t reply[kLanReplySize] = {};
    uint32_t host = 0;  // network order
    uint32_t port = 0;
};

struct LANServerInfo {
    char serverName[kLanTextSize] = {};
    char mapName[kLanTextSize] = {};
    char nextMapName[kLanTextSize] = {};
    uint8_t gameType = 0, gameMode = 0, curPlayers = 0, maxPlayers = 0, gameStarted = 0, mapId = 0,
            startPlacement = 0, fogOfWar = 0, serverPlayerColor = 0, timerType = 0;
    int32_t gameTime = 0;
};

// A text cut to 55 characters (the reply's zero byte may be missing).
void LanReadText(const uint8_t* field, char (&out)[kLanTextSize]);

class NetLANLocator {
public:
    NetLANLocator();
    ~NetLANLocator();
    NetLANLocator(const NetLANLocator&) = delete;
    NetLANLocator& operator=(const NetLANLocator&) = delete;

    // Binds the client socket (loopback unless `lan`); true at once when it
    // exists.
    bool StartupClient(bool lan);
    // Binds the server socket on the locator port; false when the bind fails.
    bool StartupServer(uint16_t locatorPort, bool lan);
    void CloseClient();
    void CloseServer();
    bool HasClient() const { return m_client != nullptr; }
    bool HasServer() const { return m_server != nullptr; }

    // Empties the reply list, then sends a query to the port (on the
    // loopback address unless `lan`, then to the broadcast address); false
    // without a client socket or within 0.66 s of the last query.
    bool SendQuery(uint16_t port, bool lan);
    // Every waiting datagram up to the read budget of each socket: replies
    // collected plus queries answered.
    int Poll();
    // Handles one datagram of a sender (the locator's own parsing; public for
    // the tests and the fuzzer).
    int HandleDatagram(const uint8_t* data, int length, const NetAddress& from);

    void SetServerInfo(const char* serverName, const char* mapName, const char* nextMapName, int gameMode,
                       int curPlayers, int maxPlayers, bool gameStarted, int mapId, int startPlacement, int fogOfWar,
                       int serverPlayerColor, int timerType, int gameTime);
    // Fills a reply from the server information.
    void BuildReply(uint8_t (&out)[kLanReplySize], const uint8_t queryTime[4]) const;

    // The clock (seconds since engine start); the engine's by default.
    float (*clock)() = nullptr;
    // The game port the replies announce.
    uint16_t gamePort = 14267;
    float lastQueryTime = -1000.0f;
    LANServerInfo info;
    std::vector<LANReplyEntry> replies;

private:
    float Now() const;
    struct Answered {
        uint32_t host;
        uint32_t port;
        float time;
    };

    NetSocket m_client;
    NetSocket m_server;
    std::vector<uint8_t> m_buffer;
    std::vector<Answered> m_answered;
};

}  // namespace vk2::net
