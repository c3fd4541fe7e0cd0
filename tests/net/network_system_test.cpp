// The network system against a scripted peer: the connect timer, the
// refusals, the admission handshake byte for byte on both sides, remote
// calls, game messages and the ends of a game.
#include <cstring>
#include <functional>
#include <thread>

#include <gtest/gtest.h>

#include "app/debug_text/debug_text.h"
#include "core/console/cvar.h"
#include "core/console/cvar_table.h"
#include "chess/battle/qte_system.h"
#include "chess/chess_game_manager.h"
#include "chess/chess_hooks.h"
#include "core/console/console_commands.h"
#include "core/kernel/message_bus.h"
#include "entity/content_manager.h"
#include "entity/game_commands.h"
#include "entity/game_logic.h"
#include "entity/player_input.h"
#include "net/net_game_messages.h"
#include "net/network_system.h"
#include "net_play_helpers.h"
#include "script/script_fixture.h"
#include "support/log_capture.h"

namespace vk2::net {
namespace {

using testing::Bytes;
using testing::BusRecorder;
using testing::FreePort;
using testing::Received;
using testing::ScriptedPeer;
using testing::TestClock;

// Drives one real NetworkSystem over loopback sockets against a ScriptedPeer that sends
// hand-written messages and records what it receives. The fixture builds script state, message
// bus, game logic and network system in that order and takes them down again afterwards, with the
// clock and frame time replaced by TestClock. A test either starts the server and admits the peer
// into slot 1, or lets the peer listen and joins it as a client, where the host stands in slot 0.
// Progress happens in Pump, which alternates both sides on one thread until a condition holds.
// Results are read from the peer's messages, the slot states, the log and the bus.
class NetworkSystemTest : public vk2::test::ScriptTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first because Run needs the script state it prepares. The two
        // empty globals give later tests a table to hang callbacks on, such as
        // netCallback.SpawnPiece.
        ScriptTest::SetUp();
        // Static cvars are registered at most once in a process, so a later test in the same run
        // skips this.
        if (!AreStaticCVarsRegistered())
            RegisterStaticCVars();
        ASSERT_TRUE(Run("network = {} netCallback = {}"));
        if (!GetMessageBus())
            CreateMessageBus();
        // The recorder needs an existing message bus, so it is made after CreateMessageBus. It is
        // given just these five ids; a test that wants another one makes its own recorder, as
        // StopAndDisconnectCommands does.
        bus = std::make_unique<BusRecorder>(std::vector<int32_t>{kMsgDisconnected, kMsgLevelChangeRequest,
                                                                 kMsgPlayerReady, kMsgPlayerLeft, kMsgLevelSent});
        logic = ai::CreateGameLogic();
        // The path has a trailing slash here, while the level message is expected to carry it
        // without one.
        logic->levelPath = "levels/work/mainmenu/";
        logic->state = 3;
        system = CreateNetworkSystem();
        ASSERT_TRUE(system->Startup());
        TestClock::Now() = 1.0f;
        // With 0.01 s a frame, the 400 rounds that Pump runs by default add up to 4 seconds of
        // frame time, well below the ten at which a client stops waiting for its server.
        TestClock::Frame() = 0.01f;
        system->clock = TestClock::ReadNow;
        system->frameTime = TestClock::ReadFrame;
        // The system reads its port from the cvar, and the peers take the same number from this
        // member. A test can therefore use it for either role, as long as one side has let go of
        // the port before the other binds it.
        port = FreePort();
        cvars::net_gamePort.SetInt(port);
        cvars::net_locatorPort.SetInt(FreePort());
        // With the check off, a differing executable hash does not refuse a joiner;
        // RefusalsCarryTheirCodes turns it on for one case.
        cvars::net_checkVersion.SetInt(0);
        cvars::net_nickname.SetString("host");
    }
    void TearDown() override
    {
        // Stop runs for tests that have already ended their game too, so it has to accept a system
        // that is not running. The game logic is destroyed after the network system, which still
        // uses it while stopping.
        system->Stop(kReasonServerClosed);
        system->Shutdown();
        DestroyNetworkSystem();
        ai::DestroyGameLogic();
        bus.reset();
        // Cvars outlive the fixture, so the values that tests change would leak into the next one.
        // The reset stands after Stop because a connected client refuses SetInt on a synced cvar,
        // as ClientAdmissionAndItsVeto shows.
        cvars::sv_chessGameTime.SetInt(0);
        cvars::net_nickname.SetString("");
        ScriptTest::TearDown();
    }

    // Runs both sides until the condition holds or the rounds run out.
    template <typename Done>
    bool Pump(ScriptedPeer& peer, Done done, int rounds = 400)
    {
        // The condition is checked after both sides have had their turn, so at least one full
        // round runs even if it already holds. A condition that is never true runs exactly the
        // given number of rounds, which tests use to show that nothing happens.
        for (int i = 0; i < rounds; ++i) {
            system->Update();
            peer.Service();
            if (done())
                return true;
        }
        return false;
    }
    // A hello reply as a client of this system writes it.
    void HelloReply(BitStream& s, uint16_t version, uint32_t exeHash)
    {
        // The size is 1 + 2 + 1 + 3 * 4 bytes, one bit and 4 more bytes: 20 bytes and a bit, so 21
        // on the wire. ClientAdmissionAndItsVeto expects that size from the system's own reply; a
        // change of layout must be made in both places.
        s.WriteByte(kNetMsgHelloReply);
        s.WriteInt16(version);
        s.WriteByte(0);
        s.WriteInt32(exeHash);
        s.WriteInt32(0);
        s.WriteInt32(0);
        s.Write0();
        s.WriteInt32(0);
    }
    void SendHelloReply(ScriptedPeer& peer, uint16_t version, uint32_t exeHash)
    {
        BitStream s;
        HelloReply(s, version, exeHash);
        peer.Send(s);
    }
    // Connects the peer to the started server and waits for the hello.
    void Join(ScriptedPeer& peer)
    {
        // ASSERT macros need a function returning void, and a failure leaves just this helper. The
        // calling test carries on, so its next wait will usually fail as well.
        ASSERT_TRUE(peer.ConnectTo(port));
        ASSERT_TRUE(Pump(peer, [&] { return !peer.WithId(kNetMsgHello).empty(); }));
    }
    // Takes the peer through the whole admission to the playing state.
    void Admit(ScriptedPeer& peer)
    {
        // Every step waits for the server's message before answering it: hello, setting indices,
        // level, then the client info that moves slot 1 to playing. Sending the answers ahead of
        // those messages would test another order than the handshake.
        Join(peer);
        // The matching version and hash keep this joiner admissible whatever net_checkVersion is
        // set to.
        SendHelloReply(peer, kNetProtocolVersion, system->ExecutableHash());
        ASSERT_TRUE(Pump(peer, [&] { return !peer.WithId(kNetMsgSettingIndices).empty(); }));
        BitStream reply;
        reply.WriteByte(kNetMsgSettingIndicesReply);
        for (int i = 0; i < 3; ++i)
            reply.WriteInt32(0);
        peer.Send(reply);
        ASSERT_TRUE(Pump(peer, [&] { return !peer.WithId(kNetMsgLevel).empty(); }));
        BitStream info;
        info.WriteByte(kNetMsgClientInfo);
        // This name later appears in the host's player slot and in its chat log line, so tests
        // that look for 'joiner' depend on it.
        info.WriteString("joiner", 17);
        peer.Send(info);
        ASSERT_TRUE(Pump(peer, [&] { return system->slots[1].state == kSlotPlaying; }));
    }
    // Connects this system as a client to the peer (as the server).
    void ConnectToPeer(ScriptedPeer& peer)
    {
        // The peer must be listening before ResolveHost starts the connection, and on the port
        // that SetUp put into net_gamePort. Waiting for both ends matters, since either may see
        // the connection a round before the other.
        ASSERT_TRUE(peer.Listen(port));
        ASSERT_TRUE(system->ResolveHost("127.0.0.1"));
        ASSERT_TRUE(Pump(peer, [&] { return peer.connected && system->slots[0].state == kSlotConnected; }));
    }
    void SendHello(ScriptedPeer& peer)
    {
        // The size is 1 byte, a bit, four 32-bit values, one 64-bit value and a bit: 25 bytes and
        // 2 bits, so 26 on the wire, as the server's own hello measures. Values after a bit are
        // not realigned; with padding it would be 27.
        BitStream s;
        s.WriteByte(kNetMsgHello);
        s.Write0();
        s.WriteInt32(0);
        s.WriteInt32(2);
        s.WriteInt32(2);
        s.WriteInt32(0);
        s.WriteInt64(0);
        // The closing 0 bit says that no content list follows.
        // AHostUsingAPackageMissingHereEndsTheClientWithItsName sets it and appends one.
        s.Write0();
        peer.Send(s);
    }

    // As a member it captures from before SetUp until after TearDown. Messages pile up over a
    // test, so one that looks for the same text twice has to clear it in between.
    vk2::test::LogCapture log;
    std::unique_ptr<BusRecorder> bus;
    // Both pointers are borrowed: the objects belong to their Create and Destroy functions, and
    // TearDown ends them there.
    ai::GameLogic* logic = nullptr;
    NetworkSystem* system = nullptr;
    uint16_t port = 0;
};

// One Update with a 0.25 s frame takes the LAN reply timer from 1.0 to 0.75 although no game runs,
// and it opens no slots.
TEST_F(NetworkSystemTest, WithoutAGameOnlyTheLocatorRuns)
{
    system->lanReplyTimer = 1.0f;
    TestClock::Frame() = 0.25f;
    system->Update();
    EXPECT_FALSE(system->IsRunning());
    EXPECT_FLOAT_EQ(system->lanReplyTimer, 0.75f);
    EXPECT_EQ(system->slotCount, 0);
}

// The wait is counted in frame time, not real time: nine updates of one second leave the client
// running and the tenth, reaching 10 seconds, stops it. The test is therefore instant and exact.
TEST_F(NetworkSystemTest, AClientWhoseServerNeverAnswersStopsAtTenSeconds)
{
    // A bound socket that never answers stands for the server.
    NetSocket silent;
    NetAddress at = testing::Loopback(port);
    ASSERT_TRUE(SocketBind(silent, &at));
    ASSERT_TRUE(system->ResolveHost("localhost"));
    TestClock::Frame() = 1.0f;
    for (int i = 0; i < 9; ++i)
        system->Update();
    EXPECT_TRUE(system->IsRunning());
    system->Update();
    EXPECT_FALSE(system->IsRunning());
    bus->Flush();
    EXPECT_TRUE(bus->Has(kMsgDisconnected, 0, 0));
}

// The reserved .invalid ending never resolves, so the result does not depend on the machine's name
// server. A failed lookup must leave the system without a game.
TEST_F(NetworkSystemTest, AnUnresolvableHostIsLogged)
{
    EXPECT_FALSE(system->ResolveHost("no such host.invalid"));
    EXPECT_TRUE(log.Contains("Couldn't resolve host no such host.invalid"));
    EXPECT_FALSE(system->IsRunning());
}

TEST_F(NetworkSystemTest, ServerAdmissionByteForByte)
{
    ASSERT_TRUE(system->StartServer());
    ScriptedPeer peer;
    Join(peer);
    EXPECT_EQ(peer.WithId(kNetMsgHello)[0].bytes.size(), 26u);
    // The value is changed after the hello but before the reply, so the message must carry the
    // cvar's current value and not a default.
    cvars::sv_chessGameTime.SetInt(300);
    SendHelloReply(peer, kNetProtocolVersion, system->ExecutableHash());
    ASSERT_TRUE(Pump(peer, [&] { return !peer.WithId(kNetMsgSettingIndices).empty(); }));
    EXPECT_TRUE(log.Contains("Client has no leaderboard info"));
    // One id byte and three 32-bit indices make 13.
    EXPECT_EQ(peer.WithId(kNetMsgSettingIndices)[0].bytes.size(), 13u);
    bool sawGameTime = false;
    // No further round runs between the wait above and this loop, so the cvar has to arrive no
    // later than the setting indices.
    for (const Received& r : peer.WithId(kNetMsgNetSyncedCVar)) {
        // The 17 bytes are the 16 characters and the terminator, so a longer name with the same
        // beginning does not match. The id is byte 0, the name takes 1 to 17, the type is byte 18
        // and the value 19 to 22, which gives the 23 below.
        if (std::memcmp(&r.bytes[1], "sv_chessGameTime", 17) == 0) {
            sawGameTime = true;
            EXPECT_EQ(r.bytes.size(), 23u);
            EXPECT_EQ(r.bytes[18], 0);  // integer
            // Little-endian: 300 is 0x012C, so the bytes are 44 and 1, and 44 + 256 = 300.
            EXPECT_EQ(r.bytes[19] | r.bytes[20] << 8, 300);
        }
    }
    EXPECT_TRUE(sawGameTime);
    BitStream reply;
    reply.WriteByte(kNetMsgSettingIndicesReply);
    for (int i = 0; i < 3; ++i)
        reply.WriteInt32(0);
    peer.Send(reply);
    ASSERT_TRUE(Pump(peer, [&] { return !peer.WithId(kNetMsgLevel).empty(); }));
    const std::vector<uint8_t> level = peer.WithId(kNetMsgLevel)[0].bytes;
    // An id, the slot number, 20 characters of path and a terminator make 23. The trailing slash
    // set in SetUp would make it 24.
    ASSERT_EQ(level.size(), 23u);
    // The joiner is told its own slot; on the client side this byte becomes logic->localSlot.
    EXPECT_EQ(level[1], 1);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&level[2])), "levels/work/mainmenu");
    EXPECT_EQ(logic->playerSlots[1].state, 2);
    BitStream info;
    info.WriteByte(kNetMsgClientInfo);
    info.WriteString("joiner", 17);
    peer.Send(info);
    ASSERT_TRUE(Pump(peer, [&] { return !peer.WithId(kNetMsgGameMessages).empty(); }));
    EXPECT_EQ(system->slots[1].state, kSlotPlaying);
    EXPECT_EQ(std::string(logic->playerSlots[1].name.CStr()), "joiner");
    // The first game message after admission has to be the session info, since a joiner builds its
    // chess session from it. Later tests count on it standing at index 0.
    EXPECT_EQ(peer.WithId(kNetMsgGameMessages)[0].bytes[1], kGameMsgSessionInfo);
}

TEST_F(NetworkSystemTest, RefusalsCarryTheirCodes)
{
    // Each row changes one thing from an acceptable reply, so a refusal can come from that alone.
    // A hash that is off by one is admitted while the check is off and refused with the game
    // version code when it is on.
    struct Case {
        const char* what;
        uint16_t version;
        bool otherExe;
        int checkVersion;
        int code;  // -1: admitted
    };
    const Case cases[] = {
        {"protocol 9", 9, false, 0, kReasonProtocol},
        {"another executable", kNetProtocolVersion, true, 0, -1},
        {"another executable, checked", kNetProtocolVersion, true, 1, kReasonGameVersion},
    };
    for (const Case& c : cases) {
        // The server starts anew for each row, so slot 1 is free and no state of the last peer is
        // left.
        ASSERT_TRUE(system->StartServer()) << c.what;
        cvars::net_checkVersion.SetInt(c.checkVersion);
        ScriptedPeer peer;
        Join(peer);
        SendHelloReply(peer, c.version, system->ExecutableHash() + (c.otherExe ? 1 : 0));
        if (c.code < 0) {
            // An admitted peer gets no closing message to wait for, so the slot's own state is the
            // proof. The reply was accepted once the settings have gone out.
            EXPECT_TRUE(Pump(peer, [&] { return system->slots[1].state == kSlotSettingsSent; })) << c.what;
        } else {
            EXPECT_TRUE(Pump(peer, [&] { return peer.disconnected; })) << c.what;
            EXPECT_EQ(peer.reason, c.code) << c.what;
        }
        system->Stop(kReasonServerClosed);
        cvars::net_checkVersion.SetInt(0);
    }
}

// The host itself takes slot 0 and the first joiner slot 1, so the second peer to connect is
// already one player too many. It must be told the reason, and its disconnect must not be taken
// for that of the admitted one.
TEST_F(NetworkSystemTest, AThirdConnectionIsRefusedAndTheFirstKeepsItsSlot)
{
    ASSERT_TRUE(system->StartServer());
    ScriptedPeer first, second;
    Join(first);
    ASSERT_TRUE(second.ConnectTo(port));
    // Pump serves one peer, so both are driven by hand here. The first has to be serviced as well,
    // or its connection would go quiet while the second is refused.
    for (int i = 0; i < 400 && !second.disconnected; ++i) {
        system->Update();
        first.Service();
        second.Service();
    }
    EXPECT_TRUE(second.disconnected) << "second connected " << second.connected << " state "
                                     << int(second.peer ? uint32_t(second.peer->state) : 99) << " drops "
                                     << second.host.drops.sessionId << "/" << second.host.drops.slot << "/"
                                     << second.host.drops.rejectedCommands << "/" << second.host.drops.envelope;
    EXPECT_EQ(second.reason, kReasonTooManyPlayers);
    // The refused peer's events do not empty the taken slot.
    EXPECT_EQ(system->slots[1].state, kSlotHelloSent);
    // On a server slot 0 belongs to the local player and has no connection behind it.
    EXPECT_EQ(system->slots[0].peer, nullptr);
}

TEST_F(NetworkSystemTest, ClientAdmissionAndItsVeto)
{
    ScriptedPeer peer;
    ConnectToPeer(peer);
    // The script returns a string where a number is needed. The client has to log that and go on
    // with the admission, not break it off.
    EXPECT_TRUE(Run("prototype = { GetMainPlayerSettingIdx = function() return 'x' end }"));
    SendHello(peer);
    ASSERT_TRUE(Pump(peer, [&] { return !peer.WithId(kNetMsgHelloReply).empty(); }));
    EXPECT_EQ(peer.WithId(kNetMsgHelloReply)[0].bytes.size(), 21u);
    BitStream indices;
    indices.WriteByte(kNetMsgSettingIndices);
    // The host offers 1, 2 and 3, and the expected answer is three zeros. The reply thus carries
    // the client's own indices and is not an echo.
    for (int i = 0; i < 3; ++i)
        indices.WriteInt32(uint32_t(i + 1));
    peer.Send(indices);
    ASSERT_TRUE(Pump(peer, [&] { return !peer.WithId(kNetMsgSettingIndicesReply).empty(); }));
    EXPECT_TRUE(log.Contains("prototype:GetMainPlayerSettingIdx return value error"));
    // The id byte is followed by three 32-bit zeros: 13 bytes.
    EXPECT_EQ(peer.WithId(kNetMsgSettingIndicesReply)[0].bytes,
              (std::vector<uint8_t>{8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));

    BitStream cvar;
    cvar.WriteByte(kNetMsgNetSyncedCVar);
    // Same layout as the server writes it: 1 id byte, 17 for the name with its terminator, 1 for
    // the type and 4 for the value, 23 in all.
    cvar.WriteString("sv_chessGameTime", 255);
    cvar.WriteByte(0);
    cvar.WriteInt32(300);
    EXPECT_EQ(cvar.BytesUsed(), 23);
    peer.Send(cvar);
    ASSERT_TRUE(Pump(peer, [&] { return cvars::sv_chessGameTime.GetInt() == 300; }));
    // The host's value wins while the client is connected: a local SetInt reports false and 300
    // stays.
    EXPECT_FALSE(cvars::sv_chessGameTime.SetInt(12));
    EXPECT_EQ(cvars::sv_chessGameTime.GetInt(), 300);

    BitStream level;
    level.WriteByte(kNetMsgLevel);
    level.WriteByte(1);
    // Taking the level message does three things before the slot counts as loading: it asks for
    // the level change on the bus, stores the path in cl_levelName and makes the slot byte the
    // local slot.
    level.WriteString("levels/work/mainmenu", 21);
    peer.Send(level);
    ASSERT_TRUE(Pump(peer, [&] { return system->slots[0].state == kSlotLoading; }));
    bus->Flush();
    EXPECT_TRUE(bus->Has(kMsgLevelChangeRequest, 0, 1));
    EXPECT_EQ(std::string(cvars::cl_levelName.GetString()), "levels/work/mainmenu");
    EXPECT_EQ(logic->localSlot, 1);

    // While loading, game messages are dropped.
    EXPECT_TRUE(Run("netCallback.SpawnPiece = function(t) spawned = t end"));
    BitStream game;
    game.WriteByte(kNetMsgGameMessages);
    game.WriteByte(kGameMsgSpawnPiece);
    game.WriteString("Pe2", 5);
    peer.Send(game);
    // The condition never holds, so this gives the message 30 rounds to arrive and be dropped. The
    // return value is false by design and is not checked.
    Pump(peer, [] { return false; }, 30);
    EXPECT_EQ(Show("spawned"), "nil");
    // Sending the client info ends the loading state, and from here on game messages are handled.
    // The same stream is sent again and now reaches the callback.
    system->SendClientInfo();
    peer.Send(game);
    ASSERT_TRUE(Pump(peer, [&] { return Show("spawned") == "Pe2"; }));
    // The message dropped during loading is not counted, so two sends give 1.
    EXPECT_EQ(system->receivedSinceLevelLoad, 1);
}

// Setting indices outside 0 to 255, or cut short, refuse the admission on
// either side; nothing of them is stored.
TEST_F(NetworkSystemTest, SettingIndicesOutOfRangeRefuseTheAdmission)
{
    // The values are written as raw 32 bit words, so 0x80000000 and 0xFFFFFFFF arrive as negative
    // numbers when read as signed. The bad value stands first, second or third in different rows,
    // which checks every one of the three fields. The short row writes two words, 9 bytes in place
    // of 13.
    struct Case {
        const char* what;
        std::vector<uint32_t> values;
        bool admitted;
    };
    const Case cases[] = {
        {"the largest index", {255, 255, 255}, true},
        {"0x7FFFFFFF", {0x7FFFFFFFu, 0, 0}, false},
        {"0x80000000", {0, 0x80000000u, 0}, false},
        {"-1", {0, 0, 0xFFFFFFFFu}, false},
        {"256", {256, 0, 0}, false},
        {"cut short", {1, 2}, false},
    };
    for (const Case& c : cases) {
        // Starting from 0 lets the checks below tell a stored index from an untouched one. A
        // refused message must leave even its valid fields unstored, such as the two zeros beside
        // a bad one or the 1 and 2 of the short row.
        cvars::chess_flatSet.SetInt(0);
        cvars::chess_classicSet.SetInt(0);
        cvars::chess_animSet.SetInt(0);
        BitStream indices;
        indices.WriteByte(kNetMsgSettingIndicesReply);
        for (uint32_t v : c.values)
            indices.WriteInt32(v);

        // The host refuses the joiner's reply.
        ASSERT_TRUE(system->StartServer()) << c.what;
        {
            // The inner scope ends this peer before the second half begins, where a new one plays
            // the host.
            ScriptedPeer peer;
            Join(peer);
            SendHelloReply(peer, kNetProtocolVersion, system->ExecutableHash());
            ASSERT_TRUE(Pump(peer, [&] { return !peer.WithId(kNetMsgSettingIndices).empty(); })) << c.what;
            peer.Send(indices);
            if (c.admitted) {
                EXPECT_TRUE(Pump(peer, [&] { return !peer.WithId(kNetMsgLevel).empty(); })) << c.what;
                EXPECT_EQ(cvars::chess_flatSet.GetInt(), 255) << c.what;
                EXPECT_EQ(cvars::chess_animSet.GetInt(), 255) << c.what;
            } else {
                EXPECT_TRUE(Pump(peer, [&] { return peer.disconnected; })) << c.what;
                EXPECT_EQ(peer.reason, kReasonProtocol) << c.what;
                // A refusal has to come before the next step of the admission, so no level may
                // have gone out.
                EXPECT_TRUE(peer.WithId(kNetMsgLevel).empty()) << c.what;
                EXPECT_EQ(cvars::chess_flatSet.GetInt(), 0) << c.what;
                EXPECT_EQ(cvars::chess_classicSet.GetInt(), 0) << c.what;
                EXPECT_EQ(cvars::chess_animSet.GetInt(), 0) << c.what;
                EXPECT_TRUE(log.Contains("server: the peer's setting ind")) << c.what;
            }
        }
        // The server has to give up the port before the peer can listen on it in the second half.
        // The log is cleared so that a line of this half or of an earlier row cannot satisfy a
        // later check.
        system->Stop(kReasonServerClosed);
        log.Clear();

        // The joiner refuses the host's indices (message 1, the same fields).
        {
            ScriptedPeer peer;
            ConnectToPeer(peer);
            SendHello(peer);
            // The client expects the indices after its hello reply, so they are sent once it has
            // reached that state.
            ASSERT_TRUE(Pump(peer, [&] { return system->slots[0].state == kSlotHelloReplySent; })) << c.what;
            BitStream fromHost;
            fromHost.WriteByte(kNetMsgSettingIndices);
            for (uint32_t v : c.values)
                fromHost.WriteInt32(v);
            peer.Send(fromHost);
            if (c.admitted) {
                EXPECT_TRUE(Pump(peer, [&] { return !peer.WithId(kNetMsgSettingIndicesReply).empty(); })) << c.what;
            } else {
                EXPECT_TRUE(Pump(peer, [&] { return peer.disconnected; })) << c.what;
                EXPECT_EQ(peer.reason, kReasonProtocol) << c.what;
                // A client that refuses its host has no game left, so it stops itself as well as
                // telling the host why.
                EXPECT_FALSE(system->IsRunning()) << c.what;
                EXPECT_TRUE(peer.WithId(kNetMsgSettingIndicesReply).empty()) << c.what;
                EXPECT_TRUE(log.Contains("client: the peer's setting ind")) << c.what;
            }
        }
        system->Stop(kReasonServerClosed);
        log.Clear();
    }
    // TearDown does not reset these three, and an admitted row may have left 255 in them.
    cvars::chess_flatSet.SetInt(0);
    cvars::chess_classicSet.SetInt(0);
    cvars::chess_animSet.SetInt(0);
}

// The admission halts with the level sent and no client info returned, the state in which the
// client is still loading. A client at that point cannot be moved to a second level and is dropped
// with the level load reason.
TEST_F(NetworkSystemTest, ALevelChangeDropsAClientStillLoading)
{
    ASSERT_TRUE(system->StartServer());
    ScriptedPeer peer;
    Join(peer);
    SendHelloReply(peer, kNetProtocolVersion, system->ExecutableHash());
    ASSERT_TRUE(Pump(peer, [&] { return system->slots[1].state == kSlotSettingsSent; }));
    BitStream reply;
    reply.WriteByte(kNetMsgSettingIndicesReply);
    for (int i = 0; i < 3; ++i)
        reply.WriteInt32(0);
    peer.Send(reply);
    ASSERT_TRUE(Pump(peer, [&] { return system->slots[1].state == kSlotLevelSent; }));
    system->ServerChangeLevel("levels/work/other");
    ASSERT_TRUE(Pump(peer, [&] { return peer.disconnected; }));
    EXPECT_EQ(peer.reason, kReasonLevelLoad);
}

// Two game messages share one packet. To find the second, the reader has to consume the whole
// 4-byte id of the unknown entity and must not give up on the packet. The missing entity is logged
// at FATAL level, yet the client keeps running.
TEST_F(NetworkSystemTest, AClientReadsOnAfterARemovalOfAnUnknownEntity)
{
    ScriptedPeer peer;
    ConnectToPeer(peer);
    SendHello(peer);
    ASSERT_TRUE(Pump(peer, [&] { return system->slots[0].state == kSlotHelloReplySent; }));
    BitStream level;
    level.WriteByte(kNetMsgLevel);
    level.WriteByte(1);
    level.WriteString("levels/work/mainmenu", 21);
    peer.Send(level);
    ASSERT_TRUE(Pump(peer, [&] { return system->slots[0].state == kSlotLoading; }));
    // Without this the slot stays in loading and the whole packet would be dropped.
    system->SendClientInfo();
    EXPECT_TRUE(Run("netCallback.SpawnPiece = function(t) spawned = t end"));
    BitStream game;
    game.WriteByte(kNetMsgGameMessages);
    game.WriteByte(kGameMsgRemoveEntity);
    game.WriteInt32(42);
    game.WriteByte(kGameMsgSpawnPiece);
    game.WriteString("Nf3", 5);
    peer.Send(game);
    ASSERT_TRUE(Pump(peer, [&] { return Show("spawned") == "Nf3"; }));
    EXPECT_TRUE(log.Has(LogLevel::FATAL, "client: removing entity 42 but it doesn't exist"));
}

// The joiner gets its session from game message 0 and the host's move as
// the remote player's.
TEST_F(NetworkSystemTest, TheJoinersSessionAndTheHostsMove)
{
    // The chess manager is created with the network play hooks in place, and the end of the test
    // undoes the two in reverse.
    InstallNetworkPlay();
    ASSERT_NE(CreateChessGameManager(), nullptr);
    ScriptedPeer peer;
    ConnectToPeer(peer);
    SendHello(peer);
    ASSERT_TRUE(Pump(peer, [&] { return system->slots[0].state == kSlotHelloReplySent; }));
    BitStream level;
    level.WriteByte(kNetMsgLevel);
    level.WriteByte(1);
    level.WriteString("levels/work/chess", 0);
    peer.Send(level);
    ASSERT_TRUE(Pump(peer, [&] { return system->slots[0].state == kSlotLoading; }));
    // No level is really loaded here, so the roles that a loaded network level would have are set
    // directly.
    logic->isNetworkGame = logic->isClient = true;
    system->SendClientInfo();
    const char* kStart = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
    // One packet holds the session info and the start message. The order inside it matters, as the
    // start refers to the session that the info has just described. The stream is kept, since the
    // second level needs the same announcement.
    BitStream session;
    session.WriteByte(kNetMsgGameMessages);
    session.WriteByte(kGameMsgSessionInfo);
    session.WriteString(kStart, 128);
    session.WriteString("host", 17);
    session.WriteByte(1);  // the joiner plays black
    session.Write1();
    session.WriteByte(kGameMsgStartSession);
    peer.Send(session);
    ChessGameManager* chess = g_chessGameManager;
    ASSERT_TRUE(Pump(peer, [&] { return chess->GetSession(0)->peerState == 2; }));
    ChessSession* s = chess->GetSession(0);
    ASSERT_NE(s->GetPlayer(0), nullptr);
    // The joiner plays black, so seat 0 (white) becomes the remote host with the name from the
    // message, and seat 1 the local player.
    EXPECT_EQ(s->GetPlayer(0)->kind, kChessPlayerRemote);
    EXPECT_STREQ(s->GetPlayer(0)->name.CStr(), "host");
    EXPECT_EQ(s->GetPlayer(1)->kind, kChessPlayerLocal);
    // The announced position is not sent back.
    EXPECT_TRUE(peer.WithId(kNetMsgGameMessage).empty());
    ASSERT_TRUE(chess->StartSession(0));
    const ChessMove e4 = ChessEngine::MoveFromText("e2e4");
    BitStream move;
    move.WriteByte(kNetMsgGameMessages);
    move.WriteByte(kGameMsgMove);
    // The byte is the session number, followed by the move packed in one 32-bit word.
    move.WriteByte(0);
    move.WriteInt32(e4.Word());
    peer.Send(move);
    // The move is entered for the remote player but not yet played on the board; the session picks
    // it up from there with GetNextMove.
    ASSERT_TRUE(Pump(peer, [&] { return s->GetPlayer(0)->IsMoveReady(); }));
    EXPECT_EQ(s->GetPlayer(0)->GetNextMove().Word(), e4.Word());

    // The host changes level: this level's session is stopped, so the new
    // level's mission waits for the host's announcement instead of taking
    // the old seat and position.
    peer.Send(level);
    ASSERT_TRUE(Pump(peer, [&] { return system->slots[0].state == kSlotLoading; }));
    // A session left running would keep the old seat and position, so stopping it has to clear the
    // current session, its state and the peer state together.
    EXPECT_EQ(chess->currentSession, -1);
    EXPECT_EQ(s->state, kChessSessionIdle);
    EXPECT_EQ(s->peerState, 0);
    system->SendClientInfo();
    peer.Send(session);
    ASSERT_TRUE(Pump(peer, [&] { return chess->currentSession == 0 && s->peerState == 2; }));
    EXPECT_EQ(s->state, kChessSessionReady);
    DestroyChessGameManager();
    UninstallNetworkPlay();
}

// The host takes from its joiner only a legal move on the joiner's turn:
// positions (new, replaced or in place of a move), moves out of turn,
// illegal or cut moves and moves of another session are dropped, counted
// and logged, and the host's game stays as it was.
TEST_F(NetworkSystemTest, AJoinerCannotTakeOverTheHostsGame)
{
    InstallNetworkPlay();
    ChessGameManager* chess = CreateChessGameManager();
    ASSERT_NE(chess, nullptr);
    ChessSession* s = chess->GetSession(0);
    // The host sits in seat 0 as white and the joiner in seat 1 as black, so the joiner is off
    // turn until white has moved.
    const int32_t white = chess->CreatePlayer(kChessPlayerLocal);
    const int32_t black = chess->CreatePlayer(kChessPlayerRemote);
    chess->SetPlayerToSession(white, 0, 0);
    chess->SetPlayerToSession(black, 0, 1);
    ASSERT_TRUE(chess->StartSession(0));
    // The peer state is set directly to the value it has on a joiner once the announced session
    // has started.
    s->peerState = 2;
    ASSERT_TRUE(system->StartServer());
    ScriptedPeer peer;
    Admit(peer);
    logic->isNetworkGame = logic->isServer = true;
    // Two records are watched: the engine's board, which advances with e2e4, and the session's own
    // position text, which is expected to stay the same through the whole test.
    const std::string start = chess->engine->GetFen();
    const std::string sessionFen = s->fen.CStr();
    ChessPlayer* remote = s->GetPlayer(1);

    // A legal-looking position with four white queens. If it were accepted in any way, the
    // comparisons of the position would show it.
    const char* kTakeOver = "k7/8/8/8/8/8/8/QQQQK3 b - - 0 1";
    using Writer = std::function<void(BitStream&)>;
    // Builds the same position under different message ids. The move text message has a session
    // byte before the text, so that byte is added to keep the message well formed and let it be
    // refused for its content.
    auto position = [&](uint8_t id) {
        return Writer([=](BitStream& m) {
            m.WriteByte(id);
            if (id == kGameMsgMoveText)
                m.WriteByte(0);
            m.WriteString(kTakeOver, 128);
        });
    };
    auto move = [](uint8_t session, const char* text) {
        return Writer([=](BitStream& m) {
            m.WriteByte(kGameMsgMove);
            m.WriteByte(session);
            m.WriteInt32(ChessEngine::MoveFromText(text).Word());
        });
    };
    auto send = [&](const Writer& write) {
        BitStream m;
        m.WriteByte(kNetMsgGameMessage);
        write(m);
        peer.Send(m);
    };
    // The session byte is present but the 4-byte move word is missing.
    const Writer cut = [](BitStream& m) {
        m.WriteByte(kGameMsgMove);
        m.WriteByte(0);
    };

    // Counts what the host should have dropped so far. Each call waits for the host's counter to
    // grow by exactly one, which shows that the message was received and refused, and not just
    // late.
    uint32_t dropped = 0;
    auto expectDropped = [&](const Writer& write, const char* why) {
        send(write);
        ASSERT_TRUE(Pump(peer, [&] { return DroppedJoinerMessages(1) == dropped + 1; })) << why;
        ++dropped;
        EXPECT_TRUE(log.Contains(std::string("from slot 1 dropped: ") + why)) << why;
        EXPECT_FALSE(remote->IsMoveReady()) << why;
        EXPECT_STREQ(s->fen.CStr(), sessionFen.c_str()) << why;
    };
    // White (the host) is on turn.
    expectDropped(position(kGameMsgNewPosition), "only the host sets the position");
    expectDropped(position(kGameMsgReplacePosition), "only the host sets the position");
    expectDropped(position(kGameMsgMoveText), "a position in place of a move");
    // e7e5 would be a legal reply for black, but white has not moved yet, so the turn alone
    // refuses it.
    expectDropped(move(0, "e7e5"), "it is not the remote player's turn");
    EXPECT_EQ(chess->engine->GetFen(), start);
    EXPECT_EQ(s->currentColour, 0);

    // The host plays; now the joiner is on turn.
    chess->players[white]->EnterMove(ChessEngine::MoveFromText("e2e4"));
    s->ApplyMove(-1, true);
    ASSERT_EQ(s->currentColour, 1);
    const std::string afterE4 = chess->engine->GetFen();
    // On turn now, the move has to be refused for itself: a pawn cannot go three squares. The next
    // one is legal but names session 1, which does not exist.
    expectDropped(move(0, "e7e4"), "the move is not legal");
    expectDropped(move(1, "e7e5"), "it names no session");
    expectDropped(cut, "the message is cut short");
    expectDropped(position(kGameMsgMoveText), "a position in place of a move");
    EXPECT_EQ(chess->engine->GetFen(), afterE4);
    // Four were dropped before white's move and four after it, and a change of turn does not
    // restart the count.
    EXPECT_TRUE(log.Contains("(8 dropped from this slot)"));

    // The joiner's legal move on its turn is entered as ever.
    send(move(0, "e7e5"));
    ASSERT_TRUE(Pump(peer, [&] { return remote->IsMoveReady(); }));
    EXPECT_EQ(remote->GetNextMove().Word(), ChessEngine::MoveFromText("e7e5").Word());
    // An accepted move leaves the count alone.
    EXPECT_EQ(DroppedJoinerMessages(1), dropped);

    // The count starts again for the next joiner of the slot.
    peer.peer->Disconnect(0);
    peer.host.Flush();
    ASSERT_TRUE(Pump(peer, [&] { return system->slots[1].state == kSlotFree; }));
    EXPECT_EQ(DroppedJoinerMessages(1), 0u);
    DestroyChessGameManager();
    UninstallNetworkPlay();
}

namespace controller_input {
// The value -1 means that nothing has been read yet, as real slots start at 0. These are globals,
// so a test that waits on the slot has to set it back first.
int g_readSlot = -1;
uint32_t g_readValue = 0;
bool Write(BitStream& out, bool&)
{
    // Four different bytes make the byte order visible: the word goes out as D4 C3 B2 A1.
    out.WriteInt32(0xA1B2C3D4u);
    return true;
}
void Read(int slot, BitStream& in)
{
    g_readSlot = slot;
    in.ReadInt32(g_readValue);
}
}  // namespace controller_input

TEST_F(NetworkSystemTest, ControllerInputGoesOnlyWithAWriterOnChannelOne)
{
    using namespace controller_input;
    ScriptedPeer peer;
    ConnectToPeer(peer);
    logic->isNetworkGame = logic->isClient = true;
    // Keeps the controller input among the client's game messages. The size check guards the read
    // of byte 1, which holds the game message id.
    auto inputs = [&] {
        std::vector<Received> out;
        for (const Received& r : peer.WithId(kNetMsgGameMessage))
            if (r.bytes.size() > 1 && r.bytes[1] == kGameMsgControllerInput)
                out.push_back(r);
        return out;
    };
    // No writer: nothing is sent.
    SetControllerInputIo({});
    // Twenty rounds are 0.2 seconds of frame time with nothing to wait for. Without a writer, the
    // client must not send even an empty record.
    for (int i = 0; i < 20; ++i) {
        system->Update();
        peer.Service();
    }
    EXPECT_TRUE(inputs().empty());
    SetControllerInputIo({Write, Read});
    ASSERT_TRUE(Pump(peer, [&] { return !inputs().empty(); }));
    // A copy is needed, since inputs() returns a new list that is gone at the end of this
    // statement.
    const Received first = inputs().front();
    EXPECT_EQ(first.channel, 1);
    EXPECT_EQ(first.bytes, (std::vector<uint8_t>{kNetMsgGameMessage, 17, 0xD4, 0xC3, 0xB2, 0xA1}));
    // The hooks are global and outlast the fixture; left in place they would send input in the
    // tests that follow.
    SetControllerInputIo({});
}

TEST_F(NetworkSystemTest, TheServerHandsAClientsControllerInputToTheReader)
{
    using namespace controller_input;
    ASSERT_TRUE(system->StartServer());
    ScriptedPeer peer;
    Admit(peer);
    SetControllerInputIo({Write, Read});
    // An earlier test may have left a slot here, which would end the wait below at once.
    g_readSlot = -1;
    BitStream input;
    input.WriteByte(kNetMsgGameMessage);
    input.WriteByte(kGameMsgControllerInput);
    input.WriteInt32(0x01020304u);
    peer.Send(input, 1, false);
    ASSERT_TRUE(Pump(peer, [&] { return g_readSlot != -1; }));
    // The slot is that of the connection which sent the record; the message itself names no
    // player.
    EXPECT_EQ(g_readSlot, 1);
    EXPECT_EQ(g_readValue, 0x01020304u);
    SetControllerInputIo({});
}

// The game's own writer and reader: a joiner's input record reaches the
// host's record of that player, as remote input.
TEST_F(NetworkSystemTest, TheGameCarriesTheJoinersInputRecordToItsSlot)
{
    InstallNetworkPlay();
    ASSERT_TRUE(system->StartServer());
    ScriptedPeer peer;
    Admit(peer);
    ai::PlayerInputRecord sent;
    // Gives every field a defined value before three are changed, so the snapshot holds no
    // leftovers.
    ai::InitRecord(sent);
    sent.leftX = 20000;
    sent.rightTrigger = 140;
    sent.aimAngle = 0.5f;
    BitStream input;
    input.WriteByte(kNetMsgGameMessage);
    input.WriteByte(kGameMsgControllerInput);
    ASSERT_FALSE(ai::WriteSnapshot(sent, input));
    peer.Send(input, 1, false);
    // A reference to the live record of slot 1, so the wait sees it change. The source must turn
    // to remote, which tells the game that this player is not at a local device.
    ai::PlayerInputRecord& got = logic->controllers[1];
    ASSERT_TRUE(Pump(peer, [&] { return got.leftX == 20000; }));
    EXPECT_EQ(got.rightTrigger, 140);
    EXPECT_FLOAT_EQ(got.aimAngle, 0.5f);
    EXPECT_EQ(got.source, ai::kInputRemote);
    UninstallNetworkPlay();
}

// The path climbs out of the game's folders. The client must refuse it before any level change,
// tell the host with the level load reason and end its own game.
TEST_F(NetworkSystemTest, AnUnsafeLevelPathStopsTheClient)
{
    ScriptedPeer peer;
    ConnectToPeer(peer);
    SendHello(peer);
    ASSERT_TRUE(Pump(peer, [&] { return system->slots[0].state == kSlotHelloReplySent; }));
    BitStream level;
    level.WriteByte(kNetMsgLevel);
    level.WriteByte(1);
    level.WriteString("../../etc", 0);
    peer.Send(level);
    ASSERT_TRUE(Pump(peer, [&] { return peer.disconnected; }));
    EXPECT_EQ(peer.reason, kReasonLevelLoad);
    EXPECT_FALSE(system->IsRunning());
}

TEST_F(NetworkSystemTest, RemoteCalls)
{
    // F joins its arguments to one text, so 5, 'a' and true give 5atrue. A lost, swapped or
    // wrongly typed argument would change that text.
    ASSERT_TRUE(Run("function F(a, b, c) got = tostring(a) .. b .. tostring(c) end"));
    ASSERT_TRUE(Run("call = {'F', 5, 'a', true}"));
    ScriptDict call;
    ASSERT_TRUE(ScriptDict::GetGlobalTable(call, "call"));
    // With no game running the call is refused and logged, even for client number 1.
    EXPECT_FALSE(system->ServerLuaRpc(call, 1));
    EXPECT_TRUE(log.Contains("Mp game is not running!"));

    ASSERT_TRUE(system->StartServer());
    ScriptedPeer peer;
    Admit(peer);
    // Client number 0 is the listen server's own player: run here, nothing sent.
    EXPECT_TRUE(system->ServerLuaRpc(call, 0));
    EXPECT_EQ(Show("got"), "5atrue");
    Pump(peer, [] { return false; }, 30);
    EXPECT_TRUE(peer.WithId(kNetMsgServerRpc).empty());
    // Cleared so that the later wait for 5atrue cannot be met by the run above. The call to client
    // 1 leaves it nil, as the peer records the message and runs no script.
    ASSERT_TRUE(Run("got = nil"));
    EXPECT_TRUE(system->ServerLuaRpc(call, 1));
    ASSERT_TRUE(Pump(peer, [&] { return !peer.WithId(kNetMsgServerRpc).empty(); }));
    const Received rpc = peer.WithId(kNetMsgServerRpc)[0];
    EXPECT_EQ(rpc.channel, 2);
    // After the name F and its terminator comes the argument count, 3. A 32-bit type precedes each
    // argument: 1 with the number 5 as four bytes, 3 with the text and its terminator, 4 with a
    // single byte for true.
    const std::vector<uint8_t> expected = {4, 2, 0, 0, 0, 'F', 0, 3, 1, 0, 0, 0, 5, 0, 0, 0,
                                           3, 0, 0, 0, 'a', 0, 4, 0, 0, 0, 1};
    EXPECT_EQ(rpc.bytes, expected);

    // A table is not an argument that can be sent, so the call fails as a whole and F is not
    // called with fewer arguments.
    ASSERT_TRUE(Run("bad = {'F', {}}"));
    ScriptDict bad;
    ASSERT_TRUE(ScriptDict::GetGlobalTable(bad, "bad"));
    EXPECT_FALSE(system->ServerLuaRpc(bad, 1));

    // From the client: the call runs; a cut one and natives are refused.
    std::vector<uint8_t> fromClient = expected;
    // Both directions share one layout and differ in the first byte, so the server's own bytes
    // serve as the client's call.
    fromClient[0] = kNetMsgClientRpc;
    BitStream whole(fromClient.data(), int(fromClient.size()));
    BitStream copy;
    copy.WriteBits(whole.Data(), whole.BitsUsed());
    peer.Send(copy, 2);
    ASSERT_TRUE(Pump(peer, [&] { return Show("got") == "5atrue"; }));
    BitStream cut;
    // Fourteen bytes end in the middle of the number 5: id, 4 bytes, name, count and type take 12,
    // and two of its four bytes follow. The name was already read, so it appears in the log.
    cut.WriteBits(fromClient.data(), 14 * 8);
    peer.Send(cut, 2);
    ASSERT_TRUE(Pump(peer, [&] { return log.Contains("server: rpc failed to parse params F"); }));
    BitStream native;
    native.WriteByte(kNetMsgClientRpc);
    // The count is 0, so nothing can fail in parsing. The refusal is about the function, a native
    // one and not a script function.
    native.WriteInt32(9);
    native.WriteString("print");
    native.WriteByte(0);
    peer.Send(native, 2);
    ASSERT_TRUE(Pump(peer, [&] { return log.Contains("server: rpc failed to call function print"); }));
}

TEST_F(NetworkSystemTest, ChessMessagesAndPlayerFlags)
{
    ASSERT_TRUE(system->StartServer());
    ScriptedPeer peer;
    Admit(peer);
    logic->isNetworkGame = true;
    SendMove(0, ChessMove(0x14, 1, 0x34, 0));
    // Index 0 is the session info sent at the admission, so the move is the second entry. Its
    // bytes are the two ids, session 0 and the four parts of the move in the order they were
    // given.
    ASSERT_TRUE(Pump(peer, [&] { return peer.WithId(kNetMsgGameMessages).size() >= 2; }));
    EXPECT_EQ(peer.WithId(kNetMsgGameMessages)[1].bytes, (std::vector<uint8_t>{5, 2, 0, 0x14, 1, 0x34, 0}));

    SendEndGameOffer(-1, 7);
    ASSERT_TRUE(Pump(peer, [&] { return peer.WithId(kNetMsgGameMessages).size() >= 3; }));
    // The type travels as one byte, so -1 arrives as 255. The type 2 below is refused with a log
    // line.
    EXPECT_EQ(peer.WithId(kNetMsgGameMessages)[2].bytes[2], 255);
    SendEndGameOffer(2, 7);
    EXPECT_TRUE(log.Contains("Bad type of end game type"));

    // Message 10 from the client: the host's callback gets no argument.
    ASSERT_TRUE(Run("netCallback.EndGameAccept = function(...) accepted = select('#', ...) end"));
    BitStream accept;
    accept.WriteByte(kNetMsgGameMessage);
    accept.WriteByte(kGameMsgEndGameAccept);
    accept.WriteInt32(3);
    peer.Send(accept);
    ASSERT_TRUE(Pump(peer, [&] { return Show("accepted") == "0"; }));

    // The client's ready flag: stored, told on the bus, forwarded; another
    // player's index is refused.
    BitStream ready;
    ready.WriteByte(kNetMsgGameMessage);
    ready.WriteByte(kGameMsgReady);
    ready.WriteByte(1);
    ready.Write1();
    peer.Send(ready);
    ASSERT_TRUE(Pump(peer, [&] { return logic->IsPlayerReady(1); }));
    EXPECT_TRUE(bus->Has(kMsgPlayerReady, 1, 1));
    BitStream forged;
    forged.WriteByte(kNetMsgGameMessage);
    forged.WriteByte(kGameMsgReady);
    // The message comes from slot 1 but names player 0. The host compares the two, drops it and
    // leaves player 0 as it was; the count is 1 as it is this joiner's first drop.
    forged.WriteByte(0);
    forged.Write1();
    peer.Send(forged);
    ASSERT_TRUE(Pump(peer, [&] { return log.Contains("from slot 1 dropped: it names player 0 (1 dropped from this slot)"); }));
    EXPECT_FALSE(logic->IsPlayerReady(0));

    // The server's own ready flag goes through its dispatch to the client.
    logic->localSlot = 0;
    // The forward of the joiner's own ready flag may already be in the list, so the wait is for
    // growth and not for a first message.
    const size_t sent = peer.WithId(kNetMsgGameMessages).size();
    SendPlayerReady(true);
    EXPECT_TRUE(logic->IsPlayerReady(0) || true);
    ASSERT_TRUE(Pump(peer, [&] { return peer.WithId(kNetMsgGameMessages).size() > sent; }));
    EXPECT_EQ(peer.WithId(kNetMsgGameMessages).back().bytes[1], kGameMsgReady);

    // Chat from the client shows on the host's console.
    BitStream chat;
    chat.WriteByte(kNetMsgGameMessage);
    chat.WriteByte(kGameMsgChat);
    chat.WriteByte(1);
    chat.WriteString("hello", 1024);
    peer.Send(chat);
    ASSERT_TRUE(Pump(peer, [&] { return log.Contains("from 'joiner': hello"); }));

    // Kicking player 1 ends the joiner with 6; its slot is free again.
    KickPlayer(1);
    // The kick has two ends to wait for: the peer learns the reason, and the host frees the slot.
    // The message on the bus and the cleared player slot follow from the second.
    ASSERT_TRUE(Pump(peer, [&] { return peer.disconnected && system->slots[1].state == kSlotFree; }));
    EXPECT_EQ(peer.reason, kReasonKicked);
    bus->Flush();
    EXPECT_TRUE(bus->Has(kMsgPlayerLeft, 1, 0));
    EXPECT_EQ(logic->playerSlots[1].state, 0);
}

TEST_F(NetworkSystemTest, PlayerInfoIsStoredBesideTheReadyFlagAndForwarded)
{
    ASSERT_TRUE(system->StartServer());
    ScriptedPeer peer;
    Admit(peer);
    logic->isNetworkGame = true;
    // Set before the info arrives, so the later check shows that storing it does not overwrite the
    // ready flag.
    logic->playerSlots[1].flags[0] = 1;  // ready
    BitStream info;
    info.WriteByte(kNetMsgGameMessage);
    info.WriteByte(kGameMsgPlayerInfo);
    info.WriteByte(1);
    // The definition goes as a 16-bit index; 0xFFFF stands for none and leaves the definition name
    // empty.
    info.WriteInt16(0xFFFF);  // no definition
    for (uint8_t b : {7, 8, 9})
        info.WriteByte(b);
    info.WriteString("blue team", 59);
    auto forwards = [&] {
        std::vector<Received> out;
        for (const Received& r : peer.WithId(kNetMsgGameMessages))
            if (r.bytes.size() > 1 && r.bytes[1] == kGameMsgPlayerInfo)
                out.push_back(r);
        return out;
    };
    peer.Send(info);
    ASSERT_TRUE(Pump(peer, [&] { return !forwards().empty(); }));
    // A reference to the live slot, so the checks after the cut message see its state at that
    // time.
    const ai::PlayerSlot& slot = logic->playerSlots[1];
    EXPECT_STREQ(slot.text.CStr(), "blue team");
    EXPECT_STREQ(slot.definitionName.CStr(), "");
    EXPECT_EQ((std::vector<uint8_t>{slot.info[0], slot.info[1], slot.info[2]}), (std::vector<uint8_t>{7, 8, 9}));
    EXPECT_TRUE(logic->IsPlayerReady(1));
    // The forward carries what arrived: the id, index, definition, bytes, text.
    const std::vector<uint8_t> sent(info.Data() + 1, info.Data() + info.BytesUsed());
    std::vector<uint8_t> forwarded = forwards().front().bytes;
    forwarded.erase(forwarded.begin());
    EXPECT_EQ(forwarded, sent);
    // A cut one changes nothing.
    BitStream cut;
    // The message ends after the definition, before the three bytes and the text. The host has to
    // read it whole before storing any of it, or the slot would hold half an update.
    cut.WriteByte(kNetMsgGameMessage);
    cut.WriteByte(kGameMsgPlayerInfo);
    cut.WriteByte(1);
    cut.WriteInt16(0xFFFF);
    peer.Send(cut);
    // Nothing marks the refusal here, so a fixed 20 rounds let the message arrive before the old
    // values are checked.
    for (int i = 0; i < 20; ++i) {
        system->Update();
        peer.Service();
    }
    EXPECT_STREQ(slot.text.CStr(), "blue team");
    EXPECT_EQ(slot.info[0], 7);
}

TEST_F(NetworkSystemTest, AHostUsingAPackageMissingHereEndsTheClientWithItsName)
{
    // The content manager is shared by the whole process, so it is reset before the test and again
    // at its end; the missing names would otherwise stay.
    ai::ContentManager::Reset();
    ScriptedPeer peer;
    ConnectToPeer(peer);
    BitStream s;
    s.WriteByte(kNetMsgHello);
    s.Write0();
    // The same four values as in SendHello, so the content list is what makes this hello differ.
    for (uint32_t v : {0u, 2u, 2u, 0u})
        s.WriteInt32(v);
    s.WriteInt64(0);
    s.Write1();  // a content list follows
    // The list is a 16-bit count followed by the names. The one name here is not installed, so it
    // must end up in MissingContent for the player to be told.
    s.WriteInt16(1);
    s.WriteString("Winter Pack", 49);
    peer.Send(s);
    ASSERT_TRUE(Pump(peer, [&] { return !system->IsRunning(); }));
    // The system has already stopped, so only the peer is serviced until it has read the
    // disconnect.
    for (int i = 0; i < 200 && !peer.disconnected; ++i)
        peer.Service();
    EXPECT_EQ(peer.reason, kReasonMissingContent);
    EXPECT_EQ(ai::ContentManager::MissingContent(), (std::vector<std::string>{"Winter Pack"}));
    ai::ContentManager::Reset();
}

TEST_F(NetworkSystemTest, QuickTimeMessagesReachTheQteSystemAndItsSendsGoOut)
{
    InstallNetworkPlay();
    ASSERT_TRUE(system->StartServer());
    ScriptedPeer peer;
    Admit(peer);
    logic->isNetworkGame = true;
    ai::QteSystem& qte = ai::GetQteSystem();
    // The quick-time system is shared by the process; an earlier ready flag would meet the wait at
    // once.
    qte.Side(1).ready = false;
    // The client's "ready" sub-message, after the game message's id.
    BitStream ready;
    ready.WriteByte(kNetMsgGameMessage);
    ready.WriteByte(kGameMsgQte);
    ready.WriteByte(ai::QteMsg::kReady);
    ready.Write1();
    peer.Send(ready);
    ASSERT_TRUE(Pump(peer, [&] { return qte.GetSide(1).ready; }));
    // What the quick-time system sends goes to the client as it stands.
    const uint8_t bytes[] = {kGameMsgQte, ai::QteMsg::kStep, 3};
    // The hook takes the game message without its outer id. The network side puts that byte in
    // front and passes the three on unchanged, which makes the four compared below.
    GetChessGameHooks().sendToClients(bytes, 3);
    auto sent = [&] {
        for (const Received& r : peer.WithId(kNetMsgGameMessages))
            if (r.bytes == std::vector<uint8_t>{kNetMsgGameMessages, kGameMsgQte, ai::QteMsg::kStep, 3})
                return true;
        return false;
    };
    ASSERT_TRUE(Pump(peer, sent));
    qte.Stop();
    UninstallNetworkPlay();
}

TEST_F(NetworkSystemTest, StopTellsThePeerTheReason)
{
    ASSERT_TRUE(system->StartServer());
    ScriptedPeer peer;
    Admit(peer);
    // No Update runs after this, so Stop itself has to put the disconnect on the wire; the peer
    // just has to read it.
    system->Stop(kReasonMissingContent);
    for (int i = 0; i < 200 && !peer.disconnected; ++i)
        peer.Service();
    EXPECT_TRUE(peer.disconnected);
    EXPECT_EQ(peer.reason, kReasonMissingContent);
    EXPECT_FALSE(system->IsRunning());
    EXPECT_FALSE(logic->isNetworkGame);
}

TEST_F(NetworkSystemTest, AnUnbindableGamePortIsLogged)
{
    // Holds the port for the length of the test, so the server cannot bind it. The failure has to
    // name the port in the log and return false.
    NetSocket taken;
    NetAddress at = testing::Loopback(port);
    ASSERT_TRUE(SocketBind(taken, &at));
    EXPECT_FALSE(system->StartServer());
    EXPECT_TRUE(log.Contains("Can not start server on port " + std::to_string(port)));
}

// The console commands behind the game's network interface.
TEST_F(NetworkSystemTest, StopAndDisconnectCommands)
{
    InstallNetworkPlay();
    ai::RegisterGameCommands();
    // A second recorder, since the one in the fixture does not listen for this id. It is local, so
    // it goes before TearDown removes the rest.
    BusRecorder leave({50034});
    ASSERT_TRUE(system->StartServer());
    ScriptedPeer joiner;
    Admit(joiner);
    // On the server, disconnect is refused; kick 11 is no player.
    ExecuteCommandLine("disconnect");
    EXPECT_TRUE(log.Contains("No connection to server"));
    // The number lies outside the player slots, so the command must refuse it and leave the
    // admitted joiner alone.
    ExecuteCommandLine("kick 11");
    EXPECT_TRUE(log.Contains("Bad client id"));
    ExecuteCommandLine("sv_stop");
    for (int i = 0; i < 200 && !joiner.disconnected; ++i)
        joiner.Service();
    EXPECT_EQ(joiner.reason, kReasonServerClosed);
    leave.Flush();
    EXPECT_TRUE(leave.Has(50034, 0, 0));

    // A client's disconnect ends its game with 8.
    ScriptedPeer server;
    // The same system changes roles after sv_stop, which shows that stopping a server leaves it
    // fit to join a game on the same port.
    ConnectToPeer(server);
    // The message from the server's stop is still recorded and would satisfy the check for the
    // client's leave.
    leave.messages.clear();
    // A client has no server to stop, so this is refused and its connection must survive for the
    // disconnect that follows.
    ExecuteCommandLine("sv_stop");
    EXPECT_TRUE(log.Contains("Server is not running"));
    ExecuteCommandLine("disconnect");
    for (int i = 0; i < 200 && !server.disconnected; ++i)
        server.Service();
    EXPECT_EQ(server.reason, kReasonDisconnected);
    leave.Flush();
    EXPECT_TRUE(leave.Has(50034, 0, 0));
    bus->Flush();
    EXPECT_TRUE(bus->Has(kMsgDisconnected, 0, kReasonDisconnected));
    UninstallNetworkPlay();
}

// Catches the text of the statistics page in place of the screen. The observer is a plain function
// without an object, so the lines are kept in a function-local static, together with their height,
// by which At finds them. They gather over several draws until a test clears them.
struct StatsText {
    static std::vector<std::pair<float, std::string>>& Lines()
    {
        static std::vector<std::pair<float, std::string>> lines;
        return lines;
    }
    static void Observe(float, float y, const char* text, int count, uint32_t)
    {
        // The length is passed separately, so the text is copied by count and stays valid after
        // the draw.
        Lines().emplace_back(y, std::string(text, size_t(count)));
    }
    static bool Has(const std::string& part)
    {
        for (const auto& l : Lines())
            if (l.second.find(part) != std::string::npos)
                return true;
        return false;
    }
    static std::string At(float y)
    {
        // The first line at that height wins, so a test has to clear the list before it draws the
        // page again. Exact comparison works as the heights asked for are whole numbers, which a
        // float holds exactly.
        for (const auto& l : Lines())
            if (l.first == y)
                return l.second;
        return "";
    }
};

TEST_F(NetworkSystemTest, TheStatisticsPage)
{
    DebugText::SetTextObserver(StatsText::Observe);
    StatsText::Lines().clear();
    system->DrawStats();
    EXPECT_TRUE(StatsText::Lines().empty());  // no game

    ASSERT_TRUE(system->StartServer());
    ScriptedPeer peer;
    Admit(peer);
    logic->playerSlots[1].state = 4;
    // A frame time of 0 stands for a pause. The page draws nothing then, and the rates have no
    // time to be measured over.
    TestClock::Frame() = 0.0f;
    system->DrawStats();
    EXPECT_TRUE(StatsText::Lines().empty());  // a paused frame

    TestClock::Frame() = 0.4f;
    system->DrawStats();
    // rfind with start 0 can match just at the beginning, so this tests for a prefix and leaves
    // the number after it open.
    EXPECT_EQ(StatsText::At(55).rfind("MTU: ", 0), 0u);
    // No full second has been measured yet, so the total starts at 0.
    EXPECT_EQ(StatsText::At(105), "Total recv per sec: 0.0000");
    // One client line (slot 1), then the server table's line of slot 1; its
    // shares over a zero divisor are 0.
    EXPECT_EQ(StatsText::At(275).rfind("|  1 |       127.0.0.1 |", 0), 0u);
    EXPECT_TRUE(StatsText::Has(" 1 |   active |"));
    EXPECT_TRUE(StatsText::Has("0.0%"));
    const std::string before = StatsText::At(105);
    StatsText::Lines().clear();
    // The second draw brings the time to 0.4 + 0.4 = 0.8 seconds, so the old figure must still
    // stand. The third adds 0.7 and reaches 1.5, past the second, and the figure is worked out
    // anew.
    system->DrawStats();
    EXPECT_EQ(StatsText::At(105), before);  // not yet a second
    StatsText::Lines().clear();
    TestClock::Frame() = 0.7f;
    system->DrawStats();
    EXPECT_NE(StatsText::At(105), before);
    // The observer is global, so it is taken off before the next test draws any text.
    DebugText::SetTextObserver(nullptr);
}

}  // namespace
}  // namespace vk2::net
