// Sound banks and the file callbacks the sound layer reads through.
#include "core/files/pack_writer.h"
#include "support/sound_fixture.h"

namespace vk2::test {
namespace fs = std::filesystem;
namespace {

// Checks how sound banks are loaded, named, freed and refused, and how the file callbacks under
// them open, read, seek and close. Loading has two stages: Fmod_LoadBank parses the project text
// and fails at once if it is malformed, while damage in the sound files shows only as
// Fmod_UpdateBanks is polled. Bank tests start with the main bank vd already in the table, so
// counts include it. The callback tests at the end need no sound system and run over a mounted
// temporary folder.
std::string EmptyProject(const std::string& name)
{
    return "vk2-sound-project 1\nproject " + name + "\ncategory default\n";
}

class SoundBankTest : public SoundTest {
protected:
    void WriteData() override
    {
        SoundTest::WriteData();
        // These projects have no events and so need no sound files. Together with vd, 31 of them
        // fill the table, and p32 is the one that gets refused.
        for (int i = 1; i <= 33; ++i)
            WriteText(m_data / ("sound/p" + std::to_string(i) + ".fev"), EmptyProject("p" + std::to_string(i)));
    }
    static std::vector<std::string> Names()
    {
        std::vector<std::string> names;
        for (int i = 0; i < Fmod_GetBankCount(); ++i)
            names.push_back(Fmod_GetBank(i)->name.CStr());
        return names;
    }
    // Polls for up to 200 times 10 ms, about two seconds. True means that no bank is still
    // loading, not that all of them loaded: a failed bank counts as finished too.
    static bool LoadAll()
    {
        for (int polls = 0; polls < 200; ++polls) {
            if (Fmod_UpdateBanks())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
};

TEST_F(SoundBankTest, TheMainBankIsLoadedAtStartUp)
{
    ASSERT_EQ(Names(), std::vector<std::string>{"vd"});
    const AudioProject* vd = Fmod_FindBank("vd");
    ASSERT_NE(vd, nullptr);
    EXPECT_TRUE(vd->ready);
    // The bank keeps its file name with a backslash, although the tests load banks with forward
    // slashes.
    EXPECT_STREQ(vd->fileName.CStr(), "sound\\vd.fev");
    EXPECT_STREQ(vd->projectName.CStr(), "vd");
}

TEST_F(SoundBankTest, TheTableHoldsThirtyTwoBanks)
{
    // vd holds the first slot, so 31 more make 32.
    for (int i = 1; i <= 31; ++i) {
        const std::string n = "p" + std::to_string(i);
        ASSERT_TRUE(Fmod_LoadBank(("sound/" + n + ".fev").c_str(), n.c_str())) << n;
    }
    EXPECT_FALSE(Fmod_LoadBank("sound/p32.fev", "p32"));
    EXPECT_TRUE(m_log.Has(LogLevel::ERROR, "Fmod_LoadBank: too many banks, max 32 allowed"));
    EXPECT_EQ(Fmod_GetBankCount(), 32);
    EXPECT_TRUE(LoadAll());
}

TEST_F(SoundBankTest, ANameIsLoadedOnce)
{
    ASSERT_TRUE(Fmod_LoadBank("sound/p1.fev", "p1"));
    // The bank name decides, not the file: p2.fev is a different project but is refused under the
    // taken name p1. The error names the file.
    EXPECT_FALSE(Fmod_LoadBank("sound/p2.fev", "p1"));
    EXPECT_TRUE(m_log.Has(LogLevel::ERROR, "Fmod_LoadBank: bank 'sound/p2.fev' already loaded")) << m_log.All();
    // Here a taken name is a success that loads nothing, and upper and lower case are the same.
    // This call takes the name first and the file second, the reverse of Fmod_LoadBank.
    for (const char* name : {"p1", "P1"})
        EXPECT_TRUE(Fmod_LoadBankOnce(name, "sound/p3.fev")) << name;
    EXPECT_EQ(Names(), (std::vector<std::string>{"vd", "p1"}));
    EXPECT_TRUE(Fmod_LoadBankOnce("Preview_P3", "sound/p3.fev"));
    EXPECT_TRUE(Fmod_LoadBankOnce("preview_p3", "sound/p3.fev"));
    // The name is stored in lower case and need not match the project inside the file, which is
    // p3.
    EXPECT_EQ(Names(), (std::vector<std::string>{"vd", "p1", "preview_p3"}));
}

TEST_F(SoundBankTest, FreeingKeepsTheOrder)
{
    for (const char* n : {"p1", "p2", "p3"})
        ASSERT_TRUE(Fmod_LoadBank(("sound/" + std::string(n) + ".fev").c_str(), n));
    EXPECT_TRUE(Fmod_FreeBank("P2"));
    // The later banks move up and keep their order; the last one is not swapped into the gap.
    EXPECT_EQ(Names(), (std::vector<std::string>{"vd", "p1", "p3"}));
    EXPECT_FALSE(Fmod_FreeBank("p2"));
    EXPECT_TRUE(m_log.Has(LogLevel::ERROR, "Fmod_FreeBank: could not find 'p2'"));
    Fmod_FreeAllBanks();
    EXPECT_EQ(Fmod_GetBankCount(), 0);
    // With an empty table there is nothing to wait for, so the update reports that it is done.
    EXPECT_TRUE(Fmod_UpdateBanks());
    EXPECT_EQ(Play("vd/tests/tone"), -1);  // its project went with the bank
}

TEST_F(SoundBankTest, AMissingProjectFailsSilently)
{
    EXPECT_FALSE(Fmod_LoadBank("sound/none.fev", "none"));
    EXPECT_EQ(Fmod_FindBank("none"), nullptr);
    // A missing project file is told only by the return value, unlike a malformed one, which also
    // logs its reason.
    EXPECT_TRUE(m_log.Errors().empty()) << m_log.All();
}

// Damaged data of a bank: each case is a sound file that fails its group.
struct BadFile {
    const char* label;
    std::vector<uint8_t> bytes;  // empty: the file is missing
    // Only part of the logged error, matched anywhere in the line.
    const char* reason;
};

// Works on its own copy, so one good file can serve several cases. The patch overwrites bytes and
// never grows the file, so the offset plus the patch length must stay within it.
std::vector<uint8_t> Patched(std::vector<uint8_t> bytes, size_t at, std::vector<uint8_t> with)
{
    std::copy(with.begin(), with.end(), bytes.begin() + at);
    return bytes;
}

TEST_F(SoundBankTest, ADamagedSoundFileFailsItsGroupAndBank)
{
    const std::vector<uint8_t> good = ToneWav(0.1);
    std::vector<uint8_t> ogg = ToneOgg(0.3);
    // The first 200 bytes stay intact so that the file still begins as an Ogg stream and fails
    // later than the case that is not a sound at all.
    for (size_t i = 200; i < ogg.size(); i += 7)
        ogg[i] ^= 0x5A;
    const BadFile cases[] = {
        {"missing", {}, "file not found"},
        {"data past the end", Patched(good, 40, {0xFF, 0xFF, 0xFF, 0x00}), "chunk size past the end"},
        {"no channels", Patched(good, 22, {0, 0}), "unsupported channel count 0"},
        {"unknown format", Patched(good, 20, {7, 0}), "unsupported sample format"},
        {"not a sound", std::vector<uint8_t>(100, 'x'), "unknown sound file format"},
        {"broken ogg", ogg, "Ogg Vorbis"},
    };
    int n = 0;
    for (const BadFile& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string tag = "bad" + std::to_string(n++);
        if (!c.bytes.empty())
            AddData("sound/" + tag + ".snd", c.bytes);
        AddData("sound/" + tag + ".fev",
                "vk2-sound-project 1\nproject " + tag + "\ngroup g\nevent e\nfile sound/" + tag + ".snd\n");
        // The state error is the same for each case, so a line left from the previous one would
        // satisfy the check.
        m_log.Clear();
        // The load itself succeeds because the project text is well formed; the sound file is
        // looked at only during the updates.
        ASSERT_TRUE(Fmod_LoadBank(("sound/" + tag + ".fev").c_str(), tag.c_str()));
        ASSERT_TRUE(LoadAll());
        const AudioProject* bank = Fmod_FindBank(tag.c_str());
        ASSERT_NE(bank, nullptr);
        EXPECT_TRUE(bank->failed);
        EXPECT_TRUE(m_log.Has(LogLevel::ERROR, "AudioProject::Async_Update: FMOD_EVENT_STATE_ERROR")) << m_log.All();
        EXPECT_TRUE(m_log.Contains(LogLevel::ERROR, c.reason)) << m_log.All();
        EXPECT_EQ(Play((tag + "/g/e").c_str()), -1);
    }
    // A failed load must close its file as well, or the handles would pile up over the cases.
    EXPECT_EQ(SoundFile_OpenCount(), 0);
}

TEST_F(SoundBankTest, AMalformedProjectFailsItsLoadWithTheReason)
{
    const struct {
        const char* text;
        const char* reason;
    } cases[] = {
        {"", "empty project file"},
        {"project x\n", "not a sound project"},
        {"vk2-sound-project 2\nproject x\n", "unsupported project version"},
        {"vk2-sound-project 1\ngroup g\n", "line 2: group before the project statement"},
        {"vk2-sound-project 1\nproject x\ngroup g\nevent e\nvolume 1\n", "event without a file"},
        {"vk2-sound-project 1\nproject x\ngroup g\nevent e\nfile a.wav\ncategory nowhere\n", "line 6: unknown category"},
        {"vk2-sound-project 1\nproject x\ncategory a/b\n", "parent category not declared"},
        {"vk2-sound-project 1\nproject x\ngroup g\nevent e\nfile a.wav\nvolume loud\n", "bad volume"},
        {"vk2-sound-project 1\nproject x\ngroup g\nevent e\nfile \"a.wav\n", "unclosed quote"},
        {"vk2-sound-project 1\nproject x\nsparkle 1\n", "unknown statement 'sparkle'"},
    };
    int n = 0;
    for (const auto& c : cases) {
        const std::string file = "sound/m" + std::to_string(n++) + ".fev";
        AddData(file, std::string(c.text));
        m_log.Clear();
        // The file name doubles as the bank name. It differs for each case, so none can be refused
        // as already loaded.
        EXPECT_FALSE(Fmod_LoadBank(file.c_str(), file.c_str())) << c.text;
        EXPECT_TRUE(m_log.Contains(LogLevel::ERROR, c.reason)) << c.text << "\n" << m_log.All();
    }
    // Only vd is left: a project that fails to parse takes no slot.
    EXPECT_EQ(Fmod_GetBankCount(), 1);
}

class PackedProjectTest : public SoundTest {
protected:
    // Does not call the base version, so no loose files are written and both the project and its
    // sounds can come only from the pack.
    void WriteData() override
    {
        const std::string project = DefaultProject();
        const std::vector<uint8_t> tone = ToneWav(2.0), shortTone = ToneWav(0.05);
        PackWriter pack;
        ASSERT_TRUE(pack.AddEntry("sound/vd.fev", project.data(), static_cast<uint32_t>(project.size())));
        ASSERT_TRUE(pack.AddEntry("sound/tone.wav", tone.data(), static_cast<uint32_t>(tone.size())));
        ASSERT_TRUE(pack.AddEntry("sound/short.wav", shortTone.data(), static_cast<uint32_t>(shortTone.size())));
        ASSERT_TRUE(pack.Save((m_data / "sound.pak").c_str()));
    }
};

TEST_F(PackedProjectTest, TheMainProjectLoadsFromAPack)
{
    // The data folder holds only the pack; the list names the folder, whose
    // packs are mounted with it.
    ASSERT_FALSE(fs::exists(m_data / "sound/vd.fev"));
    const AudioProject* vd = Fmod_FindBank("vd");
    ASSERT_NE(vd, nullptr);
    EXPECT_TRUE(vd->ready);
    // Playing the cue also needs tone.wav, so this covers sound data read from the pack and not
    // just the project text.
    EXPECT_NE(Play("vd/tests/tone"), -1);
}

// The file callbacks over a mounted folder.
class SoundFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The test name and process id keep parallel runs out of each other's folder.
        m_dir = fs::temp_directory_path() /
                ("vk2_soundfile_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
                 std::to_string(::getpid()));
        fs::create_directories(m_dir);
        // 2048 plus 1000 bytes, so a 2048 byte block read from offset 2048 comes up short.
        std::vector<uint8_t> bytes(3048);
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<uint8_t>(i * 7);
        WriteFile(m_dir / "block.bin", bytes);
        WriteText(m_dir / "datasources.txt", m_dir.string() + "\n");
        ASSERT_TRUE(FileServer::Init((m_dir / "datasources.txt").c_str()));
    }
    void TearDown() override
    {
        // Handles a test left open are closed while the file server is still running. The folder
        // goes last, and the error code overload keeps a failed removal from throwing.
        SoundFile_CloseAll();
        FileServer::Shutdown();
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }
    // Null means that no handle came back, which is not always an error: a null name gives null
    // together with result 0. Pass result to tell the two apart.
    static void* Open(const char* name, int* result = nullptr, uint32_t* size = nullptr)
    {
        uint32_t s = 0;
        void* h = nullptr;
        void* user = reinterpret_cast<void*>(1);
        const int r = SoundFile_Open(name, 0, &s, &h, &user);
        if (result)
            *result = r;
        if (size)
            *size = s;
        return r == 0 ? h : nullptr;
    }
    fs::path m_dir;
};

TEST_F(SoundFileTest, ReadsReportTheEndOfTheFile)
{
    uint32_t size = 0;
    void* h = Open("block.bin", nullptr, &size);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(size, 3048u);
    EXPECT_EQ(SoundFile_Seek(h, 2048, nullptr), 0);
    std::vector<uint8_t> buffer(2048);
    uint32_t read = 0;
    // A short read returns 22 but still delivers what there was: 3048 minus 2048 leaves 1000
    // bytes. The full read below returns 0.
    EXPECT_EQ(SoundFile_Read(h, buffer.data(), 2048, &read, nullptr), 22);
    EXPECT_EQ(read, 1000u);
    EXPECT_EQ(buffer[0], static_cast<uint8_t>(2048 * 7));
    EXPECT_EQ(SoundFile_Seek(h, 0, nullptr), 0);
    EXPECT_EQ(SoundFile_Read(h, buffer.data(), 2048, &read, nullptr), 0);
    EXPECT_EQ(read, 2048u);
    EXPECT_EQ(SoundFile_Read(h, buffer.data(), 16, nullptr, nullptr), 0);  // no count asked: nothing read
    EXPECT_EQ(SoundFile_Close(h, nullptr), 0);
    EXPECT_EQ(SoundFile_OpenCount(), 0);
}

TEST_F(SoundFileTest, UnknownHandlesAndNames)
{
    void* stranger = reinterpret_cast<void*>(static_cast<intptr_t>(999));
    uint32_t read = 0;
    char buffer[8];
    // Closing an unknown handle gives 23, while reading or seeking with one gives 37.
    EXPECT_EQ(SoundFile_Close(stranger, nullptr), 23);
    EXPECT_EQ(SoundFile_Read(stranger, buffer, 8, &read, nullptr), 37);
    EXPECT_EQ(SoundFile_Seek(stranger, 0, nullptr), 37);
    int result = -1;
    EXPECT_EQ(Open(nullptr, &result), nullptr);
    // No name counts as success without opening anything, so the open count stays at zero.
    EXPECT_EQ(result, 0);
    EXPECT_EQ(SoundFile_OpenCount(), 0);
    Open("nothing.wav", &result);
    EXPECT_EQ(result, 23);
    // A closed handle is unknown afterwards.
    void* h = Open("block.bin");
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(SoundFile_Close(h, nullptr), 0);
    EXPECT_EQ(SoundFile_Close(h, nullptr), 23);
}

TEST_F(SoundFileTest, SixtyFourFilesAtOnce)
{
    std::vector<void*> handles;
    for (int i = 0; i < kMaxOpenSoundFiles; ++i) {
        handles.push_back(Open("block.bin"));
        ASSERT_NE(handles.back(), nullptr) << i;
    }
    int result = 0;
    EXPECT_EQ(Open("block.bin", &result), nullptr);
    // A full table gives the same result as a missing file.
    EXPECT_EQ(result, 23);
    // Closing one from the middle keeps the others readable.
    EXPECT_EQ(SoundFile_Close(handles[10], nullptr), 0);
    uint32_t read = 0;
    char buffer[4];
    // The last handle must survive the removal of an earlier one, so handles may not shift when a
    // slot is freed.
    EXPECT_EQ(SoundFile_Read(handles[63], buffer, 4, &read, nullptr), 0);
    EXPECT_EQ(read, 4u);
    // The slot just freed can be used again.
    EXPECT_NE(Open("block.bin"), nullptr);
    EXPECT_NE(handles[0], handles[1]);
}

}  // namespace
}  // namespace vk2::test
