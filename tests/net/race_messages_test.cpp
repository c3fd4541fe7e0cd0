// The race messages between a server and its clients: the announcement
// (21) and the GPS target (20), written by the server and taken by a client.
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/console/cvar.h"
#include "core/net/bit_stream.h"
#include "entity/game_logic.h"
#include "entity/gameplay_rules.h"
#include "net/net_game_messages.h"
#include "support/log_capture.h"

namespace vk2::net {
namespace {

// Encodes race messages into a BitStream, feeds the bytes to OnClientGameMessages as a client
// would, and checks the layout, the logged speech lines or the GPS target. SetUp builds the global
// game logic first, marks it as a network client, then creates the rules through an installed
// factory. TearDown undoes this in reverse order, since all of it is global state that outlives a
// test.
class RaceMessages : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!AreStaticCVarsRegistered())
            RegisterStaticCVars();
        logic = ai::CreateGameLogic();
        logic->isNetworkGame = true;
        logic->isServer = false;
        ai::SetMissionRulesFactory([]() -> ai::GameplayRules* { return new ai::GameplayRules(); });
        ASSERT_TRUE(ai::CreateGameplayRules("race"));
        ASSERT_NE(ai::GetGameplayRules(), nullptr);
    }
    void TearDown() override
    {
        ai::DestroyGameplayRules();
        ai::SetMissionRulesFactory(nullptr);
        ai::DestroyGameLogic();
    }
    std::vector<std::string> Speech()
    {
        std::vector<std::string> out;
        // The prefix is 13 characters long and the closing quote is one more, so "Race speech
        // 'speech_gate7'" (26 characters) yields the 12 of speech_gate7.
        for (const std::string& line : log.Lines())
            if (line.rfind("Race speech '", 0) == 0)
                out.push_back(line.substr(13, line.size() - 14));
        // Clearing makes the next call return only what was logged after this one, which the loop
        // over local slots relies on.
        log.Clear();
        return out;
    }

    ai::GameLogic* logic = nullptr;
    test::LogCapture log;
};

TEST_F(RaceMessages, AnnouncementIsThreeBytesAndTheFloatLowByteFirst)
{
    BitStream s;
    WriteAnnouncement(s, 3, 24, 7.0f);
    ASSERT_EQ(s.BitsUsed(), 8 + 8 + 8 + 32);
    const uint8_t* d = s.Data();
    EXPECT_EQ(d[0], 21);
    EXPECT_EQ(d[1], 3);
    EXPECT_EQ(d[2], 24);
    uint32_t bits = 0;
    const float seven = 7.0f;
    std::memcpy(&bits, &seven, 4);
    // 7.0f has the bits 0x40E00000, so bytes 3 to 6 are 00 00 E0 40 on the wire.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(d[3 + i], uint8_t(bits >> (8 * i))) << i;

    BitStream t;
    WriteGpsTarget(t, -1);
    ASSERT_EQ(t.BitsUsed(), 40);
    EXPECT_EQ(t.Data()[0], 20);
    EXPECT_EQ(t.Data()[1], 0xFF);
}

TEST_F(RaceMessages, AClientPlaysTheAnnouncementForItsOwnViews)
{
    // Gate 7 spoken to racer 1: this client is slot 1, the server's own
    // racer (slot 0) hears nothing.
    for (int local : {1, 0}) {
        logic->localSlot = local;
        BitStream s;
        WriteAnnouncement(s, 1, 24, 7.0f);
        BitStream in(s.Data(), s.BytesUsed());
        OnClientGameMessages(in);
        EXPECT_EQ(Speech(), local == 1 ? std::vector<std::string>{"speech_gate7"} : std::vector<std::string>{});
    }
}

TEST_F(RaceMessages, AClientDropsAnnouncementsWhoseValueIsNoWholeNumber)
{
    logic->localSlot = 1;
    // The last two lie outside the 32-bit integer range of about ±2.147e9.
    const float bad[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), -3e9f, 3e9f};
    for (float value : bad)
        for (int event : {24, 29, 32}) {
            BitStream s;
            WriteAnnouncement(s, 1, event, value);
            BitStream in(s.Data(), s.BytesUsed());
            OnClientGameMessages(in);
        }
    EXPECT_TRUE(Speech().empty());
    // A cut message plays nothing.
    BitStream s;
    WriteAnnouncement(s, 1, 24, 7.0f);
    // Four of the seven bytes: the type, the racer, the event and just the first byte of the
    // float.
    BitStream cut(s.Data(), 4);
    OnClientGameMessages(cut);
    EXPECT_TRUE(Speech().empty());
    EXPECT_TRUE(log.Errors().empty());
}

TEST_F(RaceMessages, AnUnknownGpsTargetClearsTheTarget)
{
    BitStream s;
    // No entity is created by the fixture, so this id names nothing.
    WriteGpsTarget(s, 12345);
    BitStream in(s.Data(), s.BytesUsed());
    OnClientGameMessages(in);
    EXPECT_EQ(ai::GetGameplayRules()->GetGpsTarget(), ai::kNoEntity);
}

}  // namespace
}  // namespace vk2::net
