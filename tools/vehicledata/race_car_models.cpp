// The race's cars: four bodies of boxes with distinct outlines, each on
// four wheels, with its wheel, engine and cabin parts, a skin in every
// racer colour and a collision model.
#include "race_car_models.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "box_mesh.h"
#include "physics/collision_model.h"
#include "physics/collision_writer.h"
#include "rig_check.h"

namespace fs = std::filesystem;
namespace w = vk2::rend::writer;
using vk2::Vec3;
using namespace actordata;

namespace vehicledata {
namespace {

enum Bone : uint8_t {
    kRoot, kFL, kFR, kRL, kRR, kSmoke1, kSmoke2, kLight1, kLight2, kStop1, kStop2, kEngine, kBoneCount
};
const char* const kBoneNames[kBoneCount] = {"root",     "FL",       "FR",      "RL",      "RR",     "Smoke_01",
                                            "Smoke_02", "Light_01", "Light_02", "Stop_01", "Stop_02", "Engine_01"};
const char* const kWheelNames[4] = {"FL", "FR", "RL", "RR"};

// The colours of the zones other than the paint (ARGB).
constexpr uint32_t kTrimColour = 0xFF2A2A2Cu;
constexpr uint32_t kGlassColour = 0xFF28384Au;
constexpr uint32_t kBrakeColour = 0xFF5A0C0Cu;
constexpr uint32_t kReverseColour = 0xFF8C8C88u;
constexpr uint32_t kLampColour = 0xFFE8E4C8u;
constexpr uint32_t kTyreColour = 0xFF161616u;
// The parts' texture paints its paint zone grey (the cabin's inside).
constexpr uint32_t kPartPaint = 0xFF707478u;

struct Box {
    Vec3 lo, hi;
    Zone zone;
};

// One car's measures: the wheels, the boxes of its body and the collision
// box (half extents and centre height).
struct Car {
    float wheelX, wheelZ, radius, width;
    std::vector<Box> boxes;
    Vec3 hullHalf;
    float hullY;
    float exhaustZ;    // behind the rear
    float frontZ;      // the front face (negative)
    float lampY, stopY;
};

// The lamps front and back, the exhausts: common to every body.
void AddLamps(Car& c, float halfX, float frontZ, float backZ) {
    for (float side : {-1.0f, 1.0f}) {
        const float x0 = side * (halfX - 0.35f), x1 = side * (halfX - 0.08f);
        const Vec3 lo(std::min(x0, x1), c.lampY - 0.08f, frontZ - 0.03f), hi(std::max(x0, x1), c.lampY + 0.08f, frontZ + 0.02f);
        c.boxes.push_back({lo, hi, Zone::kLamp});
        const Vec3 blo(std::min(x0, x1), c.stopY - 0.07f, backZ - 0.02f), bhi(std::max(x0, x1), c.stopY + 0.07f, backZ + 0.03f);
        c.boxes.push_back({blo, bhi, Zone::kBrake});
        const float r0 = side * (halfX - 0.5f), r1 = side * (halfX - 0.36f);
        c.boxes.push_back({{std::min(r0, r1), c.stopY - 0.05f, backZ - 0.02f},
                           {std::max(r0, r1), c.stopY + 0.05f, backZ + 0.03f}, Zone::kReverse});
    }
}

// A buggy: a low open tub under a roll cage, the driver seen inside.
Car Buggy() {
    Car c{0.85f, 1.25f, 0.45f, 0.34f, {}, {0.8f, 0.35f, 1.7f}, 0.3f, 1.75f, -1.75f, 0.2f, 0.3f};
    c.boxes.push_back({{-0.75f, -0.05f, -1.7f}, {0.75f, 0.3f, 1.6f}, Zone::kPaint});     // the tub
    c.boxes.push_back({{-0.6f, 0.3f, -1.6f}, {0.6f, 0.45f, -0.7f}, Zone::kPaint});       // the nose
    c.boxes.push_back({{-0.7f, 0.3f, 0.9f}, {0.7f, 0.55f, 1.6f}, Zone::kTrim});          // the engine deck
    for (float x : {-0.68f, 0.6f}) {
        c.boxes.push_back({{x, 0.3f, -0.5f}, {x + 0.08f, 1.45f, -0.42f}, Zone::kTrim});  // the cage's posts
        c.boxes.push_back({{x, 0.3f, 0.62f}, {x + 0.08f, 1.45f, 0.7f}, Zone::kTrim});
        c.boxes.push_back({{x, 1.37f, -0.5f}, {x + 0.08f, 1.45f, 0.7f}, Zone::kTrim});
    }
    c.boxes.push_back({{-0.68f, 1.37f, -0.5f}, {0.68f, 1.45f, -0.42f}, Zone::kTrim});
    c.boxes.push_back({{-0.68f, 1.37f, 0.62f}, {0.68f, 1.45f, 0.7f}, Zone::kTrim});
    c.boxes.push_back({{-0.55f, 0.45f, -0.58f}, {0.55f, 0.85f, -0.52f}, Zone::kGlass});  // the wind screen
    AddLamps(c, 0.6f, -1.6f, 1.6f);
    return c;
}

// A pickup: a tall cab up front, a long open bed behind.
Car Pickup() {
    Car c{0.9f, 1.6f, 0.42f, 0.32f, {}, {0.95f, 0.55f, 2.45f}, 0.5f, 2.5f, -2.45f, 0.42f, 0.55f};
    c.boxes.push_back({{-0.92f, -0.05f, -2.4f}, {0.92f, 0.6f, 2.45f}, Zone::kPaint});   // the chassis
    c.boxes.push_back({{-0.9f, 0.6f, -2.4f}, {0.9f, 0.85f, -1.2f}, Zone::kPaint});      // the bonnet
    c.boxes.push_back({{-0.9f, 0.6f, -1.2f}, {0.9f, 1.75f, 0.1f}, Zone::kPaint});       // the cab
    c.boxes.push_back({{-0.8f, 0.95f, -1.24f}, {0.8f, 1.6f, -1.19f}, Zone::kGlass});    // its screens
    c.boxes.push_back({{-0.94f, 1.0f, -1.0f}, {0.94f, 1.55f, -0.1f}, Zone::kGlass});
    c.boxes.push_back({{-0.92f, 0.6f, 0.1f}, {-0.8f, 1.1f, 2.45f}, Zone::kPaint});      // the bed's sides
    c.boxes.push_back({{0.8f, 0.6f, 0.1f}, {0.92f, 1.1f, 2.45f}, Zone::kPaint});
    c.boxes.push_back({{-0.8f, 0.6f, 2.33f}, {0.8f, 1.05f, 2.45f}, Zone::kPaint});      // the tailgate
    c.boxes.push_back({{-0.92f, -0.05f, -2.5f}, {0.92f, 0.25f, -2.38f}, Zone::kTrim});  // the bumper
    AddLamps(c, 0.9f, -2.4f, 2.45f);
    return c;
}

// A rally coupe: low and long, a short roof in the middle, a rear wing.
Car Coupe() {
    Car c{0.82f, 1.3f, 0.36f, 0.3f, {}, {0.86f, 0.4f, 2.1f}, 0.35f, 2.15f, -2.15f, 0.25f, 0.45f};
    c.boxes.push_back({{-0.86f, -0.1f, -2.15f}, {0.86f, 0.55f, 2.1f}, Zone::kPaint});   // the body
    c.boxes.push_back({{-0.72f, 0.55f, -0.7f}, {0.72f, 1.05f, 0.8f}, Zone::kPaint});    // the roof
    c.boxes.push_back({{-0.66f, 0.6f, -0.76f}, {0.66f, 0.98f, -0.69f}, Zone::kGlass});  // the screens
    c.boxes.push_back({{-0.74f, 0.62f, -0.6f}, {0.74f, 0.96f, 0.6f}, Zone::kGlass});
    c.boxes.push_back({{-0.66f, 0.62f, 0.79f}, {0.66f, 0.95f, 0.86f}, Zone::kGlass});
    c.boxes.push_back({{-0.1f, 0.55f, 1.75f}, {0.1f, 0.9f, 1.85f}, Zone::kTrim});       // the wing's post
    c.boxes.push_back({{-0.85f, 0.9f, 1.65f}, {0.85f, 0.98f, 2.05f}, Zone::kPaint});    // the wing
    c.boxes.push_back({{-0.7f, 0.55f, -1.6f}, {0.7f, 0.6f, -1.2f}, Zone::kTrim});       // the bonnet scoop
    AddLamps(c, 0.86f, -2.15f, 2.1f);
    return c;
}

// A van: one tall box with a sloped nose.
Car Van() {
    Car c{0.9f, 1.45f, 0.38f, 0.3f, {}, {0.95f, 0.95f, 2.35f}, 0.9f, 2.4f, -2.35f, 0.35f, 0.9f};
    c.boxes.push_back({{-0.95f, -0.05f, -2.35f}, {0.95f, 0.7f, 2.35f}, Zone::kPaint});  // the lower body
    c.boxes.push_back({{-0.95f, 0.7f, -1.6f}, {0.95f, 2.05f, 2.35f}, Zone::kPaint});    // the box
    c.boxes.push_back({{-0.93f, 0.7f, -2.3f}, {0.93f, 0.95f, -1.6f}, Zone::kPaint});    // the nose
    c.boxes.push_back({{-0.85f, 1.05f, -1.64f}, {0.85f, 1.75f, -1.59f}, Zone::kGlass}); // the screen
    c.boxes.push_back({{-0.97f, 1.1f, -1.5f}, {0.97f, 1.7f, -0.7f}, Zone::kGlass});     // the side windows
    c.boxes.push_back({{-0.7f, 1.2f, 2.34f}, {0.7f, 1.85f, 2.39f}, Zone::kGlass});      // the back windows
    c.boxes.push_back({{-0.7f, 2.05f, -1.2f}, {0.7f, 2.15f, 1.9f}, Zone::kTrim});       // the roof rack
    AddLamps(c, 0.95f, -2.35f, 2.35f);
    return c;
}

// The texture of one skin: two texels a zone in a row (8 zones of 16
// texels' width, 2 high), the paint zone in the given colour.
std::vector<uint8_t> ZoneTexture(uint32_t paint) {
    constexpr uint32_t kWidth = 16, kHeight = 2;
    const uint32_t colours[int(Zone::kCount)] = {paint, kTrimColour, kGlassColour, kBrakeColour,
                                                 kReverseColour, kLampColour, kTyreColour};
    std::vector<uint8_t> file = vk2::rend::BuildDdsHeader(vk2::plat::FMT_A8R8G8B8, kWidth, kHeight, 1, 1, false);
    for (uint32_t y = 0; y < kHeight; ++y)
        for (uint32_t x = 0; x < kWidth; ++x) {
            const uint32_t z = x / 2;
            const uint32_t rgb = z < uint32_t(Zone::kCount) ? colours[z] & 0xFFFFFFu : 0u;
            const uint32_t a = z < uint32_t(Zone::kCount) ? kZoneAlpha[z] : 255u;
            const uint32_t c = (a << 24) | rgb;
            for (int b = 0; b < 4; ++b) file.push_back(uint8_t(c >> (8 * b)));
        }
    return file;
}

// Every vertex of the boxes from `first` on samples its zone's texels.
void PaintZone(Figure& f, size_t first, Zone zone) {
    const float u = (2.0f * float(zone) + 1.0f) / 16.0f;
    for (size_t i = first; i < f.vertices.size(); ++i) {
        f.vertices[i].u = u;
        f.vertices[i].v = 0.5f;
    }
}

void ZonedBox(Figure& f, const Vec3& lo, const Vec3& hi, Zone zone, uint8_t bone) {
    const size_t first = f.vertices.size();
    f.Box(lo, hi, bone);
    PaintZone(f, first, zone);
}

std::string SkinText(const std::string& texture) {
    return "materials\n{\n\tmaterial \"vehicles/body\"\n\t{\n\t\tparam DiffuseSampler { sampler { texture "
           "\"textures/vehicles/" +
           texture + "\" } }\n\t}\n}\n";
}

std::string PaintName(uint32_t rgb) {
    char name[32];
    std::snprintf(name, sizeof name, "race_paint_%06x", unsigned(rgb & 0xFFFFFFu));
    return name;
}
std::string SkinName(uint32_t rgb) {
    char name[32];
    std::snprintf(name, sizeof name, "racer_%06x", unsigned(rgb & 0xFFFFFFu));
    return name;
}

w::Bone MakeBone(const char* name, int parent, Vec3 at) {
    w::Bone b;
    b.name = name;
    b.parent = parent;
    b.position = at;
    return b;
}

std::vector<w::Bone> Skeleton(const Car& c) {
    std::vector<w::Bone> bones(kBoneCount);
    bones[kRoot] = MakeBone(kBoneNames[kRoot], -1, {});
    for (int i = 0; i < 4; ++i) {
        const float x = (i % 2 ? 1.0f : -1.0f) * c.wheelX, z = (i < 2 ? -1.0f : 1.0f) * c.wheelZ;
        bones[kFL + i] = MakeBone(kBoneNames[kFL + i], kRoot, {x, 0.0f, z});
    }
    bones[kSmoke1] = MakeBone(kBoneNames[kSmoke1], kRoot, {0.35f, 0.05f, c.exhaustZ});
    bones[kSmoke2] = MakeBone(kBoneNames[kSmoke2], kRoot, {-0.35f, 0.05f, c.exhaustZ});
    bones[kLight1] = MakeBone(kBoneNames[kLight1], kRoot, {-c.hullHalf.x + 0.2f, c.lampY, c.frontZ - 0.05f});
    bones[kLight2] = MakeBone(kBoneNames[kLight2], kRoot, {c.hullHalf.x - 0.2f, c.lampY, c.frontZ - 0.05f});
    bones[kStop1] = MakeBone(kBoneNames[kStop1], kRoot, {-c.hullHalf.x + 0.2f, c.stopY, c.exhaustZ - 0.02f});
    bones[kStop2] = MakeBone(kBoneNames[kStop2], kRoot, {c.hullHalf.x - 0.2f, c.stopY, c.exhaustZ - 0.02f});
    bones[kEngine] = MakeBone(kBoneNames[kEngine], kRoot, {0.0f, c.hullY + c.hullHalf.y, c.frontZ * 0.6f});
    return bones;
}

Figure BodyFigure(const Car& c) {
    Figure f;
    for (const Box& b : c.boxes) ZonedBox(f, b.lo, b.hi, b.zone, kRoot);
    return f;
}

std::vector<uint8_t> CollisionImage(const std::string& name, const Car& c) {
    vk2::CollisionWriter image;
    vk2::CollisionWriter::Body body;
    body.name = name;
    image.bodies.push_back(body);
    vk2::CollisionWriter::Shape box = vk2::CollisionWriter::Box(c.hullHalf.x, c.hullHalf.y, c.hullHalf.z);
    box.transform[10] = c.hullY;
    box.material = "Metal";
    box.name = "body";
    image.shapes.push_back(box);
    for (int i = 0; i < 4; ++i) {
        vk2::CollisionWriter::Shape wheel;
        wheel.type = vk2::CollisionShapeType::kWheel;
        wheel.name = kWheelNames[i];
        wheel.material = "Default";
        wheel.params[0] = vk2::CollisionWriter::Bits(c.radius);
        wheel.params[1] = vk2::CollisionWriter::Bits(c.width);
        wheel.transform[9] = (i % 2 ? 1.0f : -1.0f) * c.wheelX;
        wheel.transform[11] = (i < 2 ? -1.0f : 1.0f) * c.wheelZ;
        image.shapes.push_back(wheel);
    }
    image.bodies[0].count = static_cast<int32_t>(image.shapes.size());
    return image.Build();
}

// A one-skin model on the parts' texture.
bool WritePart(const fs::path& models, const std::string& name, const std::vector<w::Bone>& bones,
               const Figure& figure) {
    w::Model model;
    model.bones = bones;
    model.meshes = {FigureMesh(figure)};
    bool ok = SaveFile(models / (name + ".mdl"), w::BuildModelFile(model));
    return SaveFile(models / (name + ".model"), "mesh " + name + "\nskin default race_parts\n") && ok;
}

bool WriteCar(const fs::path& models, int number, const Car& c) {
    const std::string name = "RaceCar_" + std::to_string(number);
    const std::vector<w::Bone> bones = Skeleton(c);
    const std::string fault = vk2::tools::CheckSkeleton(bones);
    if (!fault.empty()) {
        std::fprintf(stderr, "vehicledata: %s: %s\n", name.c_str(), fault.c_str());
        return false;
    }
    w::Model model;
    model.bones = bones;
    model.meshes = {FigureMesh(BodyFigure(c))};
    bool ok = SaveFile(models / (name + ".mdl"), w::BuildModelFile(model));
    // The first skin is the car's own colour in the grid's order, so a car
    // placed without a racer still shows apart from the others.
    std::string description = "mesh " + name + "\n";
    const int own = (number - 1) % kRaceColourCount;
    for (int k = 0; k < kRaceColourCount; ++k) {
        const uint32_t rgb = kRaceColours[(own + k) % kRaceColourCount];
        description += "skin " + SkinName(rgb) + " " + PaintName(rgb) + "\n";
    }
    ok = SaveFile(models / (name + ".mdp"), vk2::BuildModelPhysicsFile(CollisionImage(name, c))) && ok;
    description += "physics " + name + "\n";
    ok = SaveFile(models / (name + ".model"), description) && ok;

    const std::vector<w::Bone> single = {MakeBone("root", -1, {})};
    for (const char* wheel : kWheelNames) {
        // The tyre and its hub, the axle along x.
        const float r = c.radius, h = c.width * 0.5f;
        Figure f;
        ZonedBox(f, {-h, -r, -r * 0.7f}, {h, r, r * 0.7f}, Zone::kTyre, 0);
        ZonedBox(f, {-h, -r * 0.7f, -r}, {h, r * 0.7f, r}, Zone::kTyre, 0);
        const float side = wheel[1] == 'L' ? -1.0f : 1.0f;
        ZonedBox(f, {side > 0 ? h : -h - 0.02f, -r * 0.45f, -r * 0.45f},
                 {side > 0 ? h + 0.02f : -h, r * 0.45f, r * 0.45f}, Zone::kReverse, 0);
        ok = WritePart(models, name + "_Wheel_" + wheel, single, f) && ok;
    }
    {
        // The exhaust bones on the part's root, where the body has them.
        const std::vector<w::Bone> engine = {MakeBone("root", -1, {}), bones[kSmoke1], bones[kSmoke2]};
        Figure f;
        ZonedBox(f, {-0.45f, c.hullY - 0.2f, c.frontZ + 0.3f}, {0.45f, c.hullY + 0.15f, c.frontZ + 1.1f}, Zone::kTrim,
                 0);
        ok = WritePart(models, name + "_Engine", engine, f) && ok;
    }
    {
        // The cabin: the body's boxes in the parts' grey, the driver's
        // dashboard before the seat.
        Figure f = BodyFigure(c);
        ZonedBox(f, {-0.6f, c.hullY + 0.1f, c.frontZ * 0.35f - 0.1f}, {0.6f, c.hullY + 0.35f, c.frontZ * 0.35f},
                 Zone::kTrim, 0);
        ok = WritePart(models, name + "_Cabin", single, f) && ok;
    }
    return ok;
}

}  // namespace

bool WriteRaceCarModels(const fs::path& models, const fs::path& textures) {
    bool ok = true;
    for (int k = 0; k < kRaceColourCount; ++k) {
        const std::string paint = PaintName(kRaceColours[k]);
        ok = SaveFile(textures / (paint + ".dds"), ZoneTexture(0xFF000000u | kRaceColours[k])) && ok;
        ok = SaveFile(models / (paint + ".mdf"), SkinText(paint)) && ok;
    }
    ok = SaveFile(textures / "race_parts.dds", ZoneTexture(kPartPaint)) && ok;
    ok = SaveFile(models / "race_parts.mdf", SkinText("race_parts")) && ok;
    const Car cars[4] = {Buggy(), Pickup(), Coupe(), Van()};
    for (int i = 0; i < 4; ++i) ok = WriteCar(models, i + 1, cars[i]) && ok;
    return ok;
}

}  // namespace vehicledata
