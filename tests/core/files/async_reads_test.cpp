/*
 * Queues file reads and checks that their callbacks run on the dispatching thread, in queueing
 * order and with the bytes already in place. Each test passes OnRead as the callback and a Check
 * as its context, then calls Drain, which plays the application's frame loop until the queue is
 * empty. The Check records what the callback saw. Buffers and Checks belong to the test and must
 * stay put until the queue is drained or stopped.
 */
#include "core/files/async_reads.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "core/files/file_handle.h"
#include "core/files/file_stream.h"
#include "core/files/files_test_support.h"
#include "core/files/pack.h"
#include "core/files/pack_writer.h"
#include "core/files/pak_entry_stream.h"
#include "core/files/read_buffers.h"
#include "core/jobs/jobs.h"
#include "support/log_capture.h"

namespace vk2 {
namespace {

// The reads run on background job threads; a test program has no kernel
// run to stop them, so they are stopped once every test has finished.
class StopJobThreads : public ::testing::Environment {
public:
    void TearDown() override { StopWorkerThreads(); }
};
// Registered by a static initialiser, so it is in place before the tests start; gtest owns the
// object and deletes it.
const auto* const g_stopJobThreads = ::testing::AddGlobalTestEnvironment(new StopJobThreads);

// The same seed gives the same bytes, so a failure repeats, and the bytes hardly compress.
std::vector<uint8_t> Noise(size_t n, uint32_t seed)
{
    std::vector<uint8_t> bytes(n);
    // A zero state would stay zero through every shift and xor, hence the set low bit. Seeds 11
    // and 12 become 11 and 13, so they still give different data.
    uint32_t x = seed | 1;
    for (uint8_t& b : bytes) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        b = static_cast<uint8_t>(x);
    }
    return bytes;
}

// Runs the frame side of the queue (start the jobs, dispatch) until every
// request has been dispatched, as the application does once per frame.
bool Drain()
{
    // The time limit turns a read that never finishes into a failed test instead of a hang.
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (;;) {
        StartAsyncLoading(nullptr);
        if (!DispatchAsyncLoadCallbacks())
            return true;
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// What a callback saw when it ran.
struct Check {
    // Both pointers are borrowed: neither the vector nor the buffer may move or go before the
    // callback has run.
    Check(const std::vector<uint8_t>* e, const uint8_t* d) : expected(e), destination(d) {}
    const std::vector<uint8_t>* expected;
    const uint8_t* destination;
    bool ran = false;
    bool complete = false;
    std::thread::id thread;
    int order = 0;
};
// Numbers the callbacks 1, 2, 3 as they run. A plain int will do, because they run on the thread
// that dispatches.
int g_order = 0;

void OnRead(void* context, intptr_t)
{
    auto* check = static_cast<Check*>(context);
    check->ran = true;
    check->thread = std::this_thread::get_id();
    check->order = ++g_order;
    // Compared inside the callback, so bytes that arrive later cannot make the test pass. The
    // length is that of the expected data; the destination may be longer.
    check->complete = std::memcmp(check->destination, check->expected->data(), check->expected->size()) == 0;
}

class AsyncReadsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ReadBuffers::Init();
        g_order = 0;
    }
    // Runs before dir is destroyed, and also after a failed ASSERT, so no request is carried into
    // the next test.
    void TearDown() override { StopAsyncLoading(); }
    files_test::TempDir dir;
};

TEST_F(AsyncReadsTest, CallbacksRunOnTheDispatchingThreadOnceTheBytesAreIn)
{
    EXPECT_FALSE(DispatchAsyncLoadCallbacks());  // nothing queued: nothing runs

    std::vector<uint8_t> file = Noise(300000, 7);
    dir.Write("plain.bin", file);
    FileStream* stream = FileStream::Open(dir.Path("plain.bin").c_str(), kStreamRead);
    ASSERT_NE(stream, nullptr);
    std::vector<uint8_t> part(file.begin() + 1000, file.begin() + 201000);
    std::vector<uint8_t> into(part.size());
    Check check{&part, into.data()};
    ASSERT_TRUE(stream->ReadAsync(into.data(), 1000, 200000, OnRead, &check, 0));
    stream->Release();  // the queue holds its own reference
    ASSERT_TRUE(Drain());
    EXPECT_TRUE(check.ran);
    EXPECT_TRUE(check.complete);
    EXPECT_EQ(check.thread, std::this_thread::get_id());

    // Block entries of a pack: stored blocks as plain reads, deflated ones
    // inflated before their callbacks.
    std::vector<uint8_t> text(9000);
    // The text repeats every 11 bytes and the blocks are 4000 long, so blocks 0, 1 and 2 start at
    // letters 0, 7 and 3 of it. A block delivered in place of another therefore differs.
    for (size_t i = 0; i < text.size(); ++i)
        text[i] = static_cast<uint8_t>("pack entry "[i % 11]);
    PackWriter writer;
    // 9000 bytes in blocks of 4000 make three blocks: 4000, 4000 and 1000.
    writer.AddBlockEntry("deflated.bin", text.data(), 9000, 4000, PackWriter::BlockMode::kDeflated);
    writer.AddBlockEntry("stored.bin", text.data(), 9000, 4000, PackWriter::BlockMode::kStored);
    writer.AddEntry("whole.bin", text.data(), 9000);
    dir.Write("blocks.pak", writer.Build());
    Pack pack;
    ASSERT_TRUE(pack.Open(dir.Path("blocks.pak").c_str()));
    std::vector<std::vector<uint8_t>> expected;
    std::vector<std::vector<uint8_t>> targets;
    std::vector<Check> checks;
    // The queue keeps pointers to the Checks, and these point into the other two vectors, so none
    // may reallocate. Two entries of three blocks and one whole entry use 7 of the 8 places.
    expected.reserve(8);
    targets.reserve(8);
    checks.reserve(8);
    for (const char* name : {"deflated.bin", "stored.bin"}) {
        FileHandle handle;
        ASSERT_TRUE(pack.OpenEntry(pack.FindEntry(name), handle));
        auto* entry = static_cast<PakEntryStream*>(handle.GetStream());
        for (uint16_t b = 0; b < entry->GetBlockCount(); ++b) {
            size_t size = entry->GetBlock(b).unpackedSize;
            expected.emplace_back(text.begin() + b * 4000, text.begin() + b * 4000 + static_cast<long>(size));
            targets.emplace_back(4000);
            checks.push_back(Check{&expected.back(), targets.back().data()});
            // The last argument picks the block. The full 4000 bytes are asked for even of the
            // last block, which has only 1000.
            ASSERT_TRUE(entry->ReadAsync(targets.back().data(), 0, 4000, OnRead, &checks.back(), b));
            // The cursor moves on when the read is queued, not when it is done.
            EXPECT_EQ(entry->GetBlockCursor(), b + 1);
        }
    }
    FileHandle whole;
    ASSERT_TRUE(pack.OpenEntry(pack.FindEntry("whole.bin"), whole));
    expected.emplace_back(text.begin() + 100, text.begin() + 9000);
    targets.emplace_back(9000);
    checks.push_back(Check{&expected.back(), targets.back().data()});
    // The range is cut at the end of the entry.
    ASSERT_TRUE(whole.GetStream()->ReadAsync(targets.back().data(), 100, 100000, OnRead, &checks.back(), 0));
    pack.Close();  // queued reads hold the pack file
    ASSERT_TRUE(Drain());
    for (size_t i = 0; i < checks.size(); ++i) {
        EXPECT_TRUE(checks[i].complete) << i;
        // The read of plain.bin took number 1, so the first pack read is number 2.
        EXPECT_EQ(checks[i].order, static_cast<int>(i) + 2) << i;  // queueing order
    }
}

TEST_F(AsyncReadsTest, ASecondLargeBlockWrapsAndWaitsForTheFirst)
{
    // Two raw deflate streams of incompressible data, a little over 5 MB each:
    // the second does not fit behind the first and starts the ring again.
    std::vector<uint8_t> a = Noise(5u << 20, 11), b = Noise(5u << 20, 12);
    std::vector<uint8_t> pa = PackWriter::Deflate(a.data(), a.size(), 1);
    std::vector<uint8_t> pb = PackWriter::Deflate(b.data(), b.size(), 1);
    // The wrap depends on this size: had the noise shrunk, both streams might fit one behind the
    // other.
    ASSERT_GT(pa.size(), 5u << 20);
    std::vector<uint8_t> file = pa;
    // The second stream starts right behind the first, so its file offset is pa.size().
    file.insert(file.end(), pb.begin(), pb.end());
    dir.Write("two.bin", file);
    FileStream* stream = FileStream::Open(dir.Path("two.bin").c_str(), kStreamRead);
    ASSERT_NE(stream, nullptr);
    std::vector<uint8_t> outA(a.size()), outB(b.size());
    Check checkA{&a, outA.data()}, checkB{&b, outB.data()};
    ASSERT_TRUE(QueueCompressedRead(stream, outA.data(), 0, static_cast<uint32_t>(pa.size()),
                                    static_cast<uint32_t>(a.size()), OnRead, &checkA, 0));
    ASSERT_TRUE(QueueCompressedRead(stream, outB.data(), static_cast<uint32_t>(pa.size()),
                                    static_cast<uint32_t>(pb.size()), static_cast<uint32_t>(b.size()),
                                    OnRead, &checkB, 0));
    stream->Release();
    ASSERT_TRUE(Drain());
    EXPECT_TRUE(checkA.complete);  // the first block was not overwritten
    EXPECT_TRUE(checkB.complete);
    EXPECT_EQ(checkB.order, 2);
}

TEST_F(AsyncReadsTest, StoppingDropsUnreadRequestsAndTheirCallbacks)
{
    dir.Write("f.bin", Noise(1000, 3));
    FileStream* stream = FileStream::Open(dir.Path("f.bin").c_str(), kStreamRead);
    ASSERT_NE(stream, nullptr);
    std::vector<uint8_t> unused;
    std::vector<uint8_t> into(100);
    Check check{&unused, into.data()};
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(stream->ReadAsync(into.data(), 0, 100, OnRead, &check, i));
    // One reference is the test's own and three belong to the queued reads. StartAsyncLoading has
    // not been called, so nothing is read yet.
    EXPECT_EQ(stream->RefCount(), 4);
    StopAsyncLoading();
    EXPECT_EQ(stream->RefCount(), 1);
    EXPECT_FALSE(DispatchAsyncLoadCallbacks());
    EXPECT_FALSE(check.ran);

    // The queue refuses rather than overwrite requests not yet dispatched.
    test::LogCapture log;
    int queued = 0;
    // The bound also ends the loop if the queue never refuses; queued would then be one too high
    // and the next check would fail.
    while (queued <= static_cast<int>(kAsyncReadSlots) && stream->ReadAsync(into.data(), 0, 0, nullptr, nullptr, 0))
        ++queued;
    EXPECT_EQ(queued, static_cast<int>(kAsyncReadSlots));
    EXPECT_TRUE(log.Contains("queue of 2048 requests is full"));
    EXPECT_FALSE(QueueCompressedRead(stream, into.data(), 0, kAsyncRingSize + 1, 10, nullptr, nullptr, 0));
    StopAsyncLoading();
    // Back to one: the refused requests left no reference behind.
    EXPECT_EQ(stream->RefCount(), 1);
    stream->Release();
}

}  // namespace
}  // namespace vk2
