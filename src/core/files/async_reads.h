#pragma once
// The asynchronous read queue: byte ranges of streams are read by a
// background reading job and, for compressed blocks, inflated by a second
// job through an 8 MB ring; the completion callbacks run on the thread that
// calls DispatchAsyncLoadCallbacks (the main thread), in queueing order.
// Queueing and dispatching happen on one thread; the queue holds at most
// kAsyncReadSlots requests between queueing and dispatch.
#include <cstdint>

#include "core/files/stream.h"

namespace vk2 {

class FileAccessListener;

constexpr uint32_t kAsyncReadSlots = 2048;
constexpr uint32_t kAsyncRingSize = 8388608;  // 8 MB

// Queues a read of [offset, offset + size) of the stream into destination.
// Takes a reference on the stream. False (nothing queued, logged) when the
// queue is full. logName, when given, names the read in the file-access record.
bool QueueRead(Stream* stream, void* destination, uint32_t offset, uint32_t size,
               AsyncReadCallback function, void* context, intptr_t value,
               const char* logName = nullptr);
// Queues a read of packedSize bytes of raw deflate that are inflated into
// destination (at most unpackedSize bytes). False when the queue is full or
// the block is larger than the ring.
bool QueueCompressedRead(Stream* stream, void* destination, uint32_t offset, uint32_t packedSize,
                         uint32_t unpackedSize, AsyncReadCallback function, void* context,
                         intptr_t value, const char* logName = nullptr);

// Starts the reading and inflating jobs when requests are pending and they
// are not running. The application calls it every frame.
void StartAsyncLoading(FileAccessListener* listener);
// Runs the callbacks of every finished request; true while requests remain.
bool DispatchAsyncLoadCallbacks();
// Ends both jobs, releases the streams of requests never read (their
// callbacks never run) and empties the queue.
void StopAsyncLoading();
// Empties the queue state (all counters 0, no job running).
void ResetAsyncLoading();

// Counters, for diagnostics: queued, read, inflated and dispatched requests.
struct AsyncLoadCounters {
    uint32_t submitted, read, inflated, dispatched;
};
AsyncLoadCounters GetAsyncLoadCounters();

}  // namespace vk2
