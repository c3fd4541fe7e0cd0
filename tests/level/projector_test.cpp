// Projectors: the def clamps, switching, the frustum handed to the scene,
// bounds, properties, level nodes and save images; the soft-spot textures.
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "entity/save_game.h"
#include "level/lights_fixture.h"
#include "level/projector.h"
#include "render/texture/dds.h"
#include "render/texture/texture.h"

namespace vk2::ai::test {
namespace {

// Spawns projectors from defs and level nodes and checks the frustum they hand to the render
// scene. PrepareRender adds a projector to the scene's list if it is enabled, drawn, in sight and
// has a usable frustum, and the tests read that list back. Values from a def are clamped when it
// spawns, while those set later as properties are not, so the bounds must withstand bad ones. A
// separate test reads two texture files from the data directory and checks their texels, with no
// projector involved.
constexpr float kDeg = 0.0174533f;

// Holds the texture that the projectors draw with, so it must outlive their use of it.
class ProjectorTest : public LightsFixture {
protected:
    void SetUp() override {
        LightsFixture::SetUp();
        // "narrow" and "wide" lie outside the limits on purpose. "square" has values that are easy
        // to follow by hand: half of 90 degrees has a tangent of 1.
        ASSERT_TRUE(Defs(R"(
            narrow = { class = 'Projector', fov = 10, near_dist = 0, far_dist = 6 },
            wide = { class = 'Projector', fov = 170, near_dist = 4, far_dist = 2 },
            square = { class = 'Projector', fov = 90, near_dist = 1, far_dist = 11, width = 1, height = 0.5,
                       color = '255 0 0 255', texture = 'textures/spots/round' },
            bad_colour = { class = 'Projector', color = '1 2' },
        )"));
        m_texture.refCount = 1000;  // never released to a pool
    }
    Projector* Make(const char* def) {
        Projector* p = SpawnAs<Projector>(def);
        if (p) {
            // Tests have no device: the projector draws with a handle of the test's.
            rend::ReleaseTexture(p->m_texture);
            // The projector gives up its own reference and takes one on the test's texture, so the
            // count stays balanced when the projector releases it.
            p->m_texture = &m_texture;
            rend::AddTextureRef(&m_texture);
        }
        return p;
    }
    // The scene's list is emptied first, so what it holds afterwards comes from this one call.
    static void Frame(Projector* p) {
        rend::Scene::ClearProjectors();
        p->PrepareRender();
    }
    rend::Texture m_texture;
};

TEST_F(ProjectorTest, DefValuesAreClamped) {
    struct Case {
        const char* def;
        float fovDegrees, nearDist, farDist;
    };
    // The angle is kept within 25 and 165 degrees, the near distance at 0.01 or more, and the far
    // distance no smaller than the near one: 4 and 2 become 4 and 4. The plain class default is
    // 0.5 radians, about 28.6 degrees, and is not clamped.
    for (const Case& c : {Case{"narrow", 25.0f, 0.01f, 6.0f}, Case{"wide", 165.0f, 4.0f, 4.0f},
                          Case{"square", 90.0f, 1.0f, 11.0f}, Case{"Projector", 0.5f / kDeg, 0.01f, 10.0f}}) {
        Projector* p = Make(c.def);
        ASSERT_NE(p, nullptr) << c.def;
        EXPECT_NEAR(p->m_fov, c.fovDegrees * kDeg, 1e-5f) << c.def;
        EXPECT_FLOAT_EQ(p->m_nearDist, c.nearDist) << c.def;
        EXPECT_FLOAT_EQ(p->m_farDist, c.farDist) << c.def;
    }
    EXPECT_EQ(Make("square")->m_color, 0xFFFF0000u);
    LogCapture log;
    Make("bad_colour");
    ASSERT_FALSE(log.Errors().empty());
    EXPECT_EQ(log.Errors()[0], "'bad_colour': Can't read color");
}

TEST_F(ProjectorTest, TheSceneGetsTheFrustumAlongPlusY) {
    Projector* p = Make("square");
    p->SetPosition({2.0f, 3.0f, 0.0f});
    ASSERT_TRUE(p->PostSpawn());
    Frame(p);
    const auto& list = rend::Scene::GetProjectors();
    ASSERT_EQ(list.size(), 1u);
    const rend::Projector& r = list[0];
    // l = height / tan(45 degrees) = 0.5: the apex half a unit below along -Y.
    EXPECT_NEAR(r.tanHalfFov, 1.0f, 1e-4f);
    // Width over height: 1 / 0.5 = 2.
    EXPECT_NEAR(r.aspect, 2.0f, 1e-5f);
    // The scene measures from the apex, the entity from its own position, so both distances grow
    // by the 0.5 between them: 1 becomes 1.5 and 11 becomes 11.5.
    EXPECT_NEAR(r.nearDist, 1.5f, 1e-5f);
    EXPECT_NEAR(r.farDist, 11.5f, 1e-5f);
    EXPECT_EQ(r.color, 0xFFFF0000u);
    EXPECT_EQ(r.texture, &m_texture);
    // The near plane's centre: apex (2, 2.5, 0) plus 1.5 along +Y.
    EXPECT_NEAR(r.nearCenter.x, 2.0f, 1e-4f);
    EXPECT_NEAR(r.nearCenter.y, 4.0f, 1e-4f);
    EXPECT_NEAR(r.nearCenter.z, 0.0f, 1e-4f);
    // Bounds: a = tan(45) * 11 + 0.5; x by the aspect.
    Vec3 lo, hi;
    p->GetLocalBounds(lo, hi);
    EXPECT_NEAR(hi.z, 11.5f, 1e-4f);
    // The half size across is 1 * 11 + 0.5 = 11.5 in z, and times the aspect of 2 it is 23 in x.
    // The y range stays in the entity's own distances, 1 to 11.
    EXPECT_NEAR(hi.x, 23.0f, 1e-4f);
    EXPECT_NEAR(lo.y, 1.0f, 1e-5f);
    EXPECT_NEAR(hi.y, 11.0f, 1e-5f);
}

TEST_F(ProjectorTest, SwitchingAndSightDecideWhatIsAdded) {
    Projector* p = Make("square");
    ASSERT_TRUE(p->PostSpawn());
    Vec3 lo0, hi0;
    p->GetLocalBounds(lo0, hi0);
    // The projector starts enabled, so the first toggle switches it off.
    EXPECT_TRUE(Act(p, "ToggleLight"));
    Frame(p);
    EXPECT_TRUE(rend::Scene::GetProjectors().empty());
    Vec3 lo, hi;
    p->GetLocalBounds(lo, hi);
    EXPECT_EQ(hi.x, hi0.x);  // disabled keeps its bounds
    EXPECT_TRUE(Act(p, "ToggleLight"));
    Frame(p);
    EXPECT_EQ(rend::Scene::GetProjectors().size(), 1u);
    EXPECT_TRUE(Act(p, "TurnOffLight"));
    Frame(p);
    EXPECT_TRUE(rend::Scene::GetProjectors().empty());
    EXPECT_TRUE(Act(p, "TurnOnLight"));
    // This fixture flag stands in for the sight test. It is set back before the next step, so that
    // there the drawing flag alone decides.
    g_itemsSeen = false;
    Frame(p);
    EXPECT_TRUE(rend::Scene::GetProjectors().empty());
    g_itemsSeen = true;
    p->SetDrawingDisabled(true);
    Frame(p);
    EXPECT_TRUE(rend::Scene::GetProjectors().empty());
    p->SetDrawingDisabled(false);
    Frame(p);
    EXPECT_EQ(rend::Scene::GetProjectors().size(), 1u);
}

TEST_F(ProjectorTest, PropertiesAreUnclampedAndBadFrustaKeepTheBounds) {
    Projector* p = Make("square");
    ASSERT_TRUE(p->PostSpawn());
    // A def would raise this to 25 degrees; the property takes 0.2 radians, about 11.5 degrees, as
    // it is.
    EXPECT_TRUE(p->SetProperty("fov", "0.2"));  // radians, below 25 degrees
    EXPECT_FLOAT_EQ(p->m_fov, 0.2f);
    Vec3 lo, hi;
    p->GetLocalBounds(lo, hi);
    // Half the angle is 0.1, so the far end is tan(0.1) * 11 + 0.5, about 1.6.
    EXPECT_NEAR(hi.z, std::tan(0.1f) * 11.0f + 0.5f, 1e-4f);
    const float kept = hi.z;
    // None of these angles gives a frustum: half of 4 radians has a negative tangent, 0 has a
    // tangent of 0 to divide by, and NaN spoils every result.
    for (auto [key, value] : {std::pair{"fov", "4"}, std::pair{"fov", "0"}, std::pair{"fov", "nan"}}) {
        // Each round goes back to a good frustum first, so the bounds compared below are the last
        // good ones and not left from the round before.
        p->SetProperty("height", "0.5");
        p->SetProperty("fov", "0.2");
        p->SetProperty(key, value);
        p->GetLocalBounds(lo, hi);
        EXPECT_EQ(hi.z, kept) << key << "=" << value;
        Frame(p);
        EXPECT_TRUE(rend::Scene::GetProjectors().empty()) << value;
    }
    p->SetProperty("fov", "0.2");
    // A height of 0 or less has no usable frustum either, so the bounds stay at the last good ones
    // and remain finite.
    p->SetProperty("height", "0");
    p->GetLocalBounds(lo, hi);
    EXPECT_EQ(hi.z, kept);
    EXPECT_TRUE(std::isfinite(lo.x) && std::isfinite(hi.x));
    p->SetProperty("height", "-1");
    p->GetLocalBounds(lo, hi);
    EXPECT_EQ(hi.z, kept);
    Variant v;
    ASSERT_TRUE(p->GetProperty("texture", v));
    EXPECT_STREQ(v.ToString(), "textures/spots/round");
}

TEST_F(ProjectorTest, LevelNodeAndSaveImageCarryTheTexture) {
    const std::string frustum = " fov='1.2' near_dist='0.5' far_dist='8' width='1' height='1' enabled='true' ";
    // Both nodes share the same numbers and differ only in the texture, so a difference in what
    // they save comes from the texture alone.
    ASSERT_TRUE(ReadLevel("<Entity Name='spot' Def='square' Pos='0 1 0'" + frustum +
                          "texture='textures/spots/other'/><Entity Name='plain' Def='square' Pos='0 1 0'" + frustum +
                          "/>"));
    auto* spot = Projector::Cast(m_container->GetEntityByName("spot"));
    auto* plain = Projector::Cast(m_container->GetEntityByName("plain"));
    ASSERT_NE(spot, nullptr);
    ASSERT_NE(plain, nullptr);
    EXPECT_STREQ(spot->TextureName(), "textures/spots/other");
    pugi::xml_document out;
    pugi::xml_node a = out.append_child("Entity"), b = out.append_child("Entity");
    ASSERT_TRUE(spot->Save(a));
    ASSERT_TRUE(plain->Save(b));
    EXPECT_STREQ(a.attribute("texture").value(), "textures/spots/other");
    EXPECT_FALSE(b.attribute("texture"));  // the def's own

    SaveGame save;
    save.Begin();
    spot->SaveRuntime(save);
    save.Finish();
    // The copy comes from the plain class and not from "square", so the texture name and the angle
    // can only come from the image.
    Projector* copy = SpawnAs<Projector>("Projector");
    ASSERT_TRUE(save.CheckHeader());
    copy->LoadRuntime(save);
    EXPECT_EQ(save.Remaining(), 0u);
    EXPECT_STREQ(copy->TextureName(), "textures/spots/other");
    EXPECT_FLOAT_EQ(copy->m_fov, 1.2f);
    Vec3 lo, hi;
    copy->GetLocalBounds(lo, hi);
    // The bounds reach the loaded far distance of 8, so they are worked out again on loading.
    EXPECT_NEAR(hi.y, 8.0f, 1e-5f);
}

}  // namespace
}  // namespace vk2::ai::test

namespace vk2::ai::test {
namespace {

// The checked-in soft spots (tools/ddswriter --soft-spot): a full mip chain
// of white whose colour and alpha fall from the centre to black at the rim,
// so that a clamped projection shows nothing outside its spot.
TEST(SoftSpotTextures, AreRoundSoftAndBlackAtTheRim) {
    const std::string data = std::string(VK2_FIXTURES_DIR) + "/../../data/textures/";
    for (const char* name : {"effects/projectors/gk_spotlight_lg.dds", "star_smooth.dds"}) {
        std::ifstream in(data + name, std::ios::binary);
        const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), {});
        // A file that cannot be opened gives an empty vector and stops here, before the header is
        // parsed.
        ASSERT_GE(file.size(), rend::kDdsHeaderSize) << name;
        rend::DdsInfo info;
        ASSERT_EQ(rend::ParseDdsHeader(file.data(), file.size(), &info), rend::DdsStatus::kOk) << name;
        const uint32_t size = info.width;
        ASSERT_EQ(info.height, size);
        // Counts the halvings down to 1. A size of 256 would need 9 levels, as 256 >> 8 is 1.
        uint32_t levels = 1;
        while ((size >> (levels - 1)) > 1) ++levels;
        EXPECT_EQ(info.levels, levels) << name;
        const rend::DdsLevel& top = info.level[0][0];
        // Rows lie pitch bytes apart and a texel takes four bytes. The copy through memcpy avoids
        // reading a 32-bit value from an address that may not be aligned for it.
        auto texel = [&](uint32_t x, uint32_t y) {
            uint32_t v = 0;
            std::memcpy(&v, file.data() + top.offset + y * top.pitch + x * 4, 4);
            return v;
        };
        const uint32_t c = size / 2;
        EXPECT_GE(texel(c, c) >> 24, 240u) << name;
        EXPECT_EQ(texel(c, c) & 0xFFu, texel(c, c) >> 24) << name;  // grey as its alpha
        for (uint32_t i = 0; i < size; ++i) {
            // The whole texel must be 0, so colour and alpha both vanish at the rim.
            EXPECT_EQ(texel(i, 0), 0u) << name;
            EXPECT_EQ(texel(0, i), 0u) << name;
            EXPECT_EQ(texel(size - 1, i), 0u) << name;
        }
        // One above the largest byte, so the centre texel passes the first comparison. From there
        // to the right edge the alpha may stay level or fall, but not rise.
        uint32_t previous = 256;
        for (uint32_t x = c; x < size; ++x) {
            const uint32_t a = texel(x, c) >> 24;
            EXPECT_LE(a, previous) << name << " at " << x;
            previous = a;
        }
    }
}

}  // namespace
}  // namespace vk2::ai::test
