#pragma once
// The log file's sink.
#include <cstddef>
#include <cstdint>

#include "core/files/file_handle.h"
#include "core/kernel/logger.h"

namespace vk2 {

// The log file ("game.log" in the user folder), opened through the file
// server and written unbuffered so that the log survives a crash. Lines
// end with CR LF. Without an open file the text is dropped.
class GameLogSink : public LogSink {
public:
    using WriteFn = void (*)(void* context, const char* text, size_t length);

    // Opens the file for writing; false for a null path or when the file
    // server cannot open it.
    bool Open(const char* path);
    // Sends the lines to another output instead of a file (a null function
    // detaches it).
    void SetOutput(WriteFn write, void* context);
    bool IsOpen() const { return write_ != nullptr || handle_.IsOpen(); }
    void Close();
    void Write(uint32_t level, const char* file, int line, const char* message) override;

private:
    FileHandle handle_;
    WriteFn write_ = nullptr;
    void* context_ = nullptr;
};

}  // namespace vk2
