// The logo slideshow: its script table, the fades and cross-fades over
// time, texture and sound lifetimes, the end message and its failures.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/test_support.h"
#include "core/console/cvar_table.h"
#include "core/files/file_server.h"
#include "core/kernel/message_bus.h"
#include "game/logo_slideshow.h"
#include "script/script_server.h"
#include "support/log_capture.h"

namespace vk2 {
namespace {

namespace fs = std::filesystem;

// What the fake services saw; textures are numbered handles never drawn.
struct Seen {
    struct Draw {
        int texture;
        int x0, y0, x1, y1;
        float opacity;
    };
    // Holds one frame's draws at a time, as AdvanceTo and DrawNow clear it; the lists below grow
    // through the whole test.
    std::vector<Draw> draws;
    // The length of this list after a load is that texture's number, so the first path loaded is
    // texture 1.
    std::vector<std::string> loads;
    std::vector<int> releases;
    std::vector<std::string> cues;
    std::vector<int32_t> stops;
    // The size reported for whichever texture is asked about; a test may change it while the show
    // is loaded.
    uint32_t width = 512, height = 256;
};
// Global so that the service lambdas can reach it without captures; SetUp resets it for each test.
Seen g_seen;

int Id(const rend::Texture* t)
{
    // The pointer is only a number in disguise and must not be dereferenced.
    return int(reinterpret_cast<uintptr_t>(t));
}

LogoSlideshow::Services FakeServices()
{
    LogoSlideshow::Services s;
    s.loadTexture = [](const char* path) {
        g_seen.loads.push_back(path);
        // The path is stored first, so numbering starts at 1 and no loaded texture looks like a
        // null pointer.
        return reinterpret_cast<rend::Texture*>(uintptr_t(g_seen.loads.size()));
    };
    s.releaseTexture = [](rend::Texture* t) { g_seen.releases.push_back(Id(t)); };
    s.textureSize = [](const rend::Texture*, uint32_t* w, uint32_t* h) {
        *w = g_seen.width;
        *h = g_seen.height;
    };
    s.drawRect = [](rend::Texture* t, int x0, int y0, int x1, int y1, float o) {
        g_seen.draws.push_back({Id(t), x0, y0, x1, y1, o});
    };
    s.playCue = [](const char* name) {
        g_seen.cues.push_back(name);
        // The first cue gets handle 101, which is why the tests look for 101 among the stops when
        // they mean the music.
        return int32_t(100 + g_seen.cues.size());
    };
    s.stopCue = [](int32_t handle) { g_seen.stops.push_back(handle); };
    return s;
}

class Messages : public BusListener {
public:
    void OnMessage(const BusMessage& m) override { got.push_back(m); }
    std::vector<BusMessage> got;
};

class LogoSlideshowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::StartConsole();
        CreateMessageBus();
        // Drained before the listener joins, so messages left over from an earlier test do not
        // reach this one.
        GetMessageBus()->DispatchQueued();
        GetMessageBus()->DispatchQueued();
        slot_ = GetMessageBus()->AddListener(&messages_);
        // Only the end message is subscribed to, which keeps the filler messages of the full-queue
        // test out of the collected list.
        GetMessageBus()->Subscribe(slot_, kMsgSlideshowEnded);
        // Process id and test name keep runs that overlap out of each other's folders.
        root_ = fs::temp_directory_path() / ("vk2_slides_" + std::to_string(getpid()) + "_" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(root_ / "scripts");
        // The folder lists itself as the data source. The temporary stream closes at the end of
        // this statement, so the text is on disk before Init reads it.
        std::ofstream(root_ / "datasources.txt") << root_.string() << "\n";
        ASSERT_TRUE(FileServer::Init((root_ / "datasources.txt").c_str()));
        ASSERT_TRUE(g_scriptServer.Init());
        // The expected rectangle in FadeThroughBlack is worked out from this 1024 by 768 screen.
        cvars::r_width.SetInt(1024);
        cvars::r_height.SetInt(768);
        g_seen = Seen{};
        show_.SetServices(FakeServices());
    }
    void TearDown() override
    {
        show_.Stop();
        g_scriptServer.Shutdown();
        FileServer::Shutdown();
        // The bus is not destroyed here while messages_ goes with the fixture, so the listener has
        // to be taken off.
        GetMessageBus()->RemoveListener(slot_);
        fs::remove_all(root_);
    }
    // The value given here comes back as field a of the end message.
    bool Load(const std::string& script, int32_t value = 7)
    {
        const fs::path path = root_ / "scripts" / "slides.lua";
        std::ofstream(path) << script;
        // The script is written after the file server was started, so it is added by hand before
        // loading.
        FileServer::AddFile(path.c_str());
        return show_.LoadConfig("scripts/slides.lua", value);
    }
    // Advances to time t in exact steps of 1/16 s, then clears what was drawn.
    void AdvanceTo(float t)
    {
        // A sixteenth is exact in binary, so many steps add up without rounding error: 2.625 is
        // reached in 42. Small steps are needed because Update cuts a long frame short, as
        // TableAndTimes shows.
        while (show_.CurrentTime() + 0.0625f <= t && show_.IsRunning())
            show_.Update(0.0625f);
        const float rest = t - show_.CurrentTime();
        if (rest > 0 && show_.IsRunning())
            show_.Update(rest);
        g_seen.draws.clear();
    }
    // The draws of the frame at the current time.
    std::vector<Seen::Draw> DrawNow()
    {
        g_seen.draws.clear();
        // A step of zero length draws the frame without moving the show's time.
        show_.Update(0.0f);
        return g_seen.draws;
    }
    std::vector<BusMessage> Delivered()
    {
        GetMessageBus()->DispatchQueued();
        GetMessageBus()->DispatchQueued();
        std::vector<BusMessage> got = messages_.got;
        // Emptied after copying, so each call returns just what arrived since the one before.
        messages_.got.clear();
        return got;
    }

    const char* kTwoSlides =
        "LogoSlideshow = { music = 'theme',"
        " { pic = 'ui/one.dds', snd = 'ding', time_to_show = 3 },"
        " { pic = 'ui/two.dds', time_to_show = 3 } }";
    LogoSlideshow show_;
    Messages messages_;
    int slot_ = -1;
    fs::path root_;
};

TEST_F(LogoSlideshowTest, FadeThroughBlack)
{
    ASSERT_TRUE(Load(kTwoSlides));
    EXPECT_FLOAT_EQ(show_.TotalTime(), 6.0f);
    // Mode 0 fades through black and mode 1 cross-fades. Start itself loads the first picture and
    // begins the music, before any Update.
    show_.Start(0);
    EXPECT_EQ(g_seen.loads, (std::vector<std::string>{"ui/one.dds"}));
    EXPECT_EQ(g_seen.cues, (std::vector<std::string>{"theme"}));

    struct Expect {
        float t;
        int texture;  // 0: nothing drawn
        float opacity;
    };
    // Each slide is at half opacity 0.375 s after it begins and 0.375 s before it ends; slide 2
    // repeats slide 1's values 3 s later. The times must rise, since the show cannot be wound
    // back.
    const Expect expects[] = {
        {0.375f, 1, 0.5f}, {1.5f, 1, 1.0f}, {2.625f, 1, 0.5f}, {3.0f, 0, 0.0f},
        {3.375f, 2, 0.5f}, {4.5f, 2, 1.0f}, {5.625f, 2, 0.5f},
    };
    for (const Expect& e : expects) {
        AdvanceTo(e.t);
        const auto draws = DrawNow();
        if (e.texture == 0) {
            EXPECT_TRUE(draws.empty()) << e.t;
            continue;
        }
        ASSERT_EQ(draws.size(), 1u) << e.t;
        EXPECT_EQ(draws[0].texture, e.texture) << e.t;
        EXPECT_NEAR(draws[0].opacity, e.opacity, 1e-4f) << e.t;
        if (e.t == 1.5f) {
            // Slide 2 loads during slide 1's full phase.
            EXPECT_EQ(g_seen.loads.size(), 2u);
            EXPECT_TRUE(g_seen.releases.empty());
        }
        if (e.t == 3.375f)
            // Slide 1 goes at slide 2's fade-in.
            EXPECT_EQ(g_seen.releases, (std::vector<int>{1}));
    }
    // The slide's sound started once; the picture keeps its aspect.
    EXPECT_EQ(g_seen.cues, (std::vector<std::string>{"theme", "ding"}));
    AdvanceTo(4.5f);
    const auto draws = DrawNow();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].x0, 0);
    // The 512 by 256 picture is doubled to fill the width, giving 1024 by 512. The 256 rows left
    // over are split evenly, so it runs from 128 to 640.
    EXPECT_EQ(draws[0].y0, 128);
    EXPECT_EQ(draws[0].x1, 1024);
    EXPECT_EQ(draws[0].y1, 640);

    const auto early = Delivered();
    EXPECT_TRUE(early.empty()) << early.size() << " " << (early.empty() ? 0 : early[0].id);
    // The bound of 30 steps makes a show that never ends fail the check below rather than hang the
    // test.
    for (int i = 0; i < 30 && show_.IsRunning(); ++i)
        show_.Update(0.1f);
    EXPECT_FALSE(show_.IsRunning());
    // The music stops at the end.
    EXPECT_NE(std::find(g_seen.stops.begin(), g_seen.stops.end(), 101), g_seen.stops.end());
    // Called twice on purpose: one ending must yield one message, and a call after delivery must
    // not post another.
    show_.PostEnd();
    show_.PostEnd();
    const auto got = Delivered();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].id, kMsgSlideshowEnded);
    EXPECT_EQ(got[0].a, 7);
    // 0 means the show ran to its end; a skipped one reports 1.
    EXPECT_EQ(got[0].b, 0);
    show_.PostEnd();
    EXPECT_TRUE(Delivered().empty());
}

TEST_F(LogoSlideshowTest, CrossFade)
{
    ASSERT_TRUE(Load(kTwoSlides));
    show_.Start(1);
    struct Expect {
        float t;
        std::vector<std::pair<int, float>> draws;
    };
    // Order matters here: slide 1 stays at full opacity underneath while slide 2 is drawn over it,
    // rising from 0 at 2.25 to 0.5 at 3.0. The last slide has nothing to blend into and fades out
    // alone.
    const Expect expects[] = {
        {2.25f, {{1, 1.0f}, {2, 0.0f}}},
        {3.0f, {{1, 1.0f}, {2, 0.5f}}},
        {4.5f, {{2, 1.0f}}},
        {5.625f, {{2, 0.5f}}},
    };
    for (const Expect& e : expects) {
        AdvanceTo(e.t);
        const auto draws = DrawNow();
        // Stops the test on a mismatch, as the loop indexes both lists by the same i.
        ASSERT_EQ(draws.size(), e.draws.size()) << e.t;
        for (size_t i = 0; i < draws.size(); ++i) {
            EXPECT_EQ(draws[i].texture, e.draws[i].first) << e.t;
            EXPECT_NEAR(draws[i].opacity, e.draws[i].second, 1e-4f) << e.t;
        }
    }
    // No slide sound in this mode: only the music.
    EXPECT_EQ(g_seen.cues, (std::vector<std::string>{"theme"}));
}

TEST_F(LogoSlideshowTest, TableAndTimes)
{
    // The shortest time, the default, the slide bound and a 5 s frame.
    std::string many = "LogoSlideshow = { stop_prev_sound = false, { pic = 'a', time_to_show = 1 }, { } ";
    // With the two slides above this makes 132 entries, 4 more than are kept.
    for (int i = 0; i < 130; ++i)
        many += ", { pic = 'p" + std::to_string(i) + "' }";
    ASSERT_TRUE(Load(many + " }"));
    EXPECT_EQ(show_.SlideCount(), 128);
    // The 1 s asked for is raised to the minimum; the empty second entry gets the default time and
    // a placeholder picture name.
    EXPECT_FLOAT_EQ(show_.SlideAt(0).timeToShow, 1.875f);
    EXPECT_FLOAT_EQ(show_.SlideAt(1).timeToShow, 5.0f);
    EXPECT_STREQ(show_.SlideAt(1).picture.CStr(), "<bad slide pic>");
    show_.Start(0);
    show_.Update(5.0f);
    // The 5 s frame counts as 0.1 s, so a long stall cannot jump over slides.
    EXPECT_FLOAT_EQ(show_.CurrentTime(), 0.1f);

    test::LogCapture log;
    EXPECT_FALSE(Load("LogoSlideshow = nil Other = {}"));
    // Checked before the two failing loads below, so whatever they log plays no part in the
    // comparison.
    EXPECT_EQ(log.Errors(),
              (std::vector<std::string>{"LogoSlideshow::LoadConfig: Failed to find LogoSlideshow table in 'scripts/slides.lua'"}));
    EXPECT_FALSE(show_.LoadConfig("", 0));
    EXPECT_FALSE(show_.LoadConfig("scripts/none.lua", 0));
}

TEST_F(LogoSlideshowTest, SkipEndsTheShowAndIsReported)
{
    ASSERT_TRUE(Load(kTwoSlides, 3));
    show_.Start(0);
    AdvanceTo(1.0f);
    SlideshowState state;
    state.show = &show_;
    EXPECT_TRUE(state.Running());
    // The request sets a flag that the next Update acts on.
    state.RequestSkip();
    EXPECT_TRUE(show_.SkipFlag());
    show_.Update(0.05f);
    EXPECT_FALSE(show_.IsRunning());
    EXPECT_FALSE(state.Running());
    // Music and the loaded textures (the next one loads a slide ahead) are
    // let go.
    EXPECT_NE(std::find(g_seen.stops.begin(), g_seen.stops.end(), 101), g_seen.stops.end());
    EXPECT_EQ(g_seen.releases, (std::vector<int>{1, 2}));
    show_.PostEnd();
    const auto got = Delivered();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].a, 3);
    EXPECT_EQ(got[0].b, 1);
}

TEST_F(LogoSlideshowTest, EndSurvivesAFullQueueAndEmptyTextures)
{
    ASSERT_TRUE(Load(kTwoSlides));
    // With no width there is no aspect ratio to fit, and the show must draw nothing instead.
    g_seen.width = 0;
    show_.Start(0);
    AdvanceTo(1.5f);
    EXPECT_TRUE(DrawNow().empty());
    show_.RequestSkip();
    show_.Update(0.01f);
    MessageBus* bus = GetMessageBus();
    int filled = 0;
    // Posts until the bus refuses, leaving no room for the end message.
    while (bus->Post(BusMessage{60000, 0, 0}))
        ++filled;
    show_.PostEnd();
    // The refused message stays pending, so a later PostEnd can send it once Delivered has emptied
    // the queue.
    EXPECT_TRUE(show_.EndPending());
    Delivered();
    show_.PostEnd();
    EXPECT_FALSE(show_.EndPending());
    const auto got = Delivered();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].id, kMsgSlideshowEnded);
    // Confirms that the bus accepted messages before refusing, so the refusal came from a full
    // queue.
    EXPECT_GT(filled, 0);
}

}  // namespace
}  // namespace vk2
