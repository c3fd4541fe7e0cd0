#pragma once
// A stream over a file on disk. All reads and writes are positional
// (pread/pwrite at the stream's own position), so the descriptor's offset is
// never shared state and positional reads may run on several threads.
#include <cstdint>

#include "core/files/stream.h"
#include "core/text/fixed_string.h"

namespace vk2 {

class FileStream final : public Stream {
public:
    // Opens a disk path in mode 0 read, 1 write (create or truncate) or
    // 2 append (open or create, positioned at the end). A write or append
    // open under missing directories creates them and tries once more. An
    // input/output error on the device sends the disc-error message 127.
    // Returns null when the file cannot be opened.
    static FileStream* Open(const char* path, int mode);

    int GetMode() const override { return m_mode; }
    uint32_t GetSize() const override { return m_size; }
    uint64_t GetFileTime() const override;
    bool IsEof() const override { return m_fd < 0 || m_position >= m_size; }
    bool Flush() override;
    uint32_t Read(void* buffer, uint32_t count) override;
    uint32_t ReadRaw(void* buffer, uint32_t count) override;
    uint32_t Write(const void* buffer, uint32_t count) override;
    uint32_t ReadAt(void* buffer, uint32_t offset, uint32_t count) override;
    bool ReadAsync(void* buffer, uint32_t offset, uint32_t count, AsyncReadCallback callback,
                   void* context, intptr_t value) override;
    uint32_t Tell() const override { return m_position; }
    uint32_t Seek(uint32_t offset) override;
    uint32_t ReadPositional(void* buffer, uint64_t offset, uint32_t count) override;
    const char* GetName() const override { return m_name.CStr(); }

    int GetDescriptor() const { return m_fd; }

private:
    FileStream() = default;
    ~FileStream() override;
    void Destroy() override;

    uint32_t m_position = 0;
    int m_fd = -1;
    int m_mode = 0;
    uint32_t m_size = 0;
    PathString m_name;
};

// Sends the disc-error message {127, 0, 0} on the message bus.
void ReportDiscError();

}  // namespace vk2
