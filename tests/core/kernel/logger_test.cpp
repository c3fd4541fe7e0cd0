/*
 * Follows a log line from the logger to its sinks. Logger formats the message once and passes it
 * to the listed sinks whose mask has the level's bit, and GameLogSink turns it into a line of text
 * for a callback or a file. Tests of routing use a Logger of their own, while those of the macros,
 * of threads and of nested logging use the process's logger and must take their sinks off it
 * again, because it keeps plain pointers to them.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "core/kernel/game_log_sink.h"
#include "core/kernel/log_sinks.h"
#include "core/kernel/logger.h"
#include "support/log_capture.h"

namespace vk2 {
namespace {

// A level is a single bit, so a sink's mask is the sum of the levels it wants.
constexpr uint32_t kDebug = 1, kError = 8, kConsole = 32;

struct Line {
    uint32_t level;
    std::string file;
    int line;
    std::string message;
};

// Copies the strings it is given, so a test can inspect them after Write has returned.
class RecordingSink : public LogSink {
public:
    void Write(uint32_t level, const char* file, int line, const char* message) override
    {
        lines.push_back(Line{level, file, line, message});
    }
    std::vector<Line> lines;
};

// Logger::Write takes a va_list; this wrapper builds one from ordinary arguments.
void LogTo(Logger& logger, uint32_t level, const char* file, int line, const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    logger.Write(level, file, line, fmt, args);
    va_end(args);
}

// Collects what a GameLogSink writes.
void Collect(void* context, const char* text, size_t length)
{
    // Appends by length, so the test compares the exact bytes, line ending included.
    static_cast<std::string*>(context)->append(text, length);
}

TEST(GameLogSink, LineFormats)
{
    GameLogSink sink;
    std::string out;
    sink.Write(kError, "F", 12, "dropped: no output yet");
    EXPECT_FALSE(sink.IsOpen());
    sink.SetOutput(Collect, &out);
    // Console lines drop file and line even when given. The text "50% done" must pass through
    // without being read as a format, 64 is a bit with no level name, and an empty file name still
    // leaves its "(0):" in front.
    struct Case {
        uint32_t level;
        const char* file;
        int line;
        const char* message;
        const char* expected;
    } cases[] = {
        {kError, "F", 12, "M", "F(12):[ERROR] M\r\n"},
        {kConsole, "", 0, "M", "[CONSOLE]: M\r\n"},
        {kConsole, "ignored.cpp", 5, "50% done", "[CONSOLE]: 50% done\r\n"},
        {64, "x.cpp", 1, "M", "x.cpp(1):[!UNKNOWN!] M\r\n"},
        {16, "", 0, "", "(0):[FATAL] \r\n"},
    };
    for (const Case& c : cases) {
        out.clear();
        sink.Write(c.level, c.file, c.line, c.message);
        EXPECT_EQ(out, c.expected);
    }
}

TEST(GameLogSink, CutLineEndsWithNewlineAtByte2046)
{
    GameLogSink sink;
    std::string out;
    sink.SetOutput(Collect, &out);
    std::string message(3000, 'm');
    sink.Write(kError, "file.cpp", 7, message.c_str());
    // The prefix "file.cpp(7):[ERROR] " takes 20 bytes, then 2026 of the 3000 letters fit before
    // the newline in the last byte. The carriage return is lost in a cut line, which is why an 'm'
    // stands right before the newline.
    ASSERT_EQ(out.size(), 2047u);
    EXPECT_EQ(out[2046], '\n');
    EXPECT_EQ(out.substr(0, 18), "file.cpp(7):[ERROR");
    EXPECT_EQ(out[2045], 'm');
}

TEST(Logger, MasksOrderAndReplacement)
{
    Logger logger;
    RecordingSink debugger, file, console;
    EXPECT_TRUE(logger.AddSink(&debugger, kLogMaskAll));
    // 28 is 4 + 8 + 16: WARNING, ERROR and FATAL.
    EXPECT_TRUE(logger.AddSink(&file, kLogMaskProblems));
    EXPECT_TRUE(logger.AddSink(&console, kLogMaskAll));
    LogTo(logger, kDebug, "a.cpp", 3, "value %d", 42);
    EXPECT_EQ(debugger.lines.size(), 1u);
    EXPECT_EQ(file.lines.size(), 0u);  // mask 28 drops DEBUG
    ASSERT_EQ(console.lines.size(), 1u);
    EXPECT_EQ(console.lines[0].message, "value 42");
    EXPECT_EQ(console.lines[0].file, "a.cpp");
    EXPECT_EQ(console.lines[0].line, 3);

    // Adding a listed sink replaces its mask and keeps one entry.
    EXPECT_TRUE(logger.AddSink(&file, kLogMaskAll));
    EXPECT_EQ(logger.SinkCount(), 3);
    // The sink also keeps its position, here index 1.
    EXPECT_EQ(logger.SinkMask(1), kLogMaskAll);

    // Removing the first of three moves the third into its place.
    logger.RemoveSink(&debugger);
    ASSERT_EQ(logger.SinkCount(), 2);
    EXPECT_EQ(logger.SinkAt(0), &console);
    EXPECT_EQ(logger.SinkAt(1), &file);
    logger.RemoveSink(&debugger);  // not listed: nothing
    EXPECT_EQ(logger.SinkCount(), 2);
}

TEST(Logger, LongMessageIsCutTo2047)
{
    Logger logger;
    RecordingSink sink;
    logger.AddSink(&sink, kLogMaskAll);
    std::string message(3000, 'x');
    LogTo(logger, kError, "f", 1, "%s", message.c_str());
    ASSERT_EQ(sink.lines.size(), 1u);
    // This cut is made by the logger before any sink sees the text, so it holds for sinks without
    // a limit of their own.
    EXPECT_EQ(sink.lines[0].message.size(), 2047u);
}

TEST(Logger, The21stSinkIsRefused)
{
    Logger logger;
    // One sink more than the table holds; the last one is there to be refused.
    RecordingSink sinks[Logger::kMaxSinks + 1];
    for (int i = 0; i < Logger::kMaxSinks; ++i)
        ASSERT_TRUE(logger.AddSink(&sinks[i], kLogMaskAll));
    test::LogCapture log;
    EXPECT_FALSE(logger.AddSink(&sinks[Logger::kMaxSinks], kLogMaskAll));
    EXPECT_TRUE(log.Contains(kError, "log sink table full"));
    EXPECT_EQ(logger.SinkCount(), Logger::kMaxSinks);
    LogTo(logger, kError, "f", 1, "m");
    EXPECT_TRUE(sinks[Logger::kMaxSinks].lines.empty());
    // A single line, the "m" written above: the report of the refusal did not go through this full
    // logger itself.
    EXPECT_EQ(sinks[Logger::kMaxSinks - 1].lines.size(), 1u);
}

TEST(KernelLogger, ConsolePrintfAndMacros)
{
    ASSERT_NE(GetLogger(), nullptr);
    EXPECT_EQ(GetLogger()->GlobalMask(), kLogMaskAll);
    test::LogCapture log;
    // The argument contains a format sequence of its own. It must come out unchanged, which shows
    // that the finished text is not formatted a second time.
    ConsolePrintf("%s", "100%d sure");
    std::vector<test::LogCapture::Line> lines = log.Entries();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text, "100%d sure");
    EXPECT_EQ(lines[0].level, kConsole);

    RecordingSink sink;
    GetLogger()->AddSink(&sink, kLogMaskAll);
    ConsolePrintf("n=%d", 5);
    VK2_WARNING("w %s", "x");
    // Has to stay directly below VK2_WARNING, since it works out that call's line number from its
    // own.
    int line = __LINE__ - 1;
    GetLogger()->RemoveSink(&sink);
    ASSERT_EQ(sink.lines.size(), 2u);
    // Console output has no source position: the file is empty and the line is 0.
    EXPECT_EQ(sink.lines[0].file, "");
    EXPECT_EQ(sink.lines[0].line, 0);
    EXPECT_EQ(sink.lines[0].message, "n=5");
    EXPECT_EQ(sink.lines[1].level, 4u);
    EXPECT_EQ(sink.lines[1].line, line);
    EXPECT_NE(sink.lines[1].file.find("logger_test.cpp"), std::string::npos);
}

TEST(LogLevelName, Table)
{
    const char* names[] = {"DEBUG", "INFO", "WARNING", "ERROR", "FATAL", "CONSOLE"};
    for (int i = 0; i < 6; ++i)
        EXPECT_STREQ(LogLevelName(1u << i), names[i]);
    // No bit, two bits, an unused bit and all bits: a name exists only for exactly one known
    // level.
    for (uint32_t level : {0u, 3u, 64u, 0xFFFFFFFFu})
        EXPECT_STREQ(LogLevelName(level), "!UNKNOWN!");
}

TEST(GameLogMask, LogFullWidensTheLevels)
{
    // 63 is the sum of the six levels, 1 to 32; 28 leaves out DEBUG, INFO and CONSOLE.
    EXPECT_EQ(GameLogMask(true), 63u);
    EXPECT_EQ(GameLogMask(false), 28u);
}

// The chess engine's think thread and the job threads log while the main
// thread does: a sink is never entered by two threads at once and no line
// is lost.
class ExclusiveSink : public LogSink {
public:
    void Write(uint32_t, const char*, int, const char* message) override
    {
        // exchange returns the previous value, so true means that another thread is still between
        // here and the end of Write.
        if (inside.exchange(true))
            overlapped = true;
        lengths += strlen(message);
        ++count;
        inside = false;
    }
    std::atomic<bool> inside{false};
    std::atomic<bool> overlapped{false};
    // Plain members on purpose of the rule under test: they add up correctly only if the logger
    // lets one thread in at a time.
    size_t lengths = 0;
    int count = 0;
};

TEST(KernelLogger, SafeFromSeveralThreads)
{
    ExclusiveSink sink;
    GetLogger()->AddSink(&sink, kLogMaskAll);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t] {
            // A one-digit thread number and a four-digit line number give every message the same
            // 18 characters, so 2000 messages must add up to 36000.
            for (int i = 0; i < 500; ++i)
                Log(LogLevel::INFO, "thread.cpp", t, "thread %d line %04d", t, i);
        });
    }
    // Wait for the threads before removing the sink, or lines still to come would be missing from
    // the count.
    for (std::thread& th : threads)
        th.join();
    GetLogger()->RemoveSink(&sink);
    EXPECT_FALSE(sink.overlapped);
    EXPECT_EQ(sink.count, 2000);
    EXPECT_EQ(sink.lengths, 2000u * strlen("thread 0 line 0000"));
}

}  // namespace
}  // namespace vk2

namespace vk2 {
namespace {

// Reads in binary mode to keep "\r\n" as written. A file that cannot be opened gives an empty
// string.
std::string ReadWholeFile(const std::string& path)
{
    std::string text;
    if (FILE* f = fopen(path.c_str(), "rb")) {
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof(buffer), f)) > 0)
            text.append(buffer, n);
        fclose(f);
    }
    return text;
}

TEST(GameLogSink, WritesTheFileUnbuffered)
{
    // A writable array, because mkdtemp replaces the X characters in place.
    char pattern[] = "/tmp/vk2_gamelog_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    std::string path = std::string(pattern) + "/game.log";
    GameLogSink sink;
    EXPECT_FALSE(sink.Open(nullptr));
    // A folder that cannot exist: its parent is a file.
    std::string blocker = std::string(pattern) + "/file";
    fclose(fopen(blocker.c_str(), "wb"));
    EXPECT_FALSE(sink.Open((blocker + "/game.log").c_str()));
    EXPECT_FALSE(sink.IsOpen());
    ASSERT_TRUE(sink.Open(path.c_str()));
    sink.Write(8, "F", 12, "M");
    // Already on disk before the sink closes.
    EXPECT_EQ(ReadWholeFile(path), "F(12):[ERROR] M\r\n");
    sink.Write(32, "", 0, "hello");
    sink.Close();
    EXPECT_FALSE(sink.IsOpen());
    sink.Write(8, "F", 1, "after close");
    EXPECT_EQ(ReadWholeFile(path), "F(12):[ERROR] M\r\n[CONSOLE]: hello\r\n");
    // The files go first, as rmdir removes only an empty folder.
    remove(path.c_str());
    remove(blocker.c_str());
    rmdir(pattern);
}

}  // namespace
}  // namespace vk2

namespace vk2 {
namespace {

// A sink that logs and changes the sink list from inside its Write: neither
// deadlocks, and the nested message is dropped.
class MeddlingSink : public LogSink {
public:
    void Write(uint32_t, const char*, int, const char* message) override
    {
        ++writes;
        // Logging from inside a sink would call this Write again without end if the nested message
        // were delivered; `writes` staying at 1 shows that it is not.
        Log(LogLevel::ERROR, "inner.cpp", 1, "nested %s", message);
        // Changes the list only when the test has set both pointers.
        if (logger && extra) {
            logger->AddSink(extra, kLogMaskAll);
            seenCount = logger->SinkCount();
        }
    }
    Logger* logger = nullptr;
    LogSink* extra = nullptr;
    int writes = 0;
    int seenCount = 0;
};

TEST(KernelLogger, SinkMayLogAndChangeSinksFromItsWrite)
{
    MeddlingSink meddler;
    RecordingSink extra;
    meddler.logger = GetLogger();
    meddler.extra = &extra;
    GetLogger()->AddSink(&meddler, kLogMaskAll);
    VK2_INFO("outer");
    // Both sinks live on the stack and have to leave the global logger before the test returns.
    GetLogger()->RemoveSink(&meddler);
    GetLogger()->RemoveSink(&extra);
    EXPECT_EQ(meddler.writes, 1);
    // The meddler and the extra sink make two; the process's logger may hold others, so no exact
    // count is expected.
    EXPECT_GE(meddler.seenCount, 2);
    // The extra sink was added during the walk and got the outer message only.
    ASSERT_EQ(extra.lines.size(), 1u);
    EXPECT_EQ(extra.lines[0].message, "outer");
}

}  // namespace
}  // namespace vk2
