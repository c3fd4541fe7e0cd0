// Projectors: their frusta and parameters, refused parameters, the
// texture references of the list, the projector pass over visible leaves
// and items with its shared sets and counters; and the frame scratch chain.
#include <cmath>
#include <limits>

#include "drawing_fixture.h"
#include "render/material/material_instance.h"
#include "render/material/technique.h"
#include "render/model/model_materials.h"
#include "render/texture/texture.h"
#include "render/texture/texture_ref.h"

namespace vk2::rend::test {
namespace {

// The scratch memory is a chain of 16384-byte blocks. An allocation comes from the current block
// or moves on to the next; a rewind returns to the first block and keeps the chain.
TEST(FrameScratch, RewindRequestsAndSteadyFrames) {
    // Starts from an empty chain whatever ran before. The rewind then provides the first block.
    Scene::FreeFrameScratch();
    Scene::RewindFrameScratch();
    EXPECT_EQ(Scene::FrameScratchCurrentBlock(), 1u);
    EXPECT_EQ(Scene::FrameScratchBytesFree(), 16384u);
    uint8_t* a = static_cast<uint8_t*>(Scene::AllocFrameScratch(10000));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(Scene::FrameScratchBytesFree(), 6384u);
    // Larger than what is left: the next block, appended at the chain's end.
    uint8_t* b = static_cast<uint8_t*>(Scene::AllocFrameScratch(8000));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(Scene::FrameScratchBlockCount(), 2u);
    EXPECT_EQ(Scene::FrameScratchCurrentBlock(), 2u);
    EXPECT_EQ(Scene::FrameScratchBytesFree(), 8384u);
    // Fills both ranges to their full size, so that a pointer with too little memory behind it can
    // show up.
    std::memset(a, 1, 10000);
    std::memset(b, 2, 8000);
    // Steady frames reuse the chain.
    for (int frame = 0; frame < 5; ++frame) {
        Scene::RewindFrameScratch();
        EXPECT_EQ(Scene::FrameScratchCurrentBlock(), 1u);
        // The same sizes in the same order give the same addresses, so contents last only until
        // the next rewind.
        EXPECT_EQ(Scene::AllocFrameScratch(10000), a);
        EXPECT_EQ(Scene::AllocFrameScratch(8000), b);
        EXPECT_EQ(Scene::FrameScratchBlockCount(), 2u);
    }
    LogCapture log;
    // A request must fit into one block, since blocks are not joined: 16385 fails with one logged
    // error, while 16384, exactly a block, succeeds.
    EXPECT_EQ(Scene::AllocFrameScratch(16385), nullptr);
    EXPECT_EQ(log.Errors().size(), 1u);
    EXPECT_NE(Scene::AllocFrameScratch(16384), nullptr);
    Scene::FreeFrameScratch();
    EXPECT_EQ(Scene::FrameScratchBlockCount(), 0u);
}

// One open zone of four leaves, each 10 wide in x, all marked as seen from a camera in front of
// them. Tests add projectors and items, run Scene::ApplyProjectors and read the result from
// counters, sets and leaves.
class ProjectorsTest : public DrawingTest {
protected:
    void SetUp() override {
        DrawingTest::SetUp();
        LoadZones({OpenZone(1, Box(0, 0, 0, 40, 10, 10),
                            {Box(0, 0, 0, 10, 10, 10), Box(10, 0, 0, 20, 10, 10), Box(20, 0, 0, 30, 10, 10),
                             Box(30, 0, 0, 40, 10, 10)},
                            {0, 1})});
        m_camera = Looking({20, 5, -30}, {0, 0, 1});
        m_camera.fov = 1.5f;
        GetSceneState().currentCamera = &m_camera;
        Scene::RewindFrameScratch();
        NextFrame();
        for (uint32_t i = 0; i < 4; ++i) See(Leaf(1, i), 1);
    }
    void TearDown() override {
        // The scene state holds a plain pointer to this fixture's camera, so it is cleared before
        // the fixture is destroyed.
        GetSceneState().currentCamera = nullptr;
        DrawingTest::TearDown();
    }
    // A narrow projector over the leaf at x (looking along +z).
    static int32_t Over(float x, uint32_t colour = 0xFF336699u, Texture* texture = nullptr) {
        return Scene::AddProjector(texture, Matrix44{}, {x, 5, -1}, 0.5f, 1.0f, 0.5f, 12.0f, colour);
    }
    // An item seen in view 0 this frame.
    uint16_t SeenItem(const BoundingBox& box) {
        const uint16_t index = Item(box);
        SceneItem* item = Scene::GetItem(index);
        item->frameStamp = GetSceneState().frameCounter;
        item->visibility = 1;
        // Left at 0, the item would count as the owner of projector 0 and lose that projector's
        // light.
        item->ownProjector = -1;  // a new record starts at 0
        return index;
    }
    Camera m_camera;
};

TEST_F(ProjectorsTest, FrustumAndParametersAndRefusals) {
    ASSERT_EQ(Scene::AddProjector(nullptr, Matrix44{}, {0, 0, 0}, 1.5707964f, 2.0f, 1.0f, 11.0f, 0xFFFFFFFFu), 0);
    const Projector& p = Scene::GetProjectors()[0];
    // fov is the full vertical angle: tan(45 degrees) = 1 gives a half height of 11 at far
    // distance 11, and aspect 2 a half width of 22. In z the box runs from the near to the far
    // distance.
    const float bounds[6] = {-22, -11, 1, 22, 11, 11};
    for (int a = 0; a < 3; ++a) {
        EXPECT_NEAR(p.bounds.min[a], bounds[a], 1e-4f) << a;
        EXPECT_NEAR(p.bounds.max[a], bounds[3 + a], 1e-4f) << a;
    }
    // Offsets start at the near plane's centre, not at the projector, so z is 11 - 1 = 10.
    const Vec3 offsets[4] = {{22, 11, 10}, {-22, 11, 10}, {-22, -11, 10}, {22, -11, 10}};
    for (int i = 0; i < 4; ++i)
        for (int a = 0; a < 3; ++a) EXPECT_NEAR(p.farCornerOffsets[i][a], offsets[i][a], 1e-4f) << i;
    // The first two are 0.5 / (aspect * tan) = 0.25 and 0.5 / tan = 0.5, which map the frustum's
    // width and height to +-0.5 after the divide by depth. The last two map depth to 0..1 as z *
    // 0.1 - 0.1: 0 at the near distance 1, 1 at the far distance 11.
    const float params[4] = {0.25f, 0.5f, 0.1f, -0.1f};
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(p.projParams[i], params[i], 1e-6f) << i;
    EXPECT_NEAR(p.nearCenter.z, 1.0f, 1e-6f);

    const float inf = std::numeric_limits<float>::infinity(), nan = std::nanf("");
    struct Case {
        float fov, aspect, nearDist, farDist;
    } refused[] = {{0, 1, 1, 2}, {3.1416f, 1, 1, 2}, {-1, 1, 1, 2}, {1, 0, 1, 2}, {1, -1, 1, 2}, {1, 1, -0.1f, 2},
                   {1, 1, 2, 2}, {1, 1, 3, 2}, {nan, 1, 1, 2}, {1, inf, 1, 2}, {1, 1, 1, inf}};
    for (const Case& c : refused)
        EXPECT_EQ(Scene::AddProjector(nullptr, Matrix44{}, {0, 0, 0}, c.fov, c.aspect, c.nearDist, c.farDist, 0), -1)
            << c.fov << " " << c.aspect << " " << c.nearDist << " " << c.farDist;
    Matrix44 broken;
    broken.m[1][1] = nan;
    EXPECT_EQ(Scene::AddProjector(nullptr, broken, {0, 0, 0}, 1, 1, 1, 2, 0), -1);
    EXPECT_EQ(Scene::AddProjector(nullptr, Matrix44{}, {nan, 0, 0}, 1, 1, 1, 2, 0), -1);
    // A refused projector leaves no entry, so the indices of the accepted ones stay without gaps.
    EXPECT_EQ(Scene::GetProjectors().size(), 1u);

    // The list holds a reference on each texture until it is emptied.
    Texture* texture = CreateDynamicTexture("ProjectedSlide", 4, 4, 4, false);
    ASSERT_NE(texture, nullptr);
    // The test's own reference keeps the texture alive when the list drops its one, so the count
    // can still be read after the clear.
    AddTextureRef(texture);
    const int refs = texture->refCount.load();
    EXPECT_EQ(Over(5, 0, texture), 1);
    EXPECT_EQ(texture->refCount.load(), refs + 1);
    Scene::ClearProjectors();
    EXPECT_EQ(texture->refCount.load(), refs);
    ReleaseTexture(texture);
}

TEST_F(ProjectorsTest, ThePassLightsLeavesAndItemsWithSharedSets) {
    const uint16_t lit = SeenItem(Box(4, 4, 4, 6, 6, 6));
    const uint16_t own = SeenItem(Box(3, 4, 4, 4, 6, 6));
    const uint16_t elsewhere = SeenItem(Box(5.5f, 4, 4, 6.5f, 6, 6));
    const uint16_t unseen = Item(Box(6, 4, 4, 7, 6, 6));
    // An item is not lit by the projector it owns. This one is reached by projector 0 alone, so
    // its mask becomes empty and it gets no set.
    Scene::GetItem(own)->ownProjector = 0;
    Scene::GetItem(elsewhere)->ownProjector = 7;  // not in the list
    Scene::GetItem(unseen)->ownProjector = 0;
    ASSERT_EQ(Over(5), 0);
    ASSERT_EQ(Over(15, 0xFF00FF00u), 1);
    // Reaches from z -100 to -90, while the zone starts at 0: it counts in the total but not as
    // visible.
    ASSERT_EQ(Scene::AddProjector(nullptr, Matrix44{}, {5, 5, -100}, 0.1f, 1, 0.5f, 10, 0), 2);  // sees no zone
    Scene::ApplyProjectors();

    const ProjectorCounters& c = Scene::GetProjectorCounters();
    EXPECT_EQ(c.total, 3u);
    EXPECT_EQ(c.visible, 2u);
    EXPECT_EQ(c.leaves, 2u);
    EXPECT_EQ(c.items, 2u);  // lit and elsewhere; own loses its one bit
    // The pass resets the owner on the items it visits, so an owner has to be set again before
    // each pass. An index outside the list takes no bit away but is reset too.
    EXPECT_EQ(Scene::GetItem(own)->ownProjector, -1);
    EXPECT_EQ(Scene::GetItem(elsewhere)->ownProjector, -1);
    EXPECT_EQ(Scene::GetItem(unseen)->ownProjector, 0);  // not visible: not visited

    // Leaf 0 and the items over it share one set; leaf 1 has its own.
    const std::vector<ProjectorSet>& sets = Scene::GetProjectorSets();
    // Sets are keyed by their mask of projectors, one bit each: equal masks share a set, so two
    // leaves and two lit items need only two.
    ASSERT_EQ(sets.size(), 2u);
    EXPECT_EQ(sets[0].mask, 1u);
    EXPECT_EQ(sets[1].mask, 2u);
    ASSERT_EQ(sets[1].count, 1u);
    const Projector& second = Scene::GetProjectors()[1];
    // A projector's block is 16 floats: 12 of the texture matrix, then its 4 parameters from float
    // 12 on.
    EXPECT_EQ(std::memcmp(sets[1].blocks, second.texMatrix, 48), 0);
    EXPECT_EQ(std::memcmp(sets[1].blocks + 12, second.projParams, 16), 0);
    const float green[4] = {0, 1, 0, 1};
    for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(sets[1].colours[i], green[i]);

    const ModelMaterialHooks& hooks = GetModelMaterialHooks();
    for (uint32_t i = 0; i < 2; ++i) {
        QuadTreeNode& leaf = Leaf(1, i);
        EXPECT_EQ(leaf.drawStamp, int32_t(GetSceneState().frameCounter));
        // Bits 29 and 30 of the first queue word hold the number of projectors shown on the leaf,
        // here 1.
        EXPECT_EQ(leaf.queueWords[0] & 0x60000000u, 1u << 29) << i;
        EXPECT_EQ(leaf.queueWords[1] & 0x60000000u, 0x60000000u) << i;
        const MaterialParamValue* slot = hooks.instanceParam(leaf.instances[1], model_param::kProjLights);
        ASSERT_NE(slot, nullptr);
        // The material parameter points into the set instead of holding a copy, so the set must
        // stay in place while the leaf's instances use it. One projector takes 4 vectors of 4
        // floats.
        EXPECT_EQ(slot->data, sets[i].blocks);
        EXPECT_EQ(slot->borrowedCount, 4u);
        EXPECT_EQ(hooks.instanceParam(leaf.instances[0], model_param::kProjColors)->data, sets[i].colours);
        EXPECT_EQ(hooks.instanceParam(leaf.instances[0], model_param::kProjLightsSamplers)->data, sets[i].textures);
    }
    EXPECT_EQ(Leaf(1, 2).queueWords[0], 0u);

    // g_drawProjectors 0 runs no pass.
    Scene::ClearProjectors();
    // Would light leaf 2 if the pass ran. The total stays at 3 from the pass before, not 1, so the
    // counters are not even reset.
    Over(25);
    cvars::g_drawProjectors.SetInt(0);
    Scene::ApplyProjectors();
    EXPECT_EQ(Scene::GetProjectorCounters().total, 3u);
    EXPECT_EQ(Leaf(1, 2).queueWords[0], 0u);
}

TEST_F(ProjectorsTest, OnlyThe32FirstVisibleProjectorsLight) {
    const uint16_t item = SeenItem(Box(4, 4, 4, 6, 6, 6));
    // The list itself takes all 33. The limit lies in the pass, whose mask has 32 bits, so the
    // last projector gets no bit although it is over a visible leaf.
    for (int i = 0; i < 33; ++i) ASSERT_EQ(Over(i == 32 ? 15.0f : 5.0f), i);
    Scene::ApplyProjectors();
    // Its render entity binds at most 3 of the set's 32.
    const RenderEntity& entity = *Scene::GetItem(item)->renderEntity;
    // The set keeps all 32, but the count pinned on the entity is cut to 3, the most its two-bit
    // counterpart in the leaf's queue word can hold.
    EXPECT_EQ(entity.FramePinWord() & PinMask(kPinProjLights), SetPin(3, kPinProjLights, 0));
    EXPECT_EQ(Scene::GetProjectorCounters().items, 1u);
    EXPECT_EQ(Scene::GetProjectorCounters().visible, 32u);
    EXPECT_EQ(Scene::GetProjectorCounters().leaves, 1u);  // the 33rd, over leaf 1, lights nothing
    ASSERT_EQ(Scene::GetProjectorSets().size(), 1u);
    EXPECT_EQ(Scene::GetProjectorSets()[0].mask, 0xFFFFFFFFu);
    EXPECT_EQ(Scene::GetProjectorSets()[0].count, 32u);
    EXPECT_EQ(Leaf(1, 0).queueWords[0] & 0x60000000u, 3u << 29);  // at most 3 shown
    EXPECT_EQ(Leaf(1, 1).queueWords[0], 0u);
}

}  // namespace
}  // namespace vk2::rend::test
