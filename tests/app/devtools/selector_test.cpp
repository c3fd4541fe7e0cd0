// The selector: entries from the opening text, the column layout, clicks
// through the mouse messages and the drawing's blend pairs.
#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <vector>

#include "app/devtools/selector.h"
#include "app/input/input_devices.h"
#include "devtools_fixture.h"

namespace vk2 {
namespace {

// One callback as it arrived. The text is copied, since the entry pointer belongs to the selector.
struct Call {
    int32_t user;
    int index;
    std::string text;
};

// Opens the selector with a callback that logs into calls_ and plays clicks as packed mouse
// messages. The callback holds this, so the selector may not outlive the fixture; as a member it
// doesn't.
class SelectorTest : public test::DevToolsFixture {
protected:
    void Open(const std::string& text)
    {
        selector_.Open([this](int32_t user, int index, const char* entry) { calls_.push_back({user, index, entry}); },
                       42, text.c_str());
    }
    // x goes in the low 16 bits and y in the high 16 bits. The shift is done unsigned, so a large
    // y can't overflow a signed value.
    static int32_t Packed(int x, int y) { return int32_t(uint32_t(x) | uint32_t(y) << 16); }
    void Press(int x, int y) { selector_.OnMessage(BusMessage{kMsgMouseDown, 0, Packed(x, y)}); }
    void Release(int x, int y) { selector_.OnMessage(BusMessage{kMsgMouseUp, 0, Packed(x, y)}); }

    Selector selector_;
    std::vector<Call> calls_;
};

TEST_F(SelectorTest, EntriesAndColumns)
{
    Open("a;b;;c\nd\r\re");
    // Semicolons and both line end characters separate entries, and a run of them makes no empty
    // entry, so "c" has index 2.
    EXPECT_EQ(selector_.Count(), 5);
    EXPECT_STREQ(selector_.Entry(2), "c");
    EXPECT_STREQ(selector_.Entry(4), "e");

    std::string many;
    // Numbering from 100 makes every name eight characters long, which fixes the column width
    // below.
    for (int i = 0; i < 100; ++i)
        many += "entry" + std::to_string(100 + i) + ";";
    Open(many);
    ASSERT_EQ(selector_.Count(), 100);
    // 768 less the top offset of 10 above and below leaves 748, room for 74 whole rows of 10.
    EXPECT_EQ(selector_.RowsPerColumn(), 74);
    const float w = selector_.ColumnWidth();
    EXPECT_FLOAT_EQ(w, 8.0f * 8.0f + 4.0f);
    float x, y;
    // Entry 74 is the first one past the 74 rows, so it opens the second column at 40 + 68 = 108.
    // Entry 73 still closes the first column at y 740.
    selector_.EntryPosition(74, x, y);
    EXPECT_FLOAT_EQ(x, 40.0f + w);
    EXPECT_FLOAT_EQ(y, 10.0f);
    selector_.EntryPosition(73, x, y);
    EXPECT_FLOAT_EQ(x, 40.0f);
    EXPECT_FLOAT_EQ(y, 10.0f + 73.0f * 10.0f);

    // A screen too low for a row still has one per column.
    cvars::selector_topOffset.SetFloat(400.0f);
    EXPECT_EQ(selector_.RowsPerColumn(), 1);
    // The single row runs from y 400 to 410, so the click still has to find entry 0.
    Press(41, 405);
    Release(41, 405);
    EXPECT_EQ(calls_.size(), 1u);
    // The base fixture doesn't set this variable, so it is put back for the tests that follow.
    cvars::selector_topOffset.SetFloat(10.0f);
}

TEST_F(SelectorTest, LongTextIsCut)
{
    Open(std::string(3000, 'x'));
    ASSERT_EQ(selector_.Count(), 1);
    // The text buffer holds 2048 bytes, the terminator included.
    EXPECT_EQ(std::string(selector_.Entry(0)).size(), 2047u);

    // Entries past the buffer's end are empty.
    std::string text = std::string(2040, 'y') + ";abcdefgh;z";
    Open(text);
    // 2040 letters and the separator use 2041 of the 2047 characters. Six are left for "abcdef",
    // and "z" falls past the end and isn't counted.
    ASSERT_EQ(selector_.Count(), 2);
    EXPECT_EQ(std::string(selector_.Entry(1)), "abcdef");
}

TEST_F(SelectorTest, ClickCallsBackOnOneEntryOnly)
{
    Open("alpha;beta;gamma");
    // Row 1 (beta): y from 20 to 30.
    Press(45, 25);
    Release(45, 25);
    ASSERT_EQ(calls_.size(), 1u);
    EXPECT_EQ(calls_[0].user, 42);
    EXPECT_EQ(calls_[0].index, 1);
    EXPECT_EQ(calls_[0].text, "beta");

    // Pressed on row 0 and released on row 1: a click counts when both land on the same entry.
    Press(45, 15);
    Release(45, 25);
    EXPECT_EQ(calls_.size(), 1u);
    // Outside the columns nothing counts.
    Press(10, 15);
    Release(10, 15);
    EXPECT_EQ(calls_.size(), 1u);

    // Moves come in a 1024 x 768 space.
    cvars::r_width.SetInt(2048);
    // At a width of 2048 the x of 30 doubles to 60, inside the column that starts at 40. The x of
    // 10 becomes 20, left of it, and hovers nothing.
    selector_.OnMessage(BusMessage{kMsgMouseMove, std::bit_cast<int32_t>(30.0f), std::bit_cast<int32_t>(35.0f)});
    EXPECT_EQ(selector_.Hovered(), 2);
    selector_.OnMessage(BusMessage{kMsgMouseMove, std::bit_cast<int32_t>(10.0f), std::bit_cast<int32_t>(35.0f)});
    EXPECT_EQ(selector_.Hovered(), -1);
    cvars::r_width.SetInt(1024);

    // Clear takes the entries away, so the click that worked above finds nothing.
    selector_.Clear();
    Press(45, 25);
    Release(45, 25);
    EXPECT_EQ(calls_.size(), 1u);
}

TEST_F(SelectorTest, DrawingBalancesItsBlendPushes)
{
    selector_.Draw();
    // A selector that was never opened records no commands at all, not even a push and its pop.
    EXPECT_EQ(rend::RecordingCommandCount(), 0u);
    Open("one;two");
    selector_.SetFlag(1, true);
    selector_.Draw();
    EXPECT_EQ(BlendBalance(), 0);
    ASSERT_EQ(Texts().size(), 2u);
    EXPECT_EQ(Texts()[1].text, "two");
    EXPECT_FLOAT_EQ(Texts()[1].x, 40.0f);
    EXPECT_FLOAT_EQ(Texts()[1].y, 20.0f);
    // The column's background and the flagged entry's mark.
    const auto rects = Recorded(rend::kOpRect2D);
    ASSERT_EQ(rects.size(), 2u);
    // The column is 3 * 8 + 4 = 28 wide and its two rows run from y 10 to 30. The background
    // reaches 6 pixels further left and 3 further up and down.
    EXPECT_EQ(RectOf(rects[0]), (std::vector<float>{34.0f, 7.0f, 40.0f + 28.0f, 33.0f}));
}

}  // namespace
}  // namespace vk2
