#pragma once
// A ByteSource over the layer's file callbacks: reads whole aligned blocks
// (the callbacks' block alignment) and serves byte ranges from them.
#include <string>
#include <vector>

#include "platform/audio/sound_decoder.h"
#include "platform/audio/sound_events.h"

namespace vk2::plat::sound {

class CallbackSource : public ByteSource {
public:
    CallbackSource(const FileCallbacks& callbacks, uint32_t blockAlign);
    ~CallbackSource() override;
    CallbackSource(const CallbackSource&) = delete;
    CallbackSource& operator=(const CallbackSource&) = delete;

    // The callbacks' result code; a reason in error when not kOk.
    int Open(const char* name, std::string& error);
    void Close();

    uint32_t Size() const override { return size_; }
    uint32_t Read(void* buffer, uint32_t count) override;
    bool Seek(uint32_t position) override;
    uint32_t Tell() const override { return pos_; }
    bool Failed() const override { return failed_; }

private:
    bool LoadBlock(uint32_t start);

    FileCallbacks callbacks_;
    uint32_t align_;
    void* handle_ = nullptr;
    void* user_ = nullptr;
    bool open_ = false;
    bool failed_ = false;
    uint32_t size_ = 0;
    uint32_t pos_ = 0;
    std::vector<uint8_t> block_;
    uint32_t blockStart_ = UINT32_MAX;
    uint32_t blockLength_ = 0;
    uint32_t filePos_ = 0;  // where the callbacks' file stands after the last read
};

// Callbacks over the C library's files, used until others are installed.
FileCallbacks StdioFileCallbacks();

}  // namespace vk2::plat::sound
