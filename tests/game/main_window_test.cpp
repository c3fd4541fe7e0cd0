// The main window's events: window events become the engine's 12-byte
// events in the queue the kernel pumps; minimising pauses the loop.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <utility>
#include <vector>

#include "app/input/impulse_manager.h"
#include "app/input/input_devices.h"
#include "core/console/console_commands.h"
#include "core/console/cvar_table.h"
#include "core/kernel/main_loop.h"
#include "core/kernel/message_bus.h"
#include "game/main_window.h"
#include "platform/input/virtual_keys.h"
#include "support/gl_library.h"

namespace vk2 {
namespace {

using plat::WindowEvent;
using plat::WindowEventKind;

WindowEvent Event(WindowEventKind kind, int x = 0, int y = 0)
{
    WindowEvent e;
    e.kind = kind;
    e.x = x;
    e.y = y;
    return e;
}

class Broadcasts : public BusListener {
public:
    void OnMessage(const BusMessage& m) override { ids.push_back(m.id); }
    std::vector<int32_t> ids;
};

std::vector<BusMessage> Pump(MainWindow& w)
{
    const BusMessage* events = nullptr;
    int n = w.PumpEvents(&events);
    return std::vector<BusMessage>(events, events + n);
}

TEST(MainWindowEvents, InputBecomesQueuedEvents)
{
    MainWindow w;
    w.width = 800;
    w.height = 600;
    WindowEvent key = Event(WindowEventKind::KeyDown);
    key.key = plat::kVkEscape;
    w.WndProc(key);
    key.kind = WindowEventKind::KeyUp;
    w.WndProc(key);
    WindowEvent button = Event(WindowEventKind::ButtonDown, 30, 40);
    button.button = 1;
    w.WndProc(button);
    EXPECT_TRUE(w.captured);
    button.kind = WindowEventKind::ButtonUp;
    w.WndProc(button);
    EXPECT_FALSE(w.captured);
    WindowEvent wheel = Event(WindowEventKind::Wheel, 3, 4);
    wheel.wheel = -2;
    w.WndProc(wheel);
    w.WndProc(Event(WindowEventKind::Motion, 400, 150));
    w.WndProc(Event(WindowEventKind::Close));

    ASSERT_EQ(w.eventCount, 7);
    const int32_t packed = (40 << 16) | 30;
    const BusMessage expected[] = {{109, 27, 0}, {110, 27, 0},  {111, 1, packed}, {112, 1, packed},
                                   {114, -2, (4 << 16) | 3}, {113, 0, 0}, {101, 0, 0}};
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(w.events[i].id, expected[i].id);
        if (expected[i].id != 113) {
            EXPECT_EQ(w.events[i].a, expected[i].a);
            EXPECT_EQ(w.events[i].b, expected[i].b);
        }
    }
    // The position on a virtual 1024 x 768 screen, as the bits of two floats.
    EXPECT_EQ(std::bit_cast<float>(w.events[5].a), 400.0f * 1024.0f / 800.0f);
    EXPECT_EQ(std::bit_cast<float>(w.events[5].b), 150.0f * 768.0f / 600.0f);
    EXPECT_EQ(w.cursorX, 400);
}

// A left press away from where the last motion left the shown pointer (a
// quick tap) reports the pointer's move first; its release there adds
// none, and a right press (a camera drag) moves nothing.
TEST(MainWindowEvents, ALeftPressElsewhereMovesThePointerFirst)
{
    MainWindow w;
    w.width = 800;
    w.height = 600;
    w.WndProc(Event(WindowEventKind::Motion, 100, 100));
    WindowEvent button = Event(WindowEventKind::ButtonDown, 400, 300);
    button.button = 0;
    w.WndProc(button);
    button.kind = WindowEventKind::ButtonUp;
    w.WndProc(button);
    button = Event(WindowEventKind::ButtonDown, 40, 30);
    button.button = 1;
    w.WndProc(button);
    const int32_t ids[] = {113, 113, 111, 112, 111};
    ASSERT_EQ(w.eventCount, 5);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(w.events[i].id, ids[i]) << i;
    EXPECT_EQ(std::bit_cast<float>(w.events[1].a), 400.0f * 1024.0f / 800.0f);
    EXPECT_EQ(std::bit_cast<float>(w.events[1].b), 300.0f * 768.0f / 600.0f);
    EXPECT_EQ(w.cursorX, 400);
}

TEST(MainWindowEvents, AFullQueueDropsTheRest)
{
    MainWindow w;
    WindowEvent key = Event(WindowEventKind::KeyDown);
    key.key = 'A';
    for (int i = 0; i < 300; ++i)
        w.WndProc(key);
    EXPECT_EQ(w.eventCount, MainWindow::kMaxEvents);
    EXPECT_EQ(Pump(w).size(), size_t(MainWindow::kMaxEvents));
    EXPECT_EQ(w.eventCount, 0);
}

// A press that starts a bound command ends the pump's batch: the events
// after it wait for the frame in which that command (a menu it opens) has
// run. A held key's repeat, an unbound key and another mode's binding end
// nothing; a key let go and pressed again within the batch ends it again.
TEST(MainWindowEvents, APressThatStartsABoundCommandEndsTheBatch)
{
    ASSERT_TRUE(InitImpulseSystem());
    SetControlMode(kControlChessBoard);
    ASSERT_TRUE(BindKeys("esc", "echo menu", kControlChessBoard));
    ASSERT_TRUE(BindKeys("mouse1", "echo pick", kControlChessBoard));
    MainWindow w;
    auto key = [&](int vk, bool down) {
        WindowEvent e = Event(down ? WindowEventKind::KeyDown : WindowEventKind::KeyUp);
        e.key = vk;
        w.WndProc(e);
    };
    using Events = std::vector<std::pair<int32_t, int32_t>>;
    auto pump = [&] {
        Events out;
        for (const BusMessage& m : Pump(w))
            out.emplace_back(m.id, m.a);
        return out;
    };
    for (int vk : {27, 38, 27, 38}) {
        key(vk, true);
        key(vk, false);
    }
    EXPECT_EQ(pump(), (Events{{109, 27}}));
    EXPECT_EQ(pump(), (Events{{110, 27}, {109, 38}, {110, 38}, {109, 27}}));
    EXPECT_EQ(pump(), (Events{{110, 27}, {109, 38}, {110, 38}}));
    EXPECT_TRUE(pump().empty());
    // Escape held down: its repeats start nothing.
    GetInputDevices()->SetKeyState(27, true);
    key(27, true);
    key(38, true);
    EXPECT_EQ(pump(), (Events{{109, 27}, {109, 38}}));
    GetInputDevices()->SetKeyState(27, false);
    // A bound button press ends it too.
    WindowEvent button = Event(WindowEventKind::ButtonDown, 30, 40);
    button.button = 0;
    w.WndProc(button);
    key(38, false);
    EXPECT_EQ(pump().size(), 1u);
    EXPECT_EQ(pump().size(), 1u);
    // Under a menu the board's bindings are not live.
    SetControlMode(kControlUi);
    key(27, true);
    key(38, true);
    EXPECT_EQ(pump().size(), 2u);
    ShutdownImpulseSystem();
    ClearCommandBuffer();
}

TEST(MainWindowEvents, ACapturedCursorWrapsAndRunsOn)
{
    MainWindow w;
    w.width = 800;
    w.height = 600;
    w.captured = true;
    w.WndProc(Event(WindowEventKind::Motion, 797, 300));  // past the right edge - 5
    EXPECT_EQ(w.wrapX, 1);
    w.WndProc(Event(WindowEventKind::Motion, 10, 300));
    EXPECT_EQ(w.cursorX, 800 + 10);
    // Letting go of the button in windowed play forgets the wraps.
    WindowEvent up = Event(WindowEventKind::ButtonUp, 10, 300);
    w.WndProc(up);
    EXPECT_EQ(w.wrapX, 0);
}

TEST(MainWindowEvents, MinimisingPausesAndRestoringResumes)
{
    MainWindow w;
    Broadcasts seen;
    int slot = GetMessageBus()->AddListener(&seen);
    w.WndProc(Event(WindowEventKind::Minimised));
    EXPECT_TRUE(IsMainLoopPaused());
    w.WndProc(Event(WindowEventKind::Restored));
    EXPECT_FALSE(IsMainLoopPaused());
    GetMessageBus()->RemoveListener(slot);
    EXPECT_EQ(seen.ids, (std::vector<int32_t>{kMsgPause, kMsgResume}));
}

TEST(MainWindowEvents, DeactivatingPausesUnlessTheGameUpdatesWhenInactive)
{
    MainWindow w;
    for (int inactiveUpdate : {0, 1}) {
        SCOPED_TRACE(inactiveUpdate);
        cvars::cl_inactiveUpdate.SetInt(inactiveUpdate);
        w.WndProc(Event(WindowEventKind::Deactivated));
        EXPECT_FALSE(IsMainWindowActive());
        EXPECT_EQ(IsMainLoopPaused(), inactiveUpdate == 0);
        w.WndProc(Event(WindowEventKind::Activated));
        EXPECT_TRUE(IsMainWindowActive());
        EXPECT_FALSE(IsMainLoopPaused());
    }
    cvars::cl_inactiveUpdate.SetInt(0);
}

TEST(MainWindowEvents, PushedSdlEventsReachTheQueue)
{
    vk2::test::KeepGlLibraryLoaded();  // see support/gl_library.h
    MainWindow w;
    ASSERT_TRUE(w.Create()) << plat::WindowError();
    EXPECT_EQ(w.width, 10);
    Pump(w);  // whatever the window's creation queued
    plat::PushKeyEvent(w.Native(), plat::kVkEscape, true);
    plat::PushKeyEvent(w.Native(), plat::kVkEscape, false);
    plat::PushCloseRequest(w.Native());
    std::vector<BusMessage> events = Pump(w);
    std::vector<int32_t> ids;
    for (const BusMessage& m : events)
        if (m.id == 109 || m.id == 110 || m.id == 101)
            ids.push_back(m.id);
    EXPECT_EQ(ids, (std::vector<int32_t>{109, 110, 101}));
    EXPECT_EQ(w.Destroy(), 1);
    EXPECT_EQ(w.Destroy(), 0);
}

TEST(MainWindowEvents, TypedTextBecomesOneMessagePerCharacter)
{
    vk2::test::KeepGlLibraryLoaded();  // see support/gl_library.h
    MainWindow w;
    ASSERT_TRUE(w.Create()) << plat::WindowError();
    Pump(w);
    plat::PushKeyEvent(w.Native(), plat::kVkEscape, true);
    plat::PushTextInput(w.Native(), "Z\xC3\xA9");
    // A character of four bytes, a broken byte and a control character.
    plat::PushTextInput(w.Native(), "\xF0\x9F\x98\x80\xFF\x01");
    std::vector<BusMessage> seen;
    for (const BusMessage& m : Pump(w))
        if (m.id == 109 || m.id == 115)
            seen.push_back(m);
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0].id, 109);
    EXPECT_EQ(seen[1].id, 115);
    EXPECT_EQ(seen[1].a, 'Z');
    EXPECT_EQ(seen[2].a, 0xE9);
    EXPECT_EQ(seen[2].b, 0);
    EXPECT_EQ(seen[3].a, 0x1F600);
    w.Destroy();
}

TEST(MainWindowEvents, APausedLoopWaitsForTheWindowAndSyncsTheDevice)
{
    vk2::test::KeepGlLibraryLoaded();  // see support/gl_library.h
    MainWindow w;
    ASSERT_TRUE(w.Create()) << plat::WindowError();
    Pump(w);
    Broadcasts seen;
    int slot = GetMessageBus()->AddListener(&seen);
    GetMessageBus()->Subscribe(slot, 125);
    PauseMainLoop();
    EXPECT_FALSE(w.running);
    // The close request resumes the loop: the wait ends with the quit event.
    plat::PushCloseRequest(w.Native());
    std::vector<BusMessage> events = Pump(w);
    EXPECT_TRUE(w.running);
    EXPECT_FALSE(IsMainLoopPaused());
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().id, kMsgQuit);
    EXPECT_NE(std::find(seen.ids.begin(), seen.ids.end(), 125), seen.ids.end());
    GetMessageBus()->RemoveListener(slot);
    w.Destroy();
}

TEST(DisplayModes, ResolutionsBeyondFiveQuartersOfTheDesktopAreRefused)
{
    EXPECT_FALSE(IsResolutionSupported(2560, 1600, 1920, 1080));
    EXPECT_TRUE(IsResolutionSupported(2400, 1350, 1920, 1080));
    EXPECT_FALSE(IsResolutionSupported(2401, 1080, 1920, 1080));
    EXPECT_FALSE(IsResolutionSupported(-1, 600, 1920, 1080));  // compared unsigned
}

}  // namespace
}  // namespace vk2

namespace vk2 {
namespace {

// The title names this program and this build, not a date of long ago.
TEST(MainWindowTitle, NamesTheProgramVersionAndThisBuild)
{
    const std::string title = MainWindowTitle();
    EXPECT_EQ(title.rfind("vk2chess ", 0), 0u) << title;
    EXPECT_NE(title.find(" (built "), std::string::npos) << title;
    EXPECT_EQ(title.find("2011"), std::string::npos) << title;
}

}  // namespace
}  // namespace vk2
