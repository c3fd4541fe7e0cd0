#pragma once
// The render device on the recording backend with a file server mounted
// on a temporary folder of the test's own, and DDS files written into it.
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/files/file_server.h"
#include "render/queue/global_shader_params.h"
#include "render/render_fixture.h"
#include "render/texture/dds.h"
#include "render/texture/texture.h"
#include "render/texture/texture_file.h"

namespace vk2::rend::test {

// A DDS file: header for the format, then `payload` (or zeros for every level).
inline std::vector<uint8_t> MakeDds(uint32_t format, uint32_t w, uint32_t h, uint32_t levels, bool cube = false,
                                    const std::vector<uint8_t>& payload = {}) {
    std::vector<uint8_t> file = BuildDdsHeader(format, w, h, 1, levels, cube);
    if (!payload.empty()) {
        file.insert(file.end(), payload.begin(), payload.end());
        return file;
    }
    DdsInfo info;
    if (ParseDdsHeader(file.data(), uint64_t(1) << 40, &info) == DdsStatus::kOk) file.resize(info.dataEnd, 0);
    return file;
}

inline void SetField(std::vector<uint8_t>& file, size_t offset, uint32_t value) {
    std::memcpy(&file[offset], &value, 4);
}

class TextureFixture : public RecordingDeviceFixture {
protected:
    void SetUp() override {
        namespace fs = std::filesystem;
        m_root = fs::temp_directory_path() /
                 ("vk2_tex_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
                  std::to_string(::getpid()));
        fs::create_directories(m_root / "textures" / "misc");
        std::ofstream(m_root / "datasources.txt") << m_root.string() << "\n";
        WriteFile("textures/misc/no_texture.dds", MakeDds(plat::FMT_A8R8G8B8, 4, 4, 1));
        ASSERT_TRUE(FileServer::Init((m_root / "datasources.txt").c_str()));
        RecordingDeviceFixture::SetUp();
        // The texture tests count handles, maps and remaps of their own: the
        // render queue's scene textures are put away first.
        ShutdownGlobalShaderParams();
    }
    void TearDown() override {
        RecordingDeviceFixture::TearDown();
        FileServer::Shutdown();
        std::error_code ec;
        std::filesystem::remove_all(m_root, ec);
    }
    // Writes a file below the mounted folder and enters it into the table.
    void WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) {
        std::filesystem::path p = m_root / name;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        if (FileServer::IsInitialised()) FileServer::AddFile(p.c_str());
    }
    std::string Path(const std::string& name) const { return (m_root / name).string(); }
    int CountLines(const std::string& text) const {
        int n = 0;
        for (const auto& l : m_log.Lines()) n += l.find(text) != std::string::npos;
        return n;
    }

    std::filesystem::path m_root;
};

}  // namespace vk2::rend::test
