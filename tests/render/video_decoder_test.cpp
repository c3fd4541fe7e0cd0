// Video playback: clips made here, played on the recording device (the
// commands a frame records, the end and stop messages, pause and resume,
// the volume, bad and oversized files) and on the GL device (the picture in
// the frame texture and on the screen).
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "core/console/cvar_table.h"
#include "core/files/file_server.h"
#include "render/commands/render_commands.h"
#include "render/gl_fixture.h"
#include "render/material/material_manager.h"
#include "render/queue/render_queue.h"
#include "render/render_fixture.h"
#include "render/texture/texture_file.h"
#include "render/video/video_decoder.h"
#include "support/gl_library.h"
#include "video_clips.h"

namespace vk2::rend::test {
namespace {

using vk2::test::ClipShape;
using vk2::test::MakeTheoraClip;

// Frames until the clip ends (or the limit): returns the frames drawn.
int PlayToEnd(DShowVideoDecoder& video, int limit = 400)
{
    // The result counts new pictures, not passes of the loop. It doesn't tell whether the clip
    // ended or the limit ran out, so callers also check Playing().
    int drawn = 0;
    // PollEvents turns false once nothing plays, which ends the loop. The limit keeps a clip that
    // never ends from hanging the test run.
    for (int i = 0; i < limit && video.PollEvents(); ++i)
        if (video.Update(0.04f)) {
            // Draw is called only after Update has reported a new frame.
            video.Draw();
            ++drawn;
        }
    return drawn;
}

// Returns copies in recording order, so index 0 is the first such command and the result doesn't
// depend on the recorder's own buffer.
std::vector<RenderCommand> Recorded(uint32_t opcode)
{
    std::vector<RenderCommand> out;
    const RenderCommand* c = RecordingCommands();
    for (uint32_t i = 0; i < RecordingCommandCount(); ++i)
        if (c[i].opcode == opcode) out.push_back(c[i]);
    return out;
}

// Plays clips against a device that records commands, so the tests can compare opcodes and
// arguments without a real picture. The message recorder m_bus and the log capture m_log come from
// the base fixture.
class VideoTest : public RecordingDeviceFixture {
protected:
    void SetUp() override {
        // The base goes first because the subscription on the next line uses the bus slot it sets
        // up.
        RecordingDeviceFixture::SetUp();
        GetMessageBus()->Subscribe(m_busSlot, kMsgVideoEnded);
        m_video.Init();
        // The rectangle expected by the drawing test is worked out from this 1280x720 screen; a
        // change here moves those corners.
        cvars::r_width.SetInt(1280);
        cvars::r_height.SetInt(720);
    }
    void TearDown() override {
        // The decoder shuts down while the device and the message bus still exist; the base
        // fixture is torn down last.
        m_video.Shutdown();
        ReleasePendingRenderCommands();
        // The Volume test changes these process-wide variables, so they are put back here, even
        // when a check has failed, and don't leak into later tests.
        cvars::s_soundEnable.SetInt(1);
        cvars::s_masterVolume.SetFloat(0.75f);
        cvars::s_fxVolume.SetFloat(0.75f);
        RecordingDeviceFixture::TearDown();
    }
    std::string Clip(const std::string& name, const std::string& bytes) {
        const std::string path = TestFolder() + "/" + name;
        vk2::test::WriteBytes(path, bytes);
        return path;
    }
    DShowVideoDecoder m_video;
};

TEST_F(VideoTest, AClipPlaysToItsEndAndDrawsCentred) {
    ClipShape shape;
    shape.width = 640;
    shape.height = 480;
    shape.split = 240;
    shape.frames = 6;
    const std::string path = Clip("clip.ogv", MakeTheoraClip(shape));
    ASSERT_TRUE(m_video.Play(path.c_str(), -1)) << m_log.Errors().size();
    EXPECT_EQ(m_video.Width(), 640);
    const int drawn = PlayToEnd(m_video);
    // Only a lower bound is checked: how many of the 6 frames get drawn is not fixed by this test.
    EXPECT_GE(drawn, 1);
    EXPECT_FALSE(m_video.Playing());
    EXPECT_EQ(m_bus.Count(kMsgVideoEnded), 1);

    const auto clears = Recorded(kOpClear);
    ASSERT_FALSE(clears.empty());
    EXPECT_EQ(clears[0].a, 1u);
    EXPECT_EQ(clears[0].b, 0u);
    const auto rects = Recorded(kOpScreenRect);
    ASSERT_FALSE(rects.empty());
    // Each corner packs x in the low 16 bits and y in the high 16. A 640x480 picture on 1280x720
    // is scaled by min(2, 1.5) = 1.5 to 960x720, leaving (1280 - 960) / 2 = 160 on either side. So
    // x runs from 160 to 1120 and y covers the full height, with 720 in the first corner and 0 in
    // the second.
    EXPECT_EQ(uint32_t(rects[0].b), uint32_t(160) | uint32_t(720) << 16);
    EXPECT_EQ(uint32_t(rects[0].c), uint32_t(1120) | uint32_t(0) << 16);
    EXPECT_TRUE(m_log.Errors().empty());
}

TEST_F(VideoTest, PlayAndStopReportTheEnd) {
    ClipShape shape;
    // Long enough that the clip doesn't reach its own end between the calls, so each message
    // counted below comes from a Play or a Stop.
    shape.frames = 200;
    const std::string path = Clip("long.ogv", MakeTheoraClip(shape));
    ASSERT_TRUE(m_video.Play(path.c_str(), 0));
    // Starting a clip over a running one ends the first, which reports its end once; the new clip
    // has reported nothing yet.
    ASSERT_TRUE(m_video.Play(path.c_str(), 0));
    EXPECT_EQ(m_bus.Count(kMsgVideoEnded), 1);
    m_video.Stop();
    EXPECT_EQ(m_bus.Count(kMsgVideoEnded), 2);
    EXPECT_FALSE(m_video.PollEvents());
    // Nothing plays: a stop has nothing to report.
    m_video.Stop();
    EXPECT_EQ(m_bus.Count(kMsgVideoEnded), 2);
}

TEST_F(VideoTest, PauseHoldsTheFramesAndResumeGivesOneAtOnce) {
    ClipShape shape;
    shape.frames = 200;
    const std::string path = Clip("long.ogv", MakeTheoraClip(shape));
    ASSERT_TRUE(m_video.Play(path.c_str(), 0));
    bool first = false;
    // The first frame need not be ready on the first call, so up to 50 updates are tried.
    for (int i = 0; i < 50 && !first; ++i) first = m_video.Update(0.04f);
    ASSERT_TRUE(first);
    m_video.Draw();
    // Pause and resume arrive as bus messages, 3 and 4 here, not as calls on the decoder. The test
    // therefore also covers the decoder's own subscription.
    GetMessageBus()->Broadcast(BusMessage{3, 0, 0});
    EXPECT_TRUE(m_video.Paused());
    // A frame the thread had in hand may still come; then nothing.
    m_video.Update(0.04f);
    m_video.Draw();
    // Counted only after the update and draw above have taken any frame already in hand; counting
    // earlier could make a correct pause look broken.
    int during = 0;
    for (int i = 0; i < 5; ++i) during += m_video.Update(0.04f) ? 1 : 0;
    EXPECT_EQ(during, 0);
    GetMessageBus()->Broadcast(BusMessage{4, 0, 0});
    EXPECT_FALSE(m_video.Paused());
    // No time passes in this update, so the frame must be due because of the resume itself, not
    // because the clock moved on.
    EXPECT_TRUE(m_video.Update(0.0f));
    m_video.Stop();
}

TEST_F(VideoTest, Volume) {
    struct Case {
        int enable;
        float master, fx;
        int32_t volume;
    };
    // Full volume is 0 and silence is -10000, reached when the sound is off or when either factor
    // is zero. The two factors work together: 0.75 x 0.75 = 0.5625 gives -830.
    const Case cases[] = {
        {0, 1, 1, -10000}, {1, 1, 1, 0}, {1, 0.75f, 0.75f, -830}, {1, 0, 1, -10000}, {1, 1, 0, -10000},
    };
    for (const Case& c : cases) {
        cvars::s_soundEnable.SetInt(c.enable);
        cvars::s_masterVolume.SetFloat(c.master);
        cvars::s_fxVolume.SetFloat(c.fx);
        // ComputeVolume is static and reads the console variables, so no clip has to be playing.
        EXPECT_EQ(DShowVideoDecoder::ComputeVolume(), c.volume) << c.enable << " " << c.master << " " << c.fx;
    }
}

TEST_F(VideoTest, BadAndOversizedFilesAreRefused) {
    ClipShape big;
    big.width = 1920;
    big.height = 1080;
    // One frame is enough, since the refusal depends on the picture's size.
    big.frames = 1;
    const std::string clip = MakeTheoraClip(ClipShape{});
    struct Case {
        const char* name;
        std::string bytes;
        const char* error;  // the first error logged
    };
    // The cases cover a picture over the limit, a stream with sound only, plain text, an empty
    // file and a valid clip cut to its first 100 bytes. A null message means that some error must
    // be logged but its text is not pinned down.
    const Case cases[] = {
        {"big.ogv", MakeTheoraClip(big), "Video resolution (1920x1080) is too big, maximum 1280x720 allowed"},
        {"sound.ogg", vk2::test::MakeVorbisOnlyClip(), "DShowVideoDecoder::Play: Couldn't set output pins"},
        {"text.ogv", std::string(5000, 'x'), "DShowVideoDecoder::Play: Couldn't set output pins"},
        {"empty.ogv", std::string(), nullptr},
        {"headers.ogv", clip.substr(0, 100), "DShowVideoDecoder::Play: Couldn't set output pins"},
    };
    for (const Case& c : cases) {
        // A fresh capture for each case makes errors[0] the first error of this file and not one
        // left by an earlier case.
        LogCapture log;
        const std::string path = Clip(c.name, c.bytes);
        EXPECT_FALSE(m_video.Play(path.c_str(), 0)) << c.name;
        EXPECT_FALSE(m_video.Playing()) << c.name;
        const auto errors = log.Errors();
        ASSERT_FALSE(errors.empty()) << c.name;
        if (c.error) {
            EXPECT_EQ(errors[0], c.error) << c.name;
        }
    }
    {
        LogCapture log;
        const std::string missing = TestFolder() + "/none.ogv";
        EXPECT_FALSE(m_video.Play(missing.c_str(), 0));
        ASSERT_EQ(log.Errors().size(), 1u);
        EXPECT_EQ(log.Errors()[0], "DShowVideoDecoder::Play: Could not load specified video file: " + missing +
                                       " (hr = 80070002)");
    }
    // The largest size plays; a clip cut in its frames ends early.
    ClipShape most;
    // Exactly the maximum named in the message above, so this shows that the limit itself is still
    // allowed.
    most.width = 1280;
    most.height = 720;
    most.frames = 2;
    const std::string largest = Clip("largest.ogv", MakeTheoraClip(most));
    ASSERT_TRUE(m_video.Play(largest.c_str(), 0)) << (m_log.Errors().empty() ? "" : m_log.Errors().back());
    m_video.Stop();
    ClipShape many;
    many.frames = 50;
    const std::string whole = MakeTheoraClip(many);
    // Dropping the last 40 bytes leaves the headers whole, so Play succeeds and the damage is met
    // only during playback.
    const std::string cut = Clip("cut.ogv", whole.substr(0, whole.size() - 40));
    // Earlier clips in this test have already sent end messages, so the check compares against the
    // count at this point.
    const int before = m_bus.Count(kMsgVideoEnded);
    ASSERT_TRUE(m_video.Play(cut.c_str(), 0));
    PlayToEnd(m_video, 2000);
    EXPECT_FALSE(m_video.Playing());
    EXPECT_EQ(m_bus.Count(kMsgVideoEnded), before + 1);
}

// On the GL device: a clip red above blue, read back from the frame
// texture and from the screen.
class VideoGlTest : public ::testing::Test {
protected:
    // The window and the r_width and r_height variables share this size; the pixel positions
    // checked in the test are worked out for 128.
    static constexpr unsigned kSize = 128;
    void SetUp() override {
        StartEngineServices();
        ::vk2::test::KeepGlLibraryLoaded();
        m_list = TestFolder() + "/datasources.txt";
        // The temporary stream is destroyed at the end of this statement, which closes the file
        // before FileServer::Init reads it.
        std::ofstream(m_list) << std::filesystem::canonical(VK2_FIXTURES_DIR "/../../data").string() << "\n";
        ASSERT_TRUE(FileServer::Init(m_list.c_str()));
        // A fatal check inside a helper only leaves the helper, so the macro is needed to stop the
        // set-up here as well.
        ASSERT_NO_FATAL_FAILURE(m_gl.Open("video test", kSize));
        // The screen rectangle draws with the bundled 2D material.
        ASSERT_GE(InitMaterialManager(), 3);
        StartRenderer();
        ASSERT_NO_FATAL_FAILURE(m_gl.CreateReadback(kSize));
        cvars::r_width.SetInt(int(kSize));
        cvars::r_height.SetInt(int(kSize));
        m_video.Init();
    }
    void TearDown() override {
        m_video.Shutdown();
        m_gl.Close();
        FileServer::Shutdown();
        SetDeviceCapsLogFolder(nullptr);
        RemoveTestFolder();
    }
    std::string m_list;
    test::GlWindowDevice m_gl;
    LogCapture m_log;
    // Declared last and so destroyed first, before the window device and the log capture.
    DShowVideoDecoder m_video;
};

TEST_F(VideoGlTest, TheFrameReachesTheTextureAndTheScreen) {
    ClipShape shape;
    shape.width = 32;
    shape.height = 48;
    shape.split = 24;
    shape.frames = 4;
    const std::string path = TestFolder() + "/gl.ogv";
    vk2::test::WriteBytes(path, MakeTheoraClip(shape));
    ASSERT_TRUE(m_video.Play(path.c_str(), -1));
    bool drawn = false;
    std::vector<uint32_t> pixels(size_t(shape.width) * size_t(shape.height));
    for (int i = 0; i < 100 && !drawn && m_video.PollEvents(); ++i) {
        if (!m_video.Update(0.04f)) continue;
        m_video.Draw();
        ASSERT_TRUE(ReadTexturePixels(pixels.data(), uint32_t(shape.height), m_video.FrameTexture(),
                                      uint32_t(shape.width)));
        ASSERT_NO_FATAL_FAILURE(RunGlFrame(true));
        drawn = true;
    }
    ASSERT_TRUE(drawn);
    // Compares the three low bytes one by one and ignores the top byte. Theora is lossy, so each
    // channel may be off by up to 24: 0xFE0A05 passes for 0xFF0000 with differences of 5, 10 and
    // 1.
    auto near = [](uint32_t got, uint32_t want) {
        for (int shift : {0, 8, 16})
            if (std::abs(int((got >> shift) & 0xFF) - int((want >> shift) & 0xFF)) > 24) return false;
        return true;
    };
    // Texture rows run top first: red above blue.
    EXPECT_TRUE(near(pixels[size_t(2 * shape.width + 16)] & 0xFFFFFFu, 0xFF0000u)) << std::hex << pixels[2 * 32 + 16];
    // Row 45 lies below the split at row 24, and column 16 is the middle of the 32, well away from
    // the blurred colour edge.
    EXPECT_TRUE(near(pixels[size_t(45 * shape.width + 16)] & 0xFFFFFFu, 0x0000FFu)) << std::hex << pixels[45 * 32 + 16];
    // 32 x 48 on 128 x 128: scale 8/3, x from 21 to 106.
    EXPECT_TRUE(near(m_gl.Pixel(64, 10), 0xFF0000u)) << std::hex << m_gl.Pixel(64, 10);
    // Screen row 118 divided by 8/3 is about picture row 44, in the blue half.
    EXPECT_TRUE(near(m_gl.Pixel(64, 118), 0x0000FFu)) << std::hex << m_gl.Pixel(64, 118);
    // The picture is about 85 pixels wide, so columns 10 and 118 fall in the bars beside it, which
    // must stay black.
    EXPECT_EQ(m_gl.Pixel(10, 64), 0u);
    EXPECT_EQ(m_gl.Pixel(118, 64), 0u);
    m_video.Stop();
}

}  // namespace
}  // namespace vk2::rend::test
