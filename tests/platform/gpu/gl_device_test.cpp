// The OpenGL backend, headless on llvmpipe: pixels are read back and checked.
#include <cmath>
#include <cstring>
#include <thread>

#include "platform/gpu/gl_fixture.h"

namespace vk2::plat::test {
namespace {

// The clear colour is packed as alpha, red, green, blue from the top byte down, so 0xFF336699 must
// come back as red 0x33, green 0x66 and blue 0x99. The first and last pixels are checked to show
// that the clear reached both ends of the target.
TEST_F(GlDeviceTest, ClearReadsBackTheColour) {
    ASSERT_EQ(m_device->Clear(CLEAR_TARGET | CLEAR_ZBUFFER, 0xFF336699u, 1.0f, 0), GPU_OK);
    std::vector<Pixel> px = ReadTarget();
    EXPECT_TRUE(IsColour(px[0], 0x33, 0x66, 0x99));
    EXPECT_TRUE(IsColour(px[kSize * kSize - 1], 0x33, 0x66, 0x99));
}

TEST_F(GlDeviceTest, VertexColourDraws) {
    m_device->Clear(CLEAR_TARGET, 0xFF000000u, 1.0f, 0);
    // One oversized triangle covers the whole target: its long edge runs from (-1, 3) to (3, -1)
    // and touches the visible square just at the corner (1, 1). Other tests here use the same
    // shape.
    ASSERT_EQ(Draw({{-1, -1, 0.5f, 0xFFFF0000u}, {-1, 3, 0.5f, 0xFFFF0000u}, {3, -1, 0.5f, 0xFFFF0000u}}), GPU_OK);
    std::vector<Pixel> px = ReadTarget();
    EXPECT_TRUE(IsColour(px[kSize * 16 + 16], 0xFF, 0, 0));
    // Green and blue land in their own channels (the colour is read as BGRA bytes).
    ASSERT_EQ(Draw({{-1, -1, 0.5f, 0xFF00FF80u}, {-1, 3, 0.5f, 0xFF00FF80u}, {3, -1, 0.5f, 0xFF00FF80u}}), GPU_OK);
    px = ReadTarget();
    EXPECT_TRUE(IsColour(px[kSize * 16 + 16], 0, 0xFF, 0x80));
}

TEST_F(GlDeviceTest, DepthRangeIsZeroToOne) {
    m_device->SetRenderState(RS_ZENABLE, 1);
    // With the comparison always passing, a missing triangle can be due to nothing but its z lying
    // outside the range.
    m_device->SetRenderState(RS_ZFUNC, CMP_ALWAYS);
    struct Case {
        float z;
        // OpenGL's default clip range is -1 to 1, where z = -0.25 would be visible. That it must
        // vanish here shows that the backend clips at 0.
        bool drawn;
    } cases[] = {{0.0f, true}, {0.999f, true}, {-0.25f, false}, {1.25f, false}};
    for (const Case& c : cases) {
        m_device->Clear(CLEAR_TARGET | CLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
        Draw({{-1, -1, c.z, 0xFFFF0000u}, {-1, 3, c.z, 0xFFFF0000u}, {3, -1, c.z, 0xFFFF0000u}});
        EXPECT_EQ(ReadTarget()[kSize * 16 + 16].r == 0xFF, c.drawn) << "z " << c.z;
    }
}

TEST_F(GlDeviceTest, CullingKeepsClockwiseFrontFaces) {
    // Screen space: x right, y up in clip space; (−0.5, 0.5) is the top left.
    const std::vector<ColourVertex> clockwise = {
        {-0.8f, 0.8f, 0.5f, 0xFFFF0000u}, {0.8f, 0.8f, 0.5f, 0xFFFF0000u}, {0.0f, -0.8f, 0.5f, 0xFFFF0000u}};
    // Swapping the last two vertices reverses the winding and keeps the shape, so the same pixel
    // can be tested for both directions.
    const std::vector<ColourVertex> counterClockwise = {clockwise[0], clockwise[2], clockwise[1]};
    struct Case {
        uint32_t cull;
        // The state names the winding to drop: CULL_CCW removes counter-clockwise triangles and
        // leaves the clockwise one. Both shapes are drawn after a fresh clear, so neither can show
        // through in the other's result.
        bool clockwiseDrawn, counterDrawn;
    } cases[] = {{CULL_CCW, true, false}, {CULL_CW, false, true}, {CULL_NONE, true, true}};
    for (const Case& c : cases) {
        m_device->SetRenderState(RS_CULLMODE, c.cull);
        m_device->Clear(CLEAR_TARGET, 0xFF000000u, 1.0f, 0);
        Draw(clockwise);
        EXPECT_EQ(ReadTarget()[kSize * 12 + 16].r == 0xFF, c.clockwiseDrawn) << "cull " << c.cull;
        m_device->Clear(CLEAR_TARGET, 0xFF000000u, 1.0f, 0);
        Draw(counterClockwise);
        EXPECT_EQ(ReadTarget()[kSize * 12 + 16].r == 0xFF, c.counterDrawn) << "cull " << c.cull;
    }
}

// OpenGL counts window rows from the bottom, whereas this interface counts them from the top. The
// test ties drawing, viewport, clear and readback to the same direction, since an even number of
// flips in some of them could otherwise hide a mistake.
TEST_F(GlDeviceTest, RowZeroIsTheTopAndViewportsCountFromIt) {
    m_device->Clear(CLEAR_TARGET, 0xFF000000u, 1.0f, 0);
    // A triangle covering only the upper half of clip space.
    Draw({{-1, 0, 0.5f, 0xFFFF0000u}, {-1, 1, 0.5f, 0xFFFF0000u}, {3, 1, 0.5f, 0xFFFF0000u},
          {3, 1, 0.5f, 0xFFFF0000u}, {3, 0, 0.5f, 0xFFFF0000u}, {-1, 0, 0.5f, 0xFFFF0000u}});
    std::vector<Pixel> px = ReadTarget();
    EXPECT_EQ(px[kSize * 2 + 5].r, 0xFF);              // row 2: top half
    EXPECT_EQ(px[kSize * (kSize - 3) + 5].r, 0);       // bottom rows untouched
    // A viewport and a clear of the top-left 8 x 8 pixels.
    GpuViewport vp{0, 0, 8, 8, 0.0f, 1.0f};
    m_device->SetViewport(vp);
    // The clear is limited to the viewport. Pixel (7, 7) is the last one inside the 8 by 8 corner
    // and (8, 8) the first one diagonally outside it.
    m_device->Clear(CLEAR_TARGET, 0xFF0000FFu, 1.0f, 0);
    px = ReadTarget();
    EXPECT_EQ(px[kSize * 7 + 7].b, 0xFF);
    EXPECT_EQ(px[kSize * 8 + 8].b, 0);
}

TEST_F(GlDeviceTest, ScreenToClipCoversTheSamePixels) {
    // A 2D shader given pixel coordinates with centres on whole numbers: the
    // rectangle from (-0.5, -0.5) to (3.5, 1.5) covers pixels 0..3 of rows 0..1.
    const char* vs = R"(
layout(location = VK2_ATTR_POSITION) in vec3 inPos;
layout(location = VK2_ATTR_COLOR0) in vec4 inColour;
out vec4 vColour;
void main() { gl_Position = vk2_ScreenToClip(inPos.xy, inPos.z); vColour = inColour; }
)";
    GpuHandle vs2d = 0;
    ASSERT_EQ(m_device->CreateVertexShader(vs, &vs2d), GPU_OK);
    m_device->Clear(CLEAR_TARGET, 0xFF000000u, 1.0f, 0);
    void* p = nullptr;
    const ColourVertex quad[6] = {{-0.5f, -0.5f, 0.5f, 0xFFFF0000u}, {3.5f, -0.5f, 0.5f, 0xFFFF0000u},
                                  {3.5f, 1.5f, 0.5f, 0xFFFF0000u},   {3.5f, 1.5f, 0.5f, 0xFFFF0000u},
                                  {-0.5f, 1.5f, 0.5f, 0xFFFF0000u},  {-0.5f, -0.5f, 0.5f, 0xFFFF0000u}};
    ASSERT_EQ(m_device->LockBuffer(m_vb, 0, sizeof(quad), LOCK_DISCARD, &p), GPU_OK);
    std::memcpy(p, quad, sizeof(quad));
    m_device->UnlockBuffer(m_vb);
    UseColourPipeline();
    // Set after UseColourPipeline, so that this shader is the one in force for the draw.
    m_device->SetVertexShader(vs2d);
    ASSERT_EQ(m_device->DrawPrimitive(PT_TRIANGLELIST, 0, 2), GPU_OK);
    std::vector<Pixel> px = ReadTarget();
    // Looks one column and one row past the rectangle. Its right edge at 3.5 lies between the
    // centres of pixels 3 and 4, and its lower edge at 1.5 between rows 1 and 2, so a shift of
    // more than half a pixel would change the result.
    for (uint32_t y = 0; y < 3; ++y)
        for (uint32_t x = 0; x < 5; ++x)
            EXPECT_EQ(px[y * kSize + x].r == 0xFF, x < 4 && y < 2) << x << "," << y;
}

// With both factors one, source and target add up: red 0x20 + 0x10 = 0x30 and blue 0x60 + 0x10 =
// 0x70. Green would reach 0x50, but the write mask leaves it at 0x40.
TEST_F(GlDeviceTest, BlendAndColourWriteFollowTheStates) {
    m_device->Clear(CLEAR_TARGET, 0xFF204060u, 1.0f, 0);
    m_device->SetRenderState(RS_ALPHABLENDENABLE, 1);
    m_device->SetRenderState(RS_SRCBLEND, BLEND_ONE);
    m_device->SetRenderState(RS_DESTBLEND, BLEND_ONE);
    m_device->SetRenderState(RS_COLORWRITEENABLE, 1 | 4);  // red and blue only
    Draw({{-1, -1, 0.5f, 0xFF101010u}, {-1, 3, 0.5f, 0xFF101010u}, {3, -1, 0.5f, 0xFF101010u}});
    std::vector<Pixel> px = ReadTarget();
    EXPECT_TRUE(IsColour(px[kSize * 16 + 16], 0x30, 0x40, 0x70));
}

TEST_F(GlDeviceTest, IndexedDrawWithBaseVertex) {
    GpuHandle ib = 0;
    ASSERT_EQ(m_device->CreateIndexBuffer(6 * 2, USAGE_WRITEONLY, FMT_INDEX16, POOL_MANAGED, &ib), GPU_OK);
    void* p = nullptr;
    // An offset and size of 0 lock the whole buffer, here the 12 bytes of six 16-bit indices.
    ASSERT_EQ(m_device->LockBuffer(ib, 0, 0, 0, &p), GPU_OK);
    const uint16_t idx[6] = {0, 1, 2, 0, 2, 3};
    std::memcpy(p, idx, sizeof(idx));
    ASSERT_EQ(m_device->UnlockBuffer(ib), GPU_OK);
    // Vertices 4..7 hold a full-screen quad; vertices 0..3 a degenerate one.
    std::vector<ColourVertex> v(8, {0, 0, 0.5f, 0xFF00FF00u});
    const float corners[4][2] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
    for (int i = 0; i < 4; ++i) v[4 + i] = {corners[i][0], corners[i][1], 0.5f, 0xFF00FF00u};
    ASSERT_EQ(m_device->LockBuffer(m_vb, 0, 0, LOCK_DISCARD, &p), GPU_OK);
    std::memcpy(p, v.data(), v.size() * sizeof(ColourVertex));
    m_device->UnlockBuffer(m_vb);
    m_device->Clear(CLEAR_TARGET, 0xFF000000u, 1.0f, 0);
    UseColourPipeline();
    m_device->SetIndices(ib);
    // The base vertex 4 is added to each index, so indices 0 to 3 read vertices 4 to 7. Without it
    // they would read vertices 0 to 3, which all lie at one point and draw nothing.
    ASSERT_EQ(m_device->DrawIndexedPrimitive(PT_TRIANGLELIST, 4, 0, 4, 0, 2), GPU_OK);
    std::vector<Pixel> px = ReadTarget();
    // The two triangles share a diagonal between opposite corners; the first and last pixels show
    // that the quad reaches both ends of the target.
    EXPECT_EQ(px[0].g, 0xFF);
    EXPECT_EQ(px[kSize * kSize - 1].g, 0xFF);
    m_device->Release(ib);
}

TEST_F(GlDeviceTest, TextureUploadRoundTrips) {
    struct Case {
        uint32_t format;
        uint32_t bytesPerPixel;
    } cases[] = {{FMT_A8R8G8B8, 4}, {FMT_R32F, 4}, {FMT_A16B16G16R16F, 8}};
    for (const Case& c : cases) {
        GpuHandle tex = 0;
        ASSERT_EQ(m_device->CreateTexture(4, 4, 1, 0, c.format, POOL_MANAGED, &tex), GPU_OK) << c.format;
        std::vector<uint8_t> data(4 * 4 * c.bytesPerPixel);
        // Arbitrary bytes suit the 8-bit format. The float formats replace them below, because
        // such bytes can form NaNs, whose exact bits need not survive a trip through the driver.
        for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i * 7 + 3);
        if (c.format == FMT_R32F) {
            for (int i = 0; i < 16; ++i) {
                // Runs from -1.5 to 2.25 in steps of a quarter, all of which a float holds
                // exactly, so a comparison of bytes is fair.
                float f = 0.25f * float(i) - 1.5f;
                std::memcpy(&data[i * 4], &f, 4);
            }
        } else if (c.format == FMT_A16B16G16R16F) {
            for (int i = 0; i < 64; ++i) {
                // 0x3C00 is 1.0 as a half float; the last value, 0x3C00 + 189, is about 1.18.
                uint16_t half = uint16_t(0x3C00 + i * 3);  // ordinary values near 1
                std::memcpy(&data[i * 2], &half, 2);
            }
        }
        GpuLockedRect lr;
        ASSERT_EQ(m_device->LockRect(tex, 0, 0, nullptr, 0, &lr), GPU_OK);
        // Copied row by row, because the pitch of a locked level may be larger than the 4 texels
        // of a row.
        for (int y = 0; y < 4; ++y)
            std::memcpy(static_cast<uint8_t*>(lr.bits) + y * lr.pitch, &data[y * 4 * c.bytesPerPixel], 4 * c.bytesPerPixel);
        ASSERT_EQ(m_device->UnlockRect(tex, 0, 0), GPU_OK);
        ASSERT_EQ(m_device->LockRect(tex, 0, 0, nullptr, LOCK_READONLY, &lr), GPU_OK);
        for (int y = 0; y < 4; ++y)
            EXPECT_EQ(std::memcmp(static_cast<uint8_t*>(lr.bits) + y * lr.pitch, &data[y * 4 * c.bytesPerPixel],
                                  4 * c.bytesPerPixel),
                      0)
                << GetFormatName(c.format) << " row " << y;
        m_device->UnlockRect(tex, 0, 0);
        m_device->Release(tex);
    }
}

TEST_F(GlDeviceTest, RenderTargetTextureIsSampledTopDown) {
    // Draw the upper half red into a texture, then show the texture on the
    // back buffer: v = 0 is the top in both.
    GpuHandle rt = 0, rtSurface = 0, back = 0;
    ASSERT_EQ(m_device->CreateTexture(kSize, kSize, 1, USAGE_RENDERTARGET, FMT_X8R8G8B8, POOL_DEFAULT, &rt), GPU_OK);
    ASSERT_EQ(m_device->GetSurfaceLevel(rt, 0, 0, &rtSurface), GPU_OK);
    // Hands out a reference to the current target, kept so that the back buffer can be bound again
    // later and released at the end.
    m_device->GetRenderTarget(0, &back);
    ASSERT_EQ(m_device->SetRenderTarget(0, rtSurface), GPU_OK);
    m_device->Clear(CLEAR_TARGET, 0xFF000000u, 1.0f, 0);
    // The lower edge rises from y = 0 at the left border to y = 0.5 at the right one, so the
    // checks below use column 1, where nearly the whole upper half is filled.
    Draw({{-1, 0, 0.5f, 0xFFFF0000u}, {-1, 1, 0.5f, 0xFFFF0000u}, {3, 1, 0.5f, 0xFFFF0000u}});
    std::vector<Pixel> px = ReadTarget(rtSurface);
    EXPECT_EQ(px[kSize * 1 + 1].r, 0xFF);
    EXPECT_EQ(px[kSize * (kSize - 2) + 1].r, 0);

    // Turns clip space into texture coordinates with v pointing down: y = 1 gives v = 0 and y = -1
    // gives v = 1.
    const char* vs = R"(
layout(location = VK2_ATTR_POSITION) in vec3 inPos;
out vec2 vUv;
void main() { gl_Position = vec4(inPos, 1.0); vUv = vec2(inPos.x * 0.5 + 0.5, 0.5 - inPos.y * 0.5); }
)";
    const char* ps = R"(
uniform sampler2D image_s0;
in vec2 vUv;
void main() { vk2_Color0 = texture(image_s0, vUv); }
)";
    GpuHandle tvs = 0, tps = 0;
    ASSERT_EQ(m_device->CreateVertexShader(vs, &tvs), GPU_OK);
    ASSERT_EQ(m_device->CreatePixelShader(ps, &tps), GPU_OK);
    // The texture must stop being the render target before it is sampled, since reading from the
    // image being drawn to is undefined in OpenGL.
    ASSERT_EQ(m_device->SetRenderTarget(0, back), GPU_OK);
    // Blue appears nowhere in the texture. The black pixel expected near the bottom must therefore
    // come from the texture, as an undrawn pixel would still be blue.
    m_device->Clear(CLEAR_TARGET, 0xFF0000FFu, 1.0f, 0);
    m_device->SetTexture(0, rt);
    void* p = nullptr;
    const ColourVertex full[3] = {{-1, -1, 0.5f, 0}, {-1, 3, 0.5f, 0}, {3, -1, 0.5f, 0}};
    m_device->LockBuffer(m_vb, 0, sizeof(full), LOCK_DISCARD, &p);
    std::memcpy(p, full, sizeof(full));
    m_device->UnlockBuffer(m_vb);
    UseColourPipeline();
    m_device->SetVertexShader(tvs);
    m_device->SetPixelShader(tps);
    ASSERT_EQ(m_device->DrawPrimitive(PT_TRIANGLELIST, 0, 1), GPU_OK);
    px = ReadTarget();
    EXPECT_TRUE(IsColour(px[kSize * 2 + 2], 0xFF, 0, 0));
    EXPECT_TRUE(IsColour(px[kSize * (kSize - 3) + 2], 0, 0, 0));
    // Unbinds the texture before its references are given up.
    m_device->SetTexture(0, 0);
    m_device->Release(back);
    m_device->Release(rtSurface);
    m_device->Release(rt);
}

TEST_F(GlDeviceTest, ShaderConstantsAreRegisters) {
    const char* vs = R"(
layout(location = VK2_ATTR_POSITION) in vec3 inPos;
void main() { gl_Position = vec4(inPos, 1.0) * VK2_MATRIX(vk2_VC, 4); }
)";
    const char* ps = R"(
void main() { vk2_Color0 = vk2_PB[3] ? vk2_PC[10] : vec4(0.0); }
)";
    GpuHandle cvs = 0, cps = 0;
    ASSERT_EQ(m_device->CreateVertexShader(vs, &cvs), GPU_OK);
    ASSERT_EQ(m_device->CreatePixelShader(ps, &cps), GPU_OK);
    // A row-vector matrix (v * M) that moves x by +1, uploaded as stored:
    // the translation is row 3, in register 7.
    const float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 1};
    // Start register 4 and a count of 4 vectors fill registers 4 to 7, the ones the vertex shader
    // reads as its matrix.
    m_device->SetVertexShaderConstantF(4, m, 4);
    const float colour[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    m_device->SetPixelShaderConstantF(10, colour, 1);
    // The pixel shader picks the constant colour when boolean register 3 is set and transparent
    // black otherwise, so green output proves that both the boolean and the float register
    // arrived.
    const int32_t on = 1;
    m_device->SetPixelShaderConstantB(3, &on, 1);
    m_device->Clear(CLEAR_TARGET, 0xFF000000u, 1.0f, 0);
    // A triangle over the left half only, moved right by one clip unit.
    void* p = nullptr;
    const ColourVertex tri[6] = {{-1, -1, 0.5f, 0}, {-1, 1, 0.5f, 0}, {0, 1, 0.5f, 0},
                                 {0, 1, 0.5f, 0},   {0, -1, 0.5f, 0}, {-1, -1, 0.5f, 0}};
    m_device->LockBuffer(m_vb, 0, sizeof(tri), LOCK_DISCARD, &p);
    std::memcpy(p, tri, sizeof(tri));
    m_device->UnlockBuffer(m_vb);
    UseColourPipeline();
    m_device->SetVertexShader(cvs);
    m_device->SetPixelShader(cps);
    ASSERT_EQ(m_device->DrawPrimitive(PT_TRIANGLELIST, 0, 2), GPU_OK);
    std::vector<Pixel> px = ReadTarget();
    // The shape spans x from -1 to 0 and the matrix moves it to 0 to 1. Column 4, in the left
    // half, must be empty and column 28, in the right half, green; a matrix read with rows and
    // columns exchanged would not give this shift.
    EXPECT_EQ(px[kSize * 16 + 4].g, 0);
    EXPECT_EQ(px[kSize * 16 + 28].g, 0xFF);
}

// Two kinds of refusal are kept apart: a format that can't be had, whether known or made up, gives
// GPUERR_NOTAVAILABLE, while misuse gives GPUERR_INVALIDCALL. Misuse here means an unlock without
// a lock, an unknown handle, a range past the end of the buffer and a shader that does not
// compile.
TEST_F(GlDeviceTest, BadInputIsRefused) {
    GpuHandle h = 0;
    EXPECT_EQ(m_device->CreateTexture(4, 4, 1, 0, FMT_A4L4, POOL_MANAGED, &h), GPUERR_NOTAVAILABLE);
    EXPECT_EQ(m_device->CreateTexture(4, 4, 1, 0, 12345, POOL_MANAGED, &h), GPUERR_NOTAVAILABLE);
    EXPECT_EQ(m_device->UnlockBuffer(m_vb), GPUERR_INVALIDCALL);
    void* p = nullptr;
    EXPECT_EQ(m_device->LockBuffer(0x7777, 0, 0, 0, &p), GPUERR_INVALIDCALL);
    EXPECT_EQ(m_device->LockBuffer(m_vb, 0, 1u << 20, 0, &p), GPUERR_INVALIDCALL);
    EXPECT_EQ(m_device->CreatePixelShader("void main() { this is not glsl }", &h), GPUERR_INVALIDCALL);
    // A released handle never names a later object.
    GpuHandle tex = 0;
    ASSERT_EQ(m_device->CreateTexture(4, 4, 1, 0, FMT_A8R8G8B8, POOL_MANAGED, &tex), GPU_OK);
    m_device->Release(tex);
    EXPECT_EQ(m_device->SetTexture(0, tex), GPUERR_INVALIDCALL);
}

// A locked rectangle of a system-memory surface starts at its own pixel, or at
// its own 4x4 block for a compressed format, inside the surface's memory.
TEST_F(GlDeviceTest, LockedRectOfAPlainSurfaceAddressesItsCorner) {
    struct Case {
        uint32_t format;
        ptrdiff_t offset;  // of [8 8 16 16] in a 16x16 surface
    } cases[] = {{FMT_X8R8G8B8, 8 * 64 + 8 * 4}, {FMT_DXT1, 2 * 32 + 2 * 8}};
    const GpuRect rect{8, 8, 16, 16};
    for (const Case& c : cases) {
        GpuHandle s = 0;
        ASSERT_EQ(m_device->CreateOffscreenPlainSurface(16, 16, c.format, POOL_SYSTEMMEM, &s), GPU_OK);
        GpuLockedRect whole, part;
        ASSERT_EQ(m_device->LockRect(s, 0, 0, nullptr, 0, &whole), GPU_OK);
        m_device->UnlockRect(s, 0, 0);
        ASSERT_EQ(m_device->LockRect(s, 0, 0, &rect, 0, &part), GPU_OK);
        m_device->UnlockRect(s, 0, 0);
        // The two pointers come from separate locks, so the comparison relies on the surface
        // keeping its memory at one address between them.
        EXPECT_EQ(static_cast<uint8_t*>(part.bits) - static_cast<uint8_t*>(whole.bits), c.offset)
            << GetFormatName(c.format);
        m_device->Release(s);
    }
}

TEST_F(GlDeviceTest, ResetNeedsDefaultPoolObjectsReleased) {
    GpuPresentParams pp;
    pp.backBufferWidth = 48;
    pp.backBufferHeight = 40;
    EXPECT_EQ(m_device->Reset(pp), GPUERR_INVALIDCALL);  // the dynamic vertex buffer is DEFAULT
    m_device->Release(m_vb);
    // Cleared along with the release, so the fixture no longer holds a handle to a buffer that is
    // gone.
    m_vb = 0;
    // Stays alive across the reset on purpose: a managed buffer must not block it, unlike the
    // default-pool one above.
    GpuHandle managed = 0;
    ASSERT_EQ(m_device->CreateVertexBuffer(64, USAGE_WRITEONLY, POOL_MANAGED, &managed), GPU_OK);
    ASSERT_EQ(m_device->Reset(pp), GPU_OK);
    GpuHandle back = 0;
    // Adds a reference to the new back buffer. It serves the size check first and is then the very
    // thing that makes the next Reset fail, until it is released.
    m_device->GetBackBuffer(&back);
    GpuResourceDesc d;
    m_device->GetDesc(back, &d);
    EXPECT_EQ(d.width, 48u);
    EXPECT_EQ(d.height, 40u);
    // An outside reference to the back buffer blocks a reset as well.
    EXPECT_EQ(m_device->Reset(pp), GPUERR_INVALIDCALL);
    m_device->Release(back);
    EXPECT_EQ(m_device->Reset(pp), GPU_OK);
}

// The query itself moves the state on: the first call after the loss answers GPUERR_DEVICELOST and
// the next GPUERR_DEVICENOTRESET. After that a successful Reset brings the device back to GPU_OK,
// and for this the default-pool vertex buffer has to be released first.
TEST_F(GlDeviceTest, SimulatedLossReportsLostThenNotReset) {
    EXPECT_EQ(m_device->TestCooperativeLevel(), GPU_OK);
    m_device->SimulateDeviceLoss();
    EXPECT_EQ(m_device->TestCooperativeLevel(), GPUERR_DEVICELOST);
    EXPECT_EQ(m_device->TestCooperativeLevel(), GPUERR_DEVICENOTRESET);
    m_device->Release(m_vb);
    m_vb = 0;
    GpuPresentParams pp;
    pp.backBufferWidth = kSize;
    pp.backBufferHeight = kSize;
    ASSERT_EQ(m_device->Reset(pp), GPU_OK);
    EXPECT_EQ(m_device->TestCooperativeLevel(), GPU_OK);
}

TEST_F(GlDeviceTest, MultisampleQualityLevelsAreOnePerCount) {
    uint32_t levels = 0;
    EXPECT_EQ(m_system->CheckDeviceMultiSampleType(FMT_A16B16G16R16F, true, 0, &levels), GPU_OK);
    EXPECT_EQ(levels, 1u);
    EXPECT_EQ(m_system->CheckDeviceMultiSampleType(FMT_A8R8G8B8, true, 3, &levels), GPUERR_NOTAVAILABLE);
    // Support for four samples depends on the driver, so the checks inside run just where it is
    // reported.
    if (m_system->CheckDeviceMultiSampleType(FMT_A8R8G8B8, true, 4, &levels) == GPU_OK) {
        EXPECT_EQ(levels, 1u);
        GpuHandle rt = 0;
        // One quality level means that 0 is the sole valid quality, so asking for quality 1 is
        // refused although the sample count is supported.
        EXPECT_EQ(m_device->CreateRenderTarget(16, 16, FMT_A8R8G8B8, 4, 1, false, &rt), GPUERR_INVALIDCALL);
        ASSERT_EQ(m_device->CreateRenderTarget(16, 16, FMT_A8R8G8B8, 4, 0, false, &rt), GPU_OK);
        m_device->Release(rt);
    }
}

TEST_F(GlDeviceTest, PresentAndDeviceIdentity) {
    m_device->Clear(CLEAR_TARGET, 0xFF336699u, 1.0f, 0);
    EXPECT_EQ(m_device->BeginScene(), GPU_OK);
    EXPECT_EQ(m_device->EndScene(), GPU_OK);
    EXPECT_EQ(m_device->Present(), GPU_OK);
    GpuAdapterIdentifier id;
    ASSERT_EQ(m_system->GetAdapterIdentifier(&id), GPU_OK);
    EXPECT_GT(std::strlen(id.description), 0u);
    GpuCaps caps;
    ASSERT_EQ(m_system->GetDeviceCaps(&caps), GPU_OK);
    // The mask keeps the low 16 bits, which carry the version number; whatever the upper half
    // holds is left out of the comparison.
    EXPECT_EQ(caps.pixelShaderVersion & 0xFFFF, GpuShaderVersion(3, 0));
    EXPECT_EQ(caps.vertexShaderVersion & 0xFFFF, GpuShaderVersion(3, 0));
    EXPECT_NE(caps.primitiveMiscCaps & PMISCCAPS_SEPARATEALPHABLEND, 0u);
}

// An OpenGL context can be current on one thread at a time, so the owner has to let go before
// another thread claims it. Control passes from the main thread to the worker and back, and the
// join makes sure the worker has finished before the main thread claims the context again.
TEST_F(GlDeviceTest, ContextFollowsTheClaimingThread) {
    ASSERT_EQ(m_device->ReleaseFromThisThread(), GPU_OK);
    std::vector<Pixel> fromWorker;
    std::thread worker([&] {
        // A fatal assertion in here returns from the lambda and not from the test. The vector then
        // stays empty, which the main thread checks before it indexes into it.
        ASSERT_EQ(m_device->MakeCurrentOnThisThread(), GPU_OK);
        m_device->Clear(CLEAR_TARGET, 0xFF00FF00u, 1.0f, 0);
        fromWorker = ReadTarget();
        ASSERT_EQ(m_device->ReleaseFromThisThread(), GPU_OK);
    });
    worker.join();
    ASSERT_EQ(m_device->MakeCurrentOnThisThread(), GPU_OK);
    ASSERT_FALSE(fromWorker.empty());
    EXPECT_TRUE(IsColour(fromWorker[0], 0, 0xFF, 0));
    // Reads the target once more from the main thread: what the worker cleared must still be there
    // after the hand-over.
    EXPECT_TRUE(IsColour(ReadTarget()[0], 0, 0xFF, 0));
}

// A surface seen at a grazing angle: texture coordinates that change by far
// more than a texel from one pixel to the next. llvmpipe's anisotropic
// filter walks that whole footprint for every pixel; on a rasterizer that
// runs on the processor the device samples such a surface without
// anisotropy, so the picture equals the plainly filtered one.
TEST_F(GlDeviceTest, OnAProcessorRasterizerTexturesAreSampledWithoutAnisotropy) {
    GpuAdapterIdentifier id;
    ASSERT_EQ(m_system->GetAdapterIdentifier(&id), GPU_OK);
    if (!std::strstr(id.description, "llvmpipe") && !std::strstr(id.description, "softpipe"))
        GTEST_SKIP() << "not a processor rasterizer: " << id.description;
    GpuCaps caps;
    ASSERT_EQ(m_system->GetDeviceCaps(&caps), GPU_OK);
    EXPECT_EQ(caps.maxAnisotropy, 1u);
    EXPECT_EQ(caps.rasterCaps & RASTERCAPS_ANISOTROPY, 0u);

    constexpr const char* kGrazingPs = R"(
uniform sampler2D tex_s0;
void main() { vk2_Color0 = texture(tex_s0, gl_FragCoord.xy * vk2_PC[0].xy); }
)";
    GpuHandle ps = 0, tex = 0;
    ASSERT_EQ(m_device->CreatePixelShader(kGrazingPs, &ps), GPU_OK);
    ASSERT_EQ(m_device->CreateTexture(8, 8, 1, 0, FMT_A8R8G8B8, POOL_MANAGED, &tex), GPU_OK);
    GpuLockedRect lr;
    ASSERT_EQ(m_device->LockRect(tex, 0, 0, nullptr, 0, &lr), GPU_OK);
    // Red grows with x, green with y, and blue alternates like a chessboard. Texel (3, 2), for
    // example, is 0xFF6040FF: 3 * 32 = 0x60, 2 * 32 = 0x40, and 3 ^ 2 is odd.
    for (uint32_t y = 0; y < 8; ++y)
        for (uint32_t x = 0; x < 8; ++x)
            reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(lr.bits) + y * lr.pitch)[x] =
                0xFF000000u | (x * 32u) << 16 | (y * 32u) << 8 | ((x ^ y) & 1 ? 0xFFu : 0u);
    ASSERT_EQ(m_device->UnlockRect(tex, 0, 0), GPU_OK);
    const float grazing[4] = {100.0f, 37.0f, 0.0f, 0.0f};  // texture widths a pixel
    ASSERT_EQ(m_device->SetPixelShaderConstantF(0, grazing, 1), GPU_OK);
    ASSERT_EQ(m_device->SetTexture(0, tex), GPU_OK);
    m_device->SetSamplerState(0, SAMP_MAGFILTER, TEXF_LINEAR);
    m_device->SetSamplerState(0, SAMP_MIPFILTER, TEXF_LINEAR);
    std::vector<Pixel> pictures[2];
    const uint32_t minFilters[2] = {TEXF_LINEAR, TEXF_ANISOTROPIC};
    // Draws the same picture twice. The first pass filters linearly with an anisotropy of 1, the
    // second asks for anisotropic filtering up to 16; texture, shader and constants stay as they
    // are.
    for (int i = 0; i < 2; ++i) {
        m_device->SetSamplerState(0, SAMP_MINFILTER, minFilters[i]);
        m_device->SetSamplerState(0, SAMP_MAXANISOTROPY, i == 0 ? 1u : 16u);
        ASSERT_EQ(DrawFullScreen(m_vs, ps), GPU_OK);
        pictures[i] = ReadTarget();
    }
    // Compares all bytes without tolerance, since the second request must lead to the very same
    // sampling as the first.
    EXPECT_EQ(std::memcmp(pictures[0].data(), pictures[1].data(), pictures[0].size() * sizeof(Pixel)), 0);
    m_device->SetTexture(0, kNoGpuHandle);
    m_device->Release(tex);
    m_device->Release(ps);
}

TEST_F(GlDeviceTest, VolumeTexturesLockAndSample) {
    GpuHandle vol = 0;
    ASSERT_EQ(m_device->CreateVolumeTexture(4, 4, 4, 1, USAGE_DYNAMIC, FMT_A8R8G8B8, POOL_DEFAULT, &vol), GPU_OK);
    GpuResourceDesc desc;
    ASSERT_EQ(m_device->GetDesc(vol, &desc), GPU_OK);
    EXPECT_EQ(desc.kind, GpuObjectKind::VolumeTexture);
    EXPECT_EQ(desc.depth, 4u);
    GpuLockedBox box;
    ASSERT_EQ(m_device->LockBox(vol, 0, LOCK_DISCARD, &box), GPU_OK);
    // Four texels of 4 bytes make a row of 16 bytes, and four rows make a slice of 64. The fill
    // below counts on these tight rows: it steps through a slice's 16 texels without using the row
    // pitch.
    EXPECT_EQ(box.rowPitch, 16);
    EXPECT_EQ(box.slicePitch, 64);
    for (int z = 0; z < 4; ++z)
        for (int i = 0; i < 16; ++i) {
            uint32_t c = z < 2 ? 0xFFFF0000u : 0xFF00FF00u;  // red slices in front, green behind
            std::memcpy(static_cast<uint8_t*>(box.bits) + z * box.slicePitch + i * 4, &c, 4);
        }
    EXPECT_EQ(m_device->LockBox(vol, 0, 0, &box), GPUERR_INVALIDCALL);  // already locked
    ASSERT_EQ(m_device->UnlockBox(vol, 0), GPU_OK);
    const char* vs = R"(
layout(location = VK2_ATTR_POSITION) in vec3 inPos;
void main() { gl_Position = vec4(inPos, 1.0); }
)";
    // Depth coordinate 0.9 in four slices is 3.6, which lies in slice 3, one of the green ones.
    // Point filtering keeps the neighbouring slices out of the result.
    const char* ps = R"(
uniform sampler3D volume_s0;
void main() { vk2_Color0 = texture(volume_s0, vec3(0.5, 0.5, 0.9)); }
)";
    GpuHandle tvs = 0, tps = 0;
    ASSERT_EQ(m_device->CreateVertexShader(vs, &tvs), GPU_OK);
    ASSERT_EQ(m_device->CreatePixelShader(ps, &tps), GPU_OK);
    ASSERT_EQ(m_device->SetTexture(0, vol), GPU_OK);
    m_device->SetSamplerState(0, SAMP_MINFILTER, TEXF_POINT);
    m_device->SetSamplerState(0, SAMP_MAGFILTER, TEXF_POINT);
    ASSERT_EQ(DrawFullScreen(tvs, tps), GPU_OK);
    EXPECT_TRUE(IsColour(ReadTarget()[kSize * 4 + 4], 0, 0xFF, 0));
    m_device->SetTexture(0, 0);
    m_device->Release(vol);
    // A volume can't be a render target, which is an invalid call, whereas a compressed volume is
    // a matter of format and reported as not available.
    EXPECT_EQ(m_device->CreateVolumeTexture(4, 4, 4, 1, USAGE_RENDERTARGET, FMT_A8R8G8B8, POOL_DEFAULT, &vol),
              GPUERR_INVALIDCALL);
    EXPECT_EQ(m_device->CreateVolumeTexture(4, 4, 4, 1, 0, FMT_DXT1, POOL_MANAGED, &vol), GPUERR_NOTAVAILABLE);
}

TEST_F(GlDeviceTest, LodSelectsTheMostDetailedLevelSampled) {
    GpuHandle tex = 0;
    ASSERT_EQ(m_device->CreateTexture(2, 2, 2, 0, FMT_A8R8G8B8, POOL_MANAGED, &tex), GPU_OK);
    const uint32_t colours[2] = {0xFFFF0000u, 0xFF0000FFu};
    // Fills the 2 by 2 level with red and the 1 by 1 level with blue, so the colour drawn tells
    // which level was sampled.
    for (uint32_t l = 0; l < 2; ++l) {
        GpuLockedRect lr;
        ASSERT_EQ(m_device->LockRect(tex, 0, l, nullptr, 0, &lr), GPU_OK);
        for (uint32_t i = 0; i < (l ? 1u : 2u); ++i)
            for (uint32_t x = 0; x < (l ? 1u : 2u); ++x)
                std::memcpy(static_cast<uint8_t*>(lr.bits) + i * lr.pitch + x * 4, &colours[l], 4);
        m_device->UnlockRect(tex, 0, l);
    }
    const char* vs = R"(
layout(location = VK2_ATTR_POSITION) in vec3 inPos;
void main() { gl_Position = vec4(inPos, 1.0); }
)";
    // The coordinate is the same for all pixels, so its rate of change is zero and the most
    // detailed permitted level is chosen. That is level 0, red, until SetLOD raises the limit.
    const char* ps = R"(
uniform sampler2D image_s0;
void main() { vk2_Color0 = texture(image_s0, vec2(0.25, 0.25)); }
)";
    GpuHandle tvs = 0, tps = 0;
    ASSERT_EQ(m_device->CreateVertexShader(vs, &tvs), GPU_OK);
    ASSERT_EQ(m_device->CreatePixelShader(ps, &tps), GPU_OK);
    m_device->SetSamplerState(0, SAMP_MINFILTER, TEXF_POINT);
    m_device->SetSamplerState(0, SAMP_MAGFILTER, TEXF_POINT);
    m_device->SetSamplerState(0, SAMP_MIPFILTER, TEXF_POINT);
    m_device->SetTexture(0, tex);
    ASSERT_EQ(DrawFullScreen(tvs, tps), GPU_OK);
    EXPECT_TRUE(IsColour(ReadTarget()[5], 0xFF, 0, 0));
    // SetLOD returns the previous value, here 0, and not the clamped one; GetLOD then shows that 5
    // became 1. The later call that sets 0 returns this 1 in the same way.
    EXPECT_EQ(m_device->SetLOD(tex, 5), 0u);  // clamped to the last level
    EXPECT_EQ(m_device->GetLOD(tex), 1u);
    ASSERT_EQ(DrawFullScreen(tvs, tps), GPU_OK);
    EXPECT_TRUE(IsColour(ReadTarget()[5], 0, 0, 0xFF));
    EXPECT_EQ(m_device->SetLOD(tex, 0), 1u);
    m_device->SetTexture(0, 0);
    m_device->Release(tex);
}

}  // namespace
}  // namespace vk2::plat::test
