// The player input records: stick and trigger values, the record applied to
// a driven vehicle, its one-shot actions and the snapshot form.
#include <cmath>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "core/kernel/heap.h"
#include "core/net/bit_stream.h"
#include "entity/entity_fixture.h"
#include "entity/game_logic.h"
#include "entity/gameplay_rules.h"
#include "entity/player_input.h"

namespace vk2::ai::test {
namespace {

// A vehicle of the tests: its record's parent is "Vehicle".
class TestVehicle : public BaseEntity, public PlayerDrivenVehicle {
public:
    // The record is built on the first call, not at program start, so the "Vehicle" parent is
    // looked up only when SetUp registers the class, after the base fixture is ready.
    static ClassInfo& Record()
    {
        static ClassInfo info("TestVehicle", sizeof(TestVehicle), &CreateClassInstance<TestVehicle>,
                              &DestroyClassInstance, FindClassInfo("Vehicle"));
        return info;
    }
    TestVehicle() { SetClassInfo(&Record()); }
    VehicleControls& Controls() override { return controls; }
    bool IsControlBlocked() const override { return blocked; }
    float ForwardSpeed() override { return speed; }
    // Stores the id instead of stopping a sound, so tests can see which stops were asked for.
    void StopSoundsWithId(int id) override { stopped.push_back(id); }

    VehicleControls controls;
    bool blocked = false;
    float speed = 0.0f;
    std::vector<int> stopped;
};

// The same interface on a class that is no vehicle.
class FakeCar : public BaseEntity, public PlayerDrivenVehicle {
public:
    static ClassInfo s_info;
    FakeCar() { SetClassInfo(&s_info); }
    VehicleControls& Controls() override { return controls; }
    bool IsControlBlocked() const override { return false; }
    float ForwardSpeed() override { return 0.0f; }
    void StopSoundsWithId(int) override {}
    VehicleControls controls;
};

// The parent is the plain entity class, so a check by class record does not take this for a
// vehicle even though it implements the driving interface.
ClassInfo FakeCar::s_info("FakeCar", sizeof(FakeCar), &CreateClassInstance<FakeCar>, &DestroyClassInstance,
                          &BaseEntity::s_classInfo);

struct Calls {
    std::vector<int> want, request;
    std::vector<std::pair<int, int>> tabs;
};
// The calls are kept outside the rules object so that tests can read them without a pointer to it.
// They persist between tests, so SetUp empties them.
Calls& RulesCalls()
{
    static Calls calls;
    return calls;
}
// Records the player slot of each request, which shows whether an input action reached the rules
// and for which player.
class CountingRules : public GameplayRules {
public:
    bool RequestRespawn(int slot) override
    {
        RulesCalls().request.push_back(slot);
        return true;
    }
    bool PlayerWantRespawn(int slot) override
    {
        RulesCalls().want.push_back(slot);
        return true;
    }
    void OnTab(int slot, int direction) override { RulesCalls().tabs.push_back({slot, direction}); }
};

// Compares field by field. The angle uses ==, so a record holding NaN is not even the same as
// itself.
bool Same(const PlayerInputRecord& a, const PlayerInputRecord& b)
{
    return a.padIndex == b.padIndex && a.buttons == b.buttons && a.leftTrigger == b.leftTrigger &&
           a.rightTrigger == b.rightTrigger && a.leftX == b.leftX && a.leftY == b.leftY && a.rightX == b.rightX &&
           a.rightY == b.rightY && a.keyBits == b.keyBits && a.buttonBits == b.buttonBits &&
           a.actionBits == b.actionBits && a.wheelSteps == b.wheelSteps && a.vehicle == b.vehicle &&
           a.source == b.source && a.aimAngle == b.aimAngle;
}

class PlayerInputTest : public EntityTest {
protected:
    void SetUp() override
    {
        EntityTest::SetUp();
        // Both classes are registered before the definitions that name them are loaded and before
        // anything is spawned.
        RegisterClassInfo(TestVehicle::Record());
        RegisterClassInfo(FakeCar::s_info);
        ASSERT_TRUE(LoadDefs("Def = { car = { class = 'TestVehicle' }, fake = { class = 'FakeCar' } }"));
        logic = CreateGameLogic();
        ASSERT_NE(logic, nullptr);
        RulesCalls() = {};
        // The factory has to be in place before CreateGameplayRules, so that the rules made are
        // the recording ones.
        SetMissionRulesFactory([]() -> GameplayRules* { return new CountingRules; });
        ASSERT_TRUE(CreateGameplayRules("test"));
        car = static_cast<TestVehicle*>(m_container->SpawnEntityByDefName("car", "car"));
        ASSERT_NE(car, nullptr);
        // The rules callbacks get the index of the slot holding the driven vehicle. Using slot 3
        // keeps a correct result apart from a default of 0.
        logic->playerSlots[3].entity = car->GetHandle();
        // Attaching also marks the car as player driven, so each test starts with a vehicle under
        // control.
        AttachVehicle(record, car);
    }
    void TearDown() override
    {
        DestroyGameplayRules();
        SetMissionRulesFactory(nullptr);
        DestroyGameLogic();
        EntityTest::TearDown();
    }
    GameLogic* logic = nullptr;
    TestVehicle* car = nullptr;
    PlayerInputRecord record;
};

TEST(PlayerInputValues, SticksTriggersAndAim)
{
    struct StickCase {
        int16_t v;
        float steer;
    };
    // Values up to 7849 either way count as 0 and the rest is rescaled: 20000 gives (20000 - 7849)
    // / (32767 - 7849) = 12151 / 24918, about 0.48764.
    for (const StickCase& c : {StickCase{7849, 0.0f}, {-7849, 0.0f}, {0, 0.0f}, {-32768, -1.0f}, {32767, 1.0f},
                               {20000, 0.48764f}})
        EXPECT_NEAR(DeadZoneStick(c.v), c.steer, 1e-5f) << c.v;
    // Triggers up to 25 count as 0, and 140 gives (140 - 25) / (255 - 25) = 0.5.
    for (const auto& [t, value] : {std::pair<uint8_t, float>{25, 0.0f}, {0, 0.0f}, {140, 0.5f}, {255, 1.0f}})
        EXPECT_FLOAT_EQ(TriggerValue(t), value) << int(t);
    // Equal axes give an eighth of a turn, a quarter of pi in radians.
    EXPECT_NEAR(AimAngleOf(23000, 23000), 0.7853982f, 1e-6f);
    // The left half divides by one more: a hair short of -45 degrees.
    EXPECT_NEAR(AimAngleOf(-23000, 23000), -0.785378f, 1e-6f);
    // With y at 0 the angle is expected to be 0, not a quarter turn, although x is well outside
    // the dead zone.
    EXPECT_EQ(AimAngleOf(20000, 0), 0.0f);
}

TEST_F(PlayerInputTest, KeysAndPadDriveTheVehicle)
{
    EXPECT_TRUE(car->controls.playerDriven);
    record.source = kInputKeyboard;
    // Left and right are both held here, and with kRightAfterLeft set the steer comes out as full
    // left, -1.
    record.keyBits = KeyBit::kForward | KeyBit::kLeft | KeyBit::kRight | KeyBit::kRightAfterLeft | KeyBit::kHeld7;
    record.aimAngle = 0.5f;
    ApplyInput(record, false);
    EXPECT_EQ(car->controls.steer, -1.0f);
    EXPECT_EQ(car->controls.throttle, 1.0f);
    EXPECT_TRUE(car->controls.keyFlag7);
    EXPECT_FALSE(car->controls.keyFlag6);
    // The record holds the angle in radians and the controls hold degrees: 0.5 becomes about
    // 28.648.
    EXPECT_NEAR(car->controls.aimDegrees, 28.64789f, 1e-4f);
    EXPECT_EQ(car->stopped, std::vector<int>{kVehicleHeldSound});

    // The pad: the stick's steer replaces the keys', the triggers the throttle.
    record.source = kInputPad;
    record.keyBits = KeyBit::kForward | KeyBit::kBack;
    record.leftX = 20000;
    record.rightTrigger = 140;
    ApplyInput(record, false);
    // The pad divides 12151 by 24919 and gets 0.48762, while the remote source below gets 0.48764.
    // The tolerance is tight enough to tell the two apart.
    EXPECT_NEAR(car->controls.steer, 0.48762f, 1e-5f);
    EXPECT_FLOAT_EQ(car->controls.throttle, 0.5f);

    struct TriggerCase {
        uint8_t left, right;
        float speed, throttle;
    };
    // With both triggers down, a nearly still car gets 0 and a moving one gets throttle against
    // its motion: -1 at speed 3, 1 at speed -3. The left trigger alone gives its negative value.
    // In the last case 25 counts as 0, so the throttle stays the -1 of the keys, where forward and
    // back are both held.
    for (const TriggerCase& c : {TriggerCase{255, 255, 0.5f, 0.0f}, {255, 255, -0.4f, 0.0f}, {255, 140, 3.0f, -1.0f},
                                 {140, 255, -3.0f, 1.0f}, {140, 0, 0.0f, -0.5f}, {25, 0, 0.0f, -1.0f}}) {
        record.leftTrigger = c.left;
        record.rightTrigger = c.right;
        car->speed = c.speed;
        ApplyInput(record, false);
        EXPECT_FLOAT_EQ(car->controls.throttle, c.throttle) << int(c.left) << " " << int(c.right) << " " << c.speed;
    }

    // Remote: the dead-zoned stick, the still threshold 1.0, no trigger 0.
    record.source = kInputRemote;
    record.leftTrigger = record.rightTrigger = 255;
    // Below the remote source's threshold of 1.0, so two full triggers still cancel out.
    car->speed = 0.9f;
    ApplyInput(record, false);
    EXPECT_NEAR(car->controls.steer, 0.48764f, 1e-5f);
    EXPECT_EQ(car->controls.throttle, 0.0f);
    // The keys still hold forward and back, but a remote record without triggers gives 0 and does
    // not fall back to them as the pad does.
    record.leftTrigger = record.rightTrigger = 0;
    ApplyInput(record, false);
    EXPECT_EQ(car->controls.throttle, 0.0f);
}

TEST_F(PlayerInputTest, ActionsRunOnlyForALivingDrivenVehicleAndAlwaysClear)
{
    record.actionBits = ActionBit::kRequestRespawn | ActionBit::kWantRespawn | ActionBit::kToggleSwitch;
    // Negative wheel steps become tabs in direction 1, one call for each step, so -2 gives two
    // calls.
    record.wheelSteps = -2;
    ApplyInput(record, true);
    EXPECT_EQ(RulesCalls().request, std::vector<int>{3});
    EXPECT_EQ(RulesCalls().want, std::vector<int>{3});
    EXPECT_EQ(RulesCalls().tabs, (std::vector<std::pair<int, int>>{{3, 1}, {3, 1}}));
    EXPECT_TRUE(car->controls.switchOn);
    // Actions and wheel steps are cleared once applied; otherwise the next apply would repeat
    // them.
    EXPECT_EQ(record.actionBits, 0);
    EXPECT_EQ(record.wheelSteps, 0);

    // Without a rules slot nothing is called, the switch still toggles.
    RulesCalls() = {};
    // No slot holds the car any more, so there is no player number to pass to the rules. The
    // switch belongs to the car and needs none.
    logic->playerSlots[3].entity = kNoEntity;
    record.actionBits = ActionBit::kWantRespawn | ActionBit::kToggleSwitch;
    record.wheelSteps = 1;
    ApplyInput(record, true);
    EXPECT_TRUE(RulesCalls().want.empty() && RulesCalls().tabs.empty());
    EXPECT_FALSE(car->controls.switchOn);

    // A dead vehicle, one not driven, and a non-vehicle: nothing acts, all clear.
    logic->playerSlots[3].entity = car->GetHandle();
    // The slot was restored just before, so the dead flag alone keeps the toggle from acting.
    car->SetFlag(EntityFlags::kDead, true);
    record.actionBits = ActionBit::kToggleSwitch;
    ApplyInput(record, true);
    EXPECT_FALSE(car->controls.switchOn);
    EXPECT_EQ(record.actionBits, 0);
    FakeCar* fake = static_cast<FakeCar*>(m_container->SpawnEntityByDefName("fake", "fake"));
    AttachVehicle(record, fake);
    // FakeCar implements the interface, but its class does not descend from "Vehicle", so it is
    // not accepted as a controlled vehicle.
    EXPECT_EQ(GetControlledVehicle(record), nullptr);
    EXPECT_FALSE(fake->controls.playerDriven);
    EXPECT_FALSE(car->controls.playerDriven);  // the attach moved the flag off
    record.keyBits = KeyBit::kForward;
    ApplyInput(record, true);
    // The forward key would have given a throttle of 1 on a real vehicle.
    EXPECT_EQ(fake->controls.throttle, 0.0f);
}

TEST_F(PlayerInputTest, AttachMovesTheDrivenFlagAndLookBack)
{
    TestVehicle* other = static_cast<TestVehicle*>(m_container->SpawnEntityByDefName("car", "other"));
    AttachVehicle(record, other);
    EXPECT_FALSE(car->controls.playerDriven);
    EXPECT_TRUE(other->controls.playerDriven);
    // Attaching null releases the current vehicle: its driven flag goes off and the record's
    // handle becomes kNoEntity.
    AttachVehicle(record, nullptr);
    EXPECT_FALSE(other->controls.playerDriven);
    EXPECT_EQ(record.vehicle, kNoEntity);

    // This bit of buttons counts for a remote record but not for a keyboard one, which relies on
    // kLookBack in buttonBits instead.
    record.buttons = 0x80;
    record.source = kInputKeyboard;
    EXPECT_FALSE(IsLookBackHeld(record));
    record.source = kInputRemote;
    EXPECT_TRUE(IsLookBackHeld(record));
    record.buttons = 0;
    record.buttonBits = ButtonBit::kLookBack;
    record.source = kInputKeyboard;
    EXPECT_TRUE(IsLookBackHeld(record));
}

TEST_F(PlayerInputTest, SnapshotRoundTripCutStreamsAndActions)
{
    PlayerInputRecord sent;
    sent.wheelSteps = -3;
    sent.source = kInputPad;
    sent.aimAngle = -1.25f;
    sent.leftTrigger = 40;
    sent.rightTrigger = 200;
    sent.leftX = -12345;
    sent.keyBits = 0xA5;
    sent.buttonBits = ButtonBit::kHeldSound | ButtonBit::kLookBack | ButtonBit::kHeld2;
    sent.actionBits = ActionBit::kRequestRespawn | ActionBit::kWantRespawn | ActionBit::kToggleSwitch;
    net::BitStream stream;
    EXPECT_TRUE(WriteSnapshot(sent, stream));
    EXPECT_EQ(stream.BitsUsed(), kPlayerInputSnapshotBits);
    // Writing takes the one-shot values out of the sender's record, so each action goes out in one
    // snapshot.
    EXPECT_EQ(sent.actionBits, 0);
    EXPECT_EQ(sent.wheelSteps, 0);
    net::BitStream empty;
    // The other fields are unchanged, yet with the actions and wheel steps gone the second write
    // returns false.
    EXPECT_FALSE(WriteSnapshot(sent, empty));

    PlayerInputRecord got;
    ASSERT_TRUE(ReadSnapshot(got, stream));
    EXPECT_EQ(got.wheelSteps, -3);
    EXPECT_EQ(got.source, kInputPad);
    EXPECT_EQ(got.aimAngle, -1.25f);
    EXPECT_EQ(got.leftTrigger, 40);
    EXPECT_EQ(got.rightTrigger, 200);
    EXPECT_EQ(got.leftX, -12345);
    EXPECT_EQ(got.keyBits, 0xA5);
    EXPECT_EQ(got.buttonBits, ButtonBit::kHeldSound | ButtonBit::kHeld2);  // look back does not travel
    EXPECT_EQ(got.actionBits, ActionBit::kWantRespawn | ActionBit::kToggleSwitch);  // nor action bit 0

    // The same action read twice acts once.
    stream.SetReadPosition(0);
    ASSERT_TRUE(ReadSnapshot(got, stream));
    // ApplyInput acts on the vehicle named in the record. The car also sits in slot 3, which is
    // where the respawn request is counted.
    got.vehicle = car->GetHandle();
    ApplyInput(got, true);
    EXPECT_EQ(RulesCalls().want, std::vector<int>{3});
    // Two toggles would have left the switch off, so being on shows that the repeated read did not
    // add a second one.
    EXPECT_TRUE(car->controls.switchOn);

    // A cut stream, and a non-finite angle, change nothing.
    uint8_t* bytes = nullptr;
    // The copied bytes come from the global heap and belong to the caller, which frees them at the
    // end, after the last read from the cut stream.
    const int bits = stream.CopyData(bytes);
    ASSERT_EQ(bits, kPlayerInputSnapshotBits);
    PlayerInputRecord before;
    // A non-default value, so that a record reset by a failed read would not pass as unchanged.
    before.keyBits = 3;
    PlayerInputRecord r = before;
    net::BitStream cut(bytes, 11);  // 88 bits
    EXPECT_FALSE(ReadSnapshot(r, cut));
    EXPECT_TRUE(Same(r, before));
    const float nan = std::nanf("");
    PlayerInputRecord bad;
    bad.aimAngle = nan;
    net::BitStream badStream;
    WriteSnapshot(bad, badStream);
    // This stream has its full length, so the angle is the reason for the refusal. The record must
    // still equal its earlier state, which means no field may be stored before the angle is
    // checked.
    EXPECT_FALSE(ReadSnapshot(r, badStream));
    EXPECT_TRUE(Same(r, before));
    GlobalHeap().Free(bytes);
}

}  // namespace
}  // namespace vk2::ai::test
