// The handshake, passwords, refused connects, key pairs and the pieces of
// the security code.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/console/cvar_table.h"
#include "net/net_link_simulator.h"
#include "net/net_security.h"
#include "net/net_test_helpers.h"

namespace vk2::net {
namespace {

using namespace testing;

// Checks the security code from its single functions up to whole connections. The first two tests
// call the digest, random word, block cipher and key pair functions directly. The Handshake
// fixture then runs a client and a server over a simulated link and logs the datagrams each side
// sends, so that tests can pick out single commands by their first byte. Some tests also inject
// hand-built datagrams and look at the peer states and event counts that follow. The password is a
// global setting, so the fixture clears it before and after each test.
std::string Hex(const uint8_t* digest, int n = 16)
{
    std::string out;
    // Two hex digits and the terminating zero that snprintf writes.
    char two[3];
    for (int i = 0; i < n; ++i) {
        std::snprintf(two, sizeof two, "%02x", digest[i]);
        out += two;
    }
    return out;
}

TEST(NetSecurity, Md5GivesTheRfcValues)
{
    // The lengths matter: MD5 works on 64-byte blocks and appends a marker byte and an 8-byte
    // length. The 62-character text no longer fits with them (62 + 1 + 8 = 71) and needs a second
    // block; the 80-character one fills a block and leaves 16 bytes over.
    struct Case {
        const char* text;
        const char* digest;
    } cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& c : cases) {
        uint8_t digest[16];
        MD5(c.text, std::strlen(c.text), digest);
        EXPECT_EQ(Hex(digest), c.digest) << c.text;
    }
}

TEST(NetSecurity, RandomWordsGostAndKeyPair)
{
    EXPECT_EQ(NetRandomWordFrom(0, 0, 0), 0u);
    EXPECT_EQ(NetRandomWordFrom(32767, 32767, 3), 0u);
    EXPECT_EQ(NetRandomWordFrom(0, 1, 1), 5u);

    const uint32_t key[8] = {0x01234567, 0x89abcdef, 0xdeadbeef, 0, 7, 8, 9, 0xffffffff};
    uint8_t block[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    uint8_t original[8];
    // The cipher works in place, so a copy is needed to show both that encryption changed the
    // block and that decryption brought it back.
    std::memcpy(original, block, 8);
    GostEncryptBlock(key, block);
    EXPECT_NE(std::memcmp(block, original, 8), 0);
    GostDecryptBlock(key, block);
    EXPECT_EQ(std::memcmp(block, original, 8), 0);

    // 2^127 - 1 and 2^128 - 159, both prime.
    const uint32_t p[4] = {0xffffffff, 0xffffffff, 0xffffffff, 0x7fffffff};
    // The lowest word comes first: 0xffffff61 is 2^32 - 159, and with three full words above it
    // the value is 2^128 - 159.
    const uint32_t q[4] = {0xffffff61, 0xffffffff, 0xffffffff, 0xffffffff};
    NetKeyPair pair;
    // The larger prime is passed first on purpose, so the check of pair.p below shows that
    // MakeKeyPair puts them in order itself.
    ASSERT_TRUE(MakeKeyPair(q, p, &pair));
    EXPECT_EQ(pair.exponent, 65537u);
    EXPECT_EQ(pair.p.w[3], 0x7fffffffu);  // the smaller prime first
    for (uint32_t seed : {1u, 99u, 123456u}) {
        BigNum m;
        for (int i = 0; i < 8; ++i)
            m.w[i] = seed * 2654435761u + uint32_t(i) * 40503u;
        // The modulus is the product of the primes, just under 2^255. Clearing the top two bits
        // keeps m below 2^254; a value at or above the modulus would come back reduced and fail
        // the comparison.
        m.w[7] &= 0x3fffffff;  // below n
        BigNum c = NetPublicEncrypt(m, pair.exponent, pair.modulus);
        BigNum back = NetPrivateDecrypt(pair, c);
        EXPECT_EQ(BigCompare(back, m), 0) << seed;
    }
}

struct Handshake : ::testing::Test {
    sim::SimPair pair{21};
    void SetUp() override
    {
        cvars::net_password.SetString("");
        // Loss and duplicates are both zero, so these tests do not depend on the link's luck.
        pair.network.SetConditions(sim::LinkConditions{0, 0, 3, 0});
        pair.serverLink->logSends = pair.clientLink->logSends = true;
    }
    void TearDown() override { cvars::net_password.SetString(""); }
    static const WireCommand* Find(const sim::SimEndpoint* link, uint8_t byte)
    {
        // Static, so the returned pointer outlives the call, but the next Find clears the list and
        // invalidates it. Finish with one result before asking for another. The first match in
        // sending order wins, and null means none was sent.
        static std::vector<WireCommand> keep;
        keep.clear();
        for (const auto& datagram : link->sentLog)
            for (const auto& c : ParseCommands(datagram))
                keep.push_back(c);
        for (const auto& c : keep)
            if (c.byte == byte)
                return &c;
        return nullptr;
    }
};

TEST_F(Handshake, EmptyPasswordsConnectWithTheChallengesDigest)
{
    ASSERT_TRUE(pair.Connect(1));
    const WireCommand* answer = Find(pair.clientLink, 0x44);
    ASSERT_TRUE(answer);
    uint8_t digest[16];
    // The client's answer holds 16 bytes from offset 4 and a digest from offset 52; the digest is
    // recomputed here from those 16 bytes alone.
    MD5(&answer->bytes[4], 16, digest);
    EXPECT_EQ(std::memcmp(digest, &answer->bytes[52], 16), 0);
}

TEST_F(Handshake, DifferentPasswordsNeverTakeTheServersSlot)
{
    // Both sides share one process and so one password setting; it is switched before each side is
    // serviced to give them different ones.
    pair.beforeService = [](bool isServer) { cvars::net_password.SetString(isServer ? "server" : "client"); };
    pair.clientPeer = pair.client.Connect(pair.serverLink->Address(), 1);
    bool slotUsed = false;
    // The condition returns false every time, so the run lasts its full length while the state is
    // sampled on the way. Looking only at the end would miss a slot that was taken and given back.
    pair.RunUntil([&] {
        slotUsed |= pair.server.peers[0].state == NetPeerState::AcknowledgingConnect;
        return false;
    }, 300);
    EXPECT_FALSE(slotUsed);
    EXPECT_EQ(pair.server.peers[0].state, NetPeerState::Disconnected);
    // One sum covers all four counters: neither side may report a connect or a disconnect.
    EXPECT_EQ(pair.serverConnects + pair.clientConnects + pair.serverDisconnects + pair.clientDisconnects, 0);
    EXPECT_EQ(pair.clientPeer->state, NetPeerState::Disconnected);
}

TEST_F(Handshake, RefusedConnectsAreNotAnswered)
{
    ASSERT_TRUE(pair.Connect(1));  // takes slot 0 of 2
    // Builds a connect command by hand. Numbers are big-endian at fixed offsets, and bytes not
    // written stay zero. The session stands both in the header and at the end of the command, so
    // both get the same value.
    auto connect = [&](uint8_t channels, uint16_t session) {
        std::vector<uint8_t> d = Header(kNetNoPeerId, session, 1);
        std::vector<uint8_t> c(32);
        c[0] = 0x42;
        c[1] = kNetControlChannel;
        PutBe16(&c[2], 1);
        PutBe16(&c[5], 1500);
        PutBe16(&c[7], 32768);
        c[9] = channels;
        PutBe32(&c[18], 5000);
        PutBe32(&c[22], 2);
        PutBe32(&c[26], 2);
        PutBe16(&c[30], session);
        Append(d, c);
        return d;
    };
    NetAddress stranger{NetHostFromOctets(127, 0, 0, 3), 5000};
    sim::SimEndpoint* strangerLink = pair.network.AddEndpoint(stranger);
    (void)strangerLink;
    // Each case breaks one rule, so a failure points to the check that let it through.
    struct Case {
        const char* what;
        uint8_t channels;
        bool sameSession;
        bool refuse;
        bool fillSlots;
    } cases[] = {
        {"refuse flag", 1, false, true, false},
        {"no channels", 0, false, false, false},
        {"four channels", 4, false, false, false},
        {"session in use", 1, true, false, false},
        {"no free slot", 1, false, false, true},
    };
    for (const auto& c : cases) {
        pair.server.refuseConnections = c.refuse;
        // With a count of 1 the server has only slot 0, which the real client holds.
        if (c.fillSlots)
            pair.server.peerCount = 1;
        pair.serverLink->sentLog.clear();
        uint16_t session = c.sameSession ? pair.serverPeer->sessionId : uint16_t(0x5151);
        pair.network.Inject(stranger, pair.serverLink->Address(), connect(c.channels, session));
        pair.RunFor(50);
        // The server may still be talking to its real client, so the log need not be empty; it
        // only must not contain a 0x43, the reply to a connect.
        for (const auto& datagram : pair.serverLink->sentLog)
            for (const auto& command : ParseCommands(datagram))
                EXPECT_NE(command.byte, 0x43) << c.what;
        EXPECT_EQ(pair.server.peers[1].state, NetPeerState::Disconnected) << c.what;
        pair.server.refuseConnections = false;
        pair.server.peerCount = 2;
    }
}

TEST_F(Handshake, OtherChannelCountInVerifyConnectDisconnectsTheClient)
{
    // A client connecting to an address nobody answers, then a forged
    // answer with two channels instead of one.
    NetAddress nowhere{NetHostFromOctets(127, 0, 0, 9), 1};
    NetPeer* peer = pair.client.Connect(nowhere, 1);
    pair.RunFor(5);
    // The forged answer carries the client's own peer id and session and is injected from the
    // address it dialled, so that it is matched to this attempt.
    std::vector<uint8_t> d = Header(peer->incomingPeerId, peer->sessionId, 1);
    std::vector<uint8_t> v(84);
    v[0] = 0x43;
    v[1] = kNetControlChannel;
    PutBe16(&v[2], 1);
    PutBe16(&v[5], 1500);
    PutBe16(&v[7], 32768);
    v[9] = 2;
    PutBe32(&v[18], 5000);
    PutBe32(&v[22], 2);
    PutBe32(&v[26], 2);
    Append(d, v);
    pair.network.Inject(nowhere, pair.clientLink->Address(), d);
    pair.RunFor(5);
    EXPECT_EQ(pair.clientDisconnects, 1);
    EXPECT_EQ(pair.clientDisconnectData, 0u);
    EXPECT_EQ(peer->state, NetPeerState::Disconnected);
}

TEST_F(Handshake, TestKeyPairEnciphersEveryLaterDatagram)
{
    const uint32_t p[4] = {0xffffffff, 0xffffffff, 0xffffffff, 0x7fffffff};
    const uint32_t q[4] = {0xffffff61, 0xffffffff, 0xffffffff, 0xffffffff};
    // Installed before connecting, because the public exponent travels in the server's 0x43
    // command, checked below at offset 30.
    ASSERT_TRUE(pair.server.InstallTestKeyPair(p, q));
    EXPECT_EQ(pair.server.KeyPair().exponent, 65537u);
    ASSERT_TRUE(pair.Connect(1));
    pair.RunFor(20);
    ASSERT_TRUE(pair.clientPeer->keyActive && pair.serverPeer->keyActive);
    EXPECT_EQ(std::memcmp(pair.clientPeer->sessionKey, pair.serverPeer->sessionKey, 32), 0);
    const WireCommand* verify = Find(pair.serverLink, 0x43);
    ASSERT_TRUE(verify);
    EXPECT_EQ(GetLe32(&verify->bytes[30]), 65537u);

    // The handshake's datagrams are dropped from the logs, so the flag check covers only what is
    // sent once both keys are active.
    pair.serverLink->sentLog.clear();
    pair.clientLink->sentLog.clear();
    std::vector<std::string> got;
    pair.onEvent = [&](bool, const NetEvent& e) {
        if (e.type == kNetEventReceive)
            got.emplace_back(reinterpret_cast<char*>(e.packet->data), e.packet->length);
    };
    SendText(pair.clientPeer, 0, "to server", kNetPacketReliable);
    SendText(pair.serverPeer, 0, "to client", 0);
    pair.RunFor(1000);
    ASSERT_EQ(got.size(), 2u);
    size_t datagrams = 0;
    for (const auto* link : {pair.serverLink, pair.clientLink})
        for (const auto& datagram : link->sentLog) {
            EXPECT_TRUE(datagram[1] & kNetFlagEnciphered);
            ++datagrams;
        }
    // Keeps the loop from passing on empty or nearly empty logs.
    EXPECT_GT(datagrams, 3u);
}

}  // namespace
}  // namespace vk2::net
