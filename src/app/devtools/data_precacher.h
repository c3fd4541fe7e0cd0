#pragma once
// The data precacher: textures and models that "scripts/DataPrecache.lua"
// names at start-up, each held by one reference until shutdown so that
// later loads of the same names find them resident. Two natives fill the
// lists; requests past 129 entries in a list are ignored. Main thread.
#include <cstdint>

#include "core/text/fixed_string.h"

namespace vk2 {

namespace rend {
struct Texture;
class RenderModel;
}  // namespace rend

struct NativeArgs;

class DataPrecacher {
public:
    static constexpr int kCapacity = 129;

    // How the lists load (the render system's loaders unless replaced).
    struct Loaders {
        // A texture holding no reference yet, or null.
        rend::Texture* (*loadTexture)(const char* name, uint32_t flags);
        void (*addTextureRef)(rend::Texture* texture);
        void (*releaseTexture)(rend::Texture* texture);
        // A model holding one reference for the caller, or null.
        rend::RenderModel* (*loadModel)(const char* name);
        void (*releaseModel)(rend::RenderModel* model);
    };
    static Loaders RenderLoaders();

    static DataPrecacher& Get();

    // Registers the natives and runs "scripts/DataPrecache.lua".
    void Init();
    void ReleaseAll();

    // A name without its last extension (never a directory part), in the
    // normal key form.
    static PathString PrepareName(const char* name);
    void RequestTexture(const char* name);
    void RequestModel(const char* name);

    void SetLoaders(const Loaders& loaders) { loaders_ = loaders; }
    int TextureCount() const { return textureCount_; }
    int ModelCount() const { return modelCount_; }
    rend::Texture* TextureAt(int i) const { return textures_[i].texture; }
    const char* TextureNameAt(int i) const { return textures_[i].name.CStr(); }

    static int NativeTexture(NativeArgs* args);
    static int NativeModel(NativeArgs* args);

private:
    struct TextureEntry {
        PathString name;
        rend::Texture* texture = nullptr;
    };
    struct ModelEntry {
        PathString name;
        rend::RenderModel* model = nullptr;
    };
    Loaders loaders_ = RenderLoaders();
    TextureEntry textures_[kCapacity];
    int textureCount_ = 0;
    ModelEntry models_[kCapacity];
    int modelCount_ = 0;
};

}  // namespace vk2
