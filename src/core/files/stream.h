#pragma once
// The reference-counted stream interface shared by loose files and pack
// entries. Streams never throw: reads and writes return the byte counts
// achieved.
#include <atomic>
#include <cstdint>

namespace vk2 {

enum StreamMode : int {
    kStreamRead = 0,
    kStreamWrite = 1,   // create or truncate
    kStreamAppend = 2,  // open or create, positioned at the end
};

// Completion of an asynchronous read, run on the main thread by
// DispatchAsyncLoadCallbacks once the bytes are in place.
using AsyncReadCallback = void (*)(void* context, intptr_t value);

class Stream {
public:
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;

    // Reference counting is atomic: queued reads release streams on the
    // reading job's thread.
    void AddRef() { m_refs.fetch_add(1, std::memory_order_relaxed); }
    void Release()
    {
        if (m_refs.fetch_sub(1, std::memory_order_acq_rel) == 1)
            Destroy();
    }
    int32_t RefCount() const { return m_refs.load(std::memory_order_relaxed); }

    virtual int GetMode() const = 0;
    virtual uint32_t GetSize() const = 0;
    // Last-write time as a 64-bit file time, 0 when the stream has none.
    virtual uint64_t GetFileTime() const = 0;
    virtual bool IsEof() const = 0;
    virtual bool Flush() = 0;
    // Reads at the position and advances it.
    virtual uint32_t Read(void* buffer, uint32_t count) = 0;
    virtual uint32_t ReadRaw(void* buffer, uint32_t count) = 0;
    virtual uint32_t Write(const void* buffer, uint32_t count) = 0;
    virtual uint32_t ReadAt(void* buffer, uint32_t offset, uint32_t count) = 0;
    // Queues an asynchronous read; false when the queue refuses it.
    virtual bool ReadAsync(void* buffer, uint32_t offset, uint32_t count, AsyncReadCallback callback,
                           void* context, intptr_t value) = 0;
    virtual uint32_t Tell() const = 0;
    // Moves the position, clamped to the size; returns the new position.
    virtual uint32_t Seek(uint32_t offset) = 0;

    // Reads at an absolute offset of the stream without using or moving the
    // position, so that several threads may read one stream at once.
    virtual uint32_t ReadPositional(void* buffer, uint64_t offset, uint32_t count) = 0;
    // The name the stream was opened with, for the file-access record.
    virtual const char* GetName() const { return ""; }

protected:
    Stream() = default;
    virtual ~Stream() = default;
    // Called when the last reference goes; the default deletes the object.
    virtual void Destroy() { delete this; }

private:
    std::atomic<int32_t> m_refs{1};
};

}  // namespace vk2
