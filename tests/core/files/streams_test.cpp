/*
 * These tests drive the buffered FileHandle, the file streams behind it, the shared read buffers
 * and the raw deflate helpers through their public calls. CountingStream takes the place of a file
 * under a FileHandle, so a test can see how bytes were grouped into writes as well as which bytes
 * arrived. The FileStream tests use real files in a temporary directory and check disc error
 * reports through the message bus. The read buffers are process-wide state, so their test sets
 * them up first and sets them up again at the end. Compression is checked in both directions
 * against zlib itself.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <thread>
#include <vector>

#include "core/files/compression.h"
#include "core/files/file_handle.h"
#include "core/files/file_stream.h"
#include "core/files/files_test_support.h"
#include "core/files/read_buffers.h"
#include "core/kernel/message_bus.h"
#include "support/log_capture.h"

namespace vk2 {
namespace {

// A stream that records the writes it receives.
class CountingStream : public Stream {
public:
    int GetMode() const override { return kStreamWrite; }
    uint32_t GetSize() const override { return static_cast<uint32_t>(bytes.size()); }
    uint64_t GetFileTime() const override { return 0; }
    bool IsEof() const override { return true; }
    bool Flush() override { ++flushes; return true; }
    uint32_t Read(void*, uint32_t) override { return 0; }
    uint32_t ReadRaw(void*, uint32_t) override { return 0; }
    // One entry goes into writes per accepted call, so the vector shows the batching and bytes
    // shows the joined content. A refused write returns 0 and leaves no trace in either.
    uint32_t Write(const void* data, uint32_t count) override
    {
        if (refuseWrites)
            return 0;
        writes.push_back(count);
        bytes.insert(bytes.end(), static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + count);
        return count;
    }
    uint32_t ReadAt(void*, uint32_t, uint32_t) override { return 0; }
    bool ReadAsync(void*, uint32_t, uint32_t, AsyncReadCallback, void*, intptr_t) override { return false; }
    uint32_t Tell() const override { return 0; }
    uint32_t Seek(uint32_t) override { return 0; }
    uint32_t ReadPositional(void*, uint64_t, uint32_t) override { return 0; }
    // The tests create the stream on the stack, so the last release must only set a flag here and
    // not delete the object.
    void Destroy() override { destroyed = true; }

    std::vector<uint32_t> writes;
    std::vector<uint8_t> bytes;
    int flushes = 0;
    bool destroyed = false;
    bool refuseWrites = false;
};

TEST(FileHandle, BatchesSmallWritesAndPassesLargeOnesStraightThrough)
{
    {
        CountingStream stream;
        FileHandle handle;
        handle.Attach(&stream);
        std::vector<uint8_t> big(200000, 7);
        EXPECT_EQ(handle.Write(big.data(), 200000), 200000u);
        // A single entry of 200000 proves that the block was neither split nor held back, and the
        // unchanged count after Close proves that nothing was left in the buffer.
        EXPECT_EQ(stream.writes, (std::vector<uint32_t>{200000}));
        handle.Close();
        EXPECT_EQ(stream.writes.size(), 1u);
        stream.Release();  // the test's own reference
        EXPECT_TRUE(stream.destroyed);
    }
    {
        CountingStream stream;
        FileHandle handle;
        handle.Attach(&stream);
        std::vector<uint8_t> small(1000);
        for (int i = 0; i < 200; ++i) {
            // Each block is filled with its own index, so a lost or reordered block would change
            // the content. The last byte, at 199999, belongs to block 199.
            std::memset(small.data(), i, small.size());
            EXPECT_EQ(handle.Write(small.data(), 1000), 1000u);
        }
        // 131 blocks of 1000 bytes fit in the handle's buffer. The 132nd does not, so the first
        // 131000 bytes go out as one write and the remaining 69 blocks wait for Close.
        EXPECT_EQ(stream.writes, (std::vector<uint32_t>{131000}));
        handle.Close();
        EXPECT_EQ(stream.writes, (std::vector<uint32_t>{131000, 69000}));
        ASSERT_EQ(stream.bytes.size(), 200000u);
        EXPECT_EQ(stream.bytes[199999], 199);
        handle.Close();  // a second close does nothing
        EXPECT_EQ(stream.writes.size(), 2u);
        stream.Release();
    }
    {
        CountingStream stream;
        FileHandle handle;
        handle.Attach(&stream);
        handle.Write("abc", 3);
        handle.SetUnbuffered();  // buffered bytes go out first
        handle.Write("de", 2);
        EXPECT_EQ(stream.writes, (std::vector<uint32_t>{3, 2}));
        EXPECT_TRUE(handle.Printf("%d-%s", 42, "x"));
        // The first five bytes are "abc" and "de", so the formatted text starts at offset 5.
        EXPECT_EQ(std::string(stream.bytes.begin() + 5, stream.bytes.end()), "42-x");
        handle.Close();
        stream.Release();
    }
    {
        // A buffered write is accepted at once; its failure shows when it
        // goes out, and stays reported until the handle is closed.
        CountingStream stream;
        FileHandle handle;
        handle.Attach(&stream);
        EXPECT_TRUE(handle.WriteString("kept"));
        EXPECT_TRUE(handle.Flush());
        stream.refuseWrites = true;
        EXPECT_TRUE(handle.WriteString("lost"));
        EXPECT_FALSE(handle.Flush());
        stream.refuseWrites = false;
        EXPECT_TRUE(handle.WriteString("later"));
        // The stream accepts writes again by now, but the earlier failure is still reported. The
        // new bytes do reach the stream, while the refused ones are dropped and not retried, which
        // is why the final content is "keptlater".
        EXPECT_FALSE(handle.Flush());
        handle.Close();
        // Attaching again after Close starts with a clean error state, even on the same stream.
        handle.Attach(&stream);
        EXPECT_TRUE(handle.Flush());
        handle.Close();
        EXPECT_EQ(std::string(stream.bytes.begin(), stream.bytes.end()), "keptlater");
        stream.Release();
    }
    // A handle that was never attached reports failure from each of these calls instead of
    // buffering the data.
    FileHandle closed;
    EXPECT_FALSE(closed.Flush());
    EXPECT_EQ(closed.Write("x", 1), 0u);
    EXPECT_FALSE(closed.WriteString("x"));
}

TEST(FileStream, SeeksClampToTheSizeAndWritesCreateMissingDirectories)
{
    files_test::TempDir dir;
    std::string path = dir.Path("deep/er/file.bin");
    // Neither "deep" nor "er" has been created by the test, so opening for write has to make both.
    FileStream* out = FileStream::Open(path.c_str(), kStreamWrite);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->Write("0123456789", 10), 10u);
    EXPECT_EQ(out->GetSize(), 10u);
    // The null buffer relies on a write stream refusing the read before it touches the pointer.
    EXPECT_EQ(out->Read(nullptr, 1), 0u);  // no reads on a write stream
    out->Release();

    FileStream* in = FileStream::Open(path.c_str(), kStreamRead);
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(in->Write("x", 1), 0u);
    EXPECT_FALSE(in->IsEof());
    // Seek returns the position it reached: 25 is past the end of the 10 byte file, so it becomes
    // 10.
    EXPECT_EQ(in->Seek(25), 10u);
    EXPECT_TRUE(in->IsEof());
    char buffer[8] = {};
    // The arguments are offset 6, then count 8. Only bytes 6 to 9 exist, so the read is cut to 4.
    EXPECT_EQ(in->ReadAt(buffer, 6, 8), 4u);
    EXPECT_EQ(std::string(buffer, 4), "6789");
    EXPECT_EQ(in->Tell(), 10u);
    EXPECT_NE(in->GetFileTime(), 0u);
    in->Release();

    FileStream* append = FileStream::Open(path.c_str(), kStreamAppend);
    ASSERT_NE(append, nullptr);
    // An append stream starts at the old end, so "ab" lands after the ten digits and does not
    // overwrite them.
    EXPECT_EQ(append->Tell(), 10u);
    append->Write("ab", 2);
    append->Release();
    EXPECT_EQ(dir.Read("deep/er/file.bin"), "0123456789ab");
    EXPECT_EQ(FileStream::Open(dir.Path("absent").c_str(), kStreamRead), nullptr);
}

class DiscErrorListener : public BusListener {
public:
    void OnMessage(const BusMessage& message) override { received.push_back(message.id); }
    std::vector<int32_t> received;
};

TEST(FileStream, DiscErrorsAreSentOnTheBus)
{
    MessageBus* bus = GetMessageBus();
    ASSERT_NE(bus, nullptr);
    DiscErrorListener listener;
    int slot = bus->AddListener(&listener);
    ASSERT_GE(slot, 0);
    ASSERT_TRUE(bus->Subscribe(slot, 127));
    ReportDiscError();
    // The listener lives on this stack frame, so it must leave the bus before the test returns.
    // The check comes after the removal, so the message has to be delivered by then.
    bus->RemoveListener(slot);
    EXPECT_EQ(listener.received, (std::vector<int32_t>{127}));
}

TEST(ReadBuffers, SizesChooseTheBufferAndClaimsAreExclusive)
{
    ReadBuffers::Init();
    void* a = GetTempBuffer(kReadBufferSize);
    EXPECT_GE(TempBufferSlot(a), 0);
    EXPECT_LT(TempBufferSlot(a), kReadBufferCount);
    void* big = GetTempBuffer(kReadBufferSize + 1);  // no ultimate buffer yet: the heap
    EXPECT_EQ(TempBufferSlot(big), -1);
    ReleaseTempBuffer(big);
    AllocUltimateBuffer();
    big = GetTempBuffer(kReadBufferSize + 1);
    // The ultimate buffer's slot number is the one just past the ordinary buffers, and -1 means a
    // heap block. This is also why owners below has one element more than kReadBufferCount.
    EXPECT_EQ(TempBufferSlot(big), kReadBufferCount);
    // Together with a, these three take the ordinary buffers, while big still holds the ultimate
    // one.
    void* rest[3];
    for (void*& p : rest)
        p = GetTempBuffer(100);
    void* fifth = GetTempBuffer(100);  // all four busy, the ultimate one too
    EXPECT_EQ(TempBufferSlot(fifth), -1);
    ReleaseTempBuffer(big);
    void* sixth = GetTempBuffer(100);  // now the ultimate buffer is free
    EXPECT_EQ(TempBufferSlot(sixth), kReadBufferCount);
    // The ultimate buffer is held by sixth at this point, so this request has to come from the
    // heap.
    void* huge = GetTempBuffer(kUltimateBufferSize);
    EXPECT_EQ(TempBufferSlot(huge), -1);
    ReleaseTempBuffer(huge);
    for (void* p : {a, rest[0], rest[1], rest[2], fifth, sixth})
        ReleaseTempBuffer(p);

    // Threads racing for the buffers never share one.
    std::vector<std::thread> threads;
    std::atomic<int> clashes{0};
    std::atomic<int> owners[kReadBufferCount + 1] = {};
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 2000; ++i) {
                void* p = GetTempBuffer(64);
                int slot = TempBufferSlot(p);
                // A count that was not 0 before the increment means that another thread holds the
                // same slot. Heap blocks have slot -1 and are not counted.
                if (slot >= 0 && owners[slot].fetch_add(1) != 0)
                    ++clashes;
                // The count must drop before the buffer is released. The other way round, another
                // thread could claim the slot first and see a clash that never happened.
                if (slot >= 0)
                    owners[slot].fetch_sub(1);
                ReleaseTempBuffer(p);
            }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(clashes.load(), 0);

    test::LogCapture log;
    void* held = GetTempBuffer(10);
    FreeTempBuffers();
    EXPECT_TRUE(log.Contains("FileServer: FreeTempBuffers: Ultimate buffer still in use"));
    ReleaseTempBuffer(held);  // a buffer held across the free is freed as a heap block
    // The buffers were just freed, so they are set up again for code that runs later in this
    // process.
    ReadBuffers::Init();
}

// The bytes repeat every 23 positions and the pattern rises by one every 1000 bytes, so the data
// compresses well without being constant. At i = 1000 the value is 8 + 1 = 9.
std::vector<uint8_t> Sample(size_t n)
{
    std::vector<uint8_t> data(n);
    for (size_t i = 0; i < n; ++i)
        data[i] = static_cast<uint8_t>((i * 7) % 23 + (i / 1000));
    return data;
}

TEST(Compression, RawStreamsMatchAnIndependentCoder)
{
    std::vector<uint8_t> input = Sample(100000);
    std::vector<uint8_t> packed(120000);
    // The size is the room available on entry and the number of bytes produced on return.
    uint32_t packedSize = static_cast<uint32_t>(packed.size());
    ASSERT_EQ(Compress(packed.data(), &packedSize, input.data(), static_cast<uint32_t>(input.size())), Z_OK);
    EXPECT_LT(packedSize, input.size());

    // Our deflate output through zlib's own raw inflater.
    std::vector<uint8_t> back(input.size());
    z_stream z{};
    // Negative window bits select raw deflate, with no zlib header or checksum. That is why the
    // content is compared byte by byte afterwards.
    ASSERT_EQ(inflateInit2(&z, -MAX_WBITS), Z_OK);
    z.next_in = packed.data();
    z.avail_in = packedSize;
    z.next_out = back.data();
    z.avail_out = static_cast<uInt>(back.size());
    EXPECT_EQ(inflate(&z, Z_FINISH), Z_STREAM_END);
    inflateEnd(&z);
    EXPECT_EQ(back, input);

    // zlib's own raw deflate (default level) through our inflater.
    std::vector<uint8_t> other(120000);
    z_stream d{};
    ASSERT_EQ(deflateInit2(&d, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
    d.next_in = input.data();
    d.avail_in = static_cast<uInt>(input.size());
    d.next_out = other.data();
    d.avail_out = static_cast<uInt>(other.size());
    ASSERT_EQ(deflate(&d, Z_FINISH), Z_STREAM_END);
    uint32_t otherSize = static_cast<uint32_t>(d.total_out);
    deflateEnd(&d);
    std::fill(back.begin(), back.end(), 0);
    // The size must be set again before each call, because the call before may have overwritten
    // it.
    uint32_t backSize = static_cast<uint32_t>(back.size());
    EXPECT_TRUE(Inflate(back.data(), &backSize, other.data(), otherSize));
    EXPECT_EQ(backSize, input.size());
    EXPECT_EQ(back, input);

    // Failures: a truncated stream, too little room, and a too-small target.
    backSize = static_cast<uint32_t>(back.size());
    // Running out of input counts as bad data, while running out of output room, as with the 100
    // bytes below, gives Z_BUF_ERROR. Callers can tell the two apart.
    EXPECT_EQ(Uncompress(back.data(), &backSize, other.data(), otherSize / 2), Z_DATA_ERROR);
    backSize = 100;
    EXPECT_EQ(Uncompress(back.data(), &backSize, other.data(), otherSize), Z_BUF_ERROR);
    uint8_t garbage[16] = {0xFF, 0xFF, 0xFF, 0xFF, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    backSize = static_cast<uint32_t>(back.size());
    EXPECT_EQ(Uncompress(back.data(), &backSize, garbage, sizeof garbage), Z_DATA_ERROR);
    uint32_t tiny = 4;
    EXPECT_EQ(Compress(packed.data(), &tiny, input.data(), static_cast<uint32_t>(input.size())), Z_BUF_ERROR);
}

}  // namespace
}  // namespace vk2
