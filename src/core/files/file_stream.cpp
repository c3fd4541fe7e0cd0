/*
 * Implements disk streams on top of the platform file calls. Open builds a stream in memory taken
 * from a shared pool, and Destroy undoes that by closing the descriptor and giving the memory
 * back. Read, Write and Seek share m_position, while ReadPositional takes its own offset and
 * leaves m_position alone. Failures come back as null, false or a zero count, and device errors
 * seen while opening or reading also go out on the message bus.
 */
#include "core/files/file_stream.h"

#include <cstring>
#include <new>

#include "core/files/async_reads.h"
#include "core/files/page_pool.h"
#include "core/kernel/message_bus.h"
#include "core/text/path.h"
#include "platform/fs/file_io.h"
#include "platform/fs/file_system.h"

namespace vk2 {

PagePool& FileStreamPool()
{
    // Built on first use and never deleted, so a stream given back during program exit still finds
    // its pool.
    static PagePool* pool = new PagePool(sizeof(FileStream), 4096);
    return *pool;
}

void ReportDiscError()
{
    if (MessageBus* bus = GetMessageBus())
        bus->Send(BusMessage{127, 0, 0});
}

namespace {

void CreateParentDirectories(const char* path)
{
    PathString directory = PathGetDirectory(PathString(path));
    if (!directory.IsEmpty())
        plat::MakeDirectories(directory.CStr());
}

// Sizes are kept in 32 bits: a negative size becomes 0, and a 5 GiB file reports 0xFFFFFFFF
// instead of wrapping round to 1 GiB.
uint32_t ClampSize(int64_t size)
{
    if (size < 0)
        return 0;
    return size > 0xFFFFFFFFll ? 0xFFFFFFFFu : static_cast<uint32_t>(size);
}

}  // namespace

FileStream* FileStream::Open(const char* path, int mode)
{
    if (!path || !path[0] || mode < kStreamRead || mode > kStreamAppend)
        return nullptr;
    plat::FileError error = plat::FileError::kNone;
    int fd = plat::FileOpen(path, mode, &error);
    // Only a missing path earns a second attempt, and only when writing or appending, so a failed
    // read leaves no new directories behind.
    if (fd < 0 && mode != kStreamRead && error == plat::FileError::kPathNotFound) {
        CreateParentDirectories(path);
        fd = plat::FileOpen(path, mode, &error);
    }
    if (fd < 0) {
        if (error == plat::FileError::kDiscError)
            ReportDiscError();
        return nullptr;
    }
    void* memory = FileStreamPool().Take();
    // No stream owns the descriptor yet, so it has to be closed by hand here.
    if (!memory) {
        plat::FileClose(fd);
        return nullptr;
    }
    auto* stream = new (memory) FileStream();
    stream->m_fd = fd;
    stream->m_mode = mode;
    stream->m_name.Assign(path);
    stream->m_size = ClampSize(plat::FileSize(fd));
    if (mode == kStreamAppend)
        stream->m_position = stream->m_size;
    return stream;
}

FileStream::~FileStream()
{
    plat::FileClose(m_fd);
    m_fd = -1;
}

void FileStream::Destroy()
{
    // The memory belongs to the pool, so the destructor is called explicitly and must finish
    // before the block is given back.
    this->~FileStream();
    FileStreamPool().Give(this);
}

uint64_t FileStream::GetFileTime() const
{
    return m_fd >= 0 ? plat::FileGetTime(m_fd) : 0;
}

bool FileStream::Flush()
{
    if (m_fd < 0)
        return false;
    if (m_mode == kStreamRead)
        return true;
    return plat::FileSync(m_fd);
}

uint32_t FileStream::Read(void* buffer, uint32_t count)
{
    if (m_mode != kStreamRead || m_fd < 0 || !buffer)
        return 0;
    plat::FileError error = plat::FileError::kNone;
    int64_t n = plat::FileReadAt(m_fd, buffer, count, m_position, &error);
    if (error == plat::FileError::kDiscError)
        ReportDiscError();
    // End of file and failure both give 0; a short read advances the position by just the bytes
    // received.
    if (n <= 0)
        return 0;
    m_position += static_cast<uint32_t>(n);
    return static_cast<uint32_t>(n);
}

uint32_t FileStream::ReadRaw(void* buffer, uint32_t count)
{
    // Reads are positional, so there is no system file pointer to restore.
    return Read(buffer, count);
}

uint32_t FileStream::Write(const void* buffer, uint32_t count)
{
    if ((m_mode != kStreamWrite && m_mode != kStreamAppend) || m_fd < 0 || (!buffer && count))
        return 0;
    // FileWrite takes no offset, so the descriptor is first moved to the stream's own position.
    if (!plat::FileSeek(m_fd, m_position))
        return 0;
    int64_t n = plat::FileWrite(m_fd, buffer, count);
    if (n <= 0)
        return 0;
    m_position += static_cast<uint32_t>(n);
    // A write may have extended the file, and IsEof and Seek both depend on m_size.
    m_size = ClampSize(plat::FileSize(m_fd));
    return static_cast<uint32_t>(n);
}

uint32_t FileStream::ReadAt(void* buffer, uint32_t offset, uint32_t count)
{
    // Seek clamps to the size: in a 100-byte file, offset 150 lands on 100 and the read gives 0.
    // The position stays moved afterwards.
    Seek(offset);
    return Read(buffer, count);
}

bool FileStream::ReadAsync(void* buffer, uint32_t offset, uint32_t count, AsyncReadCallback callback,
                           void* context, intptr_t value)
{
    return QueueRead(this, buffer, offset, count, callback, context, value);
}

uint32_t FileStream::Seek(uint32_t offset)
{
    if (offset == m_position)
        return m_position;
    if (m_fd < 0)
        return offset;
    m_position = offset < m_size ? offset : m_size;
    return m_position;
}

uint32_t FileStream::ReadPositional(void* buffer, uint64_t offset, uint32_t count)
{
    if (m_fd < 0 || !buffer)
        return 0;
    plat::FileError error = plat::FileError::kNone;
    int64_t n = plat::FileReadAt(m_fd, buffer, count, offset, &error);
    if (error == plat::FileError::kDiscError)
        ReportDiscError();
    return n > 0 ? static_cast<uint32_t>(n) : 0;
}

}  // namespace vk2
