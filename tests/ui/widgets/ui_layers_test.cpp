// Window layers: the common keys of an entry (reference sizes, aspect
// tables, colours, types), texture coordinates, layout by style, copies
// and the resources a layer finds again.
#include <algorithm>

#include "drawing_fixture.h"
#include "script/script_dict.h"
#include "script/lua_api.h"
#include "script/object_binding.h"
#include "ui/widgets/layers/ui_layers.h"

namespace vk2::test {
namespace {

class LayerTest : public DrawingTest {
protected:
    // The entry `UI_T` after running the text that defines it.
    ScriptDict Entry(const std::string& text) {
        // The global is overwritten by each call, so a dictionary should be loaded into its layer
        // before the next entry is made.
        EXPECT_TRUE(Run("UI_T = " + text)) << g_scriptServer.GetLastError();
        ScriptDict t;
        ScriptDict::GetGlobalTable(t, "UI_T");
        return t;
    }
    WndLayer* Make(int32_t type) {
        // The layer is made without an owner and recorded in m_layers, which makes the fixture
        // responsible for deleting it.
        WndLayer* l = CreateWndLayer(type, nullptr, nullptr, false);
        m_layers.push_back(l);
        return l;
    }
    void TearDown() override {
        // Layers may hold references to textures and frames, so they go before the base fixture is
        // taken down.
        for (WndLayer* l : m_layers) delete l;
        DrawingTest::TearDown();
    }
    std::vector<WndLayer*> m_layers;
};

void ExpectRect(const UiRect& r, float x, float y, float w, float h, const std::string& what) {
    EXPECT_NEAR(r.x, x, 1e-3) << what;
    EXPECT_NEAR(r.y, y, 1e-3) << what;
    EXPECT_NEAR(r.w, w, 1e-3) << what;
    EXPECT_NEAR(r.h, h, 1e-3) << what;
}

TEST_F(LayerTest, RectanglesComeInReferencePixelsOrAsTheyAre) {
    struct Case {
        int w, h;
        bool stretch;
        const char* entry;
        UiRect want;
    };
    // At 1280 x 720 a plain rect scales by 0.8 across and 0.8 * 4/3 = 1.0667 down, so y = 72
    // becomes 76.8. With stretch both factors are 0.8 and y becomes 57.6. A table for the screen's
    // own aspect, even an empty one, cancels the stretch, and a rect inside it replaces the common
    // one. rectAbs is taken unscaled, and a rect of the wrong type gives zeros without failing the
    // load.
    const Case cases[] = {
        {1280, 720, false, "{ rect = Quat(100, 72, 200, 144) }", {80, 76.8f, 160, 153.6f}},
        {1280, 720, true, "{ rect = Quat(100, 72, 200, 144) }", {80, 57.6f, 160, 115.2f}},
        {1280, 720, true, "{ rect = Quat(100, 72, 200, 144), asp_9x16 = { } }", {80, 76.8f, 160, 153.6f}},
        {1280, 720, false, "{ rect = Quat(1, 1, 1, 1), asp_9x16 = { rect = Quat(100, 72, 200, 144) } }",
         {80, 76.8f, 160, 153.6f}},
        {1280, 720, false, "{ rect = Quat(1, 1, 1, 1), asp_9x16 = { rectAbs = Quat(5, 6, 7, 8) } }", {5, 6, 7, 8}},
        {1024, 768, false, "{ rectAbs = Quat(3, 4, 5, 6) }", {3, 4, 5, 6}},
        {1024, 768, false, "{ rect = 'not a rect' }", {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        // The screen is set before loading, since the rectangle is converted during Load and not
        // when drawn.
        SetScreen(c.w, c.h);
        WndLayer* l = Make(kLayerPlain);
        EXPECT_TRUE(l->Load(Entry(c.entry), c.stretch)) << c.entry;
        ExpectRect(l->rect, c.want.x, c.want.y, c.want.w, c.want.h, c.entry);
    }
}

TEST_F(LayerTest, CommonValuesAndTheLayerType) {
    // The name has to be defined before the '^Red' entry below can find it.
    ASSERT_TRUE(DefineIn("COLOR", "Red = 0xFFFF0000", "ui\\colors.txt"));
    struct Case {
        const char* entry;
        bool ok;
        uint32_t colour;
        bool visible;
        uint32_t style;
        int32_t blend;
    };
    // Missing keys leave the defaults: white, visible, style 0 and blend mode 2. A string without
    // '^' is read as hex. The number 0 does not hide a layer, as only false does so in Lua. Style
    // names in one string are combined into 0x14. An entry for another layer type is refused, and
    // its colour is not taken.
    const Case cases[] = {
        {"{ color = '^Red' }", true, 0xFFFF0000u, true, 0, 2},
        {"{ color = 0xFF000000 }", true, 0xFF000000u, true, 0, 2},
        {"{ color = '80FF00FF', visible = false, layerStyle = 3, blendMode = 1 }", true, 0x80FF00FFu, false, 3, 1},
        {"{ visible = 0, layerStyle = 'WLS_FIX_LEFT WLS_FIX_RIGHT' }", true, 0xFFFFFFFFu, true, 0x14, 2},
        {"{ layerType = 1 }", true, 0xFFFFFFFFu, true, 0, 2},
        {"{ layerType = 8, color = 0 }", false, 0xFFFFFFFFu, true, 0, 2},
    };
    for (const Case& c : cases) {
        WndLayer* l = Make(kLayerTexture);
        EXPECT_EQ(l->Load(Entry(c.entry), false), c.ok) << c.entry;
        EXPECT_EQ(l->colour, c.colour) << c.entry;
        EXPECT_EQ(l->visible, c.visible) << c.entry;
        EXPECT_EQ(l->layerStyle, c.style) << c.entry;
        EXPECT_EQ(l->blendMode, c.blend) << c.entry;
    }
    EXPECT_STREQ(LayerTypeName(kLayerVertexStream), "VERTEX_STREAM");
    EXPECT_EQ(LayerTypeName(kLayerPacket), nullptr);
    EXPECT_EQ(LayerStyleByName("WLS_OWNERDRAW"), kLayerOwnerDraw);
}

TEST_F(LayerTest, TextureCoordinates) {
    ASSERT_NE(Texture("t64", 64, 64), -1);
    ASSERT_NE(Texture("w64", 64, 64, true, true), -1);
    // An area of no width: its u values stay as given.
    ASSERT_NE(Texture("thin", 64, 64, false, false, {0, 0, 0, 64}), -1);
    struct Case {
        const char* entry;
        bool ok;
        float u0, v0, u1, v1;
    };
    // tcs is in texels and is divided by the texture's size, 32 / 64 = 0.5 and 16 / 64 = 0.25,
    // while tcs0 is used as given. A list that is too short or holds a non-number fails without
    // changing any of the four values. 'w64' has no coordinates, so they follow from the
    // rectangle: 256 / 64 = 4 and 32 / 64 = 0.5. On a 4:3 screen the asp_3x4 table wins over the
    // common tcs.
    const Case cases[] = {
        {"{ texture = 't64', tcs = { 0, 0, 32, 16 } }", true, 0, 0, 0.5f, 0.25f},
        {"{ texture = 't64', tcs0 = { 0.1, 0.2, 0.3, 0.4 } }", true, 0.1f, 0.2f, 0.3f, 0.4f},
        {"{ texture = 't64', tcs = { 0, 0, 32 } }", false, 9, 9, 9, 9},  // kept
        {"{ texture = 't64', tcs = { 0, 0, 32, 'x' } }", false, 9, 9, 9, 9},
        {"{ texture = 'w64', rectAbs = Quat(0, 0, 256, 32) }", true, 0, 0, 4, 0.5f},
        {"{ texture = 'nothing', tcs = { 0, 0, 32, 16 } }", true, 0, 0, 32, 16},  // no texture: unconverted
        {"{ texture = 'thin', tcs = { 0, 0, 32, 16 } }", true, 0, 0, 32, 0.25f},
        {"{ texture = 't64', asp_3x4 = { tcs0 = { 0, 0, 1, 0.5 } }, tcs = { 1, 1, 1, 1 } }", true, 0, 0, 1, 0.5f},
    };
    for (const Case& c : cases) {
        auto* l = static_cast<TextureLayer*>(Make(kLayerTexture));
        // No successful case expects 9, so finding it afterwards shows the coordinates were left
        // alone.
        l->u0 = l->v0 = l->u1 = l->v1 = 9;
        EXPECT_EQ(l->Load(Entry(c.entry), false), c.ok) << c.entry;
        EXPECT_FLOAT_EQ(l->u0, c.u0) << c.entry;
        EXPECT_FLOAT_EQ(l->v0, c.v0) << c.entry;
        EXPECT_FLOAT_EQ(l->u1, c.u1) << c.entry;
        EXPECT_FLOAT_EQ(l->v1, c.v1) << c.entry;
    }
}

TEST_F(LayerTest, LayoutFollowsTheStyle) {
    struct Case {
        uint32_t style;
        UiRect rect;
        float W, H, oW, oH;
        UiRect want;
    };
    const uint32_t both = kLayerFixLeft | kLayerFixRight;
    // W and H are the new size, oW and oH the old. Fixed on both sides, a layer takes up the whole
    // change: 150 + (100 - 200) = 50, and 150 + (40 - 200) stops at 0 instead of going negative.
    // Fixed on the far side only, it moves: 20 + (300 - 200) = 120. Centring gives (200 - 50) / 2
    // = 75 and (100 - 20) / 2 = 40. Resizable fills the whole area and wins over centred.
    const Case cases[] = {
        {both, {20, 0, 150, 10}, 100, 10, 200, 10, {20, 0, 50, 10}},
        {both, {20, 0, 150, 10}, 40, 10, 200, 10, {20, 0, 0, 10}},
        {kLayerFixRight, {20, 0, 150, 10}, 300, 10, 200, 10, {120, 0, 150, 10}},
        {kLayerFixTop | kLayerFixBottom, {0, 10, 5, 20}, 5, 100, 5, 50, {0, 10, 5, 70}},
        {kLayerFixBottom, {0, 10, 5, 20}, 5, 100, 5, 50, {0, 60, 5, 20}},
        {kLayerResizable | kLayerCentered, {1, 2, 3, 4}, 200, 100, 10, 10, {0, 0, 200, 100}},
        {kLayerCentered, {1, 2, 50, 20}, 200, 100, 10, 10, {75, 40, 50, 20}},
        {0, {1, 2, 3, 4}, 200, 100, 10, 10, {1, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        WndLayer* l = Make(kLayerPlain);
        l->rect = c.rect;
        l->layerStyle = c.style;
        l->Layout(c.W, c.H, c.oW, c.oH);
        ExpectRect(l->rect, c.want.x, c.want.y, c.want.w, c.want.h, std::to_string(c.style));
    }
    // The script's style setter stores the style alone.
    WndLayer* l = Make(kLayerPlain);
    l->rect = {1, 2, 3, 4};
    lua_State* L = g_scriptServer.GetState();
    PushScriptObject(L, l);
    lua_setglobal(L, "layer");
    ASSERT_TRUE(Run("layer:SetLayerStyle(1) assert(layer:HasLayerStyle(1)) assert(layer:GetLayerStyle() == 1)"))
        << g_scriptServer.GetLastError();
    ExpectRect(l->rect, 1, 2, 3, 4, "script style");
    // Old and new size are equal here, yet the layer fills the area: this style depends on the
    // size itself and not on its change.
    l->Layout(50, 60, 50, 60);
    ExpectRect(l->rect, 0, 0, 50, 60, "after the style");
}

TEST_F(LayerTest, CopiesAndTheResourcesTheyHold) {
    const UiResourceHandle t = Texture("t", 8, 8);
    const UiResourceHandle m = Texture("m", 8, 8);
    ASSERT_TRUE(DefineIn("FRAME", "Frame \"f\" { class WndFrame }", "ui\\f.txt"));
    const UiResourceHandle f = Handle(kResFrame, "f");
    auto* mask = static_cast<MaskLayer*>(Make(kLayerMask));
    ASSERT_TRUE(mask->Load(Entry("{ texture = 't', maskTexture = 'm', maskRectAbs = Quat(1, 2, 3, 4), "
                                 "rectAbs = Quat(0, 0, 10, 10), color = 0xFF102030 }"),
                           false));
    auto* frame = static_cast<FrameLayer*>(Make(kLayerFrame));
    ASSERT_TRUE(frame->Load(Entry("{ frame = 'f' }"), false));
    EXPECT_EQ(frame->frame, f);
    // Counted after both originals are loaded, so that any rise from here on comes from copying.
    const int32_t tRefs = Refs(t), mRefs = Refs(m), fRefs = Refs(f);

    // Copying between different layer types is refused. These attempts must not take references
    // either, or the exact counts below would be off.
    EXPECT_FALSE(Make(kLayerTexture)->CopyFrom(frame));
    EXPECT_FALSE(Make(kLayerFrame)->CopyFrom(mask));
    auto* maskCopy = static_cast<MaskLayer*>(Make(kLayerMask));
    ASSERT_TRUE(maskCopy->CopyFrom(mask));
    auto* frameCopy = static_cast<FrameLayer*>(Make(kLayerFrame));
    ASSERT_TRUE(frameCopy->CopyFrom(frame));
    EXPECT_EQ(maskCopy->texture, t);
    EXPECT_EQ(maskCopy->maskTexture, m);
    EXPECT_FLOAT_EQ(maskCopy->maskRect.w, 3);
    EXPECT_EQ(maskCopy->colour, 0xFF102030u);
    // A copy holds its own reference to each resource, which lets it and the original be deleted
    // in either order.
    EXPECT_EQ(Refs(t), tRefs + 1);
    EXPECT_EQ(Refs(m), mRefs + 1);
    EXPECT_EQ(Refs(f), fRefs + 1);
    // Taken out of the list first, or TearDown would delete the copy again.
    m_layers.erase(std::find(m_layers.begin(), m_layers.end(), maskCopy));
    delete maskCopy;
    EXPECT_EQ(Refs(t), tRefs);
    EXPECT_EQ(Refs(m), mRefs);
}

TEST_F(LayerTest, ATextureNamedBeforeItExistsDrawsOnceFound) {
    auto* l = static_cast<TextureLayer*>(Make(kLayerTexture));
    // A missing texture does not fail a layer's load: the handle stays -1 and the name is kept for
    // a later search.
    ASSERT_TRUE(l->Load(Entry("{ texture = 'later', rectAbs = Quat(0, 0, 10, 10) }"), false));
    EXPECT_EQ(l->texture, -1);
    EXPECT_STREQ(l->textureName.CStr(), "later");
    l->Draw({0, 0, 10, 10}, {0, 0, 10, 10});
    EXPECT_TRUE(Quads().empty());
    const UiResourceHandle h = Texture("later", 8, 8);
    // The lookup goes by the kept name; creating the texture does not by itself change the layer's
    // handle.
    l->ReacquireResources();
    EXPECT_EQ(l->texture, h);
    l->blendMode = 1;
    l->colour = 0xFF00FF00u;
    l->Draw({0, 0, 10, 10}, {0, 0, 10, 10});
    ASSERT_EQ(Quads().size(), 1u);
    EXPECT_EQ(Quads()[0].colour, 0xFF00FF00u);
    // The texture is set between a push and a pop of the state, so the layer's settings do not
    // carry over to what is drawn next.
    EXPECT_EQ(Opcodes(), (std::vector<uint32_t>{rend::kOpPushState, rend::kOpSetTextureParam, rend::kOpDrawGeometry,
                                                rend::kOpPopState}));
    // Releasing drops the handle but not the name, which is what ReacquireResources needs to find
    // the texture again.
    l->ReleaseResources();
    EXPECT_EQ(l->texture, -1);
    EXPECT_STREQ(l->textureName.CStr(), "later");
}

}  // namespace
}  // namespace vk2::test
