/*
 * Checks the chunk file format from both sides: a written image is compared at fixed offsets and
 * read back, damaged copies must be refused, and a saved file is loaded again through the file
 * server. A last test runs the byte swapper over a table of formats. The first two tests share the
 * image from TwoChunks, and their offsets hold for that image only, so a change there moves them.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/files/chunk_file.h"
#include "core/files/file_server.h"
#include "core/files/files_test_support.h"
#include "core/files/read_buffers.h"

namespace vk2 {
namespace {

using files_test::Put32;
using files_test::U32;

// The first chunk holds 8 bytes and the second 8 + 4 = 12. After a 44-byte header they start at 44
// and 52, the directory follows at 64, and its two 16-byte entries end the image at 96.
std::vector<uint8_t> TwoChunks()
{
    ChunkFileWriter writer;
    int a = writer.AddChunk(3);
    int b = writer.AddChunk(7);
    uint8_t eight[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    uint8_t five[5] = {9, 9, 9, 9, 9};
    writer.AddData(a, 8, eight);
    writer.AddData(b, 5, five);  // padded to 8
    writer.AddData(b, 4, eight);
    return writer.Build();
}

TEST(ChunkFile, WriterLaysOutHeaderChunksAndDirectory)
{
    std::vector<uint8_t> image = TwoChunks();
    ASSERT_EQ(image.size(), 96u);
    EXPECT_EQ(std::memcmp(image.data(), "QuenorChunkFile ", 16), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(&image[16])), "CAMERAS");
    // Word 32 is the version and word 36 the chunk count; both happen to be 2.
    EXPECT_EQ(U32(image, 32), 2u);
    EXPECT_EQ(U32(image, 36), 2u);
    EXPECT_EQ(U32(image, 40), 64u);
    // Directory entries {type, size, offset, 0}.
    EXPECT_EQ(U32(image, 64), 3u);
    EXPECT_EQ(U32(image, 68), 8u);
    EXPECT_EQ(U32(image, 72), 44u);
    EXPECT_EQ(U32(image, 80), 7u);
    EXPECT_EQ(U32(image, 84), 12u);
    EXPECT_EQ(U32(image, 88), 52u);
    EXPECT_EQ(U32(image, 92), 0u);
    // The 5-byte piece is stored as 8 bytes, the last three zero.
    EXPECT_EQ(std::vector<uint8_t>(image.begin() + 52, image.begin() + 60),
              (std::vector<uint8_t>{9, 9, 9, 9, 9, 0, 0, 0}));

    ChunkFile reader;
    ASSERT_EQ(ChunkFile::Open("two", &reader, image.data(), static_cast<uint32_t>(image.size())), 0);
    EXPECT_EQ(reader.GetEntryCount(), 2u);
    EXPECT_EQ(reader.GetTypeName(), "CAMERAS");
    EXPECT_EQ(reader.GetEntry(1).size, 12u);
    EXPECT_EQ(reader.GetChunkData(0)[7], 8);
    EXPECT_EQ(reader.GetName(), "two");
}

TEST(ChunkFile, ReaderRefusesImagesThatDoNotHoldWhatTheyClaim)
{
    std::vector<uint8_t> good = TwoChunks();
    struct Case {
        const char* what;
        std::vector<uint8_t> image;
        int result;
    };
    std::vector<Case> cases;
    // One byte less than the 44-byte header.
    cases.push_back({"43 bytes", std::vector<uint8_t>(good.begin(), good.begin() + 43), 2});
    for (int i : {0, 7, 15}) {
        Case c{"magic byte", good, 2};
        // Flips one bit in the first, a middle and the last byte of the magic. 'Q' becomes 'q', so
        // a comparison that ignored case would be caught.
        c.image[i] ^= 0x20;
        cases.push_back(c);
    }
    {
        // Directory ending exactly at the end of the image, then one past it.
        Case exact{"directory ends at the image", good, 0};
        cases.push_back(exact);
        Case past{"directory ends past the image", good, 2};
        // From 64 the two entries end at 64 + 32 = 96, exactly the image size; from 65 they end at
        // 97.
        Put32(past.image, 40, 65);
        cases.push_back(past);
    }
    {
        Case chunk{"chunk beyond the image", good, 2};
        Put32(chunk.image, 84, 1000);  // second chunk's size
        cases.push_back(chunk);
        Case offset{"chunk offset beyond the image", good, 2};
        // This is the first chunk's offset; with its size of 8 the end is 0xFFFFFFF8, far beyond
        // 96.
        Put32(offset.image, 72, 0xFFFFFFF0u);
        cases.push_back(offset);
        Case count{"huge chunk count", good, 2};
        // 0x40000000 entries of 16 bytes are 2^34 bytes, which is 0 in 32 bits, so a size worked
        // out in 32 bits would seem to fit.
        Put32(count.image, 36, 0x40000000u);
        cases.push_back(count);
    }
    for (const Case& c : cases) {
        ChunkFile reader;
        EXPECT_EQ(ChunkFile::Open(nullptr, &reader, c.image.data(), static_cast<uint32_t>(c.image.size())), c.result)
            << c.what;
        // A refused image must also leave the reader invalid, not half filled.
        EXPECT_EQ(reader.IsValid(), c.result == 0) << c.what;
    }
    ChunkFile reader;
    EXPECT_EQ(ChunkFile::Open(nullptr, &reader, nullptr, 100), 2);
}

TEST(ChunkFile, SaveGoesThroughTheFileServerInOneWrite)
{
    files_test::TempDir dir;
    ChunkFileWriter writer;
    int c = writer.AddChunk(3);
    writer.AddData(c, 6, "camera");
    std::string path = dir.Path("paths/cam.cam");
    ASSERT_EQ(writer.Save(path.c_str()), 0);
    EXPECT_EQ(writer.GetChunkCount(), 0);  // empty after a save
    void* buffer = nullptr;
    uint32_t size = 0;
    ASSERT_TRUE(FileServer::LoadFile(path.c_str(), &buffer, &size));
    ChunkFile reader;
    EXPECT_EQ(ChunkFile::Open(path.c_str(), &reader, buffer, size), 0);
    // The 6 bytes of "camera" were padded to 8.
    EXPECT_EQ(reader.GetEntry(0).size, 8u);
    ReleaseTempBuffer(buffer);

    c = writer.AddChunk(3);
    writer.AddData(c, 4, "keep");
    // No folder can be made under /proc, so this save is sure to fail.
    EXPECT_EQ(writer.Save("/proc/no/such/place.cam"), 1);
    EXPECT_EQ(writer.GetChunkCount(), 1);  // kept after a failed save

    // The swap flag byte-swaps header words and directory, not the data.
    writer.swapBytes = true;
    // Builds from the chunk that the failed save kept; its data starts at 44, right behind the
    // header.
    std::vector<uint8_t> swapped = writer.Build();
    EXPECT_EQ(swapped[32], 0);
    EXPECT_EQ(swapped[35], 2);  // version 2, big-endian
    EXPECT_EQ(std::string(swapped.begin() + 44, swapped.begin() + 48), "keep");
}

TEST(SwapBytesByFormat, AppliesItemsGroupsAndCounts)
{
    // In these formats s swaps 2 bytes, i and f 4 and d 8, while c and p pass one byte over. A
    // number repeats the item or group after it, and count repeats the whole format: "s" with
    // count 2 handles 4 bytes. An item that does not fit leaves its bytes alone, but they still
    // count as consumed.
    struct Case {
        const char* format;
        int count;
        std::vector<uint8_t> in, out;
        size_t consumed;
    } cases[] = {
        {"2(s)i", 1, {1, 2, 3, 4, 5, 6, 7, 8}, {2, 1, 4, 3, 8, 7, 6, 5}, 8},
        {"s", 2, {1, 2, 3, 4}, {2, 1, 4, 3}, 4},
        {"2c s", 1, {1, 2, 3, 4}, {1, 2, 4, 3}, 4},
        {"d", 1, {1, 2, 3, 4, 5, 6, 7, 8}, {8, 7, 6, 5, 4, 3, 2, 1}, 8},
        {"f\tp", 1, {1, 2, 3, 4, 5}, {4, 3, 2, 1, 5}, 5},
        {"2(c2(s))", 1, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, {1, 3, 2, 5, 4, 6, 8, 7, 10, 9}, 10},
        {"i", 1, {1, 2, 3}, {1, 2, 3}, 3},  // never past the end
        {"0(i)s", 1, {1, 2}, {2, 1}, 2},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = c.in;
        const char* formatEnd = nullptr;
        uint8_t* end = SwapBytesByFormat(bytes.data(), bytes.data() + bytes.size(), c.format, c.count, &formatEnd);
        EXPECT_EQ(bytes, c.out) << c.format;
        EXPECT_EQ(static_cast<size_t>(end - bytes.data()), c.consumed) << c.format;
        ASSERT_NE(formatEnd, nullptr);
        EXPECT_EQ(*formatEnd, 0) << c.format;
    }
    // Pathological repeat counts end in bounded time.
    uint8_t b[4] = {};
    // Three nested counts of 99999999 would make about 10^24 rounds over an empty group that uses
    // up no bytes. The format end may be null.
    SwapBytesByFormat(b, b + 4, "99999999(99999999(99999999()))", 1, nullptr);
}

}  // namespace
}  // namespace vk2
