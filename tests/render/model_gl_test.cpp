// A skinned model posed by an animation, drawn through its render entity
// and the render queue on OpenGL (Mesa's software renderer) with the
// bundled default material, whose program transforms each vertex by the
// first bone of its mesh's palette.
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "core/files/file_server.h"
#include "platform/window/window.h"
#include "render/commands/debug_draw.h"
#include "render/commands/render_commands.h"
#include "render/gl_fixture.h"
#include "render/material/material_manager.h"
#include "render/model/model_manager.h"
#include "render/model/model_writer.h"
#include "render/model/render_entity.h"
#include "render/model/render_scene.h"
#include "render/model/sequence.h"
#include "render/queue/global_shader_params.h"
#include "render/queue/render_queue.h"
#include "render/render_fixture.h"

namespace vk2::rend::test {
namespace {

// Width and height of the window and of the readback. The pixels probed further down, 64 and 96,
// are the middle and three quarters of it and must change along with it.
constexpr unsigned kSize = 128;

// The least the render entity needs from a scene: one slot seen by one view, without lights or a
// record of draws.
class OneViewScene : public RenderScene {
public:
    OneViewScene() {
        slot.viewMask = 1;
        // A squared distance: 1e6 stands for 1000 units, far beyond the box some five units from
        // the eye.
        slot.maxViewDistanceSq = 1e6f;
    }
    // Points into the scene object itself, so the scene has to live as long as it is set as the
    // render scene.
    const SceneRenderSlot* RenderSlot(int s) override { return s == 0 ? &slot : nullptr; }
    Vec3 ViewEye(int, int) override { return {0, 0, -5}; }
    const SceneLightRecord* Light(int) override { return nullptr; }
    LightBlock* TakeLightBlock() override { return nullptr; }
    void ReturnLightBlock(LightBlock*) override {}
    void AppendDraw(const SceneDrawRecord&) override {}
    SceneRenderSlot slot;
};

// Runs the real window, material manager and render queue, where ModelTest has a recording device
// and counted materials. Two folders are mounted: the bundled data for the default material, and a
// scratch folder for the model.
class ModelGlTest : public ::testing::Test {
protected:
    void SetUp() override {
        StartEngineServices();
        namespace fs = std::filesystem;
        m_dir = fs::temp_directory_path() / ("vk2_modelgl_" + std::to_string(::getpid()));
        fs::remove_all(m_dir);
        fs::create_directories(m_dir / "models" / "gl");
        std::ofstream(m_dir / "list.txt") << fs::canonical(VK2_FIXTURES_DIR "/../../data").string() << "\n"
                                          << m_dir.string() << "\n";
        // Must come before the file server starts. Nothing here enters the files one by one, as
        // ModelTest::Write does, so the server has to find them when it mounts the folder.
        WriteFiles();
        ASSERT_TRUE(FileServer::Init((m_dir / "list.txt").c_str()));
        // A fatal failure in a helper returns from that helper alone. The wrapper ends SetUp as
        // well, so nothing further runs without a window.
        ASSERT_NO_FATAL_FAILURE(m_gl.Open("model test", kSize));
        ASSERT_GE(InitMaterialManager(), 3);
        StartRenderer();
        ASSERT_TRUE(RenderQueueReady());
        ASSERT_NO_FATAL_FAILURE(m_gl.CreateReadback(kSize));
        ModelManager::Create();
        SetRenderScene(&m_scene);
    }
    void TearDown() override {
        SetRenderScene(nullptr);
        // The entity is a member and would be destroyed after TearDown, when the manager that owns
        // its model is gone. It has to give the model back before the manager is destroyed.
        m_entity.Release();
        ModelManager::Destroy();
        // The callback is global and would stay set for whatever is drawn next in this process.
        SetPassCallback(4, nullptr, nullptr);
        m_gl.Close();
        FileServer::Shutdown();
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }
    // Bones b0 at the origin and b1 on it; a box around (0, 0, 0.5) on b1;
    // an animation that moves b1 by (0.5, 0, 0).
    void WriteFiles() {
        writer::Model m;
        writer::Bone b0, b1;
        b0.name = "b0";
        b1.name = "b1";
        b1.parent = 0;
        m.bones = {b0, b1};
        writer::Mesh mesh = writer::MakeSkinnedBoxMesh({0.2f, 0.2f, 0.2f}, {0, 0, 0.5f}, 1);
        // The palette starts at b1 and holds it alone, which makes b1 the bone that moves the box.
        // Starting at 0 would tie the box to b0, and the animation would have no visible effect.
        mesh.firstPaletteBone = 1;
        mesh.paletteBoneCount = 1;
        m.meshes.push_back(mesh);
        const std::string dir = (m_dir / "models" / "gl").string();
        ASSERT_TRUE(writer::WriteFile(dir + "/box.mdl", writer::BuildModelFile(m)));
        ASSERT_TRUE(writer::WriteFile(dir + "/box.mdf", writer::BuildSkinFile({"defaultmaterial"})));
        writer::Animation a;
        // One key for bone 1 at time 0. DrawFrame samples at 0.5, past that key, and the offset of
        // 0.5 has to hold there too.
        a.tracks = {writer::Track{1, 1, {{0.0f, {0.5f, 0, 0}, {}}}}};
        ASSERT_TRUE(writer::WriteFile(dir + "/shift.anim", writer::BuildAnimationFile(a)));
        ASSERT_TRUE(writer::WriteFile(dir + "/box.model", writer::BuildModelDescription(
                                                               "box", {{"default", "box", {}}}, {{"shift", "shift", "IDLE", 0}})));
    }
    // World matrices of the model's bones for the sequence at t.
    void Pose(const RenderModel& model, const Sequence* sequence, float t, Matrix44* world) {
        PoseBuffer pose;
        pose.Reset();
        BoneSet animated, second;
        if (sequence) sequence->SamplePoseWithLayers(nullptr, t, pose, animated, second);
        for (uint32_t i = 0; i < model.skeleton.BoneCount(); ++i) {
            const ModelBone& b = model.skeleton.bones[i];
            const Quat bind(b.bindRotation[0], b.bindRotation[1], b.bindRotation[2], b.bindRotation[3]);
            // The animation stores differences from the bind pose: its rotation is combined with
            // the bone's bind rotation and its position is added to the bind position.
            Matrix44 local = Matrix44::FromQuat(Quat::Multiply(bind, pose.bones[i].rotation));
            local.SetTranslation(Vec3(b.bindPosition[0], b.bindPosition[1], b.bindPosition[2]) + pose.bones[i].position);
            // Works in a single pass because a parent comes before its children, so its world
            // matrix is already filled in. The bone's own matrix stands on the left, the parent's
            // on the right.
            world[i] = b.parent >= 0 ? Matrix44::Multiply(local, world[b.parent]) : local;
        }
    }
    void Frame() {
        ASSERT_NO_FATAL_FAILURE(RunGlFrame(true));
        EXPECT_EQ(DeviceLastResult(), plat::GPU_OK) << GetDeviceErrorText(DeviceLastResult());
    }
    uint32_t Pixel(uint32_t x, uint32_t y) { return m_gl.Pixel(x, y); }
    void DrawFrame(const Sequence* sequence) {
        Matrix44 world[2];
        Pose(*m_entity.Model(), sequence, 0.5f, world);
        // The scene's targets are cleared when the opacity pass begins, as
        // the world's pass callbacks do.
        SetPassCallback(
            4,
            [](int, int, int, bool begin, int, void*) {
                // The callback is called when the pass begins and again when it ends. Clearing at
                // the end as well would wipe out the box just drawn.
                if (begin) DeviceClear(0xFF000000u, 3);
                return true;
            },
            nullptr);
        m_entity.Draw(world, 0, false);
        // The entity is drawn into the scene's own target, not the window. Without this copy over
        // the full window the readback would not see it.
        DrawTexturedRect2D(SceneTexture(kSceneBackBuffer), Vec2(0, 0), Vec2(kSize, kSize), 0xFFFFFFFFu,
                           kRect2DModeCopy);
        // The queued work is run here, while the local array of matrices still exists.
        Frame();
    }

    std::filesystem::path m_dir;
    test::GlWindowDevice m_gl;
    OneViewScene m_scene;
    RenderEntity m_entity;
    LogCapture m_log;
};

// The lowest byte must be nearly full, with a little room for rounding, and the next one zero. The
// upper two bytes are not looked at.
bool IsBlue(uint32_t p) { return (p & 0xFF) >= 250 && ((p >> 8) & 0xFF) == 0; }

// Draws the same box twice and probes the same two pixels, so each place is seen once covered and
// once empty.
TEST_F(ModelGlTest, AnAnimatedBoneMovesItsMesh) {
    RenderModel* model = GetModelManager()->GetModel("models/gl/box");
    ASSERT_NE(model, nullptr);
    // A pointer that isn't null doesn't prove that the box was loaded, since the bundled default
    // model would be returned in its place.
    ASSERT_FALSE(GetModelManager()->WasDefaultModelUsed()) << ::testing::PrintToString(m_log.Errors());
    ASSERT_EQ(model->sequences.size(), 1u);
    m_entity.SetModel(model, 0);

    DrawFrame(nullptr);  // the bind pose: the box at the centre
    EXPECT_TRUE(IsBlue(Pixel(64, 64))) << std::hex << Pixel(64, 64);
    EXPECT_EQ(Pixel(96, 64), 0u);

    // The view is two units wide, so one unit covers 64 pixels. The shift of 0.5 moves the centre
    // by 32 to pixel 96, and a half size of 0.2 is about 13 pixels, so the two positions don't
    // overlap.
    DrawFrame(model->sequences[0]);  // moved by half the view to the right
    EXPECT_EQ(Pixel(64, 64), 0u);
    EXPECT_TRUE(IsBlue(Pixel(96, 64))) << std::hex << Pixel(96, 64);
}

}  // namespace
}  // namespace vk2::rend::test
