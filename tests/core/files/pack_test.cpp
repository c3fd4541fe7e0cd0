/*
 * Tests the pack writer and reader against each other: PackWriter builds an image in memory, the
 * image goes to a scratch file, and Pack opens it and reads entries whole or through streams. The
 * PackTest fixture keeps both the source bytes and the finished image. Damage tests change a copy
 * of that image, either directly or through PackParts, which unpacks the file table and packs it
 * again. Buffers filled by a successful ReadEntry are handed back with ReleaseTempBuffer.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <functional>
#include <vector>

#include "core/files/file_handle.h"
#include "core/files/files_test_support.h"
#include "core/files/pack.h"
#include "core/files/pack_format.h"
#include "core/files/pack_writer.h"
#include "core/files/pak_entry_stream.h"
#include "core/files/read_buffers.h"
#include "support/log_capture.h"

namespace vk2 {
namespace {

using files_test::Put32;
using files_test::U32;

void Append32(std::vector<uint8_t>& b, uint32_t v)
{
    b.resize(b.size() + 4);
    Put32(b, b.size() - 4, v);
}

// Pads with zero bytes up to the next multiple of four: 54 bytes become 56, and 56 stay 56.
void AlignTo4(std::vector<uint8_t>& b)
{
    while (b.size() % 4)
        b.push_back(0);
}

// Takes a pack image apart, lets the test change the file table, the block
// records or the data, and puts it together again with valid packing, so
// that only the change itself is damaged.
struct PackParts {
    std::vector<uint8_t> head;  // header, register and sorted index
    // Number of entries. It also gives the length of the sorted index and is part of the mask on
    // the packed table.
    uint32_t count;
    // Unpacked file table, 16 bytes an entry: size at 0, data offset at 4, name offset at 8, block
    // count at 12 and block index at 14.
    std::vector<uint8_t> table;
    // Block records of 12 bytes without the count in front of them. The data offset is at 0 and a
    // size at 4.
    std::vector<uint8_t> blocks;
    std::vector<uint8_t> data;
    // Added only to the table size that Join declares, while the table itself stays as it is. With
    // 16 the pack claims one record more than count.
    int32_t tableSizeDelta = 0;

    // Walks the image front to back, with "at" on the start of the next section. It does no bounds
    // checks of its own, so it must be given an intact image.
    explicit PackParts(const std::vector<uint8_t>& image)
    {
        count = U32(image, 12);
        // The packed register starts at byte 24 and its length is at byte 20. The sorted index
        // follows on an aligned offset, with four bytes for each entry.
        size_t at = PackAlign(24 + U32(image, 20));
        at += count * 4;
        head.assign(image.begin(), image.begin() + static_cast<long>(at));
        uint32_t tableSize = U32(image, at);
        uint32_t packed = U32(image, at + 4);
        std::vector<uint8_t> p(image.begin() + static_cast<long>(at + 8), image.begin() + static_cast<long>(at + 8 + packed));
        // The first four packed bytes are stored XORed with count plus packed size, so the same
        // XOR restores them. With 4 entries and 60 packed bytes the mask is 64.
        Put32(p, 0, U32(p, 0) ^ (count + packed));
        table.resize(tableSize);
        z_stream z{};
        // Negative window bits select raw deflate, which has no zlib header or checksum.
        inflateInit2(&z, -MAX_WBITS);
        z.next_in = p.data();
        z.avail_in = packed;
        z.next_out = table.data();
        z.avail_out = tableSize;
        // The output buffer has exactly the declared size, so a single call must reach the end of
        // the stream. Anything else means the sizes or the mask were read wrongly.
        EXPECT_EQ(inflate(&z, Z_FINISH), Z_STREAM_END);
        inflateEnd(&z);
        at = PackAlign(static_cast<uint32_t>(at + 8 + packed));
        uint32_t blockCount = U32(image, at);
        blocks.assign(image.begin() + static_cast<long>(at + 4), image.begin() + static_cast<long>(at + 4 + blockCount * 12));
        at = PackAlign(static_cast<uint32_t>(at + 4 + blockCount * 12));
        data.assign(image.begin() + static_cast<long>(at), image.end());
    }

    // Writes the sections back in the order the constructor read them. Packed size, mask and block
    // count are worked out afresh, but head and count are kept, so a change to one part is not
    // made good in another.
    std::vector<uint8_t> Join() const
    {
        std::vector<uint8_t> out = head;
        std::vector<uint8_t> packed = PackWriter::Deflate(table.data(), table.size());
        Put32(packed, 0, U32(packed, 0) ^ (count + static_cast<uint32_t>(packed.size())));
        Append32(out, static_cast<uint32_t>(static_cast<int32_t>(table.size()) + tableSizeDelta));
        Append32(out, static_cast<uint32_t>(packed.size()));
        out.insert(out.end(), packed.begin(), packed.end());
        AlignTo4(out);
        Append32(out, static_cast<uint32_t>(blocks.size() / 12));
        out.insert(out.end(), blocks.begin(), blocks.end());
        AlignTo4(out);
        out.insert(out.end(), data.begin(), data.end());
        return out;
    }
};

// Repeats every 97 bytes, so it deflates well. The i / 500 term makes the repeats drift, which
// lets a swapped or repeated block show up. With seed 1, byte 500 is 15 * 3 + 1 + 1 = 47.
std::vector<uint8_t> Pattern(size_t n, int seed)
{
    std::vector<uint8_t> bytes(n);
    for (size_t i = 0; i < n; ++i)
        bytes[i] = static_cast<uint8_t>((i % 97) * 3 + seed + (i / 500));
    return bytes;
}

class PackTest : public ::testing::Test {
protected:
    // Covers the kinds of entry the reader meets: whole, stored blocks, deflated blocks and empty.
    // 3500 bytes in blocks of 1000 make four blocks, the last of 500; 5000 in blocks of 2000 make
    // three, the last of 1000.
    void SetUp() override
    {
        ReadBuffers::Init();
        small = {'h', 'e', 'l', 'l', 'o'};
        stored = Pattern(3500, 1);
        deflated = Pattern(5000, 2);
        ASSERT_TRUE(writer.AddEntry("Textures/A.DDS", small.data(), 5));
        ASSERT_TRUE(writer.AddBlockEntry("blocks\\stored.bin", stored.data(), 3500, 1000, PackWriter::BlockMode::kStored));
        ASSERT_TRUE(writer.AddBlockEntry("blocks/deflated.bin", deflated.data(), 5000, 2000, PackWriter::BlockMode::kDeflated));
        ASSERT_TRUE(writer.AddEntry("empty.txt", nullptr, 0));
        EXPECT_FALSE(writer.AddEntry("TEXTURES\\a.dds", small.data(), 5));  // same key
        image = writer.Build();
    }

    // Each call overwrites the same test.pak, so a pack still open from an earlier call would have
    // its file rewritten underneath it.
    bool OpenImage(const std::vector<uint8_t>& bytes, Pack& pack)
    {
        dir.Write("test.pak", bytes);
        return pack.Open(dir.Path("test.pak").c_str());
    }

    files_test::TempDir dir;
    PackWriter writer;
    std::vector<uint8_t> small, stored, deflated, image;
};

TEST_F(PackTest, EntriesReadWholeAndBlockByBlock)
{
    Pack pack;
    ASSERT_TRUE(OpenImage(image, pack));
    EXPECT_EQ(pack.GetEntryCount(), 4);
    EXPECT_EQ(pack.FindEntry("missing.txt"), -1);
    EXPECT_EQ(pack.FindEntry("Textures/A.DDS"), -1);  // lookups take the key form
    int a = pack.FindEntry("textures\\a.dds");
    ASSERT_GE(a, 0);

    void* buffer = nullptr;
    uint32_t size = 0;
    // Starts at 1 so that the check for 0 below proves ReadEntry wrote the value.
    uint64_t time = 1;
    ASSERT_TRUE(pack.ReadEntry(a, &buffer, &size, &time));
    EXPECT_EQ(std::vector<uint8_t>(static_cast<uint8_t*>(buffer), static_cast<uint8_t*>(buffer) + size), small);
    EXPECT_EQ(time, 0u);
    ReleaseTempBuffer(buffer);
    // Block entries read whole are assembled from their blocks.
    for (auto [name, bytes] : {std::pair{"blocks\\stored.bin", &stored}, std::pair{"blocks\\deflated.bin", &deflated}}) {
        ASSERT_TRUE(pack.ReadEntry(pack.FindEntry(name), &buffer, &size, nullptr)) << name;
        EXPECT_EQ(std::vector<uint8_t>(static_cast<uint8_t*>(buffer), static_cast<uint8_t*>(buffer) + size), *bytes);
        ReleaseTempBuffer(buffer);
    }

    FileHandle handle;
    ASSERT_TRUE(pack.OpenEntry(pack.FindEntry("blocks\\deflated.bin"), handle));
    auto* entry = static_cast<PakEntryStream*>(handle.GetStream());
    ASSERT_EQ(entry->GetBlockCount(), 3);
    // Equal sizes would mean the block was not compressed, and the reads below would not exercise
    // inflating.
    EXPECT_NE(entry->GetBlock(0).packedSize, entry->GetBlock(0).unpackedSize);
    std::vector<uint8_t> whole;
    for (uint16_t b = 0; b < entry->GetBlockCount(); ++b) {
        entry->SetBlockCursor(b);
        // Room for one full block. The last block fills only 1000 bytes of it, so n and not the
        // vector's size decides how much is appended.
        std::vector<uint8_t> block(2000);
        uint32_t n = entry->ReadAt(block.data(), 0, 2000);
        EXPECT_EQ(n, entry->GetBlock(b).unpackedSize);
        EXPECT_EQ(entry->GetBlockCursor(), b);  // ReadAt keeps the cursor
        whole.insert(whole.end(), block.begin(), block.begin() + n);
    }
    EXPECT_EQ(whole, deflated);
    entry->SetBlockCursor(0);
    // Block 0 unpacks to 2000 bytes. With room for only 100 the read gives nothing, not a partial
    // copy.
    std::vector<uint8_t> tooSmall(100);
    EXPECT_EQ(entry->ReadAt(tooSmall.data(), 0, 100), 0u);  // a block never overruns the caller
    // A position past the end is clamped to the entry's size, so 5010 becomes 5000.
    EXPECT_EQ(entry->Seek(5010), 5000u);
    EXPECT_TRUE(entry->IsEof());

    ASSERT_TRUE(pack.OpenEntry(a, handle));
    Stream* s = handle.GetStream();
    char text[64] = {};
    // Asks for 64 bytes and gets the entry's five. The zeroed array supplies the terminator that
    // the string comparison needs.
    EXPECT_EQ(s->Read(text, sizeof text), 5u);  // bounded by the entry
    EXPECT_STREQ(text, "hello");
    EXPECT_TRUE(s->IsEof());
    EXPECT_EQ(s->Seek(2), 2u);
    EXPECT_EQ(s->Read(text, 2), 2u);
    EXPECT_EQ(std::string(text, 2), "ll");
    EXPECT_EQ(s->Seek(15), 5u);
    EXPECT_EQ(s->Write("x", 1), 0u);
    EXPECT_EQ(s->GetFileTime(), 0u);

    // An entry stream outlives its pack.
    pack.Close();
    EXPECT_EQ(s->ReadAt(text, 0, 5), 5u);
    EXPECT_EQ(std::string(text, 5), "hello");
}

// A file that is too short, has another magic or version, or does not exist is simply not a pack,
// so Open fails without logging a problem. Damage behind a valid header is reported instead, as
// the next test checks.
TEST_F(PackTest, ForeignFilesAreRefusedSilently)
{
    test::LogCapture log;
    Pack pack;
    // Ten bytes end before the entry count at byte 12, so the header is incomplete.
    std::vector<uint8_t> shortHeader(image.begin(), image.begin() + 10);
    EXPECT_FALSE(OpenImage(shortHeader, pack));
    std::vector<uint8_t> magic = image;
    magic[0] = 'X';
    EXPECT_FALSE(OpenImage(magic, pack));
    std::vector<uint8_t> version = image;
    Put32(version, 4, 0x00050000);
    EXPECT_FALSE(OpenImage(version, pack));
    EXPECT_FALSE(pack.Open(dir.Path("none.pak").c_str()));
    EXPECT_EQ(log.Lines(kLogMaskProblems).size(), 0u) << log.All();
}

// Each case damages one thing and names the stage that must notice it, the name register or the
// file table. The sorted index and the block records count as part of the file table here.
TEST_F(PackTest, DamagedTablesAreRefusedWithTheirMessages)
{
    const std::string registerMessage = "Failed to read name register for pak '";
    const std::string tableMessage = "Failed to read file table for pak '";
    struct Case {
        const char* what;
        std::function<std::vector<uint8_t>()> build;
        const std::string* message;
    };
    // Returns a builder that runs later, in the loop below, so change is captured by value. Each
    // run takes the untouched image apart again, so no damage carries over between cases.
    auto withParts = [&](std::function<void(PackParts&)> change) {
        return [this, change] {
            PackParts parts(image);
            change(parts);
            return parts.Join();
        };
    };
    auto entryField = [](PackParts& p, int entry, int offset, uint32_t value) {
        Put32(p.table, static_cast<size_t>(entry) * 16 + static_cast<size_t>(offset), value);
    };
    const Case cases[] = {
        {"packed register damaged", [this] {
             // Reserved block type (0xFF after the unmasking) stops any inflater.
             auto b = image;
             for (uint32_t i = 0; i < U32(b, 20); ++i)
                 b[24 + i] = 0xFF;
             // The register's first word is masked with the entry count. Storing 0xFFFFFFFF ^ 4 =
             // 0xFFFFFFFB therefore unmasks to all ones with four entries, and the first deflate
             // block header has the reserved type.
             Put32(b, 24, 0xFFFFFFFFu ^ U32(b, 12));
             return b;
         }, &registerMessage},
        {"register longer than it inflates", [this] { auto b = image; Put32(b, 16, U32(b, 16) + 40); return b; }, &registerMessage},
        {"register beyond the file", [this] { auto b = image; Put32(b, 20, 1u << 30); return b; }, &registerMessage},
        {"cut inside the register", [this] { return std::vector<uint8_t>(image.begin(), image.begin() + 30); }, &registerMessage},
        {"table size not N x 16", withParts([](PackParts& p) { p.tableSizeDelta = 16; }), &tableMessage},
        {"entry data beyond the file", withParts([&](PackParts& p) { entryField(p, 0, 4, 1u << 20); }), &tableMessage},
        {"entry size beyond the file", withParts([&](PackParts& p) { entryField(p, 0, 0, 1u << 24); }), &tableMessage},
        {"name offset not a name", withParts([&](PackParts& p) { entryField(p, 0, 8, U32(p.table, 8) + 1); }), &tableMessage},
        {"block index past the table", withParts([](PackParts& p) { p.table[16 + 14] = 200; }), &tableMessage},
        {"block count past the table", withParts([](PackParts& p) { p.table[16 + 12] = 60; }), &tableMessage},
        {"block larger than its entry", withParts([](PackParts& p) { Put32(p.blocks, 4, 4000); }), &tableMessage},
        {"block beyond the file", withParts([](PackParts& p) { Put32(p.blocks, 0, 1u << 24); }), &tableMessage},
        {"data cut short", withParts([](PackParts& p) { p.data.resize(p.data.size() / 2); }), &tableMessage},
        {"sorted index naming an entry twice", withParts([](PackParts& p) {
             // head starts with the file header, so offsets in it equal those in the image. The
             // second index slot gets the first one's value, which leaves another entry unlisted.
             size_t index = PackAlign(24 + U32(p.head, 20));
             Put32(p.head, index + 4, U32(p.head, index));
         }), &tableMessage},
        {"sorted index out of order", withParts([](PackParts& p) {
             // Swapping two slots still lists every entry once, so only the order is wrong.
             // Lookups by name depend on that order.
             size_t index = PackAlign(24 + U32(p.head, 20));
             uint32_t first = U32(p.head, index);
             Put32(p.head, index, U32(p.head, index + 4));
             Put32(p.head, index + 4, first);
         }), &tableMessage},
    };
    for (const Case& c : cases) {
        // A fresh capture for each case, so a message from an earlier case cannot satisfy the
        // check.
        test::LogCapture log;
        Pack pack;
        EXPECT_FALSE(OpenImage(c.build(), pack)) << c.what;
        EXPECT_TRUE(log.Contains(*c.message + dir.Path("test.pak"))) << c.what << "\n" << log.All();
    }
    // The untouched parts put together again still open.
    Pack pack;
    // Shows that the refusals above come from the damage and not from taking the image apart and
    // joining it.
    EXPECT_TRUE(OpenImage(PackParts(image).Join(), pack));
}

// The tables can be checked at open, the compressed data only when it is
// read: a damaged block fails that read with an error and nothing else.
TEST_F(PackTest, ADamagedDeflatedBlockFailsItsReadOnly)
{
    uint32_t offset = 0, packedSize = 0;
    {
        // Opens the intact pack only to learn where the middle block lies. The inner scope closes
        // it again before test.pak is overwritten with the damaged image.
        Pack pack;
        ASSERT_TRUE(OpenImage(image, pack));
        FileHandle handle;
        ASSERT_TRUE(pack.OpenEntry(pack.FindEntry("blocks\\deflated.bin"), handle));
        const PackBlock& block = static_cast<PakEntryStream*>(handle.GetStream())->GetBlock(1);
        offset = block.offset;
        packedSize = block.packedSize;
        // The block must really be compressed. In a stored block the 0xFF bytes would never reach
        // the inflater.
        ASSERT_NE(packedSize, block.unpackedSize);
    }
    std::vector<uint8_t> damaged = image;
    ASSERT_LE(offset + packedSize, damaged.size());
    for (uint32_t i = 0; i < packedSize; ++i)
        damaged[offset + i] = 0xFF;  // a reserved deflate block type

    test::LogCapture log;
    Pack pack;
    ASSERT_TRUE(OpenImage(damaged, pack));
    void* buffer = nullptr;
    uint32_t size = 0;
    // Reading the entry whole needs all three blocks, so one damaged block fails the entire read.
    EXPECT_FALSE(pack.ReadEntry(pack.FindEntry("blocks\\deflated.bin"), &buffer, &size, nullptr));
    EXPECT_TRUE(log.Contains("Failed to read 'blocks\\deflated.bin' from pak '")) << log.All();

    FileHandle handle;
    ASSERT_TRUE(pack.OpenEntry(pack.FindEntry("blocks\\deflated.bin"), handle));
    auto* entry = static_cast<PakEntryStream*>(handle.GetStream());
    std::vector<uint8_t> out(2000);
    entry->SetBlockCursor(0);
    EXPECT_EQ(entry->ReadAt(out.data(), 0, 2000), 2000u);  // the blocks around it still read
    entry->SetBlockCursor(1);
    EXPECT_EQ(entry->ReadAt(out.data(), 0, 2000), 0u);
    EXPECT_TRUE(log.Contains("damaged block")) << log.All();
    entry->SetBlockCursor(2);
    // The last block holds what two full ones leave over: 5000 - 2 * 2000 = 1000 bytes.
    EXPECT_EQ(entry->ReadAt(out.data(), 0, 2000), 1000u);
    // The other entries are untouched.
    ASSERT_TRUE(pack.ReadEntry(pack.FindEntry("blocks\\stored.bin"), &buffer, &size, nullptr));
    EXPECT_EQ(std::vector<uint8_t>(static_cast<uint8_t*>(buffer), static_cast<uint8_t*>(buffer) + size), stored);
    ReleaseTempBuffer(buffer);
}

// The reader takes a name only if it is already in key form, while the writer converts first and
// then checks. "Sub/File.TXT" is therefore refused by one and accepted by the other. Rooted paths,
// drive letters, dot components and empty names stay refused even after conversion.
TEST(PackNames, OnlySafeKeyFormNamesAreEntries)
{
    struct Case {
        const char* name;
        bool reader;  // IsPackEntryName of the stored name
        bool writer;  // PackWriter accepts it (after the key form)
    };
    const Case cases[] = {
        {"ok\\file.txt", true, true},
        {"Sub/File.TXT", false, true},  // stored as "sub\\file.txt"
        {" x.txt ", false, true},      // blanks trimmed by the key form
        {"a//b", false, true},          // a run of separators collapses
        {"...\\a.b", true, true},
        {"a b\\c", true, true},
        {"", false, false},
        {" ", false, false},
        {"\\abs\\secret.txt", false, false},
        {"/abs/secret.txt", false, false},
        {" \\etc\\passwd", false, false},
        {"\\\\server\\share", false, false},
        {"c:\\x.txt", false, false},
        {"c:x.txt", false, false},
        {"sub\\", false, false},
        {"a\\\\b", false, true},
        {".", false, false},
        {"..\\..\\escape.txt", false, false},
        {"a\\.\\b", false, false},
        {"a\\..", false, false},
        {"x.txt ", false, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsPackEntryName(c.name), c.reader) << '"' << c.name << '"';
        // Two writers, because adding the same name twice to one would fail as a duplicate.
        PackWriter whole, blocks;
        EXPECT_EQ(whole.AddEntry(c.name, "x", 1), c.writer) << '"' << c.name << '"';
        EXPECT_EQ(blocks.AddBlockEntry(c.name, "x", 1, 1), c.writer) << '"' << c.name << '"';
    }
}

// Names the reader refuses cost only their own entries, not the whole pack. AddEntryAsIs stores
// them unchanged, since AddEntry would convert or refuse them.
TEST_F(PackTest, UnsafeNamesAreLeftOutAndTheRestReads)
{
    // Stored past the writer's check, in the key form where it has one.
    PackWriter bad;
    const char* unsafe[] = {"..\\..\\escape.txt", "\\abs\\secret.txt", "sub\\", "c:\\x.txt",
                            "", "Caps.txt", "a/b.txt", " \\etc\\passwd"};
    for (const char* name : unsafe)
        ASSERT_TRUE(bad.AddEntryAsIs(name, "evil", 4)) << name;
    ASSERT_TRUE(bad.AddEntry("ok/file.txt", "fine", 4));
    ASSERT_TRUE(bad.AddBlockEntry("z/blocks.bin", deflated.data(), 5000, 2000));
    test::LogCapture log;
    Pack pack;
    ASSERT_TRUE(OpenImage(bad.Build(), pack));
    // Ten entries were stored, and the eight refused names are not counted.
    EXPECT_EQ(pack.GetEntryCount(), 2);
    for (const char* name : unsafe) {
        EXPECT_EQ(pack.FindEntry(name), -1) << name;
        EXPECT_EQ(log.Count(LogLevel::ERROR, "'" + std::string(name) + "' has an unsafe name"), 1) << name;
        EXPECT_EQ(log.Count(LogLevel::ERROR, "Pak '" + dir.Path("test.pak") + "': entry '" + name + "'"), 1);
    }
    // One error for each refused name and no more, so the two good entries raised none.
    EXPECT_EQ(log.Errors().size(), std::size(unsafe));
    // Looking up an entry's own name must lead back to its index, which shows that the lookup
    // still fits the table after entries were left out.
    for (int i = 0; i < pack.GetEntryCount(); ++i)
        EXPECT_EQ(pack.FindEntry(pack.GetEntry(i).name), i);
    void* buffer = nullptr;
    uint32_t size = 0;
    ASSERT_TRUE(pack.ReadEntry(pack.FindEntry("ok\\file.txt"), &buffer, &size, nullptr));
    EXPECT_EQ(std::string(static_cast<char*>(buffer), size), "fine");
    ReleaseTempBuffer(buffer);
    ASSERT_TRUE(pack.ReadEntry(pack.FindEntry("z\\blocks.bin"), &buffer, &size, nullptr));
    // This block entry was added after the refused ones. Matching bytes show that it still finds
    // its own blocks.
    EXPECT_EQ(std::vector<uint8_t>(static_cast<uint8_t*>(buffer), static_cast<uint8_t*>(buffer) + size), deflated);
    ReleaseTempBuffer(buffer);
}

// A pack without entries is valid: it opens, and a lookup in it gives -1 instead of failing.
TEST(PackWriter, EmptyPackOpensAndLimitsAreKept)
{
    files_test::TempDir dir;
    PackWriter empty;
    ASSERT_TRUE(empty.Save(dir.Path("empty.pak").c_str()));
    Pack pack;
    ASSERT_TRUE(pack.Open(dir.Path("empty.pak").c_str()));
    EXPECT_EQ(pack.GetEntryCount(), 0);
    EXPECT_EQ(pack.FindEntry("x"), -1);

    PackWriter writer;
    std::vector<uint8_t> bytes(70000, 1);
    // Block count and block index take two bytes each in a table record, so 70000 one-byte blocks
    // cannot be recorded.
    EXPECT_FALSE(writer.AddBlockEntry("many", bytes.data(), 70000, 1));  // 70000 blocks
    EXPECT_FALSE(writer.AddEntry("", bytes.data(), 1));
    // The same bytes fit with larger blocks: one of 65536 and one of 4464.
    EXPECT_TRUE(writer.AddBlockEntry("ok", bytes.data(), 70000, 65536));
}

}  // namespace
}  // namespace vk2
