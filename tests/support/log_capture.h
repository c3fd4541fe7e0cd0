#pragma once
// A log sink for tests: keeps every line the kernel's logger writes while the
// object lives (creating the logger when there is none yet). Lines may come
// from worker threads, so the store is locked and readers get copies.
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "core/kernel/logger.h"

namespace vk2::test {

class LogCapture : public LogSink {
public:
    struct Line {
        uint32_t level;
        std::string text;
    };
    // A set of levels, written either as a LogLevel or as a mask.
    struct Levels {
        Levels(uint32_t m) : mask(m) {}
        Levels(LogLevel level) : mask(static_cast<uint32_t>(level)) {}
        uint32_t mask;
    };

    explicit LogCapture(uint32_t mask = kLogMaskAll) { CreateLogger()->AddSink(this, mask); }
    ~LogCapture() override
    {
        if (Logger* logger = GetLogger())
            logger->RemoveSink(this);
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    void Write(uint32_t level, const char*, int, const char* message) override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_lines.push_back({level, message});
    }

    // Every line, in order.
    std::vector<Line> Entries() const
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_lines;
    }
    // The texts logged at the given levels, in order.
    std::vector<std::string> Lines(Levels levels = kLogMaskAll) const
    {
        std::lock_guard<std::mutex> guard(m_lock);
        std::vector<std::string> out;
        for (const Line& line : m_lines)
            if (line.level & levels.mask)
                out.push_back(line.text);
        return out;
    }
    std::vector<std::string> Console() const { return Lines(LogLevel::CONSOLE); }
    std::vector<std::string> Errors() const { return Lines(LogLevel::ERROR); }

    // Lines at the given levels holding part.
    int Count(Levels levels, const std::string& part) const
    {
        std::lock_guard<std::mutex> guard(m_lock);
        int n = 0;
        for (const Line& line : m_lines)
            if ((line.level & levels.mask) && line.text.find(part) != std::string::npos)
                ++n;
        return n;
    }
    // Some line at the given levels holds part.
    bool Contains(Levels levels, const std::string& part) const { return Count(levels, part) > 0; }
    bool Contains(const std::string& part) const { return Contains(kLogMaskAll, part); }
    // Some line at the given levels is exactly text.
    bool Has(Levels levels, const std::string& text) const
    {
        std::lock_guard<std::mutex> guard(m_lock);
        for (const Line& line : m_lines)
            if ((line.level & levels.mask) && line.text == text)
                return true;
        return false;
    }
    // Every line, one a row, for failure messages.
    std::string All() const
    {
        std::lock_guard<std::mutex> guard(m_lock);
        std::string all;
        for (const Line& line : m_lines)
            all += line.text + "\n";
        return all;
    }
    // Forgets the lines at the given levels.
    void Clear(Levels levels = kLogMaskAll)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        std::erase_if(m_lines, [&](const Line& line) { return (line.level & levels.mask) != 0; });
    }

private:
    mutable std::mutex m_lock;
    std::vector<Line> m_lines;
};

}  // namespace vk2::test
