// A decal on faces at an angle, drawn on OpenGL (Mesa's software renderer)
// through the decal pass: two faces 30 degrees off level meet at a ridge,
// a third stands 80 degrees off level; a decal cast down across the ridge
// whose side planes meet in a line above it maps its texture's halves up
// to those planes on both faces (past where a box of its size would end),
// leaves the faces bare beyond them and leaves the steep face alone. The
// view is the identity: positions are clip coordinates.
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <utility>

#include "core/files/async_reads.h"
#include "core/files/file_server.h"
#include "render/commands/debug_draw.h"
#include "render/geometry/geometry.h"
#include "render/gl_fixture.h"
#include "render/material/material_instance.h"
#include "render/material/material_manager.h"
#include "render/material/material_param.h"
#include "render/queue/global_shader_params.h"
#include "render/texture/dds.h"
#include "render/texture/texture.h"
#include "world/decals/decal_render.h"
#include "world/decals/decals_system.h"

namespace vk2::rend::test {
namespace {

constexpr unsigned kSize = 256;

#pragma pack(push, 1)
struct FaceVertex {
    float x, y, z;
    uint8_t n[4];
    int16_t t[2];
};
#pragma pack(pop)

// A quad's two triangles wound so that (c - a) x (b - a), its normal,
// faces the viewer (-z).
void AddQuad(std::vector<FaceVertex>& out, const Vec3 corners[4])
{
    Vec3 q[4] = {corners[0], corners[1], corners[2], corners[3]};
    Vec3 n = (q[3] - q[0]).Cross(q[1] - q[0]).GetNormalized();
    if (n.z > 0) {
        std::swap(q[1], q[3]);
        n = -n;
    }
    auto v = [&](const Vec3& p) {
        FaceVertex f{p.x, p.y, p.z, {}, {0, 0}};
        for (int i = 0; i < 3; ++i) f.n[i] = uint8_t(std::lround((n[i] * 0.5f + 0.5f) * 255.0f));
        return f;
    };
    for (int i : {0, 1, 3, 1, 2, 3}) out.push_back(v(q[i]));
}

// The faces, facing the viewer (-z): the ridge along y at x = 0, z = 0.4,
// the faces falling away by tan 30 on both sides; the steep face above
// them, 80 degrees off level.
std::vector<FaceVertex> Faces()
{
    const float t30 = std::tan(30.0f * 3.14159265f / 180.0f), t80 = std::tan(80.0f * 3.14159265f / 180.0f);
    std::vector<FaceVertex> out;
    const Vec3 left[4] = {{-0.8f, -0.8f, 0.4f + 0.8f * t30}, {-0.8f, 0.2f, 0.4f + 0.8f * t30}, {0, 0.2f, 0.4f},
                          {0, -0.8f, 0.4f}};
    const Vec3 right[4] = {{0, -0.8f, 0.4f}, {0, 0.2f, 0.4f}, {0.8f, 0.2f, 0.4f + 0.8f * t30},
                           {0.8f, -0.8f, 0.4f + 0.8f * t30}};
    const Vec3 steep[4] = {{-0.4f, 0.45f, 0.5f - 0.05f * t80}, {-0.4f, 0.55f, 0.5f + 0.05f * t80},
                           {0.4f, 0.55f, 0.5f + 0.05f * t80}, {0.4f, 0.45f, 0.5f - 0.05f * t80}};
    for (const Vec3* q : {left, right, steep}) AddQuad(out, q);
    return out;
}

// 16 x 16 of two colours: `left` for u < 0.5, `right` for the rest.
std::vector<uint8_t> HalvesTexture(uint32_t left, uint32_t right)
{
    std::vector<uint8_t> file = BuildDdsHeader(plat::FMT_A8R8G8B8, 16, 16, 1, 1, false);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const uint32_t argb = x < 8 ? left : right;
            for (int b = 0; b < 4; ++b) file.push_back(uint8_t(argb >> (8 * b)));
        }
    return file;
}

// The textures stream in: their reads finish before the frame.
void FinishTextureReads()
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    do StartAsyncLoading(nullptr);
    while (DispatchAsyncLoadCallbacks() && std::chrono::steady_clock::now() < until);
}

class DecalsGlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        StartEngineServices();
        namespace fs = std::filesystem;
        m_dir = fs::temp_directory_path() / ("vk2_decalsgl_" + std::to_string(::getpid()));
        fs::remove_all(m_dir);
        fs::create_directories(m_dir / "textures" / "test");
        for (const auto& [name, dds] : {std::pair{"halves.dds", HalvesTexture(0xFFFF0000u, 0xFF00FF00u)},
                                        std::pair{"grey.dds", HalvesTexture(0xFF808080u, 0xFF808080u)}})
            std::ofstream(m_dir / "textures" / "test" / name, std::ios::binary)
                .write(reinterpret_cast<const char*>(dds.data()), std::streamsize(dds.size()));
        std::ofstream(m_dir / "list.txt") << fs::canonical(VK2_FIXTURES_DIR "/../../data").string() << "\n"
                                          << m_dir.string() << "\n";
        ASSERT_TRUE(FileServer::Init((m_dir / "list.txt").c_str()));
        ASSERT_NO_FATAL_FAILURE(m_gl.Open("decals test", kSize));
        ASSERT_GE(InitMaterialManager(), 3);
        StartRenderer();
        ASSERT_TRUE(RenderQueueReady());
        ASSERT_NO_FATAL_FAILURE(m_gl.CreateReadback(kSize));

        const std::vector<FaceVertex> faces = Faces();
        m_faces.assign(faces.begin(), faces.end());
        m_geometry = CreateGeometry(uint32_t(faces.size()), 0, kPrimTriangleList, kDecalSourceXNpTn);
        ASSERT_NE(m_geometry, nullptr);
        AddGeometryRef(m_geometry);
        GeometryWriter* w = LockGeometry(m_geometry, int32_t(faces.size()), 0, 0, 0, 0);
        ASSERT_TRUE(w && w->vertexBase);
        GeometryWriter::AppendVertices(faces.data(), w, uint32_t(faces.size()));
        UnlockGeometry(m_geometry);
        MaterialPattern* pattern = FindMaterialPattern("chess/static");
        ASSERT_NE(pattern, nullptr);
        m_material = CreateMaterialFromPattern(pattern);
        m_material->refCount.fetch_add(1);
        m_grey = LoadTextureFromFile("textures/test/grey", 0);
        ASSERT_NE(m_grey, nullptr);
        SetMaterialParamTexture(m_material->GetParam(FindCommonShaderParam("DiffuseSampler", 14)), m_grey);
        m_instance = CreateMaterialInstance(m_material);
        AddInstanceRef(m_instance);

        // The receiver: the faces as one XNpTn source.
        m_indices.resize(faces.size());
        for (size_t i = 0; i < faces.size(); ++i) m_indices[i] = uint16_t(i);
        for (size_t t = 0; t < faces.size() / 3; ++t)
            for (int a = 0; a < 3; ++a)
                m_centres.push_back(
                    ((&faces[3 * t].x)[a] + (&faces[3 * t + 1].x)[a] + (&faces[3 * t + 2].x)[a]) / 3.0f);
        m_source.vertexType = kDecalSourceXNpTn;
        m_source.vertices = m_faces.data();
        m_source.indices = m_indices.data();
        m_source.centres = m_centres.data();
        m_source.radius = 2.0f;
        m_source.triangleCount = uint32_t(faces.size() / 3);
    }
    void TearDown() override
    {
        m_renderer.Release();
        m_decals.reset();
        if (m_instance) ReleaseInstanceRef(m_instance);
        if (m_material && m_material->refCount.fetch_sub(1) - 1 <= 0) {
            m_material->Destroy();
            delete m_material;
        }
        if (m_geometry) ReleaseGeometry(m_geometry);
        if (m_grey) ReleaseTexture(m_grey);
        SetPassCallback(4, nullptr, nullptr);
        m_gl.Close();
        FileServer::Shutdown();
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }

    // One frame: the faces, the decals of the visible receiver, the scene
    // target copied to the screen.
    void DrawFrame(bool withDecal)
    {
        SetPassCallback(
            4,
            [](int, int, int, bool begin, int, void*) {
                if (begin) DeviceClear(0xFF000000u, 3);
                return true;
            },
            nullptr);
        QueueGeometryDraw(nullptr, m_geometry, m_instance, 0, 0, 0.0f, nullptr, 0, 0, 0);
        if (withDecal) {
            DecalReceiver* r = m_decals->Receiver(m_receiver);
            r->visibleFrame = m_decals->FrameCounter();
            r->passBits = 1;
            ASSERT_TRUE(m_renderer.Ready());
            m_renderer.Begin(m_decals.get(), 0.0f);
            m_decals->Draw({}, &m_renderer);
            m_renderer.End();
            EXPECT_EQ(m_renderer.QueuedDraws(), 1u);
        }
        DrawTexturedRect2D(SceneTexture(kSceneBackBuffer), Vec2(0, 0), Vec2(kSize, kSize), 0xFFFFFFFFu,
                           kRect2DModeCopy);
        ASSERT_NO_FATAL_FAILURE(RunGlFrame(true));
        EmptyRenderQueue();
    }
    static uint32_t PixelAt(GlWindowDevice& gl, float x, float y)
    {
        return gl.Pixel(uint32_t((x + 1) * 0.5f * kSize), uint32_t((1 - y) * 0.5f * kSize));
    }

    std::filesystem::path m_dir;
    GlWindowDevice m_gl;
    Geometry* m_geometry = nullptr;
    Material* m_material = nullptr;
    Texture* m_grey = nullptr;
    MaterialInstance* m_instance = nullptr;
    std::vector<FaceVertex> m_faces;
    std::vector<uint16_t> m_indices;
    std::vector<float> m_centres;
    DecalSource m_source;
    std::unique_ptr<DecalsSystem> m_decals;
    uint32_t m_receiver = 0;
    DecalRenderer m_renderer;
    LogCapture m_log;
};

int Red(uint32_t p) { return int(p >> 16) & 255; }
int Green(uint32_t p) { return int(p >> 8) & 255; }
int Difference(uint32_t a, uint32_t b)
{
    int most = 0;
    for (int s = 0; s < 24; s += 8) most = std::max(most, std::abs(int((a >> s) & 255) - int((b >> s) & 255)));
    return most;
}

TEST_F(DecalsGlTest, SidePlanesMeetingAboveTheRidgeMapTheHalvesOntoBothFaces)
{
    // Points on the faces along y = -0.3: inside and beyond each side plane.
    const float sides[4] = {-0.63f, -0.54f, 0.54f, 0.63f};
    FinishTextureReads();
    DrawFrame(false);
    uint32_t bare[4], bareSteep = PixelAt(m_gl, 0.0f, 0.5f);
    for (int i = 0; i < 4; ++i) bare[i] = PixelAt(m_gl, sides[i], -0.3f);

    m_decals = std::make_unique<DecalsSystem>();
    m_decals->Descriptions().LoadText(
        "decals.dat", "halves { diffuse { texture \"textures/test/halves\" addressU Clamp addressV Clamp } blend alpha }",
        true);
    FinishTextureReads();
    const DecalDescription* d = m_decals->FindDescription("halves");
    ASSERT_NE(d, nullptr);
    DecalPlacement p;
    const Vec3 centre{0, -0.1f, 0.4f};
    MakeDecalBox({1, 0, 0}, {0, 0, -1}, centre, {0.5f, 0.7f, 0.6f}, &p, d);
    // The side planes through the line x = 0, z = -1.6 and the box's edges
    // at the ridge's depth: the volume widens away from the viewer.
    const Vec3 inRight = Vec3{-2.0f, 0, 0.5f}.GetNormalized(), inLeft = Vec3{2.0f, 0, 0.5f}.GetNormalized();
    p.planes[kPlaneNegU] = {inRight, inRight.Dot({0.5f, 0, 0.4f})};
    p.planes[kPlanePosU] = {inLeft, inLeft.Dot({-0.5f, 0, 0.4f})};
    m_receiver = m_decals->AddReceiver({});
    ASSERT_NE(m_decals->BuildPersistentDecal(m_receiver, p, m_source, true), 0u);
    DrawFrame(true);

    // Inside each side plane (past the box's 0.5) the plane's half: u is 0
    // on the +x plane (the texture's red left half) and 1 on the -x plane.
    const uint32_t leftIn = PixelAt(m_gl, sides[1], -0.3f), rightIn = PixelAt(m_gl, sides[2], -0.3f);
    EXPECT_GT(Green(leftIn), Red(leftIn) + 40) << std::hex << leftIn;
    EXPECT_GT(Red(rightIn), Green(rightIn) + 40) << std::hex << rightIn;
    // The faces are there.
    for (int i = 0; i < 4; ++i) EXPECT_GT(Difference(bare[i], 0), 16) << i;
    EXPECT_GT(Difference(bareSteep, 0), 16);
    // Beyond them the bare faces, and the steep face untouched.
    EXPECT_LE(Difference(PixelAt(m_gl, sides[0], -0.3f), bare[0]), 3);
    EXPECT_LE(Difference(PixelAt(m_gl, sides[3], -0.3f), bare[3]), 3);
    EXPECT_LE(Difference(PixelAt(m_gl, 0.0f, 0.5f), bareSteep), 3);
    EXPECT_TRUE(m_log.Errors().empty()) << ::testing::PrintToString(m_log.Errors());
}

}  // namespace
}  // namespace vk2::rend::test
