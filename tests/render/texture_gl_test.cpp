// Textures on OpenGL (llvmpipe): drawing into targets, the texture commands
// of the command lists, and the DXT decoder against what GL samples.
#include <cstring>

#include "platform/window/window.h"
#include "render/commands/render_commands.h"
#include "render/gl_fixture.h"
#include "render/material/shader_table.h"
#include "render/render_fixture.h"
#include "render/texture/dds.h"
#include "render/texture/render_to_texture.h"
#include "render/texture/texture.h"
#include "render/texture/texture_file.h"

namespace vk2::rend::test {
namespace {

// Draws through an OpenGL device and reads the pixels back, to check that clears reach the chosen
// target, that recorded texture commands run in order, and that compiled programs and block
// decoding give the expected colours. The fixture opens a window device of kSize by kSize for a
// test and closes it again. Results come back either through ReadTexturePixels or through
// GetRenderTargetData into a system memory surface that is then locked. Drawing happens between
// the begin and the end of a scene, and the reads follow the end.
constexpr unsigned kSize = 128;

class TextureGlTest : public ::testing::Test {
protected:
    void SetUp() override {
        StartEngineServices();
        // Multisampling is switched off ahead of Open, so the setting is in place when the device
        // is made.
        cvars::r_msaa.SetInt(0);
        ASSERT_NO_FATAL_FAILURE(m_gl.Open("texture test", kSize));
    }
    void TearDown() override {
        m_gl.Close();
    }
    // A fatal failure inside RunGlFrame returns from this helper, not from the test that called
    // it; the test runs on and its later checks fail as well.
    void Frame() {
        ASSERT_NO_FATAL_FAILURE(RunGlFrame(false));
    }
    // Asks for the texture as a 1 by 1 image, so the value speaks for a texture filled with a
    // single colour, which is how the tests use it. A failed read is reported and gives 0.
    uint32_t FirstPixel(Texture* t) {
        uint32_t p = 0;
        EXPECT_TRUE(ReadTexturePixels(&p, 1, t, 1));
        return p;
    }

    test::GlWindowDevice m_gl;
    LogCapture m_log;
};

TEST_F(TextureGlTest, AFrameDrawnIntoATargetReadsBack) {
    Texture* t = CreateDynamicTexture("target", 64, 32, kDynTexA8R8G8B8Target, false);
    ASSERT_TRUE(t);
    // A new handle has no references. This one belongs to the test, and ReleaseTexture at the end
    // gives it back.
    AddTextureRef(t);
    ASSERT_TRUE(DeviceBeginScene());
    ASSERT_TRUE(RenderToTexStart(t, true, false));
    DeviceClear(0xFF204060u, 3);
    RenderToTexEnd();
    DeviceEndScene();
    uint32_t px[64 * 32];
    // The height, 32, comes before the width, 64. The first and last pixels are opposite corners,
    // so a clear limited to part of the target would show.
    ASSERT_TRUE(ReadTexturePixels(px, 32, t, 64));
    EXPECT_EQ(px[0], 0xFF204060u);
    EXPECT_EQ(px[64 * 32 - 1], 0xFF204060u);
    ReleaseTexture(t);
}

TEST_F(TextureGlTest, TextureCommandsRunAndDropTheirReferences) {
    Texture* copy = CreateDynamicTexture("copy", kSize, kSize, kDynTexA8R8G8B8Target, false);
    Texture* target = CreateDynamicTexture("target", 32, 32, kDynTexA8R8G8B8Target, false);
    Texture* source = CreateDynamicTexture("source", 16, 16, kDynTexA8R8G8B8Managed, false);
    Texture* dest = CreateDynamicTexture("dest", 16, 16, kDynTexA8R8G8B8Target, false);
    ASSERT_TRUE(copy && target && source && dest);
    // With one reference held by the test, the textures outlive the commands, and the counts can
    // be followed: 1 now, 2 once recorded, 1 again after the frame.
    for (Texture* t : {copy, target, source, dest}) AddTextureRef(t);
    std::vector<uint32_t> pixels(16 * 16, 0xFF00FF00u);
    ASSERT_TRUE(WriteTexturePixels(pixels.data(), 16, source, 16));

    // The copy is recorded between two clears of the back buffer, so its colour proves the order:
    // it must hold 336699 and neither the target's AA0000 nor the later 000011.
    CmdClear(1, 0xFF336699u);
    CmdCopyRenderTarget(copy);  // opcode 15
    CmdRenderToTexStart(target);
    CmdClear(1, 0xFFAA0000u);
    AppendRenderCommand(kOpRenderToTexEnd);
    CmdClear(1, 0xFF000011u);  // lands on the back buffer again
    // A command appended by hand takes no references itself, while running it drops one for each
    // texture. The two added here stand for those; without them the frame would use up the test's
    // own.
    AddTextureRef(source);
    AddTextureRef(dest);
    AppendRenderCommand(kOpCopyTexMap, CommandWord(source), CommandWord(dest));
    for (Texture* t : {copy, target, source, dest}) EXPECT_EQ(t->refCount.load(), 2);
    Frame();
    for (Texture* t : {copy, target, source, dest}) EXPECT_EQ(t->refCount.load(), 1);
    EXPECT_EQ(FirstPixel(copy), 0xFF336699u);
    EXPECT_EQ(FirstPixel(target), 0xFFAA0000u);
    EXPECT_EQ(FirstPixel(dest), 0xFF00FF00u);
    // The target was 32 wide, so a width of 128 shows that ending the render to texture put the
    // viewport back.
    EXPECT_EQ(CurrentViewport().width, kSize);
    plat::GpuHandle now = plat::kNoGpuHandle;
    GetDevice()->GetRenderTarget(0, &now);
    EXPECT_EQ(now, BackBufferSurface());
    // GetRenderTarget handed out a reference of its own, which has to be given back.
    GetDevice()->Release(now);
    EXPECT_FALSE(RenderToTexActive());
    for (Texture* t : {copy, target, source, dest}) ReleaseTexture(t);
}

TEST_F(TextureGlTest, DxtDecodingMatchesWhatGlSamples) {
    struct Case {
        uint32_t format;
        uint32_t blockBytes;
    } cases[] = {{plat::FMT_DXT1, 8}, {plat::FMT_DXT3, 16}, {plat::FMT_DXT5, 16}};
    // The uv runs from 0 at the left and top edges to 1 at the right and bottom, so texture row 0
    // lands on the top row of the picture.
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
    plat::GpuDevice* d = GetDevice();
    plat::GpuHandle vsh = 0, psh = 0, decl = 0, vb = 0, readback = 0;
    ASSERT_EQ(d->CreateVertexShader(vs, &vsh), plat::GPU_OK);
    ASSERT_EQ(d->CreatePixelShader(ps, &psh), plat::GPU_OK);
    const plat::GpuVertexElement elements[] = {{0, 0, plat::DECLTYPE_FLOAT3, 0, plat::DECLUSAGE_POSITION, 0},
                                               plat::kGpuDeclEnd};
    ASSERT_EQ(d->CreateVertexDeclaration(elements, &decl), plat::GPU_OK);
    // Three vertices of three floats are 3 x 12 = 36 bytes, which also gives the stride of 12 used
    // when drawing.
    ASSERT_EQ(d->CreateVertexBuffer(36, plat::USAGE_WRITEONLY, plat::POOL_MANAGED, &vb), plat::GPU_OK);
    void* p = nullptr;
    ASSERT_EQ(d->LockBuffer(vb, 0, 36, 0, &p), plat::GPU_OK);
    // One triangle reaching to 3 on both axes covers the whole clip square from -1 to 1, with no
    // diagonal seam through the picture.
    const float tri[9] = {-1, -1, 0.5f, -1, 3, 0.5f, 3, -1, 0.5f};
    std::memcpy(p, tri, sizeof(tri));
    d->UnlockBuffer(vb);
    ASSERT_EQ(d->CreateOffscreenPlainSurface(kSize, kSize, plat::FMT_X8R8G8B8, plat::POOL_SYSTEMMEM, &readback),
              plat::GPU_OK);
    uint32_t seed = 12345;
    // The fixed seed makes the noise the same in each run. The unsigned product wraps, and bits 16
    // to 23 are used because the low bits of such a generator repeat quickly.
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u, uint8_t(seed >> 16); };
    for (const Case& c : cases) {
        // 8 x 8 texels: four blocks of noise; the first DXT1 block takes the
        // three-colour mode.
        std::vector<uint8_t> blocks(4 * c.blockBytes);
        for (uint8_t& b : blocks) b = next();
        // The two colours are stored low byte first, so they read 0x2010 and 0x4030. A first
        // colour not above the second selects the three-colour mode in DXT1.
        if (c.format == plat::FMT_DXT1) blocks[0] = 0x10, blocks[1] = 0x20, blocks[2] = 0x30, blocks[3] = 0x40;
        plat::GpuHandle tex = 0;
        ASSERT_EQ(d->CreateTexture(8, 8, 1, 0, c.format, plat::POOL_MANAGED, &tex), plat::GPU_OK);
        plat::GpuLockedRect lr;
        ASSERT_EQ(d->LockRect(tex, 0, 0, nullptr, 0, &lr), plat::GPU_OK);
        // Two rows of two blocks are copied one at a time, because the pitch of the locked texture
        // may be wider than the packed 2 x blockBytes.
        for (int row = 0; row < 2; ++row)
            std::memcpy(static_cast<uint8_t*>(lr.bits) + row * lr.pitch, &blocks[row * 2 * c.blockBytes],
                        2 * c.blockBytes);
        d->UnlockRect(tex, 0, 0);
        uint32_t decoded[64];
        ASSERT_TRUE(DecodeToArgb(c.format, blocks.data(), 2 * c.blockBytes, 8, 8, decoded));

        ASSERT_TRUE(DeviceBeginScene());
        // With culling and depth off, the triangle is drawn whatever its winding and whatever the
        // depth buffer holds.
        d->SetRenderState(plat::RS_CULLMODE, plat::CULL_NONE);
        d->SetRenderState(plat::RS_ZENABLE, 0);
        // Point sampling keeps neighbouring texels from blending; with linear filtering the drawn
        // colours would not be those of single texels.
        d->SetSamplerState(0, plat::SAMP_MINFILTER, plat::TEXF_POINT);
        d->SetSamplerState(0, plat::SAMP_MAGFILTER, plat::TEXF_POINT);
        d->SetSamplerState(0, plat::SAMP_MIPFILTER, plat::TEXF_NONE);
        d->SetTexture(0, tex);
        d->SetVertexShader(vsh);
        d->SetPixelShader(psh);
        d->SetVertexDeclaration(decl);
        d->SetStreamSource(0, vb, 0, 12);
        ASSERT_EQ(d->DrawPrimitive(plat::PT_TRIANGLELIST, 0, 1), plat::GPU_OK);
        d->EndScene();
        ASSERT_EQ(d->GetRenderTargetData(BackBufferSurface(), readback), plat::GPU_OK);
        ASSERT_EQ(d->LockRect(readback, 0, 0, nullptr, plat::LOCK_READONLY, &lr), plat::GPU_OK);
        int worst = 0;
        for (uint32_t y = 0; y < 8; ++y)
            for (uint32_t x = 0; x < 8; ++x) {
                uint32_t drawn;
                // A texel covers 128 / 8 = 16 pixels a side, and the sample is taken at its
                // middle: texel (7, 0) is read at column 120, row 8.
                std::memcpy(&drawn, static_cast<uint8_t*>(lr.bits) + (y * 16 + 8) * uint32_t(lr.pitch) + (x * 16 + 8) * 4,
                            4);
                // Just the three colour channels are compared; the surface is X8R8G8B8 and holds
                // no alpha.
                for (int ch = 0; ch < 3; ++ch)
                    worst = std::max(worst, std::abs(int((drawn >> (8 * ch)) & 255) - int((decoded[y * 8 + x] >> (8 * ch)) & 255)));
            }
        d->UnlockRect(readback, 0, 0);
        // Interpolated colours may round one step apart.
        EXPECT_LE(worst, 1) << c.format;
        // The texture is unbound before it is released, as the next round makes a new one for the
        // same stage.
        d->SetTexture(0, 0);
        d->Release(tex);
    }
    for (plat::GpuHandle h : {vsh, psh, decl, vb, readback}) d->Release(h);
}

TEST_F(TextureGlTest, ACachedProgramCompilesAndDraws) {
    const char* vs = R"(
layout(location = VK2_ATTR_POSITION) in vec3 inPos;
void main() { gl_Position = vec4(inPos, 1.0); }
)";
    const char* ps = R"(
void main() { vk2_Color0 = vec4(TINT, 1.0); }
)";
    // The 7 given here is given again to LoadFromMemory. TINT is defined in the text put before
    // the pixel program, so that program compiles only if the cached text reaches the compiler
    // whole.
    std::vector<uint8_t> cache = BuildShaderCache(
        7, 0,
        {{{{"flat_v", 1}}, BuildShaderBlob(vs, {})},
         {{{"flat GREEN", 2}}, BuildShaderBlob(std::string("#define TINT vec3(0.0, 1.0, 0.0)\n") + ps, {{39, 0, 1, 0}})}});
    ShaderTable table;
    ASSERT_TRUE(table.LoadFromMemory(cache.data(), cache.size(), "flat.sc12", 7));
    ShaderEntry* v = table.GetShader("flat_v", true);
    ShaderEntry* p = table.GetShader("flat GREEN", false);
    ASSERT_TRUE(v && p);
    ASSERT_NE(v->shader, plat::kNoGpuHandle);
    ASSERT_NE(p->shader, plat::kNoGpuHandle);
    plat::GpuDevice* d = GetDevice();
    plat::GpuHandle decl = 0, vb = 0, readback = 0;
    const plat::GpuVertexElement elements[] = {{0, 0, plat::DECLTYPE_FLOAT3, 0, plat::DECLUSAGE_POSITION, 0},
                                               plat::kGpuDeclEnd};
    ASSERT_EQ(d->CreateVertexDeclaration(elements, &decl), plat::GPU_OK);
    ASSERT_EQ(d->CreateVertexBuffer(36, plat::USAGE_WRITEONLY, plat::POOL_MANAGED, &vb), plat::GPU_OK);
    void* mem = nullptr;
    ASSERT_EQ(d->LockBuffer(vb, 0, 36, 0, &mem), plat::GPU_OK);
    const float tri[9] = {-1, -1, 0.5f, -1, 3, 0.5f, 3, -1, 0.5f};
    std::memcpy(mem, tri, sizeof(tri));
    d->UnlockBuffer(vb);
    ASSERT_TRUE(DeviceBeginScene());
    d->SetRenderState(plat::RS_CULLMODE, plat::CULL_NONE);
    d->SetRenderState(plat::RS_ZENABLE, 0);
    d->SetVertexShader(v->shader);
    d->SetPixelShader(p->shader);
    d->SetVertexDeclaration(decl);
    d->SetStreamSource(0, vb, 0, 12);
    ASSERT_EQ(d->DrawPrimitive(plat::PT_TRIANGLELIST, 0, 1), plat::GPU_OK);
    d->EndScene();
    ASSERT_EQ(d->CreateOffscreenPlainSurface(kSize, kSize, plat::FMT_X8R8G8B8, plat::POOL_SYSTEMMEM, &readback),
              plat::GPU_OK);
    ASSERT_EQ(d->GetRenderTargetData(BackBufferSurface(), readback), plat::GPU_OK);
    plat::GpuLockedRect lr;
    ASSERT_EQ(d->LockRect(readback, 0, 0, nullptr, plat::LOCK_READONLY, &lr), plat::GPU_OK);
    uint32_t px = 0;
    // Any pixel would do, as the triangle covers the picture; the mask then drops the unused top
    // byte.
    std::memcpy(&px, static_cast<uint8_t*>(lr.bits) + 40 * uint32_t(lr.pitch) + 40 * 4, 4);
    d->UnlockRect(readback, 0, 0);
    EXPECT_EQ(px & 0xFFFFFF, 0x00FF00u);
    // Both programs are unbound while the table that holds them is still alive.
    d->SetVertexShader(0);
    d->SetPixelShader(0);
    // The built-in default program compiles too.
    plat::GpuHandle dv = 0, dp = 0;
    EXPECT_EQ(d->CreateVertexShader(kDefaultVertexShaderGlsl, &dv), plat::GPU_OK);
    EXPECT_EQ(d->CreatePixelShader(kDefaultPixelShaderGlsl, &dp), plat::GPU_OK);
    for (plat::GpuHandle h : {decl, vb, readback, dv, dp}) d->Release(h);
}

}  // namespace
}  // namespace vk2::rend::test
