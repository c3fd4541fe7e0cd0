/*
 * Checks copying text to the clipboard and pasting it back through a backend of two function
 * pointers, so the system clipboard is not used. The fake keeps its state in statics that outlive
 * a test, so SetUp resets them before each one. Copy and paste return 1 or 0, and a paste with
 * nothing to deliver leaves the caller's buffer as it was.
 */
#include "core/text/clipboard_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/os/clipboard.h"

namespace vk2 {
namespace {

// A clipboard of the test's own in place of the system's.
struct FakeClipboard {
    static inline bool available = true;
    static inline bool hasText = false;
    static inline std::string text;

    static bool Get(std::string& out, bool& has) {
        if (!available) return false;
        has = hasText;
        if (hasText) out = text;
        return true;
    }
    static bool Set(const char* t) {
        if (!available) return false;
        text = t;
        hasText = true;
        return true;
    }
};

class ClipboardText : public testing::Test {
protected:
    void SetUp() override {
        FakeClipboard::available = true;
        FakeClipboard::hasText = false;
        FakeClipboard::text.clear();
        plat::SetClipboardBackend(&m_backend);
    }
    // Clears the backend before the fixture, and m_backend with it, is destroyed.
    void TearDown() override { plat::SetClipboardBackend(nullptr); }

    plat::ClipboardBackend m_backend{&FakeClipboard::Get, &FakeClipboard::Set};
};

TEST_F(ClipboardText, CopyThenPasteIsCutToTheBuffer) {
    EXPECT_EQ(CopyTextToClipboard("clipboard text"), 1);
    EXPECT_EQ(FakeClipboard::text, "clipboard text");
    // Ten bytes hold nine characters and the terminator, so the paste ends after "clipboard".
    char buf[10];
    EXPECT_EQ(PasteTextFromClipboard(buf, sizeof(buf)), 1);
    EXPECT_STREQ(buf, "clipboard");
    // Null is copied as an empty text; Set could not assign a null pointer to its std::string.
    EXPECT_EQ(CopyTextToClipboard(nullptr), 1);
    EXPECT_EQ(FakeClipboard::text, "");
}

TEST_F(ClipboardText, NoTextNoBufferOrNoClipboard) {
    char buf[8] = "keep";
    EXPECT_EQ(PasteTextFromClipboard(buf, sizeof(buf)), 1);  // nothing to paste
    EXPECT_STREQ(buf, "keep");
    FakeClipboard::hasText = true;
    FakeClipboard::text = "x";
    EXPECT_EQ(PasteTextFromClipboard(nullptr, 8), 0);
    FakeClipboard::available = false;
    EXPECT_EQ(PasteTextFromClipboard(buf, sizeof(buf)), 0);
    EXPECT_STREQ(buf, "keep");
    EXPECT_EQ(CopyTextToClipboard("y"), 0);
}

}  // namespace
}  // namespace vk2
