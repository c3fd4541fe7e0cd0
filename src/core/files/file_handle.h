#pragma once
// A buffered writer over a stream: small writes are gathered in a 128 KB
// block, large writes and unbuffered handles go straight to the stream.
// The handle holds one reference on its stream; it is movable, not copyable,
// and closes itself when destroyed.
#include <cstdint>

#include "core/files/stream.h"

namespace vk2 {

constexpr uint32_t kFileHandleBufferSize = 131072;

class FileHandle {
public:
    FileHandle() = default;
    ~FileHandle() { Close(); }
    FileHandle(FileHandle&& other) noexcept;
    FileHandle& operator=(FileHandle&& other) noexcept;
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;

    // Returns the bytes accepted (0 without a stream).
    uint32_t Write(const void* bytes, uint32_t count);
    // True when every byte was written.
    bool WriteString(const char* text);
    // Formats into 1024 bytes (at most 1023 characters) and writes the text.
    bool Printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Writes the buffered bytes and flushes the stream. False when the flush
    // failed or any byte written through the handle since it was opened did
    // not reach the stream (a buffered write only fails when it goes out).
    bool Flush();
    // Writes the buffered bytes, flushes and releases the stream, frees the
    // buffer. A second call does nothing.
    void Close();
    // Closes the handle and takes a reference on the stream; attaching the
    // stream already held does nothing.
    void Attach(Stream* stream);
    // Takes over a stream reference the caller owns (no AddRef).
    void Adopt(Stream* stream);
    bool IsOpen() const { return m_stream != nullptr; }
    Stream* GetStream() const { return m_stream; }
    // Writes out what is buffered, flushes, and sends every later write
    // straight to the stream (for writers that emit one large block).
    void SetUnbuffered();
    bool IsUnbuffered() const { return m_unbuffered; }
    uint32_t BufferedBytes() const { return m_count; }

private:
    void WriteOut();
    uint32_t WriteThrough(const void* bytes, uint32_t count);

    Stream* m_stream = nullptr;
    char* m_buffer = nullptr;
    uint32_t m_count = 0;
    bool m_unbuffered = false;
    bool m_writeFailed = false;
};

}  // namespace vk2
