// Text drawn on OpenGL (Mesa's software renderer) through the bundled
// "misc\ui" material, read back from a 1024 x 768 frame: ink lies where the
// layout says the glyphs are, colours reach their runs, and aligned or
// wrapped text lands inside the rectangles the measuring operations report;
// a mask texture hides the ink where its alpha is zero.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/debug_text/quad2d_buffer.h"
#include "core/console/cvar.h"
#include "core/console/cvar_table.h"
#include "core/files/file_server.h"
#include "core/kernel/logger.h"
#include "core/kernel/message_bus.h"
#include "core/lexan/lexan.h"
#include "platform/fonts/font_face.h"
#include "platform/window/window.h"
#include "render/commands/render_commands.h"
#include "render/device/device_features.h"
#include "render/device/render_device.h"
#include "render/material/material_manager.h"
#include "render/queue/render_queue.h"
#include "render/texture/texture.h"
#include "render/texture/texture_file.h"
#include "render/texture/texture_ref.h"
#include "support/log_capture.h"
#include "ui/fonts/font_manager.h"

namespace vk2::test {
namespace {

// Each test passes Frame a callable that records text; Frame executes it on the device and copies
// the back buffer into m_pixels. GlyphBoxes turns the layout kept by the batch into rectangles,
// which ExpectInkInside and InkIn hold against those pixels. Boxes must therefore be taken after
// the draw they describe and before another draw replaces the layout. The frame has the size of
// the virtual screen, so layout units and pixels compare without scaling. The last test adds a
// listener that parks the device on a second thread until it is asked for.
constexpr uint32_t kW = 1024, kH = 768;

class TextPixelTest : public ::testing::Test {
protected:
    // The order matters: the data folder is mounted before materials load, the window exists
    // before the device, and the device before the font manager makes its glyph pages.
    void SetUp() override {
        namespace fs = std::filesystem;
        // The cvars, the bus and the pools outlive a single test, so each is set up only if an
        // earlier test in the process has not done it.
        if (!AreStaticCVarsRegistered()) RegisterStaticCVars();
        CreateLogger();
        if (!GetMessageBus()) CreateMessageBus();
        static bool pools = (Lexan::InitPools(), true);
        (void)pools;
        // The test name and process id keep test processes that run side by side from overwriting
        // each other's list.
        m_list = fs::temp_directory_path() /
                 ("vk2_textgl_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
                  std::to_string(::getpid()) + ".txt");
        // The temporary stream closes at the end of this statement, so the line is on disk before
        // Init reads the file.
        std::ofstream(m_list) << fs::canonical(VK2_FIXTURES_DIR "/../../data").string() << "\n";
        ASSERT_TRUE(FileServer::Init(m_list.c_str()));
        plat::WindowDesc desc;
        desc.title = "text test";
        desc.width = int(kW);
        desc.height = int(kH);
        desc.hidden = !plat::IsDisplayAvailable();
        m_window = plat::Window::Create(desc);
        ASSERT_TRUE(m_window) << plat::WindowError();
        cvars::r_fullscreen.SetInt(0);
        cvars::r_msaa.SetInt(0);
        rend::SetDeviceCapsLogFolder(fs::temp_directory_path().c_str());
        rend::SetGpuSystemFactory(nullptr);
        ASSERT_TRUE(rend::InitDeviceGlobals(m_window.get()));
        ASSERT_TRUE(rend::CreateDevice(kW, kH, false));
        cvars::r_width.SetInt(int(kW));
        cvars::r_height.SetInt(int(kH));
        ASSERT_GE(rend::InitMaterialManager(), 3);
        rend::StartRenderer();
        ASSERT_TRUE(DebugText::CreateBuffers());
        // Four bytes per pixel and the frame's exact size: the row copy in Frame relies on both.
        ASSERT_EQ(rend::GetDevice()->CreateOffscreenPlainSurface(kW, kH, plat::FMT_X8R8G8B8, plat::POOL_SYSTEMMEM,
                                                                 &m_readback),
                  plat::GPU_OK);
        ASSERT_TRUE(plat::UseFontDirectory((std::string(VK2_FIXTURES_DIR) + "/fonts").c_str()));
        m_manager = std::make_unique<FontManager>();
        ASSERT_TRUE(m_manager->Batch().Init());
        ASSERT_NE(m_manager->Batch().material, nullptr);
        FontDesc d;
        d.fontName = "DejaVu Sans";
        d.codePage = 1252;
        handle = m_manager->ObtainFontHandleByFontDesc(d, 18, false);
        ASSERT_GE(handle, 0);
        font = m_manager->GetFontByHandle(handle)->internalFont;
    }
    void TearDown() override {
        // The manager goes while the device still exists, and the device goes before its window.
        m_manager.reset();
        plat::UseFontDirectory(nullptr);
        // A failed ASSERT in SetUp still leads here, possibly with no device made.
        if (rend::GetDevice()) rend::GetDevice()->Release(m_readback);
        DebugText::DestroyBuffers();
        rend::DestroyDevice();
        m_window.reset();
        FileServer::Shutdown();
        std::error_code ec;
        std::filesystem::remove(m_list, ec);
    }
    // Clears, runs `draw`, shows the frame and reads it back.
    template <class Draw>
    void Frame(Draw draw) {
        // A black background means that whatever Ink finds was drawn by the callable.
        rend::CmdClear(3, 0xFF000000u);
        draw();
        // The quads must be uploaded before the swapped command list that draws them is executed.
        DebugText::UploadVertices();
        rend::SwapRenderCommandLists();
        ASSERT_TRUE(rend::DeviceBeginScene());
        rend::ExecuteRenderQueue();
        rend::ExecuteRenderCommands();
        rend::DeviceEndScene();
        // Read before presenting, since a back buffer's contents need not survive the present.
        ASSERT_EQ(rend::GetDevice()->GetRenderTargetData(rend::BackBufferSurface(), m_readback), plat::GPU_OK);
        plat::GpuLockedRect lr;
        ASSERT_EQ(rend::GetDevice()->LockRect(m_readback, 0, 0, nullptr, plat::LOCK_READONLY, &lr), plat::GPU_OK);
        m_pixels.resize(size_t(kW) * kH);
        // Copied row by row because the surface's pitch may be larger than kW * 4.
        for (uint32_t y = 0; y < kH; ++y)
            std::memcpy(&m_pixels[size_t(y) * kW], static_cast<uint8_t*>(lr.bits) + y * uint32_t(lr.pitch), kW * 4);
        rend::GetDevice()->UnlockRect(m_readback, 0, 0);
        rend::DevicePresent();
    }
    // One colour channel above 40 is enough and alpha is ignored: 0x00290000 (red 41) is ink,
    // 0x00280000 is not.
    static bool Ink(uint32_t p) { return ((p >> 16) & 0xFF) > 40 || ((p >> 8) & 0xFF) > 40 || (p & 0xFF) > 40; }

    // The boxes of the glyphs of the batch's own layout (just drawn).
    struct Box {
        // Edges in pixels, not a position and a size: x1 and y1 are the right and bottom.
        float x0, y0, x1, y1;
        // The character's index in the text, or the line number in the wrapping test; the measured
        // rectangles pass 0.
        int index;
    };
    std::vector<Box> GlyphBoxes(const std::u16string& text) const {
        std::vector<Box> boxes;
        // The batch is itself a TextLayout, so this reads the lines of its latest draw.
        const TextLayout& l = m_manager->Batch();
        for (uint32_t li = 0; li < l.lineCount; ++li) {
            const TextLine& line = l.Line(li);
            for (uint32_t s = 0; s < line.spanCount; ++s) {
                const TextSpan& span = line.Span(s);
                // Starts at the first visible character, so characters clipped away on the left
                // get no box. Format symbols belong to no span and get none either.
                float pen = line.x + span.visiblePenStart;
                for (int i = span.firstVisibleChar; i <= span.lastVisibleChar; ++i) {
                    // The line's own space width is used because justification can widen it beyond
                    // the font's.
                    const float adv = text[size_t(i)] == u' ' ? line.spaceWidth : font->GetSymbol(text[size_t(i)])->advance;
                    if (text[size_t(i)] != u' ') {
                        const SymbolInfo* g = font->GetSymbol(text[size_t(i)]);
                        // A negative virtualA lets the glyph reach left of the pen. With A = -2, B
                        // = 8 and C = 1 the box starts at pen - 2 and is 9 wide, ending at pen +
                        // 7.
                        const float left = pen + std::min(g->virtualA, 0.0f);
                        const float w = std::max(g->virtualA, 0.0f) + g->virtualB + std::max(g->virtualC, 0.0f);
                        boxes.push_back({left, line.y, left + w, line.y + font->symbolHeight, i});
                    }
                    pen += adv;
                }
            }
        }
        return boxes;
    }
    // Every ink pixel lies within a pixel of some box.
    void ExpectInkInside(const std::vector<Box>& boxes) const {
        int stray = 0;
        for (uint32_t y = 0; y < kH; ++y)
            for (uint32_t x = 0; x < kW; ++x) {
                if (!Ink(m_pixels[size_t(y) * kW + x])) continue;
                bool inside = false;
                // The slack absorbs filtering and fractional positions: for a box from 10 to 20,
                // pixel columns 8 to 21 pass.
                for (const Box& b : boxes)
                    inside = inside || (float(x) + 1 >= b.x0 - 1 && float(x) <= b.x1 + 1 && float(y) + 1 >= b.y0 - 1 &&
                                        float(y) <= b.y1 + 1);
                stray += !inside;
            }
        // Strays are totalled first, so a misplaced text gives one failure and not one per pixel.
        EXPECT_EQ(stray, 0);
    }
    // The mask blanks colour channels before the ink test, so a caller can count ink of one colour
    // only.
    int InkIn(const Box& b, uint32_t mask = 0xFFFFFF) const {
        int n = 0;
        // The last partial pixel is included: a box from 10 to 20 covers rows 10 to 20. Parts
        // outside the frame are skipped.
        for (int y = int(b.y0); y < int(b.y1 + 1) && y < int(kH); ++y)
            for (int x = int(b.x0); x < int(b.x1 + 1) && x < int(kW); ++x)
                if (y >= 0 && x >= 0 && Ink(m_pixels[size_t(y) * kW + size_t(x)] & mask)) ++n;
        return n;
    }

    std::filesystem::path m_list;
    std::unique_ptr<plat::Window> m_window;
    plat::GpuHandle m_readback = plat::kNoGpuHandle;
    std::unique_ptr<FontManager> m_manager;
    // One 32-bit pixel per element, rows packed without the surface's padding.
    std::vector<uint32_t> m_pixels;
    int handle = -1;
    FontInternal* font = nullptr;
    LogCapture m_log;
};

TEST_F(TextPixelTest, InkLiesInTheGlyphBoxes) {
    const std::u16string text = u"Hello, jaggy World!";
    Frame([&] { m_manager->DrawText(text.c_str(), handle, {100.3f, 200.6f, 600, 100}, ~0u, 0, nullptr, 0, 0, 0); });
    const std::vector<Box> boxes = GlyphBoxes(text);
    // The two spaces have no box.
    ASSERT_EQ(boxes.size(), text.size() - 2);
    ExpectInkInside(boxes);
    for (const Box& b : boxes) EXPECT_GT(InkIn(b), 0) << char(text[size_t(b.index)]);
}

TEST_F(TextPixelTest, AColourRunInksOnlyItsGlyphs) {
    const std::u16string text = u"H^1H";
    Frame([&] { m_manager->DrawText(text.c_str(), handle, {300, 300, 400, 100}, ~0u, 0, nullptr, 0, 0, 0); });
    const std::vector<Box> boxes = GlyphBoxes(text);
    // "^1" only switches the colour, so just the two letters have boxes.
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_GT(InkIn(boxes[0], 0x00FF00), 0);   // white: green ink
    EXPECT_GT(InkIn(boxes[1], 0xFF0000), 0);   // red
    EXPECT_EQ(InkIn(boxes[1], 0x00FFFF), 0);   // and nothing but red
    ExpectInkInside(boxes);
}

TEST_F(TextPixelTest, AlignedAndWrappedTextLandsInItsMeasuredRectangles) {
    const std::u16string text = u"centred text";
    for (uint32_t flags : {uint32_t(TF_RIGHT), uint32_t(TF_HCENTER | TF_VCENTER)}) {
        const TextRect rect{200, 100, 500, 300};
        Frame([&] { m_manager->DrawText(text.c_str(), handle, rect, ~0u, flags, nullptr, 0, 0, 0); });
        // The last index is inclusive, hence size - 1. The other arguments repeat the draw's, so
        // that both calls describe the same layout.
        const TextRect r =
            m_manager->GetSubstringRect(text.c_str(), 0, int(text.size()) - 1, handle, rect, flags, nullptr, 0, 0, 0);
        ASSERT_GT(r.w, 0.0f);
        ExpectInkInside({{r.x, r.y, r.x + r.w, r.y + r.h, 0}});
        EXPECT_GT(InkIn({r.x, r.y, r.x + r.w, r.y + r.h, 0}), 0) << flags;
    }
    const std::u16string para = u"The quick brown fox jumps over the lazy dog again and again";
    const TextRect rect{50, 50, 180, 400};
    Frame([&] { m_manager->DrawText(para.c_str(), handle, rect, ~0u, TF_WORDBREAK, nullptr, 0, 0, 0); });
    const int lines = m_manager->GetStringsNumber(para.c_str(), handle, rect, TF_WORDBREAK, nullptr, 0, 0, 0);
    // Makes sure that the paragraph really wrapped before its lines are checked.
    ASSERT_GT(lines, 2);
    std::vector<Box> boxes;
    for (int i = 0; i < lines; ++i) {
        const TextRect r = m_manager->GetStringRect(para.c_str(), i, handle, rect, TF_WORDBREAK, nullptr, 0, 0, 0);
        boxes.push_back({r.x, r.y, r.x + r.w, r.y + r.h, i});
        // The small margin allows for float rounding in x + w.
        EXPECT_LE(r.x + r.w, rect.x + rect.w + 0.001f) << i;
        EXPECT_GT(InkIn(boxes.back()), 0) << i;
    }
    ExpectInkInside(boxes);
}

TEST_F(TextPixelTest, AMaskWithATransparentLeftHalfHidesThatHalf) {
    const std::u16string text = u"Masked HHHH text, masked HHHH text";
    const TextRect rect{100, 300, 800, 100};
    TextRect bounds;
    // The text is measured first so that the mask can be centred on it.
    ASSERT_EQ(m_manager->MeasureText(text.c_str(), handle, rect, 0, nullptr, 0, 0, 0, &bounds), handle);
    ASSERT_GT(bounds.w, 100.0f);
    // 64 x 64 texels: the left 32 columns transparent, the right ones opaque.
    rend::Texture* mask = rend::CreateDynamicTexture("text_pixel_mask", 64, 64, rend::kDynTexA8R8G8B8Managed, false);
    ASSERT_NE(mask, nullptr);
    rend::AddTextureRef(mask);
    std::vector<uint32_t> texels(64 * 64);
    // i % 64 is the column. Both halves are white and differ in alpha alone, so hidden ink can
    // only come from alpha.
    for (size_t i = 0; i < texels.size(); ++i) texels[i] = (i % 64) < 32 ? 0x00FFFFFFu : 0xFFFFFFFFu;
    ASSERT_TRUE(rend::WriteTexturePixels(texels.data(), 64, mask, 64));
    // Point sampling keeps the step between columns 31 and 32 sharp; blending would leave a
    // half-transparent band.
    rend::SetTextureSamplerState(mask, 0, rend::kFilterPoint);
    // The width matches the text exactly, which puts the mask's step at the text's middle. The 20
    // units above and below keep the mask's top and bottom edges off the glyphs.
    const TextRect maskRect{bounds.x, bounds.y - 20, bounds.w, bounds.h + 40};
    const float middle = maskRect.x + maskRect.w / 2;
    auto draw = [&] { m_manager->DrawText(text.c_str(), handle, rect, ~0u, 0, nullptr, 0, 0, 0); };
    // Ink left and right of the middle (a pixel of each edge left out).
    auto inkSides = [&](int& left, int& right) {
        // InkIn reaches up to a pixel past x1. With the middle at 300 the left side counts columns
        // up to 298 and the right side starts at 301.
        left = InkIn({0, 0, middle - 2, float(kH - 1), 0});
        right = InkIn({middle + 1, 0, float(kW - 1), float(kH - 1), 0});
    };

    Frame(draw);
    const std::vector<uint32_t> plain = m_pixels;
    int left = 0, right = 0;
    inkSides(left, right);
    // Both sides need ink without a mask, or finding none on the left later would prove nothing.
    ASSERT_GT(left, 0);
    ASSERT_GT(right, 0);

    // One mask, or the half mask among opaque ones in any place of two or three.
    rend::Texture* opaque = rend::CreateDynamicTexture("text_pixel_opaque", 4, 4, rend::kDynTexA8R8G8B8Managed, false);
    ASSERT_NE(opaque, nullptr);
    rend::AddTextureRef(opaque);
    const std::vector<uint32_t> white(16, 0xFFFFFFFFu);
    ASSERT_TRUE(rend::WriteTexturePixels(white.data(), 4, opaque, 4));
    const TextRect screen{0, 0, 1024, 768};
    for (int masks = 1; masks <= 3; ++masks) {
        Frame([&] {
            // The half mask is last in each call and the opaque ones cover the whole screen, so
            // the left side empties only if the last mask is applied too.
            if (masks == 1) m_manager->BeginMask(mask, maskRect);
            if (masks == 2) m_manager->BeginMask2(opaque, mask, screen, maskRect);
            if (masks == 3) m_manager->BeginMask3(opaque, opaque, mask, screen, screen, maskRect);
            draw();
        });
        inkSides(left, right);
        EXPECT_EQ(left, 0) << masks;
        EXPECT_GT(right, 0) << masks;
        // The opaque half leaves the ink as it was.
        int changed = 0;
        // Starts two pixels right of the middle, clear of the mask's step.
        for (uint32_t y = 0; y < kH; ++y)
            for (uint32_t x = uint32_t(middle) + 2; x < kW; ++x) changed += m_pixels[y * kW + x] != plain[y * kW + x];
        EXPECT_EQ(changed, 0) << masks;
    }

    // Pin 13 back at 0: the whole text again.
    Frame([&] {
        // A mask stays in force across frames until EndMask, so this frame would otherwise still
        // be masked.
        m_manager->EndMask();
        draw();
    });
    // Compares every pixel: the same text at the same place must give the same frame.
    EXPECT_EQ(m_pixels, plain);
    rend::ReleaseTexture(mask);
    rend::ReleaseTexture(opaque);
}

// The render job of the previous frame holds the device (here: a thread that
// keeps the GL context until told to let go) when a script first asks for a
// font. The glyph pages are made after message 125 has handed the device
// back (here: a listener doing what the application does on it), and the
// new font's glyphs leave ink.
class HandBackOnSync : public BusListener {
public:
    void OnMessage(const BusMessage& m) override {
        // Once the job is joined, later claims are ignored and not counted.
        if (m.id != rend::kMsgDeviceClaim || !job.joinable()) return;
        ++syncs;
        HandBack();
    }
    // Harmless to call twice: after the first join the thread is no longer joinable.
    void HandBack() {
        if (!job.joinable()) return;
        {
            // The lock is dropped before the join, because the job needs the mutex to wake from
            // its wait; joining with it held would deadlock.
            std::lock_guard<std::mutex> lock(mutex);
            letGo = true;
        }
        changed.notify_all();
        // The join guarantees that the job has released the device before this thread claims it.
        job.join();
        rend::ClaimDeviceForThisThread();
    }
    // Takes the device on a thread of its own until a sync asks for it.
    void HoldDevice() {
        // The owner has to let go first, as a GL context is current on one thread at a time.
        rend::ReleaseDeviceFromThisThread();
        job = std::thread([this] {
            rend::ClaimDeviceForThisThread();
            std::unique_lock<std::mutex> lock(mutex);
            // Set only after the claim, so HoldDevice returns with the device already owned by the
            // job.
            holding = true;
            changed.notify_all();
            changed.wait(lock, [this] { return letGo; });
            rend::ReleaseDeviceFromThisThread();
        });
        std::unique_lock<std::mutex> lock(mutex);
        // The predicate covers a notification sent before this wait began.
        changed.wait(lock, [this] { return holding; });
    }
    std::thread job;
    std::mutex mutex;
    std::condition_variable changed;
    // Both flags are guarded by the mutex. Neither is reset, so one object serves for one hold.
    bool holding = false, letGo = false;
    int syncs = 0;
};

TEST_F(TextPixelTest, AFontFirstMadeWhileAnotherThreadHoldsTheDeviceDraws) {
    HandBackOnSync sync;
    MessageBus* bus = GetMessageBus();
    const int id = bus->AddListener(&sync);
    ASSERT_TRUE(bus->Subscribe(id, rend::kMsgDeviceClaim));
    sync.HoldDevice();
    ASSERT_NE(rend::DeviceOwnerThread(), std::this_thread::get_id());
    FontDesc d;
    d.fontName = "DejaVu Sans";
    d.codePage = 1252;
    // SetUp made this face at 18 points; asking for 30 calls for a font, and glyph pages, that do
    // not exist yet.
    handle = m_manager->ObtainFontHandleByFontDesc(d, 30, false);
    sync.HandBack();  // without a sync, the device comes back only now
    bus->RemoveListener(id);
    ASSERT_GE(handle, 0);
    // The font asked for the device exactly once, and did so before the fallback HandBack above.
    EXPECT_EQ(sync.syncs, 1);
    EXPECT_EQ(rend::DeviceOwnerThread(), std::this_thread::get_id());
    // GlyphBoxes reads the fixture's font, so it has to follow the new handle.
    font = m_manager->GetFontByHandle(handle)->internalFont;
    const std::u16string text = u"Kings";
    Frame([&] { m_manager->DrawText(text.c_str(), handle, {100, 200, 600, 100}, ~0u, 0, nullptr, 0, 0, 0); });
    const std::vector<Box> boxes = GlyphBoxes(text);
    ASSERT_EQ(boxes.size(), text.size());
    // Asks for more than a few stray pixels: a 20 x 40 box needs over 40 ink pixels, a twentieth
    // of its area.
    for (const Box& b : boxes) EXPECT_GT(InkIn(b), int((b.x1 - b.x0) * (b.y1 - b.y0) / 20)) << char(text[size_t(b.index)]);
    ExpectInkInside(boxes);
}

}  // namespace
}  // namespace vk2::test
