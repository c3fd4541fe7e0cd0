// The animated-model preview in the running game: -m names the model, -a
// the animation that the sequencer queues as FAKE and cycles; attached to
// anim_dbgAttachEntity, its queue line is drawn at the bottom right, its
// entry's name in red.
#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "app/debug_text/debug_text.h"
#include "chess/sequencer/anim_sequencer.h"
#include "core/console/cvar_table.h"
#include "entity/entity_container.h"
#include "game/main_window.h"
#include "game/shell_hooks.h"
#include "game_run.h"
#include "platform/window/window.h"
#include "platform/window/window_base.h"
#include "whole_game_helpers.h"

namespace vk2::game_test {
namespace {

constexpr int kWidth = 640, kHeight = 480;

struct PreviewDriver {
    int frames = 0;
    bool attached = false;
    float low = 1e9f, high = -1e9f;
    int lines = 0;
    float x = 0, y = 0;
};
PreviewDriver* g_preview = nullptr;
FrameCapture g_capture{kWidth, kHeight};

void OnPresented(const char* kind) { g_capture.OnPresented(kind); }

// Red ink: a strong red channel over weak green and blue.
bool IsRed(uint32_t rgb)
{
    const int r = int(rgb >> 16) & 0xFF, g = int(rgb >> 8) & 0xFF, b = int(rgb) & 0xFF;
    return r > 120 && r > 2 * g && r > 2 * b;
}

// The red pixels in the box of `chars` characters from character `first`
// of the line drawn at (x, y).
int RedIn(float x, float y, int first, int chars)
{
    const float cw = DebugText::CharWidth(), lh = DebugText::LineHeight();
    int n = 0;
    for (int py = int(y); py < int(y + lh); ++py)
        for (int px = int(x + float(first) * cw); px < int(x + float(first + chars) * cw); ++px)
            n += IsRed(g_capture.At(px, py));
    return n;
}

void ObserveQueue(float x, float y, const char* text, int count, uint32_t)
{
    if (!g_preview || std::string(text, size_t(count)) != "^2 ^1FAKE^2")
        return;
    ++g_preview->lines;
    g_preview->x = x;
    g_preview->y = y;
}

void OnPreviewFrame()
{
    PreviewDriver& d = *g_preview;
    ai::EntityContainer* container = ai::GetEntityContainer();
    auto* preview = ai::AnimSequencer::Cast(container ? container->GetEntityByName("modelPreview") : nullptr);
    if (!preview)
        return;
    if (!d.attached) {
        cvars::timer_fixedstep.SetInt(1);
        cvars::timer_fixedvalue.SetFloat(0.05f);
        cvars::anim_dbgAttachEntity.SetInt(preview->GetHandle());
        d.attached = true;
        return;
    }
    if (++d.frames > 5 && d.frames <= 25) {
        // The body bone's height over the entity (two cycles of 0.5 s).
        const float h = preview->GetBoneTransform(1).GetTranslation().y - preview->GetPos().y;
        d.low = std::min(d.low, h);
        d.high = std::max(d.high, h);
    }
    if (d.frames == 30) {
        Reportf("QUEUE %d current %d activity %d", preview->queueCount, preview->current,
                preview->GetCurrentActivity());
        // The rise above the body's rest height (the fighter's hips stand above the base).
        Reportf("BODY rise %.1f", d.high - d.low);
        Reportf("LINE %s at %.1f %.1f char %.2f line %.2f", d.lines > 0 ? "drawn" : "missing", d.x, d.y,
                DebugText::CharWidth(), DebugText::LineHeight());
        g_capture.state = 1;
    }
    if (d.frames > 30 && g_capture.state.load() == 2) {
        // "^2 ^1FAKE^2": a blank, then the four letters in red.
        Reportf("RED blank %d name %d", RedIn(d.x, d.y, 0, 1), RedIn(d.x, d.y, 1, 4));
        g_capture.state = 0;
        plat::PushCloseRequest(GetMainWindow()->Native());
    }
}

class AnimPreviewRun : public GameRunTest {
protected:
    void SetUp() override
    {
        GameRunTest::SetUp();
        UseBundledSettings(kWidth, kHeight);
    }
};

TEST_F(AnimPreviewRun, TheQueuedAnimationCyclesAndItsLineIsDrawn)
{
    const std::string outPath = (root / "preview.txt").string();
    ChildResult r = Run(
        "-multiCopies -logFull -ds \"" + Sources() + "\" -m models/chess/pawn -a move",
        [&]() {
            g_out = std::fopen(outPath.c_str(), "w");
            g_preview = new PreviewDriver();
            DebugText::SetTextObserver(ObserveQueue);
            GetShellObservers().framePresented = OnPresented;
            ListenToTicks(OnPreviewFrame);
        },
        120);
    EXPECT_EQ(r.exitCode, 0) << OutputTail(r);
    const std::vector<std::string> lines = Lines(ReadFile(outPath));
    ASSERT_EQ(lines.size(), 4u) << ReadFile(outPath) << OutputTail(r);
    EXPECT_EQ(lines[0], "QUEUE 1 current 0 activity 4");
    EXPECT_EQ(lines[1], "BODY rise 0.8");
    // x = r_width - 100 - 11 characters, y = r_height - 50 - 20 - 2 lines.
    float x = 0, y = 0, cw = 0, lh = 0;
    ASSERT_EQ(std::sscanf(lines[2].c_str(), "LINE drawn at %f %f char %f line %f", &x, &y, &cw, &lh), 4) << lines[2];
    EXPECT_NEAR(x, kWidth - 100 - 11 * cw, 0.01f);
    EXPECT_NEAR(y, kHeight - 50 - 20 - 2 * lh, 0.01f);
    int blank = -1, name = -1;
    ASSERT_EQ(std::sscanf(lines[3].c_str(), "RED blank %d name %d", &blank, &name), 2) << lines[3];
    EXPECT_EQ(blank, 0);
    EXPECT_GE(name, 12);
    const std::string log = ReadFile(UserFolder() / "game.log");
    EXPECT_NE(log.find("^2 ^1FAKE^2"), std::string::npos) << log;
}

}  // namespace
}  // namespace vk2::game_test
