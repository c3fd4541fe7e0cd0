#pragma once
// Shared helpers of the file-layer tests: a scratch directory, a log sink
// that keeps what was logged, and small file helpers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

#include "core/kernel/logger.h"
#include "platform/fs/file_system.h"

namespace vk2::files_test {

class TempDir {
public:
    TempDir()
    {
        char pattern[] = "/tmp/vk2_files_XXXXXX";
        if (mkdtemp(pattern))
            m_path = pattern;
    }
    ~TempDir()
    {
        if (!m_path.empty())
            std::system(("rm -rf '" + m_path + "'").c_str());
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const { return m_path; }
    std::string Path(const std::string& relative) const { return m_path + "/" + relative; }

    void Write(const std::string& relative, const std::string& bytes) const
    {
        std::string full = Path(relative);
        size_t slash = full.rfind('/');
        plat::MakeDirectories(full.substr(0, slash).c_str());
        std::ofstream(full, std::ios::binary) << bytes;
    }
    void Write(const std::string& relative, const std::vector<uint8_t>& bytes) const
    {
        Write(relative, std::string(bytes.begin(), bytes.end()));
    }
    std::string Read(const std::string& relative) const
    {
        std::ifstream in(Path(relative), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    bool Exists(const std::string& relative) const { return plat::PathExists(Path(relative).c_str()); }

private:
    std::string m_path;
};

// Keeps every message logged while it exists.
class LogCapture : public LogSink {
public:
    LogCapture()
    {
        if (Logger* logger = GetLogger())
            logger->AddSink(this, kLogMaskAll);
    }
    ~LogCapture() override
    {
        if (Logger* logger = GetLogger())
            logger->RemoveSink(this);
    }
    void Write(uint32_t level, const char*, int, const char* message) override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_lines.push_back({level, message});
    }
    bool Contains(const std::string& text) const
    {
        std::lock_guard<std::mutex> guard(m_lock);
        for (const auto& line : m_lines)
            if (line.second.find(text) != std::string::npos)
                return true;
        return false;
    }
    size_t Count(uint32_t levelMask) const
    {
        std::lock_guard<std::mutex> guard(m_lock);
        size_t n = 0;
        for (const auto& line : m_lines)
            n += (line.first & levelMask) ? 1 : 0;
        return n;
    }
    std::string All() const
    {
        std::lock_guard<std::mutex> guard(m_lock);
        std::string all;
        for (const auto& line : m_lines)
            all += line.second + "\n";
        return all;
    }
    void Clear()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_lines.clear();
    }

private:
    mutable std::mutex m_lock;
    std::vector<std::pair<uint32_t, std::string>> m_lines;
};

inline constexpr uint32_t kProblemLevels =
    static_cast<uint32_t>(LogLevel::WARNING) | static_cast<uint32_t>(LogLevel::ERROR) |
    static_cast<uint32_t>(LogLevel::FATAL);

}  // namespace vk2::files_test
