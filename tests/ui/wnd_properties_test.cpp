// Window properties, user data and the tooltip text.
#include "ui_routing_fixture.h"

namespace vk2::test {
namespace {

using WndPropertiesTest = UiRoutingTest;

TEST_F(WndPropertiesTest, TableLookupsAndDefaults) {
    StartManager();
    Wnd* w = NewWnd("W");
    EXPECT_EQ(w->GetPropertyId("rect"), 1);
    // Names are matched by exact case, and an unknown one gives -1.
    EXPECT_EQ(w->GetPropertyId("Rect"), -1);
    // Id 2 is a gap in the table: it has no name, kind 0 and no default, and the id list below
    // skips it.
    EXPECT_EQ(w->GetPropertyName(2), nullptr);
    EXPECT_STREQ(w->GetPropertyName(11), "isPrototype");
    EXPECT_EQ(w->GetPropertyKind(3), 1);
    EXPECT_EQ(w->GetPropertyKind(2), 0);
    EngineArray<int32_t> ids;
    w->GetPropertyIds(ids);
    const std::vector<int32_t> got(ids.begin(), ids.end());
    EXPECT_EQ(got, (std::vector<int32_t>{0, 1, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
    ids.Release();
    UiValue v;
    ASSERT_TRUE(w->GetDefaultPropertyValue(6, v));
    EXPECT_EQ(v.Type(), kUiInt);
    EXPECT_EQ(v.AsInt(), -1);
    ASSERT_TRUE(w->GetDefaultPropertyValue(5, v));
    EXPECT_TRUE(v.AsBool());
    EXPECT_FALSE(w->GetDefaultPropertyValue(2, v));
}

TEST_F(WndPropertiesTest, SetAndGet) {
    StartManager();
    ASSERT_TRUE(manager->IsInitialised());
    const UiResourceHandle hint = store->Add("hint", kResString);
    store->Resource(hint)->text = u"from resource";
    Wnd* w = NewWnd("W");
    UiValue v;
    v.SetBounds(0, 0, 640, 480);
    // The bounds are meant for a 1280 by 960 screen and are scaled by 0.8, so 640 becomes 512 and
    // 480 becomes 384.
    EXPECT_TRUE(w->SetProperty(1, v, UiResolution{1280, 960}));
    const UiRect r = w->GetRect();
    EXPECT_FLOAT_EQ(r.w, 512);
    EXPECT_FLOAT_EQ(r.h, 384);

    // A leading caret names a string resource. This one exists, so the property stores its handle
    // and reads back as an int, while the tooltip takes the resource's text.
    v.SetString("^hint");
    EXPECT_TRUE(w->SetProperty(10, v, {}));
    ASSERT_TRUE(w->GetProperty(10, v));
    EXPECT_EQ(v.Type(), kUiInt);
    EXPECT_EQ(v.AsInt(), hint);
    EXPECT_EQ(w->GetTooltipTextObject().Text(), u"from resource");

    // For an unknown resource the call still succeeds and keeps the string as written, caret
    // included.
    v.SetString("^nothing");
    EXPECT_TRUE(w->SetProperty(10, v, {}));
    ASSERT_TRUE(w->GetProperty(10, v));
    EXPECT_EQ(v.Type(), kUiString);
    EXPECT_STREQ(v.ToString(), "^nothing");

    // A rename refused because a sibling has the name reports false.
    Wnd* parent = NewWnd("P");
    Wnd* a = NewWnd("a");
    Wnd* b = NewWnd("b");
    parent->AddChild(a, false, true);
    parent->AddChild(b, false, true);
    v.SetString("a");
    EXPECT_FALSE(b->SetProperty(0, v, {}));
    EXPECT_STREQ(b->GetName(), "b");
    EXPECT_FALSE(b->SetProperty(2, v, {}));
}

TEST_F(WndPropertiesTest, UserDataBounds) {
    StartManager();
    Wnd* w = NewWnd("W");
    w->SetNumUserData(2);
    // Index 3 is outside the two slots, so the write is dropped and the read gives 0.
    w->SetI(3, 7);
    EXPECT_EQ(w->GetI(3), 0);
    w->SetI(1, 7);
    EXPECT_EQ(w->GetI(1), 7);
    w->SetNumUserData(4);
    // The count only grows. Asking for 1 or -5 leaves it at 4, and the 7 in slot 1 survives the
    // resizing.
    w->SetNumUserData(1);
    w->SetNumUserData(-5);
    EXPECT_EQ(w->GetNumUserData(), 4);
    EXPECT_EQ(w->GetI(1), 7);
    // An index past the end and a slot that was not set both read as zeros.
    EXPECT_TRUE(w->GetQ(9) == (Quat{0, 0, 0, 0}));
    EXPECT_TRUE(w->GetQ(3) == (Quat{0, 0, 0, 0}));
}

}  // namespace
}  // namespace vk2::test
