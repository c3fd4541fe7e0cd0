// The debug remote console over a loopback socket: console lines, script
// text, variables, completion, ping, mirrored output, malformed and foreign
// requests, and the screenshot transfer.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "core/console/console_commands.h"
#include "core/console/cvar_table.h"
#include "core/kernel/logger.h"
#include "core/kernel/message_bus.h"
#include "core/kernel/startup_services.h"
#include "core/lexan/lexan.h"
#include "game/remote_console.h"
#include "platform/net/datagram_socket.h"
#include "script/script_dict.h"
#include "script/script_server.h"
#include "support/log_capture.h"

namespace vk2 {
namespace {

// Server and client share the test's thread: Send only queues a datagram on the loopback socket,
// and nothing is answered until Serve calls HandleDbgRequests. Each test gets a newly opened
// server and client, while console variables, commands, the message bus and the transfer settings
// are global and carry over to the next test in the process unless put back.
class RemoteConsoleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!AreStaticCVarsRegistered())
            RegisterStaticCVars();
        CreateLogger();
        if (!GetMessageBus())
            CreateMessageBus();
        SetProductName();
        if (!FindCommand("echo"))
            RegisterBuiltinCommands();
        ASSERT_NE(FindCVar("net_debugServerPort"), nullptr);
        // Port 0 lets the system choose a free port. It has to be set before InitDebugServer, and
        // the number chosen is read back below through DebugServerPort.
        FindCVar("net_debugServerPort")->SetInt(0);
        ASSERT_TRUE(net::InitDebugServer(true));
        ASSERT_TRUE(net::IsDebugServerOpen());
        ASSERT_TRUE(m_client.Open(plat::kLoopbackIp, 0));
        m_server = {plat::kLoopbackIp, uint16_t(net::DebugServerPort())};
    }
    void TearDown() override { net::ShutdownDebugServer(); }

    void Send(const std::string& request, bool header = true)
    {
        std::string packet = (header ? std::string("\xFF\xFF\xFF\xFF", 4) : std::string()) + request;
        ASSERT_TRUE(m_client.SendTo(m_server, packet.data(), int(packet.size())));
    }
    // Serves one request and returns the reply (empty when none came).
    std::string Serve()
    {
        // Fifty tries with 2 ms pauses: a test that expects no reply spends at least 100 ms here.
        // The first datagram ends the loop, and later ones stay queued on the client socket for
        // the next read.
        for (int i = 0; i < 50; ++i) {
            net::HandleDbgRequests();
            char buffer[20000];
            int n = m_client.Receive(nullptr, buffer, sizeof buffer);
            if (n > 0)
                return std::string(buffer, size_t(n));
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return {};
    }
    std::string Ask(const std::string& request)
    {
        // Reply and request are matched by order alone, so a datagram left unread from an earlier
        // request would be returned here instead.
        Send(request);
        return Serve();
    }
    std::string ClientAddress() const { return "127.0.0.1:" + std::to_string(m_client.LocalPort()); }

    plat::DatagramSocket m_client;
    plat::DatagramAddress m_server;
    test::LogCapture m_log;
};

TEST_F(RemoteConsoleTest, RconRunsALineAndAnswersWithItsOutput)
{
    std::string reply = Ask("rcon echo hello_remote");
    EXPECT_NE(reply.find("hello_remote"), std::string::npos) << reply;
}

TEST_F(RemoteConsoleTest, AVariableAloneAnswersItsValueAndDefault)
{
    cvars::r_width.SetInt(320);
    EXPECT_NE(Ask("rcon r_width").find("r_width = \"320\", default: \"1024\""), std::string::npos);
    cvars::net_password.SetString("secret");
    std::string reply = Ask("rcon net_password");
    EXPECT_EQ(reply.find("secret"), std::string::npos) << reply;
    EXPECT_NE(reply.find("net_password = \""), std::string::npos);
    reply = Ask("rcon /r_width 640");
    EXPECT_NE(reply.find("r_width changed to \"640\""), std::string::npos) << reply;
    EXPECT_EQ(cvars::r_width.GetInt(), 640);
}

TEST_F(RemoteConsoleTest, AnExclamationMarkRunsScriptText)
{
    ASSERT_TRUE(g_scriptServer.Init());
    Ask("rcon !rconRan = 40 + 2");
    ScriptDict globals;
    g_scriptServer.GetGlobals(globals);
    int value = 0;
    EXPECT_TRUE(globals.GetInt("rconRan", value));
    EXPECT_EQ(value, 42);
    EXPECT_NE(Ask("rcon !this is not lua").find("^1Script error: "), std::string::npos);
    g_scriptServer.Shutdown();
}

TEST_F(RemoteConsoleTest, MalformedRequestsAreLoggedAndDropped)
{
    struct Case {
        std::string packet;
        bool header;
        const char* logged;
    };
    // Each text stops after the address's colon because the client's port differs from run to run.
    const Case cases[] = {
        {"", true, "net::HandleDbgRequests: empty packet from 127.0.0.1:"},
        {"rcon echo x", false, "net::HandleDbgRequests: invalid packet from 127.0.0.1:"},
        {"hello", true, "net::HandleDbgRequests: bad packet from 127.0.0.1:"},
        {"rcon " + std::string(300, 'a'), true, "Invalid rcon from '127.0.0.1:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.logged);
        Send(c.packet, c.header);
        EXPECT_EQ(Serve(), "");
        EXPECT_TRUE(m_log.Contains(c.logged));
    }
}

TEST_F(RemoteConsoleTest, OnlyThisMachineMayAskUnlessTheNetworkIsOpened)
{
    cvars::cl_levelName.SetString("levels/kept");
    std::string request = std::string("\xFF\xFF\xFF\xFF", 4) + "rcon set cl_levelName levels/changed";
    net::HandleDatagram(0x0A000001u, 4000, request.data(), int(request.size()));
    EXPECT_STREQ(cvars::cl_levelName.GetString(), "levels/kept");
    EXPECT_TRUE(m_log.Contains("net::HandleDbgRequests: refused packet from 10.0.0.1:4000"));
    FindCVar("net_debugServerLan")->SetInt(1);
    net::HandleDatagram(0x0A000001u, 4000, request.data(), int(request.size()));
    // Put back at once, or later tests would start with the network opened.
    FindCVar("net_debugServerLan")->SetInt(0);
    EXPECT_STREQ(cvars::cl_levelName.GetString(), "levels/changed");
}

TEST_F(RemoteConsoleTest, CompletionListsSortedCandidatesAndTheCommonPart)
{
    std::string reply = Ask("complete cam_");
    std::vector<std::string> lines;
    for (size_t at = 0; at < reply.size();) {
        size_t end = reply.find('\n', at);
        lines.push_back(reply.substr(at, end - at));
        at = end == std::string::npos ? reply.size() : end + 1;
    }
    ASSERT_GE(lines.size(), 3u) << reply;
    // Drops the two leading characters and everything from ^2 on: "^7cam_x^2" gives "cam_x".
    auto name = [](const std::string& line) { return line.substr(2, line.find("^2") - 2); };
    // The last line is the completion and not a candidate, so the loop stops before it. The strict
    // comparison also rejects a name listed twice.
    for (size_t i = 1; i + 1 < lines.size(); ++i)
        EXPECT_LT(name(lines[i - 1]), name(lines[i]));
    EXPECT_EQ(lines[0].rfind("^7cam_", 0), 0u);
    EXPECT_EQ(lines.back(), "$cmdrun$cam_");
    // One candidate gets a blank after its name.
    reply = Ask("complete r_widt");
    EXPECT_NE(reply.find("$cmdrun$r_width \n"), std::string::npos) << reply;
}

TEST_F(RemoteConsoleTest, PingAnswersPong)
{
    std::string reply = Ask("ping");
    EXPECT_NE(reply.find("^2Hey, client '" + ClientAddress() +
                         "': PONG! From Vandrel Demo demo release build local (May  4 2011 19:22:43)"),
              std::string::npos)
        << reply;
}

TEST_F(RemoteConsoleTest, RemoteOutputCollectsUntilUpdateOrDirectOutput)
{
    // Turning collection on is not answered itself. An update hands over what has gathered and
    // goes on collecting, as the second line shows; directoutput hands over the rest and ends it,
    // so asking again after another error gives nothing.
    Send("remoteoutput");
    EXPECT_EQ(Serve(), "");
    VK2_WARNING("collected line");
    std::string reply = Ask("update");
    EXPECT_NE(reply.find("^3collected line\n"), std::string::npos) << reply;
    VK2_ERROR("second line");
    reply = Ask("directoutput");
    EXPECT_NE(reply.find("^1second line\n"), std::string::npos) << reply;
    VK2_ERROR("not collected");
    Send("directoutput");
    EXPECT_EQ(Serve(), "");
}

class SyncCount : public BusListener {
public:
    void OnMessage(const BusMessage& m) override { count += m.id == 125; }
    int count = 0;
};

TEST_F(RemoteConsoleTest, TheScreenshotIsSentInChunksAndAStalledClientIsLeft)
{
    // The request waits for the frame's render job before it is written.
    SyncCount sync;
    int slot = GetMessageBus()->AddListener(&sync);
    GetMessageBus()->Subscribe(slot, 125);
    Send("screenshot");
    // Serve is called only to run the request, so its result is not looked at. It may poll up to
    // fifty times, yet the count of messages with id 125 must stay at one. The listener is on the
    // stack and has to leave the bus before the test returns.
    Serve();
    GetMessageBus()->RemoveListener(slot);
    EXPECT_EQ(sync.count, 1);
    const int w = 100, h = 50;
    std::vector<uint8_t> rows(size_t(w) * h * 4);
    // Every fourth byte is 0xEE and the others hold the low byte of their index, so a fourth byte
    // left in would show: image[3] must be rows[4], which is 4.
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i] = uint8_t(i % 4 == 3 ? 0xEE : i);
    net::StartScreenshotTransfer(rows.data(), w, h, w * 4);
    EXPECT_TRUE(net::IsScreenshotTransferRunning());
    // Width, height and the bytes of a row without the fourth byte: 100 * 3 = 300.
    EXPECT_EQ(Serve(), "@getscreenshot@100:50:300:");
    // Both requests are queued before the server runs, and the loop below only receives. The one
    // Serve must therefore get all 100 * 50 * 3 = 15000 bytes sent, as 8192 and then 6808. The
    // trailing blank of the second request makes no difference.
    Send("screenshot_proceed");
    Send("screenshot_proceed ");
    std::string image = Serve();
    EXPECT_EQ(image.size(), 8192u);
    for (int i = 0; i < 50 && image.size() < size_t(w * h * 3); ++i) {
        char buffer[9000];
        int n = m_client.Receive(nullptr, buffer, sizeof buffer);
        if (n > 0)
            image.append(buffer, size_t(n));
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_EQ(image.size(), size_t(w * h * 3));
    EXPECT_EQ(uint8_t(image[3]), rows[4]);  // the fourth byte of each pixel is dropped
    EXPECT_FALSE(net::IsScreenshotTransferRunning());

    // A client that stops asking is given up on within the bound.
    net::SetScreenshotTransferWait(50);
    net::StartScreenshotTransfer(rows.data(), w, h, w * 4);
    Serve();
    // Only one request: the first chunk goes out, and the wait for a second request has to end
    // inside Serve, as the flag is tested right after it.
    Send("screenshot_proceed");
    Serve();
    EXPECT_FALSE(net::IsScreenshotTransferRunning());
    EXPECT_TRUE(m_log.Contains("screenshot transfer to 127.0.0.1:"));
    net::SetScreenshotTransferWait(2000);

    // Past the frame's slice the frame goes on; the client's next request
    // continues the transfer, and a client that asks no more is given up
    // on by a later frame.
    net::SetScreenshotTransferSlice(0);
    // With a slice of 0 the first chunk is sent and the transfer stays open. Asked again, the
    // server sends the remaining 15000 - 8192 = 6808 bytes; not asked, the 60 ms sleep outlasts
    // the wait of 50 and the next HandleDbgRequests ends it.
    for (bool keepAsking : {true, false}) {
        SCOPED_TRACE(keepAsking);
        net::SetScreenshotTransferWait(keepAsking ? 2000 : 50);
        net::StartScreenshotTransfer(rows.data(), w, h, w * 4);
        Serve();
        Send("screenshot_proceed");
        EXPECT_EQ(Serve().size(), 8192u);
        EXPECT_TRUE(net::IsScreenshotTransferRunning());
        if (keepAsking) {
            Send("screenshot_proceed ");
            EXPECT_EQ(Serve().size(), size_t(w * h * 3 - 8192));
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(60));
            net::HandleDbgRequests();
        }
        EXPECT_FALSE(net::IsScreenshotTransferRunning());
    }
    net::SetScreenshotTransferSlice(1000);
    net::SetScreenshotTransferWait(2000);
}

// A frame of seconds does not count against a sender that kept to the
// rate: the pings it sent meanwhile, more than a burst, are all answered.
TEST_F(RemoteConsoleTest, PingsSentDuringALongFrameAreAllAnswered)
{
    // Only this call and the one after the sleep serve the console, so all 30 pings wait in the
    // socket and are taken by a single call.
    net::HandleDbgRequests();
    for (int i = 0; i < 30; ++i)
        Send("ping");
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // the game's long frame
    net::HandleDbgRequests();
    int answers = 0;
    char buffer[20000];
    while (m_client.Receive(nullptr, buffer, sizeof buffer) > 0)
        ++answers;
    EXPECT_EQ(answers, 30);
    EXPECT_FALSE(m_log.Contains("too many requests"));
}

// One sender pinging about 10,000 times a second gets a few answers a
// second; the pings of another client are each answered.
TEST_F(RemoteConsoleTest, PingsAreAnsweredDuringAPingFlood)
{
    std::atomic<bool> stop{false};
    std::atomic<int> sent{0};
    // The flood has a socket of its own, so its port sets it apart from m_client. If that socket
    // cannot be opened, sent stays at 0, the wait below runs out and the check on sent fails, so
    // the test cannot pass without a flood.
    std::thread flood([&] {
        plat::DatagramSocket socket;
        if (!socket.Open(plat::kLoopbackIp, 0))
            return;
        const std::string packet = std::string("\xFF\xFF\xFF\xFF", 4) + "ping";
        while (!stop) {
            for (int i = 0; i < 10; ++i)
                socket.SendTo(m_server, packet.data(), int(packet.size()));
            sent += 10;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    // The game serves the console once a frame.
    auto frame = [] {
        net::HandleDbgRequests();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    };
    for (int i = 0; i < 2000 && sent < 2000; ++i)
        frame();
    // The flood goes on through the pings.
    const int before = sent;
    int answered = 0;
    for (int ping = 0; ping < 20; ++ping) {
        Send("ping");
        bool pong = false;
        // Runs at least 10 frames for each ping, even after the pong, and up to 200 while waiting
        // for it. 20 pings of 10 frames at 5 ms take a second or more, which spaces the client's
        // pings and gives the flood time to add over 500 packets.
        for (int i = 0; i < 10 || (i < 200 && !pong); ++i) {
            frame();
            char buffer[20000];
            int n = m_client.Receive(nullptr, buffer, sizeof buffer);
            if (n > 0 && std::string(buffer, size_t(n)).find("PONG!") != std::string::npos)
                pong = true;
        }
        answered += pong;
    }
    // The thread uses stop, sent and m_server by reference, so it must be joined before they go
    // away.
    stop = true;
    flood.join();
    EXPECT_GT(sent.load(), before + 500);
    EXPECT_EQ(answered, 20);
    EXPECT_TRUE(m_log.Contains("net::HandleDbgRequests: too many requests from 127.0.0.1:"));
}

}  // namespace
}  // namespace vk2
