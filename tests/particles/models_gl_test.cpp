// The models visualizer drawn on OpenGL (Mesa's software renderer) with the
// bundled particle material and shaders: a long thin box model placed by
// its particle, sized by scaleX and turned by the effect's rotation.
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <thread>

#include "core/files/async_reads.h"
#include "core/files/file_server.h"
#include "particles/particle_system.h"
#include "particles/particles_storage.h"
#include "particles/system_instance.h"
#include "particles/visualizer.h"
#include "particles_fixture.h"
#include "platform/gpu/gpu_types.h"
#include "render/commands/debug_draw.h"
#include "render/gl_fixture.h"
#include "render/material/material_manager.h"
#include "render/model/model_manager.h"
#include "render/model/model_writer.h"
#include "render/model/render_scene.h"
#include "render/queue/global_shader_params.h"
#include "render/queue/render_queue.h"
#include "render/render_fixture.h"
#include "render/texture/dds.h"
#include "world/scene.h"

namespace vk2::rend::test {
namespace {

// Side of the square window in pixels, also used for the readback and the final full-window copy.
constexpr unsigned kSize = 128;

// Supplies slot 0 with a single view whose eye is at z = -5. The distance limit is squared, so 1e6
// means 1000 units.
class OneViewScene : public RenderScene {
public:
    OneViewScene() {
        slot.viewMask = 1;
        slot.maxViewDistanceSq = 1e6f;
    }
    const SceneRenderSlot* RenderSlot(int s) override { return s == 0 ? &slot : nullptr; }
    Vec3 ViewEye(int, int) override { return {0, 0, -5}; }
    const SceneLightRecord* Light(int) override { return nullptr; }
    LightBlock* TakeLightBlock() override { return nullptr; }
    void ReturnLightBlock(LightBlock*) override {}
    void AppendDraw(const SceneDrawRecord&) override {}
    SceneRenderSlot slot;
};

class ModelsGlTest : public ::testing::Test {
protected:
    // The order matters: the files and list.txt must be on disk before FileServer::Init reads the
    // list, and the window must be open before materials and renderer start on its device. The
    // particle storage comes last.
    void SetUp() override {
        StartEngineServices();
        namespace fs = std::filesystem;
        // The process id keeps test processes that run at the same time out of each other's
        // directory. Whatever an earlier process with the same id left behind is removed first.
        m_dir = fs::temp_directory_path() / ("vk2_particle_models_gl_" + std::to_string(::getpid()));
        fs::remove_all(m_dir);
        fs::create_directories(m_dir / "models" / "gl");
        fs::create_directories(m_dir / "textures" / "gl");
        // Two roots, one per line: the bundled data with the material and its shaders, then the
        // temporary directory with the model and texture written below.
        std::ofstream(m_dir / "list.txt") << fs::canonical(VK2_FIXTURES_DIR "/../../data").string() << "\n"
                                          << m_dir.string() << "\n";
        // A bar along x: half extents 0.5, 0.1, 0.1.
        writer::Model m;
        m.meshes.push_back(writer::MakeBoxMesh({0.5f, 0.1f, 0.1f}));
        const std::string dir = (m_dir / "models" / "gl").string();
        ASSERT_TRUE(writer::WriteFile(dir + "/bar.mdl", writer::BuildModelFile(m)));
        ASSERT_TRUE(writer::WriteFile(dir + "/bar.mdf", writer::BuildSkinFile({"defaultmaterial"})));
        std::vector<uint8_t> white = BuildDdsHeader(plat::FMT_A8R8G8B8, 4, 4, 1, 1, false);
        // Appends 4 x 4 pixels of 4 bytes, all 0xFF. An opaque white texture leaves the particle's
        // own colour to decide what is seen.
        white.resize(white.size() + 4 * 4 * 4, 0xFF);
        ASSERT_TRUE(writer::WriteFile((m_dir / "textures" / "gl" / "white.dds").string(), white));
        ASSERT_TRUE(FileServer::Init((m_dir / "list.txt").c_str()));
        // An ASSERT inside a helper returns from that helper alone. This wrapper makes its failure
        // end SetUp too.
        ASSERT_NO_FATAL_FAILURE(m_gl.Open("particle models test", kSize));
        ASSERT_GE(InitMaterialManager(), 3);
        StartRenderer();
        ASSERT_TRUE(RenderQueueReady());
        ASSERT_NO_FATAL_FAILURE(m_gl.CreateReadback(kSize));
        ModelManager::Create();
        SetRenderScene(&m_scene);
        Scene::ResetItems();
        cvars::g_drawEffects.SetInt(1);
        ParticlesStorage::Create();
    }
    // Goes from user to used: the record before the effect it plays, the effect before the model
    // manager whose model it references, and the window after everything that draws.
    void TearDown() override {
        m_record.Clear();
        m_effect.reset();
        ParticlesStorage::Destroy();
        Scene::ShutdownItems();
        SetRenderScene(nullptr);
        ModelManager::Destroy();
        SetPassCallback(4, nullptr, nullptr);
        m_gl.Close();
        FileServer::Shutdown();
        std::error_code ec;
        // The overload with an error code keeps a failed deletion from throwing out of TearDown.
        std::filesystem::remove_all(m_dir, ec);
    }
    // One particle of the effect at (0, 0, 0.5), red, of the given size.
    void Start(uint16_t scaleX, const Matrix44& world) {
        // The move type full_inherit is what lets the effect's rotation reach the model. The
        // parsed effect becomes owned by m_effect, so Finish must have cleared the record that
        // used the former one.
        m_effect.reset(ParseEffectText(
            "effect { system s { lifetime 10 move_type full_inherit type models { model_name models/gl/bar "
            "material particles/Default { param DiffuseSampler { sampler { texture \"textures/gl/white.dds\" } } } "
            "} } }"));
        ASSERT_NE(m_effect, nullptr);
        // The texture streams in: let its reads finish.
        for (int i = 0; i < 1000; ++i) {
            // Each pass starts pending reads and runs the callbacks of finished ones, until none
            // remain. The bound of 1000 passes keeps a read that never ends from hanging the test.
            StartAsyncLoading(nullptr);
            if (!DispatchAsyncLoadCallbacks()) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        const uint16_t item = Scene::AllocItem(0, false);
        SceneItem* s = Scene::GetItem(item);
        // Marks the item as seen in the current frame, so the effect is not held back as unseen.
        s->frameStamp = GetSceneState().frameCounter;
        s->visibility = 1;
        m_record.Init(reinterpret_cast<const ai::EffectSet*>(m_effect.get()), item, world, 1000.0f);
        ParticleSystemInstance& system = *static_cast<EffectSystems*>(m_record.systems)->SystemAt(0);
        // The particle is written straight into a block, with no emitter and no update, so its
        // position, colour and size stay exactly as set here.
        Particle* p = system.blocks.NextSlot(system.tmpl);
        ASSERT_NE(p, nullptr);
        p->position = {0, 0, 0.5f};
        p->color = 0xFFFF0000u;
        // The value 1024 stands for a scale of 1, so 2048 doubles the bar.
        p->scaleX = scaleX;
    }
    void DrawFrame() {
        // Clears to black when pass 4 begins, so a pixel the bar does not cover reads as 0. The
        // callback captures nothing and stays valid until TearDown removes it.
        SetPassCallback(
            4,
            [](int, int, int, bool begin, int, void*) {
                if (begin) DeviceClear(0xFF000000u, 3);
                return true;
            },
            nullptr);
        // This fixture runs no storage update between frames, so the batches are reset by hand
        // before drawing.
        m_effect->systems[0]->visualizer->ResetBatches();
        m_record.Draw();
        // Brings the scene's image into the window at one texel per pixel, which is where the
        // readback takes its pixels.
        DrawTexturedRect2D(SceneTexture(kSceneBackBuffer), Vec2(0, 0), Vec2(kSize, kSize), 0xFFFFFFFFu,
                           kRect2DModeCopy);
        ASSERT_NO_FATAL_FAILURE(RunGlFrame(true));
        EXPECT_EQ(DeviceLastResult(), plat::GPU_OK) << GetDeviceErrorText(DeviceLastResult());
    }
    // Needed between two Start calls: replacing the effect while the record still refers to it
    // would leave the record with a freed definition. Hence the record goes first.
    void Finish() {
        m_record.Clear();
        m_effect.reset();
    }
    // Wide limits for a pixel in ARGB order: red above 100 of 255, green and blue below 30.
    // Shading may darken the bar without failing the test.
    bool Red(uint32_t x, uint32_t y) {
        const uint32_t p = m_gl.Pixel(x, y);
        return ((p >> 16) & 0xFF) > 100 && ((p >> 8) & 0xFF) < 30 && (p & 0xFF) < 30;
    }
    uint32_t Pixel(uint32_t x, uint32_t y) { return m_gl.Pixel(x, y); }

    std::filesystem::path m_dir;
    test::GlWindowDevice m_gl;
    OneViewScene m_scene;
    std::unique_ptr<ParticleEffect> m_effect;
    // Declared after m_effect and so destroyed before it, in line with the order in TearDown.
    ai::ParticleEffectInstance m_record;
    LogCapture m_log;
};

TEST_F(ModelsGlTest, TheBarIsPlacedSizedAndTurned) {
    // Unit size: the bar spans x from -0.5 to 0.5 (pixels 32 to 96), thin in y.
    ASSERT_NO_FATAL_FAILURE(Start(1024, Matrix44{}));
    // Without this check a failed load would draw the default model, and the pixel checks below
    // would be testing the wrong shape.
    ASSERT_FALSE(GetModelManager()->WasDefaultModelUsed()) << ::testing::PrintToString(m_log.Errors());
    DrawFrame();
    EXPECT_TRUE(Red(64, 64)) << std::hex << Pixel(64, 64);
    // One unit covers 64 pixels around the centre at 64. Pixel 84 is 0.31 units out, inside the
    // half length of 0.5, while pixel 104 is 0.63 out and beyond it. Along y, 0.31 is well past
    // the half thickness of 0.1.
    EXPECT_TRUE(Red(84, 64)) << std::hex << Pixel(84, 64);
    EXPECT_EQ(Pixel(104, 64), 0u) << std::hex << Pixel(104, 64);
    EXPECT_EQ(Pixel(64, 84), 0u) << std::hex << Pixel(64, 84);
    Finish();

    // Twice the size reaches pixel 104.
    ASSERT_NO_FATAL_FAILURE(Start(2048, Matrix44{}));
    DrawFrame();
    EXPECT_TRUE(Red(104, 64)) << std::hex << Pixel(104, 64);
    Finish();

    // Turned a quarter about z by the effect: the bar stands along y.
    Matrix44 turned;
    // The particle lies on the z axis, so the turn changes the bar's direction and leaves its
    // centre at pixel 64.
    turned.SetRotationAxis(Vec3(0, 0, 1), 1.5707964f);
    ASSERT_NO_FATAL_FAILURE(Start(1024, turned));
    DrawFrame();
    EXPECT_TRUE(Red(64, 64)) << std::hex << Pixel(64, 64);
    // One pixel on each side of the centre shows that the whole bar turned about its middle.
    EXPECT_TRUE(Red(64, 84)) << std::hex << Pixel(64, 84);
    EXPECT_TRUE(Red(64, 44)) << std::hex << Pixel(64, 44);
    EXPECT_EQ(Pixel(84, 64), 0u) << std::hex << Pixel(84, 64);
    for (const std::string& line : m_log.Errors())
        EXPECT_EQ(line.find("shader"), std::string::npos) << line;
}

}  // namespace
}  // namespace vk2::rend::test
