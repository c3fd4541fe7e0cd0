// The render device on the recording backend: gamma, multisampling choice,
// the loss and reset protocol, the state cache, display modes.
#include <cctype>
#include <cmath>
#include <string>

#include "render/commands/tracked_states.h"
#include "render/geometry/geometry.h"
#include "render/geometry/vertex_types.h"
#include "render/render_fixture.h"

namespace vk2::rend::test {
namespace {

using DeviceTest = RecordingDeviceFixture;

// With all three settings at 0.5, entry i is i / 256 of the full range, rounded down. The divisor
// is 256 and not 255, so the last entry is 65279 and the ramp never reaches 65535.
TEST(GammaRamp, NeutralSettingsAreLinear) {
    plat::GpuGammaRamp ramp;
    ComputeGammaRamp(0.5f, 0.5f, 0.5f, &ramp);
    for (int i = 0; i < 256; ++i) ASSERT_EQ(ramp.red[i], uint16_t(std::floor(i / 256.0 * 65535.0))) << i;
    EXPECT_EQ(ramp.red[255], 65279);
    EXPECT_EQ(ramp.green[100], ramp.red[100]);
    EXPECT_EQ(ramp.blue[100], ramp.red[100]);
}

TEST(GammaRamp, BrightnessAndContrast) {
    plat::GpuGammaRamp bright, flat;
    ComputeGammaRamp(0.5f, 1.0f, 0.5f, &bright);
    // Full brightness lifts the ramp by half its range, so even entry 0 is at least 32767.
    for (int i = 0; i < 256; ++i) EXPECT_GE(bright.red[i], 32767) << i;
    // Contrast 0 halves the slope around the middle.
    ComputeGammaRamp(0.5f, 0.5f, 0.0f, &flat);
    // From 64 to 192 is half the table, which spans 65535 / 2 on the neutral ramp. Half the slope
    // leaves 65535 / 4, about 16384, and the tolerance of 2 allows for rounding down at both ends.
    EXPECT_NEAR(double(flat.red[192]) - double(flat.red[64]), 65535.0 / 4, 2.0);
}

TEST_F(DeviceTest, GammaRampReachesTheDevice) {
    StartRenderer();
    // Setting the variable is enough: the ramp goes to the device without a further call or a new
    // frame.
    cvars::r_brightness.SetFloat(1.0f);
    const plat::GpuGammaRamp* ramp = Recorder()->LastGammaRamp();
    ASSERT_NE(ramp, nullptr);
    EXPECT_GE(ramp->red[0], 32767);
    cvars::r_brightness.SetFloat(0.5f);
    EXPECT_EQ(Recorder()->LastGammaRamp()->red[255], 65279);
}

// One mode string, the number of quality levels the adapter reports at 4 and at 16 samples, and
// the choice expected from them. A count of n allows qualities 0 to n - 1, and a count of 0 means
// that the sample count is not available.
struct MsaaCase {
    const char* mode;
    uint32_t quality4;   // quality levels at 4 samples
    uint32_t quality16;  // at 16 samples
    uint32_t samples, quality;
};

class MsaaChoiceTest : public RecordingDeviceFixture, public ::testing::WithParamInterface<MsaaCase> {};

TEST_P(MsaaChoiceTest, ChoosesFromTheMode) {
    const MsaaCase& c = GetParam();
    m_system->Config().qualityLevels[4] = c.quality4;
    m_system->Config().qualityLevels[16] = c.quality16;
    cvars::r_msaa.SetInt(1);
    cvars::r_msaaMode.SetString(c.mode);
    // The choice is made while the scene surfaces are created, so they have to be made again
    // before a new mode shows.
    ReleaseSceneSurfaces();
    CreateSceneSurfaces();
    EXPECT_EQ(DeviceMultisampleType(), c.samples) << c.mode;
    EXPECT_EQ(DeviceMultisampleQuality(), c.quality) << c.mode;
    // Type 0 means no multisampling, which still counts as one sample per pixel.
    EXPECT_EQ(DeviceSampleCount(), c.samples ? c.samples : 1u);
    plat::GpuResourceDesc d;
    ASSERT_EQ(GetDevice()->GetDesc(SceneColourSurface(), &d), plat::GPU_OK);
    EXPECT_EQ(d.multiSampleType, c.samples);
}

// The same mode appears with just enough levels and with one too few. Mode 16xC asks for 4 samples
// at quality 4, which needs 5 levels: with 4 it falls back to none, not to a lower quality. In the
// same way 4x2 needs 3 levels, and 4xmsaa is content with 1.
INSTANTIATE_TEST_SUITE_P(
    Modes, MsaaChoiceTest,
    ::testing::Values(MsaaCase{"16xC", 5, 0, 4, 4}, MsaaCase{"16xCSAA", 5, 0, 4, 4}, MsaaCase{"16xC", 4, 0, 0, 0},
                      MsaaCase{"4x2", 3, 0, 4, 2}, MsaaCase{"4x2", 2, 0, 0, 0}, MsaaCase{"none", 5, 1, 0, 0},
                      MsaaCase{"4xmsaa", 1, 0, 4, 0}, MsaaCase{"16x0", 1, 1, 16, 0}),
    [](const ::testing::TestParamInfo<MsaaCase>& info) {
        // Test names must be unique and may hold only letters, digits and underscores. The index
        // separates the modes that are listed twice.
        std::string name = std::to_string(info.index) + "_" + info.param.mode;
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return name;
    });

TEST_F(DeviceTest, MsaaOffGivesNone) {
    cvars::r_msaa.SetInt(0);
    // A mode that could be used is set on purpose, to show that r_msaa switched off wins over it.
    cvars::r_msaaMode.SetString("4xMSAA");
    ReleaseSceneSurfaces();
    CreateSceneSurfaces();
    EXPECT_EQ(DeviceMultisampleType(), 0u);
    EXPECT_EQ(DeviceSampleCount(), 1u);
}

TEST_F(DeviceTest, ResetFailingOnceIsRetriedNextFrame) {
    // A dynamic (default-pool) and a static (managed) geometry.
    Geometry* dyn = CreateDynamicGeometry(16, 0, kPrimTriangleList, FindVertexType("XT"));
    Geometry* stat = CreateGeometry(16, 0, kPrimTriangleList, FindVertexType("XT"));
    ASSERT_TRUE(dyn && stat);
    BuffersManager* m = GetBuffersManager();
    // The handles are kept to tell afterwards whether a buffer was made again or is still the same
    // one.
    plat::GpuHandle dynBuffer = m->Row(dyn->vertexRows[0])->owner->buffer;
    plat::GpuHandle statBuffer = m->Row(stat->vertexRows[0])->owner->buffer;

    m_bus.ids.clear();
    // Only the first Reset fails. The three calls below therefore find the device lost, then ready
    // but failing its reset, then reset.
    m_system->FailNext("Reset", plat::GPUERR_DEVICELOST, 1);
    Recorder()->SimulateDeviceLoss();
    EXPECT_FALSE(DeviceTestCooperativeLevel());  // lost: the frame is skipped
    EXPECT_FALSE(DeviceTestCooperativeLevel());  // resettable, but the reset fails
    EXPECT_TRUE(DeviceResetPending());
    EXPECT_TRUE(DeviceTestCooperativeLevel());   // the next frame resets
    EXPECT_FALSE(DeviceResetPending());
    // Messages 106 and 107 each go out once for the whole loss, although Reset was tried twice. A
    // listener that releases on one and restores on the other stays balanced.
    EXPECT_EQ(m_bus.Count(106), 1);
    EXPECT_EQ(m_bus.Count(107), 1);
    EXPECT_EQ(m_log.Count(uint32_t(LogLevel::FATAL), "d3d device reset failed: D3D device lost"), 1);
    EXPECT_EQ(m_system->CountCalls("Reset("), 2u);
    // Default-pool buffers were released and made again; managed ones stayed.
    EXPECT_NE(m->Row(dyn->vertexRows[0])->owner->buffer, dynBuffer);
    EXPECT_NE(m->Row(dyn->vertexRows[0])->owner->buffer, plat::kNoGpuHandle);
    EXPECT_EQ(m->Row(stat->vertexRows[0])->owner->buffer, statBuffer);
    EXPECT_NE(SceneColourSurface(), plat::kNoGpuHandle);
    EXPECT_TRUE(DeviceTestCooperativeLevel());
    DestroyGeometry(dyn);
    DestroyGeometry(stat);
    delete dyn;
    delete stat;
}

TEST_F(DeviceTest, ResetIsRefusedWhileADefaultPoolObjectLives) {
    plat::GpuHandle extra = plat::kNoGpuHandle;
    // This target belongs to the test, so the renderer does not know to release it. Direct3D 9
    // refuses a reset while such a default-pool object exists, and the same mode change works once
    // it is gone.
    ASSERT_EQ(GetDevice()->CreateRenderTarget(8, 8, plat::FMT_A8R8G8B8, 0, 0, false, &extra), plat::GPU_OK);
    EXPECT_FALSE(SetVideoMode(640, 480, false));
    EXPECT_EQ(DeviceLastResult(), plat::GPUERR_INVALIDCALL);
    GetDevice()->Release(extra);
    EXPECT_TRUE(SetVideoMode(640, 480, false));
    EXPECT_EQ(Recorder()->PresentParams().backBufferWidth, 640u);
    // After a successful change the viewport and the width variable follow the new back buffer,
    // and message 125 tells the other listeners.
    EXPECT_EQ(CurrentViewport().width, 640u);
    EXPECT_EQ(cvars::r_width.GetInt(), 640);
    EXPECT_GE(m_bus.Count(125), 1);
}

TEST_F(DeviceTest, SceneBeginResetsTheStateCache) {
    m_system->ClearCalls();
    ASSERT_TRUE(DeviceBeginScene());
    EXPECT_TRUE(DeviceInScene());
    // Tracked states leave ZENABLE 0 and CULLMODE clockwise after the defaults.
    EXPECT_EQ(Recorder()->RenderStateValue(plat::RS_ZENABLE), 0u);
    EXPECT_EQ(Recorder()->RenderStateValue(plat::RS_CULLMODE), uint32_t(plat::CULL_CW));
    EXPECT_EQ(Recorder()->RenderStateValue(plat::RS_POINTSIZE_MAX), 0x41200000u);  // 10.0
    EXPECT_EQ(CachedRenderState(plat::RS_ZFUNC), uint32_t(plat::CMP_LESSEQUAL));
    // A value the cache already holds is not sent again.
    size_t before = m_system->CountCalls("SetRenderState(CULLMODE");
    SetRenderStateCached(plat::CULL_CW, plat::RS_CULLMODE);
    EXPECT_EQ(m_system->CountCalls("SetRenderState(CULLMODE"), before);
    SetRenderStateCached(plat::CULL_CCW, plat::RS_CULLMODE);
    // A value that differs from the cached one goes through at once and is the latest call on the
    // device.
    EXPECT_EQ(m_system->Calls().back(), "SetRenderState(CULLMODE, 3)");
    DeviceClear(0xFF000000u, 1);
    EXPECT_EQ(m_system->Calls().back(), "Clear(1, 0xFF000000, 1, 0)");
    DeviceEndScene();
    DevicePresent();
    EXPECT_FALSE(DeviceInScene());
}

TEST_F(DeviceTest, ErrorTexts) {
    struct {
        uint32_t code;
        const char* text;
    } cases[] = {{0, "D3D OK"},
                 {0x8007000E, "D3D out of memory"},
                 {0x8876017C, "D3D out of video memory"},
                 {0x88760868, "D3D device lost"},
                 {0x8876086A, "D3D not available"},
                 {0x8876086C, "D3D invalid call"},
                 {0x88760C1C, "Can't create D3D object"},
                 {0x88760C1D, "Current D3D device is not supported by the game"},
                 {0x12345678, "unknown"}};
    // A code that is not in the table gives the text "unknown", so the result can always be
    // printed.
    for (const auto& c : cases) EXPECT_STREQ(GetDeviceErrorText(c.code), c.text);
}

class DisplayModeTest : public RecordingDeviceFixture {
    void ConfigureAdapter(plat::RecordingGpuConfig& c) override {
        c.displayModes.clear();
        // Widths fall from 2000 to 1210 and are thus in the opposite order to the one the list
        // must have.
        for (uint32_t i = 0; i < 80; ++i) c.displayModes.push_back({2000 - i * 10, 600 + i, 60, plat::FMT_X8R8G8B8});
        // The mode with i = 1 is also 1990 by 601, so this one differs in its refresh rate alone
        // and counts as a duplicate.
        c.displayModes.push_back({1990, 601, 75, plat::FMT_X8R8G8B8});  // same size, other rate
        c.displayModes.push_back({320, 200, 60, plat::FMT_X8R8G8B8});   // too narrow
    }
};

TEST_F(DisplayModeTest, KeepsFiftyDistinctModesSortedByWidth) {
    DisplayModeList list;
    // 80 modes of different size are wide enough, but the list stops at 50.
    EXPECT_EQ(EnumDisplayModes(&list, 640), 50);
    for (int i = 1; i < list.count; ++i) EXPECT_LE(list.modes[i - 1].width, list.modes[i].width);
    for (int i = 0; i < list.count; ++i) EXPECT_NE(list.modes[i].refreshRate, 75u);
}

TEST_F(DeviceTest, CursorPositionScalesFromTheVirtualScreen) {
    cvars::r_fullscreen.SetInt(1);
    cvars::r_width.SetInt(2048);
    cvars::r_height.SetInt(1536);
    // The position is given on a virtual screen of 1024 by 768 and scaled to the real size: 512 *
    // 2048 / 1024 = 1024 and 384 * 1536 / 768 = 768.
    SetDeviceCursorPosition(512, 384);
    EXPECT_EQ(m_system->Calls().back(), "SetCursorPosition(1024, 768)");
    EXPECT_FALSE(NeedsSoftwareCursor(32, 32));
    EXPECT_TRUE(NeedsSoftwareCursor(64, 64));  // full screen without a usable colour cursor
    cvars::r_fullscreen.SetInt(0);
}

// Leaves the device uncreated in SetUp, so that a test can arrange failures or refused formats
// before it calls CreateDevice itself.
class FailingCreationTest : public RecordingDeviceFixture {
    bool CreateOnSetUp() const override { return false; }
};

TEST_F(FailingCreationTest, OutOfVideoMemoryFailsAtOnceOthersRetry) {
    m_system->FailNext("CreateDevice", plat::GPUERR_OUTOFVIDEOMEMORY, 1);
    EXPECT_FALSE(CreateDevice(320, 240, false));
    EXPECT_EQ(m_system->CountCalls("CreateDevice("), 1u);
    EXPECT_EQ(m_log.Count(uint32_t(LogLevel::FATAL), "error creating device, hr = D3D out of video memory"), 1);
    // Three failures are followed by a success, so this creation takes four calls. The count
    // includes the single call of the first attempt, which makes 5.
    m_system->FailNext("CreateDevice", plat::GPUERR_DRIVERINTERNALERROR, 3);
    EXPECT_TRUE(CreateDevice(320, 240, false));
    EXPECT_EQ(m_system->CountCalls("CreateDevice("), 5u);
}

TEST_F(FailingCreationTest, SceneColourFallsBackWhenItCannotBlend) {
    // Has to be refused before the device is created, because the scene colour format is settled
    // during creation.
    m_system->Config().refusedFormats.push_back(plat::FMT_A16B16G16R16F);
    cvars::r_exposureResolveMode.SetInt(1);
    ASSERT_TRUE(CreateDevice(320, 240, false));
    EXPECT_EQ(RenderTargetFormat(kFormatSceneColour), uint32_t(plat::FMT_A2R10G10B10));
    EXPECT_EQ(RenderTargetFormat(7), uint32_t(plat::FMT_A2R10G10B10));
    // The variable itself is set to 0, so code that reads it later sees the mode that is really in
    // use, not the one asked for.
    EXPECT_EQ(cvars::r_exposureResolveMode.GetInt(), 0);
}

}  // namespace
}  // namespace vk2::rend::test
