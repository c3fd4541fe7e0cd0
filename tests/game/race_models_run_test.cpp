// The race's defs and models in the running game (SDL off-screen, 0.05 s
// steps): every race def of vehicles.lua spawns its entity with its model;
// each car stands on its four wheels with its parts, carries the bones the
// vehicle code looks for and a skin in every racer colour. On screen
// (llvmpipe, 800 x 600): the four cars in their racers' colours with
// outlines of their own, the gate and the arrow drawn where they stand; a
// car braking on dirt leaves tyre tracks (moving decals), its body darkens
// once it drove through mud, its headlight's two beams light the floor
// and the landscape's dirt ahead, and its brake and reverse lamps light up.
// On the generated race level at its start the grid shows the player's car
// and the three computer cars in their racers' colours, and the player's
// headlight lights the road ahead.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/console/console_commands.h"
#include "core/registry/class_registry.h"
#include "entity/base_entity.h"
#include "entity/entity_defs.h"
#include "entity/game_logic.h"
#include "entity/racer_tables.h"
#include "game_run.h"
#include "level_run_helpers.h"
#include "entity/entity_container.h"
#include "platform/random.h"
#include "race_run_helpers.h"
#include "vehicles/vehicle.h"
#include "whole_game_helpers.h"
#include "world/decals/moving_decals.h"
#include "world/drawing/projectors.h"

namespace vk2::game_test {
namespace {

// Each test writes a small level or takes the generated race level, runs the game in a child run
// and compares the lines that run reported with a fixed list. Inside the child a list of named
// steps runs in order: some wait for a condition, some act, some let frames pass and some measure
// a captured frame. Measured numbers go into lines that begin with PIX, which the comparison
// leaves out, while verdict lines must match exactly. The steps share results through g_capture,
// g_outlines, g_before and a shared Drive, so a step that reads one relies on the earlier step
// that filled it.
constexpr int kCars = 4;
// A car counts as whole only when FindBone finds all twelve names, since the count is compared
// with the size of this array. A name added here becomes a demand on all four cars.
const char* const kCarBones[] = {"root",     "FL",      "FR",      "RL",      "RR",       "Smoke_01",
                                 "Smoke_02", "Light_01", "Light_02", "Stop_01", "Stop_02", "Engine_01"};

// The effects and sounds the defs name are made by the race's effects and
// sounds; a copy of the game without them logs each missing one, which is
// no fault of the defs.
bool NamesAMissingEffectOrSound(const std::string& line) {
    // The path may stand anywhere in the line, so an error that mentions one of these two folders
    // is left out whatever else it says.
    return line.find("particles/race/") != std::string::npos || line.find("vd/") != std::string::npos;
}

// Returns the lines themselves rather than a count. The tests compare the result with an empty
// list, so a failure prints which errors were logged.
std::vector<std::string> Errors(const std::string& log) {
    std::vector<std::string> errors;
    for (const std::string& line : Lines(log))
        if (line.find("[ERROR]") != std::string::npos && !NamesAMissingEffectOrSound(line)) errors.push_back(line);
    return errors;
}

// The mask drops the top byte and %06x keeps leading zeros, so a colour of 0xFF00FF00 gives
// "racer_00ff00". That is 12 characters and the terminator, which fits the 16 bytes.
std::string RacerSkin(int index) {
    char name[16];
    std::snprintf(name, sizeof name, "racer_%06x", unsigned(ai::GetRacerColor(index) & 0xFFFFFFu));
    return name;
}

// Gives null when the cast yields no vehicle. The waiting steps read that as "not there yet", and
// steps after such a wait use the pointer directly.
ai::Vehicle* Car(const char* name) { return ai::Vehicle::Cast(LevelEntity(name)); }

// ---------------------------------------------------------------------------
// Every def on the floor room.

constexpr const char* kDefsScene = R"(<Scene><EntityContainer>
  <Entity Name="car_1" Def="RaceCar_1" Pos="-9 1 -6"/>
  <Entity Name="car_2" Def="RaceCar_2" Pos="-3 1 -6"/>
  <Entity Name="car_3" Def="RaceCar_3" Pos="3 1 -6"/>
  <Entity Name="car_4" Def="RaceCar_4" Pos="9 1 -6"/>
  <Entity Name="gate" Def="Race_Gate" Pos="0 0 6"/>
  <Entity Name="boost" Def="Race_Bonus_Boost" Pos="-8 0 2"/>
  <Entity Name="repair" Def="Race_Bonus_Repair" Pos="-5 0 2"/>
  <Entity Name="drop" Def="Race_PhysBonus" Pos="-2 1 2"/>
  <Entity Name="artifact" Def="Race_Artifact" Pos="2 0 2"/>
  <Entity Name="flag" Def="Race_Flag" Pos="5 0 2"/>
  <Entity Name="train" Def="Race_RoadTrain" Pos="-11.5 0 0"/>
  <Entity Name="zombie" Def="Zombie" Pos="8 0 9"/>
  <Entity Name="armed" Def="ArmedZombie" Pos="10 0 9"/>
  <Entity Name="arrow" Def="Arrow" Pos="0 1 10"/>
</EntityContainer></Scene>
)";

// The names must match the Name attributes in kDefsScene. The child reports in this order and the
// parent builds its expected lines from the same array, so an entity added to the scene is checked
// only once it is listed here too.
const char* const kDefEntities[] = {"gate", "boost", "repair", "drop", "artifact", "flag", "train", "zombie",
                                    "armed", "arrow"};

class RaceModelsRun : public GameRunTest {
protected:
    void SetUp() override {
        GameRunTest::SetUp();
        // The base SetUp has to come first, because the calls from here on write below root. This
        // test judges the entities' state and reads no pixels, so a small window is enough.
        UseBundledSettings(320, 240);
        WriteFloorRoom(root, "race_models_room", kTableFloorSkin);
        // The third argument repeats the room name given to WriteFloorRoom just above, which ties
        // the level to that room. The level name is the one passed to FixedStepLevelArgs.
        WriteWorkLevel(root, "race_models", "race_models_room", kDefsScene);
    }
};

TEST_F(RaceModelsRun, EveryDefSpawnsWhole) {
    const std::string out = (root / "race_models.txt").string();
    ChildResult r = Run(
        FixedStepLevelArgs(Sources(), "race_models"),
        [out]() {
            // Seeded before the first step starts, so that random draws made during the run repeat
            // from one run to the next.
            plat::SeedRandom(5);
            StartSteps(out,
                       {{"the level", 3000,
                         [] {
                             // Polled until all four cars resolve, at most 3000 times, which is
                             // 150 s of game time at 0.05 s a step. The later step uses each car
                             // without a null check on the strength of this wait.
                             for (int n = 1; n <= kCars; ++n)
                                 if (!Car(("car_" + std::to_string(n)).c_str())) return false;
                             return true;
                         }},
                        Frames(60),
                        Do("the cars",
                           [] {
                               // The scene puts the cars at height 1, and the 60 frames before
                               // this step give them 3 s to drop and settle. Read earlier,
                               // wheelsInContact could still be below four for a sound car.
                               for (int n = 1; n <= kCars; ++n) {
                                   const std::string name = "car_" + std::to_string(n);
                                   ai::Vehicle* car = Car(name.c_str());
                                   int bones = 0, parts = 0, skins = 0;
                                   // Each comparison adds 1 or 0, so the sum is the number of
                                   // bones found and a negative index counts as missing.
                                   for (const char* bone : kCarBones) bones += car->FindBone(bone) >= 0;
                                   // Five slots are looked at, and a part counts only if it exists
                                   // and has a model, so the verdict below asks for exactly 5.
                                   for (int slot : {0, 1, 2, 3, 17})
                                       if (ai::BaseEntity* part = car->GetPart(slot); part && part->GetModel())
                                           ++parts;
                                   // Asks for a skin for each entry of the racer colour table, not
                                   // just the car's own, so a colour added to the table needs a
                                   // skin in all four car models.
                                   for (int k = 0; k < ai::kRacerColorCount; ++k)
                                       skins += car->FindSkin(RacerSkin(k).c_str()) >= 0;
                                   // Written before the verdict so that a line saying "incomplete"
                                   // has the counts behind it in the same report.
                                   Reportf("PIX %s bones %d parts %d skins %d wheels %d cabin %d motor %d/%d",
                                           name.c_str(), bones, parts, skins, car->wheelsInContact,
                                           car->GetCabin() ? 1 : 0, car->motor.onLoadCount, car->motor.offLoadCount);
                                   // Its motor table: three bands on load, two off.
                                   const bool whole = car->GetModel() && bones == int(std::size(kCarBones)) &&
                                                      parts == 5 && skins == ai::kRacerColorCount &&
                                                      car->GetPhysicsVehicle() && car->wheelsInContact == 4 &&
                                                      car->GetCabin() && car->motor.onLoadCount == 3 &&
                                                      car->motor.offLoadCount == 2;
                                   Reportf("%s %s", name.c_str(), whole ? "whole on its wheels" : "incomplete");
                               }
                           }),
                        Do("the course",
                           [] {
                               for (const char* name : kDefEntities) {
                                   ai::BaseEntity* e = LevelEntity(name);
                                   // A missing entity and one without a model give the same word,
                                   // so the log has to tell the two apart.
                                   Reportf("%s %s", name, e && e->GetModel() ? "with its model" : "missing");
                               }
                           })})();
        },
        120);
    // Read before the assertion because a failed ASSERT leaves the test at once, and its message
    // includes the log.
    const std::string log = ReadFile(UserFolder() / "game.log");
    ASSERT_EQ(r.exitCode, 0) << ReadFile(out) << OutputTail(r) << log;
    std::vector<std::string> expected;
    for (int n = 1; n <= kCars; ++n) expected.push_back("car_" + std::to_string(n) + " whole on its wheels");
    for (const char* name : kDefEntities) expected.push_back(std::string(name) + " with its model");
    // None of the steps above writes DONE. It is expected as the last line, so a run that stopped
    // halfway fails the comparison even if all its earlier lines were right.
    expected.push_back("DONE");
    EXPECT_EQ(LinesWithoutPixels(ReadFile(out)), expected) << ReadFile(out) << log;
    EXPECT_EQ(Errors(log), std::vector<std::string>{}) << log;
}

// ---------------------------------------------------------------------------
// The pictures: a flat landscape of dirt a little below the floor room's
// floor, with a strip of mud across it (rows 4 to 11, z -48 to -16); the
// four cars stand on the floor.

constexpr int kWidth = 800, kHeight = 600;

// The runner starts at x 40, z 60 and drives towards -z, well to the side of the parked cars
// between x -8.5 and 8, so its run over dirt and mud meets none of them. The gate and the arrow
// stand at z -56, beyond the mud strip. The steps find entities by these names.
constexpr const char* kPictureScene = R"(<Scene><EntityContainer>
  <Entity Name="view" Def="CameraEntity" Pos="0 2 -10"/>
  <Entity Name="start" Def="LogicMapLoad" Pos="0 0 0">
    <ActionList Name="m_onLoad"><FireAction Target="cmd" Action="ExecCommand" Params="set cam_mode 3; cam_set view"/></ActionList>
  </Entity>
  <Entity Name="cmd" Def="LogicConsoleCommand" Pos="0 0 0"/>
  <Entity Name="car_1" Def="RaceCar_1" Pos="-8.5 1 -5"/>
  <Entity Name="car_2" Def="RaceCar_2" Pos="-3 1 -5"/>
  <Entity Name="car_3" Def="RaceCar_3" Pos="2.5 1 -5"/>
  <Entity Name="car_4" Def="RaceCar_4" Pos="8 1 -5"/>
  <Entity Name="gate" Def="Race_Gate" Pos="-24 0 -56"/>
  <Entity Name="arrow" Def="Arrow" Pos="-40 1.5 -56"/>
  <Entity Name="runner" Def="RaceCar_4" Pos="40 1.5 60"/>
</EntityContainer></Scene>
)";

// Hands the runner to the player, which makes the throttle, brake and handbrake commands act on
// it. The test's first step waits for IsPlayerDriven, so without this script it would run into its
// limit.
constexpr const char* kPictureMission = R"(
Mission = sys.new(defaultMission)
function Mission:OnStart()
    local car = SystemGetGlobalObject("EntityContainer"):FindEntityByName("runner")
    if car then car:ControlByPlayer(true) end
end
)";

// Holds the frame that the Capture steps read. It fills only after a test has set OnPresented as
// the observer of presented frames, which each picture test does at the end of its child function.
FrameCapture g_capture{kWidth, kHeight};
void OnPresented(const char* kind) { g_capture.OnPresented(kind); }

// Width, Height and Area multiply pixels by the camera distance, so that sizes seen from different
// distances compare. A car 100 pixels wide from 10 away and one 50 wide from 20 away both give
// 1000. The area takes the distance squared because both its sides shrink. With the distance left
// at 0 all three are 0, so it must be set before they are used.
struct Outline {
    int pixels = 0;
    ScreenBox box;
    int standX = -1, standY = -1;
    float distance = 0;
    float Width() const { return float(box.x1 - box.x0 + 1) * distance; }
    float Height() const { return float(box.y1 - box.y0 + 1) * distance; }
    float Area() const { return float(pixels) * distance * distance; }
};
// Indexed by car. The aiming step stores the distance, the capture step the rest, and the
// "outlines" step compares them once all four are filled.
Outline g_outlines[kCars];

// The screen box round the entity's world bounds.
ScreenBox BoundsOnScreen(ai::BaseEntity* e) {
    Vec3 lo, hi;
    e->GetWorldBounds(lo, hi);
    ScreenBox box;
    // The three low bits of i choose the low or high end on each axis, which gives all eight
    // corners. For i = 5 the corner is high x, low y, high z.
    for (int i = 0; i < 8; ++i) {
        int x, y;
        const Vec3 corner(i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z);
        // A corner that does not project adds nothing. If none does, the box keeps its starting
        // value and no pixel is searched within it.
        if (!ProjectToScreen(corner, kWidth, kHeight, x, y)) continue;
        // Clamped to the frame, as the box serves as the range of pixels to read. A corner at x
        // 850 gives a right edge of 799, and one at -20 gives a left edge of 0.
        box.x0 = std::max(0, std::min(box.x0, x)), box.y0 = std::max(0, std::min(box.y0, y));
        box.x1 = std::min(kWidth - 1, std::max(box.x1, x)), box.y1 = std::min(kHeight - 1, std::max(box.y1, y));
    }
    return box;
}

// The racer colours of the picture level's cars, by index.
uint32_t RacerColourOf(int j) { return ai::GetRacerColor(j); }

// The pixels in car k's colour (of `colourOf`'s four), nearer it than any
// other car's, within its screen box.
Outline MeasureColour(int k, const ScreenBox& within, uint32_t (*colourOf)(int) = RacerColourOf) {
    Outline o;
    // Only the low edges are clamped here. The high edges must already lie inside the frame, as
    // they do in a box from BoundsOnScreen.
    for (int y = std::max(within.y0, 0); y <= within.y1; ++y)
        for (int x = std::max(within.x0, 0); x <= within.x1; ++x) {
            const Chroma c = ChromaOf(g_capture.At(x, y));
            if (c.top < 24) continue;
            // The nearest colour is found among all four before the limit is applied, so a pixel
            // belongs to one car at most. At 0.10 from car 0 and 0.18 from car 2 it is within 0.22
            // of both but counts for car 0 alone. On a tie the lower index keeps it.
            int nearest = 0;
            float best = 1e9f;
            for (int j = 0; j < kCars; ++j) {
                const float d = ChromaDistance(c, ChromaOf(colourOf(j) & 0xFFFFFFu));
                if (d < best) best = d, nearest = j;
            }
            if (nearest != k || best > 0.22f) continue;
            ++o.pixels;
            o.box.x0 = std::min(o.box.x0, x), o.box.y0 = std::min(o.box.y0, y);
            o.box.x1 = std::max(o.box.x1, x), o.box.y1 = std::max(o.box.y1, y);
        }
    // The standing point and the distance are still at their defaults here, and the caller fills
    // in those it needs.
    return o;
}

// The camera back and to the right of the entity's bounds centre at a
// distance in proportion to its size; returns the distance.
float AimCamera(ai::BaseEntity* e, const Vec3& side = Vec3(0.6f, 0.35f, 0.75f)) {
    Vec3 lo, hi;
    e->GetWorldBounds(lo, hi);
    const Vec3 centre = (lo + hi) * 0.5f;
    // The floor of 0.3 keeps the camera from closing in on something tiny. A car 5 long is viewed
    // with a distance of 2.4 * 5 + 1 = 13.
    const float size = std::max({hi.x - lo.x, hi.y - lo.y, hi.z - lo.z, 0.3f});
    const float distance = 2.4f * size + 1.0f;
    // The side vector is not of unit length, so the eye stands at about 1.02 times the returned
    // distance with the default and 1.25 times with the steeper one used for the cars. The
    // outlines still compare fairly because all four cars are viewed with the same vector.
    const Vec3 eye = centre + side * distance;
    // The first argument points from the target back to the eye and the second is the eye itself.
    // The other aiming code here passes them in the same order, and swapping the ends of the
    // difference would turn the camera away from its target.
    if (ai::BaseEntity* view = LevelEntity("view")) view->SetPositionDirection(eye - centre, eye);
    return distance;
}

// The middle of the bounds is what gets projected as the place where something stands, because an
// entity's own position need not lie in the middle of what is drawn.
Vec3 BoundsCentre(ai::BaseEntity* e) {
    Vec3 lo, hi;
    e->GetWorldBounds(lo, hi);
    return (lo + hi) * 0.5f;
}

// The frame as a PPM picture in the folder RACE_MODELS_FRAMES names, if
// any (to look at what a failing run drew).
void KeepFrame(const std::string& name) {
    // With the variable unset or empty nothing is written. A folder that does not exist makes
    // fopen fail, and the picture is then dropped silently without touching the test's result.
    const char* folder = std::getenv("RACE_MODELS_FRAMES");
    if (!folder || !*folder) return;
    FILE* f = std::fopen((std::string(folder) + "/" + name + ".ppm").c_str(), "wb");
    if (!f) return;
    std::fprintf(f, "P6\n%d %d\n255\n", kWidth, kHeight);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const uint32_t p = g_capture.At(x, y);
            // The capture holds red, green and blue from bit 16 down, while PPM wants them as
            // bytes in that order. A pixel of 0xFF8000 is written as 255, 128, 0.
            const unsigned char rgb[3] = {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p)};
            std::fwrite(rgb, 1, 3, f);
        }
    std::fclose(f);
}

// The frame's pixels, to compare with a later one.
std::vector<uint32_t> g_before;
std::vector<uint32_t> Pixels() {
    // Rows follow each other from the top of the capture, so pixel (10, 2) lies at 2 * 800 + 10 =
    // 1610. Changed reads both its frames with the same index.
    std::vector<uint32_t> p(size_t(kWidth) * kHeight);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) p[size_t(y) * kWidth + x] = g_capture.At(x, y);
    return p;
}

// The pixels that changed by more than 40 in a channel, and their box.
Outline Changed(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    // Both frames must come from Pixels, since the index runs over a full frame without checking
    // the sizes. The camera must also have stood still between them, or the whole picture would
    // count as changed.
    Outline o;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const size_t i = size_t(y) * kWidth + x;
            if (MaxChannelDifference(a[i], b[i]) <= 40) continue;
            ++o.pixels;
            o.box.x0 = std::min(o.box.x0, x), o.box.y0 = std::min(o.box.y0, y);
            o.box.x1 = std::max(o.box.x1, x), o.box.y1 = std::max(o.box.y1, y);
        }
    return o;
}

// Only queues the steps. The lambdas run long after this function has returned, so they hold k and
// the name by value and look the car up again each time.
void AddCarSteps(std::vector<RunStep>& steps, int k) {
    const std::string name = "car_" + std::to_string(k + 1);
    steps.push_back(Do("aim at " + name, [k, name] {
        ai::Vehicle* car = Car(name.c_str());
        if (!car) return;
        // The skin of racer k goes on car k, which is the pairing MeasureColour assumes when it
        // judges pixels by index.
        car->SetSkinByName(RacerSkin(k).c_str());
        g_outlines[k].distance = AimCamera(car, Vec3(0.6f, 0.8f, 0.75f));
        Vec3 lo, hi;
        car->GetWorldBounds(lo, hi);
        Reportf("PIX %s at %.1f %.1f %.1f bounds %.1f %.1f %.1f .. %.1f %.1f %.1f visible %d", name.c_str(),
                double(car->GetPos().x), double(car->GetPos().y), double(car->GetPos().z), double(lo.x),
                double(lo.y), double(lo.z), double(hi.x), double(hi.y), double(hi.z),
                car->GetRenderInstance() ? 1 : 0);
    }));
    // Lets the new skin and the moved camera reach the screen. A capture taken at once could still
    // show the view of the previous car.
    steps.push_back(Frames(4));
    steps.push_back(Capture(g_capture, "capture " + name, [k, name] {
        ai::Vehicle* car = Car(name.c_str());
        if (!car) return;
        // Saved because the next assignment replaces the whole entry with a fresh Outline whose
        // distance is 0, and that would make the width, height and area 0 as well.
        const float distance = g_outlines[k].distance;
        KeepFrame(name);
        g_outlines[k] = MeasureColour(k, BoundsOnScreen(car));
        g_outlines[k].distance = distance;
        PointOnScreen(BoundsCentre(car), kWidth, kHeight, g_outlines[k].standX, g_outlines[k].standY);
        const Outline& o = g_outlines[k];
        Reportf("PIX %s pixels %d box %d %d %d %d stand %d %d", name.c_str(), o.pixels, o.box.x0, o.box.y0,
                o.box.x1, o.box.y1, o.standX, o.standY);
        // Two things have to agree: enough pixels of the car's colour, and the projected middle of
        // its bounds in the box round them. A patch of the same colour elsewhere in the view
        // therefore does not pass on its number alone.
        const bool drawn = o.pixels >= 150 && o.box.Has(o.standX, o.standY, 6);
        Reportf("%s %s", name.c_str(), drawn ? "drawn in its racer's colour where it stands" : "not found");
    }));
}

// The entity drawn where it stands: the pixels that change when it is
// taken away lie round its place.
void AddShownSteps(std::vector<RunStep>& steps, const std::string& name) {
    // The three steps run at different times and share the original position through this pointer.
    // The first one stores it, the second moves the entity relative to it and the third puts the
    // entity back.
    auto place = std::make_shared<Vec3>();
    steps.push_back(Do("aim at " + name, [name, place] {
        ai::BaseEntity* e = LevelEntity(name.c_str());
        if (!e) return;
        *place = e->GetPos();
        AimCamera(e);
    }));
    steps.push_back(Frames(4));
    steps.push_back(Capture(g_capture, "with " + name, [name] {
        KeepFrame(name);
        g_before = Pixels();
    }));
    steps.push_back(Do("take " + name + " away", [name, place] {
        // Moved 200 down rather than removed, so that the next step can still find it, put it back
        // and ask for its bounds.
        if (ai::BaseEntity* e = LevelEntity(name.c_str())) e->SetPosition(*place + Vec3(0, -200, 0));
    }));
    steps.push_back(Frames(3));
    steps.push_back(Capture(g_capture, "without " + name, [name, place] {
        // Compared before anything is moved back. The captured frame would not change, but keeping
        // the measurement first leaves the restoring below free of any effect on it.
        const Outline o = Changed(g_before, Pixels());
        ai::BaseEntity* e = LevelEntity(name.c_str());
        int x = -1, y = -1;
        if (e) {
            // Put back before the bounds are read, because the point wanted is where the entity
            // stood in the first picture and not 200 below it.
            e->SetPosition(*place);
            PointOnScreen(BoundsCentre(e), kWidth, kHeight, x, y);
        }
        Reportf("PIX %s changed %d box %d %d %d %d stand %d %d", name.c_str(), o.pixels, o.box.x0, o.box.y0,
                o.box.x1, o.box.y1, x, y);
        Reportf("%s %s", name.c_str(), o.pixels >= 150 && o.box.Has(x, y, 6) ? "drawn where it stands" : "not found");
    }));
}

// The paint on the van's flank (its box's side, behind the windows), seen
// from its right.
Vec3 Flank(ai::Vehicle* car) { return car->GetWorldTransform().TransformPoint(Vec3(0.96f, 1.4f, 1.3f)); }
// The eye lies 5 to the car's right and 1 up. The offset goes through TransformVector, which turns
// it with the car but leaves out the car's position, as the flank point already contains that. The
// clean and the muddy flank are thus seen from the same side and distance.
void AimAtFlank(ai::Vehicle* car) {
    const Vec3 flank = Flank(car);
    const Vec3 eye = flank + car->GetWorldTransform().TransformVector(Vec3(5.0f, 1.0f, 0.0f));
    if (ai::BaseEntity* view = LevelEntity("view")) view->SetPositionDirection(eye - flank, eye);
}

// The van's right brake and reverse lamps on its back, and the camera
// behind it.
constexpr Vec3 kBrakeLamp(0.735f, 0.9f, 2.39f);
// At the height and depth of the brake lamp but 0.215 nearer the middle, so one view from behind
// shows both and each can be measured while the other is lit.
constexpr Vec3 kReverseLamp(0.52f, 0.9f, 2.39f);
// The lamps are given in the car's own space and turned into world points at each call, because
// the car is rolling while they are measured.
Vec3 Lamp(ai::Vehicle* car, const Vec3& local) { return car->GetWorldTransform().TransformPoint(local); }
// The car faces its own -z, so a larger local z lies further behind it. The eye at 5.4 is 3 behind
// the point looked at and 0.6 above it.
void AimAtRear(ai::Vehicle* car) {
    const Vec3 at = Lamp(car, Vec3(0.3f, 0.9f, 2.4f));
    const Vec3 eye = Lamp(car, Vec3(0.6f, 1.5f, 5.4f));
    if (ai::BaseEntity* view = LevelEntity("view")) view->SetPositionDirection(eye - at, eye);
}

// Points of the floor ahead of the runner standing in the middle of it
// (facing -z): three rows across, from 3.5 to 11 ahead.
constexpr int kAheadCount = 18;
// The remainder picks x from -1.5, 0 and 1.5, and the integer quotient picks the row. For i = 7
// that is column 1 of row 2, the point (0, 0, -6.5).
Vec3 Ahead(int i) { return Vec3(-1.5f + 1.5f * float(i % 3), 0.0f, -3.5f - 1.5f * float(i / 3)); }

// One object shared by the steps of a run. The brightness fields start at -1, which also marks a
// point that was not seen, so a verdict can tell "not measured" from "black".
struct Drive {
    float top = 0;
    // Stays -1 until the handbrake goes on, then counts the polls of the skid step up to 16.
    int braking = -1;
    // The highest number of moving decals seen at any poll, so marks that are gone again by the
    // end of the skid still count.
    int skidmarks = 0;
    double cleanFlank = -1;
    double trackBrightness = -1, besideBrightness = -1;
    double reverseOn = -1, brakeOff = -1;
    double along[kAheadCount] = {};
    // Where the locked rear wheels ran, and the ground between them.
    std::vector<Vec3> tracks, between;
    // A track laid beside the car's path, and the ground beside it.
    std::vector<Vec3> laid, besideLaid;
};
// The car's wheels run 0.9 to either side of its middle, so a track at 2.5 lies clear of them, and
// the bare ground compared with it lies further out at 3.7.
constexpr float kLaidTrackX = 2.5f;

// The van's rear wheels' ground points, and the middle between them.
constexpr float kRearWheelX = 0.9f, kRearWheelZ = 1.45f;
// The height has to equal the one SetUp gives the flat landscape. A point taken from the car's
// transform lies at the car's level, and from a slanting view it would land on a different patch
// of the screen.
Vec3 OnLandscape(const Vec3& p) { return {p.x, -0.05f, p.z}; }

// The runner standing at `at` facing -z, seen from behind and above, its
// headlight off and on: the ground ahead of it brightens.
void AddHeadlightSteps(std::vector<RunStep>& steps, const std::shared_ptr<Drive>& st, const Vec3& at,
                       const std::string& ground) {
    steps.push_back(Do("on " + ground, [at] {
        ai::Vehicle* car = Car("runner");
        // The lamp has to be off before the frames below pass, as the first capture is the dark
        // one that the second is measured against.
        car->m_headlight = false;
        Matrix44 m;
        // Set down a little above the ground, so that it drops onto its wheels during the 30
        // frames that follow, 1.5 s, instead of starting inside the floor.
        m.SetTranslation(at + Vec3(0.0f, 0.65f, 0.0f));
        car->SetTransform(m);
        // Without this the car would keep the speed of the steps before and roll away from the
        // points about to be measured.
        car->SetVelocity(Vec3{});
        const Vec3 eye = at + Vec3(0.0f, 10.0f, 13.0f), aim = at + Vec3(0.0f, 0.0f, -2.0f);
        if (ai::BaseEntity* view = LevelEntity("view")) view->SetPositionDirection(eye - aim, eye);
    }));
    steps.push_back(Frames(30));
    // Measures all the points first and only then switches the lamp on. The points depend on the
    // given place and not on the car, so the second capture reads the same ground.
    steps.push_back(Capture(g_capture, "the lamp off on " + ground, [st, at] {
        for (int i = 0; i < kAheadCount; ++i) {
            int x, y;
            st->along[i] = PatchBrightness(g_capture, at + Ahead(i), x, y);
        }
        Car("runner")->m_headlight = true;
    }));
    steps.push_back(Frames(4));
    steps.push_back(Capture(g_capture, "the lamp on on " + ground, [st, at, ground] {
        KeepFrame("headlight " + ground);
        double gain = 0;
        std::string line = "PIX " + ground + " ahead, off/on:";
        for (int i = 0; i < kAheadCount; ++i) {
            int x, y;
            const double on = PatchBrightness(g_capture, at + Ahead(i), x, y);
            // Takes the largest gain among the points seen in both pictures, so one clearly lit
            // point is enough. With 40/55 and 42/48 the gain is 15, which passes the limit of 10.
            if (on >= 0 && st->along[i] >= 0) gain = std::max(gain, on - st->along[i]);
            char part[48];
            std::snprintf(part, sizeof part, " %.0f/%.0f", st->along[i], on);
            line += part;
        }
        Report(line);
        size_t projected = 0;
        for (const rend::ProjectorSet& set : rend::Scene::GetProjectorSets()) projected += set.count;
        Reportf("PIX headlight gain %.1f, %zu projected", gain, projected);
        // The joined string is a temporary that lives until the whole call has ended, so the
        // pointer from c_str() is still valid while the line is formatted.
        Reportf("HEADLIGHT %s", gain > 10.0 ? ("lights " + ground + " ahead").c_str() : "dark");
        // Left off for the steps that follow, so the headlight does not brighten their pictures.
        Car("runner")->m_headlight = false;
    }));
}

class RaceModelsPicture : public GameRunTest {
protected:
    // The files written here share the name "race_pictures": the room, its skin, the landscape,
    // the level and its mission script. The test starts the level under that name, so a change of
    // name has to be made in all of them.
    void SetUp() override {
        GameRunTest::SetUp();
        UseBundledSettings(kWidth, kHeight);
        const fs::path work = root / "data" / "levels" / "work";
        // The room reaches over the whole landscape, so that what stands on
        // it is drawn; its floor lies in the middle.
        WriteFile(work / "race_pictures.mdl", FloorRoomZoneFile(56.0f));
        WriteFile(work / "race_pictures.mdf", kTableFloorSkin);
        // The two surfaces use the same texture, so apart from the material the mud looks like the
        // dirt. Rows 4 to 12 become mud, and the last number is the height that OnLandscape
        // repeats.
        WriteFlatLandscape(work, "race_pictures", 4.0f,
                           "surface ground { material Dirt diffuse \"textures/chess/table\" }\n"
                           "surface mud { material Mud diffuse \"textures/chess/table\" }\n",
                           4, 12, -0.05f);
        // Until the race's effects land, the cars leave them out (the
        // stand-in effect's squares would hide the cars).
        if (!fs::exists(BundledData() / "particles" / "race" / "exhaust.psys"))
            AppendToDataFile(root, "gamedata/def/vehicles.lua",
                             "\nfor n = 1, 4 do\n"
                             "    local car = Def['RaceCar_' .. n]\n"
                             "    car.exhaust_effect, car.boost_effect, car.engine_smoke_effect = nil, nil, nil\n"
                             "    car.insane_effect, car.alarm, car.glass = nil, nil, nil\n"
                             "    car.crush_effect = 'default_effect'\n"
                             "end\n");
        WriteWorkLevel(root, "race_pictures", "race_pictures", kPictureScene);
        WriteFile(work / "race_pictures" / "mission.lua", kPictureMission);
    }
};

// The order of the steps matters. The flank is measured clean before the car first drives, the
// skid comes before the mud, the parked cars go before the lamp shines over the floor, and the
// reversing starts from the patch of dirt where the last headlight steps leave the runner.
TEST_F(RaceModelsPicture, CarsGateArrowTracksMudLamps) {
    const std::string out = (root / "race_pictures.txt").string();
    ChildResult r = Run(
        FixedStepLevelArgs(Sources(), "race_pictures"),
        [out]() {
            plat::SeedRandom(7);
            auto st = std::make_shared<Drive>();
            std::vector<RunStep> steps;
            // Being there is not enough: the runner must have its physics and be in the player's
            // hands, or the driving commands further on would move nothing.
            steps.push_back({"the level and the runner", 3000, [] {
                                 ai::Vehicle* runner = Car("runner");
                                 return runner && runner->GetPhysicsVehicle() && runner->IsPlayerDriven() &&
                                        LevelEntity("view") && Car("car_4");
                             }});
            steps.push_back(Do("the fixed camera", [] {
                ExecuteCommandLine("set cam_mode 3");
                ExecuteCommandLine("cam_set view");
                if (ai::Vehicle* runner = Car("runner")) runner->SetSkinByName("racer_ffff00");
            }));
            steps.push_back(Frames(30));
            // The loop runs now and only queues steps, three for each car. The measuring happens
            // when the child reaches them.
            for (int k = 0; k < kCars; ++k) AddCarSteps(steps, k);
            steps.push_back(Do("outlines", [] {
                int alike = 0;
                for (int a = 0; a < kCars; ++a)
                    for (int b = a + 1; b < kCars; ++b) {
                        const Outline &p = g_outlines[a], &q = g_outlines[b];
                        // A car that was not drawn is left out of the comparison, which avoids
                        // measuring an empty box. It does not slip through, because its own step
                        // has already reported "not found".
                        if (p.box.Empty() || q.box.Empty()) continue;
                        // Each difference is taken relative to the larger of the two, so widths of
                        // 1000 and 800 give 0.20 whichever car comes first.
                        const float w = std::fabs(p.Width() - q.Width()) / std::max(p.Width(), q.Width());
                        const float h = std::fabs(p.Height() - q.Height()) / std::max(p.Height(), q.Height());
                        const float s = std::fabs(p.Area() - q.Area()) / std::max(p.Area(), q.Area());
                        Reportf("PIX outlines %d %d: width %.2f height %.2f area %.2f", a + 1, b + 1, double(w),
                                double(h), double(s));
                        // Two cars are alike only if width, height and area are all within 15
                        // percent. One clear difference is enough to tell them apart.
                        if (std::max({w, h, s}) < 0.15f) ++alike;
                    }
                Reportf("OUTLINES alike %d", alike);
            }));
            AddShownSteps(steps, "gate");
            AddShownSteps(steps, "arrow");
            // The runner, clean, seen from its right.
            steps.push_back(Do("aim at the runner", [] { AimAtFlank(Car("runner")); }));
            steps.push_back(Frames(4));
            // Has to be taken before the throttle step, as it is the value the muddy flank is
            // compared with later.
            steps.push_back(Capture(g_capture, "the clean flank", [st] {
                int x, y;
                st->cleanFlank = PatchBrightness(g_capture, Flank(Car("runner")), x, y);
            }));
            // Off down -z over the dirt; past 30 km/h the handbrake locks
            // the rear wheels for a while.
            steps.push_back(Do("the throttle", [] { ExecuteCommandLine("+veh_forward"); }));
            steps.push_back({"the skid", 600, [st] {
                                 ai::Vehicle* car = Car("runner");
                                 st->top = std::fmax(st->top, car->GetForwardSpeedKmh());
                                 st->skidmarks = std::max(st->skidmarks, rend::Scene::CountMovingDecals());
                                 // Runs once, because it moves the counter from -1 to 0. The best
                                 // speed so far is tested rather than the current one, so a short
                                 // dip after 30 km/h does not delay the brake.
                                 if (st->braking < 0 && st->top > 30.0f) {
                                     ExecuteCommandLine("+veh_handbrake");
                                     st->braking = 0;
                                 } else if (st->braking >= 0) {
                                     // The handbrake is let go at the sixteenth poll after it went
                                     // on, 0.8 s later, and the same poll ends the step.
                                     if (++st->braking == 16) ExecuteCommandLine("-veh_handbrake");
                                     // The first poll after the brake command is passed over and
                                     // counts 2 to 15 are recorded, which makes up to 14 polls
                                     // with 28 wheel points and 14 points between them.
                                     if (st->braking >= 2 && st->braking < 16) {
                                         const Matrix44& m = car->GetWorldTransform();
                                         for (float side : {-1.0f, 1.0f})
                                             st->tracks.push_back(OnLandscape(
                                                 m.TransformPoint(Vec3(side * kRearWheelX, 0.0f, kRearWheelZ))));
                                         st->between.push_back(OnLandscape(m.TransformPoint(Vec3(0, 0, kRearWheelZ))));
                                     }
                                 }
                                 // The second condition ends the step before the mud, which begins
                                 // at z -16, so the tracks are judged on dirt alone.
                                 return st->braking >= 16 || car->GetPos().z < -12.0f;
                             }});
            // The handbrake on the dirt left tyre tracks (moving decals of
            // the ground's skidmark).
            steps.push_back(Do("the tracks", [st] {
                Reportf("SKIDMARKS %s", st->skidmarks > 0 ? "left on the dirt" : "none");
                // Seen from above: the tracks darker than the dirt between them.
                Vec3 middle;
                // Builds the mean as it goes: with 14 points each adds a fourteenth of itself.
                // With no points the loop does nothing and middle keeps its starting value.
                for (const Vec3& p : st->between) middle = middle + p * (1.0f / float(std::max<size_t>(1, st->between.size())));
                const Vec3 eye = middle + Vec3(0.0f, 9.0f, 3.0f);
                if (ai::BaseEntity* view = LevelEntity("view")) view->SetPositionDirection(eye - middle, eye);
                // A tyre track of the dirt laid beside the car's path through
                // the scene's moving decals, as a wheel lays one: 7 m long,
                // past its fade-in over its second half.
                const Vec3 up(0.0f, 1.0f, 0.0f), ahead(0.0f, 0.0f, -1.0f);
                // Starts 3.5 behind the middle of the skid. The 28 moves of 0.25 below add up to
                // 7, so the track ends 3.5 ahead of it and is centred in the view from above.
                const Vec3 from = OnLandscape(middle + Vec3(kLaidTrackX, 0.0f, 3.5f));
                const int slot = rend::Scene::AddMovingDecal(from, up, ahead, 0.5f, "race_skid_dirt");
                for (int k = 1; k <= 28; ++k)
                    rend::Scene::UpdateMovingDecal(slot, from + ahead * (0.25f * float(k)), up, ahead, false);
                // The slot is used once more to fade the track out and then given back. It must
                // not be updated after the release.
                rend::Scene::FadeOutMovingDecal(slot);
                rend::Scene::ReleaseMovingDecal(slot);
                st->laid.clear();
                st->besideLaid.clear();
                // Takes the six places from -0.5 to -3.0, all in the second half of the track. The
                // step of 0.5 is exact in floating point, so the last place is not lost to
                // rounding.
                for (float z = -0.5f; z >= -3.0f; z -= 0.5f) {
                    st->laid.push_back(OnLandscape(middle + Vec3(kLaidTrackX, 0.0f, z)));
                    st->besideLaid.push_back(OnLandscape(middle + Vec3(kLaidTrackX + 1.2f, 0.0f, z)));
                }
            }));
            // The car drives on out of the picture.
            steps.push_back(Frames(40));
            steps.push_back(Capture(g_capture, "the tracks from above", [st] {
                KeepFrame("tracks");
                // Points that cannot be seen come back negative and are left out of both the sum
                // and the count. If none is seen the mean is -1, which the verdicts below do not
                // accept as dark.
                auto mean = [](const std::vector<Vec3>& points) {
                    double sum = 0;
                    int n = 0;
                    for (const Vec3& p : points) {
                        int x, y;
                        const double b = PatchBrightness(g_capture, p, x, y);
                        if (b >= 0) sum += b, ++n;
                    }
                    return n ? sum / n : -1.0;
                };
                st->trackBrightness = mean(st->tracks);
                st->besideBrightness = mean(st->between);
                Reportf("PIX tracks %.1f, between them %.1f (%zu points)", st->trackBrightness, st->besideBrightness,
                        st->tracks.size());
                const double laid = mean(st->laid), beside = mean(st->besideLaid);
                Reportf("PIX laid track %.1f, beside it %.1f", laid, beside);
                // The track must be at least 15 percent darker than the ground beside it, so for
                // ground at 100 it has to be under 85. Comparing within one picture keeps the
                // overall lighting out of it.
                Reportf("LAID TRACK %s", laid >= 0 && beside > 0 && laid < beside * 0.85 ? "darker on the dirt" : "not seen");
                // The car's own: its locked rear wheels slid on the dirt.
                Reportf("TRACKS %s", st->trackBrightness >= 0 && st->trackBrightness < st->besideBrightness * 0.85
                                         ? "darker behind the car"
                                         : "not seen");
            }));
            // On through the mud.
            steps.push_back({"the mud", 800, [] { return Car("runner")->GetPos().z < -38.0f; }});
            // The throttle is released before the opposite pedal is pressed, so the two do not
            // work against each other. The car is about 22 into the mud by then.
            steps.push_back(Do("stop", [] {
                ExecuteCommandLine("-veh_forward");
                ExecuteCommandLine("+veh_back");
                ExecuteCommandLine("+veh_handbrake");
            }));
            // The absolute value matters because the back pedal is still held: a car that has
            // stopped begins to roll backwards, and that must not count as fast or slow by its
            // sign.
            steps.push_back({"standing", 400, [] { return std::fabs(Car("runner")->GetForwardSpeedKmh()) < 3.0f; }});
            steps.push_back(Do("aim at the muddy runner", [] {
                // Both are released before the picture. With the pedal held the car would reverse
                // out of the view.
                ExecuteCommandLine("-veh_back");
                ExecuteCommandLine("-veh_handbrake");
                AimAtFlank(Car("runner"));
            }));
            steps.push_back(Frames(4));
            steps.push_back(Capture(g_capture, "the muddy flank", [st] {
                ai::Vehicle* car = Car("runner");
                int x, y;
                KeepFrame("muddy");
                const double muddy = PatchBrightness(g_capture, Flank(car), x, y);
                Reportf("PIX runner at %.1f %.1f %.1f", double(car->GetPos().x), double(car->GetPos().y),
                        double(car->GetPos().z));
                Reportf("PIX top %.1f km/h, %d skidmarks, mud %.3f, flank %.1f then %.1f", double(st->top),
                        st->skidmarks, double(car->mudClean), st->cleanFlank, muddy);
                // The mud must take away at least a fifth of the brightness: a clean flank of 100
                // has to fall below 80. A flank not seen in either picture gives a negative value
                // and fails.
                Reportf("BODY %s", muddy > 0 && st->cleanFlank > 0 && muddy < st->cleanFlank * 0.8
                                       ? "darker with mud"
                                       : "as clean");
            }));
            // The runner in the middle of the floor facing -z, its
            // headlight off and on: the floor ahead; then the same on the
            // landscape's dirt beyond the floor.
            steps.push_back(Do("the parked cars away", [] {
                // The cars stand at z -5, among the points ahead of a runner placed in the middle
                // of the floor, so they would cover the ground being measured and stand in the
                // beam.
                for (int n = 1; n <= kCars; ++n)
                    if (ai::Vehicle* parked = Car(("car_" + std::to_string(n)).c_str()))
                        parked->SetPosition(parked->GetPos() + Vec3(0.0f, -200.0f, 0.0f));
            }));
            // Each call overwrites the lamp-off values in the shared Drive. That works because the
            // steps run strictly one after another and the first pair is judged before the second
            // begins.
            AddHeadlightSteps(steps, st, Vec3(0.0f, 0.0f, 0.0f), "the floor");
            // Placed at the landscape's height and far from the mud: the points ahead reach from z
            // 32.5 to 25, while the strip starts at -16.
            AddHeadlightSteps(steps, st, Vec3(40.0f, -0.05f, 36.0f), "the dirt");
            // Rolling back the reverse lamps light; the throttle pressed
            // while it still rolls back lights the brake lamps instead.
            steps.push_back(Do("reverse", [] {
                Car("runner")->m_headlight = false;
                ExecuteCommandLine("+veh_back");
            }));
            // The condition also aims the camera at each poll, so the view follows the rolling car
            // up to the moment of the capture. The speed is asked for as well as the lamp, so that
            // the next step finds a car that is really moving backwards.
            steps.push_back({"rolling back", 200, [] {
                                 ai::Vehicle* car = Car("runner");
                                 AimAtRear(car);
                                 return car->reverseLight && car->GetForwardSpeedKmh() < -3.0f;
                             }});
            steps.push_back(Capture(g_capture, "the reverse lamps", [st] {
                ai::Vehicle* car = Car("runner");
                int x, y;
                // One picture gives the reverse lamp lit and the brake lamp dark. The next capture
                // gives the opposite pair, so each lamp is compared with itself.
                st->reverseOn = PatchBrightness(g_capture, Lamp(car, kReverseLamp), x, y);
                st->brakeOff = PatchBrightness(g_capture, Lamp(car, kBrakeLamp), x, y);
                // Switched over only after both lamps are measured. Pressing the throttle while
                // the car still rolls back is what makes it brake.
                ExecuteCommandLine("-veh_back");
                ExecuteCommandLine("+veh_forward");
            }));
            // Waits for the brake lamp alone. While the reverse lamp was still on, the picture
            // could not serve as its dark measurement.
            steps.push_back({"braking", 100, [] {
                                 ai::Vehicle* car = Car("runner");
                                 AimAtRear(car);
                                 return car->brakeLight && !car->reverseLight;
                             }});
            steps.push_back(Capture(g_capture, "the brake lamps", [st] {
                ai::Vehicle* car = Car("runner");
                int x, y;
                KeepFrame("brake");
                const double brakeOn = PatchBrightness(g_capture, Lamp(car, kBrakeLamp), x, y);
                const double reverseOff = PatchBrightness(g_capture, Lamp(car, kReverseLamp), x, y);
                ExecuteCommandLine("-veh_forward");
                Reportf("PIX brake lamp %.1f off, %.1f on; reverse lamp %.1f off, %.1f on", st->brakeOff, brakeOn,
                        reverseOff, st->reverseOn);
                // Both lamps have to be at least 30 percent brighter when lit: one at 50 when dark
                // must pass 65. If only one of them lights up the verdict is "dark".
                Reportf("LAMPS %s", brakeOn > st->brakeOff * 1.3 && st->reverseOn > reverseOff * 1.3
                                        ? "brake and reverse light up"
                                        : "dark");
            }));
            StartSteps(out, steps)();
            // Without this observer g_capture gets no frames and the Capture steps have nothing to
            // read.
            GetShellObservers().framePresented = OnPresented;
        },
        400);
    const std::string log = ReadFile(UserFolder() / "game.log");
    ASSERT_EQ(r.exitCode, 0) << ReadFile(out) << OutputTail(r) << log;
    std::vector<std::string> expected;
    for (int n = 1; n <= kCars; ++n)
        expected.push_back("car_" + std::to_string(n) + " drawn in its racer's colour where it stands");
    // In the order in which the steps report. Moving a step in the child means moving its line
    // here.
    expected.insert(expected.end(), {"OUTLINES alike 0", "gate drawn where it stands", "arrow drawn where it stands",
                                     "SKIDMARKS left on the dirt", "LAID TRACK darker on the dirt", "TRACKS darker behind the car",
                                     "BODY darker with mud",
                                     "HEADLIGHT lights the floor ahead", "HEADLIGHT lights the dirt ahead", "LAMPS brake and reverse light up",
                                     "DONE"});
    EXPECT_EQ(LinesWithoutPixels(ReadFile(out)), expected) << ReadFile(out) << log;
    EXPECT_EQ(Errors(log), std::vector<std::string>{}) << log;
}

// ---------------------------------------------------------------------------
// The generated race level at its start (800 x 600): seen from above and
// behind the grid, the player's car and the three computer cars each show
// in its racer's colour where it stands; the player's headlight lights the
// road (the landscape) ahead.

uint32_t SlotColour(int slot) {
    ai::GameLogic* logic = ai::GetGameLogic();
    return logic ? logic->playerSlots[slot].colour : 0u;
}

// Adds no set-up of its own, so each test calls SetUpRace with the picture size that the
// projecting code and g_capture assume.
class RaceLevelPicture : public GeneratedRaceRun {};

TEST_F(RaceLevelPicture, TheGridShowsFourCarsInTheirColours) {
    SetUpRace(kWidth, kHeight);
    // A skip raised inside SetUpRace only returns from that function, so the test has to look for
    // it here and leave by itself.
    if (IsSkipped()) return;
    const std::string out = (root / "race_grid.txt").string();
    ChildResult r = Run(
        FixedStepLevelArgs(Sources(), "race"),
        [out]() {
            std::vector<RunStep> steps;
            steps.push_back({"the grid", 3000, [] {
                                 ai::GameLogic* logic = ai::GetGameLogic();
                                 if (!logic || !logic->levelRunning || !RaceRules()) return false;
                                 for (int k = 0; k < kCars; ++k)
                                     if (!RacerCar(k)) return false;
                                 ai::EntityContainer* c = ai::GetEntityContainer();
                                 // The camera is spawned as the last condition. Until the level
                                 // and all four cars are there the step returns before reaching
                                 // it, and a successful spawn ends the step, so a single camera is
                                 // made.
                                 return c && c->SpawnEntityByDefName("CameraEntity", "view");
                             }});
            steps.push_back(Frames(10));
            steps.push_back(Do("above the grid", [] {
                Vec3 centre;
                // Each car adds a quarter of its middle, so the camera looks at the centre of the
                // whole grid rather than at the player's car.
                for (int k = 0; k < kCars; ++k) centre = centre + BoundsCentre(RacerCar(k)) * (1.0f / kCars);
                const Vec3 forward = Flat(RacerCar(0)->GetDirection()).GetNormalized();
                // 20 behind and 48 above, a steep view in which the cars in front hide little of
                // those behind.
                const Vec3 eye = centre - forward * 20.0f + Vec3(0.0f, 48.0f, 0.0f);
                if (ai::BaseEntity* view = LevelEntity("view")) view->SetPositionDirection(eye - centre, eye);
                ExecuteCommandLine("set cam_mode 3");
                ExecuteCommandLine("cam_set view");
            }));
            steps.push_back(Frames(6));
            steps.push_back(Capture(g_capture, "the grid", [] {
                KeepFrame("grid");
                bool distinct = true;
                for (int k = 0; k < kCars; ++k) {
                    // Compares each slot with the ones before it, which covers all six pairs once.
                    // Shared colours would also spoil the measuring below, since the lower slot
                    // would take the pixels of both.
                    for (int j = 0; j < k; ++j) distinct = distinct && SlotColour(j) != SlotColour(k);
                    ai::BaseEntity* car = RacerCar(k);
                    // The colours come from the slots, since the game decides which racer sits
                    // where. The table's own order, which is the default, need not match the
                    // slots.
                    Outline o = MeasureColour(k, BoundsOnScreen(car), SlotColour);
                    PointOnScreen(BoundsCentre(car), kWidth, kHeight, o.standX, o.standY);
                    Reportf("PIX slot %d colour %06x pixels %d box %d %d %d %d stand %d %d", k,
                            unsigned(SlotColour(k) & 0xFFFFFFu), o.pixels, o.box.x0, o.box.y0, o.box.x1, o.box.y1,
                            o.standX, o.standY);
                    Reportf("GRID %s %s", k == 0 ? "the player's car" : "a computer car",
                            o.pixels >= 150 && o.box.Has(o.standX, o.standY, 6)
                                ? "in its racer's colour where it stands"
                                : "not found");
                }
                Reportf("COLOURS %s", distinct ? "four" : "shared");
            }));
            // The player's car's headlight off and on: the road ahead.
            auto lit = std::make_shared<Drive>();
            steps.push_back(Do("behind the player's car", [] {
                // The grid car can face any way, so the eye and the measured points are given in
                // its own space: 12 behind and 9 up for the eye, 6 ahead for the point looked at.
                ai::Vehicle* car = ai::Vehicle::Cast(RacerCar(0));
                const Matrix44& m = car->GetWorldTransform();
                const Vec3 eye = m.TransformPoint(Vec3(0.0f, 9.0f, 12.0f)), at = m.TransformPoint(Vec3(0.0f, 0.0f, -6.0f));
                if (ai::BaseEntity* view = LevelEntity("view")) view->SetPositionDirection(eye - at, eye);
                car->m_headlight = false;
            }));
            steps.push_back(Frames(6));
            steps.push_back(Capture(g_capture, "the road, the lamp off", [lit] {
                ai::Vehicle* car = ai::Vehicle::Cast(RacerCar(0));
                // Only the lamp-off values of this Drive are used. They are taken before the lamp
                // is switched on at the end of the step.
                for (int i = 0; i < kAheadCount; ++i) {
                    int x, y;
                    lit->along[i] = PatchBrightness(g_capture, car->GetWorldTransform().TransformPoint(Ahead(i)), x, y);
                }
                car->m_headlight = true;
            }));
            steps.push_back(Frames(4));
            steps.push_back(Capture(g_capture, "the road, the lamp on", [lit] {
                ai::Vehicle* car = ai::Vehicle::Cast(RacerCar(0));
                KeepFrame("road headlight");
                double gain = 0;
                for (int i = 0; i < kAheadCount; ++i) {
                    int x, y;
                    const double on =
                        PatchBrightness(g_capture, car->GetWorldTransform().TransformPoint(Ahead(i)), x, y);
                    // A point counts only if it was seen in both pictures, as a negative value
                    // from either would give a false gain.
                    if (on >= 0 && lit->along[i] >= 0) gain = std::max(gain, on - lit->along[i]);
                }
                Reportf("PIX road headlight gain %.1f", gain);
                Reportf("HEADLIGHT %s", gain > 10.0 ? "lights the road ahead" : "dark");
            }));
            StartSteps(out, steps)();
            GetShellObservers().framePresented = OnPresented;
        },
        300);
    const std::string log = ReadFile(UserFolder() / "game.log");
    ASSERT_EQ(r.exitCode, 0) << ReadFile(out) << OutputTail(r) << log;
    EXPECT_EQ(LinesWithoutPixels(ReadFile(out)),
              (std::vector<std::string>{"GRID the player's car in its racer's colour where it stands",
                                        "GRID a computer car in its racer's colour where it stands",
                                        "GRID a computer car in its racer's colour where it stands",
                                        "GRID a computer car in its racer's colour where it stands",
                                        "COLOURS four", "HEADLIGHT lights the road ahead", "DONE"}))
        << ReadFile(out);
    EXPECT_EQ(Errors(log), std::vector<std::string>{}) << log;
}

// The generated race level at night: its landscape's light map dark (a
// test-only night; the shipped level stays in daylight). Behind the
// player's car on the grid, its headlight off and on: the pool of light on
// the road ahead brightens it well past the dark; the ground beside the
// beam (lit only by the start line's lamps) gains little or nothing.
constexpr int kBesideCount = 12;
// Even numbers lie 9 to the left and odd ones 9 to the right, at the same six depths as the points
// of Ahead. For i = 5 the point is (9, 0, -6.5).
Vec3 Beside(int i) { return Vec3((i % 2 ? 1.0f : -1.0f) * 9.0f, 0.0f, -3.5f - 1.5f * float(i / 2)); }

TEST_F(RaceLevelPicture, TheHeadlightLightsTheRoadAheadAtNight) {
    SetUpRace(kWidth, kHeight);
    if (IsSkipped()) return;
    // The header is followed by 32 * 32 pixels of four bytes each, in the order blue, green, red,
    // alpha. That makes an even dark grey with a slight blue cast, with full alpha.
    std::vector<uint8_t> night = rend::BuildDdsHeader(plat::FMT_A8R8G8B8, 32, 32, 1, 1, false);
    for (int p = 0; p < 32 * 32; ++p)
        for (uint8_t b : {uint8_t(14), uint8_t(10), uint8_t(10), uint8_t(255)}) night.push_back(b);
    // Written after SetUpRace has laid out the level and before the game starts, so this map is
    // the one in the level's folder when it loads. The string is built from a range, which keeps
    // it independent of zero bytes in the header.
    WriteFile(root / "data" / "levels" / "work" / "race" / "lightmaps" / "landscape.dds",
              std::string(night.begin(), night.end()));
    const std::string out = (root / "race_night.txt").string();
    ChildResult r = Run(
        FixedStepLevelArgs(Sources(), "race"),
        [out]() {
            // Holds the 18 points ahead followed by the 12 beside, all marked as not seen until
            // the first capture fills them.
            auto ahead = std::make_shared<std::vector<double>>(kAheadCount + kBesideCount, -1.0);
            auto point = [](int i) {
                ai::Vehicle* car = ai::Vehicle::Cast(RacerCar(0));
                const Vec3 local = i < kAheadCount ? Ahead(i) : Beside(i - kAheadCount);
                Vec3 p = car->GetWorldTransform().TransformPoint(local);
                // Puts the point on the ground at that place. The plane through the car tilts with
                // it, so at 11 ahead it could lie above or below the road. With no landscape the
                // car's own level is kept.
                if (rend::Landscape* land = rend::GetLandscape()) p.y = land->HeightAt(p.x, p.z);
                return p;
            };
            std::vector<RunStep> steps;
            steps.push_back({"the grid", 3000, [] {
                                 ai::GameLogic* logic = ai::GetGameLogic();
                                 if (!logic || !logic->levelRunning || !RaceRules() || !RacerCar(0)) return false;
                                 ai::EntityContainer* c = ai::GetEntityContainer();
                                 return c && c->SpawnEntityByDefName("CameraEntity", "view");
                             }});
            steps.push_back(Frames(10));
            steps.push_back(Do("behind the player's car", [] {
                ai::Vehicle* car = ai::Vehicle::Cast(RacerCar(0));
                const Matrix44& m = car->GetWorldTransform();
                // Higher than in daylight, 18 against 9, which gives a wider view that has to take
                // in the points 9 to either side.
                const Vec3 eye = m.TransformPoint(Vec3(0.0f, 18.0f, 12.0f)), at = m.TransformPoint(Vec3(0.0f, 0.0f, -7.0f));
                if (ai::BaseEntity* view = LevelEntity("view")) view->SetPositionDirection(eye - at, eye);
                ExecuteCommandLine("set cam_mode 3");
                ExecuteCommandLine("cam_set view");
                car->m_headlight = false;
            }));
            steps.push_back(Frames(6));
            steps.push_back(Capture(g_capture, "the night road, the lamp off", [ahead, point] {
                KeepFrame("night road");
                for (int i = 0; i < kAheadCount + kBesideCount; ++i) {
                    int x, y;
                    (*ahead)[size_t(i)] = PatchBrightness(g_capture, point(i), x, y);
                }
                ai::Vehicle::Cast(RacerCar(0))->m_headlight = true;
            }));
            steps.push_back(Frames(4));
            steps.push_back(Capture(g_capture, "the night road, the lamp on", [ahead, point] {
                KeepFrame("night road headlight");
                // The mean of each group off and on, over the points seen in both.
                double sum[2][2] = {}, n[2] = {};
                for (int i = 0; i < kAheadCount + kBesideCount; ++i) {
                    int x, y;
                    const double on = PatchBrightness(g_capture, point(i), x, y), off = (*ahead)[size_t(i)];
                    // Both means are taken over the same points. Otherwise a point seen in only
                    // one picture would shift one mean and look like a change of light.
                    if (on < 0 || off < 0) continue;
                    const int g = i < kAheadCount ? 0 : 1;
                    sum[g][0] += off, sum[g][1] += on, n[g] += 1;
                }
                // Gives -1 for a group with no points. The verdicts below test the counts as well,
                // so that value cannot pass for darkness.
                auto mean = [&](int g, int k) { return n[g] > 0 ? sum[g][k] / n[g] : -1.0; };
                Reportf("PIX night ahead %.1f off, %.1f on (%d points); beside %.1f off, %.1f on (%d points)",
                        mean(0, 0), mean(0, 1), int(n[0]), mean(1, 0), mean(1, 1), int(n[1]));
                Reportf("NIGHT %s", n[0] > 0 && mean(0, 0) < 50.0 ? "dark" : "not dark");
                // Ahead at least twice as bright as in the dark; beside the
                // beam less than half that gain.
                const double gain = mean(0, 1) - mean(0, 0), besideGain = mean(1, 1) - mean(1, 0);
                // With 20 off and 45 on ahead the gain is 25 and the light more than doubles. The
                // ground beside may then gain less than 12.5, so a lamp that lit everything evenly
                // would fail. At least 12 of the 18 points ahead and 4 of the 12 beside must have
                // been seen.
                Reportf("HEADLIGHT %s", n[0] >= 12 && n[1] >= 4 && gain > 8.0 && mean(0, 1) > 2.0 * mean(0, 0) &&
                                                besideGain < 0.5 * gain
                                            ? "lights a pool on the road ahead"
                                            : "dark");
            }));
            StartSteps(out, steps)();
            GetShellObservers().framePresented = OnPresented;
        },
        300);
    const std::string log = ReadFile(UserFolder() / "game.log");
    ASSERT_EQ(r.exitCode, 0) << ReadFile(out) << OutputTail(r) << log;
    EXPECT_EQ(LinesWithoutPixels(ReadFile(out)),
              (std::vector<std::string>{"NIGHT dark", "HEADLIGHT lights a pool on the road ahead", "DONE"}))
        << ReadFile(out);
    EXPECT_EQ(Errors(log), std::vector<std::string>{}) << log;
}

}  // namespace
}  // namespace vk2::game_test
