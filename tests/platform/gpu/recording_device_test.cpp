// The recording backend: the log, the loss protocol, failure injection and
// refused input.
#include "platform/gpu/recording_device.h"

#include <gtest/gtest.h>

#include <cstring>

namespace vk2::plat {
namespace {

class RecordingDeviceTest : public ::testing::Test {
protected:
    // Gives each test a 64x32 device, then clears the log so that the CreateDevice call made here
    // does not show up in what the test reads.
    void SetUp() override {
        GpuPresentParams pp;
        pp.backBufferWidth = 64;
        pp.backBufferHeight = 32;
        ASSERT_EQ(m_system.CreateDevice(0, pp, &m_device), GPU_OK);
        m_system.ClearCalls();
    }
    // Declared before m_device, so it is destroyed after it: the device never outlives the system
    // that created it.
    RecordingGpuSystem m_system;
    std::unique_ptr<GpuDevice> m_device;
};

TEST_F(RecordingDeviceTest, LogsCallsInOrderWithArguments) {
    GpuHandle ib = 0, decl = 0;
    const GpuVertexElement elements[] = {{0, 0, DECLTYPE_FLOAT3, 0, DECLUSAGE_POSITION, 0}, kGpuDeclEnd};
    ASSERT_EQ(m_device->CreateVertexDeclaration(elements, &decl), GPU_OK);
    ASSERT_EQ(m_device->CreateIndexBuffer(12, USAGE_WRITEONLY, FMT_INDEX16, POOL_MANAGED, &ib), GPU_OK);
    // Drops the two create calls, so that index 0 of the log is the Clear below.
    m_system.ClearCalls();
    m_device->Clear(1, 0xFF000000u, 1.0f, 0);
    m_device->SetRenderState(RS_CULLMODE, 3);
    m_device->SetVertexDeclaration(decl);
    m_device->SetIndices(ib);
    m_device->DrawIndexedPrimitive(PT_TRIANGLELIST, 0, 0, 4, 0, 2);
    const std::vector<std::string> expected = {"Clear(1, 0xFF000000, 1, 0)", "SetRenderState(CULLMODE, 3)",
                                               "SetVertexDeclaration(#1)", "SetIndices(#2)",
                                               "DrawIndexedPrimitive(TRIANGLELIST, 0, 0, 4, 0, 2)"};
    // Handles print as numbers; only the shape of those two lines matters here.
    ASSERT_EQ(m_system.Calls().size(), expected.size()) << m_system.CallText();
    EXPECT_EQ(m_system.Calls()[0], expected[0]);
    EXPECT_EQ(m_system.Calls()[1], expected[1]);
    // A prefix match at position 0, so the handle's number may differ from the one in the expected
    // list.
    EXPECT_EQ(m_system.Calls()[2].rfind("SetVertexDeclaration(#", 0), 0u);
    EXPECT_EQ(m_system.Calls()[3].rfind("SetIndices(#", 0), 0u);
    EXPECT_EQ(m_system.Calls()[4], expected[4]);
}

TEST_F(RecordingDeviceTest, SimulatedLossThenReset) {
    // Loss is a sequence: the first TestCooperativeLevel answers lost, the second says the device
    // may be reset, and Present keeps failing until a Reset succeeds.
    m_device->SimulateDeviceLoss();
    EXPECT_EQ(m_device->TestCooperativeLevel(), GPUERR_DEVICELOST);
    EXPECT_EQ(m_device->TestCooperativeLevel(), GPUERR_DEVICENOTRESET);
    EXPECT_EQ(m_device->Present(), GPUERR_DEVICELOST);
    GpuHandle vb = 0, managed = 0;
    // Creating buffers still works while the device is lost. The two pools then part ways: the
    // DEFAULT buffer blocks Reset until it is released, while the MANAGED one may stay.
    ASSERT_EQ(m_device->CreateVertexBuffer(64, USAGE_DYNAMIC, POOL_DEFAULT, &vb), GPU_OK);
    ASSERT_EQ(m_device->CreateVertexBuffer(64, 0, POOL_MANAGED, &managed), GPU_OK);
    GpuPresentParams pp;
    pp.backBufferWidth = 64;
    pp.backBufferHeight = 32;
    EXPECT_EQ(m_device->Reset(pp), GPUERR_INVALIDCALL);  // a DEFAULT-pool buffer is alive
    m_device->Release(vb);
    EXPECT_EQ(m_device->Reset(pp), GPU_OK);
    EXPECT_EQ(m_device->TestCooperativeLevel(), GPU_OK);
    void* p = nullptr;
    EXPECT_EQ(m_device->LockBuffer(managed, 0, 0, 0, &p), GPU_OK);  // MANAGED survives
}

TEST_F(RecordingDeviceTest, FailNextFailsOnlyThatManyCalls) {
    // The arguments are the call's name, the result to force and how many calls to fail. With a
    // count of 1 the first Reset fails and the second goes through.
    m_system.FailNext("Reset", GPUERR_DEVICELOST, 1);
    GpuPresentParams pp;
    pp.backBufferWidth = 8;
    pp.backBufferHeight = 8;
    EXPECT_EQ(m_device->Reset(pp), GPUERR_DEVICELOST);
    EXPECT_EQ(m_device->Reset(pp), GPU_OK);
    m_system.FailNext("CreateVertexBuffer", GPUERR_OUTOFVIDEOMEMORY, 2);
    GpuHandle vb = 0;
    EXPECT_EQ(m_device->CreateVertexBuffer(16, 0, POOL_MANAGED, &vb), GPUERR_OUTOFVIDEOMEMORY);
    EXPECT_EQ(m_device->CreateVertexBuffer(16, 0, POOL_MANAGED, &vb), GPUERR_OUTOFVIDEOMEMORY);
    EXPECT_EQ(m_device->CreateVertexBuffer(16, 0, POOL_MANAGED, &vb), GPU_OK);
    // The log line holds the arguments and the failing result, so the search finds the two refused
    // calls and not the third, which succeeded.
    EXPECT_EQ(m_system.CountCalls("CreateVertexBuffer(16, 0x0, MANAGED) = 0x8876017C"), 2u);
}

TEST_F(RecordingDeviceTest, RefusesBadHandlesLocksAndFormats) {
    // A format listed here is refused for textures and render targets alike. The unknown format
    // 999 below is refused without being listed.
    m_system.Config().refusedFormats.push_back(FMT_A16B16G16R16F);
    GpuHandle h = 0;
    EXPECT_EQ(m_device->CreateTexture(4, 4, 1, 0, FMT_A16B16G16R16F, POOL_MANAGED, &h), GPUERR_NOTAVAILABLE);
    EXPECT_EQ(m_device->CreateTexture(4, 4, 1, 0, 999, POOL_MANAGED, &h), GPUERR_NOTAVAILABLE);
    EXPECT_EQ(m_device->CreateRenderTarget(4, 4, FMT_A16B16G16R16F, 0, 0, false, &h), GPUERR_NOTAVAILABLE);
    GpuHandle vb = 0;
    ASSERT_EQ(m_device->CreateVertexBuffer(16, 0, POOL_MANAGED, &vb), GPU_OK);
    void* p = nullptr;
    // The buffer has not been locked yet, so there is nothing to unlock.
    EXPECT_EQ(m_device->UnlockBuffer(vb), GPUERR_INVALIDCALL);
    EXPECT_EQ(m_device->LockBuffer(vb + 1000, 0, 0, 0, &p), GPUERR_INVALIDCALL);
    // Offset 8 plus size 16 ends at byte 24 of a 16-byte buffer.
    EXPECT_EQ(m_device->LockBuffer(vb, 8, 16, 0, &p), GPUERR_INVALIDCALL);  // past the end
    ASSERT_EQ(m_device->LockBuffer(vb, 0, 0, 0, &p), GPU_OK);
    EXPECT_EQ(m_device->LockBuffer(vb, 0, 0, 0, &p), GPUERR_INVALIDCALL);   // already locked
    EXPECT_EQ(m_device->UnlockBuffer(vb), GPU_OK);
    // The count itself is already out of range as a state index.
    EXPECT_EQ(m_device->SetRenderState(kGpuRenderStateCount, 0), GPUERR_INVALIDCALL);
    m_device->Release(vb);
    // vb still holds the old number after Release, and the device must no longer accept it.
    EXPECT_EQ(m_device->SetStreamSource(0, vb, 0, 12), GPUERR_INVALIDCALL);  // released
}

TEST_F(RecordingDeviceTest, QualityLevelsComeFromTheConfig) {
    // The index is the sample count and the value is the number of quality levels. Five levels
    // allow qualities 0 to 4, so below quality 4 is accepted and 5 is refused; zero levels make
    // that sample count unavailable.
    m_system.Config().qualityLevels[4] = 5;
    m_system.Config().qualityLevels[16] = 0;
    uint32_t q = 0;
    EXPECT_EQ(m_system.CheckDeviceMultiSampleType(FMT_A16B16G16R16F, true, 4, &q), GPU_OK);
    EXPECT_EQ(q, 5u);
    EXPECT_EQ(m_system.CheckDeviceMultiSampleType(FMT_A16B16G16R16F, true, 16, &q), GPUERR_NOTAVAILABLE);
    GpuHandle rt = 0;
    EXPECT_EQ(m_device->CreateRenderTarget(8, 8, FMT_A8R8G8B8, 4, 4, false, &rt), GPU_OK);
    EXPECT_EQ(m_device->CreateRenderTarget(8, 8, FMT_A8R8G8B8, 4, 5, false, &rt), GPUERR_INVALIDCALL);
}

TEST_F(RecordingDeviceTest, MemoryBehindLocksAndReadBacks) {
    GpuHandle tex = 0, surf = 0, sys = 0;
    ASSERT_EQ(m_device->CreateTexture(64, 32, 1, USAGE_RENDERTARGET, FMT_A8R8G8B8, POOL_DEFAULT, &tex), GPU_OK);
    // The surface stands for level 0 of the texture. Binding it as the target makes the Clear
    // write the texture's memory, which GetRenderTargetData then copies into a system-memory
    // surface that can be locked.
    ASSERT_EQ(m_device->GetSurfaceLevel(tex, 0, 0, &surf), GPU_OK);
    ASSERT_EQ(m_device->SetRenderTarget(0, surf), GPU_OK);
    m_device->Clear(CLEAR_TARGET, 0xFF336699u, 1.0f, 0);
    ASSERT_EQ(m_device->CreateOffscreenPlainSurface(64, 32, FMT_A8R8G8B8, POOL_SYSTEMMEM, &sys), GPU_OK);
    ASSERT_EQ(m_device->GetRenderTargetData(surf, sys), GPU_OK);
    GpuLockedRect lr;
    ASSERT_EQ(m_device->LockRect(sys, 0, 0, nullptr, LOCK_READONLY, &lr), GPU_OK);
    uint32_t pixel = 0;
    // Reads the pixel at x = 2, y = 5: five rows of pitch bytes down, then 8 bytes for two 4-byte
    // pixels. Going through the pitch keeps this right if rows are padded.
    std::memcpy(&pixel, static_cast<uint8_t*>(lr.bits) + 5 * lr.pitch + 8, 4);
    EXPECT_EQ(pixel, 0xFF336699u);
    m_device->UnlockRect(sys, 0, 0);
    // A render-target texture cannot be locked.
    EXPECT_EQ(m_device->LockRect(tex, 0, 0, nullptr, 0, &lr), GPUERR_INVALIDCALL);
}

TEST_F(RecordingDeviceTest, VolumeTexturesAndLod) {
    GpuHandle vol = 0, tex = 0;
    // The level count of 0 asks for the full chain, which GetDesc reports as 4 levels.
    ASSERT_EQ(m_device->CreateVolumeTexture(8, 4, 2, 0, USAGE_DYNAMIC, FMT_A8R8G8B8, POOL_DEFAULT, &vol), GPU_OK);
    GpuResourceDesc desc;
    ASSERT_EQ(m_device->GetDesc(vol, &desc), GPU_OK);
    EXPECT_EQ(desc.levels, 4u);  // 8x4x2, 4x2x1, 2x1x1, 1x1x1
    EXPECT_EQ(desc.depth, 2u);
    GpuLockedBox box;
    ASSERT_EQ(m_device->LockBox(vol, 1, 0, &box), GPU_OK);
    // Level 1 is 4x2x1 with 4 bytes a pixel: a row takes 4 * 4 = 16 bytes and a slice 2 * 16 = 32.
    // The memset of 32 bytes therefore fills the whole level, and byte 31 is its last.
    EXPECT_EQ(box.rowPitch, 16);
    EXPECT_EQ(box.slicePitch, 32);
    std::memset(box.bits, 0xAB, 32);
    ASSERT_EQ(m_device->UnlockBox(vol, 1), GPU_OK);
    // Locks again to show that the bytes written under the first lock are kept.
    ASSERT_EQ(m_device->LockBox(vol, 1, LOCK_READONLY, &box), GPU_OK);
    EXPECT_EQ(static_cast<uint8_t*>(box.bits)[31], 0xAB);
    m_device->UnlockBox(vol, 1);
    // The lock was already given back, so a second unlock is refused.
    EXPECT_EQ(m_device->UnlockBox(vol, 1), GPUERR_INVALIDCALL);
    EXPECT_EQ(m_device->SetTexture(0, vol), GPU_OK);
    // A default-pool volume that is not dynamic cannot be locked.
    GpuHandle fixed = 0;
    ASSERT_EQ(m_device->CreateVolumeTexture(4, 4, 4, 1, 0, FMT_A8R8G8B8, POOL_DEFAULT, &fixed), GPU_OK);
    EXPECT_EQ(m_device->LockBox(fixed, 0, 0, &box), GPUERR_INVALIDCALL);
    ASSERT_EQ(m_device->CreateTexture(16, 16, 0, 0, FMT_A8R8G8B8, POOL_MANAGED, &tex), GPU_OK);
    // A full 16x16 chain has 5 levels (16, 8, 4, 2, 1), so a LOD of 9 is clamped to the last
    // index, 4. SetLOD returns the previous value, which was 0.
    EXPECT_EQ(m_device->SetLOD(tex, 9), 0u);
    EXPECT_EQ(m_device->GetLOD(tex), 4u);
    EXPECT_EQ(m_system.CountCalls("SetLOD(#"), 1u);
    m_device->Release(fixed);
    m_device->Release(vol);
    m_device->Release(tex);
}

}  // namespace
}  // namespace vk2::plat
