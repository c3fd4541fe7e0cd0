#pragma once
// The decal descriptions of "GameData\decals.dat": textures, uv rectangle,
// blend, material, default size and violence, looked up by name (byte
// order, case-sensitive), grouped by equal textures, blend and material.
#include <cstdint>
#include <vector>

#include "world/decals/decal_types.h"

namespace vk2 {
class Lexan;
}

namespace vk2::rend {

constexpr int kDecalNameChars = 31;
constexpr uint32_t kMaxDecalDescriptions = 65535;

class DecalDescriptions {
public:
    DecalDescriptions() = default;
    DecalDescriptions(const DecalDescriptions&) = delete;
    DecalDescriptions& operator=(const DecalDescriptions&) = delete;
    ~DecalDescriptions() { Clear(); }

    // A missing file loads nothing, silently. loadTextureData loads each
    // texture (with the default texture as fallback); without a device the
    // handles keep their maps unloaded.
    void LoadFile(const char* path, bool loadTextureData);
    void LoadText(const char* name, const char* text, bool loadTextureData);
    const DecalDescription* Find(const char* name) const;
    // Drops one reference of every texture handle and forgets everything.
    void Clear();

    uint32_t Count() const { return uint32_t(m_descriptions.size()); }
    const DecalDescription& At(uint32_t i) const { return *m_descriptions[i]; }

private:
    struct NameEntry {
        char name[32];
        DecalDescription* description;
    };
    void Read(Lexan& lexer, bool loadTextureData);
    void Finish();
    // Descriptions never move once made: callers hold their pointers.
    std::vector<DecalDescription*> m_descriptions;
    std::vector<NameEntry> m_names;
};

}  // namespace vk2::rend
