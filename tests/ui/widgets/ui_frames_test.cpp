// Window frames: sizes by the screen's reference, the nine parts drawn in
// order, missing textures, the references a frame holds, and frame blocks
// read through the store's FRAME reader.
#include "core/lexan/lexan.h"
#include "drawing_fixture.h"
#include "ui/widgets/frames/border_frame.h"

namespace vk2::test {
namespace {

// Each name is both a key in a frame block and, with "t_" in front, the name of the texture that
// SetUp makes for it. The list's order is not the draw order: drawing starts with the background
// and puts the lower right corner before the lower left.
const char* const kParts[] = {"cornerLT", "cornerRT", "cornerLB", "cornerRB", "borderL",
                              "borderT",  "borderR",  "borderB",  "background"};

class FrameTest : public DrawingTest {
protected:
    void SetUp() override {
        DrawingTest::SetUp();
        // ASSERT_NE leaves SetUp at the first texture that fails, and the test body is then
        // skipped.
        for (const char* p : kParts) ASSERT_NE(Texture(std::string("t_") + p, 8, 8), -1);
    }
    // Reads a frame from a block's text.
    BorderFrame* Read(const std::string& text, bool* ok = nullptr) {
        // The text is read straight from memory with no file involved. Load's result goes to ok
        // when the caller passes one; the other callers judge the frame by its values alone.
        Lexan lexer;
        EXPECT_TRUE(lexer.OpenMemory(uint32_t(text.size()), "frame", text.c_str(), 0));
        auto* f = new BorderFrame();
        const bool loaded = f->Load(lexer);
        if (ok) *ok = loaded;
        m_frames.push_back(f);
        return f;
    }
    static std::string AllParts() {
        std::string s;
        // One line per part, such as cornerLT "t_cornerLT", so a single block fills all nine.
        for (const char* p : kParts) s += std::string(p) + " \"t_" + p + "\"\n";
        return s;
    }
    void TearDown() override {
        // The frames hold references to textures, so they are deleted while the base fixture is
        // still up.
        for (BorderFrame* f : m_frames) delete f;
        DrawingTest::TearDown();
    }
    std::vector<BorderFrame*> m_frames;
};

TEST_F(FrameTest, SizesFollowTheScreensReference) {
    struct Case {
        int w, h;
        const char* text;
        float bw, bh, cw, ch;
    };
    // Widths scale by 0.8 on each of these screens. Heights scale by 0.8 times the screen's aspect
    // over 4:3: at 1280 x 720 that is 0.8 * 1.3333 = 1.0667, so 16 gives 12.8 wide and 17.0667
    // high, and at 1280 x 1024 it is 0.75, so 10 gives 7.5. A value that is not a number leaves
    // the load successful, and the key after it is still read.
    const Case cases[] = {
        {1280, 720, "borderWidth 16", 12.8f, 17.066667f, 0, 0},
        {1024, 768, "borderWidth 10 cornerSize 20", 8, 8, 16, 16},
        {1024, 768, "borderWidth \"x\" cornerSize 40.0", 0, 0, 32, 32},  // not a number: 0
        {1280, 1024, "cornerSize 10", 0, 0, 8, 7.5f},
    };
    for (const Case& c : cases) {
        SetScreen(c.w, c.h);
        bool ok = false;
        BorderFrame* f = Read(c.text, &ok);
        EXPECT_TRUE(ok) << c.text;
        EXPECT_NEAR(f->BorderWidth(), c.bw, 1e-4) << c.text;
        EXPECT_NEAR(f->BorderHeight(), c.bh, 1e-4) << c.text;
        EXPECT_NEAR(f->CornerWidth(), c.cw, 1e-4) << c.text;
        EXPECT_NEAR(f->CornerHeight(), c.ch, 1e-4) << c.text;
    }
    // The visible width is a value of its own: 20 * 0.8 = 16, while the border width stays 0
    // because its key is absent.
    BorderFrame* vis = Read("borderVisWidth 20");
    EXPECT_FLOAT_EQ(vis->VisibleBorderWidth(), 16.0f);
    EXPECT_FLOAT_EQ(vis->BorderWidth(), 0.0f);
}

TEST_F(FrameTest, NinePartsDrawInOrder) {
    struct Case {
        bool inner;
        std::vector<std::array<float, 4>> rects;
    };
    // Corners are 20 * 0.8 = 16 and borders 10 * 0.8 = 8. The frame spans x 100 to 300 and y 50 to
    // 150, so the right corners start at 300 - 16 = 284 and the lower ones at 150 - 16 = 134.
    // Borders run between the corners: 100 - 2 * 16 = 68 high at the sides and 200 - 2 * 16 = 168
    // wide at the top and bottom.
    const std::vector<std::array<float, 4>> edges = {
        {100, 50, 16, 16}, {284, 50, 16, 16}, {284, 134, 16, 16}, {100, 134, 16, 16},  // LT RT RB LB
        {100, 66, 8, 68},  {292, 66, 8, 68},  {116, 50, 168, 8},  {116, 142, 168, 8},  // L R T B
    };
    for (bool inner : {false, true}) {
        BorderFrame* f = Read("borderWidth 10 cornerSize 20 innerBg " + std::string(inner ? "1 " : "0 ") + AllParts());
        Mark();
        f->Draw({100, 50, 200, 100}, kScreen, 0xFF00FF00u);
        const auto quads = Quads();
        // The count must stop the test when wrong, because the loop below indexes nine quads.
        ASSERT_EQ(quads.size(), 9u) << inner;
        // With innerBg the background is drawn inside the borders: 8 off each side turns 200 x 100
        // at (100, 50) into 184 x 84 at (108, 58).
        const std::array<float, 4> bg = inner ? std::array<float, 4>{108, 58, 184, 84}
                                              : std::array<float, 4>{100, 50, 200, 100};
        for (size_t i = 0; i < 9; ++i) {
            // Quad 0 is the background, under everything else, so the edges are matched one index
            // later.
            const auto& want = i == 0 ? bg : edges[i - 1];
            EXPECT_FLOAT_EQ(quads[i].x, want[0]) << i;
            EXPECT_FLOAT_EQ(quads[i].y, want[1]) << i;
            EXPECT_FLOAT_EQ(quads[i].w, want[2]) << i;
            EXPECT_FLOAT_EQ(quads[i].h, want[3]) << i;
            EXPECT_EQ(quads[i].colour, 0xFF00FF00u);
        }
    }
}

TEST_F(FrameTest, MissingTexturesFailTheLoadAndDrawNothing) {
    bool ok = true;
    // The unknown corner texture makes Load return false, yet the background named before it keeps
    // its handle. The corner also keeps the name it was given although its handle is -1.
    BorderFrame* f = Read("background \"t_background\" cornerLT \"nothing\" borderL \"\"", &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(f->GetTexture(kFrameCornerLT), -1);
    EXPECT_EQ(f->GetTexture(kFrameBorderL), -1);
    EXPECT_EQ(f->GetTexture(kFrameBackground), Handle(kResTexture, "t_background"));
    EXPECT_STREQ(f->GetTextureName(kFrameCornerLT), "nothing");
    Mark();
    f->Draw({0, 0, 100, 100}, kScreen, 0xFFFFFFFFu);
    EXPECT_EQ(Quads().size(), 1u);  // the background alone

    // Outside the parts, and before any load, every index gives -1.
    BorderFrame fresh;
    for (int i : {-1, 0, 8, 9}) EXPECT_EQ(fresh.GetTexture(i), -1) << i;
    // This frame is loaded, so the -1 comes from the index being past the last part and not from
    // an empty frame.
    EXPECT_EQ(f->GetTexture(9), -1);
    Mark();
    fresh.Draw({0, 0, 100, 100}, kScreen, 0xFFFFFFFFu);
    EXPECT_TRUE(Quads().empty());
}

TEST_F(FrameTest, TheFrameHoldsOneReferencePerPartAndGivesThemBack) {
    const UiResourceHandle bg = Handle(kResTexture, "t_background");
    // One count serves as the baseline for all nine textures, since SetUp makes them all the same
    // way.
    const int32_t before = Refs(bg);
    BorderFrame* f = Read(AllParts() + "background \"t_background\"");
    // Named twice, the part still holds one reference.
    EXPECT_EQ(Refs(bg), before + 1);
    EXPECT_EQ(Refs(Handle(kResTexture, "t_cornerLT")), before + 1);
    // Read put the frame in m_frames; without this clear, TearDown would delete it a second time.
    m_frames.clear();
    delete f;
    for (const char* p : kParts) EXPECT_EQ(Refs(Handle(kResTexture, (std::string("t_") + p).c_str())), before) << p;
}

TEST_F(FrameTest, TheBaseFrameLoadsAnyBlockAndDrawsNothing) {
    Lexan lexer;
    const std::string text = "anything { at all } 12 \"x\"";
    ASSERT_TRUE(lexer.OpenMemory(uint32_t(text.size()), "f", text.c_str(), 0));
    WndFrame base;
    EXPECT_TRUE(base.Load(lexer));
    Mark();
    base.Draw({0, 0, 10, 10}, kScreen, 0xFFFFFFFFu);
    EXPECT_TRUE(Quads().empty());
    // Quads alone would not show a state change, so the command list is checked as well.
    EXPECT_TRUE(Commands().empty());
}

TEST_F(FrameTest, FrameBlocksOfOneFileEachReadTheirOwnKeys) {
    // Each block names its own class and sets keys the other leaves out. A reader that ran past a
    // closing brace, or carried values over, would show up as a corner size in "one" or a
    // background in "two".
    ASSERT_TRUE(DefineIn("FRAME",
                         "Frame \"one\" { class BorderFrame background \"t_background\" borderWidth 10 }\n"
                         "Frame \"two\" { class BorderFrame cornerSize 20 cornerLT \"t_cornerLT\" }\n"
                         "Frame \"plain\" { class WndFrame whatever 1 }\n",
                         "ui\\frames.txt"));
    auto frameOf = [&](const char* name) {
        return static_cast<WndFrame*>(manager->GetWndFrameByHandle(Handle(kResFrame, name)));
    };
    auto* one = ClassCast<BorderFrame>(frameOf("one"), BorderFrame::s_classInfo);
    auto* two = ClassCast<BorderFrame>(frameOf("two"), BorderFrame::s_classInfo);
    // ClassCast gives null for an object of another class, so both are checked before use.
    ASSERT_TRUE(one && two);
    EXPECT_FLOAT_EQ(one->BorderWidth(), 8.0f);
    EXPECT_FLOAT_EQ(one->CornerWidth(), 0.0f);
    EXPECT_EQ(one->GetTexture(kFrameCornerLT), -1);
    EXPECT_FLOAT_EQ(two->CornerWidth(), 16.0f);
    EXPECT_EQ(two->GetTexture(kFrameBackground), -1);
    EXPECT_EQ(two->GetTexture(kFrameCornerLT), Handle(kResTexture, "t_cornerLT"));
    // The frame has to exist first; otherwise the null cast below would prove nothing about its
    // class.
    ASSERT_NE(frameOf("plain"), nullptr);
    EXPECT_EQ(ClassCast<BorderFrame>(frameOf("plain"), BorderFrame::s_classInfo), nullptr);
}

}  // namespace
}  // namespace vk2::test
