#include "core/files/file_handle.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>
#include <utility>

namespace vk2 {

FileHandle::FileHandle(FileHandle&& other) noexcept
    : m_stream(std::exchange(other.m_stream, nullptr)),
      m_buffer(std::exchange(other.m_buffer, nullptr)),
      m_count(std::exchange(other.m_count, 0u)),
      m_unbuffered(std::exchange(other.m_unbuffered, false)),
      m_writeFailed(std::exchange(other.m_writeFailed, false))
{
}

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept
{
    if (this != &other) {
        Close();
        m_stream = std::exchange(other.m_stream, nullptr);
        m_buffer = std::exchange(other.m_buffer, nullptr);
        m_count = std::exchange(other.m_count, 0u);
        m_unbuffered = std::exchange(other.m_unbuffered, false);
        m_writeFailed = std::exchange(other.m_writeFailed, false);
    }
    return *this;
}

void FileHandle::WriteOut()
{
    if (m_stream && m_count > 0 && m_stream->Write(m_buffer, m_count) != m_count)
        m_writeFailed = true;
    m_count = 0;
}

uint32_t FileHandle::WriteThrough(const void* bytes, uint32_t count)
{
    uint32_t n = m_stream->Write(bytes, count);
    if (n != count)
        m_writeFailed = true;
    return n;
}

uint32_t FileHandle::Write(const void* bytes, uint32_t count)
{
    if (!m_stream || (!bytes && count > 0))
        return 0;
    if (!m_buffer) {
        m_buffer = static_cast<char*>(::operator new(kFileHandleBufferSize, std::nothrow));
        if (!m_buffer)
            return WriteThrough(bytes, count);
    }
    if (static_cast<uint64_t>(m_count) + count > kFileHandleBufferSize) {
        WriteOut();
        m_stream->Flush();
    }
    if (m_unbuffered || count > kFileHandleBufferSize - 1)
        return WriteThrough(bytes, count);
    std::memcpy(m_buffer + m_count, bytes, count);
    m_count += count;
    return count;
}

bool FileHandle::WriteString(const char* text)
{
    if (!text)
        return false;
    uint32_t length = static_cast<uint32_t>(std::strlen(text));
    return Write(text, length) == length;
}

bool FileHandle::Printf(const char* format, ...)
{
    char text[1024];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (n < 0)
        return false;
    return WriteString(text);
}

bool FileHandle::Flush()
{
    if (!m_stream)
        return false;
    WriteOut();
    bool flushed = m_stream->Flush();
    return flushed && !m_writeFailed;
}

void FileHandle::Close()
{
    if (m_stream) {
        WriteOut();
        m_stream->Flush();
        m_stream->Release();
        m_stream = nullptr;
    }
    ::operator delete(m_buffer);
    m_buffer = nullptr;
    m_count = 0;
    m_unbuffered = false;
    m_writeFailed = false;
}

void FileHandle::Attach(Stream* stream)
{
    if (stream == m_stream)
        return;
    Close();
    if (stream) {
        stream->AddRef();
        m_stream = stream;
    }
}

void FileHandle::Adopt(Stream* stream)
{
    if (stream == m_stream) {
        if (stream)
            stream->Release();
        return;
    }
    Close();
    m_stream = stream;
}

void FileHandle::SetUnbuffered()
{
    WriteOut();
    if (m_stream)
        m_stream->Flush();
    m_unbuffered = true;
}

}  // namespace vk2
