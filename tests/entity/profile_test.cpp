// The profile store over a user folder of the test's own: the file format,
// names and numbers, the size limit, corrupted and refused files, deleting,
// the saved settings, what survives a restart, failed writes and the text's
// own environment.
#include "entity/profile.h"

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "core/console/cvar.h"
#include "core/console/cvar_table.h"
#include "core/files/compression.h"
#include "core/files/file_server.h"
#include "core/kernel/startup_services.h"
#include "script/script_server.h"
#include "support/log_capture.h"

namespace vk2::ai {
namespace {

using test::LogCapture;

namespace fs = std::filesystem;

// A file that cannot be opened gives an empty string, the same as an empty file. Tests that
// compare a file's bytes with earlier ones therefore report a vanished file as a mismatch.
std::string ReadAll(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The unnamed stream is destroyed at the end of the statement, so the bytes are flushed and the
// file is closed before the next line runs. An existing file is replaced.
void WriteAll(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }

// Reads a little-endian number from the highest byte down: 04 00 00 00 gives 4. The cast to
// uint8_t keeps bytes above 7F from being sign-extended into the upper bits. There is no range
// check, so at + 4 must lie within b.
uint32_t U32(const std::string& b, size_t at)
{
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | uint8_t(b[at + size_t(i)]);
    return v;
}

// The inverse of U32. It overwrites four bytes in place and does not grow the string, so the four
// bytes must already exist.
void PutU32(std::string& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i) b[at + size_t(i)] = char(v >> (8 * i));
}

// A profile file as the writer makes it, for any name and text.
std::string MakeImage(const std::string& name, const std::string& text)
{
    // The header is 28 bytes: the magic at 0, the version at 4, the name at 8 to 23 and the length
    // of the unpacked text at 24. Starting from zeros pads a short name.
    std::string image(28, '\0');
    std::memcpy(image.data(), "RHPP", 4);
    PutU32(image, 4, 4);
    // A name of 16 bytes fills the field and leaves no terminator. A longer one is cut here so
    // that it cannot run into the length at 24.
    std::memcpy(image.data() + 8, name.data(), std::min<size_t>(name.size(), 16));
    PutU32(image, 24, uint32_t(text.size()));
    // Compress takes the room in size and leaves the packed length there. Twice the text plus 64
    // bytes leaves room for short texts that grow when packed.
    std::string packed(text.size() * 2 + 64, '\0');
    uint32_t size = uint32_t(packed.size());
    // EXPECT is used because the fatal ASSERT macros only compile in functions that return void.
    EXPECT_EQ(Compress(packed.data(), &size, text.data(), uint32_t(text.size())), 0);
    packed.resize(size);
    // The first four packed bytes are XORed with the text length, low byte first. For
    // "last_profile = {}", 17 bytes long, only the first byte changes, by 0x11. A file whose
    // length field is altered later is thus also unpacked with the wrong key.
    for (int i = 0; i < 4; ++i) packed[size_t(i)] = char(packed[size_t(i)] ^ char(text.size() >> (8 * i)));
    return image + packed;
}

// The text of a profile file.
std::string TextOf(const std::string& image)
{
    // The length comes from the header and serves twice: as the XOR key and as the room given to
    // Inflate. The image must hold at least the 28 header bytes.
    const uint32_t length = U32(image, 24);
    std::string packed = image.substr(28);
    // XOR undoes itself, so the same step as in MakeImage brings back the packed bytes.
    for (int i = 0; i < 4; ++i) packed[size_t(i)] = char(packed[size_t(i)] ^ char(length >> (8 * i)));
    std::string text(length + 1, '\0');
    uint32_t size = length;
    // The failure comes back as a text that no profile holds, so a comparison in the caller fails
    // and shows the reason.
    if (!Inflate(text.data(), &size, packed.data(), uint32_t(packed.size()))) return "<inflate failed>";
    text.resize(size);
    return text;
}

// Gives each test a folder, file server and script state of its own. The cvars belong to the whole
// process, so SetUp puts the ones used here back to known values. Tests call Start and Stop to
// play through runs of the game over the same folder.
class ProfileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The test name and the process id keep tests that run in parallel processes out of each
        // other's folders.
        m_root = fs::path(::testing::TempDir()) /
                 ("vk2_profile_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
                  "_" + std::to_string(::getpid()));
        // Clears what an interrupted run with the same process id may have left.
        fs::remove_all(m_root);
        fs::create_directories(m_root / "data" / "scripts");
        fs::copy_file(fs::path(VK2_FIXTURES_DIR) / ".." / ".." / "data" / "scripts" / "vk2profile.lua",
                      m_root / "data" / "scripts" / "vk2profile.lua");
        // The file server is pointed at the copied data folder only. The temporary stream closes
        // at the semicolon, so the line is on disk before Init reads it.
        std::ofstream(m_root / "datasources.txt") << (m_root / "data").string() << "\n";
        ASSERT_TRUE(FileServer::Init((m_root / "datasources.txt").c_str()));
        ASSERT_TRUE(g_scriptServer.Init());
        // The deep copy the game's start-up script gives.
        ASSERT_TRUE(g_scriptServer.ExecString(
            "sys = sys or {} function sys.new(t) if type(t) ~= 'table' then return t end "
            "local c = {} for k, v in pairs(t) do c[k] = sys.new(v) end return c end",
            "test"));
        // The user folder is only named here, not created, so the first start meets a missing
        // folder.
        m_user = m_root / "home";
        m_profiles = m_user / "profiles";
        // The registration lasts for the process, while SetUp runs once per test, hence the check.
        if (!AreStaticCVarsRegistered()) RegisterStaticCVars();
        // An empty name means no profile is remembered from the test before.
        cvars::profile_name.SetString("");
        for (const char* name : {"s_masterVolume", "s_musicVolume", "s_fxVolume", "cc_togglePlayerSide"})
            FindCVar(name)->SetString(FindCVar(name)->DefaultText());
    }
    void TearDown() override
    {
        // The store goes before the script server because its slots hold script tables. Shutdown
        // is not called on it here; a test that checks what is written at exit calls Stop itself.
        m_store.reset();
        g_scriptServer.Shutdown();
        FileServer::Shutdown();
        cvars::profile_name.SetString("");
        // With an error code these calls report failures instead of throwing, so a cleanup problem
        // does not fail the test.
        std::error_code ec;
        fs::permissions(m_root, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(m_root, ec);
    }

    // A new store over the folder, started as the game starts it.
    Profile& Start()
    {
        // The old store must finish writing before the new one scans the folder. It is also
        // destroyed here, so references from an earlier Start dangle afterwards.
        Stop();
        m_store = std::make_unique<Profile>(m_user.string());
        EXPECT_TRUE(m_store->Init());
        return *m_store;
    }
    void Stop()
    {
        // Shutdown does the write at exit, and the reset then drops all state in memory. Calling
        // Stop with no store does nothing, so Start can call it freely.
        if (m_store) m_store->Shutdown();
        m_store.reset();
    }
    std::string Account() const { return Profile::AccountProfileName(GetSystemUserName()); }
    // The number is the file name without its extension, with its leading zeros, as FindFileName
    // returns it.
    fs::path File(const char* number) const { return m_profiles / (std::string(number) + ".prfl"); }
    std::vector<std::string> Files() const
    {
        std::vector<std::string> names;
        if (fs::exists(m_profiles))
            for (const auto& e : fs::directory_iterator(m_profiles)) names.push_back(e.path().filename().string());
        // A directory is listed in no set order. Temporaries are listed too, so comparing the
        // whole list also catches a leftover .tmp file.
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path m_root, m_user, m_profiles;
    std::unique_ptr<Profile> m_store;
};

TEST_F(ProfileTest, TheFirstStartWritesTheAccountsProfile)
{
    Profile& p = Start();
    ASSERT_EQ(Files(), std::vector<std::string>{"0001.prfl"});
    // The folder is open to its owner alone: no group or other bits may be set.
    EXPECT_EQ(fs::status(m_profiles).permissions() & fs::perms::all, fs::perms::owner_all);
    const std::string image = ReadAll(File("0001"));
    EXPECT_EQ(image.substr(0, 4), "RHPP");
    EXPECT_EQ(U32(image, 4), 4u);
    EXPECT_EQ(std::string(image.c_str() + 8), Account().substr(0, 16));
    const std::string text = TextOf(image);
    EXPECT_EQ(U32(image, 24), text.size());
    // Searching backwards from position 0 can only match at the start, so this checks the prefix.
    EXPECT_EQ(text.rfind("last_profile = ", 0), 0u) << text;
    EXPECT_NE(text.find("cvar_settings"), std::string::npos);
    EXPECT_EQ(p.Slot(0).name, Account());
    EXPECT_FALSE(p.Slot(0).isDefault);
    EXPECT_STREQ(cvars::profile_name.GetString(), Account().c_str());

    // A second start loads it: still one file.
    Start();
    EXPECT_EQ(Files(), std::vector<std::string>{"0001.prfl"});
    EXPECT_EQ(m_store->Slot(0).name, Account());
}

TEST_F(ProfileTest, AccountNamesAreCutAtACharacterBoundary)
{
    // An empty and a null account name both fall back to "player", so the first profile always has
    // a usable name.
    EXPECT_EQ(Profile::AccountProfileName(""), "player");
    EXPECT_EQ(Profile::AccountProfileName(nullptr), "player");
    EXPECT_EQ(Profile::AccountProfileName("abcdefghijklmnopqrst"), "abcdefghijklmnop");
    // 15 ASCII bytes and a two-byte character: the character does not fit.
    EXPECT_EQ(Profile::AccountProfileName("abcdefghijklmno\xc3\xa9z"), "abcdefghijklmno");
}

TEST_F(ProfileTest, NamesLengthsAndLetterCase)
{
    Profile& p = Start();
    EXPECT_FALSE(p.Create("abcdefghijklmnopq"));  // 17
    EXPECT_FALSE(p.Create(""));
    ASSERT_TRUE(p.Create("abcdefghijklmnop"));  // 16: no terminator in the field
    // The account's profile took 0001 in Start, so the first one created is 0002.
    const std::string image = ReadAll(File("0002"));
    EXPECT_EQ(image.substr(8, 16), "abcdefghijklmnop");
    // The length sits right behind the name field. If a terminator were written after 16 bytes, it
    // would overwrite the low byte of this number.
    EXPECT_EQ(U32(image, 24), TextOf(image).size());

    // Create refuses names that differ only in case, while Load and FindFileName want the exact
    // letters.
    EXPECT_FALSE(p.Create("ABCDEFGHIJKLMNOP"));  // differs only in case
    EXPECT_FALSE(p.Load("ABCDEFGHIJKLMNOP", 0));  // and is not found
    EXPECT_EQ(p.FindFileName("ABCDEFGHIJKLMNOP"), nullptr);
    EXPECT_STREQ(p.FindFileName("abcdefghijklmnop"), "0002");
}

TEST_F(ProfileTest, NewNumbersFollowTheHighestFileNumber)
{
    Profile& p = Start();  // 0001: the account
    ASSERT_TRUE(p.Create("second"));
    Stop();
    // Renamed while no store runs, or the write at exit would go to the old number. The gap from 2
    // to 6 stays unused: the next file is 0008, the highest number plus one.
    fs::rename(File("0002"), File("0007"));
    Profile& q = Start();
    ASSERT_TRUE(q.Create("third"));
    EXPECT_TRUE(fs::exists(File("0008")));
    EXPECT_STREQ(q.FindFileName("second"), "0007");
}

TEST_F(ProfileTest, TheTextMayHaveUpTo64KiB)
{
    Profile& p = Start();
    LogCapture log;
    // An empty pad measures the text around it. With a base of 300 bytes, for example, 65236
    // letters bring the text to exactly 65536. Each x is written as one byte, without escapes, so
    // the sum holds.
    p.Slot(0).table.SetString("pad", "");
    ASSERT_TRUE(p.SerializeSlot(0));
    const uint32_t base = U32(std::string(p.Slot(0).fileImage.begin(), p.Slot(0).fileImage.end()), 24);
    p.Slot(0).table.SetString("pad", std::string(kMaxProfileText - base, 'x').c_str());
    ASSERT_TRUE(p.SerializeSlot(0));
    std::string image(p.Slot(0).fileImage.begin(), p.Slot(0).fileImage.end());
    EXPECT_EQ(U32(image, 24), kMaxProfileText);
    // Parsed into slot 1 so that slot 0 keeps the table that the next steps grow.
    ASSERT_TRUE(p.ParseFile(1, reinterpret_cast<const uint8_t*>(image.data()), image.size()));
    const char* pad = nullptr;
    ASSERT_TRUE(p.Slot(1).table.GetString("pad", pad));
    EXPECT_EQ(std::strlen(pad), kMaxProfileText - base);

    // An L field of 65537 is refused.
    PutU32(image, 24, kMaxProfileText + 1);
    EXPECT_FALSE(p.ParseFile(2, reinterpret_cast<const uint8_t*>(image.data()), image.size()));
    EXPECT_TRUE(p.Slot(2).isDefault);

    // One byte more is too big to write.
    p.Slot(0).table.SetString("pad", std::string(kMaxProfileText - base + 1, 'x').c_str());
    EXPECT_FALSE(p.SerializeSlot(0));
    // 65537 bytes are 64.001 kB, which rounds to 64.00, so both numbers in the message look alike.
    EXPECT_TRUE(log.Contains("Save file too big (64.00 kB and max allowed 64.00 kB)")) << log.All();
    // A failed serialization leaves no image, so the one from the last success cannot be taken for
    // the current table.
    EXPECT_TRUE(p.Slot(0).fileImage.empty());
}

TEST_F(ProfileTest, AFileUnderAnotherProfilesNumberIsCorrupted)
{
    Profile& p = Start();
    ASSERT_TRUE(p.Create("alpha"));   // 0002
    ASSERT_TRUE(p.Create("beta"));    // 0003
    // The header of 0003 now names alpha, while the running store still lists that number under
    // beta. Load has to notice the difference.
    fs::copy_file(File("0002"), File("0003"), fs::copy_options::overwrite_existing);
    const std::string copied = ReadAll(File("0003"));
    ASSERT_TRUE(p.Load("alpha", 1));
    EXPECT_EQ(p.Slot(1).name, "alpha");
    LogCapture log;
    EXPECT_FALSE(p.Load("beta", 1));
    EXPECT_TRUE(log.Contains("Profile::Load: corrupted save file '0003' for profile 'beta'")) << log.All();
    // A failed load does not keep what the slot held: alpha is replaced by the default profile.
    EXPECT_EQ(p.Slot(1).name, "player");
    EXPECT_TRUE(p.Slot(1).isDefault);
    EXPECT_EQ(ReadAll(File("0003")), copied);
}

TEST_F(ProfileTest, DeletingTheCurrentProfileLoadsTheFirstLeft)
{
    Profile& p = Start();  // the account's
    ASSERT_TRUE(p.Create("other"));
    // Create made "other" the current profile, so deleting it forces the store to load another.
    ASSERT_TRUE(p.Delete("other"));
    EXPECT_FALSE(fs::exists(File("0002")));
    EXPECT_EQ(p.Slot(0).name, Account());
    EXPECT_STREQ(cvars::profile_name.GetString(), Account().c_str());
    ASSERT_TRUE(p.Delete(Account().c_str()));
    EXPECT_EQ(p.Slot(0).name, "player");
    // With no profile left, the slot falls back to the defaults. The checks after Stop rely on
    // such a slot not being written at exit.
    EXPECT_TRUE(p.Slot(0).isDefault);
    EXPECT_EQ(p.Count(), 0);
    EXPECT_TRUE(Files().empty());
    EXPECT_FALSE(p.Delete("nobody"));
    // Nothing of a deleted profile is written back at exit.
    Stop();
    EXPECT_TRUE(Files().empty());
}

TEST_F(ProfileTest, AThirtyThirdFileIsNotListed)
{
    Profile& p = Start();
    // Starts at 1 because the account's profile already takes one of the places.
    for (int i = 1; i < kMaxProfiles; ++i) ASSERT_TRUE(p.Create(("p" + std::to_string(i)).c_str()));
    EXPECT_EQ(p.Count(), kMaxProfiles);
    EXPECT_FALSE(p.Create("one_more"));
    Stop();
    // Written while no store runs, so only the next scan can find it.
    WriteAll(File("0033"), MakeImage("extra", "last_profile = {}"));
    Profile& q = Start();
    EXPECT_EQ(q.Count(), kMaxProfiles);
    EXPECT_EQ(q.FindFileName("extra"), nullptr);
}

TEST_F(ProfileTest, SettingsFollowTheProfileThatWasCurrent)
{
    CVar* volume = FindCVar("s_masterVolume");
    Profile& p = Start();
    // Only the cvar changes here. It reaches a profile when another one becomes current, so Create
    // stores 0.3 with the account's and Load stores 0.9 with "quiet".
    volume->SetString("0.3");
    ASSERT_TRUE(p.Create("quiet"));   // the account's keeps 0.3
    volume->SetString("0.9");
    ASSERT_TRUE(p.Load(Account().c_str(), 0));  // "quiet" keeps 0.9
    EXPECT_FLOAT_EQ(volume->GetFloat(), 0.3f);
    ASSERT_TRUE(p.Load("quiet", 0));
    EXPECT_FLOAT_EQ(volume->GetFloat(), 0.9f);
    // A profile without the settings restores the defaults.
    WriteAll(File("0005"), MakeImage("bare", "last_profile = {}"));
    // Start stops the running store and scans again, which is how the new file 0005 gets listed.
    Profile& q = Start();
    ASSERT_TRUE(q.Load("bare", 0));
    EXPECT_FLOAT_EQ(volume->GetFloat(), std::stof(volume->DefaultText()));
}

TEST_F(ProfileTest, TheLastCurrentProfileAndItsValuesComeBack)
{
    Profile& p = Start();
    ASSERT_TRUE(p.Create("first"));
    ASSERT_TRUE(p.Create("second"));
    // Changes the table in memory only; the file gets it when Stop writes the current slot.
    p.Slot(0).table.SetString("progress", "level3");
    Stop();  // written at exit
    Profile& q = Start();
    EXPECT_EQ(q.Slot(0).name, "second");
    const char* progress = nullptr;
    ASSERT_TRUE(q.Slot(0).table.GetString("progress", progress));
    EXPECT_STREQ(progress, "level3");
    Stop();
    // Set between Stop and Start, as Init reads this cvar to choose the profile.
    cvars::profile_name.SetString("first");
    EXPECT_EQ(Start().Slot(0).name, "first");
    // A name no profile has is forgotten; the first listed one loads.
    Stop();
    cvars::profile_name.SetString("gone");
    EXPECT_EQ(Start().Slot(0).name, Account());
}

TEST_F(ProfileTest, BadFilesAreLoggedKeptAndNeverOverwritten)
{
    // The bad files must be in place before the first Start, so the test makes the folder itself.
    fs::create_directories(m_profiles);
    std::string truncated = MakeImage("truncated", "last_profile = { a = 'some text to pack' }");
    // The header stays whole, so the scan lists the file; the damage shows only when the text is
    // unpacked.
    truncated.resize(truncated.size() - 6);
    std::string version5 = MakeImage("version5", "last_profile = {}");
    PutU32(version5, 4, 5);
    std::string magic = MakeImage("magic", "last_profile = {}");
    magic[0] = 'X';
    struct Case {
        const char* number;
        std::string bytes;
        bool listed;  // passes the scan's header checks
    };
    // Files 0001 to 0003 and 0011 fail on their header and are not listed. The others have a good
    // header, and all but 0012 fail on load. The entry "grow" doubles a 16-byte string again and
    // again to exceed a limit with a tiny file. The 2 MiB file has no valid magic.
    const Case cases[] = {
        {"0001", "RHPP\4\0\0", false},
        {"0002", magic, false},
        {"0003", version5, false},
        {"0004", truncated, true},
        {"0005", MakeImage("number", "last_profile = 5"), true},
        {"0006", MakeImage("call", "last_profile = { s = ('x'):rep(10) }"), true},
        {"0007", MakeImage("loop", "while true do end last_profile = {}"), true},
        {"0008", MakeImage("global", "last_profile = { v = os }"), true},
        {"0009", MakeImage("setglobal", "x = 1 last_profile = {}"), true},
        {"0010", MakeImage("grow", "local s = 'xxxxxxxxxxxxxxxx' s = s..s s = s..s s = s..s s = s..s s = s..s "
                                   "s = s..s s = s..s s = s..s s = s..s s = s..s s = s..s s = s..s s = s..s "
                                   "s = s..s s = s..s s = s..s s = s..s s = s..s s = s..s s = s..s s = s..s "
                                   "s = s..s last_profile = { s }"),
         true},
        {"0011", std::string(size_t(2) << 20, 'R'), false},
        {"0012", MakeImage("good", "last_profile = { v = 1 }"), true},
    };
    for (const Case& c : cases) WriteAll(File(c.number), c.bytes);
    LogCapture log;
    Profile& p = Start();
    // The listed ones are tried in order: only the last one loads.
    EXPECT_EQ(p.Slot(0).name, "good");
    int listed = 0;
    for (const Case& c : cases) listed += c.listed;
    EXPECT_EQ(p.Count(), listed);
    // Eight files are listed and one is good, so at least seven messages must appear.
    EXPECT_GE(log.Count(kLogMaskAll, "Profile::Load: corrupted save file"), listed - 1) << log.All();
    EXPECT_TRUE(log.Contains("the text calls a function")) << log.All();
    EXPECT_TRUE(log.Contains("the text runs too long")) << log.All();
    // Nothing a player could have lost was changed or removed; a new profile
    // takes a number no file has.
    ASSERT_TRUE(p.Create("new"));
    Stop();
    for (const Case& c : cases) {
        if (std::strcmp(c.number, "0012") == 0) continue;  // "good" is written back at exit
        EXPECT_EQ(ReadAll(File(c.number)), c.bytes) << c.number;
    }
    EXPECT_TRUE(fs::exists(File("0013")));
    // Twelve files plus the new one: none was removed and no temporary is left.
    EXPECT_EQ(Files().size(), std::size(cases) + 1);
    // The script state is fine after it all.
    EXPECT_TRUE(g_scriptServer.ExecString("local t = {} for i = 1, 10 do t[i] = string.rep('y', i) end", "after"));
}

TEST_F(ProfileTest, AFailedWriteKeepsTheOldFile)
{
    Profile& p = Start();
    const std::string old = ReadAll(File("0001"));
    p.Slot(0).table.SetString("changed", "yes");
    // A directory where the temporary goes.
    fs::create_directories(m_profiles / "0001.prfl.tmp");
    {
        // The inner block ends the capture before the next kind of failure is set up.
        LogCapture log;
        EXPECT_FALSE(p.SaveSlot(0));
        EXPECT_TRUE(log.Contains("Can't write profile file")) << log.All();
    }
    EXPECT_EQ(ReadAll(File("0001")), old);
    fs::remove(m_profiles / "0001.prfl.tmp");
    // The temporary a link to a full device.
    if (fs::exists("/dev/full")) {
        // The link can be opened, but writing to it fails for lack of space. This reaches the
        // failure after the open, which the directory above does not.
        fs::create_symlink("/dev/full", m_profiles / "0001.prfl.tmp");
        EXPECT_FALSE(p.SaveSlot(0));
        EXPECT_EQ(ReadAll(File("0001")), old);
        // Asks about the link itself, not its target, so this shows that the failed write removed
        // its temporary.
        EXPECT_FALSE(fs::exists(fs::symlink_status(m_profiles / "0001.prfl.tmp")));
    }
    // Create still succeeds when its file cannot be written; the exit writes it.
    fs::create_directories(m_profiles / "0002.prfl.tmp");
    EXPECT_TRUE(p.Create("later"));
    EXPECT_FALSE(fs::exists(File("0002")));
    fs::remove(m_profiles / "0002.prfl.tmp");
    Stop();
    ASSERT_TRUE(fs::exists(File("0002")));
    // Create saved the account's profile as it switched away, with the "changed" entry set above.
    EXPECT_NE(ReadAll(File("0001")), old);  // the account's was written at the switch
}

TEST_F(ProfileTest, TheWriterRoundTripsTheValuesItCanWrite)
{
    Profile& p = Start();
    // The values cover quotes, backslashes, a newline and a zero byte in strings, a fraction that
    // needs all its digits, infinity, and keys that cannot be written as plain names.
    ASSERT_TRUE(g_scriptServer.ExecString(
        "__t = { s = 'q\"uote\\\\ \\n line \\0 zero', n = 0.1, big = 1e300, neg = -2.5, int = 42, "
        "  inf = 1/0, [1] = 'one', [2.5] = 'half', ['end'] = true, ['with space'] = false, "
        "  nested = { deeper = { 'a', 'b' } } }",
        "test"));
    ScriptDict table;
    ASSERT_TRUE(ScriptDict::GetGlobalTable(table, "__t"));
    // The slot shares the table __t rather than copying it. That is why the later changes to __t
    // reach SerializeSlot.
    p.Slot(0).table = table;
    ASSERT_TRUE(p.SerializeSlot(0));
    const std::vector<uint8_t> image = p.Slot(0).fileImage;
    ASSERT_TRUE(p.ParseFile(1, image.data(), image.size()));
    g_scriptServer.Globals().SetDict("__u", p.Slot(1).table);
    // The first loop compares the values and the second finds keys that only the parsed table has.
    // The value of cvar_settings is skipped because the writer adds it itself.
    ASSERT_TRUE(g_scriptServer.ExecString(
        "local function same(a, b) "
        "  if type(a) ~= 'table' then return a == b end "
        "  for k, v in pairs(a) do if k ~= 'cvar_settings' and not same(v, b[k]) then return false end end "
        "  for k in pairs(b) do if a[k] == nil then return false end end return true end "
        "__same = same(__t, __u)",
        "test"));
    bool same = false;
    ASSERT_TRUE(g_scriptServer.Globals().GetBool("__same", same));
    EXPECT_TRUE(same);

    // A function, or a table that holds itself, cannot be written.
    for (const char* bad : {"__t.f = print", "__t.f = nil __t.self = __t"}) {
        ASSERT_TRUE(g_scriptServer.ExecString(bad, "test"));
        LogCapture log;
        EXPECT_FALSE(p.SerializeSlot(0)) << bad;
        EXPECT_TRUE(log.Contains("Can't generate profile file")) << bad;
    }
}

TEST_F(ProfileTest, DumpsGoOnlyToSafeNames)
{
    Profile& p = Start();
    // The name is put straight into the slot, past the checks in Create. Joined to a folder, it
    // would lead to the parent folder.
    p.Slot(1).name = "../escape";
    LogCapture log;
    EXPECT_FALSE(p.DumpSlot(1));
    EXPECT_TRUE(log.Contains("Can't create profile file ../escape.prfl")) << log.All();
}

}  // namespace
}  // namespace vk2::ai
