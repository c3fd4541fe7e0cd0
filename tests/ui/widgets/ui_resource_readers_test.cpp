// The definition file readers.
#include "core/lexan/lexan.h"
#include "ui/manager/ui_manager.h"
#include "ui/widgets/cursor/ui_cursor.h"
#include "widget_fixture.h"

namespace vk2::test {

namespace {

// A frame class that keeps the token it read.
class TestFrame : public WndFrame {
public:
    static ClassInfo s_classInfo;
    TestFrame() { SetClassInfo(&s_classInfo); }
    // Reads until the lexer gives no more tokens, so the collected text shows exactly how much of
    // the file the frame was allowed to see.
    bool Load(Lexan& lexer) override {
        LexanToken t;
        while (lexer.ReadToken(&t)) read += t.Text().CStr() + std::string(" ");
        return true;
    }
    std::string read;
};
// The create function lets a definition make the frame from its class name alone, and the link to
// WndFrame's info marks it as a kind of frame.
ClassInfo TestFrame::s_classInfo("TestFrame", sizeof(TestFrame), CreateClassInstance<TestFrame>,
                                 DestroyClassInstance, &WndFrame::s_classInfo);

// The effect paths handed to the load hook, in the order they were tried.
std::vector<std::string> g_tried;

}  // namespace

class UiResourceReadersTest : public WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        // Must come before a definition with "class TestFrame" is read, as the class is found by
        // its registered name.
        RegisterClassInfo(TestFrame::s_classInfo);
        g_tried.clear();
        // Decides by the path alone: one containing "missing" fails, others succeed. No effect
        // files are needed on disk.
        SpriteEffectDef::SetLoadHook([](SpriteEffectDef&, const char* path) {
            g_tried.push_back(path);
            return std::string(path).find("missing") == std::string::npos;
        });
    }
    void TearDown() override {
        SpriteEffectDef::SetLoadHook(nullptr);
        WidgetTest::TearDown();
    }
    std::u16string Text(const char* key) {
        auto* r = Get<UiResourceString>(Find(kResString, key));
        return r ? r->Text() : u"<none>";
    }
};

TEST_F(UiResourceReadersTest, StringsArePairsOfStringTokens) {
    // Three tokens make one pair and a key without a text. The complete pair is kept, the lone key
    // is not, and the call fails.
    EXPECT_FALSE(Define("STRING", "\"A\" \"x\" \"B\""));
    EXPECT_EQ(Text("A"), u"x");
    EXPECT_EQ(Find(kResString, "B"), -1);
    // The text must be quoted; a bare word in its place fails.
    EXPECT_FALSE(Define("STRING", "\"C\" name", "ui\\s2.txt"));
    // A key defined twice keeps its first text, and is no failure.
    EXPECT_TRUE(Define("STRING", "\"D\" \"one\" \"D\" \"two\" \"E\" \"caf\xE9\"", "ui\\s3.txt"));
    EXPECT_EQ(Text("D"), u"one");
    // Here the single byte E9 becomes one character.
    EXPECT_EQ(Text("E"), u"caf\u00E9");
    // The language decides how bytes become characters, so it is set before the file is read. The
    // three bytes E6 97 A5 are now taken as UTF-8 and give the one character 65E5.
    Vk2Locale::SetLanguage("JAPANESE");
    EXPECT_TRUE(Define("STRING", "\"J\" \"\xE6\x97\xA5\"", "ui\\s4.txt"));
    EXPECT_EQ(Text("J"), u"\u65E5");
    // Keys clamp to 59 characters, texts to 4096.
    const std::string longKey(70, 'k'), longText(5000, 't');
    EXPECT_TRUE(Define("STRING", "\"" + longKey + "\" \"" + longText + "\"", "ui\\s5.txt"));
    // The 70-character key is found under its first 59 characters, and 5000 characters of text
    // become 4096. Strings are cut where textures, frames and effects with long names are refused.
    EXPECT_EQ(Text(longKey.substr(0, 59).c_str()).size(), 4096u);
}

TEST_F(UiResourceReadersTest, ColorsAreNamePunctuationNumber) {
    // Either "=" or ":" will do between name and number, and the number may be hexadecimal or
    // decimal.
    EXPECT_TRUE(Define("COLOR", "Red = 0xFFFF0000\nBlue : 255"));
    EXPECT_EQ(Get<UiResourceColor>(Find(kResColor, "Red"))->Color(), 0xFFFF0000u);
    EXPECT_EQ(Get<UiResourceColor>(Find(kResColor, "Blue"))->Color(), 255u);
    // An empty file is a success with nothing defined; a name without its number is a failure.
    EXPECT_TRUE(Define("COLOR", "", "ui\\c2.txt"));
    EXPECT_FALSE(Define("COLOR", "Green = ", "ui\\c3.txt"));
    // The name must be a bare word, the reverse of the rule for string keys.
    EXPECT_FALSE(Define("COLOR", "\"Grey\" = 5", "ui\\c4.txt"));
}

TEST_F(UiResourceReadersTest, TexturesAndDynamicTextures) {
    WriteBytes("ui\\t.dds", SolidDds(16, 16));
    // The call fails, but the two named textures are defined all the same.
    EXPECT_FALSE(Define("TEXTURE",
                        "Texture { name \"whole\" fileName \"ui\\t.dds\" rect \"1 2 3\" }\n"
                        "Texture { name \"part\" fileName \"ui\\t.dds\" rect \"4 4 8 8\" wrapHorz 1 }\n"
                        "Texture { fileName \"ui\\t.dds\" }\n"));
    const UiTextureValue& whole = Get<UiResourceTexture>(Find(kResTexture, "whole"))->Value();
    // A rect of three numbers is not applied, so "whole" covers the full image from 0 to 1.
    EXPECT_EQ(whole.u0, 0.0f);
    EXPECT_EQ(whole.v1, 1.0f);
    const UiTextureValue& part = Get<UiResourceTexture>(Find(kResTexture, "part"))->Value();
    // The rect is x, y, width, height in pixels of a 16 by 16 image: u0 = 4 / 16 = 0.25 and v1 =
    // (4 + 8) / 16 = 0.75.
    EXPECT_FLOAT_EQ(part.u0, 0.25f);
    EXPECT_FLOAT_EQ(part.v1, 0.75f);
    EXPECT_EQ(part.texture->flags & rend::kTexAddressUMask, rend::kAddressWrap);

    EXPECT_TRUE(Define("DYN_TEXTURE", "DynTexture { name \"x\" size \"64 32\" }"));
    const UiTextureValue& dyn = Get<UiResourceTexture>(Find(kResDynTexture, "x"))->Value();
    ASSERT_NE(dyn.texture, nullptr);
    uint32_t w = 0, h = 0;
    rend::GetTextureSize(dyn.texture, &w, &h);
    EXPECT_EQ(w, 64u);
    EXPECT_EQ(h, 32u);
    EXPECT_STREQ(dyn.texture->texMap->name.CStr(), "dyntexture_UiDyn_x");
    for (const char* size : {"64", "0 32", "64 5000", "a b", "1 2 3"}) {
        // Gives each size its own file from its length and first character: "64" makes d_26.txt
        // and "0 32" makes d_40.txt.
        const std::string file = std::string("ui\\d_") + std::to_string(std::strlen(size)) + size[0] + ".txt";
        // In turn: one number only, a zero side, a side that is too large, no numbers, and one
        // number too many. None may leave a resource behind.
        EXPECT_FALSE(Define("DYN_TEXTURE", std::string("DynTexture { name \"y\" size \"") + size + "\" }", file))
            << size;
        EXPECT_EQ(Find(kResDynTexture, "y"), -1) << size;
    }
}

TEST_F(UiResourceReadersTest, FramesAreMadeByClassAndReadTheirOwnBlock) {
    // The block of the unknown class holds inner braces. It has to be skipped as a whole, braces
    // matched, or "base" after it would not be found.
    EXPECT_FALSE(Define("FRAME",
                        "Frame lost { class NoSuchFrame a { b } c }\n"
                        "Frame base { class WndFrame }\n"
                        "Frame own { class TestFrame key 1 }\n"
                        "Frame wnd { class Wnd }\n"
                        "Frame odd { other }\n"));
    EXPECT_EQ(Find(kResFrame, "lost"), -1);
    // Wnd is a window class and not a frame, so it can't serve here; "odd" fails because its block
    // does not begin with a class.
    EXPECT_EQ(Find(kResFrame, "wnd"), -1);
    EXPECT_EQ(Find(kResFrame, "odd"), -1);
    ASSERT_NE(Find(kResFrame, "base"), -1);
    EXPECT_NE(Get<UiResourceWndFrame>(Find(kResFrame, "base"))->Frame(), nullptr);
    // The cast is valid because the definition of "own" names TestFrame.
    auto* own = static_cast<TestFrame*>(Get<UiResourceWndFrame>(Find(kResFrame, "own"))->Frame());
    ASSERT_NE(own, nullptr);
    // The frame reads to the end of its block and no further.
    EXPECT_EQ(own->read, "key 1 } ");
}

TEST_F(UiResourceReadersTest, EffectsTryTheAspectVariantFirst) {
    // 1280 by 720 is 16:9, which puts "_16x9" before the extension of an aspect-dependent effect.
    cvars::r_width.SetInt(1280);
    cvars::r_height.SetInt(720);
    EXPECT_TRUE(Define("EFFECT", "Effect { name \"glow\" fileName \"ui\\fx\\glow.eff\" aspectDependent true }"));
    // The variant loaded, so the plain file is not tried.
    EXPECT_EQ(Join(g_tried), "ui\\fx\\glow_16x9.eff");
    g_tried.clear();
    EXPECT_TRUE(Define("EFFECT", "Effect { name \"m\" fileName \"ui\\fx\\missing.eff\" aspectDependent true }",
                       "ui\\e2.txt") == false);
    // When the variant fails the plain name is tried next; only after both fail is there no
    // effect.
    EXPECT_EQ(Join(g_tried), "ui\\fx\\missing_16x9.eff|ui\\fx\\missing.eff");
    EXPECT_EQ(Find(kResEffect, "m"), -1);
    // 1024 / 600 is about 1.71, not the 1.78 of 16:9, so the plain file is the only one tried.
    cvars::r_width.SetInt(1024);
    cvars::r_height.SetInt(600);
    g_tried.clear();
    EXPECT_TRUE(Define("EFFECT", "Effect { name \"p\" fileName \"ui\\fx\\glow.eff\" aspectDependent true }",
                       "ui\\e3.txt"));
    EXPECT_EQ(Join(g_tried), "ui\\fx\\glow.eff");
    // The first effect has no file and the second has an unquoted name; neither defines "q".
    EXPECT_FALSE(Define("EFFECT", "Effect { name \"q\" }\nEffect { name q fileName \"a.eff\" }", "ui\\e4.txt"));
    EXPECT_EQ(Find(kResEffect, "q"), -1);
}

TEST_F(UiResourceReadersTest, LongNamesAreRefusedNotCut) {
    WriteBytes("ui\\t.dds", SolidDds(4, 4));
    const std::string name(60, 'n');
    EXPECT_FALSE(Define("TEXTURE", "Texture { name \"" + name + "\" fileName \"ui\\t.dds\" }"));
    EXPECT_FALSE(Define("FRAME", "Frame " + name + " { class WndFrame }"));
    EXPECT_FALSE(Define("EFFECT", "Effect { name \"" + name + "\" fileName \"a.eff\" }"));
    // Looking up the first 59 characters would find a name that had been cut to fit.
    EXPECT_EQ(Find(kResTexture, name.substr(0, 59).c_str()), -1);
    EXPECT_EQ(Find(kResFrame, name.substr(0, 59).c_str()), -1);
    EXPECT_EQ(Find(kResEffect, name.substr(0, 59).c_str()), -1);
}

TEST_F(UiResourceReadersTest, CursorsReadTheirBlockAndReferenceTheirFrames) {
    WriteBytes("ui\\c.dds", SolidDds(32, 32));
    WriteText("ui\\t.txt",
              "Texture { name \"cur_01\" fileName \"ui\\c.dds\" }\nTexture { name \"cur_02\" fileName \"ui\\c.dds\" }");
    WriteList("ui\\tl.txt", {{"ui\\t.txt", "TEXTURE", "G"}});
    // The frame textures must exist before the cursor is read, since it looks them up by name.
    ASSERT_TRUE(store.LoadResourceListFile("ui\\tl.txt"));
    ASSERT_TRUE(store.LoadGroup("G"));
    // Frame names are the texture name plus a two-digit number from 01. There is no "cur_03", so
    // the third frame has no texture, which does not fail the cursor.
    EXPECT_TRUE(Define("CURSOR", "Cursor { name \"arrow\" texture \"cur\" numFrames 3 size 32 32 spot 2 3 fps 10 }"));
    auto* cursor = static_cast<UiCursor*>(Get<UiResourceCursor>(Find(kResCursor, "arrow"))->GetCursor());
    ASSERT_NE(cursor, nullptr);
    EXPECT_EQ(cursor->GetNumFrames(), 3);
    EXPECT_EQ(cursor->GetTextureForFrame(0), Find(kResTexture, "cur_01"));
    EXPECT_EQ(cursor->GetTextureForFrame(1), Find(kResTexture, "cur_02"));
    EXPECT_EQ(cursor->GetTextureForFrame(2), -1);
    // One reference is the store's own and one is the cursor's.
    EXPECT_EQ(store.GetResource(Find(kResTexture, "cur_01"))->GetRefCount(), 2);
    EXPECT_EQ(cursor->GetWidth(), 32.0f);
    EXPECT_EQ(cursor->GetSpotX(), 2.0f);
    EXPECT_EQ(cursor->GetSpotY(), 3.0f);
    EXPECT_EQ(cursor->GetFps(), 10.0f);
    // Refused in turn: no name, no texture, too many frames, and a negative number of frames.
    EXPECT_FALSE(Define("CURSOR", "Cursor { texture \"cur\" }\nCursor { name \"x\" }\n"
                                  "Cursor { name \"y\" texture \"cur\" numFrames 257 }\n"
                                  "Cursor { name \"z\" texture \"cur\" numFrames -1 }",
                        "ui\\c2.txt"));
    for (const char* n : {"x", "y", "z"}) EXPECT_EQ(Find(kResCursor, n), -1) << n;
    // The resource's end gives the frame references back.
    store.UnloadResource(Find(kResCursor, "arrow"), true, false);
    EXPECT_EQ(store.GetResource(Find(kResTexture, "cur_01"))->GetRefCount(), 1);
}

// OBJ definitions make windows through the UI manager.
class UiObjDefinitionsTest : public UiResourceReadersTest {
protected:
    void SetUp() override {
        UiResourceReadersTest::SetUp();
        RegisterClassInfo(UiManager::s_classInfo);
        manager = UiManager::Create();
        g_uiManager = manager;
        // The manager gets a store of its own, separate from the fixture's; the test reaches it
        // through Resources().
        manager->Init(-1, -1, nullptr, new UiResourceStore());
    }
    void TearDown() override {
        // The manager goes while the global still points to it and before the base fixture is torn
        // down.
        delete manager;
        g_uiManager = nullptr;
        UiResourceReadersTest::TearDown();
    }
    UiManager* manager = nullptr;
};

TEST_F(UiObjDefinitionsTest, ObjectsAreMadeFromScriptTablesAndPostLoaded) {
    // The script table supplies the window's class and properties, and F_PostLoad leaves a mark
    // that shows it was run.
    ASSERT_TRUE(Run("UI = UI or {}\nUI.Panel = { def = { className = 'Wnd', props = { name = 'Panel' } } }\n"
                    "function UI.Panel:F_PostLoad() __postLoaded = true return true end"));
    auto* objStore = static_cast<UiResourceStore*>(manager->Resources());
    // The 5 is not a string and "UI.Nothing" has no table. Either is a fault in the file, but
    // "UI.Panel" before them is still made.
    WriteText("ui\\o.txt", "\"UI.Panel\" 5 \"UI.Nothing\"");
    WriteList("ui\\ol.txt", {{"ui\\o.txt", "OBJ", "G"}});
    ASSERT_TRUE(objStore->LoadResourceListFile("ui\\ol.txt"));
    EXPECT_FALSE(objStore->LoadDefinitionFile(0, kResObj, nullptr));
    ASSERT_TRUE(Run("assert(__postLoaded == true)"));
    ASSERT_EQ(objStore->SlotCount(3), 1);
    // Type 3, generation 1, slot 0: the first object in a fresh store.
    const UiResourceHandle h = MakeUiResourceHandle(3, 1, 0);
    auto* r = static_cast<UiResourceObj*>(objStore->GetResource(h));
    ASSERT_NE(r, nullptr);
    // The resource keeps the window's handle, which the manager resolves.
    Wnd* w = manager->GetWindow(r->Object());
    ASSERT_NE(w, nullptr);
    // The name comes from the table's props, not from the path "UI.Panel" in the file.
    EXPECT_STREQ(r->GetName(), "Panel");
    EXPECT_STREQ(w->GetName(), "Panel");
}

}  // namespace vk2::test
