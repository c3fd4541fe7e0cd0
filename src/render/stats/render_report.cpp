/*
 * Builds the shared banner of the text reports and writes a finished report in one go, telling the
 * console how it went. The banner's build line gives the configuration and the date and time this
 * source was compiled, not the time of the dump.
 */
#include "render/stats/render_report.h"

#include "core/files/file_server.h"
#include "core/kernel/logger.h"

namespace vk2::rend {

namespace {

#ifdef NDEBUG
constexpr const char* kBuildConfiguration = "Release";
#else
constexpr const char* kBuildConfiguration = "Debug";
#endif

}  // namespace

std::string ReportBanner(const char* category)
{
    const std::string head = "-==- -==- -==- -==- -==- -==- -==- -==- -==- -==- -==- -==- -==- -==- -==-\n";
    std::string out = head + "-==\n" + "-== Log category  : " + category + "\n";
    out += std::string("-== Build         :  ") + kBuildConfiguration + " " + __DATE__ + " " + __TIME__ + "\n";
    out += "-==\n" + head + "\n";
    return out;
}

bool WriteReportFile(const char* fileName, const std::string& text, const char* what)
{
    FileHandle file;
    FileServer::OpenFile(fileName, file, 1);
    if (!file.IsOpen()) {
        VK2_ERROR("Can't create %s file '%s'", what, fileName);
        ConsolePrintf("^1Dump to '%s' failed", fileName);
        return false;
    }
    // Write and flush must both succeed for the report to count as complete. Close runs on either
    // outcome, before the result is looked at.
    const bool ok = file.Write(text.data(), uint32_t(text.size())) == text.size() && file.Flush();
    file.Close();
    if (!ok) {
        // A full or failing disk leaves a cut file: never report it complete.
        VK2_ERROR("Can't write %s file '%s'", what, fileName);
        ConsolePrintf("^1Dump to '%s' failed", fileName);
        return false;
    }
    ConsolePrintf("Dump complete");
    return true;
}

}  // namespace vk2::rend
