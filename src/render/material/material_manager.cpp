/*
 * Runs the single material manager, which loads shaders, value tables and pattern files, hands out
 * patterns, materials and instances, and numbers them for draw sorting. CreateMaterialManager
 * comes first and sets up the built-in shaders, the table callbacks and the instance pool; Init
 * then reads the files. A pattern that cannot be found is replaced by a built-in one, made on
 * first need. Reload requests are only noted and are carried out by Update. The sort counters are
 * shared globals, and when one runs out RecalcSortKeys numbers everything afresh.
 */
#include "render/material/material_manager.h"

#include <cctype>
#include <cstring>

#include "core/console/cvar.h"
#include "core/files/file_server.h"
#include "core/files/read_buffers.h"
#include "core/kernel/logger.h"
#include "core/lexan/lexan.h"
#include "core/text/murmur_hash.h"
#include "core/text/path.h"
#include "render/device/render_device.h"
#include "render/texture/texture.h"

namespace vk2::rend {

namespace {

MaterialManager* g_manager = nullptr;

// Technique ids are copied into 16 bits, and material ids fill the top 12 bits of a material key,
// which is where 65536 and 4096 come from.
constexpr uint32_t kTechniqueSortLimit = 0x10000;
constexpr uint32_t kMaterialSortLimit = 4096;
uint32_t g_techniqueCounter = 0;
uint32_t g_materialCounter = 0;
bool g_renumbering = false;
bool g_creatingDefault = false;

// The built-in default program: the position through the three rows of
// BonesTransform (register 30) and ViewProjMatrix (register 0); the colour
// is the clip depth times 0.005, drawn as (c, 0, 1 - c, 1).
constexpr const char* kDefaultVertexProgram = R"(
layout(location = VK2_ATTR_POSITION) in vec3 inPos;
out vec4 vDepthColour;
void main() {
    vec4 p = vec4(inPos, 1.0);
    vec4 world = vec4(dot(vk2_VC[30], p), dot(vk2_VC[31], p), dot(vk2_VC[32], p), 1.0);
    gl_Position = world * VK2_MATRIX(vk2_VC, 0);
    vDepthColour = vec4(gl_Position.z * 0.005);
}
)";
// At a clip depth of 100 the colour value is 0.5, which draws (0.5, 0, 0.5, 1).
constexpr const char* kDefaultPixelProgram = R"(
in vec4 vDepthColour;
void main() { vk2_Color0 = vec4(vDepthColour.x, 0.0, 1.0 - vDepthColour.x, 1.0); }
)";

// The default for BonesTransform is the identity, so an instance that sets no bones is drawn
// without that transform changing it.
constexpr const char* kDefaultPatternText = R"(
vertex X
params 1
param BonesTransform { float4x3 perInstance default ((1 0 0 0) (0 1 0 0) (0 0 1 0)) }
technique default
{
    pass opacity
    conditions { NotDraw 0 }
    ps default
    vs default
    state ColorWrite rgb
}
)";

// Makes the key of the pattern map, so that names differing in case or slash direction meet:
// "Stone/Wall" becomes "stone\wall". A null name becomes the empty key.
std::string NormalPatternName(const char* name) {
    std::string s(name ? name : "");
    if (s.size() > 251) s.resize(251);
    // The cast is needed because tolower is undefined for negative char values.
    for (char& c : s) c = c == '/' ? '\\' : char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// A built-in entry over its own blob (code, binding table, length word).
void MakeBuiltInEntry(ShaderEntry* entry, std::vector<uint8_t>* blob, const char* code,
                      const std::vector<ShaderBinding>& bindings, bool vertex) {
    *blob = BuildShaderBlob(code, bindings);
    // The entry points into the vector's storage, so the blob must live as long as the entry and
    // must not be changed afterwards.
    entry->blob = blob->data();
    entry->blobSize = uint32_t(blob->size());
    // The binding table is the tail of the blob, 8 bytes plus 8 per binding. The default vertex
    // shader has two bindings, so its table starts 24 bytes before the end.
    uint32_t tableBytes = 8 + 8 * uint32_t(bindings.size());
    entry->bindings = blob->data() + blob->size() - tableBytes;
    entry->id = vertex ? kShaderVertexBit : 0;
}

ValueTable* FindTable(const char* name) {
    return g_manager ? const_cast<ValueTable*>(g_manager->Tables().Find(name)) : nullptr;
}
float EvaluateTable(const ValueTable* table, float x) { return table ? table->Evaluate(x) : 0.0f; }
bool ParseTable(Lexan& lexer) { return g_manager && g_manager->Tables().AddValueTable(lexer); }

void ReleaseSlotShader(ShaderEntry* slot) {
    if (slot->shader && GetDevice()) GetDevice()->Release(slot->shader);
    // An empty handle lets CreateDefaultShaders build the built-in shader again later.
    slot->shader = plat::kNoGpuHandle;
}

}  // namespace

ValueTableParseFn GetValueTableParser() { return g_manager ? ParseTable : nullptr; }

MaterialManager* GetMaterialManager() { return g_manager; }

int InitMaterialManager() { return g_manager ? g_manager->Init() : 0; }

// A second call keeps the existing manager. Without this call InitMaterialManager does nothing and
// returns 0.
bool CreateMaterialManager() {
    if (g_manager) return true;
    g_manager = new (std::nothrow) MaterialManager();
    return g_manager != nullptr;
}

void DestroyMaterialManager() {
    if (!g_manager) return;
    g_manager->Shutdown();
    // The destructor calls Clear once more, after Shutdown has already emptied the pattern map and
    // reset the built-in shader handles.
    delete g_manager;
    g_manager = nullptr;
}

// ---------------------------------------------------------------------------
// The manager

MaterialManager::MaterialManager() {
    m_cacheState = "NOT_INIT";
    m_shaders = std::make_unique<ShaderTable>();
    // The shader table gets the renumbering as a callback, so it can start one that also covers
    // techniques and materials.
    m_shaders->recalcSortKeys = [] { RecalcSortKeys(); };
    MakeBuiltInEntry(&m_defaultVertex, &m_defaultVertexBlob, kDefaultVertexProgram,
                     {{kParamViewProjMatrix, 0, 4, 0}, {kParamBonesTransform, 30, 3, 0}}, true);
    MakeBuiltInEntry(&m_defaultPixel, &m_defaultPixelBlob, kDefaultPixelProgram, {}, false);
    // These function pointers go through the global manager, so while there is none a lookup finds
    // nothing and evaluation of a null table gives 0.
    ValueTableLink& link = GetValueTableLink();
    link.find = FindTable;
    link.evaluate = EvaluateTable;
    EnsureMaterialInstancePool();
}

MaterialManager::~MaterialManager() { Clear(); }

// Returns the number of patterns loaded, or the number held if it has already succeeded. A failure
// leaves m_initialised false, so a later call tries again.
int MaterialManager::Init() {
    if (m_initialised) return int(m_patterns.size());
    m_materialsFolder = "materials\\/";
    PathNormalize(m_materialsFolder);
    m_shadersFolder = "shaders\\/";
    PathNormalize(m_shadersFolder);
    m_cacheState = "UNUSE";
    PathString globalFx;
    globalFx.Printf("%sglobal.fx", m_shadersFolder.CStr());
    void* buffer = nullptr;
    uint32_t size = 0;
    // Stays 0 when global.fx cannot be read; loading continues all the same.
    m_globalFxChecksum = 0;
    if (FileServer::LoadFile(globalFx.CStr(), &buffer, &size)) {
        m_globalFxChecksum = MurmurHash2(kShaderChecksumSeed, buffer, size);
        ReleaseTempBuffer(buffer);
    }
    m_cacheReady = true;
    // Has to be set before Load, so that the table has the checksum while it loads.
    m_shaders->globalFxChecksum = m_globalFxChecksum;
    bool loaded = m_shaders->Load();
    m_cacheState = m_shaders->cacheState.c_str();
    m_staleCache = m_shaders->stale;
    if (!loaded) return 0;
    LoadMaterialTables(m_materialsFolder.CStr(), m_tables);

    PathString pattern;
    pattern.Printf("%s*.mmp", m_materialsFolder.CStr());
    std::vector<std::string> files;
    // FindNext takes no handle, so the list is completed before any pattern is loaded and could
    // start a search of its own.
    for (const char* f = FileServer::FindFirst(pattern.CStr()); f; f = FileServer::FindNext()) files.push_back(f);
    int count = 0;
    size_t folderLength = m_materialsFolder.Length();
    for (const std::string& file : files) {
        std::string name = NormalPatternName(file.c_str());
        // Both sides are normalised before comparing, so case and slashes do not matter.
        // "materials\Stone\Wall.mmp" loses its folder here and its extension below, leaving
        // "stone\wall".
        if (name.compare(0, folderLength, NormalPatternName(m_materialsFolder.CStr())) == 0)
            name.erase(0, folderLength);
        size_t dot = name.rfind('.');
        // A dot counts as the start of an extension only if no slash follows it, so a dot in a
        // folder name is kept.
        if (dot != std::string::npos && name.find_first_of("/\\", dot) == std::string::npos) name.erase(dot);
        // Skips files whose names differ only in case, and patterns that an earlier unfinished
        // Init already loaded.
        if (m_patterns.count(name)) continue;
        if (name.size() > kPatternNameCapacity) {
            VK2_ERROR("Pattern name '%s' is longer than %u characters; the pattern is not loaded", name.c_str(),
                      kPatternNameCapacity);
            continue;
        }
        Lexan lexer;
        if (!lexer.OpenFile(file.c_str(), 0)) {
            VK2_ERROR("Can't open pattern file '%s'", file.c_str());
            return count;
        }
        auto* p = new MaterialPattern();
        p->Init();
        if (p->Load(name.c_str(), lexer)) {
            m_patterns[name] = p;
            ++count;
        } else {
            // A pattern that fails to load never enters the map, so it has to be destroyed here.
            p->Destroy();
            delete p;
        }
    }
    if (count == 0) {
        VK2_ERROR("There is no valid .mmp files in '%s' folder", m_materialsFolder.CStr());
        return 0;
    }
    m_initialised = true;
    return count;
}

// The fallback is not stored under the requested name, so each lookup of a missing pattern logs
// again.
MaterialPattern* MaterialManager::FindPattern(const char* name) {
    std::string key = NormalPatternName(name);
    auto it = m_patterns.find(key);
    if (it != m_patterns.end()) return it->second;
    VK2_ERROR("Can't find material pattern '%s'", name ? name : "");
    return CreateDefaultPattern();
}

// Creates only what is missing. A failed shader has its handle reset, so the next call tries it
// again, and the result is true only when both exist.
bool MaterialManager::CreateDefaultShaders() {
    plat::GpuDevice* device = GetDevice();
    if (!device) return false;
    if (!m_defaultVertex.shader) {
        Log(LogLevel::FATAL, "Hlsl_compile", 0, "Try to compile shader %s", "default_vs");
        DeviceLastResult() = device->CreateVertexShader(kDefaultVertexProgram, &m_defaultVertex.shader);
        if (DeviceLastResult() != plat::GPU_OK) m_defaultVertex.shader = plat::kNoGpuHandle;
    }
    if (!m_defaultPixel.shader) {
        Log(LogLevel::FATAL, "Hlsl_compile", 0, "Try to compile shader %s", "default");
        DeviceLastResult() = device->CreatePixelShader(kDefaultPixelProgram, &m_defaultPixel.shader);
        if (DeviceLastResult() != plat::GPU_OK) m_defaultPixel.shader = plat::kNoGpuHandle;
    }
    return m_defaultVertex.shader && m_defaultPixel.shader;
}

MaterialPattern* MaterialManager::CreateDefaultPattern() {
    // The flag stops recursion: if loading the pattern asks for a default slot, DefaultVertexSlot
    // or DefaultPixelSlot would come back here. That inner call gets null.
    if (m_defaultPattern || g_creatingDefault) return m_defaultPattern;
    g_creatingDefault = true;
    CreateDefaultShaders();
    auto* p = new MaterialPattern();
    p->Init();
    Lexan lexer;
    if (!lexer.OpenMemory(uint32_t(std::strlen(kDefaultPatternText)), "DefaultMaterial", kDefaultPatternText, 0) ||
        !p->Load("defaultmaterial", lexer)) {
        VK2_FATAL("The built-in default material pattern does not parse");
    }
    p->ValidateAll();
    // A pattern loaded from a file under this name is destroyed and replaced. The map then owns
    // the built-in pattern, and m_defaultPattern is just a second pointer to it.
    auto it = m_patterns.find("defaultmaterial");
    if (it != m_patterns.end()) {
        it->second->Destroy();
        delete it->second;
    }
    m_patterns["defaultmaterial"] = p;
    m_defaultPattern = p;
    g_creatingDefault = false;
    return p;
}

// The built-in names are answered before the shader table is asked. Their entry is returned even
// if compiling failed, in which case its shader handle is empty.
const ShaderEntry* MaterialManager::GetShader(const char* variant, bool vertex) {
    if (!variant) return nullptr;
    if (vertex ? (!std::strcmp(variant, "default_v") || !std::strcmp(variant, "default_vs"))
               : !std::strcmp(variant, "default")) {
        CreateDefaultShaders();
        return vertex ? &m_defaultVertex : &m_defaultPixel;
    }
    return m_shaders->GetShader(variant, vertex);
}

const ShaderEntry& MaterialManager::DefaultVertexSlot() {
    // Once the default pattern exists no further attempt is made here, and the slot is returned as
    // it is, even with an empty handle.
    if (!m_defaultVertex.shader && !m_defaultPattern) CreateDefaultPattern();
    return m_defaultVertex;
}

const ShaderEntry& MaterialManager::DefaultPixelSlot() {
    if (!m_defaultPixel.shader && !m_defaultPattern) CreateDefaultPattern();
    return m_defaultPixel;
}

// Only records the request. The last call before Update decides whether files are read or
// techniques are merely selected again.
void MaterialManager::RequestReload(bool all) {
    m_reloadRequested = true;
    m_reloadAll = all;
}

void MaterialManager::ReloadMaterialPatterns() {
    for (auto& [name, pattern] : m_patterns) {
        // The built-in pattern has no file to read.
        if (pattern == m_defaultPattern) continue;
        PathString path;
        // The map key lost its folder and extension in Init, so both are put back.
        path.Printf("%s/%s.mmp", m_materialsFolder.CStr(), name.c_str());
        Lexan lexer;
        if (!lexer.OpenFile(path.CStr(), 0)) {
            VK2_ERROR("Can't open pattern file '%s'", name.c_str());
            // Its shaders were read again: the techniques fetch them anew at
            // their next selection.
            for (Technique* t : pattern->techniques)
                if (t) t->valid = 0;
            continue;
        }
        // Reloading in place keeps the pattern's address, which materials and instances hold as a
        // plain pointer.
        pattern->Reload(lexer);
    }
}

void MaterialManager::Update() {
    if (!m_reloadRequested) return;
    if (m_reloadAll) {
        // Shaders are read before the patterns, so that reloaded techniques find the new ones.
        m_shaders->Load();
        m_cacheState = m_shaders->cacheState.c_str();
        ReloadMaterialPatterns();
    }
    // Comes after the reload, so instances select from the new techniques. Without a full reload
    // this is the whole effect on them.
    AdvanceMaterialSelectionStamp();
    m_reloadRequested = false;
    m_staleCache = false;
}

void MaterialManager::Clear() {
    for (auto& [name, pattern] : m_patterns) {
        pattern->Destroy();
        delete pattern;
    }
    m_patterns.clear();
    // Already deleted with the map's patterns, so the pointer is only cleared.
    m_defaultPattern = nullptr;
    m_shaders->ReleaseShaderObjects();
    ReleaseSlotShader(&m_defaultPixel);
    ReleaseSlotShader(&m_defaultVertex);
    m_tables.Clear();
    m_initialised = false;
}

void MaterialManager::Shutdown() {
    // No command of this system asks for a local cache copy, so nothing is
    // written here.
    Clear();
    // Invalidates every remaining instance pointer, so no instance may be used after Shutdown.
    FreeMaterialInstancePool();
}

MaterialStats MaterialManager::Stats() const {
    MaterialStats s;
    s.patterns = int(m_patterns.size());
    for (const auto& [name, p] : m_patterns) {
        s.techniques += int(p->techniques.size());
        s.materials += int(p->materials.size());
        for (const Material* m : p->materials) s.instances += m->refCount.load() - 1;
    }
    for (uint32_t i = 0; i < m_shaders->EntryCount(); ++i) {
        const ShaderEntry* e = m_shaders->Entry(i);
        ++s.shaders.entries;
        if (!e->shader) continue;
        if (e->id & kShaderVertexBit) ++s.shaders.vertexShaders;
        else ++s.shaders.pixelShaders;
    }
    // Counts names where the loop above counts entries; an entry reached by three names adds three
    // here.
    for (const ShaderLookupRecord& r : m_shaders->Lookup()) {
        if (!r.entry || !r.entry->shader) continue;
        if (r.entry->id & kShaderVertexBit) ++s.shaders.vertexNames;
        else ++s.shaders.pixelNames;
    }
    return s;
}

// ---------------------------------------------------------------------------
// Materials and instances

MaterialPattern* FindMaterialPattern(const char* name) {
    return g_manager ? g_manager->FindPattern(name) : nullptr;
}

Material* CreateMaterialFromPattern(MaterialPattern* pattern) {
    if (!pattern) return nullptr;
    auto* m = new (std::nothrow) Material();
    if (!m) return nullptr;
    m->Init(pattern);
    // Listing makes the material visible to RecalcSortKeys. It follows Init, so the material
    // already has its slots and keys when a renumbering reaches it.
    pattern->materials.push_back(m);
    return m;
}

// Gives null when the material is null or the pool cannot grow. The instance starts with a count
// of zero, so the caller should take a reference with AddInstanceRef.
MaterialInstance* CreateMaterialInstance(Material* material) {
    if (!material) return nullptr;
    MaterialInstance* instance = AllocMaterialInstance();
    return instance ? instance->Init(material) : nullptr;
}

// ---------------------------------------------------------------------------
// Sort ids

uint32_t TakeTechniqueSortId() {
    // Ids of destroyed techniques are not handed back, so renumbering closes the gaps. If all
    // 65536 are truly in use, later techniques share the last id.
    if (g_techniqueCounter >= kTechniqueSortLimit) RecalcSortKeys();
    if (g_techniqueCounter >= kTechniqueSortLimit) return kTechniqueSortLimit - 1;
    return g_techniqueCounter++;
}

uint16_t TakeMaterialSortId() {
    // Works like the technique counter with a limit of 4096, but running out is reported as fatal.
    if (g_materialCounter >= kMaterialSortLimit) RecalcSortKeys();
    if (g_materialCounter >= kMaterialSortLimit) {
        VK2_FATAL("Scene contain too many render resources");
        return uint16_t(kMaterialSortLimit - 1);
    }
    return uint16_t(g_materialCounter++);
}

uint32_t MaterialSortCounter() { return g_materialCounter; }

void RecalcSortKeys() {
    // Reached when something inside the renumbering asks for another one, which means that even
    // compact numbering does not fit.
    if (g_renumbering) {
        VK2_FATAL("Scene contain too many render resources");
        return;
    }
    g_renumbering = true;
    // Shader and texture ids are settled first, because the technique copies and material keys
    // below are built from them.
    if (g_manager) g_manager->Shaders().RenumberPixelShaderSortIds();
    RenumberTexMapSortIds();
    g_materialCounter = 0;
    g_techniqueCounter = 0;
    if (g_manager) {
        for (const auto& [name, p] : g_manager->Patterns()) {
            // Invalid techniques are numbered too, so they have an id when they become valid. Past
            // the limit a technique keeps its old one.
            for (Technique* t : p->techniques)
                if (t) t->techniqueId = g_techniqueCounter < kTechniqueSortLimit ? g_techniqueCounter++ : t->techniqueId;
            for (Material* m : p->materials) {
                if (g_materialCounter < kMaterialSortLimit)
                    m->sortId = uint16_t(g_materialCounter++);
                else
                    VK2_FATAL("Scene contain too many render resources");
            }
            // Only valid techniques have their copies refreshed, and this has to follow the
            // numbering above.
            for (Technique* t : p->techniques) {
                if (!t || !t->valid) continue;
                t->techniqueSortCopy = uint16_t(t->techniqueId);
                t->pixelSortCopy = t->pixelSlot ? uint16_t(t->pixelSlot->id) : 0;
            }
            // Keys contain the material's sort id, so they are rebuilt only after the ids of this
            // pattern's materials are final.
            for (Material* m : p->materials)
                for (int t = int(p->techniques.size()) - 1; t >= 0; --t)
                    if (p->techniques[t] && p->techniques[t]->valid) m->UpdateTechniqueKey(t);
        }
    }
    g_renumbering = false;
}

bool OnViewModeChanged(CVar*, uint32_t) {
    // InstanceDrawPins reads the view mode when techniques are selected, so cached selections are
    // out of date once it changes.
    AdvanceMaterialSelectionStamp();
    return true;
}

}  // namespace vk2::rend
