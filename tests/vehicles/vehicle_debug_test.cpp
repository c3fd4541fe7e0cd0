// The vehicle's debug overlay: the wheel numbers, the part colours and the
// local player's text block.
#include <cstdio>
#include <string>
#include <vector>

#include "app/debug_text/debug_text.h"
#include "core/console/cvar_table.h"
#include "physics/physics_vehicle.h"
#include "render/camera/active_camera.h"
#include "render/camera/camera.h"
#include "vehicle_fixture.h"
#include "vehicles/vehicle_parts.h"

namespace vk2::ai::test {
namespace {

struct Line {
    float x, y;
    std::string text;
};
// The text observer captures nothing and writes here. The list lives as long as the program, so
// SetUp clears it for each test.
std::vector<Line>& Lines() {
    static std::vector<Line> lines;
    return lines;
}

class VehicleDebugTest : public VehicleWorldTest {
protected:
    void SetUp() override {
        VehicleWorldTest::SetUp();
        Lines().clear();
        DebugText::SetTextObserver([](float x, float y, const char* text, int count, uint32_t) {
            // The text is copied by its count, so the record depends neither on a terminator nor
            // on how long the caller keeps the buffer.
            Lines().push_back({x, y, std::string(text, static_cast<size_t>(count))});
        });
        // The camera looks at the origin, close to where the tests spawn their car, so the wheel
        // labels have a place on the screen.
        m_camera.position = Vec3(0, 3, 12);
        m_camera.target = Vec3(0, 0, 0);
        rend::PublishActiveCamera(&m_camera);
    }
    void TearDown() override {
        DebugText::SetTextObserver(nullptr);
        // The published pointer refers to a member of this fixture and must be withdrawn before
        // the fixture is destroyed.
        rend::PublishActiveCamera(nullptr);
        cvars::veh_dbgData.SetInt(0);
        cvars::veh_dbgParts.SetInt(0);
        VehicleWorldTest::TearDown();
    }
    // Matches the start of a line only, so a short label such as "x " is not found in the middle
    // of another text.
    static bool Has(const std::string& prefix) {
        for (const Line& l : Lines())
            if (l.text.rfind(prefix, 0) == 0) return true;
        return false;
    }
    // Returns the first match in drawing order. The pointer leads into Lines() and is void once
    // the list is cleared or grows.
    static const Line* Find(const std::string& prefix) {
        for (const Line& l : Lines())
            if (l.text.rfind(prefix, 0) == 0) return &l;
        return nullptr;
    }
    rend::Camera m_camera;
};

TEST_F(VehicleDebugTest, TheDataModesPrintTheirWheelNumbers) {
    Vehicle* v = SpawnVehicle("car", Vec3(0, 1, 0));
    ASSERT_NE(v, nullptr);
    ASSERT_TRUE(v->CreatePhysics()) << m_log.All();
    ASSERT_NE(v->GetPhysicsVehicle(), nullptr);
    cvars::veh_dbgData.SetInt(2);
    v->DrawDebug();
    EXPECT_TRUE(Has("velocity ")) << Lines().size();
    int kmh = 0;
    // One speed line for each of the four wheels.
    for (const Line& l : Lines()) kmh += l.text.rfind("kmh ", 0) == 0 ? 1 : 0;
    EXPECT_EQ(kmh, 4);
    // Mode 2: the wheel centre and radius with five decimals.
    const Line* r = Find("r ");
    ASSERT_NE(r, nullptr);
    char expected[32];
    // The first "r " line is compared with wheel 0, formatted here from the physics value rather
    // than written out as a number.
    std::snprintf(expected, sizeof expected, "r %.5f", v->GetPhysicsVehicle()->wheels[0].radius);
    EXPECT_EQ(r->text, expected);
    for (const char* axis : {"x ", "y ", "z "}) EXPECT_TRUE(Has(axis)) << axis;
    EXPECT_FALSE(Has("susp "));
    // Each mode is checked by one label it must print and one it must not.
    struct Mode {
        int mode;
        const char* shown;
        const char* hidden;
    } modes[] = {{1, "susp ", "x "}, {3, "side ", "r "}, {4, "kmh ", "susp "}};
    for (const Mode& m : modes) {
        // Lines pile up over the draws; without clearing, labels of the previous mode would fail
        // the hidden check.
        Lines().clear();
        cvars::veh_dbgData.SetInt(m.mode);
        v->DrawDebug();
        EXPECT_TRUE(Has(m.shown)) << m.mode;
        EXPECT_FALSE(Has(m.hidden)) << m.mode;
    }
    // Off: no numbers at all; not the player's: no block.
    Lines().clear();
    cvars::veh_dbgData.SetInt(0);
    v->DrawDebug();
    EXPECT_FALSE(Has("kmh "));
    EXPECT_FALSE(Has("^2engine rpm"));
}

TEST_F(VehicleDebugTest, TheLocalPlayersVehicleShowsItsBlockAtTheLeft) {
    Vehicle* v = SpawnVehicle("car", Vec3(0, 1, 0));
    ASSERT_NE(v, nullptr);
    ASSERT_TRUE(v->CreatePhysics());
    // Putting the car's handle in the local slot is what makes it the local player's; the previous
    // test, without this, expects no block.
    m_logic->playerSlots[m_logic->localSlot].entity = v->GetHandle();
    v->teamId = 2;
    // Bits 0 and 2 are set. The overlay numbers awards from 1, so the text reads "1, 3, ", with
    // the separator after the last one too.
    v->awards = 0x5;
    v->DrawDebug();
    const Line* rpm = Find("^2engine rpm : ");
    const Line* gear = Find("^2gear       : ");
    ASSERT_NE(rpm, nullptr);
    ASSERT_NE(gear, nullptr);
    EXPECT_EQ(rpm->x, 10.0f);
    EXPECT_EQ(rpm->y, 260.0f);
    EXPECT_EQ(gear->x, 10.0f);
    EXPECT_EQ(gear->y, 270.0f);
    const Line* team = Find("^2teamId     : 2");
    ASSERT_NE(team, nullptr);
    // Rows are 10 apart from 260, which makes the team the fifth row: 260 + 4 * 10 = 300.
    EXPECT_EQ(team->y, 300.0f);
    const Line* awards = Find("^2awards     : ");
    ASSERT_NE(awards, nullptr);
    EXPECT_EQ(awards->text, "^2awards     : 1, 3, ");
    EXPECT_EQ(awards->y, 310.0f);
    EXPECT_TRUE(Has("^2No oversteer"));
    // Empty the slot again so that it does not go on naming a car of a finished test.
    m_logic->playerSlots[m_logic->localSlot].entity = kNoEntity;
}

// The colours carry alpha in the top byte, AA throughout, then red, green and blue. Health outside
// 0 to the maximum takes the colour of the nearer end.
TEST_F(VehicleDebugTest, PartColoursRunFromGreenToRedAndWhiteWithoutAMaximum) {
    struct Case {
        float health, max;
        uint32_t colour;
    } cases[] = {
        {100, 100, 0xAA00FF00u},
        {0, 100, 0xAAFF0000u},
        {-5, 100, 0xAAFF0000u},   // clamped
        {150, 100, 0xAA00FF00u},  // clamped
        {10, 0, 0xAAFFFFFFu},     // no maximum: no division
        {10, -1, 0xAAFFFFFFu},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VehiclePartDebugColour(c.health, c.max), c.colour) << c.health << " / " << c.max;
    // Half the health lies half way along the blend, which starts at green for a whole part.
    EXPECT_EQ(VehiclePartDebugColour(50, 100), LerpColor(0xAA00FF00u, 0xAAFF0000u, 0.5f));
    // The parts view draws with a real part on the car.
    cvars::veh_dbgParts.SetInt(1);
    AddDefs("Def.real_wheel = { class = 'VehiclePart', model = 'part', damageable = true, health = 20 }");
    Vehicle* v = SpawnVehicle("car", Vec3(0, 1, 0));
    ASSERT_NE(v, nullptr);
    ASSERT_TRUE(v->SetPart(0, "real_wheel", false, false));
    v->DrawDebug();
    // Here the check is that drawing a real part logs no error; the colours drawn are not read
    // back.
    EXPECT_TRUE(Errors().empty()) << m_log.All();
}

}  // namespace
}  // namespace vk2::ai::test
