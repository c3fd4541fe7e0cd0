// What the GL device does to spare the GPU work without changing a pixel:
// clears that wait for their targets' next use (a covered clear merges
// into the next, a copy out of a cleared surface becomes a clear of the
// destination), the GPU time and counts of event groups, and presents that
// keep to the display's rate with interval one.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "platform/gpu/gl_api.h"
#include "platform/gpu/gl_fixture.h"
#include "platform/gpu/gpu_timing.h"

namespace vk2::plat::test {
namespace {

class GlFrameWork : public GlDeviceTest {
protected:
    void TearDown() override {
        SetGpuEventTiming(false);
        TakeGpuFrameTimes();
        GlDeviceTest::TearDown();
    }

    // Timing on from the next present; what ran runs inside one group.
    void StartTiming() {
        SetGpuEventTiming(true);
        ASSERT_EQ(m_device->Present(), GPU_OK);
        TakeGpuFrameTimes();
    }
    // The group of that name of the frame drawn since, after two more
    // presents (a frame's results are read at the present after its own).
    GpuGroupTime TimedGroup(const std::string& path) {
        EXPECT_EQ(m_device->Present(), GPU_OK);
        EXPECT_EQ(m_device->Present(), GPU_OK);
        std::vector<GpuFrameTime> frames = TakeGpuFrameTimes();
        EXPECT_FALSE(frames.empty());
        if (frames.empty()) return {};
        // Timing already on, the frame before the work's arrives too.
        for (const GpuFrameTime& f : frames)
            for (const GpuGroupTime& g : f.groups)
                if (g.path == path) return g;
        ADD_FAILURE() << "no group " << path;
        return {};
    }

    GpuHandle Target(uint32_t format = FMT_A8R8G8B8) {
        GpuHandle t = kNoGpuHandle;
        EXPECT_EQ(m_device->CreateRenderTarget(kSize, kSize, format, 0, 0, false, &t), GPU_OK);
        return t;
    }

    GpuHandle BackBuffer() {
        GpuHandle bb = kNoGpuHandle;
        m_device->GetBackBuffer(&bb);
        m_device->Release(bb);
        return bb;
    }

    const std::vector<ColourVertex> kRedAtHalfDepth = {
        {-1, -1, 0.5f, 0xFFFF0000u}, {-1, 3, 0.5f, 0xFFFF0000u}, {3, -1, 0.5f, 0xFFFF0000u}};
};

TEST_F(GlFrameWork, AClearTheNextCoversMergesIntoItAndKeepsItsDepth) {
    StartTiming();
    m_device->BeginEvent(0, "clears");
    // Colour and depth, then the colour alone over the same viewport: one
    // clear of both, with the later colour and the earlier depth.
    m_device->Clear(CLEAR_TARGET | CLEAR_ZBUFFER, 0xFFFFFFFFu, 0.25f, 0);
    m_device->Clear(CLEAR_TARGET, 0xFF0000FFu, 1.0f, 0);
    m_device->SetRenderState(RS_ZENABLE, 1);
    m_device->SetRenderState(RS_ZFUNC, CMP_LESS);
    ASSERT_EQ(Draw(kRedAtHalfDepth), GPU_OK);  // behind the cleared depth: hidden
    m_device->EndEvent();
    GpuGroupTime g = TimedGroup("clears");
    EXPECT_EQ(g.clears, 1u);
    EXPECT_EQ(g.draws, 1u);
    std::vector<Pixel> px = ReadTarget();
    EXPECT_TRUE(IsColour(px[kSize * 16 + 16], 0, 0, 0xFF));
}

TEST_F(GlFrameWork, ClearsThatDoNotCoverEachOtherAreBothMade) {
    // A colour clear of the whole target, then one of the top-left quarter:
    // both stand, and a draw between two clears sees the first.
    m_device->Clear(CLEAR_TARGET, 0xFF00FF00u, 1.0f, 0);
    GpuViewport quarter{0, 0, kSize / 2, kSize / 2, 0.0f, 1.0f};
    m_device->SetViewport(quarter);
    m_device->Clear(CLEAR_TARGET, 0xFF0000FFu, 1.0f, 0);
    std::vector<Pixel> px = ReadTarget();
    EXPECT_TRUE(IsColour(px[kSize * 4 + 4], 0, 0, 0xFF));
    EXPECT_TRUE(IsColour(px[kSize * 24 + 24], 0, 0xFF, 0));

    GpuViewport whole{0, 0, kSize, kSize, 0.0f, 1.0f};
    m_device->SetViewport(whole);
    m_device->Clear(CLEAR_TARGET | CLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
    m_device->SetRenderState(RS_ZENABLE, 1);
    m_device->SetRenderState(RS_ZFUNC, CMP_LESS);
    ASSERT_EQ(Draw(kRedAtHalfDepth), GPU_OK);
    m_device->Clear(CLEAR_ZBUFFER, 0, 0.25f, 0);
    EXPECT_TRUE(IsColour(ReadTarget()[kSize * 16 + 16], 0xFF, 0, 0));
}

TEST_F(GlFrameWork, ACopyOfAClearedTargetCopiesItsColour) {
    // The same pixels whether the copy is made by the GPU or turned into a
    // clear: a whole cleared target, and one cleared in part (a real copy).
    struct Case {
        const char* name;
        uint32_t format;
        GpuViewport cleared;
    } cases[] = {
        {"whole, 8 bits", FMT_A8R8G8B8, {0, 0, kSize, kSize, 0.0f, 1.0f}},
        {"whole, half floats", FMT_A16B16G16R16F, {0, 0, kSize, kSize, 0.0f, 1.0f}},
        {"in part", FMT_A8R8G8B8, {0, 0, kSize / 2, kSize, 0.0f, 1.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GpuHandle source = Target(c.format), dest = Target(FMT_X8R8G8B8);
        // The destination holds green; the source black, then grey where cleared.
        ASSERT_EQ(m_device->SetRenderTarget(0, dest), GPU_OK);
        m_device->Clear(CLEAR_TARGET, 0xFF00FF00u, 1.0f, 0);
        ASSERT_EQ(m_device->SetRenderTarget(0, source), GPU_OK);
        m_device->Clear(CLEAR_TARGET, 0xFF000000u, 1.0f, 0);
        ASSERT_EQ(Draw({{-1, -1, 0.5f, 0xFF000000u}, {-1, 3, 0.5f, 0xFF000000u}, {3, -1, 0.5f, 0xFF000000u}}),
                  GPU_OK);
        m_device->SetViewport(c.cleared);
        m_device->Clear(CLEAR_TARGET, 0xFF806040u, 1.0f, 0);
        ASSERT_EQ(m_device->StretchRect(source, nullptr, dest, nullptr, STRETCH_POINT), GPU_OK);
        // The source still holds its clear once something else is drawn.
        ASSERT_EQ(m_device->SetRenderTarget(0, BackBuffer()), GPU_OK);
        m_device->Clear(CLEAR_TARGET, 0xFF000000u, 1.0f, 0);
        ASSERT_EQ(Draw(kRedAtHalfDepth), GPU_OK);
        std::vector<Pixel> out = ReadTarget(dest);
        EXPECT_TRUE(IsColour(out[kSize * 4 + 4], 0x80, 0x60, 0x40));
        if (c.cleared.width < kSize) {
            EXPECT_TRUE(IsColour(out[kSize * 4 + 28], 0, 0, 0));
        } else {
            EXPECT_TRUE(IsColour(out[kSize * 28 + 28], 0x80, 0x60, 0x40));
        }
        // Copied again, now by the GPU, the source gives the same pixels.
        ASSERT_EQ(m_device->StretchRect(source, nullptr, dest, nullptr, STRETCH_POINT), GPU_OK);
        EXPECT_TRUE(IsColour(ReadTarget(dest)[kSize * 4 + 4], 0x80, 0x60, 0x40));
        m_device->Release(source);
        m_device->Release(dest);
    }
}

TEST_F(GlFrameWork, ACopyOfAColourTheDestinationHoldsIsLeftOutUntilItIsWritten) {
    GpuHandle source = Target(), dest = Target(FMT_X8R8G8B8);
    auto copyCleared = [&](uint32_t colour) {
        ASSERT_EQ(m_device->SetRenderTarget(0, source), GPU_OK);
        m_device->Clear(CLEAR_TARGET, colour, 1.0f, 0);
        ASSERT_EQ(m_device->StretchRect(source, nullptr, dest, nullptr, STRETCH_POINT), GPU_OK);
        ASSERT_EQ(m_device->SetRenderTarget(0, BackBuffer()), GPU_OK);
    };
    auto clearsOf = [&](const std::function<void()>& work) {
        StartTiming();
        m_device->BeginEvent(0, "copy");
        work();
        m_device->EndEvent();
        return TimedGroup("copy").clears;
    };
    // The first copy clears the destination; the second of the same colour
    // is left out (the source's own clear is made when its target changes).
    EXPECT_EQ(clearsOf([&] { copyCleared(0xFF204060u); }), 2u);
    EXPECT_EQ(clearsOf([&] { copyCleared(0xFF204060u); }), 1u);
    EXPECT_TRUE(IsColour(ReadTarget(dest)[kSize * 8 + 8], 0x20, 0x40, 0x60));
    // Drawn into, it is cleared again by the next copy.
    ASSERT_EQ(m_device->SetRenderTarget(0, dest), GPU_OK);
    ASSERT_EQ(Draw(kRedAtHalfDepth), GPU_OK);
    EXPECT_EQ(clearsOf([&] { copyCleared(0xFF204060u); }), 2u);
    EXPECT_TRUE(IsColour(ReadTarget(dest)[kSize * 8 + 8], 0x20, 0x40, 0x60));
    // Another colour, or a copy by the GPU in between, is made as well.
    EXPECT_EQ(clearsOf([&] { copyCleared(0xFF000080u); }), 2u);
    ASSERT_EQ(m_device->SetRenderTarget(0, source), GPU_OK);
    ASSERT_EQ(Draw(kRedAtHalfDepth), GPU_OK);
    ASSERT_EQ(m_device->StretchRect(source, nullptr, dest, nullptr, STRETCH_POINT), GPU_OK);
    EXPECT_EQ(clearsOf([&] { copyCleared(0xFF000080u); }), 2u);
    EXPECT_TRUE(IsColour(ReadTarget(dest)[kSize * 8 + 8], 0, 0, 0x80));
    m_device->Release(source);
    m_device->Release(dest);
}

TEST_F(GlFrameWork, AChangeOfTargetOrItsReleaseMakesTheWaitingClear) {
    // Target A cleared, then B drawn and read: A holds its clear, B its draw.
    GpuHandle a = Target(FMT_X8R8G8B8), b = Target(FMT_X8R8G8B8);
    ASSERT_EQ(m_device->SetRenderTarget(0, a), GPU_OK);
    m_device->Clear(CLEAR_TARGET, 0xFF0000FFu, 1.0f, 0);
    ASSERT_EQ(m_device->SetRenderTarget(0, b), GPU_OK);
    m_device->Clear(CLEAR_TARGET, 0xFF000000u, 1.0f, 0);
    ASSERT_EQ(Draw(kRedAtHalfDepth), GPU_OK);
    EXPECT_TRUE(IsColour(ReadTarget(b)[kSize * 16 + 16], 0xFF, 0, 0));
    EXPECT_TRUE(IsColour(ReadTarget(a)[kSize * 16 + 16], 0, 0, 0xFF));
    m_device->Release(b);
    // A released while it is the target and its clear waits: the device
    // draws into the back buffer again, and nothing waits on A.
    ASSERT_EQ(m_device->SetRenderTarget(0, a), GPU_OK);
    m_device->Clear(CLEAR_TARGET, 0xFF00FF00u, 1.0f, 0);
    m_device->Release(a);
    m_device->Clear(CLEAR_TARGET, 0xFFFF0000u, 1.0f, 0);
    EXPECT_EQ(m_device->Present(), GPU_OK);
    EXPECT_TRUE(IsColour(ReadTarget()[kSize * 16 + 16], 0xFF, 0, 0));
}

// The window's rows, read as GL counts them (bottom up), after a present.
std::vector<Pixel> ReadWindow(uint32_t size) {
    std::vector<Pixel> pixels(size * size);
    gl::api.BindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    gl::api.ReadBuffer(GL_BACK);
    gl::api.ReadPixels(0, 0, GLsizei(size), GLsizei(size), GL_BGRA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

TEST_F(GlFrameWork, ThePresentShowsTheBackBufferUprightAndLeavesItAsItWas) {
    // Red over the back buffer's upper half, blue under it, and a green
    // pixel-wide column at the left edge of the upper half.
    m_device->Clear(CLEAR_TARGET, 0xFF0000FFu, 1.0f, 0);
    Draw({{-1, 0, 0.5f, 0xFFFF0000u}, {-1, 1, 0.5f, 0xFFFF0000u}, {3, 1, 0.5f, 0xFFFF0000u},
          {3, 1, 0.5f, 0xFFFF0000u}, {3, 0, 0.5f, 0xFFFF0000u}, {-1, 0, 0.5f, 0xFFFF0000u}});
    GpuViewport column{0, 0, 1, kSize / 2, 0.0f, 1.0f};
    m_device->SetViewport(column);
    m_device->Clear(CLEAR_TARGET, 0xFF00FF00u, 1.0f, 0);
    ASSERT_EQ(m_device->Present(), GPU_OK);
    const std::vector<Pixel> window = ReadWindow(kSize);
    const std::vector<Pixel> back = ReadTarget();
    for (uint32_t y = 0; y < kSize; ++y)
        for (uint32_t x = 0; x < kSize; ++x) {
            // The back buffer's row y is the window's row kSize - 1 - y.
            const Pixel& b = back[y * kSize + x];
            const Pixel& w = window[(kSize - 1 - y) * kSize + x];
            ASSERT_TRUE(IsColour(w, b.r, b.g, b.b)) << "x " << x << " y " << y;
        }
    EXPECT_TRUE(IsColour(back[2 * kSize + 5], 0xFF, 0, 0));
    EXPECT_TRUE(IsColour(back[2 * kSize], 0, 0xFF, 0));
    EXPECT_TRUE(IsColour(back[(kSize - 3) * kSize + 5], 0, 0, 0xFF));
    // The device's own state is whole again: a draw after the present
    // lands as before it.
    m_device->SetViewport({0, 0, kSize, kSize, 0.0f, 1.0f});
    m_device->Clear(CLEAR_TARGET, 0xFF000000u, 1.0f, 0);
    ASSERT_EQ(Draw({{-1, 0, 0.5f, 0xFFFF0000u}, {-1, 1, 0.5f, 0xFFFF0000u}, {3, 1, 0.5f, 0xFFFF0000u}}), GPU_OK);
    const std::vector<Pixel> after = ReadTarget();
    EXPECT_TRUE(IsColour(after[2 * kSize + 5], 0xFF, 0, 0));
    EXPECT_TRUE(IsColour(after[(kSize - 3) * kSize + 5], 0, 0, 0));
}

TEST_F(GlFrameWork, GroupsAreTimedApartWithWhatTheyAskOfTheGpu) {
    StartTiming();
    m_device->BeginEvent(0, "outer");
    m_device->Clear(CLEAR_TARGET, 0xFF000000u, 1.0f, 0);
    ASSERT_EQ(Draw(kRedAtHalfDepth), GPU_OK);
    m_device->BeginEvent(0, "inner");
    ASSERT_EQ(Draw(kRedAtHalfDepth), GPU_OK);
    ASSERT_EQ(Draw(kRedAtHalfDepth), GPU_OK);
    m_device->EndEvent();
    ASSERT_EQ(Draw(kRedAtHalfDepth), GPU_OK);
    m_device->EndEvent();
    ASSERT_EQ(m_device->Present(), GPU_OK);
    ASSERT_EQ(m_device->Present(), GPU_OK);
    std::vector<GpuFrameTime> frames = TakeGpuFrameTimes();
    ASSERT_FALSE(frames.empty());
    const GpuFrameTime& f = frames.front();
    std::vector<std::string> paths;
    uint64_t sum = 0;
    for (const GpuGroupTime& g : f.groups) {
        paths.push_back(g.path);
        sum += g.nanoseconds;
        if (g.path == "outer") {
            EXPECT_EQ(g.draws, 2u);
            EXPECT_EQ(g.clears, 1u);
            EXPECT_EQ(g.stretches, 2u);  // before and after the inner group
        } else if (g.path == "outer/inner") {
            EXPECT_EQ(g.draws, 2u);
            EXPECT_EQ(g.stretches, 1u);
        } else if (g.path == "Present") {
            // The back buffer is drawn into the window, not copied.
            EXPECT_EQ(g.draws, 1u);
            EXPECT_EQ(g.copies, 0u);
        }
    }
    EXPECT_EQ(paths, (std::vector<std::string>{"(no group)", "outer", "outer/inner", "Present"}));
    EXPECT_EQ(sum, f.nanoseconds);
    EXPECT_GT(f.nanoseconds, 0u);
    // Off, nothing more is timed; an end without a begin harms nothing.
    SetGpuEventTiming(false);
    m_device->EndEvent();
    ASSERT_EQ(m_device->Present(), GPU_OK);
    TakeGpuFrameTimes();
    ASSERT_EQ(m_device->Present(), GPU_OK);
    EXPECT_TRUE(TakeGpuFrameTimes().empty());
}

TEST_F(GlFrameWork, IntervalOneKeepsPresentsToTheDisplaysRate) {
    using Clock = std::chrono::steady_clock;
    auto presents = [&](uint32_t interval, int n) {
        GpuPresentParams pp;
        pp.backBufferWidth = kSize;
        pp.backBufferHeight = kSize;
        pp.autoDepthStencilFormat = FMT_D24S8;
        pp.presentationInterval = interval;
        m_device.reset();
        EXPECT_EQ(m_system->CreateDevice(CREATE_HARDWARE_VERTEXPROCESSING, pp, &m_device), GPU_OK);
        const Clock::time_point start = Clock::now();
        for (int i = 0; i < n; ++i) EXPECT_EQ(m_device->Present(), GPU_OK);
        return std::chrono::duration<double>(Clock::now() - start).count();
    };
    // The off-screen display reports no rate (taken for 60 Hz) or its own;
    // 13 presents span at least 12 periods of a display of at most 120 Hz.
    const double paced = presents(PRESENT_INTERVAL_ONE, 13);
    EXPECT_GE(paced, 12.0 / 120.0);
    // Immediate presents are not held back.
    const double free = presents(PRESENT_INTERVAL_IMMEDIATE, 13);
    EXPECT_LT(free, paced);
}

}  // namespace
}  // namespace vk2::plat::test
