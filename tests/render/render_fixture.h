#pragma once
// The render device on the recording backend, with the engine services it
// reaches (console variables, logger, message bus) and a log capture.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "core/console/cvar_table.h"
#include "core/kernel/logger.h"
#include "core/kernel/message_bus.h"
#include "core/lexan/lexan.h"
#include "platform/gpu/recording_device.h"
#include "render/device/device_features.h"
#include "render/device/render_device.h"
#include "render/geometry/geometry.h"
#include "render/geometry/vertex_types.h"
#include "support/log_capture.h"

namespace vk2::rend::test {

using ::vk2::test::LogCapture;

class BusRecorder : public BusListener {
public:
    void OnMessage(const BusMessage& m) override { ids.push_back(m.id); }
    int Count(int32_t id) const {
        int n = 0;
        for (int32_t i : ids) n += i == id;
        return n;
    }
    std::vector<int32_t> ids;
};

// Engine services every render test needs, started once.
inline void StartEngineServices() {
    if (!AreStaticCVarsRegistered()) RegisterStaticCVars();
    CreateLogger();
    CreateMessageBus();
    static bool pools = (Lexan::InitPools(), true);
    (void)pools;
}

// Geometry for one quad of "XC" vertices drawn as a triangle list (4
// vertices, 6 indices, both counts set); null when it cannot be made. The
// test destroys it with DestroyGeometry and deletes it.
inline Geometry* CreateXcQuadGeometry() {
    Geometry* g = CreateGeometry(4, 6, kPrimTriangleList, FindVertexType("XC"));
    if (g) {
        g->vertexCount = 4;
        g->indexCount = 6;
    }
    return g;
}

// A temporary folder of the running test's own (its name and the process
// id), so that tests in parallel processes never share a file.
inline std::string TestFolder() {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    for (char& c : name)
        if (c == '/') c = '_';
    std::string dir = (std::filesystem::temp_directory_path() /
                       ("vk2_render_" + name + "_" + std::to_string(::getpid())))
                          .string();
    std::filesystem::create_directories(dir);
    return dir;
}

inline void RemoveTestFolder() {
    std::error_code ec;
    std::filesystem::remove_all(TestFolder(), ec);
}

class RecordingDeviceFixture : public ::testing::Test {
protected:
    void SetUp() override {
        StartEngineServices();
        m_busSlot = GetMessageBus()->AddListener(&m_bus);
        for (int32_t id : {106, 107, 125}) GetMessageBus()->Subscribe(m_busSlot, id);
        cvars::r_msaa.SetInt(1);
        cvars::r_msaaMode.SetString("4xMSAA");
        cvars::r_fullscreen.SetInt(0);
        cvars::r_vsync.SetInt(0);
        SetDeviceCapsLogFolder(TestFolder().c_str());
        SetDeviceCreateRetryDelay(0);
        ConfigureAdapter(m_config);
        plat::RecordingGpuConfig config = m_config;
        SetGpuSystemFactory([this, config] {
            auto system = std::make_unique<plat::RecordingGpuSystem>(config);
            m_system = system.get();
            return system;
        });
        ASSERT_TRUE(InitDeviceGlobals());
        if (CreateOnSetUp()) {
            ASSERT_TRUE(CreateDevice(320, 240, false)) << m_system->CallText();
        }
    }

    void TearDown() override {
        DestroyDevice();
        SetGpuSystemFactory(nullptr);
        GetMessageBus()->RemoveListener(m_busSlot);
        SetDeviceCapsLogFolder(nullptr);
        RemoveTestFolder();
    }

    // Adapter settings before the device is made.
    virtual void ConfigureAdapter(plat::RecordingGpuConfig&) {}
    virtual bool CreateOnSetUp() const { return true; }

    plat::RecordingGpuDevice* Recorder() const { return m_system->Device(); }

    plat::RecordingGpuConfig m_config;
    plat::RecordingGpuSystem* m_system = nullptr;
    LogCapture m_log;
    BusRecorder m_bus;
    int m_busSlot = -1;
};

}  // namespace vk2::rend::test
