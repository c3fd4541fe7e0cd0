// The lists and the text box drawn on the GL device (off-screen, software
// GL, 1024 x 768) by UiManager::Render: the string list's highlights by
// item state, its texts inside their items and its client area, the order
// of the selection and items layers, and a scrolled text box's clip.
#include <gtest/gtest.h>

#include "ui/widgets/ui_gl_pixel_fixture.h"

namespace vk2::test {
namespace {

namespace fs = std::filesystem;

// Draws lists and a text box for real and reads the screen back to check colours and where text
// lands. MakeList and AddBar build shown widgets with two text layers and an optional bar,
// Highlights gives item states their colours, and a test then changes the state, calls Frame and
// samples pixels. AtItem reads an item's centre, while Ink counts text-coloured pixels inside and
// outside a rectangle over the whole screen. Pixels show the last drawn frame, so Frame has to
// come between a change and its check.
class ListPixelTest : public UiGlPixelTest {};

// The arguments are used more than once, and Pixel is read again for the message, so pass
// expressions without side effects. Pixel is the fixture's, which limits the macro to test bodies.
// The coordinates are printed before std::hex and so stay decimal.
#define EXPECT_PIXEL(x, y, colour) \
    EXPECT_TRUE(Near(Pixel(x, y), colour)) << "(" << (x) << ", " << (y) << ") is " << std::hex << Pixel(x, y)

// All three colour channels must exceed 0xA0, and the top byte is ignored. White text passes; the
// pure red, green and blue highlights fail in two channels, so they don't count as ink.
bool Bright(uint32_t p) { return ((p >> 16) & 0xFF) > 0xA0 && ((p >> 8) & 0xFF) > 0xA0 && (p & 0xFF) > 0xA0; }

class ListPixels : public ListPixelTest {
protected:
    // A text layer entry in the Default font, white.
    static std::string TextLayer(const char* rect, const char* flags = "0xA1") {
        return std::string("{ rectAbs = ") + rect + ", color = 0xFFFFFFFF, formatFlags = " + flags +
               ", font = { patternName = 'Default', height = 24 } }";
    }
    // A vertical bar of its parts as a child named "scroll".
    ScrollWnd* AddBar(Wnd* parent, float x, float height) {
        // The parts are named and added before the bar's PostLoad, and the bar joins its parent
        // after it. Both callers add the bar before the parent's own PostLoad, so the parent finds
        // a finished bar when it loads.
        const UiHandle h = manager->CreateUiObj("ScrollWnd", true, -1);
        auto* bar = static_cast<ScrollWnd*>(manager->GetWindow(h));
        bar->SetName("scroll");
        bar->SetRect({x, 0, 16, height});
        for (const char* part : {"btnPrev", "btnNext", "pagePrev", "pageNext", "thumb"}) {
            Wnd* w = manager->GetWindow(manager->CreateUiObj("Wnd", true, -1));
            w->SetName(part);
            w->SetRect({0, 0, 16, 16});
            bar->AddChild(w, false, true);
        }
        bar->SetScrollStyle(SWS_VERTICAL | SWS_THUMB_RESIZABLE);
        bar->PostLoad();
        parent->AddChild(bar, false, true);
        return bar;
    }
    // A shown string list at (100, 100) whose layers are `itemsLayer` and
    // the selection layer, items in the Default font.
    StringList* MakeList(int itemsLayer, int selectionLayer, std::initializer_list<const char16_t*> texts,
                         float height = 200, bool withBar = false) {
        const UiHandle h = manager->CreateUiObj("StringList", true, -1);
        auto* l = static_cast<StringList*>(manager->GetWindow(h));
        l->SetName("list");
        l->SetRect({100, 100, 300, height});
        // The qualified name is needed: inside this class plain TextLayer means the helper above,
        // which returns the layer's script text. Both layers are alike, so a test decides by index
        // alone which one holds items and which one the selection.
        AddLayer<vk2::TextLayer>(l, kLayerText, 0, TextLayer("Quat(0, 0, 300, 200)"));
        AddLayer<vk2::TextLayer>(l, kLayerText, 1, TextLayer("Quat(0, 0, 300, 200)"));
        l->SetItemsLayer(itemsLayer);
        l->SetSelectionLayer(selectionLayer);
        if (withBar) AddBar(l, 300 - 16, height);
        l->PostLoad();
        // The current count as index appends, so the texts keep the order they were given in.
        for (const char16_t* t : texts) l->InsertItemText(t, l->GetNumItems());
        // EXPECT rather than ASSERT, because ASSERT returns without a value and can't be used in a
        // function that returns a pointer.
        EXPECT_TRUE(manager->ShowWindow(h, false));
        return l;
    }
    void Highlights(StringList* l) {
        // The texture goes to all states but the colours to three of them. An item neither
        // selected nor under the mouse gets no colour here, and the tests expect it to stay black.
        l->SetItemsBgTexture("white", ITEM_STATE_ALL);
        l->SetItemsBgColor(0xFFFF0000u, ITEM_STATE_SELECTED);
        l->SetItemsBgColor(0xFF0000FFu, ITEM_STATE_OVERROLED);
        l->SetItemsBgColor(0xFF00FF00u, ITEM_STATE_SELECTED_OVERROLED);
    }
    // Takes the middle of the item on screen, so the result is the highlight's colour only where
    // no glyph covers that point: the callers use empty texts or a highlight drawn over the text.
    uint32_t AtItem(StringList* l, int i) {
        const UiRect r = l->ToScreen(l->GetItemRect(i));
        return Pixel(uint32_t(r.x + r.w / 2), uint32_t(r.y + r.h / 2));
    }
    // Bright pixels inside and outside a screen rectangle.
    void Ink(const UiRect& r, int& inside, int& outside) {
        inside = outside = 0;
        for (uint32_t y = 0; y < kH; ++y)
            for (uint32_t x = 0; x < kW; ++x) {
                if (!Bright(Pixel(x, y))) continue;
                // Allows one pixel of tolerance at the edges: for a rectangle from 100 with width
                // 300, columns 99 to 400 count as inside, so a blended or rounded edge is no
                // failure.
                const bool in = x + 1 >= r.x && x <= r.x + r.w && y + 1 >= r.y && y <= r.y + r.h;
                (in ? inside : outside)++;
            }
    }
};

TEST_F(ListPixels, HighlightsByItemState) {
    StringList* l = MakeList(1, 0, {u"", u"", u""});
    // The check below samples 5 units in from the item's corner, which must still lie inside the
    // item. It also shows that an empty text gets a usable height.
    ASSERT_GT(l->GetItemSize(0), 10.0f);
    Highlights(l);
    l->SetOverroledItem(1);
    l->SelectItem(2, 0);
    Frame();
    // A point near the corner as well as the centre, so a highlight that covers just the middle of
    // the item would fail.
    EXPECT_PIXEL(uint32_t(l->ToScreen(l->GetItemRect(1)).x + 5), uint32_t(l->ToScreen(l->GetItemRect(1)).y + 5),
                 0x0000FFu);
    EXPECT_TRUE(Near(AtItem(l, 1), 0x0000FFu)) << std::hex << AtItem(l, 1);
    EXPECT_TRUE(Near(AtItem(l, 2), 0xFF0000u)) << std::hex << AtItem(l, 2);
    EXPECT_TRUE(Near(AtItem(l, 0), 0x000000u)) << std::hex << AtItem(l, 0);

    // Item 2 is now both selected and under the mouse and takes the colour of the combined state,
    // not one of the two single ones. Item 1 loses its highlight.
    l->SetOverroledItem(2);
    Frame();
    EXPECT_TRUE(Near(AtItem(l, 2), 0x00FF00u)) << std::hex << AtItem(l, 2);
    EXPECT_TRUE(Near(AtItem(l, 1), 0x000000u)) << std::hex << AtItem(l, 1);

    l->SetItemsBgTexture("", ITEM_STATE_ALL);  // a colour alone draws nothing
    Frame();
    EXPECT_TRUE(Near(AtItem(l, 2), 0x000000u)) << std::hex << AtItem(l, 2);
}

TEST_F(ListPixels, TextsStayInTheirItemsAndTheClientArea) {
    StringList* l = MakeList(0, 1, {u"WWWWWW", u"WWWWWW", u"WWWWWW", u"WWWWWW", u"WWWWWW", u"WWWWWW", u"WWWWWW",
                                    u"WWWWWW", u"WWWWWW", u"WWWWWW"},
                             100, true);
    // Set after the items are in and before the bar is looked at, since the gaps add 9 * 12 = 108
    // to the scrollable length.
    l->SetSpaceBetweenItems(12);
    ScrollWnd* bar = l->GetAttachedScrollBar();
    ASSERT_NE(bar, nullptr);
    ASSERT_GT(bar->GetMax(), 50.0f);
    bar->SetPos(l->GetItemOffset(1) + l->GetItemSize(1) / 2, 8);  // item 1 cut in half at the top
    Frame();
    const UiRect client = l->ToScreen(l->GetClientRect());
    int inside = 0, outside = 0;
    Ink(client, inside, outside);
    // Without a lower bound on the ink inside, a list that draws nothing would pass the check for
    // no ink outside.
    EXPECT_GT(inside, 50);
    EXPECT_EQ(outside, 0);
    // No ink in the gaps between the items.
    int inGaps = 0;
    for (uint32_t y = uint32_t(client.y); y < uint32_t(client.y + client.h); ++y)
        for (uint32_t x = uint32_t(client.x); x < uint32_t(client.x + client.w); ++x) {
            // GetItemAtPoint takes points relative to the list, which stands at (100, 100).
            const int i = l->GetItemAtPoint(float(x) - 100.0f, float(y) - 100.0f);
            const int above = l->GetItemAtPoint(float(x) - 100.0f, float(y) - 101.0f);
            const int below = l->GetItemAtPoint(float(x) - 100.0f, float(y) - 99.0f);
            // A pixel counts as gap only if the rows above and below it are outside the items too.
            // This leaves out the rows that touch an item, where a glyph's edge may blend, and
            // about ten of the twelve rows are still checked.
            if (i == -1 && above == -1 && below == -1 && Bright(Pixel(x, y))) ++inGaps;
        }
    EXPECT_EQ(inGaps, 0);
}

TEST_F(ListPixels, ASelectionLayerAfterTheItemsHidesTheText) {
    // Here the selection layer is 1 and the items are on 0, the reverse of the highlight test, so
    // the red fill is drawn after the text and covers it.
    StringList* l = MakeList(0, 1, {u"WWWWWW", u"WWWWWW", u"WWWWWW"});
    Highlights(l);
    l->SelectItem(1, 0);
    Frame();
    int inside = 0, outside = 0;
    Ink(l->ToScreen(l->GetItemRect(1)), inside, outside);
    // The red fill is not bright, so zero means that no white glyph shows through.
    EXPECT_EQ(inside, 0);
    EXPECT_GT(outside, 50);  // the other items' texts
    EXPECT_TRUE(Near(AtItem(l, 1), 0xFF0000u)) << std::hex << AtItem(l, 1);
}

TEST_F(ListPixels, AScrolledTextBoxInksOnlyInItsClientArea) {
    const UiHandle h = manager->CreateUiObj("TextBoxWnd", true, -1);
    auto* box = static_cast<TextBoxWnd*>(manager->GetWindow(h));
    box->SetName("box");
    box->SetRect({100, 100, 300, 150});
    AddLayer<vk2::TextLayer>(box, kLayerText, 0, TextLayer("Quat(0, 0, 300, 150)", "0x111"));
    box->SetTextLayer(0);
    UiValue v;
    // The same inset on all four sides leaves a border inside the box but outside the client area.
    // Text clipped to the box instead of the client area would leave ink there.
    v.SetFloat(20);
    for (const char* p : {"clientLeft", "clientTop", "clientRight", "clientBottom"})
        box->SetProperty(box->GetPropertyId(p), v, {});
    AddBar(box, 300 - 16, 150);
    // Long enough to wrap into more lines than the client area holds, which the check of the bar's
    // maximum below confirms.
    box->SetText(u"WWW WWW WWW WWW WWW WWW WWW WWW WWW WWW WWW WWW WWW WWW WWW WWW WWW WWW WWW WWW WWW WWW", 0, 0);
    box->PostLoad();
    ASSERT_TRUE(manager->ShowWindow(h, false));
    ScrollWnd* bar = box->GetScrollBar();
    ASSERT_NE(bar, nullptr);
    ASSERT_GT(bar->GetMax(), 40.0f);
    Frame();
    int inside = 0, outside = 0;
    Ink(box->ToScreen(box->GetClientRect()), inside, outside);
    EXPECT_GT(inside, 50);
    EXPECT_EQ(outside, 0);
    // Scrolled by 60: the text's first lines above the client area, its
    // rectangle still below the screen's top.
    bar->SetPos(60, 8);
    Frame();
    // Ink resets both counters first, so the variables can be used again after scrolling.
    Ink(box->ToScreen(box->GetClientRect()), inside, outside);
    EXPECT_GT(inside, 50);
    EXPECT_EQ(outside, 0);
}

}  // namespace
}  // namespace vk2::test
