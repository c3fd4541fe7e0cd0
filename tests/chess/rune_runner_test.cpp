// The rune runner: its natives and board, the end of a game, closing the
// board, the pieces, damage, runes and walls, and the computer behaviours.
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/input/controller_rumble.h"
#include "app/input/input_devices.h"
#include "chess/runerunner/rune_runner.h"
#include "core/console/cvar_table.h"
#include "core/kernel/message_bus.h"
#include "entity/animated_entity_fixture.h"
#include "entity/damage_info.h"
#include "entity/effect_entity.h"
#include "entity/frame_commands.h"
#include "render/model/anim_names.h"
#include "script/lua_api.h"

namespace vk2::ai::test {
namespace {

class RuneRunnerTest : public AnimatedTest {
protected:
    void SetUp() override
    {
        // The base comes first: the container, the models and the script server used below belong
        // to it.
        AnimatedTest::SetUp();
        RegisterRuneRunnerClasses();
        // The global is assigned in place, so the game reference held by the fixture stays valid
        // and sees the fresh values.
        RuneRunner::Game() = RuneRunnerGame{};
        RuneRunner::RegisterNatives();
        // Bone 1 is the mover: RR_MOVE and CHARGE walk 4 units a second
        // forward (-z), RR_NPC_MOVE likewise.
        AnimModel& m = MakeModel({{-1, {}, {}}, {0, {}, {}}});
        // Travel comes from the animation: this bone's slide is what carries a piece over the
        // board.
        m.model.moverBone = 1;
        // An activity given no tracks gets a still one on the mover bone, so playing it does not
        // move the piece.
        auto add = [&](const char* name, float length, std::vector<rend::writer::Track> tracks = {}) {
            if (tracks.empty())
                tracks = {Slide(1, {}, {})};
            m.Add({name, rend::GetActivityId(name), length, tracks});
        };
        // The activities that use this last one second, so the units slid are also the speed in
        // units a second. Forward is -z, hence the minus.
        const auto walk = [](float units) { return std::vector{Slide(1, {}, {0, 0, -units})}; };
        add("RR_IDLE", 1.0f);
        add("RR_MOVE", 1.0f, walk(4.0f));
        add("RR_NPC_MOVE", 1.0f, walk(4.0f));
        // CHARGE slides 8 units in its second, which is two cells of 4 units.
        add("CHARGE", 1.0f, walk(8.0f));
        add("RR_ATTACK", 1.0f);
        add("RR_PAIN", 0.5f);
        add("RR_DEATH", 0.5f);
        add("IDLE", 1.0f);
        add("DEATH1", 0.5f);
        // The second model has one bone and no activities. RrWall names it as its brake_model, so
        // a test can tell by the model name that the wall broke.
        MakeModel({{-1, {}, {}}}, "broken");
        // The definitions differ just where a test needs it. RrPawn has no ai_behavior,
        // RrWallSolid is not damageable, RrDud has no timeout or explosion fields, and crate is
        // neither a wall nor a bomb. The lower-case pieces carry out-of-range or odd values.
        ASSERT_TRUE(LoadDefs(R"(Def = {
            EffectEntity = { class = 'EffectEntity' },
            RrPlayer = { class = 'RuneRunnerPiece', model = 'm', health = 3, damageable = true },
            RrPawn = { class = 'RuneRunnerPiece', model = 'm', health = 1, damageable = true },
            RrBishop = { class = 'RuneRunnerPiece', model = 'm', health = 1, damageable = true, ai_behavior = 'bishop' },
            RrKnight = { class = 'RuneRunnerPiece', model = 'm', health = 1, damageable = true, ai_behavior = 'knight' },
            RrRook = { class = 'RuneRunnerPiece', model = 'm', health = 1, damageable = true, ai_behavior = 'rook' },
            RrKing = { class = 'RuneRunnerPiece', model = 'm', health = 1, damageable = true, ai_behavior = 'king' },
            RrQueen = { class = 'RuneRunnerPiece', model = 'm', health = 1, damageable = true, ai_behavior = 'queen' },
            wide = { class = 'RuneRunnerPiece', model = 'm', rune_radius = 12, rune_count = 0 },
            many = { class = 'RuneRunnerPiece', model = 'm', rune_count = 65, ai_behavior = 'Rook' },
            norunes = { class = 'RuneRunnerPiece', model = 'm', rune_def = '' },
            RrRune = { class = 'RuneRunnerBomb', model = 'm', timeout = 2, explosion_duration = 1,
                       explosion_effect_center = 'boom', explosion_effect = 'flame' },
            RrDud = { class = 'RuneRunnerBomb', model = 'm' },
            RrWall = { class = 'RuneRunnerWall', model = 'm', damageable = true, health = 1, brake_model = 'broken' },
            RrWallSolid = { class = 'RuneRunnerWall', model = 'm' },
            RrHealth = { class = 'AnimatedEntity', model = 'm' },
            crate = { class = 'AnimatedEntity', model = 'm' },
        })"));
        // The callback packs its arguments into a table, and finish stays nil until the game
        // reports an end. The hidden counter shows how often the HUD was told to hide.
        ASSERT_TRUE(Run(R"(
            finish = nil
            hidden = 0
            Mission = { OnRuneRunnerFinish = function(self, ...) finish = { ... } end }
            UI = { HideRuneRunnerHud = function(self) hidden = hidden + 1 end }
        )"));
        GameClock::frameCount = 1;
    }
    void TearDown() override
    {
        // The game is stopped before the base is torn down and reset after it, so nothing the
        // teardown still writes to the global reaches the next test.
        RuneRunner::Game().state = 0;
        AnimatedTest::TearDown();
        RuneRunner::Game() = RuneRunnerGame{};
    }

    // Spawns first and positions afterwards, so anything the piece did while spawning did not yet
    // know this cell. A failed cast marks the test as failed and returns null, which callers do
    // not check again.
    RuneRunnerPiece* Piece(const char* def, int column, int row, const char* name = nullptr)
    {
        auto* p = RuneRunnerPiece::Cast(m_container->SpawnEntityByDefName(def, name));
        EXPECT_NE(p, nullptr) << def;
        if (p)
            p->SetPosition(Centre(column, row));
        return p;
    }
    // Places an entity in the world without entering it in the board cell. A test that wants the
    // board to know about it must store the handle in the cell itself.
    BaseEntity* At(const char* def, int column, int row)
    {
        BaseEntity* e = m_container->SpawnEntityByDefName(def, nullptr);
        if (e)
            e->SetPosition(Centre(column, row));
        return e;
    }
    // Also stores the handle in the cell, which is where the board looks for walls. The definition
    // must spawn and the cell must be on the board, since neither pointer is checked.
    BaseEntity* Wall(const char* def, int column, int row)
    {
        BaseEntity* e = At(def, column, row);
        RuneRunner::CellAt(column, row)->wall = e->GetHandle();
        return e;
    }
    // The board is 8 by 8 cells of 4 units around the origin, from -16 to 16. Column 0 gives (0 -
    // 4) * 4 + 2 = -14 and column 7 gives 14.
    static Vec3 Centre(int column, int row) { return {float(column - 4) * 4 + 2, 0, float(row - 4) * 4 + 2}; }
    // One game frame of dt seconds.
    void Tick(float dt = 0.05f)
    {
        // The order matters: the clock moves first, then the entities think, then the game judges
        // the result. Removed entities are deleted last, so a pointer to a piece removed during
        // the tick dangles once Tick returns.
        GameClock::delta = dt;
        GameClock::gameTime += dt;
        ++GameClock::frameCount;
        m_container->Think(dt);
        RuneRunner::Update();
        m_container->DeleteRemovedEntities();
    }
    // The small margin stops float rounding from adding a tick: 0.1 s at 0.05 gives two ticks, not
    // three. This overload hides the base Run that takes Lua text, so the using line below brings
    // that one back.
    void Run(float seconds, float dt = 0.05f)
    {
        for (float t = 0; t < seconds - 1e-4f; t += dt)
            Tick(dt);
    }
    using AnimatedTest::Run;
    // Joins the first three callback arguments as text, for example "true 3 nil", or gives "none"
    // when no end was reported. Reading fixed indices through tostring keeps a nil argument
    // visible.
    std::string Finish()
    {
        EXPECT_TRUE(Run("text = finish and table.concat({tostring(finish[1]), tostring(finish[2]), "
                        "tostring(finish[3])}, ' ') or 'none'"));
        ScriptDict globals;
        const char* text = "";
        lua_State* L = g_scriptServer.GetState();
        lua_getglobal(L, "text");
        text = lua_tostring(L, -1);
        // The text belongs to Lua and is only sure to live while it is on the stack, so it is
        // copied before the pop.
        std::string out = text ? text : "";
        lua_pop(L, 1);
        return out;
    }
    int Burning()
    {
        int n = 0;
        // A cell burns while its end time lies strictly after now, so one that ends exactly at
        // this moment no longer counts.
        for (const RuneRunnerCell& c : RuneRunner::Game().board)
            n += c.explodingUntil > GameClock::gameTime;
        return n;
    }
    // Bound when the fixture is constructed, before SetUp resets the object it refers to.
    RuneRunnerGame& game = RuneRunner::Game();
};

TEST_F(RuneRunnerTest, NativesAndTheirErrors)
{
    // The four natives with their signatures and no help text.
    const std::pair<const char*, const char*> expected[] = {
        {"RuneRunner_Prepare", "void RuneRunner_Prepare( table settings )"},
        {"RuneRunner_Start", "void RuneRunner_Start()"},
        {"RuneRunner_Stop", "void RuneRunner_Stop()"},
        {"RuneRunner_GetPlayerPiece", "void RuneRunner_GetPlayerPiece( i32 playerIdx )"},
    };
    int found = 0;
    for (int i = 0; i < g_scriptServer.NativeCount(); ++i) {
        const ScriptNative* n = g_scriptServer.NativeAt(i);
        // rfind with position 0 can match only at the start, so this is a prefix test.
        if (std::string(n->name).rfind("RuneRunner_", 0) != 0)
            continue;
        // Every native with the prefix counts, known or not, so an extra one breaks the total as
        // well as the known check.
        ++found;
        bool known = false;
        for (const auto& [name, signature] : expected)
            if (std::string(n->name) == name) {
                known = true;
                EXPECT_STREQ(n->signature, signature);
                EXPECT_STREQ(n->description, "") << name;
            }
        EXPECT_TRUE(known) << n->name;
    }
    EXPECT_EQ(found, 4);

    EXPECT_FALSE(Run("RuneRunner_Start(1)"));
    EXPECT_NE(std::string(g_scriptServer.GetLastError()).find("Wrong arguments count: 0 expected, but got 1"),
              std::string::npos);
    EXPECT_FALSE(Run("RuneRunner_Stop(1)"));
    // Prepare refuses a value that is not a table, but takes no argument at all and then returns
    // true, as the next script shows.
    EXPECT_FALSE(Run("RuneRunner_Prepare(5)"));
    EXPECT_NE(std::string(g_scriptServer.GetLastError()).find("table expected"), std::string::npos);
    // With no piece on the board the lookup gives nil and does not raise an error.
    ASSERT_TRUE(Run("assert(RuneRunner_GetPlayerPiece(2) == nil) assert(RuneRunner_Prepare() == true)"));
    RuneRunnerPiece* p0 = Piece("RrPlayer", 0, 0, "p0");
    // One RrPlayer becomes player 0 without a SetPlayerPiece call. Index 2 answers with player 0,
    // while index 1 stays nil because there is no second player.
    ASSERT_TRUE(Run("assert(RuneRunner_GetPlayerPiece(2) == RuneRunner_GetPlayerPiece(0)) "
                    "assert(RuneRunner_GetPlayerPiece(2) ~= nil) assert(RuneRunner_GetPlayerPiece(1) == nil)"))
        << g_scriptServer.GetLastError();
    EXPECT_EQ(RuneRunner::GetPlayerPiece(0), p0);
    ASSERT_TRUE(Run("RuneRunner_Start()"));
    EXPECT_EQ(game.state, 2);
}

TEST_F(RuneRunnerTest, CellsAndTheClosingSpiral)
{
    int c = -1, r = -1;
    // Each axis is (value + 16) / 4 rounded down: 21.3 / 4 gives column 5 and 8.1 / 4 gives row 2.
    ASSERT_TRUE(RuneRunner::GetCell({5.3f, 1, -7.9f}, c, r));
    EXPECT_EQ(c, 5);
    EXPECT_EQ(r, 2);
    // The centre replaces x and z and keeps the height of 1.
    EXPECT_TRUE(Near(RuneRunner::GetCellCentre({5.3f, 1, -7.9f}), {6, 1, -6}));
    // The board is half open: 16 is already outside, while -16 still belongs to column 0.
    EXPECT_FALSE(RuneRunner::GetCell({16, 0, 0}, c, r));
    ASSERT_TRUE(RuneRunner::GetCell({-16, 0, 0}, c, r));
    EXPECT_EQ(c, 0);
    EXPECT_EQ(RuneRunner::CellAt(Vec3{16, 0, 0}), nullptr);
    // Whatever the three flags allow, a point off the board can't be entered.
    EXPECT_FALSE(RuneRunner::CanEnter({16, 0, 0}, true, true, true));

    struct Step {
        int step, column, row;
    };
    // The spiral starts at (0, 7), runs along row 7, down column 7 and back round to column 0. The
    // outer ring takes 28 steps, so step 29 opens the next ring at (1, 6). Step 65 wraps round to
    // the first cell.
    for (const Step& s : {Step{1, 0, 7}, {8, 7, 7}, {9, 7, 6}, {15, 7, 0}, {22, 0, 0}, {29, 1, 6}, {61, 3, 4},
                          {63, 4, 3}, {64, 3, 3}, {65, 0, 7}}) {
        // The table counts steps from 1 and SpiralCell counts from 0.
        RuneRunner::SpiralCell(s.step - 1, c, r);
        EXPECT_EQ(c, s.column) << s.step;
        EXPECT_EQ(r, s.row) << s.step;
    }
    // 64 steps that reach all 64 cells must visit each one exactly once, so the closing neither
    // skips nor repeats a cell.
    bool seen[64] = {};
    for (int i = 0; i < 64; ++i) {
        RuneRunner::SpiralCell(i, c, r);
        seen[c * 8 + r] = true;
    }
    for (bool s : seen)
        EXPECT_TRUE(s);
}

TEST_F(RuneRunnerTest, SeventeenthPieceStaysOutOfTheGame)
{
    // Sixteen pawns fill rows 0 and 1, which leaves (0, 5) free for the one too many.
    for (int i = 0; i < kMaxRuneRunnerPieces; ++i)
        Piece("RrPawn", i % 8, i / 8);
    LogCapture log;
    RuneRunnerPiece* extra = Piece("RrPawn", 0, 5);
    // The piece past the limit still spawns as an entity; it is just not entered in the game's
    // list.
    ASSERT_NE(extra, nullptr);
    EXPECT_TRUE(log.Contains("Too many RuneRunnerPiece simultaneously. max allowed 16"));
    EXPECT_EQ(game.pieceCount, 16);
    // Destroying the unlisted piece leaves the list alone.
    extra->Remove();
    m_container->DeleteRemovedEntities();
    m_container->DeleteRemovedEntities();
    EXPECT_EQ(game.pieceCount, 16);
}

TEST_F(RuneRunnerTest, TwoPlayersEndWhenOneDies)
{
    RuneRunnerPiece* p0 = Piece("RrPlayer", 0, 0);
    RuneRunnerPiece* p1 = Piece("RrPlayer", 5, 5);
    // This makes it a game for two. The second piece has to be put in slot 1 by hand.
    RuneRunner::SetPlayerPiece(p1, 1);
    // A long timer keeps the closing walls out of this test.
    game.closingTimer = 100.0f;
    RuneRunner::Start();
    Tick();
    EXPECT_EQ(game.state, 2);
    DamageInfo kill;
    kill.Init(nullptr, nullptr, 10.0f, DamageType::kGeneric);
    // 10 points are more than the 3 health, so one hit kills. The end is not judged here but by
    // the Update in the next Tick.
    p1->TakeDamage(kill);
    Tick();
    EXPECT_EQ(game.state, 3);
    // The numbers match the players' health: 3 for the untouched p0 and 0 for p1, not 3 - 10 = -7.
    EXPECT_EQ(Finish(), "true 3 0");
    (void)p0;
}

TEST_F(RuneRunnerTest, OnePlayerWinsOrLoses)
{
    RuneRunnerPiece* player = Piece("RrPlayer", 0, 0);
    RuneRunnerPiece* pawn = Piece("RrPawn", 7, 7);
    RuneRunner::Start();
    Tick();
    EXPECT_EQ(game.state, 2);
    DamageInfo kill;
    kill.Init(nullptr, nullptr, 10.0f, DamageType::kGeneric);
    pawn->TakeDamage(kill);
    Tick();
    // With the last pawn dead the single player wins. The third value is nil because there is no
    // second player.
    EXPECT_EQ(Finish(), "true 3 nil");
    EXPECT_EQ(game.state, 3);

    // Stop empties the board, removes the pieces and hides the HUD.
    Wall("RrWallSolid", 3, 3);
    RuneRunner::Stop();
    EXPECT_EQ(game.state, 0);
    EXPECT_TRUE(player->IsRemoved());
    // Index 3 * 8 + 3 = 27 is cell (3, 3), whose handle must be cleared along with the pieces.
    EXPECT_EQ(game.board[3 * 8 + 3].wall, kNoEntity);
    ASSERT_TRUE(Run("assert(hidden == 1)"));
    m_container->DeleteRemovedEntities();
    m_container->DeleteRemovedEntities();
    EXPECT_EQ(game.pieceCount, 0);

    // The player's own death: (false, 0); no Mission only skips.
    player = Piece("RrPlayer", 0, 0);
    Piece("RrPawn", 7, 7);
    RuneRunner::Start();
    // A new game starts without invulnerability, so the first hit counts even before the first
    // Tick.
    player->TakeDamage(kill);
    Tick();
    EXPECT_EQ(Finish(), "false 0 nil");
    ASSERT_TRUE(Run("Mission = nil"));
    // Setting the state back by hand makes Update judge the end again with the player still dead.
    // The state must reach 3 even with no Mission to tell.
    game.state = 2;
    Tick();
    EXPECT_EQ(game.state, 3);
}

TEST_F(RuneRunnerTest, TheBoardClosesWithTwoPlayers)
{
    // p0 stands on the first cell of the spiral. p1 at (4, 4) is not reached until step 62, far
    // beyond the few seconds run here.
    RuneRunnerPiece* p0 = Piece("RrPlayer", 0, 7);
    RuneRunnerPiece* p1 = Piece("RrPlayer", 4, 4);
    Piece("RrPawn", 3, 3);
    RuneRunner::SetPlayerPiece(p1, 1);
    // The next two cells of the spiral hold one wall of each kind, to show what the closing does
    // with them.
    Wall("RrWallSolid", 1, 7);
    Wall("RrWall", 2, 7);
    game.closingWallDef = "RrWallSolid";
    RuneRunner::Start();
    // 19 ticks stop just short of the first closing at one second; the two ticks after them cross
    // it.
    Run(0.95f);
    EXPECT_FALSE(p0->IsDead());
    Run(0.1f);
    EXPECT_TRUE(p0->IsDead());  // the first cell (0, 7) closed on it
    EXPECT_EQ(game.closingCounter, 1);
    BaseEntity* solid = RuneRunner::GetWallAt(Centre(1, 7));
    Run(1.0f);
    // The counter counts steps of the spiral, not walls placed: it moves on although the solid
    // wall at (1, 7) is left as it was.
    EXPECT_EQ(game.closingCounter, 2);
    EXPECT_EQ(RuneRunner::GetWallAt(Centre(1, 7)), solid);
    Run(1.0f);
    // The breakable wall gives way to a solid one dropping in.
    auto* dropped = RuneRunnerWall::Cast(RuneRunner::GetWallAt(Centre(2, 7)));
    ASSERT_NE(dropped, nullptr);
    // RrWall is damageable and RrWallSolid is not, so the flag shows which of the two now stands
    // in the cell.
    EXPECT_FALSE(dropped->HasFlag(EntityFlags::kDamageable));
    EXPECT_NEAR(dropped->dropInTimer, 1.0f, 0.06f);
    Run(0.5f);
    // Material parameter 1 follows the drop-in timer, from 1 down to 0 over one second.
    EXPECT_NEAR(dropped->GetMaterialParamValue(1), 0.5f, 0.1f);
    Run(0.6f);
    EXPECT_LE(dropped->dropInTimer, 0.0f);
}

TEST_F(RuneRunnerTest, OnePlayerNeverCloses)
{
    Piece("RrPlayer", 0, 7);
    Piece("RrPawn", 3, 3);
    RuneRunner::Start();
    // Five seconds would be enough for several closing steps in a game for two.
    Run(5.0f);
    EXPECT_FALSE(game.closing);
    EXPECT_EQ(game.closingCounter, 0);
}

TEST_F(RuneRunnerTest, PieceDefinitionsAndPlacement)
{
    RuneRunnerPiece* wide = Piece("wide", 0, 0);
    // The radius of 12 is cut to 8, the width of the board, and the count of 0 is raised to 1.
    EXPECT_EQ(wide->runeRadius, 8);
    EXPECT_EQ(wide->runeQuantity, 1);
    LogCapture log;
    RuneRunnerPiece* many = Piece("many", 1, 0, "m1");
    EXPECT_EQ(many->runeQuantity, 64);
    // Behaviour names are case sensitive: 'Rook' is not 'rook', so the piece keeps behaviour 0 and
    // logs its name.
    EXPECT_EQ(many->aiBehavior, 0);
    EXPECT_TRUE(log.Contains("'m1' Unknown ai_behavior Rook"));
    // This definition sets no rune_def, so RrRune is the default.
    EXPECT_EQ(std::string(wide->runeDef.CStr()), "RrRune");
    EXPECT_TRUE(Piece("norunes", 2, 0)->runeDef.IsEmpty());

    auto* placed = RuneRunnerPiece::Cast(m_container->SpawnEntityByDefName("RrPawn", "tilted"));
    // PostSpawn is called by hand after the move, because it is what snaps a piece to its cell.
    // (5.3, 1, -7.9) becomes the cell centre (6, 0, -6), on the floor, and the tilted facing is
    // levelled with a warning.
    placed->SetPositionDirection(Vec3{0, 0.5f, -1}.GetNormalized(), {5.3f, 1, -7.9f});
    placed->PostSpawn();
    EXPECT_TRUE(Near(placed->GetPos(), {6, 0, -6}));
    EXPECT_TRUE(log.Contains("RuneRunnerPiece 'tilted' is staying not vertical"));
    EXPECT_NEAR(placed->GetDirection().y, 0.0f, 1e-5f);
    // Straight up keeps the old facing.
    const Vec3 before = placed->GetDirection();
    // Without its vertical part this direction has no length left, so no facing can be taken from
    // it.
    placed->SetFacing({0, 1, 0});
    EXPECT_TRUE(Near(placed->GetDirection(), before));

    // The larger horizontal axis wins and keeps its sign: 0.8 against 0.3 gives +x, and in the
    // next line -0.8 gives -z.
    EXPECT_TRUE(Near(RuneRunnerPiece::SnapCameraForward({0.8f, -0.5f, -0.3f}, {0, 1, 0}), {1, 0, 0}));
    EXPECT_TRUE(Near(RuneRunnerPiece::SnapCameraForward({0.3f, -0.5f, -0.8f}, {0, 1, 0}), {0, 0, -1}));
    // A camera looking straight down has no horizontal forward, so its up vector is used in its
    // place.
    EXPECT_TRUE(Near(RuneRunnerPiece::SnapCameraForward({0, -1, 0}, {0, 0, 1}), {0, 0, 1}));
}

TEST_F(RuneRunnerTest, LanesWallsRunesAndCharges)
{
    RuneRunnerPiece* p = Piece("RrPawn", 3, 3);
    const Vec3 c = Centre(3, 3);
    // Mid-lane on the column, pushing sideways: back to the lane centre first.
    EXPECT_TRUE(Near(p->LaneMove(c + Vec3{0, 0, 1.0f}, {0.5f, 0, 0}), c + Vec3{0, 0, 0.5f}));
    // At the centre the larger axis wins.
    EXPECT_TRUE(Near(p->LaneMove(c, {0.5f, 0, 0.1f}), c + Vec3{0.5f, 0, 0}));
    // A wall or a rune ahead stops the walk.
    Wall("RrWallSolid", 4, 3);
    EXPECT_TRUE(Near(p->LaneMove(c, {0.5f, 0, 0}), c));
    // Like a wall, a rune blocks through the handle in its cell, so it is entered there by hand.
    RuneRunner::CellAt(3, 4)->rune = At("RrDud", 3, 4)->GetHandle();
    EXPECT_TRUE(Near(p->LaneMove(c, {0, 0, 0.5f}), c));
    // A charging knight passes both; a rook only breakable walls and runes.
    RuneRunnerPiece* knight = Piece("RrKnight", 3, 3);
    // Playing the CHARGE activity is enough for LaneMove to treat the piece as charging.
    knight->SetActivityByName("CHARGE", false);
    EXPECT_TRUE(Near(knight->LaneMove(c, {0.5f, 0, 0}), c + Vec3{0.5f, 0, 0}));
    EXPECT_TRUE(Near(knight->LaneMove(c, {0, 0, 0.5f}), c + Vec3{0, 0, 0.5f}));
    RuneRunnerPiece* rook = Piece("RrRook", 3, 3);
    rook->SetActivityByName("CHARGE", false);
    EXPECT_TRUE(Near(rook->LaneMove(c, {0.5f, 0, 0}), c));
    EXPECT_TRUE(Near(rook->LaneMove(c, {0, 0, 0.5f}), c + Vec3{0, 0, 0.5f}));
    Wall("RrWall", 2, 3);
    EXPECT_TRUE(Near(rook->LaneMove(c, {-0.5f, 0, 0}), c + Vec3{-0.5f, 0, 0}));
}

TEST_F(RuneRunnerTest, PlayerWalksByTheStickRelativeToTheCamera)
{
    RuneRunnerPiece* p = Piece("RrPlayer", 3, 3);
    Piece("RrPawn", 7, 7);
    RuneRunner::Start();
    // With the camera facing +x, pushing the stick forward must walk along +x and not along the
    // world's -z.
    p->cameraForward = {1, 0, 0};
    p->SetMoveInput(0.0f, 1.0f);
    Run(0.5f);
    // RR_MOVE covers 4 units a second, so half a second gives 2 units. The tolerance leaves room
    // for the start of the walk.
    EXPECT_NEAR(p->GetPos().x, Centre(3, 3).x + 2.0f, 0.3f);
    EXPECT_NEAR(p->GetPos().z, Centre(3, 3).z, 1e-4f);
    EXPECT_EQ(p->GetCurrentActivity(), rend::GetActivityId("RR_MOVE"));
}

TEST_F(RuneRunnerTest, DamageInvulnerabilityAndTouches)
{
    RuneRunnerPiece* p = Piece("RrPlayer", 3, 3);
    RuneRunnerPiece* pawn = Piece("RrPawn", 7, 7);
    DamageInfo hit;
    hit.Init(nullptr, nullptr, 1.0f, DamageType::kGeneric);
    p->TakeDamage(hit);
    EXPECT_EQ(p->GetHealth(), 3.0f);  // no game running
    RuneRunner::Start();
    // This hit takes health from 3 to 2 and starts the invulnerability, which swallows the second
    // hit a second later.
    p->TakeDamage(hit);
    Run(1.0f);
    p->TakeDamage(hit);
    EXPECT_EQ(p->GetHealth(), 2.0f);
    EXPECT_TRUE(p->hit || p->states.QueueHead());
    // 2.9 s before the end of the invulnerability the opacity is 0.8.
    GameClock::gameTime = p->invulnerableUntil - 2.9f - 0.05f;
    Tick();
    ASSERT_NE(p->GetRenderInstance(), nullptr);
    EXPECT_NEAR(p->GetRenderInstance()->transparency, 0.8f, 1e-3f);

    // A computer piece 1.9 away hurts, 2.0 not.
    GameClock::gameTime = p->invulnerableUntil + 1.0f;
    pawn->SetPosition(p->GetPos() + Vec3{2.0f, 0, 0});
    // Think is called directly, so the clock stands still and the distance is exactly the one just
    // set.
    pawn->Think();
    EXPECT_EQ(p->GetHealth(), 2.0f);
    pawn->SetPosition(p->GetPos() + Vec3{1.9f, 0, 0});
    pawn->Think();
    EXPECT_EQ(p->GetHealth(), 1.0f);
}

TEST_F(RuneRunnerTest, RumbleFollowsTheSplitScreenMode)
{
    // The devices are global, so the test destroys them at the end only if they were missing
    // before.
    const bool hadDevices = GetInputDevices() != nullptr;
    CreateInputDevices();
    RuneRunnerPiece* p0 = Piece("RrPlayer", 1, 1);
    RuneRunnerPiece* p1 = Piece("RrPlayer", 6, 6);
    RuneRunnerPiece* pawn = Piece("RrPawn", 4, 4);
    RuneRunner::SetPlayerPiece(p1, 1);
    ASSERT_EQ(RuneRunner::GetPlayerPiece(1), p1);
    // Mode: which pads (primary 0, secondary 1) each player's rumble reaches.
    struct Case {
        int mode;
        int p0Pads[2], p1Pads[2];
    };
    // Mode 0 sends only p1's rumble, to the primary pad, and mode 1 only p0's. In modes 2 and 3
    // each player has a pad.
    const Case cases[] = {
        {0, {0, 0}, {1, 0}},
        {1, {1, 0}, {0, 0}},
        {2, {1, 0}, {0, 1}},
        {3, {1, 0}, {0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        cvars::sv_splitScreenControllerMode.SetInt(c.mode);
        for (int player = 0; player < 2; ++player) {
            // Effects pile up on a pad, so the counts are cleared before each single rumble.
            ResetControllerRumble();
            RuneRunner::Rumble(player == 0 ? p0 : p1, 0.5f, 0.8f);
            const int* pads = player == 0 ? c.p0Pads : c.p1Pads;
            for (int pad = 0; pad < 2; ++pad)
                EXPECT_EQ(GetRumbleEffectCount(pad), pads[pad]) << "player " << player << " pad " << pad;
        }
    }
    // The strengths the game uses: a hit, a dropped rune.
    cvars::sv_splitScreenControllerMode.SetInt(2);
    ResetControllerRumble();
    // The game must run here, since neither the hit nor the dropped rune does anything while it is
    // stopped.
    RuneRunner::Start();
    DamageInfo hit;
    hit.Init(nullptr, nullptr, 1.0f, DamageType::kGeneric);
    p0->TakeDamage(hit);
    ASSERT_EQ(GetRumbleEffectCount(0), 1);
    EXPECT_EQ(GetRumbleEffects(0)[0].right, RumbleSpeed(0.5f));
    EXPECT_FLOAT_EQ(GetRumbleEffects(0)[0].timeLeft, 0.8f);
    ResetControllerRumble();
    p1->DropRune();
    ASSERT_EQ(GetRumbleEffectCount(1), 1);
    EXPECT_EQ(GetRumbleEffects(1)[0].right, RumbleSpeed(0.2f));
    EXPECT_FLOAT_EQ(GetRumbleEffects(1)[0].timeLeft, 0.2f);
    // A computer piece never rumbles.
    ResetControllerRumble();
    RuneRunner::Rumble(pawn, 0.5f, 0.8f);
    EXPECT_EQ(GetRumbleEffectCount(0) + GetRumbleEffectCount(1), 0);
    // The console variable outlives the test, so its default is put back.
    cvars::sv_splitScreenControllerMode.SetString(cvars::sv_splitScreenControllerMode.DefaultText());
    ResetControllerRumble();
    if (!hadDevices)
        DestroyInputDevices();
}

TEST_F(RuneRunnerTest, PainThenIdleAndDeathRemoves)
{
    RuneRunnerPiece* p = Piece("RrPlayer", 3, 3);
    Piece("RrPawn", 7, 7);
    RuneRunner::Start();
    DamageInfo hit;
    hit.Init(nullptr, nullptr, 1.0f, DamageType::kGeneric);
    p->TakeDamage(hit);
    Tick();
    EXPECT_EQ(p->GetCurrentActivity(), rend::GetActivityId("RR_PAIN"));
    // RR_PAIN lasts half a second, so after 1.1 s the piece must have left it and cleared its hit
    // mark.
    Run(1.1f);
    EXPECT_FALSE(p->hit);
    EXPECT_EQ(p->GetCurrentActivity(), rend::GetActivityId("RR_IDLE"));
    LogCapture log;
    // A state number the piece does not know fails with a log line and is not queued.
    EXPECT_EQ(p->states.QueueState(5, 0, 0), StageResult::kFailed);
    EXPECT_TRUE(log.Contains("Could not find state"));
}

TEST_F(RuneRunnerTest, DeathFadesOverTwoSecondsThenRemoves)
{
    RuneRunnerPiece* p = Piece("RrPlayer", 3, 3);
    Piece("RrPlayer", 5, 5);
    Piece("RrPawn", 7, 7);
    RuneRunner::Start();
    DamageInfo kill;
    kill.Init(nullptr, nullptr, 10.0f, DamageType::kGeneric);
    p->TakeDamage(kill);
    Run(0.6f);  // RR_DEATH plays half a second
    ASSERT_NE(p->GetRenderInstance(), nullptr);
    // The fade starts when RR_DEATH ends at 0.5 s, so at 0.6 s it has reached about 0.1 / 2 =
    // 0.05. One second later it stands near 0.55.
    EXPECT_NEAR(p->GetMaterialParamValue(1), 0.0f, 0.06f);
    Run(1.0f);
    EXPECT_NEAR(p->GetMaterialParamValue(1), 0.5f, 0.06f);
    EXPECT_FALSE(p->IsRemoved());
    // The piece is deleted during the next run, so it is looked up by handle and not through the
    // old pointer.
    const EntityHandle handle = p->GetHandle();
    Run(1.1f);
    EXPECT_EQ(m_container->GetEntity(handle), nullptr);
}

TEST_F(RuneRunnerTest, RunesBurnACrossStoppedByWalls)
{
    RuneRunnerPiece* p = Piece("RrPlayer", 3, 3);
    Piece("RrPawn", 7, 7);
    p->runeRadius = 2;
    // Not while stopped.
    p->DropRune();
    EXPECT_EQ(RuneRunner::GetRuneAt(p->GetPos()), nullptr);
    RuneRunner::Start();
    p->DropRune();
    RuneRunnerBomb* rune = RuneRunner::GetRuneAt(p->GetPos());
    ASSERT_NE(rune, nullptr);
    // One rune at a time: the second waits for the first's explosion.
    p->SetPosition(Centre(3, 2));
    p->DropRune();
    EXPECT_EQ(RuneRunner::GetRuneAt(Centre(3, 2)), nullptr);
    p->SetPosition(Centre(0, 0));
    Run(2.05f);
    EXPECT_TRUE(rune->exploded);
    // Radius 2 burns the centre and two cells in each of four directions: 1 + 4 * 2 = 9.
    EXPECT_EQ(Burning(), 9);
    p->DropRune();
    EXPECT_NE(RuneRunner::GetRuneAt(Centre(0, 0)), nullptr);
    // The state is set directly because RuneRunner::Stop would remove the pieces.
    game.state = 0;
    Run(0.3f);
    EXPECT_FALSE(RuneRunner::GetRuneAt(Centre(0, 0))->exploded);  // the fuse stands while stopped
    game.state = 2;
    Run(2.05f);
    // In the corner only five cells of the cross lie on the board.
    int cornerCells = 0;
    // The condition picks the arms from (0, 0): the corner itself, two cells along the row and two
    // along the column. (1, 1) is left out because flames do not spread diagonally.
    for (int c = 0; c < 8; ++c)
        for (int r = 0; r < 8; ++r)
            if ((c == 0 || r == 0) && c + r <= 2 && RuneRunner::IsBurning(Centre(c, r)))
                ++cornerCells;
    EXPECT_EQ(cornerCells, 5);
}

TEST_F(RuneRunnerTest, FlamesBreakWallsChainRunesAndSparePickups)
{
    // Both pieces stand off row 3 and column 3, so the flames can't reach them and end the game.
    RuneRunnerPiece* p = Piece("RrPlayer", 7, 7);
    Piece("RrPawn", 7, 0);
    RuneRunner::Start();
    BaseEntity* breakable = Wall("RrWall", 5, 3);
    BaseEntity* solid = Wall("RrWallSolid", 3, 5);
    BaseEntity* pickup = At("RrHealth", 5, 3);
    // The pickup is entered in the same cell as the wall and hidden, as one that waits behind a
    // wall.
    RuneRunner::CellAt(5, 3)->pickup = pickup->GetHandle();
    RuneRunner::CellAt(5, 3)->pickupType = 1;
    pickup->SetDrawingDisabled(true);
    ASSERT_TRUE(RuneRunner::SpawnRune("RrRune", Centre(3, 3), p, 3));
    ASSERT_TRUE(RuneRunner::SpawnRune("RrRune", Centre(0, 3), p, 3));
    RuneRunnerBomb* second = RuneRunner::GetRuneAt(Centre(0, 3));
    RuneRunner::GetRuneAt(Centre(3, 3))->timer = 0.05f;
    // With ten seconds on its own fuse, only the other rune's flame can set this one off within
    // the test.
    second->timer = 10.0f;
    Tick();
    EXPECT_TRUE(RuneRunner::GetRuneAt(Centre(3, 3))->exploded);
    // The breakable wall burns and breaks; the solid one stops the flame unshown.
    EXPECT_TRUE(RuneRunner::IsBurning(Centre(4, 3)));
    // The flame hits the wall in this cell but does not mark the cell as burning, which also
    // spares the pickup behind it.
    EXPECT_FALSE(RuneRunner::IsBurning(Centre(5, 3)));
    EXPECT_TRUE(breakable->HasFlag(EntityFlags::kDead));
    EXPECT_FALSE(solid->HasFlag(EntityFlags::kDead));
    EXPECT_FALSE(RuneRunner::IsBurning(Centre(3, 5)));
    // A flame does not explode another rune at once; it cuts the fuse to at most 0.1 s, so a chain
    // runs from rune to rune over time.
    EXPECT_LE(second->timer, 0.1f);
    EXPECT_FALSE(second->exploded);
    Run(0.1f);
    EXPECT_TRUE(second->exploded);
    // The pickup shows once the break animation has ended.
    Run(0.6f);
    EXPECT_FALSE(pickup->IsRemoved());
    EXPECT_EQ(RuneRunner::GetWallAt(Centre(5, 3)), nullptr);
}

TEST_F(RuneRunnerTest, FlamesStartATenthOfASecondACellOut)
{
    RuneRunnerPiece* p = Piece("RrPlayer", 7, 7);
    Piece("RrPawn", 7, 0);
    RuneRunner::Start();
    ASSERT_TRUE(RuneRunner::SpawnRune("RrRune", Centre(3, 3), p, 2));
    RuneRunnerBomb* rune = RuneRunner::GetRuneAt(Centre(3, 3));
    // A fuse of one tick makes the rune explode in the next Tick, so the delays can be read before
    // they count down.
    rune->timer = 0.05f;
    Tick();
    ASSERT_TRUE(rune->exploded);
    // Eight flames wait: the four next to the rune 0.1 s, the outer four 0.2 s.
    ASSERT_EQ(rune->pendingFlames.size(), 8u);
    int nearOnes = 0;
    for (const RuneRunnerBomb::PendingFlame& f : rune->pendingFlames) {
        auto* flame = dynamic_cast<EffectEntity*>(m_container->GetEntity(f.effect));
        ASSERT_NE(flame, nullptr);
        EXPECT_FALSE(flame->IsPlaying());
        EXPECT_EQ(flame->GetParent(), rune);
        // The comparison adds 1 or 0, which counts the flames that wait 0.1 s.
        nearOnes += std::fabs(f.delay - 0.1f) < 1e-4f;
        EXPECT_TRUE(std::fabs(f.delay - 0.1f) < 1e-4f || std::fabs(f.delay - 0.2f) < 1e-4f) << f.delay;
    }
    EXPECT_EQ(nearOnes, 4);
    // The rune is hidden, its explosion and flames are not.
    EXPECT_TRUE(rune->HasFlag(EntityFlags::kHidden));
    int effects = 0;
    for (BaseEntity* c = rune->GetFirstChild(); c; c = c->GetNextSibling())
        if (dynamic_cast<EffectEntity*>(c)) {
            ++effects;
            EXPECT_FALSE(c->HasFlag(EntityFlags::kHidden));
        }
    // One effect in the centre and eight flames, all children of the rune.
    EXPECT_EQ(effects, 9);
    Tick();
    // One tick leaves 0.05 s on the near flames, so none has started. The second tick starts those
    // four and takes them off the list.
    EXPECT_EQ(rune->pendingFlames.size(), 8u);
    Tick();
    EXPECT_EQ(rune->pendingFlames.size(), 4u);
    Run(0.1f);
    EXPECT_TRUE(rune->pendingFlames.empty());
}

TEST_F(RuneRunnerTest, RuneWithoutCentreEffectOnlyHides)
{
    RuneRunnerPiece* p = Piece("RrPlayer", 3, 3);
    Piece("RrPawn", 7, 7);
    RuneRunner::Start();
    LogCapture log;
    // The crate spawns as an entity but is no bomb, so the call fails and the cell must stay
    // empty.
    EXPECT_FALSE(RuneRunner::SpawnRune("crate", Centre(2, 2), p, 2));
    EXPECT_TRUE(log.Contains("Can not spawn rune from def 'crate'"));
    EXPECT_EQ(RuneRunner::CellAt(2, 2)->rune, kNoEntity);
    ASSERT_TRUE(RuneRunner::SpawnRune("RrDud", Centre(2, 2), p, 2));
    // A cell holds one rune, so the second is refused, and so is one at x = 20, beyond the board's
    // edge at 16.
    EXPECT_FALSE(RuneRunner::SpawnRune("RrDud", Centre(2, 2), p, 2));
    EXPECT_FALSE(RuneRunner::SpawnRune("RrDud", {20, 0, 0}, p, 2));
    // RrDud sets no timeout, so this also shows that the default fuse has run out by then.
    Run(2.05f);
    EXPECT_TRUE(RuneRunner::GetRuneAt(Centre(2, 2))->exploded);
    EXPECT_EQ(Burning(), 0);
}

TEST_F(RuneRunnerTest, PickupsRaiseThePlayer)
{
    RuneRunnerPiece* p = Piece("RrPlayer", 3, 3);
    // Pickups work with no game running and with no pickup entity given.
    for (int type = 1; type <= 4; ++type)
        p->ApplyPickup(type, nullptr);
    EXPECT_EQ(p->GetHealth(), 3.0f);  // capped at the maximum
    EXPECT_EQ(p->runeQuantity, 2);
    EXPECT_EQ(p->runeRadius, 3);
    EXPECT_TRUE(p->speedUp);
}

TEST_F(RuneRunnerTest, WallScriptMethodsAndBreaking)
{
    auto* wall = RuneRunnerWall::Cast(At("RrWall", 2, 2));
    ASSERT_NE(wall, nullptr);
    LogCapture log;
    // A bad pin or parameter index returns false and logs, and the wall stays usable.
    EXPECT_FALSE(wall->SetPinValue(5, 1));
    EXPECT_TRUE(log.Contains("invalid Pin number 5"));
    EXPECT_FALSE(wall->SetMaterialParamValue(3, 1.0f));
    EXPECT_TRUE(log.Contains("invalid material parameter index 3"));
    EXPECT_EQ(wall->GetMaterialParamValue(1), 0.0f);

    struct Listener : BusListener {
        std::vector<BusMessage> seen;
        void OnMessage(const BusMessage& m) override { seen.push_back(m); }
    } listener;
    // A bus that already exists is used and left alone at the end.
    const bool ownBus = !GetMessageBus();
    if (ownBus)
        CreateMessageBus();
    const int slot = GetMessageBus()->AddListener(&listener);
    GetMessageBus()->Subscribe(slot, 125);
    // The wall is turned away from its default facing first, so the comparison below would notice
    // a model swap that lost the rotation.
    wall->SetPositionDirection({1, 0, 0}, Centre(2, 2));
    const Matrix44 before = wall->GetWorldTransform();
    DamageInfo kill;
    kill.Init(nullptr, nullptr, 5.0f, DamageType::kGeneric);
    wall->TakeDamage(kill);
    EXPECT_TRUE(wall->HasFlag(EntityFlags::kDead));
    EXPECT_EQ(std::string(wall->GetModel()->name.CStr()), "broken");
    EXPECT_TRUE(NearMatrix(wall->GetWorldTransform(), before));
    int sent = 0;
    for (const BusMessage& m : listener.seen)
        sent += m.id == 125 && m.a == 0 && m.b == 0;
    EXPECT_GE(sent, 1);  // the swap may send one more of its own
    // The listener is a local variable, so it must leave the bus before it goes out of scope.
    GetMessageBus()->RemoveListener(slot);
    if (ownBus)
        DestroyMessageBus();

    // "script_run" calls the named function of FrameCmdCallbacks with the wall.
    ASSERT_TRUE(Run("FrameCmdCallbacks = { Crack = function(self, wall, text) cracked = text end }"));
    rend::FrameCommand command;
    command.command = FrameCommandKind::kScriptRun;
    // The first word names the function. The spaces after it are skipped and the rest is passed on
    // whole, so the callback gets "wide open".
    command.text = "Crack   wide open";
    wall->HandleFrameCommand(command, 0.0f);
    ASSERT_TRUE(Run("assert(cracked == 'wide open')")) << g_scriptServer.GetLastError();

    // The drop-in: pin 12 (bits 20 to 23) is 1, then cleared after a second.
    auto* solid = RuneRunnerWall::Cast(At("RrWallSolid", 4, 4));
    solid->StartDropIn();
    ASSERT_NE(solid->GetRenderInstance(), nullptr);
    EXPECT_EQ((solid->GetRenderInstance()->pinWord >> 20) & 0xF, 1u);
    EXPECT_EQ(solid->GetMaterialParamValue(1), 1.0f);
    // 21 steps of 0.05 s give 1.05 s, just past the one second of the drop-in.
    for (int i = 0; i < 21; ++i)
        Step(solid, 0.05f);
    EXPECT_EQ((solid->GetRenderInstance()->pinWord >> 20) & 0xF, 0u);
    EXPECT_EQ(solid->GetMaterialParamValue(1), 0.0f);
}

TEST_F(RuneRunnerTest, SettingsPlaceWallsPickupsAndPlayerTwo)
{
    Piece("RrPlayer", 0, 0, "one");
    Piece("RrPlayer", 7, 7, "two");
    LogCapture log;
    // Five entries are bad: a column off the board, a second wall in a taken cell, an unknown
    // definition, a definition that is no wall, and a pickup of type 5. Each is logged and
    // skipped, the good ones are still placed and the call returns true.
    ASSERT_TRUE(Run(R"(
        ok = RuneRunner_Prepare({ ai_speed = 1, closing_delay = 5, closing_wall_def = 'RrWallSolid',
            walls = { { col = 2, row = 2, def = 'RrWall' }, { col = 9, row = 0, def = 'RrWall' },
                      { col = 2, row = 2, def = 'RrWallSolid' }, { col = 1, row = 1, def = 'nosuch' },
                      { col = 1, row = 1, def = 'crate' } },
            pickups = { { col = 2, row = 2, type = 1, def = 'RrHealth' }, { col = 3, row = 3, type = 5, def = 'RrHealth' },
                        { col = 4, row = 4, type = 2, def = 'RrHealth' } } })
        assert(ok == true)
    )")) << g_scriptServer.GetLastError();
    EXPECT_EQ(game.aiSpeed, 1.0f);
    EXPECT_EQ(game.closingTimer, 5.0f);
    EXPECT_EQ(std::string(game.closingWallDef.CStr()), "RrWallSolid");
    EXPECT_NE(RuneRunner::GetWallAt(Centre(2, 2)), nullptr);
    // A pickup may share its cell with a wall.
    EXPECT_EQ(RuneRunner::CellAt(2, 2)->pickupType, 1);
    EXPECT_EQ(RuneRunner::CellAt(3, 3)->pickup, kNoEntity);
    EXPECT_EQ(RuneRunner::CellAt(4, 4)->pickupType, 2);
    EXPECT_EQ(RuneRunner::GetWallAt(Centre(1, 1)), nullptr);
    EXPECT_GE(log.Count(LogLevel::ERROR, "RuneRunner_Prepare"), 5);
    // An unknown definition and a speed that is not a number leave the earlier settings in place
    // and do not fail the call.
    ASSERT_TRUE(Run("RuneRunner_Prepare({ closing_wall_def = 'nosuch', ai_speed = 0/0 })"));
    EXPECT_EQ(std::string(game.closingWallDef.CStr()), "RrWallSolid");
    EXPECT_EQ(game.aiSpeed, 1.0f);
    // The piece moves from slot 0 to slot 1 and is not held in both, so slot 0 is empty
    // afterwards.
    ASSERT_TRUE(Run("RuneRunner_Prepare({ player2 = RuneRunner_GetPlayerPiece(0) })"));
    EXPECT_EQ(RuneRunner::GetPlayerPiece(0), nullptr);
    EXPECT_NE(RuneRunner::GetPlayerPiece(1), nullptr);
}

TEST_F(RuneRunnerTest, ComputerPiecesAtSpeedZeroDecideButStay)
{
    Piece("RrPlayer", 0, 0);
    RuneRunnerPiece* pawn = Piece("RrPawn", 4, 4);
    RuneRunnerPiece* lazy = Piece("RrPawn", 6, 6);
    lazy->aiEnabled = false;
    // A fixed seed makes the random decisions the same on each run.
    plat::SeedRandom(3);
    RuneRunner::Start();
    bool walked = false;
    // The walk has to be caught while it plays, so the activity is checked after each of the 120
    // ticks, six seconds in all.
    for (int i = 0; i < 120; ++i) {
        Tick();
        walked = walked || pawn->GetCurrentActivity() == rend::GetActivityId("RR_NPC_MOVE");
    }
    EXPECT_TRUE(Near(pawn->GetPos(), Centre(4, 4)));
    EXPECT_TRUE(walked) << "it decided to walk";
    EXPECT_EQ(lazy->GetCurrentActivity(), rend::GetActivityId("RR_IDLE"));
    // At speed 1 the walk moves it along a lane.
    game.aiSpeed = 1.0f;
    Run(6.0f);
    EXPECT_FALSE(Near(pawn->GetPos(), Centre(4, 4)));
    const Vec3 q = pawn->GetPos();
    const Vec3 c = RuneRunner::GetCellCentre(q);
    // A piece on a lane may be anywhere along one axis but must be near the cell centre on the
    // other.
    EXPECT_TRUE(std::fabs(q.x - c.x) < 0.11f || std::fabs(q.z - c.z) < 0.11f);
}

TEST_F(RuneRunnerTest, KnightJumpsOverAWall)
{
    Piece("RrPlayer", 0, 0);
    RuneRunnerPiece* knight = Piece("RrKnight", 4, 4);
    // Solid walls on all four sides leave a jump as the only way out.
    for (const auto& [c, r] : {std::pair{5, 4}, {3, 4}, {4, 5}, {4, 3}})
        Wall("RrWallSolid", c, r);
    game.aiSpeed = 1.0f;
    RuneRunner::Start();
    bool charged = false;
    for (int i = 0; i < 100 && !charged; ++i) {
        Tick();
        charged = knight->IsCharging();
    }
    ASSERT_TRUE(charged);
    // CHARGE lasts one second and covers 8 units, the two cells checked below.
    Run(1.0f);
    // Two cells on, over the wall.
    const Vec3 d = knight->GetPos() - Centre(4, 4);
    // The direction is left to the knight, so the distances on both axes are added; a straight
    // jump leaves one of them near zero.
    EXPECT_NEAR(std::fabs(d.x) + std::fabs(d.z), 8.0f, 0.5f);
}

TEST_F(RuneRunnerTest, RookChargesThroughABreakableWall)
{
    // The player stands two cells along +z from the rook, with the breakable wall between them.
    RuneRunnerPiece* player = Piece("RrPlayer", 4, 6);
    RuneRunnerPiece* rook = Piece("RrRook", 4, 4);
    // The broken wall may already be deleted: it is looked up by its handle.
    const EntityHandle wall = Wall("RrWall", 4, 5)->GetHandle();
    game.aiSpeed = 1.0f;
    RuneRunner::Start();
    Run(0.1f);
    EXPECT_TRUE(rook->IsCharging());
    EXPECT_NEAR(rook->GetDirection().z, 1.0f, 1e-4f);
    Run(0.6f);
    const BaseEntity* broken = m_container->GetEntity(wall);
    EXPECT_TRUE(!broken || broken->HasFlag(EntityFlags::kDead));
    // It runs on into the player, and stops when its animation ends.
    Run(0.35f);
    // The gap is 8 units and a touch counts below 2, so the rook needs about 6 units, or 0.75 s at
    // 8 units a second. It hurts the player once.
    EXPECT_EQ(player->GetHealth(), 2.0f);
    Run(1.0f);
    EXPECT_FALSE(rook->IsCharging());
}

TEST_F(RuneRunnerTest, QueenChargesOnlyAlongAClearLine)
{
    Piece("RrPlayer", 7, 4);
    RuneRunnerPiece* queen = Piece("RrQueen", 2, 4);
    RuneRunner::Start();
    ASSERT_TRUE(RuneRunner::SpawnRune("RrDud", Centre(5, 4), nullptr, 1));
    // The long fuse keeps the rune in the line until the test removes it.
    RuneRunner::GetRuneAt(Centre(5, 4))->timer = 100.0f;
    Run(0.5f);
    EXPECT_FALSE(queen->IsCharging());
    RuneRunner::GetRuneAt(Centre(5, 4))->Remove();
    // This tick lets the removed rune be deleted, which opens the line to the player.
    Tick();
    Run(0.1f);
    EXPECT_TRUE(queen->IsCharging());
    EXPECT_NEAR(queen->GetDirection().x, 1.0f, 1e-4f);
    // The charge aims at the player's cell, column 7, so x is (7 - 4) * 4 + 2 = 14.
    EXPECT_NEAR(queen->chargeTarget.x, Centre(7, 4).x, 1e-4f);
}

TEST_F(RuneRunnerTest, BishopHitsAPlayerInItsLineOnce)
{
    RuneRunnerPiece* player = Piece("RrPlayer", 4, 6);
    RuneRunnerPiece* bishop = Piece("RrBishop", 4, 4);
    // With three sides walled, the line towards the player is the only one open to the bishop.
    for (const auto& [c, r] : {std::pair{5, 4}, {3, 4}, {4, 3}})
        Wall("RrWallSolid", c, r);
    RuneRunner::Start();
    rend::FrameCommand window;
    window.command = uint32_t(rend::GetFrameCommandId("ai_attack2"));
    window.text = "2";
    bool attacked = false;
    for (int i = 0; i < 200 && !attacked; ++i) {
        Tick();
        attacked = bishop->GetCurrentActivity() == rend::GetActivityId("RR_ATTACK");
    }
    ASSERT_TRUE(attacked);
    // The test sends the animation event itself. Its text "2" is the length in seconds of the time
    // in which the attack can hurt.
    bishop->HandleFrameCommand(window, 0.0f);
    EXPECT_NEAR(bishop->attackUntil, GameClock::gameTime + 2.0f, 1e-4f);
    Run(0.5f);
    // Ten ticks pass inside the attack, but the first hit makes the player invulnerable, so only
    // one point is lost.
    EXPECT_EQ(player->GetHealth(), 2.0f);
    EXPECT_TRUE(player->IsInvulnerable());
}

TEST_F(RuneRunnerTest, KingSmashesARuneWithoutExplosion)
{
    RuneRunnerPiece* p = Piece("RrPlayer", 0, 0);
    RuneRunnerPiece* king = Piece("RrKing", 4, 4);
    RuneRunner::Start();
    ASSERT_TRUE(RuneRunner::SpawnRune("RrRune", Centre(5, 4), p, 2));
    RuneRunnerBomb* rune = RuneRunner::GetRuneAt(Centre(5, 4));
    Run(0.1f);
    // A rune in the next cell is enough to make the king turn to it and attack.
    EXPECT_EQ(king->GetCurrentActivity(), rend::GetActivityId("RR_ATTACK"));
    EXPECT_NEAR(king->GetDirection().x, 1.0f, 1e-4f);
    rend::FrameCommand smash;
    smash.command = uint32_t(rend::GetFrameCommandId("ai_attack2"));
    // For the king the same event removes the rune at once, before its fuse of two seconds has run
    // out.
    king->HandleFrameCommand(smash, 0.0f);
    EXPECT_TRUE(rune->IsRemoved());
    EXPECT_FALSE(rune->exploded);
}

}  // namespace
}  // namespace vk2::ai::test
