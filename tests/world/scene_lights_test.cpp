// Dynamic lights: the table, linking into leaves and items, updates by
// flag, refusals, item refresh after a move, the leaf light constants and
// the light-constant pool.
#include <cmath>
#include <limits>

#include "drawing_fixture.h"
#include "render/material/material_instance.h"
#include "render/material/technique.h"
#include "render/model/model_materials.h"
#include "world/scene_render_bridge.h"

namespace vk2::rend::test {
namespace {

// One open zone x 0-40 of four leaves, 10 wide each.
class LightsTest : public DrawingTest {
protected:
    void SetUp() override {
        DrawingTest::SetUp();
        LoadZones({OpenZone(1, Box(0, 0, 0, 40, 10, 10),
                            {Box(0, 0, 0, 10, 10, 10), Box(10, 0, 0, 20, 10, 10), Box(20, 0, 0, 30, 10, 10),
                             Box(30, 0, 0, 40, 10, 10)},
                            {0, 1})});
    }
    static QuadTreeNode& L(uint32_t i) { return Leaf(1, i); }
};

TEST_F(LightsTest, AddRemoveAndAddReuseTheIndexAndRefusalsChangeNothing) {
    const uint8_t a = Scene::AddLight(Light({5, 5, 5}, 1, 3));
    const uint8_t b = Scene::AddLight(Light({15, 5, 5}, 1, 3));
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 1);
    EXPECT_EQ(Slots(L(0)), std::vector<int>{0});
    EXPECT_EQ(Slots(L(1)), std::vector<int>{1});
    Scene::RemoveLight(a);
    EXPECT_TRUE(Slots(L(0)).empty());
    EXPECT_EQ(Scene::GetLight(0), nullptr);
    EXPECT_EQ(Scene::AddLight(Light({5, 5, 5}, 1, 3)), a);
    EXPECT_EQ(Scene::CountLights(), 2u);

    // Refused: no light, an index past the table, an inactive index.
    Scene::RemoveLight(b);
    const std::vector<int> before = Slots(L(0));
    for (uint8_t bad : {uint8_t(255), uint8_t(32), uint8_t(40), b}) {
        Scene::RemoveLight(bad);
        Scene::UpdateLight(bad, Light({5, 5, 5}, 1, 3), LightUpdateFlags::kPosition);
    }
    EXPECT_EQ(Slots(L(0)), before);
    EXPECT_TRUE(Slots(L(1)).empty());
    EXPECT_EQ(Scene::CountLights(), 1u);
    EXPECT_EQ(Scene::AddLight(Light({35, 5, 5}, 1, 3)), b);  // the freed index once more

    // The 33rd light.
    for (int i = 2; i < 32; ++i) ASSERT_NE(Scene::AddLight(Light({-100, 5, 5}, 1, 3)), kNoLight);
    m_log.Clear();
    EXPECT_EQ(Scene::AddLight(Light({5, 5, 5}, 1, 3)), kNoLight);
    ASSERT_EQ(m_log.Errors().size(), 1u);
    EXPECT_NE(m_log.Errors()[0].find("32"), std::string::npos);
    EXPECT_EQ(Slots(L(0)), std::vector<int>{0});
    EXPECT_EQ(GetSceneRenderBridge().Light(32), nullptr);
    EXPECT_NE(GetSceneRenderBridge().Light(0), nullptr);
}

TEST_F(LightsTest, UpdatesByFlag) {
    const uint16_t item = Item(Box(4, 4, 4, 6, 6, 6));
    const uint8_t light = Scene::AddLight(Light({5, 5, 5}, 1, 3));
    LightIndexList& list = *Scene::GetItem(item)->lights;
    EXPECT_EQ(Indices(list), std::vector<int>{light});
    struct Case {
        uint32_t flags;
        bool relinks;
    } cases[] = {{LightUpdateFlags::kInnerRadius, false}, {LightUpdateFlags::kDiffuseColor, false},
                 {LightUpdateFlags::kSpecularColor, false}, {LightUpdateFlags::kIntensity, false},
                 {LightUpdateFlags::kPosition, true}, {LightUpdateFlags::kOuterRadius, true}};
    for (const Case& c : cases) {
        // Back at the start, then moved to leaf 2 with every field changed.
        Scene::UpdateLight(light, Light({5, 5, 5}, 1, 3), 63);
        L(0).lightsDirty = 0;
        list.changed = 0;
        LightDesc moved = Light({25, 5, 5}, 2, 3, 0xFF00FF00u, 3.0f);
        if (c.flags == LightUpdateFlags::kOuterRadius) moved = Light({5, 5, 5}, 1, 30);
        Scene::UpdateLight(light, moved, c.flags);
        if (c.relinks) {
            EXPECT_EQ(Slots(L(2)), std::vector<int>{light}) << c.flags;
            EXPECT_EQ(Slots(L(0)), c.flags == LightUpdateFlags::kOuterRadius ? std::vector<int>{light}
                                                                              : std::vector<int>{})
                << c.flags;
        } else {
            EXPECT_EQ(Slots(L(0)), std::vector<int>{light}) << c.flags;
            EXPECT_TRUE(Slots(L(2)).empty()) << c.flags;
            EXPECT_EQ(L(0).lightsDirty, 1) << c.flags;
            EXPECT_EQ(Indices(list), std::vector<int>{light}) << c.flags;
            EXPECT_EQ(list.changed, 1) << c.flags;
        }
    }
    EXPECT_EQ(Scene::GetLightDesc(light).outerRadius, 30.0f);
}

TEST_F(LightsTest, FullListsAndRadii) {
    // Four lights fill leaf 1; a fifth reaching leaves 0 and 1 is linked
    // nowhere, and leaf 0 loses it again.
    std::vector<int> four;
    for (int i = 0; i < 4; ++i) four.push_back(Scene::AddLight(Light({15, 5, 5}, 1, 3)));
    EXPECT_EQ(Slots(L(1)), four);
    const uint8_t fifth = Scene::AddLight(Light({10, 5, 5}, 1, 3));
    ASSERT_NE(fifth, kNoLight);
    EXPECT_NE(Scene::GetLight(fifth), nullptr);
    EXPECT_TRUE(Slots(L(0)).empty());
    EXPECT_EQ(L(0).lightsDirty, 1);
    EXPECT_EQ(Slots(L(1)), four);

    // An item's list stops at 4: five lights reach an item across leaves 2 and 3.
    const uint16_t item = Item(Box(29, 4, 4, 31, 6, 6));
    std::vector<int> reach;
    for (int i = 0; i < 3; ++i) reach.push_back(Scene::AddLight(Light({25, 5, 5}, 1, 4.5f)));
    for (int i = 0; i < 2; ++i) reach.push_back(Scene::AddLight(Light({35, 5, 5}, 1, 4.5f)));
    EXPECT_EQ(Slots(L(3)), (std::vector<int>{reach[3], reach[4]}));
    reach.resize(4);
    EXPECT_EQ(Indices(*Scene::GetItem(item)->lights), reach);

    // A light reaching both of an item's leaves is listed once.
    const uint16_t across = Item(Box(8, 4, 4, 11, 6, 6));
    Scene::RemoveLight(uint8_t(four[0]));
    const uint8_t both = Scene::AddLight(Light({10, 5, 5}, 0, 1));
    EXPECT_EQ(Slots(L(0)), std::vector<int>{both});
    EXPECT_EQ(Slots(L(1)).back(), both);
    EXPECT_EQ(Indices(*Scene::GetItem(across)->lights), std::vector<int>{both});

    // Radii below 0.001 and lights that are not finite reach nothing.
    const float nan = std::nanf("");
    for (const LightDesc& d : {Light({35, 5, 5}, 0, 0.0005f), Light({nan, 5, 5}, 0, 3), Light({35, 5, 5}, 0, nan),
                               Light({35, 5, 5}, 0, std::numeric_limits<float>::infinity())}) {
        const std::vector<int> leaf3 = Slots(L(3));
        const uint8_t i = Scene::AddLight(d);
        EXPECT_EQ(Slots(L(3)), leaf3);
        Scene::RemoveLight(i);
    }
}

TEST_F(LightsTest, AMovedItemDropsAndGainsLightsInAscendingOrder) {
    const uint8_t l0 = Scene::AddLight(Light({5, 5, 5}, 1, 4));    // leaf 0
    const uint8_t l1 = Scene::AddLight(Light({25, 5, 5}, 1, 4));   // leaf 2
    const uint8_t l2 = Scene::AddLight(Light({9, 5, 5}, 1, 4));    // leaves 0 and 1
    const uint8_t l3 = Scene::AddLight(Light({22, 5, 5}, 1, 4));   // leaves 1 and 2
    const uint16_t item = Item(Box(7, 4, 4, 8, 6, 6));
    LightIndexList& list = *Scene::GetItem(item)->lights;
    EXPECT_EQ(Indices(list), (std::vector<int>{l0, l2}));
    list.changed = 0;
    Scene::SetItemBounds(Box(21, 4, 4, 23, 6, 6), item, {22, 5, 5});
    EXPECT_EQ(Indices(list), (std::vector<int>{l1, l3}));
    EXPECT_EQ(list.changed, 1);
    // Across two leaves: only the lights that reach the box.
    Scene::SetItemBounds(Box(19, 4, 4, 20.5f, 6, 6), item, {20, 5, 5});
    EXPECT_EQ(Indices(list), (std::vector<int>{l3}));
}

TEST_F(LightsTest, LeafLightConstants) {
    QuadTreeNode& leaf = L(0);
    ASSERT_EQ(leaf.partCount, 2);
    ASSERT_NE(leaf.instances[0], nullptr);
    const uint8_t a = Scene::AddLight(Light({1, 2, 3}, 2, 6, 0xFF804020u, 2.0f));
    NextFrame();
    See(leaf, 1);
    QuadTreeNode::Draw(&leaf);
    const auto* block = static_cast<const LightBlock*>(leaf.lightBlock);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(leaf.lightsDirty, 0);
    const float pos[4] = {1, 2, 3, 0};
    const float colour[4] = {1.00392f, 0.50196f, 0.25098f, 2.0f};
    for (int c = 0; c < 4; ++c) {
        EXPECT_FLOAT_EQ(block->lightsPos[0][c], pos[c]);
        EXPECT_NEAR(block->lightsColors[0][c], colour[c], 1e-5f);
        EXPECT_NEAR(block->lightsColors[1][c], colour[c], 1e-5f);  // colour B after the one light
    }
    EXPECT_FLOAT_EQ(block->lightsSize[0][0], 0.25f);
    EXPECT_FLOAT_EQ(block->lightsSize[0][3], -0.5f);
    const ModelMaterialHooks& hooks = GetModelMaterialHooks();
    for (int k = 0; k < 2; ++k) {
        MaterialInstance* instance = leaf.instances[k];
        struct Slot {
            uint32_t id;
            const float* at;
            uint32_t count;
        } slots[] = {{model_param::kLightsPos, &block->lightsPos[0][0], 4},
                     {model_param::kLightsColors, &block->lightsColors[0][0], 8},
                     {model_param::kLightsSize, &block->lightsSize[0][0], 2}};
        for (const Slot& s : slots) {
            const MaterialParamValue* p = hooks.instanceParam(instance, s.id);
            ASSERT_NE(p, nullptr) << s.id;
            EXPECT_EQ(p->data, s.at) << s.id;
            EXPECT_EQ(p->borrowedCount, s.count) << s.id;
        }
        EXPECT_EQ(instance->pinWord & PinMask(kPinLight), SetPin(1, kPinLight, 0));
    }

    // Three more lights: slots 1 to 3 of the range vectors.
    const float spans[3] = {1, 2, 4};
    for (float s : spans) Scene::AddLight(Light({5, 5, 5}, 1, 1 + s));
    QuadTreeNode::Draw(&leaf);
    EXPECT_EQ(block, leaf.lightBlock);
    EXPECT_FLOAT_EQ(block->lightsSize[0][1], 1.0f);    // light 1: A.y, A.z
    EXPECT_FLOAT_EQ(block->lightsSize[0][2], -1.0f);
    EXPECT_FLOAT_EQ(block->lightsSize[1][1], 0.5f);    // light 2: B.y, B.z
    EXPECT_FLOAT_EQ(block->lightsSize[1][2], -0.5f);
    EXPECT_FLOAT_EQ(block->lightsSize[1][0], 0.25f);   // light 3: B.x, B.w
    EXPECT_FLOAT_EQ(block->lightsSize[1][3], -0.25f);
    EXPECT_EQ(leaf.instances[0]->pinWord & PinMask(kPinLight), SetPin(4, kPinLight, 0));
    EXPECT_NEAR(block->lightsColors[4][0], colour[0], 1e-5f);  // colour B of light 0 after four

    // A clean leaf is not rebuilt.
    const_cast<LightBlock*>(block)->lightsPos[0][0] = 99.0f;
    QuadTreeNode::Draw(&leaf);
    EXPECT_EQ(block->lightsPos[0][0], 99.0f);

    // Inner past outer keeps a finite slope.
    Scene::UpdateLight(a, Light({1, 2, 3}, 7, 6), LightUpdateFlags::kInnerRadius);
    QuadTreeNode::Draw(&leaf);
    EXPECT_FLOAT_EQ(block->lightsSize[0][0], 1000.0f);

    // Losing every light gives the block back; the light bits become 0.
    const uint32_t inUse = Scene::LightConstantsInUse();
    for (uint8_t i = 0; i < 4; ++i) Scene::RemoveLight(i);
    QuadTreeNode::Draw(&leaf);
    EXPECT_EQ(leaf.lightBlock, nullptr);
    EXPECT_EQ(Scene::LightConstantsInUse(), inUse - 1);
    for (int k = 0; k < 2; ++k) EXPECT_EQ(leaf.instances[k]->pinWord & PinMask(kPinLight), 0u);
}

TEST_F(LightsTest, ThePoolGrowsBy512AndUnloadGivesTheLeavesBlocksBack) {
    Scene::FreeLightConstantsPool();
    std::vector<LightBlock*> taken;
    for (int i = 0; i < 512; ++i) taken.push_back(Scene::TakeLightConstants());
    EXPECT_EQ(Scene::LightConstantsPoolSize(), 512u);
    taken.push_back(Scene::TakeLightConstants());
    EXPECT_EQ(Scene::LightConstantsPoolSize(), 1024u);
    for (LightBlock* b : taken) Scene::ReturnLightConstants(b);
    EXPECT_EQ(Scene::LightConstantsInUse(), 0u);

    // A light kept across a level change: the leaves' blocks go back and
    // the light forgets its home node; the pool does not grow per level.
    const uint8_t kept = Scene::AddLight(Light({5, 5, 5}, 1, 8));
    for (int level = 0; level < 3; ++level) {
        NextFrame();
        See(L(0), 1);
        QuadTreeNode::Draw(&L(0));
        EXPECT_EQ(Scene::LightConstantsInUse(), 1u);
        Scene::Unload();
        EXPECT_EQ(Scene::LightConstantsInUse(), 0u);
        EXPECT_EQ(Scene::GetLight(kept)->homeNode, nullptr);
        Scene::UpdateLight(kept, Light({6, 5, 5}, 1, 8), LightUpdateFlags::kPosition);
        ASSERT_TRUE(Scene::Load("levels/d/d"));
        Scene::UpdateLight(kept, Light({5, 5, 5}, 1, 8), LightUpdateFlags::kPosition);
        EXPECT_EQ(Slots(L(0)), std::vector<int>{kept});
    }
    EXPECT_EQ(Scene::LightConstantsPoolSize(), 1024u);
}

}  // namespace
}  // namespace vk2::rend::test
