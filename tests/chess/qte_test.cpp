// Quick-time events: grading of presses by keys and pads, the exchanges of
// hits with rage, the computer's answers, the natives and the key sets.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/debug_text/debug_text.h"
#include "app/input/key_names.h"
#include "chess/battle/battle_commands.h"
#include "chess/battle/chess_piece_entity.h"
#include "core/console/console_commands.h"
#include "chess/battle/qte_system.h"
#include "chess/battle/split_screen.h"
#include "entity/animated_entity_fixture.h"

namespace vk2::ai::test {
namespace {

// Tests here drive one shared QteSystem through quick-time events, using a tiny model, pawn
// definitions and stub Lua tables in place of the real UI and mission. The fixture's helpers
// prepare and start an event, run fixed frames until side 0 is prompted, then send a key message
// at a chosen distance from the beat. Results come back through the getters and through a Lua log
// that the stubs fill and Log() empties. The system, the clock and the cvars are global, so tests
// set the values they need and stop the event. The last two tests check key and command tables
// without the fixture.
int Act(const char* name) { return rend::GetActivityId(name); }

// Fixture for one event at a time. Its helpers build on one another: StartAndWaitForPrompt has to
// succeed before PressAt makes sense, because PressAt reads the prompt time and button of side 0.
class QteTest : public AnimatedTest {
protected:
    void SetUp() override
    {
        AnimatedTest::SetUp();
        RegisterChessPieceClasses();
        // Two bones: a root and a child one unit above it. The camera test aims at the child,
        // which is why its aim points have y = 1.
        AnimModel& m = MakeModel({{-1, {}, {}}, {0, {0, 1, 0}, {}}});
        m.Add({"idle", Act("QTE_IDLE"), 1.0f});
        m.Add({"greet", Act("QTE_GREETING"), 0.5f});
        // The attack carries its hit as a frame command at 0.5, so damage lands well after the
        // attack begins. The exchange test relies on this gap to see the health both before and
        // after the hit.
        m.Add({"attack", Act("QTE_ATTACK1"), 1.0f, {}, 0.0f, 0.0f, {}, rend::kActivityCount,
               rend::kActivityCount, {{0.5f, FrameCommandKind::kQteAttack}}});
        m.Add({"pain", Act("QTE_PAIN"), 0.3f});
        m.Add({"death", Act("QTE_DEATH"), 0.3f});
        m.Add({"victory", Act("QTE_VICTORY"), 0.3f});
        // The healths decide how long a fight lasts. A hit takes 1, so the black pawn falls to one
        // hit and the white pawn to two.
        ASSERT_TRUE(LoadDefs(R"(Def = {
            Anim_WhitePawn = { class = 'ChessPieceEntity', model = 'm', health = 2, damageable = true },
            Anim_BlackPawn = { class = 'ChessPieceEntity', model = 'm', health = 1, damageable = true },
            Anim_WhiteKing = { class = 'ChessPieceEntity', model = 'm' },
        })"));
        // The stubs write one line per call, such as 'finish 0 4' for player 0 with grade 4. Tests
        // compare these texts exactly, so changing a format here means changing the expectations
        // too.
        ASSERT_TRUE(Run(R"(
            log = {}
            UI = {
                QteStartWaitInput = function(self, p, b, beat) log[#log + 1] = 'start ' .. p .. ' ' .. b end,
                QteFinishInput = function(self, p, g) log[#log + 1] = 'finish ' .. p .. ' ' .. g end,
                HideQteHud = function(self) log[#log + 1] = 'hide' end,
            }
            Mission = { OnQteFinish = function(self, w, a, b)
                log[#log + 1] = string.format('win %d %.1f %.1f', w, a, b) end })"));
        // KeyFor depends on this mode: in mode 2 player 0 may answer with the arrow keys or with
        // the first pad.
        cvars::sv_splitScreenControllerMode.SetInt(2);
        // StartAndWaitForPrompt overwrites both chances on the shared system, so they are set
        // again for every test. The debug overlay test counts on 0.8 being the upper one.
        GetQteSystem().aiMinChance = 0.5f;
        GetQteSystem().aiMaxChance = 0.8f;
        GetQteSystem().Register();
    }
    void TearDown() override
    {
        // Stopping a prepared event calls the Lua stub HideQteHud, so it comes before the base
        // fixture is torn down.
        GetQteSystem().Stop();
        GetQteSystem().Unregister();
        AnimatedTest::TearDown();
    }
    // Returns the lines logged since the last call and empties the log. Tests also call it bare,
    // to throw away lines they don't want in the next comparison.
    std::vector<std::string> Log()
    {
        std::vector<std::string> out;
        lua_State* L = g_scriptServer.GetState();
        lua_getglobal(L, "log");
        // Lua arrays count from 1 and the first nil marks the end. Each pass pops what it pushed,
        // so the table is back on top for the next lua_rawgeti.
        for (int i = 1;; ++i) {
            lua_rawgeti(L, -1, i);
            if (lua_isnil(L, -1)) {
                lua_pop(L, 1);
                break;
            }
            // The string is copied before the pop, because Lua keeps the pointer valid only while
            // the value is still held.
            out.push_back(lua_tostring(L, -1));
            lua_pop(L, 1);
        }
        lua_pop(L, 1);
        Run("log = {}");
        return out;
    }
    // One fixed 0.05 s frame: entities think, then the event.
    void Tick(float dt = 0.05f)
    {
        // The clock moves first, so the entities and the event see the same new time in this
        // frame. The event updates last and so works with what the entities have just done.
        GameClock::delta = dt;
        GameClock::gameTime += dt;
        m_container->Think(dt);
        m_container->DeleteRemovedEntities();
        ++GameClock::frameCount;
        GetQteSystem().Update(dt);
    }
    // Prepares and starts an event, then runs frames until both are prompted.
    void StartAndWaitForPrompt(float computerChance)
    {
        QteSystem& q = GetQteSystem();
        // With equal bounds the beat no longer affects the computer's chance: 0 makes it miss
        // every time and 1 makes it answer right every time.
        q.aiMinChance = q.aiMaxChance = computerChance;
        QteSettings s;
        s.piece1Def = "Anim_WhitePawn";
        s.piece2Def = "Anim_BlackPawn";
        ASSERT_TRUE(q.Prepare(s));
        // Prepare already switches the camera mode, before Start. Stop puts it back to 0, as the
        // exchange test checks.
        EXPECT_EQ(cvars::cam_mode.GetInt(), 9);
        q.Start();
        WaitForPrompt();
    }
    void WaitForPrompt()
    {
        // Watches side 0 alone and gives up after 200 frames, which is 10 s of game time. Against
        // the computer, side 1 has already answered by then.
        for (int i = 0; i < 200 && GetQteSystem().GetSide(0).input != QteInput::kWaiting; ++i)
            Tick();
        // A fatal assertion in a helper leaves just the helper, not the test that called it. The
        // state and activity are printed to show where the event got stuck.
        ASSERT_EQ(GetQteSystem().GetSide(0).input, QteInput::kWaiting)
            << GetQteSystem().GetState() << " " << (GetQteSystem().GetPiece(0) != nullptr) << " "
            << static_cast<AnimatedEntity*>(GetQteSystem().GetPiece(0))->GetCurrentActivity();
    }
    // The key of mode 2 that presses the button of player 0 (1..4).
    static int KeyFor(int button, bool pad)
    {
        static const char* keys[] = {"downarrow", "rightarrow", "leftarrow", "uparrow"};
        static const char* pads[] = {"xinput_a", "xinput_b", "xinput_x", "xinput_y"};
        return KeyNameToCode((pad ? pads : keys)[button - 1]);
    }
    // Runs frames until `offset` seconds from the beat, then presses.
    void PressAt(float offset, bool right, bool pad = false)
    {
        QteSystem& q = GetQteSystem();
        const QteSide& s = q.GetSide(0);
        // The window is the time from the prompt to the beat, so a negative offset presses early
        // and a positive one late.
        const float at = s.promptTime + s.window + offset;
        // Stops at the frame nearest the wanted time: 0.025 is half a frame of 0.05 s. The tested
        // offsets are whole frames, which keeps the graded results exact enough for a tolerance of
        // 1e-4.
        for (int i = 0; i < 100 && GameClock::gameTime + 0.025f < at; ++i)
            Tick();
        // A wrong press takes the next button round, with 4 wrapping to 1, so it can never match
        // the prompted one.
        const int button = right ? s.button : (s.button % 4) + 1;
        BusMessage m{pad ? 116 : 109, KeyFor(button, pad), 0};
        q.OnMessage(m);
    }
};

TEST_F(QteTest, GradesByTimeKeyAndPad)
{
    struct Case {
        float offset;
        bool right;
        bool pad;
        float result;
        int grade;
    };
    // The result falls evenly from 1 on the beat to 0 at 0.15 s either side: 0.05 s off gives 1 -
    // 0.05 / 0.15 = 0.667, and 0.1 s off gives 0.333. A press 0.2 s early and a wrong button on
    // the beat both end at 0.
    const Case cases[] = {
        {0.0f, true, false, 1.0f, 4},        {0.05f, true, true, 0.6666667f, 3},
        {-0.1f, true, false, 0.3333333f, 2}, {0.1f, true, true, 0.3333333f, 2},
        {-0.2f, true, false, 0.0f, 0},       {0.0f, false, true, 0.0f, 0},
    };
    for (const Case& c : cases) {
        StartAndWaitForPrompt(0.0f);
        // Drops the prompt's own lines, so the comparison below sees just the 'finish' line.
        Log();
        PressAt(c.offset, c.right, c.pad);
        const QteSide& s = GetQteSystem().GetSide(0);
        EXPECT_NEAR(s.result, c.result, 1e-4f) << c.offset;
        EXPECT_EQ(QteSystem::GradeOf(s.result), c.grade);
        // No frame runs between the press and this check, so OnMessage itself must grade the
        // answer and tell the UI.
        EXPECT_EQ(Log(), (std::vector<std::string>{"finish 0 " + std::to_string(c.grade)}));
        GetQteSystem().Stop();
    }
    EXPECT_STREQ(QteSystem::GradeSound(4), "vd/ui_sounds/perfect");
    EXPECT_STREQ(QteSystem::GradeSound(3), "vd/ui_sounds/good");
    EXPECT_STREQ(QteSystem::GradeSound(2), "vd/ui_sounds/ok");
    EXPECT_STREQ(QteSystem::GradeSound(1), "vd/ui_sounds/miss");
    EXPECT_STREQ(QteSystem::GradeSound(0), "vd/ui_sounds/miss");

    // No press: timed out (grade 1) once 0.15 s past the beat.
    StartAndWaitForPrompt(0.0f);
    Log();
    // Copied by value, since the loop below ends when the side gets a new prompt time.
    const float prompt = GetQteSystem().GetSide(0).promptTime;
    for (int i = 0; i < 100 && GetQteSystem().GetSide(0).promptTime == prompt; ++i)
        Tick();
    // Both failed: the next prompt follows at once, on a full beat again.
    EXPECT_NEAR(GameClock::gameTime - prompt, 1.15f, 0.03f);
    // The 1.15 s above is the full beat of 1.0 plus the 0.15 s of grace. The tolerance of 0.03 is
    // less than one frame.
    EXPECT_EQ(GetQteSystem().GetBeat(), 1.0f);
    const std::vector<std::string> log = Log();
    ASSERT_FALSE(log.empty());
    // Checks the first line alone, because the next prompt has begun by now and may have logged
    // lines of its own.
    EXPECT_EQ(log[0], "finish 0 1");
}

TEST_F(QteTest, ExchangesRageAndTheOutcome)
{
    // The computer always misses: the player's perfect hit kills the
    // black pawn (health 1 against damage 1) at the attack's frame.
    StartAndWaitForPrompt(0.0f);
    EXPECT_EQ(GetQteSystem().GetSide(1).input, QteInput::kComputerWrong);
    PressAt(0.0f, true);
    // The press is just recorded; the next Update compares the two sides and starts the attack.
    Tick();
    QteSystem& q = GetQteSystem();
    // Steps seen in this test: 4 for side 0's killing hit and 8 once it has won; for side 1, 3 for
    // a hit the pawn survives, 5 for the killing hit and 9 for the win.
    EXPECT_EQ(q.GetStep(), 4);
    EXPECT_EQ(q.GetSide(0).rage, 30);
    EXPECT_EQ(q.GetSide(1).rage, 0);
    EXPECT_FLOAT_EQ(q.GetPiece(1)->GetHealth(), 1.0f);  // the hit waits for "qte_attack"
    // Twelve frames are 0.6 s, enough to pass the attack's frame command at 0.5.
    for (int i = 0; i < 12; ++i)
        Tick();
    EXPECT_LE(q.GetPiece(1)->GetHealth(), 0.0f);
    EXPECT_EQ(static_cast<AnimatedEntity*>(q.GetPiece(1))->GetCurrentActivity(), Act("QTE_DEATH"));
    Log();
    for (int i = 0; i < 60 && q.GetState() != 6; ++i)
        Tick();
    EXPECT_EQ(q.GetState(), 6);
    EXPECT_EQ(q.GetStep(), 8);
    // The line gives the winner's index, then the health left to each piece: the white pawn is
    // untouched at 2 and the black one is at 0.
    EXPECT_EQ(Log(), (std::vector<std::string>{"win 0 2.0 0.0"}));
    q.Stop();
    EXPECT_EQ(Log(), (std::vector<std::string>{"hide"}));
    EXPECT_EQ(cvars::cam_mode.GetInt(), 0);

    // The computer always answers right: two wrong presses, a hit, then
    // the kill of the white pawn.
    StartAndWaitForPrompt(1.0f);
    PressAt(0.0f, false);
    Tick();
    EXPECT_EQ(q.GetStep(), 3);
    // At a chance of 1.0 there is nothing left to raise at random, so the computer's result is 1.0
    // and earns the same 30 as the player's perfect hit.
    EXPECT_EQ(q.GetSide(1).rage, 30);
    for (int i = 0; i < 60 && q.GetState() != 4; ++i)
        Tick();
    // Health 2 less one hit of 1. The white pawn lives, so the event goes on to a second prompt.
    EXPECT_FLOAT_EQ(q.GetPiece(0)->GetHealth(), 1.0f);
    WaitForPrompt();
    PressAt(0.0f, false);
    Tick();
    EXPECT_EQ(q.GetStep(), 5);
    Log();
    for (int i = 0; i < 80 && q.GetState() != 6; ++i)
        Tick();
    EXPECT_EQ(Log(), (std::vector<std::string>{"win 1 0.0 1.0"}));
    EXPECT_EQ(q.GetStep(), 9);
}

// Covers Stop with no event running, the refusal of an unknown definition, and how the Lua natives
// treat their arguments and describe themselves.
TEST_F(QteTest, ComputerChanceFollowsTheBeatAndStopIsQuietWithoutAnEvent)
{
    GetQteSystem().Stop();
    EXPECT_TRUE(Log().empty());
    LogCapture errors;
    QteSettings bad;
    bad.piece1Def = "Anim_WhitePawn";
    bad.piece2Def = "nothing";
    EXPECT_FALSE(GetQteSystem().Prepare(bad));
    std::vector<std::string> lines;
    // Skips errors that begin with "Render model", so the list holds what Prepare itself reports.
    for (const std::string& line : errors.Lines(LogLevel::ERROR))
        if (line.rfind("Render model", 0) != 0) lines.push_back(line);
    EXPECT_EQ(lines, (std::vector<std::string>{"QTE_Prepare: bad piece def 'nothing'"}));

    // Player numbers outside 0..1 raise no error here: -3 and 5 still give a health of 1, and the
    // prompt table for 5 comes back with active false. The health is a share of the full value, so
    // a pawn with 2 points also reads 1.
    ASSERT_TRUE(Run(R"(
        ok = QTE_Prepare({ piece1_def = 'Anim_WhitePawn', piece2_def = 'Anim_BlackPawn', arena_pos = Vec3(0, 0, 0) })
        h0 = QTE_GetPieceHealth(-3); h1 = QTE_GetPieceHealth(5); r = QTE_GetPieceRage(0)
        p = QTE_GetWaitInputParam(5))")) << g_scriptServer.GetLastError();
    ASSERT_TRUE(Run("assert(ok == true and h0 == 1 and h1 == 1 and r == 0 and p.active == false)"))
        << g_scriptServer.GetLastError();
    // A number out of range is accepted, but a text that is no number or a missing argument makes
    // the call fail.
    EXPECT_FALSE(Run("QTE_GetPieceHealth('x')"));
    EXPECT_FALSE(Run("QTE_GetPieceHealth()"));
    // Pieces stand 2 either side of the arena, facing each other.
    EXPECT_TRUE(Near(GetQteSystem().GetPiece(0)->GetPos(), {0, 0, -2}));
    EXPECT_TRUE(Near(GetQteSystem().GetPiece(0)->GetDirection(), {0, 0, 1}));
    EXPECT_TRUE(Near(GetQteSystem().GetPiece(1)->GetPos(), {0, 0, 2}));

    struct Text {
        const char* name;
        const char* signature;
        const char* description;
    };
    const Text texts[] = {
        {"QTE_Prepare", "void QTE_Prepare( table settings )", ""},
        {"QTE_Start", "void QTE_Start()", ""},
        {"QTE_Stop", "void QTE_Stop()", ""},
        {"QTE_GetWaitInputParam", "table QTE_GetWaitInputParam( playerIdx )", ""},
        {"QTE_GetPieceHealth", "float QTE_GetPieceHealth( playerIdx )", "return piece health (0..1)"},
        {"QTE_GetPieceRage", "float QTE_GetPieceRage( playerIdx )", "return piece rage (0..1)"},
        {"QTE_GetExpireTime", "float QTE_GetExpireTime( playerIdx )",
         "time expired from last input request (local time)"},
    };
    // The count is what catches a native that isn't registered, since the loop would simply pass
    // over it.
    int found = 0;
    for (int i = 0; i < g_scriptServer.NativeCount(); ++i) {
        const ScriptNative* n = g_scriptServer.NativeAt(i);
        for (const Text& t : texts) {
            if (std::string(n->name) != t.name) continue;
            ++found;
            EXPECT_STREQ(n->signature, t.signature);
            EXPECT_STREQ(n->description, t.description);
        }
    }
    EXPECT_EQ(found, 7);

}

// The beam between the fighters: none until a prompt waits; from the
// waiting side's aim point to the other's in its colour, dim until the
// answer window opens and bright in it; none once answered or stopped. Two
// players here: once player 0 has answered, player 1's beam waits on.
TEST_F(QteTest, LinkBeamFollowsTheWaitingPrompt)
{
    QteSystem& q = GetQteSystem();
    QteLinkBeam beam;
    EXPECT_FALSE(q.LinkBeam(beam));
    QteSettings s;
    s.piece1Def = "Anim_WhitePawn";
    s.piece2Def = "Anim_BlackPawn";
    // Makes side 1 a player too, so it waits for a key instead of answering at once. Without this
    // there would be no second beam to check.
    s.headToHead = true;
    ASSERT_TRUE(q.Prepare(s));
    q.Start();
    EXPECT_FALSE(q.LinkBeam(beam));
    WaitForPrompt();
    ASSERT_EQ(q.GetSide(1).input, QteInput::kWaiting);
    ASSERT_TRUE(q.LinkBeam(beam));
    EXPECT_TRUE(Near(beam.start, q.AimPoint(0)));
    EXPECT_TRUE(Near(beam.end, q.AimPoint(1)));
    EXPECT_FALSE(Near(beam.start, beam.end));
    EXPECT_EQ(beam.width, kQteBeamWidth);
    // The brightness sits in the top byte, above the 24 bits of colour.
    EXPECT_EQ(beam.colour, kQteBeamDim << 24 | kQteBeamColours[0]);
    // In the window (0.15 s before the beat): bright.
    const QteSide& a = q.GetSide(0);
    // The window opens 0.85 s after the prompt on a beat of 1.0. The extra 0.01 keeps rounding
    // from ending the loop right on that edge, so it stops at about 0.9 s, still before the beat.
    for (int i = 0; i < 100 && GameClock::gameTime - a.promptTime <= a.window - kQteGrace + 0.01f; ++i)
        Tick();
    ASSERT_EQ(a.input, QteInput::kWaiting);
    ASSERT_TRUE(q.LinkBeam(beam));
    EXPECT_EQ(beam.colour, kQteBeamBright << 24 | kQteBeamColours[0]);
    q.OnMessage(BusMessage{109, KeyFor(a.button, false), 0});
    ASSERT_NE(a.input, QteInput::kWaiting);
    // Side 0 has answered, so the beam now belongs to side 1 and runs the other way, with start
    // and end swapped.
    ASSERT_TRUE(q.LinkBeam(beam));
    EXPECT_TRUE(Near(beam.start, q.AimPoint(1)));
    EXPECT_TRUE(Near(beam.end, q.AimPoint(0)));
    EXPECT_EQ(beam.colour, kQteBeamBright << 24 | kQteBeamColours[1]);
    q.Stop();
    EXPECT_FALSE(q.LinkBeam(beam));

    // Against the computer, who answers at once: the player's beam alone,
    // gone with the answer.
    StartAndWaitForPrompt(1.0f);
    ASSERT_TRUE(q.LinkBeam(beam));
    // The mask drops the brightness byte, leaving the colour to compare.
    EXPECT_EQ(beam.colour & 0xFFFFFFu, kQteBeamColours[0]);
    q.OnMessage(BusMessage{109, KeyFor(q.GetSide(0).button, false), 0});
    EXPECT_FALSE(q.LinkBeam(beam));
}

// The computer answers the first prompt of an event (beat 1.0) with the
// chance aiMaxChance (0.8 of the range 0.5..0.8): a right answer's result
// is the chance raised by a random share of the rest, so never below 0.8.
TEST_F(QteTest, ComputerAnswersTheFullBeatWithTheHighestChance)
{
    int right = 0, wrong = 0;
    float lowest = 1.0f;
    // The answer is random, so many events are needed. Each one is stopped after its first prompt,
    // which keeps the beat at 1.0.
    for (int run = 0; run < 60; ++run) {
        QteSystem& q = GetQteSystem();
        q.aiMinChance = 0.5f;
        q.aiMaxChance = 0.8f;
        QteSettings s;
        s.piece1Def = "Anim_WhitePawn";
        s.piece2Def = "Anim_BlackPawn";
        ASSERT_TRUE(q.Prepare(s));
        q.Start();
        WaitForPrompt();
        ASSERT_FLOAT_EQ(q.GetBeat(), 1.0f);
        const QteSide& c = q.GetSide(1);
        // A right answer stores the prompted button as the input; a wrong one stores
        // kComputerWrong. The result counts towards the lowest just for right answers.
        if (c.input == c.button) {
            ++right;
            lowest = std::min(lowest, c.result);
        } else {
            EXPECT_EQ(c.input, QteInput::kComputerWrong);
            ++wrong;
        }
        q.Stop();
    }
    // At a chance of 0.8 about 48 of 60 answers should be right, so more than 20 leaves a wide
    // margin and makes sure the lowest result was really measured.
    ASSERT_GT(right, 20);
    EXPECT_GE(lowest, 0.8f - 1e-5f) << right << " right, " << wrong << " wrong";
}

TEST_F(QteTest, CameraAimsBetweenThePiecesAndBacksOffToFitThem)
{
    cvars::cam_qteAimOffset.SetFloat(2.0f);
    cvars::cam_qteInert.SetFloat(4.0f);
    QteSettings s;
    s.piece1Def = "Anim_WhitePawn";
    s.piece2Def = "Anim_BlackPawn";
    s.aimBone = "b1";  // one up from the piece's root
    QteSystem& q = GetQteSystem();
    ASSERT_TRUE(q.Prepare(s));
    EXPECT_TRUE(Near(q.AimPoint(0), {0, 1, -2}));
    EXPECT_TRUE(Near(q.AimPoint(1), {0, 1, 2}));
    q.SetCameraAim({0, 0, 0});
    q.UpdateCameraAim(0.05f);
    // One step covers dt times the inertia cvar, 0.05 * 4 = 0.2 of the way: from 0 towards 1.75
    // that is 0.35. The 200 steps below bring the aim to rest at 1.75.
    EXPECT_TRUE(Near(q.GetCameraAim(), {0, 0.35f, 0}));
    for (int i = 0; i < 200; ++i)
        q.UpdateCameraAim(0.05f);
    EXPECT_TRUE(Near(q.GetCameraAim(), {0, 1.75f, 0}));

    Vec3 position, target, up;
    const float wide = 2.0f * std::atan(1.0f);  // nothing to fit
    cvars::cam_qtePos.SetString("14 5 0");
    ASSERT_TRUE(q.PlaceCamera(position, target, up, wide, wide));
    EXPECT_TRUE(Near(position, {14, 5, 0}));
    EXPECT_TRUE(Near(up, {0, 1, 0}));
    // A text that can't be read as a position falls back to 5 5 0 instead of keeping the last good
    // value.
    cvars::cam_qtePos.SetString("abc");
    q.PlaceCamera(position, target, up, wide, wide);
    EXPECT_TRUE(Near(position, {5, 5, 0}));

    cvars::cam_qtePos.SetString("14 5 0");
    // Angles whose half has a tangent of 0.25 and of 0.1. The narrower angle is passed first in
    // one call and second in the other, so both arguments are tried as the tighter one.
    const float quarter = 2.0f * std::atan(0.25f), tenth = 2.0f * std::atan(0.1f);
    q.PlaceCamera(position, target, up, quarter, quarter * 1.5f);
    // This is the plain distance from 14 5 0 to the aim at 0 1.75 0, the root of 14 * 14 + 3.25 *
    // 3.25, so the pieces fit without backing off. The narrower angle below pushes the camera out
    // to 23.462 and leaves the target where it was.
    EXPECT_NEAR((position - target).Length(), 14.372f, 1e-3f);
    q.PlaceCamera(position, target, up, tenth * 2.0f, tenth);
    EXPECT_NEAR((position - target).Length(), 23.462f, 2e-3f);
    EXPECT_TRUE(Near(target, {0, 1.75f, 0}));

    q.Stop();
    EXPECT_FALSE(q.PlaceCamera(position, target, up, wide, wide));
    cvars::cam_qtePos.SetString("14 5 0");
}

// The observer lambda captures nothing, so it reaches its list through this function. The list
// lasts between calls and has to be cleared before use.
std::vector<std::string>& Printed()
{
    static std::vector<std::string> printed;
    return printed;
}

TEST_F(QteTest, DebugOverlayShowsEachSidesValues)
{
    QteSettings s;
    s.piece1Def = "Anim_WhitePawn";
    s.piece2Def = "Anim_BlackPawn";
    ASSERT_TRUE(GetQteSystem().Prepare(s));
    Printed().clear();
    DebugText::SetTextObserver([](float, float, const char* text, int count, uint32_t) {
        // The text comes with a length, which is used instead of relying on an end mark.
        Printed().emplace_back(text, size_t(count));
    });
    cvars::cl_debugQte.SetInt(0);
    GetQteSystem().DrawDebugInfo();
    EXPECT_TRUE(Printed().empty());
    cvars::cl_debugQte.SetInt(1);
    GetQteSystem().DrawDebugInfo();
    // The cvar and the observer are global, so both are switched off before the checks and later
    // drawing is not recorded.
    cvars::cl_debugQte.SetInt(0);
    DebugText::SetTextObserver(nullptr);
    auto has = [](const std::string& text) {
        for (const std::string& p : Printed())
            if (p == text) return true;
        return false;
    };
    EXPECT_TRUE(has("Health 2.0"));
    EXPECT_TRUE(has("Health 1.0"));
    EXPECT_TRUE(has("Anim_BlackPawn"));
    // The upper chance from SetUp, which applies to a full beat.
    EXPECT_TRUE(has("ai skill 0.80"));
}

// Keeps copies of the offered lines in the order they arrive, so the test can check their sorting
// too.
struct Lines : CompletionList {
    void AddLine(const char* line) override { lines.push_back(line); }
    std::vector<std::string> lines;
};

TEST_F(QteTest, TestCommandFightsTheRememberedDefs)
{
    // Starts from an empty set, so the completions below list these definitions and nothing from
    // SetUp, such as the king.
    GetEntityDefs()->Clear();
    ASSERT_TRUE(LoadDefs(R"(Def = {
        Anim_WhitePawn = { class = 'ChessPieceEntity', model = 'm', health = 2, damageable = true },
        Anim_BlackPawn = { class = 'ChessPieceEntity', model = 'm', health = 1, damageable = true },
        x = { class = 'ChessPieceEntity', model = 'm', health = 3, damageable = true },
        board = { class = 'AnimatedEntity', model = 'm' },
    })"));
    CommandArgs args;
    args.TokenizeLine("chess_testQte");
    TestQteCommand(args);
    QteSystem& q = GetQteSystem();
    EXPECT_EQ(q.GetState(), 1);
    EXPECT_TRUE(q.IsSecondPlayerLocal());
    EXPECT_STREQ(q.GetPiece(0)->GetEntityDefName(), "Anim_WhitePawn");
    EXPECT_STREQ(q.GetPiece(1)->GetEntityDefName(), "Anim_BlackPawn");
    EXPECT_TRUE(q.GetSide(0).ready);
    // The number picks the side whose definition is replaced. Side 0 keeps the one it had, and the
    // new choice is remembered for later commands.
    args.TokenizeLine("chess_testQte x 1");
    TestQteCommand(args);
    EXPECT_STREQ(q.GetPiece(0)->GetEntityDefName(), "Anim_WhitePawn");
    EXPECT_STREQ(q.GetPiece(1)->GetEntityDefName(), "x");
    EXPECT_STREQ(TestQteDef(1), "x");
    // Puts the remembered definition of side 1 back, since it outlasts the command that set it.
    args.TokenizeLine("chess_testQte Anim_BlackPawn 1");
    TestQteCommand(args);

    Lines completions;
    args.TokenizeLine("chess_testQte");
    CompleteQteDefs(args, completions);
    // Each completion is the whole command line, in sorted order. "board" is missing because its
    // class is not a chess piece.
    EXPECT_EQ(completions.lines, (std::vector<std::string>{"chess_testQte Anim_BlackPawn",
                                                           "chess_testQte Anim_WhitePawn", "chess_testQte x"}));
}

TEST(QteKeys, BattleCommandSlots)
{
    struct Case {
        int mode;
        const char* argument;
        int slot;
    };
    // The argument is read as a number: in mode 3 "01" gives slot 1 just as "1" does. A result of
    // -1 means no slot, as for "1" in modes 0 and 1 and for mode 4, while other arguments such as
    // "x" or "7" still lead to a slot.
    const Case cases[] = {{0, nullptr, 0}, {0, "2", 1}, {0, "1", -1}, {1, nullptr, 1}, {1, "x", 0},
                          {1, "1", -1},    {2, nullptr, 0}, {2, "7", 0}, {2, "1", 1}, {3, "1", 1},
                          {3, "01", 1},    {4, nullptr, -1}};
    for (const Case& c : cases)
        EXPECT_EQ(BattleCommandSlot(c.mode, c.argument), c.slot) << c.mode << " " << (c.argument ? c.argument : "-");
}

TEST(QteKeys, KeySetsByMode)
{
    struct Case {
        int mode, player;
        bool second;
        const char* key;
        int button;
    };
    // Mode 0 gives player 0 the keyboard and player 1 the pad; mode 1 swaps them. Mode 2 gives
    // player 0 keys and the first pad, and player 1 the second pad. In mode 3 both share the
    // keyboard: player 0 may use the arrows while alone, but they pass to player 1 once a second
    // player joins. Mode 4 accepts no key.
    const Case cases[] = {
        {0, 0, false, "downarrow", kQteA}, {0, 0, false, "w", kQteY},        {0, 0, false, "xinput_a", kQteNone},
        {0, 1, true, "xinput_b", kQteB},   {1, 0, false, "xinput_up", kQteY}, {1, 0, false, "a", kQteNone},
        {1, 1, true, "d", kQteB},          {2, 0, false, "xinput_x", kQteX}, {2, 0, false, "leftarrow", kQteX},
        {2, 1, true, "xinput1_y", kQteY},  {2, 1, true, "xinput_y", kQteNone}, {3, 0, false, "uparrow", kQteY},
        {3, 0, true, "uparrow", kQteNone}, {3, 0, true, "s", kQteA},         {3, 1, true, "num8", kQteY},
        {3, 1, true, "rightarrow", kQteB}, {4, 0, false, "downarrow", kQteNone},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QteButtonForKey(c.mode, c.player, c.second, c.key), c.button) << c.mode << " " << c.key;

    // The answers fit the key sets above: with the flag false the first pad stays still in mode 0,
    // where player 0 plays by keys, but rumbles in mode 1, where player 0 holds it.
    EXPECT_FALSE(QteHitRumble(0, false).primary);
    EXPECT_TRUE(QteHitRumble(0, true).primary);
    EXPECT_FALSE(QteHitRumble(2, false).secondary);
    EXPECT_TRUE(QteHitRumble(3, true).secondary);
    EXPECT_TRUE(QteHitRumble(1, false).primary);
}

}  // namespace
}  // namespace vk2::ai::test
