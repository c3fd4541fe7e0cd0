#include "game/remote_console.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <strings.h>
#include <thread>
#include <vector>

#include "core/console/command_args.h"
#include "core/console/console_commands.h"
#include "core/console/cvar.h"
#include "core/kernel/logger.h"
#include "core/kernel/message_bus.h"
#include "core/kernel/startup_services.h"
#include "game/capture_commands.h"
#include "game/game_app.h"
#include "platform/net/datagram_socket.h"
#include "render/texture/texture.h"
#include "render/texture/texture_file.h"
#include "script/script_server.h"

namespace vk2 {

namespace {

// The server's settings, linked with the engine's variables at start-up.
constinit CVar net_debugServer{"net_debugServer", CVarType::Int, "0"};
constinit CVar net_debugServerPort{"net_debugServerPort", "29070", 0, 65535};
constinit CVar net_debugServerLan{"net_debugServerLan", CVarType::Int, "0"};
CVarLink g_linkServer(net_debugServer);
CVarLink g_linkPort(net_debugServerPort);
CVarLink g_linkLan(net_debugServerLan);

}  // namespace

namespace net {

namespace {

constexpr int kOutputBytes = 8192;
constexpr int kMaxRequest = 512;
constexpr int kMaxRcon = 256;
constexpr int kReceiveBytes = 16384;
constexpr int kChunkBytes = 8192;
constexpr int kMaxCandidates = 1024;
int g_screenshotWaitMs = 2000;
int g_screenshotSliceMs = 1000;
constexpr int kScreenshotStrayDatagrams = 64;
// Datagrams read a frame: a flood is drained, so that a real request
// behind it is read in time.
constexpr int kReadBudget = 256;
// Requests served per sender: a burst, then a few a second; the rest is
// read and dropped. The seconds the game spent between two reads (a long
// frame) count for the sender: what it sent meanwhile at the rate is
// served. Senders remembered: the oldest is forgotten past it.
constexpr double kSenderBurst = 20.0;
constexpr double kSenderRate = 10.0;
constexpr size_t kMaxSenders = 256;
constexpr const char* kBuildText = " demo release build local (May  4 2011 19:22:43)";
constexpr const char* kMask = "********";

using Clock = std::chrono::steady_clock;

struct Server {
    bool started = false;
    plat::DatagramSocket socket;
    // The remote flag and the output buffer: log lines may come from any
    // thread, so the sink, Begin and Flush take the lock.
    std::mutex outputLock;
    bool remote = false;
    plat::DatagramAddress client;
    char output[kOutputBytes] = {};
    int outputLength = 0;
    // Screenshot transfer, main thread only once announced.
    std::vector<uint8_t> image;
    int width = 0, height = 0, pitch = 0;
    size_t sendPosition = 0;
    bool transferDone = true;
    Clock::time_point lastChunk;
    plat::DatagramAddress shotClient;
    // The capture waiting to be announced (written on the render worker).
    std::mutex pendingLock;
    std::vector<uint8_t> pending;
    int pendingWidth = 0, pendingHeight = 0;
    // From the capture until the transfer ended.
    std::atomic<bool> busy{false};
    // Each sender's allowance of requests (main thread).
    struct Allowance {
        plat::DatagramAddress sender;
        double tokens;
        Clock::time_point refilled;
        bool warned;
    };
    std::vector<Allowance> allowances;
    // The last read of the socket (zero before the first).
    Clock::time_point lastDrain{};
};
Server g_server;

const char* AddressText(const plat::DatagramAddress& a)
{
    static char text[4][32];
    static int next = 0;
    char* out = text[next++ & 3];
    std::snprintf(out, 32, "%u.%u.%u.%u:%u", (a.ip >> 24) & 255, (a.ip >> 16) & 255, (a.ip >> 8) & 255, a.ip & 255,
                  unsigned(a.port));
    return out;
}

void Append(const char* text)
{
    Server& s = g_server;
    int length = int(std::strlen(text));
    int room = kOutputBytes - 1 - s.outputLength;
    if (length > room)
        length = room;
    if (length <= 0)
        return;
    std::memcpy(s.output + s.outputLength, text, size_t(length));
    s.outputLength += length;
    s.output[s.outputLength] = 0;
}

// Collects every log line while a request is served or the client asked.
class RemoteOutputSink : public LogSink {
public:
    void Write(uint32_t level, const char*, int, const char* message) override
    {
        std::lock_guard<std::mutex> guard(g_server.outputLock);
        if (!g_server.started || !g_server.remote)
            return;
        const char* prefix = "";
        if (level == 1 || level == 2)
            prefix = "^7";
        else if (level == 4)
            prefix = "^3";
        else if (level == 8 || level == 16)
            prefix = "^1";
        Append(prefix);
        Append(message ? message : "");
        Append("\n");
    }
};
RemoteOutputSink g_sink;

void Begin(const plat::DatagramAddress& address)
{
    std::lock_guard<std::mutex> guard(g_server.outputLock);
    g_server.client = address;
    g_server.remote = true;
    g_server.outputLength = 0;
    g_server.output[0] = 0;
}

void Flush()
{
    Server& s = g_server;
    if (!s.image.empty())
        return;
    std::lock_guard<std::mutex> guard(s.outputLock);
    if (s.outputLength > 0)
        s.socket.SendTo(s.client, s.output, s.outputLength);
    s.outputLength = 0;
    s.output[0] = 0;
    s.remote = false;
    s.client = {};
}

bool IsMasked(const CVar* v)
{
    return strcasecmp(v->Name(), "net_password") == 0;
}

void RunConsoleLine(const char* text)
{
    if (*text == '/' || *text == '\\')
        ++text;
    CommandArgs args;
    args.TokenizeLine(text);
    CVar* v = args.Count() > 0 ? FindCVar(args[0]) : nullptr;
    if (!v) {
        AppendCommandText(text);
        AppendCommandText("\n");
        ExecuteCommandBuffer();
        return;
    }
    if (args.Count() > 1) {
        std::string value = args[1];
        if (v->Type() == CVarType::String || v->Type() == CVarType::Color)
            for (int i = 2; i < args.Count(); ++i) {
                value += ' ';
                value += args[i];
            }
        if (v->SetString(value.c_str()))
            ConsolePrintf("%s changed to \"%s\"", v->Name(), v->GetString());
        else
            ConsolePrintf("^1Cannot change '%s'. Return previous value \"%s\"", v->Name(), v->GetString());
        return;
    }
    ConsolePrintf("%s = \"%s\", default: \"%s\"", v->Name(), IsMasked(v) ? kMask : v->GetString(),
                  v->DefaultText());
    if (v->Description() && *v->Description())
        ConsolePrintf("^5%s", v->Description());
}

void RunCommandText(const char* text)
{
    if (*text == '!') {
        if (!g_scriptServer.IsRunning() || !g_scriptServer.ExecString(text + 1, "rcon"))
            ConsolePrintf("^1Script error: %s", g_scriptServer.GetLastError());
        return;
    }
    RunConsoleLine(text);
}

void Complete(const char* prefix)
{
    struct Candidate {
        const char* name;
        CVar* variable;
    };
    std::vector<Candidate> found;
    size_t n = std::strlen(prefix);
    for (int i = 0; i < CVarCount() && int(found.size()) < kMaxCandidates; ++i)
        if (CVar* v = CVarAt(i); v && strncasecmp(v->Name(), prefix, n) == 0)
            found.push_back({v->Name(), v});
    for (int i = 0; int(found.size()) < kMaxCandidates; ++i) {
        ConsoleCommand* c = GetCommandByIndex(i);
        if (!c)
            break;
        if (c->name && strncasecmp(c->name, prefix, n) == 0)
            found.push_back({c->name, nullptr});
    }
    if (found.empty())
        return;
    size_t common = std::strlen(found[0].name);
    for (size_t i = 1; i < found.size(); ++i) {
        size_t other = std::strlen(found[i].name);
        size_t limit = std::min(common, other);
        size_t k = std::min(n, limit);
        while (k < limit && found[i].name[k] == found[0].name[k])
            ++k;
        common = k;
    }
    std::string first(found[0].name, common);
    std::stable_sort(found.begin(), found.end(),
                     [](const Candidate& a, const Candidate& b) { return std::strcmp(a.name, b.name) < 0; });
    for (const Candidate& c : found) {
        if (c.variable)
            ConsolePrintf("^7%s^2 = '%s'", c.name, IsMasked(c.variable) ? kMask : c.variable->GetString());
        else
            ConsolePrintf("^7%s", c.name);
    }
    // The common part is taken from the first name found, before sorting.
    ConsolePrintf("$cmdrun$%s%s", first.c_str(), found.size() == 1 ? " " : "");
}

void SendNextChunk()
{
    Server& s = g_server;
    if (s.transferDone || s.image.empty())
        return;
    size_t remaining = s.image.size() - s.sendPosition;
    if (remaining > size_t(kChunkBytes)) {
        s.socket.SendTo(s.shotClient, s.image.data() + s.sendPosition, kChunkBytes);
        s.sendPosition += kChunkBytes;
        return;
    }
    s.socket.SendTo(s.shotClient, s.image.data() + s.sendPosition, int(remaining));
    s.transferDone = true;
    s.image.clear();
    s.image.shrink_to_fit();
    s.busy = false;
}

void AbandonTransfer()
{
    Server& s = g_server;
    VK2_ERROR("net::HandleDbgRequests: screenshot transfer to %s abandoned", AddressText(s.shotClient));
    s.transferDone = true;
    s.image.clear();
    s.image.shrink_to_fit();
    s.busy = false;
}

// Main thread: a capture the renderer handed over becomes the image and is
// announced to the client that asked; a transfer whose client stopped
// asking is given up on.
void AdoptOrExpireTransfer()
{
    Server& s = g_server;
    if (s.image.empty()) {
        std::unique_lock<std::mutex> guard(s.pendingLock);
        if (s.pending.empty())
            return;
        s.image.swap(s.pending);
        s.width = s.pendingWidth;
        s.height = s.pendingHeight;
        guard.unlock();
        s.pitch = s.width * 3;
        s.sendPosition = 0;
        s.transferDone = false;
        s.lastChunk = Clock::now();
        char announce[64];
        int n = std::snprintf(announce, sizeof announce, "@getscreenshot@%d:%d:%d:", s.width, s.height, s.pitch);
        s.socket.SendTo(s.shotClient, announce, n);
        return;
    }
    if (!s.transferDone && Clock::now() - s.lastChunk > std::chrono::milliseconds(g_screenshotWaitMs))
        AbandonTransfer();
}

// Serves the "screenshot_proceed " requests of a running transfer, within
// a time and a count bound so that a client that stopped asking cannot hold
// the frame: a gap longer than the wait gives the client up; past the
// frame's slice, or after too many other datagrams, the frame goes on and
// the client's next request continues the transfer.
void RunScreenshotTransfer()
{
    Server& s = g_server;
    SendNextChunk();
    s.lastChunk = Clock::now();
    auto deadline = s.lastChunk + std::chrono::milliseconds(g_screenshotWaitMs);
    const auto sliceEnd = s.lastChunk + std::chrono::milliseconds(g_screenshotSliceMs);
    int stray = 0;
    char buffer[kReceiveBytes];
    for (;;) {
        if (s.transferDone || stray >= kScreenshotStrayDatagrams)
            return;
        auto now = Clock::now();
        if (now >= deadline)
            break;
        if (now >= sliceEnd)
            return;
        plat::DatagramAddress from;
        int n = s.socket.Receive(&from, buffer, sizeof buffer);
        if (n <= 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        if (n >= 23 && std::memcmp(buffer, "\xFF\xFF\xFF\xFF", 4) == 0 &&
            std::memcmp(buffer + 4, "screenshot_proceed ", 19) == 0 && from.ip == s.shotClient.ip &&
            from.port == s.shotClient.port) {
            SendNextChunk();
            s.lastChunk = Clock::now();
            deadline = s.lastChunk + std::chrono::milliseconds(g_screenshotWaitMs);
        } else {
            ++stray;
        }
    }
    AbandonTransfer();
}

// Drops a running or waiting transfer (the socket closed).
void ClearTransfer()
{
    Server& s = g_server;
    s.image.clear();
    s.transferDone = true;
    {
        std::lock_guard<std::mutex> guard(s.pendingLock);
        s.pending.clear();
    }
    s.busy = false;
}

void OpenSocket()
{
    Server& s = g_server;
    if (s.socket.IsOpen())
        return;
    uint32_t ip = net_debugServerLan.GetBool() ? plat::kAnyIp : plat::kLoopbackIp;
    if (!s.socket.Open(ip, uint16_t(net_debugServerPort.GetInt())))
        VK2_ERROR("net::InitDebugServer: cannot open port %d (error %d)", net_debugServerPort.GetInt(),
                  s.socket.LastError());
}

// net_debugServer opens and closes the socket while the server runs.
bool OnDebugServerChanged(CVar* variable, uint32_t)
{
    if (!g_server.started)
        return true;
    if (variable->GetBool()) {
        OpenSocket();
    } else {
        g_server.socket.Close();
        ClearTransfer();
    }
    return true;
}

}  // namespace

void SetScreenshotTransferWait(int milliseconds)
{
    g_screenshotWaitMs = milliseconds;
}

void SetScreenshotTransferSlice(int milliseconds)
{
    g_screenshotSliceMs = milliseconds;
}

bool InitDebugServer(bool devMode)
{
    Server& s = g_server;
    if (s.started)
        return true;
    s.started = true;
    if (Logger* logger = GetLogger())
        logger->AddSink(&g_sink, kLogMaskAll);
    net_debugServer.SetChangeCallback(OnDebugServerChanged);
    if (devMode || net_debugServer.GetBool())
        OpenSocket();
    return true;
}

void ShutdownDebugServer()
{
    Server& s = g_server;
    if (!s.started)
        return;
    if (Logger* logger = GetLogger())
        logger->RemoveSink(&g_sink);
    s.socket.Close();
    {
        std::lock_guard<std::mutex> guard(s.outputLock);
        s.remote = false;
        s.outputLength = 0;
    }
    ClearTransfer();
    s.allowances.clear();
    s.lastDrain = {};
    s.started = false;
}

bool IsDebugServerOpen()
{
    return g_server.socket.IsOpen();
}

int DebugServerPort()
{
    return g_server.socket.LocalPort();
}

namespace {

// Whether the sender may be served now: a burst, then a few requests a
// second; at most `capacity` are saved up. The first refusal of a run is
// logged.
bool TakeAllowance(const plat::DatagramAddress& sender, double capacity)
{
    Server& s = g_server;
    const auto now = Clock::now();
    Server::Allowance* entry = nullptr;
    for (auto& a : s.allowances)
        if (a.sender.ip == sender.ip && a.sender.port == sender.port)
            entry = &a;
    if (!entry) {
        if (s.allowances.size() >= kMaxSenders) {
            auto oldest = std::min_element(s.allowances.begin(), s.allowances.end(),
                                           [](const auto& a, const auto& b) { return a.refilled < b.refilled; });
            s.allowances.erase(oldest);
        }
        s.allowances.push_back({sender, capacity, now, false});
        entry = &s.allowances.back();
    }
    const double elapsed = std::chrono::duration<double>(now - entry->refilled).count();
    entry->tokens = std::min(capacity, entry->tokens + elapsed * kSenderRate);
    entry->refilled = now;
    if (entry->tokens < 1.0) {
        if (!entry->warned)
            VK2_ERROR("net::HandleDbgRequests: too many requests from %s, some are dropped", AddressText(sender));
        entry->warned = true;
        return false;
    }
    entry->tokens -= 1.0;
    entry->warned = false;
    return true;
}

}  // namespace

void HandleDbgRequests()
{
    Server& s = g_server;
    if (!s.socket.IsOpen())
        return;
    AdoptOrExpireTransfer();
    // A sender that kept to the rate while the game did not read (a frame of
    // seconds) has more waiting than a burst: all of it is served.
    const auto now = Clock::now();
    const double gap =
        s.lastDrain == Clock::time_point{} ? 0.0 : std::chrono::duration<double>(now - s.lastDrain).count();
    s.lastDrain = now;
    const double capacity = kSenderBurst + gap * kSenderRate;
    char buffer[kReceiveBytes];
    for (int read = 0; read < kReadBudget && s.socket.IsOpen(); ++read) {
        plat::DatagramAddress from;
        int n = s.socket.Receive(&from, buffer, sizeof buffer);
        if (n < 0) {
            Log(LogLevel::ERROR, "Network", 0, "Socket::Receive: error %d", s.socket.LastError());
            return;
        }
        if (n == 0)
            return;
        // The client of a running transfer asks for each chunk: not limited.
        const bool transfer = !s.image.empty() && from.ip == s.shotClient.ip && from.port == s.shotClient.port;
        if (!transfer && !TakeAllowance(from, capacity))
            continue;
        HandleDatagram(from.ip, from.port, buffer, n);
    }
}

void HandleDatagram(uint32_t senderIp, uint16_t senderPort, const char* data, int size)
{
    Server& s = g_server;
    plat::DatagramAddress sender{senderIp, senderPort};
    // A request runs anything: only this machine may send one unless the
    // local network was opened.
    if (!plat::IsLoopbackIp(senderIp) && !net_debugServerLan.GetBool()) {
        VK2_ERROR("net::HandleDbgRequests: refused packet from %s", AddressText(sender));
        return;
    }
    if (size < 4 || std::memcmp(data, "\xFF\xFF\xFF\xFF", 4) != 0) {
        VK2_ERROR("net::HandleDbgRequests: invalid packet from %s", AddressText(sender));
        return;
    }
    char text[kMaxRequest + 1];
    int length = 0;
    for (int i = 4; i < size && length < kMaxRequest; ++i) {
        if (data[i] == 0 || data[i] == '\n')
            break;
        text[length++] = data[i];
    }
    text[length] = 0;
    CommandArgs args;
    args.TokenizeLine(text);
    if (args.Count() == 0) {
        VK2_ERROR("net::HandleDbgRequests: empty packet from %s", AddressText(sender));
        return;
    }
    const char* word = args[0];
    if (strncasecmp(text, "rcon ", 5) == 0) {
        const char* command = text + 5;
        size_t commandLength = std::strlen(command);
        if (commandLength == 0 || commandLength > size_t(kMaxRcon)) {
            VK2_ERROR("Invalid rcon from '%s'", AddressText(sender));
            return;
        }
        if (s.remote) {
            RunCommandText(command);
            return;
        }
        Begin(sender);
        RunCommandText(command);
        Flush();
    } else if (strcasecmp(word, "remoteoutput") == 0) {
        if (!s.remote)
            Begin(sender);
    } else if (strcasecmp(word, "directoutput") == 0) {
        if (s.remote)
            Flush();
    } else if (strcasecmp(word, "update") == 0) {
        Flush();
        Begin(sender);
    } else if (strcasecmp(word, "screenshot_proceed") == 0) {
        if (!s.image.empty() && sender.ip == s.shotClient.ip && sender.port == s.shotClient.port)
            RunScreenshotTransfer();
    } else if (strcasecmp(word, "screenshot") == 0) {
        if (IsScreenshotTransferRunning())
            return;
        // The capture request is written while the render worker may run
        // the screenshot machine: the frame's render job ends first. The
        // request is the one of the console line "g_screenshot LAN": a
        // plain shot without overlays under the reserved name.
        if (GameApp* game = GetGameApp())
            RequestScreenshot(*game, true, "LAN", 1);
        else if (MessageBus* bus = GetMessageBus())
            bus->Send(BusMessage{kMsgRenderSync, 0, 0});
        s.shotClient = sender;
    } else if (strncasecmp(text, "complete ", 9) == 0) {
        bool flush = false;
        if (!s.remote) {
            Begin(sender);
            flush = true;
        }
        Complete(text + 9);
        if (flush)
            Flush();
    } else if (strcasecmp(word, "frames") == 0) {
        // The count of frames the game has run, for watchers that check
        // the game keeps drawing; answered directly, not through the log.
        GameApp* game = GetGameApp();
        char reply[32];
        int n = std::snprintf(reply, sizeof reply, "frames %u", game ? game->renderedFrames : 0u);
        s.socket.SendTo(sender, reply, n);
    } else if (strcasecmp(word, "ping") == 0) {
        bool flush = !s.remote;
        if (flush)
            Begin(sender);
        ConsolePrintf("^2Hey, client '%s': PONG! From %s%s", AddressText(sender), GetProductName(), kBuildText);
        if (flush)
            Flush();
    } else {
        VK2_ERROR("net::HandleDbgRequests: bad packet from %s", AddressText(sender));
    }
}

bool IsScreenshotTransferRunning()
{
    return g_server.busy;
}

void StartScreenshotTransfer(const uint8_t* rows, int width, int height, int pitch)
{
    Server& s = g_server;
    if (!rows || width <= 0 || height <= 0 || pitch < width * 4)
        return;
    if (s.busy.exchange(true))
        return;
    std::vector<uint8_t> packed(size_t(width) * size_t(height) * 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            std::memcpy(&packed[(size_t(y) * size_t(width) + size_t(x)) * 3],
                        rows + size_t(y) * size_t(pitch) + size_t(x) * 4, 3);
    std::lock_guard<std::mutex> guard(s.pendingLock);
    s.pending.swap(packed);
    s.pendingWidth = width;
    s.pendingHeight = height;
}

bool CaptureScreenshotForRemote(const rend::Texture* texture)
{
    if (IsScreenshotTransferRunning())
        return true;
    uint32_t width = 0, height = 0;
    rend::GetTextureSize(texture, &width, &height);
    std::vector<uint32_t> pixels(size_t(width) * size_t(height));
    if (width == 0 || height == 0 || !rend::ReadTexturePixels(pixels.data(), height, texture, width)) {
        VK2_ERROR("cannot lock texture surface");
        return false;
    }
    // A8R8G8B8 in memory: blue, green, red, alpha.
    StartScreenshotTransfer(reinterpret_cast<const uint8_t*>(pixels.data()), int(width), int(height),
                            int(width) * 4);
    return true;
}

}  // namespace net

}  // namespace vk2
