// shadercache: builds the shader cache of a data folder from its GLSL
// sources, with the reader's checksums.
//
//   shadercache <data folder>/shaders [cache folder]
//
// The shaders folder lists the variants to build in "variants.txt", one
// variant name a line ('#' starts a comment): "<base> [DEFINE ...]" for a
// pixel program read from "<base>.fx" or "<base>.ps", "<base>_v [DEFINE ...]"
// for a vertex program from "<base>.fx" or "<base>.vs". Each define becomes
// "#define DEFINE 1" in front of the source. A source line
// "//@bind <parameter id> <first register> <register count>" adds a record to
// the program's binding table. Variants whose code comes out the same
// share one cache record.
//
// Written: "<cache folder>/shaders.sc12" and "<cache folder>/cacheMap.dat"
// naming it (the cache folder defaults to "<data folder>/shaders_cache").
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/files/file_server.h"
#include "core/files/read_buffers.h"
#include "core/kernel/logger.h"
#include "core/text/murmur_hash.h"
#include "render/material/shader_table.h"

namespace fs = std::filesystem;

namespace {

std::vector<vk2::rend::ShaderBinding> ReadBindings(const std::string& source) {
    std::vector<vk2::rend::ShaderBinding> out;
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
    if (!vk2::FileServer::LoadFile(name.c_str(), &buffer, &size)) return false;
    text->assign(static_cast<const char*>(buffer), size);
    vk2::ReleaseTempBuffer(buffer);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: shadercache <data folder>/shaders [cache folder]\n");
        return 2;
    }
    std::error_code ec;
    fs::path shaders = fs::absolute(argv[1], ec);
    if (shaders.filename().empty()) shaders = shaders.parent_path();
    fs::path root = shaders.parent_path();
    fs::path cacheFolder = argc > 2 ? fs::absolute(argv[2], ec) : root / "shaders_cache";
    if (shaders.filename() != "shaders" || !fs::is_directory(shaders)) {
        std::fprintf(stderr, "shadercache: %s is not a folder named \"shaders\"\n", shaders.c_str());
        return 2;
    }
    vk2::CreateLogger();
    fs::path list = fs::temp_directory_path() / ("shadercache_" + std::to_string(::getpid()) + ".txt");
    std::ofstream(list) << root.string() << "\n";
    bool mounted = vk2::FileServer::Init(list.c_str());
    fs::remove(list, ec);
    if (!mounted) {
        std::fprintf(stderr, "shadercache: cannot mount %s\n", root.c_str());
        return 1;
    }
    std::string variants;
    if (!LoadText("shaders\\variants.txt", &variants)) {
        std::fprintf(stderr, "shadercache: no shaders/variants.txt\n");
        return 1;
    }
    std::vector<vk2::rend::ShaderCacheRecord> records;
    std::map<std::vector<uint8_t>, size_t> byBlob;
    std::istringstream in(variants);
    std::string line;
    int failures = 0;
    while (std::getline(in, line)) {
        if (size_t hash = line.find('#'); hash != std::string::npos) line.resize(hash);
        std::istringstream words(line);
        std::string base, word, name;
        if (!(words >> base)) continue;
        std::vector<std::string> defines;
        name = base;
        while (words >> word) {
            defines.push_back(word);
            name += " " + word;
        }
        bool vertex = base.size() > 2 && base.compare(base.size() - 2, 2, "_v") == 0;
        std::string path, source;
        if (!vk2::rend::BuildShaderSourcePath(name.c_str(), vertex, &path) || !LoadText(path, &source)) {
            std::fprintf(stderr, "shadercache: no source for '%s'\n", name.c_str());
            ++failures;
            continue;
        }
        std::string code;
        for (const std::string& d : defines) code += "#define " + d + " 1\n";
        code += source;
        std::vector<uint8_t> blob = vk2::rend::BuildShaderBlob(code, ReadBindings(source));
        uint32_t checksum = vk2::MurmurHash2(vk2::rend::kShaderChecksumSeed, source.data(), source.size());
        if (checksum == 0) checksum = 1;  // a record without checksum would never be written back
        auto found = byBlob.find(blob);
        if (found != byBlob.end()) {
            records[found->second].names.emplace_back(name, checksum);
            continue;
        }
        byBlob.emplace(blob, records.size());
        records.push_back({{{name, checksum}}, blob});
    }
    if (records.size() > vk2::rend::kShaderTableEntries) {
        std::fprintf(stderr, "shadercache: %zu programs do not fit the shader table\n", records.size());
        return 1;
    }
    std::vector<uint8_t> cache = vk2::rend::BuildShaderCache(vk2::rend::ComputeShaderFolderChecksum(),
                                                             vk2::rend::ComputeGlobalFxChecksum(), records);
    vk2::FileServer::Shutdown();
    fs::create_directories(cacheFolder, ec);
    std::ofstream out(cacheFolder / "shaders.sc12", std::ios::binary);
    out.write(reinterpret_cast<const char*>(cache.data()), std::streamsize(cache.size()));
    std::ofstream map(cacheFolder / "cacheMap.dat");
    map << "\"shaders_cache/shaders.sc12\"\n";
    if (!out || !map) {
        std::fprintf(stderr, "shadercache: cannot write into %s\n", cacheFolder.c_str());
        return 1;
    }
    std::printf("shadercache: %zu programs written to %s\n", records.size(), (cacheFolder / "shaders.sc12").c_str());
    return failures ? 1 : 0;
}
