// A world for the vehicle tests: the level world of the level tests (physics
// with the game's collision groups, materials, models of the tests' own),
// the vehicle records, the AI manager, a vehicle settings registry filled by
// hand, a car model with the spin bones, a slot bone and a collision model
// of one body and four wheels, and part, cabin and driver classes of the
// tests' own on the records "VehiclePart", "Cabin" and "VehicleDriver".
#pragma once

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ai/ai_manager.h"
#include "core/kernel/message_bus.h"
#include "entity/damage_info.h"
#include "entity/entity_helpers.h"
#include "entity/entity_render.h"
#include "entity/entity_view_world.h"
#include "level/blast_fixture.h"
#include "physics/collision_model.h"
#include "physics/collision_writer.h"
#include "physics/model_physics.h"
#include "physics/physics_vehicle.h"
#include "script/object_binding.h"
#include "script/script_server.h"
#include "support/log_capture.h"
#include "vehicle_shape.h"
#include "vehicles/race_entities.h"
#include "vehicles/vehicle.h"

namespace vk2::ai::test {

using vk2::test::LogCapture;

// Parts, cabins and drivers of the tests: plain animated entities on the
// records the vehicle checks for.
template <int Kind, typename Base = AnimatedEntity>
class TestChild : public Base {
public:
    // Kind picks the name and the parent, so 1 gives "TestCabin" under "Cabin". The record is
    // built on the first call and looks its parent up then, so the vehicle classes must be
    // registered before anything calls this.
    static ClassInfo& Record() {
        static const char* const kNames[3] = {"TestVehiclePart", "TestCabin", "TestDriver"};
        static const char* const kParents[3] = {"VehiclePart", "Cabin", "VehicleDriver"};
        static ClassInfo record(kNames[Kind], sizeof(TestChild), &CreateClassInstance<TestChild>,
                                &DestroyClassInstance, FindClassInfo(kParents[Kind]));
        return record;
    }
    // Runs after the base constructor, so the test's own record replaces whatever class info the
    // base has set.
    TestChild() { this->SetClassInfo(&Record()); }
    // Counts before handing the damage on, so a hit shows even if the base class does nothing with
    // it.
    void TakeDamage(const DamageInfo& info) override {
        ++hits;
        Base::TakeDamage(info);
    }
    int hits = 0;
};
using TestPart = TestChild<0>;
using TestCabin = TestChild<1>;
// The driver is a real one: the vehicle hands it its activities.
using TestDriver = TestChild<2, VehicleDriver>;

// Records the bus messages it is subscribed to, in order.
class VehicleBusRecorder : public BusListener {
public:
    // The message is stored before the hook runs, so a hook that looks at messages finds the
    // current one at the end.
    void OnMessage(const BusMessage& m) override {
        messages.push_back(m);
        if (hook) hook(m);
    }
    std::vector<BusMessage> messages;
    // Optional. Lets a test look at the world at the moment a message is delivered, rather than
    // after the call that sent it.
    std::function<void(const BusMessage&)> hook;
};

// What the render hooks bound.
struct BoundParams {
    // Holds the bound addresses, not copies of the values. Reading through one gives the present
    // value, and only while the object that owns it is alive.
    std::vector<std::pair<uint32_t, const float*>> params;
    int clears = 0;
    // One shared instance, because the hook lambdas capture nothing. SetUp empties it for each
    // test.
    static BoundParams& Get() {
        static BoundParams b;
        return b;
    }
};

// Copies the bit pattern of the float into word n. A plain assignment would convert the number
// instead: 1.0f would be stored as the integer 1 rather than 0x3F800000. n counts words, not
// bytes, and is not checked against the size of the block.
inline void SetBits(uint32_t* block, int n, float v) { std::memcpy(&block[n], &v, 4); }

// The physics words of a drivable test vehicle.
inline VehicleSettings TestSettings(const char* name) {
    VehicleSettings s;
    s.name = name;
    uint32_t* b = s.block;
    SetBits(b, 1, 800.0f);
    SetBits(b, 3, 0.05f);
    SetBits(b, 8, 50.0f);
    SetBits(b, 9, 60000.0f);
    SetBits(b, 12, 1.0f);
    // Both passes write the same six values, to words 23 to 28 when front is 0 and 16 to 21 when
    // it is 1. The two sets are ordered differently: the second value goes to word 17 in one and
    // to word 27 in the other, so an index cannot be had by adding a fixed offset.
    for (int front = 0; front < 2; ++front) {
        SetBits(b, front ? 16 : 23, 20.0f);
        SetBits(b, front ? 17 : 27, 2.0f);
        SetBits(b, front ? 18 : 28, 0.1f);
        SetBits(b, front ? 19 : 24, 0.5f);
        SetBits(b, front ? 20 : 25, 40.0f);
        SetBits(b, front ? 21 : 26, 4.0f);
    }
    // Fills words 29 to 35 in this order.
    const float steer[7] = {35, 8, 10, 120, 120, 60, 180};
    for (int i = 0; i < 7; ++i) SetBits(b, 29 + i, steer[i]);
    SetBits(b, 36, 0.1f);
    SetBits(b, 37, 8.0f);
    SetBits(b, 38, 7000.0f);
    // Words 39 to 58 share one value, so the result of a lookup among them does not depend on the
    // position.
    for (int i = 0; i < 20; ++i) SetBits(b, 39 + i, 450.0f);
    // An integer word among floats, so it is assigned directly. Written through SetBits, 5 would
    // read back as 1084227584.
    b[59] = 5;
    // Goes to words 60 to 65: five falling positive ratios, then a negative one.
    const float ratios[6] = {4.0f, 2.8f, 2.0f, 1.5f, 1.2f, -4.0f};
    for (int i = 0; i < 6; ++i) SetBits(b, 60 + i, ratios[i]);
    SetBits(b, 66, 6000.0f);
    SetBits(b, 67, 2500.0f);
    SetBits(b, 68, 1.0f);
    SetBits(b, 69, 50.0f);
    s.groundDamping = 0.05f;
    s.handbrakeGrip = 0.6f;
    // The four axle and wheel values differ, so a test that reads the wrong one gets a wrong
    // number.
    s.frontAxle = 1.5f;
    s.rearAxle = 2.5f;
    s.frontWheel = 3.5f;
    s.rearWheel = 4.5f;
    s.baseKit = {1, 2, 3, 4, 5};
    return s;
}

class VehicleWorldTest : public LevelWorldTest {
protected:
    // The entries of a table without the braces around them. The cars differ by what they leave
    // out or name wrongly: "nobody" has no record in the settings registry, and "plain" is a model
    // with a single bone. The slot bone S5 has no default part, and the spoiler's cascade names a
    // part in the fifth place only.
    static constexpr const char* kVehicleDefs = R"(
        car = { class = 'Vehicle', model = 'car', settings = 'test', health = 100,
                slot_bones = { 'FL', 'FR', 'RL', 'RR', 'S5' },
                default_parts = { 'wheel', 'wheel', 'wheel', 'wheel' },
                crush_effect = 'default_effect' },
        bare_car = { class = 'Vehicle', model = 'car', settings = 'test' },
        no_settings_car = { class = 'Vehicle', model = 'car' },
        unknown_settings_car = { class = 'Vehicle', model = 'car', settings = 'nobody' },
        boneless_car = { class = 'Vehicle', model = 'plain', settings = 'test' },
        modelless_car = { class = 'Vehicle', settings = 'test' },
        wheel = { class = 'TestVehiclePart', model = 'part' },
        big_wheel = { class = 'TestVehiclePart', model = 'part', skidmark_width = 0.7 },
        spoiler = { class = 'TestVehiclePart', model = 'part', cascade_parts = { '', '', '', '', 'wing' } },
        wing = { class = 'TestVehiclePart', model = 'part' },
        not_a_part = { class = 'BaseEntity' },
        cabin = { class = 'TestCabin', model = 'part' },
        driver = { class = 'TestDriver', model = 'part' },
    )";

    // The order matters: class records come before the defs that name them, and hooks, models and
    // settings are in place before a test spawns a vehicle.
    void SetUp() override {
        LevelWorldTest::SetUp();
        // Must come before the three records below, which look up their parent classes as they are
        // built.
        RegisterVehicleClasses();
        RegisterClassInfo(TestPart::Record());
        RegisterClassInfo(TestCabin::Record());
        RegisterClassInfo(TestDriver::Record());
        AIManager::Create();
        // The one entry, "test", is the name the drivable cars give as their settings.
        VehicleSettingsRegistry* r = VehicleSettingsRegistry::Create();
        r->AddEntry(TestSettings("test"));
        r->MarkLoaded();
        // A bus that already exists is shared. m_ownBus notes that this fixture made one, so that
        // TearDown destroys no other.
        if (!GetMessageBus()) {
            CreateMessageBus();
            m_ownBus = true;
        }
        // The returned slot identifies the recorder for the subscriptions and for its removal. A
        // test that counts another message id has to subscribe to it through m_slot first.
        m_slot = GetMessageBus()->AddListener(&m_bus);
        GetMessageBus()->Subscribe(m_slot, static_cast<int32_t>(kMsgVehiclePartsChanging));
        GetMessageBus()->Subscribe(m_slot, static_cast<int32_t>(kMsgMinimapAdd));
        m_logic = CreateGameLogic();
        GetEntityViewWorld().SetEditor(false);
        BoundParams::Get() = BoundParams{};
        EntityRenderHooks hooks;
        // A heap int gives each render instance a distinct address that is not null. The release
        // hook must delete the same type, so the two change together.
        hooks.create = []() -> void* { return new int(0); };
        hooks.release = [](void* p) { delete static_cast<int*>(p); };
        hooks.bindParam = [](void*, uint32_t id, const float* value) {
            BoundParams::Get().params.push_back({id, value});
        };
        hooks.clearDecals = [](void*) { ++BoundParams::Get().clears; };
        SetEntityRenderHooks(hooks);
        // Equal radii on both sides. A test that wants them to differ calls MakeCar itself.
        MakeCar("car", vehicledata::kWheelRadius, vehicledata::kWheelRadius);
        MakeModel({BoneShape{}}, "plain");
        // A part 0.5 wide.
        auto part = std::make_unique<AnimModel>("part", std::vector<BoneShape>{BoneShape{}}, 3);
        // The minimum corner, then the maximum: x from -0.25 to 0.25 is the width of 0.5.
        const float bounds[6] = {-0.25f, -0.4f, -0.4f, 0.25f, 0.4f, 0.4f};
        std::memcpy(part->model.bounds, bounds, sizeof bounds);
        Models()["part"] = std::move(part);
        ASSERT_TRUE(Defs(kVehicleDefs));
    }

    // Entities go first, while the hooks, the bus and the managers they may call on their way out
    // still exist. Clearing the hooks earlier would leave render instances without the release
    // that matches their create.
    void TearDown() override {
        GetEntityViewWorld().SetEditor(false);
        m_container->Clear();
        PhysicsWorld::DeletePendingObjects();
        SetEntityRenderHooks(EntityRenderHooks{});
        m_bus.hook = nullptr;
        if (GetMessageBus()) GetMessageBus()->RemoveListener(m_slot);
        if (m_ownBus) DestroyMessageBus();
        DestroyGameLogic();
        VehicleSettingsRegistry::Destroy();
        AIManager::Destroy();
        LevelWorldTest::TearDown();
        // Comes after the base teardown, because the models refer to these collision models by
        // plain pointers.
        for (rend::ModelPhysics* p : m_physics) ReleaseModelPhysics(p);
        m_physics.clear();
    }

    // A car model: "root", the spin bones, the exhaust bones and the slot
    // bone "S5", two skins, and a collision model whose right wheels have the
    // radius rightRadius.
    AnimModel& MakeCar(const char* name, float leftRadius, float rightRadius) {
        using namespace vehicledata;
        // Bone 0 is the root, 1 to 4 are the wheels in the order of kWheelPositions, and 5 to 7
        // are the two exhaust bones and the slot bone. kNames below must keep this order.
        std::vector<BoneShape> bones(8);
        for (int i = 0; i < 4; ++i) {
            bones[1 + i].parent = 0;
            bones[1 + i].position = Vec3(kWheelPositions[i][0], kWheelPositions[i][1], kWheelPositions[i][2]);
        }
        for (int i = 5; i < 8; ++i) bones[i].parent = 0;
        auto model = std::make_unique<AnimModel>(name, bones, 2);
        static const char* const kNames[8] = {"root", "FL", "FR", "RL", "RR", "Smoke_01", "Smoke_02", "S5"};
        for (int i = 0; i < 8; ++i) std::snprintf(model->model.skeleton.bones[i].name, sizeof model->model.skeleton.bones[i].name, "%s", kNames[i]);
        CollisionWriter image;
        image.bodies.push_back(CollisionWriter::Body());
        image.shapes.push_back(CollisionWriter::Box(kBodyHalfX, kBodyHalfY, kBodyHalfZ));
        // Elements 9 to 11 of a shape's transform are its translation, so 10 lifts the box to
        // kBodyY.
        image.shapes.back().transform[10] = kBodyY;
        image.shapes.back().material = "Default";
        for (int i = 0; i < 4; ++i) {
            CollisionWriter::Shape wheel;
            wheel.type = CollisionShapeType::kWheel;
            wheel.material = "Default";
            // The side comes from the sign of x. With radii 0.3 and 0.4, a wheel at x = 0.8 gets
            // 0.4 and one at x = -0.8 gets 0.3.
            wheel.params[0] = CollisionWriter::Bits(kWheelPositions[i][0] > 0.0f ? rightRadius : leftRadius);
            for (int k = 0; k < 3; ++k) wheel.transform[9 + k] = kWheelPositions[i][k];
            image.shapes.push_back(wheel);
        }
        // Set once the shapes are complete, so that the single body covers the box and the four
        // wheels: 5.
        image.bodies[0].count = static_cast<int32_t>(image.shapes.size());
        const std::vector<uint8_t> bytes = image.Build();
        rend::ModelPhysics* physics = LoadModelPhysics(bytes.data(), static_cast<uint32_t>(bytes.size()));
        // An EXPECT, since an ASSERT returns without a value and cannot be used in a function that
        // returns a reference.
        EXPECT_NE(physics, nullptr);
        m_physics.push_back(physics);
        model->model.physics = physics;
        // Moving the unique_ptr leaves the model where it is, so this reference stays good until
        // the entry is replaced. Calling MakeCar again with the same name destroys the earlier
        // model.
        AnimModel& out = *model;
        Models()[name] = std::move(model);
        return out;
    }

    // More defs for one test (the reload's notes on the defs already read
    // are dropped from the log).
    void AddDefs(const std::string& script) {
        // A failed assertion leaves this helper only; the test that called it goes on.
        ASSERT_TRUE(Run(script)) << g_scriptServer.GetLastError();
        GetEntityDefs()->Load();
        m_log.Clear();
    }

    // Gives null when the def does not yield a Vehicle, which the tests for faulty defs can check.
    // The position is set after the spawn, so code that runs during the spawn does not see it yet.
    Vehicle* SpawnVehicle(const char* def, const Vec3& at = Vec3(0.0f, 1.0f, 0.0f)) {
        BaseEntity* e = m_container->SpawnEntityByDefName(def, nullptr);
        Vehicle* v = Vehicle::Cast(e);
        if (v) v->SetPosition(at);
        return v;
    }

    // The vehicle as the script global "car".
    void Expose(Vehicle* v) {
        lua_State* L = g_scriptServer.GetState();
        // lua_setglobal pops the pushed object, which leaves the Lua stack as it was.
        PushScriptObject(L, v);
        lua_setglobal(L, "car");
    }

    // The ERROR lines, less the particle storage's notes on textures the
    // tests do not ship.
    std::vector<std::string> Errors() const {
        std::vector<std::string> out;
        for (const std::string& line : m_log.Errors())
            if (line.find("texmap failed") == std::string::npos && line.find("default texture") == std::string::npos)
                out.push_back(line);
        return out;
    }

    int Count(uint32_t id) const {
        int n = 0;
        for (const BusMessage& m : m_bus.messages) n += m.id == static_cast<int32_t>(id) ? 1 : 0;
        return n;
    }

    LogCapture m_log;
    VehicleBusRecorder m_bus;
    int m_slot = -1;
    bool m_ownBus = false;
    GameLogic* m_logic = nullptr;
    // Owns the collision models made by MakeCar until TearDown releases them.
    std::vector<rend::ModelPhysics*> m_physics;
};

}  // namespace vk2::ai::test
