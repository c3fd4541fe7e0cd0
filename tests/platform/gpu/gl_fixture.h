/*
 * Brings up a GL device for each test, draws coloured triangles through one shared dynamic vertex
 * buffer and copies targets back to the CPU as pixels. SetUp makes the system, then the device,
 * then the shaders, declaration and buffers that Draw, DrawFullScreen and ReadTarget rely on. Both
 * draw methods refill the buffer from its start and bind the whole pipeline again, so a test may
 * change those bindings between draws.
 */
#pragma once
// A headless GL device with a small back buffer, a position+colour shader
// pair and read-back helpers.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/gpu/gpu_device.h"
#include "support/gl_library.h"

namespace vk2::plat::test {

// The layout must match the declaration in SetUp: position at byte 0, colour at byte 12, 16 bytes
// in all.
struct ColourVertex {
    float x, y, z;
    uint32_t argb;
};

constexpr const char* kColourVs = R"(
layout(location = VK2_ATTR_POSITION) in vec3 inPos;
layout(location = VK2_ATTR_COLOR0) in vec4 inColour;
out vec4 vColour;
void main() { gl_Position = vec4(inPos, 1.0); vColour = inColour; }
)";

constexpr const char* kColourPs = R"(
in vec4 vColour;
void main() { vk2_Color0 = vColour; }
)";

// Bytes in the memory order of a little-endian X8R8G8B8 value, so ReadTarget can copy whole rows
// into it.
struct Pixel {
    uint8_t b, g, r, a;
};

class GlDeviceTest : public ::testing::Test {
protected:
    static constexpr uint32_t kSize = 32;

    void SetUp() override {
        ::vk2::test::KeepGlLibraryLoaded();
        m_system = CreateGlGpuSystem();
        ASSERT_TRUE(m_system) << "no GL system";
        GpuPresentParams pp;
        pp.backBufferWidth = kSize;
        pp.backBufferHeight = kSize;
        pp.autoDepthStencilFormat = FMT_D24S8;
        ASSERT_EQ(m_system->CreateDevice(CREATE_HARDWARE_VERTEXPROCESSING, pp, &m_device), GPU_OK);
        ASSERT_EQ(m_device->CreateVertexShader(kColourVs, &m_vs), GPU_OK);
        ASSERT_EQ(m_device->CreatePixelShader(kColourPs, &m_ps), GPU_OK);
        const GpuVertexElement decl[] = {{0, 0, DECLTYPE_FLOAT3, 0, DECLUSAGE_POSITION, 0},
                                         {0, 12, DECLTYPE_D3DCOLOR, 0, DECLUSAGE_COLOR, 0},
                                         kGpuDeclEnd};
        ASSERT_EQ(m_device->CreateVertexDeclaration(decl, &m_decl), GPU_OK);
        // Room for 64 vertices, which is 21 whole triangles in one Draw.
        ASSERT_EQ(m_device->CreateVertexBuffer(64 * sizeof(ColourVertex), USAGE_DYNAMIC | USAGE_WRITEONLY,
                                               POOL_DEFAULT, &m_vb),
                  GPU_OK);
        ASSERT_EQ(m_device->CreateOffscreenPlainSurface(kSize, kSize, FMT_X8R8G8B8, POOL_SYSTEMMEM, &m_readback),
                  GPU_OK);
        // Solid triangles without depth or culling unless a test says so.
        m_device->SetRenderState(RS_CULLMODE, CULL_NONE);
        m_device->SetRenderState(RS_ZENABLE, 0);
    }

    void TearDown() override {
        // The device goes before the system that created it.
        m_device.reset();
        m_system.reset();
    }

    void UseColourPipeline() {
        m_device->SetVertexShader(m_vs);
        m_device->SetPixelShader(m_ps);
        m_device->SetVertexDeclaration(m_decl);
        m_device->SetStreamSource(0, m_vb, 0, sizeof(ColourVertex));
    }

    // Draws a triangle list from the vertices.
    GpuResult Draw(const std::vector<ColourVertex>& vertices) {
        void* p = nullptr;
        // Discarding gives fresh storage, so earlier draws still waiting on the GPU keep their
        // vertices.
        GpuResult r = m_device->LockBuffer(m_vb, 0, uint32_t(vertices.size() * sizeof(ColourVertex)), LOCK_DISCARD, &p);
        if (r != GPU_OK) return r;
        std::memcpy(p, vertices.data(), vertices.size() * sizeof(ColourVertex));
        m_device->UnlockBuffer(m_vb);
        UseColourPipeline();
        // Vertices beyond the last whole triangle are not drawn: 7 vertices give 2 triangles.
        return m_device->DrawPrimitive(PT_TRIANGLELIST, 0, uint32_t(vertices.size() / 3));
    }

    // One triangle over the whole target with the given shaders.
    GpuResult DrawFullScreen(GpuHandle vs, GpuHandle ps) {
        // The long edge runs along x + y = 2 and touches the target's corner (1, 1), so one
        // triangle covers everything without a seam.
        const ColourVertex full[3] = {{-1, -1, 0.5f, 0}, {-1, 3, 0.5f, 0}, {3, -1, 0.5f, 0}};
        void* p = nullptr;
        GpuResult r = m_device->LockBuffer(m_vb, 0, sizeof(full), LOCK_DISCARD, &p);
        if (r != GPU_OK) return r;
        std::memcpy(p, full, sizeof(full));
        m_device->UnlockBuffer(m_vb);
        UseColourPipeline();
        // Set after UseColourPipeline, which would otherwise put the colour shaders back.
        m_device->SetVertexShader(vs);
        m_device->SetPixelShader(ps);
        return m_device->DrawPrimitive(PT_TRIANGLELIST, 0, 1);
    }

    // The back buffer (or another kSize x kSize X8R8G8B8/A8R8G8B8 target).
    std::vector<Pixel> ReadTarget(GpuHandle target = kNoGpuHandle) {
        std::vector<Pixel> pixels(kSize * kSize);
        GpuHandle t = target;
        if (!t) m_device->GetBackBuffer(&t);
        EXPECT_EQ(m_device->GetRenderTargetData(t, m_readback), GPU_OK);
        // GetBackBuffer took a reference, given back here; a handle passed in stays the caller's.
        if (!target) m_device->Release(t);
        GpuLockedRect lr;
        EXPECT_EQ(m_device->LockRect(m_readback, 0, 0, nullptr, LOCK_READONLY, &lr), GPU_OK);
        // Row by row, as the pitch may exceed the 128 bytes of a row. Pixel (x, y) lands at y *
        // kSize + x.
        for (uint32_t y = 0; y < kSize; ++y)
            std::memcpy(&pixels[y * kSize], static_cast<uint8_t*>(lr.bits) + y * lr.pitch, kSize * 4);
        m_device->UnlockRect(m_readback, 0, 0);
        return pixels;
    }

    std::unique_ptr<GpuSystem> m_system;
    std::unique_ptr<GpuDevice> m_device;
    // These belong to the device made in SetUp; a test that replaces m_device cannot use them with
    // the new one.
    GpuHandle m_vs = 0, m_ps = 0, m_decl = 0, m_vb = 0, m_readback = 0;
};

// Alpha is not compared, as X8R8G8B8 gives that byte no meaning.
inline bool IsColour(const Pixel& p, uint8_t r, uint8_t g, uint8_t b) { return p.r == r && p.g == g && p.b == b; }

}  // namespace vk2::plat::test
