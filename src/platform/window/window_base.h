#pragma once
// The base of the program's top-level window: creates and destroys a
// platform window and routes every window event of the process to one
// current window object. The process has one such object at a time;
// creating a second one redirects every later event (those of the first
// window too) to the second. Events arrive already translated from SDL into
// the engine's terms (virtual keys, button numbers, client coordinates).
// Main thread only.
#include <cstdint>
#include <memory>

#include "platform/window/window.h"

namespace vk2::plat {

enum class WindowEventKind : uint32_t {
    Close,        // the user asked to close the window (or the process to quit)
    KeyDown,      // key = virtual key (0 when the key has none)
    KeyUp,
    ButtonDown,   // button 0 left, 1 right, 2 middle, 3 and 4 the extra buttons; x, y
    ButtonUp,
    Wheel,        // wheel = notches (signed); x, y the cursor's client position
    Motion,       // x, y client position
    Minimised,
    Restored,
    Maximised,    // width, height of the client area
    Resized,      // width, height of the client area (a size change ended)
    Activated,    // keyboard focus gained
    Deactivated,  // keyboard focus lost
    Destroyed,    // the window is being destroyed
    TextInput,    // text = typed characters, UTF-8, zero-ended
};

struct WindowEvent {
    WindowEventKind kind = WindowEventKind::Close;
    int32_t key = 0;
    int32_t button = 0;
    int32_t x = 0, y = 0;
    int32_t wheel = 0;
    int32_t width = 0, height = 0;
    uint32_t windowId = 0;
    char text[32] = {};
};

class WindowBase {
public:
    WindowBase() = default;
    virtual ~WindowBase();
    WindowBase(const WindowBase&) = delete;
    WindowBase& operator=(const WindowBase&) = delete;

    // Makes this object the current one (before the window exists), then
    // creates a hidden, resizable GL window of that client size. False for a
    // null title or when the window cannot be made (WindowError() tells why).
    bool Create(const char* title, int width, int height);
    // Destroys a live window (the object gets a Destroyed event first) and
    // returns 1; 0 when there is no window.
    virtual int Destroy();
    // The base handles Destroyed by asking the process to quit (an SDL quit
    // event). Returns 0.
    virtual int WndProc(const WindowEvent& event);

    Window* Native() const { return m_window.get(); }
    bool IsLive() const { return m_window != nullptr; }

    // The object receiving events, or null.
    static WindowBase* Current();

private:
    std::unique_ptr<Window> m_window;
};

// Hands every pending event to the current window object without waiting.
// False once a quit event was among them.
bool DispatchWindowEvents();
// Waits up to timeoutMs (negative: without limit) for one event and hands
// it on; false on a quit event or when the wait failed.
bool WaitAndDispatchWindowEvent(int timeoutMs);
// Translates one SDL event; false for an event the window layer ignores.
// (The argument is an SDL_Event.)
bool TranslateSdlEvent(const void* sdlEvent, WindowEvent* out);
// Puts a quit request in the event queue.
void PushQuitEvent();
// Synthesised input, queued as the user's would be: a close request of the
// window, and a key going down or up (by virtual key, on its US position).
void PushCloseRequest(Window* window);
void PushKeyEvent(Window* window, int virtualKey, bool down);
// Typed text (UTF-8) as the text input would bring it, in events of whole
// characters.
void PushTextInput(Window* window, const char* utf8);

// The desktop's size (the primary display's current mode); 0 x 0 when the
// video subsystem cannot tell.
void GetDesktopSize(int* width, int* height);
// Mouse capture while a button is held: events keep coming from outside
// the window.
void SetMouseCapture(bool captured);
// Moves the system cursor to a client position of the window.
void WarpCursor(Window* window, int x, int y);
// Keeps the cursor inside the window's client area (or lets it go).
void ConfineCursor(Window* window, bool confined);
// The system cursor's display count, as a show/hide counter: shown while it
// is not negative. Returns the new count.
int ChangeCursorDisplayCount(int delta);
// Raises the window and gives it the keyboard focus.
void FocusWindow(Window* window);
// Window placement: position of the top-left corner on the desktop, the
// always-on-top flag, and the border (a plain pop-up without one).
void PlaceWindow(Window* window, int x, int y, bool topmost, bool bordered);
void GetWindowPosition(Window* window, int* x, int* y);

// Keeps every shared library loaded now (the GL driver among them) loaded
// until the process ends: job threads that drew with the driver run its
// thread-exit handlers when they end, which may be after the window and
// the device are gone. Call once the device exists.
void PinLoadedLibraries();

}  // namespace vk2::plat
