// The UI's drawing on the GL device (off-screen, software GL, 1024 x 768),
// drawn by UiManager::Render from windows whose layers come from definition
// files and DDS textures the test writes: texture, frame, text and mask
// layers, the blend modes of a layer over the pattern that sets none, the
// sprite cursor, and the debug text drawn with the same pattern.
#include <gtest/gtest.h>

#include "ui/widgets/ui_gl_pixel_fixture.h"

namespace vk2::test {
namespace {

namespace fs = std::filesystem;

// Adds nothing to the fixture. The type of its own only gives these tests a suite name.
class DrawingPixelTest : public UiGlPixelTest {};

// Takes the base pointer that a layer's GetEffectsPool returns. The static_cast is not checked at
// run time, so the object must really be a UiEffectsPool. A null pool sets nothing, because the
// loop condition tests the pointer before Count is called.
void SetPoolAlpha(vk2Unk* pool, uint32_t alpha) {
    auto* p = static_cast<UiEffectsPool*>(pool);
    for (int32_t i = 0; p && i < p->Count(); ++i) p->At(i)->SetAlpha(alpha);
}

// A macro rather than a function, so a failure is reported at the line of the test that used it.
// The coordinates print in decimal because std::hex comes after them in the stream. The arguments
// are pasted in more than once and must have no side effects.
#define EXPECT_PIXEL(x, y, colour) \
    EXPECT_TRUE(Near(Pixel(x, y), colour)) << "(" << (x) << ", " << (y) << ") is " << std::hex << Pixel(x, y)

TEST_F(DrawingPixelTest, TextureFrameTextAndOverlayLayers) {
    const float* screen = static_cast<const float*>(drawer->Material()->GetParam(UiQuadDrawer::kScreenParam)->data);
    ASSERT_NE(screen, nullptr);
    // The scale from pixels to the -1 .. 1 range of clip space: 2 / 1024 = 0.001953125 across, and
    // 2 / 768 = 0.0026041667 down, negative because y grows downwards in the UI and upwards in GL.
    EXPECT_FLOAT_EQ(screen[0], 0.001953125f);
    EXPECT_NEAR(screen[1], -0.0026041667f, 1e-9);
    EXPECT_EQ(screen[2], 0.0f);

    // The window starts at (100, 100), so a layer's point (x, y) lands on screen at (x + 100, y +
    // 100). The probes below are screen points.
    Wnd* w = NewWindow("panel", {100, 100, 200, 100});
    ASSERT_NE(w, nullptr);
    AddLayer<TextureLayer>(w, kLayerTexture, 0, "{ texture = 'halves', rectAbs = Quat(0, 0, 200, 100) }");
    AddLayer<FrameLayer>(w, kLayerFrame, 1, "{ frame = 'greenFrame', rectAbs = Quat(0, 0, 200, 100) }");
    auto* text = AddLayer<TextLayer>(w, kLayerText, 2,
                                     "{ rectAbs = Quat(20, 60, 160, 30), color = 0xFFFFFFFF, formatFlags = 0x11, "
                                     "font = { patternName = 'Default', height = 24 } }");
    ASSERT_NE(text, nullptr);
    ASSERT_GE(text->font.handle, 0);
    // Covers the right half of the text on screen: the text spans x 120 .. 280 and this quad 200
    // .. 280, both over y 160 .. 190. Its index 3 puts it above the text's 2.
    AddLayer<TextureLayer>(w, kLayerTexture, 3, "{ texture = 'blue', rectAbs = Quat(100, 60, 80, 30) }");
    // The row of wide letters has to be long enough to run under the blue quad. With a short text
    // the count of no ink on the right would prove nothing.
    w->SetText(u"WWWWWWWWWWWWWWWWWWWW", 2, 0);
    Frame();
    // Thirty pixels into the window, past the frame's border and in the left half of the texture.
    // The next probe, at 270, lies in the right half.
    EXPECT_PIXEL(130, 150, 0xFF0000u);
    EXPECT_PIXEL(270, 150, 0x0000FFu);
    // Four pixels in from the left edge. The probes at 296 and at y 103 are as close to the right
    // and top edges, so the border is checked on three sides over the texture.
    EXPECT_PIXEL(104, 150, 0x00FF00u);
    EXPECT_PIXEL(296, 150, 0x00FF00u);
    EXPECT_PIXEL(200, 103, 0x00FF00u);
    int inkLeft = 0, inkRight = 0;
    for (uint32_t y = 160; y < 190; ++y)
        for (uint32_t x = 120; x < 280; ++x) {
            const uint32_t p = Pixel(x, y);
            // All three channels must be high, so the red, green and blue of the other layers do
            // not count as ink, and neither do the darker edge pixels of the glyphs.
            const bool white = ((p >> 16) & 0xFF) > 0xC0 && ((p >> 8) & 0xFF) > 0xC0 && (p & 0xFF) > 0xC0;
            (x < 200 ? inkLeft : inkRight) += white;
        }
    EXPECT_GT(inkLeft, 50);
    EXPECT_EQ(inkRight, 0);
}

TEST_F(DrawingPixelTest, BlendModesOfALayerAndAMask) {
    Wnd* w = NewWindow("blends", {0, 0, 600, 400});
    ASSERT_NE(w, nullptr);
    // The frame's first UI quad draws with a pushed blend: the pattern's
    // techniques must not replace it.
    const int32_t modes[3] = {1, 4, 2};
    // The three quads stand at x 0, 200 and 400, each 100 wide, so they do not overlap and each
    // one blends with the clear colour alone. Their colour is red with alpha 0x80.
    for (int i = 0; i < 3; ++i)
        AddLayer<TextureLayer>(w, kLayerTexture, i,
                               "{ texture = 'white', color = 0x80FF0000, blendMode = " + std::to_string(modes[i]) +
                                   ", rectAbs = Quat(" + std::to_string(i * 200) + ", 0, 100, 100) }");
    auto* mask = AddLayer<MaskLayer>(w, kLayerMask, 3,
                                     "{ texture = 'white', maskTexture = 'mask', rectAbs = Quat(0, 200, 200, 100), "
                                     "maskRectAbs = Quat(0, 200, 200, 100) }");
    ASSERT_NE(mask, nullptr);
    // Checked apart from the pixels, so that a mask name which gave no handle is reported here and
    // not as a wrong colour below.
    ASSERT_NE(mask->maskTexture, -1);
    // The grey background is what tells the modes apart. Over black, the multiplied quad would be
    // black whatever its colour, and the green and blue channels would show nothing.
    Frame(0xFF404040u);
    // Red is 0x40 + 0xFF, held at 0xFF. Had the alpha of 0x80 scaled the source, it would be about
    // 0xC0, so this also pins that mode 1 adds the colour unscaled.
    EXPECT_PIXEL(50, 50, 0xFF4040u);   // added
    // Each channel is the product of both: red 0x40 x 1.0 = 0x40, green and blue 0x40 x 0 = 0.
    EXPECT_PIXEL(250, 50, 0x400000u);  // multiplied
    // Red is half of 0xFF plus half of 0x40, about 0x80 + 0x20 = 0xA0. Green and blue keep half of
    // the grey, 0x20.
    EXPECT_PIXEL(450, 50, 0xA02020u);  // 0.5 red over 0x40 grey
    EXPECT_PIXEL(20, 250, 0x404040u);  // the mask's transparent half
    EXPECT_PIXEL(180, 250, 0xFFFFFFu);
}

TEST_F(DrawingPixelTest, TheSpriteCursorDrawsOnlyWithoutTheDeviceCursor) {
    Wnd* w = NewWindow("red", {0, 0, 400, 300});
    ASSERT_NE(w, nullptr);
    AddLayer<TextureLayer>(w, kLayerTexture, 0, "{ texture = 'red', rectAbs = Quat(0, 0, 400, 300) }");
    ASSERT_NE(manager->DefaultCursor(), -1);
    // The coordinates travel as the raw bits of floats inside integer fields, hence bit_cast. A
    // plain conversion of 150.0f would send the integer 150, whose bits read as a float are almost
    // zero.
    auto moveTo = [&](float x, float y) {
        manager->OnEngineMessage({113, int32_t(std::bit_cast<uint32_t>(x)), int32_t(std::bit_cast<uint32_t>(y))});
    };
    moveTo(150, 120);
    manager->SetDeviceCursorEnabled(false);
    Frame();
    // With the pointer at (150, 120) the sprite covers 32 x 32 pixels from (148, 117) to (179,
    // 148), so its hot spot is 2 right and 3 down of its corner. These two probes are the opposite
    // corners, and the next two lie one pixel outside them.
    EXPECT_PIXEL(148, 117, 0xFFFF00u);
    EXPECT_PIXEL(179, 148, 0xFFFF00u);
    EXPECT_PIXEL(147, 117, 0xFF0000u);
    EXPECT_PIXEL(180, 148, 0xFF0000u);
    EXPECT_PIXEL(150, 150, 0xFF0000u);
    manager->SetDeviceCursorEnabled(true);
    Frame();
    // This point was inside the sprite a frame ago. Red here means that the window shows through
    // and the sprite was left out.
    EXPECT_PIXEL(160, 130, 0xFF0000u);
}

TEST_F(DrawingPixelTest, TheDebugTextPushesItsOwnBlend) {
    ASSERT_TRUE(m_debugText);
    // This test does not go through the manager's Render, so it records the viewport, the clear
    // and the outer blend itself, in that order and before the text, which the clear would
    // otherwise wipe out.
    const uint32_t idx = rend::AllocFloat4(1);
    const uint32_t v[4] = {0, 0, kW, kH};
    // Copies the bits of four integers into the slot. Assigning them one by one could convert them
    // to floats.
    std::memcpy(rend::RecordingFloat4(idx)->v, v, sizeof v);
    rend::AppendRenderCommand(rend::kOpSetViewport, idx);
    rend::CmdClear(1, 0xFF000080u);
    rend::CmdPushBlendMode(2);
    DebugText::SetFont(DebugText::Font16());
    DebugText::TextColour() = 0xFFFFFFFFu;
    DebugText::PrintfRaw(100, 100, "%s", "MMMMMMMM");
    DebugText::Flush();
    Show();
    // Ink in the text's row, and the clear colour around the glyphs kept
    // (an opaque glyph quad would paint over it).
    int white = 0, kept = 0;
    for (uint32_t y = 100; y < 116; ++y)
        for (uint32_t x = 100; x < 200; ++x) {
            // Green is left out of the test: the clear colour has no red at all, so red and blue
            // together are enough to tell ink from background.
            const uint32_t p = Pixel(x, y);
            white += ((p >> 16) & 0xFF) > 0xC0 && (p & 0xFF) > 0xC0;
            // An exact comparison, not Near: a background pixel counts as kept only if nothing at
            // all was blended into it.
            kept += p == 0x000080u;
        }
    EXPECT_GT(white, 50);
    EXPECT_GT(kept, 100);
    EXPECT_PIXEL(100, 300, 0x000080u);
}

TEST_F(DrawingPixelTest, AStreamLayerFollowsItsWindow) {
    Wnd* w = NewWindow("stream", {100, 100, 300, 200});
    ASSERT_NE(w, nullptr);
    // The quad is placed within the window, so on screen it covers x 100 .. 140 and y 100 .. 120.
    // That puts (120, 110) inside it and (145, 110) just past its right edge.
    AddLayer<WndLayer>(w, kLayerVertexStream, 0,
                       "{ texture = 'white', color = 0xFFFF0000, rectAbs = Quat(0, 0, 300, 200),"
                       " quads = { { rectAbs = Quat(0, 0, 40, 20) } } }");
    Frame();
    EXPECT_PIXEL(120, 110, 0xFF0000u);
    // A shift of 0.0005 is far below a pixel, and the quad must stay where it was.
    w->SetRect({100.0005f, 100, 300, 200});
    w->CheckScreenPos();
    Frame();
    EXPECT_PIXEL(120, 110, 0xFF0000u);
    EXPECT_PIXEL(145, 110, 0x000000u);
    w->SetRect({150, 100, 300, 200});
    // Called after each SetRect and before the frame, so that the layers learn of the window's new
    // screen position.
    w->CheckScreenPos();
    Frame();
    // The quad now covers x 150 .. 190. The point it used to cover must be black again, which
    // shows that it moved and was not drawn twice.
    EXPECT_PIXEL(170, 110, 0xFF0000u);
    EXPECT_PIXEL(120, 110, 0x000000u);
}

TEST_F(DrawingPixelTest, MainEffectsSitAtTheWindowsScreenPosition) {
    // The list of vertices gives four positions, then four texture coordinates, then four colours.
    // It makes one white quad of 40 x 20.
    WriteText("fx.eff", "base_res 1024 768 total_elements 1 sprites 1 { total_vertices 4 sprite s { defaults {"
                        " rows 2 cols 2 texture white vertices { 0.5 0.5 40.5 0.5 0.5 20.5 40.5 20.5"
                        " 0 0 1 0 0 1 1 1 0xFFFFFFFF 0xFFFFFFFF 0xFFFFFFFF 0xFFFFFFFF } } } }");
    WriteText("effects.txt", "Effect { name \"fx\" fileName \"test\\fx.eff\" }\n");
    WriteText("fxlist.txt", "Item { fileName \"test\\effects.txt\" resourceType EFFECT loadingGroups \"FX\" }\n");
    // The resource list names the definition file, and that names the effect file. All three have
    // to be known to the file server before the list is loaded below.
    for (const char* f : {"fx.eff", "effects.txt", "fxlist.txt"}) FileServer::AddFile((m_root / "test" / f).c_str());
    ASSERT_TRUE(manager->Resources()->LoadResourceListFile("test\\fxlist.txt"));
    ASSERT_TRUE(manager->Resources()->LoadGroup("FX"));
    Wnd* parent = NewWindow("parent", {200, 100, 600, 400});
    const UiHandle h = manager->CreateUiObj("Wnd", true, -1);
    Wnd* w = manager->GetWindow(h);
    ASSERT_TRUE(parent && w);
    w->SetRect({50, 50, 200, 100});
    ASSERT_TRUE(parent->AddChild(w, true, true));
    auto* layer = AddLayer<EffectLayer>(w, kLayerEffect, 0,
                                        "{ main = true, rectAbs = Quat(0, 0, 200, 100), effects = { { defName = 'fx' } } }");
    ASSERT_NE(layer, nullptr);
    ASSERT_TRUE(layer->Start());
    Frame();
    EXPECT_PIXEL(260, 160, 0xFFFFFFu);  // (250, 150) on screen
    EXPECT_PIXEL(245, 160, 0x000000u);
    // Moves the child by 50, so the quad should start at screen x 200 + 100 = 300, and the probe
    // moves from 260 to 310.
    w->SetRect({100, 50, 200, 100});
    w->CheckScreenPos();
    Frame();
    EXPECT_PIXEL(310, 160, 0xFFFFFFu);
    // The effect has already followed the window, so this call must leave it in place. A second
    // offset on top of the first would move the quad away from 310.
    w->ValidateMainEffectPos();
    Frame();
    EXPECT_PIXEL(310, 160, 0xFFFFFFu);
    EXPECT_PIXEL(260, 160, 0x000000u);
    // At alpha 128 over black: half intensity.
    SetPoolAlpha(layer->GetEffectsPool(), 128);
    Frame();
    const uint32_t half = Pixel(310, 160);
    EXPECT_TRUE(Near(half, 0x808080u, 3)) << std::hex << half;
}

TEST_F(DrawingPixelTest, APacketDrawingMasksItsQuadsAndTexts) {
    Wnd* w = NewWindow("packets", {0, 0, 1024, 768});
    ASSERT_NE(w, nullptr);
    auto* layer = AddLayer<PacketLayer>(w, kLayerPacket, 0, "{ rectAbs = Quat(0, 0, 1024, 768) }");
    ASSERT_NE(layer, nullptr);
    // The layer hands out a base pointer, and Append belongs to the concrete class.
    auto* packets = static_cast<UiPacketDrawing*>(layer->GetPacketDrawing());
    FontManager* fonts = GetFontManager();
    ASSERT_NE(fonts, nullptr);
    const int font = fonts->ObtainFontHandleByPatternName("Default", 48, false);
    ASSERT_GE(font, 0);
    const UiResourceHandle mask = manager->GetResourceHandleByName("mask", kResTexture);
    const UiResourceHandle white = manager->GetResourceHandleByName("white", kResTexture);
    ASSERT_TRUE(mask != kUiResourceNone && white != kUiResourceNone);
    // Packets are plain records of which each kind reads its own fields. This helper fills the
    // four floats, the next one the integer and the unsigned value.
    auto rect = [](int32_t kind, float x, float y, float w, float h) {
        DrawPacket p;
        p.kind = kind;
        p.f[0] = x, p.f[1] = y, p.f[2] = w, p.f[3] = h;
        return p;
    };
    auto value = [](int32_t kind, int32_t i, uint32_t u) {
        DrawPacket p;
        p.kind = kind;
        p.i = i, p.u = u;
        return p;
    };
    // The mask's left half is transparent: it hides the left half of both.
    packets->Append(value(kPacketMaskTexture1, mask, 0));
    // The mask spans x 100 .. 500 and y 300 .. 500, so both the quad and the text below lie inside
    // it, and its transparent half ends at x 300.
    packets->Append(rect(kPacketMaskRect1, 100, 300, 400, 200));
    packets->Append(value(kPacketColor, 0, 0xFFFF0000u));
    packets->Append(rect(kPacketRect, 100, 300, 400, 60));
    // The Texture packet is what draws the quad, with the rectangle and colour standing at that
    // moment. The packets after it change the state for the text only.
    packets->Append(value(kPacketTexture, white, 0));
    packets->Append(value(kPacketFont, font, 0));
    packets->Append(value(kPacketColor, 0, 0xFFFFFFFFu));
    packets->Append(rect(kPacketRect, 100, 400, 400, 80));
    DrawPacket text;
    text.kind = kPacketText;
    text.text = u"WWWWWWWWWWWWWWWWWWWWWWWW";
    packets->Append(text);
    Frame();
    EXPECT_PIXEL(150, 330, 0x000000u);
    EXPECT_PIXEL(450, 330, 0xFF0000u);
    // The 4 x 4 mask filters linearly: its outer quarters are whole.
    int leftInk = 0, rightInk = 0;
    // Each of the four mask texels is 100 pixels wide here, with centres at x 150, 250, 350 and
    // 450. The ramp from clear to opaque lies between 250 and 350, so x below 190 is surely hidden
    // and x from 410 surely whole.
    for (uint32_t y = 400; y < 480; ++y)
        for (uint32_t x = 100; x < 500; ++x) {
            if (Pixel(x, y) == 0) continue;
            if (x < 190) ++leftInk;
            if (x >= 410) ++rightInk;
        }
    EXPECT_EQ(leftInk, 0);
    EXPECT_GT(rightInk, 100);
    // No packet in the list ends the mask, so the drawing itself has to restore the mask and the
    // blend stack when it is done.
    EXPECT_EQ(drawer->BlendDepth(), 0);
    EXPECT_FALSE(drawer->MaskActive());
}

TEST_F(DrawingPixelTest, APacketDrawingDrawsQuadsAndTextsInListOrder) {
    Wnd* w = NewWindow("order", {0, 0, 1024, 768});
    ASSERT_NE(w, nullptr);
    auto* layer = AddLayer<PacketLayer>(w, kLayerPacket, 0, "{ rectAbs = Quat(0, 0, 1024, 768) }");
    ASSERT_NE(layer, nullptr);
    auto* packets = static_cast<UiPacketDrawing*>(layer->GetPacketDrawing());
    const int font = GetFontManager()->ObtainFontHandleByPatternName("Default", 48, false);
    const UiResourceHandle red = manager->GetResourceHandleByName("red", kResTexture);
    const UiResourceHandle blue = manager->GetResourceHandleByName("blue", kResTexture);
    ASSERT_TRUE(font >= 0 && red != kUiResourceNone && blue != kUiResourceNone);
    // Copies the listed floats into the packet from index 0 without a bounds check, so a list must
    // not be longer than the packet's array.
    auto packet = [](int32_t kind, int32_t i, std::initializer_list<float> f = {}) {
        DrawPacket p;
        p.kind = kind;
        p.i = i;
        int k = 0;
        for (float v : f) p.f[k++] = v;
        return p;
    };
    // Rect, Texture, Text, Texture: the red quad under the text, the blue
    // quad over its right half.
    packets->Append(packet(kPacketRect, 0, {100, 300, 400, 80}));
    packets->Append(packet(kPacketTexture, red));
    packets->Append(packet(kPacketFont, font));
    DrawPacket text = packet(kPacketText, 0);
    text.text = u"WWWWWWWWWWWWWWWWWWWWWWWW";
    packets->Append(text);
    packets->Append(packet(kPacketRect, 0, {300, 300, 200, 80}));
    packets->Append(packet(kPacketTexture, blue));
    Frame();
    int inkOnRed = 0, notBlue = 0;
    for (uint32_t y = 300; y < 380; ++y)
        for (uint32_t x = 100; x < 500; ++x) {
            const uint32_t p = Pixel(x, y);
            // The columns 298 .. 301 are skipped, since the blue quad's edge at x 300 may mix both
            // colours there. The tolerance of 8 keeps slightly uneven red from counting as ink.
            if (x < 298 && !Near(p, 0xFF0000u, 8)) ++inkOnRed;
            if (x >= 302 && !Near(p, 0x0000FFu, 2)) ++notBlue;
        }
    EXPECT_GT(inkOnRed, 100);  // the text drawn after the first quad
    EXPECT_EQ(notBlue, 0);     // and before the second
    EXPECT_EQ(drawer->BlendDepth(), 0);
}

}  // namespace
}  // namespace vk2::test
