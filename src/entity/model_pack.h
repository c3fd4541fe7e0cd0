#pragma once
// A model pack: an XML file listing models, textures and at most one sound
// bank that are loaded together and held until the pack is unloaded, so that
// a level or a menu does not stall the first time it shows them.
#include <cstdint>

#include "core/text/fixed_string.h"

namespace vk2::rend {
class RenderModel;
struct Texture;
}  // namespace vk2::rend

namespace vk2::ai {

class ModelPack {
public:
    static constexpr int kMaxModels = 256;
    static constexpr int kMaxTextures = 256;

    ModelPack() = default;
    ~ModelPack() = default;
    ModelPack(const ModelPack&) = delete;
    ModelPack& operator=(const ModelPack&) = delete;

    // Reads the pack file and loads what it lists. False only when the file
    // cannot be read or has no "model_pack" element; missing models and a
    // failing bank are logged and skipped.
    bool Load(const char* path);
    // Drops every reference the pack holds and frees its bank.
    void Unload();

    int32_t modelCount = 0;
    rend::RenderModel* models[kMaxModels] = {};
    int32_t textureCount = 0;
    rend::Texture* textures[kMaxTextures] = {};
    FixedString<251> bankName;
    FixedString<251> path;

private:
    void LoadModel(const char* file);
    void LoadTexture(const char* file);
    void LoadBank(const char* bank, const char* file);
};

}  // namespace vk2::ai
