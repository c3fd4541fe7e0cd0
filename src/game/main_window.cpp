/*
 * Turns the platform's window events into messages for the game and keeps the window in step with
 * the display mode. Input is queued by the window procedure and handed out in batches by the pump,
 * while size changes go over the bus at once. Pause and resume messages set a running flag, and a
 * pump that finds it cleared blocks on window events until it is set again. A resolution change
 * switches the render device first and fits the window to the result afterwards. The pointer's
 * position, wraps and visibility are shared by the motion, button and activation handling.
 */
#include "game/main_window.h"

#include "net/network_system.h"

#include <algorithm>
#include <bit>
#include <bitset>
#include <cstdio>

#include "app/console/console.h"
#include "app/input/impulse_manager.h"
#include "app/input/input_devices.h"
#include "app/input/key_names.h"
#include "core/console/cvar_table.h"
#include "core/kernel/logger.h"
#include "core/kernel/startup_services.h"
#include "game/app_main.h"
#include "render/device/render_device.h"

namespace vk2 {

namespace {

MainWindow* g_mainWindow = nullptr;
bool g_active = false;
// The mode last applied to the window, set near the end of ApplyDisplayMode. Activation uses it to
// decide whether the accessibility keys are turned off.
bool g_fullscreenFlag = false;

void SendBus(int32_t id, int32_t a = 0, int32_t b = 0)
{
    if (MessageBus* bus = GetMessageBus())
        bus->Send(BusMessage{id, a, b});
}

int32_t PackPosition(int x, int y)
{
    // For x = 100 and y = 200 this gives 200 * 65536 + 100 = 13107300. The 16-bit cast keeps a
    // negative x from spilling into y's half, so a reader must sign-extend both halves.
    return int32_t((uint32_t(uint16_t(y)) << 16) | uint16_t(x));
}

}  // namespace

MainWindow* GetMainWindow()
{
    return g_mainWindow;
}

bool IsMainWindowActive()
{
    return g_active;
}

bool IsMainWindowFullscreen()
{
    return g_fullscreenFlag;
}

const char* MainWindowTitle()
{
    static char title[256];
    // The program, its version and when this build was made.
    std::snprintf(title, sizeof title, "vk2chess %s (built %s %s)", VK2_VERSION, __DATE__, __TIME__);
    return title;
}

bool ShouldUpdateWhenInactive()
{
    // A running network game also keeps the game running.
    const net::NetworkSystem* network = net::GetNetworkSystem();
    return cvars::cl_inactiveUpdate.GetBool() || (network && network->IsRunning());
}

MainWindow::MainWindow()
{
    SetEventSource(this);
    // Taken before anything here changes the keys, so that the destructor has a state to restore.
    SaveAccessibilityKeys();
}

MainWindow::~MainWindow()
{
    ReleaseCursorClip();
    RestoreAccessibilityKeys();
    // The bus holds a pointer to this object, so it must be unregistered before the object goes.
    if (listenerIndex >= 0) {
        if (MessageBus* bus = GetMessageBus())
            bus->RemoveListener(listenerIndex);
        listenerIndex = -1;
    }
    // Cleared only while it still names this window, so another window that has taken over stays
    // registered.
    if (GetEventSource() == this)
        SetEventSource(nullptr);
    if (g_mainWindow == this)
        g_mainWindow = nullptr;
}

bool MainWindow::Create()
{
    // A placeholder size; ApplyDisplayMode sets the real one.
    width = height = 10;
    if (!WindowBase::Create(MainWindowTitle(), 10, 10))
        return false;
    plat::GetDesktopSize(&desktopWidth, &desktopHeight);
    // Without a desktop mode the desktop is taken as 1920 x 1080.
    if (desktopWidth <= 0 || desktopHeight <= 0) {
        desktopWidth = 1920;
        desktopHeight = 1080;
    }
    g_mainWindow = this;
    MessageBus* bus = GetMessageBus();
    listenerIndex = bus ? bus->AddListener(this) : -1;
    // Without a place on the bus the window would not hear pause and resume, so creation counts as
    // failed.
    if (listenerIndex < 0)
        return false;
    return true;
}

int MainWindow::Destroy()
{
    int result = WindowBase::Destroy();
    if (g_mainWindow == this)
        g_mainWindow = nullptr;
    return result;
}

void MainWindow::OnMessage(const BusMessage& message)
{
    if (message.id == kMsgPause)
        running = false;
    else if (message.id == kMsgResume)
        running = true;
}

namespace {

constexpr int32_t kMsgTextInput = 115;  // a = code point, b = 0

// The next code point of UTF-8 text, advancing the text; -1 for a broken
// sequence (its first byte is skipped).
int32_t NextCodePoint(const char*& text)
{
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    const unsigned char lead = p[0];
    // The lead byte's top bits give the length; 0 marks a continuation byte or another byte that
    // cannot start a sequence.
    int length = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : (lead & 0xF8) == 0xF0 ? 4 : 0;
    if (!length) {
        ++text;
        return -1;
    }
    // The shift leaves the lead's payload bits, 0x0F for a length of 3. The bytes E2 82 AC give 2,
    // then 130, then 8364, which is U+20AC.
    int32_t cp = length == 1 ? lead : lead & (0x7F >> length);
    for (int i = 1; i < length; ++i) {
        // The text's closing zero fails this test too, so a sequence cut short is not read past
        // its end.
        if ((p[i] & 0xC0) != 0x80) {
            ++text;
            return -1;
        }
        cp = (cp << 6) | (p[i] & 0x3F);
    }
    text += length;
    // Rejects values written with more bytes than they need: C0 80 decodes to 0, below the 0x80
    // that two bytes must reach. The whole sequence has been skipped by then.
    static const int32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    return cp < kSmallest[length] ? -1 : cp;
}

}  // namespace

void MainWindow::QueueTypedText(const char* text)
{
    // Control characters, surrogates and values past U+10FFFF are no text.
    for (const char* p = text; p && *p;) {
        const int32_t cp = NextCodePoint(p);
        // The -1 of a broken sequence fails the first test and is dropped along with the control
        // characters.
        if (cp >= 32 && cp != 0x7F && !(cp >= 0xD800 && cp <= 0xDFFF) && cp <= 0x10FFFF)
            QueueEvent(kMsgTextInput, cp, 0);
    }
}

void MainWindow::QueueEvent(int32_t id, int32_t a, int32_t b)
{
    // A full queue drops the new event and keeps the earlier ones in order.
    if (eventCount < kMaxEvents)
        events[eventCount++] = BusMessage{id, a, b};
}

// The caller gets a pointer into pumped_, valid until the next call. The batch is copied there so
// that events queued while it is being handled do not disturb it.
int MainWindow::PumpEvents(const BusMessage** out)
{
    if (!running) {
        // A paused game presents one last time and then sleeps in the wait below, using no
        // processor time until a window event arrives.
        SendBus(kMsgRenderSync);
        if (rend::GetDevice()) {
            rend::DeviceBeginScene();
            rend::ResetDeviceStateCache();
            rend::DeviceEndScene();
            rend::DevicePresent();
        }
        while (!running)
            if (!plat::WaitAndDispatchWindowEvent(-1))
                break;
    } else {
        plat::DispatchWindowEvents();
    }
    const int count = BatchLength();
    for (int i = 0; i < count; ++i)
        pumped_[i] = events[i];
    // What the batch leaves waits, in order, for the next frame.
    std::copy(events + count, events + eventCount, events);
    // The copy runs front to back towards lower slots, so each event is read before its slot is
    // overwritten.
    eventCount -= count;
    *out = pumped_;
    return count;
}

int MainWindow::BatchLength() const
{
    // A press that starts a bound command ends the batch. The command runs
    // from the command buffer later in the frame, and what it does (a menu
    // it opens) changes the control mode only then: a key after it in the
    // same batch would still go where the keys went before the press (to
    // the board under a pause menu opening), so it waits for the next frame.
    const ImpulseManager* impulses = GetImpulseManager();
    if (!impulses)
        return eventCount;
    const InputDevices* devices = GetInputDevices();
    // Keys let go earlier in this batch, and pressed again: a held key's
    // repeats start nothing, a new press does.
    std::bitset<kKeyCodeCount> released, pressed;
    for (int i = 0; i < eventCount; ++i) {
        const BusMessage& m = events[i];
        // Keys carry their code in a; mouse buttons 0 to 4 are mapped onto the codes from
        // kKeyMouse1, so both share the bit sets.
        int code = -1;
        if (m.id == kMsgKeyDown || m.id == kMsgKeyUp)
            code = m.a;
        else if ((m.id == kMsgMouseDown || m.id == kMsgMouseUp) && m.a >= 0 && m.a <= 4)
            code = kKeyMouse1 + m.a;
        // Also guards the bit sets, whose set function throws on an index out of range.
        if (code < 0 || code >= kKeyCodeCount)
            continue;
        if (m.id == kMsgKeyUp || m.id == kMsgMouseUp) {
            released.set(size_t(code));
            pressed.reset(size_t(code));
            continue;
        }
        // A key held since before the batch counts as down until its release is seen here. A lone
        // repeat therefore starts nothing, while a release followed by a press does.
        const bool down = pressed.test(size_t(code)) ||
                          (!released.test(size_t(code)) && devices && devices->IsKeyDown(code));
        pressed.set(size_t(code));
        // The press itself belongs to the batch: found at index 2 of 5 events, it makes a batch of
        // 3 and leaves 2 waiting.
        if (!down && impulses->StartsCommand(code))
            return i + 1;
    }
    return eventCount;
}

bool MainWindow::PressMovedPointer(int button, int x, int y) const
{
    // With a wrap count other than zero the window position is not the pointer's full position, so
    // the press is not taken as a move.
    return button == 0 && running && cursorKnown && cursorShown && wrapX == 0 && wrapY == 0 &&
           (x != motionX || y != motionY);
}

void MainWindow::OnMotion(int x, int y)
{
    motionX = x;
    motionY = y;
    int w = 0, h = 0;
    if (Native())
        Native()->GetClientSize(&w, &h);
    if (w <= 0 || h <= 0) {
        w = width;
        h = height;
    }
    // The wraps make a position that runs on past the borders. In a window 1280 wide, reaching x =
    // 1277 warps the pointer to 5 and counts one wrap, so the next motion there reads 1280 + 5 =
    // 1285.
    cursorX = w * wrapX + x;
    cursorY = h * wrapY + y;
    cursorKnown = true;
    if (captured || !cursorShown) {
        // The warps land exactly on the 5 pixel margin, which these strict comparisons do not
        // match, so a warp does not trigger another one. One axis is handled per motion.
        if (x < 5) {
            --wrapX;
            plat::WarpCursor(Native(), w - 5, y);
        } else if (y < 5) {
            --wrapY;
            plat::WarpCursor(Native(), x, h - 5);
        } else if (x > w - 5) {
            ++wrapX;
            plat::WarpCursor(Native(), 5, y);
        } else if (y > h - 5) {
            ++wrapY;
            plat::WarpCursor(Native(), x, 5);
        }
    }
    // Scaled to a 1024 x 768 space whatever the window's size, so x = 640 of 1280 gives 512. The
    // message carries the floats' bits in its integers, and a reader must cast them back the same
    // way.
    float vx = float(x) * 1024.0f / float(w);
    float vy = float(y) * 768.0f / float(h);
    QueueEvent(kMsgMouseMove, std::bit_cast<int32_t>(vx), std::bit_cast<int32_t>(vy));
}

int MainWindow::WndProc(const plat::WindowEvent& e)
{
    using K = plat::WindowEventKind;
    switch (e.kind) {
        case K::Restored: ResumeMainLoop(); return 0;
        case K::Minimised: PauseMainLoop(); return 0;
        case K::Maximised:
        case K::Resized:
            // The echo of a mode the program applied itself is no request.
            if (e.width != width || e.height != height) {
                width = e.width;
                height = e.height;
                SendBus(kMsgWindowSize, e.width, e.height);
            }
            return 0;
        case K::Deactivated:
            SendBus(kMsgRenderSync);
            g_active = false;
            RestoreAccessibilityKeys();
            DeactivateInput();
            // Shows the pointer for the other programs without touching cursorShown, from which
            // activation restores the game's own choice.
            SetCursorMode(true);
            ReleaseCursorClip();
            if (!ShouldUpdateWhenInactive())
                PauseMainLoop();
            return 0;
        case K::Activated:
            g_active = true;
            SaveAccessibilityKeys();
            if (g_fullscreenFlag)
                DisableAccessibilityKeys();
            else
                RestoreAccessibilityKeys();
            ActivateInput();
            if (!ShouldUpdateWhenInactive())
                ResumeMainLoop();
            SetCursorMode(cursorShown);
            return 0;
        case K::Close:
            // A paused pump would stay blocked with the quit still in its queue, so the loop is
            // resumed first.
            ResumeMainLoop();
            QueueEvent(kMsgQuit, 0, 0);
            return 0;
        case K::KeyDown:
            if (e.key)
                QueueEvent(kMsgKeyDown, e.key, 0);
            return 0;
        case K::KeyUp:
            if (e.key)
                QueueEvent(kMsgKeyUp, e.key, 0);
            return 0;
        case K::TextInput:
            QueueTypedText(e.text);
            return 0;
        case K::Motion:
            // Motion is ignored while paused, though keys and buttons are still queued.
            if (running)
                OnMotion(e.x, e.y);
            return 0;
        case K::ButtonDown:
            // A left press of the shown pointer where no motion put it (a
            // quick tap) moves it there first: the click acts where it
            // lands. The other buttons drag the camera from where the
            // pointer stands, and a hidden pointer runs on past the borders.
            if (PressMovedPointer(e.button, e.x, e.y))
                OnMotion(e.x, e.y);
            // Capture keeps the motion and the release of a drag coming when the pointer leaves
            // the window.
            plat::SetMouseCapture(true);
            captured = true;
            // A press before any motion is the first word of where the pointer is.
            if (!cursorKnown) {
                cursorX = e.x;
                cursorY = e.y;
                motionX = e.x;
                motionY = e.y;
                cursorKnown = true;
            }
            QueueEvent(kMsgMouseDown, e.button, PackPosition(e.x, e.y));
            return 0;
        case K::ButtonUp:
            if (PressMovedPointer(e.button, e.x, e.y))
                OnMotion(e.x, e.y);
            plat::SetMouseCapture(false);
            captured = false;
            // A shown pointer drops the wraps its drag built up and is back at its window
            // position; a hidden one keeps its running position.
            if (cursorShown)
                wrapX = wrapY = 0;
            QueueEvent(kMsgMouseUp, e.button, PackPosition(e.x, e.y));
            return 0;
        case K::Wheel:
            QueueEvent(kMsgMouseWheel, e.wheel, PackPosition(e.x, e.y));
            return 0;
        case K::Destroyed:
            return WindowBase::WndProc(e);
    }
    return 0;
}

void MainWindow::ClipCursorToClient()
{
    plat::ConfineCursor(Native(), true);
}

void MainWindow::ReleaseCursorClip()
{
    plat::ConfineCursor(Native(), false);
    // The wraps count from the confined window, so they end with the confinement.
    wrapX = wrapY = 0;
}

void MainWindow::SetCursorMode(bool shown)
{
    if (!shown) {
        ClipCursorToClient();
        // A change of 0 just reads the count. The pointer is hidden below zero, so each loop steps
        // until the sign is right, however many shows or hides came before.
        while (plat::ChangeCursorDisplayCount(0) >= 0)
            plat::ChangeCursorDisplayCount(-1);
        return;
    }
    // Reads the cvar and not g_fullscreenFlag, because ApplyDisplayMode calls this before it
    // updates the flag. In full screen even a shown pointer stays confined.
    if (cvars::r_fullscreen.GetBool()) {
        ClipCursorToClient();
    } else {
        plat::ConfineCursor(Native(), false);
        wrapX = wrapY = 0;
    }
    while (plat::ChangeCursorDisplayCount(0) < 0)
        plat::ChangeCursorDisplayCount(1);
}

void MainWindow::ApplyDisplayMode(int w, int h)
{
    // Stored before the window changes, so that the resize event this causes matches them and is
    // not sent out as a new size.
    width = w;
    height = h;
    plat::Window* window = Native();
    if (window) {
        window->Hide();
        if (!cvars::r_fullscreen.GetBool()) {
            window->SetFullscreen(false);
            window->SetClientSize(w, h);
            // Centres the window: 1280 x 720 on a 1920 x 1080 desktop goes to (320, 180).
            plat::PlaceWindow(window, desktopWidth / 2 - w / 2, desktopHeight / 2 - h / 2, false, true);
        } else {
            window->SetClientSize(w, h);
            plat::PlaceWindow(window, 0, 0, true, false);
            window->SetFullscreen(true);
        }
    }
    SetCursorMode(cursorShown);
    if (window)
        window->Show();
    g_fullscreenFlag = cvars::r_fullscreen.GetBool();
    if (g_fullscreenFlag)
        DisableAccessibilityKeys();
    else
        RestoreAccessibilityKeys();
}

bool IsResolutionSupported(int width, int height, int desktopWidth, int desktopHeight)
{
    // Allows up to a quarter more than the desktop, so 1920 x 1080 permits 2400 x 1350. As
    // unsigned numbers negative sizes become huge and are refused.
    return uint32_t(width) <= uint32_t(desktopWidth * 5 / 4) && uint32_t(height) <= uint32_t(desktopHeight * 5 / 4);
}

bool SetResolution(Application& app, int width, int height, bool fullscreen)
{
    MainWindow& window = app.mainWindow;
    if (!IsResolutionSupported(width, height, window.desktopWidth, window.desktopHeight)) {
        VK2_ERROR("Unsupported resolution %dx%d", width, height);
        return false;
    }
    bool ok = SwitchVideoMode(app, width, height, fullscreen);
    // Uses the cvars and not the arguments, and runs after a failed switch too, so the window
    // follows the mode the cvars hold by then.
    window.ApplyDisplayMode(cvars::r_width.GetInt(), cvars::r_height.GetInt());
    plat::FocusWindow(window.Native());
    return ok;
}

bool SwitchVideoMode(Application& app, int width, int height, bool fullscreen)
{
    SendBus(kMsgRenderSync);
    // The old mode is read before the switch, because the fallback below needs it.
    int oldWidth = cvars::r_width.GetInt();
    int oldHeight = cvars::r_height.GetInt();
    bool oldFullscreen = cvars::r_fullscreen.GetBool();
    bool ok = rend::SetVideoMode(unsigned(width), unsigned(height), fullscreen);
    if (!ok) {
        VK2_ERROR("Switch fail");
        // Tries the old mode first and then its size in a window. The result stays false even if
        // one of these works, since the requested mode was not set.
        if (!rend::SetVideoMode(unsigned(oldWidth), unsigned(oldHeight), oldFullscreen))
            rend::SetVideoMode(unsigned(oldWidth), unsigned(oldHeight), false);
    }
    // In full screen the picture fills the desktop's shape: 1024 x 768 on a 1920 x 1080 desktop
    // still gets an aspect of about 1.78. A window uses its own size.
    if (cvars::r_fullscreen.GetBool())
        app.game.viewAspect = cvars::cl_desktopWidth.GetFloat() / cvars::cl_desktopHeight.GetFloat();
    else
        app.game.viewAspect = cvars::r_width.GetFloat() / cvars::r_height.GetFloat();
    // Runs after a failed switch as well, to match whatever size is now in the cvars.
    if (Console* console = GetConsole())
        console->Resize(cvars::r_width.GetInt(), cvars::r_height.GetInt());
    return ok;
}

}  // namespace vk2
