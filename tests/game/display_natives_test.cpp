// The display, input and controller natives, called from scripts: display
// and antialiasing modes, key names and bindings, key release, rumble,
// controller indices and the board step of a stick direction.
#include "game/natives/display_natives.h"

#include <cmath>
#include <memory>

#include <gtest/gtest.h>

#include "app/input/controller_rumble.h"
#include "app/input/impulse_manager.h"
#include "app/input/input_devices.h"
#include "core/kernel/message_bus.h"
#include "platform/gpu/recording_device.h"
#include "render/device/device_features.h"
#include "render/device/render_device.h"
#include "game/natives/script_natives.h"
#include "script/script_fixture.h"
#include "support/log_capture.h"

namespace vk2::test {
namespace {

// Sets up the script fixture with the natives registered and fresh input state. The tests call the
// natives through Lua, so argument checks and conversions are covered along with the results.
class DisplayNativesTest : public ScriptTest {
protected:
    void SetUp() override
    {
        ScriptTest::SetUp();
        // Created only when there is none. TearDown leaves the bus in place, so a later test in
        // the same process can find it already there.
        if (!GetMessageBus()) CreateMessageBus();
        // A failure here ends SetUp before the natives are registered, and the test body is then
        // not run.
        ASSERT_TRUE(InitImpulseSystem());
        ResetControllerRumble();
        ScriptNatives::Register();
    }
    void TearDown() override
    {
        // Rumble is cleared on both sides of a test, since its effects are global and would
        // otherwise be counted by the next one.
        ResetControllerRumble();
        ShutdownImpulseSystem();
        ScriptTest::TearDown();
    }

    // The modes a call lists, as "WxH," each.
    std::string Modes(const std::string& call)
    {
        // Builds the list in Lua, so the order is the one the native returned. An empty table
        // gives an empty string, and otherwise each mode is followed by a comma.
        return Show("local s = '' for _, m in ipairs(" + call +
                    ") do s = s .. m.width .. 'x' .. m.height .. ',' end return s");
    }
    std::string Names(const std::string& call)
    {
        return Show("local s = '' for _, n in ipairs(" + call + ") do s = s .. n .. ',' end return s");
    }
};

TEST_F(DisplayNativesTest, DisplayModesOfTheAdapterByAspect)
{
    // The factory has to be in place before InitDeviceGlobals, which is how the natives come to
    // see these four modes and not those of the machine.
    rend::SetGpuSystemFactory([] {
        plat::RecordingGpuConfig config;
        const uint32_t f = rend::RenderTargetFormat(rend::kFormatAdapter);
        // Given out of width order, so the expected lists also show the sorting. The 600x450 mode
        // has the 0.75 aspect as well, so its absence is due to its width.
        config.displayModes = {{1280, 720, 60, f}, {800, 600, 60, f}, {600, 450, 60, f}, {1024, 768, 60, f}};
        return std::make_unique<plat::RecordingGpuSystem>(config);
    });
    ASSERT_TRUE(rend::InitDeviceGlobals());
    struct Case {
        const char* call;
        const char* listed;
    };
    // Listed by width; 600 wide is below the smallest width listed.
    const Case cases[] = {
        {"GetDisplayModes(0.75)", "800x600,1024x768,"},
        {"GetDisplayModes()", "800x600,1024x768,1280x720,"},
        {"GetDisplayModes(0)", "800x600,1024x768,1280x720,"},
        {"GetDisplayModes(-2)", "800x600,1024x768,1280x720,"},
        {"GetDisplayModes(0.5625)", "1280x720,"},
        {"GetDisplayModes(0.7505)", "800x600,1024x768,"},
        {"GetDisplayModes(0.752)", ""},
    };
    // The argument is height over width: 720 / 1280 = 0.5625. An aspect off by 0.0005 still
    // matches 0.75 and one off by 0.002 does not, while none, 0 or a negative one lists every
    // aspect.
    for (const Case& c : cases) EXPECT_EQ(Modes(c.call), c.listed) << c.call;
    EXPECT_EQ(ErrorOf("GetDisplayModes('wide')"), "Bad #0 argument type: float expected");
    // The device goes before its factory is taken away, so later tests do not get the recording
    // adapter.
    rend::DestroyDevice();
    rend::SetGpuSystemFactory(nullptr);
}

TEST_F(DisplayNativesTest, AntialiasingModesOfTheWindowedOrFullScreenMask)
{
    rend::DeviceFeatures& f = rend::GetDeviceFeatures();
    // The features are global, so the whole structure is copied here and put back at the end.
    const rend::DeviceFeatures saved = f;
    // The low seven bits, one for each of the seven names expected from the windowed mask.
    f.windowedAaModes = 0x7F;
    f.fullscreenAaModes = rend::kAa16xCsaa | rend::kAa4xMsaa | rend::kAa8xMsaa;
    f.maxAnisotropy = 8;
    f.psVersion = 30;
    EXPECT_EQ(Names("GetAntialiasingModes(0)"), "2xMSAA,4xMSAA,6xMSAA,8xCSAA,8xMSAA,16xCSAA,16xMSAA,");
    EXPECT_EQ(Names("GetAntialiasingModes(1)"), Names("GetAntialiasingModes(0)"));
    // Without an argument the native reads the full-screen mask, while both 0 and 1 read the
    // windowed one. The names follow the native's own order, not the order in which the flags were
    // combined above.
    EXPECT_EQ(Names("GetAntialiasingModes()"), "4xMSAA,8xMSAA,16xCSAA,");
    EXPECT_EQ(ErrorOf("GetAntialiasingModes(true)"), "Bad #0 argument type: float expected");
    EXPECT_EQ(Show("GetMaxAnisoLevel()"), "8");
    EXPECT_EQ(Show("GetPSVersion()"), "30");
    f = saved;
}

TEST_F(DisplayNativesTest, KeyNamesAndCodes)
{
    struct Case {
        const char* call;
        const char* result;
    };
    const Case cases[] = {
        {"StringToKey('a')", "65"},
        {"StringToKey('XInput_A')", "243"},
        {"StringToKey('nosuchkey')", "331"},
        {"StringToKey('')", "331"},
        {"KeyToString(27)", "esc"},
        {"KeyToString(26.6)", "esc"},
        {"KeyToString(400)", "nil"},
        {"KeyToString(331)", "nil"},
        {"StringToKey(5)", "error: Bad #0 argument type: string expected"},
        {"StringToKey()", "error: Not enough arguments: 1 expected, but got just 0"},
        {"KeyToString('esc')", "error: Bad #0 argument type: float expected"},
    };
    // Code 331 stands for a name that is not known, and turning it back into a name gives nil. A
    // fractional code is rounded, not cut: 26.6 becomes 27, "esc".
    for (const Case& c : cases) EXPECT_EQ(Show(c.call), c.result) << c.call;
}

TEST_F(DisplayNativesTest, ResetKeyReleasesOnlyCodesOfTheTable)
{
    InputDevices* d = GetInputDevices();
    d->SetKeyState(65, true);
    // Held down but not reset by the script, so it shows that the calls with 400 and -1 are
    // ignored and do not release a key at the end of the table.
    d->SetKeyState(330, true);
    EXPECT_EQ(ErrorOf("ResetKey(65) ResetKey(400) ResetKey(-1)"), "");
    EXPECT_FALSE(d->IsKeyDown(65));
    EXPECT_TRUE(d->IsKeyDown(330));
    EXPECT_EQ(ErrorOf("ResetKey('a')"), "Bad #0 argument type: float expected");
}

TEST_F(DisplayNativesTest, BindingsByCommandAndByKeys)
{
    ASSERT_TRUE(BindKeys("ctrl+b", "jump", 3));
    ASSERT_TRUE(BindKeys("f5", "jump", 3));
    ASSERT_TRUE(BindKeys("a", "+attack", 1));
    // The same keys as the first binding under another mode, so one key combination has two
    // commands.
    ASSERT_TRUE(BindKeys("ctrl+b", "menu", 4));
    const std::string keysOf =
        "local s = '' for _, b in ipairs(GetKeysByCommand(%s)) do s = s .. table.concat(b, '+') .. ';' end return s";
    // Puts the arguments in place of the "%s" and runs the script. The keys of one binding are
    // joined by "+", and each binding ends with ";".
    auto keys = [&](const std::string& args) {
        std::string text = keysOf;
        text.replace(text.find("%s"), 2, args);
        return Show(text);
    };
    EXPECT_EQ(keys("'jump', 3"), "ctrl+b;f5;");
    // The mode must equal the bound one here: "jump" is bound with 3, and asking for 1 finds
    // nothing although the two share a bit.
    EXPECT_EQ(keys("'jump', 1"), "");
    EXPECT_EQ(keys("'+attack', 1"), "a;");

    const std::string commandsOf =
        "local s = '' for _, c in ipairs(GetCommandsByKeys(%s)) do s = s .. c.cmd .. '@' .. c.controlMode .. ';' end "
        "return s";
    auto commands = [&](const std::string& args) {
        std::string text = commandsOf;
        text.replace(text.find("%s"), 2, args);
        return Show(text);
    };
    EXPECT_EQ(commands("'ctrl+b', 7"), "jump@3;menu@4;");
    // In this direction the mode is a mask: 3 & 2 is not zero, so "jump" is listed, while 4 & 2 is
    // zero and "menu" is left out. The mask 7 above meets both.
    EXPECT_EQ(commands("'ctrl+b', 2"), "jump@3;");
    EXPECT_EQ(commands("'nosuchkey', 7"), "");
    EXPECT_EQ(ErrorOf("GetKeysByCommand('jump')"), "Not enough arguments: 2 expected, but got just 1");
    EXPECT_EQ(ErrorOf("GetCommandsByKeys('a', 'b')"), "Bad #1 argument type: float expected");
}

TEST_F(DisplayNativesTest, RumbleGoesToThePadOfTheController)
{
    LogCapture log;
    // The arguments are the time, the left and right strengths, the controller and the channel.
    // The first call leaves out the last two and gets controller 0 and channel 1.
    ASSERT_TRUE(Run("AddGamepadRumble(2, 0.25, 1)"
                    " AddGamepadRumble(0.5, 1, 0.5, 1, 7)"));
    ASSERT_EQ(GetRumbleEffectCount(0), 1);
    const RumbleEffect& primary = GetRumbleEffects(0)[0];
    EXPECT_EQ(primary.id, 1);  // the default channel
    EXPECT_EQ(primary.timeLeft, 2.0f);
    EXPECT_EQ(primary.left, RumbleSpeed(0.25f));
    EXPECT_EQ(primary.right, RumbleSpeed(1.0f));
    ASSERT_EQ(GetRumbleEffectCount(1), 1);
    EXPECT_EQ(GetRumbleEffects(1)[0].id, 7);
    EXPECT_EQ(GetRumbleEffects(1)[0].left, RumbleSpeed(1.0f));
    EXPECT_EQ(GetRumbleEffects(1)[0].right, RumbleSpeed(0.5f));

    // A bad controller index is logged, but the script itself still succeeds, so a caller in Lua
    // gets no error.
    ASSERT_TRUE(Run("AddGamepadRumble(1, 0.5, 0.5, 2)"));
    EXPECT_TRUE(log.Has(LogLevel::ERROR, "Bad controller index '2'")) << log.All();
    // The refused call added nothing: pads 0 and 1 keep their one effect each and the others have
    // none.
    for (int pad = 0; pad < kRumblePads; ++pad) EXPECT_EQ(GetRumbleEffectCount(pad), pad < 2 ? 1 : 0);

    EXPECT_EQ(ErrorOf("AddGamepadRumble(1, 0.5)"), "Not enough arguments: 3 expected, but got just 2");
    EXPECT_EQ(ErrorOf("AddGamepadRumble(1, 0.5, 0.5, 0, 'x')"), "Bad #4 argument type: float expected");
}

TEST_F(DisplayNativesTest, ControllerIndicesAndConnection)
{
    GetInputDevices()->primaryPad = 2;
    struct Case {
        const char* call;
        const char* result;
    };
    const Case cases[] = {
        {"GetPrimaryControllerIdx()", "2"},
        {"GetSecondaryControllerIdx()", "1"},
        {"GetPrimaryControllerIdx(1)", "error: Wrong arguments count: 0 expected, but got 1"},
        {"IsControllerConnected(4)", "false"},
        {"IsControllerConnected(-1)", "false"},
        {"IsControllerConnected()", "error: Wrong arguments count: 1 expected, but got 0"},
        {"IsControllerConnected('0')", "error: Bad #0 argument type: float expected"},
    };
    // Indices outside the pads, 4 and -1, answer false, while a wrong type or number of arguments
    // is an error.
    for (const Case& c : cases) EXPECT_EQ(Show(c.call), c.result) << c.call;
}

TEST_F(DisplayNativesTest, MoveTargetTurnsTheStickByTheSnappedYaw)
{
    struct Case {
        const char* call;
        const char* step;
    };
    const Case cases[] = {
        {"MoveTarget(0, 0, 1)", "(-1,0)"},
        {"MoveTarget(0, 1, 0)", "(0,1)"},
        {"MoveTarget(0, 0, 0)", "(0,0)"},
        {"MoveTarget(math.pi / 2, 0, 1)", "(0,1)"},
        {"MoveTarget(-math.pi / 4, 0, 1)", "(-1,-1)"},  // a diagonal yaw
        {"MoveTarget(-0.5, 0, 1)", "(-1,0)"},           // within the axis's 60 degrees
        {"MoveTarget(0, 0.7, 0.7)", "(-1,1)"},
        {"MoveTarget(0, 0)", "error: Wrong arguments count: 3 expected, but got 2"},
        {"MoveTarget(0, 'x', 1)", "error: Bad #1 argument type: float expected"},
    };
    // The arguments are the yaw and the stick's x and y. At yaw 0, pushing the stick up steps by
    // (-1,0) and pushing it right by (0,1). A centred stick gives no step.
    for (const Case& c : cases) EXPECT_EQ(Show(c.call), c.step) << c.call;
}

// The same steps as the native's, with every intermediate in double.
TEST(BoardStep, DoubleIntermediatesGiveTheSameSteps)
{
    // A second computation of the step, to compare with BoardStepOfStick: snap the yaw, turn the
    // stick by it, then take the nearest of eight directions.
    auto stepInDouble = [](double yaw, double x, double y) {
        // A centred stick has no direction, and the division by its length below would be by zero.
        if (x == 0 && y == 0) return Vec2(0, 0);
        double theta = std::fmod(-yaw, 2 * M_PI);
        // The remainder keeps the sign of its first operand, so a turn is added to bring the angle
        // into one full turn from 0. Yaw 1.0 gives -1.0 and then 5.283.
        if (theta < 0) theta += 2 * M_PI;
        const int q = int(theta * (2 / M_PI));
        const double rest = theta - q * (M_PI / 2);
        // Splits the quarter turn into thirds of 30 degrees: the first snaps back to its axis, the
        // middle one to the diagonal and the last to the next axis. For yaw 1.0, q is 3, the rest
        // is 0.571 and k is 1, so alpha is 315 degrees.
        const int k = int(rest * (6 / M_PI));
        const double alpha = q * (M_PI / 2) + (k == 1 ? M_PI / 4 : k == 2 ? M_PI / 2 : 0);
        double dx = y * std::cos(alpha) + x * std::sin(alpha), dz = x * std::cos(alpha) - y * std::sin(alpha);
        const double len = std::sqrt(dx * dx + dz * dz);
        dx /= len;
        dz /= len;
        // Each row is a direction followed by its board step, which is the direction with the
        // first part negated. At yaw 1.0 the stick (0,1) turns to (0.707, 0.707), nearest to
        // (1,1), so the step is (-1,1).
        const double refs[8][4] = {{-1, -1, 1, -1}, {-1, 0, 1, 0},  {-1, 1, 1, 1},   {0, 1, 0, 1},
                                   {1, 1, -1, 1},   {1, 0, -1, 0}, {1, -1, -1, -1}, {0, -1, 0, -1}};
        double best = -1e300;
        int chosen = 0;
        for (int i = 0; i < 8; ++i) {
            // Dividing by the row's length keeps the diagonals, which are longer by the square
            // root of 2, from winning over the axes.
            const double l = std::sqrt(refs[i][0] * refs[i][0] + refs[i][1] * refs[i][1]);
            const double dot = (dx * refs[i][0] + dz * refs[i][1]) / l;
            // A strict comparison, so on an exact tie the earlier row stays chosen.
            if (dot > best) best = dot, chosen = i;
        }
        return Vec2(float(refs[chosen][2]), float(refs[chosen][3]));
    };
    const double yaws[] = {0, M_PI / 2, -M_PI / 4, 1.0, 2.5, -2.0, 4.0};
    const double sticks[][2] = {{0, 1}, {1, 0}, {0.3, -0.9}, {-1, -1}};
    for (double yaw : yaws)
        for (const auto& s : sticks) {
            const Vec2 f = BoardStepOfStick(float(yaw), float(s[0]), float(s[1]));
            const Vec2 d = stepInDouble(yaw, s[0], s[1]);
            // Exact equality works because the steps are whole numbers taken from a table, not the
            // rounded results of the arithmetic.
            EXPECT_TRUE(f == d) << "yaw " << yaw << " stick " << s[0] << "," << s[1];
        }
}

}  // namespace
}  // namespace vk2::test
