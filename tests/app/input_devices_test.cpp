/*
 * Checks how device input becomes key state, commands and bus messages. Keyboard and mouse events
 * arrive as messages sent over the bus, while pad and joystick keys are set through SetKeyState or
 * SetPadKeys. A real change of state reaches the bindings at once, which the tests read as command
 * text. Pad and joystick keys also queue a message, seen by the recorder after DispatchQueued.
 */
#include "app/input/input_devices.h"

#include "app/input/impulse_manager.h"
#include "core/kernel/message_bus.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <vector>

using namespace vk2;

namespace {

// Records the pad and joystick key messages the bus delivers.
class DeviceKeyRecorder : public BusListener {
public:
    DeviceKeyRecorder()
    {
        // The slot returned here identifies the listener both for its subscriptions and for its
        // removal.
        slot_ = GetMessageBus()->AddListener(this);
        GetMessageBus()->Subscribe(slot_, kMsgDeviceKeyDown);
        GetMessageBus()->Subscribe(slot_, kMsgDeviceKeyUp);
    }
    // Taken off the bus before the vector is destroyed, so no message can arrive at a dead
    // recorder.
    ~DeviceKeyRecorder() override { GetMessageBus()->RemoveListener(slot_); }
    void OnMessage(const BusMessage& m) override { seen.push_back(m); }
    std::vector<BusMessage> seen;

private:
    int slot_;
};

class Devices : public test::InputFixture {};

void Send(int32_t id, int32_t a)
{
    GetMessageBus()->Send(BusMessage{id, a, 0});
}

}  // namespace

TEST_F(Devices, KeyboardAndMouseMessagesSetKeys)
{
    InputDevices* d = GetInputDevices();
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->IsSubscribed());
    Send(kMsgKeyDown, 65);
    EXPECT_TRUE(d->IsKeyDown(65));
    Send(kMsgKeyUp, 65);
    EXPECT_FALSE(d->IsKeyDown(65));

    // Mouse button n sets key 224 + n, so button 1 is key 225. Buttons 5 and -1 would land on 229
    // and 223, and both must stay up.
    Send(kMsgMouseDown, 1);
    EXPECT_TRUE(d->IsKeyDown(225));
    Send(kMsgMouseDown, 5);  // no sixth button
    Send(kMsgMouseDown, -1);
    EXPECT_FALSE(d->IsKeyDown(229));
    EXPECT_FALSE(d->IsKeyDown(223));
    Send(kMsgMouseUp, 1);
    EXPECT_FALSE(d->IsKeyDown(225));

    // Codes outside 0..330 are ignored, including negative ones.
    Send(kMsgKeyDown, 331);
    Send(kMsgKeyDown, -5);
    d->SetKeyState(400, true);
    d->SetKeyState(-1, true);
    for (int c = 0; c <= kMaxKeyCode; ++c)
        EXPECT_FALSE(d->IsKeyDown(c)) << c;
}

TEST_F(Devices, RepeatedKeyDownAnnouncesNothing)
{
    ASSERT_TRUE(BindKeys("a", "echo a", 1));
    Send(kMsgKeyDown, 65);
    EXPECT_EQ(TakeCommandText(), "echo a\n");
    Send(kMsgKeyDown, 65);  // auto-repeat
    EXPECT_EQ(TakeCommandText(), "");
    Send(kMsgKeyUp, 65);
    // The release of a command without + is an empty line.
    EXPECT_EQ(TakeCommandText(), "\n");
}

// One wheel message presses and releases its key, so the command starts and stops within the same
// text and the key is not left down. The sign picks the direction, with zero on the down side.
TEST_F(Devices, WheelNotchIsOnePressAndRelease)
{
    ASSERT_TRUE(BindKeys("mwheelup", "+zoom", 1));
    ASSERT_TRUE(BindKeys("mwheeldown", "zoomOut", 1));
    Send(kMsgMouseWheel, 1);
    EXPECT_EQ(TakeCommandText(), "+zoom\n-zoom\n");
    EXPECT_FALSE(GetInputDevices()->IsKeyDown(229));
    Send(kMsgMouseWheel, 0);  // zero counts as down
    EXPECT_EQ(TakeCommandText(), "zoomOut\n\n");
}

TEST_F(Devices, PadButtonsPostForTheNextFrameAndBindAtOnce)
{
    DeviceKeyRecorder recorder;
    ASSERT_TRUE(BindKeys("xinput_start", "echo start", 1));
    GetInputDevices()->SetKeyState(235, true);
    EXPECT_EQ(TakeCommandText(), "echo start\n");
    EXPECT_TRUE(recorder.seen.empty());
    GetMessageBus()->DispatchQueued();
    ASSERT_EQ(recorder.seen.size(), 1u);
    // A press arrives as message 116 and a release as 117, with the key code in a.
    EXPECT_EQ(recorder.seen[0].id, 116);
    EXPECT_EQ(recorder.seen[0].a, 235);
    EXPECT_EQ(recorder.seen[0].b, 0);

    // Keyboard keys post no key message.
    recorder.seen.clear();
    Send(kMsgKeyDown, 65);
    GetMessageBus()->DispatchQueued();
    EXPECT_TRUE(recorder.seen.empty());
}

TEST_F(Devices, DeactivationLetsGoOfHeldBindings)
{
    DeviceKeyRecorder recorder;
    ASSERT_TRUE(BindKeys("w", "+forward", 1));
    Send(kMsgKeyDown, 87);
    GetInputDevices()->SetKeyState(300, true);
    EXPECT_EQ(TakeCommandText(), "+forward\n");
    // Delivers and discards the press of key 300, so what the recorder sees next comes from the
    // deactivation.
    GetMessageBus()->DispatchQueued();
    recorder.seen.clear();

    DeactivateInput();
    EXPECT_EQ(TakeCommandText(), "-forward\n");
    EXPECT_FALSE(GetInputDevices()->IsKeyDown(87));
    EXPECT_FALSE(GetInputDevices()->IsKeyDown(300));
    GetMessageBus()->DispatchQueued();
    ASSERT_EQ(recorder.seen.size(), 1u);
    EXPECT_EQ(recorder.seen[0].id, 117);
    EXPECT_EQ(recorder.seen[0].a, 300);

    // Activating restores no earlier key; w has to be pressed again before its command starts.
    ActivateInput();
    EXPECT_EQ(TakeCommandText(), "");
    Send(kMsgKeyDown, 87);
    EXPECT_EQ(TakeCommandText(), "+forward\n");
}

// In normal use, releasing ctrl with a still down gives -rotate and then +left. Deactivation must
// give the first without the second.
TEST_F(Devices, DeactivationRestartsNothing)
{
    ASSERT_TRUE(BindKeys("a", "+left", 1));
    ASSERT_TRUE(BindKeys("ctrl+a", "+rotate", 1));
    Send(kMsgKeyDown, 17);
    Send(kMsgKeyDown, 65);
    EXPECT_EQ(TakeCommandText(), "+rotate\n");
    // Letting go of ctrl first must not start a while a is being let go too.
    DeactivateInput();
    EXPECT_EQ(TakeCommandText(), "-rotate\n");
}

TEST_F(Devices, KeyToCharFollowsShift)
{
    char c = 0;
    EXPECT_TRUE(KeyToChar(65, &c));
    EXPECT_EQ(c, 'a');
    Send(kMsgKeyDown, 16);
    EXPECT_TRUE(KeyToChar(65, &c));
    EXPECT_EQ(c, 'A');
    // Key 186 is the semicolon key, which gives a colon with shift held. Key 112 has no character,
    // so the call returns false.
    EXPECT_TRUE(KeyToChar(186, &c));
    EXPECT_EQ(c, ':');
    EXPECT_FALSE(KeyToChar(112, &c));
}

TEST_F(Devices, PadIndicesOutsideTheTableAreSafe)
{
    EXPECT_FALSE(IsXInputPadConnected(-1));
    EXPECT_FALSE(IsXInputPadConnected(4));
    EXPECT_FALSE(IsXInputPadConnected(-7));
    // Neither number is a valid pad index. Polling must cope with both and leave the keys of the
    // two pads, 231 to 246 and 247 to 262, up.
    GetInputDevices()->primaryPad = 9;
    GetInputDevices()->secondaryPad = -3;
    GetInputDevices()->PollGamepads();
    for (int c = 231; c <= 262; ++c)
        EXPECT_FALSE(GetInputDevices()->IsKeyDown(c));
}

// Buttons map to fixed offsets within a block of 16 keys. The a button has offset 12, giving 231 +
// 12 = 243 for the primary pad and 247 + 12 = 259 for the secondary one. A trigger counts as
// pressed from 128 upwards.
TEST_F(Devices, PadStateSetsThePadKeys)
{
    InputDevices* d = GetInputDevices();
    plat::GamepadState g;
    g.buttons = plat::kPadA | plat::kPadDpadUp | plat::kPadY;
    g.leftTrigger = 127;
    g.rightTrigger = 128;
    d->SetPadKeys(g, kKeyPrimaryPadFirst);
    EXPECT_TRUE(d->IsKeyDown(231));   // up
    EXPECT_TRUE(d->IsKeyDown(243));   // a
    EXPECT_TRUE(d->IsKeyDown(246));   // y
    EXPECT_FALSE(d->IsKeyDown(241));  // left trigger at 127
    EXPECT_TRUE(d->IsKeyDown(242));   // right trigger at 128
    EXPECT_FALSE(d->IsKeyDown(244));

    d->SetPadKeys(g, kKeySecondaryPadFirst);
    EXPECT_TRUE(d->IsKeyDown(259));   // xinput1_a
    // A default state has nothing pressed, so applying it releases what the earlier state had set.
    d->SetPadKeys(plat::GamepadState{}, kKeyPrimaryPadFirst);
    for (int c = 231; c <= 246; ++c)
        EXPECT_FALSE(d->IsKeyDown(c)) << c;
}
