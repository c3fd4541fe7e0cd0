// The chess piece entity: its slash tails, ground blobs, pins, material
// parameters and script frame commands.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "chess/battle/chess_piece_entity.h"
#include "entity/animated_entity_fixture.h"
#include "world/occlusion_decals.h"

namespace vk2::ai::test {
namespace {

// Spawns chess pieces from Lua definitions on a two-bone model whose second bone slides, and
// checks their slash tails, ground blobs and frame commands. Commands are handed straight to the
// piece, and Step then advances its animation and trail. Blobs leave the piece through the
// occlusion decal hook, which appends them to the list behind Blobs(). SetUp empties that list and
// TearDown removes the hooks, so one test's drawing does not reach the next.
struct Blob {
    Vec3 centre;
    float halfA, halfB, alpha1, alpha0;
};
// The hook lambda captures nothing, so the list it fills has to be reachable as static storage.
std::vector<Blob>& Blobs()
{
    static std::vector<Blob> blobs;
    return blobs;
}

class PieceTest : public AnimatedTest {
protected:
    void SetUp() override
    {
        AnimatedTest::SetUp();
        RegisterChessPieceClasses();
        // Bone 1 slides along x, 100 units a second, 1.5 above the root.
        AnimModel& m = MakeModel({{-1, {}, {}}, {0, {0, 1.5f, 0}, {}}});
        // The clip is filed under activity 1, the number that PlayActivity is given later.
        m.Add({"idle", 1, 1.0f, {Slide(1, {0, 1.5f, 0}, {100, 1.5f, 0})}});
        ASSERT_TRUE(LoadDefs(R"(Def = {
            piece = { class = 'ChessPieceEntity', model = 'm', slash_tail_count = 1,
                      slash_tail_bone_00 = 'b1', slash_tail_width_00 = 2,
                      occlusion = { { bone_name = 'b1', size = 2, base_height = 1 } } },
            many = { class = 'ChessPieceEntity', model = 'm', slash_tail_count = 4,
                     occlusion = { { size = 1 } } },
            blobs = { class = 'ChessPieceEntity', model = 'm',
                      occlusion = { { size = 1 }, { size = 2 }, { size = 3 }, { size = 4 }, { size = 5 } } },
            badcolour = { class = 'ChessPieceEntity', model = 'm', slash_tail_count = 1,
                          slash_tail_color_00 = '1 2' },
        })"));
        Blobs().clear();
        rend::SetOcclusionDecalHook([](const Vec3& c, float a, float b, float a1, float a0) {
            Blobs().push_back({c, a, b, a1, a0});
        });
    }
    void TearDown() override
    {
        // The hooks are set through free functions and would outlive the fixture if left in place.
        rend::SetOcclusionDecalHook(nullptr);
        SetEntitySceneHooks({});
        AnimatedTest::TearDown();
    }
    // Gives null when nothing was spawned or the entity is of another kind; the static_cast runs
    // only after IsKindOf has confirmed the type.
    ChessPieceEntity* SpawnPiece(const char* def)
    {
        BaseEntity* e = m_container->SpawnEntityByDefName(def, nullptr);
        return e && e->IsKindOf(*ChessPieceEntity::s_record) ? static_cast<ChessPieceEntity*>(e) : nullptr;
    }
    static rend::FrameCommand Command(uint32_t kind, const char* text)
    {
        rend::FrameCommand c;
        c.command = kind;
        c.text = text;
        return c;
    }
};

TEST_F(PieceTest, DefLimitsAndErrors)
{
    // The definitions are already loaded here, so the prototype errors expected below are logged
    // by the spawns.
    LogCapture log;
    ChessPieceEntity* many = SpawnPiece("many");
    ASSERT_NE(many, nullptr);
    // Asking for four tails where three are allowed leaves none, not the first three.
    EXPECT_EQ(many->m_slashTailCount, 0u);
    // The occlusion list of this definition is lost as well, although 'blobs' shows that entries
    // without a bone name are accepted.
    EXPECT_EQ(many->m_occlusionCount, 0u);
    ChessPieceEntity* blobs = SpawnPiece("blobs");
    EXPECT_EQ(blobs->m_occlusionCount, 4u);
    // Entries keep their list order, so index 3 holds size 4 and the fifth entry is the one
    // dropped.
    EXPECT_EQ(blobs->m_occlusion[3].size, 4.0f);
    ChessPieceEntity* bad = SpawnPiece("badcolour");
    EXPECT_EQ(bad->m_slashTails[0].trail.colour, kDefaultSlashTailColour);
    EXPECT_EQ(bad->m_slashTails[0].bone, -1);  // no "SlashTail_01" in the model

    ChessPieceEntity* piece = SpawnPiece("piece");
    EXPECT_EQ(piece->m_slashTails[0].bone, 1);
    // The piece has a single tail, so indices 5 and 1 are both out of range, and the empty text
    // names no tail at all.
    piece->HandleFrameCommand(Command(kFrameCommandTailStart, "5"), 0.0f);
    piece->HandleFrameCommand(Command(kFrameCommandTailStop, "1"), 0.0f);
    piece->HandleFrameCommand(Command(kFrameCommandTailStart, ""), 0.0f);
    EXPECT_FALSE(piece->m_slashTails[0].startRequested);
    EXPECT_FALSE(piece->SetMaterialParamValue(3, 1.0f));
    EXPECT_FALSE(piece->SetPinValue(5, 1));
    std::vector<std::string> errors;
    // Lines about the render model are filtered out because the comparison below is exact in both
    // content and order.
    for (const std::string& line : log.Lines(LogLevel::ERROR))
        if (line.rfind("Render model", 0) != 0) errors.push_back(line);
    // The errors follow the order of the calls above. The surplus fifth blob adds no line, so it
    // is dropped without an error.
    EXPECT_EQ(errors,
              (std::vector<std::string>{"Slash tail more then '3' into prototype many", "'': Can't read color",
                                        "'piece' Bad slash tail index 5", "'piece' Bad slash tail index",
                                        "'piece' Bad slash tail index", "invalid material parameter index 3",
                                        "invalid Pin number 5"}));
}

TEST_F(PieceTest, StartAtAnOffsetSamplesEvery5Ms)
{
    ChessPieceEntity* piece = SpawnPiece("piece");
    ASSERT_NE(piece, nullptr);
    piece->PlayActivity(1, true);
    Step(piece, 0.1f);
    piece->HandleFrameCommand(Command(kFrameCommandTailStart, "0"), 0.02f);
    Step(piece, 0.05f);
    const SlashTail& trail = piece->m_slashTails[0].trail;
    ASSERT_TRUE(trail.active);
    // Restart takes two slots; then one committed sample a step, the live one last.
    EXPECT_EQ(trail.head, 6);
    const float now = GameClock::gameTime;
    // Slots 3 to 6 hold now - 0.015, now - 0.010, now - 0.005 and now itself, which is why the
    // head at 6 carries the current time.
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(trail.times[3 + i], now - 0.015f + 0.005f * i, 1e-5f) << i;
    // The outer point lies the width down the bone's -z.
    EXPECT_NEAR(trail.tips[6].z - trail.bases[6].z, -2.0f, 1e-4f);

    // Hidden: a start is lost, a stop still ends the trail.
    piece->SetDrawingDisabled(true);
    piece->HandleFrameCommand(Command(kFrameCommandTailStop, "0"), 0.0f);
    Step(piece, 0.05f);
    EXPECT_FALSE(trail.active);
    piece->HandleFrameCommand(Command(kFrameCommandTailStart, "0"), 0.0f);
    EXPECT_FALSE(piece->m_slashTails[0].startRequested);
}

TEST_F(PieceTest, BlobFadesAndWidensAsTheBoneRises)
{
    Vec3 centre;
    float size = 0, alpha = 0;
    const PieceOcclusionBlob blob{1, 2.0f, 1.0f};
    // The bone is at 1.5, half a unit above the base height of 1: alpha falls from 1 to 0.5 and
    // the size grows from 2 to 2.5.
    ChessPieceEntity::ComputeBlob(blob, {3, 1.5f, -4}, 0.0f, centre, size, alpha);
    EXPECT_EQ(centre, (Vec3{3, 0, -4}));
    EXPECT_FLOAT_EQ(alpha, 0.5f);
    EXPECT_FLOAT_EQ(size, 2.5f);
    // Below the base height the blob is fully opaque; alpha does not climb past 1.
    ChessPieceEntity::ComputeBlob(blob, {0, 0.5f, 0}, 0.0f, centre, size, alpha);
    EXPECT_FLOAT_EQ(alpha, 1.0f);
    // Two units above the base, both values have reached their limits: continuing the same slope
    // would give alpha -1 and size 4 instead of 0 and 3.
    ChessPieceEntity::ComputeBlob(blob, {0, 3.0f, 0}, 0.0f, centre, size, alpha);
    EXPECT_FLOAT_EQ(alpha, 0.0f);
    EXPECT_FLOAT_EQ(size, 3.0f);

    // Through the render preparation: the decal gets half the size.
    EntitySceneHooks hooks;
    hooks.drawnThisFrame = [](uint16_t, uint32_t) { return true; };
    SetEntitySceneHooks(hooks);
    ChessPieceEntity* piece = SpawnPiece("piece");
    piece->SetMaterialParamValue(1, 0.0f);
    piece->PrepareRender();
    ASSERT_EQ(Blobs().size(), 1u);
    EXPECT_NEAR(Blobs()[0].centre.y, 0.0f, 1e-6f);
    // Bone 1 rests 1.5 above the root, so the figures of the first case return: alpha 0.5, and
    // size 2.5 halved to 1.25.
    EXPECT_NEAR(Blobs()[0].alpha1, 0.5f, 1e-5f);
    EXPECT_NEAR(Blobs()[0].halfA, 1.25f, 1e-5f);
}

TEST_F(PieceTest, ScriptRunCallsTheCallbackTable)
{
    // Each call leaves a short code: 't' if self is the callback table, 'p' if a piece was passed,
    // then the word. The entry notfn is a number, there to be called by mistake.
    ASSERT_TRUE(Run(R"(
        calls = {}
        FrameCmdCallbacks = { hit = function(self, piece, word)
            calls[#calls + 1] = (self == FrameCmdCallbacks and 't' or 'x') .. (piece and 'p' or '-') .. tostring(word)
        end, notfn = 3 })"));
    ChessPieceEntity* piece = SpawnPiece("piece");
    LogCapture log;
    // The whole run of spaces separates name and argument, so the callback gets 'word' without
    // leading blanks; with no argument, as in the next command, it gets nil.
    piece->HandleFrameCommand(Command(FrameCommandKind::kScriptRun, "hit   word"), 0.0f);
    piece->HandleFrameCommand(Command(FrameCommandKind::kScriptRun, "hit"), 0.0f);
    // A name that is not a function and an empty text each log one script error and add nothing to
    // calls.
    piece->HandleFrameCommand(Command(FrameCommandKind::kScriptRun, "notfn"), 0.0f);
    piece->HandleFrameCommand(Command(FrameCommandKind::kScriptRun, ""), 0.0f);
    ASSERT_TRUE(Run("result = table.concat(calls, ',')"));
    ScriptDict globals;
    std::string result;
    // The comparison runs inside Lua, with the actual string as the assert message, so a mismatch
    // shows what was recorded.
    ASSERT_TRUE(Run("assert(result == 'tpword,tpnil', result)")) << g_scriptServer.GetLastError();
    int scriptErrors = 0;
    for (const std::string& line : log.Lines(LogLevel::CONSOLE))
        scriptErrors += line.rfind("Script error: ", 0) == 0;
    EXPECT_EQ(scriptErrors, 2);
}

}  // namespace
}  // namespace vk2::ai::test
