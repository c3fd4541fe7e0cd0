/*
 * Keeps two lists: handles, which carry sampler settings, and maps, which carry the name and the
 * device texture and are shared between handles. A handle finds its map by normalized name, first
 * through the remap table, then in the list; otherwise a new map is listed and loaded from its DDS
 * file, with the default texture as fallback. Handles, precache entries and remap entries hold
 * counts, and a map's last release returns its record to the pool. At shutdown the precache and
 * remap lists are emptied before ReleaseAllTextures, and FreeTexturePools comes last because it
 * invalidates every pointer.
 */
#include "render/texture/texture.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "core/console/cvar_table.h"
#include "core/files/file_server.h"
#include "core/kernel/logger.h"
#include "core/lexan/lexan.h"
#include "core/text/path.h"
#include "render/device/render_device.h"
#include "render/material/material_manager.h"
#include "render/texture/texture_file.h"

namespace vk2::rend {

namespace {

using plat::GpuHandle;
using plat::kNoGpuHandle;

// Pages of records handed out in order; freed records are used first.
template <class T, int kPerPage>
class RecordPool {
public:
    // A reused record still holds its old contents, so the callers reset it: NewListedHandle field
    // by field, NewListedMap by assigning a fresh value.
    T* Take() {
        if (!m_free.empty()) {
            T* t = m_free.back();
            m_free.pop_back();
            return t;
        }
        if (m_pages.empty() || m_used == kPerPage) {
            // Records never move: when the page vector grows, only the page pointers are moved, so
            // a Texture* or TexMap* stays valid until Free.
            m_pages.push_back(std::make_unique<T[]>(kPerPage));
            m_used = 0;
        }
        return &m_pages.back()[m_used++];
    }
    void Give(T* t) { m_free.push_back(t); }
    void Reserve() {
        if (m_pages.empty()) {
            m_pages.push_back(std::make_unique<T[]>(kPerPage));
            m_used = 0;
        }
    }
    // Deletes the records themselves, handed out or not. Take works again afterwards, as an empty
    // page list makes it open a new page.
    void Free() {
        m_pages.clear();
        m_free.clear();
        m_used = 0;
    }

private:
    std::vector<std::unique_ptr<T[]>> m_pages;
    std::vector<T*> m_free;
    int m_used = 0;
};

// An entry owns a reference on the target handle and a count on the replaced map, so both outlive
// their other users while the redirection stands.
struct Remap {
    Texture* target;
    TexMap* replaced;
};

struct TextureGlobals {
    Texture* handles[kMaxTextureHandles];
    int handleCount = 0;
    TexMap* maps[kMaxTexMaps];
    int mapCount = 0;
    // Set whenever a map is added, removed or renamed; FindTexMapByName sorts the list and clears
    // it before its binary search.
    bool mapsDirty = false;
    RecordPool<Texture, 2047> handlePool;
    RecordPool<TexMap, 127> mapPool;
    uint32_t nextSortId = 0;
    Remap remaps[kMaxTextureRemaps];
    int remapCount = 0;
    // Each entry holds one count on its map, which keeps it loaded while no handle uses it.
    TexMap* precached[kMaxPrecachedTextures];
    int precacheCount = 0;
    LoadingProgressHook progress = nullptr;
};

// Created at first use and never deleted, so a handle released during static destruction still
// finds its lists.
TextureGlobals& G() {
    static TextureGlobals* g = new TextureGlobals();
    return *g;
}

void OnHandleReleased(Texture* t);

// The result also tells whether the pointer is still listed; OnHandleReleased and
// ReleaseAllTextures use it to avoid giving a record back twice.
int HandleIndex(const Texture* t) {
    TextureGlobals& g = G();
    for (int i = 0; i < g.handleCount; ++i)
        if (g.handles[i] == t) return i;
    return -1;
}

int MapIndex(const TexMap* m) {
    TextureGlobals& g = G();
    for (int i = 0; i < g.mapCount; ++i)
        if (g.maps[i] == m) return i;
    return -1;
}

// A handle in the initial state, listed; none when the list is full.
Texture* NewListedHandle() {
    TextureGlobals& g = G();
    // Set on each creation as well, so that handles are returned to the pool even if
    // InitTexturePools has not run.
    SetTextureReleaseHandler(OnHandleReleased);
    if (g.handleCount >= kMaxTextureHandles) {
        VK2_ERROR("Texture handle list is full (%d handles)", kMaxTextureHandles);
        return nullptr;
    }
    Texture* t = g.handlePool.Take();
    // A new handle has no owner yet: the caller adds the first reference, or frees it with a
    // single ReleaseTexture.
    t->refCount.store(0, std::memory_order_relaxed);
    t->lodBias = 0.0f;
    t->flags = kTextureInitialFlags;
    t->texMap = nullptr;
    g.handles[g.handleCount++] = t;
    return t;
}

// A map not loaded yet (kind 9), listed, count 0, with the next sort id.
TexMap* NewListedMap(const char* name) {
    TextureGlobals& g = G();
    if (g.mapCount >= kMaxTexMaps) {
        VK2_ERROR("Texture map list is full (%d maps)", kMaxTexMaps);
        return nullptr;
    }
    TexMap* m = g.mapPool.Take();
    *m = TexMap{};
    // The material keys hold texture ids: a wrap renumbers every kind of
    // sort id and recomputes the keys, not the maps alone.
    if (g.nextSortId >= kTexMapSortIdLimit) RecalcSortKeys();
    m->sortId = uint16_t(g.nextSortId++);
    m->name = name;
    g.maps[g.mapCount++] = m;
    g.mapsDirty = true;
    return m;
}

void OnHandleReleased(Texture* t) {
    int i = HandleIndex(t);
    if (i < 0) return;  // not one of ours, or already back in the pool
    TextureGlobals& g = G();
    if (t->texMap) ReleaseTexMap(t->texMap);
    t->texMap = nullptr;
    // The last handle fills the gap, so a loop that releases handles while walking the list would
    // skip some; ReleaseAllTextures walks a copy for that reason.
    g.handles[i] = g.handles[--g.handleCount];
    g.handlePool.Give(t);
}

// Does not release the map the handle had. The caller does that, before or after, or that map's
// count never reaches zero.
void PointAt(Texture* t, TexMap* m) {
    t->texMap = m;
    if (m) ++m->refCount;
}

void SetFilter(Texture* t, uint32_t filter) {
    t->flags = (t->flags & ~kTexFilterMask) | ((filter & 7) << kTexFilterShift);
}

void SetAddress(Texture* t, uint32_t u, uint32_t v) {
    t->flags = (t->flags & ~(kTexAddressUMask | kTexAddressVMask)) | (u & 3) | ((v & 3) << kTexAddressVShift);
}

void SetLoadFlagsByte(Texture* t, uint32_t byte) {
    t->flags = (t->flags & ~kTexLoadFlagsMask) | ((byte & 0xFF) << kTexLoadFlagsShift);
}

uint32_t Filter(const Texture* t) { return (t->flags & kTexFilterMask) >> kTexFilterShift; }

// Every listed handle other than `except` that points at `from` goes to `to`.
void SwitchHandles(TexMap* from, TexMap* to, const Texture* except) {
    TextureGlobals& g = G();
    for (int i = 0; i < g.handleCount; ++i) {
        Texture* h = g.handles[i];
        if (h == except || h->texMap != from || from == to) continue;
        PointAt(h, to);
        // This may return `from` to the pool when the last count goes. The loop only compares the
        // pointer after that, and a caller that still needs the map must hold a count of its own.
        ReleaseTexMap(from);
    }
}

// Looks at the list alone: it neither follows the remap table nor needs the list sorted.
TexMap* FindListedByExactName(const char* name) {
    TextureGlobals& g = G();
    for (int i = 0; i < g.mapCount; ++i)
        if (std::strcmp(g.maps[i]->name.CStr(), name) == 0) return g.maps[i];
    return nullptr;
}

// The index of the word is the code that gets stored, so the order of the word tables must match
// the sampler tables in BindTextureToSampler: "Mirror" is 2, the entry of TADDRESS_MIRROR. An
// unknown word is logged and becomes 0, which means Wrap or Point.
uint32_t ParseWord(Lexan& lexer, const LexanToken& token, const char* const* words, int count) {
    for (int i = 0; i < count; ++i)
        if (token.Equals(words[i])) return uint32_t(i);
    VK2_ERROR("%s(%d)Parser: Can't parse %s ", lexer.GetSourceName(), lexer.GetLine(), token.Text().CStr());
    return 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// Names

PathString NormalizeTextureName(const char* name) {
    PathString s(name ? name : "");
    PathNormalize(s);
    for (int i = int(s.Length()) - 1; i >= 0; --i) {
        char c = s.CStr()[i];
        if (c == '\\' || c == '/') break;
        if (c == '.') {
            s.Truncate(uint32_t(i));
            break;
        }
    }
    return s;
}

// Expects a name that has been through NormalizeTextureName, as the comparison is exact. A
// redirected name gives whatever map the target handle has now, which may be null, and the list is
// not searched then.
TexMap* FindTexMapByName(const char* name) {
    TextureGlobals& g = G();
    for (int i = 0; i < g.remapCount; ++i)
        if (std::strcmp(g.remaps[i].replaced->name.CStr(), name) == 0)
            return g.remaps[i].target ? g.remaps[i].target->texMap : nullptr;
    if (g.mapsDirty) {
        // Sorting reorders the list, so an index into it does not survive a lookup by name.
        std::sort(g.maps, g.maps + g.mapCount,
                  [](const TexMap* a, const TexMap* b) { return std::strcmp(a->name.CStr(), b->name.CStr()) < 0; });
        g.mapsDirty = false;
    }
    TexMap** it = std::lower_bound(g.maps, g.maps + g.mapCount, name, [](const TexMap* m, const char* n) {
        return std::strcmp(m->name.CStr(), n) < 0;
    });
    if (it != g.maps + g.mapCount && std::strcmp((*it)->name.CStr(), name) == 0) return *it;
    return nullptr;
}

// ---------------------------------------------------------------------------
// References

void ReleaseTexMap(TexMap* m) {
    if (!m) return;
    if (--m->refCount > 0) return;
    ReleaseTexMapDeviceTexture(m);
    TextureGlobals& g = G();
    int i = MapIndex(m);
    if (i < 0) return;
    // Filling the gap with the last map breaks the name order, hence the flag.
    g.maps[i] = g.maps[--g.mapCount];
    g.mapsDirty = true;
    g.mapPool.Give(m);
}

// ---------------------------------------------------------------------------
// Loading and creation

Texture* CreateTextureHandle() { return NewListedHandle(); }

// The copy shares the map and adds a count to it, but starts with a reference count of 0 of its
// own.
Texture* CopyTextureHandle(const Texture* handle) {
    if (!handle) return nullptr;
    Texture* t = NewListedHandle();
    if (!t) return nullptr;
    t->lodBias = handle->lodBias;
    t->flags = handle->flags;
    PointAt(t, handle->texMap);
    return t;
}

Texture* LoadTextureFromFile(const char* name, uint32_t loadFlags) {
    Texture* t = NewListedHandle();
    if (!t) return nullptr;
    if (!LoadTextureIntoHandle(t, name, loadFlags)) {
        ReleaseTexture(t);  // 0 -> -1: released at once
        return nullptr;
    }
    return t;
}

bool LoadTextureIntoHandle(Texture* t, const char* name, uint32_t loadFlags) {
    if (!t) return false;
    SetLoadFlagsByte(t, loadFlags);
    PathString n = NormalizeTextureName(name);
    // An unchanged name keeps the map and the filter; only the load flags byte has been updated.
    // After a fallback the map carries the default texture's name, so asking for the same missing
    // file tries to load it again.
    if (t->texMap && t->texMap->name == n) return true;
    if (t->texMap) ReleaseTexMap(t->texMap);
    t->texMap = nullptr;
    TexMap* m = FindTexMapByName(n.CStr());
    if (!m) m = NewListedMap(n.CStr());
    if (!m) return false;
    // The handle must hold its count before the load, because EnsureTextureLoaded gives one back
    // when the load fails.
    PointAt(t, m);
    // The low two bits pick the filter too; the value 3 leaves the handle's filter as it is.
    switch (loadFlags & 3) {
        case 0: SetFilter(t, kFilterLinear); break;
        case 1: SetFilter(t, kFilterBilinear); break;
        case 2: SetFilter(t, kFilterTrilinear); break;
        default: break;
    }
    return EnsureTextureLoaded(t);
}

// True means the handle has a loaded map, which may be the default texture instead of the one
// asked for. False leaves the handle without a map.
bool EnsureTextureLoaded(Texture* t) {
    if (!t) return false;
    TextureGlobals& g = G();
    TexMap* m = t->texMap;
    if (m && m->texture) return true;
    if (m) {
        uint32_t f = Filter(t);
        if (f <= kFilterAnisotropic) {
            // The filter decides the mip mode passed to the loader: point and linear give 0,
            // bilinear 1, trilinear and anisotropic 2. This overrides the mode that came with the
            // load flags.
            uint32_t mode = f <= kFilterLinear ? 0 : f == kFilterBilinear ? 1 : 2;
            t->flags = (t->flags & ~kTexMipModeMask) | (mode << kTexLoadFlagsShift);
        }
        if (g.progress) g.progress(2);
        if (LoadTexMapFromDds(m, (t->flags & kTexLoadFlagsMask) >> kTexLoadFlagsShift)) {
            if (IsCubeKind(m->kind)) SetAddress(t, kAddressClamp, kAddressClamp);
            return true;
        }
        VK2_ERROR("texmap failed to load: %s", m->name.CStr());
        // Detached before the release, since that may return the map's record to the pool.
        t->texMap = nullptr;
        ReleaseTexMap(m);
    }
    // The default texture is listed once and shared. It is looked up like any name, and is loaded
    // here if it is listed without a device texture.
    TexMap* d = FindTexMapByName(kDefaultTextureName);
    if (!d || !d->texture) {
        if (!d) d = NewListedMap(kDefaultTextureName);
        if (!d || !LoadTexMapFromDds(d, 2)) {
            VK2_FATAL("Failed to load default texture from: %s", kDefaultTextureName);
            // Released only when nobody holds it, as a default map that was listed before may
            // belong to other handles.
            if (d && d->refCount <= 0) ReleaseTexMap(d);
            return false;
        }
    }
    PointAt(t, d);
    if (IsCubeKind(d->kind)) SetAddress(t, kAddressClamp, kAddressClamp);
    return true;
}

bool PrecacheTexture(const char* name) {
    TextureGlobals& g = G();
    PathString n = NormalizeTextureName(name);
    TexMap* m = FindTexMapByName(n.CStr());
    if (m) {
        // A map takes one entry and one count however often it is precached, so the single release
        // in ReleasePrecachedTextures balances it.
        for (int i = 0; i < g.precacheCount; ++i)
            if (g.precached[i] == m) return true;
    } else {
        m = NewListedMap(n.CStr());
        if (!m) return false;
        if (!LoadTexMapFromDds(m, 2)) {
            ReleaseTexMap(m);
            return false;
        }
    }
    if (g.precacheCount >= kMaxPrecachedTextures) {
        VK2_ERROR("Texture precache list is full (%d textures): '%s' is not kept", kMaxPrecachedTextures, n.CStr());
        // Frees a map nobody holds, such as one just loaded above; a map in use by handles keeps
        // its count.
        if (m->refCount <= 0) ReleaseTexMap(m);
        return false;
    }
    g.precached[g.precacheCount++] = m;
    ++m->refCount;
    return true;
}

Texture* CreateDynamicTexture(const char* name, uint32_t width, uint32_t height, uint32_t type, bool mips) {
    Texture* t = NewListedHandle();
    if (!t) return nullptr;
    TexMap* m = NewListedMap("");
    if (!m || !CreateDynamicTexMap(m, width, height, mips, type)) {
        // Neither object has a count yet and the handle does not point at the map, so each is
        // freed by its own release.
        if (m) ReleaseTexMap(m);
        ReleaseTexture(t);
        return nullptr;
    }
    PointAt(t, m);
    SetFilter(t, mips ? kFilterTrilinear : kFilterLinear);
    SetLoadFlagsByte(t, mips ? 2 : 0);
    // The prefix is part of the name to look up: "shadow" is found as "dyntexture_shadow".
    // Renaming a listed map changes its place in the order, so the list must be sorted again.
    m->name.Printf("dyntexture_%s", name ? name : "");
    G().mapsDirty = true;
    if (IsCubeKind(m->kind)) SetAddress(t, kAddressClamp, kAddressClamp);
    return t;
}

// Rebuilds the device texture inside the existing map, so every handle sharing that map sees the
// new one, while filter, load flags and address modes change on this handle alone.
bool InitDynamicTexture(Texture* t, uint32_t width, uint32_t height, uint32_t type, bool mips) {
    if (!t || !t->texMap) return false;
    TexMap* m = t->texMap;
    ReleaseTexMapDeviceTexture(m);
    // A restore still pending belonged to the texture just released.
    m->restorePending = false;
    if (!CreateDynamicTexMap(m, width, height, mips, type)) return false;
    SetFilter(t, mips ? kFilterTrilinear : kFilterLinear);
    SetLoadFlagsByte(t, mips ? 2 : 0);
    if (IsCubeKind(m->kind)) SetAddress(t, kAddressClamp, kAddressClamp);
    return true;
}

// ---------------------------------------------------------------------------
// Settings and use

void SetTextureSamplerState(Texture* t, uint32_t property, uint32_t value) {
    if (!t) return;
    switch (property) {
        case 0:
            SetFilter(t, value);
            // A filter chosen here other than anisotropic also shuts out r_forceAniso in
            // BindTextureToSampler. The loading functions call SetFilter directly, so the filters
            // they choose can still be raised.
            if (value != kFilterAnisotropic) t->flags |= kTexForceNoAniso;
            break;
        case 1: SetAddress(t, value, value); break;
        case 2: SetAddress(t, value, (t->flags & kTexAddressVMask) >> kTexAddressVShift); break;
        case 3: SetAddress(t, t->flags & kTexAddressUMask, value); break;
        // The value carries the float's bit pattern, 0x3F800000 for 1.0, so it is copied and not
        // converted.
        case 4: std::memcpy(&t->lodBias, &value, 4); break;
        case 5:
            if (value)
                t->flags |= kTexSrgb;
            else
                t->flags &= ~kTexSrgb;
            break;
        default: break;
    }
}

void SetTextureLodBias(Texture* t, float bias) {
    uint32_t bits;
    std::memcpy(&bits, &bias, 4);
    SetTextureSamplerState(t, 4, bits);
}

void GetTextureSize(const Texture* t, uint32_t* width, uint32_t* height) {
    const TexMap* m = t ? t->texMap : nullptr;
    if (width) *width = m ? GetTexMapWidth(m) : 0;
    if (height) *height = m ? GetTexMapHeight(m) : 0;
}

// Returns false before touching any state when there is nothing loaded, so the stage keeps its
// previous texture and sampler settings.
bool BindTextureToSampler(uint32_t stage, const Texture* t) {
    if (!t || !t->texMap || !t->texMap->texture) return false;
    SetTextureCached(stage, t->texMap->texture);
    // The filter field has three bits and can hold up to 7, while the table below has five rows;
    // the clamp keeps the index inside it.
    uint32_t f = std::min(Filter(t), uint32_t(kFilterAnisotropic));
    // Only the filters that use mip levels are raised; point and linear stay as they are.
    if (cvars::r_forceAniso.GetInt() != 0 && !(t->flags & kTexForceNoAniso) &&
        (f == kFilterBilinear || f == kFilterTrilinear))
        f = kFilterAnisotropic;
    static const uint32_t kAddress[4] = {plat::TADDRESS_WRAP, plat::TADDRESS_CLAMP, plat::TADDRESS_MIRROR,
                                         plat::TADDRESS_BORDER};
    // Rows follow the filter codes, columns are magnification, minification and mip filter.
    static const uint32_t kFilters[5][3] = {
        {plat::TEXF_POINT, plat::TEXF_POINT, plat::TEXF_NONE},
        {plat::TEXF_LINEAR, plat::TEXF_LINEAR, plat::TEXF_NONE},
        {plat::TEXF_LINEAR, plat::TEXF_LINEAR, plat::TEXF_POINT},
        {plat::TEXF_LINEAR, plat::TEXF_LINEAR, plat::TEXF_LINEAR},
        {plat::TEXF_LINEAR, plat::TEXF_ANISOTROPIC, plat::TEXF_LINEAR},
    };
    uint32_t v = (t->flags & kTexAddressVMask) >> kTexAddressVShift;
    SetSamplerStateCached(stage, plat::SAMP_ADDRESSU, kAddress[t->flags & kTexAddressUMask]);
    SetSamplerStateCached(stage, plat::SAMP_ADDRESSV, kAddress[v]);
    SetSamplerStateCached(stage, plat::SAMP_ADDRESSW, kAddress[v]);
    SetSamplerStateCached(stage, plat::SAMP_MAXANISOTROPY, cvars::r_anisoLevel.GetUInt());
    SetSamplerStateCached(stage, plat::SAMP_SRGBTEXTURE, (t->flags & kTexSrgb) ? 1 : 0);
    SetSamplerStateCached(stage, plat::SAMP_MAGFILTER, kFilters[f][0]);
    SetSamplerStateCached(stage, plat::SAMP_MINFILTER, kFilters[f][1]);
    SetSamplerStateCached(stage, plat::SAMP_MIPFILTER, kFilters[f][2]);
    uint32_t bias;
    // The sampler state takes the bias as the raw bits of the float.
    std::memcpy(&bias, &t->lodBias, 4);
    SetSamplerStateCached(stage, plat::SAMP_MIPMAPLODBIAS, bias);
    return true;
}

// Three cases: a known name with a target changes its redirection, a known name without one
// removes it, and an unknown name with a target adds an entry. Handles already using the texture
// are switched at once; later lookups go through the table.
bool RemapTextureByName(const char* name, Texture* target) {
    TextureGlobals& g = G();
    PathString n = NormalizeTextureName(name);
    int e = -1;
    for (int i = 0; i < g.remapCount; ++i)
        if (g.remaps[i].replaced->name == n) {
            e = i;
            break;
        }
    if (e >= 0 && target) {
        Texture* old = g.remaps[e].target;
        g.remaps[e].target = target;
        // The new target is referenced before the old one is released, so setting the same target
        // again cannot free it. The old handle is excepted from the switch and keeps its own map.
        AddTextureRef(target);
        SwitchHandles(old->texMap, target->texMap, old);
        ReleaseTexture(old);
        return true;
    }
    if (e >= 0) {
        Remap r = g.remaps[e];
        // The entry leaves the table before any release, so no lookup can reach a target that is
        // going away.
        for (int i = e; i + 1 < g.remapCount; ++i) g.remaps[i] = g.remaps[i + 1];
        --g.remapCount;
        // A count of 1 is the target's own, so no other handle needs switching back. The replaced
        // map gives up the entry's count last, since the handles are switched to it first.
        if (r.target->texMap && r.target->texMap->refCount > 1) SwitchHandles(r.target->texMap, r.replaced, r.target);
        ReleaseTexture(r.target);
        ReleaseTexMap(r.replaced);
        return true;
    }
    // Removing a redirection that does not exist counts as success.
    if (!target) return true;
    if (g.remapCount >= kMaxTextureRemaps) {
        VK2_ERROR("Texture remap table is full (%d entries): '%s' is not redirected", kMaxTextureRemaps, n.CStr());
        return false;
    }
    AddTextureRef(target);
    TexMap* m = FindListedByExactName(n.CStr());
    if (m) {
        // The entry's count comes first; otherwise switching away the last handle would free the
        // map that the entry keeps for the way back.
        ++m->refCount;
        SwitchHandles(m, target->texMap, nullptr);
    } else {
        m = NewListedMap(n.CStr());
        if (!m) {
            ReleaseTexture(target);
            return false;
        }
        ++m->refCount;
        // Loaded although nothing shows it yet, so that the map is there when the redirection is
        // removed.
        LoadTexMapFromDds(m, 0);
    }
    g.remaps[g.remapCount++] = {target, m};
    return true;
}

// Overwrites the levels of every loaded 2D map with those of a marker texture, so the drawn
// picture shows which mip level is sampled. The old contents are not saved.
void ShowTextureMips() {
    // A missing file would load as the fallback texture and paint it over
    // every texture.
    if (!FileServer::FileExists("textures/misc/mips.dds")) {
        VK2_ERROR("ShowTextureMips: 'textures/misc/mips.dds' is missing; the textures stay as they are");
        return;
    }
    Texture* mips = LoadTextureFromFile("textures//misc//mips.dds", kTexLoadSynchronous);
    if (!mips) return;
    AddTextureRef(mips);
    TextureGlobals& g = G();
    uint32_t mipLevels = GetTexMapLevels(mips->texMap);
    for (int i = 0; i < g.mapCount && mipLevels; ++i) {
        TexMap* m = g.maps[i];
        if (m->kind != kTexMap2D || !m->texture || m == mips->texMap) continue;
        uint32_t levels = GetTexMapLevels(m);
        // A map with more levels than the marker repeats the marker's last one: with 5 marker
        // levels, levels 5 to 7 of an 8-level map get level 4.
        for (uint32_t l = 0; l < levels; ++l) CopyTexMap(std::min(l, mipLevels - 1), l, m, mips->texMap, 0);
    }
    ReleaseTexture(mips);
}

// ---------------------------------------------------------------------------
// Texture blocks

bool ParseTextureBlock(Texture* t, Lexan& lexer) {
    LexanToken tok;
    if (!lexer.ReadToken(&tok) || !tok.IsChar('{')) return lexer.Error("Expected '{' ");
    static const char* const kAddressWords[] = {"Wrap", "Clamp", "Mirror", "Border"};
    static const char* const kFilterWords[] = {"Point", "Linear", "Bilinear", "Trilinear", "Anisotropic"};
    PathString name;
    bool named = false;
    while (lexer.ReadToken(&tok)) {
        if (tok.IsChar('}')) break;
        if (tok.Equals("texture")) {
            LexanToken v;
            if (!lexer.ReadToken(&v)) return false;
            char text[252] = {};
            if (v.Kind() == kTokenString)
                v.GetString(text, 251);
            else
                std::snprintf(text, sizeof(text), "%s", v.Text().CStr());
            name = NormalizeTextureName(text);
            named = true;
        } else if (tok.Equals("addressU") || tok.Equals("addressV")) {
            LexanToken v;
            if (!lexer.ReadToken(&v)) return false;
            uint32_t code = ParseWord(lexer, v, kAddressWords, 4);
            if (tok.Equals("addressU"))
                SetTextureSamplerState(t, 2, code);
            else
                SetTextureSamplerState(t, 3, code);
        } else if (tok.Equals("filter")) {
            LexanToken v;
            if (!lexer.ReadToken(&v)) return false;
            SetTextureSamplerState(t, 0, ParseWord(lexer, v, kFilterWords, 5));
        } else if (tok.Equals("mipMapLodBias")) {
            float bias = 0;
            if (!lexer.ReadFloat(&bias)) return lexer.Error("Expected float value");
            SetTextureLodBias(t, bias);
        } else if (tok.Equals("forceNoAniso")) {
            t->flags |= kTexForceNoAniso;
        } else if (tok.Equals("noNeedAlpha")) {
            t->flags |= kTexNoNeedAlpha;
        } else if (tok.Equals("sRGB")) {
            t->flags |= kTexSrgb;
        } else {
            return lexer.Error("Unknown token '%s'", tok.Text().CStr());
        }
    }
    // A block without a texture line changes settings only and keeps the current map.
    if (!named) return true;
    if (t->texMap && t->texMap->name == name) return true;
    if (t->texMap) ReleaseTexMap(t->texMap);
    t->texMap = nullptr;
    TexMap* m = FindTexMapByName(name.CStr());
    if (!m) m = NewListedMap(name.CStr());
    if (!m) return false;
    PointAt(t, m);
    return true;
}

// ---------------------------------------------------------------------------
// Device life

void InitTexturePools() {
    SetTextureReleaseHandler(OnHandleReleased);
    G().handlePool.Reserve();
    G().mapPool.Reserve();
}

// First half of a device reset, with RestoreDefaultPoolTextures as the second; both walk every
// listed map and leave the choice of what to do to the per-map call.
void ReleaseDefaultPoolTextures() {
    TextureGlobals& g = G();
    for (int i = 0; i < g.mapCount; ++i) ReleaseTexMapBeforeReset(g.maps[i]);
}

void RestoreDefaultPoolTextures() {
    TextureGlobals& g = G();
    for (int i = 0; i < g.mapCount; ++i) RestoreTexMapAfterReset(g.maps[i]);
}

int RecreateDefaultPoolTextures() {
    ReleaseDefaultPoolTextures();
    RestoreDefaultPoolTextures();
    // Counts all listed maps, not just those that were recreated.
    return G().mapCount;
}

void ReleasePrecachedTextures() {
    TextureGlobals& g = G();
    int n = g.precacheCount;
    TexMap* list[kMaxPrecachedTextures];
    // The releases work on a copy and the list is emptied first, so it never holds a map that is
    // already freed.
    std::copy(g.precached, g.precached + n, list);
    g.precacheCount = 0;
    for (int i = 0; i < n; ++i) ReleaseTexMap(list[i]);
}

// Gives up the references only: handles that were switched to a target's map stay there, unlike
// when RemapTextureByName removes an entry.
void ClearTextureRemaps() {
    TextureGlobals& g = G();
    int n = g.remapCount;
    Remap list[kMaxTextureRemaps];
    std::copy(g.remaps, g.remaps + n, list);
    g.remapCount = 0;
    for (int i = 0; i < n; ++i) {
        ReleaseTexture(list[i].target);
        ReleaseTexMap(list[i].replaced);
    }
}

// Takes one reference from each handle, then one count from each map still listed. The precache
// and remap entries hold counts of their own that this does not know about, so
// ReleasePrecachedTextures and ClearTextureRemaps belong before it.
void ReleaseAllTextures() {
    TextureGlobals& g = G();
    std::vector<Texture*> handles(g.handles, g.handles + g.handleCount);
    // Releasing reorders the live list, so a copy is walked and each pointer is checked against
    // the list before use.
    for (Texture* t : handles)
        if (HandleIndex(t) >= 0) ReleaseTexture(t);
    std::vector<TexMap*> maps(g.maps, g.maps + g.mapCount);
    for (TexMap* m : maps)
        if (MapIndex(m) >= 0) ReleaseTexMap(m);
    // What other holders still keep outlives the device without its texture.
    for (int i = 0; i < g.mapCount; ++i) {
        ReleaseTexMapDeviceTexture(g.maps[i]);
        g.maps[i]->restorePending = false;
    }
}

// Forgets the lists without releasing anything, so the device textures must be gone before this,
// and no handle or map pointer may be used after it.
void FreeTexturePools() {
    TextureGlobals& g = G();
    g.handleCount = g.mapCount = g.remapCount = g.precacheCount = 0;
    g.handlePool.Free();
    g.mapPool.Free();
    g.nextSortId = 0;
}

// Closes the gaps left by freed maps: 300 maps get 0 to 299 in list order and the next new map
// gets 300.
void RenumberTexMapSortIds() {
    TextureGlobals& g = G();
    for (int i = 0; i < g.mapCount; ++i) g.maps[i]->sortId = uint16_t(i);
    g.nextSortId = uint32_t(g.mapCount);
}

int TextureHandleCount() { return G().handleCount; }
// An index is good only until the next release, which moves the last handle into the gap.
Texture* TextureHandleAt(int i) { return i >= 0 && i < G().handleCount ? G().handles[i] : nullptr; }
int TexMapCount() { return G().mapCount; }
// Lookups by name may sort this list, so they too can change which map an index gives.
TexMap* TexMapAt(int i) { return i >= 0 && i < G().mapCount ? G().maps[i] : nullptr; }
int PrecachedTextureCount() { return G().precacheCount; }
int TextureRemapCount() { return G().remapCount; }
// Null turns the hook off. EnsureTextureLoaded calls it before loading a handle's own map;
// precaching does not.
void SetLoadingProgressHook(LoadingProgressHook hook) { G().progress = hook; }
LoadingProgressHook GetLoadingProgressHook() { return G().progress; }

}  // namespace vk2::rend
