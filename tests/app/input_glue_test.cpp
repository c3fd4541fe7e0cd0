// The input glue: the control mode and the cursor, key, mouse and pad
// messages, the stick dead zone, the per-frame pad input with its script
// callbacks and steering, and the joystick overlay.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "app/cameras/cameras.h"
#include "app/debug_text/debug_text.h"
#include "app/devtools/debug_menu.h"
#include "app/input/input_glue.h"
#include "app/test_support.h"
#include "camera_test_world.h"
#include "core/console/cvar_table.h"
#include "render/commands/render_commands.h"
#include "script/script_server.h"

namespace vk2 {
namespace {

// The range beyond the dead zone is stretched to 0..1: 8690 gives (8690 - 8689) / (32767 - 8689) =
// 1 / 24078. On the negative side -32768 would give slightly less than -1, so the result is
// limited to -1.
TEST(InputGlue, StickDeadZone) {
    struct {
        int32_t v;
        float out;
    } cases[] = {{8689, 0}, {-8689, 0}, {0, 0}, {8690, 1.0f / 24078}, {32767, 1.0f}, {-32768, -1.0f}};
    for (auto& c : cases) EXPECT_NEAR(ApplyStickDeadZone(c.v), c.out, 1e-6) << c.v;
}

// Each row gives the screen owners, the slideshow, the menu setting, the camera mode and the
// expected control mode. The rows show the precedence: an open console wins even over a running
// slideshow, and the dummy menu wins over the camera mode. The camera decides when nothing else
// claims the input.
TEST(InputGlue, ControlModeTable) {
    test::StartConsole();
    SlideshowState running{1.0f, 20.0f, false}, idle;
    struct {
        ScreenOwners owners;
        const SlideshowState* show;
        // For dummy, 1 turns on the dummy menu variable and 2 also gives the debug menu one entry.
        int dummy, camera;
        uint32_t mode;
    } cases[] = {
        {{true, false, false, false}, &running, 0, 0, 4},
        {{false, true, false, false}, &idle, 0, 0, 2},
        {{false, false, true, false}, &idle, 0, 0, 32},
        {{false, false, false, false}, &running, 0, 0, 32},
        {{false, false, false, true}, &idle, 0, 0, 32},
        {{}, &idle, 1, 6, 128},
        {{}, &idle, 0, 6, 16},
        {{}, &idle, 0, 10, 16},
        {{}, &idle, 0, 8, 64},
        {{}, &idle, 0, 0, 1},
        {{}, &idle, 0, 5, 1},
        // A debug menu with entries on screen takes the keys from the menus,
        // not from the console.
        {{false, true, false, false}, &idle, 2, 0, 128},
        {{true, false, false, false}, &idle, 2, 0, 4},
    };
    for (auto& c : cases) {
        cvars::dummyMenu.SetInt(c.dummy ? 1 : 0);
        GetDebugMenu().count = c.dummy == 2 ? 1 : 0;
        EXPECT_EQ(ChooseControlMode(c.owners, *c.show, c.camera), c.mode) << c.camera;
    }
    // Both settings are global and this test has no fixture to restore them, so they are cleared
    // by hand.
    GetDebugMenu().count = 0;
    cvars::dummyMenu.SetInt(0);
}

// Connects the input glue to real cameras placed in fake worlds. The two callbacks record what the
// glue asks for, so tests can count calls as well as compare values.
class GlueTest : public test::InputFixture {
protected:
    void SetUp() override {
        InputFixture::SetUp();
        SetViewWorld(&m_view);
        // The worlds are in place before the cameras are initialised, and TearDown shuts the
        // cameras down before it takes the worlds away.
        SetCameraWorld(&m_world);
        m_cams.Init();
        m_glue.cameras = &m_cams;
        m_glue.setCursorVisible = [this](bool v) { cursor.push_back(v); };
        m_glue.setControlMode = [this](uint32_t m) {
            modes.push_back(m);
            // The mode is really switched as well as recorded, because bindings and later messages
            // depend on the current control mode.
            SetControlMode(m);
        };
    }
    void TearDown() override {
        m_cams.Shutdown();
        SetViewWorld(nullptr);
        SetCameraWorld(nullptr);
        for (const char* n : {"cam_mode", "cam_orthoScaleFactor", "sv_splitScreenControllerMode", "joy_showState"})
            if (CVar* v = FindCVar(n)) v->SetString(v->DefaultText());
        InputFixture::TearDown();
    }
    // Setting the variable is followed by a camera update, so that the cameras have taken up the
    // mode before the test goes on.
    void SetMode(int m) {
        cvars::cam_mode.SetInt(m);
        m_cams.Update(0);
    }
    test::FakeViewWorld m_view;
    test::TestCameraWorld m_world;
    Cameras m_cams;
    InputGlue m_glue;
    std::vector<bool> cursor;
    std::vector<uint32_t> modes;
};

// The cursor is set when the camera mode or the control mode changes, and an update without a
// change makes no calls. Apart from that, ShowCursor keeps a counter, and the cursor is visible
// while that is not negative.
TEST_F(GlueTest, CursorFollowsTheModeAndTheCounter) {
    struct {
        int camera;
        bool console;
        bool shown;
    } cases[] = {{1, false, true}, {5, false, true}, {2, false, false}, {0, true, true}, {0, false, true}};
    // Without this first call, the first case would have no earlier state to differ from.
    m_glue.UpdateControlMode();  // remembers camera mode 0
    for (auto& c : cases) {
        SetMode(c.camera);
        m_glue.owners.consoleOpen = c.console;
        cursor.clear();
        m_glue.UpdateControlMode();
        ASSERT_EQ(cursor.size(), 1u) << c.camera;
        EXPECT_EQ(cursor[0], c.shown) << c.camera;
    }
    // Nothing changed: no cursor call, no mode change.
    cursor.clear();
    modes.clear();
    m_glue.UpdateControlMode();
    EXPECT_TRUE(cursor.empty());
    EXPECT_TRUE(modes.empty());

    cursor.clear();
    m_glue.ShowCursor(false, true);
    m_glue.ShowCursor(false, true);
    m_glue.ShowCursor(true, true);
    // Two hides and one show take the counter from 0 to -2 and back to -1, so the cursor stays
    // hidden until one more show.
    EXPECT_EQ(m_glue.cursorCounter, -1);
    EXPECT_FALSE(cursor.back());
    m_glue.ShowCursor(true, true);
    EXPECT_EQ(m_glue.cursorCounter, 0);
    EXPECT_TRUE(cursor.back());
}

// Follows messages through the glue in the order in which they are claimed: an open console takes
// them first, then a running slideshow, and then the cameras if the control mode lets them
// through.
TEST_F(GlueTest, MessagesConsoleSlideshowAndWheel) {
    int consoleMessages = 0;
    m_glue.consoleInput = [&](const BusMessage&) { ++consoleMessages; };
    m_glue.owners.consoleOpen = true;
    m_glue.OnMouseMessage({kMsgMouseDown, 0, 0});
    m_glue.OnKeyMessage({kMsgKeyDown, 65, 0});
    EXPECT_EQ(consoleMessages, 2);
    // The console took the press, so the camera input must not show the button as held.
    EXPECT_FALSE(m_cams.input.mouseButtons[0]);
    m_glue.owners.consoleOpen = false;

    // Any key's press skips, but the console key's; of the releases only Escape's.
    for (auto [id, key, skip] : {std::tuple{kMsgKeyUp, 27, true}, {kMsgKeyDown, 65, true}, {kMsgKeyDown, 27, true},
                                 {kMsgKeyUp, 65, false}, {kMsgKeyUp, 13, false}}) {
        // The state is set anew for each case, since a skip request from the case before would
        // otherwise still be there.
        m_glue.slideshow = {3.0f, 20.0f, false};
        m_glue.OnKeyMessage({id, key, 0});
        EXPECT_EQ(m_glue.slideshow.skipRequest, skip) << key;
    }
    // The press that started the show, before its first step, does not.
    m_glue.slideshow = {0.0f, 20.0f, false};
    m_glue.OnKeyMessage({kMsgKeyDown, 13, 0});
    EXPECT_FALSE(m_glue.slideshow.skipRequest);
    // Pad buttons are ignored early in the show: at 0.5 the press does nothing, at 2.5 it skips.
    for (auto [t, skip] : {std::pair{0.5f, false}, {2.5f, true}}) {
        m_glue.slideshow = {t, 20.0f, false};
        m_glue.OnPadButton({kMsgDeviceKeyDown, 235, 0});
        EXPECT_EQ(m_glue.slideshow.skipRequest, skip) << t;
    }
    // Back to an idle show, so that the mouse messages below are not affected by it.
    m_glue.slideshow = {};

    // In these modes mouse presses are kept from the cameras.
    for (uint32_t mode : {kControlUi, kControlConsole, kControlCinematic}) {
        SetControlMode(mode);
        m_glue.OnMouseMessage({kMsgMouseDown, 1, 0});
        EXPECT_FALSE(m_cams.input.mouseButtons[1]);
    }
    SetControlMode(kControlGame);
    m_glue.OnMouseMessage({kMsgMouseDown, 1, 0});
    EXPECT_TRUE(m_cams.input.mouseButtons[1]);
    m_glue.OnMouseMessage({kMsgMouseUp, 1, 0});
    EXPECT_FALSE(m_cams.input.mouseButtons[1]);

    cvars::r_width.SetInt(1024);
    cvars::r_height.SetInt(768);
    SetMode(5);
    // One notch raises the scale from 1 to 1.05, and the view size follows: 1024 * 1.05 = 1075.2
    // and 768 * 1.05 = 806.4. A wheel value of 0 changes nothing.
    m_glue.OnMouseMessage({kMsgMouseWheel, 1, 0});
    EXPECT_FLOAT_EQ(cvars::cam_orthoScaleFactor.GetFloat(), 1.05f);
    EXPECT_NEAR(m_cams.orthoCamera->width, 1075.2f, 1e-3);
    EXPECT_NEAR(m_cams.orthoCamera->height, 806.4f, 1e-3);
    m_glue.OnMouseMessage({kMsgMouseWheel, 0, 0});
    EXPECT_FLOAT_EQ(cvars::cam_orthoScaleFactor.GetFloat(), 1.05f);
    m_glue.OnMouseMessage({kMsgMouseWheel, -1, 0});
    EXPECT_NEAR(cvars::cam_orthoScaleFactor.GetFloat(), 1.0f, 1e-6);

    SetMode(1);
    m_cams.freeCamera->position = {0, 15, -15};
    m_cams.freeCamera->target = {0, 0, 0};
    // One notch takes a tenth off the offset from the target, 15 to 13.5. At that rate 20 notches
    // would pass the target, and such a move is dropped as a whole, leaving the position
    // unchanged.
    m_glue.OnMouseMessage({kMsgMouseWheel, 20, 0});
    EXPECT_NEAR(m_cams.freeCamera->position.y, 15.0f, 1e-4);
    m_glue.OnMouseMessage({kMsgMouseWheel, 1, 0});
    EXPECT_NEAR(m_cams.freeCamera->position.y, 13.5f, 1e-4);
    EXPECT_NEAR(m_cams.freeCamera->position.z, -13.5f, 1e-4);
}

// Pads and joystick of the test.
class TestPads : public PadSource {
public:
    void Poll() override { ++polls; }
    // For an unconnected pad the output is left untouched. The index must be 0 to 3, as it is used
    // without a check.
    bool GetPad(int i, plat::GamepadState* out) const override {
        if (!connected[i]) return false;
        *out = pads[i];
        return true;
    }
    bool HasJoystick() const override { return joystick; }
    bool PollJoystick(plat::JoystickState* out) override {
        *out = joy;
        return true;
    }
    int PrimaryPad() const override { return 0; }
    int SecondaryPad() const override { return 1; }
    // Lets tests see that the devices were polled even when nothing else came out of an update.
    int polls = 0;
    bool connected[4] = {};
    plat::GamepadState pads[4];
    bool joystick = false;
    plat::JoystickState joy{};
};

class GameInputTest : public GlueTest {
protected:
    void SetUp() override {
        GlueTest::SetUp();
        ASSERT_TRUE(g_scriptServer.Init());
        m_glue.pads = &m_pads;
        // The script callbacks append one line per call to the global table log, which Log reads
        // back. The x lines hold the pad fields, while a g line starts with the number of fields
        // in the joystick table, so a missing or extra field shows up.
        ASSERT_TRUE(g_scriptServer.ExecString(
            "log = {}\n"
            "function XInputCallback(t) log[#log + 1] = string.format('x %d %d %d %d %d %d %d %.1f %d', "
            "t.controllerId, t.leftTrigger, t.rightTrigger, t.thumbLX, t.thumbLY, t.thumbRX, t.thumbRY, "
            "t.sensitive, t.controlMode) end\n"
            "function GamepadCallback(t) local n = 0 for k, v in pairs(t) do n = n + 1 end "
            "log[#log + 1] = string.format('g %d %d %d %.1f %d', n, t.lX, t.lFRz, t.sensitive, t.controlMode) end",
            "callbacks"));
    }
    void TearDown() override {
        g_scriptServer.Shutdown();
        GlueTest::TearDown();
    }
    // Reads entries from index 0 until one is missing. Returns an empty list if the script has no
    // log table.
    std::vector<std::string> Log() {
        std::vector<std::string> out;
        ScriptDict log;
        if (!ScriptDict::GetGlobalTable(log, "log")) return out;
        const char* s;
        for (int i = 0; log.GetStringAt(i, s); ++i) out.emplace_back(s);
        return out;
    }
    TestPads m_pads;
};

// Scripts get the raw stick values, while cameras and steering get them after the dead zone. The
// right stick's 8689 therefore appears unchanged in the log but as 0.00 in the steering.
TEST_F(GameInputTest, PadsCallbacksAndSteering) {
    m_pads.connected[0] = m_pads.connected[1] = true;
    m_pads.pads[0] = {0, 10, 20, 32767, -32768, 8689, 0};
    m_pads.pads[1] = {0, 0, 0, 32767, 0, 0, 0};
    SetControlMode(kControlCharacterCamera);
    m_glue.UpdateGameInput();
    EXPECT_EQ(m_pads.polls, 1);
    auto log = Log();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0], "x 0 10 20 32767 -32768 8689 0 2.0 16");
    EXPECT_EQ(log[1], "x 1 0 0 32767 0 0 0 2.0 16");
    EXPECT_FLOAT_EQ(m_cams.input.sticks[2], 1.0f);
    EXPECT_FLOAT_EQ(m_cams.input.sticks[3], -1.0f);
    // The second pad's values follow the first one's four, so its left stick x is at index 2 + 4 =
    // 6.
    EXPECT_FLOAT_EQ(m_cams.input.sticks[6], 1.0f);

    // The variable chooses whom the pads steer: with 0 the primary pad steers index 1, with 1 it
    // steers index 0, and with 2 the primary pad steers index 0 and the secondary pad index 1.
    struct {
        int mode;
        std::vector<std::string> pieces;
    } cases[] = {
        {0, {"battle 1 1.00 -1.00 0.00 0.00", "runner 1 1.00 -1.00"}},
        {1, {"battle 0 1.00 -1.00 0.00 0.00", "runner 0 1.00 -1.00"}},
        {2, {"battle 0 1.00 -1.00 0.00 0.00", "runner 0 1.00 -1.00", "battle 1 1.00 0.00 0.00 0.00",
             "runner 1 1.00 0.00"}},
    };
    for (auto& c : cases) {
        cvars::sv_splitScreenControllerMode.SetInt(c.mode);
        // The fake world adds to this list, so it is emptied before each update that is compared.
        m_world.pieces.clear();
        m_glue.UpdateGameInput();
        EXPECT_EQ(m_world.pieces, c.pieces) << c.mode;
    }
    // The sticks are still pushed, but in this control mode zeros are sent to both indices, so
    // neither keeps moving on an old value. Split mode 2 is still set from the last case.
    SetControlMode(kControlGame);
    m_world.pieces.clear();
    m_glue.UpdateGameInput();
    EXPECT_EQ(m_world.pieces, (std::vector<std::string>{"battle 0 0.00 0.00 0.00 0.00", "runner 0 0.00 0.00",
                                                         "battle 1 0.00 0.00 0.00 0.00", "runner 1 0.00 0.00"}));
}

TEST_F(GameInputTest, JoystickOnlyAndSlideshow) {
    m_pads.joystick = true;
    m_pads.joy.lX = 7;
    m_pads.joy.lFRz = -3;
    // A leftover value that the update must clear, since no pad is connected to supply a new one.
    m_cams.input.sticks[0] = 0.5f;
    m_glue.UpdateGameInput();
    auto log = Log();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0], "g 28 7 -3 1.5 1");
    EXPECT_EQ(m_cams.input.sticks[0], 0.0f);

    // With the callbacks gone the update must simply make no script call.
    ASSERT_TRUE(g_scriptServer.ExecString("XInputCallback = nil GamepadCallback = nil log = {}", "clear"));
    m_glue.UpdateGameInput();
    EXPECT_TRUE(Log().empty());

    m_glue.slideshow = {1.0f, 5.0f, false};
    m_world.pieces.clear();
    m_glue.UpdateGameInput();
    // This third update still polled the devices, but during the slideshow no steering was sent.
    EXPECT_EQ(m_pads.polls, 3);
    EXPECT_TRUE(m_world.pieces.empty());
}

// The text observer is passed as a plain function, which cannot carry state of its own, so the
// lines are collected in a global.
std::vector<std::string> g_lines;
void Capture(float x, float y, const char* text, int count, uint32_t) {
    // The text is taken by its count instead of relying on a terminating zero.
    g_lines.push_back(std::to_string(int(x)) + "," + std::to_string(int(y)) + " " + std::string(text, size_t(count)));
}

TEST(InputGlue, JoystickOverlay) {
    test::StartConsole();
    plat::JoystickState j{};
    j.lX = 5;
    j.rglFSlider[1] = 9;
    DebugText::SetTextObserver(Capture);
    rend::InitRenderCommandLists();
    g_lines.clear();
    DrawJoystickState(j);
    // The overlay draws nothing until joy_showState is set.
    EXPECT_TRUE(g_lines.empty());
    cvars::joy_showState.SetInt(1);
    DrawJoystickState(j);
    cvars::joy_showState.SetInt(0);
    // The variable, the observer and the command lists are put back before the ASSERT, which would
    // leave the test early on failure.
    DebugText::SetTextObserver(nullptr);
    rend::ShutdownRenderCommandLists();
    ASSERT_EQ(g_lines.size(), 36u);
    EXPECT_EQ(g_lines.front(), "600,20 lX 5");
    // Lines are 10 apart starting at 20, so index 8 is at 20 + 8 * 10 = 100 and the last, index
    // 35, at 370.
    EXPECT_EQ(g_lines[8], "600,100 rgdwPOV[0] 0");
    EXPECT_EQ(g_lines.back(), "600,370 rglFSlider[1] 9");
}

}  // namespace
}  // namespace vk2
