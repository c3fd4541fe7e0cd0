/*
 * Carries SDL events to one current window object and feeds synthetic ones into the same queue.
 * The dispatch functions take events from SDL, TranslateSdlEvent turns each into a WindowEvent,
 * and Deliver passes it to WndProc of the object that called Create last. A quit event also ends
 * the dispatch result with false, while a window's close request only reaches WndProc. The cursor,
 * placement and desktop helpers go straight to SDL and do nothing, or report zeros, without a
 * window or a video subsystem.
 */
#include "platform/window/window_base.h"

#include <SDL2/SDL.h>
#include <dlfcn.h>
#include <link.h>

#include <cstring>

#include "platform/input/virtual_keys.h"

namespace vk2::plat {

namespace {

// Not owned. Set by WindowBase::Create and cleared by the destructor of the object it names.
WindowBase* g_current = nullptr;
// Starts at 0, which counts as shown; ChangeCursorDisplayCount is the only writer.
int g_cursorCount = 0;

int ButtonNumber(uint8_t sdlButton)
{
    switch (sdlButton) {
        case SDL_BUTTON_LEFT: return 0;
        case SDL_BUTTON_RIGHT: return 1;
        case SDL_BUTTON_MIDDLE: return 2;
        case SDL_BUTTON_X1: return 3;
        case SDL_BUTTON_X2: return 4;
        default: return -1;
    }
}

// Hands one SDL event to the current object; false for a quit event.
bool Deliver(const SDL_Event& e)
{
    // A quit event is translated to Close with window id 0, so the object hears of it before the
    // caller gets false. Events that arrive with no current object are dropped.
    WindowEvent event;
    bool quit = e.type == SDL_QUIT;
    if (TranslateSdlEvent(&e, &event) && g_current)
        g_current->WndProc(event);
    return !quit;
}

// True when the video driver in use shows windows on a screen, or when an
// off-screen driver was asked for by name.
bool ScreenOrRequestedDriver()
{
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || (std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0))
        return true;
    const char* requested = SDL_getenv("SDL_VIDEODRIVER");
    // A substring search, because SDL_VIDEODRIVER may hold a list: "x11,offscreen" counts as
    // asking for offscreen.
    return requested && std::strstr(requested, driver) != nullptr;
}

}  // namespace

WindowBase::~WindowBase()
{
    // No Destroyed event is sent from here, unlike in Destroy. The pointer is cleared only if it
    // still names this object, so a newer object that took over keeps receiving events.
    m_window.reset();
    if (g_current == this)
        g_current = nullptr;
}

WindowBase* WindowBase::Current()
{
    return g_current;
}

bool WindowBase::Create(const char* title, int width, int height)
{
    if (!title)
        return false;
    // Set before the window is made, so events caused by its creation already have a receiver. It
    // stays set if creation then fails; only a null title leaves the previous object in place.
    g_current = this;
    WindowDesc desc;
    desc.title = title;
    desc.width = width;
    desc.height = height;
    desc.hidden = true;
    desc.resizable = true;
    // The new window is made before the assignment destroys an old one, so on a repeated call
    // SDL's video subsystem is not shut down in between.
    m_window = Window::Create(desc);
    if (m_window && !ScreenOrRequestedDriver()) {
        // SDL falls back to its off-screen driver when no display answers;
        // the program's window needs a screen unless that driver was asked for.
        m_window.reset();
        return false;
    }
    return m_window != nullptr;
}

int WindowBase::Destroy()
{
    if (!m_window)
        return 0;
    // The event goes out while the window is still alive, so the handler can still use Native().
    // It goes to the current object, which need not be this one.
    WindowEvent event;
    event.kind = WindowEventKind::Destroyed;
    event.windowId = m_window->Id();
    if (g_current)
        g_current->WndProc(event);
    m_window.reset();
    return 1;
}

int WindowBase::WndProc(const WindowEvent& event)
{
    // An override that does not pass Destroyed on to this base method also suppresses the quit
    // request.
    if (event.kind == WindowEventKind::Destroyed)
        PushQuitEvent();
    return 0;
}

bool TranslateSdlEvent(const void* sdlEvent, WindowEvent* out)
{
    const SDL_Event& e = *static_cast<const SDL_Event*>(sdlEvent);
    // Filled locally and copied out only at the end, so the caller's event is untouched when the
    // result is false.
    WindowEvent ev;
    switch (e.type) {
        case SDL_QUIT:
            ev.kind = WindowEventKind::Close;
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            ev.kind = e.type == SDL_KEYDOWN ? WindowEventKind::KeyDown : WindowEventKind::KeyUp;
            ev.key = SdlKeyToVirtualKey(int(e.key.keysym.scancode), int(e.key.keysym.sym));
            ev.windowId = e.key.windowID;
            break;
        case SDL_TEXTINPUT:
            ev.kind = WindowEventKind::TextInput;
            std::memcpy(ev.text, e.text.text, sizeof ev.text);
            // Guarantees a terminator even if the source bytes fill the whole array.
            ev.text[sizeof ev.text - 1] = 0;
            ev.windowId = e.text.windowID;
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            ev.button = ButtonNumber(e.button.button);
            // Buttons beyond the five known ones are ignored instead of being passed on as -1.
            if (ev.button < 0)
                return false;
            ev.kind = e.type == SDL_MOUSEBUTTONDOWN ? WindowEventKind::ButtonDown : WindowEventKind::ButtonUp;
            ev.x = e.button.x;
            ev.y = e.button.y;
            ev.windowId = e.button.windowID;
            break;
        case SDL_MOUSEWHEEL: {
            ev.kind = WindowEventKind::Wheel;
            // SDL reports reversed ("natural") scrolling with a flipped direction; negating it
            // gives the same sign for the same wheel movement, so a flipped -1 becomes 1.
            ev.wheel = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
            // The position is asked for now, not taken from the event, so it is where the cursor
            // was at SDL's last update.
            int x = 0, y = 0;
            SDL_GetMouseState(&x, &y);
            ev.x = x;
            ev.y = y;
            ev.windowId = e.wheel.windowID;
            break;
        }
        case SDL_MOUSEMOTION:
            ev.kind = WindowEventKind::Motion;
            ev.x = e.motion.x;
            ev.y = e.motion.y;
            ev.windowId = e.motion.windowID;
            break;
        case SDL_WINDOWEVENT:
            ev.windowId = e.window.windowID;
            switch (e.window.event) {
                case SDL_WINDOWEVENT_CLOSE: ev.kind = WindowEventKind::Close; break;
                case SDL_WINDOWEVENT_MINIMIZED: ev.kind = WindowEventKind::Minimised; break;
                case SDL_WINDOWEVENT_RESTORED: ev.kind = WindowEventKind::Restored; break;
                case SDL_WINDOWEVENT_FOCUS_GAINED: ev.kind = WindowEventKind::Activated; break;
                case SDL_WINDOWEVENT_FOCUS_LOST: ev.kind = WindowEventKind::Deactivated; break;
                case SDL_WINDOWEVENT_MAXIMIZED:
                case SDL_WINDOWEVENT_SIZE_CHANGED: {
                    ev.kind = e.window.event == SDL_WINDOWEVENT_MAXIMIZED ? WindowEventKind::Maximised
                                                                          : WindowEventKind::Resized;
                    // The size is also read now: several queued size events may all report the
                    // latest size. It stays 0 x 0 if the window is already gone.
                    SDL_Window* w = SDL_GetWindowFromID(e.window.windowID);
                    if (w)
                        SDL_GetWindowSize(w, &ev.width, &ev.height);
                    break;
                }
                default: return false;
            }
            break;
        default: return false;
    }
    *out = ev;
    return true;
}

bool DispatchWindowEvents()
{
    if (!SDL_WasInit(SDL_INIT_VIDEO))
        return true;
    bool running = true;
    SDL_Event e;
    // Deliver stands first in the condition so that events queued behind a quit event are still
    // handed on; with the operands swapped they would be taken from the queue and lost.
    while (SDL_PollEvent(&e))
        running = Deliver(e) && running;
    return running;
}

bool WaitAndDispatchWindowEvent(int timeoutMs)
{
    if (!SDL_WasInit(SDL_INIT_VIDEO))
        return false;
    SDL_Event e;
    // SDL_WaitEventTimeout returns 0 both for a timeout and for an error, so with a limit either
    // one counts as "keep running". Without a limit, 0 can only be an error.
    int got = timeoutMs < 0 ? SDL_WaitEvent(&e) : SDL_WaitEventTimeout(&e, timeoutMs);
    if (!got)
        return timeoutMs >= 0;  // a timeout is not a failure
    return Deliver(e);
}

void PushQuitEvent()
{
    if (!SDL_WasInit(SDL_INIT_EVENTS | SDL_INIT_VIDEO))
        return;
    SDL_Event e = {};
    e.type = SDL_QUIT;
    SDL_PushEvent(&e);
}

void PushCloseRequest(Window* window)
{
    if (!window)
        return;
    SDL_Event e = {};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_CLOSE;
    e.window.windowID = window->Id();
    SDL_PushEvent(&e);
}

void PushKeyEvent(Window* window, int virtualKey, bool down)
{
    if (!window)
        return;
    SDL_Event e = {};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.windowID = window->Id();
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = SDL_Scancode(VirtualKeyToSdlScancode(virtualKey));
    // The key symbol follows the active keyboard layout, while the scancode fixes the physical
    // position; translation is given both, as for a real key.
    e.key.keysym.sym = SDL_GetKeyFromScancode(e.key.keysym.scancode);
    SDL_PushEvent(&e);
}

void PushTextInput(Window* window, const char* utf8)
{
    if (!window || !utf8)
        return;
    SDL_Event e = {};
    e.type = SDL_TEXTINPUT;
    e.text.windowID = window->Id();
    // One byte is kept for the terminator. With SDL's 32-byte field 31 remain, so twenty 2-byte
    // characters go out as 15 (30 bytes) and then 5 (10 bytes), because a sixteenth would need 32.
    const size_t room = sizeof e.text.text - 1;
    size_t used = 0;
    for (const char* p = utf8; *p;) {
        // One whole character: a lead byte and its continuation bytes.
        size_t length = 1;
        while (p[length] && (static_cast<unsigned char>(p[length]) & 0xC0) == 0x80)
            ++length;
        if (used + length > room) {
            e.text.text[used] = 0;
            SDL_PushEvent(&e);
            used = 0;
        }
        // A sequence too long for an empty event, possible only in malformed UTF-8, is skipped
        // whole.
        if (length <= room) {
            std::memcpy(e.text.text + used, p, length);
            used += length;
        }
        p += length;
    }
    if (used) {
        e.text.text[used] = 0;
        SDL_PushEvent(&e);
    }
}

void GetDesktopSize(int* width, int* height)
{
    SDL_DisplayMode mode = {};
    bool ok = SDL_WasInit(SDL_INIT_VIDEO) && SDL_GetDesktopDisplayMode(0, &mode) == 0;
    if (width)
        *width = ok ? mode.w : 0;
    if (height)
        *height = ok ? mode.h : 0;
}

void SetMouseCapture(bool captured)
{
    if (SDL_WasInit(SDL_INIT_VIDEO))
        SDL_CaptureMouse(captured ? SDL_TRUE : SDL_FALSE);
}

void WarpCursor(Window* window, int x, int y)
{
    if (window)
        SDL_WarpMouseInWindow(window->Sdl(), x, y);
}

void ConfineCursor(Window* window, bool confined)
{
    if (window)
        SDL_SetWindowMouseGrab(window->Sdl(), confined ? SDL_TRUE : SDL_FALSE);
}

int ChangeCursorDisplayCount(int delta)
{
    bool wasShown = g_cursorCount >= 0;
    g_cursorCount += delta;
    bool shown = g_cursorCount >= 0;
    // SDL is called only when the count crosses between -1 and 0. From 0, two hides give -1
    // (hidden) and -2 (no call); two shows then give -1 (no call) and 0 (shown).
    if (shown != wasShown && SDL_WasInit(SDL_INIT_VIDEO))
        SDL_ShowCursor(shown ? SDL_ENABLE : SDL_DISABLE);
    return g_cursorCount;
}

void FocusWindow(Window* window)
{
    if (window)
        SDL_RaiseWindow(window->Sdl());
}

void PlaceWindow(Window* window, int x, int y, bool topmost, bool bordered)
{
    if (!window)
        return;
    SDL_SetWindowBordered(window->Sdl(), bordered ? SDL_TRUE : SDL_FALSE);
    SDL_SetWindowAlwaysOnTop(window->Sdl(), topmost ? SDL_TRUE : SDL_FALSE);
    SDL_SetWindowPosition(window->Sdl(), x, y);
}

void GetWindowPosition(Window* window, int* x, int* y)
{
    int wx = 0, wy = 0;
    if (window)
        SDL_GetWindowPosition(window->Sdl(), &wx, &wy);
    if (x)
        *x = wx;
    if (y)
        *y = wy;
}

void PinLoadedLibraries()
{
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void*) -> int {
            // The main program is listed with an empty name and needs no pinning. RTLD_NOLOAD
            // finds only libraries already loaded, RTLD_NODELETE marks them to stay, and the
            // handle is dropped on purpose.
            if (info->dlpi_name && info->dlpi_name[0])
                dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
            // Zero continues the walk; another value would stop it at this library.
            return 0;
        },
        nullptr);
}

}  // namespace vk2::plat
