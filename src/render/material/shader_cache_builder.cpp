/*
 * Turns a list of shader variants and their GLSL sources into the bytes of one cache file. Each
 * listed variant gets its defines put in front of the source text, a binding table scanned from
 * that source, and a checksum. Variants with equal blobs are merged before the records go to
 * BuildShaderCache, and the result is left in the caller's vector, which stays untouched when -1
 * is returned.
 */
#include <map>
#include <sstream>

#include "core/files/file_server.h"
#include "core/files/read_buffers.h"
#include "core/kernel/logger.h"
#include "core/text/murmur_hash.h"
#include "render/material/shader_table.h"

namespace vk2::rend {

namespace {

// Scans the raw text without evaluating preprocessor conditions, so a bind line inside an #ifdef
// counts for every variant of the source. A marker followed by fewer than three numbers is
// ignored; "//@bind 12 4 1" gives parameter 12, first register 4, count 1.
std::vector<ShaderBinding> ReadBindings(const std::string& source) {
    std::vector<ShaderBinding> out;
    std::istringstream in(source);
    std::string line;
    while (std::getline(in, line)) {
        size_t at = line.find("//@bind");
        if (at == std::string::npos) continue;
        unsigned id = 0, reg = 0, count = 0;
        if (std::sscanf(line.c_str() + at + 7, "%u %u %u", &id, &reg, &count) == 3)
            out.push_back({id, uint16_t(reg), uint8_t(count), 0});
    }
    return out;
}

bool LoadText(const std::string& name, std::string* text) {
    void* buffer = nullptr;
    uint32_t size = 0;
    if (!FileServer::LoadFile(name.c_str(), &buffer, &size)) return false;
    text->assign(static_cast<const char*>(buffer), size);
    // The text holds its own copy by now, so the buffer can go back.
    ReleaseTempBuffer(buffer);
    return true;
}

}  // namespace

int BuildShaderCacheFromSources(std::vector<uint8_t>* cache, const char* shadersFolder) {
    std::string variants;
    std::string listName = std::string(shadersFolder) + "variants.txt";
    if (!LoadText(listName, &variants)) {
        VK2_ERROR("Shader variant list '%s' not found", listName.c_str());
        return -1;
    }
    std::vector<ShaderCacheRecord> records;
    std::map<std::vector<uint8_t>, size_t> byBlob;
    std::istringstream in(variants);
    std::string line;
    int failures = 0;
    while (std::getline(in, line)) {
        if (size_t hash = line.find('#'); hash != std::string::npos) line.resize(hash);
        std::istringstream words(line);
        std::string base, word;
        if (!(words >> base)) continue;
        std::vector<std::string> defines;
        // Rebuilt with single blanks, so extra spacing in the list does not change the lookup
        // name.
        std::string name = base;
        while (words >> word) {
            defines.push_back(word);
            name += " " + word;
        }
        bool vertex = base.size() > 2 && base.compare(base.size() - 2, 2, "_v") == 0;
        std::string path, source;
        if (!BuildShaderSourcePath(name.c_str(), vertex, &path, shadersFolder) || !LoadText(path, &source)) {
            VK2_ERROR("No shader source for variant '%s'", name.c_str());
            ++failures;
            continue;
        }
        std::string code;
        // A variant word is NAME=VALUE (a bare NAME means 1).
        for (const std::string& d : defines) {
            const size_t eq = d.find('=');
            code += "#define " + d.substr(0, eq) + " " + (eq == std::string::npos ? "1" : d.substr(eq + 1)) + "\n";
        }
        code += source;
        std::vector<uint8_t> blob = BuildShaderBlob(code, ReadBindings(source));
        uint32_t checksum = MurmurHash2(kShaderChecksumSeed, source.data(), source.size());
        if (checksum == 0) checksum = 1;  // a name without checksum is never written back
        // Equality is on the generated text: "mesh SKINNED" and "mesh SKINNED=1" both yield
        // "#define SKINNED 1", so the second only adds its name.
        auto found = byBlob.find(blob);
        if (found != byBlob.end()) {
            records[found->second].names.emplace_back(name, checksum);
            continue;
        }
        // Stores the index the record is about to get, so this must precede the push_back.
        byBlob.emplace(blob, records.size());
        records.push_back({{{name, checksum}}, blob});
    }
    if (records.size() > kShaderTableEntries) {
        VK2_ERROR("%zu shader programs do not fit the shader table", records.size());
        return -1;
    }
    *cache = BuildShaderCache(ComputeShaderFolderChecksum(shadersFolder), ComputeGlobalFxChecksum(shadersFolder),
                              records);
    return failures;
}

}  // namespace vk2::rend
