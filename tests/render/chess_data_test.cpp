// The chess game's data as the game mounts it (data/, then the generated
// chess folder): the models with their bones, skins, sequences and sizes,
// the colour table, the board and pieces drawn on OpenGL (Mesa's software
// renderer) with the chess material, the shader cache matching the mounted
// shaders, and the cache tool remaking the cache for a stray file.
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <map>
#include <sstream>

#include "core/files/async_reads.h"
#include "core/files/file_server.h"
#include "core/files/read_buffers.h"
#include "core/math/matrix44.h"
#include "core/console/cvar_table.h"
#include "render/commands/debug_draw.h"
#include "render/commands/global_params.h"
#include "render/commands/render_commands.h"
#include "render/gl_fixture.h"
#include "render/material/material_manager.h"
#include "render/material/shader_table.h"
#include "render/model/anim_names.h"
#include "render/material/material_instance.h"
#include "render/texture/texture.h"
#include "render/model/model_manager.h"
#include "render/model/render_entity.h"
#include "render/model/render_model.h"
#include "render/model/render_scene.h"
#include "render/model/sequence.h"
#include "render/queue/global_shader_params.h"
#include "render/queue/render_queue.h"
#include "render/render_fixture.h"
#include "support/chess_colours.h"
#include "winding.h"

namespace vk2::rend::test {
namespace {

using vk2::test::ChessColourClass;
using vk2::test::ChessColourDistance;
using vk2::test::ReadChessColourTable;

namespace fs = std::filesystem;

fs::path BundledData() { return fs::canonical(VK2_FIXTURES_DIR "/../../data"); }

TEST(ChessColours, TheFourClassesAreKeptClearlyApart) {
    const auto table = ReadChessColourTable();
    ASSERT_EQ(table.size(), 4u);
    for (const char* name : {"light_square", "dark_square", "white_piece", "black_piece"})
        EXPECT_EQ(table.count(name), 1u) << name;
    // Even with lighting scaling one of them, none comes near another.
    for (const auto& [a, ca] : table)
        for (const auto& [b, cb] : table)
            if (a != b) {
                EXPECT_GT(ChessColourDistance(ca, cb), 60.0f) << a << " and " << b;
            }
}

class OneViewScene : public RenderScene {
public:
    OneViewScene() {
        slot.viewMask = 1;
        slot.maxViewDistanceSq = 1e6f;
    }
    const SceneRenderSlot* RenderSlot(int s) override { return s == 0 ? &slot : nullptr; }
    Vec3 ViewEye(int, int) override { return {0, 100, 0}; }
    const SceneLightRecord* Light(int) override { return nullptr; }
    LightBlock* TakeLightBlock() override { return nullptr; }
    void ReturnLightBlock(LightBlock*) override {}
    void AppendDraw(const SceneDrawRecord&) override {}
    SceneRenderSlot slot;
};

constexpr unsigned kSize = 160;
// The view: the board seen from above straight into clip space (the
// view-projection stays the identity): board z to screen x, board x to
// screen -y (row 1 at the bottom), height to depth (higher is nearer). It
// turns the board without mirroring it, so the faces the chess material
// culls are the ones turned away, as in the game's views.
constexpr float kScale = 1.0f / 20.0f;

class ChessDataGlTest : public ::testing::Test {
protected:
    void SetUp() override {
        StartEngineServices();
        m_dir = fs::temp_directory_path() / ("vk2_chessdata_" + std::to_string(::getpid()));
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
        std::ofstream(m_dir / "datasources.txt") << BundledData().string() << "\n" << VK2_CHESS_DATA_DIR << "\n";
        ASSERT_TRUE(FileServer::Init((m_dir / "datasources.txt").c_str()));
        ASSERT_NO_FATAL_FAILURE(m_gl.Open("chess data test", kSize));
        ASSERT_GE(InitMaterialManager(), 1);
        StartRenderer();
        ASSERT_TRUE(RenderQueueReady());
        ASSERT_NO_FATAL_FAILURE(m_gl.CreateReadback(kSize));
        ModelManager::Create();
        SetRenderScene(&m_scene);
    }
    void TearDown() override {
        cvars::g_lightDir.SetString(cvars::g_lightDir.DefaultText());
        cvars::g_lightDirVert.SetString(cvars::g_lightDirVert.DefaultText());
        StopAsyncLoading();
        SetRenderScene(nullptr);
        for (RenderEntity& e : m_entities) e.Release();
        ModelManager::Destroy();
        SetPassCallback(4, nullptr, nullptr);
        m_gl.Close();
        FileServer::Shutdown();
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }

    RenderModel* Load(const std::string& name) {
        RenderModel* m = GetModelManager()->GetModel(("models/chess/" + name).c_str());
        EXPECT_FALSE(GetModelManager()->WasDefaultModelUsed()) << name;
        return m;
    }

    // The world matrices of a model's bones in the bind pose, standing at
    // (x, 0, z) of the board, mapped into clip space.
    static void Place(const RenderModel& model, float x, float z, Matrix44* world) {
        Matrix44 view;
        view.m[0][0] = 0, view.m[0][1] = -kScale, view.m[0][2] = 0;  // board x -> screen -y
        view.m[1][0] = 0, view.m[1][1] = 0, view.m[1][2] = -kScale;  // height -> depth
        view.m[2][0] = kScale, view.m[2][1] = 0, view.m[2][2] = 0;   // board z -> screen x
        view.SetTranslation({z * kScale, -x * kScale, 0.5f});
        for (uint32_t i = 0; i < model.skeleton.BoneCount(); ++i) {
            const ModelBone& b = model.skeleton.bones[i];
            Matrix44 local = Matrix44::FromQuat(Quat(b.bindRotation[0], b.bindRotation[1], b.bindRotation[2],
                                                     b.bindRotation[3]));
            local.SetTranslation(Vec3(b.bindPosition[0], b.bindPosition[1], b.bindPosition[2]));
            world[i] = b.parent >= 0 ? Matrix44::Multiply(local, world[b.parent]) : Matrix44::Multiply(local, view);
        }
    }
    // The pixel where the board point (x, 0, z) lands.
    static std::pair<uint32_t, uint32_t> Projected(float x, float z) {
        const float cx = z * kScale, cy = -x * kScale;
        return {uint32_t((cx + 1) * 0.5f * kSize), uint32_t((1 - cy) * 0.5f * kSize)};
    }

    fs::path m_dir;
    GlWindowDevice m_gl;
    OneViewScene m_scene;
    RenderEntity m_entities[3];
    vk2::test::LogCapture m_log;
};

TEST_F(ChessDataGlTest, EveryModelHasItsBonesSkinsSequencesAndSize) {
    struct Case {
        const char* name;
        std::vector<const char*> skins;
        std::vector<std::pair<const char*, const char*>> sequences;  // name, activity
    };
    // The board's, the battles' and the quick-time sequences of every kind.
    const std::vector<std::pair<const char*, const char*>> piece = {
        {"idle", "IDLE"},
        {"move", "MOVE_1"},
        {"stance", "BATTLE_STANCE"},
        {"battle_move", "BATTLE_MOVE"},
        {"npc_battle_move", "NPC_BATTLE_MOVE"},
        {"quick_attack1", "QUICK_ATTACK1"},
        {"quick_attack2", "QUICK_ATTACK2"},
        {"quick_attack3", "QUICK_ATTACK3"},
        {"quick_attack4", "QUICK_ATTACK4"},
        {"quick_attack5", "QUICK_ATTACK5"},
        {"strong_attack1", "STRONG_ATTACK1"},
        {"strong_attack2", "STRONG_ATTACK2"},
        {"attack_blocked", "ATTACK_BLOCKED1"},
        {"npc_quick_attack1", "NPC_QUICK_ATTACK1"},
        {"npc_quick_attack2", "NPC_QUICK_ATTACK2"},
        {"npc_quick_attack3", "NPC_QUICK_ATTACK3"},
        {"npc_quick_attack4", "NPC_QUICK_ATTACK4"},
        {"npc_quick_attack5", "NPC_QUICK_ATTACK5"},
        {"npc_strong_attack1", "NPC_STRONG_ATTACK1"},
        {"npc_strong_attack2", "NPC_STRONG_ATTACK2"},
        {"npc_attack_blocked", "NPC_ATTACK_BLOCKED1"},
        {"block", "BLOCK"},
        {"blocked", "BLOCKED"},
        {"battle_pain", "BATTLE_PAIN"},
        {"battle_death", "BATTLE_DEATH"},
        {"leap_forward", "LEAP_FORWARD"},
        {"leap_backward", "LEAP_BACKWARD"},
        {"qte_idle", "QTE_IDLE"},
        {"qte_greeting", "QTE_GREETING"},
        {"qte_attack", "QTE_ATTACK1"},
        {"qte_pain", "QTE_PAIN"},
        {"qte_death", "QTE_DEATH"},
        {"qte_victory", "QTE_VICTORY"},
        {"rr_idle", "RR_IDLE"},
        {"rr_move", "RR_MOVE"},
        {"rr_npc_move", "RR_NPC_MOVE"},
        {"rr_attack", "RR_ATTACK"},
        {"rr_pain", "RR_PAIN"},
        {"rr_death", "RR_DEATH"},
        {"charge", "CHARGE"},
    };
    const std::vector<std::pair<const char*, const char*>> wall = {{"idle", "IDLE"}, {"death1", "DEATH1"}};
    const std::vector<Case> cases = {
        {"board", {"default"}, {{"idle", "IDLE"}}},
        {"marker", {"current", "piece", "target", "last"}, {{"idle", "IDLE"}}},
        {"pawn", {"white", "black"}, piece},
        {"knight", {"white", "black"}, piece},
        {"bishop", {"white", "black"}, piece},
        {"rook", {"white", "black"}, piece},
        {"queen", {"white", "black"}, piece},
        {"king", {"white", "black"}, piece},
        {"rune", {"default"}, {{"idle", "IDLE"}}},
        {"wall", {"default"}, wall},
        {"wall_broken", {"default"}, wall},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RenderModel* m = Load(c.name);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->GetBoneIndex("root"), 0);
        EXPECT_EQ(m->GetBoneIndex("body"), 1);
        EXPECT_EQ(m->skinCount, c.skins.size());
        for (size_t i = 0; i < c.skins.size(); ++i) EXPECT_EQ(m->GetSkinIndex(c.skins[i]), int(i));
        ASSERT_EQ(m->sequences.size(), c.sequences.size());
        for (const auto& [name, activity] : c.sequences) {
            const Sequence* s = m->FindSequenceByName(name);
            ASSERT_NE(s, nullptr) << name;
            EXPECT_EQ(s->activity, GetActivityId(activity)) << name;
        }
        // The rune runner's attack opens its window halfway through.
        if (const Sequence* attack = m->FindSequenceByName("rr_attack")) {
            ASSERT_EQ(attack->frameCommands.size(), 1u);
            EXPECT_EQ(int(attack->frameCommands[0].command), GetFrameCommandId("ai_attack2"));
            EXPECT_FLOAT_EQ(attack->frameCommands[0].position, 0.5f);
            ASSERT_NE(attack->frameCommands[0].text, nullptr);
            EXPECT_STREQ(attack->frameCommands[0].text, "0.5");
        }
        // The pieces' walks (the battles' and the rune runner's) move the mover bone.
        EXPECT_EQ(m->moverBone, c.sequences.size() > 3 ? m->GetBoneIndex("mover") : -1);
        EXPECT_EQ(m->physics, nullptr);  // no collision model
        for (int skin = 0; skin < m->skinCount; ++skin)
            for (int slot = 0; slot < m->materialCount; ++slot)
                EXPECT_NE(m->skins[skin].materials[slot], nullptr) << "skin " << skin << " slot " << slot;
        const float* b = m->bounds;
        if (std::string(c.name) == "board") {
            EXPECT_FLOAT_EQ(b[4], 0.0f);  // the top
            for (int axis : {0, 2}) {
                EXPECT_FLOAT_EQ(b[axis], -18.0f);
                EXPECT_FLOAT_EQ(b[3 + axis], 18.0f);
            }
        } else if (std::string(c.name) != "marker") {
            EXPECT_FLOAT_EQ(b[1], 0.0f);  // standing on the board
            EXPECT_GT(b[4], 2.0f);
            for (int axis : {0, 2}) EXPECT_LT(b[3 + axis] - b[axis], 3.0f) << "base across axis " << axis;
        }
        GetModelManager()->ReleaseModel(m);
    }
    EXPECT_TRUE(m_log.Errors().empty()) << ::testing::PrintToString(m_log.Errors());
}

// Seen from above, each square's centre shows its square's class (dark when
// row + column is even), and a piece standing on a square shows its side's.
TEST_F(ChessDataGlTest, TheBoardAndPiecesDrawInTheirClasses) {
    const auto table = ReadChessColourTable();
    ASSERT_EQ(table.size(), 4u);
    RenderModel* board = Load("board");
    RenderModel* pawn = Load("pawn");
    RenderModel* king = Load("king");
    ASSERT_TRUE(board && pawn && king);
    // The textures stream in: their reads finish before the frame.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    do StartAsyncLoading(nullptr);
    while (DispatchAsyncLoadCallbacks() && std::chrono::steady_clock::now() < until);
    m_entities[0].SetModel(board, 0);
    m_entities[1].SetModel(pawn, pawn->GetSkinIndex("white"));
    m_entities[2].SetModel(king, king->GetSkinIndex("black"));
    auto square = [](int r, int c) { return std::pair<float, float>(18.0f - 4.0f * r, -18.0f + 4.0f * c); };
    const auto pawnAt = square(2, 5), kingAt = square(8, 4);
    SetPassCallback(
        4,
        [](int, int, int, bool begin, int, void*) {
            if (begin) DeviceClear(0xFF000000u, 3);
            return true;
        },
        nullptr);
    // The light falls along the view (the test's view turns the board's up
    // towards the viewer), so every top face shows its full colour.
    cvars::g_lightDir.SetFloat(0.0f);
    cvars::g_lightDirVert.SetFloat(90.0f);
    MarkGlobalParamsDirty(kAllGlobalParamsDirty);
    Matrix44 bones[3][kMaxBones];
    Place(*board, 0, 0, bones[0]);
    Place(*pawn, pawnAt.first, pawnAt.second, bones[1]);
    Place(*king, kingAt.first, kingAt.second, bones[2]);
    for (int i = 0; i < 3; ++i) m_entities[i].Draw(bones[i], 0, false);
    DrawTexturedRect2D(SceneTexture(kSceneBackBuffer), Vec2(0, 0), Vec2(kSize, kSize), 0xFFFFFFFFu, kRect2DModeCopy);
    ASSERT_NO_FATAL_FAILURE(RunGlFrame(true));
    EXPECT_EQ(DeviceLastResult(), plat::GPU_OK) << GetDeviceErrorText(DeviceLastResult());

    for (int r = 1; r <= 8; ++r)
        for (int c = 1; c <= 8; ++c) {
            const auto at = square(r, c);
            std::string expected = (r + c) % 2 == 0 ? "dark_square" : "light_square";
            if (at == pawnAt) expected = "white_piece";
            if (at == kingAt) expected = "black_piece";
            const auto [px, py] = Projected(at.first, at.second);
            const uint32_t pixel = m_gl.Pixel(px, py);
            EXPECT_EQ(ChessColourClass(pixel, table), expected) << "row " << r << " column " << c << " pixel " << std::hex
                                                       << pixel;
        }
    // The frame around the squares is drawn, and nothing lies beyond it.
    const auto frame = Projected(17.0f, 0.0f);
    EXPECT_NE(m_gl.Pixel(frame.first, frame.second), 0u);
    EXPECT_EQ(m_gl.Pixel(1, 1), 0u);
    EXPECT_TRUE(m_log.Errors().empty()) << ::testing::PrintToString(m_log.Lines());
    for (RenderModel* m : {board, pawn, king}) GetModelManager()->ReleaseModel(m);
}

// The chess material culls back faces: every triangle a piece or the
// marker draws faces the way its normals do, and none is without area.
TEST_F(ChessDataGlTest, EveryPieceTriangleFacesAlongItsNormals) {
    for (const char* name : {"pawn", "knight", "bishop", "rook", "queen", "king", "marker"}) {
        SCOPED_TRACE(name);
        RenderModel* model = Load(name);
        ASSERT_TRUE(model);
        const ModelMeshCopy& mesh = model->firstMeshCopy;
        ASSERT_EQ(mesh.streamTypes[0], FindVertexType("XNTIW"));
        constexpr size_t kStride = 40;  // position, four normal shorts, uv, bone ids, four weight shorts
        ASSERT_EQ(mesh.streams[0].size(), size_t(mesh.vertexCount) * kStride);
        auto at = [&](uint16_t i, Vec3* p, Vec3* n) {
            const uint8_t* v = &mesh.streams[0][size_t(i) * kStride];
            float f[3];
            int16_t s[4];
            std::memcpy(f, v, 12);
            std::memcpy(s, v + 12, 8);
            *p = Vec3(f[0], f[1], f[2]);
            *n = Vec3(s[0], s[1], s[2]) * (1.0f / 32767.0f);
        };
        ASSERT_GT(mesh.indices.size(), 0u);
        int wrong = 0, flat = 0;
        for (size_t i = 0; i + 3 <= mesh.indices.size(); i += 3) {
            Vec3 p[3], n[3];
            for (int k = 0; k < 3; ++k) {
                ASSERT_LT(mesh.indices[i + k], mesh.vertexCount);
                at(mesh.indices[i + k], &p[k], &n[k]);
            }
            const Vec3 face = (p[1] - p[0]).Cross(p[2] - p[0]);
            if (face.Dot(face) == 0.0f) ++flat;
            else if (face.Dot(n[0] + n[1] + n[2]) <= 0.0f) ++wrong;
        }
        EXPECT_EQ(wrong, 0);
        EXPECT_EQ(flat, 0);
        GetModelManager()->ReleaseModel(model);
    }
}

struct WindingVertex {
    Vec3 p, n;
    uint8_t bone = 0;
};

TEST(ChessWinding, TrianglesTurnToTheirNormalsAndFlatOnesOnOneBoneGo) {
    const Vec3 up(0, 1, 0);
    // 0-2: a triangle in y = 0 facing +y; 3-5: three corners at one point.
    std::vector<WindingVertex> v = {{{0, 0, 0}, up},    {{0, 0, 1}, up},    {{1, 0, 0}, up},
                                    {{2, 2, 2}, up, 1}, {{2, 2, 2}, up, 1}, {{2, 2, 2}, up, 2}};
    // Normals lying in the triangle's plane give it no side.
    v.push_back({{0, 0, 0}, {1, 0, 0}});
    v.push_back({{0, 0, 1}, {1, 0, 0}});
    v.push_back({{1, 0, 0}, {1, 0, 0}});
    struct Case {
        std::vector<uint16_t> in, out;
    } cases[] = {
        {{0, 1, 2}, {0, 1, 2}},           // already facing its normals
        {{0, 2, 1}, {0, 1, 2}},           // wound the other way: turned
        {{3, 4, 3}, {}},                  // no area, one bone: left out
        {{3, 4, 5}, {3, 4, 5}},           // no area across two bones: may open up, kept
        {{6, 8, 7}, {6, 8, 7}},           // no side: kept as it is
        {{0, 2, 1, 3, 3, 4, 1, 2, 0}, {0, 1, 2, 1, 2, 0}},
        {{0, 1, 9}, {0, 1, 9}},           // a corner past the vertices: kept untouched
    };
    for (const Case& c : cases) {
        std::vector<uint16_t> indices = c.in;
        chessdata::FaceAlongNormals(v, indices);
        EXPECT_EQ(indices, c.out) << ::testing::PrintToString(c.in);
    }
}

// The model-space matrices of a model's bones with a sequence at t (offsets
// from the bind pose, as the entities pose them).
std::vector<Matrix44> PoseAt(const RenderModel& model, const Sequence* sequence, float t) {
    std::vector<Matrix44> world(model.skeleton.BoneCount());
    const float values[kPoseParameterCount] = {};
    for (uint32_t i = 0; i < model.skeleton.BoneCount(); ++i) {
        const ModelBone& b = model.skeleton.bones[i];
        const Quat bind(b.bindRotation[0], b.bindRotation[1], b.bindRotation[2], b.bindRotation[3]);
        const BonePose pose = sequence ? sequence->SampleBone(i, t, values) : BonePose{{}, Quat::Identity()};
        Matrix44 local = Matrix44::FromQuat(Quat::Multiply(bind, pose.rotation));
        local.SetTranslation(Vec3(b.bindPosition[0], b.bindPosition[1], b.bindPosition[2]) + pose.position);
        world[i] = b.parent >= 0 ? Matrix44::Multiply(local, world[size_t(b.parent)]) : local;
    }
    return world;
}

// Each kind is a fighter: the skeleton the battles read, every battle and
// quick-time sequence moving it, the blows carrying their frame commands,
// and the poses doing what their names say (the figure faces -z).
TEST_F(ChessDataGlTest, TheFightersMoveTheirSkeletonsAsTheBattlesAsk) {
    const char* bones[] = {"root",  "body",  "mover",     "spine",        "head",   "arm_l", "arm_r",
                           "leg_l", "leg_r", "Weapon_01", "SlashTail_01", "Foot_L", "Foot_R"};
    for (const char* kind : {"pawn", "knight", "bishop", "rook", "queen", "king"}) {
        SCOPED_TRACE(kind);
        RenderModel* m = Load(kind);
        ASSERT_NE(m, nullptr);
        for (const char* b : bones) EXPECT_GE(m->GetBoneIndex(b), 0) << b;
        EXPECT_EQ(m->moverBone, m->GetBoneIndex("mover"));
        auto at = [&](const char* sequence, float t, const char* bone) {
            const Sequence* s = m->FindSequenceByName(sequence);
            EXPECT_NE(s, nullptr) << sequence;
            return PoseAt(*m, s, t)[size_t(m->GetBoneIndex(bone))].GetTranslation();
        };
        // Every sequence moves some bone by a visible amount within its span.
        for (const Sequence* s : m->sequences) {
            const std::vector<Matrix44> first = PoseAt(*m, s, 0.0f);
            float most = 0.0f;
            for (float t : {0.25f, 0.5f, 0.75f}) {
                const std::vector<Matrix44> later = PoseAt(*m, s, t);
                for (size_t b = 0; b < later.size(); ++b)
                    most = std::fmax(most, (later[b].GetTranslation() - first[b].GetTranslation()).Length());
            }
            EXPECT_GT(most, 0.04f) << s->name.CStr();
        }
        // The blows: attacks strike (the area blow), the quick-time attack
        // gives its cue, a death is heard.
        auto commands = [&](const char* sequence, const char* command) {
            const Sequence* s = m->FindSequenceByName(sequence);
            int n = 0;
            for (const FrameCommand& c : s ? s->frameCommands : std::vector<FrameCommand>{})
                n += c.command == uint32_t(GetFrameCommandId(command)) ? 1 : 0;
            return n;
        };
        for (const char* attack : {"quick_attack1", "quick_attack3", "strong_attack2", "npc_quick_attack5",
                                   "npc_strong_attack1"}) {
            EXPECT_EQ(commands(attack, "ai_attack1"), 1) << attack;
            EXPECT_EQ(commands(attack, "sound"), 1) << attack;
        }
        EXPECT_EQ(commands("qte_attack", "qte_attack"), 1);
        EXPECT_EQ(commands("battle_death", "sound"), 1);
        EXPECT_EQ(commands("qte_death", "effect"), 1);
        // The thrust carries the blade's tip well ahead of the chest.
        EXPECT_LT(at("quick_attack3", 0.5f, "SlashTail_01").z, -0.8f);
        EXPECT_GT(at("idle", 0.5f, "SlashTail_01").z, -0.5f);
        // Breathing keeps the feet on the base; a death ends lying down.
        EXPECT_NEAR(at("idle", 0.5f, "Foot_L").y, 0.2f, 0.02f);
        EXPECT_LT(at("battle_death", 1.0f, "head").y, 1.2f);
        EXPECT_GT(at("qte_victory", 0.3f, "SlashTail_01").y, at("idle", 0.0f, "head").y);
        // The battle walk travels forward, the leap back backward.
        EXPECT_LT(at("battle_move", 1.0f, "mover").z, at("battle_move", 0.0f, "mover").z - 1.0f);
        EXPECT_GT(at("leap_backward", 1.0f, "mover").z, 1.0f);
        GetModelManager()->ReleaseModel(m);
    }
    EXPECT_TRUE(m_log.Errors().empty()) << ::testing::PrintToString(m_log.Errors());
}

// Each kind swings its own weapon its own way: any two kinds point their
// weapons apart at some point of the swing in nearly every blow (each kind's
// third quick blow is a thrust, and thrusts look alike); every blow
// starts its trail before it lands and ends it after; the trail's bone lays
// its outer edge (-z) up the weapon; the pawn thrusts its spear and the rook
// brings its mace down from above its head.
TEST_F(ChessDataGlTest, EachKindSwingsItsOwnBlowsWithTheirTrails) {
    const char* kinds[] = {"pawn", "knight", "bishop", "rook", "queen", "king"};
    const char* blows[] = {"quick_attack1", "quick_attack2", "quick_attack3", "quick_attack4",
                           "quick_attack5", "strong_attack1", "strong_attack2"};
    RenderModel* models[6] = {};
    for (int k = 0; k < 6; ++k) ASSERT_NE(models[k] = Load(kinds[k]), nullptr);
    auto pose = [&](int k, const std::string& sequence, float t) {
        const Sequence* s = models[k]->FindSequenceByName(sequence.c_str());
        EXPECT_NE(s, nullptr) << kinds[k] << " " << sequence;
        return PoseAt(*models[k], s, t);
    };
    auto bone = [&](int k, const char* name) { return size_t(models[k]->GetBoneIndex(name)); };
    // The weapon's direction (its bone's +y) along a blow.
    auto weaponPath = [&](int k, const char* blow) {
        std::vector<Vec3> path;
        for (float t = 0.1f; t < 0.95f; t += 0.05f)
            path.push_back(pose(k, blow, t)[bone(k, "Weapon_01")].TransformVector({0, 1, 0}).GetNormalized());
        return path;
    };
    for (int a = 0; a < 6; ++a)
        for (int b = a + 1; b < 6; ++b) {
            std::string alike;
            for (const char* blow : blows) {
                const std::vector<Vec3> pa = weaponPath(a, blow), pb = weaponPath(b, blow);
                float widest = 0.0f;
                for (size_t i = 0; i < pa.size(); ++i)
                    widest = std::fmax(widest, std::acos(std::fmin(std::fmax(pa[i].Dot(pb[i]), -1.0f), 1.0f)));
                if (widest * 180.0f / 3.14159265f < 25.0f) alike += std::string(" ") + blow;
            }
            EXPECT_LE(std::count(alike.begin(), alike.end(), ' '), 1) << kinds[a] << " and " << kinds[b] << ":" << alike;
        }
    const int start = GetFrameCommandId("tail_start"), stop = GetFrameCommandId("tail_stop");
    const int attack = GetFrameCommandId("ai_attack1"), qte = GetFrameCommandId("qte_attack");
    for (int k = 0; k < 6; ++k) {
        SCOPED_TRACE(kinds[k]);
        std::vector<std::string> names = {"qte_attack"};
        for (const char* blow : blows) names.insert(names.end(), {blow, std::string("npc_") + blow});
        for (const std::string& name : names) {
            const Sequence* s = models[k]->FindSequenceByName(name.c_str());
            ASSERT_NE(s, nullptr) << name;
            float on = -1, hit = -1, off = -1;
            for (const FrameCommand& c : s->frameCommands) {
                const bool tail = int(c.command) == start || int(c.command) == stop;
                if (tail) EXPECT_STREQ(c.text ? c.text : "", "0") << name;
                if (int(c.command) == start) on = c.position;
                if (int(c.command) == stop) off = c.position;
                if (int(c.command) == attack || int(c.command) == qte) hit = c.position;
            }
            EXPECT_GE(on, 0.0f) << name;
            EXPECT_LT(on, hit) << name;
            EXPECT_LT(hit, off) << name;
        }
        const std::vector<Matrix44> rest = pose(k, "idle", 0.0f);
        const Vec3 edge = rest[bone(k, "SlashTail_01")].TransformVector({0, 0, -1});
        EXPECT_GT(edge.y, 0.99f);
    }
    // The spear thrusts: at the blow it points ahead, its tip far forward.
    const Sequence* thrust = models[0]->FindSequenceByName("quick_attack1");
    float hitAt = 0.5f;
    for (const FrameCommand& c : thrust->frameCommands)
        if (int(c.command) == attack) hitAt = c.position;
    const std::vector<Matrix44> p = pose(0, "quick_attack1", hitAt);
    EXPECT_LT(p[bone(0, "Weapon_01")].TransformVector({0, 1, 0}).GetNormalized().z, -0.8f);
    EXPECT_LT(p[bone(0, "SlashTail_01")].GetTranslation().z, -1.0f);
    // The mace comes down from above the rook's head to below its shoulders.
    const float head = pose(3, "idle", 0.0f)[bone(3, "head")].GetTranslation().y;
    const float shoulder = pose(3, "idle", 0.0f)[bone(3, "arm_r")].GetTranslation().y;
    EXPECT_GT(pose(3, "quick_attack1", 0.35f)[bone(3, "Weapon_01")].GetTranslation().y, head + 0.5f);
    EXPECT_LT(pose(3, "quick_attack1", 0.55f)[bone(3, "SlashTail_01")].GetTranslation().y, shoulder);

    for (RenderModel* m : models) GetModelManager()->ReleaseModel(m);
    EXPECT_TRUE(m_log.Errors().empty()) << ::testing::PrintToString(m_log.Errors());
}

// Seen from the front and above like the board camera sees them, each kind
// shows an outline of its own, in either skin, drawn in its side's colour.
TEST_F(ChessDataGlTest, TheSixKindsStandApartInBothSkins) {
    const auto table = ReadChessColourTable();
    ASSERT_EQ(table.size(), 4u);
    const char* kinds[] = {"pawn", "knight", "bishop", "rook", "queen", "king"};
    RenderModel* models[6] = {};
    for (int k = 0; k < 6; ++k) ASSERT_NE(models[k] = Load(kinds[k]), nullptr);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    do StartAsyncLoading(nullptr);
    while (DispatchAsyncLoadCallbacks() && std::chrono::steady_clock::now() < until);
    SetPassCallback(
        4,
        [](int, int, int, bool begin, int, void*) {
            if (begin) DeviceClear(0xFF000000u, 3);
            return true;
        },
        nullptr);
    cvars::g_lightDir.SetFloat(0.0f);
    cvars::g_lightDirVert.SetFloat(60.0f);
    MarkGlobalParamsDirty(kAllGlobalParamsDirty);
    // One frame of twelve figures, four columns by three rows: white kinds
    // in the first six cells, black in the last six. The view of each: from
    // ahead of the figure (it faces -z) and 40 degrees up.
    constexpr unsigned kColumns = 4, kRows = 3, kCellW = kSize / kColumns, kCellH = kSize / kRows;
    const float s = 0.12f, c = std::cos(0.7f), n = std::sin(0.7f);
    RenderEntity entities[12];
    std::vector<Matrix44> worlds[12];
    for (int i = 0; i < 12; ++i) {
        RenderModel& m = *models[i % 6];
        entities[i].SetModel(&m, m.GetSkinIndex(i < 6 ? "white" : "black"));
        Matrix44 view;
        view.m[0][0] = s, view.m[0][1] = 0, view.m[0][2] = 0;
        view.m[1][0] = 0, view.m[1][1] = s * c, view.m[1][2] = -s * n * 0.2f;
        view.m[2][0] = 0, view.m[2][1] = s * n, view.m[2][2] = s * c * 0.2f;
        const float cx = (float(i % kColumns) + 0.5f) / kColumns * 2 - 1;
        const float bottom = 1 - float(i / kColumns + 1) / kRows * 2 + 0.08f;
        view.SetTranslation({cx, bottom, 0.5f});
        worlds[i] = PoseAt(m, nullptr, 0);
        for (Matrix44& w : worlds[i]) w = Matrix44::Multiply(w, view);
    }
    const auto ready = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    do StartAsyncLoading(nullptr);
    while (DispatchAsyncLoadCallbacks() && std::chrono::steady_clock::now() < ready);
    for (int i = 0; i < 12; ++i) entities[i].Draw(worlds[i].data(), 0, false);
    DrawTexturedRect2D(SceneTexture(kSceneBackBuffer), Vec2(0, 0), Vec2(kSize, kSize), 0xFFFFFFFFu, kRect2DModeCopy);
    ASSERT_NO_FATAL_FAILURE(RunGlFrame(true));
    std::vector<std::vector<bool>> masks;
    for (int i = 0; i < 12; ++i) {
        SCOPED_TRACE(std::string(kinds[i % 6]) + (i < 6 ? " white" : " black"));
        const unsigned x0 = (unsigned(i) % kColumns) * kCellW, y0 = (unsigned(i) / kColumns) * kCellH;
        std::vector<bool> mask(size_t(kCellW) * kCellH);
        int drawn = 0, own = 0;
        for (unsigned y = 0; y < kCellH; ++y)
            for (unsigned x = 0; x < kCellW; ++x) {
                const uint32_t p = m_gl.Pixel(x0 + x, y0 + y) & 0xFFFFFFu;
                if (((p >> 16) & 255) < 12 && ((p >> 8) & 255) < 12 && (p & 255) < 12) continue;  // the clear
                mask[size_t(y) * kCellW + x] = true;
                ++drawn;
                own += ChessColourClass(p, table, 0.25f) == (i < 6 ? "white_piece" : "black_piece") ? 1 : 0;
            }
        EXPECT_GT(drawn, 150);
        EXPECT_GT(own, drawn * 8 / 10);
        masks.push_back(mask);
    }
    for (RenderEntity& e : entities) e.Release();
    // Any two kinds differ in a good share of their outlines; a kind's two
    // skins share one outline.
    auto differ = [&](size_t a, size_t b) {
        int only = 0, either = 0;
        for (size_t i = 0; i < masks[a].size(); ++i) {
            only += masks[a][i] != masks[b][i] ? 1 : 0;
            either += masks[a][i] || masks[b][i] ? 1 : 0;
        }
        return either ? float(only) / float(either) : 0.0f;
    };
    for (size_t a = 0; a < 6; ++a) {
        EXPECT_LT(differ(a, a + 6), 0.1f) << kinds[a];
        for (size_t b = a + 1; b < 6; ++b) {
            EXPECT_GT(differ(a, b), 0.11f) << kinds[a] << " and " << kinds[b];
        }
    }
    EXPECT_TRUE(m_log.Errors().empty()) << ::testing::PrintToString(m_log.Lines());
    for (RenderModel* m : models) GetModelManager()->ReleaseModel(m);
}

// The cache the build made from data/shaders belongs to the shaders the game
// mounts, global.fx included, and the material manager takes it whole.
TEST_F(ChessDataGlTest, TheShaderCacheMatchesTheMountedShaders) {
    MaterialManager* manager = GetMaterialManager();
    EXPECT_STREQ(manager->CacheState(), "GLOBAL");
    void* buffer = nullptr;
    uint32_t size = 0;
    ASSERT_TRUE(FileServer::LoadFile("shaders_cache/shaders.sc12", &buffer, &size));
    ASSERT_GE(size, 12u);
    uint32_t header[3];
    std::memcpy(header, buffer, sizeof header);
    ReleaseTempBuffer(buffer);
    EXPECT_EQ(header[1], ComputeShaderFolderChecksum());
    EXPECT_EQ(header[2], manager->GlobalFxChecksum());
    EXPECT_NE(manager->GlobalFxChecksum(), 0u);
    // The chess programs are in it and the chess pattern found them.
    EXPECT_NE(manager->Shaders().GetShader("chess\\skinned_v", true), nullptr);
    EXPECT_NE(manager->Shaders().GetShader("chess\\skinned", false), nullptr);
    ASSERT_EQ(manager->Patterns().count("chess\\skinned"), 1u);
}

// The cache tool over a copy of data/shaders: a stray file (with a time
// stamp older than the cache) makes a cache that loads, where the old cache
// would stop the start; with nothing changed the files stay untouched.
class ShaderCacheToolTest : public ::testing::Test {
protected:
    void SetUp() override {
        StartEngineServices();
        m_root = fs::temp_directory_path() / ("vk2_chesscache_" + std::to_string(::getpid()));
        fs::remove_all(m_root);
        fs::create_directories(m_root / "data");
        fs::copy(BundledData() / "shaders", m_root / "data" / "shaders", fs::copy_options::recursive);
        std::ofstream(m_root / "list.txt") << (m_root / "data").string() << "\n";
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(m_root, ec);
    }
    int RunTool() {
        const std::string command = std::string("\"") + VK2_SHADERCACHE_TOOL + "\" \"" +
                                    (m_root / "data" / "shaders").string() + "\" > /dev/null 2>&1";
        return std::system(command.c_str());
    }
    // The cache state the shader table reaches on the mounted copy.
    std::string LoadState() {
        if (!FileServer::Init((m_root / "list.txt").c_str())) return "no mount";
        ShaderTable table;
        table.globalFxChecksum = ComputeGlobalFxChecksum();
        const bool ok = table.Load();
        std::string state = table.cacheState;
        FileServer::Shutdown();
        return (ok ? "" : "failed ") + state;
    }
    fs::path Cache() const { return m_root / "data" / "shaders_cache" / "shaders.sc12"; }

    fs::path m_root;
    vk2::test::LogCapture m_log;
};

TEST_F(ShaderCacheToolTest, AStrayFileRemakesTheCache) {
    ASSERT_EQ(RunTool(), 0);
    EXPECT_EQ(LoadState(), "GLOBAL");
    const auto made = fs::last_write_time(Cache()) - std::chrono::hours(1);
    fs::last_write_time(Cache(), made);
    ASSERT_EQ(RunTool(), 0);  // nothing changed: the cache stays as it was
    EXPECT_EQ(fs::last_write_time(Cache()), made);

    const fs::path stray = m_root / "data" / "shaders" / "chess" / "notes.txt";
    std::ofstream(stray) << "an editor's leftover\n";
    fs::last_write_time(stray, made - std::chrono::hours(1));
    EXPECT_EQ(LoadState(), "failed GLOBAL_OLD");  // what the start would meet
    EXPECT_TRUE(m_log.Contains(LogLevel::FATAL, "Can't load proper shaders cache file. Can't continue."));
    ASSERT_EQ(RunTool(), 0);
    EXPECT_EQ(LoadState(), "GLOBAL");

    fs::remove(stray);  // a file taken away remakes it too
    EXPECT_EQ(LoadState(), "failed GLOBAL_OLD");
    ASSERT_EQ(RunTool(), 0);
    EXPECT_EQ(LoadState(), "GLOBAL");
}

}  // namespace
}  // namespace vk2::rend::test
