#pragma once
// The shader table and the shader cache. Shaders reach the device only as
// precompiled programs from a cache file ("SC12"): each variant's code
// (GLSL text here) followed by its binding table and a length word, found by
// variant name ("mesh SKINNED" for a pixel variant of "shaders\mesh.ps",
// "mesh_v SKINNED" for a vertex variant of "shaders\mesh.vs") through a
// sorted lookup in which several names may share one entry. The cache is
// tied to its sources by two checksums: one over every file of the shaders
// folder and one over "global.fx".
//
// The ShaderTable holds the records the material manager owns: 2048
// entries, the names and code buffers, and the lookup. Device shader
// objects are made on first request.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/gpu/gpu_types.h"

namespace vk2::rend {

constexpr uint32_t kShaderTableEntries = 2048;
constexpr uint32_t kShaderNamesBytes = 0x60000;
constexpr uint32_t kShaderCodeBytes = 0x200000;
constexpr uint32_t kShaderCacheMaxRecords = 0x4000;
constexpr uint32_t kShaderVertexBit = 0x80000000u;
constexpr uint32_t kShaderSortIdLimit = 0x10000;
// The seed of every checksum of the cache (folder, global.fx, sources); the
// cache writer uses the same.
constexpr uint32_t kShaderChecksumSeed = 0x564B3253u;
constexpr const char* kShaderCacheFolder = "shaders_cache/";
constexpr const char* kShaderCacheMapName = "shaders_cache/cacheMap.dat";
constexpr const char* kShadersFolder = "shaders\\";

// One record of a binding table: which common shader parameter a program
// reads from which registers.
struct ShaderBinding {
    uint32_t paramId;
    uint16_t firstRegister;
    uint8_t registerCount;
    uint8_t reserved;
};

struct ShaderEntry {
    const uint8_t* blob = nullptr;
    uint32_t blobSize = 0;
    // A technique's shader slot points here; bindings and id follow.
    plat::GpuHandle shader = plat::kNoGpuHandle;
    const uint8_t* bindings = nullptr;  // count word, then the records
    uint32_t id = 0;                    // bit 31 vertex; else the pixel shader's sort id
};

struct ShaderLookupRecord {
    const char* name;
    uint32_t checksum;
    ShaderEntry* entry;
};

// A blob: code, binding table {count, records}, length word (table + word).
std::vector<uint8_t> BuildShaderBlob(const std::string& code, const std::vector<ShaderBinding>& bindings);
// One shader of a cache file: its names with their source checksums, and its blob.
struct ShaderCacheRecord {
    std::vector<std::pair<std::string, uint32_t>> names;
    std::vector<uint8_t> blob;
};
// A whole cache file (header, padded blobs, names, checksums, records).
std::vector<uint8_t> BuildShaderCache(uint32_t folderChecksum, uint32_t globalFxChecksum,
                                      const std::vector<ShaderCacheRecord>& records);

// The binding records of an entry's blob (empty when it has none).
std::vector<ShaderBinding> ShaderEntryBindings(const ShaderEntry& entry);

class ShaderTable {
public:
    ShaderTable();
    ~ShaderTable();
    ShaderTable(const ShaderTable&) = delete;
    ShaderTable& operator=(const ShaderTable&) = delete;

    // --- the cache ---------------------------------------------------------------
    // Reads the cache file named by "shaders_cache/cacheMap.dat". False (FATAL
    // "Can't load proper shaders cache file. Can't continue.") when it cannot
    // be read, has another magic or was built for other shader sources; true
    // with nothing loaded for another global.fx or a damaged file.
    bool Load();
    // The same from bytes already in memory (the cache file `name`); the
    // folder checksum to match is given.
    bool LoadFromMemory(const uint8_t* data, size_t size, const char* name, uint32_t folderChecksum);
    // Writes the table as a cache file (only with the save-local-cache or the
    // stale flag set and at least one entry; only names with a checksum).
    void Dump(const char* path);

    // --- variants -----------------------------------------------------------------
    // The entry of a variant, its device object made with the vertex flag on
    // first request; none (logged) for a variant the cache lacks.
    ShaderEntry* GetShader(const char* name, bool vertex);
    void CreateShaderFromBlob(bool vertex, ShaderEntry* entry);
    // Releases the entry's object and removes its lookup records.
    void ReleaseShaderSlot(ShaderEntry* entry);
    // Appends a compiled variant (code, binding table and length word) with
    // its name and source checksum; none when a buffer or the table is full.
    ShaderEntry* AddShader(const char* name, uint32_t checksum, const std::vector<uint8_t>& blob);
    // Releases every device object (the table stays).
    void ReleaseShaderObjects();
    // Gives the created pixel shaders the sort ids 0, 1, 2 ... in table order.
    void RenumberPixelShaderSortIds();

    // --- state -----------------------------------------------------------------------
    uint32_t EntryCount() const { return m_count; }
    ShaderEntry* Entry(uint32_t i) { return i < m_count ? &m_entries[i] : nullptr; }
    const std::vector<ShaderLookupRecord>& Lookup() const { return m_lookup; }
    uint32_t globalFxChecksum = 0;
    bool stale = false;
    bool saveLocalCache = false;
    std::string cacheState = "NOT_INIT";
    // Runs instead of the renumbering when the pixel sort ids run out (the
    // material manager renumbers every sort key).
    std::function<void()> recalcSortKeys;

private:
    void Clear();
    void SortLookup();

    std::unique_ptr<ShaderEntry[]> m_entries;
    uint32_t m_count = 0;
    std::unique_ptr<char[]> m_names;
    uint32_t m_namesUsed = 0;
    std::unique_ptr<uint8_t[]> m_codeStorage;
    uint8_t* m_code = nullptr;  // 16-byte aligned
    uint32_t m_codeUsed = 0;
    std::vector<ShaderLookupRecord> m_lookup;
    uint32_t m_nextSortId = 0;
};

// Checksums over the data file system.
uint32_t ComputeShaderFolderChecksum(const char* shadersFolder = kShadersFolder);
uint32_t ComputeGlobalFxChecksum(const char* shadersFolder = kShadersFolder);
// The source of a variant: base name up to the first blank, "_v" dropped
// for a vertex variant, ".fx" or else ".vs" / ".ps"; false when none exists
// (path then holds the last one tried).
bool BuildShaderSourcePath(const char* variant, bool vertex, std::string* path,
                           const char* shadersFolder = kShadersFolder);

// The cache of the mounted shaders folder's GLSL sources: "variants.txt"
// lists one variant name a line ('#' starts a comment), "<base> [DEFINE ...]"
// for a pixel program of "<base>.fx" or "<base>.ps", "<base>_v [DEFINE ...]"
// for a vertex program of "<base>.fx" or "<base>.vs"; each define becomes
// "#define DEFINE 1" before the source, and a source line
// "//@bind <parameter id> <first register> <count>" adds a binding record.
// Variants whose code comes out the same share one record. Returns the
// number of variants without a source (logged), -1 without a list.
int BuildShaderCacheFromSources(std::vector<uint8_t>* cache, const char* shadersFolder = kShadersFolder);

// The built-in default program (position, colour and one texture), GLSL.
extern const char* const kDefaultVertexShaderGlsl;
extern const char* const kDefaultPixelShaderGlsl;

}  // namespace vk2::rend
