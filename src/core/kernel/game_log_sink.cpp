/*
 * Formats log lines into a fixed buffer on the stack and hands them to a callback if one is set,
 * else to the log file.
 */
#include "core/kernel/game_log_sink.h"

#include "core/files/file_server.h"
#include "core/kernel/log_sinks.h"

namespace vk2 {

bool GameLogSink::Open(const char* path)
{
    if (!path)
        return false;
    FileServer::OpenFile(path, handle_, 1);
    if (!handle_.IsOpen())
        return false;
    // Every later line goes straight to the file.
    handle_.SetUnbuffered();
    return true;
}

// A set function takes precedence over an open file, which stays open and gets the lines again
// after detaching.
void GameLogSink::SetOutput(WriteFn write, void* context)
{
    write_ = write;
    context_ = write ? context : nullptr;
}

// Detaches the callback as well as closing the file.
void GameLogSink::Close()
{
    handle_.Close();
    write_ = nullptr;
    context_ = nullptr;
}

void GameLogSink::Write(uint32_t level, const char* file, int line, const char* message)
{
    if (!write_ && !handle_.IsOpen())
        return;
    char text[kLogLineBytes];
    bool console = level == static_cast<uint32_t>(LogLevel::CONSOLE);
    size_t length = FormatSinkLine(text, level, file, line, message, console, "\r\n");
    if (write_)
        write_(context_, text, length);
    else
        handle_.Write(text, static_cast<uint32_t>(length));
}

}  // namespace vk2
