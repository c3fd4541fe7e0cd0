#pragma once
// The material manager: the one owner of the material patterns of the
// "materials\" folder (by name), the built-in default pattern, the shaders
// techniques draw with and the value tables; and the sort-id scheme of
// shaders, texture maps, techniques and materials that the render queue
// orders draws by.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/text/fixed_string.h"
#include "render/material/material_instance.h"
#include "render/material/shader_table.h"
#include "render/material/technique.h"
#include "render/material/value_table.h"

namespace vk2 {
class CVar;
class Lexan;
}

namespace vk2::rend {

struct ShaderStats {
    int entries = 0, pixelShaders = 0, vertexShaders = 0, pixelNames = 0, vertexNames = 0;
};

using ValueTableParseFn = bool (*)(Lexan& lexer);
// The "table" entries of pattern files go to the manager's value tables
// (skipped while there is no manager).
ValueTableParseFn GetValueTableParser();

struct MaterialStats {
    int patterns = 0, techniques = 0, materials = 0, instances = 0;
    ShaderStats shaders;
};

class MaterialManager {
public:
    MaterialManager();
    ~MaterialManager();
    MaterialManager(const MaterialManager&) = delete;
    MaterialManager& operator=(const MaterialManager&) = delete;

    // Number of patterns loaded (0: failure). A second call on an
    // initialised manager returns the count without doing anything.
    int Init();
    void Update();
    void Shutdown();

    MaterialPattern* FindPattern(const char* name);
    MaterialPattern* CreateDefaultPattern();
    MaterialPattern* DefaultPattern() const { return m_defaultPattern; }
    const ShaderEntry* GetShader(const char* variant, bool vertex);
    const ShaderEntry& DefaultVertexSlot();
    const ShaderEntry& DefaultPixelSlot();

    // Reload requests: the next Update advances the technique stamp and,
    // with `all`, reads the cache and every pattern file again.
    void RequestReload(bool all);
    bool ReloadRequested() const { return m_reloadRequested; }
    bool ReloadAll() const { return m_reloadAll; }

    bool IsInitialised() const { return m_initialised; }
    const char* CacheState() const { return m_cacheState.CStr(); }
    const PathString& MaterialsFolder() const { return m_materialsFolder; }
    const PathString& ShadersFolder() const { return m_shadersFolder; }
    uint32_t GlobalFxChecksum() const { return m_globalFxChecksum; }
    const std::map<std::string, MaterialPattern*>& Patterns() const { return m_patterns; }
    MaterialStats Stats() const;
    ShaderTable& Shaders() { return *m_shaders; }
    ValueTableMap& Tables() { return m_tables; }

private:
    void Clear();
    void ReloadMaterialPatterns();
    bool CreateDefaultShaders();

    bool m_initialised = false;
    bool m_cacheReady = false;
    std::map<std::string, MaterialPattern*> m_patterns;
    MaterialPattern* m_defaultPattern = nullptr;
    PathString m_materialsFolder;
    PathString m_shadersFolder;
    bool m_staleCache = false;
    uint32_t m_globalFxChecksum = 0;
    FixedString<16> m_cacheState;
    std::unique_ptr<ShaderTable> m_shaders;
    ValueTableMap m_tables;
    bool m_reloadRequested = false;
    bool m_reloadAll = false;
    ShaderEntry m_defaultPixel;
    ShaderEntry m_defaultVertex;
    std::vector<uint8_t> m_defaultPixelBlob;
    std::vector<uint8_t> m_defaultVertexBlob;
};

// The manager of the render device (null before CreateDevice).
MaterialManager* GetMaterialManager();
// The start-up step: MaterialManager::Init of the device's manager (0
// without one); the engine stops with "Can't initialize render materials."
// when it returns 0.
int InitMaterialManager();
// Construction and destruction with the device.
bool CreateMaterialManager();
void DestroyMaterialManager();

// Never null: the default pattern stands in for an unknown name.
MaterialPattern* FindMaterialPattern(const char* name);
Material* CreateMaterialFromPattern(MaterialPattern* pattern);
MaterialInstance* CreateMaterialInstance(Material* material);

// Sort ids. A counter at its limit renumbers everything first.
uint32_t TakeTechniqueSortId();
uint16_t TakeMaterialSortId();
void RecalcSortKeys();
// The counters, for tests and statistics.
uint32_t MaterialSortCounter();

// The r_viewMode change callback: every instance selects again.
bool OnViewModeChanged(CVar* variable, uint32_t userData);

}  // namespace vk2::rend
