// The game natives: the registration table, the shared argument checks and
// the entity and game-state natives.
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/cameras/cinematics.h"
#include "app/cameras/player_view.h"
#include "core/console/cvar_table.h"
#include "core/files/file_server.h"
#include "core/kernel/message_bus.h"
#include "entity/entity_fixture.h"
#include "entity/game_logic.h"
#include "chess/battle/chess_battle_piece.h"
#include "game/natives/entity_natives.h"
#include "game/natives/script_natives.h"
#include "physics/physics_world.h"
#include "render/camera/active_camera.h"
#include "render/camera/camera.h"
#include "script/file_fixture.h"
#include "script/native_checks.h"
#include "script/object_binding.h"
#include "support/log_capture.h"
#include "world/scene.h"

namespace vk2 {
namespace {

using test::LogCapture;

// Stands in for a table entry that has no function yet. It pushes no result and returns 0, the
// value the natives below use for success.
int Stub(NativeArgs*) { return 0; }

// The table with every entry given a function, as it stands once all are built.
std::vector<GameNativeEntry> FilledTable() {
    // The entries are copied and the stubs go into the copy. The real table must keep its null
    // functions, because the next test counts them to learn which natives are built.
    std::vector<GameNativeEntry> all(ScriptNatives::Table(), ScriptNatives::Table() + ScriptNatives::TableSize());
    for (GameNativeEntry& e : all)
        if (!e.function) e.function = Stub;
    return all;
}

class NativeTableTest : public test::ScriptFilesTest {};

// Uses the filled table because entries without a function are skipped on registration. With a
// stub in each gap, table entry i lands at server index before + i, which the loop below relies
// on.
TEST_F(NativeTableTest, TheWholeTableRegistersInOrderWithItsTexts) {
    const std::vector<GameNativeEntry> all = FilledTable();
    // Must stop the test on failure, since the anchors below index up to 120 and a shorter table
    // would be read past its end.
    ASSERT_EQ(all.size(), 121u);
    std::set<std::string> names;
    // A set drops duplicates, so equal sizes mean that no two entries share a name. A second entry
    // of the same name would leave 120 names for 121 entries.
    for (const GameNativeEntry& e : all) names.insert(e.name);
    EXPECT_EQ(names.size(), all.size());
    // Anchors across the table: its ends and the entries of the areas.
    const struct {
        int index;
        const char* name;
    } kAnchors[] = {{0, "AddGamepadRumble"},      {1, "GetEntityPosProjective"}, {16, "AddCameraEffect"},
                    {36, "GetLevelName"},         {48, "SaveAllowed"},           {49, "GetFileNameUnified"},
                    {55, "IsSplitScreenGame"},    {83, "GetPrimaryControllerIdx"}, {99, "DLC_GetNameByIdx"},
                    {118, "MoveTarget"},          {119, "RemoveAllUnattachedEffects"}, {120, "ShellExecute"}};
    for (const auto& a : kAnchors) EXPECT_STREQ(all[a.index].name, a.name) << a.index;

    // The server may already hold natives from the fixture's start-up, so positions are counted
    // from here and not from 0.
    const int before = g_scriptServer.NativeCount();
    EXPECT_EQ(ScriptNatives::RegisterTable(g_scriptServer, all.data(), int(all.size())), 121);
    for (size_t i = 0; i < all.size(); ++i) {
        const ScriptNative* n = g_scriptServer.NativeAt(before + int(i));
        ASSERT_NE(n, nullptr);
        EXPECT_STREQ(n->name, all[i].name);
    }
    ASSERT_TRUE(g_scriptServer.SaveExports(TempPath("exports.txt").c_str(), false, true));
    const std::string text = ReadAll(TempPath("exports.txt"));
    // These are matched as exact substrings, spelling and CRLF line ends included. A change to a
    // signature or help text in the table has to be repeated here.
    const char* const kLines[] = {
        "void AddGamepudRumble( time, left, right, controllerId = 0, chennelId = 1 )   /* Add rumble to gamepad "
        "(only Xbox360 gamepad supported) */\r\n",
        "\r\nint entityId\r\n",  // an empty help text adds nothing
        "string UnifyFileName( string fileName )   /* Unify file name */\r\n",
        "bool PsnReseiveInvitation()   /* (PS3) Show friends UI to invinite its into game session */\r\n",
    };
    for (const char* line : kLines) EXPECT_NE(text.find(line), std::string::npos) << line;
}

TEST_F(NativeTableTest, OnlyBuiltEntriesRegisterAndASecondRegistrationChangesNothing) {
    const int before = g_scriptServer.NativeCount();
    ScriptNatives::Register();
    const int once = g_scriptServer.NativeCount();
    int built = 0;
    for (int i = 0; i < ScriptNatives::TableSize(); ++i) built += ScriptNatives::Table()[i].function != nullptr;
    // Compares the growth of the server's count with the number of non-null functions, so the test
    // keeps working as more entries get built.
    EXPECT_EQ(once - before, built);
    // Registered in table order.
    int next = before;
    for (int i = 0; i < ScriptNatives::TableSize(); ++i) {
        // Skipped entries do not advance `next`: the server's list has no gaps, while the table's
        // has one for each unbuilt entry.
        if (!ScriptNatives::Table()[i].function) continue;
        EXPECT_STREQ(g_scriptServer.NativeAt(next++)->name, ScriptNatives::Table()[i].name);
    }
    // The battle natives: no argument does nothing; no piece in a slot reads nil.
    EXPECT_EQ(Show("type(SetPlayerBattlePiece)"), "function");
    // select('#', ...) counts the results, which tells returning nothing (0) from returning one
    // nil (1).
    EXPECT_EQ(Show("select('#', SetPlayerBattlePiece())"), "0");
    // Lua's tostring raises an error when it is given no value at all, so this also shows that the
    // native returns a real nil for an empty slot.
    EXPECT_EQ(Show("tostring(GetPlayerBattlePiece(1))"), "nil");
    EXPECT_EQ(Show("#GetChessBattlePieceList()"), "0");
    EXPECT_EQ(Show("type(GetEntityPos3)"), "function");

    // A snapshot of the whole list from index 0, including what was there before the table. It has
    // to be taken before the second registration to show a record replaced or moved by it.
    std::vector<ScriptNative> records;
    for (int i = 0; i < once; ++i) records.push_back(*g_scriptServer.NativeAt(i));
    ScriptNatives::Register();
    ASSERT_EQ(g_scriptServer.NativeCount(), once);
    for (int i = 0; i < once; ++i) {
        EXPECT_STREQ(g_scriptServer.NativeAt(i)->name, records[i].name);
        EXPECT_EQ(g_scriptServer.NativeAt(i)->function, records[i].function);
    }
}

// The game logic's start-up registers the natives through the hook.
TEST(GameNativesHookTest, GameLogicStartUpRegistersTheGameNatives) {
    namespace fs = std::filesystem;
    // The process id keeps test processes that run at the same time out of each other's folder.
    const fs::path root = fs::temp_directory_path() / ("vk2_natives_hook_" + std::to_string(getpid()));
    const std::map<std::string, std::string> kFiles = {
        {"scripts/vk2sys.lua", ""},
        {"scripts/vk2debug.lua", ""},
        {"scripts/vk2network.lua", ""},
        {"scripts/AI/main.lua", "ai = {}"},
        {"GameData/materials/main.lua", "Materials = { Default = { phys = {} } }"},
        {"GameData/def/main.lua", "Def = {}"},
    };
    for (const auto& [name, text] : kFiles) {
        // An output stream does not create missing folders, so they are made first. The unnamed
        // stream on the next line closes at the end of its statement, so the text is on disk
        // before anything reads it.
        fs::create_directories((root / "data" / name).parent_path());
        std::ofstream(root / "data" / name) << text;
    }
    std::ofstream(root / "sources.txt") << (root / "data").string() << "\n";
    // The cvars and the message bus are process-wide and may exist already from an earlier test,
    // so each is created only when absent.
    if (!AreStaticCVarsRegistered()) RegisterStaticCVars();
    CreateLogger();
    if (!GetMessageBus()) CreateMessageBus();
    ASSERT_TRUE(FileServer::Init((root / "sources.txt").c_str()));
    ASSERT_TRUE(g_scriptServer.Init());
    ResetClassRegistry();
    ai::RegisterEntityClasses();
    PhysicsWorld::Init();

    // The hook must be in place before the game logic starts. Nothing here calls
    // ScriptNatives::Register directly, so finding the global below shows that the start-up went
    // through the hook.
    ScriptNatives::InstallHook();
    ai::GameLogic* logic = ai::CreateGameLogic();
    ASSERT_TRUE(logic && logic->Init());
    lua_getglobal(g_scriptServer.GetState(), "GetEntityPosProjective");
    EXPECT_TRUE(lua_isfunction(g_scriptServer.GetState(), -1));
    // lua_getglobal pushed one value, function or nil; popping it leaves the Lua stack as it was.
    lua_pop(g_scriptServer.GetState(), 1);

    logic->Shutdown();
    ai::DestroyGameLogic();
    // The hook outlives the game logic. Left set, it would still be there for any later test in
    // this process that starts a game logic.
    ai::SetGameNativesHook(nullptr);
    if (PhysicsWorld::HasWorld()) PhysicsWorld::DestroyWorld();
    g_scriptServer.Shutdown();
    FileServer::Shutdown();
    fs::remove_all(root);
}

// Natives that only check their arguments, then answer true.
int TwoNumbers(NativeArgs* a) {
    // The check returns non-zero after a failure, and the native must hand that value on at once.
    // The final 0 means success and is not a count of results: the one result is pushed by
    // PushBool.
    if (int bad = CheckArgsAtLeast(a, 2, "nn")) return bad;
    a->PushBool(true);
    return 0;
}
int NoArguments(NativeArgs* a) {
    // Unlike the "at least" check, this one also refuses surplus arguments: T_NoArguments(1)
    // fails, while T_TwoNumbers(1, 2, 'ignored') passes.
    if (int bad = CheckArgsExactly(a, 0)) return bad;
    a->PushBool(true);
    return 0;
}
// A string, then optional any value, boolean, object and table.
int Mixed(NativeArgs* a) {
    // Only the first argument is required; the later letters are checked just for the arguments
    // that are given. T_Mixed('a') passes, while T_Mixed('a', 1, 0) fails at index 2, where the b
    // stands.
    if (int bad = CheckArgsAtLeast(a, 1, "s.bot")) return bad;
    a->PushBool(true);
    return 0;
}

// Registers the small natives above under T_ names, so the argument checks are run through real
// Lua calls and their messages are read as a script would get them.
class NativeChecksTest : public test::ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        g_scriptServer.RegisterNative("T_TwoNumbers", "", "", TwoNumbers);
        g_scriptServer.RegisterNative("T_NoArguments", "", "", NoArguments);
        g_scriptServer.RegisterNative("T_Mixed", "", "", Mixed);
        ScriptNatives::Register();
    }
};

TEST_F(NativeChecksTest, CountsThenTypesInArgumentOrder) {
    // The messages number the arguments from 0, so "#1" is the second one. The count is checked
    // before any type, and the types from left to right, so the first wrong argument is the one
    // reported.
    const struct {
        const char* call;
        const char* error;  // "" when the call passes
    } kCases[] = {
        {"T_TwoNumbers(1)", "Not enough arguments: 2 expected, but got just 1"},
        {"T_TwoNumbers('x')", "Not enough arguments: 2 expected, but got just 1"},  // the count comes first
        {"T_TwoNumbers(1, 'x')", "Bad #1 argument type: float expected"},
        {"T_TwoNumbers('x', 'y')", "Bad #0 argument type: float expected"},
        {"T_TwoNumbers(1, 2, 'ignored')", ""},
        {"T_NoArguments()", ""},
        {"T_NoArguments(1)", "Wrong arguments count: 0 expected, but got 1"},
        {"T_Mixed('a')", ""},
        {"T_Mixed(1)", "Bad #0 argument type: string expected"},
        {"T_Mixed('a', {}, true)", ""},
        {"T_Mixed('a', 1, 0)", "Bad #2 argument type: bool expected"},
        {"T_Mixed('a', 1, true, {})", "Bad #3 argument type: object expected"},
        {"T_Mixed('a', 1, true, nil)", "Bad #3 argument type: object expected"},  // given, though nil
        // The game natives report the same way.
        {"GetEntityPosProjective(1)", "Not enough arguments: 2 expected, but got just 1"},
        {"GetEntityPosProjective(1, '2')", "Bad #1 argument type: float expected"},
        {"GetEntityPosProjective(1, 2, 3)", "Bad #2 argument type: bool expected"},
        {"GetEntityDir3({})", "Bad #0 argument type: object expected"},
        {"PrecacheDef()", "Not enough arguments: 1 expected, but got just 0"},
        {"PrecacheDef(5)", "Bad #0 argument type: string expected"},
        {"AddCameraEffect(0)", "Not enough arguments: 2 expected, but got just 1"},
    };
    for (const auto& c : kCases) EXPECT_EQ(ErrorOf(c.call), c.error) << c.call;
}

// --- Entities and the game state.

constexpr const char* kDefs =
    "Def = { crate = { class = 'Crate' }, fighter = { class = 'ChessBattlePiece' } }";

// Gives each test a camera at the origin looking along +z and an 800 by 600 screen, simple enough
// that the expected pixels can be worked out by hand.
class EntityNativesTest : public ai::test::EntityTest {
protected:
    void SetUp() override {
        EntityTest::SetUp();
        ASSERT_TRUE(LoadDefs(kDefs));
        ScriptNatives::Register();
        // The resolution cvars are shared by the whole process, so their values are kept here and
        // put back in TearDown.
        m_width = cvars::r_width.GetInt();
        m_height = cvars::r_height.GetInt();
        cvars::r_width.SetInt(800);
        cvars::r_height.SetInt(600);
        m_camera.position = {0, 0, 0};
        m_camera.target = {0, 0, 1};
        m_camera.up = {0, 1, 0};
        m_camera.fov = 1.5707964f;  // the projection's y scale is 1
        // An aspect of 4/3 makes the projection's x scale 1 / (4/3) = 0.75, the factor behind the
        // horizontal positions expected below.
        m_camera.aspect = 800.0f / 600.0f;
        m_camera.nearZ = 0.1f;
        rend::PublishActiveCamera(&m_camera);
    }
    void TearDown() override {
        // What was published is the address of a member of this fixture, so it is withdrawn before
        // the fixture goes away.
        rend::PublishActiveCamera(nullptr);
        cvars::r_width.SetInt(m_width);
        cvars::r_height.SetInt(m_height);
        EntityTest::TearDown();
    }

    // A crate at the position with the local box.
    ai::test::Crate* Box(const Vec3& pos, const Vec3& min = {-1, -1, -1}, const Vec3& max = {1, 1, 1}) {
        ai::test::Crate* c = Spawn("crate", nullptr);
        EXPECT_NE(c, nullptr);
        c->SetPosition(pos);
        c->SetLocalBounds(min, max);
        return c;
    }
    void SetGlobalObject(const char* name, vk2Unk* object) {
        // lua_setglobal pops the value pushed here, so the stack stays balanced and script
        // snippets can use the object by name.
        PushScriptObject(L(), object);
        lua_setglobal(L(), name);
    }
    // `rest` is pasted in as the remaining arguments, so "0.5, true" passes both an offset and the
    // flag.
    std::string Projective(ai::EntityHandle h, const char* rest = "0") {
        return Show("GetEntityPosProjective(" + std::to_string(h) + ", " + rest + ")");
    }

    rend::Camera m_camera;
    int m_width = 0, m_height = 0;
};

TEST_F(EntityNativesTest, ScreenPositionOfAnEntityPoint) {
    // The box centre at depth 10 in the middle of the view; the x of the
    // box centre gives way to the entity's own.
    ai::test::Crate* centre = Box({0, 0, 10}, {2, -1, -1}, {4, 1, 1});
    // Had the box's centre been used for x, its local x of 3 would give 3 * 0.75 / 10 * 400 = 90
    // pixels, and so 490 instead of 400.
    EXPECT_EQ(Projective(centre->GetHandle()), "(400,300,10)");
    // The top of the box (1) plus the offset, 1.5 above the centre: 45 pixels up.
    EXPECT_EQ(Projective(centre->GetHandle(), "0.5, true"), "(400,255,10)");
    // Without the flag the offset counts from the box's centre: 0.5 / 10 * 300 = 15 pixels above
    // the middle at 300.
    EXPECT_EQ(Projective(centre->GetHandle(), "0.5, false"), "(400,285,10)");
    // x = 5 at depth 10 with the x scale 0.75: 0.375 of the half width right.
    ai::test::Crate* right = Box({5, 0, 10});
    EXPECT_EQ(Projective(right->GetHandle()), "(550,300,10)");

    ai::test::Crate* behind = Box({0, 0, -10});
    // Three times -777 is the answer for "no screen position"; the call itself does not fail.
    EXPECT_EQ(Projective(behind->GetHandle()), "(-777,-777,-777)");
    ai::test::Crate* atNearPlane = Box({0, 0, 0.05f});
    // Depth 0.05 is in front of the camera but nearer than the near plane at 0.1, which counts as
    // not visible too.
    EXPECT_EQ(Projective(atNearPlane->GetHandle()), "(-777,-777,-777)");

    // The handle is read before the removal, because the object may no longer exist once the
    // frames have run.
    const ai::EntityHandle removed = centre->GetHandle();
    centre->Remove();
    Frame();
    Frame();
    EXPECT_EQ(Projective(removed), "(-777,-777,-777)");
    EXPECT_EQ(Projective(-1), "(-777,-777,-777)");

    // No active camera: no screen position.
    ai::test::Crate* again = Box({0, 0, 10});
    // The crate stands where the first one was visible, so only the missing camera can explain the
    // answer.
    rend::PublishActiveCamera(nullptr);
    EXPECT_EQ(Projective(again->GetHandle()), "(-777,-777,-777)");
}

TEST_F(EntityNativesTest, BattlePieceSlotsAndList) {
    // The "fighter" definition names the class ChessBattlePiece, so its class has to be registered
    // before the spawn.
    ai::RegisterChessPieceClasses();
    ai::BaseEntity* piece = m_container->SpawnEntityByDefName("fighter", nullptr);
    ASSERT_NE(ai::ChessBattlePiece::Cast(piece), nullptr);
    ai::test::Crate* box = Box({1, 2, 3});
    SetGlobalObject("piece", piece);
    SetGlobalObject("box", box);
    vk2::test::LogCapture log;
    // The call fails without a message of its own.
    EXPECT_EQ(Show("return select('#', SetPlayerBattlePiece(box))"), "error: #undefined error#");
    EXPECT_TRUE(log.Has(LogLevel::ERROR,
                        "need specify ChessBattlePiece entity in SetPlayerBattlePiece() (and got type 'Crate')"));
    // The refused call named no slot; slot 0 is still empty after it.
    EXPECT_EQ(ai::GetControlledBattlePiece(0), nullptr);
    Show("SetPlayerBattlePiece(piece, 1)");
    EXPECT_EQ(ai::GetControlledBattlePiece(1), piece);
    EXPECT_EQ(Show("GetPlayerBattlePiece(1) == piece"), "true");
    // The piece sits in slot 1, so this shows that a call without an argument does not read that
    // slot.
    EXPECT_EQ(Show("GetPlayerBattlePiece() == nil"), "true");
    // The list holds entity ids, not objects, and only battle pieces: the crate exists as well,
    // yet the length is 1.
    EXPECT_EQ(Show("local t = GetChessBattlePieceList() return #t == 1 and t[1] == piece:GetId()"), "true");
    // Empties the slot, so that it does not go on naming the piece after the test.
    ai::SetControlledBattlePiece(nullptr, 1);
}

TEST_F(EntityNativesTest, PositionAndDirectionOfObjects) {
    ai::test::Crate* box = Box({1, 2, 3});
    ai::test::Pebble* pebble = new ai::test::Pebble();
    SetGlobalObject("box", box);
    SetGlobalObject("pebble", pebble);
    EXPECT_EQ(Show("local x, y, z = GetEntityPos3(box) return Vec3(x, y, z)"), "(1,2,3)");
    // Facing the negated third row of the world matrix.
    EXPECT_EQ(Show("local x, y, z = GetEntityDir3(box) return Vec3(x, y, z)"), "(0,0,-1)");
    // A pebble is accepted as an object, but both natives answer zeros for it instead of failing.
    EXPECT_EQ(Show("local x, y, z = GetEntityDir3(pebble) return Vec3(x, y, z)"), "(0,0,0)");
    EXPECT_EQ(Show("local x, y, z = GetEntityPos3(pebble) return Vec3(x, y, z)"), "(0,0,0)");
    // The global in Lua still refers to the deleted pebble, so the next call checks that the
    // binding copes with an object that is gone.
    delete pebble;
    // The userdata has forgotten its object.
    EXPECT_EQ(Show("local x, y, z = GetEntityDir3(pebble) return Vec3(x, y, z)"), "(0,0,0)");
}

TEST_F(EntityNativesTest, GameStateWithAndWithoutTheGameLogic) {
    // The first answers are about a missing game logic, so none may be left from another test.
    ASSERT_EQ(ai::GetGameLogic(), nullptr);
    EXPECT_EQ(Show("IsSplitScreenGame()"), "false");
    EXPECT_EQ(Show("SaveAllowed()"), "false");
    ai::GameLogic* logic = ai::CreateGameLogic();
    EXPECT_EQ(Show("IsSplitScreenGame()"), "false");
    EXPECT_EQ(Show("SaveAllowed()"), "true");
    logic->splitScreen = true;
    EXPECT_EQ(Show("IsSplitScreenGame()"), "true");

    // A playing cinematic forbids saving and names itself.
    EXPECT_EQ(Show("GetCurrCinematicName()"), "nil");
    Cinematics* cinematics = Cinematics::Create();
    EXPECT_EQ(Show("GetCurrCinematicName()"), "nil");
    auto sequence = std::make_unique<CineSequence>();
    sequence->name = "intro";
    // `current` is a plain pointer taken before the move. Moving the unique_ptr into the list
    // changes the owner but not the object's address, so the pointer stays valid.
    cinematics->current = sequence.get();
    cinematics->sequences.push_back(std::move(sequence));
    EXPECT_EQ(Show("GetCurrCinematicName()"), "nil");  // chosen, not playing
    // Setting the time to 0 is what makes the chosen sequence count as playing, for its name and
    // for the ban on saving alike.
    cinematics->currentTime = 0.0f;
    EXPECT_EQ(Show("GetCurrCinematicName()"), "intro");
    EXPECT_EQ(Show("SaveAllowed()"), "false");
    // The same sequence that is playing, now without a name: the native then returns no value at
    // all, not an empty string.
    cinematics->sequences.back()->name = "";
    EXPECT_EQ(Show("select('#', GetCurrCinematicName())"), "0");
    cinematics->currentTime = -1.0f;
    // The list owns the sequence, so the plain pointer to it is cleared before Destroy.
    cinematics->current = nullptr;
    Cinematics::Destroy();
    ai::DestroyGameLogic();
}

TEST_F(EntityNativesTest, LevelNameDefsEffectsAndCameraEffects) {
    rend::GetSceneState().sceneName = "mainmenu";
    EXPECT_EQ(Show("GetLevelName()"), "mainmenu");
    // The scene state is global, so the name is cleared again for the tests that follow.
    rend::GetSceneState().sceneName.Clear();

    LogCapture log(static_cast<uint32_t>(LogLevel::ERROR));
    EXPECT_EQ(ErrorOf("PrecacheDef('crate')"), "");
    EXPECT_EQ(ErrorOf("PrecacheDef('nothing')"), "");
    // Comparing the whole list shows two things: the missing definition logs exactly one error,
    // and the known one logs none. Neither call fails in the script.
    EXPECT_EQ(log.Errors(), std::vector<std::string>{"PrecacheDef: Failed to find EntityDef 'nothing'"});

    EXPECT_EQ(ErrorOf("RemoveAllUnattachedEffects()"), "");

    // No effect (nil, a number) empties the slot; another class fails
    // without a message of its own; the slot must be a number.
    GetPlayerView().cameraEffects[1] = 77;
    EXPECT_EQ(ErrorOf("AddCameraEffect(1, nil)"), "");
    // The 77 planted before the call shows that the slot was really written, not merely empty from
    // the start.
    EXPECT_EQ(GetPlayerView().cameraEffects[1], ai::kNoEntity);
    EXPECT_EQ(ErrorOf("AddCameraEffect(1, 5)"), "");
    ai::test::Crate* box = Box({0, 0, 0});
    SetGlobalObject("box", box);
    EXPECT_EQ(ErrorOf("AddCameraEffect(1, box)"), "#undefined error#");
    // Only a part of the message is compared. Its wording differs from the "float expected" of the
    // shared argument checks.
    EXPECT_NE(ErrorOf("AddCameraEffect('x', nil)").find("number expected"), std::string::npos);
}

}  // namespace
}  // namespace vk2
