#pragma once
// The render device on the recording backend with a data folder of the
// test's own: shaders with their variant list and global.fx, material
// patterns, and a shader cache built from those shaders before the
// material manager starts.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/files/file_server.h"
#include "core/lexan/lexan.h"
#include "render/material/material_manager.h"
#include "render/material/shader_table.h"
#include "render/render_fixture.h"

namespace vk2::rend::test {

// Program sources the recording backend takes as they are; bindings as the
// cache builder reads them.
inline const char* kPlainVertexShader = "//@bind 30 32 1\n//@bind 18 40 3\nvoid main() {}\n";
inline const char* kPlainPixelShader = "//@bind 39 0 1\n//@bind 29 16 1\nvoid main() {}\n";

inline const char* kGlobalFx =
    "/**BEGIN_GLOBAL_PARAMS**/\n"
    "float4x4 ViewProjMatrix : VSPS_REG(0, 1024, 4);\n"
    "float4 ViewMatrixInv[3] : VSPS_REG(4, 1024, 3);\n"
    "float4 ViewerPos : VSPS_REG(7, 0, 1);\n"
    "float4 FogTerm : VSPS_REG(10, 3, 1);\n"
    "float4 FogColor : VSPS_REG(11, 4, 1);\n"
    "sampler DepthSampler : VSPS_SAMP(1024, 8, 1);\n"
    "/**END_GLOBAL_PARAMS**/\n";

class MaterialFixture : public RecordingDeviceFixture {
protected:
    void SetUp() override {
        namespace fs = std::filesystem;
        m_root = fs::temp_directory_path() /
                 ("vk2_mat_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
                  std::to_string(::getpid()));
        fs::remove_all(m_root);
        fs::create_directories(m_root);
        std::ofstream(m_root / "datasources.txt") << m_root.string() << "\n";
        WriteFile("shaders/global.fx", kGlobalFx);
        WriteFile("shaders/test/plain.vs", kPlainVertexShader);
        WriteFile("shaders/test/plain.ps", kPlainPixelShader);
        WriteFile("shaders/variants.txt", "test\\plain_v\ntest\\plain\n");
        WriteFile("materials/misc/console.mmp", PlainPattern(""));
        WriteFile("materials/misc/rect2d.mmp", PlainPattern("param DiffuseSampler { perInstance }\n"));
        ASSERT_TRUE(FileServer::Init((m_root / "datasources.txt").c_str()));
        RecordingDeviceFixture::SetUp();
    }
    void TearDown() override {
        RecordingDeviceFixture::TearDown();
        FileServer::Shutdown();
        std::error_code ec;
        std::filesystem::remove_all(m_root, ec);
    }

    // A pattern with one technique of the plain shaders and the declarations.
    static std::string PlainPattern(const std::string& params, const std::string& technique = "") {
        int n = 0;
        for (size_t at = params.find("param "); at != std::string::npos; at = params.find("param ", at + 1)) ++n;
        return "params " + std::to_string(n) + "\n" + params + "technique main { vs test/plain ps test/plain " +
               technique + " }\n";
    }

    void WriteFile(const std::string& name, const std::string& text) {
        std::filesystem::path p = m_root / name;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << text;
        if (FileServer::IsInitialised()) FileServer::AddFile(p.c_str());
    }

    // Builds the cache over the shaders folder as it stands.
    void BuildCache() {
        std::vector<uint8_t> cache;
        ASSERT_GE(BuildShaderCacheFromSources(&cache), 0);
        std::filesystem::create_directories(m_root / "shaders_cache");
        std::ofstream(m_root / "shaders_cache/shaders.sc12", std::ios::binary)
            .write(reinterpret_cast<const char*>(cache.data()), std::streamsize(cache.size()));
        std::ofstream(m_root / "shaders_cache/cacheMap.dat") << "\"shaders_cache/shaders.sc12\"\n";
        FileServer::AddFile((m_root / "shaders_cache/shaders.sc12").c_str());
        FileServer::AddFile((m_root / "shaders_cache/cacheMap.dat").c_str());
    }

    // Builds the cache and starts the manager; the pattern count.
    int InitMaterials() {
        BuildCache();
        return InitMaterialManager();
    }

    int CountLines(const std::string& text) const {
        int n = 0;
        for (const auto& l : m_log.Lines()) n += l.find(text) != std::string::npos;
        return n;
    }

    // A pattern parsed from text (not listed by the manager).
    MaterialPattern* ParsePattern(const std::string& text, const char* name = "test") {
        auto* p = new MaterialPattern();
        p->Init();
        Lexan lexer;
        lexer.OpenMemory(uint32_t(text.size()), name, text.c_str(), 0);
        m_parsedOk = p->Load(name, lexer);
        m_parsed.push_back(p);
        return p;
    }
    void DestroyParsed() {
        for (MaterialPattern* p : m_parsed) {
            p->Destroy();
            delete p;
        }
        m_parsed.clear();
    }

    std::filesystem::path m_root;
    std::vector<MaterialPattern*> m_parsed;
    bool m_parsedOk = false;
};

}  // namespace vk2::rend::test
