// The global UI natives as scripts call them; the text masks reach the font
// manager with the textures of their UI resource handles.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "render/commands/render_commands.h"
#include "render/material/material_instance.h"
#include "render/texture/texture_ref.h"
#include "script/script_server.h"
#include "ui/fonts/font_manager.h"
#include "ui/natives/ui_colour_functions.h"
#include "ui/natives/ui_global_natives.h"
#include "ui/services/ui_widget_services.h"
#include "ui_manager_fixture.h"
#include "ui_test_objects.h"

namespace vk2::test {
namespace {

// Calls the global UI natives from Lua and checks their results, their error texts and, for the
// text masks, the render commands they record. The first fixture registers the natives itself and
// replaces the effects pool with a stub. The mask fixture starts from the UI manager instead and
// puts fake textures behind resource handles, so a script passes a handle and the test looks for
// the matching texture pointer in the command list. Factory and font manager are global, so both
// fixtures reset them on teardown.
class TestVertexStream : public VertexStream {
public:
    std::vector<float> xy;  // pairs
    int32_t GetNumVertices() const override { return static_cast<int32_t>(xy.size() / 2); }
    // Does not check i, so the natives have to test the index against GetNumVertices() before
    // asking.
    void GetVertexXY(int32_t i, float& x, float& y) const override {
        x = xy[2 * i];
        y = xy[2 * i + 1];
    }
};

class TestPool : public EffectsPool {
public:
    // Static, because the pool is created inside the native and the test has no pointer to it. The
    // value -100 means Reserve was not called.
    static inline int32_t s_reserved = -100;
    void Reserve(int32_t n) override { s_reserved = n; }
};

class UiGlobalNativesTest : public UiScriptTest {
protected:
    void SetUp() override {
        UiScriptTest::SetUp();
        RegisterClassInfo(VertexStream::s_classInfo);
        RegisterClassInfo(EffectsPool::s_classInfo);
        RegisterClassInfo(Effect::s_classInfo);
        ASSERT_TRUE(RegisterUiGlobalNatives(g_scriptServer));
        // The factory stays set beyond this object, so TearDown has to clear it or later tests
        // would get the stub.
        EffectsPool::SetFactory([]() -> EffectsPool* { return new TestPool(); });
    }
    void TearDown() override {
        EffectsPool::SetFactory(nullptr);
        UiScriptTest::TearDown();
    }
};

TEST_F(UiGlobalNativesTest, RegisteredInOrderWithTheirTexts) {
    const char* names[] = {"UI_Wnd_GetRect", "UI_Wnd_GetLayerRect", "UI_Wnd_GetMaskRect", "UI_Wnd_ToScreen",
                           "UI_Wnd_ToWindow", "UI_Wnd_ToParent", "UI_VertexStream_GetPos",
                           "UI_VertexStream_GetQuadRect", "UI_SpawnEffect", "UI_DestroyEffect",
                           "UI_CreateUiEffectsPool", "UI_DestroyUiEffectsPool", "Font_BeginMask",
                           "Font_BeginMask2", "Font_BeginMask3", "Font_EndMask", "Input_IsKeyPressed",
                           "Input_KeyToString", "CreateWStr", "DestroyWStr", "IsUnicode"};
    int first = -1;
    // The natives need not start at index 0, as others may be registered before them. The block is
    // located by its first name and then checked entry by entry.
    for (int i = 0; i < g_scriptServer.NativeCount(); ++i) {
        if (std::string(g_scriptServer.NativeAt(i)->name) == names[0]) first = i;
    }
    ASSERT_GE(first, 0);
    ASSERT_GE(g_scriptServer.NativeCount(), first + 21);
    for (int i = 0; i < 21; ++i) EXPECT_STREQ(g_scriptServer.NativeAt(first + i)->name, names[i]);
    // The texts are compared letter by letter, spelling and spacing included. Index 6 is
    // UI_VertexStream_GetPos, and index 20 is IsUnicode, which has no description.
    EXPECT_STREQ(g_scriptServer.NativeAt(first + 6)->signature,
                 "float, float, float, UI_VertexStream_GetPos( VertexStream* vs, int idx )");
    EXPECT_STREQ(g_scriptServer.NativeAt(first + 6)->description,
                 "Returns position of a vertex in the VertexStrem object as three numbers");
    EXPECT_STREQ(g_scriptServer.NativeAt(first + 20)->description, "");
}

TEST_F(UiGlobalNativesTest, ArgumentErrors) {
    // A real script object of the wrong class, needed to get past the "object expected" check and
    // reach the class check.
    WStr s(u"abc");
    SetGlobalObject("s", &s);
    const struct {
        const char* call;
        const char* message;
    } cases[] = {
        {"UI_Wnd_GetRect()", "Not enough arguments: 1 expected, but got just 0"},
        {"UI_Wnd_GetRect(3)", "Bad #0 argument type: object expected"},
        {"UI_Wnd_GetRect(s)",
         "UI_Wnd_GetRect()[ERROR]: Invalid type of object: 'WStr' ('Wnd' or kind of 'Wnd' expected)"},
        {"UI_VertexStream_GetPos(s, 0)",
         "UI_VertexStream_GetPos()[ERROR]: Invalid type of object: 'WStr' ('VertexStream' or kind of "
         "'VertexStream' expected)"},
        {"UI_SpawnEffect('fx')", "Not enough arguments: 2 expected, but got just 1"},
        {"UI_SpawnEffect('fx', 1, 5)", "Bad #2 argument type: Vec3 expected"},
        {"Font_BeginMask3(1, 2, 3, Quat(0,0,0,0), Quat(0,0,0,0), 4)", "Bad #5 argument type: Quat expected"},
    };
    for (const auto& c : cases) {
        // Searches for the message inside the error, so any text around it does not matter.
        EXPECT_NE(ErrorOf(c.call).find(c.message), std::string::npos) << c.call << ": " << ErrorOf(c.call);
    }
    EXPECT_EQ(ErrorOf("Font_BeginMask3(1, 2, 3, Quat(0,0,0,0), Quat(0,0,0,0), Quat(0,0,0,0))"), "");
}

TEST_F(UiGlobalNativesTest, VertexStreamQueries) {
    auto* vs = new TestVertexStream();
    // Five vertices: one full quad and a single vertex left over.
    vs->xy = {10, 20, 50, 20, 50, 60, 10, 60, 1, 2};
    SetGlobalObject("vs", vs);
    // Vertex 2 is (50, 60) and z comes back as 0. Quad 0 spans x from 10 to 50 and y from 20 to
    // 60, hence left 10, top 20, width 40 and height 40. Quad 1 would need vertices 4 to 7, but
    // only 4 exists. A bad index returns no values at all rather than nil, which only select('#')
    // can tell apart.
    ASSERT_TRUE(Run("x, y, z = UI_VertexStream_GetPos(vs, 2)\n"
                    "l, t, w, h = UI_VertexStream_GetQuadRect(vs, 0)\n"
                    "n1 = select('#', UI_VertexStream_GetPos(vs, 5))\n"
                    "n2 = select('#', UI_VertexStream_GetQuadRect(vs, 1))\n"
                    "n3 = select('#', UI_VertexStream_GetPos(vs, -1))\n"
                    "r = string.format('%g %g %g|%g %g %g %g|%d %d %d', x, y, z, l, t, w, h, n1, n2, n3)"));
    EXPECT_EQ(GlobalString("r"), "50 60 0|10 20 40 40|0 0 0");
    delete vs;
}

TEST_F(UiGlobalNativesTest, WideStringsAndPoolsOwnedByTheScript) {
    TestReceiver other;
    SetGlobalObject("other", &other);
    // A WStr that belongs to the engine and not to the script. DestroyWStr must leave it alone,
    // which the class info check below confirms.
    SetGlobalObject("engineText", &WStr::SharedSubstr());
    // Copying from an object that is no WStr raises no error and gives an empty string.
    ASSERT_TRUE(Run("src = CreateWStr()\n src:FromMultiByte('abc')\n"
                    "copy = CreateWStr(src)\n bad = CreateWStr(other)\n"
                    "r = copy:ToMultiByte() .. '|' .. tostring(bad:IsEmpty()) .. '|' .. tostring(IsUnicode())"));
    EXPECT_EQ(GlobalString("r"), "abc|true|true");

    ASSERT_TRUE(Run("DestroyWStr(engineText)"));
    EXPECT_EQ(WStr::SharedSubstr().GetClassInfo(), &WStr::s_classInfo);  // still alive
    ASSERT_TRUE(Run("DestroyWStr(copy)\n DestroyWStr(copy)"));  // the second finds it gone

    ASSERT_TRUE(Run("p = UI_CreateUiEffectsPool(8)"));
    EXPECT_EQ(TestPool::s_reserved, 8);
    // Back to the marker, so that the next check can tell whether Reserve ran.
    TestPool::s_reserved = -100;
    // A negative size still creates a pool, only without reserving anything.
    ASSERT_TRUE(Run("q = UI_CreateUiEffectsPool(-3)"));
    EXPECT_EQ(TestPool::s_reserved, -100);
    ASSERT_TRUE(Run("UI_DestroyUiEffectsPool(p)\n UI_DestroyUiEffectsPool(q)"));
    // An effect that cannot be spawned returns no value, not nil.
    ASSERT_TRUE(Run("n = select('#', UI_SpawnEffect('none', 1))"));
    EXPECT_EQ(GlobalString("n"), "0");
}

TEST_F(UiGlobalNativesTest, KeyQueries) {
    // Both codes answer false instead of raising an error. For the key name only the type is
    // checked.
    ASSERT_TRUE(Run("a = Input_IsKeyPressed(-1)\n b = Input_IsKeyPressed(331)\n"
                    "r = tostring(a) .. tostring(b) .. type(Input_KeyToString(65))"));
    EXPECT_EQ(GlobalString("r"), "falsefalsestring");
}

TEST(UiColourFunctions, BytesAndFlags) {
    // The order is alpha, red, green, blue from the top byte down: 255, 0, 128, 255 gives FF 00 80
    // FF.
    EXPECT_EQ(MakeArgb(255, 0, 128, 255), 0xFF0080FFu);
    // Arguments are cut to their low byte: 257 becomes 1 and does not spill into a neighbour.
    EXPECT_EQ(MakeArgb(256 + 1, 2, 3, 4), 0x01020304u);
    // Byte 0 is the lowest. Byte 1 held 80 and becomes FF, as 0x1FF loses its ninth bit.
    EXPECT_EQ(SetArgbByte(0xFF0080FFu, 1, 0x1FF), 0xFF00FFFFu);
    EXPECT_EQ(GetArgbByte(0x11223344u, 3), 0x11u);
    EXPECT_EQ(GetArgbByte(0x11223344u, 0), 0x44u);
    // 8 and 12 share a bit, while 8 and 4 in the next line do not.
    EXPECT_TRUE(HasBitFlag(0x8, 0x4 | 0x8));
    EXPECT_FALSE(HasBitFlag(0x8, 0x4));
    EXPECT_EQ(SetBitFlag(0x1, 0x6), 0x7u);
    // Clears the given bits and keeps the rest: 7 without 6 leaves 1.
    EXPECT_EQ(ResetBitFlag(0x7, 0x6), 0x1u);
}

class UiMaskNativesTest : public UiManagerTest {
protected:
    void SetUp() override {
        UiManagerTest::SetUp();
        StartManager();  // false here for want of a language; the rest stands
        ASSERT_NE(Root(), nullptr);
        // The textures are members of the fixture, so their count must not fall to zero through
        // references the code under test drops.
        for (rend::Texture* t : {&m_a, &m_b, &m_c}) t->refCount = 100;  // never released to zero here
        a = AddTexture("a", kResTexture, &m_a);
        b = AddTexture("b", kResTexture, &m_b);
        c = AddTexture("c", kResDynTexture, &m_c);
        text = store->Add("text", kResString);
        m_fonts.Batch().material = &m_instance;
        SetFontManager(&m_fonts);
        // Commands recorded during set-up are left out; tests move this mark forward to look at
        // one step alone.
        m_start = rend::RecordingCommandCount();
    }
    void TearDown() override {
        // m_fonts dies with the fixture, so the global pointer to it has to go first.
        SetFontManager(nullptr);
        m_fonts.Batch().material = nullptr;
        UiManagerTest::TearDown();
    }
    UiResourceHandle AddTexture(const char* name, uint32_t type, rend::Texture* texture) {
        const UiResourceHandle h = store->Add(name, type);
        // Puts the texture straight into the resource, so no file has to be loaded.
        store->Resource(h)->texture.texture = texture;
        return h;
    }
    // Returns the commands with this opcode recorded since m_start, in recording order.
    std::vector<rend::RenderCommand> Commands(uint32_t opcode) const {
        std::vector<rend::RenderCommand> out;
        for (uint32_t i = m_start; i < rend::RecordingCommandCount(); ++i)
            if (rend::RecordingCommands()[i].opcode == opcode) out.push_back(rend::RecordingCommands()[i]);
        return out;
    }
    static std::string H(UiResourceHandle h) { return std::to_string(h); }
    // Texture pointers are stored in commands as plain words, so the expected pointer is converted
    // the same way.
    static rend::CommandWord W(rend::Texture* t) { return reinterpret_cast<rend::CommandWord>(t); }

    rend::Texture m_a, m_b, m_c;
    UiResourceHandle a = -1, b = -1, c = -1, text = -1;
    rend::MaterialInstance m_instance;
    FontManager m_fonts;
    uint32_t m_start = 0;
};

TEST_F(UiMaskNativesTest, MasksTakeTheTexturesOfTheirHandles) {
    ASSERT_EQ(ErrorOf("Font_BeginMask2(" + H(a) + ", " + H(b) + ", Quat(512, 384, 256, 192), Quat(0, 0, 1024, 768))"),
              "");
    EXPECT_TRUE(m_fonts.Batch().maskActive);
    auto elements = Commands(rend::kOpSetTextureArrayParam);
    ASSERT_EQ(elements.size(), 2u);
    EXPECT_EQ(elements[0].c, W(&m_a));
    EXPECT_EQ(elements[1].c, W(&m_b));
    // d is the place in the texture array, so the second handle goes to index 1.
    EXPECT_EQ(elements[1].d, 1u);
    auto rects = Commands(rend::kOpSetFloat4ArrayParam);
    ASSERT_EQ(rects.size(), 1u);
    ASSERT_EQ(rects[0].d, 2u);
    const float* v = rend::RecordingFloat4(uint32_t(rects[0].c))->v;
    // The rectangle is scaled by 1024 and 768, and its last two numbers come first: 256/1024,
    // 192/768, 512/1024, 384/768 give 0.25, 0.25, 0.5, 0.5. The full-size second rectangle becomes
    // 1, 1, 0, 0.
    const float expected[8] = {0.25f, 0.25f, 0.5f, 0.5f, 1, 1, 0, 0};
    for (int i = 0; i < 8; ++i) EXPECT_FLOAT_EQ(v[i], expected[i]) << i;
    // The pin carries the number of active masks, and ending the mask sets it back to 0. The last
    // such command counts, as earlier ones are overridden.
    EXPECT_EQ(Commands(rend::kOpSetPin).back().c, 2u);

    ASSERT_EQ(ErrorOf("Font_EndMask()"), "");
    EXPECT_FALSE(m_fonts.Batch().maskActive);
    EXPECT_EQ(Commands(rend::kOpSetPin).back().c, 0u);

    // A dynamic texture masks too; three masks set pin 13 to 3.
    m_start = rend::RecordingCommandCount();
    ASSERT_EQ(ErrorOf("Font_BeginMask3(" + H(c) + ", " + H(a) + ", " + H(b) +
                      ", Quat(0, 0, 1024, 768), Quat(0, 0, 512, 384), Quat(0, 0, 256, 192))"),
              "");
    elements = Commands(rend::kOpSetTextureArrayParam);
    ASSERT_EQ(elements.size(), 3u);
    // The array follows the order of the arguments, c, a, b, not the order in which the resources
    // were added.
    EXPECT_EQ(elements[0].c, W(&m_c));
    EXPECT_EQ(elements[2].c, W(&m_b));
    EXPECT_EQ(Commands(rend::kOpSetPin).back().c, 3u);
    ASSERT_EQ(ErrorOf("Font_EndMask()"), "");

    // A handle that is no texture resource, or none at all, masks nothing.
    for (const std::string& h : {H(text), std::string("-1")}) {
        m_start = rend::RecordingCommandCount();
        ASSERT_EQ(ErrorOf("Font_BeginMask(" + h + ", Quat(0, 0, 1024, 768))"), "");
        // Not a single command is recorded, so a bad handle cannot leave a half-set mask behind.
        // The script gets no error either.
        EXPECT_EQ(rend::RecordingCommandCount(), m_start) << h;
        EXPECT_FALSE(m_fonts.Batch().maskActive) << h;
    }

    // Without a font manager the natives check their arguments and do nothing.
    SetFontManager(nullptr);
    m_start = rend::RecordingCommandCount();
    EXPECT_EQ(ErrorOf("Font_BeginMask(" + H(a) + ", Quat(0, 0, 1024, 768))"), "");
    EXPECT_EQ(ErrorOf("Font_EndMask()"), "");
    // The argument count is checked before the font manager is looked at, so this error appears
    // even without one.
    EXPECT_EQ(ErrorOf("Font_BeginMask(" + H(a) + ")"), "Not enough arguments: 2 expected, but got just 1");
    EXPECT_EQ(rend::RecordingCommandCount(), m_start);
    EXPECT_FALSE(m_fonts.Batch().maskActive);
}

}  // namespace
}  // namespace vk2::test
