// The drawing classes from scripts: the drawer's natives through the global
// object "UiDrawer", the layer, frame and text-layer methods, and every one
// of them called with odd arguments.
#include <cmath>

#include "core/math/quat.h"
#include "drawing_fixture.h"
#include "render/texture/texture.h"
#include "script/lua_api.h"
#include "script/object_binding.h"
#include "script/script_dict.h"
#include "ui/widgets/frames/border_frame.h"
#include "ui/widgets/layers/ui_layers.h"

namespace vk2::test {
namespace {

// Holds one bare layer of each of five kinds and puts them, a frame and the drawer into script
// globals, so that the tests can be written almost wholly as script text.
class DrawingScriptTest : public DrawingTest {
protected:
    void SetUp() override {
        DrawingTest::SetUp();
        tex = Texture("tex", 8, 8);
        ASSERT_NE(tex, -1);
        // The frame names the texture as its background, so the texture has to exist before this
        // definition is read.
        ASSERT_TRUE(DefineIn("FRAME", "Frame \"fr\" { class BorderFrame background \"tex\" borderWidth 10 }",
                             "ui\\frames.txt"));
        ASSERT_TRUE(DefineIn("COLOR", "Red = 0xFFFF0000", "ui\\colors.txt"));
        lua_State* L = g_scriptServer.GetState();
        for (int32_t type : {kLayerPlain, kLayerTexture, kLayerMask, kLayerFrame, kLayerText})
            m_layers.push_back(CreateWndLayer(type, nullptr, nullptr, false));
        const char* names[] = {"plain", "texture", "mask", "framel", "text"};
        // The names are paired with the layers by position, so this list must keep the order of
        // the type list above. The frame layer is called "framel" because "frame" is taken by the
        // frame itself.
        for (size_t i = 0; i < m_layers.size(); ++i) {
            PushScriptObject(L, m_layers[i]);
            lua_setglobal(L, names[i]);
        }
        PushScriptObject(L, static_cast<vk2Unk*>(manager->GetWndFrameByHandle(Handle(kResFrame, "fr"))));
        lua_setglobal(L, "frame");
        ASSERT_TRUE(Run("TEX = " + std::to_string(tex) + " d = SystemGetGlobalObject('UiDrawer')"));
    }
    // The layers were made without a window and belong to the fixture. They are deleted before the
    // base tears down what they were built on.
    void TearDown() override {
        for (WndLayer* l : m_layers) delete l;
        DrawingTest::TearDown();
    }
    // Runs a text and checks that it left the stack as it found it.
    bool RunBalanced(const std::string& text) {
        lua_State* L = g_scriptServer.GetState();
        // Lua natives that push too much or pop too little show up as a changed stack top. The
        // balance is an EXPECT of its own, so it is also checked when the script itself fails, and
        // the return value tells only of the script.
        const int top = lua_gettop(L);
        const bool ok = Run(text);
        EXPECT_EQ(lua_gettop(L), top) << text;
        return ok;
    }
    // Kept as a number because the scripts get it as text, in the global TEX.
    UiResourceHandle tex = -1;
    // Owned here. The script globals only refer to these objects.
    std::vector<WndLayer*> m_layers;
};

TEST_F(DrawingScriptTest, TheDrawersNativesActAsTheirTablesSay) {
    // Five of the calls draw one quad each: plain, repeated, rotated, rotated with UV and general.
    // The drawing and releasing of nil must do nothing, and each mask or blend that is begun is
    // ended in the same line.
    ASSERT_TRUE(RunBalanced(
        "assert(d)\n"
        "clip = d:ClipRect(0, 0, 10, 10, 10, 0, 5, 5)\n"
        "none = d:ClipRect(0, 0, 10, 10, 11, 0, 5, 5)\n"
        "tcs = d:ClipRectTcs(0, 0, 100, 100, 50, 0, 100, 100, 0, 0, 1, 1)\n"
        "stream = d:CreateVertexStream() packets = d:CreatePacketDrawing()\n"
        "d:BeginUiDrawing()\n"
        "d:DrawImagedRect(0, 0, 10, 10, 0, 0, 1024, 768, TEX, 4294967295, 0, 0, 1, 1)\n"
        "d:DrawImagedRectRepeat(0, 0, 10, 10, 0, 0, 1024, 768, TEX, 4294967295)\n"
        "d:DrawImagedRectRotated(10, 10, TEX, 4294967295, 1, 50, 50)\n"
        "d:DrawImagedRectRotatedUV(Quat(0, 0, 10, 10), Quat(0, 0, 10, 10), TEX, 4294967295, 0, 5, 5, 0, 0, 1, 1)\n"
        "d:DrawImagedRectGeneral(0, 0, 1, 0, 1, 1, 0, 1, 0, 0, 1, 0, 1, 1, 0, 1, TEX, 4294967295)\n"
        "d:PushBlend(1) d:PopBlend()\n"
        "d:BeginMask(TEX, Quat(0, 0, 1024, 768)) d:EndMask()\n"
        "d:BeginMask3(TEX, TEX, TEX, Quat(0, 0, 1, 1), Quat(0, 0, 1, 1), Quat(0, 0, 1, 1)) d:EndMask()\n"
        "d:DrawVertexStream(nil) d:ReleaseVertexStream(nil) d:ReleasePacketDrawing(nil)\n"
        "d:RenderToTexFinish() d:EndUiDrawing()\n"))
        << g_scriptServer.GetLastError();
    ScriptDict g = g_scriptServer.Globals();
    Quat clip, none, tcs;
    ASSERT_TRUE(g.GetQuat("clip", clip));
    ASSERT_TRUE(g.GetQuat("none", none));
    ASSERT_TRUE(g.GetQuat("tcs", tcs));
    // The rectangles only touch at x 10, and that still gives a position: x 10, width 0 and height
    // 5.
    EXPECT_FLOAT_EQ(clip.x, 10);
    EXPECT_FLOAT_EQ(clip.z, 0);
    EXPECT_FLOAT_EQ(clip.w, 5);
    // One unit further, at x 11, they no longer touch, and the result is all zeros.
    EXPECT_FLOAT_EQ(none.x, 0);
    EXPECT_FLOAT_EQ(none.w, 0);
    // A rectangle of 0 .. 100 clipped by 50 .. 150 keeps its right half, so the texture's u runs
    // from 0.5 to 1.0.
    EXPECT_FLOAT_EQ(tcs.x, 0.5f);
    EXPECT_FLOAT_EQ(tcs.z, 1.0f);
    // The widget library installs both classes' factories.
    EXPECT_NE(g.GetFieldType("stream"), kScriptNil);
    EXPECT_NE(g.GetFieldType("packets"), kScriptNil);
    EXPECT_EQ(Quads().size(), 5u);
    EXPECT_FALSE(drawer->MaskActive());
    EXPECT_EQ(drawer->BlendDepth(), 0);
    EXPECT_FALSE(drawer->IsDrawing());
    // The script finishes a render to texture without having begun one, and exactly one end
    // command is still recorded.
    EXPECT_EQ(Commands(rend::kOpRenderToTexEnd).size(), 1u);
}

TEST_F(DrawingScriptTest, RemapTextureTakesATextureHandleOrUndoes) {
    const UiResourceHandle other = Texture("other", 4, 4, false, false, {}, 0xFF00FF00u);
    ASSERT_NE(other, -1);
    rend::Texture* mine = manager->GetTextureByHandle(tex);
    rend::Texture* theirs = manager->GetTextureByHandle(other);
    // The texture's own device handle is kept from before the remap. It is the only means to tell
    // later that the undo brought back the same one.
    const plat::GpuHandle own = rend::TextureDeviceHandle(mine);
    ASSERT_NE(own, rend::TextureDeviceHandle(theirs));
    // The four backslashes become two in the C++ string and a single one once Lua has read its own
    // string.
    ASSERT_TRUE(RunBalanced("d:RemapTexture('ui\\\\t_tex', " + std::to_string(other) + ")"))
        << g_scriptServer.GetLastError();
    EXPECT_EQ(rend::TextureDeviceHandle(mine), rend::TextureDeviceHandle(theirs));
    // The handle of a colour is valid but is no texture. Such a handle does not fail: it undoes
    // the remap.
    ASSERT_TRUE(RunBalanced("d:RemapTexture('ui\\\\t_tex', " + std::to_string(Handle(kResColor, "Red")) + ")"));
    EXPECT_EQ(rend::TextureDeviceHandle(mine), own);
}

TEST_F(DrawingScriptTest, LayerFrameAndTextMethods) {
    // The asserts sit in the script, so the first false one fails the whole run. Styles are bits:
    // adding 4 and 16 and removing 4 leaves 16. The border given as 10 reads back as 8, scaled by
    // 0.8 from the definition's resolution to 1024 x 768. The coordinate 0.4 is compared with a
    // tolerance since it is stored as a float, while 0.5 is exact.
    ASSERT_TRUE(RunBalanced(
        "plain:SetRect(1, 2, 3, 4) plain:SetWidth(30) assert(plain:GetWidth() == 30 and plain:GetLeft() == 1)\n"
        "plain:SetColor(4278190080) assert(plain:GetColor() == 4278190080)\n"
        "plain:SetVisible(false) assert(plain:IsVisible() == false)\n"
        "plain:AddLayerStyle(4) plain:AddLayerStyle(16) plain:RemoveLayerStyle(4)\n"
        "assert(plain:GetLayerStyle() == 16 and plain:HasLayerStyle(16) and not plain:HasLayerStyle(4))\n"
        "plain:SetBlendMode(4) assert(plain:GetBlendMode() == 4) assert(plain:GetLayerType() == -1)\n"
        "texture:SetTexture('tex') assert(texture:GetTexture() == TEX and texture:GetTextureName() == 'tex')\n"
        "texture:SetTextureCoordinates(0.1, 0.2, 0.3, 0.4) assert(math.abs(texture:GetV1() - 0.4) < 1e-6)\n"
        "texture:SetU0(0.5) assert(texture:GetU0() == 0.5) texture:SetDefaultTextureCoordinates()\n"
        "assert(texture:GetU1() == 1) texture:SetTextureHandle(-1) assert(texture:GetTexture() == -1)\n"
        "mask:SetTexture('tex') assert(mask:GetLayerType() == 2 and mask:GetTexture() == TEX)\n"
        "framel:SetFrame('fr') assert(framel:GetFrameName() == 'fr' and framel:GetFrame() >= 0)\n"
        "framel:SetRect(0, 0, 50, 50) framel:Draw(0, 0, 50, 50, 0, 0, 1024, 768)\n"
        "assert(frame:GetBorderWidth() == 8 and frame:GetTexture(8) == TEX and frame:GetTexture(9) == -1)\n"
        "assert(frame:IsBgInner() == false and frame:GetCornerWidth() == 0)\n"
        "frame:Draw(0, 0, 20, 20, 0, 0, 1024, 768, 4294967295)\n"
        "local w = CreateWStr() w:FromMultiByte('hi') text:SetText(w)\n"
        "assert(text:GetText():ToMultiByte() == 'hi') assert(text:GetTextHandle() == -1)\n"
        "text:SetTextFormatFlags(2) assert(text:GetTextFormatFlags() == 2)\n"
        "text:SetWordSpacing(2) text:SetLineSpacing(3) assert(text:GetWordSpacing() == 2 and text:GetLineSpacing() == 3)\n"
        "text:ResizeTextFormatStructure(3, 2) text:SetText(nil) assert(text:GetText():ToMultiByte() == '')\n"))
        << g_scriptServer.GetLastError();
    EXPECT_EQ(Quads().size(), 2u);  // the frame layer's and the frame's backgrounds
}

TEST_F(DrawingScriptTest, OddArgumentsRaiseErrorsOrDoNothing) {
    // In turn: no value, NaN, both infinities, a number far beyond the integer range, a very long
    // string, an object of a class that mostly does not fit, and an empty table.
    const std::string odd[] = {"nil", "0/0", "1/0", "-1/0", "1e30", "string.rep('x', 5000)", "plain", "{}"};
    const std::string calls[] = {
        "d:DrawImagedRect(%, %, %, %, %, %, %, %, %, %, %, %, %, %)",
        "d:DrawImagedRectRepeat(%, %, %, %, 0, 0, 1024, 768, TEX, %)",
        "d:DrawImagedRectRotated(%, %, TEX, 4294967295, %, %, %)",
        "d:DrawImagedRectRotatedUV(%, %, TEX, %, %, 0, 0, 0, 0, 1, 1)",
        "d:DrawImagedRectRotatedUV(Quat(0, 0, 10, 10), Quat(0, 0, %, %), TEX, 1, %, %, %, 0, 0, 1, 1)",
        "d:DrawImagedRectGeneral(%, 0, %, 0, 1, 1, 0, 1, %, 0, 1, 0, 1, 1, 0, %, TEX, 1)",
        "d:ClipRect(%, %, %, %, %, %, %, %)",
        "d:ClipRectTcs(%, 0, %, 10, 0, 0, %, 10, 0, 0, %, 1)",
        "d:BeginMask(%, %) d:EndMask()",
        "d:BeginMask2(TEX, %, Quat(0, 0, 1, 1), %) d:EndMask()",
        "d:BeginMask3(TEX, TEX, TEX, Quat(0, 0, %, 1), Quat(0, 0, 1, 1), %) d:EndMask()",
        "d:PushBlend(%) d:PopBlend()",
        "d:PopBlend(%)",
        "d:DrawVertexStream(%)",
        "d:ReleaseVertexStream(%)",
        "d:RemapTexture(%, %)",
        "d.ClipRect(%)",
        "plain:SetRect(%, %, %, %) plain:SetLeft(%) plain:SetColor(%) plain:SetLayerStyle(%)",
        "plain:Draw(%, %, %, %, %, %, %, %)",
        "texture:SetTexture(%) texture:SetTextureHandle(%) texture:SetTextureCoordinates(%, %, %, %)",
        "texture:Draw(0, 0, %, %, 0, 0, %, %)",
        "framel:SetFrame(%) framel:Draw(%, %, 10, 10, 0, 0, %, %)",
        "frame:Draw(%, %, %, %, %, %, %, %, %) frame:GetTexture(%)",
        "text:SetText(%) text:SetTextHandle(%) text:SetFont(%) text:SetTextFormatFlags(%)",
        "text:ResizeTextFormatStructure(%, %) text:SetCharSpacing(%)",
        "plain.GetLeft(texture)",
        "texture.SetTexture(plain, 'tex')",
        "frame.GetTexture(texture, 1)",
    };
    // Each pattern runs with each odd value, put in at every percent sign at once. The last three
    // patterns have no such sign and run the same text each time: they call a method on an object
    // of another class.
    for (const std::string& call : calls)
        for (const std::string& arg : odd) {
            // The pcall swallows script errors, so a native may refuse its arguments. What is left
            // to fail here is a syntax error, a crash or an unbalanced Lua stack.
            std::string text = "pcall(function() ";
            for (char c : call) text += c == '%' ? arg : std::string(1, c);
            text += " end)";
            EXPECT_TRUE(RunBalanced(text)) << text << ": " << g_scriptServer.GetLastError();
        }
    // Every mask begun by the odd calls was ended, every push popped.
    EXPECT_FALSE(drawer->MaskActive());
    // The blend depth is read after a whole frame, so the odd calls must also leave the manager
    // able to render.
    manager->Render(0.0f);
    EXPECT_EQ(drawer->BlendDepth(), 0);
    // A wrong object is the binding's error.
    EXPECT_FALSE(Run("texture.SetTexture(plain, 'tex')"));
    // The message must name both the class that the method wanted and the class it was given,
    // which is what a script writer needs to find the mistake.
    EXPECT_NE(std::string(g_scriptServer.GetLastError()).find("TextureLayer object type expected, got WndLayer"),
              std::string::npos)
        << g_scriptServer.GetLastError();
}

}  // namespace
}  // namespace vk2::test
