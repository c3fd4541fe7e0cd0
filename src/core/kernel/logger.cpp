/*
 * Formats each message once and hands it to every listed sink whose mask accepts its level. The
 * free functions go through one global logger and do nothing while none exists, so logging may be
 * called before CreateLogger and after DestroyLogger. One lock covers the sink list and the
 * writing itself; a per-thread marker lets a sink change the list from inside its Write without
 * locking twice.
 */
#include "core/kernel/logger.h"

#include <cstdio>
#include <new>

#include "core/kernel/heap.h"
#include "core/kernel/log_sinks.h"
#include "platform/os/debugger.h"

namespace vk2 {

namespace {

Logger* g_logger = nullptr;
// The logger whose sinks this thread is writing to, if any: that thread
// already holds the logger's lock.
thread_local const Logger* t_writing = nullptr;

// Takes the logger's lock unless this thread holds it already (a sink that
// adds or removes sinks from inside its Write).
std::unique_lock<std::mutex> LockUnlessWriting(const Logger* logger, std::mutex& lock)
{
    // An empty guard owns no mutex and unlocks nothing. Locking here would hang or worse, because
    // std::mutex cannot be taken twice by one thread.
    if (t_writing == logger)
        return std::unique_lock<std::mutex>();
    return std::unique_lock<std::mutex>(lock);
}

}  // namespace

const char* LogLevelName(uint32_t level)
{
    // Levels are single bits, so a combination such as 12 falls to the default.
    switch (level) {
    case 1: return "DEBUG";
    case 2: return "INFO";
    case 4: return "WARNING";
    case 8: return "ERROR";
    case 16: return "FATAL";
    case 32: return "CONSOLE";
    default: return "!UNKNOWN!";
    }
}

Logger::Logger() = default;

bool Logger::AddSink(LogSink* sink, uint32_t mask)
{
    if (!sink)
        return false;
    {
        // This guard must end before the Log call below, which may take the same lock again in
        // WriteText.
        auto guard = LockUnlessWriting(this, lock_);
        for (int i = 0; i < sinkCount_; ++i) {
            // A sink already listed only gets its new mask, so it never receives a message twice.
            if (sinks_[i].sink == sink) {
                sinks_[i].mask = mask;
                return true;
            }
        }
        if (sinkCount_ < kMaxSinks) {
            sinks_[sinkCount_++] = SinkEntry{mask, sink};
            return true;
        }
    }
    // Reported outside the lock's list walk; the sink is not listed.
    Log(LogLevel::ERROR, __FILE__, __LINE__, "log sink table full (%d sinks): sink refused", kMaxSinks);
    return false;
}

void Logger::RemoveSink(LogSink* sink)
{
    auto guard = LockUnlessWriting(this, lock_);
    for (int i = 0; i < sinkCount_; ++i) {
        if (sinks_[i].sink == sink) {
            // The last entry fills the gap, so order is not kept: removing A from A, B, C leaves
            // C, B. The sink itself is not deleted.
            sinks_[i] = sinks_[sinkCount_ - 1];
            --sinkCount_;
            return;
        }
    }
}

void Logger::Write(uint32_t level, const char* file, int line, const char* fmt, va_list args)
{
    // Formatting uses the caller's stack and happens before the lock is taken; longer text is cut
    // to fit.
    char buffer[kLogLineBytes];
    vsnprintf(buffer, sizeof(buffer), fmt ? fmt : "", args);
    buffer[kLogLineBytes - 1] = 0;
    WriteText(level, file, line, buffer);
}

void Logger::WriteText(uint32_t level, const char* file, int line, const char* text)
{
    if (!file)
        file = "";
    if (!text)
        text = "";
    // A message logged from inside a sink is dropped: it cannot re-enter.
    if (t_writing)
        return;
    std::lock_guard<std::mutex> guard(lock_);
    t_writing = this;
    for (int i = 0; i < sinkCount_; ++i) {
        // The level's bit must be set in both masks: a sink mask of 12 takes WARNING (4) and ERROR
        // (8) but not INFO (2), provided the global mask has those bits too.
        if (level & sinks_[i].mask & globalMask_)
            sinks_[i].sink->Write(level, file, line, text);
    }
    // Left set, this would make the thread drop all its later messages.
    t_writing = nullptr;
}

int Logger::SinkCount() const
{
    auto guard = LockUnlessWriting(this, lock_);
    return sinkCount_;
}

LogSink* Logger::SinkAt(int index) const
{
    auto guard = LockUnlessWriting(this, lock_);
    return index >= 0 && index < sinkCount_ ? sinks_[index].sink : nullptr;
}

uint32_t Logger::SinkMask(int index) const
{
    auto guard = LockUnlessWriting(this, lock_);
    return index >= 0 && index < sinkCount_ ? sinks_[index].mask : 0;
}

// Empties the list under the lock, then deletes the debugger sink after releasing it. That sink is
// the only one owned here; the others are just forgotten and stay with their owners.
void Logger::Destroy()
{
    LogSink* debugger = nullptr;
    {
        std::lock_guard<std::mutex> guard(lock_);
        debugger = debuggerSink_;
        debuggerSink_ = nullptr;
        sinkCount_ = 0;
    }
    delete debugger;
}

Logger* CreateLogger()
{
    if (g_logger)
        return g_logger;
    // Placed in a heap block by hand, so DestroyLogger has to pair it with an explicit destructor
    // call and Free, not delete.
    Logger* logger = new (GlobalHeap().Alloc(sizeof(Logger))) Logger();
    if (plat::IsDebuggerAttached()) {
        LogSink* sink = new DebugOutputSink();
        logger->SetDebuggerSink(sink);
        logger->AddSink(sink, kLogMaskAll);
    }
    // Published last, once the debugger sink is in place.
    g_logger = logger;
    return logger;
}

void DestroyLogger()
{
    Logger* logger = g_logger;
    if (!logger)
        return;
    // Cleared first, so that anything logged during the teardown finds no logger and is ignored.
    g_logger = nullptr;
    logger->Destroy();
    logger->~Logger();
    GlobalHeap().Free(logger);
}

Logger* GetLogger()
{
    return g_logger;
}

void LogV(LogLevel level, const char* file, int line, const char* fmt, va_list args)
{
    Logger* logger = g_logger;
    if (logger)
        logger->Write(static_cast<uint32_t>(level), file, line, fmt, args);
}

void Log(LogLevel level, const char* file, int line, const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    LogV(level, file, line, fmt, args);
    va_end(args);
}

void ConsolePrintf(const char* fmt, ...)
{
    char buffer[kLogLineBytes];
    va_list args;
    va_start(args, fmt);
    vsnprintf(buffer, sizeof(buffer), fmt ? fmt : "", args);
    va_end(args);
    buffer[kLogLineBytes - 1] = 0;
    if (Logger* logger = g_logger)
        logger->WriteText(static_cast<uint32_t>(LogLevel::CONSOLE), "", 0, buffer);
}

}  // namespace vk2
