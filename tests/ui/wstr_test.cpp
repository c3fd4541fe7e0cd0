// WStr: the script methods, the shared Substr result, self-safe Append and
// Copy, and conversions by the language rule.
#include <string>

#include "support/log_capture.h"
#include "ui/locale/vk2_locale.h"
#include "ui/locale/wstr.h"
#include "ui_test_objects.h"

namespace vk2::test {
namespace {

// Shares two strings between C++ and script as the globals a and b, so a test can change them on
// one side and check them on the other.
class WStrTest : public UiScriptTest {
protected:
    void SetUp() override {
        UiScriptTest::SetUp();
        // The language is global state. It is cleared before and after each test so that none
        // inherits it from another.
        Vk2Locale::Shutdown();
        a.Assign(u"abcdef");
        SetGlobalObject("a", &a);
        SetGlobalObject("b", &b);
    }
    void TearDown() override {
        Vk2Locale::Shutdown();
        UiScriptTest::TearDown();
    }
    void Language(bool hieroglyphic) {
        ASSERT_TRUE(Run(std::string("locale = { languages = { L = { codePage = 1252, "
                                    "isHieroglyphic = ") +
                        (hieroglyphic ? "true" : "false") + " } } }"));
        // Each call defines a language with the same name L, so the one in use is dropped before
        // the new definition is selected.
        Vk2Locale::Shutdown();
        ASSERT_TRUE(Vk2Locale::SetLanguage("L"));
    }
    // A script error is returned as text, so it shows up in the failed comparison.
    std::string Eval(const std::string& expr) {
        if (!Run("__r = " + expr)) return "error: " + std::string(g_scriptServer.GetLastError());
        return GlobalString("__r");
    }
    WStr a, b;
};

TEST_F(WStrTest, Substrings) {
    struct Case {
        const char* call;
        std::u16string text;
    };
    // Starts count from 0 and lengths are cut at the end, so (4, 10) on six characters gives the
    // last two. A length of -1 runs to the end. A start that is negative, or at or past the end,
    // gives an empty string.
    const Case cases[] = {
        {"a:Substr(2, 3)", u"cde"}, {"a:Substr(4, 10)", u"ef"}, {"a:Substr(0, -1)", u"abcdef"},
        {"a:Substr(6, 1)", u""},    {"a:Substr(9, 1)", u""},    {"a:Substr(-1, 3)", u""},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(Run(std::string("s = ") + c.call)) << g_scriptServer.GetLastError();
        EXPECT_EQ(WStr::SharedSubstr().Text(), c.text) << c.call;
    }
    // Both calls return the same object, so after the second one the variable first also reads
    // "b". A script that wants to keep a result has to copy it.
    ASSERT_TRUE(Run("first = a:Substr(0, 1) second = a:Substr(1, 1) same = rawequal(first, second)"));
    bool same = false;
    g_scriptServer.Globals().GetBool("same", same);
    EXPECT_TRUE(same);
    EXPECT_EQ(WStr::SharedSubstr().Text(), u"b");
    EXPECT_TRUE(WStr::SharedSubstr().IsEngineOwned());
    EXPECT_FALSE(a.IsEngineOwned());
    // The shared object cut from itself.
    ASSERT_TRUE(Run("local s = a:Substr(1, 4) s:Substr(1, 2)"));
    // Source and target are one object here: "bcde" cut from 1 for 2 characters must give "cd".
    EXPECT_EQ(WStr::SharedSubstr().Text(), u"cd");
}

TEST_F(WStrTest, AppendCopyAndClear) {
    a.Assign(u"ab");
    // Append returns the object it was called on. Appending a string to itself must double it
    // once, "ab" to "abab".
    EXPECT_EQ(Eval("tostring(rawequal(a:Append(a), a))"), "true");
    EXPECT_EQ(a.Text(), u"abab");
    ASSERT_TRUE(Run("a:Append(nil) b:Copy(a) a:Copy(a)"));
    EXPECT_EQ(a.Text(), u"abab");
    EXPECT_EQ(b.Text(), u"abab");

    LogCapture log(static_cast<uint32_t>(LogLevel::ERROR));
    // Copying nil logs an error and leaves the old text in place.
    ASSERT_TRUE(Run("b:Copy(nil)"));
    EXPECT_TRUE(log.Has(LogLevel::ERROR, "WStr::Copy(): null parameter"));
    EXPECT_EQ(b.Text(), u"abab");

    EXPECT_EQ(Eval("a:GetLength()"), "4");
    EXPECT_EQ(Eval("tostring(a:IsEmpty())"), "false");
    ASSERT_TRUE(Run("a:Clear()"));
    EXPECT_EQ(Eval("tostring(a:IsEmpty())"), "true");
    UiObj obj;
    SetGlobalObject("obj", &obj);
    // The error is caught inside the script, so its message can be compared as a plain string.
    ASSERT_TRUE(Run("ok, err = pcall(function() a:Append(obj) end)"));
    EXPECT_EQ(GlobalString("err"), "WStr object type expected, got UiObj");
}

TEST_F(WStrTest, ConversionsFollowTheLanguage) {
    Language(false);
    // In code page 1252 the single byte 233 is the accented e, and it converts back to the same
    // byte.
    ASSERT_TRUE(Run("a:FromMultiByte('caf\\233') back = a:ToMultiByte()"));
    EXPECT_EQ(a.Text(), u"caf\u00E9");
    EXPECT_EQ(GlobalString("back"), "caf\xE9");

    Language(true);
    // A hieroglyphic language converts as UTF-8 instead, so the accented e takes the two bytes 195
    // and 169.
    ASSERT_TRUE(Run("a:FromMultiByte('caf\\195\\169 \\240\\159\\152\\128') back = a:ToMultiByte()"));
    EXPECT_EQ(a.Text(), u"caf\u00E9 \U0001F600");
    EXPECT_EQ(GlobalString("back"), "caf\xC3\xA9 \xF0\x9F\x98\x80");
    // The length counts UTF-16 units. One character beyond U+FFFF takes a surrogate pair, hence 2.
    ASSERT_TRUE(Run("a:FromMultiByte('\\240\\159\\152\\128') n = a:GetLength()"));
    EXPECT_EQ(Eval("n"), "2");

    ASSERT_TRUE(Run("a:FromMultiByte(nil)"));
    EXPECT_TRUE(a.IsEmpty());
    // A number is accepted and taken as its text.
    ASSERT_TRUE(Run("a:FromMultiByte(12)"));
    EXPECT_EQ(a.Text(), u"12");
}

}  // namespace
}  // namespace vk2::test
