/*
 * Moves stream reads through successive stages tied together by four growing counters: queued,
 * read, inflated and dispatched. A request that completes passes through all of them, even when it
 * has nothing to inflate, and this keeps the callbacks in queueing order. A stage may handle
 * request n once the counter before it has moved past n, and it publishes its work by advancing
 * its own counter with release order. A submitted count of 0 doubles as the stop signal for both
 * jobs. The jobs end when they catch up, so StartAsyncLoading must be called repeatedly to pick up
 * later requests.
 */
#include "core/files/async_reads.h"

#include <atomic>
#include <chrono>
#include <thread>

#include "core/files/compression.h"
#include "core/files/file_access_listener.h"
#include "core/files/file_server.h"
#include "core/jobs/jobs.h"
#include "core/kernel/logger.h"

namespace vk2 {

namespace {

struct Request {
    Stream* stream;
    uint32_t offset;
    uint32_t size;
    void* destination;  // null for a compressed request: the bytes go into the ring
};

struct InflateRecord {
    void* destination;  // null when nothing is to be inflated
    uint32_t packedSize;
    uint32_t unpackedSize;
};

struct CallbackRecord {
    AsyncReadCallback function;
    void* context;
    intptr_t value;
};

// Request n uses slot n mod kAsyncReadSlots of the three arrays. Each counter
// is written by one side only: submitted by the queueing thread, read and the
// ring write position by the reading job, inflated and the ring read position
// by the inflating job, dispatched by the dispatching thread.
Request g_requests[kAsyncReadSlots];
InflateRecord g_inflates[kAsyncReadSlots];
CallbackRecord g_callbacks[kAsyncReadSlots];
std::atomic<uint32_t> g_submitted{0};
std::atomic<uint32_t> g_read{0};
std::atomic<uint32_t> g_inflated{0};
std::atomic<uint32_t> g_dispatched{0};
alignas(64) uint8_t g_ring[kAsyncRingSize];
// Both ring positions are running byte counts, reduced modulo the ring size only to address
// g_ring. Their difference is therefore the space in use, including bytes skipped at the ring's
// end. The size is a power of two, so the remainder stays right when a 32-bit position wraps.
std::atomic<uint32_t> g_ringWrite{0};
std::atomic<uint32_t> g_ringRead{0};
// -1 means that the job is not running; otherwise this holds what SubmitBackgroundJob returned.
std::atomic<int> g_readingJob{-1};
std::atomic<int> g_inflatingJob{-1};
// Set between StartAsyncLoading's submit and the storing of the job's slot.
std::atomic<bool> g_readingStarting{false};
std::atomic<bool> g_inflatingStarting{false};

bool Stopping()
{
    return g_submitted.load(std::memory_order_acquire) == 0;
}

void Sleep(int milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

// Holds a new job back until StartAsyncLoading has stored its slot. Without this, a job that
// finished at once would write -1 first, and the late store would make it look as if it were
// running for good.
void WaitForSlot(std::atomic<int>& job, std::atomic<bool>& starting)
{
    while (starting.load(std::memory_order_acquire) && job.load(std::memory_order_acquire) == -1)
        std::this_thread::yield();
}

void ReadingJob(void*, void*)
{
    WaitForSlot(g_readingJob, g_readingStarting);
    for (;;) {
        const uint32_t submitted = g_submitted.load(std::memory_order_acquire);
        const uint32_t n = g_read.load(std::memory_order_relaxed);
        if (submitted == 0 || n == submitted)
            break;
        Request& request = g_requests[n % kAsyncReadSlots];
        uint8_t* destination = static_cast<uint8_t*>(request.destination);
        if (!destination) {
            // Room in the ring: a block never straddles the ring's end.
            const uint32_t size = request.size;
            uint32_t p = g_ringWrite.load(std::memory_order_relaxed);
            const uint32_t o = p % kAsyncRingSize;
            // Skips the tail when the block does not fit there. The inflating job repeats this
            // calculation from its own position, so the two must keep the same rule.
            if (kAsyncRingSize - o < size)
                p += kAsyncRingSize - o;
            bool stopped = false;
            // After a skip, a block larger than o could never meet the other branch's condition.
            // With o at 6 MB and a 7 MB block, 2 MB are skipped and 2 + 7 = 9 MB exceeds the 8 MB
            // ring even when it is empty. Such a block waits until the inflating job has consumed
            // everything written so far.
            if (size > o) {
                const uint32_t stored = g_ringWrite.load(std::memory_order_relaxed);
                while (g_ringRead.load(std::memory_order_acquire) != stored && !(stopped = Stopping()))
                    Sleep(5);
            } else {
                while (p + size - g_ringRead.load(std::memory_order_acquire) > kAsyncRingSize &&
                       !(stopped = Stopping()))
                    Sleep(5);
            }
            if (stopped)
                break;
            destination = g_ring + p % kAsyncRingSize;
            g_ringWrite.store(p + size, std::memory_order_relaxed);
        }
        request.stream->ReadPositional(destination, request.offset, request.size);
        // The stream is released and cleared before g_read advances, because StopAsyncLoading
        // releases the streams of requests from g_read onwards.
        request.stream->Release();
        request.stream = nullptr;
        g_read.fetch_add(1, std::memory_order_release);
    }
    g_readingJob.exchange(-1);
}

void InflatingJob(void*, void*)
{
    WaitForSlot(g_inflatingJob, g_inflatingStarting);
    for (;;) {
        const uint32_t submitted = g_submitted.load(std::memory_order_acquire);
        const uint32_t n = g_inflated.load(std::memory_order_relaxed);
        if (submitted == 0 || n == submitted)
            break;
        bool stopped = false;
        // Acquiring g_read makes the bytes that the reading job put into the ring visible here;
        // g_ringWrite is not consulted.
        while (g_read.load(std::memory_order_acquire) == n && !(stopped = Stopping()))
            Sleep(10);
        if (stopped)
            break;
        const InflateRecord& record = g_inflates[n % kAsyncReadSlots];
        if (record.destination) {
            uint32_t q = g_ringRead.load(std::memory_order_relaxed);
            if (kAsyncRingSize - q % kAsyncRingSize < record.packedSize)
                q += kAsyncRingSize - q % kAsyncRingSize;
            uint32_t produced = record.unpackedSize;
            if (Uncompress(record.destination, &produced, g_ring + q % kAsyncRingSize, record.packedSize) != 0)
                VK2_ERROR("Asynchronous read %u: damaged compressed block", n);
            // Frees the block and any skipped tail for the reading job. This also happens after a
            // damaged block, so that later blocks are still found at their places.
            g_ringRead.store(q + record.packedSize, std::memory_order_release);
        }
        g_inflated.fetch_add(1, std::memory_order_release);
    }
    g_inflatingJob.exchange(-1);
}

bool Queue(Stream* stream, void* destination, uint32_t offset, uint32_t size, void* inflateTo,
           uint32_t unpackedSize, AsyncReadCallback function, void* context, intptr_t value,
           const char* logName)
{
    if (!stream)
        return false;
    const uint32_t n = g_submitted.load(std::memory_order_relaxed);
    // Counts up to dispatch, not up to inflation, because the callback record is needed until
    // then. With 10 dispatched and 2058 submitted, request 2058 would land in slot 2058 mod 2048 =
    // 10, which request 10 still holds.
    if (n - g_dispatched.load(std::memory_order_acquire) >= kAsyncReadSlots) {
        VK2_ERROR("Asynchronous reads: the queue of %u requests is full", kAsyncReadSlots);
        return false;
    }
    stream->AddRef();
    const uint32_t slot = n % kAsyncReadSlots;
    g_requests[slot] = Request{stream, offset, size, destination};
    g_inflates[slot] = InflateRecord{inflateTo, size, unpackedSize};
    g_callbacks[slot] = CallbackRecord{function, context, value};
    if (FileAccessListener* listener = FileServer::GetFileAccessListener())
        listener->OnAsyncRead(logName ? logName : stream->GetName(), static_cast<int>(offset),
                              static_cast<int>(size));
    // Must come after the three records are filled: this store hands the slot to the jobs.
    g_submitted.store(n + 1, std::memory_order_release);
    return true;
}

}  // namespace

bool QueueRead(Stream* stream, void* destination, uint32_t offset, uint32_t size,
               AsyncReadCallback function, void* context, intptr_t value, const char* logName)
{
    if (!destination && size > 0)
        return false;
    // A null destination marks a compressed request, so an empty read without a destination gets
    // the ring's address as a non-null placeholder; no bytes are written through it.
    return Queue(stream, destination ? destination : g_ring, offset, size, nullptr, 0, function,
                 context, value, logName);
}

bool QueueCompressedRead(Stream* stream, void* destination, uint32_t offset, uint32_t packedSize,
                         uint32_t unpackedSize, AsyncReadCallback function, void* context,
                         intptr_t value, const char* logName)
{
    if (!destination || packedSize > kAsyncRingSize) {
        VK2_ERROR("Asynchronous reads: a compressed block of %u bytes does not fit the ring", packedSize);
        return false;
    }
    return Queue(stream, nullptr, offset, packedSize, destination, unpackedSize, function, context,
                 value, logName);
}

void StartAsyncLoading(FileAccessListener*)
{
    // Inflated is the last counter the jobs advance, so equality means they have nothing left to
    // do.
    if (g_inflated.load(std::memory_order_acquire) == g_submitted.load(std::memory_order_acquire))
        return;
    // Both states are sampled before either job is submitted, so the ring positions can be reset
    // only ahead of both submissions.
    const bool readingRunning = g_readingJob.load() != -1;
    const bool inflatingRunning = g_inflatingJob.load() != -1;
    if (!inflatingRunning) {
        // The ring may only start over when neither side is inside it.
        if (!readingRunning) {
            g_ringWrite.store(0);
            g_ringRead.store(0);
        }
        g_inflatingStarting.store(true);
        int slot = SubmitBackgroundJob(InflatingJob, nullptr, nullptr);
        g_inflatingJob.store(slot);
        g_inflatingStarting.store(false);
    }
    if (!readingRunning) {
        g_readingStarting.store(true);
        int slot = SubmitBackgroundJob(ReadingJob, nullptr, nullptr);
        g_readingJob.store(slot);
        g_readingStarting.store(false);
    }
}

bool DispatchAsyncLoadCallbacks()
{
    // Taken once: requests that finish while callbacks run wait for the next call.
    const uint32_t inflated = g_inflated.load(std::memory_order_acquire);
    while (g_dispatched.load(std::memory_order_relaxed) != inflated) {
        const uint32_t n = g_dispatched.load(std::memory_order_relaxed);
        const CallbackRecord callback = g_callbacks[n % kAsyncReadSlots];
        if (callback.function)
            callback.function(callback.context, callback.value);
        // Advanced only after the callback returns, so a request queued from inside the callback
        // cannot take this slot.
        g_dispatched.store(n + 1, std::memory_order_release);
    }
    return g_dispatched.load(std::memory_order_relaxed) != g_submitted.load(std::memory_order_acquire);
}

void StopAsyncLoading()
{
    // Setting the count to 0 tells both jobs to leave their loops and wait states; the old count
    // is kept to find the requests that were never read.
    const uint32_t remembered = g_submitted.exchange(0, std::memory_order_acq_rel);
    while (g_readingJob.load() != -1 || g_inflatingJob.load() != -1 || g_readingStarting.load() ||
           g_inflatingStarting.load())
        std::this_thread::yield();
    // Runs only after both jobs have ended, since g_read and the request slots belong to the
    // reading job until then.
    for (uint32_t n = g_read.load(); n != remembered; ++n) {
        Request& request = g_requests[n % kAsyncReadSlots];
        if (request.stream)
            request.stream->Release();
        request.stream = nullptr;
    }
    ResetAsyncLoading();
}

// Does not wait for the jobs, so neither may be running; StopAsyncLoading makes sure of that
// before calling it.
void ResetAsyncLoading()
{
    g_submitted.store(0);
    g_read.store(0);
    g_inflated.store(0);
    g_dispatched.store(0);
    g_ringWrite.store(0);
    g_ringRead.store(0);
    g_readingJob.store(-1);
    g_inflatingJob.store(-1);
}

AsyncLoadCounters GetAsyncLoadCounters()
{
    // Four separate loads, so the values may not belong to one instant while the jobs run.
    return AsyncLoadCounters{g_submitted.load(), g_read.load(), g_inflated.load(), g_dispatched.load()};
}

}  // namespace vk2
