// Quick-time events between a server and a client: two systems joined by
// message queues in place of the network.
#include <deque>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/input/key_names.h"
#include "chess/battle/chess_piece_entity.h"
#include "chess/battle/qte_system.h"
#include "core/net/bit_stream.h"
#include "entity/animated_entity_fixture.h"

namespace vk2::ai::test {
namespace {

using Queue = std::deque<std::vector<uint8_t>>;

// Joins a server and a client quick-time system inside one process and checks that a fight stays
// mirrored and that bad messages change nothing. Each system sends through Push, which copies the
// bytes into a queue; Pump takes them out, reads the id byte and hands the rest to the other
// side's receiver. Both systems share the game clock, the entities and the Lua state. Each counts
// its own player's piece as side 0, so sides, steps and winners have to be swapped on the way
// across.
void Push(void* queue, const uint8_t* bytes, int count)
{
    static_cast<Queue*>(queue)->emplace_back(bytes, bytes + count);
}

class QteNetworkTest : public AnimatedTest {
protected:
    void SetUp() override
    {
        AnimatedTest::SetUp();
        RegisterChessPieceClasses();
        AnimModel& m = MakeModel({{-1, {}, {}}, {0, {0, 1, 0}, {}}});
        m.Add({"idle", rend::GetActivityId("QTE_IDLE"), 1.0f});
        ASSERT_TRUE(LoadDefs(R"(Def = {
            Anim_WhitePawn = { class = 'ChessPieceEntity', model = 'm', health = 2, damageable = true },
            Anim_BlackPawn = { class = 'ChessPieceEntity', model = 'm', health = 1, damageable = true },
        })"));
        // Both systems report to this one Mission table, so a finished fight leaves two entries in
        // log.
        ASSERT_TRUE(Run(R"(
            log = {}
            Mission = { OnQteFinish = function(self, w, a, b)
                log[#log + 1] = string.format('win %d %.1f %.1f', w, a, b) end })"));
        cvars::sv_splitScreenControllerMode.SetInt(2);
        server.SetRole(QteRole::Server);
        client.SetRole(QteRole::Client);
        // A queue is named after its reader: the server fills toClient and the client fills
        // toServer.
        server.SetSender(Push, &toClient);
        client.SetSender(Push, &toServer);
    }
    void TearDown() override
    {
        // Both fights end before the base fixture is torn down.
        server.Stop();
        client.Stop();
        AnimatedTest::TearDown();
    }
    // Delivers what each side sent (the id byte is read off first).
    void Pump()
    {
        // Handling a message can queue an answer, so several rounds let answers travel back within
        // one call. The fixed count also ends the exchange if the two sides keep replying to each
        // other.
        for (int round = 0; round < 4; ++round) {
            while (!toClient.empty()) {
                // The copy keeps the bytes alive after pop_front, while the stream is being read.
                std::vector<uint8_t> m = toClient.front();
                toClient.pop_front();
                net::BitStream in(m.data(), int(m.size()));
                uint8_t id = 0;
                ASSERT_TRUE(in.ReadByte(id));
                ASSERT_EQ(id, kQteMessageId);
                client.QteReceiveOnClient(in);
            }
            while (!toServer.empty()) {
                std::vector<uint8_t> m = toServer.front();
                toServer.pop_front();
                net::BitStream in(m.data(), int(m.size()));
                uint8_t id = 0;
                ASSERT_TRUE(in.ReadByte(id));
                server.QteReceiveOnServer(in);
                // Stored whole, id byte included, so the first kind sits at index 1.
                sentByClient.push_back(m);
            }
        }
    }
    void Tick()
    {
        // The clock moves before the entities and both systems use it, and Pump runs last so that
        // messages sent in this tick also arrive in it.
        GameClock::delta = 0.05f;
        GameClock::gameTime += 0.05f;
        m_container->Think(0.05f);
        m_container->DeleteRemovedEntities();
        ++GameClock::frameCount;
        server.Update(0.05f);
        client.Update(0.05f);
        Pump();
    }
    // Buttons 1 to 4 stand for down, right, left and up. The mask wraps higher numbers, so 5 gives
    // the down arrow again and button + 1 is a different arrow for every button.
    static int Key(int button)
    {
        static const char* keys[] = {"downarrow", "rightarrow", "leftarrow", "uparrow"};
        return KeyNameToCode(keys[(button - 1) & 3]);
    }

    QteSystem server, client;
    Queue toClient, toServer;
    std::vector<std::vector<uint8_t>> sentByClient;
};

TEST_F(QteNetworkTest, AWholeEventMirroredOnTheClient)
{
    QteSettings s;
    s.piece1Def = "Anim_WhitePawn";
    s.piece2Def = "Anim_BlackPawn";
    ASSERT_TRUE(server.Prepare(s));
    QteSettings c;
    c.piece1Def = "Anim_BlackPawn";  // the client's own piece is its side 0
    c.piece2Def = "Anim_WhitePawn";
    ASSERT_TRUE(client.Prepare(c));
    // Clears whatever Prepare sent, so that the queue holds only the message from Start when its
    // size is checked.
    Pump();

    server.Start();
    // Ready, then "answer your readiness": 25 bits in four bytes.
    ASSERT_EQ(toClient.size(), 1u);
    {
        // The message is read in place and not popped, so the Pump after client.Start() still
        // delivers it.
        net::BitStream in(toClient.front().data(), int(toClient.front().size()));
        uint8_t id = 0, kind = 0, ask = 0;
        EXPECT_EQ(in.BitsUsed(), 32);
        EXPECT_TRUE(in.ReadByte(id));
        EXPECT_TRUE(in.ReadByte(kind));
        const bool ready = in.ReadBit();
        EXPECT_TRUE(in.ReadByte(ask));
        EXPECT_EQ(id, 11);
        EXPECT_EQ(kind, 0);
        EXPECT_TRUE(ready);
        EXPECT_EQ(ask, 1);
        // Of the 32 bits, 8 + 8 + 1 + 8 have been read, which leaves 7 of padding.
        EXPECT_EQ(in.BitsLeft(), 7);
    }
    client.Start();
    Pump();
    EXPECT_TRUE(server.GetSide(1).ready);
    EXPECT_TRUE(client.GetSide(1).ready);

    // The server's player presses wrong at once, the client's right at the beat.
    double lastClientPrompt = -1, lastServerPrompt = -1;
    // The limit of 2000 ticks is 100 seconds of game time; a fight that never reaches state 6 then
    // fails the checks below instead of hanging.
    for (int i = 0; i < 2000 && server.GetState() != 6; ++i) {
        Tick();
        const QteSide& mine = server.GetSide(0);
        // The prompt time tells one prompt from the next, so each is answered once even if the
        // side is still waiting on a later tick.
        if (mine.input == QteInput::kWaiting && mine.promptTime != lastServerPrompt) {
            lastServerPrompt = mine.promptTime;
            server.OnKeyDown(Key(mine.button + 1));
        }
        const QteSide& theirs = client.GetSide(0);
        // The target is the prompt time plus the window. Allowing 0.025, half a tick, makes the
        // press fall on the tick nearest to it.
        if (theirs.input == QteInput::kWaiting && theirs.promptTime != lastClientPrompt &&
            GameClock::gameTime + 0.025f >= theirs.promptTime + theirs.window) {
            lastClientPrompt = theirs.promptTime;
            client.OnKeyDown(Key(theirs.button));
        }
        // Delivers the key presses made after Tick's own Pump, so that they arrive before the next
        // update.
        Pump();
    }
    EXPECT_EQ(server.GetState(), 6);
    EXPECT_EQ(client.GetState(), 6);
    EXPECT_EQ(server.GetStep(), 9);
    EXPECT_EQ(client.GetStep(), 8);  // mirrored: the client's own piece won
    // The client's presses reached the server as kind 8.
    bool sawInput = false;
    // The length is tested first, so a message holding nothing but its id is not read past its
    // end.
    for (const std::vector<uint8_t>& m : sentByClient)
        sawInput = sawInput || (m.size() >= 2 && m[1] == QteMsg::kInput);
    EXPECT_TRUE(sawInput);
    lua_State* L = g_scriptServer.GetState();
    ASSERT_TRUE(Run("result = table.concat(log, ',')"));
    lua_getglobal(L, "result");
    // The first entry is the server's: its side 1 won. The client tells the same result from its
    // own side, with winner 0 and the two numbers swapped.
    EXPECT_STREQ(lua_tostring(L, -1), "win 1 0.0 1.0,win 0 1.0 0.0");
    // Popped only after the comparison, since Lua guarantees the string only while its value is on
    // the stack.
    lua_pop(L, 1);
}

// Builds a message body (after the id byte) for the receivers.
struct Body {
    net::BitStream s;
    Body& Byte(int v)
    {
        s.WriteByte(uint8_t(v));
        return *this;
    }
    Body& Float(float v)
    {
        s.WriteFloat(v);
        return *this;
    }
};

TEST_F(QteNetworkTest, ReceiversTakeOnlyWellFormedValues)
{
    QteSettings c;
    c.piece1Def = "Anim_BlackPawn";
    c.piece2Def = "Anim_WhitePawn";
    ASSERT_TRUE(client.Prepare(c));
    ASSERT_TRUE(server.Prepare(c));

    // Step 4 (A kills B) is the client's own killing blow, step 5.
    Body step;
    step.Byte(QteMsg::kStep).Byte(4);
    client.QteReceiveOnClient(step.s);
    EXPECT_EQ(client.GetStep(), 5);
    // Out-of-range state and step, a winner of 2 and NaN floats are ignored.
    Body bad;
    // Every kind here carries its full payload, so the next kind byte lies where the reader
    // expects it even after a refused value.
    bad.Byte(QteMsg::kState).Byte(7).Byte(QteMsg::kStep).Byte(10).Byte(QteMsg::kFinish).Byte(2).Float(1).Float(1);
    bad.Byte(QteMsg::kBeat).Float(std::nanf(""));
    const float beat = client.GetBeat();
    client.QteReceiveOnClient(bad.s);
    EXPECT_EQ(client.GetState(), 1);
    EXPECT_EQ(client.GetStep(), 5);
    // NaN is not equal even to itself, so a beat overwritten with it would fail this check.
    EXPECT_EQ(client.GetBeat(), beat);
    // Healths above the maximum raise it.
    Body health;
    // The values are in the server's order, so the second of each pair belongs to the client's
    // side 0: health 7, damage 3 and rage 200, which is cut to 100. The black pawn starts with
    // health 1, so its maximum has to rise to 7.
    health.Byte(QteMsg::kHealths).Float(5).Float(7).Float(2).Float(3).Byte(40).Byte(200);
    client.QteReceiveOnClient(health.s);
    EXPECT_EQ(client.GetPiece(0)->GetHealth(), 7.0f);
    EXPECT_EQ(client.GetPiece(0)->GetMaxHealth(), 7.0f);
    EXPECT_EQ(client.GetPiece(1)->GetHealth(), 5.0f);
    EXPECT_EQ(client.GetSide(0).damage, 3.0f);
    EXPECT_EQ(client.GetSide(1).rage, 40);
    EXPECT_EQ(client.GetSide(0).rage, 100);
    // A cut kind ends the read without harm.
    Body cut;
    cut.Byte(QteMsg::kHealths).Float(1);
    client.QteReceiveOnClient(cut.s);
    EXPECT_EQ(client.GetPiece(0)->GetHealth(), 7.0f);

    // Kind 8 counts only while the server's side 1 waits, in a press's shape.
    Body early;
    early.Byte(QteMsg::kInput).Byte(2).Byte(2).Float(0.5f);
    server.QteReceiveOnServer(early.s);
    EXPECT_EQ(server.GetSide(1).input, 0);
    // Put into the waiting state by hand, so that a press can be accepted without running a fight
    // up to a prompt.
    server.Side(1).input = QteInput::kWaiting;
    Body wrong;
    // One field is wrong in each press: the first byte is 9, the second byte is 5, or the float is
    // NaN. The side still waiting afterwards shows that none was taken.
    wrong.Byte(QteMsg::kInput).Byte(9).Byte(2).Float(0.5f).Byte(QteMsg::kInput).Byte(2).Byte(5).Float(0.5f);
    wrong.Byte(QteMsg::kInput).Byte(2).Byte(2).Float(std::nanf(""));
    server.QteReceiveOnServer(wrong.s);
    EXPECT_EQ(server.GetSide(1).input, QteInput::kWaiting);
    Body press;
    press.Byte(QteMsg::kInput).Byte(2).Byte(2).Float(3.0f);
    server.QteReceiveOnServer(press.s);
    // An accepted press ends the wait: both bytes of 2 appear as 6 in the side, and the result of
    // 3.0 is limited to 1.0.
    EXPECT_EQ(server.GetSide(1).input, 6);
    EXPECT_EQ(server.GetSide(1).button, 6);
    EXPECT_EQ(server.GetSide(1).result, 1.0f);

    // Kind 10 in state 1 only clears readiness; in the exchange it finishes.
    client.Side(1).ready = true;
    Body stop;
    stop.Byte(QteMsg::kStop);
    client.QteReceiveOnClient(stop.s);
    EXPECT_EQ(client.GetState(), 1);
    EXPECT_FALSE(client.GetSide(1).ready);
    Body toFive;
    // Kinds act in the order they are written, so the stop already finds the client in state 5.
    toFive.Byte(QteMsg::kState).Byte(5).Byte(QteMsg::kStop);
    client.QteReceiveOnClient(toFive.s);
    EXPECT_EQ(client.GetState(), 6);
}

}  // namespace
}  // namespace vk2::ai::test
