#pragma once
// The main window: turns window events into the engine's 12-byte events and
// queues them (at most 256) for the main loop, a frame's batch ending at a
// press that starts a bound command; keeps a virtual mouse cursor that runs
// on past the window's borders, pauses the loop while the window is
// minimised, and applies display modes (full screen or a centred window).
// SetResolution and SwitchVideoMode change it for the rest of the program.
#include <cstdint>

#include "core/kernel/main_loop.h"
#include "core/kernel/message_bus.h"
#include "platform/window/window_base.h"

namespace vk2 {

struct Application;

// Messages of the window.
enum : int32_t {
    kMsgWindowSize = 108,  // {client width, client height}
};

class MainWindow : public plat::WindowBase, public EventSource, public BusListener {
public:
    static constexpr int kMaxEvents = 256;
    // Windowed style: caption, system menu, sizing border, minimise and
    // maximise boxes.
    static constexpr uint32_t kWindowedStyle = 0x00CF0000u;

    MainWindow();
    ~MainWindow() override;

    // Reads the desktop size, creates the window (10 x 10) and puts the
    // window on the bus; false when the window or the bus slot cannot be had.
    bool Create();
    int Destroy() override;
    int WndProc(const plat::WindowEvent& event) override;
    int PumpEvents(const BusMessage** events) override;
    void OnMessage(const BusMessage& message) override;

    void ApplyDisplayMode(int width, int height);
    void ClipCursorToClient();
    void ReleaseCursorClip();
    void SetCursorMode(bool shown);
    // Appends an event unless 256 are queued (then it is dropped).
    // One bus message 115 {code point, 0} per typed character.
    void QueueTypedText(const char* text);
    void QueueEvent(int32_t id, int32_t a, int32_t b);

    int32_t cursorX = 0, cursorY = 0;
    // Whether the window has reported where the pointer is (a motion or a
    // button); until then cursorX and cursorY are no position.
    bool cursorKnown = false;
    int32_t width = 10, height = 10;
    int32_t desktopWidth = 0, desktopHeight = 0;
    bool captured = false;
    int32_t wrapX = 0, wrapY = 0;
    uint32_t style = kWindowedStyle;
    int listenerIndex = -1;
    bool running = true;
    bool cursorShown = true;
    int32_t eventCount = 0;
    BusMessage events[kMaxEvents] = {};

private:
    // How many of the queued events the next pump hands out: all, or up to
    // and with the first press that starts a bound command.
    int BatchLength() const;
    void OnMotion(int x, int y);
    // Whether a left button at (x, y) finds the shown pointer elsewhere
    // than the last motion left it.
    bool PressMovedPointer(int button, int x, int y) const;
    // The window pixel the last motion reported (before any wrap).
    int32_t motionX = -1, motionY = -1;
    BusMessage pumped_[kMaxEvents] = {};
};

// The running main window (null before Create / after Destroy).
MainWindow* GetMainWindow();
// The active and full-screen flags the window keeps for the process.
bool IsMainWindowActive();
bool IsMainWindowFullscreen();

// True when the game keeps running while the window is inactive.
bool ShouldUpdateWhenInactive();

// Refuses a mode wider or taller than 5/4 of the desktop ("Unsupported
// resolution %dx%d"), else switches the mode and places the window.
bool SetResolution(Application& app, int width, int height, bool fullscreen);
// Switches the device's mode, falling back to the previous mode and then to
// the previous size windowed ("Switch fail"); false after any failure of
// the first attempt. Sets the view aspect.
bool SwitchVideoMode(Application& app, int width, int height, bool fullscreen);
// The desktop size check of SetResolution.
bool IsResolutionSupported(int width, int height, int desktopWidth, int desktopHeight);

// The window title: the product name and the build text.
const char* MainWindowTitle();

}  // namespace vk2
