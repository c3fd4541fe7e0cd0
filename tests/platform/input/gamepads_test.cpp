/*
 * Drives the gamepad and joystick code with virtual SDL devices, so no hardware is needed. A test
 * attaches a VirtualDevice, sets its buttons, axes or hat, lets the code under test poll, and
 * compares the state it reports. Pads are polled by UpdatePads and read by slot with GetPadState,
 * while a plain joystick is opened first and then polled directly. Rumble travels the other way,
 * from SetPadVibration through SDL into a RumbleLog. The pad code keeps its state between calls,
 * so the Pads fixture brings it back to neutral after each test.
 */
#include "platform/input/gamepads.h"
#include "platform/input/joystick.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <vector>

using namespace vk2::plat;

namespace {

// Collects the motor values SDL passes to a virtual device. The device keeps a raw pointer to it,
// so the log must outlive the device; declare it first.
struct RumbleLog {
    std::vector<std::pair<Uint16, Uint16>> calls;
};

// SDL hands back the userdata pointer from the device description, here the log. Returning 0
// reports success to SDL.
int SDLCALL RecordRumble(void* user, Uint16 low, Uint16 high)
{
    static_cast<RumbleLog*>(user)->calls.emplace_back(low, high);
    return 0;
}

// A virtual SDL device: a game controller or a plain joystick.
class VirtualDevice {
public:
    // Attaches the device and also opens it, because the setters below need an open SDL_Joystick.
    // If either step fails, joystick_ stays null and ok() returns false, so tests check ok()
    // before they use the device.
    explicit VirtualDevice(bool controller, RumbleLog* log = nullptr)
    {
        SDL_VirtualJoystickDesc d{};
        d.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        if (controller) {
            d.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
            d.naxes = SDL_CONTROLLER_AXIS_MAX;
            d.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
            d.name = "test pad";
        } else {
            d.type = SDL_JOYSTICK_TYPE_FLIGHT_STICK;
            d.naxes = 3;
            d.nbuttons = 40;
            d.nhats = 1;
            d.name = "test stick";
        }
        d.userdata = log;
        d.Rumble = log ? RecordRumble : nullptr;
        index_ = SDL_JoystickAttachVirtualEx(&d);
        joystick_ = index_ >= 0 ? SDL_JoystickOpen(index_) : nullptr;
    }
    ~VirtualDevice() { Detach(); }
    // Detaching needs a device index, and indexes shift as devices come and go. So the stable
    // instance id is taken before closing and then looked up among the current devices. The null
    // check makes a second call harmless, as when the destructor follows an explicit Detach.
    void Detach()
    {
        if (!joystick_)
            return;
        const SDL_JoystickID id = SDL_JoystickInstanceID(joystick_);
        SDL_JoystickClose(joystick_);
        joystick_ = nullptr;
        for (int i = 0; i < SDL_NumJoysticks(); ++i) {
            if (SDL_JoystickGetDeviceInstanceID(i) == id) {
                SDL_JoystickDetachVirtual(i);
                break;
            }
        }
    }
    bool ok() const { return joystick_ != nullptr; }
    void Button(int b, bool down) { SDL_JoystickSetVirtualButton(joystick_, b, down ? 1 : 0); }
    void Axis(int a, int v) { SDL_JoystickSetVirtualAxis(joystick_, a, static_cast<Sint16>(v)); }
    void Hat(int h, Uint8 v) { SDL_JoystickSetVirtualHat(joystick_, h, v); }

private:
    int index_ = -1;
    SDL_Joystick* joystick_ = nullptr;
};

// The test holds SDL's joystick subsystem itself, so its virtual devices
// outlive whatever the code under test starts and stops.
class SdlJoysticks : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError(); }
    void TearDown() override { SDL_QuitSubSystem(SDL_INIT_JOYSTICK); }
};

class Pads : public SdlJoysticks {
protected:
    void SetUp() override
    {
        SdlJoysticks::SetUp();
        ASSERT_TRUE(InitPads());
    }
    // Vibration and the enabled flag belong to the code under test and would carry over into the
    // next test, so both are reset before shutdown. SDL's subsystem is let go last.
    void TearDown() override
    {
        for (int i = 0; i < kMaxPads; ++i)
            SetPadVibration(i, 0, 0);
        EnablePads(true);
        ShutdownPads();
        SdlJoysticks::TearDown();
    }
};

using Joystick = SdlJoysticks;

}  // namespace

TEST(PadConversions, TriggerAndStickRanges)
{
    EXPECT_EQ(TriggerToByte(0), 0);
    EXPECT_EQ(TriggerToByte(-5), 0);
    // The trigger values fit a division by 128: 16383 gives 127, 16384 gives 128 and 32767 gives
    // 255. Negative input gives 0.
    EXPECT_EQ(TriggerToByte(16383), 127);
    EXPECT_EQ(TriggerToByte(16384), 128);
    EXPECT_EQ(TriggerToByte(32767), 255);
    // Flipping -32768 would give 32768, which a 16-bit value cannot hold, so the result stops at
    // 32767.
    EXPECT_EQ(StickYUp(-32768), 32767);
    EXPECT_EQ(StickYUp(32767), -32767);
    EXPECT_EQ(StickYUp(0), 0);
}

TEST_F(Pads, VirtualControllerReadsAsPadZero)
{
    PadState st;
    EXPECT_EQ(GetPadState(0, &st), kPadNotConnected);
    // Slot numbers outside the range, on either side, must answer as not connected.
    EXPECT_EQ(GetPadState(-1, &st), kPadNotConnected);
    EXPECT_EQ(GetPadState(4, &st), kPadNotConnected);

    VirtualDevice pad(true);
    ASSERT_TRUE(pad.ok());
    // A newly attached device shows up in a slot only after an update.
    UpdatePads();
    ASSERT_EQ(GetPadState(0, &st), 0u);
    EXPECT_EQ(st.gamepad.buttons, 0);
    EXPECT_EQ(GetPadState(1, &st), kPadNotConnected);

    pad.Button(SDL_CONTROLLER_BUTTON_A, true);
    pad.Button(SDL_CONTROLLER_BUTTON_DPAD_LEFT, true);
    pad.Button(SDL_CONTROLLER_BUTTON_START, true);
    // SDL counts Y downwards and the pad state counts it upwards, so fully up reads as 32767
    // below.
    pad.Axis(SDL_CONTROLLER_AXIS_LEFTY, -32768);  // pushed fully up
    pad.Axis(SDL_CONTROLLER_AXIS_RIGHTX, 20000);
    // A virtual device's trigger axis spans the whole raw range: raw 1 is
    // the controller value 16384, raw 0 is 16383.
    pad.Axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 1);
    pad.Axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0);
    UpdatePads();
    PadState st2;
    ASSERT_EQ(GetPadState(0, &st2), 0u);
    EXPECT_EQ(st2.gamepad.buttons, kPadA | kPadDpadLeft | kPadStart);
    // Pins the number behind kPadA, which the comparison by name above would not notice changing.
    EXPECT_EQ(st2.gamepad.buttons & 0x1000, 0x1000);
    EXPECT_EQ(st2.gamepad.thumbLY, 32767);
    EXPECT_EQ(st2.gamepad.thumbRX, 20000);
    EXPECT_EQ(st2.gamepad.leftTrigger, 128);
    EXPECT_EQ(st2.gamepad.rightTrigger, 127);
    // The packet number has to move when the pad's state does.
    EXPECT_NE(st2.packetNumber, st.packetNumber);

    // Disabled pads stay connected but read neutral.
    EnablePads(false);
    // There is no UpdatePads in between: disabling takes effect on the next read.
    ASSERT_EQ(GetPadState(0, &st), 0u);
    EXPECT_EQ(st.gamepad.buttons, 0);
    EXPECT_EQ(st.gamepad.thumbLY, 0);
    EnablePads(true);

    pad.Detach();
    UpdatePads();
    EXPECT_EQ(GetPadState(0, &st), kPadNotConnected);
    EXPECT_EQ(st.gamepad.buttons, 0);
}

TEST_F(Pads, ControllersKeepTheirSlots)
{
    // Members of one declaration are built left to right, so first is attached first and gets slot
    // 0, and second gets slot 1.
    VirtualDevice first(true), second(true);
    ASSERT_TRUE(first.ok() && second.ok());
    UpdatePads();
    second.Button(SDL_CONTROLLER_BUTTON_B, true);
    UpdatePads();
    PadState st;
    ASSERT_EQ(GetPadState(1, &st), 0u);
    EXPECT_EQ(st.gamepad.buttons, kPadB);

    first.Detach();
    UpdatePads();
    // A null state pointer is accepted and just asks whether the slot is connected.
    EXPECT_EQ(GetPadState(0, nullptr), kPadNotConnected);
    // The second pad stays in slot 1 and does not move down into the gap.
    ASSERT_EQ(GetPadState(1, &st), 0u);
    EXPECT_EQ(st.gamepad.buttons, kPadB);

    // A new controller takes the lowest free slot.
    VirtualDevice third(true);
    UpdatePads();
    EXPECT_EQ(GetPadState(0, nullptr), 0u);
}

TEST_F(Pads, VibrationReachesTheDevice)
{
    RumbleLog log;
    VirtualDevice pad(true, &log);
    ASSERT_TRUE(pad.ok());
    UpdatePads();
    // Drops whatever connecting the pad may have sent, so the next entry comes from
    // SetPadVibration.
    log.calls.clear();

    SetPadVibration(0, 0x8000, 0xFFFF);
    ASSERT_FALSE(log.calls.empty());
    EXPECT_EQ(log.calls.back(), std::make_pair(Uint16(0x8000), Uint16(0xFFFF)));
    uint16_t l = 0, r = 0;
    ASSERT_TRUE(GetPadVibration(0, &l, &r));
    EXPECT_EQ(l, 0x8000);
    EXPECT_EQ(r, 0xFFFF);

    EnablePads(false);
    // Disabling stops the motors but the requested strengths are remembered, and enabling sends
    // them again without a new SetPadVibration.
    EXPECT_EQ(log.calls.back(), std::make_pair(Uint16(0), Uint16(0)));
    EnablePads(true);
    EXPECT_EQ(log.calls.back(), std::make_pair(Uint16(0x8000), Uint16(0xFFFF)));

    SetPadVibration(0, 0, 0);
    EXPECT_EQ(log.calls.back(), std::make_pair(Uint16(0), Uint16(0)));
    EXPECT_FALSE(GetPadVibration(4, &l, &r));
}

TEST(JoystickAxis, DeadZoneAndSaturation)
{
    // The last two arguments are the dead zone and saturation in ten-thousandths of the travel:
    // 250 is 2.5 % and 9500 is 95 %. Results run from -1000 to 1000, so 31500, about 96 % of the
    // travel, already gives 1000.
    EXPECT_EQ(JoystickAxisValue(0, 250, 9500), 0);
    EXPECT_EQ(JoystickAxisValue(800, 250, 9500), 0);  // 2.4 % of the travel
    EXPECT_EQ(JoystickAxisValue(32767, 250, 9500), 1000);
    EXPECT_EQ(JoystickAxisValue(-32768, 250, 9500), -1000);
    EXPECT_EQ(JoystickAxisValue(31500, 250, 9500), 1000);  // past saturation
    EXPECT_EQ(JoystickAxisValue(16384, 0, 10000), 500);
    EXPECT_EQ(JoystickAxisValue(-16384, 0, 10000), -500);
}

TEST_F(Joystick, PlainJoystickIsReadAndControllersAreLeftOut)
{
    VirtualDevice pad(true);
    ASSERT_TRUE(pad.ok());
    EXPECT_FALSE(OpenJoystick(250, 9500));  // only a game controller attached
    EXPECT_EQ(CountGameControllerDevices(), 1);

    VirtualDevice stick(false);
    ASSERT_TRUE(stick.ok());
    // No dead zone and saturation at full travel make the axis linear: half travel, 16384, reads
    // as 500.
    ASSERT_TRUE(OpenJoystick(0, 10000));
    stick.Button(0, true);
    // Button 33 lies beyond the first 32, and the virtual stick has 40.
    stick.Button(33, true);
    stick.Axis(0, -32768);
    stick.Axis(1, 16384);
    stick.Hat(0, SDL_HAT_RIGHT);
    JoystickState js;
    ASSERT_TRUE(PollJoystick(&js));
    EXPECT_EQ(js.rgbButtons[0], 0x80);
    EXPECT_EQ(js.rgbButtons[1], 0);
    EXPECT_EQ(js.rgbButtons[33], 0x80);
    EXPECT_EQ(js.lX, -1000);
    EXPECT_EQ(js.lY, 500);
    EXPECT_EQ(js.lZ, 0);
    // The hat is given in hundredths of a degree clockwise from up, so right is 9000. The stick
    // has one hat, and the entry for a second reads 0xFFFFFFFF.
    EXPECT_EQ(js.rgdwPOV[0], 9000u);
    EXPECT_EQ(js.rgdwPOV[1], 0xFFFFFFFFu);

    // Once the device is gone polling fails, and it still fails after CloseJoystick.
    stick.Detach();
    EXPECT_FALSE(PollJoystick(&js));
    CloseJoystick();
    EXPECT_FALSE(HasJoystick());
    EXPECT_FALSE(PollJoystick(&js));
}
