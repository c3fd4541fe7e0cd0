// A mounted file server over the script fixtures and a pack built for the
// test, under a running script server.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include "core/files/file_server.h"
#include "core/files/pack_writer.h"
#include "script_fixture.h"

namespace vk2::test {

class ScriptFilesTest : public ScriptTest {
protected:
    void SetUp() override {
        namespace fs = std::filesystem;
        m_temp = fs::path(::testing::TempDir()) /
                 ("vk2_script_" + std::to_string(::getpid()) + "_" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(m_temp);
        PackWriter pack;
        const std::string packed = "packed_value = 42\n";
        ASSERT_TRUE(pack.AddEntry("packed/inpack.lua", packed.data(),
                                  static_cast<uint32_t>(packed.size())));
        ASSERT_TRUE(pack.Save((m_temp / "extra.pak").c_str()));
        const fs::path list = m_temp / "datasources.txt";
        std::ofstream(list) << VK2_FIXTURES_DIR "/script\n" << (m_temp / "extra.pak").string() << "\n";
        ASSERT_TRUE(FileServer::Init(list.c_str()));
        ScriptTest::SetUp();
    }

    void TearDown() override {
        ScriptTest::TearDown();
        FileServer::Shutdown();
        std::error_code ec;
        std::filesystem::remove_all(m_temp, ec);
    }

    std::string TempPath(const char* name) const { return (m_temp / name).string(); }

    static std::string ReadAll(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // How the library names a string chunk: traces and run-time messages
    // keep LUA_IDSIZE bytes, compiler messages 80.
    static std::string ShortSource(const std::string& chunk, size_t size = LUA_IDSIZE) {
        const size_t room = size - sizeof(" [string \"...\"] ");
        if (chunk.size() > room) return "[string \"" + chunk.substr(0, room) + "...\"]";
        return "[string \"" + chunk + "\"]";
    }

    std::filesystem::path m_temp;
};

}  // namespace vk2::test
