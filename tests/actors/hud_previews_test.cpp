// The interface's player and vehicle previews: spawning from the player,
// the fitted projection, the recorded draw, drag and zoom, the vehicle's
// replacement and the bad numbers scripts may pass.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "actors/hud_previews.h"
#include "app/clock/game_clock.h"
#include "core/console/cvar_table.h"
#include "entity/entity_render.h"
#include "entity/hud_vehicle.h"
#include "player_fixture.h"
#include "render/commands/render_commands.h"
#include "support/log_capture.h"
#include "world/drawing/scene_lights.h"

namespace vk2::ai::test {
namespace {

// A vehicle of the "Vehicle" record that counts what the preview asks.
class PreviewVehicle : public AnimatedEntity, public HudVehicle {
public:
    // The instance takes on the "Vehicle" class record, so that record has to be filled before one
    // is spawned; SetUp does this.
    PreviewVehicle() { SetClassInfo(FindClassInfo("Vehicle")); }
    // Each call is recorded, even one that is refused. Only slots 0 to 2 are accepted.
    bool EquipUpgrade(int slot, int grade) override {
        equipped.push_back({slot, grade});
        return slot >= 0 && slot <= 2;
    }
    void DrawParts() override { ++partsDrawn; }
    std::vector<std::pair<int, int>> equipped;
    int partsDrawn = 0;
};

// What the preview hands the render instances, with the draws marked in the
// command list (a Nop whose first word names the entity's render instance).
struct HookLog {
    // One entry for each setLights call, so its size tells how many models were lit and each value
    // how many lights that model got.
    std::vector<int> lightCounts;
    int irradiance = 0;
    std::vector<std::pair<int, uint32_t>> framePins;
    std::vector<void*> draws;
    // Only the first 8 of the 28 floats are kept, that is two vectors of four.
    float irradianceFirst[8] = {};
};
// The hooks are lambdas without captures and reach the running test's log through this pointer. It
// is set only between SetUp and TearDown.
HookLog* g_log = nullptr;
// The hooks that were in place before the test, kept both to forward calls to and to restore
// afterwards.
EntityRenderHooks g_real;

class PreviewTest : public PlayerTest {
protected:
    void SetUp() override {
        PlayerTest::SetUp();
        // The record must exist before the "Car" def spawns its class.
        FillEntityClassRecord("Vehicle", sizeof(PreviewVehicle), &CreateClassInstance<PreviewVehicle>, nullptr);
        // Starting from no lights means that the 2 counted later belong to the preview.
        rend::Scene::ResetLights();
        g_log = &m_log;
        g_real = GetEntityRenderHooks();
        // Starting from a copy leaves the hooks not replaced below as they were.
        EntityRenderHooks hooks = g_real;
        // setLights is passed on to the real hook after it is logged. The other three replacements
        // only record.
        hooks.setLights = [](void* re, int count, const uint8_t* indices) {
            g_log->lightCounts.push_back(count);
            if (g_real.setLights) g_real.setLights(re, count, indices);
        };
        hooks.blendIrradiance = [](void*, const float c[28]) {
            ++g_log->irradiance;
            std::memcpy(g_log->irradianceFirst, c, sizeof g_log->irradianceFirst);
        };
        hooks.setFramePin = [](void*, int pin, uint32_t value) { g_log->framePins.push_back({pin, value}); };
        hooks.recordDraw = [](void* re, const Matrix44*) {
            g_log->draws.push_back(re);
            // The Nop stands in for the real draw commands, so a draw's place among the pushes and
            // pops can be checked.
            rend::AppendRenderCommand(rend::kOpNop, rend::CommandWord(re));
        };
        SetEntityRenderHooks(hooks);
        rend::InitRenderCommandLists();
        // The real size is saved first, because the cvars are global and TearDown has to put it
        // back.
        m_width = cvars::r_width.GetInt();
        m_height = cvars::r_height.GetInt();
        cvars::r_width.SetInt(800);
        cvars::r_height.SetInt(600);
        GameClock::realDelta = 0.02f;
        // Entries 1 and 4 are the lowest and highest y of the model's bounds. Without a height the
        // fit refuses the model and Draw would record nothing.
        Models()["human"]->model.bounds[1] = 0.0f;
        Models()["human"]->model.bounds[4] = 1.8f;
        ASSERT_TRUE(PlayerDefs(R"(
            Preview = { class = 'PlayerInHud' },
            VehiclePreview = { class = 'VehicleInHud' },
            StaticEntity = { class = 'BaseEntity' },
            Car = { class = 'Vehicle' },
            Gun = { class = 'BaseEntity', model = 'gun' },
        )"));
        MakeModel({{-1, {}, {}}}, "gun");
    }
    void TearDown() override {
        // The entities go first, while the hooks, the log and the command lists they may use are
        // still in place.
        m_container->Clear();
        SetEntityRenderHooks(g_real);
        g_log = nullptr;
        cvars::r_width.SetInt(m_width);
        cvars::r_height.SetInt(m_height);
        GameClock::realDelta = 0.0f;
        // Empties the record again, so that later tests can't create a PreviewVehicle through it.
        FillEntityClassRecord("Vehicle", 0, nullptr, nullptr);
        rend::ShutdownRenderCommandLists();
        rend::Scene::ResetLights();
        PlayerTest::TearDown();
    }

    // The recorded opcodes since the last call.
    std::vector<uint32_t> Opcodes() {
        std::vector<uint32_t> out;
        for (uint32_t i = 0; i < rend::RecordingCommandCount(); ++i) out.push_back(rend::RecordingCommands()[i].opcode);
        // Reading also restarts the list. Anything needed from the recorded commands, such as a
        // pushed matrix, has to be fetched before this call.
        rend::InitRenderCommandLists();
        return out;
    }
    // The 4 x 4 matrix of the first push of that opcode.
    static Matrix44 Pushed(uint32_t opcode) {
        Matrix44 m;
        for (uint32_t i = 0; i < rend::RecordingCommandCount(); ++i) {
            const rend::RenderCommand& c = rend::RecordingCommands()[i];
            if (c.opcode != opcode) continue;
            // The command's a field is the index of the first of four consecutive float vectors.
            // Each is one row of 16 bytes.
            for (int r = 0; r < 4; ++r) std::memcpy(m.m[r], rend::RecordingFloat4(uint32_t(c.a) + r)->v, 16);
            break;
        }
        return m;
    }
    // The preview takes its copy of the player while it spawns, so the player has to exist before
    // this is called.
    PlayerInHud* Preview() { return PlayerInHud::Cast(m_container->SpawnEntityByDefName("Preview", nullptr)); }
    // A player holding a gun (as its ranged weapon, current index 1) on bone 2.
    PlayerCharacter* ArmedPlayer() {
        PlayerCharacter* p = SpawnPlayer();
        BaseEntity* gun = m_container->SpawnEntityByDefName("Gun", "gun");
        // If either spawn failed, the player is returned without a gun, or as null, and the
        // calling test's assertion reports it.
        if (!p || !gun) return p;
        // Bone 2 is neither the root nor a default, so finding the copy there shows that the bone
        // was taken over from this binding.
        BaseEntity::BindToBone(2, gun, p);
        p->m_rangedWeapon = gun->GetHandle();
        p->m_curWeaponIdx = 1;
        return p;
    }

    HookLog m_log;
    int m_width = 0, m_height = 0;
};

TEST(PreviewProjection, HoldsTheFixedPerspectiveTerms) {
    // 0.1308997 radians is 7.5 degrees, half of a 15 degree view angle, which makes t about 7.596.
    const float t = 1.0f / std::tan(0.1308997f);
    struct Case {
        float w, h;
    };
    for (const Case c : {Case{800, 600}, Case{1920, 1080}, Case{600, 800}}) {
        const Matrix44 p = PreviewProjection(c.w, c.h);
        // Only the horizontal term depends on the aspect. At 800 x 600 it is 7.596 / 1.333 =
        // 5.697, and at 600 x 800 it is 7.596 / 0.75 = 10.128.
        EXPECT_NEAR(p.m[0][0], t / (c.w / c.h), 1e-4f);
        EXPECT_NEAR(p.m[1][1], t, 1e-4f);
        // These depth terms belong to a near plane at 0.1 and a far plane at 100: 100 / 99.9 =
        // 1.001001, and 0.1 times that is 0.1001001.
        EXPECT_FLOAT_EQ(p.m[2][2], 1.001001f);
        EXPECT_FLOAT_EQ(p.m[2][3], 1.0f);
        EXPECT_FLOAT_EQ(p.m[3][2], -0.1001001f);
        EXPECT_EQ(p.m[3][3], 0.0f);
        EXPECT_EQ(p.m[0][1] + p.m[1][0] + p.m[2][0] + p.m[3][0], 0.0f);
    }
}

TEST(PreviewFit, FillsTheRectangleAndRefusesWhatHasNoHeightOrIsNotFinite) {
    PreviewFrame f;
    const Vec3 p{0, 1000, 0};
    ASSERT_TRUE(FitPreview(p, {-0.5f, 0, -0.5f}, {0.5f, 1.8f, 0.5f}, 400, 100, 500, 0.5f, 1.0f, 800, 600, &f));
    // The box's corners come out on screen top above bottom; the scale maps
    // their rows onto the rectangle's 400 rows.
    EXPECT_LT(f.rowA, f.rowB);
    // The rectangle runs from row 100 to row 500, so the scaled height of the box has to be 400.
    EXPECT_NEAR(f.scale * (f.rowB - f.rowA), 400.0f, 1e-2f);
    const float nan = std::nanf("");
    struct Bad {
        Vec3 min, max;
        float top, bottom, height;
    };
    for (const Bad& b : {Bad{{-1, 0, -1}, {1, 0, 1}, 100, 500, 0.5f},     // flat: one row
                         Bad{{-1, 0, -1}, {1, 2, 1}, nan, 500, 0.5f},     // a script's NaN
                         Bad{{-1, 0, -1}, {1, 2, 1}, 100, 500, nan},
                         Bad{{-1, 0, -5}, {1, 2, -5}, 100, 500, 0.0f},      // corners in the eye's plane
                         Bad{{-1, nan, -1}, {1, 2, 1}, 100, 500, 0.5f}}) {
        PreviewFrame g;
        // A comparison with NaN is false, so a NaN can slip through a plain range test. The fit
        // has to turn it away and return false.
        EXPECT_FALSE(FitPreview(p, b.min, b.max, 400, b.top, b.bottom, b.height, 1.0f, 800, 600, &g));
    }
}

TEST_F(PreviewTest, WithoutAPlayerLogsAndDrawsNothing) {
    LogCapture log;
    PlayerInHud* preview = Preview();
    ASSERT_NE(preview, nullptr);
    EXPECT_TRUE(log.Has(LogLevel::ERROR, "Spawn PlayerInHud w/o alive actual player"));
    // The entity itself still spawns, but without a model to render, so Draw must cope with that.
    EXPECT_EQ(preview->GetRenderInstance(), nullptr);
    // Drops whatever was recorded so far, so the check below sees only what Draw adds.
    Opcodes();
    preview->Draw(400, 100, 500, 0.5f);
    EXPECT_TRUE(Opcodes().empty());
    EXPECT_TRUE(m_log.draws.empty());
}

TEST_F(PreviewTest, CopiesThePlayerAndItsWeaponAndRecordsTheDrawInOrder) {
    PlayerCharacter* player = ArmedPlayer();
    ASSERT_NE(player, nullptr);
    PlayerInHud* preview = Preview();
    ASSERT_NE(preview, nullptr);
    ASSERT_NE(preview->GetRenderInstance(), nullptr);
    EXPECT_EQ(preview->GetModel(), player->GetModel());
    // The preview stands in the same world as the player. It is therefore hidden, casts no shadow
    // and is parked at y 1000, and only its own Draw shows it.
    EXPECT_TRUE(preview->HasFlag(EntityFlags::kHidden));
    EXPECT_FALSE(preview->HasFlag(EntityFlags::kCastShadows));
    EXPECT_TRUE(NearVec(preview->GetPos(), {0, 1000, 0}));
    BaseEntity* copy = preview->WeaponCopy();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetModel(), player->RangedWeapon()->GetModel());
    EXPECT_EQ(copy->GetParent(), preview);
    EXPECT_EQ(copy->GetBoneIndex(), 2);
    EXPECT_FALSE(copy->HasFlag(EntityFlags::kUpdating));
    // Both lights on both models, and the irradiance's first vectors.
    EXPECT_EQ(rend::Scene::CountLights(), 2u);
    // Two calls with two lights each: one for the body and one for the weapon copy.
    EXPECT_EQ(m_log.lightCounts, (std::vector<int>{2, 2}));
    EXPECT_EQ(m_log.irradiance, 2);
    // Indices 1 and 3 lie in the first vector and index 5 is the second component of the next one.
    EXPECT_FLOAT_EQ(m_log.irradianceFirst[1], 0.2f);
    EXPECT_FLOAT_EQ(m_log.irradianceFirst[3], 0.1f);
    EXPECT_FLOAT_EQ(m_log.irradianceFirst[5], 0.2f);

    Opcodes();
    preview->Draw(400, 100, 500, 0.5f);
    using namespace rend;
    // Has to come before Opcodes, which restarts the list and would leave no matrix to read.
    const Matrix44 proj = Pushed(kOpPushProjMatrix);
    // The two Nops are the body and the weapon, drawn within one pushed state. Each push has its
    // pop, so the preview leaves nothing behind on the stacks.
    EXPECT_EQ(Opcodes(), (std::vector<uint32_t>{kOpClear, kOpPushProjMatrix, kOpPushViewMatrix, kOpPushState, kOpNop,
                                                kOpNop, kOpPopState, kOpPopProjMatrix, kOpPopViewMatrix}));
    EXPECT_EQ(m_log.draws.size(), 2u);
    // The frame pin is set once for the whole draw, not once for each model.
    EXPECT_EQ(m_log.framePins, (std::vector<std::pair<int, uint32_t>>{{3, 0u}}));
    // Fitted: the projection's terms scaled, the column offset 0 at the
    // screen's centre.
    EXPECT_NEAR(proj.m[3][0], 0.0f, 1e-5f);
    EXPECT_FLOAT_EQ(proj.m[2][3], 1.0f);
}

TEST_F(PreviewTest, ZoomGrowsWhileHeldAndDragTurnsTheModel) {
    ASSERT_NE(ArmedPlayer(), nullptr);
    PlayerInHud* preview = Preview();
    ASSERT_NE(preview, nullptr);
    // Zoom follows real time, advanced by each Draw: ten draws of 0.05 s make half a second of
    // holding the button.
    GameClock::realDelta = 0.05f;
    preview->MouseDown();
    for (int i = 0; i < 10; ++i) preview->Draw(400, 100, 500, 0.5f);
    EXPECT_FLOAT_EQ(preview->Control().zoom, 1.35f);
    preview->MouseMove(100, 30);
    // A move of 100 across turns the model by -1 radian, or -0.01 for each unit. The 30 down has
    // no effect on the angle.
    EXPECT_FLOAT_EQ(preview->Control().angle, -1.0f);
    preview->MouseMove(std::nanf(""), 0);  // ignored
    EXPECT_FLOAT_EQ(preview->Control().angle, -1.0f);
    preview->MouseUp();
    preview->MouseMove(50, 0);  // not dragging: no turn
    EXPECT_FLOAT_EQ(preview->Control().angle, -1.0f);
    preview->Draw(400, 100, 500, 0.5f);
    // Read after a Draw that had the angle at -1. It is a turn about the y axis: the diagonal term
    // is about 0.540, m[0][2] about 0.841 and m[2][0] about -0.841.
    const Matrix44& m = preview->GetWorldTransform();
    EXPECT_NEAR(m.m[0][0], std::cos(-1.0f), 1e-5f);
    EXPECT_NEAR(m.m[0][2], -std::sin(-1.0f), 1e-5f);
    EXPECT_NEAR(m.m[2][0], std::sin(-1.0f), 1e-5f);
    for (int i = 0; i < 10; ++i) preview->Draw(400, 100, 500, 0.5f);
    // Eleven draws since the release, 0.55 s, bring the zoom back to exactly 1, and it goes no
    // lower.
    EXPECT_FLOAT_EQ(preview->Control().zoom, 1.0f);
    // A NaN rectangle draws nothing.
    Opcodes();
    preview->Draw(400, std::nanf(""), 500, 0.5f);
    EXPECT_TRUE(Opcodes().empty());
}

TEST_F(PreviewTest, AnimatesOnRealTimeWhileTheGameIsPausedAndTakesItsCopyAlong) {
    // The preview shares the "human" model, so it gets an animation to play before anything is
    // spawned from it.
    Models()["human"]->Add({"idle_long", 1, 10.0f});
    ASSERT_NE(ArmedPlayer(), nullptr);
    PlayerInHud* preview = Preview();
    ASSERT_NE(preview, nullptr);
    // A game delta of 0 is the pause. Only the real delta still advances, so any progress below
    // must come from it.
    GameClock::delta = 0.0f;
    GameClock::realDelta = 0.1f;
    const float before = preview->GetLocalTime();
    preview->Think();
    EXPECT_GT(preview->GetLocalTime(), before);
    // Think must leave the game's delta at 0, or the rest of the paused game would start to move.
    EXPECT_EQ(GameClock::delta, 0.0f);
    BaseEntity* copy = preview->WeaponCopy();
    ASSERT_NE(copy, nullptr);
    preview->Remove();
    // The copy is marked removed together with its preview, before any deletion pass has run.
    EXPECT_TRUE(copy->IsRemoved());
    // The lights go with the preview.
    m_container->DeleteRemovedEntities();
    m_container->DeleteRemovedEntities();
    EXPECT_EQ(rend::Scene::CountLights(), 0u);
}

TEST_F(PreviewTest, VehicleIsReplacedOnlyByAVehicleAndAnnouncedFirst) {
    auto* preview = VehicleInHud::Cast(m_container->SpawnEntityByDefName("VehiclePreview", nullptr));
    ASSERT_NE(preview, nullptr);
    // There is no vehicle yet, so even slot 0, which PreviewVehicle would accept, is refused.
    EXPECT_FALSE(preview->EquipUpgrade(0, 1));
    struct Probe : BusListener {
        EntityContainer* c = nullptr;
        std::vector<int> entitiesAtMessage;
        void OnMessage(const BusMessage& m) override {
            // Takes the entity count at the moment of the message, which shows whether the new
            // vehicle existed by then.
            if (m.id == 125) entitiesAtMessage.push_back(c->GetNumEntities());
        }
    } probe;
    probe.c = m_container;
    const int slot = m_bus->AddListener(&probe);
    m_bus->Subscribe(slot, 125);
    const int before = m_container->GetNumEntities();
    ASSERT_TRUE(preview->SetVehicle("Car"));
    ASSERT_FALSE(probe.entitiesAtMessage.empty());
    // The count is still the old one, so the message goes out before the vehicle is spawned and a
    // listener can't expect to find it yet.
    EXPECT_EQ(probe.entitiesAtMessage.front(), before);
    BaseEntity* first = preview->Vehicle();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(m_container->GetEntityByName("hudVehicle"), first);
    EXPECT_TRUE(NearVec(first->GetPos(), {0, 1000, 0}));
    EXPECT_TRUE(first->HasFlag(EntityFlags::kHidden));

    LogCapture log;
    // This def exists and can be spawned, but its class is no vehicle. The refusal must leave the
    // current vehicle in place, as the next checks confirm.
    EXPECT_FALSE(preview->SetVehicle("StaticEntity"));
    EXPECT_TRUE(log.Has(LogLevel::ERROR, "Can't create player vehicle: invalid def StaticEntity"));
    EXPECT_EQ(preview->Vehicle(), first);
    EXPECT_FALSE(first->IsRemoved());

    ASSERT_TRUE(preview->SetVehicle("Car"));
    // The old vehicle is only marked here. It still occupies its memory, so the new one can't have
    // the same address and the pointer comparison below is meaningful.
    EXPECT_TRUE(first->IsRemoved());
    auto* second = static_cast<PreviewVehicle*>(preview->Vehicle());
    ASSERT_NE(second, first);
    EXPECT_TRUE(preview->EquipUpgrade(2, 5));
    // Slot and grade arrive unchanged, and only once: the call made before there was a vehicle
    // left no trace.
    EXPECT_EQ(second->equipped, (std::vector<std::pair<int, int>>{{2, 5}}));
    // The probe is a local of this test, so it has to leave the bus before it goes out of scope.
    m_bus->RemoveListener(slot);

    // A vehicle without a model draws nothing; with one it draws, then its parts.
    Opcodes();
    preview->Draw(100, 300, 100, 500, 0.3f);
    EXPECT_TRUE(Opcodes().empty());
    // The bounds need a height here as well, or the fit would refuse the car and nothing would be
    // drawn.
    MakeModel({{-1, {}, {}}}, "car").model.bounds[4] = 1.0f;
    second->SetModelByName(nullptr, "car");
    preview->Draw(100, 300, 100, 500, 0.3f);
    using namespace rend;
    // Unlike the player preview, the vehicle has a second state pushed around its single draw. The
    // parts add no command, because DrawParts here only counts.
    EXPECT_EQ(Opcodes(), (std::vector<uint32_t>{kOpClear, kOpPushProjMatrix, kOpPushViewMatrix, kOpPushState,
                                                kOpPushState, kOpNop, kOpPopState, kOpPopState, kOpPopProjMatrix,
                                                kOpPopViewMatrix}));
    // One call for two draws: the earlier Draw without a model didn't reach the parts.
    EXPECT_EQ(second->partsDrawn, 1);
    preview->Remove();
    // The vehicle is a separate entity in the container, so the preview has to take it along when
    // it is removed.
    EXPECT_TRUE(second->IsRemoved());
}

}  // namespace
}  // namespace vk2::ai::test
