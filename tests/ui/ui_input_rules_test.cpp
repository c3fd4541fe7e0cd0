// The routing rules that stand apart from the window tree: clicks, name
// tables, pad hats, navigation keys and the focus order among children.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ui/input/ui_click_detector.h"
#include "ui/input/ui_engine_names.h"
#include "ui/input/ui_focus_order.h"
#include "ui/input/ui_pad_input.h"

namespace vk2 {
namespace {

TEST(UiClickDetector, DoubleSingleAndDroppedClicks) {
    // Two updates make 0.25 s, below the time-out, and three make 0.375 s, above it. A single
    // click is therefore due in the third update.
    constexpr float kFrame = 0.125f, kTimeOut = 0.3f;
    {  // two presses a frame apart: one double click, no single one later
        UiClickDetector d;
        EXPECT_FALSE(d.OnButtonDown(0, 7).fired);
        EXPECT_FALSE(d.Update(kFrame, kTimeOut).fired);
        const UiClick c = d.OnButtonDown(0, 7);
        EXPECT_TRUE(c.fired && c.isDouble);
        EXPECT_EQ(c.wnd, 7);
        // The double click has used up the pending one, so nothing may fire after the time-out
        // either.
        for (int i = 0; i < 4; ++i) EXPECT_FALSE(d.Update(kFrame, kTimeOut).fired);
    }
    {  // one press: a single click in the third update
        UiClickDetector d;
        d.OnButtonDown(1, 3);
        EXPECT_FALSE(d.Update(kFrame, kTimeOut).fired);
        EXPECT_FALSE(d.Update(kFrame, kTimeOut).fired);
        const UiClick c = d.Update(kFrame, kTimeOut);
        EXPECT_TRUE(c.fired && !c.isDouble);
        EXPECT_EQ(c.button, 1);
        EXPECT_EQ(c.wnd, 3);
        EXPECT_FALSE(d.IsPending());
    }
    // A second press that does not match drops the first click and starts none of its own, so both
    // stay silent through four updates, which is 0.5 s.
    for (auto [button2, wnd2] : {std::pair{1, 7}, std::pair{0, 8}}) {  // another button or window
        UiClickDetector d;
        d.OnButtonDown(0, 7);
        EXPECT_FALSE(d.OnButtonDown(button2, wnd2).fired);
        for (int i = 0; i < 4; ++i) EXPECT_FALSE(d.Update(kFrame, kTimeOut).fired);
    }
}

TEST(UiEngineNames, EventIdsAndDeliveryModes) {
    EXPECT_EQ(GetUiEngineEventId("EV_NEW_FRAME"), 5);
    EXPECT_EQ(GetUiEngineEventId(""), 0);
    EXPECT_EQ(GetUiEngineEventId(nullptr), 0);
    // An unknown name gives -1 while a missing one gives 0, and names are matched with their case.
    EXPECT_EQ(GetUiEngineEventId("x"), -1);
    EXPECT_EQ(GetUiEngineEventId("ev_new_frame"), -1);
    EXPECT_EQ(GetUiDeliveryMode("DELIVER_THIS_FRAME"), 0);
    EXPECT_EQ(GetUiDeliveryMode("DELIVER_NEXT_FRAME"), 1);
    EXPECT_EQ(GetUiDeliveryMode("DELIVER_IMMEDIATE"), 2);
    // An unknown or missing mode falls back to 1, the next frame, and is not reported as an error.
    EXPECT_EQ(GetUiDeliveryMode("deliver_immediate"), 1);
    EXPECT_EQ(GetUiDeliveryMode(nullptr), 1);
}

TEST(UiPadInput, HatPressesOnChangesOnly) {
    UiPadState pad;
    std::vector<std::pair<int, bool>> calls;
    auto record = [&](int32_t key, bool down) { calls.emplace_back(key, down); };
    // The steps share one pad state, so their order matters. A repeated reading calls nothing, and
    // a change releases the old key before it presses the new one: from 0 to 18000 means 327 up,
    // then 328 down. At 4500, between two directions, the old key is released and none is pressed,
    // so -1 has nothing left to release.
    const struct {
        int32_t reading;
        std::vector<std::pair<int, bool>> expected;
    } steps[] = {
        {0, {{327, true}}},
        {0, {}},
        {18000, {{327, false}, {328, true}}},
        {27000, {{328, false}, {329, true}}},
        {9000, {{329, false}, {330, true}}},
        {4500, {{330, false}}},
        {-1, {}},
    };
    for (const auto& step : steps) {
        calls.clear();
        pad.UpdateHat(step.reading, record);
        EXPECT_EQ(calls, step.expected) << "reading " << step.reading;
    }
    // The second pad's keys run from 247 to 262, both included.
    EXPECT_TRUE(IsSecondPadKey(247) && IsSecondPadKey(262));
    EXPECT_FALSE(IsSecondPadKey(246) || IsSecondPadKey(263));
    float deltas[4];
    const float a[4] = {0.5f, -1.0f, 0.0f, 0.25f};
    pad.UpdateSticks(a, deltas);
    const float b[4] = {0.75f, -1.0f, 0.0f, 0.0f};
    // The deltas are measured from the previous call: 0.75 - 0.5 = 0.25 and 0 - 0.25 = -0.25. A
    // stick held at -1 gives 0, so a steady position is no movement.
    pad.UpdateSticks(b, deltas);
    EXPECT_FLOAT_EQ(deltas[0], 0.25f);
    EXPECT_FLOAT_EQ(deltas[1], 0.0f);
    EXPECT_FLOAT_EQ(deltas[3], -0.25f);
}

TEST(UiNavigationDirection, KeysNeedTheirStyle) {
    // A direction of 0 means the key does not navigate. Keys such as 40 and 38 need 0x800, and 37
    // and 39 need 0x400. Key 9 works without a style and turns round with shift, while 13 does
    // nothing even with all of these bits set.
    const struct {
        int32_t key;
        uint32_t style;
        bool shift;
        int32_t dir;
    } cases[] = {
        {40, 0x800, false, 1},  {232, 0x800, false, 1}, {328, 0x800, false, 1}, {38, 0x800, false, -1},
        {231, 0x800, false, -1}, {40, 0x400, false, 0},  {37, 0x0, false, 0},    {37, 0x400, false, -1},
        {265, 0x400, false, -1}, {39, 0x400, false, 1},  {330, 0x400, false, 1}, {9, 0x0, false, 1},
        {9, 0x0, true, -1},      {13, 0xFFFF, false, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(UiNavigationDirection(c.key, c.style, c.shift), c.dir) << c.key << " " << c.style;
    }
}

// The order functions read a child through the callables passed to them, so this small type is
// enough and no window is needed. An order of -1 leaves the child out of the ordered walk.
struct Node {
    std::string name;
    int32_t order = -1;
    bool activatable = true;
};

class UiFocusOrder : public ::testing::Test {
protected:
    // The pointers lead into the caller's vector, which must outlive them and must not grow while
    // they are in use.
    std::vector<Node*> Make(std::vector<Node>& nodes) {
        std::vector<Node*> out;
        for (Node& n : nodes) out.push_back(&n);
        return out;
    }
    static bool Act(const Node* n) { return n->activatable; }
    static int32_t Ord(const Node* n) { return n->order; }
    static std::string Name(const Node* n) { return n ? n->name : "none"; }
};

TEST_F(UiFocusOrder, OrderedNextTable) {
    std::vector<Node> three{{"a", 0}, {"b", 1}, {"c", 2}};
    std::vector<Node> equal{{"a", 1}, {"b", 1}};
    std::vector<Node> mixed{{"a", 2}, {"b", 0}, {"c", 0}, {"d", -1}, {"e", 2, false}};
    auto t = Make(three), e = Make(equal), m = Make(mixed);
    // Children with equal orders follow each other in list order, and from the last of them the
    // step leads back to the first even without wrap, so b in equal gives a. In mixed, a wraps to
    // b, the first child of order 0, passing e, which is not activatable. From d, whose order is
    // -1, there is no next child even with wrap.
    const struct {
        std::vector<Node*>* kids;
        int from;
        bool forward, wrap;
        const char* expect;
    } cases[] = {
        {&t, 0, true, false, "b"},  {&t, 2, true, true, "a"},   {&t, 2, true, false, "none"},
        {&t, 0, false, true, "c"},  {&t, 1, false, false, "a"}, {&e, 0, true, false, "b"},
        {&e, 1, true, false, "a"},  {&m, 1, true, false, "c"},  {&m, 2, false, false, "b"},
        {&m, 0, true, true, "b"},   {&m, 3, true, true, "none"},
    };
    for (const auto& c : cases) {
        Node* from = (*c.kids)[c.from];
        EXPECT_EQ(Name(UiOrderedNext(*c.kids, from, c.forward, c.wrap, Act, Ord)), c.expect)
            << from->name << (c.forward ? " fwd" : " back") << (c.wrap ? " wrap" : "");
    }
}

TEST_F(UiFocusOrder, SiblingNextSkipsAndWraps) {
    std::vector<Node> nodes{{"a"}, {"b", -1, false}, {"c"}, {"d", -1, false}};
    auto k = Make(nodes);
    // From a the walk passes b, which cannot be activated, and stops at c. Beyond c there is just
    // d, so without wrap the result is none.
    EXPECT_EQ(Name(UiSiblingNext(k, k[0], true, false, Act)), "c");
    EXPECT_EQ(Name(UiSiblingNext(k, k[2], true, false, Act)), "none");
    EXPECT_EQ(Name(UiSiblingNext(k, k[2], true, true, Act)), "a");
    EXPECT_EQ(Name(UiSiblingNext(k, k[0], false, true, Act)), "c");
    EXPECT_EQ(Name(UiSiblingNext(k, k[0], false, false, Act)), "none");
    std::vector<Node> alone{{"a"}, {"b", -1, false}};
    auto s = Make(alone);
    EXPECT_EQ(Name(UiSiblingNext(s, s[0], true, true, Act)), "none");  // meets itself again
    // A start that is not in the list has no neighbours, so even wrapping finds nothing.
    Node stranger{"x"};
    EXPECT_EQ(Name(UiSiblingNext(k, &stranger, true, true, Act)), "none");
}

TEST_F(UiFocusOrder, FirstActivatableChild) {
    std::vector<Node> zeros{{"a", 0}, {"b", 0}, {"c", 0, false}, {"d", 1}};
    std::vector<Node> noZero{{"a", 1}, {"b", 2}, {"c", -1}};
    std::vector<Node> none{{"a", -1}, {"b", 3, false}};
    auto z = Make(zeros), n = Make(noZero), x = Make(none);
    // Order 0 is preferred, and of several such children the last activatable one wins: b, since c
    // is switched off. Without any 0, b of order 2 is taken ahead of a of order 1.
    EXPECT_EQ(Name(UiFirstActivatable(z, static_cast<Node*>(nullptr), Act, Ord)), "b");
    EXPECT_EQ(Name(UiFirstActivatable(n, static_cast<Node*>(nullptr), Act, Ord)), "b");
    // Neither child counts: one has a negative order and the other cannot be activated.
    EXPECT_EQ(Name(UiFirstActivatable(x, static_cast<Node*>(nullptr), Act, Ord)), "none");
    // A child passed in as the preferred one wins over those of order 0.
    EXPECT_EQ(Name(UiFirstActivatable(z, z[3], Act, Ord)), "d");
}

}  // namespace
}  // namespace vk2
