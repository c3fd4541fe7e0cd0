// The save image: header, checksum, readers at the image's end, files, and
// the script natives.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

#include "entity/save_game.h"
#include "entity_fixture.h"
#include "support/log_capture.h"

namespace vk2::ai::test {
namespace {

using vk2::test::LogCapture;

// The smallest complete image: 24 bytes of header with its checksum filled in and no body. The
// damaged cases are made from copies of it.
std::vector<uint8_t> Header() {
    SaveGame s;
    s.Begin();
    s.Finish();
    return s.Bytes();
}

TEST(SaveImage, BeginAndFinishWriteTheHeader) {
    SaveGame s;
    ASSERT_TRUE(s.Begin());
    // Begin reserves 2 MiB ahead, so writing a save up to that size does not move the buffer.
    EXPECT_GE(s.Bytes().capacity(), 2097152u);
    // Reading has no position until CheckHeader accepts the image; it then stands at 24, the first
    // byte of the body.
    EXPECT_EQ(s.ReadPos(), SaveGame::kNoRead);
    // Sixteen bytes of text with its closing zero, four of build number with the lowest byte
    // first, and four of checksum, which stay zero until Finish. The build number 0xF000005D is
    // -268435363 as a signed value, the form used in the error message.
    const uint8_t expected[24] = {'Q', 'U', 'E', 'N', 'O', 'R', '_', 'S', 'A', 'V', 'E', 'G',
                                  'A', 'M', 'E', 0,   0x5D, 0,  0,   0xF0, 0, 0, 0, 0};
    ASSERT_EQ(s.Size(), 24u);
    EXPECT_EQ(0, std::memcmp(s.Bytes().data(), expected, 24));
    ASSERT_TRUE(s.Finish());
    uint32_t sum = 0;
    // The checksum starts at offset 20, after the text and the build number. It is copied out
    // because a byte buffer cannot simply be read as a uint32_t.
    std::memcpy(&sum, s.Bytes().data() + 20, 4);
    EXPECT_EQ(sum, 0x631F9D1Fu);
    EXPECT_TRUE(s.CheckHeader());
    EXPECT_EQ(s.ReadPos(), 24u);
}

TEST(SaveImage, DamagedHeadersAreRefusedWithTheirMessage) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* message;
    };
    std::vector<uint8_t> badZero = Header();
    // Byte 15 is the zero that closes the text, so it is compared as part of the text.
    badZero[15] = 1;
    const std::vector<uint8_t> full = Header();
    std::vector<uint8_t> body = full;
    body.push_back(7);  // a byte after the header without a new checksum
    // A field that is cut short reads as 0. With 19 bytes the build number lacks one byte, and
    // with 20 it is whole but the checksum is missing. The corruption message gives the stored sum
    // first and the computed one second.
    const std::vector<Case> cases = {
        {"16th byte", badZero, "Bad save header"},
        {"19 bytes", std::vector<uint8_t>(full.begin(), full.begin() + 19),
         "Bad build save number (-268435363 expected, but got 0)"},
        {"20 bytes", std::vector<uint8_t>(full.begin(), full.begin() + 20),
         "Save image corrupted (0 expected, but got 631f9d1f)"},
        {"empty", {}, "Bad save header"},
    };
    for (const Case& c : cases) {
        LogCapture log;
        SaveGame s;
        s.Assign(c.bytes.data(), c.bytes.size());
        EXPECT_FALSE(s.CheckHeader()) << c.name;
        EXPECT_TRUE(log.Has(LogLevel::ERROR, c.message)) << c.name << "\n" << log.All();
    }
    LogCapture log;
    SaveGame s;
    s.Assign(body.data(), body.size());
    EXPECT_FALSE(s.CheckHeader());
    // Only the start of the message is compared: it holds the stored sum, while the computed one
    // depends on the added byte.
    EXPECT_TRUE(log.Contains(LogLevel::ERROR, "Save image corrupted (631f9d1f expected"));
}

TEST(SaveImage, ReadersStopAtTheEnd) {
    SaveGame s;
    s.Begin();
    Matrix44 m;
    // The cells set here differ from those of the target below, so a match after the read proves
    // that the value came from the image.
    m.m[0][0] = 2.0f;
    m.m[0][3] = 9.0f;  // not stored
    m.m[1][1] = 3.0f;
    // Two rows only.
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c) s.WriteFloat(m.m[r][c]);
    // A row needs twelve bytes and only four are left, so ReadMatrix must stop before this float
    // and not use it up.
    s.WriteFloat(5.0f);  // part of a third row
    s.Finish();
    ASSERT_TRUE(s.CheckHeader());
    Matrix44 out;
    // Preset values show what the reader touches: the missing third row keeps its 7, while the
    // fourth column is set to 0, 0, 0, 1 even though the read fails.
    out.m[2][2] = 7.0f;
    out.m[0][3] = 4.0f;
    out.m[3][3] = 8.0f;
    EXPECT_FALSE(out.m[0][0] == 2.0f);
    EXPECT_FALSE(s.ReadMatrix(out));
    EXPECT_EQ(out.m[0][0], 2.0f);
    EXPECT_EQ(out.m[1][1], 3.0f);
    EXPECT_EQ(out.m[2][2], 7.0f);  // the third row was not there
    EXPECT_EQ(out.m[0][3], 0.0f);
    EXPECT_EQ(out.m[3][3], 1.0f);
    int32_t i = 11;
    float f = 0.0f;
    // Finds the 5 that the matrix left behind, which shows that the position stayed at the start
    // of the incomplete row.
    EXPECT_TRUE(s.ReadFloat(f));
    EXPECT_EQ(f, 5.0f);
    EXPECT_FALSE(s.ReadInt(i));
    // A failed read leaves its target alone.
    EXPECT_EQ(i, 11);
}

TEST(SaveImage, StringsLongerThanTheTargetOrTheImage) {
    SaveGame s;
    s.Begin();
    const std::string hundred(100, 'a');
    s.WriteStdString(hundred);
    s.WriteInt(42);
    // Written as the length that comes before a string's text. Only two bytes follow it, so a
    // reader must compare the length with what is left before it copies or allocates.
    s.WriteUInt(0x7FFFFFF0u);  // a length far beyond the image
    s.Write("xy", 2);
    s.Finish();
    ASSERT_TRUE(s.CheckHeader());
    FixedString<59> name;
    ASSERT_TRUE(s.ReadFixedString(name));
    EXPECT_EQ(name.Length(), 59u);
    EXPECT_EQ(std::string(name.CStr()), hundred.substr(0, 59));
    int32_t next = 0;
    ASSERT_TRUE(s.ReadInt(next));
    // The 41 characters that did not fit were skipped. Had the reader stopped after 59, this would
    // read letters and not 42.
    EXPECT_EQ(next, 42);
    const uint32_t before = s.ReadPos();
    std::string text = "kept";
    EXPECT_FALSE(s.ReadString(text));
    EXPECT_EQ(text, "kept");
    // The two string readers differ after a failure: ReadString stays behind the four-byte length,
    // while ReadFixedString goes back to where it began.
    EXPECT_EQ(s.ReadPos(), before + 4);
    s.SetReadPos(before);
    EXPECT_FALSE(s.ReadFixedString(name));
    EXPECT_EQ(s.ReadPos(), before);
}

class SaveImageEntities : public EntityTest {};

TEST_F(SaveImageEntities, EntityRefsResolveLiveHandlesOnly) {
    ASSERT_TRUE(LoadDefs("Def = { Box = { class = 'Crate' } }"));
    Crate* a = Spawn("Box", "a");
    ASSERT_NE(a, nullptr);
    SaveGame s;
    s.Begin();
    s.WriteEntityRef(a);
    s.WriteEntityRef(nullptr);
    // A reference is stored as the integer handle, so WriteInt can produce one that no live entity
    // has.
    s.WriteInt(a->GetHandle() + 4096);  // same slot, another generation
    s.Finish();
    ASSERT_TRUE(s.CheckHeader());
    BaseEntity* out = nullptr;
    ASSERT_TRUE(s.ReadEntityRef(out));
    EXPECT_EQ(out, a);
    ASSERT_TRUE(s.ReadEntityRef(out));
    EXPECT_EQ(out, nullptr);
    // Set to a live entity first, so that the null below must come from the read. A stale handle
    // still counts as a successful read; only the end of the image returns false.
    out = a;
    ASSERT_TRUE(s.ReadEntityRef(out));
    EXPECT_EQ(out, nullptr);
    EXPECT_FALSE(s.ReadEntityRef(out));
}

TEST(SaveImageFiles, WriteReplacesWholeOrKeepsTheOldFile) {
    // The process id keeps test runs at the same time out of each other's folder.
    const std::string dir = (std::filesystem::temp_directory_path() /
                             ("save_files_" + std::to_string(getpid()))).string();
    std::filesystem::create_directories(dir);
    const std::string path = dir + "/slot.sav";
    SaveGame s;
    s.Begin();
    s.WriteCString("first");
    s.Finish();
    ASSERT_TRUE(s.WriteFile(path.c_str()));
    // The image is written beside the target under this name first, and a finished write leaves
    // nothing of it behind.
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
    SaveGame r;
    ASSERT_TRUE(r.ReadFile(path.c_str()));
    EXPECT_EQ(r.Bytes(), s.Bytes());
    EXPECT_TRUE(r.CheckHeader());

    // A write that cannot finish (the target is a folder) keeps the old file.
    const std::string blocked = dir + "/blocked";
    // The folder is given contents, so that it cannot be replaced by moving a file over it.
    std::filesystem::create_directories(blocked + "/inside");
    {
        LogCapture log;
        EXPECT_FALSE(s.WriteFile(blocked.c_str()));
    }
    // The temporary file is removed after a failed write as well.
    EXPECT_FALSE(std::filesystem::exists(blocked + ".tmp"));
    EXPECT_TRUE(std::filesystem::is_directory(blocked));
    // An unwritable temporary keeps the old file byte-identical.
    std::filesystem::create_directories(path + ".tmp");
    {
        LogCapture log;
        SaveGame other;
        other.Begin();
        other.WriteCString("second");
        other.Finish();
        // A folder now occupies the temporary name, so the write fails before the target is
        // touched.
        EXPECT_FALSE(other.WriteFile(path.c_str()));
    }
    SaveGame again;
    ASSERT_TRUE(again.ReadFile(path.c_str()));
    EXPECT_EQ(again.Bytes(), s.Bytes());
    EXPECT_FALSE(again.ReadFile((dir + "/missing.sav").c_str()));
    // A failed ReadFile keeps the image that was loaded before.
    EXPECT_EQ(again.Bytes(), s.Bytes());
    std::filesystem::remove_all(dir);
}

// The natives take no image argument: they work on the one set through SetSaveWriteImage or
// SetSaveReadImage. The fixture owns that image and starts with it open for writing.
class SaveNatives : public vk2::test::ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        RegisterSaveGameNatives();
        m_image.Begin();
        SetSaveWriteImage(&m_image);
    }
    void TearDown() override {
        // Both pointers are cleared while m_image still exists; otherwise they would outlive it
        // and the next script call would use a dead object.
        SetSaveWriteImage(nullptr);
        SetSaveReadImage(nullptr);
        ScriptTest::TearDown();
    }
    SaveGame m_image;
};

TEST_F(SaveNatives, SignaturesAndHelp) {
    struct Row {
        const char *name, *signature, *help;
    };
    // Compared to the letter, including the extra spaces that line up the return types.
    const Row rows[] = {
        {"SaveGame_WriteInt", "void  SaveGame_WriteInt( intValue )", "Save integer value to save file"},
        {"SaveGame_WriteFloat", "void  SaveGame_WriteFloat( floatValue )", "Save float value to save file"},
        {"SaveGame_WriteString", "void  SaveGame_WriteString( strValue )", "Save string value to save file"},
        {"SaveGame_ReadInt", "int   SaveGame_ReadInt()", "Read integer value from save file"},
        {"SaveGame_ReadFloat", "float SaveGame_ReadFloat()", "Read float value from save file"},
        {"SaveGame_ReadString", "string SaveGame_ReadString()", "Read string value from save file"},
    };
    for (const Row& row : rows) {
        const ScriptNative* found = nullptr;
        for (int i = 0; i < g_scriptServer.NativeCount(); ++i)
            if (std::strcmp(g_scriptServer.NativeAt(i)->name, row.name) == 0) found = g_scriptServer.NativeAt(i);
        // Must be fatal, since the lines below read through the pointer.
        ASSERT_NE(found, nullptr) << row.name;
        EXPECT_STREQ(found->signature, row.signature);
        EXPECT_STREQ(found->description, row.help);
    }
}

TEST_F(SaveNatives, WritersCheckArgumentsAndReadersRunDry) {
    EXPECT_NE(ErrorOf("SaveGame_WriteInt()").find("Not enough arguments: 1 expected, but got just 0"),
              std::string::npos);
    // Arguments are counted from 0 in the message. The integer writer asks for a float because
    // script numbers arrive as floats; the 2.7 written below is cut to 2.
    EXPECT_NE(ErrorOf("SaveGame_WriteInt('x')").find("Bad #0 argument type: float expected"), std::string::npos);
    EXPECT_NE(ErrorOf("SaveGame_WriteString(1)").find("Bad #0 argument type: string expected"), std::string::npos);
    ASSERT_TRUE(Run("SaveGame_WriteInt(2.7) SaveGame_WriteFloat(0.5) SaveGame_WriteString('hello')"))
        << g_scriptServer.GetLastError();
    m_image.Finish();
    SetSaveWriteImage(nullptr);
    EXPECT_NE(ErrorOf("SaveGame_WriteInt(1)"), "");  // no image open
    // Sets the read position behind the header; until then the natives would have nowhere to start
    // reading.
    ASSERT_TRUE(m_image.CheckHeader());
    SetSaveReadImage(&m_image);
    // Values come back in the order in which they were written.
    EXPECT_EQ(Show("SaveGame_ReadInt()"), "2");
    EXPECT_EQ(Show("SaveGame_ReadFloat()"), "0.5");
    EXPECT_EQ(Show("SaveGame_ReadString()"), "hello");
    // Past the end the script gets an empty string or 0 and no error, so it cannot tell this from
    // a stored empty value.
    EXPECT_EQ(Show("SaveGame_ReadString()"), "");
    EXPECT_EQ(Show("SaveGame_ReadInt()"), "0");
    EXPECT_EQ(Show("SaveGame_ReadFloat()"), "0");
}

TEST_F(SaveNatives, TheSummaryBelongsToTheImageBeingWritten) {
    EXPECT_NE(ErrorOf("SaveGame_WriteSummary(1)").find("Bad #0 argument type: string expected"), std::string::npos);
    // The doubled backslash leaves the line break for Lua to form, so the script text itself stays
    // on one line.
    ASSERT_TRUE(Run("SaveGame_WriteSummary('white=local\\nmove=3\\n')")) << g_scriptServer.GetLastError();
    EXPECT_EQ(m_image.Summary(), "white=local\nmove=3\n");
    // A longer text is cut to its field.
    ASSERT_TRUE(Run("SaveGame_WriteSummary(string.rep('x', 5000))"));
    EXPECT_EQ(m_image.Summary().size(), kMaxSummary);
    // The next save starts without one; with no image open it is refused.
    m_image.Begin();
    // Begin clears the summary along with the old bytes, so it must be called before the summary
    // is written.
    EXPECT_EQ(m_image.Summary(), "");
    SetSaveWriteImage(nullptr);
    EXPECT_NE(ErrorOf("SaveGame_WriteSummary('x')"), "");
}

TEST(SaveImageFiles, TheSummaryLivesBesideTheSaveAndGoesWithAnEmptyText) {
    const std::filesystem::path dir =
        std::filesystem::path(::testing::TempDir()) / ("vk2_summary_" + std::to_string(::getpid()));
    // An earlier run with the same process id may have left its folder, and an old summary in it
    // would spoil the check for none.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::string save = (dir / "test.sav").string();
    // The file name is replaced and the folder kept, so all saves in one folder share a single
    // summary. A bare name without a folder gives a bare "summary.txt".
    EXPECT_EQ(SaveSummaryPath(save.c_str()), (dir / "summary.txt").string());
    EXPECT_EQ(SaveSummaryPath("test.sav"), "summary.txt");
    // A missing file reads as empty text, the same as having no summary.
    EXPECT_EQ(ReadSaveSummary(save.c_str()), "");  // none yet

    ASSERT_TRUE(WriteSaveSummary(save.c_str(), "white=ai\nblack=local\n"));
    EXPECT_EQ(ReadSaveSummary(save.c_str()), "white=ai\nblack=local\n");
    EXPECT_FALSE(std::filesystem::exists(dir / "summary.txt.tmp"));
    // Control characters read as spaces; a long file is read to the field.
    std::ofstream(dir / "summary.txt", std::ios::binary) << std::string("a\0b\tc\x7f\n", 7) << std::string(3000, 'y');
    const std::string read = ReadSaveSummary(save.c_str());
    // The zero, the tab and the 0x7F each become a space, while the line break stays because it
    // separates the entries. The length 7 is given when the text is built, since the zero would
    // otherwise end it after the "a".
    EXPECT_EQ(read.substr(0, 7), "a b c \n");
    EXPECT_EQ(read.size(), kMaxSummary);
    // A save without a summary removes the old one (it told of another game).
    ASSERT_TRUE(WriteSaveSummary(save.c_str(), ""));
    EXPECT_FALSE(std::filesystem::exists(dir / "summary.txt"));
    // A folder that is not there: the write fails with its reason logged.
    vk2::test::LogCapture log;
    // The missing folder is not created on the way.
    EXPECT_FALSE(WriteSaveSummary((dir / "gone" / "test.sav").string().c_str(), "x"));
    EXPECT_TRUE(log.Contains(vk2::LogLevel::ERROR, "cannot write the summary"));
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace vk2::ai::test
