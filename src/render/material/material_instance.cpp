/*
 * Carries parameter values and pins from a pattern to its materials and on to their instances, and
 * keeps what drawing derives from them: sort keys and technique selections. Material::Init copies
 * the pattern's defaults, ParseDefaults may override them, and MaterialInstance::Init copies the
 * outcome, prepares textures and keys and selects techniques. A global stamp, compared with the
 * one in each instance, tells when a selection is out of date. Instances live in pooled records;
 * each initialised with a patterned material holds a reference on it, and the last reference to an
 * instance queues its release behind the render job.
 */
#include "render/material/material_instance.h"

#include <cstdlib>
#include <new>

#include "core/console/cvar_table.h"
#include "core/kernel/logger.h"
#include "core/lexan/lexan.h"
#include "render/material/material_manager.h"
#include "render/material/parse_util.h"
#include "render/queue/deferred_release.h"
#include "render/texture/texture.h"

namespace vk2::rend {

namespace {

uint8_t g_stamp = 0;

// Instance pool: pages of kInstancePageBytes {next page, next free byte,
// records}; released records are linked through their first word.
struct InstancePage {
    InstancePage* next;
    uint32_t used;
};
// The header is rounded up to 16 and records to 8 bytes, so every record in a page stays aligned
// for its pointers and for the free-list link.
constexpr uint32_t kPageHeader = (sizeof(InstancePage) + 15) & ~15u;
constexpr uint32_t kRecordBytes = (sizeof(MaterialInstance) + 7) & ~7u;
InstancePage* g_pages = nullptr;
void* g_freeList = nullptr;
int g_pageCount = 0;

bool NewPage() {
    auto* page = static_cast<InstancePage*>(std::malloc(kInstancePageBytes));
    if (!page) {
        VK2_ERROR("Material instances: out of memory for a new pool page");
        return false;
    }
    // Allocation looks only at the front page, so a new page must become the head of the list.
    page->next = g_pages;
    page->used = kPageHeader;
    g_pages = page;
    ++g_pageCount;
    return true;
}

}  // namespace

uint8_t MaterialSelectionStamp() { return g_stamp; }

// Nothing is selected again here; each instance notices the new stamp in its next
// RefreshTechniques.
void AdvanceMaterialSelectionStamp() {
    // 255 marks a fresh instance, so the stamp never takes it.
    g_stamp = uint8_t((g_stamp + 1) % 255);
}

// Pin 5 of the stored word is ignored and replaced by the lowest bit of r_viewMode: a word of 0x21
// with the variable at 0 gives 0x01.
uint32_t InstanceDrawPins(const MaterialInstance& instance) {
    uint32_t viewMode = uint32_t(cvars::r_viewMode.GetInt()) & 1u;
    return (instance.pinWord & ~(1u << 5)) | (viewMode << 5);
}

// ---------------------------------------------------------------------------
// Materials

void Material::Init(MaterialPattern* from) {
    pattern = from;
    refCount.store(0);
    pinWord = 0;
    for (MaterialParamValue& s : slots) ClearMaterialParam(&s);
    slots.clear();
    if (from) {
        slots.resize(from->perMaterial.size());
        for (size_t m = 0; m < from->perMaterial.size(); ++m) {
            // perMaterial holds declaration indexes. With {2, 5}, slot 0 starts as a copy of
            // declaration 2 and slot 1 of declaration 5.
            uint8_t j = from->perMaterial[m];
            if (j < from->declarations.size()) CopyMaterialParam(&slots[m], from->declarations[j]);
        }
        techniqueKeys.assign(from->techniques.size(), MaterialKey{});
        maxInstances = from->maxInstances;
    }
    // Taking an id can renumber all listed materials. This one is not listed in its pattern yet,
    // so it simply receives the next id after them.
    sortId = TakeMaterialSortId();
}

void Material::Destroy() {
    techniqueKeys.clear();
    for (MaterialParamValue& s : slots) ClearMaterialParam(&s);
    slots.clear();
    if (pattern) pattern->RemoveMaterial(this);
}

MaterialParamValue* Material::GetParam(uint32_t commonId) {
    if (!pattern || commonId >= kCommonShaderParamCount) return nullptr;
    // The slot map turns the common id into an index here; an index past the slots means the
    // parameter has no value in this material.
    uint8_t m = pattern->slotMap[commonId].materialSlot;
    return m < slots.size() ? &slots[m] : nullptr;
}

bool Material::ParsePins(Lexan& lexer) {
    LexanToken t;
    if (!lexer.ReadToken(&t) || !t.IsChar('{')) return lexer.Error("Expected '{' ");
    while (lexer.ReadToken(&t) && !t.IsChar('}')) {
        FixedString<256> name = t.Text();
        int pin = FindPin(name.CStr());
        if (pin >= kPinCount) return lexer.Error("Unknown pin '%s'", name.CStr());
        // A pin named without a number keeps this 1.
        float v = 1;
        ReadOptionalNumber(lexer, &v);
        // Going through a signed integer keeps negative numbers defined: -1 becomes 0xFFFFFFFF,
        // whereas a direct cast from float to unsigned would be undefined.
        pinWord = SetPin(uint32_t(int64_t(v)), pin, pinWord);
    }
    return true;
}

// An unknown parameter or token is logged and parsing goes on, but a bad value or pin block ends
// it with false. Values read before that point stay set.
bool Material::ParseDefaults(Lexan& lexer) {
    LexanToken t;
    if (!lexer.ReadToken(&t) || !t.IsChar('{')) return lexer.Error("Expected '{'");
    while (lexer.ReadToken(&t) && !t.IsChar('}')) {
        if (t.Equals("param")) {
            LexanToken name;
            if (!lexer.ReadToken(&name)) return false;
            uint32_t id = FindCommonShaderParam(name.begin, name.Length());
            MaterialParamValue* slot = nullptr;
            for (MaterialParamValue& s : slots)
                if (s.id == id && id < kCommonShaderParamCount) slot = &s;
            if (!slot) {
                VK2_ERROR("parameter '%s' missing or not perInstance/perMaterial in '%s'", name.Text().CStr(),
                          pattern ? pattern->name.CStr() : "");
                // Without this the contents of the unknown parameter's block would be read as
                // further tokens of this one.
                SkipBlockIfAny(lexer);
                continue;
            }
            if (!ParseMaterialParamValue(slot, lexer)) return false;
        } else if (t.Equals("pins")) {
            if (!ParsePins(lexer)) return false;
        } else {
            VK2_ERROR("Unexpected token '%s' while material default property parsing from '%s'", t.Text().CStr(),
                      lexer.GetSourceName());
        }
    }
    return true;
}

void Material::Prepare() {
    if (!pattern) return;
    // Textures come before keys, because UpdateTechniqueKey passes over a slot whose texture is
    // not loaded.
    for (MaterialParamValue& d : pattern->declarations) EnsureMaterialParamTextures(&d);
    for (MaterialParamValue& s : slots) EnsureMaterialParamTextures(&s);
    for (int t = int(pattern->techniques.size()) - 1; t >= 0; --t)
        if (pattern->techniques[t] && pattern->techniques[t]->valid) UpdateTechniqueKey(t);
}

// Only per-material texture slots enter the key. With material sort id 5 and a texture of sort id
// 7 on stage 0, b becomes (5 << 20) | (7 << 10) = 0x501C00 and bit 0 of a is set.
void Material::UpdateTechniqueKey(int t) {
    if (!pattern || t < 0 || size_t(t) >= techniqueKeys.size() || size_t(t) >= pattern->techniques.size()) return;
    const Technique* tech = pattern->techniques[t];
    MaterialKey& key = techniqueKeys[t];
    // Clears the stage flags and texture fields, so a texture that has gone leaves nothing behind;
    // the top byte is kept.
    key.a &= 0xFF000000u;
    key.b = uint32_t(sortId) << 20;
    if (!tech) return;
    for (const MaterialParamValue& s : slots) {
        if (s.type != kValueTexture || s.id >= kCommonShaderParamCount) continue;
        uint8_t j = pattern->slotMap[s.id].declaration;
        if (j >= kMaxPatternDeclarations) continue;
        uint32_t stage = tech->bindings[j].pixelRegister;
        // The key has room for the first four sampler stages; textures bound elsewhere do not
        // affect sorting.
        if (stage == 0xFF || stage >= 4) continue;
        const Texture* texture = MaterialParamTexture(s);
        if (!texture || !texture->texMap || !texture->texMap->texture) continue;
        // Ten bits are kept, so ids 3 and 1027 sort alike.
        uint32_t id = texture->texMap->sortId & 0x3FFu;
        key.a |= 1u << stage;
        switch (stage) {
            case 0: key.b = (key.b & ~(0x3FFu << 10)) | (id << 10); break;
            case 1: key.b = (key.b & ~0x3FFu) | id; break;
            case 2: key.a = (key.a & ~(0x3FFu << 14)) | (id << 14); break;
            default: key.a = (key.a & ~(0x3FFu << 4)) | (id << 4); break;
        }
    }
}

// ---------------------------------------------------------------------------
// Instances

MaterialInstance* MaterialInstance::Init(Material* from) {
    pinWord = 0;
    material = from;
    pattern = from ? from->pattern : nullptr;
    // The new instance belongs to no one yet; holders count themselves in through AddInstanceRef.
    refCount.store(0);
    selectedCount = 0;
    // The global stamp never reaches 255, so the selection further down is sure to run.
    stamp = 255;
    for (MaterialParamValue& s : slots) ClearMaterialParam(&s);
    slots.clear();
    if (!from || !pattern) return this;
    slots.resize(pattern->perInstance.size());
    slotCount = uint8_t(slots.size());
    for (size_t n = 0; n < pattern->perInstance.size(); ++n) {
        uint8_t j = pattern->perInstance[n];
        if (j >= pattern->declarations.size()) continue;
        // The starting value comes from the material's slot for the same parameter, not from the
        // declaration, so overrides from ParseDefaults reach the instance.
        uint8_t m = pattern->slotMap[pattern->declarations[j].id].materialSlot;
        if (m < from->slots.size()) CopyMaterialParam(&slots[n], from->slots[m]);
    }
    // Must precede RefreshTechniques, which selects by this word.
    pinWord = from->pinWord;
    from->Prepare();
    for (MaterialParamValue& s : slots) EnsureMaterialParamTextures(&s);
    if (stamp != MaterialSelectionStamp()) RefreshTechniques();
    from->refCount.fetch_add(1);
    return this;
}

void MaterialInstance::Release() {
    for (MaterialParamValue& s : slots) ClearMaterialParam(&s);
    slots.clear();
    slots.shrink_to_fit();
    slotCount = 0;
    Material* m = material;
    // Cleared first, so a second Release finds no material and drops no further reference.
    material = nullptr;
    // fetch_sub returns the old count, so 1 - 1 = 0 marks the last instance, which destroys and
    // deletes the material.
    if (m && m->refCount.fetch_sub(1) - 1 <= 0) {
        m->Destroy();
        delete m;
    }
}

MaterialParamValue* MaterialInstance::GetParam(uint32_t id) {
    if (!pattern || id >= kCommonShaderParamCount) return nullptr;
    uint8_t slot = pattern->slotMap[id].instanceSlot;
    if (slot == 0xFF || slot >= slots.size()) return nullptr;
    return &slots[slot];
}

void MaterialInstance::RefreshTechniques() {
    if (stamp == g_stamp) return;
    stamp = g_stamp;
    selectedCount = pattern ? uint8_t(SelectTechniques(*pattern, InstanceDrawPins(*this), selected,
                                                       kMaxSelectedTechniques))
                            : 0;
}

int MaterialInstance::SelectTechniquesMasked(uint32_t mask, uint32_t value, uint16_t* out) const {
    if (!pattern) return 0;
    // Pins 0110 with mask 0011 and value 0001 give 0101. The cached selection is left alone, and
    // out needs room for kMaxSelectedTechniques entries.
    uint32_t pins = (InstanceDrawPins(*this) & ~mask) | (mask & value);
    return SelectTechniques(*pattern, pins, out, kMaxSelectedTechniques);
}

// ---------------------------------------------------------------------------
// Pool

uint32_t MaterialInstancesPerPage() { return (kInstancePageBytes - kPageHeader) / kRecordBytes; }
int MaterialInstancePoolPages() { return g_pageCount; }

void EnsureMaterialInstancePool() {
    if (!g_pages) NewPage();
}

MaterialInstance* AllocMaterialInstance() {
    void* record = nullptr;
    if (g_freeList) {
        record = g_freeList;
        // The link lies in the record's first word and must be read before the constructor
        // overwrites it.
        g_freeList = *static_cast<void**>(record);
    } else {
        if (!g_pages || g_pages->used + kRecordBytes > kInstancePageBytes)
            if (!NewPage()) return nullptr;
        record = reinterpret_cast<char*>(g_pages) + g_pages->used;
        g_pages->used += kRecordBytes;
    }
    // The memory belongs to a page, so the record goes back through FreeMaterialInstance and must
    // not be deleted.
    return new (record) MaterialInstance();
}

void FreeMaterialInstance(MaterialInstance* instance) {
    if (!instance) return;
    // The destructor runs before the link is stored, since the link overwrites the start of the
    // object.
    instance->~MaterialInstance();
    *reinterpret_cast<void**>(instance) = g_freeList;
    g_freeList = instance;
}

// No destructors run here and every record pointer becomes invalid, so instances have to be
// released beforehand.
void FreeMaterialInstancePool() {
    while (g_pages) {
        InstancePage* next = g_pages->next;
        std::free(g_pages);
        g_pages = next;
    }
    g_freeList = nullptr;
    g_pageCount = 0;
}

void AddInstanceRef(MaterialInstance* instance) {
    if (instance) instance->refCount.fetch_add(1);
}

void ReleaseInstanceRef(MaterialInstance* instance) {
    if (!instance) return;
    if (instance->refCount.fetch_sub(1) - 1 > 0) return;
    // Draws of the render job in flight may still use it.
    ReleaseAfterRenderJob([instance] {
        // Release comes first because it drops the material reference, which the destructor does
        // not do.
        instance->Release();
        FreeMaterialInstance(instance);
    });
}

}  // namespace vk2::rend
