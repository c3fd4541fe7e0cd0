/*
 * Parses decal descriptions from a file or from memory and answers lookups by name. LoadFile and
 * LoadText differ in how they open the lexer; Read then appends a description and a name entry per
 * block, and Finish numbers the groups and sorts the names. Find relies on that sort, so Finish
 * must follow any addition to the names. A description owns one reference to each texture handle
 * it holds, even when several share a handle, and Clear gives these back.
 */
#include "world/decals/decal_descriptions.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <tuple>
#include <unordered_map>

#include "core/kernel/logger.h"
#include "core/lexan/lexan.h"
#include "render/texture/texture.h"

namespace vk2::rend {

namespace {

// Reads a texture block into a new handle; shares the handle an earlier
// description holds for the same map (per key) instead.
Texture* ReadTexture(Lexan& lexer, std::unordered_map<const TexMap*, Texture*>& shared, bool loadData)
{
    Texture* handle = CreateTextureHandle();
    if (!handle)
        return nullptr;
    AddTextureRef(handle);
    // A block that fails to parse keeps its handle but loses its map, so the handle is still
    // returned yet never entered for sharing.
    if (!ParseTextureBlock(handle, lexer)) {
        if (handle->texMap) {
            ReleaseTexMap(handle->texMap);
            handle->texMap = nullptr;
        }
    }
    if (handle->texMap) {
        // On a repeated map the new handle is dropped and the earlier one gains a reference for
        // this description. The table itself holds no reference.
        auto it = shared.find(handle->texMap);
        if (it != shared.end()) {
            ReleaseTexture(handle);
            AddTextureRef(it->second);
            handle = it->second;
        } else {
            shared.emplace(handle->texMap, handle);
        }
    }
    if (loadData)
        EnsureTextureLoaded(handle);
    return handle;
}

// Drops an entry's earlier handle of a repeated key; a handle whose last
// reference goes leaves the sharing table first.
void DropHandle(std::unordered_map<const TexMap*, Texture*>& shared, Texture* handle)
{
    if (!handle)
        return;
    // With one reference left, the release below ends the handle, and an entry left behind would
    // give a dead pointer to the next description with that map. The table is keyed by map, so the
    // handle is searched for by value.
    if (handle->refCount.load() <= 1)
        for (auto it = shared.begin(); it != shared.end(); ++it)
            if (it->second == handle) {
                shared.erase(it);
                break;
            }
    ReleaseTexture(handle);
}

}  // namespace

// Pointers obtained from Find or At are dead after this. The name entries point at the same
// descriptions, so both lists are emptied together.
void DecalDescriptions::Clear()
{
    for (DecalDescription* d : m_descriptions) {
        ReleaseTexture(d->diffuse);
        ReleaseTexture(d->normal);
        delete d;
    }
    m_descriptions.clear();
    m_names.clear();
}

// Adds to what is already loaded. Finish runs even when Read stopped at an error, so the blocks
// before it can still be found.
void DecalDescriptions::LoadFile(const char* path, bool loadTextureData)
{
    Lexan lexer;
    if (!lexer.OpenFile(path, 0))
        return;
    Read(lexer, loadTextureData);
    lexer.Close();
    Finish();
}

// text must be null-terminated; the length passed on leaves the terminator out.
void DecalDescriptions::LoadText(const char* name, const char* text, bool loadTextureData)
{
    Lexan lexer;
    if (!lexer.OpenMemory(uint32_t(std::strlen(text)), name, text, 0))
        return;
    Read(lexer, loadTextureData);
    lexer.Close();
    Finish();
}

void DecalDescriptions::Read(Lexan& lexer, bool loadTextureData)
{
    m_descriptions.reserve(64);
    m_names.reserve(64);
    // These tables last for one Read, so a map repeated in a later load gets a new handle. Diffuse
    // and normal handles are kept apart even for the same map.
    std::unordered_map<const TexMap*, Texture*> sharedDiffuse, sharedNormal;
    LexanToken t;
    while (lexer.ReadToken(&t)) {
        char name[256] = {};
        // A name that is not a string token is copied from the token's raw bytes, 255 at most, and
        // the zeroed buffer terminates it.
        const int length = t.Kind() == kTokenString ? t.GetString(name, 255) : int(std::min<uint32_t>(t.Length(), 255));
        if (t.Kind() != kTokenString)
            std::memcpy(name, t.begin, size_t(length));
        // An entry has 32 bytes, 31 characters and the terminator. A name of 40 characters is kept
        // as its first 31, and Find matches that short form.
        if (length > kDecalNameChars) {
            VK2_ERROR("Description name '%s' of decal too long. Accept only %d symbols", name, kDecalNameChars);
            name[kDecalNameChars] = 0;
        }
        LexanToken open;
        if (!lexer.ReadToken(&open) || !open.IsChar('{')) {
            lexer.Error("Expected '{' ");
            return;
        }
        // Group numbers are 16 bits wide, and 65535 descriptions need at most groups 0 to 65534.
        // Descriptions from earlier loads count too.
        if (m_descriptions.size() >= kMaxDecalDescriptions) {
            VK2_ERROR("DecalsSystem: more than %u decal descriptions in '%s'; the rest is refused",
                      kMaxDecalDescriptions, lexer.GetSourceName());
            return;
        }
        auto* d = new DecalDescription;
        // Registered before its keys are read, so a block cut short by the end of the text still
        // leaves an entry, with defaults for what was not read.
        m_descriptions.push_back(d);
        NameEntry entry{};
        std::memcpy(entry.name, name, std::strlen(name) + 1);
        entry.description = d;
        m_names.push_back(entry);
        LexanToken k;
        while (lexer.ReadToken(&k) && !k.IsChar('}')) {
            if (k.Equals("diffuse")) {
                // A repeated key replaces the earlier texture, whose reference has to be returned
                // first or it would be lost.
                DropHandle(sharedDiffuse, d->diffuse);
                d->diffuse = nullptr;
                Texture* h = ReadTexture(lexer, sharedDiffuse, loadTextureData);
                d->diffuse = h;
            } else if (k.Equals("normal")) {
                DropHandle(sharedNormal, d->normal);
                d->normal = nullptr;
                Texture* h = ReadTexture(lexer, sharedNormal, loadTextureData);
                d->normal = h;
            } else if (k.Equals("uv")) {
                // Works on a copy, so a failed or refused list leaves all four values as they
                // were. The text gives both offsets first, then both scales.
                float v[4] = {d->uOffset, d->vOffset, d->uScale, d->vScale};
                // Values beyond the float range (read as infinity) are refused:
                // the builders' texture coordinates would run over.
                const bool read = lexer.ReadFloatList(4, v);
                const bool finite =
                    std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]) && std::isfinite(v[3]);
                if (read && !finite)
                    lexer.Error("uv of decal '%s' is not finite; it is not used", name);
                if (read && finite) {
                    d->uOffset = v[0];
                    d->vOffset = v[1];
                    d->uScale = v[2];
                    d->vScale = v[3];
                }
            } else if (k.Equals("blend")) {
                LexanToken v;
                if (!lexer.ReadToken(&v))
                    break;
                if (v.Equals("modulate")) d->blend = kDecalBlendModulate;
                else if (v.Equals("modulate2x")) d->blend = kDecalBlendModulate2x;
                else if (v.Equals("alpha")) d->blend = kDecalBlendAlpha;
                else if (v.Equals("alien")) d->blend = kDecalBlendAlien;
                else lexer.Error("Unknown blend mode '%s' ", v.Text().CStr());
            } else if (k.Equals("material")) {
                LexanToken v;
                if (!lexer.ReadToken(&v))
                    break;
                if (v.Equals("parallax")) d->material = 1;
                else if (v.Equals("flat")) d->material = 0;
                else lexer.Error("Unknown material type '%s' ", v.Text().CStr());
            } else if (k.Equals("default_size")) {
                float size = d->defaultSize;
                if (lexer.ReadFloat(&size)) {
                    if (std::isfinite(size))
                        d->defaultSize = size;
                    else
                        lexer.Error("default_size of decal '%s' is not finite; it is not used", name);
                }
            } else if (k.Equals("violence")) {
                // A bare flag: its presence sets it and no value is read.
                d->violence = 1;
            }
            lexer.ClearError();
        }
    }
}

// Numbers the groups afresh over all descriptions in load order: keys A, B, A give 0, 1, 0.
// Textures are compared by handle pointer, which works because ReadTexture shares handles; those
// without a map are not shared and so keep descriptions in separate groups.
void DecalDescriptions::Finish()
{
    // Equal textures, blend and material share the group of their first.
    std::map<std::tuple<const Texture*, const Texture*, uint32_t, uint32_t>, uint16_t> groups;
    for (DecalDescription* d : m_descriptions) {
        const auto key = std::make_tuple(d->diffuse, d->normal, d->blend, d->material);
        auto it = groups.find(key);
        if (it == groups.end())
            it = groups.emplace(key, uint16_t(groups.size())).first;
        d->group = it->second;
    }
    // Stability settles duplicates: equal names stay in load order and Find returns the first.
    std::stable_sort(m_names.begin(), m_names.end(),
                     [](const NameEntry& a, const NameEntry& b) { return std::strcmp(a.name, b.name) < 0; });
}

const DecalDescription* DecalDescriptions::Find(const char* name) const
{
    if (!name)
        return nullptr;
    // Must compare as the sort in Finish does. The result is the first name not less than the one
    // sought: asking for b among a and c lands on c, which the check below rejects.
    auto it = std::lower_bound(m_names.begin(), m_names.end(), name,
                               [](const NameEntry& e, const char* n) { return std::strcmp(e.name, n) < 0; });
    if (it == m_names.end() || std::strcmp(it->name, name) != 0)
        return nullptr;
    return it->description;
}

}  // namespace vk2::rend
