// The scene-light member in the save image: none, a light, a load that adds
// the light anew, and an image that ends early.
#include <gtest/gtest.h>

#include <cstring>

#include "entity/save_game.h"
#include "entity/scene_light_serializer.h"
#include "world/drawing/scene_lights.h"

namespace vk2::ai {
namespace {

// Runs the serializer on a single member byte that holds a light index, writing it into a save
// image and reading it back. A member without a light is stored as a zero flag byte, and a held
// light as a one followed by its 32-byte description. Each test starts and ends with the scene's
// lights reset, since indices and counts are checked exactly.
class SceneLightMember : public ::testing::Test {
protected:
    void SetUp() override { rend::Scene::ResetLights(); }
    void TearDown() override { rend::Scene::ResetLights(); }
    const SceneLightSerializer& s = SceneLightSerializer::Instance();
};

TEST_F(SceneLightMember, SaveAndLoad) {
    rend::LightDesc d;
    d.position = {1, 2, 3};
    d.innerRadius = 0.5f;
    d.outerRadius = 4.0f;
    d.diffuseColor = 0xFF804020u;
    d.specularColor = 0x80FFFFFFu;
    d.intensity = 1.5f;
    uint8_t none = rend::kNoLight, light = rend::Scene::AddLight(d);
    ASSERT_EQ(light, 0);

    SaveGame image;
    ASSERT_TRUE(image.Begin());
    s.Save(&none, image);
    // 24 bytes already stand in the image after Begin, so the empty member's single flag byte is
    // number 25.
    EXPECT_EQ(image.Size(), 25u);
    EXPECT_EQ(image.Bytes()[24], 0);
    s.Save(&light, image);
    ASSERT_EQ(image.Size(), 25u + 33u);
    EXPECT_EQ(image.Bytes()[25], 1);
    EXPECT_EQ(std::memcmp(image.Bytes().data() + 26, &d, 32), 0);
    ASSERT_TRUE(image.Finish());

    ASSERT_TRUE(image.CheckHeader());
    // Both start at a value that is neither expected result, so Load has to write each one.
    uint8_t a = 7, b = 7;
    s.Load(&a, image);
    s.Load(&b, image);
    EXPECT_EQ(a, rend::kNoLight);
    ASSERT_EQ(b, 1);  // registered anew beside the light still held
    const rend::LightDesc back = rend::Scene::GetLightDesc(b);
    EXPECT_EQ(std::memcmp(&back, &d, sizeof d), 0);
    EXPECT_EQ(rend::Scene::CountLights(), 2u);
}

TEST_F(SceneLightMember, AnImageEndingEarlyGivesNoLight) {
    // With 32 bytes kept, the flag and 31 of the 32 description bytes are there: one short of a
    // whole light.
    for (size_t keep : {size_t(0), size_t(1), size_t(20), size_t(32)}) {
        SaveGame image;
        ASSERT_TRUE(image.Begin());
        if (keep > 0) {
            image.WriteByte(1);
            for (size_t i = 1; i < keep; ++i) image.WriteByte(0);
        }
        ASSERT_TRUE(image.Finish());
        ASSERT_TRUE(image.CheckHeader());
        uint8_t member = 3;
        s.Load(&member, image);
        EXPECT_EQ(member, rend::kNoLight) << keep;
        EXPECT_EQ(rend::Scene::CountLights(), 0u) << keep;
    }
}

}  // namespace
}  // namespace vk2::ai
