// Game pads and the joystick reaching the focus window, read from SDL's
// virtual devices.
#include <SDL2/SDL.h>

#include "app/input/input_devices.h"
#include "platform/input/gamepads.h"
#include "platform/input/joystick.h"
#include "ui_routing_fixture.h"

namespace vk2::test {
namespace {

// Virtual SDL devices stand in for hardware: a test sets an axis or a hat, polls the input
// devices, runs a frame and compares the calls that arrived in the focus window's Lua handlers.
// The order matters, because the poll reads the device and the frame passes the result on. The
// fixture keeps SDL's joystick subsystem running around the manager, and the devices are local to
// a test, so they are gone before the subsystem is shut down.
class VirtualDevice {
public:
    explicit VirtualDevice(bool controller) {
        SDL_VirtualJoystickDesc d{};
        d.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        d.type = controller ? SDL_JOYSTICK_TYPE_GAMECONTROLLER : SDL_JOYSTICK_TYPE_FLIGHT_STICK;
        d.naxes = controller ? SDL_CONTROLLER_AXIS_MAX : 3;
        d.nbuttons = controller ? SDL_CONTROLLER_BUTTON_MAX : 40;
        d.nhats = controller ? 0 : 1;
        d.name = controller ? "ui pad" : "ui stick";
        const int index = SDL_JoystickAttachVirtualEx(&d);
        // A failed attach gives a negative index and leaves the pointer null, which is why tests
        // check ok() before they use the device.
        m_joystick = index >= 0 ? SDL_JoystickOpen(index) : nullptr;
    }
    ~VirtualDevice() {
        if (!m_joystick) return;
        // The instance id is read while the joystick is still open. Detaching needs a device
        // index, and indices shift when other devices come or go, so the loop finds the current
        // one by this id.
        const SDL_JoystickID id = SDL_JoystickInstanceID(m_joystick);
        SDL_JoystickClose(m_joystick);
        for (int i = 0; i < SDL_NumJoysticks(); ++i)
            if (SDL_JoystickGetDeviceInstanceID(i) == id) {
                SDL_JoystickDetachVirtual(i);
                break;
            }
    }
    bool ok() const { return m_joystick != nullptr; }
    // The value must fit 16 signed bits, as 20000 does. SDL applies it at its next joystick
    // update, so a poll has to follow.
    void Axis(int a, int v) { SDL_JoystickSetVirtualAxis(m_joystick, a, static_cast<Sint16>(v)); }
    void Hat(Uint8 v) { SDL_JoystickSetVirtualHat(m_joystick, 0, v); }

private:
    SDL_Joystick* m_joystick = nullptr;
};

class UiPadsTest : public UiRoutingTest {
protected:
    void SetUp() override {
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
        UiRoutingTest::SetUp();
    }
    void TearDown() override {
        // The joystick is closed while SDL's subsystem is still up; quitting the subsystem comes
        // last.
        plat::CloseJoystick();
        UiRoutingTest::TearDown();
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    }
    // Joystick calls go to the window with keyboard focus, so each test needs one before its first
    // frame.
    Wnd* FocusedWindow() {
        StartManager();
        Wnd* w = Shown("W", {0, 0, 100, 100});
        manager->SetKeyboardFocus(w->GetUiHandle());
        return w;
    }
};

TEST_F(UiPadsTest, JoystickHatPressesOnChanges) {
    Wnd* w = FocusedWindow();
    Hook("W", "F_OnJoystickKeyDown");
    Hook("W", "F_OnJoystickKeyUp");
    VirtualDevice stick(false);
    ASSERT_TRUE(stick.ok());
    ASSERT_TRUE(plat::OpenJoystick(0, 10000));
    const std::string h = " " + std::to_string(w->GetUiHandle()) + " 2";
    // Each step depends on the one before. Holding up sends nothing new, and going from up to down
    // releases 327 before it presses 328. A diagonal matches no direction: right-up releases 330
    // and presses nothing.
    const struct {
        Uint8 hat;
        std::string calls;
    } steps[] = {
        {SDL_HAT_UP, "W.F_OnJoystickKeyDown 327" + h},
        {SDL_HAT_UP, ""},
        {SDL_HAT_DOWN, "W.F_OnJoystickKeyUp 327" + h + "|W.F_OnJoystickKeyDown 328" + h},
        {SDL_HAT_LEFT, "W.F_OnJoystickKeyUp 328" + h + "|W.F_OnJoystickKeyDown 329" + h},
        {SDL_HAT_RIGHT, "W.F_OnJoystickKeyUp 329" + h + "|W.F_OnJoystickKeyDown 330" + h},
        {SDL_HAT_RIGHTUP, "W.F_OnJoystickKeyUp 330" + h},
    };
    for (const auto& s : steps) {
        stick.Hat(s.hat);
        GetInputDevices()->PollJoystick();
        // Clearing just before the frame leaves only the calls of this step in the list.
        ClearUiCalls();
        Frame();
        EXPECT_EQ(Calls(), s.calls) << int(s.hat);
    }
}

TEST_F(UiPadsTest, SticksSecondPadFirstOnlyInUiMode) {
    Wnd* w = FocusedWindow();
    // Only the last argument, the hat, is logged. For both pads it is expected to be -1.
    Run("UI.W.F_OnJoystickMove = function(self, a, b, c, d, e, f, g, h, hat) table.insert(UI.calls, 'pad0 ' .. hat) return true end\n"
        "UI.W.F_OnJoystickMove_1 = function(self, a, b, c, d, e, f, g, h, hat) table.insert(UI.calls, 'pad1 ' .. hat) return true end");
    (void)w;
    VirtualDevice first(true), second(true);
    ASSERT_TRUE(first.ok() && second.ok());
    first.Axis(SDL_CONTROLLER_AXIS_LEFTX, 20000);
    GetInputDevices()->primaryPad = 0;
    GetInputDevices()->secondaryPad = 1;
    GetInputDevices()->PollGamepads();
    ASSERT_TRUE(IsXInputPadConnected(0) && IsXInputPadConnected(1));
    // The second pad reports before the first, and both report although only the first has a moved
    // axis. Setting ui_joy to 0 or leaving UI mode silences both.
    const struct {
        uint32_t mode;
        int joy;
        const char* calls;
    } cases[] = {{kControlUi, 2, "pad1 -1|pad0 -1"}, {kControlUi, 0, ""}, {kControlGame, 2, ""}};
    for (const auto& c : cases) {
        SetControlMode(c.mode);
        cvars::ui_joy.SetInt(c.joy);
        ClearUiCalls();
        Frame();
        EXPECT_EQ(Calls(), c.calls) << c.mode << " " << c.joy;
    }
}

}  // namespace
}  // namespace vk2::test
