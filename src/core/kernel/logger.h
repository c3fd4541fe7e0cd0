#pragma once
// The engine's logger: every report (errors, warnings, console output) is
// formatted once and handed to a small set of sinks, each with a level mask.
#include <cstdarg>
#include <cstdint>
#include <mutex>

namespace vk2 {

// One bit per level; a message carries exactly one, masks combine them.
enum class LogLevel : uint32_t {
    DEBUG = 1,
    INFO = 2,
    WARNING = 4,
    ERROR = 8,
    FATAL = 16,
    CONSOLE = 32,
};

constexpr uint32_t kLogMaskAll = 63;
// WARNING | ERROR | FATAL: the default mask of the log file.
constexpr uint32_t kLogMaskProblems = 28;
// Formatting buffer of a message and of a sink line, terminator included.
constexpr int kLogLineBytes = 2048;

// Name of a level: "DEBUG" ... "CONSOLE", "!UNKNOWN!" for anything else.
const char* LogLevelName(uint32_t level);

class LogSink {
public:
    virtual ~LogSink() = default;
    // The message is already formatted and terminated.
    virtual void Write(uint32_t level, const char* file, int line, const char* message) = 0;
};

class Logger {
public:
    static constexpr int kMaxSinks = 20;

    Logger();
    Logger(const Logger&) = delete;
    Logger& operator=(const Logger&) = delete;

    // A listed sink gets the new mask; else the sink is appended.
    // False (and an ERROR) when the table of sinks is full.
    bool AddSink(LogSink* sink, uint32_t mask);
    // The last sink takes the removed one's place.
    void RemoveSink(LogSink* sink);
    // Formats into kLogLineBytes (truncated) and passes the text to every
    // sink whose mask holds the level.
    void Write(uint32_t level, const char* file, int line, const char* fmt, va_list args);
    // Passes an already formatted text on (no formatting).
    void WriteText(uint32_t level, const char* file, int line, const char* text);

    int SinkCount() const;
    LogSink* SinkAt(int index) const;
    uint32_t SinkMask(int index) const;
    uint32_t GlobalMask() const { return globalMask_; }

    // Removes and deletes the debugger sink, forgets the other sinks.
    void Destroy();
    LogSink* DebuggerSink() const { return debuggerSink_; }

    // Held across fork() so that a child never inherits a taken lock.
    void LockForFork() { lock_.lock(); }
    void UnlockAfterFork() { lock_.unlock(); }
    void SetDebuggerSink(LogSink* sink) { debuggerSink_ = sink; }

private:
    struct SinkEntry {
        uint32_t mask;
        LogSink* sink;
    };
    uint32_t globalMask_ = kLogMaskAll;
    int sinkCount_ = 0;
    SinkEntry sinks_[kMaxSinks] = {};
    LogSink* debuggerSink_ = nullptr;
    // Guards the sink list and serialises writes: the chess engine's think
    // thread and the job threads log too. A message a sink logs from inside
    // its own Write is dropped rather than re-entering the list.
    mutable std::mutex lock_;
};

// Creates the kernel's logger (with a debugger-output sink when a debugger
// is attached) and makes it the one that Log reaches.
Logger* CreateLogger();
// Destroys the kernel's logger; Log then reaches nobody.
void DestroyLogger();
// The kernel's logger, or null before CreateLogger / after DestroyLogger.
Logger* GetLogger();

// The engine's log call; file and line are those of the call site.
void Log(LogLevel level, const char* file, int line, const char* fmt, ...)
    __attribute__((format(printf, 4, 5)));
void LogV(LogLevel level, const char* file, int line, const char* fmt, va_list args);
// Console output: formatted into kLogLineBytes, then logged at CONSOLE with
// an empty file name and line 0, percent signs of the result kept as they are.
void ConsolePrintf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

}  // namespace vk2

#define VK2_DEBUG(...) ::vk2::Log(::vk2::LogLevel::DEBUG, __FILE__, __LINE__, __VA_ARGS__)
#define VK2_INFO(...) ::vk2::Log(::vk2::LogLevel::INFO, __FILE__, __LINE__, __VA_ARGS__)
#define VK2_WARNING(...) ::vk2::Log(::vk2::LogLevel::WARNING, __FILE__, __LINE__, __VA_ARGS__)
#define VK2_ERROR(...) ::vk2::Log(::vk2::LogLevel::ERROR, __FILE__, __LINE__, __VA_ARGS__)
#define VK2_FATAL(...) ::vk2::Log(::vk2::LogLevel::FATAL, __FILE__, __LINE__, __VA_ARGS__)
