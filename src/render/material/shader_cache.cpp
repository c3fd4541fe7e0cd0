/*
 * Keeps shader variants in a table filled from a binary cache and creates their GPU objects on
 * first request. Load finds the cache file, LoadFromMemory checks the whole image before replacing
 * the table, and GetShader looks a name up and passes its blob to CreateShaderFromBlob. Entries
 * and lookup records point into fixed name and code buffers that are filled front to back and
 * reset by Clear. The lookup list must stay sorted by name, because the search is binary. Dump and
 * BuildShaderCache write the table back in the layout that LoadFromMemory reads.
 */
#include <algorithm>
#include <cstring>

#include "core/files/file_handle.h"
#include "core/files/file_server.h"
#include "core/files/read_buffers.h"
#include "core/kernel/logger.h"
#include "core/lexan/lexan.h"
#include "core/text/murmur_hash.h"
#include "render/device/render_device.h"
#include "render/material/shader_table.h"

namespace vk2::rend {

namespace {

// Rounds up to a multiple of 16: 16 stays 16 and 17 becomes 32. Values within 15 of the 32-bit
// limit would wrap, so size checks on unverified input do this step in 64 bits.
uint32_t Pad16(uint32_t n) { return (n + 15u) & ~15u; }

// Assembling the word from bytes works at any address and on any byte order. Put32 is the inverse.
uint32_t Le32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void Put32(std::vector<uint8_t>& v, uint32_t x) {
    for (int i = 0; i < 4; ++i) v.push_back(uint8_t(x >> (8 * i)));
}

// A blob is usable when its length word covers exactly a binding table
// that fits in it.
bool BlobIsSound(const uint8_t* blob, uint32_t size) {
    if (size < 8) return false;
    // The last word gives the table's length including the count and itself, so 8 is the smallest
    // value and means no bindings.
    uint32_t l = Le32(blob + size - 4);
    if (l < 8 || l > size) return false;
    uint32_t count = Le32(blob + size - l);
    // The 64-bit product matters: in 32 bits a count of 0x20000000 times 8 would wrap to 0 and
    // pass as an empty table.
    return uint64_t(count) * 8 + 8 == l;
}

const char kCacheFatal[] = "Can't load proper shaders cache file. Can't continue.";

}  // namespace

// The position stands left of the matrix, so GLSL treats it as a row vector. The VK2_ names are
// not declared in this text and must be defined before it is compiled.
const char* const kDefaultVertexShaderGlsl = R"(
layout(location = VK2_ATTR_POSITION) in vec3 inPos;
layout(location = VK2_ATTR_COLOR0) in vec4 inColour;
layout(location = VK2_ATTR_TEXCOORD0) in vec2 inUv;
out vec4 vColour;
out vec2 vUv;
void main() {
    gl_Position = vec4(inPos, 1.0) * VK2_MATRIX(vk2_VC, 0);
    vColour = inColour;
    vUv = inUv;
}
)";

// The two inputs must match the outputs of the default vertex shader in name and type, or the
// program will not link.
const char* const kDefaultPixelShaderGlsl = R"(
uniform sampler2D diffuse_s0;
in vec4 vColour;
in vec2 vUv;
void main() { vk2_Color0 = texture(diffuse_s0, vUv) * vColour; }
)";

// Lays out the code, a binding count, 8 bytes for each binding and a closing length word. With 100
// bytes of code and two bindings the blob has 124 bytes and ends in the value 24. Having the
// length at the end lets a reader find the table without knowing the code size.
std::vector<uint8_t> BuildShaderBlob(const std::string& code, const std::vector<ShaderBinding>& bindings) {
    std::vector<uint8_t> blob(code.begin(), code.end());
    Put32(blob, uint32_t(bindings.size()));
    for (const ShaderBinding& b : bindings) {
        Put32(blob, b.paramId);
        blob.push_back(uint8_t(b.firstRegister));
        blob.push_back(uint8_t(b.firstRegister >> 8));
        blob.push_back(b.registerCount);
        blob.push_back(b.reserved);
    }
    Put32(blob, uint32_t(8 + 8 * bindings.size()));
    return blob;
}

std::vector<ShaderBinding> ShaderEntryBindings(const ShaderEntry& e) {
    std::vector<ShaderBinding> out;
    if (!e.blob || !BlobIsSound(e.blob, e.blobSize)) return out;
    // Steps back from the end by the table length, which lands on the count word. The soundness
    // check above guarantees that the table and its records lie inside the blob.
    const uint8_t* t = e.blob + e.blobSize - Le32(e.blob + e.blobSize - 4);
    uint32_t count = Le32(t);
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* r = t + 4 + 8 * i;
        out.push_back({Le32(r), uint16_t(r[4] | r[5] << 8), r[6], r[7]});
    }
    return out;
}

// ---------------------------------------------------------------------------
// Table

ShaderTable::ShaderTable()
    : m_entries(new ShaderEntry[kShaderTableEntries]()),
      m_names(new char[kShaderNamesBytes]()),
      m_codeStorage(new uint8_t[kShaderCodeBytes + 16]()) {
    // Moves the start up to the next 16-byte boundary, using the 16 spare bytes allocated above.
    // An address ending in 8 moves by 8; the outer mask makes an aligned one move by 0 instead of
    // 16. Ownership stays with m_codeStorage.
    m_code = m_codeStorage.get() + ((16 - (reinterpret_cast<uintptr_t>(m_codeStorage.get()) & 15)) & 15);
}

ShaderTable::~ShaderTable() { ReleaseShaderObjects(); }

// Drops the GPU objects but keeps blobs and names, so GetShader can create each shader again when
// it is next asked for. Handles are reset even when there is no device.
void ShaderTable::ReleaseShaderObjects() {
    plat::GpuDevice* d = GetDevice();
    for (uint32_t i = 0; i < m_count; ++i) {
        if (m_entries[i].shader && d) d->Release(m_entries[i].shader);
        m_entries[i].shader = plat::kNoGpuHandle;
    }
}

void ShaderTable::Clear() {
    // Slots are released while m_count still covers them; resetting the counters first would lose
    // the live handles.
    for (uint32_t i = 0; i < m_count; ++i) ReleaseShaderSlot(&m_entries[i]);
    m_namesUsed = 0;
    m_codeUsed = 0;
    m_count = 0;
    for (uint32_t i = 0; i < kShaderTableEntries; ++i) m_entries[i] = ShaderEntry{};
    m_lookup.clear();
}

// The order has to agree with the strcmp search in GetShader. A stable sort keeps equal names in
// the order they were added, so the earliest one is found.
void ShaderTable::SortLookup() {
    std::stable_sort(m_lookup.begin(), m_lookup.end(), [](const ShaderLookupRecord& a, const ShaderLookupRecord& b) {
        return std::strcmp(a.name, b.name) < 0;
    });
}

void ShaderTable::ReleaseShaderSlot(ShaderEntry* e) {
    if (!e) return;
    if (e->shader)
        if (plat::GpuDevice* d = GetDevice()) d->Release(e->shader);
    e->shader = plat::kNoGpuHandle;
    // Several names can share one entry, so all records that point to it are removed. The slot and
    // its bytes in the name and code buffers are not reused until Clear.
    m_lookup.erase(std::remove_if(m_lookup.begin(), m_lookup.end(),
                                  [e](const ShaderLookupRecord& r) { return r.entry == e; }),
                   m_lookup.end());
}

// Creates the GPU object for an entry and, for a pixel shader, gives it a sort number as its id.
// On failure the entry stays in the table without a shader, so a later GetShader tries again.
void ShaderTable::CreateShaderFromBlob(bool vertex, ShaderEntry* e) {
    if (!e || !e->blob) return;
    e->id = vertex ? (e->id | kShaderVertexBit) : (e->id & ~kShaderVertexBit);
    if (!BlobIsSound(e->blob, e->blobSize)) {
        VK2_ERROR("Shader blob of %u bytes has no binding table", e->blobSize);
        return;
    }
    uint32_t l = Le32(e->blob + e->blobSize - 4);
    // Points into the blob itself, so it is valid as long as the blob is. It is set before the
    // device check and is therefore available without a device.
    e->bindings = e->blob + e->blobSize - l;
    // The code is followed directly by the binding table, not by a terminator, so it is copied
    // into a string before being passed as C text.
    std::string code(reinterpret_cast<const char*>(e->blob), e->blobSize - l);
    plat::GpuDevice* d = GetDevice();
    if (!d) return;
    uint32_t r = vertex ? d->CreateVertexShader(code.c_str(), &e->shader) : d->CreatePixelShader(code.c_str(), &e->shader);
    DeviceLastResult() = r;
    if (r != plat::GPU_OK) {
        e->shader = plat::kNoGpuHandle;
        VK2_ERROR("Cannot create %s shader: %s", vertex ? "vertex" : "pixel", GetDeviceErrorText(r));
        return;
    }
    if (!vertex) {
        // Sort numbers must stay below the limit, so they are renumbered when it is reached. A
        // recalcSortKeys hook runs in place of the plain renumbering.
        if (m_nextSortId >= kShaderSortIdLimit) {
            if (recalcSortKeys)
                recalcSortKeys();
            else
                RenumberPixelShaderSortIds();
        }
        // The number is taken after any renumbering, from the updated counter, and masked so that
        // it cannot set the vertex bit.
        e->id = (e->id & kShaderVertexBit) | (m_nextSortId++ & ~kShaderVertexBit);
    }
}

// Hands out consecutive ids from 0, in table order, to pixel shaders that have a GPU object.
// Existing ids change, so keys built from them have to be computed again.
void ShaderTable::RenumberPixelShaderSortIds() {
    m_nextSortId = 0;
    for (uint32_t i = 0; i < m_count; ++i)
        if (m_entries[i].shader && !(m_entries[i].id & kShaderVertexBit)) m_entries[i].id = m_nextSortId++;
}

// Copies name and blob into the table's buffers; the caller keeps its own. All limits are checked
// before anything is written, so a null result leaves the table unchanged. The returned pointer
// stays good because the entry array never grows.
ShaderEntry* ShaderTable::AddShader(const char* name, uint32_t checksum, const std::vector<uint8_t>& blob) {
    size_t nameBytes = std::strlen(name) + 1;
    if (m_count >= kShaderTableEntries || m_namesUsed + nameBytes > kShaderNamesBytes ||
        uint64_t(m_codeUsed) + ((uint64_t(blob.size()) + 15) & ~uint64_t(15)) > kShaderCodeBytes || !BlobIsSound(blob.data(), uint32_t(blob.size()))) {
        VK2_ERROR("Shader '%s' does not fit the shader table", name);
        return nullptr;
    }
    ShaderEntry* e = &m_entries[m_count++];
    *e = ShaderEntry{};
    std::memcpy(m_code + m_codeUsed, blob.data(), blob.size());
    e->blob = m_code + m_codeUsed;
    e->blobSize = uint32_t(blob.size());
    // Advancing by the padded size keeps the next blob on a 16-byte boundary.
    m_codeUsed += Pad16(uint32_t(blob.size()));
    char* n = m_names.get() + m_namesUsed;
    std::memcpy(n, name, nameBytes);
    m_namesUsed += uint32_t(nameBytes);
    m_lookup.push_back({n, checksum, e});
    SortLookup();
    return e;
}

// Returns the entry for a known name even if its shader could not be created, so a caller has to
// check the handle too. The vertex flag does not take part in the search; it matters when the
// shader is created.
ShaderEntry* ShaderTable::GetShader(const char* name, bool vertex) {
    auto it = std::lower_bound(m_lookup.begin(), m_lookup.end(), name,
                               [](const ShaderLookupRecord& r, const char* n) { return std::strcmp(r.name, n) < 0; });
    if (it != m_lookup.end() && std::strcmp(it->name, name) == 0) {
        if (!it->entry->shader) CreateShaderFromBlob(vertex, it->entry);
        return it->entry;
    }
    std::string path;
    if (!BuildShaderSourcePath(name, vertex, &path)) {
        // With no separator in the path, npos + 1 wraps to 0 and the whole string is kept.
        std::string base = path.substr(path.find_last_of("\\/") + 1);
        VK2_ERROR("Could not open shader file %s", base.c_str());
        return nullptr;
    }
    // This system compiles no shaders at run time: the variant stays without one.
    void* buffer = nullptr;
    uint32_t size = 0;
    uint32_t checksum = 0;
    if (FileServer::LoadFile(path.c_str(), &buffer, &size)) {
        checksum = MurmurHash2(kShaderChecksumSeed, buffer, size);
        ReleaseTempBuffer(buffer);
    }
    (void)checksum;
    Log(LogLevel::FATAL, "Hlsl_compile", 0, "Try to compile shader %s", name);
    return nullptr;
}

// ---------------------------------------------------------------------------
// Reading

bool ShaderTable::Load() {
    uint32_t folder = ComputeShaderFolderChecksum();
    Lexan lexer;
    std::string cacheName;
    // The map file's first token, quoted or bare, names the cache file to open. If the map is
    // missing or empty, the name stays empty and the load fails below.
    if (lexer.OpenFile(kShaderCacheMapName, kLexanPathMode | kLexanRawStrings)) {
        LexanToken t;
        if (lexer.ReadToken(&t)) {
            if (t.Kind() == kTokenString) {
                char text[256] = {};
                t.GetString(text, 255);
                cacheName = text;
            } else {
                cacheName = t.Text().CStr();
            }
        }
    }
    FileHandle fh;
    if (!cacheName.empty()) FileServer::OpenFile(cacheName.c_str(), fh, kStreamRead);
    if (!fh.IsOpen()) {
        VK2_FATAL("%s", kCacheFatal);
        return false;
    }
    Stream* s = fh.GetStream();
    std::vector<uint8_t> data(s->GetSize());
    // A short read empties the buffer, so LoadFromMemory rejects it by size instead of parsing
    // partial data.
    if (!data.empty() && s->ReadAt(data.data(), 0, uint32_t(data.size())) != data.size()) data.clear();
    return LoadFromMemory(data.data(), data.size(), cacheName.c_str(), folder);
}

// The 28-byte header holds the tag, folder checksum, global checksum, code size b, name size n,
// name count k and record count. Code, names padded to 4 bytes, checksums and 8-byte records
// follow. False is returned for a bad tag, a short image or a folder mismatch; a damaged body is
// logged and gives true with the table untouched.
bool ShaderTable::LoadFromMemory(const uint8_t* data, size_t size, const char* name, uint32_t folderChecksum) {
    if (!data || size < 28 || std::memcmp(data, "SC12", 4) != 0) {
        VK2_FATAL("%s", kCacheFatal);
        return false;
    }
    if (Le32(data + 4) != folderChecksum) {
        cacheState = "GLOBAL_OLD";
        // Marking the table stale lets Dump write a file even when saveLocalCache is off.
        stale = true;
        VK2_FATAL("%s", kCacheFatal);
        return false;
    }
    cacheState = "GLOBAL";
    // A different global checksum is no failure: the contents are ignored and the table stays as
    // it was.
    if (Le32(data + 8) != globalFxChecksum) return true;
    uint32_t b = Le32(data + 12), n = Le32(data + 16), k = Le32(data + 20), count = Le32(data + 24);
    auto damaged = [&] {
        VK2_ERROR("Shader cache file '%s' damaged", name);
        return true;
    };
    if (!(n > 0 && n < kShaderNamesBytes && b > 0 && b < kShaderCodeBytes && count > 0 && count <= kShaderCacheMaxRecords))
        return damaged();
    if (count > kShaderTableEntries) return damaged();
    // Offsets are summed in 64 bits so that large header values cannot wrap past the size check.
    // With b = 32, n = 10, k = 1 and one record, names start at 60, checksums at 72, records at
    // 76, and the end is 84.
    uint64_t namesAt = 28 + uint64_t(b), checksumsAt = namesAt + ((uint64_t(n) + 3) & ~uint64_t(3));
    uint64_t recordsAt = checksumsAt + 4 * uint64_t(k), end = recordsAt + 8 * uint64_t(count);
    if (end > size) return damaged();
    // Every record, blob and name is checked before the table changes.
    uint64_t blobBytes = 0, nameCount = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* r = data + recordsAt + 8 * i;
        uint32_t names = Le32(r), blobSize = Le32(r + 4);
        uint64_t padded = (uint64_t(blobSize) + 15) & ~uint64_t(15);
        // The order of the tests matters: the blob is examined after its padded size is known to
        // fit in the code area.
        if (names == 0 || blobSize == 0 || blobBytes + padded > b || !BlobIsSound(data + 28 + blobBytes, blobSize))
            return damaged();
        blobBytes += padded;
        nameCount += names;
    }
    if (blobBytes != b || nameCount != k) return damaged();
    const char* names = reinterpret_cast<const char*>(data + namesAt);
    // Exactly k terminators, the last one at the very end, mean that the strlen walk below finds k
    // names and never leaves the name area.
    uint64_t terminators = 0;
    for (uint32_t i = 0; i < n; ++i) terminators += names[i] == 0;
    if (terminators != k || names[n - 1] != 0) return damaged();

    // From here on nothing can fail, so the old contents are given up only for an image that
    // passed the checks.
    Clear();
    std::memcpy(m_code, data + 28, b);
    std::memcpy(m_names.get(), names, n);
    uint32_t codeAt = 0, nameAt = 0, checksum = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* r = data + recordsAt + 8 * i;
        uint32_t nameTotal = Le32(r), blobSize = Le32(r + 4);
        ShaderEntry* e = &m_entries[m_count++];
        e->blob = m_code + codeAt;
        e->blobSize = blobSize;
        codeAt += Pad16(blobSize);
        // A record can own several names, all leading to the same entry. Names and checksums are
        // matched by position, so both run on across records and are not restarted for each one.
        for (uint32_t j = 0; j < nameTotal; ++j) {
            const char* nm = m_names.get() + nameAt;
            m_lookup.push_back({nm, Le32(data + checksumsAt + 4 * checksum++), e});
            nameAt += uint32_t(std::strlen(nm)) + 1;
        }
    }
    m_codeUsed = codeAt;
    m_namesUsed = nameAt;
    SortLookup();
    return true;
}

// ---------------------------------------------------------------------------
// Writing

void ShaderTable::Dump(const char* path) {
    if ((!saveLocalCache && !stale) || m_count == 0) return;
    PathString full;
    FileServer::GetFullPath(path, full);
    FileHandle fh;
    FileServer::OpenFile(full.CStr(), fh, kStreamWrite);
    if (!fh.IsOpen()) {
        VK2_ERROR("Can't create shader cache dump file '%s'", full.CStr());
        return;
    }
    std::vector<ShaderCacheRecord> records;
    for (uint32_t i = 0; i < m_count; ++i) {
        const ShaderEntry* e = &m_entries[i];
        ShaderCacheRecord rec;
        // Names with checksum 0 are left out, and an entry with no other names is not written at
        // all.
        for (const ShaderLookupRecord& r : m_lookup)
            if (r.entry == e && r.checksum != 0) rec.names.emplace_back(r.name, r.checksum);
        if (rec.names.empty()) continue;
        rec.blob.assign(e->blob, e->blob + e->blobSize);
        records.push_back(std::move(rec));
    }
    std::vector<uint8_t> out = BuildShaderCache(ComputeShaderFolderChecksum(), globalFxChecksum, records);
    if (fh.Write(out.data(), uint32_t(out.size())) != out.size() || !fh.Flush())
        VK2_ERROR("Can't create shader cache dump file '%s'", full.CStr());
    fh.Close();
}

std::vector<uint8_t> BuildShaderCache(uint32_t folderChecksum, uint32_t globalFxChecksum,
                                      const std::vector<ShaderCacheRecord>& records) {
    std::vector<uint8_t> out = {'S', 'C', '1', '2'};
    Put32(out, folderChecksum);
    Put32(out, globalFxChecksum);
    // Reserves the four size fields, which are filled in at the end when the totals are known.
    for (int i = 0; i < 4; ++i) Put32(out, 0);
    if (records.empty()) return out;
    for (const ShaderCacheRecord& r : records) {
        out.insert(out.end(), r.blob.begin(), r.blob.end());
        // Padding is counted from the end of the header, not from the start of the file: a first
        // blob of 20 bytes brings the size from 28 to 60. LoadFromMemory advances by the same
        // padded sizes.
        out.resize(28 + Pad16(uint32_t(out.size() - 28)), 0);
    }
    uint32_t b = uint32_t(out.size() - 28), k = 0;
    size_t namesStart = out.size();
    for (const ShaderCacheRecord& r : records)
        for (const auto& n : r.names) {
            out.insert(out.end(), n.first.begin(), n.first.end());
            out.push_back(0);
            ++k;
        }
    // The name size is taken before padding, because the reader expects the last counted byte to
    // be a terminator.
    uint32_t n = uint32_t(out.size() - namesStart);
    out.resize(namesStart + ((n + 3) & ~3u), 0);
    // Checksums are written in the same nested order as the names, since position is the only link
    // between them.
    for (const ShaderCacheRecord& r : records)
        for (const auto& nm : r.names) Put32(out, nm.second);
    for (const ShaderCacheRecord& r : records) {
        Put32(out, uint32_t(r.names.size()));
        Put32(out, uint32_t(r.blob.size()));
    }
    const uint32_t header[4] = {b, n, k, uint32_t(records.size())};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) out[12 + 4 * i + j] = uint8_t(header[i] >> (8 * j));
    return out;
}

// ---------------------------------------------------------------------------
// Checksums and sources

uint32_t ComputeShaderFolderChecksum(const char* shadersFolder) {
    MurmurHash2State state;
    state.seed = kShaderChecksumSeed;
    std::string pattern = std::string(shadersFolder) + "*";
    std::vector<std::string> files;
    for (const char* f = FileServer::FindFirst(pattern.c_str()); f; f = FileServer::FindNext()) files.push_back(f);
    if (files.empty()) return 0;
    for (const std::string& f : files) {
        void* buffer = nullptr;
        uint32_t size = 0;
        if (!FileServer::LoadFile(f.c_str(), &buffer, &size)) continue;
        MurmurHash2Update(state, buffer, size);
        ReleaseTempBuffer(buffer);
    }
    uint32_t h = state.h;
    // These shifts and the multiplication are the closing mix of MurmurHash2, which the update
    // calls leave to the caller.
    h ^= h >> 13;
    h *= kMurmurMultiplier;
    h ^= h >> 15;
    return h;
}

uint32_t ComputeGlobalFxChecksum(const char* shadersFolder) {
    std::string name = std::string(shadersFolder) + "global.fx";
    void* buffer = nullptr;
    uint32_t size = 0;
    // An unreadable file gives 0, which LoadFromMemory then compares like any other checksum.
    if (!FileServer::LoadFile(name.c_str(), &buffer, &size)) return 0;
    uint32_t h = MurmurHash2(kShaderChecksumSeed, buffer, size);
    ReleaseTempBuffer(buffer);
    return h;
}

// Recovers the source file from a variant name: "skin\base_v SKINNED=1" loses its defines and the
// "_v", then ".fx" is tried before ".vs" or ".ps". When neither exists, path still holds the last
// one tried, which GetShader uses in its message.
bool BuildShaderSourcePath(const char* variant, bool vertex, std::string* path, const char* shadersFolder) {
    std::string base(variant ? variant : "");
    size_t blank = base.find(' ');
    if (blank != std::string::npos) base.resize(blank);
    if (vertex && base.size() >= 2) base.resize(base.size() - 2);
    *path = std::string(shadersFolder) + base + ".fx";
    if (FileServer::FileExists(path->c_str())) return true;
    *path = std::string(shadersFolder) + base + (vertex ? ".vs" : ".ps");
    return FileServer::FileExists(path->c_str());
}

}  // namespace vk2::rend
