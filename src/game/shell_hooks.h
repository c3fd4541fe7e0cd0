#pragma once
// Where the start-up, the frame and the loading screens meet subsystems
// that join the program later: each owner fills its entries when it lands;
// while an entry is empty its step is skipped. The entries that can fail
// the start report false, which stops it with the step's fatal text.
#include <cstdint>

namespace vk2::rend {
struct MaterialInstance;
struct Texture;
}  // namespace vk2::rend

namespace vk2 {

struct ShellHookTable {
    // Render materials: "Can't initialize render materials." on false.
    bool (*initMaterials)() = nullptr;
    // Texture loading: a referenced handle of the named texture (the
    // loader's fallback when the file is missing); null when textures
    // cannot be loaded at all. Released with ReleaseTexture.
    rend::Texture* (*loadTexture)(const char* name) = nullptr;
    // The loading icon's material: an instance of the pattern "misc\ui"
    // with the texture bound and the screen scale (2 / r_width,
    // 2 / r_height, 0, 0) set, holding one reference; null on failure.
    rend::MaterialInstance* (*createUiMaterial)(rend::Texture* texture) = nullptr;
    void (*releaseMaterial)(rend::MaterialInstance* instance) = nullptr;
    // Locale and fonts: "Cant initialize fonts" on false.
    bool (*initFonts)() = nullptr;
    void (*shutdownFonts)() = nullptr;
    // The render time the materials follow: set once a frame from the game
    // clock before anything is drawn.
    void (*setRenderTime)(float seconds) = nullptr;
    // The render queue of the frame: reset and stamp, record the scene,
    // execute all passes.
    void (*resetRenderQueue)(float gameTime) = nullptr;
    void (*executeRenderQueue)() = nullptr;
    // The scene colour target drawn to the screen when post effects are off.
    void (*drawSceneColourTarget)(int width, int height) = nullptr;
    // Texture export for screenshots: a dynamic texture of that size and
    // format, the back-buffer copy into it, the export (format code 2 TGA)
    // and its release.
    rend::Texture* (*createDynamicTexture)(const char* name, int width, int height, int format) = nullptr;
    bool (*copyBackBufferRect)(rend::Texture* texture, int left, int top) = nullptr;
    bool (*exportTexture)(rend::Texture* texture, const char* path, int formatCode) = nullptr;
    void (*releaseDynamicTexture)(rend::Texture* texture) = nullptr;
};

ShellHookTable& ShellHooks();

// Observers for tests and tools: each start-up step's name as it runs, and
// every presented frame (the kind: "black", "loading", "frame").
struct ShellObservers {
    void (*startupStep)(const char* name) = nullptr;
    void (*framePresented)(const char* kind) = nullptr;
};
ShellObservers& GetShellObservers();
void NoteStartupStep(const char* name);
void NoteFramePresented(const char* kind);

}  // namespace vk2
