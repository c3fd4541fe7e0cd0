#pragma once
// The render system's text reports: one banner for every report file, and
// one function that writes a report and says how it went.
#include <string>

namespace vk2::rend {

// The banner: the star line, "-==", the category line ("-== Log category  :
// <category>"), the build line, "-==", the star line and an empty line.
std::string ReportBanner(const char* category);

// Writes the whole text through the file server. "Dump complete" on the
// console when it is all written; otherwise an error naming what and the
// file, "^1Dump to '<file>' failed" on the console, and false.
bool WriteReportFile(const char* fileName, const std::string& text, const char* what);

}  // namespace vk2::rend
