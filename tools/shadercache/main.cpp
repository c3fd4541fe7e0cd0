// shadercache: builds the shader cache of a data folder from its GLSL
// sources, with the reader's checksums.
//
//   shadercache <data folder>/shaders [cache folder]
//
// The shaders folder lists the variants to build in "variants.txt" (format
// in render/material/shader_table.h, BuildShaderCacheFromSources).
// Written: "<cache folder>/shaders.sc12" and "<cache folder>/cacheMap.dat"
// naming it as "shaders_cache/shaders.sc12" (the cache folder defaults to
// "<data folder>/shaders_cache"), unless they already hold exactly that.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/files/file_server.h"
#include "core/kernel/logger.h"
#include "render/material/shader_table.h"

namespace fs = std::filesystem;

namespace {
// Errors and warnings of the engine code go to standard error.
class StderrSink : public vk2::LogSink {
public:
    void Write(uint32_t, const char*, int, const char* message) override { std::fprintf(stderr, "%s\n", message); }
};
// The whole file, empty when it cannot be read.
std::string ReadWhole(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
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
    StderrSink sink;
    vk2::CreateLogger()->AddSink(&sink, uint32_t(vk2::LogLevel::WARNING) | uint32_t(vk2::LogLevel::ERROR) |
                                            uint32_t(vk2::LogLevel::FATAL));
    fs::path list = fs::temp_directory_path() / ("shadercache_" + std::to_string(::getpid()) + ".txt");
    std::ofstream(list) << root.string() << "\n";
    bool mounted = vk2::FileServer::Init(list.c_str());
    fs::remove(list, ec);
    if (!mounted) {
        std::fprintf(stderr, "shadercache: cannot mount %s\n", root.c_str());
        return 1;
    }
    std::vector<uint8_t> cache;
    int failures = vk2::rend::BuildShaderCacheFromSources(&cache);
    vk2::FileServer::Shutdown();
    if (failures < 0) {
        std::fprintf(stderr, "shadercache: no usable shaders/variants.txt\n");
        return 1;
    }
    // The build runs the tool every time: files that already hold what it
    // would write stay untouched.
    const std::string mapText = "\"shaders_cache/shaders.sc12\"\n";
    const std::string cacheText(cache.begin(), cache.end());
    if (ReadWhole(cacheFolder / "shaders.sc12") == cacheText && ReadWhole(cacheFolder / "cacheMap.dat") == mapText)
        return failures ? 1 : 0;
    fs::create_directories(cacheFolder, ec);
    std::ofstream out(cacheFolder / "shaders.sc12", std::ios::binary);
    out.write(cacheText.data(), std::streamsize(cacheText.size()));
    std::ofstream map(cacheFolder / "cacheMap.dat", std::ios::binary);
    map << mapText;
    out.close();
    map.close();
    if (!out || !map) {
        std::fprintf(stderr, "shadercache: cannot write into %s\n", cacheFolder.c_str());
        return 1;
    }
    std::printf("shadercache: %s written%s\n", (cacheFolder / "shaders.sc12").c_str(),
                failures ? ", some variants without a source" : "");
    return failures ? 1 : 0;
}
