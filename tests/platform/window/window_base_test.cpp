// The window base: SDL events translated and routed to the current window
// object, a second object taking over every later event, and Destroy.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <vector>

#include "platform/input/virtual_keys.h"
#include "platform/window/window_base.h"

namespace vk2::plat {
namespace {

// Keeps a copy of each event it is handed, in order of arrival, so a test can dispatch first and
// look afterwards.
class Recorder : public WindowBase {
public:
    int WndProc(const WindowEvent& e) override
    {
        seen.push_back(e);
        return 0;
    }
    std::vector<WindowEvent> seen;
    // Returns the first event of the kind, or null. The pointer leads into seen, so it is good
    // only until another event arrives or seen is cleared.
    const WindowEvent* Find(WindowEventKind kind) const
    {
        for (const WindowEvent& e : seen)
            if (e.kind == kind)
                return &e;
        return nullptr;
    }
};

void Push(const SDL_Event& e)
{
    // SDL_PushEvent takes a non-const pointer and copies the event into its queue; it returns 1
    // when the event was queued and 0 when a filter dropped it.
    SDL_Event copy = e;
    ASSERT_EQ(SDL_PushEvent(&copy), 1);
}

TEST(WindowBase, SdlEventsArriveTranslated)
{
    Recorder w;
    ASSERT_TRUE(w.Create("window base test", 64, 48)) << WindowError();
    // Delivers whatever creating the window has queued, so that after the clear seen holds only
    // what is pushed below.
    DispatchWindowEvents();
    w.seen.clear();
    uint32_t id = w.Native()->Id();

    SDL_Event e = {};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.windowID = id;
    e.button.button = SDL_BUTTON_MIDDLE;
    e.button.x = 7;
    e.button.y = 9;
    Push(e);
    // SDL_Event is a union, so it is zeroed between kinds; otherwise fields of the last event
    // would show up in the next.
    e = {};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.windowID = id;
    e.wheel.y = 2;
    Push(e);
    e = {};
    e.type = SDL_MOUSEMOTION;
    e.motion.windowID = id;
    e.motion.x = 11;
    e.motion.y = 13;
    Push(e);
    PushKeyEvent(w.Native(), kVkF1, true);
    e = {};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = id;
    e.window.event = SDL_WINDOWEVENT_MINIMIZED;
    Push(e);
    // Minimising and losing focus share one SDL type and differ in this sub-event alone, so the
    // rest of the event is reused.
    e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    Push(e);
    PushCloseRequest(w.Native());
    EXPECT_TRUE(DispatchWindowEvents());

    const WindowEvent* button = w.Find(WindowEventKind::ButtonDown);
    ASSERT_NE(button, nullptr);
    // SDL numbers the middle button 2, and the number is expected unchanged.
    EXPECT_EQ(button->button, 2);
    EXPECT_EQ(button->x, 7);
    EXPECT_EQ(button->y, 9);
    ASSERT_NE(w.Find(WindowEventKind::Wheel), nullptr);
    EXPECT_EQ(w.Find(WindowEventKind::Wheel)->wheel, 2);
    ASSERT_NE(w.Find(WindowEventKind::Motion), nullptr);
    EXPECT_EQ(w.Find(WindowEventKind::Motion)->x, 11);
    ASSERT_NE(w.Find(WindowEventKind::KeyDown), nullptr);
    EXPECT_EQ(w.Find(WindowEventKind::KeyDown)->key, kVkF1);
    EXPECT_NE(w.Find(WindowEventKind::Minimised), nullptr);
    EXPECT_NE(w.Find(WindowEventKind::Deactivated), nullptr);
    EXPECT_NE(w.Find(WindowEventKind::Close), nullptr);

    // A quit event is handed on as a close and ends the dispatch with false.
    PushQuitEvent();
    EXPECT_FALSE(DispatchWindowEvents());
}

TEST(WindowBase, ASecondObjectReceivesEveryLaterEvent)
{
    Recorder first, second;
    ASSERT_TRUE(first.Create("first", 32, 32)) << WindowError();
    ASSERT_TRUE(second.Create("second", 32, 32));
    EXPECT_EQ(WindowBase::Current(), &second);
    // Both windows may have queued events while being created; they are drained before the key is
    // sent.
    DispatchWindowEvents();
    first.seen.clear();
    second.seen.clear();
    PushKeyEvent(first.Native(), 'Q', true);
    DispatchWindowEvents();
    EXPECT_TRUE(first.seen.empty());
    ASSERT_NE(second.Find(WindowEventKind::KeyDown), nullptr);
    // The key was pushed for the first window. The second object receives it, but windowId still
    // names the window it came from.
    EXPECT_EQ(second.Find(WindowEventKind::KeyDown)->windowId, first.Native()->Id());
}

TEST(WindowBase, DestroyOfAWindowAlreadyGoneReturnsZero)
{
    WindowBase w;
    // A null title is refused, and the same object can still be created afterwards.
    EXPECT_FALSE(w.Create(nullptr, 32, 32));
    ASSERT_TRUE(w.Create("destroy", 32, 32)) << WindowError();
    EXPECT_EQ(w.Destroy(), 1);
    EXPECT_FALSE(w.IsLive());
    EXPECT_EQ(w.Destroy(), 0);
}

}  // namespace
}  // namespace vk2::plat
