#pragma once
// A top-level window of the platform layer (SDL). The GPU device draws into
// it; under SDL's offscreen video driver it has no screen and its surface is
// an off-screen buffer, which is how tests and CI render.
#include <cstdint>
#include <memory>

struct SDL_Window;

namespace vk2::plat {

struct WindowDesc {
    const char* title = "";
    int width = 1024;
    int height = 768;
    bool fullscreen = false;
    bool hidden = false;
    bool resizable = false;
    bool openGl = true;  // a window the GL device can draw into
};

class Window {
public:
    // Null (and the reason in WindowError) when the video subsystem or the
    // window cannot be created.
    static std::unique_ptr<Window> Create(const WindowDesc& desc);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    void GetClientSize(int* width, int* height) const;
    void SetClientSize(int width, int height);
    // false when the switch is refused.
    bool SetFullscreen(bool fullscreen);
    bool IsFullscreen() const;
    void Show();
    void Hide();
    void SetTitle(const char* title);
    // Client-area point to desktop coordinates.
    void ClientToScreen(int* x, int* y) const;
    uint32_t Id() const;

    SDL_Window* Sdl() const { return m_window; }

private:
    explicit Window(SDL_Window* window) : m_window(window) {}
    SDL_Window* m_window;
};

// Text of the last failure of Window::Create.
const char* WindowError();
// True when windows appear on a screen (a video driver other than SDL's
// offscreen or dummy drivers is in use or would be chosen).
bool IsDisplayAvailable();
// Sets the OpenGL attributes (3.3 core, depth 24, stencil 8, double buffer)
// that GL windows and contexts are created with.
void SetGlWindowAttributes();

}  // namespace vk2::plat
