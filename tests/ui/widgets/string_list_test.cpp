// The string list: style setters by state, measuring with the fixture
// fonts, the shared item text, finding texts, steps and styles taken at
// load, and the references its background textures hold.
#include "list_widget_fixture.h"
#include "ui/fonts/text_layout.h"
#include "ui/widgets/lists/string_list.h"

namespace vk2::test {
namespace {

// Provides a device, fonts and the scroll prototype that the lists name. Tests call PostLoad on a
// list themselves, so that they can set properties and layers before it runs.
class StringListTest : public ListWidgetTest {
protected:
    void SetUp() override {
        ListWidgetTest::SetUp();
        StartDevice();
        RegisterClassInfo(WStr::s_classInfo);
        Start();
        StartFonts();
        ScrollPrototype();
    }
    // The list comes back before PostLoad; a caller has to run that once its own settings are in
    // place.
    StringList* MakeList(const char* name, uint32_t style = LS_VERTICAL) {
        auto* l = Create<StringList>("StringList", name, {100, 100, 300, 120});
        BindWindowScriptTable(l, name, "");
        l->SetListStyle(style);
        l->SetScrollPrototype("ScrollProto");
        return l;
    }
    void Fill(StringList* l, std::initializer_list<const char16_t*> texts) {
        // Inserting at the current count appends, so the items keep the order of the texts.
        for (const char16_t* t : texts) l->InsertItemText(t, l->GetNumItems());
    }
    int Refs(UiResourceHandle h) { return store->Resource(h)->refs; }
};

TEST_F(StringListTest, StyleSettersByState) {
    StringList* l = MakeList("list");
    l->PostLoad();
    // State 4 stands for the four states 0 to 3 when setting. When reading, it names no single
    // state, so the getters answer -1, -1, 0 and nil. State 5 is out of range and has to pass
    // without a script error.
    ASSERT_TRUE(Run("local l = UI.list.w l:SetItemsTextColor(0x11223344, 4) __a = {} "
                    "for s = 0, 3 do __a[#__a + 1] = string.format('%x', l:GetItemsTextColor(s)) end "
                    "l:SetItemsTextColor(5, 5) l:SetItemsBgColor(7, 1) "
                    "__a[#__a + 1] = tostring(l:GetItemsTextColor(4)) __a[#__a + 1] = tostring(l:GetItemsFont(4)) "
                    "__a[#__a + 1] = tostring(l:GetItemsTextFormatFlags(4)) "
                    "__a[#__a + 1] = tostring(l:GetItemsBgTextureName(4)) "
                    "__a[#__a + 1] = tostring(l:GetItemsBgColor(1)) __a = table.concat(__a, ' ')"));
    EXPECT_EQ(GlobalString("__a"), "11223344 11223344 11223344 11223344 -1 -1 0 nil 7");
    // The format flags a style has when neither a setter nor an items layer gave others.
    EXPECT_EQ(l->GetStyle(0)->formatFlags, 0xA1u);
}

TEST_F(StringListTest, MeasuringWithTheStateFont) {
    StringList* v = MakeList("vertical");
    v->PostLoad();
    Fill(v, {u"one", u"two"});
    EXPECT_FLOAT_EQ(v->GetItemSize(0), 0.0f);  // no font
    v->SetItemsFont(font, ITEM_STATE_ALL);
    // The layout is worked out again after the font change; an item of the vertical list is then
    // one line of the font high.
    v->RecalcLayot();
    EXPECT_FLOAT_EQ(v->GetItemSize(1), symbol);

    StringList* h = MakeList("horizontal", LS_HORIZONTAL);
    h->PostLoad();
    // Just the normal state gets a font, so an item's size shows which state it was measured with.
    h->SetItemsFont(font, ITEM_STATE_NORMAL);
    h->SetItemsTextFormatFlags(TF_LEFT | TF_TOP | TF_SINGLELINE, ITEM_STATE_NORMAL);
    Fill(h, {u"a", u"a wider text", u"mm"});
    h->SelectItem(2, 0);
    h->RecalcLayot();  // item 2 measures with the selected state: no font
    const TextRect area{0, 0, 1024, h->GetClientRect().h};
    for (int i : {0, 1}) {
        TextRect out;
        fonts->MeasureText(h->GetItem(i).c_str(), font, area, TF_LEFT | TF_TOP | TF_SINGLELINE, &area,
                           kDefaultSpacing, kDefaultSpacing, kDefaultSpacing, &out);
        EXPECT_FLOAT_EQ(h->GetItemSize(i), out.w) << i;
        // Keeps the comparison above from passing with two zero widths.
        EXPECT_GT(out.w, 0.0f);
    }
    EXPECT_FLOAT_EQ(h->GetItemSize(2), 0.0f);
}

TEST_F(StringListTest, SharedItemTextAndFinding) {
    StringList* l = MakeList("list");
    l->PostLoad();
    Fill(l, {u"Alpha", u"beta", u"Gamma"});
    // GetItemString hands out one shared object that the next call overwrites, so a also reads
    // "Gamma" once b is fetched. A caller that needs a text for longer has to copy it.
    ASSERT_TRUE(Run("local l = UI.list.w local a = l:GetItemString(0) local b = l:GetItemString(2) "
                    "__a = a:ToMultiByte() .. '|' .. b:ToMultiByte() __f = tostring(l:FindItemId(b))"))
        << g_scriptServer.GetLastError();
    EXPECT_EQ(GlobalString("__a"), "Gamma|Gamma");
    EXPECT_EQ(GlobalString("__f"), "2");
    EXPECT_TRUE(l->GetItemString(1)->IsEngineOwned());
    EXPECT_EQ(l->FindItemId(u"Gamma"), 2);
    // Finding compares the whole text and its case, so neither another case nor a beginning
    // matches.
    EXPECT_EQ(l->FindItemId(u"gamma"), -1);
    EXPECT_EQ(l->FindItemId(u"Gam"), -1);
    EXPECT_EQ(l->InsertItemText(nullptr, 0), -1);
}

TEST_F(StringListTest, StepsAndStylesAtLoad) {
    StringList* l = MakeList("list");
    UiValue v;
    v.SetFloat(4);
    // Set before PostLoad, which takes the steps. The list has no font, so the gap of 4 is the
    // length left for both.
    l->SetProperty(l->GetPropertyId("spaceBwItems"), v, {});
    l->PostLoad();
    EXPECT_FLOAT_EQ(l->GetScrollStep(), 4.0f);
    EXPECT_FLOAT_EQ(l->GetScrollWheelStep(), 4.0f);

    StringList* t = MakeList("texts");
    auto* layer = static_cast<TextLayer*>(t->CreateLayer(kLayerText, 0, WA_NORMAL));
    layer->SetFont(font);
    layer->formatFlags = TF_RIGHT | TF_BOTTOM;
    layer->colour = 0xFF00FF00u;
    // Names the layer whose font, flags and colour PostLoad copies into the four states, so the
    // layer has to be filled in by then.
    t->SetItemsLayer(0);
    t->PostLoad();
    for (int s = 0; s < 4; ++s) {
        EXPECT_EQ(t->GetStyle(s)->font.handle, font) << s;
        EXPECT_EQ(t->GetStyle(s)->formatFlags, uint32_t(TF_RIGHT | TF_BOTTOM)) << s;
        EXPECT_EQ(t->GetStyle(s)->textColour, 0xFF00FF00u) << s;
    }
}

TEST_F(StringListTest, BackgroundTexturesHoldOneReferenceEach) {
    const UiResourceHandle white = store->Add("white", kResTexture);
    StringList* l = MakeList("list");
    l->PostLoad();
    EXPECT_EQ(Refs(white), 1);
    l->SetItemsBgTexture("white", ITEM_STATE_ALL);
    // One reference is the store's own and four belong to the states. Setting the same texture
    // again gives one back and takes one, so the count stays 5.
    EXPECT_EQ(Refs(white), 5);
    l->SetItemsBgTexture("white", ITEM_STATE_SELECTED);
    EXPECT_EQ(Refs(white), 5);
    l->SetItemsBgTexture("nothing", ITEM_STATE_SELECTED);
    // An unknown name drops the old reference and takes none, but the name is still kept.
    EXPECT_EQ(Refs(white), 4);
    EXPECT_EQ(l->GetStyle(1)->bgTexture, kUiResourceNone);
    EXPECT_STREQ(l->GetStyle(1)->bgTextureName.CStr(), "nothing");

    UiEvent e;
    e.id = kUiEventBeforeReloadResource;
    e.value1.SetInt(int32_t(kResTexture));
    EXPECT_TRUE(l->OnUiEvent(e));
    // The three states that held the texture let go of it and keep its name, by which the second
    // event finds it again. The selected state names "nothing" and stays empty, so the count
    // returns to 4, not 5.
    EXPECT_EQ(Refs(white), 1);
    EXPECT_EQ(l->GetStyle(0)->bgTexture, kUiResourceNone);
    EXPECT_STREQ(l->GetStyle(0)->bgTextureName.CStr(), "white");
    e.id = kUiEventAfterReloadResource;
    EXPECT_TRUE(l->OnUiEvent(e));
    EXPECT_EQ(l->GetStyle(0)->bgTexture, white);
    EXPECT_EQ(Refs(white), 4);

    // A copy takes the textures over with references of its own.
    auto* copy = Create<StringList>("StringList", "copy", {0, 0, 100, 100});
    BindWindowScriptTable(copy, "copy", "");
    Fill(l, {u"x", u"y"});
    EXPECT_TRUE(copy->InitFromPrototype(l));
    EXPECT_EQ(copy->GetNumItems(), 2);
    // The copy adds three references to the 4. Removing both lists gives back six, which leaves
    // the store's one.
    EXPECT_EQ(Refs(white), 7);
    manager->RemoveUiObj(copy->GetUiHandle());
    manager->RemoveUiObj(l->GetUiHandle());
    EXPECT_EQ(Refs(white), 1);
}

}  // namespace
}  // namespace vk2::test
