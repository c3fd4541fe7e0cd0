// The grass system: "grass.dat" files, the grass description, placeholder
// kinds, fade constants and the scene's grass loading.
#include "world/grass/grass_system.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/console/cvar_table.h"
#include "core/files/file_server.h"
#include "core/files/read_buffers.h"
#include "core/kernel/logger.h"
#include "core/lexan/lexan.h"
#include "core/text/path.h"
#include "render/geometry/geometry.h"
#include "render/material/material_instance.h"
#include "render/material/material_param.h"
#include "render/material/technique.h"
#include "render/model/model_manager.h"
#include "render/model/render_model.h"
#include "render/texture/texture.h"
#include "render/texture/texture_ref.h"
#include "world/scene.h"

namespace vk2::rend {

namespace {

// Owns the grass data and loads it. LoadGrass replaces the old system, gathers the leaves that
// meet the world bounds and passes each folder's file through LoadFile to LoadImage, which checks
// the bytes, has the description read into kinds and shares the instances out among the leaves.
// Lists name kinds and areas by number, so the kinds are rebuilt in the same order for each file
// and gaps are filled with placeholders. Lists also keep pointers to scene leaves, so the system
// must not be drawn after those leaves are gone.
GrassSystem* g_grass = nullptr;

constexpr uint32_t kInstanceDataParam = 17;
constexpr uint32_t kBonesParam = 18;
constexpr uint32_t kFadeParam = 29;      // UserParam0_Float4
constexpr uint32_t kWindParam = 31;      // UserParam2_Float4

// Copied bytewise because a name of any length may come before the field, leaving it unaligned.
uint32_t RdU32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
float RdF32(const uint8_t* p) {
    float v;
    std::memcpy(&v, p, 4);
    return v;
}

Material* FirstMaterial(const RenderModel* m) {
    if (!m || !m->materialTable || m->materialCount == 0) return nullptr;
    return m->materialTable[0];
}

// 0xFF marks a missing slot; a slot in either the material or the instance is enough.
bool HasParam(const Material* m, uint32_t id) {
    if (!m || !m->pattern) return false;
    return m->pattern->slotMap[id].materialSlot != 0xFF || m->pattern->slotMap[id].instanceSlot != 0xFF;
}

void PointParam(Material* m, uint32_t id, const float* values, uint32_t count) {
    MaterialParamValue* slot = m ? m->GetParam(id) : nullptr;
    if (slot) BorrowMaterialParamFloat4Array(slot, values, count);
}

// Clears the caller's pointer, so a second call does nothing.
void ReleaseKindModel(RenderModel*& model) {
    if (model) ReleaseModelReference(model);
    model = nullptr;
}

bool OnFadeChanged(CVar*, uint32_t) {
    if (g_grass) g_grass->UpdateFadeParams();
    return true;
}

// A string token is read through GetString, any other is copied by its length; both are cut to 27
// characters.
FixedString<27> Cut27(const LexanToken& t) {
    char buffer[256];
    int n;
    if (t.Kind() == kTokenString) {
        n = t.GetString(buffer, 255);
    } else {
        n = int(std::min<uint32_t>(t.Length(), 255));
        std::memcpy(buffer, t.begin, size_t(n));
    }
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

// Both ends count as inside, and NaN fails.
bool InBox(const BoundingBox& b, const float p[3]) {
    for (int a = 0; a < 3; ++a)
        if (!(p[a] >= b.min[a] && p[a] <= b.max[a])) return false;
    return true;
}

}  // namespace

GrassSystem* GetGrassSystem() { return g_grass; }

// The hull normals point inward, so a negative distance to one plane puts the point outside.
// Without a zone the cell alone decides. A point on a border shared by two cells can be held by
// both leaves; LoadImage then gives it to the first.
bool GrassLeafHolds(const QuadTreeNode& leaf, const float p[3]) {
    if (!InBox(leaf.cellBox, p)) return false;
    const SceneZone* zone = leaf.zone;
    if (!zone) return true;
    if (!InBox(zone->box, p)) return false;
    for (uint32_t i = 0; i < zone->hullPlaneCount; ++i) {
        const HullPlane& h = zone->hullPlanes[i];
        if (!(h.normal.x * p[0] + h.normal.y * p[1] + h.normal.z * p[2] - h.distance >= 0.0f)) return false;
    }
    return true;
}

GrassSystem::GrassSystem() {
    // Both buffers get their size here, and Draw writes into them without growing them.
    instanceBuffer.assign(size_t(kGrassBufferFloat4) * 4, 0.0f);
    sortBuffer.resize(kGrassSortCapacity);
    wind.LoadConfig();
    // Set after LoadConfig, so that these values stand over whatever it loaded.
    wind.baseStrength = 0.0f;
    wind.direction[0].target = 0.0f;
    wind.direction[1].target = 1.0f;
    wind.direction[2].target = 0.0f;
    // Unused slots are identity rows.
    for (auto& m : windMatrices) {
        std::fill(std::begin(m), std::end(m), 0.0f);
        m[0] = m[5] = m[10] = 1.0f;
    }
    for (auto& m : fullWindMatrices) {
        std::fill(std::begin(m), std::end(m), 0.0f);
        m[0] = m[5] = m[10] = m[15] = 1.0f;
    }
}

GrassSystem* GrassSystem::Create() {
    if (!g_grass) {
        g_grass = new GrassSystem();
        cvars::g_grassMaxDistance.SetChangeCallback(&OnFadeChanged);
        cvars::g_grassFalloffSoftness.SetChangeCallback(&OnFadeChanged);
    }
    return g_grass;
}

// The callbacks and the global pointer go before the delete, so neither a console change nor
// GetGrassSystem can reach a system that is being torn down.
void GrassSystem::Destroy() {
    GrassSystem* g = g_grass;
    if (!g) return;
    cvars::g_grassMaxDistance.SetChangeCallback(nullptr);
    cvars::g_grassFalloffSoftness.SetChangeCallback(nullptr);
    g_grass = nullptr;
    delete g;
}

GrassSystem::~GrassSystem() {
    DestroyKinds();
    for (GrassArea& a : areas) {
        ReleaseTexture(a.colorMap);
        ReleaseTexture(a.lightMap);
    }
    areas.clear();
    blendedLists.clear();
    alphaTestedLists.clear();
    wind.Clear();
}

// The draw instances were made from the model's material, so they are released before the model.
// The lists still hold kind numbers afterwards, so the caller must fill kinds again, as
// ParseDescription does, or drop the lists, as the destructor does.
void GrassSystem::DestroyKinds() {
    for (GrassKind& k : kinds) {
        for (MaterialInstance* i : k.drawInstances) ReleaseInstanceRef(i);
        k.drawInstances.clear();
        ReleaseKindModel(k.model);
    }
    kinds.clear();
}

// Fills kind numbers that are in use but not described, so that they stay valid indices. The names
// count from 0 in each call and may repeat. If no model can be had the kind is still added, and
// DrawBatch draws nothing for it.
void GrassSystem::AddPlaceholders(uint32_t count) {
    ModelManager* manager = GetModelManager();
    for (uint32_t i = 0; i < count; ++i) {
        GrassKind k;
        char name[32];
        std::snprintf(name, sizeof name, "deleted_%u", i);
        k.name = name;
        k.distFactor = 50.0f;
        k.windIntensity = 0.0f;
        k.blended = 0;
        k.useLightMap = 0;
        k.placeholder = true;
        k.model = manager ? manager->GetModel(kDefaultGrassModel) : nullptr;
        if (k.model) {
            ++k.model->refCount;
            if (Material* m = FirstMaterial(k.model)) {
                m->pinWord = SetPin(3, kPinType, m->pinWord);
                m->pinWord = SetPin(1, kPinUser1, m->pinWord);
                PointParam(m, kBonesParam, &fullWindMatrices[0][0], 4 * kMaxWindMatrices);
            }
            // The header word is taken as the number of instances the mesh holds, and is kept at 1
            // or more because it divides the index count: 3600 indices for 60 instances make 60
            // each.
            k.maxInstancesPerBatch = std::clamp<uint32_t>(k.model->meshCount ? k.model->meshInfos[0].headerWord : 1, 1,
                                                          kMaxGrassBatch);
            const Geometry* g = k.model->meshCount ? k.model->meshes[0] : nullptr;
            k.indicesPerInstance = g ? g->indexCount / k.maxInstancesPerBatch : 0;
        }
        kinds.push_back(std::move(k));
    }
}

// Counts afresh from the lists, so it can be run after any change of kinds or lists.
void GrassSystem::RecountInstances() {
    for (GrassKind& k : kinds) k.totalInstances = 0;
    for (auto* lists : {&blendedLists, &alphaTestedLists})
        for (const GrassInstanceList& l : *lists)
            if (l.kind < kinds.size()) kinds[l.kind].totalInstances += l.Count();
}

bool GrassSystem::LoadDescription(const char* fileName) {
    const char* name = fileName ? fileName : "";
    if (!name[0]) return false;
    // Opened first: a description that cannot be read leaves the kinds the
    // earlier files' lists refer to.
    Lexan lexer;
    if (!lexer.OpenFile(name, kLexanPathMode)) {
        VK2_ERROR("Can't open grass description file '%s'. Can't continue loading grass.", name);
        return false;
    }
    const bool ok = ParseDescription(lexer, name);
    lexer.Close();
    return ok;
}

bool GrassSystem::LoadDescriptionText(const char* fileName, const char* text, uint32_t length) {
    const char* name = fileName ? fileName : "";
    if (!name[0]) return false;
    Lexan lexer;
    if (!lexer.OpenMemory(length, name, text, kLexanPathMode)) {
        VK2_ERROR("Can't open grass description file '%s'. Can't continue loading grass.", name);
        return false;
    }
    const bool ok = ParseDescription(lexer, name);
    lexer.Close();
    return ok;
}

// Replaces all kinds. An entry's place in the text is its number in the grass files, so reordering
// entries would move grass to another kind. An entry without a usable model ends the reading, but
// the kinds before it stay and the result is still true.
bool GrassSystem::ParseDescription(Lexan& lexer, const char* name) {
    DestroyKinds();
    descriptionName.Clear();
    ModelManager* manager = GetModelManager();
    LexanToken t;
    bool stop = false;
    while (!stop && lexer.ReadToken(&t)) {
        if (!t.Equals("grass")) continue;
        GrassKind k;
        LexanToken n;
        if (!lexer.ReadToken(&n)) break;
        k.name = Cut27(n);
        if (!lexer.ReadToken(&t) || !t.IsChar('{')) break;
        bool closed = false;
        while (lexer.ReadToken(&t)) {
            if (t.IsChar('}')) {
                closed = true;
                break;
            }
            if (t.Equals("model")) {
                LexanToken m;
                if (!lexer.ReadToken(&m)) break;
                const PathString modelName = TokenPath(m);
                // A second model line replaces the first, whose reference has to be given back.
                ReleaseKindModel(k.model);
                k.model = manager ? manager->GetModel(modelName.CStr()) : nullptr;
                if (k.model) ++k.model->refCount;
                // Instance positions reach the model through this parameter, so a model without it
                // cannot be drawn as grass. A model that was not found fails the same test.
                if (!HasParam(FirstMaterial(k.model), kInstanceDataParam)) {
                    VK2_ERROR("Ошибочный файл модели травы '%s'", modelName.CStr());
                    ReleaseKindModel(k.model);
                    stop = true;
                    break;
                }
            } else if (t.Equals("wind_intensity")) {
                // Read into a copy, so that a failed or non-finite value keeps the default;
                // dist_factor does the same.
                float v = k.windIntensity;
                if (lexer.ReadFloat(&v) && std::isfinite(v)) k.windIntensity = v;
            } else if (t.Equals("dist_factor")) {
                float v = k.distFactor;
                if (lexer.ReadFloat(&v) && std::isfinite(v)) k.distFactor = v;
            } else if (t.Equals("alpha_test")) {
                k.blended = 0;
            } else if (t.Equals("lightmap")) {
                k.useLightMap = 1;
            } else if (t.Equals("colormap")) {
                k.useLightMap = 0;
            } else if (t.Equals("editor_density")) {
                lexer.ReadFloat(&k.editorDensity);
            } else if (t.Equals("editor_size")) {
                lexer.ReadFloat(&k.editorSize);
            } else if (t.Equals("editor_sizeDiff")) {
                lexer.ReadFloat(&k.editorSizeDiff);
            }
        }
        if (stop) break;
        if (!k.model) {
            VK2_ERROR("В файле описания травы '%s' не указана модель для травы '%s'", name, k.name.CStr());
            break;
        }
        (void)closed;
        const RenderModel* model = k.model;
        k.maxInstancesPerBatch =
            std::clamp<uint32_t>(model->meshCount ? model->meshInfos[0].headerWord : 1, 1, kMaxGrassBatch);
        const Geometry* g = model->meshCount ? model->meshes[0] : nullptr;
        k.indicesPerInstance = g ? g->indexCount / k.maxInstancesPerBatch : 0;
        Material* first = FirstMaterial(model);
        PointParam(first, kBonesParam, &windMatrices[0][0], 18);
        if (MaterialParamValue* slot = first ? first->GetParam(kWindParam) : nullptr) {
            const float v[4] = {k.windIntensity, 0, 0, 0};
            SetMaterialParamFloat4(slot, v);
        }
        kinds.push_back(std::move(k));
    }
    // The kinds are new, so their materials need the fade constants for the current console
    // values.
    UpdateFadeParams();
    // Lists of earlier files may name kinds this text lacks. With a highest kind of 5 and 3 kinds
    // read, 5 - 3 + 1 = 3 placeholders bring the count to 6. Without lists m is 0, so a
    // description with no kinds still yields one.
    uint32_t m = 0;
    for (auto* lists : {&blendedLists, &alphaTestedLists})
        for (const GrassInstanceList& l : *lists) m = std::max<uint32_t>(m, l.kind);
    if (m >= kinds.size()) AddPlaceholders(m - uint32_t(kinds.size()) + 1);
    RecountInstances();
    PathString normal = name;
    PathNormalize(normal);
    // Kept in normalised form because LoadImage compares it with the name in the next file.
    descriptionName = normal;
    return true;
}

// With distFactor 0.5, a maximum of 200 and a softness of 0.25, d is 100 and the two values are 4
// and 0.04. A zero divisor or an overflowing quotient gives 0, so no infinity reaches the
// material.
void GrassSystem::UpdateFadeParams() {
    const float maxDistance = cvars::g_grassMaxDistance.GetFloat();
    const float e = cvars::g_grassFalloffSoftness.GetFloat();
    for (GrassKind& k : kinds) {
        Material* m = FirstMaterial(k.model);
        MaterialParamValue* slot = m ? m->GetParam(kFadeParam) : nullptr;
        if (!slot) continue;
        const float d = k.distFactor * maxDistance;
        const float a = e != 0.0f ? 1.0f / e : 0.0f;
        const float b = e * d != 0.0f ? 1.0f / (e * d) : 0.0f;
        const float v[4] = {std::isfinite(a) ? a : 0.0f, std::isfinite(b) ? b : 0.0f, 0.0f, 0.0f};
        SetMaterialParamFloat4(slot, v);
    }
}

uint32_t GrassSystem::GetTotalInstanceCount() const {
    uint32_t n = 0;
    for (const GrassKind& k : kinds) n += k.totalInstances;
    return n;
}

// Sums what the last Draw to get past its early returns counted; while grass is switched off the
// number stands still.
uint32_t GrassSystem::GetVisibleInstanceCount() const {
    uint32_t n = 0;
    for (const GrassKind& k : kinds) n += k.visibleInstances;
    return n;
}

// A file that cannot be loaded is passed over without a message from here. The buffer can be
// released right after LoadImage, which copies the paths and instances it keeps.
void GrassSystem::LoadFile(const char* path, QuadTreeNode* const* leaves, uint32_t leafCount) {
    const char* name = path ? path : "";
    void* image = nullptr;
    uint32_t size = 0;
    if (!FileServer::LoadFile(name, &image, &size)) return;
    LoadImage(name, static_cast<const uint8_t*>(image), size, leaves, leafCount);
    ReleaseTempBuffer(image);
}

// The image holds the signature, the description's name, the areas, a table of instance counts by
// area and kind, and then 32-byte instance records in table order. Several files can be added in
// turn as long as they share a description.
void GrassSystem::LoadImage(const char* path, const uint8_t* p, uint32_t size, QuadTreeNode* const* leaves,
                            uint32_t leafCount) {
    const char* name = path ? path : "";
    if (!p || size < 4 || int32_t(RdU32(p)) != kGrassSignature) {
        VK2_ERROR("Неверная сигнатура файла описания травы %s", name);
        return;
    }
    auto corrupt = [&] { VK2_ERROR("Grass file '%s' corrupted", name); };
    // Everything is checked before anything is taken.
    uint64_t at = 4;
    // Summed in 64 bits, so a huge length from the file cannot wrap round and pass.
    auto need = [&](uint64_t n) { return at + n <= size; };
    if (!need(4)) return corrupt();
    const uint32_t nameLength = RdU32(p + at);
    at += 4;
    // The terminator must lie within the stated length, because the path is built from a plain C
    // string.
    if (!need(nameLength) || nameLength == 0 || !std::memchr(p + at, 0, nameLength)) return corrupt();
    const PathString description(reinterpret_cast<const char*>(p + at));
    at += nameLength;
    if (!need(4)) return corrupt();
    const uint32_t areaCount = RdU32(p + at);
    at += 4;
    struct AreaRecord {
        PathString texture;
        float v[7];
    };
    std::vector<AreaRecord> newAreas;
    for (uint32_t a = 0; a < areaCount; ++a) {
        if (!need(4)) return corrupt();
        const uint32_t l = RdU32(p + at);
        at += 4;
        // 28 bytes are the seven floats after the name. An empty name is allowed and gives an area
        // without maps.
        if (!need(uint64_t(l) + 28) || (l && !std::memchr(p + at, 0, l))) return corrupt();
        AreaRecord r;
        r.texture = l ? PathString(reinterpret_cast<const char*>(p + at)) : PathString();
        at += l;
        for (int k = 0; k < 7; ++k) r.v[k] = RdF32(p + at + 4 * k);
        at += 28;
        for (float f : r.v)
            if (!std::isfinite(f)) return corrupt();
        // These are the half sizes DrawBatch divides by.
        if (!(r.v[3] != 0.0f) || !(r.v[5] != 0.0f)) return corrupt();
        newAreas.push_back(r);
    }
    if (!need(12)) return corrupt();
    const uint32_t rowsR = RdU32(p + at), kindsK = RdU32(p + at + 4), h = RdU32(p + at + 8);
    at += 12;
    // Each table row belongs to an area of this file, so there cannot be more rows than areas.
    if (kindsK > kMaxGrassKindsInFile || rowsR > areaCount) return corrupt();
    const uint64_t entries = uint64_t(rowsR) * kindsK;
    if (!need(entries * 4)) return corrupt();
    std::vector<uint32_t> counts(entries);
    uint64_t total = 0;
    for (uint64_t j = 0; j < entries; ++j) counts[j] = RdU32(p + at + 4 * j), total += counts[j];
    at += entries * 4;
    if (h && !need(total * 32)) return corrupt();

    PathString normal = description;
    PathNormalize(normal);
    // The kinds are shared by number, so a different description would change what the lists
    // already loaded refer to.
    if (!descriptionName.IsEmpty() && !(normal == descriptionName)) {
        VK2_ERROR("Невозможно объединить файлы травы с различными файлами описаний");
        return;
    }
    // Read again for each file, which rebuilds the kinds. It comes before the areas are added, so
    // a failure leaves those as they were.
    if (!LoadDescription(description.CStr())) return;

    const uint32_t areaBase = uint32_t(areas.size());
    for (const AreaRecord& r : newAreas) {
        GrassArea a;
        a.textureName = r.texture;
        if (!r.texture.IsEmpty()) {
            a.colorMap = LoadTextureFromFile(r.texture.CStr(), 0);
            char lm[PathString::kCapacity + 8];
            // The light map's name is the colour map's with _lm added: field gives field_lm.
            std::snprintf(lm, sizeof lm, "%s_lm", r.texture.CStr());
            a.lightMap = LoadTextureFromFile(lm, 0);
            AddTextureRef(a.colorMap);
            AddTextureRef(a.lightMap);
        }
        a.centerX = r.v[0], a.value1 = r.v[1], a.centerZ = r.v[2], a.halfSizeX = r.v[3], a.value4 = r.v[4];
        a.halfSizeZ = r.v[5], a.angle = r.v[6];
        areas.push_back(a);
    }
    // With h at zero the file adds its areas but no instances.
    if (h == 0) return;
    // The table may use more kinds than the description has; placeholders make each of its kind
    // numbers a valid index.
    if (kindsK > kinds.size()) AddPlaceholders(kindsK - uint32_t(kinds.size()));

    const uint8_t* record = p + at;
    std::vector<uint8_t> taken;
    for (uint64_t j = 0; j < entries; ++j) {
        const uint32_t count = counts[j];
        if (!count) continue;
        // The table runs through the kinds within each area. With 4 kinds and 3 areas loaded
        // before, j = 6 is kind 2 of row 1, which becomes area 4.
        const uint32_t kind = uint32_t(j % kindsK);
        const uint16_t area = uint16_t(areaBase + j / kindsK);
        taken.assign(count, 0);
        for (uint32_t li = 0; li < leafCount; ++li) {
            GrassInstanceList list;
            list.leaf = leaves[li];
            list.area = area;
            list.kind = uint8_t(kind);
            for (uint32_t k = 0; k < count; ++k) {
                // A record goes to the first leaf that holds it, so grass on a border is not drawn
                // twice. Records that no leaf holds are left out.
                if (taken[k]) continue;
                float v[8];
                std::memcpy(v, record + 32ull * k, 32);
                if (!list.leaf || !GrassLeafHolds(*list.leaf, v)) continue;
                taken[k] = 1;
                list.instances.insert(list.instances.end(), v, v + 8);
            }
            // Grass of a kind without a model is dropped. Otherwise the kind's blended flag, known
            // since the description was read, decides which pass draws the list.
            if (list.instances.empty() || kind >= kinds.size() || !kinds[kind].model) continue;
            (kinds[kind].blended ? blendedLists : alphaTestedLists).push_back(std::move(list));
        }
        // Moves on by the full count, whether or not the records were taken, to stay in step with
        // the table.
        record += 32ull * count;
    }
    RecountInstances();
}

namespace Scene {

void LoadGrass() {
    // The old system goes even when the scene has no leaves; none is then created, and the wind
    // and draw calls below do nothing.
    GrassSystem::Destroy();
    SceneState& s = GetSceneState();
    if (s.leafTotal == 0) return;
    std::vector<QuadTreeNode*> leaves;
    const BoundingBox& b = s.worldBounds;
    for (uint16_t i = 0; i < s.zoneCount; ++i) {
        SceneZone& z = *s.zones[i].zone;
        for (uint32_t n = z.innerCount; n < z.nodeCount; ++n) {
            QuadTreeNode& leaf = z.nodes[n];
            if (!leaf.isLeaf) continue;
            const BoundingBox& c = leaf.cellBox;
            bool meets = true;
            // Boxes that merely touch the world bounds count as meeting them.
            for (int a = 0; a < 3; ++a) meets = meets && c.min[a] <= b.max[a] && c.max[a] >= b.min[a];
            if (meets) leaves.push_back(&leaf);
        }
    }
    GrassSystem* g = GrassSystem::Create();
    // The folder order sets the area numbers, and the first file loaded settles the description
    // the others must match.
    for (uint32_t i = 0; i < s.grassFolderCount; ++i) {
        PathString path = s.grassFolders[i];
        PathAppendCStr(path, "grass.dat");
        g->LoadFile(path.CStr(), leaves.data(), uint32_t(leaves.size()));
    }
}

void UpdateGrassWind(float gameTime) {
    // Draw copies the wind matrices when it starts, so this has to run before it for the new wind
    // to show in the same frame.
    if (GrassSystem* g = GetGrassSystem()) g->wind.Update(gameTime);
}

void DrawGrass() {
    if (GrassSystem* g = GetGrassSystem()) g->Draw();
}

}  // namespace Scene

}  // namespace vk2::rend
