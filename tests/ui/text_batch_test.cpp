// The glyph batch on the recording backend: the commands it records, the
// quads it writes (clipping cuts, snapping), projection, masks, and texts
// that do not fit their layout or the frame.
#include <string>
#include <vector>

#include "font_fixture.h"
#include "render/commands/render_commands.h"
#include "render/material/material_instance.h"

namespace vk2::test {
namespace {

// Draws short strings with a grid font and compares two outputs with figures worked out by hand:
// the recorded render commands and the vertices in the shared quad buffer. Both outputs are global
// and keep growing, so SetUp stores their lengths in m_start and m_quadStart, and Commands and
// Vertex look only past those marks. A test that wants to inspect a later draw on its own moves
// the marks first. The batch borrows m_instance, a member of the fixture, so TearDown clears that
// pointer before the base class tears down.
class TextBatchTest : public FontFixture {
protected:
    void SetUp() override {
        FontFixture::SetUp();
        ASSERT_TRUE(Manager().LoadFontsFromFile((FixtureFonts() + "/layout/grid.fnt").c_str(), true));
        handle = Manager().ObtainFontHandleByFontDesc(Desc("Grid", 0, kFontHomemade), 12, false);
        ASSERT_GE(handle, 0);
        Manager().Batch().material = &m_instance;
        Manager().Batch().UpdateProjection();
        Manager().SetPixelAlign(false, false);
        // The marks come last, so that nothing recorded by the setup itself is counted as a test's
        // output.
        m_start = rend::RecordingCommandCount();
        m_quadStart = GetQuad2DBuffer().count;
    }
    void TearDown() override {
        Manager().Batch().material = nullptr;
        FontFixture::TearDown();
    }
    std::vector<rend::RenderCommand> Commands(uint32_t opcode) const {
        std::vector<rend::RenderCommand> out;
        for (uint32_t i = m_start; i < rend::RecordingCommandCount(); ++i)
            if (rend::RecordingCommands()[i].opcode == opcode) out.push_back(rend::RecordingCommands()[i]);
        return out;
    }
    // Each quad owns four consecutive vertices. Corner 0 is the top left, corner 1 lies on the
    // right edge and corner 2 is the bottom right.
    const Quad2DVertex& Vertex(uint32_t quad, int corner) const {
        return GetQuad2DBuffer().vertices[m_quadStart + quad * 4 + uint32_t(corner)];
    }
    int Draw(const char16_t* text, TextRect rect, const TextRect* clip = nullptr, uint32_t flags = 0) {
        return Manager().DrawText(text, handle, rect, 0xFF00FF00u, flags, clip, 0, 0, 0);
    }

    rend::MaterialInstance m_instance;
    int handle = -1;
    uint32_t m_start = 0, m_quadStart = 0;
};

TEST_F(TextBatchTest, RunsOfOnePageBindItOnce) {
    // Two quads of somebody else come first: the batch draws its own range.
    Quad2DVertex other[4] = {};
    DebugText::AppendQuad(other);
    DebugText::AppendQuad(other);
    DebugText::FlushVertices(&m_instance);
    // Moves both marks past the foreign quads, so Vertex(0, 0) is again the batch's first vertex.
    m_start = rend::RecordingCommandCount();
    m_quadStart = GetQuad2DBuffer().count;

    EXPECT_EQ(Draw(u"ab c", {0, 0, 500, 100}), handle);
    EXPECT_EQ(Draw(u"de", {0, 20, 500, 100}), handle);
    // The second draw uses the page and the pin value already set, so neither is recorded again.
    const auto binds = Commands(rend::kOpSetTextureParam);
    ASSERT_EQ(binds.size(), 1u);
    EXPECT_EQ(binds[0].b, TextBatch::kPageParam);
    EXPECT_EQ(binds[0].c, rend::CommandWord(Manager().GetFontByHandle(handle)->internalFont->pages[0]));
    const auto pins = Commands(rend::kOpSetPin);
    ASSERT_EQ(pins.size(), 1u);
    EXPECT_EQ(pins[0].b, TextBatch::kHomemadePin);
    EXPECT_EQ(pins[0].c, 1u);
    const auto draws = Commands(rend::kOpDrawGeometry);
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0].b, rend::CommandWord(&m_instance));
    // Four vertices take six indices, hence the factor 3 / 2: the first draw starts at index 12
    // and covers 18 indices.
    EXPECT_EQ(draws[0].c, 8u * 3 / 2);   // after the other writer's 8 vertices
    EXPECT_EQ(draws[0].d, 12u * 3 / 2);  // three glyphs, the space draws nothing
    // 20 is the foreign 8 vertices plus the 12 of "ab c".
    EXPECT_EQ(draws[1].c, 20u * 3 / 2);
    EXPECT_EQ(draws[1].d, 8u * 3 / 2);
    EXPECT_EQ(Commands(rend::kOpPushState).size(), 2u);
    EXPECT_EQ(Commands(rend::kOpPopState).size(), 2u);
    // "c" after the space: pen 10 + 10 + space 5.
    EXPECT_FLOAT_EQ(Vertex(2, 0).x, 25.0f);
    EXPECT_EQ(Vertex(0, 0).colour, 0xFF00FF00u);
    EXPECT_EQ(Vertex(0, 1).u, Quad2DCoord(0.125f));
    EXPECT_EQ(Vertex(0, 2).v, Quad2DCoord(0.5f));
}

TEST_F(TextBatchTest, ClippedGlyphsAreCutWithTheirTextureRectangle) {
    const TextRect clip{15, 4, 500, 100};  // the left half of "b" and the top 4 units of the line
    Draw(u"ab", {0, 0, 500, 100}, &clip);
    // "a" covers 0 to 10 and ends before the clip's left edge at 15, so quad 0 is "b".
    ASSERT_EQ(GetQuad2DBuffer().count - m_quadStart, 4u);  // "a" is hidden
    const Quad2DVertex& tl = Vertex(0, 0);
    EXPECT_FLOAT_EQ(tl.x, 15.0f);
    // The cell spans u 0 to 0.125. Five of its ten units are cut, which leaves u starting at
    // 0.0625.
    EXPECT_EQ(tl.u, Quad2DCoord(0.125f * 5.0f / 10.0f));
    EXPECT_FLOAT_EQ(tl.y, 4.0f);
    EXPECT_EQ(tl.v, Quad2DCoord(0.5f * 4.0f / 16.0f));
    EXPECT_FLOAT_EQ(Vertex(0, 2).x, 20.0f);
    EXPECT_EQ(Vertex(0, 2).u, Quad2DCoord(0.125f));
    EXPECT_FLOAT_EQ(Vertex(0, 2).y, 16.0f);

    // A right cut through "a": the cell ends at the clip edge.
    m_quadStart = GetQuad2DBuffer().count;
    const TextRect right{0, 0, 6, 100};
    Draw(u"ab", {0, 0, 500, 100}, &right);
    // "b" starts at 10, beyond the clip edge at 6, and writes no quad.
    ASSERT_EQ(GetQuad2DBuffer().count - m_quadStart, 4u);
    EXPECT_FLOAT_EQ(Vertex(0, 1).x, 6.0f);
    EXPECT_EQ(Vertex(0, 1).u, Quad2DCoord(0.125f * 6.0f / 10.0f));
}

TEST_F(TextBatchTest, SnappingAndProjection) {
    cvars::r_width.SetInt(1280);
    cvars::r_height.SetInt(960);
    // The new size is 1.25 times the virtual 1024 x 768; the reset comes after both cvars are set,
    // and the snapping below relies on the new scale.
    Manager().OnDeviceReset();
    Manager().SetPixelAlign(true, true);
    Draw(u"a", {100.3f, 50, 500, 100}, nullptr, TF_NOCLIP);
    EXPECT_NEAR(Vertex(0, 0).x, 100.4f, 1e-4f);  // (floor(125.375) + 0.5) x 0.8
    EXPECT_NEAR(Vertex(0, 0).y, 50.0f, 1e-4f);   // (floor(62.5) + 0.5) x 0.8
    // Outside pixel mode the projection still spans the virtual width, whatever the device's width
    // is.
    EXPECT_FLOAT_EQ(Manager().Batch().screenScale[0], 2.0f / 1024.0f);
    Manager().EnablePixelMode();
    const float* s = Manager().Batch().screenScale;
    EXPECT_FLOAT_EQ(s[0], 2.0f / 1280.0f);
    EXPECT_FLOAT_EQ(s[1], -2.0f / 960.0f);
    // Checks the two values only as a pair: they must cancel out.
    EXPECT_EQ(s[2] + s[3], 0.0f);
    m_quadStart = GetQuad2DBuffer().count;
    Draw(u"a", {100.3f, 50, 500, 100}, nullptr, TF_NOCLIP);
    EXPECT_FLOAT_EQ(Vertex(0, 0).x, 100.5f);  // pixels: no rescaling
    Manager().DisablePixelMode();
    // 768 virtual units over 960 pixels, back in force once pixel mode ends.
    EXPECT_FLOAT_EQ(Manager().Batch().pixelToVirtualY, 0.8f);
}

TEST_F(TextBatchTest, Masks) {
    FontInternal* f = Manager().GetFontByHandle(handle)->internalFont;
    rend::Texture* t = f->pages[0];
    Manager().Batch().SetMask(nullptr, {0, 0, 1, 1});
    // Setting a null mask records no command at all.
    EXPECT_EQ(rend::RecordingCommandCount(), m_start);
    EXPECT_FALSE(Manager().Batch().maskActive);

    Manager().BeginMask2(t, t, {512, 384, 256, 192}, {0, 0, 1024, 768});
    EXPECT_TRUE(Manager().Batch().maskActive);
    const auto elements = Commands(rend::kOpSetTextureArrayParam);
    ASSERT_EQ(elements.size(), 2u);
    EXPECT_EQ(elements[1].d, 1u);
    const auto pins = Commands(rend::kOpSetPin);
    ASSERT_EQ(pins.size(), 1u);
    EXPECT_EQ(pins[0].b, TextBatch::kMaskCountPin);
    EXPECT_EQ(pins[0].c, 2u);
    const auto rects = Commands(rend::kOpSetFloat4ArrayParam);
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_EQ(rects[0].d, 2u);
    // The command holds an index into the recorded float4 storage, not the values themselves.
    const float* v = rend::RecordingFloat4(uint32_t(rects[0].c))->v;
    // Each mask gives its size and then its origin as fractions of the screen: 256 / 1024 = 0.25
    // and 512 / 1024 = 0.5. The full-screen mask becomes 1, 1, 0, 0.
    const float expected[8] = {0.25f, 0.25f, 0.5f, 0.5f, 1, 1, 0, 0};
    for (int i = 0; i < 8; ++i) EXPECT_FLOAT_EQ(v[i], expected[i]) << i;
    Manager().EndMask();
    EXPECT_FALSE(Manager().Batch().maskActive);
    EXPECT_EQ(Commands(rend::kOpSetPin).back().c, 0u);
}

TEST_F(TextBatchTest, TextsThatDoNotFit) {
    // A layout made for another text draws nothing.
    TextLayout* layout = nullptr;
    // The null pointer is filled with a new layout, which the test owns and deletes below.
    ASSERT_EQ(Manager().PrepareTextLayout(layout, u"abcdef", handle, {0, 0, 500, 100}, ~0u, 0, nullptr, 0, 0, 0),
              handle);
    // The mismatch is no error to the caller: the handle still comes back.
    EXPECT_EQ(Manager().DrawTextLayout(u"ab", handle, layout), handle);
    EXPECT_EQ(rend::RecordingCommandCount(), m_start);
    EXPECT_EQ(Manager().DrawTextLayout(u"abcdef", handle, layout), handle);
    EXPECT_EQ(GetQuad2DBuffer().count - m_quadStart, 24u);
    EXPECT_EQ(Manager().DrawTextLayout(u"abcdef", -1, layout), -1);
    delete layout;

    // Past the frame's 8192 quads glyphs are dropped, never written past the buffer.
    const std::u16string many(9000, u'a');
    // The huge rectangle and TF_NOCLIP keep clipping out of play, so only the buffer's capacity
    // limits the quads.
    Draw(many.c_str(), {0, 0, 100000, 100}, nullptr, TF_NOCLIP);
    EXPECT_EQ(GetQuad2DBuffer().count, Quad2DBuffer::kMaxVertices);
    DebugText::UploadVertices();
}

}  // namespace
}  // namespace vk2::test
