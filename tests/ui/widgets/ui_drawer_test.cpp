// The UI drawer on the recording backend: clipping, the coordinates it
// writes, the commands it records (texture binds, flushes, blends, masks),
// rotation at another aspect, device objects, and the drawing state a
// script leaves behind at the end of the UI's frame.
#include <cmath>

#include "core/kernel/message_bus.h"
#include "drawing_fixture.h"
#include "render/queue/render_queue.h"
#include "render/texture/texture.h"
#include "ui/services/ui_widget_services.h"

namespace vk2::test {
namespace {

using DrawerTest = DrawingTest;

// Clipping intersects two rectangles. In the first case the left edge is max(0, 10) and the right
// edge min(10, 15), both 10, so the result keeps its place and its height of 5 with a width of 0.
// One unit further apart, everything becomes 0.
TEST_F(DrawerTest, ClippingCutsRectanglesAndCoordinates) {
    struct Case {
        UiRect a, b, want;
    };
    const Case cases[] = {
        {{0, 0, 10, 10}, {10, 0, 5, 5}, {10, 0, 0, 5}},  // touching edges overlap
        {{0, 0, 10, 10}, {11, 0, 5, 5}, {0, 0, 0, 0}},
        {{0, 0, 10, 10}, {2, 3, 4, 4}, {2, 3, 4, 4}},
        {{5, 5, 10, 10}, {0, 0, 10, 10}, {5, 5, 5, 5}},
    };
    for (const Case& c : cases) {
        const UiRect r = ClipUiRect(c.a, c.b);
        EXPECT_FLOAT_EQ(r.x, c.want.x);
        EXPECT_FLOAT_EQ(r.y, c.want.y);
        EXPECT_FLOAT_EQ(r.w, c.want.w);
        EXPECT_FLOAT_EQ(r.h, c.want.h);
    }
    float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
    // The clip rectangle comes first and the picture second. The picture spans 0 to 100 and the
    // clip starts at 50, so the left half is cut away and u begins at 0.5. The drawer's
    // DrawClippedRect() takes the two the other way round.
    const UiRect r = ClipRectWithTcs({50, 0, 100, 100}, {0, 0, 100, 100}, u0, v0, u1, v1);
    EXPECT_FLOAT_EQ(r.x, 50);
    EXPECT_FLOAT_EQ(r.w, 50);
    EXPECT_FLOAT_EQ(u0, 0.5f);
    EXPECT_FLOAT_EQ(u1, 1.0f);
    // Only u needs resetting: the first clip cut nothing vertically, so v still runs from 0 to 1.
    u0 = 0, u1 = 1;
    ClipRectWithTcs({0, 0, 10, 10}, {0, 0, 100, 100}, u0, v0, u1, v1);
    EXPECT_FLOAT_EQ(u1, 0.1f);
    EXPECT_FLOAT_EQ(v1, 0.1f);
}

TEST_F(DrawerTest, CoordinatesMapIntoTheResourcesArea) {
    // The right half of a 4 x 4 texture.
    const UiResourceHandle half = Texture("half", 4, 4, false, false, {2, 0, 2, 4});
    ASSERT_NE(half, -1);
    // Coordinates are stored as integers with 2048 for 1.0. The resource covers u 0.5 to 1 of its
    // texture, and the clip drops the left half of the picture, so u starts at 0.5 + 0.5 * 0.5 =
    // 0.75, which is 1536, and ends at 2048.
    drawer->DrawClippedRect({0, 0, 100, 100}, {50, 0, 100, 100}, half, 0xFFFFFFFFu, 0, 0, 1, 1);
    drawer->DrawClippedRect({0, 0, 100, 100}, {200, 0, 10, 10}, half, 0xFFFFFFFFu, 0, 0, 1, 1);  // outside
    const auto q = Quads();
    // The second call above lies wholly outside its clip rectangle and writes no quad at all, not
    // an empty one.
    ASSERT_EQ(q.size(), 1u);
    EXPECT_FLOAT_EQ(q[0].x, 50);
    EXPECT_FLOAT_EQ(q[0].x + q[0].w, 100);
    EXPECT_EQ(q[0].u0, 1536);
    EXPECT_EQ(q[0].u1, 2048);

    // Repeats follow the texture's addressing; rotation of the coordinates
    // extends them to the rectangle.
    const UiResourceHandle wrap = Texture("wrap", 64, 64, true, true);
    const UiResourceHandle clamp = Texture("clamp", 64, 64, false, false);
    Mark();
    // A wrapping texture repeats at its own size: 256 / 64 is 4 repeats, or 8192, and 32 / 64 is
    // half of one, or 1024. The clamped one below is stretched once over the same rectangle and
    // ends at 2048 both ways.
    drawer->DrawRepeatedRect({0, 0, 256, 32}, kScreen, wrap, 0xFFFFFFFFu);
    drawer->DrawRepeatedRect({0, 0, 256, 32}, kScreen, clamp, 0xFFFFFFFFu);
    // With angle 0 only the extension shows: 0 to 1 spans the 50 wide rectangle, and the 100 wide
    // one therefore reaches 2, stored as 4096.
    drawer->DrawRotatedUVRect({0, 0, 100, 100}, {0, 0, 50, 50}, clamp, 0xFFFFFFFFu, 0, 50, 50, 0, 0, 1, 1);
    const auto r = Quads();
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[0].u0, 0);
    EXPECT_EQ(r[0].u1, 8192);
    EXPECT_EQ(r[0].v1, 1024);
    EXPECT_EQ(r[1].u1, 2048);
    EXPECT_EQ(r[1].v1, 2048);
    EXPECT_EQ(r[2].u0, 0);
    EXPECT_EQ(r[2].u1, 4096);

    // A coordinate that is no number is written as 0; huge ones are clamped.
    EXPECT_EQ(Quad2DCoord(NAN), 0);
    // These are the limits of a signed 16-bit integer. At 2048 per unit they allow a little less
    // than 16 repeats to either side. Converting a float beyond the target's range is undefined in
    // C++, so the value has to be limited first.
    EXPECT_EQ(Quad2DCoord(1e30f), 32767);
    EXPECT_EQ(Quad2DCoord(-INFINITY), -32768);
}

TEST_F(DrawerTest, TextureBindsAndFlushes) {
    const UiResourceHandle a = Texture("a", 8, 8);
    ASSERT_NE(a, -1);
    // A second resource over the same file and addressing shares its image.
    const UiResourceHandle b = S().DefineTexture("b", "ui\\t_a.dds", {}, false, false, false, kResTexture, -1, nullptr);
    const UiResourceHandle wrapped = S().DefineTexture("aw", "ui\\t_a.dds", {}, true, true, false, kResTexture, -1, nullptr);
    ASSERT_NE(b, -1);
    ASSERT_NE(wrapped, -1);
    drawer->DrawClippedRect({0, 0, 10, 10}, kScreen, a, 0xFFFFFFFFu, 0, 0, 1, 1);
    drawer->DrawClippedRect({0, 0, 10, 10}, kScreen, b, 0xFFFFFFFFu, 0, 0, 1, 1);
    // Two draws with one image give one bind and no draw command yet: quads collect in the buffer
    // until something forces a flush.
    EXPECT_EQ(Commands(rend::kOpSetTextureParam).size(), 1u);
    EXPECT_TRUE(Commands(rend::kOpDrawGeometry).empty());
    EXPECT_EQ(Commands(rend::kOpSetTextureParam)[0].b, UiQuadDrawer::kTextureParam);
    // The same image with other addressing binds anew, after a flush.
    drawer->DrawClippedRect({0, 0, 10, 10}, kScreen, wrapped, 0xFFFFFFFFu, 0, 0, 1, 1);
    // The waiting quads have to be drawn before the new bind, or they would come out with the
    // wrong texture.
    EXPECT_EQ(Opcodes(), (std::vector<uint32_t>{rend::kOpSetTextureParam, rend::kOpDrawGeometry,
                                                rend::kOpSetTextureParam}));
    EXPECT_EQ(Commands(rend::kOpSetTextureParam)[1].c,
              rend::CommandWord(static_cast<UiTextureValue*>(S().GetResource(wrapped)->GetValuePtr())->texture));

    // 8 vertices submitted, 20 written: the draw starts at index 12.
    drawer->Flush();
    Quad2DBuffer& buffer = GetQuad2DBuffer();
    const uint32_t base = buffer.count;
    Quad2DVertex none[4] = {};
    for (int i = 0; i < 5; ++i) DebugText::AppendQuad(none);
    // Marks the first two of the five new quads as already submitted; Flush() must draw only the
    // three after them.
    buffer.submitted = base + 8;
    Mark();
    drawer->Flush();
    const auto draws = Commands(rend::kOpDrawGeometry);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].b, rend::CommandWord(&instance));
    // A quad has 4 vertices and 6 indices, so vertex counts turn into index counts by 3/2: 8
    // vertices are skipped as 12 indices, and the remaining 12 are drawn as 18.
    EXPECT_EQ(draws[0].c, (base + 8) * 3 / 2);
    EXPECT_EQ(draws[0].d, 18u);
}

TEST_F(DrawerTest, BlendsAndMasksRecordTheirCommands) {
    drawer->PushBlend(1);
    drawer->PopBlend();
    EXPECT_EQ(Opcodes(), (std::vector<uint32_t>{rend::kOpPushState, rend::kOpPopState}));
    EXPECT_EQ(Commands(rend::kOpPushState)[0].b, 1u);

    const UiResourceHandle mask = Texture("mask", 16, 16);
    // Leaves a quad waiting, so that the flush made by BeginMasks() can be seen among its
    // commands.
    drawer->DrawClippedRect({0, 0, 10, 10}, kScreen, mask, 0xFFFFFFFFu, 0, 0, 1, 1);
    Mark();
    const UiResourceHandle two[2] = {mask, 12345};
    const UiRect rects[2] = {{256, 192, 512, 384}, {0, 0, 1, 1}};
    // The second handle is no texture, and one bad mask refuses the whole call. The waiting quad
    // is flushed all the same, but neither the mask count nor the rectangles are recorded, and no
    // mask is active afterwards.
    EXPECT_FALSE(drawer->BeginMasks(2, two, rects));
    EXPECT_EQ(Opcodes(), (std::vector<uint32_t>{rend::kOpSetTextureArrayParam, rend::kOpDrawGeometry}));
    EXPECT_EQ(Commands()[0].d, 0u);
    EXPECT_FALSE(drawer->MaskActive());

    Mark();
    // With a count of 1 the bad second handle is not looked at. No draw command appears this time,
    // since the failed call has already flushed the quad.
    ASSERT_TRUE(drawer->BeginMasks(1, two, rects));
    EXPECT_EQ(Opcodes(), (std::vector<uint32_t>{rend::kOpSetTextureArrayParam, rend::kOpSetPin,
                                                rend::kOpSetFloat4ArrayParam}));
    const auto pin = Commands(rend::kOpSetPin)[0];
    EXPECT_EQ(pin.b, UiQuadDrawer::kMaskCountPin);
    EXPECT_EQ(pin.c, 1u);
    const auto transform = Commands(rend::kOpSetFloat4ArrayParam)[0];
    EXPECT_EQ(transform.b, UiQuadDrawer::kMaskRectsParam);
    // Size comes before position, both as fractions of the 1024 by 768 screen: 512/1024 and
    // 384/768 give 0.5, then 256/1024 and 192/768 give 0.25.
    const float* t = rend::RecordingFloat4(uint32_t(transform.c))->v;
    EXPECT_FLOAT_EQ(t[0], 0.5f);
    EXPECT_FLOAT_EQ(t[1], 0.5f);
    EXPECT_FLOAT_EQ(t[2], 0.25f);
    EXPECT_FLOAT_EQ(t[3], 0.25f);
    Mark();
    drawer->EndMask();
    EXPECT_EQ(Opcodes(), (std::vector<uint32_t>{rend::kOpSetPin}));
    // Ending a mask only sets the count back to 0; the textures and rectangles stay as they were.
    EXPECT_EQ(Commands()[0].c, 0u);
}

TEST_F(DrawerTest, OnlyOpaquePicturesAtFullAlphaTellTheSceneWhatTheyCover) {
    const UiResourceHandle solid = Texture("solid", 8, 8);
    const UiResourceHandle glass = Texture("glass", 8, 8, false, false, {}, 0x80FFFFFFu);
    ASSERT_NE(solid, -1);
    ASSERT_NE(glass, -1);
    // Covered areas are reported only while drawing is switched on, as the last case of the table
    // shows.
    drawer->SetDrawing(true);
    // Cut to its clip rectangle: the part drawn, in fractions of the screen.
    rend::EmptyRenderQueue();
    // The picture spans 256 to 768 across and the clip ends at 640, so the right edge is 640/1024
    // = 0.625. Vertically nothing is cut: 192/768 to 576/768.
    drawer->DrawClippedRect({256, 192, 512, 384}, {0, 0, 640, 768}, solid, 0xFFFFFFFFu, 0, 0, 1, 1);
    ASSERT_EQ(rend::OpaqueScreenRectCount(), 1u);
    const rend::OpaqueScreenRect r = rend::OpaqueScreenRectAt(0);
    EXPECT_FLOAT_EQ(r.left, 0.25f);
    EXPECT_FLOAT_EQ(r.top, 0.25f);
    EXPECT_FLOAT_EQ(r.right, 0.625f);
    EXPECT_FLOAT_EQ(r.bottom, 0.75f);

    const UiRect rect{0, 0, 100, 100};
    // Each case spoils one condition and has to report nothing. "before" brings the drawer into
    // the state and "after" undoes it, so that one case does not affect the next. The lambdas
    // capture nothing, which is what lets them turn into plain function pointers.
    struct Case {
        const char* what;
        UiResourceHandle texture;
        uint32_t colour;
        void (*before)(UiQuadDrawer* d, UiResourceHandle mask);
        void (*after)(UiQuadDrawer* d);
    };
    const auto nothing = [](UiQuadDrawer*, UiResourceHandle) {};
    const auto none = [](UiQuadDrawer*) {};
    const Case cases[] = {
        {"a picture with translucent texels", glass, 0xFFFFFFFFu, nothing, none},
        {"a colour below full alpha", solid, 0xFEFFFFFFu, nothing, none},
        {"a blend of a script", solid, 0xFFFFFFFFu, [](UiQuadDrawer* d, UiResourceHandle) { d->PushBlend(1); },
         [](UiQuadDrawer* d) { d->PopBlend(); }},
        {"a mask",
         solid, 0xFFFFFFFFu,
         [](UiQuadDrawer* d, UiResourceHandle mask) {
             // The mask covers the full screen, so it is the presence of a mask that counts and
             // not what it leaves visible.
             const UiRect rects[1] = {{0, 0, 1024, 768}};
             d->BeginMasks(1, &mask, rects);
         },
         [](UiQuadDrawer* d) { d->EndMask(); }},
        {"outside the UI's frame", solid, 0xFFFFFFFFu, [](UiQuadDrawer* d, UiResourceHandle) { d->SetDrawing(false); },
         [](UiQuadDrawer* d) { d->SetDrawing(true); }},
    };
    for (const Case& c : cases) {
        rend::EmptyRenderQueue();
        c.before(drawer, solid);
        drawer->DrawClippedRect(rect, kScreen, c.texture, c.colour, 0, 0, 1, 1);
        c.after(drawer);
        EXPECT_EQ(rend::OpaqueScreenRectCount(), 0u) << c.what;
    }
    // Switches drawing off again and empties the queue, so that no state is left for later tests.
    drawer->SetDrawing(false);
    rend::EmptyRenderQueue();
}

TEST_F(DrawerTest, RotatedQuadsTurnRigidlyOnTheScreen) {
    SetScreen(1280, 720);
    const UiResourceHandle t = Texture("r", 8, 8);
    // On 1280 by 720 one unit is 1.25 pixels wide and 0.9375 high, so 100 by 50 units are 125 by
    // 46.875 pixels. The quarter turn swaps the pixels, not the units: the width becomes 46.875 /
    // 1.25 = 37.5 units and the height 125 / 0.9375 = 133.33, centred on 512, 384. Turning in
    // units would distort the picture.
    drawer->DrawRotatedRect(100, 50, t, 0xFFFFFFFFu, float(M_PI / 2), 512, 384);
    drawer->DrawRotatedRect(100, 50, t, 0xFFFFFFFFu, 0.0f, 512, 384);
    const Quad2DVertex* v = GetQuad2DBuffer().vertices + m_quadStart;
    float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
    for (int i = 0; i < 4; ++i) {
        minX = std::min(minX, v[i].x), maxX = std::max(maxX, v[i].x);
        minY = std::min(minY, v[i].y), maxY = std::max(maxY, v[i].y);
    }
    EXPECT_NEAR(minX, 493.25f, 0.01f);
    EXPECT_NEAR(maxX, 530.75f, 0.01f);
    EXPECT_NEAR(minY, 317.33f, 0.01f);
    EXPECT_NEAR(maxY, 450.67f, 0.01f);
    // Unturned, it is centred on the point.
    EXPECT_NEAR(v[4].x, 462.0f, 1e-3);
    EXPECT_NEAR(v[6].y, 409.0f, 1e-3);
}

TEST_F(DrawerTest, DeviceObjectsAndTheEndOfARenderToTexturePass) {
    drawer->DrawClippedRect({0, 0, 10, 10}, kScreen, Texture("x", 8, 8), 0xFFFFFFFFu, 0, 0, 1, 1);
    Mark();
    // The quads still waiting belong to the texture being rendered, so they have to be drawn
    // before the pass ends.
    drawer->RenderToTexFinish();
    EXPECT_EQ(Opcodes(), (std::vector<uint32_t>{rend::kOpDrawGeometry, rend::kOpRenderToTexEnd}));

    // Message 125 goes out while the instance is still held.
    struct Watch : BusListener {
        UiQuadDrawer* drawer = nullptr;
        int withMaterial = 0, calls = 0;
        void OnMessage(const BusMessage& m) override {
            if (m.id != 125) return;
            ++calls;
            // Counts the messages during which the material was still there. Compared with the
            // number of calls below, this shows that listeners are told before the release and not
            // after it.
            withMaterial += drawer->Material() != nullptr;
        }
    } watch;
    watch.drawer = drawer;
    const int slot = GetMessageBus()->AddListener(&watch);
    GetMessageBus()->Subscribe(slot, 125);
    drawer->ReleaseDeviceObjects();
    // The listener lives on the stack, so it has to leave the bus before the test returns.
    GetMessageBus()->RemoveListener(slot);
    EXPECT_EQ(watch.calls, 1);
    EXPECT_EQ(watch.withMaterial, 1);
    EXPECT_EQ(drawer->Material(), nullptr);
    EXPECT_EQ(drawer->BoundHandle(), -1);
}

TEST_F(DrawerTest, StreamsAndGeneralQuadsNeedATexture) {
    const UiResourceHandle t = Texture("s", 8, 8);
    const float p[4][2] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    const float uv[4][2] = {{0, 0}, {2, 0}, {2, 2}, {0, 2}};
    drawer->DrawGeneralQuad(p, uv, -1, 0xFFFFFFFFu);
    // A handle that exists but belongs to a colour is turned away just like -1.
    drawer->DrawGeneralQuad(p, uv, Handle(kResColor, "none"), 0xFFFFFFFFu);
    EXPECT_TRUE(Quads().empty());
    drawer->DrawGeneralQuad(p, uv, t, 0xFFFFFFFFu);
    ASSERT_EQ(Quads().size(), 1u);
    EXPECT_EQ(Quads()[0].u1, 4096);  // as given, not within the area

    struct Stream : VertexStream {
        int32_t GetNumVertices() const override { return int32_t(vertices.size()); }
        void GetVertexXY(int32_t i, float& x, float& y) const override { x = vertices[size_t(i)].x, y = vertices[size_t(i)].y; }
    } stream;
    // Ten vertices make two quads and leave two over. The incomplete rest is dropped, so the
    // buffer grows by 8.
    stream.vertices.resize(10, Quad2DVertex{1, 2, 3, 4, 0xFF00FF00u});
    Mark();
    drawer->DrawVertexStream(stream);  // no texture: nothing
    EXPECT_TRUE(Quads().empty());
    stream.texture = t;
    drawer->DrawVertexStream(stream);
    EXPECT_EQ(GetQuad2DBuffer().count - m_quadStart, 8u);  // whole quads only
    // Stream vertices keep their own colour; the draw call takes none.
    EXPECT_EQ(Quads()[1].colour, 0xFF00FF00u);
}

TEST_F(DrawerTest, TheUiFrameClosesWhatAScriptLeftOpen) {
    LogCapture log;
    // A pop with nothing pushed returns false and warns instead of recording a stray command.
    EXPECT_FALSE(drawer->PopBlend());
    EXPECT_EQ(log.Count(LogLevel::WARNING, "UiDrawer::PopBlend(): no blend mode was pushed"), 1);
    const UiResourceHandle m = Texture("m", 8, 8);
    const UiRect r{0, 0, 10, 10};
    drawer->PushBlend(1);
    drawer->PushBlend(4);
    ASSERT_TRUE(drawer->BeginMasks(1, &m, &r));
    // Set after the two pushes and the mask, so only what Render() records is counted.
    Mark();
    manager->Render(0.0f);
    EXPECT_EQ(drawer->BlendDepth(), 0);
    EXPECT_FALSE(drawer->MaskActive());
    size_t pops = 0;
    // Counts the pops whose first field matches that of the manager's own push.
    for (const auto& c : Commands(rend::kOpPopState)) pops += c.a == Commands(rend::kOpPushState)[0].a;
    EXPECT_EQ(Commands(rend::kOpPopState).size(), 3u);  // two of the script's and the manager's own
    EXPECT_GE(pops, 1u);
    EXPECT_EQ(log.Count(LogLevel::WARNING, "UiDrawer: 2 blend mode(s) left pushed at the end of the UI frame are popped"), 1);
    EXPECT_EQ(log.Count(LogLevel::WARNING, "UiDrawer: a mask left open at the end of the UI frame is ended"), 1);
    Mark();
    manager->Render(0.0f);
    // The first frame closed everything, so the second one pops only the manager's own blend.
    EXPECT_EQ(Commands(rend::kOpPopState).size(), 1u);
}

}  // namespace
}  // namespace vk2::test
