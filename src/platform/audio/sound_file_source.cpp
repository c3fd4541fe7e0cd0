/*
 * Serves arbitrary byte ranges of a file that is reached only through four callbacks. Read turns
 * the logical position into a block start, LoadBlock brings that block into the one buffer, and
 * the wanted bytes are copied out of it. Seek moves just the logical position; the callbacks' file
 * is moved later, in LoadBlock, if it does not already stand there. Read and Seek do nothing
 * before a successful Open, and a failed load stops reading until the next one.
 */
#include "platform/audio/sound_file_source.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace vk2::plat::sound {

CallbackSource::CallbackSource(const FileCallbacks& callbacks, uint32_t blockAlign)
    : callbacks_(callbacks), align_(blockAlign ? blockAlign : 2048)
{
}

CallbackSource::~CallbackSource() { Close(); }

int CallbackSource::Open(const char* name, std::string& error)
{
    Close();
    if (!callbacks_.open || !callbacks_.read || !callbacks_.seek || !callbacks_.close) {
        error = "no file callbacks";
        return kErrFileNotFound;
    }
    uint32_t size = 0;
    const int r = callbacks_.open(name, 0, &size, &handle_, &user_);
    if (r != kOk) {
        error = r == kErrFileNotFound ? "file not found" : "file open failed (result " + std::to_string(r) + ")";
        return r;
    }
    // Close has set handle_ to null, so a callback that answers kOk without filling it in, as
    // StdOpen does for a null name, is caught here.
    if (!handle_) {
        error = "file not opened";
        return kErrFileNotFound;
    }
    open_ = true;
    failed_ = false;
    size_ = size;
    pos_ = 0;
    // A position below size_ cannot reach UINT32_MAX, so this value marks the buffer as empty and
    // makes the first Read load a block.
    blockStart_ = UINT32_MAX;
    blockLength_ = 0;
    filePos_ = 0;
    block_.resize(align_);
    return kOk;
}

void CallbackSource::Close()
{
    if (open_)
        callbacks_.close(handle_, user_);
    open_ = false;
    handle_ = nullptr;
}

bool CallbackSource::LoadBlock(uint32_t start)
{
    if (filePos_ != start && callbacks_.seek(handle_, start, user_) != kOk) {
        failed_ = true;
        return false;
    }
    uint32_t got = 0;
    const int r = callbacks_.read(handle_, block_.data(), align_, &got, user_);
    // End of file is no failure, since the last block may be short. A count above align_ is one,
    // because Read relies on blockLength_ staying within the buffer.
    if ((r != kOk && r != kErrFileEof) || got > align_) {
        failed_ = true;
        blockStart_ = UINT32_MAX;
        return false;
    }
    blockStart_ = start;
    blockLength_ = got;
    filePos_ = start + got;
    return got > 0;
}

uint32_t CallbackSource::Read(void* buffer, uint32_t count)
{
    if (!open_ || failed_)
        return 0;
    auto* out = static_cast<uint8_t*>(buffer);
    uint32_t done = 0;
    while (done < count && pos_ < size_) {
        // Rounds down to the block: with align_ 2048 and pos_ 5000, start is 4096 and offset 904,
        // so a full block gives up to 1144 bytes before the loop needs the next.
        const uint32_t start = pos_ / align_ * align_;
        if (start != blockStart_ && !LoadBlock(start))
            break;
        const uint32_t offset = pos_ - blockStart_;
        if (offset >= blockLength_)
            break;
        const uint32_t n = std::min(count - done, blockLength_ - offset);
        std::memcpy(out + done, block_.data() + offset, n);
        pos_ += n;
        done += n;
    }
    return done;
}

bool CallbackSource::Seek(uint32_t position)
{
    if (!open_ || position > size_)
        return false;
    pos_ = position;
    return true;
}

namespace {

int StdOpen(const char* name, int, uint32_t* size, void** handle, void** user)
{
    if (!name)
        return kOk;
    FILE* f = std::fopen(name, "rb");
    if (!f)
        return kErrFileNotFound;
    std::fseek(f, 0, SEEK_END);
    const long n = std::ftell(f);
    std::fseek(f, 0, SEEK_SET);
    *size = n > 0 ? static_cast<uint32_t>(n) : 0;
    *handle = f;
    *user = nullptr;
    return kOk;
}

int StdClose(void* handle, void*)
{
    if (!handle)
        return kErrInvalidHandle;
    std::fclose(static_cast<FILE*>(handle));
    return kOk;
}

int StdRead(void* handle, void* buffer, uint32_t size, uint32_t* read, void*)
{
    if (!handle)
        return kErrInvalidHandle;
    if (!read)
        return kOk;
    *read = static_cast<uint32_t>(std::fread(buffer, 1, size, static_cast<FILE*>(handle)));
    return *read < size ? kErrFileEof : kOk;
}

int StdSeek(void* handle, uint32_t position, void*)
{
    if (!handle)
        return kErrInvalidHandle;
    std::fseek(static_cast<FILE*>(handle), static_cast<long>(position), SEEK_SET);
    return kOk;
}

}  // namespace

FileCallbacks StdioFileCallbacks() { return {StdOpen, StdClose, StdRead, StdSeek}; }

}  // namespace vk2::plat::sound
