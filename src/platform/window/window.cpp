/*
 * Opens SDL windows and ties the life of SDL's video subsystem to them. Window::Create starts
 * video, sets the GL attributes if asked, then makes and wraps the SDL window; the destructor
 * releases both in reverse. Failures leave their text in one string shared by all windows. The
 * other Window methods act directly on the wrapped handle, which Create has checked for null.
 */
#include "platform/window/window.h"

#include <SDL2/SDL.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace vk2::plat {

namespace {
std::string g_windowError;

// Each window holds one reference to SDL's video subsystem.
bool StartVideo() {
    // SDL counts these calls, so closing one of two windows leaves video running for the other.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        g_windowError = SDL_GetError();
        return false;
    }
    return true;
}
}  // namespace

const char* WindowError() { return g_windowError.c_str(); }

void SetGlWindowAttributes() {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    // The device renders into its own targets; the window only receives the
    // finished frame.
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
}

bool IsDisplayAvailable() {
    const char* forced = SDL_getenv("SDL_VIDEODRIVER");
    if (forced && (std::strcmp(forced, "offscreen") == 0 || std::strcmp(forced, "dummy") == 0)) return false;
    // Once video runs, the driver in use decides, since SDL may have fallen back to an off-screen
    // one although a display variable is set.
    if (SDL_WasInit(SDL_INIT_VIDEO)) {
        const char* d = SDL_GetCurrentVideoDriver();
        return d && std::strcmp(d, "offscreen") != 0 && std::strcmp(d, "dummy") != 0;
    }
    return SDL_getenv("DISPLAY") != nullptr || SDL_getenv("WAYLAND_DISPLAY") != nullptr;
}

std::unique_ptr<Window> Window::Create(const WindowDesc& desc) {
    if (!StartVideo()) return nullptr;
    uint32_t flags = 0;
    if (desc.openGl) {
        // SDL reads these attributes while creating the window, so they have to be set first.
        SetGlWindowAttributes();
        flags |= SDL_WINDOW_OPENGL;
    }
    if (desc.hidden) flags |= SDL_WINDOW_HIDDEN;
    if (desc.resizable) flags |= SDL_WINDOW_RESIZABLE;
    if (desc.fullscreen) flags |= SDL_WINDOW_FULLSCREEN;
    SDL_Window* w = SDL_CreateWindow(desc.title ? desc.title : "", SDL_WINDOWPOS_CENTERED,
                                     SDL_WINDOWPOS_CENTERED, desc.width, desc.height, flags);
    if (!w) {
        // Copied before the next SDL call, which may replace the error text. No Window exists to
        // give the video reference back, so that happens here too.
        g_windowError = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }
    return std::unique_ptr<Window>(new Window(w));
}

Window::~Window() {
    // The window goes first, because ending video would destroy it and leave a dead handle.
    SDL_DestroyWindow(m_window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void Window::GetClientSize(int* width, int* height) const {
    int w = 0, h = 0;
    SDL_GetWindowSize(m_window, &w, &h);
    if (width) *width = w;
    if (height) *height = h;
}

void Window::SetClientSize(int width, int height) { SDL_SetWindowSize(m_window, width, height); }

bool Window::SetFullscreen(bool fullscreen) {
    return SDL_SetWindowFullscreen(m_window, fullscreen ? SDL_WINDOW_FULLSCREEN : 0) == 0;
}

bool Window::IsFullscreen() const { return (SDL_GetWindowFlags(m_window) & SDL_WINDOW_FULLSCREEN) != 0; }

void Window::Show() { SDL_ShowWindow(m_window); }
void Window::Hide() { SDL_HideWindow(m_window); }
void Window::SetTitle(const char* title) { SDL_SetWindowTitle(m_window, title ? title : ""); }

// Adds to the values in place: (10, 20) with the window at (100, 50) becomes (110, 70).
void Window::ClientToScreen(int* x, int* y) const {
    int wx = 0, wy = 0;
    SDL_GetWindowPosition(m_window, &wx, &wy);
    if (x) *x += wx;
    if (y) *y += wy;
}

uint32_t Window::Id() const { return SDL_GetWindowID(m_window); }

}  // namespace vk2::plat
