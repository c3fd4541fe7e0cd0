// The model preview and test commands over an entity container with an
// in-memory model: animations and render pins of "modelPreview", its
// material parameters, and physics stacks of a definition's model.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/console/console_commands.h"
#include "core/console/cvar_table.h"
#include "entity/animated_entity_fixture.h"
#include "app/cameras/cameras.h"
#include "entity/environment_settings.h"
#include "entity/game_logic.h"
#include "core/kernel/message_bus.h"
#include "render/post_effects/post_effects.h"
#include "game/game_app.h"
#include "game/game_commands.h"
#include "game/tool_targets.h"
#include "render/material/technique.h"
#include "render/model/anim_names.h"

namespace vk2::ai::test {
namespace {

// Keeps what a completion handler offers, in the order offered, so a test can check both the
// number of lines and their positions. Each line is copied into a string, so the pointer passed in
// need not outlive the call.
class Completions : public CompletionList {
public:
    std::vector<std::string> lines;

protected:
    void AddLine(const char* line) override { lines.push_back(line); }
};

struct MaterialCall {
    int slot;
    float value;
};
// The hook lambdas in SetUp capture nothing, so they record into these file-level vectors. The
// vectors outlive each fixture, which is why SetUp empties them.
std::vector<MaterialCall> g_materialCalls;
struct DecalCall {
    Vec3 point;
    float radius, strength;
    int bone, kind;
};
std::vector<DecalCall> g_decalCalls;
// A cursor pick that reports a miss and leaves both output pointers untouched.
bool NoHit(uint32_t, float, Vec3*, BaseEntity**) { return false; }
// Its address serves as the non-null handle that the create hook hands out; the number itself is
// not read.
int g_renderEntity = 0;

class PreviewCommandsTest : public AnimatedTest {
protected:
    void SetUp() override
    {
        AnimatedTest::SetUp();
        // "crate" is deliberately absent here, while "nomodel" exists but names a model the
        // fixture does not make. The two reach different errors in the stack command.
        ASSERT_TRUE(LoadDefs(R"(Def = {
            modelPreview = { class = 'AnimatedEntity' },
            box = { class = 'BaseEntity', model = 'm' },
            nomodel = { class = 'BaseEntity', model = 'nothing' },
            env = { class = 'EnvironmentSettings' },
        })"));
        // Saved before the recording hooks replace them, so that TearDown can put them back.
        m_hooks = GetEntityRenderHooks();
        EntityRenderHooks hooks;
        hooks.create = []() -> void* { return &g_renderEntity; };
        hooks.setMaterialParam = [](void*, int slot, float value) { g_materialCalls.push_back({slot, value}); };
        hooks.addDecal = [](void*, const float p[3], float radius, float strength, int bone, int kind) {
            g_decalCalls.push_back({Vec3{p[0], p[1], p[2]}, radius, strength, bone, kind});
        };
        // Must come before the preview is spawned, so that its render entity is made by the
        // recording hooks and later calls on it are recorded.
        SetEntityRenderHooks(hooks);
        g_materialCalls.clear();
        g_decalCalls.clear();
        AnimModel& model = MakeModel({{-1, {}, Quat::Identity()}});
        // Both animations last one second, so a step of 1.5 seconds runs past the end of either.
        model.Add({.name = "idle", .activity = 1, .length = 1.0f});
        model.Add({.name = "walk", .activity = rend::GetActivityId("WALK"), .length = 1.0f});
        // A box one unit wide, high and deep, standing on y = 0. The positions expected of a
        // physics stack follow from this size.
        const float box[6] = {-0.5f, 0, -0.5f, 0.5f, 1, 0.5f};
        std::memcpy(model.model.bounds, box, sizeof box);
        // The second argument is the entity's name, which GetIdByName can look up. The pointer is
        // borrowed: the entity goes during the base TearDown.
        m_preview = static_cast<AnimatedEntity*>(m_container->SpawnEntityByDefName("modelPreview", "modelPreview"));
        ASSERT_NE(m_preview, nullptr);
        // The "modelPreview" definition names no model, so it is given here, before any command
        // needs its animations.
        m_preview->SetModelByName(nullptr, "m");
        // The command table outlasts a single test, so earlier registrations are dropped before
        // the game's commands are registered again.
        ClearCommands();
        ASSERT_TRUE(RegisterGameCommands());
    }
    void TearDown() override
    {
        // The entities go with the recording hooks, which made them.
        AnimatedTest::TearDown();
        SetEntityRenderHooks(m_hooks);
    }
    int Count(const char* def)
    {
        int n = 0;
        const EntityList& entities = m_container->Entities();
        // An entity may have no definition, hence the null check before the name is compared.
        for (int i = 0; i < entities.Count(); ++i)
            if (entities.At(i)->GetDef() && entities.At(i)->GetDef()->name == def)
                ++n;
        return n;
    }
    EntityRenderHooks m_hooks;
    AnimatedEntity* m_preview = nullptr;
};

TEST_F(PreviewCommandsTest, AnimPlayPlaysTheActivityOnce)
{
    ExecuteCommandLine("anim_play");
    EXPECT_EQ(m_preview->GetCurrentActivity(), 1);
    Step(m_preview, 1.5f);
    EXPECT_TRUE(m_preview->IsActivityDone());
    // The trailing 1 keeps the activity running: the same 1.5 second step that finished the first
    // play leaves this one not done.
    ExecuteCommandLine("anim_play WALK 1");
    EXPECT_EQ(m_preview->GetCurrentActivity(), rend::GetActivityId("WALK"));
    Step(m_preview, 1.5f);
    EXPECT_FALSE(m_preview->IsActivityDone());
    LogCapture log;
    // An unknown name is reported and the activity already playing stays.
    ExecuteCommandLine("anim_play STROLL");
    EXPECT_EQ(log.Count(LogLevel::CONSOLE, "No activity with name 'STROLL'\n"), 1);
    EXPECT_EQ(m_preview->GetCurrentActivity(), rend::GetActivityId("WALK"));
    ExecuteCommandLine("anim_play IDLE 1 2");
    EXPECT_EQ(log.Count(LogLevel::CONSOLE, "Usage: /animPlay [<animIdx>]\n"), 1);

    Completions list;
    CommandArgs typed;
    typed.TokenizeLine("anim_play");
    // The handler is called directly with the tokenized line. It offers one full command line per
    // activity in table order, so NONE is at 0 and WALK at 9.
    FindCommand("anim_play")->complete(typed, list);
    ASSERT_EQ(list.lines.size(), size_t(rend::kActivityCount));
    EXPECT_EQ(list.lines[0], "anim_play NONE");
    EXPECT_EQ(list.lines[9], "anim_play WALK");
}

TEST_F(PreviewCommandsTest, SetPinOverridesTheNamedPin)
{
    EntityRenderInstance* instance = m_preview->GetRenderInstance();
    ASSERT_NE(instance, nullptr);
    const int light = rend::FindPin("Light");
    // With every bit set beforehand, the pin's bits being cleared can be seen, and the lowered
    // flag shows whether the command raises it.
    instance->pinWord = 0xFFFFFFFFu;
    instance->changed = false;
    ExecuteCommandLine("setPin Light 0");
    EXPECT_EQ(instance->pinWord & rend::PinMask(light), 0u);
    // The word holds the pin's value and the mask marks the pin as overridden. A value of 0
    // therefore clears the word's bits but still sets the mask's.
    EXPECT_EQ(instance->pinMask & rend::PinMask(light), rend::PinMask(light));
    EXPECT_TRUE(instance->changed);
    // Snapshot for the unknown pin name below, which must alter neither word nor mask nor raise
    // the changed flag.
    const uint32_t word = instance->pinWord, mask = instance->pinMask;
    instance->changed = false;
    ExecuteCommandLine("setPin Bogus");
    EXPECT_EQ(instance->pinWord, word);
    EXPECT_EQ(instance->pinMask, mask);
    EXPECT_FALSE(instance->changed);
}

TEST_F(PreviewCommandsTest, MaterialParametersReachThePreviewsRenderEntity)
{
    OnMaterialParamChanged(&cvars::mp_materialParam1, 0);
    cvars::mp_materialParam1.SetFloat(0.25f);
    // The handler is called by hand after the variable is set. The last recorded call is the one
    // checked, as earlier calls may have been recorded too.
    ASSERT_TRUE(OnMaterialParamChanged(&cvars::mp_materialParam1, 0));
    ASSERT_FALSE(g_materialCalls.empty());
    EXPECT_EQ(g_materialCalls.back().slot, 1);
    EXPECT_FLOAT_EQ(g_materialCalls.back().value, 0.25f);
    // The variable is shared by the whole process, so the value must not carry over to other
    // tests.
    cvars::mp_materialParam1.SetFloat(0.0f);
}

TEST_F(PreviewCommandsTest, PhysicsStacksAreBuiltInRowsOrNotAtAll)
{
    ExecuteCommandLine("physics_stack box 3");
    std::vector<Vec3> positions;
    const EntityList& entities = m_container->Entities();
    // Positions are gathered in container order, so the comparison below also fixes the spawn
    // order: bottom row first, and by rising x within a row.
    for (int i = 0; i < entities.Count(); ++i)
        if (entities.At(i)->GetDef() && entities.At(i)->GetDef()->name == "box")
            positions.push_back(entities.At(i)->GetPos());
    // A size of 3 gives rows of 3, 2 and 1 boxes, six in all. A row of n starts at x = -n/2, so
    // the rows start at -1.5, -1 and -0.5, and each row lies one unit above the last, from y =
    // 0.5.
    const std::vector<Vec3> want = {{-1.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}, {0.5f, 0.5f, 0},
                                    {-1.0f, 1.5f, 0}, {0.0f, 1.5f, 0},  {-0.5f, 2.5f, 0}};
    ASSERT_EQ(positions.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i)
        EXPECT_TRUE(Near(positions[i], want[i])) << i;

    LogCapture log;
    ExecuteCommandLine("physics_stack crate 3");
    EXPECT_EQ(log.Count(LogLevel::ERROR, "physics_stack: invalid entity def 'crate'!"), 1);
    ExecuteCommandLine("physics_stack nomodel 3");
    EXPECT_EQ(log.Count(LogLevel::ERROR, "physics_stack: invalid model for entity def 'nomodel'!"), 1);
    // 2485 more would not fit, nor a stack whose count passes 32 bits: one
    // refusal each, none spawned.
    ExecuteCommandLine("physics_stack box 70");
    // 100000 rows need 100000 * 100001 / 2 = 5000050000 boxes, above the 32-bit limit of
    // 4294967295. A wrapped count could look small enough to spawn.
    ExecuteCommandLine("physics_stack box 100000");
    ExecuteCommandLine("physics_stack box 0");
    ExecuteCommandLine("physics_stack box");
    // The six boxes of the first stack are still the whole count, so none of the later commands
    // spawned even part of a stack.
    EXPECT_EQ(Count("box"), 6);
    EXPECT_EQ(log.Count(LogLevel::ERROR, "does not fit"), 2);
    EXPECT_EQ(log.Count(LogLevel::CONSOLE, "physics_stack <entity_def_name> [stack size]"), 1);
}

TEST_F(PreviewCommandsTest, TheFixedVehicleViewIsTakenInThePlayersFrame)
{
    BaseEntity* player = m_container->SpawnEntityByDefName("box", "player");
    ASSERT_NE(player, nullptr);
    player->SetPosition(Vec3{10, 0, 0});
    GameLogic* logic = CreateGameLogic();
    ASSERT_NE(logic, nullptr);
    // The slot refers to the player by entity id, so the entity has to be spawned under that name
    // first.
    logic->playerSlots[0].entity = m_container->GetIdByName("player");
    // The variables the command sets come back afterwards.
    CVar* touched[] = {&cvars::cam_fovInit,       &cvars::cam_vehFixedPos,   &cvars::cam_vehFovInit,
                       &cvars::cam_vehAimOffsetX, &cvars::cam_vehAimOffsetY, &cvars::cam_vehAimOffsetZ,
                       &cvars::cam_vehPosOffsetX, &cvars::cam_vehPosOffsetY, &cvars::cam_vehPosOffsetZ};
    std::vector<std::string> before;
    for (CVar* v : touched)
        before.push_back(v->GetString());
    GameApp game(nullptr, nullptr);
    game.cameras = std::make_unique<Cameras>();
    game.cameras->Init();
    // The global pointer now refers to a local object, so it is cleared before this scope ends.
    SetGameApp(&game);
    rend::Camera* camera = game.cameras->ActiveCamera();
    ASSERT_NE(camera, nullptr);
    // The player stands at (10, 0, 0) with no rotation set, so the offsets are plain differences:
    // position (0, 2, 8) and target (0, 2, -0.4).
    camera->position = {10, 2, 8};
    camera->target = {10, 2, -0.4f};
    cvars::cam_fovInit.SetFloat(65.0f);
    cvars::cam_vehFixedPos.SetInt(0);
    // Only in camera mode 1.
    cvars::cam_mode.SetInt(0);
    ExecuteCommandLine("cam_vehSaveFixedPosition");
    EXPECT_EQ(cvars::cam_vehFixedPos.GetInt(), 0);
    cvars::cam_mode.SetInt(1);
    ExecuteCommandLine("cam_vehSaveFixedPosition");
    EXPECT_EQ(cvars::cam_vehFixedPos.GetInt(), 1);
    // Saving also moves the camera on from mode 1 to mode 2.
    EXPECT_EQ(cvars::cam_mode.GetInt(), 2);
    EXPECT_FLOAT_EQ(cvars::cam_vehFovInit.GetFloat(), cvars::cam_fovInit.GetFloat());
    EXPECT_FLOAT_EQ(cvars::cam_vehFovInit.GetFloat(), 65.0f);
    EXPECT_TRUE(Near(Vec3{cvars::cam_vehAimOffsetX.GetFloat(), cvars::cam_vehAimOffsetY.GetFloat(),
                          cvars::cam_vehAimOffsetZ.GetFloat()},
                     Vec3{0, 2, -0.4f}));
    EXPECT_TRUE(Near(Vec3{cvars::cam_vehPosOffsetX.GetFloat(), cvars::cam_vehPosOffsetY.GetFloat(),
                          cvars::cam_vehPosOffsetZ.GetFloat()},
                     Vec3{0, 2, 8}));
    // The lobby's ready flag of the local player.
    ExecuteCommandLine("cl_ready");
    EXPECT_TRUE(logic->IsPlayerReady(logic->localSlot));
    // Without an argument the command sets the flag; 0 takes it back.
    ExecuteCommandLine("cl_ready 0");
    EXPECT_FALSE(logic->IsPlayerReady(logic->localSlot));
    SetGameApp(nullptr);
    game.cameras->Shutdown();
    // The mode is not among the saved variables, so it is reset separately.
    cvars::cam_mode.SetInt(0);
    for (size_t i = 0; i < before.size(); ++i)
        touched[i]->SetString(before[i].c_str());
    DestroyGameLogic();
}

TEST_F(PreviewCommandsTest, AWarpWithoutAHitMarksThePreview)
{
    SetCursorPick(NoHit);
    ExecuteCommandLine("add_warp 2 7");
    ExecuteCommandLine("add_warp");
    // 1e39 is beyond the largest float, about 3.4e38. The command is refused, so three commands
    // leave two decals.
    ExecuteCommandLine("add_warp 1e39 1");
    SetCursorPick(nullptr);
    ASSERT_EQ(g_decalCalls.size(), 2u);
    EXPECT_EQ(g_decalCalls[0].point, (Vec3{0, 0, 0}));
    EXPECT_EQ(g_decalCalls[0].radius, 2.0f);
    EXPECT_FLOAT_EQ(g_decalCalls[0].strength, 0.1f);
    EXPECT_EQ(g_decalCalls[0].bone, 0);
    // The 7 typed arrives as kind 2, whereas a command without arguments gives radius 1 and kind
    // 0.
    EXPECT_EQ(g_decalCalls[0].kind, 2);
    EXPECT_EQ(g_decalCalls[1].radius, 1.0f);
    EXPECT_EQ(g_decalCalls[1].kind, 0);
}

// A thrown body starts at the camera and faces where it looks.
TEST_F(PreviewCommandsTest, APhysicsCubeStartsAtTheCameraFacingItsView)
{
    GameApp game(nullptr, nullptr);
    game.cameras = std::make_unique<Cameras>();
    game.cameras->Init();
    SetGameApp(&game);
    rend::Camera* camera = game.cameras->ActiveCamera();
    ASSERT_NE(camera, nullptr);
    camera->position = {1, 2, 3};
    // The view runs from (1, 2, 3) to (1, 2, 13), a difference of (0, 0, 10), which gives the unit
    // direction (0, 0, 1).
    camera->target = {1, 2, 13};
    LogCapture log;
    ExecuteCommandLine("physics_cube box 10");
    ExecuteCommandLine("physics_cube crate 10");
    ExecuteCommandLine("physics_cube");
    ExecuteCommandLine("physics_cube box 1e39");
    // Cleared before the assertions, since a failing ASSERT returns at once and would leave the
    // global pointing at a destroyed local.
    SetGameApp(nullptr);
    game.cameras->Shutdown();
    ASSERT_EQ(Count("box"), 1);
    const EntityList& entities = m_container->Entities();
    for (int i = 0; i < entities.Count(); ++i)
        if (entities.At(i)->GetDef() && entities.At(i)->GetDef()->name == "box") {
            EXPECT_TRUE(Near(entities.At(i)->GetPos(), Vec3{1, 2, 3}));
            EXPECT_TRUE(Near(entities.At(i)->GetDirection(), Vec3{0, 0, 1}));
        }
    EXPECT_EQ(log.Count(LogLevel::ERROR, "physics_cube: failed to spawn entity 'crate'!"), 1);
    // One usage line is for the missing name and one for the impulse too large for a float; the
    // unknown definition gets its own error instead.
    EXPECT_EQ(log.Count(LogLevel::CONSOLE, "physics_cube <entity_def_name> [impulse]"), 2);
}

// The post effects are started again after the render job is done, and the
// level's look is pushed again into what they read.
TEST_F(PreviewCommandsTest, ReloadedPostEffectsTakeTheLevelsLookAgain)
{
    auto* env = static_cast<EnvironmentSettings*>(m_container->SpawnEntityByDefName("env", "map_env_settings"));
    ASSERT_NE(env, nullptr);
    // The entity's value and the variable's differ, so the 3 found at the end can only have been
    // pushed by the reload.
    env->m_fogPower = 3.0f;
    cvars::g_fogPower.SetFloat(1.0f);
    struct Syncs : BusListener {
        int count = 0;
        void OnMessage(const BusMessage&) override { ++count; }
    } syncs;
    if (!GetMessageBus())
        CreateMessageBus();
    const int slot = GetMessageBus()->AddListener(&syncs);
    GetMessageBus()->EnableListener(slot, true);
    // The listener counts every message it is given, so it subscribes to this one alone.
    GetMessageBus()->Subscribe(slot, 125);
    LogCapture log;
    ExecuteCommandLine("r_reloadPostEffects");
    // The bus holds a pointer to a local listener, so it is removed before the scope ends.
    GetMessageBus()->RemoveListener(slot);
    EXPECT_EQ(syncs.count, 1);
    // This folder has no post-effect script: the new start says so.
    EXPECT_EQ(log.Count(LogLevel::ERROR, "Can't load post effects script file"), 1);
    EXPECT_FALSE(rend::PostEffects::IsInitialised());
    // The look is pushed even though the effects failed to start.
    EXPECT_FLOAT_EQ(cvars::g_fogPower.GetFloat(), 3.0f);
    cvars::g_fogPower.SetFloat(1.0f);
}

}  // namespace
}  // namespace vk2::ai::test
