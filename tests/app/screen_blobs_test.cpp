// Screen blobs over the recording render device: the description script,
// the blob textures, the queue and the overlay draws.
#include <gtest/gtest.h>

#include "app/cameras/player_view.h"
#include "app/clock/game_clock.h"
#include "core/console/cvar_table.h"
#include "render/commands/render_commands.h"
#include "render/material/material_instance.h"
#include "render/material/material_param.h"
#include "render/material/technique.h"
#include "render/queue/render_queue.h"
#include "render/texture_fixture.h"
#include "script/script_server.h"

namespace vk2 {
namespace {

// The braces pick the iterator constructor, so the bytes of the string are copied without a
// terminating zero.
std::vector<uint8_t> Text(const std::string& s) { return {s.begin(), s.end()}; }

// Writes a blob script and small textures through the texture fixture and runs PlayerView on the
// recording device. The base fixture is set up first and torn down last, since the view and the
// script server work on top of it.
class ScreenBlobsTest : public rend::test::TextureFixture {
protected:
    void SetUp() override {
        rend::test::TextureFixture::SetUp();
        ASSERT_TRUE(g_scriptServer.Init());
        // A fixed start time and a blob time factor of 1 let the tests compute ends and fades
        // directly from the script's times.
        GameClock::realTime = 10.0f;
        GameClock::realDelta = 0.0f;
        cvars::g_blobTime.SetFloat(1.0f);
        for (const char* t : {"splash", "mud"})
            WriteFile(std::string("textures/fx/") + t + ".dds", rend::test::MakeDds(plat::FMT_A8R8G8B8, 4, 4, 1));
    }
    void TearDown() override {
        m_view.Shutdown();
        g_scriptServer.Shutdown();
        rend::test::TextureFixture::TearDown();
    }
    void Script(const std::string& text) { WriteFile("scripts/ScreenBlobs.lua", Text(text)); }
    // The render commands that one Render records.
    std::vector<rend::RenderCommand> Render(float dt) {
        GameClock::realDelta = dt;
        const uint32_t first = rend::RecordingCommandCount();
        m_view.Render();
        return {rend::RecordingCommands() + first, rend::RecordingCommands() + rend::RecordingCommandCount()};
    }
    int Showing() const {
        int n = 0;
        // An expired blob keeps its slot, so a slot counts as showing only while its end is later
        // than realTime.
        for (const auto& b : m_view.blobs) n += b.end > GameClock::realTime;
        return n;
    }

    PlayerView m_view;
};

// The four backslashes become two in the Lua source and one in the string. That path differs from
// the first one in case, slashes and the missing extension, yet names the same texture. The entry
// "plain" has no texture at all.
constexpr const char* kBlobs =
    "ScreenBlobs = {\n"
    "  splash = { texture = 'textures/fx/splash.dds', time = 1, u_scale = 2, v_scale = 3 },\n"
    "  splash2 = { texture = 'Textures\\\\FX\\\\Splash' },\n"
    "  mud = { texture = 'textures/fx/mud.dds', time = 2 },\n"
    "  plain = { time = 1 },\n"
    "}\n";

TEST_F(ScreenBlobsTest, TexturesAreSharedAndBlobsDrawOnTheOverlay) {
    Script(kBlobs);
    m_view.Init();
    ASSERT_NE(m_view.overlay, nullptr);
    EXPECT_EQ(m_view.blobTextureCount, 2);  // "splash.dds" and "Splash" share one

    // The three-argument form takes a delay and a time scale and goes through the queue, even with
    // delay 0; the two-argument form used further down shows its blob at once.
    m_view.AddScreenBlob("splash", 0.0f, 2.0f);
    EXPECT_EQ(Showing(), 0);
    Render(0.0f);  // the queue starts it at the next render
    ASSERT_EQ(Showing(), 1);
    const PlayerView::BlobSlot& slot = m_view.blobs[0];
    EXPECT_FLOAT_EQ(slot.end - slot.start, 2.0f);  // time 1 x scale 2
    // Halfway through, f = 0.5 on the overlay instance, then the unit quad.
    GameClock::realTime += 1.0f;
    std::vector<rend::RenderCommand> cmds = Render(0.0f);
    // Four parameter commands come before the draw, because the overlay instance is shared and has
    // to hold this blob's values when its quad is drawn.
    ASSERT_EQ(cmds.size(), 5u);
    EXPECT_EQ(cmds[0].opcode, rend::kOpSetTextureParam);
    EXPECT_EQ(cmds[0].a, rend::CommandWord(m_view.overlay));
    EXPECT_EQ(cmds[0].b, rend::kParamDiffuseSampler);
    EXPECT_EQ(cmds[0].c, rend::CommandWord(slot.texture));
    EXPECT_EQ(cmds[1].opcode, rend::kOpSetPin);
    EXPECT_EQ(cmds[1].b, uint32_t(rend::kPinTransparent));
    EXPECT_EQ(cmds[1].c, 1u);
    EXPECT_EQ(cmds[2].opcode, rend::kOpSetFloatParam);
    // The command stores the float as raw bits, so they are copied out rather than converted.
    float f = 0;
    std::memcpy(&f, &cmds[2].c, 4);
    EXPECT_FLOAT_EQ(f, 0.5f);
    EXPECT_EQ(cmds[3].opcode, rend::kOpSetFloat4Param);
    EXPECT_EQ(cmds[3].b, rend::kParamUserParam0Float4);
    const rend::Float4* uv = rend::RecordingFloat4(uint32_t(cmds[3].c));
    // u_scale and v_scale from the script arrive in the first two components.
    EXPECT_EQ(uv->v[0], 2.0f);
    EXPECT_EQ(uv->v[1], 3.0f);
    EXPECT_EQ(uv->v[2], 0.0f);
    EXPECT_EQ(cmds[4].opcode, rend::kOpDrawGeometry);
    EXPECT_EQ(cmds[4].a, rend::CommandWord(rend::RenderQueueUnitQuad()));
    EXPECT_EQ(cmds[4].b, rend::CommandWord(m_view.overlay));
    EXPECT_EQ(slot.uScale, 2.0f);
    EXPECT_EQ(slot.vScale, 3.0f);

    // A blob without a texture shows but draws nothing.
    GameClock::realTime += 5.0f;
    m_view.AddScreenBlob("plain", 1.0f);
    EXPECT_EQ(Showing(), 1);
    EXPECT_TRUE(Render(0.0f).empty());
}

TEST_F(ScreenBlobsTest, QueueRateAndReplacement) {
    Script(kBlobs);
    m_view.Init();
    // Two in one frame: one.
    m_view.AddScreenBlob("mud", 1.0f);
    // realTime has not moved since the call before, so this second blob is refused. The loops
    // below step by 0.2 s for that reason.
    m_view.AddScreenBlob("splash", 1.0f);
    EXPECT_EQ(Showing(), 1);
    // A ninth queued request is dropped without a word.
    m_view.ClearScreenBlobs();
    // The delays are 1 to 9 s; the queue has room for eight, so the last is lost.
    for (int i = 0; i < 9; ++i) m_view.AddScreenBlob("mud", 1.0f + float(i), 1.0f);
    EXPECT_EQ(m_view.blobQueueCount, 8);
    EXPECT_FALSE(m_log.Contains(LogLevel::ERROR, "AddScreenBlob")) << m_log.All();
    // Delays run in real time, each entry on its own.
    Render(1.0f);
    EXPECT_EQ(m_view.blobQueueCount, 7);
    EXPECT_FLOAT_EQ(m_view.blobQueue[0].delay, 1.0f);
    m_view.ClearScreenBlobs();

    // With 8 showing, the one that ends first is replaced.
    for (int i = 0; i < 8; ++i) {
        GameClock::realTime += 0.2f;
        // The time scale shrinks from 10 to 3 while the starts are only 0.2 s apart, so with mud's
        // 2 s the latest blob ends first. This tells replacement by end time apart from
        // replacement of the oldest.
        m_view.AddScreenBlob("mud", 10.0f - float(i));
    }
    EXPECT_EQ(Showing(), 8);
    // The slot is searched for rather than assumed, so the test does not depend on the order in
    // which slots are filled.
    int firstEnding = 0;
    for (int i = 1; i < 8; ++i)
        if (m_view.blobs[i].end < m_view.blobs[firstEnding].end) firstEnding = i;
    GameClock::realTime += 0.2f;
    m_view.AddScreenBlob("splash", 1.0f);
    // The new start time in that slot proves the replacement; the count alone would stay 8 even if
    // the blob had been dropped.
    EXPECT_EQ(m_view.blobs[firstEnding].start, GameClock::realTime);
    EXPECT_EQ(Showing(), 8);

    // Names that are no blob.
    GameClock::realTime += 0.2f;
    m_view.AddScreenBlob("nothing", 1.0f);
    m_view.AddScreenBlob("", 0.0f, 1.0f);
    EXPECT_TRUE(m_log.Contains(LogLevel::ERROR, "PlayerView::AddScreenBlob: bad blob name 'nothing'"));
    EXPECT_TRUE(m_log.Contains(LogLevel::ERROR, "PlayerView::AddScreenBlob: empty blob name"));
}

TEST_F(ScreenBlobsTest, TooManyTexturesAndMissingScripts) {
    std::string text = "ScreenBlobs = {\n";
    // The entries have no names and their files are never written: they count towards the limit
    // all the same. Lua walks them in index order, so t0 to t31 fill the 32 places and t32 is the
    // one reported.
    for (int i = 0; i < 33; ++i) text += "  { texture = 'textures/fx/t" + std::to_string(i) + "' },\n";
    Script(text + "}\n");
    m_view.Init();
    EXPECT_EQ(m_view.blobTextureCount, 32);
    EXPECT_TRUE(m_log.Has(LogLevel::ERROR, "PlayerView::LoadBlobTextures: too many textures, ignoring 'textures/fx/t32'"))
        << m_log.All();
    m_view.Shutdown();
    // Shutdown has to drop both the textures and the overlay, as Init is called again on the same
    // view below.
    EXPECT_EQ(m_view.blobTextureCount, 0);
    EXPECT_EQ(m_view.overlay, nullptr);

    Script("ScreenBlobs = nil\n");
    m_view.Init();
    // A script that runs but leaves the table nil is reported by Init and again by AddScreenBlob,
    // each under its own name.
    EXPECT_TRUE(m_log.Contains(LogLevel::ERROR, "PlayerView::LoadBlobTextures: script table ScreenBlobs = nil"));
    m_view.AddScreenBlob("mud", 1.0f);
    EXPECT_TRUE(m_log.Contains(LogLevel::ERROR, "PlayerView::AddScreenBlob: script table ScreenBlobs = nil"));

    // A script that does not compile gives a different message, which names the file instead of
    // the table.
    Script("this is not lua");
    m_view.Init();
    EXPECT_TRUE(m_log.Contains(LogLevel::ERROR,
                               "Failed to load screen blobs descriptions from 'scripts\\ScreenBlobs.lua'"));
}

}  // namespace
}  // namespace vk2
