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

#include "core/text/fixed_string.h"
#include "render/material/material_instance.h"
#include "render/material/technique.h"

namespace vk2 {
class CVar;
class Lexan;
}

namespace vk2::rend {

struct ShaderStats {
    int entries = 0, pixelShaders = 0, vertexShaders = 0, pixelNames = 0, vertexNames = 0;
};

// The shader cache as the manager uses it: read at start-up and at a full
// reload, asked for variants by technique validation, released at
// shutdown.
class ShaderLibrary {
public:
    virtual ~ShaderLibrary() = default;
    // False: the cache is unusable and start-up cannot go on.
    virtual bool Load() = 0;
    // The slot of a variant, its shader object made on first request; null
    // when the cache lacks it.
    virtual const ShaderSlot* GetShader(const char* variant, bool vertex) = 0;
    // Releases every shader object and forgets the variants.
    virtual void Clear() = 0;
    virtual ShaderStats Stats() const = 0;
    // Gives the pixel shaders new sort ids from *counter (table order).
    virtual void RenumberPixelShaders(uint32_t* counter, uint32_t limit) = 0;
};

// Where the manager's shader library comes from (installed before Init).
using ShaderLibraryFactory = std::unique_ptr<ShaderLibrary> (*)();
void SetShaderLibraryFactory(ShaderLibraryFactory factory);

using ValueTableParseFn = bool (*)(Lexan& lexer);
// The "table" entries of pattern files go to the value tables' parser
// once it is linked in; until then they are skipped.
ValueTableParseFn GetValueTableParser();
void SetValueTableParser(ValueTableParseFn parse);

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
    const ShaderSlot* GetShader(const char* variant, bool vertex);
    const ShaderSlot& DefaultVertexSlot();
    const ShaderSlot& DefaultPixelSlot();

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
    ShaderLibrary* Shaders() { return m_shaders.get(); }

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
    std::unique_ptr<ShaderLibrary> m_shaders;
    bool m_saveLocalCache = false;
    bool m_reloadRequested = false;
    bool m_reloadAll = false;
    ShaderSlot m_defaultPixel;
    ShaderSlot m_defaultVertex;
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
// The next pixel-shader sort id (the shader cache asks when it creates a
// pixel shader).
uint32_t TakeShaderSortId();
void RecalcSortKeys();
// The counters, for tests and statistics.
uint32_t MaterialSortCounter();

// The r_viewMode change callback: every instance selects again.
bool OnViewModeChanged(CVar* variable, uint32_t userData);

// The shader checksum seed (shared by the cache writer and reader).
constexpr uint32_t kShaderChecksumSeed = 0x5643324Bu;

}  // namespace vk2::rend
