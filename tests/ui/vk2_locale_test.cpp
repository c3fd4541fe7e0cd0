// The locale: its scripts, selecting languages, the language-changed message,
// the conversion kinds and the character-set queries.
#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/console/cvar_table.h"
#include "core/files/file_server.h"
#include "core/kernel/message_bus.h"
#include "support/log_capture.h"
#include "ui/locale/vk2_locale.h"
#include "ui_test_objects.h"

namespace vk2::test {
namespace {

// Keeps every message together with the code page in force when it was delivered. The page starts
// at -1, which tells "no message yet" from page 0.
class LanguageListener : public BusListener {
public:
    void OnMessage(const BusMessage& m) override {
        messages.push_back({m.id, m.a, m.b});
        // The new state is in place when the message arrives.
        codePageSeen = Vk2Locale::GetCodePage();
    }
    std::vector<std::array<int, 3>> messages;
    int codePageSeen = -1;
};

// Besides plain entries the table holds the awkward ones: a page given as text, a flag given as a
// number, a missing or unreadable page, a page without a character set, an entry that is no table,
// and a 100-letter name.
const char kDefault[] =
    "locale = { languages = {\n"
    "  ENGLISH = { codePage = 1252 },\n"
    "  RUSSIAN = { codePage = '1251' },\n"
    "  JAPANESE = { codePage = 932, isHieroglyphic = true },\n"
    "  NUMBERED = { codePage = 1250, isHieroglyphic = 1 },\n"
    "  NOPAGE = { isHieroglyphic = false },\n"
    "  BADPAGE = { codePage = 'abc' },\n"
    "  ODDPAGE = { codePage = 4242 },\n"
    "  FLAT = 5,\n"
    "  [string.rep('L', 100)] = { codePage = 1253 },\n"
    "} }\n";

class LocaleTest : public UiScriptTest {
protected:
    void SetUp() override {
        namespace fs = std::filesystem;
        // The process id and the test name keep tests that run at the same time out of each
        // other's directory.
        m_dir = fs::temp_directory_path() /
                ("vk2_locale_" + std::to_string(::getpid()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(m_dir / "gamedata");
        UiScriptTest::SetUp();
        // The locale's state is static, so whatever an earlier test selected is cleared before
        // this one starts.
        Vk2Locale::Shutdown();
        MessageBus* bus = CreateMessageBus();
        // The bus gets the address of a fixture member. TearDown destroys the bus while that
        // member still exists.
        const int slot = bus->AddListener(&listener);
        bus->Subscribe(slot, Vk2Locale::kMsgLanguageChanged);
    }
    void TearDown() override {
        Vk2Locale::Shutdown();
        DestroyMessageBus();
        FileServer::Shutdown();
        UiScriptTest::TearDown();
        std::error_code ec;
        // The error_code overload keeps a failed removal from throwing out of TearDown.
        std::filesystem::remove_all(m_dir, ec);
    }
    void Write(const char* name, const std::string& text) {
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement and can be read by the next.
        std::ofstream(m_dir / name, std::ios::binary) << text;
    }
    // Writes a list with a single root and starts the file server from it. A failed assertion
    // leaves this helper but not the calling test.
    void Mount(const std::string& root) {
        const auto list = m_dir / "datasources.txt";
        std::ofstream(list) << root << "\n";
        ASSERT_TRUE(FileServer::Init(list.c_str()));
    }
    void MountOwn() { Mount(m_dir.string()); }

    std::filesystem::path m_dir;
    LanguageListener listener;
};

TEST_F(LocaleTest, ScriptsAndTheirOrder) {
    Write("gamedata/locale_default.lua", kDefault);
    MountOwn();
    Vk2Locale::Init();
    // Init runs the scripts but selects nothing: the language is empty and the code page 0 until
    // SetLanguage succeeds.
    EXPECT_STREQ(Vk2Locale::GetLanguage(), "");
    EXPECT_EQ(Vk2Locale::GetCodePage(), 0);
    ScriptDict entry;
    EXPECT_TRUE(Vk2Locale::GetLanguageTable("JAPANESE", entry));
    EXPECT_FALSE(Vk2Locale::GetLanguageTable("FLAT", entry));

    // The override runs second and wins.
    Write("gamedata/locale.lua", "locale.languages.ENGLISH = { codePage = 1250 }");
    // The override was written after mounting, so the server is remounted before Init looks for
    // it. It turns page 1252 from the default script into 1250.
    FileServer::Remount();
    Vk2Locale::Init();
    ASSERT_TRUE(Vk2Locale::SetLanguage("ENGLISH"));
    EXPECT_EQ(Vk2Locale::GetCodePage(), 1250);
}

TEST_F(LocaleTest, AFailingScriptIsLoggedAndSkipped) {
    // The open brace makes this a syntax error. The second script therefore defines the whole
    // table itself and shows that it still runs after the first has failed.
    Write("gamedata/locale_default.lua", "locale = {");
    Write("gamedata/locale.lua", "locale = { languages = { ENGLISH = { codePage = 1252 } } }");
    MountOwn();
    // The capture begins after mounting, so the single error counted below comes from Init.
    LogCapture log(static_cast<uint32_t>(LogLevel::ERROR));
    Vk2Locale::Init();
    const auto errors = log.Errors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].rfind("Script error: ", 0), 0u) << errors[0];
    EXPECT_TRUE(Vk2Locale::SetLanguage("ENGLISH"));

    // A missing default is logged too.
    std::filesystem::remove(m_dir / "gamedata/locale_default.lua");
    FileServer::Remount();
    // Clearing drops the earlier syntax error, so the count below belongs to the second Init
    // alone.
    log.Clear();
    Vk2Locale::Init();
    EXPECT_EQ(log.Count(LogLevel::ERROR, "Script error: "), 1);
}

TEST_F(LocaleTest, SelectingLanguages) {
    Write("gamedata/locale_default.lua", kDefault);
    MountOwn();
    Vk2Locale::Init();
    using Msg = std::array<int, 3>;

    ASSERT_TRUE(Vk2Locale::SetLanguage("ENGLISH"));
    EXPECT_EQ(listener.messages, (std::vector<Msg>{{50051, 0, 0}}));
    EXPECT_EQ(listener.codePageSeen, 1252);
    // Selecting the current language again succeeds but sends no second message.
    EXPECT_TRUE(Vk2Locale::SetLanguage("ENGLISH"));
    EXPECT_EQ(listener.messages.size(), 1u);

    // Entries that cannot be selected change nothing and send nothing.
    for (const char* bad : {"NOPAGE", "BADPAGE", "FLAT", "MISSING", ""}) {
        EXPECT_FALSE(Vk2Locale::SetLanguage(bad)) << bad;
    }
    EXPECT_FALSE(Vk2Locale::SetLanguage(nullptr));
    EXPECT_STREQ(Vk2Locale::GetLanguage(), "ENGLISH");
    EXPECT_EQ(Vk2Locale::GetCodePage(), 1252);
    EXPECT_EQ(listener.messages.size(), 1u);

    // This entry gives its page as the text '1251', which is accepted as a number.
    ASSERT_TRUE(Vk2Locale::SetLanguage("RUSSIAN"));
    EXPECT_EQ(Vk2Locale::GetCodePage(), 1251);
    EXPECT_EQ(Vk2Locale::GetCharsetForCodePage(Vk2Locale::GetCodePage()), 204);
    ASSERT_TRUE(Vk2Locale::SetLanguage("NUMBERED"));
    // The entry has isHieroglyphic = 1, and the number does not count as true.
    EXPECT_FALSE(Vk2Locale::IsHieroglyphic());
    ASSERT_TRUE(Vk2Locale::SetLanguage("JAPANESE"));
    EXPECT_TRUE(Vk2Locale::IsHieroglyphic());
    // A page without a known character set can still be selected, and its charset falls back to 0.
    // The entry has no hieroglyphic flag, so the one left by JAPANESE must be cleared.
    ASSERT_TRUE(Vk2Locale::SetLanguage("ODDPAGE"));
    EXPECT_EQ(Vk2Locale::GetCodePage(), 4242);
    EXPECT_EQ(Vk2Locale::GetCharsetForCodePage(4242), 0);
    EXPECT_FALSE(Vk2Locale::IsHieroglyphic());

    // A long name is kept whole, so selecting it again is recognised.
    const std::string longName(100, 'L');
    ASSERT_TRUE(Vk2Locale::SetLanguage(longName.c_str()));
    const size_t sent = listener.messages.size();
    EXPECT_TRUE(Vk2Locale::SetLanguage(longName.c_str()));
    EXPECT_EQ(listener.messages.size(), sent);
    EXPECT_EQ(std::string(Vk2Locale::GetLanguage()), longName);

    // Without the tables nothing can be selected.
    ASSERT_TRUE(Run("locale = { languages = 3 }"));
    // The script tables were replaced after Init, so this fails because SetLanguage looks at them
    // on each selection and keeps no copy of its own.
    EXPECT_FALSE(Vk2Locale::SetLanguage("ENGLISH"));
    ASSERT_TRUE(Run("locale = 'x'"));
    EXPECT_FALSE(Vk2Locale::SetLanguage("ENGLISH"));
}

TEST_F(LocaleTest, TheBundledDefaultSelectsEnglish) {
    Mount(VK2_FIXTURES_DIR "/../../data");
    Vk2Locale::Init();
    // An empty cl_lastLanguage selects ENGLISH.
    ASSERT_TRUE(cvars::cl_lastLanguage.SetString(""));
    ASSERT_TRUE(Vk2Locale::SelectStartupLanguage());
    // The cvar outlives this test, so it is not left empty for the tests that follow.
    cvars::cl_lastLanguage.SetString("ENGLISH");
    EXPECT_STREQ(Vk2Locale::GetLanguage(), "ENGLISH");
    EXPECT_EQ(Vk2Locale::GetCodePage(), 1252);
    EXPECT_FALSE(Vk2Locale::IsHieroglyphic());
}

TEST_F(LocaleTest, ConversionKinds) {
    Write("gamedata/locale_default.lua", kDefault);
    MountOwn();
    Vk2Locale::Init();
    // The same word in both encodings: the accented letter takes two bytes in UTF-8 and one byte,
    // E9, in the other form.
    const std::string utf8 = "caf\xC3\xA9";
    const std::string ansi = "caf\xE9";
    // The two languages differ in the hieroglyphic flag, and kind 2 follows it: UTF-8 when it is
    // set, single bytes when not. Kinds 0 and 1 give the same result under both languages, and
    // kind 7 behaves as kind 0.
    for (const char* language : {"ENGLISH", "JAPANESE"}) {
        ASSERT_TRUE(Vk2Locale::SetLanguage(language));
        const bool hiero = Vk2Locale::IsHieroglyphic();
        EXPECT_EQ(std::u16string(Vk2Locale::ToWide(0, ansi.c_str())), u"caf\u00E9");
        EXPECT_EQ(std::u16string(Vk2Locale::ToWide(1, utf8.c_str())), u"caf\u00E9");
        EXPECT_EQ(std::u16string(Vk2Locale::ToWide(7, ansi.c_str())), u"caf\u00E9");
        EXPECT_EQ(std::u16string(Vk2Locale::ToWide(2, (hiero ? utf8 : ansi).c_str())), u"caf\u00E9");
        EXPECT_EQ(std::string(Vk2Locale::ToMultiByte(2, u"caf\u00E9")), hiero ? utf8 : ansi);
        EXPECT_EQ(std::string(Vk2Locale::ToMultiByte(0, u"caf\u00E9")), ansi);
        EXPECT_EQ(std::string(Vk2Locale::ToMultiByte(1, u"caf\u00E9")), utf8);
    }
    // A null text converts to an empty one, so the result can be used without a check.
    EXPECT_EQ(std::u16string(Vk2Locale::ToWide(0, nullptr)), u"");

    // 6,143 units survive; a longer text keeps its first 6,143.
    const std::string fits(6143, 'a');
    // With its terminator such a text takes 6,144 units. A longer input is cut without any sign to
    // the caller, as the 7,000 characters below show.
    EXPECT_EQ(std::u16string(Vk2Locale::ToWide(0, fits.c_str())).size(), 6143u);
    const std::u16string wide(6143, u'b');
    EXPECT_EQ(std::string(Vk2Locale::ToMultiByte(0, wide.c_str())).size(), 6143u);
    const std::string longer(7000, 'a');
    EXPECT_EQ(std::u16string(Vk2Locale::ToWide(0, longer.c_str())).size(), 6143u);

    EXPECT_EQ(Vk2Locale::GetCharsetForCodePage(1251), 204);
    // Charset 0 is also what the unknown page 4242 gives, so it does not identify a page.
    EXPECT_EQ(Vk2Locale::GetCharsetForCodePage(65001), 0);
    EXPECT_TRUE(Vk2Locale::IsMultiByteCharset(128));
    EXPECT_FALSE(Vk2Locale::IsMultiByteCharset(204));
    EXPECT_FALSE(Vk2Locale::IsMultiByteCharset(0));
}

}  // namespace
}  // namespace vk2::test
