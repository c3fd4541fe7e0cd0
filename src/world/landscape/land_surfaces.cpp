// The landscape's surfaces: the surface description text ("surface name {
// keys }" blocks) and the one default surface of a chunk that names none.
#include <cmath>
#include <cstring>

#include "core/kernel/logger.h"
#include "core/lexan/lexan.h"
#include "render/material/material_instance.h"
#include "world/landscape/land_materials.h"
#include "world/landscape/landscape.h"

namespace vk2::rend {

namespace {

// Taken off index / 255 in the surface constants, so the value sits just under the surface's byte
// value: surface 3 gives 0.01176 - 0.0001 = 0.01166.
constexpr float kDegreeFree = 0.0001f;

// Quoted strings are read through GetString and bare words are copied from the token's own bytes.
// Both stop at 255 characters before the cut to 27, so longer names that share their first 27
// characters become equal.
FixedString<27> Cut27(const LexanToken& t) {
    char buffer[256];
    const int n = t.Kind() == kTokenString ? t.GetString(buffer, 255) : int(std::min<uint32_t>(t.Length(), 255));
    if (t.Kind() != kTokenString) std::memcpy(buffer, t.begin, size_t(n));
    return FixedString<27>(buffer, buffer + std::min(n, 27));
}

PathString TokenPath(const LexanToken& t) {
    if (t.Kind() == kTokenString) {
        char buffer[PathString::kCapacity + 1];
        const int n = t.GetString(buffer, int(PathString::kCapacity));
        return PathString(buffer, buffer + n);
    }
    return PathString(t.begin, t.end);
}

// Three integers r g b, each cut to its low 8 bits.
uint32_t ReadColour(Lexan& lexer, uint32_t alpha) {
    // Alpha fills the top byte and the components land at shifts 16, 8 and 0: "255 128 0" with
    // alpha 0xFF000000 gives 0xFFFF8000. A component of 256 wraps to 0.
    uint32_t c = alpha;
    for (int k = 0; k < 3; ++k) {
        int v = 0;
        lexer.ReadInt(&v);
        c += (uint32_t(v) & 0xFFu) << (16 - 8 * k);
    }
    return c;
}

// Returns the fallback for a missing number as well as for an infinite or NaN one, so such values
// never reach the shader constants.
float ReadNumber(Lexan& lexer, float fallback) {
    float v = fallback;
    if (!lexer.ReadFloat(&v) || !std::isfinite(v)) return fallback;
    return v;
}

}  // namespace

bool Landscape::LoadSurfaceDescription(const char* fileName) {
    const char* name = fileName ? fileName : "";
    Lexan lexer;
    if (!lexer.OpenFile(name, kLexanPathMode)) {
        VK2_ERROR("Can't open surface description file '%s'", name);
        return false;
    }
    const bool ok = ParseSurfaces(lexer, name);
    lexer.Close();
    return ok;
}

bool Landscape::LoadSurfaceDescriptionText(const char* name, const char* text, uint32_t length) {
    Lexan lexer;
    if (!lexer.OpenMemory(length, name, text, kLexanPathMode)) {
        VK2_ERROR("Can't open surface description file '%s'", name);
        return false;
    }
    const bool ok = ParseSurfaces(lexer, name);
    lexer.Close();
    return ok;
}

// Fills the surface slots in text order; a surface's position is the id that sector layers refer
// to. Tokens between blocks other than "surface" are skipped. surfaceCount and the sector
// instances are updated only after the loop ends, because the old count is still needed to tell
// used slots from new ones.
bool Landscape::ParseSurfaces(Lexan& lexer, const char* name) {
    surfaceDescriptionName = name;
    uint32_t index = 0;
    LexanToken t;
    while (lexer.ReadToken(&t)) {
        if (!t.Equals("surface")) continue;
        // Tested before the slot is touched, since index also addresses the colour tables and the
        // bit mask.
        if (index == kMaxLandSurfaces) {
            VK2_ERROR("Too mutch surfaces in description file '%s'", name);
            return false;
        }
        LexanToken n;
        if (!lexer.ReadToken(&n)) break;
        LandscapeSurface& s = surfaces[index];
        s.name = Cut27(n);
        s.materialName.Clear();
        mudColors[index] = kDefaultMudColor;
        effectsColors[index] = kDefaultEffectsColor;
        // Clears the bit left by an earlier description; only an xz_uv_map key in this block sets
        // it again.
        xzUvMapMask &= ~(1u << index);
        // On a reload a slot below the old count keeps its material; a slot beyond it gets a new
        // one.
        if (index >= surfaceCount || !s.material) {
            ReleaseLandMaterial(s.material);
            s.material = MakeLandMaterial();
        }
        // sharedMaterial must already hold its textures here, which is why LoadImage sets it up
        // before reading the description.
        CopyLandTexture(s.material, sharedMaterial, land_param::Colormap());
        CopyLandTexture(s.material, sharedMaterial, land_param::Lightmap());
        if (!lexer.ReadToken(&t) || !t.IsChar('{')) {
            lexer.Error("Expected '{'");
            return false;
        }
        float tailing = 64.0f, parallaxScale = 0.025f, parallaxBias = 0.5f;
        bool bump = false, specular = false, parallax = false;
        s.hasSpecularPower = false;
        while (lexer.ReadToken(&t) && !t.IsChar('}')) {
            // True means that the key was followed by a token, not that the texture loaded. The
            // lighting variant below therefore follows what the text names.
            auto texture = [&](uint32_t param) {
                LexanToken f;
                if (!lexer.ReadToken(&f)) return false;
                SetLandTexture(s.material, param, TokenPath(f).CStr(), 2);
                return true;
            };
            if (t.Equals("material")) {
                if (lexer.ReadToken(&t)) s.materialName = Cut27(t);
            } else if (t.Equals("diffuse")) {
                texture(land_param::Diffuse());
            } else if (t.Equals("bump")) {
                bump = texture(land_param::Normal());
            } else if (t.Equals("gloss")) {
                specular = texture(land_param::Specular());
            } else if (t.Equals("prlx")) {
                parallax = texture(land_param::Parallax());
            } else if (t.Equals("tailing")) {
                tailing = ReadNumber(lexer, tailing);
            } else if (t.Equals("prlx_scale")) {
                parallaxScale = ReadNumber(lexer, parallaxScale);
            } else if (t.Equals("prlx_bias")) {
                parallaxBias = ReadNumber(lexer, parallaxBias);
            } else if (t.Equals("spec_power")) {
                const float p = ReadNumber(lexer, 4.0f);
                // For spec_power 10 this gives {10, 4, 3, 6}.
                const float v[4] = {p, 0.4f * p, 0.4f * p - 1.0f, (p + 2.0f) * 0.5f};
                std::memcpy(s.specularPower, v, sizeof v);
                s.hasSpecularPower = true;
                SetLandParams(s.material, land_param::SpecPower(), v, 1);
            } else if (t.Equals("mud_color")) {
                mudColors[index] = ReadColour(lexer, 0xFF000000u);
            } else if (t.Equals("effects_color")) {
                effectsColors[index] = ReadColour(lexer, 0x7F000000u);
            } else if (t.Equals("xz_uv_map")) {
                xzUvMapMask |= 1u << index;
            }
        }
        s.tailing = tailing;
        // Same layout as the shared constants, with the last two values set per surface: tailing
        // and the surface id.
        const float params[8] = {halfSizeX, halfSizeZ, cellSize, 0.0f,
                                 invWidth,  invHeight, tailing,  float(index) / 255.0f - kDegreeFree};
        SetLandParams(s.material, land_param::Float(), params, 2);
        if (parallax && !bump) VK2_WARNING("Landscape surface '%s' contain parallax w/o bump", s.name.CStr());
        uint32_t variant = 1;
        // The richest combination is tested first. Parallax counts only together with bump: gloss
        // with prlx but no bump gives 4, and prlx alone stays at 1.
        if (bump && parallax && specular) variant = 6;
        else if (bump && specular) variant = 5;
        else if (specular) variant = 4;
        else if (bump && parallax) variant = 3;
        else if (bump) variant = 2;
        s.lightingVariant = variant;
        SetLandLighting(s.material, variant);
        // The bias is scaled and negated: the defaults 0.025 and 0.5 give {0.025, 0.025, -0.0125,
        // -0.0125}.
        const float pb[4] = {parallaxScale, parallaxScale, -parallaxScale * parallaxBias, -parallaxScale * parallaxBias};
        std::memcpy(s.parallax, pb, sizeof pb);
        SetLandParams(s.material, land_param::ParallaxScaleBias(), pb, 1);
        ++index;
    }
    surfaceCount = uint8_t(index);
    // Layer instances are made from the surface materials, which may just have been replaced.
    // During LoadImage the sector list is still empty at this point, so the call matters for
    // reloads.
    RebuildSectorInstances();
    return true;
}

// Leaves the sector instances alone, unlike ParseSurfaces; LoadImage rebuilds them at its end.
void Landscape::SetDefaultSurface() {
    surfaceDescriptionName.Clear();
    surfaceCount = 1;
    LandscapeSurface& s = surfaces[0];
    s.name = "Default";
    s.materialName = "Default";
    mudColors[0] = kDefaultMudColor;
    effectsColors[0] = kDefaultEffectsColor;
    xzUvMapMask &= ~1u;
    // The material is always replaced, so no texture of an earlier surface 0 stays in its slots.
    ReleaseLandMaterial(s.material);
    s.material = MakeLandMaterial();
    CopyLandTexture(s.material, sharedMaterial, land_param::Colormap());
    CopyLandTexture(s.material, sharedMaterial, land_param::Lightmap());
    SetLandTexture(s.material, land_param::Diffuse(), "textures/white", 2);
    const float params[8] = {halfSizeX, halfSizeZ, cellSize, 0.0f, invWidth, invHeight, 0.0f, 0.0f};
    SetLandParams(s.material, land_param::Float(), params, 2);
    s.lightingVariant = 0;
    s.hasSpecularPower = false;
    SetLandLighting(s.material, 0);
}

}  // namespace vk2::rend
