// A human move chosen on the board: the cursor over two squares gives the
// scripts' selection its rows and columns, a script standing in for the game
// scripts enters the move, applies it, and the computer replies.
#include "board_fixture.h"
#include "chess_fixture.h"

namespace vk2::test {
namespace {

class ChessBoardPlay : public ChessGameTest {
protected:
    void SetUp() override
    {
        ChessGameTest::SetUp();
        InitImpulseSystem();
        SetControlMode(kControlChessBoard);
        GameClock::delta = GameClock::realDelta = 0.016f;
        cam.ResetToDefaults();
        cam.UpdateOrbit();
        ctl.camera = &cam;
        FakeApp::Install(&cam);
    }
    void TearDown() override
    {
        SetControlMode(0);
        ShutdownImpulseSystem();
        GameClock::delta = GameClock::realDelta = 0.0f;
        ChessGameTest::TearDown();
    }
    // Moves the cursor onto a board square (row and column 1..8) and runs a frame.
    void Hover(int row, int column)
    {
        Matrix44 view, proj;
        cam.GetViewMatrix(&view);
        cam.GetProjectionMatrix(&proj);
        const Matrix44 m = Matrix44::Multiply(view, proj);
        const float p[4] = {18.0f - 4.0f * row, 0, -18.0f + 4.0f * column, 1};
        float c[4] = {};
        for (int j = 0; j < 4; ++j)
            for (int i = 0; i < 4; ++i) c[j] += p[i] * m.m[i][j];
        FakeApp::X() = (c[0] / c[3] + 1) * 0.5f * float(cvars::r_width.GetInt());
        FakeApp::Y() = (1 - c[1] / c[3]) * 0.5f * float(cvars::r_height.GetInt());
        ctl.Update(2, 1);
    }
    ChessCamera cam;
    ChessBoardController ctl;
};

TEST_F(ChessBoardPlay, PickedSquaresBecomeTheHumansMoveAndTheComputerReplies)
{
    // The stand-in scripts: a row is a rank, a column a file.
    ASSERT_TRUE(Run("picked = {}"
                    " select = { Target = function(self, r, c) picked[#picked + 1] = string.char(96 + c) .. r end }"
                    " human = Chess_CreateChessPlayer('local') computer = Chess_CreateChessPlayer('ai')"
                    " Chess_SetPlayerToSession(human, 0, 0) Chess_SetPlayerToSession(computer, 0, 1)"
                    " Chess_StartSession(0)"
                    " function play() Chess_EnterLocalPlayerMove(human, picked[#picked - 1] .. picked[#picked])"
                    "   if Chess_IsCurrentPlayerMoveAvailable(0) then Chess_ApplyCurrentMove(0) end end"));
    cam.UpdateOrbit();
    Hover(2, 5);
    Hover(4, 5);
    EXPECT_EQ(Show("table.concat(picked, ' ')"), "e2 e4");
    ASSERT_TRUE(Run("play()"));
    EXPECT_EQ(Show("Chess_GetCurrentPlayerColor(0)"), "1");
    EXPECT_STREQ(E().GetFen(), "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1");
    ASSERT_TRUE(WaitForCurrentMove());
    const std::string reply = Show("Chess_GetCurrentPlayerMove(0)");
    EXPECT_EQ(MoverColour(reply.c_str()), 1) << reply;
    ASSERT_TRUE(Run("Chess_ApplyCurrentMove(0)"));
    EXPECT_EQ(Show("Chess_GetCurrentPlayerColor(0)"), "0");
    // A square pair that is no legal move is refused, and the human may choose again.
    Hover(1, 1);
    Hover(5, 1);
    ASSERT_TRUE(Run("play()"));
    EXPECT_EQ(Show("Chess_GetCurrentPlayerColor(0)"), "0");
    EXPECT_EQ(Show("Chess_IsCurrentPlayerMoveAvailable(0)"), "false");
    Hover(1, 7);
    Hover(3, 6);
    ASSERT_TRUE(Run("play()"));
    EXPECT_EQ(Show("picked[#picked - 1] .. picked[#picked]"), "g1f3");
    EXPECT_EQ(Show("Chess_GetCurrentPlayerColor(0)"), "1");
}

}  // namespace
}  // namespace vk2::test
